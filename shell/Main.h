#pragma once
// The main window TMainForm: it owns the three company connections and the company list, reads the
// installation's settings while it is created (LoadStartupSettings), and when it is first shown signs
// the user in and opens the company (LoginAndOpenCompany). Its parts: the ribbon of package menus built
// from MODULES and TRANCTRL for the installed packages (with the fixed Tools page), the side menu, the
// page control whose tabs host every screen (CreateForm), the status bar and the skins. Screens are
// created by class name through the screen registry. One main window per program, reached through the
// global MainForm. Main thread only.

#include "platform/data/DataSet.h"
#include "shell/AppTitle.h"
#include "shell/StartupSettings.h"
#include "shell/core/Connections.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"

#include <QMainWindow>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QProgressBar;
class QToolButton;
class Ribbon;
class RibbonGroup;
class RibbonPage;
class SideMenu;
class StatusPanels;

// The page control of the main window. Tabs of screens carry no close button (the screen closes
// itself); other tabs (report previews) may be closed from their tab.
class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget *parent = nullptr);
    // Marks a page as a screen tab: Tag, Hint (class name) and HelpKeyword (package) as the tab host
    // sets them.
    static bool isScreenTab(const QWidget *page);

protected:
    void tabInserted(int index) override;
};

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    // Tests: the start-up reads this context instead of the program's own.
    explicit TMainForm(const StartupContext &context, QWidget *parent = nullptr);
    ~TMainForm() override;

    TConnection SQLConnAcctData{QStringLiteral("SQLConnAcctData")};
    TConnection FDConnection1{QStringLiteral("FDConnection1")};
    TConnection DocConnection{QStringLiteral("DocConnection")};
    DataSet cdsCompLib;  // COMPANY_CODE (5), COMPANY_NAME (45)
    QString InvDetEntry;
    // The program's arguments after its name; given, they skip the remembered company (tests clear them).
    QStringList CommandLine;
    // Starts the program again (log off, clearing the window settings, a restore) once this window is
    // gone and its connections are closed; tests replace it.
    std::function<void()> RestartProgram;

    // Points the three connections at DatabaseLocation and CurrentCompCode; false when that failed.
    bool SetDatabase();
    // At sign-in: the new-company wizard first when no company is chosen, then SetDatabase. Shows the
    // error and returns false when that fails.
    bool SetAlias();
    // Closes SQLConnAcctData and FDConnection1 under the hourglass.
    void CloseDatabases();

    // True when start-up may go on; false when the program is ending (settings, shared folder, company).
    bool StartupSucceeded() const { return startupOk_; }
    // True once the user signed in and the company and year are open.
    bool SessionOpen() const { return sessionOpen_; }

    // ---- tab host
    // Opens the screen class in a tab, or brings the open tab of the same caption and tag to the front.
    // Caption and tag come from the sender (a ribbon or side-menu item, a button), else from
    // ActiveMenuCaption and ActiveMenuTag; prm reaches the screen as its Hint. Returns the screen, or
    // nullptr when nothing opened (a class that is not available is reported to the user).
    QWidget *CreateForm(const QString &frmClass, QObject *Sender, const QString &prm);
    // The hosted form hid (closed): its own tab is blanked, hidden and freed by the next CreateForm.
    void ProcFrmDestroy(QWidget *form);
    QWidget *CreateTab(const QString &TabCaption);
    QWidget *CheckTab(const QString &TabCaption);
    // The caption of a tab as its screen was opened with ("Profit & Loss Statement").
    QString TabCaption(int index) const;
    // Tabs shown now (the Home tab included), and how often CreateForm brought a screen to the front.
    int VisibleTabCount() const;
    int FormsOpened() const { return formsOpened_; }
    // The screen hosted in the active tab, nullptr on Home.
    QWidget *ActiveScreen() const;
    bool AllTabsSwitchable() const;
    // The rights flags of the tab in front: SetFormRights of its tag and package, so the user's group in
    // the screen's own package decides.
    void ApplyActiveTabRights();

    // ---- menus
    void PopulateACMenus();
    void PopulateIVMenus();
    void PopulateSPMenus();
    void PopulateREMenus();
    void PopulateEMenus();
    // The payroll groups emptied and built again (after a payroll setting shows or hides screens).
    void RebuildPayrollMenus();
    void PopulateSideMenu();
    void ClearMenus();
    void SetToolsMenuRights();
    void DisableToolsMenu();
    void MenuItemClick(QObject *Sender);
    // The ribbon item of a menu tag (nullptr when none was built).
    QAction *MenuItemOfTag(int tag) const;

    // ---- session
    void FormCreate();
    void FormShow();
    void FormClose();
    void Timer1Timer();
    void SetCompanyLogo();
    void RefreshReminders();
    // The workstation's dashboard at start-up ("StartupForm"), under the rights of its form.
    void OpenStartupForm(const QString &frmClass);
    void SwitchCompanyYear();
    void dxBarBtnLogoffClick();

    // ---- commands
    void btnInstancesClick();
    void SkinComboChange();
    void cmbSkinPaletteChange();
    void dxBarColorComboChange();
    void actSysQueryExecute();
    void YearEndProcessClick();
    void ClearWindowSettingsClick();
    void QuickViewClick(QObject *Sender);
    void ThingsToDoClick();
    void RefreshClick();
    void WebUpdateClick();
    void PosUpdateClick();
    // The Tools item of a form number: SetActivePackage and SetFormRights, then the screen when the
    // user may view it.
    void OpenToolScreen(int formNo, const QString &frmClass, QObject *Sender, const QString &mode = {});

    // ---- components under their given names
    Ribbon *dxRibbon = nullptr;
    RibbonPage *AccountsMenuSubItem = nullptr, *ShippingMenuSubItem = nullptr,
               *RealEstateMenuSubItem = nullptr, *InventoryMenuSubItem = nullptr,
               *PayrollMenuSubItem = nullptr, *ToolsMenuSubItem = nullptr;
    RibbonGroup *ACTransSubItem = nullptr, *ACMasterSubItem = nullptr, *ACReportsSubItem = nullptr,
                *ACAnalysisSubItem = nullptr, *ACOthersSubItem = nullptr, *ACExitGroup = nullptr;
    RibbonGroup *SPTransSubItem = nullptr, *SPMasterSubItem = nullptr, *SPReportsSubItem = nullptr,
                *SPAnalysisSubItem = nullptr, *SPOthersSubItem = nullptr;
    RibbonGroup *RETransSubItem = nullptr, *REMasterSubItem = nullptr, *REReportsSubItem = nullptr,
                *REAnalysisSubItem = nullptr, *REOthersSubItem = nullptr;
    RibbonGroup *IVTransSubItem = nullptr, *IVMasterSubItem = nullptr, *IVReportsSubItem = nullptr,
                *IVReportsTransSubItem = nullptr, *IVAnalysisSubItem = nullptr, *IVOthersSubItem = nullptr;
    RibbonGroup *ETransSubItem = nullptr, *EMasterSubItem = nullptr, *EReportsSubItem = nullptr,
                *EOthersSubItem = nullptr;
    RibbonGroup *ToolsMaintenanceGroup = nullptr, *ToolsCompanyGroup = nullptr, *ToolsOthersGroup = nullptr,
                *ToolsViewsGroup = nullptr;
    // The package buttons of the palette bar (placed on no bar), shown with their package menus.
    QAction *btnAccounts = nullptr, *btnShipping = nullptr, *btnRealEstate = nullptr, *btnInventory = nullptr,
            *btnPayroll = nullptr;
    // Tools items; the tag of each is its form number for the rights check, 0 for none.
    QAction *dxBarBtnBackup = nullptr, *dxBarBtnRestore = nullptr, *dxBarBtnCheckUpdates = nullptr,
            *dxBarBtnSysMaintenance = nullptr, *dxBarBtnClearSettings = nullptr,
            *dxBarBtnImportData = nullptr, *dxBarBtnNewCompany = nullptr, *dxBarBtnEditCompany = nullptr,
            *dxBarBtnLogoff = nullptr, *dxBarBtnPreferences = nullptr, *dxBarBtnReportCentral = nullptr,
            *dxBarBtnMenuSettings = nullptr, *dxBarBtnConsolidation = nullptr, *dxBarBtnYearEnd = nullptr,
            *dxBarBtnUserManager = nullptr, *dxBarBtnQuickView = nullptr, *dxBarBtnTransLog = nullptr,
            *dxBarBtnThingsToDo = nullptr, *dxBarBtnChangeFinYear = nullptr, *dxBarBtnAbout = nullptr;
    QList<QAction *> ToolsItems;
    // The menu bar's own buttons.
    QAction *btnThingsToDo = nullptr, *btnQuickView = nullptr, *btnCalendar = nullptr, *btnReminder = nullptr,
            *btnSync = nullptr, *btnRefresh = nullptr, *btnFullScreen = nullptr, *btnSupport = nullptr,
            *btnExit = nullptr, *btnShowHideNavBar = nullptr, *actSysQuery = nullptr;
    QComboBox *SkinCombo = nullptr;
    QComboBox *cmbSkinPalette = nullptr;
    QComboBox *dxBarColorCombo = nullptr;
    // Bar items placed on no bar: the company (tag 515) and the user.
    QAction *dxBarCompName = nullptr, *dxBarStaticUserName = nullptr;

    SideMenu *dxNavBar1 = nullptr;
    int NavBarWidth = 240;
    TPageControl *cxPgMain = nullptr;
    QWidget *cxTabSheet0 = nullptr;
    QLabel *lblModuleName = nullptr, *lblVer = nullptr, *lblCompanyName = nullptr, *imgCompanyLogo = nullptr,
           *imgProductLogo = nullptr;
    StatusPanels *dxStatusBar = nullptr;
    QToolButton *btnInstances = nullptr;
    QProgressBar *RefreshProgress = nullptr;
    QTimer Timer1;

    // The menu registry rows (MODULES), the accounts transaction list (TRANCTRL) and the side menu's
    // query, on SQLConnAcctData.
    DataChain Modules;
    DataChain TranCtrlL;
    DataChain SideMenuQuery;
    DataSet &cdsModules = Modules.cds;
    DataSet &cdsTranCtrlL = TranCtrlL.cds;
    DataSet &cdsSideMenu = SideMenuQuery.cds;

