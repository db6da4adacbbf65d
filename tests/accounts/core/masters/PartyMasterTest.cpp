// Customers and suppliers on a signed-in company: codes per group mode, one transaction for the account
// and the party, found again through the list and the search dialog, the refusals, and delete.
#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/AccountsServices.h"
#include "accounts/core/ui/PartyMaster.h"
#include "accounts/core/ui/SearchEx.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "shell/Session.h"
#include "shell/UMPassword.h"
#include "shell/core/DataChain.h"
#include "shell/core/SessionState.h"
#include "tests/accounts/core/masters/Printers.h"
#include "tests/support/CompanyDb.h"
#include "tests/support/session/SessionEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

class PartyMasterTest : public SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        CanAdd = CanEdit = CanDelete = true;
        TSearchExForm::AcctConnection = &acct->connection();
        exec(QStringLiteral(
            "insert into SALESMAN (SALESMAN_CODE, SALESMAN_NAME, ISACTIVE) values ('S1', 'SAM', 'Y')"));
    }
    void TearDown() override {
        delete form;
        TSearchExForm::AcctConnection = nullptr;
        SignedInTest::TearDown();
    }
    template <class Form>
    Form *open() {
        auto *f = new Form;
        form = f;
        f->resize(1200, 800);
        f->show();
        QApplication::processEvents();
        return f;
    }
    void type(QWidget *editor, const QString &text) {
        editor->setFocus();
        QTest::keyClicks(editor, text);
    }
    QString str(DataSet &ds, const char *f) { return ds.FieldByName(QLatin1String(f)).AsString(); }
    TPartyMasterForm *form = nullptr;
};

}  // namespace

TEST_F(PartyMasterTest, CustomerWithCreditTermsIsSavedAndFoundAgain) {
    ScopedMessageAnswerer messages;
    auto *f = open<TCustomerForm>();
    EXPECT_TRUE(f->IsCustomer());
    EXPECT_EQ(f->windowTitle(), "Customer");
    EXPECT_EQ(f->GroupCode(), "1201");  // the debtor group of the control accounts, alphabetic codes
    f->btnNew->click();
    EXPECT_TRUE(f->edtCode->isEnabled());
    type(f->edtCode, QStringLiteral("a"));
    EXPECT_EQ(f->edtCode->text(), "1201A001");
    EXPECT_EQ(f->edtName->text(), "A");  // the letter starts the name
    type(f->edtName, QStringLiteral("CME TRADING"));
    DataSet &p = dmAccounts->cdsCustomer;
    p.FieldByName(QStringLiteral("TERMSKEY")).SetAsInteger(2);  // "30 Days" chosen in the list
    EXPECT_EQ(p.FieldByName(QStringLiteral("CR_PERIOD")).AsInteger(), 30);
    type(f->edtCrLimit, QStringLiteral("5000"));
    p.FieldByName(QStringLiteral("SALESMAN_CODE")).SetAsString(QStringLiteral("S1"));
    p.FieldByName(QStringLiteral("UPASSWORD")).SetAsString(QStringLiteral("s3cret"));
    SyncEnabled = true;
    f->btnSave->click();
    SyncEnabled = false;
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();

    EXPECT_EQ(
        scalar(QStringLiteral("select AC_NAME || '/' || PARENT_CODE || '/' || BILL_ALLOCATION || '/' || "
                              "ACTIVEACC || '/' || TAX_CODE from ACMASTER where AC_CODE = '1201A001'"))
            .toString(),
        "ACME TRADING/1201/Y/1/N/A");
    EXPECT_EQ(scalar(QStringLiteral("select TERMSKEY || '/' || CR_PERIOD || '/' || cast(CLIMIT as integer) "
                                    "|| '/' || LOCAL_OVERSEAS from "
                                    "PARTYMAS where AC_CODE = '1201A001'"))
                  .toString(),
              "2/30/5000/L");
    // the party's login password is stored as user passwords are, never as typed
    const QString stored =
        scalar(QStringLiteral("select UPASSWORD from PARTYMAS where AC_CODE = '1201A001'")).toString();
    EXPECT_NE(stored, "s3cret");
    EXPECT_TRUE(VerifyUserPassword(QStringLiteral("s3cret"), stored));
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from SALESMANCUSTOMER where CUST_CODE = '1201A001'")).toInt(),
        1);

    // found again in the group's list
    EXPECT_TRUE(p.Locate(QStringLiteral("AC_CODE"), QStringLiteral("1201A001")));
    EXPECT_EQ(f->cxGrid->cellText(p.RecNo(), QStringLiteral("AC_NAME")), "ACME TRADING");
    EXPECT_EQ(f->edtCrLimit->text(),
              "5,000." + QString(dmAccounts->AC_BaseCurrencyDecimals(), '0'));  // the balance's decimals

    // and through the search dialog, after moving away
    p.First();
    ScopedDialogAnswerer answer(QStringLiteral("SearchExForm"), [](QDialog &dlg) {
        auto &d = static_cast<TSearchExForm &>(dlg);
        EXPECT_TRUE(d.dsSrch.GetDataSet()->Locate(QStringLiteral("ac_name"), QStringLiteral("ACME TRADING")));
        d.cxbtnOK->click();
        return d.result();
    });
    f->btnFind->click();
    EXPECT_EQ(str(p, "AC_CODE"), "1201A001");

    // saving it again keeps exactly one salesman link; a second letter-A code follows the first
    f->btnEdit->click();
    f->btnSave->click();
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from SALESMANCUSTOMER where CUST_CODE = '1201A001'")).toInt(),
        1);
    EXPECT_EQ(scalar(QStringLiteral("select UPASSWORD from PARTYMAS where AC_CODE = '1201A001'")).toString(),
              stored);  // a password left as it was is not stored again
    f->btnNew->click();
    type(f->edtCode, QStringLiteral("A"));
    EXPECT_EQ(f->edtCode->text(), "1201A002");
    f->btnUndo->click();
}

