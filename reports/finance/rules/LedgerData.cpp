/*
 * Builds the account ledgers, the ledger summary and the lists from which accounts, branches,
 * departments, salesmen and jobs are chosen. The Build and Load functions work inside the caller's
 * transaction; the Read functions open one and run them in it, so that everything one call returns
 * comes from the same transaction. The portrait ledger is the base form: per account an opening
 * row, the sorted movements with a running balance, and a closing row. The landscape ledger reuses
 * those rows, or reads document-currency lines instead, and then computes balances and totals
 * itself. Throughout, a positive balance is a debit and a negative one a credit. A job filter
 * overrides the department filter and empties it in the caller's options.
 */
#include "reports/finance/rules/LedgerData.h"

#include "platform/data/Currency.h"
#include "reports/finance/rules/FinRuleUtils.h"
#include "shell/core/DataChain.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/SessionState.h"

#include <algorithm>
#include <cmath>
#include <tuple>

// The trailing blanks are part of the text. BuildLedgerLandscape finds the closing rows by an
// exact comparison with this constant, so both must keep using it.
const QString LedgerClosingNarration = QStringLiteral("Closing Balance           ");
const QString NoAccountSelectedMessage = QStringLiteral("No Account Selected!");

namespace {

// An account's ledger entries, the two sides of VI_LEDGER read from the tables on their own access paths
// (the view's outer joins to open items, terms and salesmen cost a lookup per row and give nothing here):
// the header side by account and date, the lines by the account index; transaction names and the
// account's name are looked up once. Cheque details of the voucher's first line come in the same query.
// An entry's figure is its stored base amount, as the view's and the balances'.
// %1 and %2 are the conditions of the filters on each side; the header side comes first, as in the view.
const char *const kLedgerSql =
    "SELECT H.TRAN_CODE, H.TRAN_NO, H.TRAN_CODE, H.VOUCHER_NO, CAST(H.VOUCHER_DATE AS DATE), H.REF_DOC_NO, "
    "CAST(H.REF_DOC_DATE AS DATE), H.CONV_RATE, H.AMOUNT, H.DR_CR, H.DISC_AMOUNT, H.NARRATION, "
    "H.DEPTCODE, CAST(NULL AS VARCHAR(15)), F.CHEQUE_NO, F.CHEQUE_DATE, F.BANK "
    "FROM TRANHEAD H "
    "LEFT JOIN TRANDET F ON F.TRAN_CODE = H.TRAN_CODE AND F.TRAN_NO = H.TRAN_NO AND F.SERIAL_NO = "
    "(SELECT MIN(F2.SERIAL_NO) FROM TRANDET F2 WHERE F2.TRAN_CODE = H.TRAN_CODE AND F2.TRAN_NO = H.TRAN_NO) "
    "WHERE H.AC_CODE = :AC_CODE AND H.VOUCHER_DATE >= :FROM_TS AND H.VOUCHER_DATE < :TO_TS "
    "AND H.TRAN_CODE NOT IN (0, 5, 7) AND H.TRAN_STATUS IS DISTINCT FROM 'C'%1 "
    "PLAN JOIN (H INDEX (TRANHEAD_ACCODE), F INDEX (TRANDETPRIMARYKEY)) "
    "UNION ALL "
    "SELECT D.TRAN_CODE, D.TRAN_NO, D.SERIAL_NO, H.VOUCHER_NO, CAST(H.VOUCHER_DATE AS DATE), H.REF_DOC_NO, "
    "CAST(H.REF_DOC_DATE AS DATE), H.CONV_RATE, D.AMOUNT, D.DR_CR, D.DISC_AMOUNT, "
    "COALESCE(NULLIF(D.NARRATION, ''), H.NARRATION), D.DEPTCODE, D.JOB_NO, F.CHEQUE_NO, F.CHEQUE_DATE, "
    "F.BANK "
    "FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO "
    "LEFT JOIN TRANDET F ON F.TRAN_CODE = D.TRAN_CODE AND F.TRAN_NO = D.TRAN_NO AND F.SERIAL_NO = "
    "(SELECT MIN(F2.SERIAL_NO) FROM TRANDET F2 WHERE F2.TRAN_CODE = D.TRAN_CODE AND F2.TRAN_NO = D.TRAN_NO) "
    "WHERE D.AC_CODE = :AC_CODE AND H.VOUCHER_DATE >= :FROM_TS AND H.VOUCHER_DATE < :TO_TS "
    "AND D.TRAN_CODE <> 0 AND H.TRAN_STATUS IS DISTINCT FROM 'C'%2 "
    "PLAN JOIN (D INDEX (TRANDET_IDX1), H INDEX (TRANHEADPRIMARYKEY), F INDEX (TRANDETPRIMARYKEY))";

// The text stops after H.DR_CR on purpose: addHeaderDiscounts appends the comparison that picks
// the side, then the remaining conditions. The last column turns the document-currency discount
// into base currency with the voucher's rate, so a discount of 10 at rate 3.5 lists as 35.
const char *const kDiscountSql =
    "SELECT H.TRAN_CODE, H.TRAN_NO, C.TRAN_ABBREV, H.VOUCHER_NO, H.VOUCHER_DATE, H.REF_DOC_NO, "
    "H.REF_DOC_DATE, "
    "H.NARRATION, COALESCE(H.DISC_FC_AMOUNT, 0) * H.CONV_RATE FROM TRANHEAD H "
    "LEFT JOIN TRANCTRL C ON C.TRAN_CODE = H.TRAN_CODE "
    "WHERE H.VOUCHER_DATE >= :FROM_TS AND H.VOUCHER_DATE < :TO_TS AND H.TRAN_CODE <> 0 "
    "AND H.TRAN_STATUS IS DISTINCT FROM 'C' AND COALESCE(H.DISC_FC_AMOUNT, 0) <> 0 AND H.DR_CR ";

// Passes a figure through Currency, so that it has the same precision as the running balance,
// which is added up in Currency.
double money(double v) {
    return Currency::fromDouble(v).toDouble();
}

// Ledger order within one account: date, transaction code, voucher number, then serial number.
// Rows equal in all four keep the order in which they were read, because the caller uses a stable
// sort.
bool rowLess(const LedgerRow &a, const LedgerRow &b) {
    return std::tie(a.Voucher_Date, a.Tran_Code, a.Voucher_No, a.Serial_NO) <
           std::tie(b.Voucher_Date, b.Tran_Code, b.Voucher_No, b.Serial_NO);
}

}  // namespace

