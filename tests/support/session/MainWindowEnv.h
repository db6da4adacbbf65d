#pragma once
// The program's main window on a workstation of its own. WorkstationTest gives LoginEnvTest's folders a
// program folder with a settings file and a stamped program file, the shared System, Reports and Updates
// folders and no company yet; a TMainForm made by createMainWindow() reads them while it is created.
// signIn() shows the window and signs in through its own road (FormShow, the sign-in dialog answered
// with the given user and password). MainWindowTest adds company TST, so a test starts where the user
// does after the login: ribbon, side menu, status bar and tab host built for the user's rights.

#include "shell/Main.h"
#include "tests/support/session/SessionEnv.h"

#include <QAction>

#include <memory>

class WorkstationTest : public LoginEnvTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the main window (its start-up reads the settings file); false when the start-up stopped.
    bool createMainWindow();
    // Shows the window and answers the sign-in; true when the session is open.
    bool signIn(const QString &user = QStringLiteral("ADMIN"), const QString &password = {});
    // Lets the event loop run until nothing is pending (deferred deletes included).
    static void settle(int ms = 0);
    // A menu item as the ribbon makes one: caption and tag, its click the main window's menu click.
    QAction *menuItem(const QString &caption, int tag);
    // With MOLVO_SCREENSHOT_DIR set, a picture saved there as name (under Xvfb the whole screen as the
    // windowing system draws it, else the window); nothing otherwise.
    static void picture(QWidget &window, const QString &name);

    QString programFolder, settingsFile;
    QStringList signInMessages;  // what the last signIn() showed
    StartupContext context;      // newCompanyWizard: none, so a missing company ends the start-up
    std::unique_ptr<TMainForm> main;
};

class MainWindowTest : public WorkstationTest {
protected:
    void SetUp() override;

    const QString companyCode = QStringLiteral("TST");
};
