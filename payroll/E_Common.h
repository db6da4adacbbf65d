#pragma once
// What the payroll units share: the payroll's transaction codes, the months of a year as the pay run and
// its neighbours list them, the closed-month test, the money of a pay item and the messages several
// screens give. A payroll month is the accounting period of the same year and number; it is closed once
// its first posting set E_PAYHDR.ISCLOSED to 1. Main thread only.

#include "platform/data/Currency.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FieldDefs.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QList>
#include <QString>

// The system journal vouchers of the payroll (pay run, posting, loan payout) and the loans.
constexpr qint16 PayrollTranCode = 19;
constexpr qint16 LoanTranCode = 37;

extern const QString PayrollClosedMessage;      // "This Payroll is Closed already"
extern const QString OutsideActiveYearMessage;  // "Date is outside the active financial year."
extern const QString UnableToSaveMessage;       // "Error: Unable to save"
extern const QString InUseDeleteMessage;        // "Cannot Delete! \rAlready some transaction exists."

// One month of a financial year (a PERIODS row) with its dates as days.
struct TPayPeriod {
    qint32 finYrCode = 0;
    qint16 period = 0;
    QDate start, end;
    bool isValid() const { return finYrCode > 0 && period > 0; }
    // START_DATE as "mmmm yyyy" ("March 2026").
    QString monthYear() const;
    friend bool operator==(const TPayPeriod &a, const TPayPeriod &b) {
        return a.finYrCode == b.finYrCode && a.period == b.period;
    }
};

QString MonthYearText(const QDate &date);

// The periods of the year by period; with previousYearLast the last period of the year before (the one
// with the greatest START_DATE of FIN_YR_CODE - 1) comes first.
QList<TPayPeriod> PayPeriods(DbTransaction &tr, qint32 finYrCode, bool previousYearLast = false);
QList<TPayPeriod> PayPeriods(qint32 finYrCode, bool previousYearLast = false);  // on SQLConnAcctData
// The index of the period that starts on the first day of today's month, else 0; -1 for an empty list.
int DefaultPeriodIndex(const QList<TPayPeriod> &periods, const QDate &today = QDate::currentDate());
// The period of (year, number), invalid when there is none.
TPayPeriod FindPayPeriod(DbTransaction &tr, qint32 finYrCode, qint16 period);

// True when the month's E_PAYHDR.ISCLOSED is 1; a month without a row is open.
bool IsPayMonthClosed(DbTransaction &tr, qint32 finYrCode, qint16 period);
// The month whose period starts on the date (an instalment's month): closed as above; a date that starts
// no period is open.
bool IsPayMonthStartingOnClosed(DbTransaction &tr, const QDate &start);

// The display format of amounts for the base currency's decimals: "0.0" ... "0.0000" for 1 to 4, empty
// (the default) otherwise.
QString PayrollAmountFormat();

// A field of the dataset by name.
inline Field &F(DataSet &ds, const char *name) {
    return ds.FieldByName(QLatin1String(name));
}

// A stored amount as money of four decimals; NULL is 0.
Currency MoneyOf(const QVariant &value);

// The condition that instalment d (E_LOANDET) of loan h (E_LOANHDR) is repaid: the pay of its month is
// posted for the loan's employee, so his net pay was paid without it.
QString InstalmentRepaidSql();

// Cash and bank accounts (level-3 SUBGROUP_TYPE 'C' or 'B') with AC_CODE and AC_NAME, by code.
extern const QString CashBankAccountsSql;
// The look-up lists several payroll screens share: employees (AC_CODE, EMPNAME) by name, work sites
// (SITE_ID, SITE_NAME, LOC_ID) by name, work locations (LOC_ID, LOC_NAME) by name.
extern const QString EmployeesByNameSql;
extern const QString WorkSitesByNameSql;
extern const QString WorkLocationsByNameSql;
