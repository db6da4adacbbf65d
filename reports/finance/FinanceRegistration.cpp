/*
 * Connects the financial reports to the rest of the program at startup. Screens are registered
 * under their class names, and printing functions are assigned to hooks and service tables that
 * other modules call, so those modules need not include the report code. The lambdas at the end
 * look up the report data module when they are called, not when they are registered. Registration
 * can therefore run before that module is created, and each lambda has its own answer for when it
 * is absent.
 */
#include "reports/finance/FinanceRegistration.h"

#include "accounts/core/ui/AccountsServices.h"
#include "accounts/documents/AssetDepreciation.h"
#include "accounts/documents/BankReconData.h"
#include "reports/finance/AnalysisPivots.h"
#include "reports/finance/AssetReport.h"
#include "reports/finance/BalanceSheet.h"
#include "reports/finance/Budget.h"
#include "reports/finance/CashFlow.h"
#include "reports/finance/DailySummary.h"
#include "reports/finance/DayBook.h"
#include "reports/finance/FinRptDataModule.h"
#include "reports/finance/FinSchedule.h"
#include "reports/finance/InvoiceCollection.h"
#include "reports/finance/JobReports.h"
#include "reports/finance/Ledger.h"
#include "reports/finance/MasterListReports.h"
#include "reports/finance/PdcReport.h"
#include "reports/finance/ProfitLoss.h"
#include "reports/finance/QuickView.h"
#include "reports/finance/RegisterRpt.h"
#include "reports/finance/ReportCentral.h"
#include "reports/finance/SMCommRptDlg.h"
#include "reports/finance/Statement.h"
#include "reports/finance/TaxDetailRpt.h"
#include "reports/finance/TaxRpt.h"
#include "reports/finance/TranListPrnDlg.h"
#include "reports/finance/TranStatistics.h"
#include "reports/finance/TrialBalance.h"
#include "reports/finance/VchPrnDlg.h"
#include "shell/ReportDelivery.h"
#include "shell/ScreenRegistry.h"
#include "shell/TarvenMenus.h"
#include "shell/core/Errors.h"

