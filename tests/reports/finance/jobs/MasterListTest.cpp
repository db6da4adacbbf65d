// The chart of accounts list opened to the level chosen and the contract cost analysis of a job, read back
// from their PDFs.
#include "JobFixture.h"

#include "reports/finance/MasterListReports.h"
#include "shell/ReportDelivery.h"

#include <QFile>

using namespace fin;

// "Level 3" shows the groups down to level 3 and no account; "Level 4" shows the accounts too.
TEST_F(JobReportTest, TheChartOfAccountsOpensToTheLevelChosen) {
    const QString level3 = pdfOf(PrepareCOAReport(1), QStringLiteral("CHART OF ACCOUNTS"));
    const QString level4 = pdfOf(PrepareCOAReport(2), QStringLiteral("CHART OF ACCOUNTS"));
    const QString level2 = pdfOf(PrepareCOAReport(0), QStringLiteral("CHART OF ACCOUNTS"));
    const QString group = QString::fromLatin1(kSales.left(4).toLatin1());
    EXPECT_TRUE(level4.contains(QStringLiteral("CUSTOMER A"))) << level4.toStdString();
    EXPECT_FALSE(level3.contains(QStringLiteral("CUSTOMER A"))) << level3.toStdString();
    EXPECT_TRUE(level3.contains(group)) << level3.toStdString();
    EXPECT_FALSE(level2.contains(group)) << level2.toStdString();
    EXPECT_TRUE(level2.contains(QStringLiteral("CHART OF ACCOUNTS"))) << level2.toStdString();
}

// A job with figures for two years prints two lines under one header; the variation label is the estimate
// less the expenses of both years; a job without a row prints nothing.
TEST_F(JobReportTest, TheContractCostAnalysisListsTheJobsYears) {
    exec(QStringLiteral("INSERT INTO ENGINEER (ENGKEY, ENGNAME) VALUES (1, 'E. NGINEER')"));
    exec(QStringLiteral(
        "UPDATE JOB_DEPT SET CONTRACTAMT = 5000, ESTIMATEDAMT = 3000, CONTVARIANCETOTAL = 200, "
        "ENGKEY = 1, CLIENTNAME = 'Harbour Co' WHERE JOB_NO = 'J-001'"));
    exec(QStringLiteral(
        "INSERT INTO JOB_TRANS (JOB_NO, FIN_YR_CODE, MATERIAL, WAGES, PAYAPPAMT, RECVDAMT) VALUES "
        "('J-001', 0, 400, 100, 900, 800)"));
    exec(QStringLiteral(
        "INSERT INTO JOB_TRANS (JOB_NO, FIN_YR_CODE, MATERIAL, WAGES, PAYAPPAMT, RECVDAMT) VALUES "
        "('J-001', 1, 250, 50, 700, 600)"));
    const QString text =
        pdfOf(PrepareContCostReport(QStringLiteral("J-001")), QStringLiteral("CONTRACT COST ANALYSIS"));
    for (const char *s : {"CONTRACT COST ANALYSIS", "Harbour Co", "E. NGINEER", "5000.000", "5200.000",
                          "2025 - 2025", "2026 - 2026", "500.000", "300.000", "2200.000"})
        EXPECT_TRUE(text.contains(QLatin1String(s))) << s << "\n" << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("Contract No.")), 1) << text.toStdString();
    ScopedMessageAnswerer said;
    GenerateContCostAnalyzReport(QStringLiteral("NO-SUCH"));
    EXPECT_EQ(said.texts(), QStringList{QStringLiteral("Sorry !!! No Records Found.")});
}
