#pragma once
// The data of the Salary Posting report (TE_SalaryPostingForm): the payslip lines of the months that
// start in a date range (its last day included), with the month, employee, department, pay item,
// narration and the account the pay run's journal charged the line to (the employee's salary account of
// a fixed pay item, the pay item's account of a month's addition or deduction), by employee or by account.
// An employee without a department and an account no longer in the chart are listed too, with those left
// empty. Main thread only.

#include "shell/core/DataChain.h"

#include <QDate>

class TE_SalaryPostingData {
public:
    TE_SalaryPostingData();
    // The distinct accounts charged by the payslip lines of the range, by code then name.
    DataChain Accounts;
    DataChain Rows;
    void OpenAccounts(const QDate &from, const QDate &to);
    // account empty: every account.
    void OpenRows(const QDate &from, const QDate &to, const QString &account, bool byEmployee);
};
