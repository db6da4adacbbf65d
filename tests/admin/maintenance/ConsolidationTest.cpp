// The consolidation of two real company databases into a consolidated database created from the carried
// scripts: departments, openings carried from earlier years, monthly journals, customers on the control
// account, and a second run that replaces what the first wrote.

#include "admin/maintenance/Consolidation.h"
#include "tests/support/CompanyDb.h"

#include <QFile>

namespace {

// A customer's own account. The consolidation does not carry it over; its amounts are expected on
// the control account 12019999.
const QString Customer = QStringLiteral("1201C001");
const QString Sales = QStringLiteral("41010001");
const QString Cash = QStringLiteral("12030001");
const QString Rent = QStringLiteral("51010002");

// A company database of its own for each test. path is declared before db and so is ready when the
// constructor opens it; the destructor closes the connection before deleting the file.
struct Source {
    QString path = testdb::freshCopy();
    DbConnection db;
    Source() { db.open(testdb::embedded(path)); }
    ~Source() {
        db.close();
        QFile::remove(path);
    }
};

// The chart shared by the source companies. Customer is the one account added with true, and the
// consolidation treats it differently from the rest.
void accounts(DbTransaction &tr) {
    addAccount(tr, Customer, QStringLiteral("CUSTOMER"), true);
    addAccount(tr, Sales, QStringLiteral("SALES"), false);
    addAccount(tr, Cash, QStringLiteral("CASH"), false);
    addAccount(tr, Rent, QStringLiteral("RENT"), false);
}

// Reads a single number. A query without rows and a NULL result both come back as 0. The statement
// is closed before its transaction is committed.
double value(DbConnection &db, const QString &sql) {
    DbTransaction tr(db);
    DbStatement st(tr, sql);
    st.execute();
    const double v = st.next() ? st.value(0).toDouble() : 0;
    st.close();
    tr.commit();
    return v;
}

// The consolidation of 2026 into target, a company database standing in for the consolidated one a first
// run would create from the scripts.
consolidate::Request year2026(const QString &target) {
    // The user and the currency are fixed here; the companies are left for each test to add.
    consolidate::Request r;
    r.target = testdb::embedded(target);
    r.yearStart = QDate(2026, 1, 1);
    r.yearEnd = QDate(2026, 12, 31);
    r.baseCurrency = QStringLiteral("USD");
    r.userId = QStringLiteral("ADMIN");
    return r;
}

TEST(ConsolidationTest, CompaniesBecomeDepartmentsWithOpeningsAndMonthlyJournals) {
    Source a, b;
    {
        // Company A: 2025 closed into 2026, the year consolidated.
        DbTransaction tr(a.db);
        addFinYear(tr, 1, 2025);
        addFinYear(tr, 2, 2026);
        accounts(tr);
        // From the year before the one consolidated, so it must appear as openings and not as a
        // journal: 100 on the customer side and -100 in retained earnings.
        postVoucher(tr, {.tranCode = 1,
                         .voucherDate = QDate(2025, 6, 1),
                         .acCode = Customer,
                         .amount = 100,
                         .lines = {{.acCode = Sales, .amount = 100}}});
        postVoucher(tr, {.tranCode = 1,
                         .finYrCode = 2,
                         .voucherDate = QDate(2026, 2, 10),
                         .acCode = Customer,
                         .amount = 50,
                         .lines = {{.acCode = Sales, .amount = 50}}});
        postVoucher(tr, {.tranCode = 5,
                         .finYrCode = 2,
                         .voucherDate = QDate(2026, 3, 5),
                         .acCode = QStringLiteral("0"),
                         .lines = {{.acCode = Rent, .amount = 60, .drCr = QStringLiteral("D")},
                                   {.acCode = Cash, .amount = 60}}});
        tr.commit();
    }
    {
        // Company B: its first year is 2026, opened with a customer balance.
        DbTransaction tr(b.db);
        addFinYear(tr, 1, 2026);
        accounts(tr);
        // B has no earlier year, so its 50 is entered as an opening voucher. With the 100 from A's
        // 2025 it makes the 150 expected on the control account.
        postVoucher(tr, {.tranCode = 0, .voucherDate = QDate(2026, 1, 1), .acCode = Customer, .amount = 50});
        postVoucher(tr, {.tranCode = 1,
                         .voucherDate = QDate(2026, 2, 20),
                         .acCode = Customer,
                         .amount = 30,
                         .lines = {{.acCode = Sales, .amount = 30}}});
        // Status C marks the invoice as cancelled. The 999 is far from the other amounts, so
        // counting it anywhere would upset the totals below.
        postVoucher(tr, {.tranCode = 1,
                         .voucherDate = QDate(2026, 2, 21),
                         .acCode = Customer,
                         .amount = 999,
                         .status = QStringLiteral("C"),
                         .lines = {{.acCode = Sales, .amount = 999}}});
        tr.commit();
    }
    // The year is found by its start date and the answer is the company's own year code: 2 in A,
    // although the same year is 1 in B. A year the company does not have gives 0.
    EXPECT_EQ(consolidate::FindSourceYear(a.db, QDate(2026, 1, 1)), 2);
    EXPECT_EQ(consolidate::FindSourceYear(b.db, QDate(2025, 1, 1)), 0);

    const QString target = testdb::freshCopy();
    consolidate::Request r = year2026(target);
    r.companies = {{QStringLiteral("AAA"), QStringLiteral("Alpha"), a.db.params()},
                   {QStringLiteral("BBB"), QStringLiteral("Beta"), b.db.params()}};
    // The connection parameters are already copied into the request, so the sources can be closed
    // and Run opens them itself.
    a.db.close();
    b.db.close();
    QStringList progress;
    // The second run uses the target as the first left it. If it added instead of replacing, the
    // control account would show 160 where 80 is expected, and there would be six journals instead
    // of three.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first run" : "second run, same database");
        // Emptied so that each run is compared with its own two messages, one for each company in
        // request order.
        progress.clear();
        consolidate::Run(r, [&progress](const QString &p) { progress << p; });
        EXPECT_EQ(progress,
                  (QStringList{QStringLiteral("Processing\n\rAlpha"), QStringLiteral("Processing\n\rBeta")}));
        DbConnection cxd;
        cxd.open(r.target);
        EXPECT_EQ(value(cxd, QStringLiteral("SELECT COUNT(*) FROM DEPT WHERE DEPTCODE IN ('AAA', 'BBB')")),
                  2);
        // Openings: A's customer from 2025 and B's opening balance on the control account; A's 2025 sales
        // closed into retained earnings.
        EXPECT_DOUBLE_EQ(
            value(cxd, QStringLiteral("SELECT OP_AMOUNT FROM ACBALANCE WHERE FIN_YR_CODE = 1 AND AC_CODE = "
                                      "'12019999'")),
            150);
        EXPECT_DOUBLE_EQ(
            value(cxd, QStringLiteral("SELECT OP_AMOUNT FROM ACBALANCE WHERE FIN_YR_CODE = 1 AND AC_CODE = "
                                      "(SELECT FIRST 1 PL_ACCODE FROM DEFA_AC)")),
            -100);
        // Monthly journals: A's February and March, B's February; the cancelled invoice counts nowhere.
        EXPECT_EQ(value(cxd, QStringLiteral("SELECT COUNT(*) FROM TRANHEAD WHERE TRAN_CODE = 5")), 3);
        EXPECT_EQ(value(cxd, QStringLiteral(
                                 "SELECT COUNT(*) FROM TRANHEAD WHERE TRAN_CODE = 5 AND DEPTCODE = 'AAA'")),
                  2);
        // The year's movement without the openings: 50 from A and 30 from B make 80. Sales show
        // the other side as -80, since credits are negative in the balances.
        EXPECT_DOUBLE_EQ(
            value(cxd, QStringLiteral("SELECT CUR_AMOUNT FROM ACBALANCE WHERE FIN_YR_CODE = 1 AND AC_CODE = "
                                      "'12019999'")),
            80);
        EXPECT_DOUBLE_EQ(
            value(cxd, QStringLiteral("SELECT CUR_AMOUNT FROM ACBALANCE WHERE FIN_YR_CODE = 1 AND AC_CODE = "
                                      "'41010001'")),
            -80);
        EXPECT_DOUBLE_EQ(
            value(cxd, QStringLiteral("SELECT CUR_AMOUNT FROM ACBALANCE WHERE FIN_YR_CODE = 1 AND AC_CODE = "
                                      "'51010002'")),
            60);
        // The customer's code must appear neither in the chart nor on a line; it was replaced by
        // the control account, not added beside it.
        EXPECT_EQ(value(cxd, QStringLiteral("SELECT COUNT(*) FROM ACMASTER WHERE AC_CODE = '1201C001'")), 0);
        EXPECT_EQ(value(cxd, QStringLiteral("SELECT COUNT(*) FROM TRANDET WHERE AC_CODE = '1201C001'")), 0);
        // Debits less credits over all lines must be zero, which catches a journal that lost one
        // of its sides.
        EXPECT_DOUBLE_EQ(
            value(cxd, QStringLiteral("SELECT SUM(IIF(DR_CR = 'D', AMOUNT, -AMOUNT)) FROM TRANDET")), 0);
        // One year in the target, under code 1, although A keeps the same year under code 2; year
        // codes of the sources are not carried over.
        EXPECT_EQ(value(cxd, QStringLiteral("SELECT COUNT(*) FROM FINYEAR")), 1);
        cxd.close();
    }
    QFile::remove(target);
}

