// The header's total of every inventory document family follows its lines as they are typed by keys: a
// line typed (its quantity and price written, the line not yet posted) and given up by Del, typed again
// and left (its quantity shown in the settings' decimals), edited over its quantity cell, deleted. Nothing is
// saved.
#include "tests/inventory/masters/MastersFixture.h"

#include "inventory/core/ui/I_Adjustment.h"
#include "inventory/core/ui/I_CashMemo.h"
#include "inventory/core/ui/I_PurchaseSide.h"
#include "inventory/core/ui/I_SalesDocForms.h"
#include "inventory/core/ui/I_SalesInvoice.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "shell/core/DataHelpers.h"
#include "tests/support/KeyEntry.h"

#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <functional>

using namespace stock;

namespace {

// Fixture with one product "A", 100 of it opened at cost 2, and no tax code, so each total
// expected below is plain quantity times price.
class TotalsAsTypedTest : public MastersTest {
protected:
    void SetUp() override {
        MastersTest::SetUp();
        if (HasFatalFailure())
            return;
        setting(QStringLiteral("NSTOCK"), 1);
        setting(QStringLiteral("QTYDECIMALS"), 3);
        // Reopened so that the dataset holds the settings just written; the "2.000" looked for
        // later rests on QTYDECIMALS being 3.
        ReopenDataSet(iv().cdsInvSettings);
        a = addProduct(QStringLiteral("A"));
        exec(QStringLiteral("UPDATE I_PRODUCT SET ISACTIVE = 1, TAX_CODE = NULL"));
        opening(a, Loc1, 100, 2);
    }
    // Opens a form through the base fixture, which owns it and destroys the one opened before. The
    // window must be active, because typed keys go to the widget with the focus. The base type
    // returned lets one table hold forms of different classes.
    template <class Form>
    TI_BaseTransForm *show() {
        Form *form = open<Form>();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        return form;
    }
    int a = 0;
};

struct Family {
    const char *name;
    // Called only when the loop reaches the family: each open replaces the screen before it, so
    // the forms cannot all be made at once.
    std::function<TI_BaseTransForm *()> open;
    // Empty where the test types no party, as for the cash memo.
    QString party;
};

}  // namespace

TEST_F(TotalsAsTypedTest, TheHeaderTotalFollowsEachLineTypedEditedGivenUpAndDeleted) {
    using namespace keyentry;
    const Family families[] = {
        {"invoice", [this] { return show<TI_SalesInvoiceForm>(); }, Customer},
        {"cash memo", [this] { return show<TI_CashMemoForm>(); }, QString()},
        {"quotation", [this] { return show<TI_QuoteForm>(); }, Customer},
        {"delivery order", [this] { return show<TI_DeliveryOrderForm>(); }, Customer},
        {"sales return", [this] { return show<TI_SalesReturnForm>(); }, Customer},
        {"purchase order", [this] { return show<TI_POrderForm>(); }, Supplier},
        {"goods received", [this] { return show<TI_GRVForm>(); }, Supplier},
        {"purchase", [this] { return show<TI_PurchaseForm>(); }, Supplier},
        {"purchase return", [this] { return show<TI_PchReturnForm>(); }, Supplier},
    };
    for (const Family &fam : families) {
        SCOPED_TRACE(fam.name);
        TI_BaseTransForm *form = fam.open();
        ASSERT_TRUE(form);
        // Made after the form is open, since open() has an answerer of its own that expects no
        // message at all.
        ScopedMessageAnswerer messages({mrYes});
        form->btnNew->click();
        QApplication::processEvents();
        if (!fam.party.isEmpty())
            type(form->cxdbbtnAcCodeH, fam.party);
        DataSet &l = *form->cxgrdProdEntry->dataSource()->GetDataSet();
        DataGrid *g = form->cxgrdProdEntry;
        const auto total = [form] { return form->cxDBTextEdit1->text().toDouble(); };
        // An ASSERT inside the lambda leaves only the lambda, so the callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        const auto typeLine = [&](const char *qty, const char *price) {
            form->cxbtnAdd->click();
            QApplication::processEvents();
            ASSERT_EQ(focusedField(g), QStringLiteral("grid:PRODCODE"));
            typeText(QStringLiteral("A"));
            QStringList stops;
            enterTo(g, QStringLiteral("grid:QUANTITY"), QLatin1String(qty), stops);
            enterTo(g, QStringLiteral("grid:PRICE"), QLatin1String(price), stops);
            press(Qt::Key_Return);  // the price written, the line still being typed
        };

        // 3 x 5 = 15 must show while the line is still in Insert, before any post.
        ASSERT_NO_FATAL_FAILURE(typeLine("3", "5"));
        EXPECT_EQ(l.State(), DataSetState::Insert);
        EXPECT_DOUBLE_EQ(total(), 15);
        form->cxbtnDel->click();  // the line being typed given up
        QApplication::processEvents();
        EXPECT_EQ(l.State(), DataSetState::Browse);
        EXPECT_EQ(l.RecordCount(), 0);
        EXPECT_DOUBLE_EQ(total(), 0);

        ASSERT_NO_FATAL_FAILURE(typeLine("2", "5"));
        EXPECT_DOUBLE_EQ(total(), 10);
        // The click takes the focus out of the grid. The total stays at 10, so posting must not
        // add the line a second time.
        QTest::mouseClick(form->cxdbtxtNarr, Qt::LeftButton);  // the lines left: the line posted
        QApplication::processEvents();
        EXPECT_EQ(l.RecordCount(), 1);
        EXPECT_DOUBLE_EQ(total(), 10);
        // the quantity shown in the settings' decimals
        EXPECT_EQ(g->model()
                      ->index(0, g->model()->columnOfField(QStringLiteral("QUANTITY")))
                      .data(Qt::DisplayRole)
                      .toString(),
                  QStringLiteral("2.000"));

        // The quantity edited to 4 by keys over the cell clicked.
        QTableView *v = g->view();
        const QModelIndex qty = g->model()->index(0, g->model()->columnOfField(QStringLiteral("QUANTITY")));
        // The view takes its mouse events on the viewport, and visualRect is in the viewport's
        // coordinates.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(qty).center());
        QApplication::processEvents();
        ASSERT_EQ(focusedField(g), QStringLiteral("grid:QUANTITY"));
        // The key replaces the 2 in the cell: 4 x 5 = 20, shown while the line is in Edit and
        // unchanged once it is posted.
        typeText(QStringLiteral("4"));
        press(Qt::Key_Return);
        EXPECT_EQ(l.State(), DataSetState::Edit);
        EXPECT_DOUBLE_EQ(total(), 20);
        QTest::mouseClick(form->cxdbtxtNarr, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(total(), 20);

        form->cxbtnDel->click();
        QApplication::processEvents();
        EXPECT_EQ(l.RecordCount(), 0);
        EXPECT_DOUBLE_EQ(total(), 0);
        // Gives up the new document before the next family's form replaces this one.
        form->btnUndo->click();
        QApplication::processEvents();
    }
}
