/*
 * Builds and runs the queries behind the inventory analyses (sales, purchases, stock, purchase
 * orders) and the dashboard charts. statement() turns an analysis kind into SQL; the
 * TIvAnalysisData constructor gives that text to Rows and sets up calculated columns, and Open
 * later rebuilds it, binds the dates and fetches. Purchases also carry a costing query and
 * purchase orders three value lists, held in pointers that stay null for the other kinds.
 * TIvDashboardData keeps one chain per chart, and Load opens them one at a time for the dates it
 * is given.
 */
#include "reports/inventory/IvAnalysisData.h"

#include "reports/inventory/IvSalesAnalysisData.h"

#include "platform/data/Currency.h"
#include "shell/core/DataHelpers.h"

#include <QLocale>

namespace {

// Both ends are inclusive. The casts drop the time of day, so an invoice stamped 17:40 on the last
// day still counts. The aliases tie this text to queries that call the invoice header M.
const char *const kPeriod = "CAST(M.INVDATE AS DATE) >= :FROMDATE AND CAST(M.INVDATE AS DATE) <= :TODATE";

// AMOUNT is net of discount and converted, with a null or zero rate read as 1: 10 pieces at 5 less
// 2 discount at rate 3.5 give 48 * 3.5 = 168. The filter tests the amount before discount, so a
// fully discounted line stays with AMOUNT 0, while lines with a zero, negative or null product of
// quantity and price drop out. %1 receives kPeriod.
const char *const kCustomerSalesSql =
    "SELECT D.PRODDESC, A.AC_NAME, M.INVDATE, D.QUANTITY, "
    "CAST((D.QUANTITY * D.PRICE - COALESCE(D.DISC_AMOUNT, 0)) * COALESCE(NULLIF(M.CONV_RATE, 0), 1) AS "
    "DOUBLE "
    "PRECISION) AS AMOUNT "
    "FROM I_INVDET D JOIN I_INVMAS M ON M.INVKEY = D.INVKEY LEFT JOIN ACMASTER A ON A.AC_CODE = M.AC_CODE "
    "WHERE M.TRAN_STATUS = 'A' AND %1 AND D.QUANTITY * D.PRICE * COALESCE(NULLIF(M.CONV_RATE, 0), 1) > 0 "
    "ORDER BY D.PRODDESC, A.AC_NAME, M.INVDATE";

// Documents without a salesman drop out with the join.
const char *const kSalesmanSalesSql =
    "SELECT C.CATDESC, P.PRODCODE1, D.PRODDESC, A.AC_NAME, S.SALESMAN_NAME, M.INVDATE, D.QUANTITY, "
    "CAST((D.QUANTITY * D.PRICE - COALESCE(D.DISC_AMOUNT, 0)) * COALESCE(NULLIF(M.CONV_RATE, 0), 1) AS "
    "DOUBLE "
    "PRECISION) AS AMOUNT "
    "FROM I_INVDET D JOIN I_INVMAS M ON M.INVKEY = D.INVKEY JOIN SALESMAN S ON S.SALESMAN_CODE = "
    "M.SALESMAN_CODE LEFT JOIN ACMASTER A ON A.AC_CODE = M.AC_CODE LEFT JOIN I_PRODUCT P ON P.PRODKEY = "
    "D.PRODKEY LEFT JOIN I_CATEGORY C ON C.CATKEY = P.CATKEY "
    "WHERE M.TRAN_STATUS = 'A' AND %1 AND D.QUANTITY * D.PRICE > 0 "
    "ORDER BY D.PRODDESC, S.SALESMAN_NAME, M.INVDATE";

// The active documents, as the other sales analyses read them.
const char *const kProductSalesSql =
    "SELECT P.PRODCODE1, D.PRODDESC, C.CATDESC, A.AC_NAME, L.LOCDESC, U.UNITDESC, M.INVDATE, D.QUANTITY, "
    "CAST((D.QUANTITY * D.PRICE - COALESCE(D.DISC_AMOUNT, 0)) * COALESCE(NULLIF(M.CONV_RATE, 0), 1) AS "
    "DOUBLE "
    "PRECISION) AS AMOUNT "
    "FROM I_INVDET D JOIN I_INVMAS M ON M.INVKEY = D.INVKEY LEFT JOIN ACMASTER A ON A.AC_CODE = M.AC_CODE "
    "LEFT JOIN I_PRODUCT P ON P.PRODKEY = D.PRODKEY LEFT JOIN I_CATEGORY C ON C.CATKEY = P.CATKEY "
    "LEFT JOIN I_LOCATION L ON L.LOCKEY = D.LOCKEY LEFT JOIN I_UNIT U ON U.UNITKEY = D.UNITKEY "
    "WHERE M.TRAN_STATUS = 'A' AND %1 AND D.QUANTITY * D.PRICE > 0 "
    "ORDER BY D.PRODDESC, A.AC_NAME, M.INVDATE";

// Must end inside the WHERE clause: Open appends the department condition to this text, so an
// ORDER BY added here would break it.
const char *const kProfitRowsSql =
    "SELECT * FROM VI_I_PROFITSTATEMENT WHERE CAST(INVDATE AS DATE) >= :FROMDATE AND CAST(INVDATE AS DATE) "
    "<= :TODATE";

// The unit comes from the product's LUNITKEY, not from the transaction row. The line amount is not
// selected; the constructor adds it as a calculated field.
const char *const kPurchaseSql =
    "SELECT T.VOUCHER_NO, T.VOUCHER_DATE, P.PRODCODE1, P.PRODDESC, C.CATDESC, U.UNITDESC, A.AC_NAME, "
    "T.QUANTITY, T.PRICE, P.LPKGCOST "
    "FROM I_TRANSPROD T JOIN I_PRODUCT P ON P.PRODKEY = T.PRODKEY LEFT JOIN I_CATEGORY C ON C.CATKEY = "
    "P.CATKEY LEFT JOIN I_UNIT U ON U.UNITKEY = P.LUNITKEY LEFT JOIN ACMASTER A ON A.AC_CODE = T.AC_CODE "
    "WHERE T.TRAN_CODE = 2 AND CAST(T.VOUCHER_DATE AS DATE) >= :FROMDATE AND CAST(T.VOUCHER_DATE AS DATE) <= "
    ":TODATE ORDER BY T.VOUCHER_DATE, T.VOUCHER_NO";

// Per active purchase its item total (" Item total", sorting first) and each landed charge.
const char *const kPurchaseCostSql =
    "SELECT M.PCHNO, CAST(M.PCHDATE AS DATE) AS PCHDATE, A.AC_NAME, M.CURRENCY_CODE, M.CONV_RATE, "
    "M.AMOUNT AS FCAMOUNT, CAST(' Item total' AS VARCHAR(35)) AS DESCRIPTION, "
    "CAST((COALESCE(M.AMOUNT, 0) - COALESCE(M.DISC_AMOUNT, 0)) * COALESCE(NULLIF(M.CONV_RATE, 0), 1) AS "
    "DOUBLE "
    "PRECISION) AS AMOUNT "
    "FROM I_PCHMAS M LEFT JOIN ACMASTER A ON A.AC_CODE = M.AC_CODE "
    "WHERE M.TRAN_STATUS = 'A' AND CAST(M.PCHDATE AS DATE) >= :FROMDATE AND CAST(M.PCHDATE AS DATE) <= "
    ":TODATE "
    "UNION ALL "
    "SELECT M.PCHNO, CAST(M.PCHDATE AS DATE), A.AC_NAME, M.CURRENCY_CODE, M.CONV_RATE, M.AMOUNT, "
    "CAST(G.CHARGEDESC AS VARCHAR(35)), "
    "CAST(COALESCE(X.AMOUNT, 0) * COALESCE(NULLIF(X.CONV_RATE, 0), 1) AS DOUBLE PRECISION) "
    "FROM I_PCHAMT X JOIN I_PCHMAS M ON M.PCHKEY = X.PCHKEY LEFT JOIN I_CHARGES G ON G.CHARGEKEY = "
    "X.CHARGEKEY "
    "LEFT JOIN ACMASTER A ON A.AC_CODE = M.AC_CODE "
    "WHERE M.TRAN_STATUS = 'A' AND CAST(M.PCHDATE AS DATE) >= :FROMDATE AND CAST(M.PCHDATE AS DATE) <= "
    ":TODATE "
    "ORDER BY 2, 7";

// Stock is the sum of the movements up to and including ASONDATE, per product and location: +10
// and -4 give 6, while +10 and -10 give 0 and the pair is left out, as is a negative balance. The
// inner join to I_PRODLOC also drops pairs that have no row there.
const char *const kStockByLocationSql =
    "SELECT P.PRODCODE1, P.PRODCODE2, P.PRODCODE3, P.PRODCODE4, P.PRODCODE5, P.PRODDESC, P.UNITDESC, "
    "P.MINLEVEL, P.MAXLEVEL, P.REORDERLEVEL, P.CATDESC, P.MANUFDESC, P.LMFACTOR, L.LOCDESC, S.STOCK "
    "FROM (SELECT T.PRODKEY, T.LOCKEY, SUM(T.QUANTITY) AS STOCK FROM I_TRANSPROD T "
    "WHERE CAST(T.VOUCHER_DATE AS DATE) <= :ASONDATE GROUP BY T.PRODKEY, T.LOCKEY HAVING SUM(T.QUANTITY) > "
    "0) S "
    "JOIN I_PRODLOC PL ON PL.PRODKEY = S.PRODKEY AND PL.LOCKEY = S.LOCKEY "
    "JOIN VI_I_PRODLIST P ON P.PRODKEY = S.PRODKEY JOIN I_LOCATION L ON L.LOCKEY = S.LOCKEY "
    "ORDER BY P.CATDESC, P.PRODCODE1, L.LOCDESC";

// The active orders.
const char *const kPoFrom =
    "FROM I_PODET D JOIN I_POMAS M ON M.POKEY = D.POKEY LEFT JOIN I_PRODUCT P ON P.PRODKEY = D.PRODKEY "
    "LEFT JOIN I_UNIT U ON U.UNITKEY = P.LUNITKEY LEFT JOIN I_CATEGORY C ON C.CATKEY = P.CATKEY "
    "LEFT JOIN ACMASTER A ON A.AC_CODE = M.AC_CODE "
    "WHERE M.TRAN_STATUS = 'A' AND CAST(M.PODATE AS DATE) >= :FROMDATE AND CAST(M.PODATE AS DATE) <= "
    ":TODATE";

// Shares kPoFrom with poValues, so the order rows and the value lists cover the same documents.
// SLKEY keeps the lines of one order in a fixed sequence.
QString poSql() {
    return QStringLiteral(
               "SELECT M.PODATE, M.PONO, A.AC_NAME, C.CATDESC, P.PRODCODE1, D.PRODDESC, U.UNITDESC, "
               "D.QUANTITY, "
               "D.PRICE, CAST(D.QUANTITY * D.PRICE AS DOUBLE PRECISION) AS AMOUNT ") +
           QLatin1String(kPoFrom) + QStringLiteral(" ORDER BY M.PODATE, M.PONO, D.SLKEY");
}

// The column is pasted into the SQL as text, so it must be a fixed name using the aliases of
// kPoFrom. Because the lists read the same period as the rows, they offer only values that occur
// in it; the left joins can add one null entry.
QString poValues(const char *column) {
    return QStringLiteral("SELECT DISTINCT ") + QLatin1String(column) + QLatin1Char(' ') +
           QLatin1String(kPoFrom) + QStringLiteral(" ORDER BY 1");
}

// The result still holds its named parameters, which Open binds. With no default case, compilers
// can warn when a new kind is not handled; a value outside the enum gives a null string.
QString statement(TIvAnalysis kind) {
    const QString period = QLatin1String(kPeriod);
    switch (kind) {
        case TIvAnalysis::CustomerSales:
            return QString::fromLatin1(kCustomerSalesSql).arg(period);
        case TIvAnalysis::SalesmanSales:
            return QString::fromLatin1(kSalesmanSalesSql).arg(period);
        case TIvAnalysis::ProductSales:
            return QString::fromLatin1(kProductSalesSql).arg(period);
        case TIvAnalysis::DeptProductSales:
        case TIvAnalysis::SalesData:
            return QString::fromLatin1(kProfitRowsSql);
        case TIvAnalysis::Purchase:
            return QString::fromLatin1(kPurchaseSql);
        case TIvAnalysis::StockByLocation:
            return QString::fromLatin1(kStockByLocationSql);
        case TIvAnalysis::PurchaseOrder:
            return poSql();
    }
    return QString();
}

// The C locale gives English names whatever the user's settings. The year is not part of the text,
// so March 2023 and March 2024 share the label "March". A null date has month 0 and yields an
// empty string.
QString monthName(const QVariant &date) {
    return QLocale::c().monthName(date.toDateTime().date().month());
}

// For statements whose only parameters are FROMDATE and TODATE; the stock query and the department
// filter are bound by Open itself.
void openWithDates(DataChain &chain, const QString &sql, const QDate &from, const QDate &to) {
    IvReopenQuery(chain, sql, {{QStringLiteral("FROMDATE"), from}, {QStringLiteral("TODATE"), to}});
}

}  // namespace

