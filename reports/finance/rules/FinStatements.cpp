/*
 * Builds the profit-and-loss statement and the balance sheet as two lists, schedule lines and
 * account rows, tied together by PARENT_CODE. Both builders load the schedule and the chart, turn
 * ledger movements or balances into account rows, and add the rows into the first line that
 * carries their level-3 code. Amounts are kept debit-positive, so a profit is a negative figure.
 * When inventory does not post to accounts, stock valuations come in separately: as two extra
 * lines in the profit and loss, and through inventory, retained earnings and current period in the
 * balance sheet.
 */
#include "reports/finance/rules/FinStatements.h"

#include "reports/finance/rules/FinRuleUtils.h"
#include "reports/finance/rules/FinSession.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/TextUtils.h"

#include <algorithm>
#include <cmath>

const QString PlNoScheduleMessage = QStringLiteral("Profit & Loss schedule not created!");
const QString BsNoScheduleMessage = QStringLiteral("Balance Sheet schedule not created!");
const QString PlFromDateMessage = QStringLiteral("Date cannot be less than financial year start date!");
const QString BsRetainedEarnings = QStringLiteral("Retained Earnings");
const QString BsCurrentPeriodLine = QStringLiteral("Current Period (Profit) / Loss");

namespace {

// The parent is the account's level-3 code, the key that places it on a schedule line; plBs is the
// type of its level-1 group, "P" or "B", and decides which statement takes the account.
struct ChartAccount {
    QString parent, name, l3Name, plBs;
};

// Every account of the four-level chart with its level-3 group and its side of the statements.
QHash<QString, ChartAccount> loadChart(DbTransaction &tr) {
    // The joins are inner, so an account whose chain of groups is broken at some level is not in
    // the chart, and the builders then pass over its amounts.
    DbStatement st(tr, QStringLiteral("SELECT M.AC_CODE, M.AC_NAME, M.PARENT_CODE, G3.L3_NAME, G1.PL_BS "
                                      "FROM ACMASTER M JOIN ACLEVEL3 G3 ON G3.L3_CODE = M.PARENT_CODE "
                                      "JOIN ACLEVEL2 G2 ON G2.L2_CODE = G3.PARENT_CODE "
                                      "JOIN ACLEVE1 G1 ON G1.L1_CODE = G2.PARENT_CODE"));
    st.execute();
    QHash<QString, ChartAccount> chart;
    while (st.next())
        chart.insert(st.value(0).toString(), {st.value(2).toString(), st.value(1).toString(),
                                              st.value(3).toString(), st.value(4).toString()});
    return chart;
}

// An empty result means no sales group is set; accountParent then leaves the sales discount under
// its own level-3 group.
QString salesGroup(DbTransaction &tr) {
    DbStatement st(tr, QStringLiteral("SELECT FIRST 1 SALES_GROUP FROM DEFA_AC"));
    st.execute();
    const QString g = st.next() ? st.value(0).toString().trimmed() : QString();
    st.close();
    return g;
}

// The same day goes in as both ends of the procedure's range, so the figure is the closing stock
// of that one day. No row counts as zero.
double stockValueAt(DbTransaction &tr, const QDate &day) {
    DbStatement st(tr, QStringLiteral("SELECT CLSTOCK FROM PROC_STOCKVALUE_EX(:FROMDATE, :TODATE)"));
    st.setParam(QStringLiteral("FROMDATE"), day);
    st.setParam(QStringLiteral("TODATE"), day);
    st.execute();
    const double v = st.next() ? st.value(0).toDouble() : 0;
    st.close();
    return v;
}

// The last day of the financial year before the open one, when there is one.
QDate previousYearEnd(DbTransaction &tr, const FinYearContext &year) {
    DbStatement st(tr, QStringLiteral("SELECT MAX(CAST(END_DATE AS DATE)) FROM PERIODS "
                                      "WHERE FIN_YR_CODE < :FIN_YR_CODE"));
    st.setParam(QStringLiteral("FIN_YR_CODE"), year.finYrCode);
    st.execute();
    // MAX over no rows still returns one row holding null, so the null test is what tells "no
    // earlier year" apart. Callers see that case as an invalid date.
    const QDate d = st.next() && !st.isNull(0) ? st.value(0).toDate() : QDate();
    st.close();
    return d;
}

// The level-3 code of the first group named exactly INVENTORY.
QString inventoryGroup(DbTransaction &tr) {
    DbStatement st(tr, QStringLiteral("SELECT FIRST 1 L3_CODE FROM ACLEVEL3 WHERE L3_NAME = 'INVENTORY' "
                                      "ORDER BY L3_CODE"));
    st.execute();
    const QString g = st.next() ? st.value(0).toString() : QString();
    st.close();
    return g;
}

// Periodic stock: the value of the stock before from. Inside the year it is the valuation of the day
// before; at the year start it is what the balance sheet carries in: the previous year's closing stock,
// or in a first year the inventory accounts' opening balance.
double openingStock(DbTransaction &tr, const FinYearContext &year, const DefaultAccounts &defaults,
                    const QDate &from) {
    // With a year starting 1 April, a From of 1 June takes the valuation of 31 May. A From on or
    // before 1 April falls through to the year-start rules below.
    if (from > year.startDate)
        return stockValueAt(tr, from.addDays(-1));
    const QDate prevEnd = previousYearEnd(tr, year);
    if (prevEnd.isValid())
        return stockValueAt(tr, prevEnd);
    const QString inv = inventoryGroup(tr);
    if (inv.isEmpty())
        return 0;
    // First year only: there is no earlier closing stock to value, so the opening balances of the
    // accounts directly under the inventory group are summed. An account missing from the chart
    // yields an empty parent, which cannot match because inv is not empty here.
    const QHash<QString, ChartAccount> chart = loadChart(tr);
    const QHash<QString, double> open = OpeningBalances(tr, year, defaults, year.startDate);
    double v = 0;
    for (auto it = open.cbegin(); it != open.cend(); ++it)
        if (chart.value(it.key()).parent == inv)
            v += it.value();
    return v;
}

// The signed amounts of the profit-and-loss accounts of a range: the balance core's movements with the
// header discounts.
QHash<QString, double> plMovements(DbTransaction &tr, const DefaultAccounts &defaults,
                                   const QHash<QString, ChartAccount> &chart, const QDate &from,
                                   const QDate &to, const QString &deptCode) {
    MovementFilter f;
    f.deptCode = deptCode;
    const QHash<QString, DebitCredit> moves = PeriodMovements(tr, defaults, from, to, f);
    QHash<QString, double> out;
    for (auto it = moves.cbegin(); it != moves.cend(); ++it) {
        const auto c = chart.constFind(it.key());
        // Balance-sheet accounts and codes outside the chart are dropped here, so what is left
        // sums to the result of the range.
        if (c != chart.cend() && c->plBs == QLatin1String("P"))
            out.insert(it.key(), it.value().net());
    }
    return out;
}

// Each code serves both as account code and as level-3 code: accountParent returns it unchanged
// and stockLine puts it in PARENT_CODE, which is how the stock amounts find their own lines.
const QString kOpeningStockCode = QStringLiteral("OPSTOCK"), kClosingStockCode = QStringLiteral("CLSTOCK");

Currency cur(double v) {
    return Currency::fromDouble(v);
}

StatementAccount accountRow(const QString &parent, const QString &code, const QString &name,
                            Currency amount = {}) {
    StatementAccount a;
    a.PARENT_CODE = parent;
    a.AC_CODE = code;
    a.AC_NAME = name;
    a.OPBAL = amount;
    return a;
}

// A level-3 code can be attached to a schedule more than once. Posting only to the first match
// keeps its accounts from being counted twice; -1 tells the caller that the schedule has no line
// for the code.
int firstLine(const QList<ScheduleLine> &lines, const QString &code) {
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].PARENT_CODE == code)
            return i;
    return -1;
}

