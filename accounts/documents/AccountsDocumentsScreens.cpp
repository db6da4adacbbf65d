#include "AccountsDocumentsScreens.h"

#include "Receipt.h"

#include "shell/ScreenRegistry.h"

void RegisterAccountsDocumentsScreens() {
    RegisterScreen<TReceiptForm>(QStringLiteral("TReceiptForm"));
}
