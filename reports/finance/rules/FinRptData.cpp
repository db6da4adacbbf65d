/*
 * Reads the figures, statement texts and carried layouts that the finance printouts need, and
 * writes two things back: a voucher's print count and a changed template row. The functions keep
 * nothing between calls: a read binds its values, copies the result into plain Qt or Currency
 * values and commits, so no result depends on a statement that is still open. The texts in
 * FinRptSql are only built here; a dataset runs them later and has to supply the parameters they
 * name. Two SQL fragments, the settled amount of an allocation and the list of party columns, are
 * shared by several statements and change in all of them together. Two of the opening-balance
 * functions also share one query and differ in the year, the start date and the lines they ask
 * for.
 */
#include "reports/finance/rules/FinRptData.h"

#include "platform/data/ExceptionText.h"
#include "platform/report/Report.h"
#include "reports/finance/rules/FinRuleUtils.h"
#include "shell/core/DataChain.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/Numbering.h"
#include "shell/core/TransLog.h"

#include <QFile>

#include <array>

// The ":/" prefix is Qt's resource system, so the layout comes out of the program itself and not
// from a folder on disk. A name that was not built in fails at open and throws before the report
// has been touched.
void LoadCarriedLayout(Report &report, const QString &name) {
    QFile f(QStringLiteral(":/finance/layouts/") + name + QStringLiteral(".rtm"));
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Report layout missing: ") + name);
    report.loadFromData(f.readAll(), name);
}

const QString ReportTemplateMissingMessage = QStringLiteral("Report template missing..");
const QString InvalidTemplateNameMessage = QStringLiteral("Invalid report template name: ");

namespace {
Currency money(double v) {
    return Currency::fromDouble(v);
}

// An allocation's amount in the currency of the document it settles (B the allocation, H the allocating
// voucher, A the settled one): the applying amount itself when both are in one currency, else the base
// amount at the allocation's rate of the settled document's currency.
#define ALLOC_SETTLED_AMOUNT                                                                \
    "IIF(COALESCE(H.CURRENCY_CODE, '') = COALESCE(A.CURRENCY_CODE, ''), B.APPL_FC_AMOUNT, " \
    "B.APPL_AMOUNT / NULLIF(B.CONV_FACTOR, 0))"
}  // namespace

// Tests the trimmed name but returns only a verdict, so a caller has to trim again before building
// a path. The ".." test looks anywhere in the name: "Invoice.rtm" passes, while "a..b" is refused
// just like "../x".
bool IsSafeTemplateName(const QString &name) {
    const QString n = name.trimmed();
    return !n.isEmpty() && !n.contains(QLatin1Char('/')) && !n.contains(QLatin1Char('\\')) &&
           !n.contains(QLatin1String("..")) && !n.contains(QLatin1Char(':'));
}

// This list and the one in IsCreditSideDocument share no code, so a document is on one side at
// most. Codes in neither list, such as 7, 14 or 17, and the 0 the calculated fields use when no
// header is loaded, leave the amounts with the sign they are stored with.
bool IsDebitSideDocument(int tranCode) {
    static const QList<int> codes = {1, 3, 5, 6, 8, 10, 19, 20, 21, 22, 24};
    return codes.contains(tranCode);
}

bool IsCreditSideDocument(int tranCode) {
    static const QList<int> codes = {2, 4, 9, 11, 12, 13, 16, 23};
    return codes.contains(tranCode);
}

// Rows for these fields come as bare value lists, so the position of a name is what ties it to its
// value; a new field needs its value at the same place in the rows. The names are split at single
// blanks: the blank that ends a literal keeps REF_DOC_NO and REF_DOC_DATE apart, and a doubled one
// would make a field without a name.
QStringList LandscapeLineFields() {
    return QStringLiteral(
               "AC_CODE AC_NAME VOUCHER_DATE TRAN_CODE TRAN_NO SERIAL_NO TRAN_ABBREV VOUCHER_NO REF_DOC_NO "
               "REF_DOC_DATE NARRATION DEPTCODE JOB_NO CHEQUE_NO CHEQUE_DATE DEBIT CREDIT BALANCE AAMOUNT "
               "OP_DEBIT OP_CREDIT OP_NARRATION TOTALDEBIT TOTALCREDIT")
        .split(QLatin1Char(' '));
}

QStringList LandscapeDetailFields() {
    return QStringLiteral(
               "TRAN_CODE TRAN_NO SERIAL_NO AC_CODE AC_NAME NARRATION DEPTCODE JOB_NO DEBIT CREDIT")
        .split(QLatin1Char(' '));
}

