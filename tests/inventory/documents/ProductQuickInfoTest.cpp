// The product quick info and the transaction list: what sales orders still owe in the lowest unit, the
// purchase side hidden without the cost right, and the substitutes offered and handed back.
#include "tests/inventory/masters/MastersFixture.h"

#include "inventory/core/IvProductView.h"
#include "inventory/core/ui/I_ProdQuickInfo.h"
#include "inventory/core/ui/I_Product.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalDialog.h"
#include "shell/core/SessionState.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace stock;

namespace {

// Checks the product view's figures and dialogs against documents posted for one product, TEA,
// which is stocked afresh before each test. Some tests ask the data class directly for open order
// quantities and transaction rows. Others open the real dialogs, with an answerer registered
// beforehand whose handler inspects the open dialog and ends it, so results reach the test through
// captured variables or the return value. The cost right is a global switch that the test flips
// and must put back.
class ProductQuickInfoTest : public MastersTest {
protected:
    void SetUp() override {
        MastersTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the product would be added on a half-built fixture.
        if (HasFatalFailure())
            return;
        tea = addProduct(QStringLiteral("TEA"));
        // 500 pieces at a cost of 2 each; the adjustment test below derives its dozen price from
        // this cost.
        opening(tea, Loc1, 500, 2);
    }
    // The TYPE column of the dialog's rows.
    static QStringList types(DataSet &ds, const char *column) {
        // The caller names the column: TYPE for the transaction list, TRAN_CODE for the moves.
        // Values are trimmed so that padded ones still equal the bare codes, and the walk leaves
        // the data set's cursor at its end.
        QStringList t;
        for (ds.First(); !ds.Eof(); ds.Next())
            t << ds.FieldByName(QLatin1String(column)).AsString().trimmed();
        return t;
    }
    int tea = 0;
};

}  // namespace

TEST_F(ProductQuickInfoTest, TheOpenOrderQuantitiesAreInTheLowestUnit) {
    EXPECT_EQ(TI_ProductViewData::OpenSalesOrderQty(tea), 0);
    EXPECT_EQ(TI_ProductViewData::OpenPurchaseOrderQty(tea), 0);
    // 10 boxes of 12 ordered, 24 pieces delivered from the order.
    const int so = post({.code = 31, .lines = {{.prod = tea, .qty = 10, .price = 50, .unit = Dozen}}});
    post({.code = 32, .lines = {{.prod = tea, .qty = 24, .price = 5, .soKey = so, .soLine = 1}}});
    EXPECT_EQ(TI_ProductViewData::OpenSalesOrderQty(tea), 96);
    const int po = post({.code = 35, .lines = {{.prod = tea, .qty = 2, .price = 20, .unit = Dozen}}});
    post({.code = 36, .lines = {{.prod = tea, .qty = 5, .price = 2, .poKey = po, .poLine = 1}}});
    // 2 dozen are 24 pieces, less the 5 received against the order: 19.
    EXPECT_EQ(TI_ProductViewData::OpenPurchaseOrderQty(tea), 19);
}

TEST_F(ProductQuickInfoTest, WithoutTheCostRightThePurchaseSideIsLeftOut) {
    post({.code = 2, .lines = {{.prod = tea, .qty = 3, .price = 2}}});
    post({.code = 1, .lines = {{.prod = tea, .qty = 1, .price = 5}}});
    struct Case {
        bool costs;
        // Kept in alphabetical order, because the listed types are sorted before the two are
        // compared.
        QStringList kinds;  // of the transaction list
    };
    for (const Case &c : {Case{true, {"INV", "PCH"}}, Case{false, {"INV"}}}) {
        SCOPED_TRACE(c.costs);
        IsAdminUser = c.costs;
        QStringList listed, moves;
        // Starts as true so that the case without the right passes only if the handler ran and
        // found the field hidden.
        bool costShown = true;
        {
            ScopedDialogAnswerer list(QStringLiteral("TI_ProdTransForm"), [&](QDialog &d) {
                listed = types(*static_cast<TI_ProdTransForm &>(d).grdTrans->dataSet(), "TYPE");
                return 0;
            });
            ShowProductTransactions(tea, QStringLiteral("TEA"));
        }
        {
            ScopedDialogAnswerer info(QStringLiteral("TI_ProdQuickInfoForm"), [&](QDialog &d) {
                auto &q = static_cast<TI_ProdQuickInfoForm &>(d);
                q.pgc->setCurrentWidget(q.tsAllTrans);
                moves = types(*q.grdAllMoves->dataSet(), "TRAN_CODE");
                // isHidden() tells whether the field itself was hidden, whichever tab page is
                // current; isVisible() would also depend on its parents.
                costShown = !q.edtAvgCost->isHidden();
                return 0;
            });
            ShowProductQuickInfo(tea, QString(), true);
        }
        listed.sort();
        EXPECT_EQ(listed, c.kinds);
        // contains() on a string list matches whole entries, so a code such as 32 would not count
        // as 2.
        EXPECT_EQ(moves.contains(QStringLiteral("2")), c.costs) << moves.join(',').toStdString();
        EXPECT_TRUE(moves.contains(QStringLiteral("1")));
        EXPECT_EQ(costShown, c.costs);
    }
    // The last case leaves the global false, which would carry over into later tests of the same
    // run.
    IsAdminUser = true;
}

