/*
 * Seeds a test company with employees, pay and loans, runs a month's payroll over them, and reads
 * the resulting vouchers back as plain text and numbers. The seeding functions are free functions
 * over a connection, and the fixture's methods pass its own connection on to them. Seeds commit as
 * they go, so a pay run started afterwards on the same database finds them in place. An employee
 * goes in before his pay, additions and loans, which refer to him by account code.
 */
#include "PayrollFixture.h"

#include "payroll/E_PayRun.h"
#include "platform/ui/MessageDlg.h"
#include "shell/UMPassword.h"
#include "shell/core/SessionState.h"
#include "tests/support/CompanyDb.h"

void PayrollTest::SetUp() {
    SignedInTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so the failure has to
    // be tested for here before going on.
    if (HasFatalFailure())
        return;
    WorkingDate = QDate(2026, 3, 15);
    // The rights are shared state that tests switch off and may leave off, so each test starts
    // with them granted again.
    CanAdd = CanEdit = CanDelete = CanPrint = CanView = true;
    CurrentPkgCode = QStringLiteral("E");
    SyncEnabled = false;
}

void PayrollTest::TearDown() {
    // A fault that was armed but never hit would otherwise strike some later, unrelated statement.
    // It is cleared before the base class tears down.
    DbFaults::clear();
    SignedInTest::TearDown();
}

namespace {
// Runs one statement in a transaction of its own and commits it. Parameters are bound by name, so
// a name used twice in the SQL is passed once.
qint64 run(DbConnection &db, const QString &sql, const QVariantHash &params = {}) {
    DbTransaction tr(db);
    DbStatement st(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it) st.setParam(it.key(), it.value());
    st.execute();
    const qint64 rows = st.rowsAffected();
    tr.commit();
    return rows;
}
int nextValue(DbConnection &db, const char *generator) {
    return int(db.genId(QLatin1String(generator)));
}
}  // namespace

