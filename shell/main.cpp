// Program entry of MolvoI: shows the splash, creates the application-lifetime objects in their fixed
// order (the main window first, whose creation reads the settings), enters every subsystem's screens,
// and runs the event loop until the main window closes. MOLVO_EXIT_WHEN_SHOWN=1 (tests, CI) answers
// every dialog and message by itself, reports each on stderr, and ends the program once its main window
// is up.

#include "shell/Main.h"
#include "accounts/core/AcDataMdl.h"
#include "accounts/core/Reminders.h"
#include "accounts/core/ui/AccountsCoreScreens.h"
#include "accounts/core/ui/AccountsServices.h"
#include "accounts/core/ui/ReminderWindow.h"
#include "accounts/core/ui/SearchEx.h"
#include "accounts/documents/ui/AccountsDocumentsScreens.h"
#include "admin/maintenance/ui/BalanceUpdateForms.h"
#include "admin/maintenance/ui/RestoreForm.h"
#include "admin/ui/AdminServices.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "inventory/core/IvOrderDocs.h"
#include "inventory/core/ui/InventoryScreens.h"
#include "payroll/ui/PayrollScreens.h"
#include "platform/sys/RunningCopies.h"
#include "platform/sys/Versions.h"
#include "platform/sys/Workstation.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/UiErrors.h"
#include "platform/ui/WaitWindow.h"
#include "reports/finance/FinRptDataModule.h"
#include "reports/finance/FinanceRegistration.h"
#include "reports/inventory/I_InvRptDataModule.h"
#include "reports/inventory/ui/InventoryReportScreens.h"
#include "shell/ChangeCompFY.h"
#include "shell/Documents.h"
#include "shell/Splash.h"
#include "shell/Subsystems.h"
#include "shell/SysQueryForm.h"
#include "shell/TarvenMenus.h"
#include "shell/UMPassword.h"
#include "shell/WinUtils.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/LoginDat.h"

#include <QApplication>
#include <QDialog>
#include <QProgressBar>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

// ==== Subsystem registration: one line per subsystem library, in the order of the layout ================
void RegisterSubsystems() {
    RegisterShellScreens();
    RegisterAccountsCoreScreens();
    RegisterAccountsDocumentsScreens();
    RegisterInventoryScreens();
    RegisterFinanceReportScreens();
    RegisterInventoryReportScreens();
    RegisterPayrollScreens();
    RegisterAdminServices();
    RegisterMaintenanceScreens();
    ShowRestoreHook = ShowRestoreForm;  // the maintenance screen's "Restore Data"
}
// ==========================================================================================================

