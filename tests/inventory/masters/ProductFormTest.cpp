// The product master as the storeman uses it: a new product typed in with a prefix code, two units and
// opening stock in two locations, saved with its opening movements; the screen following the item type
// and the state; the moves between products; a refused save that keeps what was typed.
#include "MastersFixture.h"

#include "inventory/core/ui/I_Product.h"
#include "platform/db/Database.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/TreeList.h"
#include "shell/core/DataHelpers.h"
#include "tests/support/KeyEntry.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace stock;

namespace {
class ProductFormTest : public MastersTest {
protected:
    DataSet &p() { return iv().cdsProduct; }
    void setOpening(int loc, double qty) {
        DataSet &l = iv().cdsProdLoc;
        ASSERT_TRUE(l.Locate(QStringLiteral("LOCKEY"), loc));
        l.Edit();
        f(l, "LPKGOSTOCK").SetAsFloat(qty);
        l.Post();
    }
};
}  // namespace

TEST_F(ProductFormTest, ANewProductWithTwoUnitsAndOpeningStockInTwoLocations) {
    auto *form = open<TI_ProductForm>();
    EXPECT_FALSE(form->btnSave->isEnabled());
    form->btnNew->click();
    ASSERT_EQ(p().State(), DataSetState::Insert);
    EXPECT_FALSE(form->edtCode1->isReadOnly());
    EXPECT_FALSE(form->rgItemType->readOnlyState());
    EXPECT_FALSE(form->btnFirst->isEnabled());  // no moves while entering
    type(form->edtCode1, QStringLiteral("wid-"));
    EXPECT_EQ(f(p(), "PRODCODE1").AsString(), QStringLiteral("WID-0001"));
    type(form->edtDesc, QStringLiteral("blue widget"));
    EXPECT_EQ(f(p(), "PRODDESC").AsString(), QStringLiteral("BLUE WIDGET"));
    choose(form->lcbDefaultUnit, Dozen);
    setOpening(Loc1, 10);
    setOpening(Loc2, 5);
    type(form->edtOpCost, QStringLiteral("2.5"));
    EXPECT_EQ(n(p(), "LPKGSTOCK"), 15);

    ScopedMessageAnswerer messages;
    form->btnSave->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    const int prod = int(num(QStringLiteral("SELECT PRODKEY FROM I_PRODUCT WHERE PRODCODE1 = 'WID-0001'")));
    ASSERT_GT(prod, 0);
    EXPECT_EQ(num(QStringLiteral("SELECT PUNITKEY FROM I_PRODUCT WHERE PRODKEY = :P"), {{"P", prod}}), Dozen);
    EXPECT_EQ(num(QStringLiteral("SELECT LUNITKEY FROM I_PRODUCT WHERE PRODKEY = :P"), {{"P", prod}}), Pcs);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_TRANSPROD WHERE TRAN_CODE = 0 AND PRICE = 2.5 AND "
                                 "PRODKEY = :P"),
                  {{"P", prod}}),
              2);
    EXPECT_EQ(stockAt(prod, Loc1), 10);
    EXPECT_EQ(stockAt(prod, Loc2), 5);
    EXPECT_EQ(avgCost(prod), 2.5);
    // Back to browsing the saved product.
    EXPECT_EQ(p().State(), DataSetState::Browse);
    EXPECT_EQ(f(p(), "PRODKEY").AsInteger(), prod);
    EXPECT_TRUE(form->edtCode1->isReadOnly());
    EXPECT_TRUE(form->rgItemType->readOnlyState());
    EXPECT_TRUE(form->btnNext->isEnabled());
    EXPECT_FALSE(form->btnSave->isEnabled());
    EXPECT_EQ(form->lblStock->text(), QStringLiteral("Stock: 15.000"));  // in the quantity decimals
    form->pcDetails->setCurrentWidget(form->tsLocation);
    QApplication::processEvents();
    snap(form, QStringLiteral("product_master"));
}

TEST_F(ProductFormTest, TheScreenFollowsTheItemType) {
    auto *form = open<TI_ProductForm>();
    form->btnNew->click();
    struct Case {
        int type;
        bool components, locations, levels, standardCost;
    };
    for (const Case &c : {Case{0, false, true, true, false}, Case{1, false, false, false, false},
                          Case{2, true, false, false, false}, Case{3, true, true, true, true}}) {
        f(p(), "ASSEMBLED").SetAsInteger(c.type);
        QApplication::processEvents();
        EXPECT_EQ(form->pcDetails->isTabVisible(form->pcDetails->indexOf(form->tsComponents)), c.components)
            << c.type;
        EXPECT_EQ(form->pcDetails->isTabVisible(form->pcDetails->indexOf(form->tsLocation)), c.locations)
            << c.type;
        EXPECT_EQ(form->edtMinLevel->isEnabled(), c.levels) << c.type;
        EXPECT_EQ(!form->grpStandardCost->isHidden(), c.standardCost) << c.type;  // on the cost page
        EXPECT_EQ(!form->edtOpCost->isHidden(), !c.standardCost) << c.type;
        EXPECT_EQ(f(p(), "COSTING_METHOD").AsInteger(), c.type == 0 ? 0 : 1) << c.type;
    }
    form->btnUndo->click();
    EXPECT_FALSE(form->btnUndo->isEnabled());
}