// Rows is built from the parameter k, not from the member kind, so the order in which the two
// members are declared does not matter.
TIvAnalysisData::TIvAnalysisData(TIvAnalysis k)
    : kind(k),
      Rows(QStringLiteral("Analysis"), statement(k), UpdateMode::WhereAll,
           k == TIvAnalysis::DeptProductSales || k == TIvAnalysis::PurchaseOrder || k == TIvAnalysis::Purchase
               ? DataChain::On::Direct
               : DataChain::On::AcctData) {
    DataSet &ds = Rows.cds;
    ds.SetReadOnly(true);
    switch (kind) {
        case TIvAnalysis::CustomerSales:
        case TIvAnalysis::SalesmanSales:
        case TIvAnalysis::ProductSales:
            ds.AddCalcField(QStringLiteral("Month"), FieldType::String, 20);
            ds.OnCalcFields = [](DataSet &d) {
                d.FieldByName(QStringLiteral("Month"))
                    .SetValue(monthName(d.FieldByName(QStringLiteral("INVDATE")).Value()));
            };
            break;
        case TIvAnalysis::DeptProductSales:
            // This label carries the year, so the same month of two years stays apart: 15 March
            // 2024 becomes "2024-March". As text it sorts months by name within a year, not by
            // calendar.
            ds.AddCalcField(QStringLiteral("Month"), FieldType::String, 30);
            ds.AddCalcField(QStringLiteral("profitperc"), FieldType::Integer);
            ds.OnCalcFields = [](DataSet &d) {
                const QDate date = d.FieldByName(QStringLiteral("INVDATE")).Value().toDateTime().date();
                d.FieldByName(QStringLiteral("Month"))
                    .SetValue(date.isValid() ? QString::number(date.year()) + QLatin1Char('-') +
                                                   QLocale::c().monthName(date.month())
                                             : QString());
                const double amount = d.FieldByName(QStringLiteral("AMOUNT")).AsFloat();
                Field &p = d.FieldByName(QStringLiteral("profitperc"));
                // Without sales there is no percentage, so the field is cleared rather than
                // dividing by zero. Otherwise a profit of 30 on an amount of 120 gives 25, and a
                // loss on positive sales gives a negative figure.
                if (amount == 0)
                    p.Clear();
                else
                    p.SetAsInteger(qRound(d.FieldByName(QStringLiteral("PROFIT")).AsFloat() * 100 / amount));
            };
            break;
        case TIvAnalysis::Purchase:
            ds.AddCalcField(QStringLiteral("amount"), FieldType::Currency);
            // Price times quantity, worked out as double and turned back into Currency: 2.5 * 4
            // gives 10. No discount or conversion rate enters here.
            ds.OnCalcFields = [](DataSet &d) {
                d.FieldByName(QStringLiteral("amount"))
                    .SetAsCurrency(
                        Currency::fromDouble(d.FieldByName(QStringLiteral("PRICE")).AsCurrency().toDouble() *
                                             d.FieldByName(QStringLiteral("QUANTITY")).AsFloat()));
            };
            // Each charge row repeats its purchase's FCAMOUNT, so adding that column up over the
            // rows counts the purchase several times; AMOUNT is the column to total. Charges are
            // converted at their own rate, the item total at the purchase's.
            Costing = std::make_unique<DataChain>(QStringLiteral("PurchaseCost"),
                                                  QString::fromLatin1(kPurchaseCostSql), UpdateMode::WhereAll,
                                                  DataChain::On::Direct);
            Costing->cds.SetReadOnly(true);
            break;
        case TIvAnalysis::PurchaseOrder:
            // The column names are given only here; Open takes the finished text back from each
            // chain and just binds new dates.
            Suppliers = std::make_unique<DataChain>(QStringLiteral("Supplier"), poValues("A.AC_NAME"));
            Products = std::make_unique<DataChain>(QStringLiteral("Product"), poValues("D.PRODDESC"));
            Categories = std::make_unique<DataChain>(QStringLiteral("Category"), poValues("C.CATDESC"));
            break;
        case TIvAnalysis::SalesData:
        case TIvAnalysis::StockByLocation:
            break;
    }
}

