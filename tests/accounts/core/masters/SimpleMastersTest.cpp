// The code-list screens on a signed-in company: their save checks, the rules of their rows as the
// screens show them, the branch written at once, the salesman-customer list rebuilt from the last
// invoices, and the party list dialog handing its choices to the report.
#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/AccountsServices.h"
#include "accounts/core/ui/PartyList.h"
#include "accounts/core/ui/SimpleMasters.h"
#include "platform/data/Field.h"
#include "platform/ui/MessageDlg.h"
#include "shell/UMPassword.h"
#include "shell/core/SessionState.h"
#include "tests/accounts/core/masters/Printers.h"
#include "tests/support/CompanyDb.h"
#include "tests/support/session/SessionEnv.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

namespace {

// The tests open a screen on the signed-in company, drive it with button clicks and typed keys,
// and read the outcome from the collected messages, the tables or the lists in dmAccounts. The
// fixture owns one screen at a time, so opening the next form destroys the one before it. A
// ScopedMessageAnswerer must be in scope before a click that brings up a message, because it
// gathers the texts and gives the answers.
class SimpleMastersTest : public SignedInTest {
protected:
    void SetUp() override {
        // The base class signs in first; the three rights are set afterwards, so nothing it
        // assigns to them can remain in force.
        SignedInTest::SetUp();
        CanAdd = CanEdit = CanDelete = true;
    }
    template <class Form>
    Form *open() {
        // The new form is built before reset() destroys the previous one, so two exist for a
        // moment. Pointers returned by an earlier open() are dangling from then on.
        auto *f = new Form;
        screen.reset(f);
        f->show();
        QApplication::processEvents();
        return f;
    }
    // Text goes in as key events, so the editor's own input handling takes part, which assigning
    // the text directly could skip. Nothing is cleared first, so the editor should be empty.
    void type(QWidget *editor, const QString &text) {
        editor->setFocus();
        QTest::keyClicks(editor, text);
    }
    std::unique_ptr<QWidget> screen;
};

}  // namespace

TEST_F(SimpleMastersTest, EachListRefusesASaveWithoutItsCode) {
    struct Case {
        // Kept as a function so that the form is created only when its turn comes. Opening all of
        // them while building the table would leave every pointer but the last dangling.
        std::function<TCodeListForm *()> open;
        QStringList messages;
    };
    const QList<Case> cases = {
        {[this] { return open<TDepartmentForm>(); }, {"Department Code cannot be empty."}},
        {[this] { return open<TAreaForm>(); }, {"Area Code cannot be empty."}},
        {[this] { return open<TSalesmanForm>(); }, {"Salesman Code cannot be empty."}},
        {[this] { return open<TTermsForm>(); }, {"Description cannot be empty."}},
        {[this] { return open<TCountryForm>(); },
         {"Country Code cannot be empty.\nCountry Name cannot be empty.\n"}},
        {[this] { return open<TTaxForm>(); }, {"Tax Code cannot be empty."}},
        {[this] { return open<TPaymentMethodForm>(); }, {"Payment Method cannot be empty."}},
        {[this] { return open<TTagsForm>(); }, {"Description cannot be empty."}},
    };
    for (const Case &c : cases) {
        TCodeListForm *f = c.open();
        // Declared inside the loop, so the texts of one form are not mixed with those of the next.
        ScopedMessageAnswerer messages;
        f->btnNew->click();
        f->btnSave->click();
        // The whole list is compared, so a second message would fail too. The country form reports
        // both missing fields in one message, each ended by a line break.
        EXPECT_EQ(messages.texts(), c.messages) << f->windowTitle().toStdString();
        EXPECT_TRUE(f->btnUndo->isEnabled()) << f->windowTitle().toStdString();  // still editing
        f->btnUndo->click();
    }
}

