#include "admin/maintenance/BackupSet.h"

#include "platform/data/ExceptionText.h"
#include "platform/db/Script.h"
#include "platform/office/Zip.h"
#include "platform/sys/Files.h"
#include "shell/core/Connections.h"
#include "shell/core/TransLog.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <optional>

#include <csignal>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace backup {

BackupError::BackupError(const QString &message)
    : std::runtime_error(message.toStdString()), message_(message) {}

namespace {

void say(const Log &log, const QString &line) {
    if (log)
        log(line);
}

// The first lines of a tool's refusal that say something: its prompts and its "Exiting before completion"
// left out.
QString toolReason(const QString &output) {
    QStringList kept;
    for (QString line : output.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        line.remove(QRegularExpression(QStringLiteral("^gbak:\\s*(ERROR:)?\\s*"),
                                       QRegularExpression::CaseInsensitiveOption));
        if (line.isEmpty() ||
            line.contains(QLatin1String("Exiting before completion"), Qt::CaseInsensitive) ||
            line.startsWith(QLatin1String("Use -?"), Qt::CaseInsensitive))
            continue;
        kept << line;
    }
    return kept.mid(0, 3).join(QLatin1Char('\n'));
}

// Runs a Firebird tool with its arguments and the credentials in its environment (never on the command
// line), keeping the caller's events going; the exit code and the tool's error lines decide.
void runTool(const QString &program, const QStringList &arguments, const DbConnectParams &credentials) {
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    env.insert(QStringLiteral("ISC_USER"),
               credentials.user.isEmpty() ? QStringLiteral("SYSDBA") : credentials.user);
    if (!credentials.password.isEmpty())
        env.insert(QStringLiteral("ISC_PASSWORD"), credentials.password);
    proc.setProcessEnvironment(env);
    proc.setProcessChannelMode(QProcess::MergedChannels);
    // The tool ends with the program: a restore whose program stopped is put right at the next sign-in,
    // and no tool may go on writing meanwhile.
    proc.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    proc.start(program, arguments);
    if (!proc.waitForStarted(30000))
        throw BackupError(QStringLiteral("Cannot start %1: %2").arg(program, proc.errorString()));
    proc.closeWriteChannel();
    while (!proc.waitForFinished(100))
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    const QString output = QString::fromLocal8Bit(proc.readAll()).trimmed();
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0 ||
        output.contains(QLatin1String("ERROR:"), Qt::CaseInsensitive))
        throw BackupError(toolReason(output).isEmpty() ? QStringLiteral("%1 ended with code %2")
                                                             .arg(QFileInfo(program).fileName())
                                                             .arg(proc.exitCode())
                                                       : toolReason(output));
}

QString stamp(const QDate &date) {
    return date.toString(QStringLiteral("yyyyMMdd"));
}

// The database beside the company's that a restore goes into first.
DbConnectParams restoreTarget(const DbConnectParams &company) {
    DbConnectParams t = company;
    t.database = company.database + QStringLiteral(".restoring");
    return t;
}

// What a company database must hold to be put in the company's place.
const QStringList kCompanyTables = {QStringLiteral("COMPANY"),  QStringLiteral("FINYEAR"),
                                    QStringLiteral("ACMASTER"), QStringLiteral("TRANHEAD"),
                                    QStringLiteral("TRANDET"),  QStringLiteral("TRANNO")};

