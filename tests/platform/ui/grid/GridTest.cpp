/*
 * Drives the data grid, the single-field editors, the list of recent values and the tree controls
 * against small datasets built in place, and checks both what is shown and what reaches the
 * dataset. Most tests share a fixture in which a six-row dataset feeds a data source and the
 * source feeds a shown grid; gtest builds it anew for each test. Expected figures are either
 * literals worked out from those six rows or sums taken by walking the dataset without the grid.
 * Changing a row therefore shifts totals, groups, search results and row numbers in many tests at
 * once.
 */
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/FieldDefs.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/TreeList.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QUuid>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Returns a path and creates no file, only the folder. The random UUID, written as 32 hex digits
// without braces or dashes, keeps repeated or parallel runs from sharing a file. The test that
// writes the file removes it as its last step.
QString scratch(const QString &suffix) {
    QString dir = qEnvironmentVariable("MOLVO_TEST_TMP");
    // An unset variable and an empty one both read as an empty string here, so both fall back to
    // the system's temporary folder.
    if (dir.isEmpty())
        dir = QDir::tempPath();
    // mkpath also creates missing parent folders and succeeds when the folder is already there, so
    // calling it for each file does no harm.
    QDir().mkpath(dir);
    return dir + QStringLiteral("/ui_") + QUuid::createUuid().toString(QUuid::Id128) + suffix;
}

// CODE, NAME, AMOUNT (float), QTY (integer), PAID ("Y"/"N"), DAY (date): six rows, two PAID groups.
void makeLines(DataSet &ds) {
    // The definitions have to be in place before CreateDataSet, and their order fixes the order of
    // the values in each AppendRecord below.
    ds.FieldDefs() = {
        MakeFieldDef("CODE", FieldType::String, 10), MakeFieldDef("NAME", FieldType::String, 30),
        MakeFieldDef("AMOUNT", FieldType::Float),    MakeFieldDef("QTY", FieldType::Integer),
        MakeFieldDef("PAID", FieldType::String, 1),  MakeFieldDef("DAY", FieldType::Date)};
    ds.CreateDataSet();
    // Records are numbered from 1 in the order appended, so A1 is record 1 and E6 is record 6,
    // while the rows of the grid's model count from 0. The tests use both kinds of number as
    // literals, which makes the order of these six lines part of what they expect.
    ds.AppendRecord({"A1", "Apple juice", 1250.5, 3, "Y", QDate(2026, 1, 5)});
    ds.AppendRecord({"B2", "Bread", 10.25, 10, "N", QDate(2026, 1, 6)});
    // The quotes and angle brackets are here for the exports, which must escape them in HTML and
    // XML but write them plainly as text, and for the search on a quoted term.
    ds.AppendRecord({"C3", "Cheese \"aged\" <x>", 300, 1, "Y", QDate(2026, 2, 1)});
    // The null date serves the editor test, which expects a blank for record 4.
    ds.AppendRecord({"A4", "Apricots", 0.75, 7, "N", QVariant()});
    // The null amount adds nothing to a sum, sorts last in descending order and comes out as an
    // empty cell in the spreadsheet.
    ds.AppendRecord({"D5", "Dates", QVariant(), 2, "N", QDate(2026, 3, 1)});
    ds.AppendRecord({"E6", "Eggs", 42, 12, "Y", QDate(2026, 3, 2)});
    ds.MergeChangeLog();
    // Appending moves the current row; this puts it back on A1, which the editor tests expect to
    // see as soon as they bind.
    ds.First();
}

// Members are destroyed in reverse order, so the grid goes before the source it reads and the
// source before its dataset. Keep that order when adding members.
struct GridFixture : ::testing::Test {
    DataSet ds{QStringLiteral("cdsLines")};
    DataSource src;
    DataGrid grid;

    void SetUp() override {
        // The dataset is filled before the source and the grid are attached, so the grid meets
        // finished rows when it is bound.
        makeLines(ds);
        src.SetDataSet(&ds);
        grid.resize(800, 400);
        grid.setDataSource(&src);
        grid.addColumn(QStringLiteral("CODE"), QStringLiteral("Code"));
        grid.addColumn(QStringLiteral("NAME"), QStringLiteral("Name"));
        // The column's settings are written through the returned reference before the next
        // addColumn call, so nothing here depends on the reference staying valid while further
        // columns are added.
        GridColumn &amount = grid.addColumn(QStringLiteral("AMOUNT"), QStringLiteral("Amount"));
        amount.displayFormat = QStringLiteral("#,##0.00");
        amount.footerSummary = SummaryKind::Sum;
        // The footer format groups thousands and the group format does not. The same kind of sum
        // therefore reads 1,603.50 in the footer but 1592.50 in a group row, which shows which of
        // the two formats was used.
        amount.footerFormat = QStringLiteral("#,##0.00");
        amount.groupSummary = SummaryKind::Sum;
        amount.groupFormat = QStringLiteral("0.00");
        GridColumn &qty = grid.addColumn(QStringLiteral("QTY"), QStringLiteral("Qty"));
        // Counts the non-null values instead of adding them up: the six quantities give 6, where a
        // sum would give 35.
        qty.footerSummary = SummaryKind::Count;
        grid.addColumn(QStringLiteral("PAID"), QStringLiteral("Paid"));
        grid.addColumn(QStringLiteral("DAY"), QStringLiteral("Day"));
        // The settings above are plain fields of the column, so the grid is told about them by
        // this call. Tests that alter a column's format or lookup later call it again before they
        // read the result.
        grid.columnsChanged();
        grid.setFooterVisible(true);
        grid.show();
    }

    // Lists the codes in the order the grid holds its rows, so one comparison checks both
    // filtering and sorting. cellText is given a record number, not a row position.
    QStringList shownCodes() const {
        QStringList out;
        for (int r : grid.model()->dataRecNos()) out << grid.cellText(r, QStringLiteral("CODE"));
        return out;
    }

    // Adds up AMOUNT from the dataset itself, as a check on the grid's figures that does not go
    // through the grid. It moves the current row and ends on the first one, so a test that cares
    // about the current row has to read it before calling this. The optional test is asked with
    // the dataset standing on the record in question; without one, each record counts.
    double datasetSum(const std::function<bool()> &accept = nullptr) {
        double sum = 0;
        for (ds.First(); !ds.Eof(); ds.Next())
            if (!accept || accept())
                sum += ds.FieldByName(QStringLiteral("AMOUNT")).AsFloat();
        ds.First();
        return sum;
    }
};

}  // namespace