TEST_F(SimpleMastersTest, SavedRowsReachTheListsOtherScreensLookIn) {
    ScopedMessageAnswerer messages;
    auto *dept = open<TDepartmentForm>();
    dept->btnNew->click();
    type(dept->edtCode, QStringLiteral("ops"));
    type(dept->edtName, QStringLiteral("operations"));
    dept->btnSave->click();
    // The code and name were typed in lower case and are stored in capitals, whereas the tag
    // further down keeps its mixed case.
    EXPECT_EQ(scalar(QStringLiteral("select DEPTNAME from DEPT where DEPTCODE = 'OPS'")).toString(),
              "OPERATIONS");
    // The list is searched without being reopened here, so the save itself has to bring the new
    // row into it.
    EXPECT_TRUE(dmAccounts->cdsDeptL.Locate(QStringLiteral("DEPTCODE"), QStringLiteral("OPS")));

    auto *tags = open<TTagsForm>();
    tags->btnNew->click();
    type(tags->edtDescription, QStringLiteral("Wholesale"));
    tags->btnSave->click();
    EXPECT_TRUE(dmAccounts->cdsTagsL.Locate(QStringLiteral("TAG_DESCRIPTION"), QStringLiteral("Wholesale")));

    auto *terms = open<TTermsForm>();
    terms->btnNew->click();
    type(terms->edtDescription, QStringLiteral("15 days"));
    // The order matters: this box must be ticked first, or there would be nothing for the next
    // click to clear.
    terms->cxDBCheckBox2->click();  // end of month
    terms->cxDBCheckBox1->click();  // cash clears it
    EXPECT_FALSE(terms->cxDBCheckBox2->isChecked());
    terms->btnSave->click();
    // Joining the columns checks both at once: terms type 1 and end of month N give "1N".
    EXPECT_EQ(scalar(QStringLiteral("select TERMSTYPE || ENDOFMONTH from TERMS where TERMSDESC = '15 days'"))
                  .toString(),
              "1N");
    // The answerer has been in scope since the start, so this covers all three saves.
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
}

TEST_F(SimpleMastersTest, RefusedRowsStayOnTheScreenUntilSavedAgainOrUndone) {
    exec(QStringLiteral("insert into TAX (TAX_CODE, TAX_NAME, TAX_PERC) values ('VAT5', 'VAT', 5)"));
    {
        DbTransaction tr(db());
        TestVoucher v;
        v.acCode = QStringLiteral("12020001");
        v.amount = 105;
        v.lines = {TestLine{QStringLiteral("41010001"), 105, QStringLiteral("C")}};
        postVoucher(tr, v);
        tr.commit();
    }
    // The voucher is posted without a tax code, and this gives VAT5 to the detail rows, which is
    // what makes the tax count as in use.
    exec(QStringLiteral("update TRANDET set TAX_CODE = 'VAT5'"));
    auto *tax = open<TTaxForm>();
    ASSERT_TRUE(dmAccounts->cdsTAX.Locate(QStringLiteral("TAX_CODE"), QStringLiteral("VAT5")));
    {
        // The yes answers the delete question; the refusal is looked for as the last text because
        // the question may be collected before it.
        ScopedMessageAnswerer messages({mrYes});
        tax->btnDelete->click();
        EXPECT_EQ(messages.texts().last(), "Cannot Delete! Tax Code 'VAT5' is in use");
    }
    // a second tax of the same code is refused by the database and waits on the screen
    tax->btnNew->click();
    type(tax->edtCode, QStringLiteral("VAT5"));
    // A fresh answerer, so the count of one below concerns the failed save alone.
    ScopedMessageAnswerer messages;
    tax->btnSave->click();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().startsWith(QStringLiteral("Error: ")));
    EXPECT_TRUE(tax->btnSave->isEnabled());
    EXPECT_TRUE(tax->btnUndo->isEnabled());
    bool canClose = true;
    // The flag goes in as true, so a false afterwards can only have been set by the form because
    // of its waiting row.
    tax->FormCloseQuery(canClose);
    EXPECT_FALSE(canClose);  // nothing is dropped by closing
    tax->btnUndo->click();
    // No pending change is left after the undo, and the table still holds just the VAT5 row
    // inserted at the start.
    EXPECT_EQ(dmAccounts->cdsTAX.ChangeCount(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from TAX where TAX_CODE = 'VAT5'")).toInt(), 1);
}

TEST_F(SimpleMastersTest, BranchIsWrittenWhenPosted) {
    auto *f = open<TBranchForm>();
    // isVisibleTo() asks about visibility relative to the form, so the result doesn't depend on
    // the window really being on display.
    EXPECT_TRUE(f->grpSequence->isVisibleTo(f));  // this edition numbers per branch
    ScopedMessageAnswerer messages;
    f->btnNew->click();
    EXPECT_FALSE(f->edtCode->isReadOnly());
    type(f->edtCode, QStringLiteral("dxb"));
    type(f->edtName, QStringLiteral("dubai"));
    f->btnSave->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select BRANCH_NAME from BRANCH where BRANCH_CODE = 'DXB'")).toString(),
              "DUBAI");
    EXPECT_TRUE(dmAccounts->fdqBranchL.Locate(QStringLiteral("BRANCH_CODE"), QStringLiteral("DXB")));
    f->btnEdit->click();
    EXPECT_TRUE(f->edtCode->isReadOnly());  // the code of a saved branch stays
    f->btnUndo->click();
}

