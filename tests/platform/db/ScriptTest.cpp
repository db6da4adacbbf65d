/*
 * Tests running SQL scripts and backing up databases against embedded scratch files. One script
 * text goes through three routes: split by the parser and checked statement by statement, run over
 * a connection by the script runner, and run by the external isql tool. Both ways of running it
 * must leave the same three rows in table A and name the failing line of a bad script. The backup
 * test stands apart and compares a restored database with the rows written to the source.
 */
#include "DbTestUtil.h"
#include "platform/db/Script.h"

#include <QFile>

namespace {

void writeFile(const QString &path, const QString &text) {
    // ASSERT_TRUE needs a function returning void, and on failure it leaves this helper only: the
    // calling test goes on.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

qint64 count(DbConnection &conn, const QString &table) {
    // A transaction of its own, so the count shows only what others have committed, never rows
    // still pending elsewhere.
    DbTransaction tr(conn);
    DbStatement st(tr, QStringLiteral("SELECT COUNT(*) FROM %1").arg(dbIdentifier(table)));
    st.execute();
    st.next();
    return st.value(0).toLongLong();
}

const char *kScript = R"(/* header comment; with a terminator inside */
SET SQL DIALECT 3;
SET NAMES UTF8;
CREATE TABLE A (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20));
-- a line comment; with a terminator
INSERT INTO A VALUES (1, 'semi;colon');
INSERT INTO A VALUES (2, 'it''s ^ fine');
COMMIT WORK;
SET TERM ^ ;
CREATE PROCEDURE P_COUNT RETURNS (N INTEGER) AS
BEGIN
  SELECT COUNT(*) FROM A INTO :N; /* inside */
  SUSPEND;
END^
SET TERM ; ^
SET AUTODDL ON;
INSERT INTO A VALUES (3, 'three');
)";

TEST(ScriptParseTest, SplitsStatementsAsIsqlDoes) {
    const auto st = parseDbScript(QString::fromUtf8(kScript));
    using K = DbScriptStatement::Kind;
    const struct {
        K kind;
        int line;
        const char *starts;
    } expected[] = {
        {K::SetDialect, 2, "SET SQL"},
        {K::SetNames, 3, "SET NAMES"},
        {K::Sql, 4, "CREATE TABLE A"},
        {K::Sql, 6, "INSERT INTO A VALUES (1, 'semi;colon')"},
        {K::Sql, 7, "INSERT INTO A VALUES (2, 'it''s ^ fine')"},
        {K::Commit, 8, "COMMIT"},
        {K::Sql, 10, "CREATE PROCEDURE"},
        {K::SetOption, 16, "SET AUTODDL"},
        {K::Sql, 17, "INSERT INTO A VALUES (3"},
    };
    // ASSERT rather than EXPECT: the loop indexes both lists by the same i.
    ASSERT_EQ(st.size(), int(std::size(expected)));
    for (int i = 0; i < st.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(st[i].kind, expected[i].kind);
        EXPECT_EQ(st[i].line, expected[i].line);
        EXPECT_TRUE(st[i].text.startsWith(QLatin1String(expected[i].starts))) << st[i].text.toStdString();
    }
    // While the terminator is ^, the semicolons inside the procedure body belong to its text and
    // do not split it.
    EXPECT_TRUE(st[6].text.contains(QLatin1String("SUSPEND;\nEND")));
}

TEST(ScriptParseTest, UnclosedTextOrCommentNamesItsLine) {
    for (const char *bad : {"SELECT 1 FROM RDB$DATABASE;\nINSERT INTO A VALUES ('open);\n",
                            "SELECT 1 FROM RDB$DATABASE;\n/* never closed\n"}) {
        try {
            parseDbScript(QString::fromUtf8(bad));
            FAIL() << bad;
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().startsWith(QLatin1String("Line 2:"))) << e.message().toStdString();
        }
    }
}

TEST(ScriptRunTest, RunnerCreatesTheDatabaseAndReportsTheFailingLine) {
    const QString path = testdb::tempPath(QStringLiteral(".fdb"));
    DbConnection conn;
    DbScriptRunner runner(conn);
    int last = 0;
    // Integer division gives 100 only once done has reached total; 9 of 10 would leave 90.
    runner.setProgress([&](int done, int total) { last = done * 100 / total; });
    // The connection is still closed here: the script's own CREATE DATABASE opens it. The script
    // ends with an uncommitted INSERT, so a count of 3 also shows that the runner commits at the
    // end.
    runner.run(QStringLiteral("CREATE DATABASE '%1' DEFAULT CHARACTER SET UTF8;\n").arg(path) +
               QString::fromUtf8(kScript));
    EXPECT_EQ(last, 100);
    EXPECT_EQ(count(conn, QStringLiteral("A")), 3);
    {
        DbTransaction tr(conn);
        DbStatement p(tr, QStringLiteral("SELECT N FROM P_COUNT"));
        p.execute();
        ASSERT_TRUE(p.next());
        EXPECT_EQ(p.value(0).toInt(), 3);
    }

    try {
        runner.run(
            QStringLiteral("INSERT INTO A VALUES (4, 'four');\n\n"
                           "INSERT INTO MISSING_TABLE VALUES (1);\nINSERT INTO A VALUES (5, 'five');\n"));
        FAIL();
    } catch (const DbScriptError &e) {
        EXPECT_EQ(e.line(), 3);
        EXPECT_TRUE(e.statement().contains(QLatin1String("MISSING_TABLE")));
        EXPECT_TRUE(e.message().contains(QLatin1String("MISSING_TABLE"))) << e.message().toStdString();
    }
    EXPECT_EQ(count(conn, QStringLiteral("A")), 3);  // the open data transaction was rolled back
    conn.dropDatabase();
}

