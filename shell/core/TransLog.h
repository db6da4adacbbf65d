#pragma once
// The transaction log: one TRANSLOG row per creation, change or cancellation of a document and per system
// event, written by the stored procedure UPDATETRANSLOG inside the caller's transaction, so a document is
// never saved without its log row. The package and user come from the session (CurrentPkgCode,
// CurrentUserID). A false result means the row was not written; the caller raises TransLogFailedMessage
// and rolls the whole save back. The rows' keys are taken from the generator 32 at a time, so only one save
// in 32 moves it (which writes its page and the transaction inventory ahead of the save's own pages); the
// keys of one connection rise in the order of its rows, those of several interleave. The log is indexed by
// its time only: the claim of a new document's number and a look by attempt key find a row from its time.

#include "platform/data/Currency.h"
#include "platform/db/Database.h"

#include <QDateTime>
#include <QString>

extern const QString TransLogFailedMessage;  // "Transaction log updation failed."

// REMARKS: the workstation (computer name; under browser remoting the local address found at start-up),
// ": " and the remarks, cut to 50 characters. A previous date that is not valid or not after 30/12/1899
// (no previous value) is stored as NULL. With an attempt key (SaveAttempt.h) the row carries it, standing
// for the save's attempt row; a row of the same document that carries it already raises SaveAttemptLanded.
bool UpdateTransLog(DbTransaction &tr, qint32 tranCode, qint32 tranNo, qint32 voucherNo,
                    const QString &tranType, const QDateTime &voucherDate, const QDateTime &prevVoucherDate,
                    const QString &account, const QString &prevAccount, Currency itemTotal,
                    Currency prevItemTotal, Currency netAmount, Currency prevNetAmount,
                    const QString &remarks, const QString &attemptKey = QString());

// The same row with REMARKS "Module: " + module + "  PC: " + computer name, cut to 50 characters.
bool UpdateTransLogWithModule(DbTransaction &tr, qint32 tranCode, qint32 tranNo, qint32 voucherNo,
                              const QString &moduleName, const QDateTime &voucherDate,
                              const QDateTime &prevVoucherDate, const QString &account,
                              const QString &prevAccount, Currency itemTotal, Currency prevItemTotal,
                              Currency netAmount, Currency prevNetAmount, const QString &tranType);

// A system entry (a negative code) in a transaction of its own: the row with the code as transaction,
// key and voucher number (voucherNo where given), the time of the call as both dates and no amounts,
// committed at once. False, with LastTransLogError, when the row was not written; a database error of the
// transaction itself propagates.
bool WriteSystemLogEntry(DbConnection &connection, qint32 code, const QString &tranType,
                         const QString &remarks);
bool WriteSystemLogEntry(DbConnection &connection, qint32 code, qint32 voucherNo, const QString &tranType,
                         const QString &remarks);

// The text of the last failure of either function on this thread (the database's message), for the error
// log; empty after a success.
QString LastTransLogError();

// The names of the system entries (negative transaction codes): -1 "Login-Logout" ... -10 "Bank
// Reconciliation"; empty for any other code.
QString SystemLogEntryName(int tranCode);

// The viewer's query: the log rows of a range of log dates (parameters fromdate, todate, both ends
// included), newest first, with the document kind, the user and the old and new account and amount.
QString TransLogQuery();
