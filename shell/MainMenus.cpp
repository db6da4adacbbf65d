// The main window's menus: the ribbon pages of the packages built from MODULES (accounting transactions
// from TRANCTRL), the fixed Tools page and menu-bar buttons, the side menu, and the click that turns an
// item's tag into a screen.
#include "shell/Main.h"

#include "platform/data/Field.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/SideMenu.h"
#include "platform/ui/Skins.h"
#include "platform/ui/UiTags.h"
#include "shell/About.h"
#include "shell/Session.h"
#include "shell/TarvenMenus.h"
#include "shell/UMPassword.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/SessionReads.h"
#include "shell/core/SessionState.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidgetItem>

namespace {

QIcon standard(QStyle::StandardPixmap pixmap) {
    return QApplication::style()->standardIcon(pixmap);
}

// The small image list that ICONID indexes.
const QList<QStyle::StandardPixmap> &imageList() {
    // The position in this list is the ICONID, counted from 0, so 6 is the save button and 23 the
    // help button. Inserting or reordering entries changes the icon of the rows that already store
    // a number; add new ones at the end. It holds pixmap names rather than icons, so each icon is
    // taken from the style in force when it is asked for.
    static const QList<QStyle::StandardPixmap> list = {
        QStyle::SP_FileIcon,
        QStyle::SP_DirIcon,
        QStyle::SP_FileDialogDetailedView,
        QStyle::SP_FileDialogListView,
        QStyle::SP_FileDialogInfoView,
        QStyle::SP_FileDialogContentsView,
        QStyle::SP_DialogSaveButton,
        QStyle::SP_DialogOpenButton,
        QStyle::SP_DriveHDIcon,
        QStyle::SP_ComputerIcon,
        QStyle::SP_DesktopIcon,
        QStyle::SP_TrashIcon,
        QStyle::SP_DirHomeIcon,
        QStyle::SP_DirLinkIcon,
        QStyle::SP_FileLinkIcon,
        QStyle::SP_BrowserReload,
        QStyle::SP_ArrowRight,
        QStyle::SP_ArrowLeft,
        QStyle::SP_MessageBoxInformation,
        QStyle::SP_MessageBoxQuestion,
        QStyle::SP_DialogApplyButton,
        QStyle::SP_MediaPlay,
        QStyle::SP_MediaSeekForward,
        QStyle::SP_DialogHelpButton,
    };
    return list;
}

// The comparison is exact and case-sensitive, so an edition code must be spelled here just as
// CurrentProgCode holds it.
bool isEdition(std::initializer_list<const char *> editions) {
    for (const char *e : editions)
        if (CurrentProgCode == QLatin1String(e))
            return true;
    return false;
}

// Side-menu tags also know the editions' extra codes IP and RP; any other package is "-6".
int sideMenuTag(const QString &package, int formNo) {
    // A digit of 0 means that PackageTagDigit gave no digit for the package, which sends it to the
    // fallback of 6. IP and RP are tested first, so their digits win over whatever the lookup
    // returned.
    int digit = PackageTagDigit(package);
    if (package == QLatin1String("IP"))
        digit = 2;
    else if (package == QLatin1String("RP"))
        digit = 3;
    else if (digit == 0)
        digit = 6;
    // The digit and the form number are joined as text and then negated: RP with form 108 gives
    // "3108" and so -3108. Eight-digit transaction forms still fit an int, since digit 6 and form
    // 20000001 give -620000001. Text too large for an int would make toInt return 0, so longer
    // form numbers need another scheme.
    return -(QStringLiteral("%1%2").arg(digit).arg(formNo).toInt());
}

}  // namespace

// An ICONID outside the list gives an empty icon instead of an out-of-range read, so a bad number
// in the data costs only the picture. 0 is a valid id, the plain file icon.
QIcon MenuImage(int iconId) {
    const auto &list = imageList();
    return iconId >= 0 && iconId < list.size() ? standard(list[iconId]) : QIcon();
}

