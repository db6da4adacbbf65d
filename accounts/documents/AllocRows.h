#pragma once
// TAllocRows: the open items that one allocating line may settle and the arithmetic of applying amounts
// to them, shared by the allocation dialog (TAllocForm) and the one-party receipt screen. The rows live
// in the in-memory dataset cdsUnalloc, which a grid binds to: the offered items of the account's other
// side with the line's earlier allocations merged in, each with its applied amounts in the line's
// currency (APPLIED_FC_AMOUNT) and in base (APPLIED_AMOUNT) and its balance after them. Setting
// APPLIED_FC_AMOUNT runs the applied-amount rule, which refuses with EMvException; a program-made change
// (AllocateRow, AutoAllocate) skips the limit check once. No widgets; Load and SaveModified take the
// caller's transaction. Main thread only.

#include "platform/data/Currency.h"
#include "platform/data/DataSet.h"

#include <QDateTime>
#include <QString>

#include <functional>

class DbTransaction;

extern const QString MoreThanBalanceMessage;
extern const QString SameVoucherMessage;     // "Cannot allocate to the same voucher!"
extern const QString InvalidBalanceMessage;  // "Invalid balance amount! check your entries"

// A voucher's save sequence that runs `inside` with the voucher's number after its rows were applied and
// the number claimed, before the commit, and returns true when it committed; every failure rolls the
// whole save back.
using VoucherAllocationSave =
    std::function<bool(const std::function<void(DbTransaction &, qint32 voucherNo)> &inside)>;

// The allocating line as the rows are loaded for it.
struct AllocLine {
    qint32 tranCode = 0, tranNo = 0;
    qint32 serialNo = 0;       // the allocating line: its earlier allocations, and the key saved
    qint32 excludeSerial = 0;  // the item not offered (the line's own), usually serialNo
    QString acCode;
    QString excludeSide;  // items of this side are not offered: the line's own side
    QString currCode;     // the allocating voucher's currency and rate (base per unit)
    double currRate = 1;
    qint16 noOfDecimals = 2;  // of currCode
};

class TAllocRows {
public:
    // Dialog: the dialog's rules. OneParty: the one-party receipt screen's differences (unrounded limit
    // for items in the voucher's currency, the free amount kept by allocation alone).
    enum class Variant { Dialog, OneParty };
    explicit TAllocRows(Variant variant = Variant::Dialog);
    ~TAllocRows();
    TAllocRows(const TAllocRows &) = delete;
    TAllocRows &operator=(const TAllocRows &) = delete;

    DataSet cdsUnalloc{QStringLiteral("cdsUnalloc")};

    AllocLine line;
    QString baseCurrency;
    qint16 baseDecimals = 3;
    Currency ToAllocFcAmount, AppliedFcAmount, BalFcAmtToApply, AmtToApply;
    bool CanAllocate = true;
    // Called after the totals changed (labels, footers).
    std::function<void()> OnTotalsChanged;
    // The information messages of the rules (rates, currency, same voucher) go through Tell (the questions).

    // What other vouchers applied against the line (BILLALLO rows naming it as the allocated item), in
    // base, and the same converted into the line's currency.
    Currency AllocatedByOthers(DbTransaction &tr) const;
    Currency AllocatedByOthers() const;  // in a read transaction of its own on the accounts connection
    Currency ToLineCurrency(Currency baseAmount) const;

    // Reads the offered items and merges the line's earlier allocations; true when there is a row.
    bool Load(DbTransaction &tr);
    // The same in a read transaction of its own on the accounts connection, which first reads what other
    // vouchers applied against the line (in base) into othersBase when it is given.
    bool Load(Currency *othersBase = nullptr);
    void Close();

    void RecalcTotals();
    // The focused row: allocate it (or clear it when it is allocated), clear it.
    void AllocateRow();
    void ClearRow();
    // The row button: refuses rows of the line's own voucher and, in the dialog, of another currency than
    // a foreign voucher's; otherwise AllocateRow.
    void RowButton();
    void AutoAllocate();
    void RemoveAllocation();

    bool HasNegativeBalance();
    Currency SumApplied();
    Currency SumAppliedFc();
    // What the settled items' base amounts exceed the line's share by (the applied amount at the line's
    // rate), in base: the line's exchange difference, negative where the line's share is the greater.
    Currency ExchangeDifference();
    // SaveBillAllocation of every row whose applied amount changed since loading; the date of a row comes
    // from dateOf (the allocating voucher's date, or the row's own voucher date).
    void SaveModified(DbTransaction &tr, const std::function<QDateTime(DataSet &row)> &dateOf);
    // The line's settlement: its exchange difference with its journal (dated journalDate, its narration
    // naming voucherText, "<abbrev> <number>") and then SaveModified, in the caller's transaction.
    void SaveSettlement(DbTransaction &tr, const QString &voucherText, const QDateTime &journalDate,
                        const std::function<QDateTime(DataSet &row)> &dateOf);
    // The same in a save of its own on the accounts connection (run again after a race lost to another
    // workstation), committed.
    void SaveSettlement(const QString &voucherText, const QDateTime &journalDate,
                        const std::function<QDateTime(DataSet &row)> &dateOf);
    // The allocation saved with the voucher shown in header and line: the voucher's checks, the line's
    // amount raised to the applied total where its code takes it, then `save` with the line's settlement,
    // dated with the voucher, written inside its transaction. voucherText: the voucher as the caller
    // names it ("<abbrev> <number>"); a new voucher's number is the one the save claims. Returns what
    // `save` returns.
    bool SaveWithVoucher(DataSet &header, DataSet &lineRow, const QString &voucherText,
                         const VoucherAllocationSave &save);
    // The applied-amount rule as it runs when APPLIED_FC_AMOUNT is set (attached as OnValidate).
    void APPLIED_FC_AMOUNTValidate(Field &Sender);

private:
    enum class RowCurrency { Line, Base, Other };
    RowCurrency currencyOf(DataSet &ds) const;
    qint16 decimalsOf(const QString &currency) const;
    double billRate(DataSet &ds) const;  // the item's own rate (the line's where it has none)
    void setProgramValue(Currency value);
    void cdsUnallocBeforePost(DataSet &ds);
    void cdsUnallocAfterPost(DataSet &ds);
    Variant variant_;
    bool flag_ = false;     // the next applied change comes from the program
    bool loading_ = false;  // rows being read: no rules, nothing marked modified
};
