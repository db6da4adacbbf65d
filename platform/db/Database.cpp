#include "Database.h"

#include "FbApi.h"
#include "Reserving.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

using namespace Firebird;
using fbapi::Status;
using fbapi::Xpb;

// ---------------------------------------------------------------------------------------------------------
// DbError

DbError::DbError(Kind kind, const QString &message, QList<qint64> codes, int sqlCode, QString sqlState)
    : std::runtime_error(message.toStdString()),
      kind_(kind),
      message_(message),
      codes_(std::move(codes)),
      sqlCode_(sqlCode),
      sqlState_(std::move(sqlState)) {}

bool DbError::isLockTimeout() const {
    return codes_.contains(isc_lock_timeout);
}

bool DbError::isConnectionLost() const {
    static const qint64 lostCodes[] = {isc_network_error,   isc_net_read_err,       isc_net_write_err,
                                       isc_net_connect_err, isc_lost_db_connection, isc_conn_lost,
                                       isc_shutdown,        isc_att_shutdown};
    for (const qint64 code : lostCodes)
        if (codes_.contains(code))
            return true;
    return false;
}

bool DbError::isRefusedByServer() const {
    return codes_.contains(isc_login_error) || codes_.contains(isc_connect_reject);
}

bool DbError::isHeldByAnotherEngine() const {
    return codes_.contains(isc_already_opened);
}

bool DbError::isShutDown() const {
    return codes_.contains(isc_shutdown);
}

bool DbError::isDiskFull() const {
    return codes_.contains(isc_io_error) && (osError_ == ENOSPC || osError_ == EDQUOT);
}

static DbError usageError(const QString &message) {
    return DbError(DbError::Kind::Usage, message);
}

// A handle of the embedded engine once the engine has stopped at the program's end (fbapi::engineStopped):
// the engine ended its attachment, so the handle is dropped without a call.
static bool dropOnly(bool local) {
    return local && fbapi::engineStopped();
}

// What a use of such a handle raises.
static void checkEngineRunning(bool local) {
    if (dropOnly(local))
        throw DbError(DbError::Kind::Connection,
                      QStringLiteral("The database engine has stopped: the program is ending."));
}

// ---------------------------------------------------------------------------------------------------------
// Fault injection

namespace {

struct FaultPlan {
    int count = 0;
    QString message;
    QString sqlPart;  // Execute only: empty fails any statement
};

constexpr DbFaults::Op kFaultOps[] = {DbFaults::Op::Connect, DbFaults::Op::Execute, DbFaults::Op::Commit,
                                      DbFaults::Op::Drop, DbFaults::Op::CommitAnswer};

FaultPlan &plan(DbFaults::Op op) {
    static FaultPlan plans[std::size(kFaultOps)];
    return plans[int(op)];
}

const char *opName(DbFaults::Op op) {
    switch (op) {
        case DbFaults::Op::Connect:
            return "connect";
        case DbFaults::Op::Execute:
            return "execute";
        case DbFaults::Op::Commit:
            return "commit";
        case DbFaults::Op::Drop:
            return "the link";
        case DbFaults::Op::CommitAnswer:
            return "the commit's answer";
    }
    return "";
}

// Takes one planned failure of op when one is due, with its text.
bool takeFault(DbFaults::Op op, const QString &sql, QString &text) {
    FaultPlan &p = plan(op);
    if (p.count <= 0)
        return false;
    if (!p.sqlPart.isEmpty() && !sql.contains(p.sqlPart, Qt::CaseInsensitive))
        return false;
    --p.count;
    text = p.message.isEmpty() ? QStringLiteral("Injected failure of %1").arg(QLatin1String(opName(op)))
                               : p.message;
    return true;
}

// What a lost link raises: the codes the client gives when the server went away.
DbError lostLink(const QString &text, qint64 code = isc_net_read_err) {
    return DbError(DbError::Kind::Connection, text, {isc_network_error, code});
}

}  // namespace

void DbFaults::failNext(Op op, int count, const QString &message) {
    plan(op) = FaultPlan{count, message, {}};
}

void DbFaults::failNextExecuteOf(const QString &sqlPart, int count, const QString &message) {
    plan(Op::Execute) = FaultPlan{count, message, sqlPart};
}

void DbFaults::clear() {
    for (Op op : kFaultOps) plan(op) = FaultPlan{};
}

void DbFaults::check(Op op, const QString &sql) {
    QString text;
    if (!takeFault(op, sql, text))
        return;
    if (op == Op::Connect)
        throw lostLink(text, isc_net_connect_err);  // a server that does not answer
    if (op == Op::Drop)
        throw lostLink(text);
    throw DbError(DbError::Kind::Other, text);
}

