// The stock engine of the company database: stock ledger and moving average cost, the posting of every
// inventory document kind through PROC_UPDATESTOCK, reservations and on-order quantities, consignment
// costing.

#include "StockTestSupport.h"

#include <tuple>

using namespace stock;

namespace {

QDateTime at(int month, int day, int h = 12, int m = 0) {
    return QDateTime(QDate(2026, month, day), QTime(h, m));
}

}  // namespace

// ---- Average cost ----------------------------------------------------------------------------------------

TEST_F(StockTest, PurchaseBlendsWithStockAndLaterSalesCarryTheAverage) {
    const int p = addProduct(QStringLiteral("A1"));
    post({.code = 2, .date = QDate(2026, 2, 1), .lines = {{.prod = p, .qty = 10, .price = 5}}});
    post({.code = 2, .date = QDate(2026, 2, 3), .lines = {{.prod = p, .qty = 10, .price = 8}}});
    const int inv =
        post({.code = 1, .date = QDate(2026, 2, 3), .lines = {{.prod = p, .qty = 4, .price = 20}}});

    EXPECT_DOUBLE_EQ(avgCost(p), 6.5);
    EXPECT_DOUBLE_EQ(stockAt(p, Loc1), 16);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT COST FROM I_INVDET WHERE INVKEY = :K"), {{"K", inv}}), 6.5);
    EXPECT_DOUBLE_EQ(voucherLines(1, inv, Cogs), 26);
    EXPECT_DOUBLE_EQ(voucherLines(1, inv, Inventory), -26);
    EXPECT_DOUBLE_EQ(voucherLines(1, inv, Sales), -80);
    EXPECT_DOUBLE_EQ(balance(Customer), 80);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT LASTSALPRICE FROM I_PRODUCT WHERE PRODKEY = :P"), {{"P", p}}),
                     20);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT LASTPURPRICE FROM I_PRODUCT WHERE PRODKEY = :P"), {{"P", p}}),
                     8);
}

// The product's last sale and purchase prices come from the latest row of their own kind, whether that row is
// the product's latest or lies behind a later row of the other kind.
TEST_F(StockTest, LastPricesComeFromTheLatestRowOfTheirKind) {
    struct Doc {
        int code, day;
        double price;
    };
    struct Case {
        const char *name;
        std::vector<Doc> docs;  // posted in this order
        double lastSale, lastPurchase;
    };
    const std::vector<Case> cases = {
        {"sale dated before a purchase", {{2, 1, 5}, {2, 10, 8}, {1, 5, 20}}, 20, 8},
        {"purchase dated before a sale", {{2, 1, 5}, {1, 10, 20}, {2, 5, 7}}, 20, 7},
        {"sale dated before a later sale", {{2, 1, 5}, {1, 10, 20}, {1, 5, 15}}, 20, 5},
        {"purchase dated before a later purchase", {{2, 1, 5}, {2, 10, 8}, {2, 5, 6}}, 0, 8},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int p = addProduct(QStringLiteral("LP%1").arg(++n));
        for (const Doc &d : c.docs)
            post({.code = d.code,
                  .date = QDate(2026, 2, d.day),
                  .lines = {{.prod = p, .qty = 2, .price = d.price}}});
        EXPECT_DOUBLE_EQ(
            num(QStringLiteral("SELECT COALESCE(LASTSALPRICE, 0) FROM I_PRODUCT WHERE PRODKEY = :P"),
                {{"P", p}}),
            c.lastSale);
        EXPECT_DOUBLE_EQ(
            num(QStringLiteral("SELECT COALESCE(LASTPURPRICE, 0) FROM I_PRODUCT WHERE PRODKEY = :P"),
                {{"P", p}}),
            c.lastPurchase);
    }
}

TEST_F(StockTest, AverageCostCases) {
    struct Case {
        const char *name;
        double openQty, openPrice;  // opening stock (0: none)
        double saleFirst;           // sold before the purchase (oversold when above the opening stock)
        double buyQty, buyPrice, expected;
    };
    const std::vector<Case> cases = {
        {"blend", 10, 5, 0, 10, 8, 6.5},
        {"oversold stock does not blend", 0, 0, 4, 10, 8, 8},
        {"stock sold out does not blend", 5, 5, 5, 10, 8, 8},
        {"no stock before", 0, 0, 0, 3, 7, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int p = addProduct(QString::fromLatin1(c.name).left(20));
        if (c.openQty > 0)
            opening(p, Loc1, c.openQty, c.openPrice);
        if (c.saleFirst > 0)
            post({.code = 1,
                  .date = QDate(2026, 2, 1),
                  .lines = {{.prod = p, .qty = c.saleFirst, .price = 9}}});
        if (c.saleFirst > 0 && c.openQty == 0) {
            // The sale made the product's row at its location: its stock, and no opening stock.
            EXPECT_DOUBLE_EQ(stockAt(p, Loc1), -c.saleFirst);
            EXPECT_DOUBLE_EQ(
                num(QStringLiteral("SELECT LPKGOSTOCK FROM I_PRODLOC WHERE PRODKEY = :P AND LOCKEY = 1"),
                    {{"P", p}}),
                0);
        }
        post({.code = 2,
              .date = QDate(2026, 2, 5),
              .lines = {{.prod = p, .qty = c.buyQty, .price = c.buyPrice}}});
        EXPECT_DOUBLE_EQ(avgCost(p), c.expected);
    }
}

TEST_F(StockTest, SameDayPurchasesGetDistinctStampsAndBlendInOrder) {
    const int p = addProduct(QStringLiteral("A2"));
    const int a = post({.code = 2, .date = QDate(2026, 3, 2), .lines = {{.prod = p, .qty = 10, .price = 4}}});
    const int b = post({.code = 2, .date = QDate(2026, 3, 2), .lines = {{.prod = p, .qty = 10, .price = 8}}});
    auto stamp = [&](int key) {
        return scalar(QStringLiteral(
                          "SELECT VOUCHER_DATE FROM I_TRANSPROD WHERE TRAN_CODE = 2 AND TRAN_NO = :K"),
                      {{"K", key}})
            .toDateTime();
    };
    EXPECT_EQ(stamp(a), QDateTime(QDate(2026, 3, 2), QTime(0, 0, 1)));
    EXPECT_EQ(stamp(b), QDateTime(QDate(2026, 3, 2), QTime(0, 1, 1)));
    EXPECT_DOUBLE_EQ(avgCost(p), 6);

    // Re-posting the first keeps its stamp; a third document goes after the second.
    repost(2, a);
    EXPECT_EQ(stamp(a), QDateTime(QDate(2026, 3, 2), QTime(0, 0, 1)));
    const int c = post({.code = 2, .date = QDate(2026, 3, 2), .lines = {{.prod = p, .qty = 20, .price = 3}}});
    EXPECT_EQ(stamp(c), QDateTime(QDate(2026, 3, 2), QTime(0, 2, 1)));
    EXPECT_DOUBLE_EQ(avgCost(p), 4.5);
}

TEST_F(StockTest, SameDayStampsNeverTieBeyondSixtyDocuments) {
    const int p = addProduct(QStringLiteral("A3"));
    for (int i = 0; i < 62; ++i)
        post({.code = 2, .date = QDate(2026, 3, 3), .lines = {{.prod = p, .qty = 1, .price = 1}}});
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(DISTINCT VOUCHER_DATE) FROM I_TRANSPROD WHERE PRODKEY = :P"),
                  {{"P", p}}),
              62);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_TRANSPROD WHERE PRODKEY = :P AND "
                                 "VOUCHER_DATE >= '2026-03-03 01:00:00'"),
                  {{"P", p}}),
              0);
}

TEST_F(StockTest, BackDatedPurchaseReaveragesLaterSalesAndItsCancelRestoresThem) {
    const int p = addProduct(QStringLiteral("A4"));
    opening(p, Loc1, 10, 5);
    const int sale =
        post({.code = 1, .date = QDate(2026, 3, 10), .lines = {{.prod = p, .qty = 2, .price = 9}}});
    auto saleAvg = [&] {
        return num(QStringLiteral("SELECT AVGCOST FROM I_TRANSPROD WHERE TRAN_CODE = 1 AND TRAN_NO = :K"),
                   {{"K", sale}});
    };
    EXPECT_DOUBLE_EQ(saleAvg(), 5);

    const int buy =
        post({.code = 2, .date = QDate(2026, 3, 1), .lines = {{.prod = p, .qty = 10, .price = 9}}});
    EXPECT_DOUBLE_EQ(saleAvg(), 7);
    EXPECT_DOUBLE_EQ(avgCost(p), 7);
    EXPECT_DOUBLE_EQ(getAvgCost(p, at(3, 20)), 7);
    EXPECT_DOUBLE_EQ(getAvgCost(p, at(2, 20)), 5);

    setStatus(2, buy, QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(saleAvg(), 5);
    EXPECT_DOUBLE_EQ(avgCost(p), 5);
    EXPECT_DOUBLE_EQ(stockOf(p), 8);
}

// An outside caller re-averages after writing a document's rows itself (a rebuild posting type 1 does not).
TEST_F(StockTest, AverageCostProcedureReaveragesTheRowsAfterADocument) {
    const int p = addProduct(QStringLiteral("AVG"));
    opening(p, Loc1, 10, 5);
    const int sale =
        post({.code = 1, .date = QDate(2026, 3, 10), .lines = {{.prod = p, .qty = 2, .price = 9}}});
    DbTransaction tr(db);
    Doc buy{.code = 2, .date = QDate(2026, 3, 1), .lines = {{.prod = p, .qty = 10, .price = 9}}};
    const int pch = write(tr, buy);
    DbStatement rebuild(tr, QStringLiteral("EXECUTE PROCEDURE PROC_UPDATESTOCK(2, :K, 1)"));
    rebuild.setParam(QStringLiteral("K"), pch);
    rebuild.execute();
    tr.commit();
    auto saleAvg = [&] {
        return num(QStringLiteral("SELECT AVGCOST FROM I_TRANSPROD WHERE TRAN_CODE = 1 AND TRAN_NO = :K"),
                   {{"K", sale}});
    };
    EXPECT_DOUBLE_EQ(saleAvg(), 5);
    exec(QStringLiteral("EXECUTE PROCEDURE PROC_UPDATE_AVERAGECOST(2, :K)"), {{"K", pch}});
    EXPECT_DOUBLE_EQ(saleAvg(), 7);
}

// An invoice moved past a purchase by an edit is costed at that purchase's new blend, not at the blend its
// old row left behind.
TEST_F(StockTest, EditedInvoiceIsCostedAtTheAverageItsOwnMoveLeaves) {
    const int p = addProduct(QStringLiteral("MOVE"));
    opening(p, Loc1, 10, 5);
    const int inv =
        post({.code = 1, .date = QDate(2026, 2, 1), .lines = {{.prod = p, .qty = 10, .price = 9}}});
    const int pch =
        post({.code = 2, .date = QDate(2026, 2, 3), .lines = {{.prod = p, .qty = 10, .price = 9}}});
    EXPECT_DOUBLE_EQ(avgCost(p), 9);  // bought onto no stock

    exec(QStringLiteral("UPDATE I_INVMAS SET INVDATE = '2026-02-05' WHERE INVKEY = :K"), {{"K", inv}});
    repost(1, inv);
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("SELECT AVGCOST FROM I_TRANSPROD WHERE TRAN_CODE = 2 AND TRAN_NO = :K"),
            {{"K", pch}}),
        7);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT COST FROM I_INVDET WHERE INVKEY = :K"), {{"K", inv}}), 7);
    EXPECT_DOUBLE_EQ(voucherLines(1, inv, Cogs), 70);
    EXPECT_DOUBLE_EQ(balance(Inventory), 90 - 70);
}

