/*
 * Builds and opens the product list, stock list, stock level, new arrival and physical stock
 * queries. Most Open methods collect conditions and sort order in a TIvCriteria, merge them into a
 * base statement and hand both to IvOpenChain, which needs the criteria as well as the text. The
 * new arrivals have a fixed statement with two dates instead. The stock list alone narrows its
 * rows after loading, with a filter on the data set. The chosen sort field passes through
 * IvCheckedSortField before it becomes part of the SQL.
 */
#include "reports/inventory/IvStockListData.h"

#include "reports/inventory/IvRptCriteria.h"
#include "shell/core/DataHelpers.h"

namespace {

// Product key 0 is kept out of the list. The condition also gives the base a WHERE clause, as the
// other bases merged with criteria have.
const char *const kProductListSql = "SELECT p.* FROM VI_I_PRODUCTS p WHERE p.PRODKEY <> 0";

// The stock of the product's ledger rows up to the end of the as-on date (all locations).
QString stockListSql() {
    // The subquery adds up the ledger for each product, with the row condition from IvOnHandRows
    // put in at %1. A product without a matching ledger row gets a null LOCSTOCK, not 0.
    return QStringLiteral(
               "SELECT pl.PRODKEY, pl.PRODCODE1, pl.PRODCODE2, pl.PRODCODE3, pl.PRODCODE4, pl.PRODCODE5, "
               "pl.PRODDESC, "
               "pl.UNITDESC, pl.MAXLEVEL, pl.MINLEVEL, pl.REORDERLEVEL, pl.CATKEY, pl.CATDESC, c.PARENTID, "
               "pl.MANUFKEY, "
               "pl.MANUFDESC, pl.LMFACTOR, "
               "(SELECT ROUND(SUM(t.QUANTITY), 3) FROM I_TRANSPROD t WHERE t.PRODKEY = pl.PRODKEY "
               "AND %1) AS LOCSTOCK "
               "FROM VI_I_PRODLIST pl LEFT JOIN I_CATEGORY c ON c.CATKEY = pl.CATKEY WHERE pl.PRODKEY <> 0")
        .arg(IvOnHandRows("t"));
}

// One row per location a product is registered at, its stock counted over that location's ledger rows.
QString stockListLocSql() {
    // A product registered at three locations gives three rows, and one registered nowhere gives
    // none. The aliases pl, c and L are used again by the conditions and sort order that Open
    // adds.
    return QStringLiteral(
               "SELECT pl.PRODKEY, pl.PRODCODE1, pl.PRODCODE2, pl.PRODCODE3, pl.PRODCODE4, pl.PRODCODE5, "
               "pl.PRODDESC, "
               "pl.UNITDESC, pl.MAXLEVEL, pl.MINLEVEL, pl.REORDERLEVEL, pl.CATKEY, pl.CATDESC, c.PARENTID, "
               "pl.MANUFKEY, "
               "pl.MANUFDESC, pl.LMFACTOR, L.LOCKEY, loc.LOCDESC, "
               "(SELECT ROUND(SUM(t.QUANTITY), 3) FROM I_TRANSPROD t WHERE t.PRODKEY = pl.PRODKEY "
               "AND t.LOCKEY = L.LOCKEY AND %1) AS LOCSTOCK "
               "FROM I_PRODLOC L JOIN VI_I_PRODLIST pl ON pl.PRODKEY = L.PRODKEY "
               "JOIN I_LOCATION loc ON loc.LOCKEY = L.LOCKEY LEFT JOIN I_CATEGORY c ON c.CATKEY = pl.CATKEY "
               "WHERE pl.PRODKEY <> 0")
        .arg(IvOnHandRows("t"));
}

// Repeats STOCK under the name LPKGSTOCK beside the view's own columns.
const char *const kStockLevelSql =
    "SELECT pl.*, pl.STOCK AS LPKGSTOCK FROM VI_I_PRODLIST pl WHERE pl.PRODKEY <> 0";

const char *const kNewArrivalSql =
    "SELECT p.PRODKEY, p.PRODCODE1, p.PRODDESC, p.LOWERUNIT, p.STOCK FROM VI_I_PRODUCTS p "
    "WHERE p.OPDATE >= :FOPDT AND p.OPDATE <= :TOPDT ORDER BY p.PRODCODE1";

// The stock of each location in the product's stock unit, which the sheet names beside it.
const char *const kPhysicalStockSql =
    "SELECT PL.PRODKEY, PL.LOCKEY, PL.LPKGSTOCK, P.LMFACTOR, C.CATDESC, P.PRODCODE1, P.PRODDESC, P.LPKGCOST, "
    "U.UNITDESC, L.LOCCODE FROM I_PRODLOC PL JOIN I_PRODUCT P ON P.PRODKEY = PL.PRODKEY "
    "LEFT JOIN I_CATEGORY C ON C.CATKEY = P.CATKEY LEFT JOIN I_UNIT U ON U.UNITKEY = P.LUNITKEY "
    "LEFT JOIN I_LOCATION L ON L.LOCKEY = PL.LOCKEY WHERE P.ISACTIVE = 1";

// The alias must be the one the base statement gives its product view. criteria is filled for the
// caller, who has to pass it on to IvOpenChain with the returned text. Grouped by category and
// sorted by PRODDESC, alias p gives the order p.CATKEY, p.PRODDESC.
QString productListSql(const TIvProductListCriteria &c, const char *base, const QString &alias,
                       TIvCriteria &criteria) {
    IvApplySelection(criteria, c.selection, alias);
    // Grouped, each category is one run of rows, on the category pages too (a category and those below).
    QStringList order;
    if (c.groupByCategory)
        order << alias + QStringLiteral(".CATKEY");
    order << alias + QLatin1Char('.') + IvCheckedSortField(c.sortField);
    criteria.orderBy(order);
    return criteria.sql(QString::fromLatin1(base), true);
}

}  // namespace

