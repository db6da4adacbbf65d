// Stock and cost queries of the inventory data module: one bound statement each. Those that an invoice
// save may run inside its own transaction go to FDConnection1, the others to SQLConnAcctData.
#include "I_InvDataModule.h"
#include "I_InvLkpDataModule.h"
#include "IvRules.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/db/Database.h"
#include "shell/core/Errors.h"
#include "shell/core/NumberFormats.h"

using namespace ivrules;
using ivsql::number;

namespace {

DbConnection &direct() {
    return DirectConnection();
}
DbConnection &acct() {
    return AcctDataConnection();
}

// The hash keys must match the parameter names in the SQL text, here :P, and :P with :L in
// prodLoc.
QVariantHash prod(qint32 prodKey) {
    return {{QStringLiteral("P"), prodKey}};
}
QVariantHash prodLoc(qint32 prodKey, qint32 locKey) {
    return {{QStringLiteral("P"), prodKey}, {QStringLiteral("L"), locKey}};
}

// Cuts the time off, so 5 March 14:30 becomes 5 March 00:00. With a <= bound, a row stamped at
// midnight that day counts and one stamped 09:00 does not.
QDateTime startOfDay(const QDateTime &at) {
    return QDateTime(at.date(), QTime(0, 0));
}

const QString kAvgCost =
    QStringLiteral("SELECT AVGCOST FROM PROC_GETAVGCOST(:PRODKEY,:VOUCHER_DATE,:TRAN_CODE,:TRAN_NO)");

}  // namespace

double TIvShared::GetProdStock(qint32 ProdKey) {
    return number(ivsql::value(direct(), QStringLiteral("SELECT LPKGSTOCK FROM I_PRODUCT WHERE PRODKEY = :P"),
                               prod(ProdKey)));
}

// Reads stock and cost in one statement, so both come from the same row state. Without a product
// row the result is 0 and ProdCost keeps the caller's value, so it should be initialised before
// the call.
double TIvShared::GetProdStock(qint32 ProdKey, double &ProdCost) {
    const QVariantList r =
        ivsql::row(direct(), QStringLiteral("SELECT LPKGSTOCK, LPKGCOST FROM I_PRODUCT WHERE PRODKEY = :P"),
                   prod(ProdKey));
    if (r.isEmpty())
        return 0;
    ProdCost = number(r.at(1));
    return number(r.at(0));
}

// Asks for the cost with no particular document: code and number 0 go to the procedure in place of
// a transaction.
double TIvShared::GetProdCost(qint32 ProdKey, const QDateTime &VchDate) {
    return GetProdCost(ProdKey, VchDate, 0, 0);
}

double TIvShared::GetProdCost(qint32 ProdKey, const QDateTime &VchDate, qint32 Tran_Code, qint32 Tran_No) {
    const QVariant v = ivsql::value(direct(), kAvgCost,
                                    {{QStringLiteral("PRODKEY"), ProdKey},
                                     {QStringLiteral("VOUCHER_DATE"), VchDate},
                                     {QStringLiteral("TRAN_CODE"), Tran_Code},
                                     {QStringLiteral("TRAN_NO"), Tran_No}});
    return ivmath::at4(number(v));
}

double TIvShared::GetProdLocStock(qint32 ProdKey, qint32 LocKey) {
    return number(ivsql::value(
        direct(), QStringLiteral("SELECT LPKGSTOCK FROM I_PRODLOC WHERE PRODKEY = :P AND LOCKEY = :L"),
        prodLoc(ProdKey, LocKey)));
}

void TIvShared::GetProdReservedStock(qint32 ProdKey, double &Reserved_qty) {
    // Cleared before the query, so the caller holds 0 and no stale figure if the statement throws.
    Reserved_qty = 0;
    Reserved_qty = number(ivsql::value(
        direct(), QStringLiteral("SELECT RESERVED_QTY FROM I_PRODUCT WHERE PRODKEY = :P"), prod(ProdKey)));
}

double TIvShared::GetProdLocOPB(qint32 ProdKey, qint32 LocKey) {
    return number(ivsql::value(
        direct(), QStringLiteral("SELECT LPKGOSTOCK FROM I_PRODLOC WHERE PRODKEY = :P AND LOCKEY = :L"),
        prodLoc(ProdKey, LocKey)));
}

QString TIvShared::GetLocName(qint32 LocKey) {
    return ivsql::value(direct(), QStringLiteral("SELECT LOCDESC FROM I_LOCATION WHERE LOCKEY = :L"),
                        {{QStringLiteral("L"), LocKey}})
        .toString();
}

