#include "DbTestUtil.h"

#include <QElapsedTimer>

#include <cmath>
#include <functional>
#include <future>
#include <utility>
#include <vector>

namespace {

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.exec(QStringLiteral(
            "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S SMALLINT, I INTEGER, B BIGINT,"
            " DP DOUBLE PRECISION, F FLOAT, N NUMERIC(15,2), D4 DECIMAL(18,4), C CHAR(5), V VARCHAR(40),"
            " DT DATE, TM TIME, TS TIMESTAMP, TB BLOB SUB_TYPE TEXT, BB BLOB SUB_TYPE BINARY, BO BOOLEAN)"));
    }
    ScratchDb db;
};

QVariant roundTrip(DbConnection &conn, const QString &column, const QVariant &in) {
    DbTransaction tr(conn);
    DbStatement del(tr, QStringLiteral("DELETE FROM T"));
    del.execute();
    DbStatement ins(tr, QStringLiteral("INSERT INTO T (ID, %1) VALUES (1, :V)").arg(column));
    ins.setParam(QStringLiteral("V"), in);
    ins.execute();
    EXPECT_EQ(ins.rowsAffected(), 1);
    DbStatement sel(tr, QStringLiteral("SELECT %1 FROM T WHERE ID = 1").arg(column));
    sel.execute();
    EXPECT_TRUE(sel.next());
    QVariant out = sel.value(0);
    EXPECT_FALSE(sel.next());
    tr.commit();
    return out;
}

TEST_F(DatabaseTest, EveryColumnTypeRoundTrips) {
    const QString utf8 = QStringLiteral("Grüße – 東京 ✓");
    struct Case {
        const char *column;
        QVariant in;
        QVariant expected;
    };
    const Case cases[] = {
        {"S", -32768, qint64(-32768)},
        {"I", 2147483647, qint64(2147483647)},
        {"B", qint64(-9007199254740993LL), qint64(-9007199254740993LL)},
        {"DP", 1234567.891234, 1234567.891234},
        {"N", 12.345, 12.35},  // half away from zero onto the column's scale
        {"N", -12.345, -12.35},
        {"N", QStringLiteral("99.5"), 99.5},
        {"D4", 0.0001, 0.0001},
        {"C", QStringLiteral("AB"), QStringLiteral("AB   ")},  // CHAR keeps its blanks
        {"V", utf8, utf8},
        {"DT", QDate(2026, 2, 28), QDate(2026, 2, 28)},
        {"DT", QDate(1858, 11, 17), QDate(1858, 11, 17)},
        {"TM", QTime(23, 59, 59, 999), QTime(23, 59, 59, 999)},
        {"TS", QDateTime(QDate(2000, 1, 1), QTime(0, 0, 1, 5)),
         QDateTime(QDate(2000, 1, 1), QTime(0, 0, 1, 5))},
        {"TB", utf8, utf8},
        {"BB", QByteArray("\x00\x01\xff", 3), QByteArray("\x00\x01\xff", 3)},
        {"BO", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        const QVariant out = roundTrip(db.conn, QLatin1String(c.column), c.in);
        if (c.expected.typeId() == QMetaType::Double)
            EXPECT_NEAR(out.toDouble(), c.expected.toDouble(), 1e-9);
        else
            EXPECT_EQ(out, c.expected);
    }
}

TEST_F(DatabaseTest, NullsOfEveryType) {
    for (const char *col :
         {"S", "I", "B", "DP", "F", "N", "D4", "C", "V", "DT", "TM", "TS", "TB", "BB", "BO"}) {
        SCOPED_TRACE(col);
        EXPECT_FALSE(roundTrip(db.conn, QLatin1String(col), QVariant()).isValid());
    }
    // An empty date, time or timestamp (an invalid value) is NULL.
    EXPECT_FALSE(roundTrip(db.conn, QStringLiteral("DT"), QDate()).isValid());
    EXPECT_FALSE(roundTrip(db.conn, QStringLiteral("TM"), QTime()).isValid());
    EXPECT_FALSE(roundTrip(db.conn, QStringLiteral("TS"), QDateTime()).isValid());
}

// The reads of many rows without a QVariant give what value() gives, NULL as 0 or no bytes, and refuse a
// column of another type or out of range.
TEST_F(DatabaseTest, ValuesReadWithoutAVariantAgreeWithValue) {
    db.exec(
        QStringLiteral("INSERT INTO T (ID, S, I, B, DP, F, N, D4, C, V) VALUES (1, -7, 2147483647, "
                       "-9007199254740993, 1234567.891234, 0.5, -12.35, 0.0001, 'AB', 'Grüße')"));
    db.exec(QStringLiteral("INSERT INTO T (ID) VALUES (2)"));
    DbTransaction tr(db.conn);
    DbStatement sel(
        tr, QStringLiteral("SELECT S, I, B, DP, F, N, D4, CAST(V AS VARCHAR(40) CHARACTER SET "
                           "OCTETS), CAST(C AS CHAR(5) CHARACTER SET OCTETS), V, C FROM T ORDER BY ID"));
    sel.execute();
    ASSERT_TRUE(sel.next());
    for (int i : {0, 1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sel.scaledValue(i), sel.value(i).toLongLong());
    }
    for (int i : {0, 1, 3, 4, 5, 6}) {  // the 17-digit BIGINT is no double
        SCOPED_TRACE(i);
        EXPECT_EQ(sel.doubleValue(i), sel.value(i).toDouble());
    }
    EXPECT_EQ(sel.octetsValue(7), QByteArrayView(QStringLiteral("Grüße").toUtf8()));
    EXPECT_EQ(sel.octetsValue(8), QByteArrayView("AB   "));
    EXPECT_EQ(sel.utf8Value(9), QByteArrayView(QStringLiteral("Grüße").toUtf8()));
    auto refused = [&sel](const std::function<void()> &read) {
        try {
            read();
        } catch (const DbError &e) {
            return e.kind() == DbError::Kind::Usage;
        }
        return false;
    };
    EXPECT_TRUE(refused([&] { sel.doubleValue(9); }));   // text
    EXPECT_TRUE(refused([&] { sel.octetsValue(9); }));   // UTF8 text
    EXPECT_TRUE(refused([&] { sel.octetsValue(3); }));   // a number
    EXPECT_TRUE(refused([&] { sel.utf8Value(7); }));     // OCTETS text
    EXPECT_TRUE(refused([&] { sel.utf8Value(10); }));    // UTF8 CHAR, padded
    EXPECT_TRUE(refused([&] { sel.utf8Value(3); }));     // a number
    EXPECT_TRUE(refused([&] { sel.doubleValue(11); }));  // no such column
    EXPECT_TRUE(refused([&] { sel.isNull(-1); }));
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.scaledValue(1), 0);
    EXPECT_EQ(sel.doubleValue(3), 0);
    EXPECT_TRUE(sel.octetsValue(7).isEmpty());
    EXPECT_TRUE(sel.utf8Value(9).isEmpty());
    EXPECT_FALSE(sel.next());
}

