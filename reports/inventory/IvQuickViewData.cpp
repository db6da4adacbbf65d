/*
 * Builds the SQL of a read-only product and party viewer and runs it through eight DataChain
 * members. Two long UNION ALL statements are put together from small per-document templates whose
 * branches return the same columns; the other texts are fixed. The constructor installs the texts,
 * then the Load methods and FindBySerialNo() set parameters or swap the SQL and reopen a chain,
 * leaving the rows in its cds. The unit, location and price lists are details of the product list
 * and are reopened after it. The two pending quantities bypass the chains and run in short
 * transactions of their own.
 */
#include "reports/inventory/IvQuickViewData.h"

#include "platform/db/Database.h"
#include "shell/core/DataHelpers.h"

#include <QStringList>

namespace {

// One row of the table in productTransactionsSql(), turned into one SELECT by productPart(). The
// rows are filled by position, so a field inserted in the middle shifts every value behind it. The
// texts go into the SQL as they are, so they have to be program constants.
struct Part {
    // The type is cast to VARCHAR(20), so a label must stay within 20 characters and hold no
    // quote. The key names the joining column in both tables, so master and detail must call it
    // the same.
    const char *type, *master, *detail, *key, *no, *date;
    const char *tranCode;  // the column or constant
    // Goes straight behind the last WHERE condition, so a text that is not empty must begin with "
    // AND ".
    const char *cond = "";
    // A flag set to false puts 0, NULL or an empty text in place of the column, so the branch
    // keeps its number of columns and still fits the union.
    bool discount = true, currency = true, description = true, party = true, regNos = true;
    // The key looked up in I_LOCATION: taken from the line by default, from the master for
    // I_POSMAS.
    const char *loc = "D.LOCKEY";
    // May be an expression: adjustments pass COALESCE(D.COST, 0), which then serves as PRICE and
    // as the factor in AMOUNT.
    const char *price = "D.PRICE";
};

// Gives one row per document line, so a product on two lines of an invoice appears twice. The left
// joins keep lines whose account, party row or location is missing, and a NULL TRAN_STATUS counts
// as not cancelled. Both account joins use M.AC_CODE whatever the flags say, so each master listed
// needs that column.
QString productPart(const Part &p) {
    const QString amount = QStringLiteral("D.QUANTITY * %1").arg(QLatin1String(p.price));
    // Quantity 4 at price 25 with a DISC_AMOUNT of 10 gives AMOUNT 100 and NETAMOUNT 90; with the
    // flag off the net stays 100. The COALESCE matters because a NULL discount would make the net
    // NULL.
    const QString disc = p.discount ? QStringLiteral("COALESCE(D.DISC_AMOUNT, 0)") : QStringLiteral("0");
    // Eighteen placeholders are filled in two passes: nine arguments for %1 to %9, then nine for
    // %10 to %18, since the second arg() takes the lowest numbers left. A new placeholder means
    // moving arguments as well, and no text of the first pass may contain a % followed by a digit.
    return QStringLiteral(
               "SELECT CAST('%1' AS VARCHAR(20)) AS TYPE, CAST(%2 AS SMALLINT) AS TRAN_CODE, M.%3 AS VCHNO, "
               "CAST(M.%4 AS DATE) AS VCHDATE, CAST(%5 AS VARCHAR(100)) AS AC_NAME, CAST(L.LOCDESC AS "
               "VARCHAR(25)) AS "
               "LOCDESC, CAST(%6 AS VARCHAR(200)) AS PRODDESC, D.QUANTITY, CAST(%7 AS VARCHAR(4)) AS "
               "CURRENCY_CODE, "
               "CAST(%8 AS DOUBLE PRECISION) AS PRICE, CAST(%9 AS DOUBLE PRECISION) AS AMOUNT, CAST(%10 AS "
               "DOUBLE "
               "PRECISION) AS DISCOUNT, CAST(%9 - %10 AS DOUBLE PRECISION) AS NETAMOUNT, CAST(NULL AS "
               "VARCHAR(50)) AS "
               "UFLD1, CAST(%11 AS VARCHAR(8)) AS AC_CODE, CAST(%12 AS VARCHAR(25)) AS REGNO1, CAST(%13 AS "
               "VARCHAR(25)) AS REGNO2 "
               "FROM %14 D JOIN %15 M ON M.%16 = D.%16 LEFT JOIN ACMASTER A ON A.AC_CODE = M.AC_CODE "
               "LEFT JOIN PARTYMAS PM ON PM.AC_CODE = M.AC_CODE LEFT JOIN I_LOCATION L ON L.LOCKEY = %17 "
               "WHERE D.PRODKEY = :PRODKEY AND COALESCE(M.TRAN_STATUS, 'A') <> 'C'%18")
        .arg(QLatin1String(p.type), QLatin1String(p.tranCode), QLatin1String(p.no), QLatin1String(p.date),
             p.party ? QStringLiteral("A.AC_NAME") : QStringLiteral("NULL"),
             p.description ? QStringLiteral("D.PRODDESC") : QStringLiteral("''"),
             p.currency ? QStringLiteral("M.CURRENCY_CODE") : QStringLiteral("NULL"), QLatin1String(p.price),
             amount)
        .arg(disc, p.party ? QStringLiteral("M.AC_CODE") : QStringLiteral("NULL"),
             p.regNos ? QStringLiteral("PM.REGNO1") : QStringLiteral("''"),
             p.regNos ? QStringLiteral("PM.REGNO2") : QStringLiteral("''"), QLatin1String(p.detail),
             QLatin1String(p.master), QLatin1String(p.key), QLatin1String(p.loc), QLatin1String(p.cond));
}

QString productTransactionsSql() {
    // Documents that share a table are told apart by TRAN_CODE, and their conditions must not
    // overlap or a line would be listed twice: I_QUOTEMAS is split into 30 and 31, I_INVMAS into
    // 1, 21, 7 with 22, and 20. A plain number as tranCode, such as "32", gives all rows of that
    // table the same code.
    const Part parts[] = {
        {"Quotation", "I_QUOTEMAS", "I_QUOTEDET", "QUOTEKEY", "QUOTENO", "QUOTEDATE", "M.TRAN_CODE",
         " AND M.TRAN_CODE = 30"},
        {"Sales Order", "I_QUOTEMAS", "I_QUOTEDET", "QUOTEKEY", "QUOTENO", "QUOTEDATE", "M.TRAN_CODE",
         " AND M.TRAN_CODE = 31"},
        {"Delivery Order", "I_DOMAS", "I_DODET", "DOKEY", "DONO", "DODATE", "32"},
        {"Delivery Return", "I_DORETMAS", "I_DORETDET", "DORETKEY", "DORETNO", "DORETDATE", "M.TRAN_CODE", "",
         false},
        {"Invoice", "I_INVMAS", "I_INVDET", "INVKEY", "INVNO", "INVDATE", "M.TRAN_CODE",
         " AND M.TRAN_CODE = 1"},
        {"Cash Memo", "I_INVMAS", "I_INVDET", "INVKEY", "INVNO", "INVDATE", "M.TRAN_CODE",
         " AND M.TRAN_CODE = 21", true, true, true, true, false},
        {"POS", "I_INVMAS", "I_INVDET", "INVKEY", "INVNO", "INVDATE", "M.TRAN_CODE",
         " AND M.TRAN_CODE IN (7, 22)"},
        {"POS", "I_POSMAS", "I_POSDET", "POSKEY", "POSNO", "POSDATE", "M.TRAN_CODE", "", false, true, false,
         true, true, "M.LOCKEY"},
        {"Stock Issues", "I_INVMAS", "I_INVDET", "INVKEY", "INVNO", "INVDATE", "M.TRAN_CODE",
         " AND M.TRAN_CODE = 20"},
        {"Sales Return", "I_SRMAS", "I_SRDET", "SRKEY", "SRNO", "SRDATE", "11"},
        {"Purchase Order", "I_POMAS", "I_PODET", "POKEY", "PONO", "PODATE", "35"},
        {"GRV", "I_GRVMAS", "I_GRVDET", "GRVKEY", "GRVNO", "GRVDATE", "36"},
        {"GRV Return", "I_GRVRETMAS", "I_GRVRETDET", "GRVRETKEY", "GRVRETNO", "GRVRETDATE", "37", "", false},
        {"Purchase", "I_PCHMAS", "I_PCHDET", "PCHKEY", "PCHNO", "PCHDATE", "2"},
        {"Purchase Return", "I_PRMAS", "I_PRDET", "PRKEY", "PRNO", "PRDATE", "10"},
        {"Adjustment", "I_ADJMAS", "I_ADJDET", "ADJKEY", "ADJNO", "ADJDATE", "41", "", false, false, false,
         true, true, "D.LOCKEY", "COALESCE(D.COST, 0)"},
    };
    QStringList sql;
    // A union takes its column names from the first branch, so these must come before the
    // transfers, whose SELECT has no aliases and matches by position alone. A column added to
    // productPart() has to be added there at the same place.
    for (const Part &p : parts) sql << productPart(p);
    // Transfers: the from-location in the party's place, the to-location as the location, no amounts.
    sql << QStringLiteral(
        "SELECT CAST('Stock Transfer' AS VARCHAR(20)), CAST(M.TRAN_CODE AS SMALLINT), M.TRNO, CAST(M.TRDATE "
        "AS DATE), "
        "CAST(F.LOCDESC AS VARCHAR(100)), CAST(T.LOCDESC AS VARCHAR(25)), CAST(D.PRODDESC AS VARCHAR(200)), "
        "D.QUANTITY, "
        "CAST(NULL AS VARCHAR(4)), CAST(0 AS DOUBLE PRECISION), CAST(0 AS DOUBLE PRECISION), CAST(0 AS "
        "DOUBLE "
        "PRECISION), CAST(0 AS DOUBLE PRECISION), CAST(NULL AS VARCHAR(50)), CAST(NULL AS VARCHAR(8)), "
        "CAST('' AS "
        "VARCHAR(25)), CAST('' AS VARCHAR(25)) "
        "FROM I_TRDET D JOIN I_TRMAS M ON M.TRKEY = D.TRKEY LEFT JOIN I_LOCATION F ON F.LOCKEY = M.FLOCKEY "
        "LEFT JOIN I_LOCATION T ON T.LOCKEY = M.TLOCKEY WHERE D.PRODKEY = :PRODKEY AND "
        "COALESCE(M.TRAN_STATUS, 'A') <> "
        "'C'");
    // The outer SELECT lets the caller append a WHERE and an ORDER BY on result names such as
    // TRAN_CODE and VCHDATE, which would otherwise apply to the last branch only.
    return QStringLiteral("SELECT * FROM (") + sql.join(QStringLiteral(" UNION ALL ")) +
           QStringLiteral(") X");
}

// Reads the master alone, so each document gives one row with its total: AMOUNT 500 and
// DISC_AMOUNT 50 give a net of 450, and a NULL amount counts as 0. One arg() call fills all seven
// placeholders, and %5 may stand twice because every occurrence is replaced.
QString partyPart(const char *type, const char *master, const char *no, const char *date, const char *code,
                  const char *cond = "", bool discount = true) {
    return QStringLiteral(
               "SELECT CAST('%1' AS VARCHAR(20)) AS TYPE, CAST(%2 AS SMALLINT) AS TRAN_CODE, M.%3 AS VCHNO, "
               "CAST(M.%4 AS "
               "DATE) AS VCHDATE, M.NARRATION, CAST(COALESCE(M.AMOUNT, 0) AS DOUBLE PRECISION) AS AMOUNT, "
               "CAST(%5 AS "
               "DOUBLE PRECISION) AS DISCOUNT, CAST(COALESCE(M.AMOUNT, 0) - %5 AS DOUBLE PRECISION) AS "
               "NETAMOUNT FROM "
               "%6 M WHERE M.AC_CODE = :AC_CODE AND COALESCE(M.TRAN_STATUS, 'A') <> 'C'%7")
        .arg(QLatin1String(type), QLatin1String(code), QLatin1String(no), QLatin1String(date),
             discount ? QStringLiteral("COALESCE(M.DISC_AMOUNT, 0)") : QStringLiteral("0"),
             QLatin1String(master), QLatin1String(cond));
}

// Each branch filters on the same :AC_CODE, so a single parameter serves the whole union.
QString partyTransactionsSql() {
    const QStringList parts = {
        partyPart("Quotation", "I_QUOTEMAS", "QUOTENO", "QUOTEDATE", "M.TRAN_CODE", " AND M.TRAN_CODE = 30"),
        partyPart("Sales Order", "I_QUOTEMAS", "QUOTENO", "QUOTEDATE", "M.TRAN_CODE",
                  " AND M.TRAN_CODE = 31"),
        partyPart("Delivery Order", "I_DOMAS", "DONO", "DODATE", "32"),
        partyPart("Invoice", "I_INVMAS", "INVNO", "INVDATE", "M.TRAN_CODE", " AND M.TRAN_CODE = 1"),
        partyPart("Cash Memo", "I_INVMAS", "INVNO", "INVDATE", "M.TRAN_CODE", " AND M.TRAN_CODE = 21"),
        partyPart("Stock Issues", "I_INVMAS", "INVNO", "INVDATE", "M.TRAN_CODE", " AND M.TRAN_CODE = 20"),
        partyPart("Sales Return", "I_SRMAS", "SRNO", "SRDATE", "11"),
        partyPart("Purchase Order", "I_POMAS", "PONO", "PODATE", "35"),
        partyPart("Purchase", "I_PCHMAS", "PCHNO", "PCHDATE", "2"),
        partyPart("Purchase Return", "I_PRMAS", "PRNO", "PRDATE", "10"),
    };
    // The sort order already ends this text, so a further filter has to go into the branches and
    // cannot be appended as with productTransactionsSql().
    return QStringLiteral("SELECT * FROM (") + parts.join(QStringLiteral(" UNION ALL ")) +
           QStringLiteral(") X ORDER BY VCHDATE DESC");
}

// The group joined from ACLEVEL3 decides which accounts belong to :CTYPE, so an account without a
// matching group is left out. One without a PARTYMAS row stays in the list with its contact
// columns NULL.
const char *const kPartySql =
    "SELECT A.AC_CODE, A.AC_NAME, P.CONTACT_PERSON, P.TAGS, P.ADDRESS1, P.ADDRESS2, P.ADDRESS3, P.CITY, "
    "P.COUNTRY, "
    "P.TELEPHONE1, P.TELEPHONE2, P.MOBILE, P.FACSIMILE, P.EMAIL, P.REGNO1, P.REGNO2, P.CR_PERIOD, P.CLIMIT, "
    "P.AREA_CODE, P.SALESMAN_CODE FROM ACMASTER A JOIN ACLEVEL3 G ON G.L3_CODE = "
    "A.PARENT_CODE LEFT JOIN PARTYMAS P ON P.AC_CODE = A.AC_CODE WHERE G.SUBGROUP_TYPE = :CTYPE ORDER BY "
    "A.AC_NAME";

// Quantities are multiplied by the unit's LMFACTOR before subtracting, with 1 for a missing unit:
// 5 ordered at factor 12 less 2 received at 12 less 10 purchased at 1 leaves 60 - 24 - 10 = 26.
// Receipts and purchases count through the order line they refer to (POKEY with POSLKEY). Each sum
// has its own COALESCE, since one NULL would wipe out the total. Only status 'A' counts here, so a
// NULL status is excluded, and the result can go below zero.
const char *const kPendingPoSql =
    "SELECT COALESCE(SUM(D.QUANTITY * COALESCE(U.LMFACTOR, 1)), 0) "
    "- COALESCE((SELECT SUM(G.QUANTITY * COALESCE(GU.LMFACTOR, 1)) FROM I_GRVDET G JOIN I_GRVMAS GM ON "
    "GM.GRVKEY = "
    "G.GRVKEY LEFT JOIN I_UNIT GU ON GU.UNITKEY = G.UNITKEY JOIN I_PODET PD ON PD.POKEY = G.POKEY AND "
    "PD.SLKEY = "
    "G.POSLKEY JOIN I_POMAS PM ON PM.POKEY = PD.POKEY WHERE PD.PRODKEY = :PRODKEY AND PM.TRAN_STATUS = 'A' "
    "AND "
    "GM.TRAN_STATUS = 'A'), 0) "
    "- COALESCE((SELECT SUM(C.QUANTITY * COALESCE(CU.LMFACTOR, 1)) FROM I_PCHDET C JOIN I_PCHMAS CM ON "
    "CM.PCHKEY = "
    "C.PCHKEY LEFT JOIN I_UNIT CU ON CU.UNITKEY = C.UNITKEY JOIN I_PODET PD ON PD.POKEY = C.POKEY AND "
    "PD.SLKEY = "
    "C.POSLKEY JOIN I_POMAS PM ON PM.POKEY = PD.POKEY WHERE PD.PRODKEY = :PRODKEY AND PM.TRAN_STATUS = 'A' "
    "AND "
    "CM.TRAN_STATUS = 'A'), 0) "
    "FROM I_PODET D JOIN I_POMAS M ON M.POKEY = D.POKEY LEFT JOIN I_UNIT U ON U.UNITKEY = D.UNITKEY "
    "WHERE D.PRODKEY = :PRODKEY AND M.TRAN_STATUS = 'A'";

// Same scheme as kPendingPoSql, with deliveries and invoices taken off the order lines they refer
// to. I_QUOTEMAS also holds quotations, so TRAN_CODE = 31 has to stand in all three sums; dropping
// it from one would mix quoted quantities into the balance.
const char *const kPendingSoSql =
    "SELECT COALESCE(SUM(D.QUANTITY * COALESCE(U.LMFACTOR, 1)), 0) "
    "- COALESCE((SELECT SUM(O.QUANTITY * COALESCE(OU.LMFACTOR, 1)) FROM I_DODET O JOIN I_DOMAS OM ON "
    "OM.DOKEY = "
    "O.DOKEY LEFT JOIN I_UNIT OU ON OU.UNITKEY = O.UNITKEY JOIN I_QUOTEDET QD ON QD.QUOTEKEY = O.QUOTEKEY "
    "AND "
    "QD.SLKEY = O.QUOTESLKEY JOIN I_QUOTEMAS QM ON QM.QUOTEKEY = QD.QUOTEKEY WHERE QD.PRODKEY = :PRODKEY AND "
    "QM.TRAN_CODE = 31 AND QM.TRAN_STATUS = 'A' AND OM.TRAN_STATUS = 'A'), 0) "
    "- COALESCE((SELECT SUM(I.QUANTITY * COALESCE(IU.LMFACTOR, 1)) FROM I_INVDET I JOIN I_INVMAS IM ON "
    "IM.INVKEY = "
    "I.INVKEY LEFT JOIN I_UNIT IU ON IU.UNITKEY = I.UNITKEY JOIN I_QUOTEDET QD ON QD.QUOTEKEY = I.SOQUOTEKEY "
    "AND "
    "QD.SLKEY = I.SOQUOTESLKEY JOIN I_QUOTEMAS QM ON QM.QUOTEKEY = QD.QUOTEKEY WHERE QD.PRODKEY = :PRODKEY "
    "AND "
    "QM.TRAN_CODE = 31 AND QM.TRAN_STATUS = 'A' AND IM.TRAN_STATUS = 'A'), 0) "
    "FROM I_QUOTEDET D JOIN I_QUOTEMAS M ON M.QUOTEKEY = D.QUOTEKEY LEFT JOIN I_UNIT U ON U.UNITKEY = "
    "D.UNITKEY "
    "WHERE D.PRODKEY = :PRODKEY AND M.TRAN_CODE = 31 AND M.TRAN_STATUS = 'A'";

// The join on INVKEY, SLKEY and PRODKEY together ties the serial number to its exact invoice line.
// A number found on several lines returns several rows, and a missing unit or customer does not
// drop the line.
const char *const kSerialSql =
    "SELECT P.PRODCODE1, P.PRODDESC, D.PRICE, D.DISC_AMOUNT, U.UNITDESC, M.INVNO, M.INVDATE, M.AC_CODE, "
    "A.AC_NAME, "
    "M.SALESMAN_CODE, M.TRAN_CODE FROM I_INVDETSLNO S JOIN I_INVDET D ON D.INVKEY = S.INVKEY AND D.SLKEY = "
    "S.SLKEY "
    "AND D.PRODKEY = S.PRODKEY JOIN I_INVMAS M ON M.INVKEY = D.INVKEY JOIN I_PRODUCT P ON P.PRODKEY = "
    "D.PRODKEY "
    "LEFT JOIN I_UNIT U ON U.UNITKEY = D.UNITKEY LEFT JOIN ACMASTER A ON A.AC_CODE = M.AC_CODE "
    "WHERE S.SERIALNO = :SERIALNO";

// Returns the first column of the first row as a number, in a transaction of its own. The
// statement must name its parameter :PRODKEY; it may use it several times, as both pending
// statements do.
double scalar(const char *sql, const QVariant &prodKey) {
    DbTransaction tr(AcctDataConnection(), DbTransactionOptions{DbIsolation::ReadCommitted, true});
    DbStatement st(tr, QString::fromLatin1(sql));
    st.setParam(QStringLiteral("PRODKEY"), prodKey);
    st.execute();
    // The pending statements are sums without GROUP BY, so they yield one row even for a product
    // never ordered; the 0 covers a statement with no row.
    const double v = st.next() ? st.value(0).toDouble() : 0;
    // The statement is closed before the transaction it runs in ends.
    st.close();
    tr.commit();
    return v;
}

}  // namespace