// The goods of a delivery order leave stock on its date until an invoice takes them over: saving the invoice
// re-averages from the delivery order's date, and the invoice is costed at the blend that results.
TEST_F(StockTest, InvoiceFromAnEarlierDeliveryOrderReaveragesFromItsDate) {
    const int p = addProduct(QStringLiteral("DOAVG"));
    opening(p, Loc1, 10, 5);
    const int dord =
        post({.code = 32, .date = QDate(2026, 2, 1), .lines = {{.prod = p, .qty = 10, .price = 10}}});
    const int pch =
        post({.code = 2, .date = QDate(2026, 2, 3), .lines = {{.prod = p, .qty = 10, .price = 9}}});
    EXPECT_DOUBLE_EQ(avgCost(p), 9);
    const int inv = post({.code = 1,
                          .date = QDate(2026, 2, 5),
                          .lines = {{.prod = p, .qty = 4, .price = 10, .doKey = dord, .doLine = 1}}});
    const double blend = (4 * 5 + 10 * 9) / 14.0;
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("SELECT AVGCOST FROM I_TRANSPROD WHERE TRAN_CODE = 2 AND TRAN_NO = :K"),
            {{"K", pch}}),
        blend);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT COST FROM I_INVDET WHERE INVKEY = :K"), {{"K", inv}}), blend);
    EXPECT_DOUBLE_EQ(voucherLines(1, inv, Cogs), 31.43);  // 4 x blend in the ledger's two decimals
    EXPECT_DOUBLE_EQ(avgCost(p), blend);
}

// Purchases posted onto negative stock move back to the day of the latest earlier row and then cover it.
TEST_F(StockTest, PurchasesOntoNegativeStockMoveBackToTheDayTheyCover) {
    const int p = addProduct(QStringLiteral("GRVD"), 0, 4);
    const int sale =
        post({.code = 1, .date = QDate(2026, 3, 10), .lines = {{.prod = p, .qty = 5, .price = 9}}});
    const int late =
        post({.code = 2, .date = QDate(2026, 3, 20), .lines = {{.prod = p, .qty = 10, .price = 8}}});
    const int covered = addProduct(QStringLiteral("GRVOK"));
    opening(covered, Loc1, 10, 5);
    const int kept =
        post({.code = 2, .date = QDate(2026, 3, 20), .lines = {{.prod = covered, .qty = 10, .price = 8}}});
    const int outside = addProduct(QStringLiteral("GRVOUT"), 0, 4);
    post({.code = 1, .date = QDate(2026, 3, 10), .lines = {{.prod = outside, .qty = 1, .price = 9}}});
    const int after =
        post({.code = 2, .date = QDate(2026, 4, 2), .lines = {{.prod = outside, .qty = 1, .price = 8}}});

    exec(QStringLiteral("EXECUTE PROCEDURE PROC_UPDATE_GRV_DATE('2026-03-01', '2026-03-31')"));
    auto grvDate = [&](int key) {
        return scalar(QStringLiteral("SELECT GRVDATE FROM I_PCHMAS WHERE PCHKEY = :K"), {{"K", key}})
            .toDate();
    };
    auto rowStamp = [&](int key) {
        return scalar(QStringLiteral(
                          "SELECT VOUCHER_DATE FROM I_TRANSPROD WHERE TRAN_CODE = 2 AND TRAN_NO = :K"),
                      {{"K", key}})
            .toDateTime();
    };
    EXPECT_EQ(grvDate(late), QDate(2026, 3, 10));
    EXPECT_EQ(rowStamp(late), QDateTime(QDate(2026, 3, 10), QTime(0, 0, 1)));
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("SELECT AVGCOST FROM I_TRANSPROD WHERE TRAN_CODE = 1 AND TRAN_NO = :K"),
            {{"K", sale}}),
        8);
    EXPECT_EQ(grvDate(kept), QDate(2026, 3, 20));
    EXPECT_EQ(grvDate(after), QDate(2026, 4, 2));
}

TEST_F(StockTest, ReturnsMoveStockAtTheAverageWithoutChangingIt) {
    const int p = addProduct(QStringLiteral("A5"));
    opening(p, Loc1, 10, 5);
    post({.code = 2, .date = QDate(2026, 2, 1), .lines = {{.prod = p, .qty = 10, .price = 7}}});
    const int sr =
        post({.code = 11, .date = QDate(2026, 2, 5), .lines = {{.prod = p, .qty = 2, .price = 15}}});
    const int pr = post(
        {.code = 10, .date = QDate(2026, 2, 6), .lines = {{.prod = p, .qty = 4, .price = 7}}, .amount = 24});
    EXPECT_DOUBLE_EQ(avgCost(p), 6);
    EXPECT_DOUBLE_EQ(stockOf(p), 18);
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("SELECT PRICE FROM I_TRANSPROD WHERE TRAN_CODE = 10 AND TRAN_NO = :K"),
            {{"K", pr}}),
        6);
    EXPECT_DOUBLE_EQ(voucherLines(11, sr, Sales), 30);
    EXPECT_DOUBLE_EQ(voucherLines(11, sr, Inventory), 12);
    EXPECT_DOUBLE_EQ(voucherLines(11, sr, Cogs), -12);
    // Purchase return of 4 at cost 6 against an amount of 24: no purchase-difference line.
    EXPECT_DOUBLE_EQ(voucherLines(10, pr, Inventory), -24);
    EXPECT_EQ(
        num(QStringLiteral("SELECT COUNT(*) FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND "
                           "H.TRAN_NO = D.TRAN_NO WHERE H.TRAN_CODE = 10 AND H.VOUCHER_NO = :K"),
            {{"K", pr}}),
        1);
}

TEST_F(StockTest, CostFallbacks) {
    // Standard-costed product: dated cost, else the product cost.
    const int s = addProduct(QStringLiteral("STD"), 0, 3.5);
    exec(QStringLiteral("UPDATE I_PRODUCT SET COSTING_METHOD = 1 WHERE PRODKEY = :P"), {{"P", s}});
    EXPECT_DOUBLE_EQ(getAvgCost(s, at(3, 1)), 3.5);
    exec(QStringLiteral("INSERT INTO I_PRODCOST (PRODKEY, COST_DATE, COST) VALUES (:P, '2026-02-15', 4.25)"),
         {{"P", s}});
    EXPECT_DOUBLE_EQ(getAvgCost(s, at(3, 1)), 4.25);
    EXPECT_DOUBLE_EQ(getAvgCost(s, at(2, 14)), 3.5);

    // A ledger row without an average counts as none.
    const int n = addProduct(QStringLiteral("NULLAVG"), 0, 2);
    opening(n, Loc1, 5, 0);
    exec(QStringLiteral("UPDATE I_TRANSPROD SET AVGCOST = NULL WHERE PRODKEY = :P"), {{"P", n}});
    EXPECT_DOUBLE_EQ(getAvgCost(n, at(3, 1)), 2);

    // Non-stock items and kits never reach the ledger.
    for (int type : {1, 2}) {
        const int k = addProduct(QStringLiteral("NS%1").arg(type), type, 1);
        post({.code = 1, .lines = {{.prod = k, .qty = 3, .price = 10}}});
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_TRANSPROD WHERE PRODKEY = :P"), {{"P", k}}), 0);
        EXPECT_DOUBLE_EQ(stockOf(k), 0);
    }
}

// The opening-stock screens write the location's and the product's stock before they post the opening row.
TEST_F(StockTest, OpeningStockWrittenByTheScreenIsNotCountedTwice) {
    const int p = addProduct(QStringLiteral("OPEN"));
    opening(p, Loc1, 10, 5);
    post({.code = 1, .lines = {{.prod = p, .qty = 3, .price = 9}}});
    for (double qty : {25.0, 0.0}) {
        SCOPED_TRACE(qty);
        const QVariantHash v{{"P", p}, {"Q", qty}};
        exec(QStringLiteral("UPDATE I_PRODLOC SET LPKGSTOCK = LPKGSTOCK - LPKGOSTOCK + :Q, LPKGOSTOCK = :Q "
                            "WHERE PRODKEY = :P AND LOCKEY = 1"),
             v);
        exec(QStringLiteral("UPDATE I_PRODUCT SET LPKGSTOCK = (SELECT SUM(LPKGSTOCK) FROM I_PRODLOC "
                            "WHERE PRODKEY = :P) WHERE PRODKEY = :P"),
             {{"P", p}});
        opening(p, Loc1, qty, 5);
        EXPECT_DOUBLE_EQ(stockAt(p, Loc1), qty - 3);
        EXPECT_DOUBLE_EQ(stockOf(p), qty - 3);
        EXPECT_DOUBLE_EQ(
            num(QStringLiteral("SELECT LPKGOSTOCK FROM I_PRODLOC WHERE PRODKEY = :P AND LOCKEY = 1"),
                {{"P", p}}),
            qty);
    }
}

// ---- Assembled products --------------------------------------------------------------------------------

