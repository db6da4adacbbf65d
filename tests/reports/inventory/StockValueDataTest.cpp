// The stock value rows against the stock ledger itself: for every product the quantity up to the end of
// the as-on date times the cost that the ledger's rows give by the as-at rule, summed by category, by
// manufacturer and by location.

#include "IvReportFixture.h"

#include "reports/inventory/IvStockAnalysisData.h"
#include "reports/inventory/StockValueData.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace stock;

namespace {
double sumBy(DataSet &ds, const QString &groupField, QMap<QString, double> &groups) {
    double total = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const double v = ds.FieldByName(QStringLiteral("stockvalue")).AsCurrency().toDouble();
        groups[ds.FieldByName(groupField).AsString()] += v;
        total += v;
    }
    return total;
}
}  // namespace

class StockValueDataTest : public IvReportTest {
protected:
    void SetUp() override {
        IvReportTest::SetUp();
        if (HasFatalFailure())
            return;
        addCategory(10, QStringLiteral("Tools"), 1);
        addCategory(11, QStringLiteral("Paint"), 1);
        exec(QStringLiteral("INSERT INTO I_MANUF (MANUFKEY, MANUFCODE, MANUFDESC) VALUES (1, 'AC', 'Acme')"));
        a = product(QStringLiteral("A"), 10, 0, 1);
        b = product(QStringLiteral("B"), 10);
        c = product(QStringLiteral("C"), 11, 0, 1);
        neg = product(QStringLiteral("N"), 11, 3);
        opening(a, Loc1, 10, 4);
        opening(b, Loc2, 6, 2.5);
        opening(c, Loc1, 3, 10);
        post(
            {.code = 2,
             .date = QDate(2026, 2, 10),
             .lines = {{.prod = a, .qty = 10, .price = 6}, {.prod = c, .qty = 2, .price = 12, .loc = Loc2}}});
        post({.code = 1,
              .date = QDate(2026, 2, 10),
              .lines = {{.prod = a, .qty = 5, .price = 9}, {.prod = neg, .qty = 2, .price = 5}}});
        post({.code = 40, .date = QDate(2026, 2, 12), .lines = {{.prod = a, .qty = 3, .price = 0}}});
        post({.code = 2,
              .date = QDate(2026, 3, 1),
              .lines = {{.prod = b, .qty = 4, .price = 5, .loc = Loc2}}});
    }

    // Quantity and as-at cost straight from the ledger rows, by the rule the reports rely on.
    double ledgerValue(int prod, const QDate &asOn, double *qtyOut = nullptr) {
        const QDateTime end(asOn.addDays(1), QTime(0, 0)), before2(asOn, QTime(2, 0));
        double qty = 0, cost = 0, early = 0;
        bool haveEarly = false;
        const auto r =
            rows(QStringLiteral("SELECT TRAN_CODE, TRAN_NO, VOUCHER_DATE, QUANTITY, AVGCOST FROM I_TRANSPROD "
                                "WHERE PRODKEY = :P ORDER BY VOUCHER_DATE, TRAN_NO, SERIAL_NO"),
                 {{QStringLiteral("P"), prod}});
        for (const QVariantHash &row : r) {
            const QDateTime at = row.value("VOUCHER_DATE").toDateTime();
            if (at < end) {
                qty += row.value("QUANTITY").toDouble();
                cost = row.value("AVGCOST").toDouble();
            }
            const bool opening = row.value("TRAN_CODE").toInt() == 0 && row.value("TRAN_NO").toInt() == 0;
            if (at < before2 && !opening) {
                early = row.value("AVGCOST").toDouble();
                haveEarly = true;
            }
        }
        if (haveEarly)
            cost = early;
        if (cost == 0)
            cost = scalar(QStringLiteral("SELECT LPKGCOST FROM I_PRODUCT WHERE PRODKEY = :P"),
                          {{QStringLiteral("P"), prod}})
                       .toDouble();
        if (qtyOut)
            *qtyOut = qty;
        return qty * cost;
    }

    int a = 0, b = 0, c = 0, neg = 0;
    TStockValueData data;
};

TEST_F(StockValueDataTest, CodeAndCategoryWiseEqualTheLedgerByCategory) {
    for (const QDate &asOn : {QDate(2026, 2, 10), QDate(2026, 2, 28), QDate(2026, 12, 31)}) {
        const QMap<QString, double> expected = {
            {QStringLiteral("Tools"), ledgerValue(a, asOn) + ledgerValue(b, asOn)},
            {QStringLiteral("Paint"), ledgerValue(c, asOn) + ledgerValue(neg, asOn)}};
        TStockValueCriteria k;
        k.asOn = asOn;
        QMap<QString, double> byCat;
        const double total = sumBy(data.Open(k), QStringLiteral("CATDESC"), byCat);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            EXPECT_NEAR(byCat.value(it.key()), it.value(), 1e-4)
                << it.key().toStdString() << " " << asOn.toString().toStdString();
        k.variant = TStockValueVariant::Category;
        QMap<QString, double> byPath;
        EXPECT_NEAR(sumBy(data.Open(k), QStringLiteral("CATDESC"), byPath), total, 1e-4);
        EXPECT_NEAR(byPath.value(QStringLiteral(">>>> Tools")), expected.value(QStringLiteral("Tools")),
                    1e-4);
    }
}