// The pointer refers into the list, so it must be used before the next append, which may move the
// rows.
StatementAccount *findAccount(QList<StatementAccount> &rows, const QString &code) {
    for (StatementAccount &a : rows)
        if (a.AC_CODE == code)
            return &a;
    return nullptr;
}

// Rows of one level-3 group end up next to each other, by name within the group; the code settles
// equal names, so the order does not depend on the hash the rows came from.
void sortAccounts(QList<StatementAccount> &rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const StatementAccount &a, const StatementAccount &b) {
        if (a.PARENT_CODE != b.PARENT_CODE)
            return a.PARENT_CODE < b.PARENT_CODE;
        if (a.AC_NAME != b.AC_NAME)
            return a.AC_NAME < b.AC_NAME;
        return a.AC_CODE < b.AC_CODE;
    });
}

// A line for a level-3 group the schedule leaves out, so its accounts are printed rather than lost.
ScheduleLine unscheduledLine(int finSchKey, const QString &code, const QString &name,
                             const QString &position) {
    ScheduleLine l;
    l.FINSCHKEY = finSchKey;
    // In a balance sheet, 98 sorts these lines after groups with lower print orders and before the
    // fallback "Equity" group at 99. BuildProfitLoss also uses 98 together with the group name to
    // recognise them.
    l.SLNO = l.PRINTORDER1 = 98;
    l.SUBSLNO = l.PRINTORDER2 = 1;
    l.GROUPNAME = QStringLiteral("Accounts not in Schedule");
    l.SUBGROUPNAME = QStringLiteral("Not in Schedule");
    l.PL_BS_TYPE = position;
    l.PLGROUP = QStringLiteral("N");
    l.PARENT_CODE = code;
    l.L3_NAME = name;
    return l;
}

// Periodic stock in the statement: the stock lines go into the first direct sub-group, else the first
// "Below" group's first sub-group, else the last line's sub-group.
ScheduleLine stockLine(const QList<ScheduleLine> &lines, const QString &code, const QString &name) {
    const ScheduleLine *host = nullptr;
    for (const ScheduleLine &l : lines)
        if (l.PLGROUP == QLatin1String("Y")) {
            host = &l;
            break;
        }
    if (!host)
        for (const ScheduleLine &l : lines)
            if (l.PL_BS_TYPE == QLatin1String("2")) {
                host = &l;
                break;
            }
    if (!host && !lines.isEmpty())
        host = &lines.last();
    ScheduleLine s;
    // Copying the host gives the stock line its group, sub-group, print orders and position; only
    // the code, the name and the amounts are its own. A schedule without lines leaves the default
    // values.
    if (host)
        s = *host;
    s.PARENT_CODE = code;
    s.L3_NAME = name;
    s.OPBAL = s.curbal = s.uptobal = s.budgeted = s.uptobudgeted = s.variance = s.varianceupto = Currency();
    return s;
}

