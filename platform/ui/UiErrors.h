#pragma once
// How widgets report an error raised inside a Qt event handler, where it must not escape: the program
// installs a reporter (the standard message dialog); without one the message goes to the Qt log.

#include "platform/data/ExceptionText.h"

#include <QString>

#include <exception>
#include <functional>

using UiErrorReporter = std::function<void(const QString &message)>;

void setUiErrorReporter(UiErrorReporter reporter);
void reportUiError(const std::exception &error);
void reportUiError(const QString &message);
