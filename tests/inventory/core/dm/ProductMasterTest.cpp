// The product master's rules on a company database: one product read by key and its neighbours, the
// prefix code, the save with its opening movements (written, moved, removed, rolled back whole, and the
// later movements valued again), the delete, the clone and the product list exchange.
#include "IvModuleFixture.h"

#include "inventory/core/I_InvOpStockData.h"
#include "platform/db/Database.h"
#include "shell/core/DataHelpers.h"

#include <functional>

using namespace stock;

namespace {
// The tests enter a product in the module's data sets, save it with the mode that fits, and read
// the outcome by SQL. The product, its locations, prices, components and costs are separate data
// sets that one SaveProduct call writes together.
class ProductMasterTest : public IvModuleTest {
protected:
    DataSet &p() { return iv().cdsProduct; }
    // A new product through the module with its code and description, opening stock per location.
    void newProduct(const QString &code, double cost, QList<std::pair<int, double>> openings) {
        // Key 0 opens the product sets without a product, ready for the row appended next. The
        // helper stops short of saving, so each test decides how the save goes.
        iv().OpenProduct(0);
        p().Append();
        f(p(), "PRODCODE1").SetAsString(code);
        f(p(), "PRODDESC").SetAsString(code);
        DataSet &l = iv().cdsProdLoc;
        for (const auto &[loc, qty] : openings) {
            // The location rows are already there for a new product and are edited, not added. An
            // assertion that fails here leaves this helper but not the test that called it.
            ASSERT_TRUE(l.Locate(QStringLiteral("LOCKEY"), loc));
            l.Edit();
            f(l, "LPKGOSTOCK").SetAsFloat(qty);
            l.Post();
        }
        // There is one opening cost for the product, whereas the quantities are kept per location.
        f(p(), "LPKGOCOST").SetAsFloat(cost);
    }
    int keyOf(const QString &code) {
        return int(num(QStringLiteral("SELECT PRODKEY FROM I_PRODUCT WHERE PRODCODE1 = :C"), {{"C", code}}));
    }
    // Opening movements of a product: location -> (quantity, price).
    QMap<int, std::pair<double, double>> openingsOf(int prod) {
        // Keyed by location and compared as a whole, so a movement too many or too few fails the
        // test just as a wrong quantity or price does.
        QMap<int, std::pair<double, double>> m;
        DbTransaction tr(db);
        DbStatement st(tr,
                       QStringLiteral("SELECT LOCKEY, QUANTITY, PRICE FROM I_TRANSPROD WHERE TRAN_CODE = 0 "
                                      "AND TRAN_NO = 0 AND PRODKEY = :P"));
        st.setParam(QStringLiteral("P"), prod);
        st.execute();
        while (st.next()) m[st.value(0).toInt()] = {st.value(1).toDouble(), st.value(2).toDouble()};
        return m;
    }
};
}  // namespace

TEST_F(ProductMasterTest, MovesGoByKeyAndTheEndsStayPut) {
    EXPECT_EQ(iv().ProductKeyAt(TProdMove::First, 0), 0);  // an empty table: nothing to show
    EXPECT_EQ(iv().ProductKeyAt(TProdMove::Next, 0), 0);
    // The three are added in this order, so their keys rise from a to c, which is what the
    // expected moves rest on.
    const int a = addProduct(QStringLiteral("A")), b = addProduct(QStringLiteral("B")),
              c = addProduct(QStringLiteral("C"));
    struct Case {
        TProdMove move;
        int shown, expected;
    };
    // Next from the last product and Prior from the first stay where they are. With no product
    // shown (0), Prior goes to the first and Next to the last.
    for (const Case &t :
         {Case{TProdMove::First, b, a}, Case{TProdMove::Last, a, c}, Case{TProdMove::Next, a, b},
          Case{TProdMove::Next, c, c}, Case{TProdMove::Prior, a, a}, Case{TProdMove::Prior, 0, a},
          Case{TProdMove::Next, 0, c}, Case{TProdMove::Prior, c, b}})
        EXPECT_EQ(iv().ProductKeyAt(t.move, t.shown), t.expected) << int(t.move) << " from " << t.shown;
    ASSERT_TRUE(iv().OpenProduct(b));
    // One row is loaded although the table holds three: the product is read by its key, not found
    // in an open list.
    EXPECT_EQ(p().RecordCount(), 1);
    EXPECT_EQ(LastProdKey, b);
    // An unknown key is reported by the return value and raises no error.
    EXPECT_FALSE(iv().OpenProduct(99999));
    EXPECT_TRUE(iv().OpenProductByCode(QStringLiteral("C")));
    EXPECT_EQ(f(p(), "PRODKEY").AsInteger(), c);
}

