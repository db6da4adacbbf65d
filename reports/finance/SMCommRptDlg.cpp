/*
 * Asks for a period, a salesman and a percentage, and produces one of two commission reports.
 * PrepareReport reads the rows into the data set of the chosen kind, loads that report's layout
 * and fills its captions; cxbtnExecuteClick sends the result to output. Each kind has its own data
 * set, pipeline and report, so a preview of one survives a run of the other.
 */
#include "reports/finance/SMCommRptDlg.h"

#include "reports/finance/FinRptDataModule.h"
#include "reports/finance/FinScreenUtils.h"
#include "reports/finance/rules/FinSession.h"
#include "reports/finance/rules/JobReportData.h"
#include "reports/finance/rules/LedgerData.h"
#include "reports/finance/rules/PeriodSelection.h"
#include "shell/ReportDelivery.h"
#include "shell/core/DataChain.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/SessionState.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

TSMCommRptDlgForm::TSMCommRptDlgForm(QWidget *parent) : TAcBaseRptDlgForm(parent) {
    setWindowTitle(QStringLiteral("Salesman Commission"));
    cxpgRpts->tabBar()->hide();
    cxcalcCommPerc = new QDoubleSpinBox(cxtbsGen);
    cxcalcCommPerc->setObjectName(QStringLiteral("cxcalcCommPerc"));
    cxcalcCommPerc->setRange(0, 100);
    cxcalcCommPerc->setDecimals(4);
    cxLkpCbSman = new QComboBox(cxtbsGen);
    cxLkpCbSman->setObjectName(QStringLiteral("cxLkpCbSman"));
    GenLayout->addWidget(new QLabel(QStringLiteral("Commission %"), cxtbsGen), 1, 0);
    GenLayout->addWidget(cxcalcCommPerc, 1, 1);
    GenLayout->addWidget(new QLabel(QStringLiteral("Salesman"), cxtbsGen), 2, 0);
    GenLayout->addWidget(cxLkpCbSman, 2, 1);
    QGroupBox *box = nullptr;
    rgRptType = MakeRadioGroup(cxtbsGen, QString(),
                               {QStringLiteral("Invoice wise"), QStringLiteral("Job wise")}, 2, &box);
    GenLayout->addWidget(box, 3, 0, 1, 2);
    GenLayout->setRowStretch(4, 1);
}

// An open preview shows a report that is a member of this form, so its tabs are closed before the
// members are destroyed.
TSMCommRptDlgForm::~TSMCommRptDlgForm() {
    CloseReportPreviewTabs(&SManCommReport);
    CloseReportPreviewTabs(&rptCommRpt);
}

void TSMCommRptDlgForm::FormShow() {
    const FinYearContext y = ActiveFinYear();
    cxdeFrmDate->setDate(y.startDate);
    // The working date can lie outside the active year, so it is brought into the year's bounds
    // before it becomes the end of the period.
    cxdeToDate->setDate(ClampedWorkingDate(WorkingDate, y.startDate, y.endDate));
    FillCodeCombo(cxLkpCbSman, ReadSalesmen());
}

// Rows are read first, and an empty result returns null before the report is changed, so an
// earlier preview stays open and usable.
Report *TSMCommRptDlgForm::PrepareReport() {
    CommissionChoice c;
    c.from = cxdeFrmDate->date();
    c.to = cxdeToDate->date();
    c.salesmanCode = ComboCode(cxLkpCbSman);
    c.percent = cxcalcCommPerc->value();
    c.decimals = ActiveBaseDecimals();
    const bool jobWise = rgRptType->checkedId() == 1;
    DataSet &rows = jobWise ? fdqCommRpt : cdsSManComm;
    if (jobWise)
        BuildJobCommission(AcctDataConnection(), c, rows);
    else
        BuildInvoiceCommission(AcctDataConnection(), c, rows);
    if (rows.IsEmpty())
        return nullptr;
    Report &r = jobWise ? rptCommRpt : SManCommReport;
    // The report object is reused between runs, so tabs still showing it must go before its
    // pipeline and layout change.
    CloseReportPreviewTabs(&r);
    r.bindPipeline(jobWise ? &plCommRpt : &plSManComm);
    // Formats and captions come after this call, because they act on the components of the loaded
    // layout.
    LoadCarriedLayout(r, jobWise ? QStringLiteral("rptCommRpt") : QStringLiteral("SManCommReport"));
    FormatReportAmounts(ActiveBaseCurrency(), &r);
    // The percentage as its shortest decimal text.
    const QString perc = QString::number(c.percent, 'g', 12);
    if (jobWise) {
        SetReportText(QStringLiteral("LblCommission"), perc + QStringLiteral("%"), &r);
        SetReportText(QStringLiteral("Hlbl"),
                      cxdeFrmDate->text() + QStringLiteral(" - ") + cxdeToDate->text(), &r);
    } else {
        SetReportText(QStringLiteral("LblPerc"), perc + QStringLiteral(" %"), &r);
    }
    return &r;
}

void TSMCommRptDlgForm::cxbtnExecuteClick() {
    Report *r = PrepareReport();
    if (!r) {
        ShowNoRecordsFound();
        return;
    }
    OutputReport(r, {.title = rgRptType->checkedId() == 1 ? QStringLiteral("JOB WISE SALESMAN COMMISSION")
                                                          : QStringLiteral("SALESMAN COMMISSION"),
                     .singlePage = true});
}
