/*
 * Writes, reads and checks the small text that ties a file to a version and a SHA-256 digest.
 * publish hashes the bytes while it copies them and hands the digest to describe, which has format
 * lay out the text and saves it beside the copy. verify goes the other way: it parses that text,
 * then hashes the file again and compares. format and parse must therefore agree on the section
 * and key names.
 */
#include "platform/sys/UpdateInfo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>

namespace SysUpdateInfo {

namespace {

bool validVersion(const QString &version) {
    static const QRegularExpression form(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    if (!form.match(version).hasMatch())
        return false;
    for (const QString &part : version.split(QLatin1Char('.')))
        if (part.toLongLong() != 0)
            return true;
    return false;  // "0" or "0.0.0.0" names no version
}

// QSaveFile writes to a temporary file that commit renames over path. A failed or short write
// never reaches commit, so the earlier file stays as it was.
bool writeAtOnce(const QString &path, const QByteArray &bytes, QString &error) {
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit())
        return true;
    error = QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), out.errorString());
    return false;
}

}  // namespace

// Collects the keys first and checks them afterwards, so their order does not matter. Section and
// key names ignore case, a repeated key keeps its last value and unknown keys have no effect. info
// is reset before the checks, so after a failure it may be partly filled but holds nothing of the
// caller's former values.
bool parse(const QByteArray &text, UpdateInfoValues &info, QString &error) {
    QString section;
    QHash<QString, QString> values;
    for (QString line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        // Trimming also takes off the "\r" of a text with Windows line ends.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        // Only the first "=" splits the line, so "File=a=b" gives the value "a=b". A line that has
        // no "=" or starts with it is passed over.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && section.compare(QLatin1String("Update"), Qt::CaseInsensitive) == 0)
            values.insert(line.left(eq).trimmed().toUpper(), line.mid(eq + 1).trimmed());
    }
    info = UpdateInfoValues();
    info.Version = values.value(QStringLiteral("VERSION"));
    info.File = values.value(QStringLiteral("FILE"));
    const QString sha = values.value(QStringLiteral("SHA256"));
    if (!validVersion(info.Version)) {
        error = QStringLiteral("The update information names no valid version.");
        return false;
    }
    if (info.File.isEmpty()) {
        error = QStringLiteral("The update information names no file.");
        return false;
    }
    info.Sha256 = QByteArray::fromHex(sha.toLatin1());
    // fromHex skips characters that are not hex digits, so the 32 bytes alone prove little: 64
    // digits with a dash among them still decode to 32 bytes, but the text has 65 characters and
    // is refused.
    if (sha.size() != 64 || info.Sha256.size() != 32 ||
        sha.contains(QRegularExpression(QStringLiteral("[^0-9A-Fa-f]")))) {
        error = QStringLiteral("The update information carries no valid SHA256 checksum.");
        return false;
    }
    return true;
}

// The values go in unescaped, so Version and File must hold no line break if parse is to read them
// back.
QByteArray format(const UpdateInfoValues &info) {
    return "[Update]\nVersion=" + info.Version.toUtf8() + "\nFile=" + info.File.toUtf8() +
           "\nSHA256=" + info.Sha256.toHex() + "\n";
}

QString infoFileOf(const QString &file) {
    return file + QStringLiteral(".inf");
}

QByteArray sha256OfFile(const QString &file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData tells whether the device was read to its end. A file that stops short gives an empty
    // result, not the digest of its first part.
    if (!hash.addData(&f))
        return {};
    return hash.result();
}

// The cheap checks come first, and the whole file is hashed only when the text parses and names
// it. info is filled before the later checks, so its values count only when the answer is true.
bool verify(const QString &file, UpdateInfoValues &info, QString &error) {
    const QString name = QFileInfo(file).fileName();
    QFile in(infoFileOf(file));
    if (!in.exists()) {
        error =
            QStringLiteral("%1 comes without its update information %2.").arg(name, QFileInfo(in).fileName());
        return false;
    }
    if (!in.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("The update information %1 cannot be read: %2")
                    .arg(QDir::toNativeSeparators(in.fileName()), in.errorString());
        return false;
    }
    if (!parse(in.readAll(), info, error))
        return false;
    // Beside a file the information names that file alone, never another place.
    if (info.File != name) {
        error = QStringLiteral("The update information of %1 describes %2.").arg(name, info.File);
        return false;
    }
    // An unreadable file gives an empty digest, which cannot equal the 32 bytes that parse insists
    // on, so it is refused here too.
    if (sha256OfFile(file) != info.Sha256) {
        error = QStringLiteral("%1 does not match the SHA256 checksum of its update information.").arg(name);
        return false;
    }
    return true;
}

bool describe(const QString &file, const QString &version, const QByteArray &sha256, QString &error) {
    UpdateInfoValues info;
    info.Version = version;
    info.File = QFileInfo(file).fileName();
    info.Sha256 = sha256.isEmpty() ? sha256OfFile(file) : sha256;
    // This means that the file could not be read, not that it is empty: an empty file has a
    // 32-byte digest as well.
    if (info.Sha256.isEmpty()) {
        error = QStringLiteral("%1 cannot be read.").arg(QDir::toNativeSeparators(file));
        return false;
    }
    return writeAtOnce(infoFileOf(file), format(info), error);
}

// The copy is committed first and described second. When describe fails, the answer is false
// although the new copy is already in place.
bool publish(const QString &file, const QString &folder, const QString &version, QString &error) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(file), in.errorString());
        return false;
    }
    const QString target = QDir(folder).filePath(QFileInfo(file).fileName());
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("%1 cannot be written: %2")
                    .arg(QDir::toNativeSeparators(target), out.errorString());
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (!in.atEnd()) {
        // At most 1 MiB (1 << 20 = 1048576 bytes) is read per round, so the size of the file does
        // not decide the memory used.
        const QByteArray chunk = in.read(1 << 20);
        // After a read error atEnd may stay false, and without this break the loop would not end.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            break;
        hash.addData(chunk);
        out.write(chunk);
    }
    // Writes are not checked one by one, because QSaveFile remembers a failed write and commit
    // then answers false. After a read error commit is not called, and the temporary file is
    // dropped with out, leaving an earlier target untouched.
    if (in.error() != QFileDevice::NoError || !out.commit()) {
        error = QStringLiteral("%1 cannot be written: %2")
                    .arg(QDir::toNativeSeparators(target), out.errorString());
        return false;
    }
    // Carries the execute right over to the copy, which a newly created file does not get by
    // itself.
    QFile::setPermissions(target, in.permissions());
    // The checksum is of the bytes written, so a program file that changed while it was read is
    // described as it was copied.
    return describe(target, version, hash.result(), error);
}

}  // namespace SysUpdateInfo
