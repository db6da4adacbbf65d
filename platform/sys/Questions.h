#pragma once
// Messages and questions put to the user, without a window: the one way a rule warns, informs or asks
// (yes/no, a choice). Rules call Ask and Tell; the screens' message dialog (platform/ui/MessageDlg) installs
// itself as the presenter, and a test installs an answerer (ScopedMessageAnswerer) that records each
// message and gives the button it wants, so neither a rules test nor a screen test ever waits for a window.
// An answerer, when installed, takes precedence over the presenter. Main thread only.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : int {
    mbYes = 1 << 0,
    mbNo = 1 << 1,
    mbOK = 1 << 2,
    mbCancel = 1 << 3,
    mbAbort = 1 << 4,
    mbRetry = 1 << 5,
    mbIgnore = 1 << 6,
    mbAll = 1 << 7,
    mbNoToAll = 1 << 8,
    mbYesToAll = 1 << 9,
    mbHelp = 1 << 10,
    mbClose = 1 << 11,
};
using TMsgDlgButtons = int;  // an or-ed set of TMsgDlgBtn
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;

// The answer: which button closed the dialog.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrClose = 8,
    mrHelp = 9,
    mrAll = 12,
    mrNoToAll = 13,
    mrYesToAll = 14,
};

// What a message looked like, as the answerer and a test see it.
struct MessageRecord {
    QString caption;  // "Warning", "Error", "Information", "Confirm", or the application's name
    QString text;
    TMsgDlgType type = mtInformation;
    TMsgDlgButtons buttons = mbOK;
    TMsgDlgBtn defaultButton = mbOK;
};

// The result a button gives, and the default a set of buttons gets.
TModalResult ResultOfButton(TMsgDlgBtn button);
TMsgDlgBtn DefaultButtonOf(TMsgDlgButtons buttons);

// The caption a message of the type gets: "Warning", "Error", "Information", "Confirm", else the
// application's display name.
QString CaptionOf(TMsgDlgType type);

// What a rule asks: the text with the type's caption and the buttons; the default button is the one given
// when it is among the buttons, else DefaultButtonOf(buttons). No buttons means OK. Returns the modal result.
int Ask(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton);
int Ask(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons);
// A message with OK alone.
void Tell(const QString &text, TMsgDlgType type = mtInformation);

// The message as Ask builds it, with a caption of the caller's.
MessageRecord MakeMessage(const QString &caption, const QString &text, TMsgDlgType type,
                          TMsgDlgButtons buttons, TMsgDlgBtn defaultButton);
// Puts a complete message to the answerer, else to the presenter. With neither installed (a program
// without screens that did not expect to ask) it throws std::logic_error naming the text.
int PutQuestion(const MessageRecord &message);

// The presenter shows the message and returns the button pressed; the screens install it once.
using MessagePresenter = std::function<int(const MessageRecord &)>;
void SetMessagePresenter(MessagePresenter presenter);

// The answerer replaces the dialog: it receives each message and returns the modal result. An empty
// function removes it.
using MessageAnswerer = std::function<int(const MessageRecord &)>;
void SetMessageAnswerer(MessageAnswerer answerer);
bool HasMessageAnswerer();

// For tests: records every message and answers from a script (in order; the default button once the
// script runs out). Restores the previous answerer when it goes.
class ScopedMessageAnswerer {
public:
    explicit ScopedMessageAnswerer(QList<int> answers = {});
    ~ScopedMessageAnswerer();
    ScopedMessageAnswerer(const ScopedMessageAnswerer &) = delete;
    ScopedMessageAnswerer &operator=(const ScopedMessageAnswerer &) = delete;

    const QList<MessageRecord> &messages() const { return messages_; }
    QStringList texts() const;
    void clear() { messages_.clear(); }
    void addAnswers(const QList<int> &answers) { answers_ += answers; }

private:
    MessageAnswerer previous_;
    QList<MessageRecord> messages_;
    QList<int> answers_;
};

// A short notice while a rule waits for something outside the program (the database server to come back,
// another workstation's save): ShowWaitNotice puts the text up, again each time it changes, and
// HideWaitNotice takes it down. A cancellable notice has a Cancel button (Escape too): WaitNoticeCancelled
// tells the waiting rule that the user pressed it, and the rule stops waiting; nothing else is answered.
// The screens install the presenter, a small window; without one nothing is shown and nothing cancels. A
// test records the notices with a ScopedWaitNotices.
using WaitNoticePresenter =
    std::function<void(const QString &text, bool cancellable)>;  // an empty text takes it down
void SetWaitNoticePresenter(WaitNoticePresenter presenter);
void ShowWaitNotice(const QString &text, bool cancellable = false);
void HideWaitNotice();
// The user cancelled the notice up now; cleared when a notice goes up after it was taken down.
bool WaitNoticeCancelled();
void CancelWaitNotice();  // the presenter's Cancel

class ScopedWaitNotices {
public:
    ScopedWaitNotices();
    ~ScopedWaitNotices();
    ScopedWaitNotices(const ScopedWaitNotices &) = delete;
    ScopedWaitNotices &operator=(const ScopedWaitNotices &) = delete;
    // Each text put up, in order, a text put up again at once counted once; shown() is whether one is up.
    const QStringList &texts() const { return texts_; }
    bool shown() const { return shown_; }
    // The user presses Cancel on the n-th showing of a cancellable notice (counted from now); 0: never.
    void cancelAt(int showing) {
        cancelAt_ = showing;
        showings_ = 0;
    }

private:
    WaitNoticePresenter previous_;
    QStringList texts_;
    bool shown_ = false;
    int cancelAt_ = 0, showings_ = 0;
};

// Busy feedback of a rule that takes a while (a save): the screens install the hourglass; without it a
// BusyScope does nothing. Nests.
void SetBusyIndicator(std::function<void()> begin, std::function<void()> end);
class BusyScope {
public:
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
};