TEST(ScriptRunTest, IsqlToolRunsScriptsAndReportsFailures) {
    const QString dbPath = testdb::tempPath(QStringLiteral(".fdb"));
    const QString ok = testdb::tempPath(QStringLiteral(".sql"));
    // The added COMMIT makes the script itself keep its last INSERT, whatever isql does with open
    // work when it ends.
    writeFile(ok, QStringLiteral("CREATE DATABASE '%1' DEFAULT CHARACTER SET UTF8;\n").arg(dbPath) +
                      QString::fromUtf8(kScript) + QStringLiteral("COMMIT;\n"));
    const DbIsqlResult good = DbIsql::runFile(ok);
    EXPECT_TRUE(good.ok) << good.output.toStdString();

    DbConnectParams p;
    p.database = dbPath;
    {
        DbConnection conn;
        conn.open(p);
        EXPECT_EQ(count(conn, QStringLiteral("A")), 3);
    }

    const QString bad = testdb::tempPath(QStringLiteral(".sql"));
    writeFile(bad, QStringLiteral("INSERT INTO A VALUES (9, 'x');\n-- comment\nCREATE TABLE A (X INTEGER);\n"
                                  "INSERT INTO A VALUES (10, 'y');\n"));
    const DbIsqlResult failed = DbIsql::runFile(bad, p);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.failedLine, 3) << failed.output.toStdString();
    EXPECT_FALSE(failed.message.isEmpty());

    DbConnection conn;
    conn.open(p);
    conn.dropDatabase();
}

TEST(ServicesTest, BackupThenRestoreKeepsTheRows) {
    ScratchDb db;
    db.exec(QStringLiteral("CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(30), B BLOB)"));
    {
        DbTransaction tr(db.conn);
        DbStatement ins(tr, QStringLiteral("INSERT INTO R VALUES (:ID, :T, :B)"));
        for (int i = 1; i <= 500; ++i) {
            ins.setParam(QStringLiteral("ID"), i);
            ins.setParam(QStringLiteral("T"), QStringLiteral("row %1 ü").arg(i));
            // Row i holds i bytes of value i modulo 256, so both length and content differ from
            // row to row; row 321 is 321 bytes of 65.
            ins.setParam(QStringLiteral("B"), QByteArray(i, char(i)));
            ins.execute();
        }
        // The backup reads through another attachment and sees committed rows only.
        tr.commit();
    }
    const QString fbk = testdb::tempPath(QStringLiteral(".fbk"));
    DbServices::backup(db.params, fbk);
    ASSERT_TRUE(QFile::exists(fbk));

    DbConnectParams target;
    target.database = testdb::tempPath(QStringLiteral("-restored.fdb"));
    DbServices::restore(fbk, target);
    EXPECT_THROW(DbServices::restore(fbk, target), DbError);  // exists: not replaced unless asked
    DbServices::restore(fbk, target, true);

    DbConnection restored;
    restored.open(target);
    DbTransaction tr(restored);
    DbStatement sel(tr, QStringLiteral("SELECT COUNT(*), SUM(ID), MAX(TXT) FROM R"));
    sel.execute();
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.value(0).toLongLong(), 500);
    EXPECT_EQ(sel.value(1).toLongLong(), 500 * 501 / 2);
    // MAX compares text, not numbers: "row 99" sorts after "row 500" because 9 is greater than 5,
    // and after "row 9" because a digit sorts after the space.
    EXPECT_EQ(sel.value(2).toString(), QStringLiteral("row 99 ü"));
    DbStatement blob(tr, QStringLiteral("SELECT B FROM R WHERE ID = 321"));
    blob.execute();
    ASSERT_TRUE(blob.next());
    EXPECT_EQ(blob.value(0).toByteArray(), QByteArray(321, char(321)));
    // The transaction has to end before the database it reads can be dropped.
    tr.commit();
    restored.dropDatabase();

    EXPECT_THROW(DbServices::backup(db.params, QStringLiteral("/nonexistent-dir/x.fbk")), DbError);
}

}  // namespace
