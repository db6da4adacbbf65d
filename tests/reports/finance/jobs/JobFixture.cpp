/*
 * Fills a test database with a small job-costing ledger whose figures the job report tests check
 * by hand, and gives those tests helpers to sum report rows and read printed reports. Vouchers are
 * posted first through postVoucher, and the number it returns is then used to put the job,
 * department and salesman on the stored rows by UPDATE. The amounts depend on one another: J-001
 * ends at a profit of 600, J-002 at 450 and J-003 at 200, 1,250 together, so changing one voucher
 * shifts several expected totals.
 */
#include "JobFixture.h"

#include "shell/ReportDelivery.h"
#include "tests/support/CompanyDb.h"

#include <QFile>

using namespace fin;

namespace {
void tagLine(DbTransaction &tr, int code, qint64 no, int serial, const char *job, const char *dept) {
    DbStatement st(tr,
                   QStringLiteral("UPDATE TRANDET SET JOB_NO = :J, DEPTCODE = :D WHERE TRAN_CODE = :C AND "
                                  "TRAN_NO = :N AND SERIAL_NO = :S"));
    st.setParam(QStringLiteral("J"), QString::fromLatin1(job));
    st.setParam(QStringLiteral("D"), QString::fromLatin1(dept));
    st.setParam(QStringLiteral("C"), code);
    st.setParam(QStringLiteral("N"), no);
    st.setParam(QStringLiteral("S"), serial);
    st.execute();
}
// The salesman is stored on the voucher header, so one call covers a voucher with several lines.
void salesman(DbTransaction &tr, int code, qint64 no, const char *sman) {
    DbStatement st(
        tr, QStringLiteral("UPDATE TRANHEAD SET SALESMAN_CODE = :S WHERE TRAN_CODE = :C AND TRAN_NO = :N"));
    st.setParam(QStringLiteral("S"), QString::fromLatin1(sman));
    st.setParam(QStringLiteral("C"), code);
    st.setParam(QStringLiteral("N"), no);
    st.execute();
}
// Executes the text as it stands with no parameters bound, so it suits only the fixed statements
// below.
void run(DbTransaction &tr, const char *sql) {
    DbStatement st(tr, QString::fromLatin1(sql));
    st.execute();
}
}  // namespace

// Keeps the returned keys in the fixture, because tests address vouchers by TRAN_NO, as the tax
// test does with invoice101.
void JobReportTest::writeLedger() {
    DbTransaction tr(db());
    keys = WriteJobLedger(tr);
    tr.commit();
}

