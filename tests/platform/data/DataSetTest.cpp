/*
 * Drives datasets through their public calls and checks the events, states and values that result,
 * from editing and navigation to text conversion and the links that keep controls up to date. The
 * event table runs its cases on rows built by makeItems and again on rows read through a Chain,
 * while the other tests build their own dataset in memory. The usual path is to bring a dataset
 * into some state, attach a recorder, act, and compare the recorded sequence with the expected
 * one. A recorder keeps what it heard until it is cleared, so a step inserted before a check
 * changes what that check sees.
 */
#include "DataTestDb.h"
#include "platform/data/DataSetScopes.h"
#include "platform/data/DataSource.h"

#include <functional>

namespace {

// One row of the event table. setup may be null, meaning the case starts from the freshly opened
// rows; action is called without a check and must be set. expected holds the event names in firing
// order, separated by single spaces, and an empty text means that no event may fire.
struct EventCase {
    // Becomes part of the generated test name, so it must stay unique after spaces and punctuation
    // have turned into underscores.
    const char *name;
    std::function<void(DataSet &)> setup;  // before the log starts
    std::function<void(DataSet &)> action;
    const char *expected;
};

// The cases start on the first row of either source, where Next has a row to go to, ID 3 exists
// and ID 42 does not. BeforeScroll without AfterScroll marks a move that was tried but led
// nowhere, as at the last row or for a key not found. The open case picks Open or CreateDataSet by
// whether the dataset has a provider.
const EventCase kEventCases[] = {
    {"append", nullptr, [](DataSet &d) { d.Append(); },
     "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll"},
    {"insert", nullptr, [](DataSet &d) { d.Insert(); },
     "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll"},
    {"post a new record",
     [](DataSet &d) {
         // The append happens in the setup, so its insert events stay out of the log and just the
         // two post events remain.
         d.Append();
         d.FieldByName("ID").SetValue(9);
     },
     [](DataSet &d) { d.Post(); }, "BeforePost AfterPost"},
    {"edit", nullptr, [](DataSet &d) { d.Edit(); }, "BeforeEdit AfterEdit"},
    {"edit twice fires once", [](DataSet &d) { d.Edit(); }, [](DataSet &d) { d.Edit(); }, ""},
    {"post an edit",
     [](DataSet &d) {
         d.Edit();
         d.FieldByName("NAME").SetValue("x");
     },
     [](DataSet &d) { d.Post(); }, "BeforePost AfterPost"},
    {"post while browsing", nullptr, [](DataSet &d) { d.Post(); }, ""},
    {"cancel an edit", [](DataSet &d) { d.Edit(); }, [](DataSet &d) { d.Cancel(); },
     "BeforeCancel AfterCancel"},
    {"cancel an insert", [](DataSet &d) { d.Insert(); }, [](DataSet &d) { d.Cancel(); },
     "BeforeCancel BeforeScroll AfterCancel AfterScroll"},
    {"delete", nullptr, [](DataSet &d) { d.Delete(); }, "BeforeDelete BeforeScroll AfterDelete AfterScroll"},
    {"delete while inserting cancels", [](DataSet &d) { d.Append(); }, [](DataSet &d) { d.Delete(); },
     "BeforeCancel BeforeScroll AfterCancel AfterScroll"},
    {"next", nullptr, [](DataSet &d) { d.Next(); }, "BeforeScroll AfterScroll"},
    {"next at the end", [](DataSet &d) { d.Last(); }, [](DataSet &d) { d.Next(); }, "BeforeScroll"},
    {"moving posts a changed edit",
     [](DataSet &d) {
         // The written value decides the outcome: with it, Next posts the edit before moving; in
         // the following case nothing was written, and Next cancels instead.
         d.Edit();
         d.FieldByName("NAME").SetValue("x");
     },
     [](DataSet &d) { d.Next(); }, "BeforePost AfterPost BeforeScroll AfterScroll"},
    {"moving cancels an unchanged edit", [](DataSet &d) { d.Edit(); }, [](DataSet &d) { d.Next(); },
     "BeforeCancel AfterCancel BeforeScroll AfterScroll"},
    {"insert while editing posts first",
     [](DataSet &d) {
         // Leaves a changed edit open. Append must finish that post, AfterPost included, before
         // BeforeInsert announces the new record.
         d.Edit();
         d.FieldByName("NAME").SetValue("x");
     },
     [](DataSet &d) { d.Append(); },
     "BeforePost AfterPost BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll"},
    {"locate", nullptr, [](DataSet &d) { d.Locate("ID", 3); }, "BeforeScroll AfterScroll"},
    {"locate not found", nullptr, [](DataSet &d) { d.Locate("ID", 42); }, "BeforeScroll"},
    {"close", nullptr, [](DataSet &d) { d.Close(); }, "BeforeClose AfterClose"},
    {"open", [](DataSet &d) { d.Close(); },
     [](DataSet &d) { d.GetProvider() ? d.Open() : d.CreateDataSet(); }, "BeforeOpen AfterOpen AfterScroll"},
};

// The same table runs on rows made in memory and on rows read from the database.
enum class Source { Memory, Database };

// Pairs a case with a source, so both kinds of dataset are held to the same expected text.
class EventOrder : public ::testing::TestWithParam<std::tuple<EventCase, Source>> {};

TEST_P(EventOrder, FiresInTheOrderTheRulesRelyOn) {
    const auto &[c, source] = GetParam();
    // Declared outside the branch because ds points into it until the end of the test, and left
    // empty for the memory runs, which then never touch the database.
    std::unique_ptr<Chain> chain;
    DataSet memory;
    DataSet *ds = &memory;
    if (source == Source::Memory) {
        makeItems(memory);
    } else {
        // Earlier tests may have changed the stored rows, so they are put back before Open reads
        // them.
        db().reset();
        chain = std::make_unique<Chain>("SELECT * FROM ITEMS ORDER BY ID", UpdateMode::WhereKeyOnly);
        ds = &chain->cds;
        ds->Open();
    }
    // Calling an empty std::function throws, hence the test for a null setup.
    if (c.setup)
        c.setup(*ds);
    // Attached after the opening and the setup, so the log holds the events of the action alone.
    EventLog log;
    log.attach(*ds);
    c.action(*ds);
    EXPECT_EQ(log.joined(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, EventOrder,
                         ::testing::Combine(::testing::ValuesIn(kEventCases),
                                            ::testing::Values(Source::Memory, Source::Database)),
                         [](const auto &info) {
                             // GoogleTest takes letters, digits and underscores in a parameter
                             // name. The case "edit an x" would become edit_an_x_memory for one
                             // source and edit_an_x_database for the other; without the suffix the
                             // two would clash.
                             std::string n = std::get<0>(info.param).name;
                             // isalnum is undefined for negative values, which a plain char may
                             // hold, so the character is cast to unsigned char first.
                             for (char &ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n + (std::get<1>(info.param) == Source::Memory ? "_memory" : "_database");
                         });

}  // namespace

// With no row to edit, Edit takes the path of an insert: the state becomes Insert, the events
// match those of the insert case in the table, and BeforeEdit does not fire.
TEST(DataSet, EditOnAnEmptyDataSetInserts) {
    DataSet ds;
    ds.FieldDefs() = {MakeFieldDef("ID", FieldType::Integer)};
    ds.CreateDataSet();
    EventLog log;
    log.attach(ds);
    ds.Edit();
    EXPECT_EQ(ds.State(), DataSetState::Insert);
    EXPECT_EQ(log.joined(), "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll");
}

// A field is found by its name in any case, also after the fields were made again in another order or
// without it: a name found once is no promise of where, or whether, it stands later.
TEST(DataSet, FieldsAreFoundByNameWhereTheyStandNow) {
    DataSet ds;
    ds.FieldDefs() = {MakeFieldDef("ID", FieldType::Integer), MakeFieldDef("NAME", FieldType::String, 10),
                      MakeFieldDef("QTY", FieldType::Float)};
    ds.CreateDataSet();
    EXPECT_EQ(ds.FieldByName("qty").Index(), 2);
    EXPECT_EQ(ds.FindField("Name"), &ds.FieldByName("NAME"));
    // Closing and clearing drop the first set of fields, so that CreateDataSet builds new ones
    // from the second list.
    ds.Close();
    ds.ClearFields();
    ds.FieldDefs() = {MakeFieldDef("QTY", FieldType::Float), MakeFieldDef("ID", FieldType::Integer)};
    ds.CreateDataSet();
    // QTY has gone from index 2 to 0 and NAME no longer exists. The same spellings were looked up
    // before the change, so an answer remembered from the first layout would show here.
    EXPECT_EQ(ds.FieldByName("qty").Index(), 0);
    EXPECT_EQ(ds.FieldByName("ID").Index(), 1);
    // The two lookups differ on a missing name: FindField returns null, FieldByName throws.
    EXPECT_EQ(ds.FindField("Name"), nullptr);
    EXPECT_EQ(ds.FindField("NAME"), nullptr);
    EXPECT_THROW(ds.FieldByName("NAME"), DataSetError);
}

// Takes one handler through being attached, detached, put back and suspended. posts reaches 1 with
// the first Post, stays there through the detached and the suspended one, and reaches 2 with the
// last.
TEST(DataSet, DetachedHandlerStaysSilentAndCanBePutBack) {
    DataSet ds;
    makeItems(ds);
    int posts = 0;
    // Kept in a variable so that the same handler can be assigned again after the slot was
    // emptied.
    auto handler = [&posts](DataSet &) { ++posts; };
    ds.BeforePost = handler;

    ds.Edit();
    ds.FieldByName("NAME").SetValue("a");
    ds.Post();
    EXPECT_EQ(posts, 1);

    ds.BeforePost = nullptr;  // detached
    ds.Edit();
    ds.FieldByName("NAME").SetValue("b");
    ds.Post();
    EXPECT_EQ(posts, 1);

    ds.BeforePost = handler;  // back
    {
        // Empties the slot for the length of the block; its destructor puts the handler back.
        EventSuspend<DataSet::Event> off(ds.BeforePost);
        ds.Edit();
        ds.FieldByName("NAME").SetValue("c");
        ds.Post();
        EXPECT_FALSE(ds.BeforePost);
    }
    EXPECT_EQ(posts, 1);
    // EventSuspend puts the handler back also when the block ends by an error.
    try {
        // The error leaves the block at once, so only the destructor run by the unwinding can
        // restore the handler. The Post after the catch proves that it did.
        EventSuspend<DataSet::Event> off(ds.BeforePost);
        throw std::runtime_error("boom");
    } catch (const std::runtime_error &) {
    }
    ds.Edit();
    ds.FieldByName("NAME").SetValue("d");
    ds.Post();
    EXPECT_EQ(posts, 2);

    // Field events detach the same way.
    Field &qty = ds.FieldByName("QTY");
    int changes = 0;
    qty.OnChange = [&changes](Field &) { ++changes; };
    ds.Edit();
    // Of the writes 1, 2 and 3 the middle one falls into the suspension, so changes ends at 2.
    qty.SetValue(1);
    {
        EventSuspend<std::function<void(Field &)>> off(qty.OnChange);
        qty.SetValue(2);
    }
    qty.SetValue(3);
    ds.Post();
    EXPECT_EQ(changes, 2);
}

// OnValidate runs while the field already shows the new value. If it throws, SetValue passes the
// error on and the old value returns, except where the handler wrote a value itself before
// throwing.
TEST(DataSet, RefusedValidationKeepsTheOldValueUnlessTheHandlerWroteOne) {
    DataSet ds;
    makeItems(ds);
    Field &qty = ds.FieldByName("QTY");
    qty.OnValidate = [](Field &f) {
        if (f.AsInteger() < 0)
            throw DataSetError("Cannot accept negative amount");
        if (f.AsInteger() > 1000) {
            // A write to the field from inside its own rule runs the rule again, so the rule is
            // switched off around the write of 0. The scope ends with the throw, which puts the
            // rule back for later writes.
            EventSuspend<std::function<void(Field &)>> self(f.OnValidate);
            f.SetValue(0);
            throw DataSetError("Too much");
        }
    };
    int changes = 0;
    qty.OnChange = [&changes](Field &) { ++changes; };
    ds.Edit();
    // Row 1 holds 5. The refused -1 leaves that 5, fires no OnChange and keeps the dataset in
    // Edit, so the user could go on typing.
    EXPECT_THROW(qty.SetValue(-1), DataSetError);
    EXPECT_EQ(qty.AsInteger(), 5);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(ds.State(), DataSetState::Edit);
    // 5000 is over the limit of 1000: the handler writes 0, which counts as a change, and then
    // throws. SetValue must not bring back the 5 over that 0.
    EXPECT_THROW(qty.SetValue(5000), DataSetError);
    EXPECT_EQ(qty.AsInteger(), 0);  // the handler's own write stands
    qty.SetValue(7);
    EXPECT_EQ(changes, 2);  // the handler's write and this one
    ds.Post();
    EXPECT_EQ(qty.AsInteger(), 7);
}

// A rule sees the value its write replaces, also when it writes its own field; outside a rule there is none.
TEST(DataSet, AValidateRuleSeesTheValueItsWriteReplaces) {
    DataSet ds;
    makeItems(ds);
    Field &qty = ds.FieldByName("QTY");
    QList<QVariant> seen;
    qty.OnValidate = [&seen](Field &f) {
        seen << f.PriorValue();
        // Matches 9 alone, so the nested run for the value 8 does not write again and the
        // recursion ends there.
        if (f.AsInteger() == 9) {
            f.SetValue(8);  // the rule's own write sees 9 replaced
            seen << f.PriorValue();
        }
    };
    ds.Edit();
    qty.SetValue(6);
    qty.SetValue(9);
    // Writing 6 over 5 records 5, and writing 9 over 6 records 6. The rule's own write of 8 runs
    // it again and records 9; back in the outer run the prior value is 6 once more, so a nested
    // write must restore what it displaced.
    EXPECT_EQ(seen, (QList<QVariant>{qint64(5), qint64(6), qint64(9), qint64(6)}));
    EXPECT_EQ(qty.AsInteger(), 8);
    EXPECT_FALSE(qty.PriorValue().isValid());
    ds.Cancel();
}

TEST(DataSet, FieldRulesAndStates) {
    DataSet ds;
    // The last argument makes ID required, which is why the first Post below fails.
    ds.FieldDefs() = {MakeFieldDef("ID", FieldType::Integer, 0, true),
                      MakeFieldDef("CODE", FieldType::String, 3), MakeFieldDef("AMT", FieldType::Currency),
                      MakeFieldDef("N", FieldType::Smallint)};
    ds.CreateDataSet();
    EXPECT_THROW(ds.FieldByName("ID").SetValue(1), DataSetError);  // browsing
    ds.Append();
    EXPECT_THROW(ds.Post(), DataSetError);  // ID is required
    // A refused Post leaves the record in Insert, so the writes that follow still fill the same
    // new row.
    EXPECT_EQ(ds.State(), DataSetState::Insert);
    ds.FieldByName("ID").SetAsString("12");
    ds.FieldByName("CODE").SetValue("ABCDE");  // cut to the size
    ds.FieldByName("AMT").SetAsFloat(1.00005);
    // 70000 does not fit a 16-bit integer, whose largest value is 32767. It is refused rather than
    // cut like the text above, and N is still null after the Post.
    EXPECT_THROW(ds.FieldByName("N").SetValue(70000), DataSetError);
    // The text is no number, so the write throws and ID keeps the 12 set before.
    EXPECT_THROW(ds.FieldByName("ID").SetAsString("x1"), DataSetError);
    ds.Post();
    EXPECT_EQ(ds.FieldByName("ID").Value(), QVariant(qint64(12)));
    EXPECT_EQ(ds.FieldByName("CODE").AsString(), "ABC");
    // scaled() counts ten-thousandths, so 10001 stands for 1.0001.
    EXPECT_EQ(ds.FieldByName("AMT").AsCurrency().scaled(),
              10001);  // 1.00005 lies just above the half in binary
    EXPECT_TRUE(ds.FieldByName("N").IsNull());
    // A read-only field refuses its own writes while the dataset may still enter Edit. The flag on
    // the dataset, set further down, already refuses Edit and Delete.
    ds.FieldByName("CODE").SetReadOnly(true);
    ds.Edit();
    EXPECT_THROW(ds.FieldByName("CODE").SetValue("Z"), DataSetError);
    ds.Cancel();
    ds.SetReadOnly(true);
    EXPECT_THROW(ds.Edit(), DataSetError);
    EXPECT_THROW(ds.Delete(), DataSetError);
}

TEST(DataSet, NavigationBofEofRecNoAndBookmarks) {
    DataSet ds;
    makeItems(ds);
    EXPECT_TRUE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 1);
    int seen = 0;
    // Eof turns true when Next finds no further row, not on reaching the last one. The body
    // therefore runs for all five rows, and the dataset still stands on row 5 afterwards.
    for (ds.First(); !ds.Eof(); ds.Next()) ++seen;
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(ds.RecNo(), 5);
    // MoveBy returns the distance really moved: from row 5, ten steps back stop at row 1, which
    // gives -4.
    EXPECT_EQ(ds.MoveBy(-10), -4);
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.MoveBy(2), 2);
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 3);
    // The bookmark stands for the row with ID 3, not for position 3. Once that row is deleted the
    // bookmark is invalid, although the row with ID 4 now has its position.
    const Bookmark b = ds.GetBookmark();
    ds.Last();
    ds.GotoBookmark(b);
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 3);
    ds.Delete();
    EXPECT_FALSE(ds.BookmarkValid(b));
    EXPECT_THROW(ds.GotoBookmark(b), DataSetError);
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 4);  // the next row takes the place
    // The rows are now 1, 2, 4 and 5. Going to the first one makes Insert place ID 0 ahead of it.
    ds.SetRecNo(1);
    ds.Insert();
    ds.FieldByName("ID").SetValue(0);
    ds.Post();
    EXPECT_EQ(ids(ds), (std::vector<int>{0, 1, 2, 4, 5}));  // inserted before the current row

    DataSet empty;
    empty.FieldDefs() = {MakeFieldDef("ID", FieldType::Integer)};
    empty.CreateDataSet();
    // Without rows both ends are reached at once. RecNo counts from 1, so 0 means that there is no
    // current row.
    EXPECT_TRUE(empty.Bof() && empty.Eof());
    EXPECT_EQ(empty.RecNo(), 0);
    EXPECT_THROW(empty.Delete(), DataSetError);
}

