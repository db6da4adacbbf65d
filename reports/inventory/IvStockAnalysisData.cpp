/*
 * Builds the statements of five stock reports (value by location, ageing, transactions, movement
 * and forecast), opens them and works out the columns that SQL does not deliver. Each Open turns
 * its criteria into conditions and bound parameters and opens its chain through IvOpenChain.
 * Movement and forecast then hand out the rows as queried, while the other three write them to a
 * second data set with calculated columns. Upper date limits come from IvDayEnd and are compared
 * with "<", so the last day counts in full. A new Open replaces the rows of the one before in the
 * same object.
 */
#include "reports/inventory/IvStockAnalysisData.h"

#include "accounts/core/AcDataMdl.h"
#include "inventory/core/IvStatements.h"
#include "platform/data/FieldDefs.h"
#include "reports/inventory/I_InvRptDataModule.h"
#include "reports/inventory/IvRptCriteria.h"
#include "reports/inventory/IvStockListData.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/NumberFormats.h"

#include <cmath>

namespace {

double num(const QVariant &v) {
    return ivsql::number(v);
}

// ---- stock value by location: the products registered at the location, with their stock there and the
// average cost of their latest ledger row, both of the rows on hand at the end of the as-on day
QString genRptSql() {
    // The %1 marker occurs twice and one arg call fills both, so stock and cost look at the same
    // on-hand rows. Stock is summed for the location, but the cost comes from the product's latest
    // row at whichever location, by date, then TRAN_NO, then SERIAL_NO. The inner join to
    // I_PRODLOC leaves out products registered at no location.
    return QStringLiteral(
               "SELECT viPROD.PRODKEY, viPROD.PRODCODE1, viPROD.PRODDESC, pl.LOCKEY, viPROD.CATKEY, "
               "viPROD.MANUFKEY, viPROD.UNITDESC, viPROD.LMFACTOR, "
               "COALESCE((SELECT SUM(t.QUANTITY) FROM I_TRANSPROD t WHERE t.PRODKEY = pl.PRODKEY AND "
               "t.LOCKEY = pl.LOCKEY AND %1), 0) AS LOCSTOCK, "
               "COALESCE((SELECT FIRST 1 t.AVGCOST FROM I_TRANSPROD t WHERE t.PRODKEY = pl.PRODKEY AND %1 "
               "ORDER BY t.VOUCHER_DATE DESC, t.TRAN_NO DESC, t.SERIAL_NO DESC), 0) AS LOCCOST "
               "FROM VI_I_PRODLIST viPROD JOIN I_PRODLOC pl ON pl.PRODKEY = viPROD.PRODKEY")
        .arg(IvOnHandRows("t"));
}

// ---- product ageing: receipts per age bucket, issues and stock up to the end of the as-on date
QString receipts(const char *range) {
    // The subquery refers to the product row t of the statement around it, so it works only inside
    // ageingSql. A receipt is a ledger row with a positive quantity, whatever its transaction
    // code. COALESCE turns "no receipts" into 0.
    return QStringLiteral(
               "COALESCE((SELECT SUM(r.QUANTITY) FROM I_TRANSPROD r WHERE r.PRODKEY = t.PRODKEY AND "
               "r.QUANTITY > 0 "
               "AND %1), 0)")
        .arg(QLatin1String(range));
}

// The five ranges adjoin without overlap: each starts just after one limit and includes the next
// newer one, and AG5 has no lower limit. Every receipt before ASONDATE therefore falls in exactly
// one bucket, and AG1 to AG5 less ISSUED equals STOCK. Open relies on this when it totals the
// buckets. D1 to D4 must run from newer to older.
QString ageingSql() {
    return QStringLiteral(
               "SELECT t.PRODKEY, t.PRODCODE1, t.PRODDESC, u.UNITDESC, "
               "COALESCE((SELECT g.AVGCOST FROM PROC_GETAVGCOST(t.PRODKEY, :ASONDATE, 0, 0) g), 0) AS "
               "LPKGCOST, "
               "%1 AS AG1, %2 AS AG2, %3 AS AG3, %4 AS AG4, %5 AS AG5, "
               "COALESCE((SELECT -SUM(r.QUANTITY) FROM I_TRANSPROD r WHERE r.PRODKEY = t.PRODKEY AND "
               "r.QUANTITY < 0 "
               "AND r.VOUCHER_DATE < :ASONDATE), 0) AS ISSUED, "
               "COALESCE((SELECT SUM(r.QUANTITY) FROM I_TRANSPROD r WHERE r.PRODKEY = t.PRODKEY "
               "AND r.VOUCHER_DATE < :ASONDATE), 0) AS STOCK "
               "FROM I_PRODUCT t JOIN I_UNIT u ON u.UNITKEY = t.LUNITKEY WHERE t.ASSEMBLED IN (0, 3)")
        .arg(receipts("r.VOUCHER_DATE > :D1 AND r.VOUCHER_DATE < :ASONDATE"),
             receipts("r.VOUCHER_DATE > :D2 AND r.VOUCHER_DATE <= :D1"),
             receipts("r.VOUCHER_DATE > :D3 AND r.VOUCHER_DATE <= :D2"),
             receipts("r.VOUCHER_DATE > :D4 AND r.VOUCHER_DATE <= :D3"), receipts("r.VOUCHER_DATE <= :D4"));
}

// ---- product transactions: the opening line of each product and the period's movements
const char *const kProdTransSql =
    "SELECT t.PRODKEY, CAST(NULL AS TIMESTAMP) AS VOUCHER_DATE, CAST(NULL AS SMALLINT) AS TRAN_CODE, "
    "CAST(NULL AS SMALLINT) AS SERIAL_NO, CAST(NULL AS INTEGER) AS VOUCHER_NO, "
    "CAST(NULL AS VARCHAR(5)) AS TRAN_ABBREV, CAST(NULL AS INTEGER) AS TRAN_NO, p.PRODCODE1, p.PRODDESC, "
    "CAST('Opening Stock' AS VARCHAR(60)) AS LOCDESC, AVG(t.AVGCOST) AS AVGCOST, SUM(t.QUANTITY) AS "
    "QUANTITY, "
    "CAST(NULL AS DOUBLE PRECISION) AS PRICE, u.UNITDESC, CAST(NULL AS VARCHAR(8)) AS AC_CODE, "
    "CAST(NULL AS VARCHAR(100)) AS AC_NAME, SUM(t.QUANTITY) AS STOCK "
    "FROM I_TRANSPROD t JOIN I_PRODUCT p ON p.PRODKEY = t.PRODKEY LEFT JOIN I_UNIT u ON u.UNITKEY = "
    "p.LUNITKEY "
    "WHERE p.PRODCODE1 >= :FROMPRODCODE AND p.PRODCODE1 <= :TOPRODCODE AND t.VOUCHER_DATE < :FROMDATE %1 "
    "GROUP BY t.PRODKEY, p.PRODCODE1, p.PRODDESC, u.UNITDESC "
    "UNION ALL "
    "SELECT t.PRODKEY, t.VOUCHER_DATE, t.TRAN_CODE, t.SERIAL_NO, t.VOUCHER_NO, "
    "CAST(c.TRAN_ABBREV AS VARCHAR(5)), t.TRAN_NO, p.PRODCODE1, p.PRODDESC, CAST(l.LOCDESC AS VARCHAR(60)), "
    "t.AVGCOST, t.QUANTITY, t.PRICE, u.UNITDESC, t.AC_CODE, CAST(a.AC_NAME AS VARCHAR(100)), t.STOCK "
    "FROM VI_I_TRANSPROD t JOIN I_PRODUCT p ON p.PRODKEY = t.PRODKEY LEFT JOIN I_UNIT u ON u.UNITKEY = "
    "p.LUNITKEY "
    "LEFT JOIN TRANCTRL c ON c.TRAN_CODE = t.TRAN_CODE LEFT JOIN I_LOCATION l ON l.LOCKEY = t.LOCKEY "
    "LEFT JOIN ACMASTER a ON a.AC_CODE = t.AC_CODE "
    "WHERE p.PRODCODE1 >= :FROMPRODCODE AND p.PRODCODE1 <= :TOPRODCODE AND t.VOUCHER_DATE >= :FROMDATE "
    "AND t.VOUCHER_DATE < :TOLIMIT %1 "
    "ORDER BY 1, 2 NULLS FIRST, 7, 4";

// ---- product movement
const QList<TIvMovementColumn> kMovementColumns = {
    {"OPB", "OPB", -1},    {"GRV", "GRV", 36}, {"PCH", "PCH", 2},  {"GRR", "GRR", 37},
    {"PRET", "P.RET", 10}, {"DOR", "DOR", 33}, {"DEL", "DO", 32},  {"SAL", "SALES", 1},
    {"SRET", "S.RET", 11}, {"SI", "SI", 20},   {"FDJ", "ADJ", -1},
};

// The CASE has no ELSE, so rows of other codes or earlier dates give NULL and SUM passes over
// them; a product without matching rows gets NULL, not 0. Only the start of the period is tested
// here, as the join in movementSql already cuts off at TOLIMIT. For SAL the quantities of codes 1,
// 7, 21 and 22 go into one column.
QString periodSum(const char *field, const char *codes) {
    return QStringLiteral(
               "SUM(CASE WHEN t.VOUCHER_DATE >= :FROMDATE AND t.TRAN_CODE IN (%1) THEN t.QUANTITY END) AS %2")
        .arg(QLatin1String(codes), QLatin1String(field));
}

// The date limit stands in the ON clause, not in a WHERE, so that products without ledger rows
// stay in the result. The text ends there because Open still has to add the WHERE and GROUP BY.
// STOCK sums every row up to the limit, including codes that have no column of their own, such as
// 40, so OPB plus the period columns need not add up to it.
QString movementSql() {
    return QStringLiteral(
               "SELECT p.PRODKEY, p.PRODCODE1, p.PRODDESC, "
               "SUM(CASE WHEN t.VOUCHER_DATE < :FROMDATE THEN t.QUANTITY END) AS OPB, %1, %2, %3, %4, %5, "
               "%6, %7, %8, "
               "%9, %10, "
               "(SELECT FIRST 1 r.AVGCOST FROM I_TRANSPROD r WHERE r.PRODKEY = p.PRODKEY AND r.VOUCHER_DATE "
               "< :TOLIMIT "
               "ORDER BY r.VOUCHER_DATE DESC, r.TRAN_NO DESC, r.SERIAL_NO DESC) AS AVGCOST, "
               "SUM(t.QUANTITY) AS STOCK "
               "FROM I_PRODUCT p LEFT JOIN I_TRANSPROD t ON t.PRODKEY = p.PRODKEY AND t.VOUCHER_DATE < "
               ":TOLIMIT")
        .arg(periodSum("PCH", "2"), periodSum("GRV", "36"), periodSum("GRR", "37"), periodSum("SRET", "11"),
             periodSum("SAL", "1, 7, 21, 22"), periodSum("SI", "20"), periodSum("PRET", "10"),
             periodSum("DEL", "32"), periodSum("DOR", "33"), periodSum("FDJ", "41"));
}

// ---- stock forecast
// A product never received, or without levels, counts them as 0.
const char *const kReorderExpr =
    "((COALESCE(pl.RESERVED_QTY, 0) + COALESCE(pl.MINLEVEL, 0)) - (COALESCE(s.STOCK, 0) + "
    "COALESCE(pl.ONORDER_QTY, 0)))";

// REORDERQTY is reserved plus minimum level, less stock and quantity on order: reserved 5, minimum
// 10, stock 8 and on order 4 give 15 - 12 = 3. Stock is summed per product in the derived table s,
// whose alias kReorderExpr needs. The LEFT JOIN keeps products without ledger rows; their STOCK
// column is NULL although the expression counts it as 0.
QString forecastSql() {
    return QStringLiteral(
               "SELECT pl.PRODKEY, pl.PRODCODE1, pl.PRODCODE2, pl.PRODCODE3, pl.PRODCODE4, pl.PRODCODE5, "
               "pl.PRODDESC, "
               "u.UNITDESC, COALESCE(pl.MAXLEVEL, 0) AS MAXLEVEL, COALESCE(pl.MINLEVEL, 0) AS MINLEVEL, "
               "pl.CATKEY, "
               "c.CATDESC, c.PARENTID, pl.MANUFKEY, m.MANUFDESC, pl.LMFACTOR, s.STOCK, "
               "COALESCE(pl.ONORDER_QTY, 0) AS POQTY, COALESCE(pl.RESERVED_QTY, 0) AS SOQTY, "
               "COALESCE(%1, 0) AS REORDERQTY "
               "FROM I_PRODUCT pl JOIN I_UNIT u ON u.UNITKEY = pl.LUNITKEY JOIN I_CATEGORY c ON c.CATKEY = "
               "pl.CATKEY "
               "LEFT JOIN I_MANUF m ON m.MANUFKEY = pl.MANUFKEY "
               "LEFT JOIN (SELECT t.PRODKEY, SUM(t.QUANTITY) AS STOCK FROM I_TRANSPROD t "
               "WHERE %2 GROUP BY t.PRODKEY) s ON s.PRODKEY = pl.PRODKEY "
               "WHERE pl.ISACTIVE = 1")
        .arg(QLatin1String(kReorderExpr), IvOnHandRows("t"));
}

FieldDef floatField(const QString &name) {
    return MakeFieldDef(name, FieldType::Float);
}

}  // namespace

