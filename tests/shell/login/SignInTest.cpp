// The sign-in dialog on a real company database, the stored password and secret forms, and the rights
// procedures over real grant rows.
#include "tests/support/session/SessionEnv.h"

#include <QLabel>
#include "platform/sys/UserSettings.h"
#include "platform/sys/Workstation.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/UiTags.h"
#include "shell/PasswordDlg.h"
#include "shell/Session.h"
#include "shell/WinUtils.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/SessionState.h"
#include "tests/support/CompanyDb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// Signs in through the dialog that the base fixture holds as form, calling its handlers directly
// instead of running it modally. prepare() has to come before signIn(): it opens the dialog
// afresh, and signIn() only types into what is open. Keeping them apart lets a test tick a box,
// change a setting or install a message collector between the two steps.
class SignInTest : public LoginEnvTest {
protected:
    // Activates and shows the dialog as UserEntry does, types and presses "Sign in".
    void signIn(const QString &user, const QString &password) {
        // setText() replaces the whole field, so an id or password that prepare() brought back
        // from the settings does not mix with the typed one.
        form->UserIDEdit->setText(user);
        form->PasswordEdit->setText(password);
        form->OKBBtnClick();
    }
    void prepare() {
        // -1 is neither QDialog::Rejected (0) nor QDialog::Accepted (1), so a test can tell a
        // dialog nobody has closed from one closed either way. Without the reset the result of an
        // earlier round could satisfy the next check.
        form->setResult(-1);
        form->FormActivate();
        form->FormShow();
    }
};

// The outer blanks go and the inner one stays: "  admin " becomes ADMIN, and " Adm1n pass " has to
// match the stored "Adm1n pass".
TEST_F(SignInTest, UserIdAndPasswordAreTrimmedAndTheIdUpperCased) {
    makeCompany(QStringLiteral("TST"), QStringLiteral("Test Co"));
    prepare();
    // Collects the message boxes raised from here on, so an empty list afterwards shows that the
    // sign-in went through without a word to the user.
    ScopedMessageAnswerer messages;
    signIn(QStringLiteral("  admin "), QStringLiteral(" Adm1n pass "));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(CurrentUserID, QStringLiteral("ADMIN"));
    EXPECT_EQ(CurrentCompCode, QStringLiteral("TST"));
    EXPECT_EQ(CurrentFinYrCode, 1);
    EXPECT_EQ(SessionUser.USERNAME, QStringLiteral("ADMIN"));
    EXPECT_EQ(LoginFailures, 0);
}

// Enter in the password box signs in; in the user id it moves on to the password.
TEST_F(SignInTest, EnterInThePasswordSignsIn) {
    makeCompany(QStringLiteral("TST"), QStringLiteral("Test Co"));
    prepare();
    ScopedMessageAnswerer messages;
    form->show();
    form->UserIDEdit->setFocus();
    QTest::keyClicks(form->UserIDEdit, QStringLiteral("admin"));
    QTest::keyClick(form->UserIDEdit, Qt::Key_Return);
    // Still the -1 from prepare(): Enter in the user id has neither accepted nor rejected the
    // dialog.
    EXPECT_EQ(form->result(), -1);
    // Focus is set by hand here, so the second half of the test does not depend on where the first
    // Enter left it.
    form->PasswordEdit->setFocus();
    QTest::keyClicks(form->PasswordEdit, QStringLiteral("Adm1n pass"));
    QTest::keyClick(form->PasswordEdit, Qt::Key_Return);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(CurrentUserID, QStringLiteral("ADMIN"));
}

TEST_F(SignInTest, TheUsersRowGivesNameBranchAndDepartment) {
    makeCompany(QStringLiteral("TST"), QStringLiteral("Test Co"));
    addUser(QStringLiteral("TST"), QStringLiteral("CLERK"), QStringLiteral("clerk pw"),
            QStringLiteral("SALES"), {QStringLiteral("AC")});
    // The row is changed after addUser() has written it, so the three values expected below can
    // only have been read from USERS at sign-in. The name also differs from the id, which tells
    // CurrentUserName from CurrentUserID.
    execOn(QStringLiteral("TST"),
           QStringLiteral("UPDATE USERS SET USERNAME = 'Clerk One', BRANCH_CODE = 'B2', "
                          "DEPTCODE = 'D7' WHERE USERID = 'CLERK'"));
    prepare();
    signIn(QStringLiteral("clerk"), QStringLiteral("clerk pw"));
    // Fatal on purpose: the globals compared below say something about this user only once the
    // sign-in was accepted.
    ASSERT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(CurrentUserName, QStringLiteral("Clerk One"));
    EXPECT_EQ(UserBranchCode, QStringLiteral("B2"));
    EXPECT_EQ(UserDeptCode, QStringLiteral("D7"));
}

