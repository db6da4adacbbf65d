// The year end on a real company database: the next year, its periods and the counters carried on in one
// transaction; a voucher of the new year takes the next number and the balances carry across.

#include "admin/maintenance/YearEnd.h"
#include "shell/core/Errors.h"
#include "tests/support/CompanyDb.h"

namespace {

// Runs the year end against a company database and checks the rows it leaves behind. The fixture
// seeds one financial year, two accounts and two voucher counters. The tests then let
// PrepareNewFinYear work out the next year and SaveYearEnd write it, and read the tables back with
// plain SQL. Numbering and balances are exercised by posting real vouchers before or after the
// save. The last fixture test covers refused input and a save that fails on rows already there;
// the month arithmetic is tested apart, without a database.
class YearEndTest : public CompanyDbTest {
protected:
    void SetUp() override {
        CompanyDbTest::SetUp();
        DbTransaction tr(db);
        addFinYear(tr, 1, 2024, 7);  // July 2024 to June 2025
        addAccount(tr, QStringLiteral("12010001"), QStringLiteral("CASH"), false);
        addAccount(tr, QStringLiteral("41010001"), QStringLiteral("SALES"), false);
        tr.commit();
        // Leaves the two rows below as the only counters, so a transaction code other than 0 and 1
        // has none in year 1.
        exec(QStringLiteral("DELETE FROM TRANNO"));
        // VR_NO holds the last number used: with 41 here, the next claim gives 42.
        exec(QStringLiteral(
            "INSERT INTO TRANNO (FIN_YR_CODE, TRAN_CODE, TRAN_NO, VR_NO) VALUES (1, 1, 0, 41)"));
        // Not zero on purpose: if the openings' counter were carried on, year 2 would show 9
        // instead of 0.
        exec(QStringLiteral(
            "INSERT INTO TRANNO (FIN_YR_CODE, TRAN_CODE, TRAN_NO, VR_NO) VALUES (1, 0, 0, 9)"));
    }
    // Posts a voucher of 10 from cash to sales, then has the stored procedure number it in the
    // same transaction. The returned number shows where the counter of that year and code stands;
    // each call also moves the counter and the balances.
    int claim(int year, int code) {
        DbTransaction tr(db);
        const qint64 no = postVoucher(tr, {.tranCode = code,
                                           .finYrCode = year,
                                           .voucherDate = QDate(2025, 8, 1),
                                           .acCode = QStringLiteral("12010001"),
                                           .amount = 10,
                                           .lines = {{.acCode = QStringLiteral("41010001"), .amount = 10}}});
        DbStatement st(tr, QStringLiteral("EXECUTE PROCEDURE PROC_CLAIM_VOUCHER_NO(:Y, :C, :N)"));
        st.setParam(QStringLiteral("Y"), year);
        st.setParam(QStringLiteral("C"), code);
        st.setParam(QStringLiteral("N"), no);
        st.execute();
        const int vno = st.value(0).toInt();
        tr.commit();
        return vno;
    }
};

TEST_F(YearEndTest, NextYearFollowsTheActiveOneWithItsPeriodsAndCounters) {
    yearend::NewFinYear y = yearend::PrepareNewFinYear(db, 1);
    EXPECT_EQ(y.code, 2);
    EXPECT_EQ(QList<int>({y.startMonth, y.startYear, y.endMonth, y.endYear, y.periods}),
              QList<int>({7, 2025, 6, 2026, 12}));
    EXPECT_EQ(yearend::NewFinYearText(y), QStringLiteral("Jul - 2025 - Jun - 2026"));
    yearend::SaveYearEnd(db, 1, y);

    // Joins status and period count into one string, so 'O' and 12 read as "O12".
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT STATUS || PERIODS FROM FINYEAR WHERE FIN_YR_CODE = 2")).toString(),
        QStringLiteral("O12"));
    // Saving the new year leaves the old one's status as it was.
    EXPECT_EQ(scalar(QStringLiteral("SELECT STATUS FROM FINYEAR WHERE FIN_YR_CODE = 1")).toString(),
              QStringLiteral("O"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PERIODS WHERE FIN_YR_CODE = 2")).toInt(), 12);
    // Counted from July, period 8 is February, which falls in the second calendar year.
    EXPECT_EQ(scalar(QStringLiteral("SELECT START_DATE FROM PERIODS WHERE FIN_YR_CODE = 2 AND PERIOD = 8"))
                  .toDateTime()
                  .date(),
              QDate(2026, 2, 1));
    // February 2026 has 28 days, so a fixed month length would show up here.
    EXPECT_EQ(scalar(QStringLiteral("SELECT END_DATE FROM PERIODS WHERE FIN_YR_CODE = 2 AND PERIOD = 8"))
                  .toDateTime()
                  .date(),
              QDate(2026, 2, 28));
    // Every kind of transaction has a counter; code 1 goes on from 41, a kind without one starts at 0,
    // the openings' counter stays behind.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TRANNO WHERE FIN_YR_CODE = 2")).toInt(),
              scalar(QStringLiteral("SELECT COUNT(DISTINCT TRAN_CODE) FROM TRANCTRL")).toInt());
    EXPECT_EQ(claim(2, 1), 42);
    // Code 3 had no counter in year 1, so it starts at 0 and its first voucher is number 1.
    EXPECT_EQ(claim(2, 3), 1);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT VR_NO FROM TRANNO WHERE FIN_YR_CODE = 2 AND TRAN_CODE = 0")).toInt(),
        0);
}

