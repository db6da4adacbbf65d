/*
 * Finds, downloads and stores a newer program version, then hands it to a separate updater
 * program. TAppUpdater works in two steps that share Info, InfoRead and LastError:
 * NewVersionAvailable fetches and parses the information file, and DoUpdate relies on that result
 * to download, compare the checksum and write TargetFile. Both go through fetch, which blocks in a
 * local event loop and puts the reason for a failure in LastError. The free functions work out the
 * addresses and folders, keep the shared updater current, and start it on a finished download.
 */
#include "shell/core/AppUpdate.h"

#include "platform/sys/Files.h"
#include "platform/sys/Processes.h"
#include "platform/sys/UpdateInfo.h"
#include "platform/sys/Versions.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LoginDat.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTextStream>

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

// Accepts http as well, so that UpdateInfoAddress still returns such an address and fetch can
// refuse it with a reason. An empty address would make NewVersionAvailable return false without
// one.
bool isHttp(const QUrl &url) {
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

bool isHttps(const QUrl &url) {
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

}  // namespace

QString InsecureUpdateAddressMessage(const QUrl &url) {
    // User name and password are cut from the address, because this text reaches LastError and
    // from there the log file.
    return QStringLiteral(
               "%1 is not an https address. Updates are taken only over https, from a server "
               "whose certificate is checked; ask the administrator to set an https address.")
        .arg(url.toString(QUrl::RemoveUserInfo));
}

QString UpdateInfoFileName(const QString &edition) {
    static const QList<QPair<QString, QString>> files = {
        {QStringLiteral("MOLVOA"), QStringLiteral("molvoa1.inf")},
        {QStringLiteral("MOLVOI"), QStringLiteral("molvoi1.inf")},
        {QStringLiteral("MOLVOR"), QStringLiteral("molvor1.inf")},
        {QStringLiteral("MOLVORP"), QStringLiteral("molvorp1.inf")},
        {QStringLiteral("MOLVOS"), QStringLiteral("molvos1.inf")},
        {QStringLiteral("MOLVOSP"), QStringLiteral("molvosp1.inf")},
    };
    // The comparison is exact. An edition without an entry, such as MOLVOIP, gets an empty name,
    // which UpdateInfoAddress turns into an empty address.
    for (const auto &f : files)
        if (f.first == edition)
            return f.second;
    return {};
}

QUrl UpdateInfoAddress(const QString &serverUrl, const QString &fileName) {
    if (serverUrl.trimmed().isEmpty() || fileName.isEmpty())
        return {};
    QString folder = serverUrl.trimmed();
    // Resolving a relative name replaces everything after the last slash. Without this, the folder
    // /upd and molvoi1.inf would give /molvoi1.inf instead of /upd/molvoi1.inf.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QUrl base(folder);
    if (!isHttp(base))
        return {};
    return base.resolved(QUrl(fileName));
}

bool ParseUpdateInfo(const QByteArray &text, const QUrl &infoAddress, TUpdateInfo &info, QString &error) {
    UpdateInfoValues values;
    // Cleared first, so values from an earlier call do not survive a failed parse. A refusal
    // further down can still leave info filled, so callers must go by the return value.
    info = TUpdateInfo();
    if (!SysUpdateInfo::parse(text, values, error))
        return false;
    info.Version = values.Version;
    info.Sha256 = values.Sha256;
    // A relative name lands beside the information file, while a full address replaces it
    // altogether. That is why the https check has to come after the resolving.
    info.File = infoAddress.resolved(QUrl(values.File));
    if (!isHttps(info.File)) {
        error = QStringLiteral("The update file ") + InsecureUpdateAddressMessage(info.File);
        return false;
    }
    return true;
}

TAppUpdater::TAppUpdater(QObject *parent) : QObject(parent) {}

void TAppUpdater::log(const QString &line) {
    // Logging is optional: with no file name, or a file that cannot be opened, the line is dropped
    // and the update goes on.
    if (LogFile.isEmpty())
        return;
    QFile f(LogFile);
    if (!f.open(QIODevice::Append | QIODevice::Text))
        return;
    QTextStream(&f) << QDateTime::currentDateTime().toString(Qt::ISODate) << ' ' << line << '\n';
}

// Returns only when the transfer has ended. The body is assigned on success alone; each failing
// path sets LastError and leaves the body as it was.
bool TAppUpdater::fetch(const QUrl &url, QByteArray &body, bool progress) {
    if (!isHttps(url)) {
        LastError = InsecureUpdateAddressMessage(url);
        return false;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // A redirect may only go to another https address, and every server's certificate is checked
    // against the trusted authorities: a certificate error ends the transfer, it is never ignored.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QSslConfiguration tls = request.sslConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
    // Ends a transfer on which no data moves for TimeoutMs, 60 seconds by default. The reply then
    // finishes with an error, so a silent server cannot keep the loop below waiting forever.
    request.setTransferTimeout(TimeoutMs);
    QNetworkReply *reply = manager.get(request);
    const QString name = QFileInfo(url.path()).fileName();
    if (progress)
        connect(reply, &QNetworkReply::downloadProgress, this,
                [this, name](qint64 done, qint64 total) { emit fileProgress(name, done, total); });
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Painting and network events run while clicks and key presses are held back, so the user
    // cannot start a second transfer from inside this one.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Handled apart from the other errors so that the message names the certificate as the cause.
    if (reply->error() == QNetworkReply::SslHandshakeFailedError) {
        LastError = QStringLiteral(
                        "%1: the server's certificate could not be verified (%2); nothing was "
                        "taken from it.")
                        .arg(url.toString(QUrl::RemoveUserInfo), reply->errorString());
        reply->deleteLater();
        return false;
    }
    // Only status 200 counts as success. reply->url() is the address after any redirects, so the
    // place the data really came from is checked too. The message below tests the causes in the
    // same order: a 204 without a network error reads "HTTP status 204".
    if (reply->error() != QNetworkReply::NoError || status != 200 || !isHttps(reply->url())) {
        LastError =
            QStringLiteral("%1: %2").arg(url.toString(QUrl::RemoveUserInfo),
                                         reply->error() != QNetworkReply::NoError ? reply->errorString()
                                         : status != 200 ? QStringLiteral("HTTP status %1").arg(status)
                                                         : InsecureUpdateAddressMessage(reply->url()));
        reply->deleteLater();
        return false;
    }
    body = reply->readAll();
    reply->deleteLater();
    return true;
}

bool TAppUpdater::NewVersionAvailable() {
    // Reset before anything can fail, so DoUpdate cannot act on the information of an earlier
    // check.
    InfoRead = false;
    LastError.clear();
    // LastError stays empty here, which lets a caller tell "no address set" from a failed check.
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
    // Repeats the version test, since InfoRead alone does not say that the offer is newer.
    // LastError stays empty here, as nothing was attempted.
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
    // Compares the raw digest bytes while the download is still only in memory, so a mismatch
    // leaves the disk untouched.
    if (QCryptographicHash::hash(body, QCryptographicHash::Sha256) != Info.Sha256) {
        LastError =
            QStringLiteral("The downloaded file %1 does not match its checksum; nothing was installed.")
                .arg(QFileInfo(Info.File.path()).fileName());
        log(LastError);
        return false;
    }
    // The download folder may not exist yet, and QSaveFile does not create folders.
    QDir().mkpath(QFileInfo(TargetFile).absolutePath());
    // The checksum the server gave goes beside the file, first: the updater puts the file in place only
    // when its bytes match it.
    if (!SysUpdateInfo::describe(TargetFile, Info.Version, Info.Sha256, LastError)) {
        log(LastError);
        return false;
    }
    // QSaveFile writes to a temporary file and renames it in commit. A short write or a full disk
    // therefore leaves the former TargetFile in place.
    QSaveFile out(TargetFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size() || !out.commit()) {
        LastError =
            QStringLiteral("The update cannot be written to %1: %2").arg(TargetFile, out.errorString());
        log(LastError);
        return false;
    }
    // Adds the execute bits to whatever permissions the file has; on Unix systems the program
    // could not be started without them.
    QFile::setPermissions(
        TargetFile, QFile::permissions(TargetFile) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    log(QStringLiteral("installed %1 as %2").arg(Info.Version, TargetFile));
    // Stays false unless a slot sets it, so without a receiver nothing restarts and the update
    // still counts as done. The slot must be connected directly, because it writes to this local
    // variable.
    bool allow = false;
    emit appRestart(allow);
    if (allow && Restart && !Restart(TargetFile)) {
        log(QStringLiteral("restart failed: ") + LastError);
        return false;
    }
    return true;
}

// A failure to read the version data becomes an empty string, so callers need no exception
// handling of their own.
QString ProgramFileVersion(const QString &file) {
    ExeVersionData data;
    try {
        SysVersions::readVersionData(file, data);
    } catch (const std::exception &) {
        return {};
    }
    return data.FileVersion;
}

QString ProgramDownloadFolder(const QString &programFolder) {
    return SysFiles::joinPath(programFolder, CurrentProgCode + QLatin1Char('_'));
}

// Only the name part of programFile is used: for edition MOLVOI, a program file bin/MolvoI waits
// as MOLVOI_/MolvoI in the program folder.
QString ProgramDownloadFile(const QString &programFolder, const QString &programFile) {
    return SysFiles::joinPath(ProgramDownloadFolder(programFolder), QFileInfo(programFile).fileName());
}

void RemoveProgramDownload(const QString &programFolder) {
    const QString leftOver = ProgramDownloadFolder(programFolder);
    if (QFileInfo(leftOver).isDir())
        QDir(leftOver).removeRecursively();
}

QString SharedUpdaterFile(const QString &updaterName) {
    return SysFiles::joinPath(SysFiles::joinPath(SharedFolder, QStringLiteral("Updates")), updaterName);
}

void KeepSharedUpdaterCurrent(const QString &programFolder, const QString &updaterName) {
    const QString local = SysFiles::joinPath(programFolder, updaterName);
    const QString shared = SharedUpdaterFile(updaterName);
    // With no shared updater the local one must stay, since StartProgramUpdate falls back on it.
    if (!QFile::exists(local) || !QFile::exists(shared))
        return;
    const QString localVersion = FourDigitVersion(ProgramFileVersion(local));
    const QString sharedVersion = FourDigitVersion(ProgramFileVersion(shared));
    // Compared as numbers, not as text. Equal versions leave the shared updater alone.
    if (sharedVersion.toLongLong() < localVersion.toLongLong()) {
        // QFile::copy refuses to overwrite an existing file, so the old one has to go first.
        QFile::remove(shared);
        QFile::copy(local, shared);
    }
    QFile::remove(local);
}

bool StartProgramUpdate(const QString &downloaded, const QString &programFolder, const QString &updaterName,
                        QString &error) {
    const QString shared = SharedUpdaterFile(updaterName);
    const QString local = SysFiles::joinPath(programFolder, updaterName);
    // The shared updater is preferred because KeepSharedUpdaterCurrent maintains that copy and
    // removes the local one.
    const QString updater = SysFiles::fileIsPresent(shared) ? shared : local;
    if (!SysFiles::fileIsPresent(updater)) {
        error = QStringLiteral("The updater %1 was not found; the update waits in %2.")
                    .arg(updaterName, downloaded);
        return false;
    }
    // Started detached, because the updater has to outlive this program. The program folder is
    // passed with a trailing slash.
    if (!SysProcesses::startDetached(updater,
                                     {QStringLiteral("2"), downloaded, programFolder + QLatin1Char('/')})) {
        error = QStringLiteral("The updater %1 could not be started.").arg(updater);
        return false;
    }
    // Asked for only once the updater has started; on both failures above the program keeps
    // running and the download stays where it is.
    RequestTerminate();
    return true;
}