// Failures 1 to 3 each show one message and leave the dialog open. The fourth shows the same
// message, then the final one, and closes the dialog as rejected with LoginFailures at 4.
TEST_F(SignInTest, FourthFailureEndsTheLogin) {
    makeCompany(QStringLiteral("TST"), QStringLiteral("Test Co"));
    prepare();
    ScopedMessageAnswerer messages;
    // prepare() is not called between the attempts, so all four tries belong to one opening of the
    // dialog, as they would for a user who keeps retyping.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        signIn(QStringLiteral("ADMIN"), QStringLiteral("wrong"));
        EXPECT_NE(form->result(), QDialog::Rejected) << attempt;
    }
    // QStringList(3, text) is a list of three equal entries, so this asks for exactly one message
    // per failed try and no other.
    EXPECT_EQ(messages.texts(), QStringList(3, LoginIncorrectMessage));
    // Lower case is another password: the password is case sensitive.
    signIn(QStringLiteral("ADMIN"), QStringLiteral("adm1n pass"));
    EXPECT_EQ(form->result(), QDialog::Rejected);
    // mid(3) skips the three messages already checked and leaves those of the fourth try, whose
    // order matters: first the usual refusal, then the end of the login.
    EXPECT_EQ(messages.texts().mid(3), (QStringList{LoginIncorrectMessage, LoginFailedMessage}));
    EXPECT_EQ(LoginFailures, 4);
}

TEST_F(SignInTest, EachRefusalSaysWhatIsWrong) {
    // One refusal per row: arrange sets up the company data in a fresh fixture, then user signs in
    // with the administrator's password. The label what is more than a caption, since the loop
    // picks its way of comparing the message by whether the label starts with "list".
    struct Case {
        const char *what;
        std::function<void()> arrange;
        QString user;
        QString expectedStart;
        // Only the unknown user counts towards the limit here. With no company to choose or a
        // database that cannot be opened the password was never judged, so the count stays 0.
        int failuresCounted;
    };
    const QList<Case> cases = {
        {"unknown user", [this]() { makeCompany(QStringLiteral("TST"), QStringLiteral("Test Co")); },
         QStringLiteral("NOBODY"), LoginIncorrectMessage, 1},
        {"empty company list", [this]() { writeCompanyList({}); }, QStringLiteral("ADMIN"),
         NoCompanyChosenMessage, 0},
        {"list names a missing database",
         [this]() {
             // Only the list is written and makeCompany() is not called, so GONE has a row to
             // choose but no database behind it.
             writeCompanyList({{QStringLiteral("GONE"), QStringLiteral("Gone Co")}});
         },
         QStringLiteral("ADMIN"),
         QStringLiteral("The company database %1 cannot be opened.")
             .arg(CompanyDatabasePath(QString(), QString())),
         0},
    };
    for (const Case &c : cases) {
        // The framework has already run SetUp() once before the body, so each round first takes
        // that state down and then builds a new one. The last SetUp() is matched by the
        // framework's own TearDown(). The arrange lambdas capture this, so they work on the
        // members of the current round.
        TearDown();
        SetUp();
        c.arrange();
        prepare();
        // Created after prepare(), so the single message counted below comes from the sign-in and
        // not from opening the dialog.
        ScopedMessageAnswerer messages;
        signIn(c.user, adminPassword);
        // Fatal because the lines below read entry 0 of the list.
        ASSERT_EQ(messages.messages().size(), 1) << c.what;
        // The expected path is built here and not in the table because data must be the folder of
        // the round just set up. startsWith() leaves room for further text after the sentence.
        if (QString::fromLatin1(c.what).startsWith(QLatin1String("list")))
            EXPECT_TRUE(
                messages.texts()[0].startsWith(QStringLiteral("The company database %1 cannot be opened.")
                                                   .arg(CompanyDatabasePath(data, QStringLiteral("GONE")))))
                << messages.texts()[0].toStdString();
        else
            EXPECT_EQ(messages.texts()[0], c.expectedStart) << c.what;
        EXPECT_NE(form->result(), QDialog::Accepted) << c.what;
        EXPECT_EQ(LoginFailures, c.failuresCounted) << c.what;
    }

    // A server that does not answer is said in the shared words, naming the company, not the engine's.
    TearDown();
    SetUp();
    makeCompany(QStringLiteral("TST"), QStringLiteral("Test Co"));
    prepare();
    // The reconnect policy is shared by the whole process. A wait of 200 ms with pauses of 10 ms
    // keeps the test short while still letting the connection be retried.
    DbReconnect().waitMs = 200;
    DbReconnect().pauseMs = 10;
    // About twenty tries fit into 200 ms with 10 ms pauses, so 100000 planned failures cannot run
    // out before the sign-in gives up.
    DbFaults::failNext(DbFaults::Op::Connect, 100000);
    ScopedMessageAnswerer messages;
    signIn(QStringLiteral("ADMIN"), adminPassword);
    // Faults and policy are put back before the first ASSERT. A failed ASSERT returns at once and
    // would otherwise leave later tests with a server that never answers.
    DbFaults::clear();
    DbReconnect() = DbReconnectPolicy();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains(
        QStringLiteral("The connection to the database server of the company \"Test Co\" was lost")))
        << messages.texts()[0].toStdString();
    EXPECT_NE(form->result(), QDialog::Accepted);
    // An unreachable server says nothing about the password, so it must not use up one of the
    // user's tries.
    EXPECT_EQ(LoginFailures, 0);
}

