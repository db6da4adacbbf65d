// The daily timesheet of a department: the rows made for the employees who keep one, with their times,
// status and hours from the schedule and the leave entries, written together, and taken away again when
// an employee no longer belongs to the day.
#include "PayrollFixture.h"

#include "payroll/E_Timesheet.h"
#include "payroll/E_TimesheetDb.h"
#include "platform/data/Field.h"

namespace {

class TimesheetTest : public PayrollTest {
protected:
    void SetUp() override {
        PayrollTest::SetUp();
        if (HasFatalFailure())
            return;
        CloseTimesheetConnection();  // another test's company may have left its own attached
        CreateTimesheetDatabase();
        exec("update E_SETTINGS set TIMESHEET_ENABLED = 1, NORMAL_HRS = '08:00'");
    }
    void TearDown() override {
        CloseTimesheetConnection();
        PayrollTest::TearDown();
    }
    void timesheetEmployee(const char *code, const char *name, const QDate &joined) {
        addEmployee(QLatin1String(code), QLatin1String(name), QStringLiteral("ADM"), joined);
        exec(
            "update E_EMPMAS set HAS_TIMESHEET = 1, START_TIME = '08:00', END_TIME = '17:00', "
            "BREAK1_FROMTIME = '12:00', BREAK1_TOTIME = '13:00' where AC_CODE = :A",
            {{"A", QLatin1String(code)}});
    }
    // The day's rows as "EMPNAME STATUS IN-OUT scheduled/actual/overtime/leave days".
    static QStringList day(DataSet &ds) {
        const auto time = [&](const char *name) {
            const Field &f = ds.FieldByName(QLatin1String(name));
            return f.IsNull() ? QStringLiteral("-") : f.Value().toTime().toString("hh:mm");
        };
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out << QStringLiteral("%1 %2 %3-%4 %5/%6/%7/%8 %9")
                       .arg(ds.FieldByName("EMPNAME").AsString(), ds.FieldByName("LEAVE_ID").AsString(),
                            time("TIME_IN1"), time("TIME_OUT1"), time("NORMAL_HRS"), time("TOTAL_HRS"),
                            time("OT_HRS"), time("LEAVE_HRS"))
                       .arg(ds.FieldByName("LEAVE_DAYS").IsNull() ? QStringLiteral("-")
                                                                  : ds.FieldByName("LEAVE_DAYS").AsString());
        out.sort();
        return out;
    }
    int stored() {
        DbTransaction tr(TimesheetConnection());
        DbStatement st(tr, "select count(*) from E_TIMESHEET");
        st.execute();
        return st.next() ? st.value(0).toInt() : -1;
    }
};

}  // namespace

