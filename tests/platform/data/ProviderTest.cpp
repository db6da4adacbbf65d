#include "DataTestDb.h"
#include "platform/data/DataSource.h"
#include "platform/data/Provider.h"

namespace {

class ProviderTest : public ::testing::Test {
protected:
    void SetUp() override { db().reset(); }
};

}  // namespace

TEST_F(ProviderTest, OpenTypesFieldsFromTheQueryAndBindsParametersByName) {
    Chain c("SELECT * FROM ITEMS WHERE QTY IS NULL OR (QTY >= :MINQ AND :MINQ >= 0) /* :NOTME */ ORDER BY ID",
            UpdateMode::WhereKeyOnly);
    EXPECT_EQ(c.query.GetParams().Count(), 1);  // one name, written twice
    EXPECT_THROW(c.cds.ParamByName("NOTME"), DataSetError);
    c.cds.ParamByName("minq").SetValue(10);
    EventLog log;
    log.attach(c.cds);
    c.cds.Open();
    EXPECT_EQ(log.joined(), "BeforeOpen AfterOpen AfterScroll");
    EXPECT_EQ(ids(c.cds), (std::vector<int>{2, 3}));  // the name occurs twice, both get 10
    const DataSet &ds = c.cds;
    struct Case {
        const char *field;
        FieldType type;
        int size;
        ProviderFlags flags;
    } cases[] = {
        {"ID", FieldType::Integer, 0, pfInUpdate | pfInWhere | pfInKey},
        {"NAME", FieldType::String, 20, pfInUpdate | pfInWhere},
        {"PRICE", FieldType::Float, 0, pfInUpdate | pfInWhere},
        {"VDATE", FieldType::Date, 0, pfInUpdate | pfInWhere},
        {"CODE", FieldType::FixedChar, 3, pfInUpdate | pfInWhere},
        {"NOTE", FieldType::Memo, 0, pfInUpdate},
        {"AMT", FieldType::Numeric, 0, pfInUpdate | pfInWhere},
        {"TWICE", FieldType::LargeInt, 0, 0},  // computed: read only for the provider
    };
    for (const Case &k : cases) {
        const Field &f = ds.FieldByName(k.field);
        EXPECT_EQ(f.DataType(), k.type) << k.field;
        EXPECT_EQ(f.Size(), k.size) << k.field;
        EXPECT_EQ(f.GetProviderFlags(), k.flags) << k.field;
    }
    EXPECT_EQ(ds.FieldByName("AMT").Scale(), 2);
    EXPECT_EQ(ds.FieldByName("ID").Origin(), "ITEMS.ID");

    // The text may change while the dataset is closed; fields follow the new columns.
    Field &idField = c.cds.FieldByName("ID");
    idField.OnValidate = [](Field &) {};
    c.cds.Close();
    c.query.SetSQL("SELECT NAME, ID FROM ITEMS ORDER BY NAME DESC");
    c.cds.Open();
    EXPECT_EQ(c.cds.FieldNames(), (QStringList{"NAME", "ID"}));  // in the new select list's order
    EXPECT_EQ(&c.cds.FieldByName("ID"), &idField);               // the same field object, handler and all
    EXPECT_TRUE(idField.OnValidate != nullptr);
    EXPECT_EQ(ids(c.cds), (std::vector<int>{3, 2, 1}));

    c.cds.Close();
    c.cds.SetPacketRecords(0);
    c.cds.Open();
    EXPECT_EQ(c.cds.RecordCount(), 0);
    EXPECT_EQ(c.cds.FieldCount(), 2);
}

