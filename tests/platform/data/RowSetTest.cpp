/*
 * Exercises an in-memory DataSet through its public calls: filtering, ordering, aggregates, the
 * change log, cloned cursors, master-detail links and nested rows. A test fills a DataSet, changes
 * a setting or edits a row, then compares the visible key values, in order, with a literal list
 * collected by ids(). Steps within a test build on each other: the filter, index, cursor position
 * and edit state left by one step are what the next starts from, so reordering statements changes
 * the expected results. Each test makes its own DataSets, so the tests themselves can run in any
 * order.
 */
#include "DataTestUtil.h"
#include "platform/data/DataSource.h"
#include "platform/data/Filter.h"

TEST(Filter, SelectsTheRowsOfEachExpression) {
    DataSet ds;
    ds.AddField(MakeFieldDef("FORMNO", FieldType::Integer));
    ds.AddField(MakeFieldDef("TRAN_TYPE_ID", FieldType::Integer));
    ds.AddField(MakeFieldDef("PkgCode", FieldType::String, 2));
    ds.AddField(MakeFieldDef("Version", FieldType::String, 15));
    ds.AddField(MakeFieldDef("LOCSTOCK", FieldType::Float));
    ds.AddField(MakeFieldDef("MinLevel", FieldType::Float));
    ds.AddField(MakeFieldDef("DAY", FieldType::Date));
    ds.CreateDataSet();
    // Nulls are spread over different columns: TRAN_TYPE_ID here, DAY in 301 and LOCSTOCK in 250.
    // Row 301 also holds a real 0 in TRAN_TYPE_ID, so a filter that confused null with zero would
    // pick the wrong rows.
    ds.AppendRecord({101, QVariant(), "AC", "5000", 5.0, 10.0, QDate(2024, 1, 1)});
    ds.AppendRecord({150, 99, "IV", "5123", 20.0, 10.0, QDate(2024, 2, 1)});
    ds.AppendRecord({301, 0, "AC", "5124", 1.0, 0.0, QVariant()});
    ds.AppendRecord({250, 99, "RE", "10000", QVariant(), 3.0, QDate(2024, 3, 1)});
    // The lower-case code separates exact from case-insensitive comparison: 'A*' skips this row
    // below until foCaseInsensitive is set.
    ds.AppendRecord({100, 5, "ac", "5001", 2.0, 3.0, QDate(2024, 1, 15)});

    // Expected keys stand in append order, not in the order the expression names them, so in (100,
    // 301) yields 301 before 100. A comparison with a null operand selects nothing: LOCSTOCK <
    // MinLevel drops 250. Dates come as ISO text or day first: '01/03/2024' has to mean 1 March,
    // which keeps 1 February and 15 January; read as 3 January it would leave an empty range.
    // FORMNO >= 150.5 must not round the literal down to the field's integer type, or 150 would
    // match.
    struct Case {
        const char *expr;
        std::vector<int> formNos;
    } cases[] = {
        {"((TRAN_TYPE_ID = NULL) OR (TRAN_TYPE_ID<>99))", {101, 301, 100}},
        {"TRAN_TYPE_ID <> 99", {301, 100}},  // a null is not different from 99
        {"FORMNO>100 AND FORMNO<300", {101, 150, 250}},
        {"LOCSTOCK < MinLevel and MinLevel>0", {101, 100}},
        {"((PkgCode = 'AC') or (PkgCode = 'IV')) and  ((Version > '5000') and (Version <= '5123'))", {150}},
        {"formno in (100, 301)", {301, 100}},
        {"NOT FORMNO IN (100, 301)", {101, 150, 250}},
        {"FORMNO NOT IN (100, 301)", {101, 150, 250}},
        {"LOCSTOCK IS NULL", {250}},
        {"LOCSTOCK IS NOT NULL AND NOT (LOCSTOCK >= 5)", {301, 100}},
        {"LOCSTOCK <> NULL", {101, 150, 301, 100}},
        {"Version LIKE '5%'", {101, 150, 301, 100}},
        {"Version LIKE '1_0%'", {250}},
        {"Version NOT LIKE '%1%'", {101}},
        {"PkgCode = 'A*'", {101, 301}},  // a trailing * compares the prefix
        {"DAY >= '2024-01-15' AND DAY < '01/03/2024'", {150, 100}},
        {"FORMNO >= 150.5", {301, 250}},
        {"FORMNO = -1 OR 300 < FORMNO", {301}},
        {"[FORMNO] = 101", {101}},
        {"", {101, 150, 301, 250, 100}},
    };
    // Filtering is on before the loop, so each SetFilter takes effect on the visible rows at once
    // and replaces the previous expression.
    ds.SetFiltered(true);
    for (const Case &c : cases) {
        ds.SetFilter(QString::fromLatin1(c.expr));
        EXPECT_EQ(ids(ds, "FORMNO"), c.formNos) << c.expr;
    }
    ds.SetFilterOptions(foCaseInsensitive);
    ds.SetFilter("PkgCode = 'ac'");
    EXPECT_EQ(ids(ds, "FORMNO"), (std::vector<int>{101, 301, 100}));
    // With partial comparison off the star is an ordinary character, and no row holds the text A*.
    ds.SetFilterOptions(foNoPartialCompare);
    ds.SetFilter("PkgCode = 'A*'");
    EXPECT_EQ(ds.RecordCount(), 0);
    // Switching filtering off is enough to show the five rows again, with no need to clear the
    // expression.
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 5);
}

