#pragma once
// Small pieces the shell's and the subsystems' dialogs build with.

#include <QString>

#include <functional>

class QPushButton;
class QWidget;

// A named button whose click runs the handler guarded (RunGuarded: a refusal is shown, not thrown).
QPushButton *GuardedButton(QWidget *parent, const char *objectName, const QString &caption,
                           const std::function<void()> &handler);
// Writes the pending text of every data-aware editor below root into its field.
void CommitEditors(QWidget *root);
