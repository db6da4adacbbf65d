#include "FbApi.h"

#include <QRegularExpression>

#include <atomic>
#include <mutex>

using namespace Firebird;

namespace fbapi {

IMaster *master() {
    static IMaster *m = fb_get_master_interface();
    return m;
}

IUtil *util() {
    static IUtil *u = master()->getUtilInterface();
    return u;
}

IProvider *provider() {
    static IProvider *p = master()->getDispatcher();
    return p;
}

namespace {

constexpr const char *kEngine = "Engine12";

struct Engine {
    std::mutex lock;
    IProvider *provider = nullptr;  // held from the first local attach to the client's shutdown
    bool loaded = false;            // tried, whether or not it could be had
    std::atomic<bool> stopped{false};
};

Engine &engine() {
    static Engine *e = new Engine;  // never destroyed: asked by handles dropped at the very end
    return *e;
}

// The client's shutdown (at exit the first plugin module to unload starts it) calls this before it shuts
// the providers down, ending every attachment of the engine, and then waits for every provider it handed
// out: the engine's is handed back here.
int handEngineBack(const int, const int, void *) {
    Engine &e = engine();
    std::lock_guard<std::mutex> guard(e.lock);
    e.stopped = true;
    if (e.provider)
        master()->getPluginManager()->releasePlugin(e.provider);
    e.provider = nullptr;
    return 0;  // go on with the shutdown
}

IProvider *loadEngine() {
    ISC_STATUS_ARRAY vector = {};
    if (fb_shutdown_callback(vector, handEngineBack, fb_shut_preproviders, nullptr))
        return nullptr;
    Status st;
    IPluginSet *set =
        master()->getPluginManager()->getPlugins(st.get(), IPluginManager::TYPE_PROVIDER, kEngine, nullptr);
    IPluginBase *plugin = !st.failed() && set ? set->getPlugin(st.get()) : nullptr;
    if (set)
        set->release();
    if (!plugin || st.failed())
        return nullptr;
    return static_cast<IProvider *>(plugin);
}

// Whether the dispatcher would give this database file to the engine: the first of the database's
// providers that takes a file on this machine (the remote one refuses it).
bool settingsGiveEngine(const QByteArray &database) {
    IFirebirdConf *conf = master()->getConfigManager()->getDatabaseConf(database.constData());
    if (!conf)
        return false;
    const QByteArray providers = QByteArray(conf->asString(conf->getKey("Providers")));
    conf->release();
    static const QRegularExpression separators(QStringLiteral("[ \\t,;]+"));
    for (const QString &name : QString::fromLatin1(providers).split(separators, Qt::SkipEmptyParts))
        if (name != QLatin1String("Remote"))
            return name == QLatin1String(kEngine);
    return false;
}

}  // namespace

IProvider *engineProvider(const QByteArray &database) {
    Engine &e = engine();
    if (e.stopped.load(std::memory_order_relaxed) || !settingsGiveEngine(database))
        return nullptr;
    std::lock_guard<std::mutex> guard(e.lock);
    if (!e.loaded && !e.stopped) {
        e.loaded = true;
        e.provider = loadEngine();
    }
    return e.provider;
}

bool engineStopped() {
    return engine().stopped.load(std::memory_order_relaxed);
}

Status::Status() : status_(master()->getStatus()), wrapper_(status_) {}

Status::~Status() {
    status_->dispose();
}

bool Status::failed() const {
    return (const_cast<CheckStatusWrapper &>(wrapper_).getState() & IStatus::STATE_ERRORS) != 0;
}

void Status::clear() {
    wrapper_.init();
}

DbError Status::error(DbError::Kind fallback) {
    return makeError(wrapper_.getErrors(), fallback);
}

void Status::check(DbError::Kind fallback) {
    if (failed()) {
        DbError e = error(fallback);
        clear();
        throw e;
    }
}

Xpb::Xpb(unsigned kind) : builder_(util()->getXpbBuilder(status_.get(), kind, nullptr, 0)) {
    status_.check(DbError::Kind::Usage);
}

Xpb::~Xpb() {
    if (builder_)
        builder_->dispose();
}

void Xpb::tag(unsigned char t) {
    builder_->insertTag(status_.get(), t);
    status_.check(DbError::Kind::Usage);
}

void Xpb::integer(unsigned char t, int value) {
    builder_->insertInt(status_.get(), t, value);
    status_.check(DbError::Kind::Usage);
}

void Xpb::string(unsigned char t, const QByteArray &value) {
    builder_->insertBytes(status_.get(), t, value.constData(), unsigned(value.size()));
    status_.check(DbError::Kind::Usage);
}

unsigned Xpb::length() {
    unsigned n = builder_->getBufferLength(status_.get());
    status_.check(DbError::Kind::Usage);
    return n;
}

const unsigned char *Xpb::buffer() {
    const unsigned char *b = builder_->getBuffer(status_.get());
    status_.check(DbError::Kind::Usage);
    return b;
}

namespace {

bool isConflictCode(qint64 code) {
    return code == isc_update_conflict || code == isc_deadlock || code == isc_lock_conflict ||
           code == isc_lock_timeout;
}

}  // namespace

DbError makeError(const intptr_t *vector, DbError::Kind fallback) {
    QList<qint64> codes;
    QString sqlState;
    int osError = 0;
    for (const intptr_t *p = vector; p && *p != isc_arg_end;) {
        const intptr_t type = *p++;
        switch (type) {
            case isc_arg_gds:
                codes.append(qint64(*p++));
                break;
            case isc_arg_unix:
                osError = int(*p++);
                break;
            case isc_arg_sql_state:
                sqlState = QString::fromLatin1(reinterpret_cast<const char *>(*p++));
                break;
            case isc_arg_cstring:
                p += 2;
                break;
            default:  // string, number, interpreted, warning: one value
                ++p;
                break;
        }
    }

    // formatStatus wants a status object; rebuild one from the vector.
    Status st;
    st.get()->setErrors(vector);
    char buffer[4096];
    const unsigned n = util()->formatStatus(buffer, sizeof buffer, st.get());
    QString message = QString::fromUtf8(buffer, int(n)).trimmed();
    st.clear();

    DbError::Kind kind = fallback;
    QString exceptionName;
    if (!codes.isEmpty() && codes.first() == isc_except) {
        kind = DbError::Kind::Exception;
        // The text reads "exception <n>\n-<NAME>\n-<message>".
        const QStringList lines = message.split(QLatin1Char('\n'));
        if (lines.size() > 1)
            exceptionName = lines.at(1).mid(lines.at(1).startsWith(QLatin1Char('-')) ? 1 : 0).trimmed();
    } else if (codes.contains(isc_unique_key_violation) || codes.contains(isc_no_dup)) {
        kind = DbError::Kind::UniqueViolation;
    } else if (codes.contains(isc_foreign_key)) {
        kind = DbError::Kind::ForeignKey;
    } else if (std::any_of(codes.begin(), codes.end(), isConflictCode)) {
        kind = DbError::Kind::UpdateConflict;
    } else if (DbError(kind, {}, codes).isConnectionLost()) {
        kind = DbError::Kind::Connection;
    }
    const int sqlCode = isc_sqlcode(reinterpret_cast<const ISC_STATUS *>(vector));
    DbError e(kind, message, codes, sqlCode, sqlState);
    e.setOsError(osError);
    if (!exceptionName.isEmpty())
        e.setExceptionName(exceptionName);
    return e;
}

}  // namespace fbapi
