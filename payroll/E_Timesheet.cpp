/*
 * Prepares, calculates and stores one department's timesheet for one day, and fills the timesheet
 * report for a date range. Loading a day reads the stored rows, adds a row for each listed
 * employee who has none, and drops rows of employees not on the list. Each post passes through a
 * recalculation that finds the scheduled time and derives normal, total, overtime and leave hours
 * from it. The Calculating flag turns these reactions off while new rows are being filled.
 * Timesheet rows and payroll master data are read over separate connections, so names and
 * descriptions are matched in memory rather than joined in SQL.
 */
#include "E_Timesheet.h"

#include "E_Common.h"
#include "E_Masters.h"
#include "E_TimesheetDb.h"
#include "accounts/core/CodeLists.h"
#include "platform/data/Field.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/SessionState.h"

namespace {

const QString kDay = QStringLiteral(
    "select * from E_TIMESHEET where TS_DATE = :TS_DATE and DEPTCODE = :DEPTCODE order by AC_CODE");
const QString kDates = QStringLiteral(
    "select distinct TS_DATE from E_TIMESHEET where TS_DATE between :S and :E and DEPTCODE = :D order by 1");
// Only active employees flagged for timesheets who had joined by the day are listed. LoadDay uses
// this list both to add rows and to decide which to remove.
const QString kEmployeesL = QStringLiteral(
    "select AC_CODE, EMPNAME, ID, SITE_ID, LOC_ID, START_TIME, END_TIME, BREAK1_FROMTIME, BREAK1_TOTIME, "
    "BREAK2_FROMTIME, BREAK2_TOTIME from E_EMPMAS where DEPTCODE = :DEPTCODE and DOJ <= :TS_DATE and "
    "HAS_TIMESHEET = 1 and ISACTIVE = 1 order by EMPNAME");
// Adds a PRESENT entry with LEAVE_ID 0, so that a row without leave also finds a status. Its
// PAID_LEAVE of -1 is the same value statusPaidLeave gives for an unknown leave.
const QString kStatusL = QStringLiteral(
    "select cast(0 as integer) LEAVE_ID, cast('PRESENT' as varchar(20)) LEAVE_NAME, cast(-1 as smallint) "
    "PAID_LEAVE from RDB$DATABASE union all select LEAVE_ID, LEAVE_NAME, PAID_LEAVE from E_LEAVEMAS "
    "order by 1");
// The same JOB_NO may appear under several departments; the order puts the lowest DEPTCODE first.
const QString kJobsL = QStringLiteral(
    "select JOB_NO, JOB_DESCRIPTION, DEPTCODE, SITE_ID from JOB_DEPT order by JOB_NO, DEPTCODE");
const QString kSettingsHours = QStringLiteral("select first 1 NORMAL_HRS from E_SETTINGS");
const QString kWorkDay = QStringLiteral("select WORKTIME, WORKINGDAY from E_WORKDAYS where DAYID = :D");
const QString kHoliday = QStringLiteral("select count(*) from E_HOLIDAY where HOLIDAY_DATE = :D");
const QString kUnpaidLeave = QStringLiteral(
    "select count(*) from E_LEAVETRANS t join E_LEAVEMAS m on m.LEAVE_ID = t.LEAVE_ID where t.AC_CODE = :A "
    "and :D between t.FROM_DATE and t.TO_DATE and m.PAID_LEAVE = 0");
const QString kOwnSchedule = QStringLiteral(
    "select first 1 WORKTIME from E_EMPWORK where AC_CODE = :A and :D between FROMDATE and TODATE order by "
    "SLNO");
// The employees whose day is already entered under another department (the key is the day and the
// employee): they get no second row.
const QString kEnteredElsewhere =
    QStringLiteral("select AC_CODE from E_TIMESHEET where TS_DATE = :D and DEPTCODE is distinct from :DEPT");
// When leave entries overlap on the day, the one with the lowest TRAN_ID is taken.
const QString kLeaveOn = QStringLiteral(
    "select first 1 LEAVE_ID from E_LEAVETRANS where AC_CODE = :A and :D between FROM_DATE and TO_DATE "
    "order by TRAN_ID");

Field &F(DataSet &ds, const QString &name) {
    return ds.FieldByName(name);
}

// Turns a zero-based segment index into a column name: seg("TIME_IN", 0) gives "TIME_IN1".
QString seg(const char *name, int i) {
    return QLatin1String(name) + QString::number(i + 1);
}

}  // namespace

