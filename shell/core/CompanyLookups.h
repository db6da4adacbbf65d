#pragma once
// Small questions about the company's data, one statement each, asked in the caller's transaction with
// every code bound as a value. Database errors propagate unless a procedure says otherwise.

#include <QDate>
#include <QString>

class DataSet;
class DbTransaction;

// LoadJobCardFlag: the company calls its delivery-order screen "Job Card".
extern bool JobCardFlag;

bool IsProfitLossAccount(DbTransaction &tr, const QString &accountCode);
// The account's currency; the session's base currency when the account is missing or has none.
void GetAccountCurrency(DbTransaction &tr, const QString &accountCode, QString &currency);
// The same, read in a transaction of its own on the accounts connection.
QString AccountCurrency(const QString &accountCode);
// The account's remarks (ACREMARKS.REMARKS); empty when it has none.
void GetAccountRemarks(DbTransaction &tr, const QString &accountCode, QString &remarks);
// The profit-and-loss, sales-discount and purchase-discount accounts of DEFA_AC are all filled.
bool HasDefaultAccounts(DbTransaction &tr);
// The next free code under a 4-character group: the group's highest numeric code + 1, or the group
// followed by 0001 (as a number, so a leading zero of the group is lost) when it has none. Codes with
// other characters (parties, "1201A001") are not counted. A database error is shown with "The following
// Database Error occured %S" and leaves code empty.
void GetNextAccountCodeInGroup(DbTransaction &tr, const QString &groupCode, QString &code);
// Side "C": the receivable account of the tax code; any other side the payable one; empty when null.
void GetTaxAccountForParty(DbTransaction &tr, const QString &taxCode, const QString &side, QString &account);
// Transaction codes 1, 11, 14 and 21 (sales side): the receivable account; every other code the payable.
void GetTaxAccountForTranCode(DbTransaction &tr, const QString &taxCode, int tranCode, QString &account);
void GetDefaultTaxCode(DbTransaction &tr, const QString &accountCode, QString &taxCode);
// The company's default tax code for new lines and products, read when the shared lookups load.
extern QString DefaultTaxCode;

bool IsLatestFinYear(DbTransaction &tr, int yearCode);
bool IsFirstFinYear(DbTransaction &tr, int yearCode);
int GetLastFinYearCodeOf(DbTransaction &tr);
bool IsFinYearClosed(DbTransaction &tr, int yearCode);
// The year before yearCode: the first day of its start month and the last day of its end month; false,
// and the dates untouched, when there is none.
bool GetPreviousFinYearPeriod(DbTransaction &tr, int yearCode, QDate &start, QDate &end);
// The financial year whose period holds the date; 0 when none.
int GetFinYearOfDate(DbTransaction &tr, const QDate &date);
// The first day of that year's first period; an invalid date when the date lies in no year.
QDate GetFinYearStartOfDate(DbTransaction &tr, const QDate &date);

bool IsTranCodeEnabled(DbTransaction &tr, int tranCode);
bool IsInventoryInstalled(DbTransaction &tr);
// E_SETTINGS.TIMESHEET_ENABLED = 1; false when there is no row or the query fails.
bool IsTimesheetEnabled(DbTransaction &tr);
// Sets JobCardFlag from the caption of inventory form 20202032.
void LoadJobCardFlag(DbTransaction &tr);
// "Salesman", or the caption the company gave accounts form 108.
void GetSalesmanCaption(DbTransaction &tr, QString &caption);
// The name of the transaction code + "               [Company - " + company code + "] [Fin. Year -" + year
// text + "]": the caption of a transaction screen (SetTransactionCaption of shell/WinUtils.h).
QString TransactionCaption(DbTransaction &tr, int tranCode);
QString TransactionCaption(int tranCode);  // in a read-only transaction of its own
// TRANCTRL.FORMNO of the code: the screen whose rights govern its vouchers; 0 when none.
int TranCtrlFormNo(int tranCode);

// The signatories dataset (USERID, USERNAME, SIGNATURE) that reports print a signature from; the
// procedures below reopen it on one user.
DataSet &SignatoriesDataSet();
// Nothing for an empty name.
void OpenUserSignatureByName(const QString &userName);
void OpenCurrentUserSignature();
// Next code under a parent group for a party: parent + first letter of the name + 3-digit serial.
void GetNextPartyAccountCode(DbTransaction &tr, const QString &name, const QString &parentCode,
                             QString &code);
