#pragma once
// The data of the Salary Posting report (TE_SalaryPostingForm): the payslip lines of the months that
// start in a date range, with the month, employee, department, pay item, narration and the pay item's
// account, by employee or by account. Employees without a department and pay items without an account
// are not listed. Main thread only.

#include "shell/core/DataChain.h"

#include <QDate>

class TE_SalaryPostingData {
public:
    TE_SalaryPostingData();
    // The distinct pay-item accounts on the payslip lines of the range, by code then name.
    DataChain Accounts;
    DataChain Rows;
    void OpenAccounts(const QDate &from, const QDate &to);
    // account empty: every account.
    void OpenRows(const QDate &from, const QDate &to, const QString &account, bool byEmployee);
};
