#pragma once
// Zip archives over libzip. ZipWriter builds a new archive (replacing a file of the same name) and
// writes it on close(); ZipReader opens an existing one read-only. Both raise OfficeError with the
// archive's path on any failure; a writer that is destroyed without close() discards the archive.

#include "platform/office/OfficeError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct zip;

class ZipWriter {
public:
    explicit ZipWriter(const QString &path);
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    void addBytes(const QString &entryName, const QByteArray &data);
    void addFile(const QString &entryName, const QString &filePath);
    // Adds every file below folder, entry names relative to it and prefixed with prefix (may be empty).
    void addFolder(const QString &folder, const QString &prefix = {});
    void close();

private:
    QString path_;
    zip *archive_ = nullptr;
};

class ZipReader {
public:
    explicit ZipReader(const QString &path);
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    QStringList entries() const;
    bool contains(const QString &entryName) const;
    QByteArray read(const QString &entryName) const;
    // Extracts every entry below folder. An entry whose name would leave the folder (absolute or "..")
    // is refused before anything is written.
    void extractAll(const QString &folder) const;

private:
    QString path_;
    zip *archive_ = nullptr;
};