// New, then the name typed key by key as a bookkeeper types it, Enter and the title: in a letter-code group
// the keyboard starts on the name, whose first letter makes the code; nothing typed lands in the code or the
// title, and the name is kept whole.
TEST_F(PartyMasterTest, ANameTypedAfterNewStaysTheName) {
    ScopedMessageAnswerer messages;
    for (const bool customer : {true, false}) {
        TPartyMasterForm *f = customer ? static_cast<TPartyMasterForm *>(open<TCustomerForm>())
                                       : static_cast<TPartyMasterForm *>(open<TSupplierForm>());
        QApplication::setActiveWindow(f);
        const QString group = f->GroupCode();
        exec(QStringLiteral("update ACLEVEL3 set ALPHA_CODES = 'Y' where L3_CODE = '%1'").arg(group));
        f->btnNew->setFocus();
        QTest::keyClick(f->btnNew, Qt::Key_Space);
        ASSERT_EQ(QApplication::focusWidget(), f->edtName) << group.toStdString();
        const QString name =
            customer ? QStringLiteral("Zenith Trading Est") : QStringLiteral("Zenith Supplies");
        QTest::keyClicks(QApplication::focusWidget(), name);
        EXPECT_EQ(f->edtName->text(), name.toUpper());
        EXPECT_EQ(f->edtCode->text(), group + QStringLiteral("Z001"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), f->edtTitle);
        QTest::keyClicks(f->edtTitle, QStringLiteral("M/s"));
        f->btnSave->click();
        ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(scalar(QStringLiteral("select AC_NAME || '/' || coalesce(PREFIX, '') from ACMASTER "
                                        "where AC_CODE = '%1Z001'")
                             .arg(group))
                      .toString(),
                  name.toUpper() + QStringLiteral("/M/S"));
        delete form;
        form = nullptr;
    }
}

