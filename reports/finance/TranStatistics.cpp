/*
 * Prints how many active and cancelled vouchers each transaction code has between two dates. The
 * constructor builds the controls and then runs FormCreate, which sets the starting dates. A click
 * on Print reads the counts, refills plTranStatistics and sends rptTranStatistics out with the
 * range as its heading.
 */
#include "reports/finance/TranStatistics.h"

#include "platform/ui/WaitWindow.h"
#include "reports/finance/FinRptDataModule.h"
#include "reports/finance/StatementParts.h"
#include "reports/finance/rules/FinSession.h"
#include "reports/finance/rules/PeriodSelection.h"
#include "reports/finance/rules/RegisterData.h"
#include "shell/ReportDelivery.h"
#include "shell/WinUtils.h"
#include "shell/core/DataChain.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/SessionState.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>

// The four field names fix the order of the values in addRow: abbreviation, name, active count,
// cancelled count.
TTranStatisticsForm::TTranStatisticsForm(QWidget *parent)
    : TScreenBase(parent),
      plTranStatistics(QStringLiteral("plTranStatistics"),
                       {QStringLiteral("TRAN_ABBREV"), QStringLiteral("TRAN_NAME_AC"), QStringLiteral("CTRA"),
                        QStringLiteral("CTRC")}) {
    setWindowTitle(QStringLiteral("Transaction Statistics"));
    auto *grid = new QGridLayout(this);
    auto *period = new QGroupBox(QStringLiteral("Period"), this);
    auto *pl = new QGridLayout(period);
    AddDateRange(period, pl, 0, 0, cxFromDate, cxToDate);
    grid->addWidget(period, 0, 0);
    auto *buttons = new QHBoxLayout;
    cxbtnExecute = new QPushButton(QStringLiteral("Print"), this);
    cxbtnCancel = new QPushButton(QStringLiteral("Close"), this);
    buttons->addStretch();
    buttons->addWidget(cxbtnExecute);
    buttons->addWidget(cxbtnCancel);
    grid->addLayout(buttons, 1, 0);
    grid->setRowStretch(2, 1);
    connect(cxbtnExecute, &QPushButton::clicked, this, [this] { cxbtnExecuteClick(); });
    connect(cxbtnCancel, &QPushButton::clicked, this, [this] { close(); });
    // Runs last because FormCreate writes to the date edits that AddDateRange creates above.
    RunHandler([this] { FormCreate(); });
}

// Preview tabs must let go of the report before it is destroyed with the form.
TTranStatisticsForm::~TTranStatisticsForm() {
    CloseReportPreviewTabs(&rptTranStatistics);
}

// Both edits get the working date, held within the financial year, so the range starts as one day.
void TTranStatisticsForm::FormCreate() {
    const FinYearContext year = ActiveFinYear();
    const QDate to = ClampedWorkingDate(WorkingDate, year.startDate, year.endDate);
    cxToDate->setDate(to);
    cxFromDate->setDate(to);
}

// The button is disabled for the length of the run, so a second click cannot start another one
// over the same pipeline and report.
void TTranStatisticsForm::cxbtnExecuteClick() {
    cxbtnExecute->setEnabled(false);
    RunHandler([this] {
        QList<TranStatisticsRow> rows;
        {
            WaitCursor wait;
            rows = ReadTranStatistics(cxFromDate->date(), cxToDate->date());
        }
        // Rows of the previous run are dropped first, as they would otherwise be printed again. An
        // empty result is not refused: the report goes out without rows.
        plTranStatistics.clear();
        for (const TranStatisticsRow &r : rows)
            plTranStatistics.addRow({r.abbrev, r.name, r.active, r.cancelled});
        rptTranStatistics.bindPipeline(&plTranStatistics);
        LoadCarriedLayout(rptTranStatistics, QStringLiteral("rptTranStatistics"));
        // The heading uses the text of the edits, so the dates read as they do on screen. It is
        // set after the layout is loaded, because the label belongs to that layout.
        SetReportText(QStringLiteral("LblFromTo"),
                      cxFromDate->text() + QStringLiteral(" - ") + cxToDate->text(), &rptTranStatistics);
        OutputReport(&rptTranStatistics,
                     {.title = QStringLiteral("Transaction Statistics"), .singlePage = true});
    });
    cxbtnExecute->setEnabled(true);
}
