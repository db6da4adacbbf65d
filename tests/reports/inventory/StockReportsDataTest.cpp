// The stock lists, the stock of one location, the product transactions and movement against the stock
// ledger itself, on one company: opening stock, purchases, sales, a transfer between the two locations, a
// product that went negative and one never stocked.

#include "IvReportFixture.h"

#include "reports/inventory/IvStockAnalysisData.h"
#include "reports/inventory/IvStockIssueData.h"
#include "reports/inventory/IvStockListData.h"

#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

using namespace stock;

namespace {
// Reads the dataset from the first row to the end into a map, one entry for each code. The map
// sorts by code, so keys() can be compared with a list whatever order the rows came in. A repeated
// code keeps the value of its last row, so a duplicate row does not show up here. The dataset is
// left at its end, and a caller that reads on must position it again.
QMap<QString, QVariant> byCode(DataSet &ds, const char *value, const char *key = "PRODCODE1") {
    QMap<QString, QVariant> out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out.insert(ds.FieldByName(QLatin1String(key)).AsString(),
                   ds.FieldByName(QLatin1String(value)).Value());
    return out;
}
}  // namespace

// Stock through the dates used below: A opens at 10, stands at 15 from 10 February and at 13 from
// 5 March; B goes from 6 to 10 on 1 March; C falls from 3 to 0 on 20 February; N is at -2 from 10
// February; Z has no ledger rows. The expected figures of the tests rest on this timeline, so a
// changed posting changes them too.
class StockReportsDataTest : public IvReportTest {
protected:
    void SetUp() override {
        IvReportTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so without this test the
        // postings below would still run on a company that was not set up.
        if (HasFatalFailure())
            return;
        // The last argument is the parent: Hand Tools lies below Tools, Paint beside it. That lets
        // the tests tell a page that takes the categories below from one that takes a single
        // category.
        addCategory(10, QStringLiteral("Tools"), 1);
        addCategory(11, QStringLiteral("Hand Tools"), 10);
        addCategory(12, QStringLiteral("Paint"), 1);
        exec(QStringLiteral("INSERT INTO I_MANUF (MANUFKEY, MANUFCODE, MANUFDESC) VALUES (1, 'AC', 'Acme')"));
        // The last argument is the manufacturer. A and C belong to Acme, while B has none.
        a = product(QStringLiteral("A"), 11, 0, 1);
        b = product(QStringLiteral("B"), 10);
        c = product(QStringLiteral("C"), 12, 0, 1);
        neg = product(QStringLiteral("N"), 12, 3);
        never = product(QStringLiteral("Z"), 12, 9);
        opening(a, Loc1, 10, 4);
        // B opens in the second location, so its whole stock lies there until a document moves it.
        opening(b, Loc2, 6, 2.5);
        opening(c, Loc1, 3, 10);
        post({.code = 2, .date = QDate(2026, 2, 10), .lines = {{.prod = a, .qty = 10, .price = 6}}});
        // N has no opening stock, so selling 2 takes it straight to -2.
        post({.code = 1,
              .date = QDate(2026, 2, 10),
              .lines = {{.prod = a, .qty = 5, .price = 9}, {.prod = neg, .qty = 2, .price = 5}}});
        // A transfer writes two rows that cancel out in the total: A stays at 15 while 3 of them
        // move from the first location to the second.
        post({.code = 40, .date = QDate(2026, 2, 12), .lines = {{.prod = a, .qty = 3, .price = 0}}});
        // This sells the whole of C. It then has ledger rows that add up to zero, which the
        // reports treat differently from Z, which has no rows.
        post({.code = 1, .date = QDate(2026, 2, 20), .lines = {{.prod = c, .qty = 3, .price = 12}}});
        post({.code = 2,
              .date = QDate(2026, 3, 1),
              .lines = {{.prod = b, .qty = 4, .price = 5, .loc = Loc2}}});
        // The sale comes out of the second location, leaving 1 of the 3 transferred there.
        post({.code = 1,
              .date = QDate(2026, 3, 5),
              .lines = {{.prod = a, .qty = 2, .price = 9, .loc = Loc2}}});
    }

    // The ledger's own sum of a product's rows before the moment, at one location or all.
    double ledger(int prod, const QDateTime &before, int loc = 0) {
        // The sum is made here from the raw rows, so the expected figure does not pass through the
        // statements being tested. The moment itself is excluded, which is why callers pass the
        // end of the day, and location 0 stands for all locations.
        double q = 0;
        for (const QVariantHash &r :
             rows(QStringLiteral("SELECT LOCKEY, VOUCHER_DATE, QUANTITY FROM I_TRANSPROD "
                                 "WHERE PRODKEY = :P"),
                  {{QStringLiteral("P"), prod}}))
            if (r.value("VOUCHER_DATE").toDateTime() < before &&
                (loc == 0 || r.value("LOCKEY").toInt() == loc))
                q += r.value("QUANTITY").toDouble();
        return q;
    }

    int a = 0, b = 0, c = 0, neg = 0, never = 0;
};

