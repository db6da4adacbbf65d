/*
 * Brings due calendar events to the user's attention and lets single events be edited. A service
 * checks once a minute during a session, rereads the events when none is being changed, and shows
 * or hides one reminder window according to what is due. That window and the event editor both
 * work on the shared dataset cdsScheduler of CalendarData(), so its current row and edit state
 * matter to both. From either of them the voucher or attachment behind an event can be opened, the
 * voucher through the accounts data module and the main window's screens.
 */
#include "accounts/core/ui/ReminderWindow.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/Reminders.h"
#include "platform/data/Field.h"
#include "platform/ui/MessageDlg.h"
#include "shell/Documents.h"
#include "shell/Main.h"
#include "shell/TarvenMenus.h"
#include "shell/WinUtils.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The name becomes the object name, by which the widget can be found. Auto-default is off so that
// Enter does not press a button merely because it has the focus; the editor's OK is made the
// default explicitly.
QPushButton *button(QWidget *parent, QBoxLayout *row, const char *name, const QString &text) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

bool inCodes(int code, std::initializer_list<int> codes) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

Field &field(DataSet &ds, const char *name) {
    return ds.FieldByName(QLatin1String(name));
}

// "in 5 minutes", "10 minutes overdue", "Now" for the reminder list.
QString dueText(const QDateTime &start, const QDateTime &now) {
    // The division cuts towards zero, so less than a minute either way is "Now". A start 90
    // seconds ago gives -90 / 60 = -1, "1 minute(s) overdue"; one 1500 minutes ahead gives 1500 /
    // 1440 = 1, "in 1 day(s)". The larger units are cut down in the same way.
    const qint64 minutes = now.secsTo(start) / 60;
    if (minutes == 0)
        return QStringLiteral("Now");
    const qint64 m = std::abs(minutes);
    const QString span = m >= 1440 ? QStringLiteral("%1 day(s)").arg(m / 1440)
                         : m >= 60 ? QStringLiteral("%1 hour(s)").arg(m / 60)
                                   : QStringLiteral("%1 minute(s)").arg(m);
    return minutes > 0 ? QStringLiteral("in ") + span : span + QStringLiteral(" overdue");
}

// The number is the minutes handed to Snooze, the text only what the user sees. The first entry is
// what the combo box starts with.
const std::pair<int, const char *> kSnooze[] = {{5, "5 minutes"},   {10, "10 minutes"}, {15, "15 minutes"},
                                                {30, "30 minutes"}, {60, "1 hour"},     {120, "2 hours"},
                                                {240, "4 hours"},   {1440, "1 day"},    {10080, "1 week"}};
// The number is the value kept in LABELCOLOR. "None" has to stay first, because load() falls back
// to index 0 for a colour that is not listed here.
const std::pair<int, const char *> kLabels[] = {{0, "None"},
                                                {8689404, "Reminder"},
                                                {536870912, "Document"},
                                                {0x8080ff, "Important"},
                                                {0xff8080, "Business"},
                                                {0x80ff80, "Personal"}};

}  // namespace

// Opens the voucher behind an event on the screen its transaction code belongs to. An event
// without a voucher, a code in none of the lists or a missing main window ends quietly; a voucher
// date that GetPeriod refuses ends with a message. Code 3 with voucher 125, for example, opens
// TReceiptForm with the argument "3#125".
void OpenEventVoucher(qint32 eventId) {
    const auto voucher = CalendarData().EventVoucher(eventId);
    if (!voucher)
        return;
    TdmAccounts &dm = *dmAccounts;
    // The period is settled before the active transaction code is set below, so a refused date
    // leaves that code as it was.
    if (!dm.GetPeriod(voucher->voucherDate)) {
        MessageDlg(ReminderNotInYear, mtInformation, mbOK);
        return;
    }
    const int code = voucher->tranCode;
    QString screen;
    if (inCodes(code, {1, 2, 10, 11, 13, 14, 15, 17, 21, 22}))
        screen = QStringLiteral("TSalesInvForm");
    else if (inCodes(code, {3, 4, 12, 16})) {
        if (OpenCashBankForms != 0)
            return;  // one receipt-type screen at a time
        screen = QStringLiteral("TReceiptForm");
    } else if (inCodes(code, {5, 7, 19}))
        screen = QStringLiteral("TJvForm");
    if (screen.isEmpty() || !MainForm)
        return;
    // The code is made active and its defaults are fetched before the screen opens, as the caption
    // is taken from cdsTranCtrlDef. With no row or no TRAN_NAME_AC field the caption stays empty.
    // The receipt counter goes up only when the screen did open, since a count without a screen
    // would block later receipts.
    dm.SetAC_ActiveTranCode(qint16(code));
    dm.GetTranControlDefaults(qint16(code));
    QString caption;
    if (dm.cdsTranCtrlDef.Active() && !dm.cdsTranCtrlDef.IsEmpty())
        if (Field *name = dm.cdsTranCtrlDef.FindField(QStringLiteral("TRAN_NAME_AC")))
            caption = name->AsString().trimmed();
    // Under the rights of the code's form, as its menu item opens it.
    if (OpenFormScreen(QStringLiteral("AC"), TranCtrlFormNo(code), screen, caption,
                       QStringLiteral("%1#%2").arg(code).arg(voucher->voucherNo)) &&
        screen == QLatin1String("TReceiptForm"))
        ++OpenCashBankForms;
    // Cleared whether or not the screen opened, so that no caption lingers from this attempt.
    ActiveMenuCaption.clear();
}