TEST(DataSet, LocateAndLookup) {
    DataSet ds;
    makeItems(ds);
    // The stored name is "Banana", and a plain search respects case.
    EXPECT_FALSE(ds.Locate("NAME", "banana"));
    EXPECT_TRUE(ds.Locate("NAME", "banana", loCaseInsensitive));
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 2);
    // With loPartialKey the start of a text is enough: "ch" finds "cherry".
    EXPECT_TRUE(ds.Locate("NAME", "ch", loPartialKey));
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 3);
    EXPECT_TRUE(ds.Locate("ID;QTY", QVariantList{2, QVariant()}));  // a null key matches a null value
    EXPECT_TRUE(ds.Locate("ID", "5"));                              // converted to the field's type
    // A key that cannot be converted to the field's type counts as not found instead of raising an
    // error.
    EXPECT_FALSE(ds.Locate("ID", "x"));
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 5);  // not moved
    EXPECT_EQ(ds.Lookup("ID", 3, "NAME").toString(), "cherry");
    // One result field gives a plain value, several give a list in the order named, and a key
    // without a match gives an invalid QVariant.
    EXPECT_EQ(ds.Lookup("ID", 3, "NAME;QTY").toList(), (QVariantList{"cherry", qint64(120)}));
    EXPECT_FALSE(ds.Lookup("ID", 42, "NAME").isValid());
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 5);  // Lookup does not move either
}

