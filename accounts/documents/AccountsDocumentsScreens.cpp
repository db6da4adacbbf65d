/*
 * Registers the three accounts document forms with the shell's screen registry, each under its own
 * class name as the key.
 */
#include "AccountsDocumentsScreens.h"

#include "Jv.h"
#include "Receipt.h"
#include "ReceiptPayment.h"

#include "shell/ScreenRegistry.h"

void RegisterAccountsDocumentsScreens() {
    RegisterScreen<TJvForm>(QStringLiteral("TJvForm"));  // transaction codes 5, 7, 19, 20 and 41
    RegisterScreen<TReceiptForm>(QStringLiteral("TReceiptForm"));
    RegisterScreen<TReceiptPaymentForm>(QStringLiteral("TReceiptPaymentForm"));
}
