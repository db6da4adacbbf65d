#pragma once
// TReceiptPaymentForm: the one-party receipt (code 3) and payment (code 4) screen that the dispatcher
// opens when the control row's DET_VCH is "Y". One cash or bank account ("Deposit to", the header), one
// party with its amount (line 1), and the party's open items on the screen itself, allocated while the
// voucher is entered and saved with it. Its datasets, rules and save are TReceiptPaymentData; the screen
// builds, binds and calls. Main thread only.

#include "accounts/documents/ReceiptPaymentData.h"

#include "accounts/core/ui/BaseTrans.h"
#include "shell/core/DataChain.h"

class DataGrid;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

class TReceiptPaymentForm : public TBaseTransForm {
    Q_OBJECT
public:
    explicit TReceiptPaymentForm(QWidget *parent = nullptr);
    ~TReceiptPaymentForm() override;

    TReceiptPaymentData Data;
    qint16 &TrnCode = Data.TrnCode;
    DataSet &cdsTranHead = Data.cdsTranHead;
    DataSet &cdsTranDet = Data.cdsTranDet;
    DataSet &cdsCashBank = Data.cdsCashBank;
    DataSet &cdsUnalloc = Data.cdsUnalloc;
    TAllocRows &Rows = Data.Rows;
    DataSource dsUnalloc, dsDet;

    // ---- components
    DBTextEdit *edtVoucherNo = nullptr, *edtRef1 = nullptr, *edtRef2 = nullptr, *edtNarration = nullptr,
               *edtNarration2 = nullptr, *edtChequeNo = nullptr, *edtBank = nullptr;
    DBDateEdit *edtDate = nullptr, *edtRef1Date = nullptr, *edtRef2Date = nullptr, *edtChequeDate = nullptr;
    DBButtonEdit *edtParty = nullptr;
    DBTextEdit *edtPartyName = nullptr;
    DBCalcEdit *edtAmount = nullptr, *edtRate = nullptr;
    DBLookupCombo *cmbDepositTo = nullptr, *cmbCurrency = nullptr, *cmbBranch = nullptr;
    DBCheckBox *chkPostDated = nullptr;
    QLabel *lblParty = nullptr, *lblCancelled = nullptr;
    QWidget *pnlCheque = nullptr;
    DataGrid *cxgrdUnalloc = nullptr;
    QPushButton *btnAutoAllocate = nullptr, *btnRemoveAllocation = nullptr, *btnFirst = nullptr,
                *btnPrior = nullptr, *btnNext = nullptr, *btnLast = nullptr;

    // ---- opening
    void OpenVoucher(qint32 VoucherNo);
    void OpenFirst();
    void OpenLast();
    // Loads the open items of the shown voucher's party; true when there is one.
    bool LoadOpenItems();

    // ---- handlers
    void FormShow() override;
    void FormClose() override;
    void btnNewClick() override;
    void btnEditClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override;
    void btnUndoClick() override;
    void btnPrintClick() override;
    void btnPrintDirectClick();
    void btnFindClick();
    void btnFirstClick();
    void btnPriorClick();
    void btnNextClick();
    void btnLastClick();
    void btnAutoAllocateClick();
    void btnRemoveAllocationClick();
    void edtPartyButtonClick();
    void cxgrdUnallocButtonClick();
    void dsEntryStateChange() override;

private:
    void BuildControls();
    // The parts of BuildControls after the header's two columns, in the order it calls them.
    void buildAllocationGrid(QVBoxLayout *body);
    void buildVoucherNavigation();
    void connectButtons();
    void BindRules();
    void ApplyTranCtrl();
    // The shown voucher's formats, state and open items after Data opened it.
    void ShowOpened();
    void SetFormats();
    void ShowState();
};