double TIvShared::GetUnitFactor(qint32 UnitKey) {
    const QVariant v =
        ivsql::value(direct(), QStringLiteral("SELECT LMFACTOR FROM I_UNIT WHERE UNITKEY = :U"),
                     {{QStringLiteral("U"), UnitKey}});
    // An unknown unit counts as factor 1, which leaves a quantity unchanged when multiplied. A
    // factor stored as 0 is returned as it is, whereas locateUnit turns it into 1.
    return v.isValid() ? number(v) : 1.0;
}

// Tests for the row and not for its stock: the constant 1 comes back valid even when the location
// holds nothing.
bool TIvShared::IsExistInProdLoc(qint32 ProdKey, qint32 LocKey) {
    return ivsql::value(direct(),
                        QStringLiteral("SELECT 1 FROM I_PRODLOC WHERE PRODKEY = :P AND LOCKEY = :L"),
                        prodLoc(ProdKey, LocKey))
        .isValid();
}

void TIvShared::InsertProdLoc(qint32 ProdKey, qint32 LocKey) {
    // Keys below 1 are refused before the database is asked, so that the user gets the specific
    // message and not the general one below.
    if (LocKey < 1)
        throw InitError(QStringLiteral("Location cannot be empty."));
    try {
        // Any database error is replaced by a single InitError text, so the caller cannot tell the
        // causes apart. Use IsExistInProdLoc first where an existing pair is to be expected.
        ivsql::exec(acct(), QStringLiteral("INSERT INTO I_PRODLOC (PRODKEY, LOCKEY) VALUES (:P, :L)"),
                    prodLoc(ProdKey, LocKey));
    } catch (const DbError &) {
        throw InitError(QStringLiteral("Updation to Product Location failed."));
    }
}

// A missing product or an empty flag converts to 0, so both count as stock items; only a stored 1
// makes the product non-stock.
bool TIvShared::NonStockitem(qint32 ProdKey) {
    return ivsql::value(acct(), QStringLiteral("SELECT NONSTOCK FROM I_PRODUCT WHERE PRODKEY = :P"),
                        prod(ProdKey))
               .toInt() == 1;
}

bool TIvShared::ActiveProduct(qint32 ProdKey) {
    const QVariantList r = ivsql::row(
        acct(), QStringLiteral("SELECT ISACTIVE FROM I_PRODUCT WHERE PRODKEY = :P"), prod(ProdKey));
    // An unknown product is inactive, but a row whose ISACTIVE comes back without a value counts
    // as active. The row query is what keeps these two cases apart.
    return !r.isEmpty() && (!r.first().isValid() || r.first().toInt() == 1);
}

double TIvShared::GetItemPrice(qint32 ProdKey, qint32 PKey) {
    // A price type below 1 means "no type chosen" and takes the price marked as default; FIRST 1
    // keeps that to one row should several be marked. Otherwise the price of exactly that type is
    // read, with no fallback to the default.
    const QVariant v =
        PKey < 1 ? ivsql::value(acct(),
                                QStringLiteral("SELECT FIRST 1 PRICE FROM I_PRODPRICE WHERE PRODKEY = :P AND "
                                               "ISDEFAULT = 1"),
                                prod(ProdKey))
                 : ivsql::value(
                       acct(),
                       QStringLiteral("SELECT PRICE FROM I_PRODPRICE WHERE PRODKEY = :P AND PTYPEKEY = :T"),
                       {{QStringLiteral("P"), ProdKey}, {QStringLiteral("T"), PKey}});
    return ivmath::at4(number(v));
}

// The unnamed double is ignored. Undated rows sort last, so one supplies the cost only when no
// dated row qualifies; among rows of equal date the highest TRAN_NO wins, then the highest
// SERIAL_NO.
double TIvShared::GetItemCost(qint32 ProdKey, const QDateTime &VchDate, double, double &Stock) {
    // The latest ledger row at or before the day's start, with the product's running stock at its moment.
    const QVariantList r = ivsql::row(
        acct(),
        QStringLiteral(
            "SELECT FIRST 1 T.AVGCOST, (SELECT COALESCE(SUM(R.QUANTITY), 0) FROM I_TRANSPROD R WHERE "
            "R.PRODKEY = T.PRODKEY AND R.VOUCHER_DATE <= T.VOUCHER_DATE) FROM I_TRANSPROD T WHERE "
            "T.PRODKEY = :P AND (T.VOUCHER_DATE <= :D OR T.VOUCHER_DATE IS NULL) ORDER BY "
            "T.VOUCHER_DATE DESC NULLS LAST, T.TRAN_NO DESC, T.SERIAL_NO DESC"),
        {{QStringLiteral("P"), ProdKey}, {QStringLiteral("D"), startOfDay(VchDate)}});
    // Stock is set on this path too, so the caller never reads a leftover figure for a product
    // without movements.
    if (r.isEmpty()) {
        Stock = 0;
        return 0;
    }
    Stock = number(r.at(1));
    return number(r.at(0));
}

