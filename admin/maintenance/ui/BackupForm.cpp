/*
 * Runs the backup wizard: it gathers a destination and options, has the backup module write the
 * archive and, if asked, uploads what was written to Dropbox. InitBackupWizard fills the controls
 * from the local settings, RunWork turns them into a request and blocks until the backup returns,
 * and finish reports the outcome. SaveBackupChoices writes back the settings InitBackupWizard
 * reads, after a successful backup and again when the window closes. The progress lines and the
 * upload run as callbacks inside the backup call.
 */
#include "admin/maintenance/ui/BackupForm.h"

#include "admin/maintenance/BackupSet.h"
#include "admin/maintenance/CloudDrive.h"
#include "platform/data/ExceptionText.h"
#include "platform/ui/MessageDlg.h"
#include "shell/core/Connections.h"
#include "shell/core/DataChain.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/SessionState.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <memory>

namespace {

// Empty while no company is open, so the summary can still be shown; RunWork is where a missing
// connection is refused.
QString companyDatabaseText() {
    return AppConnections.FDConnection1 ? AppConnections.FDConnection1->target().attachString() : QString();
}

}  // namespace

TBackupForm::TBackupForm(QWidget *parent) : TWizardForm(parent) {
    setObjectName(QStringLiteral("TBackupForm"));
    setWindowTitle(QStringLiteral("Data Backup"));
    setWelcomeText(
        QStringLiteral("This wizard writes a backup of the company's database into a dated "
                       "archive.\nClick Next to choose where the backup goes."));

    settingsPage()->addWidget(new QLabel(QStringLiteral("Backup file")));
    cxmemFileDPath = addFileRow(cxbtnFilepath);
    chkReports = new QCheckBox(QStringLiteral("Include Reports and System Files"));
    settingsPage()->addWidget(chkReports);
    cbDropbox = new QCheckBox(QStringLiteral("Backup to Dropbox"));
    cbDropbox->setObjectName(QStringLiteral("cbDropbox"));
    settingsPage()->addWidget(cbDropbox);
    settingsPage()->addStretch();
    // Kept in a member because RunWork passes it to the cloud connection, which may need the
    // user's browser.
    OpenBrowser = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    lblStatus = new QLabel;
    layout()->addWidget(lblStatus);

    connect(cxbtnFilepath, &QPushButton::clicked, this, [this]() {
        const QString file = QFileDialog::getSaveFileName(this, QString(), cxmemFileDPath->text(),
                                                          QStringLiteral("Backup archive (*.zip)"));
        // Cancelling the chooser returns an empty name, and the path already in the field must
        // survive that.
        if (!file.isEmpty())
            cxmemFileDPath->setText(file);
    });
    // Comes last because it writes into the controls created above.
    InitBackupWizard();
}

void TBackupForm::InitBackupWizard() {
    ResetWizard();
    setWindowTitle(QStringLiteral("Creating Database Backup Wizard "));
    QString last;
    // The stored value is the whole file path of the last choice, not a folder;
    // DefaultBackupFolder derives the folder from it. The file name is built anew below with
    // today's date.
    ReadLocalSetting(QStringLiteral("Backup"), QString(), last);
    const QString folder = backup::DefaultBackupFolder(last);
    QString reports;
    ReadLocalSetting(QStringLiteral("BackupReports"), QStringLiteral("Y"), reports);
    // Anything but "N" ticks the box, so a computer without the setting starts with reports
    // included.
    chkReports->setChecked(reports != QLatin1String("N"));
    // The Dropbox choice is not among the saved settings; it has to be ticked again after each
    // reset.
    cbDropbox->setChecked(false);
    bool cloud = false;
    try {
        cloud = ReadCompanyCloud(AcctDataConnection()).enabled;
    } catch (const std::exception &) {
        cloud = false;  // no company open: nothing to offer
    }
    cbDropbox->setVisible(cloud);
    // Company code "01" on 5 March 2025 gives "01_20250305.zip" in the folder found above.
    cxmemFileDPath->setText(QDir(folder).filePath(CurrentCompCode + QLatin1Char('_') +
                                                  QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                                                  QStringLiteral(".zip")));
}

// "D:/Backup/01_20250305.zip" gives "D:/Backub"; a bare file name gives ".", the current
// directory. An empty field stays empty so that RunWork can tell it from a folder that does not
// exist. The request receives this folder, not the file name.
QString TBackupForm::DestinationFolder() const {
    const QString text = cxmemFileDPath->text().trimmed();
    return text.isEmpty() ? QString() : QFileInfo(text).path();
}

// Nothing to fill on entry: InitBackupWizard has set the controls already, and doing it here would
// overwrite the user's changes when he steps back.
void TBackupForm::EnterSettings() {}

void TBackupForm::EnterSummary() {
    AddLogLine(QStringLiteral("Database file:") + companyDatabaseText());
    AddLogLine(QStringLiteral("Backup file path:") + cxmemFileDPath->text());
    AddLogLine(QStringLiteral("Report folder path:") + ReportsFolder);
    AddLogLine(QStringLiteral("Backup file path:") + DestinationFolder());
    AddLogLine(QStringLiteral("***********************************************"));
}

