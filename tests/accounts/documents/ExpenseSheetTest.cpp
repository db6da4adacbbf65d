// The expense sheet screen offscreen on a signed-in company: two expenses typed in, one from petty cash and
// one from the bank by cheque, saved as two ledger rows per line, read back, edited and cancelled; the
// line refusals.
#include "accounts/core/AcDataMdl.h"
#include "accounts/documents/ui/ExpenseSheet.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiErrors.h"
#include "shell/core/Errors.h"
#include "tests/accounts/documents/VoucherScreenTest.h"
#include "tests/support/KeyEntry.h"

#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <functional>

namespace {

// The first two accounts take the debit of an expense line and the other two the credit. kCash
// must also be the account the screen fills in on a new line, because several tests never set the
// paying account.
const QString kSupplies = QStringLiteral("52010001");
const QString kFuel = QStringLiteral("52010013");
const QString kCash = QStringLiteral("12020001");
const QString kBank = QStringLiteral("12030003");

// Keeps one open expense sheet screen per test. cell() enters values through the grid's model, l()
// and lf() work on the lines dataset beneath it, and rows() and balance() read the database, so a
// test can tell what was entered from what was stored.
class ExpenseSheetTest : public VoucherScreenTest {
protected:
    void SetUp() override {
        VoucherScreenTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the form would be built on a session that never came up.
        if (HasFatalFailure())
            return;
        form = new TExpenseSheetForm;
        form->resize(1200, 800);
        form->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        // The form goes before the base fixture tears down what it set up. If SetUp stopped early
        // the pointer is still null and the delete does nothing.
        delete form;
        form = nullptr;
        VoucherScreenTest::TearDown();
    }
    DataSet &l() { return form->cdsExpDet; }
    // Reads or writes the dataset's current record, so a test moves with First() or Last() before
    // asking for a particular line.
    Field &lf(const char *name) { return l().FieldByName(QLatin1String(name)); }
    // Writes into the grid's current row, so a line must have been added or selected first. A
    // refused value is a fatal failure, but it only leaves this helper; the calling test runs on.
    void cell(const char *field, const QVariant &value) {
        DataGrid *g = form->cxgrdAcEntry;
        QAbstractItemModel *m = g->model();
        const int row = g->view()->currentIndex().row();
        ASSERT_TRUE(
            m->setData(m->index(row, g->model()->columnOfField(QLatin1String(field))), value, Qt::EditRole))
            << field;
    }
    // A new sheet by New and Add, the keyboard on its first line.
    DataGrid *newSheetByKeys() {
        // Qt gives the keyboard focus only within the active window, and the typing that follows
        // depends on that focus.
        QApplication::setActiveWindow(form);
        QTest::keyClick(form->btnNew, Qt::Key_Space);
        QTest::keyClick(form->cxbtnAdd, Qt::Key_Space);
        return form->cxgrdAcEntry;
    }
    double balance(const QString &account) {
        // An account without balance rows sums to null, which coalesce turns into 0. Debits count
        // as plus and credits as minus: 40 of fuel paid by the bank gives 40 for kFuel and -40 for
        // kBank.
        return scalar(QStringLiteral("select coalesce(sum(CUR_AMOUNT), 0) from ACBALANCE where AC_CODE = :A"),
                      {{QStringLiteral("A"), account}})
            .toDouble();
    }
    // SERIAL_NO, SNO, AC_CODE, DR_CR, AMOUNT, CHEQUE_NO and the cheque and effect dates of the sheet's rows.
    QStringList rows(qint64 tranNo) {
        QStringList out;
        DbTransaction tr(db());
        // The order by SERIAL_NO lets the tests compare whole lists and pick rows by position.
        DbStatement st(
            tr, QStringLiteral("select SERIAL_NO, SNO, AC_CODE, DR_CR, AMOUNT, CHEQUE_NO, CHEQUE_DATE, "
                               "EFFECT_DATE from TRANDET where TRAN_CODE = 23 and TRAN_NO = :N "
                               "order by SERIAL_NO"));
        st.setParam(QStringLiteral("N"), tranNo);
        st.execute();
        // Null cheque fields come out as empty text, so a row without a cheque ends in three
        // spaces, as in "1/1 52010001 D 25   ". The amount prints without trailing zeros: 25.0
        // becomes "25".
        while (st.next())
            out << QStringLiteral("%1/%2 %3 %4 %5 %6 %7 %8")
                       .arg(st.value(0).toInt())
                       .arg(st.value(1).toInt())
                       .arg(st.value(2).toString(), st.value(3).toString())
                       .arg(st.value(4).toDouble())
                       .arg(st.value(5).toString(), st.value(6).toDate().toString(Qt::ISODate),
                            st.value(7).toDate().toString(Qt::ISODate));
        return out;
    }

