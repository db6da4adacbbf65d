/*
 * Builds the list of vouchers of one transaction kind, with an optional per-account summary, and
 * supplies the choices and field names that go with it. BuildTranList assembles one WHERE text and
 * one table of values, runs them against the voucher headers, the ledger lines or both, and sorts
 * the rows. The summary is a separate query with conditions of its own, completed by the header
 * discounts. readRow goes by the column positions of the select texts, and TranListValues by the
 * order of TranListFields, so each pair has to change together. ReadTranList and
 * ReadTranListChoices provide the transaction; the other readers work in the one they are given.
 */
#include "reports/finance/rules/TranListData.h"

#include "reports/finance/rules/BalanceCore.h"
#include "reports/finance/rules/FinRuleUtils.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/NumberFormats.h"

#include <algorithm>

// These constants have external linkage only because the included header declares them extern
// first; a const at namespace scope is otherwise private to its source file.
const QString TranListDatesMessage = QStringLiteral("Select both dates to continue.");
const QString TranListNumbersMessage = QStringLiteral("Select both voucher numbers to continue.");
const QString TranListNoRecordsMessage = QStringLiteral("Sorry !!! No Records Found.");

QList<TransactionKind> LoadTransactionKinds(DbTransaction &tr, const QString &groupId) {
    // An empty group counts as the administrator and skips the rights check too. GROUPID is in the
    // text only for other groups, so the binding below repeats the same test.
    const bool admin = groupId.isEmpty() || groupId == QLatin1String("ADMINISTRATOR");
    QString sql = QStringLiteral(
        "SELECT C.TRAN_CODE, C.TRAN_ABBREV, C.TRAN_NAME_AC FROM TRANCTRL C "
        "WHERE C.ENABLED = 1 AND C.ISACTRAN = 1 AND COALESCE(C.TRAN_NAME_AC, '') <> '' "
        "AND C.TRAN_CODE NOT IN (8, 9)");
    // MOD keeps the last two digits of the form number, so a right on form 20000012 opens kind 12.
    // The view and the print right have to be set on the same RIGHTS row.
    if (!admin)
        sql += QStringLiteral(
            " AND EXISTS (SELECT 1 FROM RIGHTS R WHERE R.PKGCODE = 'AC' AND R.GROUPID = :GROUPID "
            "AND R.CANVIEW = 1 AND R.CANPRINT = 1 AND R.FORMNO > 20000000 "
            "AND MOD(R.FORMNO, 100) = C.TRAN_CODE)");
    sql += QStringLiteral(" ORDER BY C.TRAN_CODE");
    DbStatement st(tr, sql);
    if (!admin)
        st.setParam(QStringLiteral("GROUPID"), groupId);
    st.execute();
    QList<TransactionKind> out;
    while (st.next()) out.append({st.value(0).toInt(), st.value(1).toString(), st.value(2).toString()});
    return out;
}

// Only the pair in use is tested: the dates for a date range, the numbers for a number range,
// where 0 stands for a number not chosen. The order of the two ends is not checked; a reversed
// range passes and its conditions match no voucher.
QString CheckTranListSelection(const TranListOptions &o) {
    if (!o.byVoucherNo && (!o.fromDate.isValid() || !o.toDate.isValid()))
        return TranListDatesMessage;
    if (o.byVoucherNo && (o.fromNo == 0 || o.toNo == 0))
        return TranListNumbersMessage;
    return {};
}

