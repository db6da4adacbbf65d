#pragma once
// Enters the inventory report screens with the dispatcher and sets the inventory screens' print hooks
// (InventoryServices). Called once from the program's subsystem registration, or by tests.

void RegisterInventoryReportScreens();
