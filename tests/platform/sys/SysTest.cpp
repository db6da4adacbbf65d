/*
 * Checks the platform helpers for settings, ini files, file handling, processes, version stamps
 * and workstation details against real files and real processes. The tests share one fixture that
 * gives a fresh temporary folder, and build their paths inside it. Two small helpers write raw
 * bytes and read them back, so the results are compared with what is on disk as well as with what
 * the helpers return. Some helpers keep state outside the fixture (the settings file path, the
 * desktop opener, the error log folder), so a test sets that state before the calls that depend on
 * it.
 */
#include "platform/sys/Files.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/Processes.h"
#include "platform/sys/UserSettings.h"
#include "platform/sys/Versions.h"
#include "platform/sys/Workstation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file, so a comparison
// with non-empty bytes also proves that the file exists.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function returning void, and on failure it leaves this helper alone: the
// calling test is marked failed but runs on. The bytes reach the disk when f is destroyed on
// return, so callers can read the file straight away.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class Sys : public ::testing::Test {
protected:
    // A new fixture object is built for each test, so tests never see each other's files; the
    // folder is removed when the fixture is destroyed.
    QTemporaryDir dir;
    // Joins the name to the folder without creating anything, which lets tests name files and
    // folders that do not exist.
    QString path(const QString &name) const { return dir.filePath(name); }
};

}  // namespace

TEST_F(Sys, UserSettingsKeepAKeyTree) {
    // Must come before the other UserSettings calls, so that they work on a file in the temporary
    // folder.
    UserSettings::setFilePath(path(QStringLiteral("user.ini")));
    const QString root = QStringLiteral("Software\\Molvo");
    EXPECT_FALSE(UserSettings::keyExists(root));
    EXPECT_TRUE(UserSettings::writeString(root, QStringLiteral("LastUser"), QStringLiteral("ANNA")));
    EXPECT_TRUE(UserSettings::writeString(root + QStringLiteral("\\ABC\\IV\\Invoice"), QStringLiteral("Loc#"),
                                          QStringLiteral("3")));
    // Written with forward slashes and read back below through root + "\ANNA": both separators
    // name the same key. The value holds a comma, a semicolon and a backslash, which must come
    // back unchanged.
    EXPECT_TRUE(UserSettings::writeString(QStringLiteral("Software/Molvo/ANNA"),
                                          QStringLiteral("WindowState"),
                                          QStringLiteral("Normal, wide; C:\\x")));
    EXPECT_TRUE(
        UserSettings::writeNumber(QStringLiteral("Software\\Other"), QStringLiteral("MolvoI"), 11001));

    EXPECT_EQ(UserSettings::readString(root, QStringLiteral("LastUser")), QLatin1String("ANNA"));
    EXPECT_EQ(UserSettings::readString(root + QStringLiteral("\\ABC\\IV\\Invoice"), QStringLiteral("Loc#")),
              QLatin1String("3"));
    EXPECT_EQ(UserSettings::readString(root + QStringLiteral("\\ANNA"), QStringLiteral("WindowState")),
              QLatin1String("Normal, wide; C:\\x"));
    EXPECT_EQ(UserSettings::readNumber(QStringLiteral("Software\\Other"), QStringLiteral("MolvoI")), 11001);
    // A missing value reads as an empty string, so hasValue is the call that tells whether it is
    // there.
    EXPECT_TRUE(UserSettings::readString(root, QStringLiteral("Missing")).isEmpty());
    EXPECT_FALSE(UserSettings::hasValue(root, QStringLiteral("Missing")));
    // Direct children alone are listed: ABC appears although values were written just to
    // ABC\IV\Invoice, and IV does not appear. Values such as LastUser are kept apart from the
    // keys.
    EXPECT_EQ(UserSettings::subKeys(root), (QStringList{QStringLiteral("ABC"), QStringLiteral("ANNA")}));
    EXPECT_EQ(UserSettings::valueNames(root), QStringList{QStringLiteral("LastUser")});

    // Deleting a key takes its whole subtree with it, while siblings such as ANNA, and later
    // Software\Other, stay.
    EXPECT_TRUE(UserSettings::deleteKey(root + QStringLiteral("\\ABC")));
    EXPECT_FALSE(UserSettings::keyExists(root + QStringLiteral("\\ABC\\IV")));
    EXPECT_TRUE(UserSettings::keyExists(root + QStringLiteral("\\ANNA")));
    EXPECT_TRUE(UserSettings::deleteKey(root));
    EXPECT_FALSE(UserSettings::keyExists(root));
    EXPECT_TRUE(UserSettings::keyExists(QStringLiteral("Software\\Other")));

    UserSettings::setFilePath(path(QStringLiteral("no-such-dir/../nowhere/")));  // a folder, not a file
    QDir().mkpath(path(QStringLiteral("nowhere")));
    // A write that cannot reach its file is reported by the return value, not by an exception.
    EXPECT_FALSE(UserSettings::writeString(root, QStringLiteral("X"), QStringLiteral("1")));
}

