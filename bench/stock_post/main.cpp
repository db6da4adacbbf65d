// Posting inventory invoices through PROC_UPDATESTOCK as the history of the stock ledger grows.
//
// Workload: a company database from the carried scripts; 200 stock products with opening stock at one
// location; 20,000 invoices of 5 lines (products drawn at random, fixed seed) dated in order over one year,
// each written (master and lines, with the header trigger) and posted through PROC_UPDATESTOCK in its own
// committed transaction, as a saving screen does. One connection posts everything, as a screen does all day:
// its procedures are compiled while the tables are still empty, so a plan that only suits small tables shows.
// Figures:
//   - the first 1,000 and the last 1,000 invoices of the run (the ledger then holds about 100,000 rows).
//     Other builds on a shared machine change its speed from minute to minute, so the first 1,000 are also
//     posted into a second, fresh database set up alike, one invoice there after each of the last 1,000
//     here: the two windows then run side by side under the same load. The ratio compares them;
//   - the same 100,000 stock rows inserted bare into a copy of I_TRANSPROD without triggers, for scale;
//   - one purchase back-dated to the start of the year against one dated at its end, with the number of
//     ledger rows each re-averaged.
// The cost is the CPU time of the posting thread (the engine runs embedded, on the caller's thread); wall
// time is printed beside it. CPU time still swings with the load of the machine (shared cores and caches),
// hence the side-by-side windows; the engine's own work counters (page fetches and record reads of the
// posting connection, from MON$IO_STATS and MON$RECORD_STATS) do not, and are printed per invoice for the
// first and the last window. The load average is printed at the start and the end. The databases run
// without forced writes and with a 32,768-page cache (gfix -write async, -buffers) so that disk flushes and
// page reads do not hide the engine's cost.
// Ends with "ratio: <CPU time of the last 1,000 / of the first 1,000 posted side by side>". An optional
// argument sets the number of invoices.

#include "platform/db/Database.h"
#include "platform/db/Script.h"
#include "schema/SchemaScripts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int Products = 200;
constexpr int LinesPerInvoice = 5;
constexpr int Window = 1000;
constexpr int FirstProduct = 5000;
constexpr int WarmUpKey = 2000000000;
const QDate Start(2026, 1, 2);

struct InvoiceLine {
    int prod;
    double qty;
    double price;
};

qint64 threadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void exec(DbConnection &db, const QString &sql, const QVariantHash &p = {}) {
    DbTransaction tr(db);
    DbStatement st(tr, sql);
    for (auto it = p.begin(); it != p.end(); ++it) st.setParam(it.key(), it.value());
    st.execute();
    tr.commit();
}

double scalar(DbConnection &db, const QString &sql, const QVariantHash &p = {}) {
    DbTransaction tr(db);
    DbStatement st(tr, sql);
    for (auto it = p.begin(); it != p.end(); ++it) st.setParam(it.key(), it.value());
    st.execute();
    return st.next() ? st.value(0).toDouble() : 0;
}

