/*
 * Gives each exception its text twice, as UTF-8 for what() and as a QString for message(), and
 * keeps the end request in a flag that outlasts the loops it ends.
 */
#include "shell/core/Errors.h"

#include "shell/core/EventLoops.h"

MolvoError::MolvoError(const QString &message)
    : std::runtime_error(message.toStdString()), message_(message) {}

SilentAbort::SilentAbort() : MolvoError(QString()) {}

namespace {
bool terminateRequested = false;
}

void RequestTerminate() {
    terminateRequested = true;
    ExitRunningLoops();  // outside any loop the flag is the whole request
}

bool TerminateRequested() {
    return terminateRequested;
}

void ResetTerminateRequest() {
    terminateRequested = false;
}
