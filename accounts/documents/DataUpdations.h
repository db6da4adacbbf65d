#pragma once
// The allocation updates: one settlement of an open item against an allocating line (its BILLALLO row and
// the item's balance in UNALLOC), and the exchange difference of an allocating line with its system
// journal voucher (EXCH_DIFF, and a TRANHEAD/TRANDET voucher of code 19 keyed to the line through
// OP_TRAN_CODE, OP_TRAN_NO, OP_SERIAL_NO). Every writer runs inside the caller's saving transaction and
// commits nothing; a database failure raises DbError, a refusal EMvException, and the caller rolls back.
// ShowPreviousAllocations shows the earlier-allocations list (PrevAlloc), OpenPreviousAllocations reads it.
// Main thread only.

#include "platform/data/Currency.h"

#include <QDateTime>
#include <QString>

class DataChain;
class DbTransaction;

extern const QString BalanceChangedMessage;      // an open item changed by another user since it was read
extern const QString NegativeAllocationMessage;  // "Cannot accept negative amount"
extern const QString ExchDiffAccountMessage;     // "Exchange Difference A/c Not set!"

// What the caller read of the open item and of this pair's allocation when it loaded its rows: the
// written balance follows any change another user made meanwhile, or the save is refused.
struct AllocationBasis {
    Currency balAmount;    // UNALLOC.BAL_AMOUNT of the allocated item as read
    Currency balFcAmount;  // UNALLOC.BAL_FC_AMOUNT as read
    Currency applAmount;   // BILLALLO.APPL_AMOUNT of the pair as read (0 when there was no row)
};

// Writes one BILLALLO row (allocating line TranCode/TranNo/SerialNo, allocated item AllocTranCode/...)
// and the allocated item's balance. A positive applied FC amount inserts or updates the row, a zero one
// deletes it (or writes nothing); a negative amount is refused. The BILLALLO triggers move both items'
// balances by the applied amounts; the allocated item's balance is then set to BalAmount/BalFcAmount
// moved by whatever changed in the database since the basis was read. A pair whose allocation another
// user changed, or a balance that would fall below zero, raises EMvException BalanceChangedMessage.
void SaveBillAllocation(DbTransaction &tr, qint32 TranCode, qint32 TranNo, qint32 SerialNo,
                        qint32 AllocTranCode, qint32 AllocTranNo, qint32 AllocSerialNo, const QString &AcCode,
                        Currency ApplAmount, Currency ApplFcAmount, const QString &DrCr, Currency BalAmount,
                        Currency BalFcAmount, double ConvFactor, const QDateTime &TranDate,
                        const AllocationBasis &basis);

// Keeps the EXCH_DIFF row of the line (inserted, updated, or deleted for a zero amount), then
// PostExchangeDifferenceVoucher. Amount is in the base currency: what the settled items' base amounts
// exceed the line's share by; LineDrCr is the allocating line's side.
void SaveExchangeDifference(DbTransaction &tr, qint32 TranCode, qint32 TranNo, qint32 SerialNo,
                            const QString &VoucherText, const QDateTime &VoucherDate, const QString &AcCode,
                            Currency Amount, const QString &LineDrCr);

// Creates the line's exchange-difference journal the first time its amount is not zero (number claimed
// for code 19 in the open year, "Voucher No Updation Failed" on a lost race) and refreshes it (lines
// replaced, date moved) whenever one exists, also with a zero amount; never deletes it.
void PostExchangeDifferenceVoucher(DbTransaction &tr, qint32 TranCode, qint32 TranNo, qint32 SerialNo,
                                   const QString &VoucherText, const QDateTime &VoucherDate,
                                   const QString &AcCode, Currency Amount, const QString &LineDrCr);

// The two lines of the journal (TranCode, TranNo): the party account and DEFA_AC.EXCH_DIFF_ACCODE, each
// |Amount|. For Amount >= 0 the party line stands on the allocating line's side, which clears the
// residue the settlement left on the account (debit for a payment, credit for a receipt); a negative
// amount turns both sides. Raises ExchDiffAccountMessage without that account.
void AddExchangeDifferenceLines(DbTransaction &tr, qint32 TranCode, qint32 TranNo, const QString &VoucherText,
                                const QString &AcCode, Currency Amount, const QString &LineDrCr);

// The allocations made by and against one line of the account, in a modal list (PrevAlloc.cpp).
void ShowPreviousAllocations(qint32 TranCode, qint32 TranNo, qint32 SerialNo, const QString &AcCode);
// Opens list on what one line of an account allocated and what was allocated against it, one row per
// allocation with the other voucher's type, number, date, currency and rate and the applied amounts, by
// date then type.
void OpenPreviousAllocations(DataChain &list, qint32 TranCode, qint32 TranNo, qint32 SerialNo,
                             const QString &AcCode);
