#include "admin/maintenance/BackupSet.h"

#include "platform/db/Script.h"
#include "platform/office/Zip.h"
#include "platform/sys/Files.h"
#include "shell/core/TransLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

namespace backup {

BackupError::BackupError(const QString &message)
    : std::runtime_error(message.toStdString()), message_(message) {}

namespace {

void say(const Log &log, const QString &line) {
    if (log)
        log(line);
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
        throw BackupError(output.isEmpty()
                              ? QStringLiteral("%1 ended with code %2").arg(program).arg(proc.exitCode())
                              : output);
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
        throw BackupError(e.message());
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

void RestoreCompanyDatabase(const QString &backupPath, const DbConnectParams &companyDatabase,
                            const Log &log) {
    if (!QFileInfo(backupPath).isFile())
        throw BackupError(QStringLiteral("The backup file %1 does not exist.").arg(backupPath));
    // An archive of the backup set: its one .FBK entry, unpacked against the archive's checksum.
    QString fbk = backupPath;
    QString unpacked;
    if (backupPath.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
        say(log, QStringLiteral("Unpacking ") + backupPath);
        try {
            ZipLimits limits;
            limits.maxEntryBytes = qint64(1) << 40;
            ZipReader zip(backupPath, limits);
            QString entry;
            for (const QString &name : zip.entries())
                if (name.endsWith(QLatin1String(".fbk"), Qt::CaseInsensitive) &&
                    !name.contains(QLatin1Char('/')))
                    entry = name;
            if (entry.isEmpty())
                throw BackupError(QStringLiteral("The archive %1 holds no database backup.").arg(backupPath));
            unpacked = SysFiles::tempFolder() +
                       QStringLiteral("restore-%1-%2").arg(QCoreApplication::applicationPid()).arg(entry);
            zip.extractTo(entry, unpacked);
        } catch (const OfficeError &e) {
            dropLocal(unpacked);
            throw BackupError(QStringLiteral("The backup is damaged and cannot be restored.\n") +
                              e.message());
        }
        fbk = unpacked;
    }
    struct Cleanup {
        QString file;
        ~Cleanup() { dropLocal(file); }
    } cleanup{unpacked};

    const DbConnectParams trial = restoreTarget(companyDatabase);
    say(log, QStringLiteral("Checking the backup ..."));
    try {
        restoreWith(fbk, trial);
        checkRestored(trial);
    } catch (const BackupError &e) {
        if (!trial.isRemote())
            dropLocal(trial.database);
        throw BackupError(QStringLiteral("The backup is damaged and cannot be restored.\n") + e.message());
    } catch (const DbError &e) {
        if (!trial.isRemote())
            dropLocal(trial.database);
        throw BackupError(QStringLiteral("The backup is damaged and cannot be restored.\n") + e.message());
    }

    say(log, QStringLiteral("Replacing the company database ..."));
    if (companyDatabase.isRemote()) {
        // The server's files are out of reach: restore the checked backup over the company database.
        auto dropTrial = [&trial]() {
            try {
                DbConnection drop;
                drop.open(trial);
                drop.dropDatabase();
            } catch (const DbError &) {
                // A trial database left behind is replaced by the next restore.
            }
        };
        try {
            restoreWith(fbk, companyDatabase);
        } catch (const DbError &e) {
            dropTrial();
            throw BackupError(e.message());
        } catch (const BackupError &) {
            dropTrial();
            throw;
        }
        dropTrial();
        return;
    }
    const QString company = companyDatabase.database;
    const QString old = company + QStringLiteral(".replaced");
    // Nobody else may be attached: the file is opened once more on its own, which fails while another
    // program holds it, and shows any attachment of this program still open.
    if (QFile::exists(company)) {
        try {
            DbConnection probe;
            probe.open(companyDatabase);
            DbTransaction tr(probe, {DbIsolation::ReadCommitted, true});
            DbStatement others(
                tr, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> "
                                   "CURRENT_CONNECTION AND COALESCE(MON$SYSTEM_FLAG, 0) = 0"));
            others.execute();
            others.next();
            const int n = others.value(0).toInt();
            others.close();
            tr.commit();
            probe.close();
            if (n > 0)
                throw BackupError(
                    QStringLiteral("The company database is in use. Close every other connection to it "
                                   "and try again."));
        } catch (const DbError &e) {
            dropLocal(trial.database);
            throw BackupError(
                QStringLiteral("The company database is in use. Close every other connection to it and "
                               "try again.\n") +
                e.message());
        } catch (const BackupError &) {
            dropLocal(trial.database);
            throw;
        }
        dropLocal(old);
        if (!QFile::rename(company, old)) {
            dropLocal(trial.database);
            throw BackupError(QStringLiteral("Cannot replace the company database %1.").arg(company));
        }
    }
    if (!QFile::rename(trial.database, company)) {
        QFile::rename(old, company);
        dropLocal(trial.database);
        throw BackupError(QStringLiteral("Cannot replace the company database %1.").arg(company));
    }
    dropLocal(old);
}

bool LogRestore(DbConnection &company, const QString &reason) {
    try {
        return WriteSystemLogEntry(company, -5, QStringLiteral("RES"), QStringLiteral("Restore: ") + reason);
    } catch (const std::exception &) {
        return false;
    }
}

}  // namespace backup
