/*
 * Exercises a pivot grid over six sales lines, few enough that the expected figures can be worked
 * out by hand. SalesPivot builds the dataset, the source and the grid, and PivotFixture hands each
 * test a fresh set. The tests change the layout through grid methods, through mouse and drop
 * events, or by writing to a PivotField and then calling fieldsChanged(). They read the result
 * back as matrix text, cell values, record numbers or exported files. Row and column numbers count
 * the header lines too, so the usual layout has its first data row at 2.
 */
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/FieldDefs.h"
#include "platform/sys/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/PivotGrid.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QProcess>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QUuid>

#include <gtest/gtest.h>

// Has to stay in the global namespace with QString: GoogleTest finds PrintTo by argument-dependent
// lookup, which would miss it inside the unnamed namespace below.
inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Makes the folder but not the file, which the caller creates and removes. The random UUID keeps
// runs that share the folder from writing over each other's files.
QString scratch(const QString &suffix) {
    QString dir = qEnvironmentVariable("MOLVO_TEST_TMP");
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    return dir + QStringLiteral("/pivot_") + QUuid::createUuid().toString(QUuid::Id128) + suffix;
}

// The matrix as text: one line per row, cells joined by "|", covered cells as they are (empty).
QStringList rowsOf(const PivotMatrix &m) {
    QStringList out;
    for (const auto &row : m.cells) {
        QStringList cells;
        for (const PivotCell &c : row) cells << c.text;
        // An empty cell still gets its separator, so the 8 columns of the full layout give 7 bars,
        // and a bar at the end of an expected line stands for an empty last cell.
        out << cells.join('|');
    }
    return out;
}

// Sales lines: a sale and its full return for Bolt, so Bolt's amount sums to 0.
struct SalesPivot {
    // The order of these members matters: source takes the address of ds, and since members are
    // destroyed in reverse, grid goes before the source and dataset it was given.
    DataSet ds{QStringLiteral("fdqSalesAnalysis")};
    DataSource source{&ds};
    PivotGrid grid;

    SalesPivot() {
        ds.FieldDefs() = {
            MakeFieldDef("AC_NAME", FieldType::String, 40), MakeFieldDef("PRODDESC", FieldType::String, 40),
            MakeFieldDef("INVDATE", FieldType::DateTime),   MakeFieldDef("AMOUNT", FieldType::Float),
            MakeFieldDef("COST", FieldType::Float),         MakeFieldDef("QUANTITY", FieldType::Integer)};
        ds.CreateDataSet();
        auto add = [&](const char *customer, const char *product, QDate date, double amount, double cost,
                       int qty) {
            // Values go by position, so their order must match the FieldDefs list above.
            ds.AppendRecord({customer, product, QDateTime(date, QTime(0, 0)), amount, cost, qty});
        };
        add("Acme", "Widget", QDate(2024, 1, 10), 100, 60, 1);
        add("Acme", "Widget", QDate(2024, 5, 2), 50, 30, 2);
        add("Acme", "Gadget", QDate(2024, 2, 1), 200, 150, 3);
        add("Bolt", "Widget", QDate(2025, 3, 3), 80, 80, 4);
        // Cancels the line before it in amount, cost and quantity, yet both rows stay in the data.
        // That separates a sum of 0, shown as 0.00, from a cell with no rows, shown empty.
        add("Bolt", "Widget", QDate(2025, 3, 4), -80, -80, -4);
        add("Crane", "Gizmo", QDate(2024, 7, 7), 10, 5, 5);
        ds.MergeChangeLog();
        grid.addField("AC_NAME", "Customer", PivotArea::Row);
        grid.addField("PRODDESC", "Product Name", PivotArea::Row);
        PivotField &year = grid.addField("INVDATE", "Year", PivotArea::Column);
        year.interval = PivotGroupInterval::Year;
        grid.addField("AMOUNT", "Amount", PivotArea::Data).displayFormat = "0.00";
        // A second field over AMOUNT; it gets the name AMOUNT2, by which the tests reach it.
        PivotField &perc = grid.addField("AMOUNT", "%", PivotArea::Data);
        perc.summaryType = PivotSummaryType::Custom;
        perc.summarySources = {"AMOUNT", "COST"};
        perc.displayFormat = "0";
        // Works on the sums behind the cell, so a total's percentage isn't an average of its
        // lines: Acme gives (350 - 240) / 350 * 100 = 31.4, shown as 31, where the mean of 25 and
        // 40 would be 32.5.
        perc.onCustomSummary = [](PivotCustomSummary &cell) {
            const double amount = cell.sum("AMOUNT"), cost = cell.sum("COST");
            // With an amount of 0 there is nothing to divide by; value stays unset and the cell
            // comes out empty, as Bolt's does.
            if (amount != 0)
                cell.value = (amount - cost) / amount * 100;
        };
        grid.addField("COST", "Cost", PivotArea::Filter);
        grid.addField("QUANTITY", "Quantity", PivotArea::Filter);
        grid.setDataSource(&source);
        grid.resize(900, 500);
    }
};

