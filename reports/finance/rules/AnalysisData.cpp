/*
 * Turns fixed SELECTs over the ledger view and the voucher tables into flat in-memory rows for
 * pivots. Each builder opens its own transaction, binds the date range and its other choices,
 * reads the rows through FetchRows, adds rounding and month texts in C++ where its rows need them,
 * and leaves the result on its first record. Columns are matched by position throughout, so a
 * SELECT list, its field definitions and the indexes used on the row have to change together. The
 * job cost and profit and loss builders assemble their rows themselves; the others go through a
 * shared fill helper.
 */
#include "reports/finance/rules/AnalysisData.h"

#include "reports/finance/rules/FinRuleUtils.h"

#include <QHash>
#include <QLocale>
#include <QSet>

#include <functional>

namespace {

FieldDef rf(const char *name, FieldType type, int size = 0) {
    return RuleField(name, type, size);
}

// Uses the default locale, so the text follows the user's language. An invalid or null date has
// month 0, for which Qt returns an empty name.
QString monthName(const QVariant &date) {
    return QLocale().standaloneMonthName(date.toDate().month(), QLocale::LongFormat);
}

// The account of V.AC_CODE up to its level-1 group L1.
const QString kLevels = QStringLiteral(
    " JOIN ACMASTER M ON M.AC_CODE = V.AC_CODE JOIN ACLEVEL3 L3 ON L3.L3_CODE = M.PARENT_CODE "
    "JOIN ACLEVEL2 L2 ON L2.L2_CODE = L3.PARENT_CODE JOIN ACLEVE1 L1 ON L1.L1_CODE = L2.PARENT_CODE ");
// The amount less its discount, with NULL as 0: an amount of 100 without a discount stays 100. The
// outer brackets let callers put a sign factor in front, as in -1 * (100 - 10) = -90. The alias V
// must be the ledger view in any query that uses it.
const QString kNet = QStringLiteral("(COALESCE(V.AMOUNT, 0) - COALESCE(V.DISC_AMOUNT, 0))");

// Rebuilds the row set with the given fields and appends each row after the callback has completed
// it. The callback has to leave the values in the order of the definitions, adding those that the
// SELECT does not deliver.
void fill(DataSet &out, const QList<FieldDef> &defs, const QList<QVariantList> &rows,
          const std::function<void(QVariantList &)> &complete) {
    RecreateRows(out, defs);
    // Taken by value because the callback changes the row.
    for (QVariantList r : rows) {
        complete(r);
        out.AppendRecord(r);
    }
    out.First();
}

}  // namespace

// Any level other than 1 or 2 is read as level 3. DR_CR is held by the level-1 group only, so the
// lower levels fetch it through their parents.
QList<AnalysisGroup> LoadAnalysisGroups(DbConnection &db, int level) {
    DbTransaction tr(db, kReadBooks);
    const QString sql =
        level == 1   ? QStringLiteral("SELECT L1_NAME, L1_CODE, DR_CR FROM ACLEVE1 ORDER BY L1_NAME")
        : level == 2 ? QStringLiteral(
                           "SELECT L2.L2_NAME, L2.L2_CODE, L1.DR_CR FROM ACLEVEL2 L2 JOIN ACLEVE1 L1 ON "
                           "L1.L1_CODE = L2.PARENT_CODE ORDER BY L2.L2_NAME")
                     : QStringLiteral(
                           "SELECT L3.L3_NAME, L3.L3_CODE, L1.DR_CR FROM ACLEVEL3 L3 JOIN ACLEVEL2 L2 ON "
                           "L2.L2_CODE = L3.PARENT_CODE JOIN ACLEVE1 L1 ON L1.L1_CODE = L2.PARENT_CODE "
                           "ORDER BY L3.L3_NAME");
    QList<AnalysisGroup> groups;
    for (const QVariantList &r : FetchRows(tr, sql, {}))
        groups.append(
            {r.value(0).toString().trimmed(), r.value(1).toString().trimmed(), r.value(2).toString()});
    return groups;
}

