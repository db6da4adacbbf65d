// A program that ends while it holds connections to an embedded database, in one of the ways a program
// ends: exit_run <how> <database>. Each way writes the row ID 1 and commits it, and leaves the row ID 2
// written in a transaction still open when the program ends. It prints "ended" just before it ends.
// exit_run protocol <database> prints how the database was reached ("embedded" or the network protocol)
// and as whom, or the failure's text.
#include "platform/db/Database.h"

#include <QCoreApplication>
#include <QTimer>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

DbConnection g_static;  // constructed before the engine is loaded, destroyed after main returns
std::unique_ptr<DbTransaction> g_staticTransaction;
std::unique_ptr<DbStatement> g_staticStatement;

void write(DbConnection &conn, DbTransaction &open) {
    conn.executeImmediate(QStringLiteral("INSERT INTO T (ID) VALUES (1)"));
    DbStatement st(open, QStringLiteral("INSERT INTO T (ID) VALUES (2)"));
    st.execute();
}

DbConnectParams paramsOf(const char *database) {
    DbConnectParams p;
    p.database = QString::fromLocal8Bit(database);
    return p;
}

void ended() {
    std::puts("ended");
    std::fflush(stdout);
}

// A thread that holds its connection, its open transaction and an open cursor, and waits for ever.
void holdOnThread(const DbConnectParams &params, bool busy) {
    static std::mutex m;
    static std::condition_variable ready;
    static bool started = false;
    std::thread([params, busy] {
        DbConnection conn;
        conn.open(params);
        DbTransaction tr(conn);
        write(conn, tr);
        DbStatement cursor(tr, QStringLiteral("SELECT ID FROM T"));
        cursor.execute();
        {
            std::lock_guard<std::mutex> lock(m);
            started = true;
        }
        ready.notify_one();
        try {
            // Busy: reads again and again until the engine stops under it.
            for (; busy;) {
                DbStatement st(tr, QStringLiteral("SELECT COUNT(*) FROM T"));
                st.execute();
                st.next();
            }
        } catch (const DbError &) {
        }
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }).detach();
    std::unique_lock<std::mutex> lock(m);
    ready.wait(lock, [] { return started; });
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3)
        return 2;
    const char *how = argv[1];
    const DbConnectParams params = paramsOf(argv[2]);
    if (!std::strcmp(how, "static")) {
        g_static.open(params);
        g_staticTransaction = std::make_unique<DbTransaction>(g_static);
        write(g_static, *g_staticTransaction);
        g_staticStatement = std::make_unique<DbStatement>(g_static, QStringLiteral("SELECT ID FROM T"));
        ended();
        return 0;
    }
    if (!std::strcmp(how, "exit")) {
        DbConnection conn;
        conn.open(params);
        DbTransaction tr(conn);
        write(conn, tr);
        ended();
        std::exit(0);
    }
    if (!std::strcmp(how, "left-open")) {
        auto *conn = new DbConnection;
        conn->open(params);
        write(*conn, *new DbTransaction(*conn));
        ended();
        return 0;
    }
    if (!std::strcmp(how, "thread") || !std::strcmp(how, "busy-thread")) {
        holdOnThread(params, !std::strcmp(how, "busy-thread"));
        ended();
        return 0;
    }
    if (!std::strcmp(how, "protocol")) {
        DbConnection conn;
        try {
            conn.open(params);
        } catch (const DbError &e) {
            std::puts(e.message().toUtf8().constData());
            return 0;
        }
        DbTransaction tr(conn, {DbIsolation::ReadCommitted, true});
        DbStatement st(tr, QStringLiteral("SELECT MON$REMOTE_PROTOCOL, CURRENT_USER FROM MON$ATTACHMENTS "
                                          "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
        st.execute();
        st.next();
        const QString reached = st.isNull(0) ? QStringLiteral("embedded") : st.value(0).toString().trimmed();
        std::printf("%s as %s\n", qPrintable(reached), qPrintable(st.value(1).toString().trimmed()));
        return 0;
    }
    if (!std::strcmp(how, "application")) {
        QCoreApplication app(argc, argv);
        static DbConnection conn;  // constructed after the application, destroyed after it
        conn.open(params);
        DbTransaction tr(conn);
        write(conn, tr);
        QTimer::singleShot(0, &app, [] {
            ended();
            std::exit(0);  // from inside the event loop
        });
        return app.exec();
    }
    return 2;
}