// The statement leaves the order to the dataset: the rows read by category, then code, whatever order the
// products are stored in (Tools' products were stored before Paint's).
TEST_F(StockValueDataTest, CodeWiseRowsReadByCategoryThenCode) {
    const int early = product(QStringLiteral("0"), 10);  // stored last, first of Tools
    TStockValueCriteria k;
    k.asOn = QDate(2026, 12, 31);
    k.skipZero = false;
    DataSet &ds = data.Open(k);
    QList<int> order;
    for (ds.First(); !ds.Eof(); ds.Next()) order << ds.FieldByName(QStringLiteral("PRODKEY")).AsInteger();
    EXPECT_EQ(order, (QList<int>{c, neg, early, a, b}));
}

TEST_F(StockValueDataTest, NegativeStockIsValuedNegativeAndZeroStockSkippedOnlyWhenAsked) {
    TStockValueCriteria k;
    k.asOn = QDate(2026, 2, 28);
    DataSet &ds = data.Open(k);
    ASSERT_TRUE(ds.Locate(QStringLiteral("PRODKEY"), neg));
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("STOCK")).AsFloat(), -2);
    EXPECT_NEAR(ds.FieldByName(QStringLiteral("stockvalue")).AsCurrency().toDouble(), -6, 1e-9);
    const int zero = product(QStringLiteral("Z"), 10, 1);
    EXPECT_FALSE(data.Open(k).Locate(QStringLiteral("PRODKEY"), zero));
    k.skipZero = false;
    EXPECT_TRUE(data.Open(k).Locate(QStringLiteral("PRODKEY"), zero));
}

// Undated ledger rows count in the product's total stock and in no stock as on a day: code wise takes them
// off the total, manufacturer wise never adds them, and the stock of a location, in the stock value and in
// the stock value by location alike, leaves them out.
TEST_F(StockValueDataTest, UndatedLedgerRowsCountInNoStockAsOnADay) {
    TStockValueCriteria k;
    k.asOn = QDate(2026, 12, 31);
    k.manufKey = 1;
    k.locKey = Loc1;
    TIvStkValLocData byLocation;
    const auto stocks = [&] {
        QList<double> out;
        for (const TStockValueVariant variant :
             {TStockValueVariant::Code, TStockValueVariant::Manufacturer, TStockValueVariant::Location}) {
            k.variant = variant;
            DataSet &ds = data.Open(k);
            EXPECT_TRUE(ds.Locate(QStringLiteral("PRODKEY"), a));
            out << ds.FieldByName(variant == TStockValueVariant::Location ? QStringLiteral("QUANTITY")
                                                                          : QStringLiteral("STOCK"))
                       .AsFloat();
        }
        EXPECT_TRUE(byLocation.Open({.locKey = Loc1, .asOn = k.asOn}));
        DataSet &r = byLocation.cdsStkValRpt;
        EXPECT_TRUE(r.Locate(QStringLiteral("ProdKey"), a));
        out << r.FieldByName(QStringLiteral("Stock")).AsFloat()
            << r.FieldByName(QStringLiteral("Cost")).AsFloat();
        return out;
    };
    const QList<double> before = stocks();
    exec(QStringLiteral("INSERT INTO I_TRANSPROD (PRODKEY, LOCKEY, TRAN_CODE, TRAN_NO, SERIAL_NO, QUANTITY, "
                        "PRICE, AVGCOST, AC_CODE) VALUES (:P, :L, 2, 601, 1, 5, 1, 1, '')"),
         {{QStringLiteral("P"), a}, {QStringLiteral("L"), Loc1}});
    ASSERT_DOUBLE_EQ(stockOf(a), before.first() + 5);
    EXPECT_EQ(stocks(), before);
}

