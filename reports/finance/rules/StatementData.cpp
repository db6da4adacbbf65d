/*
 * Builds customer and supplier statements, the account list they are chosen from, several ageing
 * reports, a balance list and the texts for mailing statements. For a statement, ledger entries
 * and post-dated cheques are read per account into rows, allocations are taken off, and the rows
 * are sorted, converted if needed, given running balances and finally aged per party; each step
 * relies on the one before it. The ageing queries take their accounts from the table TMPCUST,
 * which must be filled in the same transaction before they run. Functions that take a
 * DbTransaction work inside the caller's transaction, while the Read and Write functions at the
 * end open one of their own or have a helper supply it.
 */
#include "reports/finance/rules/StatementData.h"

#include "reports/finance/rules/FinRuleUtils.h"
#include "reports/finance/rules/OffThreadQuery.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/DataChain.h"

#include "shell/core/GlobalVars.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/SessionState.h"
#include "shell/core/TextUtils.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>

const QString OpeningBalanceNarration = QStringLiteral("Opening Balance B/F");

namespace {

// Upper limits are passed as the start of the following day and compared with "<", so a voucher
// stamped at any time on the last day is still included. For a range ending on 31 March the limit
// is 1 April 00:00.
QDateTime dayStart(const QDate &d) {
    return QDateTime(d, QTime(0, 0));
}

QString text(const DbStatement &st, int i) {
    return st.value(i).toString();
}

bool isPartyType(const QString &t) {
    return t == QLatin1String("R") || t == QLatin1String("P");
}

// Sub-group condition of an account type on ACLEVEL3 G3.
QString typeCondition(const QString &acType) {
    // Type "G" takes receivables and payables together and leaves no parameter in the text, so a
    // caller has to ask hasParam before it binds SUBGROUP_TYPE.
    return acType == QLatin1String("G") ? QStringLiteral("G3.SUBGROUP_TYPE IN ('R', 'P')")
                                        : QStringLiteral("G3.SUBGROUP_TYPE = :SUBGROUP_TYPE");
}

// The column names come from the callers as literals, because an ORDER BY column cannot be a bound
// parameter. An order not named here falls back to the code, ascending.
QString orderSql(AccountOrder order, const QString &code, const QString &name) {
    switch (order) {
        case AccountOrder::CodeDesc:
            return code + QStringLiteral(" DESC");
        case AccountOrder::NameAsc:
            return name;
        case AccountOrder::NameDesc:
            return name + QStringLiteral(" DESC");
        default:
            return code;
    }
}

// The first salesman of each customer, matched on trimmed codes.
QHash<QString, QString> firstSalesmen(DbTransaction &tr) {
    // The query is ordered by salesman code and a customer already in the hash is not overwritten,
    // so a customer linked to salesmen 02 and 05 keeps 02. The keys are trimmed, so a lookup has
    // to trim its code as well.
    QHash<QString, QString> out;
    DbStatement st(tr, QStringLiteral("SELECT TRIM(C.CUST_CODE), S.SALESMAN_NAME FROM SALESMANCUSTOMER C "
                                      "JOIN SALESMAN S ON TRIM(S.SALESMAN_CODE) = TRIM(C.SALESMAN_CODE) "
                                      "ORDER BY C.SALESMAN_CODE"));
    st.execute();
    while (st.next())
        if (!out.contains(text(st, 0)))
            out.insert(text(st, 0), text(st, 1));
    return out;
}

QHash<int, QString> tranAbbrevs(DbTransaction &tr) {
    QHash<int, QString> out;
    DbStatement st(tr, QStringLiteral("SELECT TRAN_CODE, TRAN_ABBREV FROM TRANCTRL"));
    st.execute();
    while (st.next()) out.insert(st.value(0).toInt(), text(st, 1));
    return out;
}

// ---- statement rows

// One account's ledger entries (the two sides of the ledger, from the tables by the account's indexes)
// with their open items, the first line's cheque of receipts and payments and the first additional
// narration line. %1: the header side's extra condition (full statements leave opening items to the
// brought-forward row).
const char *const kStatementSql =
    "SELECT H.TRAN_CODE, H.TRAN_NO, CAST(IIF(H.TRAN_CODE = 0, 1, 1000 - H.TRAN_CODE) AS SMALLINT), "
    "H.VOUCHER_NO, CAST(H.VOUCHER_DATE AS DATE), H.REF_DOC_NO, CAST(H.REF_DOC_DATE AS DATE), H.DOC_CR_REF, "
    "H.CURRENCY_CODE, H.CONV_RATE, H.FC_AMOUNT, H.DR_CR, H.DISC_FC_AMOUNT, H.NARRATION, H.DEPTCODE, "
    "CAST(NULL AS VARCHAR(15)), CAST(NULL AS VARCHAR(10)), CAST(NULL AS DATE), CAST(NULL AS VARCHAR(10)), "
    "H.FIN_YR_CODE, CAST(H.DUE_DATE AS DATE), U.BAL_AMOUNT, U.BAL_FC_AMOUNT, H.TERMSKEY, H.SALESMAN_CODE, "
    "H.TRAN_TYPE, A.LINE_1, F.CHEQUE_NO, CAST(F.CHEQUE_DATE AS DATE), F.BANK, "
    "CAST(IIF(H.TRAN_CODE = 0, 1, 1000 - H.TRAN_CODE) AS INTEGER), H.MODULECODE, H.OP_TRAN_CODE, "
    "H.OP_TRAN_NO, H.OP_SERIAL_NO, H.AMOUNT, H.DISC_AMOUNT "
    "FROM TRANHEAD H "
    "LEFT JOIN UNALLOC U ON U.TRAN_CODE = H.TRAN_CODE AND U.TRAN_NO = H.TRAN_NO "
    "AND U.SERIAL_NO = IIF(H.TRAN_CODE = 0, 1, 1000 - H.TRAN_CODE) "
    "LEFT JOIN ADDLNARR A ON A.TRAN_CODE = H.TRAN_CODE AND A.TRAN_NO = H.TRAN_NO "
    "LEFT JOIN TRANDET F ON H.TRAN_CODE IN (3, 4) AND F.TRAN_CODE = H.TRAN_CODE AND F.TRAN_NO = H.TRAN_NO "
    "AND F.SERIAL_NO = (SELECT MIN(F2.SERIAL_NO) FROM TRANDET F2 WHERE F2.TRAN_CODE = H.TRAN_CODE "
    "AND F2.TRAN_NO = H.TRAN_NO) "
    "WHERE H.AC_CODE = :AC_CODE AND H.VOUCHER_DATE >= :FROM_TS AND H.VOUCHER_DATE < :TO_TS "
    "AND H.TRAN_CODE NOT IN (5, 7) AND H.TRAN_STATUS IS DISTINCT FROM 'C'%1 "
    "UNION ALL "
    "SELECT D.TRAN_CODE, D.TRAN_NO, D.SERIAL_NO, H.VOUCHER_NO, CAST(H.VOUCHER_DATE AS DATE), H.REF_DOC_NO, "
    "CAST(H.REF_DOC_DATE AS DATE), H.DOC_CR_REF, H.CURRENCY_CODE, H.CONV_RATE, D.FC_AMOUNT, D.DR_CR, "
    "D.DISC_FC_AMOUNT, COALESCE(NULLIF(D.NARRATION, ''), H.NARRATION), D.DEPTCODE, D.JOB_NO, D.CHEQUE_NO, "
    "CAST(D.CHEQUE_DATE AS DATE), D.BANK, H.FIN_YR_CODE, CAST(H.DUE_DATE AS DATE), U.BAL_AMOUNT, "
    "U.BAL_FC_AMOUNT, H.TERMSKEY, H.SALESMAN_CODE, H.TRAN_TYPE, A.LINE_1, F.CHEQUE_NO, "
    "CAST(F.CHEQUE_DATE AS DATE), F.BANK, CAST(D.SERIAL_NO AS INTEGER), H.MODULECODE, H.OP_TRAN_CODE, "
    "H.OP_TRAN_NO, H.OP_SERIAL_NO, D.AMOUNT, D.DISC_AMOUNT "
    "FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO "
    "LEFT JOIN UNALLOC U ON U.TRAN_CODE = D.TRAN_CODE AND U.TRAN_NO = D.TRAN_NO AND U.SERIAL_NO = "
    "D.SERIAL_NO "
    "LEFT JOIN ADDLNARR A ON A.TRAN_CODE = D.TRAN_CODE AND A.TRAN_NO = D.TRAN_NO "
    "LEFT JOIN TRANDET F ON D.TRAN_CODE IN (3, 4) AND F.TRAN_CODE = D.TRAN_CODE AND F.TRAN_NO = D.TRAN_NO "
    "AND F.SERIAL_NO = (SELECT MIN(F2.SERIAL_NO) FROM TRANDET F2 WHERE F2.TRAN_CODE = D.TRAN_CODE "
    "AND F2.TRAN_NO = D.TRAN_NO) "
    "WHERE D.AC_CODE = :AC_CODE AND H.VOUCHER_DATE >= :FROM_TS AND H.VOUCHER_DATE < :TO_TS "
    "AND D.TRAN_CODE <> 0 AND H.TRAN_STATUS IS DISTINCT FROM 'C'";

// Unposted post-dated cheques of one account.
const char *const kStatementPdcSql =
    "SELECT TRAN_CODE, TRAN_NO, SERIAL_NO, VOUCHER_NO, VOUCHER_DATE, REF_DOC_NO, REF_DOC_DATE, DOC_CR_REF, "
    "CURRENCY_CODE, CONV_RATE, FC_AMOUNT, DR_CR, DISC_FC_AMOUNT, NARRATION, DEPTCODE, JOB_NO, CHEQUE_NO, "
    "CHEQUE_DATE, BANK, FIN_YR_CODE, DUE_DATE, BAL_AMOUNT, BAL_FC_AMOUNT, CAST(NULL AS INTEGER), "
    "CAST(NULL AS VARCHAR(3)), TRAN_TYPE, CAST(NULL AS VARCHAR(100)), CAST(NULL AS VARCHAR(10)), "
    "CAST(NULL AS DATE), CAST(NULL AS VARCHAR(10)), CAST(UNALLOCSLNO AS INTEGER), CAST(NULL AS VARCHAR(1)), "
    "CAST(NULL AS SMALLINT), CAST(NULL AS INTEGER), CAST(NULL AS SMALLINT), FC_AMOUNT * CONV_RATE, "
    "DISC_FC_AMOUNT * CONV_RATE "
    "FROM VI_PDC WHERE AC_CODE = :AC_CODE AND VOUCHER_DATE >= :FROM_D AND VOUCHER_DATE <= :TO_D";

// Allocations against the account's open items whose two vouchers are dated up to the statement's day.
const char *const kStatementAllocSql =
    "SELECT B.TRAN_CODE, B.TRAN_NO, B.SERIAL_NO, B.ALLOC_TRAN_CODE, B.ALLOC_TRAN_NO, B.ALLOC_SERIAL_NO, "
    "B.APPL_AMOUNT, B.APPL_FC_AMOUNT FROM UNALLOC U "
    "JOIN BILLALLO B ON B.TRAN_CODE = U.TRAN_CODE AND B.TRAN_NO = U.TRAN_NO AND B.SERIAL_NO = U.SERIAL_NO "
    "JOIN TRANHEAD T1 ON T1.TRAN_CODE = B.TRAN_CODE AND T1.TRAN_NO = B.TRAN_NO "
    "JOIN TRANHEAD T2 ON T2.TRAN_CODE = B.ALLOC_TRAN_CODE AND T2.TRAN_NO = B.ALLOC_TRAN_NO "
    "WHERE U.AC_CODE = :AC_CODE AND T1.VOUCHER_DATE < :TO_TS AND T2.VOUCHER_DATE < :TO_TS "
    "ORDER BY B.ALLOC_TRAN_CODE, B.ALLOC_TRAN_NO, B.ALLOC_SERIAL_NO";

// PARTYMAS is joined from the left, so an account without a party record still gives its prefix
// and name. Column 0 is the code, which readParty already has, so it reads from column 1.
const char *const kPartySql =
    "SELECT M.AC_CODE, M.PREFIX, M.AC_NAME, P.CONTACT_PERSON, P.ADDRESS1, P.ADDRESS2, P.ADDRESS3, "
    "P.TELEPHONE1, P.TELEPHONE2, P.FACSIMILE, P.EMAIL FROM ACMASTER M "
    "LEFT JOIN PARTYMAS P ON P.AC_CODE = M.AC_CODE WHERE M.AC_CODE = :AC_CODE";

// Code tables held in memory while a statement is built, so that readRow can resolve the
// abbreviation, terms type and salesman of a line without three more joins in the ledger query.
struct Lookups {
    QHash<int, QString> abbrev;
    QHash<int, int> termsType;
    QHash<QString, QString> salesmanName;
};

Lookups loadLookups(DbTransaction &tr) {
    Lookups l;
    l.abbrev = tranAbbrevs(tr);
    {
        DbStatement st(tr, QStringLiteral("SELECT TERMSKEY, TERMSTYPE FROM TERMS"));
        st.execute();
        while (st.next()) l.termsType.insert(st.value(0).toInt(), st.value(1).toInt());
    }
    DbStatement st(tr, QStringLiteral("SELECT SALESMAN_CODE, SALESMAN_NAME FROM SALESMAN"));
    st.execute();
    while (st.next()) l.salesmanName.insert(text(st, 0), text(st, 1));
    return l;
}

// A row of an opening balance (TRAN_CODE 0) shows the abbreviation and number its reference carries.
template <class Row>
void takeOpeningReference(Row &r) {
    if (r.TRAN_CODE != 0)
        return;
    // A reference "INV 1024" gives the abbreviation INV and voucher number 1024. When the part
    // after the blank is not a number, the row keeps the voucher number it was read with.
    const OpeningReference ref = SplitOpeningReference(r.REF_DOC_NO);
    r.TRAN_ABBREV = ref.abbrev;
    if (ref.numberOk)
        r.VOUCHER_NO = ref.number;
    r.REF_DOC_NO.clear();
}

// Turns one result line into a row by column position. Both halves of the ledger query and the
// post-dated cheque query must therefore deliver the same 37 columns in the same order; a column
// added in one place shifts every index after it in all three.
StatementRow readRow(const DbStatement &st, const QString &acCode, const QString &acName, int tranType,
                     const Lookups &l) {
    StatementRow r;
    r.AC_CODE = acCode;
    r.AC_NAME = acName;
    r.TRANTYPE = tranType;
    r.TRAN_CODE = st.value(0).toInt();
    r.TRAN_NO = st.value(1).toLongLong();
    r.SERIAL_NO = st.value(2).toInt();
    r.VOUCHER_NO = st.value(3).toLongLong();
    r.VOUCHER_DATE = st.value(4).toDate();
    r.REF_DOC_NO = text(st, 5);
    r.REF_DOC_DATE = st.value(6).toDate();
    r.DOC_CR_REF = text(st, 7);
    r.CURRENCY_CODE = text(st, 8);
    // A missing rate counts as 1, so the amount in the row's currency is taken as the base amount
    // when it is converted.
    r.CONV_RATE = st.isNull(9) ? 1 : st.value(9).toDouble();
    r.FC_AMOUNT = st.value(10).toDouble();
    r.DR_CR = text(st, 11);
    r.DISC_FC_AMOUNT = st.value(12).toDouble();
    // The base amounts stand at the end of the column list, after the exchange-difference
    // reference. The cheque query has no base amounts of its own and works them out as currency
    // amount times rate.
    r.AMOUNT = st.value(35).toDouble();
    r.DISC_AMOUNT = st.value(36).toDouble();
    r.NARRATION = text(st, 13);
    r.DEPTCODE = text(st, 14);
    r.JOB_NO = text(st, 15);
    r.CHEQUE_NO = text(st, 16);
    r.CHEQUE_DATE = st.value(17).toDate();
    r.BANK = text(st, 18);
    r.FIN_YR_CODE = st.value(19).toInt();
    r.DUE_DATE = st.value(20).toDate();
    r.BAL_AMOUNT = st.value(21).toDouble();
    r.BAL_FC_AMOUNT = st.value(22).toDouble();
    r.TERMSTYPE = st.isNull(23) ? 0 : l.termsType.value(st.value(23).toInt());
    r.SALESMAN_NAME = l.salesmanName.value(text(st, 24));
    r.TRAN_TYPE = text(st, 25);
    r.LINE_1 = text(st, 26);
    // Receipts and payments show the cheque of their first line when it has one.
    if (!st.isNull(27)) {
        r.CHEQUE_NO = text(st, 27);
        // The number and bank are replaced together, but the date only when the first line has
        // one, so a date read from the entry itself is not lost.
        if (!st.isNull(28))
            r.CHEQUE_DATE = st.value(28).toDate();
        r.BANK = text(st, 29);
    }
    // Allocations refer to a line by this number. On the header side of a voucher it is 1 for an
    // opening balance and otherwise 1000 less the transaction code, so a receipt or payment of
    // code 3 has 997; on a detail line it is the line's own serial.
    r.UNALLOCSLNO = st.value(30).toLongLong();
    // The exchange-difference journal of an allocating line names the line.
    if (r.TRAN_CODE == 19 && text(st, 31) == QLatin1String("J") && !st.isNull(32)) {
        // Transaction code, number and serial of the allocating line, the same three parts that
        // itemKey joins, so applyAllocations can find that line among the rows.
        r.exchangeOf = {st.value(32).toInt(), st.value(33).toLongLong(), st.value(34).toLongLong()};
        r.exchangeDifference = true;
    }
    r.TRAN_ABBREV = l.abbrev.value(r.TRAN_CODE);
    // Has to follow the abbreviation lookup and the reading of the reference: for an opening item
    // it replaces the first with what it finds in the second, then clears the second.
    takeOpeningReference(r);
    return r;
}

// Runs the prepared ledger query for one account, with both days included. The rows are copied out
// completely, so the same statement can be run again for another account or range. The query has
// no ORDER BY, so a caller that needs an order must sort.
QList<StatementRow> readEntries(DbStatement &lines, const QString &acCode, const QString &acName,
                                const QDate &from, const QDate &to, const Lookups &lookups) {
    QList<StatementRow> rows;
    lines.setParam(QStringLiteral("AC_CODE"), acCode);
    lines.setParam(QStringLiteral("FROM_TS"), dayStart(from));
    lines.setParam(QStringLiteral("TO_TS"), dayStart(to.addDays(1)));
    lines.execute();
    while (lines.next()) rows.append(readRow(lines, acCode, acName, 0, lookups));
    return rows;
}

// The extra condition goes only into the header half of the union, because the detail half already
// leaves out code 0. With openings left out, a statement that carries a brought-forward row does
// not count the opening items twice.
QString entriesSql(bool withOpenings) {
    return QString::fromLatin1(kStatementSql)
        .arg(withOpenings ? QString() : QStringLiteral(" AND H.TRAN_CODE <> 0"));
}

// The account comes first because runBalances starts again from zero whenever the account changes.
// TRANTYPE comes before the date, so post-dated cheques (1) follow all ledger rows (0) of the
// account even when they are dated earlier.
bool readingLess(const StatementRow &a, const StatementRow &b) {
    // The brought-forward row has no date and comes first within its account.
    return std::tuple(a.AC_CODE, a.TRANTYPE, !a.broughtForward, a.VOUCHER_DATE, a.TRAN_CODE, a.VOUCHER_NO,
                      a.SERIAL_NO) < std::tuple(b.AC_CODE, b.TRANTYPE, !b.broughtForward, b.VOUCHER_DATE,
                                                b.TRAN_CODE, b.VOUCHER_NO, b.SERIAL_NO);
}

// The "Opening Balance B/F" row; in the "Multi-Currency" layout its own amount is the one in the chosen
// currency.
StatementRow broughtForwardRow(const QString &acCode, Currency opBal, const StatementOptions &o,
                               double inCurrency) {
    // Amounts are stored without a sign and the side goes into DR_CR: an opening of -250 becomes
    // 250 with "C". An opening of zero would count as a debit, but BuildStatement does not ask for
    // such a row.
    StatementRow r;
    r.broughtForward = true;
    r.AC_CODE = acCode;
    r.TRAN_CODE = 0;
    r.TRAN_NO = -1;
    r.SERIAL_NO = 1;
    r.UNALLOCSLNO = 1;
    r.CONV_RATE = 1;
    r.NARRATION = OpeningBalanceNarration;
    r.DR_CR = opBal >= Currency() ? QStringLiteral("D") : QStringLiteral("C");
    r.AMOUNT = r.FC_AMOUNT = std::abs(opBal.toDouble());
    r.CURRENCY_CODE = o.multiCurrency ? o.currency : o.baseCurrency;
    // DR_CR follows the base balance, and the balance in the chosen currency can lie on the other
    // side. Its signed value is therefore kept apart for convert, which takes the side from it and
    // not from DR_CR.
    if (o.multiCurrency) {
        r.FC_AMOUNT = std::abs(inCurrency);
        r.broughtForwardInCurrency = inCurrency;
    }
    return r;
}

// The separators keep different items apart: without them 1, 23, 4 and 12, 3, 4 would give the
// same key.
QString itemKey(int tranCode, qint64 tranNo, qint64 serial) {
    return QStringLiteral("%1/%2/%3").arg(tranCode).arg(tranNo).arg(serial);
}

bool isDebit(const StatementRow &r) {
    return r.DR_CR == QLatin1String("D");
}

// Converted amounts of the "Multi-Currency" layout. A row in the chosen currency stands at what is open of
// it in that currency (all of it in a full statement), another at its open base amount at the chosen rate;
// an exchange difference is base alone and has nothing in any other currency.
void convert(StatementRow &r, const StatementOptions &o) {
    // A rate of zero is taken as 1, since the base amounts below are divided by it. The same rule
    // stands in runBalances and broughtForwardInCurrency and must stay the same there, or the
    // opening and the rows would be converted differently.
    const double rate = o.rate == 0 ? 1 : o.rate;
    const bool other = r.CURRENCY_CODE != o.currency;
    const double sign = isDebit(r) ? 1 : -1;
    if (r.exchangeDifference && other) {
        r.mbillamount = r.mappliedamount = r.mbalanceamount = r.mbaldebit = r.mbalcredit = r.mbalance = 0;
        return;
    }
    // This amount is already in the chosen currency, so it must not go through the rate again. A
    // value of -80 gives a credit of 80, a debit of 0 and a balance of -80.
    if (r.broughtForward) {
        r.mbillamount = std::abs(r.broughtForwardInCurrency);
        r.mbaldebit = std::max(r.broughtForwardInCurrency, 0.0);
        r.mbalcredit = std::max(-r.broughtForwardInCurrency, 0.0);
        r.mbalance = r.broughtForwardInCurrency;
        return;
    }
    const double net = r.netfcamount();
    // An amount in another currency goes to base at its own rate and from there to the chosen
    // currency. With a net of 100 at rate 2 and a chosen rate of 4 the bill is 2 * 100 / 4 = 50;
    // if 40 of the 100 are still open, 30 are applied and 20 remain.
    r.mbillamount = other ? r.CONV_RATE * net / rate : net;
    r.mappliedamount = sign * (other ? r.CONV_RATE * (net - r.BAL_FC_AMOUNT) / rate : net - r.BAL_FC_AMOUNT);
    r.mbalanceamount = sign * (other ? r.BAL_FC_AMOUNT * r.CONV_RATE / rate : r.BAL_FC_AMOUNT);
    // Unlike the two amounts above, which use the stored open balance, this one uses the
    // allocations that applyAllocations found between rows of this statement. A full statement
    // applies none, so the whole net amount stands. runBalances later adds up these debits and
    // credits.
    const double side =
        other ? (r.netamount() - r.alloc_amount).toDouble() / rate : net - r.alloc_fc.toDouble();
    // The side follows DR_CR even when more was allocated than the row is worth; the amount is
    // then negative on its own side, which leaves the difference of debit and credit right.
    r.mbaldebit = isDebit(r) ? side : 0;
    r.mbalcredit = isDebit(r) ? 0 : side;
    r.mbalance = r.mbaldebit - r.mbalcredit;
}

}  // namespace