// A fetch that fails leaves nothing behind: the statement runs again and reads every row, with or without a
// blob among its columns.
TEST_F(DatabaseTest, AFailedFetchLeavesTheStatementReadable) {
    db.exec(
        QStringLiteral("INSERT INTO T (ID, I, TB) SELECT 1, 1, 'one' FROM RDB$DATABASE UNION ALL "
                       "SELECT 2, 0, 'two' FROM RDB$DATABASE UNION ALL SELECT 3, 3, 'three' FROM "
                       "RDB$DATABASE"));
    for (const char *blob : {"", ", TB"}) {
        SCOPED_TRACE(blob);
        DbTransaction tr(db.conn);
        DbStatement sel(tr, QStringLiteral("SELECT ID, 6 / I%1 FROM T WHERE ID >= :FROM_ID ORDER BY ID")
                                .arg(QLatin1String(blob)));
        sel.setParam(QStringLiteral("FROM_ID"), 1);
        sel.execute();
        ASSERT_TRUE(sel.next());
        EXPECT_THROW(sel.next(), DbError);  // division by zero in the second row
        EXPECT_FALSE(sel.isOpen());
        sel.setParam(QStringLiteral("FROM_ID"), 3);
        sel.execute();
        ASSERT_TRUE(sel.next());
        EXPECT_EQ(sel.scaledValue(1), 2);
        if (*blob) {
            EXPECT_EQ(sel.value(2).toString(), QStringLiteral("three"));
        }
        EXPECT_FALSE(sel.next());
    }
}

TEST_F(DatabaseTest, ColumnMetadataDescribesTheSelect) {
    DbTransaction tr(db.conn);
    DbStatement sel(tr, QStringLiteral("SELECT ID, N AS AMOUNT, C, V, COUNT(*) OVER () AS CNT FROM T"));
    ASSERT_EQ(sel.columnCount(), 5);
    EXPECT_EQ(sel.column(0).name, QStringLiteral("ID"));
    EXPECT_EQ(sel.column(0).relation, QStringLiteral("T"));
    EXPECT_FALSE(sel.column(0).nullable);
    EXPECT_EQ(sel.column(1).name, QStringLiteral("AMOUNT"));
    EXPECT_EQ(sel.column(1).field, QStringLiteral("N"));
    EXPECT_EQ(sel.column(1).type, DbType::Numeric);
    EXPECT_EQ(sel.column(1).scale, -2);
    EXPECT_EQ(sel.column(2).charLength, 5);
    EXPECT_EQ(sel.column(3).charLength, 40);
    EXPECT_EQ(sel.columnIndex(QStringLiteral("amount")), 1);
    EXPECT_EQ(sel.columnIndex(QStringLiteral("NOPE")), -1);
}

