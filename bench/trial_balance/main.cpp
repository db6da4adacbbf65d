// The balance core's reports against the best plain SQL for the same figures, at growing ledger sizes.
//
// Workload, for each size N (default 100,000 and 1,000,000 voucher lines, --lines a,b,...): one company
// database made as the new-company wizard makes it (the carried scripts, 16 KB pages, forced writes on
// once the scripts ran, the program's page cache) holding one year of postings over 200 accounts: sales
// invoices (customer header, sales and tax lines, some with a header discount), receipts (bank header,
// customer line, some with a cheque), journals (two expense lines) and payments (bank header, two
// expense lines, some with a header discount); one voucher in twenty in dollars at 2.5, one in 199
// cancelled, one in ten back-dated by up to 29 days; 1.75 lines per voucher. The postings are loaded by
// EXECUTE BLOCK with the ledger triggers off; the balances and open items the triggers keep are then
// written from the same rows (PROC_ACBALANCE_ADD per account, UNALLOC as the triggers fill it).
//
// Figures, each the best of --rounds runs, the program and its baseline alternating in pairs:
//   - trial balance of the year: BuildTrialBalance against one plain statement summing each account's
//     debits and credits (lines, header sides and header discounts), with the chart and the carried
//     balances read beside it; the two compared account by account;
//   - the same postings written as a journal file and totalled by `ledger -f <file> balance` and by
//     `hledger -f <file> balance` (the Debian packages, which scripts/bench installs; skipped with a note
//     when one is missing), each a whole process, their per-account totals compared with the program's
//     closing balances;
//   - the ledger of one customer for the year: BuildLedgerPortrait against the plain query of the same
//     rows (sorted by the server) and its opening, each run once untimed first;
//   - the balance list of the receivables as on the year end: PROC_BALANCELIST as the statement screen
//     reads it, against the faster of two plain statements (a scan of the year's postings hashed against
//     the accounts of the type, or the accounts' rows through their indexes).
// Then the cost per line of the program's trial balance at the largest size over the smallest. Ends with
// "ratio: <program / baseline>" of the trial balance at the largest size. --keep DIR keeps the databases
// (and journal files) there for isql; with --reuse, a database (and journal) already kept there for a size
// is measured as it stands instead of being made again (the postings are the same on every run).
// --ledger-up-to N runs the journal tool only at sizes up to N lines; neither tool runs where it would take
// over half of the memory available. The program as a whole process is this program started again on the
// company (--trial-balance-of): the wall time from its start to its end as this one waits for it, with its
// phases (to main(), the Qt application, the engine started and the company opened, the report, the exit).
#include "bench/common/LedgerCompany.h"
#include "platform/db/Database.h"
#include "platform/db/Script.h"
#include "reports/finance/rules/LedgerData.h"
#include "reports/finance/rules/TrialBalanceData.h"
#include "schema/SchemaScripts.h"
#include "shell/core/NumberFormats.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>
#include <map>

