#include "reports/finance/rules/BalanceCore.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

const QString kActive = QStringLiteral("H.TRAN_STATUS IS DISTINCT FROM 'C'");

QDateTime dayStart(const QDate &d) {
    return QDateTime(d, QTime(0, 0));
}

// Conditions and values of a movement filter. The texts are fixed; only values are bound.
struct FilterSql {
    QString lineWhere, headWhere;
    QVariantHash values;
    bool headersExcluded = false;
};

FilterSql filterSql(const MovementFilter &f, const QString &account) {
    FilterSql s;
    if (!f.deptCode.isEmpty()) {
        s.lineWhere += QStringLiteral(" AND D.DEPTCODE = :DEPTCODE");
        s.headWhere += QStringLiteral(" AND H.DEPTCODE = :DEPTCODE");
        s.values.insert(QStringLiteral("DEPTCODE"), f.deptCode);
    }
    if (!f.jobNo.isEmpty()) {
        s.lineWhere += QStringLiteral(" AND D.JOB_NO = :JOB_NO");
        s.headersExcluded = true;
        s.values.insert(QStringLiteral("JOB_NO"), f.jobNo);
    }
    if (!f.branchCode.isEmpty()) {
        s.lineWhere += QStringLiteral(" AND H.BRANCH_CODE = :BRANCH_CODE");
        s.headWhere += QStringLiteral(" AND H.BRANCH_CODE = :BRANCH_CODE");
        s.values.insert(QStringLiteral("BRANCH_CODE"), f.branchCode);
    }
    if (!account.isEmpty()) {
        s.lineWhere += QStringLiteral(" AND D.AC_CODE = :AC_CODE");
        s.values.insert(QStringLiteral("AC_CODE"), account);
    }
    return s;
}

void bindAll(DbStatement &st, const QVariantHash &values) {
    for (auto it = values.begin(); it != values.end(); ++it)
        if (st.hasParam(it.key()))
            st.setParam(it.key(), it.value());
}

// Access paths, chosen here rather than by the optimizer (a company's index statistics are those of its
// empty tables). Every account under a filter (unfiltered: addVoucherSides): the headers of the range by
// the voucher-date index (a bitmap, so the rows are read in storage order), each one's lines by the
// primary key, then one sort by account; walking TRANDET in account order instead reads its pages at
// random, once per line. One account: its lines by the account index (all years; the header gives the
// date), its header side by account and date.
const char *const kLinesPlanAll = " PLAN SORT (JOIN (H INDEX (TRANHEAD_VDATE), D INDEX (TRANDETPRIMARYKEY)))";
const char *const kLinesPlanAccount =
    " PLAN SORT (JOIN (D INDEX (TRANDET_IDX1), H INDEX (TRANHEADPRIMARYKEY)))";
const char *const kHeadsPlanAll = " PLAN (H INDEX (TRANHEAD_VDATE))";
const char *const kHeadsPlanAccount = " PLAN (H INDEX (TRANHEAD_ACCODE))";

// The account as the group key: its bytes, which the sort compares as they stand, where the column's
// UTF8 text would be made into a collation key for every row (a third of the grouping's cost). Every
// eight-character code fits.
QString accountKey(const char *column) {
    return QStringLiteral("CAST(%1 AS VARCHAR(32) CHARACTER SET OCTETS)").arg(QLatin1String(column));
}

// The side column as stored: 'D' is a debit, anything else (NULL too) a credit, as IIF(DR_CR = 'D', ...)
// tells them.
bool isDebit(const DbStatement &st, int column) {
    return st.utf8Value(column) == QByteArrayView("D");
}

QString accountOf(const DbStatement &st) {
    return QString::fromUtf8(st.value(0).toByteArray());
}

