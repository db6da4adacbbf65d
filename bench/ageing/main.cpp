// Ageing as on a date over many parties and open items: the statement screen's way (the chosen accounts
// through TMPCUST, every open item rebuilt from its allocations dated up to the day) against a bare query
// of the same buckets written as a DBA would (aggregated allocations hash-joined to the open items of the
// receivable accounts), in the same run and on the same database.
//
// Workload (--parties, default 5,000; --items, default 500,000): a company made from the carried scripts
// (16 KB pages, the program's page cache) with one year of invoices (customer headers) and receipts
// (customer lines), four invoices to one receipt, each receipt allocated against an invoice of its customer
// (part or whole, some of them after the as-on date), one document in 97 cancelled; the open items and
// allocations are written as the triggers keep them. Ages spread over the year, so every bucket is used.
// The load runs in one session from empty tables: its processor time and page fetches per document of
// the first 5,000 documents against those of the last window are printed, and the run fails when its
// reads per document grow.
// The two results are compared account by account (balance and the five buckets). Figures are the best of
// --rounds runs, the two alternating. Ends with "ratio: <program / baseline>". --keep DIR keeps (and with
// --reuse, reuses) the database.
#include "bench/common/ScriptDatabase.h"
#include "platform/db/Database.h"
#include "reports/finance/rules/StatementData.h"
#include "tests/support/TableReads.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

const QDate kAsOn(2026, 10, 31);

// The embedded engine runs a statement in the calling thread: its processor time is the load's own cost,
// which the other work of a shared machine moves less than the wall time.
double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The pages the engine has fetched for this attachment so far, the measure of its work that the load of
// the machine leaves alone.
qint64 pageFetches(DbConnection &db) {
    DbTransaction tr(db, {DbIsolation::Snapshot, true});
    DbStatement st(tr, QStringLiteral("SELECT I.MON$PAGE_FETCHES FROM MON$ATTACHMENTS A JOIN MON$IO_STATS I "
                                      "ON I.MON$STAT_ID = A.MON$STAT_ID WHERE A.MON$ATTACHMENT_ID = "
                                      "CURRENT_CONNECTION"));
    st.execute();
    return st.next() ? st.value(0).toLongLong() : 0;
}
constexpr int kFirstWindow = 5000;  // documents of the load's first window, a young company's

