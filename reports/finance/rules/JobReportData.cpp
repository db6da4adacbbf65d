/*
 * Builds the rows of the job reports: cost sheet, job summaries, ledger and list, contract cost,
 * chart of accounts levels and salesman commission. The builders share one pattern: open a read
 * transaction, assemble SQL from the fragments at the top, bind the parameters, fetch, recreate
 * the output data set and append rows, with derived figures added in C++ where needed. Values are
 * matched to fields by position, so a select list and its field list have to change together.
 * Optional conditions add their text and their parameter in the same branch, and before any GROUP
 * BY is appended. The cost sheet's report is made from the two lists BuildCostSheet filled, so
 * that call comes first.
 */
#include "reports/finance/rules/JobReportData.h"

#include "platform/data/Currency.h"
#include "reports/finance/rules/FinRuleUtils.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/SessionReads.h"

#include <cmath>

namespace {

// The job row of a line (alias X carries JOB_NO): the job in the first department that has the number.
QString jobJoin(const char *alias) {
    // A job number can exist in several departments, and joining on the number alone would repeat
    // each ledger line once per department and multiply the sums. Taking the lowest DEPTCODE
    // leaves one job row per line: a job in departments 01 and 02 is read from 01. Being an inner
    // join, it also drops lines whose job number has no JOB_DEPT row.
    const QString a = QString::fromLatin1(alias);
    return QStringLiteral(
               " JOIN JOB_DEPT J ON J.JOB_NO = %1.JOB_NO AND J.DEPTCODE = "
               "(SELECT MIN(J2.DEPTCODE) FROM JOB_DEPT J2 WHERE J2.JOB_NO = %1.JOB_NO) ")
        .arg(a);
}

// The account of alias X with its level-1 group L1.
QString levelJoin(const char *alias) {
    // Climbs from the account through levels 3 and 2 to level 1, where PL_BS and the natural side
    // DR_CR are read. These are inner joins, so a line whose account lacks a link in that chain
    // disappears from the result. The text starts and ends with a space because callers glue it
    // between other clauses.
    return QStringLiteral(
               " JOIN ACMASTER M ON M.AC_CODE = %1.AC_CODE "
               "JOIN ACLEVEL3 L3 ON L3.L3_CODE = M.PARENT_CODE "
               "JOIN ACLEVEL2 L2 ON L2.L2_CODE = L3.PARENT_CODE "
               "JOIN ACLEVE1 L1 ON L1.L1_CODE = L2.PARENT_CODE ")
        .arg(QString::fromLatin1(alias));
}

// Line amount net of discount. Each part has its own COALESCE, since a null discount would
// otherwise make the whole difference null and SUM would skip the line.
const QString kLineAmount = QStringLiteral("(COALESCE(D.AMOUNT, 0) - COALESCE(D.DISC_AMOUNT, 0))");

// Shortens text to its field's size but passes null through, so a missing value stays null instead
// of becoming an empty string.
QVariant cut(const QVariant &v, int size) {
    return v.isNull() ? v : QVariant(v.toString().left(size));
}

// The selection's condition on lines D of headers H, and the code bound as :CODE. Typed codes are bound
// as text of their own length, so a code longer than its column finds nothing instead of failing.
QString selection(const CostSheetChoice &c) {
    switch (c.by) {
        case CostSheetBy::Department:
            return QStringLiteral(" AND D.DEPTCODE = CAST(:CODE AS VARCHAR(60))");
        case CostSheetBy::Salesman:
            return QStringLiteral(" AND H.SALESMAN_CODE = CAST(:CODE AS VARCHAR(60))");
        case CostSheetBy::Job:
            break;
    }
    return QStringLiteral(" AND D.JOB_NO = CAST(:CODE AS VARCHAR(60))");
}

// Shared FROM and WHERE of the cost sheet queries. The result still holds a %1 after the joins,
// where the caller puts extra joins; a caller that needs none must still call arg with an empty
// string, or the marker stays in the SQL. Lines without a job number and lines with RECONCILED 'A'
// are left out, and the upper date bound :T is exclusive.
QString commonLines(const CostSheetChoice &c) {
    return QStringLiteral(
               " FROM TRANHEAD H JOIN TRANDET D ON D.TRAN_CODE = H.TRAN_CODE AND D.TRAN_NO = H.TRAN_NO"
               " LEFT JOIN TRANCTRL C ON C.TRAN_CODE = H.TRAN_CODE") +
           QStringLiteral(
               "%1 WHERE COALESCE(D.RECONCILED, '') <> 'A' AND COALESCE(TRIM(D.JOB_NO), '') <> ''") +
           selection(c) +
           QStringLiteral(
               " AND H.VOUCHER_DATE >= :F AND H.VOUCHER_DATE < :T AND H.TRAN_STATUS = 'A'"
               " AND H.TRAN_CODE <> 0");
}

// Works on the voucher code of the header, so it can be appended to any statement that has
// TRANHEAD as H.
QString hidden(const CostSheetChoice &c) {
    QString s;
    if (c.hideInvoices)
        s += QStringLiteral(" AND H.TRAN_CODE <> 1");
    if (c.hideReceipts)
        s += QStringLiteral(" AND H.TRAN_CODE <> 3");
    return s;
}

// Binds :F, :T and :CODE, the complete set of parameters that commonLines and selection put in the
// SQL.
QVariantHash costSheetParams(const CostSheetChoice &c) {
    QVariantHash p = DayRangeParams(c.from, c.to);
    p.insert(QStringLiteral("CODE"), c.code.trimmed());
    return p;
}

// Columns: JOB_NO, TRAN_CODE, VOUCHER_NO, VOUCHER_DATE, AMOUNT, DR_CR, REF_DOC_NO, AC_CODE, TRAN_ABBREV,
// AC_NAME, NARRATION (+ PL_BS, nature of the line account in the line-account query).
QString headerQuery(const CostSheetChoice &c, const char *side, bool hide) {
    // The side is tested on the line, so a voucher with both debit and credit lines for a job can
    // appear in both lists.
    const QString common = commonLines(c).arg(QString()) + QStringLiteral(" AND D.DR_CR = '") +
                           QLatin1String(side) + QStringLiteral("'") + (hide ? hidden(c) : QString());
    // Codes 5, 7 and 17 show the account and side of their lines; other vouchers show those of the
    // header. The two code tests exclude each other, so no line is counted by both halves of the
    // union. Grouping by voucher and job merges lines: two lines of 100 and 50 on one voucher,
    // same job and account, become one row of 150. For header rows the DR_CR shown is the
    // header's, which can differ from the side that chose the list.
    const auto part = [&](bool lineAccount) {
        const QString ac = lineAccount ? QStringLiteral("D.AC_CODE") : QStringLiteral("H.AC_CODE");
        const QString dc = lineAccount ? QStringLiteral("D.DR_CR") : QStringLiteral("H.DR_CR");
        return QStringLiteral(
                   "SELECT D.JOB_NO, H.TRAN_CODE, H.VOUCHER_NO, CAST(H.VOUCHER_DATE AS DATE), SUM(") +
               kLineAmount + QStringLiteral("), ") + dc + QStringLiteral(", H.REF_DOC_NO, ") + ac +
               QStringLiteral(", MAX(C.TRAN_ABBREV), (SELECT A.AC_NAME FROM ACMASTER A WHERE A.AC_CODE = ") +
               ac + QStringLiteral("), H.NARRATION") + common +
               (lineAccount ? QStringLiteral(" AND H.TRAN_CODE IN (5, 7, 17)")
                            : QStringLiteral(" AND H.TRAN_CODE NOT IN (5, 7, 17)")) +
               QStringLiteral(
                   " GROUP BY D.JOB_NO, H.TRAN_CODE, H.VOUCHER_NO, CAST(H.VOUCHER_DATE AS DATE), ") +
               dc + QStringLiteral(", H.REF_DOC_NO, ") + ac + QStringLiteral(", H.NARRATION");
    };
    // A union is sorted by column position: 4 is the voucher date, 2 the voucher code and 3 the
    // voucher number.
    return part(false) + QStringLiteral(" UNION ALL ") + part(true) + QStringLiteral(" ORDER BY 4, 2, 3");
}

// One row per voucher line instead of one per voucher. It adds PL_BS and the level-1 DR_CR as
// columns 11 and 12, which BuildCostSheet needs to tell expense accounts apart. Lines whose
// FC_AMOUNT is null or zero are skipped, and the hide options apply to debit and credit lines
// alike.
QString detailQuery(const CostSheetChoice &c) {
    return QStringLiteral("SELECT D.JOB_NO, H.TRAN_CODE, H.VOUCHER_NO, CAST(H.VOUCHER_DATE AS DATE), ") +
           kLineAmount +
           QStringLiteral(
               ", D.DR_CR, H.REF_DOC_NO, D.AC_CODE, C.TRAN_ABBREV, M.AC_NAME, D.NARRATION, L1.PL_BS, "
               "L1.DR_CR") +
           commonLines(c).arg(levelJoin("D")) + QStringLiteral(" AND COALESCE(D.FC_AMOUNT, 0) <> 0") +
           hidden(c) + QStringLiteral(" ORDER BY H.TRAN_CODE, H.VOUCHER_NO, D.SERIAL_NO");
}

// Maps a query row to CostSheetListFields by position, with a running TKey from 1 in each list.
// The amount comes separately because the caller has already rounded it and may have turned its
// sign. The two cuts, 9 and 60, equal the sizes of ref_doc_no and narration.
void appendListRow(DataSet &list, const QVariantList &r, double amount) {
    list.AppendRecord({list.RecordCount() + 1, r.value(0), r.value(1), r.value(2), r.value(3), amount,
                       r.value(5), cut(r.value(6), 9), r.value(7), r.value(8), r.value(9).toString(),
                       cut(r.value(10), 60)});
}

// The line's department (alias line) and the job's salesman, when chosen.
void addDeptSalesman(QString &sql, QVariantHash &p, const JobSummaryChoice &c, const char *line) {
    // The caller's SQL must already have its WHERE clause and the job under alias J, and must not
    // yet have its GROUP BY. An empty code means no restriction, and then no parameter is bound
    // either.
    if (!c.deptCode.isEmpty()) {
        sql += QStringLiteral(" AND %1.DEPTCODE = CAST(:DEPT AS VARCHAR(60))").arg(QLatin1String(line));
        p.insert(QStringLiteral("DEPT"), c.deptCode);
    }
    if (!c.salesmanCode.isEmpty()) {
        sql += QStringLiteral(" AND J.SALESMAN_CODE = CAST(:SMAN AS VARCHAR(60))");
        p.insert(QStringLiteral("SMAN"), c.salesmanCode);
    }
}

FieldDef rf(const char *name, FieldType type, int size = 0) {
    return RuleField(name, type, size);
}

}  // namespace

