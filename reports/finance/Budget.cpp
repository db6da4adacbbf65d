/*
 * Prints budget against actual amounts from a dialog with two radio groups. The Execute handler
 * passes both choices to RunBudgetReport, which builds the figures, stops when there are no rows,
 * and otherwise copies them into an in-memory pipeline, loads the layout for the option and
 * outputs the report. The form owns report and pipeline together, because the report is bound to
 * the pipeline's address. The table's list of periods drives the pipeline's fields, the values of
 * a row and the headings, so these must keep one order.
 */
#include "reports/finance/Budget.h"

#include "platform/sys/Questions.h"
#include "reports/finance/FinRptDataModule.h"
#include "reports/finance/rules/FinSession.h"
#include "shell/ReportDelivery.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/SessionState.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Each button's id is its position in items, so checkedId() returns an index that Option() and
// Type() turn into enum values. The list must not be empty, because button(0) is used without a
// check.
QButtonGroup *radioGroup(QWidget *parent, QGridLayout *layout, int column, const char *name,
                         const QString &caption, const QStringList &items) {
    auto *box = new QGroupBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    auto *v = new QVBoxLayout(box);
    auto *group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], box);
        group->addButton(b, i);
        v->addWidget(b);
    }
    group->button(0)->setChecked(true);
    layout->addWidget(box, 1, column);
    return group;
}

}  // namespace

TBudgetForm::TBudgetForm(QWidget *parent) : TAcBaseRptDlgForm(parent) {
    setObjectName(QStringLiteral("BudgetForm"));
    setWindowTitle(QStringLiteral("Budget"));
    // the report is of the open year: no dates to choose
    if (QLayoutItem *dates = GenLayout->itemAtPosition(0, 0); dates && dates->layout())
        for (int i = 0; i < dates->layout()->count(); ++i)
            if (QWidget *w = dates->layout()->itemAt(i)->widget())
                w->hide();
    // The order of these captions fixes the ids: "Half Yearly" is third, gets id 2 and so selects
    // BudgetOption(2).
    rgBudgetOptions = radioGroup(cxtbsGen, GenLayout, 0, "rgBudgetOptions", QStringLiteral("Budget Options"),
                                 {QStringLiteral("Monthly "), QStringLiteral("Quarterly"),
                                  QStringLiteral("Half Yearly"), QStringLiteral("Annual")});
    rgBudgetType = radioGroup(cxtbsGen, GenLayout, 1, "rgBudgetType", QStringLiteral("Budget Type"),
                              {QStringLiteral("Income"), QStringLiteral("Expense")});
    cxbtnExecute->setDefault(true);
}

TBudgetForm::~TBudgetForm() {
    // The destructor's body runs before the members are destroyed, so the preview tabs close while
    // the report and its pipeline still exist.
    CloseReportPreviewTabs(&budgetReport);
}

BudgetOption TBudgetForm::Option() const {
    // checkedId() is -1 when no button is checked; the maximum turns that into 0, the first
    // option.
    return BudgetOption(std::max(0, rgBudgetOptions->checkedId()));
}

BudgetType TBudgetForm::Type() const {
    return rgBudgetType->checkedId() == 1 ? BudgetType::Expense : BudgetType::Income;
}

void TBudgetForm::cxbtnExecuteClick() {
    RunDisabled(cxbtnExecute, [this] {
        BusyScope busy;
        RunBudgetReport(budgetReport, budgetPipeline, Option(), Type());
    });
}

std::unique_ptr<MemoryPipeline> MakeBudgetPipeline(const BudgetTable &table) {
    auto pipeline = std::make_unique<MemoryPipeline>(QStringLiteral("tblBudgetTemp"),
                                                     BudgetPipelineFields(table.periods));
    for (const BudgetRow &r : table.rows) {
        QVariantList row{r.acCode, r.acName};
        // The values follow the field order: code, name, three amounts per period, three totals.
        // Four periods give 2 + 12 + 3 = 17 values.
        for (int p : table.periods)
            row << r.budget.value(p).toDouble() << r.actual.value(p).toDouble() << r.variance(p).toDouble();
        row << r.totalB.toDouble() << r.totalA.toDouble() << r.totalV().toDouble();
        pipeline->addRow(row);
    }
    return pipeline;
}

void PrepareBudgetReport(Report &report, MemoryPipeline &pipeline, BudgetOption option, BudgetType type,
                         const BudgetTable &table) {
    // Indexed by the option's number, so the order must be that of the enum and of the radio
    // buttons.
    static const char *const layouts[] = {"BudgetMonthly", "BudgetQuarterly", "BudgetHalfYearly",
                                          "BudgetAnnual"};
    report.bindPipeline(&pipeline);
    LoadCarriedLayout(report, QString::fromLatin1(layouts[int(option)]));
    report.documentName = BudgetReportTitle(option);
    SetReportText(QStringLiteral("TitleLabel"), BudgetReportHeading(option, type), &report);
    SetReportText(QStringLiteral("YearLabel"), CurrentSession().Company.YearText, &report);
    // A heading and its period share an index, so periods needs at least as many entries as
    // headings.
    for (qsizetype i = 0; i < table.headings.size(); ++i)
        SetReportText(QStringLiteral("Hdg") + BudgetPeriodText(table.periods[i]), table.headings[i], &report);
    FormatReportAmounts(ActiveBaseCurrency(), &report);
}

void RunBudgetReport(Report &report, std::unique_ptr<MemoryPipeline> &pipeline, BudgetOption option,
                     BudgetType type) {
    const BudgetTable table = BuildBudgetTable(option, type);
    if (table.rows.isEmpty()) {
        ShowNoRecordsFound();
        return;
    }
    // The assignment frees the pipeline of the previous run, so PrepareBudgetReport has to bind
    // the new one before the report is used again.
    pipeline = MakeBudgetPipeline(table);
    PrepareBudgetReport(report, *pipeline, option, type, table);
    OutputReport(&report, {.title = BudgetReportTitle(option)});
}