FieldDef InMemoryField(const char *name, FieldType type, int size) {
    return RuleField(name, type, size);
}

// ---- voucher printing

QString ReadTransactionName(int tranCode) {
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, QStringLiteral("SELECT TRAN_NAME_AC FROM TRANCTRL WHERE TRAN_CODE=:TRAN_CODE"));
    st.setParam(QStringLiteral("TRAN_CODE"), tranCode);
    st.execute();
    // next() must come first, as it fetches the row that isNull(0) looks at. No row, a null and a
    // name made of blanks all end as an empty string.
    const QString name = st.next() && !st.isNull(0) ? st.value(0).toString().trimmed() : QString();
    st.close();
    tr.commit();
    return name;
}

QHash<int, Currency> ReadLineAllocations(int tranCode, int tranNo) {
    DbTransaction tr(AcctDataConnection(), {DbIsolation::Snapshot, true});
    // Grouping by SERIAL_NO gives one figure for a line that settles several documents: 60 and 40
    // make 100. Between different currencies an APPL_AMOUNT of 38 at a CONV_FACTOR of 0.38 counts
    // as 100. NULLIF turns a zero factor into null, so the division gives null, which SUM passes
    // over, where dividing by zero would make the whole statement fail.
    DbStatement alloc(
        tr, QStringLiteral("SELECT B.SERIAL_NO, SUM(" ALLOC_SETTLED_AMOUNT ") "
                           "FROM BILLALLO B JOIN TRANHEAD H ON H.TRAN_CODE = B.TRAN_CODE AND H.TRAN_NO = "
                           "B.TRAN_NO JOIN TRANHEAD A ON A.TRAN_CODE = B.ALLOC_TRAN_CODE AND A.TRAN_NO = "
                           "B.ALLOC_TRAN_NO WHERE B.TRAN_CODE = :TRAN_CODE AND B.TRAN_NO = :TRAN_NO "
                           "AND B.APPL_AMOUNT > 0 GROUP BY B.SERIAL_NO"));
    alloc.setParam(QStringLiteral("TRAN_CODE"), tranCode);
    alloc.setParam(QStringLiteral("TRAN_NO"), tranNo);
    alloc.execute();
    QHash<int, Currency> perLine;
    // A null sum reads as 0 and is left out along with sums that aren't positive. A missing key
    // therefore means "no allocation", and value() on the result gives zero for such a line.
    while (alloc.next())
        if (alloc.value(1).toDouble() > 0)
            perLine.insert(alloc.value(0).toInt(), money(alloc.value(1).toDouble()));
    alloc.close();
    tr.commit();
    return perLine;
}

