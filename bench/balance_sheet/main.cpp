// The balance sheet and the profit and loss statement against plain SQL for the same sums.
//
// Workload, for each size N (default 1,000,000 voucher lines, --lines a,b,...): the benchmark company of
// bench/common/LedgerCompany.h (one year, 200 accounts, invoices, receipts, journals and payments with
// discounts, dollars, cancelled and back-dated vouchers) laid out by the shipped schedules.
//
// Figure, the best of --rounds runs with the program and its baseline alternating in pairs: the balance
// sheet as on the year end and the profit and loss statement of the year (BuildBalanceSheet and
// BuildProfitLoss in one snapshot) against two plain statements summing the same entries per level-3
// group: balance-sheet accounts with their carried balances up to the date, profit-and-loss accounts over
// the year (lines, header sides and header discounts, each grouped by account before the chart is joined).
// The figures are compared group by group and the statement's profit with the plain one. Ends with
// "ratio: <program / baseline>" at the largest size. --keep DIR keeps the databases there; with --reuse a
// database already kept for a size is measured as it stands.
#include "bench/common/LedgerCompany.h"
#include "platform/db/Database.h"
#include "reports/finance/rules/FinStatements.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUuid>

#include <cmath>
#include <cstdio>

namespace {

const QDate kStart(2026, 1, 1), kEnd(2026, 12, 31);
constexpr int kBalanceSheet = 5, kProfitLoss = 6;

// The signed sum of every entry per account (lines, header sides, header discounts) dated before
// toExclusive, as a derived table grouped by account.
QString movementsByAccount() {
    return QStringLiteral(
        "SELECT E.AC_CODE, SUM(E.NET) AS NET FROM ("
        " SELECT D.AC_CODE AS AC_CODE, (COALESCE(D.FC_AMOUNT, 0) - COALESCE(D.DISC_FC_AMOUNT, 0)) * "
        "H.CONV_RATE "
        "  * IIF(D.DR_CR = 'D', 1, -1) AS NET "
        " FROM TRANHEAD H JOIN TRANDET D ON D.TRAN_CODE = H.TRAN_CODE AND D.TRAN_NO = H.TRAN_NO "
        " WHERE H.VOUCHER_DATE >= :F AND H.VOUCHER_DATE < :T AND H.TRAN_CODE <> 0 "
        "  AND H.TRAN_STATUS IS DISTINCT FROM 'C' "
        " PLAN JOIN (H INDEX (TRANHEAD_VDATE), D INDEX (TRANDETPRIMARYKEY)) "
        " UNION ALL "
        " SELECT H.AC_CODE, (COALESCE(H.FC_AMOUNT, 0) - COALESCE(H.DISC_FC_AMOUNT, 0)) * H.CONV_RATE "
        "  * IIF(H.DR_CR = 'D', 1, -1) FROM TRANHEAD H "
        " WHERE H.VOUCHER_DATE >= :F AND H.VOUCHER_DATE < :T AND H.TRAN_CODE NOT IN (0, 5, 7) "
        "  AND H.TRAN_STATUS IS DISTINCT FROM 'C' "
        " PLAN (H INDEX (TRANHEAD_VDATE)) "
        " UNION ALL "
        " SELECT IIF(H.DR_CR = 'D', CAST(:SDISC AS VARCHAR(8)), CAST(:PDISC AS VARCHAR(8))), "
        "  H.DISC_FC_AMOUNT * H.CONV_RATE * IIF(H.DR_CR = 'D', 1, -1) FROM TRANHEAD H "
        " WHERE H.VOUCHER_DATE >= :F AND H.VOUCHER_DATE < :T AND H.TRAN_CODE <> 0 "
        "  AND H.TRAN_STATUS IS DISTINCT FROM 'C' AND H.DISC_FC_AMOUNT <> 0 "
        " PLAN (H INDEX (TRANHEAD_VDATE))"
        ") E GROUP BY E.AC_CODE");
}

struct Bare {
    QHash<QString, double> balanceSheet;  // per level-3 group, as on the date
    QHash<QString, double> profitLoss;    // per level-3 group, over the year
    double profit = 0;
};

Bare bare(DbConnection &db, const DefaultAccounts &defaults) {
    DbTransaction tr(db, {DbIsolation::Snapshot, true});
    Bare out;
    const QString chart = QStringLiteral(
        " JOIN ACMASTER M ON M.AC_CODE = X.AC_CODE JOIN ACLEVEL3 G3 ON G3.L3_CODE = M.PARENT_CODE "
        "JOIN ACLEVEL2 G2 ON G2.L2_CODE = G3.PARENT_CODE JOIN ACLEVE1 G1 ON G1.L1_CODE = G2.PARENT_CODE ");
    auto bind = [&](DbStatement &st) {
        st.setParam(QStringLiteral("F"), QDateTime(kStart, QTime(0, 0)));
        st.setParam(QStringLiteral("T"), QDateTime(kEnd.addDays(1), QTime(0, 0)));
        st.setParam(QStringLiteral("SDISC"), defaults.salesDiscAcCode);
        st.setParam(QStringLiteral("PDISC"), defaults.purchDiscAcCode);
    };
    {
        // Balance-sheet groups: the year's opening entries and every movement up to the date.
        DbStatement st(tr,
                       QStringLiteral("SELECT G3.L3_CODE, SUM(X.NET) FROM (") + movementsByAccount() +
                           QStringLiteral(" UNION ALL SELECT B.AC_CODE, SUM(B.OP_AMOUNT) FROM ACBALANCE B "
                                          "WHERE B.FIN_YR_CODE = 1 GROUP BY B.AC_CODE) X") +
                           chart + QStringLiteral("WHERE G1.PL_BS = 'B' GROUP BY G3.L3_CODE"));
        bind(st);
        st.execute();
        while (st.next()) out.balanceSheet.insert(st.value(0).toString(), st.value(1).toDouble());
    }
    DbStatement st(tr, QStringLiteral("SELECT G3.L3_CODE, SUM(X.NET) FROM (") + movementsByAccount() +
                           QStringLiteral(") X") + chart +
                           QStringLiteral("WHERE G1.PL_BS = 'P' GROUP BY G3.L3_CODE"));
    bind(st);
    st.execute();
    while (st.next()) {
        out.profitLoss.insert(st.value(0).toString(), st.value(1).toDouble());
        out.profit += st.value(1).toDouble();
    }
    return out;
}

struct SizeResult {
    int lines = 0;
    Timing program, baseline;
    int mismatches = 0;
};

SizeResult runSize(int lines, int rounds, const QString &folder, bool reuse) {
    const QString path = folder + QStringLiteral("/bs-%1.fdb").arg(lines);
    if (reuse && QFile::exists(path)) {
        std::printf("%d voucher lines: the kept company %s\n", lines, qPrintable(path));
    } else {
        QFile::remove(path);
        QElapsedTimer load;
        load.start();
        buildCompany(path, lines);
        std::printf("%d voucher lines: company made in %.1f s\n", lines, double(load.elapsed()) / 1000.0);
    }
    std::fflush(stdout);
    DbConnectParams params;
    params.database = path;
    DbConnection db;
    db.open(params);
    const FinYearContext year{1, kStart, kEnd};
    DefaultAccounts defaults;
    {
        DbTransaction tr(db, {DbIsolation::Snapshot, true});
        defaults = LoadDefaultAccounts(tr);
    }
    SizeResult res;
    res.lines = lines;
    BalanceSheetResult bs;
    ProfitLossResult pl;
    Bare b;
    pairs(
        rounds, res.program, res.baseline,
        [&] {
            DbTransaction tr(db, {DbIsolation::Snapshot, true});
            bs = BuildBalanceSheet(tr, year, {.finSchKey = kBalanceSheet, .asOn = kEnd, .decimals = 2});
            pl = BuildProfitLoss(tr, year, {.finSchKey = kProfitLoss, .fromDate = kStart, .toDate = kEnd});
        },
        [&] { b = bare(db, defaults); });
    // Group by group, to the cent the lines are rounded to; the retained-earnings line also holds the
    // rounding the sheet puts on it.
    auto differ = [](double a, double c, double tolerance) { return std::fabs(a - c) > tolerance; };
    for (const ScheduleLine &l : bs.lines) {
        if (l.PARENT_CODE == QLatin1String("9"))
            continue;
        const double tolerance =
            l.L3_NAME == BsRetainedEarnings ? 0.0051 + std::fabs(bs.residue.toDouble()) : 0.0051;
        if (differ(l.OPBAL.toDouble(), b.balanceSheet.value(l.PARENT_CODE), tolerance)) {
            ++res.mismatches;
            std::printf("  balance sheet %s: program %.4f, plain %.4f\n", qPrintable(l.PARENT_CODE),
                        l.OPBAL.toDouble(), b.balanceSheet.value(l.PARENT_CODE));
        }
    }
    QHash<QString, double> plByGroup;
    // The statement shows the sales discount under the sales group; the chart keeps it in its own.
    for (const StatementAccount &a : pl.accounts)
        plByGroup[a.AC_CODE == defaults.salesDiscAcCode ? a.AC_CODE.left(4) : a.PARENT_CODE] +=
            a.OPBAL.toDouble();
    for (auto it = b.profitLoss.cbegin(); it != b.profitLoss.cend(); ++it) {
        if (differ(plByGroup.value(it.key()), it.value(), 0.005)) {
            ++res.mismatches;
            std::printf("  profit and loss %s: program %.4f, plain %.4f\n", qPrintable(it.key()),
                        plByGroup.value(it.key()), it.value());
        }
    }
    if (differ(pl.net.toDouble(), b.profit, 0.005) || differ(bs.currentProfit.toDouble(), b.profit, 0.005)) {
        ++res.mismatches;
        std::printf("  profit: statement %.4f, balance sheet %.4f, plain %.4f\n", pl.net.toDouble(),
                    bs.currentProfit.toDouble(), b.profit);
    }
    std::printf("  balance sheet lines %lld, total %.4f, residue %.4f; profit %.4f\n",
                static_cast<long long>(bs.lines.size()), bs.total.toDouble(), bs.residue.toDouble(),
                pl.net.toDouble());
    printPair("balance sheet + P&L", res.program, res.baseline);
    std::printf("  groups compared: %lld balance-sheet, %lld profit-and-loss; differing: %d\n",
                static_cast<long long>(b.balanceSheet.size()), static_cast<long long>(b.profitLoss.size()),
                res.mismatches);
    std::fflush(stdout);
    db.close();
    return res;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QList<int> sizes{1000000};
    int rounds = 3;
    bool reuse = false;
    QString keepDir;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--reuse"))
            reuse = true;
        if (i + 1 == args.size())
            break;
        if (args[i] == QLatin1String("--lines")) {
            sizes.clear();
            for (const QString &s : args[i + 1].split(QLatin1Char(','))) sizes.append(s.toInt());
        } else if (args[i] == QLatin1String("--rounds")) {
            rounds = std::max(1, args[i + 1].toInt());
        } else if (args[i] == QLatin1String("--keep")) {
            keepDir = args[i + 1];
        }
    }
    const bool keep = !keepDir.isEmpty();
    const QString folder = keep ? keepDir
                                : QDir::tempPath() + QStringLiteral("/balance_sheet-") +
                                      QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(folder);
    int rc = 0;
    try {
        QList<SizeResult> results;
        for (int n : sizes) results.append(runSize(n, rounds, folder, reuse && keep));
        const SizeResult &large = results.last();
        if (large.mismatches)
            rc = 1;
        std::printf("ratio: %.2f\n", large.program.wall / large.baseline.wall);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "balance_sheet: %s\n", e.what());
        rc = 1;
    }
    if (!keep)
        QDir(folder).removeRecursively();
    return rc;
}
