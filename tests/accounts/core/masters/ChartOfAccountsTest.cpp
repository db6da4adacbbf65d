// The chart of accounts screen, offscreen on a signed-in company: a tree built level by level through the
// buttons with the codes the parent gives, manual letter codes, the refusals, delete and the budget.
#include "accounts/core/ui/ChartOfAccounts.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/TreeList.h"
#include "shell/Session.h"
#include "shell/UMPassword.h"
#include "shell/core/SessionState.h"
#include "tests/accounts/core/masters/Printers.h"
#include "tests/support/CompanyDb.h"
#include "tests/support/session/SessionEnv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace {

// Opens the screen anew for each test with all rights granted. A test that puts rows into the
// database behind the screen has to close and rebuild it, and one whose screen frees itself must
// leave the pointer null for TearDown.
class ChartOfAccountsTest : public SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        // The rights are shared variables and a test below takes one away, so they are set again
        // for each test.
        CanAdd = CanEdit = CanDelete = true;
        form = new TChartOfAccountsForm;
        form->resize(1100, 720);
        form->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        delete form;
        SignedInTest::TearDown();
    }
    // Sends real key presses, so the editor's key handling runs as it does for a user; setText
    // would pass it by.
    void type(QWidget *editor, const QString &text) {
        editor->setFocus();
        QTest::keyClicks(editor, text);
    }
    // The ASSERT leaves only this helper, not the test that called it. A test goes on after a
    // failed selection, so its later failures may just follow from this one.
    void select(const QString &code) {
        ASSERT_TRUE(form->SelectNode(code)) << code.toStdString();
        QApplication::processEvents();
    }
    QVariant value(const QString &sql) { return scalar(sql); }
    TChartOfAccountsForm *form = nullptr;
};

}  // namespace

TEST_F(ChartOfAccountsTest, TreeOfFourLevelsIsBuiltWithTheCodesTheParentsGive) {
    ScopedMessageAnswerer messages;
    // level 2 under the expenditure type, which holds groups 51 and 52
    select(QStringLiteral("5"));
    // Level 0 is the account type, the root of the tree. New nodes can be added below it but not
    // beside it.
    EXPECT_EQ(form->NodeLevel(), 0);
    EXPECT_FALSE(form->btnNewCurrent->isEnabled());  // no new account type
    form->btnNewNext->click();
    EXPECT_EQ(form->cxPageControl1->currentWidget(), form->tsLevel2);
    // The type holds 51 and 52, so the screen offers 53 before anything is typed.
    EXPECT_EQ(form->dbeditL2Code->text(), "53");
    EXPECT_FALSE(form->AccountsTreeList->isEnabled());  // the tree waits while a row is added
    type(form->dbeditL2Name, QStringLiteral("marketing"));
    form->btnSave->click();
    // A refused save speaks through a message, so an empty list means it went through. It is an
    // ASSERT because the levels below need this group.
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    // The name was typed in small letters and is stored in capitals.
    EXPECT_EQ(value("select L2_NAME from ACLEVEL2 where L2_CODE = '53'").toString(), "MARKETING");
    // After the save the new node is the selected one; the next click on btnNewNext depends on
    // that to add below 53.
    EXPECT_EQ(form->NodeCode(), "53");

    // level 3 under it, of the expense kind and numeric codes
    form->btnNewNext->click();
    EXPECT_EQ(form->dbeditL3Code->text(), "5301");
    // Of the two kind choices, only the one that fits a group under expenditure is shown.
    EXPECT_TRUE(form->rgGroupTypeE->isVisibleTo(form));
    EXPECT_FALSE(form->rgGroupTypeA->isVisibleTo(form));
    type(form->dbeditL3Name, QStringLiteral("ADVERTISING"));
    form->btnSave->click();
    // The three columns are read as one string: parent 53, then N for the sub-group type and N for
    // the alpha codes.
    EXPECT_EQ(value("select PARENT_CODE || SUBGROUP_TYPE || ALPHA_CODES from ACLEVEL3 where L3_CODE = '5301'")
                  .toString(),
              "53NN");

    // level 4: the first account ends in 0001, the next beside it in 0002
    form->btnNewNext->click();
    EXPECT_EQ(form->cxPageControl1->currentWidget(), form->tsAccount);
    EXPECT_EQ(form->dbeditAcCode4->text(), "53010001");
    type(form->dbeditAcName4, QStringLiteral("PRESS ADVERTS"));
    form->btnSave->click();
    EXPECT_EQ(form->NodeCode(), "53010001");
    // btnNewCurrent adds beside the selected account, so the parent stays 5301 and the serial goes
    // from 0001 to 0002.
    form->btnNewCurrent->click();
    EXPECT_EQ(form->dbeditAcCode4->text(), "53010002");
    type(form->dbeditAcName4, QStringLiteral("RADIO ADVERTS"));
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    // Nothing but the name was typed, so these values are the ones the screen itself gives to a
    // new account. The count of 2 requires them on both rows.
    EXPECT_EQ(value("select count(*) from ACMASTER where PARENT_CODE = '5301' and BILL_ALLOCATION = 'N' and "
                    "ACTIVEACC = 1 and CURRENCY_CODE = 'BHD'")
                  .toInt(),
              2);
    // the profit-and-loss account shows its budget page
    EXPECT_EQ(form->cxPageControl2->currentWidget(), form->tsBudget);
    // The path runs from the type down to the account, and each code begins with the code of its
    // parent.
    const QStringList path = form->AccountsTreeList->pathOf(QStringLiteral("53010002"));
    EXPECT_EQ(path, QStringList({"5", "53", "5301", "53010002"}));
}

