// The inventory report views and procedures on documents posted through the stock engine: the as-at cost,
// PROC_STOCKVALUE's category walk, VI_I_TRANSPROD's running stock and VI_I_PROFITSTATEMENT's rows.

#include "IvReportFixture.h"

#include <gtest/gtest.h>

using namespace stock;

class IvReportViewsTest : public IvReportTest {};

// Category 1 is the root of the walk. DEEP sits three levels below it; HIDDEN sits below a
// category without a name.
TEST_F(IvReportViewsTest, StockValueWalksTheSubtreeWithIndentsAndLeavesOutUnnamedBranches) {
    addCategory(10, QStringLiteral("A"), 1);
    addCategory(11, QStringLiteral("B"), 10);
    addCategory(12, QStringLiteral("C"), 11);
    addCategory(13, QString(), 1);
    addCategory(14, QStringLiteral("Under unnamed"), 13);
    addCategory(15, QStringLiteral("Self"), 15);  // its own parent: not below itself
    const int deep = product(QStringLiteral("DEEP"), 12, 4.5);
    // Its own category has a name, but the parent, 13, has none. The walk must drop the whole
    // branch and not just the unnamed category.
    product(QStringLiteral("HIDDEN"), 14, 1);
    const int top = product(QStringLiteral("TOP"), 1, 2);
    opening(top, Loc1, 3, 2);
    const auto r = rows(QStringLiteral("SELECT * FROM PROC_STOCKVALUE(:D, 1, 'PRODCODE1')"),
                        {{QStringLiteral("D"), QDate(2026, 3, 1)}});
    // Exactly DEEP and TOP. The assertion is fatal because the checks below index both rows.
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].value("PRODKEY").toInt(), top);
    EXPECT_EQ(r[0].value("CATDESC").toString(), QStringLiteral("Inventory"));
    EXPECT_DOUBLE_EQ(r[0].value("STOCK").toDouble(), 3);
    EXPECT_EQ(r[1].value("PRODKEY").toInt(), deep);
    // One ">>>> " for each level below the starting category: 10, 11 and 12 make three. The root
    // itself has no indent.
    EXPECT_EQ(r[1].value("CATDESC").toString(), QStringLiteral(">>>> >>>> >>>> C"));
    // No ledger rows: stock 0 and the current cost.
    EXPECT_DOUBLE_EQ(r[1].value("STOCK").toDouble(), 0);
    EXPECT_DOUBLE_EQ(r[1].value("AVGCOST").toDouble(), 4.5);
    // A starting category that does not exist gives no rows rather than an error.
    EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM PROC_STOCKVALUE(:D, 999, 'PRODCODE1')"),
                     {{QStringLiteral("D"), QDate(2026, 3, 1)}})
                    .isEmpty());
}

TEST_F(IvReportViewsTest, AsAtCostFollowsTheDaysPurchasesAndTheCostingMethod) {
    const int p = product(QStringLiteral("P"), 2);
    opening(p, Loc1, 10, 4);
    // The average becomes (10 * 4 + 10 * 6) / 20 = 5. The sale of the same day takes out stock at
    // that average and so does not change it.
    post({.code = 2, .date = QDate(2026, 2, 10), .lines = {{.prod = p, .qty = 10, .price = 6}}});
    post({.code = 1, .date = QDate(2026, 2, 10), .lines = {{.prod = p, .qty = 5, .price = 9}}});
    // Asks for the cost at midnight at the start of the day, yet the day's purchase must be
    // included: the date counts as a whole day.
    auto cost = [&](const QDate &d) { return getAvgCost(p, QDateTime(d, QTime(0, 0))); };
    EXPECT_DOUBLE_EQ(cost(QDate(2026, 1, 15)), 4);  // opening stock alone
    EXPECT_DOUBLE_EQ(cost(QDate(2026, 2, 10)), 5);  // the day's purchase forms the day's cost
    EXPECT_DOUBLE_EQ(cost(QDate(2026, 2, 11)), 5);  // the sale leaves it
    const auto sv = rows(QStringLiteral("SELECT STOCK, AVGCOST FROM PROC_STOCKVALUE(:D, 1, '')"),
                         {{QStringLiteral("D"), QDate(2026, 2, 10)}});
    ASSERT_EQ(sv.size(), 1);
    // 10 + 10 - 5 = 15.
    EXPECT_DOUBLE_EQ(sv[0].value("STOCK").toDouble(), 15);  // purchase and sale of the day both count
    // Standard cost without a dated cost on or before the date: the current cost.
    const int s = product(QStringLiteral("S"), 2, 7.25);
    exec(QStringLiteral("UPDATE I_PRODUCT SET COSTING_METHOD = 1 WHERE PRODKEY = :K"),
         {{QStringLiteral("K"), s}});
    // The dated cost applies from its own day on: 1 May still gives the product's cost of 7.25,
    // and 1 June already gives 8.
    exec(QStringLiteral("INSERT INTO I_PRODCOST (PRODKEY, COST_DATE, COST) VALUES (:K, '2026-06-01', 8)"),
         {{QStringLiteral("K"), s}});
    EXPECT_DOUBLE_EQ(getAvgCost(s, QDateTime(QDate(2026, 5, 1), QTime(0, 0))), 7.25);
    EXPECT_DOUBLE_EQ(getAvgCost(s, QDateTime(QDate(2026, 6, 1), QTime(0, 0))), 8);
}

