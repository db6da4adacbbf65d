// Files from outside that are damaged or built to hurt, against the spreadsheet reader of the imports and
// the dataset-file reader: each is refused with its message (or, for a valid sheet of nothing but empty
// rows, read as the nothing it holds), nothing crashes, a refused dataset file leaves the dataset as it
// was, and the reading process never grows beyond 256 MB. Each file is read in a process of its own, so
// a crash names its case and the peak memory is that file's.

#include "platform/data/DataSetFile.h"
#include "platform/office/Xlsx.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace {

constexpr long kPeakLimitKb = 256 * 1024;

struct Outcome {
    bool finished = false;  // the child ended normally (no signal)
    QString result;         // "refused: <message>" or "read: <what>"
    long peakKb = 0;
};

// Runs read in a child process; its answer and peak resident size come back through a pipe.
Outcome inChild(const std::function<QString()> &read) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        QString result;
        try {
            result = read();
        } catch (const std::exception &e) {
            result = QStringLiteral("refused: ") + QString::fromUtf8(e.what());
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const QByteArray out = QByteArray::number(qlonglong(usage.ru_maxrss)) + '\n' + result.toUtf8();
        ssize_t written = 0;
        while (written < out.size()) {
            const ssize_t n = ::write(fds[1], out.constData() + written, size_t(out.size() - written));
            if (n <= 0)
                break;
            written += n;
        }
        _exit(0);
    }
    close(fds[1]);
    QByteArray in;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) in.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome o;
    o.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const qsizetype nl = in.indexOf('\n');
    o.peakKb = in.left(nl).toLong();
    o.result = QString::fromUtf8(in.mid(nl + 1));
    return o;
}

QString readSheet(const QString &path) {
    const XlsxReader reader(path);
    const QList<QList<QVariant>> rows = reader.readSheet(0);
    return QStringLiteral("read: %1 rows").arg(rows.size());
}

// ---- dataset files

const QByteArray kMagic("MVDS1\r\n\x1a", 8);

// A dataset file around the payload given, with its real checksum.
QByteArray datasetFile(const QByteArray &payload) {
    QByteArray out;
    QDataStream h(&out, QIODevice::WriteOnly);
    h.setVersion(QDataStream::Qt_6_4);
    h.writeRawData(kMagic.constData(), kMagic.size());
    h << quint16(1) << quint16(0) << quint64(payload.size());
    return out + payload + QCryptographicHash::hash(payload, QCryptographicHash::Sha256);
}

// One text field "CODE" and then a row count that is a lie.
QByteArray payloadClaimingRows(quint32 rows) {
    QByteArray p;
    QDataStream s(&p, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_4);
    s << quint32(1) << QStringLiteral("CODE") << qint32(FieldType::String) << qint32(10) << qint32(0)
      << qint32(0) << false << false << quint32(0) << QString() << quint32(0);
    s << quint32(0) << rows;
    return p;
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The dataset a refused file must leave alone: open, two rows, the cursor on the second.
void prepare(DataSet &ds) {
    FieldDef code;
    code.name = QStringLiteral("CODE");
    code.type = FieldType::String;
    code.size = 10;
    FieldDef qty;
    qty.name = QStringLiteral("QTY");
    qty.type = FieldType::Integer;
    ds.FieldDefs() = {code, qty};
    ds.CreateDataSet();
    ds.AppendRecord({QStringLiteral("K1"), 1});
    ds.AppendRecord({QStringLiteral("K2"), 2});
}

QString loadDataSet(const QString &path) {
    DataSet ds;
    prepare(ds);
    QString result;
    try {
        ds.LoadFromFile(path);
        result = QStringLiteral("read: %1 rows").arg(ds.RecordCount());
    } catch (const DataSetFileError &e) {
        result = QStringLiteral("refused: ") + e.message();
    }
    if (!ds.Active() || ds.RecordCount() != 2 || ds.FieldByName(QStringLiteral("CODE")).AsString() != "K2" ||
        ds.FieldCount() != 2)
        result += QStringLiteral(" (the dataset was changed)");
    return result;
}

}  // namespace

