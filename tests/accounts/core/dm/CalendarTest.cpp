// The calendar's data: the user's events, the shared holiday file, the quick reminder of a document and
// the reminders due in the reminder window, on a signed-in company database.
#include "AccountsSession.h"
#include "accounts/core/AcDataMdl.h"
#include "accounts/core/Holidays.h"
#include "accounts/core/Reminders.h"
#include "platform/data/Field.h"
#include "platform/sys/Questions.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"
#include "tests/support/CompanyDb.h"

#include <QDir>
#include <QFile>

namespace {

// A holiday file as another workstation wrote it: UTF-16 with its mark.
void writeHolidayFile(const QString &text) {
    QDir().mkpath(QFileInfo(HolidayFilePath()).absolutePath());
    QFile f(HolidayFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length is given explicitly, and the mark is the little-endian one. The text follows in
    // the machine's own byte order, so the two agree on a little-endian machine.
    QByteArray bytes("\xff\xfe", 2);
    // The size counts 16-bit units, hence two bytes for each.
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    f.write(bytes);
}

QString readHolidayFile() {
    QFile f(HolidayFilePath());
    // A missing file comes back as a marker text, so a comparison fails with a readable
    // difference. ASSERT cannot be used here because the function returns a value.
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    const QByteArray b = f.readAll();
    EXPECT_TRUE(b.startsWith("\xff\xfe"));
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData() + 2), (b.size() - 2) / 2);
}

// Adds two users and a few shortcuts to the signed-in session. The tests change data through the
// calendar and reminder objects, then read the tables or the holiday file directly to see what was
// really stored.
class CalendarTest : public AccountsSessionTest {
protected:
    void SetUp() override {
        AccountsSessionTest::SetUp();
        // Without this check a failed base setup would go on to insert users into a session that
        // is not ready.
        if (HasFatalFailure())
            return;
        exec("insert into USERS (USERID, USERNAME, UPASSWORD) values ('CLERK', 'Clerk', 'x')");
        // A user without a name, who must not appear among the addressees offered by a quick
        // reminder.
        exec("insert into USERS (USERID, USERNAME, UPASSWORD) values ('NONAME', null, 'x')");
    }
    void TearDown() override {
        // The reminder is closed while its connections still exist; the base teardown closes them.
        quick.Close();
        AccountsSessionTest::TearDown();
    }
    TCalendarData &cal() { return CalendarData(); }
    int count(const QString &sql) { return scalar(sql).toInt(); }
    // A journal of the open year whose TRAN_NO the reminder points at.
    qint64 addVoucher(int voucherNo, const QDate &date) {
        TestVoucher v;
        v.voucherNo = voucherNo;
        v.voucherDate = date;
        v.acCode = QStringLiteral("0");
        v.currencyCode = dmAccounts->AC_BaseCurrency();
        // Debit and credit are both 100, so the journal balances. The returned key is the TRAN_NO,
        // which is separate from the voucher number; a quick reminder is given both.
        v.lines = {{"52010006", 100, "D"}, {"12020001", 100, "C"}};
        DbTransaction tr(db);
        const qint64 no = postVoucher(tr, v);
        tr.commit();
        return no;
    }

    TQuickReminder quick;
};

}  // namespace

