#pragma once
// The queries the voucher screens hand to the search dialog (TSearchExForm), one named query per search.
// Numbers are filled in as numbers; a text value is a bound value of the query.

#include "accounts/core/SearchQuery.h"

#include <QString>

// The journal's vouchers of a transaction code and year, one row per line (key Voucher_No).
QString JournalSearchQuery(int tranCode, int finYrCode);
// The receipt and payment screens' vouchers with their first line (key VOUCHER_NO).
QString CashBankSearchQuery(int tranCode, int finYrCode);
// The receipt screens' vouchers and, for the second page, their lines from the ledger view.
QString ReceiptSearchQuery(int tranCode, int finYrCode);
QString ReceiptLineSearchQuery(int tranCode, int finYrCode);
// The recurring templates of a code and year with the type name and their first line (key Voucher_No).
QString RecurringTemplateSearchQuery(int tranCode, int finYrCode);
// The post-dated cheque vouchers of a code and year, and for the second page their waiting cheques.
QString PdcSearchQuery(int tranCode, int finYrCode);
QString PdcChequeSearchQuery(int tranCode, int finYrCode);
// The accounts-side invoices of a code and year with the account name, net amounts and references
// (key Voucher_No); the branch column when branches are enabled.
QString InvoiceSearchQuery(int tranCode, int finYrCode, bool withBranch);
// The expense sheets of a year, one row per expense line (key Tran_No).
QString ExpenseSheetSearchQuery(int finYrCode);
// The jobs of a department (key JOB_NO).
TSearchQuery JobsOfDepartmentQuery(const QString &deptCode);
// The bank statement sheets of a year with their account and status (key Sheet_No).
QString BankSheetSearchQuery(int finYrCode);