// Follows the remembered password through its life: written by an accepted sign-in with the box
// ticked, read back by the next prepare(), dropped when the key no longer fits, and erased by a
// sign-in with the box cleared.
TEST_F(SignInTest, RememberMeKeepsThePasswordEncrypted) {
    makeCompany(QStringLiteral("TST"), QStringLiteral("Test Co"));
    prepare();
    form->cbSavePassword->setChecked(true);
    signIn(QStringLiteral("ADMIN"), adminPassword);
    ASSERT_EQ(form->result(), QDialog::Accepted);
    const QString stored = UserSettings::readString(MolvoKey, QStringLiteral("Pwd"));
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_FALSE(stored.contains(adminPassword));
    // The first word is looked for on its own too, because a stored form that kept only part of
    // the password readable would pass the check above.
    EXPECT_FALSE(UserSettings::readString(MolvoKey, QStringLiteral("Pwd")).contains(QStringLiteral("Adm1n")));

    prepare();  // the next start
    EXPECT_TRUE(form->cbSavePassword->isChecked());
    EXPECT_EQ(form->PasswordEdit->text(), adminPassword);

    // The stored text stays as it was and only the key changes. A password that can no longer be
    // decrypted has to leave the box empty, not filled with garbage that would be sent as a failed
    // try.
    LoginSettings.SecretKey = QStringLiteral("another installation's key");
    prepare();
    EXPECT_TRUE(form->PasswordEdit->text().isEmpty());

    // Clearing the box takes effect at the sign-in and not at the click: that is when SavePwd
    // becomes N and the stored password is emptied.
    form->cbSavePassword->setChecked(false);
    signIn(QStringLiteral("ADMIN"), adminPassword);
    EXPECT_EQ(UserSettings::readString(MolvoKey, QStringLiteral("SavePwd")), QStringLiteral("N"));
    EXPECT_TRUE(UserSettings::readString(MolvoKey, QStringLiteral("Pwd")).isEmpty());
}

TEST_F(SignInTest, IdleTimeOutEndsTheProgramUntilTheFirstSignIn) {
    int terminated = 0;
    // Ending the application is replaced by a counter, since the real action would take the test
    // program down with it.
    form->TerminateApplication = [&terminated]() { ++terminated; };
    form->IdleLimitSeconds = -1;  // whatever the idle time, it is over the limit
    EXPECT_TRUE(form->Timer1.isActive());
    // The tick is called directly, so the test does not wait for the timer's interval.
    form->Timer1Timer();
    EXPECT_EQ(terminated, 1);

    // Started again so that the check at the end means something: if the timer is then idle, the
    // sign-in stopped it and not the time-out before.
    form->Timer1.start();
    // With an empty company list the sign-in is refused, and the timer must stop all the same. It
    // is the attempt that ends the idle watch, not its success.
    writeCompanyList({});
    prepare();
    ScopedMessageAnswerer messages;
    signIn(QStringLiteral("ADMIN"), QStringLiteral("x"));
    EXPECT_FALSE(form->Timer1.isActive());
}

TEST_F(SignInTest, FirstActivationWritesAnEmptyCompanyList) {
    // Makes sure the fixture has not written a list itself; otherwise the file found after
    // prepare() would prove nothing.
    ASSERT_FALSE(QFile::exists(CompanyListPath()));
    prepare();
    EXPECT_TRUE(QFile::exists(CompanyListPath()));
    EXPECT_EQ(form->cxCBCompanyCode->count(), 0);
}

// A company list damaged while the program runs is refused with its reason; the sign-in goes on showing
// the companies it read before, and signs in to one of them.
TEST_F(SignInTest, ADamagedCompanyListLeavesTheListShownBefore) {
    makeCompany(QStringLiteral("TST"), QStringLiteral("Test Co"));
    prepare();
    ASSERT_EQ(form->cxCBCompanyCode->count(), 1);
    QFile file(CompanyListPath());
    // ReadWrite and not WriteOnly: QFile empties a file opened for writing only, and the test
    // needs the first half of the real content to stay.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    ASSERT_TRUE(file.resize(size / 2));
    file.close();

    ScopedMessageAnswerer messages;
    // The second opening meets the damaged file. It must report once and keep the dataset of the
    // first opening, which is why cdsCompLib is still active with its one row.
    prepare();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().startsWith(QStringLiteral("The company list ")));
    EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("truncated")))
        << messages.texts().first().toStdString();
    EXPECT_TRUE(form->cdsCompLib.Active());
    ASSERT_EQ(form->cxCBCompanyCode->count(), 1);
    EXPECT_EQ(form->cxCBCompanyCode->currentText(), QStringLiteral("Test Co"));
    EXPECT_EQ(QFileInfo(CompanyListPath()).size(), size / 2);  // the file is left for the user to mend
    // Drops the complaint about the list, so the check after the sign-in sees only what the
    // sign-in itself says.
    messages.clear();
    signIn(QStringLiteral("ADMIN"), adminPassword);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(CurrentCompCode, QStringLiteral("TST"));
}