TEST_F(DatabaseTest, OneParameterNameUsedTwiceGetsOneValue) {
    db.exec(QStringLiteral("INSERT INTO T (ID, I, V) VALUES (1, 5, 'a')"));
    db.exec(QStringLiteral("INSERT INTO T (ID, I, V) VALUES (2, 7, 'b')"));
    db.exec(QStringLiteral("INSERT INTO T (ID, I, V) VALUES (3, 5, NULL)"));
    DbTransaction tr(db.conn);
    DbStatement sel(tr,
                    QStringLiteral("SELECT ID FROM T WHERE (I = :X OR ID = :X) AND (:V IS NULL OR V = :V) "
                                   "AND V <> ':NOT_A_PARAM' -- :NOR_THIS\n ORDER BY ID"));
    EXPECT_EQ(sel.paramNames(), (QStringList{QStringLiteral("X"), QStringLiteral("V")}));
    sel.setParam(QStringLiteral("x"), 5);
    sel.setParam(QStringLiteral("V"), QVariant());
    sel.execute();
    QList<qint64> ids;
    while (sel.next()) ids.append(sel.value(0).toLongLong());
    EXPECT_EQ(ids, (QList<qint64>{1}));  // row 3 has V NULL, so V <> '...' is not true

    sel.setParam(QStringLiteral("X"), 2);
    sel.setParam(QStringLiteral("V"), QStringLiteral("b"));
    sel.execute();
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.value(QStringLiteral("ID")).toLongLong(), 2);
    EXPECT_THROW(sel.setParam(QStringLiteral("MISSING"), 1), DbError);
}

TEST_F(DatabaseTest, LargeBlobsRoundTrip) {
    QByteArray big(3 * 1024 * 1024 + 17, '\0');
    for (int i = 0; i < big.size(); ++i) big[i] = char((i * 7919) & 0xff);
    EXPECT_EQ(roundTrip(db.conn, QStringLiteral("BB"), big).toByteArray(), big);
    QString text;
    while (text.size() < 1200000) text += QStringLiteral("Zeile ü %1\n").arg(text.size());
    EXPECT_EQ(roundTrip(db.conn, QStringLiteral("TB"), text).toString(), text);
}

TEST_F(DatabaseTest, ProceduresGeneratorsAndReturning) {
    db.exec(QStringLiteral("CREATE SEQUENCE G_TEST"));
    db.exec(
        QStringLiteral("CREATE PROCEDURE P_ADD (A INTEGER, B INTEGER) RETURNS (S INTEGER, P INTEGER) AS "
                       "BEGIN S = :A + :B; P = :A * :B; END"));
    db.exec(
        QStringLiteral("CREATE PROCEDURE P_RANGE (N INTEGER) RETURNS (K INTEGER) AS "
                       "BEGIN K = 0; WHILE (K < :N) DO BEGIN K = K + 1; SUSPEND; END END"));
    db.conn.setGenerator(QStringLiteral("G_TEST"), 100);
    EXPECT_EQ(db.conn.genId(QStringLiteral("G_TEST")), 101);
    EXPECT_EQ(db.conn.genId(QStringLiteral("G_TEST"), 0), 101);
    EXPECT_THROW(db.conn.genId(QStringLiteral("G_TEST; DROP TABLE T")), DbError);

    DbTransaction tr(db.conn);
    DbStatement exec(tr, QStringLiteral("EXECUTE PROCEDURE P_ADD(:A, :B)"));
    EXPECT_EQ(exec.type(), DbStatementType::ExecProcedure);
    exec.setParam(QStringLiteral("A"), 6);
    exec.setParam(QStringLiteral("B"), 7);
    exec.execute();
    EXPECT_EQ(exec.value(QStringLiteral("S")).toInt(), 13);  // readable at once
    EXPECT_TRUE(exec.next());
    EXPECT_EQ(exec.value(QStringLiteral("P")).toInt(), 42);
    EXPECT_FALSE(exec.next());

    DbStatement sel(tr, QStringLiteral("SELECT K FROM P_RANGE(?)"));
    sel.setParam(0, 4);
    sel.execute();
    EXPECT_EQ(sel.fetchAll().size(), 4);

    DbStatement ret(tr, QStringLiteral("INSERT INTO T (ID, V) VALUES (GEN_ID(G_TEST, 1), 'r') RETURNING ID"));
    ret.execute();
    EXPECT_EQ(ret.value(0).toLongLong(), 102);
    tr.commit();
}