// GoogleTest constructs the fixture anew for each test, so layout changes don't carry over. The
// references point into sales and must be declared after it.
struct PivotFixture : ::testing::Test {
    SalesPivot sales;
    DataSet &ds = sales.ds;
    PivotGrid &grid = sales.grid;
};

}  // namespace

TEST_F(PivotFixture, RowsColumnsTotalsAndACustomSummary) {
    EXPECT_EQ(grid.field("AMOUNT2")->caption, "%");  // the second field of a name gets its own
    // Each area shows its fields' buttons, in order.
    QStringList buttons;
    for (auto *b : grid.findChild<QWidget *>("area_row")->findChildren<QToolButton *>()) buttons << b->text();
    EXPECT_EQ(buttons,
              (QStringList{QStringLiteral("Customer \u25B2"), QStringLiteral("Product Name \u25B2")}));
    EXPECT_EQ(grid.findChild<QWidget *>("area_data")->findChildren<QToolButton *>().size(), 2);
    const PivotMatrix m = grid.matrix();
    EXPECT_EQ(m.headerRows, 2);
    EXPECT_EQ(m.headerColumns, 2);
    // Bolt has one product: no total line of its own; the grand totals close rows and columns.
    EXPECT_EQ(rowsOf(m), (QStringList{
                             "||2024||2025||Grand Total|",
                             "Customer|Product Name|Amount|%|Amount|%|Amount|%",
                             "Acme|Gadget|200.00|25|||200.00|25",
                             "|Widget|150.00|40|||150.00|40",
                             "Acme Total||350.00|31|||350.00|31",
                             "Bolt|Widget|||0.00||0.00|",
                             "Crane|Gizmo|10.00|50|||10.00|50",
                             "Grand Total||360.00|32|0.00||360.00|32",
                         }));
    EXPECT_EQ(m.at(0, 2).columnSpan, 2);  // the year heads both data fields
    EXPECT_EQ(m.at(2, 0).rowSpan, 2);     // Acme heads its two products
    EXPECT_EQ(m.at(4, 0).columnSpan, 2);  // its total spans both header columns
    EXPECT_TRUE(m.at(2, 0).expandable && m.at(2, 0).expanded);
    EXPECT_TRUE(m.at(4, 2).total);
    // The paths name the row groups and the column groups from the outside in. An empty path takes
    // the total in that direction, as the next check does for the years.
    EXPECT_DOUBLE_EQ(grid.cellValue({"Acme", "Widget"}, {"2024"}, "AMOUNT").toDouble(), 150);
    EXPECT_FALSE(grid.cellValue({"Bolt"}, {}, "AMOUNT2").isValid());  // amount 0: no percentage
    // Crane has no rows in 2025, which gives an invalid value and not 0.
    EXPECT_FALSE(grid.cellValue({"Crane"}, {"2025"}, "AMOUNT").isValid());

    // Grand totals can be switched off, or shown also where one value would have them alone.
    grid.setColumnGrandTotals(false);
    // Two header columns plus Amount and % for each of two years.
    EXPECT_EQ(grid.matrix().columnCount(), 6);
    grid.setTotalsForSingleValues(true);
    // Column grand totals are still off, hence six cells in the line.
    EXPECT_TRUE(rowsOf(grid.matrix()).contains("Bolt Total||||0.00|"));
}

