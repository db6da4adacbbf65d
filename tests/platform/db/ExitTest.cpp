// A program that ends while it holds connections to an embedded database ends at once and cleanly, however
// it ends: what it committed is kept, what it left open is rolled back, and the file is free again.
#include "DbTestUtil.h"
#include "LoopbackServer.h"

#include <QProcess>

namespace {

QList<qint64> idsIn(DbConnection &conn) {
    QList<qint64> ids;
    DbTransaction tr(conn, {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, QStringLiteral("SELECT ID FROM T ORDER BY ID"));
    st.execute();
    while (st.next()) ids.append(st.value(0).toLongLong());
    return ids;
}

TEST(DbProgramEndTest, AProgramHoldingConnectionsEndsCleanlyHoweverItEnds) {
    // static: a static connection, transaction and statement still open when main returns; exit: std::exit
    // with a connection on main's stack; left-open: a connection never destroyed; thread, busy-thread: a
    // thread that holds its connection with an open cursor, idle or reading, when main returns;
    // application: std::exit from QCoreApplication's event loop with a static connection open.
    for (const char *how : {"static", "exit", "left-open", "thread", "busy-thread", "application"}) {
        SCOPED_TRACE(how);
        ScratchDb db;
        db.exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)"));
        db.conn.close();
        for (int run = 0; run < 3; ++run) {
            QProcess program;
            program.start(QStringLiteral(MOLVO_DB_EXIT_RUN), {QLatin1String(how), db.params.database});
            ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not end";
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
            EXPECT_EQ(program.readAllStandardOutput().trimmed(), QByteArray("ended"));
            db.conn.open(db.params);
            EXPECT_EQ(idsIn(db.conn), QList<qint64>{1});
            db.exec(QStringLiteral("DELETE FROM T"));
            db.conn.close();
        }
    }
}

// A database file on this machine goes where the installation's settings send it, as the client's
// dispatcher sends it: one whose providers in databases.conf leave the engine out is refused as the
// dispatcher refuses it, another is opened by the embedded engine, found by its alias, as the user of
// ISC_USER when the program names none.
TEST(DbProgramEndTest, ALocalFileGoesWhereTheSettingsSendIt) {
    LoopbackServer server;  // a root folder of Firebird's settings of the test's own
    for (const char *file : {"/remote.fdb", "/direct.fdb"}) {
        DbConnection conn;
        DbConnectParams p;
        p.database = server.root() + QLatin1String(file);
        conn.create(p);
    }
    QFile conf(server.root() + QStringLiteral("/databases.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write(QStringLiteral("remote = %1/remote.fdb\n{\n  Providers = Remote\n}\ndirect = %1/direct.fdb\n")
                   .arg(server.root())
                   .toUtf8());
    conf.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), server.root());
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("FRED"));  // the engine's own default is SYSDBA
    for (const auto &[alias, reached] :
         {std::pair{"remote", "unavailable database"}, std::pair{"direct", "embedded as FRED"}}) {
        SCOPED_TRACE(alias);
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(MOLVO_DB_EXIT_RUN), {QStringLiteral("protocol"), QLatin1String(alias)});
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        EXPECT_EQ(program.readAllStandardOutput().trimmed(), QByteArray(reached));
    }
}

}  // namespace