QString loadBlock(int from, int to, int parties, int items) {
    return QStringLiteral(
               "EXECUTE BLOCK AS DECLARE I INTEGER = %1; DECLARE N INTEGER; DECLARE D TIMESTAMP; "
               "DECLARE CU VARCHAR(8); DECLARE A DOUBLE PRECISION; DECLARE ST VARCHAR(1); "
               "DECLARE INV INTEGER; BEGIN WHILE (I < %2) DO BEGIN "
               "N = I + 1; ST = IIF(MOD(I, 97) = 11, 'C', 'A'); "
               "CU = '1201' || LPAD(MOD(I, %3) + 1, 4, '0'); "
               "D = DATEADD(CAST((CAST(I AS BIGINT) * 365) / %4 AS INTEGER) DAY TO TIMESTAMP '2026-01-01 "
               "00:00'); "
               "A = (MOD(I * 37, 99991) + 1) / 100.00; "
               "IF (MOD(I, 5) <> 4) THEN BEGIN "
               " INSERT INTO TRANHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, VOUCHER_DATE, AC_CODE, "
               "  CURRENCY_CODE, CONV_RATE, AMOUNT, FC_AMOUNT, DR_CR, TRAN_STATUS, MODULECODE, DUE_DATE) "
               "  VALUES (1, :N, 1, :N, :D, :CU, 'AED', 1, :A, :A, 'D', :ST, 'A', DATEADD(30 DAY TO :D)); "
               " INSERT INTO UNALLOC (TRAN_CODE, TRAN_NO, SERIAL_NO, AC_CODE, AMOUNT, FC_AMOUNT, DR_CR, "
               "  BAL_AMOUNT, BAL_FC_AMOUNT, BAL_DR_CR, ALLOC_TAG, TRAN_DATE) "
               "  VALUES (1, :N, 999, :CU, :A, :A, 'D', :A, :A, 'D', 'N', :D); "
               "END ELSE BEGIN "
               " INV = N - %3 * 5 + 1; "
               " INSERT INTO TRANHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, VOUCHER_DATE, AC_CODE, "
               "  CURRENCY_CODE, CONV_RATE, AMOUNT, FC_AMOUNT, DR_CR, TRAN_STATUS, MODULECODE) "
               "  VALUES (3, :N, 1, :N, :D, '12030003', 'AED', 1, :A, :A, 'D', :ST, 'A'); "
               " INSERT INTO TRANDET (TRAN_CODE, TRAN_NO, SERIAL_NO, TRAN_TYPE_ID, AC_CODE, AMOUNT, "
               "FC_AMOUNT, "
               "  DR_CR) VALUES (3, :N, 1, 0, :CU, :A, :A, 'C'); "
               " INSERT INTO UNALLOC (TRAN_CODE, TRAN_NO, SERIAL_NO, AC_CODE, AMOUNT, FC_AMOUNT, DR_CR, "
               "  BAL_AMOUNT, BAL_FC_AMOUNT, BAL_DR_CR, ALLOC_TAG, TRAN_DATE) "
               "  VALUES (3, :N, 1, :CU, :A, :A, 'C', :A, :A, 'C', 'N', :D); "
               " IF (INV > 0 AND MOD(INV - 1, 5) <> 4) THEN "
               "  INSERT INTO BILLALLO (TRAN_CODE, TRAN_NO, SERIAL_NO, ALLOC_TRAN_CODE, ALLOC_TRAN_NO, "
               "   ALLOC_SERIAL_NO, AC_CODE, APPL_AMOUNT, APPL_FC_AMOUNT, CONV_FACTOR, DR_CR) "
               "   SELECT 1, :INV, 999, 3, :N, 1, :CU, MINVALUE(:A, U.AMOUNT), MINVALUE(:A, U.AMOUNT), 1, "
               "'D' "
               "   FROM UNALLOC U WHERE U.TRAN_CODE = 1 AND U.TRAN_NO = :INV AND U.SERIAL_NO = 999 "
               "   AND U.AC_CODE = :CU; "
               "END I = I + 1; END END")
        .arg(from)
        .arg(to)
        .arg(parties)
        .arg(items);
}

