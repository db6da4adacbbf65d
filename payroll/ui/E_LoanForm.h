#pragma once
// TE_LoanForm (payroll form 20200203, "Loans") and TE_LoanListForm (306, "Loan List"): employee loans
// with their instalment schedules, and the list of loans as of a date. The rules are TE_LoanData's and
// LoanListRows. Main thread only.

#include "accounts/core/ui/BaseMaster.h"
#include "accounts/core/ui/ScreenForm.h"
#include "payroll/E_Loans.h"

class DataGrid;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;

class TE_LoanForm : public TBaseMasterForm {
    Q_OBJECT
public:
    explicit TE_LoanForm(QWidget *parent = nullptr);
    TE_LoanData Data;
    DataGrid *cxgrdLoans, *cxgrdInstalments;
    DBTextEdit *edtVoucherNo;
    DBDateEdit *edtDate;
    DBLookupCombo *lcbEmployee, *lcbPaidBy;
    DBCalcEdit *edtLoanAmount, *edtOpBalance;
    DBSpinEdit *edtStartMonth, *edtStartYear, *edtInstallments;
    QLabel *lblStatus, *lblFigures;
    QPushButton *btnPrint, *btnApplyReset, *btnRecalculate, *btnLoanBalance;

    void FormCreate() override;
    void FormClose() override;
    void btnNewClick() override;
    void btnEditClick() override;
    void btnSaveClick() override;
    void btnUndoClick() override;
    void btnDeleteClick() override;  // "&Cancel": cancels the loan
    void dsEntryStateChange() override;
    void btnLoanBalanceClick();
    void btnPrintClick();
    void ShowStatus();
};

class TE_LoanListForm : public TScreenForm {
    Q_OBJECT
public:
    explicit TE_LoanListForm(QWidget *parent = nullptr);
    QDateEdit *cxdeAsOn;
    QComboBox *cmbType, *cmbEmployee, *cmbEmployeeChoice;
    QPushButton *btnPrint, *btnClose;
    void FormShow() override;
    void btnPrintClick();
};
