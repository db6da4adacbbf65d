/*
 * Holds four lists, each a fixed statement in its own read-only chain, and loads each one on its
 * own call. The dated lists take the working date as a parameter and are read again at each load,
 * while the stock list has no parameters and stays as first read until Close. Receipts and issues
 * share the PDC chain, so each LoadPdc replaces the rows of the one before.
 */
#include "reports/inventory/IvThingsToDoData.h"

#include "shell/core/DataHelpers.h"
#include "shell/core/TextUtils.h"

namespace {

// A null level makes its comparison unknown, so a product without levels is not listed.
const char *const kStockSql =
    "SELECT P.PRODKEY, P.PRODCODE1, P.PRODDESC, U.UNITDESC, P.MINLEVEL, P.REORDLEVEL, P.LPKGSTOCK AS STOCK "
    "FROM I_PRODUCT P LEFT JOIN I_UNIT U ON U.UNITKEY = P.LUNITKEY "
    "WHERE P.LPKGSTOCK < P.MINLEVEL OR P.LPKGSTOCK < P.REORDLEVEL ORDER BY P.PRODCODE1";

// Rounding to whole units drops small remainders: a balance of 0.40 becomes 0 and is left out,
// 0.60 becomes 1 and stays.
const char *const kDueSql =
    "SELECT TRAN_ABBREV, CAST(DUE_DATE AS DATE) AS DUE_DATE, VOUCHER_NO, CAST(VOUCHER_DATE AS DATE) AS "
    "VOUCHER_DATE, AC_CODE, AC_NAME, SALESMAN_NAME, REF_DOC_NO, AMOUNT, BAL_AMOUNT FROM VI_LEDGER "
    "WHERE TRAN_CODE = 1 AND ROUND(BAL_AMOUNT, 0) > 0 AND CAST(DUE_DATE AS DATE) <= :WDATE ORDER BY DUE_DATE";

const char *const kPdcSql =
    "SELECT TRAN_ABBREV, CHEQUE_DATE, VOUCHER_NO, VOUCHER_DATE, AC_CODE, AC_NAME, CHEQUE_NO, AMOUNT FROM "
    "VI_PDC "
    "WHERE TRAN_CODE = :TRAN_CODE AND ALLOC_TAG = 'N' AND CAST(CHEQUE_DATE AS DATE) <= :WDATE "
    "ORDER BY VOUCHER_DATE";

// There is no lower date limit, so active documents that expired long ago stay listed too.
const char *const kDocExpirySql =
    "SELECT E.ID, D.AC_CODE, E.EMPNAME, D.DOC_NO, T.DOC_NAME, D.EXPIRY_DATE FROM E_EMPDOCS D "
    "JOIN E_EMPMAS E ON E.AC_CODE = D.AC_CODE JOIN E_DOCUMENTS T ON T.DOC_CODE = D.DOC_CODE "
    "WHERE D.ISACTIVE = 1 AND D.EXPIRY_DATE <= :EDATE ORDER BY T.DOC_NAME, D.EXPIRY_DATE, E.EMPNAME";

}  // namespace

TThingsToDoData::TThingsToDoData()
    : Stock(QStringLiteral("Stock"), QString::fromLatin1(kStockSql)),
      DueInvoices(QStringLiteral("DueInvoices"), QString::fromLatin1(kDueSql)),
      DocExpiry(QStringLiteral("DocExpiry"), QString::fromLatin1(kDocExpirySql)),
      PDC(QStringLiteral("PDC"), QString::fromLatin1(kPdcSql)) {
    for (DataChain *c : {&Stock, &DueInvoices, &DocExpiry, &PDC}) c->cds.SetReadOnly(true);
}

void TThingsToDoData::LoadReorderItems() {
    if (cdsStock.Active())
        return;
    Stock.Reopen();
    cdsStock.Last();
}

void TThingsToDoData::LoadDueInvoices(const QDate &workingDate) {
    DueInvoices.sds.SetParam(QStringLiteral("WDATE"), workingDate);
    DueInvoices.Reopen();
}

void TThingsToDoData::LoadPdc(int tranCode, const QDate &workingDate) {
    PDC.sds.SetParam(QStringLiteral("TRAN_CODE"), tranCode);
    PDC.sds.SetParam(QStringLiteral("WDATE"), workingDate);
    PDC.Reopen();
    cdsPDC.Last();
}

void TThingsToDoData::LoadDocumentExpiry(const QDate &workingDate) {
    // A working date of 10 March gives a limit of 31 March, so documents running out later that
    // month already show.
    DocExpiry.sds.SetParam(QStringLiteral("EDATE"), EndOfMonthDate(workingDate));
    DocExpiry.Reopen();
    scdsDocExpiry.First();
}

void TThingsToDoData::Close() {
    for (DataChain *c : {&Stock, &DueInvoices, &DocExpiry, &PDC}) CloseDataSet(c->cds);
}
