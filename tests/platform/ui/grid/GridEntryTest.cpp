// Lines typed into the grid as a clerk types them, with the messages in real modal boxes: a value
// entered with Enter in the last cell of a line, a click on the line above a new empty one, and a value
// the field refuses. None of them may write a cell twice, lose what was typed or touch a freed editor.
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/FieldDefs.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiErrors.h"
#include "tests/support/KeyEntry.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace keyentry;

namespace {

// CODE, PRICE (float): three lines; the grid takes new lines; a refusal is shown as the program shows it.
struct GridEntry : ::testing::Test {
    DataSet ds{QStringLiteral("cdsPrices")};
    DataSource src;
    QWidget window;
    DataGrid *grid = new DataGrid(&window);
    int priceWrites = 0;

    void SetUp() override {
        ds.FieldDefs() = {MakeFieldDef("CODE", FieldType::String, 10),
                          MakeFieldDef("PRICE", FieldType::Float)};
        ds.CreateDataSet();
        for (const char *code : {"RETAIL", "WHOLESALE", "DEALER"}) ds.AppendRecord({code, 0.0});
        ds.MergeChangeLog();
        ds.First();
        ds.FieldByName(QStringLiteral("PRICE")).OnChange = [this](Field &) { ++priceWrites; };
        ds.FieldByName(QStringLiteral("CODE")).OnValidate = [](Field &f) {
            if (f.AsString().startsWith(QLatin1String("ZZ")))
                throw DataSetError(QStringLiteral("A/c Code does not exist."));
        };
        src.SetDataSet(&ds);
        grid->setDataSource(&src);
        grid->addColumn(QStringLiteral("CODE"), QStringLiteral("Code"));
        grid->addColumn(QStringLiteral("PRICE"), QStringLiteral("Price"));
        grid->columnsChanged();
        grid->setEditable(true);
        grid->setAppendAllowed(true);
        window.resize(500, 300);
        grid->resize(500, 300);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        setUiErrorReporter([](const QString &m) { MessageDlg(m, mtError, mbOK); });
    }
    void TearDown() override { setUiErrorReporter(nullptr); }

    QModelIndex cell(int row, const char *field) {
        return grid->model()->index(row, grid->model()->columnOfField(QLatin1String(field)));
    }
    // Types into a cell as the user does: the cell made current, the first key opens its editor.
    void typeInto(int row, const char *field, const QString &text) {
        grid->view()->setFocus();
        grid->view()->setCurrentIndex(cell(row, field));
        typeText(text);
    }
    QLineEdit *editor() { return qobject_cast<QLineEdit *>(QApplication::focusWidget()); }
};

}  // namespace

// Enter after a price in the last cell of a line writes it once and goes to the next line, the line
// before posted; so for every line, the last one included, where Enter starts a new one.
TEST_F(GridEntry, EnterAfterAPriceWritesItOnceAndGoesOnToTheNextLine) {
    ModalMessageBoxes boxes;
    for (int row = 0; row < 3; ++row) {
        priceWrites = 0;
        typeInto(row, "PRICE", QStringLiteral("12.5"));
        ASSERT_NE(editor(), nullptr) << row;
        press(Qt::Key_Return);
        EXPECT_EQ(priceWrites, 1) << row;
        EXPECT_EQ(grid->view()->currentIndex().row(), row + 1) << row;
    }
    EXPECT_EQ(ds.State(), DataSetState::Insert);  // Enter off the last line started a new one
    ds.Cancel();
    for (int r = 1; r <= 3; ++r)
        EXPECT_DOUBLE_EQ(ds.ValueAt(r, ds.FieldByName(QStringLiteral("PRICE"))).toDouble(), 12.5);
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.join('|').toStdString();
}

// A new empty line with its first cell open, then a double click on a cell of the line above: the empty
// line goes (nothing was typed in it) and the cell clicked opens, on its own line.
TEST_F(GridEntry, ADoubleClickAboveANewEmptyLineOpensTheCellClicked) {
    ModalMessageBoxes boxes;
    grid->view()->setFocus();
    grid->view()->setCurrentIndex(cell(2, "PRICE"));
    press(Qt::Key_Return);  // off the last cell: a new line
    ASSERT_EQ(ds.State(), DataSetState::Insert);
    grid->editCurrentCell();
    ASSERT_NE(editor(), nullptr);
    QTableView *v = grid->view();
    doubleClick(v->viewport(), v->visualRect(cell(1, "PRICE")).center());
    QApplication::processEvents();
    EXPECT_EQ(ds.State(), DataSetState::Browse);
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.RecNo(), 2);
    ASSERT_NE(editor(), nullptr);
    typeText(QStringLiteral("7"));
    press(Qt::Key_Return);
    EXPECT_DOUBLE_EQ(ds.ValueAt(2, ds.FieldByName(QStringLiteral("PRICE"))).toDouble(), 7);
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.join('|').toStdString();
}