    TExpenseSheetForm *form = nullptr;
};

}  // namespace

TEST_F(ExpenseSheetTest, ASheetIsStoredAsLedgerLinesReadBackAndCancelled) {
    // The single Yes is meant for the question about deleting a line, far below; the entry and
    // first save before it must raise no message.
    ScopedMessageAnswerer messages({mrYes});
    EXPECT_EQ(form->Data.ATran_No, -1);  // no sheet in the year yet
    form->btnNew->click();
    ASSERT_EQ(form->cdsExpHead.State(), DataSetState::Insert);
    // The number is already there on the new, unsaved sheet, and the save must keep it.
    const int number = form->cdsExpHead.FieldByName(QStringLiteral("VOUCHER_NO")).AsInteger();
    form->cxbtnAdd->click();
    EXPECT_EQ(lf("Ac_Code").AsString(), kCash);  // the first cash account of the paying list
    cell("Exp_Ac_Code", kSupplies);
    cell("Narration", QStringLiteral("Office supplies"));
    cell("Amount", 25.0);
    form->cxbtnAdd->click();
    cell("Exp_Ac_Code", kFuel);
    cell("Ac_Code", kBank);
    cell("Cheque_No", QStringLiteral("000123"));
    cell("Cheque_date", QDate(2026, 3, 5));
    cell("Amount", 40.0);
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    const qint64 tranNo = form->cdsExpHead.FieldByName(QStringLiteral("TRAN_NO")).AsInteger();
    EXPECT_EQ(form->cdsExpHead.FieldByName(QStringLiteral("VOUCHER_NO")).AsInteger(), number);
    // Each line becomes a debit of the expense and a credit of the paying account. SERIAL_NO runs
    // on through the sheet while SNO restarts at 1 per line, so the second line gives 3/1 and 4/2.
    // Its cheque date also becomes the effect date of both rows.
    EXPECT_EQ(rows(tranNo),
              (QStringList{QStringLiteral("1/1 52010001 D 25   "), QStringLiteral("2/2 12020001 C 25   "),
                           QStringLiteral("3/1 52010013 D 40 000123 2026-03-05 2026-03-05"),
                           QStringLiteral("4/2 12030003 C 40 000123 2026-03-05 2026-03-05")}));
    // The header holds no account or amount of its own; the money is only in the detail rows. All
    // the conditions sit in one count, so a single wrong column makes it 0.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from TRANHEAD where TRAN_CODE = 23 and TRAN_NO = :N and "
                              "AC_CODE = '0' and AMOUNT = 0 and TRAN_STATUS = 'A' and EDITSTATUS = 'N'"),
               {{QStringLiteral("N"), tranNo}})
            .toInt(),
        1);
    EXPECT_DOUBLE_EQ(balance(kFuel), 40.0);
    EXPECT_DOUBLE_EQ(balance(kBank), -40.0);

    // read back: two lines with their accounts, amounts and cheque
    form->btnFirst->click();
    // The four stored rows are folded back into two lines, each debit and credit pair making one.
    ASSERT_EQ(l().RecordCount(), 2);
    l().Last();
    EXPECT_EQ(lf("Exp_Ac_Code").AsString(), kFuel);
    EXPECT_EQ(lf("Ac_Code").AsString(), kBank);
    EXPECT_EQ(lf("Cheque_No").AsString(), "000123");
    EXPECT_EQ(lf("Cheque_date").AsDate(), QDate(2026, 3, 5));
    EXPECT_DOUBLE_EQ(lf("Amount").AsFloat(), 40.0);
    form->btnPrior->click();  // the first sheet stays
    EXPECT_EQ(form->Data.ATran_No, tranNo);

    // an edit deletes the first line: the rows after it are numbered again
    form->btnEdit->click();
    ASSERT_EQ(form->cdsExpHead.State(), DataSetState::Edit);
    // The delete button works on the current line, so the cursor is put on the supplies line
    // first.
    l().First();
    form->cxbtnDel->click();
    form->btnSave->click();
    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("Are you sure you want to delete this line?")});
    messages.clear();
    // The fuel line's rows move up from 3/1 and 4/2 to 1/1 and 2/2, with their cheque details
    // unchanged.
    EXPECT_EQ(rows(tranNo), (QStringList{QStringLiteral("1/1 52010013 D 40 000123 2026-03-05 2026-03-05"),
                                         QStringLiteral("2/2 12030003 C 40 000123 2026-03-05 2026-03-05")}));
    // Saving an edit takes the removed line's 25 back out of the account balance.
    EXPECT_DOUBLE_EQ(balance(kSupplies), 0.0);

    // No to the cancel question leaves the sheet; Yes cancels it and keeps its rows
    {
        ScopedMessageAnswerer no({mrNo});
        form->btnDelete->click();
    }
    EXPECT_EQ(scalar(QStringLiteral("select TRAN_STATUS from TRANHEAD where TRAN_NO = :N"),
                     {{QStringLiteral("N"), tranNo}})
                  .toString(),
              "A");
    ScopedMessageAnswerer yes({mrYes});
    form->btnDelete->click();
    EXPECT_EQ(yes.texts(), QStringList{QStringLiteral("Are you sure you want to cancel this voucher?")});
    // Joining the two columns checks both at once: the sheet first stored as A and N now reads C
    // and M.
    EXPECT_EQ(scalar(QStringLiteral("select TRAN_STATUS || EDITSTATUS from TRANHEAD where TRAN_NO = :N"),
                     {{QStringLiteral("N"), tranNo}})
                  .toString(),
              "CM");
    EXPECT_TRUE(form->CancelledImage->isVisible());
    EXPECT_EQ(rows(tranNo).size(), 2);
    // Cancelling takes the amounts out of the balances even though the detail rows stay.
    EXPECT_DOUBLE_EQ(balance(kFuel), 0.0);
    form->btnEdit->click();  // a cancelled sheet is not opened for editing
    EXPECT_EQ(form->cdsExpHead.State(), DataSetState::Browse);
}

