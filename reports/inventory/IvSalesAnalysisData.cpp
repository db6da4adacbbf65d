/*
 * Builds and runs the sales, purchase and under-cost reports, each on its own read-only DataChain.
 * The Generate methods choose the SQL and parameters, hand both to IvReopenQuery() and return the
 * chain's open dataset, so a second call replaces the rows of the first. Most reports read the
 * documents directly; GenerateSalesReport() first fills the work table I_SALES_ANLZ in a committed
 * transaction and then reads it. Calculated fields set up in the constructor add month keys and a
 * stock label to the rows.
 */
#include "reports/inventory/IvSalesAnalysisData.h"

#include "platform/db/Database.h"
#include "shell/core/DataHelpers.h"

namespace {

// The category and every category below it.
const char *const kCategoryTree =
    "WITH RECURSIVE CATS AS (SELECT CATKEY FROM I_CATEGORY WHERE CATKEY = :CATKEY UNION ALL "
    "SELECT C.CATKEY FROM I_CATEGORY C JOIN CATS ON C.PARENTID = CATS.CATKEY WHERE C.CATKEY <> C.PARENTID) ";

// What a sales line brought in, as the ledger takes it: net of its own and of the document's discount,
// without the tax that its price includes, in base currency (the posting's own FUNC_IV_SALESNET).
const char *const kLineNet =
    "FUNC_IV_SALESNET(D.QUANTITY * D.PRICE - COALESCE(D.DISC_AMOUNT, 0), COALESCE(M.DISC_PER, 0), "
    "M.TAX_INCLUSIVE, D.TAX_CODE) * COALESCE(NULLIF(M.CONV_RATE, 0), 1)";

// One part of the sales analysis; %1 the master, %2 the lines, %3 the key, %4 the date, %5 the salesman
// column, %6 the sign (-1 for returns), %7 the conditions, %8 the line's net (kLineNet).
const char *const kSalesPart =
    "SELECT M.AC_CODE, CAST(%5 AS VARCHAR(30)) AS SALESMAN_CODE, A.AC_NAME, D.PRODKEY, "
    "CAST(SUBSTRING(P.PRODCODE1 || ' - ' || SUBSTRING(P.PRODDESC FROM 1 FOR 40) FROM 1 FOR 40) AS "
    "VARCHAR(40)) AS "
    "PRODDESC, D.PRICE, "
    "P.CATKEY, C.CATDESC, CAST(EXTRACT(MONTH FROM M.%4) AS INTEGER) AS MONTH1, "
    "CAST(%6 * D.QUANTITY * COALESCE(U.LMFACTOR, 1) AS DOUBLE PRECISION) AS QUANTITY, "
    "CAST(%6 * %8 AS DOUBLE PRECISION) AS AMOUNT, "
    "CAST(COALESCE((SELECT SUM(T.QUANTITY) FROM I_TRANSPROD T WHERE T.PRODKEY = D.PRODKEY AND "
    "CAST(T.VOUCHER_DATE AS DATE) < :TDATE), 0) AS DOUBLE PRECISION) AS CURSTOCK "
    "FROM %2 D JOIN %1 M ON M.%3 = D.%3 LEFT JOIN ACMASTER A ON A.AC_CODE = M.AC_CODE "
    "JOIN I_PRODUCT P ON P.PRODKEY = D.PRODKEY LEFT JOIN I_CATEGORY C ON C.CATKEY = P.CATKEY "
    "LEFT JOIN I_UNIT U ON U.UNITKEY = D.UNITKEY "
    "WHERE M.TRAN_STATUS = 'A' AND CAST(M.%4 AS DATE) >= :FDATE AND CAST(M.%4 AS DATE) <= :TDATE%7";

// Sales lines and, with the sign turned, return lines of one product and customer: 3 sold and 1
// returned at unit factor 12 give 36 and -12, which add up to 24. The single arg() fills %1 in
// both halves. The minus stands directly before kLineNet, so that has to stay a product; a sum
// there would need brackets.
const char *const kProdCustSql =
    "SELECT A.AC_NAME, CAST(EXTRACT(MONTH FROM M.INVDATE) AS INTEGER) AS INVMONTH, "
    "CAST(D.QUANTITY * COALESCE(U.LMFACTOR, 1) AS DOUBLE PRECISION) AS QUANTITY, "
    "CAST(%1 AS DOUBLE PRECISION) AS AMOUNT "
    "FROM I_INVDET D JOIN I_INVMAS M ON M.INVKEY = D.INVKEY LEFT JOIN ACMASTER A ON A.AC_CODE = M.AC_CODE "
    "LEFT JOIN I_UNIT U ON U.UNITKEY = D.UNITKEY "
    "WHERE M.TRAN_STATUS = 'A' AND M.TRAN_CODE <> 20 AND D.PRODKEY = :PRODKEY AND M.AC_CODE = :AC_CODE "
    "AND CAST(M.INVDATE AS DATE) >= :FDATE AND CAST(M.INVDATE AS DATE) <= :TDATE "
    "UNION ALL "
    "SELECT A.AC_NAME, CAST(EXTRACT(MONTH FROM M.SRDATE) AS INTEGER), "
    "CAST(-D.QUANTITY * COALESCE(U.LMFACTOR, 1) AS DOUBLE PRECISION), "
    "CAST(-%1 AS DOUBLE PRECISION) "
    "FROM I_SRDET D JOIN I_SRMAS M ON M.SRKEY = D.SRKEY LEFT JOIN ACMASTER A ON A.AC_CODE = M.AC_CODE "
    "LEFT JOIN I_UNIT U ON U.UNITKEY = D.UNITKEY "
    "WHERE M.TRAN_STATUS = 'A' AND D.PRODKEY = :PRODKEY AND M.AC_CODE = :AC_CODE "
    "AND CAST(M.SRDATE AS DATE) >= :FDATE AND CAST(M.SRDATE AS DATE) <= :TDATE";

// One row per category and product with its credit (invoices) and cash (cash memos and point of sale)
// sums of the lines' nets in base currency (%1: kLineNet), so that the work table's key holds.
const char *const kFillSummarySql =
    "INSERT INTO I_SALES_ANLZ (CATEGORY, PRODCODE, PRODDESC, QUANTITY, PRICE, CASH, CREDIT) "
    "SELECT COALESCE(C.CATDESC, ''), P.PRODCODE1, MAX(SUBSTRING(P.PRODDESC FROM 1 FOR 100)), "
    "SUM(D.QUANTITY * COALESCE(U.LMFACTOR, 1)), SUM(D.PRICE), "
    "SUM(IIF(M.TRAN_CODE = 1, 0, %1)), SUM(IIF(M.TRAN_CODE = 1, %1, 0)) "
    "FROM I_INVDET D JOIN I_INVMAS M ON M.INVKEY = D.INVKEY JOIN I_PRODUCT P ON P.PRODKEY = D.PRODKEY "
    "LEFT JOIN I_CATEGORY C ON C.CATKEY = P.CATKEY LEFT JOIN I_UNIT U ON U.UNITKEY = D.UNITKEY "
    "WHERE M.TRAN_STATUS = 'A' AND M.TRAN_CODE IN (1, 7, 21, 22) "
    "AND CAST(M.INVDATE AS DATE) >= :FRMDATE AND CAST(M.INVDATE AS DATE) <= :TODATE "
    "GROUP BY COALESCE(C.CATDESC, ''), P.PRODCODE1";

// Reads what kFillSummarySql stored, so the table has to be filled first on the same connection.
// An invoice net of 100 and a cash memo net of 40 for one product come out as CREDIT 100, CASH 40
// and TAMOUNT 140.
const char *const kSummarySql =
    "SELECT CATEGORY, PRODCODE, PRODDESC, SUM(QUANTITY) AS QTY, SUM(CASH) AS CASH, SUM(CREDIT) AS CREDIT, "
    "SUM(CASH) + SUM(CREDIT) AS TAMOUNT FROM I_SALES_ANLZ GROUP BY CATEGORY, PRODCODE, PRODDESC "
    "ORDER BY CATEGORY, PRODCODE, PRODDESC";

// The active purchases of the period, at their landed value.
const char *const kPchSql =
    "SELECT M.AC_CODE, A.AC_NAME, P.PRODCODE1 AS PRODCODE, "
    "CAST(P.PRODCODE1 || ' - ' || P.PRODDESC AS VARCHAR(230)) AS PRODDESC, D.PRICE, P.PRODKEY, P.CATKEY, "
    "C.CATDESC, CAST(EXTRACT(MONTH FROM M.PCHDATE) AS INTEGER) AS MONTH1, "
    "CAST(D.QUANTITY * COALESCE(U.LMFACTOR, 1) AS DOUBLE PRECISION) AS QUANTITY, "
    "CAST((D.QUANTITY * D.PRICE - COALESCE(D.DISC_AMOUNT, 0)) * COALESCE(NULLIF(M.CONV_RATE, 0), 1) * "
    "COALESCE(M.COSTFACTOR, 1) AS DOUBLE PRECISION) AS AMOUNT "
    "FROM I_PCHMAS M LEFT JOIN ACMASTER A ON A.AC_CODE = M.AC_CODE JOIN I_PCHDET D ON D.PCHKEY = M.PCHKEY "
    "JOIN I_PRODUCT P ON P.PRODKEY = D.PRODKEY LEFT JOIN I_CATEGORY C ON C.CATKEY = P.CATKEY "
    "LEFT JOIN I_UNIT U ON U.UNITKEY = D.UNITKEY "
    "WHERE M.TRAN_STATUS = 'A' AND CAST(M.PCHDATE AS DATE) >= :FDATE AND CAST(M.PCHDATE AS DATE) <= :TDATE";

// A line is under cost when its price in base currency is below the cost of the unit it was sold in.
const char *const kUnderCostSql =
    "SELECT D.PRODKEY, P.PRODCODE1, P.PRODDESC, D.PRICE, "
    "CAST(COALESCE(D.COST, 0) * COALESCE(U.LMFACTOR, 1) AS DOUBLE PRECISION) AS COST, C.CATDESC, "
    "CAST(COALESCE(T.TRAN_ABBREV, '') || ' - ' || M.INVNO AS VARCHAR(40)) AS VCHNO "
    "FROM I_INVDET D JOIN I_INVMAS M ON M.INVKEY = D.INVKEY JOIN I_PRODUCT P ON P.PRODKEY = D.PRODKEY "
    "LEFT JOIN I_CATEGORY C ON C.CATKEY = P.CATKEY LEFT JOIN I_UNIT U ON U.UNITKEY = D.UNITKEY "
    "LEFT JOIN TRANCTRL T ON T.TRAN_CODE = M.TRAN_CODE "
    "WHERE COALESCE(M.TRAN_STATUS, 'A') <> 'C' AND CAST(M.INVDATE AS DATE) >= :FDATE "
    "AND CAST(M.INVDATE AS DATE) <= :TDATE "
    "AND D.PRICE * COALESCE(NULLIF(M.CONV_RATE, 0), 1) < COALESCE(D.COST, 0) * COALESCE(U.LMFACTOR, 1) "
    "ORDER BY C.CATDESC, M.INVNO, D.SLKEY";

// Spaces alone do not count as input, so a field with only blanks in it sets no filter.
bool given(const QString &s) {
    return !s.trimmed().isEmpty();
}

}  // namespace