// Appends the cheque details only when there is a cheque number: narration "Rent" with cheque 1001
// gives "Rent Chq#: 1001 Dated: ... Bank: ...", and without a number it stays "Rent".
QString LedgerRow::desc() const {
    if (Cheque_No.isEmpty())
        return Narration;
    return Narration + QStringLiteral(" Chq#: ") + Cheque_No + QStringLiteral(" Dated: ") +
           Cheque_Date.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" Bank: ") + Bank;
}

namespace {

// Header discounts that no line carries: the discount accounts list them (debit-side headers on the
// sales-discount account, credit-side headers on the purchase-discount account).
void addHeaderDiscounts(DbTransaction &tr, const LedgerOptions &o, const DefaultAccounts &defaults,
                        const QString &acCode, const QString &acName, QList<LedgerRow> &rows) {
    // Both flags are true when one account serves as both discount accounts, and the loop then
    // lists both sides on it. With a job filter nothing is added, since these discounts belong to
    // the voucher header, which carries no job.
    const bool sales = acCode == defaults.salesDiscAcCode, purchase = acCode == defaults.purchDiscAcCode;
    if ((sales || purchase) && o.jobNo.isEmpty()) {
        for (int side = 0; side < 2; ++side) {
            // Side 0 is the debit-side headers for the sales-discount account, side 1 the others
            // for the purchase-discount account. A header with a null DR_CR satisfies neither
            // comparison and is not listed.
            if ((side == 0 && !sales) || (side == 1 && !purchase))
                continue;
            QString dsql = QString::fromLatin1(kDiscountSql) +
                           (side == 0 ? QStringLiteral("= 'D'") : QStringLiteral("<> 'D'")) +
                           QStringLiteral(" AND ") + HeaderDiscountOffTheLines();
            // A placeholder enters the text only when its filter is set, so the binding below has
            // to repeat exactly the same tests.
            if (!o.deptCode.isEmpty())
                dsql += QStringLiteral(" AND H.DEPTCODE = :DEPTCODE");
            if (!o.branchCode.isEmpty())
                dsql += QStringLiteral(" AND H.BRANCH_CODE = :BRANCH_CODE");
            DbStatement d(tr, dsql);
            d.setParam(QStringLiteral("FROM_TS"), QDateTime(o.fromDate, QTime(0, 0)));
            // The range is half open: from midnight of the first day up to, but not including,
            // midnight after the last. A voucher stamped 18:00 on the last day is therefore still
            // counted.
            d.setParam(QStringLiteral("TO_TS"), QDateTime(o.toDate.addDays(1), QTime(0, 0)));
            if (!o.deptCode.isEmpty())
                d.setParam(QStringLiteral("DEPTCODE"), o.deptCode);
            if (!o.branchCode.isEmpty())
                d.setParam(QStringLiteral("BRANCH_CODE"), o.branchCode);
            d.execute();
            while (d.next()) {
                LedgerRow r;
                r.Tran_Code = d.value(0).toInt();
                r.Tran_No = d.value(1).toLongLong();
                r.Tran_Abbrev = d.value(2).toString();
                r.Voucher_No = d.value(3).toLongLong();
                r.Voucher_Date = d.value(4).toDateTime().date();
                r.Ref_Doc_No = d.value(5).toString();
                r.Ref_Doc_Date = d.value(6).toDateTime().date();
                r.Narration = d.value(7).toString();
                r.Ac_Code = acCode;
                // The name is the one the caller passed with the account, as on the opening and
                // closing rows, while the ordinary ledger lines take theirs from ACMASTER.
                r.Ac_Name = acName;
                (side == 0 ? r.Debit : r.Credit) = money(d.value(8).toDouble());
                rows.append(r);
            }
        }
    }
}

}  // namespace

