// Product and small-master rules: the defaults of a new product, code uniqueness per code column, the
// running opening stock of a location, kits, the automatic code, the category path, the guards of a
// delete, and the settings' own checks.
#include "IvModuleFixture.h"

#include "inventory/core/IvOrderDocs.h"
#include "inventory/core/IvPurchaseDocs.h"
#include "inventory/core/IvSalesDocs.h"

#include "inventory/core/IvStockDocs.h"
#include "shell/core/DataHelpers.h"

using namespace stock;

namespace {
// Holds what the product tests share: the seven product data sets are opened and saved as one
// group, and the two "new" helpers leave their row unposted, so each test can read defaults or
// provoke a refusal before it posts or cancels.
class ProductRulesTest : public IvModuleTest {
protected:
    DataSet &p() { return iv().cdsProduct; }
    // Opens the same seven data sets that saveProducts hands over. A detail set added to one list
    // belongs in the other too, or its rows would be opened and not saved.
    void openProducts() {
        for (DataSet *ds : {&iv().cdsProduct, &iv().cdsProdLoc, &iv().cdsProdPrice, &iv().cdsProdAsm,
                            &iv().cdsProdBin, &iv().cdsProdSupp, &iv().cdsProdLabRate})
            ReopenDataSet(*ds);
    }
    // A new product with its first code, through the rules, posted.
    void newProduct(const QString &code, int type = 0) {
        // The appended row stays in insert state: the caller calls Post itself, which lets a test
        // look at the defaults or at a refused Post first.
        p().Append();
        // The code goes in through the field's setter, so the checks for an empty or a taken code
        // already run here and not at Post.
        f(p(), "PRODCODE1").SetAsString(code);
        f(p(), "PRODDESC").SetAsString(code);
        f(p(), "ASSEMBLED").SetAsInteger(type);
    }
    // A new adjustment of product "A" (10 in stock at Loc1), its header appended; returns the product.
    int newAdjustmentOfA() {
        const int a = addProduct(QStringLiteral("A"));
        opening(a, Loc1, 10, 2);
        // The key -1 stands for no existing document, so the family is open with nothing loaded
        // and the header can be appended.
        iv().Shared().OpenDocument(iv().StockDocs().famAdj, -1);
        iv().StockDocs().cdsAdjMas.Append();
        // The key is given by hand because the header is never saved in these tests. The caller
        // has to cancel the line and then the header when it is done.
        f(iv().StockDocs().cdsAdjMas, "ADJKEY").SetAsInteger(77);
        return a;
    }
    TIvSaveResult saveProducts() {
        return iv().Shared().SaveMasters({&iv().cdsProduct, &iv().cdsProdLoc, &iv().cdsProdPrice,
                                          &iv().cdsProdAsm, &iv().cdsProdBin, &iv().cdsProdSupp,
                                          &iv().cdsProdLabRate});
    }
};
}  // namespace

TEST_F(ProductRulesTest, ANewProductStartsWithARowPerLocationAndPriceType) {
    // Must come before newProduct: the location rows are made while the product is being entered,
    // so a location added later would not be among the three.
    exec(QStringLiteral(
        "INSERT INTO I_LOCATION (LOCKEY, LOCCODE, LOCDESC, ISACTIVE) VALUES (103, 'T3', 'Three', 1)"));
    openProducts();
    newProduct(QStringLiteral("NEW1"));
    // Counted before Post: the detail rows exist as soon as the product is entered, and a user can
    // edit them before anything is saved.
    EXPECT_EQ(iv().cdsProdLoc.RecordCount(), 3);
    EXPECT_EQ(iv().cdsProdPrice.RecordCount(), 3);
    EXPECT_EQ(f(p(), "CATKEY").AsInteger(), 1);
    EXPECT_EQ(f(p(), "SAC_CODE").AsString(), QStringLiteral("41010001"));
    EXPECT_EQ(f(p(), "LUNITKEY").AsInteger(), 1);
    EXPECT_EQ(f(p(), "PUNITKEY").AsInteger(), 1);
    EXPECT_EQ(f(p(), "ISACTIVE").AsInteger(), 1);
    EXPECT_EQ(f(p(), "OPDATE").AsDate(), QDate(2026, 2, 1));
    p().Post();
    const TIvSaveResult r = saveProducts();
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    // Counts in the database and not in the data set, which shows that the location rows were
    // saved along with their product.
    EXPECT_EQ(
        num(QStringLiteral("SELECT COUNT(*) FROM I_PRODLOC L JOIN I_PRODUCT P ON P.PRODKEY = L.PRODKEY WHERE "
                           "P.PRODCODE1 = 'NEW1'")),
        3);
}

