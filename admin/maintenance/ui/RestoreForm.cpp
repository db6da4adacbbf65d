/*
 * Drives the restore of the open company's database from a chosen backup through the wizard's
 * three steps. The path and the reason are kept only in their edit controls: the settings page
 * fills them, EnterSummary refuses to go on without them, and RunWork and the methods it calls
 * read them again. RunWork calls CheckBackupFile before RunRestore, which gets the security code
 * and a confirmation before it closes the connections and replaces the data. After a success come
 * the log entry, the message and Restart, in that order.
 */
#include "admin/maintenance/ui/RestoreForm.h"

#include "admin/maintenance/BackupSet.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/WaitWindow.h"
#include "shell/Main.h"
#include "shell/core/Connections.h"
#include "shell/core/DataChain.h"
#include "shell/core/Errors.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/LoginDat.h"
#include "shell/core/SessionState.h"

#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeView>
#include <QVBoxLayout>

TRestoreForm::TRestoreForm(QWidget *parent) : TWizardForm(parent) {
    setObjectName(QStringLiteral("TRestoreForm"));
    setWindowTitle(QStringLiteral("Data Restore"));
    setWelcomeText(
        QStringLiteral("This wizard puts a backup of the company in place of its database.\n"
                       "The backup is checked first; the company is left as it is when the "
                       "backup is damaged."));
    lblFile = new QLabel(QStringLiteral("Backup File Path"));
    settingsPage()->addWidget(lblFile);
    // addFileRow also creates the "..." button and stores it in cxbtnFilepath, so this must run
    // before the button is connected below.
    cxmemFileDPath = addFileRow(cxbtnFilepath);
    settingsPage()->addWidget(new QLabel(QStringLiteral("Enter reason for database restore")));
    cxMemoReason = new QPlainTextEdit;
    cxMemoReason->setObjectName(QStringLiteral("cxMemoReason"));
    // Tab leaves the memo instead of inserting a tab character, so the keyboard can go on to Next.
    cxMemoReason->setTabChangesFocus(true);
    settingsPage()->addWidget(cxMemoReason);

    // Cancel gives nullopt, but OK on an empty box gives an empty string. AskSecurityCode gives up
    // on the first and treats the second as an entry to compare.
    InputBox = [this](const QString &caption, const QString &prompt) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, QString(), &ok);
        if (!ok)
            return std::nullopt;
        return text;
    };
    Restart = []() {
        if (MainForm) {
            if (MainForm->RestartProgram)
                MainForm->RestartProgram();
            MainForm->close();
        }
    };
    connect(cxbtnFilepath, &QPushButton::clicked, this, [this]() {
        QFileDialog chooser(this, QStringLiteral("Backup File to Restore"), ChooserFolder(),
                            QStringLiteral("Firebird Backup File (*.fbk *.zip)"));
        chooser.setFileMode(QFileDialog::ExistingFile);
        // The tree view looked up below exists only in Qt's own dialog; a native one has no child
        // widgets to find.
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        chooser.resize(980, 560);  // the archives' names, sizes and dates in full
        if (auto *list = chooser.findChild<QTreeView *>())
            list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty())
            SetBackupFile(chooser.selectedFiles().first());
    });
    InitRestoreWizard();
}

// With "D:/Data/a.zip" chosen this gives "D:/Data"; with no file chosen the "Backup" local setting
// is handed to DefaultBackupFolder, which decides.
QString TRestoreForm::ChooserFolder() const {
    if (!cxmemFileDPath->text().isEmpty())
        return QFileInfo(cxmemFileDPath->text()).path();
    QString last;  // where the backups are written
    ReadLocalSetting(QStringLiteral("Backup"), QString(), last);
    return backup::DefaultBackupFolder(last);
}

void TRestoreForm::InitRestoreWizard() {
    ResetWizard();
    setWindowTitle(QStringLiteral("Restore Database "));
}

void TRestoreForm::SetBackupFile(const QString &path) {
    cxmemFileDPath->setText(path.trimmed());
    lblFile->setText(QStringLiteral("Restore from file:"));
}

QString TRestoreForm::reason() const {
    return cxMemoReason->toPlainText().trimmed();
}

// Runs on Next from the welcome page only, so coming back from the summary keeps the chosen file,
// while going back to the welcome page and forward again clears it. The reason is kept in both
// cases.
void TRestoreForm::EnterSettings() {
    cxmemFileDPath->clear();
}

// Both checks come before the first log line: a raised error leaves the wizard on the settings
// page with nothing added to the log.
void TRestoreForm::EnterSummary() {
    if (cxmemFileDPath->text().isEmpty())
        throw InitError(QStringLiteral("Database file to Restore not selected"));
    if (reason().isEmpty())
        throw InitError(QStringLiteral("Please enter the reason for database restore"));
    AddLogLine(QStringLiteral("Restore Settings.."));
    AddLogLine(QStringLiteral("Backup File Path:") + cxmemFileDPath->text());
    AddLogLine(
        QStringLiteral("Data File Path:") +
        (AppConnections.FDConnection1 ? AppConnections.FDConnection1->target().attachString() : QString()));
    AddLogLine(QStringLiteral("***********************************************"));
    AddLogLine(QStringLiteral("Preparing for data restore."));
}