TEST_F(ProductMasterTest, APrefixCodeTakesTheNextNumberAndNeverAnExistingCode) {
    const auto next = [&](const QString &typed) { return iv().CompletePrefixCode(typed); };
    // A typed code that ends in "-" is completed with a number of four digits, starting at 0001.
    EXPECT_EQ(next(QStringLiteral("AB-")), QStringLiteral("AB-0001"));
    EXPECT_EQ(next(QStringLiteral("AB")), QStringLiteral("AB"));  // no "-": as typed
    struct Case {
        QString existing, expected;
    };
    // The codes pile up from round to round, so each result follows from all the codes so far.
    // 9999 grows to five digits, and after it 10000 counts as the highest, though as text it sorts
    // before 9999. X7 is not a number and leaves the next one at 10001.
    for (const Case &c : {Case{"AB-0009", "AB-0010"}, Case{"AB-9999", "AB-10000"},
                          Case{"AB-10000", "AB-10001"}, Case{"AB-X7", "AB-10001"}}) {
        addProduct(c.existing);
        EXPECT_EQ(next(QStringLiteral("AB-")), c.expected) << c.existing.toStdString();
    }
    // LIKE wildcards in the prefix are characters like any other.
    addProduct(QStringLiteral("A_-0005"));
    addProduct(QStringLiteral("AX-0007"));
    // Taken as a wildcard, the underscore would also match AX-0007 and lead to 0008; the highest
    // code that really starts with "A_-" is 0005. In the same way "%" must not reach the AB-
    // codes, so its numbering starts at 0001.
    EXPECT_EQ(next(QStringLiteral("A_-")), QStringLiteral("A_-0006"));
    EXPECT_EQ(next(QStringLiteral("A%-")), QStringLiteral("A%-0001"));
}

TEST_F(ProductMasterTest, ANewProductListsWhatItLacks) {
    iv().OpenProduct(0);
    p().Append();
    // Blanked on purpose: a new product does not lack a sales account by itself, as the other
    // tests save theirs without setting one.
    f(p(), "SAC_CODE").SetAsString(QString());
    const TIvSaveResult r = iv().SaveProduct(TProdSaveMode::New);
    // Stopped means the entry was turned down by the product rules. All three complaints come in
    // one message, each ending its own line.
    EXPECT_EQ(r.outcome, TIvSaveResult::Outcome::Stopped);
    EXPECT_EQ(r.message,
              QStringLiteral("Code cannot be empty.\nDescription cannot be empty.\nSales A/c cannot be "
                             "empty.\n"));
    EXPECT_EQ(p().State(), DataSetState::Insert);  // still being entered
    p().Cancel();
}