// The profit-and-loss accounts of a range with the stock change, keyed by account (the stock lines by
// their own codes).
QHash<QString, double> plRangeAmounts(DbTransaction &tr, const FinYearContext &year,
                                      const DefaultAccounts &defaults,
                                      const QHash<QString, ChartAccount> &chart, const QDate &from,
                                      const QDate &to, const QString &deptCode, bool inventoryPosts) {
    QHash<QString, double> a = plMovements(tr, defaults, chart, from, to, deptCode);
    // Stock is added only when the ledger does not already carry it, and only for the whole
    // company, since the valuation takes no department.
    if (!inventoryPosts && deptCode.isEmpty() && from.isValid() && to.isValid() && from <= to) {
        a.insert(kOpeningStockCode, openingStock(tr, year, defaults, from));
        // Closing stock is a credit against the cost of the period. Opening stock of 500 and
        // closing stock of 700 enter as 500 and -700, together -200, which raises the profit by
        // 200.
        a.insert(kClosingStockCode, -stockValueAt(tr, to));
    }
    return a;
}

// A code without a level-3 record is returned as its own name, so the line made for it still shows
// something to identify it by.
QString l3Name(DbTransaction &tr, const QString &code) {
    DbStatement st(tr, QStringLiteral("SELECT L3_NAME FROM ACLEVEL3 WHERE L3_CODE = :C"));
    st.setParam(QStringLiteral("C"), code);
    st.execute();
    const QString n = st.next() ? st.value(0).toString() : code;
    st.close();
    return n;
}

// How the lines of a balance sheet read: a group in the side of its level-1 groups (the first line that
// has one; the profit-and-loss lines alone are equity), a block ("Above", "Below": the lines in print
// order under one position) in the side of its first group. So assets read debit-positive, liabilities
// and equity credit-positive, and each block's total is what its first group's side makes of it (net
// assets over liabilities and equity, or assets over the rest).
void readingSides(DbTransaction &tr, QList<ScheduleLine> &lines) {
    QHash<QString, int> sideOf;
    DbStatement st(tr, QStringLiteral("SELECT G3.L3_CODE, G1.DR_CR FROM ACLEVEL3 G3 "
                                      "JOIN ACLEVEL2 G2 ON G2.L2_CODE = G3.PARENT_CODE "
                                      "JOIN ACLEVE1 G1 ON G1.L1_CODE = G2.PARENT_CODE"));
    st.execute();
    // Credit groups get -1, everything else 1. A code that is not in this map reads as 0 below,
    // which means "no side known, look at the next line".
    while (st.next())
        sideOf.insert(st.value(0).toString(), st.value(1).toString() == QLatin1String("C") ? -1 : 1);
    st.close();
    // Walks runs of neighbouring lines that share print order and group name, so the lines must
    // already be sorted when this is called. The two profit lines are skipped in the search
    // because their code may belong to an ordinary group.
    for (int i = 0; i < lines.size();) {
        int j = i;
        int sign = 0;
        for (; j < lines.size() && lines[j].PRINTORDER1 == lines[i].PRINTORDER1 &&
               lines[j].GROUPNAME == lines[i].GROUPNAME;
             ++j)
            if (sign == 0 && lines[j].L3_NAME != BsRetainedEarnings &&
                lines[j].L3_NAME != BsCurrentPeriodLine)
                sign = sideOf.value(lines[j].PARENT_CODE, 0);
        // The sign is only recorded for reading; the amounts themselves stay debit-positive.
        for (int k = i; k < j; ++k) lines[k].groupSign = sign == 0 ? -1 : sign;
        i = j;
    }
    // Example: position "1" holds fixed assets of 1000 (sign 1) followed by creditors of -400
    // (sign -1). The block takes the sign of the first group, so its total reads as 600 of net
    // assets.
    for (int i = 0; i < lines.size();) {
        int j = i;
        while (j < lines.size() && lines[j].PL_BS_TYPE == lines[i].PL_BS_TYPE) ++j;
        for (int k = i; k < j; ++k) lines[k].blockSign = lines[i].groupSign;
        i = j;
    }
}

QString accountName(const QHash<QString, ChartAccount> &chart, const QString &code) {
    if (code == kOpeningStockCode)
        return QStringLiteral("Opening Stock");
    if (code == kClosingStockCode)
        return QStringLiteral("Closing Stock");
    return chart.value(code).name;
}

// Gives the level-3 code under which an account is shown. This is its chart parent except for the
// stock codes, which are their own parent, and the sales discount; a code outside the chart gives
// an empty string.
QString accountParent(const QHash<QString, ChartAccount> &chart, const DefaultAccounts &defaults,
                      const QString &salesGrp, const QString &code) {
    if (code == kOpeningStockCode || code == kClosingStockCode)
        return code;
    // The sales discount is shown against the sales it reduces.
    if (code == defaults.salesDiscAcCode && !salesGrp.isEmpty())
        return salesGrp;
    return chart.value(code).parent;
}

}  // namespace

