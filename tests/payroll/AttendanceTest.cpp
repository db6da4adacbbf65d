// Leave entries, the month's attendance from the log-in and log-out rows, and the employee documents
// expiring by a date.
#include "PayrollFixture.h"

#include "payroll/E_Leave.h"
#include "platform/data/Field.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"

namespace {

// These tests seed employees, log rows and documents with plain SQL through the base fixture, run
// the payroll data classes over them, and compare what their datasets return with literal text.
// The leave test instead writes through the data class under test and then reads the table
// directly. Seeding comes before the data object opens its query. The helpers pick the month,
// write log rows at chosen times and flatten a dataset into one string per row, so that a single
// comparison checks content and order.
class AttendanceTest : public PayrollTest {
protected:
    // Searches PayPeriods(1) for period number 3. Without a match it returns a default-constructed
    // period instead of failing, so a missing March shows only in the caller's expectations.
    TPayPeriod march() {
        for (const TPayPeriod &p : PayPeriods(1))
            if (p.period == 3)
                return p;
        return {};
    }
    // A log-in or log-out row at a moment (the insert trigger stamps the time of writing; set it after).
    void logRow(int key, const char *user, const char *at) {
        const QDateTime moment = QDateTime::fromString(QLatin1String(at), Qt::ISODate);
        exec(
            "insert into TRANSLOG (TRAN_CODE, TRAN_NO, VOUCHER_DATE, USERID, REMARKS) values (-1, 0, :D, :U, "
            ":R)",
            {{"D", moment.date().startOfDay()}, {"U", QLatin1String(user)}, {"R", QString::number(key)}});
        // REMARKS serves as the handle to the row just inserted, so each key must be unique within
        // a test: a reused key would also move the earlier row to the new moment.
        exec("update TRANSLOG set TRAN_DATE = :T where REMARKS = :R",
             {{"T", moment}, {"R", QString::number(key)}});
    }
    // Walks the dataset from its first row and leaves the cursor at the end. Dates come out in ISO
    // form and other values trimmed, so column padding doesn't affect the comparison.
    static QStringList rows(DataSet &ds, const QStringList &fields) {
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QStringList row;
            for (const QString &f : fields) {
                const Field &field = ds.FieldByName(f);
                row << (field.DataType() == FieldType::Date ? field.AsDate().toString(Qt::ISODate)
                                                            : field.AsString().trimmed());
            }
            out << row.join(' ');
        }
        return out;
    }
};

}  // namespace

TEST_F(AttendanceTest, LeaveEntriesAreCheckedAndWrittenAtOnce) {
    addEmployee("1205A001", "ALICE", "ADM", QDate(2025, 1, 1));
    TE_LeaveData data;
    data.Open();
    DataSet &leaves = data.fdqLeaves;
    struct Case {
        const char *name, *employee;
        // A QVariant, so that a case can pass a null leave kind; an int could not express "not
        // chosen".
        QVariant leaveId;
        QDate from, to;
        const char *refusal;  // empty: saved
    };
    // Each refused case breaks one rule only, so the expected message can come from no other
    // check. The last case uses the same day for both dates, which shows that equal dates are
    // accepted.
    const std::vector<Case> cases = {
        {"no employee", "", 1, QDate(2026, 3, 10), QDate(2026, 3, 10), "Please select Employee!"},
        {"no leave kind", "1205A001", QVariant(), QDate(2026, 3, 10), QDate(2026, 3, 10),
         "Please select Leave name!"},
        {"reversed", "1205A001", 1, QDate(2026, 3, 10), QDate(2026, 3, 9),
         "From date should be less than To date!"},
        {"one day", "1205A001", 1, QDate(2026, 3, 10), QDate(2026, 3, 10), ""},
    };
    for (const Case &c : cases) {
        leaves.Append();
        // Checked before the case fills anything in, because FROM_DATE is overwritten below.
        EXPECT_EQ(leaves.FieldByName("FROM_DATE").AsDate(), WorkingDate) << c.name;
        EXPECT_EQ(leaves.FieldByName("POSTED").AsInteger(), 0) << c.name;
        if (*c.employee)
            leaves.FieldByName("AC_CODE").SetAsString(QLatin1String(c.employee));
        leaves.FieldByName("LEAVE_ID").SetValue(c.leaveId);
        leaves.FieldByName("FROM_DATE").SetAsDate(c.from);
        leaves.FieldByName("TO_DATE").SetAsDate(c.to);
        if (*c.refusal) {
            // Only InitError is caught; any other exception type leaves the test body and fails
            // it.
            try {
                data.Save();
                ADD_FAILURE() << c.name;
            } catch (const InitError &e) {
                EXPECT_EQ(e.message(), QLatin1String(c.refusal)) << c.name;
            }
            EXPECT_TRUE(leaves.IsEditing()) << c.name;  // the entry stays to be corrected
            // Drops the refused entry, so that the next Append starts from a fresh row and only
            // the valid case reaches the table.
            leaves.Cancel();
        } else {
            data.Save();
        }
    }
    EXPECT_EQ(scalar("select AC_CODE || ' ' || LEAVE_ID || ' ' || FROM_DATE || ' ' || TO_DATE from "
                     "E_LEAVETRANS")
                  .toString(),
              "1205A001 1 2026-03-10 2026-03-10");
    // Reopening reads the saved row back, with the employee and leave names that the test never
    // set itself.
    data.Open();
    EXPECT_EQ(leaves.FieldByName("EMPNAME").AsString(), "ALICE");
    EXPECT_EQ(leaves.FieldByName("LEAVE_NAME").AsString(), "ANNUAL LEAVE");
}

