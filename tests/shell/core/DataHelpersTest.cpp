/*
 * Runs the SQL helpers against a real database and the dataset helpers against records in memory.
 * The database is created once for the suite, and its one table is refilled before each test, so a
 * test may commit or delete what it likes. Helpers that take a DbTransaction work inside the
 * caller's transaction, and their results are read back there. The insert, update and delete
 * helpers that take the DbConnection return false on a database error and show its message, which
 * a ScopedMessageAnswerer collects.
 */
#include "platform/data/DataSet.h"
#include "platform/data/DataSetFile.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A small database of its own: one document table with a print count and a change time.
class DataHelpers : public ::testing::Test {
protected:
    // Runs once, before any fixture object exists, which is why the folder and the connection are
    // static.
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        DbConnectParams p;
        p.database = dir->filePath(QStringLiteral("helpers.fdb"));
        p.user = QStringLiteral("SYSDBA");
        db = new DbConnection;
        db->create(p);
        db->executeImmediate(
            QStringLiteral("create table DOCS (DOCKEY integer not null primary key, FIN_YR_CODE integer, "
                           "NAME varchar(20), PRINTCOUNT integer, MODIFIEDON timestamp)"));
    }
    // The order matters: dropping needs the open connection, and the folder goes last because the
    // database file lies in it.
    static void TearDownTestSuite() {
        db->dropDatabase();
        delete db;
        delete dir;
    }
    // Gives rows 1 to 3, named "Doc 1" to "Doc 3", changed at 10:00 on 1, 2 and 3 January 2026,
    // with a null print count.
    void SetUp() override {
        // Rows committed by an earlier test would otherwise clash with the primary keys inserted
        // below.
        db->executeImmediate(QStringLiteral("delete from DOCS"));
        for (int k = 1; k <= 3; ++k)
            db->executeImmediate(QStringLiteral("insert into DOCS values (:K, 1, :N, null, :M)"),
                                 {{QStringLiteral("K"), k},
                                  {QStringLiteral("N"), QStringLiteral("Doc %1").arg(k)},
                                  {QStringLiteral("M"), QDateTime(QDate(2026, 1, k), QTime(10, 0))}});
        // The same year as the FIN_YR_CODE of the inserted rows.
        CurrentFinYrCode = 1;
    }
    static QTemporaryDir *dir;
    static DbConnection *db;
};
QTemporaryDir *DataHelpers::dir = nullptr;
DbConnection *DataHelpers::db = nullptr;

}  // namespace

// The two executors answer different questions: ExecuteUpdateOn says whether a row was changed,
// ExecuteUpdate whether the statement ran. For key 99, which does not exist, the first gives false
// and the second true.
TEST_F(DataHelpers, UpdateExecutorsCountRowsAndStaySilent) {
    DbTransaction tr(*db);
    const QVariantHash none{{QStringLiteral("K"), 99}};
    EXPECT_FALSE(ExecuteUpdateOn(tr, QStringLiteral("DOCS"), QStringLiteral("NAME = 'x'"),
                                 QStringLiteral(" WHERE DOCKEY = :K"), none));
    EXPECT_TRUE(ExecuteUpdate(tr, QStringLiteral("DOCS"), QStringLiteral("NAME = 'x'"),
                              QStringLiteral(" WHERE DOCKEY = :K"), none));
    // The table name may be in lower case. The quote and the semicolon in the value do no harm
    // because it is bound as a parameter and not put into the SQL text.
    EXPECT_TRUE(ExecuteUpdateOn(
        tr, QStringLiteral("docs"), QStringLiteral("NAME = :N"), QStringLiteral(" WHERE DOCKEY = :K"),
        {{QStringLiteral("K"), 2}, {QStringLiteral("N"), QStringLiteral("O'Brien;drop DOCS")}}));
    EXPECT_TRUE(UpdateAllRowsOn(tr, QStringLiteral("DOCS"), QStringLiteral("FIN_YR_CODE = 1")));
    // A table that is not in the catalogue, or not an identifier at all, is refused before any SQL.
    EXPECT_FALSE(
        ExecuteUpdate(tr, QStringLiteral("DOCS SET NAME = 'x' --"), QStringLiteral("NAME = 'y'"), QString()));
    EXPECT_FALSE(ExecuteUpdate(tr, QStringLiteral("NOSUCH"), QStringLiteral("NAME = 'y'"), QString()));
    // The name checks throw where the executors above return false, so a direct caller has to
    // expect a MolvoError.
    EXPECT_THROW(CheckedTableName(tr, QStringLiteral("DOCS;")), MolvoError);
    EXPECT_THROW(CheckedColumnName(tr, QStringLiteral("DOCS"), QStringLiteral("NOPE")), MolvoError);
    QVariant v;
    // Read in the same transaction, so the uncommitted update is visible. It also shows that the
    // refused updates did nothing, as they had no condition and would have set this row to 'y'.
    GetQueryValue(tr, QStringLiteral("select NAME from DOCS where DOCKEY = 2"), QStringLiteral("NAME"), v);
    EXPECT_EQ(v.toString(), QLatin1String("O'Brien;drop DOCS"));
    tr.commit();
}