// A column name in ORDER BY cannot be bound as a value, so just these six names may reach the SQL.
// Spaces and case do not matter: " prodcode2" gives PRODCODE2, while an unlisted name gives
// PRODCODE1.
QString IvCheckedSortField(const QString &field) {
    static const QStringList fields = {QStringLiteral("PRODCODE1"), QStringLiteral("PRODDESC"),
                                       QStringLiteral("PRODCODE2"), QStringLiteral("PRODCODE3"),
                                       QStringLiteral("PRODCODE4"), QStringLiteral("PRODCODE5")};
    const QString f = field.trimmed().toUpper();
    return fields.contains(f) ? f : QStringLiteral("PRODCODE1");
}

// Returns a data set filter, not SQL; empty means no filter. A level of 0 counts as not set: stock
// 4 with minimum 10 is listed, stock -2 with minimum 0 is not. The comparisons are strict, so
// stock equal to its level is not listed.
QString IvStockShowFilter(TIvStockShow show) {
    switch (show) {
        case TIvStockShow::All:
            return QString();
        case TIvStockShow::SkipZero:  // negative stock stays listed
            return QStringLiteral("LOCSTOCK <> 0");
        case TIvStockShow::NegativeOnly:
            return QStringLiteral("LOCSTOCK < 0");
        case TIvStockShow::ZeroOnly:
            return QStringLiteral("LOCSTOCK = 0");
        case TIvStockShow::BelowMinimum:
            return QStringLiteral("LOCSTOCK < MINLEVEL and MINLEVEL > 0");
        case TIvStockShow::BelowReorder:
            return QStringLiteral("LOCSTOCK < REORDERLEVEL and REORDERLEVEL > 0");
        case TIvStockShow::AboveMaximum:
            return QStringLiteral("LOCSTOCK > MAXLEVEL and MAXLEVEL > 0");
    }
    // Reached just for a value outside the enum, which then shows all rows.
    return QString();
}

TIvProductListData::TIvProductListData()
    : ProdList(QStringLiteral("ProdList"), QString::fromLatin1(kProductListSql)) {
    cdsProdList.SetReadOnly(true);
}

// Returns false when no product matches; lastSql holds the statement that ran in either case.
bool TIvProductListData::Open(const TIvProductListCriteria &c) {
    TIvCriteria criteria;
    lastSql = productListSql(c, kProductListSql, QStringLiteral("p"), criteria);
    IvOpenChain(ProdList, lastSql, criteria);
    return !cdsProdList.IsEmpty();
}

TIvStockListData::TIvStockListData() : StockList(QStringLiteral("StockList"), stockListSql()) {
    cdsStockList.SetReadOnly(true);
}

