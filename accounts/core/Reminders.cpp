/*
 * Reads and writes a user's calendar events and the reminders that create them. A reminder is a
 * REMINDER row, each of its addressees a REMINDERUSERS row, and that row's SCHEDULER_ID names the
 * addressee's event in SCHEDULER. The calendar side edits events through datasets whose posts and
 * deletes are written at once, while multi-table changes run as plain statements inside one row
 * save. The quick reminder has to be opened before it is saved or deleted, and afterwards it
 * reopens the calendar if that is open, since its statements bypass the calendar's dataset.
 * Recurrence patterns are kept as text and expanded into occurrences only when a date range is
 * asked for.
 */
#include "Reminders.h"

#include "AcDataMdl.h"
#include "AcDataMdlRules.h"
#include "CodeLists.h"

#include "platform/db/Database.h"
#include "shell/core/Attachments.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/Numbering.h"
#include "shell/core/RowSave.h"
#include "shell/core/SessionState.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

using namespace acrules;

const QString ReminderDescriptionMissing = QStringLiteral("Reminder description cannot be empty.");
const QString ReminderFileTooLarge = QStringLiteral("Filesize more than 5 MB not allowed as attachment");
const QString ReminderNotInYear = QStringLiteral("This Transaction not in the Current Financial Year!");

