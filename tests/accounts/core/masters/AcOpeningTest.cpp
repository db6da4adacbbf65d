// Opening balances on a signed-in company: bills of a supplier entered one by one become open items and
// move OP_AMOUNT through the ledger triggers; ordinary accounts take one figure; Fix Opening turns a
// party's list balance into an entry without counting it twice.
#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/AcOpening.h"
#include "platform/data/Field.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"
#include "tests/accounts/core/masters/Printers.h"
#include "tests/support/CompanyDb.h"
#include "tests/support/KeyEntry.h"
#include "tests/support/session/SessionEnv.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace {

// Each test opens a new form over the company database and drives it through its buttons, its data
// sets or real keystrokes. The outcome is then read back, partly from the form and partly by SQL
// from the tables it writes, so a figure that only looks right on screen does not pass. Because
// the form loads its list when it is built, a test that changes tables by SQL reloads the list or
// builds another form before checking it. An empty message list after a save means the form raised
// no complaint.
class AcOpeningTest : public SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        {
            // The inner block ends this transaction before the voucher is inserted and the form
            // reads the accounts.
            DbTransaction tr(db());
            addAccount(tr, QStringLiteral("21010001"), QStringLiteral("PAPER MILLS"), true);
            addAccount(tr, QStringLiteral("12010001"), QStringLiteral("ACME TRADING"), true);
            tr.commit();
        }
        // an opening voucher of another account, so the new numbers follow it
        exec(QStringLiteral(
            "insert into TRANHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, VOUCHER_DATE, AC_CODE, "
            "AMOUNT, FC_AMOUNT, DR_CR, CONV_RATE, TRAN_STATUS, TRAN_TYPE) values (0, 9001, 1, 7, "
            "'2025-12-31', '12010001', 10, 10, 'D', 1, 'A', 'N')"));
        // Built after the seed rows, since its first load has to find both parties and the
        // voucher.
        form = new TAcOpeningForm;
        form->resize(1100, 700);
        form->show();
        // Lets the pending show and layout events run, so that visibility and focus are real when
        // a test asks for them.
        QApplication::processEvents();
    }
    void TearDown() override {
        // The form goes first because it works on the session and database that the base class
        // takes down.
        delete form;
        SignedInTest::TearDown();
    }
    // Needs the form in edit mode on the opening page. Only the reference and the foreign amount
    // are filled in, e.g. B300 and 300; side, date and AMOUNT are left to the form. Post keeps the
    // row in the data set, and the tests look for it in the tables only after btnSave.
    void bill(double amount) {
        form->btnAdd->click();
        DataSet &e = form->cdsTranHead;
        e.FieldByName(QStringLiteral("REF_DOC_NO")).SetAsString(QStringLiteral("B%1").arg(amount));
        e.FieldByName(QStringLiteral("FC_AMOUNT")).SetAsFloat(amount);
        e.Post();
    }
    // The opening balance is signed: debits are positive and credits negative, so a credit of 500
    // reads as -500.
    double op(const QString &account) {
        return scalar(
                   QStringLiteral("select OP_AMOUNT from ACBALANCE where FIN_YR_CODE = 1 and AC_CODE = '%1'")
                       .arg(account))
            .toDouble();
    }
    TAcOpeningForm *form = nullptr;
};

}  // namespace

