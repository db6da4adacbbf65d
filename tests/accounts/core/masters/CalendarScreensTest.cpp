// The calendar, the reminder window, the quick reminder and the period extension dialog offscreen on a
// signed-in company, driven as their users drive them.
#include "accounts/core/AcDataMdl.h"
#include "accounts/core/Reminders.h"
#include "accounts/core/ui/Calendar.h"
#include "accounts/core/ui/ExtendPeriods.h"
#include "accounts/core/ui/QuickReminder.h"
#include "accounts/core/ui/ReminderWindow.h"
#include "platform/data/Field.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "shell/core/SessionState.h"
#include "tests/support/session/SessionEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

namespace {

// Gives each test a signed-in company with a fixed working date and a second user, and stops the
// reminder service afterwards.
class CalendarScreensTest : public SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so the failure has to be
        // tested here before the database is used.
        if (HasFatalFailure())
            return;
        // 12 May 2026 is a Tuesday. The dates expected in the tests below, such as the week from
        // Sunday 10 May, hang on this value.
        WorkingDate = QDate(2026, 5, 12);
        // The second user makes the quick reminder's list hold two names, so that test has to pick
        // the signed-in user out of it.
        exec("insert into USERS (USERID, USERNAME, UPASSWORD) values ('CLERK', 'Clerk', 'x')");
    }
    void TearDown() override {
        // The service is reached through a function and is not owned by the fixture, so it is
        // stopped while the session still stands, before the base class takes that down.
        ReminderService().Stop();
        SignedInTest::TearDown();
    }
};

}  // namespace

TEST_F(CalendarScreensTest, ANewEventTypedInTheEditorAppearsInTheWeekAndReachesTheDatabase) {
    ScopedMessageAnswerer messages;
    auto *form = new TRCalendarForm;
    form->resize(1300, 800);
    form->show();
    QApplication::processEvents();
    EXPECT_EQ(form->scheduler->Kind(), SchedulerViewKind::Week);
    EXPECT_EQ(form->scheduler->FirstDay(), QDate(2026, 5, 10));  // the week starts on Sunday
    // The answerer must exist before NewEvent is called: the editor opens inside that call, and
    // the lambda fills it and presses OK while the call is still waiting. Its finish is set to
    // 11:00 and its start is left as NewEvent gave it.
    ScopedDialogAnswerer editor(QStringLiteral("REventEditorForm"), [](QDialog &d) {
        d.findChild<QLineEdit *>(QStringLiteral("edtCaption"))->setText(QStringLiteral("Stock count"));
        d.findChild<QDateTimeEdit *>(QStringLiteral("edtFinish"))
            ->setDateTime(QDateTime(QDate(2026, 5, 12), QTime(11, 0)));
        d.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        return d.result();
    });
    form->NewEvent(QDateTime(QDate(2026, 5, 12), QTime(10, 0)));
    // Without this count, an editor that never opened would show up only as a missing row further
    // down.
    EXPECT_EQ(editor.count(), 1);
    // Caption and owner are joined into one value, so a single query proves both the typed text
    // and that the event belongs to the signed-in user. The messages are printed on failure
    // because a refused save explains itself there.
    EXPECT_EQ(scalar("select CAPTION || '|' || USERID from SCHEDULER").toString(),
              "Stock count|" + CurrentUserID)
        << messages.texts().join('|').toStdString();
    // ASSERT, because the next check reads element 0.
    ASSERT_EQ(form->scheduler->Events().size(), 1);
    EXPECT_EQ(form->scheduler->Events()[0].start, QDateTime(QDate(2026, 5, 12), QTime(10, 0)));
    // the month and agenda views show it too
    form->Action("actMonthView")->trigger();
    EXPECT_EQ(form->scheduler->Events().size(), 1);
    form->Action("actAgendaView")->trigger();
    EXPECT_EQ(form->scheduler->Events().size(), 1);
    form->close();
    QApplication::processEvents();
}