namespace {

const QString kScheduler = QStringLiteral("select * from SCHEDULER where USERID = :USERID order by ID");
const QString kResources = QStringLiteral("select * from RESOURCES order by RESOURCEID");
const QString kUserReminders = QStringLiteral("select * from REMINDER where REM_CREATED_USER = :USER_ID");
const QString kReminderUsers =
    QStringLiteral("select * from REMINDERUSERS where REM_ID = :REM_ID order by REM_ID, USER_ID");
const QString kDocumentReminder = QStringLiteral(
    "select * from REMINDER where PROGCODE = :PROGCODE and TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO");
const QString kAddressees = QStringLiteral("select USER_ID from REMINDERUSERS where REM_ID = :REM_ID");
// Finds the events through REMINDERUSERS, so it has to run before kDropAddressees; once those rows
// are gone the subquery finds nothing and the events would stay.
const QString kDropEvents = QStringLiteral(
    "delete from SCHEDULER where ID in (select SCHEDULER_ID from REMINDERUSERS where REM_ID = :REM_ID)");
const QString kDropAddressees = QStringLiteral("delete from REMINDERUSERS where REM_ID = :REM_ID");
const QString kDropReminder = QStringLiteral("delete from REMINDER where REM_ID = :REM_ID");
// SOPTION 7 is 1 + 2 + 4: all day, enabled, reminder on. EVENTTYPE '0' keeps EventsBetween from
// expanding the event, and the 15 minutes match the REMINDERDATE that Save binds, a quarter of an
// hour before the start.
const QString kAddEvent = QStringLiteral(
    "insert into SCHEDULER (ID, ACID, SSTART, FINISH, REMINDERDATE, REMINDERMINUTESBEFORESTART, CAPTION, "
    "SMESSAGE, EVENTTYPE, LABELCOLOR, SOPTION, RECURRENCEINDEX, STATE, ACTUALSTART, ACTUALFINISH, USERID) "
    "values (:ID, :ACID, :SSTART, :FINISH, :REMIND, 15, :CAPTION, :SMESSAGE, '0', :LABEL, 7, -1, 0, :AS, "
    ":AF, "
    ":USERID)");
const QString kAddAddressee = QStringLiteral(
    "insert into REMINDERUSERS (REM_ID, USER_ID, SCHEDULER_ID) values (:REM_ID, :USER_ID, :ID)");
const QString kReminderOfEvent =
    QStringLiteral("select first 1 REM_ID from REMINDERUSERS where SCHEDULER_ID = :ID");
const QString kDropEventAddressees = QStringLiteral("delete from REMINDERUSERS where SCHEDULER_ID = :ID");
const QString kAddresseesLeft = QStringLiteral("select count(*) from REMINDERUSERS where REM_ID = :REM_ID");
// An event of an inventory document's reminder holds the document's own key, which names no voucher.
const QString kVoucherOfEvent = QStringLiteral(
    "select H.TRAN_CODE, H.VOUCHER_NO, H.VOUCHER_DATE from TRANHEAD H where H.TRAN_NO = :TRAN_NO and not "
    "exists (select 1 from REMINDERUSERS U join REMINDER R on R.REM_ID = U.REM_ID where U.SCHEDULER_ID = "
    ":ID and R.PROGCODE is distinct from 'AC')");
const QString kAttachmentOfEvent = QStringLiteral(
    "select R.ATTACH_NAME, R.ATTACH_DOC, R.ATTACH_FILENAME, R.ATTACH_FILEEXT from REMINDER R "
    "join REMINDERUSERS U on U.REM_ID = R.REM_ID where U.SCHEDULER_ID = :ID");

// Two scalar subselects on the one-row table RDB$DATABASE, so a row comes back even when the
// transaction code or the account is unknown; the part not found is then NULL.
const QString kReminderTextParts = QStringLiteral(
    "select (select TRAN_ABBREV from TRANCTRL where TRAN_CODE = :C), "
    "(select AC_NAME from ACMASTER where AC_CODE = :A) from RDB$DATABASE");

QDateTime dayStart(const QDate &d) {
    return QDateTime(d, QTime(0, 0));
}

DbTransaction readTransaction() {
    return DbTransaction(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
}

// Writes the rows of a small statement-only save through the one row save; a refusal raises.
void saveStatements(const QList<DataSet *> &datasets, const std::function<void(DbTransaction &)> &after,
                    const std::function<void(DbTransaction &)> &before = {}) {
    TRowSave save;
    save.datasets = datasets;
    save.before = before;
    save.after = after;
    const TRowSaveResult r = SaveRows(AcctDataConnection(), save);
    // Every result other than a completed save leaves this function as an exception, so code after
    // a call may rely on the rows being written.
    if (r.saved())
        return;
    // The captured exception is rethrown as it is, which keeps its type for the caller's handlers.
    // A failure without one falls through to the message at the end.
    if (r.outcome == TRowSaveResult::Outcome::Failed && r.error)
        std::rethrow_exception(r.error);
    if (r.outcome == TRowSaveResult::Outcome::Busy)
        throw EMvException(QStringLiteral("Another save is in progress; nothing was written."));
    throw EMvException(r.message);
}

}  // namespace

// 30 Dec 1899 itself is 0, so 1 Jan 1900 gives 2 and 1 Jan 2024 gives 45292. An invalid date gives
// 0, as daysTo does.
int DayNumber(const QDate &date) {
    return int(QDate(1899, 12, 30).daysTo(date));
}

// The names are picked by the enum's value, so their order has to stay that of Frequency. Monthly
// with interval 2 and count 6 gives "FREQ=MONTHLY;INTERVAL=2;COUNT=6".
QString TRecurrence::text() const {
    static const char *const names[] = {"DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
    QString t =
        QStringLiteral("FREQ=%1;INTERVAL=%2").arg(QLatin1String(names[frequency])).arg(std::max(1, interval));
    // A count wins over an end date; only one of the two is ever written.
    if (count > 0)
        t += QStringLiteral(";COUNT=%1").arg(count);
    else if (until.isValid())
        t += QStringLiteral(";UNTIL=") + until.toString(Qt::ISODate);
    return t;
}

// Starts from a count of 1, so text that cannot be understood yields a single occurrence. A known
// FREQ lifts that limit by setting the count to 0, which is why FREQ has to stand before COUNT, as
// text() writes it.
TRecurrence TRecurrence::parse(const QString &text) {
    TRecurrence r;
    r.count = 1;
    bool known = false;
    for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = part.section(QLatin1Char('='), 0, 0).trimmed().toUpper();
        const QString value = part.section(QLatin1Char('='), 1).trimmed();
        if (key == QLatin1String("FREQ")) {
            // The list index becomes the Frequency value, so this order must match the enum as
            // well.
            const QStringList names{"DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
            const qsizetype i = names.indexOf(value.toUpper());
            if (i < 0)
                return r;
            r.frequency = Frequency(i);
            r.count = 0;
            known = true;
        } else if (key == QLatin1String("INTERVAL")) {
            // toInt gives 0 for text that is no number; the minimum of 1 keeps starts() from
            // stepping by nothing and repeating the same start.
            r.interval = std::max(1, value.toInt());
        } else if (key == QLatin1String("COUNT")) {
            // A negative or unreadable count becomes 0, which means no limit by number.
            r.count = std::max(0, value.toInt());
        } else if (key == QLatin1String("UNTIL")) {
            // An unreadable date stays invalid, and starts() then treats the pattern as having no
            // end date.
            r.until = QDate::fromString(value, Qt::ISODate);
        }
    }
    // Without FREQ there is nothing to repeat by, so any COUNT that was read is overruled.
    if (!known)
        r.count = 1;
    return r;
}

// Each occurrence is reckoned from the first start, not from the one before it, so a shortened
// month does not shift the later ones: monthly from 31 January gives the last day of February and
// then 31 March again.
QList<QDateTime> TRecurrence::starts(const QDateTime &first, const QDate &to) const {
    QList<QDateTime> out;
    // Normally the date test below ends the loop; the bound limits a pattern without an end when
    // the range reaches very far. For a daily event it is about 273 years.
    for (int n = 0; n < 100000; ++n) {
        if (count > 0 && n >= count)
            break;
        const qint64 step = qint64(n) * std::max(1, interval);
        QDateTime at = first;
        switch (frequency) {
            case Daily:
                at = first.addDays(step);
                break;
            case Weekly:
                at = first.addDays(step * 7);
                break;
            case Monthly:
                at = first.addMonths(int(step));
                break;
            case Yearly:
                at = first.addYears(int(step));
                break;
        }
        // Both limits include their day: only dates are compared, so an occurrence at any hour of
        // the `until` day still counts.
        if (at.date() > to || (until.isValid() && at.date() > until))
            break;
        out << at;
    }
    return out;
}

// ---- the calendar data --------------------------------------------------------------------------------

TCalendarData::TCalendarData(QObject *parent)
    : QObject(parent),
      Scheduler(QStringLiteral("Scheduler"), kScheduler, UpdateMode::WhereKeyOnly),
      Resources(QStringLiteral("Resources"), kResources, UpdateMode::WhereKeyOnly),
      Reminder(QStringLiteral("Reminder"), kUserReminders),
      ReminderUsers(QStringLiteral("ReminderUsers"), kReminderUsers) {
    // CalendarData() and the quick reminder find this object by this name; changing it here alone
    // would make CalendarData() create another one on each call.
    setObjectName(QStringLiteral("CalendarData"));
    cdsScheduler.AfterOpen = [this](DataSet &) {
        try {
            if (QFileInfo::exists(HolidayFilePath()))
                Holidays.loadFromFile(HolidayFilePath());
        } catch (const std::exception &) {
            // a holiday file that cannot be read leaves the calendar without holidays
        }
        // Taken whether or not the file could be read, so SaveHolidays later compares against what
        // the list held right after opening.
        HolidaysRead = Holidays;
    };
    // The query sorts by ID, so the last loaded row carries the highest one. With no events
    // SchLastId keeps its earlier value.
    cdsScheduler.BeforeInsert = [this](DataSet &ds) {
        ControlsOff off(ds);
        if (!ds.IsEmpty()) {
            ds.Last();
            dmAccounts->SchLastId = F(ds, "ID").AsInteger();
        }
    };
    cdsScheduler.OnNewRecord = [this](DataSet &ds) { schedulerNewRecord(ds); };
    // Overwrites whatever the row held, so a posted event always belongs to the signed-in user and
    // is found again by the USERID query.
    cdsScheduler.BeforePost = [](DataSet &ds) { F(ds, "USERID").SetAsString(CurrentUserID); };
    cdsScheduler.AfterPost = [this](DataSet &ds) { applyAtOnce(ds); };
    cdsScheduler.AfterDelete = [this](DataSet &ds) { applyAtOnce(ds); };
    cdsReminder.OnNewRecord = [](DataSet &ds) {
        // The number is drawn and committed in a transaction of its own, before the row is stored,
        // so the REM_ID is known while the reminder is still being edited. A reminder that is then
        // abandoned leaves a gap in the numbers.
        DbTransaction tr(AcctDataConnection());
        F(ds, "REM_ID").SetAsInteger(GetGeneratorNext(tr, QStringLiteral("GEN_REM_ID")));
        tr.commit();
        F(ds, "REM_TYPE").SetAsInteger(0);
        F(ds, "REM_DATE").SetAsDateTime(dayStart(WorkingDate));
        F(ds, "REM_CREATED_USER").SetAsString(CurrentUserID);
        F(ds, "REM_TO_USER").SetAsString(CurrentUserID);
        F(ds, "REM_STATUS").SetAsString(QStringLiteral("A"));
        F(ds, "REM_COLOUR").SetAsInteger(0);
    };
    // Ties the addressees to the current reminder: its REM_ID is the value kReminderUsers selects
    // by.
    cdsReminderUsers.SetMasterSource(&Reminder.ds);
    cdsReminderUsers.SetMasterFields(QStringLiteral("REM_ID"));
}

void TCalendarData::schedulerNewRecord(DataSet &ds) {
    DbTransaction tr(AcctDataConnection());
    F(ds, "ID").SetAsInteger(GetGeneratorNext(tr, QStringLiteral("SCHKEY")));
    tr.commit();
}

// Runs after each post and delete of the scheduler dataset, which is how Snooze, Dismiss and
// DeleteReminderEvent reach the database without an apply step of their own. No error is
// tolerated.
void TCalendarData::applyAtOnce(DataSet &ds) {
    ApplyOrRaise(ds, 0);
}

// Numbers from the loaded rows, so the resources must be open, as OpenScheduler leaves them. The
// new number is one above the highest: 1, 2 and 5 give 6, and an empty list gives 1.
void TCalendarData::AddResource(const QString &name) {
    DataSet &r = cdsResources;
    int next = 1;
    for (int i = 1; i <= r.RecordCount(); ++i)
        next = std::max(next, r.ValueAt(i, r.FieldByName(QStringLiteral("RESOURCEID"))).toInt() + 1);
    r.Append();
    r.FieldByName(QStringLiteral("RESOURCEID")).SetAsInteger(next);
    r.FieldByName(QStringLiteral("RESOURCENAME")).SetAsString(name);
    r.Post();
    if (r.ApplyUpdates(0) > 0) {
        // Drops the refused row from the pending changes; otherwise the next apply would try to
        // write it again.
        r.CancelUpdates();
        throw EMvException(QStringLiteral("The resource could not be saved."));
    }
}

// The user is bound anew on every call, so the events follow a change of the signed-in user.
// Resources are not tied to a user and are read only if they are not open yet.
void TCalendarData::OpenScheduler() {
    Scheduler.sds.SetParam(QStringLiteral("USERID"), CurrentUserID);
    Scheduler.Reopen();
    if (!cdsResources.Active())
        Resources.Reopen();
}

void TCalendarData::LoadHolidays() {
    try {
        Holidays.applyVisibility(HolidayFilePath());
    } catch (...) {
        // A failure has already changed the list by hiding its locations. Recording that state
        // keeps SaveHolidays from taking it for the user's own change and writing it to the file.
        HolidaysRead = Holidays;
        throw;
    }
    HolidaysRead = Holidays;
}

// A three-way merge: HolidaysRead is the common starting point, Holidays holds the changes made
// here, and the file read again holds those made elsewhere.
void TCalendarData::SaveHolidays() {
    const QString path = HolidayFilePath();
    if (QFileInfo::exists(path) && Holidays == HolidaysRead)
        return;
    THolidayList current;
    bool readable = false;
    try {
        if (QFileInfo::exists(path)) {
            current.loadFromFile(path);
            readable = true;
        }
    } catch (const std::exception &) {
        // a file that cannot be read is replaced by this list
    }
    // A holiday that another workstation added since the last read is in `current` but not in
    // HolidaysRead, so it is not mistaken for one deleted here.
    const THolidayList merged = readable ? Holidays.mergedOnto(HolidaysRead, current) : Holidays;
    merged.saveToFile(path);
    // Assigned only after the file is written, so a save that throws leaves the changes pending.
    // Afterwards both lists are equal and the next call finds nothing to do.
    Holidays = merged;
    HolidaysRead = merged;
}

// Walks the rows by number through ValueAt instead of moving the dataset's cursor. Opens the
// calendar first if need be.
QList<TEventOccurrence> TCalendarData::EventsBetween(const QDate &from, const QDate &to) {
    if (!cdsScheduler.Active())
        OpenScheduler();
    QList<TEventOccurrence> out;
    DataSet &ds = cdsScheduler;
    const auto at = [&ds](int row, const char *name) { return ds.ValueAt(row, F(ds, name)); };
    // The end is the midnight after `to` and is itself outside the range: for 5 May alone the
    // range runs from 5 May 00:00 up to, but not including, 6 May 00:00.
    const QDateTime rangeStart(from, QTime(0, 0)), rangeEnd(to.addDays(1), QTime(0, 0));
    for (int i = 1; i <= ds.RecordCount(); ++i) {
        TEventOccurrence e;
        e.id = at(i, "ID").toInt();
        e.caption = at(i, "CAPTION").toString();
        e.location = at(i, "LOCATION").toString();
        e.message = at(i, "SMESSAGE").toString();
        e.start = at(i, "SSTART").toDateTime();
        e.finish = at(i, "FINISH").toDateTime();
        e.labelColor = at(i, "LABELCOLOR").toInt();
        e.resourceId = at(i, "RESOURCEID").toInt();
        const int options = at(i, "SOPTION").toInt();
        e.allDay = options & EventAllDay;
        e.reminder = options & EventReminder;
        if (!e.start.isValid())
            continue;
        // A missing finish, or one before the start, makes the event zero-length, so the length
        // added to each occurrence is never negative.
        if (!e.finish.isValid() || e.finish < e.start)
            e.finish = e.start;
        const qint64 length = e.start.secsTo(e.finish);
        QList<QDateTime> starts{e.start};
        // The expansion begins at the event's first start, not at `from`, because COUNT is
        // reckoned from there and an occurrence begun earlier may still reach into the range.
        if (at(i, "EVENTTYPE").toString() == QLatin1String("1")) {
            e.recurring = true;
            starts = TRecurrence::parse(QString::fromUtf8(at(i, "RECURRENCEINFO").toByteArray()))
                         .starts(e.start, to);
        }
        // Each occurrence keeps the length of the stored event. The finish is exclusive: an
        // all-day event from 4 May 00:00 to 5 May 00:00 does not show on 5 May.
        for (const QDateTime &s : starts) {
            TEventOccurrence o = e;
            o.start = s;
            o.finish = s.addSecs(length);
            // an event touches the range unless it ends before it (a zero-length one on its start)
            const bool touches = o.start < rangeEnd &&
                                 (o.finish > rangeStart || (o.finish == o.start && o.start >= rangeStart));
            if (touches)
                out << o;
        }
    }
    // A stable sort keeps events with the same start in the dataset's row order.
    std::stable_sort(out.begin(), out.end(),
                     [](const TEventOccurrence &a, const TEventOccurrence &b) { return a.start < b.start; });
    return out;
}

// Looks at the stored rows, not at occurrences, so a recurring event appears at most once, by its
// own REMINDERDATE. The result is ordered by the event's start, not by when its reminder fell due.
QList<qint32> TCalendarData::DueReminders(const QDateTime &now) {
    if (!cdsScheduler.Active())
        OpenScheduler();
    struct Due {
        QDateTime start;
        qint32 id;
    };
    QList<Due> due;
    DataSet &ds = cdsScheduler;
    const Field &id = F(ds, "ID"), &option = F(ds, "SOPTION"), &remind = F(ds, "REMINDERDATE"),
                &start = F(ds, "SSTART");
    for (int i = 1; i <= ds.RecordCount(); ++i) {
        const QVariant when = ds.ValueAt(i, remind);
        if ((ds.ValueAt(i, option).toInt() & EventReminder) == 0 || !when.isValid() || when.isNull())
            continue;
        if (when.toDateTime() <= now)
            due.append({ds.ValueAt(i, start).toDateTime(), ds.ValueAt(i, id).toInt()});
    }
    std::stable_sort(due.begin(), due.end(), [](const Due &a, const Due &b) { return a.start < b.start; });
    QList<qint32> out;
    for (const Due &d : due) out << d.id;
    return out;
}

// Counts from `now`, not from the old reminder time: 10 minutes at 14:00 gives 14:10 however long
// the reminder was overdue. An event that is not among the loaded ones is ignored.
void TCalendarData::Snooze(qint32 eventId, int minutes, const QDateTime &now) {
    if (!cdsScheduler.Locate(QStringLiteral("ID"), eventId))
        return;
    cdsScheduler.Edit();
    F(cdsScheduler, "REMINDERDATE").SetAsDateTime(now.addSecs(qint64(minutes) * 60));
    cdsScheduler.Post();
}

void TCalendarData::Dismiss(qint32 eventId) {
    if (!cdsScheduler.Locate(QStringLiteral("ID"), eventId))
        return;
    cdsScheduler.Edit();
    // Clears only the reminder bit: 7 becomes 3, still all day and enabled. REMINDERDATE stays,
    // but DueReminders skips the row without the bit.
    F(cdsScheduler, "SOPTION").SetAsInteger(F(cdsScheduler, "SOPTION").AsInteger() & ~EventReminder);
    cdsScheduler.Post();
}

bool TCalendarData::DeleteReminderEvent(qint32 eventId) {
    if (!cdsScheduler.Active())
        OpenScheduler();
    // The dataset holds only the signed-in user's events, so this lookup is also the check that
    // the event is theirs.
    if (!cdsScheduler.Locate(QStringLiteral("ID"), eventId))
        return false;
    saveStatements({}, [eventId](DbTransaction &tr) {
        // The reminder's number has to be read before the addressee row holding it is deleted. It
        // stays -1 for an event that belongs to no reminder; then only the event itself is
        // removed.
        qint32 remId = -1;
        {
            DbStatement st(tr, kReminderOfEvent);
            st.setParam(QStringLiteral("ID"), eventId);
            st.execute();
            if (st.next())
                remId = st.value(0).toInt();
        }
        DbStatement drop(tr, kDropEventAddressees);
        drop.setParam(QStringLiteral("ID"), eventId);
        drop.execute();
        if (remId < 0)
            return;
        // Counted after the delete and in the same transaction, so the row just removed is no
        // longer included; 0 means this was the last addressee.
        DbStatement left(tr, kAddresseesLeft);
        left.setParam(QStringLiteral("REM_ID"), remId);
        left.execute();
        if (left.next() && left.value(0).toInt() == 0) {
            DbStatement gone(tr, kDropReminder);
            gone.setParam(QStringLiteral("REM_ID"), remId);
            gone.execute();
        }
    });
    // the event itself goes through the calendar's dataset, written at once
    if (cdsScheduler.Locate(QStringLiteral("ID"), eventId))
        cdsScheduler.Delete();
    return true;
}

// Returns nothing unless the calendar is already open; unlike EventsBetween it does not open it.
std::optional<TCalendarData::Voucher> TCalendarData::EventVoucher(qint32 eventId) {
    if (!cdsScheduler.Active() || !cdsScheduler.Locate(QStringLiteral("ID"), eventId))
        return std::nullopt;
    const Field &acid = F(cdsScheduler, "ACID");
    // A missing or zero ACID means no document stands behind the event, so no query is made.
    if (acid.IsNull() || acid.AsInteger() == 0)
        return std::nullopt;
    DbTransaction tr = readTransaction();
    DbStatement st(tr, kVoucherOfEvent);
    st.setParam(QStringLiteral("TRAN_NO"), acid.AsInteger());
    st.setParam(QStringLiteral("ID"), eventId);
    st.execute();
    if (!st.next())
        return std::nullopt;
    Voucher v{qint16(st.value(0).toInt()), st.value(1).toInt(), st.value(2).toDateTime().date()};
    st.close();
    tr.commit();
    return v;
}

TViewResult TCalendarData::ViewEventAttachment(qint32 eventId, QString &path) {
    // A chain of its own for this one read, so the calendar's reminder dataset keeps its rows and
    // position.
    DataChain row(QStringLiteral("EventAttachment"), kAttachmentOfEvent);
    row.sds.SetParam(QStringLiteral("ID"), eventId);
    row.Reopen();
    return ViewStoredDocument(row.cds, path);
}

// Created on first use as a child of dmAccounts, which owns it and destroys it; callers must not
// keep the reference beyond the data module's life.
TCalendarData &CalendarData() {
    if (!dmAccounts)
        throw MolvoError(QStringLiteral("The accounts data module has not been created."));
    if (auto *c = dmAccounts->findChild<TCalendarData *>(QStringLiteral("CalendarData"),
                                                         Qt::FindDirectChildrenOnly))
        return *c;
    return *new TCalendarData(dmAccounts);
}

// Abbreviation "JV", number 123 and account "Cash" give "JV 123 Cash"; without an abbreviation it
// is "123 Cash".
QString VoucherReminderText(qint16 tranCode, qint32 voucherNo, const QString &acCode) {
    DbTransaction tr = readTransaction();
    DbStatement st(tr, kReminderTextParts);
    st.setParam(QStringLiteral("C"), tranCode);
    st.setParam(QStringLiteral("A"), acCode);
    st.execute();
    QStringList parts;
    if (st.next())
        parts << st.value(0).toString().trimmed();
    parts << QString::number(voucherNo);
    parts << st.value(1).toString().trimmed();
    st.close();
    tr.commit();
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

// ---- the quick reminder -------------------------------------------------------------------------------

TQuickReminder::TQuickReminder() : Reminder(QStringLiteral("QuickReminder"), kDocumentReminder) {
    // the same defaults as a reminder of the calendar data
    cdsReminder.OnNewRecord = [](DataSet &ds) {
        // REM_DATE is not set here, because Open sets it from its argument right after appending
        // the row.
        DbTransaction tr(AcctDataConnection());
        F(ds, "REM_ID").SetAsInteger(GetGeneratorNext(tr, QStringLiteral("GEN_REM_ID")));
        tr.commit();
        F(ds, "REM_CREATED_USER").SetAsString(CurrentUserID);
        F(ds, "REM_TO_USER").SetAsString(CurrentUserID);
        F(ds, "REM_STATUS").SetAsString(QStringLiteral("A"));
        F(ds, "REM_COLOUR").SetAsInteger(0);
    };
}

// The three key values select the document's reminder; whether a row comes back decides between
// adding and editing. The texts passed in are used only for a new reminder, so a stored one keeps
// its own.
void TQuickReminder::Open(const QString &description, const QString &remarks, const QString &package,
                          const QDate &reminderDate, qint16 tranCode, qint32 tranNo, qint32 voucherNo) {
    package_ = package;
    tranCode_ = tranCode;
    tranNo_ = tranNo;
    Users.clear();
    QStringList addressees;
    {
        DbTransaction tr = readTransaction();
        DbStatement st(tr, UsersByIdSql);
        st.execute();
        while (st.next())
            if (!st.value(1).toString().trimmed().isEmpty())
                Users.append({st.value(0).toString(), st.value(1).toString(), false});
        tr.commit();
    }
    Reminder.sds.SetParam(QStringLiteral("PROGCODE"), package);
    Reminder.sds.SetParam(QStringLiteral("TRAN_CODE"), tranCode);
    Reminder.sds.SetParam(QStringLiteral("TRAN_NO"), tranNo);
    Reminder.Reopen();
    DataSet &r = cdsReminder;
    // Remembers that the row is not in the database yet; HasUnsavedChanges and Delete depend on
    // it, and only a successful Save clears it.
    created_ = r.IsEmpty();
    if (created_) {
        r.Append();
        // An invalid reminder date is replaced by today, just as a past one is.
        const QDate today = QDate::currentDate();
        F(r, "REM_DATE")
            .SetAsDateTime(dayStart(reminderDate.isValid() && reminderDate >= today ? reminderDate : today));
        F(r, "REM_DESC").SetAsString(description);
        F(r, "REM_REMARKS").SetAsString(remarks);
        F(r, "PROGCODE").SetAsString(package);
        F(r, "TRAN_CODE").SetAsInteger(tranCode);
        F(r, "TRAN_NO").SetAsInteger(tranNo);
        F(r, "VOUCHER_NO").SetAsInteger(voucherNo);
    } else {
        r.Edit();
        DbTransaction tr = readTransaction();
        DbStatement st(tr, kAddressees);
        st.setParam(QStringLiteral("REM_ID"), F(r, "REM_ID").AsInteger());
        st.execute();
        while (st.next()) addressees << st.value(0).toString();
        tr.commit();
    }
    // For a new reminder the addressee list is empty, so it starts with nobody ticked.
    for (TReminderUser &u : Users) u.ticked = addressees.contains(u.userId);
}

void TQuickReminder::Close() {
    cdsReminder.Close();
}

// The ticks live only in Users until Save turns them into events. An unknown user id changes
// nothing.
void TQuickReminder::SetTicked(const QString &userId, bool ticked) {
    for (TReminderUser &u : Users)
        if (u.userId == userId)
            u.ticked = ticked;
}

// A new reminder counts as unsaved from the moment it is opened, since nothing of it is stored. A
// stored one is also in edit state after Open, so there that state alone does not count.
bool TQuickReminder::HasUnsavedChanges() const {
    const DataSet &r = cdsReminder;
    return r.Active() && (r.Modified() || r.ChangeCount() > 0 || (created_ && r.IsEditing()));
}

void TQuickReminder::Save(const QDateTime &now) {
    DataSet &r = cdsReminder;
    if (!r.Active())
        return;
    // Checked before the row is posted, so after a refusal it is still being edited and the text
    // can be filled in.
    if (S(r, "REM_DESC").trimmed().isEmpty())
        throw EMvException(ReminderDescriptionMissing);
    if (r.IsEditing())
        r.Post();
    const qint32 remId = F(r, "REM_ID").AsInteger();
    const QString caption = S(r, "REM_DESC").trimmed(), message = S(r, "REM_REMARKS").trimmed();
    QStringList ticked;
    for (const TReminderUser &u : Users)
        if (u.ticked)
            ticked << u.userId;
    const QDate today = now.date();
    // The second argument runs as `after` and adds the new events; the third, written last, runs
    // as `before` and removes the old ones. Both select by the same REM_ID, so in the other order
    // the deletes would take the new events too.
    saveStatements(
        {&r},
        [&](DbTransaction &tr) {
            DbStatement add(tr, kAddEvent);
            DbStatement addressee(tr, kAddAddressee);
            for (const QString &user : ticked) {
                // One number serves as the event's ID and as the addressee's SCHEDULER_ID; this
                // link is what later finds the event from the reminder and the reminder from the
                // event.
                const qint32 id = GetGeneratorNext(tr, QStringLiteral("SCHKEY"));
                add.setParam(QStringLiteral("ID"), id);
                // The document's key goes into ACID, where EventVoucher looks for it.
                add.setParam(QStringLiteral("ACID"), tranNo_);
                add.setParam(QStringLiteral("SSTART"), dayStart(today));
                add.setParam(QStringLiteral("FINISH"), dayStart(today.addDays(1)));
                // Saved at any hour on 10 June, the event runs from 10 June 00:00 to 11 June 00:00
                // and its reminder time is 9 June 23:45. That has already passed, so the next
                // DueReminders call returns it.
                add.setParam(QStringLiteral("REMIND"), dayStart(today).addSecs(-15 * 60));
                add.setParam(QStringLiteral("CAPTION"), caption);
                add.setParam(QStringLiteral("SMESSAGE"), message);
                add.setParam(QStringLiteral("LABEL"), ReminderLabelColor);
                // The same two days as day numbers: an event for 1 Jan 2024 gets 45292 and 45293.
                add.setParam(QStringLiteral("AS"), DayNumber(today));
                add.setParam(QStringLiteral("AF"), DayNumber(today.addDays(1)));
                add.setParam(QStringLiteral("USERID"), user);
                add.execute();
                addressee.setParam(QStringLiteral("REM_ID"), remId);
                addressee.setParam(QStringLiteral("USER_ID"), user);
                addressee.setParam(QStringLiteral("ID"), id);
                addressee.execute();
            }
        },
        [remId](DbTransaction &tr) {
            // the addressees' events are made afresh from the ticked users
            for (const QString &sql : {kDropEvents, kDropAddressees}) {
                DbStatement st(tr, sql);
                st.setParam(QStringLiteral("REM_ID"), remId);
                st.execute();
            }
        });
    created_ = false;
    // Looked up directly instead of through CalendarData(), which would create the calendar just
    // to refresh it. The reopen is needed because the events were written by statements the open
    // dataset knows nothing of.
    if (TCalendarData *c = dmAccounts->findChild<TCalendarData *>(QStringLiteral("CalendarData"),
                                                                  Qt::FindDirectChildrenOnly);
        c && c->cdsScheduler.Active())
        c->OpenScheduler();
}

void TQuickReminder::Delete() {
    DataSet &r = cdsReminder;
    if (!r.Active())
        return;
    // Leaves edit state first; a new row that was never posted disappears here, which the IsEmpty
    // test below then sees.
    if (r.IsEditing())
        r.Cancel();
    // After a refused Save a new row may already be posted but not stored. It is no longer empty,
    // so created_ is what recognises it.
    if (created_ || r.IsEmpty()) {
        r.CancelUpdates();
        return;  // never stored: nothing to remove
    }
    const qint32 remId = F(r, "REM_ID").AsInteger();
    saveStatements({}, [remId](DbTransaction &tr) {
        // The order matters: events are found through the addressees, so they go first, and the
        // reminder row goes last.
        for (const QString &sql : {kDropEvents, kDropAddressees, kDropReminder}) {
            DbStatement st(tr, sql);
            st.setParam(QStringLiteral("REM_ID"), remId);
            st.execute();
        }
    });
    // Discards local edits to the row just deleted, so they cannot be applied later; the reopen
    // then shows the document without a reminder.
    r.CancelUpdates();
    Reminder.Reopen();
    if (TCalendarData *c = dmAccounts->findChild<TCalendarData *>(QStringLiteral("CalendarData"),
                                                                  Qt::FindDirectChildrenOnly);
        c && c->cdsScheduler.Active())
        c->OpenScheduler();
}

// Puts the file into the open reminder row only; Save writes it to the database.
void TQuickReminder::Attach(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EMvException(QStringLiteral("The file %1 cannot be read: %2").arg(path, file.errorString()));
    // Tested before the content is read into memory. A file of exactly 5242880 bytes (5 x 1024 x
    // 1024) is still accepted.
    if (file.size() > ReminderAttachmentLimit)
        throw EMvException(ReminderFileTooLarge);
    const QByteArray bytes = file.readAll();
    DataSet &r = cdsReminder;
    ensureEditing(r);
    const QFileInfo info(path);
    // The part after the last dot, with the dot put back: "report.final.pdf" gives ".pdf". A name
    // without an extension gives an empty text.
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    F(r, "ATTACH_DOC").SetValue(bytes);
    F(r, "ATTACH_FILENAME").SetAsString(info.fileName());
    F(r, "ATTACH_FILEEXT").SetAsString(suffix);
    // ATTACH_NAME is the file name without its extension: for "report.final.pdf" the cut is at 12,
    // leaving "report.final". Without an extension the whole name is kept.
    const qsizetype cut = suffix.isEmpty() ? -1 : info.fileName().indexOf(suffix);
    F(r, "ATTACH_NAME").SetAsString(cut < 0 ? info.fileName() : info.fileName().left(cut));
}

TViewResult TQuickReminder::ViewAttachment(QString &path) {
    // Cleared first, so a closed reminder returns Nothing together with an empty path, not one
    // left from an earlier call.
    path.clear();
    return cdsReminder.Active() ? ViewStoredDocument(cdsReminder, path) : TViewResult::Nothing;
}