// A letter, then up to 62 letters, digits, '_' or '$' (ASCII), checked by hand: the providers ask it for
// every column of every row they write.
QString dbIdentifier(const QString &name) {
    const auto letter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    bool plain = !name.isEmpty() && name.size() <= 63 && letter(name.front().unicode());
    for (qsizetype i = 1; plain && i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        plain = letter(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$';
    }
    if (!plain)
        throw usageError(QStringLiteral("Invalid identifier: %1").arg(name));
    return name.toUpper();
}

// ---------------------------------------------------------------------------------------------------------
// DbConnection

bool DbConnectParams::isRemote() const {
    // host:path or host/port:path; a one-letter prefix is a Windows drive, a leading "/" a local file.
    static const QRegularExpression remote(QStringLiteral("^[^:/\\\\]{2,}(/[0-9]+)?:"));
    return database.startsWith(QLatin1String("inet://")) || remote.match(database).hasMatch();
}

// Where a statement goes back when its DbStatement dies: the cache of the attachment it was prepared on.
// The connection clears `connection` when that attachment ends, so a statement outliving it is released.
struct StatementHome {
    DbConnection::Private *connection = nullptr;
};

struct DbConnection::Private {
    IAttachment *att = nullptr;
    bool local = false;               // att was taken through the engine's own provider
    ITransaction *metaTra = nullptr;  // read-only read committed, for prepares outside a transaction
    DbConnectParams params;
    QList<DbTransaction *> active;
    qint64 started = 0;  // transactionsStarted()
    // Prepared statements whose DbStatement has gone, most recently used last: the same text is prepared
    // again and again by every save, and a prepare costs the server more than most executes.
    std::shared_ptr<StatementHome> home;
    std::vector<DbStatement::Private *> cached;
    static constexpr size_t MaxCached = 128;
    bool lost = false;  // an operation found the link gone: the next transaction attaches again
    quint64 epoch = 0;  // counts the attachments closed: a statement of an earlier one is prepared again
    // Generator values taken in blocks and not handed out yet (next, last), of the attachment `blocksEpoch`.
    QHash<QString, std::pair<qint64, qint64>> blocks;
    quint64 blocksEpoch = 0;
    // heldRowLook() and readTransaction(): they outlive a reconnect, which ends them, and start again at
    // their next use on the new attachment.
    std::unique_ptr<DbTransaction> look;
    std::unique_ptr<DbTransaction> read;

    // Passes the failure on, noting a lost link.
    [[noreturn]] void fail(const DbError &e) {
        if (e.isConnectionLost())
            lost = true;
        throw e;
    }

    std::shared_ptr<StatementHome> statementHome() {
        if (!home) {
            home = std::make_shared<StatementHome>();
            home->connection = this;
        }
        return home;
    }
    DbStatement::Private *takeCached(const QString &sql);
    void putCached(DbStatement::Private *statement);
    void dropCached();  // every cached statement released, and those still in use never come back

    ITransaction *metaTransaction() {
        checkEngineRunning(local);
        if (!metaTra) {
            Xpb tpb(IXpbBuilder::TPB);
            tpb.tag(isc_tpb_read);
            tpb.tag(isc_tpb_read_committed);
            tpb.tag(isc_tpb_rec_version);
            tpb.tag(isc_tpb_nowait);
            Status st;
            metaTra = att->startTransaction(&st, tpb.length(), tpb.buffer());
            st.check();
        }
        return metaTra;
    }
};

// direct: for the engine's own provider, with what the dispatcher adds to a block: the user and password
// of ISC_USER and ISC_PASSWORD when none is given, and the mark that the file name and texts are UTF-8.
static QByteArray attachBlock(const DbConnectParams &p, bool create, Xpb &dpb, bool writeCacheSize = false,
                              bool direct = false) {
    const QByteArray user = !p.user.isEmpty() || !direct ? p.user.toUtf8() : qgetenv("ISC_USER");
    const QByteArray password =
        !p.password.isEmpty() || !direct ? p.password.toUtf8() : qgetenv("ISC_PASSWORD");
    if (!user.isEmpty())
        dpb.string(isc_dpb_user_name, user);
    if (!password.isEmpty())
        dpb.string(isc_dpb_password, password);
    if (direct)
        dpb.tag(isc_dpb_utf8_filename);
    if (!p.role.isEmpty())
        dpb.string(isc_dpb_sql_role_name, p.role.toUtf8());
    dpb.string(isc_dpb_lc_ctype, p.charset.toUtf8());
    if (p.forcedWrites >= 0)
        dpb.integer(isc_dpb_force_write, p.forcedWrites);
    if (p.pageBuffers > 0) {
        dpb.integer(isc_dpb_num_buffers, p.pageBuffers);
        if (create || writeCacheSize)
            dpb.integer(isc_dpb_set_page_buffers, p.pageBuffers);
    }
    if (create) {
        dpb.integer(isc_dpb_sql_dialect, 3);
        dpb.string(isc_dpb_set_db_charset, p.charset.toUtf8());
        dpb.integer(isc_dpb_page_size, p.pageSize);
    }
    return QByteArray(reinterpret_cast<const char *>(dpb.buffer()), int(dpb.length()));
}

namespace {

// Failures of the engine after which the dispatcher tries the database's next provider (the local server).
bool dispatcherTriesOn(const DbError &e) {
    static const qint64 codes[] = {isc_io_error, isc_lock_dir_access, isc_no_priv, isc_wrong_ods,
                                   isc_unavailable};
    return std::any_of(std::begin(codes), std::end(codes), [&e](qint64 c) { return e.gdsCode() == c; });
}

// Attaches to, or creates, the database: a file on this machine that the settings give to the engine
// through the engine's own provider (local is then set), any other through the dispatcher. A failure
// after which the dispatcher would try another provider goes to the dispatcher.
IAttachment *attachOrCreate(const DbConnectParams &params, bool create, bool writeCacheSize, bool &local) {
    const QByteArray path = params.database.toUtf8();
    local = false;
    if (IProvider *engine = params.isRemote() ? nullptr : fbapi::engineProvider(path)) {
        Xpb dpb(IXpbBuilder::DPB);
        const QByteArray block = attachBlock(params, create, dpb, writeCacheSize, true);
        const auto *bytes = reinterpret_cast<const unsigned char *>(block.constData());
        Status st;
        IAttachment *att = create
                               ? engine->createDatabase(&st, path.constData(), unsigned(block.size()), bytes)
                               : engine->attachDatabase(&st, path.constData(), unsigned(block.size()), bytes);
        if (!st.failed()) {
            local = true;
            return att;
        }
        const DbError e = st.error(DbError::Kind::Connection);
        st.clear();
        if (!dispatcherTriesOn(e))
            throw e;
    }
    Xpb dpb(IXpbBuilder::DPB);
    const QByteArray block = attachBlock(params, create, dpb, writeCacheSize);
    const auto *bytes = reinterpret_cast<const unsigned char *>(block.constData());
    Status st;
    IAttachment *att =
        create ? fbapi::provider()->createDatabase(&st, path.constData(), unsigned(block.size()), bytes)
               : fbapi::provider()->attachDatabase(&st, path.constData(), unsigned(block.size()), bytes);
    st.check(DbError::Kind::Connection);
    return att;
}

// The page cache the database's header asks for (0: the engine's default); -1 when the engine does not say.
int headerPageBuffers(IAttachment *att) {
    const unsigned char items[] = {isc_info_set_page_buffers, isc_info_end};
    unsigned char out[32] = {};
    Status st;
    att->getInfo(&st, sizeof items, items, sizeof out, out);
    if (st.failed() || out[0] != isc_info_set_page_buffers)
        return -1;
    // A two-byte length, then the value; both little-endian.
    const int len = out[1] | (out[2] << 8);
    int v = 0;
    for (int i = len - 1; i >= 0 && i < 4; --i) v = (v << 8) | out[3 + i];
    return v;
}

void detach(IAttachment *att, bool local) {
    if (!dropOnly(local)) {
        Status st;
        att->detach(&st);
        if (st.failed())
            att->release();
    }
}

}  // namespace

DbConnection::DbConnection() : d(std::make_unique<Private>()) {}

DbConnection::~DbConnection() {
    try {
        close();
    } catch (...) {
        // A lost connection cannot be closed cleanly; the handles are gone either way.
    }
}

void DbConnection::open(const DbConnectParams &params) {
    close();
    DbFaults::check(DbFaults::Op::Connect);
    bool local = false;
    IAttachment *att = attachOrCreate(params, false, false, local);
    // The engine sizes a database's cache from its header when it opens the file; it takes no size from
    // an attachment's num_buffers (left in the block for engines that do). A header that holds another
    // figure gets ours (the owner or SYSDBA only, as forced writes); attaching again once the first
    // attachment has gone opens the cache at that size when nothing else in this process holds the
    // database. A refusal leaves the header as it is and is not asked again.
    static QMutex refusedLock;
    static QSet<QString> refused;  // connections open on worker threads too (the new-company wizard)
    const int header = params.pageBuffers > 0 ? headerPageBuffers(att) : -1;
    bool rewrite = header >= 0 && header != params.pageBuffers;
    if (rewrite) {
        QMutexLocker lock(&refusedLock);
        rewrite = !refused.contains(params.database);
    }
    if (rewrite) {
        detach(att, local);
        att = nullptr;
        try {
            att = attachOrCreate(params, false, true, local);
        } catch (const DbError &) {
            QMutexLocker lock(&refusedLock);
            refused.insert(params.database);
        }
        if (!att)
            att = attachOrCreate(params, false, false, local);
    }
    d->att = att;
    d->local = local;
    d->params = params;
}

void DbConnection::create(const DbConnectParams &params) {
    close();
    DbFaults::check(DbFaults::Op::Connect);
    d->att = attachOrCreate(params, true, false, d->local);
    d->params = params;
}

void DbConnection::createFromStatement(const QString &createStatement) {
    close();
    DbFaults::check(DbFaults::Op::Connect);
    const QByteArray text = createStatement.toUtf8();
    Status st;
    FB_BOOLEAN isCreate = FB_FALSE;
    d->att = fbapi::util()->executeCreateDatabase(&st, unsigned(text.size()), text.constData(), 3, &isCreate);
    st.check(DbError::Kind::Connection);
    if (!isCreate || !d->att) {
        close();
        throw usageError(QStringLiteral("Not a CREATE DATABASE statement: %1").arg(createStatement));
    }
    static const QRegularExpression pathRe(QStringLiteral("^\\s*CREATE\\s+(?:DATABASE|SCHEMA)\\s+'([^']*)'"),
                                           QRegularExpression::CaseInsensitiveOption);
    d->params = DbConnectParams{};
    d->params.database = pathRe.match(createStatement).captured(1);
}

void DbConnection::close() {
    ++d->epoch;
    d->dropCached();
    for (DbTransaction *t : QList<DbTransaction *>(d->active)) {
        try {
            t->rollback();
        } catch (const DbError &) {
        }
        t->detachFromConnection();
    }
    d->active.clear();
    endKept();
    if (d->metaTra) {
        Status st;
        if (!dropOnly(d->local)) {
            d->metaTra->rollback(&st);
            if (st.failed())
                d->metaTra->release();
        }
        d->metaTra = nullptr;
    }
    if (d->att) {
        detach(d->att, d->local);  // a dead connection's handle is dropped
        d->att = nullptr;
        d->local = false;
    }
}

void DbConnection::dropDatabase() {
    if (!d->att)
        throw usageError(QStringLiteral("Connection is not open"));
    checkEngineRunning(d->local);
    d->dropCached();
    for (DbTransaction *t : QList<DbTransaction *>(d->active)) {
        t->rollback();
        t->detachFromConnection();
    }
    d->active.clear();
    endKept();
    if (d->metaTra) {
        Status st;
        d->metaTra->rollback(&st);
        d->metaTra = nullptr;
    }
    Status st;
    d->att->dropDatabase(&st);
    st.check();
    d->att = nullptr;
    d->local = false;
    ++d->epoch;
}

bool DbConnection::isOpen() const {
    return d->att != nullptr;
}

bool DbConnection::lost() const {
    return d->lost;
}

DbReconnectPolicy &DbReconnect() {
    static DbReconnectPolicy policy;
    return policy;
}

namespace {
DbReconnectObserver &reconnectObserver() {
    static DbReconnectObserver observer;
    return observer;
}
}  // namespace

void SetDbReconnectObserver(DbReconnectObserver observer) {
    reconnectObserver() = std::move(observer);
}

void DbConnection::reconnect() {
    const DbConnectParams params = d->params;
    if (params.database.isEmpty())
        throw usageError(QStringLiteral("Connection is not open"));
    close();  // the dead handles are released; nothing of them reaches the server any more
    d->lost = false;
    try {
        attachWaiting(params);
    } catch (const DbError &e) {
        // Still lost: the next use tries again, however long the server stays away.
        if (e.isConnectionLost() || e.isRefusedByServer())
            d->lost = true;
        throw;
    }
}

void DbConnection::openWaiting(const DbConnectParams &params) {
    close();
    d->params = params;
    d->lost = false;
    attachWaiting(params);
}

void DbConnection::attachWaiting(const DbConnectParams &params) {
    const DbReconnectPolicy policy = DbReconnect();
    const auto tell = [&params](qint64 waited, bool done) {
        return !reconnectObserver() || reconnectObserver()(params.database, waited, done);
    };
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            open(params);
            tell(waited.elapsed(), true);
            return;
        } catch (const DbError &e) {
            // A server that starts or shuts down takes the connection but refuses the login. A database
            // shut down for maintenance is not coming back by itself.
            const bool notBack = (e.isConnectionLost() && !e.isShutDown()) || e.isRefusedByServer();
            if (!notBack || waited.elapsed() >= policy.waitMs) {
                tell(waited.elapsed(), true);
                throw;
            }
        }
        if (!tell(waited.elapsed(), false)) {
            tell(waited.elapsed(), true);
            DbError cancelled = lostLink(QStringLiteral("The wait for the database server was cancelled."),
                                         isc_net_connect_err);
            cancelled.setWaitCancelled();
            throw cancelled;
        }
        QThread::msleep(ulong(std::max(1, policy.pauseMs)));
    }
}

