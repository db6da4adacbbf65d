#pragma once
// The rows of the sales, purchase and under-cost analyses: month by month the sales of products (quantity,
// amount, current stock) by product range, category, salesman or customer, with the point-of-sale
// documents and the sales returns (negated); one product's sales to its customers by month; the cash and
// credit sales summary through the work table I_SALES_ANLZ; month by month the landed purchases of
// products; and the sales lines sold below their cost. Every value reaches the database bound; a category
// means the category and every category below it. Window-free; main thread only.

#include "shell/core/DataChain.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantHash>

struct TSalesAnlzCriteria {
    enum class Kind { Invoice = 0, CashMemo = 1, PointOfSale = 2, All = 3 };
    QString code = QStringLiteral("P");  // "P" product range, "C" category, "SC" salesman, "CC" customer
    QDate from{}, to{};
    Kind kind = Kind::All;
    QString fromCode{}, toCode{};  // product codes 1; both given: a range
    QVariant catKey{};             // unassigned: every category
    QString salesman{};            // "SC": the salesman's code
    QString customer{};            // "CC": one customer, empty for all
};

class TSalesAnalysisData {
public:
    TSalesAnalysisData();

    // cdsSalesAnlzRpt: AC_CODE, AC_NAME, SALESMAN_CODE, PRODKEY, PRODDESC (code - description),
    // PRICE, CATEGORY, MONTH1, QUANTITY, AMOUNT, CURSTOCK.
    DataChain SalesAnlz;
    // cdsSalesAnlzProdCust: AC_NAME, INVMONTH, QUANTITY, AMOUNT of one product to one customer.
    DataChain SalesAnlzProdCust;
    // cdsSalesRptAnlz: CATEGORY, PRODCODE, PRODDESC, QTY, CASH, CREDIT, TAMOUNT.
    DataChain SalesRptAnlz;
    // cdsPchAnlzRpt: AC_CODE, AC_NAME, PRODCODE, PRODDESC, PRICE, PRODKEY, CATKEY, CATDESC, MONTH1,
    // QUANTITY, AMOUNT (landed).
    DataChain PchAnlz;
    // cdsUndrCostRpt: PRODKEY, PRODCODE1, PRODDESC, PRICE (document currency), COST (of the line's
    // unit), CATDESC, VCHNO.
    DataChain UndrCost;

    DataSet &GenerateSalAnlz(const TSalesAnlzCriteria &criteria);
    DataSet &GenerateProdCustAnlz(const QVariant &prodKey, const QString &customer, const QDate &from,
                                  const QDate &to);
    // Fills I_SALES_ANLZ with one row per category and product carrying both its cash and credit sums,
    // then reads it back.
    DataSet &GenerateSalesReport(const QDate &from, const QDate &to);
    DataSet &GenaratePchAnlz(const QDate &from, const QDate &to, const QVariant &catKey,
                             const QString &fromCode, const QString &toCode);
    DataSet &GenerateUnderCostSales(const QDate &to, const QDate &from);
    void Close();

    QString lastSql;
};

// "From: 01/04/2026 To: 31/03/2027", then " Salesman: name" or "    From Code: A To Code: B".
QString SalesAnlzHeader(const QDate &from, const QDate &to, const QString &dateFormat);

// Closes the chain, sets its statement and parameters and opens it again, the controls quiet meanwhile.
void IvReopenQuery(DataChain &chain, const QString &sql, const QVariantHash &params);