// An invalid time counts as zero, so a null column can go straight into sums. 08:30 gives 30600.
int SecondsOf(const QTime &t) {
    return t.isValid() ? QTime(0, 0).secsTo(t) : 0;
}

// Zero or less gives an invalid time, which RecalcCurrent stores as null rather than 00:00. The
// duration must stay below 24 hours, because addSecs wraps at midnight.
QTime DurationTime(int seconds) {
    return seconds > 0 ? QTime(0, 0).addSecs(seconds) : QTime();
}

// With both times present the result is their ratio: 4 hours of leave in an 8-hour day gives 0.5.
// Failing that, a leave whose status is not 1 counts as one full day, and an unknown status of -1
// falls under this too. Otherwise the result is null.
QVariant TimesheetLeaveDays(const QTime &normal, const QTime &leave, int leaveId, int statusPaidLeave) {
    const int n = SecondsOf(normal), l = SecondsOf(leave);
    if (n > 0 && l > 0)
        return double(l) / double(n);
    if (leaveId > 0 && statusPaidLeave != 1)
        return 1.0;
    return QVariant();
}

// Works from its arguments alone, without touching the database. For a schedule of 8 hours
// (28800), a segment 08:00 to 18:00 with a break 12:00 to 13:00 gives 36000 - 3600 = 32400, so
// total is 9 hours and overtime 1 hour. Ending at 16:00 gives 25200 instead, so 1 hour becomes
// leave.
TTimesheetHours ComputeTimesheetHours(const TTimesheetTimes &t, int scheduled, int rowPaidLeave, int leaveId,
                                      int statusPaidLeave) {
    TTimesheetHours h;
    // A schedule of -1 is ScheduledSeconds' mark for unpaid leave, and leaves normal hours
    // invalid. A schedule of 0, a day off, gives a valid 00:00, and any time worked then is all
    // overtime.
    if (scheduled != -1)
        h.normal = QTime(0, 0).addSecs(scheduled);
    if (scheduled != -1) {
        int total = 0;
        // A segment that lacks a time, or whose out is not later than its in, adds nothing.
        for (int i = 0; i < 4; ++i)
            if (t.in[i].isValid() && t.out[i].isValid() && t.out[i] > t.in[i])
                total += t.in[i].secsTo(t.out[i]);
        // A break counts only when it lies wholly inside a segment, touching neither end.
        const auto inside = [](const QTime &in, const QTime &out, const QTime &from, const QTime &to) {
            return in.isValid() && out.isValid() && from.isValid() && to.isValid() && in < from && to < out;
        };
        for (int i = 0; i < 4; ++i) {
            if (inside(t.in[i], t.out[i], t.break1From, t.break1To))
                total -= t.break1From.secsTo(t.break1To);
            if (inside(t.in[i], t.out[i], t.break2From, t.break2To))
                total -= t.break2From.secsTo(t.break2To);
        }
        h.total = DurationTime(total);
        // With nothing worked, the shortfall is not turned into leave hours; the day's leave then
        // rests on the leave type passed to TimesheetLeaveDays.
        if (total > 0) {
            if (total < scheduled)
                h.leave = DurationTime(scheduled - total);
            else if (total > scheduled)
                h.overtime = DurationTime(total - scheduled);
        }
    }
    // Comes after the shortfall calculation because it replaces that result: the whole normal time
    // becomes leave, whatever was worked. With normal hours above zero, the leave days below then
    // come to 1.0.
    if (rowPaidLeave == 2)
        h.leave = h.normal;
    h.leaveDays = TimesheetLeaveDays(h.normal, h.leave, leaveId, statusPaidLeave);
    return h;
}

