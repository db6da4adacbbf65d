/*
 * Shows messages as modal QMessageBox dialogs and returns the answer as a modal result. The
 * functions at the end pass their text and buttons to PutQuestion or Ask; showDialog, registered
 * as the presenter during static initialization, turns a message record into the dialog.
 */
#include "platform/ui/MessageDlg.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The button value is also its bit in a message's button set, so a button needs an entry in the
// table to be shown. An ampersand marks the shortcut letter.
struct ButtonInfo {
    TMsgDlgBtn button;
    const char *text;
};

// Dialog order of the buttons, as the program's users know it.
const ButtonInfo kButtons[] = {
    {mbYes, "&Yes"},
    {mbNo, "&No"},
    {mbOK, "OK"},
    {mbCancel, "Cancel"},
    {mbAbort, "&Abort"},
    {mbRetry, "&Retry"},
    {mbIgnore, "&Ignore"},
    {mbAll, "&All"},
    {mbNoToAll, "N&o to All"},
    {mbYesToAll, "Yes to &All"},
    {mbHelp, "&Help"},
    {mbClose, "&Close"},
};

// Cancel wins over No, and No over OK: Yes, No and Cancel give mrCancel, Yes and No give mrNo. A
// set with none of the three, such as Abort, Retry and Ignore, gives the default button's result.
TModalResult escapeResult(TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) {
    if (buttons & mbCancel)
        return mrCancel;
    if (buttons & mbNo)
        return mrNo;
    if (buttons & mbOK)
        return mrOk;
    return ResultOfButton(defaultButton);
}

// Blocks until the user answers; needs a running QApplication and its main thread.
int showDialog(const MessageRecord &m) {
    QMessageBox box;
    box.setWindowTitle(m.caption);
    box.setText(m.text);
    switch (m.type) {
        case mtWarning:
            box.setIcon(QMessageBox::Warning);
            break;
        case mtError:
            box.setIcon(QMessageBox::Critical);
            break;
        case mtInformation:
            box.setIcon(QMessageBox::Information);
            break;
        case mtConfirmation:
            box.setIcon(QMessageBox::Question);
            break;
        case mtCustom:
            box.setIcon(QMessageBox::NoIcon);
            break;
    }
    QHash<QAbstractButton *, TMsgDlgBtn> map;
    for (const ButtonInfo &b : kButtons) {
        if (!(m.buttons & b.button))
            continue;
        // One role for all keeps the table's order, where mixed roles would let the platform
        // rearrange them. It also marks no button as the rejecting one, so the escape button is
        // set by hand below.
        QPushButton *pb = box.addButton(QString::fromLatin1(b.text), QMessageBox::ActionRole);
        map.insert(pb, b.button);
        if (b.button == m.defaultButton)
            box.setDefaultButton(pb);
    }
    // Escape and the window's close button answer as the program's dialogs always did.
    const TModalResult onEscape = escapeResult(m.buttons, m.defaultButton);
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (ResultOfButton(it.value()) == onEscape)
            box.setEscapeButton(it.key());
    }
    box.exec();
    // A click that maps to no button of ours counts as Escape.
    const auto it = map.find(box.clickedButton());
    return it == map.end() ? escapeResult(m.buttons, m.defaultButton) : ResultOfButton(*it);
}

// Every program that shows a message dialog presents the rules' questions with it.
[[maybe_unused]] const bool kPresenterInstalled = (SetMessagePresenter(&showDialog), true);

}  // namespace

int MessageDlgCaption(const QString &caption, const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                      TMsgDlgBtn defaultButton) {
    return PutQuestion(MakeMessage(caption, text, type, buttons, defaultButton));
}

int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext,
               TMsgDlgBtn defaultButton) {
    return Ask(text, type, buttons, defaultButton);
}

int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) {
    return Ask(text, type, buttons);
}

// The custom type shows no icon, and with OK alone there is no answer to return.
void ShowMessage(const QString &text) {
    MessageDlgCaption(QApplication::applicationDisplayName(), text, mtCustom, mbOK, mbOK);
}