const DbConnectParams &DbConnection::params() const {
    return d->params;
}

IAttachment *DbConnection::attachment() const {
    return d->att;
}

QList<DbTransaction *> DbConnection::activeTransactions() const {
    return d->active;
}

qint64 DbConnection::transactionsStarted() const {
    return d->started;
}

namespace {

// GEN_ID(generator, step) in tr.
qint64 moveGenerator(DbTransaction &tr, const QString &generator, qint64 step) {
    DbStatement st(
        tr, QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(dbIdentifier(generator)).arg(step));
    st.execute();
    if (!st.next())
        throw DbError(DbError::Kind::Other, QStringLiteral("Generator %1 returned no value").arg(generator));
    const qint64 value = st.value(0).toLongLong();
    st.close();
    return value;
}

}  // namespace

qint64 DbConnection::genId(const QString &generator, qint64 step) {
    // A value taken twice leaves a gap, as generators may. The move needs no read-write transaction, but
    // one that commits: the engine writes the generator's page at the commit of the transaction that moved
    // it, and a move in a transaction never committed (the kept reads) is lost with a crash of the server
    // and the value handed out again.
    return RunAgainAfterLostLink(*this, [&] {
        DbTransactionOptions options;
        options.readOnly = true;
        DbTransaction tr(*this, options);
        const qint64 value = moveGenerator(tr, generator, step);
        try {
            tr.commit();
        } catch (const DbError &e) {
            if (!e.isConnectionLost())
                throw;  // a generator moves outside transactions: the value is taken all the same
        }
        return value;
    });
}

qint64 DbConnection::nextFromBlock(DbTransaction &tr, const QString &generator, qint64 block) {
    if (d->blocksEpoch != d->epoch) {
        d->blocks.clear();
        d->blocksEpoch = d->epoch;
    }
    auto free = d->blocks.find(generator);
    if (free == d->blocks.end() || free->first > free->second) {
        const qint64 last = moveGenerator(tr, generator, block);
        free = d->blocks.insert(generator, {last - block + 1, last});
    }
    return free->first++;
}

void DbConnection::setGenerator(const QString &generator, qint64 value) {
    RunInTransaction(*this, {}, [&](DbTransaction &tr) {
        DbStatement st(
            tr, QStringLiteral("ALTER SEQUENCE %1 RESTART WITH %2").arg(dbIdentifier(generator)).arg(value));
        st.execute();
    });
}

qint64 DbConnection::executeImmediate(const QString &sql, const QVariantHash &params) {
    return RunInTransaction(*this, {},
                            [&](DbTransaction &tr) {  // a commit whose answer was lost is not run again
                                DbStatement st(tr, sql);
                                for (auto it = params.begin(); it != params.end(); ++it)
                                    st.setParam(it.key(), it.value());
                                st.execute();
                                const qint64 rows = st.rowsAffected();
                                st.close();
                                return rows;
                            });
}

// A kept transaction, started (again) at its use: after a lost link with no transaction open, the link is
// made again first, as a transaction's start would make it.
DbTransaction &DbConnection::kept(std::unique_ptr<DbTransaction> &transaction,
                                  const DbTransactionOptions &options) {
    if (!transaction)
        transaction.reset(new DbTransaction(*this, options, DbTransaction::Kept{}));
    else if (!transaction->inTransaction() || (d->lost && d->active.isEmpty()))
        transaction->restartKept();
    return *transaction;
}

void DbConnection::endKept() {
    for (DbTransaction *t : {d->look.get(), d->read.get()})
        if (t)
            t->endKept();
}

DbTransaction &DbConnection::heldRowLook() {
    DbTransactionOptions look;
    look.readOnly = true;
    look.wait = false;
    look.newestVersionOnly = true;
    return kept(d->look, look);
}

DbTransaction &DbConnection::readTransaction() {
    DbTransactionOptions read;
    read.readOnly = true;
    return kept(d->read, read);
}

// ---------------------------------------------------------------------------------------------------------
// DbTransaction

DbTransaction::DbTransaction(DbConnection &connection, DbTransactionOptions options)
    : connection_(&connection), options_(options) {
    start();
}

DbTransaction::DbTransaction(DbConnection &connection, DbTransactionOptions options, Kept)
    : connection_(&connection), options_(options), kept_(true) {
    start();
}

DbTransaction::~DbTransaction() {
    endKept();
    detachFromConnection();
}

void DbTransaction::closeCursors() {
    for (DbStatement *s : QList<DbStatement *>(cursors_)) s->close();
    cursors_.clear();
}

void DbTransaction::detachFromConnection() {
    closeCursors();
    if (connection_)
        connection_->d->active.removeAll(this);
    if (tra_) {
        if (!dropOnly(connection_->d->local))
            tra_->release();
        tra_ = nullptr;
    }
}

void DbTransaction::endKept() {  // and the end of any transaction destroyed
    closeCursors();
    if (tra_) {
        Status st;
        if (!dropOnly(connection_->d->local)) {
            tra_->rollback(&st);
            if (st.failed())
                tra_->release();  // of a dead attachment
        }
        tra_ = nullptr;
    }
}

void DbTransaction::restartKept() {
    endKept();
    start();  // makes a lost link again when no other transaction is open
}

bool DbTransaction::resumeAfterLostLink(const DbError &error) {
    if (!error.isConnectionLost() || error.commitInDoubt() || error.waitCancelled() || !options_.readOnly ||
        options_.isolation != DbIsolation::ReadCommitted || !connection_ || !cursors_.isEmpty())
        return false;
    DbConnection::Private &c = *connection_->d;
    if (!c.lost || (kept_ ? !c.active.isEmpty() : c.active.size() != 1 || c.active.first() != this))
        return false;
    try {
        rollback();
    } catch (const DbError &) {
    }
    detachFromConnection();
    start();  // makes the link again, waiting for the server
    return true;
}