// Builds the company in one session from empty tables, as a new company fills: the documents in ten
// windows, the reads per document of the first and the last compared (false when they grew) and the
// load's own time per document printed.
bool buildCompany(const QString &path, int parties, int items) {
    DbConnection made;
    ReadGrowth growth;
    QElapsedTimer load;
    struct Window {
        int documents;
        double seconds, cpu;
        qint64 fetches;
    };
    std::vector<Window> windows;
    makeScriptDatabase(made, path, [&](DbConnection &db) {
        load.start();
        db.executeImmediate(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                "INSERT INTO FINYEAR (FIN_YR_CODE, START_MONTH, START_YEAR, END_MONTH, END_YEAR, PERIODS, "
                "STATUS) "
                "VALUES (1, 1, 2026, 12, 2026, 12, 'O'); "
                "WHILE (I < 12) DO BEGIN INSERT INTO PERIODS (FIN_YR_CODE, PERIOD, START_DATE, END_DATE, "
                "CLOSED) "
                "VALUES (1, :I + 1, DATEADD(:I MONTH TO DATE '2026-01-01'), "
                "DATEADD(-1 DAY TO DATEADD(:I + 1 MONTH TO DATE '2026-01-01')), 0); I = I + 1; END "
                "I = 1; WHILE (I <= %1) DO BEGIN "
                "UPDATE OR INSERT INTO ACMASTER (AC_CODE, AC_NAME, PARENT_CODE, BILL_ALLOCATION, MAX_LIMIT, "
                "ACTIVEACC) "
                "VALUES ('1201' || LPAD(:I, 4, '0'), 'CUSTOMER ' || :I, '1201', 'Y', 'N', 1) MATCHING "
                "(AC_CODE); "
                "I = I + 1; END END")
                .arg(parties));
        for (const char *t : {"TRIG_TRANHEAD_INSERT", "TRIG_TRANDET_INSERT", "TRIG_BILLALLO_INSERT"})
            db.executeImmediate(QStringLiteral("ALTER TRIGGER %1 INACTIVE").arg(QString::fromLatin1(t)));
        // Four invoices to one receipt: the documents come in fives. The first window is the first 5,000
        // documents, as a young company has them; the rest in tenths.
        const int docs = int(qint64(items));
        const int window = std::clamp(docs / 10, 1, 50000);
        growth.mark(db, 0);
        for (int from = 0; from < docs;) {
            const int to = std::min(docs, from == 0 ? std::min(window, kFirstWindow) : from + window);
            QElapsedTimer t;
            t.start();
            const double cpu = threadSeconds();
            const qint64 fetches = pageFetches(db);
            db.executeImmediate(loadBlock(from, to, parties, docs));
            windows.push_back({to - from, double(t.nsecsElapsed()) / 1e9, threadSeconds() - cpu,
                               pageFetches(db) - fetches});
            growth.mark(db, to);
            from = to;
        }
        // The stored open balances as the allocation trigger leaves them.
        db.executeImmediate(QStringLiteral(
            "MERGE INTO UNALLOC U USING (SELECT TRAN_CODE, TRAN_NO, SERIAL_NO, SUM(APPL_AMOUNT) A FROM "
            "BILLALLO "
            "GROUP BY 1, 2, 3) B ON U.TRAN_CODE = B.TRAN_CODE AND U.TRAN_NO = B.TRAN_NO AND U.SERIAL_NO = "
            "B.SERIAL_NO "
            "WHEN MATCHED THEN UPDATE SET BAL_AMOUNT = BAL_AMOUNT - B.A, BAL_FC_AMOUNT = BAL_FC_AMOUNT - "
            "B.A"));
        db.executeImmediate(QStringLiteral(
            "MERGE INTO UNALLOC U USING (SELECT ALLOC_TRAN_CODE C, ALLOC_TRAN_NO N, ALLOC_SERIAL_NO S, "
            "SUM(APPL_AMOUNT) A FROM BILLALLO GROUP BY 1, 2, 3) B ON U.TRAN_CODE = B.C AND U.TRAN_NO = B.N "
            "AND U.SERIAL_NO = B.S WHEN MATCHED THEN UPDATE SET BAL_AMOUNT = BAL_AMOUNT - B.A, "
            "BAL_FC_AMOUNT = BAL_FC_AMOUNT - B.A"));
        for (const char *t : {"TRIG_TRANHEAD_INSERT", "TRIG_TRANDET_INSERT", "TRIG_BILLALLO_INSERT"})
            db.executeImmediate(QStringLiteral("ALTER TRIGGER %1 ACTIVE").arg(QString::fromLatin1(t)));
        // The load's own cost per document, the first window against the last: its page fetches (the
        // engine's work, which other work on a shared machine leaves alone) and its processor and wall time.
        const Window &first = windows.front(), &last = windows.back();
        auto per = [](const Window &w, double v) { return v / w.documents; };
        const double cpuGrowth = per(last, last.cpu) / per(first, first.cpu),
                     fetchGrowth = per(last, double(last.fetches)) / per(first, double(first.fetches));
        std::printf(
            "load: %d documents in %.1f s, %.1f us per document; the first %d %.1f us each (wall %.1f, "
            "%.1f page fetches), the last %d %.1f us each (wall %.1f, %.1f page fetches): processor "
            "%.2f, page fetches %.2f, %s\n",
            items, double(load.nsecsElapsed()) / 1e9, double(load.nsecsElapsed()) / 1e3 / items,
            first.documents, per(first, first.cpu) * 1e6, per(first, first.seconds) * 1e6,
            per(first, double(first.fetches)), last.documents, per(last, last.cpu) * 1e6,
            per(last, last.seconds) * 1e6, per(last, double(last.fetches)), cpuGrowth, fetchGrowth,
            fetchGrowth <= 1.2 ? "page fetches flat within 20 %" : "page fetches GROWN by over 20 %");
        QStringList each;
        for (const Window &w : windows)
            each << QStringLiteral("%1/%2")
                        .arg(per(w, w.cpu) * 1e6, 0, 'f', 1)
                        .arg(per(w, double(w.fetches)), 0, 'f', 1);
        std::printf("  window by window, processor us / page fetches per document: %s\n",
                    qPrintable(each.join(QLatin1Char(' '))));
    });
    std::printf("  %s\n", qPrintable(growth.describe()));
    return !growth.grown();
}

struct Row {
    double balance = 0, b[5] = {};
};