// Checks the total at three levels: the value, the formatted text and the label on screen. The
// full sum is 1250.5 + 10.25 + 300 + 0.75 + 42 = 1603.5, with the null of D5 adding nothing.
TEST_F(GridFixture, FooterSumsAgreeWithTheDatasetAndFollowFiltersAndEdits) {
    EXPECT_DOUBLE_EQ(grid.footerValue(QStringLiteral("AMOUNT")).toDouble(), datasetSum());
    EXPECT_EQ(grid.footerText(QStringLiteral("AMOUNT")), QStringLiteral("1,603.50"));
    EXPECT_EQ(grid.footerValue(QStringLiteral("QTY")).toLongLong(), 6);  // count of non-null values
    // The label is found by its object name, made of "footer_" and the field name, so renaming
    // those labels breaks this lookup.
    auto *label = grid.findChild<QLabel *>(QStringLiteral("footer_AMOUNT"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("1,603.50"));

    grid.setColumnFilter(QStringLiteral("PAID"), {QStringLiteral("Y")});
    // The grid's filter leaves the dataset's rows alone, so the walk has to apply the same
    // condition itself: 1250.5 + 300 + 42 = 1592.5.
    const double paid = datasetSum([&] { return ds.FieldByName(QStringLiteral("PAID")).AsString() == "Y"; });
    EXPECT_DOUBLE_EQ(grid.footerValue(QStringLiteral("AMOUNT")).toDouble(), paid);
    grid.clearFilters();

    // an edit of the dataset reaches the footer without a refresh
    ds.First();
    // A1 goes from 1250.5 to 1000, which takes the total from 1603.5 down to 1353. The filter was
    // cleared first, so all six rows count again.
    ds.Edit();
    ds.FieldByName(QStringLiteral("AMOUNT")).SetAsFloat(1000);
    ds.Post();
    EXPECT_DOUBLE_EQ(grid.footerValue(QStringLiteral("AMOUNT")).toDouble(), datasetSum());
    // The label is looked up again instead of reusing the earlier pointer, so the check holds even
    // if the footer's labels were rebuilt in between.
    EXPECT_EQ(grid.findChild<QLabel *>(QStringLiteral("footer_AMOUNT"))->text(), QStringLiteral("1,353.00"));
}

// Pins the order in which a footer finds its format: its own, then the column's cell format, then
// the field's. Each step takes away or adds one of them and reads the same sum of 1603.5 again.
TEST_F(GridFixture, AFooterWithoutAFormatOfItsOwnShowsTheFigureAsItsCellsDo) {
    GridColumn *amount = grid.columnByField(QStringLiteral("AMOUNT"));
    // Both column formats have to be cleared, since either one left in place would hide the
    // field's format from the footer.
    amount->displayFormat.clear();
    amount->footerFormat.clear();
    grid.columnsChanged();
    // the field's format, as a currency of three places sets it
    ds.FieldByName(QStringLiteral("AMOUNT")).SetDisplayFormat(QStringLiteral("#,##0.000"));
    // The field's new format is expected at once, with no columnsChanged call after it, unlike a
    // change to the column's own settings.
    EXPECT_EQ(grid.cellText(1, QStringLiteral("AMOUNT")), QStringLiteral("1,250.500"));
    EXPECT_EQ(grid.footerText(QStringLiteral("AMOUNT")), QStringLiteral("1,603.500"));
    // the column's own cell format wins over the field's
    amount->displayFormat = QStringLiteral("0.0");
    grid.columnsChanged();
    // The format "0.0" has no thousands separator, so the comma goes as well as the extra
    // decimals.
    EXPECT_EQ(grid.footerText(QStringLiteral("AMOUNT")), QStringLiteral("1603.5"));
    // a count stays a count
    EXPECT_EQ(grid.footerText(QStringLiteral("QTY")), QStringLiteral("6"));
}

// Guards against exponents and rounding noise in plain figures. A conversion to six significant
// digits would turn 2000000 into 2e+06, and one to seventeen digits would turn 0.1 into
// 0.10000000000000001.
TEST_F(GridFixture, AFigureWithoutAnyFormatShowsTheDigitsItsFieldGives) {
    GridColumn *amount = grid.columnByField(QStringLiteral("AMOUNT"));
    amount->displayFormat.clear();
    grid.columnsChanged();
    Field &f = ds.FieldByName(QStringLiteral("AMOUNT"));
    for (const auto &[value, shown] : std::initializer_list<std::pair<double, const char *>>{
             {100000, "100000"}, {2000000, "2000000"}, {99991, "99991"}, {1250.5, "1250.5"}, {0.1, "0.1"}}) {
        // Each round overwrites the amount of the same first record and posts it, so the cell is
        // read from stored data and not from a pending edit.
        ds.First();
        ds.Edit();
        f.SetAsFloat(value);
        ds.Post();
        EXPECT_EQ(grid.cellText(ds.RecNo(), QStringLiteral("AMOUNT")).toStdString(), shown) << value;
        EXPECT_EQ(f.AsString().toStdString(), shown) << value;  // the editor shows the same digits
    }
}

// While its source is held (a document being saved) the grid keeps its rows in step with the dataset, so
// that a paint meanwhile reads no row that is gone, and shows the footer and the current row once, at the
// end: after an edit that kept the rows and after one that added a row.
TEST_F(GridFixture, AHeldSourceIsShownOnceWhenTheHoldEnds) {
    // The label is fetched before the first hold and the same pointer is read after each Resume,
    // so the test also relies on the footer keeping its label throughout.
    auto *label = grid.findChild<QLabel *>(QStringLiteral("footer_AMOUNT"));
    ASSERT_NE(label, nullptr);
    // Compares the label with the text the grid would give now, and the grid's value with the
    // dataset. It calls datasetSum, which moves to the first row, so checks on the current row
    // have to come before it.
    const auto footerShown = [&] {
        EXPECT_EQ(label->text(), grid.footerText(QStringLiteral("AMOUNT")));
        EXPECT_DOUBLE_EQ(grid.footerValue(QStringLiteral("AMOUNT")).toDouble(), datasetSum());
    };
    src.Hold();
    // The last row is E6, whose amount goes from 42 to 1000: 1603.5 - 42 + 1000 = 2561.5.
    ds.Last();
    ds.Edit();
    ds.FieldByName(QStringLiteral("AMOUNT")).SetAsFloat(1000);
    ds.Post();
    src.Resume();
    EXPECT_EQ(label->text(), QStringLiteral("2,561.50"));
    footerShown();

    src.Hold();
    ds.AppendRecord({"F7", "Figs", 5, 1, "N", QDate(2026, 3, 3)});
    // Read while the source is still held: the new row must already be in the model, or a paint at
    // this moment would work from an outdated list of rows.
    EXPECT_EQ(grid.model()->dataRecNos().size(), ds.RecordCount());
    EXPECT_EQ(grid.cellText(ds.RecNo(), QStringLiteral("CODE")), QStringLiteral("F7"));
    // Kept now because the checks after Resume move the dataset to another row.
    const int added = ds.RecNo();
    src.Resume();
    EXPECT_EQ(grid.currentRecNo(), added);
    EXPECT_EQ(label->text(), QStringLiteral("2,566.50"));
    footerShown();
}

// The expected values come sorted and without duplicates, N before Y, although the first record
// holds Y.
TEST_F(GridFixture, HeaderFilterReducesRowsAndShowsAsActive) {
    EXPECT_FALSE(grid.filterActive());
    EXPECT_EQ(grid.distinctValues(QStringLiteral("PAID")), (QStringList{"N", "Y"}));
    grid.setColumnFilter(QStringLiteral("PAID"), {QStringLiteral("N")});
    EXPECT_TRUE(grid.filterActive());
    EXPECT_EQ(shownCodes(), (QStringList{"B2", "A4", "D5"}));
    EXPECT_EQ(grid.model()->rowCount(), 3);
    // The description uses the column's caption, "Paid", and not the field name.
    EXPECT_EQ(grid.filterDescription(), QStringLiteral("Paid = N"));
    // A filtered column marks its header with a decoration, such as an icon; this checks only that
    // there is one.
    EXPECT_FALSE(grid.model()
                     ->headerData(grid.model()->columnOfField("PAID"), Qt::Horizontal, Qt::DecorationRole)
                     .isNull());
    // two columns filtered at once: both must hold
    grid.setColumnFilter(QStringLiteral("CODE"), {QStringLiteral("A4"), QStringLiteral("A1")});
    // A1 is in the CODE list but has PAID = Y, so the first filter still shuts it out and A4 alone
    // remains.
    EXPECT_EQ(shownCodes(), (QStringList{"A4"}));
    EXPECT_EQ(ds.RecordCount(), 6);  // the dataset's own rows are untouched
    grid.clearFilters();
    EXPECT_FALSE(grid.filterActive());
    EXPECT_EQ(grid.model()->rowCount(), 6);
}

// Each case sets the syntax and the columns before the text, so the search runs under the right
// settings, and an empty column list stands for searching in all columns. The same letter "Y"
// finds three rows in PAID and none in NAME, which shows that the restriction takes effect.
TEST_F(GridFixture, FindPanelFiltersOrMovesWithinTheChosenColumns) {
    struct Case {
        const char *text;
        bool extended;
        QStringList columns;
        QStringList expected;
    } cases[] = {
        {"ap", false, {}, {"A1", "A4"}},             // contains, any case
        {"a*s", false, {}, {"A4", "D5"}},            // wildcard: Apricots, Dates
        {"apple bread", false, {}, {}},              // plain: one text
        {"ap -juice", true, {}, {"A4"}},             // extended: term, excluded term
        {"\"aged\"", true, {}, {"C3"}},              // quoted term
        {"Y", false, {"PAID"}, {"A1", "C3", "E6"}},  // restricted to a column
        {"Y", false, {"NAME"}, {}},
        {"1,250.50", false, {}, {"A1"}},  // the shown (formatted) text is searched
    };
    for (const Case &c : cases) {
        grid.setFindExtendedSyntax(c.extended);
        grid.setFindColumns(c.columns);
        grid.setFindText(QString::fromUtf8(c.text));
        EXPECT_EQ(shownCodes(), c.expected) << c.text;
        // Clearing the text brings all rows back, so no case starts from the rows left by the one
        // before.
        grid.setFindText({});
    }
    // without filtering the rows stay and the current row moves to the first match
    grid.setFindColumns({});
    grid.setFindExtendedSyntax(false);
    // With filtering off, a search is a move: all six rows stay in the model and the dataset
    // itself goes to E6.
    grid.setFindFiltering(false);
    grid.setFindText(QStringLiteral("eggs"));
    EXPECT_EQ(grid.model()->rowCount(), 6);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CODE")).AsString(), QStringLiteral("E6"));
}

// The descending order follows 1250.5, 300, 42, 10.25, 0.75 and then the null. Sorting by NAME
// gives no direction and so uses the default one.
TEST_F(GridFixture, IncrementalSearchAndSorting) {
    grid.setSortColumn(QStringLiteral("AMOUNT"), Qt::DescendingOrder);
    EXPECT_EQ(shownCodes(), (QStringList{"A1", "C3", "E6", "B2", "A4", "D5"}));  // null last when descending
    grid.setSortColumn(QStringLiteral("NAME"));
    // incrementalSearch takes a text but no column, so the current cell is placed in NAME first to
    // say where to look.
    grid.view()->setCurrentIndex(grid.model()->index(0, grid.model()->columnOfField("NAME")));
    EXPECT_TRUE(grid.incrementalSearch(QStringLiteral("ch")));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CODE")).AsString(), QStringLiteral("C3"));
    // A failed search returns false and leaves the current row on the last match, C3.
    EXPECT_FALSE(grid.incrementalSearch(QStringLiteral("zz")));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CODE")).AsString(), QStringLiteral("C3"));
}

// Two groups add two header rows to the six data rows, which makes 8 in the model, while
// dataRowCount still says 6. The N group comes first with 10.25 + 0.75 = 11.00; the null amount of
// D5 adds nothing.
TEST_F(GridFixture, GroupingAddsGroupRowsWithSummaries) {
    grid.setGroupBy({QStringLiteral("PAID")});
    ASSERT_EQ(grid.model()->rowCount(), 8);
    EXPECT_TRUE(grid.model()->isGroupRow(0));
    EXPECT_EQ(grid.model()->data(grid.model()->index(0, 0), Qt::DisplayRole).toString(),
              QStringLiteral("Paid : N   Amount: 11.00"));
    // A group's header stands directly above its first row. With N's header at 0 and its rows at 1
    // to 3, the header of Y is at 4 and A1 at 5.
    const int yRow = grid.model()->rowOfRecNo(1) - 1;  // A1 is the first paid row
    EXPECT_TRUE(grid.model()->isGroupRow(yRow));
    EXPECT_EQ(grid.groupSummaryText(yRow), QStringLiteral("Amount: 1592.50"));
    EXPECT_EQ(grid.model()->dataRowCount(), 6);
    grid.setGroupBy({});
    EXPECT_EQ(grid.model()->rowCount(), 6);
}

// The header click ticks the shown rows unless they are all ticked already, in which case it
// clears them. Hence the counts: 3 while filtered to Y, 6 after the filter is gone and the other
// rows join, then none.
TEST_F(GridFixture, SelectionColumnHeaderTicksEveryShownRow) {
    grid.setSelectionColumn(true);
    // The ticks are tied to a key field, and CODE is unique in these rows, so a row can be
    // recognised after the filter changes the positions.
    grid.setKeyFieldName(QStringLiteral("CODE"));
    grid.setColumnFilter(QStringLiteral("PAID"), {QStringLiteral("Y")});
    QHeaderView *h = grid.view()->horizontalHeader();
    // With the selection column on, section 0 holds the tick boxes. The click lands 5 pixels
    // inside it, at a position taken from the header so that scrolling would not matter.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(0) + 5, 5));
    EXPECT_EQ(grid.checkedRecNos().size(), 3);
    grid.clearFilters();
    EXPECT_EQ(grid.checkedRecNos().size(), 3);  // ticks belong to rows, not to positions
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(0) + 5, 5));
    EXPECT_EQ(grid.checkedRecNos().size(), 6);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(0) + 5, 5));
    EXPECT_TRUE(grid.checkedRecNos().isEmpty());
}

