// The layouts the financial reports carry travel with their rules: a program without windows finds every
// one of them whole, and a layout it does not carry is refused by name.
#include "platform/report/Report.h"
#include "reports/finance/rules/FinRptData.h"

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