// ---- account list

QString StatementListAccount::GRPTYPE() const {
    // Types not listed here give "Others", while "N" has a text of its own.
    static const QHash<QString, QString> names = {{"R", "Debtor"}, {"P", "Creditor"}, {"A", "Asset"},
                                                  {"C", "Cash"},   {"B", "Bank"},     {"N", "N/A"}};
    return names.value(SUBGROUP_TYPE, QStringLiteral("Others"));
}

double StatementListAccount::ACURBAL() const {
    return std::abs(BALANCE);
}

// A balance of exactly zero has no side and gives an empty text, unlike the running balance of a
// statement, which shows "D" for zero.
QString StatementListAccount::ACURDR_CR() const {
    return BALANCE < 0 ? QStringLiteral("C") : BALANCE > 0 ? QStringLiteral("D") : QString();
}

// A limit that is missing, zero or negative means that no limit applies. The balance is compared
// without its sign, so a credit balance can exceed the limit too; with a limit of 1000 a balance
// of exactly 1000 does not.
bool StatementListAccount::OverCreditLimit() const {
    const double limit = CLIMIT.isNull() ? 0 : CLIMIT.toDouble();
    return limit > 0 && ACURBAL() > limit;
}

// Lists the accounts of one type with balance, unposted cheques and salesman. The balance adds the
// opening and current amounts of the given year, and for balance-sheet accounts those of all years
// with a lower code. The day passed in limits only the post-dated cheques, not this balance.
QList<StatementListAccount> LoadStatementAccounts(DbTransaction &tr, const FinYearContext &year,
                                                  const QString &acType, AccountOrder order,
                                                  const QDate &asOn) {
    const QHash<QString, QString> salesmen = firstSalesmen(tr);
    QHash<QString, double> pdc;
    {
        // Summed once for all accounts and looked up by code below, instead of one query per
        // account. Debits count positive and credits negative; an account without such cheques is
        // missing from the hash and gets 0.
        DbStatement st(tr,
                       QStringLiteral("SELECT D.AC_CODE, SUM(IIF(D.DR_CR = 'D', 1, -1) * D.AMOUNT) "
                                      "FROM PDDET D JOIN PDHEAD H ON H.TRAN_CODE = D.TRAN_CODE "
                                      "AND H.TRAN_NO = D.TRAN_NO WHERE H.TRAN_STATUS = 'A' "
                                      "AND D.POSTED = 'N' AND H.VOUCHER_DATE < :UPTO GROUP BY D.AC_CODE"));
        st.setParam(QStringLiteral("UPTO"), dayStart(asOn.addDays(1)));
        st.execute();
        while (st.next()) pdc.insert(text(st, 0), st.value(1).toDouble());
    }
    DbStatement st(
        tr, QStringLiteral(
                "SELECT M.AC_CODE, M.AC_NAME, M.BILL_ALLOCATION, G3.L3_NAME, G3.SUBGROUP_TYPE, P.EMAIL, "
                "P.CONTACT_PERSON, P.CLIMIT, P.CR_PERIOD, P.TAGS, "
                "(SELECT SUM(COALESCE(B.OP_AMOUNT, 0) + COALESCE(B.CUR_AMOUNT, 0)) FROM ACBALANCE B "
                "WHERE B.AC_CODE = M.AC_CODE AND (B.FIN_YR_CODE = :FIN_YR_CODE OR "
                "(G1.PL_BS = 'B' AND B.FIN_YR_CODE < :FIN_YR_CODE))) "
                "FROM ACMASTER M JOIN ACLEVEL3 G3 ON G3.L3_CODE = M.PARENT_CODE "
                "LEFT JOIN ACLEVEL2 G2 ON G2.L2_CODE = G3.PARENT_CODE "
                "LEFT JOIN ACLEVE1 G1 ON G1.L1_CODE = G2.PARENT_CODE "
                "LEFT JOIN PARTYMAS P ON P.AC_CODE = M.AC_CODE WHERE ") +
                typeCondition(acType) + QStringLiteral(" ORDER BY ") +
                orderSql(order, QStringLiteral("M.AC_CODE"), QStringLiteral("M.AC_NAME")));
    st.setParam(QStringLiteral("FIN_YR_CODE"), year.finYrCode);
    // The condition for "G" has no such parameter, so binding it without this test would name a
    // parameter the statement does not contain.
    if (st.hasParam(QStringLiteral("SUBGROUP_TYPE")))
        st.setParam(QStringLiteral("SUBGROUP_TYPE"), acType);
    st.execute();
    QList<StatementListAccount> out;
    while (st.next()) {
        StatementListAccount a;
        a.AC_CODE = text(st, 0);
        a.AC_NAME = text(st, 1);
        a.BILL_ALLOCATION = text(st, 2);
        a.L3_NAME = text(st, 3);
        a.SUBGROUP_TYPE = text(st, 4);
        a.EMAIL = text(st, 5);
        a.CONTACT_PERSON = text(st, 6);
        a.CLIMIT = st.value(7);
        a.CR_PERIOD = st.value(8);
        a.TAGS = st.value(9);
        // An account without balance rows gives a null sum, which reads as 0.
        a.BALANCE = st.value(10).toDouble();
        a.PDCAMOUNT = pdc.value(a.AC_CODE);
        a.SALESMAN_NAME = salesmen.value(a.AC_CODE.trimmed());
        out.append(a);
    }
    return out;
}