TEST_F(CalendarTest, ANewEventTakesTheNextKeyAndTheUserAndIsWrittenWhenPosted) {
    // An increment of 0 reads the generator without moving it, so the next key drawn is this value
    // plus one.
    const int next = scalar("select gen_id(SCHKEY, 0) from RDB$DATABASE").toInt() + 1;
    cal().OpenScheduler();
    DataSet &ds = cal().cdsScheduler;
    ds.Append();
    // The key is already set after Append, before anything is posted.
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), next);
    ds.FieldByName("CAPTION").SetAsString("Audit visit");
    ds.FieldByName("SSTART").SetAsDateTime(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    ds.FieldByName("FINISH").SetAsDateTime(QDateTime(QDate(2026, 3, 2), QTime(11, 0)));
    ds.Post();
    // Read with a separate query and not from the dataset, so it proves that Post wrote the row
    // and filled in the user.
    EXPECT_EQ(scalar(QStringLiteral("select USERID || '/' || CAPTION from SCHEDULER where ID = %1").arg(next))
                  .toString(),
              CurrentUserID + "/Audit visit");
    // another user's events are not in this user's calendar
    exec("insert into SCHEDULER (ID, CAPTION, USERID) values (9001, 'not mine', 'CLERK')");
    // Reopened because the row was inserted by plain SQL, which the open dataset would not show.
    cal().OpenScheduler();
    EXPECT_FALSE(ds.Locate("ID", 9001));
    ASSERT_TRUE(ds.Locate("ID", next));
    ds.Delete();
    // Delete reaches the table at once, with no separate save.
    EXPECT_EQ(count(QStringLiteral("select count(*) from SCHEDULER where ID = %1").arg(next)), 0);
}

TEST_F(CalendarTest, HolidaysAreReadFromTheSharedFileAndHiddenOnesAreKeptInIt) {
    // no file: the calendar opens without holidays and without a word
    cal().OpenScheduler();
    EXPECT_TRUE(cal().Holidays.locations.isEmpty());
    // An explicit load reports the missing file, whereas OpenScheduler above stays silent about
    // it.
    EXPECT_THROW(cal().LoadHolidays(), EMvException);

    // A location line holds the name, the number of holiday lines that follow and the visible
    // flag. Each holiday line holds the date, its own flag and the name. Hidden holidays are
    // counted too, so Bahrain has 2.
    writeHolidayFile(
        QStringLiteral("Bahrain\t2\t1\n2026-12-16\t1\tNational Day\n2026-12-17\t0\tNational Day 2\n"
                       "India\t1\t0\n2026-08-15\t1\tIndependence Day\n"
                       "Australia\t1\t0\n2026-01-26\t1\tAustralia Day\n"));
    cal().OpenScheduler();
    ASSERT_EQ(cal().Holidays.locations.size(), 3);
    cal().LoadHolidays();
    QStringList visible;
    for (const THolidayLocation &l : cal().Holidays.locations)
        if (l.visible)
            visible << l.name;
    EXPECT_EQ(visible, QStringList{"Bahrain"});
    // A holiday shows only if both flags are set: National Day 2 is hidden by its own flag, and
    // Independence Day by India's, although its own is 1.
    EXPECT_EQ(cal().Holidays.holidaysOn(QDate(2026, 12, 16)), QStringList{"National Day"});
    EXPECT_TRUE(cal().Holidays.holidaysOn(QDate(2026, 12, 17)).isEmpty());
    EXPECT_TRUE(cal().Holidays.holidaysOn(QDate(2026, 8, 15)).isEmpty());

    // a holiday hidden in the editor stays in the file, hidden, and shows again when ticked
    cal().Holidays.find("Bahrain")->holidays[0].visible = false;
    cal().Holidays.find("Bahrain")->holidays.append({"Eid", QDate(2026, 3, 20), true});
    cal().SaveHolidays();
    // Bahrain's count goes from 2 to 3 and the hidden holidays keep their lines. The other
    // locations are written back as they were read.
    EXPECT_EQ(
        readHolidayFile(),
        "Bahrain\t3\t1\n2026-12-16\t0\tNational Day\n2026-12-17\t0\tNational Day 2\n2026-03-20\t1\tEid\n"
        "India\t1\t0\n2026-08-15\t1\tIndependence Day\n"
        "Australia\t1\t0\n2026-01-26\t1\tAustralia Day\n");
    // with nothing visible every location and holiday is still there, hidden
    for (THolidayLocation &l : cal().Holidays.locations) l.visible = false;
    cal().SaveHolidays();
    cal().OpenScheduler();
    cal().LoadHolidays();
    // Still 3 after OpenScheduler and LoadHolidays have both read the file, so loading replaces
    // the list and does not add to it.
    ASSERT_EQ(cal().Holidays.locations.size(), 3);
    EXPECT_EQ(cal().Holidays.find("Bahrain")->holidays.size(), 3);
    EXPECT_TRUE(cal().Holidays.holidaysOn(QDate(2026, 3, 20)).isEmpty());
    // Hiding the location left the holidays' own flags alone, so showing it again brings back Eid
    // without touching the holiday.
    cal().Holidays.find("Bahrain")->visible = true;
    cal().SaveHolidays();
    cal().OpenScheduler();
    cal().LoadHolidays();
    EXPECT_EQ(cal().Holidays.holidaysOn(QDate(2026, 3, 20)), QStringList{"Eid"});
}

