// The main window after a real sign-in on a company database: what the ribbon, the side menu and the
// Tools page show for the user's rights, how menu tags reach the dispatcher and the tab host, the
// guards of the voucher screens, and the window's own commands.
#include "tests/shell/mainwin/StandIn.h"
#include "tests/support/session/MainWindowEnv.h"

#include "accounts/core/ui/SetupForm.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/FieldDefs.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/SideMenu.h"
#include "platform/ui/Skins.h"
#include "platform/ui/StatusPanels.h"
#include "shell/Session.h"
#include "shell/TarvenMenus.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/SessionState.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

class MainWindow : public MainWindowTest {
protected:
    void TearDown() override {
        unregisterStandIns();
        DispatchServices.QuotationOpen = nullptr;
        DispatchServices.IsNewReceiptForm = nullptr;
        DispatchServices.ActiveTranCode = nullptr;
        DispatchServices.SetActiveTranCode = nullptr;
        DispatchServices.RestoreActiveTranCode = nullptr;
        OpenCashBankForms = OpenPDCForms = OpenInvoiceForms = 0;
        MainWindowTest::TearDown();
    }
    // The accounts module's active transaction code, as the program entry wires it.
    void wireAccounts() {
        DispatchServices.ActiveTranCode = [this] { return accountsMod->AC_ActiveTranCode(); };
        DispatchServices.SetActiveTranCode = [this](qint16 c) { accountsMod->SetAC_ActiveTranCode(c); };
        DispatchServices.RestoreActiveTranCode = DispatchServices.SetActiveTranCode;
    }
    QAction *item(int tag) { return main->MenuItemOfTag(tag); }
    // Clicks the ribbon item of a tag; a missing item fails the test instead of the program.
    void click(int tag) {
        QAction *a = item(tag);
        if (!a)
            ADD_FAILURE() << "no menu item with tag " << tag;
        else
            a->trigger();
    }
    QStringList tabCaptions() const {
        QStringList list;
        for (int i = 0; i < main->cxPgMain->count(); ++i)
            if (main->cxPgMain->isTabVisible(i))
                list << main->TabCaption(i);
        return list;
    }
    StandInScreen *active() const { return dynamic_cast<StandInScreen *>(main->ActiveScreen()); }
};

QStringList visibleCaptions(const RibbonGroup *group) {
    QStringList list;
    for (const QAction *a : group->items())
        if (a->isVisible())
            list << a->text();
    return list;
}

}  // namespace

TEST_F(MainWindow, RibbonShowsTheEditionsPackagesAndHidesWhatTheDataHides) {
    // SHOWITEM 0 is never built; ENABLED 0 in TRANCTRL keeps a transaction out even when MODULES shows it;
    // a hidden form (no branches) stays out of the ribbon but not out of the side menu.
    execOn(companyCode,
           QStringLiteral("UPDATE MODULES SET SHOWITEM = 0 WHERE PKGCODE = 'AC' AND FORMNO = 102"));
    execOn(companyCode,
           QStringLiteral("UPDATE MODULES SET SHOWITEM = 1 WHERE PKGCODE = 'AC' AND FORMNO = 21300016"));
    execOn(companyCode, QStringLiteral("UPDATE MODULES SET MENUGROUP = 'Masters', MENUGROUPORDER = 1 "
                                       "WHERE PKGCODE = 'AC' AND FORMNO = 120"));
    ASSERT_TRUE(signIn());
    Ribbon &r = *main->dxRibbon;
    EXPECT_TRUE(r.isPageVisible(main->AccountsMenuSubItem));
    EXPECT_TRUE(r.isPageVisible(main->InventoryMenuSubItem));
    EXPECT_TRUE(r.isPageVisible(main->PayrollMenuSubItem));
    EXPECT_TRUE(r.isPageVisible(main->ToolsMenuSubItem));
    EXPECT_FALSE(r.isPageVisible(main->ShippingMenuSubItem));
    EXPECT_FALSE(r.isPageVisible(main->RealEstateMenuSubItem));
    EXPECT_TRUE(main->btnInventory->isVisible());
    EXPECT_FALSE(main->btnShipping->isVisible());

    ASSERT_TRUE(item(-1101));
    EXPECT_EQ(item(-1101)->text(), QStringLiteral("Chart of Accounts"));
    EXPECT_EQ(item(-1102), nullptr);  // SHOWITEM 0
    EXPECT_TRUE(item(-1117));         // tax is enabled for BHD
    EXPECT_TRUE(item(-120300003));    // "Receipt" from TRANCTRL
    EXPECT_EQ(item(-120300003)->text(), QStringLiteral("Receipt"));
    EXPECT_EQ(item(-121300016), nullptr);  // Cash Expense: ENABLED 0
    EXPECT_EQ(item(-2110), nullptr);       // Payment Type: SHOWITEM 0
    EXPECT_TRUE(item(-220203001));         // inventory invoice
    EXPECT_TRUE(item(-5101));              // payroll employee
    EXPECT_EQ(item(-5105), nullptr);       // work site: no timesheets
    EXPECT_TRUE(visibleCaptions(main->ACMasterSubItem).contains(QStringLiteral("Customer")));
    EXPECT_FALSE(visibleCaptions(main->ACMasterSubItem).contains(QStringLiteral("Branch")));
    bool branchInSideMenu = false;
    for (QAction *a : main->dxNavBar1->items())
        branchInSideMenu = branchInSideMenu || (tagOf(a) == -1120 && a->isVisible());
    EXPECT_TRUE(branchInSideMenu);
    EXPECT_FALSE(main->dxNavBar1->groups().isEmpty());

    // Status bar and company texts.
    EXPECT_EQ(main->dxStatusBar->text(2), QStringLiteral("TST - Test Trading Co"));
    EXPECT_EQ(main->dxStatusBar->text(3), QStringLiteral("Financial year: Jan 2026 - Dec 2026"));
    EXPECT_EQ(main->dxStatusBar->text(4), QStringLiteral("User: ADMIN"));
    EXPECT_EQ(main->dxStatusBar->text(1), QStringLiteral("Molvo Pellory Version 7.0.3.1"));
    EXPECT_EQ(main->dxBarCompName->text(), QStringLiteral("TST (Jan 2026 - Dec 2026)"));
    for (QAction *a : main->ToolsItems) EXPECT_TRUE(a->isVisible()) << a->text().toStdString();
}

