/*
 * Ties class names, as strings, to the form classes of the accounting documents, so that a screen
 * can be opened without its caller including the form's header.
 */
#include "accounts/documents/ui/AccountsDocumentsScreens.h"

#include "accounts/documents/ui/AssetDepreciation.h"
#include "accounts/documents/ui/BankRecon.h"
#include "accounts/documents/ui/BankReconEx.h"
#include "accounts/documents/ui/ExpenseSheet.h"
#include "accounts/documents/ui/HeldVoucherForms.h"
#include "accounts/documents/ui/Jv.h"
#include "accounts/documents/ui/PDPost.h"
#include "accounts/documents/ui/PJpost.h"
#include "accounts/documents/ui/Receipt.h"
#include "accounts/documents/ui/ReceiptPayment.h"
#include "accounts/documents/ui/SalesInv.h"

#include "shell/ScreenRegistry.h"

// The string is the lookup key and the template argument the class behind it, so the two must
// change together. A key that differs from the name a caller asks for leaves that caller without
// its screen, and the compiler cannot notice. A new form needs its header included above and its
// own line here.
void RegisterAccountsDocumentsScreens() {
    RegisterScreen<TJvForm>(QStringLiteral("TJvForm"));  // transaction codes 5, 7, 19, 20 and 41
    // the invoice-like codes 1, 2, 10, 11, 13, 14, 15, 17, 21 and, from the reports, 22
    RegisterScreen<TSalesInvForm>(QStringLiteral("TSalesInvForm"));
    RegisterScreen<TExpenseSheetForm>(QStringLiteral("TExpenseSheetForm"));  // code 23
    RegisterScreen<TReceiptForm>(QStringLiteral("TReceiptForm"));
    RegisterScreen<TReceiptPaymentForm>(QStringLiteral("TReceiptPaymentForm"));
    RegisterScreen<TBankReconForm>(QStringLiteral("TBankReconForm"));      // 416
    RegisterScreen<TBankReconExForm>(QStringLiteral("TBankReconExForm"));  // 418
    RegisterScreen<TPJvForm>(QStringLiteral("TPJvForm"));                  // recurring templates, code 6
    RegisterScreen<TPJpostForm>(QStringLiteral("TPJpostForm"));            // their posting, form 403
    RegisterScreen<TPDCForm>(QStringLiteral("TPDCForm"));        // post-dated cheques, codes 8 and 9
    RegisterScreen<TPDpostForm>(QStringLiteral("TPDpostForm"));  // their posting, forms 401 and 402
    RegisterScreen<TAssetDepreciationForm>(QStringLiteral("TAssetDepreciationForm"));  // 405
}
