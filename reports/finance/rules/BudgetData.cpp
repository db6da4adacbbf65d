/*
 * Gathers budget and actual figures into one row per income or expense account, and supplies the
 * texts and field names that go with them. The table builder picks the periods to print, reads
 * accounts, actuals and budgets in one transaction, and then works purely in memory: both sets of
 * amounts are hashed by account, calendar year and month, and each account looks up its periods
 * there. The included periods drive the headings, the row figures and the field names alike, so
 * all three must come from the same list.
 */
#include "reports/finance/rules/BudgetData.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/db/Database.h"
#include "shell/core/DataChain.h"

#include <QLocale>

namespace {

// The condition on L1 in the where clause undoes the outer joins' leniency: an account whose group
// chain is broken has no PL_BS and drops out. The order by gives the report its row order.
const QString kAccounts = QStringLiteral(
    "select M.AC_CODE, M.AC_NAME from ACMASTER M "
    "left outer join ACLEVEL3 L3 on L3.L3_CODE = M.PARENT_CODE "
    "left outer join ACLEVEL2 L2 on L2.L2_CODE = L3.PARENT_CODE "
    "left outer join ACLEVE1 L1 on L1.L1_CODE = L2.PARENT_CODE "
    "where L1.PL_BS = 'P' and L1.DR_CR = :DR_CR order by M.AC_CODE");
// The signed movements of every account in the year by calendar month: header accounts and line
// accounts of the active vouchers, opening balances (code 0) left out.
const QString kActuals = QStringLiteral(
    "select AC_CODE, CYEAR, CMONTH, sum(AMT) from ("
    " select H.AC_CODE, extract(year from H.VOUCHER_DATE) CYEAR, extract(month from H.VOUCHER_DATE) CMONTH,"
    "  iif(H.DR_CR = 'D', 1, -1) * (H.AMOUNT - coalesce(H.DISC_AMOUNT, 0)) AMT"
    " from TRANHEAD H where H.FIN_YR_CODE = :Y and H.TRAN_STATUS = 'A' and H.TRAN_CODE <> 0 and H.AMOUNT > 0"
    " union all"
    " select D.AC_CODE, extract(year from H.VOUCHER_DATE), extract(month from H.VOUCHER_DATE),"
    "  iif(D.DR_CR = 'D', 1, -1) * (D.AMOUNT - coalesce(D.DISC_AMOUNT, 0))"
    " from TRANDET D join TRANHEAD H on H.TRAN_CODE = D.TRAN_CODE and H.TRAN_NO = D.TRAN_NO"
    " where H.FIN_YR_CODE = :Y and H.TRAN_STATUS = 'A' and H.TRAN_CODE <> 0 and D.AMOUNT > 0"
    ") group by AC_CODE, CYEAR, CMONTH");
// Reads all years, since the table is keyed by calendar month; months outside the open year stay
// in the hash and are never looked up.
const QString kBudgets = QStringLiteral("select AC_CODE, CYEAR, CMONTH, AMOUNT from BUDGET");

// Both queries and the row loop must build their keys here, as the numbers are not padded: March
// 2026 of account 4001 is "4001|2026|3".
QString monthKey(const QString &account, int year, int month) {
    return account + QLatin1Char('|') + QString::number(year) + QLatin1Char('|') + QString::number(month);
}

// The C locale keeps month names in English whatever the user's system language is.
QString monthText(const QDate &d) {
    return QLocale::c().toString(d, QStringLiteral("MMM yyyy"));
}

}  // namespace

QString BudgetPeriodText(int period) {
    return QStringLiteral("%1").arg(period, 2, 10, QLatin1Char('0'));
}

// An option's periods beyond periodCount are dropped, so no column refers to a period the year
// does not have. Annual returns an empty list and leaves the report with its totals alone.
QList<int> BudgetIncludedPeriods(BudgetOption option, int periodCount) {
    QList<int> out;
    switch (option) {
        case BudgetOption::Monthly:
            for (int p = 1; p <= periodCount; ++p) out << p;
            break;
        case BudgetOption::Quarterly:
            for (int p : {3, 6, 9, 12})
                if (p <= periodCount)
                    out << p;
            break;
        case BudgetOption::HalfYearly:
            for (int p : {6, 12})
                if (p <= periodCount)
                    out << p;
            break;
        case BudgetOption::Annual:
            break;
    }
    return out;
}

