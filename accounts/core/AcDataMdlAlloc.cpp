// Allocation checks (what was applied against a voucher, a line or an open item), the current balance of
// an account across years with its unposted post-dated cheques, and the bank statement covering a date.
#include "AcDataMdl.h"
#include "AcDataMdlRules.h"
#include "QueryValue.h"

#include "shell/core/Errors.h"

using namespace acrules;

namespace {
// Answers whether ledger lines are tied up in bill allocations, and works out account balances and
// bank statement lookups, mainly with one query per call. The ValidToEditTrans checks come down to
// BILLALLO rows in which a line stands on either side, while CheckNetBalance reads UNALLOC through
// cdsUnallocL, which InitAllocRules has to set up first. Results come back as values, except that
// IsAllocated reports a hit by throwing. cdsGen, cdsLookup and cdsUnallocL are members and not
// locals, so a call replaces the rows they held.
const QString kUnallocL = QStringLiteral(
    "select * from UNALLOC where AC_CODE = :ac_code and TRAN_CODE = :tran_code and TRAN_NO = :tran_no "
    "and SERIAL_NO = :serial_no");
const QString kAllocatingVouchers = QStringLiteral(
    "SELECT C.TRAN_ABBREV, H.VOUCHER_NO FROM BILLALLO B "
    "LEFT JOIN TRANCTRL C ON C.TRAN_CODE = B.TRAN_CODE "
    "LEFT JOIN TRANHEAD H ON H.TRAN_CODE = B.TRAN_CODE AND H.TRAN_NO = B.TRAN_NO "
    "WHERE B.AC_CODE = :A AND B.ALLOC_TRAN_CODE = :C AND B.ALLOC_TRAN_NO = :N "
    "ORDER BY B.TRAN_CODE, H.VOUCHER_NO");
const QString kAllocationsOfLine =
    QStringLiteral("SELECT COUNT(*) FROM BILLALLO WHERE TRAN_CODE = :C AND TRAN_NO = :N AND SERIAL_NO = :S");
// The select list is left open so that one two-sided condition serves both a count and a sum. A
// line matches whether it did the allocating (TRAN columns) or was allocated against (ALLOC
// columns).
const QString kInvolving = QStringLiteral(
    "SELECT %1 FROM BILLALLO WHERE (TRAN_CODE = :C AND TRAN_NO = :N AND SERIAL_NO = :S) "
    "OR (ALLOC_TRAN_CODE = :C AND ALLOC_TRAN_NO = :N AND ALLOC_SERIAL_NO = :S)");
const QString kSystemTarven = QStringLiteral("SELECT COUNT(*) FROM TARVEN WHERE PROGCODE = '99'");
// Earlier years count only for balance-sheet accounts; cheques count while they wait on an active voucher.
const QString kCurrentBalance = QStringLiteral(
    "SELECT "
    "COALESCE((SELECT SUM(COALESCE(B.OP_AMOUNT, 0) + COALESCE(B.CUR_AMOUNT, 0)) FROM ACBALANCE B "
    "  WHERE B.AC_CODE = :A AND B.FIN_YR_CODE < :Y AND EXISTS (SELECT 1 FROM ACMASTER M "
    "  JOIN ACLEVEL3 L3 ON L3.L3_CODE = M.PARENT_CODE JOIN ACLEVEL2 L2 ON L2.L2_CODE = L3.PARENT_CODE "
    "  JOIN ACLEVE1 L1 ON L1.L1_CODE = L2.PARENT_CODE WHERE M.AC_CODE = :A AND L1.PL_BS = 'B')), 0) "
    "+ COALESCE((SELECT SUM(IIF(D.DR_CR = 'D', COALESCE(D.AMOUNT, 0), -COALESCE(D.AMOUNT, 0))) FROM PDDET D "
    "  JOIN PDHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO "
    "  WHERE D.AC_CODE = :A AND D.POSTED = 'N' AND D.DR_CR IN ('D', 'C') AND H.TRAN_STATUS = 'A' "
    "  AND H.FIN_YR_CODE <= :Y), 0) "
    "+ COALESCE((SELECT SUM(COALESCE(B.OP_AMOUNT, 0) + COALESCE(B.CUR_AMOUNT, 0)) FROM ACBALANCE B "
    "  WHERE B.AC_CODE = :A AND B.FIN_YR_CODE = :Y), 0) "
    "FROM RDB$DATABASE");
// Both ends of the statement period are inclusive. When statements overlap on the date, the one
// that starts first wins, then the lower ID.
const QString kStatement = QStringLiteral(
    "SELECT FIRST 1 ID, TRAN_STATUS FROM BANKSTHDR WHERE AC_CODE = :A AND FROM_DATE <= :D AND TO_DATE >= :D "
    "ORDER BY FROM_DATE, ID");

// The open item of a voucher header: serial 1 for an opening balance, else 1000 less the code, as the
// ledger triggers key it.
qint32 headerSerial(qint32 tranCode) {
    // Code 0 gives 1, code 1 gives 999 and code 12 gives 988.
    return tranCode == 0 ? 1 : 1000 - tranCode;
}
}  // namespace

