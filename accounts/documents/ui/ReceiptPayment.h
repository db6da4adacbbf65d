#pragma once
// TReceiptPaymentForm: the one-party receipt (code 3) and payment (code 4) screen that the dispatcher
// opens when the control row's DET_VCH is "Y". One cash or bank account ("Deposit to", the header), one
// party with its amount (line 1), and the party's open items on the screen itself, allocated while the
// voucher is entered and saved with it. It keeps its own datasets on SQLConnAcctData and its own rules
// (named handlers below); the rows and their arithmetic are TAllocRows (one-party variant). A save runs
// the shared voucher save sequence with the allocations inside its transaction. Main thread only.

#include "accounts/documents/AllocRows.h"

#include "accounts/core/ui/BaseTrans.h"
#include "shell/core/DataChain.h"

class DataGrid;
class DbTransaction;
class QLabel;
class QPushButton;
class QWidget;

class TReceiptPaymentForm : public TBaseTransForm {
    Q_OBJECT
public:
    explicit TReceiptPaymentForm(QWidget *parent = nullptr);
    ~TReceiptPaymentForm() override;

    qint16 TrnCode = 3;

    // ---- datasets
    DataChain TranHead, TranDet, CashBank, TranCtrl;
    DataSet &cdsTranHead = TranHead.cds;
    DataSet &cdsTranDet = TranDet.cds;
    DataSet &cdsCashBank = CashBank.cds;
    DataSet &cdsTranCtrl = TranCtrl.cds;
    TAllocRows Rows{TAllocRows::Variant::OneParty};
    DataSet &cdsUnalloc = Rows.cdsUnalloc;
    DataSource dsUnalloc, dsDet;
    Currency OthersFcAmount;  // what other vouchers applied against the party line, in the voucher's currency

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

    void cdsTranHeadBeforeInsert(DataSet &);
    void cdsTranHeadNewRecord(DataSet &);
    void cdsTranHeadAfterEdit(DataSet &);
    void cdsTranHeadBeforePost(DataSet &);
    void cdsTranDetNewRecord(DataSet &);
    void cdsTranDetBeforePost(DataSet &);
    void cdsTranHeadVOUCHER_DATEValidate(Field &);
    void cdsTranHeadTRAN_TYPEChange(Field &);
    void cdsTranHeadCURRENCY_CODEValidate(Field &);
    void cdsTranHeadCONV_RATEValidate(Field &);
    void cdsTranHeadAC_CODEChange(Field &);
    void cdsTranDetAC_CODEValidate(Field &);
    void cdsTranDetFC_AMOUNTChange(Field &);

private:
    void BuildControls();
    void BindRules();
    void ApplyTranCtrl();
    void OpenByNumber(const QString &numberExpression, const QVariant &number);
    void SetFormats();
    void ShowState();
    bool Allocated();
    bool IsBankDeposit();
    void RowsTotalsChanged();
    bool suspendCurrency_ = false;
    bool inTotals_ = false;
};