TEST_F(MainWindow, RightsHideWhatTheUserMayNotView) {
    addUser(companyCode, QStringLiteral("CLERK"), QStringLiteral("clerk pw"), QStringLiteral("CLERKS"),
            {QStringLiteral("AC"), QStringLiteral("IV"), QStringLiteral("E")});
    for (const char *grant :
         {"('AC', 'CLERKS', 101, 1, 1, 0, 1, 1)", "('AC', 'CLERKS', 309, 0, 1, 0, 1, 0)",
          "('AC', 'CLERKS', 504, 0, 1, 0, 1, 1)", "('AC', 'CLERKS', 20300003, 1, 1, 0, 1, 1)"})
        execOn(companyCode,
               QStringLiteral("INSERT INTO RIGHTS (PKGCODE, GROUPID, FORMNO, CANADD, CANEDIT, CANDELETE, "
                              "CANPRINT, CANVIEW) VALUES ") +
                   QLatin1String(grant));
    ASSERT_TRUE(signIn(QStringLiteral("CLERK"), QStringLiteral("clerk pw")));
    ASSERT_TRUE(item(-1101));
    EXPECT_TRUE(item(-1101)->isVisible());
    ASSERT_TRUE(item(-1309));  // built, but hidden: no view right
    EXPECT_FALSE(item(-1309)->isVisible());
    EXPECT_TRUE(item(-120300003)->isVisible());
    EXPECT_FALSE(item(-120400004)->isVisible());  // no grant row: no right
    EXPECT_EQ(visibleCaptions(main->ACMasterSubItem), QStringList{QStringLiteral("Chart of Accounts")});
    // No grant in inventory or payroll: the whole package menu and its button are hidden.
    EXPECT_FALSE(main->dxRibbon->isPageVisible(main->InventoryMenuSubItem));
    EXPECT_FALSE(main->btnInventory->isVisible());
    EXPECT_FALSE(main->dxRibbon->isPageVisible(main->PayrollMenuSubItem));
    EXPECT_TRUE(main->dxRibbon->isPageVisible(main->AccountsMenuSubItem));
    // Tools: numbered items follow the grants, the others show for everybody.
    EXPECT_TRUE(main->dxBarBtnTransLog->isVisible());
    EXPECT_FALSE(main->dxBarBtnBackup->isVisible());
    EXPECT_FALSE(main->dxBarBtnCheckUpdates->isVisible());
    EXPECT_FALSE(main->dxBarBtnConsolidation->isVisible());
    EXPECT_FALSE(main->dxBarBtnNewCompany->isVisible());
    EXPECT_TRUE(main->dxBarBtnLogoff->isVisible());
    EXPECT_TRUE(main->dxBarBtnAbout->isVisible());
    EXPECT_TRUE(main->dxBarBtnClearSettings->isVisible());
    // The search box offers only what the user can open.
    EXPECT_TRUE(main->dxRibbon->findItems(QStringLiteral("Ledger")).isEmpty());
    EXPECT_EQ(main->dxRibbon->findItems(QStringLiteral("chart")).size(), 1);
}

TEST_F(MainWindow, DbaSeesTheInstanceCountAndLeavesNoLoginRows) {
    addUser(companyCode, QStringLiteral("DBA"), QStringLiteral("dba pw"), QStringLiteral("ADMINISTRATOR"),
            {QStringLiteral("AC")});
    ASSERT_TRUE(signIn(QStringLiteral("DBA"), QStringLiteral("dba pw")));
    EXPECT_TRUE(main->dxStatusBar->isPanelVisible(0));
    main->close();
    EXPECT_EQ(
        scalarOn(companyCode, QStringLiteral("SELECT COUNT(*) FROM TRANSLOG WHERE USERID = 'DBA'")).toInt(),
        0);
    QString state;
    ReadLocalSubkeySetting(QStringLiteral("WindowState"), QStringLiteral("DBA"), QString(), state);
    EXPECT_EQ(state, QStringLiteral("Normal"));  // the close remembered the window
}

TEST(MenuTags, EncodeAndDecode) {
    struct Case {
        const char *package;
        int formNo;
        int tag;
        const char *decoded;
    };
    const Case cases[] = {{"AC", 101, -1101, "AC"},
                          {"IV", 20201030, -220201030, "IV"},
                          {"RE", 301, -3301, "RE"},
                          {"SP", 20100005, -420100005, "SP"},
                          {"E", 20200206, -520200206, "E"}};
    for (const Case &c : cases) {
        EXPECT_EQ(MenuTag(QLatin1String(c.package), c.formNo), c.tag) << c.package;
        QString package;
        int formNo = 0;
        EXPECT_TRUE(DecodeMenuTag(c.tag, package, formNo));
        EXPECT_EQ(package, QLatin1String(c.decoded));
        EXPECT_EQ(formNo, c.formNo);
    }
    QString package;
    int formNo = 0;
    EXPECT_TRUE(DecodeMenuTag(-6101, package, formNo));  // a side-menu item of another package
    EXPECT_EQ(package, QStringLiteral("CRM"));
    EXPECT_EQ(formNo, 101);
    EXPECT_FALSE(DecodeMenuTag(508, package, formNo));  // not a menu tag: the number itself
    EXPECT_TRUE(package.isEmpty());
    EXPECT_EQ(formNo, 508);
}