// The threshold s widens zero to a band, and its edges belong to Zero. With s = 0.5 a balance of
// 0.5 passes Zero but not Debit, and 0.51 passes Debit; the two sides and Zero therefore never
// overlap as long as s is not negative.
bool PassesBalanceFilter(double balance, BalanceFilter filter, double s) {
    switch (filter) {
        case BalanceFilter::Debit:
            return balance > s;
        case BalanceFilter::Credit:
            return balance < -s;
        case BalanceFilter::DebitOrCredit:
            return balance < -s || balance > s;
        case BalanceFilter::Zero:
            return balance >= -s && balance <= s;
        default:
            return true;
    }
}

// Replaces the whole content of TMPCUST, so one transaction can work with one selection at a time.
// A code given twice leaves a single row; two rows would double that account's items in the joins.
// An empty list empties the table, and the queries that join it then return nothing.
void FillSelectedAccounts(DbTransaction &tr, const QStringList &codes) {
    DbStatement clear(tr, QStringLiteral("DELETE FROM TMPCUST"));
    clear.execute();
    DbStatement ins(tr, QStringLiteral("UPDATE OR INSERT INTO TMPCUST (AC_CODE) VALUES (:AC_CODE) "
                                       "MATCHING (AC_CODE)"));
    for (const QString &code : codes) {
        ins.setParam(QStringLiteral("AC_CODE"), code);
        ins.execute();
    }
}

