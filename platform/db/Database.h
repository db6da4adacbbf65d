#pragma once
// Firebird access: connections, transactions, prepared statements with named parameters, generators.
// A DbConnection owns its attachment; DbTransaction and DbStatement borrow a connection and must not
// outlive it. Every call raises DbError on failure. Nothing here is thread-safe: one connection is used
// by one thread at a time (a background task opens its own connection).

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace Firebird {
class IAttachment;
class ITransaction;
}  // namespace Firebird

// A database failure: the server's message text with its codes. Kind tells the cases callers act on.
class DbError : public std::runtime_error {
public:
    enum class Kind {
        Other,
        UpdateConflict,   // another transaction changed or locked the row (also deadlock, lock timeout)
        UniqueViolation,  // primary or unique key violated
        ForeignKey,       // foreign key violated
        Exception,        // a user exception raised by PSQL (name in exceptionName())
        Connection,       // attach/create failed or the connection was lost
        Usage,            // a mistake of the caller: unknown parameter, wrong type, closed statement
    };

    DbError(Kind kind, const QString &message, QList<qint64> codes = {}, int sqlCode = 0,
            QString sqlState = {});

    Kind kind() const { return kind_; }
    QString message() const { return message_; }
    const QList<qint64> &codes() const { return codes_; }  // ISC status codes in order
    qint64 gdsCode() const { return codes_.isEmpty() ? 0 : codes_.first(); }
    int sqlCode() const { return sqlCode_; }
    QString sqlState() const { return sqlState_; }
    QString exceptionName() const { return exceptionName_; }
    void setExceptionName(const QString &name) { exceptionName_ = name; }

    bool isUpdateConflict() const { return kind_ == Kind::UpdateConflict; }
    bool isUniqueViolation() const { return kind_ == Kind::UniqueViolation; }
    // An update conflict because the wait for a locked row ran out (DbTransactionOptions::lockTimeoutSec).
    bool isLockTimeout() const;
    // The link to the database is gone: the server stopped or restarted, the network dropped it, the
    // database was shut down. An attachment that raised it is dead; so is a server an attach cannot reach.
    bool isConnectionLost() const;
    // Raised by a commit whose answer was lost with the connection: the transaction may have committed or
    // not, and only the database can tell.
    bool commitInDoubt() const { return commitInDoubt_; }
    void setCommitInDoubt() { commitInDoubt_ = true; }
    // The server took the connection but turned the attach away for a reason of its own ("Error occurred
    // during login, please check server firebird.log", "connection rejected by remote interface"), as it
    // does while it starts or shuts down; a wrong user name or password is another error.
    bool isRefusedByServer() const;
    // Another engine holds the database file: a second program on this computer opened the company
    // embedded ("Database already opened with engine instance, incompatible with current").
    bool isHeldByAnotherEngine() const;
    // The database is shut down for maintenance (as a restore that stopped midway leaves it); a lost link
    // too.
    bool isShutDown() const;
    // The disk holding the database has no room left (or the user's quota is spent): a write of the
    // engine failed; nothing of the transaction is kept, and once there is room the same work goes through.
    bool isDiskFull() const;
    // The operating system's error number the engine gave with the failure, 0 when none.
    int osError() const { return osError_; }
    void setOsError(int error) { osError_ = error; }
    // A lost link whose wait for the server the user cancelled (DbReconnectObserver): nothing runs again
    // by itself; the link is made again at the next use.
    bool waitCancelled() const { return waitCancelled_; }
    void setWaitCancelled() { waitCancelled_ = true; }

private:
    Kind kind_;
    QString message_;
    QList<qint64> codes_;
    int sqlCode_;
    QString sqlState_;
    QString exceptionName_;
    bool commitInDoubt_ = false;
    bool waitCancelled_ = false;
    int osError_ = 0;
};

// Where and as whom to attach. A database without a host opens the file in-process (embedded); "host:path"
// or "host/port:path" goes to a Firebird server. Credentials come from settings, never from code.
struct DbConnectParams {
    QString database;
    QString user;
    QString password;
    QString role;
    QString charset = QStringLiteral("UTF8");
    int pageSize = 8192;  // used by create only
    // Forced (synchronous) writes set in the database's header by this attach or create: -1 leaves them
    // as they are (a new database has them on), 0 switches them off, 1 on. Needs the owner or SYSDBA.
    int forcedWrites = -1;
    // Page cache of the database in pages; 0 leaves it as the database has it (the engine's default is
    // 2,048). The engine keeps one cache per database in a process (embedded) or a server and sizes it from
    // the database's header when it opens the file, so an attachment that finds another figure there writes
    // this one (owner or SYSDBA only; a refusal is silent) and a create writes it. The default holds a few
    // years of a busy firm's ledger (128 MB at the 16 KB pages of a company database).
    int pageBuffers = kDefaultPageBuffers;
    static constexpr int kDefaultPageBuffers = 8192;

