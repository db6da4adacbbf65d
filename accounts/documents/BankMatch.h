#pragma once
// The open items of a statement sheet and the arithmetic of matching them: statement lines against
// ledger rows, in groups that net to exactly zero at the bank currency's decimals, and automatically by
// cheque number in one pass over the rows sorted by cheque. Window-free, no database.

#include "platform/data/Currency.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

struct BankOpenItem {
    int slno = 0;  // statement line; for a ledger row its book line
    int tranCode = 0;
    qint64 tranNo = 0;
    int serialNo = 0;
    QString tranAbbrev;
    int voucherNo = 0;
    QDate date;
    QString particulars;
    QString chequeNo;
    QDate chequeDate;
    Currency debit, credit;  // as on the statement (bank items) or in the books (book items)
    Currency balance() const { return debit - credit; }
};

// Bank items are statement lines: their credit (money paid in) meets a ledger debit of the bank.
// Difference of a selection as the match button computes it, every amount rounded half away from zero to
// decimals first: (credits - debits of the bank items) - (debits - credits of the book items).
Currency SelectionDifference(const QList<BankOpenItem> &bank, const QList<BankOpenItem> &book, int decimals);
// Sum of (credit - debit) of statement lines, or (debit - credit) of ledger rows, rounded as above.
Currency GroupSum(const QList<BankOpenItem> &items, bool statementSide, int decimals);

// Automatic matching by cheque number. Both lists in date order. Every bank item with a cheque number
// is taken once, in date order; it meets the first still unmatched book item (in date order) with the
// same cheque number, and the two match when the bank debit equals the book credit or the bank credit
// equals the book debit (amounts above zero); otherwise the bank item stays open. Returns the pairs of
// indexes (bank, book) in the bank list's order.
QList<QPair<int, int>> AutoMatchByCheque(const QList<BankOpenItem> &bank, const QList<BankOpenItem> &book);
// Why the automatic matching paired nothing, as the user is told.
QString NothingAutoMatched(const QList<BankOpenItem> &bank, const QList<BankOpenItem> &book);