// Starts from a fresh statement on each call, so a department condition from an earlier call does
// not pile up. For kinds without a department filter deptCode is ignored.
void TIvAnalysisData::Open(const QDate &from, const QDate &to, const QString &deptCode) {
    QString sql = statement(kind);
    CloseDataSet(Rows.cds);
    // Clears what an earlier call bound; otherwise DEPTCODE would linger after the filter is
    // dropped and no longer match the SQL.
    Rows.sds.GetParams().Clear();
    // Stock is a balance on one day, so only the end date is used; from and deptCode have no
    // effect.
    if (kind == TIvAnalysis::StockByLocation) {
        Rows.sds.SetSQL(sql);
        Rows.sds.SetParam(QStringLiteral("ASONDATE"), to);
        lastSql = sql;
        Rows.Reopen();
        return;
    }
    // Trimming serves only the test for a blank code, which means no department filter. The value
    // bound below is the code as passed in.
    const bool byDept = (kind == TIvAnalysis::DeptProductSales || kind == TIvAnalysis::SalesData) &&
                        !deptCode.trimmed().isEmpty();
    if (byDept)
        sql += QStringLiteral(" AND DEPTCODE = :DEPTCODE");
    // Stored before the query runs, so it shows the attempted statement even when Reopen throws.
    lastSql = sql;
    Rows.sds.SetSQL(sql);
    Rows.sds.SetParam(QStringLiteral("FROMDATE"), from);
    Rows.sds.SetParam(QStringLiteral("TODATE"), to);
    if (byDept)
        Rows.sds.SetParam(QStringLiteral("DEPTCODE"), deptCode);
    Rows.cds.DisableControls();
    // DisableControls must be matched on the failure path too, or the controls attached to the
    // rows would stay frozen. After the rethrow the costing and value lists below are not
    // reopened.
    try {
        Rows.Reopen();
    } catch (...) {
        Rows.cds.EnableControls();
        throw;
    }
    Rows.cds.EnableControls();
    if (Costing)
        openWithDates(*Costing, QString::fromLatin1(kPurchaseCostSql), from, to);
    for (DataChain *c : {Suppliers.get(), Products.get(), Categories.get()})
        if (c)
            openWithDates(*c, c->sds.SQL(), from, to);
}