TEST_F(StockReportsDataTest, StockListEqualsTheLedgerInTotalAndAtEachLocation) {
    // The first date is the day of a purchase and a sale, the second follows the transfer and the
    // sale of C, the third takes in March. The totals of A, B, C and N are 15, 6, 3, -2, then 15,
    // 6, 0, -2, then 13, 10, 0, -2.
    for (const QDate &asOn : {QDate(2026, 2, 10), QDate(2026, 2, 28), QDate(2026, 3, 31)}) {
        TIvStockListData list;
        TIvStockListCriteria crit;
        crit.asOn = asOn;
        crit.show = TIvStockShow::All;
        const auto stock = byCode(list.Open(crit), "LOCSTOCK");
        EXPECT_EQ(stock.size(), 5);
        for (const auto &[code, prod] : {std::pair{"A", a}, {"B", b}, {"C", c}, {"N", neg}})
            EXPECT_DOUBLE_EQ(stock.value(QLatin1String(code)).toDouble(), ledger(prod, IvDayEnd(asOn)))
                << code << " " << asOn.toString(Qt::ISODate).toStdString();
        EXPECT_TRUE(stock.value(QStringLiteral("Z")).isNull());  // no ledger rows: no stock at all

        crit.selection.page = TIvSelection::Location;  // every location of every product
        DataSet &loc = list.Open(crit);
        // The count guards the loop: with no rows none of the expectations inside it would run,
        // and the test would pass on an empty list.
        int rowsSeen = 0;
        for (loc.First(); !loc.Eof(); loc.Next(), ++rowsSeen) {
            const int prod = loc.FieldByName(QStringLiteral("PRODKEY")).AsInteger();
            const int at = loc.FieldByName(QStringLiteral("LOCKEY")).AsInteger();
            // On this page LOCSTOCK is the stock of the row's own location, where the page before
            // gave the product's total, so the ledger is summed for that location too.
            EXPECT_DOUBLE_EQ(loc.FieldByName(QStringLiteral("LOCSTOCK")).AsFloat(),
                             ledger(prod, IvDayEnd(asOn), at));
        }
        EXPECT_GE(rowsSeen, 5);  // A at both locations
    }
    // By hand at the end of February: A 10 + 10 - 5 = 15, of which 3 went to the second location.
    TIvStockListData list;
    TIvStockListCriteria crit;
    crit.asOn = QDate(2026, 2, 28);
    crit.selection.page = TIvSelection::Location;
    crit.selection.locKey = Loc2;
    EXPECT_DOUBLE_EQ(byCode(list.Open(crit), "LOCSTOCK").value(QStringLiteral("A")).toDouble(), 3);
}

TEST_F(StockReportsDataTest, StockListShowFiltersAndSelections) {
    // B holds 6 at the end of February, which is below the minimum of 8, below the reorder level
    // of 7 and above the maximum of 4. One product thus answers to all three level filters.
    exec(QStringLiteral("UPDATE I_PRODUCT SET MINLEVEL = 8, MAXLEVEL = 4, REORDLEVEL = 7 WHERE PRODKEY = :P"),
         {{QStringLiteral("P"), b}});
    struct Case {
        TIvStockShow show;
        QSet<QString> codes;
    };
    // The stocks on the date are A 15, B 6, C 0, N -2 and Z null. SkipZero drops Z along with C,
    // but ZeroOnly lists C alone: a null stock is skipped like a zero and yet does not count as
    // one.
    const Case cases[] = {
        {TIvStockShow::SkipZero, {"A", "B", "N"}},
        {TIvStockShow::NegativeOnly, {"N"}},
        {TIvStockShow::ZeroOnly, {"C"}},
        {TIvStockShow::BelowMinimum, {"B"}},
        {TIvStockShow::BelowReorder, {"B"}},
        {TIvStockShow::AboveMaximum, {"B"}},
        {TIvStockShow::All, {"A", "B", "C", "N", "Z"}},
    };
    for (const Case &k : cases) {
        TIvStockListData list;
        TIvStockListCriteria crit;
        crit.asOn = QDate(2026, 2, 28);
        crit.show = k.show;
        const auto keys = byCode(list.Open(crit), "PRODKEY").keys();
        // Compared as sets, since the filter decides which products appear and not their order.
        // The number of the filter is printed because the loop would not otherwise tell which case
        // failed.
        EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()), k.codes) << int(k.show);
    }
    // The category page takes the categories below; category and manufacturer only the category itself.
    TIvStockListData list;
    TIvStockListCriteria crit;
    crit.asOn = QDate(2026, 2, 28);
    crit.show = TIvStockShow::All;
    crit.selection.page = TIvSelection::Category;
    crit.selection.catKey = 10;
    EXPECT_EQ(byCode(list.Open(crit), "PRODKEY").keys(), (QStringList{"A", "B"}));
    // The category is still 10. B is filed there but has no manufacturer, and A has the
    // manufacturer but is filed one level down, so nothing meets both conditions.
    crit.selection.page = TIvSelection::CategoryManufacturer;
    crit.selection.manufKey = 1;
    EXPECT_TRUE(byCode(list.Open(crit), "PRODKEY").isEmpty());  // A (Acme) is filed under Hand Tools
    crit.selection.catKey = 11;
    EXPECT_EQ(byCode(list.Open(crit), "PRODKEY").keys(), (QStringList{"A"}));
}