namespace {

// Decides which source a Summary list reads: a kind in kLineKinds gives a row per ledger line, a
// kind in kHeaderKinds one row per voucher from its header. The two lists share no code, and a
// kind in neither, such as 6 or 20, yields no rows. Detail reads both sources and does not consult
// them.
const QList<int> kLineKinds{3, 4, 5, 7, 12, 16, 23};
const QList<int> kHeaderKinds{1, 2, 10, 11, 13, 14, 15, 17, 21, 22};
// Clears totalsShown for these kinds. It is independent of the two lists above: 5 is a line kind
// and is here as well.
const QList<int> kNoTotals{5, 6, 7, 20, 23, 41};

// The "Show" condition on a header.
QString showCondition(TranListShow show) {
    // The texts begin with AND and use the alias H, so they can only follow a WHERE over TRANHEAD
    // H. A null VERIFIED counts as unverified and a null PRINTCOUNT as not printed, so a header
    // with nulls still appears under one choice of each pair.
    switch (show) {
        case TranListShow::Verified:
            return QStringLiteral(" AND H.VERIFIED = 'Y'");
        case TranListShow::Unverified:
            return QStringLiteral(" AND (H.VERIFIED IS NULL OR H.VERIFIED <> 'Y')");
        case TranListShow::Printed:
            return QStringLiteral(" AND H.PRINTCOUNT > 0");
        case TranListShow::NotPrinted:
            return QStringLiteral(" AND COALESCE(H.PRINTCOUNT, 0) = 0");
        case TranListShow::All:
            break;
    }
    return {};
}

// Midnight at the start of the day. Date ranges run from ts(from) up to, but not including, ts(to
// + 1 day): for 1 to 31 March the upper bound is 1 April 00:00, so a voucher stamped 31 March
// 17:30 is kept.
QDateTime ts(const QDate &d) {
    return QDateTime(d, QTime(0, 0));
}

// Reads by position, so both selects of BuildTranList must give the same 18 columns in this order:
// eleven of their own, then those of kHeadCols from index 11. The amount is copied into dramt for
// side D and into cramt for any other side, a null one included.
TranListRow readRow(const DbStatement &st) {
    TranListRow r;
    r.tran_code = st.value(0).toInt();
    r.tran_no = st.value(1).toLongLong();
    r.voucher_no = st.value(2).toLongLong();
    r.voucher_date = st.value(3).toDate();
    r.ref_doc_no = st.value(4).toString();
    r.ac_code = st.value(5).toString();
    r.ac_name = st.value(6).toString();
    r.deptcode = st.value(7).toString();
    r.narration = st.value(8).toString();
    r.dr_cr = st.value(9).toString();
    r.amount = Currency::fromDouble(st.value(10).toDouble());
    r.salesman_code = st.value(11).toString();
    r.tran_status = st.value(12).toString();
    r.fin_yr_code = st.value(13).toInt();
    r.printcount = st.value(14).toInt();
    r.verified = st.value(15).toString();
    r.tran_abbrev = st.value(16).toString();
    r.tran_name_ac = st.value(17).toString();
    (r.dr_cr == QLatin1String("D") ? r.dramt : r.cramt) = r.amount;
    return r;
}

// Header columns after the row's own account, name, narration, side and amount.
const char *const kHeadCols =
    "H.SALESMAN_CODE, H.TRAN_STATUS, H.FIN_YR_CODE, H.PRINTCOUNT, H.VERIFIED, C.TRAN_ABBREV, C.TRAN_NAME_AC ";

// The rows in the order the options ask for; equal keys keep their order.
void sortRows(const TranListOptions &o, QList<TranListRow> &rows) {
    // Tuples compare field by field, so each case lists its keys by weight and fills unused slots
    // with equal values. By voucher date the voucher number is not a key: vouchers of one day go
    // by account, and full ties keep the query's order. By account code or name, the voucher
    // number comes before the date.
    auto key = [&o](const TranListRow &r) -> std::tuple<QString, qint64, QDate, QString, QString> {
        switch (o.sortBy) {
            case TranListSort::VoucherDate:
                return {QString(), 0, r.voucher_date, r.ac_code, r.ac_name};
            case TranListSort::AcCode:
                return {r.ac_code, r.voucher_no, r.voucher_date, r.ac_name, QString()};
            case TranListSort::AcName:
                return {r.ac_name, r.voucher_no, r.voucher_date, QString(), QString()};
            case TranListSort::VoucherNo:
                break;
        }
        return {QString(), r.voucher_no, r.voucher_date, r.ac_code, r.ac_name};
    };
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const TranListRow &a, const TranListRow &b) { return key(a) < key(b); });
}

