/*
 * Pairs statement lines with book entries and works out how far a selection of both is from
 * netting to zero. Amounts are compared from opposite sides, since money paid in is a credit on
 * the statement and a debit in the books. The automatic pass works on sorted index lists and
 * leaves the caller's lists untouched; when it yields no pair, NothingAutoMatched looks for the
 * reason in the same two lists.
 */
#include "BankMatch.h"

#include "shell/core/NumberFormats.h"

#include <algorithm>
#include <vector>

namespace {

Currency rounded(Currency value, int decimals) {
    return Currency::fromDouble(RoundN(value.toDouble(), decimals));
}

// Indexes of the items with a cheque number, ordered by cheque and, within one cheque, by position.
std::vector<int> byCheque(const QList<BankOpenItem> &items) {
    std::vector<int> order;
    order.reserve(size_t(items.size()));
    for (int i = 0; i < items.size(); ++i)
        if (!items[i].chequeNo.isEmpty())
            order.push_back(i);
    // Stability keeps the items of one cheque in list order, which the matching pass relies on to
    // take them by date.
    std::stable_sort(order.begin(), order.end(),
                     [&items](int a, int b) { return items[a].chequeNo < items[b].chequeNo; });
    return order;
}

// Without the tests above zero, a deposit of 100 would meet a book debit of 250, because the
// unused side of both is 0.
bool amountsMeet(const BankOpenItem &bank, const BankOpenItem &book) {
    return (bank.debit > Currency() && bank.debit == book.credit) ||
           (bank.credit > Currency() && bank.credit == book.debit);
}

}  // namespace

Currency GroupSum(const QList<BankOpenItem> &items, bool statementSide, int decimals) {
    Currency sum;
    for (const BankOpenItem &i : items)
        sum += statementSide ? rounded(i.credit, decimals) - rounded(i.debit, decimals)
                             : rounded(i.debit, decimals) - rounded(i.credit, decimals);
    return sum;
}

Currency SelectionDifference(const QList<BankOpenItem> &bank, const QList<BankOpenItem> &book, int decimals) {
    return GroupSum(bank, true, decimals) - GroupSum(book, false, decimals);
}

QList<QPair<int, int>> AutoMatchByCheque(const QList<BankOpenItem> &bank, const QList<BankOpenItem> &book) {
    const std::vector<int> b = byCheque(bank), k = byCheque(book);
    QList<QPair<int, int>> pairs;
    size_t i = 0, j = 0;
    while (i < b.size() && j < k.size()) {
        const QString &cheque = bank[b[i]].chequeNo;
        const int c = cheque.compare(book[k[j]].chequeNo);
        if (c < 0) {
            ++i;
        } else if (c > 0) {
            ++j;
        } else {
            // one cheque: bank items in date order meet the first unmatched book item of the cheque
            if (amountsMeet(bank[b[i]], book[k[j]])) {
                pairs.append({b[i], k[j]});
                // The book item moves on only when matched, the bank item in either case. With
                // deposits 100 and 250 against book debits 250 and 100 on one cheque, 100 fails
                // against 250, then 250 meets 250, and the book's 100 stays open.
                ++j;
            }
            ++i;
        }
    }
    // The merge finds pairs in cheque order; sorting by the first index restores the order of the
    // bank list.
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

QString NothingAutoMatched(const QList<BankOpenItem> &bank, const QList<BankOpenItem> &book) {
    if (bank.isEmpty())
        return QStringLiteral("Nothing was matched: no statement line is open.");
    const auto hasCheque = [](const QList<BankOpenItem> &items) {
        return std::any_of(items.begin(), items.end(),
                           [](const BankOpenItem &i) { return !i.chequeNo.isEmpty(); });
    };
    if (!hasCheque(bank))
        return QStringLiteral(
            "Nothing was matched: no open statement line has a cheque number. Auto Reconcile pairs a "
            "statement line with the book entry of the same cheque number and amount; tick the others "
            "and press F9.");
    if (!hasCheque(book))
        return QStringLiteral("Nothing was matched: no open book entry has a cheque number.");
    return QStringLiteral(
        "Nothing was matched: no open book entry has both the cheque number and the amount of an open "
        "statement line.");
}