// The account type's choice reads "Profit & Loss": its ampersand is a letter, not a mnemonic that
// underlines the blank after it.
TEST_F(ChartOfAccountsTest, TheAccountTypeChoiceShowsItsAmpersand) {
    QStringList shown;
    // Qt draws a doubled ampersand as one plain character and takes a single one as a shortcut
    // mark. The pairs are replaced by a marker first, so any ampersand left over would be a
    // mnemonic.
    for (QAbstractButton *b : form->rgPLBS->findChildren<QAbstractButton *>())
        shown << QString(b->text()).replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    EXPECT_TRUE(shown.contains(QStringLiteral("Profit \x01 Loss"))) << shown.join('|').toStdString();
    for (const QString &s : shown) EXPECT_FALSE(s.contains(QLatin1Char('&'))) << s.toStdString();
}

TEST_F(ChartOfAccountsTest, ManualSubGroupTakesTheFirstLetterTyped) {
    // The M in ALPHA_CODES makes this a sub-group whose codes start from a letter the user types,
    // so the screen leaves the code empty.
    exec(
        QStringLiteral("insert into ACLEVEL3 (L3_CODE, L3_NAME, PARENT_CODE, SUBGROUP_TYPE, ALPHA_CODES) "
                       "values ('2106', 'DEPOSITS', '21', 'O', 'M')"));
    // One S code exists already, so the letter S has to continue from 012.
    exec(
        QStringLiteral("insert into ACMASTER (AC_CODE, AC_NAME, PARENT_CODE, BILL_ALLOCATION, ACTIVEACC) "
                       "values ('2106S012', 'SECURITY DEPOSIT', '2106', 'N', 1)"));
    // The rows were added behind the open screen, so it is closed and built again to read them.
    form->close();
    delete form;
    form = new TChartOfAccountsForm;
    form->show();
    QApplication::processEvents();
    ScopedMessageAnswerer messages;
    select(QStringLiteral("2106"));
    form->btnNewNext->click();
    EXPECT_TRUE(form->dbeditAcCode4->text().isEmpty());
    // A digit is refused with a message and the field is emptied again, so the letter typed next
    // is still the first character.
    type(form->dbeditAcCode4, QStringLiteral("7"));
    EXPECT_EQ(messages.texts(), QStringList{"First character must be Alphabetic."});
    EXPECT_TRUE(form->dbeditAcCode4->text().isEmpty());
    type(form->dbeditAcCode4, QStringLiteral("s"));
    // One small letter completes the whole code: parent 2106, the letter as a capital, and 013
    // after the existing 012. The focus then moves to the name, ready for typing.
    EXPECT_EQ(form->dbeditAcCode4->text(), "2106S013");
    EXPECT_TRUE(form->dbeditAcName4->hasFocus());
    type(form->dbeditAcName4, QStringLiteral("RENT DEPOSIT"));
    form->btnSave->click();
    EXPECT_EQ(value("select AC_NAME from ACMASTER where AC_CODE = '2106S013'").toString(), "RENT DEPOSIT");
}

