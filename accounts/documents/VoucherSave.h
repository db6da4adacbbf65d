#pragma once
// The save sequence of the accounting voucher screens. One transaction on SQLConnAcctData holds the
// header, lines and narration rows the datasets hold, whatever the screen writes besides (allocations),
// the number claimed for a new voucher and the transaction-log row: all commit or all roll back. The
// rows are written first and the number is claimed last, just before the commit, so saves of one code
// and year queue on the number counter only that briefly. A race lost to another workstation (the
// counter, a row locked or changed meanwhile) runs the save again by itself (SaveRetry.h), the datasets
// first put back as the user left them; only when every attempt lost is the failure shown. After the
// commit the voucher is recorded for branch synchronisation. A refusal or failure rolls back, shows its
// message and leaves every dataset as it was before the save, so the user can correct the entry and
// save again. A save that finds a transaction already open on the connection is refused with a message
// and writes nothing; so is a voucher that is not being cancelled and holds no line (VoucherWithoutLines,
// raised). The screen's own checks (account, date, balance, the pending line) come before;
// reopening the saved voucher comes after. Main thread only.

#include "platform/data/Currency.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

class DataSet;
class DbConnection;
class DbTransaction;

extern const QString SaveInProgressMessage;
// "A voucher without lines cannot be saved.\rEnter its lines first." (EMvException of the save).
extern const QString VoucherWithoutLinesMessage;

// One row of the transaction log as UpdateTransLog takes it.
struct TVoucherLogEntry {
    QString kind;  // "Insert", "Edit" or "Cancel"
    QDateTime voucherDate, prevVoucherDate;
    QString acCode, prevAcCode;
    Currency itemTotal, prevItemTotal;
    Currency netAmount, prevNetAmount;
};

// What the header held when its edit began.
struct TVoucherEditStart {
    QString acCode;
    QDateTime voucherDate;
    Currency amount;
    Currency fcAmount;
};

// The log row of the journal screens: a new header logs "Insert" (date twice, the account, AMOUNT and the
// net amount field), a changed one "Edit", or "Cancel" when its TRAN_STATUS is "C", each with the values
// at edit start as the previous ones.
TVoucherLogEntry JournalLogEntry(DataSet &header, bool isNew, const TVoucherEditStart &start,
                                 const QString &netAmountField);

struct TVoucherSaveRequest {
    DataSet *header = nullptr;  // TRANHEAD; TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO
    QList<DataSet *> details;   // applied after the header, in this order
    // The voucher's entry lines (TRANDET): an edit that changes a bank's entries must find both the stored
    // month and the new one open (TdmAccounts::CheckEditedVoucherBankMonths).
    DataSet *entryLines = nullptr;
    // The voucher's lines, whatever their table (the entry lines when unset): a voucher that is not
    // cancelled (TRAN_STATUS "C") needs one, else nothing is written and VoucherWithoutLinesMessage is
    // raised. Unset with no entry lines: not checked (a voucher of its header alone).
    DataSet *lines = nullptr;
    QString remarks;  // the transaction log's remarks (the menu caption)
    // The log row, taken from the header before it is posted (the voucher number is added when the row
    // is written). Called once per attempt. Unset: no row is written.
    std::function<TVoucherLogEntry(bool isNew)> logEntry;
    // Further writes of the save inside its transaction, after the datasets were applied without a
    // refusal (the allocations of a receipt), once per attempt. Raising rolls everything back.
    std::function<void(DbTransaction &)> afterApply;
    // Writes that record the voucher's number elsewhere (the payroll month of its pay-run voucher): run in
    // the same transaction once the number is known, after the claim of a new voucher's, before the
    // commit. Raising rolls everything back.
    std::function<void(DbTransaction &, qint32 voucherNo)> afterNumber;
    bool recordSync = true;  // InsertSyncLog of the voucher when synchronisation is enabled
    // Shown for rows the database refused in place of "Error: " + its message (the payroll's own text).
    QString refusalMessage;
};

struct TVoucherSaveResult {
    enum class Outcome {
        Saved,
        Busy,     // a transaction was open on the connection: nothing written
        Refused,  // the database refused rows: rolled back
        Failed,   // an exception: rolled back
    };
    Outcome outcome = Outcome::Failed;
    qint32 voucherNo = 0;
    int attempts = 0;  // runs of the save, the first included
    QString message;   // what was shown for Busy, Refused and Failed
    bool saved() const { return outcome == Outcome::Saved; }
};

// Runs the sequence and shows its own messages: "Error: " + the database's message of the last refused
// row (error box), an exception's message (information box), the busy refusal (information box), a sync
// log that could not be written (warning; the voucher stays saved).
TVoucherSaveResult SaveVoucher(const TVoucherSaveRequest &request);

// The line being entered before a save: posted (an amount without its account is refused by the line's
// rule), or dropped when it holds neither an account nor an amount yet.
void SettlePendingLine(DataSet &lines);

// The voucher shown in the accounts data module's voucher datasets (cdsTranHdrTrans, its lines and
// narration) through SaveVoucher, with afterApply and afterNumber inside its transaction. Its log row:
// "Insert" with the date twice, the account and AMOUNT; "Edit" with AMOUNT against the amount at edit
// start; "Cancel" with AMOUNT and FC_AMOUNT against those at edit start (LogPrev... of AcDataMdl.h).
TVoucherSaveResult SaveAccountsVoucher(
    const QString &remarks, const std::function<void(DbTransaction &)> &afterApply = {},
    const std::function<void(DbTransaction &, qint32 voucherNo)> &afterNumber = {});

// The allocation dialog's save of that voucher: SaveAccountsVoucher with the dialog's writes inside its
// transaction once the voucher has its number; true when it committed, after `saved` has had the number.
std::function<bool(const std::function<void(DbTransaction &, qint32 voucherNo)> &inside)>
ShownVoucherAllocationSave(const QString &remarks, const std::function<void(qint32 voucherNo)> &saved);

// The same transaction and retries for rows without a voucher number (bank reconciliation months and
// statement sheets): beforeApply (a number claimed for them), the datasets applied in order (closed ones
// skipped), then afterApply, then the commit. A refused row raises EMvException "Error Message: " + the
// database's message; after any failure every dataset holds the user's entry as before the save. Shows
// nothing itself.
void SaveDataSets(DbConnection &connection, const QList<DataSet *> &datasets,
                  const std::function<void(DbTransaction &)> &afterApply = {},
                  const std::function<void(DbTransaction &)> &beforeApply = {});
