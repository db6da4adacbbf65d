/*
 * Finds version texts in program files by searching their bytes for a marker, whatever the file
 * format. readVersionData takes the bytes from the marker to the next NUL, splits them into lines
 * and stores the known names in the caller's data. stampBlock builds a block of the same layout.
 * Both throws come before the first field is written, so a failure leaves data untouched.
 */
#include "platform/sys/Versions.h"

#include <QCoreApplication>
#include <QFile>

namespace SysVersions {

namespace {

QByteArray marker() {
    return QByteArray(MOLVO_STAMP_MARK_A) + QByteArray(MOLVO_STAMP_MARK_B);
}

}  // namespace

QString programVersion() {
    return QCoreApplication::applicationVersion();
}

QByteArray stampBlock(const QString &body) {
    // The reader stops at this NUL. In a stamp made by the macro, the end of the string literal
    // plays that part.
    return marker() + body.toUtf8() + '\0';
}

void readVersionData(const QString &fileName, ExeVersionData &data) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw VersionError(QStringLiteral("%1: %2").arg(fileName, f.errorString()).toStdString());
    const QByteArray mark = marker();
    // Read in chunks with an overlap of one marker, so a stamp across a chunk border is found.
    const qint64 chunk = 4 << 20;
    QByteArray window;
    qint64 at = -1;
    while (!f.atEnd()) {
        const QByteArray part = f.read(chunk);
        window += part;
        at = window.indexOf(mark);
        if (at >= 0)
            break;
        // If a border cuts the marker after 10 bytes, those 10 are still in window when the rest
        // arrives. Dropping everything earlier keeps window to at most one chunk plus one marker.
        const qint64 keep = qMin<qint64>(window.size(), mark.size());
        window = window.right(keep);
    }
    if (at < 0)
        throw VersionError(QStringLiteral("%1 carries no version information").arg(fileName).toStdString());
    // The block may run on past the chunk that held its marker, so reading continues until a NUL
    // turns up or the file ends.
    QByteArray body = window.mid(at + mark.size());
    while (!body.contains('\0') && !f.atEnd()) body += f.read(4096);
    // Without a NUL, everything up to the end of the file counts as the block.
    body.truncate(body.indexOf('\0') < 0 ? body.size() : body.indexOf('\0'));

    struct Target {
        const char *name;
        QString ExeVersionData::*field;
    };
    static const Target targets[] = {
        {"CompanyName", &ExeVersionData::CompanyName},
        {"FileDescription", &ExeVersionData::FileDescription},
        {"FileVersion", &ExeVersionData::FileVersion},
        {"InternalName", &ExeVersionData::InternalName},
        {"LegalCopyright", &ExeVersionData::LegalCopyright},
        {"LegalTrademarks", &ExeVersionData::LegalTrademarks},
        {"OriginalFileName", &ExeVersionData::OriginalFileName},
        {"ProductName", &ExeVersionData::ProductName},
        {"ProductVersion", &ExeVersionData::ProductVersion},
        {"Comments", &ExeVersionData::Comments},
        {"PrivateBuild", &ExeVersionData::PrivateBuild},
        {"SpecialBuild", &ExeVersionData::SpecialBuild},
    };
    for (const QByteArray &line : body.split('\n')) {
        // Only the first "=" splits, so "Comments=a=b" gives "a=b". Nothing is trimmed, names must
        // match in case, unknown ones are dropped and a repeated one keeps its last value.
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray name = line.left(eq);
        for (const Target &t : targets) {
            if (name == t.name)
                data.*(t.field) = QString::fromUtf8(line.mid(eq + 1));
        }
    }
}

}  // namespace SysVersions
