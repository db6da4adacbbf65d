#pragma once
// The rows of the stock analyses over the stock ledger (I_TRANSPROD): the stock value of one location
// built product by product, the ageing of the stock on hand (receipts in five age buckets, issues taken
// from the oldest first), the product transactions (an opening line and every movement of a period with
// its running balance), the product movement (per product the period's quantities by kind of document)
// and the stock forecast (what to order to cover the reserved quantity and the minimum level).
// Window-free; every value bound; main thread only.

#include "reports/inventory/IvStockReports.h"

#include <QDate>
#include <QList>
#include <QString>

#include <array>

// ---- stock value by location
struct TIvStkValLocCriteria {
    QVariant locKey{};
    QString locDesc{};  // the name printed on each row
    QVariant catKey{};  // unassigned: every category; else that category alone
    QDate asOn{};
    bool skipZero = false;
    bool byDescription = false;
};

class TIvStkValLocData {
public:
    TIvStkValLocData();
    // The products registered at the location (cdsGenRpt) and the rows built from them (cdsStkValRpt:
    // ProdKey, ProdCode, ProdDesc, CatKey, CatDEsc, UnitDesc, Stock, Cost, StkValue, LocKey, LocDesc).
    DataChain GenRpt;
    DataSet &cdsGenRpt = GenRpt.cds;
    DataSet cdsStkValRpt;
    // False when the location has no product rows (cdsStkValRpt is then left as it was). progress is told
    // the row number after each row. Database errors propagate.
    bool Open(const TIvStkValLocCriteria &criteria,
              const std::function<void(int row, int count)> &progress = {});
};

// ---- product ageing
enum class TIvAgeingPage { Code, Category, Manufacturer };

struct TIvAgeingCriteria {
    TIvAgeingPage page = TIvAgeingPage::Code;
    QDate asOn;
    std::array<int, 4> limits{30, 60, 90, 120};  // days
    QString fromCode, toCode;                    // Code: a range when fromCode is set
    QVariant catKey;                             // Category: the category and those below it
    QVariant manufKey;                           // Manufacturer: one; unassigned: all
    bool byValue = false;
};

// Each limit is the previous plus the first: 15 gives 15, 30, 45, 60.
std::array<int, 4> IvAgeingLimits(int first);

// One product's buckets after first in, first out: issued is taken from the oldest bucket (ag[4]) to the
// newest; quantities are whole numbers (fractions dropped). Returns what is left of issued.
double IvAgeingConsume(std::array<double, 5> &ag, double issued);

class TIvProductAgeingData {
public:
    TIvProductAgeingData();
    DataChain ProductAgeing;  // the statement's rows
    // PRODKEY, PRODCODE1, PRODDESC, UNITDESC, LPKGCOST, AG1 .. AG5, ISSUED, STOCK as read, then the
    // buckets after first in, first out, and TOTALSTOCK, TOTALVALUE, AG1V .. AG5V; filtered to the rows
    // with TOTALSTOCK above 0, the rows the report prints.
    DataSet cdsProductAgeing;
    DataSet &Open(const TIvAgeingCriteria &criteria);
    QString lastSql, criteriaText;  // "From: A To: B", "Category: Tools", "Manufacturer: Acme" or ""
};

// ---- product transactions
enum class TIvTransKind {
    DeliveryOrder,
    Invoice,
    CashMemo,
    Pos,
    SalesReturn,
    StockIssue,
    Purchase,
    PurchaseReturn,
    StockAdjustment,
    StockTransfer,
    OpeningStock
};
struct TIvTransKindDef {
    QString caption;
    QList<int> codes;
};
const QList<TIvTransKindDef> &IvTransKinds();  // in the order of the kind list

struct TIvProdTransCriteria {
    QDate from{}, to{};
    QString fromCode{}, toCode{};  // an empty toCode is fromCode
    QVariant locKey{};             // one location; unassigned: all
    int kind = -1;                 // an index of IvTransKinds(); -1: every kind
};

class TIvProdTransData {
public:
    TIvProdTransData();
    DataChain ProdTrans;
    // The statement's columns (PRODKEY, VOUCHER_DATE, TRAN_CODE, SERIAL_NO, VOUCHER_NO, TRAN_ABBREV,
    // TRAN_NO, PRODCODE1, PRODDESC, LOCDESC, AVGCOST, QUANTITY, PRICE, UNITDESC, AC_CODE, AC_NAME, STOCK)
    // and qtyIn, qtyOut, balance (running per product from the opening line) and totalvalue.
    DataSet cdsProdTrans;
    DataSet &Open(const TIvProdTransCriteria &criteria);
    QString lastSql;
};

// ---- product movement
// The periods of a financial year (PERIODS), in order.
struct TIvPeriod {
    int period = 0;
    QDate start, end;
};
QList<TIvPeriod> IvPeriods(int finYrCode);

struct TIvProdMovementCriteria {
    QDate from, to;
    QString fromCode, toCode;  // a range when both are set
    bool byDescription = false;
};

// The movement columns by transaction code, in the report's order.
struct TIvMovementColumn {
    const char *field;    // OPB, GRV, PCH ...
    const char *caption;  // "OPB", "GRV" ...
    int tranCode;         // the TRANCTRL code that shows it; -1: always shown
};
const QList<TIvMovementColumn> &IvMovementColumns();

class TIvProdMovementData {
public:
    TIvProdMovementData();
    // PRODKEY, PRODCODE1, PRODDESC, OPB, PCH, GRV, GRR, SRET, SAL, SI, PRET, DEL, DOR, FDJ, AVGCOST, STOCK;
    // filtered to the products that moved in the period.
    DataChain ProdMovement;
    DataSet &cdsProdMovement = ProdMovement.cds;
    DataSet &Open(const TIvProdMovementCriteria &criteria);
    // The transaction codes enabled in TRANCTRL.
    static QList<int> EnabledTranCodes();
    QString lastSql;
};

// ---- stock forecast
enum class TIvReorderShow { All, Negative, Positive, SkipZero };
enum class TIvForecastPage { Code, Category, Manufacturer };

struct TIvForecastCriteria {
    TIvForecastPage page = TIvForecastPage::Code;
    QDate asOn;
    QString fromCode, toCode;  // Code: a range when fromCode is set (an empty toCode is fromCode)
    QString sortField = QStringLiteral("PRODCODE1");
    QVariant catKey;    // Category: it and the categories below it; unassigned: every category
    QVariant manufKey;  // Manufacturer: one; unassigned: all
    TIvReorderShow show = TIvReorderShow::All;
};

class TIvStockForecastData {
public:
    TIvStockForecastData();
    // PRODKEY, PRODCODE1 .. 5, PRODDESC, UNITDESC, MAXLEVEL, MINLEVEL, CATKEY, CATDESC, PARENTID,
    // MANUFKEY, MANUFDESC, LMFACTOR, STOCK, POQTY, SOQTY, REORDERQTY.
    DataChain StockForecast;
    DataSet &qryStockForecast = StockForecast.cds;
    DataSet &Open(const TIvForecastCriteria &criteria);
    QString lastSql;
};