// Rows is a direct member and so never null here; the others exist only for some kinds, hence the
// test.
void TIvAnalysisData::Close() {
    for (DataChain *c : {&Rows, Costing.get(), Suppliers.get(), Products.get(), Categories.get()})
        if (c)
            CloseDataSet(c->cds);
}

// Up to and including the year end, or without a valid one, the period is the two full months
// before the current: 15 May 2024 gives 1 March to 30 April. Past the year end it stays at the
// close of that year: with 31 December 2024 it is 1 October to 31 December, three months.
void DashboardPeriod(const QDate &today, const QDate &yearEnd, QDate &from, QDate &to) {
    const QDate month(today.year(), today.month(), 1);
    if (!yearEnd.isValid() || today <= yearEnd) {
        from = month.addMonths(-2);
        to = month.addDays(-1);
    } else {
        from = QDate(yearEnd.year(), yearEnd.month(), 1).addMonths(-2);
        to = yearEnd;
    }
}

// Sql reads no members, so it can be called here while the chains are still being built.
TIvDashboardData::TIvDashboardData()
    : TopCustomersRows(QStringLiteral("TopCustomers"), Sql(TopCustomers)),
      TopProductsRows(QStringLiteral("TopProducts"), Sql(TopProducts)),
      TopSalesmanRows(QStringLiteral("TopSalesman"), Sql(TopSalesmen)),
      SalesTrendRows(QStringLiteral("SalesTrend"), Sql(SalesTrend)) {
    for (Chart c : {TopCustomers, TopProducts, TopSalesmen, SalesTrend}) chain(c).cds.SetReadOnly(true);
}