TEST_F(ProductFormTest, MovesAndSearchLoadOneProductAtATime) {
    const int a = addProduct(QStringLiteral("A")), b = addProduct(QStringLiteral("B"));
    LastProdKey = b;
    auto *form = open<TI_ProductForm>();
    EXPECT_EQ(f(p(), "PRODKEY").AsInteger(), b);  // opens on the last product a document used
    form->btnFirst->click();
    EXPECT_EQ(f(p(), "PRODKEY").AsInteger(), a);
    form->btnPrior->click();
    EXPECT_EQ(f(p(), "PRODKEY").AsInteger(), a);
    form->btnNext->click();
    form->btnNext->click();
    EXPECT_EQ(f(p(), "PRODKEY").AsInteger(), b);
    EXPECT_EQ(p().RecordCount(), 1);
    EXPECT_EQ(LastProdKey, b);
}

TEST_F(ProductFormTest, ARefusedSaveKeepsTheEntryForAnotherTry) {
    auto *form = open<TI_ProductForm>();
    form->btnNew->click();
    {
        ScopedMessageAnswerer messages;
        form->btnSave->click();
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_EQ(messages.texts().first(),
                  QStringLiteral("Code cannot be empty.\nDescription cannot be empty.\n"));
    }
    type(form->edtCode1, QStringLiteral("K1"));
    type(form->edtDesc, QStringLiteral("kept"));
    setOpening(Loc1, 4);
    type(form->edtOpCost, QStringLiteral("3"));
    DbFaults::failNextExecuteOf(QStringLiteral("PROC_UPDATETRANSPROD"), 10,
                                QStringLiteral("refused by the test"));
    {
        ScopedMessageAnswerer messages;
        form->btnSave->click();
        DbFaults::clear();
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts().first().startsWith(QStringLiteral("Error: ")))
            << messages.texts().first().toStdString();
    }
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_PRODUCT WHERE PRODCODE1 = 'K1'")), 0);
    EXPECT_TRUE(form->btnSave->isEnabled());
    EXPECT_EQ(form->edtDesc->text(), QStringLiteral("KEPT"));
    ScopedMessageAnswerer messages;
    form->btnSave->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(stockOf(int(num(QStringLiteral("SELECT PRODKEY FROM I_PRODUCT WHERE PRODCODE1 = 'K1'")))), 4);
}

TEST_F(ProductFormTest, DeleteAsksAndShowsTheLastProduct) {
    const int a = addProduct(QStringLiteral("A"));
    const int b = addProduct(QStringLiteral("B"));
    LastProdKey = a;
    auto *form = open<TI_ProductForm>();
    {
        ScopedMessageAnswerer messages({mrNo});
        form->btnDelete->click();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Are you sure to delete this item?")});
    }
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_PRODUCT")), 2);
    ScopedMessageAnswerer messages({mrYes});
    form->btnDelete->click();
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_PRODUCT")), 1);
    EXPECT_EQ(f(p(), "PRODKEY").AsInteger(), b);
}

// The selling prices of a new product typed into their grid: a price and Enter on each price type in
// turn takes the price and moves to the next type, and the product saves with them.
TEST_F(ProductFormTest, SellingPricesTypedWithEnterOneTypeAfterAnother) {
    auto *form = open<TI_ProductForm>();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    form->btnNew->click();
    type(form->edtCode1, QStringLiteral("pr-"));
    type(form->edtDesc, QStringLiteral("priced"));
    form->pcPrices->setCurrentWidget(form->tsSelling);
    QApplication::processEvents();
    DataGrid *g = form->grdPrice;
    DataSet &prices = iv().cdsProdPrice;
    const int types = g->model()->rowCount();
    ASSERT_GE(types, 2);
    keyentry::ModalMessageBoxes boxes;
    g->view()->setFocus();
    g->view()->setCurrentIndex(g->model()->index(0, g->model()->columnOfField(QStringLiteral("PRICE"))));
    for (int row = 0; row < types; ++row) {
        ASSERT_EQ(keyentry::focusedField(g), QStringLiteral("grid:PRICE")) << row;
        keyentry::typeText(QString::number(10 + row));
        keyentry::press(Qt::Key_Return);
        if (row + 1 < types) {
            EXPECT_EQ(g->view()->currentIndex().row(), row + 1);
        }
    }
    if (prices.State() == DataSetState::Insert)
        prices.Cancel();  // Enter off the last type started one more row
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.join('|').toStdString();
    form->btnSave->click();
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.join('|').toStdString();
    const int prod = int(num(QStringLiteral("SELECT PRODKEY FROM I_PRODUCT WHERE PRODCODE1 = 'PR-0001'")));
    ASSERT_GT(prod, 0);
    EXPECT_EQ(num(QStringLiteral("SELECT SUM(PRICE) FROM I_PRODPRICE WHERE PRODKEY = :P"), {{"P", prod}}),
              types * 10 + types * (types - 1) / 2);
}