// Undated rows are counted whatever the date asked for. Movements of +10 and -3 up to the day,
// with an undated +5, give 12. The unnamed double plays no part.
double TIvShared::GetLocStock(qint32 ProdKey, qint32 LocKey, const QDateTime &VchDate, double) {
    // Taken from the stock ledger itself: its signed base quantities are the movements of every kind.
    return number(
        ivsql::value(acct(),
                     QStringLiteral("SELECT SUM(QUANTITY) FROM I_TRANSPROD WHERE PRODKEY = :P AND LOCKEY = "
                                    ":L AND (VOUCHER_DATE <= :D OR VOUCHER_DATE IS NULL)"),
                     {{QStringLiteral("P"), ProdKey},
                      {QStringLiteral("L"), LocKey},
                      {QStringLiteral("D"), startOfDay(VchDate)}}));
}

double TIvShared::GetItemQty(qint32 TranCode, qint32 ProdKey, const QDateTime &SDate,
                             const QDateTime &EDate) {
    // A real transaction code sums its movements between two midnights, both included.
    if (TranCode != 0)
        return number(ivsql::value(
            acct(),
            QStringLiteral("SELECT SUM(QUANTITY) FROM I_TRANSPROD WHERE PRODKEY = :P AND TRAN_CODE = :C AND "
                           "VOUCHER_DATE >= :S AND VOUCHER_DATE <= :E"),
            {{QStringLiteral("P"), ProdKey},
             {QStringLiteral("C"), TranCode},
             {QStringLiteral("S"), startOfDay(SDate)},
             {QStringLiteral("E"), startOfDay(EDate)}}));
    // Code 0 answers a different question: the movements of code 0 strictly before SDate. EDate is
    // not used here.
    return number(ivsql::value(acct(),
                               QStringLiteral("SELECT SUM(QUANTITY) FROM I_TRANSPROD WHERE PRODKEY = :P AND "
                                              "TRAN_CODE = 0 AND VOUCHER_DATE < :S"),
                               {{QStringLiteral("P"), ProdKey}, {QStringLiteral("S"), startOfDay(SDate)}}));
}

// The bound is strict and EDate is used with its time, unlike in the queries that go through
// startOfDay. For 5 March 00:00 the sum ends with 4 March. Undated rows fail the comparison and
// are left out.
double TIvShared::GetOpQty(qint32 ProdKey, const QDateTime &EDate) {
    return number(ivsql::value(
        acct(),
        QStringLiteral("SELECT SUM(QUANTITY) FROM I_TRANSPROD WHERE PRODKEY = :P AND VOUCHER_DATE < :E"),
        {{QStringLiteral("P"), ProdKey}, {QStringLiteral("E"), EDate}}));
}

// The cost may be edited as long as no ledger row lies outside the accounting period. The casts
// drop the time, so a movement at 18:00 on the last day is still inside. Undated rows match
// neither comparison and do not block, and a product without movements passes.
bool TIvShared::CanEditProdCost(qint32 ProdKey) {
    return !ivsql::value(
                acct(),
                QStringLiteral("SELECT FIRST 1 1 FROM I_TRANSPROD WHERE PRODKEY = :P AND (CAST(VOUCHER_DATE "
                               "AS DATE) < :S OR CAST(VOUCHER_DATE AS DATE) > :E)"),
                {{QStringLiteral("P"), ProdKey},
                 {QStringLiteral("S"), dmAccounts->AC_TrStDate().date()},
                 {QStringLiteral("E"), dmAccounts->AC_TrEnDate().date()}})
                .isValid();
}

QString TIvShared::GetTaxCodeFromProdKey(qint32 ProdKey) {
    const QVariant v = ivsql::value(
        acct(), QStringLiteral("SELECT TAX_CODE FROM I_PRODUCT WHERE PRODKEY = :P"), prod(ProdKey));
    // A missing product and an empty code both give "N/A", so the caller always has a text to
    // store or show.
    return v.isValid() && !v.toString().isEmpty() ? v.toString() : QStringLiteral("N/A");
}

