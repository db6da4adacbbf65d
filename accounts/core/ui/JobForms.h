#pragma once
// The two job screens of the jobs menu entry (accounts form 105), chosen by the company's LC module
// option: TJobCostForm ("Job", contract and estimate per job split over cost centres, with variations,
// retention, bill of quantities and yearly figures) and TJobDeptForm ("Job", the job list with details,
// budget per income or expense account against the ledger's actuals and order details). The rules are
// TJobData's (accounts/core/Jobs.h). Main thread only.

#include "accounts/core/Jobs.h"
#include "accounts/core/ui/CodeListForm.h"

class DataGrid;
class Report;
class QTabWidget;

class TJobCostForm : public TCodeListForm {
    Q_OBJECT
public:
    explicit TJobCostForm(QWidget *parent = nullptr);
    ~TJobCostForm() override;

    TJobData Data{TJobData::Kind::Costing};
    DBTextEdit *edtJobNo = nullptr, *edtDescription, *edtOfferNo;
    DBLookupCombo *lkpDept = nullptr, *lkpClient, *lkpEngineer, *lkpConsultant, *lkpContract;
    DBRadioGroup *rgStatus;
    QTabWidget *cxpgJobCosting;
    DataGrid *grdCC, *grdVar, *grdRetention, *grdBOQ, *grdTrans;
    DataSource dsCC, dsVar, dsRetention, dsBOQ, dsTrans;
    QPushButton *btnPrint;

    void FormCreate() override;
    void FormClose() override;
    void btnNewClick() override;
    void btnSaveClick() override;
    void btnUndoClick() override;
    void btnDeleteClick() override;
    void dsEntryStateChange() override;
    void btnPrintClick();
    void btnFindClick();

private:
    void enablePages();
};

class TJobDeptForm : public TCodeListForm {
    Q_OBJECT
public:
    explicit TJobDeptForm(QWidget *parent = nullptr);
    ~TJobDeptForm() override;

    TJobData Data{TJobData::Kind::ByDepartment};
    QTabWidget *pgMain;
    DBTextEdit *edtJobNo = nullptr, *edtDescription, *edtOfferNo;
    DBLookupCombo *lkpDept, *lkpCustomer, *lkpSalesman;
    DBRadioGroup *rgStatus;
    DataGrid *grdBudget;
    DataSource dsBudget;
    QPushButton *btnAddBudget, *btnDeleteBudget, *btnRecalculate, *btnPrintDirect = nullptr;

    void FormCreate() override;
    void FormClose() override;
    void btnNewClick() override;
    void btnEditClick() override;
    void btnSaveClick() override;
    void dsEntryStateChange() override;
    // Leaving the job number: a number ending in "-" takes the next number of its series.
    void edtJobNoExit();
    // The job details of the current job (its budget against the actuals, written first); null with a
    // message when the job has no budget rows.
    Report *PrepareJobDetails();
    void btnPrintDirectClick();
};
