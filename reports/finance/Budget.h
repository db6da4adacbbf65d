#pragma once
// TBudgetForm ("Budget", accounts form 318): prints the budget against the actual amounts of the open
// year for the income or the expense accounts, month by month, by quarter, by half-year or for the
// year. Thin: the figures are BuildBudgetTable's (rules/BudgetData.h).

#include "reports/finance/AcBaseRptDlg.h"
#include "reports/finance/rules/BudgetData.h"

#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"

#include <memory>

class QButtonGroup;

class TBudgetForm : public TAcBaseRptDlgForm {
    Q_OBJECT
public:
    explicit TBudgetForm(QWidget *parent = nullptr);
    ~TBudgetForm() override;

    QButtonGroup *rgBudgetOptions = nullptr;  // "Monthly ", "Quarterly", "Half Yearly", "Annual"
    QButtonGroup *rgBudgetType = nullptr;     // "Income", "Expense"
    Report budgetReport;
    std::unique_ptr<MemoryPipeline> budgetPipeline;

    BudgetOption Option() const;
    BudgetType Type() const;
    void cxbtnExecuteClick() override;
};

// The report table as the layouts' pipeline "tblBudgetTemp".
std::unique_ptr<MemoryPipeline> MakeBudgetPipeline(const BudgetTable &table);
// Binds the pipeline, loads the option's layout and sets its headings; then the shared output.
void PrepareBudgetReport(Report &report, MemoryPipeline &pipeline, BudgetOption option, BudgetType type,
                         const BudgetTable &table);
// Builds and outputs the report; "Sorry !!! No Records Found." when no account has figures.
void RunBudgetReport(Report &report, std::unique_ptr<MemoryPipeline> &pipeline, BudgetOption option,
                     BudgetType type);
