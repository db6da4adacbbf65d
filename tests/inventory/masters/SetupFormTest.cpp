// The inventory settings screen as a user works it: a setting changed and saved, and the next invoice
// obeying it; the edit right on Edit and Save; the switches and their boxes; the captions that follow
// inventory posting; the point-of-sale page, its buttons and the workstation's devices.
#include "MastersFixture.h"

#include "inventory/core/IvSalesDocs.h"
#include "inventory/core/ui/I_Setup.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "shell/TarvenMenus.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/SessionState.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace stock;

namespace {

// Works the settings form through its own buttons and controls, and checks the result in the
// tables, in the workstation's settings or on the controls themselves. Tests that depend on stored
// values write them before the form is opened, then go through Edit, a change, and Save or Undo.
// The program code, the edit right and the device settings are global, so the fixture puts them
// back between tests. The names listed here are the device settings it blanks.
const char *const kDevices[] = {"ReceiptPrinter", "CashDrawer", "PoleDisplay", "PoleDisplayPort",
                                "TouchKeyboard"};

class SetupFormTest : public MastersTest {
protected:
    void SetUp() override {
        MastersTest::SetUp();
        // A device left over from an earlier run or from the machine itself would upset the tests
        // that expect an empty setting, such as PoleDisplay after a save without the point-of-sale
        // page.
        for (const char *n : kDevices) WriteLocalSetting(QLatin1String(n), QString());
    }
    void TearDown() override {
        for (const char *n : kDevices) WriteLocalSetting(QLatin1String(n), QString());
        // These globals outlive a test, and a failed ASSERT leaves the test body early, so they
        // are put back here and not at the end of each test. Otherwise the next test could open
        // the form with the wrong pages or find Edit refused.
        CurrentProgCode = QStringLiteral("MOLVOI");
        CanEdit = true;
        MastersTest::TearDown();
    }
    // Finds a control by object name and class. A miss is recorded as a failure but does not stop
    // the test, and the null pointer goes back to the caller; a caller that must not go on asserts
    // it, as the posting switch test does.
    template <class W = QWidget>
    W *child(QWidget *form, const char *name) {
        auto *w = form->findChild<W *>(QLatin1String(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    QString registry(const char *name) {
        QString v;
        ReadLocalSetting(QLatin1String(name), QString(), v);
        return v;
    }
};

// The zero-price line is tried before and after the setting is saved. The first refusal proves
// that the switch was off, so the later acceptance can only come from the change made on the
// screen.
TEST_F(SetupFormTest, ZeroPriceAllowedOnTheScreenIsObeyedByTheNextInvoice) {
    const int prod = addProduct(QStringLiteral("ZP01"));
    stocked(prod);
    opening(prod, Loc1, 10, 1);
    newInvoice();
    EXPECT_EQ(errorOf([&] { addInvLine(prod, 1, Pcs, 0); }), QStringLiteral("Zero Price is not allowed."));
    // The refused line is dropped first and its document closed after, so that the second invoice
    // starts without it.
    iv().SalesDocs().cdsInvDet.Cancel();
    iv().Shared().CloseDocument(iv().SalesDocs().famInv);

    auto *form = open<TI_SetupForm>();
    auto *zero = child<DBCheckBox>(form, "chkZPRICE");
    EXPECT_FALSE(form->btnSave->isEnabled());
    EXPECT_TRUE(zero->readOnlyState());  // browse until Edit
    form->btnEdit->click();
    // An ASSERT, because a click on a box that is still read-only would leave the setting as it
    // was and the later checks would fail for a misleading reason.
    ASSERT_FALSE(zero->readOnlyState());
    zero->click();
    form->btnSave->click();
    EXPECT_FALSE(form->btnSave->isEnabled());
    EXPECT_EQ(num(QStringLiteral("SELECT ZPRICE FROM I_SETTINGS")), 1.0);

    newInvoice();
    // An empty text means that no error was raised. The count of 1 below also shows that the line
    // refused earlier never reached the table.
    EXPECT_EQ(errorOf([&] { addInvLine(prod, 1, Pcs, 0); }), QString());
    save(iv().SalesDocs().famInv);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_INVDET WHERE PRODKEY = :P AND PRICE = 0"),
                  {{QStringLiteral("P"), prod}}),
              1.0);
}

// The right is checked at each click and not once when the form opens: the same open form is
// refused, allowed, refused again and allowed again as the global changes.
TEST_F(SetupFormTest, EditAndSaveNeedTheEditRight) {
    auto *form = open<TI_SetupForm>();
    CanEdit = false;
    {
        ScopedMessageAnswerer messages;
        form->btnEdit->click();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Edit access denied.")});
    }
    // A refused Edit leaves the form browsing, with Edit still on offer.
    EXPECT_TRUE(form->btnEdit->isEnabled());
    EXPECT_FALSE(iv().SetupEditing());

    // Started with the right, saved without it: refused, still editing, nothing written.
    CanEdit = true;
    form->btnEdit->click();
    auto *quantity = child<DBTextEdit>(form, "edtDEFAULTQUANTITY");
    // Emptied first so that the field holds 7 alone and not 7 joined to the stored quantity.
    quantity->clear();
    type(quantity, QStringLiteral("7"));
    CanEdit = false;
    {
        ScopedMessageAnswerer messages;
        form->btnSave->click();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Edit access denied.")});
    }
    EXPECT_TRUE(form->btnSave->isEnabled());
    // The stored quantity is not set by this test, so it is only compared with 7; the check needs
    // a starting value other than 7.
    EXPECT_NE(num(QStringLiteral("SELECT DEFAULTQUANTITY FROM I_SETTINGS")), 7.0);
    CanEdit = true;
    // Nothing is typed again here: the 7 entered before the refusal is still in the field and is
    // what gets saved.
    form->btnSave->click();
    EXPECT_EQ(num(QStringLiteral("SELECT DEFAULTQUANTITY FROM I_SETTINGS")), 7.0);
}

// The caption goes from "Shelf" to empty when the switch is turned off, and stays empty when it is
// turned on again. Turning the switch back is therefore not a way to recover the text; only Undo
// is.
TEST_F(SetupFormTest, AProductCodeSwitchEmptiesAndDisablesItsCaption) {
    setting(QStringLiteral("PCODE3VISIBLE"), 1);
    setting(QStringLiteral("PCODE3CAPTION"), QStringLiteral("Shelf"));
    auto *form = open<TI_SetupForm>();
    auto *code3 = child<DBCheckBox>(form, "chkPCODE3VISIBLE");
    auto *caption3 = child<DBTextEdit>(form, "edtPCODE3CAPTION");
    EXPECT_TRUE(caption3->isEnabled());
    EXPECT_EQ(caption3->text(), QStringLiteral("Shelf"));
    form->btnEdit->click();
    code3->click();
    EXPECT_FALSE(caption3->isEnabled());
    EXPECT_TRUE(caption3->text().isEmpty());
    code3->click();
    EXPECT_TRUE(caption3->isEnabled());
    EXPECT_TRUE(caption3->text().isEmpty());
    // Undo puts back what was stored.
    form->btnUndo->click();
    EXPECT_EQ(caption3->text(), QStringLiteral("Shelf"));
}

TEST_F(SetupFormTest, AccountCaptionsFollowInventoryPosting) {
    struct Case {
        int posting;
        QString purchase, project;
        bool adjustmentShown;
    };
    const Case cases[] = {
        {1, QStringLiteral("Cost of Sales A/c"), QStringLiteral("Purchase Return A/c"), true},
        {0, QStringLiteral("Purchase A/c"), QStringLiteral("Stock Issue A/c"), false},
    };
    // The setting is written before each opening, so every case gets a form that has loaded its
    // own posting value.
    for (const Case &c : cases) {
        setting(QStringLiteral("IV_AC_POSTING"), c.posting);
        auto *form = open<TI_SetupForm>();
        // isVisible is true only if all the parents are shown too. On any other page the account
        // box would count as hidden in both cases, whatever the posting setting.
        form->cxpgSetup->setCurrentWidget(form->tsAccounts);
        EXPECT_EQ(form->lblPurchaseAc->text(), c.purchase);
        EXPECT_EQ(form->lblProjectAc->text(), c.project);
        EXPECT_EQ(form->lcbStockAdjAc->isVisible(), c.adjustmentShown);
    }
}

// Under the default program code the page is hidden, and a save must then leave the workstation's
// devices alone. LPT2 and Y are stored beforehand, and an Edit and Save without any change must
// neither blank them nor fill in the pole display.
TEST_F(SetupFormTest, ThePosPageBelongsToThePosEditionOnly) {
    WriteLocalSetting(QStringLiteral("ReceiptPrinter"), QStringLiteral("LPT2"));
    WriteLocalSetting(QStringLiteral("TouchKeyboard"), QStringLiteral("Y"));
    auto *form = open<TI_SetupForm>();
    EXPECT_FALSE(form->cxpgSetup->isTabVisible(form->cxpgSetup->indexOf(form->tsPOS)));
    form->btnEdit->click();
    form->btnSave->click();
    EXPECT_EQ(registry("ReceiptPrinter"), QStringLiteral("LPT2"));
    EXPECT_EQ(registry("TouchKeyboard"), QStringLiteral("Y"));
    EXPECT_TRUE(registry("PoleDisplay").isEmpty());
}

TEST_F(SetupFormTest, PosButtonsAreNumberedFromOneAndHoldAProductOnce) {
    CurrentProgCode = QStringLiteral("MOLVOIP");
    WriteLocalSetting(QStringLiteral("ReceiptPrinter"), QStringLiteral("LPT3"));
    WriteLocalSetting(QStringLiteral("CashDrawer"), QStringLiteral("COM12"));  // not a choice
    setting(QStringLiteral("POS_CAT_B"), QStringLiteral("Drinks"));
    // Emptied so that numbering starts at 1 and the counts below cover this test's buttons only.
    exec(QStringLiteral("DELETE FROM I_POSBTNS"));
    const int tea = addProduct(QStringLiteral("TEA"));
    const int cake = addProduct(QStringLiteral("CAKE"));
    auto *form = open<TI_SetupForm>();
    ASSERT_TRUE(form->cxpgSetup->isTabVisible(form->cxpgSetup->indexOf(form->tsPOS)));
    EXPECT_EQ(form->cxCbReceiptPrinter->currentText(), QStringLiteral("LPT3"));
    // A stored port that the list does not offer selects nothing, instead of falling back on the
    // first entry.
    EXPECT_EQ(form->cxCbCashDrawer->currentIndex(), -1);
    EXPECT_EQ(form->cxCbButtonGroup->itemText(0), QStringLiteral("A"));  // an empty caption: its letter
    EXPECT_EQ(form->cxCbButtonGroup->itemText(1), QStringLiteral("Drinks"));
    EXPECT_FALSE(form->btnSelectProducts->isEnabled());

    QVector<int> picked;
    // Takes the place of the product picker: it receives the query, fills in the keys and returns
    // true as an accepted choice would. The vector is captured by reference, so the test changes
    // the answer between two clicks.
    form->PickProducts = [&picked](const QString &sql, QVector<int> &keys) {
        EXPECT_TRUE(sql.contains(QStringLiteral("ISACTIVE = 1"))) << sql.toStdString();
        // The number of keys comes first, then the keys: a pick of tea and cake is passed as {2,
        // tea, cake}.
        keys = QVector<int>{int(picked.size())} + picked;
        return true;
    };
    form->btnEdit->click();
    // The second entry is the group captioned "Drinks" with the letter B; the saved rows are
    // expected to carry both.
    form->cxCbButtonGroup->setCurrentIndex(1);
    picked = {tea};
    form->btnSelectProducts->click();
    picked = {tea, cake};  // tea again, with a new one
    form->btnSelectProducts->click();
    form->chkPoleDisplay->click();
    EXPECT_TRUE(form->cxCbPolePort->isEnabled());
    form->cxCbPolePort->setCurrentText(QStringLiteral("COM4"));
    form->btnSave->click();

    // Three keys were picked over the two clicks, but tea came twice and keeps its first button.
    // That leaves two rows, tea with number 1 and cake with number 2.
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_POSBTNS")), 2.0);
    EXPECT_EQ(num(QStringLiteral("SELECT BUTTON_NO FROM I_POSBTNS WHERE PRODKEY = :P"),
                  {{QStringLiteral("P"), tea}}),
              1.0);
    EXPECT_EQ(
        num(QStringLiteral("SELECT BTN_ID FROM I_POSBTNS WHERE PRODKEY = :P"), {{QStringLiteral("P"), cake}}),
        2.0);
    EXPECT_EQ(
        num(QStringLiteral("SELECT COUNT(*) FROM I_POSBTNS WHERE POS_CAT = 'Drinks' AND BTN_GROUP = 'B'")),
        2.0);
    EXPECT_EQ(registry("PoleDisplay"), QStringLiteral("Y"));
    EXPECT_EQ(registry("PoleDisplayPort"), QStringLiteral("COM4"));
    // Save also updates the globals of the running program, not only the stored settings.
    EXPECT_TRUE(PoleDisplayEnabled);
    EXPECT_EQ(PoleDisplayPort, QStringLiteral("COM4"));

    // Delete asks, and the row goes with the next Save.
    form->btnEdit->click();
    {
        ScopedMessageAnswerer messages({mrYes});
        form->btnDelete->click();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Delete this button?")});
    }
    form->btnSave->click();
    // Only the number of rows is checked, 2 down to 1, and not which button went.
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_POSBTNS")), 1.0);
    // The fixture does not reset these two globals, so the test clears them for those that follow.
    PoleDisplayEnabled = false;
    PoleDisplayPort.clear();
}

}  // namespace

// The posting switches of the accounts page, each with its account: the account is offered while its
// switch is on, emptied when it is turned off, and Undo puts back what was stored.
TEST_F(SetupFormTest, EachPostingSwitchEmptiesAndDisablesItsAccount) {
    // The check box is found as "chk" plus the toggle, for example chkFACPOSTING. The account's
    // column follows no such pattern, as FACPOSTING goes with FSTKAC_CODE, so it is given in full.
    struct Case {
        const char *toggle, *box, *column;
    };
    const Case cases[] = {{"FACPOSTING", "lcbFACPOSTINGPosting", "FSTKAC_CODE"},
                          {"NSTKACPOSTING", "lcbNSTKACPOSTINGPosting", "NSTKAC_CODE"},
                          {"PROJACPOSTING", "lcbPROJACPOSTINGPosting", "PROJECTACCODE"},
                          {"CHARGESACPOSTING", "lcbCHARGESACPOSTINGPosting", "OCAC_CODE"}};
    // All four pairs are stored before the form is opened, so one form serves the whole loop.
    for (const Case &c : cases) {
        setting(QLatin1String(c.toggle), 1);
        setting(QLatin1String(c.column), Inventory);
    }
    auto *form = open<TI_SetupForm>();
    form->cxpgSetup->setCurrentWidget(form->tsAccounts);
    DataSet &s = iv().cdsInvSettings;
    for (const Case &c : cases) {
        // The joined name is a temporary that lives until the end of the full expression, which is
        // long enough for the call using its pointer.
        auto *toggle = child<DBCheckBox>(form, (QByteArray("chk") + c.toggle).constData());
        auto *box = child<DBLookupCombo>(form, c.box);
        ASSERT_TRUE(toggle && box) << c.toggle;
        EXPECT_TRUE(box->isEnabled()) << c.toggle;
        form->btnEdit->click();
        toggle->click();
        EXPECT_FALSE(box->isEnabled()) << c.toggle;
        EXPECT_TRUE(s.FieldByName(QLatin1String(c.column)).IsNull()) << c.toggle;
        toggle->click();
        EXPECT_TRUE(box->isEnabled()) << c.toggle;
        EXPECT_TRUE(s.FieldByName(QLatin1String(c.column)).IsNull()) << c.toggle;
        // Undo also ends the editing, so the next switch starts again from Edit with the stored
        // values.
        form->btnUndo->click();
        EXPECT_EQ(s.FieldByName(QLatin1String(c.column)).AsString(), Inventory) << c.toggle;
    }
}

// The point of sale shown the way a firm shows it: Edit, the Transaction Control page, the row of the
// point of sale, Active ticked with the keyboard, Save. The till's menu row and the master of its pay
// types are then offered; unticked and saved, both go again. Another code's screens follow their own.
TEST_F(SetupFormTest, ActiveOnTheTransactionControlPageShowsTheScreensOfItsCode) {
    const auto shown = [this](int formNo) {
        return num(QStringLiteral("SELECT SHOWITEM FROM MODULES WHERE PKGCODE = 'IV' AND FORMNO = :F"),
                   {{QStringLiteral("F"), formNo}});
    };
    ASSERT_EQ(shown(20205022), 0);
    ASSERT_EQ(shown(110), 0);
    // This form starts hidden although its code, 21, starts active. The steps below depend on
    // that: saving code 22 must not bring it up, and it appears only once code 21 itself is turned
    // off and on again.
    ASSERT_EQ(shown(20204021), 0);
    auto *form = open<TI_SetupForm>();
    form->activateWindow();
    // A control gets the keyboard focus only in an active window, and the steps below work by
    // focus and keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    form->cxpgSetup->setCurrentWidget(form->tsTranCtrl);
    DataGrid *rows = form->grdTranCtrl;
    // Makes the row of a transaction code current, so that the Active box shows that code, and
    // returns false if the code is not listed. Cells are read by record number, so each view row
    // is first turned into one.
    const auto select = [&](int code) {
        for (int r = 0; r < rows->model()->rowCount(); ++r)
            if (rows->cellText(rows->model()->recNoAt(r), QStringLiteral("TRAN_CODE")) ==
                QString::number(code)) {
                rows->view()->setFocus();
                rows->view()->setCurrentIndex(rows->model()->index(r, 0));
                return true;
            }
        return false;
    };
    // The inventory's documents are listed, the accounts' own vouchers are not.
    EXPECT_TRUE(select(1));
    EXPECT_FALSE(select(5));
    struct Step {
        int code;
        bool on;
        QList<int> shownForms, hiddenForms;
    };
    const Step steps[] = {{22, true, {20205022, 110}, {20204021}},
                          {22, false, {}, {20205022, 110}},
                          {21, false, {}, {20204021}},  // the cash memo, on by default: off and on again
                          {21, true, {20204021}, {20205022, 110}}};
    for (const Step &step : steps) {
        ScopedMessageAnswerer messages;
        form->btnEdit->click();
        ASSERT_TRUE(select(step.code)) << step.code;
        // Space only toggles, so the box must stand at the opposite state first or the step would
        // set the wrong value.
        ASSERT_NE(form->chkTranEnabled->isChecked(), step.on) << step.code;
        form->chkTranEnabled->setFocus();
        QTest::keyClick(form->chkTranEnabled, Qt::Key_Space);
        EXPECT_EQ(form->chkTranEnabled->isChecked(), step.on) << step.code;
        form->btnSave->click();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(num(QStringLiteral("SELECT ENABLED FROM TRANCTRL WHERE TRAN_CODE = :C"),
                      {{QStringLiteral("C"), step.code}}),
                  step.on ? 1 : 0);
        for (int f : step.shownForms) EXPECT_EQ(shown(f), 1) << step.code << " " << f;
        for (int f : step.hiddenForms) EXPECT_EQ(shown(f), 0) << step.code << " " << f;
    }
}

// The voucher numbers of the year: the last number of a code typed while editing is saved with Save.
TEST_F(SetupFormTest, TheVoucherNumbersOfTheYearAreEditedWithTheSettings) {
    // MATCHING updates the row if the year and code already exist and inserts it if not, so the
    // last number is 4 in either case.
    exec(
        QStringLiteral("UPDATE OR INSERT INTO TRANNO (FIN_YR_CODE, TRAN_CODE, TRAN_NO, VR_NO) "
                       "VALUES (1, 35, 0, 4) MATCHING (FIN_YR_CODE, TRAN_CODE)"));
    auto *form = open<TI_SetupForm>();
    form->cxpgSetup->setCurrentWidget(form->tsVoucherNo);
    DataGrid *g = form->grdTranNo;
    int row = -1;
    for (int r = 0; r < g->model()->rowCount() && row < 0; ++r)
        if (g->cellText(g->model()->recNoAt(r), QStringLiteral("TRAN_CODE")) == QLatin1String("35"))
            row = r;
    ASSERT_GE(row, 0);
    // The column is looked up by field name, so the test does not depend on the order of the
    // grid's columns.
    const QModelIndex number = g->model()->index(row, g->model()->columnOfField(QStringLiteral("VR_NO")));
    EXPECT_FALSE(g->model()->flags(number) & Qt::ItemIsEditable);  // browse until Edit
    form->btnEdit->click();
    ASSERT_TRUE(g->model()->setData(number, QStringLiteral("9"), Qt::EditRole));
    form->btnSave->click();
    EXPECT_EQ(num(QStringLiteral("SELECT VR_NO FROM TRANNO WHERE FIN_YR_CODE = 1 AND TRAN_CODE = 35")), 9);
}
