/*
 * Wraps libzip handles so that each failure of a libzip call checked here turns into an
 * OfficeError. On the writing side, the add calls only queue sources on the open handle; close()
 * does the packing and clears the handle, after which further adds raise. On the reading side, the
 * constructor derives one unpacking limit from the file's size, and open() hands it to each entry
 * reader. read(), extractTo() and extractAll() all pull their data through such a reader, so the
 * limit is enforced in one place, readData().
 */
#include "platform/office/Zip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

QString zipMessage(zip_t *archive) {
    return QString::fromUtf8(zip_strerror(archive));
}

// Used when zip_open() fails: there is no archive handle to ask then, only the code it stored. The
// text belongs to the temporary error object, so it is copied into the QString before
// zip_error_fini() releases it.
QString openMessage(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

bool safeEntryName(const QString &name) {
    if (name.isEmpty() || name.startsWith('/') || name.startsWith('\\') || name.contains(':'))
        return false;
    // Backslashes count as separators too, and only a whole component equal to ".." is refused:
    // "a\..\b" splits into a, .., b and fails, while "a..b/c" passes.
    const QStringList parts = QString(name).replace('\\', '/').split('/');
    return !parts.contains(QStringLiteral(".."));
}

}  // namespace

ZipWriter::ZipWriter(const QString &path, Mode mode) : path_(path) {
    int code = 0;
    archive_ = zip_open(QFile::encodeName(path).constData(),
                        mode == Mode::Create ? ZIP_CREATE | ZIP_TRUNCATE : ZIP_CREATE, &code);
    if (!archive_)
        throw OfficeError(QStringLiteral("Cannot create the archive %1: %2").arg(path, openMessage(code)));
}

// The handle is null after close(), whether that succeeded or threw, so only a writer that was
// never closed discards its queued changes here.
ZipWriter::~ZipWriter() {
    if (archive_)
        zip_discard(archive_);
}

void ZipWriter::addBytes(const QString &entryName, const QByteArray &data) {
    if (!archive_)
        throw OfficeError(QStringLiteral("The archive %1 is already closed").arg(path_));
    // libzip reads the buffer at close(); give it its own copy.
    void *copy = std::malloc(data.size() > 0 ? data.size() : 1);
    // An empty entry still gets a one-byte block, because malloc(0) may return null; the source
    // length stays 0.
    if (data.size() > 0)
        std::memcpy(copy, data.constData(), data.size());
    // The last argument makes the source own the copy and free it. Until the source exists the
    // copy must be freed by hand; afterwards zip_source_free() covers both, and once
    // zip_file_add() succeeds the archive owns the source.
    zip_source_t *source = zip_source_buffer(archive_, copy, data.size(), 1);
    if (!source) {
        std::free(copy);
        throw OfficeError(
            QStringLiteral("Cannot add %1 to %2: %3").arg(entryName, path_, zipMessage(archive_)));
    }
    if (zip_file_add(archive_, entryName.toUtf8().constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) <
        0) {
        zip_source_free(source);
        throw OfficeError(
            QStringLiteral("Cannot add %1 to %2: %3").arg(entryName, path_, zipMessage(archive_)));
    }
}

void ZipWriter::addFile(const QString &entryName, const QString &filePath, int level) {
    if (!archive_)
        throw OfficeError(QStringLiteral("The archive %1 is already closed").arg(path_));
    // Opened only as a probe, so that an unreadable file is reported here with its own path
    // instead of at close(). The contents are read later, so the file must stay in place until
    // then.
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw OfficeError(QStringLiteral("Cannot read %1: %2").arg(filePath, file.errorString()));
    file.close();
    // Start 0 and length -1 mean the whole file.
    zip_source_t *source = zip_source_file(archive_, QFile::encodeName(filePath).constData(), 0, -1);
    if (!source)
        throw OfficeError(
            QStringLiteral("Cannot add %1 to %2: %3").arg(entryName, path_, zipMessage(archive_)));
    const zip_int64_t index =
        zip_file_add(archive_, entryName.toUtf8().constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        throw OfficeError(
            QStringLiteral("Cannot add %1 to %2: %3").arg(entryName, path_, zipMessage(archive_)));
    }
    if (level > 0 &&
        zip_set_file_compression(archive_, zip_uint64_t(index), ZIP_CM_DEFLATE, zip_uint32_t(level)) < 0)
        throw OfficeError(
            QStringLiteral("Cannot add %1 to %2: %3").arg(entryName, path_, zipMessage(archive_)));
}