TEST_F(StockReportsDataTest, StockOfOneLocationIsTheLedgerToTheEndOfTheAsOnDayAtTheLatestCost) {
    TIvStkValLocData data;
    TIvStkValLocCriteria crit;
    crit.locKey = Loc2;
    crit.locDesc = QStringLiteral("Yard");
    // This day lies between B's purchase of 1 March and A's sale of 5 March, so the first counts
    // and the second does not yet.
    crit.asOn = QDate(2026, 3, 4);
    ASSERT_TRUE(data.Open(crit));
    // A reference to the dataset inside the data object, so after each later Open it reads the new
    // rows without being fetched again.
    DataSet &r = data.cdsStkValRpt;
    QMap<QString, double> stock, value;
    for (r.First(); !r.Eof(); r.Next()) {
        const QString code = r.FieldByName(QStringLiteral("ProdCode")).AsString();
        stock[code] = r.FieldByName(QStringLiteral("Stock")).AsFloat();
        value[code] = r.FieldByName(QStringLiteral("StkValue")).AsFloat();
        EXPECT_EQ(r.FieldByName(QStringLiteral("LocDesc")).AsString(), QStringLiteral("Yard"));
        const double cost = r.FieldByName(QStringLiteral("Cost")).AsFloat();
        // The tolerance of half a hundredth leaves room for a value rounded to two decimals.
        EXPECT_NEAR(value[code], stock[code] * cost, 0.005);
    }
    EXPECT_DOUBLE_EQ(stock.value(QStringLiteral("A")), 3);
    EXPECT_DOUBLE_EQ(stock.value(QStringLiteral("B")), 10);  // 6 opening + 4 bought on 1 March
    EXPECT_DOUBLE_EQ(value.value(QStringLiteral("B")), 35);  // (6 x 2.5 + 4 x 5) / 10 = 3.5 a piece
    // As on the day of the sale: the sale counts, as in the stock value report of the location.
    crit.asOn = QDate(2026, 3, 5);
    ASSERT_TRUE(data.Open(crit));
    ASSERT_TRUE(r.Locate(QStringLiteral("ProdCode"), QStringLiteral("A")));
    // The 3 transferred in less the 2 sold on this very day.
    EXPECT_DOUBLE_EQ(r.FieldByName(QStringLiteral("Stock")).AsFloat(), 1);
    EXPECT_DOUBLE_EQ(r.FieldByName(QStringLiteral("Stock")).AsFloat(), ledger(a, IvDayEnd(crit.asOn), Loc2));
    // Bought on 1 March: as on that day the purchase is in the stock and in its cost.
    crit.asOn = QDate(2026, 3, 1);
    ASSERT_TRUE(data.Open(crit));
    ASSERT_TRUE(r.Locate(QStringLiteral("ProdCode"), QStringLiteral("B")));
    EXPECT_DOUBLE_EQ(r.FieldByName(QStringLiteral("Stock")).AsFloat(), 10);
    EXPECT_DOUBLE_EQ(r.FieldByName(QStringLiteral("StkValue")).AsFloat(), 35);

    // The location and 1 March still apply. A had its 3 there on that day, so the category gives
    // one row, and its description is the full path from the root.
    crit.catKey = 11;  // the category alone: A, not B of its parent
    ASSERT_TRUE(data.Open(crit));
    EXPECT_EQ(data.cdsStkValRpt.RecordCount(), 1);
    EXPECT_EQ(data.cdsStkValRpt.FieldByName(QStringLiteral("CatDEsc")).AsString(),
              QStringLiteral("Inventory\\Tools\\Hand Tools"));
    // No stock was posted to this location. Open reports that through its result, so a caller has
    // to test it before reading the dataset.
    crit.locKey = 999;
    EXPECT_FALSE(data.Open(crit));
}