TEST_F(SignInTest, UserEntryRemembersTheUserAndKnowsTheAdministrator) {
    makeCompany(QStringLiteral("TST"), QStringLiteral("Test Co"));
    // UserEntry() runs the dialog modally, so the sign-in has to happen from inside it. The
    // answerer steps in for the dialog of this name, works on the same form object and hands back
    // the result the sign-in left there.
    ScopedDialogAnswerer login(QStringLiteral("TPasswordForm"), [this](QDialog &) {
        signIn(QStringLiteral("admin"), adminPassword);
        return form->result();
    });
    ASSERT_TRUE(form->UserEntry(QStringLiteral("IV"), QStringLiteral("Default"), QString()));
    // The remembered name is kept as typed, in lower case, although the session's user id is
    // upper-cased.
    EXPECT_EQ(form->GetLastUser(), QStringLiteral("admin"));
    EXPECT_EQ(CurrentGroupID, QStringLiteral("ADMINISTRATOR"));
    EXPECT_TRUE(IsAdminUser);
    EXPECT_EQ(WorkingDate, QDate::currentDate());
}

// The upgrade-script entry and the settings button open only for an administrator who types his password;
// the settings button keeps the new database location in the chosen company's row of the list.
TEST_F(SignInTest, MaintenanceEntriesNeedAnAdministratorsPassword) {
    makeCompany(QStringLiteral("TST"), QStringLiteral("Test Co"));
    addUser(QStringLiteral("TST"), QStringLiteral("CLERK"), QStringLiteral("clerk pw"),
            QStringLiteral("SALES"), {QStringLiteral("AC")});
    // Both handlers are globals. The settings handler is saved and put back at the end, while the
    // script handler is set to null there.
    const auto savedSettings = ShowServerSettingsHandler;
    // Shared by both handlers and set to 0 before every case, so it tells whether the entry under
    // test opened its window.
    int opened = 0;
    ShowUpgradeScriptHandler = [&opened]() {
        ++opened;
        return false;
    };
    // Plays a user who enters a new location and confirms: it changes DatabaseLocation and returns
    // true. The check on the company list at the end looks for this very value.
    ShowServerSettingsHandler = [&opened]() {
        ++opened;
        DatabaseLocation = QStringLiteral("newhost:/srv/molvo");
        return true;
    };
    struct Case {
        QString user, typed;
        int opens;
    };
    // Pointers to the two entry methods let both run through the same four cases, eight runs in
    // all.
    for (void (TPasswordForm::*entry)() :
         {&TPasswordForm::actUpgradeScriptExecute, &TPasswordForm::btnSettingsClick}) {
        // A correct password is not enough for CLERK, who is no administrator, and being ADMIN is
        // not enough with a wrong or cancelled password. Only the last case meets both conditions
        // and opens the window once.
        for (const Case &c :
             {Case{QStringLiteral("CLERK"), QStringLiteral("clerk pw"), 0},
              Case{QStringLiteral("ADMIN"), QStringLiteral("wrong"), 0},
              Case{QStringLiteral("ADMIN"), QString(), 0}, Case{QStringLiteral("ADMIN"), adminPassword, 1}}) {
            prepare();
            opened = 0;
            form->UserIDEdit->setText(c.user);
            ScopedDialogAnswerer prompt(QStringLiteral("TPasswordDlgForm"), [&c](QDialog &d) {
                auto &p = static_cast<TPasswordDlgForm &>(d);
                p.edtPassword->setText(c.typed);
                // An empty typed stands for a user who cancels the prompt, so that case ends as
                // Rejected and not as an accepted empty password.
                return c.typed.isEmpty() ? int(QDialog::Rejected) : int(QDialog::Accepted);
            });
            (form.get()->*entry)();
            EXPECT_EQ(opened, c.opens) << c.user.toStdString() << "/" << c.typed.toStdString();
        }
    }
    ShowUpgradeScriptHandler = nullptr;
    ShowServerSettingsHandler = savedSettings;
    // Read back from the file into a separate dataset, which shows that the new location was saved
    // and not only changed in the form's own copy.
    DataSet list;
    ASSERT_TRUE(LoadCompanyList(list));
    ASSERT_TRUE(list.Locate(QStringLiteral("COMPANY_CODE"), QStringLiteral("TST")));
    EXPECT_EQ(list.FieldByName(QStringLiteral("IBDBFILE_PATH")).AsString(),
              QStringLiteral("newhost:/srv/molvo"));
}

