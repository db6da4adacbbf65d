// Fixed assets: the straight-line figures of a month, the month's journal per reserve account, and a
// year of monthly postings through the voucher save sequence agreeing with the asset register.
#include "accounts/core/AcDataMdl.h"
#include "accounts/core/Assets.h"
#include "accounts/documents/AssetDepreciation.h"
#include "platform/data/Field.h"
#include "platform/ui/MessageDlg.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"
#include "tests/support/CompanyDb.h"
#include "tests/support/session/SessionEnv.h"

namespace {

// Lets the tables give amounts as plain numbers while the checks compare Currency with Currency,
// so the equality is on the fixed-point value and not on two doubles.
Currency cur(double v) {
    return Currency::fromDouble(v);
}

// Calls AssetMonth directly, with no database. Each row can be worked by hand: cost less salvage,
// times the rate, over twelve, is a month's charge. For the first row 12000 at 20 % is 2400 a
// year, 200 a month, and February to April makes three months, 600 in total and 12400 book value.
TEST(AssetMonth, StraightLineFiguresOfAMonth) {
    const QDate yearStart(2026, 1, 1);
    // The terms are purchase date, cost, salvage value and yearly percentage, in that order; {}
    // for the salvage means zero. The expected months count the purchase month as a whole one, and
    // they go on counting when there is no rate.
    struct Case {
        const char *what;
        TAssetTerms terms;
        QDate asOn;
        double monthly, total, book, opDepreciation;
        int months;
    } cases[] = {
        {"13000 less 1000 at 20 %",
         {QDate(2026, 2, 10), cur(13000), cur(1000), 20},
         QDate(2026, 4, 30),
         200,
         600,
         12400,
         0,
         3},
        {"bought in the chosen month counts one month",
         {QDate(2026, 4, 30), cur(1200), {}, 10},
         QDate(2026, 4, 30),
         10,
         10,
         1190,
         0,
         1},
        {"bought 20 March of the year before: 10 months before the year",
         {QDate(2025, 3, 20), cur(13000), cur(1000), 20},
         QDate(2026, 1, 31),
         200,
         2200,
         10800,
         2000,
         11},
        {"the month before the expiry month (17 April 2026) takes what is left",
         {QDate(2023, 6, 10), cur(3600), cur(600), 35},
         QDate(2026, 3, 31),
         112.5,
         3000,
         600,
         2712.5,
         34},
        {"in its expiry month nothing is left",
         {QDate(2023, 6, 10), cur(3600), cur(600), 35},
         QDate(2026, 4, 30),
         0,
         3000,
         600,
         2712.5,
         35},
        {"bought on the first: five years end on 28 February, January takes two months",
         {QDate(2021, 3, 1), cur(12000), {}, 20},
         QDate(2026, 1, 31),
         400,
         12000,
         0,
         11600,
         59},
        {"and February, its expiry month, none",
         {QDate(2021, 3, 1), cur(12000), {}, 20},
         QDate(2026, 2, 28),
         0,
         12000,
         0,
         11600,
         60},
        {"no rate, no depreciation",
         {QDate(2026, 1, 5), cur(5000), {}, 0},
         QDate(2026, 3, 31),
         0,
         0,
         5000,
         0,
         3},
        {"not bought yet", {QDate(2026, 6, 1), cur(5000), {}, 10}, QDate(2026, 3, 31), 0, 0, 0, 0, 0},
    };
    // The remainder rows follow from the month count. 3000 at 35 % is 87.50 a month; June 2023 to
    // December 2025 is 31 months, 2712.50, and February 2026 brings it to 2887.50, so March must
    // take 112.50 to end exactly at 3000 and leave the salvage value of 600.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TAssetMonth m = AssetMonth(c.terms, c.asOn, yearStart, 2);
        EXPECT_EQ(m.monthly, cur(c.monthly));
        EXPECT_EQ(m.total, cur(c.total));
        EXPECT_EQ(m.bookValue, cur(c.book));
        EXPECT_EQ(m.opDepreciation, cur(c.opDepreciation));
        // For an asset bought before the year this is what was still left to depreciate when the
        // year began: 12000 - 2000 = 10000 in the March 2025 row. One bought in the year, or not
        // bought yet, has zero here.
        EXPECT_EQ(m.opCurYear,
                  c.terms.purchaseDate < yearStart ? m.depreciable - m.opDepreciation : Currency());
        EXPECT_EQ(m.months, c.months);
        // An asset is due only when the month itself has a charge, so a fully depreciated one, one
        // without a rate and one not bought yet are all not due.
        EXPECT_EQ(m.due(), c.monthly > 0);
    }
    const TAssetMonth m =
        AssetMonth({QDate(2026, 2, 10), cur(13000), cur(1000), 20}, QDate(2026, 2, 28), yearStart, 2);
    EXPECT_EQ(m.depreciable, cur(12000));
    // The life is counted in days of a 365-day year: 365 * 100 / 20 = 1825. A leap day inside it
    // therefore brings the expiry date one calendar day forward, which is why five years from 1
    // March 2021 end on 28 February 2026.
    EXPECT_EQ(m.expiryDate, QDate(2026, 2, 10).addDays(1825));
    // one month at two decimals, not reduced in the last month
    EXPECT_EQ(AssetMonth({QDate(2026, 1, 1), cur(9007.5), {}, 20}, QDate(2026, 1, 31), yearStart, 2).oneMonth,
              cur(150.13));
    // The month's figure and the journal's, each rounded once from the exact depreciation: 1000.33 at 18 %
    // is 15.00495 a month, 15.0050 at four decimals, 15.00 at two (rounded again from 15.0050 it was 15.01).
    const TAssetMonth exact =
        AssetMonth({QDate(2026, 1, 1), cur(1000.33), {}, 18}, QDate(2026, 1, 31), yearStart, 2);
    EXPECT_EQ(exact.monthly, cur(15.005));
    EXPECT_EQ(exact.posting, cur(15));
}