// A statement the connection keeps hands out the same columns each time: opened again, the dataset reads
// into the fields it has, laid out anew whenever its fields or the provider's key changed in between.
TEST_F(ProviderTest, OpenedAgainTheFieldsFollowTheirColumnsAndTheKeyInForce) {
    Chain c("SELECT ID, NAME, QTY FROM ITEMS WHERE ID >= :LO ORDER BY ID", UpdateMode::WhereKeyOnly);
    c.cds.ParamByName("LO").SetValue(2);
    c.cds.Open();
    Field *name = &c.cds.FieldByName("NAME");
    c.cds.Close();
    db().other.executeImmediate("UPDATE ITEMS SET NAME = 'plum' WHERE ID = 2");
    c.cds.Open();
    EXPECT_EQ(&c.cds.FieldByName("NAME"), name);
    EXPECT_EQ(c.cds.FieldByName("NAME").AsString(), "plum");
    EXPECT_EQ(c.cds.FieldByName("ID").GetProviderFlags(), pfInUpdate | pfInWhere | pfInKey);

    c.cds.Close();
    c.provider.SetKeyFields("NAME");
    c.cds.Open();
    EXPECT_EQ(c.cds.FieldByName("NAME").GetProviderFlags(), pfInUpdate | pfInWhere | pfInKey);
    EXPECT_EQ(c.cds.FieldByName("ID").GetProviderFlags(), pfInUpdate | pfInWhere);

    // Declared fields in place of the made ones: a narrower text is widened, the columns not declared
    // follow them, and every value lands in its own field.
    c.cds.Close();
    c.cds.ClearFields();
    c.cds.AddField(MakeFieldDef("QTY", FieldType::Integer));
    c.cds.AddField(MakeFieldDef("NAME", FieldType::String, 3));
    c.cds.Open();
    EXPECT_EQ(c.cds.FieldNames(), (QStringList{"QTY", "NAME", "ID"}));
    EXPECT_EQ(c.cds.FieldByName("NAME").Size(), 20);
    c.cds.Last();
    EXPECT_EQ(c.cds.FieldByName("NAME").AsString(), "cherry");
    EXPECT_EQ(c.cds.FieldByName("QTY").AsInteger(), 120);
    EXPECT_EQ(c.cds.FieldByName("ID").AsInteger(), 3);
}

TEST_F(ProviderTest, ApplyUpdatesByKeyWritesInsertsChangesAndDeletes) {
    Chain c("SELECT * FROM ITEMS ORDER BY ID", UpdateMode::WhereKeyOnly);
    c.cds.Open();
    // CHAR values arrive padded; filters and Locate compare them as SQL does.
    EXPECT_EQ(c.cds.FieldByName("CODE").AsString(), "A  ");
    c.cds.SetFilter("CODE = 'A' AND CODE LIKE '%A'");
    c.cds.SetFiltered(true);
    EXPECT_EQ(ids(c.cds), (std::vector<int>{1}));
    c.cds.SetFiltered(false);
    c.cds.Last();
    EXPECT_TRUE(c.cds.Locate("CODE", "A"));
    EXPECT_EQ(c.cds.FieldByName("ID").AsInteger(), 1);
    c.cds.Edit();
    c.cds.FieldByName("QTY").SetValue(6);
    c.cds.FieldByName("NOTE").SetValue("a note");
    c.cds.Post();
    c.cds.Locate("ID", 2);
    c.cds.Delete();
    c.cds.AppendRecord({4, "date", 1, 2.5, QDate(2024, 4, 4), "D"});
    ASSERT_EQ(c.cds.ChangeCount(), 3);
    EXPECT_EQ(c.cds.ApplyUpdates(0), 0);
    EXPECT_EQ(c.cds.ChangeCount(), 0);
    EXPECT_EQ(db().scalar("SELECT QTY || ' ' || NOTE FROM ITEMS WHERE ID = 1").toString(), "6 a note");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM ITEMS WHERE ID = 2").toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT NAME FROM ITEMS WHERE ID = 4").toString(), "date");
    EXPECT_EQ(db().scalar("SELECT AMT FROM ITEMS WHERE ID = 1").toDouble(), 10.25);  // untouched columns stay

    // By key, a change made meanwhile by another user does not stop the write.
    db().other.executeImmediate("UPDATE ITEMS SET PRICE = 9 WHERE ID = 3");
    c.cds.Locate("ID", 3);
    c.cds.Edit();
    c.cds.FieldByName("NAME").SetValue("cherry2");
    c.cds.Post();
    EXPECT_EQ(c.cds.ApplyUpdates(0), 0);
    EXPECT_EQ(db().scalar("SELECT NAME || ' ' || PRICE FROM ITEMS WHERE ID = 3").toString().left(9),
              "cherry2 9");
}

