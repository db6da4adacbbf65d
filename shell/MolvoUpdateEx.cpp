/*
 * Checks for a newer version of the program from a small status window and installs it. The
 * constructor builds the widgets and ends in FormCreate, which sets up two updaters and starts
 * Timer1; when that fires, Timer1Timer runs the check and then enables Close. TMSFNCAppUpdate1
 * serves the program and reports through the restart and progress handlers, while TMSFNCAppUpdate2
 * serves the updater program and runs when the user clicks the link. Both log to the same file,
 * and their messages go to StatusMemo.
 */
#include "shell/MolvoUpdateEx.h"

#include "platform/sys/Files.h"
#include "platform/ui/WaitWindow.h"
#include "shell/StartupSettings.h"
#include "shell/WinUtils.h"
#include "shell/core/GlobalVars.h"

#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TMolvoUpdateExForm::TMolvoUpdateExForm(QWidget *parent) : TScreenBase(parent) {
    setObjectName(QStringLiteral("TMolvoUpdateExForm"));
    setWindowTitle(QStringLiteral("Molvo Update"));
    ProgramFile = SysFiles::programFile();
    ProgramFolder = SysFiles::programFolder();
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    Image1 = new QLabel(this);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_ArrowDown).pixmap(48, 48));
    StatusMemo = new QPlainTextEdit(this);
    StatusMemo->setReadOnly(true);
    StatusMemo->setPlainText(QStringLiteral("Please wait..."));
    // Mouse events of a text edit arrive at its viewport, so the filter has to sit there and not
    // on StatusMemo itself.
    StatusMemo->viewport()->installEventFilter(this);
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addWidget(StatusMemo, 1);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->hide();
    auto *bottom = new QHBoxLayout;
    lblUpdateTool = new QLabel(QStringLiteral("<a href=\"#\">Update Tool</a>"), this);
    lblUpdateTool->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setEnabled(false);
    bottom->addWidget(lblUpdateTool);
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    layout->addLayout(top, 1);
    layout->addWidget(ProgressBar1);
    layout->addLayout(bottom);
    // One shot after six seconds: the waiting text can be seen first, and ProgramFile and
    // ProgramFolder can still be changed before the check reads them.
    Timer1.setInterval(6000);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, &TMolvoUpdateExForm::Timer1Timer);
    connect(btnClose, &QPushButton::clicked, this, &TMolvoUpdateExForm::btnCloseClick);
    connect(lblUpdateTool, &QLabel::linkActivated, this, [this] { lblUpdateToolClick(); });
    connect(&TMSFNCAppUpdate1, &TAppUpdater::appRestart, this,
            &TMolvoUpdateExForm::TMSFNCAppUpdate1AppRestart);
    connect(&TMSFNCAppUpdate1, &TAppUpdater::fileProgress, this,
            &TMolvoUpdateExForm::TMSFNCAppUpdate1FileProgress);
    // Comes last because it reads ProgramFile and ProgramFolder and starts the timer whose handler
    // uses the widgets.
    FormCreate();
}

void TMolvoUpdateExForm::FormCreate() {
    FLastFile.clear();
    RemoveProgramDownload(ProgramFolder);
    const QString log = SysFiles::joinPath(TempFolder.isEmpty() ? QDir::tempPath() : TempFolder,
                                           QStringLiteral("MolvoUpdate.log"));
    TMSFNCAppUpdate1.UpdateInfoUrl = UpdateInfoAddress(UpdateServerUrl, UpdateInfoFileName(CurrentProgCode));
    GetExeVersion(TMSFNCAppUpdate1.LocalVersion);
    TMSFNCAppUpdate1.TargetFile = ProgramDownloadFile(ProgramFolder, ProgramFile);
    TMSFNCAppUpdate1.LogFile = log;
    // ProgramFolder is read when the callback runs, so a folder changed after FormCreate is the
    // one used.
    TMSFNCAppUpdate1.Restart = [this](const QString &downloaded) {
        // The updater replaces the running program with the download and starts it again.
        return StartProgramUpdate(downloaded, ProgramFolder, UpdaterFileName, TMSFNCAppUpdate1.LastError);
    };
    TMSFNCAppUpdate2.UpdateInfoUrl = UpdateInfoAddress(UpdateServerUrl, QStringLiteral("MolvoUpdate.inf"));
    TMSFNCAppUpdate2.LogFile = log;
    Timer1.start();
}

