#include "reports/finance/FinanceRegistration.h"

#include "reports/finance/Ledger.h"
#include "reports/finance/ReportCentral.h"
#include "reports/finance/TrialBalance.h"
#include "reports/finance/VchPrnDlg.h"
#include "shell/ReportOutput.h"
#include "shell/ScreenRegistry.h"

void RegisterFinanceReportScreens() {
    RegisterScreen<TLedgerForm>(QStringLiteral("TLedgerForm"));
    RegisterScreen<TTrialBalanceForm>(QStringLiteral("TTrialBalanceForm"));
    RegisterScreen<TReportCentralForm>(QStringLiteral("TReportCentralForm"));
    ShowVoucherPrintDialogHook = ShowVoucherPrintDialog;
    PrintVoucherDirectHook = PrintVoucherDirect;
}
