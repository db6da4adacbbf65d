#pragma once
// Small pieces the shell's and the subsystems' dialogs build with.

#include <QString>

#include <functional>

class QPushButton;
class QWidget;

// A named button whose click runs the handler guarded (RunHandler: a refusal is shown, not thrown).
QPushButton *GuardedButton(QWidget *parent, const char *objectName, const QString &caption,
                           const std::function<void()> &handler);
// Writes the pending text of every data-aware editor below root into its field.
void CommitEditors(QWidget *root);
// For a dialog whose fields end their entry with Enter: none of its buttons is pressed by Enter (a dialog
// otherwise makes its first button the default one).
void NoDefaultButtons(QWidget *dialog);
