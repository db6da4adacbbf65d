#pragma once
// TExpenseSheetForm ("Expense Sheet", code 23): the expense sheet on the voucher base screen. The voucher
// number and date over a grid of expense lines (expense account, narration, department, job, paying cash
// or bank account, cheque and amount); the rules and the save are TExpenseSheetData's
// (ExpenseSheetData.h). Delete cancels the sheet; a cancelled sheet shows the stamp and cannot be edited.
// Main thread only.

#include "accounts/documents/ExpenseSheetData.h"

#include "accounts/core/ui/AcBaseTrans.h"
#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"

class TExpenseSheetForm : public TAcBaseTransForm {
    Q_OBJECT
public:
    explicit TExpenseSheetForm(QWidget *parent = nullptr);
    ~TExpenseSheetForm() override;

    TExpenseSheetData Data;
    DataSet &cdsExpHead = Data.cdsExpHead;
    DataSet &cdsExpDet = Data.cdsExpDet;
    DataSetPipeline plExpHead{QStringLiteral("plExpHead"), Data.cdsExpHead};
    DataSetPipeline plExpDet{QStringLiteral("plExpDet"), Data.cdsExpDet};
    Report rptExpenseSheet;  // the printed sheet; its layout comes from the code's template

    void FormShow() override;
    void btnNewClick() override;
    void btnEditClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override;
    void btnUndoClick() override;
    void btnPrintClick() override;
    void cxbtnDelClick() override;
    void dsEntryStateChange() override;
    virtual void btnFindClick();
    virtual void btnFirstClick();
    virtual void btnPriorClick();
    virtual void btnNextClick();
    virtual void btnLastClick();
    virtual void JobButtonClick();

private:
    void showSheet(qint32 tranNo);
    void showCancelled();
    bool opened_ = false;
};