TEST_F(ProductRulesTest, EachCodeColumnIsUniqueOnItsOwn) {
    // Inserted by SQL, past the rules, with a different value in each code column, so that a
    // refusal can be traced to one column alone.
    exec(QStringLiteral(
        "INSERT INTO I_PRODUCT (PRODKEY, PRODCODE1, PRODCODE2, PRODCODE3, PRODCODE4, PRODCODE5, "
        "PRODDESC, LUNITKEY, PUNITKEY, LMFACTOR, ASSEMBLED) VALUES (900, 'X1', 'X2', 'X3', 'X4', 'X5', 'X', "
        "1, "
        "1, 1, 0)"));
    openProducts();
    newProduct(QStringLiteral("Y1"));
    for (const char *column : {"PRODCODE2", "PRODCODE3", "PRODCODE4", "PRODCODE5"}) {
        // Index 8 is the digit that ends the column name: PRODCODE2 gives "X2", the value row 900
        // holds in that same column.
        const QString taken = QStringLiteral("X") + QLatin1Char(column[8]);
        // The refusal comes from the assignment itself. errorOf hands back the text of the error,
        // or an empty string when nothing was raised.
        EXPECT_EQ(errorOf([&] { f(p(), column).SetAsString(taken); }),
                  QStringLiteral("Product Code already exists!"))
            << column;
    }
    // "X3" is taken in PRODCODE3 but free in PRODCODE2, so the same text in another column is no
    // duplicate.
    EXPECT_EQ(errorOf([&] { f(p(), "PRODCODE2").SetAsString(QStringLiteral("X3")); }), QString());
    // A code is saved trimmed, and so compared: a blank before it hides no duplicate.
    EXPECT_EQ(errorOf([&] { f(p(), "PRODCODE3").SetAsString(QStringLiteral(" X3")); }),
              QStringLiteral("Product Code already exists!"));
    EXPECT_EQ(errorOf([&] { f(p(), "PRODCODE1").SetAsString(QStringLiteral("X1")); }),
              QStringLiteral("Product Code already exists!"));
    EXPECT_EQ(errorOf([&] { f(p(), "PRODCODE1").SetAsString(QString()); }),
              QStringLiteral("Enter Product code!"));
    // A code is compared as the value it is: a quote in it is only a character.
    EXPECT_EQ(errorOf([&] { f(p(), "PRODCODE3").SetAsString(QStringLiteral("X3' OR '1'='1")); }), QString());
}

TEST_F(ProductRulesTest, OpeningStockMovesTheLocationsStock) {
    const int a = addProduct(QStringLiteral("A"));
    opening(a, Loc1, 10, 2);
    // Adds 30 to the opening 10, so Loc1 holds 40 before the opening stock is changed.
    post(Doc{2, 0, QDate(2026, 1, 15), {Line{a, 30, 2}}});
    openProducts();
    ASSERT_TRUE(p().Locate(QStringLiteral("PRODKEY"), a));
    DataSet &loc = iv().cdsProdLoc;
    // Relies on the product's first location row being Loc1, where the stock lies; the 45 expected
    // below would not come out at a location without it.
    loc.First();
    loc.Edit();
    EXPECT_EQ(errorOf([&] { f(loc, "LPKGOSTOCK").SetAsFloat(-1); }),
              QStringLiteral("Opening Stock cannot be less than Zero"));
    f(loc, "LPKGOSTOCK").SetAsFloat(15);
    // The stock moves by the difference in the opening stock, not to the new figure: 40 + (15 -
    // 10) = 45. It does so on assignment, before the row is posted.
    EXPECT_EQ(n(loc, "LPKGSTOCK"), 45);
    loc.Post();
    // The product's total follows its location rows, here 45 because no other location holds any
    // of it.
    EXPECT_EQ(n(p(), "LPKGSTOCK"), 45);
    // The test never calls Edit on the product: the change at the location has already made it
    // ready to post. With opening stock and no opening cost, that Post is refused.
    EXPECT_EQ(errorOf([&] { p().Post(); }), QStringLiteral("Opening Cost not entered!"));
    f(p(), "LPKGOCOST").SetAsFloat(3);
    EXPECT_EQ(n(p(), "LPKGCOST"), 3);
    EXPECT_EQ(errorOf([&] { p().Post(); }), QString());
    // The posted rows are still only pending in the data sets, so both sets drop them and the
    // stored product keeps its opening stock.
    p().CancelUpdates();
    iv().cdsProdLoc.CancelUpdates();
}

