/*
 * Builds the SQL of the stock issue reports and the ledger exception checks, runs it and shapes
 * the rows for the reports. An Open method binds the period and its other values, has IvOpenChain
 * run the statement into a chain's read-only data set, then has IvCopyRows fill a second data set,
 * where a callback may round an amount or add a computed column. OpenJournal also opens the
 * period's sales, which SalesTotal reads back, so it has to run first. The exception checks share
 * one SELECT whose gaps are filled according to the check number.
 */
#include "reports/inventory/IvStockIssueData.h"

#include "accounts/core/AcDataMdl.h"
#include "inventory/core/IvStatements.h"
#include "platform/data/FieldDefs.h"
#include "reports/inventory/IvRptCriteria.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/NumberFormats.h"

namespace {

// The row callbacks read their amounts, quantities and costs through this one conversion, so the
// reports turn a field into a number in the same way.
double num(const QVariant &v) {
    return ivsql::number(v);
}

// Falls back to two decimals when there is no accounts data module, so the amounts can still be
// rounded.
int baseDecimals() {
    return dmAccounts ? dmAccounts->AC_BaseCurrencyDecimals() : 2;
}

// Lines of active stock issues in the period.
const char *const kIssueLines =
    "FROM I_INVDET d JOIN I_INVMAS m ON m.INVKEY = d.INVKEY "
    "WHERE m.TRAN_CODE = 20 AND m.TRAN_STATUS = 'A' AND CAST(m.INVDATE AS DATE) >= :FROMDATE "
    "AND CAST(m.INVDATE AS DATE) <= :TODATE";

// kIssueLines ends inside a WHERE clause, which is why the text after %1 goes on with AND. GROUP
// BY 1, 2 means the first two selected columns: two lines of 30 and 20 for one department on one
// day give one row of 50.
QString deptIssuesSql() {
    return QStringLiteral(
               "SELECT CAST(m.INVDATE AS DATE) AS INVDATE, d.DEPTCODE, SUM(d.COST * d.QUANTITY) AS AMOUNT %1 "
               "AND d.DEPTCODE IS NOT NULL AND d.DEPTCODE <> '' GROUP BY 1, 2 ORDER BY 1, 2")
        .arg(QLatin1String(kIssueLines));
}

// The issues of each day against the sales of invoices and cash memos, each voucher counted once.
const char *const kComparisonSql =
    "SELECT INVDATE, SUM(ISSUES) AS ISSUES, SUM(SALES) AS SALES FROM ("
    "SELECT CAST(m.INVDATE AS DATE) AS INVDATE, d.QUANTITY * d.COST AS ISSUES, CAST(0 AS DOUBLE PRECISION) "
    "AS SALES "
    "FROM I_INVDET d JOIN I_INVMAS m ON m.INVKEY = d.INVKEY WHERE m.TRAN_CODE = 20 AND m.TRAN_STATUS = 'A' "
    "AND m.FIN_YR_CODE = :FIN_YR_CODE AND CAST(m.INVDATE AS DATE) >= :FROMDATE AND CAST(m.INVDATE AS DATE) "
    "<= :TODATE "
    "UNION ALL "
    "SELECT CAST(m.INVDATE AS DATE), CAST(0 AS DOUBLE PRECISION), "
    "COALESCE(m.AMOUNT, 0) - COALESCE(m.DISC_AMOUNT, 0) FROM I_INVMAS m WHERE m.TRAN_CODE IN (1, 21) "
    "AND m.TRAN_STATUS = 'A' AND m.FIN_YR_CODE = :FIN_YR_CODE AND CAST(m.INVDATE AS DATE) >= :FROMDATE "
    "AND CAST(m.INVDATE AS DATE) <= :TODATE) GROUP BY INVDATE ORDER BY INVDATE";

// The cost is the quantity-weighted mean, so that cost x quantity is what the lines issued.
QString journalSql() {
    // Lines with the same day, department, product and unit merge into one row. Issuing 2 at 5 and
    // 3 at 10 gives quantity 5 and cost 40 / 5 = 8, and 8 x 5 is 40 again. Quantities that add up
    // to 0 take the plain average cost, which avoids a division by zero. The left joins keep lines
    // whose department, product or unit has no record.
    return QStringLiteral(
        "SELECT CAST(m.INVDATE AS DATE) AS INVDATE, d.DEPTCODE, dp.DEPTNAME, p.PRODCODE1 AS PRODCODE, "
        "p.PRODDESC, u.UNITDESC, SUM(d.QUANTITY) AS QUANTITY, "
        "CASE WHEN SUM(d.QUANTITY) <> 0 THEN SUM(d.QUANTITY * d.COST) / SUM(d.QUANTITY) ELSE AVG(d.COST) END "
        "AS COST "
        "FROM I_INVDET d JOIN I_INVMAS m ON m.INVKEY = d.INVKEY LEFT JOIN DEPT dp ON dp.DEPTCODE = "
        "d.DEPTCODE "
        "LEFT JOIN I_PRODUCT p ON p.PRODKEY = d.PRODKEY LEFT JOIN I_UNIT u ON u.UNITKEY = d.UNITKEY "
        "WHERE m.TRAN_CODE = 20 AND m.TRAN_STATUS = 'A' AND CAST(m.INVDATE AS DATE) >= :FROMDATE "
        "AND CAST(m.INVDATE AS DATE) <= :TODATE "
        "GROUP BY 1, 2, 3, 4, 5, 6 ORDER BY 1, 2, 4");
}

// Reads voucher headers alone, so a voucher with several lines adds its net amount once. The outer
// COALESCE turns the null sum of a period without vouchers into 0.
const char *const kSalesSql =
    "SELECT COALESCE(SUM(COALESCE(m.AMOUNT, 0) - COALESCE(m.DISC_AMOUNT, 0)), 0) AS SALES FROM I_INVMAS m "
    "WHERE m.TRAN_CODE IN (1, 21) AND m.TRAN_STATUS = 'A' AND CAST(m.INVDATE AS DATE) >= :FROMDATE "
    "AND CAST(m.INVDATE AS DATE) <= :TODATE";

// Both ends of the job range are included, and a line with a null job number fails the comparison
// and stays out. The description stored on the line wins over the product's own.
QString jobWiseSql() {
    return QStringLiteral(
        "SELECT dp.DEPTNAME, d.JOB_NO, cc.CCDESC, m.INVNO, m.INVDATE, p.PRODCODE1 AS PRODCODE, "
        "COALESCE(d.PRODDESC, p.PRODDESC) AS PRODDESC, d.LOCKEY, d.QUANTITY, d.COST "
        "FROM I_INVDET d JOIN I_INVMAS m ON m.INVKEY = d.INVKEY LEFT JOIN DEPT dp ON dp.DEPTCODE = "
        "d.DEPTCODE "
        "LEFT JOIN CCENTRE cc ON cc.CCKEY = d.CCKEY LEFT JOIN I_PRODUCT p ON p.PRODKEY = d.PRODKEY "
        "WHERE m.TRAN_CODE = 20 AND m.TRAN_STATUS = 'A' AND d.JOB_NO >= :FROMJOB AND d.JOB_NO <= :TOJOB "
        "AND CAST(m.INVDATE AS DATE) >= :FROMDATE AND CAST(m.INVDATE AS DATE) <= :TODATE "
        "ORDER BY d.JOB_NO, cc.CCDESC, m.INVDATE");
}

// The keys must match the :FROMDATE and :TODATE of the statements, without the colon. The
// statements cast the voucher date to DATE, so a document late on the last day still counts.
QVariantHash period(const QDate &from, const QDate &to) {
    return {{QStringLiteral("FROMDATE"), from}, {QStringLiteral("TODATE"), to}};
}

// Describes a column the statement does not return; the row callback of the copy fills it in.
FieldDef floatField(const QString &name) {
    return MakeFieldDef(name, FieldType::Float);
}

// ---- exception checks: ledger rows with an account, their product, unit and location
const char *const kExceptionSelect =
    "SELECT %1 t.VOUCHER_DATE, t.VOUCHER_NO, t.TRAN_CODE, t.TRAN_NO, t.SERIAL_NO, t.PRODKEY, c.TRAN_ABBREV, "
    "a.AC_NAME, p.PRODCODE1, p.PRODDESC, CAST(TRIM(COALESCE(p.PRODCODE1, '')) || ' ' || COALESCE(p.PRODDESC, "
    "'') "
    "AS VARCHAR(230)) AS DESCRIPTION, l.LOCDESC, u.UNITDESC, %2 AS QTY, t.PRICE, t.STOCK, "
    "CAST(t.TRAN_CODE || '-' || t.TRAN_NO AS VARCHAR(24)) AS DOCKEY "
    "FROM VI_I_TRANSPROD t JOIN ACMASTER a ON a.AC_CODE = t.AC_CODE JOIN I_PRODUCT p ON p.PRODKEY = "
    "t.PRODKEY "
    "LEFT JOIN TRANCTRL c ON c.TRAN_CODE = t.TRAN_CODE LEFT JOIN I_UNIT u ON u.UNITKEY = p.LUNITKEY "
    "LEFT JOIN I_LOCATION l ON l.LOCKEY = t.LOCKEY %3 "
    "WHERE CAST(t.VOUCHER_DATE AS DATE) >= :FROMDATE AND CAST(t.VOUCHER_DATE AS DATE) <= :TODATE AND %4 "
    "ORDER BY t.VOUCHER_DATE, c.TRAN_ABBREV, t.VOUCHER_NO%5";

// The stock of the product just before the row: the running stock of its latest earlier row.
const char *const kPriorStock =
    "(SELECT SUM(r.QUANTITY) FROM I_TRANSPROD r WHERE r.PRODKEY = t.PRODKEY AND r.VOUCHER_DATE < "
    "t.VOUCHER_DATE)";

// What active return lines gave back of the row's line, in base units.
QString returned(const char *lines, const char *master, const char *key, const char *srcKey,
                 const char *srcLine) {
    // Serves delivery orders and goods received alike, as their returns differ just in table and
    // key names. Names cannot be bound as parameters, so they are pasted in and must stay fixed
    // literals. A return of 2 in a unit with LMFACTOR 12 counts as 24, and a line without a unit
    // uses factor 1. The outer COALESCE gives 0 when nothing came back; a null would make the
    // pending quantity null and drop the row.
    return QStringLiteral(
               "COALESCE((SELECT SUM(rd.QUANTITY * COALESCE(ru.LMFACTOR, 1)) FROM %1 rd JOIN %2 rm ON rm.%3 "
               "= rd.%3 "
               "LEFT JOIN I_UNIT ru ON ru.UNITKEY = rd.UNITKEY WHERE rm.TRAN_STATUS = 'A' AND rd.PRODKEY = "
               "t.PRODKEY "
               "AND rd.%4 = t.TRAN_NO AND rd.%5 = t.SERIAL_NO), 0)")
        .arg(QLatin1String(lines), QLatin1String(master), QLatin1String(key), QLatin1String(srcKey),
             QLatin1String(srcLine));
}

// The check number is the position of the name in IvExceptionChecks, so the cases and that list
// must change together.
QString exceptionSql(int check) {
    const QString plainQty = QStringLiteral("ABS(t.QUANTITY)");
    // The sum covers all locations and leaves out rows with the same date and time. For a product
    // without an earlier row it is null, and null < 0 is not true, so checks 1 and 4 do not report
    // such a row.
    const QString prior = QString::fromLatin1(kPriorStock);
    auto sql = [](const QString &first, const QString &qty, const QString &join, const QString &where,
                  const QString &order = QString()) {
        // One arg call fills the five gaps at once, so the inserted SQL is not scanned again for
        // place markers. An empty argument simply removes its gap.
        return QString::fromLatin1(kExceptionSelect).arg(first, qty, join, where, order);
    };
    switch (check) {
        // Tests the stock stored on the ledger row itself, whatever kind of document wrote it.
        case 0:
            return sql(QString(), plainQty, QString(), QStringLiteral("t.STOCK < 0"));
        case 1:
            return sql(QString(), plainQty, QString(),
                       QStringLiteral("t.TRAN_CODE = 2 AND ") + prior + " < 0");
        // Pending is the delivered quantity less what active returns gave back, and it is shown as
        // QTY in place of the row's own quantity. Delivered 10 with 4 returned lists 6; with all
        // 10 returned the result is 0 and the row is left out.
        case 2: {
            const QString pending =
                QStringLiteral("(ABS(t.QUANTITY) - %1)")
                    .arg(returned("I_DORETDET", "I_DORETMAS", "DORETKEY", "DOKEY", "DOSLKEY"));
            return sql(QString(), pending, QString(),
                       QStringLiteral("t.TRAN_CODE = 32 AND t.QUANTITY <> 0 AND ") + pending + " > 0");
        }
        // Works like the delivery order check, with the return tables and keys of goods received.
        case 3: {
            const QString pending =
                QStringLiteral("(ABS(t.QUANTITY) - %1)")
                    .arg(returned("I_GRVRETDET", "I_GRVRETMAS", "GRVRETKEY", "GRVKEY", "GRVSLKEY"));
            return sql(QString(), pending, QString(),
                       QStringLiteral("t.TRAN_CODE = 36 AND t.QUANTITY <> 0 AND ") + pending + " > 0");
        }
        // FIRST 1 lists at most one row, the earliest in the sort order. The row must belong to an
        // active assembly and have a negative sum before it, and its product must have no opening
        // row (code 0, number 0) and a first ledger row of another code than 41.
        case 4:
            return sql(
                QStringLiteral("FIRST 1"), plainQty, QString(),
                QStringLiteral(
                    "t.TRAN_CODE = 41 AND EXISTS (SELECT 1 FROM I_ASMMAS s WHERE s.ADJKEY = t.TRAN_NO AND "
                    "s.TRAN_STATUS = 'A') AND ") +
                    prior +
                    QStringLiteral(
                        " < 0 AND NOT EXISTS (SELECT 1 FROM I_TRANSPROD o WHERE o.PRODKEY = t.PRODKEY AND "
                        "o.TRAN_CODE = 0 AND o.TRAN_NO = 0) AND (SELECT FIRST 1 f.TRAN_CODE FROM I_TRANSPROD "
                        "f "
                        "WHERE f.PRODKEY = t.PRODKEY ORDER BY f.VOUCHER_DATE, f.TRAN_NO, f.SERIAL_NO) <> "
                        "41"));
        // The subquery counts rows per purchase and product within the period. A purchase with one
        // product on two lines has a count of 2 and is taken; one with two products on a line each
        // has two counts of 1 and is not. The added sort on PRODCODE1 puts the repeated lines next
        // to each other.
        case 5:
            return sql(
                QString(), plainQty,
                QStringLiteral(
                    "JOIN (SELECT r.TRAN_NO, r.PRODKEY FROM I_TRANSPROD r WHERE r.TRAN_CODE = 2 AND "
                    "CAST(r.VOUCHER_DATE AS DATE) >= :FROMDATE AND CAST(r.VOUCHER_DATE AS DATE) <= :TODATE "
                    "GROUP BY r.TRAN_NO, r.PRODKEY HAVING COUNT(*) > 1) dup ON dup.TRAN_NO = t.TRAN_NO"),
                QStringLiteral("t.TRAN_CODE = 2"), QStringLiteral(", p.PRODCODE1"));
        // Open builds the SQL before it touches any rows, so an unknown number leaves the previous
        // result as it was.
        default:
            throw MolvoError(QStringLiteral("Unknown exception report."));
    }
}

}  // namespace

