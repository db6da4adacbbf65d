/*
 * Builds and prints two master lists, the chart of accounts and the contract cost analysis of a
 * job, and provides the dialog that starts the first. The datasets, pipelines and reports of both
 * live in one helper object owned by the report data module and created on first use. A Prepare
 * function fills the datasets, binds the pipelines, loads the layout and then adjusts it, and the
 * print functions pass the result to OutputReport. Since the reports are reused, each preparation
 * closes their open previews before changing them.
 */
#include "reports/finance/MasterListReports.h"

#include "platform/data/DataSet.h"
#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"
#include "reports/finance/FinRptDataModule.h"
#include "reports/finance/FinScreenUtils.h"
#include "reports/finance/rules/JobReportData.h"
#include "shell/ReportDelivery.h"
#include "shell/core/DataChain.h"
#include "shell/core/Errors.h"
#include "shell/core/ReportHelpers.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QTabBar>
#include <QTabWidget>

#include <array>

namespace {

// Lives with the report data module, so it goes when the session's modules go.
class MasterLists : public QObject {
public:
    explicit MasterLists(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("MasterLists")); }
    // Has to stay declared before the pipelines, which are constructed with references to these
    // datasets; members are built in declaration order.
    std::array<DataSet, 4> levels;
    DataSetPipeline pl1{QStringLiteral("plLevel1"), levels[0]}, pl2{QStringLiteral("plLevel2"), levels[1]},
        pl3{QStringLiteral("plLevel3"), levels[2]}, pl4{QStringLiteral("plLevel4"), levels[3]};
    Report COARpt;
    DataSet contCost;
    DataSetPipeline plContCost{QStringLiteral("plContCost"), contCost};
    Report ContCostAnalyzReport;
};

// The object name set in the constructor is what finds the existing instance again, so both have
// to use the same name. Throws when there is no data module to own it.
MasterLists &lists() {
    if (!dmFinRpt)
        throw MolvoError(QStringLiteral("The financial report data module has not been created."));
    if (auto *m =
            dmFinRpt->findChild<MasterLists *>(QStringLiteral("MasterLists"), Qt::FindDirectChildrenOnly))
        return *m;
    return *new MasterLists(dmFinRpt);
}

// Fixed notation with three decimals and no grouping: 1234.5 gives "1234.500".
QString amount(double v) {
    return QString::number(v, 'f', 3);
}

}  // namespace

// The returned report belongs to the MasterLists object, so the caller must not delete it.
Report *PrepareCOAReport(int acLevel) {
    MasterLists &m = lists();
    BuildChartLevels(AcctDataConnection(), m.levels[0], m.levels[1], m.levels[2], m.levels[3]);
    Report &r = m.COARpt;
    CloseReportPreviewTabs(&r);
    for (DataSetPipeline *p : {&m.pl1, &m.pl2, &m.pl3, &m.pl4}) r.bindPipeline(p);
    LoadCarriedLayout(r, QStringLiteral("COARpt"));
    // Runs after the layout is loaded, because it walks the report's components. Levels 3 and 4
    // are set to open or closed on each run, so a choice from an earlier run does not linger.
    r.forEachComponent([acLevel](ReportComponent &c) {
        if (c.name == QLatin1String("subLevel2"))
            c.expanded = true;
        else if (c.name == QLatin1String("subLevel3"))
            c.expanded = acLevel >= 1;
        else if (c.name == QLatin1String("subLevel4"))
            c.expanded = acLevel >= 2;
    });
    return &r;
}

void PrintCOAReport(int acLevel) {
    OutputReport(PrepareCOAReport(acLevel),
                 {.title = QStringLiteral("CHART OF ACCOUNTS"), .singlePage = true});
}

// Null means the job has no rows, and is returned before the report is touched. Otherwise the
// report stays owned by MasterLists.
Report *PrepareContCostReport(const QString &jobNo) {
    MasterLists &m = lists();
    BuildContractCost(AcctDataConnection(), jobNo, m.contCost);
    if (m.contCost.IsEmpty())
        return nullptr;
    Report &r = m.ContCostAnalyzReport;
    CloseReportPreviewTabs(&r);
    r.bindPipeline(&m.plContCost);
    LoadCarriedLayout(r, QStringLiteral("ContCostAnalyzReport"));
    const ContractCostFigures f = ContractCostTotals(m.contCost);
    // The variance turns negative once costs pass the estimate: 1000 estimated and 1200 spent
    // gives "-200.000".
    SetReportText(QStringLiteral("pplblVariance"), amount(f.estimate - f.expenses), &r);
    SetReportText(QStringLiteral("lblActual"), amount(f.expenses), &r);
    SetReportText(QStringLiteral("lblIncome"), amount(f.received), &r);
    // Profit is a share of the money received: 800 received and 600 spent gives 200 * 100 / 800 =
    // "25.00". With nothing received the label stays blank, which also avoids a division by zero.
    SetReportText(
        QStringLiteral("lblProfitPerc"),
        f.received > 0 ? QString::number((f.received - f.expenses) * 100 / f.received, 'f', 2) : QString(),
        &r);
    SetReportText(QStringLiteral("lblClaimed"), amount(f.claimed), &r);
    // Completion is the claimed share of the final contract value, so 450 of 600 gives "75.00";
    // blank when there is no positive contract value.
    SetReportText(
        QStringLiteral("lblCompletion"),
        f.finalContract > 0 ? QString::number(f.claimed * 100 / f.finalContract, 'f', 2) : QString(), &r);
    return &r;
}

void GenerateContCostAnalyzReport(const QString &jobNo) {
    MasterLists &m = lists();
    // Set up before the rows are built, so the dataset is closed on the no-records return and on
    // an exception as well.
    struct Close {
        DataSet &ds;
        ~Close() { ds.Close(); }
    } close{m.contCost};
    Report *r = PrepareContCostReport(jobNo);
    if (!r) {
        ShowNoRecordsFound();
        return;
    }
    OutputReport(r, {.title = QStringLiteral("CONTRACT COST ANALYSIS"), .singlePage = true});
}

TCOAReportForm::TCOAReportForm(QWidget *parent) : TAcBaseRptDlgForm(parent) {
    setWindowTitle(QStringLiteral("Chart of Accounts"));
    cxdeFrmDate->hide();
    cxdeToDate->hide();
    // Hides the captions of the hidden date fields. It has to run before the level group is added,
    // so that it meets only what the base dialog put there.
    for (QWidget *w : cxtbsGen->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->inherits("QLabel"))
            w->hide();
    QGroupBox *box = nullptr;
    // The button ids 0 to 2 are passed unchanged to PrintCOAReport as acLevel, so they have to
    // keep its meaning. Id 2, checked below, opens all levels.
    acLevelGroup =
        MakeRadioGroup(cxtbsGen, QStringLiteral("Account Level"),
                       {QStringLiteral("Level 2"), QStringLiteral("Level 3"), QStringLiteral("Level 4")}, 3,
                       &box, {0, 1, 2});
    acLevelGroup->button(2)->setChecked(true);
    GenLayout->addWidget(box, 1, 0, 1, -1);
    GenLayout->setRowStretch(2, 1);
}

void TCOAReportForm::FormShow() {
    cxpgRpts->tabBar()->hide();
}

void TCOAReportForm::cxbtnExecuteClick() {
    PrintCOAReport(acLevelGroup->checkedId());
}
