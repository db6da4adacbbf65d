// The stock and cost queries of the module against the stock ledger they read: stock at a location and
// cost at a date, quantities of a kind in a period, prices of the price list, codes and barcodes.
#include "IvModuleFixture.h"

using namespace stock;

namespace {
class StockQueriesTest : public IvModuleTest {};
}  // namespace

TEST_F(StockQueriesTest, StockAndCostAtADateAgreeWithTheLedger) {
    const int a = addProduct(QStringLiteral("A"), 0, 5);
    opening(a, Loc1, 10, 5);
    post(Doc{2, 0, QDate(2026, 2, 1), {Line{a, 10, 8, Loc2}}});
    post(Doc{1, 0, QDate(2026, 2, 10), {Line{a, 4, 12, Loc1}}});
    Doc transfer{40, 0, QDate(2026, 2, 12), {Line{a, 3, 0, Loc2}}};
    transfer.toLoc = Loc1;
    post(transfer);

    for (const QDate &d :
         {QDate(2026, 1, 15), QDate(2026, 2, 1), QDate(2026, 2, 2), QDate(2026, 2, 11), QDate(2026, 2, 13)}) {
        const QDateTime at(d, QTime(0, 0));
        for (int loc : {Loc1, Loc2}) {
            const double ledger =
                num(QStringLiteral("SELECT SUM(QUANTITY) FROM I_TRANSPROD WHERE PRODKEY = :P AND "
                                   "LOCKEY = :L AND VOUCHER_DATE <= :D"),
                    {{QStringLiteral("P"), a}, {QStringLiteral("L"), loc}, {QStringLiteral("D"), at}});
            EXPECT_DOUBLE_EQ(iv().GetLocStock(a, loc, at, 1), ledger)
                << d.toString().toStdString() << " " << loc;
        }
        double stock = -1;
        const double cost = iv().GetItemCost(a, at, 1, stock);
        EXPECT_DOUBLE_EQ(
            stock, num(QStringLiteral("SELECT SUM(QUANTITY) FROM I_TRANSPROD WHERE PRODKEY = :P AND "
                                      "VOUCHER_DATE <= (SELECT MAX(VOUCHER_DATE) FROM I_TRANSPROD WHERE "
                                      "PRODKEY = :P AND VOUCHER_DATE <= :D)"),
                       {{QStringLiteral("P"), a}, {QStringLiteral("D"), at}}))
            << d.toString().toStdString();
        EXPECT_DOUBLE_EQ(cost,
                         num(QStringLiteral("SELECT FIRST 1 AVGCOST FROM I_TRANSPROD WHERE PRODKEY = :P AND "
                                            "VOUCHER_DATE <= :D ORDER BY VOUCHER_DATE DESC"),
                             {{QStringLiteral("P"), a}, {QStringLiteral("D"), at}}));
        EXPECT_DOUBLE_EQ(iv().GetProdCost(a, at), ivmath::at4(getAvgCost(a, at)));
    }
    // The purchase of the 1st blends 10 at 5 with 10 at 8.
    EXPECT_DOUBLE_EQ(iv().GetProdCost(a, QDateTime(QDate(2026, 2, 5), QTime(0, 0))), 6.5);
    EXPECT_DOUBLE_EQ(iv().GetProdStock(a), stockOf(a));
    EXPECT_DOUBLE_EQ(iv().GetProdLocStock(a, Loc2), stockAt(a, Loc2));
    EXPECT_DOUBLE_EQ(iv().GetProdLocOPB(a, Loc1), 10);
    EXPECT_DOUBLE_EQ(
        iv().GetItemQty(2, a, QDateTime(QDate(2026, 2, 1), QTime()), QDateTime(QDate(2026, 2, 2), QTime())),
        10);
    // One day as the whole period: only rows stamped at its midnight, and a purchase is stamped after it.
    EXPECT_DOUBLE_EQ(
        iv().GetItemQty(2, a, QDateTime(QDate(2026, 2, 1), QTime()), QDateTime(QDate(2026, 2, 1), QTime())),
        0);
    EXPECT_DOUBLE_EQ(iv().GetItemQty(0, a, QDateTime(QDate(2026, 2, 1), QTime()), QDateTime()), 10);
    EXPECT_DOUBLE_EQ(iv().GetOpQty(a, QDateTime(QDate(2026, 2, 11), QTime())), 16);
    // The invoice's own rows are left out of the stock its edit may use.
    const int inv = num(QStringLiteral("SELECT MAX(INVKEY) FROM I_INVMAS"));
    EXPECT_DOUBLE_EQ(iv().CheckStock(1, inv, a, Loc1, QDateTime()), stockAt(a, Loc1) + 4);
    // A document before the year's start fixes the costs of the product.
    EXPECT_TRUE(iv().CanEditProdCost(a));
    post(Doc{2, 0, QDate(2025, 12, 20), {Line{a, 1, 8}}});
    EXPECT_FALSE(iv().CanEditProdCost(a));
}

TEST_F(StockQueriesTest, PricesCodesAndUnits) {
    const int a = addProduct(QStringLiteral("A"), 0, 1.23456);
    opening(a, Loc1, 1, 1.23456);
    EXPECT_DOUBLE_EQ(iv().GetProdCost(a, QDateTime(QDate(2026, 2, 1), QTime())), 1.2346);
    setPrice(a, 1, 10, true);
    setPrice(a, 2, 9);
    EXPECT_DOUBLE_EQ(iv().GetItemPrice(a, 0), 10);
    EXPECT_DOUBLE_EQ(iv().GetItemPrice(a, 2), 9);
    EXPECT_DOUBLE_EQ(iv().GetItemPrice(a, 3), 0);
    exec(QStringLiteral("UPDATE I_PRODUCT SET PRODCODE3 = 'BAR-77', TAX_CODE = NULL WHERE PRODKEY = :P"),
         {{QStringLiteral("P"), a}});
    QString code = QStringLiteral("BAR-77"), desc;
    double price = 0;
    EXPECT_EQ(iv().GetProdKey(code, desc, price), a);
    EXPECT_EQ(code, QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(price, 10);  // the settings' point-of-sale price type is 1
    code = QStringLiteral("none");
    EXPECT_EQ(iv().GetProdKey(code, desc, price), 0);
    EXPECT_TRUE(code.isEmpty());
    EXPECT_EQ(iv().GetTaxCodeFromProdKey(a), QStringLiteral("N/A"));
    EXPECT_EQ(iv().GetProdKeyFromProdCode(QStringLiteral("A")), a);
    EXPECT_EQ(iv().GetProdCodeFromProdKey(a), QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(iv().GetUnitFactor(Dozen), 12);
    EXPECT_DOUBLE_EQ(iv().GetUnitFactor(999), 1);
    EXPECT_TRUE(iv().IsExistInProdLoc(a, Loc1));
    EXPECT_FALSE(iv().IsExistInProdLoc(a, Loc2));
    EXPECT_EQ(errorOf([&] { iv().InsertProdLoc(a, 0); }), QStringLiteral("Location cannot be empty."));
    iv().InsertProdLoc(a, Loc2);
    EXPECT_TRUE(iv().IsExistInProdLoc(a, Loc2));
    EXPECT_EQ(errorOf([&] { iv().InsertProdLoc(a, Loc2); }),
              QStringLiteral("Updation to Product Location failed."));
    EXPECT_EQ(iv().GetLocName(Loc2), QStringLiteral("Two"));
    EXPECT_FALSE(iv().NonStockitem(a));
    EXPECT_TRUE(iv().ActiveProduct(a));
}
