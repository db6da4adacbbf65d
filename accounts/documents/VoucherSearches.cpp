/*
 * Builds the SQL texts behind the voucher search lists; nothing is run here, so a wrong column
 * name shows only when a caller executes the text. Longer statements stand as constants with
 * numbered markers, and the functions put the transaction code and financial year into them, while
 * the others hold their text inline. Those values are integers and go straight into the text; the
 * department code is a string and travels beside its statement as a named parameter. The markers
 * belong to QString::arg, so a literal per cent sign followed by a digit in the SQL would be
 * replaced too.
 */
#include "accounts/documents/VoucherSearches.h"

namespace {

// One row per voucher line, with the header's columns repeated on each. The inner join to TRANDET
// leaves out a voucher without lines, while the left join keeps a line whose account is not in
// ACMASTER.
const QString kJournalSearch = QStringLiteral(
    "select h.VOUCHER_NO as Voucher_No, h.USER_ID, h.VOUCHER_DATE, h.REF_DOC_NO, h.DOC_CR_REF, "
    "d.AC_CODE, "
    "a.AC_NAME, h.NARRATION as NARRATION1, d.NARRATION, h.NARRATION2, d.AMOUNT from TRANHEAD h "
    "join TRANDET d on d.TRAN_CODE = h.TRAN_CODE and d.TRAN_NO = h.TRAN_NO "
    "left join ACMASTER a on a.AC_CODE = d.AC_CODE where h.TRAN_CODE = %1 and h.FIN_YR_CODE = %2 "
    "order by h.VOUCHER_NO, d.SERIAL_NO");
// SERIAL_NO = 1 in the join keeps a voucher to its first line, so AMOUNT is that line's and not
// the total: lines of 100 and 50 show 100.
const QString kCashBankSearch = QStringLiteral(
    "SELECT H.VOUCHER_NO, CAST(H.VOUCHER_DATE AS DATE) AS VOUCHER_DATE, P.AC_NAME AS Customer, "
    "B.AC_NAME AS Account, D.FC_AMOUNT AS AMOUNT, D.CHEQUE_NO, CAST(D.CHEQUE_DATE AS DATE) AS CHEQUE_DATE, "
    "H.DOC_CR_REF AS Ref_No FROM TRANHEAD H JOIN TRANDET D ON D.TRAN_CODE = H.TRAN_CODE AND D.TRAN_NO = "
    "H.TRAN_NO "
    "AND D.SERIAL_NO = 1 LEFT JOIN ACMASTER P ON P.AC_CODE = D.AC_CODE LEFT JOIN ACMASTER B ON B.AC_CODE = "
    "H.AC_CODE "
    "WHERE H.TRAN_CODE = %1 AND H.FIN_YR_CODE = %2 ORDER BY H.VOUCHER_NO");
// Without COALESCE a null discount would make the whole difference null; with it, 500 less a null
// discount shows 500.
const QString kReceiptSearch = QStringLiteral(
    "SELECT H.VOUCHER_NO, CAST(H.VOUCHER_DATE AS DATE) AS VOUCHER_DATE, H.AC_CODE, UPPER(M.AC_NAME) AS "
    "AC_NAME, "
    "H.CURRENCY_CODE, H.FC_AMOUNT - COALESCE(H.DISC_FC_AMOUNT, 0) AS FC_AMOUNT, "
    "H.AMOUNT - COALESCE(H.DISC_AMOUNT, 0) AS AMOUNT, H.USER_ID, H.NARRATION, H.REF_DOC_NO, H.DOC_CR_REF "
    "FROM TRANHEAD H LEFT JOIN ACMASTER M ON M.AC_CODE = H.AC_CODE "
    "WHERE H.TRAN_CODE = %1 AND H.FIN_YR_CODE = %2 ORDER BY H.VOUCHER_NO");
// Serials from 100 upward are left out: the invoice screen numbers its generated tax and discount
// lines there.
const QString kReceiptLineSearch = QStringLiteral(
    "SELECT VOUCHER_NO, VOUCHER_DATE, AC_CODE, AC_NAME, REF_DOC_NO, DOC_CR_REF, DEPTCODE, JOB_NO, CHEQUE_NO, "
    "BANK, AMOUNT FROM VI_LEDGER WHERE TRAN_CODE = %1 AND FIN_YR_CODE = %2 AND SERIAL_NO < 100 "
    "ORDER BY VOUCHER_NO");
const QString kRecurringSearch = QStringLiteral(
    "select H.VOUCHER_NO as Voucher_No, cast(H.VOUCHER_DATE as date) as VOUCHER_DATE, C.TRAN_NAME_AC as "
    "TYPE, "
    "D.AC_CODE, M.AC_NAME, H.NARRATION from PJHEAD H left join TRANCTRL C on C.TRAN_CODE = H.TRAN_TYPE_ID "
    "left join PJDET D on D.TRAN_CODE = H.TRAN_CODE and D.TRAN_NO = H.TRAN_NO and D.SERIAL_NO = "
    "(select min(X.SERIAL_NO) from PJDET X where X.TRAN_CODE = H.TRAN_CODE and X.TRAN_NO = H.TRAN_NO) "
    "left join ACMASTER M on M.AC_CODE = D.AC_CODE where H.TRAN_CODE = %1 and H.FIN_YR_CODE = %2 "
    "order by H.VOUCHER_NO");
const QString kPdcSearch = QStringLiteral(
    "select H.VOUCHER_NO as Voucher_No, cast(H.VOUCHER_DATE as date) as VchDate, H.AC_CODE as Code, "
    "M.AC_NAME as Account, H.AMOUNT as Amount, H.USER_ID as UserID, H.NARRATION as Narration, "
    "H.REF_DOC_NO as Ref1, H.DOC_CR_REF as Ref2 from PDHEAD H left join ACMASTER M on M.AC_CODE = H.AC_CODE "
    "where H.TRAN_CODE = %1 and H.FIN_YR_CODE = %2 order by H.VOUCHER_NO");
const QString kPdcChequeSearch = QStringLiteral(
    "select VOUCHER_NO as Voucher_No, VOUCHER_DATE as VchDate, AC_CODE as Code, AC_NAME as Account, "
    "REF_DOC_NO as Ref1, DOC_CR_REF as Ref2, DEPTCODE as Dept, JOB_NO as Job, CHEQUE_NO as Chq, BANK as "
    "Bank, "
    "FC_AMOUNT as Amount from VI_PDC where TRAN_CODE = %1 and FIN_YR_CODE = %2 order by VOUCHER_NO");
// The cast gives the parameter a type and length of its own instead of leaving them to be derived
// from the column.
const QString kJobsOfDepartment = QStringLiteral(
    "SELECT JOB_NO, JOB_DESCRIPTION FROM JOB_DEPT WHERE DEPTCODE = CAST(:DEPTCODE AS VARCHAR(60)) ORDER BY "
    "JOB_NO");

}  // namespace