TEST_F(MainWindow, MenuTagOpensItsScreenWithTheModeTextAndReusesTheTab) {
    registerStandIn(QStringLiteral("TCustomerForm"));
    registerStandIn(QStringLiteral("TSupplierForm"));
    registerStandIn(QStringLiteral("TBankReconForm"));
    registerStandIn(QStringLiteral("TBankReconExForm"));
    registerStandIn(QStringLiteral("TProfitLossForm"));
    execOn(companyCode,
           QStringLiteral("UPDATE MODULES SET SHOWITEM = 1 WHERE PKGCODE = 'AC' AND FORMNO = 416"));
    ASSERT_TRUE(signIn());
    ScopedMessageAnswerer messages;
    click(-1110);
    ASSERT_TRUE(active());
    EXPECT_EQ(active()->className(), QStringLiteral("TCustomerForm"));
    EXPECT_EQ(hintOf(active()), QStringLiteral("D"));
    EXPECT_EQ(tagOf(active()), -1110);
    EXPECT_EQ(active()->rightsAtCreate, (std::array<bool, 5>{true, true, true, true, true}));
    QWidget *customer = active();

    click(-1111);
    EXPECT_EQ(hintOf(active()), QStringLiteral("C"));
    click(-1110);  // the open tab comes to the front, no second screen
    EXPECT_EQ(active(), customer);
    EXPECT_EQ(tabCaptions(),
              (QStringList{QStringLiteral("Home"), QStringLiteral("Customer"), QStringLiteral("Supplier")}));

    // An ampersand of a caption is text, not a mnemonic, on the item, the search and the tab.
    ASSERT_EQ(main->dxRibbon->findItems(QStringLiteral("Profit & Loss")).size(), 1);
    main->dxRibbon->findItems(QStringLiteral("Profit & Loss")).first()->trigger();
    EXPECT_EQ(main->TabCaption(main->cxPgMain->currentIndex()), QStringLiteral("Profit & Loss Statement"));
    EXPECT_EQ(main->cxPgMain->tabText(main->cxPgMain->currentIndex()),
              QStringLiteral("Profit && Loss Statement"));

    // A sender that is no menu item: caption and tag from the two globals, and the tab is reused too.
    ActiveMenuCaption = QStringLiteral("Release Notes");
    ActiveMenuTag = 0;
    QWidget *notes = main->CreateForm(QStringLiteral("TReleaseNotesForm"), main.get(), QString());
    ASSERT_TRUE(notes);
    EXPECT_EQ(main->TabCaption(main->cxPgMain->currentIndex()), QStringLiteral("Release Notes"));
    EXPECT_EQ(main->CreateForm(QStringLiteral("TReleaseNotesForm"), main.get(), QString()), notes);
    notes->close();
    settle();

    // One caption, two tags: two tabs.
    click(-1416);
    click(-1418);
    EXPECT_EQ(tabCaptions().count(QStringLiteral("Bank Reconciliation")), 2);

    // A closed screen blanks its own tab (not the one in front) and Home comes to the front; the next
    // screen frees the blank tab.
    main->cxPgMain->setCurrentIndex(1);
    QPointer<QWidget> supplier = main->cxPgMain->widget(2)->property("Form").value<QWidget *>();
    supplier->close();
    settle();
    EXPECT_EQ(main->cxPgMain->currentIndex(), 0);
    EXPECT_EQ(tabCaptions().count(QStringLiteral("Supplier")), 0);
    EXPECT_EQ(main->TabCaption(1), QStringLiteral("Customer"));
    const int before = main->cxPgMain->count();
    click(-1111);
    settle();
    EXPECT_EQ(main->cxPgMain->count(), before);  // the blank one went, the new one came
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(MainWindow, DispatchThatOpensNothingAppliesTheActiveTabsRightsAgain) {
    // A clerk in accounts who administers inventory: an inventory click that opens nothing must leave the
    // accounts screen in front with the clerk's accounts grants, not with all rights.
    addUser(companyCode, QStringLiteral("CLERK"), QStringLiteral("clerk pw"), QStringLiteral("CLERKS"),
            {QStringLiteral("AC")});
    execOn(companyCode,
           QStringLiteral("UPDATE OR INSERT INTO GROUPMAS (PKGCODE, GROUPID, GROUPNAME) VALUES "
                          "('IV', 'ADMINISTRATOR', 'ADMINISTRATOR') MATCHING (PKGCODE, GROUPID)"));
    execOn(companyCode, QStringLiteral("INSERT INTO GROUPDET (PKGCODE, GROUPID, USERID) VALUES "
                                       "('IV', 'ADMINISTRATOR', 'CLERK')"));
    execOn(companyCode,
           QStringLiteral("INSERT INTO RIGHTS (PKGCODE, GROUPID, FORMNO, CANADD, CANEDIT, "
                          "CANDELETE, CANPRINT, CANVIEW) VALUES ('AC', 'CLERKS', 110, 0, 1, 0, 1, 1)"));
    registerStandIn(QStringLiteral("TCustomerForm"));
    ASSERT_TRUE(signIn(QStringLiteral("CLERK"), QStringLiteral("clerk pw")));
    const auto flags = [] { return std::array<bool, 5>{CanAdd, CanEdit, CanDelete, CanPrint, CanView}; };
    const std::array<bool, 5> customerGrants{false, true, false, true, true};
    click(-1110);
    ASSERT_TRUE(active());
    EXPECT_EQ(flags(), customerGrants);

    ASSERT_TRUE(item(-220203001));
    const QString invoice = item(-220203001)->property("Caption").toString();
    struct Case {
        const char *what;
        std::function<void()> open;
        QStringList messages;
    };
    const Case cases[] = {
        {"an inventory screen not in the program",
         [this] { click(-220203001); },
         {ScreenNotAvailableMessage(invoice)}},
        {"a refused quotation",
         [this] {
             DispatchServices.QuotationOpen = [] { return true; };
             OpenScreen(QStringLiteral("IV"), nullptr, 20201030);
             DispatchServices.QuotationOpen = nullptr;
         },
         {QStringLiteral("Cannot use Quotation and Sales Order at the same time")}},
        {"a package no dispatcher serves", [] { OpenScreen(QStringLiteral("CRM"), nullptr, 101); }, {}},
    };
    for (const Case &c : cases) {
        ScopedMessageAnswerer messages;
        c.open();
        EXPECT_EQ(messages.texts(), c.messages) << c.what;
        EXPECT_EQ(tabCaptions(), (QStringList{QStringLiteral("Home"), QStringLiteral("Customer")})) << c.what;
        EXPECT_EQ(flags(), customerGrants) << c.what;
    }
    // Back to the tab from Home: its own rights again.
    main->cxPgMain->setCurrentIndex(0);
    main->cxPgMain->setCurrentIndex(1);
    EXPECT_EQ(flags(), customerGrants);
    // A cash/bank screen that is not available does not count as open.
    execOn(companyCode,
           QStringLiteral("INSERT INTO RIGHTS (PKGCODE, GROUPID, FORMNO, CANADD, CANEDIT, "
                          "CANDELETE, CANPRINT, CANVIEW) VALUES ('AC', 'CLERKS', 20300003, 0, 0, 0, 0, 1)"));
    ScopedMessageAnswerer messages;
    OpenScreen(QStringLiteral("AC"), menuItem(QStringLiteral("Receipt"), -120300003), 20300003);
    EXPECT_EQ(OpenCashBankForms, 0);
    EXPECT_EQ(messages.texts(), QStringList{ScreenNotAvailableMessage(QStringLiteral("Receipt"))});
}

TEST_F(MainWindow, ToolsRightsLeaveNoAccountsGroupBehindForInventory) {
    // An administrator in accounts who is a clerk in inventory: the Tools rights ask about accounts, and an
    // inventory screen after them still gets the clerk's inventory grants.
    addUser(companyCode, QStringLiteral("STORE"), QStringLiteral("store pw"), QStringLiteral("CLERKS"),
            {QStringLiteral("IV")});
    execOn(companyCode, QStringLiteral("INSERT INTO GROUPDET (PKGCODE, GROUPID, USERID) VALUES "
                                       "('AC', 'ADMINISTRATOR', 'STORE')"));
    execOn(companyCode,
           QStringLiteral("INSERT INTO RIGHTS (PKGCODE, GROUPID, FORMNO, CANADD, CANEDIT, "
                          "CANDELETE, CANPRINT, CANVIEW) VALUES ('IV', 'CLERKS', 101, 0, 1, 0, 1, 1)"));
    ASSERT_TRUE(signIn(QStringLiteral("STORE"), QStringLiteral("store pw")));
    SetActivePackage(QStringLiteral("IV"));
    main->SetToolsMenuRights();
    EXPECT_TRUE(main->dxBarBtnBackup->isVisible());
    CanAdd = CanEdit = CanDelete = CanPrint = CanView = true;
    SetFormRights(-2101, QStringLiteral("IV"));
    EXPECT_EQ((std::array<bool, 5>{CanAdd, CanEdit, CanDelete, CanPrint, CanView}),
              (std::array<bool, 5>{false, true, false, true, true}));
}

TEST_F(MainWindow, GuardsOfTheVoucherScreens) {
    // The cash/bank and cheque screens keep their counters as the real ones do.
    auto cashBank = StandInHooks{[](QWidget &w) { OpenCashBankFormName = w.windowTitle(); },
                                 [](QWidget &) { --OpenCashBankForms; }};
    registerStandIn(QStringLiteral("TReceiptForm"), cashBank);
    registerStandIn(QStringLiteral("TPDCForm"), {[](QWidget &w) { OpenPDCFormName = w.windowTitle(); },
                                                 [](QWidget &) { --OpenPDCForms; }});
    registerStandIn(QStringLiteral("TPDpostForm"));
    registerStandIn(QStringLiteral("TAcOpeningForm"));
    registerStandIn(QStringLiteral("TI_SalesInvoiceForm"));
    registerStandIn(QStringLiteral("TI_PchCostingForm"));
    registerStandIn(QStringLiteral("TI_QuoteForm"));
    registerStandIn(QStringLiteral("TI_UpdateOpStockForm"));
    registerStandIn(QStringLiteral("TTaxForm"));
    wireAccounts();
    // An ampersand of a menu caption is text in the messages too.
    execOn(companyCode,
           QStringLiteral("UPDATE TRANCTRL SET TRAN_NAME_AC = 'Cash & Bank Receipt' WHERE TRAN_CODE = 3"));
    ASSERT_TRUE(signIn());
    ScopedMessageAnswerer messages;

    // Receipt while a contra voucher is open: both are cash/bank screens; the code goes back.
    click(-121100012);
    EXPECT_EQ(OpenCashBankForms, 1);
    EXPECT_EQ(CashBankTranCode, 12);
    EXPECT_EQ(accountsMod->AC_ActiveTranCode(), 12);
    click(-120300003);
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Please close Contra Voucher before opening Cash & Bank Receipt")});
    EXPECT_EQ(accountsMod->AC_ActiveTranCode(), 12);
    EXPECT_EQ(OpenCashBankForms, 1);

    // Cheque posting with a cheque screen and a cash/bank screen open: two messages, the cheque one first.
    messages.clear();
    click(-120700008);
    EXPECT_EQ(OpenPDCForms, 1);
    // The messages name the clicked item, not the caption the cheque voucher left behind.
    OpenScreen(QStringLiteral("AC"), menuItem(QStringLiteral("PDC - Receipts Posting"), -1401), 401);
    EXPECT_EQ(
        messages.texts(),
        (QStringList{QStringLiteral("Please close P D C Receipt before opening PDC - Receipts Posting"),
                     QStringLiteral("Please close Contra Voucher before opening PDC - Receipts Posting")}));

    // Closing the screens lowers the counters; then the posting opens and counts in both groups.
    for (int i = main->cxPgMain->count() - 1; i > 0; --i)
        if (QWidget *f = main->cxPgMain->widget(i)->property("Form").value<QWidget *>())
            f->close();
    settle();
    EXPECT_EQ(OpenCashBankForms, 0);
    EXPECT_EQ(OpenPDCForms, 0);
    messages.clear();
    OpenScreen(QStringLiteral("AC"), menuItem(QStringLiteral("PDC - Receipts Posting"), -1401), 401);
    EXPECT_EQ(hintOf(active()), QStringLiteral("PDR"));
    EXPECT_EQ(OpenCashBankForms, 1);
    EXPECT_EQ(OpenPDCForms, 1);

    // Unknown transaction code: nothing opens, the code stays the active one.
    OpenScreen(QStringLiteral("AC"), nullptr, 20000022);
    EXPECT_EQ(accountsMod->AC_ActiveTranCode(), 22);

    // Without tax the tax master opens nothing, even called directly.
    IsTaxEnabled = false;
    const int tabs = main->VisibleTabCount();
    const qsizetype shown = messages.messages().size();
    OpenScreen(QStringLiteral("AC"), menuItem(QStringLiteral("Tax"), -1117), 117);
    EXPECT_EQ(main->VisibleTabCount(), tabs);
    EXPECT_EQ(messages.messages().size(), shown);
    IsTaxEnabled = true;

    // Opening balances outside the first year; opening stock in a later year and in a closed first year.
    messages.clear();
    execOn(companyCode,
           QStringLiteral("INSERT INTO FINYEAR (FIN_YR_CODE, START_MONTH, START_YEAR, END_MONTH, "
                          "END_YEAR, PERIODS, STATUS) VALUES (2, 1, 2027, 12, 2027, 12, 'O')"));
    CurrentFinYrCode = 2;
    OpenScreen(QStringLiteral("AC"), nullptr, 414);
    OpenScreen(QStringLiteral("IV"), nullptr, 406);
    CurrentFinYrCode = 1;
    execOn(companyCode, QStringLiteral("UPDATE FINYEAR SET STATUS = 'C' WHERE FIN_YR_CODE = 1"));
    OpenScreen(QStringLiteral("IV"), nullptr, 406);
    EXPECT_EQ(messages.texts(),
              (QStringList{
                  QStringLiteral("Opening balance can be entered only in the first financial year"),
                  QStringLiteral("You can edit opening stock only in first financial year"),
                  QStringLiteral(
                      "First financial year is already closed, You cannot make changes to opening stock")}));

    // The invoice group: one at a time; a refusal still records LastTrans, a refused quotation does not.
    messages.clear();
    click(-220203001);
    EXPECT_EQ(OpenInvoiceForms, 1);
    WriteLocalSubkeySetting(QStringLiteral("LastTrans"), companyCode, QStringLiteral("0"));
    OpenScreen(QStringLiteral("IV"), nullptr, 20203001);
    OpenScreen(QStringLiteral("IV"), nullptr, 20214043);
    QString lastTrans;
    ReadLocalSubkeySetting(QStringLiteral("LastTrans"), companyCode, QString(), lastTrans);
    EXPECT_EQ(lastTrans, QStringLiteral("20214043"));
    DispatchServices.QuotationOpen = [] { return true; };
    OpenScreen(QStringLiteral("IV"), nullptr, 20201031);
    ReadLocalSubkeySetting(QStringLiteral("LastTrans"), companyCode, QString(), lastTrans);
    EXPECT_EQ(lastTrans, QStringLiteral("20214043"));
    EXPECT_EQ(messages.texts(),
              (QStringList{QStringLiteral("Cannot open Invoice, Cash Memo or Stock Issue same time"),
                           QStringLiteral("Cannot open more than one Transaction Forms"),
                           QStringLiteral("Cannot use Quotation and Sales Order at the same time")}));
    DispatchServices.QuotationOpen = [] { return false; };
    click(-220201031);
    EXPECT_EQ(QuoteMode, QStringLiteral("SOI"));
}

TEST_F(MainWindow, QuickViewAndThingsToDoOpenTheScreensOfTheirPackage) {
    for (const char *cls : {"TQuickViewForm", "TI_QuickViewForm", "TThingstodoIVForm"})
        registerStandIn(QLatin1String(cls));
    ASSERT_TRUE(signIn());
    struct Case {
        const char *what;
        std::function<void()> open;
        const char *className;
        const char *caption;
    };
    const Case cases[] = {
        // Inventory is installed: the quick view of the bar is the inventory one, tagged 516.
        {"bar quick view", [this] { main->btnQuickView->trigger(); }, "TI_QuickViewForm", "Quick View"},
        {"accounts quick view",
         [this] { OpenQuickView(QStringLiteral("AC"), menuItem(QStringLiteral("Accounts View"), 516), 516); },
         "TQuickViewForm", "Accounts View"},
        {"things to do", [this] { main->btnThingsToDo->trigger(); }, "TThingstodoIVForm", "Things to do"},
    };
    for (const Case &c : cases) {
        ScopedMessageAnswerer messages;
        c.open();
        ASSERT_TRUE(active()) << c.what;
        EXPECT_EQ(active()->className(), QLatin1String(c.className)) << c.what;
        EXPECT_EQ(main->TabCaption(main->cxPgMain->currentIndex()), QLatin1String(c.caption)) << c.what;
        EXPECT_TRUE(messages.messages().isEmpty()) << c.what;
    }
    EXPECT_EQ(CurrentPkgCode, QStringLiteral("IV"));
    EXPECT_EQ(tagOf(main->cxPgMain->widget(1)->property("Form").value<QWidget *>()), 516);
}

TEST_F(MainWindow, RebuiltMenusKeepWhatTheLoginBuiltOutsideTheClearedSubmenus) {
    // A consolidation switch clears and rebuilds the menus: the cleared submenus come back once, not
    // twice; "Others", "Analysis", inventory "Reports - Transactions" and payroll keep their items.
    ASSERT_TRUE(signIn());
    const QList<QAction *> others = main->ACOthersSubItem->items();
    const QList<QAction *> ivReports = main->IVReportsTransSubItem->items();
    const QList<QAction *> payroll = main->EMasterSubItem->items();
    const qsizetype masters = main->ACMasterSubItem->items().size();
    const qsizetype transactions = main->ACTransSubItem->items().size();
    const qsizetype side = main->dxNavBar1->items().size();
    ASSERT_FALSE(others.isEmpty());
    main->ClearMenus();
    main->PopulateACMenus();
    main->PopulateIVMenus();
    main->PopulateEMenus();
    main->PopulateSideMenu();
    main->SetToolsMenuRights();
    settle();
    EXPECT_EQ(main->ACOthersSubItem->items(), others);
    EXPECT_EQ(main->IVReportsTransSubItem->items(), ivReports);
    EXPECT_EQ(main->EMasterSubItem->items(), payroll);
    EXPECT_EQ(main->ACMasterSubItem->items().size(), masters);
    EXPECT_EQ(main->ACTransSubItem->items().size(), transactions);
    EXPECT_EQ(main->dxNavBar1->items().size(), side);
    ASSERT_TRUE(item(-1101));
    EXPECT_TRUE(item(-1101)->isVisible());
}

TEST_F(MainWindow, BuildHiddenFormListFollowsTheCompanyOptions) {
    struct Case {
        bool tax, branch, timesheet;
        const char *package;
        QList<int> hidden;
    };
    const Case cases[] = {{true, true, false, "AC", {}},
                          {false, false, false, "AC", {117, 331, 332, 120}},
                          {false, true, false, "AC", {117, 331, 332}},
                          {true, true, false, "E", {105, 106, 107, 310, 20200204, 20200205, 20200206}},
                          {true, true, true, "E", {}},
                          {false, false, false, "IV", {}}};
    for (const Case &c : cases) {
        IsTaxEnabled = c.tax;
        BranchEnabled = c.branch;
        TimesheetEnabled = c.timesheet;
        HiddenForms = {1, 2, 3};  // nothing of an earlier call survives
        BuildHiddenFormList(QLatin1String(c.package));
        EXPECT_EQ(HiddenForms, c.hidden) << c.package;
    }
}

TEST_F(MainWindow, LogOffAndYearSwitchNeedTheScreensClosed) {
    registerStandIn(QStringLiteral("TJvForm"));
    ASSERT_TRUE(signIn());
    click(-120500005);
    ASSERT_TRUE(active());
    EXPECT_EQ(hintOf(active()), QStringLiteral("5#0"));
    ScopedMessageAnswerer messages;
    main->dxBarBtnLogoff->trigger();
    main->dxBarBtnChangeFinYear->trigger();
    EXPECT_EQ(
        messages.texts(),
        (QStringList{
            QStringLiteral("Please close all the open forms before logging off"),
            QStringLiteral("Please close all the open forms before switching company / financial year")}));
    EXPECT_FALSE(TerminateRequested());

    // With only Home open, log off asks; No keeps the program running, Yes restarts it.
    active()->close();
    settle();
    messages.clear();
    messages.addAnswers({mrNo, mrYes});
    int restarts = 0;
    main->RestartProgram = [&restarts] { ++restarts; };
    main->dxBarBtnLogoffClick();
    EXPECT_EQ(restarts, 0);
    main->dxBarBtnLogoffClick();
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("Do you want to Logoff"),
                                             QStringLiteral("Do you want to Logoff")}));
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(TerminateRequested());
    // The sign-out was written before the new process starts.
    EXPECT_EQ(scalarOn(companyCode, QStringLiteral("SELECT COUNT(*) FROM TRANSLOG WHERE TRAN_TYPE = 'OUT'"))
                  .toInt(),
              1);
}

