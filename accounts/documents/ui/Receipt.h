#pragma once
// TReceiptForm ("Receipt"): the multi-line voucher screen of receipts (code 3), payments (4), contra
// vouchers (12), cash expenses (16) and code 18. The header carries the cash or bank account, the lines
// the parties and expense accounts with cheques, departments, jobs and tax. It binds to the voucher
// datasets of the accounts data module (whose rules give defaults, conversion, totals and checks) and
// saves through the shared voucher save sequence; a line on an open-item account is allocated bill by
// bill in the allocation dialog, which saves the voucher together with the allocation. The dispatcher
// stores the code in CashBankTranCode and counts the screen in OpenCashBankForms; closing lowers it.
// Main thread only.

#include "accounts/core/ui/AcBaseTrans.h"
#include "platform/ui/DataControls.h"

#include <functional>

class DBCheckBox;
class QAction;
class QLabel;
class QMenu;
class QToolButton;

class TReceiptForm : public TAcBaseTransForm {
    Q_OBJECT
public:
    explicit TReceiptForm(QWidget *parent = nullptr);
    ~TReceiptForm() override;

    qint16 TranCode = 0;  // the screen's transaction code (CashBankTranCode when created)

    // ---- components besides the base's
    DBDateEdit *cxdbeRef2Date = nullptr;  // DOC_CR_DATE
    DBLookupCombo *cxdblkpBranch = nullptr;
    DBCalcEdit *cxdbtxtFcTotal = nullptr, *cxdbtxtTaxAmount = nullptr;
    QLabel *lblTotalBase = nullptr, *lblTotalFc = nullptr, *lblTaxAmount = nullptr,
           *lblVchNoCaption = nullptr, *lblNarration = nullptr, *lblNotes = nullptr;
    DBCheckBox *cxdbchkVerified = nullptr, *cxdbchkReconciled = nullptr;
    QToolButton *btnSpreadsheet = nullptr;
    QMenu *SpreadsheetPopup = nullptr;
    QAction *Export1 = nullptr, *Import1 = nullptr, *CopyNarration1 = nullptr,
            *DuplicateSelectedLine1 = nullptr;

    // ---- opening and moving
    void OpenVoucher(qint32 VoucherNo);  // the voucher of this code and number in the open year
    void OpenFirst();
    void OpenLast();

    // ---- handlers
    void FormShow() override;
    void FormClose() override;
    void btnNewClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override;
    void btnUndoClick() override;
    void btnFindClick();
    void btnPrintClick() override;
    void btnPrintDirectClick();
    void btnFirstClick();
    void btnPriorClick();
    void btnNextClick();
    void btnLastClick();
    void cxbtnAddClick() override;
    void cxdbbtnAcCodeHPropertiesButtonClick();
    void cxgrdAcEntryAC_CODEButtonClick();
    void cxgrdAcEntryJOB_NOButtonClick();
    void cxgrdAcEntryAllocButtonClick();
    void CopyNarration1Click();
    void DuplicateSelectedLine1Click();
    void Export1Click();
    void Import1Click();
    void dsEntryStateChange() override;

    // The save of the shown voucher, reopened when it committed; true then.
    bool SaveShownVoucher();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    // The parts of BuildControls, in the order it calls them.
    void bindHeaderFields();
    void buildHeaderExtras();
    void buildTotalsExtras();
    void buildLineGrid();
    void buildCommands();
    void ApplyTranCtrl();
    void SetAmountFormats();
    // The amounts in the places of the voucher's currency, its total shown where it is foreign.
    void ShowVoucherCurrency();
    bool TaxColumnsShown() const;
    void ShowCancelled();
    bool shownTax_ = false;
};

// The account search of the receipt screens over the accounts allowed for the code's header ("H") or
// lines ("D"), remembered per code; the chosen code, or empty when none was chosen.
QString PickReceiptAccount(const QString &HDTag, qint32 TranCode);

// Shows or hides the form-layout row that holds the editor, its label included, and captions the row when a
// caption is given; an editor outside a form layout is shown or hidden alone.
void ShowFormRow(QWidget *editor, bool on, const QString &caption = {});