// An insert writes the columns its row holds and leaves the rest to the table: rows of one apply that
// leave different columns empty each write their own values, also a row whose columns an earlier row wrote.
TEST_F(ProviderTest, InsertsOfOneApplyWriteEachRowsOwnColumns) {
    Chain c("SELECT * FROM ITEMS ORDER BY ID", UpdateMode::WhereKeyOnly);
    c.cds.Open();
    const struct {
        int id;
        const char *name;
        QVariant qty, price;
        const char *stored;  // quantity and price
    } rows[] = {
        {10, "ten", 1, QVariant(), "1 -"},
        {11, nullptr, 2, 3.5, "2 3.50"},
        {12, "twelve", 3, QVariant(), "3 -"},  // the columns of the first row
        {13, nullptr, QVariant(), QVariant(), "- -"},
        {14, "fourteen", 4, 5.25, "4 5.25"},
    };
    for (int apply = 0; apply < 2; ++apply) {  // the next save's apply writes the same way
        const auto name = [&](const char *n) {
            return n ? QString::fromLatin1(n) + QString::number(apply) : QString();
        };
        for (const auto &r : rows)
            c.cds.AppendRecord(
                {r.id + 10 * apply, r.name ? QVariant(name(r.name)) : QVariant(), r.qty, r.price});
        ASSERT_EQ(c.cds.ApplyUpdates(0), 0);
        for (const auto &r : rows)
            EXPECT_EQ(
                db().scalar(QStringLiteral("SELECT COALESCE(NAME, '-') || ' ' || COALESCE(QTY, '-') || ' ' "
                                           "|| COALESCE(CAST(PRICE AS NUMERIC(9, 2)), '-') FROM ITEMS "
                                           "WHERE ID = %1")
                                .arg(r.id + 10 * apply))
                    .toString(),
                (r.name ? name(r.name) : QStringLiteral("-")) + QLatin1Char(' ') + QLatin1String(r.stored))
                << r.id + 10 * apply;
    }
}

