#pragma once
// The standard message dialog: text, icon kind, buttons and the default button, modal, answered with the
// button pressed. Every message of the program goes through MessageDlg, so a test can install an
// answerer that records each message and returns the button it wants; no window is shown then.
// Main thread only.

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

// Shows the message and returns the result of the button pressed. Without an explicit default the first
// of OK, Yes, Retry, ... that is among the buttons is the default; closing the window answers Cancel
// when Cancel is offered, No when only Yes/No are, else the default.
int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext,
               TMsgDlgBtn defaultButton);
// The same with a caption of its own (a message box titled by the caller).
int MessageDlgCaption(const QString &caption, const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                      TMsgDlgBtn defaultButton);
// An information message with OK, captioned with the application's name.
void ShowMessage(const QString &text);

// The result a button gives, and the default a set of buttons gets.
TModalResult ResultOfButton(TMsgDlgBtn button);
TMsgDlgBtn DefaultButtonOf(TMsgDlgButtons buttons);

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
