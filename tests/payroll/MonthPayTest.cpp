// The month's additions and deductions, and the timesheet turned into them: the entry screen's rules,
// the hours of a timesheet day, the overtime and leave deduction of a month, their posting and the pay
// run that applies them.
#include "PayrollFixture.h"

#include "payroll/E_AddDed.h"
#include "payroll/E_PayRun.h"
#include "payroll/E_Timesheet.h"
#include "payroll/E_TimesheetDb.h"
#include "payroll/E_TimesheetPost.h"
#include "platform/data/ExceptionText.h"
#include "platform/data/Field.h"
#include "platform/ui/MessageDlg.h"
#include "shell/core/Errors.h"

namespace {

// Text that is not a time gives an invalid QTime, and two invalid ones compare equal, so a case
// can also expect that no time was computed.
QTime t(const char *text) {
    return QTime::fromString(QLatin1String(text), QStringLiteral("hh:mm"));
}

TEST(TimesheetHours, SegmentsBreaksAndTheSchedule) {
    struct Case {
        const char *name;
        const char *in, *out, *breakFrom, *breakTo;
        int scheduledHours;  // -1: on unpaid leave
        int rowPaidLeave, leaveId, statusPaidLeave;
        const char *total, *overtime, *leave;
        double leaveDays;  // -1: empty
    };
    // From 08:00 to 17:00 is 9 hours, and a break inside takes off one. Against 8 scheduled hours
    // nothing is left over; against 9 one hour is missing, which is 1/9 of a leave day. If the
    // break is not taken off, the 9 hours give one of overtime over a schedule of 8.
    const std::vector<Case> cases = {
        {"break inside, on schedule", "08:00", "17:00", "12:00", "13:00", 8, -1, 0, -1, "08:00", "", "", -1},
        {"break inside, short of 9 hours", "08:00", "17:00", "12:00", "13:00", 9, -1, 0, -1, "08:00", "",
         "01:00", 1.0 / 9},
        {"break at the segment's start is not taken off", "08:00", "17:00", "08:00", "09:00", 8, -1, 0, -1,
         "09:00", "01:00", "", -1},
        {"unscheduled day: every hour is overtime", "08:00", "12:00", "", "", 0, -1, 0, -1, "04:00", "04:00",
         "", -1},
        {"unpaid leave: nothing computed, one leave day", "08:00", "17:00", "", "", -1, 0, 1, 0, "", "", "",
         1},
        {"a status of kind 2: the schedule is leave", "", "", "", "", 8, 2, 2, 2, "", "", "08:00", 1},
    };
    for (const Case &c : cases) {
        TTimesheetTimes times;
        times.in[0] = t(c.in);
        times.out[0] = t(c.out);
        times.break1From = t(c.breakFrom);
        times.break1To = t(c.breakTo);
        // The schedule is passed in seconds, so 8 hours become 28800, while -1 goes through
        // unscaled as the mark for unpaid leave.
        const int scheduled = c.scheduledHours < 0 ? -1 : c.scheduledHours * 3600;
        const TTimesheetHours h =
            ComputeTimesheetHours(times, scheduled, c.rowPaidLeave, c.leaveId, c.statusPaidLeave);
        EXPECT_EQ(h.total, t(c.total)) << c.name;
        EXPECT_EQ(h.overtime, t(c.overtime)) << c.name;
        EXPECT_EQ(h.leave, t(c.leave)) << c.name;
        if (c.leaveDays < 0)
            EXPECT_TRUE(h.leaveDays.isNull()) << c.name;
        else
            EXPECT_DOUBLE_EQ(h.leaveDays.toDouble(), c.leaveDays) << c.name;
        // Normal hours are missing just for unpaid leave. An unscheduled day, with 0 hours, still
        // gets a valid value.
        EXPECT_EQ(h.normal.isValid(), scheduled != -1) << c.name;
    }
}

TEST(TimesheetAmounts, OvertimeAndLeaveDeduction) {
    TTimesheetMonth m;
    m.basic = Currency(3000);
    m.otPercent = 1.25;
    m.otHours = 10;
    EXPECT_EQ(TimesheetAmounts(m).overtime, Currency::fromDouble(156.25));  // 3000 / 30 / 8 x 10 x 1.25
    // The factor multiplies the whole amount, so at 0 nothing is paid although the 10 hours are
    // still there.
    m.otPercent = 0;
    EXPECT_EQ(TimesheetAmounts(m).overtime, Currency());
    TTimesheetMonth leave;
    leave.basic = Currency(3100);
    leave.allowance = Currency(900);
    leave.annualLeave = 2;
    leave.daysInMonth = 31;
    EXPECT_EQ(TimesheetAmounts(leave).leaveDeduction, Currency::fromDouble(258.06));  // 4000 / 31 x 2
    leave.otherLeave = 1;  // other leave counts the basic pay only
    // The extra day costs 3100 / 31 = 100, without the allowance of 900, which makes 358.06
    // together with the two days of annual leave.
    EXPECT_EQ(TimesheetAmounts(leave).leaveDeduction, Currency::fromDouble(258.06 + 100));
}

class MonthPayTest : public PayrollTest {
protected:
    TPayPeriod period(int number) {
        for (const TPayPeriod &p : PayPeriods(1))
            if (p.period == number)
                return p;
        // An unknown number gives an empty period and no failure here, so a wrong number shows up
        // only in the checks of the test that asked for it.
        return {};
    }
};

}  // namespace