void BuildAccountsAnalysis(DbConnection &db, int level, const AnalysisGroup &group, const QDate &from,
                           const QDate &to, DataSet &out) {
    DbTransaction tr(db, kReadBooks);
    // The level must be the one the group was loaded with, since the code is compared with that
    // level's key. Only the column is chosen here; the code itself is bound as G.
    const QString condition = level == 1   ? QStringLiteral("L1.L1_CODE = :G")
                              : level == 2 ? QStringLiteral("L2.L2_CODE = :G")
                                           : QStringLiteral("V.PARENT_CODE = :G");
    QVariantHash p = DayRangeParams(from, to);
    p.insert(QStringLiteral("G"), group.code);
    // The group's nature decides the sign. For a group with "D", a debit of 100 with a discount of
    // 10 counts 90 and a credit of 30 counts -30; for a group with "C" the signs are reversed.
    p.insert(QStringLiteral("SIDE"), group.drCr);
    // The period is the one whose start and end enclose the voucher date, or NULL when none does.
    // ORDER BY 1, 2, 3 means year, period and month by their place in the list, so moving these
    // columns changes the sort. The header account is left-joined: a voucher without one keeps its
    // lines, with HEADER_ACCOUNT empty.
    const QString sql =
        QStringLiteral(
            "SELECT V.FIN_YR_CODE, (SELECT FIRST 1 P.PERIOD FROM PERIODS P WHERE P.FIN_YR_CODE = "
            "V.FIN_YR_CODE AND P.START_DATE <= V.VOUCHER_DATE AND P.END_DATE >= V.VOUCHER_DATE), "
            "EXTRACT(MONTH FROM V.VOUCHER_DATE), V.VOUCHER_DATE, V.VOUCHER_NO, V.AC_NAME, V.NARRATION, "
            "HA.AC_NAME, V.TRAN_ABBREV, Y.START_YEAR, Y.START_MONTH, Y.END_YEAR, Y.END_MONTH, "
            "IIF(V.DR_CR = CAST(:SIDE AS VARCHAR(1)), 1, -1) * ") +
        kNet + QStringLiteral(" FROM VI_LEDGER V") + kLevels +
        QStringLiteral(
            "JOIN FINYEAR Y ON Y.FIN_YR_CODE = V.FIN_YR_CODE JOIN TRANHEAD H ON H.TRAN_CODE = "
            "V.TRAN_CODE AND H.TRAN_NO = V.TRAN_NO LEFT JOIN ACMASTER HA ON HA.AC_CODE = H.AC_CODE "
            "WHERE ") +
        condition + QStringLiteral(" AND V.VOUCHER_DATE >= :F AND V.VOUCHER_DATE < :T ORDER BY 1, 2, 3");
    fill(out,
         {rf("FIN_YR_CODE", FieldType::Integer), rf("PERIOD", FieldType::Integer),
          rf("MONTHNO", FieldType::Integer), rf("VOUCHER_DATE", FieldType::Date),
          rf("VOUCHER_NO", FieldType::Integer), rf("ACCOUNT", FieldType::String, 100),
          rf("NARRATION", FieldType::String, 500), rf("HEADER_ACCOUNT", FieldType::String, 100),
          rf("TRAN_ABBREV", FieldType::String, 3), rf("START_YEAR", FieldType::Integer),
          rf("START_MONTH", FieldType::Integer), rf("END_YEAR", FieldType::Integer),
          rf("END_MONTH", FieldType::Integer), rf("AMOUNT", FieldType::Currency),
          rf("Month", FieldType::String, 20), rf("FinYear", FieldType::String, 20)},
         FetchRows(tr, sql, p), [](QVariantList &r) {
             // Index 13 is the signed amount, the last column of the SELECT; Month and FinYear are
             // appended after it.
             r[13] = RoundToCurrency(r.value(13).toDouble());
             // Columns 9 and 11 are the start and end year, giving a text such as "2023 - 2024".
             r << monthName(r.value(3))
               << r.value(9).toString() + QStringLiteral(" - ") + r.value(11).toString();
         });
}

