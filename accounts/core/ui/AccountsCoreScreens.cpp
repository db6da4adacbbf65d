/*
 * Enters the accounts master, setup and opening-balance screens in the shell's screen registry,
 * tying each form class to a text key. A single function does all the work and keeps no state of
 * its own. The includes bring in the form classes because RegisterScreen takes the class itself as
 * its template argument, so a further screen needs both its header and a line in the function.
 */
#include "accounts/core/ui/AccountsCoreScreens.h"

#include "accounts/core/ui/AcOpening.h"
#include "accounts/core/ui/AssetForm.h"
#include "accounts/core/ui/Calendar.h"
#include "accounts/core/ui/ChartOfAccounts.h"
#include "accounts/core/ui/CurrencyForm.h"
#include "accounts/core/ui/JobForms.h"
#include "accounts/core/ui/PartyList.h"
#include "accounts/core/ui/PartyMaster.h"
#include "accounts/core/ui/SetupForm.h"
#include "accounts/core/ui/SimpleMasters.h"
#include "shell/ScreenRegistry.h"

// Each key repeats the class name letter for letter. The compiler checks the template argument but
// not the string, so renaming a class means changing its key by hand, along with whatever asks for
// the screen by that key.
void RegisterAccountsCoreScreens() {
    RegisterScreen<TSetupForm>(QStringLiteral("TSetupForm"));              // 508 of the accounts package
    RegisterScreen<TEditCompanyForm>(QStringLiteral("TEditCompanyForm"));  // 507
    RegisterScreen<TChartOfAccountsForm>(QStringLiteral("TChartOfAccountsForm"));  // 101
    RegisterScreen<TCurrencyForm>(QStringLiteral("TCurrencyForm"));                // 102
    RegisterScreen<TDepartmentForm>(QStringLiteral("TDepartmentForm"));            // 104
    RegisterScreen<TJobCostForm>(QStringLiteral("TJobCostForm"));                  // 105
    // Shares number 105 with the job costing screen, so the numbers alone cannot tell screens
    // apart; the key can.
    RegisterScreen<TJobDeptForm>(QStringLiteral("TJobDeptForm"));                  // 105 by department
    RegisterScreen<TAreaForm>(QStringLiteral("TAreaForm"));                        // 107
    RegisterScreen<TSalesmanForm>(QStringLiteral("TSalesmanForm"));                // 108
    RegisterScreen<TCustomerForm>(QStringLiteral("TCustomerForm"));                // 110, "D"
    RegisterScreen<TSupplierForm>(QStringLiteral("TSupplierForm"));                // 111, "C"
    RegisterScreen<TAssetForm>(QStringLiteral("TAssetForm"));                      // 114
    RegisterScreen<TTermsForm>(QStringLiteral("TTermsForm"));                      // 115
    RegisterScreen<TCountryForm>(QStringLiteral("TCountryForm"));                  // 116
    RegisterScreen<TTaxForm>(QStringLiteral("TTaxForm"));                          // 117
    RegisterScreen<TPaymentMethodForm>(QStringLiteral("TPaymentMethodForm"));      // 118
    RegisterScreen<TTagsForm>(QStringLiteral("TTagsForm"));                        // 119
    RegisterScreen<TBranchForm>(QStringLiteral("TBranchForm"));                    // 120
    RegisterScreen<TPartyListForm>(QStringLiteral("TPartyListForm"));              // 302
    RegisterScreen<TAcOpeningForm>(QStringLiteral("TAcOpeningForm"));              // 414
    RegisterScreen<TRCalendarForm>(QStringLiteral("TRCalendarForm"));              // 518
}