// Builds the fixed frame once: pages and groups are created empty and kept in members, and the
// Populate methods fill them later. It has to run before any of those methods, SetToolsMenuRights
// or PackagePopup, because they all work through the pointers set here.
void TMainForm::BuildRibbon() {
    dxRibbon = new Ribbon(this);
    dxRibbon->setObjectName(QStringLiteral("MainMenu"));
    setMenuWidget(dxRibbon);

    // PackagePopup tells the packages apart by comparing against these page pointers. A new
    // package page therefore needs a branch there, a Populate method, and a place in the list
    // below that hides the pages at the start.
    AccountsMenuSubItem = dxRibbon->addPage(QStringLiteral("Accounts"));
    ACTransSubItem = AccountsMenuSubItem->addGroup(QStringLiteral("Transactions"));
    ACMasterSubItem = AccountsMenuSubItem->addGroup(QStringLiteral("Masters"));
    ACReportsSubItem = AccountsMenuSubItem->addGroup(QStringLiteral("Reports"));
    ACAnalysisSubItem = AccountsMenuSubItem->addGroup(QStringLiteral("Analysis"));
    ACOthersSubItem = AccountsMenuSubItem->addGroup(QStringLiteral("Others"));
    // This group receives the Exit action further down and is not counted by PopulateACMenus. Exit
    // alone therefore does not keep the Accounts page visible for a user with no accounts screens.
    ACExitGroup = AccountsMenuSubItem->addGroup(QStringLiteral("Exit"));
    ShippingMenuSubItem = dxRibbon->addPage(QStringLiteral("Shipping"));
    SPTransSubItem = ShippingMenuSubItem->addGroup(QStringLiteral("Transactions"));
    SPMasterSubItem = ShippingMenuSubItem->addGroup(QStringLiteral("Masters"));
    SPReportsSubItem = ShippingMenuSubItem->addGroup(QStringLiteral("Reports"));
    SPAnalysisSubItem = ShippingMenuSubItem->addGroup(QStringLiteral("Analysis"));
    SPOthersSubItem = ShippingMenuSubItem->addGroup(QStringLiteral("Others"));
    RealEstateMenuSubItem = dxRibbon->addPage(QStringLiteral("Real Estate"));
    RETransSubItem = RealEstateMenuSubItem->addGroup(QStringLiteral("Transactions"));
    REMasterSubItem = RealEstateMenuSubItem->addGroup(QStringLiteral("Masters"));
    REReportsSubItem = RealEstateMenuSubItem->addGroup(QStringLiteral("Reports"));
    REAnalysisSubItem = RealEstateMenuSubItem->addGroup(QStringLiteral("Analysis"));
    REOthersSubItem = RealEstateMenuSubItem->addGroup(QStringLiteral("Others"));
    InventoryMenuSubItem = dxRibbon->addPage(QStringLiteral("Inventory"));
    IVTransSubItem = InventoryMenuSubItem->addGroup(QStringLiteral("Transactions"));
    IVMasterSubItem = InventoryMenuSubItem->addGroup(QStringLiteral("Masters"));
    IVReportsSubItem = InventoryMenuSubItem->addGroup(QStringLiteral("Reports - Masters"));
    IVReportsTransSubItem = InventoryMenuSubItem->addGroup(QStringLiteral("Reports - Transactions"));
    IVAnalysisSubItem = InventoryMenuSubItem->addGroup(QStringLiteral("Analysis"));
    IVOthersSubItem = InventoryMenuSubItem->addGroup(QStringLiteral("Others"));
    PayrollMenuSubItem = dxRibbon->addPage(QStringLiteral("Payroll"));
    ETransSubItem = PayrollMenuSubItem->addGroup(QStringLiteral("Transactions"));
    EMasterSubItem = PayrollMenuSubItem->addGroup(QStringLiteral("Masters"));
    EReportsSubItem = PayrollMenuSubItem->addGroup(QStringLiteral("Reports"));
    EOthersSubItem = PayrollMenuSubItem->addGroup(QStringLiteral("Others"));
    ToolsMenuSubItem = dxRibbon->addPage(QStringLiteral("Tools"));

    const QList<QPair<RibbonGroup *, QStyle::StandardPixmap>> groupIcons = {
        {ACTransSubItem, QStyle::SP_FileDialogDetailedView},
        {ACMasterSubItem, QStyle::SP_DirIcon},
        {ACReportsSubItem, QStyle::SP_FileDialogInfoView},
        {ACAnalysisSubItem, QStyle::SP_FileDialogContentsView},
        {IVTransSubItem, QStyle::SP_FileDialogDetailedView},
        {IVMasterSubItem, QStyle::SP_DirIcon},
        {IVReportsSubItem, QStyle::SP_FileDialogInfoView},
        {IVReportsTransSubItem, QStyle::SP_FileDialogInfoView},
        {IVAnalysisSubItem, QStyle::SP_FileDialogContentsView},
        {ETransSubItem, QStyle::SP_FileDialogDetailedView},
        {EMasterSubItem, QStyle::SP_DirIcon},
        {EReportsSubItem, QStyle::SP_FileDialogInfoView},
    };
    for (const auto &g : groupIcons) g.first->setCollapsedIcon(standard(g.second));

    // The palette bar's package buttons (not placed on any bar).
    auto packageButton = [this](const QString &caption) {
        // The form owns these actions. Nothing here connects them to a handler; ShowPackage
        // switches their visibility together with the ribbon page of the same package.
        auto *a = new QAction(caption, this);
        a->setVisible(false);
        return a;
    };
    btnAccounts = packageButton(QStringLiteral("Accounts"));
    btnShipping = packageButton(QStringLiteral("Shipping"));
    btnRealEstate = packageButton(QStringLiteral("Real Estate"));
    btnInventory = packageButton(QStringLiteral("Inventory"));
    btnPayroll = packageButton(QStringLiteral("Payroll"));
    // A package page stays hidden until its Populate method finds at least one item the user may
    // see. Tools is not in this list because its items are ruled one by one by SetToolsMenuRights.
    for (RibbonPage *page : {AccountsMenuSubItem, ShippingMenuSubItem, RealEstateMenuSubItem,
                             InventoryMenuSubItem, PayrollMenuSubItem})
        dxRibbon->setPageVisible(page, false);

    // This needs ToolsMenuSubItem, so it comes after the pages are made.
    BuildToolsMenu();

    // The menu bar's own buttons, at the right end of the tab row.
    auto bar = [this](const QString &caption, QStyle::StandardPixmap icon, auto handler) {
        // Each call creates an action owned by the form, connects it and puts it on the quick bar
        // at once, so the order of the calls below is the order of the buttons. The tooltip
        // carries the caption because the bar shows icons only.
        auto *a = new QAction(standard(icon), caption, this);
        a->setToolTip(caption);
        connect(a, &QAction::triggered, this, handler);
        dxRibbon->quickBar()->addAction(a);
        return a;
    };
    QToolBar *quick = dxRibbon->quickBar();
    quick->setToolButtonStyle(Qt::ToolButtonIconOnly);
    btnThingsToDo = bar(QStringLiteral("Things to do!"), QStyle::SP_FileDialogDetailedView,
                        [this] { ThingsToDoClick(); });
    // The handler reads btnQuickView through the form when the button is clicked, by which time
    // the member has been assigned. Capturing the pointer by value here would copy it before bar()
    // returns.
    btnQuickView = bar(QStringLiteral("Quick View"), QStyle::SP_FileDialogContentsView,
                       [this] { QuickViewClick(btnQuickView); });
    // The Quick View item of the Tools page has the same tag, so QuickViewClick gets a sender
    // tagged 516 from either place.
    setTag(btnQuickView, 516);
    btnCalendar = bar(QStringLiteral("Calendar"), QStyle::SP_FileDialogInfoView, [] {
        OpenFormScreen(QStringLiteral("AC"), 518, QStringLiteral("TRCalendarForm"),
                       QStringLiteral("Calendar"), QString());
    });
    btnReminder = bar(QStringLiteral("Reminder"), QStyle::SP_MessageBoxInformation, [this] {
        if (MainWindowServices.RefreshReminders)
            RefreshReminders();
        else
            MessageDlg(ScreenNotAvailableMessage(QStringLiteral("Reminder")), mtInformation, mbOK);
    });
    btnSync = bar(QStringLiteral("Sync"), QStyle::SP_BrowserReload, [] { OpenSynchronise(); });
    btnSync->setVisible(false);
    quick->addSeparator();
    SkinCombo = new QComboBox(this);
    SkinCombo->setObjectName(QStringLiteral("SkinCombo"));
    SkinCombo->setToolTip(QStringLiteral("Skin"));
    SkinCombo->setMinimumWidth(90);
    cmbSkinPalette = new QComboBox(this);
    cmbSkinPalette->setObjectName(QStringLiteral("cmbSkinPalette"));
    cmbSkinPalette->setToolTip(QStringLiteral("Palette Name"));
    cmbSkinPalette->setMinimumWidth(80);
    dxBarColorCombo = new QComboBox(this);
    dxBarColorCombo->setObjectName(QStringLiteral("dxBarColorCombo"));
    dxBarColorCombo->setToolTip(QStringLiteral("Background colour"));
    // Each entry shows a 16 by 16 swatch with the colour's name as text and keeps the QColor
    // itself as item data, so a reader of the combo need not parse the text.
    for (const QColor &c : Skins::backgroundColours()) {
        QPixmap swatch(16, 16);
        swatch.fill(c);
        dxBarColorCombo->addItem(QIcon(swatch), c.name(), c);
    }
    quick->addWidget(SkinCombo);
    quick->addWidget(cmbSkinPalette);
    QAction *colourAction = quick->addWidget(dxBarColorCombo);
    // A widget placed on a QToolBar is shown and hidden through the action that addWidget returns,
    // not through the widget itself. The action is kept as a property so that code holding only
    // the combo can reach it; it is stored as a QObject pointer and has to be read back as one.
    dxBarColorCombo->setProperty("barAction", QVariant::fromValue(static_cast<QObject *>(colourAction)));
    colourAction->setVisible(false);
    // The signals are connected after the colours have been added. The first entry put into an
    // empty combo moves its index from -1 to 0, and with an earlier connection that would run
    // dxBarColorComboChange during start-up.
    connect(SkinCombo, &QComboBox::currentTextChanged, this, [this] { SkinComboChange(); });
    connect(cmbSkinPalette, &QComboBox::currentTextChanged, this, [this] { cmbSkinPaletteChange(); });
    connect(dxBarColorCombo, &QComboBox::currentIndexChanged, this, [this] { dxBarColorComboChange(); });
    quick->addSeparator();
    btnRefresh = bar(QStringLiteral("Refresh"), QStyle::SP_BrowserReload, [this] { RefreshClick(); });
    btnFullScreen = bar(QStringLiteral("Full Screen"), QStyle::SP_TitleBarMaxButton, [] {});
    btnFullScreen->setVisible(false);
    // Qt flips a checkable action before it emits triggered, so isChecked() already gives the new
    // state here. This depends on setCheckable below; without it the state would stay false and
    // each click would hide the bar.
    btnShowHideNavBar = bar(QStringLiteral("Show/Hide NavBar"), QStyle::SP_FileDialogListView,
                            [this] { dxNavBar1->setVisible(btnShowHideNavBar->isChecked()); });
    btnShowHideNavBar->setCheckable(true);
    btnSupport = bar(QStringLiteral("Support"), QStyle::SP_DialogHelpButton, [this] {
        ActiveMenuCaption = QStringLiteral("Support");
        CreateForm(QStringLiteral("TSupportTicketForm"), btnSupport, QString());
    });
    btnExit = bar(QStringLiteral("Exit"), QStyle::SP_DialogCloseButton, [this] { close(); });
    // The same action object sits on the quick bar and in the Accounts page, so enabling, hiding
    // or renaming it changes both places.
    ACExitGroup->addItem(btnExit);

    // Bar items placed on no bar.
    dxBarCompName = new QAction(this);
    setTag(dxBarCompName, 515);
    connect(dxBarCompName, &QAction::triggered, this, [this] { SwitchCompanyYear(); });
    dxBarStaticUserName = new QAction(this);
    actSysQuery = new QAction(QStringLiteral("System Query"), this);
    actSysQuery->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q));
    actSysQuery->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only while its action belongs to a widget. This action is on no bar, so
    // adding it to the form is what makes Ctrl+Alt+Q respond.
    addAction(actSysQuery);
    connect(actSysQuery, &QAction::triggered, this, [this] { actSysQueryExecute(); });

    // Connected last, so page changes made while the ribbon is being put together do not reach
    // PackagePopup.
    connect(dxRibbon, &Ribbon::currentPageChanged, this, [this](RibbonPage *page) { PackagePopup(page); });
}