TEST_F(StockTest, AssemblyCostAndDatedStandardCost) {
    const int a = addProduct(QStringLiteral("COMPA"), 0, 2);
    const int b = addProduct(QStringLiteral("COMPB"), 0, 3);
    const int kit = addProduct(QStringLiteral("ASM1"), 3);
    const int bare = addProduct(QStringLiteral("ASM0"), 3, 9);
    const int plain = addProduct(QStringLiteral("PLAIN"));
    // Two of A, one dozen of B: the dozen counts twelve pieces at B's cost.
    exec(QStringLiteral("INSERT INTO I_PRODASM (PRODKEY, ASMKEY, RELPRODKEY, UNITKEY, QUANTITY) VALUES "
                        "(:K, 1, :A, 1, 2)"),
         {{"K", kit}, {"A", a}});
    exec(QStringLiteral("INSERT INTO I_PRODASM (PRODKEY, ASMKEY, RELPRODKEY, UNITKEY, QUANTITY) VALUES "
                        "(:K, 2, :B, :U, 1)"),
         {{"K", kit}, {"B", b}, {"U", Dozen}});
    exec(QStringLiteral("EXECUTE PROCEDURE PROC_UPDATE_ASSEMBLY_COST"));
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT PRICE FROM I_PRODASM WHERE PRODKEY = :K AND RELPRODKEY = :B"),
                         {{"K", kit}, {"B", b}}),
                     3);
    EXPECT_DOUBLE_EQ(avgCost(kit), 2 * 2 + 12 * 3);
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("SELECT STANDARD_COST FROM I_PRODUCT WHERE PRODKEY = :K"), {{"K", kit}}), 40);
    EXPECT_DOUBLE_EQ(avgCost(bare), 0);  // no components, no built cost

    // The dated standard cost is the latest ledger average on the day, else the built cost; a second run for
    // the same day replaces it.
    opening(kit, Loc1, 5, 38.5);
    for (int run = 0; run < 2; ++run)
        exec(QStringLiteral("EXECUTE PROCEDURE PROC_STANDARDCOST('2026-03-31')"));
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_PRODCOST WHERE PRODKEY = :K"), {{"K", kit}}), 1);
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("SELECT COST FROM I_PRODCOST WHERE PRODKEY = :K AND COST_DATE = '2026-03-31'"),
            {{"K", kit}}),
        38.5);
    EXPECT_EQ(num(QStringLiteral("SELECT COSTING_METHOD FROM I_PRODUCT WHERE PRODKEY = :K"), {{"K", kit}}),
              1);
    EXPECT_EQ(num(QStringLiteral("SELECT COSTING_METHOD FROM I_PRODUCT WHERE PRODKEY = :K"), {{"K", plain}}),
              0);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_PRODCOST WHERE PRODKEY = :K"), {{"K", plain}}), 0);
    EXPECT_EQ(
        num(QStringLiteral("SELECT COUNT(*) FROM I_PRODCOST WHERE PRODKEY = :K AND COST = 0"), {{"K", bare}}),
        1);
    // From then on the kit is costed at that dated cost.
    EXPECT_DOUBLE_EQ(getAvgCost(kit, at(4, 2)), 38.5);
    EXPECT_DOUBLE_EQ(getAvgCost(kit, at(3, 30)), 40);
}

// ---- Posting of each document kind -----------------------------------------------------------------------

// Post, edit (re-post), cancel and delete one document of each kind that moves stock: the stock at the
// line's location follows the document's sign, and nothing of it stays after a cancel or delete.
TEST_F(StockTest, EveryKindPostsEditsCancelsAndDeletes) {
    struct Kind {
        int code;
        int sign;  // stock change per unit at the line's location
    };
    const std::vector<Kind> kinds = {{1, -1},  {21, -1}, {7, -1},  {22, -1}, {11, 1},  {32, -1},
                                     {34, -1}, {39, -1}, {33, 1},  {20, -1}, {24, -1}, {2, 1},
                                     {10, -1}, {36, 1},  {37, -1}, {41, 1},  {40, -1}};
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.code);
        const int p = addProduct(QStringLiteral("K%1").arg(k.code));
        opening(p, Loc1, 100, 4);
        const int key = post({.code = k.code, .lines = {{.prod = p, .qty = 3, .price = 10}}});
        EXPECT_DOUBLE_EQ(stockAt(p, Loc1), 100 + 3 * k.sign);
        if (k.code == 40) {
            EXPECT_DOUBLE_EQ(stockAt(p, Loc2), 3);
        }
        EXPECT_DOUBLE_EQ(stockOf(p), k.code == 40 ? 100 : 100 + 3 * k.sign);

        setLineQty(k.code, key, 1, 5);
        EXPECT_DOUBLE_EQ(stockAt(p, Loc1), 100 + 5 * k.sign);

        setStatus(k.code, key, QStringLiteral("C"));
        EXPECT_DOUBLE_EQ(stockAt(p, Loc1), 100);
        EXPECT_DOUBLE_EQ(stockOf(p), 100);

        setStatus(k.code, key, QStringLiteral("A"));
        EXPECT_DOUBLE_EQ(stockAt(p, Loc1), 100 + 5 * k.sign);

        deleteDoc(k.code, key);
        EXPECT_DOUBLE_EQ(stockAt(p, Loc1), 100);
        EXPECT_DOUBLE_EQ(stockOf(p), 100);
        EXPECT_EQ(
            num(QStringLiteral("SELECT COUNT(*) FROM I_TRANSPROD WHERE PRODKEY = :P AND TRAN_CODE <> 0"),
                {{"P", p}}),
            0);
        EXPECT_EQ(
            num(QStringLiteral("SELECT COUNT(*) FROM TRANHEAD WHERE TRAN_CODE = :C AND VOUCHER_NO = :K"),
                {{"C", k.code}, {"K", key}}),
            0);
    }
}

TEST_F(StockTest, InvoiceLineInBoxesPostsBaseUnitsNetOfDiscount) {
    const int p = addProduct(QStringLiteral("BOX"));
    opening(p, Loc1, 100, 4);
    const int inv =
        post({.code = 1, .lines = {{.prod = p, .qty = 2, .price = 120, .unit = Dozen, .disc = 24}}});
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("SELECT QUANTITY FROM I_TRANSPROD WHERE TRAN_CODE = 1 AND TRAN_NO = :K"),
            {{"K", inv}}),
        -24);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT PRICE FROM I_TRANSPROD WHERE TRAN_CODE = 1 AND TRAN_NO = :K"),
                         {{"K", inv}}),
                     9);
    EXPECT_DOUBLE_EQ(voucherLines(1, inv, Cogs), 96);
    EXPECT_DOUBLE_EQ(voucherLines(1, inv, Sales), -216);
}

TEST_F(StockTest, InvoiceTaxDiscountAndReceivedMoney) {
    const int p = addProduct(QStringLiteral("TAXED"));
    opening(p, Loc1, 100, 4);
    const QString Vat = QStringLiteral("21040001");

    // Prices include 10 % tax: 110 splits into 100 sales and 10 tax.
    const int a = post({.code = 1,
                        .lines = {{.prod = p, .qty = 1, .price = 110, .tax = "VAT"}},
                        .taxAmount = 10,
                        .taxInclusive = "Y"});
    EXPECT_NEAR(voucherLines(1, a, Sales), -100, 1e-9);
    EXPECT_NEAR(voucherLines(1, a, Vat), -10, 1e-9);
    EXPECT_EQ(scalar(QStringLiteral(
                         "SELECT D.NARRATION FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE "
                         "AND H.TRAN_NO = D.TRAN_NO WHERE H.TRAN_CODE = 1 AND H.VOUCHER_NO = :K AND "
                         "D.TRAN_TYPE_ID = 99"),
                     {{"K", a}})
                  .toString(),
              QStringLiteral("Tax Posting"));

    // A document discount: where prices exclude tax the sales line keeps its full net and the discount
    // stays on the header, counted on the sales discount account (the fixture checks that the voucher
    // balances with it); where they include tax it comes off the sales line and no discount account moves.
    // The tax is net of the discount either way. A discount below one unit is not taken for a rounding.
    const QString SalesDisc = QStringLiteral("52040006"), Rounding = QStringLiteral("33010001");
    const struct {
        int code;
        const char *inclusive;
        double price, taxAmount, discPer, discAmount;
        double sales, vat, discounted;  // signed, debit positive
    } discounted[] = {
        {1, "N", 100, 9, 10, 10, -100, -9, 10},
        {21, "N", 100, 9, 10, 10, -100, -9, 10},
        {1, "N", 5, 0.45, 10, 0.5, -5, -0.45, 0.5},
        {1, "Y", 110, 9, 10, 11, -90, -9, 0},
    };
    double customer = 110 + 30, salesDisc = 0;
    for (const auto &c : discounted) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.code).arg(c.inclusive).arg(c.discAmount).toStdString());
        const int b = post({.code = c.code,
                            .lines = {{.prod = p, .qty = 1, .price = c.price, .tax = "VAT"}},
                            .taxAmount = c.taxAmount,
                            .discPer = c.discPer,
                            .discAmount = c.discAmount,
                            .taxInclusive = c.inclusive});
        EXPECT_NEAR(voucherLines(c.code, b, Sales), c.sales, 1e-9);
        EXPECT_NEAR(voucherLines(c.code, b, Vat), c.vat, 1e-9);
        EXPECT_NEAR(voucherLines(c.code, b, SalesDisc), 0, 1e-9);
        EXPECT_NEAR(voucherLines(c.code, b, Rounding), 0, 1e-9);
        salesDisc += c.discounted;
        EXPECT_NEAR(balance(SalesDisc), salesDisc, 1e-9);
        customer += c.price + (c.inclusive[0] == 'Y' ? 0 : c.taxAmount) - c.discAmount;
    }

    // 50 received in cash: the header carries the rest and the cash account the 50.
    const int c = post({.code = 1, .lines = {{.prod = p, .qty = 2, .price = 40}}, .received = 50, .pmId = 7});
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("SELECT AMOUNT FROM TRANHEAD WHERE TRAN_CODE = 1 AND VOUCHER_NO = :K"),
            {{"K", c}}),
        30);
    EXPECT_DOUBLE_EQ(voucherLines(1, c, CashAc), 50);
    EXPECT_DOUBLE_EQ(balance(CashAc), 50);
    EXPECT_NEAR(balance(Customer), customer, 1e-9);
}

