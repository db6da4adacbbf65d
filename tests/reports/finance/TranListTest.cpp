// The transaction list on the fixture company: the kinds a group may print, the rows of the two report
// types, the selection checks and the per-account summary.
#include "tests/reports/finance/FinanceFixture.h"

#include "reports/finance/TranListPrnDlg.h"
#include "reports/finance/rules/TranListData.h"
#include "shell/core/SessionState.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

using namespace fin;

namespace {

// Checks the transaction list twice over: as data built by the list rules, and as files printed
// from its dialog. The data tests take a full-year selection from options(), change the few fields
// under test and hand it to list() or CheckTranListSelection(). The last test makes the same
// choices through the form's widgets and reads the text back from the PDF and spreadsheet.
// Expected counts and amounts rest on the fixture company's vouchers, so a change to those
// vouchers changes the figures here.
class TranListTest : public FinanceTest {
protected:
    // A code that is not among the loaded kinds still comes back as a kind holding just that code.
    // This lets a test ask for one such as 19 without a separate path.
    TransactionKind kind(int code) {
        DbTransaction tr(db(), {DbIsolation::ReadCommitted, true});
        for (const TransactionKind &k : LoadTransactionKinds(tr, {}))
            if (k.TRAN_CODE == code)
                return k;
        return {code, {}, {}};
    }
    // The snapshot keeps one state of the data for the whole build, however many queries it takes.
    TranListResult list(TranListOptions o) {
        DbTransaction tr(db(), {DbIsolation::Snapshot, true});
        return BuildTranList(tr, o);
    }
    // Every other option keeps its default, so a test shows exactly what it varies. The database
    // must be ready, because kind() reads from it.
    TranListOptions options(int code) {
        TranListOptions o;
        o.kind = kind(code);
        o.finYrCode = 2;
        o.fromDate = QDate(2027, 1, 1);
        o.toDate = QDate(2027, 12, 31);
        return o;
    }
};

TEST_F(TranListTest, KindsFollowTheGroupsRights) {
    DbTransaction tr(db(), {DbIsolation::ReadCommitted, true});
    const QList<TransactionKind> all = LoadTransactionKinds(tr, QStringLiteral("ADMINISTRATOR"));
    QList<int> codes;
    for (const TransactionKind &k : all) codes << k.TRAN_CODE;
    EXPECT_TRUE(codes.contains(3) && codes.contains(5));
    // Loading must leave these codes out even for the administrators, so rights alone do not
    // decide the list.
    EXPECT_FALSE(codes.contains(8) || codes.contains(9) || codes.contains(0));
    // Ends the first read before the rights change; the clerks' kinds are read in a transaction of
    // their own.
    tr.commit();
    exec(
        QStringLiteral("INSERT INTO RIGHTS (PKGCODE, GROUPID, FORMNO, CANVIEW, CANPRINT) VALUES "
                       "('AC', 'CLERKS', 20100003, 1, 1)"));
    // This form may be viewed but not printed, so it must add no kind to the clerks' list.
    exec(
        QStringLiteral("INSERT INTO RIGHTS (PKGCODE, GROUPID, FORMNO, CANVIEW, CANPRINT) VALUES "
                       "('AC', 'CLERKS', 20100004, 1, 0)"));
    DbTransaction t2(db(), {DbIsolation::ReadCommitted, true});
    const QList<TransactionKind> clerks = LoadTransactionKinds(t2, QStringLiteral("CLERKS"));
    // Stops here on an empty list, since the next line reads element 0.
    ASSERT_EQ(clerks.size(), 1);
    EXPECT_EQ(clerks[0].TRAN_CODE, 3);
}

TEST_F(TranListTest, SummaryAndDetailRows) {
    // Journals: one row per line in the summary, without totals; one row per voucher in the detail.
    TranListResult jv = list(options(5));
    EXPECT_EQ(jv.rows.size(), 4);
    EXPECT_FALSE(jv.totalsShown);
    TranListOptions d = options(5);
    d.detail = true;
    const TranListResult jvd = list(d);
    EXPECT_EQ(jvd.rows.size(), 2);
    // Two vouchers of two lines each: the detail moves the four summary rows into lines and keeps
    // one row per voucher.
    EXPECT_EQ(jvd.lines.size(), 4);
    // Invoices list their headers, in the base currency.
    const TranListResult inv = list(options(1));
    ASSERT_EQ(inv.rows.size(), 1);
    EXPECT_EQ(inv.rows[0].dramt, Currency(100));
    EXPECT_EQ(inv.rows[0].ac_code, kCustomer);
    EXPECT_TRUE(inv.totalsShown);
    // A kind in neither list gives nothing.
    EXPECT_TRUE(list(options(19)).rows.isEmpty());
    // Cancelled receipts only, titled so.
    TranListOptions c = options(3);
    // The option replaces the normal receipts instead of adding to them, hence a single row of
    // 999.
    c.showCancelled = true;
    const TranListResult canc = list(c);
    ASSERT_EQ(canc.rows.size(), 1);
    EXPECT_EQ(canc.rows[0].amount, Currency(999));
    EXPECT_EQ(canc.title, kind(3).TRAN_NAME_AC + QStringLiteral(" (Cancelled) List"));
    // An account filter keeps the lines of that account.
    TranListOptions a = options(5);
    // The code does the filtering, leaving 2 of the 4 journal lines; the name is there for the
    // caption.
    a.acCode = kExpense;
    a.acName = QStringLiteral("EXPENSE");
    const TranListResult ac = list(a);
    EXPECT_EQ(ac.rows.size(), 2);
    EXPECT_TRUE(ac.caption.endsWith(QStringLiteral(" Account: EXPENSE")));
}

TEST_F(TranListTest, SelectionChecksAndTheSummaryByDates) {
    TranListOptions o = options(2);
    o.byVoucherNo = true;
    o.fromNo = 5;
    o.toNo = 0;
    // The end of the range lies below its start, 5 to 0, so the check answers with the numbers
    // message.
    EXPECT_EQ(CheckTranListSelection(o), TranListNumbersMessage);
    o.toNo = 1;
    o.fromNo = 1;
    // Equal bounds are a valid range of one voucher, and an empty string means the selection
    // passed.
    EXPECT_EQ(CheckTranListSelection(o), QString());
    TranListOptions dates = options(2);
    // A default QDate is null, which stands for a date left blank.
    dates.toDate = QDate();
    EXPECT_EQ(CheckTranListSelection(dates), TranListDatesMessage);
    // By numbers that match nothing, the per-account summary still covers the date range, discount
    // included on the purchase-discount account.
    o.fromNo = o.toNo = 999;
    o.accountSummary = true;
    const TranListResult r = list(o);
    EXPECT_TRUE(r.rows.isEmpty());
    QHash<QString, Currency> net;
    // Adds up debit less credit, so several rows for one account are handled too. The three
    // figures balance: 210 purchases - 10 discount - 200 supplier = 0.
    for (const TranListSummaryRow &s : r.summary) net[s.ac_code] += s.dramt - s.cramt;
    EXPECT_EQ(net.value(kSupplier), Currency(-200));
    EXPECT_EQ(net.value(kPurchases), Currency(210));
    EXPECT_EQ(net.value(kPurchDisc), Currency(-10));
}

TEST_F(TranListTest, ScreenPrintsTheList) {
    WorkingDate = QDate(2027, 5, 20);
    TTranListPrnDlgForm form;
    form.show();
    ASSERT_FALSE(form.kinds.isEmpty());
    int row = -1;
    for (int i = 0; i < form.kinds.size(); ++i)
        if (form.kinds[i].TRAN_CODE == 5)
            row = i;
    // The row stays -1 when journals are not offered; selecting it would then test nothing.
    ASSERT_GE(row, 0);
    // The index found in kinds is used as the grid row, so the grid has to show the kinds in list
    // order.
    form.cxgrdTransListDBTableView->setCurrentRow(row);
    form.cxdeTfrmDate->setDate(QDate(2027, 1, 1));
    form.cxdeTToDate->setDate(QDate(2027, 12, 31));
    form.cxcbDetAcSummary->setChecked(true);
    form.TransSummReport.deviceType = ReportDevice::Pdf;
    form.cxbtnExecute->click();
    EXPECT_TRUE(form.cxbtnExecute->isEnabled());
    ASSERT_TRUE(QFile::exists(form.TransSummReport.textFileName))
        << form.TransSummReport.textFileName.toStdString();
    const QString text = pdfText(form.TransSummReport.textFileName);
    for (const char *e : {"Account Summary", "From 01/01/2027 to 31/12/2027", "Narration"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(e))) << e << "\n" << text.toStdString();

    // The detail layout with the vouchers' lines, to PDF and to a spreadsheet.
    form.cxrgRptType->button(1)->click();
    // The detail layout is a separate report object with its own device, so the PDF choice made
    // for the summary does not reach it.
    form.TransDetReport.deviceType = ReportDevice::Pdf;
    form.cxbtnExecute->click();
    const QString detail = pdfText(form.TransDetReport.textFileName);
    for (const char *e : {"OFFICE EXPENSES", "CASH ON HAND", "Account Summary"})
        EXPECT_TRUE(detail.contains(QString::fromLatin1(e))) << e << "\n" << detail.toStdString();
    form.TransDetReport.deviceType = ReportDevice::Xlsx;
    form.cxbtnExecute->click();
    EXPECT_TRUE(xlsxText(form.TransDetReport.textFileName).contains(QStringLiteral("OFFICE EXPENSES")));

    // Numbers 5 to 0 stop before any query.
    unexpected.reset();
    // Must exist before the click that raises the message, so that the message is answered and its
    // text kept.
    ScopedMessageAnswerer answers;
    form.cxrgVch->button(1)->click();
    // The upper number is left at 0, which makes the range run backwards.
    form.cxcalcTfrmVch->setValue(5);
    form.cxbtnExecute->click();
    EXPECT_EQ(answers.texts(), QStringList{TranListNumbersMessage});
}

}  // namespace
