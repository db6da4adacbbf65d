#pragma once
// The rows of the inventory analysis screens: the seven analysis pivots (customer, salesman, product,
// department and product wise sales, purchases with their costing, stock by location, purchase orders),
// the sales data analysis and the dashboard's four charts. Each reads one set of rows for a period (or an
// as-on date); grouping and totals are the pivot's and the chart's. Dates compare by their date part, and
// a user bound to a department reaches only that department's lines, bound as a value. Window-free; main
// thread only.

#include "shell/core/DataChain.h"

#include <QDate>
#include <QString>

#include <memory>

enum class TIvAnalysis {
    CustomerSales = 601,
    SalesmanSales = 602,
    ProductSales = 603,
    DeptProductSales = 604,
    Purchase = 605,
    SalesData = 607,
    StockByLocation = 608,
    PurchaseOrder = 609
};

class TIvAnalysisData {
public:
    explicit TIvAnalysisData(TIvAnalysis kind);

    TIvAnalysis kind;
    // The pivot's rows; Costing (purchases only): one row per purchase and item total or landed charge;
    // Suppliers, Products, Categories (purchase orders only): the value lists of the filter panel.
    DataChain Rows;
    std::unique_ptr<DataChain> Costing, Suppliers, Products, Categories;

    // The rows from..to (the stock: as on to), of the department when one is given. Database errors
    // propagate.
    void Open(const QDate &from, const QDate &to, const QString &deptCode = QString());
    void Close();
    QString lastSql;
};

// The dashboard's period on a day, for a financial year ending yearEnd: the last two complete months;
// once the year has ended, its last three months.
void DashboardPeriod(const QDate &today, const QDate &yearEnd, QDate &from, QDate &to);

// The dashboard's four charts over VI_I_PROFITSTATEMENT.
class TIvDashboardData {
public:
    TIvDashboardData();
    enum Chart { TopCustomers, TopProducts, TopSalesmen, SalesTrend };
    DataChain TopCustomersRows, TopProductsRows, TopSalesmanRows, SalesTrendRows;
    DataChain &chain(Chart chart);
    // The statement of a chart (parameters FROMDATE, TODATE).
    static QString Sql(Chart chart);
    // Loads one chart for the period; its dataset's controls disabled while it opens.
    void Load(Chart chart, const QDate &from, const QDate &to);
    void Close();
};