// The bare query: allocations summed per item once (hash joins), joined to the receivables' open items.
const char *const kBareSql =
    "WITH BYI AS (SELECT B.ALLOC_TRAN_CODE C, B.ALLOC_TRAN_NO N, B.ALLOC_SERIAL_NO S, "
    " SUM(B.APPL_AMOUNT * IIF(X.DR_CR = 'D', 1, -1)) V FROM BILLALLO B "
    " JOIN UNALLOC X ON X.TRAN_CODE = B.TRAN_CODE AND X.TRAN_NO = B.TRAN_NO AND X.SERIAL_NO = B.SERIAL_NO "
    " JOIN TRANHEAD XH ON XH.TRAN_CODE = B.TRAN_CODE AND XH.TRAN_NO = B.TRAN_NO "
    " JOIN TRANHEAD AH ON AH.TRAN_CODE = B.ALLOC_TRAN_CODE AND AH.TRAN_NO = B.ALLOC_TRAN_NO "
    " WHERE XH.TRAN_STATUS IS DISTINCT FROM 'C' AND AH.TRAN_STATUS IS DISTINCT FROM 'C' "
    " AND XH.VOUCHER_DATE < :UPTO AND AH.VOUCHER_DATE < :UPTO GROUP BY 1, 2, 3), "
    "TOI AS (SELECT B.TRAN_CODE C, B.TRAN_NO N, B.SERIAL_NO S, SUM(B.APPL_AMOUNT) V FROM BILLALLO B "
    " JOIN TRANHEAD XH ON XH.TRAN_CODE = B.TRAN_CODE AND XH.TRAN_NO = B.TRAN_NO "
    " JOIN TRANHEAD AH ON AH.TRAN_CODE = B.ALLOC_TRAN_CODE AND AH.TRAN_NO = B.ALLOC_TRAN_NO "
    " WHERE XH.TRAN_STATUS IS DISTINCT FROM 'C' AND AH.TRAN_STATUS IS DISTINCT FROM 'C' "
    " AND XH.VOUCHER_DATE < :UPTO AND AH.VOUCHER_DATE < :UPTO GROUP BY 1, 2, 3), "
    "I AS (SELECT U.AC_CODE, DATEDIFF(DAY FROM CAST(H.VOUCHER_DATE AS DATE) TO CAST(:TO_DATE AS DATE)) AGE, "
    " ROUND(IIF(U.DR_CR = 'D', 1, -1) * (COALESCE(U.AMOUNT, 0) - COALESCE(T.V, 0)) + COALESCE(Y.V, 0), 4) "
    "BAL "
    " FROM UNALLOC U JOIN ACMASTER M ON M.AC_CODE = U.AC_CODE "
    " JOIN ACLEVEL3 G ON G.L3_CODE = M.PARENT_CODE AND G.SUBGROUP_TYPE = 'R' "
    " JOIN TRANHEAD H ON H.TRAN_CODE = U.TRAN_CODE AND H.TRAN_NO = U.TRAN_NO "
    " LEFT JOIN BYI Y ON Y.C = U.TRAN_CODE AND Y.N = U.TRAN_NO AND Y.S = U.SERIAL_NO "
    " LEFT JOIN TOI T ON T.C = U.TRAN_CODE AND T.N = U.TRAN_NO AND T.S = U.SERIAL_NO "
    " WHERE H.TRAN_STATUS IS DISTINCT FROM 'C' AND H.VOUCHER_DATE < :UPTO) "
    "SELECT AC_CODE, SUM(BAL), SUM(IIF(AGE <= 30, BAL, 0)), SUM(IIF(AGE BETWEEN 31 AND 60, BAL, 0)), "
    "SUM(IIF(AGE BETWEEN 61 AND 90, BAL, 0)), SUM(IIF(AGE BETWEEN 91 AND 120, BAL, 0)), "
    "SUM(IIF(AGE > 120, BAL, 0)) FROM I WHERE BAL <> 0 GROUP BY AC_CODE";

QHash<QString, Row> bare(DbConnection &db) {
    DbTransaction tr(db, {DbIsolation::Snapshot, true});
    DbStatement st(tr, QString::fromLatin1(kBareSql));
    st.setParam(QStringLiteral("UPTO"), QDateTime(kAsOn.addDays(1), QTime(0, 0)));
    st.setParam(QStringLiteral("TO_DATE"), kAsOn);
    st.execute();
    QHash<QString, Row> out;
    while (st.next()) {
        Row &r = out[st.value(0).toString()];
        r.balance = st.value(1).toDouble();
        for (int k = 0; k < 5; ++k) r.b[k] = st.value(2 + k).toDouble();
    }
    tr.commit();
    return out;
}

