// The quick view's rows on documents posted through the stock engine: a product's transactions across the
// kinds of document without the cancelled ones and, without the cost right, without the purchase side;
// the pending order quantities; the product list's inactive rule and its detail lists; the parties and
// their documents.

#include "IvReportFixture.h"

#include "reports/inventory/IvQuickViewData.h"

#include <gtest/gtest.h>

using namespace stock;

namespace {

// Reads the column in row order, so comparing the result with a list also checks the sorting. The
// cursor ends past the last row.
QStringList column(DataSet &ds, const char *field) {
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next()) out << ds.FieldByName(QLatin1String(field)).AsString();
    return out;
}

}  // namespace

// Every test has one product, QA, with an opening stock of 20 at cost 4.
class QuickViewTest : public IvReportTest {
protected:
    void SetUp() override {
        IvReportTest::SetUp();
        // Stops when the base set-up failed, as the product below needs its database.
        if (HasFatalFailure())
            return;
        a = product(QStringLiteral("QA"), 2);
        opening(a, Loc1, 20, 4);
    }
    int a = 0;
};

TEST_F(QuickViewTest, ProductTransactionsListEveryKindButTheCancelledAndHideThePurchaseSideWithoutCost) {
    post({.code = 2, .date = QDate(2026, 2, 2), .lines = {{.prod = a, .qty = 5, .price = 4}}});
    post({.code = 1, .date = QDate(2026, 2, 3), .lines = {{.prod = a, .qty = 3, .price = 10, .disc = 2}}});
    post(
        {.code = 1, .date = QDate(2026, 2, 4), .lines = {{.prod = a, .qty = 1, .price = 10}}, .status = "C"});
    post({.code = 40, .date = QDate(2026, 2, 5), .lines = {{.prod = a, .qty = 2, .price = 4}}});
    TIvQuickViewData data;
    data.LoadProductTransactions(a, true);
    DataSet &t = data.cdsProdtransHV;
    // The cancelled invoice of 4 February is absent, and the opening stock does not show up as a
    // transaction either.
    EXPECT_EQ(column(t, "TYPE"), (QStringList{"Purchase", "Invoice", "Stock Transfer"}));
    ASSERT_TRUE(t.Locate(QStringLiteral("TYPE"), QStringLiteral("Invoice")));
    EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("AMOUNT")).AsFloat(), 30);
    // AMOUNT is before the line discount, 3 * 10 = 30, and NETAMOUNT after it, 30 - 2 = 28.
    EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("NETAMOUNT")).AsFloat(), 28);
    ASSERT_TRUE(t.Locate(QStringLiteral("TYPE"), QStringLiteral("Stock Transfer")));
    // A transfer sells nothing, so its amount is 0 even though the line was posted with a price of
    // 4.
    EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("AMOUNT")).AsFloat(), 0);
    EXPECT_FALSE(t.FieldByName(QStringLiteral("AC_NAME")).AsString().isEmpty());  // the from-location

    // The second argument is the right to see costs. Without it the purchase row must disappear,
    // while the transfer stays. t refers to the same dataset, now loaded again.
    data.LoadProductTransactions(a, false);
    EXPECT_EQ(column(t, "TYPE"), (QStringList{"Invoice", "Stock Transfer"}));
}

TEST_F(QuickViewTest, PendingOrderQuantityIsOrderedLessReceivedAndPurchasedInTheLowestUnit) {
    const int po =
        post({.code = 35, .lines = {{.prod = a, .qty = 2, .price = 40, .unit = Dozen}}});  // 24 pieces
    post({.code = 36, .lines = {{.prod = a, .qty = 3, .price = 4, .poKey = po, .poLine = 1}}});
    post({.code = 2, .lines = {{.prod = a, .qty = 5, .price = 4, .poKey = po, .poLine = 1}}});
    post({.code = 35, .lines = {{.prod = a, .qty = 7, .price = 4}}, .status = "C"});  // cancelled: left out
    TIvQuickViewData data;
    EXPECT_DOUBLE_EQ(data.PendingPoQty(a), 16);
    EXPECT_DOUBLE_EQ(data.PendingSoQty(a), 0);  // no sales order: a missing sum counts as 0
}

TEST_F(QuickViewTest, ProductListHoldsTheInactiveOnlyWhenAskedAndItsDetailsFollowTheRow) {
    const int off = product(QStringLiteral("QOFF"), 2);
    exec(QStringLiteral("UPDATE I_PRODUCT SET ISACTIVE = 0 WHERE PRODKEY = :K"),
         {{QStringLiteral("K"), off}});
    TIvQuickViewData data;
    data.LoadProductList(false);
    EXPECT_FALSE(data.cdsProdHV.Locate(QStringLiteral("PRODKEY"), off));
    // The location list depends on the current row of the product list, so the product has to be
    // located before the detail is read.
    ASSERT_TRUE(data.cdsProdHV.Locate(QStringLiteral("PRODKEY"), a));
    EXPECT_EQ(column(data.cdsProdLocHV, "LPKGSTOCK"), QStringList{"20"});
    EXPECT_TRUE(
        data.cdsProdHV.FieldByName(QStringLiteral("QRCODE")).AsString().startsWith(QStringLiteral("QA\n")));
    data.LoadProductList(true);
    EXPECT_TRUE(data.cdsProdHV.Locate(QStringLiteral("PRODKEY"), off));
}

TEST_F(QuickViewTest, PartiesOfTheirSubGroupTypeAndTheirDocuments) {
    post({.code = 1, .date = QDate(2026, 2, 3), .lines = {{.prod = a, .qty = 1, .price = 10}}});
    post({.code = 1, .date = QDate(2026, 2, 6), .lines = {{.prod = a, .qty = 2, .price = 10}}});
    post(
        {.code = 1, .date = QDate(2026, 2, 7), .lines = {{.prod = a, .qty = 2, .price = 10}}, .status = "C"});
    TIvQuickViewData data;
    // This type selects the customers; the supplier's absence shows that the list is filtered.
    data.LoadParties(QStringLiteral("R"));
    EXPECT_TRUE(data.cdsPartyHV.Locate(QStringLiteral("AC_CODE"), Customer));
    EXPECT_FALSE(data.cdsPartyHV.Locate(QStringLiteral("AC_CODE"), Supplier));
    data.LoadPartyTransactions(Customer);
    // The invoice of 6 February comes before the one of 3 February, and the cancelled one of 7
    // February is missing.
    EXPECT_EQ(column(data.cdsPartyTrans, "NETAMOUNT"), (QStringList{"20", "10"}));  // latest first
}
