#pragma once
// The datasets and rules of the one-party receipt (code 3) and payment (code 4) screen without its
// widgets: the voucher header (TRANHEAD), its one party line (TRANDET, serial 1), the cash and bank
// accounts, the control rows, and the party's open items (TAllocRows, one-party variant) allocated while
// the voucher is entered and saved inside its transaction. One named handler per event; rules raise
// EMvException or UMAccessError with the program's texts. What the screen shows in answer to a rule comes
// through the On... callbacks. The accounts data module (dmAccounts) must exist. Main thread only.

#include "AllocRows.h"
#include "VoucherSave.h"

#include "platform/data/Currency.h"
#include "shell/core/DataChain.h"

#include <functional>

class TReceiptPaymentData {
public:
    TReceiptPaymentData();
    ~TReceiptPaymentData();
    TReceiptPaymentData(const TReceiptPaymentData &) = delete;
    TReceiptPaymentData &operator=(const TReceiptPaymentData &) = delete;

    qint16 TrnCode = 3;

    DataChain TranHead, TranDet, CashBank, TranCtrl;
    DataSet &cdsTranHead = TranHead.cds;
    DataSet &cdsTranDet = TranDet.cds;
    DataSet &cdsCashBank = CashBank.cds;
    DataSet &cdsTranCtrl = TranCtrl.cds;
    TAllocRows Rows{TAllocRows::Variant::OneParty};
    DataSet &cdsUnalloc = Rows.cdsUnalloc;
    Currency OthersFcAmount;  // what other vouchers applied against the party line, in the voucher's currency

    // The header's account changed (cash or bank: the cheque details show for a bank).
    std::function<void()> OnAccountChanged;
    // The party of the line changed; its open items are loaded.
    std::function<void()> OnPartyChanged;
    // The voucher's currency changed; true when it is the base currency (its rate is fixed then).
    std::function<void(bool baseCurrency)> OnCurrencyChanged;

    // ---- opening: the voucher of the code in the active year by number, the first and the last
    void OpenVoucher(qint32 VoucherNo);
    void OpenFirst();
    void OpenLast();
    void Close();
    // Loads the open items of the shown voucher's party; true when there is one.
    bool LoadOpenItems();

    bool HasVoucher();
    bool IsCancelled();
    bool IsBankDeposit();
    // The party line carries allocations (saved, made on the screen, or other vouchers' against it).
    bool Allocated();

    // ---- entry
    // A new voucher with its party line; the currency rules wait until both exist.
    void NewVoucher(const std::function<void()> &insertHeader);
    // The edit right of the shown voucher: a cancelled one is refused.
    void CheckEditable();
    // Allocates the current open item, refusing the voucher's own line.
    void AllocateCurrentRow();
    // The entered amount, less what other vouchers already applied, spread over the open items.
    void AutoAllocate();
    void RemoveAllocation();

    // ---- save and cancel
    // The checks of a save and the shared save sequence with the allocations inside its transaction;
    // remarks are the transaction log's. A saved voucher is opened again with its number.
    TVoucherSaveResult Save(const QString &remarks);
    // Marks the shown voucher cancelled with its allocations removed; the caller saves it. A voucher that
    // other vouchers allocated against is refused: their allocations would settle bills with nothing.
    void MarkCancelled();
    void Undo();

    // ---- rules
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
    void cdsTranDetAC_CODEValidate(Field &);
    // The amount is never negative nor below what is allocated from the line and against it.
    void cdsTranDetFC_AMOUNTValidate(Field &);
    void cdsTranDetFC_AMOUNTChange(Field &);

private:
    void BindRules();
    void OpenByNumber(const QString &numberExpression, const QVariant &number);
    void RowsTotalsChanged();
    // The open items' line takes the voucher's currency and rate (the settlement's exchange difference).
    void followLineCurrency(const QString &currency, double rate);
    bool suspendCurrency_ = false;
    bool inTotals_ = false;
};