std::string loadAverage() {
    std::ifstream f("/proc/loadavg");
    std::string one, five, fifteen;
    f >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// The engine's work counters of one connection so far.
struct Work {
    double fetches = 0, idxReads = 0, seqReads = 0;
    Work operator-(const Work &o) const {
        return {fetches - o.fetches, idxReads - o.idxReads, seqReads - o.seqReads};
    }
};

Work work(DbConnection &db) {
    DbTransaction tr(db);
    DbStatement st(tr,
                   QStringLiteral("SELECT I.MON$PAGE_FETCHES, R.MON$RECORD_IDX_READS, R.MON$RECORD_SEQ_READS "
                                  "FROM MON$ATTACHMENTS A JOIN MON$IO_STATS I ON I.MON$STAT_ID = "
                                  "A.MON$STAT_ID JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = A.MON$STAT_ID "
                                  "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
    st.execute();
    if (!st.next())
        return {};
    return {st.value(0).toDouble(), st.value(1).toDouble(), st.value(2).toDouble()};
}

struct Cost {
    qint64 wallNs = 0;
    qint64 cpuNs = 0;
    void add(const Cost &c) {
        wallNs += c.wallNs;
        cpuNs += c.cpuNs;
    }
};

// One company database with the products, their opening stock and the prepared invoice statements.
class Ledger {
public:
    explicit Ledger(const QString &dir) {
        file_ = dir + QStringLiteral("/stock-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128));
        DbConnectParams params;
        params.database = file_;
        db.create(params);
        db.close();
        // Without forced writes, as the test fixture runs: the figures are the engine's, not the disk's. A
        // page cache that holds the grown database, so that the late figures measure the engine's work and
        // not page reads once the ledger outgrows the default cache.
        const QString gfix = QStandardPaths::findExecutable(QStringLiteral("gfix"));
        if (!gfix.isEmpty()) {
            QProcess p;
            p.start(gfix, {QStringLiteral("-write"), QStringLiteral("async"), file_});
            p.waitForFinished(30000);
            p.start(gfix, {QStringLiteral("-buffers"), QStringLiteral("32768"), file_});
            p.waitForFinished(30000);
        }
        db.open(params);
        setUp();
        mas_ = std::make_unique<DbStatement>(
            db,
            QStringLiteral("INSERT INTO I_INVMAS (INVKEY, FIN_YR_CODE, INVNO, TRAN_CODE, INVDATE, AC_CODE, "
                           "CREDIT, AMOUNT, CHARGEAMOUNT, DISC_PER, DISC_AMOUNT, CURRENCY_CODE, CONV_RATE, "
                           "TRAN_STATUS, TAX_INCLUSIVE, TAX_AMOUNT, RECEIVED_AMOUNT, PM_ID, USERID) VALUES "
                           "(:K, 1, :K, 1, :D, '12010001', 'Y', :A, 0, 0, 0, 'AED', 1, 'A', 'N', 0, 0, 0, "
                           "'BENCH')"));
        det_ = std::make_unique<DbStatement>(
            db,
            QStringLiteral("INSERT INTO I_INVDET (INVKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, PRICE, "
                           "DISC_AMOUNT, DOKEY, DOSLKEY, QUOTEKEY, QUOTESLKEY, AC_CODE, CAC_CODE, GAC_CODE) "
                           "VALUES (:K, :S, :P, 1, 1, :Q, :PR, 0, -1, -1, -1, -1, '41010001', '51010001', "
                           "'51010001')"));
        post_ =
            std::make_unique<DbStatement>(db, QStringLiteral("EXECUTE PROCEDURE PROC_UPDATESTOCK(1, :K, 0)"));
        // A throwaway invoice, posted and deleted, compiles the procedures before anything is timed.
        postInvoice(WarmUpKey, Start, {{FirstProduct, 1, 10}});
        exec(db, QStringLiteral("DELETE FROM I_INVMAS WHERE INVKEY = :K"),
             {{QStringLiteral("K"), WarmUpKey}});
    }
    ~Ledger() {
        mas_.reset();
        det_.reset();
        post_.reset();
        try {
            db.dropDatabase();
        } catch (const std::exception &) {
        }
        QFile::remove(file_);
    }

    // One invoice written and posted in its own transaction, as a saving screen does.
    Cost postInvoice(int key, const QDate &date, const std::vector<InvoiceLine> &lines) {
        QElapsedTimer t;
        const qint64 cpu0 = threadCpuNs();
        t.start();
        DbTransaction tr(db);
        double amount = 0;
        for (const InvoiceLine &l : lines) amount += l.qty * l.price;
        mas_->setParam(QStringLiteral("K"), key);
        mas_->setParam(QStringLiteral("D"), date);
        mas_->setParam(QStringLiteral("A"), amount);
        mas_->execute(tr);
        int sl = 0;
        for (const InvoiceLine &l : lines) {
            det_->setParam(QStringLiteral("K"), key);
            det_->setParam(QStringLiteral("S"), ++sl);
            det_->setParam(QStringLiteral("P"), l.prod);
            det_->setParam(QStringLiteral("Q"), l.qty);
            det_->setParam(QStringLiteral("PR"), l.price);
            det_->execute(tr);
        }
        post_->setParam(QStringLiteral("K"), key);
        post_->execute(tr);
        tr.commit();
        return {t.nsecsElapsed(), threadCpuNs() - cpu0};
    }

    DbConnection db;

private:
    void setUp() {
        DbScriptRunner runner(db);
        for (const QString &name : schemaScriptNames()) runner.run(schemaScriptText(name));
        exec(db,
             QStringLiteral("INSERT INTO FINYEAR (FIN_YR_CODE, START_MONTH, START_YEAR, END_MONTH, END_YEAR, "
                            "STATUS) VALUES (1, 1, 2026, 12, 2026, 'O')"));
        exec(db, QStringLiteral("UPDATE I_SETTINGS SET IV_AC_POSTING = 1, NSTOCK = 0"));
        DbTransaction tr(db);
        DbStatement prod(
            tr, QStringLiteral("INSERT INTO I_PRODUCT (PRODKEY, PRODCODE1, PRODDESC, PUNITKEY, "
                               "LUNITKEY, LMFACTOR, ASSEMBLED, NONSTOCK, LPKGCOST, LPKGSTOCK, "
                               "IAC_CODE, PAC_CODE, SAC_CODE, COSTING_METHOD) VALUES (:K, :C, :C, 1, "
                               "1, 1, 0, 0, 0, 0, '12040001', '51010001', '41010001', 0)"));
        DbStatement open(tr, QStringLiteral("EXECUTE PROCEDURE PROC_UPDATETRANSPROD(:K, 0, 0, 0, 1, "
                                            "'2026-01-01', 0, 1000000, :P, '', '2026-01-01')"));
        for (int i = 0; i < Products; ++i) {
            prod.setParam(QStringLiteral("K"), FirstProduct + i);
            prod.setParam(QStringLiteral("C"), QStringLiteral("B%1").arg(i));
            prod.execute();
            open.setParam(QStringLiteral("K"), FirstProduct + i);
            open.setParam(QStringLiteral("P"), 2.0 + i % 7);
            open.execute();
        }
        tr.commit();
    }

    QString file_;
    std::unique_ptr<DbStatement> mas_, det_, post_;
};

// One purchase of 100 of the first product, written and posted; returns the number of ledger rows of the
// product from its date on (the rows it re-averages, itself included).
double purchase(Ledger &ledger, int key, const QDate &date, Cost &cost) {
    DbConnection &db = ledger.db;
    const double later =
        scalar(db,
               QStringLiteral("SELECT COUNT(*) FROM I_TRANSPROD WHERE PRODKEY = :P AND "
                              "VOUCHER_DATE >= :D"),
               {{QStringLiteral("P"), FirstProduct}, {QStringLiteral("D"), QDateTime(date, QTime(0, 0))}});
    QElapsedTimer t;
    const qint64 cpu0 = threadCpuNs();
    t.start();
    DbTransaction tr(db);
    DbStatement m(
        tr, QStringLiteral("INSERT INTO I_PCHMAS (PCHKEY, FIN_YR_CODE, PCHNO, TRAN_CODE, PCHDATE, GRVDATE, "
                           "AC_CODE, CREDIT, CURRENCY_CODE, CONV_RATE, AMOUNT, ACCAMOUNT, COSTFACTOR, "
                           "TRAN_STATUS, TAX_INCLUSIVE, TAX_AMOUNT, USER_ID) VALUES (:K, 1, :K, 2, :D, :D, "
                           "'21010001', 'Y', 'AED', 1, 900, 900, 1, 'A', 'N', 0, 'BENCH')"));
    m.setParam(QStringLiteral("K"), key);
    m.setParam(QStringLiteral("D"), date);
    m.execute();
    DbStatement l(tr,
                  QStringLiteral("INSERT INTO I_PCHDET (PCHKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, "
                                 "PRICE, AC_CODE) VALUES (:K, 1, :P, 1, 1, 100, 9, '12040001')"));
    l.setParam(QStringLiteral("K"), key);
    l.setParam(QStringLiteral("P"), FirstProduct);
    l.execute();
    DbStatement p(tr, QStringLiteral("EXECUTE PROCEDURE PROC_UPDATESTOCK(2, :K, 0)"));
    p.setParam(QStringLiteral("K"), key);
    p.execute();
    tr.commit();
    cost = {t.nsecsElapsed(), threadCpuNs() - cpu0};
    return later + 1;
}

}  // namespace

int main(int argc, char **argv) {
    const int invoices = argc > 1 ? std::atoi(argv[1]) : 20000;
    if (invoices < 2 * Window) {
        std::fprintf(stderr, "at least %d invoices\n", 2 * Window);
        return 2;
    }
    const QString dir = QDir::tempPath() + QStringLiteral("/molvo-bench");
    QDir().mkpath(dir);
    try {
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> pick(0, Products - 1);
        std::uniform_int_distribution<int> qty(1, 5);
        std::vector<std::vector<InvoiceLine>> docs(invoices);
        for (auto &d : docs)
            for (int l = 0; l < LinesPerInvoice; ++l)
                d.push_back({FirstProduct + pick(rng), double(qty(rng)), 10.0 + pick(rng) % 20});
        auto dateOf = [&](int i) { return Start.addDays(qint64(i) * 360 / invoices); };

        const std::string loadAtStart = loadAverage();
        Ledger ledger(dir);
        Cost all, first, last, fresh;
        Work firstWork, lastWork;
        Work before = work(ledger.db);
        for (int i = 0; i < invoices - Window; ++i) {
            const Cost c = ledger.postInvoice(i + 1, dateOf(i), docs[i]);
            all.add(c);
            if (i < Window)
                first.add(c);
            if (i == Window - 1)
                firstWork = work(ledger.db) - before;
        }
        before = work(ledger.db);
        // The last 1,000 here, each followed by one of the first 1,000 in a fresh database.
        {
            Ledger fresher(dir);
            for (int j = 0; j < Window; ++j) {
                const int i = invoices - Window + j;
                const Cost c = ledger.postInvoice(i + 1, dateOf(i), docs[i]);
                all.add(c);
                last.add(c);
                fresh.add(fresher.postInvoice(j + 1, dateOf(j), docs[j]));
            }
        }
        lastWork = work(ledger.db) - before;
        const double rows = scalar(ledger.db, QStringLiteral("SELECT COUNT(*) FROM I_TRANSPROD"));

        // The same stock rows, bare.
        DbConnection &db = ledger.db;
        exec(db, QStringLiteral(
                     "CREATE TABLE BARE_TRANSPROD (PRODKEY INTEGER NOT NULL, LOCKEY INTEGER NOT NULL, "
                     "TRAN_CODE SMALLINT NOT NULL, TRAN_NO INTEGER NOT NULL, SERIAL_NO SMALLINT NOT NULL, "
                     "VOUCHER_DATE TIMESTAMP, VOUCHER_NO INTEGER, QUANTITY DOUBLE PRECISION, "
                     "PRICE DOUBLE PRECISION, AVGCOST DOUBLE PRECISION, AC_CODE VARCHAR(8), "
                     "PRIMARY KEY (PRODKEY, LOCKEY, TRAN_CODE, TRAN_NO, SERIAL_NO))"));
        exec(db,
             QStringLiteral("CREATE INDEX BARE_TRANSPROD_IDX1 ON BARE_TRANSPROD (PRODKEY, VOUCHER_DATE)"));
        DbStatement bare(
            db, QStringLiteral("INSERT INTO BARE_TRANSPROD (PRODKEY, LOCKEY, TRAN_CODE, TRAN_NO, "
                               "SERIAL_NO, VOUCHER_DATE, VOUCHER_NO, QUANTITY, PRICE, AVGCOST, "
                               "AC_CODE) VALUES (:P, 1, 1, :K, :S, :D, :K, :Q, :PR, 0, '12010001')"));
        QElapsedTimer t;
        qint64 bareNs = 0;
        for (int i = 0; i < invoices; ++i) {
            t.start();
            DbTransaction tr(db);
            int sl = 0;
            for (const InvoiceLine &l : docs[i]) {
                bare.setParam(QStringLiteral("P"), l.prod);
                bare.setParam(QStringLiteral("K"), i + 1);
                bare.setParam(QStringLiteral("S"), ++sl);
                bare.setParam(QStringLiteral("D"), QDateTime(dateOf(i), QTime(12, 0)));
                bare.setParam(QStringLiteral("Q"), -l.qty);
                bare.setParam(QStringLiteral("PR"), l.price);
                bare.execute(tr);
            }
            tr.commit();
            bareNs += t.nsecsElapsed();
        }

        // One back-dated purchase and one at the end of the year, of the same product.
        Cost early, late;
        const double earlyRows = purchase(ledger, 900001, QDate(2026, 1, 3), early);
        const double lateRows = purchase(ledger, 900002, QDate(2026, 12, 31), late);
        const std::string loadAtEnd = loadAverage();

        auto ms = [](qint64 ns) { return ns / 1e6; };
        auto perInvoice = [](const Work &w) {
            return QStringLiteral("%1 page fetches, %2 indexed and %3 sequential record reads")
                .arg(w.fetches / Window, 0, 'f', 1)
                .arg(w.idxReads / Window, 0, 'f', 1)
                .arg(w.seqReads / Window, 0, 'f', 1)
                .toStdString();
        };
        std::printf("load average (1, 5, 15 min): %s at the start, %s at the end\n", loadAtStart.c_str(),
                    loadAtEnd.c_str());
        std::printf("invoices posted: %d of %d lines, %d products; ledger rows: %.0f\n", invoices,
                    LinesPerInvoice, Products, rows);
        std::printf("posting, all invoices: %.0f ms (%.3f ms per invoice)\n", ms(all.wallNs),
                    ms(all.wallNs) / invoices);
        std::printf("posting, first %d invoices: CPU %.1f ms (wall %.1f ms)\n", Window, ms(first.cpuNs),
                    ms(first.wallNs));
        std::printf("posting, last %d invoices: CPU %.1f ms (wall %.1f ms), %.3f of the first\n", Window,
                    ms(last.cpuNs), ms(last.wallNs), double(last.cpuNs) / double(first.cpuNs));
        std::printf(
            "posting, first %d invoices of a fresh database beside the last: CPU %.1f ms (wall %.1f ms); "
            "last / these: CPU %.3f, wall %.3f\n",
            Window, ms(fresh.cpuNs), ms(fresh.wallNs), double(last.cpuNs) / double(fresh.cpuNs),
            double(last.wallNs) / double(fresh.wallNs));
        std::printf("engine work per invoice, first %d: %s\n", Window, perInvoice(firstWork).c_str());
        std::printf("engine work per invoice, last %d: %s\n", Window, perInvoice(lastWork).c_str());
        std::printf("bare stock rows, same %d invoices: %.0f ms (posting / bare: %.2f)\n", invoices,
                    ms(bareNs), double(all.wallNs) / double(bareNs));
        std::printf("purchase back-dated to 2026-01-03: CPU %.1f ms (wall %.1f ms), %.0f rows re-averaged\n",
                    ms(early.cpuNs), ms(early.wallNs), earlyRows);
        std::printf("purchase dated 2026-12-31: CPU %.1f ms (wall %.1f ms), %.0f rows re-averaged\n",
                    ms(late.cpuNs), ms(late.wallNs), lateRows);
        std::printf("ratio: %.3f\n", double(last.cpuNs) / double(fresh.cpuNs));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "stock_post: %s\n", e.what());
        return 1;
    }
    return 0;
}