QList<ScheduleRow> LoadSchedules(DbTransaction &tr, const QString &plBs) {
    DbStatement st(tr, QStringLiteral("SELECT FINSCHKEY, FINSCHDESC, PL_BS, FINSCHDETAULT FROM FINSCH "
                                      "WHERE PL_BS = :PL_BS ORDER BY FINSCHKEY"));
    st.setParam(QStringLiteral("PL_BS"), plBs);
    st.execute();
    QList<ScheduleRow> rows;
    while (st.next())
        rows.append(
            {st.value(0).toInt(), st.value(1).toString(), st.value(2).toString(), st.value(3).toString()});
    return rows;
}

// Returns one line per attached level-3 group, with its group and sub-group repeated on it. The
// left join keeps a line whose level-3 group is no longer in the chart, with an empty name. For a
// profit and loss, the descending PLGROUP puts sub-groups marked "Y" ahead of those marked "N"; a
// balance sheet follows the print orders alone.
QList<ScheduleLine> LoadScheduleLines(DbTransaction &tr, int finSchKey, bool profitAndLoss) {
    DbStatement st(
        tr, QStringLiteral("SELECT A.FINSCHKEY, G.PRINTORDER, G.SLNO, S.PRINTORDER, S.SUBSLNO, A.SUBSUBSLNO, "
                           "G.PL_BS_TYPE, S.PLGROUP, G.GROUPNAME, S.SUBGROUPNAME, A.PARENT_CODE, L3.L3_NAME "
                           "FROM FINSCHACCT A "
                           "JOIN FINSCHSUBGROUP S ON S.FINSCHKEY = A.FINSCHKEY AND S.SLNO = A.SLNO AND "
                           "S.SUBSLNO = A.SUBSLNO "
                           "JOIN FINSCHGROUP G ON G.FINSCHKEY = A.FINSCHKEY AND G.SLNO = A.SLNO "
                           "LEFT JOIN ACLEVEL3 L3 ON L3.L3_CODE = A.PARENT_CODE "
                           "WHERE A.FINSCHKEY = :FINSCHKEY ") +
                (profitAndLoss ? QStringLiteral("ORDER BY S.PLGROUP DESC, G.PL_BS_TYPE, G.PRINTORDER, "
                                                "S.PRINTORDER, G.SLNO, S.SUBSLNO, A.SUBSUBSLNO")
                               : QStringLiteral("ORDER BY G.PRINTORDER, S.PRINTORDER, A.PARENT_CODE, G.SLNO, "
                                                "S.SUBSLNO, A.SUBSUBSLNO")));
    st.setParam(QStringLiteral("FINSCHKEY"), finSchKey);
    st.execute();
    QList<ScheduleLine> lines;
    while (st.next()) {
        ScheduleLine l;
        l.FINSCHKEY = st.value(0).toInt();
        l.PRINTORDER1 = st.value(1).toInt();
        l.SLNO = st.value(2).toInt();
        l.PRINTORDER2 = st.value(3).toInt();
        l.SUBSLNO = st.value(4).toInt();
        l.SUBSUBSLNO = st.value(5).toInt();
        l.PL_BS_TYPE = st.value(6).toString();
        l.PLGROUP = st.value(7).toString();
        l.GROUPNAME = st.value(8).toString();
        l.SUBGROUPNAME = st.value(9).toString();
        l.PARENT_CODE = st.value(10).toString().trimmed();
        l.L3_NAME = st.value(11).toString();
        lines.append(l);
    }
    return lines;
}

void PreviousYearRange(const QDate &from, const QDate &to, QDate &start, QDate &end) {
    // QDate::addYears moves 29 February to 28 February; a To whose next day is 29 February stays the 28th.
    start = from.addYears(-1);
    // The end is found from the day after To, so a month end stays a month end: 28 February 2025
    // goes through 1 March 2025 and 1 March 2024 to 29 February 2024.
    const QDate next = to.addDays(1);
    // For a To of 28 February 2024 the next day is 29 February, which a year earlier becomes 28
    // February 2023; stepping back from there would give the 27th, hence the direct addYears.
    end = next.month() == 2 && next.day() == 29 ? to.addYears(-1) : next.addYears(-1).addDays(-1);
}