TEST_F(DataHelpers, ShownExecutorsReportTheDatabaseMessage) {
    // Collects the messages the helpers would show, so that they can be counted.
    ScopedMessageAnswerer messages;
    EXPECT_TRUE(InsertRow(*db, QStringLiteral("DOCS"), QStringLiteral("DOCKEY, NAME"),
                          QStringLiteral(":K, :N"),
                          {{QStringLiteral("K"), 10}, {QStringLiteral("N"), QStringLiteral("ten")}}));
    // Key 10 was inserted just above, so the primary key refuses it and the first message arises.
    EXPECT_FALSE(InsertRow(*db, QStringLiteral("DOCS"), QStringLiteral("DOCKEY"), QStringLiteral(":K"),
                           {{QStringLiteral("K"), 10}}));
    // ASSERT and not EXPECT, because first() must not be called on an empty list.
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().first().type, mtError);
    EXPECT_FALSE(messages.messages().first().text.isEmpty());
    EXPECT_TRUE(UpdateRows(*db, QStringLiteral("DOCS"), QStringLiteral("NAME = :N"),
                           QStringLiteral("where DOCKEY = 10"),
                           {{QStringLiteral("N"), QStringLiteral("TEN")}}));
    EXPECT_TRUE(
        ExecuteSql(*db, QStringLiteral("delete from DOCS where DOCKEY = :K"), {{QStringLiteral("K"), 10}}));
    EXPECT_FALSE(ExecuteSql(*db, QStringLiteral("delete from NOSUCH")));
    // One message for the duplicate key and one for the missing table; the calls that succeeded
    // added none.
    EXPECT_EQ(messages.messages().size(), 2);
    EXPECT_TRUE(DeleteRows(*db, QStringLiteral("DOCS"), QStringLiteral("   ")));  // a blank clause: every row
    // Started after the delete, so finding no rows shows that DeleteRows had committed its work.
    DbTransaction tr(*db);
    EXPECT_FALSE(SqlHasRows(tr, QStringLiteral("select * from DOCS")));
}

TEST_F(DataHelpers, ReadersAndPrintCount) {
    DbTransaction tr(*db);
    // Starts with a value, so that a reader which leaves the variable untouched when there is no
    // row is noticed.
    QVariant v = 5;
    GetQueryValue(tr, QStringLiteral("select NAME from DOCS where DOCKEY = :K"), QStringLiteral("NAME"), v,
                  {{QStringLiteral("K"), 42}});
    EXPECT_FALSE(v.isValid());  // no row: null, not an error
    // All three rows hold year 1, so the result does not depend on which row comes first.
    GetFirstFieldValue(tr, QStringLiteral("DOCS"), QStringLiteral("FIN_YR_CODE"), v);
    EXPECT_EQ(v.toInt(), 1);
    // The limit is midnight at the start of 2 January: rows 2 and 3 are later, row 1 is not.
    EXPECT_EQ(CountRowsModifiedSince(tr, QStringLiteral("DOCS"), QDateTime(QDate(2026, 1, 2), QTime(0, 0))),
              2);
    EXPECT_TRUE(
        SqlHasRows(tr, QStringLiteral("select * from DOCS where DOCKEY = :K"), {{QStringLiteral("K"), 1}}));

    // The count starts as null, and null + 1 is null in SQL, so null has to be taken as 0. Row 1
    // goes from null to 1 to 2, row 2 from null to 1.
    IncrementPrintCount(tr, QStringLiteral("DOCS"), QStringLiteral("DOCKEY"), 1);
    IncrementPrintCount(tr, QStringLiteral("DOCS"), QStringLiteral("DOCKEY"), 1);
    IncrementPrintCount(tr, QStringLiteral("DOCS"), QStringLiteral("DOCKEY"), 2);
    GetQueryValue(tr, QStringLiteral("select PRINTCOUNT from DOCS where DOCKEY = 1"),
                  QStringLiteral("PRINTCOUNT"), v);
    EXPECT_EQ(v.toInt(), 2);
    GetQueryValue(tr, QStringLiteral("select PRINTCOUNT from DOCS where DOCKEY = 2"),
                  QStringLiteral("PRINTCOUNT"), v);
    EXPECT_EQ(v.toInt(), 1);
    // A column name cannot be bound as a parameter, so it must be checked. As text, "DOCKEY=1 or
    // 1" followed by "= 1" would be a condition that holds for every row.
    EXPECT_THROW(IncrementPrintCount(tr, QStringLiteral("DOCS"), QStringLiteral("DOCKEY=1 or 1"), 1),
                 MolvoError);
    tr.commit();
}

