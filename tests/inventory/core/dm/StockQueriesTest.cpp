// The stock and cost queries of the module against the stock ledger they read: stock at a location and
// cost at a date, quantities of a kind in a period, prices of the price list, codes and barcodes.
#include "IvModuleFixture.h"
#include "accounts/core/SearchPages.h"
#include "inventory/core/IvInvoiceLines.h"
#include "platform/data/DataSet.h"

#include <QRegularExpression>

using namespace stock;

namespace {
class StockQueriesTest : public IvModuleTest {
protected:
    // Products for the searches: a in stock at both locations in a category that holds "grade", b sold
    // out, e a fraction (both of a maker "Maker 7"), c never stocked, d inactive with stock.
    struct Searched {
        int a, b, c, d, e;
    };
    Searched searchedProducts() {
        exec(QStringLiteral("INSERT INTO I_CATEGORY (CATKEY, CATDESC) VALUES (901, 'Grade tools')"));
        exec(QStringLiteral(
            "INSERT INTO I_MANUF (MANUFKEY, MANUFCODE, MANUFDESC) VALUES (902, 'M7', 'Maker 7')"));
        const Searched p{addProduct(QStringLiteral("A")), addProduct(QStringLiteral("B")),
                         addProduct(QStringLiteral("C")), addProduct(QStringLiteral("D")),
                         addProduct(QStringLiteral("E"))};
        exec(QStringLiteral("UPDATE I_PRODUCT SET CATKEY = 901, PRODDESC = 'Bolt' WHERE PRODKEY = :P"),
             {{"P", p.a}});
        exec(QStringLiteral(
                 "UPDATE I_PRODUCT SET MANUFKEY = 902, PRODDESC = 'Nut grade 7' WHERE PRODKEY IN (:P, :Q)"),
             {{"P", p.b}, {"Q", p.e}});
        exec(QStringLiteral("UPDATE I_PRODUCT SET ISACTIVE = 0 WHERE PRODKEY = :P"), {{"P", p.d}});
        exec(QStringLiteral("UPDATE I_PRODUCT SET ISACTIVE = 1 WHERE PRODKEY <> :P"), {{"P", p.d}});
        post(Doc{2,
                 0,
                 QDate(2026, 2, 1),
                 {Line{p.a, 4, 5, Loc1}, Line{p.a, 3, 5, Loc2}, Line{p.b, 2, 5}, Line{p.d, 5, 5},
                  Line{p.e, 0.4, 5}}});
        post(Doc{1, 0, QDate(2026, 2, 2), {Line{p.b, 2, 9}}});
        return p;
    }
    // Every row of q, its values joined by "|".
    QStringList rows(const TSearchQuery &q) {
        SqlQuery sql(db);
        q.applyTo(sql);
        Provider p(&sql);
        DataSet ds;
        ds.SetProvider(&p);
        ds.Open();
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QStringList row;
            for (int i = 0; i < ds.FieldCount(); ++i) row << ds.FieldAt(i).AsString();
            out << row.join(QLatin1Char('|'));
        }
        return out;
    }
    // search and view give the same rows, whole and as the first page of each text typed over every
    // column in the order of sortField.
    void expectSameRows(const TSearchQuery &search, const TSearchQuery &view, const QString &sortField,
                        const QStringList &typing, const std::string &what) {
        const QList<TSearchColumn> columns = SearchColumns(db, search);
        QStringList names;
        for (const TSearchColumn &col : columns) names << col.name;
        for (const QString &typed : typing) {
            TSearchPageRequest request;
            request.findText = typed;
            request.findColumns = names;
            request.sortField = sortField;
            EXPECT_EQ(rows(SearchPageQuery(search, columns, request)).join(QLatin1Char('\n')).toStdString(),
                      rows(SearchPageQuery(view, SearchColumns(db, view), request))
                          .join(QLatin1Char('\n'))
                          .toStdString())
                << what << " typed " << qPrintable(typed);
        }
        QStringList whole = rows(search), expected = rows(view);
        whole.sort();
        expected.sort();
        EXPECT_EQ(whole.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString())
            << what;
    }
};
}  // namespace