void checkRestored(const DbConnectParams &restored) {
    DbConnection db;
    db.open(restored);
    DbTransaction tr(db, {DbIsolation::Snapshot, true});
    for (const QString &table : kCompanyTables) {
        DbStatement has(tr,
                        QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :T"));
        has.setParam(QStringLiteral("T"), table);
        has.execute();
        if (!has.next() || has.value(0).toInt() != 1)
            throw BackupError(
                QStringLiteral("The backup holds no company database (table %1 is missing).").arg(table));
        has.close();
        DbStatement rows(tr, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
        rows.execute();
        rows.next();
        rows.close();
    }
    tr.commit();
    db.close();
}

void restoreWith(const QString &fbk, const DbConnectParams &target) {
    const QString gbak = GbakProgram();
    if (!gbak.isEmpty())
        runTool(gbak, {QStringLiteral("-rep"), fbk, target.database}, target);
    else if (target.isRemote())
        throw BackupError(GbakMissingMessage());
    else
        DbServices::restore(fbk, target, true);
}

void dropLocal(const QString &path) {
    if (QFile::exists(path))
        QFile::remove(path);
}

}  // namespace

QString GbakProgram() {
    const QString own = SysFiles::joinPath(SysFiles::programFolder(), QStringLiteral("gbak"));
    if (QFileInfo(own).isExecutable())
        return own;
    return QStandardPaths::findExecutable(QStringLiteral("gbak"));
}

QString GbakMissingMessage() {
    return QStringLiteral(
               "Error Message: Gbak.exe missing!\nÇopy this file from Firebird installation folder to ") +
           SysFiles::programFolder() + QStringLiteral(" folder");
}

QString CompanionDatabase(const QString &companyDatabase, const QString &part) {
    return QString(companyDatabase).replace(QStringLiteral("DB_"), part, Qt::CaseInsensitive);
}

QString BackupFileName(const QString &folder, const QString &companyCode, const QString &part,
                       const QDate &date, const QString &suffix) {
    return SysFiles::joinPath(
        folder, companyCode + part + QLatin1Char('_') + stamp(date) + suffix + QStringLiteral(".FBK"));
}

QString FreeBackupSuffix(const QString &folder, const QString &companyCode, const QStringList &parts,
                         const QDate &date, const QTime &time) {
    const auto taken = [&](const QString &suffix) {
        for (const QString &part : parts) {
            const QString fbk = BackupFileName(folder, companyCode, part, date, suffix);
            const QFileInfo info(fbk);
            if (info.exists() ||
                QFileInfo::exists(info.dir().filePath(info.completeBaseName() + QStringLiteral(".zip"))))
                return true;
        }
        return false;
    };
    if (!taken(QString()))
        return {};
    const QString clock = QLatin1Char('_') + time.toString(QStringLiteral("HHmmss"));
    QString suffix = clock;
    for (int n = 2; taken(suffix); ++n) suffix = clock + QLatin1Char('_') + QString::number(n);
    return suffix;
}

QString DefaultBackupFolder(const QString &lastBackup) {
    QString folder = lastBackup.trimmed().isEmpty()
                         ? QFileInfo(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).path()
                         : QFileInfo(lastBackup.trimmed()).path();
    if (folder.isEmpty() || folder == QLatin1String(".") || QDir(folder).isRoot()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QDir().mkpath(folder);
    }
    return folder;
}

void BackupDatabase(const DbConnectParams &database, const QString &backupFile, bool useGbak) {
    // A separate tool cannot open a database file that this program holds open in its own engine; a
    // local file is therefore backed up through the engine's services, a server's database either way.
    try {
        if (useGbak && database.isRemote()) {
            const QString gbak = GbakProgram();
            if (gbak.isEmpty())
                throw BackupError(GbakMissingMessage());
            runTool(gbak,
                    {QStringLiteral("-b"), QStringLiteral("-g"), QStringLiteral("-t"), database.database,
                     backupFile},
                    database);
        } else {
            QFile::remove(backupFile);
            DbServices::backup(database, backupFile);
        }
    } catch (const DbError &e) {
        throw BackupError(exceptionText(e));
    }
    if (!database.isRemote() && !QFileInfo(backupFile).isFile())
        throw BackupError(QStringLiteral("The backup file %1 was not written.").arg(backupFile));
}

QString ZipBackupFile(const QString &backupFile) {
    const QFileInfo info(backupFile);
    const QString archive = info.dir().filePath(info.completeBaseName() + QStringLiteral(".zip"));
    try {
        ZipWriter zip(archive);
        zip.addFile(info.fileName(), backupFile, 1);
        zip.close();
    } catch (const OfficeError &) {
        return backupFile;
    }
    QFile::remove(backupFile);
    return archive;
}

QStringList ReportFolders(const QString &sharedFolder, const QString &edition) {
    const QString reports = SysFiles::joinPath(sharedFolder, QStringLiteral("Reports"));
    QStringList folders = {SysFiles::joinPath(reports, QStringLiteral("AC")),
                           SysFiles::joinPath(reports, QStringLiteral("E"))};
    if (edition == QLatin1String("MOLVOI") || edition == QLatin1String("MOLVOIP") ||
        edition == QLatin1String("MOLVOIS"))
        folders << SysFiles::joinPath(reports, QStringLiteral("IV"));
    else if (edition == QLatin1String("MOLVOS") || edition == QLatin1String("MOLVOSP"))
        folders << SysFiles::joinPath(reports, QStringLiteral("SP"));
    else if (edition == QLatin1String("MOLVOR") || edition == QLatin1String("MOLVORP"))
        folders << SysFiles::joinPath(reports, QStringLiteral("RE"));
    return folders;
}

QStringList ArchiveSharedFiles(const QString &destinationFolder, const QString &companyCode,
                               const QString &sharedFolder, const QString &edition, const Log &log) {
    auto filesOf = [](const QString &folder) {
        QStringList files;
        for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
            files << f.absoluteFilePath();
        return files;
    };
    const QString reports =
        SysFiles::joinPath(destinationFolder, companyCode + QStringLiteral("_Reports.zip"));
    say(log, QStringLiteral(".... Reports"));
    {
        // Entries keep their full folder path, without the drive or root.
        auto withoutRoot = [](QString path) {
            if (path.size() > 1 && path[1] == QLatin1Char(':'))
                path.remove(0, 2);
            while (path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('\\'))) path.remove(0, 1);
            return path;
        };
        ZipWriter zip(reports, ZipWriter::Mode::Update);
        for (const QString &folder : ReportFolders(sharedFolder, edition))
            for (const QString &file : filesOf(folder)) zip.addFile(withoutRoot(file), file);
        zip.close();
    }
    const QString system = SysFiles::joinPath(destinationFolder, companyCode + QStringLiteral("_System.zip"));
    say(log, QStringLiteral(".... System"));
    {
        ZipWriter zip(system, ZipWriter::Mode::Update);
        for (const QString &file : filesOf(SysFiles::joinPath(sharedFolder, QStringLiteral("System"))))
            zip.addFile(QFileInfo(file).fileName(), file);
        zip.close();
    }
    return {reports, system};
}