TEST(DataSet, CalculatedAndLookupFieldsFollowTheActiveRecord) {
    // Declared before ds, and so destroyed after it, because the lookup field of ds keeps pointing
    // at this dataset.
    DataSet units;
    units.FieldDefs() = {MakeFieldDef("UID", FieldType::Integer),
                         MakeFieldDef("UNAME", FieldType::String, 10)};
    units.CreateDataSet();
    units.AppendRecord({1, "kg"});
    units.AppendRecord({2, "box"});

    DataSet ds;
    ds.AddField(MakeFieldDef("ID", FieldType::Integer));
    ds.AddField(MakeFieldDef("QTY", FieldType::Integer));
    ds.AddField(MakeFieldDef("UID", FieldType::Integer));
    ds.AddCalcField("DOUBLE", FieldType::Integer);
    // UNIT shows the UNAME of the units row whose UID equals the UID of the active row: 1 gives
    // "kg", 2 gives "box".
    ds.AddLookupField("UNIT", FieldType::String, 10, &units, "UID", "UID", "UNAME");
    int calcs = 0;
    // The handler reads data fields of the active row and may write calculated ones. The attempt
    // to write QTY in here must throw, even though DOUBLE accepts its value.
    ds.OnCalcFields = [&calcs](DataSet &d) {
        ++calcs;
        d.FieldByName("DOUBLE").SetValue(d.FieldByName("QTY").AsInteger() * 2);
        EXPECT_THROW(d.FieldByName("QTY").SetValue(0), DataSetError);  // data fields stay as they are
    };
    ds.CreateDataSet();
    // The values fill the data fields in order, here ID, QTY and UID; DOUBLE and UNIT take none.
    ds.AppendRecord({1, 3, 1});
    ds.AppendRecord({2, 4, 2});
    ds.First();
    EXPECT_EQ(ds.FieldByName("DOUBLE").AsInteger(), 6);
    EXPECT_EQ(ds.FieldByName("UNIT").AsString(), "kg");
    ds.Next();
    EXPECT_EQ(ds.FieldByName("DOUBLE").AsInteger(), 8);
    EXPECT_EQ(ds.FieldByName("UNIT").AsString(), "box");
    ds.Edit();
    // The new QTY of 10 makes DOUBLE 20 before any Post. Cancel brings back the QTY of 4, and
    // DOUBLE has to follow it to 8.
    ds.FieldByName("QTY").SetValue(10);
    EXPECT_EQ(ds.FieldByName("DOUBLE").AsInteger(), 20);  // recalculated while editing
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("DOUBLE").AsInteger(), 8);
    // Reads row 1, where QTY is 3, while row 2 stays the active one.
    EXPECT_EQ(ds.ValueAt(1, ds.FieldByName("DOUBLE")).toInt(), 6);
    // Outside OnCalcFields a calculated field refuses to be written.
    EXPECT_THROW(ds.FieldByName("DOUBLE").SetValue(1), DataSetError);
    // How often the handler runs is left open; the test asks just that it ran.
    EXPECT_GT(calcs, 0);
}