// SalesTrend leaves the switch and is served by the last return, so a reference comes back on
// every path. A new chart needs a case here and in Sql, and a place in the loops of the
// constructor and Close.
DataChain &TIvDashboardData::chain(Chart c) {
    switch (c) {
        case TopCustomers:
            return TopCustomersRows;
        case TopProducts:
            return TopProductsRows;
        case TopSalesmen:
            return TopSalesmanRows;
        case SalesTrend:
            break;
    }
    return SalesTrendRows;
}

QString TIvDashboardData::Sql(Chart c) {
    const QString period = QStringLiteral(
        " FROM VI_I_PROFITSTATEMENT WHERE CAST(INVDATE AS DATE) >= :FROMDATE AND CAST(INVDATE AS DATE) <= "
        ":TODATE");
    // The top ten by the whole name; the label its first 25 characters.
    auto top = [&](const char *column) {
        const QString col = QLatin1String(column);
        return QStringLiteral("SELECT FIRST 10 CAST(SUBSTRING(") + col +
               QStringLiteral(" FROM 1 FOR 25) AS VARCHAR(25)) AS ") + col +
               QStringLiteral(", CAST(ROUND(SUM(AMOUNT), -1) AS DOUBLE PRECISION) AS SALES") + period +
               QStringLiteral(" GROUP BY ") + col + QStringLiteral(" ORDER BY 2 DESC");
    };
    switch (c) {
        case TopCustomers:
            return top("AC_NAME");
        case TopProducts:
            return top("PRODDESC");
        case TopSalesmen:
            return top("SALESMAN_NAME");
        // The trend statement follows the switch. Its PERIOD subtracts the day number and adds
        // one: 17 March - 17 + 1 is 1 March. A month without rows yields no point, not a zero.
        case SalesTrend:
            break;
    }
    // The first day of the month: one point per month, whatever time of day the rows carry.
    return QStringLiteral(
               "SELECT CAST(INVDATE AS DATE) - EXTRACT(DAY FROM INVDATE) + 1 AS PERIOD, CAST(SUM(AMOUNT) AS "
               "DOUBLE PRECISION) "
               "AS SALES, CAST(SUM(PROFIT) AS DOUBLE PRECISION) AS PROFIT") +
           period + QStringLiteral(" GROUP BY 1 ORDER BY 1");
}

// Loads one chart and leaves the other three as they are, so each can have its own period.
void TIvDashboardData::Load(Chart c, const QDate &from, const QDate &to) {
    openWithDates(chain(c), Sql(c), from, to);
}

void TIvDashboardData::Close() {
    for (Chart c : {TopCustomers, TopProducts, TopSalesmen, SalesTrend}) CloseDataSet(chain(c).cds);
}
