#pragma once
// The program on a workstation of its own, as the program entry builds it: the subsystems registered, the
// report and inventory data modules made in the entry's order after the main window, the data modules'
// services connected. ProgramTest leaves the company to the test (the new-company wizard on an empty data
// folder, as a first start has it); ScreenWalkTest adds company TST and gives, for each form number of the
// dispatch tables (and each screen of the Tools page), an opener that sets the company options and guards
// that lead the dispatcher to its class and opens it in a tab. The wiring test opens and closes each; the
// robustness test drives each with keys and clicks.

#include "tests/support/session/MainWindowEnv.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class TdmFinRpt;
class TI_DataModule;
class TI_LkpDataModule;
class TI_RptDataModule;

class ProgramTest : public WorkstationTest {
protected:
    ProgramTest();
    ~ProgramTest() override;
    void TearDown() override;
    // Registers the subsystems and makes the main window and the data modules; startProgram also signs in.
    // Use both with ASSERT_NO_FATAL_FAILURE.
    void makeProgram();
    void startProgram();

private:
    std::unique_ptr<TdmFinRpt> finRpt_;
    std::unique_ptr<TI_DataModule> invData_;
    std::unique_ptr<TI_LkpDataModule> invLookups_;
    std::unique_ptr<TI_RptDataModule> invReports_;
};

struct ScreenEntry {
    QString caption;    // "<package> <form number>", or the Tools item's text
    QString what;       // caption and class, for failure texts
    QString className;  // the class the dispatcher opens
    bool registered = true;
    std::function<void()> open;  // through the dispatcher (or the Tools item), as a menu item's click
};

class ScreenWalkTest : public ProgramTest {
protected:
    void SetUp() override;
    // In the dispatch tables' order, then the Tools page's screens.
    QList<ScreenEntry> everyScreen();

    const QString companyCode = QStringLiteral("TST");
};
