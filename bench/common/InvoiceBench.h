#pragma once
// What the invoice-family save benchmarks share: a company database made from the carried scripts (year
// 2026, 200 stock products with opening stock, the pay types CASH and CARD, inventory posting on, forced
// writes on once the scripts ran), the documents drawn at random with a fixed seed, the program's save
// path (the data module's save of the kind on a new document typed into its datasets, the typing not
// timed) against the same sale posted by hand with bare prepared statements in one transaction per
// document (header, lines with their cost, the stock rows, the products' cost and last price, the voucher's
// lines summed in the client; no procedure of the program), the two alternating document by document after
// a warm-up in which every sale is saved by both and their rows (stock rows, line costs, voucher header and
// lines, the products' stock, cost and last price) must agree, every timed save starting once the engine
// has written what it cleaned after the save before (the program's after New and the typing, the baseline's
// after a committed read-only transaction and no page written for 10 ms), and the report: median and slowest
// of each and "ratio: <median of the program / median of the baseline>". An argument sets the number of
// documents.

#include "accounts/core/AcDataMdl.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "shell/core/Connections.h"

#include <QString>

#include <memory>
#include <random>
#include <vector>

struct TInvoiceBench {
    const char *name;  // of the program and its database file
    int tranCode;      // 7: point-of-sale entry saved by SavePOS, paid half cash, half card; 1: invoice
    int documents;
    int lines;
    int warmUp;
    unsigned seed;
};

int RunInvoiceBench(int argc, char **argv, const TInvoiceBench &bench);

// The pieces the invoice screen's benchmark shares with these.

// A sale: its lines' products, quantities and prices; total() is the bill in cents.
struct TBenchSale {
    std::vector<int> prod;
    std::vector<double> qty, price;
    double total() const;
};

// A sale of `lines` lines of the company's products, drawn by rnd.
TBenchSale DrawBenchSale(std::mt19937 &rnd, int lines);

// The company of these benchmarks, made at path.
void MakeInvoiceBenchCompany(const QString &path);

// The signed-in session on the company at path as the program holds it: both connections, the accounts
// module with the year 2026 and both inventory modules.
struct TInvoiceBenchSession {
    explicit TInvoiceBenchSession(const QString &path);
    ~TInvoiceBenchSession();
    TConnection acct, direct;
    std::unique_ptr<TdmAccounts> accounts;
    std::unique_ptr<TI_DataModule> iv;
    std::unique_ptr<TI_LkpDataModule> lkp;
};

// The sale typed into the module's datasets as a document of the code (an invoice to the cash customer; a
// point-of-sale entry with its payments, half cash, half card), in a new document or the one in view.
void EnterBenchSale(TI_DataModule &iv, int code, const TBenchSale &sale, bool newDocument = true);
