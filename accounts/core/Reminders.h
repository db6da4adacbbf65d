#pragma once
// The calendar and its reminders without windows.
//
// TCalendarData (CalendarData()): the calendar events of the signed-in user (SCHEDULER by USERID, in ID
// order), the resources, the user's reminders and their addressees, and the shared holiday list, with
// their rules: a new event takes its ID from the generator SCHKEY, every posted event carries the user's
// id and each post or delete is written at once; a new reminder takes its REM_ID from GEN_REM_ID and the
// user and working date. It lives with the accounts data module.
//
// Events: SSTART to FINISH; SOPTION bits 1 all day, 2 enabled, 4 reminder on; a reminder is due once
// REMINDERDATE has come. ACTUALSTART and ACTUALFINISH hold the day numbers (days since 30 Dec 1899) of
// the start and of the finish.
//
// TQuickReminder: the reminder (or short message) of one document and the users it goes to; saving
// gives every ticked user an event covering today whose reminder is due at once.
//
// Main thread only; dmAccounts must exist.

#include "accounts/core/Holidays.h"
#include "shell/core/Attachments.h"
#include "shell/core/DataChain.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

extern const QString ReminderDescriptionMissing;  // "Reminder description cannot be empty."
extern const QString ReminderFileTooLarge;        // "Filesize more than 5 MB not allowed as attachment"
extern const QString ReminderNotInYear;           // "This Transaction not in the Current Financial Year!"
constexpr qint64 ReminderAttachmentLimit = 5242880;
constexpr int EventAllDay = 1, EventEnabled = 2, EventReminder = 4;
constexpr int ReminderLabelColor = 8689404;

// Days since 30 Dec 1899 of the date.
int DayNumber(const QDate &date);

// A recurrence pattern as RECURRENCEINFO keeps it (text): "FREQ=DAILY|WEEKLY|MONTHLY|YEARLY;INTERVAL=n"
// with ";COUNT=n" or ";UNTIL=yyyy-MM-dd" (neither: no end). A recurring event has EVENTTYPE "1".
struct TRecurrence {
    enum Frequency { Daily, Weekly, Monthly, Yearly } frequency = Weekly;
    int interval = 1;
    int count = 0;  // 0: until `until`, or no end
    QDate until;
    QString text() const;
    static TRecurrence parse(const QString &text);  // an unreadable pattern gives one occurrence
    // The starts of the occurrences from `first` that begin on or before `to`.
    QList<QDateTime> starts(const QDateTime &first, const QDate &to) const;
};

// One occurrence of an event in a date range.
struct TEventOccurrence {
    qint32 id = 0;
    QString caption, location, message;
    QDateTime start, finish;
    int labelColor = 0;
    int resourceId = 0;
    bool allDay = false, reminder = false, recurring = false;
};

class TCalendarData : public QObject {
    Q_OBJECT
public:
    explicit TCalendarData(QObject *parent = nullptr);

    DataChain Scheduler, Resources, Reminder, ReminderUsers;
    DataSet &cdsScheduler = Scheduler.cds;
    DataSet &cdsResources = Resources.cds;
    DataSet &cdsReminder = Reminder.cds;
    DataSet &cdsReminderUsers = ReminderUsers.cds;
    THolidayList Holidays;      // the shared holiday list
    THolidayList HolidaysRead;  // the list as it stood when last read from or written to the file

    // The user's events afresh (the holiday file is loaded into the shared list, a failure ignored).
    void OpenScheduler();
    // The holiday file's visibility applied to the shared list; its errors propagate (after every
    // location was hidden).
    void LoadHolidays();
    // The changes made to the shared list since it was read, hidden entries included, written to the
    // holiday file over what it holds now (another workstation's changes meanwhile are kept). Nothing is
    // written when nothing changed and the file exists (a file that cannot be read is then left as it is).
    void SaveHolidays();
    // A resource of the scheduler with the next free number, written at once ("The resource could not
    // be saved." on a refusal, the row gone again).
    void AddResource(const QString &name);

    // The user's events (recurring ones by occurrence) that touch the days from..to, in start order.
    QList<TEventOccurrence> EventsBetween(const QDate &from, const QDate &to);
    // Events of the user whose reminder is due at `now`, in start order (IDs).
    QList<qint32> DueReminders(const QDateTime &now);
    // The event's reminder is put off / switched off; written at once.
    void Snooze(qint32 eventId, int minutes, const QDateTime &now);
    void Dismiss(qint32 eventId);
    // Removes the user's event of a reminder and the user from its addressees; the reminder goes with
    // its last addressee. False when the event is not the user's.
    bool DeleteReminderEvent(qint32 eventId);
    // The voucher behind an event (ACID = TRAN_NO): code, number and date; none when there is none.
    struct Voucher {
        qint16 tranCode = 0;
        qint32 voucherNo = 0;
        QDate voucherDate;
    };
    std::optional<Voucher> EventVoucher(qint32 eventId);
    // Writes the attachment of the event's reminder into the private folder for viewing (a PDF is for
    // the viewer, another document goes to the desktop's handler); Nothing when it has none.
    TViewResult ViewEventAttachment(qint32 eventId, QString &path);

private:
    void schedulerNewRecord(DataSet &ds);
    void applyAtOnce(DataSet &ds);
};

// The calendar data of the open session.
TCalendarData &CalendarData();

// The reminder text of an accounting voucher: its transaction's abbreviation, the number and the name of
// the account (each left out when there is none).
QString VoucherReminderText(qint16 tranCode, qint32 voucherNo, const QString &acCode);

struct TReminderUser {
    QString userId, userName;
    bool ticked = false;
};

class TQuickReminder {
public:
    TQuickReminder();
    TQuickReminder(const TQuickReminder &) = delete;
    TQuickReminder &operator=(const TQuickReminder &) = delete;

    DataChain Reminder;  // the document's REMINDER row
    DataSet &cdsReminder = Reminder.cds;
    QList<TReminderUser> Users;  // every user with a name, in USERID order

    // Loads the users and the document's reminder: a stored one with its own texts and addressees
    // ticked, or a new one from the arguments (a date before today becomes today).
    void Open(const QString &description, const QString &remarks, const QString &package,
              const QDate &reminderDate, qint16 tranCode, qint32 tranNo, qint32 voucherNo);
    void Close();
    void SetTicked(const QString &userId, bool ticked);
    bool HasUnsavedChanges() const;
    // Refuses an empty description; rebuilds the ticked users' events and writes reminder, addressees
    // and events in one transaction. Raises EMvException with the database's message on a refusal.
    void Save(const QDateTime &now = QDateTime::currentDateTime());
    // The reminder with its addressees and their events, in one transaction.
    void Delete();
    // The file into the reminder (stored when it is saved); refused over 5 MB.
    void Attach(const QString &path);
    // Writes the attachment for viewing as ViewEventAttachment does.
    TViewResult ViewAttachment(QString &path);

private:
    QString package_;
    qint16 tranCode_ = 0;
    qint32 tranNo_ = 0;
    bool created_ = false;
};