// Runs a chain with a new statement. The order matters: the dataset is closed and the old
// parameters are cleared before the new text and values go in, because the parameter names differ
// from run to run and a value such as :CUST from an earlier call must not linger. The params must
// match the names in the sql.
void IvReopenQuery(DataChain &chain, const QString &sql, const QVariantHash &params) {
    CloseDataSet(chain.cds);
    chain.sds.GetParams().Clear();
    chain.sds.SetSQL(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it) chain.sds.SetParam(it.key(), it.value());
    chain.cds.DisableControls();
    try {
        chain.Reopen();
    } catch (...) {
        // DisableControls() has to be paired on the failing path too, or the dataset's controls
        // would stay switched off after an error. The exception still goes on to the caller.
        chain.cds.EnableControls();
        throw;
    }
    chain.cds.EnableControls();
}

// The dateFormat follows QDate::toString(), so "dd/MM" gives texts like "From: 01/03 To: 31/03".
// An invalid date leaves its place empty.
QString SalesAnlzHeader(const QDate &from, const QDate &to, const QString &dateFormat) {
    return QStringLiteral("From: ") + from.toString(dateFormat) + QStringLiteral(" To: ") +
           to.toString(dateFormat);
}

// SalesAnlz starts without a statement, since its text depends on the criteria and is built in
// GenerateSalAnlz(). The calculated fields are set up once and stay when the SQL changes, so a new
// statement must still return the month column and, for SalesAnlz, PRODDESC and CURSTOCK.
TSalesAnalysisData::TSalesAnalysisData()
    : SalesAnlz(QStringLiteral("SalesAnlzRpt"), QString()),
      SalesAnlzProdCust(QStringLiteral("SalesAnlzProdCust"),
                        QString::fromLatin1(kProdCustSql).arg(QLatin1String(kLineNet))),
      SalesRptAnlz(QStringLiteral("SalesRptAnlz"), QString::fromLatin1(kSummarySql)),
      PchAnlz(QStringLiteral("PchAnlzRpt"), QString::fromLatin1(kPchSql)),
      UndrCost(QStringLiteral("UndrCostRpt"), QString::fromLatin1(kUnderCostSql)) {
    for (DataChain *c : {&SalesAnlz, &SalesAnlzProdCust, &SalesRptAnlz, &PchAnlz, &UndrCost})
        c->cds.SetReadOnly(true);
    // The cross-tabs' column keys: the month as two digits, so that the columns sort by month.
    const std::pair<DataSet *, const char *> months[] = {
        {&SalesAnlz.cds, "MONTH1"}, {&SalesAnlzProdCust.cds, "INVMONTH"}, {&PchAnlz.cds, "MONTH1"}};
    for (const auto &[ds, column] : months) {
        ds->AddCalcField(QStringLiteral("MONTHKEY"), FieldType::String, 2);
        const QString name = QLatin1String(column);
        // Only the sales analysis selects CURSTOCK, so only it gets the stock label.
        const bool stock = ds == &SalesAnlz.cds;
        if (stock)
            ds->AddCalcField(QStringLiteral("PRODSTOCK"), FieldType::String, 80);
        // Captured by value, because the function runs when rows are read, long after this loop's
        // variables are gone.
        ds->OnCalcFields = [name, stock](DataSet &d) {
            // Month 3 becomes "03" and 11 stays "11"; without the zero, "11" would sort before "3"
            // as text.
            d.FieldByName(QStringLiteral("MONTHKEY"))
                .SetValue(QStringLiteral("%1").arg(d.FieldByName(name).AsInteger(), 2, 10, QLatin1Char('0')));
            // A product text "A1 - Bolt" with stock 12.5 becomes "A1 - Bolt  (12.5)". The 'g'
            // format drops trailing zeros, so 12 shows as "12". The statement cuts PRODDESC at 40
            // characters, which leaves room for the number within the field's 80.
            if (stock)
                d.FieldByName(QStringLiteral("PRODSTOCK"))
                    .SetValue(d.FieldByName(QStringLiteral("PRODDESC")).AsString() + QStringLiteral("  (") +
                              QString::number(d.FieldByName(QStringLiteral("CURSTOCK")).AsFloat(), 'g', 12) +
                              QLatin1Char(')'));
        };
    }
}

