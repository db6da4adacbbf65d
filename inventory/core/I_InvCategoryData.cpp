/*
 * Edits the category tree, held in the module's shared cdsCategory set, and the category each
 * active product is filed under. Open comes first, since the other methods read the category set,
 * the product chain and the name list it fills. New and moved categories are edited on the shared
 * set, whose own rule writes a post at once, while deletions and product moves stay pending until
 * SaveMasters writes them together. A successful delete or product save then reopens the name
 * list.
 */
#include "I_InvCategoryData.h"

#include "I_InvDataModule.h"
#include "IvRules.h"

#include "I_InvLkpDataModule.h"
#include "shell/core/DataHelpers.h"

using namespace ivrules;

TI_CategoryData::TI_CategoryData()
    : Products(QStringLiteral("CatProducts"),
               QStringLiteral("select PRODKEY, PRODCODE1, PRODDESC, CATKEY from I_PRODUCT where ISACTIVE = 1 "
                              "order by PRODCODE1")),
      Categories(QStringLiteral("CatNames"),
                 QStringLiteral("select CATKEY, CATDESC from I_CATEGORY order by CATDESC")) {
    // Moved products go back to I_PRODUCT, while the name list below is only looked at and
    // therefore locked.
    Products.dsp.SetUpdateTableName(QStringLiteral("I_PRODUCT"));
    Categories.cds.SetReadOnly(true);
}

void TI_CategoryData::Open() {
    DataSet &c = I_DataModule->cdsCategory;
    ReopenDataSet(c);
    if (c.IsEmpty()) {
        // 0 is the parent of a top category, and it has to be in place before Append starts the
        // new record.
        I_DataModule->Shared().ParentCatKey = 0;
        c.Append();
        F(c, "CATDESC").SetAsString(QStringLiteral("Inventory"));
        c.Post();  // written at once by the set's own rule
    }
    ReopenDataSet(Products.cds);
    ReopenDataSet(Categories.cds);
    if (Field *f = Products.cds.FindField(QStringLiteral("CATKEY")))
        f->SetDisplayLabel(QStringLiteral("Category"));
}

void TI_CategoryData::Close() {
    for (DataSet *ds : {&I_DataModule->cdsCategory, &Products.cds, &Categories.cds}) ds->Close();
}

void TI_CategoryData::ShowProductsOf(const QVariant &catKey) {
    showCategory(Products.cds, catKey);
}

void TI_CategoryData::NewCategory(const QVariant &focusedKey, bool nextLevel) {
    DataSet &c = I_DataModule->cdsCategory;
    // A sibling shares the focused category's parent (a top category's is 0).
    QVariant parent = 0;
    // Keys are compared as text, so the same number held in two variant types still matches.
    // Without a match the parent stays 0.
    for (int r = 1; r <= c.RecordCount(); ++r)
        if (c.ValueAt(r, F(c, "CATKEY")).toString() == focusedKey.toString()) {
            const QVariant p = c.ValueAt(r, F(c, "PARENTID"));
            parent = p.isNull() ? QVariant(0) : p;
        }
    c.Append();
    F(c, "PARENTID").SetValue(nextLevel ? focusedKey : parent);
    F(c, "CATDESC").SetAsString(QStringLiteral("New"));
}

void TI_CategoryData::MoveCategory(const QVariant &catKey, const QVariant &newParent) {
    DataSet &c = I_DataModule->cdsCategory;
    if (catKey == newParent || !c.Locate(QStringLiteral("CATKEY"), catKey))
        return;
    // A category dropped under one of its own sub-categories would close a loop that no longer hangs
    // from the tree's root, and the whole branch would vanish from the screen.
    QList<QVariant> below{catKey};
    // The list grows while it is walked. With 5 under 3 and 8 under 5, moving 3 gathers 3, 5, 8,
    // so a drop on 8 returns unchanged. The contains test keeps the walk finite if the data
    // already holds a loop.
    for (int i = 0; i < below.size(); ++i)
        for (int r = 1; r <= c.RecordCount(); ++r)
            if (c.ValueAt(r, F(c, "PARENTID")).toString() == below.at(i).toString()) {
                const QVariant child = c.ValueAt(r, F(c, "CATKEY"));
                if (child.toString() == newParent.toString())
                    return;
                if (!below.contains(child))
                    below << child;
            }
    c.Locate(QStringLiteral("CATKEY"), catKey);
    c.Edit();
    F(c, "PARENTID").SetValue(newParent);
    c.Post();
}

TIvSaveResult TI_CategoryData::DeleteCategory(const QVariant &catKey) {
    DataSet &c = I_DataModule->cdsCategory;
    QList<QVariant> doomed{catKey};
    for (int i = 0; i < doomed.size(); ++i)
        for (int r = 1; r <= c.RecordCount(); ++r)
            if (c.ValueAt(r, F(c, "PARENTID")) == doomed.at(i) &&
                !doomed.contains(c.ValueAt(r, F(c, "CATKEY"))))
                doomed << c.ValueAt(r, F(c, "CATKEY"));
    // The set's rule writes each post at once; the deletes wait for the one transaction below.
    EventSuspend<DataSet::Event> noApply(c.AfterPost);
    try {
        // Parents were gathered before their children, so walking backwards deletes the deepest
        // first: 3, 5, 8 goes as 8, 5, 3.
        for (auto it = doomed.crbegin(); it != doomed.crend(); ++it)
            if (c.Locate(QStringLiteral("CATKEY"), *it))
                c.Delete();
    } catch (...) {
        c.CancelUpdates();
        throw;
    }
    TIvSaveResult r = I_DataModule->Shared().SaveMasters({&c});
    if (!r.saved()) {
        // A refused delete puts the whole branch back, leaving no deletes pending on the shared
        // set.
        c.CancelUpdates();
    } else {
        ReopenDataSet(Categories.cds);
        ReopenDataSet(I_LkpDataModule->cdsCategoryL);
    }
    return r;
}

TIvSaveResult TI_CategoryData::SaveProducts() {
    const TIvSaveResult r = I_DataModule->Shared().SaveMasters({&Products.cds});
    if (r.saved())
        ReopenDataSet(Categories.cds);
    return r;
}

void TI_CategoryData::UndoProducts() {
    DataSet &p = Products.cds;
    if (!p.Active())
        return;
    // The row still being edited is dropped first, then the moves already posted but not saved.
    if (p.IsEditing())
        p.Cancel();
    p.CancelUpdates();
}