TEST_F(DataHelpers, DatasetHelpersRestoreThePosition) {
    DataSet ds;
    FieldDef amount, name;
    amount.name = QStringLiteral("AMOUNT");
    amount.type = FieldType::Float;
    name.name = QStringLiteral("NAME");
    ds.FieldDefs() = {amount, name};
    ds.AddCalcField(QStringLiteral("CALC"), FieldType::Float);
    ds.CreateDataSet();
    // No records give 0, not an error.
    EXPECT_EQ(SumField(ds.FieldByName(QStringLiteral("AMOUNT"))), 0.0);  // empty
    ds.AppendRecord({10.5, QStringLiteral("a")});
    ds.AppendRecord({20.0, QStringLiteral("b")});
    ds.AppendRecord({-3.25, QStringLiteral("c")});
    ds.SetRecNo(2);
    // 10.5 + 20 - 3.25 = 27.25. The sum has to visit every record and then return to record 2.
    EXPECT_DOUBLE_EQ(SumField(ds.FieldByName(QStringLiteral("AMOUNT"))), 27.25);
    EXPECT_EQ(ds.RecNo(), 2);
    // Hides record b. First and Next then stand on c, which is number 2 among the visible records,
    // and the sum is 10.5 - 3.25 = 7.25.
    ds.SetFilter(QStringLiteral("NAME <> 'b'"));
    ds.SetFiltered(true);
    ds.First();
    ds.Next();
    EXPECT_DOUBLE_EQ(SumField(ds.FieldByName(QStringLiteral("AMOUNT"))), 7.25);  // visible rows only
    EXPECT_EQ(ds.RecNo(), 2);
    // A display update that was switched off for the scan must be on again afterwards.
    EXPECT_FALSE(ds.ControlsDisabled());

    EXPECT_TRUE(HasStoredField(ds, QStringLiteral("AMOUNT")));
    // A calculated field exists in the dataset but is not stored; a missing field gives the same
    // false without an exception.
    EXPECT_FALSE(HasStoredField(ds, QStringLiteral("CALC")));
    EXPECT_FALSE(DataSetHasStoredField(ds, QStringLiteral("MISSING")));
    CloseDataSet(ds);
    EXPECT_FALSE(ds.Active());
}

TEST_F(DataHelpers, ScriptsAndCaches) {
    // The last argument says what the string is: true for the script text itself, false for the
    // path of a script file.
    EXPECT_TRUE(
        RunSqlScript(*db, QStringLiteral("update DOCS set NAME = 'S' where DOCKEY = 1;\ncommit;\n"), true));
    EXPECT_FALSE(RunSqlScript(*db, QStringLiteral("update NOSUCH set X = 1;\n"), true));
    // A script file that does not exist is a false result, not an exception.
    EXPECT_FALSE(RunSqlScript(*db, dir->filePath(QStringLiteral("missing.sql")), false));

    const QString cache = dir->filePath(QStringLiteral("docs.cds"));
    // The bound limit of 2 leaves rows 1 and 2, which are written to the file and loaded into a
    // separate dataset below.
    SaveQueryResultToFile(*db, cache,
                          QStringLiteral("select DOCKEY, NAME from DOCS where DOCKEY <= :K order by DOCKEY"),
                          {{QStringLiteral("K"), 2}});
    DataSet back;
    DataSetFile::load(back, cache);
    EXPECT_EQ(back.RecordCount(), 2);
    back.First();
    // The "S" was written by the script above, so its commit took effect before the query ran.
    EXPECT_EQ(back.FieldByName(QStringLiteral("NAME")).AsString(), QLatin1String("S"));
}