void DbTransaction::start() {
    if (tra_)
        throw usageError(QStringLiteral("Transaction is already active"));
    if (!connection_)
        throw usageError(QStringLiteral("Connection is not open"));
    DbConnection::Private &c = *connection_->d;
    // A link found lost is made again by the first transaction that starts with none open: those still
    // open belong to the dead attachment and end with it. A link not made again in time stays lost (its
    // attachment closed), and the next start tries again.
    if (c.lost && c.active.isEmpty())
        connection_->reconnect();
    if (!connection_->isOpen())
        throw usageError(QStringLiteral("Connection is not open"));
    checkEngineRunning(c.local);
    Xpb tpb(IXpbBuilder::TPB);
    tpb.tag(options_.readOnly ? isc_tpb_read : isc_tpb_write);
    if (options_.isolation == DbIsolation::Snapshot) {
        tpb.tag(isc_tpb_concurrency);
    } else {
        tpb.tag(isc_tpb_read_committed);
        tpb.tag(options_.newestVersionOnly ? isc_tpb_no_rec_version : isc_tpb_rec_version);
    }
    tpb.tag(options_.wait ? isc_tpb_wait : isc_tpb_nowait);
    // A rollback then marks the transaction dead, so no version it wrote is ever read again. With the
    // engine's undo log a rollback instead backs out each version and marks the transaction committed;
    // a back-out that meets another attachment checking the same row at that moment is skipped without
    // a word, and the rolled-back version stands as committed (a rolled-back number claim stayed and left
    // a gap). A transaction that wrote nothing is still recorded as committed.
    if (!options_.readOnly)
        tpb.tag(isc_tpb_no_auto_undo);
    if (options_.wait && options_.lockTimeoutSec > 0)
        tpb.integer(isc_tpb_lock_timeout, options_.lockTimeoutSec);
    for (const QString &table : DbReserving::current()) {
        tpb.string(isc_tpb_lock_write, table.toUtf8());
        tpb.tag(isc_tpb_protected);
    }
    Status st;
    wrote_ = false;
    tra_ = connection_->attachment()->startTransaction(&st, tpb.length(), tpb.buffer());
    if (st.failed()) {
        tra_ = nullptr;
        const DbError e = st.error();
        st.clear();
        if (!e.isConnectionLost() || !c.active.isEmpty())
            c.fail(e);
        connection_->reconnect();  // this is the next use of a link that went away
        tra_ = connection_->attachment()->startTransaction(&st, tpb.length(), tpb.buffer());
        if (st.failed()) {
            tra_ = nullptr;
            c.fail(st.error());
        }
    }
    ++c.started;
    if (!kept_ && !c.active.contains(this))
        c.active.append(this);
}

void DbTransaction::commit() {
    if (!tra_)
        throw usageError(QStringLiteral("No active transaction to commit"));
    DbFaults::check(DbFaults::Op::Commit);
    closeCursors();
    checkEngineRunning(connection_->d->local);
    Status st;
    tra_->commit(&st);
    if (st.failed()) {
        DbError e = st.error();
        st.clear();
        if (e.isConnectionLost()) {
            // The answer went with the link: whether the commit was done only the database can say (a
            // read-only transaction has nothing to be in doubt about). The handle is of a dead attachment;
            // nothing more is asked of it.
            if (!options_.readOnly)
                e.setCommitInDoubt();
            tra_->release();
            tra_ = nullptr;
            connection_->d->active.removeAll(this);
        }
        connection_->d->fail(e);
    }
    tra_ = nullptr;  // commit released the interface
    connection_->d->active.removeAll(this);
    QString lostAnswer;
    if (wrote_ && takeFault(DbFaults::Op::CommitAnswer, {}, lostAnswer)) {
        connection_->d->lost = true;
        DbError e = lostLink(lostAnswer);
        e.setCommitInDoubt();
        throw e;
    }
}

void DbTransaction::rollback() {
    if (!tra_)
        return;
    closeCursors();
    if (dropOnly(connection_->d->local)) {
        tra_ = nullptr;
        connection_->d->active.removeAll(this);
        return;
    }
    Status st;
    tra_->rollback(&st);
    if (st.failed()) {
        tra_->release();
        tra_ = nullptr;
        connection_->d->active.removeAll(this);
        connection_->d->fail(st.error());
    }
    tra_ = nullptr;
    connection_->d->active.removeAll(this);
}

void DbTransaction::commitRetaining() {
    if (!tra_)
        throw usageError(QStringLiteral("No active transaction to commit"));
    DbFaults::check(DbFaults::Op::Commit);
    checkEngineRunning(connection_->d->local);
    Status st;
    tra_->commitRetaining(&st);
    st.check();
}

void DbTransaction::rollbackRetaining() {
    if (!tra_)
        throw usageError(QStringLiteral("No active transaction to roll back"));
    closeCursors();
    checkEngineRunning(connection_->d->local);
    Status st;
    tra_->rollbackRetaining(&st);
    st.check();
}

bool DbTransaction::inTransaction() const {
    return tra_ != nullptr;
}

ITransaction *DbTransaction::handle() const {
    return tra_;
}

// ---------------------------------------------------------------------------------------------------------
// DbStatement

