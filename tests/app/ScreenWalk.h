#pragma once
// Every screen the program offers, on the real main window signed in to a company: the subsystems
// registered as the program entry registers them, the inventory data modules made as it makes them, and
// for each form number of the dispatch tables (and each screen of the Tools page) an opener that sets the
// company options and guards that lead the dispatcher to its class and opens it in a tab. The wiring test
// opens and closes each; the robustness test drives each with keys and clicks.

#include "tests/support/session/MainWindowEnv.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class TdmFinRpt;
class TI_DataModule;
class TI_LkpDataModule;
class TI_RptDataModule;

struct ScreenEntry {
    QString caption;    // "<package> <form number>", or the Tools item's text
    QString what;       // caption and class, for failure texts
    QString className;  // the class the dispatcher opens
    bool registered = true;
    std::function<void()> open;  // through the dispatcher (or the Tools item), as a menu item's click
};

class ScreenWalkTest : public MainWindowTest {
protected:
    ScreenWalkTest();
    ~ScreenWalkTest() override;
    void TearDown() override;
    // Registers the subsystems and makes the main window and the data modules; startProgram also signs in.
    // Use both with ASSERT_NO_FATAL_FAILURE.
    void makeProgram();
    void startProgram();
    // In the dispatch tables' order, then the Tools page's screens.
    QList<ScreenEntry> everyScreen();

private:
    std::unique_ptr<TdmFinRpt> finRpt_;
    std::unique_ptr<TI_DataModule> invData_;
    std::unique_ptr<TI_LkpDataModule> invLookups_;
    std::unique_ptr<TI_RptDataModule> invReports_;
};
