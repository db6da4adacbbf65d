// Automatic matching of statement lines against ledger rows by cheque number: 20,000 statement lines and
// 100,000 ledger rows, the program's matching (AutoMatchByCheque, as the statement sheet runs it) against
// a bare sorted merge of the same rows (cheques sorted, equal keys paired when the amounts meet), best of
// several runs each. Ends with "ratio: <program / bare merge>".
#include "accounts/documents/BankMatch.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Rows {
    QList<BankOpenItem> bank, book;
};

Rows makeRows(int bankCount, int bookCount) {
    QRandomGenerator rng(44);
    Rows r;
    r.book.reserve(bookCount);
    r.bank.reserve(bankCount);
    const QDate start(2026, 1, 1);
    for (int i = 0; i < bookCount; ++i) {
        BankOpenItem it;
        it.tranCode = 4;
        it.tranNo = i + 1;
        it.serialNo = 1;
        it.date = start.addDays(i % 365);
        it.chequeNo = i % 10 == 9 ? QString() : QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0'));
        (i % 2 ? it.credit : it.debit) = Currency::fromDouble(10 + (i % 5000) + 0.25);
        r.book << it;
    }
    for (int i = 0; i < bankCount; ++i) {
        const int partner = int(rng.bounded(bookCount));
        const BankOpenItem &k = r.book[partner];
        BankOpenItem it;
        it.slno = i + 1;
        it.date = k.date;
        it.chequeNo = i % 10 == 0 ? QString() : k.chequeNo;
        // the statement's debit meets a ledger credit; one in eight differs by a cent
        const Currency off = i % 8 == 0 ? Currency::fromDouble(0.01) : Currency();
        it.debit = k.credit > Currency() ? k.credit + off : Currency();
        it.credit = k.debit > Currency() ? k.debit + off : Currency();
        r.bank << it;
    }
    const auto byDate = [](const BankOpenItem &a, const BankOpenItem &b) { return a.date < b.date; };
    std::stable_sort(r.bank.begin(), r.bank.end(), byDate);
    std::stable_sort(r.book.begin(), r.book.end(), byDate);
    return r;
}

// The baseline: both sides' cheques sorted, one merge over them.
int bareMerge(const QList<BankOpenItem> &bank, const QList<BankOpenItem> &book) {
    std::vector<int> b, k;
    for (int i = 0; i < bank.size(); ++i)
        if (!bank[i].chequeNo.isEmpty())
            b.push_back(i);
    for (int i = 0; i < book.size(); ++i)
        if (!book[i].chequeNo.isEmpty())
            k.push_back(i);
    std::stable_sort(b.begin(), b.end(), [&](int x, int y) { return bank[x].chequeNo < bank[y].chequeNo; });
    std::stable_sort(k.begin(), k.end(), [&](int x, int y) { return book[x].chequeNo < book[y].chequeNo; });
    int pairs = 0;
    size_t i = 0, j = 0;
    while (i < b.size() && j < k.size()) {
        const int c = bank[b[i]].chequeNo.compare(book[k[j]].chequeNo);
        if (c < 0)
            ++i;
        else if (c > 0)
            ++j;
        else {
            if (bank[b[i]].debit == book[k[j]].credit && bank[b[i]].credit == book[k[j]].debit) {
                ++pairs;
                ++j;
            }
            ++i;
        }
    }
    return pairs;
}

template <class F>
double bestOf(int runs, F &&f) {
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

}  // namespace

int main() {
    const Rows rows = makeRows(20000, 100000);
    int matched = 0, bare = 0;
    const double program = bestOf(7, [&] { matched = int(AutoMatchByCheque(rows.bank, rows.book).size()); });
    const double merge = bestOf(7, [&] { bare = bareMerge(rows.bank, rows.book); });
    std::printf("statement lines: %lld, ledger rows: %lld\n", qlonglong(rows.bank.size()),
                qlonglong(rows.book.size()));
    std::printf("automatic matching:  %8.2f ms   (%d pairs)\n", program, matched);
    std::printf("bare sorted merge:   %8.2f ms   (%d pairs)\n", merge, bare);
    const double ratio = merge > 0 ? program / merge : 0;
    std::printf("ratio: %.2f\n", ratio);
    return matched == bare ? 0 : 1;
}