// Returns the seconds the employee is due to work on the date, 0 for a day off, or -1 for unpaid
// leave. The sources apply in order: general hours, weekday, holiday, unpaid leave, own schedule.
// Callers must tell -1 apart from 0.
int ScheduledSeconds(DbTransaction &tr, const QString &acCode, const QDate &date) {
    int s = SecondsOf(QueryFirstValue(tr, kSettingsHours, {}).toTime());
    DbStatement day(tr, kWorkDay);
    // Qt numbers Monday 1 to Sunday 7, so Sunday gives 7 % 7 + 1 = 1 and Saturday 6 % 7 + 1 = 7.
    day.setParam(QStringLiteral("D"), date.dayOfWeek() % 7 + 1);  // 1 Sunday .. 7 Saturday
    day.execute();
    // A weekday without a row keeps the general hours; a row whose WORKINGDAY is not 1 makes it a
    // day off.
    if (day.next())
        s = day.value(1).toInt() == 1 ? SecondsOf(day.value(0).toTime()) : 0;
    if (QueryFirstValue(tr, kHoliday, {{QStringLiteral("D"), date}}).toInt() > 0)
        s = 0;
    // Returning here means that unpaid leave over a day off gives 0 rather than -1, and that an
    // employee's own schedule does not turn a day off into a working day.
    if (s <= 0)
        return s;
    const QVariantHash who{{QStringLiteral("A"), acCode}, {QStringLiteral("D"), date}};
    if (QueryFirstValue(tr, kUnpaidLeave, who).toInt() > 0)
        return -1;
    // A row with a null WORKTIME is passed over, and the general or weekday hours stand.
    const QVariant own = QueryFirstValue(tr, kOwnSchedule, who);
    if (own.isValid() && !own.isNull())
        return SecondsOf(own.toTime());
    return s;
}

// ---- the data module ------------------------------------------------------------------------------------

TE_TimesheetData::TE_TimesheetData()
    : Day(QStringLiteral("Timesheet"), kDay, UpdateMode::WhereKeyOnly),
      DepartmentsL(QStringLiteral("TsDepartmentsL"), DepartmentsByNameSql),
      EmployeesL(QStringLiteral("TsEmployeesL"), kEmployeesL),
      StatusL(QStringLiteral("TsStatusL"), kStatusL),
      SitesL(QStringLiteral("TsSitesL"), WorkSitesByNameSql),
      LocationsL(QStringLiteral("TsLocationsL"), WorkLocationsByNameSql),
      JobsL(QStringLiteral("TsJobsL"), kJobsL) {
    initRules();
}

// Gives -1 when the status list is closed, the leave is not in it or its PAID_LEAVE is null, so
// callers need no null test.
int TE_TimesheetData::statusPaidLeave(int leaveId) {
    const QVariant v = StatusL.cds.Active() ? StatusL.cds.Lookup(QStringLiteral("LEAVE_ID"), leaveId,
                                                                 QStringLiteral("PAID_LEAVE"))
                                            : QVariant();
    return v.isValid() && !v.isNull() ? v.toInt() : -1;
}

void TE_TimesheetData::initRules() {
    // The parameters are taken from Date and DeptCode at every opening. Whoever reopens Day,
    // including Save and ClearDay, therefore gets the current day, but both members must be set
    // before the opening.
    cdsDay.BeforeOpen = [this](DataSet &ds) {
        Day.sds.SetConnection(&TimesheetConnection());
        // The names come from the employee list; declared at the first opening, beside the day's columns.
        if (!ds.FindField(QStringLiteral("EMPNAME"))) {
            ds.AddLookupField(QStringLiteral("EMPNAME"), FieldType::String, 100, &EmployeesL.cds,
                              QStringLiteral("AC_CODE"), QStringLiteral("AC_CODE"),
                              QStringLiteral("EMPNAME"));
            ds.AddLookupField(QStringLiteral("ID"), FieldType::String, 15, &EmployeesL.cds,
                              QStringLiteral("AC_CODE"), QStringLiteral("AC_CODE"), QStringLiteral("ID"));
        }
        ds.SetParam(QStringLiteral("TS_DATE"), Date);
        ds.SetParam(QStringLiteral("DEPTCODE"), DeptCode);
    };
    // Each post recalculates, so the hours kept in a row match the times entered in it.
    cdsDay.BeforePost = [this](DataSet &) { RecalcCurrent(); };
    cdsDay.AfterOpen = [this](DataSet &ds) {
        // Follows a change of leave type made on the row. The LEAVE_DAYS set here is provisional,
        // as the recalculation before the post writes it again.
        F(ds, "LEAVE_ID").OnChange = [this](Field &f) {
            // While LoadDay fills a new row it sets PAID_LEAVE itself, so this handler must stay
            // out of the way.
            if (!Calculating)
                return;
            const QVariant pl =
                StatusL.cds.Lookup(QStringLiteral("LEAVE_ID"), f.Value(), QStringLiteral("PAID_LEAVE"));
            const bool known = pl.isValid() && !pl.isNull();
            F(cdsDay, "PAID_LEAVE").SetValue(known ? pl.toInt() : -1);
            F(cdsDay, "LEAVE_DAYS").SetValue(known ? 1.0 : 0.0);
        };
        for (int i = 0; i < 4; ++i) {
            // A job puts its site (and the site's location) on the segment.
            F(ds, seg("JOB_NO", i)).OnChange = [this, i](Field &f) {
                // Clearing the job leaves the segment's site and location as they were.
                if (!Calculating || f.AsString().isEmpty())
                    return;
                const QVariant site =
                    JobsL.cds.Lookup(QStringLiteral("JOB_NO"), f.Value(), QStringLiteral("SITE_ID"));
                if (!site.isValid() || site.isNull())
                    return;
                // The site is set even when no location is found for it; the old location then
                // stays.
                F(cdsDay, seg("SITE_ID", i)).SetValue(site);
                const QVariant loc =
                    SitesL.cds.Lookup(QStringLiteral("SITE_ID"), site, QStringLiteral("LOC_ID"));
                if (loc.isValid() && !loc.isNull())
                    F(cdsDay, seg("LOC_ID", i)).SetValue(loc);
            };
        }
    };
}