TEST_F(StockReportsDataTest, ProductTransactionsRunTheirBalanceToTheStock) {
    TIvProdTransData data;
    TIvProdTransCriteria crit;
    crit.from = QDate(2026, 2, 1);
    crit.to = QDate(2026, 3, 31);
    // Only the first code is given, and the rows are those of A alone: B's purchase falls in the
    // period too and would raise the sum of quantities in below.
    crit.fromCode = QStringLiteral("A");
    DataSet &t = data.Open(crit);
    ASSERT_GE(t.RecordCount(), 2);
    t.First();
    // Stock from before the period comes as a line of its own, with its label in the location
    // column.
    EXPECT_EQ(t.FieldByName(QStringLiteral("LOCDESC")).AsString(), QStringLiteral("Opening Stock"));
    EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("balance")).AsFloat(), 10);
    double in = 0, out = 0;
    // The cursor still stands on the opening line, so its 10 is included in the quantities in.
    for (; !t.Eof(); t.Next()) {
        in += t.FieldByName(QStringLiteral("qtyIn")).AsFloat();
        out += t.FieldByName(QStringLiteral("qtyOut")).AsFloat();
        // The opening line has no voucher date and stands for no single ledger row, so it has no
        // running stock to be compared with.
        if (!t.FieldByName(QStringLiteral("VOUCHER_DATE")).IsNull()) {  // the view's running stock agrees
            EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("balance")).AsFloat(),
                             t.FieldByName(QStringLiteral("STOCK")).AsFloat());
        }
    }
    t.Last();
    // The last balance is 10 + 10 - 5 - 3 + 3 - 2 = 13; the two sides of the transfer cancel out.
    EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("balance")).AsFloat(), ledger(a, IvDayEnd(crit.to)));
    EXPECT_DOUBLE_EQ(in, 10 + 10 + 3);  // opening, purchase, transfer in
    EXPECT_DOUBLE_EQ(out, 5 + 3 + 2);   // sale, transfer out, sale

    // One location: no opening line there, the transfer in and the sale.
    crit.locKey = Loc2;
    DataSet &l = data.Open(crit);
    // A had nothing in this location before the period, so the rows are the 3 in and the 2 out,
    // and the balance ends at 1.
    EXPECT_EQ(l.RecordCount(), 2);
    l.Last();
    EXPECT_DOUBLE_EQ(l.FieldByName(QStringLiteral("balance")).AsFloat(), ledger(a, IvDayEnd(crit.to), Loc2));

    // One kind: the sales only, after an opening line of the sales before the period.
    crit.locKey = QVariant();
    // The null location set before this lifts the limit to the second location; otherwise the sale
    // of 5 would be missing.
    crit.kind = 1;  // Invoice
    DataSet &s = data.Open(crit);
    // A was not sold before 1 February, so there is no opening line and the two rows are the two
    // sales. The balance now runs over this kind alone, -5 and then -7, and is no longer the
    // stock.
    ASSERT_EQ(s.RecordCount(), 2);
    s.Last();
    EXPECT_DOUBLE_EQ(s.FieldByName(QStringLiteral("balance")).AsFloat(), -7);
}

TEST_F(StockReportsDataTest, ProductMovementSumsTheKindsAndLeavesOutTransfersAlone) {
    // This is B's only movement in February. B has an opening stock of 6, so its absence from the
    // result can only come from the rule on transfers.
    post({.code = 40,
          .date = QDate(2026, 2, 15),
          .lines = {{.prod = b, .qty = 1, .price = 0, .loc = Loc2}},
          .toLoc = Loc1});
    TIvProdMovementData data;
    TIvProdMovementCriteria crit;
    crit.from = QDate(2026, 2, 1);
    crit.to = QDate(2026, 2, 28);
    DataSet &m = data.Open(crit);
    // byCode runs the dataset to its end, so each row read below is first found again with Locate.
    const auto opb = byCode(m, "OPB");
    EXPECT_EQ(opb.keys(), (QStringList{"A", "C", "N"}));  // B only moved between its locations
    ASSERT_TRUE(m.Locate(QStringLiteral("PRODCODE1"), QStringLiteral("A")));
    EXPECT_DOUBLE_EQ(m.FieldByName(QStringLiteral("OPB")).AsFloat(), 10);
    EXPECT_DOUBLE_EQ(m.FieldByName(QStringLiteral("PCH")).AsFloat(), 10);
    // Sales carry the sign of the ledger, so the columns simply add up to the stock: 10 + 10 - 5 =
    // 15.
    EXPECT_DOUBLE_EQ(m.FieldByName(QStringLiteral("SAL")).AsFloat(), -5);
    EXPECT_DOUBLE_EQ(m.FieldByName(QStringLiteral("STOCK")).AsFloat(), ledger(a, IvDayEnd(crit.to)));
    ASSERT_TRUE(m.Locate(QStringLiteral("PRODCODE1"), QStringLiteral("N")));
    EXPECT_TRUE(m.FieldByName(QStringLiteral("OPB")).IsNull());  // nothing before the period
}

// The age of the stock on hand: receipts by receipt date into buckets, issues taken from the oldest.
class ProductAgeingDataTest : public IvReportTest {
protected:
    // Calls the ledger procedure directly because the cases need a time of day, where the
    // documents posted here give only a date. A negative quantity acts as an issue, and each call
    // in the test passes a number of its own.
    void receipt(int prod, const QDateTime &at, double qty, int no) {
        exec(
            QStringLiteral("EXECUTE PROCEDURE PROC_UPDATETRANSPROD(:P, 11, :N, 1, :L, :D, 0, :Q, 5, '', :D)"),
            {{QStringLiteral("P"), prod},
             {QStringLiteral("N"), no},
             {QStringLiteral("L"), Loc1},
             {QStringLiteral("D"), at},
             {QStringLiteral("Q"), qty}});
    }
    // A fixed day, from which the receipts are dated backwards, so the buckets do not depend on
    // the day the test runs.
    const QDate asOn = QDate(2026, 9, 30);
};