TEST_F(StockQueriesTest, StockAndCostAtADateAgreeWithTheLedger) {
    const int a = addProduct(QStringLiteral("A"), 0, 5);
    opening(a, Loc1, 10, 5);
    post(Doc{2, 0, QDate(2026, 2, 1), {Line{a, 10, 8, Loc2}}});
    post(Doc{1, 0, QDate(2026, 2, 10), {Line{a, 4, 12, Loc1}}});
    Doc transfer{40, 0, QDate(2026, 2, 12), {Line{a, 3, 0, Loc2}}};
    transfer.toLoc = Loc1;
    post(transfer);

    for (const QDate &d :
         {QDate(2026, 1, 15), QDate(2026, 2, 1), QDate(2026, 2, 2), QDate(2026, 2, 11), QDate(2026, 2, 13)}) {
        const QDateTime at(d, QTime(0, 0));
        for (int loc : {Loc1, Loc2}) {
            const double ledger =
                num(QStringLiteral("SELECT SUM(QUANTITY) FROM I_TRANSPROD WHERE PRODKEY = :P AND "
                                   "LOCKEY = :L AND VOUCHER_DATE <= :D"),
                    {{QStringLiteral("P"), a}, {QStringLiteral("L"), loc}, {QStringLiteral("D"), at}});
            EXPECT_DOUBLE_EQ(iv().Shared().GetLocStock(a, loc, at, 1), ledger)
                << d.toString().toStdString() << " " << loc;
        }
        double stock = -1;
        const double cost = iv().Shared().GetItemCost(a, at, 1, stock);
        EXPECT_DOUBLE_EQ(
            stock, num(QStringLiteral("SELECT SUM(QUANTITY) FROM I_TRANSPROD WHERE PRODKEY = :P AND "
                                      "VOUCHER_DATE <= (SELECT MAX(VOUCHER_DATE) FROM I_TRANSPROD WHERE "
                                      "PRODKEY = :P AND VOUCHER_DATE <= :D)"),
                       {{QStringLiteral("P"), a}, {QStringLiteral("D"), at}}))
            << d.toString().toStdString();
        EXPECT_DOUBLE_EQ(cost,
                         num(QStringLiteral("SELECT FIRST 1 AVGCOST FROM I_TRANSPROD WHERE PRODKEY = :P AND "
                                            "VOUCHER_DATE <= :D ORDER BY VOUCHER_DATE DESC"),
                             {{QStringLiteral("P"), a}, {QStringLiteral("D"), at}}));
        EXPECT_DOUBLE_EQ(iv().Shared().GetProdCost(a, at), ivmath::at4(getAvgCost(a, at)));
    }
    // The purchase of the 1st blends 10 at 5 with 10 at 8.
    EXPECT_DOUBLE_EQ(iv().Shared().GetProdCost(a, QDateTime(QDate(2026, 2, 5), QTime(0, 0))), 6.5);
    EXPECT_DOUBLE_EQ(iv().Shared().GetProdStock(a), stockOf(a));
    EXPECT_DOUBLE_EQ(iv().Shared().GetProdLocStock(a, Loc2), stockAt(a, Loc2));
    EXPECT_DOUBLE_EQ(iv().Shared().GetProdLocOPB(a, Loc1), 10);
    EXPECT_DOUBLE_EQ(iv().Shared().GetItemQty(2, a, QDateTime(QDate(2026, 2, 1), QTime()),
                                              QDateTime(QDate(2026, 2, 2), QTime())),
                     10);
    // One day as the whole period: only rows stamped at its midnight, and a purchase is stamped after it.
    EXPECT_DOUBLE_EQ(iv().Shared().GetItemQty(2, a, QDateTime(QDate(2026, 2, 1), QTime()),
                                              QDateTime(QDate(2026, 2, 1), QTime())),
                     0);
    EXPECT_DOUBLE_EQ(iv().Shared().GetItemQty(0, a, QDateTime(QDate(2026, 2, 1), QTime()), QDateTime()), 10);
    EXPECT_DOUBLE_EQ(iv().Shared().GetOpQty(a, QDateTime(QDate(2026, 2, 11), QTime())), 16);
    // The invoice's own rows are left out of the stock its edit may use.
    const int inv = num(QStringLiteral("SELECT MAX(INVKEY) FROM I_INVMAS"));
    EXPECT_DOUBLE_EQ(iv().Shared().CheckStock(1, inv, a, Loc1, QDateTime()), stockAt(a, Loc1) + 4);
    // A document before the year's start fixes the costs of the product.
    EXPECT_TRUE(iv().Shared().CanEditProdCost(a));
    post(Doc{2, 0, QDate(2025, 12, 20), {Line{a, 1, 8}}});
    EXPECT_FALSE(iv().Shared().CanEditProdCost(a));
}

