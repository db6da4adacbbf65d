/*
 * Sends data through the CSV, XLSX, RTF and ZIP writers, reads it back with the matching readers
 * and compares the two. Workbooks also pass through openpyxl in a separate Python process, in both
 * directions, so a mistake shared by our writer and reader still shows. The tests that need files
 * each make a temporary folder under tempRoot(), removed when the test ends. Input that cannot be
 * read has to end in OfficeError, not in a partial result.
 */
#include "platform/office/Csv.h"
#include "platform/office/Rtf.h"
#include "platform/office/Xlsx.h"
#include "platform/office/Zip.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The folder is created here because QTemporaryDir does not make missing parents. The system's
// temporary folder is used only while the variable is unset.
QString tempRoot() {
    const QString root = qEnvironmentVariable("MOLVO_TEST_TMP", QDir::tempPath());
    QDir().mkpath(root);
    return root;
}

// The script goes in through -c, so the first entry of args is sys.argv[1] in it. The checks are
// EXPECT because gtest's ASSERT cannot be used in a function that returns a value; after a failure
// the caller still compares whatever output came back.
QString runPython(const QString &script, const QStringList &args) {
    QProcess p;
    // Debian's interpreter, where the distribution's openpyxl is installed.
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

// The rows have three, three and one fields, so the reader must not pad short rows to a common
// width.
TEST(Csv, QuotingRoundTrips) {
    const QList<QStringList> rows = {
        {QStringLiteral("plain"), QStringLiteral("with,comma"), QStringLiteral("with \"quote\"")},
        {QStringLiteral("line\nbreak"), QString(), QStringLiteral("  spaces  ")},
        {QStringLiteral("Ünïcode €")},
    };
    const QString text = csvText(rows);
    // Only fields that need quotes get them, and a quote inside is doubled: with "quote" is
    // written as "with ""quote""". Records end in CR LF.
    EXPECT_TRUE(text.startsWith(QStringLiteral("plain,\"with,comma\",\"with \"\"quote\"\"\"\r\n")));
    EXPECT_EQ(parseCsv(text), rows);
    // The separator is not stored in the text, so the reader has to be given the same one as the
    // writer.
    EXPECT_EQ(parseCsv(csvText(rows, ';'), ';'), rows);
}

TEST(Csv, ReaderCases) {
    struct Case {
        QString text;
        QList<QStringList> rows;
    };
    // Empty text gives no rows at all, not one row with an empty field.
    const std::vector<Case> cases = {
        {QStringLiteral("a,b\nc,d"), {{"a", "b"}, {"c", "d"}}},    // LF and no final line end
        {QStringLiteral("a,\r\n,b\r\n"), {{"a", ""}, {"", "b"}}},  // empty fields
        {QStringLiteral("\"x\r\ny\",z\r\n"), {{"x\r\ny", "z"}}},   // break inside quotes kept
        {QString(), {}},
    };
    for (const Case &c : cases) EXPECT_EQ(parseCsv(c.text), c.rows) << c.text.toStdString();
    // A quote still open at the end of the text is an error; the field read so far is not
    // returned.
    EXPECT_THROW(parseCsv(QStringLiteral("a,\"open")), OfficeError);
}

TEST(Xlsx, WrittenCellsReadByOpenpyxlAndOurReader) {
    QTemporaryDir dir(tempRoot() + "/office-XXXXXX");
    const QString path = dir.filePath("book.xlsx");
    {
        // The block ends the writer's life before Python and our reader open the file.
        XlsxWriter w(path);
        XlsxCellStyle bold, money;
        bold.bold = true;
        money.numberFormat = QStringLiteral("#,##0.00");
        // addSheet returns the index that the write calls take. Rows and columns count from zero.
        const int s = w.addSheet(QStringLiteral("Ledger"));
        w.writeString(s, 0, 0, QStringLiteral("Account"), bold);
        w.writeString(s, 0, 1, QStringLiteral("Amount"), bold);
        w.writeString(s, 1, 0, QStringLiteral("Cash & Bank €"));
        w.writeNumber(s, 1, 1, 1234.5, money);
        w.write(s, 2, 0, QVariant(true));
        w.write(s, 2, 1, QVariant(QDate(2024, 2, 29)));
        w.write(s, 3, 2, QVariant());  // null leaves the cell empty
        const int s2 = w.addSheet(QStringLiteral("Second"));
        // Column 27 counted from zero is AB (25 is Z, 26 is AA), the cell the script reads as AB1.
        w.writeNumber(s2, 0, 27, -3);
        // A slash is not allowed in a sheet name, and "ledger" clashes with "Ledger" because names
        // are compared without case. Neither refused call may leave a sheet behind: the saved book
        // lists just two.
        EXPECT_THROW(w.addSheet(QStringLiteral("bad/name")), OfficeError);
        EXPECT_THROW(w.addSheet(QStringLiteral("ledger")), OfficeError);
        w.save();
    }
    const QString out = runPython(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(wb.sheetnames)
ws = wb["Ledger"]
for row in ws.iter_rows(values_only=True): print(row)
print(ws["A1"].font.b, wb["Second"]["AB1"].value)
)"),
                                  {path});
    // The null written to row 3, column 2 must not widen or lengthen the sheet: openpyxl prints
    // three rows of two values. With a real cell there it would print a fourth row, and None as a
    // third value in the others.
    EXPECT_EQ(out, QStringLiteral("['Ledger', 'Second']\n"
                                  "('Account', 'Amount')\n"
                                  "('Cash & Bank €', 1234.5)\n"
                                  "(True, datetime.datetime(2024, 2, 29, 0, 0))\n"
                                  "True -3\n"));

    XlsxReader r(path);
    EXPECT_EQ(r.sheetNames(), (QStringList{"Ledger", "Second"}));
    const auto cells = r.readSheet(QStringLiteral("Ledger"));
    // ASSERT, because the lines below index into these rows.
    ASSERT_EQ(cells.size(), 3);
    EXPECT_EQ(cells[1][0].toString(), QStringLiteral("Cash & Bank €"));
    EXPECT_DOUBLE_EQ(cells[1][1].toDouble(), 1234.5);
    EXPECT_EQ(cells[2][0], QVariant(true));
    // A date without a time comes back as a moment at midnight, from our reader as from openpyxl.
    EXPECT_EQ(cells[2][1].toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    // Sheets can also be read by position. A lone value in column 27 still sits at index 27, so
    // the empty cells before it are filled in.
    EXPECT_EQ(r.readSheet(1)[0][27].toDouble(), -3);
    EXPECT_THROW(r.readSheet(QStringLiteral("Missing")), OfficeError);
}

TEST(Xlsx, ReaderReadsAWorkbookMadeElsewhere) {
    QTemporaryDir dir(tempRoot() + "/office-XXXXXX");
    const QString path = dir.filePath("other.xlsx");
    runPython(QStringLiteral(R"(
import sys, openpyxl, datetime
wb = openpyxl.Workbook(); ws = wb.active; ws.title = "Lines"
ws["A1"] = "Code"; ws["B1"] = "Qty"; ws["C1"] = "Date"
ws["A2"] = "P-001"; ws["B2"] = 12; ws["C2"] = datetime.datetime(2023, 7, 1, 13, 30)
ws["D5"] = "=B2*2"
wb.save(sys.argv[1])
)"),
              {path});
    const auto cells = XlsxReader(path).readSheet(0);
    // The formula has no cached value (nothing computed it), so its row is empty and not returned.
    ASSERT_EQ(cells.size(), 2);
    EXPECT_EQ(cells[1][0].toString(), QStringLiteral("P-001"));
    EXPECT_EQ(cells[1][1].toDouble(), 12);
    // The cell holds days as a number, with the time as the fraction: 13:30 is 0.5625 of a day.
    // The reader must give back both parts.
    EXPECT_EQ(cells[1][2].toDateTime(), QDateTime(QDate(2023, 7, 1), QTime(13, 30)));
}

// Both a file that is no archive and one that does not exist must fail in the constructor, with
// the path in the message so that the user can tell which file was meant. EXPECT_THROW cannot look
// at the message, hence the try block.
TEST(Xlsx, DamagedOrMissingFileIsRefused) {
    QTemporaryDir dir(tempRoot() + "/office-XXXXXX");
    const QString junk = dir.filePath("junk.xlsx");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a zip at all");
    f.close();
    for (const QString &path : {junk, dir.filePath("missing.xlsx")}) {
        try {
            XlsxReader r(path);
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const OfficeError &e) {
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        }
    }
}

// Braces and the backslash are RTF's own syntax, so the writer has to escape them for the text to
// come back unchanged.
TEST(Rtf, WrittenDocumentReadsBackAsText) {
    RtfWriter w;
    w.setPage(210, 297, 10, 10, 10, 10);
    w.beginParagraph(0, {{RtfWriter::mmToTwips(50), 2}});
    RtfRunStyle bold, red;
    bold.bold = true;
    red.family = QStringLiteral("DejaVu Sans");
    red.color = Qt::red;
    w.addText(QStringLiteral("Braces {and} back\\slash"), bold);
    w.addTab();
    w.addText(QStringLiteral("1,234.50"));
    w.endParagraph();
    w.pageBreak();
    // Text may follow a page break without beginParagraph.
    w.addText(QStringLiteral("Ünïcode € – second\nline"), red);
    w.endParagraph();
    const QByteArray rtf = w.toRtf();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    // A tab reads back as \t, the end of a paragraph as \n and a page break as \f. The line break
    // inside the second text is also \n, so it looks the same as a paragraph end.
    EXPECT_EQ(rtfToPlainText(rtf),
              QStringLiteral("Braces {and} back\\slash\t1,234.50\n\fÜnïcode € – second\nline\n"));
}

TEST(Rtf, ReaderSkipsDestinationsAndRefusesDamage) {
    const QByteArray doc =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\generator x;}{\\info{\\title T}}"
        "caf\\'e9 \\u8364?\\par{\\pict 0123}end}";
    EXPECT_EQ(rtfToPlainText(doc), QStringLiteral("café €\nend"));
    // The first text never closes its group, and the second lacks the \rtf header.
    EXPECT_THROW(rtfToPlainText("{\\rtf1 open"), OfficeError);
    EXPECT_THROW(rtfToPlainText("plain text"), OfficeError);
}

