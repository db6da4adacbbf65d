#pragma once
// Document numbers. Internal keys come from generators: unique across users and years, outside transaction
// control, so a key once taken is never handed out again. Visible numbers (VOUCHER_NO, INVNO ...) run from 1
// per financial year and transaction code in table TRANNO and are computed and then claimed inside the
// caller's saving transaction, which must be read committed:
//
//   DbTransaction tr(conn);
//   const qint32 no = GetNextVoucherNo(tr, year, code);
//   ClaimVoucherNo(tr, year, code, no, NumberingCaller::Accounts);  // EMvException on a lost race
//   ... write the document with no ... tr.commit();               // a rollback leaves no gap
//
// A voucher save that can write its rows first and number them last claims with ClaimNextVoucherNo just
// before its commit, so the counter row, which every save of the code and year needs, is held only that
// long. A lost race raises its error as RaceLost (SaveRetry.h): the save runs again by itself.
//
// Database failures raise DbError; no function answers a failure with a made-up number.

#include "platform/db/Database.h"

#include <QString>

// Who saves: accounting screens report a lost race with EMvException, inventory and payroll screens with
// InitError, each with its own text.
enum class NumberingCaller { Accounts, Inventory };

extern const QString VoucherNoTakenMessage;           // accounting screens
extern const QString VoucherNoUpdationFailedMessage;  // inventory and payroll screens

// Next value of the generator; 0 when that value is below 1. The name must be a plain identifier.
qint32 GetGeneratorNext(DbTransaction &tr, const QString &generator);
qint32 GetGeneratorNextOn(DbTransaction &tr, const QString &generator);

// Largest value of the column plus 1; 1 when the table is empty or its largest value is below 1. Table and
// column are the program's own names (plain identifiers).
qint32 GetNextMaxNo(DbTransaction &tr, const QString &table, const QString &column);
qint32 GetNextMaxNoOn(DbTransaction &tr, const QString &table, const QString &column);

// The number the next document of (year, code) would get: the counter plus 1. A missing counter row is
// created (with 0) in a short transaction of its own, so the first documents of a year do not collide on
// its key; nothing is reserved yet.
qint32 GetNextVoucherNo(DbTransaction &tr, qint32 finYrCode, qint32 tranCode);
qint32 GetNextVoucherNoDirect(DbTransaction &tr, qint32 finYrCode, qint32 tranCode);

// Claims `number` for (year, code) with one guarded update of the counter row: it succeeds only when the
// counter still stands at number - 1. Another transaction that got there first (row count 0, or an update
// conflict while it is open) is a lost race: EMvException or InitError with the caller's message; the
// caller rolls back and saves again. Any other database failure raises DbError.
void ClaimVoucherNo(DbTransaction &tr, qint32 finYrCode, qint32 tranCode, qint32 number,
                    NumberingCaller caller);

// Claims the next number of (year, code) for the voucher (code, tranNo) written in the caller's
// transaction and returns it: the counter moves on by one, and the number goes into the voucher's TRANHEAD
// row and into its log rows written with number 0 (PROC_CLAIM_VOUCHER_NO). A counter row held by another
// open save is waited for, on the server, and the number after the one that save took is claimed; a
// missing counter row is created as in GetNextVoucherNo. When the wait runs out (the transaction's lock
// timeout) the race is lost: the caller's message, as RaceLost. Any other failure raises DbError.
qint32 ClaimNextVoucherNo(DbTransaction &tr, qint32 finYrCode, qint32 tranCode, qint32 tranNo,
                          NumberingCaller caller);
