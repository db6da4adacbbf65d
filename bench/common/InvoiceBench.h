#pragma once
// What the invoice-family save benchmarks share: a company database made from the carried scripts (year
// 2026, 200 stock products with opening stock, the pay types CASH and CARD, inventory posting on, forced
// writes on once the scripts ran), the documents drawn at random with a fixed seed, the program's save
// path (the data module's save of the kind on a new document typed into its datasets, the typing not
// timed) against the same sale posted by hand with bare prepared statements in one transaction per
// document (header, lines with their cost, the stock rows, the products' cost and last price, the voucher's
// lines summed in the client; no procedure of the program), the two alternating document by document after
// a warm-up in which every sale is saved by both and their rows (stock rows, line costs, voucher header and
// lines, the products' stock, cost and last price) must agree, and the report: median and slowest of each
// and "ratio: <median of the program / median of the baseline>". An argument sets the number of documents.

struct TInvoiceBench {
    const char *name;  // of the program and its database file
    int tranCode;      // 7: point-of-sale entry saved by SavePOS, paid half cash, half card; 1: invoice
    int documents;
    int lines;
    int warmUp;
    unsigned seed;
};

int RunInvoiceBench(int argc, char **argv, const TInvoiceBench &bench);
