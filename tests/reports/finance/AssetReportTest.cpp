// The schedule of assets and depreciation printed from a month's depreciation list and read back.
#include "reports/finance/AssetReport.h"

#include "FinanceFixture.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/documents/AssetDepreciation.h"
#include "platform/report/Report.h"
#include "reports/finance/FinRptDataModule.h"
#include "shell/ReportDelivery.h"
#include "shell/core/SessionState.h"
#include "tests/support/session/SessionEnv.h"

#include <QFile>

namespace {

// Runs in a signed-in session and adds three assets under two asset accounts for each test.
class AssetReportTest : public SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        // A fatal failure in the base SetUp() only returns from that function, so without this
        // check the inserts would still run.
        if (HasFatalFailure())
            return;
        accountsMod->SetAC_BaseCurrencyDecimals(2);
        module = std::make_unique<TdmFinRpt>();
        // Each string is a piece of SQL that fills the first nine columns in order; text carries
        // its own quotes so that null can stand bare.
        for (const char *row :
             {"'11010003', 'M-1', 'Lathe', 13000, 20, '2025-03-20', '11020003', 1000, 'Workshop'",
              "'11010003', 'M-2', 'Drill', 6000, 10, '2026-06-05', '11020003', 0, null",
              "'11010004', 'PC-1', 'Server', 3600, 25, '2026-01-10', '11020004', 0, null"})
            exec(QStringLiteral(
                     "insert into ASSET (AC_CODE, ASSET_CODE, DESCRIPTION, COST, DEPR_PERC, PCH_DATE, "
                     "RES_AC_CODE, SALVAGE_VALUE, REMARKS, WRITEOFF, POSTED) values (%1, 'N', 'N')")
                     .arg(QLatin1String(row)));
    }
    void TearDown() override {
        // The data and the module are let go before the base class tears down the session.
        data.Close();
        module.reset();
        SignedInTest::TearDown();
    }
    std::unique_ptr<TdmFinRpt> module;
    TAssetDepreciationData data;
};

}  // namespace

TEST_F(AssetReportTest, TheScheduleGroupsByAssetAccountWithSubTotals) {
    data.CalculateDepreciation(QDate(2026, 12, 31));
    Report &report =
        PrepareAssetReport(data.cdsAssetTrans, "SCHEDULE OF ASSETS AND DEPRECIATION AS ON 31-Dec-2026\t");
    QString file;
    ExportReportToPdf(&report, QStringLiteral("Asset Schedule"), file);
    const QString text = fin::pdfText(file);
    QFile::remove(file);
    EXPECT_TRUE(text.contains("SCHEDULE OF ASSETS AND DEPRECIATION AS ON 31-Dec-2026")) << text.toStdString();
    EXPECT_TRUE(text.contains("As on, ")) << text.toStdString();
    // One for each asset account: 11010003 holds the Lathe and the Drill, 11010004 the Server.
    EXPECT_EQ(text.count("SUB TOTAL"), 2) << text.toStdString();
    EXPECT_TRUE(text.contains("MACHINERY & EQUIPMENTS")) << text.toStdString();
    // Lathe: 22 months of 200, 2000 before the year; Drill: 7 months of 50; Server: 12 months of 75
    // The Lathe's book value and the heading's apart from the remarks.
    for (const char *line :
         {"Total Depreciation Book Value Remarks",
          "M-1 Lathe 20/03/2025 13000.000 20.00 2000.000 200.000 4400.000 8600.000 Workshop"})
        EXPECT_TRUE(text.simplified().contains(QLatin1String(line))) << line << "\n" << text.toStdString();
    // A month's depreciation is (cost - salvage) * rate / 12, the purchase month counted in full:
    // 12000 * 20% / 12 = 200 for the Lathe. 19000 is the first account's cost and 16950 the book
    // value of all three assets, 22600 - 5650. 5650 is the total depreciation, 4400 + 350 + 900,
    // and also the Drill's book value.
    for (const char *figure :
         {"4400.000", "8600.000", "2000.000", "350.000", "900.000", "19000.000", "16950.000", "5650.000"})
        EXPECT_TRUE(text.contains(QLatin1String(figure))) << figure << "\n" << text.toStdString();
}

// A new report template takes the type of the package it is made in.
TEST_F(AssetReportTest, ANewReportTemplateTakesItsPackagesType) {
    const std::pair<const char *, QVariant> cases[] = {
        {"AC", 100}, {"IV", 200}, {"RE", 300}, {"SP", 400}, {"E", QVariant()}};
    DataSet &rows = module->cdsRptTemplate;
    rows.Open();
    for (const auto &[package, type] : cases) {
        // Set before Append(), since the new record takes its type from the current package. For E
        // the type stays without a value.
        CurrentPkgCode = QLatin1String(package);
        rows.Append();
        EXPECT_EQ(rows.FieldByName("VCHRTMTYPE").Value(), type) << package;
        EXPECT_EQ(rows.FieldByName("VCHRPTDEFAULT").AsInteger(), 1) << package;
        // Drops the new record before the next package is tried.
        rows.Cancel();
    }
    rows.Close();
}