// FIRST 1 takes the head of the ordering: the earliest VOUCHER_DATE decides, and on the same date
// the lowest TRAN_CODE. The test for a positive APPL_AMOUNT is the one ReadLineAllocations uses,
// so a row ignored there can't name the currency here.
QString ReadFirstAllocationCurrency(int tranCode, int tranNo, int serialNo) {
    QString currency;
    DbTransaction cur(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(cur, QStringLiteral("SELECT FIRST 1 A.CURRENCY_CODE FROM BILLALLO B JOIN TRANHEAD A "
                                       "ON A.TRAN_CODE = B.ALLOC_TRAN_CODE AND A.TRAN_NO = B.ALLOC_TRAN_NO "
                                       "WHERE B.TRAN_CODE = :TRAN_CODE AND B.TRAN_NO = :TRAN_NO "
                                       "AND B.SERIAL_NO = :SERIAL_NO AND B.APPL_AMOUNT > 0 "
                                       "ORDER BY A.VOUCHER_DATE, A.TRAN_CODE"));
    st.setParam(QStringLiteral("TRAN_CODE"), tranCode);
    st.setParam(QStringLiteral("TRAN_NO"), tranNo);
    st.setParam(QStringLiteral("SERIAL_NO"), serialNo);
    st.execute();
    if (st.next())
        currency = st.value(0).toString().trimmed();
    st.close();
    cur.commit();
    return currency;
}

QString ReadAgainstVoucherText(int tranCode, int vchNo, int finYrCode) {
    QString text;
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    // F is the voucher's line with the lowest SERIAL_NO, whatever that number is. The allocations
    // are matched by F's account and not by its serial, so one made by another line on the same
    // account is listed too. TRANCTRL is joined with LEFT JOIN so that a settled document whose
    // code has no row there still appears, with an empty abbreviation.
    DbStatement st(
        tr, QStringLiteral(
                "SELECT A.TRAN_CODE, C.TRAN_ABBREV, A.VOUCHER_NO, A.CURRENCY_CODE, " ALLOC_SETTLED_AMOUNT ", "
                "A.REF_DOC_NO FROM TRANHEAD H "
                "JOIN TRANDET F ON F.TRAN_CODE = H.TRAN_CODE AND F.TRAN_NO = H.TRAN_NO AND F.SERIAL_NO = "
                "(SELECT MIN(F2.SERIAL_NO) FROM TRANDET F2 WHERE F2.TRAN_CODE = H.TRAN_CODE "
                " AND F2.TRAN_NO = H.TRAN_NO) "
                "JOIN BILLALLO B ON B.TRAN_CODE = H.TRAN_CODE AND B.TRAN_NO = H.TRAN_NO "
                " AND B.AC_CODE = F.AC_CODE "
                "JOIN TRANHEAD A ON A.TRAN_CODE = B.ALLOC_TRAN_CODE AND A.TRAN_NO = B.ALLOC_TRAN_NO "
                "LEFT JOIN TRANCTRL C ON C.TRAN_CODE = A.TRAN_CODE "
                "WHERE H.TRAN_CODE = :TRAN_CODE AND H.VOUCHER_NO = :VOUCHER_NO "
                "AND H.FIN_YR_CODE = :FIN_YR_CODE ORDER BY A.VOUCHER_DATE, A.TRAN_CODE, A.VOUCHER_NO"));
    st.setParam(QStringLiteral("TRAN_CODE"), tranCode);
    st.setParam(QStringLiteral("VOUCHER_NO"), vchNo);
    st.setParam(QStringLiteral("FIN_YR_CODE"), finYrCode);
    st.execute();
    while (st.next()) {
        // The entries bring a leading blank of their own, so the text starts with a blank and two
        // entries are parted by a comma and two blanks.
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        if (st.value(0).toInt() != 0)
            text += QLatin1Char(' ') + st.value(1).toString().trimmed() + QStringLiteral("# ") +
                    st.value(2).toString() + QLatin1Char(' ') + st.value(3).toString().trimmed() +
                    QLatin1Char(' ') + money(st.value(4).toDouble()).toString();
        else
            text += QLatin1Char(' ') + st.value(5).toString();
    }
    st.close();
    tr.commit();
    return text;
}

// The database adds the one inside the UPDATE, so no count is read into the program first and
// written back stale when two users print the same voucher. A key that matches no voucher changes
// nothing and raises no error. The header's PrintStatus turns to DUPLICATE from a count of 1 on,
// so a first printout stays unmarked only if its header was read before this runs.
void WritePrintCount(int tranCode, int vchNo, int finYrCode) {
    DbTransaction tr(AcctDataConnection());
    DbStatement st(tr, QStringLiteral("UPDATE TRANHEAD SET PRINTCOUNT = COALESCE(PRINTCOUNT, 0) + 1 "
                                      "WHERE TRAN_CODE = :TRAN_CODE AND VOUCHER_NO = :VOUCHER_NO "
                                      "AND FIN_YR_CODE = :FIN_YR_CODE"));
    st.setParam(QStringLiteral("TRAN_CODE"), tranCode);
    st.setParam(QStringLiteral("VOUCHER_NO"), vchNo);
    st.setParam(QStringLiteral("FIN_YR_CODE"), finYrCode);
    st.execute();
    tr.commit();
}

// ---- template register

int ReadNextTemplateId() {
    return ReadAccounts([&](DbTransaction &tr) {
        return GetNextMaxNo(tr, QStringLiteral("RPTTEMPLATES"), QStringLiteral("RPTID"));
    });
}

// Borrows the dataset's OnReconcileError for one call, because ApplyUpdates returns just a count
// and the database's message reaches only that handler. The failing returns leave before
// tr.commit(), so the log row isn't committed for a change that was refused.
QString WriteTemplateChange(DataSet &templates, const QString &logType, const QString &remarks) {
    QString error;
    auto keep = templates.OnReconcileError;
    templates.OnReconcileError = [&error](DataSet &, const ReconcileError &e, UpdateKind,
                                          ReconcileAction &a) {
        error = e.message;
        a = ReconcileAction::Skip;
    };
    // Puts the borrowed handler back from its destructor, which covers the early returns, success
    // and an exception alike. Otherwise the dataset would keep a lambda that refers to the local
    // variable error after this function has ended. It is declared after error, so it is destroyed
    // first.
    struct Restore {
        DataSet &ds;
        decltype(ds.OnReconcileError) saved;
        ~Restore() { ds.OnReconcileError = std::move(saved); }
    } restore{templates, std::move(keep)};
    try {
        DbTransaction tr(AcctDataConnection());
        const QDateTime now = QDateTime::currentDateTime();
        if (!UpdateTransLog(tr, -6, -6, -6, logType, now, now, QString(), QString(), 0, 0, 0, 0, remarks))
            return QStringLiteral("Error: ") + LastTransLogError();
        // The handler has run by the time the count comes back, so error already holds the message
        // of the refused row.
        if (templates.ApplyUpdates(0, tr) > 0)
            return QStringLiteral("Error: ") + error;
        tr.commit();
        // The dataset is told last: if tr.commit() throws, control goes to the catch block with
        // the change still pending, and the user can try again.
        templates.CommitUpdates();
        return {};
    } catch (const DbError &e) {
        return dbErrorText(e, QStringLiteral("Error: "));
    }
}

// ---- balance services

namespace {
// The parts of an opening as on asOn: the balance-sheet balances of the years before year, the opening
// of year, and the signed ledger lines from start to the day before asOn (of year only, when asked).
std::array<double, 3> openingParts(DbTransaction &tr, const QString &acCode, int year, const QDate &start,
                                   const QDate &asOn, bool linesOfYearOnly) {
    // RDB$DATABASE is Firebird's one-row table, so the three sums arrive as one row even for an
    // account without entries. UNION ALL matters: plain UNION would merge two entries of the same
    // net amount into one. A debit of 100 with a discount of 10 adds 90, a credit of the same size
    // takes 90 off. IS DISTINCT FROM 'C' keeps rows whose status is null, which <> would drop. The
    // PLAN clauses name three indexes, and the statement no longer prepares if one of them is
    // renamed or dropped. arg() fills both %1 marks at once.
    DbStatement st(
        tr, QStringLiteral(
                "SELECT (SELECT SUM(COALESCE(B.OP_AMOUNT, 0) + COALESCE(B.CUR_AMOUNT, 0)) "
                "  FROM ACBALANCE B JOIN ACMASTER M ON M.AC_CODE = B.AC_CODE "
                "  JOIN ACLEVEL3 G3 ON G3.L3_CODE = M.PARENT_CODE "
                "  JOIN ACLEVEL2 G2 ON G2.L2_CODE = G3.PARENT_CODE "
                "  JOIN ACLEVE1 G1 ON G1.L1_CODE = G2.PARENT_CODE "
                "  WHERE B.AC_CODE = :AC_CODE AND B.FIN_YR_CODE < :FIN_YR_CODE AND G1.PL_BS = 'B'), "
                "(SELECT SUM(OP_AMOUNT) FROM ACBALANCE WHERE AC_CODE = :AC_CODE "
                "  AND FIN_YR_CODE = :FIN_YR_CODE), "
                // VI_LEDGER's entries of the account, read from the tables by account (the view's
                // outer joins cost a lookup per row and add nothing to a sum)
                "(SELECT SUM(COALESCE(E.NET, 0)) FROM ("
                "  SELECT (COALESCE(H.AMOUNT, 0) - COALESCE(H.DISC_AMOUNT, 0)) * "
                "  IIF(H.DR_CR = 'D', 1, -1) AS NET FROM TRANHEAD H "
                "  WHERE H.AC_CODE = :AC_CODE AND H.VOUCHER_DATE >= :START_TS AND H.VOUCHER_DATE < :AS_ON_TS "
                "  AND H.TRAN_CODE NOT IN (5, 7) AND H.TRAN_STATUS IS DISTINCT FROM 'C'%1 "
                "  PLAN (H INDEX (TRANHEAD_ACCODE)) "
                "  UNION ALL "
                "  SELECT (COALESCE(D.AMOUNT, 0) - COALESCE(D.DISC_AMOUNT, 0)) * "
                "  IIF(D.DR_CR = 'D', 1, -1) FROM TRANDET D "
                "  JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO "
                "  WHERE D.AC_CODE = :AC_CODE AND H.VOUCHER_DATE >= :START_TS AND H.VOUCHER_DATE < :AS_ON_TS "
                "  AND D.TRAN_CODE <> 0 AND H.TRAN_STATUS IS DISTINCT FROM 'C'%1 "
                "  PLAN JOIN (D INDEX (TRANDET_IDX1), H INDEX (TRANHEADPRIMARYKEY))) E) "
                "FROM RDB$DATABASE")
                .arg(linesOfYearOnly ? QStringLiteral(" AND H.FIN_YR_CODE = :FIN_YR_CODE") : QString()));
    st.setParam(QStringLiteral("AC_CODE"), acCode);
    st.setParam(QStringLiteral("FIN_YR_CODE"), year);
    st.setParam(QStringLiteral("START_TS"), QDateTime(start, QTime(0, 0)));
    // Both bounds are midnight and the upper one is exclusive: as on 15 March, an entry stamped 14
    // March 18:30 counts and one of 15 March 00:00 doesn't.
    st.setParam(QStringLiteral("AS_ON_TS"), QDateTime(asOn, QTime(0, 0)));
    st.execute();
    std::array<double, 3> parts{0, 0, 0};  // a null sum adds nothing
    if (st.next())
        for (int i = 0; i < 3; ++i) parts[size_t(i)] = st.value(i).toDouble();
    st.close();
    return parts;
}

}  // namespace

// The side that isn't chosen stays zero: 250 gives debit 250 and credit 0, -250 gives debit 0 and
// credit 250. Zero takes the debit branch and leaves both at zero. The balance is passed by value,
// so clearing the outputs can't change it.
void SplitOpening(Currency b, Currency &debit, Currency &credit) {
    debit = credit = Currency();
    (b >= Currency() ? debit : credit) = b >= Currency() ? b : -b;
}

// Passes true for linesOfYearOnly, so an entry dated within the range but booked to another year
// is left out. With 1000 from earlier years, an opening of 200 and entries of -50 the result is
// 1150. When asOn is the first day of the year the range of entries is empty.
Currency OpeningBalanceInYear(const FinYearContext &year, const QString &acCode, const QDate &asOn) {
    DbTransaction tr(AcctDataConnection(), {DbIsolation::Snapshot, true});
    const std::array<double, 3> p = openingParts(tr, acCode, year.finYrCode, year.startDate, asOn, true);
    tr.commit();
    return money(p[0]) + money(p[1]) + money(p[2]);
}

Currency ReadBookBalanceBefore(const QString &AcCode, const QDate &AsOnDate, int baseDecimals) {
    DbTransaction tr(AcctDataConnection(), {DbIsolation::Snapshot, true});
    // The year whose period holds the date; with none, year 0 and no start: every earlier line counts.
    int year = 0;
    QDate start(1899, 12, 30);
    {
        // The casts strip a time of day from the stored bounds, so a date equal to the first or
        // last day of a period still falls inside it.
        DbStatement y(
            tr, QStringLiteral("SELECT FIRST 1 FIN_YR_CODE FROM PERIODS WHERE CAST(START_DATE AS DATE) <= "
                               ":D AND CAST(END_DATE AS DATE) >= :D"));
        y.setParam(QStringLiteral("D"), AsOnDate);
        y.execute();
        if (y.next())
            year = y.value(0).toInt();
        y.close();
        if (year)
            start = LoadFinYear(tr, year).startDate;
    }
    // Unlike OpeningBalanceInYear this passes false: entries count by their date alone, whatever
    // year they are booked to. The year lookup above runs in the same snapshot, so period and
    // entries belong to one state of the data.
    const std::array<double, 3> p = openingParts(tr, AcCode, year, start, AsOnDate, false);
    tr.commit();
    return money(RoundN(p[0], baseDecimals)) + money(p[1]) + money(p[2]);
}

Currency CoreOpeningBalance(const FinYearContext &year, const QString &acCode, const MovementFilter &filter,
                            const QDate &asOn) {
    // The ledger's brought-forward figure is the balance core's, so it agrees with the trial balance.
    DbTransaction tr(AcctDataConnection(), {DbIsolation::Snapshot, true});
    const DefaultAccounts defaults = LoadDefaultAccounts(tr);
    // The result is a table by account; value() gives zero for an account that isn't in it, so an
    // account without entries opens at 0.
    const Currency b = money(OpeningBalances(tr, year, defaults, asOn, filter, acCode).value(acCode));
    tr.commit();
    return b;
}

double ReadBudgetAmount(const QString &Accode, const QString &JobNo) {
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(tr,
                   QStringLiteral("SELECT BUDGETAMT FROM JOB_BUDG WHERE JOB_NO = :JNO AND ACCODE = :ACODE"));
    st.setParam(QStringLiteral("JNO"), JobNo);
    st.setParam(QStringLiteral("ACODE"), Accode);
    st.execute();
    const double v = st.next() && !st.isNull(0) ? st.value(0).toDouble() : 0;
    st.close();
    tr.commit();
    return v;
}

// Name and address come from separate statements, so an account without a PARTYMAS row still gets
// its name and just has empty address lines.
PartyAddress ReadPartyAddress(const QString &AcCode) {
    PartyAddress a;
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    DbStatement m(tr, QStringLiteral("SELECT AC_NAME FROM ACMASTER WHERE AC_CODE = :AC_CODE"));
    m.setParam(QStringLiteral("AC_CODE"), AcCode);
    m.execute();
    if (m.next())
        a.acName = m.value(0).toString();
    m.close();
    DbStatement p(tr,
                  QStringLiteral("SELECT ADDRESS1, ADDRESS2, ADDRESS3, TELEPHONE1, FACSIMILE, CONTACT_PERSON "
                                 "FROM PARTYMAS WHERE AC_CODE = :AC_CODE"));
    p.setParam(QStringLiteral("AC_CODE"), AcCode);
    p.execute();
    if (p.next()) {
        a.address1 = p.value(0).toString();
        // An empty part is skipped together with its comma: "Road 1", "" and "Manama" become "Road
        // 1, Manama".
        for (int i : {1, 2})
            if (!p.value(i).toString().isEmpty())
                a.address1 += QStringLiteral(", ") + p.value(i).toString();
        if (!p.value(3).toString().isEmpty())
            a.address2 = QStringLiteral("Tel: ") + p.value(3).toString();
        if (!p.value(4).toString().isEmpty())
            a.address2 += QStringLiteral(" Fax: ") + p.value(4).toString();
        if (!p.value(5).toString().isEmpty())
            a.address3 = QStringLiteral("ATTN: ") + p.value(5).toString();
    }
    p.close();
    tr.commit();
    return a;
}

// ---- statements of the report data module

namespace {

// Party columns a template may show: every PARTYMAS column but the key, the ones the voucher row already
// has (name, prefix, group, terms, salesman) and the party's portal credentials, which no printout needs.
const char *const kPartyColumns =
    "P.CONTACT_PERSON, P.ADDRESS1, P.ADDRESS2, P.ADDRESS3, P.CITY, P.STATE, P.COUNTRY, P.POSTAL_CODE, "
    "P.TELEPHONE1, P.TELEPHONE2, P.FACSIMILE, P.EMAIL, P.CR_PERIOD, P.DEFA_CURRENCY, P.LOCAL_OVERSEAS, "
    "P.CRESTRICT, P.PTYPE, P.CATEGORY, P.CLIMIT, P.SDISCOUNT, P.AC_NO, P.AREA_CODE, P.C_CODE, P.A_CODE, "
    "P.FAX2, P.TELEX, P.WEB, P.MOBILE, P.PAGER, P.PTYPEKEY, P.REGNO1, P.REGNO2, P.TAGS";

// %1 takes further columns of A, written with their closing comma because they stand in the middle
// of the list, or nothing; %2 takes the condition that picks the allocations. ALLOC_SETTLED_AMOUNT
// refers to the aliases A, B and H, so they can't be renamed here alone.
const char *const kAllocSelect =
    "SELECT B.*, C.TRAN_ABBREV, A.VOUCHER_NO, A.VOUCHER_DATE, A.DOC_CR_REF, %1 A.REF_DOC_NO, "
    "A.CURRENCY_CODE, " ALLOC_SETTLED_AMOUNT
    " AS SAMOUNT "
    "FROM BILLALLO B JOIN TRANHEAD A ON A.TRAN_CODE = B.ALLOC_TRAN_CODE AND A.TRAN_NO = B.ALLOC_TRAN_NO "
    "JOIN TRANHEAD H ON H.TRAN_CODE = B.TRAN_CODE AND H.TRAN_NO = B.TRAN_NO "
    "LEFT JOIN TRANCTRL C ON C.TRAN_CODE = A.TRAN_CODE "
    "WHERE B.TRAN_CODE = :TRAN_CODE AND B.TRAN_NO = :TRAN_NO AND %2 ORDER BY A.VOUCHER_DATE, A.TRAN_CODE";

}  // namespace

namespace FinRptSql {

// The parties of the level-3 groups of the given sub-group types (a fixed list), of one location when
// asked (bound as :LOCAL_OVERSEAS), by account name.
QString PartyList(const QString &subgroupTypes, bool byLocation) {
    // subgroupTypes becomes part of the SQL text, so it has to be a complete list with brackets
    // and quotes, such as "('R', 'P')". Without byLocation the statement has no :LOCAL_OVERSEAS
    // parameter to bind.
    return QStringLiteral(
               "SELECT P.AC_CODE, M.AC_NAME, P.CONTACT_PERSON, P.ADDRESS1, P.ADDRESS2, P.ADDRESS3, P.CITY, "
               "P.COUNTRY, P.POSTAL_CODE, P.TELEPHONE1, P.TELEPHONE2, P.FACSIMILE, P.EMAIL, "
               "P.LOCAL_OVERSEAS, "
               "P.CRESTRICT, P.PTYPE, G.SUBGROUP_TYPE FROM PARTYMAS P "
               "JOIN ACMASTER M ON M.AC_CODE = P.AC_CODE JOIN ACLEVEL3 G ON G.L3_CODE = M.PARENT_CODE "
               "WHERE G.SUBGROUP_TYPE IN ") +
           subgroupTypes +
           (byLocation ? QStringLiteral(" AND P.LOCAL_OVERSEAS = :LOCAL_OVERSEAS") : QString()) +
           QStringLiteral(" ORDER BY M.AC_NAME");
}

// The LEFT JOINs keep the voucher when its party, department, branch or remarks row is missing; a
// plain join would make the whole header vanish. BRANCH_REGNO1 and UFLD1 are the two registration
// numbers that the header's calculated fields compare to split the tax.
QString VoucherHeader() {
    return QStringLiteral(
               "SELECT H.*, IIF(H.DR_CR = 'D', H.FC_AMOUNT, 0) AS DEBITAMOUNT, "
               "IIF(H.DR_CR = 'C', H.FC_AMOUNT, 0) AS CREDITAMOUNT, M.PREFIX, M.AC_NAME, P.BANK, ") +
           QLatin1String(kPartyColumns) +
           QStringLiteral(
               ", DP.DEPTNAME, BR.REGNO1 AS BRANCH_REGNO1, P.REGNO1 AS UFLD1, R.AC_NAME11, R.ADDRESS11, "
               "R.ADDRESS12, R.ADDRESS13, R.TELEPHONE11, R.REGNO11 "
               "FROM TRANHEAD H LEFT JOIN ACMASTER M ON M.AC_CODE = H.AC_CODE "
               "LEFT JOIN PARTYMAS P ON P.AC_CODE = H.AC_CODE LEFT JOIN DEPT DP ON DP.DEPTCODE = H.DEPTCODE "
               "LEFT JOIN BRANCH BR ON BR.BRANCH_CODE = H.BRANCH_CODE "
               "LEFT JOIN ACREMARKS R ON R.AC_CODE = H.AC_CODE "
               "WHERE H.TRAN_CODE = :VCH_TRAN_CODE AND H.VOUCHER_NO = :VCH_NO AND H.FIN_YR_CODE = "
               ":VCH_FIN_YR "
               "ORDER BY H.VOUCHER_NO");
}

// COALESCE keeps lines whose TRAN_TYPE_ID is null, since null <> 99 is not true in SQL. FIRST 1 in
// the customer subquery is needed because a subquery used as a value fails when it finds two rows.
// :TRAN_CODE and :TRAN_NO carry the names of the header's fields, by which the lines are linked to
// it.
QString VoucherLines() {
    return QStringLiteral(
               "SELECT D.*, IIF(D.DR_CR = 'D', D.FC_AMOUNT, 0) AS DEBITAMOUNT, "
               "IIF(D.DR_CR = 'C', D.FC_AMOUNT, 0) AS CREDITAMOUNT, M.AC_NAME, ") +
           QLatin1String(kPartyColumns) +
           QStringLiteral(
               ", DP.DEPTNAME, CC.CCCODE, CC.CCDESC, T.TAX_PERC, T.TAX_NAME, "
               "(SELECT FIRST 1 JM.AC_NAME FROM JOB_DEPT J JOIN ACMASTER JM ON JM.AC_CODE = J.AC_CODE "
               " WHERE J.JOB_NO = D.JOB_NO) AS JOB_CUSTOMER "
               "FROM TRANDET D LEFT JOIN ACMASTER M ON M.AC_CODE = D.AC_CODE "
               "LEFT JOIN PARTYMAS P ON P.AC_CODE = D.AC_CODE LEFT JOIN DEPT DP ON DP.DEPTCODE = D.DEPTCODE "
               "LEFT JOIN CCENTRE CC ON CC.CCKEY = D.CCKEY LEFT JOIN TAX T ON T.TAX_CODE = D.TAX_CODE "
               "WHERE D.TRAN_CODE = :TRAN_CODE AND D.TRAN_NO = :TRAN_NO AND COALESCE(D.TRAN_TYPE_ID, 0) <> "
               "99 "
               "ORDER BY D.SERIAL_NO");
}

QString LineAllocations() {
    return QString::fromLatin1(kAllocSelect)
        .arg(QStringLiteral("A.DOC_CR_DATE, A.REF_DOC_DATE,"),
             QStringLiteral("B.SERIAL_NO = :SERIAL_NO AND B.APPL_AMOUNT > 0"));
}

// For a voucher of code 3 this finds the allocations with SERIAL_NO 997. Unlike LineAllocations it
// doesn't ask for a positive amount.
QString HeaderAllocations() {
    // The header's open item is serial 1000 - code.
    return QString::fromLatin1(kAllocSelect)
        .arg(QString(), QStringLiteral("B.SERIAL_NO + B.TRAN_CODE = 1000"));
}

QString VoucherLineDetails() {
    return QStringLiteral(
        "SELECT * FROM TRANDETD WHERE TRAN_CODE = :TRAN_CODE AND TRAN_NO = :TRAN_NO "
        "AND SERIAL_NO = :SERIAL_NO ORDER BY SUBKEY");
}

QString PostDatedHeader() {
    return QStringLiteral(
        "SELECT H.*, M.AC_NAME, M.PREFIX FROM PDHEAD H LEFT JOIN ACMASTER M ON M.AC_CODE = "
        "H.AC_CODE WHERE H.TRAN_CODE = :VCH_TRAN_CODE AND H.VOUCHER_NO = :VCH_NO AND "
        "H.FIN_YR_CODE = :VCH_FIN_YR");
}

QString PostDatedLines() {
    return QStringLiteral(
        "SELECT D.*, IIF(D.DR_CR = 'D', D.FC_AMOUNT, 0) AS DEBITAMOUNT, IIF(D.DR_CR = 'C', "
        "D.FC_AMOUNT, 0) AS CREDITAMOUNT, M.AC_NAME, M.PREFIX FROM PDDET D LEFT JOIN ACMASTER M ON "
        "M.AC_CODE = "
        "D.AC_CODE WHERE D.TRAN_CODE = :TRAN_CODE AND D.TRAN_NO = :TRAN_NO ORDER BY D.SERIAL_NO");
}

// With the template stored for years 5 and 7 and year 6 open, the row of year 5 is read.
QString RecurringHeader() {
    return QStringLiteral(
        "SELECT FIRST 1 H.* FROM PJHEAD H WHERE H.TRAN_CODE = :VCH_TRAN_CODE AND "
        "H.VOUCHER_NO = :VCH_NO AND H.FIN_YR_CODE <= :VCH_FIN_YR ORDER BY H.FIN_YR_CODE DESC");
}

// The account's name under the accounts data module's field name, so one layout reads both.
QString RecurringLines() {
    return QStringLiteral(
        "SELECT D.*, M.AC_NAME AS ACNAME FROM PJDET D LEFT JOIN ACMASTER M ON M.AC_CODE = D.AC_CODE "
        "WHERE D.TRAN_CODE = :TRAN_CODE AND D.TRAN_NO = :TRAN_NO ORDER BY D.SERIAL_NO");
}

QString RecurringParty() {
    return QStringLiteral(
        "SELECT AC_CODE, CONTACT_PERSON, ADDRESS1, ADDRESS2, ADDRESS3, CITY, COUNTRY, "
        "TELEPHONE1, FACSIMILE, EMAIL, REGNO1, REGNO2 FROM PARTYMAS WHERE AC_CODE = :AC_CODE");
}

QString Templates() {
    return QStringLiteral("SELECT * FROM RPTTEMPLATES ORDER BY VCHRPTDESC");
}

QString AccountsTemplates() {
    return QStringLiteral(
        "SELECT * FROM RPTTEMPLATES WHERE PKGCODE = 'AC' "
        "ORDER BY SORTORDER NULLS LAST, VCHRPTDESC");
}

// Lines of TRAN_TYPE_ID 99 are kept here, unlike in VoucherLines, so the ledger can list more
// lines than the printed voucher.
QString LedgerVoucherLines() {
    return QStringLiteral(
        "SELECT D.*, M.AC_NAME FROM TRANDET D LEFT JOIN ACMASTER M ON M.AC_CODE = D.AC_CODE "
        "WHERE D.TRAN_CODE = :TRAN_CODE AND D.TRAN_NO = :TRAN_NO ORDER BY D.SERIAL_NO");
}

}  // namespace FinRptSql