BackupResult RunBackup(const BackupRequest &request, const Log &log) {
    if (request.destinationFolder.trimmed().isEmpty())
        throw BackupError(QStringLiteral("Destination path found empty."));
    if (!QFileInfo(request.destinationFolder).isDir())
        throw BackupError(QStringLiteral("Destination path not found."));
    BackupResult result;
    result.summary = QStringLiteral("Files:- ");
    struct Part {
        QString tag, prefix;
        bool wanted;
    };
    const QList<Part> parts = {{QString(), QString(), true},
                               {QStringLiteral("_TS"), QStringLiteral("TS_"), request.timesheets},
                               {QStringLiteral("_DOC"), QStringLiteral("DOC_"), request.documents}};
    QStringList tags;
    for (const Part &part : parts)
        if (part.wanted)
            tags << part.tag;
    // An earlier backup of the day keeps its archives: this one takes the time of day into its names.
    const QString suffix =
        FreeBackupSuffix(request.destinationFolder, request.companyCode, tags, request.date, request.time);
    for (const Part &part : parts) {
        if (!part.wanted)
            continue;
        DbConnectParams database = request.companyDatabase;
        if (!part.prefix.isEmpty())
            database.database = CompanionDatabase(database.database, part.prefix);
        const QString fbk =
            BackupFileName(request.destinationFolder, request.companyCode, part.tag, request.date, suffix);
        say(log, QStringLiteral(".... ") + database.database);
        BackupDatabase(database, fbk, request.useGbak);
        const QString written = ZipBackupFile(fbk);
        say(log, QStringLiteral("Backup File: ") + written);
        result.files << written;
        if (request.written && QFileInfo::exists(written))
            request.written(written);
        result.summary += QStringLiteral("\n  ") + QFileInfo(written).fileName();
    }
    if (request.reportsAndSystem)
        for (const QString &archive : ArchiveSharedFiles(request.destinationFolder, request.companyCode,
                                                         request.sharedFolder, request.edition, log)) {
            result.files << archive;
            if (request.written && QFileInfo::exists(archive))
                request.written(archive);
            result.summary += QStringLiteral("\n  ") + QFileInfo(archive).fileName();
        }
    result.ok = true;
    return result;
}