TEST_F(AcOpeningTest, SupplierBillsBecomeOpenItemsAndTheOpeningBalance) {
    ScopedMessageAnswerer messages;
    DataSet &list = form->cdsAcList;
    EXPECT_FALSE(
        list.Locate(QStringLiteral("AC_CODE"), QStringLiteral("41010001")));  // profit and loss: not listed
    // Locate also makes the row current, and Edit works on the current account.
    ASSERT_TRUE(list.Locate(QStringLiteral("AC_CODE"), QStringLiteral("21010001")));
    EXPECT_EQ(list.FieldByName(QStringLiteral("Type")).AsString(), "Payable");
    form->btnEdit->click();
    ASSERT_TRUE(form->OnOpeningPage());
    ASSERT_TRUE(form->IsEditing());
    // Order matters: the seeded voucher has number 7, so the bill of 300 becomes 8 and the bill of
    // 200 becomes 9, which the change further down looks up.
    bill(300);
    bill(200);
    DataSet &e = form->cdsTranHead;
    // The cursor is still on the second bill, hence 200 below. bill() set none of these three
    // values, so they show what the form supplies for a payable account.
    EXPECT_EQ(e.FieldByName(QStringLiteral("DR_CR")).AsString(), "C");
    EXPECT_EQ(e.FieldByName(QStringLiteral("VOUCHER_DATE")).AsDateTime().date(), QDate(2025, 12, 31));
    EXPECT_DOUBLE_EQ(e.FieldByName(QStringLiteral("AMOUNT")).AsFloat(), 200.0);
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_FALSE(form->OnOpeningPage());

    // two code-0 vouchers numbered after the highest opening number, both open items of serial 1
    EXPECT_EQ(
        scalar(QStringLiteral(
                   "select list(VOUCHER_NO, ',') from (select VOUCHER_NO from TRANHEAD where TRAN_CODE = 0 "
                   "and AC_CODE = '21010001' order by VOUCHER_NO)"))
            .toString(),
        "8,9");
    // BAL_AMOUNT equal to AMOUNT means nothing has been settled against the bill yet. The join
    // counts only items whose voucher exists under the same code and number.
    EXPECT_EQ(scalar(QStringLiteral(
                         "select count(*) from UNALLOC u join TRANHEAD h on h.TRAN_CODE = u.TRAN_CODE and "
                         "h.TRAN_NO = u.TRAN_NO where u.AC_CODE = '21010001' and u.SERIAL_NO = 1 and "
                         "u.DR_CR = 'C' and u.BAL_AMOUNT = u.AMOUNT"))
                  .toInt(),
              2);
    EXPECT_DOUBLE_EQ(op(QStringLiteral("21010001")), -500.0);
    // One log row for each bill saved through the form; the voucher put in by SQL during SetUp
    // adds none.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from TRANSLOG where TRAN_CODE = 0 and TRAN_TYPE = 'Insert'"))
            .toInt(),
        2);
    ASSERT_TRUE(list.Locate(QStringLiteral("AC_CODE"), QStringLiteral("21010001")));
    // The list splits the signed balance into two unsigned columns: -500 shows as credit 500 and
    // debit 0.
    EXPECT_DOUBLE_EQ(list.FieldByName(QStringLiteral("CREDIT")).AsFloat(), 500.0);
    EXPECT_DOUBLE_EQ(list.FieldByName(QStringLiteral("DEBIT")).AsFloat(), 0.0);

    // a change of one bill moves the balance by the change
    form->btnEdit->click();
    ASSERT_TRUE(form->OnOpeningPage());
    ASSERT_TRUE(e.Locate(QStringLiteral("VOUCHER_NO"), 9));
    e.Edit();
    e.FieldByName(QStringLiteral("FC_AMOUNT")).SetAsFloat(250);
    e.Post();
    form->btnSave->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    // Bill 9 goes from 200 to 250, so -500 becomes -550. Adding the new amount without taking out
    // the old one would give -750.
    EXPECT_DOUBLE_EQ(op(QStringLiteral("21010001")), -550.0);
}

