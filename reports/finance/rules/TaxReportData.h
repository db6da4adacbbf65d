#pragma once
// The tax summaries of the tax report: which builder a company gets (by its packages and base currency),
// the VAT summary from the ledger's tax lines with the vouchers without tax, the accounts-only VAT summary
// from the tax accounts, and the GST summary of sales and purchase documents with the tax split into
// central, state and integrated tax. Each fills an in-memory dataset with the columns the report grid and
// the VAT return read. Every run reads in the caller's transaction; values chosen by the user are bound
// as parameters. Window-free; database errors propagate.

#include "platform/data/DataSet.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

enum class TaxBuilder { VatSummary, GstSummary, AccountsVatSummary };

// The first builder whose condition holds: "IV" in the installed packages with a base currency other than
// "INR", "IV" with "INR", else the accounts-only summary. The shipping and real-estate packages have no
// tax listing here: their tables are not in the company schema.
TaxBuilder ChooseTaxBuilder(const QStringList &installedPackages, const QString &baseCurrency);
// Whether the "VAT Return Form" page follows the builder's run (all but the GST summary).
inline bool BuilderShowsVatReturn(TaxBuilder builder) {
    return builder != TaxBuilder::GstSummary;
}

// The VAT summary columns: tran_code, tran_desc, tran_abbrev, voucher_no, voucher_date, ac_name,
// narration, regno, tax_code, amount, taxable_amount, non_taxable, debit, credit, total. itemDetails puts
// the item of each sales document or purchase into the narration.
void BuildVatSummary(DbTransaction &tr, const QDate &from, const QDate &to, bool itemDetails, DataSet &out);
// The same without non_taxable and the vouchers without tax, over the tax accounts whatever the tax code.
void BuildAccountsVatSummary(DbTransaction &tr, const QDate &from, const QDate &to, DataSet &out);

struct GstOptions {
    QDate from, to;
    QString branchCode;        // the branch of the report; empty when branches are not used
    bool branchShown = false;  // the branch box is shown: vouchers of other branches are left out
    QString reg1Caption;       // names the party-registration column
};
struct GstColumns {
    QString registrationColumn;  // the identifier the registration caption gives, "TIN" for none
    QStringList taxNames;        // the trimmed TAX_NAME of TAX1, TAX2 ...
    QString companyRegistration;
};
// Columns TAXDESC, TRAN_CODE, TRAN_ABBREV, VOUCHER_NO, VOUCHER_DATE, AC_NAME, DOC_CR_REF, the
// registration column, UFLD1, STATE_CODE, PLACE_OF_DELIVERY, NET_AMOUNT, aTAX_AMOUNT, TAX_AMOUNT, AMOUNT,
// MODULECODE, REGNO1, PLACE_OF_DELIVERY2, TAX1 ..., CGST, SGST, IGST; ordered by TAXDESC, TRAN_CODE,
// VOUCHER_NO, with the state split made.
GstColumns BuildGstSummary(DbTransaction &tr, const GstOptions &options, DataSet &out);

// Half of a tax amount at four decimals, ties to even (the central and the state share).
double HalfTaxToEven(double tax);

struct BranchRow {
    QString code, name, regNo;
};
// Every branch, by name.
QList<BranchRow> LoadTaxBranches(DbTransaction &tr);
// The company's VAT registration number (COMPANY.VAT_REGNO).
QString CompanyVatRegNo(DbTransaction &tr, const QString &companyCode);

// ---- the tax report screen's reads, each in a transaction of its own

QList<BranchRow> ReadTaxBranches();
// On the direct connection.
QString ReadCompanyVatRegNo(const QString &companyCode);
struct TaxSummaryRequest {
    QDate from, to;
    bool itemDetails = false;  // the VAT summary's item descriptions
    QString branchCode;
    bool branchShown = false;
    QString reg1Caption;
};
// The builder's rows into out in a snapshot on the accounts connection; the GST columns for the GST
// summary. The shipping and real-estate listings are refused with a message.
GstColumns ReadTaxSummary(TaxBuilder builder, const TaxSummaryRequest &request, DataSet &out);
