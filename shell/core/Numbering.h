#pragma once
// Document numbers. Internal keys come from generators: unique across users and years, outside transaction
// control, so a key once taken is never handed out again. Visible numbers (VOUCHER_NO, INVNO, SHEET_NO ...)
// run from 1 per financial year and transaction code in table TRANNO and are claimed inside the caller's
// saving transaction (read committed, run by SaveAttempts or SaveRows), all through ClaimNextVoucherNo:
//
//   SaveAttempts(conn, datasets).run([&](DbTransaction &tr) {
//       ... write the rows, the voucher without its number (its insert trigger gives it a stand-in) ...
//       ClaimNextVoucherNo(tr, year, code, key, NumberingCaller::Accounts);  // numbers the voucher
//       tr.commit();                                                          // a rollback leaves no gap
//   });
//
// A save that can write its rows first claims just before its commit, so the counter row, which every save
// of the code and year needs, is held only that long; a document whose rows must carry their number
// (inventory documents) claims first and writes after. A counter another workstation's open save holds
// is waited for inside the claim, with a notice, up to SaveRetryPolicy::heldCounterWaitSec (SaveRetry.h);
// only a counter held past that refuses the save. GetNextVoucherNo only shows the number a new document is
// likely to get.
//
// Database failures raise DbError; no function answers a failure with a made-up number.

#include "platform/db/Database.h"

#include <QString>

// Who saves: accounting screens report a refused claim with EMvException, inventory and payroll screens
// with InitError.
enum class NumberingCaller { Accounts, Inventory };

extern const QString VoucherNoTakenMessage;           // accounting screens
extern const QString VoucherNoUpdationFailedMessage;  // inventory and payroll screens
// While a claim waits for a counter another workstation's open save holds ("%1": seconds waited), and
// the refusal once it held the counter past SaveRetryPolicy::heldCounterWaitSec ("%1": seconds).
extern const QString AnotherWorkstationSavingNotice;
extern const QString CounterHeldMessage;

// Next value of the generator; 0 when that value is below 1. The name must be a plain identifier.
qint32 GetGeneratorNext(DbTransaction &tr, const QString &generator);
qint32 GetGeneratorNextOn(DbTransaction &tr, const QString &generator);
// The same outside any transaction of the caller's, as a new document takes its key: in a read-only
// transaction of its own, committed (DbConnection::genId). A value taken again after a lost link leaves a
// gap, as an abandoned document's does.
qint32 GetGeneratorNext(DbConnection &connection, const QString &generator);

// Largest value of the column plus 1; 1 when the table is empty or its largest value is below 1. Table and
// column are the program's own names (plain identifiers).
qint32 GetNextMaxNo(DbTransaction &tr, const QString &table, const QString &column);
qint32 GetNextMaxNoOn(DbTransaction &tr, const QString &table, const QString &column);

// The number the next document of (year, code) would get: the counter plus 1. A missing counter row is
// created (with 0) in a short transaction of its own, so the first documents of a year do not collide on
// its key; nothing is reserved yet.
qint32 GetNextVoucherNo(DbTransaction &tr, qint32 finYrCode, qint32 tranCode);
qint32 GetNextVoucherNoDirect(DbTransaction &tr, qint32 finYrCode, qint32 tranCode);
// The same read in the connection's kept read transaction, as a new document shows its number: no
// transaction is started unless the counter row must be created.
qint32 GetNextVoucherNo(DbConnection &connection, qint32 finYrCode, qint32 tranCode);

// Claims the next number of (year, code) in the caller's transaction and returns it: the counter moves on
// by one (PROC_CLAIM_VOUCHER_NO). With a tranNo, the voucher (code, tranNo) written in the transaction
// gets it: its TRANHEAD row (PJHEAD for a recurring template, PDHEAD for a post-dated cheque) and its log
// rows written with number 0; with tranNo 0 nothing is stamped and the caller writes the number. A counter
// row held by another open save is waited for, on the server, and the number after the one that save took
// is claimed; a missing counter row is created as in GetNextVoucherNo. A counter held when the claim
// begins puts up the notice that another workstation is saving (AnotherWorkstationSavingNotice) before the
// first wait; when that wait (the transaction's lock timeout) runs out, the claim waits again, the notice
// counting the seconds since the claim began, until the counter is let go; held past heldCounterWaitSec,
// the claim raises CounterHeldMessage with the seconds it waited in all as the caller's error, which
// SaveAttempts does not run again. Any other failure raises DbError.
qint32 ClaimNextVoucherNo(DbTransaction &tr, qint32 finYrCode, qint32 tranCode, qint32 tranNo,
                          NumberingCaller caller);

// Numbers kept as the highest stored + 1, claimed on a counter of their own that is first raised to the
// highest number stored (entries made before the counter, or by other roads, are passed over):
// - opening entries (code 0), one sequence over every year: the counter of the first year;
// - bank statement sheets, one sequence over all accounts and years: the counter of year 0 and the code
//   of their log rows. Deleting sheets sets it back to the highest left, so the next sheet takes the
//   highest + 1 again.
constexpr qint32 OpeningCounterYear = 1;
constexpr qint32 BankSheetCounterYear = 0;
constexpr qint32 BankSheetTranCode = -10;
qint32 ClaimNextOpeningNo(DbTransaction &tr);
qint32 ClaimNextBankSheetNo(DbTransaction &tr);
void ResetBankSheetCounter(DbTransaction &tr);

// A branch's own counter of a document kind (column QTN_REFNO, SO_REFNO, INV_REFNO or DO_REFNO of BRANCH)
// moved on by one in the caller's transaction: the number, or 0 when the branch has no counter (below 1),
// so that TRANNO numbers the document. A counter held by another open save is waited for as above.
qint32 ClaimNextBranchNo(DbTransaction &tr, const QString &column, const QString &branch,
                         NumberingCaller caller);
