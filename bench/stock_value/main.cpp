// The stock value report (code wise, all products) against a bare statement of the same stock and cost.
//
// Workload, at 2,000, 20,000 and 200,000 products: a company database from the carried scripts; 20
// categories, the products and their stock-ledger movements (50 a product, dated over one year, fixed seed),
// loaded with the ledger's stock trigger switched off and each product's total stock then written as it
// keeps it.
// Then, alternately three times each, in the same run: the report's statement (StockValueCodeWiseSql: stock
// to the end of the as-on date and the as-at average cost per product, in no order) fetched to the last row
// with the value of each row computed and the rows then put in the report's order by category and code, as
// its dataset orders them; and a bare statement of the same figures in that order (each product's stock and
// its average cost as at the day, the same rows read through the ledger's indexes) fetched to the last row;
// the values compared. Figures: the best wall and CPU time of each; ends with "ratio: <report / bare, best
// wall times>". The database runs without forced writes and with a 32,768-page cache. Each size is a database
// of its own; from one size to the next the growth of each figure per tenfold of the products is printed, and
// the ratio is the largest size's. An optional argument gives other numbers of products, comma-separated.

#include "platform/db/Database.h"
#include "platform/db/Script.h"
#include "reports/inventory/StockValueData.h"
#include "schema/SchemaScripts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int MovesPerProduct = 50;
constexpr int Categories = 20;
constexpr int FirstProduct = 5000;

qint64 threadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void exec(DbConnection &db, const QString &sql) {
    DbTransaction tr(db);
    DbStatement st(tr, sql);
    st.execute();
    tr.commit();
}

struct Timing {
    double wallMs = 1e18, cpuMs = 1e18;
    void keepBest(double wall, double cpu) {
        wallMs = std::min(wallMs, wall);
        cpuMs = std::min(cpuMs, cpu);
    }
};