// The support button starts only the remote-support program installed with this one. Copies in the
// user's downloads folder and in the shared folder are anyone's files: they are left alone and the
// configured download page opens instead.
TEST_F(SignInTest, SupportStartsOnlyTheInstalledRemoteSupportProgram) {
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME"), savedConfig = qgetenv("XDG_CONFIG_HOME");
    const QString savedShared = SharedFolder;
    const TLoginSettings savedSettings = LoginSettings;
    // On Linux QStandardPaths finds the downloads folder through HOME and the user-dirs file under
    // XDG_CONFIG_HOME. Both have to point into the temporary folder, or the desktop settings of
    // whoever runs the test could lead elsewhere.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    SharedFolder = home.path() + QStringLiteral("/shared");
    const QString marker = home.path() + QStringLiteral("/started");
    // Writes a small shell script that creates the marker file when it runs, and returns its path.
    // The marker is thus the trace of a planted copy having been started.
    const auto plant = [&marker](const QString &folder, const QString &name) {
        QDir().mkpath(folder);
        QFile program(folder + QLatin1Char('/') + name);
        EXPECT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\ntouch '" + marker.toLocal8Bit() + "'\n");
        program.close();
        // The execute right matters: without it a copy could fail to start for that reason alone,
        // and a missing marker would prove nothing.
        program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return program.fileName();
    };
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Stops the test before anything is planted if the downloads folder is not the temporary one,
    // so no script lands in a real user's folder.
    ASSERT_TRUE(downloads.startsWith(home.path())) << downloads.toStdString();
    for (const QString &name : {QStringLiteral("TeamViewerqs.exe"), QStringLiteral("TeamViewerQS")})
        plant(downloads, name);
    plant(SharedFolder + QStringLiteral("/Updates"), QStringLiteral("teamviewerqs.exe"));
    LoginSettings.Loaded = true;
    LoginSettings.RemoteSupportUrl = QStringLiteral("https://support.test/quick");
    QStringList opened;
    // Records the target instead of opening it, so no browser starts and the address can be
    // compared.
    SysWorkstation::setDesktopOpener([&opened](const QString &target) {
        opened << target;
        return true;
    });

    form->btnTeamViewer->click();
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://support.test/quick")});
    // A started program would run as its own process and create the marker a little later, so
    // looking for it at once could miss it.
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(marker));

    // The program's own folder is the one place a copy is taken from.
    const QString installed = home.path() + QStringLiteral("/program");
    QDir().mkpath(installed);
    // A folder without a copy and an empty folder name both give an empty path, even though copies
    // still lie in the downloads and shared folders.
    EXPECT_TRUE(InstalledRemoteSupportProgram(installed).isEmpty());
    EXPECT_TRUE(InstalledRemoteSupportProgram(QString()).isEmpty());
    const QString copy = plant(installed, QStringLiteral("teamviewerqs.exe"));
    EXPECT_EQ(InstalledRemoteSupportProgram(installed), copy);

    SysWorkstation::setDesktopOpener({});
    LoginSettings = savedSettings;
    SharedFolder = savedShared;
    qputenv("HOME", savedHome);
    // qgetenv() gives an empty value for a variable that was not set, so an empty one is removed
    // again and not left defined as empty.
    if (savedConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfig);
}

TEST(StoredSecrets, PasswordHashesAreSaltedAndOnlyMatchTheirPassword) {
    const QString a = HashUserPassword(QStringLiteral("Secret"));
    const QString b = HashUserPassword(QStringLiteral("Secret"));
    // Equal passwords must give different texts, so two users with the same password cannot be
    // spotted by comparing their rows. Stored forms therefore cannot be compared with ==;
    // VerifyUserPassword() has to do it.
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(QStringLiteral("pbkdf2-sha256$")));
    EXPECT_LE(a.size(), 200);  // USERS.UPASSWORD
    struct Case {
        QString typed, stored;
        bool matches;
    };
    // Besides wrong letter case and an empty entry, the stored side is varied: a password kept as
    // plain text does not match even when it equals the typed one, nor does an empty value or a
    // text that merely has the right prefix.
    for (const Case &c :
         {Case{QStringLiteral("Secret"), a, true}, Case{QStringLiteral("secret"), a, false},
          Case{QString(), a, false}, Case{QStringLiteral("Secret"), QStringLiteral("Secret"), false},
          Case{QStringLiteral("Secret"), QString(), false},
          Case{QStringLiteral("Secret"), QStringLiteral("pbkdf2-sha256$0$AAAA$AAAA"), false}})
        EXPECT_EQ(VerifyUserPassword(c.typed, c.stored), c.matches)
            << c.typed.toStdString() << " vs " << c.stored.toStdString();
}

TEST(StoredSecrets, SecretsNeedTheInstallationKey) {
    LoginSettings.Loaded = true;
    LoginSettings.SecretKey = QStringLiteral("key one");
    const QString sealed = EncryptSecret(QStringLiteral("mail pässword"));
    EXPECT_FALSE(sealed.contains(QStringLiteral("mail")));
    EXPECT_EQ(DecryptSecret(sealed), QStringLiteral("mail pässword"));
    // Empty stays empty, so a setting without a secret does not turn into one that looks filled.
    EXPECT_EQ(EncryptSecret(QString()), QString());
    // Swaps the third character from the end for A, or for B if it is an A already, so the text is
    // certain to differ. Decryption must then give nothing rather than a slightly wrong secret.
    QString damaged = sealed;
    damaged[damaged.size() - 3] =
        damaged[damaged.size() - 3] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_EQ(DecryptSecret(damaged), QString());
    EXPECT_EQ(DecryptSecret(QStringLiteral("plain text")), QString());
    LoginSettings.SecretKey = QStringLiteral("key two");
    EXPECT_EQ(DecryptSecret(sealed), QString());
    LoginSettings.SecretKey.clear();
    // Encrypting without a key throws while the decryption failures above return an empty string,
    // so code that saves a secret must be ready for MolvoError.
    EXPECT_THROW(EncryptSecret(QStringLiteral("x")), MolvoError);
}

