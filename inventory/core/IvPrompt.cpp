/*
 * Passes messages, questions and refused rows to one process-wide set of handlers, held in a
 * function-local static and so built on first use, whatever the order of static initialisation.
 * Each call tests its own member first, because calling an empty std::function throws
 * std::bad_function_call.
 */
#include "IvPrompt.h"

namespace {
TIvPromptHandlers &handlers() {
    static TIvPromptHandlers h;
    return h;
}
}  // namespace

TIvPromptHandlers SetIvPromptHandlers(TIvPromptHandlers next) {
    TIvPromptHandlers old = handlers();
    handlers() = std::move(next);
    return old;
}

void IvWarning(const QString &text) {
    if (handlers().show)
        handlers().show(IvMessageKind::Warning, text);
}

void IvInformation(const QString &text) {
    if (handlers().show)
        handlers().show(IvMessageKind::Information, text);
}

void IvErrorBox(const QString &text) {
    if (handlers().show)
        handlers().show(IvMessageKind::Error, text);
}

bool IvConfirm(const QString &text) {
    return handlers().confirm && handlers().confirm(text);
}

ReconcileAction IvReconcile(DataSet &dataSet, const ReconcileError &error, UpdateKind kind) {
    return handlers().reconcile ? handlers().reconcile(dataSet, error, kind) : ReconcileAction::Abort;
}
