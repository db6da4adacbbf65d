#pragma once
// TI_CategoryData: what the category master works on besides the module's category set: the active
// products with their category (in main-code order), which the user may move to another category, and
// the category names for that column. New categories go under a node or beside it; the moved products
// are written in one transaction. No windows; main thread only.

#include "shell/core/DataChain.h"

#include <QVariant>

struct TIvSaveResult;

class TI_CategoryData {
public:
    TI_CategoryData();

    DataChain Products;    // PRODKEY, PRODCODE1, PRODDESC, CATKEY of the active products
    DataChain Categories;  // CATKEY, CATDESC of every category, by name

    // Opens the category set (a company without categories gets the top category "Inventory", written at
    // once), the product list and the category names.
    void Open();
    void Close();
    // The products filed directly under the category; a null key lists them all.
    void ShowProductsOf(const QVariant &catKey);
    // A new category named "New": a child of the focused node (nextLevel) or a sibling of the current
    // category, in insert state for its name.
    void NewCategory(const QVariant &focusedKey, bool nextLevel);
    // The category becomes a child of the node; written at once like any edit.
    void MoveCategory(const QVariant &catKey, const QVariant &newParent);
    // The category with every category below it, refused whole when a product uses any of them; written
    // in one transaction.
    TIvSaveResult DeleteCategory(const QVariant &catKey);
    // The products' new categories in one transaction; a refusal keeps them pending.
    TIvSaveResult SaveProducts();
    void UndoProducts();
};
