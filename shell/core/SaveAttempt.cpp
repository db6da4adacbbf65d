#include "shell/core/SaveAttempt.h"

#include "platform/db/Database.h"
#include "platform/sys/Processes.h"
#include "platform/sys/Questions.h"
#include "shell/core/SessionState.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

namespace {

const QString InsertAttempt = QStringLiteral(
    "INSERT INTO SAVE_ATTEMPT (ATTEMPT_KEY, DOC_KIND, TRAN_CODE, DOC_KEY, DOC_NO, USER_ID) "
    "VALUES (:KEY, :KIND, :CODE, :DOCKEY, :DOCNO, :USERID)");
const QString SelectAttemptRow = QStringLiteral("SELECT DOC_NO FROM SAVE_ATTEMPT WHERE ATTEMPT_KEY = :KEY");
const QString SelectAttempt = QStringLiteral(
    "SELECT DOC_NO FROM SAVE_ATTEMPT WHERE ATTEMPT_KEY = :KEY UNION ALL "
    "SELECT VOUCHER_NO FROM TRANSLOG WHERE TRAN_CODE = :CODE AND TRAN_NO = :DOCKEY AND ATTEMPT_KEY = :KEY");
const QString SelectAttemptSince = QStringLiteral(
    "SELECT DOC_NO FROM SAVE_ATTEMPT WHERE ATTEMPT_KEY = :KEY UNION ALL "
    "SELECT VOUCHER_NO FROM TRANSLOG WHERE TRAN_DATE >= :SINCE AND TRAN_CODE = :CODE AND TRAN_NO = :DOCKEY "
    "AND ATTEMPT_KEY = :KEY");
const QString PruneAttempts = QStringLiteral("DELETE FROM SAVE_ATTEMPT WHERE SAVED_AT < :BEFORE");
constexpr int kKeptDays = 60;

// The notes of one database by one program: a file named by a digest of the attach string and the
// program's process, so that programs of this workstation never write one file at once.
QString notesFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/PendingSaves");
}

QString notesPrefix(const DbConnection &connection) {
    // Asked for three times a save: the digest of the last database asked about is kept.
    thread_local QString database, prefix;
    if (prefix.isEmpty() || connection.params().database != database) {
        database = connection.params().database;
        const QByteArray digest =
            QCryptographicHash::hash(database.toUtf8(), QCryptographicHash::Sha1).toHex();
        prefix = QString::fromLatin1(digest.left(20)) + QLatin1Char('-');
    }
    return prefix;
}

// The program is named by its process number and the time it started ("<pid>-<ticks>"): a number is
// given to another process soon after its program stops.
QString notesPath(const DbConnection &connection) {
    static const QString self = [] {
        const qint64 pid = QCoreApplication::applicationPid();
        const std::optional<qint64> started = SysProcesses::startTicks(pid);
        return QString::number(pid) + (started ? QLatin1Char('-') + QString::number(*started) : QString());
    }();
    return notesFolder() + QLatin1Char('/') + notesPrefix(connection) + self + QStringLiteral(".txt");
}

// One note a line: key, process, code, document key, time, kind and, where a run logged the save, the time
// of its log row (tab-separated; a kind holds no tab, so a note of an earlier program ends with its kind).
struct Note {
    QString key;
    qint64 pid = 0;
    qint32 tranCode = 0;
    qint64 docKey = 0;
    QDateTime at;
    QString kind;
    std::optional<QDateTime> logged;
};

// The save in progress and the earliest time one of its runs logged it.
struct LoggedAttempt {
    QString key;
    QDateTime since;
};

LoggedAttempt &loggedAttempt() {
    static LoggedAttempt logged;
    return logged;
}