// The chains' own data sets are read-only; computed columns go into the separate cds copies.
TIvStockIssueData::TIvStockIssueData()
    : DeptIssuesQ(QStringLiteral("DeptIssuesQ"), deptIssuesSql()),
      cdsDeptIssues(QStringLiteral("cdsDeptIssues")),
      ComparisonQ(QStringLiteral("ComparisonQ"), QString::fromLatin1(kComparisonSql)),
      cdsComparison(QStringLiteral("cdsComparison")),
      JournalQ(QStringLiteral("JournalQ"), journalSql()),
      cdsJournal(QStringLiteral("cdsJournal")),
      Sales(QStringLiteral("Sales"), QString::fromLatin1(kSalesSql)),
      JobWiseQ(QStringLiteral("JobWiseQ"), jobWiseSql()),
      cdsJobWise(QStringLiteral("cdsJobWise")) {
    for (DataChain *c : {&DeptIssuesQ, &ComparisonQ, &JournalQ, &Sales, &JobWiseQ}) c->cds.SetReadOnly(true);
}

DataSet &TIvStockIssueData::OpenDeptIssues(const QDate &from, const QDate &to) {
    IvOpenChain(DeptIssuesQ, deptIssuesSql(), TIvCriteria(), period(from, to));
    const int dec = baseDecimals();
    // Rounds the finished sum of the day and department, not each line, so small line amounts do
    // not lose their fractions one by one.
    IvCopyRows(DeptIssuesQ.cds, cdsDeptIssues, {}, [dec](QVariantHash &r) {
        r.insert(QStringLiteral("AMOUNT"), RoundN(num(r.value(QStringLiteral("AMOUNT"))), dec));
    });
    return cdsDeptIssues;
}