TEST_F(ProviderTest, ByOldValuesARowChangedByAnotherUserIsRefusedAndReported) {
    Chain c("SELECT * FROM ITEMS ORDER BY ID", UpdateMode::WhereAll);
    c.cds.Open();
    db().other.executeImmediate("UPDATE ITEMS SET QTY = 50 WHERE ID = 2");  // read as null, now 50

    struct Seen {
        QString message;
        UpdateKind kind;
        bool notFound;
        int id;
    };
    std::vector<Seen> seen;
    ReconcileAction answer = ReconcileAction::Skip;
    c.cds.OnReconcileError = [&](DataSet &d, const ReconcileError &e, UpdateKind kind,
                                 ReconcileAction &action) {
        seen.push_back({e.message, kind, e.rowNotFound, d.FieldByName("ID").AsInteger()});
        action = answer;
    };
    auto change = [&](int id, const char *name) {
        c.cds.Locate("ID", id);
        c.cds.Edit();
        c.cds.FieldByName("NAME").SetValue(name);
        c.cds.Post();
    };
    change(2, "blueberry");
    change(3, "cranberry");

    // Skip: the refused row stays pending, the other is written (no error limit).
    EXPECT_EQ(c.cds.ApplyUpdates(-1), 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, 2);
    EXPECT_EQ(seen[0].kind, UpdateKind::Modify);
    EXPECT_TRUE(seen[0].notFound);
    EXPECT_FALSE(seen[0].message.isEmpty());
    EXPECT_EQ(db().scalar("SELECT NAME FROM ITEMS WHERE ID = 3").toString(), "cranberry");
    EXPECT_EQ(db().scalar("SELECT NAME FROM ITEMS WHERE ID = 2").toString(), "banana");
    EXPECT_EQ(c.cds.ChangeCount(), 1);

    // Refresh: the change is dropped and the row read again with the other user's values.
    answer = ReconcileAction::Refresh;
    EXPECT_EQ(c.cds.ApplyUpdates(-1), 1);
    EXPECT_EQ(c.cds.ChangeCount(), 0);
    c.cds.Locate("ID", 2);
    EXPECT_EQ(c.cds.FieldByName("QTY").AsInteger(), 50);
    EXPECT_EQ(c.cds.FieldByName("NAME").AsString(), "banana");

    // Merge: the change is written over the other user's by key.
    db().other.executeImmediate("UPDATE ITEMS SET QTY = 51 WHERE ID = 2");
    change(2, "blackberry");
    answer = ReconcileAction::Merge;
    EXPECT_EQ(c.cds.ApplyUpdates(0), 0);
    EXPECT_EQ(db().scalar("SELECT NAME || ' ' || QTY FROM ITEMS WHERE ID = 2").toString(), "blackberry 51");

    // Cancel: the row goes back to its values as read.
    db().other.executeImmediate("UPDATE ITEMS SET QTY = 52 WHERE ID = 1");
    change(1, "apricot");
    answer = ReconcileAction::Cancel;
    EXPECT_EQ(c.cds.ApplyUpdates(-1), 1);
    c.cds.Locate("ID", 1);
    EXPECT_EQ(c.cds.FieldByName("NAME").AsString(), "apple");
    EXPECT_EQ(c.cds.ChangeCount(), 0);

    // A server error reaches the handler with the server's message; Correct writes the fixed row.
    c.cds.AppendRecord({7, "apple"});  // NAME is unique in the table
    answer = ReconcileAction::Correct;
    seen.clear();
    c.cds.OnReconcileError = [&](DataSet &d, const ReconcileError &e, UpdateKind kind,
                                 ReconcileAction &action) {
        seen.push_back({e.message, kind, e.rowNotFound, d.FieldByName("ID").AsInteger()});
        d.FieldByName("NAME").SetValue("cherry7");
        action = answer;
    };
    EXPECT_EQ(c.cds.ApplyUpdates(0), 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, UpdateKind::Insert);
    EXPECT_TRUE(seen[0].message.contains("ITEMS_NAME", Qt::CaseInsensitive)) << seen[0].message.toStdString();
    EXPECT_EQ(db().scalar("SELECT NAME FROM ITEMS WHERE ID = 7").toString(), "cherry7");
}

TEST_F(ProviderTest, ARefusalBeyondMaxErrorsRollsEverythingBackAndKeepsTheChanges) {
    Chain c("SELECT * FROM ITEMS ORDER BY ID", UpdateMode::WhereAll);
    c.cds.Open();
    c.cds.Locate("ID", 1);
    c.cds.Edit();
    c.cds.FieldByName("QTY").SetValue(7);
    c.cds.Post();
    db().other.executeImmediate("DELETE FROM ITEMS WHERE ID = 3");
    c.cds.Locate("ID", 3);
    c.cds.Delete();
    EXPECT_EQ(c.cds.ApplyUpdates(0), 1);
    EXPECT_EQ(db().scalar("SELECT QTY FROM ITEMS WHERE ID = 1").toInt(), 5);  // rolled back
    EXPECT_EQ(c.cds.ChangeCount(), 2);
    c.cds.OnReconcileError = [](DataSet &, const ReconcileError &, UpdateKind, ReconcileAction &a) {
        a = ReconcileAction::Abort;
    };
    EXPECT_EQ(c.cds.ApplyUpdates(-1), 1);  // abort stops and keeps nothing
    EXPECT_EQ(db().scalar("SELECT QTY FROM ITEMS WHERE ID = 1").toInt(), 5);
    EXPECT_EQ(c.cds.ChangeCount(), 2);

    // A table without a key is written by all old values.
    Chain s("SELECT * FROM SETTINGS", UpdateMode::WhereAll);
    s.cds.Open();
    s.cds.Locate("NAME", "B");
    s.cds.Edit();
    s.cds.FieldByName("VAL").SetValue("3");
    s.cds.Post();
    EXPECT_EQ(s.cds.ApplyUpdates(0), 0);
    EXPECT_EQ(db().scalar("SELECT VAL FROM SETTINGS WHERE NAME = 'B'").toString(), "3");
    Chain k("SELECT * FROM SETTINGS", UpdateMode::WhereKeyOnly);
    k.cds.Open();
    k.cds.Edit();
    k.cds.FieldByName("VAL").SetValue("4");
    k.cds.Post();
    EXPECT_THROW(k.cds.ApplyUpdates(0), DataSetError);  // no key to name the row by
}

