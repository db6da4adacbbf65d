#include "InventoryScreens.h"

#include "shell/ScreenRegistry.h"

// One line per screen, in the order of their form numbers.
void RegisterInventoryScreens() {
}
