/*
 * Runs the start-up steps inside the test process, on temporary folders and with a StartupContext
 * whose program starter and company wizard are replaced by recording functions.
 * LoadStartupSettings is the path under test: it reads or asks for the settings, checks the
 * folders, compares the running program with the shared one, and loads the company list or runs
 * the wizard. Dialogs and messages are answered by scoped answerers, which must exist before the
 * call that opens them. Results are read from globals, from the settings file and from the shared
 * folder. The terminate request is global too, so it is reset around each fixture test and between
 * several starts in one test.
 */
#include "platform/data/DataSet.h"
#include "platform/data/DataSetFile.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/UpdateInfo.h"
#include "platform/sys/UserSettings.h"
#include "platform/sys/Versions.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "shell/ServerSettings.h"
#include "shell/StartupSettings.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/SessionState.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Creates missing parent folders and replaces the old content as a whole. A failed ASSERT ends
// this helper and marks the test as failed, but the test itself runs on.
void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Makes the file look two days old.
void age(const QString &path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The file has to be open for its time to be set. Two days is far enough from a file written
    // just now that coarse file times cannot make the two look equal.
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
}

// A file that cannot be opened gives an empty array, just like an empty file, so comparing two
// missing files would pass; one side should be known to have content.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A program folder, a shared folder with System and Updates, and a settings store of their own.
class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        // The request is a global that an earlier test in the same process may have left set.
        ResetTerminateRequest();
        // Settings kept per user go to a file of this test, so neither the real store nor another
        // test is touched.
        UserSettings::setFilePath(dir.filePath(QStringLiteral("user.ini")));
        programFolder = dir.filePath(QStringLiteral("bin"));
        share = dir.filePath(QStringLiteral("share"));
        QDir().mkpath(share + QStringLiteral("/System"));
        QDir().mkpath(share + QStringLiteral("/Updates"));
        context.programFolder = programFolder;
        context.programFile = programFolder + QStringLiteral("/MolvoI");
        context.settingsFile = programFolder + QStringLiteral("/MOLVOI.ini");
        // The same version as in the stamp of the program file written below. The comparison uses
        // this value, not the stamp, so a test can change the running version by this field alone.
        context.runningVersion = QStringLiteral("7.0.9.9");
        context.userDataFolder = dir.filePath(QStringLiteral("userdata"));
        // The context keeps the address of the member, and the functions below capture this, so
        // the context must not outlive the fixture.
        context.companyList = &companies;
        // Records the program and its arguments as one list and reports success, so no updater is
        // really started.
        context.startProgram = [this](const QString &program, const QStringList &args) {
            started.append(QStringList{program} + args);
            return true;
        };
        context.newCompanyWizard = [this] {  // a created company is in the list, as the wizard saves it
            ++wizardRuns;
            if (wizardCreates)
                writeCompanyList(1);
            return wizardCreates;
        };
        // Stands for the installed program: a version block alone is enough to be published and
        // compared, as it is never run here.
        writeFile(context.programFile, SysVersions::stampBlock(QStringLiteral("FileVersion=7.0.9.9\n")));
        // One company is the starting point, so the wizard stays away unless a test removes or
        // replaces the list.
        writeCompanyList(1);
    }
    void TearDown() override { ResetTerminateRequest(); }

    void writeSettings(const QByteArray &text) { writeFile(context.settingsFile, text); }
    // Existing folders and a complete set of keys: neither a dialog nor a message is expected with
    // these.
    void goodSettings() {
        QDir().mkpath(dir.filePath(QStringLiteral("data")));
        writeSettings("[Settings]\nIBDBFILE_PATH=" + dir.filePath(QStringLiteral("data")).toUtf8() +
                      "\nSHARE_NAME=" + share.toUtf8() + "\nDATE_FORMAT=dd/mm/yyyy\nDATE_SEPARATOR=/\n");
    }
    // Zero rows still write a valid list with its two fields, which is a different case from
    // having no file. With one row the code is "C0" and the name "Company 0".
    void writeCompanyList(int rows) {
        DataSet list;
        FieldDef code, name;
        code.name = QStringLiteral("COMPANY_CODE");
        code.size = 5;
        name.name = QStringLiteral("COMPANY_NAME");
        name.size = 45;
        list.FieldDefs() = {code, name};
        list.CreateDataSet();
        for (int i = 0; i < rows; ++i)
            list.AppendRecord({QStringLiteral("C%1").arg(i), QStringLiteral("Company %1").arg(i)});
        DataSetFile::save(list, share + QStringLiteral("/System/CompLib.xml"));
    }
    // Opens the file anew on each call, so it shows what was really saved and not what a still
    // open IniFile holds in memory.
    QString setting(const QString &key) const {
        return IniFile(context.settingsFile).readString(QStringLiteral("Settings"), key);
    }
    void stampShared(const char *version) {
        writeFile(share + QStringLiteral("/Updates/MolvoI"),
                  SysVersions::stampBlock(QStringLiteral("FileVersion=%1\n").arg(QLatin1String(version))));
    }

    QTemporaryDir dir;
    QString programFolder, share;
    StartupContext context;
    DataSet companies;
    QList<QStringList> started;
    int wizardRuns = 0;
    // Decides what the replaced wizard does: when true it saves a list of one company and reports
    // success, when false it behaves like a cancelled wizard.
    bool wizardCreates = false;
};

}  // namespace