// The header discounts no line carries: debits of the sales-discount account, credits of the
// purchase-discount account.
void addDiscounts(const DefaultAccounts &defaults, const QString &account, double discDebit,
                  double discCredit, QHash<QString, DebitCredit> &out) {
    if (discDebit != 0 && !defaults.salesDiscAcCode.isEmpty() &&
        (account.isEmpty() || account == defaults.salesDiscAcCode))
        out[defaults.salesDiscAcCode].debit += discDebit;
    if (discCredit != 0 && !defaults.purchDiscAcCode.isEmpty() &&
        (account.isEmpty() || account == defaults.purchDiscAcCode))
        out[defaults.purchDiscAcCode].credit += discCredit;
}

// Every account, unfiltered, in two reads and no join or sort in the engine: the range's headers by the
// voucher-date index (in storage order), then, for each voucher code, the lines of the numbers those
// headers span by the primary key (index ranges, in storage order); a line whose header is not among the
// range's is passed over. Here the sides of each account are added up, and each discounted header's
// discount is tested as HeaderDiscountOffTheLines tests it, on the same values (in the voucher's currency,
// to half the discount), once its lines are in. The engine's join looks each header's lines up through
// the index from its root, and its grouping sorts every line; both cost more than the rows' way here. The
// columns come as stored (an expression costs the engine more per row than the same test here): a NULL
// amount is 0, as COALESCE makes it; a NULL rate leaves a header discount out, as the engine's SUM does; a
// side other than 'D' (NULL too) is a credit.
void addVoucherSides(DbTransaction &tr, const QDateTime &from, const QDateTime &toExclusive,
                     QHash<QString, DebitCredit> &out, double &discDebit, double &discCredit) {
    struct Header {
        qint64 no;
        int discounted;  // index into `discounts`, -1 without a discount
        bool rated;
        double rate;
    };
    struct Discounted {
        bool debit;
        double amount, header, lines;  // in the voucher's currency; header and lines signed
    };
    std::map<qint64, std::vector<Header>> byCode;
    std::vector<Discounted> discounts;
    QHash<QByteArray, DebitCredit> sides;  // by the account's bytes, made text once at the end
    // The account of the row's column: looked up by its bytes where the row has them, copied once.
    auto sideOf = [&sides](const DbStatement &st, int column) -> DebitCredit & {
        const QByteArrayView key = st.utf8Value(column);
        const auto it = sides.find(QByteArray::fromRawData(key.data(), key.size()));
        return it != sides.end() ? *it : sides[key.toByteArray()];
    };
    {
        DbStatement st(tr, QStringLiteral("SELECT H.TRAN_CODE, H.TRAN_NO, H.AC_CODE, H.DR_CR, H.FC_AMOUNT, "
                                          "H.DISC_FC_AMOUNT, H.CONV_RATE, H.AMOUNT, H.DISC_AMOUNT "
                                          "FROM TRANHEAD H "
                                          "WHERE H.VOUCHER_DATE >= :FROM_TS AND H.VOUCHER_DATE < :TO_TS AND "
                                          "H.TRAN_CODE <> 0 AND ") +
                               kActive + QLatin1String(kHeadsPlanAll));
        st.setParam(QStringLiteral("FROM_TS"), from);
        st.setParam(QStringLiteral("TO_TS"), toExclusive);
        st.execute();
        while (st.next()) {
            const qint64 code = st.scaledValue(0);
            const bool debit = isDebit(st, 3), rated = !st.isNull(6);
            const double rate = st.doubleValue(6), discount = st.doubleValue(5);
            const double fc = code == 5 || code == 7 ? 0 : st.doubleValue(4) - discount;
            DebitCredit &dc = sideOf(st, 2);
            if (code != 5 && code != 7)
                (debit ? dc.debit : dc.credit) += st.doubleValue(7) - st.doubleValue(8);
            int discounted = -1;
            if (discount != 0) {
                discounted = int(discounts.size());
                discounts.push_back({debit, discount, fc * (debit ? 1 : -1), 0});
            }
            byCode[code].push_back({st.scaledValue(1), discounted, rated, rate});
        }
    }
    DbStatement st(
        tr, QStringLiteral(
                "SELECT D.TRAN_NO, D.AC_CODE, D.DR_CR, D.FC_AMOUNT, D.DISC_FC_AMOUNT, "
                "D.AMOUNT, D.DISC_AMOUNT FROM TRANDET D WHERE D.TRAN_CODE = :TRAN_CODE AND D.TRAN_NO >= :LO "
                "AND D.TRAN_NO <= :HI PLAN (D INDEX (TRANDETPRIMARYKEY))"));
    // A gap wider than this between two numbers of a code ends a span: a voucher back-dated by years
    // does not bring in the lines of every number since.
    constexpr qint64 kWidestGap = 64;
    for (auto &[code, headers] : byCode) {
        std::sort(headers.begin(), headers.end(),
                  [](const Header &a, const Header &b) { return a.no < b.no; });
        st.setParam(QStringLiteral("TRAN_CODE"), code);
        for (auto first = headers.cbegin(); first != headers.cend();) {
            auto last = first;
            while (last + 1 != headers.cend() && (last + 1)->no - last->no <= kWidestGap) ++last;
            const auto end = last + 1;
            st.setParam(QStringLiteral("LO"), first->no);
            st.setParam(QStringLiteral("HI"), last->no);
            st.execute();
            while (st.next()) {
                const qint64 no = st.scaledValue(0);
                const auto h =
                    std::lower_bound(first, end, no, [](const Header &x, qint64 n) { return x.no < n; });
                if (h == end || h->no != no)
                    continue;  // another range's voucher, or a cancelled one
                const bool debit = isDebit(st, 2);
                DebitCredit &dc = sideOf(st, 1);
                (debit ? dc.debit : dc.credit) += st.doubleValue(5) - st.doubleValue(6);
                if (h->discounted >= 0)  // weighed in the voucher's currency
                    discounts[size_t(h->discounted)].lines +=
                        (st.doubleValue(3) - st.doubleValue(4)) * (debit ? 1 : -1);
            }
            first = end;
        }
    }
    for (const auto &[code, headers] : byCode)
        for (const Header &h : headers) {
            if (h.discounted < 0 || !h.rated)
                continue;
            const Discounted &d = discounts[size_t(h.discounted)];
            if (2 * std::abs(d.header + d.lines) > std::abs(d.amount))
                (d.debit ? discDebit : discCredit) += d.amount * h.rate;
        }
    for (auto it = sides.cbegin(); it != sides.cend(); ++it) {
        DebitCredit &dc = out[QString::fromUtf8(it.key())];
        dc.debit += it.value().debit;
        dc.credit += it.value().credit;
    }
}