TEST_F(IvReportViewsTest, ProfitStatementCountsActiveSalesAndReturnsNegative) {
    const int p = product(QStringLiteral("P"), 2);
    opening(p, Loc1, 20, 3);
    // Combines a line discount, a document discount and a rate. The document discount is 10
    // percent of 40 - 2 = 38, that is 3.8.
    const int inv = post({.code = 1,
                          .date = QDate(2026, 2, 1),
                          .lines = {{.prod = p, .qty = 4, .price = 10, .disc = 2}},
                          .discPer = 10,
                          .discAmount = 3.8,
                          .rate = 2});
    post(
        {.code = 1, .date = QDate(2026, 2, 2), .lines = {{.prod = p, .qty = 1, .price = 10}}, .status = "C"});
    post({.code = 11,
          .date = QDate(2026, 2, 3),
          .lines = {{.prod = p, .qty = 2, .price = 10, .disc = 1, .invKey = inv, .invLine = 1}}});
    const auto r = rows(QStringLiteral("SELECT * FROM VI_I_PROFITSTATEMENT ORDER BY INVDATE"));
    ASSERT_EQ(r.size(), 2);  // the cancelled invoice gives no row
    EXPECT_DOUBLE_EQ(r[0].value("QUANTITY").toDouble(), 4);
    // 38 * 0.9 = 34.2, times the rate of 2 gives 68.4. The cost below, 4 * 3 = 12, is not
    // multiplied by the rate.
    EXPECT_NEAR(r[0].value("AMOUNT").toDouble(), (40 - 2) * 0.9 * 2, 1e-9);
    EXPECT_NEAR(r[0].value("COST").toDouble(), 12, 1e-9);
    EXPECT_NEAR(r[0].value("PROFIT").toDouble(), 68.4 - 12, 1e-9);
    EXPECT_DOUBLE_EQ(r[1].value("QUANTITY").toDouble(), -2);
    // The return is 2 * 10 - 1 = 19 with the sign turned, and its cost is 2 * 3 = 6, also
    // negative, so it reduces both sales and cost.
    EXPECT_NEAR(r[1].value("AMOUNT").toDouble(), -19, 1e-9);
    EXPECT_NEAR(r[1].value("COST").toDouble(), -6, 1e-9);
    // A return's row names the invoice it came from.
    EXPECT_EQ(r[1].value("KEYINV").toInt(), inv);
}

TEST_F(IvReportViewsTest, RunningStockOfTheLedgerViewIncludesRowsOfTheSameMoment) {
    const int p = product(QStringLiteral("P"), 2);
    // The two openings go to different locations at the same moment, so neither row comes before
    // the other.
    opening(p, Loc1, 5, 1);
    opening(p, Loc2, 7, 1);
    const auto r = rows(QStringLiteral("SELECT STOCK FROM VI_I_TRANSPROD WHERE PRODKEY = :P"),
                        {{QStringLiteral("P"), p}});
    ASSERT_EQ(r.size(), 2);
    // Both rows show 5 + 7 = 12: the running stock adds up all locations and includes every row of
    // the same moment. Counting rows one after the other would show 5 or 7 on one of them.
    for (const QVariantHash &row : r) EXPECT_DOUBLE_EQ(row.value("STOCK").toDouble(), 12);
}
