// Files from outside that are damaged or built to hurt: workbooks through the spreadsheet import dialog
// as a user takes them (Open, the grid scrolled to the far corner with Ctrl+End, Import), dataset files
// through the dataset-file reader. Each is refused with its message or shown and imported as what it
// holds, nothing crashes, a refused dataset file leaves the dataset as it was, and no process grows
// beyond 256 MB. Each file is read in a process of its own, so a crash names its case and the peak
// memory is that file's.

#include "platform/data/DataSetFile.h"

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

// The dialog program on one workbook: what it said, and its peak memory.
Outcome throughDialog(const QString &path) {
    QProcess p;
    p.start(QStringLiteral(MOLVO_SHEET_DIALOG), {path});
    Outcome o;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(5000);
        o.result = QStringLiteral("the dialog did not finish in 2 minutes");
        return o;
    }
    o.finished = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("peak ")))
            o.peakKb = line.mid(5).toLong();
        else if (!line.isEmpty())
            o.result += line;
    }
    if (!o.finished)
        o.result += QString::fromUtf8(p.readAllStandardError()).right(400);
    return o;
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

// Fields of one type, named F1 ..., and then rows of nothing but nulls.
QByteArray payloadOfNullRows(quint32 fields, quint32 rows) {
    QByteArray p;
    QDataStream s(&p, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_4);
    s << fields;
    const QStringList named{QStringLiteral("CODE"), QStringLiteral("QTY")};  // the fields prepare() declares
    for (quint32 f = 0; f < fields; ++f)
        s << (f < 2 ? named[int(f)] : QStringLiteral("F%1").arg(f + 1)) << qint32(FieldType::Integer)
          << qint32(0) << qint32(0) << qint32(0) << false << false << quint32(0) << QString() << quint32(0);
    s << quint32(0) << rows;
    QByteArray row(int(1 + 8 + fields + 1), '\0');  // status, change order, a null per field, no old values
    for (quint32 r = 0; r < rows; ++r) p += row;
    return p;
}

