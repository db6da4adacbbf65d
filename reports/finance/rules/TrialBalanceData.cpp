/*
 * Computes the trial balance: the accounts of the chart with opening, period and closing amounts
 * split into debit and credit. BuildTrialBalance loads the chart in group order, fills the
 * openings, applies the periodic stock, adds the movements, nets the openings again, books small
 * differences and finally filters and totals. The order matters: the stock step changes openings
 * already filled, and the differences can be taken only once all amounts are in place. Closing
 * figures are not stored but worked out from the four other amounts at each call.
 */
#include "reports/finance/rules/TrialBalanceData.h"

#include "shell/core/DataChain.h"
#include "shell/core/NumberFormats.h"

#include <algorithm>

const QString TbMissingAccountsMessage = QStringLiteral(
    "Retained Earnings account or Sales Discount account or Purchase Discount account not set in the "
    "Accounts Setup.");
const QString TbFromDateMessage = QStringLiteral("Date cannot be less than financial year start date!");

namespace {

// Every account with its three groups; the ORDER BY (or the one-account condition) follows.
const char *const kAccountsSql =
    "SELECT G1.L1_CODE, G1.L1_NAME, G2.L2_CODE, G2.L2_NAME, G3.L3_CODE, G3.L3_NAME, M.AC_CODE, M.AC_NAME, "
    "G3.SUBGROUP_TYPE FROM ACMASTER M "
    "JOIN ACLEVEL3 G3 ON G3.L3_CODE = M.PARENT_CODE "
    "JOIN ACLEVEL2 G2 ON G2.L2_CODE = G3.PARENT_CODE "
    "JOIN ACLEVE1 G1 ON G1.L1_CODE = G2.PARENT_CODE ";

// Reads by position, so it has to change together with the column list of kAccountsSql. The
// amounts are left for BuildTrialBalance to fill.
TrialBalanceRow accountRow(const DbStatement &st) {
    TrialBalanceRow r;
    r.L1_CODE = st.value(0).toString();
    r.L1_NAME = st.value(1).toString();
    r.L2_CODE = st.value(2).toString();
    r.L2_NAME = st.value(3).toString();
    r.L3_CODE = st.value(4).toString();
    r.L3_NAME = st.value(5).toString();
    r.AC_CODE = st.value(6).toString();
    r.AC_NAME = st.value(7).toString();
    r.SUB_GROUP_TYPE = st.value(8).toString();
    return r;
}

Currency r3(double v) {
    return Currency::fromDouble(RoundN(v, 3));
}

Currency r3(Currency v) {
    return r3(v.toDouble());
}

// Puts a net balance on one side and clears the other: 30 debit against 50 credit is a net of -20,
// giving debit 0 and credit 20. net is taken by value, so callers may compute it from the same
// fields they pass as outputs.
void splitBySign(Currency net, Currency &debit, Currency &credit) {
    debit = net >= Currency() ? net : Currency();
    credit = net < Currency() ? -net : Currency();
}

// A procedure call that returns no row counts as a stock value of 0.
double stockValue(DbTransaction &tr, const QDate &from, const QDate &to) {
    DbStatement st(tr, QStringLiteral("SELECT CLSTOCK FROM PROC_STOCKVALUE_EX(:FROMDATE, :TODATE)"));
    st.setParam(QStringLiteral("FROMDATE"), from);
    st.setParam(QStringLiteral("TODATE"), to);
    st.execute();
    const double v = st.next() ? st.value(0).toDouble() : 0;
    st.close();
    return v;
}

// The financial year before the open one: the highest lower FINYEAR row, first to last day of its months.
bool previousFinYear(DbTransaction &tr, int finYrCode, QDate &first, QDate &last) {
    DbStatement st(tr,
                   QStringLiteral("SELECT FIRST 1 START_MONTH, START_YEAR, END_MONTH, END_YEAR FROM FINYEAR "
                                  "WHERE FIN_YR_CODE < :FIN_YR_CODE ORDER BY FIN_YR_CODE DESC"));
    st.setParam(QStringLiteral("FIN_YR_CODE"), finYrCode);
    st.execute();
    const bool found = st.next();
    if (found) {
        first = QDate(st.value(1).toInt(), st.value(0).toInt(), 1);
        // The length of the month comes from QDate, so a year ending in February 2024 ends on the
        // 29th. A month or year that makes no valid date leaves last invalid, and the function
        // then reports no previous year.
        const QDate endMonth(st.value(3).toInt(), st.value(2).toInt(), 1);
        last =
            endMonth.isValid() ? QDate(endMonth.year(), endMonth.month(), endMonth.daysInMonth()) : QDate();
    }
    st.close();
    return found && first.isValid() && last.isValid();
}

// Periodic stock: the first INVENTORY-group account opens with the stock at the day before the year
// start; the retained earnings lose the previous year's closing stock.
void applyClosingStock(DbTransaction &tr, const FinYearContext &year, const DefaultAccounts &defaults,
                       QList<TrialBalanceRow> &rows) {
    const QDate dayBefore = year.startDate.addDays(-1);
    // The rows are in chart order, so the first match is the first account of that group by code.
    // The group name has to equal INVENTORY exactly; without a match the retained earnings are
    // still adjusted.
    auto inv = std::find_if(rows.begin(), rows.end(),
                            [](const TrialBalanceRow &r) { return r.L3_NAME == QLatin1String("INVENTORY"); });
    if (inv != rows.end()) {
        const Currency v = Currency::fromDouble(stockValue(tr, dayBefore, dayBefore));
        if (v >= Currency())
            inv->OP_DEBIT = v;
        else
            inv->OP_CREDIT = -v;
    }
    QDate first, last;
    if (!previousFinYear(tr, year.finYrCode, first, last))
        return;
    const Currency cl = Currency::fromDouble(stockValue(tr, first, last));
    if (cl == Currency())
        return;
    for (TrialBalanceRow &r : rows)
        if (r.AC_CODE == defaults.plAcCode) {
            // The stock is subtracted from debit less credit: an opening credit of 500 with a
            // stock of 120 gives -620, so the account opens with a credit of 620.
            splitBySign(r3(r.OP_DEBIT - r.OP_CREDIT - cl), r.OP_DEBIT, r.OP_CREDIT);
            break;
        }
}

}  // namespace