// Margin as a share of income: 1000 income and 750 expense give 25. Zero or negative income gives
// 0, which also avoids the division by zero.
double CostSheetTotals::marginPercent() const {
    return income > 0 ? (income - expense) * 100 / income : 0;
}

// The order is relied on by appendListRow, and by BuildCostSheetReport, which takes TKey to be
// first and replaces it.
QList<FieldDef> CostSheetListFields() {
    return {rf("TKey", FieldType::Integer),        rf("Job_No", FieldType::String, 15),
            rf("Tran_Code", FieldType::Integer),   rf("Voucher_No", FieldType::Integer),
            rf("Voucher_date", FieldType::Date),   rf("amount", FieldType::Currency),
            rf("dr_cr", FieldType::String, 1),     rf("ref_doc_no", FieldType::String, 9),
            rf("ac_code", FieldType::String, 8),   rf("tran_type", FieldType::String, 3),
            rf("ac_name", FieldType::String, 100), rf("narration", FieldType::String, 60)};
}

CostSheetTotals BuildCostSheet(DbConnection &db, const CostSheetChoice &choice, DataSet &credits,
                               DataSet &debits) {
    DbTransaction tr(db, kReadBooks);
    const QList<FieldDef> defs = CostSheetListFields();
    // Both lists are emptied before the mode is chosen, so rows of an earlier build never remain
    // next to the new ones.
    RecreateRows(credits, defs);
    RecreateRows(debits, defs);
    CostSheetTotals t;
    const QVariantHash params = costSheetParams(choice);
    // Voucher mode runs one query per side. The hide options reach only the credit query here, so
    // hidden vouchers still contribute their debit lines.
    if (!choice.detailAccounts) {
        for (const QVariantList &r : FetchRows(tr, headerQuery(choice, "C", true), params)) {
            // Rounding comes before the test, so a credit that rounds to zero is dropped as well.
            // The debit loop has no such test and keeps its zero rows.
            const double amount = RoundToCurrency(r.value(4).toDouble());
            if (amount == 0)
                continue;
            appendListRow(credits, r, amount);
            t.income += amount;
        }
        for (const QVariantList &r : FetchRows(tr, headerQuery(choice, "D", false), params)) {
            const double amount = RoundToCurrency(r.value(4).toDouble());
            appendListRow(debits, r, amount);
            t.expense += amount;
        }
    } else {
        for (const QVariantList &r : FetchRows(tr, detailQuery(choice), params)) {
            // An expense account belongs to the profit and loss and has debit as the natural side
            // of its level-1 group.
            const bool expenseAccount =
                r.value(11).toString() == QLatin1String("P") && r.value(12).toString() == QLatin1String("D");
            const bool credit = r.value(5).toString() == QLatin1String("C");
            const double amount = RoundToCurrency(r.value(4).toDouble());
            // A credit counts as income unless it is on an expense account. There it is a
            // reduction of cost and goes to the debit list with a minus sign: a purchase of 500
            // and a return of 80 give an expense of 420 and leave income alone. Debits go to the
            // debit list whatever their account.
            if (credit && !expenseAccount) {
                appendListRow(credits, r, amount);
                t.income += amount;
            } else if (!credit || expenseAccount) {
                const double stored = credit ? -amount : amount;
                appendListRow(debits, r, stored);
                t.expense += stored;
            }
        }
    }
    credits.First();
    debits.First();
    // The sums are rounded again because adding doubles can leave a tiny remainder even when each
    // row was rounded.
    t.income = RoundToCurrency(t.income);
    t.expense = RoundToCurrency(t.expense);
    return t;
}