// Starts from grant rows in a real company, not from a sign-in. CLERK is in SALES for AC and E,
// STORE is an administrator in IV only, and DBA is in SALES for AC. as() then puts a user and
// package in place, and flags() reads what the rights procedures left in the five globals.
class RightsTest : public LoginEnvTest {
protected:
    void SetUp() override {
        LoginEnvTest::SetUp();
        makeCompany(QStringLiteral("RT"), QStringLiteral("Rights Co"));
        addUser(QStringLiteral("RT"), QStringLiteral("CLERK"), QStringLiteral("pw"), QStringLiteral("SALES"),
                {QStringLiteral("AC"), QStringLiteral("E")});
        addUser(QStringLiteral("RT"), QStringLiteral("STORE"), QStringLiteral("pw"),
                QStringLiteral("ADMINISTRATOR"), {QStringLiteral("IV")});
        addUser(QStringLiteral("RT"), QStringLiteral("DBA"), QStringLiteral("pw"), QStringLiteral("SALES"),
                {QStringLiteral("AC")});
        DbConnection c;
        c.open(companyParams(QStringLiteral("RT")));
        DbTransaction tr(c);
        DbStatement insert(
            tr, QStringLiteral("INSERT INTO RIGHTS (PKGCODE, GROUPID, FORMNO, CANADD, CANEDIT, CANDELETE, "
                               "CANPRINT, CANVIEW) VALUES (:K, :G, :F, :A, :E, :D, :P, :V)"));
        auto grant = [&insert](const char *pkg, const char *group, int form, int add, int edit, int del,
                               int print, int view) {
            const QVariantList values = {
                QLatin1String(pkg), QLatin1String(group), form, add, edit, del, print, view};
            const QStringList names = {QStringLiteral("K"), QStringLiteral("G"), QStringLiteral("F"),
                                       QStringLiteral("A"), QStringLiteral("E"), QStringLiteral("D"),
                                       QStringLiteral("P"), QStringLiteral("V")};
            // Names and values are paired by position, so the two lists must keep the same order:
            // the fourth name, A, takes the fourth value, add.
            for (int i = 0; i < names.size(); ++i) insert.setParam(names[i], values[i]);
            insert.execute();
        };
        // The three rows share group and form number and differ only in package and rights: 10011
        // for AC, 01001 for E, 00100 for IV. The flags read later therefore show which row was
        // used.
        grant("AC", "SALES", 101, 1, 0, 0, 1, 1);
        grant("E", "SALES", 101, 0, 1, 0, 0, 1);
        grant("IV", "SALES", 101, 0, 0, 1, 0, 0);
        // Other connections cannot see the rows until they are committed, and the session opened
        // below reads through its own.
        tr.commit();
        c.close();
        CurrentCompCode = QStringLiteral("RT");
        // A fatal failure in SetUp() keeps the test body from running, so no rights are checked
        // without an open company.
        ASSERT_TRUE(DefaultSetAlias());
        form->Grant.Reopen();
    }
    void as(const QString &user, const QString &package) {
        CurrentUserID = user;
        SetActivePackage(package);
    }
    // The order of the digits is fixed as add, edit, delete, print, view, so "10011" means add,
    // print and view.
    QString flags() const {
        QString f;
        for (bool b : {CanAdd, CanEdit, CanDelete, CanPrint, CanView})
            f += b ? QLatin1Char('1') : QLatin1Char('0');
        return f;
    }
};

TEST_F(RightsTest, FormRightsFollowTheGrantRowOfTheTagsPackage) {
    struct Case {
        QString user, package;
        // A negative tag carries its own package before the form number: -1101 is form 101 of
        // accounts and -5101 is form 101 of payroll. A positive number is the form alone and is
        // read with the package passed.
        int formOrTag;
        QString expected;  // add edit delete print view
    };
    const QList<Case> cases = {
        {QStringLiteral("CLERK"), QStringLiteral("AC"), -1101, QStringLiteral("10011")},
        {QStringLiteral("CLERK"), QStringLiteral("AC"), -5101, QStringLiteral("01001")},  // payroll form 101
        {QStringLiteral("CLERK"), QStringLiteral("IV"), 101,
         QStringLiteral("00000")},  // inventory: no group there
        {QStringLiteral("CLERK"), QStringLiteral("AC"), 102,
         QStringLiteral("00000")},  // no grant row: no rights
        {QStringLiteral("DBA"), QStringLiteral("AC"), 999, QStringLiteral("11111")},
        {QStringLiteral("STORE"), QStringLiteral("IV"), 101, QStringLiteral("11111")},
        {QStringLiteral("STORE"), QStringLiteral("AC"), 101,
         QStringLiteral("00000")},  // administrator of IV only
    };
    for (const Case &c : cases) {
        as(c.user, c.package);
        // All five start as true, so "00000" shows that SetFormRights() took the rights away and
        // not that they were never given.
        CanAdd = CanEdit = CanDelete = CanPrint = CanView = true;  // as the dispatcher leaves them
        SetFormRights(c.formOrTag, c.package);
        EXPECT_EQ(flags(), c.expected)
            << c.user.toStdString() << " " << c.package.toStdString() << " " << c.formOrTag;
    }
}