Currency TrialBalanceRow::closing() const {
    // Positive means a debit balance: opening debit 100, period debit 50 and period credit 180
    // give -30, which CL_CREDIT shows as 30 and CL_DEBIT as 0.
    return r3(OP_DEBIT - OP_CREDIT + CUR_DEBIT - CUR_CREDIT);
}

Currency TrialBalanceRow::CL_DEBIT() const {
    const Currency c = closing();
    return c >= Currency() ? c : Currency();
}

Currency TrialBalanceRow::CL_CREDIT() const {
    const Currency c = closing();
    return c < Currency() ? -c : Currency();
}

// Tests the four amounts and not the closing balance, so an account with 50 debit and 50 credit in
// the period is still listed although it closes at zero.
bool TrialBalanceRow::isZero() const {
    const Currency zero;
    return OP_DEBIT == zero && OP_CREDIT == zero && CUR_DEBIT == zero && CUR_CREDIT == zero;
}

TrialBalanceResult BuildTrialBalance(DbTransaction &tr, const FinYearContext &year,
                                     const TrialBalanceOptions &o) {
    const DefaultAccounts defaults = LoadDefaultAccounts(tr);
    TrialBalanceResult res;
    // Account code to position in res.rows. Positions stay valid when the rounding account is
    // appended later, whereas pointers might not.
    QHash<QString, int> index;
    {
        DbStatement st(tr, QString::fromLatin1(kAccountsSql) +
                               QStringLiteral("ORDER BY G1.L1_CODE, G2.L2_CODE, G3.L3_CODE, M.AC_CODE"));
        st.execute();
        while (st.next()) {
            const TrialBalanceRow r = accountRow(st);
            index.insert(r.AC_CODE, int(res.rows.size()));
            res.rows.append(r);
        }
    }
    // Opening: one side after netting. Accounts missing from the chart are skipped.
    const QHash<QString, double> opening = OpeningBalances(tr, year, defaults, o.fromDate);
    for (auto it = opening.cbegin(); it != opening.cend(); ++it) {
        const auto pos = index.constFind(it.key());
        if (pos != index.cend())
            splitBySign(r3(it.value()), res.rows[*pos].OP_DEBIT, res.rows[*pos].OP_CREDIT);
    }
    // Has to follow the openings, since it changes them. It is skipped when inventory posts to the
    // accounts, and for a year code of 1 or lower.
    if (!o.inventoryPostsToAccounts && year.finYrCode > 1)
        applyClosingStock(tr, year, defaults, res.rows);
    const QHash<QString, DebitCredit> moves = PeriodMovements(tr, defaults, o.fromDate, o.toDate);
    // Movements keep both sides: 80 debit and 30 credit stay as they are and are not netted to 50.
    // Accounts outside the chart are skipped, as with the openings.
    for (auto it = moves.cbegin(); it != moves.cend(); ++it) {
        const auto pos = index.constFind(it.key());
        if (pos == index.cend())
            continue;
        res.rows[*pos].CUR_DEBIT = r3(it.value().debit);
        res.rows[*pos].CUR_CREDIT = r3(it.value().credit);
    }
    Currency opD, opC, curD, curC;
    for (TrialBalanceRow &r : res.rows) {
        // Nets once more because the stock step can leave an amount on both sides of the inventory
        // account.
        splitBySign(r.OP_DEBIT - r.OP_CREDIT, r.OP_DEBIT, r.OP_CREDIT);
        opD += r.OP_DEBIT;
        opC += r.OP_CREDIT;
        curD += r.CUR_DEBIT;
        curC += r.CUR_CREDIT;
    }
    // Differences under 2 either way come from rounding; they go to the rounding-difference account.
    const Currency opDiff = opD - opC, curDiff = curD - curC;
    // Both bounds are exclusive: 1.99 counts as small, 2 does not. Zero passes as well and then
    // adds nothing.
    auto small = [](Currency d) { return d > Currency(-2) && d < Currency(2); };
    if ((small(opDiff) || small(curDiff)) && !defaults.roundingDiffAcCode.isEmpty()) {
        auto pos = index.constFind(defaults.roundingDiffAcCode);
        if (pos == index.cend()) {
            // Not among the rows (it came after them): appended with its names when it is in the chart.
            DbStatement st(tr,
                           QString::fromLatin1(kAccountsSql) + QStringLiteral("WHERE M.AC_CODE = :AC_CODE"));
            st.setParam(QStringLiteral("AC_CODE"), defaults.roundingDiffAcCode);
            st.execute();
            if (st.next()) {
                res.rows.append(accountRow(st));
                pos = index.insert(defaults.roundingDiffAcCode, int(res.rows.size()) - 1);
            }
            st.close();
        }
        if (pos != index.cend()) {
            // The difference goes to the shorter side: opening debits of 1000.50 against credits
            // of 1000 add 0.50 to OP_CREDIT. Opening and period are tested separately, so a large
            // difference in one is left as it is while the other is balanced.
            TrialBalanceRow &r = res.rows[*pos];
            if (small(opDiff))
                (opDiff >= Currency() ? r.OP_CREDIT : r.OP_DEBIT) += opDiff >= Currency() ? opDiff : -opDiff;
            if (small(curDiff))
                (curDiff >= Currency() ? r.CUR_CREDIT : r.CUR_DEBIT) +=
                    curDiff >= Currency() ? curDiff : -curDiff;
        }
    }
    // Totals are summed afresh because the rounding account may have changed since opD, opC, curD
    // and curC were taken. A suppressed row has zero in all four amounts, so hiding it does not
    // alter the totals.
    for (const TrialBalanceRow &r : res.rows) {
        if (o.suppressZero && r.isZero())
            continue;
        res.visible.append(r);
        res.totalOpDebit += r.OP_DEBIT;
        res.totalOpCredit += r.OP_CREDIT;
        res.totalCurDebit += r.CUR_DEBIT;
        res.totalCurCredit += r.CUR_CREDIT;
        res.totalClDebit += r.CL_DEBIT();
        res.totalClCredit += r.CL_CREDIT();
    }
    return res;
}