void TdmAccounts::InitAllocRules() {
    // The statement and the calculated field must be in place before the first open, because
    // CheckNetBalance reads appliedfc_amount from the result.
    UnallocL.sds.SetSQL(kUnallocL);
    cdsUnallocL.AddCalcField(QStringLiteral("appliedfc_amount"), FieldType::Currency);
    cdsUnallocL.OnCalcFields = [this](DataSet &ds) { cdsUnallocLCalcFields(ds); };
    cdsUnallocL.SetReadOnly(true);
}

void TdmAccounts::cdsUnallocLCalcFields(DataSet &ds) {
    // What was applied is the full amount less what is still open: 500 with 120 open gives 380.
    F(ds, "appliedfc_amount").SetAsCurrency(C(ds, "FC_AMOUNT") - C(ds, "BAL_FC_AMOUNT"));
}

// Returns false when nothing was applied against the voucher and throws otherwise, naming the
// vouchers to release. It never returns true, so a caller must be ready for the exception.
bool TdmAccounts::IsAllocated(const QString &Accode, qint32 TranCode, qint32 TranNo) {
    openStatement(
        Gen, kAllocatingVouchers,
        {{QStringLiteral("A"), Accode}, {QStringLiteral("C"), TranCode}, {QStringLiteral("N"), TranNo}});
    QString list;
    for (cdsGen.First(); !cdsGen.Eof(); cdsGen.Next())
        list += S(cdsGen, "TRAN_ABBREV") + QStringLiteral("  ") + S(cdsGen, "VOUCHER_NO") +
                QStringLiteral("\r\n");
    cdsGen.Close();
    // Each row adds at least its separators, so the list is non-empty for any hit, even where the
    // outer joins found no abbreviation or voucher number.
    if (!list.isEmpty())
        throw EMvException(QStringLiteral("Cannot Edit !\rRemove Allocation and proceed.\r") + list);
    return false;
}

// Looks only at the side that did the allocating. A line that others were applied against still
// gives false here; ValidToEditTrans covers both sides.
bool TdmAccounts::CheckAllocation(qint32 TranCode, qint32 TranNo, qint32 SerialNo) {
    return QueryValue(AcctDataConnection(), kAllocationsOfLine,
                      {{QStringLiteral("C"), TranCode},
                       {QStringLiteral("N"), TranNo},
                       {QStringLiteral("S"), SerialNo}})
               .toLongLong() > 0;
}

bool TdmAccounts::CheckBillwiseAlloc(const QString &Accode) {
    QString quoted = Accode;
    // The condition is passed as text and not as a bound value, so a quote inside the code has to
    // be doubled to keep the literal whole.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    // The order of the operands matters: cdsLookup is read only after Found has reported a row,
    // and an unknown account gives false.
    return Found(QStringLiteral("ACMASTER"), QStringLiteral("AC_CODE = '%1'").arg(quoted)) &&
           S(cdsLookup, "BILL_ALLOCATION") == QLatin1String("Y");
}