// Fixture for the tests that need a database: addAsset fills the register and the books, the tests
// drive data or assets, and journal, ledger and vouchers read back the result. The financial year
// in use is 2026, and the account codes in the tests must exist in the company database.
class AssetDepreciationTest : public SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the lines below would run on a session that was not set up.
        if (HasFatalFailure())
            return;
        dm = accountsMod.get();
        dm->SetAC_BaseCurrencyDecimals(2);
        // These are globals, not members, so each test sets them again rather than depend on what
        // an earlier test left behind.
        WorkingDate = QDate(2026, 12, 31);
        CanAdd = CanEdit = CanDelete = true;
        IsTaxEnabled = false;
        SyncEnabled = false;
    }
    // The data members are destroyed only after TearDown has returned, so their datasets are
    // closed here, before the base class takes its session down.
    void TearDown() override {
        data.Close();
        assets.Close();
        SignedInTest::TearDown();
    }
    // The asset, its cost booked in its account as an opening balance unless told otherwise.
    void addAsset(const char *code, const char *reserve, const QDate &bought, double cost, double salvage,
                  double percent, const char *writeOff = "N", bool booked = true) {
        if (booked) {
            DbTransaction tr(db());
            TestVoucher v;
            v.tranCode = 0;
            // Dated at the start of the year whatever the purchase date, so the cost is in the
            // account by the end of whichever month of 2026 a test posts and the question about
            // unbooked costs does not come up.
            v.voucherDate = QDate(2026, 1, 1);
            v.acCode = QStringLiteral("11010003");
            v.amount = cost;
            v.currencyCode = dm->AC_BaseCurrency();
            postVoucher(tr, v);
            tr.commit();
        }
        // Written straight to the table, past the checks and defaults of TAssetData. Every asset
        // goes into account 11010003, so the costs of a test's assets are compared with the books
        // as one sum.
        exec(
            QStringLiteral("insert into ASSET (AC_CODE, ASSET_CODE, DESCRIPTION, COST, DEPR_PERC, PCH_DATE, "
                           "WRITEOFF, RES_AC_CODE, SALVAGE_VALUE, POSTED) values ('11010003', :C, :D, :COST, "
                           ":P, :B, :W, :R, :S, 'N')"),
            {{"C", QString::fromLatin1(code)},
             {"D", QStringLiteral("Asset ") + QString::fromLatin1(code)},
             {"COST", cost},
             {"P", percent},
             {"B", QDateTime(bought, QTime(0, 0))},
             {"W", QString::fromLatin1(writeOff)},
             {"R", QString::fromLatin1(reserve)},
             {"S", salvage}});
    }
    // The journal's lines as "account D|C amount", in its order.
    QStringList journal() {
        QStringList out;
        // Walks the dataset itself and leaves its cursor at the end; a test that reads a row
        // afterwards has to position it first.
        DataSet &jv = data.cdsDeprJv;
        for (jv.First(); !jv.Eof(); jv.Next()) {
            // A line counts as a debit when its debit is above zero, otherwise its credit is
            // shown. QString::number keeps six significant digits by default, enough for 350.13,
            // but 12345.67 would come out as 12345.7, so expected amounts have to stay small.
            const double d = jv.FieldByName("Debit").AsFloat(), c = jv.FieldByName("Credit").AsFloat();
            out << jv.FieldByName("Ac_code").AsString() + (d > 0
                                                               ? QStringLiteral(" D ") + QString::number(d)
                                                               : QStringLiteral(" C ") + QString::number(c));
        }
        return out;
    }
    // Net balance of an account over its active vouchers, debits positive, so callers negate it
    // for a reserve, which is credited. Month 0 takes all vouchers; another value filters on the
    // month alone, not on the year. With no matching line the sum is null and reads as 0.
    double ledger(const QString &account, int month = 0) {
        QString sql = QStringLiteral(
            "select sum(iif(D.DR_CR = 'D', D.AMOUNT, -D.AMOUNT)) from TRANDET D join "
            "TRANHEAD H on H.TRAN_CODE = D.TRAN_CODE and H.TRAN_NO = D.TRAN_NO where "
            "H.TRAN_STATUS = 'A' and D.AC_CODE = :A");
        if (month)
            sql += QStringLiteral(" and extract(month from H.VOUCHER_DATE) = %1").arg(month);
        return scalar(sql, {{"A", account}}).toDouble();
    }
    // Counts only active depreciation vouchers; one set to status C drops out, as it does from
    // ledger.
    int vouchers() {
        return scalar(
                   QStringLiteral("select count(*) from TRANHEAD where TRAN_CODE = 5 and TRAN_STATUS = 'A'"))
            .toInt();
    }

    TdmAccounts *dm = nullptr;
    TAssetDepreciationData data;
    TAssetData assets;
};

}  // namespace

