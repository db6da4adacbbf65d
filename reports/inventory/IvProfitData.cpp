/*
 * Builds, runs and totals the profit statement for one set of criteria. Open sends the criteria to
 * the tax, detail or summary path; each path closes its dataset, replaces the statement and its
 * parameters, reopens and then adds up the rows. Summary pages have datasets of their own, while
 * the detail listings of all pages share one. Percentages are calculated per row by handlers
 * installed in the constructor, and the overall figures are overwritten by each successful open.
 */
#include "reports/inventory/IvProfitData.h"

#include "platform/data/Currency.h"
#include "reports/inventory/IvRptCriteria.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/NumberFormats.h"

#include <cmath>

namespace {

// The condition 1 = 1 holds for each row, so by itself this selects the whole view; OpenDetail
// hands it to the criteria to be narrowed and sorted.
const char *const kDetailSql = "SELECT * FROM VI_I_PROFITSTATEMENT WHERE 1 = 1";

// Per document the lines of one tax code: the sale in base currency before tax, and the cost of the
// lower units sold at the line's cost (which the stock engine writes in base currency).
const char *const kTaxSql =
    "SELECT CAST(M.INVDATE AS DATE) AS INVDATE, M.INVNO, A.AC_NAME, D.TAX_CODE, T.TAX_PERC, "
    "CAST(SUM(D.QUANTITY * COALESCE(D.COST, 0) * COALESCE(U.LMFACTOR, 1)) AS DOUBLE PRECISION) AS COST, "
    "CAST(SUM((D.QUANTITY * D.PRICE - COALESCE(D.DISC_AMOUNT, 0)) * COALESCE(NULLIF(M.CONV_RATE, 0), 1)) "
    "AS DOUBLE PRECISION) AS AMOUNT "
    "FROM I_INVMAS M JOIN I_INVDET D ON D.INVKEY = M.INVKEY JOIN TAX T ON T.TAX_CODE = D.TAX_CODE "
    "LEFT JOIN ACMASTER A ON A.AC_CODE = M.AC_CODE LEFT JOIN I_UNIT U ON U.UNITKEY = D.UNITKEY "
    "WHERE M.TRAN_STATUS = 'A' AND CAST(M.INVDATE AS DATE) >= :FROMDATE AND CAST(M.INVDATE AS DATE) <= "
    ":TODATE AND D.TAX_CODE = :TAXCODE "
    "GROUP BY CAST(M.INVDATE AS DATE), M.INVNO, A.AC_NAME, D.TAX_CODE, T.TAX_PERC "
    "ORDER BY 1, 2";

// Starts with a comma because it follows the grouping columns. The sums keep the view's column
// names, so the percentage handler and the totals read PROFIT and AMOUNT the same way from detail
// and summary rows.
const char *const kSums =
    ", SUM(AMOUNT) AS AMOUNT, SUM(COST) AS COST, SUM(PROFIT) AS PROFIT FROM VI_I_PROFITSTATEMENT";

double num(DataSet &ds, const char *name) {
    return ds.FieldByName(QLatin1String(name)).AsFloat();
}

// The handler reads PROFIT and AMOUNT by name, so a statement run through these datasets must
// return both. A row with amount 0 gets an empty percentage instead of 0, which would read as a
// sale without profit.
void percentField(DataSet &ds) {
    ds.AddCalcField(QStringLiteral("profitperc"), FieldType::Float);
    ds.OnCalcFields = [](DataSet &d) {
        const QVariant p = ProfitPercent(num(d, "PROFIT"), num(d, "AMOUNT"));
        Field &f = d.FieldByName(QStringLiteral("profitperc"));
        if (!p.isValid())
            f.Clear();
        else
            f.SetAsFloat(p.toDouble());
    };
}

// Code 11 is in the list of each kind, so its rows count under whichever kind is chosen. For point
// of sale, the summary takes code 22 as well.
QVariantList kindCodes(const TProfitCriteria &c, bool summary) {
    switch (c.kind) {
        case TProfitKind::Invoice:
            return {1, 11};
        case TProfitKind::CashMemo:
            return {21, 11};
        case TProfitKind::PointOfSale:
            return summary ? QVariantList{7, 11, 22} : QVariantList{7, 11};
    }
    return {};
}

// The conditions every statement of the page shares: the period (not on the No page), the kind, and
// the page's own criterion.
void pageCriteria(TIvCriteria &cr, const TProfitCriteria &c, bool summary) {
    const bool numbers = c.page == TProfitPage::No;
    if (!numbers)
        cr.dateRange(QStringLiteral("invdate"), c.from, c.to);
    // The No page filters by kind even when allKinds is set, because that page has no period to
    // narrow it.
    if (numbers || !c.allKinds)
        cr.inList(QStringLiteral("tran_code"), kindCodes(c, summary));
    switch (c.page) {
        case TProfitPage::Product:
            if (c.codeRange) {
                cr.whereValue(QStringLiteral("prodcode1 >= %1"), QVariant(c.fromCode));
                cr.whereValue(QStringLiteral("prodcode1 <= %1"), QVariant(c.toCode));
                // An empty code compares with an empty text: nothing lies in the range.
                if (c.fromCode.trimmed().isEmpty() || c.toCode.trimmed().isEmpty())
                    cr.where(QStringLiteral("1 = 0"));
            }
            break;
        case TProfitPage::Customer:
            // An empty customer selects nothing: a null is bound and 1 = 0 is added, so a
            // forgotten choice can't turn into a report on everyone.
            if (!c.allCustomers)
                cr.whereValue(QStringLiteral("ac_code = %1"), c.customer.isEmpty() ? QVariant() : c.customer)
                    .where(c.customer.isEmpty() ? QStringLiteral("1 = 0") : QString());
            break;
        case TProfitPage::Salesman:
            // One salesman is matched by name, and an empty name selects nothing. The summary of
            // all salesmen leaves out rows with an empty name and also those with a null one,
            // since comparing null with <> is not true in SQL; the detail listing keeps both.
            if (!c.allSalesmen)
                cr.whereValue(QStringLiteral("salesman_name = %1"), c.salesman)
                    .where(c.salesman.isEmpty() ? QStringLiteral("1 = 0") : QString());
            else if (summary)
                cr.where(QStringLiteral("salesman_name <> ''"));
            break;
        case TProfitPage::No:
            // The range applies only when both ends hold more than blanks. Text that isn't a
            // number converts to 0 and would be used as that bound.
            if (!c.fromNo.toString().trimmed().isEmpty() && !c.toNo.toString().trimmed().isEmpty())
                cr.range(QStringLiteral("invno"), c.fromNo.toInt(), c.toNo.toInt());
            break;
        case TProfitPage::Date:
        case TProfitPage::Tax:
            break;
    }
}

}  // namespace