    bool isRemote() const;
};

enum class DbIsolation {
    ReadCommitted,  // read committed, record versions: saving and numbering
    Snapshot,       // repeatable view of the data: reports
};

struct DbTransactionOptions {
    DbIsolation isolation = DbIsolation::ReadCommitted;
    bool readOnly = false;
    bool wait = true;        // wait for a locked row, or fail at once
    int lockTimeoutSec = 0;  // with wait: 0 waits for ever
    // Read committed: a row another open transaction changed is read as that transaction leaves it, so the
    // read waits for it (or, without wait, fails at once as a conflict) instead of taking its last
    // committed version.
    bool newestVersionOnly = false;
};

class DbTransaction;
class DbStatement;

// How a lost connection is made again. A connection that lost its link (DbError::isConnectionLost) is
// re-established on its next use, when a transaction starts on it (or a statement is prepared on it) and no
// other is open on it: the dead attachment is dropped and the same parameters attach again, tried every
// pauseMs while the server does not answer or turns attaches away of its own accord (isRefusedByServer),
// for at most waitMs; then the start raises the last failure, and the next use tries again, however long
// the server was away. The observer is told while it waits (and once more with done when it stops), so a
// program can say so; it returns false to stop waiting at once (the user cancelled), and the start then
// raises a lost link that is waitCancelled().
struct DbReconnectPolicy {
    int waitMs = 120000;
    int pauseMs = 500;
};
DbReconnectPolicy &DbReconnect();  // the installation's settings and tests set it
using DbReconnectObserver = std::function<bool(const QString &database, qint64 waitedMs, bool done)>;
void SetDbReconnectObserver(DbReconnectObserver observer);

class DbConnection {
public:
    DbConnection();
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    void open(const DbConnectParams &params);
    // Opens, waiting as a lost link's next use does (DbReconnect) while the server does not answer or
    // turns attaches away, as it does while it restarts; any other failure is raised at once.
    void openWaiting(const DbConnectParams &params);
    // Creates the database (dialect 3, the character set of params) and stays attached to it.
    void create(const DbConnectParams &params);
    // Runs an isql-style "CREATE DATABASE ..." statement and stays attached to the new database.
    void createFromStatement(const QString &createStatement);
    void close();  // rolls back open transactions first
    void dropDatabase();
    bool isOpen() const;
    // The link was found lost (an operation raised DbError::isConnectionLost); the next transaction
    // started with none open makes it again.
    bool lost() const;
    // Drops the attachment and attaches again with the same parameters, waiting as DbReconnect() says.
    // Open transactions and statements of the old attachment end. Raises the last failure when the
    // server does not come back in time, or at once for a failure that is no lost link (a refused login).
    void reconnect();
    const DbConnectParams &params() const;

    // Generators. The name must be a plain identifier; it is checked, never spliced blindly. genId moves
    // the generator in a read-only transaction of its own, committed (its commit writes the move to disk).
    qint64 genId(const QString &generator, qint64 step = 1);
    // The generator's next value as GEN_ID(generator, 1) in tr would give it, handed out from a block of
    // `block` values that one statement in tr took, so a save moves the generator (writing its page and the
    // transaction inventory ahead of its own) once in `block` calls. A block's values are never handed out
    // twice, whatever becomes of tr; those left when the connection attaches again are a gap.
    qint64 nextFromBlock(DbTransaction &tr, const QString &generator, qint64 block);
    void setGenerator(const QString &generator, qint64 value);

    // One statement in a transaction of its own, committed; returns the rows affected.
    qint64 executeImmediate(const QString &sql, const QVariantHash &params = {});

    // A read-only read-committed transaction of the connection's own that reads a row as another open
    // transaction leaves it, without waiting (such a row is a conflict at once): a look whether a row is
    // held. Started at its first use and kept to the end of the attachment, as the engine keeps no view of
    // the data for it, so a look starts and ends no transaction and writes no page (each start of one
    // writes the database's header). It is not among activeTransactions(); it is never committed.
    DbTransaction &heldRowLook();
    // A read-only read-committed transaction of the connection's own that reads each row's last committed
    // version: reads that need no one view of the data (a dataset reading on its own). Kept as the look is,
    // so a read starts and ends no transaction; each statement sees what was committed before it ran.
    DbTransaction &readTransaction();

