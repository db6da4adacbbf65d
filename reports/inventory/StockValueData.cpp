#include "reports/inventory/StockValueData.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/data/Currency.h"
#include "reports/inventory/IvRptCriteria.h"
#include "reports/inventory/IvStockReports.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/NumberFormats.h"

#include <QDateTime>

namespace {

// Products with their units, category and manufacturer; STOCK and AVGCOST per product. The stock is the
// product's total, which the stock trigger keeps with every ledger row, less its ledger rows from the day
// after the as-on date and its undated ones: as on a recent day it reads few rows, where summing up to the
// day read the product's whole history. Both looks walk the latest-row index (I_TRANSPROD_IDX2), on the
// leaf the cost procedure has just read for the product: through the product-and-date index they read a
// second index's leaves too, pages read again from disk each time once the ledger outgrows the cache.
const char *const kCodeWiseSql =
    "SELECT a.PRODKEY, a.PRODCODE1, a.PRODCODE2, a.PRODCODE3, a.PRODCODE4, a.PRODCODE5, a.PRODDESC, "
    "b.UNITDESC AS LUNIT, "
    "e.CATDESC, f.MANUFDESC, a.EXPIRYDATE, "
    "(SELECT g.AVGCOST FROM PROC_GETAVGCOST(a.PRODKEY, :ASONDATE, 0, 0) g) AS AVGCOST, "
    "COALESCE(a.LPKGSTOCK, 0) - COALESCE((SELECT SUM(t.QUANTITY) FROM I_TRANSPROD t WHERE t.PRODKEY = "
    "a.PRODKEY AND t.VOUCHER_DATE >= :ASONLIMIT PLAN (T INDEX (I_TRANSPROD_IDX2))), 0) - COALESCE((SELECT "
    "SUM(t.QUANTITY) FROM I_TRANSPROD t WHERE t.PRODKEY = a.PRODKEY AND t.VOUCHER_DATE IS NULL PLAN (T "
    "INDEX (I_TRANSPROD_IDX2))), 0) AS STOCK, "
    "c.UNITDESC AS PUNIT, c.LMFACTOR "
    "FROM I_PRODUCT a LEFT JOIN I_UNIT b ON b.UNITKEY = a.LUNITKEY LEFT JOIN I_UNIT c ON c.UNITKEY = "
    "a.PUNITKEY "
    "LEFT JOIN I_CATEGORY e ON e.CATKEY = a.CATKEY LEFT JOIN I_MANUF f ON f.MANUFKEY = a.MANUFKEY";

// As code wise (the stock up to the end of the as-on date), null when there are no rows.
QString manufWiseSql() {
    return QStringLiteral(
               "SELECT a.PRODKEY, a.PRODCODE1, a.PRODCODE2, a.PRODCODE3, a.PRODCODE4, a.PRODCODE5, "
               "a.PRODDESC, "
               "b.UNITDESC AS LUNIT, "
               "e.CATDESC, f.MANUFDESC, a.EXPIRYDATE, "
               "(SELECT g.AVGCOST FROM PROC_GETAVGCOST(a.PRODKEY, :ASONDATE, 0, 0) g) AS AVGCOST, "
               "(SELECT SUM(t.QUANTITY) FROM I_TRANSPROD t WHERE t.PRODKEY = a.PRODKEY "
               "AND %1) AS STOCK, "
               "c.UNITDESC AS PUNIT, c.LMFACTOR "
               "FROM I_PRODUCT a JOIN I_UNIT b ON b.UNITKEY = a.LUNITKEY JOIN I_UNIT c ON c.UNITKEY = "
               "a.PUNITKEY "
               "JOIN I_CATEGORY e ON e.CATKEY = a.CATKEY LEFT JOIN I_MANUF f ON f.MANUFKEY = a.MANUFKEY")
        .arg(IvOnHandRows("t"));
}

const char *const kCategoryWiseSql =
    "SELECT PRODKEY, PRODCODE1, PRODCODE2, PRODCODE3, PRODCODE4, PRODDESC, LUNIT, CATDESC, MANUFDESC, "
    "EXPIRYDATE, COALESCE(AVGCOST, 0) AS AVGCOST, COALESCE(STOCK, 0) AS STOCK, PUNIT, LMFACTOR "
    "FROM PROC_STOCKVALUE(:ASONDATE, :CATKEY, :ORDERBY)";

// Per product with ledger rows in the location up to the end of the as-on date, at the as-at cost that code
// wise values the product's whole stock with: the locations' values add up to the company's.
QString locationWiseSql() {
    return QStringLiteral(
               "SELECT v.*, (SELECT g.AVGCOST FROM PROC_GETAVGCOST(v.PRODKEY, :ASONDATE, 0, 0) g) AS AVGCOST "
               "FROM ("
               "SELECT e.CATDESC, a.PRODKEY, a.PRODCODE1, a.PRODCODE2, a.PRODCODE3, a.PRODCODE4, a.PRODDESC, "
               "b.UNITDESC, SUM(t.QUANTITY) AS QUANTITY "
               "FROM I_TRANSPROD t JOIN I_PRODUCT a ON a.PRODKEY = t.PRODKEY LEFT JOIN I_UNIT b ON b.UNITKEY "
               "= "
               "a.LUNITKEY "
               "LEFT JOIN I_CATEGORY e ON e.CATKEY = a.CATKEY "
               "WHERE t.LOCKEY = :LOCKEY AND %1 "
               "GROUP BY e.CATDESC, a.PRODKEY, a.PRODCODE1, a.PRODCODE2, a.PRODCODE3, a.PRODCODE4, "
               "a.PRODDESC, "
               "b.UNITDESC) v "
               "ORDER BY v.CATDESC, v.PRODCODE1")
        .arg(IvOnHandRows("t"));
}

const QStringList kSortFields = {QStringLiteral("PRODCODE1"), QStringLiteral("PRODDESC"),
                                 QStringLiteral("PRODCODE2"), QStringLiteral("PRODCODE3"),
                                 QStringLiteral("PRODCODE4"), QStringLiteral("PRODCODE5")};

QString checkedSortField(const QString &field) {
    const QString f = field.trimmed().toUpper();
    return kSortFields.contains(f) ? f : QStringLiteral("PRODCODE1");
}

// The rows with their stock and cost made first and sorted after: the subqueries then read each
// product's ledger rows in the order the products are stored, where sorted first they would visit the
// ledger in the report's order and read its pages again for every category on them.
QString sortedAfter(const QString &rows, const TIvCriteria &criteria) {
    return QStringLiteral("SELECT v.* FROM (") + rows + criteria.whereClause() + QStringLiteral(") v") +
           criteria.orderByClause();
}

Currency stockValue(double quantity, double cost) {
    return Currency::fromDouble(quantity * cost);
}

}  // namespace

