// The product quick info and the product transaction list: their queries.
#include "IvProductView.h"

#include "I_InvDataModule.h"
#include "IvRules.h"

namespace {

// Both LEFT JOINs in the quick info queries serve one rule: a product, price or stock row still
// shows when its unit, price type or location is not found, with an empty description.
const char *kProductSql =
    "SELECT P.PRODKEY, P.PRODCODE1, P.PRODCODE2, P.PRODCODE3, P.PRODCODE4, P.PRODCODE5, P.PRODDESC, "
    "P.LUNITKEY, "
    "U.UNITDESC, P.LPKGSTOCK, P.LPKGCOST, P.LASTSALPRICE, P.LASTPURPRICE, P.SUBST_PRODCODE1, "
    "P.SUBST_PRODCODE2, "
    "P.SUBST_PRODCODE3, P.SUBST_PRODCODE4 FROM I_PRODUCT P LEFT JOIN I_UNIT U ON U.UNITKEY = P.LUNITKEY "
    "WHERE P.PRODKEY = :P";
const char *kPricesSql =
    "SELECT T.PTYPEDESC, PP.PRICE FROM I_PRODPRICE PP LEFT JOIN I_PRICETYPE T ON T.PTYPEKEY = PP.PTYPEKEY "
    "WHERE PP.PRODKEY = :P ORDER BY PP.PTYPEKEY";
const char *kStockSql =
    "SELECT L.LOCDESC, PL.LPKGSTOCK FROM I_PRODLOC PL LEFT JOIN I_LOCATION L ON L.LOCKEY = PL.LOCKEY "
    "WHERE PL.PRODKEY = :P ORDER BY PL.LOCKEY";
// The order by date, then TRAN_NO and SERIAL_NO, puts the latest movement last; Load relies on
// this when it moves to the last row.
const char *kPartyMovesSql =
    "SELECT C.TRAN_ABBREV, T.VOUCHER_NO, T.VOUCHER_DATE, T.QUANTITY, T.PRICE FROM I_TRANSPROD T "
    "LEFT JOIN TRANCTRL C ON C.TRAN_CODE = T.TRAN_CODE WHERE T.PRODKEY = :P AND T.AC_CODE = :A "
    "ORDER BY T.VOUCHER_DATE, T.TRAN_NO, T.SERIAL_NO";
// Movements with an account: the opening rows carry none.
const char *kAllMovesSql =
    "SELECT C.TRAN_ABBREV, T.VOUCHER_NO, T.VOUCHER_DATE, A.AC_NAME, T.QUANTITY, T.PRICE, T.TRAN_CODE, "
    "T.AVGCOST "
    "FROM I_TRANSPROD T JOIN ACMASTER A ON A.AC_CODE = T.AC_CODE LEFT JOIN TRANCTRL C ON C.TRAN_CODE = "
    "T.TRAN_CODE "
    "WHERE T.PRODKEY = :P%1 ORDER BY T.VOUCHER_DATE, T.TRAN_NO, T.SERIAL_NO";
// Fills the %1 of kAllMovesSql when costs are hidden. It begins with " AND" because it follows an
// existing condition. A row whose TRAN_CODE is NULL also drops out, since NOT IN is then unknown.
const char *kPurchaseSideMoves = " AND T.TRAN_CODE NOT IN (2, 10, 20, 35, 36, 37, 41, 43)";

// One kind of document line of the transaction list: its header and line tables, keys, number and date;
// party lines price at the rate, ADJ at cost, ST at nothing.
struct Kind {
    // Cast to VARCHAR(5) in the select, so a longer name does not fit. TransactionKinds hands out
    // the same text.
    const char *type;
    const char *code;  // the TRAN_CODE column or a literal
    // The key column must have the same name in the header and the line table, because one
    // placeholder names it on both sides of the join.
    const char *mas, *det, *key, *number, *date;
    // Appended straight after the WHERE clause, so a non-empty text must start with " AND".
    const char *codeFilter;  // further condition on the header, or ""
    enum { Party, Cost, Nothing, NoDiscount } pricing;
};

// The position in this table becomes ORD and so sets the order of the groups in the list. Kinds
// that share a header table, such as SO with QUO or INV with CM and SI, need their codeFilter;
// without it the same line would appear under each of them.
const Kind kKinds[] = {
    {"SO", "31", "I_QUOTEMAS", "I_QUOTEDET", "QUOTEKEY", "QUOTENO", "QUOTEDATE", " AND M.TRAN_CODE = 31",
     Kind::Party},
    {"QUO", "30", "I_QUOTEMAS", "I_QUOTEDET", "QUOTEKEY", "QUOTENO", "QUOTEDATE", " AND M.TRAN_CODE = 30",
     Kind::Party},
    {"DO", "M.TRAN_CODE", "I_DOMAS", "I_DODET", "DOKEY", "DONO", "DODATE", "", Kind::Party},
    {"DOR", "33", "I_DORETMAS", "I_DORETDET", "DORETKEY", "DORETNO", "DORETDATE", "", Kind::NoDiscount},
    {"INV", "1", "I_INVMAS", "I_INVDET", "INVKEY", "INVNO", "INVDATE", " AND M.TRAN_CODE = 1", Kind::Party},
    {"CM", "21", "I_INVMAS", "I_INVDET", "INVKEY", "INVNO", "INVDATE", " AND M.TRAN_CODE = 21", Kind::Party},
    {"SI", "20", "I_INVMAS", "I_INVDET", "INVKEY", "INVNO", "INVDATE", " AND M.TRAN_CODE = 20", Kind::Party},
    {"SR", "11", "I_SRMAS", "I_SRDET", "SRKEY", "SRNO", "SRDATE", "", Kind::Party},
    {"PO", "35", "I_POMAS", "I_PODET", "POKEY", "PONO", "PODATE", "", Kind::Party},
    {"PCH", "2", "I_PCHMAS", "I_PCHDET", "PCHKEY", "PCHNO", "PCHDATE", "", Kind::Party},
    {"GRV", "36", "I_GRVMAS", "I_GRVDET", "GRVKEY", "GRVNO", "GRVDATE", "", Kind::Party},
    {"GRR", "37", "I_GRVRETMAS", "I_GRVRETDET", "GRVRETKEY", "GRVRETNO", "GRVRETDATE", "", Kind::Party},
    {"PR", "10", "I_PRMAS", "I_PRDET", "PRKEY", "PRNO", "PRDATE", "", Kind::Party},
    {"ADJ", "41", "I_ADJMAS", "I_ADJDET", "ADJKEY", "ADJNO", "ADJDATE", "", Kind::Cost},
    {"ST", "40", "I_TRMAS", "I_TRDET", "TRKEY", "TRNO", "TRDATE", "", Kind::Nothing},
};

// Builds the SELECT of one kind: the pricing rule picks the four money expressions, then the table
// and column names are filled in. Headers with status 'C' are left out, while a NULL status counts
// as 'A' and stays.
QString kindSelect(const Kind &k, int order) {
    QString account = QStringLiteral("A.AC_NAME");
    QString join = QStringLiteral(" LEFT JOIN ACMASTER A ON A.AC_CODE = M.AC_CODE");
    QString price, amount, discount, net;
    // A document without a conversion rate is taken at 1; without the COALESCE its amounts would
    // turn NULL.
    const QString rate = QStringLiteral("COALESCE(M.CONV_RATE, 1)");
    switch (k.pricing) {
        // With QUANTITY 10, PRICE 5, DISC_AMOUNT 4 and rate 2 the row shows price 10, amount 100,
        // discount 8 and net 92. The discount is one sum for the whole line, not per unit.
        case Kind::Party:
            price = QStringLiteral("D.PRICE * ") + rate;
            amount = QStringLiteral("D.QUANTITY * D.PRICE * ") + rate;
            discount = QStringLiteral("COALESCE(D.DISC_AMOUNT, 0) * ") + rate;
            net = QStringLiteral("(D.QUANTITY * D.PRICE - COALESCE(D.DISC_AMOUNT, 0)) * ") + rate;
            break;
        case Kind::NoDiscount:
            price = QStringLiteral("D.PRICE * ") + rate;
            amount = net = QStringLiteral("D.QUANTITY * D.PRICE * ") + rate;
            discount = QStringLiteral("0");
            break;
        case Kind::Cost:
            // COST is of one base unit, QUANTITY in the line's unit.
            price = QStringLiteral("D.COST * FUNC_LMFACTOR(D.UNITKEY)");
            // With COST 2, a factor of 12 and QUANTITY 3 the price is 24 and the amount 72.
            amount = net = QStringLiteral("D.COST * FUNC_LMFACTOR(D.UNITKEY) * D.QUANTITY");
            discount = QStringLiteral("0");
            break;
        // These headers are joined to a location instead of an account, so the AC_NAME column
        // carries the description of the location in FLOCKEY.
        case Kind::Nothing:
            price = amount = discount = net = QStringLiteral("0");
            account = QStringLiteral("L.LOCDESC");
            join = QStringLiteral(" LEFT JOIN I_LOCATION L ON L.LOCKEY = M.FLOCKEY");
            break;
    }
    // UNION ALL needs the same number of columns with matching types in each part, hence the
    // casts. Every arg call fills the lowest numbers still open: %1 first, then %2 to %9, then %10
    // to %13. A new placeholder therefore has to keep this grouping.
    return QStringLiteral(
               "SELECT %1 AS ORD, CAST(%2 AS SMALLINT) AS TRAN_CODE, CAST('%3' AS VARCHAR(5)) AS TYPE, "
               "M.%4 AS VCHNO, M.%5 AS VCHDATE, CAST(%6 AS VARCHAR(100)) AS AC_NAME, "
               "CAST(D.QUANTITY AS DOUBLE PRECISION) AS QUANTITY, CAST(%7 AS DOUBLE PRECISION) AS PRICE, "
               "CAST(%8 AS DOUBLE PRECISION) AS AMOUNT, CAST(%9 AS DOUBLE PRECISION) AS DISCOUNT, "
               "CAST(%10 AS DOUBLE PRECISION) AS NETAMOUNT FROM %11 D JOIN %12 M ON M.%13 = D.%13")
               .arg(order)
               .arg(QLatin1String(k.code), QLatin1String(k.type), QLatin1String(k.number),
                    QLatin1String(k.date), account, price, amount, discount)
               .arg(net, QLatin1String(k.det), QLatin1String(k.mas), QLatin1String(k.key)) +
           join + QStringLiteral(" WHERE D.PRODKEY = :P AND COALESCE(M.TRAN_STATUS, 'A') <> 'C'") +
           QLatin1String(k.codeFilter);
}

// Joins one select per kind into a single query. All parts use the same parameter :P, so setting
// the product key once serves the whole union.
QString transactionsSql(bool costs) {
    QStringList parts;
    int order = 0;
    for (const Kind &k : kKinds) parts << kindSelect(k, ++order);
    QString sql = QStringLiteral(
                      "SELECT TRAN_CODE, TYPE, VCHNO, VCHDATE, AC_NAME, QUANTITY, PRICE, AMOUNT, "
                      "DISCOUNT, NETAMOUNT FROM (") +
                  parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") X");
    // The filter sits outside the union so that it also reaches DO rows, whose code comes from the
    // header and not from the table above. That is the only way code 19 can occur here.
    if (!costs)
        sql += QStringLiteral(" WHERE NOT TRAN_CODE IN (2, 10, 19, 20, 41, 35, 36, 37)");
    // ORD keeps the kinds together and is not among the selected columns; within a kind the rows
    // run by date and number.
    return sql + QStringLiteral(" ORDER BY ORD, VCHDATE, VCHNO");
}