// Splits at the first blank. "INV 1024" gives INV and 1024, "INV" gives only the abbreviation, and
// "INV 10A" gives INV without a number, because the rest must consist of digits.
OpeningReference SplitOpeningReference(const QString &refDocNo) {
    OpeningReference r;
    const int blank = refDocNo.indexOf(QLatin1Char(' '));
    r.abbrev = blank < 0 ? refDocNo : refDocNo.left(blank);
    if (blank >= 0) {
        const QString rest = refDocNo.mid(blank + 1);
        // Digits alone are not enough: a number too long for 64 bits makes toLongLong report
        // failure through numberOk, and the caller then leaves its voucher number alone.
        if (!rest.isEmpty() && IsAllDigits(rest))
            r.number = rest.toLongLong(&r.numberOk);
    }
    return r;
}

// ---- buckets

int AgeingBuckets::bucketOf(qint64 days) const {
    // Each limit belongs to the bucket it closes. With limits 30, 60, 90 and 120, day 30 falls in
    // bucket 0, day 31 in bucket 1 and day 121 in bucket 4. Negative days, from a date after the
    // reporting day, fall in bucket 0. The limits must ascend, as the first match wins.
    const int inner = sevenColumns ? 6 : 4;
    for (int k = 0; k < inner; ++k)
        if (days <= limits[k])
            return k;
    return inner;
}

// One caption per bucket, in the order of bucketOf. Limits of 30, 60, 90 and 120 give "0  - 30",
// "31 - 60", "61 - 90", "91 - 120" and "Above 120"; the lower figure is the previous limit plus
// one, as the limits are inclusive.
QStringList AgeingBuckets::captions() const {
    QStringList out{QStringLiteral("0  - ") + QString::number(limits[0])};
    const int inner = sevenColumns ? 6 : 4;
    for (int k = 1; k < inner; ++k)
        out << QString::number(limits[k - 1] + 1) + QStringLiteral(" - ") + QString::number(limits[k]);
    out << QStringLiteral("Above ") + QString::number(limits[inner - 1]);
    return out;
}

AgeingBuckets RescaledBuckets(int b1, bool sevenColumns) {
    AgeingBuckets b;
    b.sevenColumns = sevenColumns;
    // Spaces the limits evenly: a first limit of 15 gives 15, 30, 45, 60, 75 and 90. All six are
    // set in either layout; with five columns only the first four are used.
    for (int k = 0; k < 6; ++k) b.limits[k] = b1 * (k + 1);
    return b;
}

// ---- statements

Currency StatementRow::netamount() const {
    // Base amount after discount. The subtraction is done in double and then brought into
    // Currency, so that sums and comparisons with allocations work on Currency values.
    return Currency::fromDouble(AMOUNT - DISC_AMOUNT);
}

// The pointer leads into the parties list, so it must not be kept across an append to that list.
// Null means the account is not on the statement, which BuildStatement uses to recognise a code it
// has already handled.
const StatementParty *StatementResult::party(const QString &acCode) const {
    for (const StatementParty &p : parties)
        if (p.AC_CODE == acCode)
            return &p;
    return nullptr;
}

namespace {

// The party's name, contact and address from its row.
void readParty(DbStatement &party, const QString &code, StatementParty &p) {
    // Set before the query, so that a code without an account still gives a party under that code,
    // with the other fields left as they were.
    p.AC_CODE = code;
    party.setParam(QStringLiteral("AC_CODE"), code);
    party.execute();
    if (party.next()) {
        p.PREFIX = text(party, 1);
        p.AC_NAME = text(party, 2);
        p.CONTACT_PERSON = text(party, 3);
        p.ADDRESS1 = text(party, 4);
        p.ADDRESS2 = text(party, 5);
        p.ADDRESS3 = text(party, 6);
        p.TELEPHONE1 = text(party, 7);
        p.TELEPHONE2 = text(party, 8);
        p.FACSIMILE = text(party, 9);
        p.EMAIL = text(party, 10);
    }
}

// The allocations between the rows: both sides must be on this statement; an allocation against a row
// outside it stays open. Each row takes off the base amount and its own currency's: the allocating line
// its applied amount, the item settled the same where the two share a currency, else the base amount at
// its own rate.
void applyAllocations(DbStatement &allocs, const QString &code, const QDateTime &toTs,
                      QList<StatementRow> &rows) {
    // Maps an item's key to its position, so the list must not grow, shrink or be reordered while
    // the map is in use. Post-dated cheques are left out: they are not in the ledger, and an entry
    // of theirs could take the place of a ledger row with the same key.
    QHash<QString, int> byKey;
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].TRANTYPE == 0)
            byKey.insert(itemKey(rows[i].TRAN_CODE, rows[i].TRAN_NO, rows[i].UNALLOCSLNO), i);
    allocs.setParam(QStringLiteral("AC_CODE"), code);
    allocs.setParam(QStringLiteral("TO_TS"), toTs);
    allocs.execute();
    while (allocs.next()) {
        const auto by = byKey.constFind(
            itemKey(allocs.value(0).toInt(), allocs.value(1).toLongLong(), allocs.value(2).toLongLong()));
        const auto item = byKey.constFind(
            itemKey(allocs.value(3).toInt(), allocs.value(4).toLongLong(), allocs.value(5).toLongLong()));
        // The rows belong to a single account, so an allocation between two accounts is passed
        // over as well, even when the accounts are merged into one statement later.
        if (by == byKey.cend() || item == byKey.cend())
            continue;
        const Currency appl = Currency::fromDouble(allocs.value(6).toDouble());
        const Currency applFc = Currency::fromDouble(allocs.value(7).toDouble());
        StatementRow &allocating = rows[*by], &settled = rows[*item];
        allocating.alloc_amount += appl;
        allocating.alloc_fc += applFc;
        settled.alloc_amount += appl;
        // Applied 100 in base to an item in another currency with rate 4 takes 100 / 4 = 25 off in
        // the item's currency. A rate of zero or below cannot be divided by, so the base amount is
        // used as it is.
        settled.alloc_fc +=
            settled.CURRENCY_CODE == allocating.CURRENCY_CODE
                ? applFc
                : Currency::fromDouble(settled.CONV_RATE > 0 ? appl.toDouble() / settled.CONV_RATE
                                                             : appl.toDouble());
    }
    // An allocating line's exchange difference is part of its settlement: what the items it settled
    // exceed its share by is taken back onto it, and its journal's entry on the account is settled with
    // it. The journal's entry stands on the line's side for a positive difference.
    for (StatementRow &journal : rows) {
        // This pass must come after all allocations are added up, because it corrects their totals
        // on the allocating line.
        if (!journal.exchangeDifference)
            continue;
        const auto line =
            byKey.constFind(itemKey(std::get<0>(journal.exchangeOf), std::get<1>(journal.exchangeOf),
                                    std::get<2>(journal.exchangeOf)));
        if (line == byKey.cend())
            continue;
        StatementRow &l = rows[*line];
        const Currency amount = journal.netamount();
        // A debit line of 100 that settled items worth 105 has a debit journal of 5: 105 - 5 =
        // 100, and the line is closed. If the items were worth 95, the journal stands on the
        // credit side and 95 + 5 = 100 closes it too.
        l.alloc_amount -= journal.DR_CR == l.DR_CR ? amount : -amount;
        journal.alloc_amount += amount;
        journal.alloc_fc += Currency::fromDouble(journal.netfcamount());
    }
}

// Running balances of each account, the closing of each returned; settled rows (open amount below the
// threshold) are dropped.
QHash<QString, Currency> runBalances(const StatementOptions &o, StatementResult &res,
                                     QHash<QString, double> &closingInCurrency) {
    // Expects the rows sorted by account with the brought-forward row first, and in the
    // multi-currency layout already converted, because the running sums follow the order of the
    // list.
    const Currency threshold = Currency::fromDouble(o.suppress);
    const double rate = o.rate == 0 ? 1 : o.rate;
    QHash<QString, Currency> closing;
    QList<StatementRow> kept;
    QString account;
    Currency running;
    double runningInCurrency = 0;
    for (StatementRow &r : res.rows) {
        if (r.AC_CODE != account) {
            account = r.AC_CODE;
            running = Currency();
            runningInCurrency = 0;
        }
        const Currency open = r.netamount() - r.alloc_amount;
        const bool debit = isDebit(r);
        // An over-allocated row changes sides. A debit of 100 with 120 allocated is open at -20
        // and shows as a credit of 20, so these two fields are never negative and their difference
        // still equals what the row adds to the balance.
        r.baldebit = r.balcredit = Currency();
        if (open >= Currency())
            (debit ? r.baldebit : r.balcredit) = open;
        else
            (debit ? r.balcredit : r.baldebit) = -open;
        running += debit ? open : -open;
        // Only the displayed value is rounded. The running sum keeps its precision, so rounding
        // differences do not build up from row to row.
        const double rounded = RoundN(running.toDouble(), o.baseDecimals);
        r.balance = Currency::fromDouble(std::abs(rounded));
        r.baldr_cr = rounded < 0 ? QStringLiteral("C") : QStringLiteral("D");
        if (o.multiCurrency) {
            // The running balance in the chosen currency, its side beside it.
            runningInCurrency += r.mbaldebit - r.mbalcredit;
            const double inCurrency = RoundN(runningInCurrency, 6);
            // Replaces the row's own converted balance, set by convert, with the running one. The
            // side shown is replaced with it, since the balance can be a debit in base and a
            // credit in the chosen currency.
            r.mbalance = std::abs(inCurrency);
            r.baldr_cr = inCurrency < 0 ? QStringLiteral("C") : QStringLiteral("D");
            closingInCurrency[account] = inCurrency;
        } else {
            r.mbalance = r.balance.toDouble() / rate;
        }
        // Recorded before rows are dropped below, so the closing balance includes the small and
        // settled rows that are not printed.
        closing[account] = running;
        Currency diff = r.baldebit - r.balcredit;
        if (diff < Currency())
            diff = -diff;
        // A row open at zero is dropped whatever the threshold is. With a threshold of 1, a row
        // open at 0.50 is dropped and one open at exactly 1 stays. The test uses base amounts in
        // the multi-currency layout as well.
        if (diff == Currency() || diff < threshold)
            continue;
        if (r.TRANTYPE == 1 && isPartyType(o.acType))
            r.NARRATION += QStringLiteral(" Chq: ") + r.BANK + QStringLiteral("  ") + r.CHEQUE_NO +
                           QStringLiteral("  ") + r.CHEQUE_DATE.toString(QtShortDateFormat());
        kept.append(r);
    }
    res.rows = kept;
    return closing;
}