TEST(Filter, BadExpressionsNameThePositionAndLeaveTheFilterAsItWas) {
    DataSet ds;
    makeItems(ds);
    ds.SetFiltered(true);
    // A working filter is in place first, so that a refused one has something to preserve. The
    // count is asserted because the checks in the loop mean nothing if it is wrong.
    ds.SetFilter("QTY > 50");
    ASSERT_EQ(ds.RecordCount(), 3);
    // Positions count from 1 and point at the start of the offending token. When the text ends too
    // early they point one past its end: "QTY >" has five characters and reports 6. An unclosed
    // string reports its opening quote, as in NAME = 'abc at 8, and so does a literal that does
    // not convert to the field's type.
    struct Case {
        const char *expr;
        int position;
    } cases[] = {
        {"QTY >", 6},        {"(QTY > 1", 9},          {"QTY > 1)", 8},
        {"NAME = 'abc", 8},  {"QTY >> 1", 6},          {"QTY 5", 5},
        {"QTY > 1 AND", 12}, {"QTY IN (1, 2", 13},     {"QTY IS 5", 8},
        {"NOPE = 1", 1},  // unknown field
        {"QTY = 'many'", 7}, {"DAY > 'yesterday'", 7}, {"QTY # 2", 5},
    };
    for (const Case &c : cases) {
        // The exception is caught by hand instead of with EXPECT_THROW because its position and
        // message are checked too.
        try {
            ds.SetFilter(QString::fromLatin1(c.expr));
            ADD_FAILURE() << c.expr << " was accepted";
        } catch (const FilterError &e) {
            EXPECT_EQ(e.position(), c.position) << c.expr << ": " << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("position %1").arg(c.position))) << e.what();
        }
        // Both the text and the rows must survive the refusal, so an expression has to be checked
        // in full before it replaces the active one.
        EXPECT_EQ(ds.Filter(), "QTY > 50");
        EXPECT_EQ(ds.RecordCount(), 3);
    }
}