TEST_F(ProductRulesTest, AKitIsCostedFromItsComponents) {
    // The last argument is the component's cost, 3 here and 4 for C2, from which the kit's cost is
    // worked out below.
    const int c1 = addProduct(QStringLiteral("C1"), 0, 3);
    const int c2 = addProduct(QStringLiteral("C2"), 0, 4);
    (void)c1;
    (void)c2;
    openProducts();
    newProduct(QStringLiteral("KIT"), 2);
    // Choosing type 2 in newProduct has also set the costing method; the test does not assign it.
    EXPECT_EQ(f(p(), "COSTING_METHOD").AsInteger(), 1);
    // A refused Post leaves the kit in insert state, so the components can be added and the same
    // row posted again further down.
    EXPECT_EQ(errorOf([&] { p().Post(); }),
              QStringLiteral("No component items found in this assembled / kit product."));
    // The trailing underscore is needed because asm is a keyword in C++.
    DataSet &asm_ = iv().cdsProdAsm;
    for (const auto &[code, qty] :
         std::vector<std::pair<QString, double>>{{QStringLiteral("C1"), 2}, {QStringLiteral("C2"), 1}}) {
        asm_.Append();
        // The component is named by its code, and the rules find the product and its cost from it.
        f(asm_, "RELPRODCODE").SetAsString(code);
        f(asm_, "QUANTITY").SetAsFloat(qty);
        asm_.Post();
    }
    // 2 x 3 for C1 plus 1 x 4 for C2 makes 10. The sum is kept up as component rows are posted,
    // before the kit itself is.
    EXPECT_EQ(n(p(), "MATERIALCOST"), 10);
    p().Post();
    // After the kit's Post its opening cost and its current cost both equal the material cost,
    // though neither was entered.
    EXPECT_EQ(n(p(), "LPKGOCOST"), 10);
    EXPECT_EQ(n(p(), "LPKGCOST"), 10);
    EXPECT_EQ(f(p(), "NONSTOCK").AsInteger(), 1);
    ASSERT_TRUE(saveProducts().saved());
}

TEST_F(ProductRulesTest, AStockProductNeedsALocation) {
    // Leaves a single location, so the new product gets one location row and deleting that row
    // leaves it with none.
    exec(QStringLiteral("DELETE FROM I_LOCATION WHERE LOCKEY = 102"));
    openProducts();
    newProduct(QStringLiteral("S1"));
    iv().cdsProdLoc.First();
    iv().cdsProdLoc.Delete();
    EXPECT_EQ(errorOf([&] { p().Post(); }), QStringLiteral("Select default location."));
    // The same unposted row becomes type 1, which needs no location, and now posts; the refusal
    // above therefore depended on the type.
    f(p(), "ASSEMBLED").SetAsInteger(1);
    EXPECT_EQ(errorOf([&] { p().Post(); }), QString());
}

TEST_F(ProductRulesTest, TheNextAutomaticCode) {
    setting(QStringLiteral("AUTOPRODCODE"), 1);
    // The number is padded to six digits, 41 giving "000042", but a longer one is not cut: 999999
    // gives the seven digits of 1000000.
    for (const auto &[last, next] : std::vector<std::pair<int, QString>>{
             {41, QStringLiteral("000042")}, {999999, QStringLiteral("1000000")}}) {
        setting(QStringLiteral("LASTPRODCODE"), last);
        EXPECT_EQ(iv().GetNextProdCode(), next);
    }
    setting(QStringLiteral("LASTPRODCODE"), 41);
    // Closed so that no settings row read earlier is used in place of the counter just put back to
    // 41.
    iv().cdsInvSettings.Close();
    openProducts();
    newProduct(QStringLiteral("TEMP"));
    p().Post();
    // The typed "TEMP" gives way to the automatic code when the row is posted, not when it is
    // appended.
    EXPECT_EQ(f(p(), "PRODCODE1").AsString(), QStringLiteral("000042"));
    // The counter is already 42 in the database although the product has not been saved: the
    // number is taken at Post.
    EXPECT_EQ(num(QStringLiteral("SELECT LASTPRODCODE FROM I_SETTINGS")), 42);
}