// ================================================================ stock value by location

TIvStkValLocData::TIvStkValLocData()
    : GenRpt(QStringLiteral("GenRpt"), genRptSql()), cdsStkValRpt(QStringLiteral("cdsStkValRpt")) {
    cdsGenRpt.SetReadOnly(true);
}

// Returns false when the query finds no rows, and then leaves cdsStkValRpt as the previous call
// left it. A true result does not promise visible rows, because skipZero may filter them all out.
// The progress function may be empty; otherwise it is called after each row with the row's number
// from 1 and the total.
bool TIvStkValLocData::Open(const TIvStkValLocCriteria &c, const std::function<void(int, int)> &progress) {
    TIvCriteria criteria;
    criteria.equals(QStringLiteral("pl.LOCKEY"), c.locKey);
    // Matches this one category only, whereas the ageing and forecast reports take in the
    // categories below it as well.
    criteria.equals(QStringLiteral("viPROD.CATKEY"), c.catKey);
    criteria.orderBy({QStringLiteral("viPROD.PRODKEY")});
    IvOpenChain(GenRpt, criteria.sql(genRptSql()), criteria,
                {{QStringLiteral("ASONLIMIT"), IvDayEnd(c.asOn)}});
    if (cdsGenRpt.IsEmpty())
        return false;
    // The result set is built anew on each call. The definitions are appended with <<, so without
    // the clearing a second Open would add the same fields again.
    CloseDataSet(cdsStkValRpt);
    cdsStkValRpt.ClearFields();
    cdsStkValRpt.FieldDefs().clear();
    // AppendRecord below fills the fields by position, so the order here and the order of its
    // eleven values must change together.
    cdsStkValRpt.FieldDefs() << MakeFieldDef(QStringLiteral("ProdKey"), FieldType::Integer)
                             << MakeFieldDef(QStringLiteral("ProdCode"), FieldType::String, 25)
                             << MakeFieldDef(QStringLiteral("ProdDesc"), FieldType::String, 200)
                             << MakeFieldDef(QStringLiteral("CatKey"), FieldType::Integer)
                             << MakeFieldDef(QStringLiteral("CatDEsc"), FieldType::String, 200)
                             << MakeFieldDef(QStringLiteral("UnitDesc"), FieldType::String, 15)
                             << floatField(QStringLiteral("Stock")) << floatField(QStringLiteral("Cost"))
                             << floatField(QStringLiteral("StkValue"))
                             << MakeFieldDef(QStringLiteral("LocKey"), FieldType::Integer)
                             << MakeFieldDef(QStringLiteral("LocDesc"), FieldType::String, 60);
    cdsStkValRpt.CreateDataSet();
    // Without the accounts module, values are rounded to 2 decimals; 3 units at 1.111 then give
    // 3.33.
    const int decimals = dmAccounts ? dmAccounts->AC_BaseCurrencyDecimals() : 2;
    const int count = cdsGenRpt.RecordCount();
    int row = 0;
    for (cdsGenRpt.First(); !cdsGenRpt.Eof(); cdsGenRpt.Next()) {
        const qint32 prod = cdsGenRpt.FieldByName(QStringLiteral("PRODKEY")).AsInteger();
        const qint32 loc = cdsGenRpt.FieldByName(QStringLiteral("LOCKEY")).AsInteger();
        const double cost = num(cdsGenRpt.FieldByName(QStringLiteral("LOCCOST")).Value());
        const double stock = num(cdsGenRpt.FieldByName(QStringLiteral("LOCSTOCK")).Value());
        const QVariant cat = cdsGenRpt.FieldByName(QStringLiteral("CATKEY")).Value();
        // CatDEsc receives the category path from I_RptDataModule, or an empty string when that
        // module does not exist. LocKey is the row's own key, while LocDesc is the text given in
        // the criteria and is the same in every row.
        cdsStkValRpt.AppendRecord({prod, cdsGenRpt.FieldByName(QStringLiteral("PRODCODE1")).Value(),
                                   cdsGenRpt.FieldByName(QStringLiteral("PRODDESC")).Value(), cat,
                                   I_RptDataModule ? I_RptDataModule->CategoryPath(cat) : QString(),
                                   cdsGenRpt.FieldByName(QStringLiteral("UNITDESC")).Value(), stock, cost,
                                   RoundN(stock * cost, decimals), loc, c.locDesc});
        if (progress)
            progress(++row, count);
    }
    // CatKey comes first so that the rows of one category stay together; the choice only affects
    // the order inside a category.
    cdsStkValRpt.SetIndexFieldNames(c.byDescription ? QStringLiteral("CatKey;ProdDesc")
                                                    : QStringLiteral("CatKey;ProdCode"));
    // The filter is switched off while its text is set and comes on only with skipZero. It tests
    // the quantity, not the value: a product with stock but no cost stays visible, and so does
    // negative stock.
    cdsStkValRpt.SetFiltered(false);
    cdsStkValRpt.SetFilter(QStringLiteral("STOCK <>0"));
    cdsStkValRpt.SetFiltered(c.skipZero);
    cdsStkValRpt.First();
    return true;
}