TEST_F(PartyMasterTest, NumericGroupCodesAndTheRefusalsOfANewParty) {
    exec(QStringLiteral("update ACLEVEL3 set ALPHA_CODES = 'N' where L3_CODE = '2101'"));
    auto *f = open<TSupplierForm>();
    EXPECT_FALSE(f->IsCustomer());
    EXPECT_EQ(f->GroupCode(), "2101");
    f->btnNew->click();
    EXPECT_EQ(f->edtCode->text(), "21010001");
    EXPECT_FALSE(f->edtCode->isEnabled() && !f->edtCode->isReadOnly());  // generated: not typed
    {
        ScopedMessageAnswerer messages;
        f->btnSave->click();
        EXPECT_EQ(messages.texts(), QStringList{"Please enter Name!"});
    }
    type(f->edtName, QStringLiteral("cash on hand"));  // the name of an existing account
    {
        ScopedMessageAnswerer messages;
        f->btnSave->click();
        EXPECT_EQ(messages.texts(), QStringList{"Account with same name already exists!"});
    }
    f->edtName->selectAll();
    type(f->edtName, QStringLiteral("PAPER MILLS"));
    f->chkInactive->click();
    ScopedMessageAnswerer messages;
    f->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select ACTIVEACC from ACMASTER where AC_CODE = '21010001'")).toInt(), 0);
    f->btnNew->click();
    EXPECT_EQ(f->edtCode->text(), "21010002");
    f->btnUndo->click();
}

TEST_F(PartyMasterTest, AFailedSaveWritesNeitherTheAccountNorTheParty) {
    auto *f = open<TSupplierForm>();
    f->btnNew->click();
    type(f->edtCode, QStringLiteral("p"));
    type(f->edtName, QStringLiteral("APER HOUSE"));
    // the database refuses the party row after the account row went in: a party row of that code is left
    // over without its account
    exec(QStringLiteral(
        "insert into PARTYMAS (AC_CODE, AC_NAME, PARENT_CODE) values ('2101P001', 'OLD', '2101')"));
    exec(QStringLiteral("delete from ACMASTER where AC_CODE = '2101P001'"));
    DataSet &p = dmAccounts->cdsSupplier;
    ScopedMessageAnswerer messages;
    f->btnSave->click();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().startsWith(QStringLiteral("Data not saved! \n\rReason: ")))
        << messages.texts().first().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ACMASTER where AC_CODE = '2101P001'")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select AC_NAME from PARTYMAS where AC_CODE = '2101P001'")).toString(),
              "OLD");
    // what was typed is still there: once the old row is gone, a second save writes both rows
    EXPECT_EQ(f->edtName->text(), "PAPER HOUSE");
    exec(QStringLiteral("delete from PARTYMAS where AC_CODE = '2101P001'"));
    p.FieldByName(QStringLiteral("CITY")).SetAsString(QStringLiteral("MANAMA"));
    messages.clear();
    f->btnSave->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(scalar(QStringLiteral(
                         "select count(*) from ACMASTER a join PARTYMAS p on p.AC_CODE = a.AC_CODE where "
                         "a.AC_CODE = '2101P001' and p.CITY = 'MANAMA'"))
                  .toInt(),
              1);
}

// A save that found a transaction open on its connection returned without a word and wrote nothing.
TEST_F(PartyMasterTest, ASaveWhileATransactionIsOpenIsRefusedWithAMessageAndKeepsTheEntry) {
    auto *f = open<TSupplierForm>();
    f->btnNew->click();
    type(f->edtCode, QStringLiteral("q"));
    type(f->edtName, QStringLiteral("UICK PRINT"));
    {
        DbTransaction busy(AcctDataConnection());
        ScopedMessageAnswerer messages;
        f->btnSave->click();
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts().first().startsWith(
            QStringLiteral("The party was not saved: another transaction")))
            << messages.texts().first().toStdString();
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ACMASTER where AC_CODE = '2101Q001'")).toInt(), 0);
    EXPECT_EQ(f->edtName->text(), "QUICK PRINT");
    ScopedMessageAnswerer messages;
    f->btnSave->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from PARTYMAS where AC_CODE = '2101Q001'")).toInt(), 1);
}