// Posts month by month because each posting covers one month's charge. The ledger is checked per
// month and then for the year, so a wrong month cannot be hidden by another that makes up for it.
TEST_F(AssetDepreciationTest, TwelveMonthsOfThreeAssetsAgreeWithTheRegister) {
    ScopedMessageAnswerer messages;
    // A: 200 a month, 10 months before the year; B: 50 a month from June; C: 87.50 a month until March,
    // the month before its expiry month, which takes what is left (112.50), then no longer listed.
    addAsset("A", "11020003", QDate(2025, 3, 20), 13000, 1000, 20);
    addAsset("B", "11020004", QDate(2026, 6, 5), 6000, 0, 10);
    addAsset("C", "11020005", QDate(2023, 6, 10), 3600, 600, 35);
    addAsset("W", "11020006", QDate(2025, 1, 1), 9000, 0, 20, "Y");  // written off: never listed
    // One row per month, one column per reserve account in the order of the array below. A zero
    // means that the asset is not listed that month.
    const double expected[12][3] = {{200, 0, 87.5}, {200, 0, 87.5}, {200, 0, 112.5}, {200, 0, 0},
                                    {200, 0, 0},    {200, 50, 0},   {200, 50, 0},    {200, 50, 0},
                                    {200, 50, 0},   {200, 50, 0},   {200, 50, 0},    {200, 50, 0}};
    const QString reserves[3] = {"11020003", "11020004", "11020005"};
    for (int month = 1; month <= 12; ++month) {
        SCOPED_TRACE(month);
        // First of the month, a month on, a day back: the last day of the month whatever its
        // length, 31 December for month 12.
        const QDate asOn = QDate(2026, month, 1).addMonths(1).addDays(-1);
        // The calculation has to come before the posting, which works on the date and the list
        // held in data.
        data.CalculateDepreciation(asOn);
        const double *e = expected[month - 1];
        // Each comparison adds 0 or 1, so the sum is the number of assets with a charge: two in
        // January, one in April, two again from June.
        EXPECT_EQ(data.cdsAssetTrans.RecordCount(), (e[0] > 0) + (e[1] > 0) + (e[2] > 0));
        ASSERT_TRUE(data.PostDepreciationVoucher()) << messages.texts().join('|').toStdString();
        for (int i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(-ledger(reserves[i], month), e[i]) << reserves[i].toStdString();
        EXPECT_DOUBLE_EQ(ledger("52060003", month), e[0] + e[1] + e[2]);
    }
    EXPECT_EQ(vouchers(), 12);
    EXPECT_DOUBLE_EQ(ledger("11020006"), 0);

    // The register at the year end: what each asset's reserve received in the year is its depreciation
    // to date less its depreciation before the year.
    data.CalculateDepreciation(QDate(2026, 12, 31));
    DataSet &list = data.cdsAssetTrans;
    ASSERT_TRUE(list.Locate("ASSET_CODE", "A"));
    // A has 10 months of 2025 and 12 of 2026: 22 * 200 = 4400, of which 2000 lie before the year,
    // and 13000 - 4400 = 8600 is left as book value.
    EXPECT_EQ(list.FieldByName("totalamount").AsCurrency(), cur(4400));
    EXPECT_EQ(list.FieldByName("op_Depreciation").AsCurrency(), cur(2000));
    EXPECT_EQ(list.FieldByName("bookValue").AsCurrency(), cur(8600));
    EXPECT_EQ(list.FieldByName("months_depreciated").AsInteger(), 22);
    EXPECT_DOUBLE_EQ(-ledger("11020003"), 4400 - 2000);
    ASSERT_TRUE(list.Locate("ASSET_CODE", "B"));
    // June to December is seven months of 50.
    EXPECT_EQ(list.FieldByName("totalamount").AsCurrency(), cur(350));
    EXPECT_EQ(list.FieldByName("bookValue").AsCurrency(), cur(5650));
    // C is no longer in December's list, so its figures are given here: 87.50 + 87.50 + 112.50 =
    // 287.50, the same as its whole 3000 less the 2712.50 from before the year.
    EXPECT_DOUBLE_EQ(-ledger("11020005"), 3000 - 2712.5);
    EXPECT_DOUBLE_EQ(ledger("52060003"), 2400 + 350 + 287.5);
    // posting locked the depreciated assets' accounting fields; the written-off one stays open
    EXPECT_EQ(
        scalar("select list(ASSET_CODE) from (select ASSET_CODE from ASSET where POSTED = 'Y' order by 1)")
            .toString(),
        "A,B,C");
    EXPECT_EQ(scalar("select list(distinct NARRATION) from TRANHEAD where TRAN_CODE = 5 and "
                     "extract(month from VOUCHER_DATE) = 4")
                  .toString(),
              "Depreciation Posting for the month of Apr 2026");
}

// The refusal depends on an active voucher for the month, not on anything remembered in data, so
// changing the voucher's status in the database is enough to allow a second posting.
TEST_F(AssetDepreciationTest, AMonthIsPostedOnceUntilItsVoucherIsCancelled) {
    addAsset("A", "11020003", QDate(2026, 1, 10), 13000, 1000, 20);
    ScopedMessageAnswerer messages;
    data.CalculateDepreciation(QDate(2026, 3, 31));
    ASSERT_TRUE(data.PostDepreciationVoucher()) << messages.texts().join('|').toStdString();
    data.CalculateDepreciation(QDate(2026, 3, 31));
    EXPECT_FALSE(data.PostDepreciationVoucher());
    EXPECT_EQ(messages.texts().last(), "This month depreciation already posted!");
    EXPECT_EQ(vouchers(), 1);
    EXPECT_EQ(data.cdsPostedJV.RecordCount(), 1);

    exec("update TRANHEAD set TRAN_STATUS = 'C' where TRAN_CODE = 5");
    // No new calculation is needed after the cancellation. The counts below stay at one voucher
    // and 200 because the cancelled voucher is left out of both. January and February were never
    // posted, and March's voucher does not catch up on them.
    EXPECT_TRUE(data.PostDepreciationVoucher()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(vouchers(), 1);
    EXPECT_DOUBLE_EQ(-ledger("11020003"), 200);

    // Only the date is moved, without a new calculation, so that the posting's own check of the
    // financial year is what answers.
    data.AsOnDate = QDate(2027, 1, 31);
    EXPECT_THROW(
        {
            try {
                // The exception is caught to compare its text and thrown again, so that
                // EXPECT_THROW still sees it and checks its type.
                data.PostDepreciationVoucher();
            } catch (const EMvException &e) {
                EXPECT_EQ(QString::fromUtf8(e.what()), "Date is outside the active financial year");
                throw;
            }
        },
        EMvException);
}

TEST_F(AssetDepreciationTest, TheJournalCreditsEachReserveWithItsAssetsRoundedAndDebitsTheTotal) {
    addAsset("A1", "11020003", QDate(2026, 1, 1), 12000, 0, 20);   // 200
    addAsset("A2", "11020003", QDate(2026, 1, 1), 9007.5, 0, 20);  // 150.125
    addAsset("A3", "11020004", QDate(2026, 1, 1), 4500, 0, 20);    // 75
    addAsset("Z", "11020004", QDate(2026, 1, 1), 4500, 0, 0);      // no rate: not listed
    data.CalculateDepreciation(QDate(2026, 1, 31));
    // The two assets on reserve 11020003 share one credit line: 200 + 150.125 gives 350.13. The
    // debit comes last and equals the credits as rounded, 350.13 + 75 = 425.13, so the voucher
    // balances.
    EXPECT_EQ(journal(), (QStringList{"11020003 C 350.13", "11020004 C 75", "52060003 D 425.13"}));
    EXPECT_EQ(data.cdsAssetTrans.RecordCount(), 3);

    // With no account to debit, the calculation itself throws, before any posting is tried.
    exec("update DEFA_AC set DEPR_ACCODE = null");
    try {
        data.CalculateDepreciation(QDate(2026, 1, 31));
        ADD_FAILURE() << "no depreciation account";
    } catch (const EMvException &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Depreciation A/c not selected in Control Accounts.");
    }
}

// A working date inside the year gives the end of its month. One after the year is held to the
// year's last day, but one before it gives the first day of the year, not the end of January.
TEST_F(AssetDepreciationTest, TheWorkingDatePicksTheMonthAndItsLastDay) {
    struct Case {
        QDate working, asOn;
        int period;
    } cases[] = {{QDate(2026, 5, 14), QDate(2026, 5, 31), 5},
                 {QDate(2027, 2, 1), QDate(2026, 12, 31), 12},
                 {QDate(2025, 7, 1), QDate(2026, 1, 1), 1}};
    for (const Case &c : cases) {
        EXPECT_EQ(data.OpenForWorkingDate(c.working), c.asOn);
        EXPECT_EQ(data.cdsPeriods.FieldByName("PERIOD").AsInteger(), c.period);
    }
    // Reads the row left current by the last case, period 1, so the order of the cases matters
    // here.
    EXPECT_EQ(data.cdsPeriods.FieldByName("MonthYear").AsString(), "January 2026");
}

// Covers TAssetData from code numbering through defaults to the lock on posted assets. The steps
// build on each other: LAPTOP-1, saved midway, is the asset that is later locked.
TEST_F(AssetDepreciationTest, TheAssetMasterNumbersASeriesAndLocksAPostedAsset) {
    assets.Open();
    EXPECT_EQ(assets.CodeWithSeries("PC-"), "PC-0001");
    addAsset("PC-0009", "11020004", QDate(2026, 1, 1), 1000, 0, 20);
    addAsset("PCX-0050", "11020004", QDate(2026, 1, 1), 1000, 0, 20);
    // PCX-0050 begins with PC but not with PC-, so it must not raise the series: the next number
    // follows 0009. Spaces around the prefix are ignored, and a text without the closing dash
    // comes back unchanged.
    EXPECT_EQ(assets.CodeWithSeries("PC-"), "PC-0010");
    EXPECT_EQ(assets.CodeWithSeries("  PC-  "), "PC-0010");
    EXPECT_EQ(assets.CodeWithSeries("PC"), "PC");
    // the typed prefix is data, not SQL: a quote or a wildcard finds nothing and breaks nothing
    EXPECT_EQ(assets.CodeWithSeries("O'B-"), "O'B-0001");
    // Taken as a pattern, the percent sign would match PC-0009 and continue from it; 0001 shows
    // that it is matched literally.
    EXPECT_EQ(assets.CodeWithSeries("%-"), "%-0001");

    DataSet &ds = assets.cdsAsset;
    ds.Append();
    EXPECT_EQ(ds.FieldByName("DEPR_PERC").AsFloat(), 20);
    EXPECT_EQ(ds.FieldByName("WRITEOFF").AsString(), "N");
    ds.FieldByName("AC_CODE").SetAsString("11010003");
    ds.FieldByName("RES_AC_CODE").SetAsString("11020003");
    ds.FieldByName("ASSET_CODE").SetAsString("  ");
    // A code of blanks counts as empty. The refused row stays open, and the lines below go on
    // filling it.
    EXPECT_THROW(assets.Save(), EMvException);
    ds.FieldByName("ASSET_CODE").SetAsString("LAPTOP-1");
    ds.FieldByName("DESCRIPTION").SetAsString("Laptop");
    ds.FieldByName("COST").SetAsFloat(2400);
    ds.FieldByName("PCH_DATE").SetAsDateTime(QDateTime(QDate(2026, 2, 3), QTime(0, 0)));
    // The test never sets the opening book value or opening date; they follow from the cost and
    // the purchase date as these are entered.
    EXPECT_EQ(ds.FieldByName("OP_BOOKVALUE").AsFloat(), 2400);
    EXPECT_EQ(ds.FieldByName("OP_DATE").AsDate(), QDate(2026, 2, 3));
    assets.Save();
    EXPECT_EQ(scalar("select COST from ASSET where ASSET_CODE = 'LAPTOP-1'").toDouble(), 2400);
    ds.Append();  // the next asset takes the accounts of the one saved
    EXPECT_EQ(ds.FieldByName("RES_AC_CODE").AsString(), "11020003");
    ds.Cancel();

    exec("update ASSET set POSTED = 'Y' where ASSET_CODE = 'LAPTOP-1'");
    // POSTED was changed behind the dataset, so the list is read again for the field's own check
    // to see it.
    assets.Open();
    ASSERT_TRUE(ds.Locate("ASSET_CODE", "LAPTOP-1"));
    ds.Edit();
    try {
        // The assignment throws at once, without waiting for Save.
        ds.FieldByName("COST").SetAsFloat(9999);
        ADD_FAILURE() << "a posted asset's cost changed";
    } catch (const EMvException &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), AssetPostedMessage);
    }
    ds.FieldByName("REMARKS").SetAsString("kept in the store");  // not an accounting field
    assets.Save();

    // A list read before the posting lets the field change, the save refuses it as the database has it.
    exec("update ASSET set POSTED = 'N' where ASSET_CODE = 'LAPTOP-1'");
    assets.Open();
    exec("update ASSET set POSTED = 'Y' where ASSET_CODE = 'LAPTOP-1'");
    ASSERT_TRUE(ds.Locate("ASSET_CODE", "LAPTOP-1"));
    ds.Edit();
    // This assignment passes because the row in memory still says N; only the save compares with
    // the database. Together the two checks cover a posting made while someone has the list open.
    ds.FieldByName("COST").SetAsFloat(9999);
    try {
        assets.Save();
        ADD_FAILURE() << "a posted asset's cost saved";
    } catch (const EMvException &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), AssetPostedMessage);
    }
    // Cancel ends the edit of the row and CancelUpdates drops changes not yet saved, so the
    // refused cost is not left pending.
    ds.Cancel();
    ds.CancelUpdates();
    EXPECT_EQ(scalar("select REMARKS from ASSET where ASSET_CODE = 'LAPTOP-1'").toString(),
              "kept in the store");
    EXPECT_EQ(scalar("select COST from ASSET where ASSET_CODE = 'LAPTOP-1'").toDouble(), 2400);
}

