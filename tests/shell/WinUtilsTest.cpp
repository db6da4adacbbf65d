/*
 * Checks the shell's helper functions for versions, release notes, opening files and addresses,
 * key presses, idle time and the error log. Several of these work through process-wide settings,
 * such as the current program code, the desktop opener and the error log folder. A test therefore
 * swaps in its own value, calls the helper, compares what was recorded or written, and sets the
 * value back so that later tests do not see it. Functions that fill a string passed by reference
 * are called with old text in it, to show whether they overwrite it or leave it alone.
 */
#include "platform/sys/Workstation.h"
#include "platform/ui/MessageDlg.h"
#include "shell/WinUtils.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

TEST(WinUtils, CompareProgramVersionsFieldByField) {
    struct Case {
        const char *a, *b;
        int result;
    };
    const Case cases[] = {
        {"7.1.0.0", "7.0.9.9", 1},  {"7.2.0.0", "7.1.0.0", 1},  {"7.0.1.5", "7.0.1.9", 0},
        {"7.0.9.9", "7.1.0.0", -1}, {"7.10.0.0", "7.9.0.0", 1},  // text order would say older
        {"10.0.0.0", "9.9.9.9", 1}, {"1.0.0", "1.0.0.7", 0},
    };
    for (const Case &c : cases) {
        const auto r = CompareProgramVersions(QLatin1String(c.a), QLatin1String(c.b));
        ASSERT_TRUE(r.has_value()) << c.a << " " << c.b;
        EXPECT_EQ(*r, c.result) << c.a << " vs " << c.b;
    }
    // Fewer than three fields, or a field that is not a number, gives no value at all, which a
    // caller must tell apart from 0 for equal.
    for (const char *bad : {"", "7", "7.1", "7.x.0.0", "beta"})
        EXPECT_FALSE(CompareProgramVersions(QLatin1String(bad), QStringLiteral("7.0.0.0")).has_value())
            << bad;
}

TEST(WinUtils, ReleaseNotesByEdition) {
    struct Case {
        const char *edition, *file;
    };
    const Case cases[] = {
        {"MOLVOI", "Molvo Pellory Release Notes.rtf"},    {"MOLVOIS", "Molvo Pellory Release Notes.rtf"},
        {"MOLVOSDS", "Molvo Shipping Release Notes.rtf"}, {"MOLVORP", "Molvo Realestate Release Notes.rtf"},
        {"MOLVOA", "Molvo Accounts Release Notes.rtf"},   {"OTHER", ""}};
    const QString saved = CurrentProgCode;
    for (const Case &c : cases) {
        CurrentProgCode = QLatin1String(c.edition);
        // The old text must be replaced even for an unknown edition, which gives an empty name.
        QString name = QStringLiteral("stale");
        GetReleaseNotesFileName(name);
        EXPECT_EQ(name, QLatin1String(c.file)) << c.edition;
    }
    CurrentProgCode = saved;
}

TEST(WinUtils, OpenUrlReplacesQuotes) {
    QStringList opened;
    // Records what would be opened and reports success, so the test starts no browser or viewer.
    SysWorkstation::setDesktopOpener([&](const QString &u) {
        opened << u;
        return true;
    });
    EXPECT_TRUE(OpenUrl(QStringLiteral("https://maps.example/?q=\"Main St\"")));
    EXPECT_TRUE(ShellOpenFile(QStringLiteral("/tmp/Report.pdf")));
    SysWorkstation::setDesktopOpener({});
    // Only the quotes are encoded, as %22; the space in the address stays as it is, and a file
    // path passes through unchanged.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("https://maps.example/?q=%22Main St%22"),
                                   QStringLiteral("/tmp/Report.pdf")}));
}

// A file just written is opened where the desktop has a program for it; where it has none the user is told
// where the file went (it said nothing).
TEST(WinUtils, ASavedFileNoProgramOpensIsToldWhereItIs) {
    for (const bool viewer : {true, false}) {
        SysWorkstation::setDesktopOpener([viewer](const QString &) { return viewer; });
        // Answers message boxes and keeps their texts, so the test does not stop at a dialog. With
        // a viewer present the list must stay empty.
        ScopedMessageAnswerer messages;
        OpenSavedFile(QStringLiteral("/tmp/out/Invoice 12.pdf"));
        EXPECT_EQ(messages.texts(),
                  viewer ? QStringList()
                         : QStringList{QStringLiteral("No program on this computer opens the file. It was "
                                                      "saved as /tmp/out/Invoice 12.pdf.")});
    }
    SysWorkstation::setDesktopOpener({});
}

TEST(WinUtils, VersionsAndTempFolder) {
    QString v = QStringLiteral("kept");
    QCoreApplication::setApplicationVersion(QString());
    GetExeVersion(v);
    EXPECT_EQ(v, QLatin1String("kept"));  // no version: unchanged
    QCoreApplication::setApplicationVersion(QStringLiteral("7.0.3.12"));
    GetExeVersion(v);
    EXPECT_EQ(v, QLatin1String("7.0.3.12"));

    TEXEVersionData data;
    // A file that does not exist raises an error here, unlike a missing application version above,
    // which passes silently.
    EXPECT_THROW(GetExeVersionData(QStringLiteral("/no/such/file"), data), MolvoError);
    QString temp;
    GetTempFolder(temp);
    EXPECT_TRUE(temp.endsWith(QLatin1Char('/')));
}

TEST(WinUtils, KeyPressReachesTheFocusedControlAndResetsIdleTime) {
    SysWorkstation::installIdleTracker();
    QLineEdit edit;
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    // The key goes to whichever control has the focus, so the window must be shown and active
    // first. Focus is set again after the window is made active, as the earlier request may have
    // come too soon.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    QApplication::setActiveWindow(&edit);
    edit.setFocus();
    QSignalSpy returned(&edit, &QLineEdit::returnPressed);
    SimulateKeyPress(13, 28);
    EXPECT_EQ(returned.count(), 1);
    // The simulated key counts as user activity, so the idle time starts again from 0.
    EXPECT_EQ(GetIdleSeconds(), 0);
}

TEST(WinUtils, ErrorLogIntoTheConfiguredFolder) {
    QTemporaryDir dir;
    SysWorkstation::setErrorLogFolder(dir.path());
    AppendErrorLog(QStringLiteral("Access violation"));
    QFile f(dir.filePath(QStringLiteral("Error.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString line = QString::fromUtf8(f.readAll());
    // The pattern covers the whole file, so exactly one line is expected: date, 12-hour time with
    // am or pm, the message and a line end.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d (am|pm): Access violation\n$"))
            .match(line)
            .hasMatch())
        << line.toStdString();
    // The log folder is not created when it is missing; the write fails with an exception that the
    // caller must be ready for.
    SysWorkstation::setErrorLogFolder(dir.filePath(QStringLiteral("missing")));
    EXPECT_THROW(AppendErrorLog(QStringLiteral("x")), EInOutError);
    SysWorkstation::setErrorLogFolder(QString());
}
