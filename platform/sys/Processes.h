#pragma once
// Starting other programs with an argument list (never a shell string), waiting for them while the
// caller's event loop keeps running, counting running copies of a program, stopping a system service.

#include <QString>
#include <QStringList>

#include <optional>

namespace SysProcesses {

// Starts the program and returns at once; true when it started.
bool startDetached(const QString &program, const QStringList &arguments,
                   const QString &workingFolder = QString());
// Starts the program without a window of its own and processes the application's events until it ends
// or the application is quitting. False when it could not be started; its exit code is not looked at.
bool runAndWait(const QString &program, const QStringList &arguments);
// Running processes whose executable file name, or full executable path, equals exeName (any case).
int countInstances(const QString &exeName);
// Whether the process runs (one that has ended and waits to be reaped does not). With `startedAt` (its
// startTicks), only when the process with that number is the one that started then: the number of one
// that ended is soon given to another.
bool isRunning(qint64 pid, std::optional<qint64> startedAt = std::nullopt);
// When the process started, in clock ticks since the computer started; nothing when it does not run.
std::optional<qint64> startTicks(qint64 pid);
// Stops a service of this computer (computerName empty) through the service manager and waits, up to
// timeoutMs, until it is inactive; true when it ended stopped.
bool stopService(const QString &computerName, const QString &serviceName, int timeoutMs = 30000);

}  // namespace SysProcesses