// Closing balance and ageing of the open amounts on each party row (in the chosen currency for the
// multi-currency layout, as its balances); merged, every row counts for each.
void ageParties(const StatementOptions &o, const QStringList &codes, const QHash<QString, Currency> &closing,
                const QHash<QString, double> &closingInCurrency, StatementResult &res) {
    // Runs after runBalances, so only the rows that were kept are aged. The buckets can therefore
    // add up to slightly less or more than the closing balance, by the amounts of the dropped
    // rows.
    for (StatementParty &p : res.parties) {
        // In a merged statement every row was moved to the first code, so the closing balances are
        // stored under that code alone.
        const QString &of = o.merge ? codes.value(0) : p.AC_CODE;
        p.amount = closing.value(of);
        p.amountInCurrency = closingInCurrency.value(of);
        for (Currency &a : p.ag) a = Currency();
        for (const StatementRow &r : res.rows) {
            if (!o.merge && r.AC_CODE != p.AC_CODE)
                continue;
            const Currency amount =
                o.multiCurrency ? Currency::fromDouble(r.mbaldebit - r.mbalcredit) : r.baldebit - r.balcredit;
            // The brought-forward row has no date to age from and goes into the last bucket. The
            // index is held at 4 because five amounts are used here; with seven columns set, the
            // buckets from 4 upward fall together in the last one.
            const int k = r.broughtForward || !r.VOUCHER_DATE.isValid()
                              ? 4
                              : std::min(o.buckets.bucketOf(r.VOUCHER_DATE.daysTo(o.to)), 4);
            p.ag[k] += amount;
        }
    }
}

// The "Opening Balance B/F" row in the chosen currency: the base brought-forward at the chosen rate, with
// the rows before the statement's first day that the layout shows otherwise put right: one in the chosen
// currency at its own amount, an exchange difference of another currency at nothing. So the opening is
// what those rows add up to on a statement from further back. A profit-and-loss account brings forward
// only its rows of the open year.
double broughtForwardInCurrency(DbTransaction &tr, DbStatement &lines, const QString &code,
                                const FinYearContext &year, Currency opBal, const StatementOptions &o,
                                const Lookups &lookups) {
    const double rate = o.rate == 0 ? 1 : o.rate;
    // First the whole base opening at the chosen rate; the loop below then corrects only the rows
    // that deviate. With a rate of 4, an opening of 1000 starts at 250.
    double v = opBal.toDouble() / rate;
    DbStatement nature(tr, QStringLiteral("SELECT G1.PL_BS FROM ACMASTER M "
                                          "JOIN ACLEVEL3 G3 ON G3.L3_CODE = M.PARENT_CODE "
                                          "JOIN ACLEVEL2 G2 ON G2.L2_CODE = G3.PARENT_CODE "
                                          "JOIN ACLEVE1 G1 ON G1.L1_CODE = G2.PARENT_CODE "
                                          "WHERE M.AC_CODE = :AC_CODE"));
    nature.setParam(QStringLiteral("AC_CODE"), code);
    nature.execute();
    // An account whose group chain cannot be followed gives no row here and is treated as a
    // balance-sheet account, which looks back over all years.
    const bool profitLoss = nature.next() && nature.value(0).toString() == QLatin1String("P");
    nature.close();
    const QDate first = profitLoss ? year.startDate : QDate(1900, 1, 1);
    // When the statement begins on the first day that counts, no earlier rows exist to correct,
    // and the end of the range would lie before its start.
    if (!first.isValid() || first >= o.from)
        return v;
    // Uses the ledger statement of BuildStatement again, whose rows for this account have already
    // been copied out. That statement leaves opening items out, so those stay at their base amount
    // divided by the chosen rate.
    for (const StatementRow &r : readEntries(lines, code, QString(), first, o.from.addDays(-1), lookups)) {
        const double sign = isDebit(r) ? 1 : -1;
        // Exchanges the converted base amount for the row's own. A debit of 50 in the chosen
        // currency with a base of 210 was counted at 210 / 4 = 52.5, so v changes by 50 - 52.5 =
        // -2.5.
        if (r.CURRENCY_CODE == o.currency)
            v += sign * (r.netfcamount() - r.netamount().toDouble() / rate);
        else if (r.exchangeDifference)
            v -= sign * r.netamount().toDouble() / rate;
    }
    return v;
}

}  // namespace

// A full statement lists the entries of its period after a brought-forward row and applies no
// allocations. The other kind reads everything from 1900 on, takes off allocations and keeps what
// is still open. The parties come in the order of the codes given, the rows sorted by account.
StatementResult BuildStatement(DbTransaction &tr, const FinYearContext &year, const QStringList &codes,
                               const StatementOptions &o) {
    StatementResult res;
    const bool full = o.kind == StatementKind::Full;
    const DefaultAccounts defaults = LoadDefaultAccounts(tr);
    const Lookups lookups = loadLookups(tr);
    const QHash<QString, QString> salesmen = firstSalesmen(tr);
    // An item can stay open for any length of time, so a statement of open items has no first day
    // of its own and ignores the one in the options.
    const QDate from = full ? o.from : QDate(1900, 1, 1);
    const QDateTime toTs = dayStart(o.to.addDays(1));

    // Prepared once here and run again for each account with new parameters.
    DbStatement party(tr, QString::fromLatin1(kPartySql));
    DbStatement lines(tr, entriesSql(!full));
    const bool withPdc = !o.hidePdc && isPartyType(o.acType);
    std::unique_ptr<DbStatement> pdc;
    if (withPdc)
        pdc = std::make_unique<DbStatement>(tr, QString::fromLatin1(kStatementPdcSql));
    std::unique_ptr<DbStatement> allocs;
    if (!full)
        allocs = std::make_unique<DbStatement>(tr, QString::fromLatin1(kStatementAllocSql));

    Currency mergedOpening;
    double mergedInCurrency = 0;
    bool anyOpening = false;
    for (const QString &code : codes) {
        // A code given twice is handled once; otherwise its rows would be listed and added up
        // twice.
        if (res.party(code))
            continue;
        StatementParty p;
        readParty(party, code, p);
        party.close();
        p.SALESMAN_NAME = salesmen.value(code.trimmed());
        res.parties.append(p);

        QList<StatementRow> rows = readEntries(lines, code, p.AC_NAME, from, o.to, lookups);
        if (pdc) {
            pdc->setParam(QStringLiteral("AC_CODE"), code);
            pdc->setParam(QStringLiteral("FROM_D"), from);
            pdc->setParam(QStringLiteral("TO_D"), o.to);
            pdc->execute();
            while (pdc->next()) rows.append(readRow(*pdc, code, p.AC_NAME, 1, lookups));
        }
        // Must happen while the list still holds this account alone and before any sorting,
        // because the allocations are matched by position in it.
        if (allocs)
            applyAllocations(*allocs, code, toTs, rows);
        if (full) {
            const Currency opBal =
                Currency::fromDouble(OpeningBalances(tr, year, defaults, o.from, {}, code).value(code));
            // Only the multi-currency layout needs the second amount, which costs another pass
            // through the account's earlier entries.
            const double inCurrency =
                o.multiCurrency ? broughtForwardInCurrency(tr, lines, code, year, opBal, o, lookups) : 0;
            // Merged accounts share one opening, so the amounts are collected and the row is added
            // after the loop.
            if (o.merge) {
                mergedOpening += opBal;
                mergedInCurrency += inCurrency;
                anyOpening = anyOpening || opBal != Currency();
            } else if (opBal != Currency()) {
                rows.append(broughtForwardRow(code, opBal, o, inCurrency));
            }
        }
        res.rows.append(rows);
    }
    if (o.merge) {
        // One statement: every row under the first account, one combined brought-forward row.
        const QString first = codes.value(0);
        // Done before sorting, so that the rows of all accounts mix by date and runBalances sees
        // one account with one running balance. AC_NAME still tells which account a row came from.
        for (StatementRow &r : res.rows) r.AC_CODE = first;
        // Openings that cancel out, such as 300 and -300, leave no row.
        if (anyOpening && mergedOpening != Currency()) {
            res.rows.append(broughtForwardRow(first, mergedOpening, o, mergedInCurrency));
        }
    }
    // The order is needed by runBalances, which adds up row after row. Rows that compare equal
    // keep the order they were read in.
    std::stable_sort(res.rows.begin(), res.rows.end(), readingLess);
    if (o.multiCurrency) {
        // After the allocations, whose totals it reads, and before runBalances, which adds up the
        // converted amounts.
        for (StatementRow &r : res.rows) convert(r, o);
        // Filtering before the balances are run makes them count the remaining rows alone. The
        // brought-forward row carries the chosen currency in this layout, so it stays.
        if (o.filterByCurrency)
            res.rows.erase(
                std::remove_if(res.rows.begin(), res.rows.end(),
                               [&o](const StatementRow &r) { return r.CURRENCY_CODE != o.currency; }),
                res.rows.end());
    }

    QHash<QString, double> closingInCurrency;
    const QHash<QString, Currency> closing = runBalances(o, res, closingInCurrency);
    ageParties(o, codes, closing, closingInCurrency, res);
    return res;
}

// Plain ledger rows of one account: no post-dated cheques, no allocations and no running balances,
// so the allocated amounts and balance fields are not worked out. An unknown code gives an empty
// name.
QList<StatementRow> LoadAccountEntries(DbTransaction &tr, const QString &acCode, const QDate &from,
                                       const QDate &to, bool withOpenings) {
    const Lookups lookups = loadLookups(tr);
    DbStatement name(tr, QStringLiteral("SELECT AC_NAME FROM ACMASTER WHERE AC_CODE = :AC_CODE"));
    name.setParam(QStringLiteral("AC_CODE"), acCode);
    name.execute();
    const QString acName = name.next() ? text(name, 0) : QString();
    name.close();
    DbStatement lines(tr, entriesSql(withOpenings));
    QList<StatementRow> rows = readEntries(lines, acCode, acName, from, to, lookups);
    std::stable_sort(rows.begin(), rows.end(), readingLess);
    return rows;
}

// ---- ageing as on any date