TIvStockIssueData::Totals TIvStockIssueData::OpenComparison(const QDate &from, const QDate &to,
                                                            int finYrCode) {
    QVariantHash params = period(from, to);
    params.insert(QStringLiteral("FIN_YR_CODE"), finYrCode);
    IvOpenChain(ComparisonQ, QString::fromLatin1(kComparisonSql), TIvCriteria(), params);
    const int dec = baseDecimals();
    Totals t;
    // The issues are rounded per day before they are added, so the total agrees with the printed
    // rows; the sales are added as read.
    IvCopyRows(ComparisonQ.cds, cdsComparison, {floatField(QStringLiteral("avgcost"))}, [&](QVariantHash &r) {
        const double issues = RoundN(num(r.value(QStringLiteral("ISSUES"))), dec);
        const double sales = num(r.value(QStringLiteral("SALES")));
        r.insert(QStringLiteral("ISSUES"), issues);
        r.insert(QStringLiteral("avgcost"), issues != 0 && sales != 0 ? issues / sales * 100 : 0.0);
        t.issues += issues;
        t.sales += sales;
    });
    // Taken from the totals, not as a mean of the daily percentages. Issues of 50 against sales of
    // 100 and 10 against 400 give 60 / 500 = 12 percent, while the mean of 50 and 2.5 would be
    // 26.25.
    t.percent = t.issues != 0 && t.sales != 0 ? t.issues / t.sales * 100 : 0;
    return t;
}