TEST_F(ProviderTest, SeveralDataSetsInOneTransactionAreKeptOrCancelledTogether) {
    Chain head("SELECT * FROM HEAD ORDER BY TRAN_CODE, TRAN_NO", UpdateMode::WhereKeyOnly);
    Chain lines("SELECT * FROM LINES ORDER BY TRAN_CODE, TRAN_NO, SERIAL_NO", UpdateMode::WhereKeyOnly);
    head.cds.Open();
    lines.cds.Open();
    head.cds.AppendRecord({5, 3, "third"});
    lines.cds.AppendRecord({5, 3, 1, "1001", 10.0});
    lines.cds.AppendRecord({5, 3, 2, "2001", -10.0});
    {
        DbTransaction tr(db().conn);
        UpdateBatch batch(tr);
        EXPECT_EQ(batch.Apply(head.cds), 0);
        EXPECT_EQ(batch.Apply(lines.cds), 0);
        // no commit: the batch rolls back when it goes
    }
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM HEAD WHERE TRAN_NO = 3").toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM LINES WHERE TRAN_NO = 3").toInt(), 0);
    EXPECT_EQ(head.cds.ChangeCount(), 1);
    EXPECT_EQ(lines.cds.ChangeCount(), 2);
    {
        DbTransaction tr(db().conn);
        UpdateBatch batch(tr);
        batch.Apply(head.cds);
        batch.Apply(lines.cds);
        EXPECT_EQ(batch.ErrorCount(), 0);
        batch.Commit();
    }
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM LINES WHERE TRAN_NO = 3").toInt(), 2);
    EXPECT_EQ(head.cds.ChangeCount(), 0);
    EXPECT_EQ(lines.cds.ChangeCount(), 0);

    // Inside the query's own transaction ApplyUpdates neither commits nor rolls back.
    DbTransaction tr(db().conn);
    head.query.SetTransaction(&tr);
    head.cds.Locate("TRAN_NO", 3);
    head.cds.Edit();
    head.cds.FieldByName("NARRATION").SetValue("changed");
    head.cds.Post();
    EXPECT_EQ(head.cds.ApplyUpdates(0), 0);
    EXPECT_EQ(db().scalar("SELECT NARRATION FROM HEAD WHERE TRAN_NO = 3").toString(), "third");
    tr.commit();
    head.query.SetTransaction(nullptr);
    EXPECT_EQ(db().scalar("SELECT NARRATION FROM HEAD WHERE TRAN_NO = 3").toString(), "changed");
}