void BuildDeptAnalysis(DbConnection &db, const QDate &from, const QDate &to, DataSet &out) {
    DbTransaction tr(db, kReadBooks);
    // The split follows the side of the line and not the nature of its account: a debit of 40
    // gives INCOME 0 and EXPENSE 40 on any profit-and-loss account. Balance-sheet accounts are
    // kept out by PL_BS = 'P'.
    const QString sql =
        QStringLiteral("SELECT Y.START_YEAR, DP.DEPTNAME, V.VOUCHER_DATE, IIF(V.DR_CR = 'C', ") + kNet +
        QStringLiteral(", 0), IIF(V.DR_CR = 'D', ") + kNet + QStringLiteral(", 0) FROM VI_LEDGER V") +
        kLevels +
        QStringLiteral(
            "JOIN FINYEAR Y ON Y.FIN_YR_CODE = V.FIN_YR_CODE LEFT JOIN DEPT DP ON "
            "DP.DEPTCODE = V.DEPTCODE WHERE L1.PL_BS = 'P' AND V.VOUCHER_DATE >= :F AND "
            "V.VOUCHER_DATE < :T ORDER BY V.AC_NAME, DP.DEPTNAME");
    fill(out,
         {rf("START_YEAR", FieldType::Integer), rf("DEPARTMENT", FieldType::String, 50),
          rf("VOUCHER_DATE", FieldType::Date), rf("INCOME", FieldType::Currency),
          rf("EXPENSE", FieldType::Currency), rf("Month", FieldType::String, 20)},
         FetchRows(tr, sql, DayRangeParams(from, to)), [](QVariantList &r) {
             // A line without a matching department comes from the left join with NULL; it stays
             // in the result under an empty name.
             if (r[1].isNull())
                 r[1] = QString();
             r << monthName(r.value(2));
         });
}

void BuildSalesmanAnalysis(DbConnection &db, const QDate &from, const QDate &to, DataSet &out) {
    DbTransaction tr(db, kReadBooks);
    // Reads voucher headers only, so each voucher counts once however many lines it has. A credit
    // header of 50 with a discount of 5 counts -45. Headers without a salesman are kept under an
    // empty name, and the cast drops any time of day from the date.
    const QString sql = QStringLiteral(
        "SELECT COALESCE(S.SALESMAN_NAME, ''), CAST(H.VOUCHER_DATE AS DATE), M.AC_NAME, "
        "IIF(H.DR_CR = 'D', 1, -1) * (COALESCE(H.AMOUNT, 0) - COALESCE(H.DISC_AMOUNT, 0)) FROM TRANHEAD H "
        "LEFT JOIN SALESMAN S ON S.SALESMAN_CODE = H.SALESMAN_CODE LEFT JOIN ACMASTER M ON M.AC_CODE = "
        "H.AC_CODE "
        "WHERE H.TRAN_CODE IN (0, 1, 11, 21) AND H.TRAN_STATUS = 'A' AND H.VOUCHER_DATE >= :F AND "
        "H.VOUCHER_DATE < :T ORDER BY 1, 2");
    fill(out,
         {rf("SALESMAN", FieldType::String, 30), rf("VOUCHER_DATE", FieldType::Date),
          rf("AC_NAME", FieldType::String, 100), rf("AMOUNT", FieldType::Currency),
          rf("Month", FieldType::String, 20)},
         FetchRows(tr, sql, DayRangeParams(from, to)), [](QVariantList &r) { r << monthName(r.value(1)); });
}

void BuildJobAnalysis(DbConnection &db, const QDate &from, const QDate &to, const QString &side,
                      DataSet &out) {
    DbTransaction tr(db, kReadBooks);
    QVariantHash p = DayRangeParams(from, to);
    // Two parameters let one statement serve every choice: "B" binds C and D, while "D" binds D
    // twice and so matches debits only.
    p.insert(QStringLiteral("S1"), side == QLatin1String("B") ? QStringLiteral("C") : side);
    p.insert(QStringLiteral("S2"), side == QLatin1String("B") ? QStringLiteral("D") : side);
    // A job can have several rows in JOB_DEPT. Joining only the one with the lowest DEPTCODE keeps
    // a ledger line from appearing once per department, which would multiply its amount in the
    // sums. The department shown is therefore that of the job and not of the line, and a line
    // whose job has no JOB_DEPT row is left out.
    const QString sql =
        QStringLiteral(
            "SELECT V.JOB_NO, J.JOB_DESCRIPTION, V.VOUCHER_NO, V.VOUCHER_DATE, DP.DEPTNAME, V.AC_NAME, "
            "IIF(V.DR_CR = 'D', -1, 1) * ") +
        kNet +
        QStringLiteral(
            " FROM VI_LEDGER V JOIN JOB_DEPT J ON J.JOB_NO = V.JOB_NO AND J.DEPTCODE = (SELECT "
            "MIN(J2.DEPTCODE) FROM JOB_DEPT J2 WHERE J2.JOB_NO = V.JOB_NO) LEFT JOIN DEPT DP ON "
            "DP.DEPTCODE = J.DEPTCODE WHERE V.VOUCHER_DATE >= :F AND V.VOUCHER_DATE < :T AND "
            "(V.DR_CR = :S1 OR V.DR_CR = :S2) ORDER BY V.JOB_NO");
    fill(out,
         {rf("JOB_NO", FieldType::String, 15), rf("JOB_DESCRIPTION", FieldType::String, 50),
          rf("VOUCHER_NO", FieldType::Integer), rf("VOUCHER_DATE", FieldType::Date),
          rf("DEPARTMENT", FieldType::String, 50), rf("AC_NAME", FieldType::String, 100),
          rf("AMOUNT", FieldType::Currency), rf("Month", FieldType::String, 20)},
         FetchRows(tr, sql, p), [](QVariantList &r) { r << monthName(r.value(3)); });
}