TEST_F(Sys, IniFileKeepsHandWrittenValuesVerbatim) {
    const QString file = path(QStringLiteral("MOLVOI.ini"));
    // The sample mixes CRLF line ends, spaces around "=", a trailing backslash, and a semicolon
    // and a comma inside values. A reader that treated these as escapes, comments or list
    // separators would alter the values expected below.
    writeFile(file,
              "; workstation settings\r\n[Settings]\r\nIBDBFILE_PATH = srv1/3051:D:\\Data\\\r\n"
              "SHARE_NAME=\\\\server\\share;x\r\nDATE_FORMAT=dd, mm yyyy\r\n\r\n[Other]\r\nA=1\r\n");
    IniFile ini(file);
    EXPECT_TRUE(ini.exists());
    EXPECT_EQ(ini.readString(QStringLiteral("Settings"), QStringLiteral("IBDBFILE_PATH")),
              QLatin1String("srv1/3051:D:\\Data\\"));
    // Section and key names are matched without regard to case, and the semicolon inside the value
    // does not start a comment.
    EXPECT_EQ(ini.readString(QStringLiteral("settings"), QStringLiteral("share_name")),
              QLatin1String("\\\\server\\share;x"));
    EXPECT_EQ(ini.readString(QStringLiteral("Settings"), QStringLiteral("DATE_FORMAT")),
              QLatin1String("dd, mm yyyy"));
    // The third argument is returned when the key is absent.
    EXPECT_EQ(ini.readString(QStringLiteral("Settings"), QStringLiteral("LOCATION_ID"), QStringLiteral("1")),
              QLatin1String("1"));
    EXPECT_FALSE(ini.hasKey(QStringLiteral("Other"), QStringLiteral("IBDBFILE_PATH")));

    ini.writeString(QStringLiteral("Settings"), QStringLiteral("Version"), QStringLiteral("1.0.0.0"));
    // Names in another case must find the existing DATE_FORMAT line and replace its value. The
    // check on the saved text accepts either spelling of the key.
    ini.writeString(QStringLiteral("SETTINGS"), QStringLiteral("date_format"), QStringLiteral("dd/MM/yyyy"));
    ini.writeString(QStringLiteral("New"), QStringLiteral("K"), QStringLiteral("v=w"));
    ASSERT_TRUE(ini.save());

    const QString text = QString::fromUtf8(readAll(file));
    // Saving turns CRLF into LF, but the leading comment and the order of the lines are kept.
    EXPECT_TRUE(text.startsWith(QLatin1String("; workstation settings\n[Settings]\n")));
    EXPECT_TRUE(text.contains(QLatin1String("IBDBFILE_PATH = srv1/3051:D:\\Data\\\n")));  // untouched line
    EXPECT_TRUE(text.contains(QLatin1String("date_format=dd/MM/yyyy\n")) ||
                text.contains(QLatin1String("DATE_FORMAT=dd/MM/yyyy\n")));
    // A key added to an existing section goes inside that section, ahead of the next header, not
    // at the end of the file.
    EXPECT_LT(text.indexOf(QLatin1String("Version=1.0.0.0")), text.indexOf(QLatin1String("[Other]")));
    // A new section is appended last. Its value contains "=", so a line is split at the first one:
    // K=v=w gives K and v=w.
    EXPECT_TRUE(text.endsWith(QLatin1String("[New]\nK=v=w\n")));

    // A second object reads the file anew, which proves the values came from disk and not from the
    // memory of the first.
    IniFile again(file);
    EXPECT_EQ(again.readString(QStringLiteral("Settings"), QStringLiteral("DATE_FORMAT")),
              QLatin1String("dd/MM/yyyy"));
    EXPECT_EQ(again.readString(QStringLiteral("New"), QStringLiteral("K")), QLatin1String("v=w"));
    // Sections come in file order, and writing to "SETTINGS" has not added a second section beside
    // "Settings".
    EXPECT_EQ(again.sections(),
              (QStringList{QStringLiteral("Settings"), QStringLiteral("Other"), QStringLiteral("New")}));
    EXPECT_EQ(again.keys(QStringLiteral("Other")), QStringList{QStringLiteral("A")});

    IniFile missing(path(QStringLiteral("none.ini")));
    EXPECT_FALSE(missing.exists());
    EXPECT_TRUE(missing.readString(QStringLiteral("Settings"), QStringLiteral("X")).isEmpty());
    // Building the object and writing a value succeed even where the folder does not exist; the
    // failure shows at save, with a message in errorString.
    IniFile unwritable(path(QStringLiteral("no-such-dir/x.ini")));
    unwritable.writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("V"));
    EXPECT_FALSE(unwritable.save());
    EXPECT_FALSE(unwritable.errorString().isEmpty());
}

