// Sales invoices saved through the invoice family's save path against the same invoice posted by hand with
// bare statements, in the same run on the same database.
//
// Workload: 1,000 invoices of ten lines (products drawn at random from 200, fixed seed) to the cash
// customer; an embedded company database made from the carried scripts with forced writes on.
//   program:  TI_DataModule::SaveInvoice on a new invoice of ten lines typed into the module's datasets (the
//             typing is not timed): the header checks and the line stock check, the number claimed on
//             TRANNO, header and lines applied through the providers, PROC_UPDATESTOCK (stock, average
//             cost, the ledger voucher), the transaction log, one commit, the invoice read back
//   baseline: one transaction per invoice (code 1, its own keys and numbers) with prepared statements: the
//             header (its trigger writes the voucher header), each product's average cost read once, the
//             lines with it, a stock row per line, the products' cost and last sale price, the voucher's
//             inventory, cost-of-sales and sales lines summed in the client, committed; the warm-up's
//             invoices are saved by both and must leave the same rows
// See bench/common/InvoiceBench.h for the frame shared with the point-of-sale benchmark.
#include "bench/common/InvoiceBench.h"

int main(int argc, char **argv) {
    return RunInvoiceBench(argc, argv, {"invoice_save", 1, 1000, 10, 30, 25});
}
