#pragma once
// The standard message dialog: text, icon kind, buttons and the default button, modal, answered with the
// button pressed. Every message of the screens goes through MessageDlg and every question of the rules
// through Ask (platform/sys/Questions.h); both reach the same answerer, so a test that installs one records
// each message and returns the button it wants; no window is shown then. This unit installs the dialog as
// the presenter of the questions. Main thread only.

#include "platform/sys/Questions.h"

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
