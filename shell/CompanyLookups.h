#pragma once
// Small questions about the company's data, one statement each, asked in the caller's transaction with
// every code bound as a value. Database errors propagate unless a procedure says otherwise.

#include <QDate>
#include <QString>

class DbTransaction;

bool IsProfitLossAccount(DbTransaction &tr, const QString &accountCode);
// Side "C": the receivable account of the tax code; any other side the payable one; empty when null.
void GetTaxAccountForParty(DbTransaction &tr, const QString &taxCode, const QString &side, QString &account);
// Transaction codes 1, 11, 14 and 21 (sales side): the receivable account; every other code the payable.
void GetTaxAccountForTranCode(DbTransaction &tr, const QString &taxCode, int tranCode, QString &account);
void GetDefaultTaxCode(DbTransaction &tr, const QString &accountCode, QString &taxCode);

bool IsLatestFinYear(DbTransaction &tr, int yearCode);
bool IsFirstFinYear(DbTransaction &tr, int yearCode);
int GetLastFinYearCodeOf(DbTransaction &tr);
bool IsFinYearClosed(DbTransaction &tr, int yearCode);
// The financial year whose period holds the date; 0 when none.
int GetFinYearOfDate(DbTransaction &tr, const QDate &date);
// The first day of that year's first period; an invalid date when the date lies in no year.
QDate GetFinYearStartOfDate(DbTransaction &tr, const QDate &date);

bool IsTranCodeEnabled(DbTransaction &tr, int tranCode);
// Next code under a parent group for a party: parent + first letter of the name + 3-digit serial.
void GetNextPartyAccountCode(DbTransaction &tr, const QString &name, const QString &parentCode, QString &code);
