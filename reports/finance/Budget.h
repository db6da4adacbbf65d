#pragma once
// TBudgetForm ("Budget", accounts form 318): prints the budget against the actual amounts of the open
// year for the income or the expense accounts, month by month, by quarter, by half-year or for the
// year. Thin: the figures are BuildBudgetTable's (BudgetData.h).

#include "reports/finance/AcBaseRptDlg.h"
#include "reports/finance/BudgetData.h"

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