// Values handed out from blocks are those GEN_ID gives one by one, each once: a rolled-back transaction's
// are not handed out again, values taken by others meanwhile are passed over, and an attachment made again
// takes a new block (the rest of the old one is a gap).
TEST_F(DatabaseTest, GeneratorValuesFromBlocksAreEachHandedOutOnce) {
    db.exec(QStringLiteral("CREATE SEQUENCE G_BLOCK"));
    db.conn.setGenerator(QStringLiteral("G_BLOCK"), 100);
    const auto take = [&](DbTransaction &tr, int n) {
        QList<qint64> values;
        for (int i = 0; i < n; ++i) values << db.conn.nextFromBlock(tr, QStringLiteral("G_BLOCK"), 4);
        return values;
    };
    {
        DbTransaction undone(db.conn);
        EXPECT_EQ(take(undone, 2), (QList<qint64>{101, 102}));
        undone.rollback();
    }
    DbTransaction tr(db.conn);
    EXPECT_EQ(take(tr, 3), (QList<qint64>{103, 104, 105}));
    EXPECT_EQ(db.conn.genId(QStringLiteral("G_BLOCK"), 0), 108) << "one move of the generator a block";
    EXPECT_EQ(db.conn.genId(QStringLiteral("G_BLOCK")), 109);  // taken meanwhile, outside the blocks
    EXPECT_EQ(take(tr, 4), (QList<qint64>{106, 107, 108, 110}));
    tr.commit();
    db.conn.close();
    db.conn.open(db.params);
    DbTransaction again(db.conn);
    EXPECT_EQ(take(again, 1), (QList<qint64>{114}));
    again.commit();
}

TEST_F(DatabaseTest, ErrorsTellConflictsAndUniqueViolationsApart) {
    db.exec(QStringLiteral("INSERT INTO T (ID, I) VALUES (1, 0)"));
    try {
        db.exec(QStringLiteral("INSERT INTO T (ID, I) VALUES (1, 0)"));
        FAIL() << "duplicate key accepted";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isUniqueViolation()) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QLatin1String("PRIMARY"))) << e.message().toStdString();
        EXPECT_NE(e.sqlCode(), 0);
    }

    // Two connections change one row: the second is refused with an update conflict, at once without
    // wait, and after the first commits when it waits.
    DbConnection other;
    other.open(db.params);
    DbTransaction first(db.conn);
    DbStatement upd1(first, QStringLiteral("UPDATE T SET I = I + 1 WHERE ID = 1"));
    upd1.execute();

    DbTransaction noWait(other, DbTransactionOptions{DbIsolation::ReadCommitted, false, false, 0});
    DbStatement upd2(noWait, QStringLiteral("UPDATE T SET I = I + 10 WHERE ID = 1"));
    try {
        upd2.execute();
        FAIL() << "conflicting update accepted";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isUpdateConflict()) << e.message().toStdString();
    }
    noWait.rollback();

    auto waiter = std::async(std::launch::async, [&]() -> DbError::Kind {
        DbTransaction waiting(other);
        DbStatement upd(waiting, QStringLiteral("UPDATE T SET I = I + 100 WHERE ID = 1"));
        try {
            upd.execute();
            waiting.commit();
            return DbError::Kind::Other;
        } catch (const DbError &e) {
            return e.kind();
        }
    });
    // The first commits once the other's update waits for its row.
    EXPECT_TRUE(testdb::awaitWaitingStatement(db.params, QStringLiteral("UPDATE T SET I = I + 100")));
    first.commit();
    EXPECT_EQ(waiter.get(), DbError::Kind::UpdateConflict);
}

TEST_F(DatabaseTest, UserExceptionCarriesItsName) {
    db.exec(QStringLiteral("CREATE EXCEPTION E_TEST 'Stock is short'"));
    db.exec(QStringLiteral("CREATE PROCEDURE P_FAIL AS BEGIN EXCEPTION E_TEST; END"));
    try {
        db.exec(QStringLiteral("EXECUTE PROCEDURE P_FAIL"));
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Exception);
        EXPECT_EQ(e.exceptionName(), QStringLiteral("E_TEST"));
        EXPECT_TRUE(e.message().contains(QLatin1String("Stock is short")));
    }
}