QList<Note> readNotes(const QString &path) {
    QList<Note> notes;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return notes;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QStringList parts = QString::fromUtf8(line).split(QLatin1Char('\t'));
        if (parts.size() < 6 || parts[0].size() != 32)
            continue;  // a line cut short by a stop in the middle of its writing
        Note n;
        n.key = parts[0];
        n.pid = parts[1].toLongLong();
        n.tranCode = parts[2].toInt();
        n.docKey = parts[3].toLongLong();
        n.at = QDateTime::fromString(parts[4], Qt::ISODate);
        n.kind = parts[5];
        if (parts.size() > 6) {
            const QDateTime logged = QDateTime::fromString(parts[6], Qt::ISODateWithMs);
            if (logged.isValid())
                n.logged = logged;
        }
        notes.append(n);
    }
    return notes;
}

QByteArray noteLine(const QString &key, const TSaveDocument &document) {
    QString kind = document.kind;
    kind.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const std::optional<QDateTime> logged = LoggedSaveAttempt(key);
    return QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6%7\n")
        .arg(key)
        .arg(QCoreApplication::applicationPid())
        .arg(document.tranCode)
        .arg(document.key)
        .arg(QDateTime::currentDateTime().toString(Qt::ISODate), kind,
             logged ? QLatin1Char('\t') + logged->toString(Qt::ISODateWithMs) : QString())
        .toUtf8();
}

// This program's notes file of one database, kept open from its first note. A note is one write at the
// end; a note struck out while others stay is overwritten with blanks (a line readNotes skips); the last
// one struck out cuts the file to nothing. So a save makes three system calls on it (a look that the
// file is still there, the note, the cut), and the folder is looked at only when the file is (re)opened. A
// write reaches the system before the commit, so a stop of the program after it leaves the note, as a whole
// line or not at all.
class NotesFile {
public:
    static NotesFile &at(const QString &path) {
        static std::map<QString, NotesFile> files;
        return files.try_emplace(path, path).first->second;
    }

    explicit NotesFile(QString path) : path_(std::move(path)), nativePath_(QFile::encodeName(path_)) {}
    NotesFile(const NotesFile &) = delete;
    NotesFile &operator=(const NotesFile &) = delete;
    // At the program's end an empty file goes, as it would at the next sign-in.
    ~NotesFile() {
        if (fd_ >= 0 && live_.empty())
            ::unlink(nativePath_.constData());
        close();
    }

    // Whether the file holds notes not struck out; answered without the folder once the file is open.
    bool pending() const { return fd_ >= 0 ? !live_.empty() : QFileInfo(path_).size() > 0; }

    void note(const QString &key, const QByteArray &line) {
        if (live_.count(key) > 0)
            return;  // noted by an earlier run of the same save: one note, told once
        if (!open())
            return;  // the save goes on; only a stop between its commit and the answer would go untold
        if (::pwrite(fd_, line.constData(), size_t(line.size()), end_) == line.size()) {
            live_.emplace(key, Span{end_, line.size()});
            end_ += line.size();
        } else {
            close();  // a short write: the file is read again when it is next opened
        }
    }

    void strike(const QString &key) {
        if (!open())
            return;
        const auto found = live_.find(key);
        if (found == live_.end())
            return;
        const Span span = found->second;
        live_.erase(found);
        if (live_.empty()) {
            if (::ftruncate(fd_, 0) == 0)
                end_ = 0;
            else
                close();
            return;
        }
        const QByteArray blanks(span.length - 1, ' ');
        if (::pwrite(fd_, blanks.constData(), size_t(blanks.size()), span.offset) != blanks.size())
            close();
    }

    // The file was read in full and is to go: the next note makes it again.
    void remove() {
        close();
        QFile::remove(path_);
    }

private:
    struct Span {
        qint64 offset = 0;
        qsizetype length = 0;
    };