// The period column is filled first and decides which unscheduled lines exist; the second column
// and the budgets then add to the same rows, creating a row only for an account not yet seen.
// Variances and totals wait until all columns are complete.
ProfitLossResult BuildProfitLoss(DbTransaction &tr, const FinYearContext &year, const ProfitLossOptions &o) {
    const DefaultAccounts defaults = LoadDefaultAccounts(tr);
    const QHash<QString, ChartAccount> chart = loadChart(tr);
    const QString salesGrp = salesGroup(tr);
    ProfitLossResult res;
    res.lines = LoadScheduleLines(tr, o.finSchKey, true);
    // Must agree with the condition in plRangeAmounts that adds the stock amounts. If the amounts
    // came without these lines, they would land under "Accounts not in Schedule".
    const bool stock = !o.inventoryPostsToAccounts && o.deptCode.isEmpty();
    if (stock) {
        res.lines.append(stockLine(res.lines, kOpeningStockCode, QStringLiteral("Opening Stock")));
        res.lines.append(stockLine(res.lines, kClosingStockCode, QStringLiteral("Closing Stock")));
    }
    // The reference returned points into res.accounts and holds only until the next row is added,
    // so callers use it at once.
    auto addRow = [&](const QString &code) -> StatementAccount & {
        res.accounts.append(
            accountRow(accountParent(chart, defaults, salesGrp, code), code, accountName(chart, code)));
        return res.accounts.last();
    };
    // Period column.
    const QHash<QString, double> period = plRangeAmounts(tr, year, defaults, chart, o.fromDate, o.toDate,
                                                         o.deptCode, o.inventoryPostsToAccounts);
    for (auto it = period.cbegin(); it != period.cend(); ++it) {
        const Currency v = cur(it.value());
        if (v != Currency())
            addRow(it.key()).OPBAL = v;
    }
    for (const StatementAccount &a : res.accounts) {
        int l = firstLine(res.lines, a.PARENT_CODE);
        // The first account of a level-3 group that the schedule omits creates its line; later
        // accounts of that group then find it through firstLine. Position "2" puts it in the
        // "Below" part.
        if (l < 0) {
            res.lines.append(
                unscheduledLine(o.finSchKey, a.PARENT_CODE, l3Name(tr, a.PARENT_CODE), QStringLiteral("2")));
            l = int(res.lines.size()) - 1;
        }
        // Sums what the schedule fails to cover, from the period column only, so that the caller
        // can report it.
        if (res.lines[l].PRINTORDER1 == 98 &&
            res.lines[l].GROUPNAME == QLatin1String("Accounts not in Schedule"))
            res.unscheduled += a.OPBAL;
        res.lines[l].curbal += a.OPBAL;
    }
    // Second column: year to date, or the same dates a year earlier.
    if (o.type == PlType::PeriodAndUpto || o.type == PlType::BudgetAndUpto ||
        o.type == PlType::PreviousYear) {
        if (o.type == PlType::PreviousYear) {
            PreviousYearRange(o.fromDate, o.toDate, res.uptoFrom, res.uptoTo);
        } else {
            // Year to date always starts at the first day of the financial year, whatever From is,
            // and ends at To.
            res.uptoFrom = year.startDate;
            res.uptoTo = o.toDate;
        }
        const QHash<QString, double> upto = plRangeAmounts(
            tr, year, defaults, chart, res.uptoFrom, res.uptoTo, o.deptCode, o.inventoryPostsToAccounts);
        for (auto it = upto.cbegin(); it != upto.cend(); ++it) {
            const Currency v = cur(it.value());
            StatementAccount *a = findAccount(res.accounts, it.key());
            if (!a) {
                if (v == Currency())
                    continue;
                a = &addRow(it.key());
                // Marks a row that exists only because of another column, so that an account
                // without movement in the period can be told from one with a period figure.
                a->hasPeriodAmount = false;
            }
            a->uptototal = v;
        }
        for (const StatementAccount &a : res.accounts) {
            const int l = firstLine(res.lines, a.PARENT_CODE);
            if (l >= 0)
                res.lines[l].uptobal += a.uptototal;
        }
    }
    // Budgets of the whole months from the month of From to the month of To.
    if (o.type == PlType::Budget || o.type == PlType::BudgetAndUpto) {
        // Budgets are signed like the movements, debit positive and credit negative, so actual and
        // budget can be subtracted directly.
        DbStatement st(tr, QStringLiteral("SELECT B.AC_CODE, SUM(IIF(B.DR_CR = 'D', B.AMOUNT, -B.AMOUNT)) "
                                          "FROM BUDGET B WHERE B.CMONTH = :CMONTH AND B.CYEAR = :CYEAR "
                                          "GROUP BY B.AC_CODE"));
        // A range from 15 June to 10 August visits 1 June, 1 July and 1 August and takes the full
        // budget of each month; 1 September lies past To and ends the loop.
        for (QDate m(o.fromDate.year(), o.fromDate.month(), 1); m <= o.toDate; m = m.addMonths(1)) {
            st.setParam(QStringLiteral("CMONTH"), m.month());
            st.setParam(QStringLiteral("CYEAR"), m.year());
            st.execute();
            while (st.next()) {
                const QString code = st.value(0).toString();
                if (!chart.contains(code))
                    continue;
                const Currency v = cur(st.value(1).toDouble());
                StatementAccount *a = findAccount(res.accounts, code);
                if (!a) {
                    a = &addRow(code);
                    a->hasPeriodAmount = false;
                }
                a->budgeted += v;
                a->uptobudgeted += v;
                const int l = firstLine(res.lines, a->PARENT_CODE);
                if (l >= 0) {
                    res.lines[l].budgeted += v;
                    res.lines[l].uptobudgeted += v;
                }
            }
            // The one statement is run again for each month with new parameters, so its cursor is
            // closed before the next execute.
            st.close();
        }
    }
    // Variance is actual less budget in debit-positive terms. An expense of 1200 against 1000
    // gives 200 overspent; sales of -5000 against -4500 give -500, which is more income than
    // planned.
    for (ScheduleLine &l : res.lines) {
        l.variance = l.curbal - l.budgeted;
        l.varianceupto = l.uptobal - l.uptobudgeted;
        res.net += l.curbal;
        res.netUpto += l.uptobal;
    }
    // Lines without a figure in any column are not printed.
    res.lines.erase(std::remove_if(res.lines.begin(), res.lines.end(),
                                   [](const ScheduleLine &l) {
                                       // The variances need no test of their own: they are
                                       // differences of these four amounts, so they are zero when
                                       // all four are.
                                       const Currency z;
                                       return l.curbal == z && l.uptobal == z && l.budgeted == z &&
                                              l.uptobudgeted == z;
                                   }),
                    res.lines.end());
    for (StatementAccount &a : res.accounts) {
        a.variance = a.OPBAL - a.budgeted;
        a.varianceupto = a.uptototal - a.uptobudgeted;
    }
    // Sorting comes last because it moves the rows; the pointers from findAccount are no longer in
    // use by then.
    sortAccounts(res.accounts);
    return res;
}