DataSet &TIvStockIssueData::OpenJournal(const QDate &from, const QDate &to) {
    IvOpenChain(JournalQ, journalSql(), TIvCriteria(), period(from, to));
    // Opened with the same period as the journal, so that SalesTotal belongs to the rows just
    // returned.
    IvOpenChain(Sales, QString::fromLatin1(kSalesSql), TIvCriteria(), period(from, to));
    // The amount is left unrounded here, unlike the department report.
    IvCopyRows(JournalQ.cds, cdsJournal, {floatField(QStringLiteral("amount"))}, [](QVariantHash &r) {
        r.insert(QStringLiteral("amount"),
                 num(r.value(QStringLiteral("COST"))) * num(r.value(QStringLiteral("QUANTITY"))));
    });
    return cdsJournal;
}

double TIvStockIssueData::SalesTotal() const {
    // Reading needs First, which moves the cursor, so the const is cast away; the rows do not
    // change.
    DataSet &s = const_cast<DataSet &>(cdsSales);
    // Gives 0 until OpenJournal has opened the sales.
    if (!s.Active() || s.IsEmpty())
        return 0;
    s.First();
    return s.FieldByName(QStringLiteral("SALES")).AsCurrency().toDouble();
}

DataSet &TIvStockIssueData::OpenJobWise(const QDate &from, const QDate &to, const QString &fromJob,
                                        const QString &toJob) {
    QVariantHash params = period(from, to);
    params.insert(QStringLiteral("FROMJOB"), fromJob);
    // An empty end of the range means the single job fromJob.
    params.insert(QStringLiteral("TOJOB"), toJob.isEmpty() ? fromJob : toJob);
    IvOpenChain(JobWiseQ, jobWiseSql(), TIvCriteria(), params);
    IvCopyRows(JobWiseQ.cds, cdsJobWise, {floatField(QStringLiteral("Total"))}, [](QVariantHash &r) {
        r.insert(QStringLiteral("Total"),
                 RoundN(num(r.value(QStringLiteral("COST"))) * num(r.value(QStringLiteral("QUANTITY"))), 4));
    });
    return cdsJobWise;
}

