#include "shell/MolvoUpdateEx.h"

#include "platform/sys/Files.h"
#include "platform/sys/UpdateInfo.h"
#include "platform/sys/Versions.h"
#include "platform/ui/WaitWindow.h"
#include "shell/StartupSettings.h"
#include "shell/WinUtils.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LoginDat.h"

#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStyle>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

// Dotted versions, field by field as numbers; a missing field counts as 0.
int compareVersions(const QString &a, const QString &b) {
    const QStringList x = a.trimmed().split(QLatin1Char('.'));
    const QStringList y = b.trimmed().split(QLatin1Char('.'));
    for (int i = 0; i < qMax(x.size(), y.size()); ++i) {
        const qint64 p = i < x.size() ? x[i].toLongLong() : 0;
        const qint64 q = i < y.size() ? y[i].toLongLong() : 0;
        if (p != q)
            return p < q ? -1 : 1;
    }
    return 0;
}

bool isHttp(const QUrl &url) {
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

QString fileVersion(const QString &file) {
    ExeVersionData data;
    try {
        SysVersions::readVersionData(file, data);
    } catch (const std::exception &) {
        return {};
    }
    return data.FileVersion;
}

QString updatesFolder() {
    return SysFiles::joinPath(SharedFolder, QStringLiteral("Updates"));
}

// A downloaded program waits for the updater under the program's own name, with its update information,
// in a folder of the program folder: the updater puts a file of that name in the program folder.
QString downloadFolder(const QString &programFolder) {
    return SysFiles::joinPath(programFolder, CurrentProgCode + QLatin1Char('_'));
}

QString downloadFile(const QString &programFolder, const QString &programFile) {
    return SysFiles::joinPath(downloadFolder(programFolder), QFileInfo(programFile).fileName());
}

}  // namespace

QString UpdateInfoFileName(const QString &edition) {
    static const QList<QPair<QString, QString>> files = {
        {QStringLiteral("MOLVOA"), QStringLiteral("molvoa1.inf")},
        {QStringLiteral("MOLVOI"), QStringLiteral("molvoi1.inf")},
        {QStringLiteral("MOLVOR"), QStringLiteral("molvor1.inf")},
        {QStringLiteral("MOLVORP"), QStringLiteral("molvorp1.inf")},
        {QStringLiteral("MOLVOS"), QStringLiteral("molvos1.inf")},
        {QStringLiteral("MOLVOSP"), QStringLiteral("molvosp1.inf")},
    };
    for (const auto &f : files)
        if (f.first == edition)
            return f.second;
    return {};
}

QUrl UpdateInfoAddress(const QString &serverUrl, const QString &fileName) {
    if (serverUrl.trimmed().isEmpty() || fileName.isEmpty())
        return {};
    QString folder = serverUrl.trimmed();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QUrl base(folder);
    if (!isHttp(base))
        return {};
    return base.resolved(QUrl(fileName));
}

bool ParseUpdateInfo(const QByteArray &text, const QUrl &infoAddress, TUpdateInfo &info, QString &error) {
    UpdateInfoValues values;
    info = TUpdateInfo();
    if (!SysUpdateInfo::parse(text, values, error))
        return false;
    info.Version = values.Version;
    info.Sha256 = values.Sha256;
    info.File = infoAddress.resolved(QUrl(values.File));
    if (!isHttp(info.File)) {
        error = QStringLiteral("The update file %1 is not an http or https address.").arg(values.File);
        return false;
    }
    return true;
}

TAppUpdater::TAppUpdater(QObject *parent) : QObject(parent) {}

void TAppUpdater::log(const QString &line) {
    if (LogFile.isEmpty())
        return;
    QFile f(LogFile);
    if (!f.open(QIODevice::Append | QIODevice::Text))
        return;
    QTextStream(&f) << QDateTime::currentDateTime().toString(Qt::ISODate) << ' ' << line << '\n';
}

