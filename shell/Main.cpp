/*
 * Runs the main window from start-up to restart. The constructor builds the controls, publishes
 * the window through global hooks and pointers, and loads the start-up settings in FormCreate. The
 * first show then queues FormShow, which signs in, opens the session and starts Timer1, whose
 * handler opens the user's start screen and closes the splash. sessionOpen_ becomes true only
 * after a successful sign-in, and closing saves state only then. The destructor withdraws the
 * hooks before the window goes and, if asked to, starts a new copy of the program.
 */
#include "shell/Main.h"

#include "platform/data/ExceptionText.h"
#include "platform/sys/UserSettings.h"
#include "platform/sys/Versions.h"
#include "platform/sys/Workstation.h"
#include "platform/ui/FitPage.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/SideMenu.h"
#include "platform/ui/Skins.h"
#include "platform/ui/StatusPanels.h"
#include "platform/ui/WaitWindow.h"
#include "shell/About.h"
#include "shell/DataVerification.h"
#include "shell/Documents.h"
#include "shell/MolvoUpdateEx.h"
#include "shell/ReportDelivery.h"
#include "shell/ScreenRegistry.h"
#include "shell/Session.h"
#include "shell/Splash.h"
#include "shell/SysQueryForm.h"
#include "shell/SystemSettings.h"
#include "shell/TarvenMenus.h"
#include "shell/TransLogForm.h"
#include "shell/UMPassword.h"
#include "shell/UserManager.h"
#include "shell/WinUtils.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/LoginDat.h"
#include "shell/core/SessionReads.h"
#include "shell/core/SessionState.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>

TMainForm *MainForm = nullptr;
TMainWindowServices MainWindowServices;
const QString ApplicationTitle = QStringLiteral("Molvo Pellory");

namespace {
// Made when first used: MolvoKey is a global of another file, whose initialisation may come later.
QString geometryKey() {
    return MolvoKey + QStringLiteral("\\TMainForm");
}

QString runningVersion() {
    QString version = SysVersions::programVersion();
    GetExeVersion(version);
    return version;
}
}  // namespace

QString ScreenNotAvailableMessage(const QString &caption) {
    return QStringLiteral("The screen \"%1\" is not available in this version of Molvo.").arg(caption);
}

// Has to run before a screen is opened by its class name, as FormShow does with the release notes
// and PresentViewResult with the PDF viewer. The handlers at the end let other code open these
// dialogs without including their headers.
void RegisterShellScreens() {
    RegisterScreen<TTransLogForm>(QStringLiteral("TTransLogForm"));
    RegisterScreen<TMolvoUpdateExForm>(QStringLiteral("TMolvoUpdateExForm"));
    RegisterScreen<TDataVerificationForm>(QStringLiteral("TDataVerificationForm"));
    RegisterScreen<TReleaseNotesForm>(QStringLiteral("TReleaseNotesForm"));
    RegisterScreen<TDocumentViewForm>(QStringLiteral("TDocumentViewForm"));
    RegisterScreen<TPDFViewerForm>(QStringLiteral("TPDFViewerForm"));
    RegisterScreen<TSysQueryForm>(QStringLiteral("TSysQueryForm"));
    RegisterScreen<TSystemSettingsForm>(QStringLiteral("TSystemSettingsForm"));
    ShowCompanySetupHandler = ShowCompanySetup;
    ShowUpgradeScriptHandler = ShowUpgradeScriptForm;
    MainWindowServices.ShowUserManager = TUMForm::UserManager;
}

TMainForm::TMainForm(QWidget *parent) : TMainForm(DefaultStartupContext(), parent) {}