QString StockValueCodeWiseSql() {
    return QString::fromLatin1(kCodeWiseSql);
}

QString StockValueHeading(TStockValueVariant variant, bool hideCost) {
    QString h = hideCost ? QStringLiteral("STOCK LIST REPORT") : QStringLiteral("STOCK VALUE REPORT");
    switch (variant) {
        case TStockValueVariant::Code:
            break;
        case TStockValueVariant::Category:
            h += QStringLiteral(" - CATEGORY WISE");
            break;
        case TStockValueVariant::Manufacturer:
            h += QStringLiteral(" - MANUFACTURER WISE");
            break;
        case TStockValueVariant::Location:
            h += QStringLiteral(" - LOCATION WISE");
            break;
    }
    return h;
}

TStockValueData::TStockValueData()
    : StockValue(QStringLiteral("StockValue"), QString::fromLatin1(kCodeWiseSql)),
      LocStock(QStringLiteral("LocStock"), locationWiseSql()) {
    cdsStockValue.AddCalcField(QStringLiteral("stockvalue"), FieldType::Currency);
    cdsStockValue.OnCalcFields = [this](DataSet &ds) { valueCalcFields(ds, QStringLiteral("STOCK")); };
    cdsLocStock.AddCalcField(QStringLiteral("stockvalue"), FieldType::Currency);
    cdsLocStock.OnCalcFields = [this](DataSet &ds) { valueCalcFields(ds, QStringLiteral("QUANTITY")); };
    for (DataSet *d : {&cdsStockValue, &cdsLocStock}) d->SetReadOnly(true);
}