// A document in another currency: the ledger rows and voucher lines are in base currency, every voucher line
// keeps its document-currency amount, and the voucher balances in both.
TEST_F(StockTest, ForeignCurrencyDocumentsPostBaseAmounts) {
    struct Case {
        int code;
        double rowPrice;  // base currency per piece on the stock row
    };
    const std::vector<Case> cases = {{1, 25}, {21, 25}, {11, 25}, {2, 25}, {10, 4}, {22, 25}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const int p = addProduct(QStringLiteral("FX%1").arg(c.code));
        opening(p, Loc1, 100, 4);
        const int key = post(
            {.code = c.code, .lines = {{.prod = p, .qty = 4, .price = 10}}, .currency = "USD", .rate = 2.5});
        EXPECT_DOUBLE_EQ(
            num(QStringLiteral("SELECT PRICE FROM I_TRANSPROD WHERE TRAN_CODE = :C AND TRAN_NO = :K"),
                {{"C", c.code}, {"K", key}}),
            c.rowPrice);
        const QVariantHash k{{"C", c.code}, {"K", key}};
        EXPECT_DOUBLE_EQ(
            num(QStringLiteral("SELECT AMOUNT FROM TRANHEAD WHERE TRAN_CODE = :C AND VOUCHER_NO = :K"), k),
            100);
        EXPECT_DOUBLE_EQ(
            num(QStringLiteral("SELECT FC_AMOUNT FROM TRANHEAD WHERE TRAN_CODE = :C AND VOUCHER_NO = :K"), k),
            40);
        EXPECT_GT(num(QStringLiteral(
                          "SELECT COUNT(*) FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND "
                          "H.TRAN_NO = D.TRAN_NO WHERE H.TRAN_CODE = :C AND H.VOUCHER_NO = :K"),
                      k),
                  0);
        EXPECT_NEAR(
            num(QStringLiteral("SELECT MAX(ABS(D.AMOUNT - D.FC_AMOUNT * H.CONV_RATE)) FROM TRANDET D "
                               "JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO "
                               "WHERE H.TRAN_CODE = :C AND H.VOUCHER_NO = :K"),
                k),
            0, 1e-9);
        EXPECT_NEAR(
            num(QStringLiteral("SELECT SUM(IIF(D.DR_CR = 'D', 1, -1) * D.FC_AMOUNT) - MAX(IIF(H.DR_CR = 'D', "
                               "-1, 1) * H.FC_AMOUNT) FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = "
                               "D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO WHERE H.TRAN_CODE = :C AND "
                               "H.VOUCHER_NO = :K"),
                k),
            0, 1e-9);
    }
    // The purchase blends its base cost: (100 x 4 + 4 x 25) / 104.
    EXPECT_NEAR(avgCost(num(QStringLiteral("SELECT PRODKEY FROM I_PRODUCT WHERE PRODCODE1 = 'FX2'"))),
                500.0 / 104, 1e-9);
}

// Touch point of sale: sales per account and tax code (less the document discount where prices include tax;
// otherwise it stays on the header, for the sales discount account), tax to the tax code's purchase-side
// account, cost lines per side; a negative line is a return at the till.
TEST_F(StockTest, TouchPointOfSaleLedgerLines) {
    const QString Vat = QStringLiteral("12070003");
    struct Case {
        const char *name;
        QString inclusive;
        double discPer;
        QList<Line> lines;
        double taxAmount, discAmount;
        double sales, tax, inventory, cogs;  // signed, debit positive
        double stock;
    };
    const int p = addProduct(QStringLiteral("TPOS"));
    opening(p, Loc1, 100, 4);
    const std::vector<Case> cases = {
        {"exclusive with a return line and 10 % off",
         "N",
         10,
         {{.prod = p, .qty = 3, .price = 10, .tax = "VAT"},
          {.prod = p, .qty = -1, .price = 10, .tax = "VAT"}},
         1.8,
         2,
         -20,
         -1.8,
         -8,
         8,
         98},
        {"inclusive", "Y", 0, {{.prod = p, .qty = 1, .price = 11, .tax = "VAT"}}, 1, 0, -10, -1, -4, 4, 97},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int pos = post({.code = 22,
                              .lines = c.lines,
                              .taxAmount = c.taxAmount,
                              .discPer = c.discPer,
                              .discAmount = c.discAmount,
                              .taxInclusive = c.inclusive});
        EXPECT_NEAR(voucherLines(22, pos, Sales), c.sales, 1e-9);
        EXPECT_NEAR(voucherLines(22, pos, Vat), c.tax, 1e-9);
        EXPECT_NEAR(voucherLines(22, pos, Inventory), c.inventory, 1e-9);
        EXPECT_NEAR(voucherLines(22, pos, Cogs), c.cogs, 1e-9);
        EXPECT_DOUBLE_EQ(stockAt(p, Loc1), c.stock);
        EXPECT_EQ(scalar(QStringLiteral("SELECT D.NARRATION FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = "
                                        "D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO WHERE H.TRAN_CODE = 22 AND "
                                        "H.VOUCHER_NO = :K AND D.TRAN_TYPE_ID = 99"),
                         {{"K", pos}})
                      .toString(),
                  QStringLiteral("Tax Posting"));
    }
    // A cancelled sale gives its stock back and counts nothing.
    const int last = post({.code = 22, .lines = {{.prod = p, .qty = 2, .price = 10}}});
    setStatus(22, last, QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(stockAt(p, Loc1), 97);
    EXPECT_NEAR(balance(Sales), -30, 1e-9);
    EXPECT_NEAR(balance(QStringLiteral("52040006")), 2, 1e-9);
}

// Tax of the lines per tax code, to the sales-side tax account for invoices and sales returns and to the
// purchase-side one for the touch point of sale, purchases and purchase returns; less the document discount,
// and taken out of the net when prices include tax. One line of 110 with 10 % tax.
TEST_F(StockTest, TaxLinesOfEachKind) {
    const QString SalesTax = QStringLiteral("21040001");
    const QString PurchaseTax = QStringLiteral("12070003");
    struct Kind {
        int code;
        QString taxAc, goodsAc;  // goods: sales or inventory account, on the tax line's side
        int sign;                // debit positive
    };
    const std::vector<Kind> kinds = {{1, SalesTax, Sales, -1},
                                     {11, SalesTax, Sales, 1},
                                     {22, PurchaseTax, Sales, -1},
                                     {2, PurchaseTax, Inventory, 1},
                                     {10, PurchaseTax, QString(), -1}};  // a return moves its goods at cost
    struct Terms {
        QString inclusive;
        double discPer;
    };
    const int p = addProduct(QStringLiteral("TAXK"));
    opening(p, Loc1, 1000, 4);
    for (const Kind &k : kinds)
        for (const Terms &t : {Terms{"N", 0}, Terms{"N", 10}, Terms{"Y", 10}}) {
            SCOPED_TRACE(
                QStringLiteral("%1 %2 %3").arg(k.code).arg(t.inclusive).arg(t.discPer).toStdString());
            const bool inclusive = t.inclusive == QStringLiteral("Y");
            const double keep = 1 - t.discPer / 100;
            const double tax = (inclusive ? 10 : 11) * keep;
            const int key = post({.code = k.code,
                                  .lines = {{.prod = p, .qty = 1, .price = 110, .tax = "VAT"}},
                                  // the tax the header adds: a purchase's payable amount holds it only when
                                  // prices exclude it
                                  .taxAmount = k.code == 2 && inclusive ? 0 : tax,
                                  .discPer = t.discPer,
                                  .discAmount = 110 - 110 * keep,
                                  .taxInclusive = t.inclusive,
                                  .costFactor = k.code == 2 ? keep : 1});
            EXPECT_NEAR(voucherLines(k.code, key, k.taxAc), k.sign * tax, 1e-9);
            // A sale's discount stays on its header where prices exclude tax.
            const bool headerKeeps = !inclusive && (k.code == 1 || k.code == 22);
            if (!k.goodsAc.isEmpty()) {
                EXPECT_NEAR(voucherLines(k.code, key, k.goodsAc),
                            k.sign * (inclusive ? 100 : 110) * (headerKeeps ? 1 : keep), 1e-9);
            }
        }
}

// Stock issues and purchases post to the inventory account when inventory posting is on; without it a
// stock issue goes to the project account on both sides and a purchase debits the product's purchase
// account, with charges not paid to the supplier taken off the goods instead of credited to the charge.
TEST_F(StockTest, LedgerLinesWithAndWithoutInventoryPosting) {
    const QString Project = QStringLiteral("51040002");
    const QString Freight = QStringLiteral("51020001");
    exec(QStringLiteral("INSERT INTO I_CHARGES (CHARGEKEY, PAC_CODE, SAC_CODE, CHARGEDESC, SORP) "
                        "VALUES (903, :A, :A, 'FREIGHT', 'P')"),
         {{"A", Freight}});
    struct Case {
        int ivPosting;
        double issueInventory, issueExpense, issueProject;  // stock issue of 3 at cost 4
        double pchInventory, pchPurchase, pchFreight;  // purchase of 100 with 5 freight not paid to supplier
    };
    const std::vector<Case> cases = {{1, -12, 12, 0, 105, 0, -5}, {0, 0, 0, 0, 0, 100, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ivPosting);
        setting(QStringLiteral("IV_AC_POSTING"), c.ivPosting);
        const int p = addProduct(QStringLiteral("IVP%1").arg(c.ivPosting));
        opening(p, Loc1, 10, 4);
        const int issue = post({.code = 20, .lines = {{.prod = p, .qty = 3, .price = 0}}});
        EXPECT_DOUBLE_EQ(voucherLines(20, issue, Inventory), c.issueInventory);
        EXPECT_DOUBLE_EQ(voucherLines(20, issue, Cogs), c.issueExpense);
        EXPECT_DOUBLE_EQ(voucherLines(20, issue, Project), c.issueProject);
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = "
                                     "D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO WHERE H.TRAN_CODE = 20 AND "
                                     "H.VOUCHER_NO = :K AND D.AMOUNT = 12"),
                      {{"K", issue}}),
                  2);
        EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT PRICE FROM I_INVDET WHERE INVKEY = :K"), {{"K", issue}}),
                         4);

        const int pch = post({.code = 2,
                              .lines = {{.prod = p, .qty = 10, .price = 10}},
                              .taxAmount = 0.5,
                              .costFactor = 1.05});
        exec(
            QStringLiteral(
                "INSERT INTO I_PCHAMT (PCHKEY, SLKEY, CHARGEKEY, CURRENCY_CODE, CONV_RATE, AMOUNT, "
                "PAIDTOSUP, NARRATION, TAX_CODE) VALUES (:K, 1, 903, 'AED', 1, 5, 'N', 'Freight in', 'VAT')"),
            {{"K", pch}});
        repost(2, pch);
        EXPECT_DOUBLE_EQ(voucherLines(2, pch, QStringLiteral("12070003")), 0.5);  // the freight's tax
        EXPECT_DOUBLE_EQ(voucherLines(2, pch, Inventory), c.pchInventory);
        EXPECT_DOUBLE_EQ(voucherLines(2, pch, Cogs), c.pchPurchase);
        EXPECT_DOUBLE_EQ(voucherLines(2, pch, Freight), c.pchFreight);
        EXPECT_DOUBLE_EQ(
            num(QStringLiteral("SELECT PRICE FROM I_TRANSPROD WHERE TRAN_CODE = 2 AND TRAN_NO = :K"),
                {{"K", pch}}),
            10.5);
    }
}