// The list of a month holds no asset in its expiry month: bought on 1 March 2021 at 20 %, its five years
// end on 28 February 2026; January, its last month, takes what is left.
TEST_F(AssetDepreciationTest, AnAssetInItsExpiryMonthIsNotListedNorDepreciated) {
    addAsset("OLD", "11020003", QDate(2021, 3, 1), 12000, 0, 20);
    addAsset("NEW", "11020003", QDate(2025, 7, 1), 6000, 0, 20);  // 100 a month
    data.CalculateDepreciation(QDate(2026, 1, 31));
    // OLD has 58 months of 200 behind it at the year's start, 11600, so January takes the
    // remaining 400; with NEW's 100 the shared reserve gets 500.
    EXPECT_EQ(journal(), (QStringList{"11020003 C 500", "52060003 D 500"}));
    data.CalculateDepreciation(QDate(2026, 2, 28));
    EXPECT_EQ(data.cdsAssetTrans.RecordCount(), 1);
    EXPECT_FALSE(data.cdsAssetTrans.Locate("ASSET_CODE", "OLD"));
    EXPECT_EQ(journal(), (QStringList{"11020003 C 100", "52060003 D 100"}));
}

// An asset whose cost is not in its account's books by the month's end is depreciated only when the user
// says so: the posting names the account, its assets' cost and what it holds, and No (the default) posts
// nothing. An account that holds its assets' cost is not named.
TEST_F(AssetDepreciationTest, ACostNotBookedIsNamedBeforeItsDepreciationIsPosted) {
    addAsset("A", "11020003", QDate(2026, 1, 10), 12000, 0, 20, "N", false);
    addAsset("B", "11020003", QDate(2026, 1, 10), 9000, 0, 20, "N", false);
    {
        // The block ends the transaction object before the calculation reads the books.
        DbTransaction tr(db());
        TestVoucher v;  // A bought on 10 January through the bank
        v.tranCode = 4;
        v.voucherDate = QDate(2026, 1, 10);
        v.acCode = QStringLiteral("12030003");
        v.amount = 12000;
        v.drCr = QStringLiteral("C");
        v.currencyCode = dm->AC_BaseCurrency();
        // The bank is the voucher's own account, credited, and the asset account is its line,
        // debited with 12000. Only A's cost is thus booked, against 21000 for A and B together.
        v.lines = {{QStringLiteral("11010003"), 12000, QStringLiteral("D")}};
        postVoucher(tr, v);
        tr.commit();
    }
    data.CalculateDepreciation(QDate(2026, 1, 31));
    const QStringList unbooked = data.UnbookedCosts();
    // One entry per asset account, not per asset: A and B share 11010003.
    ASSERT_EQ(unbooked.size(), 1);
    EXPECT_TRUE(unbooked.first().startsWith("11010003 ")) << unbooked.first().toStdString();
    EXPECT_TRUE(unbooked.first().endsWith(": cost 21,000.00, booked 12,000.00"))
        << unbooked.first().toStdString();
    {
        // Each block has its own answerer, so the No given here cannot reach the posting below,
        // which is answered Yes.
        ScopedMessageAnswerer messages({mrNo});
        EXPECT_FALSE(data.PostDepreciationVoucher());
        ASSERT_EQ(messages.messages().size(), 1);
        EXPECT_EQ(messages.messages().first().defaultButton, mbNo);
        EXPECT_TRUE(messages.texts().first().contains(unbooked.first()))
            << messages.texts().first().toStdString();
        EXPECT_EQ(vouchers(), 0);
    }
    {
        ScopedMessageAnswerer messages({mrYes});
        EXPECT_TRUE(data.PostDepreciationVoucher());
        EXPECT_EQ(vouchers(), 1);
    }
    // B's cost booked too: nothing is asked.
    addAsset("C", "11020003", QDate(2026, 1, 10), 9000, 0, 0);
    data.CalculateDepreciation(QDate(2026, 2, 28));
    // C's opening balance brings the account to 12000 + 9000 = 21000. C has no rate, so it is not
    // listed and its own cost is not added to the 21000 of A and B, and the two sides agree.
    EXPECT_TRUE(data.UnbookedCosts().isEmpty());
    ScopedMessageAnswerer messages;
    EXPECT_TRUE(data.PostDepreciationVoucher()) << messages.texts().join('|').toStdString();
    // A successful posting alone would not prove that nothing was asked, so the recorded messages
    // are checked as well.
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join('|').toStdString();
}
