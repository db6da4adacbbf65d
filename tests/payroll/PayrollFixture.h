#pragma once
// A signed-in company (TST, year 1 = 2026) with the payroll's rows written straight into its tables, so a
// test states its data and then drives the payroll's rules or screens over it.
//
// The five-employee month (March 2026) of seedFiveEmployees(), worked by hand:
//   1205A001 ALICE  ADM  basic 3000, HRA 500 (52030002), insurance -100 (21030002), bank 12030003
//   1205A002 BOB    ADM  basic 2000, HRA 300 (52030002), loan instalment 100 due in March, bank 12030003
//   1205B001 CAROL  MKT  basic 2500, absence: leave deduction 150 (52030012), cash 12020001
//   1205B002 DAVE   MKT  basic 1800, incentive 200 (52030001), cash 12020001
//   1205C001 ERIN   ADM  basic 2200, joined 1 March 2026, cash 12020001
// Employee credits 3400, 2300, 2350, 2000, 2200; net pay 3400, 2200, 2350, 2000, 2200.
#include "tests/support/session/SessionEnv.h"

#include <QDate>
#include <QStringList>

// The rows themselves, on any connection to a company database.
namespace payrollseed {
void addEmployee(DbConnection &db, const QString &code, const QString &name, const QString &dept,
                 const QDate &joined, const QString &payAccount = QStringLiteral("12030003"),
                 bool active = true);
void addFixedPay(DbConnection &db, const QString &code, int paymentId, double amount,
                 const QString &salaryAccount = QStringLiteral("52030001"));
void addMonthPay(DbConnection &db, const QString &code, int paymentId, double amount,
                 const QString &narration, int period = 3);
void addLoan(DbConnection &db, const QString &code, double amount, const QDate &date,
             const QList<double> &instalments, const QDate &firstInstalment);
void fiveEmployees(DbConnection &db);
// The month (period of year 1) generated and posted on its last day through the pay-run rules, on the
// signed-in session; use with ASSERT_NO_FATAL_FAILURE.
void payMonth(int period);
}  // namespace payrollseed

class PayrollTest : public SignedInTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void addEmployee(const QString &code, const QString &name, const QString &dept, const QDate &joined,
                     const QString &payAccount = QStringLiteral("12030003"), bool active = true);
    void addFixedPay(const QString &code, int paymentId, double amount,
                     const QString &salaryAccount = QStringLiteral("52030001"));
    void addMonthPay(const QString &code, int paymentId, double amount, const QString &narration,
                     int period = 3);
    // A loan of the employee with one instalment per month from the first month given.
    void addLoan(const QString &code, double amount, const QDate &date, const QList<double> &instalments,
                 const QDate &firstInstalment);
    void seedFiveEmployees();

    // The lines of a voucher as "AC_CODE DEPT D/C AMOUNT" in serial order.
    QStringList voucherLines(int tranCode, qint64 tranNo);
    qint64 tranNoOf(int voucherNo, int tranCode = 19);
    // The signed balance (debit positive) of an account over the active vouchers.
    double balance(const QString &acCode);
    int count(const QString &sql, const QVariantHash &params = {});

    static inline const QDate March1 = QDate(2026, 3, 1);
};