TEST_F(ProductRulesTest, TheCategoryPathRunsFromTheRoot) {
    const int a = addProduct(QStringLiteral("A"));
    const int b = addProduct(QStringLiteral("B"));
    exec(QStringLiteral("UPDATE I_PRODUCT SET CATKEY = 2 WHERE PRODKEY = :P"), {{QStringLiteral("P"), a}});
    exec(QStringLiteral("UPDATE I_PRODUCT SET CATKEY = 1 WHERE PRODKEY = :P"), {{QStringLiteral("P"), b}});
    lk().cdsCategoryL.Open();
    openProducts();
    ASSERT_TRUE(p().Locate(QStringLiteral("PRODKEY"), a));
    EXPECT_EQ(f(p(), "category").AsString(), QStringLiteral("Inventory\\General Items"));
    ASSERT_TRUE(p().Locate(QStringLiteral("PRODKEY"), b));
    // A category at the top of the tree is shown with a leading backslash, while a deeper path
    // starts with the root's name and has none.
    EXPECT_EQ(f(p(), "category").AsString(), QStringLiteral("\\Inventory"));
    EXPECT_EQ(iv().GetTreeNodeDesc_Ex(QStringLiteral("CATKEY"), QStringLiteral("PARENTID"),
                                      QStringLiteral("CATDESC"), 2, lk().cdsCategoryL),
              QStringLiteral("Inventory\\General Items"));
    // A key that is not in the list yields an empty path, not an error.
    EXPECT_EQ(iv().GetTreeNodeDesc_Ex(QStringLiteral("CATKEY"), QStringLiteral("PARENTID"),
                                      QStringLiteral("CATDESC"), 99, lk().cdsCategoryL),
              QString());
}

TEST_F(ProductRulesTest, AMasterInUseIsNotDeleted) {
    const int a = addProduct(QStringLiteral("A"));
    opening(a, Loc1, 5, 1);
    exec(QStringLiteral("UPDATE I_PRODUCT SET CATKEY = 1 WHERE PRODKEY = :P"), {{QStringLiteral("P"), a}});
    // Reopens the list before each attempt and checks that the row was found, so that a missing
    // row cannot pass for a refused or an allowed delete.
    const auto refusal = [&](DataSet &list, const char *key, const QVariant &value) {
        ReopenDataSet(list);
        EXPECT_TRUE(list.Locate(QLatin1String(key), value)) << key;
        return errorOf([&] { list.Delete(); });
    };
    EXPECT_EQ(refusal(iv().cdsUnit, "UNITKEY", 1), kNoDeleteText());
    EXPECT_EQ(refusal(iv().cdsCategory, "CATKEY", 1), kNoDeleteText());
    EXPECT_EQ(refusal(iv().cdsLocation, "LOCKEY", Loc1), kNoDeleteText());
    EXPECT_EQ(refusal(iv().cdsUnit, "UNITKEY", 4), QString());  // metres: used by nothing
    // The delete of metres went through in the data set, so it is withdrawn before it could be
    // saved.
    iv().cdsUnit.CancelUpdates();
    // A product with a ledger of its own is not deleted either.
    openProducts();
    ASSERT_TRUE(p().Locate(QStringLiteral("PRODKEY"), a));
    post(Doc{1, 0, QDate(2026, 2, 2), {Line{a, 1, 5}}});
    EXPECT_EQ(errorOf([&] { p().Delete(); }), kNoDeleteText());
}

