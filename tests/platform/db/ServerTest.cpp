#include "LoopbackServer.h"

#include <QFileInfo>

namespace {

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