TEST_F(ProductMasterTest, TheOpeningMovementsFollowTheLocationsAndTheCost) {
    newProduct(QStringLiteral("P1"), 2.5, {{Loc1, 10}, {Loc2, 5}});
    TIvSaveResult r = iv().SaveProduct(TProdSaveMode::New);
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    const int prod = keyOf(QStringLiteral("P1"));
    using M = QMap<int, std::pair<double, double>>;
    // One movement for each location with opening stock, each priced at the product's opening
    // cost.
    EXPECT_EQ(openingsOf(prod), (M{{Loc1, {10, 2.5}}, {Loc2, {5, 2.5}}}));
    EXPECT_EQ(stockOf(prod), 15);
    EXPECT_EQ(stockAt(prod, Loc2), 5);
    EXPECT_EQ(avgCost(prod), 2.5);
    EXPECT_EQ(f(p(), "PRODKEY").AsInteger(), prod);  // the saved product is read again

    // A sale moves the current stock; an opening change keeps it in step.
    post(Doc{1, 0, QDate(2026, 2, 2), {Line{prod, 4, 6, Loc1}}});
    // Opened again after the sale, so the edit starts from the stock as the sale left it.
    ASSERT_TRUE(iv().OpenProduct(prod));
    DataSet &l = iv().cdsProdLoc;
    ASSERT_TRUE(l.Locate(QStringLiteral("LOCKEY"), Loc2));
    l.Edit();
    // An opening of 0 is expected to remove the movement of this location, not to keep one with no
    // quantity.
    f(l, "LPKGOSTOCK").SetAsFloat(0);
    l.Post();
    ASSERT_TRUE(l.Locate(QStringLiteral("LOCKEY"), Loc1));
    l.Edit();
    f(l, "LPKGOSTOCK").SetAsFloat(12);
    l.Post();
    r = iv().SaveProduct(TProdSaveMode::Edit);
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    EXPECT_EQ(openingsOf(prod), (M{{Loc1, {12, 2.5}}}));
    // The opening goes from 10 to 12 while the sale of 4 stands: 12 - 4 = 8. Writing the opening
    // straight into the current stock would give 12.
    EXPECT_EQ(stockAt(prod, Loc1), 8);
    EXPECT_EQ(stockAt(prod, Loc2), 0);
    EXPECT_EQ(num(QStringLiteral("SELECT LPKGOSTOCK FROM I_PRODLOC WHERE PRODKEY = :P AND LOCKEY = :L"),
                  {{"P", prod}, {"L", Loc2}}),
              0);

    // The opening cost alone reprices the opening movements.
    ASSERT_TRUE(iv().OpenProduct(prod));
    // No location row is touched here, so the new price has to reach the movements through the
    // product's cost alone; the quantity stays 12.
    p().Edit();
    f(p(), "LPKGOCOST").SetAsFloat(3);
    ASSERT_TRUE(iv().SaveProduct(TProdSaveMode::Edit).saved());
    EXPECT_EQ(openingsOf(prod), (M{{Loc1, {12, 3}}}));

    // A save that touches neither leaves the movements as they are.
    ASSERT_TRUE(iv().OpenProduct(prod));
    // An edit to another field: the opening must not be written a second time, nor the cost of 3
    // lost.
    p().Edit();
    f(p(), "BRAND").SetAsString(QStringLiteral("ACME"));
    ASSERT_TRUE(iv().SaveProduct(TProdSaveMode::Edit).saved());
    EXPECT_EQ(openingsOf(prod), (M{{Loc1, {12, 3}}}));
}

// An opening changed after the product has moved, by the product master or by the opening-stock screen: the
// purchase after it blends with the new opening, the sale after that carries the new average, and so does
// the product's cost.
TEST_F(ProductMasterTest, AnOpeningChangedAfterLaterMovementsRevaluesThem) {
    newProduct(QStringLiteral("OC"), 5, {{Loc1, 10}});
    ASSERT_TRUE(iv().SaveProduct(TProdSaveMode::New).saved());
    const int prod = keyOf(QStringLiteral("OC"));
    // The purchase blends with the opening: (10 x 5 + 10 x 8) / 20 = 6.5, and the sale after it
    // goes out at that average.
    const int buy = post(Doc{2, 0, QDate(2026, 2, 1), {Line{prod, 10, 8}}});
    const int sale = post(Doc{1, 0, QDate(2026, 2, 5), {Line{prod, 4, 12}}});
    ASSERT_DOUBLE_EQ(avgCost(prod), 6.5);
    // The average stored on one movement, found by its document code and the key that post()
    // returned.
    const auto rowAverage = [&](int code, int key) {
        return num(QStringLiteral("SELECT AVGCOST FROM I_TRANSPROD WHERE TRAN_CODE = :C AND TRAN_NO = :K"),
                   {{"C", code}, {"K", key}});
    };
    // Changes quantity and cost in one save through the product master. Its assertions leave the
    // lambda alone, so the checks after the call still run.
    const auto byMaster = [&](double qty, double cost) {
        ASSERT_TRUE(iv().OpenProduct(prod));
        p().Edit();
        f(p(), "LPKGOCOST").SetAsFloat(cost);
        DataSet &l = iv().cdsProdLoc;
        ASSERT_TRUE(l.Locate(QStringLiteral("LOCKEY"), Loc1));
        l.Edit();
        f(l, "LPKGOSTOCK").SetAsFloat(qty);
        l.Post();
        const TIvSaveResult r = iv().SaveProduct(TProdSaveMode::Edit);
        ASSERT_TRUE(r.saved()) << r.message.toStdString();
    };
    // Makes the same change through the opening-stock table, which has a quantity column for each
    // location and a cost column.
    const auto byOpeningScreen = [&](double qty, double cost) {
        TI_OpStockData d;
        d.Open();
        d.BuildEditTable();
        // The quantity columns are found by position. The location that comes first by description
        // decides whether Loc1 is column 0 or column 1.
        const int first =
            scalar(QStringLiteral("SELECT FIRST 1 LOCKEY FROM I_LOCATION ORDER BY LOCDESC")).toInt();
        ASSERT_TRUE(d.Edit.Locate(QStringLiteral("Code"), QStringLiteral("OC")));
        d.Edit.Edit();
        d.Edit.FieldByName(d.LocationColumns().at(first == Loc1 ? 0 : 1)).SetAsFloat(qty);
        d.Edit.FieldByName(QStringLiteral("Cost")).SetAsFloat(cost);
        d.Edit.Post();
        EXPECT_EQ(d.Save(), 1);
    };
    struct Case {
        const char *writer;
        std::function<void(double, double)> write;
        double qty, cost, average;
    };
    // The first round gives (10 x 6 + 10 x 8) / 20 = 7, the second (30 x 6 + 10 x 8) / 40 = 6.5.
    // Their order matters: 6.5 is also the average before any change, but by the second round the
    // stored value is 7, so a screen that valued nothing again would be noticed.
    for (const Case &c :
         {Case{"product master", byMaster, 10, 6, 7}, Case{"opening stock", byOpeningScreen, 30, 6, 6.5}}) {
        SCOPED_TRACE(c.writer);
        c.write(c.qty, c.cost);
        EXPECT_DOUBLE_EQ(rowAverage(2, buy), c.average);
        EXPECT_DOUBLE_EQ(rowAverage(1, sale), c.average);
        EXPECT_DOUBLE_EQ(avgCost(prod), c.average);
        // Asked for a date after the sale, the cost lookup must give the same average as the
        // movements.
        EXPECT_DOUBLE_EQ(iv().Shared().GetProdCost(prod, QDateTime(QDate(2026, 2, 10), QTime())), c.average);
        // The purchase of 10 and the sale of 4 leave 6 above whatever the opening is.
        EXPECT_DOUBLE_EQ(stockOf(prod), c.qty + 6);
    }
}

