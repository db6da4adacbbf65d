/*
 * Prints payroll reports from small forms that differ in their query, template and labels. The
 * base form fills the month list, runs Print() from its button and holds the Data object; each
 * derived Print() opens one dataset of Data and passes it to output(). There the dataset is joined
 * to a report cached by template name, the template is loaded, its labels are set and the result
 * goes to OutputReport.
 */
#include "E_ReportForms.h"

#include "E_Printing.h"
#include "E_ScreenParts.h"
#include "accounts/core/AcDataMdl.h"
#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"
#include "shell/ReportDelivery.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/SessionState.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>

#include <map>
#include <memory>

namespace {
// One report per template, bound to the pipeline of the rows it last printed.
struct Printed {
    // Declared before the report so that it outlives it: members are destroyed in reverse order,
    // and the report is bound to this pipeline.
    std::unique_ptr<DataSetPipeline> rows;
    Report report;
};
// An empty entry is made on the first use of a name. Map entries do not move, so the reference
// stays valid when other templates are added. Both payslip forms pass Payslip.rtm and so share one
// entry.
Printed &printed(const QString &templateName) {
    static std::map<QString, Printed> reports;
    return reports[templateName];
}
}  // namespace

TE_MonthReportForm::TE_MonthReportForm(const QString &caption, QWidget *parent) : TScreenForm(parent) {
    setWindowTitle(caption);
    auto *l = new QGridLayout(this);
    cmbMonth = MonthCombo(this, {}, -1);
    l->addWidget(new QLabel(QStringLiteral("Month"), this), 0, 0);
    l->addWidget(cmbMonth, 0, 1);
    btnPrint = PayrollButton(this, "btnPrint", QStringLiteral("Print"));
    btnClose = PayrollButton(this, "btnClose", QStringLiteral("&Close"));
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(btnPrint);
    b->addWidget(btnClose);
    l->addLayout(b, 2, 0, 1, 2);
    l->setRowStretch(3, 1);
    l->setColumnStretch(2, 1);
    connect(btnPrint, &QPushButton::clicked, this, [this] {
        // The button is off while Print() runs, so a second click cannot start the same report
        // again meanwhile.
        btnPrint->setEnabled(false);
        RunHandler([this] { Print(); });
        btnPrint->setEnabled(true);
    });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
}

// The periods are read again at each showing, for the year in CurrentFinYrCode. Row i of the combo
// box is Periods[i], and Month() relies on that match.
void TE_MonthReportForm::FormShow() {
    Periods = PayPeriods(CurrentFinYrCode);
    FillMonths(cmbMonth, Periods, DefaultPeriodIndex(Periods));
}

void TE_MonthReportForm::FormClose() {
    Data.Close();
    TScreenForm::FormClose();
}

TPayPeriod TE_MonthReportForm::Month() const {
    const int i = cmbMonth->currentIndex();
    // With nothing chosen the index is -1, and a default TPayPeriod is returned instead of reading
    // outside the list.
    return i >= 0 && i < Periods.size() ? Periods[i] : TPayPeriod();
}

void TE_MonthReportForm::output(DataSet &rows, const QString &pipeline, const QString &templateName,
                                const QString &monthLabel, bool currencyLabel, bool formatAmounts,
                                const QString &title, bool singlePage) {
    Printed &p = printed(templateName);
    // Made anew for each print, because the rows belong to the form that is printing while the
    // report is shared by template name.
    p.rows = std::make_unique<DataSetPipeline>(pipeline, rows);
    p.report.bindPipeline(p.rows.get());
    BindCompanyPipeline(p.report);
    // Label texts and amount formats are applied to the loaded template, so they have to follow
    // this call and be repeated for each print.
    LoadPayrollTemplate(p.report, templateName);
    SetReportText(QStringLiteral("LblMonth"), monthLabel, &p.report);
    const QString currency = dmAccounts ? dmAccounts->AC_BaseCurrency() : QString();
    if (currencyLabel)
        SetReportText(QStringLiteral("LblCurrency"), currency, &p.report);
    if (formatAmounts)
        FormatReportAmounts(currency, &p.report);
    OutputReport(&p.report, {.title = title, .singlePage = singlePage});
}