QString InvoiceSearchQuery(int tranCode, int finYrCode, bool withBranch) {
    // arg fills the lowest marker left, so %3 is filled last although it stands first in the text.
    // Its piece brings its own comma and space, so an empty one leaves the column list valid.
    return QStringLiteral(
               "SELECT TRANHEAD.VOUCHER_NO, CAST(TRANHEAD.VOUCHER_DATE AS DATE) VOUCHER_DATE, %3"
               "TRANHEAD.AC_CODE, UPPER(ACMASTER.AC_NAME) AC_NAME, TRANHEAD.DEPTCODE, TRANHEAD.TAX_AMOUNT, "
               "(TRANHEAD.AMOUNT - TRANHEAD.DISC_AMOUNT) AMOUNT, TRANHEAD.CURRENCY_CODE, "
               "(TRANHEAD.FC_AMOUNT - TRANHEAD.DISC_FC_AMOUNT) FC_AMOUNT, TRANHEAD.USER_ID, "
               "TRANHEAD.LASTUSER, "
               "TRANHEAD.REF_DOC_NO REF1, TRANHEAD.NARRATION, TRANHEAD.DOC_CR_REF REF2, "
               "TRANHEAD.SALESMAN_CODE "
               "FROM TRANHEAD INNER JOIN ACMASTER ON (TRANHEAD.AC_CODE = ACMASTER.AC_CODE) "
               "WHERE TRANHEAD.TRAN_CODE = %1 AND TRANHEAD.FIN_YR_CODE = %2")
        .arg(tranCode)
        .arg(finYrCode)
        .arg(withBranch ? QStringLiteral("TRANHEAD.BRANCH_CODE, ") : QString());
}