    QList<DbTransaction *> activeTransactions() const;
    // How many transactions this connection has started (the kept look's included), to tell what a unit
    // of work costs: the engine's own numbers also count what its background work starts.
    qint64 transactionsStarted() const;
    Firebird::IAttachment *attachment() const;

    struct Private;

private:
    friend class DbTransaction;
    friend class DbStatement;
    void attachWaiting(const DbConnectParams &params);
    DbTransaction &kept(std::unique_ptr<DbTransaction> &transaction, const DbTransactionOptions &options);
    void endKept();
    std::unique_ptr<Private> d;
};

// A unit of work. Commit is explicit; the destructor rolls back whatever was not committed.
class DbTransaction {
public:
    explicit DbTransaction(DbConnection &connection, DbTransactionOptions options = {});
    ~DbTransaction();
    DbTransaction(const DbTransaction &) = delete;
    DbTransaction &operator=(const DbTransaction &) = delete;

    void start();  // again, after commit or rollback
    void commit();
    void rollback();
    void commitRetaining();
    void rollbackRetaining();
    bool inTransaction() const;

    DbConnection &connection() const { return *connection_; }
    const DbTransactionOptions &options() const { return options_; }
    Firebird::ITransaction *handle() const;
    // A read-only read-committed transaction carries on after its link was lost when it is the only one on
    // the connection (or one the connection keeps, with none open) and holds no open cursor: the link is
    // made again, waiting for the server as the next use of a lost link does (DbReconnect), and the
    // transaction starts anew on it; its statements run again there by themselves. Its reads promise no
    // one view of the data, so none of them is lost.
    // False (nothing done) for any other failure or transaction; raises when the link is not made again.
    bool resumeAfterLostLink(const DbError &error);

private:
    friend class DbConnection;
    friend class DbStatement;
    struct Kept {};
    DbTransaction(DbConnection &connection, DbTransactionOptions options, Kept);  // not among the active
    void detachFromConnection();
    void endKept();       // a kept one when its attachment closes: the handle goes, the object stays
    void restartKept();   // a kept one started anew, making a lost link again first
    void closeCursors();  // cursors die with the transaction: close them before it ends
    DbConnection *connection_;
    QList<DbStatement *> cursors_;
    DbTransactionOptions options_;
    Firebird::ITransaction *tra_ = nullptr;
    bool wrote_ = false;  // a statement other than a select ran in it (the fault seam's CommitAnswer)
    bool kept_ = false;   // the connection's own, not among its active transactions
};

enum class DbType {
    Null,  // a parameter whose type the server could not tell (":p IS NULL")
    Smallint,
    Integer,
    Bigint,
    Float,
    Double,
    Numeric,  // DECIMAL/NUMERIC with scale; values are double, scaledValue() gives the exact integer
    Char,
    Varchar,
    Date,
    Time,
    Timestamp,
    TextBlob,
    BinaryBlob,
    Boolean,
    Other,
};

struct DbColumn {
    QString name;      // alias as the select list gives it
    QString field;     // underlying column name, empty for expressions
    QString relation;  // table or view, empty for expressions
    DbType type = DbType::Other;
    int scale = 0;       // 0 or negative for NUMERIC
    int length = 0;      // bytes in the message
    int charLength = 0;  // characters, for CHAR and VARCHAR
    int subType = 0;
    int charSet = 0;
    bool nullable = true;
};

enum class DbStatementType { Select, SelectForUpdate, Insert, Update, Delete, ExecProcedure, Ddl, Other };

// A prepared statement. Named parameters are written ":NAME" (one name may occur several times, each
// occurrence gets the same value); "?" gives positional parameters named "1", "2" ... in order. A select
// is executed and then read with next(); EXECUTE PROCEDURE and "... RETURNING" give one row readable
// at once. The statement is prepared once and executed as often as wanted, in any transaction of its
// connection.
class DbStatement {
public:
    DbStatement(DbTransaction &transaction, const QString &sql);
    DbStatement(DbConnection &connection, const QString &sql);  // execute(tr) names the transaction
    ~DbStatement();
    DbStatement(const DbStatement &) = delete;
    DbStatement &operator=(const DbStatement &) = delete;

    const QString &sql() const;
    DbStatementType type() const;

    // Parameters, by name (case-insensitive) or by position. An invalid QVariant binds NULL.
    QStringList paramNames() const;
    bool hasParam(const QString &name) const;
    DbType paramType(const QString &name) const;
    void setParam(const QString &name, const QVariant &value);
    void setParamNull(const QString &name);
    void setParam(int index, const QVariant &value);  // index into paramNames()
    void clearParams();                               // all NULL

