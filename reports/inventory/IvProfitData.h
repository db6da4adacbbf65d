#pragma once
// The profit statement's rows: what was sold over a period at what cost, from VI_I_PROFITSTATEMENT (one
// row per sold line of an active invoice, cash memo or point-of-sale document and per returned line of an
// active sales return, returns negative), summed by date, product, customer, salesman or document number,
// or listed line by line; and, apart, the tax-wise statement of one tax code read from the invoices.
// Every value of the criteria reaches the database bound. Window-free; main thread only.

#include "shell/core/DataChain.h"

#include <QDate>
#include <QString>
#include <QVariant>

enum class TProfitPage { Date = 0, Product = 1, Customer = 2, Salesman = 3, No = 4, Tax = 5 };
enum class TProfitKind { Invoice = 0, CashMemo = 1, PointOfSale = 2 };

struct TProfitCriteria {
    TProfitPage page = TProfitPage::Date;
    TProfitKind kind = TProfitKind::Invoice;
    bool allKinds = false;  // every kind of the view; the No page never takes it
    bool detail = false;
    int level = 2;  // Customer and Salesman summaries: 1 one row per party, 2 one row per document
    QDate from{}, to{};
    // Product page: a range of product codes 1, both ends included.
    bool codeRange = false;
    QString fromCode{}, toCode{};
    // Customer page: one customer (its AC_CODE) unless allCustomers.
    bool allCustomers = true;
    QString customer{};
    // Salesman page: one salesman, by name, unless allSalesmen.
    bool allSalesmen = true;
    QString salesman{};
    // No page: document numbers; either one empty: every document of the kind.
    QVariant fromNo{}, toNo{};
    QString taxCode{};  // Tax page
};

class TProfitReportData {
public:
    TProfitReportData();

    DataChain ProfitReport, DateWise, ProductSum, CustWise1, CustWise2, SalesmanWise1, SalesmanWise2, NoWise;
    DataChain TaxReport;  // on the direct connection
    DataSet &cdsProfitReport = ProfitReport.cds;
    DataSet &cdsDateWise = DateWise.cds;
    DataSet &cdsProductSum = ProductSum.cds;
    DataSet &cdsCustWise1 = CustWise1.cds;
    DataSet &cdsCustWise2 = CustWise2.cds;
    DataSet &cdsSalesmanWise1 = SalesmanWise1.cds;
    DataSet &cdsSalesmanWise2 = SalesmanWise2.cds;
    DataSet &cdsNoWise = NoWise.cds;
    DataSet &fdqTaxReport = TaxReport.cds;

    // Builds the statement of the page and report type, opens its dataset and totals it. Database errors
    // propagate.
    DataSet &Open(const TProfitCriteria &criteria);
    void Close();

    // The totals of the rows last opened (the tax-wise statement: net amount and profit).
    double totalProfit = 0, totalAmount = 0, overallPerc = 0;
    QString lastSql;

private:
    DataSet &OpenSummary(const TProfitCriteria &c);
    DataSet &OpenDetail(const TProfitCriteria &c);
    DataSet &OpenTax(const TProfitCriteria &c);
    void ComputeProfitTotals(DataSet &ds, const char *profit, const char *amount);
};

// "PROFIT STATEMENT - DATE WISE" ... "PROFIT STATEMENT - TAX WISE".
QString ProfitReportTitle(TProfitPage page);
// The range line under the heading: the dates ("01/02/2026 to 28/02/2026"), after a code range, the
// customer's code or the salesman's name, or the document numbers; empty for the number summary.
QString ProfitRangeLine(const TProfitCriteria &criteria, const QString &dateFormat);
// The profit as a share of the sale, in percent; unassigned when the sale is 0.
QVariant ProfitPercent(double profit, double amount);