// Every requested account gets an opening and a closing row, even without movements between them.
// The options are taken by reference because a job filter changes them.
LedgerResult BuildLedgerPortrait(DbTransaction &tr, const FinYearContext &year,
                                 const QList<QPair<QString, QString>> &accounts, LedgerOptions &o) {
    // The job takes precedence over the department. This must happen before the filter and the
    // conditions below are built, so that opening and lines are narrowed in the same way.
    if (!o.jobNo.isEmpty())
        o.deptCode.clear();
    const DefaultAccounts defaults = LoadDefaultAccounts(tr);
    // The opening balance gets the same department, job and branch as the lines; otherwise the
    // running balance would start from a figure for a different selection.
    MovementFilter filter{o.deptCode, o.jobNo, o.branchCode};

    // The view's conditions on each side: a header carries no job (so a job filter leaves the side out), the
    // department is the header's or the line's, the branch always the header's. AMOUNT <> 0 is false for a
    // null amount, as in the view.
    QString headWhere, lineWhere;
    // The test is on the amount before discount: a line of 100 with a discount of 100 still
    // appears, with a net of 0. The header discount rows added later are not subject to it.
    if (o.hideZero) {
        headWhere += QStringLiteral(" AND H.AMOUNT <> 0");
        lineWhere += QStringLiteral(" AND D.AMOUNT <> 0");
    }
    if (!o.jobNo.isEmpty()) {
        // A false condition empties the header half while leaving the union, its columns and its
        // plan as they are.
        headWhere += QStringLiteral(" AND FALSE");
        lineWhere += QStringLiteral(" AND D.JOB_NO = :JOB_NO");
    }
    if (!o.deptCode.isEmpty()) {
        // The same parameter name stands in both halves of the union, so one setParam per account
        // serves both.
        headWhere += QStringLiteral(" AND H.DEPTCODE = :DEPTCODE");
        lineWhere += QStringLiteral(" AND D.DEPTCODE = :DEPTCODE");
    }
    if (!o.branchCode.isEmpty()) {
        headWhere += QStringLiteral(" AND H.BRANCH_CODE = :BRANCH_CODE");
        lineWhere += QStringLiteral(" AND H.BRANCH_CODE = :BRANCH_CODE");
    }
    // Prepared once and executed again for each account with new values. The two-argument arg()
    // replaces %1 and %2 in a single pass, so inserted text is not itself searched for place
    // markers.
    DbStatement lines(tr, QString::fromLatin1(kLedgerSql).arg(headWhere, lineWhere));
    DbStatement name(tr, QStringLiteral("SELECT AC_NAME FROM ACMASTER WHERE AC_CODE = :AC_CODE"));
    // Abbreviations by transaction code, read once for all accounts; a code without an entry gives
    // an empty abbreviation.
    QHash<int, QString> abbrev;
    {
        DbStatement st(tr, QStringLiteral("SELECT TRAN_CODE, TRAN_ABBREV FROM TRANCTRL"));
        st.execute();
        while (st.next()) abbrev.insert(st.value(0).toInt(), st.value(1).toString());
    }

    LedgerResult res;
    for (const auto &[acCode, acName] : accounts) {
        QList<LedgerRow> rows;
        // Balance before the first day, debit positive. An account missing from the result counts
        // as 0.
        const double opening =
            money(OpeningBalances(tr, year, defaults, o.fromDate, filter, acCode).value(acCode));
        name.setParam(QStringLiteral("AC_CODE"), acCode);
        name.execute();
        // An account that is not in ACMASTER gets an empty name on its lines. The statement is
        // closed here because the next account executes it again.
        const QString tableName = name.next() ? name.value(0).toString() : QString();
        name.close();

        lines.setParam(QStringLiteral("AC_CODE"), acCode);
        lines.setParam(QStringLiteral("FROM_TS"), QDateTime(o.fromDate, QTime(0, 0)));
        lines.setParam(QStringLiteral("TO_TS"), QDateTime(o.toDate.addDays(1), QTime(0, 0)));
        if (!o.jobNo.isEmpty())
            lines.setParam(QStringLiteral("JOB_NO"), o.jobNo);
        if (!o.deptCode.isEmpty())
            lines.setParam(QStringLiteral("DEPTCODE"), o.deptCode);
        if (!o.branchCode.isEmpty())
            lines.setParam(QStringLiteral("BRANCH_CODE"), o.branchCode);
        lines.execute();
        // Collects the debits and credits of the period only; the opening and closing rows are not
        // added to it.
        LedgerSummRow summ{acCode};
        while (lines.next()) {
            LedgerRow r;
            r.Tran_Code = lines.value(0).toInt();
            r.Tran_No = lines.value(1).toLongLong();
            // For rows from the header half this column holds the transaction code rather than a
            // line number, so there it serves only as the last sort key.
            r.Serial_NO = lines.value(2).toInt();
            r.Tran_Abbrev = abbrev.value(r.Tran_Code);
            r.Voucher_No = lines.value(3).toLongLong();
            r.Voucher_Date = lines.value(4).toDate();
            r.Ac_Code = acCode;
            r.Ac_Name = tableName;
            r.Job_No = lines.value(13).toString();
            r.Ref_Doc_No = lines.value(5).toString();
            // A reference that merely repeats the job number is blanked. Header rows have no job,
            // so theirs always stays.
            if (!r.Ref_Doc_No.isEmpty() && r.Ref_Doc_No == r.Job_No)
                r.Ref_Doc_No.clear();
            r.Ref_Doc_Date = lines.value(6).toDateTime().date();
            // The figure is net of the line's discount, and a null counts as 0: amount 100 less
            // discount 5 with DR_CR "D" gives a debit of 95. Everything other than "D" goes to the
            // credit side. A negative net stays on its own side as a negative figure.
            const double net = money(lines.value(8).toDouble() - lines.value(10).toDouble());
            (lines.value(9).toString() == QLatin1String("D") ? r.Debit : r.Credit) = net;
            r.Narration = lines.value(11).toString();
            r.DeptCode = lines.value(12).toString();
            r.Cheque_No = lines.value(14).toString();
            r.Cheque_Date = lines.value(15).toDateTime().date();
            r.Bank = lines.value(16).toString();
            rows.append(r);
        }
        // The discount rows must be in before the sort and the balance loop, so that they fall
        // into their place by date and count in the running balance and the totals.
        addHeaderDiscounts(tr, o, defaults, acCode, acName, rows);
        std::stable_sort(rows.begin(), rows.end(), rowLess);

        // The opening row leaves the transaction code and number unset. BuildLedgerLandscape
        // recognises it by these and by its narration, so the text here and the one compared there
        // must stay the same.
        LedgerRow open;
        open.Voucher_Date = o.fromDate;
        open.Ac_Code = acCode;
        open.Ac_Name = acName;
        open.Narration = QStringLiteral("Opening Balance");
        (opening >= 0 ? open.Debit : open.Credit) = std::abs(opening);
        // The balance is kept in Currency rather than double, so that a long ledger does not
        // collect binary rounding errors.
        Currency balance = Currency::fromDouble(opening);
        open.Balance = balance.toDouble();
        res.rows.append(open);
        for (LedgerRow &r : rows) {
            // An opening of 100 followed by a credit of 30 and a debit of 5 shows balances of 70
            // and then 75.
            balance = balance + Currency::fromDouble(r.Debit) - Currency::fromDouble(r.Credit);
            r.Balance = balance.toDouble();
            summ.CurrDr += r.Debit;
            summ.CurrCr += r.Credit;
            res.rows.append(r);
        }
        LedgerRow close;
        close.Voucher_Date = o.toDate;
        // Code 99 together with the closing narration marks the row as a closing one.
        close.Tran_Code = 99;
        close.Ac_Code = acCode;
        close.Ac_Name = acName;
        close.Narration = LedgerClosingNarration;
        // The closing figure stands on the side opposite to the balance, so that the two columns
        // come out equal: a debit balance of 75 is written as a credit of 75. Balance itself keeps
        // the sign, and a balance of 0 goes to the debit side.
        const double b = balance.toDouble();
        (b > 0 ? close.Credit : close.Debit) = std::abs(b);
        close.Balance = b;
        res.rows.append(close);
        res.summary.append(summ);
    }
    return res;
}

