#pragma once
// Leave entries (E_LEAVETRANS, written at once on the direct connection), the attendance of a month from
// the log-in and log-out rows of the transaction log, and the employee documents expiring by a date.
// Main thread only.

#include "E_Common.h"
#include "shell/core/DataChain.h"

#include <QDateTime>
#include <QList>

class TE_LeaveData {
public:
    TE_LeaveData();
    TE_LeaveData(const TE_LeaveData &) = delete;
    TE_LeaveData &operator=(const TE_LeaveData &) = delete;

    DataChain Leaves;  // every entry by TRAN_ID, with EMPNAME, ID, DEPTNAME and LEAVE_NAME looked up
    DataChain EmployeesL, LeaveKindsL;
    DataSet &fdqLeaves = Leaves.cds;
    void Open();  // on the last entry
    void Close();
    // Checks the entry being edited and writes it at once.
    void Save();
    // How the current entry reaches the pay run: only through the timesheet, so an employee who keeps
    // none has it recorded and nothing more.
    QString PayRunNote();
};

// The payroll's report data: the attendance of a month from the log-in and log-out rows of the transaction
// log (DAY, USERID, EMPNAME, AC_CODE, IN_TIME, OUT_TIME, HOURS: whole hours between them), the active
// employee documents expiring by a date (DOC_NAME, ID, EMPNAME, DOC_NO, EXPIRY_DATE), the salary list of a
// month (DEPTNAME, ID, SALUTATION, EMPNAME, EMAIL, POSITIONDESC, PAYACNAME, SALARY without instalments) and
// the payslip lines of the report screens.
class TE_PayrollReportData {
public:
    TE_PayrollReportData();
    TE_PayrollReportData(const TE_PayrollReportData &) = delete;
    TE_PayrollReportData &operator=(const TE_PayrollReportData &) = delete;

    DataChain Attendance, DocExpiry, SalaryList, Payslips;
    void OpenAttendance(const TPayPeriod &month);
    void OpenDocExpiry(const QDate &asOn);
    void OpenSalaryList(const TPayPeriod &month);
    // The payslip report: lines of employees whose payslips are printed, each due instalment its own line
    // (active employees only).
    void OpenPayslipReport(const TPayPeriod &month);
    // My payslips: the lines of the employee linked to the user, only for a closed month (else none).
    void OpenMyPayslips(const TPayPeriod &month, const QString &userId);
    void Close();
};