// New puts the keyboard on the item type, under the fields; Enter goes from there to the code and then
// through the head's fields in reading order, past the "UPPER Case" option, which Tab reaches.
TEST_F(ProductFormTest, EnterFromTheItemTypeReachesTheCodeAndTheHead) {
    auto *form = open<TI_ProductForm>();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    form->btnNew->click();
    ASSERT_TRUE(form->rgItemType->isAncestorOf(QApplication::focusWidget()));
    QStringList stops;
    for (int i = 0; i < 6; ++i) {
        keyentry::press(Qt::Key_Return);
        stops << keyentry::focusedField(form->grdPrice);
    }
    EXPECT_EQ(stops.join(QLatin1Char(' ')),
              QStringLiteral("edtCode1 lcbLowerUnit lcbDefaultUnit tcbCategory edtDesc edtRemarks"));
    form->edtDesc->setFocus();
    keyentry::press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->chkUpperCase);
}

// The storage locations typed into their grid: a location name that matches no location is refused and
// Escape leaves the line's location as it was; the opening stock cell takes a number and no letters, and
// Escape closes a cell's editor leaving the cell as it was.
TEST_F(ProductFormTest, StorageLocationCellsByKeys) {
    auto *form = open<TI_ProductForm>();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    form->btnNew->click();
    type(form->edtCode1, QStringLiteral("loc-"));
    type(form->edtDesc, QStringLiteral("located"));
    form->pcDetails->setCurrentWidget(form->tsLocation);
    QApplication::processEvents();
    DataGrid *g = form->grdLocation;
    DataSet &locs = iv().cdsProdLoc;
    ASSERT_GE(g->model()->rowCount(), 2);
    const int locCol = g->model()->columnOfField(QStringLiteral("LOCKEY"));
    const int openCol = g->model()->columnOfField(QStringLiteral("LPKGOSTOCK"));
    keyentry::ModalMessageBoxes boxes;
    const auto cellOn = [&](int row, int col) {
        g->view()->setFocus();
        g->view()->setCurrentIndex(g->model()->index(row, col));
        QApplication::processEvents();
    };
    const auto cell = [&](int row, int col) { return g->model()->index(row, col).data(Qt::EditRole); };
    const auto cellEditor = [&]() -> QWidget * {  // the open cell editor that has the keyboard
        QWidget *w = QApplication::focusWidget();
        return w && w != g->view() && g->view()->isAncestorOf(w) ? w : nullptr;
    };

    cellOn(0, locCol);
    const int loc = f(locs, "LOCKEY").AsInteger();
    ASSERT_GT(loc, 0);
    keyentry::typeText(QStringLiteral("Nowhere"));
    keyentry::press(Qt::Key_Return);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown.first().startsWith("'Nowhere' is not a")) << boxes.shown.first().toStdString();
    ASSERT_TRUE(cellEditor());
    keyentry::press(Qt::Key_Escape);
    EXPECT_EQ(cell(0, locCol).toInt(), loc);

    cellOn(0, openCol);
    keyentry::typeText(QStringLiteral("Shop12"));
    auto *editor = qobject_cast<QLineEdit *>(cellEditor());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), QStringLiteral("12"));
    keyentry::typeText(QStringLiteral("+3"));
    keyentry::press(Qt::Key_Return);
    EXPECT_EQ(cell(0, openCol).toDouble(), 15);

    cellOn(0, openCol);
    keyentry::typeText(QStringLiteral("40"));
    ASSERT_TRUE(cellEditor());
    keyentry::press(Qt::Key_Escape);
    EXPECT_FALSE(cellEditor());
    EXPECT_EQ(keyentry::focusedField(g), QStringLiteral("grid:LPKGOSTOCK"));
    EXPECT_EQ(cell(0, openCol).toDouble(), 15);
    EXPECT_EQ(boxes.shown.size(), 1) << boxes.shown.join('|').toStdString();

    // A sum left unfinished is refused and keeps its editor; Escape then leaves the cell as it was.
    cellOn(1, openCol);
    const QVariant before = cell(1, openCol);
    keyentry::typeText(QStringLiteral("5+"));
    keyentry::press(Qt::Key_Return);
    EXPECT_EQ(boxes.shown.size(), 2);
    ASSERT_TRUE(cellEditor());
    keyentry::press(Qt::Key_Escape);
    EXPECT_FALSE(cellEditor());
    EXPECT_EQ(cell(1, openCol), before);
    EXPECT_EQ(g->view()->currentIndex().row(), 1);
}