namespace {

// Gives the date an item is aged by. Where ageing is by due date, a voucher without one falls back
// to its voucher date, so it is neither lost nor left without an age.
QString refDate(const QString &alias, bool byDueDate) {
    return byDueDate ? QStringLiteral("COALESCE(%1.DUE_DATE, %1.VOUCHER_DATE)").arg(alias)
                     : alias + QStringLiteral(".VOUCHER_DATE");
}

// Every open item of the accounts in TMPCUST rebuilt as on :TO_DATE: its full amount, what it applied to
// other items and what was applied to it by allocations whose two documents are active and dated (by the
// reference date) up to the day. The stored open balances are not used.
QString itemsSql(bool byDueDate) {
    // The same rule is applied to the item's own voucher and to the vouchers on either end of an
    // allocation, so an allocation counts from the day its documents count.
    const QString h = refDate(QStringLiteral("H"), byDueDate), x = refDate(QStringLiteral("XH"), byDueDate),
                  a = refDate(QStringLiteral("AH"), byDueDate);
    // Debits are positive throughout. An invoice of 100 with a receipt of 60 applied has 100 +
    // (-60) - 0 = 40 open; the receipt itself has -60 + 0 - (-60) = 0. Exchange journals are not
    // listed as items, since EXCH_DIFF already puts the difference on the line it belongs to.
    return QStringLiteral(
               "WITH I AS (SELECT U.AC_CODE, U.TRAN_CODE, H.VOUCHER_NO, H.VOUCHER_DATE, H.REF_DOC_NO, "
               "DATEDIFF(DAY FROM CAST(%1 AS DATE) TO CAST(:TO_DATE AS DATE)) AS AGE, "
               "IIF(U.DR_CR = 'D', 1, -1) * COALESCE(U.AMOUNT, 0) AS FULL_AMOUNT, "
               "COALESCE((SELECT SUM(B.APPL_AMOUNT * IIF(X.DR_CR = 'D', 1, -1)) FROM BILLALLO B "
               "JOIN UNALLOC X ON X.TRAN_CODE = B.TRAN_CODE AND X.TRAN_NO = B.TRAN_NO "
               "AND X.SERIAL_NO = B.SERIAL_NO "
               "JOIN TMPCUST T2 ON T2.AC_CODE = X.AC_CODE "
               "JOIN TRANHEAD XH ON XH.TRAN_CODE = B.TRAN_CODE AND XH.TRAN_NO = B.TRAN_NO "
               "WHERE B.ALLOC_TRAN_CODE = U.TRAN_CODE AND B.ALLOC_TRAN_NO = U.TRAN_NO "
               "AND B.ALLOC_SERIAL_NO = U.SERIAL_NO AND XH.TRAN_STATUS IS DISTINCT FROM 'C' "
               "AND %2 < :UPTO), 0) AS APPL_AMOUNT, "
               "IIF(U.DR_CR = 'D', 1, -1) * COALESCE((SELECT SUM(B.APPL_AMOUNT) FROM BILLALLO B "
               "JOIN TRANHEAD AH ON AH.TRAN_CODE = B.ALLOC_TRAN_CODE AND AH.TRAN_NO = B.ALLOC_TRAN_NO "
               "WHERE B.TRAN_CODE = U.TRAN_CODE AND B.TRAN_NO = U.TRAN_NO AND B.SERIAL_NO = U.SERIAL_NO "
               "AND AH.TRAN_STATUS IS DISTINCT FROM 'C' AND %3 < :UPTO), 0) AS APPL_AMOUNT2, "
               "IIF(U.DR_CR = 'D', 1, -1) * COALESCE((SELECT E.AMOUNT FROM EXCH_DIFF E "
               "WHERE E.TRAN_CODE = U.TRAN_CODE AND E.TRAN_NO = U.TRAN_NO AND E.SERIAL_NO = U.SERIAL_NO), 0) "
               "AS EXCH_AMOUNT "
               "FROM TMPCUST T JOIN UNALLOC U ON U.AC_CODE = T.AC_CODE "
               "JOIN TRANHEAD H ON H.TRAN_CODE = U.TRAN_CODE AND H.TRAN_NO = U.TRAN_NO "
               "WHERE H.TRAN_STATUS IS DISTINCT FROM 'C' AND %1 < :UPTO "
               "AND (H.TRAN_CODE <> 19 OR H.MODULECODE IS DISTINCT FROM 'J' OR H.OP_TRAN_CODE IS NULL)), "
               "J AS (SELECT I.*, ROUND(FULL_AMOUNT + APPL_AMOUNT - APPL_AMOUNT2 + EXCH_AMOUNT, 4) AS BAL "
               "FROM I) ")
        .arg(h, x, a);
}

// With a count of 5 this gives four closed ranges and "J.AGE > :PERIOD4". The ranges start one day
// after the previous limit, so an item is counted in one column, just as in bucketOf. Ages below 0
// do not occur, because itemsSql takes only items dated up to the day.
QString bucketColumns(int count) {
    QString s;
    const int inner = count - 1;
    for (int k = 1; k <= inner; ++k) {
        const QString lower = k == 1 ? QStringLiteral("0") : QStringLiteral(":PERIOD%1 + 1").arg(k - 1);
        s += QStringLiteral(", SUM(IIF(J.AGE BETWEEN %1 AND :PERIOD%2, J.BAL, 0))").arg(lower).arg(k);
    }
    s += QStringLiteral(", SUM(IIF(J.AGE > :PERIOD%1, J.BAL, 0))").arg(inner);
    return s;
}

void bindAgeing(DbStatement &st, const AgeingAsOnOptions &o) {
    st.setParam(QStringLiteral("TO_DATE"), o.asOn);
    // TO_DATE is the day ages are counted to, while UPTO is the start of the next day and cuts off
    // later documents; both must come from the same day.
    st.setParam(QStringLiteral("UPTO"), dayStart(o.asOn.addDays(1)));
    for (int k = 1; k <= 6; ++k) {
        const QString name = QStringLiteral("PERIOD%1").arg(k);
        // The five-column text contains only PERIOD1 to PERIOD4, so the last two are bound only
        // where they occur.
        if (st.hasParam(name))
            st.setParam(name, o.buckets.limits[k - 1]);
    }
}

}  // namespace

// The result has code, name and total, then one column per bucket; AgeingSummaryAsOn reads them by
// these positions. Settled items are left out before grouping, so an account with nothing open
// gives no line.
QString AgeingSummarySql(const AgeingAsOnOptions &o) {
    return itemsSql(o.byDueDate) + QStringLiteral("SELECT J.AC_CODE, M.AC_NAME, SUM(J.BAL)") +
           bucketColumns(o.buckets.count()) +
           QStringLiteral(
               " FROM J JOIN ACMASTER M ON M.AC_CODE = J.AC_CODE WHERE J.BAL <> 0 "
               "GROUP BY M.AC_NAME, J.AC_CODE ORDER BY ") +
           orderSql(o.order, QStringLiteral("J.AC_CODE"), QStringLiteral("M.AC_NAME"));
}

// TMPCUST must already hold the accounts; this function does not fill it.
QList<AgeingSummaryRow> AgeingSummaryAsOn(DbTransaction &tr, const AgeingAsOnOptions &o) {
    DbStatement st(tr, AgeingSummarySql(o));
    bindAgeing(st, o);
    st.execute();
    QList<AgeingSummaryRow> out;
    const int n = o.buckets.count();
    while (st.next()) {
        AgeingSummaryRow r;
        r.AC_CODE = text(st, 0);
        r.AC_NAME = text(st, 1);
        r.BAL_AMOUNT = st.value(2).toDouble();
        for (int k = 0; k < n; ++k) r.period[k] = st.value(3 + k).toDouble();
        // Compared without the sign, so small credit balances are dropped as well. A total equal
        // to the threshold stays.
        if (std::abs(r.BAL_AMOUNT) >= o.suppress)
            out.append(r);
    }
    return out;
}

QList<AgeingDetailRow> AgeingDetailAsOn(DbTransaction &tr, const AgeingAsOnOptions &o) {
    // The details have five columns whatever layout was chosen. The limits are not changed, so
    // with seven-column limits everything above the fourth one falls in the last column.
    AgeingAsOnOptions five = o;
    five.buckets.sevenColumns = false;
    QString buckets;
    for (int k = 1; k <= 4; ++k) {
        const QString lower = k == 1 ? QStringLiteral("0") : QStringLiteral(":PERIOD%1 + 1").arg(k - 1);
        // Without SUM, since a line here is one item: its open amount stands in one of the five
        // columns and the others hold 0.
        buckets += QStringLiteral(", IIF(J.AGE BETWEEN %1 AND :PERIOD%2, J.BAL, 0)").arg(lower).arg(k);
    }
    buckets += QStringLiteral(", IIF(J.AGE > :PERIOD4, J.BAL, 0)");
    DbStatement st(tr, itemsSql(o.byDueDate) +
                           QStringLiteral("SELECT J.AC_CODE, M.AC_NAME, CAST(J.VOUCHER_DATE AS DATE), "
                                          "C.TRAN_ABBREV, J.VOUCHER_NO, J.REF_DOC_NO, J.AGE, J.FULL_AMOUNT, "
                                          "J.APPL_AMOUNT, J.APPL_AMOUNT2, J.BAL, P.CLIMIT, P.CR_PERIOD") +
                           buckets +
                           QStringLiteral(" FROM J JOIN ACMASTER M ON M.AC_CODE = J.AC_CODE "
                                          "LEFT JOIN TRANCTRL C ON C.TRAN_CODE = J.TRAN_CODE "
                                          "LEFT JOIN PARTYMAS P ON P.AC_CODE = J.AC_CODE WHERE J.BAL <> 0 "
                                          "ORDER BY ") +
                           orderSql(o.order, QStringLiteral("J.AC_CODE"), QStringLiteral("M.AC_NAME")) +
                           QStringLiteral(", J.VOUCHER_DATE, C.TRAN_ABBREV, J.VOUCHER_NO"));
    bindAgeing(st, five);
    st.execute();
    QList<AgeingDetailRow> out;
    while (st.next()) {
        AgeingDetailRow r;
        r.AC_CODE = text(st, 0);
        r.AC_NAME = text(st, 1);
        r.VOUCHER_DATE = st.value(2).toDate();
        r.TRAN_ABBREV = text(st, 3);
        r.VOUCHER_NO = st.value(4).toLongLong();
        r.REF_DOC_NO = text(st, 5);
        // Counted from the reference date, which is the due date only when ageing by due date was
        // chosen and otherwise the voucher date.
        r.DAYS_PAST_DUE = st.value(6).toLongLong();
        r.AMOUNT = st.value(7).toDouble();
        r.APPL_AMOUNT = st.value(8).toDouble();
        r.APPL_AMOUNT2 = st.value(9).toDouble();
        r.BAL_AMOUNT = st.value(10).toDouble();
        r.CLIMIT = st.value(11);
        r.CR_PERIOD = st.value(12);
        // The bucket columns follow the 13 fixed ones, so a field added to the SELECT before them
        // moves this offset.
        for (int k = 0; k < 5; ++k) r.period[k] = st.value(13 + k).toDouble();
        // The threshold is applied to single items here, not to the account's total, and an item
        // equal to it is left out.
        if (std::abs(r.BAL_AMOUNT) > o.suppress)
            out.append(r);
    }
    return out;
}