// Creates the Tools items through three helpers: item() makes and registers the action, screen()
// returns a handler that opens a form by class name, and tool() returns one that passes a form
// number to OpenToolScreen. The items start disabled and stay so until SetToolsMenuRights judges
// them by their tags.
void TMainForm::BuildToolsMenu() {
    ToolsMaintenanceGroup = ToolsMenuSubItem->addGroup(QStringLiteral("Maintenance"));
    ToolsCompanyGroup = ToolsMenuSubItem->addGroup(QStringLiteral("Company Settings"));
    ToolsOthersGroup = ToolsMenuSubItem->addGroup(QStringLiteral("Others"));
    ToolsViewsGroup = ToolsMenuSubItem->addGroup(QStringLiteral("Views"));
    auto item = [this](RibbonGroup *group, const QString &caption, int tag, QStyle::StandardPixmap icon,
                       auto handler) {
        auto *a = new QAction(standard(icon), caption, this);
        setTag(a, tag);
        // No tool runs for nobody: before the sign-in (and after a failed one) every item is off, and a
        // trigger that reaches one anyway does nothing.
        a->setEnabled(false);
        connect(a, &QAction::triggered, this, [this, a, handler] {
            if (sessionOpen_)
                handler(a);
        });
        group->addItem(a);
        // DisableToolsMenu and SetToolsMenuRights walk this list. An action added to a Tools group
        // without item() would escape both of them.
        ToolsItems.append(a);
        return a;
    };
    // The returned handler runs long after this method has ended, so the caption and class name
    // are captured by value. References to these parameters would dangle by the first click.
    auto screen = [this](const QString &caption, const QString &frmClass) {
        return [this, caption, frmClass](QAction *a) {
            ActiveMenuCaption = caption;
            CreateForm(frmClass, a, QString());
        };
    };
    // The form number is given apart from the item's tag because the two can differ: Menu Settings
    // has tag 0, which keeps it shown to everyone, yet opens its screen under form 508.
    auto tool = [this](int formNo, const QString &frmClass) {
        return [this, formNo, frmClass](QAction *a) { OpenToolScreen(formNo, frmClass, a); };
    };
    // Tags: the form number the rights check uses, 0 for none. Checking for updates installs software
    // and the consolidation switches the company, so both carry a form number of their own (510, 511).
    dxBarBtnBackup = item(ToolsMaintenanceGroup, QStringLiteral("Backup"), 501, QStyle::SP_DialogSaveButton,
                          screen(QStringLiteral("Backup"), QStringLiteral("TBackupForm")));
    dxBarBtnRestore = item(ToolsMaintenanceGroup, QStringLiteral("Restore"), 502, QStyle::SP_DialogOpenButton,
                           screen(QStringLiteral("Restore"), QStringLiteral("TRestoreForm")));
    dxBarBtnCheckUpdates = item(ToolsMaintenanceGroup, QStringLiteral("Check for Updates"), 510,
                                QStyle::SP_ArrowDown, tool(510, QStringLiteral("TMolvoUpdateExForm")));
    dxBarBtnSysMaintenance =
        item(ToolsMaintenanceGroup, QStringLiteral("System Maintenance..."), 513, QStyle::SP_DriveHDIcon,
             screen(QStringLiteral("System Maintenance"), QStringLiteral("TDataVerificationForm")));
    dxBarBtnClearSettings =
        item(ToolsMaintenanceGroup, QStringLiteral("Clear Window Settings"), 0, QStyle::SP_DialogResetButton,
             [this](QAction *) { ClearWindowSettingsClick(); });
    dxBarBtnImportData =
        item(ToolsMaintenanceGroup, QStringLiteral("Import Data"), 512, QStyle::SP_ArrowRight,
             screen(QStringLiteral("Import Data"), QStringLiteral("TImportXlsDataForm")));
    dxBarBtnNewCompany = item(ToolsCompanyGroup, QStringLiteral("New Company"), 506,
                              QStyle::SP_FileDialogNewFolder, [](QAction *) {
                                  // With no wizard hook installed the click does nothing and shows
                                  // no message.
                                  if (ShowNewCompanyWizardHook)
                                      ShowNewCompanyWizardHook();
                              });
    dxBarBtnEditCompany =
        item(ToolsCompanyGroup, QStringLiteral("Edit Company"), 507, QStyle::SP_FileDialogDetailedView,
             screen(QStringLiteral("Edit Company"), QStringLiteral("TEditCompanyForm")));
    dxBarBtnLogoff = item(ToolsOthersGroup, QStringLiteral("Log off..."), 0, QStyle::SP_DialogCancelButton,
                          [this](QAction *) { dxBarBtnLogoffClick(); });
    dxBarBtnPreferences =
        item(ToolsOthersGroup, QStringLiteral("Preferences..."), 508, QStyle::SP_FileDialogListView,
             tool(508, QStringLiteral("TSystemSettingsForm")));
    dxBarBtnReportCentral = item(ToolsOthersGroup, QStringLiteral("Report Central"), 503, QStyle::SP_FileIcon,
                                 tool(503, QStringLiteral("TReportCentralForm")));
    // The menu settings are the side menu's page of the accounts settings, under that screen's rights.
    dxBarBtnMenuSettings = item(
        ToolsOthersGroup, QStringLiteral("Menu Settings"), 0, QStyle::SP_FileDialogListView,
        [this](QAction *a) { OpenToolScreen(508, QStringLiteral("TSetupForm"), a, QStringLiteral("Menu")); });
    dxBarBtnConsolidation = item(ToolsOthersGroup, QStringLiteral("Consolidation"), 511,
                                 QStyle::SP_DirLinkIcon, tool(511, QStringLiteral("TConsolidationForm")));
    dxBarBtnYearEnd = item(ToolsOthersGroup, QStringLiteral("Year End Process"), 505,
                           QStyle::SP_MediaSkipForward, [this](QAction *) { YearEndProcessClick(); });
    dxBarBtnUserManager =
        item(ToolsOthersGroup, QStringLiteral("User Manager"), 509, QStyle::SP_DirHomeIcon, [](QAction *) {
            // The rights are worked out again at the click and for CurrentPkgCode, whereas the
            // item itself was enabled by the AC rights. PackagePopup sets that code to AC when the
            // Tools page is opened. CanView is a shared global, so it is read straight after
            // SetFormRights, before another rights check can change it.
            SetActivePackage(CurrentPkgCode);
            SetFormRights(509, CurrentPkgCode);
            if (!CanView)
                return;
            if (MainWindowServices.ShowUserManager)
                MainWindowServices.ShowUserManager(CurrentPkgCode, 0, QStringLiteral("User Manager"));
            else
                MessageDlg(ScreenNotAvailableMessage(QStringLiteral("User Manager")), mtInformation, mbOK);
        });
    dxBarBtnQuickView = item(ToolsViewsGroup, QStringLiteral("Quick View"), 516,
                             QStyle::SP_FileDialogContentsView, [this](QAction *a) { QuickViewClick(a); });
    dxBarBtnQuickView->setShortcut(QKeySequence(Qt::Key_F2));
    dxBarBtnQuickView->setShortcutContext(Qt::WindowShortcut);
    // The action is added to the form as well as to its group so that F2 works whichever ribbon
    // page is showing. While SetToolsMenuRights or DisableToolsMenu has the item disabled, the
    // shortcut does not fire either.
    addAction(dxBarBtnQuickView);
    dxBarBtnTransLog =
        item(ToolsViewsGroup, QStringLiteral("Transaction Log"), 504, QStyle::SP_FileDialogInfoView,
             screen(QStringLiteral("Transaction Log"), QStringLiteral("TTransLogForm")));
    dxBarBtnThingsToDo = item(ToolsViewsGroup, QStringLiteral("Things to do!"), 517,
                              QStyle::SP_FileDialogDetailedView, [this](QAction *) { ThingsToDoClick(); });
    dxBarBtnChangeFinYear = item(ToolsViewsGroup, QStringLiteral("Change Financial Year"), 514,
                                 QStyle::SP_ArrowBack, [this](QAction *) { SwitchCompanyYear(); });
    dxBarBtnAbout = item(ToolsViewsGroup, QStringLiteral("About"), 0, QStyle::SP_MessageBoxInformation,
                         [this](QAction *) { ShowAboutBox(this); });
}