TEST_F(ProviderTest, DetailRefetchesItsRowsWhenTheMasterRowChanges) {
    Chain head("SELECT * FROM HEAD ORDER BY TRAN_CODE, TRAN_NO", UpdateMode::WhereKeyOnly);
    Chain lines("SELECT * FROM LINES WHERE TRAN_CODE = :TRAN_CODE AND TRAN_NO = :TRAN_NO ORDER BY SERIAL_NO",
                UpdateMode::WhereKeyOnly);
    DataSource dsHead(&head.cds);
    lines.cds.SetMasterSource(&dsHead);
    lines.cds.SetMasterFields("TRAN_CODE;TRAN_NO");
    lines.cds.SetIndexFieldNames("TRAN_CODE;TRAN_NO;SERIAL_NO");
    lines.cds.SetPacketRecords(0);
    head.cds.Open();
    lines.cds.Open();
    EXPECT_EQ(ids(lines.cds, "SERIAL_NO"), (std::vector<int>{1, 2}));
    head.cds.Next();
    EXPECT_EQ(ids(lines.cds, "SERIAL_NO"), (std::vector<int>{1}));

    db().other.executeImmediate("INSERT INTO LINES VALUES (5, 1, 3, '3001', 0)");
    lines.cds.Edit();  // a pending change of voucher 2 survives the moves
    lines.cds.FieldByName("AMOUNT").SetValue(41.0);
    lines.cds.Post();
    head.cds.First();
    EXPECT_EQ(ids(lines.cds, "SERIAL_NO"), (std::vector<int>{1, 2, 3}));  // read again, the new line shows
    head.cds.Next();
    ASSERT_EQ(lines.cds.RecordCount(), 1);
    EXPECT_EQ(lines.cds.FieldByName("AMOUNT").AsFloat(), 41.0);
    EXPECT_EQ(lines.cds.ApplyUpdates(0), 0);
    EXPECT_EQ(db().scalar("SELECT AMOUNT FROM LINES WHERE TRAN_NO = 2").toDouble(), 41.0);

    // A new master row: no lines, and new lines take its key. Before its key is complete no line can
    // match, and the server is not asked (it used to search every line of the code for "TRAN_NO = NULL").
    DbFaults::failNextExecuteOf("FROM LINES");
    head.cds.Append();
    head.cds.FieldByName("TRAN_CODE").SetValue(5);
    EXPECT_EQ(lines.cds.RecordCount(), 0);
    DbFaults::clear();
    head.cds.FieldByName("TRAN_NO").SetValue(9);
    EXPECT_EQ(lines.cds.RecordCount(), 0);
    lines.cds.Append();
    EXPECT_EQ(lines.cds.FieldByName("TRAN_NO").AsInteger(), 9);
    lines.cds.Cancel();
    head.cds.Cancel();

    // Refresh reads again and keeps the position; it is refused while changes are pending.
    head.cds.Locate("TRAN_NO", 2);
    db().other.executeImmediate("UPDATE HEAD SET NARRATION = 'second!' WHERE TRAN_NO = 2");
    head.cds.Refresh();
    EXPECT_EQ(head.cds.FieldByName("NARRATION").AsString(), "second!");
    head.cds.Edit();
    head.cds.FieldByName("NARRATION").SetValue("x");
    head.cds.Post();
    EXPECT_THROW(head.cds.Refresh(), DataSetError);
}

TEST_F(ProviderTest, AFailedCommitKeepsEveryChangePending) {
    Chain head("SELECT * FROM HEAD ORDER BY TRAN_CODE, TRAN_NO", UpdateMode::WhereKeyOnly);
    head.cds.Open();
    head.cds.AppendRecord({5, 4, "fourth"});
    DbFaults::failNext(DbFaults::Op::Commit);
    EXPECT_THROW(head.cds.ApplyUpdates(0), DbError);
    EXPECT_EQ(head.cds.ChangeCount(), 1);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM HEAD WHERE TRAN_NO = 4").toInt(), 0);
    {
        DbTransaction tr(db().conn);
        UpdateBatch batch(tr);
        batch.Apply(head.cds);
        DbFaults::failNext(DbFaults::Op::Commit);
        EXPECT_THROW(batch.Commit(), DbError);
    }
    DbFaults::clear();
    EXPECT_EQ(head.cds.ChangeCount(), 1);
    EXPECT_EQ(head.cds.ApplyUpdates(0), 0);  // saving again works
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM HEAD WHERE TRAN_NO = 4").toInt(), 1);
}

