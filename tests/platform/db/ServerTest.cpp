#include "LoopbackServer.h"

#include <QFileInfo>

namespace {

// The local addresses the kernel has listening on a TCP port, as "address:port" in hex from /proc/net.
QStringList listeners(int port) {
    QStringList found;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            const QStringList col = line.simplified().split(QLatin1Char(' '));
            // col[1] local address, col[3] state (0A is LISTEN)
            if (col.size() > 3 && col[3] == QLatin1String("0A") &&
                col[1].section(QLatin1Char(':'), 1).toInt(nullptr, 16) == port)
                found << col[1];
        }
    }
    return found;
}

TEST(ServerTest, ListensOnLoopbackOnly) {
    LoopbackServer server;
    ASSERT_TRUE(server.running());
    const QString loopback =
        QStringLiteral("0100007F:%1").arg(server.port(), 4, 16, QLatin1Char('0')).toUpper();
    EXPECT_EQ(listeners(server.port()), QStringList{loopback});
    server.stop();
    server.start();
    ASSERT_TRUE(server.running());
    EXPECT_EQ(listeners(server.port()), QStringList{loopback});
}

TEST(ServerTest, RemoteDatabaseCredentialsBackupAndRestore) {
    LoopbackServer server;
    ASSERT_TRUE(server.running());

    const DbConnectParams p = server.params(QStringLiteral("remote.fdb"));
    ASSERT_TRUE(p.isRemote());
    DbConnection conn;
    conn.create(p);
    conn.executeImmediate(
        QStringLiteral("CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(20))"));
    conn.executeImmediate(QStringLiteral("INSERT INTO R VALUES (:ID, :T)"),
                          {{QStringLiteral("ID"), 1}, {QStringLiteral("T"), QStringLiteral("über")}});

    // A second workstation sees the committed row.
    DbConnection other;
    other.open(p);
    {
        DbTransaction tr(other);
        DbStatement st(tr, QStringLiteral("SELECT TXT FROM R WHERE ID = 1"));
        st.execute();
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.value(0).toString(), QStringLiteral("über"));
    }

    DbConnectParams wrong = p;
    wrong.password = QStringLiteral("not-the-password");
    DbConnection refused;
    try {
        refused.open(wrong);
        FAIL() << "wrong password accepted";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Connection);
        EXPECT_FALSE(e.message().contains(p.password));
    }

    // Backup and restore run on the server through its service manager.
    const QString fbk = server.root() + QStringLiteral("/remote.fbk");
    DbServices::backup(p, fbk);
    EXPECT_TRUE(QFileInfo(fbk).size() > 0);
    const DbConnectParams restoredParams = server.params(QStringLiteral("restored.fdb"));
    DbServices::restore(fbk, restoredParams);
    DbConnection restored;
    restored.open(restoredParams);
    DbTransaction tr(restored);
    DbStatement st(tr, QStringLiteral("SELECT COUNT(*) FROM R"));
    st.execute();
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.value(0).toLongLong(), 1);
    tr.commit();

    DbConnectParams badService = p;
    badService.password = QStringLiteral("nope");
    EXPECT_THROW(DbServices::backup(badService, fbk + QStringLiteral("2")), DbError);
}

}  // namespace

namespace {

qint64 rowCount(DbConnection &conn) {
    DbTransaction tr(conn);
    DbStatement st(tr, QStringLiteral("SELECT COUNT(*) FROM R"));
    st.execute();
    st.next();
    return st.value(0).toLongLong();
}

}  // namespace

// The server stops and starts again (an update, a power cut): a transaction open across it fails with a
// lost link; the connection's next transaction attaches again, waiting while the server is still down,
// and finds what was committed before.
TEST(ServerTest, AConnectionCarriesOnAfterTheServerRestarts) {
    LoopbackServer server;
    ASSERT_TRUE(server.running());
    const DbConnectParams p = server.params(QStringLiteral("restart.fdb"));
    DbConnection conn;
    conn.create(p);
    conn.executeImmediate(QStringLiteral("CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY)"));
    conn.executeImmediate(QStringLiteral("CREATE SEQUENCE G"));
    conn.executeImmediate(QStringLiteral("INSERT INTO R VALUES (1)"));

    for (const bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "killed" : "stopped");
        int waits = 0;
        SetDbReconnectObserver([&](const QString &, qint64, bool done) {
            if (!done && ++waits == 3)
                server.start();  // back while the connection waits for it
            return true;
        });
        DbReconnect().pauseMs = 100;
        {
            DbTransaction open(conn);
            server.stop(kill);
            try {
                DbStatement st(open, QStringLiteral("INSERT INTO R VALUES (2)"));
                st.execute();
                open.commit();
                FAIL() << "wrote to a server that had stopped";
            } catch (const DbError &e) {
                EXPECT_TRUE(e.isConnectionLost()) << e.message().toStdString();
            }
        }
        EXPECT_EQ(rowCount(conn), kill ? 2 : 1);  // what was committed before, and nothing of the lost one
        EXPECT_GE(waits, 3);
        conn.executeImmediate(QStringLiteral("INSERT INTO R VALUES (%1)").arg(kill ? 4 : 3));
    }
    EXPECT_EQ(rowCount(conn), 3);

    // An idle connection across a restart: its next transaction finds the link gone and makes it again.
    SetDbReconnectObserver({});
    for (const bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "killed while idle" : "stopped while idle");
        server.stop(kill);
        server.start();
        EXPECT_EQ(rowCount(conn), 3);
        EXPECT_EQ(conn.genId(QStringLiteral("G")), kill ? 2 : 1);
    }

    // A read in a read-only transaction open across a restart waits for the server and reads on.
    for (const bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "killed under a read" : "stopped under a read");
        int waits = 0;
        SetDbReconnectObserver([&](const QString &, qint64, bool done) {
            if (!done && ++waits == 2)
                server.start();
            return true;
        });
        DbTransaction reading(conn, {DbIsolation::ReadCommitted, true});
        DbStatement before(reading, QStringLiteral("SELECT COUNT(*) FROM R"));
        before.execute();
        before.close();
        server.stop(kill);
        DbStatement st(reading, QStringLiteral("SELECT COUNT(*) FROM R WHERE ID > :ID"));
        st.setParam(QStringLiteral("ID"), 1);
        st.execute();
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.value(0).toInt(), 2);
        st.close();
        reading.commit();
        EXPECT_GE(waits, 2);
    }
    SetDbReconnectObserver({});
    DbReconnect() = DbReconnectPolicy();
}