// The dataset is closed before the parameter changes, so that Open runs the query for the new
// product. Other parameters of the chain must be set before this call.
void openFor(DataChain &chain, qint32 prodKey) {
    chain.cds.Close();
    chain.sds.SetParam(QStringLiteral("P"), prodKey);
    chain.cds.Open();
}

}  // namespace

// These four queries have fixed text. AllMoves and Transactions depend on whether costs may be
// shown, so their chains are made in LoadAllMoves and LoadTransactions and are null until then.
TI_ProductViewData::TI_ProductViewData()
    : Product(QStringLiteral("QIProduct"), QLatin1String(kProductSql)),
      Prices(QStringLiteral("QIPrices"), QLatin1String(kPricesSql)),
      Stock(QStringLiteral("QIStock"), QLatin1String(kStockSql)),
      PartyMoves(QStringLiteral("QIPartyMoves"), QLatin1String(kPartyMovesSql)) {}

TI_ProductViewData::~TI_ProductViewData() {
    Close();
}

// Opens the quick info of one product, with its movements limited to the account acCode.
void TI_ProductViewData::Load(qint32 prodKey, const QString &acCode) {
    for (DataChain *c : {&Product, &Prices, &Stock}) openFor(*c, prodKey);
    PartyMoves.cds.Close();
    // The account has to be in place before openFor, which sets only the product key and then
    // opens.
    PartyMoves.sds.SetParam(QStringLiteral("A"), acCode);
    openFor(PartyMoves, prodKey);
    if (!PartyMoves.cds.IsEmpty())
        PartyMoves.cds.Last();
    // The full movement list still holds the product loaded before, so it is closed here;
    // LoadAllMoves fills it again on demand.
    if (AllMoves)
        AllMoves->cds.Close();
}