// Without inventory posting a charge not paid to the supplier comes off the goods' debit as a posted line
// does, in the base currency's decimals: 100 of goods at a cost factor of 1.037037 debit 103.704, customs of
// 3 at a rate of 1.23456 (3.70368) come off as 3.704, leaving the purchase account 100 and nothing over for
// the rounding account.
TEST_F(StockTest, AChargeTakenOffTheGoodsIsRoundedAsALedgerLine) {
    const QString Customs = QStringLiteral("51020002");
    exec(QStringLiteral("INSERT INTO I_CHARGES (CHARGEKEY, PAC_CODE, SAC_CODE, CHARGEDESC, SORP) VALUES "
                        "(907, :C, :C, 'CUSTOMS', 'P')"),
         {{"C", Customs}});
    setting(QStringLiteral("IV_AC_POSTING"), 0);
    const int decimals = int(num(QStringLiteral("SELECT FUNC_BASEDECIMALS() FROM RDB$DATABASE")));
    ASSERT_EQ(decimals, 2);
    const int p = addProduct(QStringLiteral("CUS"));
    const int pch = post({.code = 2, .lines = {{.prod = p, .qty = 10, .price = 10}}, .costFactor = 1.03704});
    exec(QStringLiteral("INSERT INTO I_PCHAMT (PCHKEY, SLKEY, CHARGEKEY, CURRENCY_CODE, CONV_RATE, AMOUNT, "
                        "PAIDTOSUP) VALUES (:K, 1, 907, 'USD', 1.23456, 3, 'N')"),
         {{"K", pch}});
    repost(2, pch);
    const QString lines = QStringLiteral(
        "SELECT %1 FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO "
        "WHERE H.TRAN_CODE = 2 AND H.VOUCHER_NO = :K");
    EXPECT_DOUBLE_EQ(voucherLines(2, pch, Cogs), 100);
    EXPECT_DOUBLE_EQ(voucherLines(2, pch, Customs), 0);
    EXPECT_EQ(num(lines.arg(QStringLiteral("COUNT(*)")), {{"K", pch}}), 1);  // the goods' line alone
    EXPECT_EQ(num(lines.arg(QStringLiteral("COUNT(*)")) +
                      QStringLiteral(" AND (D.AMOUNT <> ROUND(D.AMOUNT, 2) OR D.FC_AMOUNT <> D.AMOUNT)"),
                  {{"K", pch}}),
              0);
    checkInvariants();
}

// Money received as an advance payment carries tax already booked with the advance: the invoice takes that
// tax back; charges are credited to their sales account with their narration, and taxed like lines.
TEST_F(StockTest, InvoiceWithChargesAndAnAdvancePayment) {
    const QString Vat = QStringLiteral("21040001");
    const QString Carriage = QStringLiteral("41020001");
    const int p = addProduct(QStringLiteral("ADV"));
    opening(p, Loc1, 10, 4);
    exec(QStringLiteral("INSERT INTO I_CHARGES (CHARGEKEY, PAC_CODE, SAC_CODE, CHARGEDESC, SORP) "
                        "VALUES (904, :A, :A, 'CARRIAGE', 'S')"),
         {{"A", Carriage}});
    DbTransaction tr(db);
    Doc d{.code = 1,
          .lines = {{.prod = p, .qty = 1, .price = 100, .tax = "VAT"}},
          .taxAmount = 12,
          .received = 55,
          .pmId = 1};
    const int inv = write(tr, d);
    DbStatement charge(tr,
                       QStringLiteral("INSERT INTO I_INVACC (INVKEY, SLKEY, CHARGEKEY, AMOUNT, NARRATION, "
                                      "TAX_CODE) VALUES (:K, 1, 904, 20, 'Carriage', 'VAT')"));
    charge.setParam(QStringLiteral("K"), inv);
    charge.execute();
    DbStatement head(tr, QStringLiteral("UPDATE I_INVMAS SET CHARGEAMOUNT = 20, ADVANCE_INVNO = 'ADV7' "
                                        "WHERE INVKEY = :K"));
    head.setParam(QStringLiteral("K"), inv);
    head.execute();
    DbStatement post(tr, QStringLiteral("EXECUTE PROCEDURE PROC_UPDATESTOCK(1, :K, 0)"));
    post.setParam(QStringLiteral("K"), inv);
    post.execute();
    tr.commit();

    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("SELECT AMOUNT FROM TRANHEAD WHERE TRAN_CODE = 1 AND VOUCHER_NO = :K"),
            {{"K", inv}}),
        127);
    EXPECT_NEAR(voucherLines(1, inv, Sales), -100, 1e-9);
    EXPECT_NEAR(voucherLines(1, inv, Carriage), -20, 1e-9);
    EXPECT_NEAR(voucherLines(1, inv, Vat), -12 + 5, 1e-9);
    EXPECT_EQ(scalar(QStringLiteral("SELECT D.NARRATION FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = "
                                    "D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO WHERE H.TRAN_CODE = 1 AND "
                                    "H.VOUCHER_NO = :K AND D.AC_CODE = :A AND D.DR_CR = 'D'"),
                     {{"K", inv}, {"A", Vat}})
                  .toString(),
              QStringLiteral("Tax Posting reversal against advance payment Invoice# ADV7"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT D.NARRATION FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = "
                                    "D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO WHERE H.TRAN_CODE = 1 AND "
                                    "H.VOUCHER_NO = :K AND D.AC_CODE = :A"),
                     {{"K", inv}, {"A", Carriage}})
                  .toString(),
              QStringLiteral("Carriage"));
}

TEST_F(StockTest, CancelledInvoiceKeepsItsLinesAndLeavesTheBalances) {
    const int p = addProduct(QStringLiteral("CANC"));
    opening(p, Loc1, 10, 4);
    const int inv = post({.code = 1, .lines = {{.prod = p, .qty = 2, .price = 10}}});
    EXPECT_DOUBLE_EQ(balance(Sales), -20);
    setStatus(1, inv, QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(stockAt(p, Loc1), 10);
    EXPECT_DOUBLE_EQ(voucherLines(1, inv, Sales), -20);
    EXPECT_DOUBLE_EQ(balance(Sales), 0);
    EXPECT_DOUBLE_EQ(balance(Customer), 0);
    setStatus(1, inv, QStringLiteral("C"));  // saving it again changes nothing
    EXPECT_DOUBLE_EQ(balance(Sales), 0);
    EXPECT_DOUBLE_EQ(stockAt(p, Loc1), 10);
}

TEST_F(StockTest, InsufficientStockIsRefusedUnlessNegativeStockIsAllowed) {
    const int p = addProduct(QStringLiteral("SHORT"));
    opening(p, Loc1, 5, 4);
    setting(QStringLiteral("NSTOCK"), 0);
    try {
        post({.code = 1, .lines = {{.prod = p, .qty = 8, .price = 10}}});
        FAIL() << "an invoice beyond the stock was posted";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Exception);
        EXPECT_EQ(e.exceptionName(), QStringLiteral("E_INSUFFICIENT_STOCK"));
        EXPECT_TRUE(e.message().contains(QStringLiteral("Insufficient Stock"))) << e.message().toStdString();
    }
    EXPECT_DOUBLE_EQ(stockAt(p, Loc1), 5);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_INVMAS")), 0);

    // What stock there is may go, and a document that does not lower a negative stock is not refused.
    post({.code = 1, .lines = {{.prod = p, .qty = 5, .price = 10}}});
    EXPECT_DOUBLE_EQ(stockAt(p, Loc1), 0);
    setting(QStringLiteral("NSTOCK"), 1);
    post({.code = 1, .lines = {{.prod = p, .qty = 2, .price = 10}}});
    setting(QStringLiteral("NSTOCK"), 0);
    post({.code = 2, .lines = {{.prod = p, .qty = 1, .price = 4}}});
    EXPECT_DOUBLE_EQ(stockAt(p, Loc1), -1);
    EXPECT_THROW(post({.code = 40, .lines = {{.prod = p, .qty = 1}}}), DbError);
}

TEST_F(StockTest, TransferMovesStockBetweenLocationsAtCost) {
    const int p = addProduct(QStringLiteral("TRF"));
    opening(p, Loc1, 10, 5);
    const int tr = post({.code = 40, .date = QDate(2026, 2, 1), .lines = {{.prod = p, .qty = 4}}});
    struct Row {
        int serial, loc;
        double qty;
        QTime time;
    };
    for (const Row &r : {Row{1, Loc2, 4, QTime(23, 0)}, Row{-1, Loc1, -4, QTime(23, 5)}}) {
        DbTransaction t(db);
        DbStatement st(t,
                       QStringLiteral("SELECT LOCKEY, QUANTITY, PRICE, VOUCHER_DATE FROM I_TRANSPROD WHERE "
                                      "TRAN_CODE = 40 AND TRAN_NO = :K AND SERIAL_NO = :S"));
        st.setParam(QStringLiteral("K"), tr);
        st.setParam(QStringLiteral("S"), r.serial);
        st.execute();
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.value(0).toInt(), r.loc);
        EXPECT_DOUBLE_EQ(st.value(1).toDouble(), r.qty);
        EXPECT_DOUBLE_EQ(st.value(2).toDouble(), 5);
        EXPECT_EQ(st.value(3).toDateTime().time(), r.time);
    }
    EXPECT_DOUBLE_EQ(stockOf(p), 10);
    EXPECT_DOUBLE_EQ(avgCost(p), 5);
}

TEST_F(StockTest, AdjustmentPostsInventoryAgainstTheAdjustmentAccount) {
    const int p = addProduct(QStringLiteral("ADJ"));
    opening(p, Loc1, 10, 4);
    const int adj = post({.code = 41, .lines = {{.prod = p, .qty = -3}}});
    EXPECT_DOUBLE_EQ(stockAt(p, Loc1), 7);
    EXPECT_DOUBLE_EQ(voucherLines(41, adj, Inventory), -12);
    EXPECT_DOUBLE_EQ(voucherLines(41, adj, AdjustAc), 12);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT COST FROM I_ADJDET WHERE ADJKEY = :K"), {{"K", adj}}), 4);
    EXPECT_DOUBLE_EQ(balance(Inventory), -12);
}

TEST_F(StockTest, PointOfSaleReturnLineReversesTheCostLines) {
    const int p = addProduct(QStringLiteral("POS"));
    opening(p, Loc1, 10, 4);
    const int pos = post({.code = 7, .lines = {{.prod = p, .qty = -1, .price = 10}}, .amount = 0});
    exec(QStringLiteral("INSERT INTO I_INVPOS (INVKEY, PAYKEY, AC_CODE, AMOUNT) VALUES (:K, 1, :A, -10)"),
         {{"K", pos}, {"A", CashAc}});
    repost(7, pos);
    EXPECT_DOUBLE_EQ(voucherLines(7, pos, CashAc), -10);
    EXPECT_DOUBLE_EQ(voucherLines(7, pos, Sales), 10);
    EXPECT_DOUBLE_EQ(stockAt(p, Loc1), 11);
    EXPECT_DOUBLE_EQ(voucherLines(7, pos, Inventory), 4);
    EXPECT_DOUBLE_EQ(voucherLines(7, pos, Cogs), -4);
}