// An expense typed with the keys shows, in its line and in the sum under the lines, in the company's
// three decimals (the line showed "1250" and the sum "1250.00").
TEST_F(ExpenseSheetTest, AnAmountTypedShowsInTheCompanysDecimals) {
    ScopedMessageAnswerer messages;
    DataGrid *g = newSheetByKeys();
    // Filled by enterTo and read only in the failure text, to show the way the keyboard went.
    QStringList stops;
    keyentry::enterTo(g, QStringLiteral("grid:Exp_Ac_Code"), kSupplies, stops);
    keyentry::enterTo(g, QStringLiteral("grid:Amount"), QStringLiteral("1250"), stops);
    keyentry::press(Qt::Key_Return);
    const int row = g->model()->rowOfRecNo(1);  // the line typed (Enter went on to a new one)
    // The display role gives the text as the grid paints it, which is what is tested here; the
    // edit role would not show the decimals.
    EXPECT_EQ(g->model()
                  ->data(g->model()->index(row, g->model()->columnOfField(QStringLiteral("Amount"))),
                         Qt::DisplayRole)
                  .toString(),
              QStringLiteral("1250.000"))
        << stops.join(QLatin1String(" > ")).toStdString();
    EXPECT_EQ(g->footerText(QStringLiteral("Amount")), QStringLiteral("1250.000"));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    // The sheet was never saved, so it is given up before the fixture deletes the form.
    form->btnUndo->click();
}