// A click on a row's tick box ticks it and a second click clears it, also on the current row, whose
// click would otherwise open an editor.
TEST_F(GridFixture, AClickOnTheCurrentRowsTickBoxTicksIt) {
    grid.setSelectionColumn(true);
    grid.setKeyFieldName(QStringLiteral("CODE"));
    // Editing is switched on because that is when a click on the current cell could go to an
    // editor instead of the box.
    grid.setEditable(true);
    QAbstractItemView *v = grid.view();
    for (const int row : {0, 2}) {
        const QModelIndex box = grid.model()->index(row, 0);
        v->setFocus();
        v->setCurrentIndex(box);  // the cell clicked is the current one
        const QRect cell = v->visualRect(box);
        // The record number is read before clicking, and the tick is checked by record and not by
        // row position.
        const int recNo = grid.model()->recNoAt(row);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_TRUE(grid.rowChecked(recNo)) << row;
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_FALSE(grid.rowChecked(recNo)) << row;
    }
}

// The space bar ticks the row the keyboard is on and takes the tick off again, on a read-only cell as on
// the box; typed within a search of the rows it is part of the search.
TEST_F(GridFixture, TheSpaceBarTicksTheCurrentRow) {
    grid.setSelectionColumn(true);
    grid.setKeyFieldName(QStringLiteral("CODE"));
    QAbstractItemView *v = grid.view();
    v->setFocus();
    // Asked after the selection column is switched on, because that column takes position 0 and
    // the field's position has to be the one that applies now.
    const int nameCol = grid.model()->columnOfField("NAME");
    for (const int column : {0, nameCol}) {
        v->setCurrentIndex(grid.model()->index(1, column));
        const int recNo = grid.model()->recNoAt(1);
        QTest::keyClick(v, Qt::Key_Space);
        EXPECT_TRUE(grid.rowChecked(recNo)) << column;
        // The list must hold exactly this record, so the test would also notice a tick left over
        // from the previous column.
        EXPECT_EQ(grid.checkedRecNos(), QList<int>{recNo});
        QTest::keyClick(v, Qt::Key_Space);
        EXPECT_FALSE(grid.rowChecked(recNo)) << column;
    }
    // Typing "a" on a name starts a search, and the space that follows belongs to it. Without that
    // rule a search for a name of two words, such as "Apple juice", would tick a row halfway
    // through.
    v->setCurrentIndex(grid.model()->index(0, nameCol));
    QTest::keyClicks(v, QStringLiteral("a"));
    QTest::keyClick(v, Qt::Key_Space);
    EXPECT_TRUE(grid.checkedRecNos().isEmpty());
}