TEST_F(AttendanceTest, FirstAndLastLogRowOfEachDayPerLinkedEmployee) {
    addEmployee("1205A001", "ALICE", "ADM", QDate(2025, 1, 1));
    addEmployee("1205A002", "BOB", "ADM", QDate(2025, 1, 1));
    addEmployee("1205A003", "CAROL", "ADM", QDate(2025, 1, 1));
    exec("update E_EMPMAS set USERID = 'ALI' where AC_CODE = '1205A001'");
    // Two employees share one login, so each SHARED log row must count for both: the pair on 4
    // March yields a line for BOB and one for CAROL.
    exec("update E_EMPMAS set USERID = 'SHARED' where AC_CODE in ('1205A002', '1205A003')");
    logRow(9001, "ALI", "2026-03-02T08:10:00");
    // Lies between the day's first and last rows, so it must change neither time.
    logRow(9002, "ALI", "2026-03-02T12:00:00");
    logRow(9003, "ALI", "2026-03-02T17:05:00");  // 8 h 55 min: 8 whole hours
    logRow(9004, "ALI", "2026-03-03T09:00:00");  // a single row: 0 hours
    logRow(9005, "ALI", "2026-04-01T09:00:00");  // the next month
    // No employee carries this user id, so the row must yield no line.
    logRow(9006, "NOBODY", "2026-03-02T09:00:00");
    logRow(9007, "SHARED", "2026-03-04T07:00:00");
    logRow(9008, "SHARED", "2026-03-04T10:30:00");
    TE_PayrollReportData data;
    data.OpenAttendance(march());
    QStringList got;
    DataSet &ds = data.Attendance.cds;
    // Formatted here instead of through rows(), because the times are cut to hours and minutes.
    for (ds.First(); !ds.Eof(); ds.Next())
        got << QStringLiteral("%1 %2 %3-%4 %5")
                   .arg(ds.FieldByName("DAY").AsDate().toString(Qt::ISODate),
                        ds.FieldByName("EMPNAME").AsString(),
                        ds.FieldByName("IN_TIME").AsDateTime().time().toString("hh:mm"),
                        ds.FieldByName("OUT_TIME").AsDateTime().time().toString("hh:mm"),
                        ds.FieldByName("HOURS").AsString());
    // Lines are expected by day, then employee. 07:00 to 10:30 is three and a half hours and shows
    // as 3: part hours are dropped, not rounded.
    EXPECT_EQ(got, (QStringList{"2026-03-02 ALICE 08:10-17:05 8", "2026-03-03 ALICE 09:00-09:00 0",
                                "2026-03-04 BOB 07:00-10:30 3", "2026-03-04 CAROL 07:00-10:30 3"}));
}

TEST_F(AttendanceTest, DocumentsExpiringByTheDate) {
    addEmployee("1205A001", "ALICE", "ADM", QDate(2025, 1, 1));
    // The final false makes BOB inactive, which must not hide his documents; only a document's own
    // ISACTIVE does.
    addEmployee("1205A002", "BOB", "ADM", QDate(2025, 1, 1), QStringLiteral("12030003"), false);
    const auto doc = [this](const char *code, int serial, const char *kind, const char *no,
                            const QVariant &expiry, int active) {
        exec(
            "insert into E_EMPDOCS (AC_CODE, SERIAL_NO, DOC_CODE, DOC_NO, EXPIRY_DATE, ISACTIVE) values (:A, "
            ":S, :K, :N, :E, :I)",
            {{"A", QLatin1String(code)},
             {"S", serial},
             {"K", QLatin1String(kind)},
             {"N", QLatin1String(no)},
             {"E", expiry},
             {"I", active}});
    };
    doc("1205A001", 1, "PP", "P-ON", QDate(2026, 6, 30), 1);       // on the date: listed
    doc("1205A001", 2, "RES", "R-OLD", QDate(2025, 1, 31), 1);     // long expired: listed
    doc("1205A001", 3, "DRLIC", "D-LATER", QDate(2026, 7, 1), 1);  // after the date
    doc("1205A001", 4, "CPR", "C-NONE", QVariant(), 1);            // no expiry date
    doc("1205A002", 1, "PP", "P-OFF", QDate(2026, 1, 1), 0);       // marked inactive
    doc("1205A002", 2, "PP", "P-BOB", QDate(2026, 2, 1), 1);       // of an inactive employee: listed
    TE_PayrollReportData data;
    data.OpenDocExpiry(QDate(2026, 6, 30));
    // Document names come first in the order, then expiry dates: BOB's February passport precedes
    // ALICE's June one, while the permit comes last despite the earliest date.
    EXPECT_EQ(rows(data.DocExpiry.cds, {"DOC_NAME", "EMPNAME", "DOC_NO", "EXPIRY_DATE"}),
              (QStringList{"PASSPORT BOB P-BOB 2026-02-01", "PASSPORT ALICE P-ON 2026-06-30",
                           "RESIDENT PERMIT ALICE R-OLD 2025-01-31"}));
}