// The registrations create no form here; they tie a name to a type for later creation. The
// assignments replace whatever a hook held before, so a hook called earlier than this function
// doesn't reach the functions below.
void RegisterFinanceReportScreens() {
    // The string is the key by which a screen is later requested, and the compiler doesn't compare
    // it with the template argument. When a class is renamed, change both, along with the places
    // that ask for it by name.
    RegisterScreen<TLedgerForm>(QStringLiteral("TLedgerForm"));
    RegisterScreen<TTrialBalanceForm>(QStringLiteral("TTrialBalanceForm"));
    RegisterScreen<TReportCentralForm>(QStringLiteral("TReportCentralForm"));
    RegisterScreen<TPdcRepOptForm>(QStringLiteral("TPdcRepOptForm"));
    RegisterScreen<TBudgetForm>(QStringLiteral("TBudgetForm"));  // 318
    RegisterScreen<TStatementForm>(QStringLiteral("TStatementForm"));
    RegisterScreen<TQuickViewForm>(QStringLiteral("TQuickViewForm"));
    // An assignment among the registrations: the asset schedule is printed through a function,
    // without a screen of its own in this list.
    PrintAssetSchedule = GenerateAssetReport;
    RegisterScreen<TProfitLossForm>(QStringLiteral("TProfitLossForm"));
    RegisterScreen<TBalanceSheetForm>(QStringLiteral("TBalanceSheetForm"));
    RegisterScreen<TCashFlowForm>(QStringLiteral("TCashFlowForm"));
    RegisterScreen<TDayBookForm>(QStringLiteral("TDayBookForm"));
    RegisterScreen<TFinScheduleForm>(QStringLiteral("TFinScheduleForm"));
    RegisterScreen<TTranListPrnDlgForm>(QStringLiteral("TTranListPrnDlgForm"));
    RegisterScreen<TInvoiceCollectionForm>(QStringLiteral("TInvoiceCollectionForm"));  // 329
    RegisterScreen<TDailySummaryForm>(QStringLiteral("TDailySummaryForm"));            // 324
    RegisterScreen<TTranStatisticsForm>(QStringLiteral("TTranStatisticsForm"));        // 327
    RegisterScreen<TRegisterRptForm>(QStringLiteral("TRegisterRptForm"));              // 330
    RegisterScreen<TTaxRptForm>(QStringLiteral("TTaxRptForm"));                        // 331
    RegisterScreen<TTaxDetailRptForm>(QStringLiteral("TTaxDetailRptForm"));            // 332
    RegisterScreen<TCOAReportForm>(QStringLiteral("TCOAReportForm"));                  // 301
    // Contract cost printing is also offered as a service function, next to the job screens but
    // not registered as one of them.
    AccountsServices.PrintContractCost = GenerateContCostAnalyzReport;
    RegisterScreen<TJobListPrnForm>(QStringLiteral("TJobListPrnForm"));                        // 311
    RegisterScreen<TCostSheetForm>(QStringLiteral("TCostSheetForm"));                          // 312
    RegisterScreen<TCostSheetSummaryForm>(QStringLiteral("TCostSheetSummaryForm"));            // 313
    RegisterScreen<TSMCommRptDlgForm>(QStringLiteral("TSMCommRptDlgForm"));                    // 314
    RegisterScreen<TJobLedgerForm>(QStringLiteral("TJobLedgerForm"));                          // 320
    RegisterScreen<TJobSummaryForm>(QStringLiteral("TJobSummaryForm"));                        // 325
    RegisterScreen<TAccountsAnalysisPivotForm>(QStringLiteral("TAccountsAnalysisPivotForm"));  // 601
    RegisterScreen<TDeptAnalysisPivotForm>(QStringLiteral("TDeptAnalysisPivotForm"));          // 602
    RegisterScreen<TSalesmanAnalysisPivotForm>(QStringLiteral("TSalesmanAnalysisPivotForm"));  // 603
    RegisterScreen<TJobAnalysisPivotForm>(QStringLiteral("TJobAnalysisPivotForm"));            // 604
    RegisterScreen<TJobCostAnalysisForm>(QStringLiteral("TJobCostAnalysisForm"));              // 605
    RegisterScreen<TSalesDataAnalysisForm>(QStringLiteral("TSalesDataAnalysisForm"));          // 606
    RegisterScreen<TProfitLossAnalysisForm>(QStringLiteral("TProfitLossAnalysisForm"));        // 607
    // These four give voucher and bank code its way into the reports: the print dialog, the book
    // balance, direct printing and printing from a voucher screen. The function signatures have to
    // match the hooks' types, so a changed parameter list must be changed on both sides.
    ShowVoucherPrintDialogHook = ShowVoucherPrintDialog;
    BankBookBalanceBefore = BookBalanceBefore;
    PrintVoucherDirectHook = PrintVoucherDirect;
    AccountsServices.PrintScreenVoucher = PrintScreenVoucher;
    // GetTemplateReport: an accounts voucher template is designed on the voucher report.
    DispatchServices.CurrentTemplateType = [] {
        // Zero stands for no current template: no data module, a closed template dataset or one
        // without rows. The dataset is tested for being open and filled before its field is read,
        // and the type is that of the row the dataset is on at the time of the call.
        if (!dmFinRpt)
            return 0;
        const DataSet &rows = dmFinRpt->cdsRptTemplate;
        return rows.Active() && !rows.IsEmpty() ? rows.FieldByName(QStringLiteral("VCHRTMTYPE")).AsInteger()
                                                : 0;
    };
    // Hands out the address of a member of the data module, or null without a module. The caller
    // must test for null, must not delete the report and must not keep the pointer beyond the
    // module's life.
    DispatchServices.AccountsVoucherReport = []() -> Report * {
        return dmFinRpt ? &dmFinRpt->AcVchReport : nullptr;
    };
    AccountsServices.GeneratePartyList = [](int kind, int location, int layout) {
        // Unlike the two lookups above, this one is a command with no result to signal failure, so
        // a missing module is raised as an error; returning quietly would leave the user without a
        // list and without a reason.
        if (!dmFinRpt)
            throw MolvoError(QStringLiteral("The financial report data module has not been created."));
        dmFinRpt->GeneratePartyList(kind, location, layout);
    };
}