// Turns the subgroup letter into its display word. The table is built on the first call and shared
// afterwards; an unknown or empty letter gives "N/A".
QString AcListRow::type() const {
    static const QHash<QString, QString> names = {
        {QStringLiteral("C"), QStringLiteral("Cash")},       {QStringLiteral("B"), QStringLiteral("Bank")},
        {QStringLiteral("R"), QStringLiteral("Receivable")}, {QStringLiteral("P"), QStringLiteral("Payable")},
        {QStringLiteral("A"), QStringLiteral("Asset")},      {QStringLiteral("O"), QStringLiteral("Other")},
        {QStringLiteral("T"), QStringLiteral("Tax")}};
    return names.value(SUBGROUP_TYPE, QStringLiteral("N/A"));
}

namespace {
// Tells whether the user group sees only part of the chart. An empty group, ADMINISTRATOR and a
// group without rows in LEDGERFILTER are not restricted, so an account list is narrowed only once
// the group has at least one row there.
bool groupFiltered(DbTransaction &tr, const QString &groupId) {
    if (groupId.isEmpty() || groupId == QLatin1String("ADMINISTRATOR"))
        return false;
    DbStatement st(
        tr, QStringLiteral("SELECT COUNT(*) FROM LEDGERFILTER WHERE PKGCODE = 'AC' AND GROUPID = :GROUPID"));
    st.setParam(QStringLiteral("GROUPID"), groupId);
    st.execute();
    const bool any = st.next() && st.value(0).toInt() > 0;
    st.close();
    return any;
}
// Can be appended only where ACLEVEL3 has the alias A, and the caller must then bind GROUPID.
// Being an inner join, it drops every third-level group the user group has no row for.
const char *const kFilterJoin =
    " JOIN LEDGERFILTER LF ON LF.L3_CODE = A.L3_CODE AND LF.PKGCODE = 'AC' AND LF.GROUPID = :GROUPID";
}  // namespace

// Returns the chart as a flat list of id and parent id: a root with id 0 and parent -1,
// first-level groups under 0, then levels two and three under their parents. RDB$DATABASE has
// exactly one row and so supplies the root. The codes are cast to integers to serve as ids, so
// they must be numeric and differ as numbers across the levels: 01 and 001 would both become 1.
QList<AcGroupNode> LoadAccountGroups(DbTransaction &tr, const QString &groupId) {
    const bool filtered = groupFiltered(tr, groupId);
    QString sql = QStringLiteral(
        "SELECT 0, -1, CAST('Accounts' AS VARCHAR(30)), CAST('' AS VARCHAR(4)), 0 FROM RDB$DATABASE "
        "UNION ALL SELECT CAST(L1_CODE AS INTEGER), 0, L1_NAME, L1_CODE, 1 FROM ACLEVE1 "
        "UNION ALL SELECT CAST(L2_CODE AS INTEGER), CAST(PARENT_CODE AS INTEGER), L2_NAME, L2_CODE, 2 FROM "
        "ACLEVEL2 "
        "UNION ALL SELECT CAST(A.L3_CODE AS INTEGER), CAST(A.PARENT_CODE AS INTEGER), A.L3_NAME, A.L3_CODE, "
        "3 "
        "FROM ACLEVEL3 A");
    // The join attaches to the last SELECT of the union only. First- and second-level groups are
    // therefore listed even when the filter leaves nothing below them.
    if (filtered)
        sql += QString::fromLatin1(kFilterJoin);
    // Sorts by level and then by code, so a parent always comes before its children.
    sql += QStringLiteral(" ORDER BY 5, 4");
    DbStatement st(tr, sql);
    if (filtered)
        st.setParam(QStringLiteral("GROUPID"), groupId);
    st.execute();
    QList<AcGroupNode> nodes;
    while (st.next())
        nodes.append(
            {st.value(0).toInt(), st.value(1).toInt(), st.value(2).toString(), st.value(3).toString()});
    return nodes;
}

