// The layouts the financial reports carry travel with their rules: a program without windows finds every
// one of them whole, a layout it does not carry is refused by name, and the report data module's
// window-free part builds with its own layouts bound to its pipelines.
#include "platform/report/Report.h"
#include "reports/finance/rules/FinRptData.h"
#include "reports/finance/rules/FinRptModuleData.h"
#include "shell/core/GlobalVars.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TEST(CarriedLayouts, EveryCarriedLayoutReadsAndAnUnknownNameIsRefused) {
    const QStringList files =
        QDir(QStringLiteral(":/finance/layouts")).entryList({QStringLiteral("*.rtm")}, QDir::Files);
    for (const char *name : {"LedgerReport1.rtm", "rptPartyList.rtm", "TrialBalance.rtm", "rptInvColl.rtm"})
        EXPECT_TRUE(files.contains(QLatin1String(name))) << name;
    for (const QString &file : files) {
        QFile f(QStringLiteral(":/finance/layouts/") + file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        Report report;
        EXPECT_NO_THROW(report.loadFromData(f.readAll(), file, Report::Check::LayoutOnly))
            << file.toStdString();
        EXPECT_FALSE(report.bands().empty()) << file.toStdString();
    }
    Report report;
    try {
        LoadCarriedLayout(report, QStringLiteral("NoSuchLayout"));
        ADD_FAILURE() << "an unknown layout loaded";
    } catch (const ReportError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Report layout missing: NoSuchLayout"));
    }
}

TEST(CarriedLayouts, TheReportDataModuleBuildsWithoutAWindow) {
    TFinRptModuleData module;
    for (Report *r : {&module.LedgerReport1, &module.LedgerReport2, &module.rptLedger, &module.rptLedger1,
                      &module.rptLedgerSummary, &module.PartyListReport, &module.rptPartyList})
        EXPECT_FALSE(r->bands().empty());
    EXPECT_TRUE(module.rptPartyList.pipeline(QStringLiteral("PartyListDBPipeline")));
    // A voucher template stays inside the accounts template folder.
    ACReportsFolder = QStringLiteral("/srv/reports/AC");
    module.SetVchRtmName(QStringLiteral(" Journal.rtm "));
    EXPECT_EQ(module.VchRtmName, QStringLiteral("/srv/reports/AC/Journal.rtm"));
    EXPECT_THROW(module.SetVchRtmName(QStringLiteral("../Journal.rtm")), EFinRptError);
    module.SetVchRtmName(QString());
    EXPECT_TRUE(module.VchRtmName.isEmpty());
    ACReportsFolder.clear();
}
