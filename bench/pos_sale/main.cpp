// Point-of-sale sales saved through the till's save path against the same sale posted by hand with bare
// statements, in the same run on the same database.
//
// Workload: 1,000 sales of five lines (products drawn at random from 200, fixed seed) paid half in cash and
// half by card; an embedded company database made from the carried scripts with forced writes on, so every
// commit waits for the disk as a cashier's save does.
//   program:  TI_DataModule::SavePOS on a new entry of five lines and two payment rows typed into the
//             module's datasets (the typing is not timed): the payments checked against the bill, the number
//             claimed on TRANNO, header, lines and payments applied through the providers,
//             PROC_UPDATESTOCK (stock, average cost, the ledger voucher), the transaction log, one commit,
//             the sale read back into the datasets (code 7)
//   baseline: one transaction per sale (code 7, its own keys and numbers) with prepared statements: the
//             header, each product's average cost read once, the lines with it, a stock row per line, the
//             products' cost, the payments, the voucher's inventory, cost-of-sales, payment and sales lines
//             summed in the client, committed; the warm-up's sales are saved by both and must leave the
//             same rows
// The two alternate sale by sale after a warm-up of 30 each, so the ledger grows alike under both. Prints the
// median and slowest sale of each and ends with "ratio: <median of the program / median of the baseline>".
// See bench/common/InvoiceBench.h for the frame shared with the invoice benchmark.
#include "bench/common/InvoiceBench.h"

int main(int argc, char **argv) {
    return RunInvoiceBench(argc, argv, {"pos_sale", 7, 1000, 5, 30, 28});
}