// The balance depends on the kind of account. Balance-sheet accounts (PL_BS 'B') add up the chosen
// year and all earlier ones, others take the chosen year alone. With yearly sums of 10, 20 and 5
// and the third year chosen, a balance-sheet account shows 35 and a profit-and-loss account 5.
QList<AcListRow> LoadAccountList(DbTransaction &tr, const FinYearContext &year, const QString &groupId,
                                 bool retainedEarningsFigure) {
    const bool filtered = groupFiltered(tr, groupId);
    QString sql = QStringLiteral(
        "SELECT A.L3_CODE, A.L3_NAME, M.AC_CODE, M.AC_NAME, A.SUBGROUP_TYPE, G1.PL_BS, "
        "(SELECT SUM(COALESCE(B.OP_AMOUNT, 0) + COALESCE(B.CUR_AMOUNT, 0)) FROM ACBALANCE B WHERE B.AC_CODE "
        "= M.AC_CODE "
        " AND (B.FIN_YR_CODE = :FIN_YR_CODE OR (G1.PL_BS = 'B' AND B.FIN_YR_CODE < :FIN_YR_CODE))) "
        "FROM ACMASTER M JOIN ACLEVEL3 A ON A.L3_CODE = M.PARENT_CODE JOIN ACLEVEL2 G2 ON G2.L2_CODE = "
        "A.PARENT_CODE "
        "JOIN ACLEVE1 G1 ON G1.L1_CODE = G2.PARENT_CODE");
    if (filtered)
        sql += QString::fromLatin1(kFilterJoin);
    sql += QStringLiteral(" ORDER BY M.AC_CODE");
    DbStatement st(tr, sql);
    st.setParam(QStringLiteral("FIN_YR_CODE"), year.finYrCode);
    if (filtered)
        st.setParam(QStringLiteral("GROUPID"), groupId);
    st.execute();
    QList<AcListRow> rows;
    while (st.next()) {
        // The values are given by position and must follow the order of the fields in AcListRow;
        // the last two, debit and credit, start empty.
        AcListRow r{st.value(0).toString(),
                    st.value(1).toString(),
                    st.value(2).toString(),
                    st.value(3).toString(),
                    st.value(4).toString(),
                    st.value(5).toString(),
                    {},
                    {}};
        // An account without balance rows sums to null and leaves both sides empty, which keeps it
        // apart from a balance of 0, where both sides show 0. Otherwise one side is filled: 250 is
        // a debit of 250, -40 a credit of 40.
        if (!st.isNull(6)) {
            const double b = st.value(6).toDouble();
            r.DEBIT = b >= 0 ? QVariant(b) : QVariant();
            r.CREDIT = b <= 0 ? QVariant(-b) : QVariant();
        }
        rows.append(r);
    }
    st.close();
    if (retainedEarningsFigure) {
        const DefaultAccounts defaults = LoadDefaultAccounts(tr);
        // The profit-and-loss account's own balance is replaced by the retained earnings brought
        // forward. The figure is computed only if that account is in the list, so a group filter
        // that hides it also saves the work. The unused side becomes 0 here, not empty.
        for (AcListRow &r : rows)
            if (r.AC_CODE == defaults.plAcCode) {
                const double b = RetainedEarningsBroughtForward(tr, year, defaults);
                r.DEBIT = b >= 0 ? b : 0.0;
                r.CREDIT = b < 0 ? -b : 0.0;
            }
    }
    return rows;
}

// Selects by prefix, so one function serves a group of any level as long as third-level codes
// begin with the codes of their parents: "01" keeps "0101" and "0102". An empty code, as at the
// root of the tree, keeps every row.
QList<AcListRow> FilterAccountsByGroup(const QList<AcListRow> &rows, const QString &code) {
    QList<AcListRow> out;
    const QString c = code.trimmed();
    for (const AcListRow &r : rows)
        if (r.L3_CODE.startsWith(c))
            out.append(r);
    return out;
}

namespace {
// Runs a query without parameters whose first two columns are code and name. Both are trimmed,
// because fixed-length columns come back padded with blanks and would not compare equal to a plain
// code.
QList<CodeName> codeNames(DbTransaction &tr, const char *sql) {
    DbStatement st(tr, QString::fromLatin1(sql));
    st.execute();
    QList<CodeName> out;
    while (st.next()) out.append({st.value(0).toString().trimmed(), st.value(1).toString().trimmed()});
    st.close();
    return out;
}
}  // namespace

QList<CodeName> LoadBranches(DbTransaction &tr) {
    return codeNames(tr, "SELECT BRANCH_CODE, BRANCH_NAME FROM BRANCH ORDER BY BRANCH_NAME");
}

QList<CodeName> LoadDepartments(DbTransaction &tr) {
    return codeNames(tr, "SELECT DEPTCODE, DEPTNAME FROM DEPT ORDER BY DEPTNAME");
}

QList<CodeName> LoadSalesmen(DbTransaction &tr) {
    return codeNames(
        tr,
        "SELECT SALESMAN_CODE, SALESMAN_NAME FROM SALESMAN WHERE COALESCE(TRIM(SALESMAN_NAME), '') "
        "<> '' ORDER BY SALESMAN_NAME");
}

// An account's kind is defined only at the first level, so the query climbs three parents to reach
// it: income is profit-and-loss with a credit nature, expense the same with a debit nature. An
// account whose chain of parents is incomplete does not appear.
QList<CodeName> LoadProfitLossAccounts(DbTransaction &tr, bool income) {
    return codeNames(
        tr, income ? "SELECT M.AC_CODE, M.AC_NAME FROM ACMASTER M JOIN ACLEVEL3 L3 ON L3.L3_CODE = "
                     "M.PARENT_CODE JOIN ACLEVEL2 L2 ON L2.L2_CODE = L3.PARENT_CODE JOIN ACLEVE1 L1 ON "
                     "L1.L1_CODE = L2.PARENT_CODE WHERE L1.PL_BS = 'P' AND L1.DR_CR = 'C' ORDER BY "
                     "M.AC_NAME"
                   : "SELECT M.AC_CODE, M.AC_NAME FROM ACMASTER M JOIN ACLEVEL3 L3 ON L3.L3_CODE = "
                     "M.PARENT_CODE JOIN ACLEVEL2 L2 ON L2.L2_CODE = L3.PARENT_CODE JOIN ACLEVE1 L1 ON "
                     "L1.L1_CODE = L2.PARENT_CODE WHERE L1.PL_BS = 'P' AND L1.DR_CR = 'D' ORDER BY "
                     "M.AC_NAME");
}

// A job number kept in two departments is listed once for each of them. Jobs with a status other
// than open or closed, or with none, are left out.
QList<CodeName> LoadJobs(DbTransaction &tr) {
    return codeNames(tr,
                     "SELECT JOB_NO, JOB_DESCRIPTION FROM JOB_DEPT WHERE STATUS IN ('O', 'C') "
                     "ORDER BY DEPTCODE, JOB_NO");
}

// ---- landscape ledgers and the ledger summary
// ----------------------------------------------------------------

const QString NoAccountSelectedLandscapeMessage = QStringLiteral("No account selected!");
const QString NoTransactionsMessage =
    QStringLiteral("No transactions found for the selected account(s) in the given period");