// A Boolean field counted as a number, so 'True' or 'Y' was refused as "not a number" while only 1 and 0
// matched.
TEST(Filter, ABooleanFieldTakesTrueFalseWordsAndNumbers) {
    DataSet ds;
    ds.AddField(MakeFieldDef("ID", FieldType::Integer));
    ds.AddField(MakeFieldDef("PAID", FieldType::Boolean));
    ds.CreateDataSet();
    ds.AppendRecord({1, true});
    ds.AppendRecord({2, false});
    ds.AppendRecord({3, QVariant()});
    ds.SetFiltered(true);
    // Row 3 is null and appears for IS NULL alone. In particular, PAID <> 'false' yields just row
    // 1, because null does not count as different from false.
    const struct {
        const char *expr;
        std::vector<int> ids;
    } cases[] = {
        {"PAID = 'True'", {1}}, {"PAID = 'y'", {1}},      {"PAID = 1", {1}},
        {"PAID = 'N'", {2}},    {"PAID <> 'false'", {1}}, {"PAID IS NULL", {3}},
    };
    for (const auto &c : cases) {
        ds.SetFilter(QString::fromLatin1(c.expr));
        EXPECT_EQ(ids(ds), c.ids) << c.expr;
    }
    EXPECT_THROW(ds.SetFilter(QStringLiteral("PAID = 'maybe'")), FilterError);
}

TEST(Filter, AnExpressionOnACalculatedFieldSeesItsValueForEachRow) {
    DataSet ds;
    ds.AddField(MakeFieldDef("QTY", FieldType::Integer));
    ds.AddField(MakeFieldDef("PRICE", FieldType::Float));
    ds.AddCalcField("TOTAL", FieldType::Float);
    double factor = 1;  // the rule reads a value of its module
    // The factor is captured by reference, so the assignment further down reaches the rule without
    // setting the handler again.
    ds.OnCalcFields = [&factor](DataSet &d) {
        d.FieldByName("TOTAL").SetValue(d.FieldByName("QTY").AsInteger() * d.FieldByName("PRICE").AsFloat() *
                                        factor);
    };
    ds.CreateDataSet();
    // TOTAL is given no value here; it comes from the handler.
    ds.AppendRecord({2, 3.0});
    ds.AppendRecord({10, 1.0});
    ds.AppendRecord({1, 100.0});
    // With factor 1 the totals are 6, 10 and 100, and just the last exceeds 70. With factor 10
    // they are 60, 100 and 1000, so the rows with QTY 10 and 1 must pass. A filter that reused the
    // earlier totals would miss the first of these.
    factor = 10;  // totals computed so far are stale
    ds.SetFilter("TOTAL > 70");
    ds.SetFiltered(true);
    EXPECT_EQ(ids(ds, "QTY"), (std::vector<int>{10, 1}));
}

TEST(Filter, OnFilterRecordSeesEachRow) {
    DataSet ds;
    makeItems(ds);
    // The handler reads its fields from the DataSet it is passed, which must stand on the row
    // being tested at that moment.
    ds.OnFilterRecord = [](DataSet &d, bool &accept) { accept = d.FieldByName("ID").AsInteger() % 2 == 1; };
    ds.SetFiltered(true);
    EXPECT_EQ(ids(ds), (std::vector<int>{1, 3, 5}));
    // The expression removes row 1 and the handler removes 2 and 4. A row has to pass both.
    ds.SetFilter("ID > 1");  // both apply
    EXPECT_EQ(ids(ds), (std::vector<int>{3, 5}));
}