// Every kind of sale writes its cost lines as one costing does: the lines' costs summed into one voucher
// line per account and side where the key columns it merges by are equal, and a line of its own where one
// of them is missing (rows written without a department, as an exchange or an import may write them).
TEST_F(StockTest, EveryKindOfSaleSumsItsCostLinesByTheirKeys) {
    const int a = addProduct(QStringLiteral("CA")), b = addProduct(QStringLiteral("CB"));
    opening(a, Loc1, 50, 2);
    opening(b, Loc1, 50, 3);
    const auto count = [&](int code, int key, const QString &ac) {
        return num(
            QStringLiteral("SELECT COUNT(*) FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE "
                           "AND H.TRAN_NO = D.TRAN_NO WHERE H.TRAN_CODE = :C AND H.VOUCHER_NO = :N AND "
                           "H.FIN_YR_CODE = 1 AND D.AC_CODE = :A"),
            {{"C", code}, {"N", key}, {"A", ac}});
    };
    struct Case {
        int code;
        double sign;                       // a sale takes stock out, a return brings it back
        double inventoryLines, costLines;  // written with their key columns missing
        const char *lines, *key, *blanks;  // the lines' table and the keys it merges by, given
    };
    for (const Case &c : {Case{1, 1, 1, 3, "I_INVDET", "INVKEY", "DEPTCODE = '', JOB_NO = ''"},
                          Case{7, 1, 3, 3, "I_INVDET", "INVKEY", "DEPTCODE = ''"},
                          Case{22, 1, 1, 1, "I_POSDET", "POSKEY", nullptr},
                          Case{11, -1, 1, 3, "I_SRDET", "SRKEY", "DEPTCODE = '', JOB_NO = '', CCKEY = 0"}}) {
        SCOPED_TRACE(c.code);
        const int k = post({.code = c.code,
                            .lines = {{.prod = a, .qty = 2, .price = 10},
                                      {.prod = b, .qty = 1, .price = 10},
                                      {.prod = a, .qty = 1, .price = 10}},
                            .paidTo = c.code == 7 ? CashAc : QString()});
        const auto expect = [&](double inventoryLines, double costLines) {
            EXPECT_EQ(count(c.code, k, Inventory), inventoryLines);
            EXPECT_EQ(count(c.code, k, Cogs), costLines);
            EXPECT_DOUBLE_EQ(voucherLines(c.code, k, Inventory), -c.sign * (3 * 2 + 1 * 3));
            EXPECT_DOUBLE_EQ(voucherLines(c.code, k, Cogs), c.sign * (3 * 2 + 1 * 3));
        };
        expect(c.inventoryLines, c.costLines);
        if (!c.blanks)
            continue;
        exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :K").arg(c.lines, c.blanks, c.key), {{"K", k}});
        repost(c.code, k);
        expect(1, 1);
    }
}

TEST_F(StockTest, PurchaseAtCostFactorPostsLandedCost) {
    const int p = addProduct(QStringLiteral("LAND"));
    const int pch = post({.code = 2, .lines = {{.prod = p, .qty = 10, .price = 100}}, .costFactor = 1.1});
    // The factor carries 100 of freight billed by the supplier.
    exec(
        QStringLiteral("INSERT INTO I_CHARGES (CHARGEKEY, PAC_CODE, SAC_CODE, CHARGEDESC, SORP) "
                       "VALUES (902, '51020001', '51020001', 'FREIGHT', 'P')"));
    exec(QStringLiteral(
             "INSERT INTO I_PCHAMT (PCHKEY, SLKEY, CHARGEKEY, CURRENCY_CODE, CONV_RATE, AMOUNT, PAIDTOSUP) "
             "VALUES (:K, 1, 902, 'AED', 1, 100, 'Y')"),
         {{"K", pch}});
    exec(QStringLiteral("UPDATE I_PCHMAS SET ACCAMOUNT = 1100 WHERE PCHKEY = :K"), {{"K", pch}});
    repost(2, pch);
    EXPECT_NEAR(num(QStringLiteral("SELECT PRICE FROM I_TRANSPROD WHERE TRAN_CODE = 2 AND TRAN_NO = :K"),
                    {{"K", pch}}),
                110, 1e-9);
    EXPECT_NEAR(avgCost(p), 110, 1e-9);
    EXPECT_NEAR(voucherLines(2, pch, Inventory), 1100, 1e-9);
}

// Charges and the header discount ride on the item lines through the cost factor. Lines without value (a
// purchase of services, or lines at price 0) carry nothing: each charge the lines would carry is debited to
// the charge's own account and the discount credited to the purchase discount account, in both posting
// settings and through a cancel and re-activation; a purchase with item value posts as it always has.
TEST_F(StockTest, PurchaseChargesWithoutItemValueBalance) {
    const QString Freight = QStringLiteral("51020001");
    const QString Customs = QStringLiteral("51020002");
    const QString PurchDisc = QStringLiteral("42010010");
    exec(QStringLiteral("INSERT INTO I_CHARGES (CHARGEKEY, PAC_CODE, SAC_CODE, CHARGEDESC, SORP) VALUES "
                        "(905, :F, :F, 'FREIGHT', 'P')"),
         {{"F", Freight}});
    exec(QStringLiteral("INSERT INTO I_CHARGES (CHARGEKEY, PAC_CODE, SAC_CODE, CHARGEDESC, SORP) VALUES "
                        "(906, :C, :C, 'CUSTOMS', 'P')"),
         {{"C", Customs}});
    struct Case {
        const char *name;
        int ivPosting;
        bool withLine;  // one line of 10 at the price; none for services
        double price, disc, costFactor;
        double goods, freight, customs, discount;  // signed voucher lines: debit positive
    };
    // Freight 10 is paid to the supplier, customs 20 to someone else.
    const std::vector<Case> cases = {
        {"services", 1, false, 0, 0, 1, 0, 10, 0, 0},
        {"services", 0, false, 0, 0, 1, 0, 10, 0, 0},
        {"price 0 with a discount", 1, true, 0, 2, 1, 0, 10, 0, -2},
        {"price 0 with a discount", 0, true, 0, 2, 1, 0, 10, 0, -2},
        {"items of 100", 1, true, 10, 0, 1.3, 130, 0, -20, 0},
        {"items of 100", 0, true, 10, 0, 1.3, 110, 0, 0, 0},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(testing::Message() << c.name << ", inventory posting " << c.ivPosting);
        setting(QStringLiteral("IV_AC_POSTING"), c.ivPosting);
        const int p = addProduct(QStringLiteral("NV%1").arg(i));
        const QString goodsAc = c.ivPosting == 1 ? Inventory : Cogs;
        QList<Line> lines;
        if (c.withLine)
            lines = {{.prod = p, .qty = 10, .price = c.price}};
        const int pch = post({.code = 2, .lines = lines, .discAmount = c.disc, .costFactor = c.costFactor});
        for (const auto &[sl, charge, amount, paid] :
             {std::tuple{1, 905, 10, "Y"}, std::tuple{2, 906, 20, "N"}})
            exec(QStringLiteral("INSERT INTO I_PCHAMT (PCHKEY, SLKEY, CHARGEKEY, CURRENCY_CODE, CONV_RATE, "
                                "AMOUNT, PAIDTOSUP) VALUES (:K, :S, :C, 'AED', 1, :A, :P)"),
                 {{"K", pch}, {"S", sl}, {"C", charge}, {"A", amount}, {"P", QString::fromLatin1(paid)}});
        exec(QStringLiteral(
                 "UPDATE I_PCHMAS SET ACCAMOUNT = ACCAMOUNT + 10, TOTCHARGEBC = 30 WHERE PCHKEY = :K"),
             {{"K", pch}});
        const auto check = [&] {
            EXPECT_NEAR(voucherLines(2, pch, goodsAc), c.goods, 1e-9);
            EXPECT_NEAR(voucherLines(2, pch, Freight), c.freight, 1e-9);
            EXPECT_NEAR(voucherLines(2, pch, Customs), c.customs, 1e-9);
            EXPECT_NEAR(voucherLines(2, pch, PurchDisc), c.discount, 1e-9);
        };
        repost(2, pch);
        check();
        setStatus(2, pch, QStringLiteral("C"));
        setStatus(2, pch, QStringLiteral("A"));
        check();
    }
}

// ---- Hand-overs ------------------------------------------------------------------------------------------

TEST_F(StockTest, DeliveryOrderHandsOverToItsInvoices) {
    const int p = addProduct(QStringLiteral("DO"));
    opening(p, Loc1, 50, 4);
    const int dord =
        post({.code = 32, .date = QDate(2026, 2, 1), .lines = {{.prod = p, .qty = 10, .price = 10}}});
    auto doRow = [&] {
        return num(QStringLiteral("SELECT QUANTITY FROM I_TRANSPROD WHERE TRAN_CODE = 32 AND TRAN_NO = :K"),
                   {{"K", dord}});
    };
    EXPECT_DOUBLE_EQ(doRow(), -10);
    const int inv = post({.code = 1,
                          .date = QDate(2026, 2, 4),
                          .lines = {{.prod = p, .qty = 4, .price = 10, .doKey = dord, .doLine = 1}}});
    EXPECT_DOUBLE_EQ(doRow(), -6);
    EXPECT_DOUBLE_EQ(stockAt(p, Loc1), 40);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT INVQUANTITY FROM I_DODET WHERE DOKEY = :K"), {{"K", dord}}),
                     4);

    setStatus(1, inv, QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(doRow(), -10);
    EXPECT_DOUBLE_EQ(stockAt(p, Loc1), 40);
    setStatus(1, inv, QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(doRow(), -6);

    deleteLine(1, inv, 1);
    EXPECT_DOUBLE_EQ(doRow(), -10);
    EXPECT_DOUBLE_EQ(stockAt(p, Loc1), 40);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT INVQUANTITY FROM I_DODET WHERE DOKEY = :K"), {{"K", dord}}),
                     0);
}