// One field of nested rows: each outer row holds `inner` rows of one integer field, all null.
QByteArray payloadOfNestedRows(quint32 outer, quint32 inner) {
    QByteArray p;
    QDataStream s(&p, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_4);
    s << quint32(1) << QStringLiteral("LINES") << qint32(FieldType::Nested) << qint32(0) << qint32(0)
      << qint32(0) << false << false << quint32(0) << QString();
    s << quint32(1) << QStringLiteral("N") << qint32(FieldType::Integer) << qint32(0) << qint32(0)
      << qint32(0) << false << false << quint32(0) << QString() << quint32(0);
    s << quint32(0) << outer;
    QByteArray innerRows;
    {
        QDataStream i(&innerRows, QIODevice::WriteOnly);
        i.setVersion(QDataStream::Qt_6_4);
        i << inner;
    }
    innerRows += QByteArray(int(inner) * (1 + 8 + 1 + 1), '\0');
    QByteArray row(1 + 8 + 1, '\0');  // status, change order, no old values; then the nested rows
    for (quint32 r = 0; r < outer; ++r) p += row + innerRows;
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
        // Few bytes a value, but a slot of memory each: 30 million nulls in 30 MB, 2 million rows in 22 MB,
        // a million nested rows in 12 MB.
        writeFile(dir.filePath(QStringLiteral("wide-null-rows.cds")),
                  datasetFile(payloadOfNullRows(10000, 3000)));
        writeFile(dir.filePath(QStringLiteral("two-million-rows.cds")),
                  datasetFile(payloadOfNullRows(1, 2000000)));
        writeFile(dir.filePath(QStringLiteral("nested-rows.cds")),
                  datasetFile(payloadOfNestedRows(1000, 1000)));
        // Just under the bound: read.
        writeFile(dir.filePath(QStringLiteral("many-null-rows.cds")),
                  datasetFile(payloadOfNullRows(100, 40000)));
    }

    struct Case {
        const char *file;
        QString expect;     // the start of what the dialog or the reader says
        QString because{};  // what it says further on, so a refusal for the wrong reason shows
        bool sheet = true;
    };
    const QString refused = QStringLiteral("refused: ");
    const QString badSheet = refused + QStringLiteral("Cannot read sheet \"Sheet1\"");
    const QString badFile = refused + QStringLiteral("The dataset file");
    const std::vector<Case> cases = {
        {"good.xlsx", QStringLiteral("shown: 399 x 2, corner B399, imported 398 x 2")},
        {"bad-reference.xlsx", badSheet, QStringLiteral("bad cell reference AAAAB1")},
        {"row-minus-five.xlsx", badSheet, QStringLiteral("bad row number -5")},
        {"row-two-billion.xlsx", badSheet, QStringLiteral("bad row number 2000000000")},
        {"column-beyond-xfd.xlsx", badSheet, QStringLiteral("bad cell reference XFE1")},
        {"missing-shared-string.xlsx", badSheet, QStringLiteral("names a missing shared string")},
        {"zip-bomb.xlsx", badSheet, QStringLiteral("would unpack to 536871045 bytes")},
        {"zip-bomb-claiming-1mb.xlsx", badSheet, QStringLiteral("damaged")},
        {"claims-4gb.xlsx", refused + QStringLiteral("Cannot"), QStringLiteral("4294967280 bytes")},
        {"entity-bomb.xlsx", badSheet, QStringLiteral("declares a document type")},
        {"truncated.xlsx", refused + QStringLiteral("Cannot read the workbook")},
        {"bit-flipped.xlsx", badSheet, QStringLiteral("damaged")},
        {"million-empty-rows.xlsx", QStringLiteral("shown: 0 x 0, corner none")},
        // A few cells far apart: shown as the sheet stands, each import refused or made as it fits.
        {"xfd1-a65536.xlsx", QStringLiteral("shown: 65536 x 16384, corner XFD65536, imported 65535 x 1")},
        {"xfd1-a1048576.xlsx", QStringLiteral("shown: 1048576 x 16384, corner XFD1048576, import refused: "),
         QStringLiteral("too large to import: 1048575 rows × 1 fields")},
        {"cv1-a1048576.xlsx", QStringLiteral("shown: 1048576 x 100, corner CV1048576, import refused: "),
         QStringLiteral("too large to import: 1048575 rows × 1 fields")},
        {"a1-xfd1048576.xlsx", QStringLiteral("shown: 1048576 x 16384, corner XFD1048576, import refused: "),
         QStringLiteral("too large to import: 1048575 rows × 1 fields")},
        {"wide-header-tall.xlsx", QStringLiteral("shown: 1048576 x 702, corner ZZ1048576, import refused: "),
         QStringLiteral("too large to import: 1048575 rows × 702 fields")},
        // Text, numbers and nesting up to what the reader keeps.
        {"inline-strings-4mb.xlsx", badSheet, QStringLiteral("more text than can be read")},
        {"formula-strings-1mb.xlsx", badSheet, QStringLiteral("more text than can be read")},
        {"numbers-2m.xlsx", QStringLiteral("shown: 1024 x 2047, corner BZS1024, imported 1023 x 2047")},
        {"nested-2m.xlsx", badSheet, QStringLiteral("nests its elements more than 64 deep")},
        {"nested-in-cell.xlsx", badSheet, QStringLiteral("nests its elements more than 64 deep")},
        {"unconvertible.cds", badFile, QStringLiteral("'twelve' is not a valid"), false},
        {"truncated.cds", badFile, QStringLiteral("truncated"), false},
        {"bit-flipped.cds", badFile, QStringLiteral("checksum"), false},
        {"four-billion-rows.cds", badFile, QStringLiteral("the row count is invalid"), false},
        {"huge.cds", badFile, QStringLiteral("too large to read"), false},
        {"length-beyond-the-file.cds", badFile, QStringLiteral("truncated"), false},
        {"wide-null-rows.cds", badFile, QStringLiteral("hold more than 4194304 values"), false},
        {"two-million-rows.cds", badFile, QStringLiteral("hold more than 4194304 values"), false},
        {"nested-rows.cds", badFile, QStringLiteral("hold more than 4194304 values"), false},
        {"many-null-rows.cds", QStringLiteral("read: 40000 rows (the dataset was changed)"), {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QLatin1String(c.file));
        const Outcome o = c.sheet ? throughDialog(path) : inChild([&] { return loadDataSet(path); });
        ASSERT_TRUE(o.finished) << "crashed: " << o.result.toStdString();
        EXPECT_TRUE(o.result.startsWith(c.expect)) << o.result.toStdString();
        if (c.expect.startsWith(refused)) {
            EXPECT_FALSE(o.result.contains(QLatin1String("(the dataset was changed)")))
                << o.result.toStdString();
        }
        EXPECT_TRUE(o.result.contains(c.because)) << o.result.toStdString();
        EXPECT_LT(o.peakKb, kPeakLimitKb) << "peak memory " << o.peakKb / 1024 << " MB";
        std::printf("%-28s %4ld MB  %s\n", c.file, o.peakKb / 1024, qPrintable(o.result.right(110)));
    }
}