// Movements and discounts with from <= VOUCHER_DATE < toExclusive (timestamps at midnight, so the
// voucher-date index serves both bounds).
void addMovements(DbTransaction &tr, const DefaultAccounts &defaults, const QDateTime &from,
                  const QDateTime &toExclusive, const MovementFilter &filter, const QString &account,
                  QHash<QString, DebitCredit> &out) {
    double discDebit = 0, discCredit = 0;
    if (account.isEmpty() && !filter.any()) {
        addVoucherSides(tr, from, toExclusive, out, discDebit, discCredit);
        addDiscounts(defaults, account, discDebit, discCredit, out);
        return;
    }
    const FilterSql fs = filterSql(filter, account);
    {
        DbStatement st(
            tr, QStringLiteral(
                    "SELECT %1, "
                    "SUM(IIF(D.DR_CR = 'D', COALESCE(D.AMOUNT, 0) - COALESCE(D.DISC_AMOUNT, 0), 0)), "
                    "SUM(IIF(D.DR_CR = 'D', 0, COALESCE(D.AMOUNT, 0) - COALESCE(D.DISC_AMOUNT, 0))) "
                    "FROM TRANHEAD H JOIN TRANDET D ON D.TRAN_CODE = H.TRAN_CODE AND D.TRAN_NO = H.TRAN_NO "
                    "WHERE H.VOUCHER_DATE >= :FROM_TS AND H.VOUCHER_DATE < :TO_TS AND H.TRAN_CODE <> 0 AND ")
                        .arg(accountKey("D.AC_CODE")) +
                    kActive + fs.lineWhere + QStringLiteral(" GROUP BY 1") +
                    QLatin1String(account.isEmpty() ? kLinesPlanAll : kLinesPlanAccount));
        st.setParam(QStringLiteral("FROM_TS"), from);
        st.setParam(QStringLiteral("TO_TS"), toExclusive);
        bindAll(st, fs.values);
        st.execute();
        while (st.next()) {
            DebitCredit &dc = out[accountOf(st)];
            dc.debit += st.value(1).toDouble();
            dc.credit += st.value(2).toDouble();
        }
    }
    if (fs.headersExcluded)
        return;
    // The header sides by account and side. Every account: the header discounts no line carries (on the
    // discount accounts) summed in the same pass over the range's headers; one account: its headers by
    // the account index, and the discounts apart when it is a discount account. The values are made as the
    // headers are read, in storage order, and grouped after: grouped first, the test of a header's lines
    // would run in account order and read the lines' pages at random.
    const bool oneAccount = !account.isEmpty();
    const QString discountOffTheLines =
        QStringLiteral("COALESCE(H.DISC_FC_AMOUNT, 0) <> 0 AND ") + HeaderDiscountOffTheLines();
    QString sql =
        QStringLiteral(
            "SELECT E.K, E.S, SUM(E.HV), SUM(E.DV) FROM (SELECT %1 AS K, IIF(H.DR_CR = 'D', 'D', "
            "'C') AS S, IIF(H.TRAN_CODE IN (5, 7), 0, COALESCE(H.AMOUNT, 0) - "
            "COALESCE(H.DISC_AMOUNT, 0)) AS HV, %2 AS DV "
            "FROM TRANHEAD H WHERE H.VOUCHER_DATE >= :FROM_TS AND H.VOUCHER_DATE < :TO_TS AND "
            "H.TRAN_CODE <> 0 AND ")
            .arg(
                accountKey("H.AC_CODE"),
                oneAccount
                    ? QStringLiteral("0")
                    : QStringLiteral("IIF(%1, H.DISC_FC_AMOUNT * H.CONV_RATE, 0)").arg(discountOffTheLines)) +
        kActive + fs.headWhere;
    if (oneAccount)
        sql += QStringLiteral(" AND H.AC_CODE = :AC_CODE");
    sql +=
        QLatin1String(oneAccount ? kHeadsPlanAccount : kHeadsPlanAll) + QStringLiteral(") E GROUP BY 1, 2");
    DbStatement st(tr, sql);
    st.setParam(QStringLiteral("FROM_TS"), from);
    st.setParam(QStringLiteral("TO_TS"), toExclusive);
    bindAll(st, fs.values);
    st.execute();
    while (st.next()) {
        const bool debit = st.value(1).toString() == QLatin1String("D");
        DebitCredit &dc = out[accountOf(st)];
        (debit ? dc.debit : dc.credit) += st.value(2).toDouble();
        (debit ? discDebit : discCredit) += st.value(3).toDouble();
    }
    st.close();
    const bool wantDiscounts =
        !oneAccount || account == defaults.salesDiscAcCode || account == defaults.purchDiscAcCode;
    if (!wantDiscounts)
        return;
    if (oneAccount) {
        DbStatement ds(tr,
                       QStringLiteral("SELECT SUM(IIF(H.DR_CR = 'D', H.DISC_FC_AMOUNT * H.CONV_RATE, 0)), "
                                      "SUM(IIF(H.DR_CR = 'D', 0, H.DISC_FC_AMOUNT * H.CONV_RATE)) "
                                      "FROM TRANHEAD H WHERE H.VOUCHER_DATE >= :FROM_TS AND H.VOUCHER_DATE < "
                                      ":TO_TS AND H.TRAN_CODE <> 0 AND ") +
                           kActive + fs.headWhere + QStringLiteral(" AND ") + discountOffTheLines +
                           QLatin1String(" PLAN (H INDEX (TRANHEAD_VDATE))"));
        ds.setParam(QStringLiteral("FROM_TS"), from);
        ds.setParam(QStringLiteral("TO_TS"), toExclusive);
        bindAll(ds, fs.values);
        ds.execute();
        if (ds.next()) {
            discDebit = ds.value(0).toDouble();
            discCredit = ds.value(1).toDouble();
        }
        ds.close();
    }
    // A department's share of a sales document's discount that its header keeps: the document's discount
    // percentage of the department's sales lines.
    if (!filter.deptCode.isEmpty()) {
        DbStatement share(
            tr, QStringLiteral("SELECT SUM(D.AMOUNT * H.DISC_PERC / 100) FROM TRANHEAD H JOIN TRANDET D ON "
                               "D.TRAN_CODE = H.TRAN_CODE AND D.TRAN_NO = H.TRAN_NO WHERE H.VOUCHER_DATE >= "
                               ":FROM_TS AND H.VOUCHER_DATE < :TO_TS AND H.TRAN_CODE IN (1, 21, 22) AND "
                               "H.DR_CR = 'D' AND D.DR_CR = 'C' AND COALESCE(H.DISC_PERC, 0) > 0 AND "
                               "COALESCE(H.DISC_FC_AMOUNT, 0) <> 0 AND D.DEPTCODE = :DEPTCODE AND "
                               "H.DEPTCODE IS DISTINCT FROM :DEPTCODE AND ") +
                    kActive + QStringLiteral(" AND ") + HeaderDiscountOffTheLines());
        share.setParam(QStringLiteral("FROM_TS"), from);
        share.setParam(QStringLiteral("TO_TS"), toExclusive);
        bindAll(share, fs.values);
        share.execute();
        if (share.next())
            discDebit += share.value(0).toDouble();
    }
    addDiscounts(defaults, account, discDebit, discCredit, out);
}