// The as-on day ends at the next midnight: a row stamped at the day's first or last moment counts, one at
// the next midnight does not; by code as the ledger's rows say and as manufacturer wise sums them.
TEST_F(StockValueDataTest, CodeWiseStockEndsAtTheMidnightAfterTheAsOnDay) {
    const QDate day(2026, 5, 20);
    const struct {
        QDateTime at;
        double qty;
    } moves[] = {{QDateTime(day, QTime(0, 0)), 1},
                 {QDateTime(day, QTime(23, 59, 59, 999)), 2},
                 {QDateTime(day.addDays(1), QTime(0, 0)), 4},
                 {QDateTime(day.addDays(1), QTime(0, 0, 0, 1)), 8}};
    int no = 700;
    for (const auto &m : moves)
        exec(QStringLiteral("INSERT INTO I_TRANSPROD (PRODKEY, LOCKEY, TRAN_CODE, TRAN_NO, SERIAL_NO, "
                            "VOUCHER_DATE, QUANTITY, PRICE, AVGCOST, AC_CODE) VALUES (:P, :L, 2, :N, 1, :D, "
                            ":Q, 1, 1, '')"),
             {{QStringLiteral("P"), a},
              {QStringLiteral("L"), Loc1},
              {QStringLiteral("N"), no++},
              {QStringLiteral("D"), m.at},
              {QStringLiteral("Q"), m.qty}});
    const double total = stockOf(a);
    const struct {
        QDate asOn;
        double laterRows;  // of the rows above, those after the as-on day
    } cases[] = {{day.addDays(-1), 15}, {day, 12}, {day.addDays(1), 0}};
    TStockValueCriteria k;
    k.manufKey = 1;
    k.skipZero = false;
    for (const auto &c : cases) {
        k.asOn = c.asOn;
        double ledgerQty = 0;
        ledgerValue(a, c.asOn, &ledgerQty);
        for (const TStockValueVariant variant :
             {TStockValueVariant::Code, TStockValueVariant::Manufacturer}) {
            k.variant = variant;
            DataSet &ds = data.Open(k);
            ASSERT_TRUE(ds.Locate(QStringLiteral("PRODKEY"), a));
            const double stock = ds.FieldByName(QStringLiteral("STOCK")).AsFloat();
            EXPECT_DOUBLE_EQ(stock, ledgerQty) << c.asOn.toString().toStdString() << " " << int(variant);
            EXPECT_DOUBLE_EQ(stock, total - c.laterRows) << c.asOn.toString().toStdString();
        }
    }
}

// Every page counts the movements of the as-on day: by manufacturer as by code.
TEST_F(StockValueDataTest, ManufacturerWiseCountsTheRowsOfTheAsOnDayAsCodeWise) {
    TStockValueCriteria k;
    k.variant = TStockValueVariant::Manufacturer;
    k.asOn = QDate(2026, 2, 10);
    k.manufKey = 1;
    DataSet &ds = data.Open(k);
    EXPECT_EQ(ds.RecordCount(), 2);  // A and C of Acme
    ASSERT_TRUE(ds.Locate(QStringLiteral("PRODKEY"), a));
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("STOCK")).AsFloat(), 15);  // 10 + 10 bought - 5 sold
    k.variant = TStockValueVariant::Code;
    ASSERT_TRUE(data.Open(k).Locate(QStringLiteral("PRODKEY"), a));
    EXPECT_DOUBLE_EQ(data.cdsStockValue.FieldByName(QStringLiteral("STOCK")).AsFloat(), 15);
}

// A location's stock as on a day is valued at the cost code wise values the product with on that day, so
// the locations add up to the company's value: B's purchase of March (4 at 5 into Loc2, its average from
// 2.5 to 3.5) leaves February's 6 in Loc2 at 2.5.
TEST_F(StockValueDataTest, LocationWiseValuesAtTheAsAtCostAndTheLocationsAddUpToTheCompany) {
    TStockValueCriteria k;
    k.variant = TStockValueVariant::Location;
    k.asOn = QDate(2026, 2, 28);
    k.locKey = Loc2;
    DataSet &ds = data.Open(k);
    ASSERT_TRUE(ds.Locate(QStringLiteral("PRODKEY"), b));
    EXPECT_NEAR(ds.FieldByName(QStringLiteral("stockvalue")).AsCurrency().toDouble(), 6 * 2.5, 1e-9);
    EXPECT_TRUE(ds.Locate(QStringLiteral("PRODKEY"), a));  // 3 transferred in, at 5
    QMap<QString, double> byCat;
    // A 3 x 5, B 6 x 2.5, C 2 x 10.8 (3 at 10 and 2 at 12)
    EXPECT_NEAR(sumBy(ds, QStringLiteral("CATDESC"), byCat), 15 + 15 + 21.6, 1e-4);

    for (const QDate &asOn : {QDate(2026, 2, 10), QDate(2026, 2, 28), QDate(2026, 12, 31)}) {
        k.asOn = asOn;
        double locations = 0;
        for (const int loc : {Loc1, Loc2}) {
            k.locKey = loc;
            locations += sumBy(data.Open(k), QStringLiteral("CATDESC"), byCat);
        }
        TStockValueCriteria company;
        company.asOn = asOn;
        EXPECT_NEAR(locations, sumBy(data.Open(company), QStringLiteral("CATDESC"), byCat), 1e-4)
            << asOn.toString().toStdString();
    }
}
