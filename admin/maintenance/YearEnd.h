#pragma once
// The year end: the financial year after the last one, with its monthly periods and the voucher
// counters of the active year carried on, written in one transaction. No closing entries are posted and
// the old year stays open; balances of earlier years reach the new one through the balance reading, and
// open items live across years.

#include "platform/db/Database.h"

#include <QDate>
#include <QString>

#include <functional>

namespace yearend {

struct NewFinYear {
    int code = 0;
    int startMonth = 0, startYear = 0;
    int endMonth = 0, endYear = 0;  // 0: blank
    int periods = 0;
};

// The year after the active one, which must be the latest: it starts the day after the active year
// ends and runs twelve months unless its end is changed. Raises EMvException "Year-end can be done only
// in the last financial year" or "Failed to create financial year." (the active year has no end).
NewFinYear PrepareNewFinYear(DbConnection &db, int activeYear);

// Whole 30.4375-day months from the first day of the start month to the last day of the end month, plus
// one: a twelve-month year gives 12. Not positive when the end comes before the start.
int PeriodCount(int startMonth, int startYear, int endMonth, int endYear);
// The checks of the ending fields, raising InitError with the message: blank ending month or year, a
// month outside 1..12, a year below 1000 or an ending year before the start year, no period at all.
void CheckNewFinYear(const NewFinYear &year);
// "Jan - 2025 - Dec - 2025".
QString NewFinYearText(const NewFinYear &year);

// Writes the year (STATUS "O"), its periods (an existing period row of the year is rewritten), and the
// counters: each counter of the active year (codes other than 0) carried on with its numbers, every other
// transaction kind starting at 0. One transaction: on any failure nothing is written and EMvException
// "Error: <message>" is raised. log receives each step.
void SaveYearEnd(DbConnection &db, int activeYear, const NewFinYear &year,
                 const std::function<void(const QString &)> &log = {});

}  // namespace yearend
