/*
 * Turns the payslip lines held by a TE_PayslipData into a report, and mails that report as a PDF
 * per employee. PayslipReport keeps one pipeline and report for each data object and reloads the
 * template on every call. MailPayslips walks the account codes: it loads one employee's lines, has
 * PayslipReport prepare the report over them, then exports, sends and logs before moving to the
 * next code.
 */
#include "E_PayslipOutput.h"

#include "E_Printing.h"
#include "accounts/core/AcDataMdl.h"
#include "platform/data/Field.h"
#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"
#include "platform/ui/WaitWindow.h"
#include "shell/ReportDelivery.h"
#include "shell/UMPassword.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/ReportHelpers.h"
#include "shell/uSMTPMailer.h"

#include <map>
#include <memory>

namespace {
// The report is declared after the pipeline, so it is destroyed first, while the pipeline it is
// bound to still exists.
struct PayslipPrint {
    DataSetPipeline lines;
    Report report;
    explicit PayslipPrint(DataSet &ds) : lines(QStringLiteral("plPayslip"), ds) {
        report.bindPipeline(&lines);
    }
};
std::map<TE_PayslipData *, std::unique_ptr<PayslipPrint>> &prints() {
    static std::map<TE_PayslipData *, std::unique_ptr<PayslipPrint>> p;
    return p;
}
}  // namespace

Report &PayslipReport(TE_PayslipData &data, const TPayPeriod &month, const QDate &toDate) {
    auto &p = prints()[&data];
    // The map gives a null pointer for a data object it has not met before; later calls with that
    // object reuse the same pipeline and report.
    if (!p)
        p = std::make_unique<PayslipPrint>(data.Lines.cds);
    Report &report = p->report;
    BindCompanyPipeline(report);
    // The template comes before the labels, because the label texts are set on what it loads.
    LoadPayrollTemplate(report, QStringLiteral("Payslip.rtm"));
    SetReportText(QStringLiteral("LblMonth"),
                  month.start.toString(QtShortDateFormat()) + QStringLiteral(" - ") +
                      toDate.toString(QtShortDateFormat()),
                  &report);
    SetReportText(QStringLiteral("LblCurrency"), dmAccounts ? dmAccounts->AC_BaseCurrency() : QString(),
                  &report);
    return report;
}

TPayslipMailOutcome MailPayslips(TE_PayslipData &data, const TPayPeriod &month, const QStringList &acCodes,
                                 const QString &subject, const QString &message) {
    WaitCursor wait;
    TPayslipMailOutcome outcome;
    // The last day of the starting month: a start of 1 February 2024 has 29 days in its month and
    // gives 29 February 2024.
    const QDate monthEnd(month.start.year(), month.start.month(), month.start.daysInMonth());
    DataSet &list = data.ToEmail.cds;
    for (const QString &acCode : acCodes) {
        // A code without a row in ToEmail is skipped and counted nowhere, so sent plus failed can
        // be less than the number of codes.
        if (!list.Locate(QStringLiteral("AC_CODE"), acCode))
            continue;
        const QString email = list.FieldByName(QStringLiteral("EMAIL")).AsString();
        const QString name = list.FieldByName(QStringLiteral("EMPNAME")).AsString();
        data.LoadEmployeeLines(month, acCode);
        Report &report = PayslipReport(data, month, monthEnd);
        QString pdf;
        ExportReportToPdf(&report, QStringLiteral("Payslip"), pdf, true);
        // One employee's failure is logged with its reason and the run goes on with the next.
        QString failure;
        const bool sent = SendMailAsUserChose(email, subject, QString(), QString(), message, pdf, &failure);
        LogEmailSent(SessionUser.LOGONUSING, email, name, acCode, QString(), PayslipReportType,
                     sent ? QStringLiteral("SEND") : QStringLiteral("NOT SEND"), failure);
        ++(sent ? outcome.sent : outcome.failed);
    }
    return outcome;
}