// The one place where package items are made, for the ribbon and the side menu alike. It connects
// the click to MenuItemClick and records the item for MenuItemOfTag, so an action created another
// way would have neither. The caller still has to set the visibility and place the item in a
// group.
QAction *TMainForm::NewMenuItem(const QString &caption, int tag, const QVariant &iconId, QObject *owner) {
    // Captions such as "Profit & Loss Statement" keep their ampersand: actions read it as a mnemonic.
    auto *a = new QAction(literalAmpersands(caption), owner);
    // The action's text may hold altered ampersands, so the caption as it stands in the data is
    // kept here for code that needs the plain wording.
    a->setProperty("Caption", caption);
    setTag(a, tag);
    // A null ICONID must be caught before the conversion: toInt() turns it into 0, which is a real
    // entry, and the item would get the file icon instead of none.
    if (iconId.isValid() && !iconId.isNull())
        a->setIcon(MenuImage(iconId.toInt()));
    connect(a, &QAction::triggered, this, [this, a] { MenuItemClick(a); });
    // The list holds QPointers, which turn null by themselves when an action is deleted. It
    // therefore owns nothing, and readers have to skip null entries.
    menuItems_.append(a);
    return a;
}

// Fills the empty groups of one package from MODULES and returns how many items are visible over
// all the groups passed in. pkgFilter is the package code already quoted for the filter text, such
// as 'AC'. accept may refuse a form and may be empty; seen is told of each form that gets an item,
// even one the user may not open, but not of groups that were built earlier.
int TMainForm::PopulatePackage(const QString &package, const QString &pkgFilter,
                               const QList<SubMenu> &subMenus, const std::function<bool(int)> &accept,
                               const std::function<void(int, const QString &)> &seen) {
    // HiddenForms has to hold this package's list before the loop below tests it.
    BuildHiddenFormList(package);
    SetActivePackage(package);
    // The destructor closes the dataset on each way out, including an exception thrown while rows
    // are read.
    struct Closer {
        DataSet &ds;
        ~Closer() { ds.Close(); }
    } closer{cdsModules};
    Modules.Reopen();
    for (const SubMenu &sub : subMenus) {
        if (!sub.group->items().isEmpty())
            continue;  // built before and not cleared since
        // The filter is switched off while its text changes and on again afterwards, so the rows
        // are selected by the whole new condition. For the accounts masters the text becomes
        // PKGCODE='AC' and FORMNO > 100 and FORMNO < 200 and SHOWITEM=1. Each sub.condition must
        // therefore begin with " and ".
        cdsModules.SetFiltered(false);
        cdsModules.SetFilter(QStringLiteral("PKGCODE=") + pkgFilter + sub.condition +
                             QStringLiteral(" and SHOWITEM=1"));
        cdsModules.SetFiltered(true);
        for (cdsModules.First(); !cdsModules.Eof(); cdsModules.Next()) {
            const int formNo = cdsModules.FieldByName(QStringLiteral("FORMNO")).AsInteger();
            // A hidden or refused form gets no action at all, unlike a form the user lacks rights
            // to, which gets an invisible one below.
            if (HiddenForms.contains(formNo) || (accept && !accept(formNo)))
                continue;
            const QString caption =
                cdsModules.FieldByName(QStringLiteral("FORMDESCRIPTION")).AsString().trimmed();
            if (seen)
                seen(formNo, caption);
            QAction *a = NewMenuItem(caption, MenuTag(package, formNo),
                                     cdsModules.FieldByName(QStringLiteral("ICONID")).Value(), this);
            // The item is made even when the user may not open the screen. It then still fills its
            // group, so the group counts as built, and MenuItemOfTag can find it.
            a->setVisible(MayOpenScreen(package, formNo));
            sub.group->addItem(a);
        }
    }
    cdsModules.SetFiltered(false);
    int visible = 0;
    // Groups skipped above as already built are counted too, so a repeated call returns the full
    // number and ShowPackage does not hide a page that is still in use.
    for (const SubMenu &sub : subMenus) visible += sub.group->visibleItemCount();
    return visible;
}