// A stored product put into Edit: its category box shows the category, not its key, with the keyboard in
// it too; its stock per location reads in the quantity decimals as its total does; and the location of a
// row that a document names cannot be replaced by another.
TEST_F(ProductFormTest, AStoredProductInEditShowsItsCategoryAndKeepsALocationInUse) {
    const int prod = addProduct(QStringLiteral("P"));
    exec(QStringLiteral("UPDATE I_PRODUCT SET CATKEY = 2 WHERE PRODKEY = :P"), {{"P", prod}});
    opening(prod, Loc1, 20, 2);
    post(Doc{2, 0, QDate(2026, 2, 1), {Line{prod, 4, 2}}, QStringLiteral("A"), Supplier});
    setting(QStringLiteral("QTYDECIMALS"), 3);
    ReopenDataSet(iv().cdsInvSettings);
    LastProdKey = prod;
    auto *form = open<TI_ProductForm>();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    ASSERT_EQ(f(p(), "PRODKEY").AsInteger(), prod);
    EXPECT_EQ(form->lblStock->text(), QStringLiteral("Stock: 24.000"));
    form->btnEdit->click();

    ASSERT_EQ(p().State(), DataSetState::Edit);
    form->tcbCategory->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(form->tcbCategory->text().endsWith(QStringLiteral("General Items")))
        << form->tcbCategory->text().toStdString();

    form->pcDetails->setCurrentWidget(form->tsLocation);
    QApplication::processEvents();
    DataGrid *g = form->grdLocation;
    ASSERT_EQ(g->model()->rowCount(), 1);
    const int locCol = g->model()->columnOfField(QStringLiteral("LOCKEY"));
    const int curCol = g->model()->columnOfField(QStringLiteral("LPKGSTOCK"));
    EXPECT_EQ(g->model()->index(0, curCol).data().toString(), QStringLiteral("24.000"));
    EXPECT_EQ(g->footerText(QStringLiteral("LPKGSTOCK")), QStringLiteral("24.000"));

    keyentry::ModalMessageBoxes boxes;
    g->view()->setFocus();
    g->view()->setCurrentIndex(g->model()->index(0, locCol));
    QApplication::processEvents();
    const QString other =
        scalar(QStringLiteral("SELECT LOCDESC FROM I_LOCATION WHERE LOCKEY = :L"), {{"L", Loc2}}).toString();
    keyentry::typeText(other);
    keyentry::press(Qt::Key_Return);
    EXPECT_EQ(boxes.shown, QStringList{QStringLiteral("Cannot change Location, Transaction Exists!")});
    EXPECT_EQ(f(iv().cdsProdLoc, "LOCKEY").AsInteger(), Loc1);
    form->btnUndo->click();
}

// The category typed by its name becomes the product's (its key stored, its name shown); a name that is no
// category is refused, naming it; one picked in the drop-down shows by its name too.
TEST_F(ProductFormTest, TheCategoryTypedByItsNameOrPickedShowsTheName) {
    exec(QStringLiteral("INSERT INTO I_CATEGORY (CATKEY, CATDESC, PARENTID) VALUES (11, 'Groceries', 1)"));
    auto *form = open<TI_ProductForm>();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    form->btnNew->click();
    keyentry::ModalMessageBoxes boxes;
    const auto typeCategory = [&](const char *text) {
        form->tcbCategory->setFocus();
        form->tcbCategory->selectAll();
        keyentry::typeText(QLatin1String(text));
        keyentry::press(Qt::Key_Tab);
    };
    typeCategory("Groceries");
    EXPECT_EQ(f(p(), "CATKEY").AsInteger(), 11);
    EXPECT_EQ(form->tcbCategory->text(), QStringLiteral("Groceries"));
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.join('|').toStdString();
    typeCategory("Nuts");
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown.first().startsWith("'Nuts' is not a category"))
        << boxes.shown.first().toStdString();
    EXPECT_EQ(f(p(), "CATKEY").AsInteger(), 11);
    form->tcbCategory->setFocus();
    form->tcbCategory->showTree();
    ASSERT_TRUE(form->tcbCategory->tree()->selectKey(2));
    keyentry::press(Qt::Key_Return);
    EXPECT_EQ(f(p(), "CATKEY").AsInteger(), 2);
    EXPECT_EQ(form->tcbCategory->text(), QStringLiteral("General Items"));
    EXPECT_EQ(boxes.shown.size(), 1) << boxes.shown.join('|').toStdString();
}
