#pragma once
// The voucher screens' tests on a signed-in company of March 2026 with every right, the accounts package
// and no synchronisation; a refusal raised inside a grid cell's edit is shown as the program entry shows
// it. The counts of the open cash, bank and cheque screens go back to none after each test.
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiErrors.h"
#include "shell/TarvenMenus.h"
#include "shell/core/GlobalVars.h"
#include "tests/support/session/SessionEnv.h"

class VoucherScreenTest : public SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        if (HasFatalFailure())
            return;
        WorkingDate = QDate(2026, 3, 10);
        CanAdd = CanEdit = CanDelete = CanPrint = true;
        IsTaxEnabled = MultiCurrencyEnabled = JobAllocationEnabled = false;
        CurrentPkgCode = QStringLiteral("AC");
        SyncEnabled = false;
        setUiErrorReporter([](const QString &m) {
            if (!m.isEmpty())
                MessageDlg(m, mtError, mbOK);
        });
    }
    void TearDown() override {
        setUiErrorReporter(nullptr);
        OpenCashBankForms = OpenPDCForms = 0;
        SignedInTest::TearDown();
    }
};