// Reads the cost per job first, then the income rows, and joins the two in memory. Both reads
// share one transaction, so they see the same state of the books.
void BuildJobCostAnalysis(DbConnection &db, const QDate &from, const QDate &to, DataSet &out) {
    DbTransaction tr(db, kReadBooks);
    // Shared by both queries so that they select by the same conditions. It ends in "IN " because
    // each query appends its own list of transaction codes.
    const QString lines = QStringLiteral(
        " FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO "
        "WHERE COALESCE(TRIM(D.JOB_NO), '') <> '' AND H.TRAN_STATUS = 'A' AND H.VOUCHER_DATE >= :F AND "
        "H.VOUCHER_DATE < :T AND H.TRAN_CODE IN ");
    // Net cost by job number, debits positive: debits of 500 and a credit of 50 give 450.
    QHash<QString, double> cost;
    for (const QVariantList &r :
         FetchRows(tr,
                   QStringLiteral("SELECT D.JOB_NO, SUM(IIF(D.DR_CR = 'D', 1, -1) * COALESCE(D.AMOUNT, 0))") +
                       lines + QStringLiteral("(2, 10, 5) GROUP BY D.JOB_NO"),
                   DayRangeParams(from, to)))
        cost.insert(r.value(0).toString(), r.value(1).toDouble());
    // The shared text is cut at its first " WHERE " so that the join to the account can go in
    // between; the spaces around that word must stay as they are. Grouping by date, department,
    // job, description and account means one job can give several rows. The sort starts with the
    // date, which makes a job's first row its earliest.
    const QList<QVariantList> income = FetchRows(
        tr,
        QStringLiteral(
            "SELECT CAST(H.VOUCHER_DATE AS DATE), D.DEPTCODE, D.JOB_NO, (SELECT FIRST 1 J.JOB_DESCRIPTION "
            "FROM JOB_DEPT J WHERE J.JOB_NO = D.JOB_NO ORDER BY J.DEPTCODE), M.AC_NAME, "
            "SUM(IIF(D.DR_CR = 'C', 1, -1) * COALESCE(D.AMOUNT, 0))") +
            lines.section(QStringLiteral(" WHERE "), 0, 0) +
            QStringLiteral(" LEFT JOIN ACMASTER M ON M.AC_CODE = H.AC_CODE WHERE ") +
            lines.section(QStringLiteral(" WHERE "), 1) +
            QStringLiteral("(1, 21, 11) GROUP BY 1, 2, 3, 4, 5 ORDER BY 1, 2, 3, 4"),
        DayRangeParams(from, to));
    RecreateRows(out, {rf("Job_Date", FieldType::Date), rf("DeptCode", FieldType::String, 10),
                       rf("Job_No", FieldType::String, 15), rf("Ac_Name", FieldType::String, 100),
                       rf("Income", FieldType::Currency), rf("Cost", FieldType::Currency),
                       rf("Month", FieldType::String, 30), rf("Job_Description", FieldType::String, 50)});
    // Jobs whose cost has already been placed on a row.
    QSet<QString> costed;
    for (const QVariantList &r : income) {
        const QString job = r.value(2).toString();
        QVariant c;
        // With a cost of 450 and income rows of 300 and 200, the first row carries 450 and the
        // second a null cost, so the pivot sums 450 and not 900. A job with cost but no income row
        // in the range does not appear.
        if (cost.contains(job) && !costed.contains(job)) {
            c = RoundToCurrency(cost.value(job));
            costed.insert(job);
        }
        const QDate d = r.value(0).toDate();
        // The values follow the field definitions and not the SELECT, so the description, column
        // 3, goes last. The month text starts with the year, as in "2024 March", which keeps equal
        // months of different years apart.
        out.AppendRecord({d, r.value(1), job, r.value(4), RoundToCurrency(r.value(5).toDouble()), c,
                          QString::number(d.year()) + QLatin1Char(' ') + monthName(d), r.value(3)});
    }
    out.First();
}