TEST_F(PivotFixture, SummaryTypesAndDateGroups) {
    PivotField &amount = *grid.field("AMOUNT");
    struct Case {
        PivotSummaryType type;
        double acme;
    };
    // Acme's amounts are 100, 50 and 200. The average is taken over these three lines, 116.67, and
    // not over the two product sums, which would give 175.
    for (const Case &c : std::vector<Case>{{PivotSummaryType::Sum, 350},
                                           {PivotSummaryType::Count, 3},
                                           {PivotSummaryType::Average, 350.0 / 3},
                                           {PivotSummaryType::Min, 50},
                                           {PivotSummaryType::Max, 200}}) {
        amount.summaryType = c.type;
        // A change written straight to a field needs this call before values are read.
        grid.fieldsChanged();
        EXPECT_DOUBLE_EQ(grid.cellValue({"Acme"}, {}, "AMOUNT").toDouble(), c.acme) << int(c.type);
    }
    // Months in the order of the calendar, quarters as "Qtr n".
    PivotField &year = *grid.field("INVDATE");
    // AMOUNT is still on Max from the last case, which doesn't matter here: the checks from now on
    // compare only the heading line.
    year.interval = PivotGroupInterval::Month;
    grid.fieldsChanged();
    // Months are grouped without their year, so March, with rows only in 2025, comes before May
    // and July of 2024. The names follow the locale, so the expected text is built from QLocale
    // too.
    const QString months = rowsOf(grid.matrix())[0];
    EXPECT_TRUE(months.startsWith(QStringLiteral("||%1||%2||%3")
                                      .arg(QLocale().standaloneMonthName(1), QLocale().standaloneMonthName(2),
                                           QLocale().standaloneMonthName(3))))
        << months.toStdString();
    year.interval = PivotGroupInterval::Quarter;
    // The March 2025 lines share Qtr 1 with January and February 2024. No sale falls in the fourth
    // quarter, so descending order starts at Qtr 3.
    year.sortOrder = Qt::DescendingOrder;
    grid.fieldsChanged();
    EXPECT_TRUE(rowsOf(grid.matrix())[0].startsWith("||Qtr 3||Qtr 2||Qtr 1||Grand Total"));
    year.interval = PivotGroupInterval::Date;
    year.sortOrder = Qt::AscendingOrder;
    // The mm is the month here. The expected order is by date, not by text: as strings, 01.02.2024
    // would come before 10.01.2024.
    year.displayFormat = "dd.mm.yyyy";
    grid.fieldsChanged();
    EXPECT_TRUE(rowsOf(grid.matrix())[0].startsWith("||10.01.2024||01.02.2024||"));
}

TEST_F(PivotFixture, CollapseExpandAndClickingAHeader) {
    grid.collapseAll();
    // mid(2) drops the two header lines. A closed group carries its summary on its own line, so
    // there is no Acme Total.
    EXPECT_EQ(rowsOf(grid.matrix()).mid(2),
              (QStringList{"Acme||350.00|31|||350.00|31", "Bolt||||0.00||0.00|", "Crane||10.00|50|||10.00|50",
                           "Grand Total||360.00|32|0.00||360.00|32"}));
    EXPECT_TRUE(grid.matrix().at(2, 0).expandable);
    EXPECT_FALSE(grid.matrix().at(2, 0).expanded);
    EXPECT_EQ(grid.matrix().at(2, 0).columnSpan, 2);  // a closed group reaches over the inner field
    // A click on a closed group's header opens it, and only it.
    grid.show();
    QTableView *view = grid.view();
    // The click goes to the viewport because visualRect() answers in viewport coordinates.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(2, 0)).center());
    EXPECT_TRUE(grid.isExpanded(PivotArea::Row, {"Acme"}));
    EXPECT_FALSE(grid.isExpanded(PivotArea::Row, {"Bolt"}));
    EXPECT_EQ(rowsOf(grid.matrix())[3], "|Widget|150.00|40|||150.00|40");
    // The view's model puts a minus sign before an open group's name; the matrix holds the plain
    // name.
    EXPECT_EQ(view->model()->index(2, 0).data().toString(), QStringLiteral("\u2212 Acme"));
    grid.expandAll();
    // Two header lines, Acme's two products and total, one line each for Bolt and Crane, and the
    // grand total.
    EXPECT_EQ(grid.matrix().rowCount(), 8);
}