TEST_F(StockQueriesTest, PricesCodesAndUnits) {
    const int a = addProduct(QStringLiteral("A"), 0, 1.23456);
    opening(a, Loc1, 1, 1.23456);
    EXPECT_DOUBLE_EQ(iv().Shared().GetProdCost(a, QDateTime(QDate(2026, 2, 1), QTime())), 1.2346);
    setPrice(a, 1, 10, true);
    setPrice(a, 2, 9);
    EXPECT_DOUBLE_EQ(iv().Shared().GetItemPrice(a, 0), 10);
    EXPECT_DOUBLE_EQ(iv().Shared().GetItemPrice(a, 2), 9);
    EXPECT_DOUBLE_EQ(iv().Shared().GetItemPrice(a, 3), 0);
    exec(QStringLiteral("UPDATE I_PRODUCT SET PRODCODE3 = 'BAR-77', TAX_CODE = NULL WHERE PRODKEY = :P"),
         {{QStringLiteral("P"), a}});
    QString code = QStringLiteral("BAR-77"), desc;
    double price = 0;
    EXPECT_EQ(iv().Shared().GetProdKey(code, desc, price), a);
    EXPECT_EQ(code, QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(price, 10);  // the settings' point-of-sale price type is 1
    code = QStringLiteral("none");
    EXPECT_EQ(iv().Shared().GetProdKey(code, desc, price), 0);
    EXPECT_TRUE(code.isEmpty());
    EXPECT_EQ(iv().Shared().GetTaxCodeFromProdKey(a), QStringLiteral("N/A"));
    EXPECT_EQ(iv().Shared().GetProdKeyFromProdCode(QStringLiteral("A")), a);
    EXPECT_EQ(iv().Shared().GetProdCodeFromProdKey(a), QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(iv().Shared().GetUnitFactor(Dozen), 12);
    EXPECT_DOUBLE_EQ(iv().Shared().GetUnitFactor(999), 1);
    EXPECT_TRUE(iv().Shared().IsExistInProdLoc(a, Loc1));
    EXPECT_FALSE(iv().Shared().IsExistInProdLoc(a, Loc2));
    EXPECT_EQ(errorOf([&] { iv().Shared().InsertProdLoc(a, 0); }),
              QStringLiteral("Location cannot be empty."));
    iv().Shared().InsertProdLoc(a, Loc2);
    EXPECT_TRUE(iv().Shared().IsExistInProdLoc(a, Loc2));
    EXPECT_EQ(errorOf([&] { iv().Shared().InsertProdLoc(a, Loc2); }),
              QStringLiteral("Updation to Product Location failed."));
    EXPECT_EQ(iv().Shared().GetLocName(Loc2), QStringLiteral("Two"));
    EXPECT_FALSE(iv().Shared().NonStockitem(a));
    EXPECT_TRUE(iv().Shared().ActiveProduct(a));
}

// The documents' product search reads the rows the product view gives, whole and for a typed text, though
// it reads the product's kept total in place of the view's sum of its locations: in stock at either
// location, sold out, never stocked, inactive, a fraction (shown rounded to 0), a category or maker that
// holds the text, a number that only the stock holds.
TEST_F(StockQueriesTest, ProductSearchReadsTheViewsRows) {
    const Searched p = searchedProducts();
    const auto viewSql = [](bool inStock) {
        return QStringLiteral(
                   "SELECT VI_I_PRODUCTS.PRODCODE1 Code, UPPER(VI_I_PRODUCTS.PRODDESC) Description, "
                   "UPPER(VI_I_PRODUCTS.CATDESC) Category, ROUND(VI_I_PRODUCTS.STOCK) STOCK, "
                   "UPPER(VI_I_PRODUCTS.MANUFDESC) Manufacturer, VI_I_PRODUCTS.PACKING, VI_I_PRODUCTS.BRAND, "
                   "VI_I_PRODUCTS.PRODCODE2 Barcode, VI_I_PRODUCTS.PRODKEY FROM VI_I_PRODUCTS "
                   "WHERE VI_I_PRODUCTS.ISACTIVE = 1") +
               (inStock ? QStringLiteral(" AND VI_I_PRODUCTS.STOCK > 0.001") : QString());
    };
    for (const bool inStock : {true, false}) {
        setting(QStringLiteral("SHOW_ZERO_QTY"), inStock ? QStringLiteral("N") : QStringLiteral("Y"));
        iv().Shared().Settings().Close();
        const TSearchQuery search(ivlines::DocumentProductSearchSql());
        const QList<TSearchColumn> columns = SearchColumns(db, search);
        QStringList names;
        for (const TSearchColumn &col : columns) names << col.name;
        ASSERT_EQ(names.join(QLatin1Char(',')).toStdString(),
                  "CODE,DESCRIPTION,CATEGORY,STOCK,MANUFACTURER,PACKING,BRAND,BARCODE,PRODKEY");
        expectSameRows(search, viewSql(inStock), QStringLiteral("PRODKEY"),
                       {QString(), QStringLiteral("grade"), QStringLiteral("7"), QStringLiteral("maker"),
                        QStringLiteral("0")},
                       inStock ? "in stock only" : "every active product");
        TSearchPageRequest request;
        request.findColumns = names;
        request.sortField = QStringLiteral("PRODKEY");
        EXPECT_EQ(rows(SearchPageQuery(search, columns, request)).size(), inStock ? 2 : 4);
        request.findText = QStringLiteral("7");
        EXPECT_TRUE(rows(SearchPageQuery(search, columns, request))
                        .join(QLatin1Char('\n'))
                        .startsWith(QStringLiteral("A|")));  // a's stock only
    }
    Q_UNUSED(p);
}

// Each product search of the product master and the documents reads the rows that the same columns of the
// product view give (its stock the sum of the locations, its item type, category, maker and cost), whole
// and for a typed text; a transfer's stock is the source location's, of the products held there.
TEST_F(StockQueriesTest, ProductMasterSearchesReadTheViewsRows) {
    const Searched p = searchedProducts();
    exec(QStringLiteral("UPDATE I_PRODUCT SET ASSEMBLED = 3 WHERE PRODKEY = :P"), {{"P", p.c}});
    exec(QStringLiteral("UPDATE I_PRODUCT SET ASSEMBLED = 2, CATKEY = 999 WHERE PRODKEY = :P"), {{"P", p.e}});
    // the same statement over the view: its columns for the product's, the old form of the transfer's
    const auto overTheView = [](QString sql) {
        sql.replace(QStringLiteral("FROM I_PRODUCT P LEFT JOIN I_CATEGORY C ON C.CATKEY = P.CATKEY "
                                   "LEFT JOIN I_MANUF F ON F.MANUFKEY = P.MANUFKEY"),
                    QStringLiteral("FROM VI_I_PRODUCTS P"));
        sql.replace(QRegularExpression(QStringLiteral("CAST\\(CASE P\\.ASSEMBLED .*? AS VARCHAR\\(10\\)\\)")),
                    QStringLiteral("P.ITEMTYPE"));
        sql.replace(QStringLiteral("COALESCE(P.LPKGSTOCK, 0)"), QStringLiteral("P.STOCK"));
        sql.replace(QStringLiteral("C.CATDESC"), QStringLiteral("P.CATDESC"));
        sql.replace(QStringLiteral("F.MANUFDESC"), QStringLiteral("P.MANUFDESC"));
        sql.replace(QStringLiteral("P.LPKGCOST"), QStringLiteral("P.COST"));
        sql.replace(QRegularExpression(QStringLiteral(
                        " JOIN I_PRODLOC L ON L.PRODKEY = P.PRODKEY AND L.LOCKEY = (\\d+)(.*?) WHERE")),
                    QStringLiteral(" WHERE P.PRODKEY IN (SELECT L.PRODKEY FROM I_PRODLOC L WHERE L.LOCKEY = "
                                   "\\1\\2) AND"));
        sql.replace(QRegularExpression(QStringLiteral("L\\.LPKGSTOCK AS STOCK(.*)L\\.LOCKEY = (\\d+)")),
                    QStringLiteral("(SELECT S.LPKGSTOCK FROM I_PRODLOC S WHERE S.PRODKEY = P.PRODKEY AND "
                                   "S.LOCKEY = \\2) AS STOCK\\1L.LOCKEY = \\2"));
        return sql;
    };
    struct Case {
        const char *name;
        TProdSearch kind;
        qint32 key;
        bool withCost;
        int nstock;
    } cases[] = {
        {"master", TProdSearch::Master, 0, false, 0},
        {"component", TProdSearch::Component, p.a, false, 0},
        {"substitute", TProdSearch::Substitute, 0, false, 0},
        {"purchase", TProdSearch::PurchaseLine, 0, false, 0},
        {"purchase with cost", TProdSearch::PurchaseLine, 0, true, 0},
        {"order", TProdSearch::OrderLine, 0, true, 0},
        {"return", TProdSearch::ReturnLine, 0, false, 0},
        {"transfer from 1", TProdSearch::TransferLine, Loc1, false, 0},
        {"transfer from 2, stock or not", TProdSearch::TransferLine, Loc2, false, 1},
        {"adjustment", TProdSearch::AdjustmentLine, 0, false, 0},
        {"assembly", TProdSearch::AssemblyLine, 0, false, 0},
        {"till button", TProdSearch::PosButton, 0, false, 0},
    };
    for (const Case &c : cases) {
        setting(QStringLiteral("NSTOCK"), c.nstock);
        iv().Shared().Settings().Close();
        const QString sql = iv().ProductSearchSQL(c.kind, c.key, c.withCost);
        ASSERT_FALSE(sql.contains(QLatin1String("VI_I_PRODUCTS"))) << c.name;
        const QString view = overTheView(sql);
        ASSERT_TRUE(view.contains(QLatin1String("FROM VI_I_PRODUCTS P"))) << c.name;
        ASSERT_FALSE(view.contains(QLatin1String("LPKGSTOCK AS"))) << c.name;
        const QString code = SearchColumns(db, sql).first().name;
        for (const QString &sort : {code, QStringLiteral("PRODKEY")})
            expectSameRows(sql, view, sort,
                           {QString(), QStringLiteral("grade"), QStringLiteral("7"), QStringLiteral("stock"),
                            QStringLiteral("a")},
                           c.name);
    }
}