TMainForm::TMainForm(const StartupContext &context, QWidget *parent)
    : QMainWindow(parent),
      Modules(QStringLiteral("Modules"), ModulesListSql),
      TranCtrlL(QStringLiteral("TranCtrlL"), TranCtrlMenuSql),
      SideMenuQuery(QStringLiteral("SideMenu"), QString()),
      context_(context) {
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(ApplicationTitle);
    resize(1280, 800);
    // The company list gets its two columns here because FormCreate, at the end of the
    // constructor, passes it on to be loaded.
    FieldDef code, name;
    code.name = QStringLiteral("COMPANY_CODE");
    code.size = 5;
    name.name = QStringLiteral("COMPANY_NAME");
    name.size = 45;
    cdsCompLib.FieldDefs() = {code, name};
    for (DataSet *ds : {&cdsModules, &cdsTranCtrlL, &cdsSideMenu}) ds->SetReadOnly(true);
    // The first argument is the program itself and is dropped; the rest goes to the sign-in in
    // FormShow.
    CommandLine = QCoreApplication::arguments().mid(1);
    // An empty list is still a set value, so the destructor starts a new copy, without arguments.
    // SetAlias passes the present arguments on instead.
    RestartProgram = [this] { restartArguments_ = QStringList(); };
    MainForm = this;
    AppConnections = {&SQLConnAcctData, &FDConnection1, &DocConnection};
    ReportPageControl = nullptr;
    BuildControls();
    ConnectSession();
    // Installed on the application, so the filter sees the events of other windows too, and the
    // destructor has to remove it.
    qApp->installEventFilter(this);
    // Last, because it uses the status bar, the connections and the company list prepared above.
    FormCreate();
}

TMainForm::~TMainForm() {
    // Set first: removing tabs below changes the current tab, and the handler for that must not
    // apply rights while the window is being taken down.
    closing_ = true;
    qApp->removeEventFilter(this);
    if (ReportPageControl == cxPgMain)
        ReportPageControl = nullptr;
    ReportFileWritten = nullptr;
    // The hosted screens go with their tabs; none of them may call back into a half-destroyed window.
    if (cxPgMain) {
        // Goes from the last tab down to index 1: with four tabs, 3, 2 and 1 are deleted. Home at
        // index 0 goes with the page control. removeTab does not delete the page, hence the
        // explicit delete.
        while (cxPgMain->count() > 1) {
            QWidget *page = cxPgMain->widget(cxPgMain->count() - 1);
            cxPgMain->removeTab(cxPgMain->count() - 1);
            delete page;
        }
    }
    // Cleared only if the global still points at this window's connections, so those of another
    // main window are left alone. MainForm is treated the same way below.
    if (AppConnections.SQLConnAcctData == &SQLConnAcctData)
        AppConnections = {};
    if (restartArguments_) {
        // An embedded database is held by one process at a time: the new copy, which opens the company
        // this one had open, starts once these connections are closed.
        for (TConnection *c : {&SQLConnAcctData, &FDConnection1, &DocConnection}) c->Close();
        if (context_.startProgram)
            context_.startProgram(context_.programFile, *restartArguments_);
    }
    if (MainForm == this)
        MainForm = nullptr;
    // These functions captured this window; left in place, the next call would reach a destroyed
    // object.
    SessionHooks = TSessionHooks();
    DispatchServices.ShowRefreshStatus = nullptr;
    DispatchServices.StepRefreshProgress = nullptr;
}

void TMainForm::BuildControls() {
    BuildRibbon();
    auto *central = new QWidget(this);
    auto *layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    dxNavBar1 = new SideMenu(central);
    dxNavBar1->setObjectName(QStringLiteral("dxNavBar1"));
    cxPgMain = new TPageControl(central);
    cxPgMain->setObjectName(QStringLiteral("cxPgMain"));
    layout->addWidget(dxNavBar1);
    layout->addWidget(cxPgMain, 1);
    setCentralWidget(central);
    BuildHomeTab();
    BuildStatusBar();
    ReportPageControl = cxPgMain;

    // Connected after the Home tab was added, since adding the first tab already emits
    // currentChanged. The index is -1 when no tab is left, which gives a null page.
    connect(cxPgMain, &QTabWidget::currentChanged, this, [this](int index) {
        // The rights always describe the screen that is now in front.
        QWidget *page = index >= 0 ? cxPgMain->widget(index) : nullptr;
        if (!page || closing_)
            return;
        ApplyTabRights(page);
    });
    // Recorded only on expanding, so NavBarWidth holds the width of the open bar and not that of
    // the collapsed strip.
    connect(dxNavBar1, &SideMenu::collapsedChanged, this, [this](bool collapsed) {
        if (!collapsed)
            NavBarWidth = dxNavBar1->expandedWidth();
    });
    // Fires once, a second after FormShow starts it, so the start screen comes after the main
    // window has settled.
    Timer1.setSingleShot(true);
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
}

