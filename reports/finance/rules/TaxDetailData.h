#pragma once
// The tax detail report's data: the tax transactions of the ledger (formats 1 to 3) with their signed
// amounts, the tax lines of VI_TAX2 grouped per voucher and tax code (format 4 and the export), and the
// totals by tax and transaction type its cross-tab prints. Read in the caller's transaction; every choice
// enters as a parameter. Window-free.

#include "platform/db/Database.h"
#include "reports/finance/rules/TaxLedger.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

enum class TaxDirection { Input, Output, Both };
// "Input" keeps transaction codes 2, 10, 4 and 5, "Output" 1, 11, 21 and 14, "Both" every code.
bool PassesTaxDirection(int tranCode, TaxDirection direction);

struct TaxTransactionRow : TaxLineRow {
    // signed for the printout
    double amount2 = 0, taxable2 = 0, tax2 = 0, total = 0;
    QString narrationEx;
};
// Ordered by date, transaction code, voucher number.
QList<TaxTransactionRow> BuildTaxTransactions(DbTransaction &tr, const QDate &from, const QDate &to,
                                              bool hideNA, bool hideZeroTax, TaxDirection direction);
// The fields of the pipeline plTaxDetailRpt and one row's values, in that order.
QStringList TaxTransactionFields();
QVariantList TaxTransactionValues(const TaxTransactionRow &row);

enum class TaxGrouping { None, ByTax, ByType };
struct TaxLineOptions {
    QDate from, to;
    bool hideNA = true, hideZVAT = false, hideZeroTax = false;
    TaxGrouping grouping = TaxGrouping::None;
    TaxDirection direction = TaxDirection::Both;
};
// voucher_date, tran_abbrev, tran_code, voucher_no, inv_no, inv_date, ac_name, vat_no, cr_no, narration,
// tax_code, tax_perc, amount, tax_amount, net_amount, TOTAL_AMOUNT (amount + tax_amount).
QStringList TaxLineFields();
QList<QVariantList> BuildTaxLines(DbTransaction &tr, const TaxLineOptions &options);

struct TaxTotalRow {
    QString tax;  // the tax code, "N/A" for none, " Taxable" for the taxable amounts
    int tranCode = 0;
    QString abbrev;
    double amount = 0;
};
// The totals of the range by tax and transaction type, filtered as the printout asks: by direction, then
// by the chosen tax code when one is chosen (chosenTax empty: every tax, less "N/A" and "ZVAT" as asked).
QList<TaxTotalRow> BuildTaxTotals(DbTransaction &tr, const QDate &from, const QDate &to,
                                  TaxDirection direction, const QString &chosenTax, bool hideNA,
                                  bool hideZVAT);

// The cross-tab's caption for a tax column header: "VAT"/"VAT5" "VAT 5%", "VAT10" "VAT 10%", "ZVAT"
// "VAT 0%", " Taxable" by direction; padded with leading blanks to 16 characters.
QString TaxColumnCaption(const QString &caption, TaxDirection direction);

// ---- the tax detail screen's reads, each in a transaction of its own

struct TaxCodeRow {
    QString code, name;
};
// Every tax code with its name, by code, on the direct connection.
QList<TaxCodeRow> ReadTaxCodes();
// The three builders above in a snapshot on the accounts connection.
QList<TaxTransactionRow> ReadTaxTransactions(const QDate &from, const QDate &to, bool hideNA,
                                             bool hideZeroTax, TaxDirection direction);
QList<QVariantList> ReadTaxLines(const TaxLineOptions &options);
QList<TaxTotalRow> ReadTaxTotals(const QDate &from, const QDate &to, TaxDirection direction,
                                 const QString &chosenTax, bool hideNA, bool hideZVAT);