TEST_F(Startup, EmptySettingsFileAsksForTheServerSettingsAndWritesThem) {
    // The file exists but has no keys. That leads to the dialog, whereas a start with no file at
    // all takes default folders.
    writeSettings("[Settings]\n");
    ScopedDialogAnswerer answer(QStringLiteral("TServerSettingsForm"), [&](QDialog &d) {
        auto &form = static_cast<TServerSettingsForm &>(d);
        EXPECT_TRUE(form.edtServer->text().isEmpty());
        EXPECT_TRUE(form.edtDatabasePath->text().isEmpty());
        // The spaces are trimmed and the server is joined to the path with a colon, which gives
        // "dbhost:/srv/molvo/data".
        form.edtServer->setText(QStringLiteral("  dbhost "));
        form.edtDatabasePath->setText(QStringLiteral("/srv/molvo/data"));
        form.edtSharedPath->setText(share + QStringLiteral("/"));
        form.cmbDateFormat->setCurrentText(QStringLiteral("dd-mm-yyyy"));
        form.btnOk->click();
        // The click on OK has set the result by now; returning it hands the dialog's own outcome
        // to the code that opened it.
        return form.result();
    });
    ASSERT_TRUE(LoadStartupSettings(context));
    EXPECT_EQ(answer.count(), 1);
    EXPECT_FALSE(TerminateRequested());

    EXPECT_EQ(DatabaseLocation, QLatin1String("dbhost:/srv/molvo/data"));
    EXPECT_EQ(SharedFolder, share);  // the trailing separator goes
    // The system and report folders are derived from the shared folder after its trailing
    // separator is gone; otherwise they would hold a double slash.
    EXPECT_EQ(SystemFolder, share + QStringLiteral("/System"));
    EXPECT_EQ(ReportsFolder, share + QStringLiteral("/Reports"));
    EXPECT_EQ(IVReportsFolder, share + QStringLiteral("/Reports/IV"));
    EXPECT_EQ(DateSeparator, QLatin1Char('-'));
    struct Row {
        const char *key, *value;
    };
    // The last two keys were not entered in the dialog: the location gets its default of 1, and
    // confirming the dialog allows changing the company.
    for (const Row &r : {Row{"Version", "7.0.9.9"}, Row{"IBDBFILE_PATH", "dbhost:/srv/molvo/data"},
                         Row{"DATE_FORMAT", "dd-mm-yyyy"}, Row{"DATE_SEPARATOR", "-"},
                         Row{"LOCATION_ID", "1"}, Row{"CHANGE_COMPANY", "YES"}})
        EXPECT_EQ(setting(QLatin1String(r.key)), QLatin1String(r.value)) << r.key;
    EXPECT_EQ(setting(QStringLiteral("SHARE_NAME")), share);
}

