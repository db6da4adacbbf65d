#include "reports/inventory/ui/InventoryReportScreens.h"

#include "reports/inventory/ui/I_StockValueReport.h"
#include "reports/inventory/ui/I_VchPrnDlg.h"
#include "inventory/core/InventoryServices.h"
#include "shell/ScreenRegistry.h"

void RegisterInventoryReportScreens() {
    RegisterScreen<TI_StockValueReportForm>(QStringLiteral("TI_StockValueReportForm"));  // 303
    InventoryServices.ShowInvVoucherPrintDialog = ShowInvVoucherPrintDialog;
    InventoryServices.PrintInvVoucherDirect = PrintInvVoucherDirect;
}
