// Opening stock and selling prices of many products at once: the edit tables, the bulk price rule, the
// saves in one transaction each, and the weighing scale file.
#include "IvModuleFixture.h"

#include "inventory/core/I_InvOpStockData.h"
#include "inventory/core/I_InvPriceUpdateData.h"
#include "platform/db/Database.h"
#include "shell/core/DataHelpers.h"

using namespace stock;

namespace {
// Hides the inherited addProduct, which is not virtual, so the calls in these tests get active
// products; a call through a base reference would still get the plain version.
class BulkUpdateTest : public IvModuleTest {
protected:
    Field &e(DataSet &ds, const QString &name) { return ds.FieldByName(name); }
    // Moves the table's cursor as well as reporting the match: the edits and reads that follow act
    // on the row found here, so a failed search has to stop the test.
    bool locateCode(DataSet &ds, const QString &code) { return ds.Locate(QStringLiteral("Code"), code); }
    // Active, as the product master saves them: the bulk screens list active products only.
    int addProduct(const QString &code, int assembled = 0, double cost = 0) {
        // The qualified name is needed: unqualified, the call would find this function again and
        // recurse without end.
        const int key = IvModuleTest::addProduct(code, assembled, cost);
        exec(QStringLiteral("UPDATE I_PRODUCT SET ISACTIVE = 1 WHERE PRODKEY = :P"),
             {{QStringLiteral("P"), key}});
        return key;
    }
};
}  // namespace

TEST_F(BulkUpdateTest, OpeningStockPerLocationIsWrittenForTheChangedProductsOnly) {
    const int a = addProduct(QStringLiteral("A")), b = addProduct(QStringLiteral("B"));
    opening(b, Loc1, 6, 1.5);
    // After 6 at 1.5 and 4 at 2, b's average differs from its opening price, so a save that wrote
    // b's cost again would show in the comparison below.
    post(Doc{2, 0, QDate(2026, 1, 20), {Line{b, 4, 2}}});  // a purchase moves b's average cost
    const double bCost = avgCost(b);
    TI_OpStockData d;
    d.Open();
    d.BuildEditTable();
    const QStringList locs = d.LocationColumns();
    // Fatal on failure, because both columns are addressed by index below.
    ASSERT_EQ(locs.size(), 2);
    ASSERT_TRUE(locateCode(d.Edit, QStringLiteral("A")));
    d.Edit.Edit();
    // Locations by description: "Main" before "Second"? whichever, each column is its location.
    const QVariant firstLoc =
        scalar(QStringLiteral("SELECT FIRST 1 LOCKEY FROM I_LOCATION ORDER BY LOCDESC"));
    // The fixture's two locations are the only ones, so the second column belongs to whichever key
    // the query did not return.
    const int first = firstLoc.toInt(), second = first == Loc1 ? Loc2 : Loc1;
    e(d.Edit, locs.at(0)).SetAsFloat(5);
    e(d.Edit, locs.at(1)).SetAsFloat(3);
    e(d.Edit, QStringLiteral("Cost")).SetAsFloat(2);
    d.Edit.Post();
    // The total was never entered: posting the row adds up the location columns, 5 + 3.
    EXPECT_EQ(e(d.Edit, QStringLiteral("Op Stock")).AsFloat(), 8);
    EXPECT_TRUE(e(d.Edit, QStringLiteral("Changed")).AsBoolean());
    // Save returns the number of products written; b is active too but unchanged, so the count is
    // 1.
    EXPECT_EQ(d.Save(), 1);
    EXPECT_EQ(stockAt(a, first), 5);
    EXPECT_EQ(stockAt(a, second), 3);
    EXPECT_EQ(avgCost(a), 2);
    // One opening movement per location with a quantity, both at the one cost entered for the
    // product.
    EXPECT_EQ(num(QStringLiteral(
                      "SELECT COUNT(*) FROM I_TRANSPROD WHERE TRAN_CODE = 0 AND PRODKEY = :P AND PRICE = 2"),
                  {{QStringLiteral("P"), a}}),
              2);
    EXPECT_EQ(avgCost(b), bCost);  // not changed, not written

    // Clearing a location's quantity removes its opening movement; the location row stays at 0.
    d.BuildEditTable();
    ASSERT_TRUE(locateCode(d.Edit, QStringLiteral("A")));
    d.Edit.Edit();
    // The first location keeps its 5, so one of the two movements must survive the save and the
    // product's stock drops from 8 to 5.
    e(d.Edit, locs.at(1)).SetAsFloat(0);
    d.Edit.Post();
    d.Save();
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_TRANSPROD WHERE TRAN_CODE = 0 AND PRODKEY = :P"),
                  {{QStringLiteral("P"), a}}),
              1);
    EXPECT_EQ(num(QStringLiteral("SELECT LPKGOSTOCK FROM I_PRODLOC WHERE PRODKEY = :P AND LOCKEY = :L"),
                  {{QStringLiteral("P"), a}, {QStringLiteral("L"), second}}),
              0);
    EXPECT_EQ(stockOf(a), 5);
}