void ConnectDataModules() {
    DispatchServices.ActiveTranCode = [] { return dmAccounts ? dmAccounts->AC_ActiveTranCode() : qint16(0); };
    DispatchServices.SetActiveTranCode = [](qint16 code) {
        if (dmAccounts)
            dmAccounts->SetAC_ActiveTranCode(code);
    };
    // TdmAccounts keeps the code in a plain field: the direct write and the setter are one here.
    DispatchServices.RestoreActiveTranCode = DispatchServices.SetActiveTranCode;
    DispatchServices.IsNewReceiptForm = [](int code) {
        return dmAccounts && dmAccounts->IsNewReceiptForm(code);
    };
    // The shared lookups in the refresh's order: currencies, accounts, salesmen, departments, cost
    // centres, terms; then cash and bank accounts and tags; the branches when branches are on.
    DispatchServices.RefreshAccountsLookups = [] {
        if (!dmAccounts)
            return;
        for (DataSet *ds : {&dmAccounts->cdsCurrencyL, &dmAccounts->cdsAcmasterL, &dmAccounts->cdsSalesmanL,
                            &dmAccounts->cdsDeptL, &dmAccounts->cdsCCentreL, &dmAccounts->cdsTermsL})
            ReopenDataSet(*ds);
    };
    DispatchServices.RefreshCashBankAndTags = [] {
        if (!dmAccounts)
            return;
        for (DataSet *ds : {&dmAccounts->cdsCashBankL, &dmAccounts->cdsTagsL}) ReopenDataSet(*ds);
        if (CalendarData().cdsScheduler.Active())
            CalendarData().OpenScheduler();
    };
    DispatchServices.RefreshBranches = [] {
        if (dmAccounts)
            ReopenDataSet(dmAccounts->fdqBranchL);
    };
    DispatchServices.RefreshTaxCodes = [] {
        if (dmAccounts)
            ReopenDataSet(dmAccounts->cdsTaxL);
    };
    // The quotation screen keeps its header open while it is shown: one quotation or sales order at a time.
    DispatchServices.QuotationOpen = [] {
        return I_DataModule && I_DataModule->OrderDocs().cdsQuoteMas.Active();
    };
    MainWindowServices.ShowChangeCompanyYear = ShowChangeCompanyYear;
    // Attachments: the party screen's "Documents" and the expiry reminder of a saved document.
    AccountsServices.ShowPartyDocuments = [](const QString &acCode) { ShowPartyDocuments(acCode); };
    DocumentSavedHook = [](qint32 docId) {
        if (dmAccounts) {
            dmAccounts->CheckDocExpiry(docId);
            ReminderService().Refresh();
        }
    };
    // The calendar's reminders: raised at the start of the session and whenever one falls due.
    MainWindowServices.RefreshReminders = [] { ReminderService().Refresh(); };
    // A restore or an upgrade closes the databases and lets the window paint while its tool runs: the
    // minute's reminder check would attach to the company again, and the restore would refuse it as in use
    // by others. The check waits for the next session's refresh.
    CloseDatabasesHandler = [] {
        ReminderService().Stop();
        DefaultCloseDatabases();
    };
    // The search dialogs read the accounts connection and the base decimals of the open company.
    MainWindowServices.SessionOpened = [] {
        TSearchExForm::AcctConnection = &AcctDataConnection();
        if (dmAccounts)
            TSearchExForm::BaseCurrencyDecimals = dmAccounts->AC_BaseCurrencyDecimals();
        // The document lists and download sources of the inventory screens follow the open year.
        if (I_LkpDataModule && dmAccounts)
            I_LkpDataModule->SetFinYear(dmAccounts->AC_ActiveFinYrCode());
    };
}

void InstallUiErrorReporter() {
    // A refusal inside a widget's own event is the rule's message, not a fault for the error log.
    setUiErrorReporter([](const QString &message) {
        if (!message.isEmpty())
            MessageDlg(message, mtError, mbOK, 0);
    });
}

void ReportEventLoopError(std::exception_ptr error) {
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const SilentAbort &) {
        return;
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    }
    try {
        AppendErrorLog(message);
    } catch (...) {
    }
    MessageDlg(message, mtError, mbOK, 0);
}

#ifndef MOLVO_WIRING_TEST

MOLVO_VERSION_STAMP(
    "CompanyName=Molvo Solutions\nFileDescription=Molvo Pellory\nFileVersion=" MOLVO_VERSION
    "\nInternalName=MolvoI\nOriginalFileName=MolvoI\nProductName=Molvo Pellory\nProductVersion=" MOLVO_VERSION
    "\n");

namespace {

// Errors that reach the event loop are shown and logged; a silent abort ends its operation quietly.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &) {
            ReportEventLoopError(std::current_exception());
        }
        return false;
    }
};

