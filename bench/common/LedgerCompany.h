#pragma once
// What the ledger benchmarks share: best-of timings of the program and its baseline in alternating
// pairs, and the benchmark company: a database made as the new-company wizard makes it (the carried
// scripts, 16 KB pages, forced writes on once the scripts ran) holding one year (2026) of postings over
// 200 accounts: sales invoices (customer header, sales and tax lines, some with a header discount),
// receipts (bank header, customer line, some with a cheque), journals (two expense lines) and payments
// (bank header, two expense lines, some with a header discount); one voucher in twenty in dollars at 2.5,
// one in 199 cancelled, one in ten back-dated by up to 29 days; 1.75 lines per voucher. The postings are
// loaded by EXECUTE BLOCK with the ledger triggers off; the balances and open items the triggers keep are
// then written from the same rows (PROC_ACBALANCE_ADD per account, UNALLOC as the triggers fill it).

#include <QString>

#include <functional>

struct Timing {
    double wall = 1e9, cpu = 1e9;
};

double threadCpu();
void timeInto(Timing &t, const std::function<void()> &f);
// Program and baseline alternate, the order flipping each round, so both see the same cache and load.
void pairs(int rounds, Timing &program, Timing &baseline, const std::function<void()> &p,
           const std::function<void()> &b);
void printPair(const char *what, const Timing &p, const Timing &b);

// The EXECUTE BLOCK that posts vouchers from..to-1 of a year of `vouchers`.
QString voucherBlock(int from, int to, int vouchers);
// A company database of `lines` voucher lines, made and then reopened as the program opens it; raises
// std::runtime_error when the load reads more per voucher as the company grows.
void buildCompany(const QString &path, int lines);