TEST_F(ChartOfAccountsTest, PartiesAreReferredToTheirScreensAndUsedNodesStay) {
    {
        // All rows are written in one transaction and committed before the screen is rebuilt, so
        // the new screen can see them.
        DbTransaction tr(db());
        addAccount(tr, QStringLiteral("12010001"), QStringLiteral("A CUSTOMER"), true);
        // The voucher gives 12020001 a ledger row, which is what blocks its deletion below.
        TestVoucher v;
        v.acCode = QStringLiteral("12020001");
        v.amount = 100;
        v.lines = {TestLine{QStringLiteral("41010001"), 100, QStringLiteral("C")}};
        postVoucher(tr, v);
        // an opening typed on the opening-balance list: no ledger row, but a balance the books need
        DbStatement opening(tr, QStringLiteral("INSERT INTO ACBALANCE (FIN_YR_CODE, AC_CODE, OP_AMOUNT, "
                                               "CUR_AMOUNT) VALUES (1, '12030003', 500, 0)"));
        opening.execute();
        tr.commit();
    }
    // The screen opened in SetUp does not know the new rows, so it is replaced.
    form->close();
    delete form;
    form = new TChartOfAccountsForm;
    form->show();
    QApplication::processEvents();

    struct Case {
        QString node;
        // A pointer to a member names the button instead of a widget, so a row does not depend on
        // which form object exists when the table is built.
        QPushButton *TChartOfAccountsForm::*button;
        QList<int> answers;
        QString message;
    };
    // The first three rows send customers and suppliers to their own screens. The rest are refused
    // deletions: an account with a voucher, one with only an opening balance, and a sub-group that
    // still has accounts.
    const QList<Case> cases = {
        {"1201", &TChartOfAccountsForm::btnNewNext, {}, "Add new customer from Customer master screen"},
        {"2101", &TChartOfAccountsForm::btnNewNext, {}, "Add new supplier from Supplier master screen"},
        {"12010001", &TChartOfAccountsForm::btnEdit, {}, "Edit Customer from Customer master screen"},
        {"12020001",
         &TChartOfAccountsForm::btnDelete,
         {},
         "Can't delete! Transactions exists for this account."},
        {"12030003",
         &TChartOfAccountsForm::btnDelete,
         {},
         "Can't delete! Transactions exists for this account."},
        {"1202",
         &TChartOfAccountsForm::btnDelete,
         {},
         "Cannot delete this group as there are subgroups or accounts exists!"},
    };
    for (const Case &c : cases) {
        // A new answerer for each row keeps the texts apart, so exactly one message is expected
        // per click.
        ScopedMessageAnswerer messages(c.answers);
        select(c.node);
        (form->*c.button)->click();
        EXPECT_EQ(messages.texts(), QStringList{c.message}) << c.node.toStdString();
        // A refusal must not leave the form in edit mode, or the next selection would start from a
        // half-open row.
        EXPECT_FALSE(form->Editing()) << c.node.toStdString();
    }
    // Both accounts are still in the table, so the refusal was more than a message.
    EXPECT_EQ(value("select count(*) from ACMASTER where AC_CODE in ('12020001', '12030003')").toInt(), 2);

    // an account without ledger rows goes, after the question, and the tree moves to the node above
    exec(QStringLiteral("insert into ACREMARKS (AC_CODE, AC_NAME11) values ('12030002', 'OTHER NAME')"));
    ScopedMessageAnswerer yes({mrYes});
    select(QStringLiteral("12030002"));
    form->btnDelete->click();
    // The question names the account by its name and not by its code.
    EXPECT_EQ(yes.texts(), QStringList{"Are you sure you want to delete CHEQUES ON HAND account?"});
    EXPECT_EQ(value("select count(*) from ACMASTER where AC_CODE = '12030002'").toInt(), 0);
    EXPECT_EQ(value("select count(*) from ACREMARKS where AC_CODE = '12030002'").toInt(),
              0);  // its remarks go too
    // The node above is the neighbour 12030001, not the parent 1203, because the deleted account
    // had one before it.
    EXPECT_EQ(form->NodeCode(), "12030001");

    // without the right, nothing is added
    CanAdd = false;
    // Declared after the earlier answerer, so this one collects the denial separately.
    ScopedMessageAnswerer denied;
    select(QStringLiteral("1203"));
    form->btnNewNext->click();
    EXPECT_EQ(denied.texts(), QStringList{NewAccessDeniedMessage});
}