TEST_F(BulkUpdateTest, ASelectedCategoryLimitsTheTables) {
    const int a = addProduct(QStringLiteral("A"));
    addProduct(QStringLiteral("B"));
    exec(QStringLiteral("UPDATE I_PRODUCT SET CATKEY = 2 WHERE PRODKEY = :P"), {{QStringLiteral("P"), a}});
    TI_OpStockData op;
    op.Open();
    // The category is chosen before the table is built, since building is what fills the rows
    // counted below.
    op.ShowProductsOf(2);
    op.BuildEditTable();
    EXPECT_EQ(op.Edit.RecordCount(), 1);
    TI_PriceUpdateData pu;
    pu.Open();
    pu.ShowProductsOf(2);
    pu.BuildEditTable();
    ASSERT_EQ(pu.Edit.RecordCount(), 1);
    EXPECT_EQ(pu.Edit.FieldByName(QStringLiteral("Code")).AsString(), QStringLiteral("A"));
}

TEST_F(BulkUpdateTest, TheBulkPriceRule) {
    using R = TI_PriceUpdateData::Rule;
    struct Case {
        double cost, percent;
        R rule;
        int decimals;
        QVariant expected;  // null: the target keeps its price
    };
    // Worked through: 1.234 plus 10 % is 1.3574, rounded to 1.36; a margin of 20 % is taken on the
    // price, 8 / (1 - 0.20) = 10; 25 % less than 8 is 6. A percentage of 0 is valid and gives the
    // cost itself. A negative percentage, a cost of 0 and a margin of 100 %, which would divide by
    // zero, leave the price alone.
    const QList<Case> cases = {
        {1.234, 10, R::MoreThan, 2, 1.36},    {8, 20, R::MarginOf, 2, 10.0},
        {8, 25, R::LessThan, 3, 6.0},         {8, 0, R::MoreThan, 2, 8.0},
        {8, -5, R::MoreThan, 2, QVariant()},  {0, 10, R::MoreThan, 2, QVariant()},
        {8, 100, R::MarginOf, 2, QVariant()},
    };
    int n = 0;
    // Each case has a product of its own with the cost of the case; the codes P1, P2 and so on
    // follow the list, and the second loop counts through them again.
    for (const Case &c : cases) addProduct(QStringLiteral("P%1").arg(++n), 0, c.cost);
    TI_PriceUpdateData d;
    d.Open();
    n = 0;
    for (const Case &c : cases) {
        // Rebuilt for every case, so prices an earlier rule put into the table without saving do
        // not carry over.
        d.BuildEditTable();
        const QString code = QStringLiteral("P%1").arg(++n);
        ASSERT_TRUE(locateCode(d.Edit, code));
        // Kept as a QVariant, not a number, so that a row without a price can be compared as it
        // stands.
        const QVariant before = e(d.Edit, d.PriceColumns().at(0)).Value();
        d.ApplyRule(0, c.percent, c.rule, 0, c.decimals);
        // Located again so that the check does not depend on where ApplyRule leaves the cursor.
        ASSERT_TRUE(locateCode(d.Edit, code));
        const double price = e(d.Edit, d.PriceColumns().at(0)).AsFloat();
        if (c.expected.isNull())
            EXPECT_EQ(e(d.Edit, d.PriceColumns().at(0)).Value(), before) << code.toStdString();
        else
            EXPECT_DOUBLE_EQ(price, c.expected.toDouble()) << code.toStdString();
    }
}