// Reads the current row's times, gets the schedule and writes the calculated hours back to the
// same row. It runs from BeforePost, so the values go in with the post already under way.
void TE_TimesheetData::RecalcCurrent() {
    if (!Calculating)
        return;
    TTimesheetTimes t;
    for (int i = 0; i < 4; ++i) {
        t.in[i] = F(cdsDay, seg("TIME_IN", i)).Value().toTime();
        t.out[i] = F(cdsDay, seg("TIME_OUT", i)).Value().toTime();
    }
    t.break1From = F(cdsDay, "BREAK1_FROMTIME").Value().toTime();
    t.break1To = F(cdsDay, "BREAK1_TOTIME").Value().toTime();
    t.break2From = F(cdsDay, "BREAK2_FROMTIME").Value().toTime();
    t.break2To = F(cdsDay, "BREAK2_TOTIME").Value().toTime();
    int scheduled = 0;
    {
        // The block ends the transaction as soon as the schedule is known, before the row's fields
        // are written.
        DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
        scheduled = ScheduledSeconds(tr, F(cdsDay, "AC_CODE").AsString(), F(cdsDay, "TS_DATE").AsDate());
    }
    const int leaveId = F(cdsDay, "LEAVE_ID").AsInteger();
    // The two paid-leave values have different jobs: the row's own PAID_LEAVE can turn the whole
    // day into leave, while the one from the status list only settles the leave days when there
    // are no hours to divide.
    const TTimesheetHours h = ComputeTimesheetHours(t, scheduled, F(cdsDay, "PAID_LEAVE").AsInteger(),
                                                    leaveId, statusPaidLeave(leaveId));
    // An invalid time is written as null, which clears a result left from an earlier calculation.
    const auto put = [this](const char *name, const QTime &v) {
        F(cdsDay, name).SetValue(v.isValid() ? QVariant(v) : QVariant());
    };
    put("NORMAL_HRS", h.normal);
    put("TOTAL_HRS", h.total);
    put("OT_HRS", h.overtime);
    put("LEAVE_HRS", h.leave);
    F(cdsDay, "LEAVE_DAYS").SetValue(h.leaveDays);
}

// Sets the starting department and month, but loads no day: that takes a later call of LoadDay.
// Calculating is switched on first so that edits are recalculated from the start.
void TE_TimesheetData::Open() {
    Calculating = true;
    Date = WorkingDate;
    for (DataChain *c : {&DepartmentsL, &StatusL, &SitesL, &LocationsL, &JobsL}) c->Reopen();
    // Without departments, DeptCode keeps the value it had.
    if (!DepartmentsL.cds.IsEmpty()) {
        DepartmentsL.cds.First();
        DeptCode = F(DepartmentsL.cds, "DEPTCODE").AsString();
    }
    Periods = PayPeriods(CurrentFinYrCode);
    const QDate first(WorkingDate.year(), WorkingDate.month(), 1);
    TPayPeriod chosen;
    for (const TPayPeriod &p : Periods)
        if (p.start == first)
            chosen = p;
    // When no period starts on the first of the working month, the nearest end of the list is
    // used. With periods from January to December 2024, a working date in March 2025 gives the
    // last one, and a date in 2023 the first. This relies on Periods running from earliest to
    // latest.
    if (!chosen.isValid() && !Periods.isEmpty())
        chosen = (first >= Periods.first().start) ? Periods.last() : Periods.first();
    SetMonth(chosen);
}