// Three lines of text: code "A100", description "Bolt" and price 12.5 give "A100", "Bolt" and
// "Price: 12.5". The price is converted without a fixed number of decimals, and a null one leaves
// nothing after "Price: ".
QString IvQuickViewQrText(const QString &code, const QString &desc, const QVariant &retailPrice) {
    return code + QLatin1Char('\n') + desc + QLatin1Char('\n') + QStringLiteral("Price: ") +
           retailPrice.toString();
}

// The texts of ProdHV and ProdtransHV are starting values that their Load methods replace. The
// other six chains keep their text and only get new parameter values.
TIvQuickViewData::TIvQuickViewData()
    : ProdHV(QStringLiteral("ProdHV"),
             QStringLiteral("SELECT * FROM VI_I_PRODUCTS WHERE ISACTIVE = 1 ORDER BY PRODCODE1")),
      ProdUnitHV(QStringLiteral("ProdUnitHV"),
                 QStringLiteral(
                     "SELECT UNITKEY, UNITDESC, LMFACTOR, LUNITKEY FROM I_UNIT WHERE LUNITKEY = :LUNITKEY "
                     "ORDER BY LMFACTOR")),
      ProdLocHV(
          QStringLiteral("ProdLocHV"),
          QStringLiteral(
              "SELECT P.PRODKEY, L.LOCDESC, P.LPKGSTOCK, P.LPKGOSTOCK FROM I_PRODLOC P JOIN I_LOCATION L "
              "ON L.LOCKEY = P.LOCKEY WHERE P.PRODKEY = :PRODKEY ORDER BY L.LOCDESC")),
      ProdPriceHV(QStringLiteral("ProdPriceHV"),
                  QStringLiteral(
                      "SELECT P.PRODKEY, T.PTYPEDESC, P.PRICE FROM I_PRODPRICE P LEFT JOIN I_PRICETYPE T ON "
                      "T.PTYPEKEY = P.PTYPEKEY WHERE P.PRODKEY = :PRODKEY")),
      ProdtransHV(QStringLiteral("ProdtransHV"), productTransactionsSql()),
      PartyHV(QStringLiteral("PartyHV"), QString::fromLatin1(kPartySql)),
      PartyTrans(QStringLiteral("PartyTrans"), partyTransactionsSql()),
      ProdTransSerial(QStringLiteral("ProdTransSerial"), QString::fromLatin1(kSerialSql)) {
    for (DataChain *c : {&ProdHV, &ProdUnitHV, &ProdLocHV, &ProdPriceHV, &ProdtransHV, &PartyHV, &PartyTrans,
                         &ProdTransSerial})
        c->cds.SetReadOnly(true);
    // The unit, location and price lists follow the product row.
    const std::pair<DataSet *, const char *> details[] = {
        {&cdsProdUnitHV, "LUNITKEY"}, {&cdsProdLocHV, "PRODKEY"}, {&cdsProdPriceHV, "PRODKEY"}};
    // Each link is also the parameter name in that list's SQL (:LUNITKEY or :PRODKEY), so the two
    // must be renamed together.
    for (const auto &[ds, link] : details) {
        ds->SetMasterSource(&ProdHV.ds);
        ds->SetMasterFields(QLatin1String(link));
    }
    cdsProdHV.AddCalcField(QStringLiteral("QRCODE"), FieldType::String, 250);
    // Needs PRODCODE1, PRODDESC and RPRICE among the columns of VI_I_PRODUCTS, although the SELECT
    // * does not show them.
    cdsProdHV.OnCalcFields = [](DataSet &d) {
        d.FieldByName(QStringLiteral("QRCODE"))
            .SetValue(IvQuickViewQrText(d.FieldByName(QStringLiteral("PRODCODE1")).AsString(),
                                        d.FieldByName(QStringLiteral("PRODDESC")).AsString(),
                                        d.FieldByName(QStringLiteral("RPRICE")).Value()));
    };
}

