// Budget against actual: the budgets of BUDGET against the ledger's movements of each month, gathered
// into the columns of the four report options, and the printed report read back.
#include "reports/finance/Budget.h"

#include "FinanceFixture.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "shell/ReportDelivery.h"
#include "tests/support/CompanyDb.h"
#include "tests/support/session/SessionEnv.h"

#include <QFile>

namespace {

// Each account plays one part: kRent has a budget and movements, kSales a movement but no budget,
// kIdle neither, and kCash is only the other side of the postings. kIdle must therefore be missing
// from the tables.
const QString kRent = QStringLiteral("52010006"), kSales = QStringLiteral("41010001"),
              kIdle = QStringLiteral("41010002"), kCash = QStringLiteral("12020001");

class BudgetTest : public SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        // A fatal assertion leaves only the function it stands in, so a failure inside the base
        // SetUp has to be asked for here before anything is written.
        if (HasFatalFailure())
            return;
        // Twelve rows of 1,000 debit, one a month, make 3,000 a quarter, 6,000 a half-year and
        // 12,000 for the year. :P fills both PERIOD and CMONTH.
        for (int m = 1; m <= 12; ++m)
            exec(QStringLiteral(
                     "insert into BUDGET (AC_CODE, CYEAR, PERIOD, AMOUNT, DR_CR, CMONTH, MONTHYEAR) "
                     "values (:A, 2026, :P, 1000, 'D', :P, 'x')"),
                 {{"A", kRent}, {"P", m}});
        DbTransaction tr(db());
        // Rent moves by 900 in January and 700 + 500 = 1,200 in February, so the year's actual is
        // 2,100. The two vouchers after these must not change that.
        journal(tr, QDate(2026, 1, 15), kRent, 900);
        journal(tr, QDate(2026, 2, 10), kRent, 700);
        journal(tr, QDate(2026, 2, 20), kRent, 500);
        journal(tr, QDate(2026, 3, 5), kRent, 400, QStringLiteral("C"));     // cancelled: not an actual
        journal(tr, QDate(2026, 1, 1), kRent, 300, QStringLiteral("A"), 0);  // opening balance: not an actual
        // a receipt: cash in the header, the sale on its line
        TestVoucher receipt;
        receipt.tranCode = 3;
        receipt.voucherDate = QDate(2026, 4, 12);
        receipt.acCode = kCash;
        receipt.amount = 500;
        receipt.drCr = QStringLiteral("D");
        receipt.currencyCode = dmAccounts->AC_BaseCurrency();
        receipt.lines = {{kSales, 500, QStringLiteral("C")}};
        postVoucher(tr, receipt);
        tr.commit();
    }
    // Posts a balanced two-line voucher, the account debited and kCash credited with the same
    // amount. The header gets account "0" and no amount, so the figures come from the lines alone.
    void journal(DbTransaction &tr, const QDate &date, const QString &account, double amount,
                 const QString &status = QStringLiteral("A"), int code = 5) {
        TestVoucher v;
        v.tranCode = code;
        v.voucherDate = date;
        v.acCode = QStringLiteral("0");
        v.status = status;
        v.currencyCode = dmAccounts->AC_BaseCurrency();
        v.lines = {{account, amount, QStringLiteral("D")}, {kCash, amount, QStringLiteral("C")}};
        postVoucher(tr, v);
    }
    // The pointer leads into the table's own rows, so the table must outlive it. An account
    // without a row gives null, which some tests expect as the result.
    const BudgetRow *row(const BudgetTable &t, const QString &account) {
        for (const BudgetRow &r : t.rows)
            if (r.acCode == account)
                return &r;
        return nullptr;
    }
};

Currency cur(double v) {
    return Currency::fromDouble(v);
}

}  // namespace

TEST_F(BudgetTest, MonthlyExpenseBudgetAgainstActualAndTheLedger) {
    const BudgetTable t = BuildBudgetTable(BudgetOption::Monthly, BudgetType::Expense);
    EXPECT_EQ(t.periods.size(), 12);
    EXPECT_EQ(t.headings.value(0), "Jan 2026");
    const BudgetRow *rent = row(t, kRent);
    ASSERT_TRUE(rent);
    // budget, actual and variance are looked up by month number, from 1, while headings count from
    // 0. The variance is budget less actual: 1,000 - 900 = 100 in January and 1,000 - 1,200 = -200
    // in February.
    EXPECT_EQ(rent->budget[1], cur(1000));
    EXPECT_EQ(rent->actual[1], cur(900));
    EXPECT_EQ(rent->variance(1), cur(100));
    EXPECT_EQ(rent->actual[2], cur(1200));
    EXPECT_EQ(rent->variance(2), cur(-200));
    // March holds only the cancelled voucher of 400, so its actual is zero although a posting
    // exists.
    EXPECT_EQ(rent->actual[3], cur(0));
    EXPECT_EQ(rent->totalB, cur(12000));
    EXPECT_EQ(rent->totalA, cur(2100));
    EXPECT_EQ(rent->totalV(), cur(9900));
    EXPECT_EQ(t.rows.size(), 1);  // the other expense accounts have neither budget nor movement
    // every month's actual is the ledger's movement of the month, opening balances aside
    for (int m = 1; m <= 12; ++m)
        EXPECT_DOUBLE_EQ(
            rent->actual[m].toDouble(),
            scalar(QStringLiteral("select coalesce(sum(NET_AMOUNT), 0) from VI_LEDGER where AC_CODE = "
                                  ":A and TRAN_CODE <> 0 and extract(month from VOUCHER_DATE) = %1")
                       .arg(m),
                   {{"A", kRent}})
                .toDouble())
            << m;
}