// The page's enum value is the index into the titles, so the array must keep the order of
// TProfitPage, and a new page needs a title here.
QString ProfitReportTitle(TProfitPage page) {
    static const char *const titles[] = {"DATE WISE",     "PRODUCT WISE", "CUSTOMER WISE",
                                         "SALESMAN WISE", "NO WISE",      "TAX WISE"};
    return QStringLiteral("PROFIT STATEMENT - ") + QLatin1String(titles[int(page)]);
}

// The invalid result lets callers tell "no sale" from a profit of 0. Signs cancel: a return with
// profit -5 on amount -20 gives 25, the same share as the sale it reverses.
QVariant ProfitPercent(double profit, double amount) {
    if (amount == 0)
        return QVariant();
    return profit * 100 / amount;
}

QString ProfitRangeLine(const TProfitCriteria &c, const QString &dateFormat) {
    const QString dates = c.from.toString(dateFormat) + QStringLiteral(" to ") + c.to.toString(dateFormat);
    switch (c.page) {
        case TProfitPage::Product:
            // A code range of A10 to A20 in February prints as "A10 to A20   01/02/2026 to
            // 28/02/2026".
            return c.codeRange
                       ? c.fromCode + QStringLiteral(" to ") + c.toCode + QStringLiteral("   ") + dates
                       : dates;
        case TProfitPage::Customer:
            return c.allCustomers ? dates : c.customer + QStringLiteral("    ") + dates;
        case TProfitPage::Salesman:
            return c.allSalesmen ? dates : c.salesman + QStringLiteral("    ") + dates;
        case TProfitPage::No:
            if (!c.detail)
                return QString();
            if (!c.fromNo.toString().isEmpty() && !c.toNo.toString().isEmpty())
                return c.fromNo.toString() + QStringLiteral(" to ") + c.toNo.toString() + dates;
            return dates;
        case TProfitPage::Date:
        case TProfitPage::Tax:
            break;
    }
    return dates;
}

