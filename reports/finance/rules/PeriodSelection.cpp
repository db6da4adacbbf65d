/*
 * Loads the accounting periods of a year and turns a user's period choices into a From and a To
 * date. PeriodSelector keeps the period list, the session's year and the working date, and its
 * handlers rewrite the public dates and check flags in place. The current row is remembered
 * between calls, so a result can depend on an earlier choice.
 */
#include "reports/finance/rules/PeriodSelection.h"

#include "reports/finance/rules/FinRuleUtils.h"
#include "shell/core/DataChain.h"

#include <QLocale>

QString PeriodRow::monthYear() const {
    return QLocale().toString(startDate, QStringLiteral("MMMM yyyy"));
}

QList<PeriodRow> LoadPeriods(DbTransaction &tr, int finYrCode) {
    DbStatement st(tr, QStringLiteral("SELECT FIN_YR_CODE, PERIOD, CAST(START_DATE AS DATE), CAST(END_DATE "
                                      "AS DATE), CLOSED FROM PERIODS "
                                      "WHERE FIN_YR_CODE = :FIN_YR_CODE ORDER BY PERIOD"));
    st.setParam(QStringLiteral("FIN_YR_CODE"), finYrCode);
    st.execute();
    QList<PeriodRow> rows;
    while (st.next())
        rows.append({st.value(0).toInt(), st.value(1).toInt(), st.value(2).toDate(), st.value(3).toDate(),
                     st.value(4).toInt()});
    return rows;
}

QList<PeriodRow> ReadPeriods(int finYrCode) {
    return ReadAccounts([&](DbTransaction &tr) { return LoadPeriods(tr, finYrCode); });
}

QDate ClampedWorkingDate(const QDate &working, const QDate &yearStart, const QDate &yearEnd) {
    if (working > yearEnd)
        return yearEnd;
    if (working < yearStart)
        return yearStart;
    return working;
}

// Differs from ClampedWorkingDate only inside the year, where it moves on to the month's end: 10
// February 2024 gives 29 February, or 15 February if the year ends that day.
QDate StatementEndDate(const QDate &working, const QDate &yearStart, const QDate &yearEnd) {
    if (working > yearEnd)
        return yearEnd;
    if (working < yearStart)
        return yearStart;
    const QDate monthEnd(working.year(), working.month(), working.daysInMonth());
    return monthEnd > yearEnd ? yearEnd : monthEnd;
}

PeriodSelector::PeriodSelector(QList<PeriodRow> periods, YearStart source, QDate sessionStart,
                               QDate sessionEnd, QDate workingDate)
    : periods_(std::move(periods)),
      source_(source),
      sessionStart_(sessionStart),
      sessionEnd_(sessionEnd),
      working_(workingDate) {}

// The first row is the year's start only because LoadPeriods orders by PERIOD; an empty list falls
// back to the session's start.
QDate PeriodSelector::yearStart() const {
    if (source_ == YearStart::List && !periods_.isEmpty())
        return periods_.first().startDate;
    return sessionStart_;
}

// The value is stored even when no row matches, so a later setUpto or clickFor looks it up again.
// Without periods the dates stay as they are.
void PeriodSelector::applyPeriod(int value) {
    periodValue = value;
    if (periods_.isEmpty())
        return;
    for (int i = 0; i < periods_.size(); ++i)
        if (periods_[i].period == value) {
            row_ = i;
            break;
        }
    // Always a valid index: row_ starts at 0, is set only from loop positions, and the list is not
    // empty here.
    const PeriodRow &r = periods_[row_];
    fromDate = upto ? yearStart() : r.startDate;
    toDate = r.endDate;
}

void PeriodSelector::setUpto(bool checked) {
    upto = checked;
    applyPeriod(periodValue);
}

void PeriodSelector::clickFor(bool checked) {
    forChecked = checked;
    upto = today = false;
    if (checked && !periods_.isEmpty()) {
        for (int i = 0; i < periods_.size(); ++i)
            if (periods_[i].period == periodValue)
                row_ = i;
        fromDate = periods_[row_].startDate;
        toDate = periods_[row_].endDate;
    } else if (!checked) {
        // Unchecking returns to the session's start and the working date held within the session's
        // year.
        fromDate = sessionStart_;
        toDate = ClampedWorkingDate(working_, sessionStart_, sessionEnd_);
    }
}

// Checking moves only the From date and keeps the To date already shown; unchecking also resets
// To.
void PeriodSelector::clickUpto(bool checked) {
    upto = checked;
    forChecked = today = false;
    fromDate = sessionStart_;
    if (!checked)
        toDate = ClampedWorkingDate(working_, sessionStart_, sessionEnd_);
}

// Unchecking clears the flags but leaves both dates on the last values.
void PeriodSelector::clickToday(bool checked, const QDate &day) {
    today = checked;
    forChecked = upto = false;
    if (checked)
        fromDate = toDate = day;
}