void TMainForm::ShowPackage(RibbonPage *page, QAction *button, int visibleCount) {
    dxRibbon->setPageVisible(page, visibleCount > 0);
    button->setVisible(visibleCount > 0);
}

// Fills the Accounts page in two passes. Masters, reports, analysis and others go through
// PopulatePackage; Transactions has its own loop because its captions and switches come from the
// transaction-control rows. Both counts are added before ShowPackage decides on the page.
void TMainForm::PopulateACMenus() {
    // Job masters, job reports and the department analysis only with job allocation.
    static const QList<int> jobForms = {104, 105, 311, 312, 313, 320, 325, 602};
    int visible = PopulatePackage(
        QStringLiteral("AC"), QStringLiteral("'AC'"),
        {{ACMasterSubItem, QStringLiteral(" and FORMNO > 100 and FORMNO < 200")},
         {ACReportsSubItem, QStringLiteral(" and FORMNO > 300 and FORMNO < 400")},
         {ACAnalysisSubItem, QStringLiteral(" and FORMNO > 600 and FORMNO < 700")},
         {ACOthersSubItem, QStringLiteral(" and FORMNO > 400 and FORMNO < 500")}},
        [](int formNo) { return JobAllocationEnabled || !jobForms.contains(formNo); },
        [](int formNo, const QString &caption) {
            // Form 111's caption also supplies the word stored in SupplierCaption. Only the exact
            // text "Vendors" is made singular; any other caption, such as "Suppliers", is stored
            // unchanged. This runs only when the Masters group is being built.
            if (formNo == 111)
                SupplierCaption = caption == QLatin1String("Vendors") ? QStringLiteral("Vendor") : caption;
        });
    ACAnalysisSubItem->setSuppressed(isEdition({"MOLVOIS", "MOLVOIP"}));

    // Transactions come from the transaction-control rows that MODULES offers and enables.
    if (ACTransSubItem->items().isEmpty()) {
        BuildHiddenFormList(QStringLiteral("AC"));
        SetActivePackage(QStringLiteral("AC"));
        struct Closer {
            DataSet &a, &b;
            // Both datasets are closed however the block ends, an exception included.
            ~Closer() {
                a.Close();
                b.Close();
            }
        } closer{cdsModules, cdsTranCtrlL};
        // PopulatePackage closed this dataset when it returned, so it has to be opened again for
        // the lookups below.
        Modules.Reopen();
        // SHOWITEM is left out of this filter because it is tested row by row after Locate. The
        // range keeps the search to the accounts transaction forms.
        cdsModules.SetFilter(QStringLiteral("PKGCODE='AC'  and FORMNO >= 20000000"));
        cdsModules.SetFiltered(true);
        TranCtrlL.Reopen();
        for (cdsTranCtrlL.First(); !cdsTranCtrlL.Eof(); cdsTranCtrlL.Next()) {
            const QString caption =
                cdsTranCtrlL.FieldByName(QStringLiteral("TRAN_NAME_AC")).AsString().trimmed();
            const int formNo = cdsTranCtrlL.FieldByName(QStringLiteral("FORMNO")).AsInteger();
            if (caption.isEmpty() || cdsTranCtrlL.FieldByName(QStringLiteral("ENABLED")).AsInteger() != 1 ||
                cdsTranCtrlL.FieldByName(QStringLiteral("ISACTRAN")).AsInteger() != 1 ||
                HiddenForms.contains(formNo))
                continue;
            // Locate also moves cdsModules to the matching row, and both the SHOWITEM test and the
            // ICONID read below depend on that position. The order of the two tests matters:
            // without a match, the current row would belong to some other form.
            if (!cdsModules.Locate(QStringLiteral("FORMNO"), formNo) ||
                cdsModules.FieldByName(QStringLiteral("SHOWITEM")).AsInteger() != 1)
                continue;
            QAction *a = NewMenuItem(caption, MenuTag(QStringLiteral("AC"), formNo),
                                     cdsModules.FieldByName(QStringLiteral("ICONID")).Value(), this);
            a->setVisible(MayOpenScreen(QStringLiteral("AC"), formNo));
            ACTransSubItem->addItem(a);
        }
        // The dataset is shared, so the filter is switched off before the closer runs and the next
        // user does not inherit it.
        cdsModules.SetFiltered(false);
    }
    // Outside the if, so transactions built by an earlier call are counted as well.
    visible += ACTransSubItem->visibleItemCount();
    ShowPackage(AccountsMenuSubItem, btnAccounts, visible);
}