TEST_F(GridFixture, EditingEnterMovesAppendsAndTabLeaves) {
    QLineEdit before, after;
    before.setParent(grid.parentWidget());
    grid.setEditable(true);
    grid.setAppendAllowed(true);
    // DAY is the last column, so hiding it makes PAID the last visible cell and the place from
    // which Enter appends.
    grid.setColumnVisible(QStringLiteral("DAY"), false);
    QAbstractItemModel *m = grid.model();
    const int nameCol = grid.model()->columnOfField("NAME");
    // Writing through the model moves the dataset to the row concerned and opens the edit: row 1
    // of the model is record 2. Nothing is posted until the test calls Post.
    ASSERT_TRUE(m->setData(m->index(1, nameCol), QStringLiteral("Rye bread"), Qt::EditRole));
    EXPECT_EQ(ds.State(), DataSetState::Edit);
    EXPECT_EQ(ds.RecNo(), 2);
    ds.Post();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("Rye bread"));

    // Enter walks the visible columns, then the next row; past the last cell it appends a row
    grid.view()->setFocus();
    // Starts on the last row, E6, one cell before the end, so that one Enter shows the move to the
    // next cell and the second shows the append.
    grid.view()->setCurrentIndex(m->index(5, grid.model()->columnOfField("QTY")));
    QTest::keyClick(grid.view(), Qt::Key_Return);
    EXPECT_EQ(grid.view()->currentIndex().column(), grid.model()->columnOfField("PAID"));
    QTest::keyClick(grid.view(), Qt::Key_Return);  // DAY is hidden: append
    EXPECT_EQ(ds.State(), DataSetState::Insert);
    // The row being inserted is already in the model before it is posted, and Post must not add it
    // a second time: the count is 7 here and 7 afterwards.
    EXPECT_EQ(m->rowCount(), 7);
    EXPECT_EQ(grid.view()->currentIndex().row(), 6);
    ASSERT_TRUE(
        m->setData(m->index(6, grid.model()->columnOfField("CODE")), QStringLiteral("F7"), Qt::EditRole));
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 7);
    EXPECT_EQ(m->rowCount(), 7);

    // read-only grid: no cell is editable
    grid.setEditable(false);
    EXPECT_FALSE(m->flags(m->index(0, nameCol)) & Qt::ItemIsEditable);
}