// Joins the two lists into one set for printing, credits as type A and debits as type B, with a
// heading and a voucher text per row. The view leaves out one list or keeps both.
void BuildCostSheetReport(DataSet &credits, DataSet &debits, CostSheetView view, DataSet &out) {
    QList<FieldDef> defs = {rf("TKey", FieldType::Integer), rf("RptType", FieldType::String, 1)};
    // mid(1) drops the list's own TKey, since the output has one of its own at the front.
    for (const FieldDef &d : CostSheetListFields().mid(1)) defs.append(d);
    defs << rf("RptHeading", FieldType::String, 10) << rf("VoucherText", FieldType::String, 20);
    RecreateRows(out, defs);
    const auto copy = [&out](DataSet &list, const char *type) {
        // Walking the list moves its current row, so the position is remembered here and restored
        // after the copy.
        const Bookmark mark = list.GetBookmark();
        for (list.First(); !list.Eof(); list.Next()) {
            // The key runs on across both lists: after three credits the first debit gets 4.
            QVariantList v{out.RecordCount() + 1, QString::fromLatin1(type)};
            // Starts at 1 to skip the list's TKey, matching the mid(1) in the field definitions.
            // Nulls are passed on as nulls, and currency goes over as a double, the form in which
            // appendListRow wrote it.
            for (int i = 1; i < list.FieldCount(); ++i) {
                const Field &f = list.FieldAt(i);
                v << (f.IsNull()                            ? QVariant()
                      : f.DataType() == FieldType::Currency ? QVariant(f.AsFloat())
                                                            : f.Value());
            }
            v << (type[0] == 'A' ? QStringLiteral("Credits") : QStringLiteral("Debits"))
              << (list.FieldByName(QStringLiteral("tran_type")).AsString() + QLatin1Char(' ') +
                  list.FieldByName(QStringLiteral("Voucher_No")).AsString());
            out.AppendRecord(v);
        }
        if (list.BookmarkValid(mark))
            list.GotoBookmark(mark);
    };
    if (view != CostSheetView::Debits)
        copy(credits, "A");
    if (view != CostSheetView::Credits)
        copy(debits, "B");
    out.First();
}

// Sums the same selection by line account, with debits and credits in separate columns and no
// netting. The hide options and the FC_AMOUNT test are not applied, so totals can differ from
// those of the lists. The account is left-joined: a code without a master row keeps its figures
// and only lacks a name.
void BuildCostSheetAccounts(DbConnection &db, const CostSheetChoice &choice, DataSet &out) {
    DbTransaction tr(db, kReadBooks);
    const QString sql =
        QStringLiteral("SELECT D.AC_CODE, MAX(M.AC_NAME), SUM(IIF(D.DR_CR = 'D', ") + kLineAmount +
        QStringLiteral(", 0)), SUM(IIF(D.DR_CR = 'C', ") + kLineAmount + QStringLiteral(", 0))") +
        commonLines(choice).arg(QStringLiteral(" LEFT JOIN ACMASTER M ON M.AC_CODE = D.AC_CODE")) +
        QStringLiteral(" GROUP BY D.AC_CODE ORDER BY D.AC_CODE");
    QueryRows(tr, sql, costSheetParams(choice),
              {rf("AC_CODE", FieldType::String, 8), rf("AC_NAME", FieldType::String, 100),
               rf("DEBIT", FieldType::Currency), rf("CREDIT", FieldType::Currency)},
              out);
}

// ---- cost sheet summary and job summary

