#pragma once
// The payroll masters' screens: positions (102), pay items (103), document kinds (104), work sites (105),
// work locations (106) and leave kinds (107), each a code list over its dataset of TE_MastersData, and the
// payroll settings (TE_SettingsForm, package E of the settings dispatcher). The screens build, bind and
// call; the rules are the data module's. Main thread only.

#include "accounts/core/ui/CodeListForm.h"
#include "accounts/core/ui/ScreenForm.h"
#include "payroll/E_Masters.h"

class DataGrid;
class QCheckBox;
class QPushButton;
class QTimeEdit;

// A payroll code list: its own masters data, no search button.
class TE_MasterListForm : public TCodeListForm {
    Q_OBJECT
public:
    explicit TE_MasterListForm(QWidget *parent = nullptr);
    TE_MastersData Data;

protected:
    void listColumns(std::initializer_list<std::pair<const char *, const char *>> columns);
};

class TE_PositionForm : public TE_MasterListForm {
    Q_OBJECT
public:
    explicit TE_PositionForm(QWidget *parent = nullptr);
    DBTextEdit *edtPosition;
    void FormCreate() override;
    void btnNewClick() override;
    void btnSaveClick() override;
};

class TE_PaymentsForm : public TE_MasterListForm {
    Q_OBJECT
public:
    explicit TE_PaymentsForm(QWidget *parent = nullptr);
    DBTextEdit *edtName, *edtCode;
    DBLookupCombo *lcbAccount;
    DBRadioGroup *rgType;
    DBCheckBox *chkBasicPay;
    QPushButton *btnUp, *btnDown;
    void FormCreate() override;
    void btnNewClick() override;
    void btnEditClick() override;
    void btnSaveClick() override;
    void btnUndoClick() override;
    void ShowBasicPay();
};

class TE_DocumentsForm : public TE_MasterListForm {
    Q_OBJECT
public:
    explicit TE_DocumentsForm(QWidget *parent = nullptr);
    DBTextEdit *edtCode, *edtName;
    void FormCreate() override;
    void btnNewClick() override;
    void btnSaveClick() override;
};

class TE_WorkLocationForm : public TE_MasterListForm {
    Q_OBJECT
public:
    explicit TE_WorkLocationForm(QWidget *parent = nullptr);
    DBTextEdit *edtName;
    DBCheckBox *chkActive;
    void FormCreate() override;
    void btnNewClick() override;
    void btnSaveClick() override;
};

class TE_WorkSiteForm : public TE_MasterListForm {
    Q_OBJECT
public:
    explicit TE_WorkSiteForm(QWidget *parent = nullptr);
    DBTextEdit *edtName;
    DBCheckBox *chkActive;
    DBLookupCombo *lcbLocation;
    DataGrid *cxgrdJobs;
    DataSource dsJobs;
    QPushButton *btnAddJob, *btnDeleteJob;
    void FormCreate() override;
    void btnNewClick() override;
    void btnSaveClick() override;
    void dsEntryStateChange() override;
    void btnAddJobClick();
};

class TE_LeaveMasForm : public TE_MasterListForm {
    Q_OBJECT
public:
    explicit TE_LeaveMasForm(QWidget *parent = nullptr);
    DBTextEdit *edtName;
    DBRadioGroup *rgType;
    void FormCreate() override;
    void btnNewClick() override;
    void btnSaveClick() override;
};

class TE_SettingsForm : public TScreenForm {
    Q_OBJECT
public:
    explicit TE_SettingsForm(QWidget *parent = nullptr);
    TE_MastersData Data;
    DataSource dsSettings, dsWorkDays, dsHolidays;
    DBTimeEdit *edtWorkingHours;
    DBCalcEdit *edtOvertimeRate;
    DBLookupCombo *lcbTimesheetPayment, *lcbOvertimePayment, *lcbLeaveDeduction, *lcbContribution,
        *lcbSalaryAccount;
    DBCheckBox *chkTimesheet;
    DataGrid *cxgrdWorkDays, *cxgrdHolidays;
    QPushButton *btnEdit, *btnSave, *btnUndo, *btnClose, *btnAddHoliday, *btnDeleteHoliday;
    void FormShow() override;
    void FormClose() override;
    void btnEditClick();
    void btnSaveClick();
    void btnUndoClick();
    void chkTimesheetClick();
    // The editing rule: everything writable while the settings row is in edit, read-only otherwise.
    void UpdateState();
};