QHash<QString, Row> program(DbConnection &db, const QStringList &codes) {
    DbTransaction tr(db, {DbIsolation::Snapshot, false});
    FillSelectedAccounts(tr, codes);
    AgeingAsOnOptions o;
    o.asOn = kAsOn;
    QHash<QString, Row> out;
    for (const AgeingSummaryRow &s : AgeingSummaryAsOn(tr, o)) {
        Row &r = out[s.AC_CODE];
        r.balance = s.BAL_AMOUNT;
        for (int k = 0; k < 5; ++k) r.b[k] = s.period[k];
    }
    tr.commit();
    return out;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    int parties = 5000, items = 500000, rounds = 3;
    QString keep;
    bool reuse = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--parties") && i + 1 < args.size())
            parties = args[++i].toInt();
        else if (args[i] == QLatin1String("--items") && i + 1 < args.size())
            items = args[++i].toInt();
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = args[++i].toInt();
        else if (args[i] == QLatin1String("--keep") && i + 1 < args.size())
            keep = args[++i];
        else if (args[i] == QLatin1String("--reuse"))
            reuse = true;
    }
    const QString dir = keep.isEmpty() ? QDir::temp().filePath(QStringLiteral("molvo-bench-ageing-") +
                                                               QUuid::createUuid().toString(QUuid::Id128))
                                       : keep;
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(QStringLiteral("ageing-%1-%2.fdb").arg(parties).arg(items));
    QElapsedTimer made;
    made.start();
    if (!(reuse && QFile::exists(path))) {
        QFile::remove(path);
        const bool flat = buildCompany(path, parties, items);
        std::printf("company: %d parties, %d documents, made in %.1f s\n", parties, items,
                    double(made.elapsed()) / 1000);
        if (!flat) {
            std::printf("FAILED: the load reads more per document as the company grows\n");
            if (keep.isEmpty())
                QDir(dir).removeRecursively();
            return 1;
        }
    }
    DbConnectParams params;
    params.database = path;
    DbConnection db;
    db.open(params);
    QStringList codes;
    for (int i = 1; i <= parties; ++i) codes << QStringLiteral("1201%1").arg(i, 4, 10, QLatin1Char('0'));
    double bestProgram = 1e9, bestBare = 1e9;
    QHash<QString, Row> p, b;
    auto time = [](const std::function<void()> &f) {
        QElapsedTimer t;
        t.start();
        f();
        return double(t.nsecsElapsed()) / 1e9;
    };
    for (int r = 0; r < rounds; ++r) {
        if (r % 2 == 0) {
            bestProgram = std::min(bestProgram, time([&] { p = program(db, codes); }));
            bestBare = std::min(bestBare, time([&] { b = bare(db); }));
        } else {
            bestBare = std::min(bestBare, time([&] { b = bare(db); }));
            bestProgram = std::min(bestProgram, time([&] { p = program(db, codes); }));
        }
    }
    int differ = 0;
    for (auto it = b.cbegin(); it != b.cend(); ++it) {
        const Row q = p.value(it.key());
        bool same = std::abs(q.balance - it->balance) < 0.005;
        for (int k = 0; k < 5; ++k) same = same && std::abs(q.b[k] - it->b[k]) < 0.005;
        differ += !same;
    }
    differ += int(p.size() > b.size() ? p.size() - b.size() : 0);
    std::printf("ageing as on %s, %d parties, %d documents (best of %d)\n",
                qPrintable(kAsOn.toString(Qt::ISODate)), parties, items, rounds);
    std::printf("  program (TMPCUST, per-item allocations) %8.3f s\n", bestProgram);
    std::printf("  bare query (aggregated allocations)     %8.3f s\n", bestBare);
    std::printf("  accounts compared: %lld, differing: %d\n", qlonglong(b.size()), differ);
    db.close();
    if (keep.isEmpty())
        QDir(dir).removeRecursively();
    std::printf("ratio: %.2f\n", bestProgram / bestBare);
    return differ == 0 ? 0 : 1;
}
