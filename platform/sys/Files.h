#pragma once
// Paths and files of the workstation: the program's own folder and file, the temporary and documents
// folders, existence and size checks, copies that overwrite without asking, deletion by mask. Paths use
// this machine's separator; ToLocalPath converts stored values written with Windows separators.

#include <QString>

namespace SysFiles {

QString programFile();    // absolute path of the running program file
QString programFolder();  // its folder, no trailing separator
QString tempFolder();     // with a trailing separator
QString documentsFolder();
QString systemFolder();  // where the system's shared libraries live

// "\" becomes "/" on this machine; a value that is already local is returned unchanged.
QString toLocalPath(const QString &path);
// Joins folder and name with exactly one separator between them.
QString joinPath(const QString &folder, const QString &name);

bool fileIsPresent(const QString &path);  // an existing file; a folder or an empty path gives false
// An existing file that no one but its owner may read: where secrets are kept.
bool readableByOwnerOnly(const QString &path);
qint64 sizeOfFile(const QString &path);  // bytes; -1 when the file cannot be examined
// Copies a file, or a folder with everything in it, over whatever is at the destination. The
// destination is a folder (ending in a separator or existing as one) or a file path. True on success.
bool copyFiles(const QString &source, const QString &destination);
// Deletes the files of folder that match the wildcard mask ("*.cds", "?_*.ini"); folders are left.
// True when every matching file was deleted.
bool deleteFilesByMask(const QString &folder, const QString &mask);

}  // namespace SysFiles