TEST_F(PivotFixture, ValueFiltersAndDrillDown) {
    grid.field("AC_NAME")->excludedValues = {"Crane"};
    grid.field("QUANTITY")->excludedValues = {"3"};  // a filter-area field filters too
    grid.fieldsChanged();
    // 360 less Crane's 10 and the Gadget sale of 200, which is the line with quantity 3. Excluded
    // values are given as text even for an Integer field.
    EXPECT_DOUBLE_EQ(grid.cellValue({}, {}, "AMOUNT").toDouble(), 150);
    EXPECT_FALSE(grid.cellValue({"Crane"}, {}, "AMOUNT").isValid());
    grid.field("AC_NAME")->excludedValues.clear();
    grid.field("QUANTITY")->excludedValues.clear();
    grid.fieldsChanged();
    // The rows behind Acme's 2024 amount, and behind the grand total.
    const PivotMatrix m = grid.matrix();
    // Row 4 is Acme Total and column 2 the 2024 amount. Record numbers start at 1, so these are
    // the first three lines added.
    EXPECT_EQ(grid.drillDownRecNos(4, 2), (QList<int>{1, 2, 3}));
    EXPECT_EQ(grid.drillDownRecNos(m.rowCount() - 1, m.columnCount() - 1).size(), 6);
    EXPECT_TRUE(grid.drillDownRecNos(0, 0).isEmpty());
}

