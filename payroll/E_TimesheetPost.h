#pragma once
// The month's timesheet turned into money (TE_TimesheetPostForm's rules, without its widgets): per
// timesheet employee the month's hours from the timesheet database, his salary, allowances and fixed
// deductions, the overtime and the leave deduction; posting writes the overtime and the leave deduction
// as the month's additions and deductions (E_PAYTRANS, TSPOSTING 1), replacing the earlier timesheet
// postings of the month, so the next pay run of the month applies them. Main thread only.

#include "E_Common.h"
#include "platform/data/DataSet.h"

#include <QList>

// The month's figures of one employee, from which his amounts follow.
struct TTimesheetMonth {
    double totalHours = 0, otHours = 0, leaveHours = 0;
    double annualLeave = 0, otherLeave = 0;  // leave days: of leave kind 1, of the others
    Currency basic, allowance, otherDeduction;
    double otPercent = 0;
    int daysInMonth = 30;
};
struct TTimesheetAmounts {
    Currency overtime, leaveDeduction;
};
// Overtime = OT hours x basic / 30 / 8 x OT percent; leave deduction = annual leave days x (basic +
// allowance) / days of the month + other leave days x basic / days of the month; each part to 2 decimals.
TTimesheetAmounts TimesheetAmounts(const TTimesheetMonth &m);

class TE_TimesheetPostData {
public:
    TE_TimesheetPostData();
    TE_TimesheetPostData(const TE_TimesheetPostData &) = delete;
    TE_TimesheetPostData &operator=(const TE_TimesheetPostData &) = delete;

    QList<TPayPeriod> Periods;
    TPayPeriod Month;
    bool CanPost = false;  // the month's pay run is not closed
    void LoadPeriods();
    void SetMonth(const TPayPeriod &month);  // empties the summary

    // One row per employee of the month (E_TSSUMMARY's shape, with DEPTNAME, EMPNAME, ID and NET_AMOUNT).
    DataSet Summary{QStringLiteral("cdsTsSummary")};
    void Process();
    // Replaces the month's timesheet postings by the summary's overtime and leave deductions; refused
    // (InitError, nothing changed) when an amount is to be posted whose pay item the settings do not name.
    void Post();
};
