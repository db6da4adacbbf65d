// dataset_open: a 100,000-row, 10-column query opened into a client dataset against a bare fetch of
// the same rows (DbStatement loop storing every value) in the same run; a filter expression over
// those rows against a hand-written loop testing the same condition; Locate and index switches.
// Workload: embedded database in the temporary folder, table BIG (integer key, integers, texts, a
// CHAR, a double, a NUMERIC, a date, a timestamp), rows made by the server. Each figure is the best
// of several runs. Ends with "ratio: <dataset open / bare fetch>".

#include "platform/data/DataSet.h"
#include "platform/data/Provider.h"
#include "platform/db/Database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRows = 100000;
const QString kSelect = QStringLiteral("SELECT * FROM BIG ORDER BY ID");

double bestOf(int runs, const std::function<void()> &work) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

void createTable(DbConnection &conn) {
    conn.executeImmediate(QStringLiteral(
        "CREATE TABLE BIG (ID INTEGER NOT NULL PRIMARY KEY, FORMNO INTEGER, NAME VARCHAR(30), CODE CHAR(5),"
        " QTY INTEGER, PRICE DOUBLE PRECISION, AMT NUMERIC(15,2), VDATE DATE, TS TIMESTAMP, NOTE "
        "VARCHAR(40))"));
    conn.executeImmediate(
        QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                       "INSERT INTO BIG VALUES (:I, MOD(:I * 7919, 1000), 'Item ' || :I, 'C' || MOD(:I, 97), "
                       "MOD(:I, 500), "
                       ":I * 0.37, MOD(:I, 10000) / 4.0, DATEADD(MOD(:I, 3650) DAY TO DATE '2015-01-01'), "
                       "DATEADD(:I SECOND TO TIMESTAMP '2024-01-01 00:00:00'), 'note ' || MOD(:I, 13)); I = "
                       "I + 1; END END")
            .arg(kRows));
}

}  // namespace