// Makes a new chain on each call because the costs flag changes the SQL text itself. The previous
// chain is replaced, so no reference to its dataset may be kept across calls.
void TI_ProductViewData::LoadAllMoves(qint32 prodKey, bool costs) {
    AllMoves = std::make_unique<DataChain>(
        QStringLiteral("QIAllMoves"),
        QString::fromLatin1(kAllMovesSql).arg(costs ? QString() : QLatin1String(kPurchaseSideMoves)));
    openFor(*AllMoves, prodKey);
    if (!AllMoves->cds.IsEmpty())
        AllMoves->cds.Last();
}

// Unlike the movement lists this one stays at its start: it is sorted by kind first, so its last
// row is not the latest document.
void TI_ProductViewData::LoadTransactions(qint32 prodKey, bool costs) {
    Transactions = std::make_unique<DataChain>(QStringLiteral("ProdTrans"), transactionsSql(costs));
    openFor(*Transactions, prodKey);
}

void TI_ProductViewData::Close() {
    for (DataChain *c : {&Product, &Prices, &Stock, &PartyMoves}) c->cds.Close();
    if (AllMoves)
        AllMoves->cds.Close();
    if (Transactions)
        Transactions->cds.Close();
}

// Gives an empty array when the product has no picture row or the image is NULL.
QByteArray TI_ProductViewData::Picture(qint32 prodKey) {
    return ivsql::value(AcctDataConnection(),
                        QStringLiteral("SELECT PRODIMAGE FROM I_PRODIMAGE WHERE PRODKEY = :P"),
                        {{QStringLiteral("P"), prodKey}})
        .toByteArray();
}

