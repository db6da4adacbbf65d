#include "shell/Main.h"

#include "platform/sys/Workstation.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/WaitWindow.h"
#include "shell/DataChain.h"
#include "shell/GlobalVars.h"
#include "shell/StartupSettings.h"
#include "shell/WinUtils.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>

TMainForm *MainForm = nullptr;
std::function<void()> MainFormShownHook;
const QString ApplicationTitle = QStringLiteral("Molvo Pellory");

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(ApplicationTitle);
    resize(1280, 800);
    statusBar();
    FieldDef code, name;
    code.name = QStringLiteral("COMPANY_CODE");
    code.size = 5;
    name.name = QStringLiteral("COMPANY_NAME");
    name.size = 45;
    cdsCompLib.FieldDefs() = {code, name};
    MainForm = this;
    AppConnections = {&SQLConnAcctData, &FDConnection1, &DocConnection};
    FormCreate();
}

TMainForm::~TMainForm()
{
    DBXTransaction.reset();
    if (AppConnections.SQLConnAcctData == &SQLConnAcctData)
        AppConnections = {};
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::FormCreate()
{
    hide();
    // Browser remoting is never active here: the window keeps its own geometry and border icons.
    WorkingDate = QDate::currentDate();
    SQLConnAcctData.Close();
    SQLConnAcctData.setTarget({});
    FDConnection1.Close();
    CurrentProgCode = QStringLiteral("MOLVOI");

    StartupContext context = DefaultStartupContext();
    context.companyList = &cdsCompLib;
    try {
        startupOk_ = LoadStartupSettings(context);
    } catch (const SilentAbort &) {
        startupOk_ = false;  // the dialog has asked the program to end
    }
    InvDetEntry = ::InvDetEntry;
    if (!startupOk_) {
        RequestTerminate();
        return;
    }
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        resize(qMin(width(), area.width()), qMin(height(), area.height()));
    }
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (shown_ || !startupOk_)
        return;
    shown_ = true;
    FormShow();
}

void TMainForm::FormShow()
{
    emit firstShown();
    if (MainFormShownHook)
        MainFormShownHook();
}

bool TMainForm::SetDatabase()
{
    try {
        const CompanyConnectionTargets t = ComputeConnectionTargets(DatabaseLocation, CurrentCompCode);
        SQLConnAcctData.setTarget(t.acctData);
        FDConnection1.setTarget(t.direct);
        DocConnection.setTarget(t.documents);
        return true;
    } catch (...) {
        return false;
    }
}

bool TMainForm::SetAlias()
{
    try {
        if (CurrentCompCode.isEmpty()) {
            if (ShowNewCompanyWizardHook)
                ShowNewCompanyWizardHook();
            // The new process signs in afresh with the company just created.
            StartProgram(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
            RequestTerminate();
            return false;
        }
        return SetDatabase();
    } catch (const std::exception &e) {
        MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK, 0);
        return false;
    }
}

void TMainForm::CloseDatabases()
{
    WaitCursor wait;
    SQLConnAcctData.Close();
    FDConnection1.Close();
}