// Carried balances of the years up to the open one: balance-sheet accounts keep theirs, profit-and-loss
// accounts hand theirs to the retained-earnings account (summed over all of them).
void addCarried(DbTransaction &tr, const FinYearContext &year, const DefaultAccounts &defaults,
                const QString &account, QHash<QString, double> &out) {
    const bool wantRetained = account.isEmpty() || account == defaults.plAcCode;
    QString sql = QStringLiteral(
        "SELECT B.AC_CODE, G1.PL_BS, "
        "SUM(IIF(B.FIN_YR_CODE < :FIN_YR_CODE, COALESCE(B.OP_AMOUNT, 0) + COALESCE(B.CUR_AMOUNT, 0), "
        "COALESCE(B.OP_AMOUNT, 0))) "
        "FROM ACBALANCE B "
        "LEFT JOIN ACMASTER M ON M.AC_CODE = B.AC_CODE "
        "LEFT JOIN ACLEVEL3 G3 ON G3.L3_CODE = M.PARENT_CODE "
        "LEFT JOIN ACLEVEL2 G2 ON G2.L2_CODE = G3.PARENT_CODE "
        "LEFT JOIN ACLEVE1 G1 ON G1.L1_CODE = G2.PARENT_CODE "
        "WHERE B.FIN_YR_CODE <= :FIN_YR_CODE");
    if (!wantRetained)
        sql += QStringLiteral(" AND B.AC_CODE = :AC_CODE");
    sql += QStringLiteral(" GROUP BY B.AC_CODE, G1.PL_BS");
    DbStatement st(tr, sql);
    st.setParam(QStringLiteral("FIN_YR_CODE"), year.finYrCode);
    if (!wantRetained)
        st.setParam(QStringLiteral("AC_CODE"), account);
    st.execute();
    double retained = 0;
    while (st.next()) {
        const QString ac = st.value(0).toString();
        const double v = st.value(2).toDouble();
        if (st.value(1).toString() == QLatin1String("P"))
            retained += v;
        else if (account.isEmpty() || ac == account)
            out[ac] += v;
    }
    if (!wantRetained)
        return;
    if (!defaults.plAcCode.isEmpty())
        out[defaults.plAcCode] += retained;
}

}  // namespace