TEST_F(PivotFixture, FieldsMoveBetweenAreasAndTheDataFollows) {
    // A drop on the column bar puts the product before the year.
    QWidget *columns = grid.findChild<QWidget *>("area_column");
    ASSERT_NE(columns, nullptr);
    QMimeData mime;
    // The drag carries the field's name as its data. The events below use x = 1, the left edge of
    // the bar, so the drop lands before the year.
    mime.setData("application/x-molvo-pivot-field", "PRODDESC");
    QDragEnterEvent enter(QPoint(1, 5), Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(columns, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(1, 5), Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(columns, &drop);
    QStringList names;
    for (PivotField *f : grid.fieldsInArea(PivotArea::Column)) names << f->name;
    EXPECT_EQ(names, (QStringList{"PRODDESC", "INVDATE"}));
    EXPECT_EQ(grid.fieldsInArea(PivotArea::Row).size(), 1);
    // The column path follows the new order of fields, product and then year.
    EXPECT_DOUBLE_EQ(grid.cellValue({"Acme"}, {"Widget", "2024"}, "AMOUNT").toDouble(), 150);
    EXPECT_EQ(grid.matrix().headerRows, 3);  // product, year, the data captions
    // A click on a row field's button turns its order round.
    grid.show();
    auto *customer = grid.findChild<QToolButton *>("field_AC_NAME");
    ASSERT_NE(customer, nullptr);
    QTest::mouseClick(customer, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.field("AC_NAME")->sortOrder, Qt::DescendingOrder);
    EXPECT_EQ(grid.matrix().at(grid.matrix().headerRows, 0).text, "Crane");
    // Leaves the year as the only column field, so the column path further down is 2025 alone.
    grid.setFieldVisible("PRODDESC", false);
    EXPECT_EQ(grid.fieldsInArea(PivotArea::Column).size(), 1);
    // Rows added to the dataset show at once.
    ds.AppendRecord({"Dyno", "Gizmo", QDateTime(QDate(2025, 1, 1), QTime(0, 0)), 5.0, 1.0, 1});
    EXPECT_DOUBLE_EQ(grid.cellValue({"Dyno"}, {"2025"}, "AMOUNT").toDouble(), 5);
    // field() looks up the pivot field's name, which is separate from fieldName, the dataset
    // column it reads. The unknown column is reported by fieldsChanged(), not by this assignment.
    grid.field("AC_NAME")->fieldName = "NO_SUCH_FIELD";
    EXPECT_THROW(grid.fieldsChanged(), MolvoUiError);
}

TEST_F(PivotFixture, LayoutRoundTripsThroughAnIniFile) {
    // The data fields are now QUANTITY, AMOUNT and AMOUNT2, so value columns come in threes.
    grid.moveField("QUANTITY", PivotArea::Data, 0);
    grid.field("AC_NAME")->sortOrder = Qt::DescendingOrder;
    grid.field("AMOUNT")->summaryType = PivotSummaryType::Max;
    // The comma inside one value checks that the saved list isn't split there: two entries must
    // come back, not three.
    grid.field("PRODDESC")->excludedValues = {"Gizmo", "a, b"};
    grid.fieldsChanged();
    grid.setExpanded(PivotArea::Row, {"Acme"}, false);
    grid.view()->setColumnWidth(0, 222);  // as the user drags it
    grid.view()->setColumnWidth(3, 99);
    grid.refresh();
    EXPECT_EQ(grid.view()->columnWidth(0), 222);  // kept over a new reading of the rows
    const QString ini = scratch(".ini");
    ASSERT_TRUE(grid.saveLayout(ini, "cxDBPivotGrid1"));
    const QStringList before = rowsOf(grid.matrix());

    // Starts from the default layout over the same six lines, so matching text has to come from
    // what was restored.
    SalesPivot other;
    other.grid.restoreLayout(ini, "cxDBPivotGrid1");
    EXPECT_EQ(rowsOf(other.grid.matrix()), before);
    EXPECT_EQ(other.grid.field("PRODDESC")->excludedValues, (QStringList{"Gizmo", "a, b"}));
    EXPECT_FALSE(other.grid.isExpanded(PivotArea::Row, {"Acme"}));
    EXPECT_EQ(other.grid.view()->columnWidth(0), 222);
    // The column resized above was the 2024 Amount, while this is the grand total's %: the width
    // set on one value column reaches this one too.
    EXPECT_EQ(other.grid.view()->columnWidth(other.grid.matrix().columnCount() - 1), 99);
    // Another section of the same file is another grid's.
    SalesPivot third;
    third.grid.restoreLayout(ini, "cxDBPivotGrid2");
    // Nothing was saved under this name, so the fields stay as SalesPivot set them. Had the first
    // grid's section been read, there would be three data fields.
    EXPECT_EQ(third.grid.fieldsInArea(PivotArea::Data).size(), 2);
    QFile::remove(ini);
}

TEST_F(PivotFixture, ExportsHoldEveryGroupOpen) {
    grid.collapseAll();
    const QString xlsx = scratch(".xlsx"), txt = scratch(".txt"), html = scratch(".html"),
                  xml = scratch(".xml");
    grid.exportToXlsx(xlsx, "Sales");
    grid.exportToText(txt);
    grid.exportToHtml(html);
    grid.exportToXml(xml);
    EXPECT_FALSE(grid.isExpanded(PivotArea::Row, {"Acme"}));  // the screen keeps its own state
    QProcess p;
    // Reads the workbook back with openpyxl, independently of the code that wrote it. The sheet
    // name must match the one given to exportToXlsx().
    p.start("/usr/bin/python3", {"-c", R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['Sales']
for row in ws.iter_rows(values_only=True): print(list(row))
)",
                                 xlsx});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split('\n');
    // Eight lines mean that the groups were written open; the collapsed grid has only six. If the
    // script fails, its error output is shown.
    ASSERT_EQ(lines.size(), 8) << QString::fromUtf8(p.readAllStandardError()).toStdString();
    EXPECT_EQ(lines[0], "[None, None, '2024', None, '2025', None, 'Grand Total', None]");
    EXPECT_EQ(lines[3], "[None, 'Widget', 150, 40, None, None, 150, 40]");
    // Cells hold full numbers, not display text: (360 - 245) / 360 * 100, which the screen rounds
    // to 32.
    EXPECT_EQ(lines[7], "['Grand Total', None, 360, 31.94444444444444, 0, None, 360, 31.94444444444444]");
    QFile t(txt);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(t.readAll()).contains("Acme Total\t\t350.00\t31\t\t\t350.00\t31\n"));
    QFile h(html);
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(h.readAll());
    EXPECT_TRUE(page.contains("<th colspan=\"2\">2024</th>"));
    EXPECT_TRUE(page.contains("<th rowspan=\"2\">Acme</th><th>Gadget</th><td align=\"right\">200.00</td>"));
    QFile x(xml);
    ASSERT_TRUE(x.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(x.readAll()).contains("<cell value=\"150\">150.00</cell>"));
    for (const QString &f : {xlsx, txt, html, xml}) QFile::remove(f);
    EXPECT_THROW(grid.exportToText("/no/such/folder/x.txt"), MolvoUiError);
}

