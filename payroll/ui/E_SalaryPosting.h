#pragma once
// TE_SalaryPostingForm (payroll report 308, "Salary Posting"): what the pay runs charged to each account,
// the payslip lines of a range of months by employee or by account, through the shared report output.
// Main thread only.

#include "payroll/E_SalaryPosting.h"
#include "reports/finance/AcBaseRptDlg.h"

class QComboBox;

class TE_SalaryPostingForm : public TAcBaseRptDlgForm {
    Q_OBJECT
public:
    explicit TE_SalaryPostingForm(QWidget *parent = nullptr);
    QComboBox *cmbAccount, *cmbSortBy;
    void FormShow() override;
    void cxbtnExecuteClick() override;
};