// Typed by keys: a line left without its amount is refused by its number and nothing is saved; once it
// has one, the empty line Enter opened after it is no line of the sheet.
TEST_F(ExpenseSheetTest, ALineWithoutAmountIsRefusedByNumberAndTheEmptyLastLineIsNotSaved) {
    ScopedMessageAnswerer messages;
    DataGrid *g = newSheetByKeys();
    // The sheet has its TRAN_NO from New on, so the ledger can be searched for it after the
    // refused save as well as after the good one.
    const qint64 tranNo = form->cdsExpHead.FieldByName(QStringLiteral("TRAN_NO")).AsInteger();
    QStringList stops;
    keyentry::enterTo(g, QStringLiteral("grid:Exp_Ac_Code"), kSupplies, stops);
    keyentry::enterTo(g, QStringLiteral("grid:Amount"), QStringLiteral("25"), stops);
    keyentry::press(Qt::Key_Return);
    keyentry::enterTo(g, QStringLiteral("grid:Exp_Ac_Code"), kFuel, stops);
    keyentry::enterTo(g, QStringLiteral("grid:Narration"), QStringLiteral("fuel"), stops);
    keyentry::press(Qt::Key_Return);
    keyentry::press(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Line 2 has no amount.\rEnter its amount or delete the line.")})
        << stops.join(QLatin1String(" > ")).toStdString();
    // The first line was complete, yet it is not stored either: a sheet is saved whole or not at
    // all.
    EXPECT_TRUE(rows(tranNo).isEmpty());
    // The refusal leaves the cursor on the line it names.
    EXPECT_EQ(l().RecNo(), 2);
    EXPECT_EQ(form->cdsExpHead.State(), DataSetState::Insert);

    messages.clear();
    g->view()->setFocus();
    g->view()->setCurrentIndex(
        g->model()->index(g->model()->rowOfRecNo(2), g->model()->columnOfField(QStringLiteral("Amount"))));
    // Makes sure the amount typed next lands in the second line's amount and not in some other
    // cell.
    ASSERT_EQ(keyentry::focusedField(g), QStringLiteral("grid:Amount"));
    keyentry::typeText(QStringLiteral("40"));
    keyentry::press(Qt::Key_Return);  // on to a new line, left empty
    // Proves that the empty third line really is open when the save is pressed; without it the
    // check on the stored rows would show nothing about empty lines.
    EXPECT_EQ(l().State(), DataSetState::Insert);
    keyentry::press(Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    // Two lines give four rows; the empty third would have made six. Both lines are paid from the
    // cash account filled in by Add.
    EXPECT_EQ(rows(tranNo),
              (QStringList{QStringLiteral("1/1 52010001 D 25   "), QStringLiteral("2/2 12020001 C 25   "),
                           QStringLiteral("3/1 52010013 D 40   "), QStringLiteral("4/2 12020001 C 40   ")}));
}

TEST_F(ExpenseSheetTest, LinesWithoutTheirAccountsAreRefused) {
    ScopedMessageAnswerer messages;
    form->btnNew->click();
    // The first case leaves out the expense account and keeps the paying account filled in by Add;
    // the second sets the expense account and empties the paying one.
    for (const auto &[clearPaying, message] :
         {std::pair{false, QStringLiteral("Expense account not selected")},
          std::pair{true, QStringLiteral("Bank / Cash account not selected")}}) {
        form->cxbtnAdd->click();
        cell("Amount", 5.0);
        if (clearPaying) {
            cell("Exp_Ac_Code", kSupplies);
            lf("Ac_Code").Clear();
        }
        // Stays empty if Post() raises nothing, so a line wrongly accepted fails the comparison.
        QString refusal;
        try {
            l().Post();
        } catch (const MolvoError &e) {
            refusal = e.message();
        }
        EXPECT_EQ(refusal, message);
        // Drops the refused line, which would otherwise still be pending when the next case clicks
        // Add.
        l().Cancel();
    }
}

namespace {

TEST_F(ExpenseSheetTest, ASheetInAClosedPeriodOrPaidFromAClosedStatementIsNotChanged) {
    const QString closed = QStringLiteral("Period is Closed, Can't create/alter transaction.");
    // Returns the message of the error raised, or an empty string if there was none, so a change
    // that goes through fails the comparison with the expected words.
    const auto errorOf = [](auto &&f) -> QString {
        try {
            f();
        } catch (const MolvoError &e) {
            return e.message();
        }
        return QString();
    };
    ScopedMessageAnswerer messages;
    form->btnNew->click();
    form->cxbtnAdd->click();
    cell("Exp_Ac_Code", kSupplies);
    cell("Amount", 25.0);
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    const qint64 tranNo = form->cdsExpHead.FieldByName(QStringLiteral("TRAN_NO")).AsInteger();
    const QStringList stored = rows(tranNo);

    // March, the sheet's month, closed: no edit, no cancel.
    exec(
        QStringLiteral("update PERIODS set CLOSED = iif(START_DATE <= '2026-03-10' and END_DATE >= "
                       "'2026-03-10', 1, 0)"));
    form->btnEdit->click();
    EXPECT_EQ(messages.texts(), QStringList{closed});
    EXPECT_NE(form->cdsExpHead.State(), DataSetState::Edit);
    messages.clear();
    messages.addAnswers({mrYes});
    form->btnDelete->click();
    // The cancel question comes first and the refusal last. With no messages at all, value(-1)
    // gives an empty string and the check fails without a crash.
    EXPECT_EQ(messages.texts().value(messages.texts().size() - 1), closed);
    EXPECT_EQ(scalar(QStringLiteral("select TRAN_STATUS from TRANHEAD where TRAN_CODE = 23 and TRAN_NO = :N"),
                     {{QStringLiteral("N"), tranNo}})
                  .toString(),
              QStringLiteral("A"));

    // February closed instead: the sheet cannot be dated into it.
    exec(
        QStringLiteral("update PERIODS set CLOSED = iif(START_DATE <= '2026-02-10' and END_DATE >= "
                       "'2026-02-10', 1, 0)"));
    messages.clear();
    form->btnEdit->click();
    // The update sets every period, so closing February also opened March again, and the sheet can
    // be edited.
    ASSERT_EQ(form->cdsExpHead.State(), DataSetState::Edit);
    Field &date = form->cdsExpHead.FieldByName(QStringLiteral("VOUCHER_DATE"));
    // The date is refused as it is set, before any save, and the field keeps 10 March.
    EXPECT_EQ(errorOf([&] { date.SetAsDateTime(QDateTime(QDate(2026, 2, 10), QTime(0, 0))); }), closed);
    EXPECT_EQ(date.AsDate(), QDate(2026, 3, 10));

    // The bank's statement of March closed: a line paid from that bank is refused.
    exec(QStringLiteral("update PERIODS set CLOSED = 0"));
    exec(QStringLiteral("UPDATE ACMASTER SET CURRENCY_CODE = 'BHD' WHERE AC_CODE = :A"),
         {{QStringLiteral("A"), kBank}});
    exec(QStringLiteral("INSERT INTO BANKSTHDR (ID, SHEET_NO, FROM_DATE, TO_DATE, AC_CODE, TRAN_STATUS) "
                        "VALUES (1, 1, '2026-03-01', '2026-03-31', :A, 'C')"),
         {{QStringLiteral("A"), kBank}});
    // The account was changed by direct SQL behind this open dataset, so it is opened again to
    // read the new values.
    dmAccounts->AcmasterL.Reopen();
    form->cxbtnAdd->click();
    cell("Exp_Ac_Code", kFuel);
    cell("Ac_Code", kBank);
    cell("Amount", 40.0);
    EXPECT_EQ(errorOf([&] { l().Post(); }),
              QStringLiteral("Reconcilation already done and closed for this account for this month"));
    l().Cancel();
    form->btnUndo->click();
    // None of the refused attempts may have touched the rows stored by the first save.
    EXPECT_EQ(rows(tranNo), stored);
}

}  // namespace

namespace {

// A stored sheet paying one line from the bank, whose March is then locked in the monthly reconciliation:
// an edit that moves or drops the bank's entry, or the cancel, is refused and nothing stored changes; an
// edit that leaves the bank's entry as it was saves.
TEST_F(ExpenseSheetTest, ASheetPaidFromALockedBankMonthKeepsTheBanksEntry) {
    const QString locked =
        QStringLiteral("Reconcilation already done and closed for this account for this month");
    ScopedMessageAnswerer messages;
    form->btnNew->click();
    form->cxbtnAdd->click();
    cell("Exp_Ac_Code", kSupplies);
    cell("Amount", 25.0);
    form->cxbtnAdd->click();
    cell("Exp_Ac_Code", kFuel);
    cell("Ac_Code", kBank);
    cell("Amount", 40.0);
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    const qint64 tranNo = form->cdsExpHead.FieldByName(QStringLiteral("TRAN_NO")).AsInteger();
    // Entries 0 and 1 are the cash line's rows, 2 and 3 the bank line's; the last check relies on
    // this split.
    const QStringList stored = rows(tranNo);
    exec(QStringLiteral("INSERT INTO BANKBALANCE (AC_CODE, PERIOD_FROM, PERIOD_TO, RECON_ID, STATUS) "
                        "VALUES (:A, '2026-03-01', '2026-03-31', 1, 'C')"),
         {{QStringLiteral("A"), kBank}});
    const auto storedStatus = [&] {
        return scalar(
                   QStringLiteral("select TRAN_STATUS from TRANHEAD where TRAN_CODE = 23 and TRAN_NO = :N"),
                   {{QStringLiteral("N"), tranNo}})
            .toString();
    };
    // The change runs between Edit and Save. The assertion inside leaves only this lambda, so the
    // checks after a call still run.
    const auto editAndSave = [&](const std::function<void()> &change) {
        form->btnEdit->click();
        ASSERT_EQ(form->cdsExpHead.State(), DataSetState::Edit);
        change();
        form->btnSave->click();
    };
    // Each change would take the bank's entry out of the locked March: one by moving the whole
    // sheet to 2 April, the other by removing the line.
    const std::pair<const char *, std::function<void()>> refused[] = {
        {"dated into April",
         [&] {
             form->cdsExpHead.FieldByName(QStringLiteral("VOUCHER_DATE"))
                 .SetAsDateTime(QDateTime(QDate(2026, 4, 2), QTime(0, 0)));
         }},
        {"the bank's line deleted",
         [&] {
             l().Last();
             messages.addAnswers({mrYes});
             form->cxbtnDel->click();
         }},
    };
    for (const auto &[label, change] : refused) {
        SCOPED_TRACE(label);
        messages.clear();
        editAndSave(change);
        // Only the last message is compared, because deleting the line asks its own question
        // before the save is refused.
        EXPECT_EQ(messages.texts().value(messages.texts().size() - 1), locked);
        EXPECT_EQ(rows(tranNo), stored);
        // The refused save leaves the sheet in editing, so it is undone before the next case
        // clicks Edit.
        form->btnUndo->click();
    }
    messages.clear();
    messages.addAnswers({mrYes});
    form->btnDelete->click();
    EXPECT_EQ(messages.texts().value(messages.texts().size() - 1), locked);
    EXPECT_EQ(storedStatus(), QStringLiteral("A"));
    EXPECT_FALSE(form->CancelledImage->isVisible());

    messages.clear();
    // Only the cash line changes, from 25 to 30, so the lock on the bank's month does not stop the
    // save.
    editAndSave([&] {
        l().First();
        l().Edit();
        lf("Amount").SetAsFloat(30);
        l().Post();
    });
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(rows(tranNo).first(), QStringLiteral("1/1 52010001 D 30   "));
    // The bank line's two rows must match in every column read, serial numbers and dates included.
    EXPECT_EQ(rows(tranNo).mid(2), stored.mid(2));
}

}  // namespace