// Joins up to three SELECTs of the same shape: invoices, point-of-sale documents and returns, the
// last with negative quantity and amount. The code in the criteria decides which filters apply:
// "P" a product range, "C" a category tree, "SC" that tree with a salesman, "CC" the tree with a
// customer. Parameters are added only together with the condition that names them, so text and
// values stay in step.
DataSet &TSalesAnalysisData::GenerateSalAnlz(const TSalesAnlzCriteria &c) {
    // Without a category key these codes fall back to a report without the tree, while the
    // salesman or customer filter still applies.
    const bool category =
        (c.code == QLatin1String("C") || c.code == QLatin1String("SC") || c.code == QLatin1String("CC")) &&
        c.catKey.isValid() && !c.catKey.isNull();
    // Both ends are needed; a single code sets no filter.
    const bool range = !category && c.code == QLatin1String("P") && given(c.fromCode) && given(c.toCode);
    const bool salesman = c.code == QLatin1String("SC");
    const bool customer = c.code == QLatin1String("CC") && given(c.customer);
    QVariantHash params{{QStringLiteral("FDATE"), c.from}, {QStringLiteral("TDATE"), c.to}};

    // Conditions for all three SELECTs. They may use only the aliases that kSalesPart gives every
    // branch, such as M and P, and each begins with AND because it follows a finished WHERE.
    QString common;
    if (range) {
        common += QStringLiteral(" AND P.PRODCODE1 >= :CODE1 AND P.PRODCODE1 <= :CODE2");
        params.insert(QStringLiteral("CODE1"), c.fromCode.trimmed());
        params.insert(QStringLiteral("CODE2"), c.toCode.trimmed());
    }
    if (customer) {
        common += QStringLiteral(" AND M.AC_CODE = :CUST");
        params.insert(QStringLiteral("CUST"), c.customer);
    }
    if (category) {
        common += QStringLiteral(" AND P.CATKEY IN (SELECT CATKEY FROM CATS)");
        params.insert(QStringLiteral("CATKEY"), c.catKey);
    }
    // Bound for "SC" even when the name is empty, unlike the customer, which is dropped when
    // blank.
    if (salesman)
        params.insert(QStringLiteral("SMAN"), c.salesman);
    // Kept apart from the common conditions, because the point-of-sale part compares M.USERID
    // instead of M.SALESMAN_CODE.
    const QString bySalesman = salesman ? QStringLiteral(" AND M.SALESMAN_CODE = :SMAN") : QString();
    QString kind;
    // Narrows the I_INVMAS part only; the condition is not added to the other two SELECTs.
    switch (c.kind) {
        case TSalesAnlzCriteria::Kind::Invoice:
            kind = QStringLiteral(" AND M.TRAN_CODE = 1");
            break;
        case TSalesAnlzCriteria::Kind::CashMemo:
            kind = QStringLiteral(" AND M.TRAN_CODE = 21");
            break;
        case TSalesAnlzCriteria::Kind::PointOfSale:
            kind = QStringLiteral(" AND M.TRAN_CODE = 7");
            break;
        case TSalesAnlzCriteria::Kind::All:
            break;
    }
    const QString part = QString::fromLatin1(kSalesPart);
    // The WITH clause has to open the whole statement. It is written once, and CATS can then be
    // used in each part of the union.
    QString sql = category ? QString::fromLatin1(kCategoryTree) : QString();
    // The first arg() fills %1 to %7 and the second %8. TRAN_CODE 20 is left out in every case,
    // and the kind narrows the rest further.
    sql += part.arg(QStringLiteral("I_INVMAS"), QStringLiteral("I_INVDET"), QStringLiteral("INVKEY"),
                    QStringLiteral("INVDATE"), QStringLiteral("M.SALESMAN_CODE"), QStringLiteral("1"),
                    QStringLiteral(" AND M.TRAN_CODE <> 20") + kind + common + bySalesman)
               .arg(QLatin1String(kLineNet));
    // Point-of-sale documents: the user who took them stands for the salesman; with a category they carry
    // no salesman and are not filtered by one.
    sql += QStringLiteral(" UNION ALL ") +
           part.arg(QStringLiteral("I_POSMAS"), QStringLiteral("I_POSDET"), QStringLiteral("POSKEY"),
                    QStringLiteral("POSDATE"), category ? QStringLiteral("''") : QStringLiteral("M.USERID"),
                    QStringLiteral("1"),
                    common + (salesman && !category ? QStringLiteral(" AND M.USERID = :SMAN") : QString()))
               .arg(QLatin1String(kLineNet));
    // Returns are subtracted unless point of sale alone is asked for without a category. The -1
    // goes into %6 and so turns quantity and amount alike.
    if (category || c.kind != TSalesAnlzCriteria::Kind::PointOfSale)
        sql += QStringLiteral(" UNION ALL ") + part.arg(QStringLiteral("I_SRMAS"), QStringLiteral("I_SRDET"),
                                                        QStringLiteral("SRKEY"), QStringLiteral("SRDATE"),
                                                        QStringLiteral("M.SALESMAN_CODE"),
                                                        QStringLiteral("-1"), common + bySalesman)
                                                   .arg(QLatin1String(kLineNet));
    // Stored before the query runs, so the text can be looked at even if opening fails. It holds
    // the placeholders, not the values, and GenaratePchAnlz() writes to the same field.
    lastSql = sql;
    IvReopenQuery(SalesAnlz, sql, params);
    return SalesAnlz.cds;
}