TEST_F(RightsTest, TheGroupOfThePackageAskedAboutDecidesWhateverPackageWasActive) {
    // Administrator of inventory, clerk (SALES) in accounts.
    addUser(QStringLiteral("RT"), QStringLiteral("KEEPER"), QStringLiteral("pw"),
            QStringLiteral("ADMINISTRATOR"), {QStringLiteral("IV")});
    execOn(
        QStringLiteral("RT"),
        QStringLiteral("INSERT INTO GROUPDET (PKGCODE, GROUPID, USERID) VALUES ('AC', 'SALES', 'KEEPER')"));
    QWidget window;
    setTag(&window, 101);
    // Kept because the window case below writes CurrentPkgCode itself; the last line of the test
    // puts it back.
    const QString package = CurrentPkgCode;
    struct Case {
        const char *what;
        // The package active before the question differs from the one asked about, so an answer
        // taken from the active package would show up as the wrong flags.
        const char *activeBefore;
        std::function<void()> ask;
        const char *expected;
    };
    // KEEPER gives 10011 in accounts through the SALES row and 11111 in inventory as
    // administrator. In the first and third case the tag contradicts the package passed and the
    // tag wins: -1101 with IV gives 10011, and -2101 with AC gives 11111.
    const Case cases[] = {
        {"accounts tag, inventory passed", "IV", [] { SetFormRights(-1101, QStringLiteral("IV")); }, "10011"},
        {"accounts form number", "IV", [] { SetFormRights(101, QStringLiteral("AC")); }, "10011"},
        {"inventory tag after accounts", "AC", [] { SetFormRights(-2101, QStringLiteral("AC")); }, "11111"},
        {"accounts window", "IV",
         [this, &window] {
             CurrentPkgCode = QStringLiteral("AC");
             form->SetAccessValues(&window);
         },
         "10011"},
        {"no package", "IV", [] { SetFormRights(0, QString()); }, "00000"},
    };
    for (const Case &c : cases) {
        as(QStringLiteral("KEEPER"), QLatin1String(c.activeBefore));
        CanAdd = CanEdit = CanDelete = CanPrint = CanView = true;
        c.ask();
        EXPECT_EQ(flags(), QLatin1String(c.expected)) << c.what;
    }
    as(QStringLiteral("KEEPER"), QStringLiteral("IV"));
    // Asking about a form also sets IsAdminUser for the package asked about. It is false after the
    // accounts question although inventory is active, and true after the inventory one. Code that
    // reads it after a rights check gets the answer for that check's package.
    EXPECT_FALSE(CanEditForm(101, QStringLiteral("AC")));
    EXPECT_FALSE(IsAdminUser);
    EXPECT_TRUE(CanViewForm(555, QStringLiteral("IV")));
    EXPECT_TRUE(IsAdminUser);
    CurrentPkgCode = package;
}

TEST_F(RightsTest, ViewAndEditQuestionsAndDenials) {
    as(QStringLiteral("CLERK"), QStringLiteral("AC"));
    EXPECT_TRUE(CanViewForm(101, QStringLiteral("AC")));
    EXPECT_FALSE(CanEditForm(101, QStringLiteral("AC")));
    EXPECT_TRUE(CanEditForm(101, QStringLiteral("E")));
    // SALES does have a row for form 101 in IV, but CLERK belongs to no group there, so the row
    // gives him nothing.
    EXPECT_FALSE(CanViewForm(101, QStringLiteral("IV")));
    EXPECT_FALSE(CanViewForm(555, QStringLiteral("AC")));
    EXPECT_FALSE(IsAdministratorGroup(QStringLiteral("CLERK"), QStringLiteral("AC")));
    EXPECT_TRUE(IsAdministratorGroup(QStringLiteral("STORE"), QStringLiteral("IV")));
    as(QStringLiteral("DBA"), QStringLiteral("AC"));
    EXPECT_TRUE(CanViewForm(555, QStringLiteral("SP")));
    // DBA may view any form asked about here without belonging to the administrators' group, so
    // the full rights hang on the user id and this function must not be used to predict them.
    EXPECT_FALSE(IsAdministratorGroup(QStringLiteral("DBA"), QStringLiteral("AC")));

    // Grants saved meanwhile apply at the next check.
    as(QStringLiteral("CLERK"), QStringLiteral("AC"));
    // Written over a separate route and followed by no reopening of the grants, so the next
    // question has to read the row anew: edit for AC goes from 0 to 1.
    execOn(QStringLiteral("RT"),
           QStringLiteral("UPDATE RIGHTS SET CANEDIT = 1 WHERE PKGCODE = 'AC' AND FORMNO = 101"));
    EXPECT_TRUE(CanEditForm(101, QStringLiteral("AC")));

    struct Denial {
        void (*check)();
        QString message;
        // Points at the global that check reads, so the loop can switch the right on and off for
        // each procedure.
        bool *flag;
    };
    for (const Denial &d : {Denial{CheckNewAccess, QStringLiteral("New access denied."), &CanAdd},
                            Denial{CheckEditAccess, QStringLiteral("Edit access denied."), &CanEdit},
                            Denial{CheckDeleteAccess, QStringLiteral("Delete access denied."), &CanDelete}}) {
        *d.flag = true;
        EXPECT_NO_THROW(d.check());
        *d.flag = false;
        // Caught by hand and not with EXPECT_THROW, because the text of the denial is compared as
        // well.
        try {
            d.check();
            ADD_FAILURE() << "no denial for " << d.message.toStdString();
        } catch (const UMAccessError &e) {
            EXPECT_EQ(e.message(), d.message);
        }
    }
}