TEST(Index, FieldNamesNamedIndexesAndSwitching) {
    DataSet ds;
    makeItems(ds);
    // The cursor is placed before the order changes, so the check below shows that it follows the
    // row and not the row number, and that reading the ids does not move it.
    ds.Locate("ID", 3);
    ds.SetIndexFieldNames("NAME");
    EXPECT_EQ(ids(ds), (std::vector<int>{2, 4, 1, 3, 5}));  // case-sensitive: capitals first
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 3);         // the cursor stays on its row
    ds.AddIndex("byNameCi", "NAME", ixCaseInsensitive);
    // The last argument names the key fields that sort downwards. QTY is descending here, while ID
    // stays ascending and decides between equal quantities.
    ds.AddIndex("byQtyDesc", "QTY;ID", 0, "QTY");
    ds.SetIndexName("byNameCi");
    EXPECT_EQ(ids(ds), (std::vector<int>{1, 2, 3, 4, 5}));
    // A named index and a list of index fields exclude each other: choosing the first clears the
    // second.
    EXPECT_TRUE(ds.IndexFieldNames().isEmpty());
    ds.SetIndexName("byQtyDesc");
    EXPECT_EQ(ids(ds), (std::vector<int>{4, 3, 5, 1, 2}));  // nulls sort lowest
    EXPECT_THROW(ds.SetIndexName("nope"), DataSetError);
    EXPECT_THROW(ds.SetIndexFieldNames("NOPE"), DataSetError);
    // An empty list gives up sorting and brings back the unsorted order.
    ds.SetIndexFieldNames("");
    EXPECT_EQ(ids(ds), (std::vector<int>{1, 2, 3, 4, 5}));

    // A posted row takes its place in the active order.
    ds.SetIndexFieldNames("QTY");
    // Append starts the row at the end, and Post moves it to where its key belongs. With QTY 100
    // it lands between rows 5 and 3, and the cursor goes with it, so RecNo, counted from 1, is 4.
    ds.Append();
    ds.FieldByName("ID").SetValue(6);
    ds.FieldByName("QTY").SetValue(100);
    ds.Post();
    EXPECT_EQ(ids(ds), (std::vector<int>{2, 1, 5, 6, 3, 4}));
    EXPECT_EQ(ds.RecNo(), 4);
}

TEST(Index, UniqueIndexRefusesTheDuplicatePost) {
    DataSet ds;
    ds.FieldDefs() = {MakeFieldDef("PRODKEY", FieldType::Integer), MakeFieldDef("LOCKEY", FieldType::Integer),
                      MakeFieldDef("CODE", FieldType::String, 5)};
    ds.CreateDataSet();
    // Uniqueness covers the combination of fields: (1, 1) and (1, 2) share a PRODKEY and may both
    // exist.
    ds.AddIndex("uq", "PRODKEY;LOCKEY", ixUnique);
    ds.AddIndex("uqCode", "CODE", ixUnique | ixCaseInsensitive);
    ds.AppendRecord({1, 1, "a"});
    ds.AppendRecord({1, 2, "b"});
    ds.Append();
    ds.FieldByName("PRODKEY").SetValue(1);
    ds.FieldByName("LOCKEY").SetValue(2);
    ds.FieldByName("CODE").SetValue("c");
    try {
        // The pair (1, 2) is already taken by the second row. CODE is new, so the compound index
        // alone causes the refusal.
        ds.Post();
        ADD_FAILURE() << "duplicate accepted";
    } catch (const DataSetError &e) {
        EXPECT_TRUE(e.message().startsWith("Key violation")) << e.what();
    }
    EXPECT_EQ(ds.State(), DataSetState::Insert);  // still editing, nothing stored
    // The values entered before the failed Post are still in the edit buffer, so correcting one
    // field is enough to post the row.
    ds.FieldByName("LOCKEY").SetValue(3);
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 3);

    ds.Edit();  // editing a row into its own key is fine, into another's is not
    ds.FieldByName("LOCKEY").SetValue(3);
    ds.Post();
    ds.Edit();
    // The code "A" equals the first row's "a" because uqCode ignores case.
    ds.FieldByName("CODE").SetValue("A");
    EXPECT_THROW(ds.Post(), DataSetError);
    // The refused Post leaves the row in edit. Cancel discards the "A" before the next steps touch
    // the index and the cursor.
    ds.Cancel();
    // PRODKEY is 1 in each of the three rows, so existing data already breaks the rule and the
    // index cannot be added.
    EXPECT_THROW(ds.AddIndex("dupAlready", "PRODKEY", ixUnique), DataSetError);

    // A deleted row frees its key.
    ds.Locate("CODE", "a");
    ds.Delete();
    ds.AppendRecord({1, 1, "a"});
    EXPECT_EQ(ds.RecordCount(), 3);
}