namespace {

const QString kCustomer = QStringLiteral("12010005");
const QDate kStart(2026, 1, 1), kEnd(2026, 12, 31);

// ---- baselines: plain SQL, written as a DBA would for the same figures

struct BareTrialBalance {
    QStringList chart;               // every account of the chart, in report order
    QHash<QString, double> opening;  // carried into the year
    QHash<QString, DebitCredit> moves;
};

BareTrialBalance bareTrialBalance(DbConnection &db, const DefaultAccounts &defaults) {
    DbTransaction tr(db, {DbIsolation::Snapshot, true});
    BareTrialBalance out;
    {
        DbStatement st(tr, QStringLiteral("SELECT M.AC_CODE FROM ACMASTER M "
                                          "JOIN ACLEVEL3 G3 ON G3.L3_CODE = M.PARENT_CODE "
                                          "JOIN ACLEVEL2 G2 ON G2.L2_CODE = G3.PARENT_CODE "
                                          "JOIN ACLEVE1 G1 ON G1.L1_CODE = G2.PARENT_CODE "
                                          "ORDER BY G1.L1_CODE, G2.L2_CODE, G3.L3_CODE, M.AC_CODE"));
        st.execute();
        while (st.next()) out.chart.append(st.value(0).toString());
    }
    {
        // The first year: nothing carried from earlier years, the year's own opening entries.
        DbStatement st(tr,
                       QStringLiteral("SELECT AC_CODE, SUM(OP_AMOUNT) FROM ACBALANCE WHERE FIN_YR_CODE = 1 "
                                      "GROUP BY AC_CODE"));
        st.execute();
        while (st.next()) out.opening[st.value(0).toString()] += st.value(1).toDouble();
    }
    DbStatement st(
        tr, QStringLiteral(
                "SELECT E.AC_CODE, SUM(E.DR), SUM(E.CR) FROM ("
                " SELECT D.AC_CODE AS AC_CODE, IIF(D.DR_CR = 'D', COALESCE(D.AMOUNT, 0) - "
                "COALESCE(D.DISC_AMOUNT, 0), 0) AS DR, IIF(D.DR_CR = 'D', 0, COALESCE(D.AMOUNT, 0) - "
                "  COALESCE(D.DISC_AMOUNT, 0)) AS CR "
                " FROM TRANHEAD H JOIN TRANDET D ON D.TRAN_CODE = H.TRAN_CODE AND D.TRAN_NO = H.TRAN_NO "
                " WHERE H.VOUCHER_DATE >= :F AND H.VOUCHER_DATE < :T AND H.TRAN_CODE <> 0 "
                "  AND H.TRAN_STATUS IS DISTINCT FROM 'C' "
                " PLAN JOIN (H INDEX (TRANHEAD_VDATE), D INDEX (TRANDETPRIMARYKEY)) "
                " UNION ALL "
                " SELECT H.AC_CODE, IIF(H.DR_CR = 'D', COALESCE(H.AMOUNT, 0) - "
                "COALESCE(H.DISC_AMOUNT, 0), 0), IIF(H.DR_CR = 'D', 0, COALESCE(H.AMOUNT, 0) - "
                "COALESCE(H.DISC_AMOUNT, 0)) FROM TRANHEAD H "
                " WHERE H.VOUCHER_DATE >= :F AND H.VOUCHER_DATE < :T AND H.TRAN_CODE NOT IN (0, 5, 7) "
                "  AND H.TRAN_STATUS IS DISTINCT FROM 'C' "
                " PLAN (H INDEX (TRANHEAD_VDATE)) "
                " UNION ALL "
                " SELECT IIF(H.DR_CR = 'D', CAST(:SDISC AS VARCHAR(8)), CAST(:PDISC AS VARCHAR(8))), "
                "  IIF(H.DR_CR = 'D', H.DISC_FC_AMOUNT * H.CONV_RATE, 0), "
                "  IIF(H.DR_CR = 'D', 0, H.DISC_FC_AMOUNT * H.CONV_RATE) FROM TRANHEAD H "
                " WHERE H.VOUCHER_DATE >= :F AND H.VOUCHER_DATE < :T AND H.TRAN_CODE <> 0 "
                "  AND H.TRAN_STATUS IS DISTINCT FROM 'C' AND H.DISC_FC_AMOUNT <> 0 "
                " PLAN (H INDEX (TRANHEAD_VDATE))"
                ") E GROUP BY E.AC_CODE"));
    st.setParam(QStringLiteral("F"), QDateTime(kStart, QTime(0, 0)));
    st.setParam(QStringLiteral("T"), QDateTime(kEnd.addDays(1), QTime(0, 0)));
    st.setParam(QStringLiteral("SDISC"), defaults.salesDiscAcCode);
    st.setParam(QStringLiteral("PDISC"), defaults.purchDiscAcCode);
    st.execute();
    while (st.next()) {
        DebitCredit &dc = out.moves[st.value(0).toString()];
        dc.debit += st.value(1).toDouble();
        dc.credit += st.value(2).toDouble();
    }
    return out;
}

struct BareLedgerRow {
    QDate date;
    int code = 0, serial = 0;
    qint64 no = 0, voucher = 0;
    QString abbrev, ref, narration, cheque;
    double debit = 0, credit = 0, balance = 0;
};

QList<BareLedgerRow> bareLedger(DbConnection &db, const QString &ac) {
    DbTransaction tr(db, {DbIsolation::Snapshot, true});
    double balance = 0;
    {
        DbStatement op(tr, QStringLiteral("SELECT SUM(IIF(FIN_YR_CODE < 1, COALESCE(OP_AMOUNT, 0) + "
                                          "COALESCE(CUR_AMOUNT, 0), COALESCE(OP_AMOUNT, 0))) FROM ACBALANCE "
                                          "WHERE AC_CODE = :AC AND FIN_YR_CODE <= 1"));
        op.setParam(QStringLiteral("AC"), ac);
        op.execute();
        if (op.next())
            balance = op.value(0).toDouble();
    }
    DbStatement st(
        tr,
        QStringLiteral(
            "SELECT E.VOUCHER_DATE, E.TRAN_CODE, E.TRAN_NO, E.SERIAL_NO, E.VOUCHER_NO, C.TRAN_ABBREV, "
            "E.REF_DOC_NO, "
            "E.NARRATION, E.NET, F.CHEQUE_NO, F.CHEQUE_DATE, F.BANK FROM ("
            " SELECT CAST(H.VOUCHER_DATE AS DATE) AS VOUCHER_DATE, H.TRAN_CODE, H.TRAN_NO, H.TRAN_CODE AS "
            "SERIAL_NO, "
            "  H.VOUCHER_NO, H.REF_DOC_NO, H.NARRATION, (COALESCE(H.AMOUNT, 0) - "
            "  COALESCE(H.DISC_AMOUNT, 0)) * IIF(H.DR_CR = 'D', 1, -1) AS NET "
            " FROM TRANHEAD H WHERE H.AC_CODE = :AC AND H.VOUCHER_DATE >= :F AND H.VOUCHER_DATE < :T "
            "  AND H.TRAN_CODE NOT IN (0, 5, 7) AND H.TRAN_STATUS IS DISTINCT FROM 'C' "
            " PLAN (H INDEX (TRANHEAD_ACCODE)) "
            " UNION ALL "
            " SELECT CAST(H.VOUCHER_DATE AS DATE), D.TRAN_CODE, D.TRAN_NO, D.SERIAL_NO, H.VOUCHER_NO, "
            "H.REF_DOC_NO, "
            "  COALESCE(NULLIF(D.NARRATION, ''), H.NARRATION), (COALESCE(D.AMOUNT, 0) - "
            "  COALESCE(D.DISC_AMOUNT, 0)) * IIF(D.DR_CR = 'D', 1, -1) "
            " FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO "
            " WHERE D.AC_CODE = :AC AND H.VOUCHER_DATE >= :F AND H.VOUCHER_DATE < :T AND D.TRAN_CODE <> 0 "
            "  AND H.TRAN_STATUS IS DISTINCT FROM 'C' "
            " PLAN JOIN (D INDEX (TRANDET_IDX1), H INDEX (TRANHEADPRIMARYKEY))"
            ") E LEFT JOIN TRANCTRL C ON C.TRAN_CODE = E.TRAN_CODE "
            "LEFT JOIN TRANDET F ON F.TRAN_CODE = E.TRAN_CODE AND F.TRAN_NO = E.TRAN_NO AND F.SERIAL_NO = "
            " (SELECT MIN(F2.SERIAL_NO) FROM TRANDET F2 WHERE F2.TRAN_CODE = E.TRAN_CODE AND F2.TRAN_NO = "
            "E.TRAN_NO) "
            "ORDER BY E.VOUCHER_DATE, E.TRAN_CODE, E.VOUCHER_NO, E.SERIAL_NO"));
    st.setParam(QStringLiteral("AC"), ac);
    st.setParam(QStringLiteral("F"), QDateTime(kStart, QTime(0, 0)));
    st.setParam(QStringLiteral("T"), QDateTime(kEnd.addDays(1), QTime(0, 0)));
    st.execute();
    QList<BareLedgerRow> rows;
    while (st.next()) {
        BareLedgerRow r;
        r.date = st.value(0).toDate();
        r.code = st.value(1).toInt();
        r.no = st.value(2).toLongLong();
        r.serial = st.value(3).toInt();
        r.voucher = st.value(4).toLongLong();
        r.abbrev = st.value(5).toString();
        r.ref = st.value(6).toString();
        r.narration = st.value(7).toString();
        const double net = st.value(8).toDouble();
        (net >= 0 ? r.debit : r.credit) = std::abs(net);
        r.cheque = st.value(9).toString();
        balance += net;
        r.balance = balance;
        rows.append(r);
    }
    return rows;
}

struct BalanceRow {
    QString ac;
    double balance = 0;
};

// Two plain forms; the faster one is the baseline.
QList<BalanceRow> bareBalanceList(DbConnection &db, bool byAccount) {
    DbTransaction tr(db, {DbIsolation::Snapshot, true});
    const QString accounts = QStringLiteral(
        "SELECT M.AC_CODE, IIF(G1.DR_CR = 'C', -1, 1) AS NATURE FROM ACMASTER M "
        "JOIN ACLEVEL3 G3 ON G3.L3_CODE = M.PARENT_CODE LEFT JOIN ACLEVEL2 G2 ON G2.L2_CODE = G3.PARENT_CODE "
        "LEFT JOIN ACLEVE1 G1 ON G1.L1_CODE = G2.PARENT_CODE WHERE G3.SUBGROUP_TYPE = 'R'");
    const QString head = QStringLiteral(
        "(COALESCE(H.AMOUNT, 0) - COALESCE(H.DISC_AMOUNT, 0)) * "
        "IIF(H.DR_CR = 'D', 1, -1)");
    const QString line = QStringLiteral(
        "(COALESCE(D.AMOUNT, 0) - COALESCE(D.DISC_AMOUNT, 0)) * "
        "IIF(D.DR_CR = 'D', 1, -1)");
    QString sql;
    if (byAccount) {
        sql = QStringLiteral(
                  "SELECT A.AC_CODE, A.NATURE * ("
                  "COALESCE((SELECT SUM(%2) FROM TRANHEAD H WHERE H.AC_CODE = A.AC_CODE AND H.VOUCHER_DATE < "
                  ":T "
                  " AND H.TRAN_CODE NOT IN (5, 7) AND H.TRAN_STATUS IS DISTINCT FROM 'C' "
                  " PLAN (H INDEX (TRANHEAD_ACCODE))), 0) + "
                  "COALESCE((SELECT SUM(%3) FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE "
                  " AND H.TRAN_NO = D.TRAN_NO WHERE D.AC_CODE = A.AC_CODE AND H.VOUCHER_DATE < :T "
                  " AND D.TRAN_CODE <> 0 AND H.TRAN_STATUS IS DISTINCT FROM 'C' "
                  " PLAN JOIN (D INDEX (TRANDET_IDX1), H INDEX (TRANHEADPRIMARYKEY))), 0)) "
                  "FROM (%1) A ORDER BY A.AC_CODE")
                  .arg(accounts, head, line);
    } else {
        sql =
            QStringLiteral(
                "SELECT X.AC_CODE, SUM(X.V) FROM ("
                " SELECT H.AC_CODE, %2 * A.NATURE AS V FROM TRANHEAD H JOIN (%1) A ON A.AC_CODE = H.AC_CODE "
                " WHERE H.VOUCHER_DATE < :T AND H.TRAN_CODE NOT IN (5, 7) AND H.TRAN_STATUS IS DISTINCT FROM "
                "'C' "
                " PLAN HASH (H INDEX (TRANHEAD_VDATE), JOIN (A G3 NATURAL, A M INDEX (ACMASTER_IDX1), "
                "  A G2 INDEX (ACLEVEL2PRIMARYKEY), A G1 INDEX (ACLEVE1PRIMARYKEY))) "
                " UNION ALL "
                " SELECT D.AC_CODE, %3 * A.NATURE FROM TRANDET D "
                " JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO "
                " JOIN (%1) A ON A.AC_CODE = D.AC_CODE "
                " WHERE H.VOUCHER_DATE < :T AND D.TRAN_CODE <> 0 AND H.TRAN_STATUS IS DISTINCT FROM 'C' "
                " PLAN HASH (JOIN (H INDEX (TRANHEAD_VDATE), D INDEX (TRANDETPRIMARYKEY)), "
                "  JOIN (A G3 NATURAL, A M INDEX (ACMASTER_IDX1), A G2 INDEX (ACLEVEL2PRIMARYKEY), "
                "  A G1 INDEX (ACLEVE1PRIMARYKEY)))"
                ") X GROUP BY X.AC_CODE")
                .arg(accounts, head, line);
    }
    DbStatement st(tr, sql);
    st.setParam(QStringLiteral("T"), QDateTime(kEnd.addDays(1), QTime(0, 0)));
    st.execute();
    QList<BalanceRow> rows;
    while (st.next())
        if (!st.isNull(1) && st.value(1).toDouble() != 0)
            rows.append({st.value(0).toString(), st.value(1).toDouble()});
    return rows;
}

QList<BalanceRow> programBalanceList(DbConnection &db) {
    DbTransaction tr(db, {DbIsolation::Snapshot, true});
    DbStatement st(tr, QStringLiteral("SELECT AC_CODE, AC_NAME, BALANCE FROM PROC_BALANCELIST(:D, :T)"));
    st.setParam(QStringLiteral("D"), kEnd);
    st.setParam(QStringLiteral("T"), QStringLiteral("R"));
    st.execute();
    QList<BalanceRow> rows;
    while (st.next()) rows.append({st.value(0).toString(), st.value(2).toDouble()});
    return rows;
}

// ---- the plain-text accounting tool on the same postings

// Every ledger entry and header discount of the year as a journal: one transaction per voucher, base
// currency amounts to three decimals (the postings carry no more), accounts named by code.
void writeJournal(DbConnection &db, const DefaultAccounts &defaults, const QString &file) {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the journal file");
    QTextStream out(&f);
    DbTransaction tr(db, {DbIsolation::Snapshot, true});
    DbStatement st(
        tr, QStringLiteral(
                "SELECT H.TRAN_CODE, H.TRAN_NO, CAST(H.VOUCHER_DATE AS DATE), H.AC_CODE, H.DR_CR, "
                "COALESCE(H.AMOUNT, 0) - COALESCE(H.DISC_AMOUNT, 0), "
                "COALESCE(H.DISC_FC_AMOUNT, 0) * H.CONV_RATE, D.AC_CODE, D.DR_CR, "
                "COALESCE(D.AMOUNT, 0) - COALESCE(D.DISC_AMOUNT, 0) "
                "FROM TRANHEAD H JOIN TRANDET D ON D.TRAN_CODE = H.TRAN_CODE AND D.TRAN_NO = H.TRAN_NO "
                "WHERE H.VOUCHER_DATE >= :F AND H.VOUCHER_DATE < :T AND H.TRAN_CODE <> 0 "
                "AND H.TRAN_STATUS IS DISTINCT FROM 'C' "
                "PLAN JOIN (H NATURAL, D INDEX (TRANDETPRIMARYKEY))"));  // each voucher's lines together
    st.setParam(QStringLiteral("F"), QDateTime(kStart, QTime(0, 0)));
    st.setParam(QStringLiteral("T"), QDateTime(kEnd.addDays(1), QTime(0, 0)));
    st.execute();
    auto amount = [](double v, const QString &drCr) {
        return QString::number(drCr == QLatin1String("D") ? v : -v, 'f', 3);
    };
    int code = -1;
    qint64 no = -1;
    while (st.next()) {
        const int c = st.value(0).toInt();
        const qint64 n = st.value(1).toLongLong();
        if (c != code || n != no) {
            code = c;
            no = n;
            const QString drCr = st.value(4).toString();
            out << st.value(2).toDate().toString(QStringLiteral("yyyy/MM/dd")) << ' ' << c << '/' << n
                << '\n';
            if (c != 5 && c != 7 && !st.isNull(3))
                out << "    A" << st.value(3).toString() << "  " << amount(st.value(5).toDouble(), drCr)
                    << '\n';
            const double disc = st.value(6).toDouble();
            if (disc != 0)
                out << "    A"
                    << (drCr == QLatin1String("D") ? defaults.salesDiscAcCode : defaults.purchDiscAcCode)
                    << "  " << amount(disc, drCr) << '\n';
        }
        out << "    A" << st.value(7).toString() << "  "
            << amount(st.value(9).toDouble(), st.value(8).toString()) << '\n';
    }
}

// `<tool> -f file balance` (ledger, hledger): the accounts and their totals, and the wall time of the
// whole process.
bool runLedger(const QString &tool, const QString &file, int lines, std::map<QString, double> &totals,
               double &seconds) {
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(tool, {QStringLiteral("-f"), file, QStringLiteral("balance")});
    const int waitMs = std::max(600000, lines / 5);  // ten minutes, or 2,000 s at ten million lines
    if (!p.waitForFinished(waitMs) || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    seconds = std::min(seconds, double(t.nsecsElapsed()) / 1e9);
    totals.clear();
    for (const QString &l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList parts = l.simplified().split(QLatin1Char(' '));
        if (parts.size() == 2 && parts[1].startsWith(QLatin1Char('A')))
            totals[parts[1].mid(1)] = QString(parts[0]).remove(QLatin1Char(',')).toDouble();
    }
    return true;
}

// The memory the system has available for a new process (MemAvailable), in bytes; 0 when unknown.
qint64 availableMemory() {
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("MemAvailable:"))
            return l.simplified().split(' ').value(1).toLongLong() * 1024;
    return 0;
}

// CLOCK_MONOTONIC in nanoseconds: one clock for this process and the one it starts.
qint64 monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Where a whole process's time goes, in seconds: from the start to main(), the Qt application, the engine
// started and the company opened, the report, and the exit from the report's end to the process's.
struct ProcessPhases {
    double total = 1e9, toMain = 0, qt = 0, open = 0, report = 0, exit = 0;
};

// This program run again as a whole process that opens the company and builds the year's trial balance
// (--trial-balance-of <database> <start>): the best of `rounds` runs, each the wall time from the start of
// the process to its end as this process waits for it, with its phases as it prints them (the clock read
// at main(), after the Qt application, after the open and after the report, from the start given to it).
ProcessPhases wholeProcessTrialBalance(const QString &path, int rounds) {
    ProcessPhases best;
    for (int r = 0; r < rounds; ++r) {
        QProcess p;
        const qint64 start = monotonicNs();
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--trial-balance-of"), path, QString::number(start)});
        if (!p.waitForFinished(600000) || p.exitCode() != 0)
            return {-1};
        const double total = double(monotonicNs() - start) / 1e9;
        if (total >= best.total)
            continue;
        ProcessPhases ph;
        ph.total = total;
        for (const QString &l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const QStringList f = l.split(QLatin1Char(' '));
            if (f.size() == 5 && f[0] == QLatin1String("phases:")) {
                ph.toMain = f[1].toDouble();
                ph.qt = f[2].toDouble() - ph.toMain;
                ph.open = f[3].toDouble() - f[2].toDouble();
                ph.report = f[4].toDouble() - f[3].toDouble();
                ph.exit = total - f[4].toDouble();
            }
        }
        best = ph;
    }
    return best;
}

int printTrialBalanceOf(const QString &path, qint64 start, qint64 atMain, qint64 qtStarted) {
    auto since = [start](qint64 t) { return double(t - start) / 1e9; };
    DbConnectParams params;
    params.database = path;
    DbConnection db;
    db.open(params);
    const qint64 opened = monotonicNs();
    qint64 built = 0;
    {
        DbTransaction tr(db, {DbIsolation::Snapshot, true});
        const TrialBalanceResult tb = BuildTrialBalance(
            tr, {1, kStart, kEnd}, {.fromDate = kStart, .toDate = kEnd, .suppressZero = false});
        tr.commit();
        built = monotonicNs();
        std::printf("%lld accounts, debit total %.3f\n", static_cast<long long>(tb.rows.size()),
                    tb.totalCurDebit.toDouble());
    }
    std::printf("phases: %.4f %.4f %.4f %.4f\n", since(atMain), since(qtStarted), since(opened),
                since(built));
    return 0;
}

struct SizeResult {
    int lines = 0;
    Timing tbProgram, tbBaseline;
};

struct RunOptions {
    int rounds = 3;
    QString folder;
    bool keep = false, reuse = false;
    int ledgerUpTo = std::numeric_limits<int>::max();  // largest size the journal tool is run at
};

SizeResult runSize(int lines, const RunOptions &o) {
    const int rounds = o.rounds;
    const QString &folder = o.folder;
    const bool keep = o.keep, reuse = o.reuse;
    const QString path = folder + QStringLiteral("/tb-%1.fdb").arg(lines);
    const QString journal = folder + QStringLiteral("/tb-%1.ledger").arg(lines);
    if (reuse && QFile::exists(path)) {
        std::printf("%d voucher lines: the kept company %s\n", lines, qPrintable(path));
    } else {
        QFile::remove(path);
        QFile::remove(journal);
        QElapsedTimer load;
        load.start();
        buildCompany(path, lines);
        std::printf("%d voucher lines: company made in %.1f s\n", lines, double(load.elapsed()) / 1000.0);
    }
    std::fflush(stdout);

    DbConnectParams params;  // as the program opens a company: its page cache, the database's forced writes
    params.database = path;
    DbConnection db;
    db.open(params);
    SizeResult res;
    res.lines = lines;
    const FinYearContext year{1, kStart, kEnd};
    DefaultAccounts defaults;
    {
        DbTransaction tr(db, {DbIsolation::Snapshot, true});
        defaults = LoadDefaultAccounts(tr);
    }

    // Trial balance.
    TrialBalanceResult tb;
    BareTrialBalance bare;
    pairs(
        rounds, res.tbProgram, res.tbBaseline,
        [&] {
            DbTransaction tr(db, {DbIsolation::Snapshot, true});
            tb = BuildTrialBalance(tr, year, {.fromDate = kStart, .toDate = kEnd, .suppressZero = false});
        },
        [&] { bare = bareTrialBalance(db, defaults); });
    // Account by account: the gross movements and the closing balance, to the report's three decimals.
    int mismatches = tb.rows.size() == bare.chart.size() ? 0 : 1;
    std::map<QString, double> closing;
    for (const TrialBalanceRow &r : tb.rows) {
        const DebitCredit m = bare.moves.value(r.AC_CODE);
        const double bareClose = RoundN(bare.opening.value(r.AC_CODE) + m.debit - m.credit, 3);
        const double progClose = (r.CL_DEBIT() - r.CL_CREDIT()).toDouble();
        if (progClose != 0)
            closing[r.AC_CODE] = progClose;
        if (std::abs(r.CUR_DEBIT.toDouble() - RoundN(m.debit, 3)) > 0.0005 ||
            std::abs(r.CUR_CREDIT.toDouble() - RoundN(m.credit, 3)) > 0.0005 ||
            std::abs(progClose - bareClose) > 0.0005)
            ++mismatches;
    }
    printPair("trial balance", res.tbProgram, res.tbBaseline);
    std::printf("    %lld accounts; debit total %.3f; %d accounts differ from the baseline\n",
                static_cast<long long>(tb.rows.size()), tb.totalCurDebit.toDouble(), mismatches);

    // The plain-text accounting tool on the same postings.
    if (!reuse || !QFile::exists(journal))
        writeJournal(db, defaults, journal);
    db.close();  // the engine runs in one process at a time on a file
    const ProcessPhases phases = wholeProcessTrialBalance(path, std::min(rounds, 2));
    const double whole = phases.total;
    db.open(params);
    std::printf("  %-28s program as a whole process (start, open the company, build, exit) %7.3f s\n",
                "trial balance", whole);
    std::printf(
        "    of which: to main() %.3f s, Qt %.3f s, engine start and open %.3f s, report %.3f s, exit "
        "%.3f s\n",
        phases.toMain, phases.qt, phases.open, phases.report, phases.exit);
    for (const QString &tool : {QStringLiteral("ledger"), QStringLiteral("hledger")}) {
        const QByteArray name = tool.toUtf8();
        if (lines > o.ledgerUpTo) {
            std::printf("  %s: not run above %d lines (--ledger-up-to)\n", name.constData(), o.ledgerUpTo);
            continue;
        }
        // Both tools hold every posting in memory, about 2 KB a line (ledger) and 6.5 KB (hledger): not
        // run where that would take over half of the memory available.
        const qint64 need = qint64(lines) * (tool == QLatin1String("ledger") ? 2048 : 6656);
        const qint64 available = availableMemory();
        if (available > 0 && need > available / 2) {
            std::printf("  %s: not run, it would need about %.1f GB of the %.1f GB available\n",
                        name.constData(), double(need) / 1e9, double(available) / 1e9);
            continue;
        }
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            std::printf("  %s: not installed (scripts/bench installs it); comparison skipped\n",
                        name.constData());
            continue;
        }
        std::map<QString, double> totals;
        double seconds = 1e9;
        bool ok = true;
        for (int r = 0; r < std::min(rounds, 2) && ok; ++r)
            ok = runLedger(tool, journal, lines, totals, seconds);
        if (!ok) {
            std::printf("  %s: the run failed\n", name.constData());
            continue;
        }
        int differ = 0;
        std::map<QString, double> all = closing;
        for (const auto &[ac, v] : totals) all.try_emplace(ac, 0.0);
        for (const auto &[ac, v] : all) {
            const auto it = totals.find(ac);
            const double theirs = it == totals.end() ? 0 : it->second;
            if (std::abs(closing[ac] - theirs) > 0.0005)
                ++differ;
        }
        const QByteArray what = "trial balance vs " + name;
        std::printf(
            "  %-28s program %7.3f s  %s -f <file> balance %7.3f s  ratio %.2f (whole processes %.2f)\n",
            what.constData(), res.tbProgram.wall, name.constData(), seconds, res.tbProgram.wall / seconds,
            whole / seconds);
        std::printf("    %zu accounts with a balance; %d differ between the two\n", all.size(), differ);
    }
    if (!keep)
        QFile::remove(journal);