// Splits the inventory reports by number: 349 goes to Reports - Masters and 351 to Reports -
// Transactions. As in the other packages the bounds themselves are excluded.
void TMainForm::PopulateIVMenus() {
    const QString iv = QStringLiteral("'IV'");
    const int visible =
        PopulatePackage(QStringLiteral("IV"), iv,
                        {{IVMasterSubItem, QStringLiteral(" and FORMNO > 100 and FORMNO < 200")},
                         {IVReportsSubItem, QStringLiteral(" and FORMNO > 300 and FORMNO < 350")},
                         {IVReportsTransSubItem, QStringLiteral(" and FORMNO > 350 and FORMNO < 400")},
                         {IVOthersSubItem, QStringLiteral(" and FORMNO > 400 and FORMNO < 500")},
                         {IVAnalysisSubItem, QStringLiteral(" and FORMNO > 600 and FORMNO < 700")},
                         {IVTransSubItem, QStringLiteral(" and FORMNO > 20000000")}},
                        {}, {});
    IVAnalysisSubItem->setSuppressed(isEdition({"MOLVOIS", "MOLVOIP"}));
    if (isEdition({"MOLVOIP", "MOLVOI"})) {
        // The device settings are read only for these two editions; in the others the globals keep
        // the values they had. The pole display counts as enabled only for the exact value "Y", so
        // "y" or "1" leaves it off.
        ReadLocalSetting(QStringLiteral("ReceiptPrinter"), QString(), ReceiptPrinter);
        ReadLocalSetting(QStringLiteral("CashDrawer"), QString(), CashDrawer);
        ReadLocalSetting(QStringLiteral("PoleDisplayPort"), QString(), PoleDisplayPort);
        QString pole;
        ReadLocalSetting(QStringLiteral("PoleDisplay"), QString(), pole);
        PoleDisplayEnabled = pole == QLatin1String("Y");
    }
    ShowPackage(InventoryMenuSubItem, btnInventory, visible);
}