void BuildCostSheetSummary(DbConnection &db, const JobSummaryChoice &c, DataSet &out) {
    // Income is the sum of all credits and expense that of all debits on profit-and-loss accounts,
    // whatever the nature of the account. A credit of 100 on an expense account therefore raises
    // income here, while BuildJobSummary takes it off the debit column. The date range applies to
    // the vouchers.
    DbTransaction tr(db, kReadBooks);
    QString sql = QStringLiteral(
                      "SELECT V.DEPTCODE, DP.DEPTNAME, S.SALESMAN_NAME, V.JOB_NO, CAST(J.JOB_DATE AS DATE), "
                      "SUM(IIF(V.DR_CR = 'C', COALESCE(V.AMOUNT, 0) - COALESCE(V.DISC_AMOUNT, 0), 0)), "
                      "SUM(IIF(V.DR_CR = 'D', COALESCE(V.AMOUNT, 0) - COALESCE(V.DISC_AMOUNT, 0), 0)) "
                      "FROM VI_LEDGER V") +
                  jobJoin("V") + levelJoin("V") +
                  QStringLiteral(
                      "LEFT JOIN DEPT DP ON DP.DEPTCODE = J.DEPTCODE "
                      "LEFT JOIN SALESMAN S ON S.SALESMAN_CODE = J.SALESMAN_CODE "
                      "WHERE L1.PL_BS = 'P' AND V.VOUCHER_DATE >= :F AND V.VOUCHER_DATE < :T");
    QVariantHash p = DayRangeParams(c.from, c.to);
    addDeptSalesman(sql, p, c, "V");
    // Two accounts give an IN list and a single one an equality. In the single case :INC carries
    // whichever of the two was filled, so :EXP must not be bound.
    if (!c.incomeAccount.isEmpty() && !c.expenseAccount.isEmpty()) {
        sql += QStringLiteral(" AND V.AC_CODE IN (CAST(:INC AS VARCHAR(60)), CAST(:EXP AS VARCHAR(60)))");
        p.insert(QStringLiteral("INC"), c.incomeAccount);
        p.insert(QStringLiteral("EXP"), c.expenseAccount);
    } else if (!c.incomeAccount.isEmpty() || !c.expenseAccount.isEmpty()) {
        sql += QStringLiteral(" AND V.AC_CODE = CAST(:INC AS VARCHAR(60))");
        p.insert(QStringLiteral("INC"), c.incomeAccount.isEmpty() ? c.expenseAccount : c.incomeAccount);
    }
    sql += QStringLiteral(" GROUP BY 1, 2, 3, 4, 5 ORDER BY 1, 2, 3, 4, 5");
    const QList<QVariantList> rows = FetchRows(tr, sql, p);
    RecreateRows(out, {rf("DEPTCODE", FieldType::String, 10), rf("DEPTNAME", FieldType::String, 50),
                       rf("SALESMAN_NAME", FieldType::String, 30), rf("JOB_NO", FieldType::String, 15),
                       rf("JOB_DATE", FieldType::Date), rf("INCOME", FieldType::Currency),
                       rf("EXPENSE", FieldType::Currency), rf("PROFIT", FieldType::Currency)});
    // The loop takes each row by copy because it is changed before it is appended. Profit is
    // computed from the rounded figures, so it agrees with the two columns beside it.
    for (QVariantList r : rows) {
        const double income = RoundToCurrency(r.value(5).toDouble()),
                     expense = RoundToCurrency(r.value(6).toDouble());
        r[5] = income;
        r[6] = expense;
        r << RoundToCurrency(income - expense);
        out.AppendRecord(r);
    }
    out.First();
}

// Every profit-and-loss line of the job counts, a line without department under an empty one.
void BuildJobSummary(DbConnection &db, const JobSummaryChoice &c, DataSet &out) {
    // Here the date range selects jobs by JOB_DATE, and the postings of a selected job count
    // whatever their own date. A job without a date meets neither bound and is left out. Each
    // amount is signed by the natural side of its account: on an income account a credit of 1000
    // and a debit of 200 give 800 in the credit column and nothing in the debit column.
    DbTransaction tr(db, kReadBooks);
    QString sql = QStringLiteral(
                      "SELECT D.DEPTCODE, DP.DEPTNAME, J.JOB_DESCRIPTION, S.SALESMAN_NAME, D.JOB_NO, "
                      "CAST(J.JOB_DATE AS DATE), "
                      "SUM(IIF(L1.DR_CR = 'C', IIF(D.DR_CR = 'C', 1, -1) * ") +
                  kLineAmount +
                  QStringLiteral(", 0)), SUM(IIF(L1.DR_CR = 'D', IIF(D.DR_CR = 'D', 1, -1) * ") +
                  kLineAmount +
                  QStringLiteral(
                      ", 0)) FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND "
                      "H.TRAN_NO = D.TRAN_NO") +
                  jobJoin("D") + levelJoin("D") +
                  QStringLiteral(
                      "LEFT JOIN DEPT DP ON DP.DEPTCODE = D.DEPTCODE "
                      "LEFT JOIN SALESMAN S ON S.SALESMAN_CODE = J.SALESMAN_CODE "
                      "WHERE L1.PL_BS = 'P' AND H.TRAN_STATUS = 'A' AND J.JOB_DATE >= :F AND "
                      "J.JOB_DATE < :T");
    QVariantHash p = DayRangeParams(c.from, c.to);
    addDeptSalesman(sql, p, c, "D");
    sql += QStringLiteral(" GROUP BY 1, 2, 3, 4, 5, 6 ORDER BY 1, 2, 3, 4, 5, 6");
    const QList<QVariantList> rows = FetchRows(tr, sql, p);
    RecreateRows(out,
                 {rf("DEPTCODE", FieldType::String, 10), rf("DEPTNAME", FieldType::String, 50),
                  rf("JOB_DESCRIPTION", FieldType::String, 50), rf("SALESMAN_NAME", FieldType::String, 30),
                  rf("JOB_NO", FieldType::String, 15), rf("JOB_DATE", FieldType::Date),
                  rf("CREDIT", FieldType::Currency), rf("DEBIT", FieldType::Currency),
                  rf("balance", FieldType::Currency), rf("perc", FieldType::Float)});
    for (QVariantList r : rows) {
        const double credit = RoundToCurrency(r.value(6).toDouble()),
                     debit = RoundToCurrency(r.value(7).toDouble());
        const double balance = RoundToCurrency(credit - debit);
        r[6] = credit;
        r[7] = debit;
        // The percentage is the balance against the credit column: 2000 credit and 1500 debit give
        // a balance of 500 and 25 percent. Without a positive credit it is 0.
        r << balance << (credit > 0 ? balance / credit * 100 : 0.0);
        out.AppendRecord(r);
    }
    out.First();
}

// ---- job ledger and job list