signals:
    void firstShown();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void BuildRibbon();
    void BuildToolsMenu();
    void BuildHomeTab();
    void BuildStatusBar();
    void ConnectSession();
    void ApplySessionDisplay();
    void ShowCompanyTexts();
    // One package's submenus from MODULES: each (group, range condition) pair in order.
    struct SubMenu {
        RibbonGroup *group;
        QString condition;
    };
    int PopulatePackage(const QString &package, const QString &pkgFilter, const QList<SubMenu> &subMenus,
                        const std::function<bool(int formNo)> &accept,
                        const std::function<void(int, const QString &)> &seen);
    void ShowPackage(RibbonPage *page, QAction *button, int visibleCount);
    void ClearGroups(std::initializer_list<RibbonGroup *> groups);
    QAction *NewMenuItem(const QString &caption, int tag, const QVariant &iconId, QObject *owner);
    void PackagePopup(RibbonPage *page);
    void RestoreGeometry();
    void SaveGeometry();
    // Enter moves to the next control unless the focused control keeps its own Enter.
    bool EnterMovesFocus(QWidget *focus) const;
    QWidget *SheetOf(QWidget *form) const;
    void ApplyTabRights(const QWidget *page);
    void FreeBlankTabs();
    // Nothing typed is lost: before a screen of frmClass (any screen when empty) is replaced or the
    // window closes, a screen holding unsaved changes comes to the front and is asked to close, which
    // it refuses with its own words. True when such a screen stays.
    bool KeepsUnsavedWork(const QString &frmClass = {});

    bool startupOk_ = false;
    bool shown_ = false;
    bool sessionOpen_ = false;
    bool closing_ = false;
    // The program starts again with these arguments when the window is destroyed.
    std::optional<QStringList> restartArguments_;
    int formsOpened_ = 0;
    QList<QPointer<QAction>> menuItems_;
    StartupContext context_;
    bool ownContext_ = false;
};

// What the main window's commands need of later subsystems; the program entry fills what the build
// has. A command whose service is missing tells the user that it is not available.
struct TMainWindowServices {
    std::function<bool()> ShowChangeCompanyYear;  // TChangeCompFYForm.Setup: true when confirmed
    std::function<void(int tag)> OpenYearEnd;     // the year-end procedure (tag 125)
    std::function<void(const QString &package, int formNo, const QString &caption)> ShowUserManager;
    std::function<void()> RefreshReminders;    // the scheduler datasets and their reminders
    std::function<void()> ApplyAmountFormats;  // the data modules' amount fields
    std::function<void()> SessionOpened;       // after the sign-in and after a company or year switch
};
extern TMainWindowServices MainWindowServices;

// The shell's own screens in the screen registry (transaction log, update check, system maintenance,
// release notes).
void RegisterShellScreens();
// The signed-in user is an administrator (group ADMINISTRATOR in AC, or DBA) and types his password
// again: the guard of the SQL console.
bool AdministratorConfirmsPassword();
// "The screen "<caption>" is not available in this version of Molvo."
QString ScreenNotAvailableMessage(const QString &caption);

extern TMainForm *MainForm;
// The icons of the menu items by ICONID (out of range: none).
QIcon MenuImage(int iconId);