void TMainForm::BuildHomeTab() {
    // Must be added as the first tab: the destructor spares index 0, and FormClose takes index 0
    // to be Home.
    cxTabSheet0 = new QWidget;
    cxTabSheet0->setObjectName(QStringLiteral("cxTabSheet0"));
    cxTabSheet0->setProperty("Tag", 0);
    cxTabSheet0->setAutoFillBackground(true);
    auto *grid = new QVBoxLayout(cxTabSheet0);
    grid->setContentsMargins(32, 32, 32, 24);
    imgCompanyLogo = new QLabel(cxTabSheet0);
    imgCompanyLogo->setObjectName(QStringLiteral("imgCompanyLogo"));
    imgCompanyLogo->setMaximumSize(240, 120);
    imgCompanyLogo->setScaledContents(false);
    lblCompanyName = new QLabel(cxTabSheet0);
    lblCompanyName->setObjectName(QStringLiteral("lblCompanyName"));
    QFont big = lblCompanyName->font();
    // Sizes follow the user's font: from 9 points the company name becomes 18 and the module name
    // below 14.4.
    big.setPointSizeF(big.pointSizeF() * 2.0);
    big.setBold(true);
    lblCompanyName->setFont(big);
    imgProductLogo = new QLabel(cxTabSheet0);
    imgProductLogo->setObjectName(QStringLiteral("imgProductLogo"));
    imgProductLogo->setPixmap(ProductLogo(72));
    lblModuleName = new QLabel(cxTabSheet0);
    lblModuleName->setObjectName(QStringLiteral("lblModuleName"));
    QFont module = lblModuleName->font();
    module.setPointSizeF(module.pointSizeF() * 1.6);
    lblModuleName->setFont(module);
    lblVer = new QLabel(cxTabSheet0);
    lblVer->setObjectName(QStringLiteral("lblVer"));
    lblVer->setForegroundRole(QPalette::PlaceholderText);
    grid->addWidget(imgCompanyLogo, 0, Qt::AlignLeft);
    grid->addWidget(lblCompanyName, 0, Qt::AlignLeft);
    grid->addStretch(1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto *product = new QVBoxLayout;
    product->addWidget(imgProductLogo, 0, Qt::AlignRight);
    product->addWidget(lblModuleName, 0, Qt::AlignRight);
    product->addWidget(lblVer, 0, Qt::AlignRight);
    bottom->addLayout(product);
    grid->addLayout(bottom);
    cxPgMain->addTab(cxTabSheet0, QStringLiteral("Home"));
}

void TMainForm::BuildStatusBar() {
    // Panel 0 holds the instances button, 1 the program and version, 2 the company, 3 the
    // financial year, 4 the user and 5 passing messages. The click handler below and
    // ShowCompanyTexts rely on these numbers.
    dxStatusBar = new StatusPanels(6, this);
    dxStatusBar->setObjectName(QStringLiteral("dxStatusBar"));
    setStatusBar(dxStatusBar);
    btnInstances = new QToolButton(this);
    btnInstances->setObjectName(QStringLiteral("btnInstances"));
    btnInstances->setText(QStringLiteral("Instances"));
    btnInstances->setAutoRaise(true);
    dxStatusBar->setWidget(0, btnInstances);
    dxStatusBar->setPanelVisible(0, false);
    RefreshProgress = new QProgressBar(this);
    RefreshProgress->setMaximumWidth(120);
    RefreshProgress->setMaximum(12);
    RefreshProgress->setTextVisible(false);
    RefreshProgress->hide();
    dxStatusBar->addPermanentWidget(RefreshProgress);
    // Captures this window, so the destructor empties it again.
    ReportFileWritten = [this](const QString &path) {
        dxStatusBar->setText(5, QStringLiteral("Saved to ") + QDir::toNativeSeparators(path));
    };
    connect(btnInstances, &QToolButton::clicked, this, &TMainForm::btnInstancesClick);
    connect(dxStatusBar, &StatusPanels::panelClicked, this, [this](int panel) {
        // Before the sign-in there is no company to switch and no user to log off, so clicks are
        // ignored.
        if (!sessionOpen_)
            return;
        if (panel == 3)
            SwitchCompanyYear();
        else if (panel == 4)
            dxBarBtnLogoffClick();
    });
}

void TMainForm::ConnectSession() {
    // The splash may already be gone, so this hook and the two after it test the pointer at each
    // call.
    SessionHooks.AdvanceSplash = [](int by) {
        if (SplashForm)
            SplashForm->StepProgress(by);
    };
    SessionHooks.HideSplash = [] {
        if (SplashForm)
            SplashForm->hide();
    };
    SessionHooks.ShowSplash = [] {
        if (SplashForm)
            SplashForm->show();
    };
    // Clears first, so that building again after a change of company does not double the entries.
    // The tools menu is disabled before its rights are applied. The accounts menus are built in
    // any case, the others only for installed packages, and the side menu comes last. The splash
    // moves by 5, 10, 10 and 5, together 30.
    SessionHooks.BuildMenus = [this] {
        ClearMenus();
        SessionHooks.AdvanceSplash(5);
        DisableToolsMenu();
        PopulateACMenus();
        SetToolsMenuRights();
        SessionHooks.AdvanceSplash(10);
        if (InstalledPackages.contains(QStringLiteral("SP")))
            PopulateSPMenus();
        if (InstalledPackages.contains(QStringLiteral("RE")))
            PopulateREMenus();
        if (InstalledPackages.contains(QStringLiteral("IV")))
            PopulateIVMenus();
        if (InstalledPackages.contains(QStringLiteral("PY")))
            PopulateEMenus();
        SessionHooks.AdvanceSplash(10);
        PopulateSideMenu();
        SessionHooks.AdvanceSplash(5);
    };
    SessionHooks.ApplyAmountFormats = [] {
        if (MainWindowServices.ApplyAmountFormats)
            MainWindowServices.ApplyAmountFormats();
    };
    SessionHooks.ShowCompanyTexts = [this] { ShowCompanyTexts(); };
    DispatchServices.ShowRefreshStatus = [this](const QString &text) {
        // repaint draws at once; an ordinary update would wait for the event loop, which a refresh
        // running on this thread does not reach.
        dxStatusBar->setText(5, text);
        dxStatusBar->repaint();
    };
    DispatchServices.StepRefreshProgress = [this](int by) {
        // Zero resets the bar and thereby hides it; other steps add up. QProgressBar ignores a
        // value beyond its maximum of 12, so a step of 5 from 10 leaves it at 10.
        if (by == 0)
            RefreshProgress->setValue(0);
        else
            RefreshProgress->setValue(RefreshProgress->value() + by);
        RefreshProgress->setVisible(RefreshProgress->value() > 0);
    };
}

void TMainForm::FormCreate() {
    hide();
    // Browser remoting is never active here: the window keeps its own geometry and border icons, and
    // the instance-count button stays hidden until a DBA signs in.
    dxStatusBar->setPanelVisible(0, WebRemoting::isActive());
    WorkingDate = QDate::currentDate();
    // The connections start closed and without a target; a database is chosen only at the sign-in.
    SQLConnAcctData.Close();
    SQLConnAcctData.setTarget({});
    FDConnection1.Close();
    SetBuildEdition();

    // A copy, so that the list pointer is set for this one call and context_ stays as it was
    // passed in.
    StartupContext context = context_;
    context.companyList = &cdsCompLib;
    try {
        startupOk_ = LoadStartupSettings(context);
    } catch (const SilentAbort &) {
        startupOk_ = false;  // the dialog has asked the program to end
    }
    InvDetEntry = ::InvDetEntry;
    // The window still exists at this point. startupOk_ stays false, which keeps showEvent from
    // starting a sign-in before the program ends.
    if (!startupOk_) {
        RequestTerminate();
        return;
    }
    RestoreGeometry();
    // The stored size may come from a larger screen: a width of 2560 on an available 1920 becomes
    // 1920.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        resize(qMin(width(), area.width()), qMin(height(), area.height()));
    }
}