// Only the detail and tax chains start with a statement. The summary chains start empty because
// OpenSummary writes theirs anew for each set of criteria.
TProfitReportData::TProfitReportData()
    : ProfitReport(QStringLiteral("ProfitReport"), QString::fromLatin1(kDetailSql)),
      DateWise(QStringLiteral("DateWise"), QString()),
      ProductSum(QStringLiteral("ProductSum"), QString()),
      CustWise1(QStringLiteral("CustWise1"), QString()),
      CustWise2(QStringLiteral("CustWise2"), QString()),
      SalesmanWise1(QStringLiteral("SalesmanWise1"), QString()),
      SalesmanWise2(QStringLiteral("SalesmanWise2"), QString()),
      NoWise(QStringLiteral("NoWise"), QString()),
      TaxReport(QStringLiteral("TaxReport"), QString::fromLatin1(kTaxSql), UpdateMode::WhereAll,
                DataChain::On::Direct) {
    // The product summary too keeps the fraction of a percentage (12.5 on 40 is 31.25, not 31).
    for (DataSet *d : {&cdsProfitReport, &cdsDateWise, &cdsCustWise1, &cdsCustWise2, &cdsSalesmanWise1,
                       &cdsSalesmanWise2, &cdsNoWise, &cdsProductSum})
        percentField(*d);
    for (const char *name : {"tax_amount", "net_amount", "profit"})
        fdqTaxReport.AddCalcField(QLatin1String(name), FieldType::Currency);
    fdqTaxReport.AddCalcField(QStringLiteral("profitperc"), FieldType::Float);
    // With AMOUNT 1000, TAX_PERC 5 and COST 700, the tax is 50, the net amount 1050, the profit
    // 300 and the percentage 30.
    fdqTaxReport.OnCalcFields = [](DataSet &d) {
        const double amount = num(d, "AMOUNT");
        // The tax is rounded to four places before it is added, so the net amount is built from
        // the same tax figure that the row shows.
        const double tax = RoundN(num(d, "TAX_PERC") * amount / 100, 4);
        const Currency sale = Currency::fromDouble(amount), net = Currency::fromDouble(amount + tax);
        // The tax is owed to the tax office: the profit is the sale's own amount less its cost.
        const Currency profit = sale - Currency::fromDouble(num(d, "COST"));
        d.FieldByName(QStringLiteral("tax_amount")).SetAsCurrency(Currency::fromDouble(tax));
        d.FieldByName(QStringLiteral("net_amount")).SetAsCurrency(net);
        d.FieldByName(QStringLiteral("profit")).SetAsCurrency(profit);
        // Uses the currency values rather than the raw doubles, so the percentage agrees with the
        // profit and amount printed beside it.
        const QVariant p = ProfitPercent(profit.toDouble(), sale.toDouble());
        Field &f = d.FieldByName(QStringLiteral("profitperc"));
        if (p.isValid())
            f.SetAsFloat(p.toDouble());
        else
            f.Clear();
    };
    // A chain added to the class must be listed both here and in Close, or it stays editable and
    // is left open.
    for (DataChain *c : {&ProfitReport, &DateWise, &ProductSum, &CustWise1, &CustWise2, &SalesmanWise1,
                         &SalesmanWise2, &NoWise, &TaxReport})
        c->cds.SetReadOnly(true);
}

