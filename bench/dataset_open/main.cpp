// dataset_open: a 100,000-row, 10-column query opened into a client dataset against a raw fetch of the
// same rows through the client library's own interface (each row's message kept as the engine sends it)
// and against the access layer's fetch (a DbStatement loop storing every value), in the same run; a filter
// expression over those rows against a hand-written loop testing the same condition; Locate and index
// switches.
// Workload: embedded database in the temporary folder, table BIG (integer key, integers, texts, a
// CHAR, a double, a NUMERIC, a date, a timestamp), rows made by the server. Each figure is the best
// of several runs. Ends with "ratio: <dataset open / raw fetch>"; fails when the open is over twice the
// access layer's fetch or the filter over three times the loop.

#include "platform/data/DataSet.h"
#include "platform/data/Provider.h"
#include "platform/db/Database.h"

#include <firebird/Interface.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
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
    // Raw fetch: the rows through the client library's interface on the same attachment, each row's
    // message copied as it comes.
    std::vector<std::vector<unsigned char>> rawRows;
    auto rawFetch = [&] {
        rawRows.clear();
        Firebird::IMaster *master = Firebird::fb_get_master_interface();
        Firebird::CheckStatusWrapper st(master->getStatus());
        const auto check = [&st] {
            if (st.getState() & Firebird::IStatus::STATE_ERRORS)
                throw std::runtime_error("the raw fetch failed");
        };
        Firebird::IAttachment *att = conn.attachment();
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                     isc_tpb_rec_version};
        Firebird::ITransaction *tra = att->startTransaction(&st, sizeof tpb, tpb);
        check();
        const QByteArray sql = kSelect.toUtf8();
        Firebird::IStatement *stmt = att->prepare(&st, tra, 0, sql.constData(), 3, 0);
        check();
        Firebird::IMessageMetadata *meta = stmt->getOutputMetadata(&st);
        std::vector<unsigned char> row(meta->getMessageLength(&st));
        Firebird::IResultSet *rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
        check();
        while (rs->fetchNext(&st, row.data()) == Firebird::IStatus::RESULT_OK) rawRows.push_back(row);
        check();
        rs->close(&st);
        meta->release();
        stmt->free(&st);
        tra->commit(&st);
        check();
        st.dispose();
    };
    SqlQuery query(conn, kSelect);
    Provider provider(&query, UpdateMode::WhereKeyOnly);
    DataSet ds(QStringLiteral("cdsBig"));
    ds.SetProvider(&provider);
    double raw = 1e300, bare = 1e300, open = 1e300;
    for (int run = 0; run < 5; ++run) {
        raw = std::min(raw, bestOf(1, rawFetch));
        bare = std::min(bare, bestOf(1, bareFetch));
        open = std::min(
            open, bestOf(1, [&] {
                ds.Close();  // frees the rows of the previous run, as clear() does for the bare fetch
                ds.Open();
            }));
    }
    if (ds.RecordCount() != kRows || int(bareRows.size()) != kRows || int(rawRows.size()) != kRows) {
        std::fprintf(stderr, "row counts differ: dataset %d, bare %zu, raw %zu\n", ds.RecordCount(),
                     bareRows.size(), rawRows.size());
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
    std::printf("raw fetch (client API): %7.1f ms\n", raw);
    std::printf("access layer fetch:    %8.1f ms\n", bare);
    std::printf("dataset open:          %8.1f ms   (%.2f the raw fetch; %.2f the layer's, limit 2)\n", open,
                open / raw, openRatio);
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
    std::printf("ratio: %.2f\n", open / raw);
    return ok ? 0 : 1;
}
