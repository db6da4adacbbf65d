#pragma once
// The timesheet screens: the daily timesheet (20200204, "Timesheet"), its posting into the month's
// additions and deductions (20200205, "Post Timesheet") and the leave entry (20200206, "Leave Entry").
// The rules are TE_TimesheetData's, TE_TimesheetPostData's and TE_LeaveData's. Main thread only.

#include "accounts/core/ui/CodeListForm.h"
#include "accounts/core/ui/ScreenForm.h"
#include "payroll/E_Leave.h"
#include "payroll/E_Timesheet.h"
#include "payroll/E_TimesheetPost.h"

class DataGrid;
class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;

class TE_TimesheetForm : public TScreenForm {
    Q_OBJECT
public:
    explicit TE_TimesheetForm(QWidget *parent = nullptr);
    TE_TimesheetData Data;
    QComboBox *cmbMonth, *cmbDepartment;
    QDateEdit *cxdeDate;
    QListWidget *lstDates;
    QLabel *lblDay;  // the loaded day and its weekday
    DataGrid *cxgrdTimesheet;
    QPushButton *btnRefresh, *btnEdit, *btnSave, *btnUndo, *btnClear, *btnPrint, *btnClose;
    void FormShow() override;
    void FormClose() override;
    void MonthChanged();
    void DepartmentChanged();
    void btnRefreshClick();
    void btnEditClick();
    void btnSaveClick();
    void btnUndoClick();
    void btnClearClick();
    void btnPrintClick();
    void LoadDates();
    void Viewing(bool viewing);
};

class TE_TimesheetPostForm : public TScreenForm {
    Q_OBJECT
public:
    explicit TE_TimesheetPostForm(QWidget *parent = nullptr);
    TE_TimesheetPostData Data;
    DataSource dsSummary;
    QComboBox *cmbMonth;
    DataGrid *cxgrdSummary;
    QPushButton *btnProcess, *btnPost, *btnPrint, *btnClose;
    void FormShow() override;
    void FormClose() override;
    void MonthChanged();
    void btnProcessClick();
    void btnPostClick();
    void btnPrintClick();
};

class TE_LeaveTransForm : public TCodeListForm {
    Q_OBJECT
public:
    explicit TE_LeaveTransForm(QWidget *parent = nullptr);
    TE_LeaveData Data;
    DBLookupCombo *lcbEmployee, *lcbLeave;
    DBDateEdit *edtFrom, *edtTo;
    DBTextEdit *edtNarration;
    QPushButton *btnPrint;
    QLabel *lblPayRun;  // how the leave reaches the pay run, for the employee chosen
    void FormCreate() override;
    void FormClose() override;
    void btnNewClick() override;
    void btnSaveClick() override;
};