TEST_F(MonthPayTest, AdditionsAndDeductionsOfAMonth) {
    addEmployee("1205A001", "ALICE", "ADM", QDate(2025, 6, 1));
    addEmployee("1205A003", "FRANK", "ADM", QDate(2026, 3, 10));  // joins on the 10th
    TE_AddDedData data;
    data.SetMonth(period(3));
    EXPECT_TRUE(data.Editable);  // no pay-run header yet
    // Only ALICE is offered: FRANK joins during March, after the month has begun.
    EXPECT_EQ(data.EmployeesL.cds.RecordCount(), 1);
    EXPECT_EQ(data.PayItemsL.cds.RecordCount(), 3);  // leave deduction, incentives, overtime pay

    // Collects the messages shown from here on; the last check of the test requires that there
    // were none, so refusals must come as exceptions.
    ScopedMessageAnswerer messages;
    data.Add();
    data.cdsRows.FieldByName("AC_CODE").SetAsString("1205A001");
    data.cdsRows.FieldByName("PAYMENTID").SetAsInteger(5);
    data.cdsRows.FieldByName("AMOUNT").SetAsFloat(200);
    data.cdsRows.Post();
    data.Add();  // the same item twice is two lines
    data.cdsRows.FieldByName("AC_CODE").SetAsString("1205A001");
    data.cdsRows.FieldByName("PAYMENTID").SetAsInteger(5);
    data.cdsRows.FieldByName("AMOUNT").SetAsFloat(50);
    data.cdsRows.Post();
    data.Add();  // no amount: refused, naming it, and kept until given up
    data.cdsRows.FieldByName("AC_CODE").SetAsString("1205A001");
    data.cdsRows.FieldByName("PAYMENTID").SetAsInteger(3);
    try {
        data.Save();
        ADD_FAILURE() << "a line without an amount was taken";
    } catch (const std::exception &e) {
        EXPECT_TRUE(exceptionText(e).contains("Amount")) << exceptionText(e).toStdString();
    }
    EXPECT_TRUE(data.cdsRows.IsEditing());
    // Posting a row keeps it in the dataset only, and Save writes the lines together: the one
    // without an amount holds back the two good ones as well.
    EXPECT_EQ(count("select count(*) from E_PAYTRANS where FIN_YR_CODE = 1 and PERIOD = 3"), 0);
    // Gives up just the line being edited; the two posted before it remain and are written by the
    // next Save.
    data.cdsRows.Cancel();
    data.Save();
    EXPECT_EQ(count("select count(*) from E_PAYTRANS where FIN_YR_CODE = 1 and PERIOD = 3"), 2);
    // Only the code was entered, so the name has been filled in from the employee.
    EXPECT_EQ(data.cdsRows.FieldByName("EMPNAME").AsString(), "ALICE");

    data.Add();
    data.cdsRows.FieldByName("AC_CODE").SetAsString("1205A001");
    data.cdsRows.FieldByName("PAYMENTID").SetAsInteger(3);
    data.cdsRows.FieldByName("AMOUNT").SetAsFloat(10);
    data.cdsRows.Post();
    // Undo drops lines that were posted but not yet saved, which brings the list back to the two
    // in the table.
    data.Undo();
    EXPECT_EQ(data.cdsRows.RecordCount(), 2);
    data.cdsRows.First();
    // Unlike an added line, a deletion reaches the table without a call to Save.
    data.DeleteCurrent();
    EXPECT_EQ(count("select count(*) from E_PAYTRANS"), 1);

    // The next month offers the employee who joined on the 10th; a closed month is read-only.
    data.SetMonth(period(4));
    EXPECT_EQ(data.EmployeesL.cds.RecordCount(), 2);
    exec("insert into E_PAYHDR (FIN_YR_CODE, PERIOD, ISCLOSED) values (1, 3, 1)");
    // The header was inserted behind the object's back, so the month is set again to make it read
    // the closed flag.
    data.SetMonth(period(3));
    EXPECT_FALSE(data.Editable);
    EXPECT_THROW(data.Add(), InitError);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join('|').toStdString();
}

