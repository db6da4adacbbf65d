#include "AccountsDocumentsScreens.h"

#include "Receipt.h"
#include "ReceiptPayment.h"

#include "shell/ScreenRegistry.h"

void RegisterAccountsDocumentsScreens() {
    RegisterScreen<TReceiptForm>(QStringLiteral("TReceiptForm"));
    RegisterScreen<TReceiptPaymentForm>(QStringLiteral("TReceiptPaymentForm"));
}
