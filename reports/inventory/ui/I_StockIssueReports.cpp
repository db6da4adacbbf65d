/*
 * Runs two report dialogs over stock data: one prints four kinds of issue report, the other a
 * chosen exception check. Each constructor builds the criteria controls, binds its reports to
 * pipelines over the datasets held in data, and loads the layouts. Execute then opens the dataset
 * for the chosen dates, writes headings and totals into the labels, notes the report in lastReport
 * and hands it to Output. The Report objects live as long as the form, so a label keeps its text
 * from one run to the next until it is written again.
 */
#include "reports/inventory/ui/I_StockIssueReports.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/SearchEx.h"
#include "platform/ui/DataControls.h"
#include "reports/inventory/I_InvRptDataModule.h"
#include "reports/inventory/ui/I_InvReportLayouts.h"
#include "shell/ReportDelivery.h"
#include "shell/ScreenRegistry.h"
#include "shell/UMPassword.h"
#include "shell/core/Errors.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/SessionState.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString baseCurrency() {
    return dmAccounts ? dmAccounts->AC_BaseCurrency() : QString();
}

// Proposes a whole calendar month, or the full span from AC_TrStDate to AC_TrEnDate once today
// lies past its end. With a span ending 31 Dec 2023 and today 10 Feb 2024, the full span is set.
// The flag picks just the day whose month is used; the test against the end always uses today.
// Without dmAccounts both dates are invalid and the month is taken.
void proposePeriod(QDateEdit *from, QDateEdit *to, bool wholeMonthOfWorkingDate) {
    const QDate start = dmAccounts ? dmAccounts->AC_TrStDate().date() : QDate();
    const QDate end = dmAccounts ? dmAccounts->AC_TrEnDate().date() : QDate();
    const QDate day = wholeMonthOfWorkingDate && WorkingDate.isValid() ? WorkingDate : QDate::currentDate();
    if (end.isValid() && QDate::currentDate() > end) {
        from->setDate(start);
        to->setDate(end);
        return;
    }
    from->setDate(QDate(day.year(), day.month(), 1));
    // The last day is found by stepping to the first of the next month and back one day, which
    // handles month lengths and leap years: 1 Feb 2024 gives 1 Mar, then 29 Feb.
    to->setDate(QDate(day.year(), day.month(), 1).addMonths(1).addDays(-1));
}

// The locale is fixed to English so that amounts look the same whatever the machine's regional
// settings: 1234.5 with two decimals gives 1,234.50. Two decimals are used when there is no
// accounts module.
QString money(double v) {
    return QLocale(QLocale::English).toString(v, 'f', dmAccounts ? dmAccounts->AC_BaseCurrencyDecimals() : 2);
}

}  // namespace

// ================================================================ stock issues (379)

