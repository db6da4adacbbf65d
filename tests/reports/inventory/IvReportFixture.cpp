/*
 * Gives each report test a data module and a templates folder of its own on top of the base
 * fixture's company, and undoes both before the base tears down. The helpers write and read the
 * test database directly through SQL.
 */
#include "IvReportFixture.h"

#include "shell/core/GlobalVars.h"

#include <QDir>
#include <QFileInfo>

void IvReportTest::SetUp() {
    IvModuleTest::SetUp();
    // A fatal failure in the base only returns from its own SetUp, so it is checked here;
    // templates then stays empty, which TearDown relies on.
    if (HasFatalFailure())
        return;
    rpt = std::make_unique<TI_RptDataModule>();
    // For a dbPath of /tmp/t/co.fdb this gives /tmp/t/IV_co.
    templates = QFileInfo(dbPath).absolutePath() + QStringLiteral("/IV_") + QFileInfo(dbPath).baseName();
    QDir().mkpath(templates);
    IVReportsFolder = templates;
}

void IvReportTest::TearDown() {
    rpt.reset();
    // Not set when the company's set-up failed; an empty path would name the working folder.
    if (!templates.isEmpty())
        QDir(templates).removeRecursively();
    IvModuleTest::TearDown();
}

void IvReportTest::addCategory(int key, const QString &desc, int parent) {
    exec(QStringLiteral("INSERT INTO I_CATEGORY (CATKEY, CATDESC, PARENTID) VALUES (:K, :D, :P)"),
         {{QStringLiteral("K"), key}, {QStringLiteral("D"), desc}, {QStringLiteral("P"), parent}});
}

int IvReportTest::product(const QString &code, int catKey, double lpkgCost, int manufKey) {
    const int key = addProduct(code, 0, lpkgCost);
    // A manufKey of 0 or less is stored as NULL.
    exec(QStringLiteral("UPDATE I_PRODUCT SET CATKEY = :C, MANUFKEY = :M, ISACTIVE = 1 WHERE PRODKEY = :K"),
         {{QStringLiteral("C"), catKey},
          {QStringLiteral("M"), manufKey > 0 ? QVariant(manufKey) : QVariant()},
          {QStringLiteral("K"), key}});
    return key;
}

QList<QVariantHash> IvReportTest::rows(const QString &sql, const QVariantHash &params) {
    QList<QVariantHash> out;
    DbTransaction tr(db);
    DbStatement st(tr, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it) st.setParam(it.key(), it.value());
    st.execute();
    while (st.next()) {
        QVariantHash row;
        // Upper-case keys let callers look up "TRNO" however the driver spells it; of two columns
        // with the same name, the later value wins.
        for (int i = 0; i < st.columnCount(); ++i) row.insert(st.column(i).name.toUpper(), st.value(i));
        out << row;
    }
    st.close();
    tr.commit();
    return out;
}
