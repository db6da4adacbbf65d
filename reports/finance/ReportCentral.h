#pragma once
// The template register (RPTTEMPLATES) behind "Report Central": the template rows of a package, the
// transaction-name list, new-row defaults, save and delete with their transaction-log rows, and placing a
// chosen layout file into the package's template folder. Package codes come from a fixed list; template
// file names are base names inside that folder. Errors of a save are returned as "Error: " + the
// database's message (nothing written); the caller keeps its row.

#include "platform/db/Database.h"

#include <QList>
#include <QString>
#include <QVariant>

struct RptTemplateRow {
    int RPTID = 0;
    QString PKGCODE;
    int TRAN_CODE = 0;
    QString VCHRTMNAME, VCHRPTDESC;
    int VCHRPTDEFAULT = 1;
    int VCHRTMTYPE = 100;
    QVariant SORTORDER;  // null or 1..100
};

struct TranNameRow {
    int TRAN_CODE = 0;
    QString TRAN_NAME;
};

extern const QString DeleteTemplateQuestion;  // "Are you sure you want to delete this template?"

// "AC", "IV", "RE", "SP", "E"; anything else gives an empty folder / name column.
QString PackageTemplateFolder(const QString &reportsFolder, const QString &pkgCode);

QList<RptTemplateRow> LoadTemplateRows(DbTransaction &tr, const QString &pkgCode);
// TRANCTRL codes > 0 with a name in the package's column, ordered by MENUORDER, then the name.
QList<TranNameRow> LoadTranNames(DbTransaction &tr, const QString &pkgCode);
// Defaults of "New": next RPTID, VCHRPTDEFAULT 1, VCHRTMTYPE by the current package.
RptTemplateRow NewTemplateRow(DbTransaction &tr, const QString &pkgCode, const QString &currentPkgCode);

// Save (insert or update by RPTID) with its log row, in one transaction. Empty on success.
QString SaveTemplateRow(DbConnection &db, const RptTemplateRow &row, bool isNew);
QString DeleteTemplateRow(DbConnection &db, const RptTemplateRow &row);

// The "..." of the file name: a file from another folder is copied into the package folder (an existing
// file there is replaced); returns the base name, or an empty text when the copy failed.
QString PlaceTemplateFile(const QString &chosenPath, const QString &packageFolder);

// A template file of the package, refusing names that leave the folder: empty when unsafe.
QString TemplateFilePath(const QString &packageFolder, const QString &name);