TEST_F(SimpleMastersTest, CustomerListIsRebuiltFromEachCustomersLastInvoice) {
    {
        DbTransaction tr(db());
        addAccount(tr, QStringLiteral("12010001"), QStringLiteral("CUSTOMER C"), true);
        addAccount(tr, QStringLiteral("12010002"), QStringLiteral("CUSTOMER D"), true);
        tr.commit();
    }
    for (const char *s : {"S1", "S2"})
        exec(QStringLiteral(
                 "insert into SALESMAN (SALESMAN_CODE, SALESMAN_NAME, ISACTIVE) values ('%1', '%1', 'Y')")
                 .arg(QLatin1String(s)));
    // An old link for customer D, so that a refresh which merely added rows would be noticed:
    // S1:12010002 would still be in the list.
    exec(QStringLiteral("insert into SALESMANCUSTOMER (SALESMAN_CODE, CUST_CODE) values ('S1', '12010002')"));
    const auto invoice = [this](qint64 no, const char *customer, const char *salesman, const char *status) {
        DbTransaction tr(db());
        TestVoucher v;
        v.tranCode = 1;
        v.tranNo = no;
        v.acCode = QLatin1String(customer);
        v.amount = 50;
        v.status = QLatin1String(status);
        v.lines = {TestLine{QStringLiteral("41010001"), 50, QStringLiteral("C")}};
        postVoucher(tr, v);
        tr.commit();
        // The salesman is written after the commit, when the header row is there for the update to
        // find.
        exec(QStringLiteral("update TRANHEAD set SALESMAN_CODE = '%1' where TRAN_CODE = 1 and TRAN_NO = %2")
                 .arg(QLatin1String(salesman))
                 .arg(no));
    };
    invoice(501, "12010001", "S1", "A");
    invoice(502, "12010001", "S2", "A");  // the later one decides
    invoice(503, "12010002", "S1", "C");  // D's last invoice is cancelled: D belongs to no one
    auto *f = open<TSalesmanForm>();
    ScopedMessageAnswerer messages({mrYes});
    f->btnRefresh->click();
    EXPECT_TRUE(messages.texts().first().startsWith(QStringLiteral("This will recreate customer list")));
    // Firebird's list() joins all rows with commas, so equality with a single pair also proves
    // that no other row remains.
    EXPECT_EQ(scalar(QStringLiteral("select list(SALESMAN_CODE || ':' || CUST_CODE) from SALESMANCUSTOMER"))
                  .toString(),
              "S2:12010001");
    EXPECT_TRUE(f->btnRefresh->isEnabled());
}

TEST_F(SimpleMastersTest, PartyListHandsItsChoicesToTheReportAndIsFreeAgainAfterwards) {
    QList<QList<int>> calls;
    bool printWasFree = true;
    auto *f = open<TPartyListForm>();
    // The handler captures locals by reference and AccountsServices outlives the test, so it has
    // to be cleared before they go out of scope.
    AccountsServices.GeneratePartyList = [&](int kind, int location, int layout) {
        // Read while the call is running; after it returns the button is free again and the
        // difference would be lost.
        printWasFree = f->btnPrint->isEnabled();
        calls.append({kind, location, layout});
    };
    // Printing with the choices untouched shows the defaults, recorded as 0, 0, 0. The second
    // print must deliver the ids 2, 1, 1 in the order kind, location, layout.
    f->btnPrint->click();
    f->rgPartyKind->button(2)->click();
    f->rgLocation->button(1)->click();
    f->rgLayout->button(1)->click();
    f->btnPrint->click();
    AccountsServices.GeneratePartyList = nullptr;
    EXPECT_EQ(calls, (QList<QList<int>>{{0, 0, 0}, {2, 1, 1}}));
    EXPECT_FALSE(printWasFree);  // not available while a list is prepared
    EXPECT_TRUE(f->btnPrint->isEnabled());
    // With the handler cleared, a print has to end in one message instead of a call.
    ScopedMessageAnswerer messages;
    f->btnPrint->click();  // without the financial reports
    EXPECT_EQ(messages.texts().size(), 1);
}