    // Opens the file once, and again when it was removed meanwhile; the notes already in it (of an
    // earlier program of the same process number) stay live until they are told.
    bool open() {
        if (fd_ >= 0 && live_.empty()) {
            struct stat st {};
            if (::fstat(fd_, &st) != 0 || st.st_nlink == 0)
                close();
        }
        if (fd_ >= 0)
            return true;
        QDir().mkpath(QFileInfo(path_).absolutePath());
        fd_ = ::open(nativePath_.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0)
            return false;
        QFile f(path_);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray held = f.readAll();
            qint64 offset = 0;
            for (const QByteArray &line : held.split('\n')) {
                const qsizetype length = line.size() + 1;
                const qsizetype tab = line.indexOf('\t');
                if (tab == 32 && offset + length <= held.size())
                    live_.emplace(QString::fromLatin1(line.left(32)), Span{offset, length});
                offset += length;
            }
            end_ = held.size();
            if (!held.isEmpty() && !held.endsWith('\n') && ::pwrite(fd_, "\n", 1, end_) == 1)
                ++end_;  // a line cut short by a stop: the next note starts a line of its own
        }
        return true;
    }

    void close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        end_ = 0;
        live_.clear();
    }

    QString path_;
    QByteArray nativePath_;
    int fd_ = -1;
    qint64 end_ = 0;
    std::map<QString, Span> live_;
};

QString when(const QDateTime &at) {
    return at.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

}  // namespace

QString NewSaveAttemptKey() {
    return QUuid::createUuid().toString(QUuid::Id128);
}

void WriteSaveAttempt(DbTransaction &tr, const QString &key, const TSaveDocument &document) {
    DbStatement st(tr, InsertAttempt);
    st.setParam(QStringLiteral("KEY"), key);
    st.setParam(QStringLiteral("KIND"), document.kind.left(60));
    st.setParam(QStringLiteral("CODE"), document.tranCode);
    st.setParam(QStringLiteral("DOCKEY"), document.key);
    st.setParam(QStringLiteral("DOCNO"), document.number ? document.number() : 0);
    st.setParam(QStringLiteral("USERID"), CurrentUserID.left(20));
    try {
        st.execute();
    } catch (const DbError &e) {
        if (e.isUniqueViolation())
            throw SaveAttemptLanded();
        throw;
    }
}

namespace {

// Where a look for a key reads the log: not at all (no run of this program logged the save), from a time
// on, or the whole log (a note of an earlier program, which did not say).
struct LogLook {
    enum class Reach { None, Since, Whole } reach = Reach::None;
    QDateTime since;
};

// The look of LandedSaveNumber: the attempt row, and the log as far as `log` reaches.
std::optional<qint64> landedSaveNumber(DbConnection &connection, const QString &key, qint32 tranCode,
                                       qint64 docKey, const LogLook &log) {
    DbTransactionOptions read;
    read.readOnly = true;
    DbTransaction tr(connection, read);
    DbStatement st(tr, log.reach == LogLook::Reach::None    ? SelectAttemptRow
                       : log.reach == LogLook::Reach::Since ? SelectAttemptSince
                                                            : SelectAttempt);
    if (log.reach == LogLook::Reach::Since)
        st.setParam(QStringLiteral("SINCE"), log.since);
    st.setParam(QStringLiteral("KEY"), key);
    if (log.reach != LogLook::Reach::None) {
        st.setParam(QStringLiteral("CODE"), tranCode);
        st.setParam(QStringLiteral("DOCKEY"), docKey);
    }
    st.execute();
    std::optional<qint64> number;
    if (st.next())
        number = st.isNull(0) ? 0 : st.value(0).toLongLong();
    st.close();
    tr.commit();
    return number;
}

}  // namespace

// Every run of the save is this program's: a log row can carry the key only from the time a run's insert
// of it returned.
std::optional<qint64> LandedSaveNumber(DbConnection &connection, const QString &key, qint32 tranCode,
                                       qint64 docKey) {
    const std::optional<QDateTime> logged = LoggedSaveAttempt(key);
    return landedSaveNumber(connection, key, tranCode, docKey,
                            logged ? LogLook{LogLook::Reach::Since, *logged} : LogLook{});
}

void NoteSaveAttemptLogged(const QString &key, const QDateTime &loggedAt) {
    LoggedAttempt &logged = loggedAttempt();
    if (logged.key != key)
        logged = {key, loggedAt};
    else if (loggedAt < logged.since)
        logged.since = loggedAt;
}

std::optional<QDateTime> LoggedSaveAttempt(const QString &key) {
    const LoggedAttempt &logged = loggedAttempt();
    if (logged.key != key || !logged.since.isValid())
        return std::nullopt;
    return logged.since;
}