void TMolvoUpdateExForm::Timer1Timer() {
    Timer1.stop();
    StatusMemo->clear();
    // Worked out again, since the program or its folder may have changed after FormCreate set it.
    TMSFNCAppUpdate1.TargetFile = ProgramDownloadFile(ProgramFolder, ProgramFile);
    KeepSharedUpdaterCurrent(ProgramFolder, UpdaterFileName);
    // The order of the cases matters. An empty address is reported as a missing server only if
    // this program code has an update file name; after that any LastError is shown, so the "latest
    // version" text is left for a check that found neither a newer version nor an error.
    const bool newer = TMSFNCAppUpdate1.NewVersionAvailable();
    if (newer)
        StatusMemo->appendPlainText(QStringLiteral("New Version available"));
    else if (TMSFNCAppUpdate1.UpdateInfoUrl.isEmpty() && !UpdateInfoFileName(CurrentProgCode).isEmpty())
        StatusMemo->appendPlainText(
            QStringLiteral("No update server is set for this installation (UPDATE_URL)."));
    else if (!TMSFNCAppUpdate1.LastError.isEmpty())
        // An unreachable server is not the latest version: the user is told what failed.
        StatusMemo->appendPlainText(QStringLiteral("The update information could not be read: ") +
                                    TMSFNCAppUpdate1.LastError);
    else
        StatusMemo->appendPlainText(QStringLiteral("You are already on latest version of Molvo"));
    ProgressBar1->show();
    if (newer && !TMSFNCAppUpdate1.DoUpdate())
        StatusMemo->appendPlainText(TMSFNCAppUpdate1.LastError);
    ProgressBar1->hide();
    // Reached after a failed update too, so the user can still leave by the button or by a click
    // on the text.
    btnClose->setEnabled(true);
}

void TMolvoUpdateExForm::TMSFNCAppUpdate1AppRestart(bool &allow) {
    StatusMemo->appendPlainText(QStringLiteral("Restarting application"));
    allow = true;
}

void TMolvoUpdateExForm::TMSFNCAppUpdate1FileProgress(const QString &fileName, qint64 pos, qint64 size) {
    // A new file name restarts the bar. If the first report of a file has size 0, the maximum
    // becomes 0 and Qt shows a busy bar; a later report of 4096 out of 100000 then sets the
    // maximum to 100000 below and the value to 4096.
    if (fileName != FLastFile) {
        FLastFile = fileName;
        ProgressBar1->setValue(0);
        // QProgressBar counts in int; sizes up to 2147483647 pass the mask unchanged.
        ProgressBar1->setMaximum(int(size & 0x7fffffff));
    }
    if (size > 0 && ProgressBar1->maximum() != int(size & 0x7fffffff))
        ProgressBar1->setMaximum(int(size & 0x7fffffff));
    ProgressBar1->setValue(int(pos & 0x7fffffff));
}

void TMolvoUpdateExForm::lblUpdateToolClick() {
    WaitCursor wait;
    const QString shared = SharedUpdaterFile(UpdaterFileName);
    // Read from the file at each click, so a click after an installation compares the version now
    // on disk; with no file the local version is empty.
    TMSFNCAppUpdate2.LocalVersion = QFile::exists(shared) ? ProgramFileVersion(shared) : QString();
    TMSFNCAppUpdate2.TargetFile = shared;
    // With nothing newer and no error the click adds no line to StatusMemo.
    if (!TMSFNCAppUpdate2.NewVersionAvailable()) {
        if (!TMSFNCAppUpdate2.LastError.isEmpty())
            StatusMemo->appendPlainText(QStringLiteral("Update Tool: ") + TMSFNCAppUpdate2.LastError);
        return;
    }
    if (TMSFNCAppUpdate2.DoUpdate())
        StatusMemo->appendPlainText(
            QStringLiteral("Update Tool: version %1 installed").arg(TMSFNCAppUpdate2.Info.Version));
    else
        StatusMemo->appendPlainText(QStringLiteral("Update Tool: ") + TMSFNCAppUpdate2.LastError);
}

void TMolvoUpdateExForm::btnCloseClick() {
    close();
}

void TMolvoUpdateExForm::closeEvent(QCloseEvent *event) {
    Timer1.stop();  // a closed screen checks and installs nothing
    QWidget::closeEvent(event);
}

bool TMolvoUpdateExForm::eventFilter(QObject *watched, QEvent *event) {
    // A click on the status text closes the window, but only once Timer1Timer has enabled
    // btnClose; before that the release goes on to the text edit as usual.
    if (watched == StatusMemo->viewport() && event->type() == QEvent::MouseButtonRelease &&
        btnClose->isEnabled()) {
        btnCloseClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