bool TRestoreForm::CheckBackupFile() {
    if (cxmemFileDPath->text().isEmpty()) {
        MessageDlg(QStringLiteral("Backup file path found empty."), mtError, mbOK);
        return false;
    }
    if (!backup::BackupMatchesCompany(cxmemFileDPath->text(), CurrentCompCode)) {
        // RunWork has disabled Cancel and returns without closing the form when this check fails,
        // so the button is given back here as the way out.
        bbtnCancel->setText(QStringLiteral("Close"));
        bbtnCancel->setEnabled(true);
        MessageDlg(QStringLiteral("Invalid backup file.\rCompany code mismatch."), mtError, mbOK);
        return false;
    }
    return true;
}

bool TRestoreForm::AskSecurityCode() {
    // Taken once before the loop, so the prompt and the comparison use the same number even if
    // midnight passes while the box is open.
    const int code = backup::DailySecurityCode(QDate::currentDate());
    for (;;) {
        const std::optional<QString> entered =
            InputBox(QStringLiteral("Security Code"), QStringLiteral("Enter Security Code: (%1)").arg(code));
        if (!entered)
            return false;
        // Text that is not a number converts to 0. With a code of 412, "412" and "0412" pass,
        // while "41x" becomes 0 and the box is shown again.
        if (entered->trimmed().toInt() == code)
            return true;
        MessageDlg(QStringLiteral("Security Code: %1").arg(code), mtInformation, mbOK);
    }
}

// Returns true only when the database has been replaced. A cancelled code, a declined confirmation
// and a failed restore all give false, and RunWork ends the same way for each.
bool TRestoreForm::RunRestore() {
    if (!AskSecurityCode())
        return false;
    const QString file = cxmemFileDPath->text();
    if (MessageDlg(
            QStringLiteral("Are you sure you want to restore data due to the following reason!\nReason: ") +
                reason() + QStringLiteral("\n") +
                QStringLiteral("Your database will be rolled back to the data stored in the backup file") +
                QStringLiteral("\n") + QFileInfo(file).fileName(),
            mtConfirmation, mbYesNo) != mrYes)
        return false;
    if (!AppConnections.FDConnection1) {
        MessageDlg(QStringLiteral("Database Restore Failed"), mtError, mbOK);
        return false;
    }
    // The connection's parameters are fetched before CloseDatabasesHandler runs, because the
    // restore needs them once the connections are closed.
    DbConnectParams company;
    try {
        company = AppConnections.FDConnection1->params();
    } catch (const MolvoError &e) {
        MessageDlg(e.message(), mtError, mbOK);
        return false;
    }
    WaitCursor wait;
    if (CloseDatabasesHandler)
        CloseDatabasesHandler();
    try {
        // Progress lines go to the wizard's log; AddLogLine processes paint events but no user
        // input, so the list can repaint during the restore without letting a click in.
        backup::RestoreCompanyDatabase(file, company, [this](const QString &line) { AddLogLine(line); });
    } catch (const backup::BackupError &e) {
        AddLogLine(e.message());
        MessageDlg(QStringLiteral("Database Restore Failed") + QStringLiteral("\n") + e.message(), mtError,
                   mbOK);
        return false;
    }
    return true;
}

// Called by Next on the last page, which has already disabled Next and Back. The empty-reason exit
// therefore enables both again, and it comes before Cancel is disabled.
void TRestoreForm::RunWork() {
    if (reason().isEmpty()) {
        bbtnNext->setEnabled(true);
        bbtnBack->setEnabled(true);
        MessageDlg(QStringLiteral("Please enter the reason for database restore"), mtInformation, mbOK);
        return;
    }
    // With Cancel disabled, Escape and the window's own close do nothing either, so the wizard
    // cannot be dismissed while the restore runs.
    bbtnCancel->setEnabled(false);
    AddLogLine(QString());
    AddLogLine(QStringLiteral("Restoring Data ..."));
    if (!CheckBackupFile())
        return;
    const bool restored = RunRestore();
    if (restored) {
        // The database is restored; a log entry that cannot be written does not undo that.
        backup::LogRestore(DirectConnection(), reason());
        MessageDlg(QStringLiteral("Database Restore Finished Succesfully.\rClick OK to restart application"),
                   mtInformation, mbOK);
        if (Restart)
            Restart();
    }
    AddLogLine(QStringLiteral("******************E N D*************************"));
    // Reached after a success, a refusal or a failure alike. Closing emits closed, which ends the
    // modal loop; the form itself is freed only after that loop has returned.
    close();
}

void ShowRestoreForm(int mode) {
    if (CloseDatabasesHandler)
        CloseDatabasesHandler();
    if (MainForm)
        MainForm->setProperty("Tag", mode);
    auto form = std::make_unique<TRestoreForm>();
    // The constructor ends with InitRestoreWizard, which sets another title. This one must be set
    // before ExecWizardModal, which copies the form's title to its window.
    form->setWindowTitle(QStringLiteral("Data Restore"));
    ExecWizardModal(std::move(form), MainForm);
}