namespace payrollseed {

void addEmployee(DbConnection &db, const QString &code, const QString &name, const QString &dept,
                 const QDate &joined, const QString &payAccount, bool active) {
    // The ledger account and the employee row share one transaction and are committed together.
    DbTransaction tr(db);
    addAccount(tr, code, name, false);
    DbStatement st(
        tr,
        QStringLiteral("insert into E_EMPMAS (AC_CODE, ID, EMPNAME, SALUTATION, DEPTCODE, POSITIONID, DOJ, "
                       "PAC_CODE, BANKACNO, ISACTIVE, PRINT_PAYSLIP, EMAIL, HAS_TIMESHEET, OT_PERCENT) "
                       "values (:C, :ID, :N, 'Mr.', :D, 1, :J, :P, :B, :A, 1, :E, 0, 1.25)"));
    st.setParam(QStringLiteral("C"), code);
    // The last four characters of the account code make the ID: 1205A001 becomes E-A001.
    st.setParam(QStringLiteral("ID"), QStringLiteral("E-") + code.right(4));
    st.setParam(QStringLiteral("N"), name);
    // An empty department is stored as null, which is how tests get an employee without one; an
    // invalid joining date is treated likewise.
    st.setParam(QStringLiteral("D"), dept.isEmpty() ? QVariant() : QVariant(dept));
    st.setParam(QStringLiteral("J"), joined.isValid() ? QVariant(joined) : QVariant());
    st.setParam(QStringLiteral("P"), payAccount);
    st.setParam(QStringLiteral("B"), QStringLiteral("IBAN-") + code);
    st.setParam(QStringLiteral("A"), active ? 1 : 0);
    st.setParam(QStringLiteral("E"), name.toLower() + QStringLiteral("@example.invalid"));
    st.execute();
    tr.commit();
}

void addFixedPay(DbConnection &db, const QString &code, int paymentId, double amount,
                 const QString &salaryAccount) {
    run(db,
        QStringLiteral(
            "insert into E_EMPPAY (AC_CODE, PAYMENTID, AMOUNT, SALARY_AC_CODE) values (:C, :P, :A, :S)"),
        {{QStringLiteral("C"), code},
         {QStringLiteral("P"), paymentId},
         {QStringLiteral("A"), amount},
         {QStringLiteral("S"), salaryAccount}});
}

// The amount of a deduction is given as a positive number here, since the payment item decides the
// sign: 150 under item 3 becomes -150 on the payslip. A fixed deduction in addFixedPay is given as
// a negative amount instead.
void addMonthPay(DbConnection &db, const QString &code, int paymentId, double amount,
                 const QString &narration, int period) {
    const int slno = nextValue(db, "E_PAYTRANSSLNO");
    run(db,
        QStringLiteral(
            "insert into E_PAYTRANS (FIN_YR_CODE, PERIOD, SLNO, AC_CODE, PAYMENTID, NARRATION, AMOUNT) "
            "values (1, :PER, :S, :C, :P, :N, :A)"),
        {{QStringLiteral("PER"), period},
         {QStringLiteral("S"), slno},
         {QStringLiteral("C"), code},
         {QStringLiteral("P"), paymentId},
         {QStringLiteral("N"), narration},
         {QStringLiteral("A"), amount}});
}

// The transaction number doubles as the voucher number, and the opening balance equals the whole
// loan. The instalments are stored as given, without being compared with the amount, so the caller
// makes them add up.
void addLoan(DbConnection &db, const QString &code, double amount, const QDate &date,
             const QList<double> &instalments, const QDate &firstInstalment) {
    const int tranNo = nextValue(db, "E_LOANKEY");
    run(db,
        QStringLiteral(
            "insert into E_LOANHDR (FIN_YR_CODE, TRAN_CODE, TRAN_NO, VOUCHER_NO, VOUCHER_DATE, "
            "EMP_AC_CODE, LOAN_AMOUNT, OP_BALANCE, START_MONTH, START_YEAR, INSTALLMENTS, CR_AC_CODE, "
            "ISACTIVE) values (1, 37, :T, :T, :D, :C, :A, :A, :M, :Y, :N, '12030003', 1)"),
        {{QStringLiteral("T"), tranNo},
         {QStringLiteral("D"), date},
         {QStringLiteral("C"), code},
         {QStringLiteral("A"), amount},
         {QStringLiteral("M"), firstInstalment.month()},
         {QStringLiteral("Y"), firstInstalment.year()},
         {QStringLiteral("N"), int(instalments.size())}});
    for (int i = 0; i < instalments.size(); ++i)
        run(db,
            QStringLiteral("insert into E_LOANDET (TRAN_CODE, TRAN_NO, SERIAL_NO, INST_DATE, INST_AMOUNT) "
                           "values (37, :T, :S, :D, :A)"),
            {{QStringLiteral("T"), tranNo},
             {QStringLiteral("S"), i + 1},
             {QStringLiteral("D"), firstInstalment.addMonths(i)},
             {QStringLiteral("A"), instalments[i]}});
}

// March works out at 3400 for Alice (3000 + 500 - 100), 2300 for Bob before his instalment, 2350
// for Carol (2500 - 150), 2000 for Dave (1800 + 200) and 2200 for Erin. Tests compare vouchers
// with these figures, so a change here means reworking their expected lines.
void fiveEmployees(DbConnection &db) {
    addEmployee(db, QStringLiteral("1205A001"), QStringLiteral("ALICE"), QStringLiteral("ADM"),
                QDate(2025, 6, 1));
    addEmployee(db, QStringLiteral("1205A002"), QStringLiteral("BOB"), QStringLiteral("ADM"),
                QDate(2025, 9, 15));
    addEmployee(db, QStringLiteral("1205B001"), QStringLiteral("CAROL"), QStringLiteral("MKT"),
                QDate(2024, 1, 1), QStringLiteral("12020001"));
    addEmployee(db, QStringLiteral("1205B002"), QStringLiteral("DAVE"), QStringLiteral("MKT"),
                QDate(2024, 2, 1), QStringLiteral("12020001"));
    // Erin joins on the first day of March, the latest date that still earns her fixed pay for
    // that month.
    addEmployee(db, QStringLiteral("1205C001"), QStringLiteral("ERIN"), QStringLiteral("ADM"),
                QDate(2026, 3, 1), QStringLiteral("12020001"));
    addFixedPay(db, QStringLiteral("1205A001"), 1, 3000);
    addFixedPay(db, QStringLiteral("1205A001"), 2, 500, QStringLiteral("52030002"));
    addFixedPay(db, QStringLiteral("1205A001"), 4, -100, QStringLiteral("21030002"));
    addFixedPay(db, QStringLiteral("1205A002"), 1, 2000);
    addFixedPay(db, QStringLiteral("1205A002"), 2, 300, QStringLiteral("52030002"));
    addFixedPay(db, QStringLiteral("1205B001"), 1, 2500);
    addFixedPay(db, QStringLiteral("1205B002"), 1, 1800);
    addFixedPay(db, QStringLiteral("1205C001"), 1, 2200);
    // Item 3 gets an account of its own so that Carol's absence shows as a separate credit of 150
    // instead of being merged into the salary expense line.
    run(db, QStringLiteral("update E_PAYMENTS set AC_CODE = '52030012' where PAYMENTID = 3"));
    addMonthPay(db, QStringLiteral("1205B001"), 3, 150, QStringLiteral("Absent 2 days"));
    addMonthPay(db, QStringLiteral("1205B002"), 5, 200, QStringLiteral("Sales target"));
    // The first of three instalments falls in March and lowers Bob's payment from 2300 to 2200.
    addLoan(db, QStringLiteral("1205A002"), 300, QDate(2026, 2, 10), {100, 100, 100}, QDate(2026, 3, 1));
}

// Takes a month of financial year 1 through generation and posting. The assertions return from
// this function only, so a caller that depends on the result has to check for a fatal failure
// itself.
void payMonth(int period) {
    TE_PayRunData run;
    run.LoadPeriods();
    for (const TPayPeriod &p : run.Periods)
        if (p.finYrCode == 1 && p.period == period)
            run.SetMonth(p);
    ASSERT_TRUE(run.Generate());
    // The rows to post come from the generated month, so this follows Generate and precedes Post.
    run.PreparePosting();
    ASSERT_TRUE(run.Post(run.Month.end));
}

}  // namespace payrollseed