// The call reports what it found and fills in the path; for Nothing the user sees no message from
// here.
void ViewEventAttachment(qint32 eventId) {
    QString path;
    const TViewResult result = CalendarData().ViewEventAttachment(eventId, path);
    if (result != TViewResult::Nothing)
        PresentViewResult(result, path);
}

// ---- the reminder window ------------------------------------------------------------------------------

TRReminderForm::TRReminderForm(QWidget *parent) : TScreenBase(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("RReminderForm"));
    setWindowTitle(QStringLiteral("Reminders"));
    auto *layout = new QVBoxLayout(this);
    lstReminders = new QTreeWidget(this);
    lstReminders->setObjectName(QStringLiteral("lstReminders"));
    lstReminders->setHeaderLabels(
        {QStringLiteral("Subject"), QStringLiteral("Start"), QStringLiteral("Due In")});
    lstReminders->setRootIsDecorated(false);
    lstReminders->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstReminders->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(lstReminders, 1);
    auto *row = new QHBoxLayout;
    btnDismissAll = button(this, row, "btnDismissAll", QStringLiteral("Dismiss &All"));
    row->addStretch();
    btnCalendar = button(this, row, "btnCalendar", QStringLiteral("&Calendar"));
    btnOpenTrans = button(this, row, "btnOpenTrans", QStringLiteral("&Open"));
    btnAttachment = button(this, row, "btnAttachment", QStringLiteral("A&ttachment"));
    btnDismiss = button(this, row, "btnDismiss", QStringLiteral("&Delete"));
    layout->addLayout(row);
    auto *snooze = new QHBoxLayout;
    cbSnoozeTime = new QComboBox(this);
    cbSnoozeTime->setObjectName(QStringLiteral("cbSnoozeTime"));
    // The minutes travel as item data, which btnSnoozeClick reads back, so the texts can be
    // reworded freely.
    for (const auto &[minutes, text] : kSnooze) cbSnoozeTime->addItem(QLatin1String(text), minutes);
    snooze->addWidget(cbSnoozeTime, 1);
    btnSnooze = button(this, snooze, "btnSnooze", QStringLiteral("&Snooze"));
    layout->addLayout(snooze);
    // Connects a button to a member function through RunHandler, so the buttons of this window
    // share one way of running their handlers.
    const auto guard = [this](QPushButton *b, void (TRReminderForm::*handler)()) {
        connect(b, &QPushButton::clicked, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    guard(btnDismissAll, &TRReminderForm::btnDismissAllClick);
    guard(btnDismiss, &TRReminderForm::btnDismissClick);
    guard(btnSnooze, &TRReminderForm::btnSnoozeClick);
    guard(btnCalendar, &TRReminderForm::btnCalendarClick);
    guard(btnOpenTrans, &TRReminderForm::btnOpenTransClick);
    guard(btnAttachment, &TRReminderForm::btnAttachmentClick);
    // A double click opens the whole selection, as the Open button does, and not just the row
    // under the mouse.
    connect(lstReminders, &QTreeWidget::itemDoubleClicked, this,
            [this] { RunHandler([this] { btnOpenTransClick(); }); });
    resize(520, 260);
}

// Rebuilds the list from the events due at the given time and tells whether there are any, which
// callers use to show or hide the window. The selection is read before the clear and put back by
// event id, so the minute check does not undo the user's choice. Locate moves the current row of
// the shared cdsScheduler, and an id it cannot find gets no row.
bool TRReminderForm::Refresh(const QDateTime &now) {
    TCalendarData &c = CalendarData();
    const QList<qint32> due = c.DueReminders(now);
    const QList<qint32> selected = SelectedEvents();
    lstReminders->clear();
    DataSet &ds = c.cdsScheduler;
    for (qint32 id : due) {
        if (!ds.Locate(QStringLiteral("ID"), id))
            continue;
        const QDateTime start = field(ds, "SSTART").AsDateTime();
        auto *item =
            new QTreeWidgetItem(lstReminders, {field(ds, "CAPTION").AsString(),
                                               start.toString(QtShortDateFormat() + QStringLiteral(" hh:mm")),
                                               dueText(start, now)});
        item->setData(0, Qt::UserRole, id);
        item->setToolTip(0, field(ds, "SMESSAGE").AsString());
        item->setSelected(selected.contains(id));
    }
    // Column 0 stretches over the remaining width, so only the columns after it are fitted to
    // their contents.
    for (int c = 1; c < lstReminders->columnCount(); ++c) lstReminders->resizeColumnToContents(c);
    // When no earlier selection survives, the first row is selected, so that the buttons have an
    // event to act on.
    if (lstReminders->topLevelItemCount() > 0 && lstReminders->selectedItems().isEmpty())
        lstReminders->topLevelItem(0)->setSelected(true);
    return !due.isEmpty();
}

// Returns the ids in list order as a list of its own, which stays valid when the tree is cleared
// or rebuilt afterwards.
QList<qint32> TRReminderForm::SelectedEvents() const {
    QList<qint32> ids;
    for (int i = 0; i < lstReminders->topLevelItemCount(); ++i)
        if (const QTreeWidgetItem *item = lstReminders->topLevelItem(i); item->isSelected())
            ids << item->data(0, Qt::UserRole).toInt();
    return ids;
}

// Deletes the events themselves, unlike Dismiss All. Each selected event is asked about
// separately, and a No only passes over that one. The list is then rebuilt, and the window goes
// away once nothing is due.
void TRReminderForm::btnDismissClick() {
    for (qint32 id : SelectedEvents()) {
        if (MessageDlgCaption(QStringLiteral("Confirm!"),
                              QStringLiteral("Are you sure you want to delete this event?"), mtWarning,
                              mbYesNo, mbNo) != mrYes)
            continue;
        CalendarData().DeleteReminderEvent(id);
    }
    if (!Refresh())
        hide();
}

// Takes every row, selected or not, and asks nothing: the events are passed to Dismiss and not to
// DeleteReminderEvent.
void TRReminderForm::btnDismissAllClick() {
    for (int i = 0; i < lstReminders->topLevelItemCount(); ++i)
        CalendarData().Dismiss(lstReminders->topLevelItem(i)->data(0, Qt::UserRole).toInt());
    if (!Refresh())
        hide();
}

void TRReminderForm::btnSnoozeClick() {
    // One moment serves both the snooze and the rebuilt list, so an event is not judged against a
    // later time than the one it was snoozed from.
    const QDateTime now = QDateTime::currentDateTime();
    for (qint32 id : SelectedEvents()) CalendarData().Snooze(id, cbSnoozeTime->currentData().toInt(), now);
    if (!Refresh(now))
        hide();
}

void TRReminderForm::btnCalendarClick() {
    // As the bar's Calendar button opens it.
    OpenFormScreen(QStringLiteral("AC"), 518, QStringLiteral("TRCalendarForm"), QStringLiteral("Calendar"),
                   QString());
}

// The ids are collected before the first screen opens, so the loop does not depend on the list
// staying unchanged. With nothing selected the window stays; otherwise it closes, even if a
// voucher could not be opened.
void TRReminderForm::btnOpenTransClick() {
    const QList<qint32> ids = SelectedEvents();
    for (qint32 id : ids) OpenEventVoucher(id);
    if (!ids.isEmpty())
        close();
}

void TRReminderForm::btnAttachmentClick() {
    const QList<qint32> ids = SelectedEvents();
    for (qint32 id : ids) ViewEventAttachment(id);
    if (!ids.isEmpty())
        close();
}

// ---- the event editor ---------------------------------------------------------------------------------

TREventEditorForm::TREventEditorForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    // The editor has no event parameter: it takes the current row of cdsScheduler. The caller must
    // therefore have placed the dataset on the event, or started an insert, before constructing
    // it, because load() runs at the end of this constructor.
    setObjectName(QStringLiteral("REventEditorForm"));
    setWindowTitle(QStringLiteral("Event"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edtCaption = new QLineEdit(this);
    edtCaption->setObjectName(QStringLiteral("edtCaption"));
    edtLocation = new QLineEdit(this);
    edtLocation->setObjectName(QStringLiteral("edtLocation"));
    edtStart = new QDateTimeEdit(this);
    edtStart->setObjectName(QStringLiteral("edtStart"));
    edtFinish = new QDateTimeEdit(this);
    edtFinish->setObjectName(QStringLiteral("edtFinish"));
    for (QDateTimeEdit *e : {edtStart, edtFinish}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QtShortDateFormat() + QStringLiteral(" hh:mm"));
    }
    chkAllDay = new QCheckBox(QStringLiteral("All day event"), this);
    chkAllDay->setObjectName(QStringLiteral("chkAllDay"));
    cbLabel = new QComboBox(this);
    cbLabel->setObjectName(QStringLiteral("cbLabel"));
    for (const auto &[color, text] : kLabels) cbLabel->addItem(QLatin1String(text), color);
    chkReminder = new QCheckBox(QStringLiteral("Reminder"), this);
    chkReminder->setObjectName(QStringLiteral("chkReminder"));
    cbReminderMinutes = new QComboBox(this);
    cbReminderMinutes->setObjectName(QStringLiteral("cbReminderMinutes"));
    for (int m : {0, 5, 10, 15, 30, 60, 120, 1440})
        cbReminderMinutes->addItem(QStringLiteral("%1 minutes").arg(m), m);
    memMessage = new QPlainTextEdit(this);
    memMessage->setObjectName(QStringLiteral("memMessage"));
    form->addRow(QStringLiteral("Subject"), edtCaption);
    form->addRow(QStringLiteral("Location"), edtLocation);
    form->addRow(QStringLiteral("Label"), cbLabel);
    form->addRow(QStringLiteral("Start time"), edtStart);
    form->addRow(QStringLiteral("End time"), edtFinish);
    form->addRow(QString(), chkAllDay);
    auto *remind = new QHBoxLayout;
    remind->addWidget(chkReminder);
    remind->addWidget(cbReminderMinutes, 1);
    form->addRow(QString(), remind);
    layout->addLayout(form);
    layout->addWidget(memMessage, 1);
    auto *row = new QHBoxLayout;
    btnOpenTrans = button(this, row, "btnOpenTrans", QStringLiteral("&Open"));
    btnAttachment = button(this, row, "btnAttachment", QStringLiteral("A&ttachment"));
    row->addStretch();
    btnOk = button(this, row, "btnOk", QStringLiteral("OK"));
    btnOk->setDefault(true);
    btnCancel = button(this, row, "btnCancel", QStringLiteral("Cancel"));
    btnDelete = button(this, row, "btnDelete", QStringLiteral("&Delete"));
    layout->addLayout(row);
    connect(btnOk, &QPushButton::clicked, this, [this] { RunHandler([this] { btnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnDelete, &QPushButton::clicked, this, [this] { RunHandler([this] { btnDeleteClick(); }); });
    connect(btnOpenTrans, &QPushButton::clicked, this,
            [this] { RunHandler([this] { btnOpenTransClick(); }); });
    connect(btnAttachment, &QPushButton::clicked, this,
            [this] { RunHandler([this] { btnAttachmentClick(); }); });
    // An all-day event has no time of day, so the time part disappears from both editors while the
    // box is ticked. The midnight limits are set by btnOkClick.
    connect(chkAllDay, &QCheckBox::toggled, this, [this](bool on) {
        const QString f = QtShortDateFormat() + (on ? QString() : QStringLiteral(" hh:mm"));
        edtStart->setDisplayFormat(f);
        edtFinish->setDisplayFormat(f);
    });
    connect(chkReminder, &QCheckBox::toggled, cbReminderMinutes, &QWidget::setEnabled);
    load();
}

DataSet &TREventEditorForm::events() {
    return CalendarData().cdsScheduler;
}

// Copies the current row into plain widgets, which are not bound to the dataset. What the user
// types therefore reaches the row only through btnOkClick.
void TREventEditorForm::load() {
    DataSet &ds = events();
    const bool inserting = ds.State() == DataSetState::Insert;
    edtCaption->setText(field(ds, "CAPTION").AsString());
    edtLocation->setText(field(ds, "LOCATION").AsString());
    // A row without options is shown as enabled with a reminder, and one without a lead time as 15
    // minutes before the start.
    const int options =
        field(ds, "SOPTION").IsNull() ? (EventEnabled | EventReminder) : field(ds, "SOPTION").AsInteger();
    edtStart->setDateTime(field(ds, "SSTART").AsDateTime());
    edtFinish->setDateTime(field(ds, "FINISH").AsDateTime());
    chkAllDay->setChecked(options & EventAllDay);
    chkReminder->setChecked(options & EventReminder);
    const int minutes = field(ds, "REMINDERMINUTESBEFORESTART").IsNull()
                            ? 15
                            : field(ds, "REMINDERMINUTESBEFORESTART").AsInteger();
    // A lead time the list does not offer is added to it. An event stored with 45 minutes gets a
    // "45 minutes" entry, so pressing OK writes 45 back instead of some nearby choice.
    const int at = cbReminderMinutes->findData(minutes);
    if (at < 0)
        cbReminderMinutes->addItem(QStringLiteral("%1 minutes").arg(minutes), minutes);
    cbReminderMinutes->setCurrentIndex(cbReminderMinutes->findData(minutes));
    // Set by hand because toggled fires only on a change: a box that starts unticked and stays so
    // would leave the minutes enabled.
    cbReminderMinutes->setEnabled(chkReminder->isChecked());
    const int label = cbLabel->findData(field(ds, "LABELCOLOR").AsInteger());
    cbLabel->setCurrentIndex(label < 0 ? 0 : label);
    memMessage->setPlainText(field(ds, "SMESSAGE").AsString());
    // Delete and the attachment need an event that already exists, and Open also needs a non-zero
    // ACID. While inserting, all three are off.
    btnDelete->setEnabled(!inserting);
    btnOpenTrans->setEnabled(!inserting && !field(ds, "ACID").IsNull() && field(ds, "ACID").AsInteger() != 0);
    btnAttachment->setEnabled(!inserting);
}

void TREventEditorForm::btnOkClick() {
    DataSet &ds = events();
    QDateTime start = edtStart->dateTime(), finish = edtFinish->dateTime();
    // An all-day event runs from midnight to midnight with the end day not included. Start and end
    // both on 5 May give 5 May 00:00 to 6 May 00:00; an end on 7 May stays 7 May 00:00. An end
    // before the start is treated like the same day, so the check below concerns timed events.
    if (chkAllDay->isChecked()) {
        start = QDateTime(start.date(), QTime(0, 0));
        finish = QDateTime(
            std::max(finish.date(), start.date()).addDays(finish.date() > start.date() ? 0 : 1), QTime(0, 0));
    }
    // Equal times are allowed. The check stands before Edit and the first field, so a refused
    // entry leaves the row untouched and the dialog open.
    if (finish < start)
        throw EMvException(QStringLiteral("The event cannot end before it starts."));
    // A new event is already in insert state; only an existing one has to be put into edit.
    if (!ds.IsEditing())
        ds.Edit();
    field(ds, "CAPTION").SetAsString(edtCaption->text().trimmed());
    field(ds, "LOCATION").SetAsString(edtLocation->text().trimmed());
    field(ds, "SSTART").SetAsDateTime(start);
    field(ds, "FINISH").SetAsDateTime(finish);
    field(ds, "ACTUALSTART").SetAsInteger(DayNumber(start.date()));
    field(ds, "ACTUALFINISH").SetAsInteger(DayNumber(finish.date()));
    const int minutes = cbReminderMinutes->currentData().toInt();
    // Only the all-day and reminder bits are rewritten from the boxes; other bits of an existing
    // event are carried over. A row without options starts from EventEnabled.
    int options = field(ds, "SOPTION").IsNull() ? EventEnabled : field(ds, "SOPTION").AsInteger();
    options = (options & ~(EventAllDay | EventReminder)) | (chkAllDay->isChecked() ? EventAllDay : 0) |
              (chkReminder->isChecked() ? EventReminder : 0);
    field(ds, "SOPTION").SetAsInteger(options);
    field(ds, "REMINDERMINUTESBEFORESTART").SetAsInteger(minutes);
    // A start at 10:00 with 30 minutes gives a reminder date of 09:30. Without a reminder the date
    // is emptied, though the chosen minutes have been stored above.
    if (chkReminder->isChecked())
        field(ds, "REMINDERDATE").SetAsDateTime(start.addSecs(-qint64(minutes) * 60));
    else
        field(ds, "REMINDERDATE").Clear();
    field(ds, "LABELCOLOR").SetAsInteger(cbLabel->currentData().toInt());
    field(ds, "SMESSAGE").SetAsString(memMessage->toPlainText());
    // These three get a value only when empty, so editing an existing event keeps its type,
    // recurrence index and state.
    if (field(ds, "EVENTTYPE").IsNull())
        field(ds, "EVENTTYPE").SetAsString(QStringLiteral("0"));
    if (field(ds, "RECURRENCEINDEX").IsNull())
        field(ds, "RECURRENCEINDEX").SetAsInteger(-1);
    if (field(ds, "STATE").IsNull())
        field(ds, "STATE").SetAsInteger(0);
    ds.Post();
    accept();
}

void TREventEditorForm::btnDeleteClick() {
    DataSet &ds = events();
    if (MessageDlgCaption(QStringLiteral("Confirm!"),
                          QStringLiteral("Are you sure you want to delete this event?"), mtWarning, mbYesNo,
                          mbNo) != mrYes)
        return;
    // The open edit is given up first, so the id is read from the row as it was stored and no edit
    // is pending during the deletion.
    if (ds.IsEditing())
        ds.Cancel();
    CalendarData().DeleteReminderEvent(field(ds, "ID").AsInteger());
    accept();
}

// Leaves the editor without saving. The id is noted first, the pending edit is cancelled, and only
// then is the voucher opened, so cdsScheduler is not left in edit state while other screens use
// it.
void TREventEditorForm::btnOpenTransClick() {
    DataSet &ds = events();
    const qint32 id = field(ds, "ID").AsInteger();
    if (ds.IsEditing())
        ds.Cancel();
    OpenEventVoucher(id);
    reject();
}

// Gives up the edit in the same order as btnOpenTransClick before the attachment is shown; text
// typed into the dialog is lost.
void TREventEditorForm::btnAttachmentClick() {
    DataSet &ds = events();
    const qint32 id = field(ds, "ID").AsInteger();
    if (ds.IsEditing())
        ds.Cancel();
    ViewEventAttachment(id);
    reject();
}

// ---- the reminder service ------------------------------------------------------------------------------

TReminderService::TReminderService(QObject *parent) : QObject(parent) {
    timer_.setInterval(60 * 1000);
    connect(&timer_, &QTimer::timeout, this, [this] {
        RunHandler([this] {
            // the minute check belongs to a session: none open (the program closing, or a new window not
            // yet signed in), it stops until the next session's Refresh
            if (!dmAccounts || !MainForm || !MainForm->SessionOpen()) {
                timer_.stop();
                return;
            }
            // reminders other users sent meanwhile come with the events read afresh; an event being
            // edited in the calendar is left alone until it is posted
            DataSet &events = CalendarData().cdsScheduler;
            if (!events.IsEditing() && events.ChangeCount() == 0)
                CalendarData().OpenScheduler();
            // The check runs even when the reread was skipped, since events already loaded can
            // fall due while another one is being edited.
            Check(QDateTime::currentDateTime());
        });
    });
}

// Starts the service for a signed-in user and does nothing without one. The events are read and
// checked at once, so the user need not wait a minute for the first reminders. A timer already
// running is left alone, as starting it again would restart its minute.
void TReminderService::Refresh() {
    if (!dmAccounts || CurrentUserID.isEmpty())
        return;
    CalendarData().OpenScheduler();
    Check(QDateTime::currentDateTime());
    if (!timer_.isActive())
        timer_.start();
}

// The window is built on first need and then reused, hidden rather than destroyed, which lets its
// Refresh carry the selection over. It takes MainForm as it stands at that moment for its parent.
void TReminderService::Check(const QDateTime &now) {
    if (!dmAccounts)
        return;
    if (!window_)
        window_ = new TRReminderForm(MainForm);
    if (window_->Refresh(now)) {
        window_->show();
        window_->raise();
    } else {
        window_->hide();
    }
}

// Ends the minute checks and hides the window without dismissing anything. A later Refresh starts
// the timer again.
void TReminderService::Stop() {
    timer_.stop();
    if (window_)
        window_->hide();
}

TReminderService &ReminderService() {
    // Created on the first call, so the application object must exist by then. As a child of qApp
    // it is destroyed with the application, after which this pointer must not be used.
    static TReminderService *service = new TReminderService(qApp);
    return *service;
}