namespace {
QString monthRange(const TPayPeriod &m) {
    return m.start.toString(QtShortDateFormat()) + QStringLiteral(" - ") +
           m.end.toString(QtShortDateFormat());
}
}  // namespace

TE_PayslipReportForm::TE_PayslipReportForm(QWidget *parent)
    : TE_MonthReportForm(QStringLiteral("Payslip Report"), parent) {}

void TE_PayslipReportForm::Print() {
    const TPayPeriod m = Month();
    Data.OpenPayslipReport(m);
    output(Data.Payslips.cds, QStringLiteral("plPayslip"), QStringLiteral("Payslip.rtm"), monthRange(m), true,
           true, QStringLiteral("Payslip"), true);
}

TE_MyPayslipReportForm::TE_MyPayslipReportForm(QWidget *parent)
    : TE_MonthReportForm(QStringLiteral("My Payslips"), parent) {}

void TE_MyPayslipReportForm::Print() {
    const TPayPeriod m = Month();
    // Opens the payslips for CurrentUserID, not for the whole month's staff, and prints them
    // through the same template as the payslip report, here without the amount formatting.
    Data.OpenMyPayslips(m, CurrentUserID);
    output(Data.Payslips.cds, QStringLiteral("plPayslip"), QStringLiteral("Payslip.rtm"), monthRange(m), true,
           false, QStringLiteral("Payslip"), true);
}

TE_SalaryListReportForm::TE_SalaryListReportForm(QWidget *parent)
    : TE_MonthReportForm(QStringLiteral("Salary List Report"), parent) {}

void TE_SalaryListReportForm::Print() {
    const TPayPeriod m = Month();
    Data.OpenSalaryList(m);
    // The label is the month's name and year instead of a date range. Amounts are formatted, but
    // no currency label is set.
    output(Data.SalaryList.cds, QStringLiteral("plSalaryList"), QStringLiteral("SalaryList.rtm"),
           m.monthYear(), false, true, QStringLiteral("SALARY LIST"), false);
}

TE_AttendanceForm::TE_AttendanceForm(QWidget *parent)
    : TE_MonthReportForm(QStringLiteral("Attendance"), parent) {}

void TE_AttendanceForm::Print() {
    const TPayPeriod m = Month();
    Data.OpenAttendance(m);
    output(Data.Attendance.cds, QStringLiteral("plAttendance"), QStringLiteral("Attendance.rtm"),
           monthRange(m), false, false, QStringLiteral("Attendance"), true);
}

TE_DocExpiryReportForm::TE_DocExpiryReportForm(QWidget *parent)
    : TE_MonthReportForm(QStringLiteral("Document Expiry Report"), parent) {
    cmbMonth->hide();
    cxdeAsOn = new QDateEdit(this);
    cxdeAsOn->setObjectName(QStringLiteral("cxdeAsOn"));
    cxdeAsOn->setCalendarPopup(true);
    cxdeAsOn->setDisplayFormat(QtShortDateFormat());
    // The base constructor put the "Month" label in cell (0, 0) and the combo box in (0, 1). The
    // label is reworded, and the date box takes the cell of the hidden combo box.
    if (auto *l = qobject_cast<QGridLayout *>(layout())) {
        if (QLayoutItem *item = l->itemAtPosition(0, 0); item && item->widget())
            qobject_cast<QLabel *>(item->widget())->setText(QStringLiteral("As On"));
        l->addWidget(cxdeAsOn, 0, 1);
    }
}

// The base FormShow is not called, so Periods stays empty here; Print() takes its date from
// cxdeAsOn and does not use Month().
void TE_DocExpiryReportForm::FormShow() {
    cxdeAsOn->setDate(QDate::currentDate());
}

void TE_DocExpiryReportForm::Print() {
    Data.OpenDocExpiry(cxdeAsOn->date());
    output(Data.DocExpiry.cds, QStringLiteral("plDocExpiry"), QStringLiteral("DocExpiry.rtm"),
           QStringLiteral("Expiring on or before ") + cxdeAsOn->text(), true, false,
           QStringLiteral("Document Expiry Report"), true);
}