// Documents outside the order, invoice and purchase chains hold their masters too: a goods-received note
// of a product in dozens at a third location, and a transfer, whose lines name no location.
TEST_F(ProductRulesTest, EveryKindOfDocumentKeepsItsMastersInUse) {
    exec(QStringLiteral(
        "INSERT INTO I_LOCATION (LOCKEY, LOCCODE, LOCDESC, ISACTIVE) VALUES (103, 'T3', 'Three', 1)"));
    const int g = addProduct(QStringLiteral("G"));
    const int t = addProduct(QStringLiteral("T"));
    post(Doc{36, 0, QDate(2026, 2, 2), {Line{.prod = g, .qty = 1, .price = 24, .loc = 103, .unit = Dozen}}});
    opening(t, Loc1, 5, 1);
    // Two of the five pieces are transferred. The opening was at Loc1, so at Loc2 this transfer is
    // the sole document that moved T.
    post(Doc{40, 0, QDate(2026, 2, 3), {Line{t, 2}}});
    const auto refusal = [&](DataSet &list, const char *key, const QVariant &value) {
        ReopenDataSet(list);
        EXPECT_TRUE(list.Locate(QLatin1String(key), value)) << key;
        const QString text = errorOf([&] { list.Delete(); });
        // Drops a delete that was let through, so one failed expectation does not carry over into
        // the next attempt.
        list.CancelUpdates();
        return text;
    };
    EXPECT_EQ(refusal(iv().cdsLocation, "LOCKEY", 103), kNoDeleteText());
    EXPECT_EQ(refusal(iv().cdsUnit, "UNITKEY", Dozen), kNoDeleteText());
    openProducts();
    ASSERT_TRUE(p().Locate(QStringLiteral("PRODKEY"), g));
    EXPECT_EQ(errorOf([&] { p().Delete(); }), kNoDeleteText());
    // The product's own row at a location its documents moved stock at.
    for (const auto &[prod, loc] : std::vector<std::pair<int, int>>{{g, 103}, {t, Loc2}}) {
        openProducts();
        ASSERT_TRUE(p().Locate(QStringLiteral("PRODKEY"), prod));
        // The location rows are those of the product located just before, so the product has to be
        // found first.
        ASSERT_TRUE(iv().cdsProdLoc.Locate(QStringLiteral("LOCKEY"), loc)) << prod;
        EXPECT_EQ(errorOf([&] { iv().cdsProdLoc.Delete(); }), kNoDeleteText()) << prod;
        iv().cdsProdLoc.CancelUpdates();
        p().CancelUpdates();
    }
}

// Re-posting converts a line by its unit's factor of the day, so a unit in use keeps its factor: the dozen
// of a goods-received note, a unit only a product names. A unit used by nothing takes a new one, and a unit
// in use may still be renamed.
TEST_F(ProductRulesTest, AUnitInUseKeepsItsFactor) {
    const int g = addProduct(QStringLiteral("G"));
    post(Doc{36, 0, QDate(2026, 2, 2), {Line{.prod = g, .qty = 1, .price = 24, .unit = Dozen}}});
    exec(
        QStringLiteral("INSERT INTO I_UNIT (UNITKEY, UNITDESC, ISLUNIT, LMFACTOR, LUNITKEY) VALUES "
                       "(7, 'PAIR', 0, 2, 1)"));
    exec(
        QStringLiteral("INSERT INTO I_UNIT (UNITKEY, UNITDESC, ISLUNIT, LMFACTOR, LUNITKEY) VALUES "
                       "(8, 'CASE', 0, 6, 1)"));
    // No document uses unit 8; it is in use merely because G names it as its purchase unit.
    exec(QStringLiteral("UPDATE I_PRODUCT SET PUNITKEY = 8 WHERE PRODKEY = :P"), {{QStringLiteral("P"), g}});
    const QString refused =
        QStringLiteral("Cannot change the unit factor! \rAlready some transaction exists.");
    struct Case {
        int unit;
        const char *field;
        QVariant value;
        QString error;
    };
    // One case for each way: a unit on a document line, a unit named by a product, a unit nobody
    // uses, and a new name for a unit in use.
    for (const Case &c : {Case{Dozen, "LMFACTOR", 24.0, refused}, Case{8, "LMFACTOR", 12.0, refused},
                          Case{7, "LMFACTOR", 3.0, QString()}, Case{Dozen, "UNITDESC", "DOZ", QString()}}) {
        DataSet &u = iv().cdsUnit;
        ReopenDataSet(u);
        ASSERT_TRUE(u.Locate(QStringLiteral("UNITKEY"), c.unit));
        u.Edit();
        f(u, c.field).SetValue(c.value);
        // Unlike a product code, the factor is checked when the row is posted, so the assignment
        // above passes in every case.
        EXPECT_EQ(errorOf([&] { u.Post(); }), c.error) << c.unit << c.field;
        // An accepted change is saved, because the queries at the end read the table. A refused
        // one leaves the row in edit, which has to be cancelled.
        if (c.error.isEmpty())
            EXPECT_TRUE(iv().Shared().SaveMasters({&u}).saved()) << c.unit << c.field;
        else
            u.Cancel();
        u.CancelUpdates();
    }
    // The dozen still has 12 after the refused 24 and after the saved renaming, so the refused
    // value did not slip in with the new name.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT LMFACTOR FROM I_UNIT WHERE UNITKEY = 3")), 12);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT LMFACTOR FROM I_UNIT WHERE UNITKEY = 7")), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT UNITDESC FROM I_UNIT WHERE UNITKEY = 3")).toString(), "DOZ");
}