void TMainForm::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // Show events come again later, for example after minimising, and must not start another
    // sign-in.
    if (shown_ || !startupOk_)
        return;
    shown_ = true;
    // On a desktop with a window frame the title bar comes on top of the size: the whole window is kept
    // on the screen once the frame is known.
    QTimer::singleShot(0, this, [this] { FitWindowFrameToScreen(this); });
    // The sign-in runs once the window is on screen, from the event loop.
    QTimer::singleShot(0, this, &TMainForm::FormShow);
}

void TMainForm::FormShow() {
    emit firstShown();
    // Receivers of firstShown may already have asked the program to end, so this is tested after
    // the signal.
    if (TerminateRequested())
        return;
    bool ok = false;
    // A SilentAbort ends the sign-in without a message, other standard exceptions are shown, and
    // all of them take the same way out below.
    try {
        ok = LoginAndOpenCompany(CommandLine);
    } catch (const SilentAbort &) {
        ok = false;
    } catch (const std::exception &e) {
        MessageDlg(exceptionText(e), mtError, mbOK, 0);
        ok = false;
    }
    if (!ok) {
        // Nothing opens while the program ends: no release notes, no start screen.
        if (SplashForm)
            SplashForm->close();
        RequestTerminate();
        return;
    }
    // From here on closing asks about unsaved work and saves the session, and the status bar
    // reacts to clicks.
    sessionOpen_ = true;
    if (MainWindowServices.SessionOpened)
        MainWindowServices.SessionOpened();
    SessionHooks.AdvanceSplash(5);
    // A version given in the start-up context wins; the program's own is looked up only when that
    // one is empty.
    const QString version = context_.runningVersion.isEmpty() ? runningVersion() : context_.runningVersion;
    lblModuleName->setText(SplashApplicationName(ApplicationTitle));
    setWindowTitle(ApplicationTitle);
    dxStatusBar->setText(1, ApplicationTitle + QStringLiteral(" Version ") + version);
    // The first three characters only: 2.5.10 is shown as 2.5 here, while the status bar has the
    // full text.
    lblVer->setText(version.left(3));
    ApplySessionDisplay();
    dxStatusBar->setPanelVisible(0, WebRemoting::isActive() || ShowInstanceCountButton);
    btnCalendar->setVisible(ShowCalendarButton);
    btnSync->setToolTip(QStringLiteral("Synchronize data"));
    btnSync->setVisible(ShowSyncButton);
    PackagePopup(dxRibbon->currentPage());
    dxBarStaticUserName->setText(CurrentUserID);
    // A login that cannot be logged is noted in the error log and does not keep the user out.
    try {
        WriteLoginLog(true);
    } catch (const std::exception &e) {
        AppendErrorLog(QStringLiteral("Login log not written: ") + QString::fromUtf8(e.what()));
    }
    SessionHooks.AdvanceSplash(10);
    RefreshLookups();
    SessionHooks.AdvanceSplash(10);
    Timer1.start();

    // Settings that carry another version than the running one bring up the release notes.
    if (SettingsVersion != version) {
        ActiveMenuCaption = QStringLiteral("Release Notes");
        CreateForm(QStringLiteral("TReleaseNotesForm"), this, QString());
    }
    QString startup;
    // The setting is kept per company and lacks the leading T: SysQueryForm stands for the class
    // TSysQueryForm. A name that no registered screen has is passed over.
    ReadLocalSubkeySetting(QStringLiteral("StartupForm"), CurrentCompCode, QString(), startup);
    if (!startup.isEmpty() && IsScreenClassRegistered(QStringLiteral("T") + startup))
        OpenStartupForm(QStringLiteral("T") + startup);
}