void PayrollTest::addEmployee(const QString &code, const QString &name, const QString &dept,
                              const QDate &joined, const QString &payAccount, bool active) {
    // The qualification is needed: inside the class the bare name would find this member instead
    // of the seeding function.
    payrollseed::addEmployee(db(), code, name, dept, joined, payAccount, active);
}
void PayrollTest::addFixedPay(const QString &code, int paymentId, double amount,
                              const QString &salaryAccount) {
    payrollseed::addFixedPay(db(), code, paymentId, amount, salaryAccount);
}
void PayrollTest::addMonthPay(const QString &code, int paymentId, double amount, const QString &narration,
                              int period) {
    payrollseed::addMonthPay(db(), code, paymentId, amount, narration, period);
}
void PayrollTest::addLoan(const QString &code, double amount, const QDate &date,
                          const QList<double> &instalments, const QDate &firstInstalment) {
    payrollseed::addLoan(db(), code, amount, date, instalments, firstInstalment);
}
void PayrollTest::seedFiveEmployees() {
    payrollseed::fiveEmployees(db());
}

// Gives the lines in serial order, so a comparison also checks their sequence. A line without a
// department shows a dash, as in "1205A001 - C 3400".
QStringList PayrollTest::voucherLines(int tranCode, qint64 tranNo) {
    QStringList out;
    DbTransaction tr(db());
    DbStatement st(tr,
                   QStringLiteral("select AC_CODE, coalesce(DEPTCODE, '-'), DR_CR, AMOUNT, FC_AMOUNT from "
                                  "TRANDET where TRAN_CODE = :C and TRAN_NO = :N order by SERIAL_NO"));
    st.setParam(QStringLiteral("C"), tranCode);
    st.setParam(QStringLiteral("N"), tranNo);
    st.execute();
    while (st.next()) {
        // The foreign currency amount must equal the base amount on each line read. A mismatch
        // fails the test but the list is still completed.
        EXPECT_DOUBLE_EQ(st.value(3).toDouble(), st.value(4).toDouble());
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(st.value(0).toString(), st.value(1).toString(), st.value(2).toString())
                   .arg(st.value(3).toDouble());
    }
    return out;
}

qint64 PayrollTest::tranNoOf(int voucherNo, int tranCode) {
    return scalar(QStringLiteral("select TRAN_NO from TRANHEAD where TRAN_CODE = :C and FIN_YR_CODE = 1 and "
                                 "VOUCHER_NO = :V"),
                  {{QStringLiteral("C"), tranCode}, {QStringLiteral("V"), voucherNo}})
        .toLongLong();
}

// Debits count as positive and credits as negative, over vouchers with status A. Bob's 2300
// credited and 2200 paid leave -100; an account without entries gives 0 through the coalesce.
double PayrollTest::balance(const QString &acCode) {
    return scalar(QStringLiteral(
                      "select coalesce(sum(iif(d.DR_CR = 'D', d.AMOUNT, -d.AMOUNT)), 0) from TRANDET d "
                      "join TRANHEAD h on h.TRAN_CODE = d.TRAN_CODE and h.TRAN_NO = d.TRAN_NO "
                      "where h.TRAN_STATUS = 'A' and d.AC_CODE = :A"),
                  {{QStringLiteral("A"), acCode}})
        .toDouble();
}

// Also serves to read a single number or flag, such as ISCLOSED, not just a row count.
int PayrollTest::count(const QString &sql, const QVariantHash &params) {
    return scalar(sql, params).toInt();
}