TEST_F(DatabaseTest, TransactionsCommitRollBackAndRollBackWhenDropped) {
    {
        DbTransaction tr(db.conn);
        DbStatement(tr, QStringLiteral("INSERT INTO T (ID) VALUES (1)")).execute();
        EXPECT_TRUE(tr.inTransaction());
        tr.commitRetaining();
        EXPECT_TRUE(tr.inTransaction());
        DbStatement(tr, QStringLiteral("INSERT INTO T (ID) VALUES (2)")).execute();
        tr.rollback();
        EXPECT_FALSE(tr.inTransaction());
        tr.start();
        DbStatement(tr, QStringLiteral("INSERT INTO T (ID) VALUES (3)")).execute();
    }  // not committed: rolled back
    {
        DbTransaction tr(db.conn);
        DbStatement(tr, QStringLiteral("INSERT INTO T (ID) VALUES (4)")).execute();
        DbFaults::failNext(DbFaults::Op::Commit);
        EXPECT_THROW(tr.commit(), DbError);
        EXPECT_TRUE(tr.inTransaction());  // a failed commit leaves the work to roll back
    }
    DbTransaction snap(db.conn, DbTransactionOptions{DbIsolation::Snapshot, true});
    DbStatement sel(snap, QStringLiteral("SELECT ID FROM T ORDER BY ID"));
    sel.execute();
    const auto rows = sel.fetchAll();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toLongLong(), 1);

    DbFaults::failNext(DbFaults::Op::Execute);
    EXPECT_THROW(sel.execute(), DbError);
    sel.execute();  // one failure only
    EXPECT_TRUE(sel.next());
}

// A statement prepared again with the same text comes from the connection's cache: it must behave as a
// fresh one whatever the last user left in it, and never outlive a change of metadata or its attachment.
TEST_F(DatabaseTest, ReusedStatementsStartCleanAndFollowMetadataChanges) {
    const QString sel = QStringLiteral("SELECT * FROM T WHERE ID = :ID OR :ID IS NULL ORDER BY ID");
    {
        DbTransaction tr(db.conn);
        DbStatement ins(tr, QStringLiteral("INSERT INTO T (ID, V) VALUES (:ID, :V)"));
        for (int id : {1, 2}) {
            ins.setParam(QStringLiteral("ID"), id);
            ins.setParam(QStringLiteral("V"), QStringLiteral("v%1").arg(id));
            ins.execute();
        }
        DbStatement open(tr, sel);
        open.setParam(QStringLiteral("ID"), 1);
        open.execute();
        ASSERT_TRUE(open.next());  // dropped with its cursor open
        tr.commit();
    }
    {
        // The parameter bound last time is gone: NULL selects every row; two at once are independent.
        DbTransaction tr(db.conn);
        DbStatement a(tr, sel), b(tr, sel);
        a.execute();
        b.setParam(QStringLiteral("ID"), 2);
        b.execute();
        EXPECT_EQ(a.fetchAll().size(), 2);
        ASSERT_TRUE(b.next());
        EXPECT_EQ(b.value(QStringLiteral("V")).toString(), QStringLiteral("v2"));
        EXPECT_FALSE(b.next());
    }
    const int before = int(DbStatement(db.conn, sel).columnCount());
    db.exec(QStringLiteral("ALTER TABLE T ADD EXTRA INTEGER"));
    EXPECT_EQ(DbStatement(db.conn, sel).columnCount(), before + 1);

    // A statement that outlives its attachment is released, not kept for the next one.
    auto survivor = std::make_unique<DbStatement>(db.conn, sel);
    db.conn.close();
    db.conn.open(db.params);
    survivor.reset();
    DbTransaction tr(db.conn);
    DbStatement again(tr, sel);
    again.execute();
    EXPECT_EQ(again.fetchAll().size(), 2);
}

TEST(DbConnectParamsTest, RemoteOrEmbedded) {
    const struct {
        const char *path;
        bool remote;
    } cases[] = {
        {"/var/lib/molvo/DB_ABC.FDB", false}, {"C:\\Data\\DB_ABC.FDB", false},
        {"srv1:D:\\Data\\DB_ABC.FDB", true},  {"srv1/3051:/data/DB_ABC.FDB", true},
        {"localhost:/data/x.fdb", true},      {"relative/db.fdb", false},
    };
    for (const auto &c : cases) {
        DbConnectParams p;
        p.database = QLatin1String(c.path);
        EXPECT_EQ(p.isRemote(), c.remote) << c.path;
    }
}

// A name put into a statement's text is a plain identifier of up to 63 characters, upper-cased; anything
// else (a quote, a space, a letter outside ASCII, a leading digit or '_') is refused as the caller's mistake.
TEST(DbIdentifierTest, PlainNamesAreUpperCasedAndEverythingElseIsRefused) {
    const QString longest = QStringLiteral("A") + QString(62, QLatin1Char('b'));
    for (const auto &[name, upper] :
         std::vector<std::pair<QString, QString>>{{QStringLiteral("i_invdet"), QStringLiteral("I_INVDET")},
                                                  {QStringLiteral("Rdb$Pages"), QStringLiteral("RDB$PAGES")},
                                                  {QStringLiteral("x1"), QStringLiteral("X1")},
                                                  {longest, longest.toUpper()}})
        EXPECT_EQ(dbIdentifier(name), upper) << name.toStdString();
    for (const QString &name :
         {QString(), longest + QLatin1Char('c'), QStringLiteral("1A"), QStringLiteral("_A"),
          QStringLiteral("A B"), QStringLiteral("A;DROP"), QStringLiteral("\"A\""), QStringLiteral("A-B"),
          QStringLiteral("\u00c9TAT")}) {
        try {
            dbIdentifier(name);
            ADD_FAILURE() << "accepted " << name.toStdString();
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), DbError::Kind::Usage) << name.toStdString();
        }
    }
}

