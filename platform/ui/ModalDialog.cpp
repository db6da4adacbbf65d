/*
 * Decides whether a modal dialog really runs or is answered by a function: ExecModal looks up the
 * dialog's object name in a process-wide table, then tries the fallback, and otherwise calls exec.
 */
#include "platform/ui/ModalDialog.h"

#include <QDialog>
#include <QHash>

namespace {

QHash<QString, DialogAnswerer> &answerers() {
    static QHash<QString, DialogAnswerer> a;
    return a;
}

DialogAnswerer &fallback() {
    static DialogAnswerer f;
    return f;
}

}  // namespace

int ExecModal(QDialog &dialog) {
    const auto it = answerers().constFind(dialog.objectName());
    if (it != answerers().constEnd() && *it) {
        const DialogAnswerer a = *it;  // the answerer may replace itself
        return a(dialog);
    }
    if (fallback()) {
        const DialogAnswerer a = fallback();
        return a(dialog);
    }
    return dialog.exec();
}

void SetDialogAnswerer(const QString &objectName, DialogAnswerer answerer) {
    if (answerer)
        answerers().insert(objectName, std::move(answerer));
    else
        answerers().remove(objectName);
}

void SetFallbackDialogAnswerer(DialogAnswerer answerer) {
    fallback() = std::move(answerer);
}

ScopedDialogAnswerer::ScopedDialogAnswerer(const QString &objectName, DialogAnswerer answerer)
    : name_(objectName) {
    // The lambda keeps the address of this object to raise count_, so the object must stay where
    // it is until its destructor has removed the entry.
    SetDialogAnswerer(objectName, [this, answerer](QDialog &d) {
        ++count_;
        return answerer(d);
    });
}

ScopedDialogAnswerer::~ScopedDialogAnswerer() {
    SetDialogAnswerer(name_, {});
}