TEST(HostileFiles, AreRefusedWithTheirMessageWithinBoundedMemory) {
    QTemporaryDir dir(qEnvironmentVariable("MOLVO_TEST_TMP", QDir::tempPath()) +
                      QStringLiteral("/hostile-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {qEnvironmentVariable("MOLVO_SOURCE_DIR") + QStringLiteral("/tests/platform/office/hostile/"
                                                                            "make_workbooks.py"),
                  dir.path()});
    ASSERT_TRUE(python.waitForFinished(120000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();

    // Dataset files.
    {
        DataSet src;
        FieldDef code;
        code.name = QStringLiteral("CODE");
        code.type = FieldType::String;
        code.size = 10;
        FieldDef qty = code;
        qty.name = QStringLiteral("QTY");  // text in the file; the reader declares it a number
        src.FieldDefs() = {code, qty};
        src.CreateDataSet();
        src.AppendRecord({QStringLiteral("A"), QStringLiteral("12")});
        src.AppendRecord({QStringLiteral("B"), QStringLiteral("twelve")});
        src.SaveToFile(dir.filePath(QStringLiteral("unconvertible.cds")));
        QFile good(dir.filePath(QStringLiteral("unconvertible.cds")));
        ASSERT_TRUE(good.open(QIODevice::ReadOnly));
        const QByteArray bytes = good.readAll();
        writeFile(dir.filePath(QStringLiteral("truncated.cds")), bytes.left(bytes.size() / 2));
        QByteArray flipped = bytes;
        flipped[bytes.size() / 2] = char(flipped[bytes.size() / 2] ^ 0x20);
        writeFile(dir.filePath(QStringLiteral("bit-flipped.cds")), flipped);
        writeFile(dir.filePath(QStringLiteral("four-billion-rows.cds")),
                  datasetFile(payloadClaimingRows(0xFFFFFFFFu)));
        // 1.2 GB that says so in its header: a sparse file, nothing of it on the disk.
        QByteArray header = datasetFile({}).left(20);
        const qint64 size = qint64(1200) << 20;
        QDataStream h(&header, QIODevice::WriteOnly);
        h.setVersion(QDataStream::Qt_6_4);
        h.writeRawData(kMagic.constData(), kMagic.size());
        h << quint16(1) << quint16(0) << quint64(size - 20 - 32);
        QFile big(dir.filePath(QStringLiteral("huge.cds")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write(header);
        ASSERT_TRUE(big.resize(size));
        big.close();
        QByteArray liar = datasetFile(payloadClaimingRows(1));
        qToBigEndian(quint64(1) << 40, liar.data() + 12);  // a payload of a terabyte
        writeFile(dir.filePath(QStringLiteral("length-beyond-the-file.cds")), liar);
    }

    struct Case {
        const char *file;
        QString expect;  // the start of what the reader says
        bool sheet = true;
    };
    const QString refused = QStringLiteral("refused: ");
    const std::vector<Case> cases = {
        {"good.xlsx", QStringLiteral("read: 399 rows")},
        {"bad-reference.xlsx", refused + "Cannot read sheet \"Sheet1\""},
        {"row-minus-five.xlsx", refused + "Cannot read sheet \"Sheet1\""},
        {"row-two-billion.xlsx", refused + "Cannot read sheet \"Sheet1\""},
        {"column-beyond-xfd.xlsx", refused + "Cannot read sheet \"Sheet1\""},
        {"missing-shared-string.xlsx", refused + "Cannot read sheet \"Sheet1\""},
        {"zip-bomb.xlsx", refused + "Cannot read sheet \"Sheet1\""},
        {"zip-bomb-claiming-1mb.xlsx", refused + "Cannot read sheet \"Sheet1\""},
        {"claims-4gb.xlsx", refused + "Cannot"},
        {"entity-bomb.xlsx", refused + "Cannot read sheet \"Sheet1\""},
        {"truncated.xlsx", refused + "Cannot read the workbook"},
        {"bit-flipped.xlsx", refused + "Cannot read sheet \"Sheet1\""},
        {"million-empty-rows.xlsx", QStringLiteral("read: 0 rows")},
        {"unconvertible.cds", refused + "The dataset file", false},
        {"truncated.cds", refused + "The dataset file", false},
        {"bit-flipped.cds", refused + "The dataset file", false},
        {"four-billion-rows.cds", refused + "The dataset file", false},
        {"huge.cds", refused + "The dataset file", false},
        {"length-beyond-the-file.cds", refused + "The dataset file", false},
    };
    // What each refusal says beyond its start, so a refusal for the wrong reason shows.
    const QHash<QString, QString> because = {
        {"bad-reference.xlsx", "bad cell reference AAAAB1"},
        {"row-minus-five.xlsx", "bad row number -5"},
        {"row-two-billion.xlsx", "bad row number 2000000000"},
        {"column-beyond-xfd.xlsx", "bad cell reference XFE1"},
        {"missing-shared-string.xlsx", "names a missing shared string"},
        {"zip-bomb.xlsx", "would unpack to 536871045 bytes"},
        {"zip-bomb-claiming-1mb.xlsx", "damaged"},
        {"claims-4gb.xlsx", "4294967280 bytes"},
        {"entity-bomb.xlsx", "declares a document type"},
        {"bit-flipped.xlsx", "damaged"},
        {"unconvertible.cds", "'twelve' is not a valid"},
        {"truncated.cds", "truncated"},
        {"bit-flipped.cds", "checksum"},
        {"four-billion-rows.cds", "the row count is invalid"},
        {"huge.cds", "too large to read"},
        {"length-beyond-the-file.cds", "truncated"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QLatin1String(c.file));
        const Outcome o = inChild([&] { return c.sheet ? readSheet(path) : loadDataSet(path); });
        ASSERT_TRUE(o.finished) << "the reader crashed";
        EXPECT_TRUE(o.result.startsWith(c.expect)) << o.result.toStdString();
        EXPECT_FALSE(o.result.contains(QLatin1String("(the dataset was changed)"))) << o.result.toStdString();
        if (because.contains(QLatin1String(c.file)))
            EXPECT_TRUE(o.result.contains(because.value(QLatin1String(c.file)))) << o.result.toStdString();
        EXPECT_LT(o.peakKb, kPeakLimitKb) << "peak memory " << o.peakKb / 1024 << " MB";
        std::printf("%-28s %4ld MB  %s\n", c.file, o.peakKb / 1024,
                    qPrintable(o.result.section(QStringLiteral(": "), -1).left(90)));
    }
}