// A euro journal at 0.41 as the company stores it: EUR 0.55 of rent and of office costs against EUR 1.10 of
// cash, each line rounded on its own (0.2255 to 0.226; 0.451), the 0.001 left on the rounding account. The
// consolidated month carries those stored figures and balances; the amounts times the rate gave
// 0.226 + 0.226 against 0.451 and no rounding line.
TEST(ConsolidationTest, AForeignVoucherCarriesItsStoredBaseAmountsAndTheMonthBalances) {
    const QString office = QStringLiteral("51010003"), rounding = QStringLiteral("51010009");
    Source a;
    {
        DbTransaction tr(a.db);
        addFinYear(tr, 1, 2026);
        accounts(tr);
        addAccount(tr, office, QStringLiteral("OFFICE"), false);
        addAccount(tr, rounding, QStringLiteral("ROUNDING"), false);
        // Debits of 0.226 and 0.226 make 0.452, and credits of 0.451 and 0.001 make the same. The
        // rounding line has no euro amount, so multiplying by the rate could never bring it back.
        postVoucher(
            tr, {.tranCode = 5,
                 .voucherDate = QDate(2026, 3, 5),
                 .acCode = QStringLiteral("0"),
                 .convRate = 0.41,
                 .currencyCode = QStringLiteral("EUR"),
                 .lines = {{.acCode = Rent, .amount = 0.226, .drCr = QStringLiteral("D"), .fcAmount = 0.55},
                           {.acCode = office, .amount = 0.226, .drCr = QStringLiteral("D"), .fcAmount = 0.55},
                           {.acCode = Cash, .amount = 0.451, .fcAmount = 1.10},
                           {.acCode = rounding, .amount = 0.001, .fcAmount = 0}}});
        tr.commit();
    }
    const QString target = testdb::freshCopy();
    consolidate::Request r = year2026(target);
    r.companies = {{QStringLiteral("AAA"), QStringLiteral("Alpha"), a.db.params()}};
    // Closed before the run, as in the test above; the parameters were copied one line earlier.
    a.db.close();
    consolidate::Run(r, [](const QString &) {});
    DbConnection cxd;
    cxd.open(r.target);
    const auto current = [&cxd](const QString &account) {
        return value(cxd,
                     QStringLiteral("SELECT CUR_AMOUNT FROM ACBALANCE WHERE FIN_YR_CODE = 1 AND AC_CODE = "
                                    "'%1'")
                         .arg(account));
    };
    // Compared within 1e-9, since sums of fractions such as 0.226 are not exact in a double.
    // Debits read as positive and credits as negative.
    EXPECT_NEAR(current(Rent), 0.226, 1e-9);
    EXPECT_NEAR(current(office), 0.226, 1e-9);
    EXPECT_NEAR(current(Cash), -0.451, 1e-9);
    EXPECT_NEAR(current(rounding), -0.001, 1e-9);
    EXPECT_NEAR(value(cxd, QStringLiteral("SELECT SUM(IIF(DR_CR = 'D', AMOUNT, -AMOUNT)) FROM TRANDET")), 0,
                1e-9);
    cxd.close();
    QFile::remove(target);
}

