/*
 * Builds the whole program for a test, takes it down again, and turns the dispatch tables into a
 * list of screens a test can open one by one. A test calls makeProgram, or startProgram to sign in
 * as well, before everyScreen, which reads the main window's Tools items. The openers in that list
 * run later and write the shared session globals, which TearDown puts back for the next test.
 */
#include "tests/app/ScreenWalk.h"

#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "reports/finance/FinRptDataModule.h"
#include "reports/inventory/I_InvRptDataModule.h"
#include "shell/ScreenRegistry.h"
#include "shell/Subsystems.h"
#include "shell/TarvenMenus.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/SessionState.h"

ProgramTest::ProgramTest() = default;
ProgramTest::~ProgramTest() = default;

void ProgramTest::TearDown() {
    DispatchServices = TDispatchServices();
    OpenCashBankForms = OpenPDCForms = OpenInvoiceForms = 0;
    WorkstationTest::TearDown();
    // Last made, first released. If makeProgram stopped early these pointers are still null, and
    // reset does nothing.
    invReports_.reset();
    invLookups_.reset();
    invData_.reset();
    finRpt_.reset();
}

void ProgramTest::makeProgram() {
    RegisterSubsystems();
    // A failed assertion leaves only this method, with no data module made, so callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(createMainWindow());
    // The report and inventory singletons, as the program entry makes them after the accounts data module.
    finRpt_ = std::make_unique<TdmFinRpt>();
    invData_ = std::make_unique<TI_DataModule>();
    invLookups_ = std::make_unique<TI_LkpDataModule>();
    invReports_ = std::make_unique<TI_RptDataModule>();
    ConnectDataModules();
}

void ProgramTest::startProgram() {
    ASSERT_NO_FATAL_FAILURE(makeProgram());
    ASSERT_TRUE(signIn());
    EXPECT_TRUE(LookupsLoaded) << "the shared lookups of the sign-in did not load";
}

void ScreenWalkTest::SetUp() {
    ProgramTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(makeCompany(companyCode, QStringLiteral("Test Trading Co")));
    WriteLocalSetting(CompanyValueName, companyCode);
}

QList<ScreenEntry> ScreenWalkTest::everyScreen() {
    QList<ScreenEntry> screens;
    for (const TDispatchEntry &e : DispatchTable()) {
        ScreenEntry s;
        s.caption = QStringLiteral("%1 %2").arg(e.package).arg(e.formNo);
        s.what = s.caption + QLatin1Char(' ') + e.className;
        s.className = e.className;
        s.registered = IsScreenClassRegistered(e.className);
        QAction *sender = menuItem(s.caption, MenuTag(e.package, e.formNo));
        // Entry and sender are captured by value because the opener runs after this loop has
        // ended.
        s.open = [e, sender] {
            // The company options and guards that lead the number to this class.
            LCModuleEnabled = e.className == QLatin1String("TJobCostForm");
            IsTaxEnabled = true;
            // Zeroed at each opening, so counts left by an earlier screen don't carry over.
            OpenCashBankForms = OpenPDCForms = OpenInvoiceForms = 0;
            CurrentFinYrCode = 1;
            const QString cls = e.className;
            // The answer ignores the number asked about: true for a TReceiptPaymentForm entry,
            // false for a TReceiptForm one.
            DispatchServices.IsNewReceiptForm = [cls](int) {
                return cls == QLatin1String("TReceiptPaymentForm");
            };
            OpenScreen(e.package, sender, e.formNo);
        };
        screens << s;
    }
    // The shell's own screens of the Tools page.
    for (QAction *tool : {main->dxBarBtnTransLog, main->dxBarBtnCheckUpdates, main->dxBarBtnSysMaintenance}) {
        // registered keeps its default of true, so the wiring test expects these to open.
        ScreenEntry s;
        s.caption = s.what = tool->text();
        s.className = tool == main->dxBarBtnTransLog       ? QStringLiteral("TTransLogForm")
                      : tool == main->dxBarBtnCheckUpdates ? QStringLiteral("TMolvoUpdateExForm")
                                                           : QStringLiteral("TDataVerificationForm");
        s.open = [tool] { tool->trigger(); };
        screens << s;
    }
    return screens;
}