// Replaces the statement, so the dataset is closed first. The trailing space of the first piece
// keeps the text valid when the WHERE is left out.
void TIvQuickViewData::LoadProductList(bool showInactive) {
    CloseDataSet(cdsProdHV);
    ProdHV.sds.SetSQL(QStringLiteral("SELECT * FROM VI_I_PRODUCTS ") +
                      (showInactive ? QString() : QStringLiteral(" WHERE ISACTIVE=1 ")) +
                      QStringLiteral("ORDER BY PRODCODE1 "));
    ProdHV.Reopen();
    // The details come after the master, because they take their key from its current row.
    for (DataChain *c : {&ProdUnitHV, &ProdLocHV, &ProdPriceHV}) c->Reopen();
}

void TIvQuickViewData::LoadProductTransactions(const QVariant &prodKey, bool showCost) {
    CloseDataSet(cdsProdtransHV);
    // The filter works on the TRAN_CODE of the finished union, so it also catches branches whose
    // code is a constant, such as 35, 36 and 37. A code changed in productTransactionsSql() must
    // be changed here too, or its rows would show without the cost right. A row with a NULL code
    // drops out when the filter is on.
    ProdtransHV.sds.SetSQL(
        productTransactionsSql() +
        (showCost ? QString() : QStringLiteral(" WHERE NOT TRAN_CODE IN (2,10,19,20,41,35,36,37)")) +
        QStringLiteral(" ORDER BY VCHDATE"));
    ProdtransHV.sds.SetParam(QStringLiteral("PRODKEY"), prodKey);
    ProdtransHV.Reopen();
    // The rows are sorted by ascending date, so this puts the cursor on the latest transaction.
    cdsProdtransHV.Last();
}

