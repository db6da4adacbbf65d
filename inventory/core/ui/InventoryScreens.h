#pragma once
// Enters the inventory masters and document screens into the screen registry under their class names
// (the dispatcher's inventory table names them by form number). Called once from the program entry;
// tests call it before they open screens by name.

#include <QString>

#include <functional>

void RegisterInventoryScreens();

// The product dialogs other inventory screens open (the product master, the line grids). An unset hook
// hides the command that needs it.
struct TInventoryScreenServices {
    // The quick-info dialog of a product for a party (empty: none), substitutes suppressed or offered;
    // the key of the product the user switched to, 0 for none.
    std::function<qint32(qint32 prodKey, const QString &acCode, bool suppressSubstitutes)>
        ShowProductQuickInfo;
    // The transaction list of a product under the caption.
    std::function<void(qint32 prodKey, const QString &caption)> ShowProductTransactions;
};
extern TInventoryScreenServices InventoryScreenServices;