// Moves Date to the month's first day without reloading rows. An invalid month leaves Date alone,
// so after Open without periods it stays at the working date.
void TE_TimesheetData::SetMonth(const TPayPeriod &month) {
    Month = month;
    if (month.isValid())
        Date = month.start;
}

// Asks the database rather than the open day, so rows not yet saved do not make their date appear.
QList<QDate> TE_TimesheetData::DatesWithRows() {
    QList<QDate> dates;
    if (!Month.isValid())
        return dates;
    DbTransaction tr(TimesheetConnection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, kDates);
    st.setParam(QStringLiteral("S"), Month.start);
    st.setParam(QStringLiteral("E"), Month.end);
    st.setParam(QStringLiteral("D"), DeptCode);
    st.execute();
    while (st.next()) dates << st.value(0).toDate();
    return dates;
}

// Members are set first, then the lists are opened, then the day, because the opening of Day reads
// the members and its name lookups use the employee list. The status list must also be open before
// rows are added, since statusPaidLeave reads it.
void TE_TimesheetData::LoadDay(const QDate &date, const QString &deptCode) {
    Date = date;
    DeptCode = deptCode;
    for (DataChain *c : {&StatusL, &SitesL, &LocationsL, &JobsL}) c->Reopen();
    EmployeesL.cds.SetParam(QStringLiteral("DEPTCODE"), deptCode);
    EmployeesL.cds.SetParam(QStringLiteral("TS_DATE"), date);
    EmployeesL.Reopen();
    Day.Reopen();
    DataSet &emp = EmployeesL.cds;
    QSet<QString> elsewhere;
    {
        DbTransaction ts(TimesheetConnection(), {DbIsolation::ReadCommitted, true});
        DbStatement st(ts, kEnteredElsewhere);
        st.setParam(QStringLiteral("D"), date);
        st.setParam(QStringLiteral("DEPT"), deptCode);
        st.execute();
        while (st.next()) elsewhere.insert(st.value(0).toString());
    }
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    QSet<QString> listed;
    for (int r = 1; r <= emp.RecordCount(); ++r) {
        const auto value = [&](const char *name) { return emp.ValueAt(r, F(emp, name)); };
        const QString acCode = value("AC_CODE").toString();
        listed.insert(acCode);
        // An employee already in the day keeps the stored row unchanged, so only missing employees
        // get default values.
        if (elsewhere.contains(acCode) || cdsDay.Locate(QStringLiteral("AC_CODE"), acCode))
            continue;
        // Off while the defaults go in, so that setting LEAVE_ID does not trigger its change
        // handler. It must be on again before Post, or the new row would be stored without
        // calculated hours.
        Calculating = false;
        cdsDay.Append();
        F(cdsDay, "TS_DATE").SetAsDate(date);
        F(cdsDay, "AC_CODE").SetAsString(acCode);
        F(cdsDay, "DEPTCODE").SetAsString(deptCode);
        F(cdsDay, "SITE_ID1").SetValue(value("SITE_ID"));
        F(cdsDay, "LOC_ID1").SetValue(value("LOC_ID"));
        const QVariant leave =
            QueryFirstValue(tr, kLeaveOn, {{QStringLiteral("A"), acCode}, {QStringLiteral("D"), date}});
        const int leaveId = leave.isValid() && !leave.isNull() ? leave.toInt() : 0;
        F(cdsDay, "LEAVE_ID").SetAsInteger(leaveId);
        F(cdsDay, "PAID_LEAVE").SetAsInteger(leaveId == 0 ? -1 : statusPaidLeave(leaveId));
        // On a day off (0) or unpaid leave (-1) the times stay empty, so the usual start and end
        // do not count as work.
        if (ScheduledSeconds(tr, acCode, date) > 0) {
            if (!value("START_TIME").isNull())
                F(cdsDay, "TIME_IN1").SetValue(value("START_TIME"));
            if (!value("END_TIME").isNull())
                F(cdsDay, "TIME_OUT1").SetValue(value("END_TIME"));
        }
        for (const char *b : {"BREAK1", "BREAK2"}) {
            const QString from = QLatin1String(b) + QStringLiteral("_FROMTIME"),
                          to = QLatin1String(b) + QStringLiteral("_TOTIME");
            const QTime f = emp.ValueAt(r, F(emp, from)).toTime(), t = emp.ValueAt(r, F(emp, to)).toTime();
            // A break is copied only as a complete pair with the end after the start; otherwise
            // both columns stay empty.
            if (f.isValid() && t.isValid() && t > f) {
                F(cdsDay, from).SetValue(f);
                F(cdsDay, to).SetValue(t);
            }
        }
        F(cdsDay, "POSTED").SetAsInteger(0);
        Calculating = true;
        cdsDay.Post();  // recalculates
    }
    // Goes backwards because a deletion moves the later rows up; going forwards would skip the row
    // after each deleted one. An employee who has left the list, for example by being set
    // inactive, loses the row here.
    for (int r = cdsDay.RecordCount(); r >= 1; --r) {
        cdsDay.SetRecNo(r);
        if (!listed.contains(F(cdsDay, "AC_CODE").AsString()))
            cdsDay.Delete();
    }
    cdsDay.First();
}

