#pragma once
// The daily timesheet (TE_TimesheetForm's rules, without its widgets): per department and day one row per
// timesheet employee in the timesheet database, with up to four work segments, the day's status and the
// scheduled, actual, overtime and leave hours computed from them. Durations are kept as times of day.
// Main thread only.

#include "E_Common.h"
#include "shell/core/DataChain.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QTime>

// A time of day as a duration in seconds (null: 0), and back (0 or less: null).
int SecondsOf(const QTime &t);
QTime DurationTime(int seconds);

// What the hours of a row are computed from.
struct TTimesheetTimes {
    QTime in[4], out[4];
    QTime break1From, break1To, break2From, break2To;
};

// The computed columns of a row; a null time is a cleared column, a null leaveDays an empty one.
struct TTimesheetHours {
    QTime normal, total, overtime, leave;
    QVariant leaveDays;
};

// scheduledSeconds is the day's schedule (-1: on unpaid leave, nothing computed); rowPaidLeave the row's
// PAID_LEAVE; leaveId the row's status and statusPaidLeave that status's PAID_LEAVE (-1 when present).
TTimesheetHours ComputeTimesheetHours(const TTimesheetTimes &times, int scheduledSeconds, int rowPaidLeave,
                                      int leaveId, int statusPaidLeave);
// LEAVE_DAYS from the hours: leave over schedule when both are above 0; else 1 for a status that is not
// a paid leave; else empty.
QVariant TimesheetLeaveDays(const QTime &normal, const QTime &leave, int leaveId, int statusPaidLeave);

// The day's schedule of the employee in seconds: the settings' hours, the weekday's working time, 0 on a
// holiday; an unpaid leave entry covering the date gives -1; an employee's own schedule covering the
// date wins.
int ScheduledSeconds(DbTransaction &tr, const QString &acCode, const QDate &date);

class TE_TimesheetData {
public:
    TE_TimesheetData();
    TE_TimesheetData(const TE_TimesheetData &) = delete;
    TE_TimesheetData &operator=(const TE_TimesheetData &) = delete;

    DataChain Day;  // E_TIMESHEET rows of the date and department (timesheet database)
    DataSet &cdsDay = Day.cds;
    DataChain DepartmentsL, EmployeesL, StatusL, SitesL, LocationsL, JobsL;
    QList<TPayPeriod> Periods;
    TPayPeriod Month;
    QDate Date;
    QString DeptCode;

    void Open();  // the lists, the periods and the month of the working date
    void Close();
    void SetMonth(const TPayPeriod &month);
    // The month's days that have rows for the department, ascending.
    QList<QDate> DatesWithRows();
    // Reads the day's rows, makes those of listed employees who have none (but not of one whose day is
    // entered under another department: one row per day and employee), deletes those of employees no
    // longer listed; the made and deleted rows stay pending until Save.
    void LoadDay(const QDate &date, const QString &deptCode);
    // Recomputes the current row from its times (while the calculation switch is on).
    void RecalcCurrent();
    // Writes every pending change of the day in one transaction; a refused row leaves them all pending.
    void Save();
    void Undo();
    // Deletes every row of the loaded day and department at once.
    void ClearDay();
    bool Calculating = true;

private:
    void initRules();
    int statusPaidLeave(int leaveId);
};

// The timesheet report of a date range: one row per day, employee and segment that carries a job and an
// out time (id, ts_date, job_no, job_description, deptcode, deptname, site_name, ac_code, empname,
// total_hrs, and the day's ot_hrs, leave_hrs, annual_leave and other_leave on the row of its first listed
// segment only), by day, job, employee and site; a job unknown to the job list leaves its row out.
void FillTimesheetReport(DataSet &rows, const QDate &from, const QDate &to);