TEST_F(TimesheetTest, ADayIsMadeFromTheScheduleAndTheLeaveEntries) {
    timesheetEmployee("1205A001", "ALICE", QDate(2025, 1, 1));
    timesheetEmployee("1205A002", "BOB", QDate(2025, 1, 1));
    timesheetEmployee("1205A003", "CAROL", QDate(2026, 3, 10));  // joins later
    addEmployee("1205A004", "DAVE", "ADM", QDate(2025, 1, 1));   // keeps no timesheet
    exec(
        "insert into E_LEAVETRANS (TRAN_ID, AC_CODE, LEAVE_ID, FROM_DATE, TO_DATE, POSTED) values (1, "
        "'1205A002', 1, '2026-03-02', '2026-03-03', 0)");  // annual leave, PAID_LEAVE 0
    exec("insert into E_HOLIDAY (HOLIDAY_DATE, HOLIDAY_NAME) values ('2026-03-04', 'Feast')");

    TE_TimesheetData data;
    data.Open();
    // Monday: Alice works her hours with the break inside; Bob's unpaid leave takes him off the schedule.
    data.LoadDay(QDate(2026, 3, 2), QStringLiteral("ADM"));
    EXPECT_EQ(day(data.cdsDay),
              (QStringList{"ALICE 0 08:00-17:00 08:00/08:00/-/- -", "BOB 1 --- -/-/-/- 1"}));
    EXPECT_EQ(data.cdsDay.ChangeCount(), 2);
    data.Save();
    EXPECT_EQ(stored(), 2);
    EXPECT_EQ(data.DatesWithRows(), QList<QDate>{QDate(2026, 3, 2)});

    // Saturday and a holiday: nothing scheduled, no times put in; hours entered are all overtime.
    for (const QDate &d : {QDate(2026, 3, 7), QDate(2026, 3, 4)}) {
        data.LoadDay(d, QStringLiteral("ADM"));
        ASSERT_TRUE(data.cdsDay.Locate(QStringLiteral("AC_CODE"), QStringLiteral("1205A001")));
        EXPECT_EQ(day(data.cdsDay).first(), "ALICE 0 --- 00:00/-/-/- -") << d.toString().toStdString();
        data.cdsDay.Locate(QStringLiteral("AC_CODE"), QStringLiteral("1205A001"));
        data.cdsDay.Edit();
        data.cdsDay.FieldByName("TIME_IN1").SetValue(QTime(9, 0));
        data.cdsDay.FieldByName("TIME_OUT1").SetValue(QTime(12, 30));
        data.cdsDay.Post();
        EXPECT_EQ(data.cdsDay.FieldByName("OT_HRS").Value().toTime(), QTime(3, 30));
        data.Undo();
    }
    EXPECT_EQ(stored(), 2);

    // Once Bob leaves the timesheet, reloading Monday takes his row away at the next save.
    exec("update E_EMPMAS set HAS_TIMESHEET = 0 where AC_CODE = '1205A002'");
    data.LoadDay(QDate(2026, 3, 2), QStringLiteral("ADM"));
    EXPECT_EQ(data.cdsDay.RecordCount(), 1);
    data.Save();
    EXPECT_EQ(stored(), 1);
    // Carol has a row from the day she joined.
    data.LoadDay(QDate(2026, 3, 10), QStringLiteral("ADM"));
    EXPECT_EQ(day(data.cdsDay), (QStringList{"ALICE 0 08:00-17:00 08:00/08:00/-/- -",
                                             "CAROL 0 08:00-17:00 08:00/08:00/-/- -"}));
}

// An employee moved to another department keeps the day entered under the old one: the new department's
// day makes no second row of that day for him (the save went to the database's duplicate key, and held
// every other row of the day with it), and his later days are the new department's.
TEST_F(TimesheetTest, AnEmployeeMovedToAnotherDepartmentKeepsTheDayEnteredBefore) {
    timesheetEmployee("1205A001", "ALICE", QDate(2025, 1, 1));
    timesheetEmployee("1205A002", "BOB", QDate(2025, 1, 1));
    exec("update E_EMPMAS set DEPTCODE = 'OPS' where AC_CODE = '1205A002'");
    TE_TimesheetData data;
    data.Open();
    data.LoadDay(QDate(2026, 3, 2), QStringLiteral("ADM"));
    data.Save();
    exec("update E_EMPMAS set DEPTCODE = 'OPS' where AC_CODE = '1205A001'");

    data.LoadDay(QDate(2026, 3, 2), QStringLiteral("OPS"));
    EXPECT_EQ(day(data.cdsDay), QStringList{"BOB 0 08:00-17:00 08:00/08:00/-/- -"});
    EXPECT_NO_THROW(data.Save());
    const auto departmentOf = [](const char *acCode, const char *date) {
        DbTransaction tr(TimesheetConnection());
        DbStatement st(tr, "select DEPTCODE from E_TIMESHEET where AC_CODE = :A and TS_DATE = :D");
        st.setParam("A", QLatin1String(acCode));
        st.setParam("D", QDate::fromString(QLatin1String(date), Qt::ISODate));
        st.execute();
        return st.next() ? st.value(0).toString() : QString();
    };
    EXPECT_EQ(departmentOf("1205A001", "2026-03-02"), "ADM");
    EXPECT_EQ(departmentOf("1205A002", "2026-03-02"), "OPS");

    data.LoadDay(QDate(2026, 3, 3), QStringLiteral("OPS"));
    EXPECT_EQ(data.cdsDay.RecordCount(), 2);
    data.Save();
    EXPECT_EQ(departmentOf("1205A001", "2026-03-03"), "OPS");
}