TEST(DataSet, TextFormatsAndTextEvents) {
    DataSet ds;
    ds.FieldDefs() = {MakeFieldDef("AMT", FieldType::Float), MakeFieldDef("DAY", FieldType::Date),
                      MakeFieldDef("FLAG", FieldType::String, 1)};
    ds.CreateDataSet();
    ds.AppendRecord({-1234.567, QDate(2024, 7, 5), "Y"});
    Field &amt = ds.FieldByName("AMT");
    // Semicolons split a format into parts for positive, negative and zero values. -3 takes the
    // second part of its format and prints "(3.00)" with no minus sign, and 0 takes the third and
    // prints the quoted text. An empty format gives the plain number.
    struct Case {
        const char *format;
        double value;
        const char *text;
    } cases[] = {
        {"#,##0.00", -1234.567, "-1,234.57"},
        {"0.00", 0.5, "0.50"},
        {"#,##0.00;(#,##0.00)", -3, "(3.00)"},
        {"0.###", 2.5, "2.5"},
        {"#,##0", 1234567, "1,234,567"},
        {"0.00;-0.00;'nil'", 0, "nil"},
        {"", 0.1, "0.1"},
        {"#,##0.000", 25.5875, "25.588"},  // the half rounds away, though its binary value is below it
        {"#,##0.000;(#,##0.000)", -25.5875, "(25.588)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromLatin1(c.format), c.value), QString::fromLatin1(c.text))
            << c.format;
    amt.SetDisplayFormat("#,##0.00");
    EXPECT_EQ(amt.DisplayText(), "-1,234.57");
    ds.FieldByName("DAY").SetDisplayFormat("dd/mm/yyyy");
    EXPECT_EQ(ds.FieldByName("DAY").DisplayText(), "05/07/2024");
    // mmm is the month's short name and nn the minutes, as mm already means the month. The am/pm
    // part turns hh to the twelve-hour clock, so 15:04 prints as 03:04 pm.
    EXPECT_EQ(FormatDateTime("mmm yyyy hh:nn am/pm", QDateTime(QDate(2024, 7, 5), QTime(15, 4))),
              "Jul 2024 03:04 pm");

    Field &flag = ds.FieldByName("FLAG");
    // display is true for DisplayText and false for Text, so a grid can show "Yes" while an editor
    // works on the stored "Y".
    flag.OnGetText = [](Field &f, QString &text, bool display) {
        text = display ? (f.AsString() == "Y" ? "Yes" : "No") : f.AsString();
    };
    // Stores a single letter, as FLAG holds one character: "No way" does not start with Y and
    // becomes "N".
    flag.OnSetText = [](Field &f, const QString &text) { f.SetValue(text.startsWith('Y') ? "Y" : "N"); };
    EXPECT_EQ(flag.DisplayText(), "Yes");
    EXPECT_EQ(flag.Text(), "Y");
    ds.Edit();
    flag.SetText("No way");
    ds.Post();
    EXPECT_EQ(flag.AsString(), "N");
}

// A figure typed into a field that takes its figures in some decimals is rounded there, half away from zero,
// whatever the field's type; text that is no figure is refused as before, a blank empties the field.
TEST(DataSet, TypedFiguresAreTakenInTheFieldsDecimals) {
    DataSet ds;
    ds.FieldDefs() = {MakeFieldDef("QTY", FieldType::Float), MakeFieldDef("AMT", FieldType::Currency)};
    ds.CreateDataSet();
    ds.AppendRecord({1.0, 1.0});
    // The cases share one row, each writing over the value left by the one before.
    struct Case {
        const char *field;
        // 0 rounds to whole numbers, so -2.5 becomes -3; -1 sets no limit and keeps 1.23456 as
        // typed.
        int decimals;
        // Blanks around the figure and commas between its groups are accepted: " 1,234.5675 " at
        // three decimals is stored as 1234.568.
        const char *typed;
        double stored;
    } cases[] = {
        {"QTY", 3, "1.23456", 1.235},       {"QTY", 3, " 1,234.5675 ", 1234.568},
        {"QTY", 2, "2.345", 2.35},          {"QTY", 0, "-2.5", -3},
        {"QTY", -1, "1.23456", 1.23456},    {"AMT", 2, "0.125", 0.13},
        {"AMT", 2, "-1,000.005", -1000.01}, {"AMT", 0, "7", 7},
    };
    for (const Case &c : cases) {
        Field &f = ds.FieldByName(QLatin1String(c.field));
        f.SetTypedDecimals(c.decimals);
        ds.Edit();
        f.SetText(QLatin1String(c.typed));
        ds.Post();
        EXPECT_DOUBLE_EQ(f.AsFloat(), c.stored) << c.field << " " << c.typed << " at " << c.decimals;
    }
    Field &qty = ds.FieldByName("QTY");
    qty.SetTypedDecimals(3);
    ds.Edit();
    // The refused text must leave the dataset in Edit, or the next SetText could not empty the
    // field.
    EXPECT_ANY_THROW(qty.SetText("two"));
    qty.SetText("  ");
    EXPECT_TRUE(qty.IsNull());
    ds.Cancel();
}

namespace {
// Takes the place of a bound control. It notes events in order of arrival without the field they
// concern, and counts the ends of holds separately, since those do not come as events.
struct RecordingLink : DataLink {
    std::vector<DataEvent> events;
    int holdsEnded = 0;
    void DataEventFired(DataEvent e, Field *) override { events.push_back(e); }
    void HoldEnded() override { ++holdsEnded; }
};
}  // namespace

TEST(DataSet, DataSourceTellsBoundControlsAndPausesWhileDisabled) {
    DataSet ds;
    makeItems(ds);
    DataSource src(&ds);
    RecordingLink link;
    link.SetSource(&src);
    int stateChanges = 0, dataChanges = 0;
    src.OnStateChange = [&](DataSource &) { ++stateChanges; };
    src.OnDataChange = [&](DataSource &, Field *) { ++dataChanges; };

    src.Edit();
    ds.FieldByName("NAME").SetValue("z");
    ds.Post();
    ds.Next();
    // Edit gives StateChanged and the write RecordChanged. Post first asks for pending text with
    // UpdateData, then gives StateChanged and DataSetChanged, and Next gives Scrolled.
    EXPECT_EQ(link.events, (std::vector<DataEvent>{DataEvent::StateChanged, DataEvent::RecordChanged,
                                                   DataEvent::UpdateData, DataEvent::StateChanged,
                                                   DataEvent::DataSetChanged, DataEvent::Scrolled}));
    // The handlers share out the same six events: two state changes here, and the record change,
    // dataset change and scroll in dataChanges. UpdateData goes to neither.
    EXPECT_EQ(stateChanges, 2);
    EXPECT_EQ(dataChanges, 3);

    link.events.clear();
    ds.DisableControls();
    for (ds.First(); !ds.Eof(); ds.Next()) {
    }
    EXPECT_TRUE(link.events.empty());
    ds.EnableControls();
    // However many moves were made while disabled, the link hears these two events once on
    // EnableControls.
    EXPECT_EQ(link.events, (std::vector<DataEvent>{DataEvent::StateChanged, DataEvent::DataSetChanged}));
}

// A held source keeps its editors' links waiting: they hear a pending text asked for before the post and,
// once the last hold ends, one DataSetChanged; the other links and the handlers hear every step.
TEST(DataSet, HeldSourceTellsWaitingLinksOnceAtTheEnd) {
    DataSet ds;
    makeItems(ds);
    DataSource src(&ds);
    RecordingLink editor, follower;
    editor.SetSource(&src);
    // Marks this link as one that waits during a hold; follower keeps the default and hears events
    // as they happen.
    editor.SetWaitsOnHold(true);
    follower.SetSource(&src);
    int stateChanges = 0;
    src.OnStateChange = [&](DataSource &) { ++stateChanges; };

    {
        // Starts a hold on the source and ends it when the block is left.
        dsutil::ShownAtEnd outer{&src};
        src.Hold();  // a nested hold: the outer one's end tells
        src.Edit();
        ds.FieldByName("NAME").SetValue("z");
        ds.Post();
        ds.Next();
        src.Resume();
        // The inner Resume has run, but the outer hold still stands, so the editor has heard no
        // more than the request for its text.
        EXPECT_EQ(editor.events, std::vector<DataEvent>{DataEvent::UpdateData});
        EXPECT_EQ(follower.holdsEnded, 0);
    }
    EXPECT_EQ(editor.events, (std::vector<DataEvent>{DataEvent::UpdateData, DataEvent::DataSetChanged}));
    // The link that heard every step is told the end, to do then what it put off.
    EXPECT_EQ(follower.holdsEnded, 1);
    EXPECT_EQ(editor.holdsEnded, 0);
    EXPECT_EQ(follower.events, (std::vector<DataEvent>{DataEvent::StateChanged, DataEvent::RecordChanged,
                                                       DataEvent::UpdateData, DataEvent::StateChanged,
                                                       DataEvent::DataSetChanged, DataEvent::Scrolled}));
    EXPECT_EQ(stateChanges, 2);

    // Nothing withheld, nothing told; an error leaving the scope still ends the hold.
    editor.events.clear();
    { dsutil::ShownAtEnd quiet{&src}; }
    EXPECT_TRUE(editor.events.empty());
    try {
        dsutil::ShownAtEnd failing{&src};
        ds.Next();
        throw std::runtime_error("refused");
    } catch (const std::runtime_error &) {
    }
    // The move made before the error was withheld, so ending the hold during the unwinding still
    // reports it.
    EXPECT_EQ(editor.events, std::vector<DataEvent>{DataEvent::DataSetChanged});
    // The three are outer, quiet and failing; the nested Hold and Resume pair adds none.
    EXPECT_EQ(follower.holdsEnded, 3);  // each hold's end, withheld or not
    // With no hold left, the editor hears the move itself again, as Scrolled.
    ds.Next();
    EXPECT_EQ(editor.events, (std::vector<DataEvent>{DataEvent::DataSetChanged, DataEvent::Scrolled}));
}

// A field's display settings redraw its controls when they change, and only then: a screen that sets them
// again on every document shown does not reload every bound editor and grid each time.
TEST(DataSet, DisplaySettingsTellTheControlsOnlyWhenTheyChange) {
    DataSet ds;
    makeItems(ds);
    DataSource src(&ds);
    RecordingLink link;
    link.SetSource(&src);
    Field &name = ds.FieldByName("NAME");
    const std::vector<DataEvent> once{DataEvent::LayoutChanged};
    const std::vector<DataEvent> none;
    // The order matters: a "same" or "again" case repeats the setting made just before it and
    // expects silence for that reason.
    const struct {
        const char *what;
        std::function<void()> change;
        std::vector<DataEvent> events;
    } cases[] = {
        {"a new format", [&] { name.SetDisplayFormat(QStringLiteral("#,##0.00")); }, once},
        {"the same format", [&] { name.SetDisplayFormat(QStringLiteral("#,##0.00")); }, none},
        {"another format", [&] { name.SetDisplayFormat(QStringLiteral("0.000")); }, once},
        {"a new label", [&] { name.SetDisplayLabel(QStringLiteral("Item")); }, once},
        {"the same label", [&] { name.SetDisplayLabel(QStringLiteral("Item")); }, none},
        {"hidden", [&] { name.SetVisible(false); }, once},
        {"hidden again", [&] { name.SetVisible(false); }, none},
    };
    for (const auto &c : cases) {
        // Drops the events of the case before, so that each change is compared on its own.
        link.events.clear();
        c.change();
        EXPECT_EQ(link.events, c.events) << c.what;
    }
    EXPECT_EQ(name.DisplayFormat(), QStringLiteral("0.000"));
    EXPECT_EQ(name.DisplayLabel(), QStringLiteral("Item"));
}

// A source dies with the screen it is a member of: its links hear that it is gone, the screen's own
// callbacks (of a screen already half destroyed) are not called.
// A source destroyed with its owner, or released by the owner's destructor (a base screen whose derived
// part, with the data its handlers read, is already gone): the links hear it, the owner does not.
TEST(DataSet, ADestroyedSourceTellsItsLinksButNotItsOwner) {
    for (const bool destroyed : {true, false}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "released");
        DataSet ds;
        makeItems(ds);
        // Lives outside the inner block, so it can still be asked after the source is gone.
        RecordingLink link;
        int ownerCalls = 0;
        {
            DataSource src(&ds);
            link.SetSource(&src);
            src.OnStateChange = [&](DataSource &) { ++ownerCalls; };
            src.OnDataChange = [&](DataSource &, Field *) { ++ownerCalls; };
            src.OnUpdateData = [&](DataSource &) { ++ownerCalls; };
            if (!destroyed) {
                // The source is destroyed soon after this, yet the link must hear ActiveChanged
                // once in total, not again from the destructor.
                src.Release();
                EXPECT_EQ(src.GetDataSet(), nullptr);
            }
        }
        EXPECT_EQ(ownerCalls, 0);
        EXPECT_EQ(link.events, std::vector<DataEvent>{DataEvent::ActiveChanged});
        // ds itself is still there; the link lost it because its source went.
        EXPECT_EQ(link.GetDataSet(), nullptr);
    }
}

TEST(DataSet, PostErrorHandlerCanRetryAfterFixingTheRow) {
    DataSet ds;
    ds.FieldDefs() = {MakeFieldDef("ID", FieldType::Integer, 0, true)};
    ds.CreateDataSet();
    int calls = 0;
    // The appended row has no ID, so Post fails and comes here. The handler supplies the value and
    // asks for another try, which succeeds, so calls stays at 1.
    ds.OnPostError = [&calls](DataSet &d, const DataSetError &, DataAction &action) {
        ++calls;
        d.FieldByName("ID").SetValue(1);
        action = DataAction::Retry;
    };
    ds.Append();
    ds.Post();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 1);
    // Abort ends the Post with DataSetAbort, a type that callers can tell from the error that
    // caused it.
    ds.OnPostError = [](DataSet &, const DataSetError &, DataAction &action) { action = DataAction::Abort; };
    ds.Append();
    EXPECT_THROW(ds.Post(), DataSetAbort);
}