// ---- Restore ---------------------------------------------------------------------------------------------

bool BackupMatchesCompany(const QString &backupPath, const QString &companyCode) {
    return !companyCode.isEmpty() &&
           QFileInfo(backupPath).absoluteFilePath().contains(companyCode + QLatin1Char('_'));
}

int DailySecurityCode(const QDate &day) {
    // A mix of the date's figures that changes every day and stays below 100000.
    const qint64 n = qint64(day.year()) * 10000 + day.month() * 100 + day.day();
    return int((n * 7919 + 104729) % 90000) + 10000;
}

namespace {

// ---- The restore's journal ------------------------------------------------------------------------------
// A restore notes each step before it takes it, so that one stopped midway (the program killed, the computer
// off) is put right at the next sign-in: the temporary files and databases it named are removed, and the
// company is either as it was or as restored. A company kept on this computer has its journal beside it,
// so every program that opens the file sees it; a company on a server has it in this workstation's data
// folder (the server's files are out of reach), and a sign-in on another workstation still finds a
// replace that stopped midway by the company's state (RecoverInterruptedRestore).

enum class Step { Checking, KeepingOld, Replacing, Finishing };

const char *stepName(Step step) {
    switch (step) {
        case Step::Checking:
            return "checking";
        case Step::KeepingOld:
            return "keeping";
        case Step::Replacing:
            return "replacing";
        case Step::Finishing:
            return "finishing";
    }
    return "";
}

struct Journal {
    QString path;
    Step step = Step::Checking;
    QString backup;    // the file restored
    QString unpacked;  // the backup's entry unpacked, on this computer
    QString oldCopy;   // a server company's backup taken before it is replaced, on this computer
    QDateTime at;

    void write() const {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            throw BackupError(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()));
        QTextStream out(&f);
        out << "step=" << stepName(step) << "\nbackup=" << backup << "\nunpacked=" << unpacked
            << "\nold=" << oldCopy << "\nat=" << at.toString(Qt::ISODate) << '\n';
        out.flush();
        if (!f.commit())
            throw BackupError(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()));
    }
    void go(Step next) {
        step = next;
        write();
    }
    static std::optional<Journal> read(const QString &path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        Journal j;
        j.path = path;
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            const QString key = line.section(QLatin1Char('='), 0, 0);
            const QString value = line.section(QLatin1Char('='), 1);
            if (key == QLatin1String("step")) {
                for (Step s : {Step::Checking, Step::KeepingOld, Step::Replacing, Step::Finishing})
                    if (value == QLatin1String(stepName(s)))
                        j.step = s;
            } else if (key == QLatin1String("backup")) {
                j.backup = value;
            } else if (key == QLatin1String("unpacked")) {
                j.unpacked = value;
            } else if (key == QLatin1String("old")) {
                j.oldCopy = value;
            } else if (key == QLatin1String("at")) {
                j.at = QDateTime::fromString(value, Qt::ISODate);
            }
        }
        return j;
    }
    void removeFiles() const {
        dropLocal(unpacked);
        dropLocal(oldCopy);
    }
};

