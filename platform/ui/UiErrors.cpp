/*
 * Keeps one process-wide reporter and hands it each UI error message; while none is set, the
 * message goes to the Qt warning log.
 */
#include "UiErrors.h"

#include "platform/data/Field.h"

#include <QDebug>

namespace {
UiErrorReporter &reporter() {
    static UiErrorReporter r;
    return r;
}
}  // namespace

void setUiErrorReporter(UiErrorReporter r) {
    reporter() = std::move(r);
}

void reportUiError(const std::exception &error) {
    reportUiError(exceptionText(error));
}

void reportUiError(const QString &message) {
    if (reporter())
        reporter()(message);
    else
        qWarning().noquote() << message;
}