TEST_F(ProductAgeingDataTest, IssuesTakeTheOldestReceiptsAndTheBucketsAddUpToTheStock) {
    addCategory(10, QStringLiteral("Tools"), 1);
    const int fifo = product(QStringLiteral("F"), 10);
    const int frac = product(QStringLiteral("G"), 10);
    const int over = product(QStringLiteral("H"), 10);
    const int edge = product(QStringLiteral("E"), 10);
    // The 7 issued use up the 5 received 200 days ago and then 2 of the later 10. What is left is
    // 8, all of it 10 days old, so the oldest bucket must be empty.
    post({.code = 2, .date = asOn.addDays(-200), .lines = {{.prod = fifo, .qty = 5, .price = 4}}});
    post({.code = 2, .date = asOn.addDays(-10), .lines = {{.prod = fifo, .qty = 10, .price = 4}}});
    post({.code = 1, .date = asOn.addDays(-5), .lines = {{.prod = fifo, .qty = 7, .price = 9}}});
    // The newer receipt is written first: the bucket has to follow the receipt date and not the
    // order of writing. With no issues, 2.5 stays in the first bucket and 1.5, at 45 days, in the
    // second.
    receipt(frac, QDateTime(asOn.addDays(-10), QTime(3, 0)), 2.5, 1);
    receipt(frac, QDateTime(asOn.addDays(-45), QTime(3, 0)), 1.5, 2);
    receipt(over, QDateTime(asOn.addDays(-3), QTime(3, 0)), 2, 3);
    // 2 received less 3 issued leaves -1, which no bucket can hold.
    receipt(over, QDateTime(asOn.addDays(-2), QTime(3, 0)), -3, 4);
    receipt(edge, QDateTime(asOn.addDays(-30), QTime(0, 0)), 1, 5);   // at the first limit: second bucket
    receipt(edge, QDateTime(asOn.addDays(-30), QTime(0, 30)), 2, 6);  // after it: first bucket
    receipt(edge, QDateTime(asOn.addDays(1), QTime(3, 0)), 40, 7);    // after the as-on date: not at all

    TIvProductAgeingData data;
    TIvAgeingCriteria crit;
    crit.asOn = asOn;
    // This adds the value columns read further down; the quantity columns are filled as well.
    crit.byValue = true;
    DataSet &ds = data.Open(crit);
    QMap<QString, QList<double>> got;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        QList<double> v;
        double sum = 0;
        // Four limits make five buckets, the last one for what is older than the highest limit.
        for (int i = 1; i <= 5; ++i) {
            v << ds.FieldByName(QStringLiteral("AG%1").arg(i)).AsFloat();
            sum += v.last();
        }
        v << ds.FieldByName(QStringLiteral("TOTALSTOCK")).AsFloat();
        got.insert(ds.FieldByName(QStringLiteral("PRODCODE1")).AsString(), v);
        EXPECT_DOUBLE_EQ(sum, v.last());
        // The buckets are the stock on hand itself, fractions too.
        EXPECT_DOUBLE_EQ(v.last(), ds.FieldByName(QStringLiteral("STOCK")).AsFloat());
    }
    // Each list holds the five buckets and then the total. The lists are compared exactly, which
    // works because whole numbers and halves have an exact binary form.
    EXPECT_EQ(got.value(QStringLiteral("F")), (QList<double>{8, 0, 0, 0, 0, 8}));
    EXPECT_EQ(got.value(QStringLiteral("G")), (QList<double>{2.5, 1.5, 0, 0, 0, 4}));
    EXPECT_EQ(got.value(QStringLiteral("E")), (QList<double>{2, 1, 0, 0, 0, 3}));
    EXPECT_FALSE(got.contains(QStringLiteral("H")));  // more issued than received: not printed
    // By value at the as-at cost: F holds 8 at 4.
    ASSERT_TRUE(ds.Locate(QStringLiteral("PRODCODE1"), QStringLiteral("F")));
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("TOTALVALUE")).AsFloat(), 32);
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("AG1V")).AsFloat(), 32);

    // One step gives four evenly spaced limits. With 15 instead of 30 as the first limit, the
    // receipt of 10 days stays in the first bucket while the one of 45 days moves from the second
    // to the third.
    crit.limits = IvAgeingLimits(15);
    EXPECT_EQ(crit.limits, (std::array<int, 4>{15, 30, 45, 60}));
    DataSet &again = data.Open(crit);
    ASSERT_TRUE(again.Locate(QStringLiteral("PRODCODE1"), QStringLiteral("G")));
    EXPECT_DOUBLE_EQ(again.FieldByName(QStringLiteral("AG1")).AsFloat(), 2.5);
    EXPECT_DOUBLE_EQ(again.FieldByName(QStringLiteral("AG3")).AsFloat(), 1.5);  // 45 days: 31 - 45
}