TI_StockIssuesRptForm::TI_StockIssuesRptForm(QWidget *parent)
    : TI_BaseRptDlgForm(parent),
      plDeptIssues(QStringLiteral("plDeptIssues"), data.cdsDeptIssues),
      plComparison(QStringLiteral("plComparison"), data.cdsComparison),
      plJournal(QStringLiteral("plJournal"), data.cdsJournal),
      plJobWise(QStringLiteral("plJobWise"), data.cdsJobWise) {
    setObjectName(QStringLiteral("TI_StockIssuesRptForm"));
    setWindowTitle(QStringLiteral("Stock Issues"));
    cxpgRpts->tabBar()->hide();
    cxextlkpGen->hide();
    auto *typeBox = new QVBoxLayout;
    // The position of a caption is its button id, 0 to 3. FormShow, cxRgRptTypePropertiesChange
    // and the switch in cxbtnExecuteClick test these numbers, so a new or moved entry must be
    // followed up in all three.
    cxRgRptType = RadioGroup(cxtbsGen, typeBox, QStringLiteral("cxRgRptType"),
                             {QStringLiteral("Department wise Issues"), QStringLiteral("Issues Vs Sales"),
                              QStringLiteral("Stock Issue Journal"), QStringLiteral("Job wise Issues")},
                             Qt::Vertical);
    GenLayout->addLayout(typeBox, 1, 0, 1, 4);
    cxFromDate = IvDateEdit(cxtbsGen, QStringLiteral("cxFromDate"));
    cxToDate = IvDateEdit(cxtbsGen, QStringLiteral("cxToDate"));
    GenLayout->addWidget(new QLabel(QStringLiteral("From Date"), cxtbsGen), 2, 0);
    GenLayout->addWidget(cxFromDate, 2, 1);
    GenLayout->addWidget(new QLabel(QStringLiteral("To Date"), cxtbsGen), 2, 2);
    GenLayout->addWidget(cxToDate, 2, 3);
    cxGBJob = new QGroupBox(QStringLiteral("Job No"), cxtbsGen);
    cxGBJob->setObjectName(QStringLiteral("cxGBJob"));
    auto *jobs = new QHBoxLayout(cxGBJob);
    cxFromJob = IvButtonEdit(cxGBJob, QStringLiteral("cxFromJob"));
    cxToJob = IvButtonEdit(cxGBJob, QStringLiteral("cxToJob"));
    jobs->addWidget(new QLabel(QStringLiteral("From"), cxGBJob));
    jobs->addWidget(cxFromJob);
    jobs->addWidget(new QLabel(QStringLiteral("To"), cxGBJob));
    jobs->addWidget(cxToJob);
    GenLayout->addWidget(cxGBJob, 3, 0, 1, 4);
    GenLayout->setRowStretch(4, 1);
    cxGBJob->hide();
    // One change of choice toggles two buttons, the old one off and the new one on. Acting on the
    // one switched on runs the handler once per change.
    connect(cxRgRptType, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            cxRgRptTypePropertiesChange();
    });
    // searchJob can throw, and Qt does not support exceptions leaving a slot, so the call goes
    // through RunHandler. The first argument is the box to fill, the second its partner.
    connect(cxFromJob, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { searchJob(cxFromJob, cxToJob); }); });
    connect(cxToJob, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { searchJob(cxToJob, cxFromJob); }); });
    connect(cxFromJob, &QLineEdit::editingFinished, this,
            [this] { TIvCodeRange::follow(cxFromJob, cxToJob); });
    connect(cxToJob, &QLineEdit::editingFinished, this, [this] { TIvCodeRange::follow(cxToJob, cxFromJob); });
    // The reports point at the pipelines, and the pipelines at datasets inside data. The class
    // declares data first, then pipelines, then reports, so destruction runs the other way and
    // nothing outlives what it points at. Keep that order of members.
    rptDeptIssues.bindPipeline(&plDeptIssues);
    rptComparison.bindPipeline(&plComparison);
    rptJournal.bindPipeline(&plJournal);
    rptJobWise.bindPipeline(&plJobWise);
    LoadInventoryLayout(rptDeptIssues, QStringLiteral("rptDeptIssues"));
    LoadInventoryLayout(rptComparison, QStringLiteral("rptComparison"));
    LoadInventoryLayout(rptJournal, QStringLiteral("rptStockIssueJournal"));
    LoadInventoryLayout(rptJobWise, QStringLiteral("rptJobWise"));
}

TI_StockIssuesRptForm::~TI_StockIssuesRptForm() = default;

void TI_StockIssuesRptForm::FormShow() {
    resize(448, 308);
    proposePeriod(cxFromDate, cxToDate, true);
    // Issues are valued at cost: the reports of values alone are for those who may see costs, the
    // journals print quantities to the others.
    const bool costs = CanViewCost();
    for (int id : {0, 1}) cxRgRptType->button(id)->setVisible(costs);
    // An id below 2 is one of the two buttons just hidden, or -1 when none is checked. Moving to
    // the journal keeps a hidden choice from staying selected.
    if (!costs && cxRgRptType->checkedId() < 2)
        cxRgRptType->button(2)->setChecked(true);
}

