// The line arithmetic of the inventory documents as plain figures: line amounts in both roundings, unit
// factors and rates, line and document discounts, tax exclusive and inclusive, the totals of each family's
// rules and the landed cost of a purchase. The tax step is the accounts module's own.
#include "accounts/core/AcDataMdl.h"
#include "inventory/core/IvLineMath.h"
#include "platform/data/Currency.h"

#include <gtest/gtest.h>

using namespace ivmath;

namespace {

TdmAccounts &accounts() {
    static TdmAccounts module;  // its tax step needs no database
    return module;
}

double taxStep(double amount, double percent, bool inclusive) {
    return accounts()
        .GetTaxAmount(Currency::fromDouble(amount), percent,
                      inclusive ? QStringLiteral("Y") : QStringLiteral("N"))
        .toDouble();
}

struct LineCase {
    const char *name;
    double qty, price, disc;
    Keep amountKeep, netKeep;
    int decimals;
    double amount, net;
};

class LineFiguresTest : public ::testing::TestWithParam<LineCase> {};

}  // namespace

TEST_P(LineFiguresTest, AmountAndNetAreKeptAsTheFamilyKeepsThem) {
    const LineCase &c = GetParam();
    const ivmath::LineFigures l = lineFigures(c.qty, c.price, c.disc, c.amountKeep, c.netKeep, c.decimals);
    EXPECT_DOUBLE_EQ(l.amount, c.amount) << c.name;
    EXPECT_DOUBLE_EQ(l.net, c.net) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineFiguresTest,
    ::testing::Values(
        LineCase{"invoice at four decimals", 3, 9.999, 0, Keep::Four, Keep::Four, 2, 29.997, 29.997},
        LineCase{"return to the currency's decimals", 3, 9.999, 0, Keep::Decimals, Keep::Decimals, 2, 30, 30},
        LineCase{"order to three decimals", 3, 2.345, 0, Keep::Decimals, Keep::Decimals, 2, 7.04, 7.04},
        LineCase{"discount taken at four decimals", 1, 10, 0.123456, Keep::Four, Keep::Four, 2, 10, 9.8765},
        LineCase{"delivery order unrounded", 3, 0.33333, 0, Keep::Exact, Keep::Exact, 2, 0.99999, 0.99999},
        LineCase{"four decimals of a long product", 7, 1.23456789, 0, Keep::Four, Keep::Four, 2, 8.642,
                 8.642}));

TEST(LineMath, PricesConvertByUnitFactorAndRate) {
    // Two boxes of twelve at a list price of 10 a piece and a rate of 4: 30 a box.
    EXPECT_DOUBLE_EQ(priceOfBase(10, 12, 4), 30);
    // The customer's last price of 12 a base unit, a unit of two, a rate of 3.
    EXPECT_DOUBLE_EQ(priceOfBase(12, 2, 3), 8);
    // A rate of 0 counts as 1, so a missing rate never divides by zero.
    EXPECT_DOUBLE_EQ(priceOfBase(5, 1, 0), 5);
    EXPECT_DOUBLE_EQ(basePriceOf(120, 12, 1), 10);
    EXPECT_DOUBLE_EQ(baseQuantity(5, 12), 60);
}

TEST(LineMath, DiscountsFollowEachOther) {
    EXPECT_DOUBLE_EQ(discountOfPercent(33.335, 10, 2), 3.33);
    EXPECT_DOUBLE_EQ(percentOfDiscount(40, 5), 12.5);
    EXPECT_DOUBLE_EQ(discountOfPercent(0, 10, 2), 0);
    EXPECT_DOUBLE_EQ(percentOfDiscount(0, 5), 0);
    // The document discount on AMOUNT + CHARGEAMOUNT of 100 + 20.
    EXPECT_DOUBLE_EQ(documentDiscountOfPercent(120, 10, 2), 12);
    EXPECT_DOUBLE_EQ(documentPercentOfDiscount(120, 12), 10);
}