// Product and customer are both compared with =, so each must be given; an empty customer does not
// mean all customers.
DataSet &TSalesAnalysisData::GenerateProdCustAnlz(const QVariant &prodKey, const QString &customer,
                                                  const QDate &from, const QDate &to) {
    IvReopenQuery(SalesAnlzProdCust, QString::fromLatin1(kProdCustSql).arg(QLatin1String(kLineNet)),
                  {{QStringLiteral("PRODKEY"), prodKey},
                   {QStringLiteral("AC_CODE"), customer},
                   {QStringLiteral("FDATE"), from},
                   {QStringLiteral("TDATE"), to}});
    return SalesAnlzProdCust.cds;
}

// Rebuilds the work table for the period and then reads it back summed. If the filling fails, the
// commit is not reached and the dataset stays closed, as it was closed at the start.
DataSet &TSalesAnalysisData::GenerateSalesReport(const QDate &from, const QDate &to) {
    CloseDataSet(SalesRptAnlz.cds);
    // The work table's rows belong to the connection: fill and read it on the one the dataset reads on.
    SalesRptAnlz.ResolveConnection();
    DbTransaction tr(AcctDataConnection());
    {
        // Rows of an earlier run must go first, or their sums would be added to the new ones when
        // kSummarySql groups the table.
        DbStatement del(tr, QStringLiteral("DELETE FROM I_SALES_ANLZ"));
        del.execute();
        // The line net appears twice in the statement, once under CASH and once under CREDIT, and
        // one arg() fills both. The date parameters are called FRMDATE and TODATE here, unlike in
        // the other reports.
        DbStatement ins(tr, QString::fromLatin1(kFillSummarySql).arg(QLatin1String(kLineNet)));
        ins.setParam(QStringLiteral("FRMDATE"), from);
        ins.setParam(QStringLiteral("TODATE"), to);
        ins.execute();
    }
    // The inner block has ended the two statements by now, and the commit comes before the dataset
    // reads the rows.
    tr.commit();
    IvReopenQuery(SalesRptAnlz, QString::fromLatin1(kSummarySql), {});
    return SalesRptAnlz.cds;
}

