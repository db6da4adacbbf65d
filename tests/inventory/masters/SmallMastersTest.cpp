// The small inventory lists and the category tree on their screens: the save checks in order, the unit
// and charge rules as the screens show them, the refusals of a delete, the lists other screens read, and
// the category tree's levels, product list and picker.
#include "MastersFixture.h"

#include "inventory/core/ui/I_Category.h"
#include "inventory/core/ui/I_SmallMasters.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/TreeList.h"

#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>

using namespace stock;

namespace {
// Runs the small master forms and the category form by their buttons and checks the messages, the
// datasets and the tables behind them. The list forms share a base with New, Save, Undo and
// Delete, so one loop can take several screens through the same steps. The main lists are held by
// the inventory object, which lets a test place the cursor in one before it clicks. A message
// answerer collects texts and answers questions only while it is in scope, so it has to exist
// before the click that raises them.
class SmallMastersTest : public MastersTest {};
}  // namespace

// Each case fills in just enough to reach the check it is after. A location code of spaces still
// counts as empty; with W3 as the code, the same form goes on to complain about the missing
// location name.
TEST_F(SmallMastersTest, EachListChecksItsFieldsInOrder) {
    struct Case {
        // A function and not a form, so that each screen is opened only when its case is run.
        std::function<TI_MasterListForm *()> open;
        // Receives the form as its base type and casts it back, which is valid only because the
        // opener in the same case made that very type.
        std::function<void(TI_MasterListForm *)> fill;  // what is typed before the save
        QString message;
    };
    const QList<Case> cases = {
        {[this] { return open<TI_LocationForm>(); },
         [this](auto *f) { type(static_cast<TI_LocationForm *>(f)->edtCode, QStringLiteral("   ")); },
         QStringLiteral("Code cannot be empty.")},
        {[this] { return open<TI_LocationForm>(); },
         [this](auto *f) { type(static_cast<TI_LocationForm *>(f)->edtCode, QStringLiteral("W3")); },
         QStringLiteral("Location cannot be empty.")},
        {[this] { return open<TI_BinForm>(); },
         [this](auto *f) { type(static_cast<TI_BinForm *>(f)->edtCode, QStringLiteral("B1")); },
         QStringLiteral("Bin Description cannot be empty.")},
        {[this] { return open<TI_UnitForm>(); }, [](auto *) {}, QStringLiteral("Unit cannot be empty.")},
        {[this] { return open<TI_ManufForm>(); }, [](auto *) {}, QStringLiteral("Code cannot be empty.")},
        {[this] { return open<TI_ChargesForm>(); }, [](auto *) {},
         QStringLiteral("Description cannot be empty.")},
        {[this] { return open<TI_ChargesForm>(); },
         [this](auto *f) {
             auto *c = static_cast<TI_ChargesForm *>(f);
             type(c->edtDesc, QStringLiteral("Freight"));
             choose(c->lcbSalesAc, Sales);
         },
         QStringLiteral("Purchase A/c cannot be empty.")},
        {[this] { return open<TI_LabRateForm>(); }, [](auto *) {}, QStringLiteral("Code cannot be empty.")},
        {[this] { return open<TI_PriceTypeForm>(); }, [](auto *) {},
         QStringLiteral("Description cannot be empty.")},
    };
    for (const Case &c : cases) {
        TI_MasterListForm *f = c.open();
        f->btnNew->click();
        c.fill(f);
        ScopedMessageAnswerer messages;
        f->btnSave->click();
        // The whole list is compared, so a save must stop at the first failed check and not report
        // the later ones as well.
        EXPECT_EQ(messages.texts(), QStringList{c.message}) << f->windowTitle().toStdString();
        EXPECT_TRUE(f->btnUndo->isEnabled()) << f->windowTitle().toStdString();
        // The refused record is still being edited; Undo drops it before the next case, which may
        // use the same kind of form.
        f->btnUndo->click();
    }
}