TEST_F(ProviderTest, InMemoryFieldsOfAQueryAreKeptPerRowAndNeverWritten) {
    Chain c("SELECT ID, QTY FROM ITEMS ORDER BY ID", UpdateMode::WhereKeyOnly);
    FieldDef applied = MakeFieldDef("APPLIED", FieldType::Currency);
    applied.providerFlags = 0;
    c.cds.AddField(applied, FieldKind::InternalCalc);
    c.cds.Open();
    EXPECT_TRUE(c.cds.FieldByName("APPLIED").IsNull());
    c.cds.Edit();
    c.cds.FieldByName("APPLIED").SetAsFloat(12.5);
    c.cds.FieldByName("QTY").SetValue(8);
    c.cds.Post();
    DataSet clone;
    clone.CloneCursor(c.cds);
    EXPECT_EQ(clone.FieldByName("APPLIED").AsCurrency().scaled(), 125000);  // the clone sees the same row
    c.cds.Next();
    c.cds.First();
    EXPECT_EQ(c.cds.FieldByName("APPLIED").AsFloat(), 12.5);
    EXPECT_EQ(c.cds.ApplyUpdates(0), 0);  // APPLIED is no column: only QTY is written
    EXPECT_EQ(db().scalar("SELECT QTY FROM ITEMS WHERE ID = 1").toInt(), 8);
}