TEST(DbConnectionTest, OpeningAMissingFileFailsAsConnectionError) {
    DbConnection conn;
    DbConnectParams p;
    p.database = testdb::tempPath(QStringLiteral("-missing.fdb"));
    try {
        conn.open(p);
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Connection);
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_FALSE(conn.isOpen());
}

// The embedded engine of a test keeps its locks in the run's own folder, not the machine-wide one another
// program may hold; the programs a test starts inherit the folder with the rest of its environment.
TEST(DbConnectionTest, TheEmbeddedEngineLocksInTheRunsOwnFolder) {
    ScratchDb db;
    const QString lock = qEnvironmentVariable("FIREBIRD_LOCK");
    ASSERT_FALSE(lock.isEmpty());
    EXPECT_NE(QFileInfo(lock).canonicalFilePath(),
              QFileInfo(QStringLiteral("/tmp/firebird")).canonicalFilePath());
    const QString runTmp = qEnvironmentVariable("MOLVO_TEST_TMP");
    if (!runTmp.isEmpty()) {
        EXPECT_TRUE(QFileInfo(lock).canonicalFilePath().startsWith(QFileInfo(runTmp).canonicalFilePath()))
            << lock.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(lock + QStringLiteral("/fb_init")));
}

}  // namespace

namespace {

int pageBuffersOf(DbConnection &conn) {
    DbTransaction tr(conn, {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, QStringLiteral("SELECT MON$PAGE_BUFFERS FROM MON$DATABASE"));
    st.execute();
    return st.next() ? st.value(0).toInt() : -1;
}

// The engine sizes the cache from the database's header when it opens the file; an attachment asking for
// another figure writes it there. The first attachment gets its figure at once, a later one in the same
// process shares the open cache, and the next opening of the file takes the last figure written.
TEST(DbConnectionTest, PageCacheFollowsTheAttachmentsFigure) {
    ScratchDb db;
    EXPECT_EQ(pageBuffersOf(db.conn), DbConnectParams::kDefaultPageBuffers);  // the creating attachment
    db.conn.close();
    DbConnectParams p = db.params;
    p.pageBuffers = 3000;
    db.conn.open(p);
    EXPECT_EQ(pageBuffersOf(db.conn), 3000);
    {
        DbConnection second;
        DbConnectParams other = db.params;
        other.pageBuffers = 5000;
        second.open(other);
        EXPECT_EQ(pageBuffersOf(second), 3000);
    }
    db.conn.close();
    p.pageBuffers = 0;  // leaves the header as it is
    db.conn.open(p);
    EXPECT_EQ(pageBuffersOf(db.conn), 5000);
}

}  // namespace

namespace {

// The values of T, in a transaction of its own.
QList<qint64> ids(DbConnection &conn) {
    DbTransaction tr(conn);
    DbStatement st(tr, QStringLiteral("SELECT ID FROM T ORDER BY ID"));
    st.execute();
    QList<qint64> out;
    while (st.next()) out << st.value(0).toLongLong();
    return out;
}

struct ReconnectLog {
    ReconnectLog() {
        SetDbReconnectObserver([this](const QString &, qint64, bool done) {
            (done ? ended : waits)++;
            return !cancelAt || waits < cancelAt;
        });
    }
    ~ReconnectLog() {
        SetDbReconnectObserver({});
        DbReconnect() = DbReconnectPolicy();
        DbFaults::clear();
    }
    int waits = 0, ended = 0;
    int cancelAt = 0;  // the user cancels the wait at this notice; 0: never
};

}  // namespace

// A link lost while a transaction writes takes the transaction with it; the next transaction on the
// connection attaches again, and what was committed before is there. A commit whose answer was lost is
// known to be in doubt, and here it landed.
TEST_F(DatabaseTest, ALostLinkIsMadeAgainByTheNextTransaction) {
    ReconnectLog log;
    db.conn.executeImmediate(QStringLiteral("INSERT INTO T (ID) VALUES (1)"));
    {
        DbTransaction tr(db.conn);
        DbStatement ins(tr, QStringLiteral("INSERT INTO T (ID) VALUES (2)"));
        DbFaults::failNext(DbFaults::Op::Drop);
        try {
            ins.execute();
            FAIL() << "the link was not lost";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.isConnectionLost());
            EXPECT_FALSE(e.commitInDoubt());
        }
        EXPECT_TRUE(db.conn.lost());
    }
    EXPECT_EQ(ids(db.conn), QList<qint64>{1});
    EXPECT_FALSE(db.conn.lost());
    EXPECT_EQ(log.ended, 1);