// An adjustment in dozens is listed at the dozen's cost: its price and amount are those of its quantity.
TEST_F(ProductQuickInfoTest, AnAdjustmentInABiggerUnitIsListedAtItsValue) {
    post({.code = 41, .lines = {{.prod = tea, .qty = -2, .unit = Dozen}}});
    TI_ProductViewData data;
    data.LoadTransactions(tea, true);
    DataSet &rows = data.Transactions->cds;
    ASSERT_TRUE(rows.Locate(QStringLiteral("TYPE"), QStringLiteral("ADJ")));
    EXPECT_DOUBLE_EQ(rows.FieldByName(QStringLiteral("QUANTITY")).AsFloat(), -2);
    // The cost of 2 a piece times 12 gives 24 a dozen, and -2 dozen at 24 give -48.
    EXPECT_DOUBLE_EQ(rows.FieldByName(QStringLiteral("PRICE")).AsFloat(), 24);
    EXPECT_DOUBLE_EQ(rows.FieldByName(QStringLiteral("AMOUNT")).AsFloat(), -48);
    EXPECT_DOUBLE_EQ(rows.FieldByName(QStringLiteral("NETAMOUNT")).AsFloat(), -48);
}

TEST_F(ProductQuickInfoTest, ASubstituteIsOfferedAndHandedBack) {
    const int milk = addProduct(QStringLiteral("MILK"));
    exec(QStringLiteral("UPDATE I_PRODUCT SET SUBST_PRODCODE1 = 'MILK' WHERE PRODKEY = :P"),
         {{QStringLiteral("P"), tea}});
    // TEA goes into MILK's second substitute field, yet is expected on the first button below: the
    // buttons fill without gaps.
    exec(QStringLiteral("UPDATE I_PRODUCT SET SUBST_PRODCODE2 = 'TEA' WHERE PRODKEY = :P"),
         {{QStringLiteral("P"), milk}});
    struct Case {
        bool change;  // Change Product after going there and back and there again
        int returned;
    };
    for (const Case &c : {Case{true, milk}, Case{false, 0}}) {
        ScopedDialogAnswerer info(QStringLiteral("TI_ProdQuickInfoForm"), [&](QDialog &d) {
            auto &q = static_cast<TI_ProdQuickInfoForm &>(d);
            EXPECT_FALSE(q.btnChangeProduct->isVisibleTo(&q));
            EXPECT_TRUE(q.btnSubst[0]->isVisibleTo(&q));
            EXPECT_EQ(q.btnSubst[0]->text(), QStringLiteral("MILK"));
            q.btnSubst[0]->click();
            EXPECT_EQ(q.PKey, milk);
            EXPECT_TRUE(q.btnChangeProduct->isVisibleTo(&q));
            // MILK's only substitute is on its first shown button: back to TEA hides the change again.
            EXPECT_EQ(q.btnSubst[0]->text(), QStringLiteral("TEA"));
            q.btnSubst[0]->click();
            EXPECT_FALSE(q.btnChangeProduct->isVisibleTo(&q));
            // Both cases end on MILK, so closing must return 0 even though another product is on
            // view, and only Change Product hands back its key.
            q.btnSubst[0]->click();
            if (c.change)
                q.btnChangeProduct->click();
            else
                q.btnClose->click();
            return q.result();
        });
        EXPECT_EQ(ShowProductQuickInfo(tea, Customer, false), c.returned);
    }
    // Suppressed: no substitutes offered.
    ScopedDialogAnswerer info(QStringLiteral("TI_ProdQuickInfoForm"), [](QDialog &d) {
        auto &q = static_cast<TI_ProdQuickInfoForm &>(d);
        EXPECT_FALSE(q.btnSubst[0]->isVisibleTo(&q));
        EXPECT_FALSE(q.lblSubstitutes->isVisibleTo(&q));
        return 0;
    });
    EXPECT_EQ(ShowProductQuickInfo(tea, Customer, true), 0);
}

// The product of the line last focused is the one the product master opens on.
TEST_F(ProductQuickInfoTest, TheProductMasterOpensOnTheLastLinesProduct) {
    // Set before the form is opened, since the form is expected to show this product without being
    // told which one.
    LastProdKey = tea;
    auto *form = open<TI_ProductForm>();
    EXPECT_EQ(form->edtCode1->text(), QStringLiteral("TEA"));
    form->resize(1280, 800);
    snap(form, QStringLiteral("product_master"));
}