// What to order: (reserved + minimum) - (stock + on order), from the raw values.
TEST_F(ProductAgeingDataTest, ForecastProposesWhatCoversReservedAndMinimumFromStockAndOrders) {
    addCategory(10, QStringLiteral("Tools"), 1);
    exec(QStringLiteral("INSERT INTO I_MANUF (MANUFKEY, MANUFCODE, MANUFDESC) VALUES (1, 'AC', 'Acme')"));
    const int order = product(QStringLiteral("P1"), 10, 0, 1);
    const int over = product(QStringLiteral("P2"), 10, 0, 1);
    const int never = product(QStringLiteral("P3"), 10, 0, 1);  // never stocked
    const int noMaker = product(QStringLiteral("P4"), 10);
    // Inactive products are not forecast at all: P5 is missing even from the list that shows
    // everything.
    const int inactive = product(QStringLiteral("P5"), 10, 0, 1);
    opening(order, Loc1, 10, 1);
    opening(over, Loc1, 20, 1);
    opening(noMaker, Loc1, 1, 1);
    // P1 is short by 5 although it has 10 in stock, because 20 are wanted and only 15 are in stock
    // or on order.
    exec(QStringLiteral(
             "UPDATE I_PRODUCT SET ONORDER_QTY = 5, RESERVED_QTY = 8, MINLEVEL = 12 WHERE PRODKEY = :P"),
         {{QStringLiteral("P"), order}});
    // P2 wants 5 and holds 20, so the proposal is -15: a surplus shows as a negative quantity.
    exec(QStringLiteral(
             "UPDATE I_PRODUCT SET ONORDER_QTY = 0, RESERVED_QTY = 0, MINLEVEL = 5 WHERE PRODKEY = :P"),
         {{QStringLiteral("P"), over}});
    exec(QStringLiteral("UPDATE I_PRODUCT SET ISACTIVE = 0 WHERE PRODKEY = :P"),
         {{QStringLiteral("P"), inactive}});
    // Clears the other products, so their results do not depend on what product() stores. It has
    // to run before P3 gets its minimum below, or it would set that back to 0.
    exec(QStringLiteral(
             "UPDATE I_PRODUCT SET ONORDER_QTY = 0, RESERVED_QTY = 0, MINLEVEL = 0 WHERE PRODKEY <> :A "
             "AND PRODKEY <> :B"),
         {{QStringLiteral("A"), order}, {QStringLiteral("B"), over}});
    // Never received and still wanted: its minimum is to be ordered.
    exec(QStringLiteral("UPDATE I_PRODUCT SET MINLEVEL = 4 WHERE PRODKEY = :P"),
         {{QStringLiteral("P"), never}});
    struct Case {
        TIvReorderShow show;
        QStringList codes;
    };
    // The product without a manufacturer is forecast too (1 in stock, nothing wanted: -1).
    for (const Case &k :
         {Case{TIvReorderShow::All, {"P1", "P2", "P3", "P4"}}, Case{TIvReorderShow::Positive, {"P1", "P3"}},
          Case{TIvReorderShow::Negative, {"P2", "P4"}},
          Case{TIvReorderShow::SkipZero, {"P1", "P2", "P3", "P4"}}}) {
        TIvStockForecastData data;
        TIvForecastCriteria crit;
        crit.asOn = QDate(2026, 3, 31);
        crit.show = k.show;
        // P3 has no ledger rows, and its missing stock counts as 0: (0 + 4) - (0 + 0) = 4. No
        // proposal here is zero, so SkipZero gives the same list as All.
        const auto reorder = byCode(data.Open(crit), "REORDERQTY");
        EXPECT_EQ(reorder.keys(), k.codes) << int(k.show);
        // P1: (8 + 12) - (10 + 5)
        const QMap<QString, double> expected{{"P1", 5}, {"P2", -15}, {"P3", 4}, {"P4", -1}};
        // The loop sees only the codes that came back; a missing one is caught by the comparison
        // of the keys above.
        for (auto it = reorder.cbegin(); it != reorder.cend(); ++it)
            EXPECT_DOUBLE_EQ(it.value().toDouble(), expected.value(it.key())) << it.key().toStdString();
    }
    TIvStockForecastData data;
    TIvForecastCriteria crit;
    crit.asOn = QDate(2026, 3, 31);
    // Both ends of the range are included, so the same code twice selects that one product.
    crit.fromCode = QStringLiteral("P2");
    crit.toCode = QStringLiteral("P2");
    EXPECT_EQ(byCode(data.Open(crit), "STOCK").keys(), (QStringList{"P2"}));
    // A category with a subcategory: its own products and those below it; the manufacturer page its own.
    addCategory(11, QStringLiteral("Saws"), 10);
    // Added only now, because one more product would change the lists expected above.
    product(QStringLiteral("P6"), 11);
    // Starting from fresh criteria drops the code range, which would otherwise still stand at P2.
    crit = TIvForecastCriteria();
    crit.asOn = QDate(2026, 3, 31);
    crit.page = TIvForecastPage::Category;
    crit.catKey = 10;
    EXPECT_EQ(byCode(data.Open(crit), "STOCK").keys(), (QStringList{"P1", "P2", "P3", "P4", "P6"}));
    crit.catKey = 11;
    EXPECT_EQ(byCode(data.Open(crit), "STOCK").keys(), (QStringList{"P6"}));
    // The category is still 11, yet products of category 10 come back: this page does not look at
    // it. P5 has the same manufacturer but is inactive.
    crit.page = TIvForecastPage::Manufacturer;
    crit.manufKey = 1;
    EXPECT_EQ(byCode(data.Open(crit), "STOCK").keys(), (QStringList{"P1", "P2", "P3"}));
}

