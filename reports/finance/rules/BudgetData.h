#pragma once
// The budget against actual figures of the open financial year: per income or expense account, the
// budgets of BUDGET (one row per account and calendar month) and the actual movements of its active
// vouchers (opening balances left out), month by month and gathered into the columns of a monthly,
// quarterly, half-yearly or annual report, with the variance. The report table is the pipeline the four
// layouts read: Ac_Code, Ac_Name, then B, A and V with the period number for every included period, then
// TotalB, TotalA, TotalV. No widgets; dmAccounts must exist; database errors propagate.

#include "platform/data/Currency.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

enum class BudgetOption { Monthly, Quarterly, HalfYearly, Annual };
enum class BudgetType { Income, Expense };

struct BudgetRow {
    QString acCode, acName;
    QMap<int, Currency> budget, actual;  // by included period: the months since the previous one
    Currency totalB, totalA;
    Currency variance(int period) const { return budget.value(period) - actual.value(period); }
    Currency totalV() const { return totalB - totalA; }
};

struct BudgetTable {
    QList<int> periods;     // included periods, in order
    QStringList headings;   // column headings of the chosen option ("Jan 2026", "Jan 2026 - Mar 2026")
    QList<BudgetRow> rows;  // accounts with a budget or an actual, by code
};

// The periods an option prints: every period, 3 6 9 12, 6 12, none.
QList<int> BudgetIncludedPeriods(BudgetOption option, int periodCount);
BudgetTable BuildBudgetTable(BudgetOption option, BudgetType type);

// "MONTHLY BUDGET VS ACTUAL REPORT FOR INCOME ACCOUNTS" and the like; the output titles
// "Monthly Budget" ... "Annual Budget".
QString BudgetReportHeading(BudgetOption option, BudgetType type);
QString BudgetReportTitle(BudgetOption option);
QStringList BudgetPipelineFields(const QList<int> &periods);
// A period's number as the layouts' field and heading names carry it: two digits.
QString BudgetPeriodText(int period);
