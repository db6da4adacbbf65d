#pragma once
// The reads and writes of the accounting report data module, window-free: the template-name rule and the
// voucher sign rule, the figures a voucher printout reads besides its datasets (transaction name, the
// allocations of its lines, the against-voucher text, the print count), the template register's number
// and its logged change, and the account-balance services. Each runs in a transaction of its own on the
// accounts connection; amounts are base currency, 4-decimal fixed point; database errors propagate.

#include "platform/data/Currency.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "reports/finance/rules/BalanceCore.h"
#include "shell/core/Errors.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

class Report;

// Loads a layout the program carries (":/finance/layouts/<name>.rtm"). Raises ReportError.
void LoadCarriedLayout(Report &report, const QString &name);

extern const QString ReportTemplateMissingMessage;  // "Report template missing.."
extern const QString InvalidTemplateNameMessage;

// A template name is a base name inside its folder: refuses separators, "..", drive colons and empty names.
bool IsSafeTemplateName(const QString &name);

// Template missing, unsafe template name: the voucher-printing failures the user is told of.
class EFinRptError : public MolvoError {
public:
    using MolvoError::MolvoError;
};

struct PartyAddress {
    QString acName, address1, address2, address3;
};

// The debit-side and credit-side document codes of the sign rule: their debit (credit) lines are shown
// negative on a voucher.
bool IsDebitSideDocument(int tranCode);
bool IsCreditSideDocument(int tranCode);

// A field of an in-memory dataset.
FieldDef InMemoryField(const char *name, FieldType type, int size = 0);

// The fields of the landscape ledger's line and voucher-line pipelines.
QStringList LandscapeLineFields();
QStringList LandscapeDetailFields();

// ---- voucher printing

// TRAN_NAME_AC of the code, trimmed; empty when there is none.
QString ReadTransactionName(int tranCode);
// The allocated amount (in the allocations' currency) of each line of the voucher by SERIAL_NO, lines
// without a positive allocation left out.
QHash<int, Currency> ReadLineAllocations(int tranCode, int tranNo);
// The currency of the earliest document the line was allocated against; empty without one.
QString ReadFirstAllocationCurrency(int tranCode, int tranNo, int serialNo);
// " INV# 12 BHD 100.000, ..." of the documents the voucher's first line settled (opening items by their
// reference), in date order.
QString ReadAgainstVoucherText(int tranCode, int vchNo, int finYrCode);
// PRINTCOUNT of the voucher of the year: 0 when null, then + 1.
void WritePrintCount(int tranCode, int vchNo, int finYrCode);

// ---- template register

// The next RPTID of RPTTEMPLATES.
int ReadNextTemplateId();
// Writes the pending change of the template rows with its transaction-log row (code, number and voucher
// number -6, the given type and remarks) in one transaction. Empty on success, else "Error: " and the
// database's message, the change still pending in the rows.
QString WriteTemplateChange(DataSet &templates, const QString &logType, const QString &remarks);

// ---- balance services

// The signed opening (debit positive) as on asOn within the year: balance-sheet balances of earlier years,
// the year's opening and its lines before the day.
Currency OpeningBalanceInYear(const FinYearContext &year, const QString &acCode, const QDate &asOn);
// The signed book balance (debit positive) of an account made of everything dated before AsOnDate: the
// balances of earlier years (rounded to the base currency's decimals), the opening of the date's year and
// its lines before the date.
Currency ReadBookBalanceBefore(const QString &AcCode, const QDate &AsOnDate, int baseDecimals);
// The balance core's brought-forward figure of the account (the ledger's and the trial balance's).
Currency CoreOpeningBalance(const FinYearContext &year, const QString &acCode, const MovementFilter &filter,
                            const QDate &asOn);
// A signed balance as an unsigned debit or credit.
void SplitOpening(Currency balance, Currency &debit, Currency &credit);
// JOB_BUDG.BUDGETAMT of the job and account; 0 without one.
double ReadBudgetAmount(const QString &Accode, const QString &JobNo);
// The account's name and its party's address lines ("Tel: ... Fax: ...", "ATTN: ...").
PartyAddress ReadPartyAddress(const QString &AcCode);

// ---- statements of the report data module's datasets (every value bound)
namespace FinRptSql {
// A voucher's header (:VCH_TRAN_CODE, :VCH_NO, :VCH_FIN_YR) with its party, department and branch columns.
QString VoucherHeader();
// Its lines (:TRAN_CODE, :TRAN_NO) with party, department, cost centre, tax and the job's customer.
QString VoucherLines();
QString VoucherLineDetails();  // + :SERIAL_NO
// The allocations of a line (:SERIAL_NO, positive ones) and of the header's open item.
QString LineAllocations();
QString HeaderAllocations();
QString PostDatedHeader();
QString PostDatedLines();
// The recurring template of the number in the latest year up to the open one (templates carry over years).
QString RecurringHeader();
QString RecurringLines();
QString RecurringParty();  // :AC_CODE
QString Templates();
QString AccountsTemplates();
QString LedgerVoucherLines();
// The parties of the level-3 groups of the given sub-group types (a fixed list of the caller's, never
// user input), of one location when asked (bound as :LOCAL_OVERSEAS), by account name.
QString PartyList(const QString &subgroupTypes, bool byLocation);
}  // namespace FinRptSql