// Looks at PRODCODE1 only, with the input trimmed and in upper case: " ab1 " is searched as "AB1".
// The result 0 means not found.
qint32 TI_ProductViewData::KeyOfCode(const QString &code) {
    const QVariant v = ivsql::value(
        AcctDataConnection(), QStringLiteral("SELECT FIRST 1 PRODKEY FROM I_PRODUCT WHERE PRODCODE1 = :C"),
        {{QStringLiteral("C"), code.trimmed().toUpper()}});
    return v.isValid() && !v.isNull() ? v.toInt() : 0;
}

// Reads the row that Load opened, so it gives an empty list before Load or for an unknown key.
// Blank slots are skipped: with only the first and third filled, the list has two codes.
QStringList TI_ProductViewData::Substitutes() {
    QStringList codes;
    DataSet &p = Product.cds;
    if (!p.Active() || p.IsEmpty())
        return codes;
    for (int i = 1; i <= 4; ++i)
        if (const QString c = p.FieldByName(QStringLiteral("SUBST_PRODCODE%1").arg(i)).AsString().trimmed();
            !c.isEmpty())
            codes << c;
    return codes;
}

// Quantities in the lowest unit: a line's quantity times its unit's factor.
double TI_ProductViewData::OpenSalesOrderQty(qint32 prodKey) {
    // Ordered less delivered less directly invoiced. An order of 2 units with factor 12 is 24;
    // with 10 delivered and 4 invoiced, 10 stay open. Deliveries above the order make the result
    // negative.
    const QVariantHash p{{QStringLiteral("P"), prodKey}};
    DbConnection &c = AcctDataConnection();
    const double ordered = ivsql::number(ivsql::value(
        c,
        QStringLiteral(
            "SELECT SUM(D.QUANTITY * COALESCE(U.LMFACTOR, 1)) FROM I_QUOTEDET D JOIN I_QUOTEMAS M ON "
            "M.QUOTEKEY = D.QUOTEKEY LEFT JOIN I_UNIT U ON U.UNITKEY = D.UNITKEY WHERE M.TRAN_CODE = 31 "
            "AND M.TRAN_STATUS = 'A' AND D.PRODKEY = :P"),
        p));
    // The delivery must be active and so must its order. Lines of an order that no longer counts
    // as ordered are thus not subtracted either, and lines drawn from no order drop out through
    // the inner join.
    const double delivered = ivsql::number(ivsql::value(
        c,
        QStringLiteral(
            "SELECT SUM(D.QUANTITY * COALESCE(U.LMFACTOR, 1)) FROM I_DODET D JOIN I_DOMAS H ON "
            "H.DOKEY = D.DOKEY JOIN I_QUOTEMAS M ON M.QUOTEKEY = D.QUOTEKEY LEFT JOIN I_UNIT U ON "
            "U.UNITKEY = D.UNITKEY WHERE H.TRAN_STATUS = 'A' AND M.TRAN_CODE = 31 AND M.TRAN_STATUS = 'A' "
            "AND D.PRODKEY = :P"),
        p));
    // An invoice line drawn from a delivery order is counted through that delivery.
    const double invoiced = ivsql::number(ivsql::value(
        c,
        QStringLiteral(
            "SELECT SUM(D.QUANTITY * COALESCE(U.LMFACTOR, 1)) FROM I_INVDET D JOIN I_INVMAS H ON "
            "H.INVKEY = D.INVKEY JOIN I_QUOTEMAS M ON M.QUOTEKEY = D.QUOTEKEY LEFT JOIN I_UNIT U ON "
            "U.UNITKEY = D.UNITKEY WHERE H.TRAN_STATUS = 'A' AND M.TRAN_CODE = 31 AND M.TRAN_STATUS = 'A' "
            "AND COALESCE(D.DOKEY, 0) <= 0 AND D.PRODKEY = :P"),
        p));
    return ordered - delivered - invoiced;
}