// ---- open-item ageing

Currency OpenItemRow::total() const {
    // The signed amounts are added: a receivable item of 100 beside an unallocated credit of -30
    // would give 70.
    Currency t = unallocated;
    for (const Currency &a : age) t += a;
    return t;
}

QList<OpenItemRow> LoadOpenItemAgeing(DbTransaction &tr, const QStringList &codes, const QString &acType,
                                      const QDate &asOn, const AgeingBuckets &buckets, double suppress,
                                      OpenItemGrouping grouping) {
    FillSelectedAccounts(tr, codes);
    // Every grouping has to supply exactly four extra columns, since the account columns are read
    // from position 4 on.
    QString extraCols, extraJoins, order;
    switch (grouping) {
        case OpenItemGrouping::Department:
            extraCols = QStringLiteral("H.SALESMAN_CODE, S.SALESMAN_NAME, H.DEPTCODE, DP.DEPTNAME");
            extraJoins = QStringLiteral(
                "LEFT JOIN SALESMAN S ON S.SALESMAN_CODE = H.SALESMAN_CODE "
                "LEFT JOIN DEPT DP ON DP.DEPTCODE = H.DEPTCODE ");
            order = QStringLiteral("H.DEPTCODE, M.AC_NAME, H.VOUCHER_DATE, U.AC_CODE");
            break;
        case OpenItemGrouping::Salesman:
            // The salesman comes from the customer's assignment here, not from the voucher as in
            // the department grouping. A customer assigned to two salesmen has its items listed
            // under both.
            extraCols = QStringLiteral("SC.SALESMAN_CODE, SC.SALESMAN_NAME, H.DEPTCODE, DP.DEPTNAME");
            extraJoins = QStringLiteral(
                "LEFT JOIN (SELECT C.CUST_CODE, C.SALESMAN_CODE, S.SALESMAN_NAME "
                "FROM SALESMANCUSTOMER C JOIN SALESMAN S ON S.SALESMAN_CODE = "
                "C.SALESMAN_CODE) SC ON SC.CUST_CODE = U.AC_CODE "
                "LEFT JOIN DEPT DP ON DP.DEPTCODE = H.DEPTCODE ");
            order = QStringLiteral("SC.SALESMAN_NAME, M.AC_NAME, H.VOUCHER_DATE");
            break;
        default:
            // Null columns keep the positions the same; their texts read as empty.
            extraCols = QStringLiteral(
                "CAST(NULL AS VARCHAR(3)), CAST(NULL AS VARCHAR(30)), "
                "CAST(NULL AS VARCHAR(10)), CAST(NULL AS VARCHAR(50))");
            order = QStringLiteral("U.AC_CODE, H.VOUCHER_DATE, H.TRAN_CODE, H.VOUCHER_NO");
    }
    // Uses the stored open balance, unlike itemsSql, which rebuilds it. The day therefore decides
    // which vouchers are listed and how old they are, but not how much of them is open.
    DbStatement st(
        tr, QStringLiteral("SELECT ") + extraCols +
                QStringLiteral(", U.AC_CODE, M.AC_NAME, U.BAL_AMOUNT, U.BAL_DR_CR, C.TRAN_ABBREV, "
                               "H.TRAN_CODE, H.VOUCHER_NO, H.VOUCHER_DATE, H.REF_DOC_NO, "
                               "H.DOC_CR_REF FROM TMPCUST T "
                               "JOIN UNALLOC U ON U.AC_CODE = T.AC_CODE "
                               "JOIN TRANHEAD H ON H.TRAN_CODE = U.TRAN_CODE AND H.TRAN_NO = U.TRAN_NO "
                               "JOIN ACMASTER M ON M.AC_CODE = U.AC_CODE "
                               "LEFT JOIN TRANCTRL C ON C.TRAN_CODE = H.TRAN_CODE ") +
                extraJoins +
                QStringLiteral("WHERE H.TRAN_STATUS = 'A' AND U.BAL_AMOUNT > :SUPPRESS "
                               "AND H.VOUCHER_DATE < :UPTO ORDER BY ") +
                order);
    st.setParam(QStringLiteral("SUPPRESS"), suppress);
    st.setParam(QStringLiteral("UPTO"), dayStart(asOn.addDays(1)));
    st.execute();
    QList<OpenItemRow> out;
    while (st.next()) {
        OpenItemRow r;
        r.SALESMAN_CODE = text(st, 0);
        r.SALESMAN_NAME = text(st, 1);
        r.DEPTCODE = text(st, 2);
        r.DEPTNAME = text(st, 3);
        r.AC_CODE = text(st, 4);
        r.AC_NAME = text(st, 5);
        r.BAL_AMOUNT = st.value(6).toDouble();
        r.BAL_DR_CR = text(st, 7);
        r.TRAN_ABBREV = text(st, 8);
        r.TRAN_CODE = st.value(9).toInt();
        r.VOUCHER_NO = st.value(10).toLongLong();
        r.VOUCHER_DATE = st.value(11).toDateTime();
        r.REF_DOC_NO = text(st, 12);
        r.DOC_CR_REF = text(st, 13);
        // Needs the abbreviation, voucher number and reference to be read already, because it
        // replaces them for opening items.
        takeOpeningReference(r);
        r.days = r.VOUCHER_DATE.date().daysTo(asOn);
        const Currency signed_ =
            Currency::fromDouble(r.BAL_DR_CR == QLatin1String("D") ? r.BAL_AMOUNT : -r.BAL_AMOUNT);
        // Only items on the natural side of the account type are aged: debits of receivables and
        // credits of payables. A receipt not yet allocated on a customer account goes to the
        // unallocated column, and for other account types all items do.
        const bool aged = (acType == QLatin1String("R") && r.BAL_DR_CR == QLatin1String("D")) ||
                          (acType == QLatin1String("P") && r.BAL_DR_CR == QLatin1String("C"));
        if (aged) {
            // Seven columns exist only when grouped by account. The copy leaves the caller's
            // buckets alone, and an item beyond the fourth limit then falls in index 4.
            AgeingBuckets b = buckets;
            if (grouping != OpenItemGrouping::Account)
                b.sevenColumns = false;
            r.age[b.bucketOf(qint64(r.days))] = signed_;
        } else {
            r.unallocated = signed_;
        }
        out.append(r);
    }
    return out;
}

QVariant PdcAmountAsOn(DbTransaction &tr, const QString &acCode, const QDate &asOn) {
    DbStatement st(tr, QStringLiteral("SELECT SUM(IIF(D.DR_CR = 'D', 1, -1) * D.AMOUNT) FROM PDDET D "
                                      "JOIN PDHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO "
                                      "WHERE D.AC_CODE = :AC_CODE AND D.POSTED = 'N' "
                                      "AND H.TRAN_STATUS = 'A' AND H.VOUCHER_DATE < :UPTO"));
    st.setParam(QStringLiteral("AC_CODE"), acCode);
    st.setParam(QStringLiteral("UPTO"), dayStart(asOn.addDays(1)));
    st.execute();
    QVariant v;
    // SUM over no rows still returns one row, holding null. The result then stays an invalid
    // QVariant, which tells "no cheques" from cheques that add up to 0.
    if (st.next() && !st.isNull(0))
        v = st.value(0).toDouble();
    st.close();
    return v;
}

QList<OpenItemSummaryRow> SummariseOpenItems(DbTransaction &tr, const QList<OpenItemRow> &items,
                                             const QDate &asOn, bool sevenColumns) {
    QList<OpenItemSummaryRow> out;
    for (const OpenItemRow &r : items) {
        // A new line starts when the account changes, so the items must come with those of one
        // account together. The account grouping of LoadOpenItemAgeing gives that order; in
        // another order an account could get several lines.
        if (out.isEmpty() || out.last().AC_CODE != r.AC_CODE) {
            OpenItemSummaryRow s;
            s.AC_CODE = r.AC_CODE;
            s.AC_NAME = r.AC_NAME;
            // Queried once per line started, not once per item.
            s.PDCAMT = PdcAmountAsOn(tr, r.AC_CODE, asOn);
            out.append(s);
        }
        OpenItemSummaryRow &s = out.last();
        const int n = sevenColumns ? 7 : 5;
        for (int k = 0; k < n; ++k) s.AGE[k] += r.age[k];
        s.UNALLOCATED += r.unallocated;
        // Worked out anew from the sums after each item and not added to, so it is right after the
        // last item without a closing step.
        s.TOTAL = s.UNALLOCATED;
        for (int k = 0; k < n; ++k) s.TOTAL += s.AGE[k];
    }
    // The database may sort codes by its own collation; this puts the lines in the order of
    // QString comparison.
    std::stable_sort(out.begin(), out.end(), [](const OpenItemSummaryRow &a, const OpenItemSummaryRow &b) {
        return a.AC_CODE < b.AC_CODE;
    });
    return out;
}