// Saving merges three states: the file as this user loaded it, this user's edits, and the file as
// it stands now. Writing the list from memory alone would lose the other workstation's work.
TEST_F(CalendarTest, TwoWorkstationsClosingTheCalendarKeepEachOthersHolidays) {
    writeHolidayFile(
        QStringLiteral("Bahrain\t2\t1\n2026-12-16\t1\tNational Day\n2026-12-17\t1\tNational Day 2\n"
                       "India\t1\t1\n2026-08-15\t1\tIndependence Day\n"));
    cal().OpenScheduler();
    cal().LoadHolidays();
    // this user adds a holiday, hides one, deletes a location
    cal().Holidays.find("Bahrain")->holidays.append({"Eid", QDate(2026, 3, 20), true});
    // Index 1 is National Day 2, since Eid was appended behind it.
    cal().Holidays.find("Bahrain")->holidays[1].visible = false;
    cal().Holidays.locations.removeIf([](const THolidayLocation &l) { return l.name == "India"; });
    // meanwhile another workstation closed its calendar: a new location, a holiday deleted, one added
    writeHolidayFile(
        QStringLiteral("Bahrain\t2\t1\n2026-12-17\t1\tNational Day 2\n2026-01-01\t1\tNew Year\n"
                       "India\t1\t1\n2026-08-15\t1\tIndependence Day\n"
                       "Oman\t1\t1\n2026-11-18\t1\tNational Day\n"));
    cal().SaveHolidays();
    // National Day stays deleted as the other workstation left it, and its New Year and Oman are
    // kept. This user's hidden flag, the added Eid and the removal of India are applied on top,
    // which makes three holidays for Bahrain.
    EXPECT_EQ(readHolidayFile(),
              "Bahrain\t3\t1\n2026-12-17\t0\tNational Day 2\n2026-01-01\t1\tNew Year\n2026-03-20\t1\tEid\n"
              "Oman\t1\t1\n2026-11-18\t1\tNational Day\n");
    // closing again without a change leaves the file as the other workstation writes it next
    writeHolidayFile(QStringLiteral("Oman\t0\t1\n"));
    // There is no edit since the last save, so nothing of this user's, such as Bahrain, may be put
    // back into the file.
    cal().SaveHolidays();
    EXPECT_EQ(readHolidayFile(), "Oman\t0\t1\n");
}