QStringList TrialBalancePipelineFields() {
    return {QStringLiteral("L1_CODE"),    QStringLiteral("L1_NAME"),   QStringLiteral("L2_CODE"),
            QStringLiteral("L2_NAME"),    QStringLiteral("L3_CODE"),   QStringLiteral("L3_NAME"),
            QStringLiteral("AC_CODE"),    QStringLiteral("AC_NAME"),   QStringLiteral("SUB_GROUP_TYPE"),
            QStringLiteral("OP_DEBIT"),   QStringLiteral("OP_CREDIT"), QStringLiteral("CUR_DEBIT"),
            QStringLiteral("CUR_CREDIT"), QStringLiteral("CL_DEBIT"),  QStringLiteral("CL_CREDIT"),
            QStringLiteral("PRINTLINE"),  QStringLiteral("L1_FOOTER"), QStringLiteral("L2_FOOTER"),
            QStringLiteral("L3_FOOTER")};
}

std::optional<TrialBalanceResult> ReadTrialBalance(const FinYearContext &year, const TrialBalanceOptions &o) {
    // The check and the build each load the default accounts; the shared snapshot makes both see
    // the same setup. An incomplete setup gives nullopt before anything is computed, which callers
    // must tell apart from a result without rows.
    DbTransaction tr(AcctDataConnection(), {DbIsolation::Snapshot, true});
    if (!LoadDefaultAccounts(tr).complete())
        return std::nullopt;
    TrialBalanceResult result = BuildTrialBalance(tr, year, o);
    tr.commit();
    return result;
}