void TMainForm::ApplySessionDisplay() {
    const TSessionDisplay display = ReadSessionDisplay();
    // Filling a combo box selects its first entry. With signals on, that would run the skin
    // handler and replace the stored choice.
    SkinCombo->blockSignals(true);
    SkinCombo->clear();
    SkinCombo->addItems(Skins::names());
    SkinCombo->blockSignals(false);
    // Takes what is left of the program's file name: MolvoAC.exe gives CompanyAC, and plain
    // Molvo.exe gives Company. The removal is case-sensitive.
    CompanyValueName = QStringLiteral("Company") + QFileInfo(context_.programFile)
                                                       .fileName()
                                                       .remove(QStringLiteral("Molvo"))
                                                       .remove(QStringLiteral(".exe"));
    btnShowHideNavBar->setChecked(display.ShowNavBar);
    dxNavBar1->setVisible(display.ShowNavBar);
    dxNavBar1->setCollapsed(display.NavBarCollapsed);
    NavBarWidth = dxNavBar1->expandedWidth();
    // The stored choices go through the combos' own handlers, which apply and remember them. A stored
    // skin this machine does not have leaves the plain look and stays stored as it was.
    const int skin = SkinCombo->findText(display.SkinName);
    // The index is set silently and the handler called by hand below, so it runs exactly once,
    // even when the index did not change.
    SkinCombo->blockSignals(true);
    SkinCombo->setCurrentIndex(skin >= 0 ? skin : SkinCombo->findText(Skins::NoSkin));
    SkinCombo->blockSignals(false);
    if (skin >= 0) {
        SkinComboChange();
    } else {
        Skins::apply(Skins::NoSkin);
        cmbSkinPalette->clear();
        if (auto *colour = qobject_cast<QAction *>(dxBarColorCombo->property("barAction").value<QObject *>()))
            colour->setVisible(true);
    }
    // Looked up only after the skin is settled. Under the plain look the palette list was just
    // cleared, so nothing is found and the index is -1.
    const int palette = cmbSkinPalette->findText(display.SkinPaletteName);
    if (palette >= 0 && palette != cmbSkinPalette->currentIndex())
        cmbSkinPalette->setCurrentIndex(palette);  // its handler applies and remembers it
}