// A settings file far too large, or holding bytes that are not text, is neither read nor written over:
// the original stays as it was, and the refusal names the file.
TEST_F(Sys, IniFileRefusesAHugeOrDamagedFileAndKeepsIt) {
    // The huge case is kMaxBytes of filler after 15 bytes of valid lines, so it is 15 bytes over
    // the limit. Both cases begin with a proper section and a key A, so a reader that kept the
    // part before the trouble would be caught by the empty read below. The bytes 0xff and 0xfe
    // never occur in valid UTF-8.
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"huge", "[Settings]\nA=1\n" + QByteArray(IniFile::kMaxBytes, ';')},
        {"damaged", "[Settings]\nA=\xff\xfe\x01broken\nB=2\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QStringLiteral("%1.ini").arg(QLatin1String(c.what)));
        writeFile(file, c.bytes);
        IniFile ini(file);
        EXPECT_TRUE(ini.exists());
        EXPECT_TRUE(ini.refusal().contains(file)) << ini.refusal().toStdString();
        EXPECT_TRUE(ini.readString(QStringLiteral("Settings"), QStringLiteral("A")).isEmpty());
        // The write must not lift the refusal: save still fails, gives the refusal as its error
        // and leaves the bytes on disk alone.
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("A"), QStringLiteral("2"));
        EXPECT_FALSE(ini.save());
        EXPECT_EQ(ini.errorString(), ini.refusal());
        EXPECT_EQ(readAll(file), c.bytes);
    }
}

TEST_F(Sys, PathsAndFiles) {
    EXPECT_EQ(SysFiles::toLocalPath(QStringLiteral("\\System\\CompLib.xml")),
              QLatin1String("/System/CompLib.xml"));
    // Exactly one slash joins the parts, whether both sides bring one or neither does.
    EXPECT_EQ(SysFiles::joinPath(QStringLiteral("/a/"), QStringLiteral("/b")), QLatin1String("/a/b"));
    EXPECT_EQ(SysFiles::joinPath(QStringLiteral("/a"), QStringLiteral("b")), QLatin1String("/a/b"));
    EXPECT_TRUE(SysFiles::tempFolder().endsWith(QLatin1Char('/')));
    EXPECT_TRUE(SysFiles::fileIsPresent(SysFiles::programFile()));
    // absolutePath has no trailing slash, so programFolder has none either, whereas tempFolder
    // ends with one.
    EXPECT_EQ(QFileInfo(SysFiles::programFile()).absolutePath(), SysFiles::programFolder());

    EXPECT_FALSE(SysFiles::fileIsPresent(dir.path()));  // a folder
    EXPECT_FALSE(SysFiles::fileIsPresent(QString()));
    // -1 marks a missing file, a value that no real size can take.
    EXPECT_EQ(SysFiles::sizeOfFile(path(QStringLiteral("missing"))), -1);

    // A 5 GB file (sparse) reports its full 64-bit size.
    QFile big(path(QStringLiteral("big.bin")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // The LL suffix makes the product 64-bit. 5 * 1024^3 is 5368709120, above the 32-bit maximum
    // of 4294967295; a size cut to 32 bits would come out as 1073741824.
    ASSERT_TRUE(big.resize(5LL * 1024 * 1024 * 1024));
    big.close();
    EXPECT_EQ(SysFiles::sizeOfFile(big.fileName()), 5368709120LL);
    QFile::remove(big.fileName());
}

TEST_F(Sys, CopyOverwritesAndDeleteByMask) {
    const QString src = path(QStringLiteral("src"));
    QDir().mkpath(src + QStringLiteral("/sub"));
    writeFile(src + QStringLiteral("/a.rtm"), "new");
    writeFile(src + QStringLiteral("/sub/b.rtm"), "b");
    const QString dest = path(QStringLiteral("Updates"));
    QDir().mkpath(dest);
    writeFile(dest + QStringLiteral("/a.rtm"), "old");

    // A target that is an existing folder receives the file under its own name and overwrites the
    // old a.rtm; a target that does not exist yet, as renamed.rtm below, is taken as the new
    // file's name.
    EXPECT_TRUE(SysFiles::copyFiles(src + QStringLiteral("/a.rtm"), dest + QLatin1Char('/')));
    EXPECT_EQ(readAll(dest + QStringLiteral("/a.rtm")), QByteArray("new"));
    EXPECT_TRUE(SysFiles::copyFiles(src + QStringLiteral("/a.rtm"), dest + QStringLiteral("/renamed.rtm")));
    EXPECT_EQ(readAll(dest + QStringLiteral("/renamed.rtm")), QByteArray("new"));
    EXPECT_TRUE(SysFiles::copyFiles(src, dest));  // a folder into a folder
    // The source folder itself is recreated under the target, with its subfolders, so the file
    // lands in Updates/src/sub and not in Updates/sub.
    EXPECT_EQ(readAll(dest + QStringLiteral("/src/sub/b.rtm")), QByteArray("b"));
    EXPECT_FALSE(SysFiles::copyFiles(path(QStringLiteral("missing")), dest));
    // Missing parent folders of the target are not created; the copy fails instead.
    EXPECT_FALSE(SysFiles::copyFiles(src + QStringLiteral("/a.rtm"), path(QStringLiteral("no/such/x"))));

    const QString out = path(QStringLiteral("out"));
    QDir().mkpath(out + QStringLiteral("/keep.cds"));  // a folder matching the mask stays
    for (const char *name : {"Prod.cds", "I_SA01.ini", "A_JCA.ini", "SA01.ini", "notes.txt"})
        writeFile(out + QLatin1Char('/') + QLatin1String(name), "x");
    EXPECT_TRUE(SysFiles::deleteFilesByMask(out, QStringLiteral("*.cds")));
    // "?" stands for exactly one character, so I_SA01.ini and A_JCA.ini match, while SA01.ini
    // stays because its second character is not an underscore.
    EXPECT_TRUE(SysFiles::deleteFilesByMask(out, QStringLiteral("?_*.ini")));
    QStringList left = QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // The sort is case-sensitive, which puts SA01.ini before the lower-case names whatever order
    // the folder listing used.
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("SA01.ini"), QStringLiteral("keep.cds"),
                                 QStringLiteral("notes.txt")}));
    // A missing folder counts as a failure, not as a mask that matched nothing.
    EXPECT_FALSE(SysFiles::deleteFilesByMask(path(QStringLiteral("none")), QStringLiteral("*")));
}

