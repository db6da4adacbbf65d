#pragma once
// The profit and loss statement and the balance sheet laid out by a financial schedule: one line per
// level-3 group attached to the schedule (cdsPLBS), the accounts that make it up under each line
// (cdsDetails); a level-3 group with figures that the schedule leaves out gets a line of its own in a group
// "Accounts not in Schedule", so nothing is dropped. Every figure comes from the balance core, so the
// statement's profit, the balance sheet's current-period line and the trial balance of the same dates agree.
// Amounts are base currency, signed debit-positive (income and liabilities negative). Builders run in the
// caller's (snapshot) transaction, or in a snapshot of their own, and raise DbError.

#include "platform/data/Currency.h"
#include "platform/report/ReportChoice.h"
#include "reports/finance/rules/BalanceCore.h"
#include "reports/finance/rules/LedgerData.h"
#include "reports/finance/rules/PeriodSelection.h"

#include <QList>
#include <QString>

struct ScheduleLine {  // a row of cdsPLBS
    int FINSCHKEY = 0, PRINTORDER1 = 0, SLNO = 0, PRINTORDER2 = 0, SUBSLNO = 0, SUBSUBSLNO = 0;
    QString PL_BS_TYPE, PLGROUP, GROUPNAME, SUBGROUPNAME, PARENT_CODE, L3_NAME;
    Currency OPBAL;  // balance sheet: the line's balance
    // Balance sheet: how the line reads, +1 debit-positive (assets) or -1 credit-positive (liabilities
    // and equity): as its group's level-1 side, and as the side of its block ("Above" or "Below").
    int groupSign = 1, blockSign = 1;
    Currency curbal, uptobal, budgeted, uptobudgeted, variance, varianceupto;  // profit and loss
};

struct StatementAccount {  // a row of cdsDetails
    QString PARENT_CODE, AC_CODE, AC_NAME;
    Currency OPBAL;  // the period's amount (profit and loss) or the balance (balance sheet)
    Currency uptototal, budgeted, uptobudgeted, variance, varianceupto;
    bool hasPeriodAmount = true;  // false: appended by the second column only (printed empty)
};

struct ScheduleRow {  // FINSCH
    int FINSCHKEY = 0;
    QString FINSCHDESC, PL_BS, FINSCHDETAULT;
};

// The schedules of one type ("B" or "P") by key.
QList<ScheduleRow> LoadSchedules(DbTransaction &tr, const QString &plBs);
QList<ScheduleRow> LoadSchedules(const QString &plBs);  // in a read of its own
// One line per account row of the schedule with its sub-group and group, in the given order:
// profit and loss by PLGROUP descending, position, group and sub-group print order; balance sheet by
// group print order, sub-group print order, level-3 code.
QList<ScheduleLine> LoadScheduleLines(DbTransaction &tr, int finSchKey, bool profitAndLoss);

enum class PlType { Period = 0, PeriodAndUpto = 1, Budget = 2, BudgetAndUpto = 3, PreviousYear = 4 };

struct ProfitLossOptions {
    int finSchKey = 0;
    QDate fromDate{}, toDate{};
    PlType type = PlType::Period;
    QString deptCode{};                    // empty: all departments
    bool inventoryPostsToAccounts = true;  // false: opening and closing stock lines from the valuation
    ReportChoice output = ReportChoice::Screen;
    bool saveReport = false;
    bool expanded = false;
    QString deptText{};  // the chosen department's name for LblDept
};

struct ProfitLossResult {
    QList<ScheduleLine> lines;
    QList<StatementAccount> accounts;
    Currency net, netUpto;   // the "Net Profit / (Loss)" sums of the line columns
    Currency unscheduled;    // amounts of level-3 groups the schedule leaves out ("Accounts not in Schedule")
    QDate uptoFrom, uptoTo;  // the second range of types 1, 3 and 4
};

extern const QString PlNoScheduleMessage;  // "Profit & Loss schedule not created!"
extern const QString BsNoScheduleMessage;  // "Balance Sheet schedule not created!"
extern const QString PlFromDateMessage;    // "Date cannot be less than financial year start date!"

// The previous-year range of type 4: from one year earlier, (to + 1 day) one year earlier minus a day.
// A 29 February From becomes 28 February.
void PreviousYearRange(const QDate &from, const QDate &to, QDate &start, QDate &end);

ProfitLossResult BuildProfitLoss(DbTransaction &tr, const FinYearContext &year, const ProfitLossOptions &o);
ProfitLossResult BuildProfitLoss(const FinYearContext &year, const ProfitLossOptions &o);

struct BalanceSheetOptions {
    int finSchKey = 0;
    QDate asOn;
    bool inventoryPostsToAccounts = true;
    double suppressDecimal = 0;  // account rows within +-this are left out of the drill-down
    int decimals = -1;           // lines are rounded to these; -1: the session's base currency
    ReportChoice output = ReportChoice::Screen;
    bool saveReport = false;
    bool expanded = false;
};

struct BalanceSheetResult {
    // Rounded, zero lines removed; they sum to zero. A level-3 group the schedule leaves out joins the
    // last block, so the two blocks' totals read alike.
    QList<ScheduleLine> lines;
    QList<StatementAccount> accounts;
    Currency retainedEarnings;  // brought forward into the open year (with the stock adjustment)
    Currency currentProfit;     // the statement's profit of year start..as on
    Currency residue;           // rounding (and any other) difference put on the profit-and-loss line
    Currency total;             // the printed lines' sum: always zero
};

extern const QString BsRetainedEarnings;   // "Retained Earnings"
extern const QString BsCurrentPeriodLine;  // "Current Period (Profit) / Loss"

BalanceSheetResult BuildBalanceSheet(DbTransaction &tr, const FinYearContext &year,
                                     const BalanceSheetOptions &o);
BalanceSheetResult BuildBalanceSheet(const FinYearContext &year, const BalanceSheetOptions &o);

// What the statement screens offer, read together on the accounts connection: the periods of the year,
// the schedules of the type ("B" or "P") and, when asked, the departments.
struct StatementChoices {
    QList<PeriodRow> periods;
    QList<ScheduleRow> schedules;
    QList<CodeName> departments;
};
StatementChoices LoadStatementChoices(int finYrCode, const QString &plBs, bool departments);

// The pipelines the layouts read: lines (plPLBS) and accounts (plDetails).
QStringList StatementLineFields();
QStringList StatementAccountFields();