namespace {

constexpr int kUtf8 = 4;
constexpr int kOctets = 1;

DbType typeOf(unsigned sqlType, int scale, int subType) {
    switch (sqlType & ~1u) {
        case SQL_SHORT:
            return scale < 0 ? DbType::Numeric : DbType::Smallint;
        case SQL_LONG:
            return scale < 0 ? DbType::Numeric : DbType::Integer;
        case SQL_INT64:
            return scale < 0 ? DbType::Numeric : DbType::Bigint;
        case SQL_FLOAT:
            return DbType::Float;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return DbType::Double;
        case SQL_TEXT:
            return DbType::Char;
        case SQL_VARYING:
            return DbType::Varchar;
        case SQL_TYPE_DATE:
            return DbType::Date;
        case SQL_TYPE_TIME:
            return DbType::Time;
        case SQL_TIMESTAMP:
            return DbType::Timestamp;
        case SQL_BLOB:
            return subType == 1 ? DbType::TextBlob : DbType::BinaryBlob;
        case SQL_BOOLEAN:
            return DbType::Boolean;
        case SQL_NULL:
            return DbType::Null;
        default:
            return DbType::Other;
    }
}

const qint64 kPow10[] = {1LL,
                         10LL,
                         100LL,
                         1000LL,
                         10000LL,
                         100000LL,
                         1000000LL,
                         10000000LL,
                         100000000LL,
                         1000000000LL,
                         10000000000LL,
                         100000000000LL,
                         1000000000000LL,
                         10000000000000LL,
                         100000000000000LL,
                         1000000000000000LL,
                         10000000000000000LL,
                         100000000000000000LL,
                         1000000000000000000LL};

// Days between 17 Nov 1858, Firebird's day 0, and the Julian day count.
constexpr qint64 kJulianOffset = 2400001;

ISC_DATE encodeDate(const QDate &date) {
    return ISC_DATE(date.toJulianDay() - kJulianOffset);
}
QDate decodeDate(ISC_DATE d) {
    return QDate::fromJulianDay(qint64(d) + kJulianOffset);
}
ISC_TIME encodeTime(const QTime &t) {
    return ISC_TIME(t.msecsSinceStartOfDay()) * 10;
}
QTime decodeTime(ISC_TIME t) {
    return QTime::fromMSecsSinceStartOfDay(int(t / 10));
}

struct ParamSlot {
    QString name;  // upper case
    int position;  // index into the message
};

// One piece of metadata per column or parameter, kept in plain memory for fast access.
struct Slot {
    unsigned sqlType = 0;
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned charSet = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    DbType type = DbType::Other;
};

// A column's value at its place p in the row, by kind: the stored integer of an exact one (SHORT, LONG,
// INT64), a floating one, the bytes of a text one (CHAR as its whole length, VARCHAR as its own).
qint64 exactAt(const Slot &s, const char *p) {
    switch (s.sqlType & ~1u) {
        case SQL_SHORT: {
            qint16 x;
            std::memcpy(&x, p, sizeof x);
            return x;
        }
        case SQL_LONG: {
            qint32 x;
            std::memcpy(&x, p, sizeof x);
            return x;
        }
        default: {
            qint64 x;
            std::memcpy(&x, p, sizeof x);
            return x;
        }
    }
}

double floatingAt(const Slot &s, const char *p) {
    if ((s.sqlType & ~1u) == SQL_FLOAT) {
        float f;
        std::memcpy(&f, p, sizeof f);
        return f;
    }
    double f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

QByteArrayView textAt(const Slot &s, const char *p) {
    if ((s.sqlType & ~1u) == SQL_TEXT)
        return QByteArrayView(p, qsizetype(s.length));
    quint16 len;
    std::memcpy(&len, p, sizeof len);
    return QByteArrayView(p + 2, qsizetype(len));
}

QList<Slot> readSlots(IMessageMetadata *meta) {
    Status st;
    const unsigned n = meta->getCount(&st);
    st.check();
    QList<Slot> out;
    out.reserve(int(n));
    for (unsigned i = 0; i < n; ++i) {
        Slot s;
        s.sqlType = meta->getType(&st, i);
        s.subType = meta->getSubType(&st, i);
        s.scale = meta->getScale(&st, i);
        s.length = meta->getLength(&st, i);
        s.charSet = meta->getCharSet(&st, i);
        s.offset = meta->getOffset(&st, i);
        s.nullOffset = meta->getNullOffset(&st, i);
        st.check();
        s.type = typeOf(s.sqlType, s.scale, s.subType);
        out.append(s);
    }
    return out;
}

// Rewrites ":NAME" and "?" into positional markers, skipping texts, quoted names and comments.
// Returns the rewritten text and the name of each marker in order.
QString rewriteParams(const QString &sql, QStringList &names, bool &positional) {
    QString out;
    out.reserve(sql.size());
    positional = false;
    bool named = false;
    const int n = int(sql.size());
    // An EXECUTE BLOCK's body refers to its own variables as ":X"; only its header carries parameters.
    static const QRegularExpression blockRe(QStringLiteral("^\\s*EXECUTE\\s+BLOCK\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    const bool block = blockRe.match(sql).hasMatch();
    int parenDepth = 0;
    for (int i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += QStringView(sql).mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            int j = int(sql.indexOf(QLatin1Char('\n'), i));
            if (j < 0)
                j = n;
            out += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            int j = int(sql.indexOf(QLatin1String("*/"), i + 2));
            j = j < 0 ? n : j + 2;
            out += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        if (c == QLatin1Char('('))
            ++parenDepth;
        else if (c == QLatin1Char(')'))
            --parenDepth;
        if (block && parenDepth == 0 && (c == QLatin1Char('A') || c == QLatin1Char('a')) &&
            QStringView(sql).mid(i, 2).compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0 &&
            (i == 0 || !sql.at(i - 1).isLetterOrNumber()) &&
            (i + 2 >= n || !sql.at(i + 2).isLetterOrNumber())) {
            out += QStringView(sql).mid(i);
            break;
        }
        if (c == QLatin1Char('?')) {
            positional = true;
            names.append(QString::number(names.size() + 1));
            out += QLatin1Char('?');
            ++i;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < n &&
            (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_') ||
                             sql.at(j) == QLatin1Char('$')))
                ++j;
            named = true;
            names.append(sql.mid(i + 1, j - i - 1).toUpper());
            out += QLatin1Char('?');
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    if (named && positional)
        throw usageError(QStringLiteral("A statement cannot mix named and positional parameters"));
    return out;
}

}  // namespace

struct DbStatement::Private {
    DbConnection *connection = nullptr;
    std::shared_ptr<StatementHome> home;  // null for statements that are never cached (DDL)
    DbTransaction *defaultTransaction = nullptr;
    DbTransaction *execTransaction = nullptr;
    QString sql;
    IStatement *stmt = nullptr;
    unsigned stmtType = 0;

    IMessageMetadata *inMeta = nullptr;
    QList<Slot> inSlots;
    QByteArray inBuffer;
    QStringList markerNames;            // name per marker, in order
    QStringList uniqueNames;            // distinct names, in first-appearance order
    QHash<QString, QList<int>> byName;  // name -> marker positions
    QList<QVariant> values;             // per distinct name
    QList<QList<int>> positions;        // marker positions per distinct name

    IMessageMetadata *outMeta = nullptr;
    QList<Slot> outSlots;
    QList<DbColumn> columns;
    QHash<QString, int> columnByName;
    QByteArray outBuffer;
    QHash<int, QVariant> blobCache;  // blob columns of the current row, read at fetch
    bool hasBlobs = false;           // among the output columns
    Status fetchStatus;              // of every fetch, so a row allocates none

    DbStatement *owner = nullptr;
    DbTransaction *cursorTransaction = nullptr;  // where the open cursor is registered
    quint64 epoch = 0;                           // of the attachment it was prepared on
    IResultSet *cursor = nullptr;
    bool local = false;       // prepared on an attachment of the engine's own provider
    bool delivered = false;   // the open cursor gave a row
    int runs = 1;             // of the last execute, on links made again after a loss
    bool pendingRow = false;  // EXECUTE PROCEDURE / RETURNING: one row waiting for next()
    bool rowValid = false;
    qint64 affected = -1;

    ~Private() { release(); }

    void release() {
        closeCursor();
        const bool drop = dropOnly(local);
        if (stmt) {
            if (!drop)
                stmt->release();
            stmt = nullptr;
        }
        if (inMeta) {
            if (!drop)
                inMeta->release();
            inMeta = nullptr;
        }
        if (outMeta) {
            if (!drop)
                outMeta->release();
            outMeta = nullptr;
        }
    }

    void closeCursor() {
        if (cursor) {
            Status st;
            if (!dropOnly(local)) {
                cursor->close(&st);
                if (st.failed())
                    cursor->release();
            }
            cursor = nullptr;
        }
        if (cursorTransaction) {
            cursorTransaction->cursors_.removeAll(owner);
            cursorTransaction = nullptr;
        }
        pendingRow = false;
        rowValid = false;
        blobCache.clear();
    }

    void prepare(ITransaction *tra, bool parseParams);
    void encodeParams(ITransaction *tra);
    void encodeValue(const Slot &slot, unsigned char *buf, const QVariant &v, const QString &name,
                     ITransaction *tra);
    void readBlobs(ITransaction *tra);
    QVariant decode(int index) const;
};

void DbStatement::Private::prepare(ITransaction *tra, bool parseParams) {
    bool positional = false;
    const QString text = parseParams ? rewriteParams(sql, markerNames, positional) : sql;
    const QByteArray utf8 = text.toUtf8();
    checkEngineRunning(connection->d->local);
    Status st;
    stmt = connection->attachment()->prepare(&st, tra, unsigned(utf8.size()), utf8.constData(), 3,
                                             IStatement::PREPARE_PREFETCH_METADATA);
    st.check();
    local = connection->d->local;
    stmtType = stmt->getType(&st);
    st.check();

    // Input: CHAR parameters travel as VARCHAR of the same size and untyped ones as text, so any string
    // can be bound without padding; the server converts.
    IMessageMetadata *described = stmt->getInputMetadata(&st);
    st.check();
    const unsigned inCount = described->getCount(&st);
    st.check();
    if (inCount != unsigned(markerNames.size())) {
        described->release();
        throw usageError(QStringLiteral("Parameter count mismatch in: %1").arg(sql));
    }
    IMetadataBuilder *builder = described->getBuilder(&st);
    st.check();
    for (unsigned i = 0; i < inCount; ++i) {
        const unsigned t = described->getType(&st, i) & ~1u;
        if (t == SQL_TEXT) {
            builder->setType(&st, i, SQL_VARYING);
        } else if (t == SQL_NULL) {
            builder->setType(&st, i, SQL_VARYING);
            builder->setLength(&st, i, 32000);
            builder->setCharSet(&st, i, kUtf8);
        }
        st.check();
    }
    inMeta = builder->getMetadata(&st);
    st.check();
    builder->release();
    described->release();
    inSlots = readSlots(inMeta);
    const unsigned inLength = inMeta->getMessageLength(&st);
    st.check();
    inBuffer = QByteArray(int(inLength), '\0');
    for (int i = 0; i < markerNames.size(); ++i) {
        const QString &name = markerNames.at(i);
        if (!byName.contains(name))
            uniqueNames.append(name);
        byName[name].append(i);
    }
    values = QList<QVariant>(uniqueNames.size());
    for (const QString &name : uniqueNames) positions.append(byName.value(name));

    outMeta = stmt->getOutputMetadata(&st);
    st.check();
    outSlots = readSlots(outMeta);
    hasBlobs = std::any_of(outSlots.cbegin(), outSlots.cend(),
                           [](const Slot &s) { return (s.sqlType & ~1u) == SQL_BLOB; });
    const unsigned outLength = outMeta->getMessageLength(&st);
    st.check();
    outBuffer = QByteArray(int(outLength), '\0');
    for (int i = 0; i < outSlots.size(); ++i) {
        const Slot &s = outSlots.at(i);
        DbColumn c;
        c.name = QString::fromUtf8(outMeta->getAlias(&st, unsigned(i)));
        c.field = QString::fromUtf8(outMeta->getField(&st, unsigned(i)));
        c.relation = QString::fromUtf8(outMeta->getRelation(&st, unsigned(i)));
        c.nullable = outMeta->isNullable(&st, unsigned(i));
        st.check();
        c.type = s.type;
        c.scale = s.scale;
        c.length = int(s.length);
        c.subType = s.subType;
        c.charSet = int(s.charSet);
        if (c.type == DbType::Char || c.type == DbType::Varchar)
            c.charLength = s.charSet == kUtf8 ? int(s.length) / 4 : int(s.length);
        if (c.name.isEmpty())
            c.name = c.field;
        columnByName.insert(c.name.toUpper(), i);
        columns.append(c);
    }
}

static qint64 toScaled(const QVariant &v, int scale, const QString &name) {
    const int digits = -scale;
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::Bool:
            return v.toLongLong() * kPow10[digits];
        default:
            break;
    }
    bool ok = false;
    const double d =
        v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        throw usageError(QStringLiteral("Parameter %1: not a number: %2").arg(name, v.toString()));
    const double scaled = d * double(kPow10[digits]);
    if (std::fabs(scaled) > 9.2e18)
        throw usageError(QStringLiteral("Parameter %1: number out of range: %2").arg(name, v.toString()));
    return std::llround(scaled);
}

static QDate toDate(const QVariant &v, const QString &name) {
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QDate d = QDate::fromString(v.toString().trimmed().left(10), Qt::ISODate);
    if (!d.isValid())
        throw usageError(QStringLiteral("Parameter %1: not a date: %2").arg(name, v.toString()));
    return d;
}

static QTime toTime(const QVariant &v, const QString &name) {
    if (v.typeId() == QMetaType::QTime)
        return v.toTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().time();
    const QTime t = QTime::fromString(v.toString().trimmed(), Qt::ISODateWithMs);
    if (!t.isValid())
        throw usageError(QStringLiteral("Parameter %1: not a time: %2").arg(name, v.toString()));
    return t;
}

static QDateTime toDateTime(const QVariant &v, const QString &name) {
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    QDateTime dt = QDateTime::fromString(v.toString().trimmed(), Qt::ISODateWithMs);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(v.toString().trimmed(), Qt::ISODate);
        if (d.isValid())
            dt = d.startOfDay();
    }
    if (!dt.isValid())
        throw usageError(QStringLiteral("Parameter %1: not a timestamp: %2").arg(name, v.toString()));
    return dt;
}

static QByteArray toBytes(const QVariant &v, unsigned charSet) {
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate).toUtf8();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
    if (v.typeId() == QMetaType::Double)
        return QByteArray::number(v.toDouble(), 'g', 17);
    const QString s = v.toString();
    return charSet == kUtf8 || charSet == 0 || charSet == 3 /* UNICODE_FSS */ ? s.toUtf8() : s.toLatin1();
}

// A date, time or timestamp holding no valid value (an empty date field's) binds as NULL: Qt 6 no longer
// counts such a variant as null, and its day number lies far outside the engine's range.
static bool holdsNoValue(const QVariant &v) {
    switch (v.typeId()) {
        case QMetaType::QDate:
            return !v.toDate().isValid();
        case QMetaType::QTime:
            return !v.toTime().isValid();
        case QMetaType::QDateTime:
            return !v.toDateTime().isValid();
        default:
            return false;
    }
}

void DbStatement::Private::encodeValue(const Slot &s, unsigned char *buf, const QVariant &v,
                                       const QString &name, ITransaction *tra) {
    unsigned char *p = buf + s.offset;
    switch (s.sqlType & ~1u) {
        case SQL_SHORT: {
            const qint64 x = s.scale < 0 ? toScaled(v, s.scale, name) : toScaled(v, 0, name);
            if (x < -32768 || x > 32767)
                throw usageError(
                    QStringLiteral("Parameter %1: out of SMALLINT range: %2").arg(name, v.toString()));
            const qint16 y = qint16(x);
            std::memcpy(p, &y, sizeof y);
            break;
        }
        case SQL_LONG: {
            const qint64 x = toScaled(v, s.scale, name);
            if (x < INT32_MIN || x > INT32_MAX)
                throw usageError(
                    QStringLiteral("Parameter %1: out of INTEGER range: %2").arg(name, v.toString()));
            const qint32 y = qint32(x);
            std::memcpy(p, &y, sizeof y);
            break;
        }
        case SQL_INT64: {
            const qint64 x = toScaled(v, s.scale, name);
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_FLOAT: {
            bool ok = false;
            const float f = float(v.toDouble(&ok));
            if (!ok)
                throw usageError(QStringLiteral("Parameter %1: not a number: %2").arg(name, v.toString()));
            std::memcpy(p, &f, sizeof f);
            break;
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            bool ok = false;
            const double f =
                v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
            if (!ok)
                throw usageError(QStringLiteral("Parameter %1: not a number: %2").arg(name, v.toString()));
            std::memcpy(p, &f, sizeof f);
            break;
        }
        case SQL_VARYING: {
            const QByteArray bytes = toBytes(v, s.charSet);
            if (unsigned(bytes.size()) > s.length)
                throw DbError(DbError::Kind::Other,
                              QStringLiteral("String truncation: parameter %1 is longer than %2 bytes")
                                  .arg(name)
                                  .arg(s.length));
            const quint16 len = quint16(bytes.size());
            std::memcpy(p, &len, sizeof len);
            std::memcpy(p + 2, bytes.constData(), size_t(bytes.size()));
            break;
        }
        case SQL_TYPE_DATE: {
            const ISC_DATE x = encodeDate(toDate(v, name));
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_TYPE_TIME: {
            const ISC_TIME x = encodeTime(toTime(v, name));
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_TIMESTAMP: {
            const QDateTime dt = toDateTime(v, name);
            ISC_TIMESTAMP ts;
            ts.timestamp_date = encodeDate(dt.date());
            ts.timestamp_time = encodeTime(dt.time());
            std::memcpy(p, &ts, sizeof ts);
            break;
        }
        case SQL_BOOLEAN: {
            const FB_BOOLEAN b = v.toBool() ? FB_TRUE : FB_FALSE;
            std::memcpy(p, &b, sizeof b);
            break;
        }
        case SQL_BLOB: {
            const QByteArray bytes = s.subType == 1 && v.typeId() != QMetaType::QByteArray
                                         ? v.toString().toUtf8()
                                         : v.toByteArray();
            ISC_QUAD id{};
            Status st;
            IBlob *blob = connection->attachment()->createBlob(&st, tra, &id, 0, nullptr);
            st.check();
            constexpr qsizetype kChunk = 32768;
            for (qsizetype off = 0; off < bytes.size(); off += kChunk) {
                const qsizetype len = std::min(kChunk, bytes.size() - off);
                blob->putSegment(&st, unsigned(len), bytes.constData() + off);
                if (st.failed()) {
                    DbError e = st.error();
                    st.clear();
                    blob->cancel(&st);
                    throw e;
                }
            }
            blob->close(&st);
            st.check();
            std::memcpy(p, &id, sizeof id);
            break;
        }
        default:
            throw usageError(QStringLiteral("Parameter %1: unsupported type %2").arg(name).arg(s.sqlType));
    }
}

void DbStatement::Private::encodeParams(ITransaction *tra) {
    unsigned char *buf = reinterpret_cast<unsigned char *>(inBuffer.data());
    for (int u = 0; u < uniqueNames.size(); ++u) {
        const QVariant &v = values.at(u);
        const bool null = !v.isValid() || v.isNull() || holdsNoValue(v);
        for (int pos : positions.at(u)) {
            const Slot &s = inSlots.at(pos);
            const short flag = null ? -1 : 0;
            std::memcpy(buf + s.nullOffset, &flag, sizeof flag);
            if (!null)
                encodeValue(s, buf, v, uniqueNames.at(u), tra);
        }
    }
}

void DbStatement::Private::readBlobs(ITransaction *tra) {
    if (!hasBlobs)
        return;
    blobCache.clear();
    const unsigned char *buf = reinterpret_cast<const unsigned char *>(outBuffer.constData());
    for (int i = 0; i < outSlots.size(); ++i) {
        const Slot &s = outSlots.at(i);
        if ((s.sqlType & ~1u) != SQL_BLOB)
            continue;
        short null = 0;
        std::memcpy(&null, buf + s.nullOffset, sizeof null);
        if (null)
            continue;
        ISC_QUAD id;
        std::memcpy(&id, buf + s.offset, sizeof id);
        Status st;
        IBlob *blob = connection->attachment()->openBlob(&st, tra, &id, 0, nullptr);
        st.check();
        QByteArray data;
        char chunk[32768];
        for (;;) {
            unsigned got = 0;
            const int r = blob->getSegment(&st, sizeof chunk, chunk, &got);
            if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT) {
                data.append(chunk, int(got));
                continue;
            }
            if (r == IStatus::RESULT_NO_DATA)
                break;
            DbError e = st.error();
            st.clear();
            blob->close(&st);
            throw e;
        }
        blob->close(&st);
        st.check();
        blobCache.insert(i, s.subType == 1 ? QVariant(QString::fromUtf8(data)) : QVariant(data));
    }
}

QVariant DbStatement::Private::decode(int index) const {
    const Slot &s = outSlots.at(index);
    const char *p = outBuffer.constData() + s.offset;
    short null = 0;
    std::memcpy(&null, outBuffer.constData() + s.nullOffset, sizeof null);
    if (null)
        return QVariant();
    switch (s.sqlType & ~1u) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            const qint64 x = exactAt(s, p);
            return s.scale < 0 ? QVariant(double(x) / double(kPow10[-s.scale])) : QVariant(x);
        }
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return QVariant(floatingAt(s, p));
        case SQL_TEXT: {
            const QByteArrayView bytes = textAt(s, p);
            if (s.charSet == kOctets)
                return QVariant(bytes.toByteArray());
            QString text = QString::fromUtf8(bytes);
            // UTF8 CHAR(n) arrives as 4n bytes padded with blanks; keep n characters.
            const int chars = s.charSet == kUtf8 ? int(s.length) / 4 : int(s.length);
            if (text.size() > chars)
                text.truncate(chars);
            return QVariant(text);
        }
        case SQL_VARYING: {
            const QByteArrayView bytes = textAt(s, p);
            if (s.charSet == kOctets)
                return QVariant(bytes.toByteArray());
            return QVariant(QString::fromUtf8(bytes));
        }
        case SQL_TYPE_DATE: {
            ISC_DATE d;
            std::memcpy(&d, p, sizeof d);
            return QVariant(decodeDate(d));
        }
        case SQL_TYPE_TIME: {
            ISC_TIME t;
            std::memcpy(&t, p, sizeof t);
            return QVariant(decodeTime(t));
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, p, sizeof ts);
            return QVariant(QDateTime(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time)));
        }
        case SQL_BOOLEAN:
            return QVariant(*p != 0);
        case SQL_BLOB:
            return blobCache.value(index);
        default:
            return QVariant();
    }
}