// Stock issues (code 20) against the sales of their days, and the exception checks of the ledger.
class StockIssueDataTest : public IvReportTest {
protected:
    void SetUp() override {
        IvReportTest::SetUp();
        if (HasFatalFailure())
            return;
        addCategory(10, QStringLiteral("Tools"), 1);
        p = product(QStringLiteral("P"), 10, 2);
        q = product(QStringLiteral("Q"), 10, 3);
        opening(p, Loc1, 100, 2);
        opening(q, Loc1, 100, 3);
        exec(QStringLiteral("INSERT INTO DEPT (DEPTCODE, DEPTNAME) VALUES ('WS', 'Workshop')"));
    }
    // Posts an issue of P at price 0, so any amount in the reports has to come from the cost of 2.
    // The department is written to the document afterwards, and the status decides whether the
    // issue counts.
    int issue(const QDate &date, double qty, const QString &status = QStringLiteral("A")) {
        const int key = post(
            {.code = 20, .date = date, .lines = {{.prod = p, .qty = qty, .price = 0}}, .status = status});
        exec(QStringLiteral("UPDATE I_INVDET SET DEPTCODE = 'WS' WHERE INVKEY = :K"),
             {{QStringLiteral("K"), key}});
        return key;
    }
    int p = 0, q = 0;
};

TEST_F(StockIssueDataTest, IssuesCountActiveDocumentsAndSalesEachInvoiceOnce) {
    issue(QDate(2026, 2, 3), 5);
    issue(QDate(2026, 2, 3), 7, QStringLiteral("C"));  // cancelled: nowhere
    issue(QDate(2026, 2, 4), 2);
    // The lines come to 10 + 20 + 20 = 50. Joining the invoice's amount to its three lines would
    // give 150, and Q stands on two lines so that a count by product would show as well.
    post({.code = 1,
          .date = QDate(2026, 2, 3),
          .lines = {{.prod = p, .qty = 1, .price = 10},
                    {.prod = q, .qty = 2, .price = 10},
                    {.prod = q, .qty = 1, .price = 20}}});
    TIvStockIssueData data;
    const auto totals = data.OpenComparison(QDate(2026, 2, 1), QDate(2026, 2, 28), 1);
    EXPECT_DOUBLE_EQ(totals.issues, 14);  // 5 and 2 at 2
    EXPECT_DOUBLE_EQ(totals.sales, 50);   // one invoice of three lines
    DataSet &c = data.cdsComparison;
    // One row for each day with active issues, 3 and 4 February; the cancelled issue adds nothing
    // to the first.
    ASSERT_EQ(c.RecordCount(), 2);
    c.First();
    // Despite its name this is a percentage, the issues of the day against its sales: 10 / 50 x
    // 100.
    EXPECT_DOUBLE_EQ(c.FieldByName(QStringLiteral("avgcost")).AsFloat(), 20);  // 10 of 50
    c.Next();
    // 4 February has issues of 4 and no sales. The result is 0 where the division would have
    // nothing to divide by.
    EXPECT_DOUBLE_EQ(c.FieldByName(QStringLiteral("avgcost")).AsFloat(), 0);  // issues without sales

    DataSet &d = data.OpenDeptIssues(QDate(2026, 2, 1), QDate(2026, 2, 28));
    double amount = 0;
    // Summed over all rows, so the check holds however the report groups the issues of a
    // department.
    for (d.First(); !d.Eof(); d.Next()) amount += d.FieldByName(QStringLiteral("AMOUNT")).AsFloat();
    EXPECT_DOUBLE_EQ(amount, 14);
    DataSet &j = data.OpenJournal(QDate(2026, 2, 1), QDate(2026, 2, 28));
    ASSERT_EQ(j.RecordCount(), 2);
    j.First();
    EXPECT_EQ(j.FieldByName(QStringLiteral("DEPTNAME")).AsString(), QStringLiteral("Workshop"));
    // The first row is the issue of 3 February, 5 at the cost of 2.
    EXPECT_DOUBLE_EQ(j.FieldByName(QStringLiteral("amount")).AsFloat(), 10);
    EXPECT_DOUBLE_EQ(data.SalesTotal(), 50);
}