// The kind's ledger entries of the date range (also when the list goes by numbers), per account and side,
// with the header discounts on the discount accounts.
void addAccountSummary(DbTransaction &tr, const TranListOptions &o, const QString &headAmount,
                       TranListResult &res) {
    const int code = o.kind.TRAN_CODE;
    // IS DISTINCT FROM lets a null status through, where a plain <> would drop it. The year, the
    // voucher numbers, the chosen account and showCancelled do not narrow this summary.
    QString cond = QStringLiteral(
        " WHERE H.TRAN_CODE = :TRAN_CODE AND H.VOUCHER_DATE >= :FROM_TS AND "
        "H.VOUCHER_DATE < :TO_TS AND H.TRAN_STATUS IS DISTINCT FROM 'C'");
    if (!o.salesmanCode.isEmpty())
        cond += QStringLiteral(" AND H.SALESMAN_CODE = :SALESMAN_CODE");
    cond += showCondition(o.show);
    // The department is matched on the record that carries the amount: the line's own for TRANDET,
    // the header's for TRANHEAD. The list itself tests the header's department only.
    const QString lineDept = o.deptCode.isEmpty() ? QString() : QStringLiteral(" AND D.DEPTCODE = :DEPTCODE");
    const QString headDept = o.deptCode.isEmpty() ? QString() : QStringLiteral(" AND H.DEPTCODE = :DEPTCODE");
    // Header entries and ledger lines are added up together, each net of its discount: an amount
    // of 100 with DISC_AMOUNT 10 counts as 90. For kinds 5 and 7 the first half returns nothing,
    // so their accounts come from the lines alone; for kind 0 the second half returns nothing.
    const QString sql = QStringLiteral(
                            "SELECT X.AC_CODE, M.AC_NAME, X.DR_CR, SUM(X.AMT) FROM ("
                            "SELECT H.AC_CODE, H.DR_CR, ") +
                        headAmount + QStringLiteral(" AS AMT FROM TRANHEAD H") + cond + headDept +
                        QStringLiteral(
                            " AND H.TRAN_CODE NOT IN (5, 7) UNION ALL "
                            "SELECT D.AC_CODE, D.DR_CR, COALESCE(D.AMOUNT, 0) - COALESCE(D.DISC_AMOUNT, 0) "
                            "FROM TRANHEAD H JOIN TRANDET D ON D.TRAN_CODE = H.TRAN_CODE AND "
                            "D.TRAN_NO = H.TRAN_NO") +
                        cond + QStringLiteral(" AND H.TRAN_CODE <> 0") + lineDept +
                        QStringLiteral(
                            ") X LEFT JOIN ACMASTER M ON M.AC_CODE = X.AC_CODE "
                            "GROUP BY X.AC_CODE, M.AC_NAME, X.DR_CR ORDER BY X.AC_CODE, M.AC_NAME, X.DR_CR");
    DbStatement st(tr, sql);
    // cond stands in both halves of the union, yet each name is bound once. The optional
    // parameters are bound under the same tests that put their names into the text, so the two
    // have to change together.
    st.setParam(QStringLiteral("TRAN_CODE"), code);
    st.setParam(QStringLiteral("FROM_TS"), ts(o.fromDate));
    st.setParam(QStringLiteral("TO_TS"), ts(o.toDate.addDays(1)));
    if (!o.salesmanCode.isEmpty())
        st.setParam(QStringLiteral("SALESMAN_CODE"), o.salesmanCode);
    if (!o.deptCode.isEmpty())
        st.setParam(QStringLiteral("DEPTCODE"), o.deptCode);
    st.execute();
    while (st.next()) {
        TranListSummaryRow r{st.value(0).toString(),
                             st.value(1).toString(),
                             st.value(2).toString(),
                             Currency::fromDouble(st.value(3).toDouble()),
                             {},
                             {}};
        (r.dr_cr == QLatin1String("D") ? r.dramt : r.cramt) = r.amount;
        res.summary.append(r);
    }
    st.close();
    const DefaultAccounts defaults = LoadDefaultAccounts(tr);
    // The first sum takes the discounts of debit headers, the second those of all others,
    // converted at the header's own rate: 10 at a rate of 3.5 counts as 35. Reusing cond and
    // headDept holds the discounts to the same dates, status, salesman and department as the
    // header entries above.
    DbStatement disc(
        tr, QStringLiteral("SELECT SUM(IIF(H.DR_CR = 'D', COALESCE(H.DISC_FC_AMOUNT, 0) * H.CONV_RATE, 0)), "
                           "SUM(IIF(H.DR_CR = 'D', 0, COALESCE(H.DISC_FC_AMOUNT, 0) * H.CONV_RATE)) "
                           "FROM TRANHEAD H") +
                cond + headDept + QStringLiteral(" AND ") + HeaderDiscountOffTheLines());
    disc.setParam(QStringLiteral("TRAN_CODE"), code);
    disc.setParam(QStringLiteral("FROM_TS"), ts(o.fromDate));
    disc.setParam(QStringLiteral("TO_TS"), ts(o.toDate.addDays(1)));
    if (!o.salesmanCode.isEmpty())
        disc.setParam(QStringLiteral("SALESMAN_CODE"), o.salesmanCode);
    if (!o.deptCode.isEmpty())
        disc.setParam(QStringLiteral("DEPTCODE"), o.deptCode);
    disc.execute();
    // An aggregate without GROUP BY returns one row even when no header matches; its null sums
    // read as 0.
    const double salesDisc = disc.next() ? disc.value(0).toDouble() : 0;
    const double purchDisc = disc.value(1).toDouble();
    disc.close();
    // Merges a discount into the row of the same account and side, or appends a new row. A debit
    // row of 200 that receives 35 becomes 235 in both amount and dramt. A zero discount or an
    // unset account adds nothing, and an appended row stands after the accounts the query has
    // ordered.
    auto addDiscount = [&](const QString &ac, double v, bool debit) {
        const Currency c = Currency::fromDouble(v);
        if (c == Currency() || ac.isEmpty())
            return;
        for (TranListSummaryRow &r : res.summary)
            if (r.ac_code == ac && r.dr_cr == (debit ? QLatin1String("D") : QLatin1String("C"))) {
                r.amount += c;
                (debit ? r.dramt : r.cramt) = r.amount;
                return;
            }
        DbStatement n(tr, QStringLiteral("SELECT AC_NAME FROM ACMASTER WHERE AC_CODE = :A"));
        n.setParam(QStringLiteral("A"), ac);
        n.execute();
        TranListSummaryRow r{ac,
                             n.next() ? n.value(0).toString() : QString(),
                             debit ? QStringLiteral("D") : QStringLiteral("C"),
                             c,
                             {},
                             {}};
        (debit ? r.dramt : r.cramt) = c;
        res.summary.append(r);
    };
    // Discounts of debit headers become a debit on the sales discount account, those of the other
    // headers a credit on the purchase discount account.
    addDiscount(defaults.salesDiscAcCode, salesDisc, true);
    addDiscount(defaults.purchDiscAcCode, purchDisc, false);
}
}  // namespace

