/*
 * Supplies the payroll screens with their accounting periods, the test for a closed month, and the
 * SQL, messages and money formatting they have in common. Period rows pass through one reader into
 * plain values, so the results stay usable after the statement and its transaction have ended. The
 * functions that take a transaction run inside the caller's, and one PayPeriods overload opens its
 * own. Nothing is written to the database here.
 */
#include "E_Common.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/data/Field.h"
#include "shell/core/DataChain.h"

const QString PayrollClosedMessage = QStringLiteral("This Payroll is Closed already");
const QString OutsideActiveYearMessage = QStringLiteral("Date is outside the active financial year.");
const QString UnableToSaveMessage = QStringLiteral("Error: Unable to save");
const QString InUseDeleteMessage = QStringLiteral("Cannot Delete! \rAlready some transaction exists.");

const QString CashBankAccountsSql = QStringLiteral(
    "select m.AC_CODE, m.AC_NAME from ACMASTER m join ACLEVEL3 l3 on l3.L3_CODE = m.PARENT_CODE "
    "where l3.SUBGROUP_TYPE in ('C', 'B') order by m.AC_CODE");
const QString EmployeesByNameSql = QStringLiteral("select AC_CODE, EMPNAME from E_EMPMAS order by EMPNAME");
const QString WorkSitesByNameSql =
    QStringLiteral("select SITE_ID, SITE_NAME, LOC_ID from E_WORKSITE order by SITE_NAME");
const QString WorkLocationsByNameSql =
    QStringLiteral("select LOC_ID, LOC_NAME from E_WORKLOCATION order by LOC_NAME");

// A fragment to be put into a query that itself names the loan h and the instalment d. An
// instalment is tied to its month by date: INST_DATE must equal the day the period starts, so one
// dated the 15th of a month that starts on the 1st matches nothing.
QString InstalmentRepaidSql() {
    return QStringLiteral(
        "exists (select 1 from PERIODS p join E_PAYDET pd on pd.FIN_YR_CODE = p.FIN_YR_CODE and pd.PERIOD = "
        "p.PERIOD where pd.AC_CODE = h.EMP_AC_CODE and pd.ISPOSTED = 1 and cast(p.START_DATE as date) = "
        "d.INST_DATE)");
}

namespace {
const QString kPeriods = QStringLiteral(
    "select FIN_YR_CODE, PERIOD, cast(START_DATE as date) START_DATE, cast(END_DATE as date) END_DATE "
    "from PERIODS where FIN_YR_CODE = :Y order by PERIOD");
// The last period is picked by its start date, not by its number.
const QString kPreviousLast = QStringLiteral(
    "select first 1 FIN_YR_CODE, PERIOD, cast(START_DATE as date) START_DATE, cast(END_DATE as date) "
    "END_DATE from PERIODS where FIN_YR_CODE = :Y order by START_DATE desc");
const QString kPeriod = QStringLiteral(
    "select FIN_YR_CODE, PERIOD, cast(START_DATE as date) START_DATE, cast(END_DATE as date) END_DATE "
    "from PERIODS where FIN_YR_CODE = :Y and PERIOD = :P");
const QString kClosed =
    QStringLiteral("select ISCLOSED from E_PAYHDR where FIN_YR_CODE = :Y and PERIOD = :P");
const QString kClosedStartingOn = QStringLiteral(
    "select h.ISCLOSED from PERIODS p join E_PAYHDR h on h.FIN_YR_CODE = p.FIN_YR_CODE and h.PERIOD = "
    "p.PERIOD where cast(p.START_DATE as date) = :D");

// Reads by position, so every query passed here must select year, period, start and end in that
// order. The statement must already stand on a row.
TPayPeriod periodOf(DbStatement &st) {
    TPayPeriod p;
    p.finYrCode = qint32(st.value(0).toLongLong());
    p.period = qint16(st.value(1).toLongLong());
    p.start = st.value(2).toDate();
    p.end = st.value(3).toDate();
    return p;
}
}  // namespace

QString MonthYearText(const QDate &date) {
    return FormatDateTime(QStringLiteral("mmmm yyyy"), QDateTime(date, QTime(0, 0)));
}

QString TPayPeriod::monthYear() const {
    return MonthYearText(start);
}

QList<TPayPeriod> PayPeriods(DbTransaction &tr, qint32 finYrCode, bool previousYearLast) {
    QList<TPayPeriod> out;
    // Year 1 has no year before it. For year 5 the last period of year 4 is put at index 0, and
    // the periods of year 5 follow from index 1.
    if (previousYearLast && finYrCode > 1) {
        DbStatement st(tr, kPreviousLast);
        st.setParam(QStringLiteral("Y"), finYrCode - 1);
        st.execute();
        if (st.next())
            out << periodOf(st);
        st.close();
    }
    DbStatement st(tr, kPeriods);
    st.setParam(QStringLiteral("Y"), finYrCode);
    st.execute();
    while (st.next()) out << periodOf(st);
    return out;
}

// Opens its own transaction for the reading, for callers that have none.
QList<TPayPeriod> PayPeriods(qint32 finYrCode, bool previousYearLast) {
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    return PayPeriods(tr, finYrCode, previousYearLast);
}

int DefaultPeriodIndex(const QList<TPayPeriod> &periods, const QDate &today) {
    if (periods.isEmpty())
        return -1;
    // On 17 March 2026 this is 1 March 2026, and a period has to start on exactly that day to
    // match. When none does, the result is 0, which is the previous year's month if the list was
    // built with it.
    const QDate first(today.year(), today.month(), 1);
    for (int i = 0; i < periods.size(); ++i)
        if (periods[i].start == first)
            return i;
    return 0;
}

TPayPeriod FindPayPeriod(DbTransaction &tr, qint32 finYrCode, qint16 period) {
    DbStatement st(tr, kPeriod);
    st.setParam(QStringLiteral("Y"), finYrCode);
    st.setParam(QStringLiteral("P"), period);
    st.execute();
    // A missing period comes back with year and number 0, which isValid reports as false.
    return st.next() ? periodOf(st) : TPayPeriod();
}

bool IsPayMonthClosed(DbTransaction &tr, qint32 finYrCode, qint16 period) {
    DbStatement st(tr, kClosed);
    st.setParam(QStringLiteral("Y"), finYrCode);
    st.setParam(QStringLiteral("P"), period);
    st.execute();
    // A NULL flag reads as 0, so the month counts as open.
    return st.next() && st.value(0).toLongLong() == 1;
}

bool IsPayMonthStartingOnClosed(DbTransaction &tr, const QDate &start) {
    DbStatement st(tr, kClosedStartingOn);
    st.setParam(QStringLiteral("D"), start);
    st.execute();
    // The date is not limited to one year, so several periods may start on it. One closed period
    // among them is enough.
    while (st.next())
        if (st.value(0).toLongLong() == 1)
            return true;
    return false;
}

QString PayrollAmountFormat() {
    // Two decimals are assumed while the accounts module does not exist.
    return TransDecimalFormatText(dmAccounts ? dmAccounts->AC_BaseCurrencyDecimals() : 2);
}

Currency MoneyOf(const QVariant &value) {
    return value.isValid() && !value.isNull() ? Currency::fromDouble(value.toDouble()) : Currency();
}