TEST_F(StockIssueDataTest, ExceptionChecksListWhatNeedsAttention) {
    const int neg = product(QStringLiteral("N"), 10, 4);
    // N is at -3 until the purchase three days later and ends at 7. The first check must therefore
    // find stock that was negative along the way, not just at the end.
    post({.code = 1,
          .date = QDate(2026, 2, 2),
          .lines = {{.prod = neg, .qty = 3, .price = 9}}});  // sold first
    post({.code = 2,
          .date = QDate(2026, 2, 5),
          .lines = {{.prod = neg, .qty = 10, .price = 4}}});  // bought later
    const int dlv =
        post({.code = 32, .date = QDate(2026, 2, 6), .lines = {{.prod = p, .qty = 10, .price = 5}}});
    const int full =
        post({.code = 32, .date = QDate(2026, 2, 6), .lines = {{.prod = q, .qty = 2, .price = 5}}});
    // The return names the delivery and its line, and that link is what reduces the open quantity:
    // 10 - 4 = 6.
    post({.code = 33,
          .date = QDate(2026, 2, 7),
          .lines = {{.prod = p, .qty = 4, .price = 5, .doKey = dlv, .doLine = 1}}});
    post({.code = 33,
          .date = QDate(2026, 2, 7),
          .lines = {{.prod = q, .qty = 2, .price = 5, .doKey = full, .doLine = 1}}});
    TIvExceptionData data;
    const QDate from(2026, 2, 1), to(2026, 2, 28);
    DataSet &negative = data.Open(0, from, to);
    ASSERT_EQ(negative.RecordCount(), 1);
    EXPECT_EQ(negative.FieldByName(QStringLiteral("PRODCODE1")).AsString(), QStringLiteral("N"));
    DataSet &late = data.Open(1, from, to);
    ASSERT_EQ(late.RecordCount(), 1);
    // The second check lists the purchase that came after the sale, with the full 10 bought and
    // not the 3 that were missing.
    EXPECT_DOUBLE_EQ(late.FieldByName(QStringLiteral("QTY")).AsFloat(), 10);
    DataSet &pending = data.Open(2, from, to);
    ASSERT_EQ(pending.RecordCount(), 1);  // the fully returned order is not listed
    EXPECT_DOUBLE_EQ(pending.FieldByName(QStringLiteral("QTY")).AsFloat(), 6);
    // These two checks are empty before their documents are posted, so the rows found further down
    // can only come from those postings.
    EXPECT_EQ(data.Open(3, from, to).RecordCount(), 0);
    EXPECT_EQ(data.Open(5, from, to).RecordCount(), 0);

    // Goods received of 10 with 4 returned hold 6; those returned in full nothing.
    const int grv =
        post({.code = 36, .date = QDate(2026, 2, 8), .lines = {{.prod = p, .qty = 10, .price = 5}}});
    const int grvFull =
        post({.code = 36, .date = QDate(2026, 2, 8), .lines = {{.prod = q, .qty = 2, .price = 5}}});
    // Returns of goods received are linked by keys of their own, separate from those of the
    // delivery orders above.
    post({.code = 37,
          .date = QDate(2026, 2, 9),
          .lines = {{.prod = p, .qty = 4, .price = 5, .grvKey = grv, .grvLine = 1}}});
    post({.code = 37,
          .date = QDate(2026, 2, 9),
          .lines = {{.prod = q, .qty = 2, .price = 5, .grvKey = grvFull, .grvLine = 1}}});
    DataSet &received = data.Open(3, from, to);
    ASSERT_EQ(received.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(received.FieldByName(QStringLiteral("QTY")).AsFloat(), 6);
    // A purchase with one product taken into two locations: its rows listed once for that product.
    post({.code = 2,
          .date = QDate(2026, 2, 10),
          .lines = {{.prod = q, .qty = 1, .price = 3},
                    {.prod = q, .qty = 2, .price = 3, .loc = Loc2},
                    {.prod = p, .qty = 1, .price = 3}}});
    // Three is the number of lines of that purchase, Q twice and P once. Listing them again for
    // each repeated line would give more. N's purchase of a single line does not appear.
    EXPECT_EQ(data.Open(5, from, to).RecordCount(), 3);
}

// Grouped by category, each category's products come together on every page of the selection, the
// category page (a category and those below it) included.
TEST_F(StockReportsDataTest, GroupedByCategoryEachCategoryIsOneRun) {
    // With D the codes A, B and D lie in categories 11, 10 and 11. Sorted by code alone they would
    // give three runs for two categories, so the test can tell when the grouping is lost.
    product(QStringLiteral("D"), 11);
    for (const TIvSelection page : {TIvSelection::Code, TIvSelection::Category}) {
        TIvProductListCriteria crit;
        crit.selection.page = page;
        crit.selection.catKey = 10;
        crit.groupByCategory = true;
        TIvProductListData products;
        TIvStockLevelData levels;
        // Both reports take the same criteria. The pointers lead to datasets inside the two data
        // objects, and each is filled in its own turn before it is read.
        for (DataSet *ds : {&products.cdsProdList, &levels.cdsReOrdList}) {
            if (ds == &products.cdsProdList)
                products.Open(crit);
            else
                levels.Open(crit);
            QStringList runs;
            for (ds->First(); !ds->Eof(); ds->Next()) {
                const QString cat = ds->FieldByName(QStringLiteral("CATKEY")).AsString();
                // A category is added only when it differs from the row before. One that comes
                // back later is therefore listed twice, which makes the list longer than the set
                // of its values.
                if (runs.isEmpty() || runs.last() != cat)
                    runs << cat;
            }
            EXPECT_EQ(runs.size(), QSet<QString>(runs.begin(), runs.end()).size())
                << int(page) << ": " << runs.join(',').toStdString();
            // With a single category the comparison above could not fail, so at least two must be
            // present.
            EXPECT_GE(runs.size(), 2);
        }
    }
}