QString journalPath(const DbConnectParams &company) {
    if (!company.isRemote())
        return company.database + QStringLiteral(".restore");
    const QByteArray digest =
        QCryptographicHash::hash(company.database.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/Restores/") + QString::fromLatin1(digest.left(20)) + QStringLiteral(".restore");
}

// The server's copy of the company as it was, kept while a restore replaces it.
DbConnectParams keptCopy(const DbConnectParams &company) {
    DbConnectParams t = company;
    t.database = company.database + QStringLiteral(".previous");
    return t;
}

// A temporary file of this restore on this computer.
QString tempFile(const QString &name) {
    return SysFiles::tempFolder() +
           QStringLiteral("restore-%1-%2").arg(QCoreApplication::applicationPid()).arg(name);
}

// Writes a file's data through to the disk, so that a rename after it never puts a file whose pages are
// still in memory in the company's place; and the folder, so that the rename itself lasts.
void syncToDisk(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Whether a database opens whole: attached (never waiting), online (a restore that stopped midway leaves
// it shut down for maintenance) and, when asked, holding the company tables.
enum class DbState { Whole, Unfinished, Absent };

DbState stateOf(const DbConnectParams &database, bool checkTables = true) {
    DbConnection db;
    try {
        db.open(database);
    } catch (const DbError &e) {
        // Shut down with its one maintenance attachment taken, or not there at all.
        return e.isShutDown() ? DbState::Unfinished : DbState::Absent;
    }
    try {
        {
            DbTransaction tr(db, {DbIsolation::ReadCommitted, true});
            DbStatement mode(tr, QStringLiteral("SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE"));
            mode.execute();
            if (!mode.next() || mode.value(0).toInt() != 0)
                return DbState::Unfinished;
        }
        db.close();
        if (checkTables)
            checkRestored(database);
        return DbState::Whole;
    } catch (const std::exception &) {
        return DbState::Unfinished;
    }
}

// Drops a server database of the restore, when it is there and nobody uses it.
// A restore tool stopped midway leaves its database shut down with the tool's attachment, until the server
// notices the tool is gone.
void dropServerCopy(const DbConnectParams &database) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            DbConnection drop;
            drop.open(database);
            drop.dropDatabase();
            return;
        } catch (const DbError &e) {
            // Not there, or in use by a restore still running elsewhere: left as it is.
            if (!e.isShutDown() || waited.elapsed() > 20000)
                return;
        }
        QThread::msleep(250);
    }
}

void dropCopy(const DbConnectParams &database) {
    if (database.isRemote())
        dropServerCopy(database);
    else
        dropLocal(database.database);
}

// The server company is put back from the copy kept of it: a backup of the copy restored over the company
// and checked. Raises BackupError when that cannot be done now (the copy stays for the next try).
void putBackKeptCopy(const DbConnectParams &company, const QString &scratch, const Log &log) {
    const DbConnectParams kept = keptCopy(company);
    say(log, QStringLiteral("Putting the company back as it was ..."));
    BackupDatabase(kept, scratch, true);
    restoreWith(scratch, company);
    checkRestored(company);
    dropLocal(scratch);
}

// Why the company cannot be replaced now (empty: nobody else is attached): it is opened once more on its
// own, which fails while another program holds a company on this computer, and shows any other attachment
// still open (another workstation signed in to a company on a server, a window of this program).
QString companyInUse(const DbConnectParams &companyDatabase) {
    QString refusal;
    try {
        DbConnection probe;
        probe.open(companyDatabase);
        DbTransaction tr(probe, {DbIsolation::ReadCommitted, true});
        DbStatement others(tr,
                           QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> "
                                          "CURRENT_CONNECTION AND COALESCE(MON$SYSTEM_FLAG, 0) = 0"));
        others.execute();
        others.next();
        const int n = others.value(0).toInt();
        others.close();
        tr.commit();
        probe.close();
        if (n > 0)
            refusal = CompanyInUseMessage(CurrentCompanyName());
    } catch (const DbError &e) {
        refusal = e.isHeldByAnotherEngine() ? CompanyHeldMessage(CurrentCompanyName()) : exceptionText(e);
    }
    return refusal;
}

}  // namespace