// The code is typed in lower case and expected as W3, and the active flag is expected as 1 without
// being set on the screen.
TEST_F(SmallMastersTest, ASavedLocationIsCurrentAndReachesTheProductScreensList) {
    auto *f = open<TI_LocationForm>();
    f->btnNew->click();
    type(f->edtCode, QStringLiteral("w3"));
    type(f->edtDesc, QStringLiteral("Warehouse Three"));
    ScopedMessageAnswerer messages;
    f->btnSave->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    DataSet &list = iv().cdsLocation;
    // Read without a Locate, which proves that the list stands on the new record after the save.
    EXPECT_EQ(list.FieldByName(QStringLiteral("LOCCODE")).AsString(), QStringLiteral("W3"));
    EXPECT_EQ(list.FieldByName(QStringLiteral("ISACTIVE")).AsInteger(), 1);
    // The product screen reads a separate lookup list, so the save has to refresh that one too.
    EXPECT_TRUE(lk().cdsLocL.Locate(QStringLiteral("LOCCODE"), QStringLiteral("W3")));
}

TEST_F(SmallMastersTest, UnitKindsAsTheScreenShowsThem) {
    auto *f = open<TI_UnitForm>();
    f->btnNew->click();
    EXPECT_TRUE(f->chkPrimary->isChecked());
    EXPECT_FALSE(f->edtFactor->isVisibleTo(f));
    type(f->edtDesc, QStringLiteral("BOX"));
    f->btnSave->click();
    DataSet &u = iv().cdsUnit;
    ASSERT_TRUE(u.Locate(QStringLiteral("UNITDESC"), QStringLiteral("BOX")));
    const int box = u.FieldByName(QStringLiteral("UNITKEY")).AsInteger();
    // A primary unit is stored as its own lower unit with a factor of 1, although neither was
    // entered.
    EXPECT_EQ(u.FieldByName(QStringLiteral("LUNITKEY")).AsInteger(), box);
    EXPECT_EQ(u.FieldByName(QStringLiteral("LMFACTOR")).AsFloat(), 1);

    // A packing unit of itself is refused.
    f->btnNew->click();
    f->chkPrimary->click();
    EXPECT_TRUE(f->edtFactor->isVisibleTo(f));
    type(f->edtDesc, QStringLiteral("CRATE"));
    // Written straight to the dataset, to give the crate its own key as lower unit whatever the
    // screen's list would offer. Being primary is turned off first, because a primary unit does
    // point to itself.
    u.FieldByName(QStringLiteral("LUNITKEY")).SetValue(u.FieldByName(QStringLiteral("UNITKEY")).Value());
    {
        ScopedMessageAnswerer messages;
        f->btnSave->click();
        EXPECT_EQ(messages.texts(),
                  QStringList{QStringLiteral("Unit Name and Lower Unit Name cannot be the same.")});
    }
    // The crate is dropped so that the cursor can move back to the saved box.
    f->btnUndo->click();

    // The kind of a saved unit stays.
    ASSERT_TRUE(u.Locate(QStringLiteral("UNITDESC"), QStringLiteral("BOX")));
    f->btnEdit->click();
    ScopedMessageAnswerer messages;
    f->chkPrimary->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Can't change Lower unit.")});
    // The refused click must leave no pending change behind, even though the record is open for
    // editing.
    EXPECT_EQ(u.ChangeCount(), 0);
}

