#pragma once
// What both bank reconciliations read of the books: the bank accounts (accounts whose level-3 group is a
// bank group) and the ledger lines of one bank account over a date range, each with its key (transaction
// code, number, serial number). Window-free; the caller's connection.

#include "platform/data/Currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

class DbConnection;

// AC_CODE, AC_NAME, CURRENCY_CODE, CURRENCY_NAME, DECIMALS of the bank accounts by name; an account
// without a currency of its own is in the base currency.
extern const QString BankAccountsQuery;

// The first column of the query's first row, in a read-only transaction of its own; an invalid QVariant
// when there is no row or the value is null. Parameters the query does not name are passed over.
QVariant BankQueryValue(DbConnection &db, const QString &sql, const QVariantHash &params = {});

struct BankBookLine {
    int tranCode = 0;
    qint64 tranNo = 0;
    int serialNo = 0;
    QString tranAbbrev;
    int voucherNo = 0;
    QDate date;
    QString narration;
    QString chequeNo;
    QDate chequeDate;
    Currency amount;  // absolute
    QString drCr;     // "D": the line debits the bank (a deposit)
};

// The book lines of the monthly reconciliation, by date, code and number: each line of an active receipt
// or payment whose header account is the bank (net of discount, side reversed: a credited party is a
// deposit), and every other ledger row of the bank (journal lines, lines of vouchers of other accounts,
// other vouchers' rows) with its cheque or the voucher's first line's cheque.
QList<BankBookLine> ReadMonthBookLines(DbConnection &db, const QString &acCode, const QDate &from,
                                       const QDate &to);

// The book lines of a statement sheet: the ledger rows of the bank dated in the range, and those of the
// lines of the sheet with previousSheetId (0: none), once each, by date, code, number and serial. Amounts
// are in the bank's currency: the voucher's own amount when it is in that currency, else the base amount
// at the currency's factor.
QList<BankBookLine> ReadSheetBookLines(DbConnection &db, const QString &acCode, const QDate &from,
                                       const QDate &to, qint64 previousSheetId);

// The books' balance of the bank before a date in the bank's currency, from the base-currency balance the
// ledger gives (openings included): for a bank in the base currency that balance itself; for one in another
// currency, the ledger rows in that currency at their own amounts and the rest of the base balance at the
// currency's factor, as the sheet's book lines are converted.
Currency SheetBookBalanceBefore(DbConnection &db, const QString &acCode, const QDate &before,
                                Currency baseBalance);
