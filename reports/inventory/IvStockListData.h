#pragma once
// The rows of the product and stock lists: the product list (the product master by a selection), the
// stock list (the stock of each product, or of each product at each of its locations, at the end of an
// as-on date from the stock ledger, filtered by zero, negative and level-breaking stock), the stock level
// list (levels and the stock of the product's locations), the new arrivals of a period and the physical
// stock sheet (each product-location row with its quantity on hand). Window-free; every value bound.

#include "reports/inventory/IvStockReports.h"

#include <QDate>
#include <QString>

// The sort fields a list offers: PRODCODE1, PRODDESC, PRODCODE2 .. PRODCODE5; anything else is PRODCODE1.
QString IvCheckedSortField(const QString &field);

struct TIvProductListCriteria {
    TIvProductSelection selection;
    bool groupByCategory = false;
    QString sortField = QStringLiteral("PRODCODE1");
};

class TIvProductListData {
public:
    TIvProductListData();
    DataChain ProdList;
    DataSet &cdsProdList = ProdList.cds;
    // False when the list is empty. Database errors propagate.
    bool Open(const TIvProductListCriteria &criteria);
    QString lastSql;
};

enum class TIvStockShow { All, SkipZero, NegativeOnly, ZeroOnly, BelowMinimum, BelowReorder, AboveMaximum };

// The client filter of a "Show" choice on LOCSTOCK (empty for All).
QString IvStockShowFilter(TIvStockShow show);

struct TIvStockListCriteria {
    TIvProductSelection selection;
    QDate asOn;
    TIvStockShow show = TIvStockShow::SkipZero;
    bool groupByCategory = false;
    QString sortField = QStringLiteral("PRODCODE1");
};

class TIvStockListData {
public:
    TIvStockListData();
    // Product columns of VI_I_PRODLIST with PARENTID and LOCSTOCK (the ledger quantity up to the end of
    // the as-on date, 3 decimals, null without rows); the location page adds LOCKEY and LOCDESC.
    DataChain StockList;
    DataSet &cdsStockList = StockList.cds;
    DataSet &Open(const TIvStockListCriteria &criteria);
    QString lastSql;
};

class TIvStockLevelData {
public:
    TIvStockLevelData();
    // VI_I_PRODLIST with LPKGSTOCK, the stock of the product's locations.
    DataChain ReOrdList;
    DataSet &cdsReOrdList = ReOrdList.cds;
    bool Open(const TIvProductListCriteria &criteria);
    QString lastSql;
};

class TIvNewArrivalData {
public:
    TIvNewArrivalData();
    // PRODKEY, PRODCODE1, PRODDESC, LOWERUNIT, STOCK of the products opened from From to To (midnight).
    DataChain NewArrival;
    DataSet &cdsNewArrivalRpt = NewArrival.cds;
    bool Open(const QDate &from, const QDate &to);
};

struct TIvPhysicalStockCriteria {
    QVariant locKey;  // unassigned: every location
    QVariant catKey;  // unassigned or -1: every category; else the category and those below it
    bool skipZero = false, negativeOnly = false;
    bool byDescription = false;
};

class TIvPhysicalStockData {
public:
    TIvPhysicalStockData();
    // Every product-location row of an active product: PRODKEY, LOCKEY, LPKGSTOCK, LMFACTOR, CATDESC,
    // PRODCODE1, PRODDESC, LPKGCOST, UNITDESC (the print unit), LOCCODE; by location, then code or name.
    DataChain PhysicalStk;
    DataSet &cdsPhysicalStkRpt = PhysicalStk.cds;
    bool Open(const TIvPhysicalStockCriteria &criteria);
    QString lastSql;
};