TEST_F(GridFixture, FunctionKeysReachTheParentAndTabLeavesTheGrid) {
    // Stands in for a screen that handles function keys. Qt offers a key event to the parent
    // widget when the child ignores it, so a key listed here is one the grid let through.
    struct KeySpy : QWidget {
        QList<int> keys;
        void keyPressEvent(QKeyEvent *e) override { keys << e->key(); }
    } screen;
    // The grid and the line edit are declared after their parent, so they are destroyed first. In
    // the reverse order the parent's destructor would delete objects that live on the stack.
    DataGrid inner(&screen);
    QLineEdit next(&screen);
    inner.setDataSource(&src);
    inner.createColumnsFromFields();
    screen.show();
    screen.activateWindow();
    // Keyboard focus works only in an active window, so the test stops here if the window does not
    // become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    inner.view()->setFocus();
    QTest::keyClick(inner.view(), Qt::Key_F3);
    EXPECT_EQ(screen.keys, QList<int>{Qt::Key_F3});
    QTest::keyClick(inner.view(), Qt::Key_Tab);
    // Qt's default tab order follows the order in which the widgets were created, so the line edit
    // comes right after the grid.
    EXPECT_TRUE(next.hasFocus());
}

// Changes width, visibility, order, sorting and grouping on one grid, saves them and restores them
// into a second grid that has the same fields. The second grid gets its columns first, since the
// layout is applied to the columns that exist.
TEST_F(GridFixture, LayoutSurvivesSaveAndRestore) {
    const QString ini = scratch(QStringLiteral(".ini"));
    QHeaderView *h = grid.view()->horizontalHeader();
    grid.view()->setColumnWidth(grid.model()->columnOfField("NAME"), 211);
    grid.setColumnVisible(QStringLiteral("DAY"), false);
    grid.moveColumnToFront(QStringLiteral("AMOUNT"));
    grid.setSortColumn(QStringLiteral("QTY"), Qt::DescendingOrder);
    grid.setGroupBy({QStringLiteral("PAID")});
    ASSERT_TRUE(grid.saveLayout(ini, QStringLiteral("cxgrdLines")));

    DataGrid other;
    other.resize(800, 400);
    other.setDataSource(&src);
    for (const char *f : {"CODE", "NAME", "AMOUNT", "QTY", "PAID", "DAY"})
        other.addColumn(QString::fromLatin1(f));
    other.restoreLayout(ini, QStringLiteral("cxgrdLines"));
    // AMOUNT leads because it was moved to the front, and DAY is absent because it was hidden.
    // PAID stays in the list although the grid is grouped by it.
    EXPECT_EQ(other.visibleFieldsInOrder(), (QStringList{"AMOUNT", "CODE", "NAME", "QTY", "PAID"}));
    EXPECT_EQ(other.view()->columnWidth(other.model()->columnOfField("NAME")), 211);
    // shown and widened, the grid gives its width over to no column the layout sized
    other.show();
    other.resize(1000, 400);
    QApplication::processEvents();
    EXPECT_EQ(other.view()->columnWidth(other.model()->columnOfField("NAME")), 211);
    EXPECT_EQ(other.sortField(), QStringLiteral("QTY"));
    EXPECT_EQ(other.sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(other.groupBy(), QStringList{"PAID"});
    EXPECT_TRUE(other.view()->isColumnHidden(other.model()->columnOfField("DAY")));
    (void)h;

    // a section that is missing leaves the grid as it was; an unknown field is skipped
    DataGrid third;
    third.setDataSource(&src);
    third.addColumn(QStringLiteral("CODE"));
    // A section name that is not in the file must do nothing; the next call uses the real one,
    // which names five fields this grid lacks.
    third.restoreLayout(ini, QStringLiteral("NoSuchGrid"));
    third.restoreLayout(ini, QStringLiteral("cxgrdLines"));
    EXPECT_EQ(third.visibleFieldsInOrder(), QStringList{"CODE"});
    EXPECT_TRUE(third.sortField().isEmpty());  // QTY is not a column here
    QFile::remove(ini);
}

// Reads the workbook back with another library, so an error shared by writing and reading in the
// same code cannot hide. The script prints two lines of JSON: the cell values, then the number
// formats of the first data row.
TEST_F(GridFixture, XlsxExportReadsBackInOpenpyxlWithTheSameCells) {
    const QString path = scratch(QStringLiteral(".xlsx"));
    // Without DAY the sheet holds just texts, numbers and blanks, which json.dumps can write; it
    // raises an error on a Python date.
    grid.setColumnVisible(QStringLiteral("DAY"), false);
    grid.setColumnFilter(QStringLiteral("CODE"), {"A1", "B2", "D5"});
    grid.exportToXlsx(path);
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),  // the system interpreter carries openpyxl

             {QStringLiteral("-c"),
              QStringLiteral("import sys, json, openpyxl\n"
                             "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                             "print(json.dumps([[c.value for c in r] for r in ws.iter_rows()]))\n"
                             "print(json.dumps([c.number_format for c in ws[2]]))\n"),
              path});
    // False when the process could not start as well as when it runs longer than 30 seconds, so a
    // machine without this interpreter fails here.
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QList<QByteArray> lines = py.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QJsonArray rows = QJsonDocument::fromJson(lines[0]).array();
    // Header, three filtered rows and the footer. The footer covers the exported rows alone:
    // 1250.5 + 10.25 = 1260.75 for the amount, and a count of 3 for the quantity.
    const QJsonArray expected = QJsonDocument::fromJson(R"([
        ["Code","Name","Amount","Qty","Paid"],
        ["A1","Apple juice",1250.5,3,"Y"],
        ["B2","Bread",10.25,10,"N"],
        ["D5","Dates",null,2,"N"],
        [null,null,1260.75,3,null]])")
                                    .array();
    EXPECT_EQ(rows, expected) << lines[0].toStdString();
    // Sheet rows count from 1 with the header first, so the formats come from A1's row, and index
    // 2 is Amount. The value stays a number and the thousands format travels with the cell.
    EXPECT_EQ(QJsonDocument::fromJson(lines[1]).array().at(2).toString(), QStringLiteral("#,##0.00"));
    QFile::remove(path);
}

TEST_F(GridFixture, TextHtmlAndXmlExportsCarryTheShownText) {
    // With the footer off and the filter on C3, the text file is exactly one header line and one
    // data line, so it can be compared as a whole.
    grid.setFooterVisible(false);
    grid.setColumnFilter(QStringLiteral("CODE"), {"C3"});
    const QString txt = scratch(".txt"), html = scratch(".html"), xml = scratch(".xml");
    grid.exportToText(txt);
    grid.exportToHtml(html);
    grid.exportToXml(xml);
    auto read = [](const QString &p) {
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    };
    // The text file separates cells by tabs and carries formatted values: 300 as 300.00, and 1
    // February 2026 as 01/02/2026, day first.
    EXPECT_EQ(read(txt),
              QStringLiteral(
                  "Code\tName\tAmount\tQty\tPaid\tDay\nC3\tCheese \"aged\" <x>\t300.00\t1\tY\t01/02/2026\n"));
    EXPECT_TRUE(read(html).contains(QStringLiteral("<td>Cheese &quot;aged&quot; &lt;x&gt;</td>")));
    EXPECT_TRUE(read(xml).contains(QStringLiteral("<NAME>Cheese &quot;aged&quot; &lt;x&gt;</NAME>")));
    // An export that cannot open its file throws, so a caller learns that nothing was written.
    EXPECT_THROW(grid.exportToText(QStringLiteral("/nonexistent-dir/x.txt")), MolvoUiError);
    for (const QString &p : {txt, html, xml}) QFile::remove(p);
}