// Shipping transactions start above 20100000, not above 20000000 as in the other packages, so a
// form numbered 20000005 would get no item here.
void TMainForm::PopulateSPMenus() {
    const int visible =
        PopulatePackage(QStringLiteral("SP"), QStringLiteral("'SP'"),
                        {{SPMasterSubItem, QStringLiteral(" and FORMNO > 100 and FORMNO < 200")},
                         {SPReportsSubItem, QStringLiteral(" and FORMNO > 300 and FORMNO < 400")},
                         {SPOthersSubItem, QStringLiteral(" and FORMNO > 400 and FORMNO < 500")},
                         {SPAnalysisSubItem, QStringLiteral(" and FORMNO > 600 and FORMNO < 700")},
                         {SPTransSubItem, QStringLiteral(" and FORMNO > 20100000")}},
                        {}, [](int formNo, const QString &caption) {
                            // The caption of form 108 is kept for use elsewhere as the name of the
                            // shipping master. It is refreshed only when the Masters group is
                            // built.
                            if (formNo == 108)
                                SPMasterCaption = caption;
                        });
    ShowPackage(ShippingMenuSubItem, btnShipping, visible);
}

void TMainForm::PopulateREMenus() {
    const int visible =
        PopulatePackage(QStringLiteral("RE"), QStringLiteral("'RE'"),
                        {{REMasterSubItem, QStringLiteral(" and FORMNO > 100 and FORMNO < 200")},
                         {REReportsSubItem, QStringLiteral(" and FORMNO > 300 and FORMNO < 400")},
                         {REOthersSubItem, QStringLiteral(" and FORMNO > 400 and FORMNO < 500")},
                         {REAnalysisSubItem, QStringLiteral(" and FORMNO > 600 and FORMNO < 700")},
                         {RETransSubItem, QStringLiteral(" and FORMNO > 20000000")}},
                        {}, {});
    ShowPackage(RealEstateMenuSubItem, btnRealEstate, visible);
}

// Payroll has no analysis group, and its package code in MODULES is E, while InstalledPackages
// lists it as PY. The two codes are not interchangeable.
void TMainForm::PopulateEMenus() {
    const int visible =
        PopulatePackage(QStringLiteral("E"), QStringLiteral("'E'"),
                        {{EMasterSubItem, QStringLiteral(" and FORMNO > 100 and FORMNO < 200")},
                         {EReportsSubItem, QStringLiteral(" and FORMNO > 300 and FORMNO < 400")},
                         {EOthersSubItem, QStringLiteral(" and FORMNO > 400 and FORMNO < 500")},
                         {ETransSubItem, QStringLiteral(" and FORMNO > 20000000")}},
                        {}, {});
    ShowPackage(PayrollMenuSubItem, btnPayroll, visible);
}

// Rebuilds the side menu from its query on each call, unlike the ribbon groups, which are kept
// while they have items. The rows must arrive sorted by group, and the first row also names the
// root under which the other groups hang.
void TMainForm::PopulateSideMenu() {
    SideMenuQuery.sds.SetSQL(SideMenuSql(CurrentProgCode));
    struct Closer {
        DataSet &ds;
        ~Closer() { ds.Close(); }
    } closer{cdsSideMenu};
    // Repainting is held back while the tree is rebuilt. Both ways out below turn it on again, and
    // a new early return has to do the same or the side menu would stay frozen.
    dxNavBar1->setUpdatesEnabled(false);
    SideMenuQuery.Reopen();
    dxNavBar1->clear();
    if (cdsSideMenu.IsEmpty()) {
        dxNavBar1->setUpdatesEnabled(true);
        return;
    }
    cdsSideMenu.First();
    QString activePackage = cdsSideMenu.FieldByName(QStringLiteral("PKGCODE")).AsString();
    SetActivePackage(activePackage);
    // The first row's MENUGROUP becomes the root, and the following rows of the same group are
    // placed directly in it. The loop then starts from this same row, so its own item is not lost.
    QTreeWidgetItem *root =
        dxNavBar1->addGroup(cdsSideMenu.FieldByName(QStringLiteral("MENUGROUP")).AsString());
    root->setExpanded(true);
    QTreeWidgetItem *group = root;
    QTreeWidgetItem *activeGroup = root;
    for (; !cdsSideMenu.Eof(); cdsSideMenu.Next()) {
        const QString menuGroup = cdsSideMenu.FieldByName(QStringLiteral("MENUGROUP")).AsString();
        const QVariant iconId = cdsSideMenu.FieldByName(QStringLiteral("ICONID")).Value();
        const QIcon icon = iconId.isValid() && !iconId.isNull() ? MenuImage(iconId.toInt()) : QIcon();
        // Only the current group's caption is compared, so a group that comes back after another
        // one is created a second time. Rows in the order Reports, Masters, Reports would make two
        // entries called Reports.
        if (menuGroup != group->text(0)) {
            // Each new group goes first among the root's children.
            group = dxNavBar1->addGroup(menuGroup, icon, root, 0);
            group->setExpanded(false);
            // Transactions is recognised by its caption in the data. It is opened and selected at
            // the end; when no such group turns up, the root takes its place.
            if (menuGroup == QLatin1String("Transactions")) {
                group->setExpanded(true);
                activeGroup = group;
            }
        }
        const QString package = cdsSideMenu.FieldByName(QStringLiteral("PKGCODE")).AsString();
        const int formNo = cdsSideMenu.FieldByName(QStringLiteral("FORMNO")).AsInteger();
        // The active package is switched only when a row's package differs from the last one,
        // which spares a call for each row. It has to happen before MayOpenScreen is asked about
        // the row.
        if (package != activePackage) {
            activePackage = package;
            SetActivePackage(package);
        }
        // The tag comes from sideMenuTag and not from MenuTag, because this query can return
        // packages that the ribbon does not have, such as IP and RP.
        QAction *a = NewMenuItem(cdsSideMenu.FieldByName(QStringLiteral("FORMDESCRIPTION")).AsString(),
                                 sideMenuTag(package, formNo), iconId, this);
        a->setIcon(icon);
        a->setVisible(MayOpenScreen(package, formNo));
        dxNavBar1->addItem(group, a);
    }
    activeGroup->setExpanded(true);
    dxNavBar1->tree()->setCurrentItem(activeGroup);
    dxNavBar1->setUpdatesEnabled(true);
}