QString ExpenseSheetSearchQuery(int finYrCode) {
    // The transaction code is fixed at 23, so the year is the only marker.
    return QStringLiteral(
               "SELECT H.VOUCHER_NO, CAST(H.VOUCHER_DATE AS DATE) VOUCHER_DATE, A.AC_NAME, D.AMOUNT, "
               "H.TRAN_NO "
               "FROM TRANHEAD H JOIN TRANDET D ON D.TRAN_CODE = H.TRAN_CODE AND D.TRAN_NO = H.TRAN_NO "
               "LEFT JOIN ACMASTER A ON A.AC_CODE = D.AC_CODE "
               "WHERE H.TRAN_CODE = 23 AND H.FIN_YR_CODE = %1 AND D.SNO = 1 ORDER BY H.VOUCHER_NO, "
               "D.SERIAL_NO")
        .arg(finYrCode);
}

QString JournalSearchQuery(int tranCode, int finYrCode) {
    // arg returns a new string and leaves the shared constant unchanged for the next call.
    return kJournalSearch.arg(tranCode).arg(finYrCode);
}

QString CashBankSearchQuery(int tranCode, int finYrCode) {
    return kCashBankSearch.arg(tranCode).arg(finYrCode);
}

QString ReceiptSearchQuery(int tranCode, int finYrCode) {
    return kReceiptSearch.arg(QString::number(tranCode), QString::number(finYrCode));
}

QString ReceiptLineSearchQuery(int tranCode, int finYrCode) {
    return kReceiptLineSearch.arg(QString::number(tranCode), QString::number(finYrCode));
}

QString RecurringTemplateSearchQuery(int tranCode, int finYrCode) {
    return kRecurringSearch.arg(tranCode).arg(finYrCode);
}

QString PdcSearchQuery(int tranCode, int finYrCode) {
    return kPdcSearch.arg(tranCode).arg(finYrCode);
}

QString PdcChequeSearchQuery(int tranCode, int finYrCode) {
    return kPdcChequeSearch.arg(tranCode).arg(finYrCode);
}

TSearchQuery JobsOfDepartmentQuery(const QString &deptCode) {
    // The parameter name must match :DEPTCODE in the statement.
    return {kJobsOfDepartment, {{QStringLiteral("DEPTCODE"), deptCode}}};
}

QString BankSheetSearchQuery(int finYrCode) {
    // Any status other than 'A', null included, is shown as Closed.
    return QStringLiteral(
               "select s.SHEET_NO as Sheet_No, s.FROM_DATE as From_Date, s.TO_DATE as To_Date, s.AC_CODE as "
               "Ac_Code, "
               "m.AC_NAME as Ac_Name, iif(s.TRAN_STATUS = 'A', 'Active', 'Closed') as Status from BANKSTHDR "
               "s "
               "left join ACMASTER m on m.AC_CODE = s.AC_CODE where s.FIN_YR_CODE = %1 order by s.SHEET_NO")
        .arg(finYrCode);
}