TEST_F(YearEndTest, BalancesOfTheOldYearOpenTheNewOne) {
    claim(1, 1);  // 10 on cash, 10 of sales
    const yearend::NewFinYear y = yearend::PrepareNewFinYear(db, 1);
    yearend::SaveYearEnd(db, 1, y);
    claim(2, 1);
    // The year end posts nothing: the old year's figures stand, and a balance-sheet account opens the new
    // year with what closed the old one (the balance reading adds up earlier years).
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TRANHEAD WHERE FIN_YR_CODE = 1")).toInt(), 1);
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("SELECT SUM(OP_AMOUNT + CUR_AMOUNT) FROM ACBALANCE WHERE AC_CODE = '12010001' "
                              "AND FIN_YR_CODE < 2"))
            .toDouble(),
        10);
    // Only the new year's own voucher is in this row. Had the old 10 been copied in as well,
    // adding up the years would count it twice.
    EXPECT_DOUBLE_EQ(
        scalar(
            QStringLiteral("SELECT CUR_AMOUNT FROM ACBALANCE WHERE AC_CODE = '12010001' AND FIN_YR_CODE = 2"))
            .toDouble(),
        10);
}

TEST_F(YearEndTest, RefusalsWriteNothing) {
    yearend::NewFinYear y = yearend::PrepareNewFinYear(db, 1);
    struct Case {
        const char *name;
        int endMonth, endYear;
        const char *message;
    };
    // The start stays July 2025. Some rows break several rules, so the messages also fix the order
    // of the checks: year 0 is before the start too but must be reported as blank, and June 2024
    // must fail on the year before the period count. March 2025 passes the year check and fails on
    // the count, 3 - 7 + 1 = -3.
    for (const Case &c :
         std::vector<Case>{{"blank month", 0, 2026, "Ending month cannot be blank."},
                           {"blank year", 6, 0, "Ending year cannot be blank."},
                           {"month 13", 13, 2026, "Value must be from 1 to 12."},
                           {"year before start", 6, 2024, "Start year cannot be greater than ending year."},
                           {"end before start", 3, 2025, "Value must be greater than 0."}}) {
        SCOPED_TRACE(c.name);
        yearend::NewFinYear bad = y;
        bad.endMonth = c.endMonth;
        bad.endYear = c.endYear;
        try {
            yearend::SaveYearEnd(db, 1, bad);
            // Reached only when the save went through without throwing.
            ADD_FAILURE();
        } catch (const InitError &e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
    }
    // A year written meanwhile by another user: the whole year end rolls back.
    exec(QStringLiteral(
        "INSERT INTO PERIODS (FIN_YR_CODE, PERIOD, START_DATE, END_DATE, CLOSED) VALUES (2, 1, "
        "'2025-07-01', '2025-07-31', 0)"));
    // Takes the code 2 that y still carries, so the save below collides with it.
    exec(QStringLiteral(
        "INSERT INTO FINYEAR (FIN_YR_CODE, START_MONTH, START_YEAR, END_MONTH, END_YEAR, PERIODS, STATUS) "
        "VALUES (2, 7, 2025, 6, 2026, 12, 'O')"));
    EXPECT_THROW(yearend::SaveYearEnd(db, 1, y), EMvException);
    // The one row is the period inserted by hand above; more would mean that periods of the failed
    // save had stayed.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PERIODS WHERE FIN_YR_CODE = 2")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TRANNO WHERE FIN_YR_CODE = 2")).toInt(), 0);
    // Now year 1 is no longer the latest.
    try {
        yearend::PrepareNewFinYear(db, 1);
        ADD_FAILURE();
    } catch (const EMvException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Year-end can be done only in the last financial year"));
    }
}

// Both end months count: 12 per year of difference, plus end month minus start month, plus 1.
// January 2025 to June 2026 gives 12 + 5 + 1 = 18.
TEST(PeriodCountTest, MonthsBetweenStartAndEnd) {
    EXPECT_EQ(yearend::PeriodCount(1, 2025, 12, 2025), 12);
    EXPECT_EQ(yearend::PeriodCount(7, 2025, 6, 2026), 12);
    EXPECT_EQ(yearend::PeriodCount(1, 2025, 6, 2026), 18);
    EXPECT_EQ(yearend::PeriodCount(2, 2024, 2, 2024), 1);
    // An end before the start need only give zero or less, which is what the "greater than 0"
    // refusal relies on.
    EXPECT_LE(yearend::PeriodCount(5, 2025, 4, 2025), 0);
}

}  // namespace