// ================================================================ product ageing

std::array<int, 4> IvAgeingLimits(int first) {
    // A first limit of 30 gives 30, 60, 90 and 120 days. A positive first value keeps the limits
    // ascending, as the adjoining ranges in ageingSql require.
    return {first, 2 * first, 3 * first, 4 * first};
}

// Uses up the oldest receipts first, from ag[4] down to ag[0], and changes the array in place.
// With buckets 10, 5, 0, 8, 4 and 15 issued, the 4 and the 8 are used up, the remaining 3 come off
// the 5, and 10, 2, 0, 0, 0 are left with 0 returned. A positive result is the quantity issued
// beyond all receipts.
double IvAgeingConsume(std::array<double, 5> &ag, double issued) {
    // Quantities to six decimals, so that sums of fractions leave no residue behind.
    for (double &b : ag) b = RoundN(b, 6);
    issued = RoundN(issued, 6);
    for (int i = 4; i >= 0 && issued > 0; --i) {
        if (issued <= ag[i]) {
            ag[i] = RoundN(ag[i] - issued, 6);
            issued = 0;
        } else {
            issued = RoundN(issued - ag[i], 6);
            ag[i] = 0;
        }
    }
    return issued;
}

TIvProductAgeingData::TIvProductAgeingData()
    : ProductAgeing(QStringLiteral("ProductAgeing"), ageingSql()),
      cdsProductAgeing(QStringLiteral("cdsProductAgeing")) {
    ProductAgeing.cds.SetReadOnly(true);
}