bool TAppUpdater::fetch(const QUrl &url, QByteArray &body, bool progress) {
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(TimeoutMs);
    QNetworkReply *reply = manager.get(request);
    const QString name = QFileInfo(url.path()).fileName();
    if (progress)
        connect(reply, &QNetworkReply::downloadProgress, this,
                [this, name](qint64 done, qint64 total) { emit fileProgress(name, done, total); });
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        LastError = QStringLiteral("%1: %2").arg(url.toString(QUrl::RemoveUserInfo),
                                                 reply->error() != QNetworkReply::NoError
                                                     ? reply->errorString()
                                                     : QStringLiteral("HTTP status %1").arg(status));
        reply->deleteLater();
        return false;
    }
    body = reply->readAll();
    reply->deleteLater();
    return true;
}

bool TAppUpdater::NewVersionAvailable() {
    InfoRead = false;
    LastError.clear();
    if (UpdateInfoUrl.isEmpty())
        return false;
    QByteArray text;
    if (!fetch(UpdateInfoUrl, text, false)) {
        log(QStringLiteral("update information not read: ") + LastError);
        return false;
    }
    if (!ParseUpdateInfo(text, UpdateInfoUrl, Info, LastError)) {
        log(QStringLiteral("update information refused: ") + LastError);
        return false;
    }
    InfoRead = true;
    const bool newer = LocalVersion.isEmpty() || compareVersions(Info.Version, LocalVersion) > 0;
    log(QStringLiteral("offered %1, installed %2").arg(Info.Version, LocalVersion));
    return newer;
}

bool TAppUpdater::DoUpdate() {
    LastError.clear();
    if (!InfoRead || (!LocalVersion.isEmpty() && compareVersions(Info.Version, LocalVersion) <= 0))
        return false;
    if (TargetFile.isEmpty()) {
        LastError = QStringLiteral("No place is set for the update.");
        return false;
    }
    QByteArray body;
    if (!fetch(Info.File, body, true)) {
        log(QStringLiteral("download failed: ") + LastError);
        return false;
    }
    if (QCryptographicHash::hash(body, QCryptographicHash::Sha256) != Info.Sha256) {
        LastError =
            QStringLiteral("The downloaded file %1 does not match its checksum; nothing was installed.")
                .arg(QFileInfo(Info.File.path()).fileName());
        log(LastError);
        return false;
    }
    QDir().mkpath(QFileInfo(TargetFile).absolutePath());
    // The checksum the server gave goes beside the file, first: the updater puts the file in place only
    // when its bytes match it.
    if (!SysUpdateInfo::describe(TargetFile, Info.Version, Info.Sha256, LastError)) {
        log(LastError);
        return false;
    }
    QSaveFile out(TargetFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size() || !out.commit()) {
        LastError =
            QStringLiteral("The update cannot be written to %1: %2").arg(TargetFile, out.errorString());
        log(LastError);
        return false;
    }
    QFile::setPermissions(
        TargetFile, QFile::permissions(TargetFile) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    log(QStringLiteral("installed %1 as %2").arg(Info.Version, TargetFile));
    bool allow = false;
    emit appRestart(allow);
    if (allow && Restart && !Restart(TargetFile)) {
        log(QStringLiteral("restart failed: ") + LastError);
        return false;
    }
    return true;
}

TMolvoUpdateExForm::TMolvoUpdateExForm(QWidget *parent) : QWidget(parent) {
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
    Timer1.setInterval(6000);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, &TMolvoUpdateExForm::Timer1Timer);
    connect(btnClose, &QPushButton::clicked, this, &TMolvoUpdateExForm::btnCloseClick);
    connect(lblUpdateTool, &QLabel::linkActivated, this, [this] { lblUpdateToolClick(); });
    connect(&TMSFNCAppUpdate1, &TAppUpdater::appRestart, this,
            &TMolvoUpdateExForm::TMSFNCAppUpdate1AppRestart);
    connect(&TMSFNCAppUpdate1, &TAppUpdater::fileProgress, this,
            &TMolvoUpdateExForm::TMSFNCAppUpdate1FileProgress);
    FormCreate();
}