BudgetTable BuildBudgetTable(BudgetOption option, BudgetType type) {
    TdmAccounts &m = *dmAccounts;
    const QList<QPair<int, QDate>> periods = m.PeriodStarts(m.AC_ActiveFinYrCode());
    BudgetTable table;
    table.periods = BudgetIncludedPeriods(option, int(periods.size()));
    // Gives an invalid date for a period number the year does not have.
    const auto startOf = [&periods](int period) {
        for (const auto &[p, d] : periods)
            if (p == period)
                return d;
        return QDate();
    };
    // headings: the first month of the column's span, and for spans its last month
    int previous = 0;
    // A span starts right after the previous included period: for a year starting in January 2026,
    // the second quarterly column has previous = 3 and p = 6, so it reads "Apr 2026 - Jun 2026".
    for (int p : table.periods) {
        const QDate from = startOf(previous + 1), to = startOf(p);
        table.headings << (option == BudgetOption::Monthly
                               ? monthText(to)
                               : monthText(from) + QStringLiteral(" - ") + monthText(to));
        previous = p;
    }

    QHash<QString, Currency> actuals, budgets;
    QList<std::pair<QString, QString>> accounts;
    const bool income = type == BudgetType::Income;
    {
        DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
        DbStatement a(tr, kAccounts);
        a.setParam(QStringLiteral("DR_CR"), income ? QStringLiteral("C") : QStringLiteral("D"));
        a.execute();
        while (a.next()) accounts.append({a.value(0).toString(), a.value(1).toString()});
        a.close();
        DbStatement act(tr, kActuals);
        act.setParam(QStringLiteral("Y"), m.AC_ActiveFinYrCode());
        act.execute();
        while (act.next()) {
            // The query's amounts are debit positive, so income is negated to compare with its
            // budget: a net credit of 500 arrives as -500 and is kept as 500.
            const Currency v = Currency::fromDouble(act.value(3).toDouble());
            actuals[monthKey(act.value(0).toString(), act.value(1).toInt(), act.value(2).toInt())] +=
                income ? -v : v;
        }
        act.close();
        DbStatement b(tr, kBudgets);
        b.execute();
        while (b.next())
            budgets[monthKey(b.value(0).toString(), b.value(1).toInt(), b.value(2).toInt())] +=
                Currency::fromDouble(b.value(3).toDouble());
        b.close();
        tr.commit();
    }

    for (const auto &[code, name] : accounts) {
        BudgetRow row;
        row.acCode = code;
        row.acName = name;
        QMap<int, Currency> monthB, monthA;  // by period
        // A period is matched by the calendar month of its start date. The totals run over every
        // period, whatever columns the option prints.
        for (const auto &[p, start] : periods) {
            const QString key = monthKey(code, start.year(), start.month());
            monthB[p] = budgets.value(key);
            monthA[p] = actuals.value(key);
            row.totalB += monthB[p];
            row.totalA += monthA[p];
        }
        // Each column sums the months since the one before it; with periods 3, 6, 9 and 12, column
        // 6 adds months 4 to 6.
        int from = 1;
        for (int p : table.periods) {
            Currency b, a;
            for (int q = from; q <= p; ++q) {
                b += monthB.value(q);
                a += monthA.value(q);
            }
            row.budget[p] = b;
            row.actual[p] = a;
            from = p + 1;
        }
        // The test looks at the year's totals, not at single months.
        if (row.totalB == Currency() && row.totalA == Currency() && row.totalV() == Currency())
            continue;
        table.rows.append(row);
    }
    return table;
}

QString BudgetReportHeading(BudgetOption option, BudgetType type) {
    // Indexed by the enum's value, so the order must follow BudgetOption; the titles below depend
    // on it too.
    static const char *const kinds[] = {"MONTHLY", "QUARTERLY", "HALF-YEARLY", "ANNUAL"};
    return QString::fromLatin1(kinds[int(option)]) + QStringLiteral(" BUDGET VS ACTUAL REPORT FOR ") +
           (type == BudgetType::Income ? QStringLiteral("INCOME ACCOUNTS")
                                       : QStringLiteral("EXPENSE ACCOUNTS"));
}

QString BudgetReportTitle(BudgetOption option) {
    static const char *const titles[] = {"Monthly Budget", "Quarterly Budget", "Half-yearly Budget",
                                         "Annual Budget"};
    return QString::fromLatin1(titles[int(option)]);
}

// For periods 6 and 12 the list is Ac_Code, Ac_Name, B06, A06, V06, B12, A12, V12 and the three
// totals.
QStringList BudgetPipelineFields(const QList<int> &periods) {
    QStringList f{QStringLiteral("Ac_Code"), QStringLiteral("Ac_Name")};
    for (int p : periods)
        f << QStringLiteral("B") + BudgetPeriodText(p) << QStringLiteral("A") + BudgetPeriodText(p)
          << QStringLiteral("V") + BudgetPeriodText(p);
    f << QStringLiteral("TotalB") << QStringLiteral("TotalA") << QStringLiteral("TotalV");
    return f;
}