static std::unique_ptr<DbStatement::Private> makeStatement(DbConnection &connection,
                                                           DbConnection::Private &home, DbTransaction *tr,
                                                           const QString &sql) {
    // A statement prepared outside a transaction is a use of the link too.
    if (home.lost && home.active.isEmpty() && !(tr && tr->inTransaction()))
        connection.reconnect();
    if (!connection.isOpen())
        throw usageError(QStringLiteral("Connection is not open"));
    // A text prepared before on this attachment is handed out as it was kept: nothing is parsed, looked
    // at or allocated again. Only statements with parameters parsed are kept, never DDL.
    if (DbStatement::Private *cached = home.takeCached(sql)) {
        std::unique_ptr<DbStatement::Private> d(cached);
        d->defaultTransaction = tr;
        return d;
    }
    // Without an active transaction the statement is prepared in the connection's metadata transaction,
    // which lives as long as the connection.
    ITransaction *metaTra = nullptr;
    if (!(tr && tr->inTransaction())) {
        try {
            metaTra = home.metaTransaction();
        } catch (const DbError &e) {
            home.fail(e);
        }
    }
    auto d = std::make_unique<DbStatement::Private>();
    d->connection = &connection;
    d->epoch = home.epoch;
    d->defaultTransaction = tr;
    d->sql = sql;
    // DDL carries PSQL bodies whose ":X" are variables, not parameters.
    static const QRegularExpression ddlRe(
        QStringLiteral("^\\s*(CREATE|ALTER|RECREATE|DROP|COMMENT|GRANT|REVOKE|DECLARE|SET\\s+(TERM|"
                       "STATISTICS|GENERATOR))\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const bool parseParams = !ddlRe.match(sql).hasMatch();
    if (!parseParams)
        home.dropCached();  // a change of metadata must not meet statements prepared against the old one
    ITransaction *tra = tr && tr->inTransaction() ? tr->handle() : metaTra;
    try {
        d->prepare(tra, parseParams);
    } catch (const DbError &e) {
        home.fail(e);
    }
    // A searched UPDATE or DELETE is prepared afresh each time: the engine's request of a kept one remembers
    // the record state of its last run, and run again while another transaction changes its row it fails
    // with "no current record for fetch operation" where a fresh one reports the update conflict.
    if (d->stmtType == isc_info_sql_stmt_ddl)
        home.dropCached();
    else if (parseParams && d->stmtType != isc_info_sql_stmt_update &&
             d->stmtType != isc_info_sql_stmt_delete)
        d->home = home.statementHome();
    return d;
}

DbStatement::Private *DbConnection::Private::takeCached(const QString &sql) {
    for (auto it = cached.rbegin(); it != cached.rend(); ++it) {
        if ((*it)->sql == sql) {
            DbStatement::Private *found = *it;
            cached.erase(std::next(it).base());
            return found;
        }
    }
    return nullptr;
}

void DbConnection::Private::putCached(DbStatement::Private *statement) {
    statement->closeCursor();
    statement->owner = nullptr;
    statement->defaultTransaction = nullptr;
    statement->execTransaction = nullptr;
    statement->affected = -1;
    for (QVariant &v : statement->values) v = QVariant();
    cached.push_back(statement);
    if (cached.size() > MaxCached) {
        delete cached.front();
        cached.erase(cached.begin());
    }
}

void DbConnection::Private::dropCached() {
    for (DbStatement::Private *statement : cached) delete statement;
    cached.clear();
    if (home) {
        home->connection = nullptr;
        home.reset();
    }
}

// A statement of a transaction that carries on after a lost link (DbTransaction::resumeAfterLostLink) is
// prepared again on the new link. A server that went down as it was being reached again is met again, so a
// statement is tried up to four times, as RunAgainAfterLostLink runs a unit.
std::unique_ptr<DbStatement::Private> DbStatement::makeResuming(DbTransaction &transaction,
                                                                const QString &sql) {
    for (int run = 1;; ++run) {
        try {
            return makeStatement(transaction.connection(), *transaction.connection().d, &transaction, sql);
        } catch (const DbError &e) {
            if (run >= 4 || !transaction.resumeAfterLostLink(e))
                throw;
        }
    }
}

DbStatement::DbStatement(DbTransaction &transaction, const QString &sql) : d(makeResuming(transaction, sql)) {
    d->owner = this;
}

DbStatement::DbStatement(DbConnection &connection, const QString &sql)
    : d(makeStatement(connection, *connection.d, nullptr, sql)) {
    d->owner = this;
}

DbStatement::~DbStatement() {
    if (d && d->stmt && d->home && d->home->connection)
        d->home->connection->putCached(d.release());
}

const QString &DbStatement::sql() const {
    return d->sql;
}

DbStatementType DbStatement::type() const {
    switch (d->stmtType) {
        case isc_info_sql_stmt_select:
            return DbStatementType::Select;
        case isc_info_sql_stmt_select_for_upd:
            return DbStatementType::SelectForUpdate;
        case isc_info_sql_stmt_insert:
            return DbStatementType::Insert;
        case isc_info_sql_stmt_update:
            return DbStatementType::Update;
        case isc_info_sql_stmt_delete:
            return DbStatementType::Delete;
        case isc_info_sql_stmt_exec_procedure:
            return DbStatementType::ExecProcedure;
        case isc_info_sql_stmt_ddl:
            return DbStatementType::Ddl;
        default:
            return DbStatementType::Other;
    }
}

QStringList DbStatement::paramNames() const {
    return d->uniqueNames;
}

bool DbStatement::hasParam(const QString &name) const {
    return d->byName.contains(name.toUpper());
}

DbType DbStatement::paramType(const QString &name) const {
    const auto it = d->byName.constFind(name.toUpper());
    if (it == d->byName.constEnd())
        throw usageError(QStringLiteral("Unknown parameter: %1").arg(name));
    return d->inSlots.at(it->first()).type;
}

void DbStatement::setParam(const QString &name, const QVariant &value) {
    // The names are kept in capitals, as callers mostly write them: only another spelling is raised.
    int u = int(d->uniqueNames.indexOf(name));
    if (u < 0)
        u = int(d->uniqueNames.indexOf(name.toUpper()));
    if (u < 0)
        throw usageError(QStringLiteral("Unknown parameter: %1").arg(name));
    d->values[u] = value;
}

void DbStatement::setParamNull(const QString &name) {
    setParam(name, QVariant());
}

void DbStatement::setParam(int index, const QVariant &value) {
    if (index < 0 || index >= d->values.size())
        throw usageError(QStringLiteral("Parameter index out of range: %1").arg(index));
    d->values[index] = value;
}

void DbStatement::clearParams() {
    for (QVariant &v : d->values) v = QVariant();
}

void DbStatement::execute() {
    if (!d->defaultTransaction)
        throw usageError(QStringLiteral("No transaction given for: %1").arg(d->sql));
    execute(*d->defaultTransaction);
}

void DbStatement::execute(DbTransaction &transaction) {
    if (&transaction.connection() != d->connection)
        throw usageError(QStringLiteral("Transaction belongs to another connection"));
    if (!transaction.inTransaction())
        throw usageError(QStringLiteral("Transaction is not active"));
    if (d->epoch != d->connection->d->epoch)
        prepareAgain(transaction);  // on a link that was made again since
    d->runs = 1;
    executeResuming(transaction);
}

// Prepared again on the link of the transaction, with the values bound to it.
void DbStatement::prepareAgain(DbTransaction &transaction) {
    std::unique_ptr<Private> fresh = makeResuming(transaction, d->sql);
    if (fresh->values.size() == d->values.size())
        fresh->values = d->values;
    fresh->owner = this;
    fresh->defaultTransaction = d->defaultTransaction;
    fresh->runs = d->runs;
    d = std::move(fresh);
}

// A run that met a lost link goes on in its transaction on the link made again, where the transaction
// carries on (DbTransaction::resumeAfterLostLink); a server that went down as it was being reached again
// is met again, so a statement runs up to four times.
void DbStatement::executeResuming(DbTransaction &transaction) {
    for (;; ++d->runs) {
        try {
            executeIn(transaction);
            return;
        } catch (const DbError &e) {
            if (d->runs >= 4 || !transaction.resumeAfterLostLink(e))
                throw;
        }
        prepareAgain(transaction);
    }
}

void DbStatement::executeIn(DbTransaction &transaction) {
    d->closeCursor();
    DbFaults::check(DbFaults::Op::Execute, d->sql);
    QString dropped;
    if (takeFault(DbFaults::Op::Drop, d->sql, dropped)) {
        d->connection->d->lost = true;
        throw lostLink(dropped);
    }
    checkEngineRunning(d->local);
    ITransaction *tra = transaction.handle();
    d->execTransaction = &transaction;
    if (d->stmtType != isc_info_sql_stmt_select && d->stmtType != isc_info_sql_stmt_select_for_upd)
        transaction.wrote_ = true;
    d->encodeParams(tra);
    Status st;
    void *in = d->inBuffer.data();
    if (d->stmtType == isc_info_sql_stmt_select || d->stmtType == isc_info_sql_stmt_select_for_upd) {
        d->cursor = d->stmt->openCursor(&st, tra, d->inMeta, in, d->outMeta, 0);
        if (st.failed())
            d->connection->d->fail(st.error());
        d->cursorTransaction = &transaction;
        d->delivered = false;
        transaction.cursors_.append(this);
        d->affected = -1;
        return;
    }
    const bool hasOutput = !d->outSlots.isEmpty();
    d->stmt->execute(&st, tra, d->inMeta, in, hasOutput ? d->outMeta : nullptr,
                     hasOutput ? d->outBuffer.data() : nullptr);
    if (st.failed())
        d->connection->d->fail(st.error());
    d->affected = -2;  // asked of the server only when someone wants it
    if (hasOutput) {
        d->readBlobs(tra);
        d->pendingRow = true;
        d->rowValid = true;
    }
}

bool DbStatement::next() {
    if (d->pendingRow) {
        d->pendingRow = false;
        d->rowValid = true;
        return true;
    }
    if (!d->cursor) {
        d->rowValid = false;
        return false;
    }
    checkEngineRunning(d->local);
    Status &st = d->fetchStatus;
    st.clear();
    const int r = d->cursor->fetchNext(&st, d->outBuffer.data());
    if (r == IStatus::RESULT_OK) {
        d->rowValid = true;
        d->delivered = true;
        if (d->execTransaction && d->execTransaction->inTransaction())
            d->readBlobs(d->execTransaction->handle());
        return true;
    }
    if (st.failed()) {
        DbError e = st.error();
        DbTransaction *transaction = d->execTransaction;
        const bool none = !d->delivered;
        d->closeCursor();
        // The server is asked for the rows at the first fetch: a cursor that gave none yet opens again
        // where its transaction carries on after a lost link.
        if (none && transaction && e.isConnectionLost() && d->runs < 4) {
            d->connection->d->lost = true;
            if (transaction->resumeAfterLostLink(e)) {
                ++d->runs;
                prepareAgain(*transaction);
                executeResuming(*transaction);
                return next();
            }
        }
        d->connection->d->fail(e);
    }
    d->closeCursor();
    return false;
}

void DbStatement::close() {
    d->closeCursor();
}

bool DbStatement::isOpen() const {
    return d->cursor != nullptr || d->pendingRow;
}

qint64 DbStatement::rowsAffected() const {
    if (d->affected == -2) {
        checkEngineRunning(d->local);
        Status st;
        d->affected = qint64(d->stmt->getAffectedRecords(&st));
        st.check();
    }
    return d->affected;
}

int DbStatement::columnCount() const {
    return int(d->columns.size());
}

const DbColumn &DbStatement::column(int index) const {
    return d->columns.at(index);
}

const QList<DbColumn> &DbStatement::columns() const {
    return d->columns;
}

int DbStatement::columnIndex(const QString &name) const {
    return d->columnByName.value(name.toUpper(), -1);
}

bool DbStatement::isNull(int index) const {
    if (!d->rowValid)
        throw usageError(QStringLiteral("No current row"));
    if (index < 0 || index >= d->outSlots.size())
        throw usageError(QStringLiteral("Column index out of range: %1").arg(index));
    short null = 0;
    std::memcpy(&null, d->outBuffer.constData() + d->outSlots.at(index).nullOffset, sizeof null);
    return null != 0;
}

QVariant DbStatement::value(int index) const {
    if (!d->rowValid)
        throw usageError(QStringLiteral("No current row"));
    if (index < 0 || index >= d->outSlots.size())
        throw usageError(QStringLiteral("Column index out of range: %1").arg(index));
    return d->decode(index);
}

QVariant DbStatement::value(const QString &name) const {
    const int i = columnIndex(name);
    if (i < 0)
        throw usageError(QStringLiteral("Unknown column: %1").arg(name));
    return value(i);
}

qint64 DbStatement::scaledValue(int index) const {
    if (isNull(index))
        return 0;
    const Slot &s = d->outSlots.at(index);
    switch (s.sqlType & ~1u) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            return exactAt(s, d->outBuffer.constData() + s.offset);
        default:
            throw usageError(QStringLiteral("Column %1 is not an exact number").arg(index));
    }
}

double DbStatement::doubleValue(int index) const {
    if (isNull(index))
        return 0;
    const Slot &s = d->outSlots.at(index);
    const char *p = d->outBuffer.constData() + s.offset;
    switch (s.sqlType & ~1u) {
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return floatingAt(s, p);
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            const double x = double(exactAt(s, p));
            return s.scale < 0 ? x / double(kPow10[-s.scale]) : x;
        }
        default:
            throw usageError(QStringLiteral("Column %1 is not a number").arg(index));
    }
}