TEST(Aggregates, KeptCurrentThroughEditsFiltersAndDeletes) {
    DataSet ds;
    ds.AddField(MakeFieldDef("ID", FieldType::Integer));
    ds.AddField(MakeFieldDef("AMT", FieldType::Currency));
    ds.AddField(MakeFieldDef("N", FieldType::Integer));
    // The references are taken before CreateDataSet and read until the end of the test, so the
    // field objects must outlive both that call and later recalculations.
    Field &sum = ds.AddAggregateField("TOTAL", "SUM(AMT)");
    Field &count = ds.AddAggregateField("CNT", "COUNT(*)");
    Field &mx = ds.AddAggregateField("TOP", "max(N)");
    Field &mn = ds.AddAggregateField("LOW", "MIN(N)");
    ds.CreateDataSet();
    ds.SetAggregatesActive(true);
    // Over no rows a sum has no value, whereas a count is 0.
    EXPECT_FALSE(sum.Value().isValid());
    EXPECT_EQ(count.Value().toInt(), 0);
    // Scaled amounts carry four decimals: 15000 is 1.5 and 5001 is 0.5001. Comparing integers
    // keeps the sums exact. The null amount in row 3 adds nothing to SUM, yet COUNT(*) includes
    // the row.
    ds.AppendRecord({1, QVariant::fromValue(Currency::fromScaled(15000)), 3});
    ds.AppendRecord({2, QVariant::fromValue(Currency::fromScaled(5001)), 7});
    ds.AppendRecord({3, QVariant(), 1});
    EXPECT_EQ(sum.AsCurrency().scaled(), 20001);
    EXPECT_EQ(count.AsInteger(), 3);
    EXPECT_EQ(mx.AsInteger(), 7);
    EXPECT_EQ(mn.AsInteger(), 1);
    ds.First();
    ds.Edit();
    // Currency(2) is 20000 scaled, replacing 15000, so the sum becomes 20000 + 5001 = 25001 before
    // Post.
    ds.FieldByName("AMT").SetValue(QVariant::fromValue(Currency(2)));
    EXPECT_EQ(sum.AsCurrency().scaled(), 25001);  // the pending edit counts
    ds.Post();
    // Aggregates cover just the rows that pass the filter. N > 2 hides row 3, so Last lands on row
    // 2, and deleting it leaves row 1 with 20000 and a top of 3.
    ds.SetFilter("N > 2");
    ds.SetFiltered(true);
    EXPECT_EQ(count.AsInteger(), 2);
    ds.Last();
    ds.Delete();
    EXPECT_EQ(sum.AsCurrency().scaled(), 20000);
    EXPECT_EQ(mx.AsInteger(), 3);
    ds.SetAggregatesActive(false);
    EXPECT_FALSE(sum.Value().isValid());
}

