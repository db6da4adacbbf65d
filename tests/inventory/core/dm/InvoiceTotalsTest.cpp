// The line arithmetic of the invoice and sales-return families, entered through the module's rules and
// saved through the stock procedure: the module's totals are the voucher the posting writes.
#include "IvModuleFixture.h"

#include "inventory/core/IvSalesDocs.h"

using namespace stock;

namespace {

// One line as a user would key it in. The product is an index because the real keys exist only
// once the test has added the products.
struct DocLine {
    int prod;  // 0: product A, 1: product B
    double qty;
    int unit;
    double price;  // -1: the price the rules choose
    // An amount off the whole line, not a percentage: 4 at 25 with 10 off leaves 90.
    double disc;
    const char *tax;
};

struct TotalsCase {
    const char *name;
    int code;  // 1 invoice, 11 sales return
    bool inclusive;
    double discPer;
    double rate;  // 1: base currency
    QList<DocLine> lines;
    // Expected values in the document's currency. The amount is after line discounts but before
    // the header discount, and tax and total are after it: 90 less 10% is 81, 5% tax on that is
    // 4.05, total 85.05. With inclusive prices the tax is contained in the total: 105 less 5% is
    // 99.75, of which 5/105 is 4.75.
    double amount, tax, total;
};

class InvoiceTotalsTest : public IvModuleTest, public ::testing::WithParamInterface<TotalsCase> {};

}  // namespace

TEST_P(InvoiceTotalsTest, TotalsAreTheVoucherOfThePosting) {
    const TotalsCase &c = GetParam();
    addTax(QStringLiteral("VAT5"), 5);
    const int a = addProduct(QStringLiteral("A"), 0, 4);
    const int b = addProduct(QStringLiteral("B"), 0, 3);
    opening(a, Loc1, 500, 4);
    opening(b, Loc1, 500, 3);
    // Only product A gets a list price, under the price type the header selects below, so a line
    // of product B must bring its own price.
    setPrice(a, 1, 10);
    // The rate has to be in the table before the document takes up the currency. At 4, a dozen of
    // A costs 10 * 12 / 4 = 30, and two dozen make 60.
    exec(QStringLiteral("UPDATE CURRENCY SET CONV_FACTOR = 4 WHERE CURRENCY_CODE = 'USD'"));

    const bool isReturn = c.code == 11;
    TIvFamily &fam = isReturn ? iv().SalesDocs().famSalRet : iv().SalesDocs().famInv;
    DataSet &h = fam.master();
    DataSet &l = fam.lines();
    iv().Shared().NewDocument(fam, c.code);
    f(h, "AC_CODE").SetAsString(Customer);
    f(h, "PTYPEKEY").SetAsInteger(1);
    // The currency is chosen before any line is added, because a price taken from the list depends
    // on the rate.
    if (c.rate != 1)
        f(h, "CURRENCY_CODE").SetAsString(QStringLiteral("USD"));
    f(h, "TAX_INCLUSIVE").SetAsString(c.inclusive ? QStringLiteral("Y") : QStringLiteral("N"));
    for (const DocLine &d : c.lines) {
        l.Append();
        f(l, "PRODKEY").SetAsInteger(d.prod == 0 ? a : b);
        f(l, "UNITKEY").SetAsInteger(d.unit);
        f(l, "QUANTITY").SetAsFloat(d.qty);
        // Nothing is written for -1, so the price the rules chose stays in the field; writing it
        // would replace the value this case checks.
        if (d.price >= 0)
            f(l, "PRICE").SetAsFloat(d.price);
        if (d.disc != 0)
            f(l, "DISC_AMOUNT").SetAsFloat(d.disc);
        f(l, "TAX_CODE").SetAsString(QLatin1String(d.tax));
        l.Post();
    }
    // Set after the lines are posted, so the header totals must be worked out again from lines
    // that already exist.
    if (c.discPer != 0)
        f(h, "DISC_PER").SetAsFloat(c.discPer);
    h.Post();
    // The three totals are read before saving, so they show the module's own arithmetic. An
    // invoice keeps 3 * 3.3333 = 9.9999 as its amount and rounds the total to 10.5, while a return
    // rounds 3 * 9.999 = 29.997 to 30 in the amount already.
    EXPECT_NEAR(n(h, "AMOUNT"), c.amount, 1e-9) << c.name;
    EXPECT_NEAR(n(h, "TAX_AMOUNT"), c.tax, 1e-9) << c.name;
    EXPECT_NEAR(n(h, "totalamount"), c.total, 1e-9) << c.name;

    const TIvSaveResult saved = save(fam);
    // The helper only records a failed save and carries on; this stops the test, since the queries
    // below need the voucher number.
    ASSERT_TRUE(saved.saved());
    // The voucher's header (its amount less its discount) is the document total in base currency, and
    // its lines give exactly as much back, with the discount an invoice's header keeps where its prices
    // exclude tax (for the sales discount account).
    const double header = num(QStringLiteral("SELECT AMOUNT - COALESCE(DISC_AMOUNT, 0) FROM TRANHEAD WHERE "
                                             "TRAN_CODE = :C AND VOUCHER_NO = :N AND FIN_YR_CODE = 1"),
                              {{QStringLiteral("C"), c.code}, {QStringLiteral("N"), saved.number}});
    EXPECT_NEAR(header, c.total * c.rate, 1e-6) << c.name;
    // Lines on the document's own side count as plus, credit for an invoice and debit for a
    // return, and the opposite side as minus. Inventory and cost of goods are left out because
    // they carry stock cost, not the selling value.
    const double lines = num(
        QStringLiteral("SELECT SUM(IIF(D.DR_CR = :S, 1, -1) * D.AMOUNT) FROM TRANDET D JOIN TRANHEAD H ON "
                       "H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO WHERE H.TRAN_CODE = :C AND "
                       "H.VOUCHER_NO = :N AND D.AC_CODE NOT IN (:INV, :COGS)"),
        {{QStringLiteral("S"), isReturn ? QStringLiteral("D") : QStringLiteral("C")},
         {QStringLiteral("C"), c.code},
         {QStringLiteral("N"), saved.number},
         {QStringLiteral("INV"), Inventory},
         {QStringLiteral("COGS"), Cogs}});
    // Zero for returns and inclusive prices, whose lines must equal the net header. Otherwise the
    // discount is added back: with a header discount of 9 on a net 85.05, the lines must come to
    // 94.05, which is 90 of sales and 4.05 of tax.
    const double kept =
        isReturn || c.inclusive
            ? 0
            : num(QStringLiteral("SELECT COALESCE(DISC_AMOUNT, 0) FROM TRANHEAD WHERE TRAN_CODE = :C AND "
                                 "VOUCHER_NO = :N AND FIN_YR_CODE = 1"),
                  {{QStringLiteral("C"), c.code}, {QStringLiteral("N"), saved.number}});
    EXPECT_NEAR(lines, header + kept, 1e-6) << c.name;
}