// What a save attempt does to its datasets before it fails (the header posted, every row applied, a row
// the database refused for a lock another transaction held, a reconcile handler's Cancel) is undone by
// the snapshots taken before it, as often as needed, and the entry then saves as it was typed.
TEST_F(ProviderTest, SnapshotsPutBackWhatAFailedSaveAttemptChanged) {
    Chain head("SELECT * FROM HEAD WHERE TRAN_CODE = 5 ORDER BY TRAN_NO", UpdateMode::WhereKeyOnly);
    Chain lines("SELECT * FROM LINES WHERE TRAN_CODE = :TRAN_CODE AND TRAN_NO = :TRAN_NO ORDER BY SERIAL_NO",
                UpdateMode::WhereKeyOnly);
    DataSource dsHead(&head.cds);
    lines.cds.SetMasterSource(&dsHead);
    lines.cds.SetMasterFields("TRAN_CODE;TRAN_NO");
    lines.cds.SetPacketRecords(0);
    head.cds.Open();
    lines.cds.Open();
    head.cds.Locate("TRAN_NO", 1);
    lines.cds.Edit();  // a changed line of voucher 1 ...
    lines.cds.FieldByName("AMOUNT").SetValue(150.0);
    lines.cds.Post();
    lines.cds.Next();
    lines.cds.Edit();
    lines.cds.FieldByName("AMOUNT").SetValue(-150.0);
    lines.cds.Post();
    head.cds.Edit();  // ... and its header still in edit
    head.cds.FieldByName("NARRATION").SetValue("typed");

    const DataSetSnapshot h = head.cds.TakeSnapshot(), l = lines.cds.TakeSnapshot();
    const auto expectEntry = [&](const char *when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(head.cds.State(), DataSetState::Edit);
        EXPECT_EQ(head.cds.FieldByName("NARRATION").AsString(), "typed");
        EXPECT_EQ(head.cds.FieldByName("TRAN_NO").AsInteger(), 1);
        EXPECT_EQ(lines.cds.ChangeCount(), 2);
        EXPECT_EQ(lines.cds.RecNo(), 2);
        EXPECT_EQ(lines.cds.FieldByName("AMOUNT").AsFloat(), -150.0);
        lines.cds.First();
        EXPECT_EQ(lines.cds.FieldByName("AMOUNT").AsFloat(), 150.0);
        lines.cds.Next();
    };

    // Another workstation holds the first line.
    DbTransaction holder(db().other);
    DbStatement hold(holder, "UPDATE LINES SET AMOUNT = AMOUNT WHERE TRAN_NO = 1 AND SERIAL_NO = 1");
    hold.execute();
    for (int attempt = 0; attempt < 2; ++attempt) {
        DbTransactionOptions options;
        options.lockTimeoutSec = 1;
        DbTransaction tr(db().conn, options);
        UpdateBatch batch(tr);
        head.cds.Post();
        bool conflict = false;
        lines.cds.OnReconcileError = [&conflict](DataSet &, const ReconcileError &e, UpdateKind,
                                                 ReconcileAction &a) {
            conflict = e.conflict;
            a = ReconcileAction::Cancel;  // a handler that drops the refused change
        };
        EXPECT_EQ(batch.Apply(head.cds), 0);
        EXPECT_EQ(batch.Apply(lines.cds), 1);
        EXPECT_TRUE(conflict) << "a row held by another transaction is a conflict";
        EXPECT_EQ(lines.cds.ChangeCount(), 1);  // the handler dropped one change
        lines.cds.OnReconcileError = nullptr;
        batch.Rollback();
        head.cds.RestoreSnapshot(h);
        lines.cds.RestoreSnapshot(l);
        expectEntry(attempt == 0 ? "restored once" : "restored twice");
    }
    holder.rollback();

    DbTransaction tr(db().conn);
    UpdateBatch batch(tr);
    head.cds.Post();
    EXPECT_EQ(batch.Apply(head.cds) + batch.Apply(lines.cds), 0);
    batch.Commit();
    EXPECT_EQ(db().scalar("SELECT NARRATION FROM HEAD WHERE TRAN_NO = 1").toString(), "typed");
    EXPECT_EQ(db().scalar("SELECT SUM(AMOUNT) FROM LINES WHERE TRAN_NO = 1").toDouble(), 0.0);
    EXPECT_EQ(db().scalar("SELECT AMOUNT FROM LINES WHERE TRAN_NO = 1 AND SERIAL_NO = 1").toDouble(), 150.0);

    // A new record being inserted comes back as the insert it was.
    head.cds.Append();
    head.cds.FieldByName("TRAN_CODE").SetValue(5);
    head.cds.FieldByName("TRAN_NO").SetValue(7);
    const DataSetSnapshot inserting = head.cds.TakeSnapshot();
    head.cds.Post();
    head.cds.Delete();
    head.cds.RestoreSnapshot(inserting);
    EXPECT_EQ(head.cds.State(), DataSetState::Insert);
    EXPECT_EQ(head.cds.FieldByName("TRAN_NO").AsInteger(), 7);
    head.cds.Post();
    EXPECT_EQ(head.cds.ChangeCount(), 1);
    EXPECT_EQ(head.cds.GetUpdateStatus(), UpdateStatus::Inserted);
}

// Each start of a transaction writes the database's header: a dataset reading on its own reads in the
// connection's kept read transaction, starts none, and still sees each time what others committed since.
TEST_F(ProviderTest, AReadOfItsOwnStartsNoTransactionAndSeesTheLatestCommits) {
    Chain c("SELECT * FROM ITEMS ORDER BY ID", UpdateMode::WhereKeyOnly);
    c.cds.Open();
    const qint64 before = db().conn.transactionsStarted();
    c.cds.Close();
    c.cds.Open();
    c.cds.Close();
    c.cds.Open();
    EXPECT_EQ(db().conn.transactionsStarted(), before) << "a read of its own started a transaction";
    EXPECT_TRUE(db().conn.activeTransactions().isEmpty());

    db().other.executeImmediate(QStringLiteral("INSERT INTO ITEMS (ID, NAME) VALUES (4, 'damson')"));
    db().other.executeImmediate(QStringLiteral("DELETE FROM ITEMS WHERE ID = 1"));
    c.cds.Close();
    c.cds.Open();
    EXPECT_EQ(ids(c.cds), (std::vector<int>{2, 3, 4}));
}
