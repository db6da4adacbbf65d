#pragma once
// The workstation services under the names the program calls them by: identity, files and folders,
// starting other programs (always with an argument list), versions, running copies, idle time, key
// presses, the error log. Built on platform/sys; main thread only.

#include "platform/sys/Versions.h"
#include "shell/core/RemoteSupport.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

using TEXEVersionData = ExeVersionData;

void GetLocalComputerName(QString &name);
void GetLocalIpAddress(QString &address);
void GetTempFolder(QString &folder);  // with a trailing separator
int GetIdleSeconds();
int CountProcessInstances(const QString &exeName);
// Sends a key-down and a key-up of the key (13 is Enter) to the focused control.
void SimulateKeyPress(int virtualKey, int scanCode = 0);
bool StopWindowsService(const QString &computerName, const QString &serviceName);

bool FileIsPresent(const QString &path);
qint64 GetSizeOfFile(const QString &path);
// Opens the file with the desktop's handler; true when the handler took it.
bool ShellOpenFile(const QString &path);
// A file the program has just written, opened with the desktop's handler; where there is none, the user is
// told where the file is.
void OpenSavedFile(const QString &path);
// Opens the address with every double quote replaced by "%22".
bool OpenUrl(const QString &url);
QString UrlForOpening(const QString &url);
bool ShellCopyFiles(const QString &source, const QString &destination);
// Starts the program with its arguments and returns at once; true when it started.
bool StartProgram(const QString &program, const QStringList &arguments = {});
// RemoteSupportFileNames and InstalledRemoteSupportProgram are in shell/core/RemoteSupport.h.
// Starts the program without a window and keeps the screen responsive until it ends; false when it
// could not be started.
bool RunProgramAndWait(const QString &program, const QStringList &arguments = {});
// One line "dd/mm/yy hh:nn am/pm: " + text in Error.txt; raises when the file cannot be written.
void AppendErrorLog(const QString &text);

// The running program's version ("7.0.3.12"); left unchanged when the program has none.
void GetExeVersion(QString &version);
// The version stamp of a program file; raises MolvoError when the file has none.
void GetExeVersionData(const QString &fileName, TEXEVersionData &data);
// The release-notes file of the build's edition (CurrentProgCode); empty for an unknown edition.
void GetReleaseNotesFileName(QString &fileName);

// Compares two dotted versions field by field as numbers (major, minor, release; the build number does
// not count): -1, 0 or 1. nullopt when either does not start with three numeric fields.
std::optional<int> CompareProgramVersions(const QString &a, const QString &b);

class QWidget;
// The control's caption (window title, or the text of a label, button or group box) becomes the
// TransactionCaption of the transaction code (shell/core/CompanyLookups.h), read in a transaction of its own.
void SetTransactionCaption(QWidget *control, int tranCode);

// Runs a screen's handler as a button click does: the program's errors are shown with the standard message
// dialog, a SilentAbort is swallowed. Returns false when the handler raised.
bool RunHandler(const std::function<void()> &handler);
