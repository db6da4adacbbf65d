// The payroll masters and settings: new rows' defaults and keys, the pay items' order, deletes of rows in
// use, the site's jobs, the settings row made when missing, the holidays of the year and the timesheet
// database made when timesheets are switched on.
#include "PayrollFixture.h"

#include "payroll/E_Masters.h"
#include "payroll/E_TimesheetDb.h"
#include "platform/data/Field.h"
#include "shell/core/Errors.h"
#include "tests/support/CompanyDb.h"

#include <QFile>

namespace {
class MastersTest : public PayrollTest {
protected:
    TE_MastersData data;
    // The timesheet connection is reached through free functions and is not part of the fixture,
    // so it would outlive the test. It is closed before the base class tears down, also after
    // tests that never opened it.
    void TearDown() override {
        CloseTimesheetConnection();
        PayrollTest::TearDown();
    }
};
}  // namespace

TEST_F(MastersTest, ANewPayItemAndTheListsOrder) {
    DataSet &p = data.cdsPayments;
    data.Payments.Reopen();
    p.Append();
    EXPECT_EQ(p.FieldByName("PAYTYPE").AsString(), "1");
    EXPECT_EQ(p.FieldByName("BASICPAY").AsInteger(), 0);
    EXPECT_EQ(p.FieldByName("AC_CODE").AsString(), "51010001");
    const int id = p.FieldByName("PAYMENTID").AsInteger();
    // A new item takes its own id as its display order, which puts it at the end of the list; the
    // moves below start from there.
    EXPECT_EQ(p.FieldByName("DISPLAY_ORDER").AsInteger(), id);
    // Without a description the save is refused, but the new row stays open: the next lines fill
    // in that same row and it keeps its id.
    EXPECT_THROW(data.SavePayment(), InitError);
    p.FieldByName("PAYMENTDESC").SetAsString("Transport");
    p.FieldByName("PAYMENTCODE").SetAsString("tr");
    data.SavePayment();
    p.Last();
    EXPECT_EQ(p.FieldByName("PAYMENTCODE").AsString(), "TR");
    EXPECT_EQ(p.FieldByName("PAYMENTID").AsInteger(), id);

    // Up moves it one place; Down on the last and Up on the first change nothing.
    data.MovePayment(+1);
    // The new item is already last, so a move down must leave the cursor on the last record.
    EXPECT_EQ(p.RecNo(), p.RecordCount());
    data.MovePayment(-1);
    // The highest order now belongs to item 6, the former neighbour, so the swap has reached the
    // table and not just the open list. The cursor follows the moved item to the last place but
    // one.
    EXPECT_EQ(scalar("select first 1 PAYMENTID from E_PAYMENTS order by DISPLAY_ORDER desc").toInt(), 6);
    EXPECT_EQ(p.FieldByName("PAYMENTID").AsInteger(), id);
    EXPECT_EQ(p.RecNo(), p.RecordCount() - 1);
    p.First();
    // The inner select sorts first, so the joined ids show the whole order as one string to
    // compare before and after the move.
    const QString first =
        scalar("select list(PAYMENTID) from (select PAYMENTID from E_PAYMENTS order by DISPLAY_ORDER)")
            .toString();
    data.MovePayment(-1);
    EXPECT_EQ(scalar("select list(PAYMENTID) from (select PAYMENTID from E_PAYMENTS order by DISPLAY_ORDER)")
                  .toString(),
              first);
}

TEST_F(MastersTest, RowsInUseAreNotDeleted) {
    addEmployee("1205A001", "ALICE", "ADM", QDate(2025, 1, 1));
    addFixedPay("1205A001", 2, 100);
    addMonthPay("1205A001", 5, 40, "Bonus");
    // This payslip line puts pay item 3 and position 1 in use. The fixed pay above does so for
    // item 2, the month's pay for item 5, and the document below for kind PP, so each way of being
    // in use has a case.
    exec(
        "insert into E_PAYSLIP (FIN_YR_CODE, PERIOD, SLNO, AC_CODE, POSITIONID, PAYMENTID, NARRATION, "
        "AMOUNT, PAYTYPE, BASICPAY) values (1, 2, 1, '1205A001', 1, 3, 'Leave', -10, 'Deductions', 0)");
    exec(
        "insert into E_EMPDOCS (AC_CODE, SERIAL_NO, DOC_CODE, DOC_NO, ISACTIVE) values ('1205A001', 1, 'PP', "
        "'X', 1)");
    struct Case {
        DataChain *chain;
        const char *key;
        QVariant inUse, unused;
    };
    for (const Case &c : {Case{&data.Positions, "POSITIONID", 1, 2}, Case{&data.Payments, "PAYMENTID", 2, 6},
                          Case{&data.Payments, "PAYMENTID", 5, 4}, Case{&data.Payments, "PAYMENTID", 3, 1},
                          Case{&data.DocumentKinds, "DOC_CODE", "PP", "RES"}}) {
        c.chain->Reopen();
        // Stops the test if the row is not found, since the delete would otherwise act on whatever
        // row is current.
        ASSERT_TRUE(c.chain->cds.Locate(QLatin1String(c.key), c.inUse));
        try {
            c.chain->cds.Delete();
            ADD_FAILURE() << c.key;
        } catch (const InitError &e) {
            EXPECT_EQ(e.message(), "Cannot Delete! \rAlready some transaction exists.");
        }
        ASSERT_TRUE(c.chain->cds.Locate(QLatin1String(c.key), c.unused));
        // The count is taken anew for each case because the pay items come up three times and lose
        // a row each time. Reopening before the second count shows that the delete reached the
        // database.
        const int before = c.chain->cds.RecordCount();
        c.chain->cds.Delete();
        c.chain->Reopen();
        EXPECT_EQ(c.chain->cds.RecordCount(), before - 1) << c.key;
    }
}