TEST(Zip, FolderRoundTripAndUnsafeEntriesRefused) {
    QTemporaryDir dir(tempRoot() + "/office-XXXXXX");
    QDir(dir.path()).mkpath("src/sub");
    for (const auto &[name, body] : {std::pair{"src/a.rtm", "first"}, std::pair{"src/sub/b.txt", "second"}}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
    }
    const QString archive = dir.filePath("_Reports.zip");
    {
        ZipWriter w(archive);
        // The folder's contents go in under the name "Reports" in place of "src", with subfolders
        // kept in the entry names. Folders get no entries of their own, as the list below shows.
        w.addFolder(dir.filePath("src"), QStringLiteral("Reports"));
        w.addBytes(QStringLiteral("empty.txt"), QByteArray());
        w.close();
    }
    ZipReader r(archive);
    EXPECT_EQ(r.entries(), (QStringList{"Reports/a.rtm", "Reports/sub/b.txt", "empty.txt"}));
    EXPECT_EQ(r.read(QStringLiteral("Reports/sub/b.txt")), QByteArray("second"));
    EXPECT_THROW(r.read(QStringLiteral("nope")), OfficeError);
    r.extractAll(dir.filePath("out"));
    QFile back(dir.filePath("out/Reports/a.rtm"));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("first"));

    // The writer takes a name that climbs out of the target folder; extraction is where it is
    // refused. The good entry comes first in the archive, yet it must not be left on disk either,
    // so one bad name rejects the whole archive.
    const QString evil = dir.filePath("evil.zip");
    {
        ZipWriter w(evil);
        w.addBytes(QStringLiteral("ok.txt"), "fine");
        w.addBytes(QStringLiteral("../escaped.txt"), "bad");
        w.close();
    }
    EXPECT_THROW(ZipReader(evil).extractAll(dir.filePath("evil-out")), OfficeError);
    EXPECT_FALSE(QFile::exists(dir.filePath("evil-out/ok.txt")));
    EXPECT_FALSE(QFile::exists(dir.filePath("escaped.txt")));
}
