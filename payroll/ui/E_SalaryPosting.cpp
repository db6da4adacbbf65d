/*
 * Asks for a date range, an account and an order, then prints the matching salary posting rows.
 * FormShow sets the default dates and fills the account list; cxbtnExecuteClick reads the choices
 * back, opens the rows and fills one of two layouts. The query data, pipeline and report live in
 * one static object made on first use, which every instance of the form shares.
 */
#include "E_SalaryPosting.h"

#include "E_Printing.h"
#include "accounts/core/AcDataMdl.h"
#include "platform/data/Field.h"
#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"
#include "shell/ReportDelivery.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/SessionState.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>

namespace {
// The order of the members matters: the pipeline is built over data.Rows.cds, and the report is
// bound to the pipeline. Destruction runs the other way, report first.
struct SalaryPostingPrint {
    TE_SalaryPostingData data;
    DataSetPipeline rows{QStringLiteral("plSalaryPosting"), data.Rows.cds};
    Report report;
    SalaryPostingPrint() { report.bindPipeline(&rows); }
};
SalaryPostingPrint &print() {
    static SalaryPostingPrint p;
    return p;
}
}  // namespace

TE_SalaryPostingForm::TE_SalaryPostingForm(QWidget *parent) : TAcBaseRptDlgForm(parent) {
    setWindowTitle(QStringLiteral("Salary Posting"));
    cmbAccount = new QComboBox(cxtbsGen);
    cmbAccount->setObjectName(QStringLiteral("cmbAccount"));
    cmbSortBy = new QComboBox(cxtbsGen);
    cmbSortBy->setObjectName(QStringLiteral("cmbSortBy"));
    cmbSortBy->addItems({QStringLiteral("Employee"), QStringLiteral("Account")});
    // Account is the default. cxbtnExecuteClick takes index 0 as Employee, so the two entries must
    // keep their order.
    cmbSortBy->setCurrentIndex(1);
    GenLayout->addWidget(new QLabel(QStringLiteral("Account"), cxtbsGen), 1, 0);
    GenLayout->addWidget(cmbAccount, 1, 1);
    GenLayout->addWidget(new QLabel(QStringLiteral("Sort by"), cxtbsGen), 2, 0);
    GenLayout->addWidget(cmbSortBy, 2, 1);
    GenLayout->setRowStretch(3, 1);
}

void TE_SalaryPostingForm::FormShow() {
    const QDate start = dmAccounts->AC_TrStDate().date();
    const QDate end = dmAccounts->AC_TrEnDate().date();
    // For a year from 1 April 2023 to 31 March 2024, the range ends on 31 March 2024 once today is
    // past that day. Until then it ends on WorkingDate, or on 1 April 2023 if WorkingDate is
    // earlier.
    QDate to = QDate::currentDate() > end ? end : WorkingDate;
    if (to < start)
        to = start;
    cxdeFrmDate->setDate(start);
    cxdeToDate->setDate(to);
    TE_SalaryPostingData &data = print().data;
    data.OpenAccounts(start, to);
    cmbAccount->clear();
    // Each entry carries its account code as item data, an empty one here, and that data, not the
    // visible text, is what goes to OpenRows.
    cmbAccount->addItem(QStringLiteral("<All>"), QString());
    DataSet &accounts = data.Accounts.cds;
    for (accounts.First(); !accounts.Eof(); accounts.Next())
        cmbAccount->addItem(accounts.FieldByName(QStringLiteral("AC_NAME")).AsString() +
                                QStringLiteral(" (") +
                                accounts.FieldByName(QStringLiteral("AC_CODE")).AsString() + QLatin1Char(')'),
                            accounts.FieldByName(QStringLiteral("AC_CODE")).AsString());
    // The combo box holds its own copies of the names and codes, so the dataset is no longer
    // needed.
    accounts.Close();
}

void TE_SalaryPostingForm::cxbtnExecuteClick() {
    SalaryPostingPrint &p = print();
    const bool byEmployee = cmbSortBy->currentIndex() == 0;
    p.data.OpenRows(cxdeFrmDate->date(), cxdeToDate->date(), cmbAccount->currentData().toString(),
                    byEmployee);
    // With no rows the user is told so and the report is left untouched.
    if (p.data.Rows.cds.IsEmpty()) {
        ShowNoRecordsFound();
        return;
    }
    const QString layout =
        byEmployee ? QStringLiteral("SalaryPostingEmployee.rtm") : QStringLiteral("SalaryPostingAccount.rtm");
    BindCompanyPipeline(p.report);
    // Takes the layout carried with the screens directly, without the shared folder lookup of
    // LoadPayrollTemplate. The label and the amount formats follow because they apply to the
    // loaded layout.
    p.report.loadFromData(PayrollLayout(layout), layout);
    SetReportText(QStringLiteral("LblFromTo"),
                  cxdeFrmDate->text() + QStringLiteral(" - ") + cxdeToDate->text(), &p.report);
    FormatReportAmounts(dmAccounts->AC_BaseCurrency(), &p.report);
    OutputReport(&p.report, {.title = QStringLiteral("Salary Posting")});
}
