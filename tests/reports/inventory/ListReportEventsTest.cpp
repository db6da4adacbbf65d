// The list and analysis layouts' texts: cross-tab captions, the price list's item text, the movement's
// total cost, the profit percentage; and the category path of a row (negative or unknown keys keep the
// text).

#include "IvReportFixture.h"

#include "reports/inventory/IvListReportEvents.h"

#include <gtest/gtest.h>

// Checks the text and figure helpers behind the inventory list reports against literal expected
// results. The first two tests call free functions that take all their input as arguments, so they
// need no fixture. The last one goes through the fixture's report object and depends on category
// rows it adds first.
TEST(IvListReportEvents, CrossTabCaptions) {
    using G = TIvCrossTab;
    struct Case {
        G grid;
        const char *in, *out;
    };
    // The same text can map differently per grid, and case matters: under SaleAmtCaption "Sum of
    // AMOUNT" is blanked while "Sum of Amount" passes through. Month numbers stop at 12, so "13"
    // stays as it is.
    for (const Case &c : {Case{G::ProdCaption, "Sum of Quantity", "Qty"},
                          Case{G::ProdCaption, "Sum of Amount", "Sales Amt"},
                          Case{G::ProdCaption, "CurStock", "Cur.Stock"},
                          Case{G::ProdCaption, "Data", "  "},
                          Case{G::ProdCaption, "1", "Jan"},
                          Case{G::ProdCaption, "12", "Dec"},
                          Case{G::ProdCaption, "Grand Total", "Total"},
                          Case{G::ProdCaption, "13", "13"},
                          Case{G::ProdDimension, "Month1", "Month"},
                          Case{G::ProdDimension, "1", "1"},
                          Case{G::ProdTotalCaption, "Sum of Amount", "Grand Total - Sales Amt"},
                          Case{G::SaleAmtCaption, "Sum of AMOUNT", "  "},
                          Case{G::SaleAmtCaption, "Sum of Amount", "Sum of Amount"},
                          Case{G::SaleAmtCaption, "INVMONTH", "Sales Amt"},
                          Case{G::SaleAmtCaption, "AC_NAME", "Customer"},
                          Case{G::SaleQtyCaption, "INVMONTH", "Sales Qty"},
                          Case{G::SaleQtyCaption, "Sum of QUANTITY", " "},
                          Case{G::PchCaption, "Sum of Amount", "Pch Amt"},
                          Case{G::PchCaption, "6", "Jun"},
                          Case{G::PchDimension, "ProdCode", "Code,Description"},
                          Case{G::PchDimension, "UNIT", "UNIT"}}) {
        EXPECT_EQ(IvCrossTabCaption(c.grid, QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
    }
}

TEST(IvListReportEvents, ItemTextTotalCostAndProfitPercent) {
    // The separator is \n\r in that order, and the price carries no padding zeros.
    EXPECT_EQ(IvPriceListItemDesc(QStringLiteral("HAM-1"), QStringLiteral("Claw hammer"), 12.5, 7),
              QStringLiteral("HAM-1\n\rClaw hammer\n\rPrice: 12.5\n\rStock: 7"));
    EXPECT_EQ(IvMovementTotalCost(2.5, 4), Currency::fromDouble(10));
    // 0.33333 * 3 = 0.99999, which must round to 1.0000 (10000 scaled) rather than be cut to
    // 0.9999.
    EXPECT_EQ(IvMovementTotalCost(0.33333, 3), Currency::fromScaled(10000));
    // 25 / 200 * 100 = 12.5, padded to three decimals.
    EXPECT_EQ(IvProfitPercentText(25, 200, QStringLiteral("x")), QStringLiteral("12.500"));
    EXPECT_EQ(IvProfitPercentText(-1, 3, QStringLiteral("x")), QStringLiteral("-33.333"));
    // A zero base can't be divided by, so the third argument comes back unchanged.
    EXPECT_EQ(IvProfitPercentText(5, 0, QStringLiteral("prev")), QStringLiteral("prev"));
}

class IvCategoryPathTest : public IvReportTest {};

TEST_F(IvCategoryPathTest, PathOfAKnownCategoryElseNothing) {
    addCategory(10, QStringLiteral("Tools"), 1);
    // Parent 10 links this row under Tools, giving the path its nesting.
    addCategory(11, QStringLiteral("Hand tools"), 10);
    lk().cdsCategoryL.Close();
    EXPECT_EQ(rpt->CategoryPath(11), QStringLiteral("Inventory\\Tools\\Hand tools"));
    // A failed lookup gives an empty string, not the bare "Inventory" root.
    EXPECT_TRUE(rpt->CategoryPath(-3).isEmpty());
    EXPECT_TRUE(rpt->CategoryPath(999).isEmpty());
}