TEST_F(StockTest, GoodsReceivedHandOverToTheirPurchase) {
    const int p = addProduct(QStringLiteral("GRV"));
    opening(p, Loc1, 10, 5);
    const int grv =
        post({.code = 36, .date = QDate(2026, 2, 1), .lines = {{.prod = p, .qty = 10, .price = 9}}});
    auto grvRow = [&] {
        return num(
            QStringLiteral("SELECT SUM(QUANTITY) FROM I_TRANSPROD WHERE TRAN_CODE = 36 AND TRAN_NO = :K"),
            {{"K", grv}});
    };
    EXPECT_DOUBLE_EQ(grvRow(), 10);
    EXPECT_DOUBLE_EQ(stockAt(p, Loc1), 20);
    EXPECT_DOUBLE_EQ(avgCost(p), 5);

    const int pch = post({.code = 2,
                          .date = QDate(2026, 2, 3),
                          .lines = {{.prod = p, .qty = 10, .price = 9, .grvKey = grv, .grvLine = 1}}});
    EXPECT_DOUBLE_EQ(grvRow(), 0);
    EXPECT_DOUBLE_EQ(stockAt(p, Loc1), 20);
    EXPECT_DOUBLE_EQ(avgCost(p), 7);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT PCHQUANTITY FROM I_GRVDET WHERE GRVKEY = :K"), {{"K", grv}}),
                     10);

    setStatus(2, pch, QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(grvRow(), 10);
    EXPECT_DOUBLE_EQ(stockAt(p, Loc1), 20);
    EXPECT_DOUBLE_EQ(avgCost(p), 5);
    setStatus(2, pch, QStringLiteral("A"));
    deleteLine(2, pch, 1);
    EXPECT_DOUBLE_EQ(grvRow(), 10);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT PCHQUANTITY FROM I_GRVDET WHERE GRVKEY = :K"), {{"K", grv}}),
                     0);
}

// Returned quantities of invoice and purchase lines: the base quantity on their active returns.
TEST_F(StockTest, ReturnedQuantitiesFollowActiveReturnsInBaseUnits) {
    struct Side {
        int source, ret;
        const char *query;
    };
    const std::vector<Side> sides = {
        {1, 11, "SELECT RETQUANTITY FROM I_INVDET WHERE INVKEY = :K AND SLKEY = 1"},
        {2, 10, "SELECT RETQUANTITY FROM I_PCHDET WHERE PCHKEY = :K AND SLKEY = 1"},
    };
    for (const Side &s : sides) {
        SCOPED_TRACE(s.source);
        const int p = addProduct(QStringLiteral("RET%1").arg(s.source));
        opening(p, Loc1, 100, 4);
        const int src =
            post({.code = s.source, .lines = {{.prod = p, .qty = 2, .price = 120, .unit = Dozen}}});
        auto returned = [&] { return num(QString::fromLatin1(s.query), {{"K", src}}); };
        auto from = [&](double qty, int unit) {
            Line l{.prod = p, .qty = qty, .price = 10, .unit = unit};
            (s.ret == 11 ? l.invKey : l.pchKey) = src;
            (s.ret == 11 ? l.invLine : l.pchLine) = 1;
            return l;
        };
        const int a = post({.code = s.ret, .lines = {from(1, Dozen)}, .amount = 0});
        EXPECT_DOUBLE_EQ(returned(), 12);
        const int b = post({.code = s.ret, .lines = {from(6, Pcs)}, .amount = 0});
        EXPECT_DOUBLE_EQ(returned(), 18);
        setLineQty(s.ret, b, 1, 4);
        EXPECT_DOUBLE_EQ(returned(), 16);
        setStatus(s.ret, a, QStringLiteral("C"));
        EXPECT_DOUBLE_EQ(returned(), 4);
        setStatus(s.ret, a, QStringLiteral("A"));
        EXPECT_DOUBLE_EQ(returned(), 16);
        deleteLine(s.ret, b, 1);
        EXPECT_DOUBLE_EQ(returned(), 12);
        deleteDoc(s.ret, a);
        EXPECT_DOUBLE_EQ(returned(), 0);
    }
}

// ---- Reservations and on-order quantities ----------------------------------------------------------------

TEST_F(StockTest, SalesOrderReservationThroughDeliveryInvoiceAndCancel) {
    const int p = addProduct(QStringLiteral("SO"));
    opening(p, Loc1, 100, 4);
    auto reserved = [&] {
        return num(QStringLiteral("SELECT RESERVED_QTY FROM I_PRODUCT WHERE PRODKEY = :P"), {{"P", p}});
    };
    auto issued = [&](int so) {
        return num(QStringLiteral("SELECT ISSUEDQUANTITY FROM I_QUOTEDET WHERE QUOTEKEY = :K"), {{"K", so}});
    };
    auto transferred = [&](int so) {
        return scalar(QStringLiteral("SELECT TRANSFERRED FROM I_QUOTEMAS WHERE QUOTEKEY = :K"), {{"K", so}})
            .toString();
    };

    const int so = post({.code = 31, .lines = {{.prod = p, .qty = 10, .price = 10}}});
    EXPECT_DOUBLE_EQ(reserved(), 10);
    const int dord =
        post({.code = 32, .lines = {{.prod = p, .qty = 4, .price = 10, .soKey = so, .soLine = 1}}});
    EXPECT_DOUBLE_EQ(reserved(), 6);
    EXPECT_DOUBLE_EQ(issued(so), 4);
    EXPECT_EQ(transferred(so), QStringLiteral("N"));
    const int inv =
        post({.code = 1, .lines = {{.prod = p, .qty = 6, .price = 10, .soKey = so, .soLine = 1}}});
    EXPECT_DOUBLE_EQ(reserved(), 0);
    EXPECT_DOUBLE_EQ(issued(so), 10);
    EXPECT_EQ(transferred(so), QStringLiteral("Y"));

    // A cancelled invoice gives back what it released; saving it cancelled again changes nothing.
    setStatus(1, inv, QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(reserved(), 6);
    EXPECT_DOUBLE_EQ(issued(so), 4);
    setStatus(1, inv, QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(reserved(), 6);
    setStatus(1, inv, QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(reserved(), 0);

    deleteLine(32, dord, 1);
    EXPECT_DOUBLE_EQ(reserved(), 4);
    EXPECT_DOUBLE_EQ(issued(so), 6);
    EXPECT_EQ(transferred(so), QStringLiteral("N"));

    // Cancelling the order releases what it still holds.
    setStatus(1, inv, QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(reserved(), 10);
    setStatus(31, so, QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(reserved(), 0);
}

// A sales-order line deleted after a partial delivery gives up what it still holds; deleting the delivery
// afterwards reserves nothing for a line that is gone.
TEST_F(StockTest, DeletedSalesOrderLineLeavesNoReservationBehind) {
    const int p = addProduct(QStringLiteral("SODEL"));
    opening(p, Loc1, 100, 4);
    auto reserved = [&] {
        return num(QStringLiteral("SELECT RESERVED_QTY FROM I_PRODUCT WHERE PRODKEY = :P"), {{"P", p}});
    };
    const int so = post({.code = 31, .lines = {{.prod = p, .qty = 10, .price = 10}}});
    const int dord =
        post({.code = 32, .lines = {{.prod = p, .qty = 4, .price = 10, .soKey = so, .soLine = 1}}});
    EXPECT_DOUBLE_EQ(reserved(), 6);
    deleteLine(31, so, 1);
    EXPECT_DOUBLE_EQ(reserved(), 0);
    deleteDoc(32, dord);
    EXPECT_DOUBLE_EQ(reserved(), 0);
}

// A line delivered beyond its order reserves nothing, and takes nothing off what another order holds;
// the rebuild counts as the triggers do.
TEST_F(StockTest, ALineDeliveredBeyondItsOrderReservesNothing) {
    const int p = addProduct(QStringLiteral("SOOVER"));
    opening(p, Loc1, 100, 4);
    auto reserved = [&] {
        return num(QStringLiteral("SELECT RESERVED_QTY FROM I_PRODUCT WHERE PRODKEY = :P"), {{"P", p}});
    };
    const int a = post({.code = 31, .lines = {{.prod = p, .qty = 10, .price = 10}}});
    post({.code = 31, .lines = {{.prod = p, .qty = 5, .price = 10}}});
    EXPECT_DOUBLE_EQ(reserved(), 15);
    const int dord =
        post({.code = 32, .lines = {{.prod = p, .qty = 12, .price = 10, .soKey = a, .soLine = 1}}});
    EXPECT_DOUBLE_EQ(reserved(), 5);
    exec(QStringLiteral("UPDATE I_PRODUCT SET RESERVED_QTY = 99 WHERE PRODKEY = :P"), {{"P", p}});
    exec(QStringLiteral("EXECUTE PROCEDURE PROC_RECALC_RESERVED"));
    EXPECT_DOUBLE_EQ(reserved(), 5);
    setStatus(32, dord, QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(reserved(), 15);
    setStatus(32, dord, QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(reserved(), 5);
    deleteLine(32, dord, 1);
    EXPECT_DOUBLE_EQ(reserved(), 15);
}

TEST_F(StockTest, ReservationsCountBaseUnitsAndQuotationsReserveNothing) {
    const int p = addProduct(QStringLiteral("SOBOX"));
    opening(p, Loc1, 100, 4);
    const int so = post({.code = 31, .lines = {{.prod = p, .qty = 2, .price = 10, .unit = Dozen}}});
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT RESERVED_QTY FROM I_PRODUCT WHERE PRODKEY = :P"), {{"P", p}}),
                     24);
    post(
        {.code = 32, .lines = {{.prod = p, .qty = 1, .price = 10, .unit = Dozen, .soKey = so, .soLine = 1}}});
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT RESERVED_QTY FROM I_PRODUCT WHERE PRODKEY = :P"), {{"P", p}}),
                     12);
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("SELECT ISSUEDQUANTITY FROM I_QUOTEDET WHERE QUOTEKEY = :K"), {{"K", so}}), 12);

    const int q = addProduct(QStringLiteral("QUO"));
    const int quo = post({.code = 30, .lines = {{.prod = q, .qty = 5, .price = 10}}});
    post({.code = 32, .lines = {{.prod = q, .qty = 2, .price = 10, .soKey = quo, .soLine = 1}}});
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("SELECT COALESCE(RESERVED_QTY, 0) FROM I_PRODUCT WHERE PRODKEY = :P"), {{"P", q}}),
        0);
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("SELECT ISSUEDQUANTITY FROM I_QUOTEDET WHERE QUOTEKEY = :K"), {{"K", quo}}), 2);
}