TEST_F(SmallMastersTest, DeletesOfListsInUseAreRefused) {
    const int p = addProduct(QStringLiteral("A"));
    // A price under type 1 puts that price type in use, for the second case below.
    setPrice(p, 1, 5);
    // The second location is only the destination of a transfer.
    exec(QStringLiteral(
             "INSERT INTO I_TRMAS (TRKEY, TRNO, FIN_YR_CODE, TRDATE, FLOCKEY, TLOCKEY, TRAN_STATUS) "
             "VALUES (901, 901, 1, '2026-02-02', :F, :T, 'A')"),
         {{QStringLiteral("F"), Loc1}, {QStringLiteral("T"), Loc2}});
    // Takes away the location's product rows without stock, so that the transfer is what remains
    // to hold the location.
    exec(QStringLiteral("DELETE FROM I_PRODLOC WHERE LOCKEY = :L AND LPKGSTOCK = 0"),
         {{QStringLiteral("L"), Loc2}});
    struct Case {
        std::function<TI_MasterListForm *()> open;
        DataSet *list;
        const char *key;
        QVariant value;
    };
    // The temporary list lives for the whole loop, so the reference to each case stays valid.
    for (const Case &c :
         QList<Case>{{[this] { return open<TI_LocationForm>(); }, &iv().cdsLocation, "LOCKEY", Loc2},
                     {[this] { return open<TI_PriceTypeForm>(); }, &iv().cdsPriceType, "PTYPEKEY", 1}}) {
        TI_MasterListForm *f = c.open();
        // Placed after the form is opened, since Delete acts on the current record.
        ASSERT_TRUE(c.list->Locate(QLatin1String(c.key), c.value));
        ScopedMessageAnswerer messages({mrYes});
        f->btnDelete->click();
        // The question answered with Yes comes before the refusal, so only the last text is
        // compared.
        EXPECT_EQ(messages.texts().last(), kNoDeleteText()) << f->windowTitle().toStdString();
        EXPECT_TRUE(c.list->Locate(QLatin1String(c.key), c.value));
    }
}