QString HeaderDiscountOffTheLines() {
    return QStringLiteral(
        "2 * ABS(IIF(H.TRAN_CODE IN (5, 7), 0, (COALESCE(H.FC_AMOUNT, 0) - COALESCE(H.DISC_FC_AMOUNT, 0)) * "
        "IIF(H.DR_CR = 'D', 1, -1)) + COALESCE((SELECT SUM((COALESCE(L.FC_AMOUNT, 0) - "
        "COALESCE(L.DISC_FC_AMOUNT, 0)) * IIF(L.DR_CR = 'D', 1, -1)) FROM TRANDET L "
        "WHERE L.TRAN_CODE = H.TRAN_CODE AND L.TRAN_NO = H.TRAN_NO), 0)) > ABS(COALESCE(H.DISC_FC_AMOUNT, "
        "0))");
}

DefaultAccounts LoadDefaultAccounts(DbTransaction &tr) {
    DbStatement st(tr, QStringLiteral("SELECT FIRST 1 PL_ACCODE, SALES_DISC_ACCODE, PURCH_DISC_ACCODE, "
                                      "ROUNDING_DIFF_ACCODE, PDC_ACCODE FROM DEFA_AC"));
    st.execute();
    DefaultAccounts d;
    if (st.next()) {
        d.plAcCode = st.value(0).toString().trimmed();
        d.salesDiscAcCode = st.value(1).toString().trimmed();
        d.purchDiscAcCode = st.value(2).toString().trimmed();
        d.roundingDiffAcCode = st.value(3).toString().trimmed();
        d.pdcAcCode = st.value(4).toString().trimmed();
    }
    st.close();
    return d;
}