void ZipWriter::addFolder(const QString &folder, const QString &prefix) {
    QDir base(folder);
    if (!base.exists())
        throw OfficeError(QStringLiteral("The folder %1 does not exist").arg(folder));
    // Without QDir::Hidden, hidden files would be left out silently. Only files are listed, so an
    // empty folder leaves no entry.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext()) files << it.next();
    // The iterator promises no order; sorting gives the same tree the same entry order each time.
    files.sort();
    for (const QString &file : files) {
        // With folder "out" and prefix "doc", the file "out/a/b.xml" becomes the entry
        // "doc/a/b.xml".
        QString entry = base.relativeFilePath(file);
        if (!prefix.isEmpty())
            entry = prefix + '/' + entry;
        addFile(entry, file);
    }
}

void ZipWriter::close() {
    if (!archive_)
        return;
    // A failed zip_close() leaves the handle open, so it still has to be discarded. The message is
    // fetched first because it is read from that handle.
    if (zip_close(archive_) < 0) {
        QString message = zipMessage(archive_);
        zip_discard(archive_);
        archive_ = nullptr;
        throw OfficeError(QStringLiteral("Cannot write the archive %1: %2").arg(path_, message));
    }
    archive_ = nullptr;
}

ZipEntryReader::ZipEntryReader(zip_file_t *file, QString what, qint64 limit)
    : file_(file), what_(std::move(what)), limit_(limit) {
    // Unbuffered passes reads straight to readData(), so QIODevice does not read ahead of the
    // caller.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

ZipEntryReader::~ZipEntryReader() {
    if (file_)
        zip_fclose(file_);
}

qint64 ZipEntryReader::readData(char *data, qint64 maxSize) {
    // A failure is final: later reads return -1 without touching the entry again.
    if (!failure_.isEmpty())
        return -1;
    // One byte beyond the limit tells an entry that is too large from one that fits exactly.
    const qint64 n = zip_fread(file_, data, zip_uint64_t(std::min(maxSize, limit_ + 1 - done_)));
    if (n < 0) {
        failure_ =
            QStringLiteral("%1 is damaged: %2").arg(what_, QString::fromUtf8(zip_file_strerror(file_)));
        setErrorString(failure_);
        return -1;
    }
    // With a limit of 100 and 90 bytes done, at most 11 are requested. If 10 arrive, the total is
    // exactly 100 and the next call asks for one byte to find the end; if 11 arrive, the total is
    // 101 and the read fails without handing that block on.
    done_ += n;
    if (done_ > limit_) {
        failure_ = QStringLiteral("%1 unpacks to more than %2 bytes").arg(what_).arg(limit_);
        setErrorString(failure_);
        return -1;
    }
    return n;
}

ZipReader::ZipReader(const QString &path, ZipLimits limits) : path_(path) {
    int code = 0;
    archive_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive_)
        throw OfficeError(QStringLiteral("Cannot open the archive %1: %2").arg(path, openMessage(code)));
    const qint64 size = QFileInfo(path).size();
    // The ratio is applied to the whole archive's size, and the extra 1 MiB keeps small archives
    // usable. A 10,000-byte file allows 200 * 10,000 + 1,048,576 = 3,048,576 bytes per entry; with
    // the default limits, maxEntryBytes takes over at about 1.34 million bytes on disk.
    entryLimit_ = std::min(limits.maxEntryBytes, qint64(limits.maxRatio) * size + (qint64(1) << 20));
    if (zip_get_num_entries(archive_, 0) > limits.maxEntries) {
        // A constructor that throws gets no destructor call, so the handle is released here.
        zip_discard(archive_);
        archive_ = nullptr;
        throw OfficeError(
            QStringLiteral("The archive %1 holds more than %2 entries").arg(path).arg(limits.maxEntries));
    }
}

ZipReader::~ZipReader() {
    if (archive_)
        zip_discard(archive_);
}

QStringList ZipReader::entries() const {
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        names << QString::fromUtf8(zip_get_name(archive_, i, ZIP_FL_ENC_GUESS));
    return names;
}