TEST_F(AcOpeningTest, OrdinaryAccountsTakeOneFigureAndPartiesAreEditedBillByBill) {
    // The 75 in CUR_AMOUNT is there to prove that saving an opening leaves the current figure
    // alone.
    exec(QStringLiteral(
        "insert into ACBALANCE (FIN_YR_CODE, AC_CODE, OP_AMOUNT, CUR_AMOUNT) values (1, '12030003', 0, 75)"));
    form->LoadAccountList();
    ScopedMessageAnswerer messages;
    DataSet &list = form->cdsAcList;
    ASSERT_TRUE(list.Locate(QStringLiteral("AC_CODE"), QStringLiteral("12030003")));
    EXPECT_DOUBLE_EQ(list.FieldByName(QStringLiteral("DEBIT")).AsFloat(),
                     0.0);  // OP_AMOUNT 0 shows 0 both sides
    EXPECT_DOUBLE_EQ(list.FieldByName(QStringLiteral("CREDIT")).AsFloat(), 0.0);
    // For an ordinary account Edit stays on the list, where several accounts can be changed before
    // a single save.
    form->btnEdit->click();
    EXPECT_FALSE(form->OnOpeningPage());
    list.Edit();
    list.FieldByName(QStringLiteral("DEBIT")).SetAsFloat(1000);
    list.Post();
    ASSERT_TRUE(list.Locate(QStringLiteral("AC_CODE"), QStringLiteral("12020001")));
    list.Edit();
    list.FieldByName(QStringLiteral("CREDIT")).SetAsFloat(40);
    list.Post();
    ASSERT_TRUE(list.Locate(QStringLiteral("AC_CODE"), QStringLiteral("12010001")));
    // The refusal comes at Edit, before a field can change, and the two figures already posted
    // must still save afterwards.
    EXPECT_THROW(list.Edit(), EMvException);  // "Please Save and Click Edit button to Edit"
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(op(QStringLiteral("12030003")), 1000.0);
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("select CUR_AMOUNT from ACBALANCE where AC_CODE = '12030003'")).toDouble(),
        75.0);
    EXPECT_DOUBLE_EQ(op(QStringLiteral("12020001")), -40.0);
    // Counted without a filter, so a log row of whatever kind would fail this.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from TRANSLOG")).toInt(),
              0);  // list balances are not logged
}

// Figures typed on the list, one account after another as the keys go: while the two sides differ the
// list says so with both totals and the difference (the fixture's customer bill is a debit of 10); when
// they agree it says nothing.
TEST_F(AcOpeningTest, TheListSaysWhileTheOpeningsDoNotBalance) {
    ScopedMessageAnswerer messages;
    QLabel *note = form->lblImbalance;
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains(QLatin1String("debits 10.000, credits 0.000, difference 10.000 Dr")))
        << note->text().toStdString();
    DataSet &list = form->cdsAcList;
    // The ASSERT macros leave the enclosing function with a plain return, so this lambda has to
    // return void.
    const auto typeOn = [&](const char *account, const char *column, const char *figure) {
        ASSERT_TRUE(list.Locate(QStringLiteral("AC_CODE"), QLatin1String(account)));
        const int row = form->grdList->model()->rowOfRecNo(list.RecNo());
        const int col = form->grdList->model()->columnOfField(QLatin1String(column));
        // The key helpers are given no target, so focus and current cell must be set before
        // typing. Row and column come from the model, which maps the record number and field name
        // to grid positions.
        form->grdList->view()->setFocus();
        form->grdList->view()->setCurrentIndex(form->grdList->model()->index(row, col));
        keyentry::typeText(QLatin1String(figure));
        keyentry::press(Qt::Key_Return);
    };
    struct Step {
        const char *account, *column, *figure, *shown;  // shown: empty when the sides agree
    };
    // The steps build on each other, as each one is saved. Debits are the seeded 10 plus 1000, or
    // 1010; credits of 1500 leave 490 Cr, and replacing them with 1010 closes the gap.
    for (const Step &step :
         {Step{"12030003", "DEBIT", "1000", "debits 1,010.000, credits 0.000, difference 1,010.000 Dr"},
          Step{"12020001", "CREDIT", "1500", "debits 1,010.000, credits 1,500.000, difference 490.000 Cr"},
          Step{"12020001", "CREDIT", "1010", ""}}) {
        QTest::keyClick(form->btnEdit, Qt::Key_Space);
        ASSERT_TRUE(form->IsEditing());
        typeOn(step.account, step.column, step.figure);
        QTest::keyClick(form->btnSave, Qt::Key_Space);
        ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        ASSERT_FALSE(form->IsEditing());
        if (*step.shown) {
            EXPECT_TRUE(note->isVisible()) << step.figure;
            EXPECT_TRUE(note->text().contains(QLatin1String(step.shown))) << note->text().toStdString();
        } else {
            EXPECT_FALSE(note->isVisible()) << note->text().toStdString();
        }
    }
    // The last figure replaces the earlier one; adding them up would give -2510.
    EXPECT_DOUBLE_EQ(op(QStringLiteral("12020001")), -1010.0);
}