// Product A is listed at 10 a piece; dozens (factor 12) take the list price times 12, divided by the rate.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvoiceTotalsTest,
    ::testing::Values(
        TotalsCase{"exclusive",
                   1,
                   false,
                   0,
                   1,
                   {{0, 3, Pcs, 10, 0, "VAT5"}, {1, 1, Dozen, 60, 0, "N/A"}},
                   90,
                   1.5,
                   91.5},
        TotalsCase{
            "line and header discount", 1, false, 10, 1, {{0, 4, Pcs, 25, 10, "VAT5"}}, 90, 4.05, 85.05},
        TotalsCase{"inclusive", 1, true, 0, 1, {{0, 1, Pcs, 105, 0, "VAT5"}}, 105, 5, 105},
        TotalsCase{"inclusive with header discount",
                   1,
                   true,
                   5,
                   1,
                   {{0, 2, Pcs, 52.5, 0, "VAT5"}},
                   105,
                   4.75,
                   99.75},
        TotalsCase{"four decimals", 1, false, 0, 1, {{0, 3, Pcs, 3.3333, 0, "VAT5"}}, 9.9999, 0.5, 10.5},
        TotalsCase{"dozens from the list price at a rate",
                   1,
                   false,
                   0,
                   4,
                   {{0, 2, Dozen, -1, 0, "VAT5"}},
                   60,
                   3,
                   63},
        TotalsCase{"return kept to the currency's decimals",
                   11,
                   false,
                   0,
                   1,
                   {{0, 3, Pcs, 9.999, 0, "VAT5"}},
                   30,
                   1.5,
                   31.5}),
    [](const ::testing::TestParamInfo<TotalsCase> &i) {
        // GoogleTest accepts only letters, digits and underscores in a case name, so "four
        // decimals" becomes "four_decimals". Names must still differ after this replacement. The
        // cast matters because isalnum is undefined for negative char values.
        std::string s = i.param.name;
        for (char &ch : s)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return s;
    });