TEST(DataSet, ReadRecordShowsAnyRowToTextEventsWithoutMoving) {
    DataSet ds;
    makeItems(ds);
    // Reads ID through the field's owner, so the texts come out right only if ReadRecord switches
    // the whole row and not just NAME.
    ds.FieldByName("NAME").OnGetText = [](Field &f, QString &text, bool) {
        text = f.AsString() + "/" + f.Owner().FieldByName("ID").AsString();
    };
    EventLog log;
    log.attach(ds);
    ds.Locate("ID", 2);
    // Locate has fired scroll events; they are dropped so that the empty log later speaks for
    // ReadRecord alone.
    log.names.clear();
    QStringList texts;
    for (int r = 1; r <= ds.RecordCount(); ++r)
        ds.ReadRecord(r, [&] { texts << ds.FieldByName("NAME").DisplayText(); });
    EXPECT_EQ(texts, (QStringList{"apple/1", "Banana/2", "cherry/3", "Date/4", "elder/5"}));
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 2);
    EXPECT_TRUE(log.names.empty());
    ds.Edit();
    ds.FieldByName("NAME").SetValue("pending");
    // Row 2 is the one being edited, and reading it by number shows the value not yet posted.
    ds.ReadRecord(2, [&] { EXPECT_EQ(ds.FieldByName("NAME").AsString(), "pending"); });
    // Fields refuse writes inside the callback even though the dataset is in Edit, and the pending
    // text of row 2 is untouched.
    ds.ReadRecord(1, [&] { EXPECT_THROW(ds.FieldByName("NAME").SetValue("x"), DataSetError); });
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "pending");
}