void TMolvoUpdateExForm::FormCreate() {
    FLastFile.clear();
    const QString leftOver = downloadFolder(ProgramFolder);
    if (QFileInfo(leftOver).isDir())
        QDir(leftOver).removeRecursively();
    const QString log = SysFiles::joinPath(TempFolder.isEmpty() ? QDir::tempPath() : TempFolder,
                                           QStringLiteral("MolvoUpdate.log"));
    TMSFNCAppUpdate1.UpdateInfoUrl = UpdateInfoAddress(UpdateServerUrl, UpdateInfoFileName(CurrentProgCode));
    GetExeVersion(TMSFNCAppUpdate1.LocalVersion);
    TMSFNCAppUpdate1.TargetFile = downloadFile(ProgramFolder, ProgramFile);
    TMSFNCAppUpdate1.LogFile = log;
    TMSFNCAppUpdate1.Restart = [this](const QString &downloaded) {
        // The updater replaces the running program with the download and starts it again.
        const QString shared = SysFiles::joinPath(updatesFolder(), UpdaterFileName);
        const QString local = SysFiles::joinPath(ProgramFolder, UpdaterFileName);
        const QString updater = SysFiles::fileIsPresent(shared) ? shared : local;
        if (!SysFiles::fileIsPresent(updater)) {
            TMSFNCAppUpdate1.LastError =
                QStringLiteral("The updater %1 was not found; the update waits in %2.")
                    .arg(UpdaterFileName, downloaded);
            return false;
        }
        if (!StartProgram(updater, {QStringLiteral("2"), downloaded, ProgramFolder + QLatin1Char('/')})) {
            TMSFNCAppUpdate1.LastError = QStringLiteral("The updater %1 could not be started.").arg(updater);
            return false;
        }
        RequestTerminate();
        return true;
    };
    TMSFNCAppUpdate2.UpdateInfoUrl = UpdateInfoAddress(UpdateServerUrl, QStringLiteral("MolvoUpdate.inf"));
    TMSFNCAppUpdate2.LogFile = log;
    Timer1.start();
}

void TMolvoUpdateExForm::Timer1Timer() {
    Timer1.stop();
    StatusMemo->clear();
    TMSFNCAppUpdate1.TargetFile = downloadFile(ProgramFolder, ProgramFile);
    const QString local = SysFiles::joinPath(ProgramFolder, UpdaterFileName);
    const QString shared = SysFiles::joinPath(updatesFolder(), UpdaterFileName);
    if (QFile::exists(local) && QFile::exists(shared)) {
        const QString localVersion = FourDigitVersion(fileVersion(local));
        const QString sharedVersion = FourDigitVersion(fileVersion(shared));
        if (sharedVersion.toLongLong() < localVersion.toLongLong()) {
            QFile::remove(shared);
            QFile::copy(local, shared);
        }
        QFile::remove(local);
    }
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
    btnClose->setEnabled(true);
}

void TMolvoUpdateExForm::TMSFNCAppUpdate1AppRestart(bool &allow) {
    StatusMemo->appendPlainText(QStringLiteral("Restarting application"));
    allow = true;
}

void TMolvoUpdateExForm::TMSFNCAppUpdate1FileProgress(const QString &fileName, qint64 pos, qint64 size) {
    if (fileName != FLastFile) {
        FLastFile = fileName;
        ProgressBar1->setValue(0);
        ProgressBar1->setMaximum(int(size & 0x7fffffff));
    }
    if (size > 0 && ProgressBar1->maximum() != int(size & 0x7fffffff))
        ProgressBar1->setMaximum(int(size & 0x7fffffff));
    ProgressBar1->setValue(int(pos & 0x7fffffff));
}

void TMolvoUpdateExForm::lblUpdateToolClick() {
    WaitCursor wait;
    const QString shared = SysFiles::joinPath(updatesFolder(), UpdaterFileName);
    TMSFNCAppUpdate2.LocalVersion = QFile::exists(shared) ? fileVersion(shared) : QString();
    TMSFNCAppUpdate2.TargetFile = shared;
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
    if (watched == StatusMemo->viewport() && event->type() == QEvent::MouseButtonRelease &&
        btnClose->isEnabled()) {
        btnCloseClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