namespace {

// The chosen accounts in TMPCUST for this connection, the rows of an earlier run replaced.
void fillTmpCust(DbTransaction &tr, const QList<QPair<QString, QString>> &accounts) {
    DbStatement del(tr, QStringLiteral("DELETE FROM TMPCUST"));
    del.execute();
    // An account passed twice still gives a single row. A second one would double every ledger
    // line joined to this table.
    DbStatement ins(
        tr, QStringLiteral("UPDATE OR INSERT INTO TMPCUST (AC_CODE) VALUES (:AC_CODE) MATCHING (AC_CODE)"));
    for (const auto &a : accounts) {
        ins.setParam(QStringLiteral("AC_CODE"), a.first);
        ins.execute();
    }
}

// Conditions of the filters on VI_LEDGER L, in the order branch, job, department; values bound.
QString filterWhere(const LedgerOptions &o) {
    // Each condition begins with AND, so the result can only follow a WHERE that already has a
    // condition. It is empty when no filter is set.
    QString w;
    if (!o.branchCode.isEmpty())
        w += QStringLiteral(" AND L.BRANCH_CODE = :BRANCH_CODE");
    if (!o.jobNo.isEmpty())
        w += QStringLiteral(" AND L.JOB_NO = :JOB_NO");
    if (!o.deptCode.isEmpty())
        w += QStringLiteral(" AND L.DEPTCODE = :DEPTCODE");
    return w;
}

// Repeats the tests of filterWhere one for one; a filter added there needs its value bound here as
// well.
void bindFilters(DbStatement &st, const LedgerOptions &o) {
    if (!o.branchCode.isEmpty())
        st.setParam(QStringLiteral("BRANCH_CODE"), o.branchCode);
    if (!o.jobNo.isEmpty())
        st.setParam(QStringLiteral("JOB_NO"), o.jobNo);
    if (!o.deptCode.isEmpty())
        st.setParam(QStringLiteral("DEPTCODE"), o.deptCode);
}

// Net amount with the sign of its side: 100 less 5 is 95 for "D" and -95 for anything else. The
// callers here pass a rate of 1, since their amounts are already in the currency to be shown.
Currency signedNet(double fc, double disc, double rate, const QString &drCr) {
    const Currency v = Currency::fromDouble((fc - disc) * rate);
    return drCr == QLatin1String("D") ? v : -v;
}

// Document-currency ledger lines and openings (the foreign-currency view): net of discount, revaluation
// lines left out, openings over every earlier line of the account.
void buildFcLines(DbTransaction &tr, const LedgerOptions &o, LandscapeResult &res,
                  QHash<QString, Currency> &openings) {
    // Without the COALESCE, lines with a null DOC_CR_REF would be lost too, because comparing null
    // with 'RVL' is not true.
    const QString notRvl = QStringLiteral(" AND COALESCE(L.DOC_CR_REF, '') <> 'RVL'");
    // The sort must begin with the account, since the balance loop in BuildLedgerLandscape starts
    // afresh whenever the code changes. Code 0 is left out of the lines but not of the opening
    // query below, so earlier code 0 entries count in the opening.
    DbStatement st(
        tr, QStringLiteral("SELECT L.AC_CODE, L.AC_NAME, L.VOUCHER_DATE, L.TRAN_CODE, L.TRAN_NO, "
                           "L.SERIAL_NO, L.TRAN_ABBREV, L.VOUCHER_NO, L.REF_DOC_NO, L.REF_DOC_DATE, "
                           "L.NARRATION, L.DEPTCODE, L.JOB_NO, L.CHEQUE_NO, L.CHEQUE_DATE, L.FC_AMOUNT, "
                           "L.DISC_FC_AMOUNT, L.DR_CR FROM VI_LEDGER L "
                           "JOIN TMPCUST T ON T.AC_CODE = L.AC_CODE WHERE L.TRAN_CODE <> 0 "
                           "AND L.VOUCHER_DATE >= :FROMDATE AND L.VOUCHER_DATE <= :TODATE") +
                filterWhere(o) + notRvl +
                QStringLiteral(" ORDER BY L.AC_CODE, L.VOUCHER_DATE, L.TRAN_CODE, L.VOUCHER_NO"));
    st.setParam(QStringLiteral("FROMDATE"), o.fromDate);
    st.setParam(QStringLiteral("TODATE"), o.toDate);
    bindFilters(st, o);
    st.execute();
    while (st.next()) {
        LandscapeRow r;
        r.AC_CODE = st.value(0).toString();
        r.AC_NAME = st.value(1).toString();
        r.VOUCHER_DATE = st.value(2).toDate();
        r.TRAN_CODE = st.value(3).toInt();
        r.TRAN_NO = st.value(4).toLongLong();
        r.SERIAL_NO = st.value(5).toInt();
        r.TRAN_ABBREV = st.value(6).toString();
        r.VOUCHER_NO = st.value(7).toLongLong();
        r.REF_DOC_NO = st.value(8).toString();
        r.REF_DOC_DATE = st.value(9).toDate();
        r.NARRATION = st.value(10).toString();
        r.DEPTCODE = st.value(11).toString();
        r.JOB_NO = st.value(12).toString();
        r.CHEQUE_NO = st.value(13).toString();
        r.CHEQUE_DATE = st.value(14).toDate();
        // The sign decides the side, so a net below zero changes over: a debit of 10 with a
        // discount of 15 becomes a credit of 5, and neither column turns negative.
        const Currency v =
            signedNet(st.value(15).toDouble(), st.value(16).toDouble(), 1, st.value(17).toString());
        (v >= Currency() ? r.DEBIT : r.CREDIT) = v >= Currency() ? v : -v;
        res.rows.append(r);
    }
    st.close();
    // Uses the same filters and the same exclusion as the lines. Accounts without earlier lines
    // are missing from the map and later read as 0.
    DbStatement op(
        tr, QStringLiteral("SELECT L.AC_CODE, SUM((COALESCE(L.FC_AMOUNT, 0) - "
                           "COALESCE(L.DISC_FC_AMOUNT, 0)) * IIF(L.DR_CR = 'D', 1, -1)) FROM VI_LEDGER L "
                           "JOIN TMPCUST T ON T.AC_CODE = L.AC_CODE WHERE L.VOUCHER_DATE < :FROMDATE") +
                filterWhere(o) + notRvl + QStringLiteral(" GROUP BY L.AC_CODE"));
    op.setParam(QStringLiteral("FROMDATE"), o.fromDate);
    bindFilters(op, o);
    op.execute();
    while (op.next()) openings.insert(op.value(0).toString(), Currency::fromDouble(op.value(1).toDouble()));
    op.close();
}

}  // namespace