TEST_F(ProductMasterTest, AFailedSaveWritesNothingAndKeepsTheEntry) {
    newProduct(QStringLiteral("P2"), 4, {{Loc1, 7}});
    // The refusal comes at the opening movements, so the product row and its location rows have to
    // disappear with them.
    DbFaults::failNextExecuteOf(QStringLiteral("PROC_UPDATETRANSPROD"), 10,
                                QStringLiteral("refused by the test"));
    const TIvSaveResult r = iv().SaveProduct(TProdSaveMode::New);
    // Without this, a fault still armed could refuse the second save below.
    DbFaults::clear();
    EXPECT_FALSE(r.saved());
    EXPECT_TRUE(r.message.contains(QStringLiteral("refused by the test"))) << r.message.toStdString();
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_PRODUCT WHERE PRODCODE1 = 'P2'")), 0);
    // Looks for location rows whose product does not exist, as rows left behind by a partial save
    // would be.
    EXPECT_EQ(
        num(QStringLiteral("SELECT COUNT(*) FROM I_PRODLOC L WHERE NOT EXISTS (SELECT 1 FROM I_PRODUCT P "
                           "WHERE P.PRODKEY = L.PRODKEY)")),
        0);
    // What was typed is still there and saves once the database takes it.
    EXPECT_EQ(f(p(), "PRODCODE1").AsString(), QStringLiteral("P2"));
    ASSERT_TRUE(iv().cdsProdLoc.Locate(QStringLiteral("LOCKEY"), Loc1));
    EXPECT_EQ(n(iv().cdsProdLoc, "LPKGOSTOCK"), 7);
    // Saved again as new, without typing anything: the failed attempt must not have marked the
    // rows as written. The stock of 7 shows that the opening was posted once.
    const TIvSaveResult again = iv().SaveProduct(TProdSaveMode::New);
    ASSERT_TRUE(again.saved()) << again.message.toStdString();
    EXPECT_EQ(stockOf(keyOf(QStringLiteral("P2"))), 7);
}