DataSet &TProfitReportData::Open(const TProfitCriteria &c) {
    // Tested before the detail flag, which has no effect on the tax page.
    if (c.page == TProfitPage::Tax)
        return OpenTax(c);
    return c.detail ? OpenDetail(c) : OpenSummary(c);
}

// The grouping columns serve as select list, GROUP BY and, unless another order is set, ORDER BY.
// A column added to the list therefore changes the rows, how finely they are summed and how they
// are sorted.
DataSet &TProfitReportData::OpenSummary(const TProfitCriteria &c) {
    DataChain *chain = nullptr;
    QString groups, order;
    switch (c.page) {
        case TProfitPage::Date:
            chain = &DateWise;
            groups = QStringLiteral("invdate, tran_code, tran_abbrev, invno, salesman_name, ac_name");
            break;
        case TProfitPage::Product:
            chain = &ProductSum;
            groups = QStringLiteral("catdesc, prodcode1, proddesc");
            break;
        case TProfitPage::Customer:
            // The numbers run crosswise: level 1, one row per customer, fills CustWise2, and any
            // other level fills CustWise1 with a row per document. The salesman chains follow the
            // same pattern.
            chain = c.level == 1 ? &CustWise2 : &CustWise1;
            groups = c.level == 1
                         ? QStringLiteral("ac_name, ac_code")
                         : QStringLiteral("ac_name, ac_code, invdate, tran_code, tran_abbrev, invno");
            break;
        case TProfitPage::Salesman:
            chain = c.level == 1 ? &SalesmanWise2 : &SalesmanWise1;
            groups =
                c.level == 1
                    ? QStringLiteral("salesman_code, salesman_name")
                    : QStringLiteral("salesman_code, salesman_name, invdate, tran_code, tran_abbrev, invno");
            // The grouping begins with the salesman's code, so the one-row-per-salesman list needs
            // its own order to come out by name. The document level stays sorted by code first.
            if (c.level == 1)
                order = QStringLiteral("salesman_name");
            break;
        case TProfitPage::No:
            chain = &NoWise;
            groups = QStringLiteral("tran_code, tran_abbrev, invno, invdate, salesman_name, ac_name");
            break;
        // Open has already sent this page to OpenTax. Returning here also means that chain is set
        // for each page that goes on past the switch.
        case TProfitPage::Tax:
            return OpenTax(c);
    }
    TIvCriteria cr;
    pageCriteria(cr, c, true);
    // For customers at level 1 this reads SELECT ac_name, ac_code, the three sums, FROM the view
    // with its conditions, then GROUP BY and ORDER BY ac_name, ac_code.
    const QString sql = QStringLiteral("SELECT ") + groups + QLatin1String(kSums) + cr.whereClause() +
                        QStringLiteral(" GROUP BY ") + groups + QStringLiteral(" ORDER BY ") +
                        (order.isEmpty() ? groups : order);
    // Order matters. The dataset is closed before its statement changes, the old parameters are
    // cleared because the previous criteria may have used others, and values are bound only once
    // the new statement is in place.
    CloseDataSet(chain->cds);
    chain->sds.GetParams().Clear();
    chain->sds.SetSQL(sql);
    cr.bind(chain->sds);
    // Recorded before the reopen, so after a database error it holds the statement that was tried.
    lastSql = sql;
    chain->Reopen();
    ComputeProfitTotals(chain->cds, "PROFIT", "AMOUNT");
    return chain->cds;
}