// Runs the statement to its last row, then `done` (inside the timing); returns the rows and the sum of the
// row function.
template <class RowFn>
std::pair<int, double> fetchAll(DbConnection &db, const QString &sql, const QVariantHash &params, RowFn fn,
                                Timing &timing, const std::function<void()> &done = {}) {
    QElapsedTimer t;
    t.start();
    const qint64 cpu0 = threadCpuNs();
    DbTransaction tr(db, {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it) st.setParam(it.key(), it.value());
    st.execute();
    int rows = 0;
    double sum = 0;
    while (st.next()) {
        ++rows;
        sum += fn(st);
    }
    st.close();
    tr.commit();
    if (done)
        done();
    timing.keepBest(t.nsecsElapsed() / 1e6, (threadCpuNs() - cpu0) / 1e6);
    return {rows, sum};
}

struct SizeResult {
    int products = 0;
    Timing report, bare;
    bool same = false;
};

SizeResult runSize(int products) {
    const QString dir = QDir::tempPath();
    const QString file =
        dir + QStringLiteral("/stockvalue-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128));
    DbConnectParams params;
    params.database = file;
    // The connection writes its own cache size into the header when it opens the file (a size set there
    // beforehand is undone), so the size is the connection's.
    params.pageBuffers = 32768;
    params.forcedWrites = 0;
    DbConnection db;
    db.create(params);
    db.close();
    db.open(params);
    {
        DbScriptRunner runner(db);
        for (const QString &name : schemaScriptNames()) runner.run(schemaScriptText(name));
    }
    exec(db, QStringLiteral("ALTER TRIGGER TRIG_TRANSPROD_STOCK INACTIVE"));
    QElapsedTimer load;
    load.start();
    {
        DbTransaction tr(db);
        DbStatement cat(
            tr, QStringLiteral("INSERT INTO I_CATEGORY (CATKEY, CATDESC, PARENTID) VALUES (:K, :D, 1)"));
        for (int c = 0; c < Categories; ++c) {
            cat.setParam(QStringLiteral("K"), 10 + c);
            cat.setParam(QStringLiteral("D"), QStringLiteral("Category %1").arg(c, 2, 10, QLatin1Char('0')));
            cat.execute();
        }
        DbStatement prod(
            tr,
            QStringLiteral("INSERT INTO I_PRODUCT (PRODKEY, PRODCODE1, PRODDESC, CATKEY, PUNITKEY, LUNITKEY, "
                           "LMFACTOR, ASSEMBLED, NONSTOCK, LPKGCOST, LPKGSTOCK, ISACTIVE, COSTING_METHOD) "
                           "VALUES (:K, :C, :C, :CAT, 1, 1, 1, 0, 0, 1, 0, 1, 0)"));
        DbStatement move(
            tr, QStringLiteral("INSERT INTO I_TRANSPROD (PRODKEY, LOCKEY, TRAN_CODE, TRAN_NO, SERIAL_NO, "
                               "VOUCHER_DATE, VOUCHER_NO, QUANTITY, PRICE, AVGCOST, AC_CODE) "
                               "VALUES (:P, 1, :TC, :TN, :S, :D, :TN, :Q, :PR, :A, '')"));
        std::mt19937 rng(30);
        std::uniform_int_distribution<int> day(0, 363), qty(1, 20);
        int tranNo = 1;
        for (int i = 0; i < products; ++i) {
            const int key = FirstProduct + i;
            prod.setParam(QStringLiteral("K"), key);
            prod.setParam(QStringLiteral("C"), QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')));
            prod.setParam(QStringLiteral("CAT"), 10 + i % Categories);
            prod.execute();
            std::vector<int> days(MovesPerProduct);
            for (int &d : days) d = day(rng);
            std::sort(days.begin(), days.end());
            for (int m = 0; m < MovesPerProduct; ++m) {
                const bool in = m == 0 || m % 3 == 0;
                move.setParam(QStringLiteral("P"), key);
                move.setParam(QStringLiteral("TC"), in ? 2 : 1);
                move.setParam(QStringLiteral("TN"), tranNo++);
                move.setParam(QStringLiteral("S"), 1);
                move.setParam(QStringLiteral("D"),
                              QDateTime(QDate(2026, 1, 1).addDays(days[m]), QTime(10, 0)));
                move.setParam(QStringLiteral("Q"), double(in ? qty(rng) * 3 : -qty(rng)));
                move.setParam(QStringLiteral("PR"), 2.0 + i % 7);
                move.setParam(QStringLiteral("A"), 2.0 + i % 7 + m * 0.01);
                move.execute();
            }
        }
        tr.commit();
    }
    // Each product's total stock, as the trigger keeps it with every ledger row.
    exec(db, QStringLiteral("UPDATE I_PRODUCT a SET LPKGSTOCK = (SELECT COALESCE(SUM(t.QUANTITY), 0) FROM "
                            "I_TRANSPROD t WHERE t.PRODKEY = a.PRODKEY)"));
    exec(db, QStringLiteral("ALTER TRIGGER TRIG_TRANSPROD_STOCK ACTIVE"));
    exec(db, QStringLiteral("SET STATISTICS INDEX I_TRANSPROD_IDX1"));
    std::printf("%d products: %d movements loaded in %.1f s\n", products, products * MovesPerProduct,
                load.nsecsElapsed() / 1e9);

    const QDate asOn(2026, 9, 30);
    const QVariantHash reportParams = {
        {QStringLiteral("ASONDATE"), QDateTime(asOn, QTime(0, 0))},
        {QStringLiteral("ASONLIMIT"), QDateTime(asOn.addDays(1), QTime(0, 0))}};
    const QString reportSql = StockValueCodeWiseSql();
    // The report's rows as a DBA would read them in one statement: each product with its units, category
    // and manufacturer, its stock to the end of the day (its total less its later rows) and its average
    // cost as at the day (the latest ledger row before the day's 02:00 stamp, else the latest of the day,
    // else the product's cost), through the ledger's product-and-date indexes, made in the order the
    // products are stored and then sorted into the report's order.
    const QString bareSql = QStringLiteral(
        "SELECT v.* FROM (SELECT a.PRODKEY, COALESCE(a.LPKGSTOCK, 0) - COALESCE((SELECT SUM(t.QUANTITY) FROM "
        "I_TRANSPROD t WHERE t.PRODKEY = a.PRODKEY AND t.VOUCHER_DATE >= :ASONLIMIT), 0) - COALESCE((SELECT "
        "SUM(t.QUANTITY) FROM I_TRANSPROD t WHERE t.PRODKEY = a.PRODKEY AND t.VOUCHER_DATE IS NULL), 0) AS "
        "STOCK, COALESCE(NULLIF(COALESCE("
        "(SELECT FIRST 1 t.AVGCOST FROM I_TRANSPROD t WHERE t.PRODKEY = a.PRODKEY AND t.VOUCHER_DATE < "
        ":COSTLIMIT ORDER BY t.PRODKEY DESC, t.VOUCHER_DATE DESC, t.TRAN_NO DESC, t.SERIAL_NO DESC), "
        "(SELECT FIRST 1 t.AVGCOST FROM I_TRANSPROD t WHERE t.PRODKEY = a.PRODKEY AND t.VOUCHER_DATE < "
        ":ASONLIMIT ORDER BY t.PRODKEY DESC, t.VOUCHER_DATE DESC, t.TRAN_NO DESC, t.SERIAL_NO DESC)), 0), "
        "a.LPKGCOST, 0) AS COST, a.PRODCODE1, a.PRODDESC, b.UNITDESC AS LUNIT, c.UNITDESC AS PUNIT, "
        "c.LMFACTOR, e.CATDESC, f.MANUFDESC "
        "FROM I_PRODUCT a LEFT JOIN I_UNIT b ON b.UNITKEY = a.LUNITKEY LEFT JOIN I_UNIT c ON c.UNITKEY = "
        "a.PUNITKEY LEFT JOIN I_CATEGORY e ON e.CATKEY = a.CATKEY LEFT JOIN I_MANUF f ON f.MANUFKEY = "
        "a.MANUFKEY) v ORDER BY v.CATDESC, v.PRODCODE1");
    Timing report, bare;
    std::pair<int, double> r{}, b{};
    double reportValue = 0, bareValue = 0;
    // The report's rows come unordered; its dataset orders them by category and code, as here.
    struct Keyed {
        QString category, code;
    };
    std::vector<Keyed> keyed;
    auto inReportOrder = [&] {
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &x, const Keyed &y) {
            const int c = x.category.compare(y.category);
            return c != 0 ? c < 0 : x.code < y.code;
        });
    };
    for (int round = 0; round < 3; ++round) {
        keyed.clear();
        r = fetchAll(
            db, reportSql, reportParams,
            [&](DbStatement &st) {
                // STOCK x AVGCOST, the value of the row; the stock and the value are compared.
                reportValue += st.value(QStringLiteral("STOCK")).toDouble() *
                               st.value(QStringLiteral("AVGCOST")).toDouble();
                keyed.push_back({st.value(QStringLiteral("CATDESC")).toString(),
                                 st.value(QStringLiteral("PRODCODE1")).toString()});
                return st.value(QStringLiteral("STOCK")).toDouble();
            },
            report, inReportOrder);
        b = fetchAll(
            db, bareSql,
            {{QStringLiteral("ASONLIMIT"), reportParams.value(QStringLiteral("ASONLIMIT"))},
             {QStringLiteral("COSTLIMIT"), QDateTime(asOn, QTime(2, 0))}},
            [&](DbStatement &st) {
                bareValue += st.value(1).toDouble() * st.value(2).toDouble();
                return st.value(1).toDouble();
            },
            bare);
    }
    std::printf("  report: %d rows, stock %.0f, best wall %.1f ms, cpu %.1f ms\n", r.first, r.second,
                report.wallMs, report.cpuMs);
    std::printf("  bare:   %d rows, stock %.0f, best wall %.1f ms, cpu %.1f ms\n", b.first, b.second,
                bare.wallMs, bare.cpuMs);
    const bool sameValue = std::abs(reportValue - bareValue) <= 0.005 * 6;  // the sums of the three rounds
    std::printf("  value: report %.2f, bare %.2f (three rounds each)%s; ratio %.2f\n", reportValue / 3,
                bareValue / 3, sameValue ? "" : " DIFFER", report.wallMs / bare.wallMs);
    std::fflush(stdout);
    db.dropDatabase();
    return {products, report, bare, r.second == b.second && sameValue};
}

}  // namespace

int main(int argc, char **argv) {
    QList<int> sizes{2000, 20000, 200000};
    if (argc > 1) {
        sizes.clear();
        for (const QString &n : QString::fromLatin1(argv[1]).split(QLatin1Char(','))) sizes.append(n.toInt());
    }
    QList<SizeResult> results;
    bool same = true;
    for (int products : sizes) {
        results.append(runSize(products));
        same = same && results.last().same;
    }
    // Growth of each figure from one size to the next, per tenfold of the products.
    for (int i = 1; i < results.size(); ++i) {
        const SizeResult &a = results[i - 1], &b = results[i];
        const double tenfolds = std::log10(double(b.products) / a.products);
        std::printf("growth %d to %d products, per tenfold: report %.2f, bare %.2f\n", a.products, b.products,
                    std::pow(b.report.wallMs / a.report.wallMs, 1 / tenfolds),
                    std::pow(b.bare.wallMs / a.bare.wallMs, 1 / tenfolds));
    }
    const SizeResult &large = results.last();
    std::printf("ratio: %.2f\n", large.report.wallMs / large.bare.wallMs);
    return same ? 0 : 1;
}
