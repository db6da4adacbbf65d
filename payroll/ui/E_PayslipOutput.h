#pragma once
// Payslips on paper and by mail: the lines of TE_PayslipData through the payroll template "Payslip.rtm"
// (pipeline "plPayslip", labels LblMonth and LblCurrency). Main thread only.

#include "payroll/E_Payslips.h"

#include <QStringList>

class Report;

// The report over data.Lines with the template loaded and its labels set for the month; toDate ends
// the month label.
Report &PayslipReport(TE_PayslipData &data, const TPayPeriod &month, const QDate &toDate);

struct TPayslipMailOutcome {
    int sent = 0, failed = 0;
};
// Mails each employee's payslip (one PDF each, his lines with every due instalment) to his e-mail
// address by the user's mail choice, logging each as "SEND" or "NOT SEND" (with the sender's reason); a
// failure is counted and the run goes on with the next employee.
TPayslipMailOutcome MailPayslips(TE_PayslipData &data, const TPayPeriod &month, const QStringList &acCodes,
                                 const QString &subject, const QString &message);