TEST_F(MonthPayTest, TimesheetOvertimeAndLeavePostedAndAppliedByThePayRun) {
    CloseTimesheetConnection();  // another test's company may have left its own attached
    CreateTimesheetDatabase();
    addEmployee("1205A001", "ALICE", "ADM", QDate(2025, 6, 1));
    addFixedPay("1205A001", 1, 3000);
    // No condition is needed, as ALICE is the only employee. The factor 1.25 is the one used in
    // the overtime amount below.
    exec("update E_EMPMAS set HAS_TIMESHEET = 1, OT_PERCENT = 1.25");
    exec("update E_SETTINGS set OT_PAYMENTID = 6, LEAVE_PAYMENTID = 3, TIMESHEET_ENABLED = 1");
    // Two days of March: 10 hours of overtime on one, annual leave on the other (1 leave day each).
    {
        DbTransaction tr(TimesheetConnection());
        DbStatement st(
            tr, QStringLiteral("insert into E_TIMESHEET (TS_DATE, AC_CODE, DEPTCODE, TOTAL_HRS, OT_HRS, "
                               "LEAVE_HRS, LEAVE_ID, PAID_LEAVE, LEAVE_DAYS, POSTED) values (:D, "
                               "'1205A001', 'ADM', :T, :O, :L, :K, :P, :N, 0)"));
        // One statement serves every row, so each call sets all seven parameters and leaves
        // nothing over from the row before. A null text is stored as a null time, and the
        // paid-leave flag is 0 for a leave day and -1 for a day without leave.
        const auto row = [&](const QDate &d, const char *total, const char *ot, const char *leave, int kind,
                             const QVariant &days) {
            st.setParam(QStringLiteral("D"), d);
            st.setParam(QStringLiteral("T"), total ? QVariant(t(total)) : QVariant());
            st.setParam(QStringLiteral("O"), ot ? QVariant(t(ot)) : QVariant());
            st.setParam(QStringLiteral("L"), leave ? QVariant(t(leave)) : QVariant());
            st.setParam(QStringLiteral("K"), kind);
            st.setParam(QStringLiteral("P"), kind ? 0 : -1);
            st.setParam(QStringLiteral("N"), days);
            st.execute();
        };
        row(QDate(2026, 3, 2), "18:00", "10:00", nullptr, 0, QVariant());
        // This row and the next are one leave day each, which gives the 2 days in the deduction
        // expected below.
        row(QDate(2026, 3, 3), nullptr, nullptr, "08:00", 1, 1.0);
        row(QDate(2026, 3, 4), nullptr, nullptr, "08:00", 1, 1.0);
        // The rows have to be committed before the posting object reads the month.
        tr.commit();
    }
    TE_TimesheetPostData post;
    post.SetMonth(period(3));
    ASSERT_TRUE(post.CanPost);
    // Process works out the amounts into Summary, and Post then writes them as month lines marked
    // TSPOSTING = 1.
    post.Process();
    ASSERT_EQ(post.Summary.RecordCount(), 1);
    // 3000 / 30 / 8 is 12.50 an hour, and 10 hours at 1.25 make 156.25. Overtime divides by a
    // fixed 30 days, whereas the leave deduction uses the 31 days of March.
    EXPECT_EQ(post.Summary.FieldByName("OT_AMT").AsCurrency(), Currency::fromDouble(156.25));
    EXPECT_EQ(post.Summary.FieldByName("DED_AMT").AsCurrency(),
              Currency::fromDouble(193.55));  // 3000 / 31 x 2
    EXPECT_DOUBLE_EQ(post.Summary.FieldByName("OT_HRS").AsFloat(), 10);
    post.Post();
    post.Post();  // again: the earlier posting is replaced
    // Two lines after two postings, not four: one for overtime and one for leave.
    EXPECT_EQ(count("select count(*) from E_PAYTRANS where TSPOSTING = 1"), 2);
    EXPECT_EQ(
        scalar("select list(PAYMENTID || ':' || NARRATION || ':' || cast(AMOUNT as numeric(15, 2)), ',') "
               "from (select * from E_PAYTRANS order by PAYMENTID)")
            .toString(),
        "3:Leave Deduction:193.55,6:Overtime:156.25");

    // The pay run of the month applies them: 3000 + 156.25 - 193.55.
    TE_PayRunData run;
    run.LoadPeriods();
    run.SetMonth(period(3));
    ScopedMessageAnswerer messages;
    ASSERT_TRUE(run.Generate()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(run.NetPayOf("1205A001"), Currency::fromDouble(2962.70));
    // Both amounts appear as payslip lines of their own, besides being counted in the net pay.
    EXPECT_EQ(count("select count(*) from E_PAYSLIP where PAYMENTID in (3, 6)"), 2);

    // Settings without the pay item of an amount to post: refused by name, the earlier posting kept.
    struct Case {
        const char *settings;
        const char *message;
    };
    // An id of 0, an id that no pay item has and a null are all refused, and the message names the
    // setting concerned.
    for (const Case &c :
         {Case{"OT_PAYMENTID = 0", "Overtime Payment"}, Case{"OT_PAYMENTID = 999", "Overtime Payment"},
          Case{"LEAVE_PAYMENTID = null", "Leave Deduction"}}) {
        // Both settings are put right first, so that each case breaks just one and the case before
        // it leaves no trace.
        exec("update E_SETTINGS set OT_PAYMENTID = 6, LEAVE_PAYMENTID = 3");
        exec(QStringLiteral("update E_SETTINGS set %1").arg(QLatin1String(c.settings)));
        try {
            // The amounts processed earlier are still held, and Post looks at the settings as they
            // are now, so neither SetMonth nor Process is called again.
            post.Post();
            ADD_FAILURE() << c.settings << ": posted";
        } catch (const InitError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Choose the \"%1\" pay item in the payroll settings before "
                                                  "posting the timesheet.")
                                       .arg(QLatin1String(c.message)));
        }
        // A refused posting must not have removed the earlier lines, so both are still there.
        EXPECT_EQ(count("select count(*) from E_PAYTRANS where TSPOSTING = 1 and PAYMENTID in (3, 6)"), 2)
            << c.settings;
    }
    // This fixture has no TearDown of its own, so the test closes the connection itself. A failed
    // ASSERT returns before reaching this line, which is why the test also closes it at the start.
    CloseTimesheetConnection();
}