TEST(ChangeLog, StatusCancelRevertAndMerge) {
    DataSet ds;
    makeItems(ds);
    EXPECT_EQ(ds.ChangeCount(), 0);
    ds.Edit();
    ds.Post();  // nothing written: no change to log
    EXPECT_EQ(ds.ChangeCount(), 0);
    ds.Locate("ID", 2);
    ds.Edit();
    ds.FieldByName("NAME").SetValue("blueberry");
    ds.Post();
    EXPECT_EQ(ds.GetUpdateStatus(), UpdateStatus::Modified);
    EXPECT_EQ(ds.FieldByName("NAME").OldValue().toString(), "Banana");
    // A second edit of the same row must neither move the old value forward to "blueberry" nor
    // count as another change.
    ds.Edit();
    ds.FieldByName("NAME").SetValue("bilberry");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("NAME").OldValue().toString(), "Banana");  // still the value as read
    ds.Append();
    ds.FieldByName("ID").SetValue(6);
    ds.Post();
    EXPECT_EQ(ds.GetUpdateStatus(), UpdateStatus::Inserted);
    ds.Locate("ID", 4);
    ds.Delete();
    // The count is per row: row 2 modified, though posted twice, row 6 inserted and row 4 deleted.
    EXPECT_EQ(ds.ChangeCount(), 3);
    EXPECT_EQ(ids(ds), (std::vector<int>{1, 2, 3, 5, 6}));

    ds.Locate("ID", 2);
    // Reverting touches the current row alone. The insert and the delete stay in the log, hence 2.
    ds.RevertRecord();
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Banana");
    EXPECT_EQ(ds.GetUpdateStatus(), UpdateStatus::Unmodified);
    EXPECT_EQ(ds.ChangeCount(), 2);

    // Cancelling drops the inserted row 6 and puts the deleted row 4 back in its old place, not at
    // the end.
    ds.CancelUpdates();
    EXPECT_EQ(ids(ds), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(ds.ChangeCount(), 0);

    ds.Locate("ID", 1);
    ds.Edit();
    ds.FieldByName("QTY").SetValue(6);
    ds.Post();
    ds.Locate("ID", 5);
    ds.Delete();
    // Merging makes the present rows the new baseline, so row 5 stays deleted and QTY stays 6 when
    // CancelUpdates runs afterwards.
    ds.MergeChangeLog();
    EXPECT_EQ(ds.ChangeCount(), 0);
    ds.CancelUpdates();  // nothing to go back to any more
    EXPECT_EQ(ids(ds), (std::vector<int>{1, 2, 3, 4}));
    ds.Locate("ID", 1);
    EXPECT_EQ(ds.FieldByName("QTY").AsInteger(), 6);

    // With logging off the edit is still stored, but leaves nothing to count.
    ds.SetLogChanges(false);
    ds.Edit();
    ds.FieldByName("QTY").SetValue(8);
    ds.Post();
    EXPECT_EQ(ds.ChangeCount(), 0);
}

TEST(Clone, SharesRowsButNotTheCursor) {
    DataSet ds;
    makeItems(ds);
    ds.SetIndexFieldNames("NAME");
    DataSet clone;
    clone.CloneCursor(ds, true);
    EXPECT_EQ(ids(clone), (std::vector<int>{1, 2, 3, 4, 5}));  // reset: no index
    clone.Locate("ID", 3);
    clone.Edit();
    clone.FieldByName("QTY").SetValue(121);
    clone.Post();
    // The source has its own cursor, so it must find row 3 itself before it can see the value
    // written through the clone.
    ds.Locate("ID", 3);
    EXPECT_EQ(ds.FieldByName("QTY").AsInteger(), 121);
    EXPECT_EQ(ds.ChangeCount(), 1);  // one change log for both
    ds.Append();
    ds.FieldByName("ID").SetValue(6);
    ds.FieldByName("NAME").SetValue("fig");
    ds.Post();
    EXPECT_EQ(clone.RecordCount(), 6);
    EXPECT_EQ(clone.FieldByName("ID").AsInteger(), 3);  // its cursor stayed
    DataSet kept;
    // Without the reset the clone takes over the source's NAME order and its current row, which is
    // the newly posted 6.
    kept.CloneCursor(ds, false, true);
    EXPECT_EQ(ids(kept), ids(ds));
    EXPECT_EQ(kept.FieldByName("ID").AsInteger(), 6);
}