// A percentage of an amount rounds as on the accounts side (14.5 % of 1.00 and 10 % of 1.45 were 0.14
// through doubles), on a line, on the document and at four decimals.
TEST(LineMath, APercentageRoundsOnceAsOnTheAccountsSide) {
    struct Case {
        double amount, percent;
        int decimals;
        double expected;
    };
    for (const Case &c : {Case{1, 14.5, 2, 0.15}, Case{1.45, 10, 2, 0.15}, Case{10, 1.15, 2, 0.12},
                          Case{-1, 14.5, 2, -0.15}, Case{0.5, 0.01, 4, 0.0001}, Case{2.5, 50, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << c.percent << "% of " << c.amount << " to " << c.decimals);
        EXPECT_DOUBLE_EQ(discountOfPercent(c.amount, c.percent, c.decimals), c.expected);
        EXPECT_DOUBLE_EQ(documentDiscountOfPercent(c.amount, c.percent, c.decimals), c.expected);
        EXPECT_EQ(percentOf(Currency::fromDouble(c.amount), c.percent, c.decimals),
                  Currency::fromDouble(c.expected));
    }
}

namespace {
struct TotalsCase {
    const char *name;
    std::vector<Taxed> lines, charges;
    double discPer, discAmount;
    bool inclusive;
    TotalsRules rules;
    double amount, charge, tax, payable;
};
class DocumentTotals : public ::testing::TestWithParam<TotalsCase> {};

const TotalsRules kInvoice{true, Keep::Decimals, 2, TotalsRules::Payable::WithTax};
const TotalsRules kPurchase{false, Keep::Decimals, 2, TotalsRules::Payable::TaxWhenExclusive};
const TotalsRules kQuote{true, Keep::Exact, 2, TotalsRules::Payable::None};
}  // namespace

TEST_P(DocumentTotals, TaxPerLineAndChargeLessTheDocumentDiscount) {
    const TotalsCase &c = GetParam();
    const Totals t =
        documentTotals(c.lines, c.charges, c.discPer, c.discAmount, c.inclusive, 2, c.rules, taxStep);
    EXPECT_DOUBLE_EQ(t.lines, c.amount) << c.name;
    EXPECT_DOUBLE_EQ(t.charges, c.charge) << c.name;
    EXPECT_DOUBLE_EQ(t.tax, c.tax) << c.name;
    EXPECT_DOUBLE_EQ(t.payable, c.payable) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentTotals,
    ::testing::Values(
        // 10 % off 100 + 20: the line of 100 at 5 % is taxed on 90.
        TotalsCase{"exclusive with a document discount",
                   {{100, 5}},
                   {{20, 0}},
                   10,
                   12,
                   false,
                   kInvoice,
                   100,
                   20,
                   4.5,
                   112.5},
        TotalsCase{"inclusive", {{105, 5}}, {}, 0, 0, true, kInvoice, 105, 0, 5, 110},
        TotalsCase{"a charge taxed less the discount (sales)",
                   {{50, 0}},
                   {{50, 10}},
                   10,
                   10,
                   false,
                   kInvoice,
                   50,
                   50,
                   4.5,
                   94.5},
        // A purchase charge is taxed on its whole amount; one not paid to the supplier adds no payable.
        TotalsCase{"purchase charges",
                   {{100, 0}},
                   {{20, 10, true}, {30, 10, false}},
                   10,
                   10,
                   false,
                   kPurchase,
                   100,
                   20,
                   5,
                   115},
        TotalsCase{"purchase with inclusive prices", {{105, 5}}, {}, 0, 0, true, kPurchase, 105, 0, 5, 105},
        TotalsCase{
            "quotation keeps its tax unrounded", {{10.01, 5}}, {}, 0, 0, false, kQuote, 10.01, 0, 0.5005, 0},
        TotalsCase{
            "tax rounded to two decimals", {{9.9999, 5}}, {}, 0, 0, false, kInvoice, 9.9999, 0, 0.5, 10.5}));

TEST(LineMath, HeaderFiguresOfASalesDocument) {
    HeaderFigures h = salesHeaderFigures(105, 0, 0, 5, true, 2);
    EXPECT_DOUBLE_EQ(h.total, 105);
    h = salesHeaderFigures(105, 0, 0, 5.25, false, 2);
    EXPECT_DOUBLE_EQ(h.total, 110.25);
    h = salesHeaderFigures(100, 20, 12, 4.5, false, 2);
    EXPECT_DOUBLE_EQ(h.net, 120);
    EXPECT_DOUBLE_EQ(h.total, 112.5);
}

TEST(LineMath, LandedCostOfAPurchase) {
    EXPECT_DOUBLE_EQ(landedCostFactor(1000, 100, 2, 200), 1.0);
    EXPECT_DOUBLE_EQ(landedCostFactor(1000, 100, 2, 400), 1.1);
    EXPECT_DOUBLE_EQ(landedCostFactor(0, 0, 2, 400), 1);
    EXPECT_DOUBLE_EQ(landedCostFactor(1000, 0, 0, 400), 1);
    EXPECT_NEAR(landedUnitCost(500, 50, 2, 1.1, Keep::Decimals, 2), 22, 1e-12);
    EXPECT_DOUBLE_EQ(landedUnitCost(500, 0, 2, 1.1, Keep::Decimals, 2), 0);
}