namespace {

// Where the profit-and-loss lines go: the first line of a sub-group marked as the profit and loss (its
// index), else a group "Equity" printed after all others (-1).
int profitAndLossPlace(const BalanceSheetOptions &o, const QList<ScheduleLine> &lines, ScheduleLine &place) {
    // The fallback is filled in first and replaced as a whole when a marked line is found. In both
    // cases place supplies the code that the balance sheet treats as the retained-earnings code,
    // and -1 tells the caller that no such line is in the list yet.
    place.FINSCHKEY = o.finSchKey;
    place.SLNO = 99;
    place.GROUPNAME = QStringLiteral("Equity");
    place.SUBGROUPNAME = QStringLiteral("(Profit) / Loss");
    place.PL_BS_TYPE = QStringLiteral("1");
    place.PRINTORDER1 = place.PRINTORDER2 = 99;
    place.PARENT_CODE = QStringLiteral("3101");
    int plLine = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].PLGROUP == QLatin1String("Y")) {
            plLine = i;
            place = lines[i];
            break;
        }
    return plLine;
}

// Periodic stock: the inventory line shows the valuation as on the date; the previous year's closing
// stock enters the retained earnings (the adjustment returned).
Currency applyPeriodicStock(DbTransaction &tr, const FinYearContext &year, const BalanceSheetOptions &o,
                            BalanceSheetResult &res) {
    // Example with a previous closing stock of 700 and a present one of 900: inventory shows 900,
    // retained earnings take -700 and the current period takes 700 - 900 = -200, which sums to
    // zero. All three parts must therefore use the same valuations.
    Currency stockAdjustment;
    if (!o.inventoryPostsToAccounts) {
        for (ScheduleLine &l : res.lines)
            if (l.L3_NAME == QLatin1String("INVENTORY")) {
                const Currency stock = cur(stockValueAt(tr, o.asOn));
                // Replaces the ledger balance instead of adding to it, so this has to run after
                // the account balances have been summed into the lines. Only the first line named
                // INVENTORY is treated.
                l.OPBAL = stock;
                bool first = true;
                for (StatementAccount &a : res.accounts)
                    if (a.PARENT_CODE == l.PARENT_CODE) {
                        // The valuation is one figure for the whole group: its first account takes
                        // all of it and the others go to zero, so the rows still add up to the
                        // line.
                        a.OPBAL = first ? stock : Currency();
                        first = false;
                    }
                // No account of the group has a row, so one is made under the group's own code and
                // name.
                if (first)
                    res.accounts.append(accountRow(l.PARENT_CODE, l.PARENT_CODE, l.L3_NAME, stock));
                break;
            }
        const QDate prevEnd = previousYearEnd(tr, year);
        // Without an earlier year nothing is adjusted: the inventory accounts' opening balance is
        // already in the ledger, and openingStock uses that same balance as the opening stock.
        if (prevEnd.isValid())
            stockAdjustment = -cur(stockValueAt(tr, prevEnd));
    }
    return stockAdjustment;
}