    void execute();  // in the transaction given at construction
    void execute(DbTransaction &transaction);
    bool next();          // the next row of a select; false at the end, then the cursor is closed
    void close();         // closes an open cursor
    bool isOpen() const;  // a cursor is open or a single result row is pending
    qint64 rowsAffected() const;

    int columnCount() const;
    const DbColumn &column(int index) const;
    const QList<DbColumn> &columns() const;
    int columnIndex(const QString &name) const;  // by alias, case-insensitive; -1 when absent
    bool isNull(int index) const;
    // Values of the current row: qint64 for integers, double for floating and NUMERIC, QString for text
    // and text BLOBs, QByteArray for binary BLOBs and OCTETS text, QDate, QTime, QDateTime, bool.
    QVariant value(int index) const;
    QVariant value(const QString &name) const;
    qint64 scaledValue(int index) const;  // NUMERIC as the stored integer (value * 10^-scale)
    // Values without a QVariant, for reads of many rows (an integer column reads as scaledValue()): a
    // floating column, or an exact one as value() gives it; the bytes of OCTETS text, or of UTF8 VARCHAR
    // text as stored (a UTF8 CHAR, padded to four bytes a character, is refused), valid until the next
    // row. NULL reads 0 or no bytes; a column of another type is a usage error.
    double doubleValue(int index) const;
    QByteArrayView octetsValue(int index) const;
    QByteArrayView utf8Value(int index) const;

    // Reads every remaining row of a select into memory.
    QList<QVariantList> fetchAll();

    struct Private;

private:
    static std::unique_ptr<Private> makeResuming(DbTransaction &transaction, const QString &sql);
    void prepareAgain(DbTransaction &transaction);
    void executeResuming(DbTransaction &transaction);
    void executeIn(DbTransaction &transaction);
    std::unique_ptr<Private> d;
};

// Tests tell the layer to fail the next operations of one kind, so every error path of a save has a test.
class DbFaults {
public:
    // Connect: an attach fails as a server that does not answer. Execute, Commit: the operation fails
    // before it reaches the database. Drop: the link is lost at the next execute, before it runs.
    // CommitAnswer: the next commit of a transaction that wrote is done, but its answer is lost with the
    // link (commitInDoubt).
    enum class Op { Connect, Execute, Commit, Drop, CommitAnswer };
    static void failNext(Op op, int count = 1, const QString &message = {});
    // Fails the next `count` executes of statements whose text holds sqlPart (case-insensitive), so a
    // test can fail one write in the middle of a save.
    static void failNextExecuteOf(const QString &sqlPart, int count = 1, const QString &message = {});
    static void clear();
    static void check(Op op, const QString &sql = {});  // raises the injected DbError when one is due
};

// Runs a unit of work that opens a transaction of its own again when it met a lost link before its commit
// was sent and no other transaction is open on the connection: the next run's transaction makes the link
// again (waiting as DbReconnect() says). A server that went down as it was being reached again is met
// again, so the unit runs up to four times. For reads and other units that may run twice.
template <class Unit>
auto RunAgainAfterLostLink(DbConnection &connection, Unit &&unit) -> decltype(unit()) {
    for (int run = 1;; ++run) {
        try {
            return unit();
        } catch (const DbError &e) {
            if (run >= 4 || !e.isConnectionLost() || e.commitInDoubt() || e.waitCancelled() ||
                !connection.activeTransactions().isEmpty())
                throw;
        }
    }
}

// One unit of work in a transaction of its own: work(tr) runs and the transaction commits, and what work
// returns is returned. A lost link met before the commit was sent runs the whole unit again as
// RunAgainAfterLostLink does, waiting for the server: also a unit that wrote, read one view of the data or
// had a cursor half read, for none of it was kept (the number it claimed went back with it). The work keeps
// nothing outside its transaction that a second run would double; a commit whose answer was lost
// (commitInDoubt) and a wait the user cancelled are raised to the caller.
template <class Work>
auto RunInTransaction(DbConnection &connection, const DbTransactionOptions &options, Work &&work)
    -> decltype(work(std::declval<DbTransaction &>())) {
    return RunAgainAfterLostLink(connection, [&] {
        DbTransaction tr(connection, options);
        if constexpr (std::is_void_v<decltype(work(tr))>) {
            work(tr);
            tr.commit();
        } else {
            auto result = work(tr);
            tr.commit();
            return result;
        }
    });
}

// Quotes an identifier for the places SQL cannot bind it (generator names, table names chosen from a
// fixed list). Refuses anything that is not a plain identifier.
QString dbIdentifier(const QString &name);