void TMainForm::ShowCompanyTexts() {
    lblCompanyName->setText(QStringLiteral("  ") + CompanyNameText);
    dxBarCompName->setText(CompanyBarText);
    dxStatusBar->setText(2, CompanyStatusText);
    dxStatusBar->setText(3, QStringLiteral("Financial year: ") + CompanyYearText);
    dxStatusBar->setText(4, QStringLiteral("User: ") + CurrentUserID);
    // Stays null without login data, without a logo or when the bytes are no readable picture; the
    // label is then emptied, so the logo of a previous company does not remain.
    QPixmap logo;
    if (LoginDataMod && LoginDataMod->cdsCompany.Active()) {
        if (const Field *f = LoginDataMod->cdsCompany.FindField(QStringLiteral("COMPANY_LOGO"));
            f && !f->IsNull())
            logo.loadFromData(f->AsBytes());
    }
    // Fits the logo into 240 by 120 and keeps its proportions: 600 by 200 becomes 240 by 80.
    imgCompanyLogo->setPixmap(
        logo.isNull() ? QPixmap() : logo.scaled(240, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The leading colons select the global function; without them the method would call itself without
// end.
void TMainForm::SetCompanyLogo() {
    ::SetCompanyLogo();
}

void TMainForm::Timer1Timer() {
    Timer1.stop();
    SessionHooks.AdvanceSplash(5);
    try {
        RefreshReminders();
        QString package, caption;
        int tag = 0;
        ReadStartupScreen(package, tag, caption);
        if (!package.isEmpty()) {
            // The caption and form number travel in globals, as OpenPackageScreen is given no
            // caption. They are reset afterwards, so the next screen does not inherit them.
            ActiveMenuCaption = caption;
            ActiveMenuTag = tag;
            // The stored tag is the screen's form number; an accounts edition stores "AC" as its package,
            // which opens through the accounts dispatcher rather than nothing.
            // A screen the user may not open is left closed: a start screen, not a message at every start.
            if (tag != 0 && MayOpenScreen(package, tag))
                OpenPackageScreen(package, this, tag);
            ActiveMenuCaption.clear();
            ActiveMenuTag = 0;
        }
    } catch (const std::exception &) {
        // The start screen is a convenience; the program runs without it.
    }
    // Outside the try block, so the splash also goes when the start screen could not be opened.
    if (SplashForm)
        SplashForm->close();
}

void TMainForm::OpenStartupForm(const QString &frmClass) {
    // Under the form the dispatcher opens the class by; a class no form opens, or one the user may not
    // open, is left closed.
    for (const TDispatchEntry &e : DispatchTable()) {
        // The first entry with this class decides: the loop ends there, whether or not the user
        // may open it.
        if (e.className != frmClass)
            continue;
        if (MayOpenScreen(e.package, e.formNo))
            OpenFormScreen(e.package, e.formNo, frmClass, QStringLiteral("Dashboard"), QString());
        return;
    }
}

void TMainForm::RefreshReminders() {
    if (MainWindowServices.RefreshReminders)
        MainWindowServices.RefreshReminders();
}

void TMainForm::closeEvent(QCloseEvent *event) {
    // Unsaved work can stop the closing, but only in an open session; after a failed sign-in
    // nothing stands in the way.
    if (sessionOpen_ && !closing_ && KeepsUnsavedWork()) {
        event->ignore();
        return;
    }
    FormClose();
    QMainWindow::closeEvent(event);
}

void TMainForm::FormClose() {
    Timer1.stop();
    // Closed before the start-up timer ran: the splash goes too, or it would keep the program alive.
    if (SplashForm)
        SplashForm->close();
    // Without a session there is nothing to remember, and the stored geometry and state stay
    // untouched.
    if (!sessionOpen_)
        return;
    try {
        // The window's state is collected before CloseSession, which receives it as a whole.
        TSessionCloseState state;
        state.Maximized = isMaximized();
        state.NavBarCollapsed = dxNavBar1->isCollapsed();
        state.HomeTabActive = cxPgMain->currentIndex() == 0;
        CloseSession(state);
        SaveGeometry();
    } catch (const std::exception &) {
        // The window closes whatever could not be remembered.
    }
    // A second close event then finds no session and saves nothing again.
    sessionOpen_ = false;
}

void TMainForm::RestoreGeometry() {
    const int w = int(UserSettings::readNumber(geometryKey(), QStringLiteral("Width"), 0));
    const int h = int(UserSettings::readNumber(geometryKey(), QStringLiteral("Height"), 0));
    // A missing size reads as 0 and keeps the constructor's 1280 by 800. Both sides must exceed
    // 200, so a window shrunk to a sliver does not come back that way. The maximised state is
    // restored separately.
    if (w > 200 && h > 200) {
        resize(w, h);
        move(int(UserSettings::readNumber(geometryKey(), QStringLiteral("Left"), x())),
             int(UserSettings::readNumber(geometryKey(), QStringLiteral("Top"), y())));
    }
    if (UserSettings::readString(geometryKey(), QStringLiteral("WindowState")) == QLatin1String("Maximized"))
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainForm::SaveGeometry() {
    // The rectangle of the unmaximised window, so that leaving the maximised state after the next
    // start gives a sensible size.
    const QRect g = normalGeometry();
    // The settings hold unsigned numbers. A window 8 pixels beyond the left edge has x = -8, which
    // would be stored as 4294967288; it is stored as 0.
    UserSettings::writeNumber(geometryKey(), QStringLiteral("Left"), quint32(qMax(0, g.x())));
    UserSettings::writeNumber(geometryKey(), QStringLiteral("Top"), quint32(qMax(0, g.y())));
    UserSettings::writeNumber(geometryKey(), QStringLiteral("Width"), quint32(g.width()));
    UserSettings::writeNumber(geometryKey(), QStringLiteral("Height"), quint32(g.height()));
    UserSettings::writeString(geometryKey(), QStringLiteral("WindowState"),
                              isMaximized() ? QStringLiteral("Maximized") : QStringLiteral("Normal"));
}

bool TMainForm::SetDatabase() {
    return SetCompanyDatabase(&SQLConnAcctData, &FDConnection1, &DocConnection, DatabaseLocation,
                              CurrentCompCode);
}

bool TMainForm::SetAlias() {
    try {
        // Without a company the wizard runs and the program is restarted: the arguments are only
        // noted here, and the destructor starts the new copy. The result is false then, as it is
        // after an error, so the caller does not go on with a database.
        if (CurrentCompCode.isEmpty()) {
            if (ShowNewCompanyWizardHook)
                ShowNewCompanyWizardHook();
            // The new process signs in afresh with the company just created.
            restartArguments_ = QCoreApplication::arguments().mid(1);
            RequestTerminate();
            return false;
        }
        return SetDatabase();
    } catch (const std::exception &e) {
        MessageDlg(exceptionText(e), mtError, mbOK, 0);
        return false;
    }
}

void TMainForm::CloseDatabases() {
    // Shows the busy cursor until the function returns, also when closing throws.
    WaitCursor wait;
    SQLConnAcctData.Close();
    FDConnection1.Close();
}