// The quoted aliases keep their mixed case, so they can serve as column headings.
QString IvJobSearchSql() {
    return QStringLiteral(
        "SELECT JOB_NO AS \"Job_No\", JOB_DESCRIPTION AS \"Description\" FROM JOB_DEPT ORDER BY JOB_NO");
}

QStringList IvExceptionChecks() {
    return {QStringLiteral("Sales done with Negative Stock"),
            QStringLiteral("Wrong GRV Date in Purchase"),
            QStringLiteral("Items Pending in Delivery Order"),
            QStringLiteral("Items Pending in GRV"),
            QStringLiteral("Wrong Posting for Assembly Date in Stock Adjustment"),
            QStringLiteral("Invalid Location selection in Purchase")};
}

// Check 0 is just the initial statement; Open replaces it with that of the chosen check.
TIvExceptionData::TIvExceptionData()
    : ExceptionQ(QStringLiteral("ExceptionQ"), exceptionSql(0)),
      cdsException(QStringLiteral("cdsException")) {
    ExceptionQ.cds.SetReadOnly(true);
}

DataSet &TIvExceptionData::Open(int check, const QDate &from, const QDate &to) {
    lastSql = exceptionSql(check);
    IvOpenChain(ExceptionQ, lastSql, TIvCriteria(), period(from, to));
    // No columns are added and no callback is given, so the copy holds the statement's columns.
    IvCopyRows(ExceptionQ.cds, cdsException, {});
    return cdsException;
}