int main() {
    const QString dir = QDir::tempPath() + QStringLiteral("/molvo-bench");
    QDir().mkpath(dir);
    DbConnectParams params;
    params.database =
        dir + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".fdb");
    DbConnection conn;
    conn.create(params);
    struct Drop {  // the scratch database goes whatever the outcome
        DbConnection &c;
        ~Drop() {
            try {
                c.dropDatabase();
            } catch (...) {
            }
        }
    } drop{conn};
    createTable(conn);

    // Bare fetch: every value of every row into memory. The runs alternate with the dataset's, so a
    // change of the machine's load meets both.
    std::vector<std::vector<QVariant>> bareRows;
    auto bareFetch = [&] {
        bareRows.clear();
        DbTransactionOptions opt;
        opt.readOnly = true;
        DbTransaction tr(conn, opt);
        DbStatement st(tr, kSelect);
        st.execute();
        const int n = st.columnCount();
        while (st.next()) {
            std::vector<QVariant> row(n);
            for (int i = 0; i < n; ++i)
                if (!st.isNull(i))
                    row[i] = st.value(i);
            bareRows.push_back(std::move(row));
        }
        tr.commit();
    };
    SqlQuery query(conn, kSelect);
    Provider provider(&query, UpdateMode::WhereKeyOnly);
    DataSet ds(QStringLiteral("cdsBig"));
    ds.SetProvider(&provider);
    double bare = 1e300, open = 1e300;
    for (int run = 0; run < 5; ++run) {
        bare = std::min(bare, bestOf(1, bareFetch));
        open = std::min(
            open, bestOf(1, [&] {
                ds.Close();  // frees the rows of the previous run, as clear() does for the bare fetch
                ds.Open();
            }));
    }
    if (ds.RecordCount() != kRows || int(bareRows.size()) != kRows) {
        std::fprintf(stderr, "row counts differ: dataset %d, bare %zu\n", ds.RecordCount(), bareRows.size());
        return 1;
    }

    // Filter against the same condition written by hand over the same rows.
    const QString expr = QStringLiteral("FORMNO>100 AND FORMNO<300");
    int filtered = 0;
    const int formNo = 1;
    std::vector<const std::vector<QVariant> *> kept;
    auto handLoop = [&] {
        kept.clear();
        kept.reserve(bareRows.size());
        for (const auto &row : bareRows) {
            const QVariant &v = row[formNo];
            if (v.isValid()) {
                const qint64 f = v.toLongLong();
                if (f > 100 && f < 300)
                    kept.push_back(&row);
            }
        }
    };
    ds.SetFiltered(true);
    double filter = 1e300, hand = 1e300;
    for (int run = 0; run < 15; ++run) {
        ds.SetFilter(QString());
        QElapsedTimer t;
        t.start();
        ds.SetFilter(expr);  // parsed, bound and applied to every row
        filtered = ds.RecordCount();
        filter = std::min(filter, t.nsecsElapsed() / 1e6);
        hand = std::min(hand, bestOf(1, handLoop));
    }
    ds.SetFilter(QString());
    ds.SetFiltered(false);
    if (filtered != int(kept.size())) {
        std::fprintf(stderr, "filter kept %d rows, the loop %zu\n", filtered, kept.size());
        return 1;
    }

    const QString lastName = bareRows.back()[2].toString();
    bool found = false;
    const double locateText = bestOf(5, [&] {
        ds.First();
        found = ds.Locate(QStringLiteral("NAME"), lastName);
    });
    const double locateCi = bestOf(5, [&] {
        ds.First();
        found = found && ds.Locate(QStringLiteral("NAME"), lastName.toUpper(), loCaseInsensitive);
    });
    const double locateInt = bestOf(5, [&] {
        ds.First();
        found = found && ds.Locate(QStringLiteral("ID"), kRows - 1);
    });
    ds.AddIndex(QStringLiteral("byCodeDesc"), QStringLiteral("CODE;ID"), 0, QStringLiteral("CODE"));
    auto switchTime = [&](const std::function<void()> &to) {
        double best = 1e300;
        for (int run = 0; run < 3; ++run) {
            ds.SetIndexFieldNames(QString());
            QElapsedTimer t;
            t.start();
            to();
            best = std::min(best, t.nsecsElapsed() / 1e6);
        }
        return best;
    };
    const double indexText = switchTime([&] { ds.SetIndexFieldNames(QStringLiteral("NAME")); });
    const double indexNamed = switchTime([&] { ds.SetIndexName(QStringLiteral("byCodeDesc")); });
    double indexBack = 1e300;
    for (int run = 0; run < 3; ++run) {
        ds.SetIndexName(QStringLiteral("byCodeDesc"));
        QElapsedTimer t;
        t.start();
        ds.SetIndexFieldNames(QString());
        indexBack = std::min(indexBack, t.nsecsElapsed() / 1e6);
    }

    const double openRatio = open / bare;
    const double filterRatio = filter / hand;
    std::printf("rows: %d, columns: %d\n", kRows, ds.FieldCount());
    std::printf("bare fetch:            %8.1f ms\n", bare);
    std::printf("dataset open:          %8.1f ms   (ratio %.2f, limit 2)\n", open, openRatio);
    std::printf("filter \"%s\": %8.2f ms, %d rows\n", qPrintable(expr), filter, filtered);
    std::printf("hand-written loop:     %8.2f ms   (filter ratio %.2f, limit 3)\n", hand, filterRatio);
    std::printf("locate text, last row: %8.2f ms\n", locateText);
    std::printf("locate text, no case:  %8.2f ms\n", locateCi);
    std::printf("locate integer key:    %8.2f ms%s\n", locateInt, found ? "" : "  (NOT FOUND)");
    std::printf("index switch to NAME:  %8.1f ms\n", indexText);
    std::printf("index switch to CODE desc, ID: %8.1f ms\n", indexNamed);
    std::printf("index switch back to none: %8.1f ms\n", indexBack);

    ds.Close();
    const bool ok = found && openRatio <= 2.0 && filterRatio <= 3.0;
    if (!ok)
        std::printf("FAILED: a figure is over its limit\n");
    std::printf("ratio: %.2f\n", openRatio);
    return ok ? 0 : 1;
}