// Every line rounded to the currency; whatever the lines do not sum to goes onto the retained-earnings
// line (the line of the profit-and-loss code), else onto the current period's. Lines and accounts of
// nothing go; the rest keep group, sub-group and code order.
void roundAndOrderLines(const BalanceSheetOptions &o, const QString &plCode, BalanceSheetResult &res) {
    // A negative setting means the decimals of the base currency.
    const int decimals = o.decimals >= 0 ? o.decimals : ActiveBaseDecimals();
    Currency total;
    for (ScheduleLine &l : res.lines) {
        // Lines are rounded one by one, so they may no longer cancel. At two decimals 10.004,
        // 10.004 and -20.008 become 10.00, 10.00 and -20.01, a total of -0.01; taking that off the
        // chosen line raises it by 0.01 and restores the balance.
        l.OPBAL = cur(RoundN(l.OPBAL.toDouble(), decimals));
        total += l.OPBAL;
    }
    total = cur(RoundN(total.toDouble(), decimals));
    res.residue = total;
    if (total != Currency()) {
        int l = firstLine(res.lines, plCode);
        // The last line is the current period's only because BuildBalanceSheet appends it just
        // before this call, so the correction has to come before the sort below.
        if (l < 0)
            l = int(res.lines.size()) - 1;
        res.lines[l].OPBAL = cur(RoundN((res.lines[l].OPBAL - total).toDouble(), decimals));
        // The same difference is taken off one account row under the corrected line, so the rows
        // continue to agree with it.
        const bool onRetained = res.lines[l].PARENT_CODE == plCode;
        for (StatementAccount &a : res.accounts)
            if (onRetained ? a.PARENT_CODE == plCode : a.PARENT_CODE == QLatin1String("9")) {
                a.OPBAL -= total;
                break;
            }
    }
    res.accounts.erase(std::remove_if(res.accounts.begin(), res.accounts.end(),
                                      [&o](const StatementAccount &a) {
                                          const double v = a.OPBAL.toDouble();
                                          // With a threshold, accounts at or below it in size are
                                          // not listed, but their amounts remain in the line,
                                          // since the lines are dropped only at exactly zero.
                                          return o.suppressDecimal > 0 ? std::abs(v) <= o.suppressDecimal
                                                                       : a.OPBAL == Currency();
                                      }),
                       res.accounts.end());
    res.lines.erase(std::remove_if(res.lines.begin(), res.lines.end(),
                                   [](const ScheduleLine &l) { return l.OPBAL == Currency(); }),
                    res.lines.end());
    // Kept in group, sub-group and code order: the appended lines sort into their sub-group.
    std::stable_sort(res.lines.begin(), res.lines.end(), [](const ScheduleLine &a, const ScheduleLine &b) {
        if (a.PRINTORDER1 != b.PRINTORDER1)
            return a.PRINTORDER1 < b.PRINTORDER1;
        if (a.PRINTORDER2 != b.PRINTORDER2)
            return a.PRINTORDER2 < b.PRINTORDER2;
        // Codes compare as text, so in a shared sub-group the current period's "9" follows a
        // retained-earnings code such as "3101".
        return a.PARENT_CODE < b.PARENT_CODE;
    });
    sortAccounts(res.accounts);
}

}  // namespace

// Balance-sheet accounts are posted to their lines first, then stock and retained earnings are
// adjusted, then the current period's result is appended, and only then are the lines rounded and
// sorted. Each step relies on the one before: the stock step overwrites posted amounts, and the
// rounding step expects the current-period line to be last.
BalanceSheetResult BuildBalanceSheet(DbTransaction &tr, const FinYearContext &year,
                                     const BalanceSheetOptions &o) {
    const DefaultAccounts defaults = LoadDefaultAccounts(tr);
    const QHash<QString, ChartAccount> chart = loadChart(tr);
    BalanceSheetResult res;
    res.lines = LoadScheduleLines(tr, o.finSchKey, false);

    ScheduleLine place;
    int plLine = profitAndLossPlace(o, res.lines, place);
    const QString plCode = place.PARENT_CODE;

    // Balances after asOn of the balance-sheet accounts; the brought-forward retained earnings are taken
    // out of the retained-earnings account and shown on their own line.
    const QHash<QString, double> balances = OpeningBalances(tr, year, defaults, o.asOn.addDays(1));
    Currency reamt = cur(RetainedEarningsBroughtForward(tr, year, defaults));
    for (auto it = balances.cbegin(); it != balances.cend(); ++it) {
        const auto c = chart.constFind(it.key());
        if (c == chart.cend() || c->plBs != QLatin1String("B"))
            continue;
        Currency v = cur(it.value());
        // The amount is only moved, not removed. If the account stands at -1500 with -1000 brought
        // forward, its row keeps -500 and the -1000 is added back through reamt.
        if (it.key() == defaults.plAcCode)
            v -= reamt;
        res.accounts.append(accountRow(c->parent, it.key(), c->name, v));
    }
    sortAccounts(res.accounts);
    // Finds the position of the group with the highest print order. Unscheduled lines take it, so
    // that after sorting they extend the last block and do not open another one; with no lines at
    // all it stays "1".
    QString lastBlock = QStringLiteral("1");
    int lastOrder = -1;
    for (const ScheduleLine &l : res.lines)
        if (l.PRINTORDER1 > lastOrder) {
            lastOrder = l.PRINTORDER1;
            lastBlock = l.PL_BS_TYPE;
        }
    for (const StatementAccount &a : res.accounts) {
        int l = firstLine(res.lines, a.PARENT_CODE);
        if (l < 0) {
            // An omitted account with nothing on it does not justify a line; its row is removed
            // later with the other zero rows.
            if (a.OPBAL == Currency())
                continue;
            res.lines.append(
                unscheduledLine(o.finSchKey, a.PARENT_CODE, l3Name(tr, a.PARENT_CODE), lastBlock));
            l = int(res.lines.size()) - 1;
        }
        res.lines[l].OPBAL += a.OPBAL;
    }

    const Currency stockAdjustment = applyPeriodicStock(tr, year, o, res);
    reamt += stockAdjustment;
    res.retainedEarnings = reamt;
    if (reamt != Currency()) {
        // No sub-group is marked, so the fallback line is appended now, and its index is kept
        // because an append may move the lines.
        if (plLine < 0) {
            ScheduleLine l = place;
            l.PLGROUP = QStringLiteral("N");
            l.OPBAL = Currency();
            res.lines.append(l);
            plLine = int(res.lines.size()) - 1;
        }
        // A marked line already in the schedule is renamed and keeps the balances its own accounts
        // have posted to it.
        res.lines[plLine].L3_NAME = BsRetainedEarnings;
        res.lines[plLine].OPBAL += reamt;
    }
    // The retained earnings also need an account row, so that the rows add up to the line: the
    // first row under the code takes the amount, or a new one is made. The pointer is used before
    // the next append.
    StatementAccount *reRow = nullptr;
    for (StatementAccount &a : res.accounts)
        if (a.PARENT_CODE == plCode) {
            reRow = &a;
            break;
        }
    if (!reRow) {
        res.accounts.append(accountRow(plCode, plCode, BsRetainedEarnings));
        reRow = &res.accounts.last();
    }
    reRow->OPBAL += reamt;

    // The current period's profit as the statement computes it: the profit-and-loss accounts carry nothing
    // into the year, so their balances are the year's movements; with periodic stock, its change.
    for (auto it = balances.cbegin(); it != balances.cend(); ++it) {
        const auto c = chart.constFind(it.key());
        if (c != chart.cend() && c->plBs == QLatin1String("P"))
            res.currentProfit += cur(it.value());
    }
    // Opening stock less closing stock, the same change that the profit and loss shows as two
    // lines. A date before the year has no current period, so nothing is added.
    if (!o.inventoryPostsToAccounts && year.startDate <= o.asOn)
        res.currentProfit +=
            cur(openingStock(tr, year, defaults, year.startDate)) - cur(stockValueAt(tr, o.asOn));
    // The copy in place was taken before any amounts were posted, so only the position in the
    // schedule carries over. The separate code "9" keeps this line apart from retained earnings
    // when lines are looked up by code.
    ScheduleLine cp = place;
    cp.PLGROUP = QStringLiteral("N");
    cp.L3_NAME = BsCurrentPeriodLine;
    cp.PARENT_CODE = QStringLiteral("9");
    cp.OPBAL = res.currentProfit;
    res.lines.append(cp);
    res.accounts.append(accountRow(QStringLiteral("9"), plCode, BsCurrentPeriodLine, res.currentProfit));

    roundAndOrderLines(o, plCode, res);
    for (const ScheduleLine &l : res.lines) res.total += l.OPBAL;
    // Comes after the sort because it reads groups and blocks as runs of neighbouring lines.
    readingSides(tr, res.lines);
    return res;
}