TEST(MasterDetail, InMemoryDetailShowsTheMasterRowsLinesAndTakesItsKey) {
    DataSet head, lines;
    head.FieldDefs() = {MakeFieldDef("TRAN_CODE", FieldType::Smallint),
                        MakeFieldDef("TRAN_NO", FieldType::Integer)};
    head.CreateDataSet();
    head.AppendRecord({5, 1});
    head.AppendRecord({5, 2});
    lines.FieldDefs() = {MakeFieldDef("TRAN_CODE", FieldType::Smallint),
                         MakeFieldDef("TRAN_NO", FieldType::Integer),
                         MakeFieldDef("SERIAL_NO", FieldType::Smallint)};
    lines.CreateDataSet();
    lines.AppendRecord({5, 1, 1});
    lines.AppendRecord({5, 1, 2});
    lines.AppendRecord({5, 2, 1});
    DataSource dsHead(&head);
    // The index begins with the link fields, so the lines of one master row lie together, and
    // SERIAL_NO orders them within it.
    lines.SetIndexFieldNames("TRAN_CODE;TRAN_NO;SERIAL_NO");
    lines.SetMasterFields("TRAN_CODE;TRAN_NO");
    lines.SetMasterSource(&dsHead);
    head.First();
    EXPECT_EQ(ids(lines, "SERIAL_NO"), (std::vector<int>{1, 2}));
    head.Next();
    EXPECT_EQ(ids(lines, "SERIAL_NO"), (std::vector<int>{1}));
    lines.Append();
    EXPECT_EQ(lines.FieldByName("TRAN_NO").AsInteger(), 2);  // the link fields come from the master
    lines.FieldByName("SERIAL_NO").SetValue(2);
    lines.Post();
    // The master row is still being inserted, yet the detail already follows its pending key (5,
    // 3). No line has that key, so the count is 0, and a line can be posted before its master is.
    head.Append();
    head.FieldByName("TRAN_CODE").SetValue(5);
    head.FieldByName("TRAN_NO").SetValue(3);
    EXPECT_EQ(lines.RecordCount(), 0);
    lines.Append();
    EXPECT_EQ(lines.FieldByName("TRAN_NO").AsInteger(), 3);
    lines.FieldByName("SERIAL_NO").SetValue(1);
    lines.Post();
    head.Post();
    head.First();
    EXPECT_EQ(lines.RecordCount(), 2);
    head.Last();
    EXPECT_EQ(lines.RecordCount(), 1);
    // Without a master the restriction is lifted, showing the three original lines plus the two
    // appended through the link.
    lines.SetMasterSource(nullptr);
    EXPECT_EQ(lines.RecordCount(), 5);
}

TEST(MemTable, FieldsDefinedAtRunTimeAndNestedRows) {
    DataSet prod;
    FieldDef prices = MakeFieldDef("PRICES", FieldType::Nested);
    // The child fields are filled in before prices goes into the list below, which takes the
    // definition as it stands at that point.
    prices.children = {MakeFieldDef("PTYPEKEY", FieldType::Integer), MakeFieldDef("PRICE", FieldType::Float)};
    prod.FieldDefs() = {MakeFieldDef("PRODKEY", FieldType::Integer),
                        MakeFieldDef("PRODCODE1", FieldType::String, 20), prices};
    prod.CreateDataSet();
    // The pointer is fetched once and used throughout: the same nested DataSet shows other rows as
    // the master moves.
    DataSet *nested = prod.FieldByName("PRICES").NestedDataSet();
    ASSERT_NE(nested, nullptr);
    prod.AppendRecord({1, "P1"});
    nested->AppendRecord({1, 9.5});  // puts the master into edit
    nested->AppendRecord({2, 8.0});
    prod.Post();
    prod.AppendRecord({2, "P2"});
    EXPECT_EQ(nested->RecordCount(), 0);
    prod.First();
    EXPECT_EQ(nested->RecordCount(), 2);
    EXPECT_EQ(nested->Lookup("PTYPEKEY", 2, "PRICE").toDouble(), 8.0);

    // Nested changes belong to the master's edit: cancelling it takes them back.
    nested->Last();
    // This removes price type 2 and the next line adds type 3. Both were posted in the nested set,
    // yet the master's Cancel undoes them together and gives back 1 and 2.
    nested->Delete();
    nested->AppendRecord({3, 7.0});
    EXPECT_EQ(prod.State(), DataSetState::Edit);
    prod.Cancel();
    EXPECT_EQ(ids(*nested, "PTYPEKEY"), (std::vector<int>{1, 2}));
    nested->First();
    nested->Edit();
    nested->FieldByName("PRICE").SetValue(9.75);
    // The nested row is posted first, then the master whose edit contains it. Moving away and back
    // afterwards proves that 9.75 was stored with the product row.
    nested->Post();
    prod.Post();
    prod.Last();
    prod.First();
    EXPECT_EQ(nested->FieldByName("PRICE").AsFloat(), 9.75);
}