TEST_F(CalendarTest, AHolidayFileThatCannotBeReadLeavesNoHolidaysAndIsNotOverwrittenUnchanged) {
    // Three ways to be unreadable: a count of 5 with one holiday line, a count that is not a
    // number, and a date that is not in year-month-day form.
    for (const QString &bad :
         {QStringLiteral("Bahrain\t5\t1\n2026-12-16\t1\tNational Day\n"), QStringLiteral("Bahrain\ttwo\t1\n"),
          QStringLiteral("Bahrain\t1\t1\n16/12/2026\t1\tX\n")}) {
        writeHolidayFile(bad);
        cal().OpenScheduler();
        EXPECT_TRUE(cal().Holidays.locations.isEmpty()) << bad.toStdString();
        // The list is empty at this point. Saving it must not wipe a file that could not be read,
        // as long as the user changed nothing.
        cal().SaveHolidays();
        EXPECT_EQ(readHolidayFile(), bad);
    }
    QFile f(HolidayFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Bahrain\t0\t1\n");  // not UTF-16
    f.close();
    THolidayList list;
    // The direct load throws, while opening the calendar on such a file just leaves the list
    // empty.
    EXPECT_THROW(list.loadFromFile(HolidayFilePath()), EMvException);
    // a location added after all replaces the unreadable file
    cal().OpenScheduler();
    // An actual edit lifts that protection, and the file is then rewritten with this location
    // alone.
    cal().Holidays.locations.append({"Qatar", true, {}});
    cal().SaveHolidays();
    EXPECT_EQ(readHolidayFile(), "Qatar\t0\t1\n");
}

TEST_F(CalendarTest, AQuickReminderGoesToTheTickedUsersAndIsDueAtOnce) {
    ScopedMessageAnswerer messages;
    const qint64 tranNo = addVoucher(12, QDate(2026, 5, 3));
    // The date passed in is long past and is moved to today. The 5, the TRAN_NO and the 12
    // identify the voucher the reminder belongs to.
    quick.Open("JV 12 Rent", "", "AC", QDate(2020, 1, 1), 5, qint32(tranNo), 12);
    QStringList names;
    for (const TReminderUser &u : quick.Users) names << u.userName;
    EXPECT_EQ(names, (QStringList{"ADMIN", "Clerk"}));  // users without a name are not offered
    EXPECT_EQ(quick.cdsReminder.FieldByName("REM_DATE").AsDate(), QDate::currentDate());  // not in the past
    quick.SetTicked("ADMIN", true);
    quick.SetTicked("CLERK", true);
    // A fixed time is handed to Save and DueReminders, which keeps the expected dates independent
    // of the clock.
    const QDateTime now(QDate(2026, 5, 4), QTime(10, 30));
    quick.Save(now);
    // One reminder is shared by both users, while each ticked user gets an event and a link row of
    // their own.
    EXPECT_EQ(count("select count(*) from REMINDER"), 1);
    EXPECT_EQ(count("select count(*) from REMINDERUSERS"), 2);
    EXPECT_EQ(scalar("select list(USERID || ':' || CAPTION || ':' || LABELCOLOR || ':' || SOPTION) from "
                     "(select * from SCHEDULER order by USERID)")
                  .toString(),
              "ADMIN:JV 12 Rent:8689404:7,CLERK:JV 12 Rent:8689404:7");
    // The event starts at midnight on 4 May and its reminder is set 15 minutes earlier, on the
    // evening before. Both lie before 10:30, so it is due at once. Two timestamps of 24 characters
    // and a space make the 49.
    EXPECT_EQ(scalar("select first 1 cast(SSTART as varchar(30)) || ' ' || cast(REMINDERDATE as varchar(30)) "
                     "from SCHEDULER")
                  .toString()
                  .left(49),
              "2026-05-04 00:00:00.0000 2026-05-03 23:45:00.0000");

    // the reminder window of this user raises it at once and finds its voucher
    cal().OpenScheduler();
    const QList<qint32> due = cal().DueReminders(now);
    ASSERT_EQ(due.size(), 1);
    const auto voucher = cal().EventVoucher(due[0]);
    ASSERT_TRUE(voucher);
    EXPECT_EQ(voucher->tranCode, 5);
    EXPECT_EQ(voucher->voucherNo, 12);
    // an inventory document's reminder whose key equals that voucher's number opens no voucher
    {
        TQuickReminder stock;
        // This has the same key as the journal but package IV, so the key alone is not enough to
        // find a voucher.
        stock.Open("INV# 7 Customer", "", "IV", QDate(2026, 5, 4), 1, qint32(tranNo), 7);
        stock.SetTicked("CLERK", true);
        stock.Save(now);
    }
    const qint32 stockEvent =
        scalar(
            "select S.ID from SCHEDULER S join REMINDERUSERS U on U.SCHEDULER_ID = S.ID join REMINDER R on "
            "R.REM_ID = U.REM_ID where R.PROGCODE = 'IV'")
            .toInt();
    // The event was made for CLERK; it is handed to the current user because the calendar holds
    // only that user's events.
    exec(QStringLiteral("update SCHEDULER set USERID = '%1' where ID = %2")
             .arg(CurrentUserID)
             .arg(stockEvent));
    cal().OpenScheduler();
    EXPECT_FALSE(cal().EventVoucher(stockEvent));
    EXPECT_TRUE(cal().EventVoucher(due[0]));
    // Removes the stock reminder again, link row first, so that the counts further down see only
    // the journal's reminder.
    exec(QStringLiteral("delete from REMINDERUSERS where SCHEDULER_ID = %1").arg(stockEvent));
    exec(QStringLiteral("delete from SCHEDULER where ID = %1").arg(stockEvent));
    exec("delete from REMINDER where PROGCODE = 'IV'");

    // opened again: the stored texts, not the ones passed in, and its addressees ticked
    quick.Close();
    // The same package, code and key find the stored reminder again, so the new texts are ignored.
    quick.Open("other text", "other remarks", "AC", QDate(2026, 6, 1), 5, qint32(tranNo), 12);
    EXPECT_EQ(quick.cdsReminder.FieldByName("REM_DESC").AsString(), "JV 12 Rent");
    for (const TReminderUser &u : quick.Users) EXPECT_TRUE(u.ticked) << u.userId.toStdString();
    // nobody ticked: the events go, the reminder stays
    quick.SetTicked("ADMIN", false);
    quick.SetTicked("CLERK", false);
    // Saving with nobody ticked withdraws the events and links of both users but keeps the
    // reminder row.
    quick.Save(now);
    EXPECT_EQ(count("select count(*) from SCHEDULER"), 0);
    EXPECT_EQ(count("select count(*) from REMINDERUSERS"), 0);
    EXPECT_EQ(count("select count(*) from REMINDER"), 1);
    quick.cdsReminder.Edit();
    // A description of blanks counts as empty and is refused. Cancel then drops the edit, so
    // Delete starts from the stored record.
    quick.cdsReminder.FieldByName("REM_DESC").SetAsString("  ");
    EXPECT_THROW(quick.Save(now), EMvException);
    quick.cdsReminder.Cancel();
    quick.Delete();
    EXPECT_EQ(count("select count(*) from REMINDER"), 0);
}

TEST_F(CalendarTest, AReminderIsRaisedAtItsTimeAndCanBeSnoozedOrDismissed) {
    exec(QStringLiteral(
             "insert into SCHEDULER (ID, CAPTION, SSTART, FINISH, REMINDERDATE, SOPTION, USERID) values "
             "(501, 'Cheque due', '2026-05-10 09:00', '2026-05-10 10:00', '2026-05-10 08:45', 7, :U)"),
         {{"U", CurrentUserID}});
    // Differs from event 501 only in SOPTION, 3 instead of 7, and for that reason is never raised.
    exec(QStringLiteral(
             "insert into SCHEDULER (ID, CAPTION, SSTART, FINISH, REMINDERDATE, SOPTION, USERID) values "
             "(502, 'No reminder', '2026-05-10 09:00', '2026-05-10 10:00', '2026-05-10 08:45', 3, :U)"),
         {{"U", CurrentUserID}});
    cal().OpenScheduler();
    const QDate day(2026, 5, 10);
    EXPECT_TRUE(cal().DueReminders(QDateTime(day, QTime(8, 44))).isEmpty());
    // The reminder time itself is included: nothing at 8:44, raised at 8:45.
    EXPECT_EQ(cal().DueReminders(QDateTime(day, QTime(8, 45))), QList<qint32>{501});
    // The ten minutes run from the time passed in and not from the original reminder time, so 8:46
    // becomes 8:56 and it is quiet at 8:50.
    cal().Snooze(501, 10, QDateTime(day, QTime(8, 46)));
    EXPECT_TRUE(cal().DueReminders(QDateTime(day, QTime(8, 50))).isEmpty());
    EXPECT_EQ(cal().DueReminders(QDateTime(day, QTime(8, 56))), QList<qint32>{501});
    cal().Dismiss(501);
    EXPECT_TRUE(cal().DueReminders(QDateTime(day, QTime(23, 0))).isEmpty());
    // Dismissing sets the same option that event 502 was given from the start.
    EXPECT_EQ(scalar("select SOPTION from SCHEDULER where ID = 501").toInt(), 3);  // written at once
}

TEST_F(CalendarTest, DeletingInTheReminderWindowEndsItForThisUserOnly) {
    const qint64 tranNo = addVoucher(7, QDate(2026, 5, 3));
    quick.Open("JV 7", "", "AC", QDate::currentDate(), 5, qint32(tranNo), 7);
    quick.SetTicked("ADMIN", true);
    quick.SetTicked("CLERK", true);
    quick.Save();
    cal().OpenScheduler();
    // value(0) gives 0 for an empty list where an index would be out of range.
    const qint32 mine = cal().DueReminders(QDateTime::currentDateTime()).value(0);
    ASSERT_TRUE(cal().DeleteReminderEvent(mine));
    // Only this user's event and link are gone; the reminder stays because CLERK is still an
    // addressee.
    EXPECT_EQ(count("select count(*) from SCHEDULER"), 1);
    EXPECT_EQ(scalar("select list(USER_ID) from REMINDERUSERS").toString(), "CLERK");
    EXPECT_EQ(count("select count(*) from REMINDER"), 1);
    // the last addressee takes the reminder with it
    const qint32 theirs = scalar("select ID from SCHEDULER").toInt();
    // Makes the current user the owner of the remaining event, so that this session can delete it
    // as the last addressee.
    exec("update SCHEDULER set USERID = :U", {{"U", CurrentUserID}});
    cal().OpenScheduler();
    ASSERT_TRUE(cal().DeleteReminderEvent(theirs));
    EXPECT_EQ(count("select count(*) from REMINDERUSERS"), 0);
    EXPECT_EQ(count("select count(*) from REMINDER"), 0);
    EXPECT_EQ(count("select count(*) from SCHEDULER"), 0);
}

// Tests both sides of the size limit. The file that is too large is tried first, which also shows
// that a refused file does not stop a later one from being attached.
TEST_F(CalendarTest, AnAttachmentOfExactlyFiveMegabytesIsTakenOneByteMoreIsNot) {
    quick.Open("With a file", "", "AC", QDate::currentDate(), 5, 77, 77);
    const QString ok = testdb::tempPath(".pdf"), big = testdb::tempPath(".pdf");
    for (const auto &[path, size] :
         {std::pair{ok, ReminderAttachmentLimit}, std::pair{big, ReminderAttachmentLimit + 1}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
    }
    // Written as try and catch because the message text is checked as well as the exception type.
    try {
        quick.Attach(big);
        ADD_FAILURE() << "a file over 5 MB was taken";
    } catch (const EMvException &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), ReminderFileTooLarge);
    }
    quick.Attach(ok);
    // The extension is stored with its dot, ATTACH_FILENAME with the extension and ATTACH_NAME
    // without it.
    EXPECT_EQ(quick.cdsReminder.FieldByName("ATTACH_FILEEXT").AsString(), ".pdf");
    EXPECT_EQ(quick.cdsReminder.FieldByName("ATTACH_FILENAME").AsString(), QFileInfo(ok).fileName());
    EXPECT_EQ(quick.cdsReminder.FieldByName("ATTACH_NAME").AsString(), QFileInfo(ok).completeBaseName());
    quick.Save();
    // The length is measured in the database, so a file cut short on the way would show here.
    EXPECT_EQ(scalar("select octet_length(ATTACH_DOC) from REMINDER").toLongLong(), ReminderAttachmentLimit);
    QFile::remove(ok);
    QFile::remove(big);
}