TEST_F(ChartOfAccountsTest, YearlyBudgetIsSpreadOverThePeriodsAndSavedWithTheAccount) {
    ScopedMessageAnswerer messages;
    select(QStringLiteral("52010001"));
    form->btnEdit->click();
    ASSERT_TRUE(form->Editing());
    // The account is of the profit-and-loss kind, so its budget page is in front as soon as
    // editing starts.
    EXPECT_EQ(form->cxPageControl2->currentWidget(), form->tsBudget);
    form->edtYearlyBudget->setText(QStringLiteral("1000"));
    // Apply spreads the yearly amount over 12 periods: 1000 / 12 is stored as 83.3333, rounded to
    // four decimals. The twelve rows therefore add up to 999.9996 and not to exactly 1000.
    form->btnBudgetApply->click();
    // The yearly field goes back to 0 once its amount has been spread.
    EXPECT_EQ(form->edtYearlyBudget->text(), "0");
    // The budget has no save of its own; its rows are written together with the account.
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(
        value("select count(*) from BUDGET where AC_CODE = '52010001' and AMOUNT = 83.3333 and DR_CR = 'D'")
            .toInt(),
        12);
    // Period 3 is labelled March 2026, so the periods are counted from January of that year.
    EXPECT_EQ(value("select MONTHYEAR from BUDGET where AC_CODE = '52010001' and PERIOD = 3").toString(),
              "Mar 2026");
}

TEST_F(ChartOfAccountsTest, ClosingDuringAnAddDropsTheNewRow) {
    select(QStringLiteral("1203"));
    form->btnNewNext->click();
    type(form->dbeditAcName4, QStringLiteral("NEVER SAVED"));
    // A QPointer turns null when its object is destroyed, which lets the test see the screen free
    // itself without touching freed memory.
    QPointer<TChartOfAccountsForm> closing = form;
    // The close comes in the middle of an add with a name already typed, and the unsaved row must
    // not reach the table.
    form->close();
    EXPECT_EQ(value("select count(*) from ACMASTER where AC_NAME = 'NEVER SAVED'").toInt(), 0);
    // A deferred delete normally waits for control to return to the event loop, so it is delivered
    // here explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());  // the screen frees itself
    // The fixture's pointer now takes the null value, so the delete in TearDown does nothing
    // instead of freeing the screen twice.
    form = closing.data();
}

// The picture of the screen for the record: run under Xvfb with the xcb platform and
// MOLVO_SCREENSHOT=<file.png>; elsewhere the test only checks that the screen draws.
TEST_F(ChartOfAccountsTest, ScreenDraws) {
    select(QStringLiteral("12030001"));
    // The whole tree is opened so the picture shows every level.
    form->AccountsTreeList->expandAll();
    QApplication::processEvents();
    const QImage image = form->grab().toImage();
    EXPECT_FALSE(image.isNull());
    const QString target = qEnvironmentVariable("MOLVO_SCREENSHOT");
    if (!target.isEmpty()) {
        // Saving does not create missing directories, so the target's directory is made first.
        QDir().mkpath(QFileInfo(target).absolutePath());
        EXPECT_TRUE(image.save(target));
    }
}