// The job range matters to the job wise report alone. Hiding the group leaves its text in place,
// so a range typed earlier is back when the user returns to that report.
void TI_StockIssuesRptForm::cxRgRptTypePropertiesChange() {
    cxGBJob->setVisible(cxRgRptType->checkedId() == 3);
}

// Puts the picked job into edit and, when the partner box is empty, there too, so one pick makes a
// range of a single job. Picking J5 as From gives J5 to J5; picking J9 as To afterwards leaves
// From at J5. A cancelled search changes neither box.
void TI_StockIssuesRptForm::searchJob(DBButtonEdit *edit, DBButtonEdit *other) {
    if (!TSearchExForm::AcctConnection)
        throw MolvoError(QStringLiteral("The search has no connection."));
    QVariant job, desc, unused3, unused4;
    if (!TSearchExForm::GetCodeFromQuery(
            IvJobSearchSql(), QStringLiteral("Job_No"), QStringLiteral("Description"), QString(), QString(),
            *TSearchExForm::AcctConnection, job, desc, unused3, unused4, QStringLiteral("Job_No"),
            QStringLiteral("StkIssuRpt"), QStringLiteral("1"), true))
        return;
    edit->setText(job.toString());
    if (other->text().isEmpty())
        other->setText(job.toString());
}

void TI_StockIssuesRptForm::cxbtnExecuteClick() {
    const QDate from = cxFromDate->date(), to = cxToDate->date();
    const QString range = cxFromDate->text() + QStringLiteral(" TO ") + cxToDate->text();
    Report *report = nullptr;
    QString title;
    // The cost right is tested again here, not just in FormShow. Without it ids -1, 0 and 1 all
    // become 2, the journal, while 3 stays 3.
    const int type = CanViewCost() ? cxRgRptType->checkedId() : std::max(2, cxRgRptType->checkedId());
    switch (type) {
        case 1: {
            const TIvStockIssueData::Totals t =
                data.OpenComparison(from, to, dmAccounts ? dmAccounts->AC_ActiveFinYrCode() : 0);
            report = &rptComparison;
            SetReportText(QStringLiteral("lblAvgCost"), money(t.percent), report);
            title = QStringLiteral("SALES VS ISSUES - ") + range;
            break;
        }
        case 2: {
            DataSet &j = data.OpenJournal(from, to);
            // The total is summed by walking the rows, which leaves the cursor at the end. The
            // second First() puts it back on the first row for the report bound to this same
            // dataset.
            double issued = 0;
            for (j.First(); !j.Eof(); j.Next()) issued += j.FieldByName(QStringLiteral("amount")).AsFloat();
            j.First();
            // SalesTotal takes no dates, so keep it after OpenJournal, which was given the period.
            const double sales = data.SalesTotal();
            report = &rptJournal;
            SetReportText(QStringLiteral("lblIssuance"), money(issued), report);
            SetReportText(QStringLiteral("lblSales"), money(sales), report);
            SetReportText(
                QStringLiteral("lblAvgCostJ"),
                QLocale(QLocale::English).toString(sales != 0 ? issued / sales * 100 : 0.0, 'f', 2) +
                    QStringLiteral(" %"),
                report);
            title = QStringLiteral("STOCK ISSUE JOURNAL - ") + range;
            // This report is open to users without the cost right, so the totals must be listed
            // along with the cost columns; a total left out would still give the values away. The
            // names have to match those in the layout.
            HideCostsWithoutRight(
                *report, {QStringLiteral("COST"), QStringLiteral("amount")},
                {QStringLiteral("lblIssuanceC"), QStringLiteral("lblIssuance"), QStringLiteral("lblSalesC"),
                 QStringLiteral("lblSales"), QStringLiteral("lblAvgC"), QStringLiteral("lblAvgCostJ"),
                 QStringLiteral("lblTotalDate"), QStringLiteral("DBTextDateF"),
                 QStringLiteral("lblTotalDept"), QStringLiteral("DBTextDeptF")});
            break;
        }
        case 3:
            data.OpenJobWise(from, to, cxFromJob->text().trimmed(), cxToJob->text().trimmed());
            report = &rptJobWise;
            // Here the period goes into a label of the layout, while the other three reports carry
            // it in their title.
            SetReportText(QStringLiteral("lblDateRange"), range, report);
            title = QStringLiteral("JOB WISE STOCK ISSUES");
            HideCostsWithoutRight(
                *report, {QStringLiteral("COST"), QStringLiteral("Total")},
                {QStringLiteral("lblJobT"), QStringLiteral("lblCCT"), QStringLiteral("lblGrand")});
            break;
        // Takes id 0, and also -1, which can get this far when the user has the cost right and no
        // button is checked.
        default:
            data.OpenDeptIssues(from, to);
            report = &rptDeptIssues;
            title = QStringLiteral("DEPARTMENT WISE ISSUES - ") + range;
            break;
    }
    FormatReportAmounts(baseCurrency(), report);
    lastReport = report;
    Output(*report, title);
}