// Rules are tried in the order they were added. B2 matches both and takes red from the first; A1
// matches only the catch-all and gets green and bold. A catch-all added first would hide the rules
// after it.
TEST_F(GridFixture, RowStylesFirstMatchingRuleWins) {
    grid.addRowStyle(
        {[](const GridRow &r) { return r.value("PAID").toString() == "N"; }, QColor(Qt::red), {}, false});
    grid.addRowStyle({[](const GridRow &) { return true; }, QColor(Qt::green), {}, true});
    QAbstractItemModel *m = grid.model();
    EXPECT_EQ(m->data(m->index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(m->data(m->index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::green));
    EXPECT_TRUE(m->data(m->index(0, 0), Qt::FontRole).value<QFont>().bold());
}

// The cell has two faces: the display text comes from the list, while the edit role gives and
// takes the key. Writing "Y" therefore changes the shown text from "Not paid" to "Yes, paid".
TEST_F(GridFixture, LookupColumnShowsListTextAndStoresTheKey) {
    DataSet units;
    units.FieldDefs() = {MakeFieldDef("UNIT", FieldType::String, 5),
                         MakeFieldDef("UNIT_NAME", FieldType::String, 20)};
    units.CreateDataSet();
    units.AppendRecord({"Y", "Yes, paid"});
    units.AppendRecord({"N", "Not paid"});
    GridColumn *paid = grid.columnByField(QStringLiteral("PAID"));
    paid->lookupList = &units;
    paid->lookupKeyField = QStringLiteral("UNIT");
    paid->lookupListFields = QStringLiteral("UNIT_NAME");
    grid.columnsChanged();
    EXPECT_EQ(grid.cellText(1, QStringLiteral("PAID")), QStringLiteral("Yes, paid"));
    EXPECT_EQ(grid.cellText(2, QStringLiteral("PAID")), QStringLiteral("Not paid"));
    grid.setEditable(true);
    QAbstractItemModel *m = grid.model();
    // Row 1 of the model is record 2, which is why the result is read below with cellText(2).
    const QModelIndex cell = m->index(1, grid.model()->columnOfField("PAID"));
    EXPECT_EQ(m->data(cell, Qt::EditRole).toString(), QStringLiteral("N"));
    ASSERT_TRUE(m->setData(cell, QStringLiteral("Y"), Qt::EditRole));
    ds.Post();
    EXPECT_EQ(grid.cellText(2, QStringLiteral("PAID")), QStringLiteral("Yes, paid"));
}

// ---- editors ----------------------------------------------------------------------------------------

TEST_F(GridFixture, TextEditorUpperCaseWritesOnFocusLossAndRespectsReadOnly) {
    QWidget form;
    DBTextEdit edit(&form);
    QLineEdit other(&form);
    edit.setUpperCase(true);
    edit.setDataSource(&src);
    edit.setDataField(QStringLiteral("NAME"));
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(edit.text(), QStringLiteral("Apple juice"));
    // The limit comes from the size of the NAME field, 30, and is set by binding the editor.
    EXPECT_EQ(edit.maxLength(), 30);

    edit.setReadOnlyState(true);
    edit.setFocus();
    QTest::keyClicks(&edit, QStringLiteral("x"));
    // A read-only editor must not even open an edit: the dataset stays in Browse after the key.
    EXPECT_EQ(ds.State(), DataSetState::Browse);

    edit.setReadOnlyState(false);
    // Selecting everything first makes the typed text replace the old one instead of being added
    // to it.
    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("grape"));
    EXPECT_EQ(ds.State(), DataSetState::Edit);  // typing starts the edit
    EXPECT_EQ(edit.text(), QStringLiteral("GRAPE"));
    // Moving the focus away is what writes the typed text to the field; the record itself is still
    // unposted, so Cancel can undo it.
    other.setFocus();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("GRAPE"));
    ds.Cancel();
    EXPECT_EQ(edit.text(), QStringLiteral("Apple juice"));  // the cancel shows the old value again
    ds.Next();
    EXPECT_EQ(edit.text(), QStringLiteral("Bread"));

    // a pending text is written before the post
    edit.setFocus();
    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("rye"));
    // The focus never leaves the editor here, so the text has to be collected by Post itself;
    // otherwise "RYE" would be lost and "Bread" kept.
    ds.Post();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("RYE"));
}

// An editor of a calculated total stayed at its old figure when a field it is worked out from changed.
TEST(DataEditor, ACalculatedFieldShowsTheFigureOfTheFieldsItComesFrom) {
    DataSet ds(QStringLiteral("cdsLine"));
    ds.FieldDefs() = {MakeFieldDef("QTY", FieldType::Float), MakeFieldDef("PRICE", FieldType::Float)};
    ds.AddCalcField(QStringLiteral("TOTAL"), FieldType::Float);
    // The dataset works out TOTAL through this callback, which is set before any record exists.
    // AppendRecord therefore gets values for QTY and PRICE only, and 2 x 1.5 gives 3.
    ds.OnCalcFields = [](DataSet &d) {
        d.FieldByName(QStringLiteral("TOTAL"))
            .SetAsFloat(d.FieldByName(QStringLiteral("QTY")).AsFloat() *
                        d.FieldByName(QStringLiteral("PRICE")).AsFloat());
    };
    ds.CreateDataSet();
    ds.AppendRecord({2.0, 1.5});
    DataSource src;
    src.SetDataSet(&ds);
    DBTextEdit total, qty;
    total.setDataSource(&src);
    total.setDataField(QStringLiteral("TOTAL"));
    qty.setDataSource(&src);
    qty.setDataField(QStringLiteral("QTY"));
    EXPECT_EQ(total.text().toDouble(), 3.0);
    ds.Edit();
    // Nothing is posted: the total must follow the pending change at once, 4 x 1.5 = 6, although
    // the editor for TOTAL is bound to a different field from the one that changed.
    ds.FieldByName(QStringLiteral("QTY")).SetAsFloat(4);
    EXPECT_EQ(total.text().toDouble(), 6.0);
    EXPECT_EQ(qty.text().toDouble(), 4.0);
}

