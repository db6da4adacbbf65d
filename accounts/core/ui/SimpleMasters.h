#pragma once
// The small code lists of the accounts package, each a TCodeListForm over a dataset of dmAccounts:
// departments (104), areas (107), salesmen with their customers (108), terms (115), countries (116), tax
// codes (117), payment methods (118), tags (119) and branches (120); and the level-3 group picker
// TParentGroupForm. The rules of the rows (defaults, code checks, delete checks) are the data module's;
// the screens check what a save needs and write the rows. Main thread only.

#include "accounts/core/ui/CodeListForm.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QMenu;
class QToolButton;

class TDepartmentForm : public TCodeListForm {
    Q_OBJECT
public:
    explicit TDepartmentForm(QWidget *parent = nullptr);
    DBTextEdit *edtCode, *edtName, *edtPrefix, *edtSuffix;
    DBCalcEdit *edtJobNo;
    QGroupBox *grpJobNo;
    void FormCreate() override;
    void btnNewClick() override;
    void btnSaveClick() override;
};

class TAreaForm : public TCodeListForm {
    Q_OBJECT
public:
    explicit TAreaForm(QWidget *parent = nullptr);
    DBTextEdit *edtCode, *edtName;
    void FormCreate() override;
    void btnNewClick() override;
    void btnSaveClick() override;
    void dsEntryStateChange() override;
};

class TSalesmanForm : public TCodeListForm {
    Q_OBJECT
public:
    explicit TSalesmanForm(QWidget *parent = nullptr);
    DBTextEdit *edtCode, *edtName;
    DBLookupCombo *lcbDepartment;
    DBCalcEdit *edtLastInvNo;
    QLabel *lblLastInvNo;
    DBCheckBox *chkActive;
    DataGrid *cxgrdCustomers;
    DataSource dsSalesmanCustomer;
    QPushButton *btnAddCustomer, *btnDeleteCustomer, *btnRefresh;
    QToolButton *btnPrint;
    QMenu *PrintMenu;
    void FormCreate() override;
    void FormClose() override;
    void btnNewClick() override;
    void btnSaveClick() override;
    void btnUndoClick() override;
    void btnRefreshClick();
    // "All" (every salesman) or "Selected" (the current one).
    void PrintSalesmanCustomers(bool all);
};

class TTermsForm : public TCodeListForm {
    Q_OBJECT
public:
    explicit TTermsForm(QWidget *parent = nullptr);
    DBTextEdit *edtDescription;
    DBCheckBox *cxDBCheckBox1;  // Cash
    DBCheckBox *cxDBCheckBox2;  // End of Month
    DBCalcEdit *edtDays;
    void FormCreate() override;
    void btnNewClick() override;
    void btnSaveClick() override;
    void cxDBCheckBox1Click();
    void cxDBCheckBox2Click();
};

class TCountryForm : public TCodeListForm {
    Q_OBJECT
public:
    explicit TCountryForm(QWidget *parent = nullptr);
    DBTextEdit *edtCode, *edtName, *edtNationality, *edtLanguage;
    DBLookupCombo *lcbCurrency;
    void FormCreate() override;
    void btnNewClick() override;
    void btnSaveClick() override;
    bool FormKeyPress(QKeyEvent *Key) override;
};

class TTaxForm : public TCodeListForm {
    Q_OBJECT
public:
    explicit TTaxForm(QWidget *parent = nullptr);
    DBTextEdit *edtCode, *edtName;
    DBCalcEdit *edtPerc;
    DBLookupCombo *lcbInputTax, *lcbOutputTax;
    DBCheckBox *chkDefault;
    void FormCreate() override;
    void btnNewClick() override;
    void btnSaveClick() override;
};

class TPaymentMethodForm : public TCodeListForm {
    Q_OBJECT
public:
    explicit TPaymentMethodForm(QWidget *parent = nullptr);
    DBTextEdit *edtDescription;
    DBLookupCombo *lcbAccount, *lcbTax;
    QLabel *lblTax;
    DBRadioGroup *rgPaymentType;
    void FormShow() override;
    void btnNewClick() override;
    void btnSaveClick() override;
    void dsEntryDataChange();
};

class TTagsForm : public TCodeListForm {
    Q_OBJECT
public:
    explicit TTagsForm(QWidget *parent = nullptr);
    DBTextEdit *edtDescription;
    void FormCreate() override;
    void btnNewClick() override;
    void btnSaveClick() override;
};

class TBranchForm : public TCodeListForm {
    Q_OBJECT
public:
    explicit TBranchForm(QWidget *parent = nullptr);
    DBTextEdit *edtCode, *edtName, *edtAddress, *edtRegNo, *edtLocCode;
    DBCalcEdit *edtQuotation, *edtSalesOrder, *edtDeliveryOrder, *edtInvoice;
    QGroupBox *grpSequence;
    void FormShow() override;
    void btnNewClick() override;
    void btnEditClick() override;
    void btnSaveClick() override;
    void dsEntryStateChange() override;
};

// The level-3 group chosen in TParentGroupForm and the first character of its code mode.
extern QString ChosenParentGroupCode;
extern QString ChosenParentAlphaCodes;

class TParentGroupForm : public QDialog {
    Q_OBJECT
public:
    explicit TParentGroupForm(QWidget *parent = nullptr);
    QLabel *ParentGroupLabel;
    QComboBox *ParentGroupCombo;  // filled by the caller with level-3 group names
    QPushButton *btnOk;
    void FormActivate();
    void btnOkClick();

protected:
    void showEvent(QShowEvent *event) override;
};