// The signed-in fixture that the subsystems' tests start from reaches the session as the program does.
class SignedInFixtureTest : public SignedInTest {};

// The user's last year of this company opens when it still exists; any other stored year opens the last.
TEST_F(SignedInFixtureTest, TheStoredYearOpensOnlyWhenItExistsForThisCompany) {
    {
        // The block ends the transaction before the logins below, which need to see year 2 as
        // committed.
        DbTransaction tr(db());
        addFinYear(tr, 2, 2027);
        tr.commit();
    }
    struct Case {
        const char *company, *year;
        int opened;
    };
    // The company has years 1 and 2, so the last is 2. Only TST/1 names an existing year of this
    // company. Year 7 does not exist, year 1 of OTHER belongs to another company, and "x" is no
    // number, so these three open 2.
    for (const Case &c :
         {Case{"TST", "1", 1}, Case{"TST", "7", 2}, Case{"OTHER", "1", 2}, Case{"TST", "x", 2}}) {
        WriteLocalSubkeySetting(QStringLiteral("Company"), QStringLiteral("ADMIN"), QLatin1String(c.company));
        WriteLocalSubkeySetting(QStringLiteral("FinancialYear"), QStringLiteral("ADMIN"),
                                QLatin1String(c.year));
        // The fixture is signed in already; the id is cleared so that each round has to obtain it
        // again through the login.
        CurrentUserID.clear();
        ScopedDialogAnswerer login(QStringLiteral("TPasswordForm"),
                                   SignInAnswer(QStringLiteral("ADMIN"), adminPassword));
        ScopedMessageAnswerer messages;
        ASSERT_TRUE(LoginAndOpenCompany()) << messages.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(CurrentFinYrCode, c.opened) << c.company << "/" << c.year;
        // The global and the accounts module hold the year separately, and the two must not drift
        // apart.
        EXPECT_EQ(accountsMod->AC_ActiveFinYrCode(), c.opened) << c.company << "/" << c.year;
    }
}

TEST_F(SignedInFixtureTest, SignatureAndTransactionCaptionOfTheSession) {
    // Reports print the signed-in user's signature from this dataset.
    ASSERT_TRUE(SignatoriesDataSet().Active());
    EXPECT_EQ(SignatoriesDataSet().FieldByName(QStringLiteral("USERID")).AsString().trimmed(),
              QStringLiteral("ADMIN"));
    OpenUserSignatureByName(QStringLiteral("  "));  // nothing for an empty name: the dataset stays
    // A blank name must not empty the dataset: the one row of the signed-in user is still there.
    EXPECT_EQ(SignatoriesDataSet().RecordCount(), 1);

    // The name is read from the table and not written out, so the test holds whatever name the
    // company's scripts give this transaction.
    const QString name =
        scalar(QStringLiteral("SELECT TRAN_NAME_AC FROM TRANCTRL WHERE TRAN_CODE = 3")).toString();
    ASSERT_FALSE(name.isEmpty());
    QLabel label;
    QWidget window;
    // The same call serves both kinds of widget: a label gets the caption as its text, a window as
    // its title.
    SetTransactionCaption(&label, 3);
    SetTransactionCaption(&window, 3);
    const QString caption =
        name + QStringLiteral("               [Company - TST] [Fin. Year -Jan 2026 - Dec 2026]");
    EXPECT_EQ(label.text(), caption);
    EXPECT_EQ(window.windowTitle(), caption);
}

TEST_F(SignedInFixtureTest, SessionContextOfTheAccountsModuleIsSet) {
    EXPECT_EQ(CurrentUserID, QStringLiteral("ADMIN"));
    EXPECT_TRUE(IsAdminUser);
    // The accounts module answers through its own accessors, so the user id is compared there as
    // well as in the global.
    EXPECT_EQ(accountsMod->AC_UserID(), QStringLiteral("ADMIN"));
    EXPECT_EQ(accountsMod->AC_ActiveCompCode(), QStringLiteral("TST"));
    EXPECT_EQ(accountsMod->AC_ActiveFinYrCode(), 1);
    EXPECT_EQ(accountsMod->AC_ActiveNoPeriods(), 12);
    EXPECT_EQ(accountsMod->AC_BaseCurrency(), QStringLiteral("BHD"));
    EXPECT_EQ(accountsMod->AC_TrStDate().date(), QDate(2026, 1, 1));
    EXPECT_EQ(accountsMod->AC_TrEnDate().date(), QDate(2026, 12, 31));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COMPANY_CODE FROM COMPANY")).toString().trimmed(),
              QStringLiteral("TST"));
}