void TStockValueData::valueCalcFields(DataSet &ds, const QString &quantityField) {
    double cost = ds.FieldByName(QStringLiteral("AVGCOST")).AsFloat();
    if (roundCost_ && dmAccounts)
        cost = RoundN(cost, dmAccounts->AC_BaseCurrencyDecimals());
    ds.FieldByName(QStringLiteral("stockvalue"))
        .SetAsCurrency(stockValue(ds.FieldByName(quantityField).AsFloat(), cost));
}

DataSet &TStockValueData::Open(const TStockValueCriteria &c) {
    roundCost_ = c.roundCost;
    const QDateTime start(c.asOn, QTime(0, 0));
    const QDateTime limit(c.asOn.addDays(1), QTime(0, 0));
    if (c.variant == TStockValueVariant::Location) {
        CloseDataSet(cdsLocStock);
        LocStock.sds.SetSQL(locationWiseSql());
        LocStock.sds.SetParam(QStringLiteral("LOCKEY"), c.locKey);
        LocStock.sds.SetParam(QStringLiteral("ASONLIMIT"), limit);
        LocStock.sds.SetParam(QStringLiteral("ASONDATE"), start);
        lastSql = LocStock.sds.SQL();
        cdsLocStock.SetFiltered(false);
        cdsLocStock.SetFilter(QStringLiteral("QUANTITY<>0"));
        cdsLocStock.SetFiltered(c.skipZero);
        LocStock.Reopen();
        return cdsLocStock;
    }
    CloseDataSet(cdsStockValue);
    cdsStockValue.SetIndexFieldNames(QString());
    TIvCriteria criteria;
    QString sql;
    switch (c.variant) {
        case TStockValueVariant::Code: {
            if (!c.fromCode.trimmed().isEmpty()) {
                const QString to = c.toCode.trimmed().isEmpty() ? c.fromCode : c.toCode;
                criteria.range(QStringLiteral("a.prodcode1"), c.fromCode.trimmed(), to.trimmed());
            }
            // Unsorted: the dataset orders the rows by its index below; a sort on the server as well
            // carried every row with its wide columns through a sort of its own for nothing.
            sql = QLatin1String(kCodeWiseSql) + criteria.whereClause();
            break;
        }
        case TStockValueVariant::Category:
            sql = QString::fromLatin1(kCategoryWiseSql);
            break;
        case TStockValueVariant::Manufacturer:
            criteria.equals(QStringLiteral("a.manufkey"), c.manufKey);
            criteria.orderBy(
                {QStringLiteral("v.manufdesc"), QStringLiteral("v.catdesc"), QStringLiteral("v.prodcode1")});
            sql = sortedAfter(manufWiseSql(), criteria);
            break;
        case TStockValueVariant::Location:
            break;
    }
    SqlQuery &q = StockValue.sds;
    q.GetParams().Clear();
    q.SetSQL(sql);
    criteria.bind(q);
    if (c.variant == TStockValueVariant::Manufacturer || c.variant == TStockValueVariant::Code)
        q.SetParam(QStringLiteral("ASONLIMIT"), limit);
    q.SetParam(QStringLiteral("ASONDATE"),
               c.variant == TStockValueVariant::Category ? QVariant(c.asOn) : QVariant(start));
    if (c.variant == TStockValueVariant::Category) {
        q.SetParam(QStringLiteral("CATKEY"), c.catKey);
        q.SetParam(QStringLiteral("ORDERBY"), checkedSortField(c.orderBy));
    }
    lastSql = sql;
    cdsStockValue.SetFiltered(false);
    cdsStockValue.SetFilter(c.variant == TStockValueVariant::Manufacturer ? QStringLiteral("STOCK<>0")
                                                                          : QStringLiteral("STOCK <> 0"));
    cdsStockValue.SetFiltered(c.skipZero);
    StockValue.Reopen();
    if (c.variant == TStockValueVariant::Code)
        cdsStockValue.SetIndexFieldNames(QStringLiteral("CATDESC;") + checkedSortField(c.sortField));
    return cdsStockValue;
}

void TStockValueData::Close() {
    CloseDataSet(cdsStockValue);
    CloseDataSet(cdsLocStock);
}