    // Ledger of one customer.
    Timing lp, lb;
    LedgerResult lr;
    QList<BareLedgerRow> bl;
    const QList<QPair<QString, QString>> account{{kCustomer, QStringLiteral("CUSTOMER 5")}};
    const auto programLedger = [&] {
        DbTransaction tr(db, {DbIsolation::Snapshot, true});
        LedgerOptions o{.fromDate = kStart, .toDate = kEnd, .hideZero = false};
        lr = BuildLedgerPortrait(tr, year, account, o);
    };
    const auto bareLedgerRun = [&] { bl = bareLedger(db, kCustomer); };
    // The company was opened again after the whole processes, so the page cache is empty, and the rows of
    // one customer fit in it: the first run of a pair would read them all from the file and the second
    // none (at one round, the program's run twice the baseline's). One untimed run of each fills it.
    programLedger();
    bareLedgerRun();
    pairs(rounds, lp, lb, programLedger, bareLedgerRun);
    const bool sameLedger =
        lr.rows.size() == bl.size() + 2 &&
        std::abs(lr.rows.last().Balance - (bl.isEmpty() ? 0 : bl.last().balance)) < 0.0005;
    printPair("ledger of one customer", lp, lb);
    std::printf("    %lld rows, closing %.3f; %s the baseline\n", static_cast<long long>(bl.size()),
                lr.rows.last().Balance, sameLedger ? "agrees with" : "DIFFERS from");