TEST_F(Startup, DateSeparatorFollowsTheChosenFormat) {
    struct Case {
        const char *format;
        char separator;
    };
    // The last case has one-letter and two-letter parts and capitals, so the separator cannot be
    // taken from a fixed position.
    for (const Case &c :
         {Case{"dd-mm-yyyy", '-'}, Case{"dd.mm.yyyy", '.'}, Case{"dd/mm/yyyy", '/'}, Case{"d/MM/yy", '/'}})
        EXPECT_EQ(DateSeparatorOf(QLatin1String(c.format)), QLatin1Char(c.separator)) << c.format;
}

TEST_F(Startup, CancelledServerSettingsEndsTheProgramSilently) {
    writeSettings("[Settings]\nSHARE_NAME=" + share.toUtf8() + "\n");  // no database path
    ScopedMessageAnswerer messages;
    ScopedDialogAnswerer answer(QStringLiteral("TServerSettingsForm"), [](QDialog &d) {
        static_cast<TServerSettingsForm &>(d).btnCancel->click();
        return d.result();
    });
    // The exception leaves the start-up without a message, and the terminate request tells the
    // rest of the program to end; both are needed.
    EXPECT_THROW(LoadStartupSettings(context), SilentAbort);
    EXPECT_TRUE(TerminateRequested());
    EXPECT_TRUE(messages.messages().isEmpty());
    // What was read and defaulted before the dialog stays; nothing of the dialog is written.
    EXPECT_EQ(setting(QStringLiteral("Version")), QLatin1String("7.0.9.9"));
    // The version and the date format are filled in before the dialog opens, so they survive the
    // cancel. The database path and CHANGE_COMPANY are written after it is confirmed, so they must
    // be absent.
    EXPECT_FALSE(setting(QStringLiteral("DATE_FORMAT")).isEmpty());
    EXPECT_TRUE(setting(QStringLiteral("IBDBFILE_PATH")).isEmpty());
    EXPECT_TRUE(setting(QStringLiteral("CHANGE_COMPANY")).isEmpty());
}

