#pragma once
// Report period selection: the accounting periods of the open year and how the period lookup and the
// Upto / For / Today check boxes fill a screen's From and To dates. Plain state, no widgets: a screen
// forwards its control events here and shows fromDate/toDate.

#include "platform/db/Database.h"

#include <QDate>
#include <QList>
#include <QString>

struct PeriodRow {
    int finYrCode = 0;
    int period = 0;
    QDate startDate, endDate;
    int closed = 0;
    QString monthYear() const;  // START_DATE as full month name, a blank, four-digit year (session locale)
};

// fdqPeriods: the PERIODS rows of one year ordered by PERIOD, dates without time.
QList<PeriodRow> LoadPeriods(DbTransaction &tr, int finYrCode);
// The same in a read of its own on the accounts connection.
QList<PeriodRow> ReadPeriods(int finYrCode);

// The working date limited to the year.
QDate ClampedWorkingDate(const QDate &working, const QDate &yearStart, const QDate &yearEnd);
// Where the trial balance, the profit and loss and the balance sheet end when they open: the last day of
// the working date's month, within the year (the year's end after it, its start before it).
QDate StatementEndDate(const QDate &working, const QDate &yearStart, const QDate &yearEnd);

class PeriodSelector {
public:
    enum class YearStart { Session, List };
    PeriodSelector(QList<PeriodRow> periods, YearStart source, QDate sessionStart, QDate sessionEnd,
                   QDate workingDate);

    // The lookup's change event: From := year start with Upto, else the period's start; To := its end.
    // A value with no row keeps the current row.
    void applyPeriod(int periodValue);
    // Period-and-Upto variant.
    void setUpto(bool checked);
    // Choice variant: the three act as one choice (the others are unchecked without running theirs).
    void clickFor(bool checked);
    void clickUpto(bool checked);
    void clickToday(bool checked, const QDate &today = QDate::currentDate());

    QDate fromDate, toDate;
    bool upto = false, forChecked = true, today = false;
    int periodValue = 0;
    int currentRow() const { return row_; }

private:
    QDate yearStart() const;
    QList<PeriodRow> periods_;
    YearStart source_;
    QDate sessionStart_, sessionEnd_, working_;
    int row_ = 0;
};