// Follows the same scheme as the sales side: ordered less received less directly purchased, in
// lowest units. I_POMAS needs no TRAN_CODE condition, as the kinds table reads PO from it without
// one.
double TI_ProductViewData::OpenPurchaseOrderQty(qint32 prodKey) {
    const QVariantHash p{{QStringLiteral("P"), prodKey}};
    DbConnection &c = AcctDataConnection();
    const double ordered = ivsql::number(ivsql::value(
        c,
        QStringLiteral(
            "SELECT SUM(D.QUANTITY * COALESCE(U.LMFACTOR, 1)) FROM I_PODET D JOIN I_POMAS M ON "
            "M.POKEY = D.POKEY LEFT JOIN I_UNIT U ON U.UNITKEY = D.UNITKEY WHERE M.TRAN_STATUS = 'A' "
            "AND D.PRODKEY = :P"),
        p));
    const double received = ivsql::number(ivsql::value(
        c,
        QStringLiteral(
            "SELECT SUM(D.QUANTITY * COALESCE(U.LMFACTOR, 1)) FROM I_GRVDET D JOIN I_GRVMAS H ON "
            "H.GRVKEY = D.GRVKEY JOIN I_POMAS M ON M.POKEY = D.POKEY LEFT JOIN I_UNIT U ON "
            "U.UNITKEY = D.UNITKEY WHERE H.TRAN_STATUS = 'A' AND M.TRAN_STATUS = 'A' AND D.PRODKEY = :P"),
        p));
    // A purchase line drawn from goods received is counted through that receipt.
    const double purchased = ivsql::number(ivsql::value(
        c,
        QStringLiteral("SELECT SUM(D.QUANTITY * COALESCE(U.LMFACTOR, 1)) FROM I_PCHDET D JOIN I_PCHMAS H ON "
                       "H.PCHKEY = D.PCHKEY JOIN I_POMAS M ON M.POKEY = D.POKEY LEFT JOIN I_UNIT U ON "
                       "U.UNITKEY = D.UNITKEY WHERE H.TRAN_STATUS = 'A' AND M.TRAN_STATUS = 'A' "
                       "AND COALESCE(D.GRVKEY, 0) <= 0 AND D.PRODKEY = :P"),
        p));
    return ordered - received - purchased;
}

// Built once on the first call and kept, in the order of kKinds, which is also the order of the
// groups in the transaction list.
const QStringList &TI_ProductViewData::TransactionKinds() {
    static const QStringList kinds = [] {
        QStringList k;
        for (const Kind &kind : kKinds) k << QLatin1String(kind.type);
        return k;
    }();
    return kinds;
}