JobLedgerKeys WriteJobLedger(DbTransaction &tr) {
    JobLedgerKeys k;
    // kSales, kExpense and kBank are posted to below but not added here, so they have to exist
    // already.
    addAccount(tr, kCustomer, QStringLiteral("CUSTOMER A"), false);
    addAccount(tr, kSupplier, QStringLiteral("SUPPLIER B"), false);
    addAccount(tr, kPurchases, QStringLiteral("PURCHASES"), false);
    run(tr, "INSERT INTO DEPT (DEPTCODE, DEPTNAME) VALUES ('D1', 'CIVIL')");
    run(tr, "INSERT INTO DEPT (DEPTCODE, DEPTNAME) VALUES ('D2', 'ELECTRICAL')");
    run(tr, "INSERT INTO SALESMAN (SALESMAN_CODE, SALESMAN_NAME) VALUES ('S1', 'ALI')");
    run(tr, "INSERT INTO SALESMAN (SALESMAN_CODE, SALESMAN_NAME) VALUES ('S2', 'BEN')");
    run(tr,
        "INSERT INTO JOB_DEPT (DEPTCODE, JOB_NO, JOB_DATE, JOB_DESCRIPTION, STATUS, SALESMAN_CODE) VALUES "
        "('D1', 'J-001', '2026-01-10', 'Tower block', 'O', 'S1')");
    run(tr,
        "INSERT INTO JOB_DEPT (DEPTCODE, JOB_NO, JOB_DATE, JOB_DESCRIPTION, STATUS, SALESMAN_CODE) VALUES "
        "('D2', 'J-002', '2026-02-01', 'Substation', 'O', 'S2')");
    // Closed and dated before 2026, yet invoice 104 bills it in 2026: its cost sheet shows 200,
    // while a job summary for 2026, which goes by the job's date, shows nothing.
    run(tr,
        "INSERT INTO JOB_DEPT (DEPTCODE, JOB_NO, JOB_DATE, JOB_DESCRIPTION, STATUS, SALESMAN_CODE) VALUES "
        "('D1', 'J-003', '2025-12-01', 'Old bridge', 'C', 'S1')");
    // Two lines on the same account, 600 + 400 = 1000, tell the two views apart: by line accounts
    // the cost sheet lists two credit rows, by header account a single customer row of 1000.
    k.invoice101 = postVoucher(tr, {.tranCode = 1,
                                    .voucherNo = 101,
                                    .voucherDate = QDate(2026, 2, 10),
                                    .acCode = kCustomer,
                                    .amount = 1000,
                                    .drCr = "D",
                                    .lines = {{kSales, 600, "C"}, {kSales, 400, "C"}}});
    tagLine(tr, 1, k.invoice101, 1, "J-001", "D1");
    tagLine(tr, 1, k.invoice101, 2, "J-001", "D1");
    salesman(tr, 1, k.invoice101, "S1");
    k.invoice102 = postVoucher(tr, {.tranCode = 1,
                                    .voucherNo = 102,
                                    .voucherDate = QDate(2026, 3, 5),
                                    .acCode = kCustomer,
                                    .amount = 500,
                                    .drCr = "D",
                                    .lines = {{kSales, 500, "C"}}});
    tagLine(tr, 1, k.invoice102, 1, "J-002", "D2");
    salesman(tr, 1, k.invoice102, "S2");
    const qint64 purchase = postVoucher(tr, {.tranCode = 2,
                                             .voucherNo = 201,
                                             .voucherDate = QDate(2026, 2, 20),
                                             .acCode = kSupplier,
                                             .amount = 300,
                                             .drCr = "C",
                                             .lines = {{kPurchases, 300, "D"}}});
    tagLine(tr, 2, purchase, 1, "J-001", "D1");
    // Only the expense line gets the job. Tagging the bank line as well would set a credit of 120
    // against the debit of 120 and cancel the cost.
    k.journal301 = postVoucher(tr, {.tranCode = 5,
                                    .voucherNo = 301,
                                    .voucherDate = QDate(2026, 4, 1),
                                    .acCode = kBank,
                                    .lines = {{kExpense, 120, "D"}, {kBank, 120, "C"}}});
    tagLine(tr, 5, k.journal301, 1, "J-001", "D1");
    // Credits an expense account. By line accounts it lowers the expense, 300 + 120 - 20 = 400
    // against income of 1000; by header accounts it counts as income, 1020 against 420. The profit
    // is 600 both ways.
    const qint64 jv302 = postVoucher(tr, {.tranCode = 5,
                                          .voucherNo = 302,
                                          .voucherDate = QDate(2026, 4, 15),
                                          .acCode = kBank,
                                          .lines = {{kExpense, 20, "C"}, {kBank, 20, "D"}}});
    tagLine(tr, 5, jv302, 1, "J-001", "D1");
    // The cost sheet takes this return as an expense of 50 for J-002, while the job summary nets
    // it from income, 500 - 50 = 450.
    k.return401 = postVoucher(tr, {.tranCode = 11,
                                   .voucherNo = 401,
                                   .voucherDate = QDate(2026, 5, 1),
                                   .acCode = kCustomer,
                                   .amount = 50,
                                   .drCr = "C",
                                   .lines = {{kSales, 50, "D"}}});
    tagLine(tr, 11, k.return401, 1, "J-002", "D2");
    // Ties the return to invoice 102, so the invoice commission at 2.5 % is taken on 500 - 50 =
    // 450, giving 11.25.
    allocate(tr, 11, k.return401, 989, 1, k.invoice102, 999, kCustomer, 50, 50);
    // Carries a job and a salesman like a valid invoice, so a report that ignored the status would
    // show J-001 credits of 2019 instead of 1020.
    const qint64 cancelled = postVoucher(tr, {.tranCode = 1,
                                              .voucherNo = 103,
                                              .voucherDate = QDate(2026, 3, 9),
                                              .acCode = kCustomer,
                                              .amount = 999,
                                              .drCr = "D",
                                              .status = "C",
                                              .lines = {{kSales, 999, "C"}}});
    tagLine(tr, 1, cancelled, 1, "J-001", "D1");
    salesman(tr, 1, cancelled, "S1");
    const qint64 invoice104 = postVoucher(tr, {.tranCode = 1,
                                               .voucherNo = 104,
                                               .voucherDate = QDate(2026, 6, 1),
                                               .acCode = kCustomer,
                                               .amount = 200,
                                               .drCr = "D",
                                               .lines = {{kSales, 200, "C"}}});
    tagLine(tr, 1, invoice104, 1, "J-003", "D1");
    salesman(tr, 1, invoice104, "S1");
    // The schedule rows hang together by number: FINSCHKEY 1, then SLNO for the group and SUBSLNO
    // for the subgroup. Account '5201' with 1, 2, 1 thus falls under OVERHEADS in EXPENSES.
    run(tr,
        "INSERT INTO FINSCH (FINSCHKEY, FINSCHDESC, PL_BS, FINSCHDETAULT) VALUES (1, 'Profit and loss', 'P', "
        "'Y')");
    run(tr,
        "INSERT INTO FINSCHGROUP (FINSCHKEY, SLNO, GROUPNAME, PL_BS_TYPE, PRINTORDER) VALUES (1, 1, "
        "'INCOME', 'I', 1)");
    run(tr,
        "INSERT INTO FINSCHGROUP (FINSCHKEY, SLNO, GROUPNAME, PL_BS_TYPE, PRINTORDER) VALUES (1, 2, "
        "'EXPENSES', 'E', 2)");
    run(tr,
        "INSERT INTO FINSCHSUBGROUP (FINSCHKEY, SLNO, SUBSLNO, SUBGROUPNAME, PRINTORDER, PLGROUP) VALUES "
        "(1, 1, 1, 'SALES', 1, 'I')");
    run(tr,
        "INSERT INTO FINSCHSUBGROUP (FINSCHKEY, SLNO, SUBSLNO, SUBGROUPNAME, PRINTORDER, PLGROUP) VALUES "
        "(1, 2, 1, 'OVERHEADS', 1, 'E')");
    run(tr,
        "INSERT INTO FINSCHACCT (FINSCHKEY, SLNO, SUBSLNO, SUBSUBSLNO, PARENT_CODE) VALUES (1, 1, 1, 1, "
        "'4101')");
    run(tr,
        "INSERT INTO FINSCHACCT (FINSCHKEY, SLNO, SUBSLNO, SUBSUBSLNO, PARENT_CODE) VALUES (1, 2, 1, 1, "
        "'5201')");
    addFinYear(tr, 0, 2025);
    // Left without a job, so it adds nothing to the job totals above.
    k.journal2025 = postVoucher(tr, {.tranCode = 5,
                                     .finYrCode = 0,
                                     .voucherNo = 77,
                                     .voucherDate = QDate(2025, 6, 1),
                                     .acCode = kBank,
                                     .lines = {{kExpense, 5, "D"}, {kBank, 5, "C"}}});
    return k;
}

// An empty jobNo sums all rows without reading jobField. A job that is not listed gives 0 rather
// than a failure, which tests use to check that a job is absent.
double JobReportTest::total(DataSet &rows, const char *field, const QString &jobNo, const char *jobField) {
    double sum = 0;
    for (rows.First(); !rows.Eof(); rows.Next())
        if (jobNo.isEmpty() || rows.FieldByName(QLatin1String(jobField)).AsString() == jobNo)
            sum += rows.FieldByName(QLatin1String(field)).AsFloat();
    // Rewinds so that the caller finds the cursor on the first row, not past the end.
    rows.First();
    return sum;
}

// The export hands back the path of the PDF in file; the text has to be read before the file is
// removed.
QString pdfOf(Report *report, const QString &title) {
    QString file;
    ExportReportToPdf(report, title, file);
    const QString text = pdfText(file);
    QFile::remove(file);
    return text;
}
