/*
 * Finds and places report template files by package code, and reads the document names and the
 * package list from the database. A package code is turned either into a folder under the reports
 * folder or into a column of TRANCTRL, and an unknown code ends in an empty text or list before
 * anything is queried. The overloads without a transaction wrap the ones that take one in
 * ReadAccounts.
 */
#include "reports/finance/rules/ReportCentralData.h"

#include "reports/finance/rules/FinRptData.h"
#include "reports/finance/rules/FinRuleUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// The result is put into the SQL text as a column name, which cannot be bound as a parameter, so
// it must stay one of these literals and never carry caller input.
QString nameColumn(const QString &pkg) {
    if (pkg == QLatin1String("AC") || pkg == QLatin1String("E"))
        return QStringLiteral("TRAN_NAME_AC");
    if (pkg == QLatin1String("IV"))
        return QStringLiteral("TRAN_NAME_IV");
    if (pkg == QLatin1String("RE"))
        return QStringLiteral("TRAN_NAME_RE");
    if (pkg == QLatin1String("SP"))
        return QStringLiteral("TRAN_NAME_SP");
    return {};
}

}  // namespace

QString PackageTemplateFolder(const QString &reportsFolder, const QString &pkgCode) {
    static const QStringList packages = {QStringLiteral("AC"), QStringLiteral("IV"), QStringLiteral("RE"),
                                         QStringLiteral("SP"), QStringLiteral("E")};
    if (!packages.contains(pkgCode))
        return {};
    return QDir(reportsFolder).filePath(pkgCode);
}

QList<TranNameRow> LoadTranNames(DbTransaction &tr, const QString &pkgCode) {
    const QString col = nameColumn(pkgCode);  // one of four fixed column names
    if (col.isEmpty())
        return {};
    DbStatement st(tr,
                   QStringLiteral("SELECT TRAN_CODE, %1 FROM TRANCTRL WHERE TRAN_CODE > 0 AND %1 IS NOT NULL "
                                  "AND %1 <> '' ORDER BY MENUORDER, %1")
                       .arg(col));
    st.execute();
    QList<TranNameRow> rows;
    while (st.next()) rows.append({st.value(0).toInt(), st.value(1).toString()});
    st.close();
    return rows;
}

QList<PackageRow> LoadPackages(DbTransaction &tr) {
    DbStatement st(tr,
                   QStringLiteral("SELECT PROGCODE, MODULENAME, ACCLINK FROM TARVEN ORDER BY MODULENAME"));
    st.execute();
    QList<PackageRow> rows;
    while (st.next())
        rows.append({st.value(0).toString().trimmed(), st.value(1).toString(), st.value(2).toInt()});
    st.close();
    return rows;
}

QString PlaceTemplateFile(const QString &chosenPath, const QString &packageFolder) {
    const QFileInfo src(chosenPath);
    if (!src.isFile() || packageFolder.isEmpty())
        return {};
    const QString name = src.fileName();
    // A file already in the package folder must skip the copy: removing the target first would
    // delete the chosen file itself.
    if (src.absolutePath().compare(QDir(packageFolder).absolutePath(), Qt::CaseInsensitive) != 0) {
        QDir().mkpath(packageFolder);
        const QString target = QDir(packageFolder).filePath(name);
        // QFile::copy does not overwrite, so an older file of the same name has to go first.
        QFile::remove(target);
        if (!QFile::copy(chosenPath, target))
            return {};
    }
    return name;
}

QList<TranNameRow> LoadTranNames(const QString &pkgCode) {
    return ReadAccounts([&](DbTransaction &tr) { return LoadTranNames(tr, pkgCode); });
}

QList<PackageRow> LoadPackages() {
    return ReadAccounts([](DbTransaction &tr) { return LoadPackages(tr); });
}

QString TemplateFilePath(const QString &packageFolder, const QString &name) {
    if (packageFolder.isEmpty() || !IsSafeTemplateName(name))
        return {};
    // The name is trimmed here, so blanks around a stored name do not become part of the path.
    return QDir(packageFolder).filePath(name.trimmed());
}