TEST_F(ProductRulesTest, TheSettingsCheckTheirOwnValues) {
    DataSet &s = iv().Shared().Settings();
    s.Edit();
    // Both ends of the range 0 to 999999 are accepted, and the values just outside, -1 and
    // 1000000, are refused on assignment.
    for (const auto &[value, refused] :
         std::vector<std::pair<qint64, bool>>{{999999, false}, {1000000, true}, {-1, true}, {0, false}})
        EXPECT_EQ(errorOf([&] { f(s, "LASTPRODCODE").SetAsLargeInt(value); }).isEmpty(), !refused) << value;
    s.Cancel();
    // The number of decimals becomes the zeros after the point; 7 and -1 are out of range and
    // leave the format empty.
    for (const auto &[decimals, format] : std::vector<std::pair<int, QString>>{
             {3, QStringLiteral("0.000")}, {0, QStringLiteral("0")}, {7, QString()}, {-1, QString()}}) {
        setting(QStringLiteral("QTYDECIMALS"), decimals);
        // Reopening the settings is what passes the format on to the document lines. A set without
        // a QUANTITY field compares as "?" and fails the test with its name.
        ReopenDataSet(iv().cdsInvSettings);
        // every document's lines, opened or not yet
        for (DataSet *lines : {&iv().SalesDocs().cdsInvDet, &iv().OrderDocs().cdsDORetDet,
                               &iv().PurchaseDocs().cdsGRVDet, &iv().StockDocs().cdsAdjDet})
            EXPECT_EQ(lines->FindField(QStringLiteral("QUANTITY")) ? f(*lines, "QUANTITY").DisplayFormat()
                                                                   : QStringLiteral("?"),
                      format)
                << decimals << " " << lines->Name().toStdString();
    }
    // a document's lines opened after the settings show their quantities in the settings' format
    setting(QStringLiteral("QTYDECIMALS"), 3);
    // The order matters here: the settings are read first and the adjustment is opened afterwards,
    // and its 2.5 must still show as "2.500".
    ReopenDataSet(iv().cdsInvSettings);
    const int a = newAdjustmentOfA();
    DataSet &h = iv().StockDocs().cdsAdjMas;
    DataSet &l = iv().StockDocs().cdsAdjDet;
    l.Append();
    f(l, "PRODKEY").SetAsInteger(a);
    f(l, "LOCKEY").SetAsInteger(Loc1);
    f(l, "QUANTITY").SetAsFloat(2.5);
    EXPECT_EQ(f(l, "QUANTITY").DisplayText(), QStringLiteral("2.500"));
    l.Cancel();
    h.Cancel();
}

TEST_F(ProductRulesTest, AProductOccursOnceInAnAdjustment) {
    const int a = newAdjustmentOfA();
    DataSet &h = iv().StockDocs().cdsAdjMas;
    DataSet &l = iv().StockDocs().cdsAdjDet;
    for (int sl : {1, 2}) {
        l.Append();
        // The two lines get different serial keys, so the violation below can come only from the
        // repeated product and location.
        f(l, "SLKEY").SetAsInteger(sl);
        f(l, "PRODKEY").SetAsInteger(a);
        f(l, "LOCKEY").SetAsInteger(Loc1);
        f(l, "QUANTITY").SetAsFloat(1);
        // The second line is left unposted, so that its Post can be made inside errorOf.
        if (sl == 1)
            l.Post();
    }
    EXPECT_TRUE(errorOf([&] { l.Post(); }).startsWith(QStringLiteral("Key violation")));
    // The refused line is still in insert state; it is dropped first, then the header it belongs
    // to, and nothing is saved.
    l.Cancel();
    h.Cancel();
}