// Log off, clearing the settings and a restore start the program again. The new copy opens the company
// this one had open, which the engine refuses to a second process while this one holds its file ("Database
// already opened with engine instance, incompatible with current"): the start waits until the window is
// gone, and at that moment another process, the engine's own query tool, opens the company's file.
TEST_F(MainWindow, TheProgramStartsAgainOnceTheCompanyIsLetGo) {
    const QString file = CompanyDatabasePath(data, companyCode);
    QStringList started;
    QString opened;
    context.startProgram = [&](const QString &program, const QStringList &) {
        started << program;
        QProcess isql;
        isql.setProcessChannelMode(QProcess::MergedChannels);
        isql.start(QStringLiteral("isql-fb"),
                   {QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("SYSDBA"), file});
        isql.write("SELECT 'opened ' || COUNT(*) FROM COMPANY;\n");
        isql.closeWriteChannel();
        EXPECT_TRUE(isql.waitForFinished(30000));
        opened = QString::fromLocal8Bit(isql.readAll()).simplified();
        return true;
    };
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(main->SQLConnAcctData.Connected());
    ScopedMessageAnswerer messages;
    messages.addAnswers({mrYes});
    main->dxBarBtnLogoff->trigger();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Do you want to Logoff")});
    EXPECT_TRUE(TerminateRequested());
    EXPECT_TRUE(started.isEmpty()) << "started while the company is open";
    main.reset();
    EXPECT_EQ(started, QStringList{context.programFile});
    EXPECT_TRUE(opened.endsWith(QLatin1String("opened 1"))) << opened.toStdString();
}

