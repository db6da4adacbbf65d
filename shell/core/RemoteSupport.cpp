/*
 * Tries a fixed list of file names in one given folder and returns the first path present, or an
 * empty string.
 */
#include "shell/core/RemoteSupport.h"

#include "platform/sys/Files.h"

QStringList RemoteSupportFileNames() {
    return {QStringLiteral("TeamViewerQS"), QStringLiteral("TeamViewerQS.exe"),
            QStringLiteral("teamviewerqs.exe")};
}

QString InstalledRemoteSupportProgram(const QString &programFolder) {
    // An empty folder ends the search before any path is built.
    if (programFolder.isEmpty())
        return {};
    for (const QString &name : RemoteSupportFileNames()) {
        const QString path = SysFiles::joinPath(programFolder, name);
        if (SysFiles::fileIsPresent(path))
            return path;
    }
    return {};
}
