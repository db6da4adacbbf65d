#pragma once
// The stock issue (form 20216020, code 20): stock out of a location at average cost to a department, a
// job, a cost centre or for use, each line debiting its cost-of-sales account; the account is the issue
// account of the settings and not shown. The job card (form 20216024, code 24): a stock issue to one job
// with the job's row (dates, costs, profit), its sales order and its invoice. Both are counter screens of
// the invoice family (I_CashMemo.h); the rules and saves are the data module's, these screens bind and
// call.

#include "inventory/core/ui/I_CashMemo.h"

class TI_StockIssueForm : public TI_POSForm {
    Q_OBJECT
public:
    explicit TI_StockIssueForm(QWidget *parent = nullptr);

    DBButtonEdit *cxdbbtnNarr;  // "Narration / Customer": free text or a party's name ("...")

    void FormCreate() override;
    void FormShow() override;
    void ValidateControls() override;
    void DocumentShown() override;
    void cxdbbtnNarrPropertiesButtonClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The show of the stock issue and the job card in the screen's section of the location setting.
    void ShowIssue(const QString &locSection);
    // The totals and payment fields an issue does not use.
    void HideSaleFields();
};

class TI_JobCardForm : public TI_StockIssueForm {
    Q_OBJECT
public:
    explicit TI_JobCardForm(QWidget *parent = nullptr);

    DataSource dsJobDept;
    DBTextEdit *edtCustCode, *edtCustName, *edtOurRef;
    DBButtonEdit *cxdbbtnSalesOrder, *cxdbbtnInvoice;
    QMenu *InvoicePopup;
    QAction *Clear1;
    DBDateEdit *edtStartDate, *edtCompletionDate;
    DBCalcEdit *edtContractAmt, *edtMaterial, *edtLabour, *edtOther, *edtDirect, *edtOverhead, *edtTotalCost,
        *edtProfit;
    QGroupBox *grpJob;
    DBMemo *edtJobRemarks;

    void NewDocument() override;
    TIvSaveResult SaveDocument() override;
    void FormShow() override;
    void btnEditClick() override;
    void btnUndoClick() override;
    void btnDeleteClick() override;
    void dsEntryStateChange() override;
    void DocumentShown() override;
    void cxdbbtnSalesOrderPropertiesButtonClick();
    void cxdbbtnInvoicePropertiesButtonClick();
    void PickJobInvoice();
    void Clear1Click();
};
