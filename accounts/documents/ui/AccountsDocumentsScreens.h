#pragma once
// Enters every screen of the accounting documents into the screen table by its class name, for the
// dispatcher and the tab host (shell/ScreenRegistry.h). Called once from the program entry; tests call it
// before they open screens by name.

void RegisterAccountsDocumentsScreens();