void BuildSalesDataAnalysis(DbConnection &db, const QDate &from, const QDate &to, DataSet &out) {
    DbTransaction tr(db, kReadBooks);
    // ACCOUNT1 is the header's account for codes 1, 2, 10, 11 and 21 and the line's own account
    // for the rest. INCOME and EXPENSE follow the nature of the level-1 group, and the line's side
    // only sets the sign: a debit of 30 on an account of a "C" group gives INCOME -30 and EXPENSE
    // 0.
    const QString sql =
        QStringLiteral(
            "SELECT V.VOUCHER_DATE, V.TRAN_ABBREV, V.VOUCHER_NO, IIF(V.TRAN_CODE IN (1, 2, 10, 11, 21), "
            "HA.AC_NAME, V.AC_NAME), V.AC_NAME, L3.L3_NAME, DP.DEPTNAME, V.JOB_NO, V.SALESMAN_NAME, "
            "IIF(L1.DR_CR = 'C', IIF(V.DR_CR = 'C', 1, -1) * ") +
        kNet + QStringLiteral(", 0), IIF(L1.DR_CR = 'D', IIF(V.DR_CR = 'D', 1, -1) * ") + kNet +
        QStringLiteral(", 0), V.TRAN_CODE, H.FIN_YR_CODE FROM VI_LEDGER V") + kLevels +
        QStringLiteral(
            "JOIN TRANHEAD H ON H.TRAN_CODE = V.TRAN_CODE AND H.TRAN_NO = V.TRAN_NO LEFT JOIN ACMASTER HA "
            "ON HA.AC_CODE = H.AC_CODE LEFT JOIN DEPT DP ON DP.DEPTCODE = V.DEPTCODE WHERE L1.PL_BS = 'P' "
            "AND V.VOUCHER_DATE >= :F AND V.VOUCHER_DATE < :T ORDER BY V.VOUCHER_DATE, V.TRAN_CODE");
    fill(out,
         {rf("VOUCHER_DATE", FieldType::Date), rf("TRAN_ABBREV", FieldType::String, 3),
          rf("VOUCHER_NO", FieldType::Integer), rf("ACCOUNT1", FieldType::String, 100),
          rf("ACCOUNT2", FieldType::String, 100), rf("L3_NAME", FieldType::String, 30),
          rf("DEPTNAME", FieldType::String, 50), rf("JOB_NO", FieldType::String, 15),
          rf("SALESMAN_NAME", FieldType::String, 30), rf("INCOME", FieldType::Currency),
          rf("EXPENSE", FieldType::Currency), rf("AMOUNT", FieldType::Currency),
          rf("TRAN_CODE", FieldType::Integer), rf("FIN_YR_CODE", FieldType::Integer)},
         FetchRows(tr, sql, DayRangeParams(from, to)), [](QVariantList &r) {
             // Both parts are rounded before they are subtracted, so AMOUNT agrees with the INCOME
             // and EXPENSE values stored beside it.
             const double income = RoundToCurrency(r.value(9).toDouble()),
                          expense = RoundToCurrency(r.value(10).toDouble());
             r[9] = income;
             r[10] = expense;
             // Inserting at 11 moves TRAN_CODE and FIN_YR_CODE to 12 and 13, where the field
             // definitions expect them.
             r.insert(11, RoundToCurrency(income - expense));
         });
}