TEST_F(MainWindow, YearEndOnlyInTheLastYearAndToolsRightsOfTheirForms) {
    ASSERT_TRUE(signIn());
    execOn(companyCode,
           QStringLiteral("INSERT INTO FINYEAR (FIN_YR_CODE, START_MONTH, START_YEAR, END_MONTH, "
                          "END_YEAR, PERIODS, STATUS) VALUES (2, 1, 2027, 12, 2027, 12, 'O')"));
    ScopedMessageAnswerer messages;
    main->dxBarBtnYearEnd->trigger();
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Year-end can be done only in the last financial year")});
    // The update check opens (form 510) for an administrator.
    messages.clear();
    main->dxBarBtnCheckUpdates->trigger();
    ASSERT_TRUE(main->ActiveScreen());
    EXPECT_EQ(main->ActiveScreen()->objectName(), QStringLiteral("TMolvoUpdateExForm"));
    EXPECT_EQ(main->TabCaption(main->cxPgMain->currentIndex()), QStringLiteral("Check for Updates"));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    // The web update is that check, in the same tab.
    const int tabs = main->cxPgMain->count();
    main->WebUpdateClick();
    ASSERT_TRUE(main->ActiveScreen());
    EXPECT_EQ(main->ActiveScreen()->objectName(), QStringLiteral("TMolvoUpdateExForm"));
    EXPECT_EQ(main->cxPgMain->count(), tabs);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(MainWindow, SkinsAreRememberedAndTheBackgroundComboFollowsTheirLook) {
    ASSERT_TRUE(signIn());
    EXPECT_EQ(Skins::current(), QStringLiteral("WXI"));  // the default, written on first sign-in
    QString stored;
    ReadLocalSubkeySetting(QStringLiteral("MolvoSkin"), QStringLiteral("ADMIN"), QString(), stored);
    EXPECT_EQ(stored, QStringLiteral("WXI"));
    main->cmbSkinPalette->setCurrentText(QStringLiteral("Dark"));
    ReadLocalSubkeySetting(QStringLiteral("MolvoSkinPalette"), QStringLiteral("ADMIN"), QString(), stored);
    EXPECT_EQ(stored, QStringLiteral("Dark"));
    main->SkinCombo->setCurrentText(QStringLiteral("No Skin"));
    ReadLocalSubkeySetting(QStringLiteral("MolvoSkin"), QStringLiteral("ADMIN"), QString(), stored);
    EXPECT_EQ(stored, QStringLiteral("No Skin"));
    EXPECT_EQ(Skins::current(), QStringLiteral("No Skin"));
    EXPECT_EQ(main->cmbSkinPalette->count(), 0);

    // The next sign-in restores the plain look; a stored skin this machine lacks leaves it plain too.
    main.reset();
    ASSERT_TRUE(signIn());
    EXPECT_EQ(Skins::current(), QStringLiteral("No Skin"));
    main.reset();
    WriteLocalSubkeySetting(QStringLiteral("MolvoSkin"), QStringLiteral("ADMIN"), QStringLiteral("Lilian"));
    ASSERT_TRUE(signIn());
    EXPECT_EQ(Skins::current(), QStringLiteral("No Skin"));
    Skins::apply(QStringLiteral("WXI"));
}

TEST_F(MainWindow, EnterMovesToTheNextControlExceptWhereItHasAMeaning) {
    // Lines with a unit picked from a list and a quantity: Enter in the list's cell goes on along the line.
    DataSet lines, units;
    lines.FieldDefs() = {MakeFieldDef("UNITKEY", FieldType::Integer), MakeFieldDef("QTY", FieldType::Float)};
    lines.CreateDataSet();
    lines.AppendRecord({1, 2.0});
    units.FieldDefs() = {MakeFieldDef("UNITKEY", FieldType::Integer),
                         MakeFieldDef("UNITDESC", FieldType::String, 10)};
    units.CreateDataSet();
    units.AppendRecord({1, "PCS"});
    units.AppendRecord({2, "DOZEN"});
    DataSource linesSource;
    linesSource.SetDataSet(&lines);
    RegisterScreenClass(QStringLiteral("TEnterForm"), [&](QWidget *parent) -> QWidget * {
        auto *w = new QWidget(parent);
        auto *layout = new QVBoxLayout(w);
        for (QWidget *c :
             std::initializer_list<QWidget *>{new QDateEdit(w), new QCheckBox(QStringLiteral("C"), w),
                                              new QLineEdit(w), new QPlainTextEdit(w), new QLineEdit(w)})
            layout->addWidget(c);
        auto *grid = new DataGrid(w);
        grid->setDataSource(&linesSource);
        grid->setEditable(true);
        GridColumn &unit = grid->addColumn(QStringLiteral("UNITKEY"), QStringLiteral("Unit"));
        unit.editor = ColumnEditor::Lookup;
        unit.lookupList = &units;
        unit.lookupKeyField = QStringLiteral("UNITKEY");
        unit.lookupListFields = QStringLiteral("UNITDESC");
        grid->addColumn(QStringLiteral("QTY"), QStringLiteral("Quantity"));
        grid->columnsChanged();
        layout->addWidget(grid);
        return w;
    });
    ASSERT_TRUE(signIn());
    ActiveMenuCaption = QStringLiteral("Enter");
    QWidget *screen = main->CreateForm(QStringLiteral("TEnterForm"), nullptr, QString());
    ASSERT_TRUE(screen);
    main->activateWindow();
    QApplication::setActiveWindow(main.get());
    auto *date = screen->findChild<QDateEdit *>();
    auto *check = screen->findChild<QCheckBox *>();
    auto *line = screen->findChildren<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly).first();
    auto *memo = screen->findChild<QPlainTextEdit *>();
    struct Case {
        QWidget *from;
        bool moves;
    };
    for (const Case &c : {Case{date, true}, Case{check, true}, Case{line, false}, Case{memo, false}}) {
        c.from->setFocus();
        settle();
        QWidget *target = QApplication::focusWidget();
        ASSERT_TRUE(target);
        QTest::keyClick(target, Qt::Key_Return);
        settle();
        const bool moved = QApplication::focusWidget() != target;
        EXPECT_EQ(moved, c.moves) << c.from->metaObject()->className();
    }
    // The unit's list cell: Enter takes the cell on to the quantity, inside the grid.
    auto *grid = screen->findChild<DataGrid *>();
    grid->view()->setFocus();
    grid->view()->setCurrentIndex(grid->model()->index(0, 0));
    grid->editCurrentCell();
    settle();
    ASSERT_TRUE(qobject_cast<QComboBox *>(QApplication::focusWidget()))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(grid->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(grid->view()->currentIndex().column(), grid->model()->columnOfField(QStringLiteral("QTY")));
    UnregisterScreenClass(QStringLiteral("TEnterForm"));
}

TEST_F(MainWindow, FailedSignInEndsWithoutASession) {
    ASSERT_TRUE(createMainWindow());
    ScopedMessageAnswerer messages;
    ScopedDialogAnswerer login(QStringLiteral("TPasswordForm"), [](QDialog &d) {
        static_cast<TPasswordForm &>(d).CancelBBtn->click();
        return int(QDialog::Rejected);
    });
    main->show();
    for (int i = 0; i < 100 && !TerminateRequested(); ++i) settle(20);
    EXPECT_TRUE(TerminateRequested());
    EXPECT_FALSE(main->SessionOpen());
    EXPECT_FALSE(main->dxRibbon->isPageVisible(main->AccountsMenuSubItem));
}

// While the sign-in is on screen nobody is signed in: every Tools item is off, and one triggered anyway
// (a shortcut, a script) opens nothing; after the sign-in the user's items are live.
TEST_F(MainWindow, ToolsRunNothingBeforeTheSignIn) {
    ASSERT_TRUE(createMainWindow());
    ScopedMessageAnswerer messages;
    QStringList liveBefore;
    int tabsBefore = -1, tabsAfterTriggers = -1;
    ScopedDialogAnswerer login(QStringLiteral("TPasswordForm"), [&](QDialog &d) {
        for (QAction *a : main->ToolsItems)
            if (a->isEnabled())
                liveBefore << a->text();
        tabsBefore = main->cxPgMain->count();
        for (QAction *a :
             {main->dxBarBtnBackup, main->dxBarBtnRestore, main->dxBarBtnNewCompany, main->dxBarBtnTransLog})
            a->trigger();
        settle();
        tabsAfterTriggers = main->cxPgMain->count();
        return SignInAnswer(QStringLiteral("ADMIN"), adminPassword)(d);
    });
    main->show();
    for (int i = 0; i < 200 && !main->SessionOpen() && !TerminateRequested(); ++i) settle(20);
    ASSERT_TRUE(main->SessionOpen()) << messages.texts().join('|').toStdString();
    EXPECT_TRUE(liveBefore.isEmpty()) << liveBefore.join('|').toStdString();
    EXPECT_EQ(tabsAfterTriggers, tabsBefore);
    EXPECT_TRUE(main->dxBarBtnBackup->isEnabled());
    EXPECT_TRUE(main->dxBarBtnTransLog->isEnabled());
    main->dxBarBtnTransLog->trigger();
    settle();
    EXPECT_GT(main->cxPgMain->count(), tabsBefore);
}

// The window after sign-in, as a picture in MOLVO_SCREENSHOT (under Xvfb: drawn by the windowing system),
// else in the test scratch folder.
TEST_F(MainWindow, Screenshot) {
    QString file = qEnvironmentVariable("MOLVO_SCREENSHOT");
    if (file.isEmpty())
        file = qEnvironmentVariable("MOLVO_TEST_TMP", QDir::tempPath()) +
               QStringLiteral("/screenshots/main_window.png");
    ASSERT_TRUE(signIn());
    main->resize(1366, 768);
    main->dxRibbon->setCurrentPage(main->InventoryMenuSubItem);
    // One side-menu group open, so its items show.
    const auto sales =
        main->dxNavBar1->tree()->findItems(QStringLiteral("Sales"), Qt::MatchExactly | Qt::MatchRecursive);
    if (!sales.isEmpty())
        sales.first()->setExpanded(true);
    settle(1500);
    QDir().mkpath(QFileInfo(file).absolutePath());
    EXPECT_TRUE(main->grab().save(file));
}

// A firm turns its till on: the point-of-sale code made active through the transaction-control rule
// shows the till and its pay types on the ribbon and in the ribbon's search at once, and each opens its
// screen; made inactive again, both go.
TEST_F(MainWindow, AnActivePointOfSaleCodePutsTheTillOnTheRibbon) {
    for (const char *cls : {"TI_POSEntryForm", "TI_PayTypePOSForm"}) registerStandIn(QLatin1String(cls));
    ASSERT_TRUE(signIn());
    const int till = -220205022, payTypes = -2110;
    EXPECT_EQ(item(till), nullptr);
    EXPECT_EQ(item(payTypes), nullptr);
    const auto activate = [this](bool on) {
        DataSet &rows = accountsMod->cdsTranCtrl;
        accountsMod->TranCtrl.Reopen();
        ASSERT_TRUE(rows.Locate(QStringLiteral("TRAN_CODE"), 22));
        rows.Edit();
        rows.FieldByName(QStringLiteral("ENABLED")).SetAsInteger(on ? 1 : 0);
        rows.Post();
        RebuildMenusWhenScreensChanged();
        settle();
    };
    activate(true);
    ASSERT_TRUE(item(till));
    ASSERT_TRUE(item(payTypes));
    EXPECT_TRUE(item(till)->isVisible());
    EXPECT_TRUE(visibleCaptions(main->IVTransSubItem).contains(QStringLiteral("Point of Sale")));
    EXPECT_TRUE(visibleCaptions(main->IVMasterSubItem).contains(QStringLiteral("Payment Type")));
    EXPECT_TRUE(main->dxRibbon->findItems(QStringLiteral("point of")).contains(item(till)));
    EXPECT_TRUE(main->dxRibbon->findItems(QStringLiteral("payment ty")).contains(item(payTypes)));
    {
        ScopedMessageAnswerer messages;
        item(till)->trigger();
        ASSERT_TRUE(active());
        EXPECT_EQ(active()->className(), QStringLiteral("TI_POSEntryForm"));
        EXPECT_EQ(main->TabCaption(main->cxPgMain->currentIndex()), QStringLiteral("Point of Sale"));
        EXPECT_EQ(OpenInvoiceForms, 1);  // one of the invoice group
        active()->close();
        settle();
        item(payTypes)->trigger();
        ASSERT_TRUE(active());
        EXPECT_EQ(active()->className(), QStringLiteral("TI_PayTypePOSForm"));
        active()->close();
        settle();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    }
    OpenInvoiceForms = 0;  // a stand-in keeps no count of its own
    activate(false);
    EXPECT_EQ(item(till), nullptr);
    EXPECT_EQ(item(payTypes), nullptr);
}

namespace {
// A screen holding unsaved changes: it refuses to close, with the words of the entry screens.
class UnsavedScreen : public QWidget {
public:
    explicit UnsavedScreen(QWidget *parent) : QWidget(parent) { setProperty("UnsavedChanges", true); }

protected:
    void closeEvent(QCloseEvent *event) override {
        if (property("UnsavedChanges").toBool()) {
            MessageDlg(
                QStringLiteral("Use Undo button to discard changes and\r\nSave button to save changes"),
                mtInformation, mbOK);
            event->ignore();
            return;
        }
        setAttribute(Qt::WA_DeleteOnClose);
        event->accept();
    }
};
}  // namespace

// Nothing typed is lost to the tab host: closing the window, or opening a second screen of the same class
// (which works on the same documents), brings the screen with unsaved changes to the front and lets it
// refuse; once saved, the second screen opens.
TEST_F(MainWindow, AScreenWithUnsavedChangesIsNotReplacedOrClosedWithTheWindow) {
    RegisterScreenClass(QStringLiteral("TUnsavedScreen"),
                        [](QWidget *parent) -> QWidget * { return new UnsavedScreen(parent); });
    ASSERT_TRUE(signIn());
    const QString refusal =
        QStringLiteral("Use Undo button to discard changes and\r\nSave button to save changes");
    ActiveMenuCaption = QStringLiteral("Purchase Order");
    ActiveMenuTag = -220208035;
    QWidget *first = main->CreateForm(QStringLiteral("TUnsavedScreen"), main.get(), QString());
    ASSERT_TRUE(first);
    main->cxPgMain->setCurrentIndex(0);
    {
        ScopedMessageAnswerer messages;
        EXPECT_FALSE(main->close());
        EXPECT_EQ(messages.texts(), QStringList{refusal});
        EXPECT_TRUE(main->isVisible());
        EXPECT_EQ(main->ActiveScreen(), first);  // brought to the front
    }
    main->cxPgMain->setCurrentIndex(0);
    ActiveMenuCaption = QStringLiteral("Quick View document");
    ActiveMenuTag = 0;
    {
        ScopedMessageAnswerer messages;
        EXPECT_EQ(main->CreateForm(QStringLiteral("TUnsavedScreen"), main.get(), QStringLiteral("35#1")),
                  nullptr);
        EXPECT_EQ(messages.texts(), QStringList{refusal});
        EXPECT_EQ(main->ActiveScreen(), first);
    }
    first->setProperty("UnsavedChanges", false);
    {
        ScopedMessageAnswerer messages;
        QWidget *second =
            main->CreateForm(QStringLiteral("TUnsavedScreen"), main.get(), QStringLiteral("35#1"));
        ASSERT_TRUE(second);
        EXPECT_NE(second, first);
        EXPECT_TRUE(messages.texts().isEmpty());
        second->setProperty("UnsavedChanges", false);
    }
    UnregisterScreenClass(QStringLiteral("TUnsavedScreen"));
}

// Preferences > Inventory Settings opens the inventory settings in a tab of their own name, whatever
// screen opened last and is still open.
TEST_F(MainWindow, TheSettingsLauncherNamesTheTabAfterItsButton) {
    registerStandIn(QStringLiteral("TI_SetupForm"));
    ASSERT_TRUE(signIn());
    ActiveMenuCaption = QStringLiteral("Release Notes");
    ActiveMenuTag = 0;
    QWidget *notes = main->CreateForm(QStringLiteral("TReleaseNotesForm"), main.get(), QString());
    ASSERT_TRUE(notes);
    ScopedMessageAnswerer messages;
    main->dxBarBtnPreferences->trigger();
    QWidget *launcher = main->ActiveScreen();
    ASSERT_TRUE(launcher);
    auto *inventory = launcher->findChild<QPushButton *>(QStringLiteral("btnInventory"));
    ASSERT_TRUE(inventory);
    inventory->click();
    ASSERT_TRUE(active());
    EXPECT_EQ(active()->className(), QStringLiteral("TI_SetupForm"));
    EXPECT_EQ(main->TabCaption(main->cxPgMain->currentIndex()), QStringLiteral("Inventory Settings"));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    notes->close();
    settle();
}

// Every screen the dispatcher serves has a menu row on a new company, so that a user granted it finds it:
// a clerk granted the job card, its report, the labour rates, the stock value by location and the
// cash-cum-delivery note sees each in the ribbon and opens it. Accounts transactions come from their
// transaction rows; the settings (412), the till entry (20205007) and the two other delivery-order kinds
// are reached under the numbers of their screens' own rows.
TEST_F(MainWindow, EveryDispatchedScreenHasAMenuRowAndOpensForAUserGrantedIt) {
    const QList<std::pair<QString, int>> elsewhere = {
        {"AC", 412}, {"IV", 20205007}, {"IV", 20202034}, {"IV", 20202039}};
    for (const TDispatchEntry &e : DispatchTable()) {
        if ((e.package == QLatin1String("AC") && e.formNo > 20000000) ||
            elsewhere.contains({e.package, e.formNo}))
            continue;
        EXPECT_EQ(scalarOn(companyCode,
                           QStringLiteral("SELECT COUNT(*) FROM MODULES WHERE PKGCODE = '%1' AND FORMNO = %2")
                               .arg(e.package)
                               .arg(e.formNo))
                      .toInt(),
                  1)
            << e.package.toStdString() << " " << e.formNo << " " << e.className.toStdString();
    }

    struct Granted {
        int formNo;
        const char *className, *caption, *typed;
    };
    const Granted granted[] = {{20216024, "TI_JobCardForm", "Job Card", "job card"},
                               {387, "TI_JobCardReportForm", "Job Card Report", "job card rep"},
                               {108, "TI_LabRateForm", "Labour Rates", "labour"},
                               {304, "TI_StkValLocPrnDlgForm", "Stock Value by Location", "value by loc"},
                               {20215015, "TI_CashCumDNForm", "Cash Cum Delivery Note", "cash cum"}};
    addUser(companyCode, QStringLiteral("STORE"), QStringLiteral("store pw"), QStringLiteral("STOREMEN"),
            {QStringLiteral("IV")});
    for (const Granted &g : granted) {
        registerStandIn(QLatin1String(g.className));
        execOn(companyCode,
               QStringLiteral("INSERT INTO RIGHTS (PKGCODE, GROUPID, FORMNO, CANADD, CANEDIT, "
                              "CANDELETE, CANPRINT, CANVIEW) VALUES ('IV', 'STOREMEN', %1, 1, 1, "
                              "1, 1, 1)")
                   .arg(g.formNo));
    }
    ASSERT_TRUE(signIn(QStringLiteral("STORE"), QStringLiteral("store pw")));
    for (const Granted &g : granted) {
        SCOPED_TRACE(g.caption);
        QAction *a = item(MenuTag(QStringLiteral("IV"), g.formNo));
        ASSERT_TRUE(a);
        EXPECT_TRUE(a->isVisible());
        EXPECT_EQ(a->text(), QLatin1String(g.caption));
        EXPECT_TRUE(main->dxRibbon->findItems(QLatin1String(g.typed)).contains(a));
        ScopedMessageAnswerer messages;
        a->trigger();
        ASSERT_TRUE(active());
        EXPECT_EQ(active()->className(), QLatin1String(g.className));
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        active()->close();
        settle();
        OpenInvoiceForms = 0;  // a stand-in keeps no count of its own
    }
}
