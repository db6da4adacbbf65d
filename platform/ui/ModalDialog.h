#pragma once
// Modal dialogs that tests can answer. ExecModal(dialog) runs the dialog as QDialog::exec would,
// unless an answerer is installed for the dialog's object name (or a fallback for every dialog): then
// the answerer gets the dialog, built but not shown, may fill its widgets and press its buttons, and
// returns the dialog's result. Main thread only.

#include <QString>

#include <functional>

class QDialog;

using DialogAnswerer = std::function<int(QDialog &)>;

int ExecModal(QDialog &dialog);
void SetDialogAnswerer(const QString &objectName, DialogAnswerer answerer);  // empty removes it
void SetFallbackDialogAnswerer(DialogAnswerer answerer);                     // for every other dialog

// Installs an answerer for one dialog name while it lives and counts the dialogs it answered.
class ScopedDialogAnswerer {
public:
    ScopedDialogAnswerer(const QString &objectName, DialogAnswerer answerer);
    ~ScopedDialogAnswerer();
    ScopedDialogAnswerer(const ScopedDialogAnswerer &) = delete;
    ScopedDialogAnswerer &operator=(const ScopedDialogAnswerer &) = delete;
    int count() const { return count_; }

private:
    QString name_;
    int count_ = 0;
};
