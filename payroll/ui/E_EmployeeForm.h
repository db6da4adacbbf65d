#pragma once
// TE_EmployeeForm (payroll form 101, "Employee"): the employee list beside the record of one employee with
// his photo, fixed pay items, documents, payslip delivery and payment account, and work schedule. New
// asks for the employee group when there are several; the code follows the group's numbering (typed,
// a letter and a serial, or numeric). TE_EmployeeDetailsForm (307, "Employee Details") prints the
// employee list or one employee's details. The rules are TE_EmployeeData's. Main thread only.

#include "accounts/core/ui/BaseMaster.h"
#include "accounts/core/ui/ScreenForm.h"
#include "payroll/E_Employee.h"
#include "payroll/E_EmployeeReports.h"

class DataGrid;
class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class TParentGroupForm;

class TE_EmployeeForm : public TBaseMasterForm {
    Q_OBJECT
public:
    explicit TE_EmployeeForm(QWidget *parent = nullptr);
    ~TE_EmployeeForm() override;

    TE_EmployeeData Data;
    DataSource dsAccount, dsPhoto, dsPay, dsDocs, dsWork;

    DataGrid *cxgrdEmployees;
    DBImage *imgPhoto;
    QPushButton *btnChangePhoto, *btnPrintList;
    DBTextEdit *edtCode, *edtName, *edtAddress1, *edtAddress2, *edtAddress3, *edtID, *edtTelephone,
        *edtMobile, *edtEmail, *edtBankAcNo;
    DBTextEdit *edtTitle;
    DBCheckBox *chkActive, *chkTimesheet;
    DBRadioGroup *rgGender, *rgPayslip;
    DBDateEdit *edtDob, *edtDoj;
    DBLookupCombo *lcbPosition, *lcbCountry, *lcbDepartment, *lcbPayAccount, *lcbUser, *lcbSalesman,
        *lcbWorkSite, *lcbWorkLocation;
    DBTimeEdit *edtStart, *edtEnd, *edtBreak1From, *edtBreak1To, *edtBreak2From, *edtBreak2To;
    DBCalcEdit *edtOtRate;
    QTabWidget *pgEmployee;
    QWidget *tsPay, *tsDocuments, *tsOthers, *tsWork;
    DataGrid *cxgrdPay, *cxgrdDocs, *cxgrdWork;
    QPushButton *btnAddPay, *btnDeletePay, *btnAddDoc, *btnDeleteDoc, *btnAddWork, *btnDeleteWork;
    TParentGroupForm *GroupForm = nullptr;

    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    bool FormKeyPress(QKeyEvent *Key) override;
    void btnNewClick() override;
    void btnEditClick() override;
    void btnSaveClick() override;
    void btnUndoClick() override;
    void btnDeleteClick() override;
    void dsEntryStateChange() override;
    void btnChangePhotoClick();
    void btnPrintListClick();
    // The "Work Schedule" page shows when timesheets are on and the employee keeps one.
    void ShowWorkSchedule();

private:
    bool created_ = false;
    bool built_ = false;
    // The builders of the constructor, in the order it calls them.
    void buildDetails(QWidget *record, QVBoxLayout *rl);
    void buildOthersPage();
    void buildWorkSchedulePage();
    void connectEvents();
};

class TE_EmployeeDetailsForm : public TScreenForm {
    Q_OBJECT
public:
    explicit TE_EmployeeDetailsForm(QWidget *parent = nullptr);
    TE_EmployeeReportData Data;
    DataSource dsEmployees;
    DBLookupCombo *lcbEmployee;
    QCheckBox *chkAll, *chkActive;
    QPushButton *cxbtnExecute, *btnClose;
    void FormShow() override;
    void cxbtnExecuteClick();
};
