// The program itself, started from a folder of its own with the settings it finds there.
#include "platform/data/DataSet.h"
#include "platform/data/DataSetFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary folder, puts a copy of the built program in its bin folder, may
// write a settings file beside that copy, and calls run(). The checks then read the report lines
// from stderr and the files left on disk, so the test never reaches into the running process.
class ProgramStart : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(dir.filePath(QStringLiteral("bin")));
        QDir().mkpath(dir.filePath(QStringLiteral("home")));
        QDir().mkpath(dir.filePath(QStringLiteral("data")));
        // The program is copied because its settings file is looked for beside it; starting the
        // built file directly would mix the tests with whatever settings lie in the build folder.
        ASSERT_TRUE(QFile::copy(QStringLiteral(MOLVOI_PROGRAM), program()));
        // The owner needs the execute bit, or QProcess could not start the copy.
        QFile::setPermissions(program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString program() const { return dir.filePath(QStringLiteral("bin/MolvoI")); }
    // Must be called before run(). The file is closed, and so flushed, when the helper returns; a
    // failed ASSERT leaves just this helper, not the calling test.
    void settings(const QByteArray &text) {
        QFile f(dir.filePath(QStringLiteral("bin/MOLVOI.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Runs the program until it ends by itself; its report lines on stderr.
    QString run() {
        QProcess p;
        // The inherited environment stays as the base, so library search paths keep working, and
        // insert() replaces single entries.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MOLVO_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
        // Qt's offscreen platform needs no display, which lets the test run on a machine without a
        // screen.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The home folder and the XDG folders all point below the temporary folder. The user's
        // real files stay out of the run, and the default folders land where the first test looks
        // for them.
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("home/.config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));  // its channel
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("home/.local/share")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("home/.cache")));
        p.setProcessEnvironment(env);
        p.start(program(), {});
        // EXPECT is used here because the ASSERT macros need a void function and run() returns the
        // text. After 60 seconds the wait gives up, and the destructor of QProcess kills the
        // process if it is still running.
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        // Read after the process has ended, so the buffered output is complete.
        return QString::fromLocal8Bit(p.readAllStandardError());
    }
    QTemporaryDir dir;
};

}  // namespace

// A new user's first start: nothing to answer before the new-company wizard.
TEST_F(ProgramStart, WithoutSettingsItReachesTheNewCompanyWizard) {
    const QString out = run();
    // One dialog in total, together with the named one below, means that nothing else was opened
    // before or after the wizard.
    EXPECT_EQ(out.count(QLatin1String("dialog:")), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("MolvoI: dialog: TCompanyForm (cancelled)"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QLatin1String("message:"))) << out.toStdString();
    // The default root is the program's own folder below the XDG_DATA_HOME that run() sets.
    const QString root = dir.filePath(QStringLiteral("home/.local/share/MolvoI"));
    QFile ini(dir.filePath(QStringLiteral("bin/MOLVOI.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    // The program wrote this settings file itself, as the test made none; both paths must be
    // stored for the next start to find them.
    EXPECT_TRUE(text.contains(QStringLiteral("SHARE_NAME=") + root + QStringLiteral("/Shared")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("IBDBFILE_PATH=") + root + QStringLiteral("/Data")))
        << text.toStdString();
    for (const char *folder : {"Data", "Shared/Reports", "Shared/System", "Shared/Updates"})
        EXPECT_TRUE(QFileInfo(root + QLatin1Char('/') + QLatin1String(folder)).isDir()) << folder;

    // The next start finds the same settings and again asks nothing before the wizard.
    const QString again = run();
    EXPECT_EQ(again.count(QLatin1String("dialog:")), 1) << again.toStdString();
    EXPECT_FALSE(again.contains(QLatin1String("message:"))) << again.toStdString();
}

TEST_F(ProgramStart, MissingFoldersAreCreatedOnTheWayToTheWizard) {
    // Their parent folder "new" does not exist either, so the whole path has to be created, not
    // just its last step.
    const QString data = dir.filePath(QStringLiteral("new/data"));
    const QString share = dir.filePath(QStringLiteral("new/share"));
    settings("[Settings]\nIBDBFILE_PATH=" + data.toUtf8() + "\nSHARE_NAME=" + share.toUtf8() + "\n");
    const QString out = run();
    // Each folder is offered once (the answer given is the question's default, Yes).
    EXPECT_EQ(out.count(QLatin1String("message: The folder")), 2) << out.toStdString();
    // The same count without the words "The folder" shows that the two questions were the only
    // messages.
    EXPECT_EQ(out.count(QLatin1String("message:")), 2) << out.toStdString();
    EXPECT_EQ(out.count(QLatin1String("dialog:")), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("MolvoI: dialog: TCompanyForm (cancelled)"))) << out.toStdString();
    EXPECT_TRUE(QFileInfo(data).isDir());
    // Creating the shared folder includes its subfolders, although the question names a folder
    // just once.
    EXPECT_TRUE(QFileInfo(share + QStringLiteral("/System")).isDir());
}

TEST_F(ProgramStart, UnusableSharedFolderIsToldAndTheSettingsOpenAgain) {
    // Opening for writing creates an empty file, so the path exists but is no folder, and offering
    // to create it would not help.
    QFile file(dir.filePath(QStringLiteral("a-file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    settings("[Settings]\nIBDBFILE_PATH=" + dir.filePath(QStringLiteral("data")).toUtf8() +
             "\nSHARE_NAME=" + file.fileName().toUtf8() + "\n");
    const QString out = run();
    // The report shows the message's line break as a backslash and an n, which keeps each message
    // on one line of stderr; hence the doubled backslash in the expected text.
    EXPECT_TRUE(out.contains(
        QStringLiteral("MolvoI: message: Molvo cannot access the folder \"%1\" \\nMost common case")
            .arg(file.fileName())))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("MolvoI: dialog: TServerSettingsForm (cancelled)")))
        << out.toStdString();
    // The reopened dialog is cancelled, and that ends the start-up instead of asking again without
    // end.
    EXPECT_TRUE(out.contains(QLatin1String("MolvoI: start-up ended the program")));
}

// Both configured folders exist, so the start gets as far as the company list, and the missing
// CompLib.xml is the reason for the wizard.
TEST_F(ProgramStart, NoCompanyListRunsTheWizardAndEndsWhenItCreatesNone) {
    const QString share = dir.filePath(QStringLiteral("share"));
    QDir().mkpath(share + QStringLiteral("/System"));
    settings("[Settings]\nIBDBFILE_PATH=" + dir.filePath(QStringLiteral("data")).toUtf8() +
             "\nSHARE_NAME=" + share.toUtf8() + "\nDATE_FORMAT=dd/mm/yyyy\nDATE_SEPARATOR=/\n");
    const QString out = run();
    EXPECT_EQ(out.count(QLatin1String("dialog:")), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("MolvoI: dialog: TCompanyForm (cancelled)"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("MolvoI: start-up ended the program"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QLatin1String("main window shown")));
    // A cancelled wizard must leave no empty list behind, so the next start meets the same
    // situation.
    EXPECT_FALSE(QFile::exists(share + QStringLiteral("/System/CompLib.xml")));
}

TEST_F(ProgramStart, GoodSettingsReachTheSignIn) {
    const QString share = dir.filePath(QStringLiteral("share"));
    // System and Updates are both made beforehand: the first holds the company list, the second
    // receives the published program file.
    QDir().mkpath(share + QStringLiteral("/System"));
    QDir().mkpath(share + QStringLiteral("/Updates"));
    DataSet list;
    FieldDef code, name;
    code.name = QStringLiteral("COMPANY_CODE");
    code.size = 5;
    name.name = QStringLiteral("COMPANY_NAME");
    name.size = 45;
    // The order of the definitions is the order of the values in AppendRecord, code first and name
    // second. They have to be in place before CreateDataSet builds the record layout.
    list.FieldDefs() = {code, name};
    list.CreateDataSet();
    list.AppendRecord({QStringLiteral("ABC"), QStringLiteral("Abc Trading")});
    // One company is enough to get past the wizard, so the next dialog is the sign-in.
    DataSetFile::save(list, share + QStringLiteral("/System/CompLib.xml"));
    settings("[Settings]\nIBDBFILE_PATH=" + dir.filePath(QStringLiteral("data")).toUtf8() +
             "\nSHARE_NAME=" + share.toUtf8() + "\nDATE_FORMAT=dd/mm/yyyy\nDATE_SEPARATOR=/\n");

    const QString out = run();
    EXPECT_TRUE(out.contains(QLatin1String("MolvoI: main window shown, sign-in next"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QLatin1String("message:"))) << out.toStdString();
    // The sign-in dialog is the one dialog; cancelled, it ends the program without a session.
    EXPECT_EQ(out.count(QLatin1String("dialog:")), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("MolvoI: dialog: TPasswordForm (cancelled)")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("MolvoI: ended without a session"))) << out.toStdString();
    // The workstation published its program file to the shared Updates folder on the way.
    EXPECT_TRUE(QFile::exists(share + QStringLiteral("/Updates/MolvoI")));
}
