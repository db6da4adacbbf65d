#pragma once
// The reminder window TRReminderForm ("Reminders", on top of the main window): the user's calendar
// events whose reminder is due, with Dismiss All, Snooze, Delete, Calendar, Open (the voucher an event
// belongs to) and Attachment. The event editor TREventEditorForm ("Event"): one event of the calendar,
// with Open and Attachment. TReminderService raises the window whenever a reminder falls due: at the
// start of the session, after a document's expiry reminders are written and once a minute (the events
// read afresh, so reminders other users send arrive too). The rules are TCalendarData's
// (accounts/core/Reminders.h).

#include "shell/ScreenBase.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class DataSet;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

// Opens the voucher of a calendar event in its screen: "This Transaction not in the Current Financial
// Year!" for a voucher outside the open year; events without a voucher open nothing.
void OpenEventVoucher(qint32 eventId);
// Shows the attachment of the event's reminder (a PDF in the viewer, another file by the desktop).
void ViewEventAttachment(qint32 eventId);

class TRReminderForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TRReminderForm(QWidget *parent = nullptr);

    QTreeWidget *lstReminders;  // subject, start, due
    QPushButton *btnDismissAll, *btnDismiss, *btnSnooze, *btnCalendar, *btnOpenTrans, *btnAttachment;
    QComboBox *cbSnoozeTime;  // minutes

    // The due reminders at `now`; false when there is none.
    bool Refresh(const QDateTime &now = QDateTime::currentDateTime());
    QList<qint32> SelectedEvents() const;
    void btnDismissClick();  // "Delete": the selected reminders end for this user
    void btnDismissAllClick();
    void btnSnoozeClick();
    void btnCalendarClick();
    void btnOpenTransClick();
    void btnAttachmentClick();
};

class TREventEditorForm : public QDialog {
    Q_OBJECT
public:
    // Edits the current event of the calendar's dataset, or a new one when it is appending.
    explicit TREventEditorForm(QWidget *parent = nullptr);

    QLineEdit *edtCaption, *edtLocation;
    QDateTimeEdit *edtStart, *edtFinish;
    QCheckBox *chkAllDay, *chkReminder;
    QComboBox *cbReminderMinutes, *cbLabel;
    QPlainTextEdit *memMessage;
    QPushButton *btnOk, *btnCancel, *btnDelete, *btnOpenTrans, *btnAttachment;

    void btnOkClick();
    void btnDeleteClick();
    void btnOpenTransClick();
    void btnAttachmentClick();

private:
    DataSet &events();
    void load();
};

class TReminderService : public QObject {
    Q_OBJECT
public:
    explicit TReminderService(QObject *parent = nullptr);
    // Reads the user's events afresh and raises the window when a reminder is due; starts the minute
    // check. Without a session it does nothing.
    void Refresh();
    // The check itself at `now` (the minute timer runs it with the clock).
    void Check(const QDateTime &now);
    TRReminderForm *Window() const { return window_; }
    void Stop();

private:
    QTimer timer_;
    QPointer<TRReminderForm> window_;
};

TReminderService &ReminderService();