bool ZipReader::contains(const QString &entryName) const {
    return zip_name_locate(archive_, entryName.toUtf8().constData(), 0) >= 0;
}

std::unique_ptr<ZipEntryReader> ZipReader::open(const QString &entryName) const {
    const QByteArray name = entryName.toUtf8();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(archive_, name.constData(), 0, &st) < 0)
        throw OfficeError(QStringLiteral("The archive %1 has no entry %2").arg(path_, entryName));
    // A declared size is checked before any unpacking. When the archive gives none this test is
    // skipped, and the running count in readData() still applies.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(entryLimit_))
        throw OfficeError(QStringLiteral("The entry %1 of %2 would unpack to %3 bytes, more than %4")
                              .arg(entryName, path_)
                              .arg(qulonglong(st.size))
                              .arg(entryLimit_));
    zip_file_t *file = zip_fopen(archive_, name.constData(), 0);
    if (!file)
        throw OfficeError(
            QStringLiteral("Cannot read %1 from %2: %3").arg(entryName, path_, zipMessage(archive_)));
    // The reader draws on archive_, so it must be used while this ZipReader is alive.
    return std::unique_ptr<ZipEntryReader>(
        new ZipEntryReader(file, QStringLiteral("The entry %1 of %2").arg(entryName, path_), entryLimit_));
}

// The result grows by what is actually unpacked, in blocks of up to 64 KiB; the declared size is
// not used to reserve memory.
QByteArray ZipReader::read(const QString &entryName) const {
    const std::unique_ptr<ZipEntryReader> in = open(entryName);
    QByteArray data;
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = in->read(buffer, sizeof buffer);
        if (n < 0)
            throw OfficeError(
                in->failure().isEmpty()
                    ? QStringLiteral("Cannot read %1 from %2: %3").arg(entryName, path_, in->errorString())
                    : in->failure());
        if (n == 0)
            break;
        data.append(buffer, n);
    }
    return data;
}

void ZipReader::extractTo(const QString &entryName, const QString &filePath) const {
    // The entry is opened before the output file, so a missing or oversized entry raises while an
    // existing file at filePath is still untouched.
    const std::unique_ptr<ZipEntryReader> in = open(entryName);
    QFile out(filePath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw OfficeError(QStringLiteral("Cannot write %1: %2").arg(filePath, out.errorString()));
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in->read(buffer.data(), buffer.size());
        // Unpacking and writing errors share one exit, which removes the partial file. The reason
        // is taken before close() and remove(), which could change the file's error text.
        if (n < 0 || (n > 0 && out.write(buffer.constData(), n) != n)) {
            const QString why = n < 0
                                    ? (in->failure().isEmpty() ? in->errorString() : in->failure())
                                    : QStringLiteral("Cannot write %1: %2").arg(filePath, out.errorString());
            out.close();
            out.remove();
            throw OfficeError(why);
        }
        if (n == 0)
            break;
    }
    // QFile buffers writes, so an error such as a full disk may show only when the last block is
    // flushed.
    if (!out.flush()) {
        out.close();
        out.remove();
        throw OfficeError(QStringLiteral("Cannot write %1: %2").arg(filePath, out.errorString()));
    }
}

void ZipReader::extractAll(const QString &folder) const {
    const QStringList names = entries();
    for (const QString &name : names)
        if (!safeEntryName(name))
            throw OfficeError(
                QStringLiteral("The archive %1 holds an unsafe entry name %2").arg(path_, name));
    QDir target(folder);
    if (!target.mkpath(QStringLiteral(".")))
        throw OfficeError(QStringLiteral("Cannot create the folder %1").arg(folder));
    for (const QString &name : names) {
        const QString path = target.filePath(name);
        // A name ending in a slash stands for a folder and has no data to write.
        if (name.endsWith('/')) {
            target.mkpath(name);
            continue;
        }
        // Archives need not list folders, or may list them after their files, so each file's
        // parent folder is created first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        // read() holds the whole entry in memory, up to entryLimit_ bytes, and its own OfficeError
        // passes through unchanged.
        if (!out.open(QIODevice::WriteOnly) || out.write(read(name)) < 0)
            throw OfficeError(QStringLiteral("Cannot write %1: %2").arg(path, out.errorString()));
    }
}
