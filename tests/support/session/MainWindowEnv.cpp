/*
 * Builds the program's surroundings on disk, runs a real TMainForm in them and drives its event
 * loop from the test. The settings file and program file must exist before the window is created,
 * and the window must exist before signIn() can show it or menuItem() can hang an action on it.
 * Waiting is done by pumping events, because the login runs inside the window's own event
 * handling. The terminate request outlives a single test, so it is reset on the way in and on the
 * way out.
 */
#include "tests/support/session/MainWindowEnv.h"

#include "platform/sys/Versions.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/UiTags.h"
#include "shell/Splash.h"
#include "shell/core/Errors.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/SessionState.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

void WorkstationTest::SetUp() {
    // The base goes first: root, share and data, from which the paths below are built, are set
    // there.
    LoginEnvTest::SetUp();
    ResetTerminateRequest();
    programFolder = root + QStringLiteral("/bin");
    QDir().mkpath(programFolder);
    QDir().mkpath(share + QStringLiteral("/System"));
    QDir().mkpath(share + QStringLiteral("/Reports"));
    QDir().mkpath(share + QStringLiteral("/Updates"));
    settingsFile = programFolder + QStringLiteral("/MOLVOI.ini");
    QFile ini(settingsFile);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Settings]\nIBDBFILE_PATH=" + data.toUtf8() + "\nSHARE_NAME=" + share.toUtf8() +
              "\nDATE_FORMAT=dd/mm/yyyy\nDATE_SEPARATOR=/\nVersion=7.0.3.1\n");
    ini.close();
    QFile program(programFolder + QStringLiteral("/MolvoI"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write(SysVersions::stampBlock(QStringLiteral("FileVersion=7.0.3.1\n")));
    program.close();
    context.programFile = programFolder + QStringLiteral("/MolvoI");
    context.programFolder = programFolder;
    context.settingsFile = settingsFile;
    context.runningVersion = QStringLiteral("7.0.3.1");
    context.startProgram = [](const QString &, const QStringList &) { return true; };
    context.newCompanyWizard = [] { return false; };
    RegisterShellScreens();
}

void WorkstationTest::TearDown() {
    // The window goes while the connections and data modules of LoginEnvTest still exist; settle()
    // then delivers its deferred deletes before the base takes those away.
    main.reset();
    settle();
    ResetTerminateRequest();
    LoginEnvTest::TearDown();
}

bool WorkstationTest::createMainWindow() {
    main = std::make_unique<TMainForm>(context);
    main->CommandLine.clear();
    return main->StartupSucceeded();
}

bool WorkstationTest::signIn(const QString &user, const QString &password) {
    if (!main && !createMainWindow())
        return false;
    // An empty password stands for adminPassword, so signIn() cannot be used to try an empty one.
    const QString pw = password.isEmpty() ? adminPassword : password;
    CurrentUserID.clear();  // a new process has no user yet; the login asks
    ScopedDialogAnswerer login(QStringLiteral("TPasswordForm"), SignInAnswer(user, pw));
    // Whatever the sign-in says is kept for the test's report; no message ever waits for a person.
    ScopedMessageAnswerer messages;
    main->show();
    const QDeadlineTimer deadline(30000);
    // Three ways out: the session opened, the program asked to terminate, or 30 seconds passed.
    // Both answerers must stay in scope during this loop, as the dialog appears inside it.
    while (!main->SessionOpen() && !TerminateRequested() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    settle();
    signInMessages = messages.texts();
    // A refused sign-in is recorded as a test failure here, besides the false returned.
    if (!main->SessionOpen())
        ADD_FAILURE() << "sign-in failed: " << signInMessages.join(QLatin1Char('|')).toStdString();
    return main->SessionOpen();
}

void WorkstationTest::settle(int ms) {
    const QDeadlineTimer deadline(ms);
    // The body runs before the deadline is looked at, so settle(0) still makes one full pass,
    // while settle(300) repeats for 300 ms.
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() alone can leave deleteLater() objects waiting, so their events are sent
        // explicitly.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (!deadline.hasExpired());
}

void WorkstationTest::picture(QWidget &window, const QString &name) {
    const QString dir = qEnvironmentVariable("MOLVO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    settle(300);
    QDir().mkpath(dir);
    // Under a windowing system the whole screen, so that an open list shows with its window.
    const QPixmap shot = QGuiApplication::platformName() == QLatin1String("xcb")
                             ? QGuiApplication::primaryScreen()->grabWindow(0)
                             : window.window()->grab();
    EXPECT_TRUE(shot.save(dir + QLatin1Char('/') + name)) << name.toStdString();
}

QAction *WorkstationTest::menuItem(const QString &caption, int tag) {
    auto *a = new QAction(caption, main.get());
    setTag(a, tag);
    // The window is both parent and connection context, so the action and its connection end with
    // it; main must already be set.
    QObject::connect(a, &QAction::triggered, main.get(), [this, a] { main->MenuItemClick(a); });
    return a;
}

void MainWindowTest::SetUp() {
    WorkstationTest::SetUp();
    // A fatal assertion inside makeCompany() leaves just that function; the wrapper stops this
    // SetUp too.
    ASSERT_NO_FATAL_FAILURE(makeCompany(companyCode, QStringLiteral("Test Trading Co")));
    WriteLocalSetting(CompanyValueName, companyCode);
}