TEST_F(CalendarScreensTest, ARecurringEventShowsEveryOccurrenceOfTheWeek) {
    auto *form = new TRCalendarForm;
    form->show();
    QApplication::processEvents();
    // Two dialogs take part here, so both answerers are set up before NewEvent. This one picks a
    // daily rule with three occurrences and returns Accepted itself instead of pressing a button.
    ScopedDialogAnswerer recurrence(QStringLiteral("RecurrenceDialog"), [](QDialog &d) {
        d.findChild<QComboBox *>(QStringLiteral("cbFrequency"))->setCurrentIndex(0);  // daily
        d.findChild<QSpinBox *>(QStringLiteral("spCount"))->setValue(3);
        return int(QDialog::Accepted);
    });
    ScopedDialogAnswerer editor(QStringLiteral("REventEditorForm"), [](QDialog &d) {
        d.findChild<QLineEdit *>(QStringLiteral("edtCaption"))->setText(QStringLiteral("Cash count"));
        d.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        return d.result();
    });
    // The second argument asks for a recurring event. Starting on 11 May, three daily occurrences
    // fall on 11, 12 and 13 May, all inside the week from 10 to 16 May, so none is cut off by the
    // view.
    form->NewEvent(QDateTime(QDate(2026, 5, 11), QTime(17, 0)), true);
    QStringList days;
    for (const TEventOccurrence &e : form->scheduler->Events()) days << e.start.date().toString(Qt::ISODate);
    EXPECT_EQ(days, (QStringList{"2026-05-11", "2026-05-12", "2026-05-13"}));
    form->close();
    QApplication::processEvents();
}

TEST_F(CalendarScreensTest, ClosingTheCalendarWritesTheHolidaysHiddenOnesIncluded) {
    auto *form = new TRCalendarForm;
    form->show();
    QApplication::processEvents();
    // The editor is driven through its own methods. Apply has to run before the dialog is
    // accepted, as the lambda returns its result directly and no OK button is pressed.
    ScopedDialogAnswerer holidays(QStringLiteral("HolidaysEditorForm"), [](QDialog &d) {
        auto &e = static_cast<THolidaysEditorForm &>(d);
        e.AddLocation(QStringLiteral("Bahrain"));
        e.AddHoliday(QStringLiteral("Labour Day"), QDate(2026, 5, 1));
        e.AddHoliday(QStringLiteral("Hidden Day"), QDate(2026, 5, 2));
        // This relies on the holiday added last being the current item of the tree, so the box
        // cleared is that of Hidden Day and not of Labour Day.
        e.tree->currentItem()->setCheckState(0, Qt::Unchecked);
        e.Apply();
        return int(QDialog::Accepted);
    });
    form->btnHolidaysEditor->click();
    QApplication::processEvents();
    // The list in memory already has the holiday while the calendar is still open; the file is
    // looked at only after the close.
    EXPECT_EQ(CalendarData().Holidays.holidaysOn(QDate(2026, 5, 1)), QStringList{"Labour Day"});
    form->close();
    QApplication::processEvents();
    // A separate list is loaded from the file, so the checks below see what was written and not
    // what the calendar holds in memory.
    THolidayList file;
    file.loadFromFile(HolidayFilePath());
    ASSERT_EQ(file.locations.size(), 1);
    ASSERT_EQ(file.locations[0].holidays.size(), 2);
    EXPECT_EQ(file.locations[0].holidays[0], (THoliday{"Labour Day", QDate(2026, 5, 1), true}));
    EXPECT_EQ(file.locations[0].holidays[1], (THoliday{"Hidden Day", QDate(2026, 5, 2), false}));
    // Hiding is a flag and not a removal: the 2 May holiday is in the file with false, yet
    // holidaysOn leaves it out.
    EXPECT_EQ(file.holidaysOn(QDate(2026, 5, 2)), QStringList{});
}