TEST_F(Sys, ProcessesWithArgumentLists) {
    const QString marker = path(QStringLiteral("it ran; rm -rf x"));
    // The argument reaches the program as one word: no shell ever sees it.
    EXPECT_TRUE(SysProcesses::runAndWait(QStringLiteral("/usr/bin/touch"), {marker}));
    EXPECT_TRUE(QFile::exists(marker));
    EXPECT_FALSE(SysProcesses::runAndWait(path(QStringLiteral("no-such-program")), {}));
    EXPECT_FALSE(SysProcesses::startDetached(path(QStringLiteral("no-such-program")), {}));
    const QString detached = path(QStringLiteral("detached"));
    EXPECT_TRUE(SysProcesses::startDetached(QStringLiteral("/usr/bin/touch"), {detached}));
    // startDetached returns without waiting for the program, so the marker file is polled for: up
    // to 100 sleeps of 0.02 s, about two seconds, ending as soon as the file appears.
    for (int i = 0; i < 100 && !QFile::exists(detached); ++i)
        SysProcesses::runAndWait(QStringLiteral("/bin/sleep"), {QStringLiteral("0.02")});
    EXPECT_TRUE(QFile::exists(detached));

    const QString self = SysFiles::programFile();
    const QString name = QFileInfo(self).fileName();
    // The running test program is the one process certain to exist. The check is for at least one
    // because other copies may be running too; the name is also accepted in upper case and as a
    // full path.
    EXPECT_GE(SysProcesses::countInstances(name), 1);
    EXPECT_GE(SysProcesses::countInstances(name.toUpper()), 1);
    EXPECT_GE(SysProcesses::countInstances(self), 1);
    EXPECT_EQ(SysProcesses::countInstances(QStringLiteral("no-such-program-xyz")), 0);
    EXPECT_FALSE(SysProcesses::stopService(QStringLiteral("OTHERPC"), QStringLiteral("x")));
}