// The header and the line select share one WHERE text, and values holds a value for each name used
// in it. Caption parts are added next to the condition they describe. Only rows is sorted by the
// user's choice; the lines of a Detail list stay in voucher and serial order.
TranListResult BuildTranList(DbTransaction &tr, const TranListOptions &o) {
    TranListResult res;
    const int code = o.kind.TRAN_CODE;
    // Conditions in their order; only values are bound.
    QString where = QStringLiteral(" WHERE H.TRAN_CODE = :TRAN_CODE AND H.FIN_YR_CODE = :FIN_YR_CODE");
    QVariantHash values{{QStringLiteral("TRAN_CODE"), code}, {QStringLiteral("FIN_YR_CODE"), o.finYrCode}};
    if (o.byVoucherNo) {
        where += QStringLiteral(" AND H.VOUCHER_NO >= :FROM_NO AND H.VOUCHER_NO <= :TO_NO");
        values.insert(QStringLiteral("FROM_NO"), o.fromNo);
        values.insert(QStringLiteral("TO_NO"), o.toNo);
        res.caption = QStringLiteral("From %1 to %2").arg(o.fromNo).arg(o.toNo);
    } else {
        where += QStringLiteral(" AND H.VOUCHER_DATE >= :FROM_TS AND H.VOUCHER_DATE < :TO_TS");
        values.insert(QStringLiteral("FROM_TS"), ts(o.fromDate));
        values.insert(QStringLiteral("TO_TS"), ts(o.toDate.addDays(1)));
        res.caption = QStringLiteral("From ") + o.fromDate.toString(QtShortDateFormat()) +
                      QStringLiteral(" to ") + o.toDate.toString(QtShortDateFormat());
    }
    const QString pad = o.detail ? QStringLiteral(" ") : QStringLiteral("  ");
    if (!o.salesmanCode.isEmpty()) {
        where += QStringLiteral(" AND H.SALESMAN_CODE = :SALESMAN_CODE");
        values.insert(QStringLiteral("SALESMAN_CODE"), o.salesmanCode);
        res.caption += pad + QStringLiteral("Salesman: ") + o.salesmanName;
    }
    QString deptWhere;
    if (!o.deptCode.isEmpty()) {
        where += QStringLiteral(" AND H.DEPTCODE = :DEPTCODE");
        values.insert(QStringLiteral("DEPTCODE"), o.deptCode);
        res.caption += pad + QStringLiteral("Department: ") + o.deptName;
    }
    // The value is stored here but the condition is added further down, because the account is
    // H.AC_CODE in the header select and D.AC_CODE in the line select.
    if (!o.acCode.isEmpty()) {
        values.insert(QStringLiteral("AC_CODE"), o.acCode);
        res.caption += QStringLiteral(" Account: ") + o.acName;
    }
    where += QStringLiteral(" AND H.TRAN_STATUS = :TRAN_STATUS");
    // The list takes exactly one status, unlike the account summary, which takes everything but C.
    values.insert(QStringLiteral("TRAN_STATUS"), o.showCancelled ? QStringLiteral("C") : QStringLiteral("A"));
    res.title = o.kind.TRAN_NAME_AC +
                (o.showCancelled ? QStringLiteral(" (Cancelled) List") : QStringLiteral(" List"));
    where += showCondition(o.show);
    res.totalsShown = !kNoTotals.contains(code);

    // Binds just the names the statement contains: values may hold AC_CODE while the line select
    // of a Detail list has no such parameter.
    auto run = [&](const QString &sql, QList<TranListRow> &into) {
        DbStatement st(tr, sql);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (st.hasParam(it.key()))
                st.setParam(it.key(), it.value());
        st.execute();
        while (st.next()) into.append(readRow(st));
    };
    const QString headAmount = QStringLiteral("(COALESCE(H.AMOUNT, 0) - COALESCE(H.DISC_AMOUNT, 0))");
    const QString headSelect =
        QStringLiteral(
            "SELECT H.TRAN_CODE, H.TRAN_NO, H.VOUCHER_NO, CAST(H.VOUCHER_DATE AS DATE), H.REF_DOC_NO, "
            "H.AC_CODE, M.AC_NAME, H.DEPTCODE, H.NARRATION, H.DR_CR, ") +
        headAmount + QStringLiteral(", ") + QLatin1String(kHeadCols) +
        QStringLiteral(
            "FROM TRANHEAD H LEFT JOIN ACMASTER M ON M.AC_CODE = H.AC_CODE "
            "LEFT JOIN TRANCTRL C ON C.TRAN_CODE = H.TRAN_CODE") +
        where + (o.acCode.isEmpty() ? QString() : QStringLiteral(" AND H.AC_CODE = :AC_CODE"));
    // A line whose own narration is null or empty shows the header's. Account, side and amount
    // come from the line, the department from the header. Because of the inner join a voucher
    // without lines gives no row here.
    const QString lineSelect =
        QStringLiteral(
            "SELECT H.TRAN_CODE, H.TRAN_NO, H.VOUCHER_NO, CAST(H.VOUCHER_DATE AS DATE), H.REF_DOC_NO, "
            "D.AC_CODE, M.AC_NAME, H.DEPTCODE, COALESCE(NULLIF(D.NARRATION, ''), H.NARRATION), D.DR_CR, "
            "(COALESCE(D.AMOUNT, 0) - COALESCE(D.DISC_AMOUNT, 0)), ") +
        QLatin1String(kHeadCols) +
        QStringLiteral(
            "FROM TRANHEAD H JOIN TRANDET D ON D.TRAN_CODE = H.TRAN_CODE AND D.TRAN_NO = H.TRAN_NO "
            "LEFT JOIN ACMASTER M ON M.AC_CODE = D.AC_CODE "
            "LEFT JOIN TRANCTRL C ON C.TRAN_CODE = H.TRAN_CODE") +
        where;
    if (o.detail) {
        run(headSelect + QStringLiteral(" ORDER BY H.TRAN_CODE, H.TRAN_NO"), res.rows);
        run(lineSelect + QStringLiteral(" ORDER BY H.TRAN_CODE, H.TRAN_NO, D.SERIAL_NO"), res.lines);
    } else if (kLineKinds.contains(code)) {
        run(lineSelect + (o.acCode.isEmpty() ? QString() : QStringLiteral(" AND D.AC_CODE = :AC_CODE")) +
                QStringLiteral(" ORDER BY H.TRAN_CODE, H.TRAN_NO, D.SERIAL_NO"),
            res.rows);
    } else if (kHeaderKinds.contains(code)) {
        run(headSelect + QStringLiteral(" ORDER BY H.TRAN_CODE, H.TRAN_NO"), res.rows);
    }
    sortRows(o, res.rows);

    // A list by voucher numbers can carry the summary too, but only when both dates are filled in,
    // since the summary selects by date alone.
    if (o.accountSummary && o.fromDate.isValid() && o.toDate.isValid())
        addAccountSummary(tr, o, headAmount, res);
    return res;
}

