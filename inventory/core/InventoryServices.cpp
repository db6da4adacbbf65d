/*
 * Defines the program's single set of service hooks, each unset at start.
 */
#include "InventoryServices.h"

TInventoryServices InventoryServices;