// Only the criterion of the chosen page applies; when its code or key is not given, every product
// is listed and criteriaText stays empty.
DataSet &TIvProductAgeingData::Open(const TIvAgeingCriteria &c) {
    TIvCriteria criteria;
    criteriaText.clear();
    switch (c.page) {
        case TIvAgeingPage::Code:
            if (!c.fromCode.isEmpty()) {
                // A first code alone means that single product. A last code without a first one is
                // not looked at.
                const QString to = c.toCode.isEmpty() ? c.fromCode : c.toCode;
                criteria.range(QStringLiteral("t.PRODCODE1"), c.fromCode, to);
                criteriaText = QStringLiteral("From: ") + c.fromCode + QStringLiteral(" To: ") + to;
            }
            break;
        case TIvAgeingPage::Category:
            if (c.catKey.isValid() && !c.catKey.isNull()) {
                criteria.inList(QStringLiteral("t.CATKEY"), IvCategoryWithDescendants(c.catKey));
                criteriaText =
                    QStringLiteral("Category: ") +
                    ivsql::value(AcctDataConnection(),
                                 QStringLiteral("SELECT CATDESC FROM I_CATEGORY WHERE CATKEY = :K"),
                                 {{QStringLiteral("K"), c.catKey}})
                        .toString();
            }
            break;
        case TIvAgeingPage::Manufacturer:
            if (c.manufKey.isValid() && !c.manufKey.isNull()) {
                criteria.equals(QStringLiteral("t.MANUFKEY"), c.manufKey);
                criteriaText =
                    QStringLiteral("Manufacturer: ") +
                    ivsql::value(AcctDataConnection(),
                                 QStringLiteral("SELECT MANUFDESC FROM I_MANUF WHERE MANUFKEY = :K"),
                                 {{QStringLiteral("K"), c.manufKey}})
                        .toString();
            }
            break;
    }
    criteria.orderBy({QStringLiteral("t.PRODKEY")});
    // ageingSql already ends in a WHERE clause, hence the true, so the conditions have to continue
    // it.
    lastSql = criteria.sql(ageingSql(), true);
    QVariantHash params{{QStringLiteral("ASONDATE"), IvDayEnd(c.asOn)}};
    // D1 to D4 are the starts of the days that lie the four limits before the as-on date. With 31
    // March and a limit of 30, D1 is the start of 1 March; a receipt stamped exactly then belongs
    // to AG2, a later one to AG1.
    for (int i = 0; i < 4; ++i)
        params.insert(QStringLiteral("D%1").arg(i + 1), IvDayStart(c.asOn.addDays(-c.limits[size_t(i)])));
    IvOpenChain(ProductAgeing, lastSql, criteria, params);
    // The AG1V to AG5V and TOTALVALUE columns exist in either mode but are filled only when
    // byValue is set.
    QList<FieldDef> extra{floatField(QStringLiteral("TOTALSTOCK")), floatField(QStringLiteral("TOTALVALUE"))};
    for (int i = 1; i <= 5; ++i) extra << floatField(QStringLiteral("AG%1V").arg(i));
    const bool byValue = c.byValue;
    // The filter of an earlier Open is taken off before the rows are copied and set again once
    // TOTALSTOCK has been worked out for each of them.
    cdsProductAgeing.SetFiltered(false);
    IvCopyRows(ProductAgeing.cds, cdsProductAgeing, extra, [byValue](QVariantHash &r) {
        std::array<double, 5> ag;
        for (int i = 0; i < 5; ++i) ag[size_t(i)] = num(r.value(QStringLiteral("AG%1").arg(i + 1)));
        const double issued = IvAgeingConsume(ag, num(r.value(QStringLiteral("ISSUED"))));
        // Starting from the uncovered issues makes the total equal receipts less issues. With 10
        // received and 12 issued, the buckets are empty, 2 remain and the total is -2.
        double total = -issued;
        const double cost = num(r.value(QStringLiteral("LPKGCOST")));
        for (int i = 0; i < 5; ++i) {
            r.insert(QStringLiteral("AG%1").arg(i + 1), ag[size_t(i)]);
            total += ag[size_t(i)];
            // Rounding to 4 decimals first removes floating-point noise, so that a product meant
            // to be 2.5 but held as 2.49999999 is not rounded to a whole number from the wrong
            // side.
            if (byValue)
                r.insert(QStringLiteral("AG%1V").arg(i + 1), RoundN(RoundN(ag[size_t(i)] * cost, 4), 0));
        }
        // From here on ISSUED no longer holds the queried issues but only the part that no receipt
        // covered.
        r.insert(QStringLiteral("ISSUED"), issued);
        r.insert(QStringLiteral("TOTALSTOCK"), RoundN(total, 6));
        // The total is rounded from STOCK times cost and not added up from the buckets, so the two
        // can differ: two buckets of 1 unit at 1.4 show 1 and 1, the total of 2.8 shows 3.
        if (byValue)
            r.insert(QStringLiteral("TOTALVALUE"), RoundN(cost * num(r.value(QStringLiteral("STOCK"))), 0));
    });
    // Products whose stock is zero or negative are hidden, not removed from the data set.
    cdsProductAgeing.SetFilter(QStringLiteral("TOTALSTOCK > 0"));
    cdsProductAgeing.SetFiltered(true);
    cdsProductAgeing.First();
    return cdsProductAgeing;
}