TEST_F(Startup, FirstStartKeepsEverythingBelowTheUserDataFolder) {
    ScopedMessageAnswerer messages;
    // No settings file was written in this test, which is what makes it a first start.
    EXPECT_FALSE(LoadStartupSettings(context));  // the wizard was reached and created no company
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    const QString data = context.userDataFolder + QStringLiteral("/Data");
    const QString shared = context.userDataFolder + QStringLiteral("/Shared");
    EXPECT_EQ(DatabaseLocation, data);
    EXPECT_EQ(SharedFolder, shared);
    for (const QString &folder : {data, shared + QStringLiteral("/Reports"),
                                  shared + QStringLiteral("/System"), shared + QStringLiteral("/Updates")})
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    EXPECT_EQ(setting(QStringLiteral("IBDBFILE_PATH")), data);
    EXPECT_EQ(setting(QStringLiteral("SHARE_NAME")), shared);
    EXPECT_EQ(setting(QStringLiteral("CHANGE_COMPANY")), QLatin1String("YES"));
    EXPECT_FALSE(setting(QStringLiteral("DATE_FORMAT")).isEmpty());
    EXPECT_EQ(wizardRuns, 1);  // no company list below the new shared folder yet

    // The server-settings dialog of the sign-in shows what the first start wrote.
    ScopedDialogAnswerer look(QStringLiteral("TServerSettingsForm"), [&](QDialog &d) {
        auto &form = static_cast<TServerSettingsForm &>(d);
        EXPECT_EQ(form.edtDatabasePath->text(), data);
        EXPECT_EQ(form.edtSharedPath->text(), shared);
        // Looking is enough here; the rejected result makes ChangeServerSettings return false and
        // write nothing.
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(ChangeServerSettings(context));
    EXPECT_EQ(look.count(), 1);
}

// A configured folder that is missing is offered to be created; one that cannot be used is told and the
// server-settings dialog comes again, so a wrong setting never ends every later start the same way.
TEST_F(Startup, MissingOrUnusableFolders) {
    const QString gone = dir.filePath(QStringLiteral("gone"));
    const QString aFile = dir.filePath(QStringLiteral("a-file"));
    writeFile(aFile, "not a folder");
    struct Case {
        const char *name;
        QString databaseFolder, sharedFolder;
        QList<int> answers;  // to the messages, in order
        QStringList shown;   // the messages' beginnings
        bool dialog;         // the server-settings dialog opened again (and was cancelled)
    };
    // The beginnings are enough to tell the two messages apart: 30 characters of the question, 40
    // of the refusal. The rest of the wording is free to change.
    const QString create = CreateFolderQuestion(gone).left(30);
    // The same text is expected for a data folder that cannot be used, so both of the last two
    // cases share it.
    const QString denied = SharedFolderMessage(aFile).left(40);
    const QList<Case> cases = {
        {"missing shared folder, created",
         dir.filePath(QStringLiteral("data")),
         gone,
         {mrYes},
         {create},
         false},
        {"missing data folder, created", gone, share, {mrYes}, {create}, false},
        {"missing shared folder, declined",
         dir.filePath(QStringLiteral("data")),
         gone,
         {mrNo},
         {create},
         true},
        {"shared folder is a file", dir.filePath(QStringLiteral("data")), aFile, {}, {denied}, true},
        {"data folder is a file", aFile, share, {}, {denied}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so what an earlier one created or requested has to be
        // undone first; otherwise the folder would no longer be missing in the second case.
        QDir(gone).removeRecursively();
        ResetTerminateRequest();
        QDir().mkpath(dir.filePath(QStringLiteral("data")));
        writeSettings("[Settings]\nIBDBFILE_PATH=" + c.databaseFolder.toUtf8() + "\nSHARE_NAME=" +
                      c.sharedFolder.toUtf8() + "\nDATE_FORMAT=dd/mm/yyyy\nDATE_SEPARATOR=/\n");
        // The answers are used up in order. A case without answers still collects its message,
        // which is compared at the end.
        ScopedMessageAnswerer messages(c.answers);
        ScopedDialogAnswerer cancel(QStringLiteral("TServerSettingsForm"), [](QDialog &d) {
            static_cast<TServerSettingsForm &>(d).btnCancel->click();
            return d.result();
        });
        // The counter runs on across the cases, so each one is measured against its own starting
        // value.
        const int wizardBefore = wizardRuns;
        if (c.dialog) {
            EXPECT_THROW(LoadStartupSettings(context), SilentAbort);
            EXPECT_TRUE(TerminateRequested());
            EXPECT_EQ(cancel.count(), 1);
            EXPECT_EQ(wizardRuns, wizardBefore);
            // After a declined question the folder must not appear through the back door, by
            // publishing the program into it.
            EXPECT_FALSE(QFile::exists(gone + QStringLiteral("/Updates/MolvoI")));
        } else {
            // A new shared folder has no company list yet: the wizard runs (and here creates none).
            const bool newShare = c.sharedFolder == gone;
            // With the new shared folder the wizard creates nothing and the result is false. With
            // just the data folder missing, the list in the old shared folder is found and the
            // result is true.
            EXPECT_EQ(LoadStartupSettings(context), !newShare);
            EXPECT_EQ(wizardRuns, wizardBefore + (newShare ? 1 : 0));
            EXPECT_EQ(cancel.count(), 0);
            EXPECT_TRUE(QFileInfo(gone).isDir());
            if (newShare) {
                for (const char *below : {"Reports", "System", "Updates"})
                    EXPECT_TRUE(QFileInfo(gone + QLatin1Char('/') + QLatin1String(below)).isDir()) << below;
            }
        }
        QStringList shown;
        // Each text is cut to the length of the expected beginning before comparing. Were nothing
        // expected, value(0) would be an empty string and every text would be cut to nothing, but
        // the number of entries would still show an unexpected message.
        for (const QString &text : messages.texts()) shown << text.left(c.shown.value(0).size());
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(Startup, GoodSettingsKeepValuesAndReadTheLastCompany) {
    goodSettings();
    IniFile ini(context.settingsFile);
    ini.writeString(QStringLiteral("Settings"), QStringLiteral("LOCATION_ID"), QStringLiteral("3"));
    ini.writeString(QStringLiteral("Settings"), QStringLiteral("CHANGE_COMPANY"), QStringLiteral("NO"));
    ini.writeString(QStringLiteral("Settings"), QStringLiteral("InvDetails"), QStringLiteral("Y"));
    ini.writeString(QStringLiteral("Settings"), QStringLiteral("Version"), QStringLiteral("6.0.0.0"));
    // The start reads the file from disk, so the changed values have to be saved before it is
    // called.
    ASSERT_TRUE(ini.save());
    // "C0" is the code of the one company in the list, and the start is expected to take it up as
    // the current company.
    WriteLocalSetting(QStringLiteral("Company"), QStringLiteral("C0"));

    ASSERT_TRUE(LoadStartupSettings(context));
    EXPECT_EQ(DefaultLocationID, QLatin1String("3"));
    EXPECT_FALSE(CanChangeCompany);
    EXPECT_EQ(InvDetEntry, QLatin1String("Y"));
    // The global keeps the version found in the file, while the file itself already gets the
    // running one. Code that runs later can still tell which version was used last.
    EXPECT_EQ(SettingsVersion, QLatin1String("6.0.0.0"));
    EXPECT_EQ(setting(QStringLiteral("Version")), QLatin1String("7.0.9.9"));
    EXPECT_EQ(setting(QStringLiteral("CHANGE_COMPANY")), QLatin1String("NO"));  // only the dialog writes it
    EXPECT_EQ(CurrentCompCode, QLatin1String("C0"));
    EXPECT_EQ(companies.RecordCount(), 1);
    EXPECT_EQ(wizardRuns, 0);
    EXPECT_TRUE(TempFolder.endsWith(QLatin1Char('/')));
    // No program file was in Updates: this one is published there, and no updater starts.
    EXPECT_EQ(readFile(share + QStringLiteral("/Updates/MolvoI")), readFile(context.programFile));
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(Startup, NewerSharedProgramStartsTheUpdater) {
    goodSettings();
    stampShared("7.1.0.0");  // 7.1.0.0 against the running 7.0.9.9
    writeFile(share + QStringLiteral("/Updates/MolvoUpdate"), "updater");
    writeFile(programFolder + QStringLiteral("/MolvoUpdate"), "local updater");
    // A shared file that its update information does not describe is not handed to the updater.
    const QString shared = share + QStringLiteral("/Updates/MolvoI");
    QString error;
    // First no information at all, then information with a checksum that does not fit. Both times
    // the start succeeds with the older program and neither an updater nor a terminate request
    // follows.
    for (const bool withInformation : {false, true}) {
        QFile::remove(SysUpdateInfo::infoFileOf(shared));
        if (withInformation) {  // the checksum of other bytes
            ASSERT_TRUE(SysUpdateInfo::describe(shared, QStringLiteral("7.1.0.0"),
                                                QCryptographicHash::hash("other", QCryptographicHash::Sha256),
                                                error));
        }
        EXPECT_TRUE(LoadStartupSettings(context));
        EXPECT_TRUE(started.isEmpty()) << withInformation;
        EXPECT_FALSE(TerminateRequested());
    }
    // Now the information fits the shared file, and this alone turns the same start into an
    // update.
    ASSERT_TRUE(SysUpdateInfo::describe(shared, QStringLiteral("7.1.0.0"), {}, error));
    EXPECT_TRUE(LoadStartupSettings(context));  // the remaining steps still run
    // ASSERT, because first() must not be called on an empty list.
    ASSERT_EQ(started.size(), 1);
    // The shared updater is preferred although the program folder has one too. It gets the new
    // file and also the target folder with a trailing slash, since it does not lie in that folder
    // itself.
    EXPECT_EQ(started.first(),
              (QStringList{share + QStringLiteral("/Updates/MolvoUpdate"), QStringLiteral("2"),
                           share + QStringLiteral("/Updates/MolvoI"), programFolder + QStringLiteral("/")}));
    EXPECT_TRUE(TerminateRequested());

    // Without the shared updater, the program folder's updater gets the new file only.
    started.clear();
    // The previous start asked to terminate; without the reset the last check of the next part
    // would see the old request.
    ResetTerminateRequest();
    QFile::remove(share + QStringLiteral("/Updates/MolvoUpdate"));
    EXPECT_TRUE(LoadStartupSettings(context));
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started.first(), (QStringList{programFolder + QStringLiteral("/MolvoUpdate"),
                                            QStringLiteral("2"), share + QStringLiteral("/Updates/MolvoI")}));

    // No updater at all, or one that does not start: start-up goes on with the older program.
    started.clear();
    ResetTerminateRequest();
    QFile::remove(programFolder + QStringLiteral("/MolvoUpdate"));
    EXPECT_TRUE(LoadStartupSettings(context));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_FALSE(TerminateRequested());
}

TEST_F(Startup, NewerRunningProgramPublishesItself) {
    goodSettings();
    // Just the context is changed; the stamp in the program file still says 7.0.9.9.
    context.runningVersion = QStringLiteral("7.2.0.0");
    stampShared("7.1.0.0");
    writeFile(programFolder + QStringLiteral("/Upgrade.cds"), "scripts");
    writeFile(programFolder + QStringLiteral("/fbclient.dll"), "new client");
    writeFile(share + QStringLiteral("/Updates/fbclient.dll"), "old client");
    // Aged after it was written, as writing sets the time to now. The local library is then the
    // newer one and has to replace the shared one.
    age(share + QStringLiteral("/Updates/fbclient.dll"));
    writeFile(programFolder + QStringLiteral("/MolvoSkin.skinres"), "local skin");
    writeFile(share + QStringLiteral("/Updates/MolvoSkin.skinres"), "newer shared skin");
    // The other way round: here the local file is the older one, so the shared skin must stay as
    // it is.
    age(programFolder + QStringLiteral("/MolvoSkin.skinres"));
    writeFile(programFolder + QStringLiteral("/Molvo Pellory Release Notes.rtf"), "notes");

    ASSERT_TRUE(LoadStartupSettings(context));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(readFile(share + QStringLiteral("/Updates/MolvoI")), readFile(context.programFile));
    // Published with the information the other workstations' updaters check.
    UpdateInfoValues info;
    QString reason;
    EXPECT_TRUE(SysUpdateInfo::verify(share + QStringLiteral("/Updates/MolvoI"), info, reason))
        << reason.toStdString();
    EXPECT_EQ(info.Version, QStringLiteral("7.2.0.0"));
    EXPECT_EQ(readFile(share + QStringLiteral("/Updates/Upgrade.cds")), QByteArray("scripts"));
    EXPECT_FALSE(QFile::exists(programFolder + QStringLiteral("/Upgrade.cds")));  // moved
    EXPECT_EQ(readFile(share + QStringLiteral("/Updates/fbclient.dll")), QByteArray("new client"));
    EXPECT_EQ(readFile(share + QStringLiteral("/Updates/MolvoSkin.skinres")),
              QByteArray("newer shared skin"));
    EXPECT_EQ(readFile(share + QStringLiteral("/Updates/Molvo Pellory Release Notes.rtf")),
              QByteArray("notes"));
    // Like the upgrade scripts, the notes are moved and not copied; the library above is replaced
    // in the shared folder by its date.
    EXPECT_FALSE(QFile::exists(programFolder + QStringLiteral("/Molvo Pellory Release Notes.rtf")));
}

TEST_F(Startup, VersionsEqualInTheirFirstFieldsChangeNothing) {
    goodSettings();
    context.runningVersion = QStringLiteral("7.0.1.9");
    stampShared("7.0.1.5");
    const QByteArray shared = readFile(share + QStringLiteral("/Updates/MolvoI"));
    ASSERT_TRUE(LoadStartupSettings(context));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(readFile(share + QStringLiteral("/Updates/MolvoI")), shared);

    // A shared file with no version to compare is left alone as well.
    writeFile(share + QStringLiteral("/Updates/MolvoI"), "no stamp");
    ASSERT_TRUE(LoadStartupSettings(context));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(readFile(share + QStringLiteral("/Updates/MolvoI")), QByteArray("no stamp"));
}

TEST_F(Startup, NoCompanyRunsTheWizard) {
    goodSettings();
    // The list is valid but has no rows, which has to lead to the wizard just as a missing file
    // does.
    writeCompanyList(0);
    EXPECT_FALSE(LoadStartupSettings(context));  // an empty list, the wizard creates nothing
    EXPECT_EQ(wizardRuns, 1);
    // Without a company there is nothing to sign in to, so the false result comes with a request
    // to end the program.
    EXPECT_TRUE(TerminateRequested());

    ResetTerminateRequest();
    QFile::remove(share + QStringLiteral("/System/CompLib.xml"));
    // From here on the replaced wizard saves a list with one company, which the start must read
    // again after the wizard returns.
    wizardCreates = true;
    EXPECT_TRUE(LoadStartupSettings(context));  // no list at all, a company created
    EXPECT_EQ(wizardRuns, 2);
    EXPECT_FALSE(TerminateRequested());
    EXPECT_EQ(companies.RecordCount(), 1);  // the main window's list shows the new company
}

TEST_F(Startup, DamagedCompanyListIsReportedNotReplaced) {
    goodSettings();
    writeFile(share + QStringLiteral("/System/CompLib.xml"), "MVDS1 but not really");
    ScopedMessageAnswerer messages;
    // An unreadable list is not the same as an empty one. Running the wizard here could overwrite
    // the data of existing companies, so the start stops with one error message and leaves the
    // bytes untouched.
    EXPECT_FALSE(LoadStartupSettings(context));
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().first().type, mtError);
    EXPECT_EQ(wizardRuns, 0);
    EXPECT_EQ(readFile(share + QStringLiteral("/System/CompLib.xml")), QByteArray("MVDS1 but not really"));
}

TEST_F(Startup, SettingsChangedFromTheSignInAreWrittenAndCancelKeepsThem) {
    // The location holds a slash in its server part and a colon before the path. LOCATION_ID and
    // CHANGE_COMPANY differ from the defaults 1 and YES, so an unwanted reset would show.
    writeSettings("[Settings]\nIBDBFILE_PATH=oldhost/3051:/srv/old\nSHARE_NAME=" + share.toUtf8() +
                  "\nDATE_FORMAT=dd/mm/yyyy\nDATE_SEPARATOR=/\nLOCATION_ID=4\nCHANGE_COMPANY=NO\n");
    ScopedDialogAnswerer cancel(QStringLiteral("TServerSettingsForm"), [](QDialog &d) {
        auto &form = static_cast<TServerSettingsForm &>(d);
        EXPECT_EQ(form.edtServer->text(),
                  QStringLiteral("oldhost/3051"));  // the location split for the dialog
        EXPECT_EQ(form.edtDatabasePath->text(), QStringLiteral("/srv/old"));
        form.btnCancel->click();
        return form.result();
    });
    // Unlike at start-up, a cancel gives a plain false and no SilentAbort, since the settings in
    // use are still good.
    EXPECT_FALSE(ChangeServerSettings(context));
    EXPECT_FALSE(TerminateRequested());  // cancelled here, the program goes on
    EXPECT_EQ(setting(QStringLiteral("IBDBFILE_PATH")), QStringLiteral("oldhost/3051:/srv/old"));
    EXPECT_EQ(setting(QStringLiteral("CHANGE_COMPANY")), QStringLiteral("NO"));

    // Created while the first answerer is still in scope; the newer one has to answer, or the
    // change below would be cancelled.
    ScopedDialogAnswerer change(QStringLiteral("TServerSettingsForm"), [this](QDialog &d) {
        auto &form = static_cast<TServerSettingsForm &>(d);
        // Without a server the location is the path alone, with no colon in front.
        form.edtServer->clear();
        form.edtDatabasePath->setText(dir.filePath(QStringLiteral("data2")));
        form.edtSharedPath->setText(share);
        form.cmbDateFormat->setCurrentText(QStringLiteral("dd.mm.yyyy"));
        form.btnOk->click();
        return form.result();
    });
    ASSERT_TRUE(ChangeServerSettings(context));
    EXPECT_EQ(DatabaseLocation, dir.filePath(QStringLiteral("data2")));
    EXPECT_EQ(DateSeparator, QLatin1Char('.'));
    // Confirming the dialog turns NO into YES, while the location 4, which the dialog does not
    // offer, is kept.
    EXPECT_TRUE(CanChangeCompany);
    struct Row {
        const char *key;
        QString value;
    };
    for (const Row &r :
         {Row{"IBDBFILE_PATH", dir.filePath(QStringLiteral("data2"))}, Row{"SHARE_NAME", share},
          Row{"DATE_FORMAT", QStringLiteral("dd.mm.yyyy")}, Row{"DATE_SEPARATOR", QStringLiteral(".")},
          Row{"LOCATION_ID", QStringLiteral("4")}, Row{"CHANGE_COMPANY", QStringLiteral("YES")}})
        EXPECT_EQ(setting(QLatin1String(r.key)), r.value) << r.key;
}

TEST(ServerSettingsDialog, PresetsOfTheSharedPath) {
    struct Case {
        const char *folder, *shared;
    };
    // A bin folder at the end is dropped whatever its case, so "/opt/Molvo/Bin" gives "/opt/Molvo"
    // with the rest of the spelling kept; a folder without it stays unchanged.
    for (const Case &c : {Case{"/opt/molvo/bin", "/opt/molvo"}, Case{"/opt/molvo/bin/x", "/opt/molvox"},
                          Case{"/opt/Molvo/Bin", "/opt/Molvo"}, Case{"/opt/molvo", "/opt/molvo"}})
        EXPECT_EQ(TServerSettingsForm::DefaultSharedPath(QLatin1String(c.folder)), QLatin1String(c.shared))
            << c.folder;

    TServerSettingsForm form;
    form.edtServer->setText(QStringLiteral("  fileserver "));
    // The change handler is called directly. It trims the server name and fills the shared path
    // with the network form made from it.
    form.edtServerChange();
    EXPECT_EQ(form.edtSharedPath->text(), QLatin1String("//fileserver/Molvo"));
    EXPECT_EQ(form.windowTitle(), QLatin1String("Server Settings"));
    EXPECT_EQ(form.cmbDateFormat->count(), 5);
}