// A code the field refuses is said once, in one box; the editor stays on what was typed and Enter moves
// nowhere and starts no line. A corrected code then goes in; Escape on a refused one leaves the old one.
TEST_F(GridEntry, ARefusedValueIsSaidOnceAndTheEditorKeepsIt) {
    ModalMessageBoxes boxes;
    typeInto(2, "CODE", QStringLiteral("ZZ99"));
    press(Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(boxes.shown, QStringList{QStringLiteral("A/c Code does not exist.")});
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), QStringLiteral("ZZ99"));
    EXPECT_EQ(grid->view()->currentIndex(), cell(2, "CODE"));
    EXPECT_NE(ds.State(), DataSetState::Insert);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CODE")).AsString(), QStringLiteral("DEALER"));

    press(Qt::Key_Return);  // the same value again: said again, once
    QApplication::processEvents();
    EXPECT_EQ(boxes.shown.size(), 2);
    editor()->selectAll();
    typeText(QStringLiteral("AGENT"));
    press(Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CODE")).AsString(), QStringLiteral("AGENT"));
    EXPECT_EQ(grid->view()->currentIndex(), cell(2, "PRICE"));

    typeInto(1, "CODE", QStringLiteral("ZZ1"));
    press(Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_NE(editor(), nullptr);
    press(Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(boxes.shown.size(), 3);
    EXPECT_EQ(ds.ValueAt(2, ds.FieldByName(QStringLiteral("CODE"))).toString(), QStringLiteral("WHOLESALE"));
}

// A post while a refused value is still in the editor stops with the refusal and keeps the editor.
TEST_F(GridEntry, APostWithARefusedValueInTheEditorStops) {
    ModalMessageBoxes boxes;
    typeInto(0, "CODE", QStringLiteral("ZZ7"));
    ASSERT_NE(editor(), nullptr);
    ds.Edit();
    try {
        ds.Post();
        ADD_FAILURE() << "the post went through";
    } catch (const DataSetError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("A/c Code does not exist."));
    }
    QApplication::processEvents();
    EXPECT_TRUE(ds.IsEditing());
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), QStringLiteral("ZZ7"));
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.join('|').toStdString();  // the poster says it
    ds.Cancel();
}

namespace {

// Lines of CODE, TAX (a code picked from the tax list), PRICE; the tax list has codes that hold one another.
struct LookupEntry : ::testing::Test {
    DataSet ds{QStringLiteral("cdsLines")};
    DataSet taxes{QStringLiteral("cdsTaxes")};
    DataSource src;
    QWidget window;
    DataGrid *grid = new DataGrid(&window);

    void SetUp() override {
        taxes.FieldDefs() = {MakeFieldDef("TAX_CODE", FieldType::String, 10),
                             MakeFieldDef("TAX_NAME", FieldType::String, 30)};
        taxes.CreateDataSet();
        for (const auto &[code, name] : {std::pair{"EVAT", "Export VAT"}, std::pair{"VAT", "Value added tax"},
                                         std::pair{"VAT5", "Reduced rate"}, std::pair{"ZERO", "Zero rated"}})
            taxes.AppendRecord({code, name});
        taxes.MergeChangeLog();
        ds.FieldDefs() = {MakeFieldDef("CODE", FieldType::String, 10),
                          MakeFieldDef("TAX", FieldType::String, 10),
                          MakeFieldDef("PRICE", FieldType::Float)};
        ds.CreateDataSet();
        ds.AppendRecord({"A", "ZERO", 1.0});
        ds.MergeChangeLog();
        ds.First();
        src.SetDataSet(&ds);
        grid->setDataSource(&src);
        grid->addColumn(QStringLiteral("CODE"), QStringLiteral("Code"));
        GridColumn &tax = grid->addColumn(QStringLiteral("TAX"), QStringLiteral("Tax"));
        tax.lookupList = &taxes;
        tax.lookupKeyField = QStringLiteral("TAX_CODE");
        tax.lookupListFields = QStringLiteral("TAX_CODE;TAX_NAME");
        grid->addColumn(QStringLiteral("PRICE"), QStringLiteral("Price"));
        grid->columnsChanged();
        grid->setEditable(true);
        window.resize(600, 300);
        grid->resize(600, 300);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        setUiErrorReporter([](const QString &m) { MessageDlg(m, mtError, mbOK); });
    }
    void TearDown() override { setUiErrorReporter(nullptr); }
};

}  // namespace

