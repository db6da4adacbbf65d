#pragma once
// The application update without windows: TAppUpdater asks the update server whether it offers a newer
// version and installs a verified download; the helpers below say where a program download waits and keep
// the updater program of the shared Updates folder current. The screen is TMolvoUpdateExForm of
// shell/MolvoUpdateEx.h.
//
// The update server's address is the setting UPDATE_URL (a folder address); under it lies one
// update-information file per edition. Everything is fetched over https only, the server's certificate
// checked against the trusted authorities (a redirect may only lead to another https address): an http
// address is refused with the reason, so the checksum the information gives is as trusted as the server. The
// information file is an INI text of our own:
//   [Update]
//   Version=7.0.4.0           the version offered
//   File=MolvoI               the file to download, relative to the information file (or an address)
//   SHA256=<64 hex digits>    its checksum
// A download is written to its target only after its SHA-256 equals the one in the information file;
// otherwise nothing is installed. A program download waits in the folder <edition>_ of the program
// folder under the program's name, its update information beside it; the updater (MolvoUpdate with "2",
// the downloaded file and the program folder) checks it again, puts it in place and restarts it. Main thread
// only; the transfers run on the main thread's event loop, so the screen keeps painting.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

// The update-information file of an edition; empty for the editions that have none.
QString UpdateInfoFileName(const QString &edition);
// The information file's address under the server folder; empty when either is empty or the server is
// not an http(s) address.
QUrl UpdateInfoAddress(const QString &serverUrl, const QString &fileName);

// Why an address that is not https is refused (the address first).
QString InsecureUpdateAddressMessage(const QUrl &url);

struct TUpdateInfo {
    QString Version;
    QUrl File;
    QByteArray Sha256;  // 32 bytes
};
// Reads an information file; false with the reason when a value is missing or malformed, or the file it
// names is not an https address.
bool ParseUpdateInfo(const QByteArray &text, const QUrl &infoAddress, TUpdateInfo &info, QString &error);

class TAppUpdater : public QObject {
    Q_OBJECT
public:
    explicit TAppUpdater(QObject *parent = nullptr);

    QUrl UpdateInfoUrl;    // empty: no update information (NewVersionAvailable is false)
    QString LocalVersion;  // the version installed now ("" counts as none)
    QString TargetFile;    // where a verified download goes
    QString LogFile;       // lines of what was done; empty: none
    int TimeoutMs = 60000;
    // Runs after a verified program download when the restart was allowed; false when it failed.
    std::function<bool(const QString &downloadedFile)> Restart;

    // Fetches the information; true when it offers a version above LocalVersion. A failure to fetch or
    // read it leaves the reason in LastError.
    bool NewVersionAvailable();
    // Downloads the offered file, checks it and writes TargetFile; then asks appRestart and, when
    // allowed, runs Restart. False, with the reason in LastError, when anything failed; TargetFile is then
    // what it was.
    bool DoUpdate();
    TUpdateInfo Info;
    bool InfoRead = false;
    QString LastError;

signals:
    void fileProgress(const QString &fileName, qint64 pos, qint64 size);
    void appRestart(bool &allow);

private:
    bool fetch(const QUrl &url, QByteArray &body, bool progress);
    void log(const QString &line);
};

// The folder "<edition>_" of the program folder, where a downloaded program waits for the updater, and
// the download's file in it (the program's own name).
QString ProgramDownloadFolder(const QString &programFolder);
QString ProgramDownloadFile(const QString &programFolder, const QString &programFile);
// A download left over from an earlier run, removed.
void RemoveProgramDownload(const QString &programFolder);
// The updater of the shared Updates folder (SharedFolder/Updates/<updaterName>).
QString SharedUpdaterFile(const QString &updaterName);
// A copy of the updater in the program folder goes: when it is newer than the shared one (by their
// four-digit versions) it replaces the shared one first. Nothing when either is missing.
void KeepSharedUpdaterCurrent(const QString &programFolder, const QString &updaterName);
// Hands a verified program download to the updater (the shared one, else the program folder's) with "2",
// the download and the program folder, and asks the program to end; false with the reason when the
// updater is missing or did not start.
bool StartProgramUpdate(const QString &downloaded, const QString &programFolder, const QString &updaterName,
                        QString &error);
// The version of a program file; empty when it has none.
QString ProgramFileVersion(const QString &file);
