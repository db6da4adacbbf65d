#pragma once
// Identity and desktop services of this workstation: computer name and address, time since the last
// keyboard or mouse input, opening files and addresses with the desktop's handler, the error log and
// the browser-remoting layer (not present on this machine: it always answers "not active").

#include <QDateTime>
#include <QString>

#include <functional>

namespace SysWorkstation {

QString computerName();    // the host name, at most 15 characters; read once per run
QString localIpAddress();  // the last IPv4 address the host's own name resolves to; empty when none

// Idle time counts the program's own input events: installIdleTracker() (once, after the application
// object exists) watches them. Before any input, the time since the tracker was installed counts.
void installIdleTracker();
void noteInput();
int idleSeconds();

// Hands a file or address to the desktop's handler; false when no handler took it. Tests replace the
// handler to see what would be opened.
bool openWithDesktop(const QString &fileOrUrl);
using DesktopOpener = std::function<bool(const QString &)>;
void setDesktopOpener(DesktopOpener opener);  // empty restores the desktop's own

// Appends "dd/mm/yy hh:nn am/pm: " + text as one line to Error.txt in errorLogFolder(). Raises
// std::runtime_error when the file cannot be written.
void appendErrorLog(const QString &text);
void appendErrorLog(const QString &text, const QDateTime &at);
QString errorLogPrefix(const QDateTime &at);
// The program folder when it can be written, else the user's data folder; tests may set their own.
QString errorLogFolder();
void setErrorLogFolder(const QString &folder);

}  // namespace SysWorkstation

// The browser-remoting layer the program can run under. Not available here: every question answers as
// a plain desktop session would, so the code paths that ask stay in place.
namespace WebRemoting {
inline bool isActive() {
    return false;
}
inline QString browserUser() {
    return {};
}
inline QString clientAddress() {
    return {};
}
inline QString clientName() {
    return {};
}
}  // namespace WebRemoting
