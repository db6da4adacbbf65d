/*
 * Routes messages, wait notices and busy feedback from rules to whatever handlers are installed,
 * through function objects held in static storage. Ask and Tell build a MessageRecord with
 * MakeMessage and end in PutQuestion, which picks the answerer before the presenter. Wait notices
 * also have a way back: a cancel is reported through CancelWaitNotice, and the waiting rule polls
 * WaitNoticeCancelled. ScopedMessageAnswerer and ScopedWaitNotices swap a handler in and later put
 * the former one back, so nested ones must end in reverse order.
 */
#include "platform/sys/Questions.h"

#include <QCoreApplication>
#include <QVariant>

#include <stdexcept>

namespace {

// A static inside a function is built on first use, so a handler can be installed while other
// static objects are still being initialised.
MessageAnswerer &answerer() {
    static MessageAnswerer a;
    return a;
}

MessagePresenter &presenter() {
    static MessagePresenter p;
    return p;
}

}  // namespace

QString CaptionOf(TMsgDlgType type) {
    switch (type) {
        case mtWarning:
            return QStringLiteral("Warning");
        case mtError:
            return QStringLiteral("Error");
        case mtInformation:
            return QStringLiteral("Information");
        case mtConfirmation:
            return QStringLiteral("Confirm");
        case mtCustom:
            break;
    }
    // The display name a Gui application keeps, read as its property so that a program without one
    // (a report run, a test of rules) needs no Gui library; there it is the application's name.
    const QVariant display = QCoreApplication::instance()
                                 ? QCoreApplication::instance()->property("applicationDisplayName")
                                 : QVariant();
    return display.isValid() ? display.toString() : QCoreApplication::applicationName();
}

TModalResult ResultOfButton(TMsgDlgBtn button) {
    switch (button) {
        case mbYes:
            return mrYes;
        case mbNo:
            return mrNo;
        case mbOK:
            return mrOk;
        case mbCancel:
            return mrCancel;
        case mbAbort:
            return mrAbort;
        case mbRetry:
            return mrRetry;
        case mbIgnore:
            return mrIgnore;
        case mbAll:
            return mrAll;
        case mbNoToAll:
            return mrNoToAll;
        case mbYesToAll:
            return mrYesToAll;
        case mbHelp:
            return mrHelp;
        case mbClose:
            return mrClose;
    }
    return mrNone;
}

// With No (2) and Cancel (8) the loop starts at Yes and reaches No first. An empty set gives OK.
TMsgDlgBtn DefaultButtonOf(TMsgDlgButtons buttons) {
    if (buttons & mbOK)
        return mbOK;
    if (buttons & mbYes)
        return mbYes;
    if (buttons & mbRetry)
        return mbRetry;
    // The rest in the dialog's order, which is the order of the bits.
    for (int bit = mbYes; bit <= mbClose; bit <<= 1) {
        if (buttons & bit)
            return static_cast<TMsgDlgBtn>(bit);
    }
    return mbOK;
}

int PutQuestion(const MessageRecord &message) {
    if (answerer())
        return answerer()(message);
    if (presenter())
        return presenter()(message);
    // Returning some result instead would let the rule go on with an answer nobody gave.
    throw std::logic_error("No one to answer the message: " + message.text.toStdString());
}

MessageRecord MakeMessage(const QString &caption, const QString &text, TMsgDlgType type,
                          TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) {
    if (buttons == 0)
        buttons = mbOK;
    MessageRecord m;
    m.caption = caption;
    m.text = text;
    m.type = type;
    m.buttons = buttons;
    // Yes and No (1 | 2) with OK (4) as the wanted default share no bit, so DefaultButtonOf picks
    // Yes.
    m.defaultButton = (buttons & defaultButton) ? defaultButton : DefaultButtonOf(buttons);
    return m;
}

int Ask(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) {
    return PutQuestion(MakeMessage(CaptionOf(type), text, type, buttons, defaultButton));
}

int Ask(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons) {
    return Ask(text, type, buttons, DefaultButtonOf(buttons ? buttons : mbOK));
}

void Tell(const QString &text, TMsgDlgType type) {
    Ask(text, type, mbOK, mbOK);
}

void SetMessagePresenter(MessagePresenter p) {
    presenter() = std::move(p);
}

void SetMessageAnswerer(MessageAnswerer a) {
    answerer() = std::move(a);
}

bool HasMessageAnswerer() {
    return static_cast<bool>(answerer());
}

ScopedMessageAnswerer::ScopedMessageAnswerer(QList<int> answers)
    : previous_(answerer()), answers_(std::move(answers)) {
    // The function holds this, so the object must stay at its address while installed; the deleted
    // copy operations see to that.
    answerer() = [this](const MessageRecord &m) {
        messages_.append(m);
        return answers_.isEmpty() ? static_cast<int>(ResultOfButton(m.defaultButton)) : answers_.takeFirst();
    };
}

ScopedMessageAnswerer::~ScopedMessageAnswerer() {
    answerer() = std::move(previous_);
}

QStringList ScopedMessageAnswerer::texts() const {
    QStringList out;
    for (const MessageRecord &m : messages_) out.append(m.text);
    return out;
}

namespace {
WaitNoticePresenter &noticePresenter() {
    static WaitNoticePresenter p;
    return p;
}
bool &noticeUp() {
    static bool up = false;
    return up;
}
bool &noticeCancelled() {
    static bool cancelled = false;
    return cancelled;
}
}  // namespace

void SetWaitNoticePresenter(WaitNoticePresenter presenter) {
    noticePresenter() = std::move(presenter);
}

void ShowWaitNotice(const QString &text, bool cancellable) {
    // A changed text while the notice is up must not wipe out a cancel already given; only a fresh
    // notice starts uncancelled.
    if (!noticeUp())
        noticeCancelled() = false;
    noticeUp() = true;
    // The presenter runs after the flag is reset, so a cancel made during this call is kept.
    if (noticePresenter())
        noticePresenter()(text, cancellable);
}

void HideWaitNotice() {
    // The cancel flag is left alone, so a rule can still read it after taking the notice down.
    noticeUp() = false;
    if (noticePresenter())
        noticePresenter()(QString(), false);
}

bool WaitNoticeCancelled() {
    return noticeCancelled();
}

void CancelWaitNotice() {
    noticeCancelled() = true;
}

ScopedWaitNotices::ScopedWaitNotices() : previous_(noticePresenter()) {
    noticePresenter() = [this](const QString &text, bool cancellable) {
        shown_ = !text.isEmpty();
        if (shown_ && (texts_.isEmpty() || texts_.last() != text))
            texts_.append(text);
        // The increment stands last, so only cancellable showings count, and only once cancelAt is
        // set: after cancelAt(2) the second one cancels, even with the same text as the first.
        if (shown_ && cancellable && cancelAt_ > 0 && ++showings_ == cancelAt_)
            CancelWaitNotice();
    };
}

ScopedWaitNotices::~ScopedWaitNotices() {
    noticePresenter() = std::move(previous_);
}

namespace {
std::function<void()> &busyBegin() {
    static std::function<void()> f;
    return f;
}
std::function<void()> &busyEnd() {
    static std::function<void()> f;
    return f;
}
}  // namespace

void SetBusyIndicator(std::function<void()> begin, std::function<void()> end) {
    busyBegin() = std::move(begin);
    busyEnd() = std::move(end);
}

// Nested scopes call begin again with no end between, so the installed pair has to keep track of
// the depth itself.
BusyScope::BusyScope() {
    if (busyBegin())
        busyBegin()();
}

BusyScope::~BusyScope() {
    if (busyEnd())
        busyEnd()();
}