TEST_F(ProductMasterTest, ADeleteTakesEveryRowOfTheProduct) {
    newProduct(QStringLiteral("P3"), 1, {{Loc1, 3}});
    ASSERT_TRUE(iv().SaveProduct(TProdSaveMode::New).saved());
    const int prod = keyOf(QStringLiteral("P3"));
    // A second product, so that one is left to be shown after the delete.
    const int other = addProduct(QStringLiteral("P0"));
    ASSERT_TRUE(iv().OpenProduct(prod));
    // A delete the database refuses leaves every row and shows the product again, nothing pending.
    DbFaults::failNextExecuteOf(QStringLiteral("DELETE FROM I_PRODCOST"), 1,
                                QStringLiteral("refused by the test"));
    EXPECT_FALSE(iv().SaveProduct(TProdSaveMode::Delete).saved());
    DbFaults::clear();
    // The product has three price rows although the test entered no price; the refused delete must
    // leave them all.
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_PRODPRICE WHERE PRODKEY = :P"), {{"P", prod}}), 3);
    EXPECT_EQ(f(p(), "PRODKEY").AsInteger(), prod);
    // The deletions tried in the data sets must be taken back as well, or the next save would send
    // them.
    EXPECT_EQ(p().ChangeCount() + iv().cdsProdPrice.ChangeCount(), 0);
    const TIvSaveResult r = iv().SaveProduct(TProdSaveMode::Delete);
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    // The opening movement goes too, and with it the product's rows in the stock tables.
    for (const char *table : {"I_PRODUCT", "I_PRODLOC", "I_PRODPRICE", "I_TRANSPROD"})
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE PRODKEY = :P").arg(QLatin1String(table)),
                      {{"P", prod}}),
                  0)
            << table;
    EXPECT_EQ(f(p(), "PRODKEY").AsInteger(), std::max(prod, other));  // the highest key is shown
}

TEST_F(ProductMasterTest, ACloneCopiesTheProductButNotItsCodesOrStock) {
    const int c1 = addProduct(QStringLiteral("C1"), 0, 3), c2 = addProduct(QStringLiteral("C2"), 0, 4),
              c3 = addProduct(QStringLiteral("C3"), 0, 1);
    const int asmProd = addProduct(QStringLiteral("ASM"), 3, 11);
    exec(QStringLiteral(
             "UPDATE I_PRODUCT SET PRODCODE2 = 'B1', UF1CODE = 'U', BRAND = 'ACME' WHERE PRODKEY = :P"),
         {{"P", asmProd}});
    int sl = 0;
    // The component keys are 10, 20 and 30, with gaps, so that the numbering of the clone can be
    // told from a plain copy.
    for (int c : {c1, c2, c3})
        exec(QStringLiteral(
                 "INSERT INTO I_PRODASM (PRODKEY, ASMKEY, RELPRODKEY, RELPRODCODE, UNITKEY, QUANTITY, "
                 "PRICE, PRINT_ITEM) VALUES (:P, :S, :C, (SELECT PRODCODE1 FROM I_PRODUCT WHERE PRODKEY = "
                 ":C), 1, 2, 1, 'Y')"),
             {{"P", asmProd}, {"S", 10 * ++sl}, {"C", c}});
    setPrice(asmProd, 1, 9.5);
    ASSERT_TRUE(iv().OpenProduct(asmProd));
    // The clone is built from the product that is open and stays an unsaved insert, which can
    // still be given a code or be dropped.
    iv().CloneProduct();
    EXPECT_EQ(p().State(), DataSetState::Insert);
    EXPECT_TRUE(f(p(), "PRODCODE1").AsString().isEmpty());
    EXPECT_TRUE(f(p(), "PRODCODE2").IsNull());
    EXPECT_TRUE(f(p(), "UF1CODE").IsNull());
    EXPECT_EQ(f(p(), "BRAND").AsString(), QStringLiteral("ACME"));
    EXPECT_EQ(f(p(), "ASSEMBLED").AsInteger(), 3);
    // The clone has a key of its own before it is saved, so its component and price rows do not
    // point at the original.
    EXPECT_NE(f(p(), "PRODKEY").AsInteger(), asmProd);
    QList<int> asmKeys;
    for (iv().cdsProdAsm.First(); !iv().cdsProdAsm.Eof(); iv().cdsProdAsm.Next())
        asmKeys << f(iv().cdsProdAsm, "ASMKEY").AsInteger();
    // The three components are numbered again from 1 in their old order: 10, 20, 30 become 1, 2,
    // 3.
    EXPECT_EQ(asmKeys, (QList<int>{1, 2, 3}));
    ASSERT_TRUE(iv().cdsProdPrice.Locate(QStringLiteral("PTYPEKEY"), 1));
    EXPECT_EQ(n(iv().cdsProdPrice, "PRICE"), 9.5);
    // Saved once it has a code.
    f(p(), "PRODCODE1").SetAsString(QStringLiteral("ASM2"));
    // The cost history must be open on the clone, since a dated cost is added to it before the
    // first save.
    ASSERT_TRUE(iv().cdsProdCost.Active());
    iv().cdsProdCost.Append();
    f(iv().cdsProdCost, "COST_DATE").SetAsDateTime(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    f(iv().cdsProdCost, "COST").SetAsFloat(11);
    iv().cdsProdCost.Post();
    const TIvSaveResult r = iv().SaveProduct(TProdSaveMode::New);
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    // Counted through the new code, so the original's three components cannot stand in for the
    // clone's.
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_PRODASM A JOIN I_PRODUCT P ON P.PRODKEY = A.PRODKEY "
                                 "WHERE P.PRODCODE1 = 'ASM2'")),
              3);
}