DataSet &TIvStockListData::Open(const TIvStockListCriteria &c) {
    const TIvProductSelection &s = c.selection;
    const bool location = s.page == TIvSelection::Location;
    TIvCriteria criteria;
    // Passes the Alone scope for the category, where the product list leaves the scope at its
    // default.
    IvApplySelection(criteria, s, QStringLiteral("pl"), TIvCategoryScope::Alone);
    if (location)
        criteria.equals(QStringLiteral("L.LOCKEY"), s.locKey);
    // Without a chosen location the rows are sorted by location first, so each location forms one
    // run. Grouping then puts the parent category before the category, which keeps sister
    // categories together.
    QStringList order;
    if (location && s.locKey.isNull())
        order << QStringLiteral("L.LOCKEY");
    if (c.groupByCategory)
        order << QStringLiteral("c.PARENTID") << QStringLiteral("pl.CATKEY");
    order << QStringLiteral("pl.") + IvCheckedSortField(c.sortField);
    criteria.orderBy(order);
    lastSql = criteria.sql(location ? stockListLocSql() : stockListSql(), true);
    // The filter of the previous call is switched off before the new rows are loaded, and the new
    // one is set afterwards.
    cdsStockList.SetFiltered(false);
    // The limit is the end of the as-on day, so movements made during that day count.
    IvOpenChain(StockList, lastSql, criteria, {{QStringLiteral("ASONLIMIT"), IvDayEnd(c.asOn)}});
    // LOCSTOCK is a computed column that a WHERE clause of the same SELECT cannot name, so the
    // choice is applied to the loaded rows.
    const QString filter = IvStockShowFilter(c.show);
    cdsStockList.SetFilter(filter);
    cdsStockList.SetFiltered(!filter.isEmpty());
    // Puts the cursor on the first row that passes the filter.
    cdsStockList.First();
    return cdsStockList;
}

TIvStockLevelData::TIvStockLevelData()
    : ReOrdList(QStringLiteral("ReOrdList"), QString::fromLatin1(kStockLevelSql)) {
    cdsReOrdList.SetReadOnly(true);
}

bool TIvStockLevelData::Open(const TIvProductListCriteria &c) {
    TIvCriteria criteria;
    // The criteria come in as const, so the sort field is changed on a copy. PRODCODE3, for
    // example, becomes PRODCODE1 here.
    TIvProductListCriteria sorted = c;
    // The stock level list sorts by code or description only.
    if (IvCheckedSortField(c.sortField) != QLatin1String("PRODDESC"))
        sorted.sortField = QStringLiteral("PRODCODE1");
    lastSql = productListSql(sorted, kStockLevelSql, QStringLiteral("pl"), criteria);
    IvOpenChain(ReOrdList, lastSql, criteria);
    return !cdsReOrdList.IsEmpty();
}

TIvNewArrivalData::TIvNewArrivalData()
    : NewArrival(QStringLiteral("NewArrivalRpt"), QString::fromLatin1(kNewArrivalSql)) {
    cdsNewArrivalRpt.SetReadOnly(true);
}

// The statement has its own conditions and sort order, so the criteria stay empty and the two
// dates are bound by name.
bool TIvNewArrivalData::Open(const QDate &from, const QDate &to) {
    IvOpenChain(NewArrival, QString::fromLatin1(kNewArrivalSql), TIvCriteria(),
                {{QStringLiteral("FOPDT"), IvDayStart(from)}, {QStringLiteral("TOPDT"), IvDayStart(to)}});
    return !cdsNewArrivalRpt.IsEmpty();
}

TIvPhysicalStockData::TIvPhysicalStockData()
    : PhysicalStk(QStringLiteral("PhysicalStkRpt"), QString::fromLatin1(kPhysicalStockSql)) {
    cdsPhysicalStkRpt.SetReadOnly(true);
}

bool TIvPhysicalStockData::Open(const TIvPhysicalStockCriteria &c) {
    TIvCriteria criteria;
    // An unassigned or null key, or -1, adds no category condition; any other key takes in the
    // category and those below it.
    if (c.catKey.isValid() && !c.catKey.isNull() && c.catKey.toLongLong() != -1)
        criteria.inList(QStringLiteral("P.CATKEY"), IvCategoryWithDescendants(c.catKey));
    criteria.equals(QStringLiteral("PL.LOCKEY"), c.locKey);
    // When both options are set skipZero wins, and positive stock is then listed too.
    if (c.skipZero)  // a location short of stock stays on the sheet
        criteria.where(QStringLiteral("PL.LPKGSTOCK <> 0.000"));
    else if (c.negativeOnly)
        criteria.where(QStringLiteral("PL.LPKGSTOCK < 0.000"));
    // Sorting by location first keeps the products of one location together on the sheet.
    criteria.orderBy({QStringLiteral("PL.LOCKEY"),
                      c.byDescription ? QStringLiteral("P.PRODDESC") : QStringLiteral("P.PRODCODE1")});
    lastSql = criteria.sql(QString::fromLatin1(kPhysicalStockSql), true);
    IvOpenChain(PhysicalStk, lastSql, criteria);
    return !cdsPhysicalStkRpt.IsEmpty();
}