    // Balance list of the receivables.
    Timing pp, bScan, bIndex;
    QList<BalanceRow> prog, scan, byIndex;
    pairs(
        rounds, pp, bScan, [&] { prog = programBalanceList(db); },
        [&] { scan = bareBalanceList(db, false); });
    Timing unused;
    pairs(
        rounds, unused, bIndex, [&] { prog = programBalanceList(db); },
        [&] { byIndex = bareBalanceList(db, true); });
    pp.wall = std::min(pp.wall, unused.wall);
    pp.cpu = std::min(pp.cpu, unused.cpu);
    const Timing &best = bScan.wall <= bIndex.wall ? bScan : bIndex;
    auto same = [](const QList<BalanceRow> &a, const QList<BalanceRow> &b) {
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i)
            if (a[i].ac != b[i].ac || std::abs(a[i].balance - b[i].balance) > 0.0005)
                return false;
        return true;
    };
    printPair("balance list (receivables)", pp, best);
    std::printf("    %lld accounts; baseline %s (scan %.3f s, by account %.3f s); %s the baseline\n",
                static_cast<long long>(prog.size()), bScan.wall <= bIndex.wall ? "scan" : "by account",
                bScan.wall, bIndex.wall,
                same(prog, scan) && same(prog, byIndex) ? "agrees with" : "DIFFERS from");
    db.close();
    if (!keep)
        QFile::remove(path);
    std::fflush(stdout);
    return res;
}

}  // namespace