TEST_F(BudgetTest, QuartersHalfYearsAndTheYearGatherTheirMonths) {
    const BudgetTable q = BuildBudgetTable(BudgetOption::Quarterly, BudgetType::Expense);
    // A quarter is known by its last month, so budget[3] is January to March: 3 x 1,000 = 3,000.
    EXPECT_EQ(q.periods, (QList<int>{3, 6, 9, 12}));
    EXPECT_EQ(q.headings.value(0), "Jan 2026 - Mar 2026");
    const BudgetRow *rent = row(q, kRent);
    ASSERT_TRUE(rent);
    EXPECT_EQ(rent->budget[3], cur(3000));
    EXPECT_EQ(rent->actual[3], cur(2100));  // March has no active voucher
    EXPECT_EQ(rent->variance(3), cur(900));
    EXPECT_EQ(rent->budget[6], cur(3000));
    EXPECT_EQ(rent->actual[6], cur(0));

    const BudgetTable h = BuildBudgetTable(BudgetOption::HalfYearly, BudgetType::Expense);
    EXPECT_EQ(h.periods, (QList<int>{6, 12}));
    // Key 12 is the second half-year, July to December: 6 x 1,000.
    EXPECT_EQ(row(h, kRent)->budget[12], cur(6000));

    const BudgetTable y = BuildBudgetTable(BudgetOption::Annual, BudgetType::Expense);
    // The annual table has no period columns; the year's figures stand in the totals alone.
    EXPECT_TRUE(y.periods.isEmpty());
    EXPECT_EQ(row(y, kRent)->totalA, cur(2100));
}

TEST_F(BudgetTest, IncomeCountsCreditsPositive) {
    const BudgetTable t = BuildBudgetTable(BudgetOption::Monthly, BudgetType::Income);
    const BudgetRow *sales = row(t, kSales);
    ASSERT_TRUE(sales);
    // The April receipt credits sales with 500, and on an income table a credit counts as
    // positive. With no budget the variance is 0 - 500 = -500.
    EXPECT_EQ(sales->actual[4], cur(500));
    EXPECT_EQ(sales->totalA, cur(500));
    EXPECT_EQ(sales->totalV(), cur(-500));
    EXPECT_FALSE(row(t, kIdle));
    // Rent has both a budget and movements but is an expense account, so the income table leaves
    // it out.
    EXPECT_FALSE(row(t, kRent));
}

TEST_F(BudgetTest, ThePrintedQuarterlyReportShowsTheFigures) {
    const BudgetTable t = BuildBudgetTable(BudgetOption::Quarterly, BudgetType::Expense);
    Report report;
    std::unique_ptr<MemoryPipeline> pipeline = MakeBudgetPipeline(t);
    PrepareBudgetReport(report, *pipeline, BudgetOption::Quarterly, BudgetType::Expense, t);
    QString file;
    // The export hands back the path of the PDF in file. Its text is taken into memory first, so
    // the file can be removed before the checks.
    ExportReportToPdf(&report, QStringLiteral("Quarterly Budget"), file);
    const QString text = fin::pdfText(file);
    QFile::remove(file);
    EXPECT_TRUE(text.contains("QUARTERLY BUDGET VS ACTUAL REPORT FOR EXPENSE ACCOUNTS"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Jan 2026 - Mar 2026")) << text.toStdString();
    EXPECT_TRUE(text.contains(kRent)) << text.toStdString();
    // The first quarter prints 3,000 - 2,100 = 900, and the year 12,000 - 2,100 = 9,900.
    for (const char *figure : {"3,000.00", "2,100.00", "900.00", "12,000.00", "9,900.00"})
        EXPECT_TRUE(text.contains(QLatin1String(figure))) << figure << "\n" << text.toStdString();
}
