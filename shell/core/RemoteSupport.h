#pragma once
// Finding the remote-support program the support buttons may start.

#include <QString>
#include <QStringList>

// The remote-support program's file names looked for, in this order.
QStringList RemoteSupportFileNames();
// The remote-support program installed in the folder (the program's own), empty when there is none. A
// copy anywhere else (a downloads folder, a shared folder) is never started: whoever can write there
// would choose what runs.
QString InstalledRemoteSupportProgram(const QString &programFolder);
