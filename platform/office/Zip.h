#pragma once
// Zip archives over libzip. ZipWriter builds a new archive (replacing a file of the same name), or updates
// an existing one (entries of the same name replaced, the others kept), and writes it on close(); files
// added are read from disk while the archive is written, not held in memory. ZipReader opens an existing one
// read-only. Both raise OfficeError with the archive's path on any failure; a writer that is destroyed
// without close() discards the archive. Archives come from outside: the reader unpacks no entry beyond
// ZipLimits (its declared size is checked before, the bytes actually unpacked while it is read), so a damaged
// or hostile archive is refused with a message and memory stays bounded by what the file really holds.

#include "platform/office/OfficeError.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <memory>

struct zip;
struct zip_file;

class ZipWriter {
public:
    enum class Mode { Create, Update };
    explicit ZipWriter(const QString &path, Mode mode = Mode::Create);
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    void addBytes(const QString &entryName, const QByteArray &data);
    // level: deflate level 1 (fastest) to 9 (smallest), 0 the library's default.
    void addFile(const QString &entryName, const QString &filePath, int level = 0);
    // Adds every file below folder, entry names relative to it and prefixed with prefix (may be empty).
    void addFolder(const QString &folder, const QString &prefix = {});
    void close();

private:
    QString path_;
    zip *archive_ = nullptr;
};

struct ZipLimits {
    qint64 maxEntryBytes = qint64(256) << 20;  // what one entry may unpack to
    // ... and at most this many times the archive's size on disk (plus 1 MB): deflate packs a real
    // document some tens of times, a bomb a thousand times and more
    int maxRatio = 200;
    int maxEntries = 65536;
};

// One entry, unpacked as it is read (a sequential device). A read that would go beyond the limit, or
// meets damaged data, fails: read() returns -1 and failure() says why.
class ZipEntryReader : public QIODevice {
public:
    ~ZipEntryReader() override;
    bool isSequential() const override { return true; }
    QString failure() const { return failure_; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    friend class ZipReader;
    ZipEntryReader(zip_file *file, QString what, qint64 limit);
    zip_file *file_;
    QString what_;
    qint64 limit_;
    qint64 done_ = 0;
    QString failure_;
};

class ZipReader {
public:
    explicit ZipReader(const QString &path, ZipLimits limits = {});
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    QStringList entries() const;
    bool contains(const QString &entryName) const;
    QByteArray read(const QString &entryName) const;
    std::unique_ptr<ZipEntryReader> open(const QString &entryName) const;
    // Unpacks one entry into a file, as it is read; a damaged entry fails and removes the file.
    void extractTo(const QString &entryName, const QString &filePath) const;
    qint64 entryLimit() const { return entryLimit_; }  // the most one entry may unpack to
    // Extracts every entry below folder. An entry whose name would leave the folder (absolute or "..")
    // is refused before anything is written.
    void extractAll(const QString &folder) const;

private:
    QString path_;
    zip *archive_ = nullptr;
    qint64 entryLimit_ = 0;
};
