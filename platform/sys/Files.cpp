/*
 * Answers path questions and does copying and deletion through Qt's file classes, reporting
 * failure by the return value (false, or -1 for a size). copyFiles settles the final target path,
 * then hands a folder to copyTree, which calls itself for subfolders, and a single file to
 * copyOne. A tree copy or a mask deletion goes on after one failure and reports it at the end, so
 * false can mean that part of the work was done.
 */
#include "platform/sys/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>

namespace SysFiles {

QString programFile() {
    return QCoreApplication::applicationFilePath();
}

QString programFolder() {
    return QCoreApplication::applicationDirPath();
}

QString tempFolder() {
    QString t = QDir::tempPath();
    if (!t.endsWith(QLatin1Char('/')))
        t += QLatin1Char('/');
    return t;
}

QString documentsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString systemFolder() {
    return QStringLiteral("/usr/lib");
}

QString toLocalPath(const QString &path) {
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

// Leading slashes of the name are dropped, so joinPath("/a/", "//b") gives "/a/b"; with an empty
// folder the name comes back unchanged, slashes included.
QString joinPath(const QString &folder, const QString &name) {
    if (folder.isEmpty())
        return name;
    QString n = name;
    while (n.startsWith(QLatin1Char('/'))) n.remove(0, 1);
    return folder.endsWith(QLatin1Char('/')) ? folder + n : folder + QLatin1Char('/') + n;
}

bool fileIsPresent(const QString &path) {
    if (path.isEmpty())
        return false;
    const QFileInfo fi(path);
    return fi.exists() && !fi.isDir();
}

// A file with mode 0600 passes, while 0640 fails on ReadGroup.
bool readableByOwnerOnly(const QString &path) {
    const QFileInfo fi(path);
    return fileIsPresent(path) && !(fi.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

qint64 sizeOfFile(const QString &path) {
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists() || fi.isDir())
        return -1;
    return fi.size();
}

namespace {

// QFile::copy does not overwrite, so an existing target file is removed first; a folder in its
// place makes the copy fail instead.
bool copyOne(const QString &from, const QString &to) {
    if (QFileInfo(to).isDir())
        return false;
    if (QFile::exists(to) && !QFile::remove(to))
        return false;
    return QFile::copy(from, to);
}

bool copyTree(const QString &from, const QString &to) {
    if (!QDir().mkpath(to))
        return false;
    bool ok = true;
    const QDir src(from);
    for (const QFileInfo &fi :
         src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = joinPath(to, fi.fileName());
        // The copy stands left of && so that it still runs once ok is false.
        ok =
            (fi.isDir() ? copyTree(fi.absoluteFilePath(), target) : copyOne(fi.absoluteFilePath(), target)) &&
            ok;
    }
    return ok;
}

}  // namespace

bool copyFiles(const QString &source, const QString &destination) {
    const QFileInfo src(source);
    if (!src.exists() || destination.isEmpty())
        return false;
    // Copying /data/a.txt to /backup/ gives /backup/a.txt; copying it to /backup/b.txt, when that
    // is no folder, gives exactly that file.
    const bool intoFolder = destination.endsWith(QLatin1Char('/')) || QFileInfo(destination).isDir();
    const QString target = intoFolder ? joinPath(destination, src.fileName()) : destination;
    if (intoFolder && !QDir().mkpath(destination))
        return false;
    if (src.isDir())
        return copyTree(src.absoluteFilePath(), target);
    // The folder of a file target must exist, as with any copy.
    return copyOne(src.absoluteFilePath(), target);
}

bool deleteFilesByMask(const QString &folder, const QString &mask) {
    QDir dir(folder);
    if (!dir.exists())
        return false;
    bool ok = true;
    // A mask that matches nothing leaves ok true.
    for (const QFileInfo &fi : dir.entryInfoList({mask}, QDir::Files | QDir::Hidden | QDir::System))
        ok = QFile::remove(fi.absoluteFilePath()) && ok;
    return ok;
}

}  // namespace SysFiles
