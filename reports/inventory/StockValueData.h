#pragma once
// The stock value report's rows: the stock on hand at the end of an as-on date times the as-at average
// cost, in four variants: code wise (all products or a code range), category wise (a category subtree
// through PROC_STOCKVALUE), manufacturer wise (all or one manufacturer; stock of the rows dated before the
// as-on date) and location wise (one location's stock, at the as-at cost of code wise). Window-free; the
// values reach the database bound. Main thread only.

#include "shell/core/DataChain.h"

#include <QDate>
#include <QString>
#include <QVariant>

enum class TStockValueVariant { Code = 0, Category = 1, Manufacturer = 2, Location = 3 };

struct TStockValueCriteria {
    TStockValueVariant variant = TStockValueVariant::Code;
    QDate asOn{};
    // Code wise: a range of product codes 1 when fromCode is set (an empty toCode counts as fromCode).
    QString fromCode{}, toCode{};
    // The sort field after the category (Code wise): PRODCODE1, PRODDESC or PRODCODE2 .. PRODCODE5.
    QString sortField = QStringLiteral("PRODCODE1");
    // Category wise: the subtree's category and the order field inside a category.
    QVariant catKey = 1;
    QString orderBy = QStringLiteral("PRODCODE1");
    QVariant manufKey{};  // Manufacturer wise; unassigned: every manufacturer
    QVariant locKey{};    // Location wise
    bool skipZero = true;
    bool roundCost = false;  // the cost rounded to the base currency's decimals before it is multiplied
};

class TStockValueData {
public:
    TStockValueData();

    // cdsStockValue (code, category and manufacturer wise) and cdsLocStock (location wise), each with the
    // calculated currency field stockvalue.
    DataChain StockValue, LocStock;
    DataSet &cdsStockValue = StockValue.cds;
    DataSet &cdsLocStock = LocStock.cds;

    // Builds the variant's statement from the criteria, opens its dataset (filtered to non-zero stock
    // when asked) and returns it. Database errors propagate.
    DataSet &Open(const TStockValueCriteria &criteria);
    void Close();

    // The statement text the last Open ran (for tests and the error log).
    QString lastSql;

private:
    // stockvalue: the quantity field times AVGCOST (rounded first when asked).
    void valueCalcFields(DataSet &ds, const QString &quantityField);
    bool roundCost_ = false;
};

// The headings by variant and Hide Cost: "STOCK VALUE REPORT - CATEGORY WISE", "STOCK LIST REPORT" ...
QString StockValueHeading(TStockValueVariant variant, bool hideCost);
// The code-wise statement of every product, in no order: the report's dataset orders the rows by
// category and code (parameters ASONDATE: the start of the as-on day, ASONLIMIT: the start of the day
// after).
QString StockValueCodeWiseSql();