TEST_F(MastersTest, ASitesJobsAreWrittenAtOnce) {
    exec(
        "insert into JOB_DEPT (DEPTCODE, JOB_NO, JOB_DESCRIPTION, STATUS) values ('ADM', 'J-100', 'Tower', "
        "'O')");
    data.WorkLocations.Reopen();
    data.fdqWorkLocations.Append();
    EXPECT_EQ(data.fdqWorkLocations.FieldByName("ISACTIVE").AsInteger(), 1);
    EXPECT_THROW(data.SaveWorkLocation(), InitError);
    data.fdqWorkLocations.FieldByName("LOC_NAME").SetAsString("north yard");
    data.SaveWorkLocation();
    // The query has no condition, so it gives the right id only while this is the sole work
    // location.
    const int loc = scalar("select LOC_ID from E_WORKLOCATION").toInt();
    data.WorkSites.Reopen();
    data.fdqWorkSites.Append();
    data.fdqWorkSites.FieldByName("SITE_NAME").SetAsString("harbour");
    data.fdqWorkSites.FieldByName("LOC_ID").SetAsInteger(loc);
    // The job goes onto the site before the site itself is saved.
    data.SaveWorkSite();
    // Assigning writes to the job's row directly: the join below finds the site through SITE_ID
    // with no further save. The site's name comes back in capitals although it was typed in small
    // letters.
    data.AssignJob("J-100");
    EXPECT_EQ(
        scalar("select s.SITE_NAME from JOB_DEPT j join E_WORKSITE s on s.SITE_ID = j.SITE_ID").toString(),
        "HARBOUR");
    EXPECT_EQ(data.fdqSiteJobs.RecordCount(), 1);
    data.RemoveCurrentJob();
    EXPECT_EQ(count("select count(*) from JOB_DEPT where SITE_ID is not null"), 0);
}

TEST_F(MastersTest, SettingsRowHolidaysAndTheTimesheetDatabase) {
    // With the row gone, OpenSettings has to make one itself, including the default salary account
    // checked below.
    exec("delete from E_SETTINGS");
    exec("insert into E_HOLIDAY (HOLIDAY_DATE, HOLIDAY_NAME) values ('2025-12-25', 'Christmas 2025')");
    exec("insert into E_HOLIDAY (HOLIDAY_DATE, HOLIDAY_NAME) values ('2026-01-01', 'New Year')");
    // The range includes its first day: New Year 2026 is listed while Christmas 2025 falls
    // outside, which leaves one holiday.
    data.OpenSettings(QDate(2026, 1, 1), QDate(2026, 12, 31));
    EXPECT_EQ(count("select count(*) from E_SETTINGS"), 1);
    EXPECT_EQ(scalar("select SALARY_AC_CODE from E_SETTINGS").toString(), "52030001");
    EXPECT_EQ(data.cdsHolidays.RecordCount(), 1);
    EXPECT_EQ(data.cdsWorkDays.RecordCount(), 7);
    EXPECT_FALSE(data.SettingsEditing());
    data.EditSettings();
    data.fdqSettings.FieldByName("TIMESHEET_ENABLED").SetAsInteger(1);
    data.cdsHolidays.Append();
    // A date outside the open year is still saved, so the table then holds three holidays, yet
    // reopening 2026 lists one again.
    data.cdsHolidays.FieldByName("HOLIDAY_DATE").SetAsDate(QDate(2027, 1, 1));
    data.cdsHolidays.FieldByName("HOLIDAY_NAME").SetAsString("Next year");
    data.SaveSettings();
    // The helper returns the query's single number, so here it reads the flag itself and not a
    // number of rows.
    EXPECT_EQ(count("select TIMESHEET_ENABLED from E_SETTINGS"), 1);
    EXPECT_EQ(count("select count(*) from E_HOLIDAY"), 3);
    data.OpenSettings(QDate(2026, 1, 1), QDate(2026, 12, 31));
    EXPECT_EQ(data.cdsHolidays.RecordCount(), 1);

    const QString path = TimesheetDatabasePath(AcctDataConnection().params().database);
    EXPECT_TRUE(path.endsWith("/TS_TST.FDB")) << path.toStdString();
    CreateTimesheetDatabase();
    CreateTimesheetDatabase();  // a second time finds the tables there
    EXPECT_TRUE(QFile::exists(path));
    // Counting the rows proves that the table exists as well as that it is empty. The transaction
    // is local and ends before TearDown closes the connection.
    DbTransaction tr(TimesheetConnection());
    DbStatement st(tr, "select count(*) from E_TIMESHEET");
    st.execute();
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.value(0).toInt(), 0);
}

TEST(TimesheetDatabase, TheFileNameOnlyChanges) {
    EXPECT_EQ(TimesheetDatabasePath("server:/data/db_x/DB_ACME.FDB"), "server:/data/db_x/TS_ACME.FDB");
    // In the file name each "db_" is replaced whatever its case, so db_acme_db_ becomes
    // TS_acme_TS_, while the folder Db_Folder keeps its name.
    EXPECT_EQ(TimesheetDatabasePath("/srv/Db_Folder/db_acme_db_.fdb"), "/srv/Db_Folder/TS_acme_TS_.fdb");
    EXPECT_EQ(TimesheetDatabasePath("host:DB_A.FDB"), "host:TS_A.FDB");
}
