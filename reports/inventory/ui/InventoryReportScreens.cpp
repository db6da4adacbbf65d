/*
 * Fills the screen registry and the print hooks of the inventory module in one pass. Single forms
 * are registered here under their class names as text, while related forms are left to group
 * functions that their own headers declare. The last step assigns the print functions to slots in
 * InventoryServices, so an inventory screen can print through a slot without including a report
 * header.
 */
#include "reports/inventory/ui/InventoryReportScreens.h"

#include "inventory/core/InventoryServices.h"
#include "reports/inventory/ui/AssemblyReport.h"
#include "reports/inventory/ui/I_AnalysisPivots.h"
#include "reports/inventory/ui/I_BarCodeGenPrnDlg.h"
#include "reports/inventory/ui/I_JobCardReport.h"
#include "reports/inventory/ui/I_JournalReport.h"
#include "reports/inventory/ui/I_PriceListPrnDlg.h"
#include "reports/inventory/ui/I_ProfitReport.h"
#include "reports/inventory/ui/I_QuickView.h"
#include "reports/inventory/ui/I_SalesAnalysisReports.h"
#include "reports/inventory/ui/I_StockAnalysisReports.h"
#include "reports/inventory/ui/I_StockIssueReports.h"
#include "reports/inventory/ui/I_StockListReports.h"
#include "reports/inventory/ui/I_StockValueReport.h"
#include "reports/inventory/ui/I_VchPrnDlg.h"
#include "reports/inventory/ui/PosReceipt.h"
#include "reports/inventory/ui/ThingstodoIV.h"
#include "shell/ScreenRegistry.h"

void RegisterInventoryReportScreens() {
    // The text is the key a screen is looked up by, so it has to stay equal to the name the
    // callers pass; a changed class name does not change it.
    RegisterScreen<TI_StockValueReportForm>(QStringLiteral("TI_StockValueReportForm"));  // 303
    RegisterScreen<TI_PriceListPrnDlgForm>(QStringLiteral("TI_PriceListPrnDlgForm"));    // 305
    RegisterScreen<TI_BarCodeGenPrnDlgForm>(QStringLiteral("TI_BarCodeGenPrnDlgForm"));  // 308
    RegisterScreen<TI_ProfitReportForm>(QStringLiteral("TI_ProfitReportForm"));          // 363
    RegisterScreen<TI_JobCardReportForm>(QStringLiteral("TI_JobCardReportForm"));        // 387
    RegisterInventoryJournalScreens();
    RegisterInventoryStockListScreens();
    RegisterInventoryStockAnalysisScreens();
    RegisterInventoryStockIssueScreens();
    RegisterInventoryAnalysisScreens();
    RegisterInventoryAnalysisReportScreens();
    RegisterScreen<TI_QuickViewForm>(QStringLiteral("TI_QuickViewForm"));    // 516
    RegisterScreen<TThingstodoIVForm>(QStringLiteral("TThingstodoIVForm"));  // 517
    // The slots are plain assignments, so a second call of this function would set the same
    // targets again.
    InventoryServices.ShowInvVoucherPrintDialog = ShowInvVoucherPrintDialog;
    InventoryServices.PrintInvVoucherDirect = PrintInvVoucherDirect;
    // A SilentAbort for a sale that is not found passes through the lambda to the screen that
    // called the hook.
    InventoryServices.PrintPOSRcpt = [](int tranCode, int invNo) { PrintPOSRcpt(tranCode, invNo); };
    InventoryServices.PrintAssembly = PrintAssembly;
}
