#pragma once
// What "Report Central" reads without a window: the template folder of a package, the document names of
// a package and the package list, and the placing of a chosen layout file into the package folder.
// Package codes come from a fixed list. Database errors propagate as DbError.

#include "platform/db/Database.h"

#include <QList>
#include <QString>

struct TranNameRow {
    int TRAN_CODE = 0;
    QString TRAN_NAME;
};
struct PackageRow {
    QString PROGCODE, MODULENAME;
    int ACCLINK = 0;
};

// "AC", "IV", "RE", "SP", "E" under the reports folder; anything else gives an empty folder.
QString PackageTemplateFolder(const QString &reportsFolder, const QString &pkgCode);
// TRANCTRL codes > 0 with a name in the package's column (TRAN_NAME_AC for AC and E, _IV, _RE, _SP),
// ordered by MENUORDER, then the name. An unknown package lists nothing.
QList<TranNameRow> LoadTranNames(DbTransaction &tr, const QString &pkgCode);
// Every TARVEN row by MODULENAME.
QList<PackageRow> LoadPackages(DbTransaction &tr);
// The same, each in a read of its own on the accounts connection.
QList<TranNameRow> LoadTranNames(const QString &pkgCode);
QList<PackageRow> LoadPackages();
// A template file of the package, refusing names that leave the folder: empty when unsafe.
QString TemplateFilePath(const QString &packageFolder, const QString &name);
// The "..." of the file name and "Upload": a file from another folder (compared without case) is copied
// into the package folder, an older copy there replaced; returns the base name, or an empty text when the
// file is missing or the copy failed.
QString PlaceTemplateFile(const QString &chosenPath, const QString &packageFolder);