TEST_F(BulkUpdateTest, SavingPricesGivesEveryProductARowPerTypeInOneTransaction) {
    const int a = addProduct(QStringLiteral("A"), 0, 5), b = addProduct(QStringLiteral("B"));
    setPrice(a, 1, 7);
    // Counted from the database, so the expected rows per product follow the price types the
    // company has.
    const double types = num(QStringLiteral("SELECT COUNT(*) FROM I_PRICETYPE"));
    TI_PriceUpdateData d;
    d.Open();
    d.BuildEditTable();
    // Columns in description order: Dealer, Retail (type 1), Wholesale (type 2).
    const int retail = int(d.PriceColumns().indexOf(QStringLiteral("Retail Price"))),
              wholesale = int(d.PriceColumns().indexOf(QStringLiteral("Wholesale Price")));
    // indexOf gives -1 for a missing column, which must not reach at() or ApplyRule.
    ASSERT_TRUE(retail >= 0 && wholesale >= 0);
    ASSERT_TRUE(locateCode(d.Edit, QStringLiteral("A")));
    EXPECT_EQ(e(d.Edit, d.PriceColumns().at(retail)).AsFloat(), 7);
    d.ApplyRule(wholesale, 10, TI_PriceUpdateData::Rule::MoreThan, 0, 2);  // cost + 10 %
    // Taken before the refused save, so the later count of one more also shows that the refused
    // attempt logged nothing.
    const double logs = num(QStringLiteral("SELECT COUNT(*) FROM TRANSLOG"));
    // A refused write leaves every price as it was.
    DbFaults::failNextExecuteOf(QStringLiteral("I_PRODPRICE"), 1, QStringLiteral("refused by the test"));
    EXPECT_THROW(d.Save(), std::exception);
    DbFaults::clear();
    // b had no price rows to begin with, so a row found here could only be left over from the
    // refused save.
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_PRODPRICE WHERE PRODKEY = :P"),
                  {{QStringLiteral("P"), b}}),
              0);
    EXPECT_TRUE(d.Edit.Active());  // the entry stays
    // The same table is saved again without applying the rule anew; both products count, even b,
    // which has no cost.
    EXPECT_EQ(d.Save(), 2);
    for (int p : {a, b})
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_PRODPRICE WHERE PRODKEY = :P"),
                      {{QStringLiteral("P"), p}}),
                  types);
    // One log row covers the whole save, not one per product.
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM TRANSLOG")), logs + 1);
    EXPECT_EQ(num(QStringLiteral("SELECT PRICE FROM I_PRODPRICE WHERE PRODKEY = :P AND PTYPEKEY = 1"),
                  {{QStringLiteral("P"), a}}),
              7);
    // Cost 5 plus 10 %; the retail price of 7 checked above was not the rule's target and stays.
    EXPECT_EQ(num(QStringLiteral("SELECT PRICE FROM I_PRODPRICE WHERE PRODKEY = :P AND PTYPEKEY = 2"),
                  {{QStringLiteral("P"), a}}),
              5.5);
}

TEST_F(BulkUpdateTest, TheWeighingScaleLine) {
    const int p = addProduct(QStringLiteral("AP"));
    // The scale line carries PRODCODE2, not the code AP the product was added with.
    exec(QStringLiteral("UPDATE I_PRODUCT SET PRODCODE2 = '2001', PRODDESC = 'APPLE' WHERE PRODKEY = :P"),
         {{QStringLiteral("P"), p}});
    setting(QStringLiteral("POS_DEFPRICE"), 1);
    setPrice(p, 1, 2.5);
    TI_PriceUpdateData d;
    d.Open();
    d.BuildEditTable();
    // The argument 21 leads the line, followed by the second code and the description; the price
    // of 2.5 is written last, as 2500, in thousandths without a decimal point.
    EXPECT_EQ(d.WeighingScaleLines(QStringLiteral("21")),
              QStringList{QStringLiteral("21,2001,APPLE, ,1,0,0,0,0,2500")});
}