QByteArrayView DbStatement::octetsValue(int index) const {
    if (isNull(index))
        return {};
    const Slot &s = d->outSlots.at(index);
    const unsigned type = s.sqlType & ~1u;
    if (s.charSet != kOctets || (type != SQL_TEXT && type != SQL_VARYING))
        throw usageError(QStringLiteral("Column %1 is not OCTETS text").arg(index));
    return textAt(s, d->outBuffer.constData() + s.offset);
}

QByteArrayView DbStatement::utf8Value(int index) const {
    if (isNull(index))
        return {};
    const Slot &s = d->outSlots.at(index);
    if (s.charSet != kUtf8 || (s.sqlType & ~1u) != SQL_VARYING)
        throw usageError(QStringLiteral("Column %1 is not UTF8 VARCHAR").arg(index));
    return textAt(s, d->outBuffer.constData() + s.offset);
}

QList<QVariantList> DbStatement::fetchAll() {
    QList<QVariantList> rows;
    while (next()) {
        QVariantList row;
        row.reserve(columnCount());
        for (int i = 0; i < columnCount(); ++i) row.append(value(i));
        rows.append(row);
    }
    return rows;
}

namespace {
thread_local QStringList reservedTables;
}

DbReserving::DbReserving(QStringList tables) : previous_(reservedTables) {
    reservedTables = std::move(tables);
}

DbReserving::~DbReserving() {
    reservedTables = previous_;
}

QStringList DbReserving::current() {
    return reservedTables;
}
