#pragma once
// The entry screens of vouchers held outside the ledger: THeldVoucherForm binds a THeldVoucherData
// (HeldVouchers.h) to the voucher base screen and turns its buttons into the data's calls (open, walk,
// search, save, undo, print, the line account search, F5 narration copy). TPJvForm ("Periodic Journal
// Voucher", code 6) keeps recurring templates: a journal's lines with the kind of voucher they become,
// the postings left and the last posting date; Delete deletes the template. TPDCForm ("PDC", codes 8 and
// 9) keeps post-dated cheques: a bank account over one line per cheque; Delete cancels the voucher. The
// dispatcher allows one cheque screen at a time and counts it; closing lowers the count. Main thread only.

#include "accounts/documents/HeldVouchers.h"

#include "accounts/core/ui/AcBaseTrans.h"

class QKeyEvent;

class THeldVoucherForm : public TAcBaseTransForm {
    Q_OBJECT
public:
    THeldVoucherForm(THeldVoucherData &data, QWidget *parent);
    ~THeldVoucherForm() override;

    void FormShow() override;
    void btnSaveClick() override;
    void btnUndoClick() override;
    void btnPrintClick() override;
    void dsEntryStateChange() override;
    virtual void btnFindClick() = 0;
    virtual void btnPrintDirectClick();
    virtual void btnFirstClick();
    virtual void btnPriorClick();
    virtual void btnNextClick();
    virtual void btnLastClick();
    // The line account's search; true when an account was taken.
    virtual bool LineAccountButtonClick();
    virtual bool GridEditKeyDown(QKeyEvent *key);

protected:
    // At the first show, before anything opens: the code the dispatcher chose and what follows from it.
    virtual void prepareShow() = 0;
    virtual void applyAmountFormats();
    // The line columns both screens open and end with (account, name, narration, department; amount,
    // side). The second binds the screen's data sources to the data's datasets: the descendant calls it
    // last in its constructor, once its data exists.
    void addLeadingLineColumns();
    void addTrailingLineColumnsAndBind();
    QString searchName() const;
    QString printKind_, searchPrefix_;

private:
    void bindDataSets();
    THeldVoucherData &data_;
    bool opened_ = false;
};

class TPJvForm : public THeldVoucherForm {
    Q_OBJECT
public:
    explicit TPJvForm(QWidget *parent = nullptr);
    ~TPJvForm() override;

    TPjvData Data;
    DBLookupCombo *cxdblkpTranType;  // "Transaction Type": TRAN_TYPE_ID
    DBCalcEdit *cxdbtxtRemaining;    // "No of Posting": REMAINING
    DBDateEdit *cxdbeLastPosted;     // "Last Post date"
    DBDateEdit *cxdbeNextPosting;    // "Next Posting date"

    void btnEditClick() override;
    void btnDeleteClick() override;
    void btnFindClick() override;
    void dsEntryStateChange() override;

protected:
    void prepareShow() override;
};

class TPDCForm : public THeldVoucherForm {
    Q_OBJECT
public:
    explicit TPDCForm(QWidget *parent = nullptr);
    ~TPDCForm() override;

    TPdcData Data;

    void btnDeleteClick() override;
    void btnFindClick() override;
    void dsEntryStateChange() override;
    virtual void HeaderAccountButtonClick();

protected:
    void prepareShow() override;
};