// The reopening shows the rows as stored. It does not add missing employees, which only LoadDay
// does.
void TE_TimesheetData::Save() {
    WriteTogether({&cdsDay});
    Day.Reopen();
}

// The row being edited is cancelled first, then the changes already posted but not saved. That
// includes the rows LoadDay added and removed.
void TE_TimesheetData::Undo() {
    if (cdsDay.IsEditing())
        cdsDay.Cancel();
    cdsDay.CancelUpdates();
}

// Deletes the department's whole day in the database and commits at once, so Undo cannot bring it
// back. The reopening comes after the commit so that it reads the emptied day; LoadDay must run
// again to list the employees.
void TE_TimesheetData::ClearDay() {
    DbTransaction tr(TimesheetConnection());
    DbStatement st(tr, QStringLiteral("delete from E_TIMESHEET where TS_DATE = :D and DEPTCODE = :DEPT"));
    st.setParam(QStringLiteral("D"), Date);
    st.setParam(QStringLiteral("DEPT"), DeptCode);
    st.execute();
    tr.commit();
    Day.Reopen();
}

void TE_TimesheetData::Close() {
    for (DataChain *c : {&Day, &DepartmentsL, &EmployeesL, &StatusL, &SitesL, &LocationsL, &JobsL})
        if (c->cds.Active())
            c->cds.Close();
}

// ---- the timesheet report -------------------------------------------------------------------------------

