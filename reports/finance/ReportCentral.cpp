#include "reports/finance/ReportCentral.h"

#include "reports/finance/FinRptDataModule.h"
#include "shell/Numbering.h"
#include "shell/TransLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

const QString DeleteTemplateQuestion = QStringLiteral("Are you sure you want to delete this template?");

namespace {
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

QList<RptTemplateRow> LoadTemplateRows(DbTransaction &tr, const QString &pkgCode) {
    DbStatement st(
        tr,
        QStringLiteral(
            "SELECT RPTID, PKGCODE, TRAN_CODE, VCHRTMNAME, VCHRPTDESC, VCHRPTDEFAULT, VCHRTMTYPE, SORTORDER "
            "FROM RPTTEMPLATES WHERE PKGCODE = :PKGCODE ORDER BY VCHRPTDESC"));
    st.setParam(QStringLiteral("PKGCODE"), pkgCode);
    st.execute();
    QList<RptTemplateRow> rows;
    while (st.next())
        rows.append({st.value(0).toInt(), st.value(1).toString(), st.value(2).toInt(), st.value(3).toString(),
                     st.value(4).toString(), st.value(5).toInt(), st.value(6).toInt(),
                     st.isNull(7) ? QVariant() : st.value(7)});
    return rows;
}

QList<TranNameRow> LoadTranNames(DbTransaction &tr, const QString &pkgCode) {
    const QString col = nameColumn(pkgCode);
    if (col.isEmpty())
        return {};
    DbStatement st(tr,
                   QStringLiteral("SELECT TRAN_CODE, %1 FROM TRANCTRL WHERE TRAN_CODE > 0 AND %1 IS NOT NULL "
                                  "AND %1 <> '' ORDER BY MENUORDER, %1")
                       .arg(col));
    st.execute();
    QList<TranNameRow> rows;
    while (st.next()) rows.append({st.value(0).toInt(), st.value(1).toString()});
    return rows;
}

RptTemplateRow NewTemplateRow(DbTransaction &tr, const QString &pkgCode, const QString &currentPkgCode) {
    RptTemplateRow r;
    r.RPTID = GetNextMaxNo(tr, QStringLiteral("RPTTEMPLATES"), QStringLiteral("RPTID"));
    r.PKGCODE = pkgCode;
    r.VCHRPTDEFAULT = 1;
    r.VCHRTMTYPE = currentPkgCode == QLatin1String("IV")   ? 200
                   : currentPkgCode == QLatin1String("RE") ? 300
                   : currentPkgCode == QLatin1String("SP") ? 400
                                                           : 100;
    return r;
}

QString SaveTemplateRow(DbConnection &db, const RptTemplateRow &row, bool isNew) {
    try {
        DbTransaction tr(db);
        DbStatement st(tr, isNew ? QStringLiteral("INSERT INTO RPTTEMPLATES (RPTID, PKGCODE, TRAN_CODE, "
                                                  "VCHRTMNAME, VCHRPTDESC, VCHRPTDEFAULT, VCHRTMTYPE, "
                                                  "SORTORDER) VALUES (:RPTID, :PKGCODE, :TRAN_CODE, "
                                                  ":VCHRTMNAME, :VCHRPTDESC, :VCHRPTDEFAULT, :VCHRTMTYPE, "
                                                  ":SORTORDER)")
                                 : QStringLiteral("UPDATE RPTTEMPLATES SET PKGCODE = :PKGCODE, TRAN_CODE = "
                                                  ":TRAN_CODE, VCHRTMNAME = :VCHRTMNAME, "
                                                  "VCHRPTDESC = :VCHRPTDESC, VCHRPTDEFAULT = :VCHRPTDEFAULT, "
                                                  "VCHRTMTYPE = :VCHRTMTYPE, SORTORDER = :SORTORDER "
                                                  "WHERE RPTID = :RPTID"));
        st.setParam(QStringLiteral("RPTID"), row.RPTID);
        st.setParam(QStringLiteral("PKGCODE"), row.PKGCODE);
        st.setParam(QStringLiteral("TRAN_CODE"), row.TRAN_CODE);
        st.setParam(QStringLiteral("VCHRTMNAME"),
                    row.VCHRTMNAME.isEmpty() ? QVariant() : QVariant(row.VCHRTMNAME));
        st.setParam(QStringLiteral("VCHRPTDESC"),
                    row.VCHRPTDESC.isEmpty() ? QVariant() : QVariant(row.VCHRPTDESC));
        st.setParam(QStringLiteral("VCHRPTDEFAULT"), row.VCHRPTDEFAULT);
        st.setParam(QStringLiteral("VCHRTMTYPE"), row.VCHRTMTYPE);
        st.setParam(QStringLiteral("SORTORDER"), row.SORTORDER);
        st.execute();
        const QDateTime now = QDateTime::currentDateTime();
        if (!UpdateTransLog(
                tr, -6, -6, -6, QStringLiteral("Edit"), now, now, {}, {}, 0, 0, 0, 0,
                QStringLiteral("Report Template ") + row.VCHRTMNAME + QStringLiteral(" modified")))
            return QStringLiteral("Error: ") + LastTransLogError();
        tr.commit();
        return {};
    } catch (const DbError &e) {
        return QStringLiteral("Error: ") + e.message();
    }
}

QString DeleteTemplateRow(DbConnection &db, const RptTemplateRow &row) {
    try {
        DbTransaction tr(db);
        const QDateTime now = QDateTime::currentDateTime();
        if (!UpdateTransLog(tr, -6, -6, -6, QStringLiteral("Delete"), now, now, {}, {}, 0, 0, 0, 0,
                            QStringLiteral("Report Template ") + row.VCHRTMNAME + QStringLiteral(" deleted")))
            return QStringLiteral("Error: ") + LastTransLogError();
        DbStatement st(tr, QStringLiteral("DELETE FROM RPTTEMPLATES WHERE RPTID = :RPTID"));
        st.setParam(QStringLiteral("RPTID"), row.RPTID);
        st.execute();
        tr.commit();
        return {};
    } catch (const DbError &e) {
        return QStringLiteral("Error: ") + e.message();
    }
}

QString PlaceTemplateFile(const QString &chosenPath, const QString &packageFolder) {
    const QFileInfo src(chosenPath);
    if (!src.isFile())
        return {};
    const QString name = src.fileName();
    if (src.absolutePath().compare(QDir(packageFolder).absolutePath(), Qt::CaseInsensitive) != 0) {
        QDir().mkpath(packageFolder);
        const QString target = QDir(packageFolder).filePath(name);
        QFile::remove(target);
        if (!QFile::copy(chosenPath, target))
            return {};
    }
    return name;
}

QString TemplateFilePath(const QString &packageFolder, const QString &name) {
    if (packageFolder.isEmpty() || !IsSafeTemplateName(name))
        return {};
    return QDir(packageFolder).filePath(name.trimmed());
}