// TranListValues must give its values in exactly this order. VCH_COLUMN and REF_COLUMN repeat the
// voucher number, as text, and the reference document number.
QStringList TranListFields() {
    return {QStringLiteral("tran_code"),    QStringLiteral("tran_no"),       QStringLiteral("voucher_no"),
            QStringLiteral("voucher_date"), QStringLiteral("ref_doc_no"),    QStringLiteral("ac_code"),
            QStringLiteral("ac_name"),      QStringLiteral("deptcode"),      QStringLiteral("narration"),
            QStringLiteral("amount"),       QStringLiteral("dr_cr"),         QStringLiteral("dramt"),
            QStringLiteral("cramt"),        QStringLiteral("salesman_code"), QStringLiteral("tran_status"),
            QStringLiteral("fin_yr_code"),  QStringLiteral("printcount"),    QStringLiteral("verified"),
            QStringLiteral("tran_abbrev"),  QStringLiteral("tran_name_ac"),  QStringLiteral("netdrcramt"),
            QStringLiteral("VCH_COLUMN"),   QStringLiteral("REF_COLUMN")};
}

QStringList TranListSummaryFields() {
    return {QStringLiteral("ac_code"),   QStringLiteral("ac_name"), QStringLiteral("dr_cr"),
            QStringLiteral("amount"),    QStringLiteral("dramt"),   QStringLiteral("cramt"),
            QStringLiteral("netdrcramt")};
}