// Fills rows and openings from one of two sources, then computes balances and totals in one common
// pass. Openings appear only as columns on the movement rows, so an account without movements in
// the period yields no row, even when it has an opening balance.
LandscapeResult BuildLedgerLandscape(DbTransaction &tr, const FinYearContext &year,
                                     const QList<QPair<QString, QString>> &accounts, LedgerOptions &o) {
    if (!o.jobNo.isEmpty())
        o.deptCode.clear();
    // Must come before buildFcLines and the detail query at the end, which both find the chosen
    // accounts through this table.
    fillTmpCust(tr, accounts);
    LandscapeResult res;
    QHash<QString, Currency> openings;
    if (o.showFcAmount) {
        buildFcLines(tr, o, res, openings);
    } else {
        // The portrait rows: the same opening, lines and discount rows, so every ledger agrees.
        LedgerOptions all = o;
        // The landscape keeps lines with a zero amount whatever the caller chose. The change is
        // made on a copy, so the caller's own option stays as it was.
        all.hideZero = false;
        const LedgerResult lr = BuildLedgerPortrait(tr, year, accounts, all);
        for (const LedgerRow &x : lr.rows) {
            // Real lines cannot be mistaken for the opening row, because the ledger and discount
            // queries leave out code 0. Debit less credit restores the signed opening: a credit of
            // 40 becomes -40.
            if (x.Tran_Code == 0 && x.Tran_No == 0 && x.Narration == QLatin1String("Opening Balance")) {
                openings.insert(x.Ac_Code, Currency::fromDouble(x.Debit) - Currency::fromDouble(x.Credit));
                continue;
            }
            // The closing row has to go, since its balancing figure would bring the running
            // balance computed below back to zero.
            if (x.Tran_Code == 99 && x.Narration == LedgerClosingNarration)
                continue;
            LandscapeRow r;
            r.AC_CODE = x.Ac_Code;
            r.AC_NAME = x.Ac_Name;
            r.VOUCHER_DATE = x.Voucher_Date;
            r.TRAN_CODE = x.Tran_Code;
            r.TRAN_NO = x.Tran_No;
            r.SERIAL_NO = x.Serial_NO;
            r.TRAN_ABBREV = x.Tran_Abbrev;
            r.VOUCHER_NO = x.Voucher_No;
            r.REF_DOC_NO = x.Ref_Doc_No;
            r.REF_DOC_DATE = x.Ref_Doc_Date;
            r.NARRATION = x.Narration;
            r.DEPTCODE = x.DeptCode;
            r.JOB_NO = x.Job_No;
            r.CHEQUE_NO = x.Cheque_No;
            r.CHEQUE_DATE = x.Cheque_Date;
            r.DEBIT = Currency::fromDouble(x.Debit);
            r.CREDIT = Currency::fromDouble(x.Credit);
            res.rows.append(r);
        }
    }
    // Running balance and totals per account, starting from its opening.
    QString account;
    Currency balance, totalDr, totalCr;
    int first = 0;
    // Writes the finished totals into all rows of the account just completed, from first up to but
    // not including end. They are known only after its last row. For the very first row the range
    // is empty and nothing happens.
    auto close = [&](int end) {
        for (int i = first; i < end; ++i) {
            res.rows[i].TOTALDEBIT = totalDr;
            res.rows[i].TOTALCREDIT = totalCr;
        }
    };
    for (int i = 0; i < res.rows.size(); ++i) {
        LandscapeRow &r = res.rows[i];
        // Relies on the rows of one account standing together. The test for the first row starts
        // the first account even if its code is empty, which would equal the initial value of
        // account.
        if (i == 0 || r.AC_CODE != account) {
            close(i);
            first = i;
            account = r.AC_CODE;
            balance = openings.value(account);
            // The totals start with the opening on its own side, so that their difference is the
            // final balance: opening 100, debits 50 and credits 30 give totals of 150 and 30 and a
            // balance of 120.
            totalDr = balance >= Currency() ? balance : Currency();
            totalCr = balance < Currency() ? -balance : Currency();
        }
        const Currency op = openings.value(account);
        // Each row repeats the opening of its account, so it can be shown from whichever row comes
        // first. An opening of 0 leaves the narration empty.
        r.AAMOUNT = op;
        r.OP_DEBIT = op > Currency() ? op : Currency();
        r.OP_CREDIT = op > Currency() ? Currency() : -op;
        r.OP_NARRATION = op == Currency() ? QString() : QStringLiteral("Opening Balance");
        balance += r.DEBIT - r.CREDIT;
        r.BALANCE = balance;
        totalDr += r.DEBIT;
        totalCr += r.CREDIT;
    }
    // The last account is not followed by a change of code, so its totals are written here.
    close(int(res.rows.size()));
    if (o.expanded && !res.rows.isEmpty()) {
        // Fetches every line of each voucher that touches a chosen account in the period,
        // including the lines on other accounts. EXISTS keeps a line single even when several
        // lines of its voucher match. The branch, job and department filters are not applied here;
        // transaction code and number link a detail to its ledger row.
        DbStatement d(
            tr, QStringLiteral(
                    "SELECT D.TRAN_CODE, D.TRAN_NO, D.SERIAL_NO, D.AC_CODE, M.AC_NAME, D.NARRATION, "
                    "D.DEPTCODE, D.JOB_NO, D.AMOUNT, D.DISC_AMOUNT, D.FC_AMOUNT, D.DISC_FC_AMOUNT, D.DR_CR "
                    "FROM VI_LEDGER D LEFT JOIN ACMASTER M ON M.AC_CODE = D.AC_CODE "
                    "WHERE EXISTS (SELECT 1 FROM VI_LEDGER L JOIN TMPCUST T ON T.AC_CODE = L.AC_CODE "
                    "WHERE L.TRAN_CODE = D.TRAN_CODE AND L.TRAN_NO = D.TRAN_NO "
                    "AND L.VOUCHER_DATE >= :FROMDATE AND L.VOUCHER_DATE <= :TODATE) "
                    "ORDER BY D.TRAN_CODE, D.TRAN_NO, D.SERIAL_NO"));
        d.setParam(QStringLiteral("FROMDATE"), o.fromDate);
        d.setParam(QStringLiteral("TODATE"), o.toDate);
        d.execute();
        while (d.next()) {
            LandscapeDetail x;
            x.TRAN_CODE = d.value(0).toInt();
            x.TRAN_NO = d.value(1).toLongLong();
            x.SERIAL_NO = d.value(2).toInt();
            x.AC_CODE = d.value(3).toString();
            x.AC_NAME = d.value(4).toString();
            x.NARRATION = d.value(5).toString();
            x.DEPTCODE = d.value(6).toString();
            x.JOB_NO = d.value(7).toString();
            // Takes the document-currency pair or the base-currency pair to match the rows above.
            // As in buildFcLines, a negative net moves to the other side.
            const Currency v =
                o.showFcAmount
                    ? signedNet(d.value(10).toDouble(), d.value(11).toDouble(), 1, d.value(12).toString())
                    : signedNet(d.value(8).toDouble(), d.value(9).toDouble(), 1, d.value(12).toString());
            (v >= Currency() ? x.DEBIT : x.CREDIT) = v >= Currency() ? v : -v;
            res.details.append(x);
        }
        d.close();
    }
    return res;
}

