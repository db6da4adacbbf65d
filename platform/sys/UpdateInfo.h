#pragma once
// The update information of a program file: a small INI text of our own that travels with the file, so
// that a copy is put in place of a program only when its bytes are the ones its publisher described.
//   [Update]
//   Version=7.0.4.0           the version of the file
//   File=MolvoI               the file: its name beside the information, or an address on an update server
//   SHA256=<64 hex digits>    its checksum
// Beside a file in a folder, the information is the file's name with ".inf" added ("MolvoI.inf").
// Plain functions without state; the file operations report their failure in error.

#include <QByteArray>
#include <QString>

struct UpdateInfoValues {
    QString Version;
    QString File;       // as written; the caller resolves it
    QByteArray Sha256;  // 32 bytes
};

namespace SysUpdateInfo {

// Reads an information text; false with the reason when a value is missing or malformed.
bool parse(const QByteArray &text, UpdateInfoValues &info, QString &error);
QByteArray format(const UpdateInfoValues &info);

// The information file that belongs beside file.
QString infoFileOf(const QString &file);
// The file's SHA-256 (32 bytes); empty when it cannot be read.
QByteArray sha256OfFile(const QString &file);

// Reads the information beside file and checks that it names the file and carries the file's SHA-256.
// False with the reason otherwise (no information, unreadable, another file, other bytes).
bool verify(const QString &file, UpdateInfoValues &info, QString &error);
// Writes the information beside file: its name, the version and the checksum (the file's own when
// sha256 is empty), replacing an earlier one at once.
bool describe(const QString &file, const QString &version, const QByteArray &sha256, QString &error);
// Puts a copy of file into folder, its information beside it: the copy comes in under a temporary name
// and is renamed into place, so a reader finds either the old file or the whole new one, and a file
// whose information does not match (the moment between the two) is refused by verify.
bool publish(const QString &file, const QString &folder, const QString &version, QString &error);

}  // namespace SysUpdateInfo