// ================================================================ exception reports (385)

TI_ExceptionReportsForm::TI_ExceptionReportsForm(QWidget *parent)
    : TI_BaseRptDlgForm(parent), plException(QStringLiteral("plException"), data.cdsException) {
    setObjectName(QStringLiteral("TI_ExceptionReportsForm"));
    setWindowTitle(QStringLiteral("Exception Reports"));
    cxpgRpts->tabBar()->hide();
    cxextlkpGen->hide();
    auto *box = new QVBoxLayout;
    // The button ids follow the order of IvExceptionChecks(). cxbtnExecuteClick uses the same id
    // as the check number for data.Open and as the index for the name.
    cxRgReport = RadioGroup(cxtbsGen, box, QStringLiteral("cxRgReport"), IvExceptionChecks(), Qt::Vertical,
                            QStringLiteral("Report Name"));
    GenLayout->addLayout(box, 1, 0, 1, 4);
    cxDtFrom = IvDateEdit(cxtbsGen, QStringLiteral("cxDtFrom"));
    cxDtTo = IvDateEdit(cxtbsGen, QStringLiteral("cxDtTo"));
    GenLayout->addWidget(new QLabel(QStringLiteral("From"), cxtbsGen), 2, 0);
    GenLayout->addWidget(cxDtFrom, 2, 1);
    GenLayout->addWidget(new QLabel(QStringLiteral("To"), cxtbsGen), 2, 2);
    GenLayout->addWidget(cxDtTo, 2, 3);
    rptExceptionReport.bindPipeline(&plException);
    LoadInventoryLayout(rptExceptionReport, QStringLiteral("rptExceptionReport"));
}

TI_ExceptionReportsForm::~TI_ExceptionReportsForm() = default;

// Proposes from the start of the accounting span to the end that proposePeriod finds. With a span
// starting 1 Jan and today 10 May, that is 1 Jan to 31 May. The start found by proposePeriod lands
// in scratch and is used just when there is no accounts module.
void TI_ExceptionReportsForm::FormCreate() {
    TI_BaseRptDlgForm::FormCreate();
    QDateEdit scratch;
    proposePeriod(&scratch, cxDtTo, false);
    cxDtFrom->setDate(dmAccounts ? dmAccounts->AC_TrStDate().date() : scratch.date());
}

void TI_ExceptionReportsForm::cxbtnExecuteClick() {
    // With no button checked the id is -1, which is raised to 0 so that the first check runs.
    const int check = std::max(0, cxRgReport->checkedId());
    const QString name = IvExceptionChecks().value(check);
    data.Open(check, cxDtFrom->date(), cxDtTo->date());
    SetReportText(QStringLiteral("Heading"), name, &rptExceptionReport);
    lastReport = &rptExceptionReport;
    Output(rptExceptionReport, name);
}

void RegisterInventoryStockIssueScreens() {
    RegisterScreen<TI_StockIssuesRptForm>(QStringLiteral("TI_StockIssuesRptForm"));      // 379
    RegisterScreen<TI_ExceptionReportsForm>(QStringLiteral("TI_ExceptionReportsForm"));  // 385
}