TEST_F(AcOpeningTest, FixOpeningMakesAnEntryOfAPartysListBalanceWithoutCountingItTwice) {
    {
        DbTransaction tr(db());
        addAccount(tr, QStringLiteral("12010002"), QStringLiteral("BETA STORES"), true);
        tr.commit();
    }
    // A party balance with no voucher behind it, which is the case Fix Opening has to turn into an
    // entry.
    exec(
        QStringLiteral("insert into ACBALANCE (FIN_YR_CODE, AC_CODE, OP_AMOUNT, CUR_AMOUNT) values (1, "
                       "'12010002', -50, 0)"));
    form->LoadAccountList();
    CurrentUserID = QStringLiteral("DBA");
    ScopedMessageAnswerer messages;
    DataSet &list = form->cdsAcList;
    ASSERT_TRUE(list.Locate(QStringLiteral("AC_CODE"), QStringLiteral("12010002")));
    form->btnFixOpening->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    // Side and amount are joined into one string, so the signed -50 must come out as a credit of
    // positive 50.
    EXPECT_EQ(
        scalar(QStringLiteral("select DR_CR || cast(AMOUNT as integer) from TRANHEAD where TRAN_CODE = 0 and "
                              "AC_CODE = '12010002'"))
            .toString(),
        "C50");
    // The new entry itself carries -50 into OP_AMOUNT, so the balance held before must not stay on
    // top of it.
    EXPECT_DOUBLE_EQ(op(QStringLiteral("12010002")), -50.0);  // not -100
    EXPECT_EQ(scalar(QStringLiteral(
                         "select count(*) from UNALLOC where AC_CODE = '12010002' and BAL_AMOUNT = 50 and "
                         "DR_CR = 'C'"))
                  .toInt(),
              1);
    EXPECT_DOUBLE_EQ(op(QStringLiteral("12010001")), 10.0);  // its own entry already: left alone
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from TRANHEAD where TRAN_CODE = 0 and AC_CODE = '12010001'"))
            .toInt(),
        1);
    EXPECT_EQ(list.FieldByName(QStringLiteral("AC_CODE")).AsString(), "12010002");  // back on the row
    // a second run finds every account of the group with an entry
    form->btnFixOpening->click();
    // A repeated run must skip an account that has its entry; otherwise this count would be 2.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from TRANHEAD where TRAN_CODE = 0 and AC_CODE = '12010002'"))
            .toInt(),
        1);
}

TEST_F(AcOpeningTest, ClosedFirstPeriodLocksTheOpenings) {
    exec(QStringLiteral("update PERIODS set CLOSED = 1 where FIN_YR_CODE = 1 and PERIOD = 1"));
    // The form from SetUp was built while the period was open, so a new one is needed to see the
    // closed state. It goes into the same member, so TearDown deletes it.
    delete form;
    form = new TAcOpeningForm;
    form->show();
    QApplication::processEvents();
    EXPECT_TRUE(form->Locked);
    EXPECT_FALSE(form->btnEdit->isEnabled());
}