// With tax, each line counts its own tax once. A line with a tax code adds its rate (nothing when the
// voucher's prices include tax: its amount holds the tax already). A sales line that an inventory invoice
// or cash memo posted carries no tax code; it adds the rate of the document lines it was posted from (same
// account, department and job), weighted by their amounts as posted, so a posted line taxed at one rate
// adds exactly that rate.
QString jobDocumentRates(bool byDate) {
    // The weight is the line's net amount without tax: with tax-inclusive prices 105 at 5 percent
    // weighs 100. The rate is the weighted mean, so 100 at 5 percent and 300 at 0 percent on the
    // same account, department and job give 1.25. When the weights sum to zero, NULLIF makes the
    // rate null instead of dividing by zero, and the ledger reads that as 0.
    const QString w = QStringLiteral("X.NET / IIF(M.TAX_INCLUSIVE = 'Y', 1 + X.PERC / 100, 1)");
    // Grouping by all six join keys leaves at most one rate row per key, so the left join cannot
    // multiply ledger lines. The columns of the inner union are named by the list after X and
    // matched by position, so both of its halves must keep the same order. The join takes only
    // credit lines without a tax code and not of type 99.
    return QStringLiteral(
               "LEFT JOIN (SELECT M.FIN_YR_CODE, M.TRAN_CODE, M.INVNO, X.AC, X.DEPT, X.JOB, SUM(") +
           w + QStringLiteral(" * X.PERC) / NULLIF(SUM(") + w +
           QStringLiteral(
               "), 0) FROM I_INVMAS M JOIN (SELECT INVKEY, FUNC_IV_CONTRACTAC(AC_CODE, JOB_NO, CCKEY), "
               "COALESCE(DEPTCODE, ''), COALESCE(JOB_NO, ''), QUANTITY * PRICE - COALESCE(DISC_AMOUNT, 0), "
               "FUNC_TAXPERC(TAX_CODE) FROM I_INVDET UNION ALL SELECT A.INVKEY, C.SAC_CODE, "
               "COALESCE(A.DEPTCODE, ''), COALESCE(A.JOB_NO, ''), A.AMOUNT, FUNC_TAXPERC(A.TAX_CODE) FROM "
               "I_INVACC A LEFT JOIN I_CHARGES C ON C.CHARGEKEY = A.CHARGEKEY) X (INVKEY, AC, DEPT, JOB, "
               "NET, "
               "PERC) ON X.INVKEY = M.INVKEY WHERE M.TRAN_CODE IN (1, 21)") +
           (byDate ? QStringLiteral(" AND M.INVDATE >= :FROM_DATE AND M.INVDATE < :TO_DAY") : QString()) +
           QStringLiteral(
               " GROUP BY 1, 2, 3, 4, 5, 6) IR (FIN_YR_CODE, TRAN_CODE, INVNO, AC, DEPT, JOB, RATE) ON "
               "IR.FIN_YR_CODE = V.FIN_YR_CODE AND IR.TRAN_CODE = V.TRAN_CODE AND IR.INVNO = V.VOUCHER_NO "
               "AND "
               "IR.AC = V.AC_CODE AND IR.DEPT = COALESCE(V.DEPTCODE, '') AND IR.JOB = V.JOB_NO AND "
               "V.DR_CR = 'C' AND COALESCE(V.TAX_CODE, '') = '' AND COALESCE(V.TRAN_TYPE_ID, 0) <> 99 ");
}

void BuildJobLedger(DbConnection &db, const JobLedgerChoice &c, DataSet &out) {
    DbTransaction tr(db, kReadBooks);
    const QString net = QStringLiteral("(COALESCE(V.AMOUNT, 0) - COALESCE(V.DISC_AMOUNT, 0))");
    // The factor adds two rates, but a line with a tax code gets no IR row, so its own rate is not
    // joined by a document rate. A line of 200 at 5 percent becomes 210; with TAX_INCLUSIVE 'Y' an
    // amount of 210 stays 210. Lines of type 99 get neither rate and keep their amount.
    const QString withTax = net + QStringLiteral(
                                      " * (1 + (IIF(COALESCE(V.TRAN_TYPE_ID, 0) = 99 OR H.TAX_INCLUSIVE = "
                                      "'Y', 0, COALESCE(T.TAX_PERC, 0)) + COALESCE(IR.RATE, 0)) / 100)");
    const QString line = c.includeTax ? withTax : net;
    QString sql = QStringLiteral(
                      "SELECT DP.DEPTNAME, V.JOB_NO, J.JOB_DESCRIPTION, V.TRAN_ABBREV, V.VOUCHER_NO, "
                      "V.VOUCHER_DATE, V.AC_NAME, HA.AC_NAME, V.NARRATION, ") +
                  (c.includeTax ? QStringLiteral("V.TAX_CODE, T.TAX_PERC, ") : QString()) +
                  QStringLiteral("SUM(IIF(V.DR_CR = 'D', ") + line +
                  QStringLiteral(", NULL)), SUM(IIF(V.DR_CR = 'C', ") + line +
                  QStringLiteral(
                      ", NULL)) FROM VI_LEDGER V JOIN TRANHEAD H ON H.TRAN_CODE = V.TRAN_CODE AND "
                      "H.TRAN_NO = V.TRAN_NO LEFT JOIN ACMASTER HA ON HA.AC_CODE = H.AC_CODE") +
                  jobJoin("V") + QStringLiteral("LEFT JOIN DEPT DP ON DP.DEPTCODE = J.DEPTCODE ") +
                  (c.includeTax ? QStringLiteral("LEFT JOIN TAX T ON T.TAX_CODE = V.TAX_CODE ") +
                                      jobDocumentRates(c.byDate)
                                : QString()) +
                  QStringLiteral("WHERE V.TRAN_CODE <> 0");
    // The parameters follow the text: each one is added only in the branch that puts its
    // placeholder in the SQL.
    QVariantHash p;
    if (c.byDate) {
        sql += QStringLiteral(" AND V.VOUCHER_DATE >= :FROM_DATE AND V.VOUCHER_DATE <= :TO_DATE");
        p.insert(QStringLiteral("FROM_DATE"), c.from);
        p.insert(QStringLiteral("TO_DATE"), c.to);
        if (c.includeTax)
            p.insert(QStringLiteral("TO_DAY"), c.to.addDays(1));
    }
    if (!c.deptCode.isEmpty()) {
        sql += QStringLiteral(" AND V.DEPTCODE = CAST(:DEPTCODE AS VARCHAR(60))");
        p.insert(QStringLiteral("DEPTCODE"), c.deptCode);
    }
    // The range applies only when both ends are given. Job numbers are compared as text, not as
    // numbers, so '10' comes before '9'.
    if (!c.fromJobNo.isEmpty() && !c.toJobNo.isEmpty()) {
        sql += QStringLiteral(
            " AND V.JOB_NO >= CAST(:FROM_JOB_NO AS VARCHAR(60)) AND V.JOB_NO <= CAST(:TO_JOB_NO AS "
            "VARCHAR(60))");
        p.insert(QStringLiteral("FROM_JOB_NO"), c.fromJobNo);
        p.insert(QStringLiteral("TO_JOB_NO"), c.toJobNo);
    }
    // Number of leading columns that are not sums: nine, or eleven with tax code and rate. It sets
    // the GROUP BY positions and also tells where debit and credit start in a fetched row, so a
    // new descriptive column must be counted here.
    const int keys = c.includeTax ? 11 : 9;
    QStringList group;
    for (int i = 1; i <= keys; ++i) group << QString::number(i);
    sql += QStringLiteral(" GROUP BY ") + group.join(QStringLiteral(", ")) + QStringLiteral(" ORDER BY 2, 6");
    QList<FieldDef> defs = {
        rf("DEPTNAME", FieldType::String, 50),        rf("JOB_NO", FieldType::String, 15),
        rf("JOB_DESCRIPTION", FieldType::String, 50), rf("TRAN_ABBREV", FieldType::String, 3),
        rf("VOUCHER_NO", FieldType::Integer),         rf("VOUCHER_DATE", FieldType::Date),
        rf("AC_NAME1", FieldType::String, 100),       rf("AC_NAME2", FieldType::String, 100),
        rf("NARRATION", FieldType::String, 500)};
    if (c.includeTax)
        defs << rf("TAX_CODE", FieldType::String, 5) << rf("TAX_PERC", FieldType::Float);
    defs << rf("DEBIT", FieldType::Currency) << rf("CREDIT", FieldType::Currency)
         << rf("balance", FieldType::Currency);
    const QList<QVariantList> rows = FetchRows(tr, sql, p);
    RecreateRows(out, defs);
    for (QVariantList r : rows) {
        // A side without lines comes back as null, because the sums use NULL for the other side,
        // and stays empty in the report. The balance is that of this row alone, credit less debit
        // and not a running one; it is null only when both sides are.
        const QVariant debit = r.value(keys), credit = r.value(keys + 1);
        QVariant balance;
        if (!debit.isNull() || !credit.isNull())
            balance = RoundToCurrency(credit.toDouble() - debit.toDouble());
        r << balance;
        out.AppendRecord(r);
    }
    out.First();
}