// The name is CXD with the month and two-digit year of the start date, so April 2025 gives
// CXD0425. A slash at the end of the location is not doubled, and a server prefix stays in front.
TEST(ConsolidationTest, DatabaseNameFollowsTheLocationAndTheYear) {
    EXPECT_EQ(consolidate::ConsolidatedDatabasePath(QStringLiteral("/data/molvo"), QDate(2025, 4, 1)),
              QStringLiteral("/data/molvo/CXD0425.FDB"));
    EXPECT_EQ(consolidate::ConsolidatedDatabasePath(QStringLiteral("srv:/data/molvo/"), QDate(2026, 1, 1)),
              QStringLiteral("srv:/data/molvo/CXD0126.FDB"));
}

// What the screen hands to the run: the session company's year and base currency, the year's consolidated
// database and the ticked companies' databases under the location, in the order ticked.
TEST(ConsolidationTest, SessionRequestFromTheOpenCompany) {
    Source s;
    {
        DbTransaction tr(s.db);
        addCompany(tr, QStringLiteral("TST"), QStringLiteral("Test"));
        addFinYear(tr, 1, 2025);
        // The last argument makes the year start in April, so it runs from 1 April 2026 to 31
        // March 2027, across two calendar years.
        addFinYear(tr, 2, 2026, 4);
        tr.commit();
    }
    EXPECT_EQ(consolidate::YearDates(s.db, 2), std::make_pair(QDate(2026, 4, 1), QDate(2027, 3, 31)));
    // A year code the company does not have gives two null dates, so a caller has to check them
    // before use.
    EXPECT_EQ(consolidate::YearDates(s.db, 9), std::make_pair(QDate(), QDate()));

    // BBB is passed before AAA on purpose: the request must keep the given order, and a sorted
    // list would fail below.
    const consolidate::Request r = consolidate::SessionRequest(
        s.db, 2, QStringLiteral("/data/db"), QStringLiteral("ANNA"),
        {{QStringLiteral("BBB"), QStringLiteral("Beta")}, {QStringLiteral("AAA"), QStringLiteral("Alpha")}});
    EXPECT_EQ(r.yearStart, QDate(2026, 4, 1));
    EXPECT_EQ(r.yearEnd, QDate(2027, 3, 31));
    // Trimmed because the currency may come back padded to the width of its column.
    EXPECT_EQ(r.baseCurrency.trimmed(), QStringLiteral("BHD"));
    EXPECT_EQ(r.userId, QStringLiteral("ANNA"));
    EXPECT_EQ(r.target.database, QStringLiteral("/data/db/CXD0426.FDB"));
    ASSERT_EQ(r.companies.size(), 2);
    EXPECT_EQ(r.companies[0].code, QStringLiteral("BBB"));
    EXPECT_EQ(r.companies[0].name, QStringLiteral("Beta"));
    // Each company's database is found under the location by its code, as DB_, the code and .FDB.
    EXPECT_EQ(r.companies[0].database.database, QStringLiteral("/data/db/DB_BBB.FDB"));
    EXPECT_EQ(r.companies[1].database.database, QStringLiteral("/data/db/DB_AAA.FDB"));
}

}  // namespace