// The value cells as a chart or a summary list takes them: no total lines or columns, unless the grand
// totals are all there is; only the selected cells when asked.
TEST_F(PivotFixture, TheCellTableLeavesTotalsOutUnlessTheyAreAll) {
    PivotCellTable t = grid.cellTable();
    EXPECT_EQ(t.columns, (QStringList{"Amount", "%", "Amount", "%"}));
    QStringList labels;
    for (const auto &line : t.lines) labels << line.label;
    // A line's label is its innermost row header, so Widget stands once for Acme and once for
    // Bolt.
    EXPECT_EQ(labels, (QStringList{"Gadget", "Widget", "Widget", "Gizmo"}));
    EXPECT_DOUBLE_EQ(t.lines[1].values[0], 150);
    EXPECT_TRUE(t.lines[2].present[2]);   // Bolt's 2025 amount of 0
    EXPECT_FALSE(t.lines[2].present[3]);  // and no percentage
    DataSet rows;
    t.fillRows(rows);
    // Two each for Gadget, Acme's Widget and Gizmo, and one for Bolt's Widget, which has no
    // percentage.
    EXPECT_EQ(rows.RecordCount(), 7);  // the present cells

    grid.moveField("INVDATE", PivotArea::Filter, -1);
    grid.moveField("PRODDESC", PivotArea::Filter, -1);
    t = grid.cellTable();
    EXPECT_EQ(t.columns, (QStringList{"Amount", "%"}));  // the grand total columns, being all
    double amount = 0;
    for (const auto &line : t.lines) amount += line.values[0];
    // 350 + 0 + 10; with the grand total line counted in, it would be 720.
    EXPECT_DOUBLE_EQ(amount, 360);  // Acme, Bolt and Crane, the grand total line left out

    const PivotMatrix m = grid.matrix();
    // The view's model has the same rows and columns as the matrix, headers included, so this
    // picks the first value cell, Acme's amount.
    grid.view()->selectionModel()->select(grid.view()->model()->index(m.headerRows, m.headerColumns),
                                          QItemSelectionModel::ClearAndSelect);
    t = grid.cellTable(true);
    ASSERT_EQ(t.lines.size(), 1u);
    EXPECT_EQ(t.lines[0].label, "Acme");
    // The unselected % keeps its place in the line and is marked as not present.
    EXPECT_EQ(t.lines[0].present, (std::vector<bool>{true, false}));
}