TEST_F(Sys, VersionStampsOfFiles) {
    // A program file: anything, then the stamp, then more bytes; the stamp straddles the reader's chunks.
    QByteArray bytes(4 * 1024 * 1024 - 20, '\x7f');
    // The filler before the stamp is 4194304 - 20 = 4194284 bytes, so the stamp begins 20 bytes
    // short of the 4 MiB mark and runs across it. "Comments=a=b" checks that a value keeps its own
    // "=".
    bytes += SysVersions::stampBlock(
        QStringLiteral("FileVersion=7.1.0.0\nProductName=Molvo Pellory\nComments=a=b\n"));
    bytes += QByteArray(100, 'x');
    const QString exe = path(QStringLiteral("MolvoI"));
    writeFile(exe, bytes);

    ExeVersionData data;
    // Filled in beforehand because the stamp has no CompanyName: reading must set the fields it
    // finds and leave the others alone.
    data.CompanyName = QStringLiteral("kept");
    SysVersions::readVersionData(exe, data);
    EXPECT_EQ(data.FileVersion, QLatin1String("7.1.0.0"));
    EXPECT_EQ(data.ProductName, QLatin1String("Molvo Pellory"));
    EXPECT_EQ(data.Comments, QLatin1String("a=b"));
    EXPECT_EQ(data.CompanyName, QLatin1String("kept"));  // absent values stay as passed

    writeFile(path(QStringLiteral("plain")), "no stamp here");
    // A file without a stamp and a file that does not exist end in the same exception type, so
    // callers need one handler.
    EXPECT_THROW(SysVersions::readVersionData(path(QStringLiteral("plain")), data), VersionError);
    EXPECT_THROW(SysVersions::readVersionData(path(QStringLiteral("missing")), data), VersionError);
}

TEST_F(Sys, WorkstationIdentityAndIdleTime) {
    const QString name = SysWorkstation::computerName();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_LE(name.size(), 15);
    EXPECT_EQ(SysWorkstation::computerName(), name);

    SysWorkstation::installIdleTracker();
    QObject target;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // sendEvent delivers the key press before it returns, so no event loop has to run. The tracker
    // must already be installed by then, and the idle time read next is still zero whole seconds.
    QCoreApplication::sendEvent(&target, &press);
    EXPECT_EQ(SysWorkstation::idleSeconds(), 0);

    QStringList opened;
    // The replacement opener records the address instead of launching anything. It holds a
    // reference to the local list, so it is taken out again below before that list goes out of
    // scope.
    SysWorkstation::setDesktopOpener([&](const QString &u) {
        opened << u;
        return true;
    });
    EXPECT_TRUE(SysWorkstation::openWithDesktop(QStringLiteral("https://example.invalid/a")));
    SysWorkstation::setDesktopOpener({});
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.invalid/a")});
    EXPECT_FALSE(WebRemoting::isActive());
}

TEST_F(Sys, ErrorLogLinesCarryTheirTimePrefix) {
    struct Case {
        QDateTime at;
        const char *prefix;
    };
    // The cases sit on the edges of the 12-hour clock: 00:05 is written as 12:05 am, 12:30 stays
    // 12:30 pm and 23:59 becomes 11:59 pm. The day comes before the month, and hours are padded to
    // two digits.
    const Case cases[] = {
        {QDateTime(QDate(2024, 3, 5), QTime(0, 5)), "05/03/24 12:05 am: "},
        {QDateTime(QDate(2024, 3, 5), QTime(9, 7)), "05/03/24 09:07 am: "},
        {QDateTime(QDate(2024, 12, 31), QTime(12, 30)), "31/12/24 12:30 pm: "},
        {QDateTime(QDate(2024, 12, 31), QTime(23, 59)), "31/12/24 11:59 pm: "},
    };
    for (const Case &c : cases) EXPECT_EQ(SysWorkstation::errorLogPrefix(c.at), QLatin1String(c.prefix));

    SysWorkstation::setErrorLogFolder(dir.path());
    SysWorkstation::appendErrorLog(QStringLiteral("first"), cases[0].at);
    // The carriage return and the line feed each become a space, hence the two spaces expected
    // below; an entry therefore always takes one line of the log. The second call appends and does
    // not replace the first entry.
    SysWorkstation::appendErrorLog(QStringLiteral("second\r\nline"), cases[2].at);
    EXPECT_EQ(readAll(path(QStringLiteral("Error.txt"))),
              QByteArray("05/03/24 12:05 am: first\n31/12/24 12:30 pm: second  line\n"));

    SysWorkstation::setErrorLogFolder(path(QStringLiteral("no-such-dir")));
    // The log folder is not created on demand: an entry that cannot be written throws, so it is
    // not lost silently.
    EXPECT_THROW(SysWorkstation::appendErrorLog(QStringLiteral("x")), std::runtime_error);
    SysWorkstation::setErrorLogFolder(QString());
}
