#pragma once
// The backup file set of a company and its checked restore. A backup writes a Firebird backup (.FBK) of
// the company database, and of its timesheet and document databases when those are in use, with the
// installed backup tool (gbak, an argument list, the credentials in its environment) or through the
// services API, and packs each into "<code>[_TS|_DOC]_<YYYYMMDD>.zip" ("..._<HHMMSS>.zip" for a later
// backup of the same day, so that none is written over); on request it also archives the
// shared report folders and system files into "<code>_Reports.zip" and "<code>_System.zip", which are
// updated in place. A restore takes such an archive (its entry is checked against the archive's checksum
// while it is unpacked) or a bare .FBK, restores it into a new database beside the company's, checks that
// database, and only then puts it in the company database's place; the company database is untouched
// until the backup has proved sound. The database administrator's password never appears on a command
// line or in a file.

#include "platform/db/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>

namespace backup {

using Log = std::function<void(const QString &line)>;

// A refusal with the text shown to the user; the company database is as it was.
class BackupError : public std::runtime_error {
public:
    explicit BackupError(const QString &message);
    QString message() const { return message_; }

private:
    QString message_;
};

// The backup tool: gbak in the program folder, else the one the installed Firebird puts on the path.
// Empty when there is none.
QString GbakProgram();
// "Error Message: Gbak.exe missing!..." naming the program folder.
QString GbakMissingMessage();

// The companion database beside a company database: every "DB_" of the path replaced by part ("TS_",
// "DOC_"), whatever its case.
QString CompanionDatabase(const QString &companyDatabase, const QString &part);
// folder + code + part + "_" + YYYYMMDD + suffix + ".FBK".
QString BackupFileName(const QString &folder, const QString &companyCode, const QString &part,
                       const QDate &date, const QString &suffix = {});
// What the day's names of the parts take so that no backup, packed or not, is written over: nothing when
// the dated names are free, else "_" + HHMMSS of time (and "_2", "_3" ... after it while still taken).
QString FreeBackupSuffix(const QString &folder, const QString &companyCode, const QStringList &parts,
                         const QDate &date, const QTime &time);

// The folder backups go to by default and a restore looks in first: that of the last backup file
// (lastBackup, the "Backup" setting), else the parent of the user's application-data folder, else the
// local data folder; never empty and never the root of the file system.
QString DefaultBackupFolder(const QString &lastBackup);

// One database to the backup file (replaced when it exists), with gbak or the services API. Raises
// BackupError with the tool's own message on failure.
void BackupDatabase(const DbConnectParams &database, const QString &backupFile, bool useGbak);
// Packs the backup file into the archive of the same name with ".zip" and deletes it; returns the
// archive, or the backup file itself when packing failed (it stays then).
QString ZipBackupFile(const QString &backupFile);

struct BackupRequest {
    QString companyCode;
    DbConnectParams companyDatabase;  // as the connection attaches (server prefix kept)
    bool timesheets = false;          // the timesheet database is in use
    bool documents = false;           // the document database is in use
    QString destinationFolder;
    QDate date = QDate::currentDate();
    QTime time = QTime::currentTime();  // names a second backup of the same day
    bool useGbak = true;
    bool reportsAndSystem = false;
    QString sharedFolder;  // its Reports and System folders are archived
    QString edition;       // which package report folders go with AC and E
    // Called with each file as soon as it is written (the cloud upload); its failures are its own.
    std::function<void(const QString &file)> written;
};

struct BackupResult {
    bool ok = false;
    QStringList files;  // what was written, in order (archives, or a .FBK that could not be packed)
    QString summary;    // "Files:- " and a line per backup
};

// The whole backup as the backup screen runs it; log receives each step. A missing destination raises
// BackupError ("Destination path found empty." / "Destination path not found.") before anything is written.
BackupResult RunBackup(const BackupRequest &request, const Log &log = {});

// The report folders of an edition under the shared folder: AC and E, and IV, SP or RE by edition.
QStringList ReportFolders(const QString &sharedFolder, const QString &edition);
// "<code>_Reports.zip" of the files directly in the report folders (entries keep their full path without
// the drive), "<code>_System.zip" of the files directly in System (by name); each archive
// is updated in place. Returns the two archives.
QStringList ArchiveSharedFiles(const QString &destinationFolder, const QString &companyCode,
                               const QString &sharedFolder, const QString &edition, const Log &log = {});

// ---- Restore ---------------------------------------------------------------------------------------------

// The path of a backup names the company: it holds the code followed by "_" (case counts).
bool BackupMatchesCompany(const QString &backupPath, const QString &companyCode);
// The day's security code, a whole number of up to five digits, the same all day.
int DailySecurityCode(const QDate &day);

// Restores the backup (a .zip of the backup set or a .FBK) over the company database: unpacks and
// checks the archive entry, restores into a new database beside the company's, checks that it opens and
// holds the company tables, and only then puts it in the company database's place. A company kept on this
// computer takes the checked copy by one rename, so the company's file holds the old company or the new one
// whole at every moment; a company on a server is first copied beside itself on the server (checked), and
// then the checked backup is restored over it. Each step is noted in a journal before it is taken, so that
// a restore stopped midway (the program killed, the computer off) is put right by the next sign-in
// (RecoverInterruptedRestore). Nobody may be attached to the company database meanwhile; the caller
// closes its own connections first. Raises BackupError when the backup is damaged or the restore fails;
// the company database is then as it was and nothing of the restore is left.
void RestoreCompanyDatabase(const QString &backupPath, const DbConnectParams &companyDatabase,
                            const Log &log = {});

// What a restore that was stopped midway left, put right before the company is opened: its temporary
// files and databases removed and the company whole, as it was or as restored; a server company that was
// being replaced is put back from the copy kept of it. Found by the journal of the restore, or, for a
// server company restored from another workstation, by the company left shut down beside that copy.
struct RestoreRecovery {
    bool found = false;     // a restore had been stopped midway
    bool restored = false;  // the company is as in the backup (else as it was before the restore)
    QString message;        // what the user is told, naming the company; empty when nothing was found
};
RestoreRecovery RecoverInterruptedRestore(const DbConnectParams &company, const QString &companyName,
                                          const Log &log = {});

// The "RES" row of the transaction log for a finished restore, "Restore: " + the reason, in a transaction
// of its own on the restored database; false when it could not be written (the restore stands).
bool LogRestore(DbConnection &company, const QString &reason);

}  // namespace backup