    DbFaults::failNext(DbFaults::Op::CommitAnswer);
    try {
        db.conn.executeImmediate(QStringLiteral("INSERT INTO T (ID) VALUES (3)"));
        FAIL() << "the answer was not lost";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isConnectionLost());
        EXPECT_TRUE(e.commitInDoubt());
    }
    EXPECT_TRUE(db.conn.lost());
    EXPECT_EQ(ids(db.conn), (QList<qint64>{1, 3}));
    EXPECT_EQ(log.ended, 2);
}

// A read in a caller's read-only transaction whose link is lost waits for the server and runs again, with
// its values, on the link made again; the transaction goes on there. A transaction that wrote, or reads
// one view of the data, or has a cursor open, takes the lost link to its caller.
TEST_F(DatabaseTest, AReadInAnOpenReadOnlyTransactionCarriesOnAfterALostLink) {
    ReconnectLog log;
    DbReconnect().pauseMs = 10;
    for (int id : {1, 2, 3})
        db.conn.executeImmediate(QStringLiteral("INSERT INTO T (ID) VALUES (%1)").arg(id));
    DbTransaction tr(db.conn, {DbIsolation::ReadCommitted, true});
    DbStatement first(tr, QStringLiteral("SELECT COUNT(*) FROM T"));
    first.execute();
    ASSERT_TRUE(first.next());
    EXPECT_EQ(first.value(0).toInt(), 3);
    first.close();
    DbStatement sel(tr, QStringLiteral("SELECT ID FROM T WHERE ID > :FROM ORDER BY ID"));
    sel.setParam(QStringLiteral("FROM"), 1);
    DbFaults::failNext(DbFaults::Op::Drop);
    DbFaults::failNext(DbFaults::Op::Connect, 2);  // the server answers at the third try
    sel.execute();
    QList<qint64> read;
    while (sel.next()) read << sel.value(0).toLongLong();
    EXPECT_EQ(read, (QList<qint64>{2, 3}));
    EXPECT_EQ(log.waits, 2);
    EXPECT_EQ(log.ended, 1);
    EXPECT_FALSE(db.conn.lost());
    first.execute();  // a statement prepared before the link was lost runs on the new one too
    ASSERT_TRUE(first.next());
    EXPECT_EQ(first.value(0).toInt(), 3);
    first.close();
    tr.commit();

    struct Case {
        const char *what;
        DbTransactionOptions options;
        bool cursorOpen;
    };
    for (const Case &c : {Case{"wrote", {DbIsolation::ReadCommitted, false}, false},
                          Case{"one view", {DbIsolation::Snapshot, true}, false},
                          Case{"cursor open", {DbIsolation::ReadCommitted, true}, true}}) {
        SCOPED_TRACE(c.what);
        DbTransaction other(db.conn, c.options);
        DbStatement open(other, QStringLiteral("SELECT ID FROM T ORDER BY ID"));
        if (c.cursorOpen) {
            open.execute();
            ASSERT_TRUE(open.next());
        }
        DbStatement again(other, QStringLiteral("SELECT COUNT(*) FROM T"));
        DbFaults::failNext(DbFaults::Op::Drop);
        try {
            again.execute();
            ADD_FAILURE() << "the read went on";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.isConnectionLost());
        }
        EXPECT_TRUE(db.conn.lost());
    }
    EXPECT_EQ(ids(db.conn), (QList<qint64>{1, 2, 3}));
}

namespace {

// Loses the link of the connection in the middle of a transaction's write.
void loseLink(DbConnection &conn) {
    DbTransaction tr(conn);
    DbStatement ins(tr, QStringLiteral("INSERT INTO T (ID) VALUES (99)"));
    DbFaults::failNext(DbFaults::Op::Drop);
    EXPECT_THROW(ins.execute(), DbError);
}

}  // namespace

