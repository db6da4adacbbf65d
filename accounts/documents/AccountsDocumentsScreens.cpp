#include "AccountsDocumentsScreens.h"

#include "shell/ScreenRegistry.h"

void RegisterAccountsDocumentsScreens() {}