QString SavedAfterLostAnswerMessage(const QString &kind, qint64 number) {
    const QString what = number > 0 ? QStringLiteral("%1 No. %2").arg(kind).arg(number) : kind;
    return QStringLiteral(
               "Saved: %1.\rThe connection to the database server was lost as the save ended; "
               "once it was back, the server showed the save had landed.")
        .arg(what);
}

QString SaveOutcomeUnknownMessage(const QString &kind) {
    return QStringLiteral(
               "The connection to the database server was lost as the %1 was being saved, and the server has "
               "not come back. Whether it was saved is not known yet: do not enter it again.\rWhen the "
               "server "
               "is back, the program says what became of it.")
        .arg(kind);
}

void NotePendingSave(const DbConnection &connection, const QString &key, const TSaveDocument &document) {
    NotesFile::at(notesPath(connection)).note(key, noteLine(key, document));
}

void ClearPendingSave(const DbConnection &connection, const QString &key) {
    NotesFile::at(notesPath(connection)).strike(key);
}

bool HasPendingSaves(const DbConnection &connection) {
    return NotesFile::at(notesPath(connection)).pending();
}

QList<TPendingSave> ResolvePendingSaves(DbConnection &connection) {
    const qint64 self = QCoreApplication::applicationPid();
    QList<TPendingSave> told;
    QStringList resolved;  // the files asked about in full
    const QString prefix = notesPrefix(connection);
    for (const QString &name :
         QDir(notesFolder()).entryList({prefix + QStringLiteral("*.txt")}, QDir::Files)) {
        // "<pid>-<ticks>", or "<pid>" from a program before the start was part of the name.
        const QStringList program = name.mid(prefix.size()).chopped(4).split(QLatin1Char('-'));
        const qint64 pid = program[0].toLongLong();
        bool timed = false;
        const qint64 started = program.value(1).toLongLong(&timed);
        if (pid != self &&
            SysProcesses::isRunning(pid, timed ? std::optional<qint64>(started) : std::nullopt))
            continue;  // another program of this workstation, saving now
        const QString path = notesFolder() + QLatin1Char('/') + name;
        // A day before the noted time of the log row: a later run of the save may have logged it after the
        // server's clock was set back (summer time, a correction).
        for (const Note &n : readNotes(path))
            told.append({n.key, n.kind, n.tranCode, n.docKey, n.at,
                         landedSaveNumber(connection, n.key, n.tranCode, n.docKey,
                                          n.logged ? LogLook{LogLook::Reach::Since, n.logged->addDays(-1)}
                                                   : LogLook{LogLook::Reach::Whole, {}})});
        resolved << path;
    }
    for (const QString &path : resolved) NotesFile::at(path).remove();
    for (const TPendingSave &p : told) {
        if (p.number)
            Tell(*p.number > 0 ? QStringLiteral("The %1 saved at %2 was saved as No. %3.\rThe connection "
                                                "was lost before the database's answer came.")
                                     .arg(p.kind, when(p.at))
                                     .arg(*p.number)
                               : QStringLiteral("The %1 saved at %2 was saved.\rThe connection was lost "
                                                "before the database's answer came.")
                                     .arg(p.kind, when(p.at)),
                 mtInformation);
        else
            Tell(QStringLiteral("The %1 being saved at %2 was not saved: the connection was lost before "
                                "the save ended.\rEnter it again.")
                     .arg(p.kind, when(p.at)),
                 mtWarning);
    }
    return told;
}

void PruneSaveAttempts(DbConnection &connection) {
    DbTransactionOptions options;
    options.wait = false;
    try {
        DbTransaction tr(connection, options);
        DbStatement st(tr, PruneAttempts);
        st.setParam(QStringLiteral("BEFORE"), QDateTime::currentDateTime().addDays(-kKeptDays));
        st.execute();
        tr.commit();
    } catch (const DbError &) {
        // Another workstation prunes, or the table is busy: the rows wait for the next time.
    }
}