FinYearContext LoadFinYear(DbTransaction &tr, int finYrCode) {
    DbStatement st(tr, QStringLiteral("SELECT MIN(CAST(START_DATE AS DATE)), MAX(CAST(END_DATE AS DATE)) "
                                      "FROM PERIODS WHERE FIN_YR_CODE = :Y"));
    st.setParam(QStringLiteral("Y"), finYrCode);
    st.execute();
    FinYearContext y;
    if (st.next() && !st.isNull(0)) {
        y.finYrCode = finYrCode;
        y.startDate = st.value(0).toDate();
        y.endDate = st.value(1).toDate();
    }
    st.close();
    return y;
}

QHash<QString, DebitCredit> PeriodMovements(DbTransaction &tr, const DefaultAccounts &defaults,
                                            const QDate &from, const QDate &to,
                                            const MovementFilter &filter) {
    QHash<QString, DebitCredit> out;
    if (from.isValid() && to.isValid() && from <= to)
        addMovements(tr, defaults, dayStart(from), dayStart(to.addDays(1)), filter, {}, out);
    return out;
}

QHash<QString, double> OpeningBalances(DbTransaction &tr, const FinYearContext &year,
                                       const DefaultAccounts &defaults, const QDate &asOn,
                                       const MovementFilter &filter, const QString &accountFilter) {
    QHash<QString, double> out;
    addCarried(tr, year, defaults, accountFilter, out);
    if (asOn > year.startDate) {
        QHash<QString, DebitCredit> moves;
        addMovements(tr, defaults, dayStart(year.startDate), dayStart(asOn), filter, accountFilter, moves);
        for (auto it = moves.cbegin(); it != moves.cend(); ++it) out[it.key()] += it.value().net();
    }
    return out;
}

double RetainedEarningsBroughtForward(DbTransaction &tr, const FinYearContext &year,
                                      const DefaultAccounts &defaults) {
    if (defaults.plAcCode.isEmpty())
        return 0;
    QHash<QString, double> out;
    addCarried(tr, year, defaults, defaults.plAcCode, out);
    return out.value(defaults.plAcCode);
}