int main(int argc, char **argv) {
    const qint64 atMain = monotonicNs();
    QCoreApplication app(argc, argv);
    if (argc == 4 && app.arguments()[1] == QLatin1String("--trial-balance-of"))
        return printTrialBalanceOf(app.arguments()[2], app.arguments()[3].toLongLong(), atMain,
                                   monotonicNs());
    QList<int> sizes{100000, 1000000};
    RunOptions o;
    QString keepDir;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--reuse"))
            o.reuse = true;
        if (i + 1 == args.size())
            break;
        if (args[i] == QLatin1String("--lines")) {
            sizes.clear();
            for (const QString &s : args[i + 1].split(QLatin1Char(','))) sizes.append(s.toInt());
        } else if (args[i] == QLatin1String("--rounds")) {
            o.rounds = std::max(1, args[i + 1].toInt());
        } else if (args[i] == QLatin1String("--keep")) {
            keepDir = args[i + 1];
        } else if (args[i] == QLatin1String("--ledger-up-to")) {
            o.ledgerUpTo = args[i + 1].toInt();
        }
    }
    o.keep = !keepDir.isEmpty();
    o.reuse = o.reuse && o.keep;
    o.folder = o.keep ? keepDir
                      : QDir::tempPath() + QStringLiteral("/trial_balance-") +
                            QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(o.folder);
    int rc = 0;
    try {
        std::printf("page cache: %d pages\n", DbConnectParams::kDefaultPageBuffers);
        QList<SizeResult> results;
        for (int n : sizes) results.append(runSize(n, o));
        const SizeResult &small = results.first(), &large = results.last();
        if (results.size() > 1) {
            const double perSmall = small.tbProgram.wall / small.lines,
                         perLarge = large.tbProgram.wall / large.lines;
            std::printf(
                "trial balance cost per line: %.3f us at %d lines, %.3f us at %d lines; growth %.2f\n",
                perSmall * 1e6, small.lines, perLarge * 1e6, large.lines, perLarge / perSmall);
        }
        std::printf("ratio: %.2f\n", large.tbProgram.wall / large.tbBaseline.wall);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "trial_balance: %s\n", e.what());
        rc = 1;
    }
    if (!o.keep)
        QDir(o.folder).removeRecursively();
    return rc;
}
