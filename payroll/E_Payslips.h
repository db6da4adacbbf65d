#pragma once
// What people read of a month's payslip lines, without the widgets: the delivery lists by each
// employee's payslip choice (E_EMPMAS.PRINT_PAYSLIP: 0 none, 1 print, 2 e-mail, 3 both), the salary
// ledger, the payslip mail log, and the lines of one employee's or the chosen employees' payslips.
// Main thread only.

#include "E_Common.h"
#include "shell/core/DataChain.h"

#include <QSet>
#include <QStringList>

enum class TPayslipList { ToPrint, ToEmail, NotToPrintOrEmail };

class TE_PayslipData {
public:
    TE_PayslipData();
    TE_PayslipData(const TE_PayslipData &) = delete;
    TE_PayslipData &operator=(const TE_PayslipData &) = delete;

    // One row per employee with payslip lines in the month and a payment account (AC_CODE, DEPTNAME, ID,
    // SALUTATION, EMPNAME, EMAIL, POSITIONDESC, PAYACNAME, SALARY: his lines without loan instalments).
    DataChain ToPrint, ToEmail, NotToPrint;
    DataChain &List(TPayslipList list);
    void LoadLists(const TPayPeriod &month);

    // The month's E_PAYSLIP rows by department and employee, with the account the journal charged (DEPTNAME,
    // AC_CODE, EMPNAME, PAYMENTDESC, NARRATION, EXP_AC_CODE, AC_NAME, AMOUNT).
    DataChain Ledger;
    void LoadLedger(const TPayPeriod &month);

    // The payslip mail log (EMAIL_SENTLOG rows of "Payslip"), positioned on the last.
    DataChain SendLog;
    void LoadSendLog();

    // Lines as the payslip template reads them: one employee's with each due instalment its own line
    // (instalments only while he is active); or all of the month's limited to the chosen employees.
    DataChain Lines;
    void LoadEmployeeLines(const TPayPeriod &month, const QString &acCode);
    void LoadMonthLines(const TPayPeriod &month);
    void LoadChosenLines(const TPayPeriod &month, const QSet<QString> &chosen);  // none chosen: no lines

    void Close();

private:
    QSet<QString> only_;
};

extern const QString PayslipReportType;  // "Payslip"