// ================================================================ product transactions

const QList<TIvTransKindDef> &IvTransKinds() {
    // A kind in TIvProdTransCriteria is a position in this list, so inserting or moving an entry
    // changes what an existing number selects. One kind may cover several transaction codes, as
    // POS does with 7 and 22.
    static const QList<TIvTransKindDef> kinds = {
        {QStringLiteral("Delivery Order"), {32}},   {QStringLiteral("Invoice"), {1}},
        {QStringLiteral("Cash Memo"), {21}},        {QStringLiteral("POS"), {7, 22}},
        {QStringLiteral("Sales Return"), {11}},     {QStringLiteral("Stock Issue"), {20}},
        {QStringLiteral("Purchase"), {2}},          {QStringLiteral("Purchase Return"), {10}},
        {QStringLiteral("Stock Adjustment"), {41}}, {QStringLiteral("Stock Transfer"), {40}},
        {QStringLiteral("Opening Stock"), {0}},
    };
    return kinds;
}

TIvProdTransData::TIvProdTransData()
    : ProdTrans(QStringLiteral("ProdTrans"), QString()), cdsProdTrans(QStringLiteral("cdsProdTrans")) {
    ProdTrans.cds.SetReadOnly(true);
}

DataSet &TIvProdTransData::Open(const TIvProdTransCriteria &c) {
    QString extra;
    QVariantHash params{{QStringLiteral("FROMPRODCODE"), c.fromCode},
                        {QStringLiteral("TOPRODCODE"), c.toCode.isEmpty() ? c.fromCode : c.toCode},
                        {QStringLiteral("FROMDATE"), IvDayStart(c.from)},
                        {QStringLiteral("TOLIMIT"), IvDayEnd(c.to)}};
    // The location and kind conditions are added as text with named parameters, while their values
    // are bound.
    if (c.locKey.isValid() && !c.locKey.isNull()) {
        extra += QStringLiteral(" AND t.LOCKEY = :LOCKEY");
        params.insert(QStringLiteral("LOCKEY"), c.locKey);
    }
    // A kind outside the list, such as -1, sets no condition and shows all transactions. Kind 3
    // gives "t.TRAN_CODE IN (:TRANCODE0, :TRANCODE1)" with 7 and 22 bound.
    if (c.kind >= 0 && c.kind < IvTransKinds().size()) {
        const QList<int> &codes = IvTransKinds().at(c.kind).codes;
        QStringList names;
        for (int i = 0; i < codes.size(); ++i) {
            names << QStringLiteral(":TRANCODE%1").arg(i);
            params.insert(QStringLiteral("TRANCODE%1").arg(i), codes.at(i));
        }
        extra +=
            QStringLiteral(" AND t.TRAN_CODE IN (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    // The statement has %1 in both halves of its UNION and arg fills both. The opening line thus
    // sums the same location and kinds as the movements listed under it, which the running balance
    // needs.
    lastSql = QString::fromLatin1(kProdTransSql).arg(extra);
    IvOpenChain(ProdTrans, lastSql, TIvCriteria(), params);
    // Both variables live outside the row function and are captured by reference, since the
    // balance carries over from one row to the next.
    QVariant product;
    double balance = 0;
    IvCopyRows(ProdTrans.cds, cdsProdTrans,
               {floatField(QStringLiteral("qtyIn")), floatField(QStringLiteral("qtyOut")),
                floatField(QStringLiteral("balance")), floatField(QStringLiteral("totalvalue"))},
               [&](QVariantHash &r) {
                   const double q = num(r.value(QStringLiteral("QUANTITY")));
                   const double in = q >= 0 ? q : 0, out = q < 0 ? -q : 0;
                   const QVariant prod = r.value(QStringLiteral("PRODKEY"));
                   // The balance restarts at each new product, which works only because the
                   // statement sorts by PRODKEY first. The opening line has no date and NULLS
                   // FIRST puts it ahead of the movements, so an opening of 10, an issue of 4 and
                   // a receipt of 5 show 10, 6 and 11.
                   if (prod != product)
                       balance = 0;
                   product = prod;
                   balance += in - out;
                   r.insert(QStringLiteral("qtyIn"), in);
                   r.insert(QStringLiteral("qtyOut"), out);
                   r.insert(QStringLiteral("balance"), balance);
                   // The value is taken without sign: an issue of 4 at an average cost of 2.5
                   // shows 10, and qtyIn or qtyOut tells the direction.
                   r.insert(QStringLiteral("totalvalue"),
                            RoundN(std::fabs(q) * num(r.value(QStringLiteral("AVGCOST"))), 4));
               });
    return cdsProdTrans;
}

// ================================================================ product movement

QList<TIvPeriod> IvPeriods(int finYrCode) {
    // The periods come in order of their number; a year without periods gives an empty list.
    QList<TIvPeriod> out;
    for (const QVariantList &r : ivsql::rows(
             AcctDataConnection(),
             QStringLiteral(
                 "SELECT PERIOD, START_DATE, END_DATE FROM PERIODS WHERE FIN_YR_CODE = :Y ORDER BY PERIOD"),
             {{QStringLiteral("Y"), finYrCode}}))
        out << TIvPeriod{r.value(0).toInt(), r.value(1).toDate(), r.value(2).toDate()};
    return out;
}

const QList<TIvMovementColumn> &IvMovementColumns() {
    return kMovementColumns;
}

TIvProdMovementData::TIvProdMovementData() : ProdMovement(QStringLiteral("ProdMovement"), movementSql()) {
    cdsProdMovement.SetReadOnly(true);
}

QList<int> TIvProdMovementData::EnabledTranCodes() {
    QList<int> codes;
    for (const QVariantList &r : ivsql::rows(
             AcctDataConnection(), QStringLiteral("SELECT TRAN_CODE FROM TRANCTRL WHERE ENABLED = 1")))
        codes << r.value(0).toInt();
    return codes;
}

DataSet &TIvProdMovementData::Open(const TIvProdMovementCriteria &c) {
    TIvCriteria criteria;
    // Both codes are needed here: with only one of them given, all products are listed.
    if (!c.fromCode.isEmpty() && !c.toCode.isEmpty())
        criteria.range(QStringLiteral("p.PRODCODE1"), c.fromCode, c.toCode);
    // The WHERE has to stand between the join and the GROUP BY, so the statement is put together
    // by hand instead of through criteria.sql.
    lastSql = criteria.whereClause().isEmpty() ? movementSql() : movementSql() + criteria.whereClause();
    lastSql += QStringLiteral(" GROUP BY p.PRODKEY, p.PRODCODE1, p.PRODDESC ORDER BY p.PRODCODE1");
    // The filter and index of the previous call are removed before the chain is reopened and set
    // again on the new rows.
    cdsProdMovement.SetFiltered(false);
    cdsProdMovement.SetIndexFieldNames(QString());
    IvOpenChain(
        ProdMovement, lastSql, criteria,
        {{QStringLiteral("FROMDATE"), IvDayStart(c.from)}, {QStringLiteral("TOLIMIT"), IvDayEnd(c.to)}});
    cdsProdMovement.SetIndexFieldNames(c.byDescription ? QStringLiteral("PRODDESC")
                                                       : QStringLiteral("PRODCODE1"));
    // Only the ten period columns are tested, not OPB or STOCK, so opening stock alone does not
    // qualify a product for the report.
    cdsProdMovement.SetFilter(QStringLiteral(
        "GRV<>0 OR GRR<>0 OR DOR<>0 OR PCH<>0 OR SRET<>0 OR SAL<>0 OR PRET<>0 OR DEL<>0 OR FDJ<>0 OR SI<>0"));
    cdsProdMovement.SetFiltered(true);
    cdsProdMovement.First();
    return cdsProdMovement;
}

// ================================================================ stock forecast

TIvStockForecastData::TIvStockForecastData()
    : StockForecast(QStringLiteral("StockForecast"), forecastSql(), UpdateMode::WhereAll,
                    DataChain::On::Direct) {
    qryStockForecast.SetReadOnly(true);
}

DataSet &TIvStockForecastData::Open(const TIvForecastCriteria &c) {
    TIvCriteria criteria;
    // The conditions repeat the whole expression because a WHERE clause cannot refer to the select
    // alias REORDERQTY. A positive result is a shortage, a negative one a surplus; the choice
    // combines with the page's criterion below.
    const QString reorder = QString::fromLatin1(kReorderExpr);
    switch (c.show) {
        case TIvReorderShow::All:
            break;
        case TIvReorderShow::Negative:
            criteria.where(reorder + QStringLiteral(" < 0"));
            break;
        case TIvReorderShow::Positive:
            criteria.where(reorder + QStringLiteral(" > 0"));
            break;
        case TIvReorderShow::SkipZero:
            criteria.where(reorder + QStringLiteral(" <> 0"));
            break;
    }
    switch (c.page) {
        case TIvForecastPage::Code:
            if (!c.fromCode.isEmpty())
                criteria.range(QStringLiteral("pl.PRODCODE1"), c.fromCode,
                               c.toCode.isEmpty() ? c.fromCode : c.toCode);
            // A column name cannot be bound as a parameter and becomes part of the statement text,
            // so the sort field goes through IvCheckedSortField first.
            criteria.orderBy(
                {QStringLiteral("c.CATDESC"), QStringLiteral("pl.") + IvCheckedSortField(c.sortField)});
            break;
        case TIvForecastPage::Category:
            if (c.catKey.isValid() && !c.catKey.isNull())
                criteria.inList(QStringLiteral("pl.CATKEY"), IvCategoryWithDescendants(c.catKey));
            criteria.orderBy({QStringLiteral("c.CATDESC"), QStringLiteral("pl.PRODCODE1")});
            break;
        case TIvForecastPage::Manufacturer:
            criteria.equals(QStringLiteral("pl.MANUFKEY"), c.manufKey);
            // Each page sorts by its grouping columns first, here manufacturer and then category,
            // with the product code last.
            criteria.orderBy(
                {QStringLiteral("m.MANUFDESC"), QStringLiteral("c.CATDESC"), QStringLiteral("pl.PRODCODE1")});
            break;
    }
    lastSql = criteria.sql(forecastSql(), true);
    // The as-on limit applies to the ledger stock only. Levels, reserved and on-order quantities
    // are read from I_PRODUCT as they stand now, so an earlier date sets a past stock against
    // present orders.
    IvOpenChain(StockForecast, lastSql, criteria, {{QStringLiteral("ASONLIMIT"), IvDayEnd(c.asOn)}});
    return qryStockForecast;
}