// One dataset serves each page here, so opening a second detail listing replaces the rows of the
// first. Apart from the criteria, the pages differ only in sorting: each sorts first by what the
// page is about, so that rows of one category, customer or salesman stand together.
DataSet &TProfitReportData::OpenDetail(const TProfitCriteria &c) {
    TIvCriteria cr;
    pageCriteria(cr, c, false);
    switch (c.page) {
        case TProfitPage::Date:
            cr.orderBy({QStringLiteral("INVDATE"), QStringLiteral("TRAN_CODE"), QStringLiteral("INVNO")});
            break;
        case TProfitPage::Product:
            cr.orderBy({QStringLiteral("CATDESC"), QStringLiteral("PRODCODE1"), QStringLiteral("INVDATE"),
                        QStringLiteral("TRAN_CODE")});
            break;
        case TProfitPage::Customer:
            cr.orderBy({QStringLiteral("AC_NAME"), QStringLiteral("INVDATE"), QStringLiteral("TRAN_CODE"),
                        QStringLiteral("INVNO"), QStringLiteral("PRODCODE1")});
            break;
        case TProfitPage::Salesman:
            cr.orderBy({QStringLiteral("SALESMAN_NAME"), QStringLiteral("INVDATE"),
                        QStringLiteral("TRAN_CODE"), QStringLiteral("INVNO"), QStringLiteral("PRODCODE1")});
            break;
        case TProfitPage::No:
            cr.orderBy({QStringLiteral("TRAN_CODE"), QStringLiteral("INVNO"), QStringLiteral("INVDATE")});
            break;
        case TProfitPage::Tax:
            return OpenTax(c);
    }
    const QString sql = cr.sql(QString::fromLatin1(kDetailSql), true);
    // Same sequence as in the summary: close, clear, set, bind, reopen, and only then total the
    // rows.
    CloseDataSet(cdsProfitReport);
    ProfitReport.sds.GetParams().Clear();
    ProfitReport.sds.SetSQL(sql);
    cr.bind(ProfitReport.sds);
    lastSql = sql;
    ProfitReport.Reopen();
    ComputeProfitTotals(cdsProfitReport, "PROFIT", "AMOUNT");
    return cdsProfitReport;
}

// The statement is fixed, so the values are set by name without the criteria builder; the names
// must match those in kTaxSql. Both dates are included, and the document kind plays no part.
DataSet &TProfitReportData::OpenTax(const TProfitCriteria &c) {
    CloseDataSet(fdqTaxReport);
    TaxReport.sds.GetParams().Clear();
    TaxReport.sds.SetSQL(QString::fromLatin1(kTaxSql));
    TaxReport.sds.SetParam(QStringLiteral("FROMDATE"), c.from);
    TaxReport.sds.SetParam(QStringLiteral("TODATE"), c.to);
    TaxReport.sds.SetParam(QStringLiteral("TAXCODE"), c.taxCode);
    lastSql = QString::fromLatin1(kTaxSql);
    TaxReport.Reopen();
    // Here profit is the field calculated by the constructor's handler, not a column of the
    // statement, so it exists only in the opened dataset.
    ComputeProfitTotals(fdqTaxReport, "profit", "AMOUNT");
    return fdqTaxReport;
}

// Walks through all rows and leaves the dataset on the first one, ready for printing. Controls are
// disabled meanwhile so that attached views don't follow the cursor. The sums are kept as Currency
// so that binary fractions don't pile up over many rows.
void TProfitReportData::ComputeProfitTotals(DataSet &ds, const char *profit, const char *amount) {
    Currency p, a;
    ds.DisableControls();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        p += ds.FieldByName(QLatin1String(profit)).AsCurrency();
        a += ds.FieldByName(QLatin1String(amount)).AsCurrency();
    }
    ds.First();
    ds.EnableControls();
    totalProfit = p.toDouble();
    totalAmount = a.toDouble();
    // Taken from the totals, not averaged over the rows: profits of 30 on 100 and 10 on 300 give
    // 40 on 400, that is 10 percent. With a total of 0 this is 0, whereas a row's percentage is
    // left empty.
    overallPerc = totalAmount == 0 ? 0 : totalProfit * 100 / totalAmount;
}

// Closes the datasets of all pages, whichever were opened. The totals and lastSql keep their last
// values.
void TProfitReportData::Close() {
    for (DataChain *c : {&ProfitReport, &DateWise, &ProductSum, &CustWise1, &CustWise2, &SalesmanWise1,
                         &SalesmanWise2, &NoWise, &TaxReport})
        CloseDataSet(c->cds);
}
