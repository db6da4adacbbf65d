/*
 * Runs SaveRows against a real database in a temporary folder and checks what is committed, what
 * is rolled back and what stays in the edited rows. Tests append rows to a data set, where they
 * wait as pending changes, and then save them together with extra writes made before and after
 * them in the same transaction. Results are read back through a separate transaction, so they show
 * committed data. The database is shared by the whole suite, and both tables are reset before each
 * test.
 */
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Provider.h"
#include "platform/db/Database.h"
#include "shell/core/Errors.h"
#include "shell/core/RowSave.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A small database of its own: rows a screen edits (a name may not be "bad") and a table the save writes
// beside them.
class RowSave : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        DbConnectParams p;
        p.database = dir->filePath(QStringLiteral("rows.fdb"));
        p.user = QStringLiteral("SYSDBA");
        db = new DbConnection;
        db->create(p);
        db->executeImmediate(
            QStringLiteral("create table PARTS (ID integer not null primary key, NAME varchar(20) not null "
                           "check (NAME <> 'bad'))"));
        db->executeImmediate(QStringLiteral("create table SIDE (ID integer not null)"));
    }
    // The database is dropped while its connection still exists. The folder goes last because it
    // held the database file.
    static void TearDownTestSuite() {
        db->dropDatabase();
        delete db;
        delete dir;
    }
    void SetUp() override {
        db->executeImmediate(QStringLiteral("delete from PARTS"));
        db->executeImmediate(QStringLiteral("delete from SIDE"));
        db->executeImmediate(QStringLiteral("insert into PARTS values (1, 'one')"));
        // The data set loads its rows through the provider, so the provider has to be set before
        // Open. Each test starts with the one row inserted above.
        rows.SetProvider(&provider);
        rows.Open();
    }
    static QVariant scalar(const QString &sql) {
        DbTransaction tr(*db);
        DbStatement st(tr, sql);
        st.execute();
        // The value is taken before the statement is closed. A query without rows gives an invalid
        // QVariant.
        const QVariant v = st.next() ? st.value(0) : QVariant();
        st.close();
        tr.commit();
        return v;
    }
    // Post only records the row as a pending change; nothing reaches the database until SaveRows
    // runs.
    void append(int id, const QString &name) {
        rows.Append();
        rows.FieldByName(QStringLiteral("ID")).SetAsInteger(id);
        rows.FieldByName(QStringLiteral("NAME")).SetAsString(name);
        rows.Post();
    }
    // A save of the rows that writes a SIDE row before them and another after them.
    TRowSave save() {
        TRowSave s;
        // Holds the address of the fixture's data set, so the returned save must not outlive the
        // test.
        s.datasets = {&rows};
        // Writes through the transaction it is handed, which is why a rollback of the save takes
        // this row with it. SIDE has no key, so the same row can go in twice and a count of 2
        // shows that both calls ran.
        const auto side = [](DbTransaction &tr) {
            DbStatement st(tr, QStringLiteral("insert into SIDE values (1)"));
            st.execute();
        };
        s.before = side;
        s.after = side;
        return s;
    }

    static QTemporaryDir *dir;
    static DbConnection *db;
    // The order of these members matters: the provider points to the query and the data set to the
    // provider, and members are destroyed in reverse order.
    SqlQuery query{*db, QStringLiteral("select * from PARTS order by ID")};
    Provider provider{&query, UpdateMode::WhereKeyOnly};
    DataSet rows;
};
QTemporaryDir *RowSave::dir = nullptr;
DbConnection *RowSave::db = nullptr;

}  // namespace

TEST_F(RowSave, RowsAndWhatTheSaveWritesBesideThemCommitTogether) {
    append(2, QStringLiteral("two"));
    const TRowSaveResult r = SaveRows(*db, save());
    EXPECT_TRUE(r.saved());
    EXPECT_EQ(r.attempts, 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from PARTS")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SIDE")).toInt(), 2);
    // A successful save clears the pending changes, so a second save would not insert the row
    // again.
    EXPECT_EQ(rows.ChangeCount(), 0);
}

// A refused row rolls back every write of the save and keeps the user's entry, to be mended and saved again.
TEST_F(RowSave, ARefusedRowRollsEverythingBackAndKeepsTheEntry) {
    append(2, QStringLiteral("two"));
    // The valid row comes first, so the refusal arrives after something acceptable has been
    // offered. The count of 1 below shows that the valid row was undone as well.
    append(3, QStringLiteral("bad"));
    const TRowSaveResult r = SaveRows(*db, save());
    EXPECT_EQ(r.outcome, TRowSaveResult::Outcome::Refused);
    EXPECT_FALSE(r.message.isEmpty());
    EXPECT_EQ(r.attempts, 1);  // a refusal is not a lost race: no second run
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from PARTS")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SIDE")).toInt(), 0);
    // Both rows are still pending, the valid one included, since neither was stored.
    EXPECT_EQ(rows.ChangeCount(), 2);

    ASSERT_TRUE(rows.Locate(QStringLiteral("ID"), 3));
    rows.Edit();
    rows.FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("three"));
    rows.Post();
    // The same pending rows are saved again after the correction: the starting row plus two gives
    // three.
    EXPECT_TRUE(SaveRows(*db, save()).saved());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from PARTS")).toInt(), 3);
    EXPECT_EQ(scalar(QStringLiteral("select NAME from PARTS where ID = 3")).toString(),
              QStringLiteral("three"));
}

TEST_F(RowSave, AFailureInTheSaveRollsBackAndSaysWhat) {
    append(2, QStringLiteral("two"));
    TRowSave s = save();
    // This replaces the second SIDE write, while the first still runs. The count of 0 below shows
    // that it was rolled back.
    s.after = [](DbTransaction &) { throw EMvException(QStringLiteral("No room for the side row.")); };
    TRowSaveResult r = SaveRows(*db, s);
    EXPECT_EQ(r.outcome, TRowSaveResult::Outcome::Failed);
    EXPECT_EQ(r.message, QStringLiteral("No room for the side row."));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from PARTS")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SIDE")).toInt(), 0);
    EXPECT_EQ(rows.ChangeCount(), 1);

    // SilentAbort ends the save as a failure too, but leaves no message to show.
    s.after = [](DbTransaction &) { throw SilentAbort(); };
    r = SaveRows(*db, s);
    EXPECT_EQ(r.outcome, TRowSaveResult::Outcome::Failed);
    EXPECT_TRUE(r.message.isEmpty());
}

TEST_F(RowSave, ATransactionOpenOnTheConnectionRefusesTheSaveUnlessAllowed) {
    append(2, QStringLiteral("two"));
    // Merely being open is enough to make the connection busy; this transaction does no work of
    // its own.
    DbTransaction open(*db);
    TRowSave s = save();
    EXPECT_EQ(SaveRows(*db, s).outcome, TRowSaveResult::Outcome::Busy);
    EXPECT_EQ(rows.ChangeCount(), 1);
    open.commit();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from PARTS")).toInt(), 1);

    DbTransaction another(*db);
    // With the check off, the save commits although the other transaction is still open.
    s.refuseWhenBusy = false;
    EXPECT_TRUE(SaveRows(*db, s).saved());
    another.commit();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from PARTS")).toInt(), 2);
}