// Searches the first code only and gives 0 when nothing matches; GetProdKey is the one that
// accepts the four other codes as well.
qint32 TIvShared::GetProdKeyFromProdCode(const QString &ProdCode) {
    return ivsql::value(acct(), QStringLiteral("SELECT PRODKEY FROM I_PRODUCT WHERE PRODCODE1 = :C"),
                        {{QStringLiteral("C"), ProdCode}})
        .toInt();
}

QString TIvShared::GetProdCodeFromProdKey(qint32 ProdKey) {
    return ivsql::value(acct(), QStringLiteral("SELECT PRODCODE1 FROM I_PRODUCT WHERE PRODKEY = :P"),
                        prod(ProdKey))
        .toString();
}

// ProdCode goes in as any of the five codes and comes back as the product's PRODCODE1. Matches on
// the first code win, then the lowest key: if "A1" is PRODCODE3 of product 4 and PRODCODE1 of
// product 9, product 9 is returned. The price is that of the type set in POS_DEFPRICE.
qint32 TIvShared::GetProdKey(QString &ProdCode, QString &ProdDesc, double &Price) {
    const QVariantList r = ivsql::row(
        acct(),
        QStringLiteral(
            "SELECT FIRST 1 P.PRODKEY, P.PRODCODE1, P.PRODDESC, (SELECT R.PRICE FROM I_PRODPRICE R WHERE "
            "R.PRODKEY = P.PRODKEY AND R.PTYPEKEY = (SELECT FIRST 1 POS_DEFPRICE FROM I_SETTINGS)) FROM "
            "I_PRODUCT P WHERE P.PRODCODE1 = :C OR P.PRODCODE2 = :C OR P.PRODCODE3 = :C OR "
            "P.PRODCODE4 = :C OR P.PRODCODE5 = :C ORDER BY IIF(P.PRODCODE1 = :C, 0, 1), P.PRODKEY"),
        {{QStringLiteral("C"), ProdCode}});
    // All outputs are cleared along with the key 0, so nothing of an earlier product stays with
    // the caller; the code that was typed is lost as well.
    if (r.isEmpty()) {
        ProdCode.clear();
        ProdDesc.clear();
        Price = 0;
        return 0;
    }
    ProdCode = r.at(1).toString();
    ProdDesc = r.at(2).toString();
    Price = ivmath::at4(number(r.at(3)));
    return r.at(0).toInt();
}

// The stock as if this document did not exist, so that saving it again does not count its own
// movements against it. With 20 in the ledger after this document took out 5, the result is 25.
// The NOT must cover code and number together; excluding each separately would also drop other
// documents of the same kind. The date is ignored.
double TIvShared::CheckStock(qint32 TranCode, qint32 TranNo, qint32 ProdKey, qint32 LocKey,
                             const QDateTime &) {
    return number(
        ivsql::value(direct(),
                     QStringLiteral("SELECT SUM(QUANTITY) FROM I_TRANSPROD WHERE PRODKEY = :P AND LOCKEY = "
                                    ":L AND NOT (TRAN_CODE = :C AND TRAN_NO = :N)"),
                     {{QStringLiteral("P"), ProdKey},
                      {QStringLiteral("L"), LocKey},
                      {QStringLiteral("C"), TranCode},
                      {QStringLiteral("N"), TranNo}}));
}

// Turns the voucher number, which is unique only along with year and code in this lookup, into the
// internal TRAN_NO. No match gives 0.
qint32 TIvShared::GetTranNo(qint32 FinYrCode, qint32 TranCode, qint32 VoucherNo) {
    return ivsql::value(
               acct(),
               QStringLiteral("SELECT TRAN_NO FROM TRANHEAD WHERE FIN_YR_CODE = :Y AND TRAN_CODE = :C AND "
                              "VOUCHER_NO = :N"),
               {{QStringLiteral("Y"), FinYrCode},
                {QStringLiteral("C"), TranCode},
                {QStringLiteral("N"), VoucherNo}})
        .toInt();
}

// The counterpart of CheckStock: only what this one document has stored for the product and
// location. The sum keeps its sign, so a document that took out 5 gives -5.
double TIvShared::storedStockOf(qint32 code, qint32 key, qint32 prod, qint32 loc) {
    return ivsql::number(ivsql::value(
        AcctDataConnection(),
        QStringLiteral("SELECT SUM(QUANTITY) FROM I_TRANSPROD WHERE TRAN_CODE = :C AND TRAN_NO = :K AND "
                       "PRODKEY = :P AND LOCKEY = :L"),
        {{QStringLiteral("C"), code},
         {QStringLiteral("K"), key},
         {QStringLiteral("P"), prod},
         {QStringLiteral("L"), loc}}));
}