QString JobListHeading(JobListShow show) {
    switch (show) {
        case JobListShow::Open:
            return QStringLiteral("JOB LIST REPORT - ACTIVE JOBS");
        case JobListShow::Closed:
            return QStringLiteral("JOB LIST REPORT - CLOSED JOBS");
        case JobListShow::Both:
            break;
    }
    return QStringLiteral("JOB LIST REPORT");
}

QStringList JobListAddressLines() {
    const QStringList v = ReadCompanyAddressRow();  // trimmed; 4 ADDRESS1, 5 CITY, 6 COUNTRY, 7 tel, 8 fax
    // Reads up to index 8, so the address row must have at least nine entries. The separators are
    // fixed and remain even where a part is empty.
    return {v[4] + QStringLiteral(", ") + v[5] + QStringLiteral(" - ") + v[6],
            QStringLiteral("Tel: ") + v[7] + QStringLiteral("  Fax: ") + v[8]};
}

// Lists JOB_DEPT rows directly, without the lowest-department rule, so a job number held in two
// departments appears twice. Jobs without a date are listed for any range. The brackets around the
// date test keep the status condition in force for those too.
void BuildJobList(DbConnection &db, const QDate &from, const QDate &to, JobListShow show, DataSet &out) {
    DbTransaction tr(db, kReadBooks);
    QString sql = QStringLiteral(
        "SELECT J.JOB_NO, CAST(J.JOB_DATE AS DATE), DP.DEPTNAME, J.JOB_DESCRIPTION, S.SALESMAN_NAME "
        "FROM JOB_DEPT J LEFT JOIN DEPT DP ON DP.DEPTCODE = J.DEPTCODE "
        "LEFT JOIN SALESMAN S ON S.SALESMAN_CODE = J.SALESMAN_CODE "
        "WHERE ((J.JOB_DATE >= :F AND J.JOB_DATE < :T) OR J.JOB_DATE IS NULL)");
    if (show == JobListShow::Open)
        sql += QStringLiteral(" AND J.STATUS = 'O'");
    else if (show == JobListShow::Closed)
        sql += QStringLiteral(" AND J.STATUS = 'C'");
    sql += QStringLiteral(" ORDER BY DP.DEPTNAME, J.JOB_DATE, J.JOB_NO");
    QueryRows(tr, sql, DayRangeParams(from, to),
              {rf("JOB_NO", FieldType::String, 15), rf("JOB_DATE", FieldType::Date),
               rf("DEPTNAME", FieldType::String, 50), rf("JOB_DESCRIPTION", FieldType::String, 50),
               rf("SALESMAN_NAME", FieldType::String, 30)},
              out);
}

QList<JobLookupRow> LoadJobLookup(DbConnection &db, const QStringList &statuses) {
    DbTransaction tr(db, kReadBooks);
    DbStatement st(tr, QStringLiteral("SELECT JOB_NO, DEPTCODE, JOB_DESCRIPTION FROM JOB_DEPT "
                                      "WHERE STATUS = :S1 OR STATUS = :S2 ORDER BY DEPTCODE, JOB_NO"));
    // The statement has two status places. A single status is bound to both, which leaves the
    // result unchanged, and entries after the second are ignored.
    st.setParam(QStringLiteral("S1"), statuses.value(0));
    st.setParam(QStringLiteral("S2"), statuses.value(1, statuses.value(0)));
    st.execute();
    QList<JobLookupRow> rows;
    while (st.next()) rows.append({st.value(0).toString(), st.value(1).toString(), st.value(2).toString()});
    return rows;
}

// ---- contract cost analysis