// The spreadsheet button followed the group of whichever package was active when the screen opened, so an
// administrator of inventory who is a clerk in accounts was offered the accounts import.
TEST_F(PartyMasterTest, TheSpreadsheetButtonFollowsTheAccountsGroup) {
    AccountsServices.ShowExcelExport = [](const QString &) { return true; };
    exec(
        QStringLiteral("insert into GROUPMAS (PKGCODE, GROUPID, GROUPNAME) values ('AC', 'CLERK', 'CLERK')"));
    exec(QStringLiteral("update GROUPDET set GROUPID = 'CLERK' where USERID = 'ADMIN' and PKGCODE = 'AC'"));
    CurrentGroupID = QStringLiteral("ADMINISTRATOR");  // inventory, where the user administers, is active
    auto *f = open<TCustomerForm>();
    EXPECT_FALSE(f->btnSpreadsheet->isVisible());
    delete form;
    exec(QStringLiteral(
        "update GROUPDET set GROUPID = 'ADMINISTRATOR' where USERID = 'ADMIN' and PKGCODE = 'AC'"));
    CurrentGroupID = QStringLiteral("CLERK");
    f = open<TCustomerForm>();
    EXPECT_TRUE(f->btnSpreadsheet->isVisible());
    AccountsServices.ShowExcelExport = nullptr;
}

TEST_F(PartyMasterTest, APartyWithVouchersIsNotDeletedOneWithoutIs) {
    {
        DbTransaction tr(db());
        for (const char *code : {"1201B001", "1201C001"}) {
            DbStatement st(
                tr, QStringLiteral(
                        "insert into PARTYMAS (AC_CODE, AC_NAME, PARENT_CODE) values (:C, :C, '1201')"));
            st.setParam(QStringLiteral("C"), QLatin1String(code));
            st.execute();
        }
        TestVoucher v;
        v.acCode = QStringLiteral("12020001");
        v.amount = 100;
        v.lines = {TestLine{QStringLiteral("1201B001"), 100, QStringLiteral("C")}};
        postVoucher(tr, v);
        tr.commit();
    }
    for (const char *code : {"1201B001", "1201C001"}) {
        exec(QStringLiteral("insert into ACREMARKS (AC_CODE, AC_NAME11) values ('%1', 'OTHER NAME')")
                 .arg(QLatin1String(code)));
        exec(QStringLiteral("insert into SALESMANCUSTOMER (SALESMAN_CODE, CUST_CODE) values ('S1', '%1')")
                 .arg(QLatin1String(code)));
    }
    auto *f = open<TCustomerForm>();
    DataSet &p = dmAccounts->cdsCustomer;
    ASSERT_TRUE(p.Locate(QStringLiteral("AC_CODE"), QStringLiteral("1201B001")));
    {
        ScopedMessageAnswerer messages;
        f->btnDelete->click();  // refused before the question
        EXPECT_EQ(messages.texts(), QStringList{"Cannot Delete! \rAlready some transaction exists."});
    }
    ASSERT_TRUE(p.Locate(QStringLiteral("AC_CODE"), QStringLiteral("1201C001")));
    ScopedMessageAnswerer yes({mrYes});
    f->btnDelete->click();
    EXPECT_EQ(yes.texts(), QStringList{"Are you sure you want to delete this account?"});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ACMASTER where AC_CODE = '1201C001'")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from PARTYMAS where AC_CODE = '1201C001'")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from PARTYMAS where AC_CODE = '1201B001'")).toInt(), 1);
    // the deleted party's remarks and salesman link go with it; the kept party keeps its own
    EXPECT_EQ(scalar(QStringLiteral("select list(AC_CODE) from ACREMARKS")).toString(), "1201B001");
    EXPECT_EQ(scalar(QStringLiteral("select list(CUST_CODE) from SALESMANCUSTOMER")).toString(), "1201B001");
}

TEST(PartyMapAddress, PostOfficeBoxesAndEmptyPartsAreLeftOut) {
    EXPECT_EQ(TPartyMasterForm::MapAddress("P.O. Box 42", "Road 12", "", "Manama", "", "Bahrain"),
              "Road 12, Manama, Bahrain");
    EXPECT_EQ(TPartyMasterForm::MapAddress("Bldg 7", "", "", "", "Capital", ""), "Bldg 7, Capital");
    EXPECT_EQ(TPartyMasterForm::MapAddress("pobox 1", " ", "", "", "", ""), "");
}