// Reads the openings and the movements of all accounts in one go each and then looks up the
// requested ones, so the number of queries does not grow with the selection. No branch, job or
// department filter applies.
QList<LedgerSummaryRow> BuildLedgerSummary(DbTransaction &tr, const FinYearContext &year,
                                           const QList<QPair<QString, QString>> &accounts, const QDate &from,
                                           const QDate &to) {
    const DefaultAccounts defaults = LoadDefaultAccounts(tr);
    const QHash<QString, double> opening = OpeningBalances(tr, year, defaults, from);
    const QHash<QString, DebitCredit> moves = PeriodMovements(tr, defaults, from, to);
    QList<QPair<QString, QString>> sorted = accounts;
    // Sorts a copy by code and then by name, leaving the caller's list in its own order.
    std::sort(sorted.begin(), sorted.end());
    QList<LedgerSummaryRow> rows;
    for (const auto &[code, name] : sorted) {
        LedgerSummaryRow r;
        r.ac_code = code;
        r.ac_name = name;
        r.op_bal = Currency::fromDouble(opening.value(code));
        r.cur_bal = Currency::fromDouble(moves.value(code).net());
        // Adds the two figures already converted to Currency, so the three columns of a row agree
        // exactly.
        r.balance = r.op_bal + r.cur_bal;
        rows.append(r);
    }
    return rows;
}

// ---- reads of their own
// ----------------------------------------------------------------------------------

LedgerResult ReadLedgerPortrait(const FinYearContext &year, const QList<QPair<QString, QString>> &accounts,
                                LedgerOptions &options) {
    // Openings, lines and discounts come from separate statements; the snapshot lets them all see
    // the same state of the ledger. If a job filter is set, the caller finds its department option
    // empty afterwards.
    return ReadAccountsSnapshot(
        [&](DbTransaction &tr) { return BuildLedgerPortrait(tr, year, accounts, options); });
}

LandscapeResult ReadLedgerLandscape(const FinYearContext &year,
                                    const QList<QPair<QString, QString>> &accounts, LedgerOptions &options) {
    // Unlike the other ledger reads, this one deletes and inserts rows in TMPCUST, so its
    // transaction has to allow writing. The snapshot still keeps lines, openings and details
    // consistent with each other.
    return InAccountsTransaction(
        [&](DbTransaction &tr) { return BuildLedgerLandscape(tr, year, accounts, options); },
        {DbIsolation::Snapshot, false});
}

QList<LedgerSummaryRow> ReadLedgerSummary(const FinYearContext &year,
                                          const QList<QPair<QString, QString>> &accounts, const QDate &from,
                                          const QDate &to) {
    return ReadAccountsSnapshot(
        [&](DbTransaction &tr) { return BuildLedgerSummary(tr, year, accounts, from, to); });
}

LedgerScreenLists ReadLedgerScreenLists(const FinYearContext &year, const QString &groupId) {
    return ReadAccountsSnapshot([&](DbTransaction &tr) {
        LedgerScreenLists lists;
        // The periods follow CurrentFinYrCode, whereas the account balances follow the year passed
        // in.
        lists.periods = LoadPeriods(tr, CurrentFinYrCode);
        lists.groups = LoadAccountGroups(tr, groupId);
        lists.accounts = LoadAccountList(tr, year, groupId);
        lists.branches = LoadBranches(tr);
        lists.depts = LoadDepartments(tr);
        lists.jobs = LoadJobs(tr);
        return lists;
    });
}

QList<AcListRow> ReadAccountList(const FinYearContext &year, const QString &groupId,
                                 bool retainedEarningsFigure) {
    return ReadAccountsSnapshot(
        [&](DbTransaction &tr) { return LoadAccountList(tr, year, groupId, retainedEarningsFigure); });
}

QList<CodeName> ReadDepartments() {
    // A single statement is consistent by itself, so this and the two reads below use ReadAccounts
    // instead of asking for a snapshot.
    return ReadAccounts([](DbTransaction &tr) { return LoadDepartments(tr); });
}

QList<CodeName> ReadSalesmen() {
    return ReadAccounts([](DbTransaction &tr) { return LoadSalesmen(tr); });
}

QList<CodeName> ReadProfitLossAccounts(bool income) {
    return ReadAccounts([income](DbTransaction &tr) { return LoadProfitLossAccounts(tr, income); });
}