void FillTimesheetReport(DataSet &rows, const QDate &from, const QDate &to) {
    // Collects the segments first, then sorts them, then writes them out, because the segment that
    // carries a day's overtime and leave is known only once all are read.
    if (rows.Active())
        rows.Close();
    // The fields are defined on the first call only. Their order must match the values given to
    // AppendRecord at the end.
    if (rows.FieldCount() == 0) {
        rows.FieldDefs() = {MakeFieldDef("id", FieldType::Integer),
                            MakeFieldDef("ts_date", FieldType::Date),
                            MakeFieldDef("job_no", FieldType::String, 15),
                            MakeFieldDef("job_description", FieldType::String, 50),
                            MakeFieldDef("deptcode", FieldType::String, 10),
                            MakeFieldDef("deptname", FieldType::String, 50),
                            MakeFieldDef("site_name", FieldType::String, 30),
                            MakeFieldDef("ac_code", FieldType::String, 8),
                            MakeFieldDef("empname", FieldType::String, 100),
                            MakeFieldDef("total_hrs", FieldType::Float),
                            MakeFieldDef("ot_hrs", FieldType::Float),
                            MakeFieldDef("leave_hrs", FieldType::Float),
                            MakeFieldDef("annual_leave", FieldType::Float),
                            MakeFieldDef("other_leave", FieldType::Float)};
    }
    rows.CreateDataSet();
    struct Job {
        QString description, dept, deptName;
    };
    QHash<QString, Job> jobs;
    QHash<QString, QString> employees, sites;
    {
        DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
        DbStatement j(
            tr, QStringLiteral("select j.JOB_NO, j.JOB_DESCRIPTION, j.DEPTCODE, d.DEPTNAME from JOB_DEPT j "
                               "join DEPT d on d.DEPTCODE = j.DEPTCODE order by j.JOB_NO, j.DEPTCODE"));
        j.execute();
        // Only the first row of each job number is kept, so a job shared by departments is
        // reported under the lowest DEPTCODE.
        while (j.next())
            if (!jobs.contains(j.value(0).toString()))
                jobs.insert(j.value(0).toString(),
                            {j.value(1).toString(), j.value(2).toString(), j.value(3).toString()});
        DbStatement e(tr, QStringLiteral("select AC_CODE, EMPNAME from E_EMPMAS"));
        e.execute();
        while (e.next()) employees.insert(e.value(0).toString(), e.value(1).toString());
        DbStatement s(tr, QStringLiteral("select SITE_ID, SITE_NAME from E_WORKSITE"));
        s.execute();
        while (s.next()) sites.insert(s.value(0).toString(), s.value(1).toString());
    }
    struct Row {
        QDate day;
        QString job, acCode, site;
        int segment;
        double total, ot, leave, annual, other;
    };
    QList<Row> found;
    DbTransaction ts(TimesheetConnection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(ts, QStringLiteral("select * from E_TIMESHEET where TS_DATE between :F and :T"));
    st.setParam(QStringLiteral("F"), from);
    st.setParam(QStringLiteral("T"), to);
    st.execute();
    while (st.next()) {
        // Converts a stored time to decimal hours: 07:30 is 27000 seconds, which gives 7.5.
        const auto hours = [&](const QString &name) { return SecondsOf(st.value(name).toTime()) / 3600.0; };
        const double days = st.value(QStringLiteral("LEAVE_DAYS")).toDouble();
        // LEAVE_ID 1 goes to annual_leave; any other value goes to other_leave.
        const bool annual = st.value(QStringLiteral("LEAVE_ID")).toInt() == 1;
        for (int i = 0; i < 4; ++i) {
            const QString job = st.value(seg("JOB_NO", i)).toString();
            const QTime in = st.value(seg("TIME_IN", i)).toTime(),
                        out = st.value(seg("TIME_OUT", i)).toTime();
            // A segment needs a job and an out time to be reported. One without an in time is
            // still listed, with 0 hours.
            if (job.isEmpty() || !out.isValid())
                continue;
            // The total is the segment's plain span from in to out, with breaks not taken off.
            // Overtime and leave are the whole day's figures, repeated here on every segment and
            // thinned out below.
            found << Row{st.value(QStringLiteral("TS_DATE")).toDate(),
                         job,
                         st.value(QStringLiteral("AC_CODE")).toString(),
                         st.value(seg("SITE_ID", i)).toString(),
                         i,
                         in.isValid() ? in.secsTo(out) / 3600.0 : 0.0,
                         hours(QStringLiteral("OT_HRS")),
                         hours(QStringLiteral("LEAVE_HRS")),
                         annual ? days : 0.0,
                         annual ? 0.0 : days};
        }
    }
    std::sort(found.begin(), found.end(), [&](const Row &a, const Row &b) {
        return std::tie(a.day, a.job, a.acCode, a.site) < std::tie(b.day, b.job, b.acCode, b.site);
    });
    // The day's overtime and leave go on its first listed segment only, so that the totals count them once.
    const auto dayOf = [](const Row &r) { return r.day.toString(Qt::ISODate) + r.acCode; };
    QHash<QString, int> firstSegment;
    // Segments with an unknown job are left out here because the loop below does not list them. If
    // segment 0 has an unknown job and segment 1 a known one, segment 1 carries the day's figures,
    // which would otherwise be lost.
    for (const Row &r : found)
        if (jobs.contains(r.job) && (!firstSegment.contains(dayOf(r)) || r.segment < firstSegment[dayOf(r)]))
            firstSegment[dayOf(r)] = r.segment;
    int id = 0;
    for (const Row &r : found) {
        const auto job = jobs.constFind(r.job);
        if (job == jobs.constEnd())
            continue;
        // Compared by segment number, not by position, because the rows are sorted by job: segment
        // 1 may well come before segment 0.
        const bool first = firstSegment.value(dayOf(r)) == r.segment;
        rows.AppendRecord({++id, r.day, r.job, job->description, job->dept, job->deptName,
                           sites.value(r.site), r.acCode, employees.value(r.acCode), r.total,
                           first ? r.ot : 0.0, first ? r.leave : 0.0, first ? r.annual : 0.0,
                           first ? r.other : 0.0});
    }
    rows.First();
}
