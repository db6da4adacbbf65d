#include "InventoryScreens.h"

#include "I_POSEntry.h"
#include "I_PayTypePOS.h"

#include "shell/ScreenRegistry.h"

// One line per screen, in the order of their form numbers.
void RegisterInventoryScreens() {
    RegisterScreen<TI_PayTypePOSForm>(QStringLiteral("TI_PayTypePOSForm"));
    RegisterScreen<TI_POSEntryForm>(QStringLiteral("TI_POSEntryForm"));
}