void say(const QString &line) {
    std::fprintf(stderr, "MolvoI: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Answers everything the start-up shows, so a smoke run never waits for a person.
void answerEverything() {
    SetMessageAnswerer([](const MessageRecord &m) {
        QString text = m.text;
        say(QStringLiteral("message: ") + text.replace(QLatin1Char('\n'), QStringLiteral("\\n")));
        return static_cast<int>(ResultOfButton(m.defaultButton));
    });
    SetFallbackDialogAnswerer([](QDialog &d) {
        say(QStringLiteral("dialog: ") + d.objectName() + QStringLiteral(" (cancelled)"));
        return static_cast<int>(QDialog::Rejected);
    });
}

}  // namespace

int main(int argc, char *argv[]) {
    TApplication app(argc, argv);
    InstallUiErrorReporter();
    QApplication::setApplicationName(QStringLiteral("MolvoI"));
    QApplication::setApplicationDisplayName(ApplicationTitle);
    QApplication::setApplicationVersion(QStringLiteral(MOLVO_VERSION));
    const bool exitWhenShown = qEnvironmentVariableIsSet("MOLVO_EXIT_WHEN_SHOWN");
    if (exitWhenShown)
        answerEverything();
    SysWorkstation::installIdleTracker();
    // The updater closes the running copies of this edition through this channel, before it replaces the
    // program file; it opens before the start-up, which may itself start the updater.
    SysRunningCopies::Listener runningCopy;
    const auto closeRequested = [] {
        RequestTerminate();
        // A request met outside an event loop (the start-up's own event processing) ends the first loop
        // that runs, as a quit message waiting in the queue would.
        if (QThread::currentThread()->loopLevel() > 0)
            return;
        auto *later = new QTimer(qApp);
        later->setInterval(20);
        QObject::connect(later, &QTimer::timeout, later, [later] {
            if (QThread::currentThread()->loopLevel() > 0) {
                later->stop();
                QCoreApplication::exit(0);
            }
        });
        later->start();
    };
    if (!runningCopy.listen(ApplicationTitle, closeRequested)) {
        try {
            AppendErrorLog(QStringLiteral("The running-copy channel is not open: ") +
                           runningCopy.errorString());
        } catch (...) {
        }
    }
    RegisterSubsystems();

    WaitCursor::begin();
    SplashForm = new TSplashForm;
    SplashForm->ProgressBar->setMaximum(100);
    SplashForm->show();

    // The singletons in their fixed order; each is held in its global. Those of subsystems that are not
    // part of this build yet have no entry.
    std::unique_ptr<TMainForm> mainForm;
    std::unique_ptr<TPasswordForm> passwordForm;
    std::unique_ptr<TdmAccounts> accounts;
    std::unique_ptr<TLoginDataMod> loginData;
    std::unique_ptr<TdmFinRpt> finRpt;
    std::unique_ptr<TI_DataModule> invData;
    std::unique_ptr<TI_LkpDataModule> invLookups;
    std::unique_ptr<TI_RptDataModule> invReports;
    const std::vector<std::function<void()>> singletons = {
        [&] { mainForm = std::make_unique<TMainForm>(); },
        [&] { PasswordForm = (passwordForm = std::make_unique<TPasswordForm>()).get(); },
        [&] { accounts = std::make_unique<TdmAccounts>(); },
        [&] { finRpt = std::make_unique<TdmFinRpt>(); },
        [&] { LoginDataMod = (loginData = std::make_unique<TLoginDataMod>()).get(); },
        [&] { invData = std::make_unique<TI_DataModule>(); },
        [&] { invLookups = std::make_unique<TI_LkpDataModule>(); },
        [&] { invReports = std::make_unique<TI_RptDataModule>(); },
    };
    for (size_t i = 0; i < singletons.size(); ++i) {
        if (singletons[i]) {
            try {
                singletons[i]();
            } catch (const std::exception &) {
                ReportEventLoopError(std::current_exception());
            }
        }
        if (i + 1 < singletons.size())
            SplashForm->StepProgress(10);
    }
    ConnectDataModules();
    WaitCursor::end();

    if (TerminateRequested() || !mainForm || !mainForm->StartupSucceeded()) {
        if (exitWhenShown)
            say(QStringLiteral("start-up ended the program"));
        SplashForm->close();
        delete SplashForm;
        SplashForm = nullptr;
        return 0;
    }

    QObject::connect(mainForm.get(), &TMainForm::firstShown, [&] {
        if (exitWhenShown)
            say(QStringLiteral("main window shown, sign-in next"));
    });
    // Shown from the event loop, so that ending the program at sign-in ends the loop too.
    QTimer::singleShot(0, mainForm.get(), [&] { mainForm->show(); });
    const int rc = app.exec();
    if (exitWhenShown)
        say(mainForm->SessionOpen() ? QStringLiteral("signed in")
                                    : QStringLiteral("ended without a session"));
    mainForm.reset();
    delete SplashForm;
    SplashForm = nullptr;
    return rc;
}

#endif
