#include "platform/ui/MessageDlg.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

MessageAnswerer &answerer() {
    static MessageAnswerer a;
    return a;
}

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

QString captionOf(TMsgDlgType type) {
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
    return QApplication::applicationDisplayName();
}

TModalResult escapeResult(TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) {
    if (buttons & mbCancel)
        return mrCancel;
    if (buttons & mbNo)
        return mrNo;
    if (buttons & mbOK)
        return mrOk;
    return ResultOfButton(defaultButton);
}

int show(const MessageRecord &m) {
    if (answerer())
        return answerer()(m);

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
    const auto it = map.find(box.clickedButton());
    return it == map.end() ? escapeResult(m.buttons, m.defaultButton) : ResultOfButton(*it);
}

}  // namespace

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

TMsgDlgBtn DefaultButtonOf(TMsgDlgButtons buttons) {
    if (buttons & mbOK)
        return mbOK;
    if (buttons & mbYes)
        return mbYes;
    if (buttons & mbRetry)
        return mbRetry;
    for (const ButtonInfo &b : kButtons) {
        if (buttons & b.button)
            return b.button;
    }
    return mbOK;
}

int MessageDlgCaption(const QString &caption, const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                      TMsgDlgBtn defaultButton) {
    if (buttons == 0)
        buttons = mbOK;
    MessageRecord m;
    m.caption = caption;
    m.text = text;
    m.type = type;
    m.buttons = buttons;
    m.defaultButton = (buttons & defaultButton) ? defaultButton : DefaultButtonOf(buttons);
    return show(m);
}

int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext,
               TMsgDlgBtn defaultButton) {
    return MessageDlgCaption(captionOf(type), text, type, buttons, defaultButton);
}

int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) {
    return MessageDlg(text, type, buttons, helpContext, DefaultButtonOf(buttons ? buttons : mbOK));
}

void ShowMessage(const QString &text) {
    MessageDlgCaption(QApplication::applicationDisplayName(), text, mtCustom, mbOK, mbOK);
}

void SetMessageAnswerer(MessageAnswerer a) {
    answerer() = std::move(a);
}

bool HasMessageAnswerer() {
    return static_cast<bool>(answerer());
}

ScopedMessageAnswerer::ScopedMessageAnswerer(QList<int> answers)
    : previous_(answerer()), answers_(std::move(answers)) {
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