TEST_F(GridFixture, LookupComboFiltersByContainsAndStoresTheKey) {
    DataSet list;
    list.FieldDefs() = {MakeFieldDef("STATUS", FieldType::String, 1),
                        MakeFieldDef("STATUS_NAME", FieldType::String, 30)};
    list.CreateDataSet();
    list.AppendRecord({"Y", "Paid in full"});
    list.AppendRecord({"N", "Not paid"});
    list.AppendRecord({"P", "Partly paid"});
    DBLookupCombo combo;
    combo.setDataSource(&src);
    combo.setDataField(QStringLiteral("PAID"));
    combo.setListSource(&list, QStringLiteral("STATUS"), QStringLiteral("STATUS_NAME;STATUS"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("Paid in full"));  // the shown text, not the key
    EXPECT_EQ(combo.keyValue().toString(), QStringLiteral("Y"));
    // matches returns positions in the list, not keys. The search ignores case and looks anywhere
    // in the text, so "PAID" is found in all three names and "tly" only in the third, at position
    // 2.
    EXPECT_EQ(combo.matches(QStringLiteral("PAID")).size(), 3);
    EXPECT_EQ(combo.matches(QStringLiteral("tly")), QList<int>{2});
    EXPECT_EQ(combo.matches(QStringLiteral("n")).size(), 2);  // "in full" and "Not"
    EXPECT_TRUE(combo.matches(QStringLiteral("zz")).isEmpty());

    combo.setReadOnlyState(true);
    combo.setCurrentIndex(combo.findText(QStringLiteral("Not paid"), Qt::MatchStartsWith));
    // Setting the index from code does not emit activated, which Qt reserves for a choice by the
    // user, so the test emits it to play that part. A read-only combo then returns to the text of
    // the stored key.
    emit combo.activated(combo.currentIndex());
    EXPECT_EQ(ds.State(), DataSetState::Browse);
    EXPECT_EQ(combo.currentText(), QStringLiteral("Paid in full"));

    combo.setReadOnlyState(false);
    combo.setCurrentIndex(combo.findText(QStringLiteral("Not paid"), Qt::MatchStartsWith));
    emit combo.activated(combo.currentIndex());
    // The same choice on a writable combo opens the edit and stores the key "N", not the text.
    EXPECT_EQ(ds.State(), DataSetState::Edit);
    EXPECT_EQ(ds.FieldByName("PAID").AsString(), QStringLiteral("N"));
}

TEST(MruList, KeepsNewestFirstInItsFileUpToTheLimit) {
    const QString path = scratch(QStringLiteral(".mru"));
    {
        // With a limit of 3, the second "PCS" moves to the front instead of appearing twice, the
        // blank text is ignored, and "LTR" pushes out "KG", the oldest. The inner scope destroys
        // this list before the file is read again.
        MruList mru(path, 3);
        for (const char *t : {"KG", "PCS", "BOX", "PCS", "  ", "LTR"}) mru.add(QString::fromLatin1(t));
        EXPECT_EQ(mru.items(), (QStringList{"LTR", "PCS", "BOX"}));
    }
    MruList again(path, 3);
    EXPECT_EQ(again.items(), (QStringList{"LTR", "PCS", "BOX"}));
    // A smaller limit applies on loading too, and drops the oldest entry.
    MruList smaller(path, 2);
    EXPECT_EQ(smaller.items(), (QStringList{"LTR", "PCS"}));
    QFile::remove(path);
}

// Covers operator precedence, brackets, a leading minus and the comma as a thousands separator.
// Division by zero, an unfinished expression, letters and an empty text return false; the 0 given
// for those cases is never compared.
TEST(CalcEdit, EvaluatesSmallExpressions) {
    struct Case {
        const char *text;
        bool ok;
        double value;
    } cases[] = {{"12.5", true, 12.5},      {"2+3*4", true, 14}, {"(2+3)*4", true, 20}, {"-3+1", true, -2},
                 {"1,250.5", true, 1250.5}, {"10/4", true, 2.5}, {"1/0", false, 0},     {"2+", false, 0},
                 {"abc", false, 0},         {"", false, 0},      {"(1", false, 0}};
    for (const Case &c : cases) {
        double v = 0;
        EXPECT_EQ(DBCalcEdit::evaluate(QString::fromLatin1(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

TEST_F(GridFixture, CheckDateAndRadioEditorsWriteTheirValues) {
    DBCheckBox check;
    check.setDataSource(&src);
    check.setDataField(QStringLiteral("PAID"));
    EXPECT_TRUE(check.isChecked());
    // Starts from Y on the first record, so the click writes N and opens an edit. That edit stays
    // open while the radio group and the date editors are bound.
    check.click();
    EXPECT_EQ(ds.State(), DataSetState::Edit);
    EXPECT_EQ(ds.FieldByName("PAID").AsString(), QStringLiteral("N"));
    check.setReadOnlyState(true);
    check.click();
    EXPECT_EQ(ds.FieldByName("PAID").AsString(), QStringLiteral("N"));

    DBRadioGroup radio;
    radio.addItem(QStringLiteral("Paid"), QStringLiteral("Y"));
    radio.addItem(QStringLiteral("Open"), QStringLiteral("N"));
    radio.setDataSource(&src);
    radio.setDataField(QStringLiteral("PAID"));
    // The radio group finds its item by the stored value, so the pending N selects the second
    // item, "Open".
    EXPECT_EQ(radio.itemIndex(), 1);

    DBDateEdit date;
    date.setDataSource(&src);
    date.setDataField(QStringLiteral("DAY"));
    EXPECT_EQ(date.value(), QDate(2026, 1, 5));
    // a date bound to a text box reads as the grid shows it, not in the storage notation
    DBTextEdit dayText;
    dayText.setReadOnlyState(true);
    dayText.setDataSource(&src);
    dayText.setDataField(QStringLiteral("DAY"));
    EXPECT_EQ(dayText.text(), QStringLiteral("05/01/2026"));
    EXPECT_EQ(dayText.text(), grid.cellText(ds.RecNo(), QStringLiteral("DAY")));
    // Closes the edit begun by the check box before the dataset moves on to record 4, A4, which
    // has no date.
    ds.Post();
    ds.SetRecNo(4);  // null date shows blank
    EXPECT_FALSE(date.value().isValid());
    EXPECT_EQ(dayText.text(), QString());
}

// Covers the kinds of parent a row can have: null, empty, an existing key, an unknown key and a
// loop. A row whose parent cannot be resolved becomes a root, so no row is lost and the walk up to
// the root ends.
TEST(TreeList, BuildsTheTreeFromKeyAndParentAndTreatsCyclesAsRoots) {
    DataSet acc;
    acc.FieldDefs() = {MakeFieldDef("AC_CODE", FieldType::String, 8),
                       MakeFieldDef("PARENT", FieldType::String, 8),
                       MakeFieldDef("AC_NAME", FieldType::String, 30)};
    acc.CreateDataSet();
    acc.AppendRecord({"1", QVariant(), "Assets"});
    acc.AppendRecord({"11", "1", "Current assets"});
    acc.AppendRecord({"1101", "11", "Cash"});
    acc.AppendRecord({"2", "", "Liabilities"});
    // X and Y name each other as parent. Following those links without a check for repeats would
    // never reach a root.
    acc.AppendRecord({"X", "Y", "loop x"});
    acc.AppendRecord({"Y", "X", "loop y"});
    acc.AppendRecord({"Z", "missing", "orphan"});
    DataSource src(&acc);
    DataTreeList tree;
    tree.setDataSource(&src);
    tree.setFields(QStringLiteral("AC_CODE"), QStringLiteral("PARENT"), QStringLiteral("AC_NAME;AC_CODE"));
    EXPECT_EQ(tree.pathOf(QStringLiteral("1101")), (QStringList{"1", "11", "1101"}));
    EXPECT_EQ(tree.pathOf(QStringLiteral("Z")), QStringList{"Z"});
    EXPECT_EQ(tree.treeModel()->rowCount(), 5);  // 1, 2, Z and the two loop rows, each kept once
    EXPECT_TRUE(tree.selectKey(QStringLiteral("1101")));
    EXPECT_EQ(tree.currentKey().toString(), QStringLiteral("1101"));
    EXPECT_FALSE(tree.selectKey(QStringLiteral("nope")));

    DataSet lines;
    lines.FieldDefs() = {MakeFieldDef("AC_CODE", FieldType::String, 8)};
    lines.CreateDataSet();
    lines.AppendRecord({"1"});
    DataSource linesSrc(&lines);
    DBTreeCombo combo;
    combo.setDataSource(&linesSrc);
    combo.setDataField(QStringLiteral("AC_CODE"));
    combo.setListSource(&src, QStringLiteral("AC_CODE"), QStringLiteral("PARENT"), QStringLiteral("AC_NAME"));
    // Choosing in the tree writes the key into the bound field of the other dataset, replacing
    // "1"; the list's own source is used for reading the tree.
    combo.choose(QStringLiteral("1101"));
    EXPECT_EQ(lines.FieldByName("AC_CODE").AsString(), QStringLiteral("1101"));
}

// The lookup as the keyboard uses it: the field reached by Tab, the beginning of a name typed (what is
// typed while the rows are open narrows them further), Enter takes the first row that matches, Tab goes
// on and the value stays.
TEST(LookupComboKeys, TypedTextNarrowsTheRowsAndEnterTakesTheFirstMatch) {
    DataSet units;
    units.FieldDefs() = {MakeFieldDef("UNITKEY", FieldType::Integer),
                         MakeFieldDef("UNITDESC", FieldType::String, 20)};
    units.CreateDataSet();
    for (const auto &[key, name] : {std::pair{1, "PCS"}, std::pair{2, "KG"}, std::pair{3, "DOZEN"},
                                    std::pair{4, "MTR"}, std::pair{5, "CTN/24"}, std::pair{6, "CTN/12"}})
        units.AppendRecord({key, QLatin1String(name)});
    struct Case {
        const char *typed;
        int key;
        const char *shown;
    };
    // The fields all start at key 1. "ctn/1" has to tell CTN/12 from CTN/24, which comes earlier
    // in the list, and "zz" matches nothing, so Enter must leave PCS in place.
    const Case cases[] = {{"D", 3, "DOZEN"}, {"ctn/1", 6, "CTN/12"}, {"k", 2, "KG"}, {"zz", 1, "PCS"}};
    DataSet product;
    // Each case gets its own integer field and its own combo, so a value taken in one cannot cover
    // up a failure in another.
    for (int i = 0; i < int(std::size(cases)); ++i)
        product.FieldDefs().append(MakeFieldDef(QStringLiteral("U%1").arg(i), FieldType::Integer));
    product.CreateDataSet();
    product.AppendRecord({1, 1, 1, 1});
    DataSource src;
    src.SetDataSet(&product);
    // Declared after the datasets and the source, so the window and the combos it owns are
    // destroyed while those still exist.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QLineEdit(&window);
    layout->addWidget(before);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        auto *combo = new DBLookupCombo(&window);
        combo->setDataSource(&src);
        combo->setDataField(QStringLiteral("U%1").arg(i));
        combo->setListSource(&units, QStringLiteral("UNITKEY"), QStringLiteral("UNITDESC"));
        layout->addWidget(combo);
    }
    // Gives the last combo a widget to hand the focus to when Tab is pressed at the end.
    layout->addWidget(new QLineEdit(&window));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // One edit spans all the cases and is never posted, so the values are checked as the pending
    // contents of the record.
    product.Edit();
    const auto comboAt = [&](int i) {
        // The line edit at the top holds layout position 0, so combo i is at position i + 1.
        return qobject_cast<DBLookupCombo *>(layout->itemAt(i + 1)->widget());
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        // The window system gives the window back its focus when the rows close; the offscreen
        // platform does not, so the test does.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        (i == 0 ? static_cast<QWidget *>(before) : comboAt(i - 1))->setFocus();
        // Tab is sent to the window, starting from the widget before the combo, so the combo gets
        // its focus the way a user's Tab gives it.
        QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), comboAt(i)) << c.typed;
        for (const QChar ch : QString::fromLatin1(c.typed))
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWindow(),
                                Qt::Key(QTest::asciiToKey(ch.toLatin1())), QString(ch), Qt::NoModifier);
        // The focus window is looked up for each key, because an open list may be a window of its
        // own that takes over the keyboard after the first letter.
        QTest::keyClick(QApplication::focusWindow(), Qt::Key_Return);
        EXPECT_FALSE(QApplication::activePopupWidget()) << c.typed;
    }
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Leaves the last combo by Tab as well, so that all values are checked after the focus has
    // moved on and a value lost on leaving would show.
    comboAt(int(std::size(cases)) - 1)->setFocus();
    QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        EXPECT_EQ(product.FieldByName(QStringLiteral("U%1").arg(i)).AsInteger(), c.key) << c.typed;
        EXPECT_EQ(comboAt(i)->lineEdit()->text(), QLatin1String(c.shown)) << c.typed;
    }
}
