#include "updater/ProgramUpdate.h"

#include "platform/sys/Files.h"
#include "platform/sys/UpdateInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

namespace {

// Program files carry no extension on this system; where a name is made a program file's name, its
// extension is dropped.
const QString kProgramExtension;

// The path with the extension of its file name replaced (or added when it has none).
QString changeFileExt(const QString &path, const QString &extension) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? path.left(dot) : path) + extension;
}

QString absolute(const QString &path) {
    return path.isEmpty() ? path : QFileInfo(SysFiles::toLocalPath(path)).absoluteFilePath();
}

QString folderOf(const QString &path) {
    return QFileInfo(path).absolutePath();
}

std::filesystem::path fsPath(const QString &path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

bool syncFolder(const QString &folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

const QStringList TProgramUpdate::CompanionFiles = {
    QStringLiteral("MolvoSkin.skinres"), QStringLiteral("dbxfb.dll"), QStringLiteral("fbclient.dll")};

bool TProgramUpdate::ReadCommandLine(const QStringList &arguments, const QString &updaterFolder,
                                     QString &error) {
    *this = TProgramUpdate();
    if (!arguments.isEmpty()) {
        bool ok = false;
        ProcessType = arguments.at(0).toInt(&ok);
        if (!ok) {
            error = QStringLiteral("'%1' is not a valid integer value").arg(arguments.at(0));
            return false;
        }
    }
    const QString second = arguments.size() > 1 ? absolute(arguments.at(1)) : QString();
    if (arguments.size() < 2 || arguments.at(1).isEmpty())
        return true;
    ExeFile = QFileInfo(second).fileName();
    const QString third = arguments.size() > 2 ? arguments.at(2) : QString();
    if (ProcessType == 1) {
        // The installed program names itself; the new file lies beside the updater.
        SourceFile = QDir(updaterFolder).filePath(ExeFile);
        TargetFile = changeFileExt(second, kProgramExtension);
        CompanionFrom = updaterFolder;
        CompanionTo = folderOf(second);
    } else if (!third.isEmpty()) {
        // The folder is the third argument itself, with or without its closing separator.
        SourceFile = changeFileExt(second, kProgramExtension);
        TargetFile = QDir(absolute(third)).filePath(ExeFile);
        CompanionFrom = folderOf(second);
        CompanionTo = QDir(absolute(third)).absolutePath();
    } else {
        SourceFile = changeFileExt(second, kProgramExtension);
        TargetFile = QDir(updaterFolder).filePath(ExeFile);
        CompanionFrom = folderOf(second);
        CompanionTo = updaterFolder;
    }
    return true;
}

QString TProgramUpdate::WindowTitleOf(const QString &programFile) {
    static const QList<QPair<QString, QString>> titles = {
        {QStringLiteral("molvoa.exe"), QStringLiteral("Molvo Quillet")},
        {QStringLiteral("molvoi.exe"), QStringLiteral("Molvo Pellory")},
        {QStringLiteral("molvois.exe"), QStringLiteral("Molvo Arnix")},
        {QStringLiteral("molvoip.exe"), QStringLiteral("Molvo Pellory")},
        {QStringLiteral("molvor.exe"), QStringLiteral("Molvo Tamsel")},
        {QStringLiteral("molvorp.exe"), QStringLiteral("Molvo Dravine")},
        {QStringLiteral("molvosp.exe"), QStringLiteral("Molvo Orrick")},
        {QStringLiteral("molvos.exe"), QStringLiteral("Molvo Sennet")},
    };
    const QString name = changeFileExt(QFileInfo(programFile).fileName().toLower(), QStringLiteral(".exe"));
    for (const auto &t : titles)
        if (t.first == name)
            return t.second;
    return {};
}

QString TProgramUpdate::CopyFileName(const QString &target) {
    return changeFileExt(target, QStringLiteral(".Copy"));
}

QString TProgramUpdate::DatedFileName(const QString &target, const QDateTime &at) {
    return changeFileExt(target, QLatin1Char('.') + at.toString(QStringLiteral("yyMMddhh")));
}

bool TProgramUpdate::NewFileRefused(QString &reason) const {
    if (!SysFiles::fileIsPresent(SourceFile))
        return false;
    UpdateInfoValues info;
    return !SysUpdateInfo::verify(SourceFile, info, reason);
}

bool TProgramUpdate::ReplaceProgramFile(const std::function<void(const QString &)> &status,
                                        QString &reason) const {
    if (!SysFiles::fileIsPresent(SourceFile) || !SysFiles::fileIsPresent(TargetFile)) {
        reason =
            QStringLiteral("%1 is not there; nothing was replaced.")
                .arg(QDir::toNativeSeparators(SysFiles::fileIsPresent(SourceFile) ? TargetFile : SourceFile));
        return false;
    }
    status(QStringLiteral("Copying updates to your computer"));
    const QString copy = CopyFileName(TargetFile);
    const QString dated = DatedFileName(TargetFile, QDateTime::currentDateTime());
    if (QFileInfo::exists(copy))
        QFile::remove(copy);  // left by an interrupted run
    // The information is read again now: the file may have been published anew while we waited.
    UpdateInfoValues info;
    if (!SysUpdateInfo::verify(SourceFile, info, reason))
        return false;
    if (!CopyFileWithShell(SourceFile, copy)) {
        reason = QStringLiteral("%1 cannot be copied to %2.")
                     .arg(QDir::toNativeSeparators(SourceFile), QDir::toNativeSeparators(copy));
        QFile::remove(copy);
        return false;
    }
    // What is renamed into place is the copy, so the copy is what must match.
    if (SysUpdateInfo::sha256OfFile(copy) != info.Sha256) {
        reason = QStringLiteral("The copy %1 does not match the SHA256 checksum of the update information.")
                     .arg(QDir::toNativeSeparators(copy));
        QFile::remove(copy);
        return false;
    }
    QFile::setPermissions(copy, QFile::permissions(TargetFile));
    // The old file is kept under its dated name by a second name for it, so the program's name is never
    // empty; where the folder cannot hold a second name it is copied.
    if (QFileInfo::exists(dated))
        QFile::remove(dated);
    std::error_code ec;
    std::filesystem::create_hard_link(fsPath(TargetFile), fsPath(dated), ec);
    if (ec && !CopyFileWithShell(TargetFile, dated)) {
        reason = QStringLiteral("The installed program cannot be kept as %1; nothing was replaced.")
                     .arg(QDir::toNativeSeparators(dated));
        QFile::remove(copy);
        return false;
    }
    // One rename replaces the program file: before it the old program is there, after it the new one.
    std::filesystem::rename(fsPath(copy), fsPath(TargetFile), ec);
    if (ec) {
        reason = QStringLiteral("%1 cannot be replaced: %2")
                     .arg(QDir::toNativeSeparators(TargetFile), QString::fromLocal8Bit(ec.message().c_str()));
        QFile::remove(copy);
        return false;
    }
    syncFolder(folderOf(TargetFile));
    return true;
}

void TProgramUpdate::CopyCompanionFiles() const {
    if (CompanionFrom.isEmpty() || CompanionTo.isEmpty())
        return;
    for (const QString &name : CompanionFiles) {
        const QFileInfo from(QDir(CompanionFrom).filePath(name));
        if (!from.isFile())
            continue;
        const QFileInfo to(QDir(CompanionTo).filePath(name));
        if (!to.exists() || to.lastModified() < from.lastModified())
            CopyFileWithShell(from.absoluteFilePath(), to.absoluteFilePath());  // failures are ignored
    }
}

bool TProgramUpdate::CopyFileWithShell(const QString &source, const QString &target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly) || QFileInfo(target).isDir())
        return false;
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return false;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if ((chunk.isEmpty() && in.error() != QFileDevice::NoError) || out.write(chunk) != chunk.size())
            return false;
    }
    if (!out.flush() || ::fsync(out.handle()) != 0)
        return false;
    out.setPermissions(in.permissions());
    out.setFileTime(QFileInfo(in).lastModified(), QFileDevice::FileModificationTime);
    out.close();
    return out.error() == QFileDevice::NoError;
}

bool TProgramUpdate::LaunchProgram(const QString &file) {
    // The program gets none of the updater's streams: it outlives the updater, and a stream whose
    // reader has gone would end it at its first line of output.
    QProcess p;
    p.setProgram(file);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    return p.startDetached();
}
