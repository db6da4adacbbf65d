/*
 * Ties the inventory screens to the rest of the program at run time. RegisterInventoryScreens
 * enters the form classes in the screen registry by name, so that a caller can open one without
 * including its header, and then fills the two product dialog hooks. Those hooks sit in one global
 * structure that other inventory screens read. Both become usable only once the function has run,
 * so it has to come before a screen is opened by name.
 */
#include "InventoryScreens.h"

#include "I_CashMemo.h"
#include "I_POSEntry.h"
#include "I_PayTypePOS.h"
#include "I_ProdQuickInfo.h"
#include "I_SalesDocForms.h"
#include "I_SalesInvoice.h"
#include "I_StockIssue.h"

#include "inventory/core/ui/I_Adjustment.h"
#include "inventory/core/ui/I_Assembly.h"
#include "inventory/core/ui/I_BarCodeEx.h"
#include "inventory/core/ui/I_BarcodeGenerator.h"
#include "inventory/core/ui/I_Category.h"
#include "inventory/core/ui/I_PchCosting.h"
#include "inventory/core/ui/I_Product.h"
#include "inventory/core/ui/I_PurchaseSide.h"
#include "inventory/core/ui/I_Setup.h"
#include "inventory/core/ui/I_SmallMasters.h"
#include "inventory/core/ui/I_StockTransfer.h"
#include "inventory/core/ui/I_UpdateOpStock.h"
#include "shell/ScreenRegistry.h"

// The single definition behind the header's extern. Both hooks start out as empty std::function
// objects, and calling an empty one throws, so callers test a hook before using it.
TInventoryScreenServices InventoryScreenServices;

// One line per screen, in the order of their form numbers.
void RegisterInventoryScreens() {
    // The name is a plain string that the compiler does not check against the class. Renaming a
    // form means changing the template argument, this text and the dispatcher's table together.
    RegisterScreen<TI_CategoryForm>(QStringLiteral("TI_CategoryForm"));                  // 101
    RegisterScreen<TI_LocationForm>(QStringLiteral("TI_LocationForm"));                  // 102
    RegisterScreen<TI_BinForm>(QStringLiteral("TI_BinForm"));                            // 103
    RegisterScreen<TI_UnitForm>(QStringLiteral("TI_UnitForm"));                          // 104
    RegisterScreen<TI_ManufForm>(QStringLiteral("TI_ManufForm"));                        // 105
    RegisterScreen<TI_ProductForm>(QStringLiteral("TI_ProductForm"));                    // 106
    RegisterScreen<TI_ChargesForm>(QStringLiteral("TI_ChargesForm"));                    // 107
    RegisterScreen<TI_LabRateForm>(QStringLiteral("TI_LabRateForm"));                    // 108
    RegisterScreen<TI_PriceTypeForm>(QStringLiteral("TI_PriceTypeForm"));                // 109
    RegisterScreen<TI_PayTypePOSForm>(QStringLiteral("TI_PayTypePOSForm"));              // 110
    RegisterScreen<TI_BarCodeExForm>(QStringLiteral("TI_BarCodeExForm"));                // 310
    RegisterScreen<TI_UpdatePriceForm>(QStringLiteral("TI_UpdatePriceForm"));            // 405
    RegisterScreen<TI_UpdateOpStockForm>(QStringLiteral("TI_UpdateOpStockForm"));        // 406
    RegisterScreen<TI_BarcodeGeneratorForm>(QStringLiteral("TI_BarcodeGeneratorForm"));  // 408
    RegisterScreen<TI_SetupForm>(QStringLiteral("TI_SetupForm"));                  // settings, package IV
    // A class that serves several form numbers is registered once, since the registry goes by
    // class name; this one stands for two numbers and the delivery order below for three.
    RegisterScreen<TI_QuoteForm>(QStringLiteral("TI_QuoteForm"));                  // 20201030, 20201031
    RegisterScreen<TI_DeliveryOrderForm>(QStringLiteral("TI_DeliveryOrderForm"));  // 20202032, 34, 39
    RegisterScreen<TI_DOReturnForm>(QStringLiteral("TI_DOReturnForm"));            // 20202033
    RegisterScreen<TI_SalesInvoiceForm>(QStringLiteral("TI_SalesInvoiceForm"));    // 20203001
    RegisterScreen<TI_SalesReturnForm>(QStringLiteral("TI_SalesReturnForm"));      // 20207011
    RegisterScreen<TI_CashMemoForm>(QStringLiteral("TI_CashMemoForm"));            // 20204021
    RegisterScreen<TI_CashCumDNForm>(QStringLiteral("TI_CashCumDNForm"));          // 20215015
    RegisterScreen<TI_StockIssueForm>(QStringLiteral("TI_StockIssueForm"));        // 20216020
    RegisterScreen<TI_JobCardForm>(QStringLiteral("TI_JobCardForm"));              // 20216024
    RegisterScreen<TI_POSEntryForm>(QStringLiteral("TI_POSEntryForm"));
    RegisterScreen<TI_POrderForm>(QStringLiteral("TI_POrderForm"));                // 20208035
    RegisterScreen<TI_GRVForm>(QStringLiteral("TI_GRVForm"));                      // 20208036
    RegisterScreen<TI_GRVReturnForm>(QStringLiteral("TI_GRVReturnForm"));          // 20208037
    RegisterScreen<TI_PurchaseForm>(QStringLiteral("TI_PurchaseForm"));            // 20209002
    RegisterScreen<TI_PchReturnForm>(QStringLiteral("TI_PchReturnForm"));          // 20210010
    RegisterScreen<TI_StockTransferForm>(QStringLiteral("TI_StockTransferForm"));  // 20211040
    RegisterScreen<TI_AdjustmentForm>(QStringLiteral("TI_AdjustmentForm"));        // 20212041
    RegisterScreen<TI_AssemblyForm>(QStringLiteral("TI_AssemblyForm"));            // 20213042
    RegisterScreen<TI_PchCostingForm>(QStringLiteral("TI_PchCostingForm"));        // 20214043
    // The free functions are assigned to the hooks here, so screens can open these dialogs through
    // the structure without including the header that declares them. Their signatures must stay
    // compatible with the std::function types.
    InventoryScreenServices.ShowProductQuickInfo = ShowProductQuickInfo;
    InventoryScreenServices.ShowProductTransactions = ShowProductTransactions;
}
