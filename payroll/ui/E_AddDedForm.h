#pragma once
// TE_AddDedForm (payroll form 20200202, "Additions / Deductions"): one month's variable pay items per
// employee, editable while the month is not closed. The rules are TE_AddDedData's. Main thread only.

#include "accounts/core/ui/ScreenForm.h"
#include "payroll/E_AddDed.h"

class DataGrid;
class DBCalcEdit;
class DBLookupCombo;
class DBTextEdit;
class QComboBox;
class QPushButton;

class TE_AddDedForm : public TScreenForm {
    Q_OBJECT
public:
    explicit TE_AddDedForm(QWidget *parent = nullptr);
    TE_AddDedData Data;
    QComboBox *cmbMonth;
    DataGrid *cxGrid;
    DBLookupCombo *lcbEmployee, *lcbPayment;
    DBTextEdit *edtNarration;
    DBCalcEdit *edtAmount;
    QPushButton *btnAdd, *btnEdit, *btnDelete, *btnSave, *btnUndo, *btnPrint, *btnClose;

    void FormShow() override;
    void FormClose() override;
    void MonthChanged();
    void btnAddClick();
    void btnEditClick();
    void btnSaveClick();
    void btnUndoClick();
    void btnDeleteClick();
    void btnPrintClick();
    // Buttons and editors as the month and the row's state allow.
    void SetButtons();
};