void BuildProfitLossAnalysis(DbConnection &db, int scheduleKey, const QDate &from, const QDate &to,
                             DataSet &out) {
    DbTransaction tr(db, kReadBooks);
    QVariantHash p = DayRangeParams(from, to);
    p.insert(QStringLiteral("K"), scheduleKey);
    // The schedule lists level-3 groups; each is widened to its accounts and then to their ledger
    // lines, so a group listed under two subgroups brings its lines under both. The period is
    // found by the calendar month in which it starts, unlike the enclosing range of the accounts
    // analysis, and is NULL when no period of the voucher's year starts in that month.
    const QString sql = QStringLiteral(
        "SELECT G.PRINTORDER, SG.PRINTORDER, G.GROUPNAME, SG.SUBGROUPNAME, M.PARENT_CODE, L3.L3_NAME, "
        "V.DEPTCODE, "
        "S.SALESMAN_NAME, M.AC_CODE, M.AC_NAME, IIF(H.TRAN_CODE IN (1, 2, 10, 11, 21), HA.AC_NAME, "
        "M.AC_NAME), "
        "Y.START_YEAR || ' - ' || Y.END_YEAR, V.VOUCHER_DATE, (SELECT FIRST 1 P.PERIOD FROM PERIODS P "
        "WHERE P.FIN_YR_CODE = H.FIN_YR_CODE AND EXTRACT(YEAR FROM P.START_DATE) = EXTRACT(YEAR FROM "
        "V.VOUCHER_DATE) AND EXTRACT(MONTH FROM P.START_DATE) = EXTRACT(MONTH FROM V.VOUCHER_DATE)), "
        "IIF(V.DR_CR = 'C', 1, -1) * (COALESCE(V.AMOUNT, 0) - COALESCE(V.DISC_AMOUNT, 0)), V.TRAN_CODE, "
        "V.TRAN_NO, "
        "V.VOUCHER_NO, V.FIN_YR_CODE "
        "FROM FINSCHACCT A JOIN FINSCHGROUP G ON G.FINSCHKEY = A.FINSCHKEY AND G.SLNO = A.SLNO "
        "JOIN FINSCHSUBGROUP SG ON SG.FINSCHKEY = A.FINSCHKEY AND SG.SLNO = A.SLNO AND SG.SUBSLNO = "
        "A.SUBSLNO "
        "JOIN ACLEVEL3 L3 ON L3.L3_CODE = A.PARENT_CODE JOIN ACMASTER M ON M.PARENT_CODE = A.PARENT_CODE "
        "JOIN VI_LEDGER V ON V.AC_CODE = M.AC_CODE JOIN TRANHEAD H ON H.TRAN_CODE = V.TRAN_CODE AND "
        "H.TRAN_NO = V.TRAN_NO JOIN FINYEAR Y ON Y.FIN_YR_CODE = V.FIN_YR_CODE "
        "LEFT JOIN ACMASTER HA ON HA.AC_CODE = H.AC_CODE LEFT JOIN SALESMAN S ON S.SALESMAN_CODE = "
        "H.SALESMAN_CODE "
        "WHERE A.FINSCHKEY = :K AND V.VOUCHER_DATE >= :F AND V.VOUCHER_DATE < :T "
        "ORDER BY G.PRINTORDER, SG.PRINTORDER, V.DEPTCODE, L3.L3_NAME, S.SALESMAN_NAME, M.AC_CODE");
    const QList<QVariantList> rows = FetchRows(tr, sql, p);
    RecreateRows(out, {rf("PRINTORDER", FieldType::Integer),    rf("PRINTORDER2", FieldType::Integer),
                       rf("GROUPNAME", FieldType::String, 30),  rf("SUBGROUPNAME", FieldType::String, 30),
                       rf("PARENT_CODE", FieldType::String, 4), rf("L3_NAME", FieldType::String, 30),
                       rf("DEPTCODE", FieldType::String, 10),   rf("SALESMAN_NAME", FieldType::String, 30),
                       rf("AC_CODE", FieldType::String, 8),     rf("AC_NAME2", FieldType::String, 100),
                       rf("AC_NAME1", FieldType::String, 100),  rf("FINYEAR", FieldType::String, 20),
                       rf("VOUCHER_DATE", FieldType::Date),     rf("PERIOD", FieldType::Integer),
                       rf("MonthName", FieldType::String, 12),  rf("AMOUNT", FieldType::Currency),
                       rf("TRAN_CODE", FieldType::Integer),     rf("TRAN_NO", FieldType::Integer),
                       rf("VOUCHER_NO", FieldType::Integer),    rf("FIN_YR_CODE", FieldType::Integer)});
    for (const QVariantList &r : rows) {
        // The first 14 columns, up to PERIOD, are taken as read; the month text goes in after
        // them, so the remaining columns each move up by one place.
        QVariantList v = r.mid(0, 14);
        // The period number is padded to two digits so that the texts sort in period order: "02 -
        // " comes before "10 - ", and period 3 with a June date reads "03 - Jun" in an English
        // locale. A NULL period becomes "00".
        v << QString::number(r.value(13).toInt()).rightJustified(2, QLatin1Char('0')) +
                 QStringLiteral(" - ") +
                 QLocale().monthName(r.value(12).toDate().month(), QLocale::ShortFormat)
          << RoundToCurrency(r.value(14).toDouble()) << r.value(15) << r.value(16) << r.value(17)
          << r.value(18);
        out.AppendRecord(v);
    }
    out.First();
}