TEST_F(StockTest, OnOrderQuantityFollowsOrderAndPurchaseLines) {
    const int a = addProduct(QStringLiteral("POA"));
    const int b = addProduct(QStringLiteral("POB"));
    auto onOrder = [&](int p) {
        return num(QStringLiteral("SELECT COALESCE(ONORDER_QTY, 0) FROM I_PRODUCT WHERE PRODKEY = :P"),
                   {{"P", p}});
    };
    const int po = post({.code = 35, .lines = {{.prod = a, .qty = 5, .price = 3}}});
    EXPECT_DOUBLE_EQ(onOrder(a), 5);
    setLineQty(35, po, 1, 8);
    EXPECT_DOUBLE_EQ(onOrder(a), 8);
    exec(QStringLiteral("UPDATE I_PODET SET PRODKEY = :B WHERE POKEY = :K"), {{"B", b}, {"K", po}});
    EXPECT_DOUBLE_EQ(onOrder(a), 0);
    EXPECT_DOUBLE_EQ(onOrder(b), 8);

    const int pch = post({.code = 2, .lines = {{.prod = b, .qty = 3, .price = 3, .poKey = po}}});
    EXPECT_DOUBLE_EQ(onOrder(b), 5);
    setStatus(2, pch, QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(onOrder(b), 8);
    setStatus(2, pch, QStringLiteral("A"));
    deleteLine(2, pch, 1);
    EXPECT_DOUBLE_EQ(onOrder(b), 8);
    setStatus(35, po, QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(onOrder(b), 0);
}

// Goods received from an order lower what is on order as purchases do; a cancelled or deleted voucher gives
// it back, and the recount of the rebuild agrees at every step.
TEST_F(StockTest, OnOrderQuantityFallsAsGoodsAreReceived) {
    const int a = addProduct(QStringLiteral("GRA"));
    const auto onOrder = [&] {
        return num(QStringLiteral("SELECT COALESCE(ONORDER_QTY, 0) FROM I_PRODUCT WHERE PRODKEY = :P"),
                   {{"P", a}});
    };
    const auto recounted = [&] {
        const double kept = onOrder();
        exec(QStringLiteral("EXECUTE PROCEDURE PROC_RECALC_ONORDER"));
        return onOrder() == kept;
    };
    const int po = post({.code = 35, .lines = {{.prod = a, .qty = 2, .price = 30, .unit = Dozen}}});
    EXPECT_DOUBLE_EQ(onOrder(), 24);
    const int grv =
        post({.code = 36, .lines = {{.prod = a, .qty = 4, .price = 30, .poKey = po, .poLine = 1}}});
    EXPECT_DOUBLE_EQ(onOrder(), 20);
    EXPECT_TRUE(recounted());
    setLineQty(36, grv, 1, 1);
    EXPECT_DOUBLE_EQ(onOrder(), 23);
    setLineQty(36, grv, 1, 4);
    // The rest bought straight from the order: nothing is left on order.
    post({.code = 2, .lines = {{.prod = a, .qty = 20, .price = 30, .poKey = po, .poLine = 1}}});
    EXPECT_DOUBLE_EQ(onOrder(), 0);
    EXPECT_TRUE(recounted());
    setStatus(36, grv, QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(onOrder(), 4);
    EXPECT_TRUE(recounted());
    setStatus(36, grv, QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(onOrder(), 0);
    deleteDoc(36, grv);
    EXPECT_DOUBLE_EQ(onOrder(), 4);
    EXPECT_TRUE(recounted());
}

// ---- Consignment costing ---------------------------------------------------------------------------------

class ConsignmentTest : public StockTest {
protected:
    void SetUp() override {
        StockTest::SetUp();
        exec(QStringLiteral("UPDATE I_SETTINGS SET AAC_CODE = '12040009'"));
        exec(
            QStringLiteral("INSERT INTO I_CHARGES (CHARGEKEY, PAC_CODE, SAC_CODE, CHARGEDESC, SORP) "
                           "VALUES (901, '12040009', '12040009', 'CONSIGNMENT', 'P')"));
    }
    void costLines(const QString &consNo, const QList<QPair<double, QString>> &lines) {
        exec(QStringLiteral("DELETE FROM I_COSTDET"));
        exec(QStringLiteral("DELETE FROM I_COST"));
        exec(QStringLiteral("INSERT INTO I_COST (COSTKEY, FIN_YR_CODE, CONSNO, CONSDATE, AC_CODE) "
                            "VALUES (1, 1, :C, '2026-02-10', '2101S001')"),
             {{"C", consNo}});
        int sl = 0;
        for (const auto &l : lines)
            exec(QStringLiteral("INSERT INTO I_COSTDET (COSTKEY, SLKEY, AC_CODE, AMOUNT, TAX_CODE) "
                                "VALUES (1, :S, '52010001', :A, :T)"),
                 {{"S", ++sl}, {"A", l.first}, {"T", l.second.isEmpty() ? QVariant() : QVariant(l.second)}});
    }
    void spread(int consNo) {
        exec(QStringLiteral("EXECUTE PROCEDURE PROC_UPDATE_CONSCOST(:C)"), {{"C", consNo}});
    }
    double shares(int pch) {
        return num(QStringLiteral("SELECT SUM(AMOUNT) FROM I_PCHAMT WHERE PCHKEY = :K AND SLKEY < 0"),
                   {{"K", pch}});
    }
};

TEST_F(ConsignmentTest, SpreadsCostsOverActivePurchasesByValue) {
    const int p = addProduct(QStringLiteral("CONS"));
    const int a = post({.code = 2, .lines = {{.prod = p, .qty = 6, .price = 100}}, .consNo = "77"});
    const int b = post({.code = 2, .lines = {{.prod = p, .qty = 4, .price = 100}}, .consNo = "77"});
    const int c = post({.code = 2, .lines = {{.prod = p, .qty = 1, .price = 100}}, .consNo = "77"});
    setStatus(2, c, QStringLiteral("C"));
    costLines(QStringLiteral("77"), {{100, QString()}});
    spread(77);
    EXPECT_DOUBLE_EQ(shares(a), 60);
    EXPECT_DOUBLE_EQ(shares(b), 40);
    EXPECT_DOUBLE_EQ(shares(c), 0);
    EXPECT_NEAR(num(QStringLiteral("SELECT COSTFACTOR FROM I_PCHMAS WHERE PCHKEY = :K"), {{"K", a}}), 1.1,
                1e-12);
    EXPECT_NEAR(
        num(QStringLiteral("SELECT PRICE FROM I_TRANSPROD WHERE TRAN_CODE = 2 AND TRAN_NO = :K"), {{"K", a}}),
        110, 1e-9);
    EXPECT_NEAR(avgCost(p), 110, 1e-9);
    EXPECT_EQ(scalar(QStringLiteral("SELECT FIRST 1 NARRATION FROM I_PCHAMT WHERE PCHKEY = :K AND SLKEY < 0"),
                     {{"K", a}})
                  .toString(),
              QStringLiteral("Consignment Costing no: 77"));

    // Spreading again replaces the earlier shares; two tax codes give two rows per purchase.
    costLines(QStringLiteral("77"), {{50, QString()}, {50, QStringLiteral("VAT")}});
    spread(77);
    EXPECT_DOUBLE_EQ(shares(a), 60);
    EXPECT_EQ(
        num(QStringLiteral("SELECT COUNT(*) FROM I_PCHAMT WHERE PCHKEY = :K AND SLKEY < 0"), {{"K", a}}), 2);
}

// Three purchases of equal value share a charge of 100 as 33.33, 33.33 and 33.34: nothing of it stays
// behind on the costing account.
TEST_F(ConsignmentTest, TheSharesOfAChargeAddUpToIt) {
    const int p = addProduct(QStringLiteral("CONS3"));
    QList<int> pch;
    for (int i = 0; i < 3; ++i)
        pch << post({.code = 2, .lines = {{.prod = p, .qty = 1, .price = 100}}, .consNo = "79"});
    costLines(QStringLiteral("79"), {{100, QString()}, {0.05, QString()}});
    spread(79);
    EXPECT_NEAR(shares(pch[0]), 33.35, 1e-9);
    EXPECT_NEAR(shares(pch[1]), 33.35, 1e-9);
    EXPECT_NEAR(shares(pch[2]), 33.35, 1e-9);
    EXPECT_NEAR(shares(pch[0]) + shares(pch[1]) + shares(pch[2]), 100.05, 1e-9);
    costLines(QStringLiteral("79"), {{100, QString()}});
    spread(79);
    EXPECT_NEAR(shares(pch[0]), 33.33, 1e-9);
    EXPECT_NEAR(shares(pch[1]), 33.33, 1e-9);
    EXPECT_NEAR(shares(pch[2]), 33.34, 1e-9);
}

TEST_F(ConsignmentTest, ConsignmentWithoutActiveValueIsRefused) {
    const int p = addProduct(QStringLiteral("CONS0"));
    const int a = post({.code = 2, .lines = {{.prod = p, .qty = 1, .price = 100}}, .consNo = "78"});
    setStatus(2, a, QStringLiteral("C"));
    costLines(QStringLiteral("78"), {{100, QString()}});
    try {
        spread(78);
        FAIL() << "costs were spread over nothing";
    } catch (const DbError &e) {
        EXPECT_EQ(e.exceptionName(), QStringLiteral("E_CONSCOST"));
        EXPECT_TRUE(e.message().contains(QStringLiteral("no value to spread"))) << e.message().toStdString();
    }
}

// The cost at a date: a row before the day's 02:00 outside the named document wins; a date without a
// document falls back to the whole day's latest row, and a product with no usable row to its master cost.
TEST_F(StockTest, CostAtDatePrefersEarlyRowsThenTheWholeDayThenTheMaster) {
    const int p = addProduct(QStringLiteral("A9"));
    opening(p, Loc1, 10, 5);
    exec(QStringLiteral(
             "INSERT INTO I_TRANSPROD (PRODKEY, LOCKEY, TRAN_CODE, TRAN_NO, SERIAL_NO, VOUCHER_DATE, "
             "VOUCHER_NO, QUANTITY, PRICE, AVGCOST, AC_CODE) "
             "VALUES (:P, :L, 32, 77, 1, :D, 77, -1, 8, 8, '')"),
         {{QStringLiteral("P"), p}, {QStringLiteral("L"), Loc1}, {QStringLiteral("D"), at(3, 10, 10)}});
    const struct {
        QDateTime date;
        int code, no;
        double cost;
    } cases[] = {
        {at(3, 10), 0, 0, 8},    // the opening is document 0/0: the day's later row counts
        {at(3, 10), 1, 999, 5},  // another document: the opening, before the day's 02:00
        {at(3, 11), 0, 0, 8},    // the next day: the row of the day before
        {at(3, 11), 32, 77, 5},  // leaving that row's own document out
        {QDateTime(QDate(2025, 12, 31), QTime(12, 0)), 0, 0, -1},  // before any row: the master cost
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(getAvgCost(p, c.date, c.code, c.no), c.cost < 0 ? avgCost(p) : c.cost)
            << c.date.toString(Qt::ISODate).toStdString() << " " << c.code << "/" << c.no;
}