QStringList StatementLineFields() {
    return {QStringLiteral("FINSCHKEY"),    QStringLiteral("PRINTORDER1"),  QStringLiteral("SLNO"),
            QStringLiteral("PRINTORDER2"),  QStringLiteral("SUBSLNO"),      QStringLiteral("PL_BS_TYPE"),
            QStringLiteral("PLGROUP"),      QStringLiteral("GROUPNAME"),    QStringLiteral("SUBGROUPNAME"),
            QStringLiteral("PARENT_CODE"),  QStringLiteral("L3_NAME"),      QStringLiteral("OPBAL"),
            QStringLiteral("clbal"),        QStringLiteral("curbal"),       QStringLiteral("uptobal"),
            QStringLiteral("budgeted"),     QStringLiteral("uptobudgeted"), QStringLiteral("variance"),
            QStringLiteral("varianceupto"), QStringLiteral("GROUPTOTAL"),   QStringLiteral("SUBGROUPTOTAL"),
            QStringLiteral("LINENAME"),     QStringLiteral("blockbal")};
}

// PARENT_CODE stands in both field lists: it is what links an account row to its statement line.
QStringList StatementAccountFields() {
    return {QStringLiteral("PARENT_CODE"),  QStringLiteral("AC_CODE"),   QStringLiteral("AC_NAME"),
            QStringLiteral("OPBAL"),        QStringLiteral("uptototal"), QStringLiteral("budgeted"),
            QStringLiteral("uptobudgeted"), QStringLiteral("variance"),  QStringLiteral("varianceupto")};
}

// The statement combines several reads of ledger, schedule and stock, which have to describe the
// same moment to agree with one another, so the whole build runs inside one snapshot.
ProfitLossResult BuildProfitLoss(const FinYearContext &year, const ProfitLossOptions &o) {
    return ReadAccountsSnapshot([&](DbTransaction &tr) { return BuildProfitLoss(tr, year, o); });
}

BalanceSheetResult BuildBalanceSheet(const FinYearContext &year, const BalanceSheetOptions &o) {
    return ReadAccountsSnapshot([&](DbTransaction &tr) { return BuildBalanceSheet(tr, year, o); });
}

// Everything the choices need is read in a single transaction; without the departments flag that
// list stays empty.
StatementChoices LoadStatementChoices(int finYrCode, const QString &plBs, bool departments) {
    return ReadAccounts([&](DbTransaction &tr) {
        StatementChoices c;
        c.periods = LoadPeriods(tr, finYrCode);
        c.schedules = LoadSchedules(tr, plBs);
        if (departments)
            c.departments = LoadDepartments(tr);
        return c;
    });
}

QList<ScheduleRow> LoadSchedules(const QString &plBs) {
    return ReadAccounts([&](DbTransaction &tr) { return LoadSchedules(tr, plBs); });
}
