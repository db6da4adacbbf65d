// The cash flow and the day book on the fixture company, checked against the balance core and the trial
// balance of the same postings.
#include "tests/reports/finance/FinanceFixture.h"

#include "platform/db/Database.h"
#include "platform/sys/Workstation.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalDialog.h"
#include "reports/finance/CashFlow.h"
#include "reports/finance/DayBook.h"
#include "reports/finance/rules/CashFlowData.h"
#include "reports/finance/rules/DayBookData.h"
#include "reports/finance/rules/FinSession.h"
#include "reports/finance/rules/TrialBalanceData.h"
#include "shell/core/SessionState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTabWidget>

using namespace fin;

namespace {

// Adds two payments to the fixture company so that the cash column has movements both ways, then
// compares the report builders and the two screens with figures worked out from those postings.
class CashDayBookTest : public FinanceTest {
protected:
    void SetUp() override {
        FinanceTest::SetUp();
        if (HasFatalFailure())
            return;
        // A transfer of 500 from the bank to the cash (a payment), and a refund of 30 to the customer.
        DbTransaction tr(db());
        // The bank is credited in the header and the cash debited on the line. Both sides are cash
        // or bank accounts, which is what makes this a transfer and not an expense or a receipt.
        postVoucher(tr, {.tranCode = 4,
                         .finYrCode = 2,
                         .voucherNo = 31,
                         .voucherDate = QDate(2027, 6, 10),
                         .acCode = kBank,
                         .amount = 500,
                         .drCr = "C",
                         .currencyCode = "BHD",
                         .lines = {{kCash, 500, "D"}}});
        // Money paid out to a customer: the cash flow has to show it as an outflow under
        // receivables, not as a smaller inflow.
        postVoucher(tr, {.tranCode = 4,
                         .finYrCode = 2,
                         .voucherNo = 32,
                         .voucherDate = QDate(2027, 6, 11),
                         .acCode = kCash,
                         .amount = 30,
                         .drCr = "C",
                         .currencyCode = "BHD",
                         .lines = {{kCustomer, 30, "D"}}});
        // The tests read through transactions of their own, which see these vouchers only once
        // they are committed.
        tr.commit();
    }
    // Each statement is built in its own snapshot, which ends with the call; the result is
    // returned by value and needs no open transaction.
    CashFlowStatement cashFlow(const QDate &from, const QDate &to) {
        DbTransaction tr(db(), {DbIsolation::Snapshot, true});
        return BuildCashFlow(tr, ActiveFinYear(), from, to);
    }
    // Type and description must match exactly, the leading blanks of the description included. A
    // row or column that is not found gives a zero amount, so a missing flow shows up as a wrong
    // figure against the non-zero amounts expected below.
    static Currency cell(const CashFlowStatement &s, const QString &type, const QString &desc,
                         const QString &col) {
        for (const CashFlowRow &r : s.rows)
            if (r.Type == type && r.Description == desc)
                return r.amounts.value(col);
        return Currency();
    }
};

TEST_F(CashDayBookTest, CashFlowClosesOnTheCashAndBankBalances) {
    // The second range begins after the start of the year and ends on the day of the transfer, one
    // day before the refund, so opening and closing are also tried away from the year's ends.
    for (const auto &[from, to] : {std::pair{QDate(2027, 1, 1), QDate(2027, 12, 31)},
                                   std::pair{QDate(2027, 2, 1), QDate(2027, 6, 10)}}) {
        const CashFlowStatement s = cashFlow(from, to);
        EXPECT_EQ(s.columns, (QStringList{QStringLiteral("CASH"), QStringLiteral("BANK")}));
        // The same thirteen rows are expected for both ranges: the layout does not depend on which
        // flows have movements.
        ASSERT_EQ(s.rows.size(), 13);
        // Closing = opening + every flow, per column, and equal to the trial balance's closing figures.
        TrialBalanceResult tb;
        {
            DbTransaction tr(db(), {DbIsolation::Snapshot, true});
            tb = BuildTrialBalance(tr, ActiveFinYear(),
                                   {.fromDate = from, .toDate = to, .suppressZero = false});
        }
        for (const QString &col : s.columns) {
            // The opening balance is itself the first row and outflows are negative, so a plain
            // sum over all rows must give the closing balance.
            Currency sum;
            for (const CashFlowRow &r : s.rows) sum += r.amounts.value(col);
            EXPECT_EQ(sum, s.closing.value(col)) << col.toStdString();
            Currency tbClosing, tbOpening;
            // The CASH column answers to the accounts under level-3 group 1202 and BANK to those
            // under 1203. All accounts of the group are added up before comparing.
            for (const TrialBalanceRow &r : tb.rows)
                if (r.L3_CODE ==
                    (col == QLatin1String("CASH") ? QLatin1String("1202") : QLatin1String("1203"))) {
                    tbClosing += r.closing();
                    // Opening debit less opening credit gives a signed balance, negative on the
                    // credit side, to match the sign used in the cash flow.
                    tbOpening += r.OP_DEBIT - r.OP_CREDIT;
                }
            EXPECT_EQ(s.closing.value(col), tbClosing) << col.toStdString();
            EXPECT_EQ(s.rows[0].amounts.value(col), tbOpening) << col.toStdString();
        }
    }
    const CashFlowStatement s = cashFlow(QDate(2027, 1, 1), QDate(2027, 12, 31));
    const QString bank = QStringLiteral("BANK"), cash = QStringLiteral("CASH");
    EXPECT_EQ(s.rows[0].amounts.value(bank), Currency(800));
    EXPECT_EQ(cell(s, "Inflow", "    Accounts Receivables", bank), Currency(110));
    // Expenses of 12.25 from the bank and 40.50 from the cash appear as negative outflows, each in
    // the column that paid them.
    EXPECT_EQ(cell(s, "Outflow", "    Expenses", bank), Currency::fromDouble(-12.25));
    EXPECT_EQ(cell(s, "Outflow", "    Expenses", cash), Currency::fromDouble(-40.5));
    // The transfer leaves the bank and reaches the cash once each.
    EXPECT_EQ(cell(s, "Outflow", "    Inter Bank Transfers", bank), Currency(-500));
    EXPECT_EQ(cell(s, "Inflow", "    Inter Bank Transfers", cash), Currency(500));
    EXPECT_EQ(cell(s, "Outflow", "    Accounts Receivables", cash), Currency(-30));
    // The bank closes at 800 + 110 - 12.25 - 500 = 397.75 and the cash at -40.5 + 500 - 30 =
    // 429.5.
    EXPECT_EQ(s.closing.value(bank), Currency::fromDouble(800 + 110 - 12.25 - 500));
    EXPECT_EQ(s.closing.value(cash), Currency::fromDouble(-40.5 + 500 - 30));
}

TEST_F(CashDayBookTest, ReceiptsAndPaymentsSummaries) {
    // The three summaries share one snapshot and so describe the same postings.
    DbTransaction tr(db(), {DbIsolation::Snapshot, true});
    const CashSummary rec =
        BuildCashSummary(tr, QDate(2027, 1, 1), QDate(2027, 12, 31), CashSummaryKind::Receipts);
    // Only the customer's 110 is a receipt; the 500 that reached the cash from the bank must not
    // appear as a second row.
    ASSERT_EQ(rec.rows.size(), 1);
    EXPECT_EQ(rec.rows[0].AcCode, kCustomer);
    EXPECT_EQ(rec.rows[0].amounts.value(QStringLiteral("BANK")), Currency(110));
    const CashSummary pay =
        BuildCashSummary(tr, QDate(2027, 1, 1), QDate(2027, 12, 31), CashSummaryKind::Payments);
    EXPECT_EQ(pay.keys, (QStringList{QStringLiteral("BANK"), QStringLiteral("CASH")}));
    Currency expense;
    // The summary counts payments as positive and adds up across the keys: 12.25 from the bank and
    // 40.50 from the cash make 52.75. Without an expense row the sum stays zero and the check
    // fails.
    for (const CashSummaryRow &r : pay.rows)
        if (r.AcCode == kExpense)
            expense = r.total();
    EXPECT_EQ(expense, Currency::fromDouble(52.75));
    const CashSummary dept =
        BuildCashSummary(tr, QDate(2027, 1, 1), QDate(2027, 12, 31), CashSummaryKind::DeptPayments);
    // For this kind the keys are no longer BANK and CASH; the fixture's payments all fall under
    // the single key None.
    EXPECT_EQ(dept.keys, QStringList{QStringLiteral("None")});
}

TEST_F(CashDayBookTest, CashFlowScreenBuildsEveryTab) {
    WorkingDate = QDate(2027, 12, 20);
    TCashFlowForm form;
    form.show();
    // The page index is also the index of the data set the page fills, so each page is selected
    // before Generate and its own data set is then checked.
    for (int tab = 0; tab < 5; ++tab) {
        form.cxPageControl1->setCurrentIndex(tab);
        form.btnGenerate->click();
        EXPECT_TRUE(form.dataSet(tab).Active()) << tab;
    }
    // Locate moves the data set to the row it finds, and the field reads below take their values
    // from that current row, so nothing after it makes sense unless it succeeds.
    ASSERT_TRUE(form.cdsCashFlow.Locate(QStringLiteral("Description"), QStringLiteral("Opening Balance")));
    EXPECT_DOUBLE_EQ(form.cdsCashFlow.FieldByName(QStringLiteral("BANK")).AsFloat(), 800);
    // The cash has no opening balance, so the total equals the bank's 800.
    EXPECT_DOUBLE_EQ(form.cdsCashFlow.FieldByName(QStringLiteral("Total")).AsFloat(), 800);
    EXPECT_EQ(form.fdmReceipts.RecordCount(), 1);
    // The loop leaves the last page in front; Print is tried on the first one and opens a single
    // preview tab.
    form.cxPageControl1->setCurrentIndex(0);
    form.cxbtnPrint->click();
    EXPECT_EQ(tabs->count(), 1);
}

// Every entry the balance core counts, voucher by voucher, with the header discounts as serial-0 rows of
// the discount accounts; cancelled vouchers are left out.
TEST_F(CashDayBookTest, DayBookRowsAgreeWithTheTrialBalance) {
    // The day book and the trial balance are built in the same snapshot, so a difference between
    // them can only come from the way they count.
    DbTransaction tr(db(), {DbIsolation::Snapshot, true});
    const QList<DayBookRow> rows = BuildDayBook(tr, QDate(2027, 3, 1), QDate(2027, 4, 30));
    Currency debit, credit;
    QStringList shape;
    for (const DayBookRow &r : rows) {
        debit += r.DEBIT;
        credit += r.CREDIT;
        // One short text per row, such as "INV", the account and 1. Comparing the whole list
        // checks the order as well, and that no further row is there.
        shape << QStringLiteral("%1 %2 %3").arg(r.TRAN_ABBREV, r.AC_CODE).arg(r.SERIAL_NO);
    }
    EXPECT_EQ(shape, (QStringList{QStringLiteral("INV ") + kCustomer + QStringLiteral(" 1"),
                                  QStringLiteral("INV ") + kSales + QStringLiteral(" 1"),
                                  QStringLiteral("PUR ") + kPurchDisc + QStringLiteral(" 0"),
                                  QStringLiteral("PUR ") + kPurchases + QStringLiteral(" 1"),
                                  QStringLiteral("PUR ") + kSupplier + QStringLiteral(" 2")}));
    // The day book has to balance by itself first; then each side must equal the trial balance's
    // movement of the same two months.
    EXPECT_EQ(debit, credit);
    const TrialBalanceResult tb =
        BuildTrialBalance(tr, ActiveFinYear(), {.fromDate = QDate(2027, 3, 1), .toDate = QDate(2027, 4, 30)});
    EXPECT_EQ(debit, tb.totalCurDebit);
    EXPECT_EQ(credit, tb.totalCurCredit);
}

TEST_F(CashDayBookTest, DayBookScreenPrintsAndExports) {
    WorkingDate = QDate(2027, 5, 20);
    TDayBookForm form;
    form.show();
    // The screen opens on the period from the first of January of the working date's year up to
    // the working date.
    EXPECT_EQ(form.cxFromDate->date(), QDate(2027, 1, 1));
    EXPECT_EQ(form.cxToDate->date(), QDate(2027, 5, 20));
    // Today, then unticked: the dates it set stay.
    form.cxcbToday->click();
    // Today means the computer's date, not WorkingDate, and ticking it also clears the Upto box.
    EXPECT_EQ(form.cxFromDate->date(), QDate::currentDate());
    EXPECT_FALSE(form.cxCbUpto->isChecked());
    form.cxcbToday->click();
    EXPECT_EQ(form.cxToDate->date(), QDate::currentDate());
    // Today left the current date in both fields, so the year of the vouchers is set again before
    // printing.
    form.cxFromDate->setDate(QDate(2027, 1, 1));
    form.cxToDate->setDate(QDate(2027, 12, 31));
    {
        // A system journal, whose header carries no account and no amount, and an invoice with a tax
        // line of nothing: neither prints a line of its own.
        DbTransaction tr(db());
        postVoucher(tr, {.tranCode = 19,
                         .finYrCode = 2,
                         .voucherNo = 41,
                         .voucherDate = QDate(2027, 6, 20),
                         .lines = {{kExpense, 15, "D"}, {kBank, 15, "C"}}});
        postVoucher(tr, {.tranCode = 1,
                         .finYrCode = 2,
                         .voucherNo = 43,
                         .voucherDate = QDate(2027, 6, 22),
                         .acCode = kCustomer,
                         .amount = 17,
                         .lines = {{kSales, 17, "C"}, {kVat, 0, "C"}}});
        tr.commit();
    }
    {
        // A database error is shown, nothing is printed, and Print can be pressed again.
        ScopedMessageAnswerer answers;
        // The fault strikes the query containing this text. It is cleared straight after the click
        // so that the next Print runs against a working database.
        DbFaults::failNextExecuteOf(QStringLiteral("FROM TRANHEAD H"), 1, QStringLiteral("connection lost"));
        form.cxbtnExecute->click();
        DbFaults::clear();
        ASSERT_EQ(answers.messages().size(), 1);
        EXPECT_EQ(answers.messages().first().type, mtError);
        EXPECT_EQ(tabs->count(), 0);
        // Execute must be enabled again on the failing path too, or the user could not retry
        // without opening the screen anew.
        EXPECT_TRUE(form.cxbtnExecute->isEnabled());
    }
    form.cxbtnExecute->click();
    EXPECT_TRUE(form.cxbtnExecute->isEnabled());
    EXPECT_FALSE(form.lastSinglePage);
    ASSERT_EQ(tabs->count(), 1);
    // The same rows to a file, read back.
    form.rptDayBook.deviceType = ReportDevice::Pdf;
    // With the device set to PDF the same button writes a file instead of opening a preview, and
    // lastOutputFile holds its path.
    form.cxbtnExecute->click();
    ASSERT_TRUE(QFile::exists(form.lastOutputFile)) << form.lastOutputFile.toStdString();
    const QString text = pdfText(form.lastOutputFile);
    for (const char *e : {"DAY BOOK", "Total for", "CUSTOMER A", "PURCHASE DISCOUNT", "Voucher#"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(e), Qt::CaseInsensitive)) << e << "\n"
                                                                                << text.toStdString();
    // Each page opens with the company, then the heading, then the column captions.
    const qsizetype company = text.indexOf(QStringLiteral("Test Trading Co")),
                    heading = text.indexOf(QStringLiteral("DAY BOOK")),
                    captions = text.indexOf(QStringLiteral("Voucher#"));
    // The company must begin within the first 60 characters, and the heading and captions follow
    // it in that order. The test for company >= 0 is needed because a text not found gives -1,
    // which would pass as less than 60.
    EXPECT_TRUE(company >= 0 && company < 60 && heading > company && captions > heading)
        << text.toStdString();
    // The system journal and the invoice print their figures' lines and their totals, no empty line.
    QStringList lines;
    // Runs of blanks between columns shrink to one, so a line compares as plain words. Empty lines
    // stay in the list as empty entries, which lets the checks below notice an unwanted one.
    for (const QString &line : text.split(QLatin1Char('\n'))) lines << line.simplified();
    // Cuts out the lines from the first text to the next occurrence of the second, both included.
    // If either is missing the list is empty and the comparison fails.
    const auto block = [&](const QString &from, const QString &to) {
        const qsizetype a = lines.indexOf(from), b = lines.indexOf(to, a);
        return a < 0 || b < 0 ? QStringList() : lines.mid(a, b - a + 1);
    };
    // The voucher's own total, one empty line and the day's total close the block. It is the only
    // voucher of that day, so both totals read 15.000. The "||" is that empty line.
    EXPECT_EQ(block("SJV 41", "Total for 20/06/2027 15.000 15.000").join('|').toStdString(),
              "SJV 41|" + kExpense.toStdString() + " OFFICE EXPENSES 15.000|" + kBank.toStdString() +
                  " BANK ACCOUNT 15.000|15.000 15.000||Total for 20/06/2027 15.000 15.000");
    // The tax line of zero would stand between SALES and the total if it were printed.
    EXPECT_EQ(block("INV 43", "Total for 22/06/2027 17.000 17.000").join('|').toStdString(),
              "INV 43|" + kCustomer.toStdString() + " CUSTOMER A 17.000|" + kSales.toStdString() +
                  " SALES 17.000|17.000 17.000||Total for 22/06/2027 17.000 17.000");

    const QString path = QDir(root).filePath(QStringLiteral("daybook.xlsx"));
    QStringList opened;
    // The opener is replaced by one that only notes the path and reports success, so no
    // spreadsheet program starts during the test.
    SysWorkstation::setDesktopOpener([&](const QString &f) {
        opened << f;
        return true;
    });
    // The file dialog is modal and opens inside the click on Export, so its answer has to be in
    // place beforehand.
    ScopedDialogAnswerer pick(QStringLiteral("FinFileDialog"), [&](QDialog &d) {
        static_cast<QFileDialog &>(d).selectFile(path);
        return int(QDialog::Accepted);
    });
    form.btnExport->click();
    // The replacement refers to the local list opened, so it must be taken out before that list
    // goes away.
    SysWorkstation::setDesktopOpener({});
    EXPECT_EQ(opened, QStringList{path});
    const QString cells = xlsxText(path);
    for (const char *e : {"VOUCHER_DATE", "AC_NAME", "CUSTOMER A", "PURCHASES"})
        EXPECT_TRUE(cells.contains(QString::fromLatin1(e))) << e << "\n" << cells.toStdString();
    // The export closes its query when it is done; an open one would keep hold of the database.
    EXPECT_FALSE(form.fdqDaybook.Active());
}

}  // namespace