void BuildContractCost(DbConnection &db, const QString &jobNo, DataSet &out) {
    // Returns one row per JOB_TRANS row of the job, in year order, with the job's own figures
    // repeated on each. A job without such rows still gives one row, with null yearly amounts. The
    // final contract amount is the contract plus both variance totals: 1000, 200 and 50 give 1250,
    // of which 250 is the variation. The balance is PAYAPPAMT less RECVDAMT.
    DbTransaction tr(db, kReadBooks);
    const QList<QVariantList> rows = FetchRows(
        tr,
        QStringLiteral(
            "SELECT J.JOB_NO, J.JOB_DESCRIPTION, J.CLIENTNAME, COALESCE(J.CONTRACTAMT, 0), "
            "COALESCE(J.ESTIMATEDAMT, 0), COALESCE(J.CONTVARIANCETOTAL, 0) + "
            "COALESCE(J.ESTVARIANCETOTAL, 0), "
            "COALESCE(J.CONTRACTAMT, 0) + COALESCE(J.CONTVARIANCETOTAL, 0) + "
            "COALESCE(J.ESTVARIANCETOTAL, 0), "
            "E.ENGNAME, T.MATERIAL, T.WAGES, T.PAYAPPAMT, T.RECVDAMT, T.RETAMT, T.FIN_YR_CODE, "
            "COALESCE(T.MATERIAL, 0) + COALESCE(T.WAGES, 0), Y.START_YEAR || ' - ' || Y.END_YEAR, "
            "COALESCE(T.PAYAPPAMT, 0) - COALESCE(T.RECVDAMT, 0) "
            "FROM JOB_DEPT J LEFT JOIN JOB_TRANS T ON T.JOB_NO = J.JOB_NO "
            "LEFT JOIN FINYEAR Y ON Y.FIN_YR_CODE = T.FIN_YR_CODE "
            "LEFT JOIN ENGINEER E ON E.ENGKEY = J.ENGKEY "
            "WHERE J.JOB_NO = :JOBNO AND J.DEPTCODE = (SELECT MIN(J2.DEPTCODE) FROM JOB_DEPT J2 WHERE "
            "J2.JOB_NO = :JOBNO) ORDER BY T.FIN_YR_CODE"),
        {{QStringLiteral("JOBNO"), jobNo}});
    RecreateRows(out, {rf("job_no", FieldType::String, 15), rf("JobDesc", FieldType::String, 50),
                       rf("clientname", FieldType::String, 40), rf("InitialContAmt", FieldType::Float),
                       rf("EstAmount", FieldType::Float), rf("VariationAmt", FieldType::Float),
                       rf("FinalContAmt", FieldType::Float), rf("engname", FieldType::String, 30),
                       rf("material", FieldType::Float), rf("wages", FieldType::Float),
                       rf("PaymtAppAmt", FieldType::Float), rf("ReceivedAmt", FieldType::Float),
                       rf("retamt", FieldType::Float), rf("fin_yr_code", FieldType::Integer),
                       rf("TotalExpenses", FieldType::Float), rf("YearText", FieldType::String, 20),
                       rf("Balance", FieldType::Float)});
    for (const QVariantList &r : rows) out.AppendRecord(r);
    out.First();
}

// Expects the rows of BuildContractCost. An inactive or empty set returns the figures as they are
// initialised. The current row is moved and ends on the first one.
ContractCostFigures ContractCostTotals(DataSet &rows) {
    ContractCostFigures f;
    if (!rows.Active() || rows.IsEmpty())
        return f;
    const auto num = [&rows](const char *name) {
        return rows.FieldByName(QLatin1String(name)).AsCurrency().toDouble();
    };
    rows.First();
    // Estimate and final contract are repeated on each row and so are read once: with two years of
    // a 1250 contract a sum would give 2500. The yearly amounts below are added up.
    f.estimate = num("EstAmount");
    f.finalContract = num("FinalContAmt");
    for (; !rows.Eof(); rows.Next()) {
        f.expenses += num("TotalExpenses");
        f.claimed += num("PaymtAppAmt");
        f.received += num("ReceivedAmt");
    }
    rows.First();
    return f;
}

// Fills one set per level of the chart of accounts. The three lower sets carry PARENT_CODE, which
// holds the code of the level above and links each set to the one before it.
void BuildChartLevels(DbConnection &db, DataSet &level1, DataSet &level2, DataSet &level3,
                      DataSet &accounts) {
    DbTransaction tr(db, kReadBooks);
    QueryRows(tr, QStringLiteral("SELECT L1_CODE, L1_NAME FROM ACLEVE1 ORDER BY L1_CODE"), {},
              {rf("L1_CODE", FieldType::String, 1), rf("L1_NAME", FieldType::String, 30)}, level1);
    // The lower levels: table, code and name fields, the parent's code width, the code's, the name's.
    struct Level {
        const char *table, *code, *name;
        int parentWidth, codeWidth, nameWidth;
        DataSet &out;
    };
    // Each entry's parent width equals the code width of the level above: 1, 2 and 4. The set is
    // held by reference, so the query fills the caller's own data set.
    for (const Level &l : {Level{"ACLEVEL2", "L2_CODE", "L2_NAME", 1, 2, 30, level2},
                           Level{"ACLEVEL3", "L3_CODE", "L3_NAME", 2, 4, 30, level3},
                           Level{"ACMASTER", "AC_CODE", "AC_NAME", 4, 8, 100, accounts}})
        QueryRows(tr,
                  QStringLiteral("SELECT PARENT_CODE, %1, %2 FROM %3 ORDER BY PARENT_CODE, %1")
                      .arg(QLatin1String(l.code), QLatin1String(l.name), QLatin1String(l.table)),
                  {},
                  {rf("PARENT_CODE", FieldType::String, l.parentWidth),
                   rf(l.code, FieldType::String, l.codeWidth), rf(l.name, FieldType::String, l.nameWidth)},
                  l.out);
}

// ---- salesman commission