// The report by job: one row per listed segment, the day's overtime and leave counted once, on the row of
// its first listed segment.
TEST_F(TimesheetTest, TheReportListsEachJobSegmentAndCountsTheDayOnce) {
    addEmployee("1205A001", "ALICE", "ADM", QDate(2025, 1, 1));
    exec("insert into E_WORKSITE (SITE_ID, SITE_NAME, ISACTIVE) values (7, 'NORTH YARD', 1)");
    for (const char *job :
         {"('ADM', 'J-1', 'Roof', 'O')", "('ADM', 'J-2', 'Walls', 'O')", "('GONE', 'J-9', 'Lost', 'O')"})
        exec(QStringLiteral("insert into JOB_DEPT (DEPTCODE, JOB_NO, JOB_DESCRIPTION, STATUS) values %1")
                 .arg(QLatin1String(job)));
    {
        DbTransaction tr(TimesheetConnection());
        for (const char *sql :
             {// Two job segments and a third without its out time; 1 hour overtime, 30 minutes of leave.
              "insert into E_TIMESHEET (TS_DATE, AC_CODE, DEPTCODE, SITE_ID1, JOB_NO1, TIME_IN1, TIME_OUT1, "
              "JOB_NO2, TIME_IN2, TIME_OUT2, JOB_NO3, TIME_IN3, OT_HRS, LEAVE_HRS, LEAVE_ID, LEAVE_DAYS, "
              "POSTED) "
              "values ('2026-03-02', '1205A001', 'ADM', 7, 'J-2', '08:00', '12:00', 'J-1', '13:00', '18:30', "
              "'J-1', '19:00', '01:00', '00:30', 1, 0.5, 0)",
              // The first segment's job has no department: the day's figures go with the second.
              "insert into E_TIMESHEET (TS_DATE, AC_CODE, DEPTCODE, JOB_NO1, TIME_IN1, TIME_OUT1, JOB_NO2, "
              "TIME_IN2, TIME_OUT2, OT_HRS, LEAVE_ID, LEAVE_DAYS, POSTED) values ('2026-03-03', '1205A001', "
              "'ADM', 'J-9', '08:00', '10:00', 'J-2', '10:00', '12:00', '02:00', 2, 0.25, 0)",
              // Outside the range.
              "insert into E_TIMESHEET (TS_DATE, AC_CODE, DEPTCODE, JOB_NO1, TIME_IN1, TIME_OUT1, POSTED) "
              "values ('2026-04-01', '1205A001', 'ADM', 'J-1', '08:00', '09:00', 0)"}) {
            DbStatement st(tr, QLatin1String(sql));
            st.execute();
        }
        tr.commit();
    }
    DataSet rows;
    FillTimesheetReport(rows, QDate(2026, 3, 1), QDate(2026, 3, 31));
    QStringList got;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        QStringList r{rows.FieldByName("ts_date").AsDate().toString(Qt::ISODate)};
        for (const char *f : {"job_no", "deptname", "site_name", "empname"})
            r << rows.FieldByName(QLatin1String(f)).AsString();
        for (const char *f : {"total_hrs", "ot_hrs", "leave_hrs", "annual_leave", "other_leave"})
            r << QString::number(rows.FieldByName(QLatin1String(f)).AsFloat());
        got << r.join(' ');
    }
    EXPECT_EQ(got, (QStringList{"2026-03-02 J-1 ADMINISTRATION  ALICE 5.5 0 0 0 0",
                                "2026-03-02 J-2 ADMINISTRATION NORTH YARD ALICE 4 1 0.5 0.5 0",
                                "2026-03-03 J-2 ADMINISTRATION  ALICE 2 2 0 0 0.25"}));
}
