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

QString exceptionText(const std::exception &error) {
    if (auto *d = dynamic_cast<const DataSetError *>(&error))
        return d->message();
    return QString::fromUtf8(error.what());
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