// The server stops in the middle of a unit of work of its own (RunInTransaction): one that wrote and claimed
// a number, one that reads one view of the data, one whose cursor was half read. Nothing of the interrupted
// run was kept, so the whole unit waits for the server and runs again: the number is claimed and the row
// written once, and the reads give what a run without the stop gives. A caller's own transaction whose
// cursor was half read cannot be run again from here: it gets the lost link, and nothing it wrote stays.
TEST(ServerTest, AUnitInterruptedByAServerRestartRunsAgainWhole) {
    LoopbackServer server;
    ASSERT_TRUE(server.running());
    DbConnection conn;
    conn.create(server.params(QStringLiteral("units.fdb")));
    conn.executeImmediate(QStringLiteral("CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY)"));
    conn.executeImmediate(QStringLiteral("CREATE TABLE C (N INTEGER NOT NULL)"));
    conn.executeImmediate(QStringLiteral("INSERT INTO C VALUES (0)"));
    // More rows than the client takes from the server at one fetch, so a half-read cursor still needs it.
    conn.executeImmediate(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1000; BEGIN WHILE (I <= 20999) DO BEGIN INSERT INTO R VALUES "
        "(:I); I = I + 1; END END"));
    DbReconnect().pauseMs = 100;
    int waits = 0;
    SetDbReconnectObserver([&](const QString &, qint64, bool done) {
        if (!done && ++waits == 2)
            server.start();
        return true;
    });
    const auto one = [](DbTransaction &tr, const QString &sql) {
        DbStatement st(tr, sql);
        st.execute();
        const qint64 v = st.next() ? st.value(0).toLongLong() : -1;
        st.close();
        return v;
    };
    const qint64 rows = 20000;

    for (const bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "killed" : "stopped");
        const qint64 before = rowCount(conn);
        int runs = 0;
        waits = 0;
        const qint64 number = RunInTransaction(conn, {}, [&](DbTransaction &tr) {
            ++runs;
            const qint64 n = one(tr, QStringLiteral("UPDATE C SET N = N + 1 RETURNING N"));
            DbStatement ins(tr, QStringLiteral("INSERT INTO R VALUES (:N)"));
            ins.setParam(QStringLiteral("N"), n);
            ins.execute();
            if (runs == 1)
                server.stop(kill);
            ins.setParam(QStringLiteral("N"), -n);
            ins.execute();
            return n;
        });
        EXPECT_EQ(runs, 2);
        EXPECT_EQ(number, kill ? 2 : 1) << "the claim of the interrupted run was kept";
        EXPECT_EQ(rowCount(conn), before + 2);

        runs = 0;
        waits = 0;
        const qint64 counted = RunInTransaction(conn, {DbIsolation::Snapshot, true}, [&](DbTransaction &tr) {
            ++runs;
            one(tr, QStringLiteral("SELECT COUNT(*) FROM C"));
            if (runs == 1)
                server.stop(kill);
            return one(tr, QStringLiteral("SELECT COUNT(*) FROM R"));
        });
        EXPECT_EQ(runs, 2);
        EXPECT_EQ(counted, before + 2);

        runs = 0;
        waits = 0;
        const QList<qint64> read =
            RunInTransaction(conn, {DbIsolation::ReadCommitted, true}, [&](DbTransaction &tr) {
                ++runs;
                QList<qint64> ids;
                DbStatement st(tr, QStringLiteral("SELECT ID FROM R WHERE ID >= 1000 ORDER BY ID"));
                st.execute();
                while (st.next()) {
                    ids << st.value(0).toLongLong();
                    if (runs == 1 && ids.size() == 1)
                        server.stop(kill);
                }
                return ids;
            });
        EXPECT_EQ(runs, 2);
        ASSERT_EQ(read.size(), rows) << "the rows of the interrupted run were kept";
        EXPECT_EQ(read.first(), 1000);
        EXPECT_EQ(read.last(), 20999);
    }

    waits = 0;
    {
        DbTransaction own(conn);
        DbStatement ins(own, QStringLiteral("INSERT INTO R VALUES (-100)"));
        ins.execute();
        DbStatement st(own, QStringLiteral("SELECT ID FROM R ORDER BY ID"));
        st.execute();
        ASSERT_TRUE(st.next());
        server.stop();
        try {
            while (st.next()) {
            }
            ADD_FAILURE() << "a cursor read on past the server's stop";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.isConnectionLost()) << e.message().toStdString();
            EXPECT_FALSE(e.commitInDoubt());
        }
    }
    EXPECT_EQ(RunInTransaction(conn, {DbIsolation::ReadCommitted, true},
                               [&](DbTransaction &tr) {
                                   return one(tr, QStringLiteral("SELECT COUNT(*) FROM R WHERE ID = -100"));
                               }),
              0);
    SetDbReconnectObserver({});
    DbReconnect() = DbReconnectPolicy();
}