TEST_F(SmallMastersTest, TheCategoryTreeAddsLevelsAndListsItsProducts) {
    exec(QStringLiteral("DELETE FROM I_CATEGORY"));
    auto *f = open<TI_CategoryForm>();
    DataSet &c = iv().cdsCategory;
    // Opening the form on an empty table creates this category and stores it at once, as the count
    // in the table shows.
    ASSERT_EQ(c.RecordCount(), 1);  // the top category of a company without any
    EXPECT_EQ(c.FieldByName(QStringLiteral("CATDESC")).AsString(), QStringLiteral("Inventory"));
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_CATEGORY")), 1);
    const int top = c.FieldByName(QStringLiteral("CATKEY")).AsInteger();
    f->tlCategory->selectKey(top);
    f->btnNewNext->click();  // a child of the leaf
    type(f->edtName, QStringLiteral("Tools"));
    f->btnSave->click();
    ASSERT_TRUE(c.Locate(QStringLiteral("CATDESC"), QStringLiteral("Tools")));
    EXPECT_EQ(c.FieldByName(QStringLiteral("PARENTID")).AsInteger(), top);
    const int tools = c.FieldByName(QStringLiteral("CATKEY")).AsInteger();
    f->tlCategory->selectKey(top);
    f->btnNewCurrent->click();  // beside the top category: another top category
    f->btnSave->click();
    // No name was typed, so the category is saved under its default, "New". A parent of 0 marks
    // the top level.
    ASSERT_TRUE(c.Locate(QStringLiteral("CATDESC"), QStringLiteral("New")));
    EXPECT_EQ(c.FieldByName(QStringLiteral("PARENTID")).AsInteger(), 0);
    {
        // Organising: a category goes under another node, never under its own sub-category.
        const int other = c.FieldByName(QStringLiteral("CATKEY")).AsInteger();
        // Reads the parent from the table and not from the dataset: a move is written at once,
        // without a Save.
        const auto parentOf = [&](int key) {
            return num(QStringLiteral("SELECT PARENTID FROM I_CATEGORY WHERE CATKEY = :C"),
                       {{QStringLiteral("C"), key}});
        };
        // Tools lies under the top category, so this move would close a loop. It is ignored
        // without an error, and the parent stays 0.
        f->Data.MoveCategory(top, tools);
        EXPECT_EQ(parentOf(top), 0);
        f->Data.MoveCategory(other, tools);
        EXPECT_EQ(parentOf(other), tools);
        // The loop is two steps deep here, so comparing only the target's direct parent would miss
        // it; the whole chain of parents matters.
        f->Data.MoveCategory(top, other);  // other is now below top, through tools
        EXPECT_EQ(parentOf(top), 0);
        // A target of 0 makes it a top category again. It also leaves Tools without
        // sub-categories, so the delete at the end is refused for its products alone.
        f->Data.MoveCategory(other, 0);
        EXPECT_EQ(parentOf(other), 0);
    }
    {
        // A blank name is refused and stays in editing.
        f->btnNewCurrent->click();
        c.FieldByName(QStringLiteral("CATDESC")).SetAsString(QStringLiteral("  "));
        ScopedMessageAnswerer messages;
        f->btnSave->click();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Category cannot be empty.")});
        f->btnUndo->click();
    }

    // The parent lists only the products filed directly under it.
    const int a = addProduct(QStringLiteral("A")), b = addProduct(QStringLiteral("B"));
    exec(QStringLiteral("UPDATE I_PRODUCT SET CATKEY = :C, ISACTIVE = 1 WHERE PRODKEY = :P"),
         {{QStringLiteral("C"), top}, {QStringLiteral("P"), a}});
    exec(QStringLiteral("UPDATE I_PRODUCT SET CATKEY = :C, ISACTIVE = 1 WHERE PRODKEY = :P"),
         {{QStringLiteral("C"), tools}, {QStringLiteral("P"), b}});
    // The products were filed by direct SQL, so the data is read again before a node is chosen.
    // The top category then lists A only, as B lies one level down in Tools.
    f->Data.Open();
    f->tlCategory->selectKey(top);
    f->NodeChosen();
    EXPECT_EQ(f->Data.Products.cds.RecordCount(), 1);
    EXPECT_EQ(f->Data.Products.cds.FieldByName(QStringLiteral("PRODKEY")).AsInteger(), a);

    // A product moves to another category; a category in use is not deleted, an inactive product
    // counting as a use.
    f->btnEdit->click();
    DataSet &prods = f->Data.Products.cds;
    prods.Edit();
    prods.FieldByName(QStringLiteral("CATKEY")).SetAsInteger(tools);
    // Post only keeps the move in the product list; the form's Save then writes it to the table. A
    // and B are now both in Tools.
    prods.Post();
    f->btnSave->click();
    EXPECT_EQ(
        num(QStringLiteral("SELECT CATKEY FROM I_PRODUCT WHERE PRODKEY = :P"), {{QStringLiteral("P"), a}}),
        tools);
    exec(QStringLiteral("UPDATE I_PRODUCT SET ISACTIVE = 0"));
    f->tlCategory->selectKey(tools);
    ScopedMessageAnswerer messages({mrYes});
    f->btnDelete->click();
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("Delete selected nodes?"), kNoDeleteText()}));
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_CATEGORY WHERE CATKEY = :C"),
                  {{QStringLiteral("C"), tools}}),
              1);
}

TEST_F(SmallMastersTest, ThePickerGivesTheChosenCategoryOrNothing) {
    // Starts at 5 so that a cancelled search can be seen to clear the variable and not merely
    // leave it alone.
    QVariant result = 5;
    {
        ScopedDialogAnswerer cancel(QStringLiteral("I_CategSearchForm"),
                                    [](QDialog &) { return int(QDialog::Rejected); });
        ShowCategorySearch(result);
    }
    EXPECT_TRUE(result.isNull());
    {
        // Has to be in place before the search is shown, because that call returns only once the
        // dialog is closed. The answerer is tied to the dialog's name, which is what makes the
        // cast to the search form valid.
        ScopedDialogAnswerer pick(QStringLiteral("I_CategSearchForm"), [](QDialog &d) {
            static_cast<TI_CategSearchForm &>(d).tlCategory->selectKey(2);
            return int(QDialog::Accepted);
        });
        ShowCategorySearch(result);
    }
    EXPECT_EQ(result, QVariant(2));
}