// Only the parameter changes between calls; the statement from the constructor stays in place.
void TIvQuickViewData::LoadParties(const QString &subgroupType) {
    PartyHV.sds.SetParam(QStringLiteral("CTYPE"), subgroupType);
    PartyHV.Reopen();
}

// Newest documents come first here, the reverse of the product transactions, so the cursor is not
// moved to the end.
void TIvQuickViewData::LoadPartyTransactions(const QString &acCode) {
    PartyTrans.sds.SetParam(QStringLiteral("AC_CODE"), acCode);
    PartyTrans.Reopen();
}

// Queries the database on each call and leaves the open lists alone; 0 when the product has no
// active order.
double TIvQuickViewData::PendingPoQty(const QVariant &prodKey) {
    return scalar(kPendingPoSql, prodKey);
}

double TIvQuickViewData::PendingSoQty(const QVariant &prodKey) {
    return scalar(kPendingSoSql, prodKey);
}

// The number is compared exactly as passed, without trimming. The rows found stay open in
// cdsProdTransSerial for the caller to read.
bool TIvQuickViewData::FindBySerialNo(const QString &serialNo) {
    ProdTransSerial.sds.SetParam(QStringLiteral("SERIALNO"), serialNo);
    ProdTransSerial.Reopen();
    return !cdsProdTransSerial.IsEmpty();
}

// Closes the datasets but keeps statements and links, so a Load method can open them again.
void TIvQuickViewData::Close() {
    for (DataChain *c : {&ProdHV, &ProdUnitHV, &ProdLocHV, &ProdPriceHV, &ProdtransHV, &PartyHV, &PartyTrans,
                         &ProdTransSerial})
        CloseDataSet(c->cds);
}
