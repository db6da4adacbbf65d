/*
 * Works out the financial year that follows the latest one and writes it with its periods and
 * voucher counters. PrepareNewFinYear proposes the year from the database, the caller may change
 * its end, and SaveYearEnd checks and writes what comes back. CheckNewFinYear and SaveYearEnd both
 * rely on PeriodCount, so the number tested is the number of period rows written. Nothing is
 * reserved between proposal and save: the code is chosen in the first step and inserted in the
 * second.
 */
#include "admin/maintenance/YearEnd.h"

#include "admin/maintenance/BalanceRebuild.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/Errors.h"
#include "shell/core/TextUtils.h"

#include <cmath>

namespace yearend {

namespace {

const QString kActiveYear = QStringLiteral("SELECT END_MONTH, END_YEAR FROM FINYEAR WHERE FIN_YR_CODE = :Y");
const QString kLastCode = QStringLiteral("SELECT COALESCE(MAX(FIN_YR_CODE), 0) FROM FINYEAR");
const QString kInsertYear = QStringLiteral(
    "INSERT INTO FINYEAR (FIN_YR_CODE, START_MONTH, START_YEAR, END_MONTH, END_YEAR, PERIODS, STATUS) "
    "VALUES (:Y, :SM, :SY, :EM, :EY, :N, 'O')");
// A row already there for the same year and period gets the new dates and has CLOSED set back to
// 0.
const QString kWritePeriod = QStringLiteral(
    "UPDATE OR INSERT INTO PERIODS (FIN_YR_CODE, PERIOD, START_DATE, END_DATE, CLOSED) VALUES (:Y, :P, :S, "
    ":E, 0) "
    "MATCHING (FIN_YR_CODE, PERIOD)");
// Counters carried on; a counter the new year has already is left as it is.
const QString kCarryCounters = QStringLiteral(
    "INSERT INTO TRANNO (FIN_YR_CODE, TRAN_CODE, TRAN_NO, VR_NO) "
    "SELECT :NEW, O.TRAN_CODE, O.TRAN_NO, O.VR_NO FROM TRANNO O WHERE O.FIN_YR_CODE = :OLD AND O.TRAN_CODE "
    "<> 0 "
    "AND NOT EXISTS (SELECT 1 FROM TRANNO N WHERE N.FIN_YR_CODE = :NEW AND N.TRAN_CODE = O.TRAN_CODE)");
// DISTINCT keeps a TRAN_CODE that stands in several TRANCTRL rows to a single counter row. NOT
// EXISTS leaves alone the counters that kCarryCounters has just written.
const QString kZeroCounters = QStringLiteral(
    "INSERT INTO TRANNO (FIN_YR_CODE, TRAN_CODE, TRAN_NO, VR_NO) "
    "SELECT DISTINCT :NEW, C.TRAN_CODE, 0, 0 FROM TRANCTRL C WHERE NOT EXISTS "
    "(SELECT 1 FROM TRANNO N WHERE N.FIN_YR_CODE = :NEW AND N.TRAN_CODE = C.TRAN_CODE)");

// The date is invalid for a month outside 1..12, so the callers test the month first.
QDate firstOfMonth(int month, int year) {
    return QDate(year, month, 1);
}

}  // namespace

// The snapshot lets the latest-year test, the year's end and the highest code be read from one
// state of the database. The rest is date arithmetic, done after the commit. An active year ending
// in March 2025 gives a start of 1 April 2025, hence April 2025 to March 2026.
NewFinYear PrepareNewFinYear(DbConnection &db, int activeYear) {
    DbTransaction tr(db, {DbIsolation::Snapshot, true});
    if (!IsLatestFinYear(tr, activeYear))
        throw EMvException(QStringLiteral("Year-end can be done only in the last financial year"));
    DbStatement st(tr, kActiveYear);
    st.setParam(QStringLiteral("Y"), activeYear);
    st.execute();
    QDate end;
    if (st.next() && !st.isNull(0) && !st.isNull(1)) {
        // First of the month, one month on, one day back: month 3 of 2025 gives 31 March 2025, and
        // leap years need no case of their own. A missing row, a null or a month out of range
        // leaves the date invalid, which is refused below.
        const int m = st.value(0).toInt(), y = st.value(1).toInt();
        if (m >= 1 && m <= 12 && y > 0)
            end = firstOfMonth(m, y).addMonths(1).addDays(-1);
    }
    st.close();
    if (!end.isValid())
        throw EMvException(QStringLiteral("Failed to create financial year."));
    DbStatement last(tr, kLastCode);
    last.execute();
    // The aggregate yields one row even from an empty table, where COALESCE makes it 0 and the
    // first code 1.
    last.next();
    NewFinYear year;
    year.code = last.value(0).toInt() + 1;
    last.close();
    tr.commit();
    const QDate start = end.addDays(1);
    year.startMonth = start.month();
    year.startYear = start.year();
    // A year starting in January ends in the same calendar year; with another start the end month
    // is the one before it, a year later.
    if (year.startMonth == 1) {
        year.endMonth = 12;
        year.endYear = year.startYear;
    } else {
        year.endMonth = year.startMonth - 1;
        year.endYear = year.startYear + 1;
    }
    year.periods = PeriodCount(year.startMonth, year.startYear, year.endMonth, year.endYear);
    return year;
}

// January to December 2025 is 364 days from first to last; 364 / 30.4375 is 11.96, floored to 11,
// plus one gives 12. An end before the start gives negative days and so 0, which CheckNewFinYear
// refuses.
int PeriodCount(int startMonth, int startYear, int endMonth, int endYear) {
    if (startMonth < 1 || startMonth > 12 || endMonth < 1 || endMonth > 12)
        return 0;
    const QDate from = firstOfMonth(startMonth, startYear);
    const QDate to = firstOfMonth(endMonth, endYear).addMonths(1).addDays(-1);
    const qint64 days = from.daysTo(to);
    if (days < 0)
        return 0;
    return int(std::floor(double(days) / 30.4375)) + 1;
}

// The order decides which message the user sees: 0 means blank and is tested before the range, and
// the months are in range before periods are counted. The last test catches an end earlier in the
// same year: April 2025 to March 2025 is -1 day, so 0 periods.
void CheckNewFinYear(const NewFinYear &year) {
    if (year.endMonth == 0)
        throw InitError(QStringLiteral("Ending month cannot be blank."));
    if (year.endYear == 0)
        throw InitError(QStringLiteral("Ending year cannot be blank."));
    if (year.startMonth < 1 || year.startMonth > 12 || year.endMonth < 1 || year.endMonth > 12)
        throw InitError(QStringLiteral("Value must be from 1 to 12."));
    if (year.startYear < 1000 || year.endYear < 1000)
        throw InitError(QStringLiteral("Invalid year."));
    if (year.endYear < year.startYear)
        throw InitError(QStringLiteral("Start year cannot be greater than ending year."));
    if (PeriodCount(year.startMonth, year.startYear, year.endMonth, year.endYear) < 1)
        throw InitError(QStringLiteral("Value must be greater than 0."));
}

QString NewFinYearText(const NewFinYear &year) {
    return QStringLiteral("%1 - %2 - %3 - %4")
        .arg(rebuild::MonthName(year.startMonth))
        .arg(year.startYear)
        .arg(rebuild::MonthName(year.endMonth))
        .arg(year.endYear);
}

void SaveYearEnd(DbConnection &db, int activeYear, const NewFinYear &input,
                 const std::function<void(const QString &)> &log) {
    // The log is optional, and calling an empty std::function would throw.
    auto say = [&log](const QString &line) {
        if (log)
            log(line);
    };
    NewFinYear year = input;
    CheckNewFinYear(year);
    // The count is taken afresh from the dates, because the caller may have changed the end after
    // PrepareNewFinYear filled in periods.
    year.periods = PeriodCount(year.startMonth, year.startYear, year.endMonth, year.endYear);
    try {
        // A lost link before the commit writes the year again on the link made again.
        RunInTransaction(db, rebuild::StepWriting(), [&](DbTransaction &tr) {
            {
                DbStatement ins(tr, kInsertYear);
                ins.setParam(QStringLiteral("Y"), year.code);
                ins.setParam(QStringLiteral("SM"), year.startMonth);
                ins.setParam(QStringLiteral("SY"), year.startYear);
                ins.setParam(QStringLiteral("EM"), year.endMonth);
                ins.setParam(QStringLiteral("EY"), year.endYear);
                ins.setParam(QStringLiteral("N"), year.periods);
                ins.execute();
            }
            // Logged inside the transaction's function, so a repeated attempt logs its steps
            // again.
            say(QStringLiteral("Setting up new financial year."));
            {
                DbStatement period(tr, kWritePeriod);
                QDate d = firstOfMonth(year.startMonth, year.startYear);
                // d stays on the first of a month; a period ends the day before the next one
                // starts, so they join without gap or overlap. Both dates are stored at midnight,
                // the end being the start of its last day.
                for (int e = 1; e <= year.periods; ++e) {
                    period.setParam(QStringLiteral("Y"), year.code);
                    period.setParam(QStringLiteral("P"), e);
                    period.setParam(QStringLiteral("S"), QDateTime(d, QTime(0, 0)));
                    period.setParam(QStringLiteral("E"),
                                    QDateTime(AddMonthsClamped(1, d).addDays(-1), QTime(0, 0)));
                    period.execute();
                    d = AddMonthsClamped(1, d);
                }
            }
            say(QStringLiteral("Updating Settings entries."));
            say(QString(52, QLatin1Char('*')));
            say(QStringLiteral("Updating Transaction No."));
            // Carrying must come before zeroing. The other way round, the zero rows would satisfy
            // the NOT EXISTS of kCarryCounters, and a counter standing at 120 would restart at 0.
            for (const QString &sql : {kCarryCounters, kZeroCounters}) {
                DbStatement st(tr, sql);
                st.setParam(QStringLiteral("NEW"), year.code);
                if (st.hasParam(QStringLiteral("OLD")))
                    st.setParam(QStringLiteral("OLD"), activeYear);
                st.execute();
            }
        });
    } catch (const DbError &e) {
        // Database errors are turned into the step's failure text here; the InitError of
        // CheckNewFinYear is raised before the try and reaches the caller unchanged.
        throw EMvException(rebuild::StepFailureText(e));
    }
}

}  // namespace yearend