// Amounts leave as doubles. The net is debit less credit, so a credit row of 40 gives -40.
QVariantList TranListValues(const TranListRow &r) {
    return {r.tran_code,
            r.tran_no,
            r.voucher_no,
            r.voucher_date,
            r.ref_doc_no,
            r.ac_code,
            r.ac_name,
            r.deptcode,
            r.narration,
            r.amount.toDouble(),
            r.dr_cr,
            r.dramt.toDouble(),
            r.cramt.toDouble(),
            r.salesman_code,
            r.tran_status,
            r.fin_yr_code,
            r.printcount,
            r.verified,
            r.tran_abbrev,
            r.tran_name_ac,
            r.netdrcramt().toDouble(),
            QString::number(r.voucher_no),
            r.ref_doc_no};
}

// One snapshot covers rows, lines and summary, so a voucher posted during the read cannot appear
// in one of them and be absent from another.
TranListResult ReadTranList(const TranListOptions &o) {
    return ReadAccountsSnapshot([&](DbTransaction &tr) { return BuildTranList(tr, o); });
}

namespace {
// The query has to select the code first and the name second.
QList<CodeName> codeNameRows(DbTransaction &tr, const QString &sql) {
    DbStatement st(tr, sql);
    st.execute();
    QList<CodeName> out;
    while (st.next()) out.append({st.value(0).toString(), st.value(1).toString()});
    return out;
}
}  // namespace

TranListChoices ReadTranListChoices(const QString &groupId) {
    TranListChoices c;
    // Under read committed each query sees what is committed by the time it runs, so the lists may
    // reflect slightly different moments.
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    c.kinds = LoadTransactionKinds(tr, groupId);
    c.salesmen = codeNameRows(
        tr, QStringLiteral("SELECT SALESMAN_CODE, SALESMAN_NAME FROM SALESMAN ORDER BY SALESMAN_NAME"));
    c.depts = LoadDepartments(tr);
    c.accounts = codeNameRows(tr, QStringLiteral("SELECT AC_CODE, AC_NAME FROM ACMASTER ORDER BY AC_NAME"));
    tr.commit();
    return c;
}