// Empties the groups so that PopulatePackage will build them again, since it skips a group that
// still has items.
void TMainForm::ClearGroups(std::initializer_list<RibbonGroup *> groups) {
    for (RibbonGroup *g : groups) {
        // The list is copied first because clearItems empties the group and the actions could no
        // longer be reached for deletion.
        const QList<QAction *> items = g->items();
        g->clearItems();
        // Deletion waits for the event loop, because the clearing may have been started by one of
        // these actions and deleting it inside its own signal would crash.
        for (QAction *a : items) a->deleteLater();
    }
    // This removes pointers whose actions are already gone. Those just passed to deleteLater still
    // exist at this point, so their entries turn null later and leave the list on a following
    // call.
    menuItems_.removeAll(nullptr);
}

void TMainForm::RebuildPayrollMenus() {
    if (!InstalledPackages.contains(QStringLiteral("PY")))
        return;
    // The groups must be emptied before PopulateEMenus, which would otherwise find them filled and
    // keep the old items.
    ClearGroups({EMasterSubItem, ETransSubItem, EReportsSubItem, EOthersSubItem});
    PopulateEMenus();
}

void TMainForm::ClearMenus() {
    // Only the groups named here are built anew by the next Populate call; a group left out keeps
    // its actions. The payroll groups are emptied by RebuildPayrollMenus.
    ClearGroups({ACMasterSubItem, ACTransSubItem, ACReportsSubItem, IVMasterSubItem, IVTransSubItem,
                 IVReportsSubItem, SPMasterSubItem, SPTransSubItem, SPReportsSubItem, REMasterSubItem,
                 RETransSubItem, REReportsSubItem});
    // The items are fetched before clear(), for the same reason as in ClearGroups.
    const QList<QAction *> side = dxNavBar1->items();
    dxNavBar1->clear();
    for (QAction *a : side) a->deleteLater();
    menuItems_.removeAll(nullptr);
}

// Greys the items out without hiding them. They stay off until SetToolsMenuRights runs again.
void TMainForm::DisableToolsMenu() {
    for (QAction *a : std::as_const(ToolsItems)) a->setEnabled(false);
}

void TMainForm::SetToolsMenuRights() {
    // The user's group in accounts, with the rights package and administrator status that go with it.
    if (PasswordForm)
        SetActivePackage(QStringLiteral("AC"));
    // CurrentGroupID is read after SetActivePackage because the group belongs to the active
    // package. Read earlier, it could still be the user's group in another one.
    const QString group = PasswordForm ? CurrentGroupID : QString();
    for (QAction *a : std::as_const(ToolsItems)) {
        // The item is turned off before the check, so if MayOpenScreen throws, it stays disabled
        // and hidden instead of keeping the previous user's state.
        a->setEnabled(false);
        a->setVisible(false);
        const int tag = tagOf(a);
        // The tests run from left to right. Tag 0, as on Log off and About, passes without a
        // rights check, the ADMINISTRATOR group passes for each tag, and for anyone else the tag
        // is the AC form number: 504 asks for the right to the Transaction Log.
        const bool allowed =
            tag == 0 || group == QLatin1String("ADMINISTRATOR") || MayOpenScreen(QStringLiteral("AC"), tag);
        a->setEnabled(allowed);
        a->setVisible(allowed);
    }
    // The bar's button of a Tools screen shows with its item.
    btnThingsToDo->setVisible(dxBarBtnThingsToDo->isVisible());
}

// Ribbon and side-menu items both arrive here, and the tag alone tells which screen to open.
// MenuTag, sideMenuTag and DecodeMenuTag therefore have to agree on the format.
void TMainForm::MenuItemClick(QObject *Sender) {
    QString package;
    int formNo = 0;
    DecodeMenuTag(tagOf(Sender), package, formNo);
    OpenScreen(package, Sender, formNo);
}

// Returns the first live item with this tag, hidden ones included, or null when there is none, so
// callers have to test the result. Ribbon and side-menu items share the list, and the one created
// first wins.
QAction *TMainForm::MenuItemOfTag(int tag) const {
    for (const QPointer<QAction> &a : menuItems_)
        if (a && tagOf(a) == tag)
            return a;
    return nullptr;
}

// Keeps CurrentPkgCode in step with the page on show. Before the sign-in it does nothing, and a
// page not listed here leaves the code as it was.
void TMainForm::PackagePopup(RibbonPage *page) {
    if (!sessionOpen_)
        return;
    if (page == AccountsMenuSubItem)
        CurrentPkgCode = QStringLiteral("AC");
    else if (page == ShippingMenuSubItem)
        CurrentPkgCode = QStringLiteral("SP");
    else if (page == RealEstateMenuSubItem)
        CurrentPkgCode = QStringLiteral("RE");
    else if (page == InventoryMenuSubItem)
        CurrentPkgCode = QStringLiteral("IV");
    else if (page == PayrollMenuSubItem)
        CurrentPkgCode = QStringLiteral("E");
    else if (page == ToolsMenuSubItem) {
        // The Tools page has no package of its own and works under accounts, the same package
        // SetToolsMenuRights uses for its checks.
        CurrentPkgCode = QStringLiteral("AC");
        try {
            // Year end is checked again each time the page opens, because the financial year may
            // have changed since the rights were set. In the latest year the right to form 505
            // decides; in an earlier year this code leaves the item as it is. An exception must
            // not escape from here, since this runs inside a Qt signal.
            if (IsLatestFinYearOfSession())
                dxBarBtnYearEnd->setEnabled(CanViewForm(505, QStringLiteral("AC")));
        } catch (const std::exception &) {
            // The item keeps the state the rights gave it.
        }
    }
}