// Keys typed over the filled tax cell, as the window system delivers them (to the suggestions when they
// are open): the first key starts the new text; one Enter takes the entry the text names, a code before
// a name that holds it, and goes on to the price; a text that names no single entry is refused there with
// a message and the cell keeps its tax.
TEST_F(LookupEntry, OneEnterTakesTheEntryTheTextNamesOrRefusesIt) {
    const struct {
        const char *typed;
        bool down;  // Down in the suggestions before Enter
        const char *tax;
        const char *message;  // the start of the refusal; empty: none
    } cases[] = {
        {"VAT", false, "VAT", ""},
        {"vat", false, "VAT", ""},
        {"export", false, "EVAT", ""},
        {"reduced", false, "VAT5", ""},
        {"t", true, "EVAT", ""},
        {"t", false, "ZERO", "'t' names more than one Tax"},
        {"J001", false, "ZERO", "'J001' is not a Tax"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        ModalMessageBoxes boxes;
        ds.First();
        ds.Edit();
        ds.FieldByName(QStringLiteral("TAX")).SetAsString(QStringLiteral("ZERO"));
        ds.Post();
        grid->view()->setFocus();
        grid->view()->setCurrentIndex(
            grid->model()->index(0, grid->model()->columnOfField(QStringLiteral("TAX"))));
        Typist keys;
        keys.type(QLatin1String(c.typed));
        if (c.down)
            keys.key(Qt::Key_Down);
        keys.key(Qt::Key_Return);
        ASSERT_TRUE(keys.run());
        EXPECT_EQ(ds.FieldByName(QStringLiteral("TAX")).AsString(), QLatin1String(c.tax));
        if (*c.message) {
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_TRUE(boxes.shown.first().startsWith(QLatin1String(c.message)))
                << boxes.shown.first().toStdString();
            EXPECT_EQ(focusedField(grid), QLatin1String("grid:TAX"));
            press(Qt::Key_Escape);
        } else {
            EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.join('|').toStdString();
            EXPECT_EQ(focusedField(grid), QLatin1String("grid:PRICE"));
        }
        if (ds.IsEditing())
            ds.Cancel();
    }
}

// Amounts typed into their cell and saved by the save button's key while the cell is still open: the save
// finds the amount written and the cell keeps it as the keyboard leaves for the button; an amount already
// on a line shows in its opened editor and is saved as it stands.
TEST(GridAmount, SaveByItsKeyTakesTheAmountBeingTyped) {
    DataSet ds{QStringLiteral("cdsAmounts")};
    ds.FieldDefs() = {MakeFieldDef("CODE", FieldType::String, 10),
                      MakeFieldDef("AMOUNT", FieldType::Currency)};
    ds.CreateDataSet();
    ds.AppendRecord({QStringLiteral("POSTAGE"), QVariant()});
    ds.AppendRecord({QStringLiteral("RENT"), QVariant::fromValue(Currency::fromDouble(12.5))});
    ds.MergeChangeLog();
    DataSource src;
    src.SetDataSet(&ds);
    QWidget window;
    auto *grid = new DataGrid(&window);
    grid->setDataSource(&src);
    grid->addColumn(QStringLiteral("CODE"), QStringLiteral("Code"));
    grid->addColumn(QStringLiteral("AMOUNT"), QStringLiteral("Amount")).editor = ColumnEditor::Calc;
    grid->columnsChanged();
    grid->setEditable(true);
    grid->resize(400, 200);
    auto *save = new QPushButton(QStringLiteral("&Save"), &window);
    save->move(0, 210);
    QString saved;
    QObject::connect(save, &QPushButton::clicked, [&] {
        if (ds.IsEditing())
            ds.Post();
        saved = ds.FieldByName(QStringLiteral("AMOUNT")).AsCurrency().toString();
    });
    window.resize(400, 260);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ModalMessageBoxes boxes;
    const int amount = grid->model()->columnOfField(QStringLiteral("AMOUNT"));

    grid->view()->setFocus();
    grid->view()->setCurrentIndex(grid->model()->index(0, amount));
    typeText(QStringLiteral("25"));
    ASSERT_NE(qobject_cast<QLineEdit *>(QApplication::focusWidget()), nullptr);
    press(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(saved, QStringLiteral("25"));
    EXPECT_EQ(ds.ValueAt(1, ds.FieldByName(QStringLiteral("AMOUNT"))).value<Currency>().toString(),
              QStringLiteral("25"));

    saved.clear();
    grid->view()->setFocus();
    grid->view()->setCurrentIndex(grid->model()->index(1, amount));
    grid->editCurrentCell();
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("12.5"));
    press(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(saved, QStringLiteral("12.5"));
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.join('|').toStdString();
}