bool TdmAccounts::ValidToEditTrans(qint32 TranCode, qint32 TranNo, qint32 SerialNo) {
    return QueryValue(AcctDataConnection(), kInvolving.arg(QStringLiteral("COUNT(*)")),
                      {{QStringLiteral("C"), TranCode},
                       {QStringLiteral("N"), TranNo},
                       {QStringLiteral("S"), SerialNo}})
               .toLongLong() == 0;
}

bool TdmAccounts::ValidToEditTrans(qint32 TranCode, qint32 TranNo) {
    // Without a serial number the check is made on the header's own open item.
    return ValidToEditTrans(TranCode, TranNo, headerSerial(TranCode));
}

// An edit is allowed while the new amount still covers what was applied: with 300 applied, 300
// passes and 299 does not. Without allocations the sum is null, which converts to 0.
bool TdmAccounts::ValidToEditTrans(qint32 TranCode, qint32 TranNo, qint32 SerialNo, Currency FcAmount) {
    const QVariant applied = QueryValue(
        AcctDataConnection(), kInvolving.arg(QStringLiteral("SUM(APPL_FC_AMOUNT)")),
        {{QStringLiteral("C"), TranCode}, {QStringLiteral("N"), TranNo}, {QStringLiteral("S"), SerialNo}});
    return Currency::fromDouble(applied.toDouble()) <= FcAmount;
}

bool TdmAccounts::ValidToEditTrans(qint32 TranCode, qint32 TranNo, Currency FcAmount) {
    return ValidToEditTrans(TranCode, TranNo, headerSerial(TranCode), FcAmount);
}

bool TdmAccounts::CheckNetBalance(Currency NewAmount, const QString &Ac_code, qint32 tran_code,
                                  qint32 Tran_no, qint32 Serial_No) {
    // Closed first so that the open below runs the query again with the new parameters.
    cdsUnallocL.Close();
    UnallocL.sds.SetParam(QStringLiteral("ac_code"), Ac_code);
    UnallocL.sds.SetParam(QStringLiteral("tran_code"), tran_code);
    UnallocL.sds.SetParam(QStringLiteral("tran_no"), Tran_no);
    UnallocL.sds.SetParam(QStringLiteral("serial_no"), Serial_No);
    cdsUnallocL.Open();
    // No row in UNALLOC means there is nothing the new amount could fall short of, so it passes.
    if (cdsUnallocL.IsEmpty())
        return true;
    return C(cdsUnallocL, "appliedfc_amount") <= NewAmount;
}

bool TdmAccounts::ValidateAlloc() {
    return QueryValue(AcctDataConnection(), kSystemTarven, {}).toLongLong() == 0;
}

// One query adds three parts: balances of earlier years, waiting cheques with debits positive and
// credits negative, and the active year's balance. For example 100 + (50 - 20) + 25 gives 155. A
// total of 0.007 comes back as zero, 0.0071 as it is.
Currency TdmAccounts::GetCurrentBalance(const QString &Accode) {
    const Currency total = Currency::fromDouble(
        QueryValue(AcctDataConnection(), kCurrentBalance,
                   {{QStringLiteral("A"), Accode}, {QStringLiteral("Y"), FAC_ActiveFinYrCode}})
            .toDouble());
    // A total within 0.007 of zero is no balance.
    return absC(total) <= Currency::fromScaled(70) ? Currency() : total;
}

// Returns the ID of the statement covering the date and puts its status in Status. Without one it
// returns 0 and Status stays A, so a caller has to test the ID to tell this from a found statement
// with status A.
qint32 TdmAccounts::AcReconcileStatus(const QString &AcCode, const QDate &RDate, QString &Status) {
    Status = QStringLiteral("A");
    const QVariantList row = QueryRow(AcctDataConnection(), kStatement,
                                      {{QStringLiteral("A"), AcCode}, {QStringLiteral("D"), RDate}});
    if (row.isEmpty())
        return 0;
    Status = row[1].toString();
    return row[0].toInt();
}