void RestoreCompanyDatabase(const QString &backupPath, const DbConnectParams &companyDatabase,
                            const Log &log) {
    if (!QFileInfo(backupPath).isFile())
        throw BackupError(QStringLiteral("The backup file %1 does not exist.").arg(backupPath));
    const QString journalFile = journalPath(companyDatabase);
    if (QFileInfo::exists(journalFile))
        throw BackupError(
            QStringLiteral("An earlier restore of this company was stopped midway. Sign in to the company "
                           "again: the program puts it right first."));
    Journal journal;
    journal.path = journalFile;
    journal.backup = QFileInfo(backupPath).absoluteFilePath();
    journal.at = QDateTime::currentDateTime();
    const bool zipped = backupPath.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
    const DbConnectParams trial = restoreTarget(companyDatabase);
    const bool remote = companyDatabase.isRemote();
    if (remote)
        journal.oldCopy = tempFile(QStringLiteral("previous.fbk"));
    // Every way out but the swap's success leaves the company as it was and nothing of the restore.
    const auto abandon = [&]() {
        dropCopy(trial);
        if (remote)
            dropServerCopy(keptCopy(companyDatabase));
        journal.removeFiles();
        QFile::remove(journal.path);
    };

    QString fbk = backupPath;
    try {
        if (zipped) {
            // An archive of the backup set: its one .FBK entry, unpacked against the archive's checksum.
            ZipLimits limits;
            limits.maxEntryBytes = qint64(1) << 40;
            ZipReader zip(backupPath, limits);
            QString entry;
            for (const QString &name : zip.entries())
                if (name.endsWith(QLatin1String(".fbk"), Qt::CaseInsensitive) &&
                    !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')))
                    entry = name;
            if (entry.isEmpty())
                throw BackupError(QStringLiteral("The archive %1 holds no database backup.").arg(backupPath));
            journal.unpacked = tempFile(entry);
            journal.write();
            say(log, QStringLiteral("Unpacking ") + backupPath);
            zip.extractTo(entry, journal.unpacked);
            fbk = journal.unpacked;
        } else {
            journal.write();
        }
    } catch (const OfficeError &e) {
        abandon();
        throw BackupError(QStringLiteral("The backup is damaged and cannot be restored.\n") + e.message());
    } catch (const BackupError &) {
        abandon();
        throw;
    }

    say(log, QStringLiteral("Checking the backup ..."));
    try {
        restoreWith(fbk, trial);
        checkRestored(trial);
    } catch (const BackupError &e) {
        abandon();
        throw BackupError(QStringLiteral("The backup is damaged and cannot be restored.\n") + e.message());
    } catch (const DbError &e) {
        abandon();
        throw BackupError(dbErrorText(e, QStringLiteral("The backup is damaged and cannot be restored.\n")));
    }

    if (remote) {
        const QString refusal = companyInUse(companyDatabase);
        if (!refusal.isEmpty()) {
            abandon();
            throw BackupError(refusal);
        }
        // The server's files are out of reach: there is no one step that swaps two databases. The company
        // as it is goes into a checked copy beside it first; the checked backup is then restored over the
        // company, and a replace that stops midway is undone from the copy by the next sign-in.
        try {
            say(log, QStringLiteral("Keeping a copy of the company as it is ..."));
            journal.go(Step::KeepingOld);
            BackupDatabase(companyDatabase, journal.oldCopy, true);
            restoreWith(journal.oldCopy, keptCopy(companyDatabase));
            checkRestored(keptCopy(companyDatabase));
        } catch (const std::exception &e) {
            abandon();
            throw BackupError(
                QStringLiteral("The company cannot be copied before it is replaced; it is as it "
                               "was.\n") +
                exceptionText(e));
        }
        say(log, QStringLiteral("Replacing the company database ..."));
        journal.go(Step::Replacing);
        try {
            restoreWith(fbk, companyDatabase);
            checkRestored(companyDatabase);
        } catch (const std::exception &e) {
            const QString why = exceptionText(e);
            try {
                putBackKeptCopy(companyDatabase, journal.oldCopy, log);
            } catch (const std::exception &) {
                // The journal stays: the next sign-in puts the company back from the copy.
                throw BackupError(QStringLiteral("The company database could not be replaced (%1), nor put "
                                                 "back yet. Sign in again: the program puts it back as it "
                                                 "was.")
                                      .arg(why));
            }
            abandon();
            throw BackupError(
                QStringLiteral("The company database could not be replaced; it is as it was.\n") + why);
        }
        journal.go(Step::Finishing);
        dropServerCopy(trial);
        dropServerCopy(keptCopy(companyDatabase));
        journal.removeFiles();
        QFile::remove(journal.path);
        return;
    }

    const QString company = companyDatabase.database;
    // Nobody else may be attached.
    if (QFile::exists(company)) {
        const QString refusal = companyInUse(companyDatabase);
        if (!refusal.isEmpty()) {
            abandon();
            throw BackupError(refusal);
        }
    }
    say(log, QStringLiteral("Replacing the company database ..."));
    // One rename puts the checked copy in the company's place: the file name holds the old company or the
    // new one whole at every moment, whenever the program or the computer stops.
    syncToDisk(trial.database);
    journal.go(Step::Replacing);
    if (::rename(QFile::encodeName(trial.database).constData(), QFile::encodeName(company).constData()) !=
        0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        abandon();
        throw BackupError(QStringLiteral("Cannot replace the company database %1: %2").arg(company, why));
    }
    syncToDisk(QFileInfo(company).absolutePath());
    journal.removeFiles();
    QFile::remove(journal.path);
}

RestoreRecovery RecoverInterruptedRestore(const DbConnectParams &company, const QString &companyName,
                                          const Log &log) {
    RestoreRecovery r;
    const QString journalFile = journalPath(company);
    std::optional<Journal> journal = Journal::read(journalFile);
    const DbConnectParams trial = restoreTarget(company);
    const DbConnectParams kept = keptCopy(company);
    const QString when = journal && journal->at.isValid()
                             ? journal->at.toString(QStringLiteral("dd/MM/yyyy HH:mm"))
                             : QStringLiteral("an earlier time");
    const QString wasAsItWas =
        QStringLiteral(
            "The restore of the company \"%1\" begun at %2 was stopped before it finished (the "
            "program or the computer stopped). The company is as it was before the restore; "
            "restore the backup again if it is still wanted.")
            .arg(companyName, when);
    const QString wasRestored =
        QStringLiteral(
            "The restore of the company \"%1\" begun at %2 had finished when the program or the "
            "computer stopped: the company is as in the backup %3.")
            .arg(companyName, when, journal ? QFileInfo(journal->backup).fileName() : QString());
    const QString putBack =
        QStringLiteral(
            "The restore of the company \"%1\" begun at %2 was stopped while it replaced the "
            "company (the program or the computer stopped). The company has been put back as it "
            "was before the restore; restore the backup again if it is still wanted.")
            .arg(companyName, when);

    if (!company.isRemote()) {
        if (!journal)
            return r;
        r.found = true;
        // The swap is one rename: the checked copy still beside the company was never put in its place.
        const bool swapped = journal->step == Step::Replacing && !QFileInfo::exists(trial.database);
        dropLocal(trial.database);
        journal->removeFiles();
        QFile::remove(journalFile);
        r.restored = swapped;
        r.message = swapped ? wasRestored : wasAsItWas;
        return r;
    }

    // A server company. Without a journal of this workstation, a replace stopped midway elsewhere shows as
    // a company left shut down beside the copy kept of it; a sign-in asks no more than that.
    const DbState state = stateOf(company, bool(journal));
    if (!journal) {
        if (state == DbState::Whole || stateOf(kept) != DbState::Whole)
            return r;
        journal = Journal{};
        journal->path = journalFile;
        journal->step = Step::Replacing;
        journal->oldCopy = tempFile(QStringLiteral("previous.fbk"));
    }
    r.found = true;
    const bool replacing = journal->step == Step::Replacing || journal->step == Step::Finishing;
    if (replacing && state != DbState::Whole) {
        if (stateOf(kept) != DbState::Whole) {
            r.message = QStringLiteral(
                            "The restore of the company \"%1\" was stopped while it replaced the "
                            "company, and the copy kept of the company cannot be opened. Restore "
                            "the company from its latest backup.")
                            .arg(companyName);
            return r;
        }
        const QString scratch =
            journal->oldCopy.isEmpty() ? tempFile(QStringLiteral("previous.fbk")) : journal->oldCopy;
        try {
            putBackKeptCopy(company, scratch, log);
        } catch (const std::exception &e) {
            dropLocal(scratch);
            r.message = QStringLiteral(
                            "The restore of the company \"%1\" was stopped while it replaced the "
                            "company, and it cannot be put back as it was yet: %2\nSign in again "
                            "once the database server can be reached.")
                            .arg(companyName, toolReason(exceptionText(e)));
            return r;
        }
        r.message = putBack;
    } else {
        r.restored = replacing;
        r.message = replacing ? wasRestored : wasAsItWas;
    }
    dropServerCopy(trial);
    dropServerCopy(kept);
    journal->removeFiles();
    QFile::remove(journalFile);
    return r;
}

bool LogRestore(DbConnection &company, const QString &reason) {
    try {
        return WriteSystemLogEntry(company, -5, QStringLiteral("RES"), QStringLiteral("Restore: ") + reason);
    } catch (const std::exception &) {
        return false;
    }
}

}  // namespace backup