TEST_F(CalendarScreensTest, AQuickReminderSavedFromItsDialogIsRaisedInTheReminderWindow) {
    ScopedMessageAnswerer messages;
    {
        TQuickReminderForm dialog;
        dialog.Open("JV 3 Rent", "call the landlord", "AC", QDate(2026, 5, 12), 5, 4711, 3);
        ASSERT_EQ(dialog.lstUsers->count(), 2);
        for (int i = 0; i < dialog.lstUsers->count(); ++i)
            if (dialog.lstUsers->item(i)->data(Qt::UserRole).toString() == CurrentUserID)
                dialog.lstUsers->item(i)->setCheckState(Qt::Checked);
        // Save goes through the button, so the dialog's own checks run before it is accepted.
        dialog.btnSave->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << messages.texts().join('|').toStdString();
    }
    // Refresh is called directly, so the test need not wait for the service to look for due
    // reminders by itself.
    ReminderService().Refresh();
    TRReminderForm *window = ReminderService().Window();
    // ASSERT, because the window pointer is used from here on.
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(window->lstReminders->topLevelItemCount(), 1);
    EXPECT_EQ(window->lstReminders->topLevelItem(0)->text(0), "JV 3 Rent");
    // Delete, confirmed: the reminder ends for this user and the window goes
    messages.addAnswers({mrYes});
    // The answer to the question was queued just before; it must be there when the click opens the
    // message box.
    window->btnDismiss->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(messages.texts().contains("Are you sure you want to delete this event?"));
    // Only one user was ticked, so ending the reminder for that user leaves no row behind.
    EXPECT_EQ(scalar("select count(*) from REMINDER").toInt(), 0);

    // an empty description keeps the dialog open with its message
    TQuickReminderForm empty;
    empty.Open("", "", "AC", QDate(2026, 5, 12), 5, 4712, 4);
    empty.btnSave->click();
    EXPECT_NE(empty.result(), QDialog::Accepted);
    // The answerer still holds the delete question from above, so only the last text is compared.
    EXPECT_EQ(messages.texts().last(), ReminderDescriptionMissing);
}

TEST_F(CalendarScreensTest, TheExtensionDialogRefusesAnEndBeforeTheLastVoucher) {
    // One answer is enough: only the accepted case asks a question, while the refused case just
    // reports.
    ScopedMessageAnswerer messages({mrYes});
    struct Case {
        int month, year;
        bool accepted;
        int outMonth, outYear;
    } cases[] = {{3, 2027, true, 3, 2027}, {4, 2026, false, 0, 0}};
    for (const Case &c : cases) {
        ScopedDialogAnswerer answer(QStringLiteral("ExtendPeriodsForm"), [&c](QDialog &d) {
            auto &e = static_cast<TExtendPeriodsForm &>(d);
            // The month list counts from 0, so March (3) is index 2.
            e.cbMonth->setCurrentIndex(c.month - 1);
            e.seYear->setValue(c.year);
            e.findChild<QPushButton *>(QStringLiteral("OkBtn"))->click();
            return d.result();
        });
        // Month and year are passed in and changed by the call. March 2027 lies after the last
        // voucher of 20 May 2026 and comes back as 3 and 2027; April 2026 ends before it, and both
        // values come back as 0, not as the 12 and 2026 passed in. A caller must therefore look at
        // the result before using them.
        int month = 12, year = 2026;
        EXPECT_EQ(ShowExtendPeriods(month, year, QDate(2026, 5, 20)), c.accepted);
        EXPECT_EQ(month, c.outMonth);
        EXPECT_EQ(year, c.outYear);
    }
    // The full list in order shows that the refused case never reached the question.
    EXPECT_EQ(messages.texts(),
              (QStringList{"Do you want to change this financial year up to March, 2027\n\rAre you sure?",
                           "Invalid date! Transaction Exists after the end date"}));
}