// Category and product range can apply together here, whereas GenerateSalAnlz() uses one or the
// other. As there, the range needs both codes.
DataSet &TSalesAnalysisData::GenaratePchAnlz(const QDate &from, const QDate &to, const QVariant &catKey,
                                             const QString &fromCode, const QString &toCode) {
    QString sql = QString::fromLatin1(kPchSql);
    QVariantHash params{{QStringLiteral("FDATE"), from}, {QStringLiteral("TDATE"), to}};
    if (catKey.isValid() && !catKey.isNull()) {
        // The tree goes in front of the SELECT and its condition behind the WHERE of kPchSql,
        // which is why that text must end in its conditions and carry no ORDER BY.
        sql = QString::fromLatin1(kCategoryTree) + sql +
              QStringLiteral(" AND P.CATKEY IN (SELECT CATKEY FROM CATS)");
        params.insert(QStringLiteral("CATKEY"), catKey);
    }
    if (given(fromCode) && given(toCode)) {
        sql += QStringLiteral(" AND P.PRODCODE1 >= :NCODE1 AND P.PRODCODE1 <= :NCODE2");
        params.insert(QStringLiteral("NCODE1"), fromCode.trimmed());
        params.insert(QStringLiteral("NCODE2"), toCode.trimmed());
    }
    // Sorts by the third selected column, PRODCODE, so reordering the columns of kPchSql changes
    // the sort.
    sql += QStringLiteral(" ORDER BY 3");
    lastSql = sql;
    IvReopenQuery(PchAnlz, sql, params);
    return PchAnlz.cds;
}

// The end date is the first argument here, the other way round from the other reports. Both are
// QDate, so swapped arguments compile and give an empty period.
DataSet &TSalesAnalysisData::GenerateUnderCostSales(const QDate &to, const QDate &from) {
    IvReopenQuery(UndrCost, QString::fromLatin1(kUnderCostSql),
                  {{QStringLiteral("FDATE"), from}, {QStringLiteral("TDATE"), to}});
    return UndrCost.cds;
}

// Closes all five datasets; the statements stay set, and the rows in the work table are not
// deleted.
void TSalesAnalysisData::Close() {
    for (DataChain *c : {&SalesAnlz, &SalesAnlzProdCust, &SalesRptAnlz, &PchAnlz, &UndrCost})
        CloseDataSet(c->cds);
}
