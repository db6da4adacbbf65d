#include "accounts/documents/ui/AccountsDocumentsScreens.h"

#include "accounts/documents/ui/AssetDepreciation.h"
#include "accounts/documents/ui/BankRecon.h"
#include "accounts/documents/ui/BankReconEx.h"
#include "accounts/documents/ui/HeldVoucherForms.h"
#include "accounts/documents/ui/Jv.h"
#include "accounts/documents/ui/PDPost.h"
#include "accounts/documents/ui/PJpost.h"
#include "accounts/documents/ui/Receipt.h"
#include "accounts/documents/ui/ReceiptPayment.h"

#include "shell/ScreenRegistry.h"

void RegisterAccountsDocumentsScreens() {
    RegisterScreen<TJvForm>(QStringLiteral("TJvForm"));  // transaction codes 5, 7, 19, 20 and 41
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