TEST_F(ProductMasterTest, RefreshCostSetsOpeningAndStandardCostFromTheComponents) {
    const int c1 = addProduct(QStringLiteral("C1"), 0, 3.5), c2 = addProduct(QStringLiteral("C2"), 0, 4);
    const int asmProd = addProduct(QStringLiteral("ASM"), 3, 1);
    int sl = 0;
    // The component lines carry a price of 0 while the components cost 3.5 and 4, so the result
    // shows which of the two the refresh uses.
    for (const auto &[c, q] : {std::pair{c1, 2.0}, std::pair{c2, 1.0}})
        exec(QStringLiteral(
                 "INSERT INTO I_PRODASM (PRODKEY, ASMKEY, RELPRODKEY, RELPRODCODE, UNITKEY, QUANTITY, "
                 "PRICE) VALUES (:P, :S, :C, 'X', 1, :Q, 0)"),
             {{"P", asmProd}, {"S", ++sl}, {"C", c}, {"Q", q}});
    // An assembly that used the product does not keep the costs from being refreshed.
    exec(QStringLiteral("INSERT INTO I_ASMITEMS (ASMKEY, SLKEY, SUBKEY, PRODKEY) VALUES (1, 1, 1, :P)"),
         {{"P", asmProd}});
    ASSERT_TRUE(iv().OpenProduct(asmProd));
    p().Edit();
    iv().RefreshComponentCosts();
    // Quantity times component cost, added up: 2 x 3.5 + 1 x 4 = 11. It replaces the assembly's
    // own cost of 1 in both fields.
    EXPECT_EQ(n(p(), "LPKGOCOST"), 11);
    EXPECT_EQ(n(p(), "STANDARD_COST"), 11);
    // The refresh changed the open product and saved nothing; the undo drops those values.
    iv().UndoProduct();
}

TEST_F(ProductMasterTest, TheProductListGoesOutAndComesBackByMainCode) {
    const int a = addProduct(QStringLiteral("A1"));
    addProduct(QStringLiteral("B1"));
    DataSet table(QStringLiteral("table"));
    iv().ExportProductList(table);
    // The table is filled with one row per product, and the code columns come first because the
    // import finds its product by the main code.
    EXPECT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(table.FieldNames().mid(0, 2), (QStringList{"PRODCODE1", "PRODCODE2"}));
    table.First();
    EXPECT_EQ(table.FieldByName(QStringLiteral("PRODCODE1")).AsString(), QStringLiteral("A1"));
    table.Edit();
    // An emptied cell is a value to be written: it clears the description and is not passed over
    // as "no change".
    table.FieldByName(QStringLiteral("PRODDESC")).SetAsString(QString());
    // The blanks around the name are there to be trimmed by the import.
    table.FieldByName(QStringLiteral("BRAND")).SetAsString(QStringLiteral(" ACME "));
    table.Post();
    table.Append();  // a code no product has: passed over
    table.FieldByName(QStringLiteral("PRODCODE1")).SetAsString(QStringLiteral("ZZ"));
    table.FieldByName(QStringLiteral("PRODDESC")).SetAsString(QStringLiteral("NEW"));
    table.Post();
    // B1 is counted although nothing in its row was changed: the result is the number of rows
    // matched to a product.
    EXPECT_EQ(iv().ImportProductList(table), 2);  // A1 and B1; ZZ names no product
    // The import updates and does not insert, so ZZ adds no product.
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_PRODUCT")), 2);
    DbTransaction tr(db);
    DbStatement st(tr, QStringLiteral("SELECT PRODDESC, BRAND FROM I_PRODUCT WHERE PRODKEY = :P"));
    st.setParam(QStringLiteral("P"), a);
    st.execute();
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.value(0).toString(), QString());
    EXPECT_EQ(st.value(1).toString(), QStringLiteral("ACME"));
}