void BuildInvoiceCommission(DbConnection &db, const CommissionChoice &c, DataSet &out) {
    // Reads vouchers of codes 1, 21 and 7. The status test uses IS DISTINCT FROM so that a null
    // status is kept; a plain <> would drop it. The first subquery has a value only for code 7,
    // where it sums the lines on accounts starting with 4. The second takes the applied amount of
    // a code 11 voucher, with FIRST 1 holding it to the single row a column subquery may return.
    DbTransaction tr(db, kReadBooks);
    QString sql = QStringLiteral(
        "SELECT H.TRAN_NO, H.TRAN_CODE, H.VOUCHER_NO, CAST(H.VOUCHER_DATE AS DATE), H.REF_DOC_NO, "
        "H.NARRATION, "
        "H.AMOUNT, H.DISC_AMOUNT, H.SALESMAN_CODE, S.SALESMAN_NAME, H.AC_CODE, M.AC_NAME, "
        "(SELECT SUM(COALESCE(P.AMOUNT, 0) - COALESCE(P.DISC_AMOUNT, 0)) FROM TRANDET P "
        "WHERE H.TRAN_CODE = 7 AND P.TRAN_CODE = 7 AND P.TRAN_NO = H.TRAN_NO AND P.AC_CODE STARTING WITH "
        "'4'), "
        "(SELECT FIRST 1 B.APPL_AMOUNT FROM BILLALLO B WHERE B.ALLOC_TRAN_CODE = H.TRAN_CODE AND "
        "B.ALLOC_TRAN_NO = H.TRAN_NO AND B.TRAN_CODE = 11 ORDER BY B.TRAN_NO, B.SERIAL_NO) "
        "FROM TRANHEAD H LEFT JOIN SALESMAN S ON S.SALESMAN_CODE = H.SALESMAN_CODE "
        "LEFT JOIN ACMASTER M ON M.AC_CODE = H.AC_CODE "
        "WHERE H.TRAN_STATUS IS DISTINCT FROM 'C' AND H.TRAN_CODE IN (1, 21, 7) AND H.VOUCHER_DATE >= :F "
        "AND H.VOUCHER_DATE < :T");
    QVariantHash p = DayRangeParams(c.from, c.to);
    if (!c.salesmanCode.isEmpty()) {
        sql += QStringLiteral(" AND H.SALESMAN_CODE = CAST(:SMAN AS VARCHAR(60))");
        p.insert(QStringLiteral("SMAN"), c.salesmanCode);
    }
    sql += QStringLiteral(" ORDER BY H.SALESMAN_CODE, H.TRAN_CODE, H.VOUCHER_NO");
    const QList<QVariantList> rows = FetchRows(tr, sql, p);
    RecreateRows(out, {rf("Tran_No", FieldType::Integer), rf("Tran_Code", FieldType::Integer),
                       rf("Voucher_No", FieldType::Integer), rf("Voucher_Date", FieldType::Date),
                       rf("Ref_Doc_No", FieldType::String, 20), rf("Narration", FieldType::String, 500),
                       rf("Amount", FieldType::Float), rf("Disc_Amount", FieldType::Float),
                       rf("Salesman_Code", FieldType::String, 3), rf("Salesman_Name", FieldType::String, 30),
                       rf("Ac_Code", FieldType::String, 8), rf("Ac_Name", FieldType::String, 100),
                       rf("Posnetamt", FieldType::Float), rf("Allocnetamt", FieldType::Float),
                       rf("netamount", FieldType::Currency), rf("commperc", FieldType::Float),
                       rf("commamount", FieldType::Currency)});
    for (QVariantList r : rows) {
        // Net is amount less discount, plus the code 7 lines, less the applied credit: 1000, 50, 0
        // and 150 give 800. Missing values are null and convert to 0, so they drop out of the sum.
        // The commission is taken from the rounded net.
        const double net = RoundN(
            r.value(6).toDouble() - r.value(7).toDouble() + r.value(12).toDouble() - r.value(13).toDouble(),
            c.decimals);
        r << net << c.percent << percentOf(Currency::fromDouble(net), c.percent, c.decimals).toDouble();
        out.AppendRecord(r);
    }
    out.First();
}

// Commission by job on credits less debits of its ledger lines in the range: 1000 credit and 400
// debit give 600. Accounts are not limited to profit and loss, and discounts are not taken off.
// Department and salesman are inner joins, so a job without a salesman does not appear.
void BuildJobCommission(DbConnection &db, const CommissionChoice &c, DataSet &out) {
    DbTransaction tr(db, kReadBooks);
    QString sql = QStringLiteral(
                      "SELECT S.SALESMAN_NAME, DP.DEPTNAME, V.JOB_NO, CAST(J.JOB_DATE AS DATE), "
                      "SUM(IIF(V.DR_CR = 'C', 1, -1) * COALESCE(V.AMOUNT, 0)) FROM VI_LEDGER V") +
                  jobJoin("V") +
                  QStringLiteral(
                      "JOIN DEPT DP ON DP.DEPTCODE = J.DEPTCODE "
                      "JOIN SALESMAN S ON S.SALESMAN_CODE = J.SALESMAN_CODE "
                      "WHERE V.VOUCHER_DATE >= :F AND V.VOUCHER_DATE < :T");
    QVariantHash p = DayRangeParams(c.from, c.to);
    if (!c.salesmanCode.isEmpty()) {
        sql += QStringLiteral(" AND J.SALESMAN_CODE = CAST(:SMAN AS VARCHAR(60))");
        p.insert(QStringLiteral("SMAN"), c.salesmanCode);
    }
    sql += QStringLiteral(" GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4");
    const QList<QVariantList> rows = FetchRows(tr, sql, p);
    RecreateRows(out, {rf("SALESMAN_NAME", FieldType::String, 30), rf("DEPTNAME", FieldType::String, 50),
                       rf("JOB_NO", FieldType::String, 15), rf("JOB_DATE", FieldType::Date),
                       rf("AMOUNT", FieldType::Currency), rf("commission", FieldType::Currency)});
    for (QVariantList r : rows) {
        const double amount = RoundToCurrency(r.value(4).toDouble());
        r[4] = amount;
        // With a zero or negative amount or percentage the commission is null, not 0. Its
        // precision is fixed at 4 decimals here, while the invoice commission uses the chosen
        // decimals.
        r << (amount > 0 && c.percent > 0
                  ? QVariant(percentOf(Currency::fromDouble(amount), c.percent, 4).toDouble())
                  : QVariant());
        out.AppendRecord(r);
    }
    out.First();
}