// The connection and the folder are checked before anything is locked or started, so an early
// return leaves the wizard usable for another try.
void TBackupForm::RunWork() {
    AddLogLine(QString());
    AddLogLine(QStringLiteral("Executing Backup ..."));
    backup::BackupRequest request;
    request.companyCode = CurrentCompCode;
    request.destinationFolder = DestinationFolder();
    request.timesheets = TimesheetEnabled;
    request.documents = DocDatabaseEnabled;
    request.reportsAndSystem = chkReports->isChecked();
    request.sharedFolder = SharedFolder;
    request.edition = CurrentProgCode;
    try {
        if (!AppConnections.FDConnection1)
            throw MolvoError(QStringLiteral("No company is open."));
        request.companyDatabase = AppConnections.FDConnection1->params();
    } catch (const MolvoError &e) {
        MessageDlg(e.message(), mtError, mbOK);
        return;
    }
    if (request.destinationFolder.isEmpty() || !QFileInfo(request.destinationFolder).isDir()) {
        MessageDlg(request.destinationFolder.isEmpty() ? QStringLiteral("Destination path found empty.")
                                                       : QStringLiteral("Destination path not found."),
                   mtError, mbOK);
        return;
    }
    // Cancelling is barred while the backup runs; finish enables the button again, so this must
    // stay below the early returns.
    bbtnCancel->setEnabled(false);
    // Declared outside the if because the written callback holds a reference to it and is called
    // during RunBackup, after that block has ended.
    std::unique_ptr<CloudDrive> drive;
    // isHidden tells whether the box itself was hidden for want of a cloud setup. isVisible would
    // also be false merely because the settings page is not the one on show.
    if (!cbDropbox->isHidden() && cbDropbox->isChecked()) {
        const CompanyCloud company = ReadCompanyCloud(AcctDataConnection());
        drive = std::make_unique<CloudDrive>(company.key, company.secret, CloudTokensFile());
        QString why;
        // A failed connection is logged and the backup goes on; the local archive does not depend
        // on Dropbox.
        if (drive->Connect(OpenBrowser, CloudWaitMs, why))
            lblStatus->setText(QStringLiteral("Dropbox Connected"));
        else
            AddLogLine(QStringLiteral("Dropbox: ") + why);
        // Installed even when the connection failed, so the log also says at the time of writing
        // that the file was not sent. The callback returns nothing: a failed upload leaves a log
        // line and does not turn the backup into a failure.
        request.written = [this, &drive](const QString &file) {
            if (!drive->Connected()) {
                lblStatus->setText(QStringLiteral("Unable to connect to Dropbox!"));
                AddLogLine(lblStatus->text());
                return;
            }
            lblStatus->setText(QStringLiteral("Uploading Backup ") + file + QStringLiteral(" to Dropbox"));
            AddLogLine(lblStatus->text());
            QString error;
            if (!drive->Upload(file, QStringLiteral("Backup"), error))
                AddLogLine(QStringLiteral("Not uploaded: ") + error);
        };
    }
    backup::BackupResult result;
    QString error;
    try {
        // Exceptions are reduced to a text here so that finish still runs, writes the closing
        // lines and frees the button. The user then sees the general failure box first and the
        // reason in a second one.
        result = backup::RunBackup(request, [this](const QString &line) { AddLogLine(line); });
    } catch (const backup::BackupError &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = exceptionText(e);
    }
    finish(result.ok, result.summary);
    if (!error.isEmpty())
        MessageDlg(error, mtError, mbOK);
}

void TBackupForm::finish(bool ok, const QString &summary) {
    const QString text = ok ? QStringLiteral("Database Backup Finished Successfully")
                            : QStringLiteral("Database Backup Failed!");
    lblStatus->setText(text);
    AddLogLine(text);
    AddLogLine(QStringLiteral("******************E N D*************************"));
    if (ok)  // the restore's chooser starts where this backup went, the window still open or not
        SaveBackupChoices();
    if (ok)
        MessageDlg(QStringLiteral("Database Backup Finished Successfully\n") + summary, mtInformation, mbOK);
    else
        MessageDlg(QStringLiteral("Database Backup Failed"), mtError, mbOK);
    // The work is over, so the button that could have cancelled it now closes the window.
    bbtnCancel->setText(QStringLiteral("Close"));
    bbtnCancel->setEnabled(true);
}

// Stores the full path as typed, which InitBackupWizard reads back under the same keys.
void TBackupForm::SaveBackupChoices() {
    WriteLocalSetting(QStringLiteral("Backup"), cxmemFileDPath->text());
    WriteLocalSetting(QStringLiteral("BackupReports"),
                      chkReports->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
}

// Saves the choices even if no backup was run or it failed, so the next opening starts from the
// last path entered.
void TBackupForm::closeEvent(QCloseEvent *event) {
    SaveBackupChoices();
    TWizardForm::closeEvent(event);
}