// Lists open bills due up to and including the given day. A voucher without a due date fails the
// comparison and is not listed. The call replaces the content of TMPCUST.
QList<DueBillRow> LoadDueDateBills(DbTransaction &tr, const QStringList &codes, const QDate &dueDate) {
    FillSelectedAccounts(tr, codes);
    DbStatement st(
        tr, QStringLiteral("SELECT H.DEPTCODE, DP.DEPTNAME, CAST(H.VOUCHER_DATE AS DATE), H.VOUCHER_NO, "
                           "CAST(H.DUE_DATE AS DATE), H.AC_CODE, H.TRAN_CODE, H.REF_DOC_NO, U.AMOUNT, "
                           "U.BAL_AMOUNT, M.AC_NAME FROM TMPCUST T "
                           "JOIN TRANHEAD H ON H.AC_CODE = T.AC_CODE "
                           "JOIN UNALLOC U ON U.TRAN_CODE = H.TRAN_CODE AND U.TRAN_NO = H.TRAN_NO "
                           "JOIN ACMASTER M ON M.AC_CODE = H.AC_CODE "
                           "LEFT JOIN DEPT DP ON DP.DEPTCODE = H.DEPTCODE "
                           "WHERE U.BAL_AMOUNT > 0 AND H.TRAN_STATUS = 'A' AND H.DUE_DATE < :UPTO "
                           "ORDER BY H.DEPTCODE, H.DUE_DATE, H.VOUCHER_DATE, M.AC_NAME"));
    st.setParam(QStringLiteral("UPTO"), dayStart(dueDate.addDays(1)));
    st.execute();
    QList<DueBillRow> out;
    while (st.next()) {
        DueBillRow r;
        r.DEPTCODE = text(st, 0);
        r.DEPTNAME = text(st, 1);
        r.VOUCHER_DATE = st.value(2).toDate();
        r.VOUCHER_NO = st.value(3).toLongLong();
        r.DUE_DATE = st.value(4).toDate();
        r.AC_CODE = text(st, 5);
        r.TRAN_CODE = st.value(6).toInt();
        r.REF_DOC_NO = text(st, 7);
        r.AMOUNT = st.value(8).toDouble();
        r.BAL_AMOUNT = st.value(9).toDouble();
        r.AC_NAME = text(st, 10);
        out.append(r);
    }
    return out;
}

// ---- balance list

QList<BalanceListRow> LoadBalanceListAsOn(DbTransaction &tr, const QDate &asOn, const QString &acType) {
    // The balances are worked out by the stored procedure, and the rows keep the order in which it
    // returns them.
    DbStatement st(tr, QStringLiteral("SELECT AC_CODE, AC_NAME, BALANCE FROM PROC_BALANCELIST(:ASONDATE, "
                                      ":SUBGROUP_TYPE)"));
    st.setParam(QStringLiteral("ASONDATE"), asOn);
    st.setParam(QStringLiteral("SUBGROUP_TYPE"), acType);
    st.execute();
    QList<BalanceListRow> out;
    while (st.next()) out.append({text(st, 0), text(st, 1), st.value(2).toDouble()});
    return out;
}

QString BalanceListTitle(const QString &acType) {
    if (acType == QLatin1String("R"))
        return QStringLiteral("BALANCE LIST - RECEIVABLES");
    if (acType == QLatin1String("P"))
        return QStringLiteral("BALANCE LIST - PAYABLES");
    return QStringLiteral("BALANCE LIST");
}

void SaveStatementFooter(DbTransaction &tr, const QString &footer) {
    // There is no WHERE, so the footer is written to every row of COMPANY; committing is left to
    // the caller.
    DbStatement st(tr, QStringLiteral("UPDATE COMPANY SET STATEMENTFOOTER = :F"));
    st.setParam(QStringLiteral("F"), footer.toUtf8());  // a binary BLOB
    st.execute();
}

// ---- mail

QString MailHeaderText(const QString &text) {
    // A line break would end the mail header the text is put into, and angle brackets mark where
    // the address begins and ends. The characters are removed, not replaced, so the parts around
    // them close up.
    static const QRegularExpression unsafe(QStringLiteral("[\\r\\n<>]"));
    return QString(text).remove(unsafe);
}

QString StatementRecipientLine(const QString &contact, const QString &email) {
    // Both parts are cleaned separately, so the only angle brackets in the result are the ones
    // added here around the address.
    return MailHeaderText(ProperCase(contact)) + QStringLiteral(" <") + MailHeaderText(email) +
           QStringLiteral("> ");
}

QString StatementMailMessage(const QString &emailBody, const QString &companyName) {
    // A body made up of blanks alone counts as empty and gets the standard sentence.
    const QString body = emailBody.trimmed().isEmpty()
                             ? QStringLiteral("Please find your Outstanding Statement as attached.")
                             : emailBody.trimmed();
    // The greeting must keep the words "Dear Customer,", because PersonaliseStatementMessage
    // searches for them to put in the contact's name.
    return QStringLiteral("Dear Customer,\n\r") + body +
           QStringLiteral("\n\rSincerely,\n\rAccounts Department\r") + ProperCase(companyName);
}

QString PersonaliseStatementMessage(const QString &message, const QString &contact) {
    if (contact.trimmed().isEmpty())
        return message;
    QString out = message;
    // Replaces the greeting wherever it occurs, in any case. A message whose greeting was reworded
    // contains no match and comes back unchanged.
    return out.replace(
        QStringLiteral("Dear Customer,"),
        QStringLiteral("Dear ") + MailHeaderText(ProperCase(contact.trimmed())) + QLatin1Char(','),
        Qt::CaseInsensitive);
}

// ---- the statement screen's reads
// ----------------------------------------------------------------------

StatementScreenSetup ReadStatementScreenSetup() {
    StatementScreenSetup s;
    // One snapshot for all the reads below, so that the currencies, account types, periods and
    // footer belong to the same state of the data.
    DbTransaction tr(AcctDataConnection(), {DbIsolation::Snapshot, true});
    DbStatement cur(tr,
                    QStringLiteral("SELECT CURRENCY_CODE, CONV_FACTOR FROM CURRENCY ORDER BY CURRENCY_CODE"));
    cur.execute();
    while (cur.next()) s.currencies.append({cur.value(0).toString(), cur.value(1).toDouble()});
    cur.close();
    DbStatement st(tr, QStringLiteral("SELECT DISTINCT SUBGROUP_TYPE FROM ACLEVEL3 ORDER BY SUBGROUP_TYPE"));
    st.execute();
    while (st.next()) s.accountTypes << st.value(0).toString().trimmed();
    st.close();
    s.periods = LoadPeriods(tr, CurrentFinYrCode);
    DbStatement footer(tr, QStringLiteral("SELECT FIRST 1 STATEMENTFOOTER FROM COMPANY"));
    footer.execute();
    if (footer.next())
        s.footer = footer.value(0).toString();
    footer.close();
    tr.commit();
    return s;
}

QList<StatementListAccount> ReadStatementAccounts(const FinYearContext &year, const QString &acType,
                                                  AccountOrder order, const QDate &asOn) {
    // The list is put together from three queries for salesmen, cheques and accounts, which a
    // snapshot keeps consistent with each other.
    return ReadAccountsSnapshot(
        [&](DbTransaction &tr) { return LoadStatementAccounts(tr, year, acType, order, asOn); });
}

QList<BalanceListRow> ReadBalanceListAsOn(const QDate &asOn, const QString &acType) {
    return ReadAccountsSnapshot([&](DbTransaction &tr) { return LoadBalanceListAsOn(tr, asOn, acType); });
}

void WriteStatementFooter(const QString &footer) {
    WriteAccounts([&](DbTransaction &tr) { SaveStatementFooter(tr, footer); });
}

QList<QVariantList> ReadStatementMailLog() {
    QList<QVariantList> rows;
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(tr,
                   QStringLiteral("SELECT ID, STATUS, SENT_ON, SENT_TO, CONTACT_PERSON, AC_CODE, SENT_FROM, "
                                  "CC_ADDRESS, USER_ID, REPORT_TYPE, STATUS_MESSAGE FROM EMAIL_SENTLOG "
                                  "WHERE REPORT_TYPE = 'Statement' ORDER BY ID"));
    st.execute();
    while (st.next()) {
        QVariantList row;
        // The rows are handed on by position, so this count and the order of the SELECT list must
        // change together with the code that reads them.
        for (int i = 0; i < 11; ++i) row << st.value(i);
        rows << row;
    }
    st.close();
    tr.commit();
    return rows;
}

CompanyMailText ReadCompanyMailText() {
    CompanyMailText t;
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, QStringLiteral("SELECT FIRST 1 COMPANY_NAME, EMAILBODY FROM COMPANY"));
    st.execute();
    if (st.next()) {
        t.companyName = st.value(0).toString();
        t.emailBody = st.value(1).toString();
    }
    st.close();
    tr.commit();
    return t;
}

QHash<QString, QString> ReadAccountRemarks(const QStringList &codes) {
    QHash<QString, QString> remarks;
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    for (const QString &code : codes) {
        // Declared inside the loop, so that a code starts with an empty text and cannot take over
        // the remarks of the one before it.
        QString text;
        GetAccountRemarks(tr, code, text);
        remarks.insert(code, text);
    }
    tr.commit();
    return remarks;
}

StatementResult ReadStatement(const FinYearContext &year, const QStringList &codes,
                              const StatementOptions &o) {
    // The arguments are captured by reference; this holds because the call hands back the finished
    // result, so they outlive the work.
    return ReadAccountsOffThread([&](DbTransaction &tr) { return BuildStatement(tr, year, codes, o); });
}

OpenItemAgeing ReadOpenItemAgeing(const QStringList &codes, const QString &acType, const QDate &asOn,
                                  const AgeingBuckets &buckets, double suppress, OpenItemGrouping grouping,
                                  bool summarise) {
    return ReadAccountsOffThread([&](DbTransaction &tr) {
        OpenItemAgeing a;
        a.items = LoadOpenItemAgeing(tr, codes, acType, asOn, buckets, suppress, grouping);
        // Built from the items just read, in the same transaction. The column count passed on
        // matches the items only in the account grouping, which is also the one that keeps an
        // account's items together.
        if (summarise)
            a.summary = SummariseOpenItems(tr, a.items, asOn, buckets.sevenColumns);
        return a;
    });
}

QList<DueBillRow> ReadDueDateBills(const QStringList &codes, const QDate &dueDate) {
    return ReadAccountsOffThread([&](DbTransaction &tr) { return LoadDueDateBills(tr, codes, dueDate); });
}

AgeingAsOn ReadAgeingAsOn(const QStringList &codes, const AgeingAsOnOptions &o, bool summary) {
    return ReadAccountsOffThread([&](DbTransaction &tr) {
        AgeingAsOn a;
        // Must come first and in the same transaction, as both ageing functions only read the
        // selection.
        FillSelectedAccounts(tr, codes);
        // Only the list asked for is filled; the other stays empty.
        if (summary)
            a.summary = AgeingSummaryAsOn(tr, o);
        else
            a.details = AgeingDetailAsOn(tr, o);
        return a;
    });
}