// The connection's kept transactions come back with the link: a read in the kept read transaction whose
// link is lost runs again on the link made again, and one lost by another transaction is made again at the
// next use of either kept one; the read sees what was committed meanwhile, and neither starts a
// transaction while the link holds.
TEST_F(DatabaseTest, TheKeptTransactionsComeBackWithALostLink) {
    ReconnectLog log;
    DbReconnect().pauseMs = 10;
    const auto count = [&](DbTransaction &tr) {
        DbStatement st(tr, QStringLiteral("SELECT COUNT(*) FROM T"));
        st.execute();
        st.next();
        const int n = st.value(0).toInt();
        st.close();
        return n;
    };
    db.conn.executeImmediate(QStringLiteral("INSERT INTO T (ID) VALUES (1)"));
    EXPECT_EQ(count(db.conn.readTransaction()), 1);
    const qint64 started = db.conn.transactionsStarted();
    EXPECT_EQ(count(db.conn.readTransaction()), 1);
    EXPECT_EQ(count(db.conn.heldRowLook()), 1);
    EXPECT_EQ(db.conn.transactionsStarted(), started + 1);  // the look's first use

    DbFaults::failNext(DbFaults::Op::Drop);
    DbFaults::failNext(DbFaults::Op::Connect, 2);
    EXPECT_EQ(count(db.conn.readTransaction()), 1);
    EXPECT_FALSE(db.conn.lost());
    EXPECT_EQ(log.ended, 1);

    DbConnection other;
    other.open(db.params);
    for (const bool look : {false, true}) {
        SCOPED_TRACE(look ? "the look" : "the read");
        loseLink(db.conn);
        ASSERT_TRUE(db.conn.lost());
        other.executeImmediate(QStringLiteral("INSERT INTO T (ID) VALUES (%1)").arg(look ? 3 : 2));
        EXPECT_EQ(count(look ? db.conn.heldRowLook() : db.conn.readTransaction()), look ? 3 : 2);
        EXPECT_FALSE(db.conn.lost());
        EXPECT_TRUE(db.conn.activeTransactions().isEmpty());
    }
}

// While the server does not answer, the connection is tried again and the observer told of the wait; a
// unit of work of its own (executeImmediate) whose link was lost before its commit runs again on the link
// made again. Past the bound the start raises the lost link, and the next use tries again. A failure that
// is no lost link (the file is gone) is raised at once.
TEST_F(DatabaseTest, ReconnectWaitsForTheServerWithinItsBound) {
    ReconnectLog log;
    DbReconnect().pauseMs = 10;
    DbReconnect().waitMs = 5000;
    DbFaults::failNext(DbFaults::Op::Drop);
    DbFaults::failNext(DbFaults::Op::Connect, 3);
    EXPECT_EQ(db.conn.executeImmediate(QStringLiteral("INSERT INTO T (ID) VALUES (1)")), 1);
    EXPECT_EQ(ids(db.conn), QList<qint64>{1});
    EXPECT_EQ(log.waits, 3);
    EXPECT_EQ(log.ended, 1);

    DbReconnect().waitMs = 100;
    loseLink(db.conn);
    DbFaults::failNext(DbFaults::Op::Connect, 1000000);
    try {
        ids(db.conn);
        FAIL() << "the server came back";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isConnectionLost());
    }
    EXPECT_FALSE(db.conn.isOpen());
    EXPECT_TRUE(db.conn.lost());
    EXPECT_THROW(ids(db.conn), DbError);  // still away: every use waits again
    DbFaults::clear();
    EXPECT_EQ(ids(db.conn), QList<qint64>{1});  // the next use once the server is back, however long after
    // A statement prepared outside a transaction is a next use too.
    loseLink(db.conn);
    DbFaults::failNext(DbFaults::Op::Connect, 1000000);
    EXPECT_THROW(ids(db.conn), DbError);
    DbFaults::clear();
    {
        DbStatement prepared(db.conn, QStringLiteral("SELECT COUNT(*) FROM T"));
        DbTransaction tr(db.conn);
        prepared.execute(tr);
        ASSERT_TRUE(prepared.next());
        EXPECT_EQ(prepared.value(0).toInt(), 1);
    }

    // The user cancels the wait at its second notice: the start raises at once, nothing runs again by
    // itself, and the next use makes the link.
    DbReconnect().waitMs = 60000;
    loseLink(db.conn);
    DbFaults::failNext(DbFaults::Op::Connect, 1000000);
    log.waits = 0;
    log.cancelAt = 2;
    QElapsedTimer cancelled;
    cancelled.start();
    try {
        db.conn.executeImmediate(QStringLiteral("INSERT INTO T (ID) VALUES (5)"));
        FAIL() << "the wait was not cancelled";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.waitCancelled());
        EXPECT_TRUE(e.isConnectionLost());
    }
    EXPECT_LT(cancelled.elapsed(), 5000);
    EXPECT_EQ(log.waits, 2);
    log.cancelAt = 0;
    DbFaults::clear();
    EXPECT_EQ(ids(db.conn), QList<qint64>{1});

    // A copy of the database whose file goes away while it is open: making its link again fails at once.
    const QString copy = db.params.database + QStringLiteral(".copy");
    db.conn.close();
    ASSERT_TRUE(QFile::copy(db.params.database, copy));
    DbConnectParams elsewhere = db.params;
    elsewhere.database = copy;
    db.conn.open(elsewhere);
    ASSERT_TRUE(QFile::remove(copy));
    loseLink(db.conn);
    log.waits = 0;
    try {
        ids(db.conn);
        FAIL() << "a missing file opened";
    } catch (const DbError &e) {
        EXPECT_FALSE(e.isConnectionLost()) << e.message().toStdString();
    }
    EXPECT_EQ(log.waits, 0);
    db.conn.open(db.params);
}
