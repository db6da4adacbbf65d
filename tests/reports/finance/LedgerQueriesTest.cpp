// The ledger's rows, the balance list and the data module's openings read the tables on access paths of
// their own; here each is held against the ledger view VI_LEDGER it stands for, on the fixture company
// with entries that exercise every condition: departments, jobs and branches on either side, blank and
// own line narrations, cheques on the first line, a zero line, a time of day on a voucher date (the
// view compares dates), an opening entry, a point-of-sale header, and a cancelled voucher.
#include "tests/reports/finance/FinanceFixture.h"

#include "reports/finance/rules/FinSession.h"
#include "reports/finance/rules/LedgerData.h"

#include <algorithm>
#include <tuple>

using namespace fin;

namespace {

// SetUp posts four vouchers on top of the fixture's and then edits their columns by SQL. Each test
// computes its expected figures from VI_LEDGER in its own statement and compares them with the
// faster path, so a change to this data moves both sides together.
class LedgerQueriesTest : public FinanceTest {
protected:
    void SetUp() override {
        FinanceTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so it has to be asked for
        // here before the database is used.
        if (HasFatalFailure())
            return;
        DbTransaction tr(db());
        const qint64 pay =
            postVoucher(tr, {.tranCode = 4,
                             .finYrCode = 2,
                             .voucherNo = 30,
                             .voucherDate = QDate(2027, 6, 30),
                             .acCode = kBank,
                             .amount = 90,
                             .drCr = "C",
                             .lines = {{kExpense, 60, "D"}, {kSupplier, 30, "D"}, {kCash, 0, "D"}}});
        const qint64 pos = postVoucher(tr, {.tranCode = 7,
                                            .finYrCode = 2,
                                            .voucherNo = 31,
                                            .voucherDate = QDate(2027, 7, 1),
                                            .acCode = kCash,
                                            .amount = 45,
                                            .drCr = "D",
                                            .lines = {{kSales, 45, "C"}}});
        // An opening entry is a header with no lines. viewRows leaves out TRAN_CODE 0, while the
        // sums of the balance list and the openings set no condition on the code.
        postVoucher(tr, {.tranCode = 0,
                         .finYrCode = 2,
                         .voucherDate = QDate(2027, 1, 1),
                         .acCode = kSupplier,
                         .amount = 25,
                         .drCr = "C"});
        // This voucher has no header account, so its lines balance each other, 7 against 7. Its
        // account codes still reach accounts(), which does not look at the status.
        postVoucher(tr, {.tranCode = 5,
                         .finYrCode = 2,
                         .voucherNo = 32,
                         .voucherDate = QDate(2027, 7, 2),
                         .status = "C",
                         .lines = {{kExpense, 7, "D"}, {kCash, 7, "C"}}});
        // The edits run in the transaction that posted the vouchers, so the single commit at the
        // end publishes both together.
        auto run = [&](const QString &sql, const QVariantHash &p = {}) {
            DbStatement st(tr, sql);
            for (auto it = p.begin(); it != p.end(); ++it) st.setParam(it.key(), it.value());
            st.execute();
        };
        const QVariantHash payKey{{"N", pay}};
        // The payment late in the day, its lines in two departments and one job, a cheque on its first
        // line, one line with its own narration; the header in a branch and a department.
        run("UPDATE TRANHEAD SET VOUCHER_DATE = TIMESTAMP '2027-06-30 16:45:00', BRANCH_CODE = 'B1', "
            "DEPTCODE = 'D1', NARRATION = 'Paid out', REF_DOC_NO = 'J1', REF_DOC_DATE = TIMESTAMP "
            "'2027-06-29 10:00:00' WHERE TRAN_CODE = 4 AND TRAN_NO = :N",
            payKey);
        run("UPDATE TRANDET SET DEPTCODE = 'D1', JOB_NO = 'J1', CHEQUE_NO = '000123', CHEQUE_DATE = "
            "TIMESTAMP '2027-07-15 00:00:00', BANK = 'NBB', NARRATION = '' WHERE TRAN_CODE = 4 AND TRAN_NO = "
            ":N "
            "AND SERIAL_NO = 1",
            payKey);
        run("UPDATE TRANDET SET DEPTCODE = 'D2', NARRATION = 'Supplier advance' WHERE TRAN_CODE = 4 AND "
            "TRAN_NO = :N AND SERIAL_NO = 2",
            payKey);
        run("UPDATE TRANHEAD SET BRANCH_CODE = 'B2', DEPTCODE = 'D2' WHERE TRAN_CODE = 7 AND TRAN_NO = :N",
            {{"N", pos}});
        // There is no TRAN_NO in the condition, so the lines of every voucher with code 5 move to
        // D1, not just those of the cancelled one.
        run("UPDATE TRANDET SET DEPTCODE = 'D1' WHERE TRAN_CODE = 5");
        tr.commit();
    }

    // The accounts with ledger entries (cancelled ones too) and one without any.
    QStringList accounts() {
        // The literal is the account without entries. UNION removes duplicates among the queried
        // codes but not against this one, so if it ever got entries it would be compared twice.
        QStringList out{QStringLiteral("11010001")};
        DbTransaction tr(db(), {DbIsolation::Snapshot, true});
        DbStatement st(tr, QStringLiteral("SELECT AC_CODE FROM TRANHEAD WHERE AC_CODE IS NOT NULL UNION "
                                          "SELECT AC_CODE FROM TRANDET ORDER BY 1"));
        st.execute();
        while (st.next()) out << st.value(0).toString();
        return out;
    }
};

// One ledger row as compared: everything the builder takes from the query.
using Row = std::tuple<QDate, int, qint64, int, QString, qint64, QString, QDate, QString, double, double,
                       QString, QString, QString, QString, QDate, QString>;

// The ledger rows of an account as the ledger view gives them.
QList<Row> viewRows(DbTransaction &tr, const QString &ac, const LedgerOptions &o) {
    // The join to F takes the voucher's lowest serial number, so every row of a voucher carries
    // the cheque of its first line: all rows of the payment show 000123. It is a left join so that
    // vouchers without lines keep their rows.
    QString sql = QStringLiteral(
        "SELECT L.VOUCHER_DATE, L.TRAN_CODE, L.TRAN_NO, L.SERIAL_NO, L.TRAN_ABBREV, L.VOUCHER_NO, "
        "L.REF_DOC_NO, "
        "L.REF_DOC_DATE, L.AC_NAME, L.CONV_RATE, L.FC_AMOUNT, L.DR_CR, L.DISC_FC_AMOUNT, L.NARRATION, "
        "L.DEPTCODE, L.JOB_NO, F.CHEQUE_NO, F.CHEQUE_DATE, F.BANK FROM VI_LEDGER L "
        "LEFT JOIN TRANDET F ON F.TRAN_CODE = L.TRAN_CODE AND F.TRAN_NO = L.TRAN_NO AND F.SERIAL_NO = "
        "(SELECT MIN(F2.SERIAL_NO) FROM TRANDET F2 WHERE F2.TRAN_CODE = L.TRAN_CODE AND F2.TRAN_NO = "
        "L.TRAN_NO) "
        "WHERE L.AC_CODE = :AC_CODE AND L.VOUCHER_DATE >= :FROMDATE AND L.VOUCHER_DATE <= :TODATE "
        "AND L.TRAN_CODE <> 0");
    QVariantHash p{{"AC_CODE", ac}, {"FROMDATE", o.fromDate}, {"TODATE", o.toDate}};
    // The test is on the gross AMOUNT, so a row whose discount uses up its whole amount still
    // stays in.
    if (o.hideZero)
        sql += QStringLiteral(" AND L.AMOUNT <> 0");
    // Each filter adds its condition and its parameter in one statement by the comma operator.
    // Both must stay under the same if, because the loop below sets every parameter in the hash
    // and the unfiltered SQL has no placeholder for it.
    if (!o.jobNo.isEmpty())
        sql += QStringLiteral(" AND L.JOB_NO = :JOB_NO"), p.insert("JOB_NO", o.jobNo);
    if (!o.deptCode.isEmpty())
        sql += QStringLiteral(" AND L.DEPTCODE = :DEPTCODE"), p.insert("DEPTCODE", o.deptCode);
    if (!o.branchCode.isEmpty())
        sql += QStringLiteral(" AND L.BRANCH_CODE = :BRANCH_CODE"), p.insert("BRANCH_CODE", o.branchCode);
    DbStatement st(tr, sql);
    for (auto it = p.begin(); it != p.end(); ++it) st.setParam(it.key(), it.value());
    st.execute();
    QList<Row> rows;
    while (st.next()) {
        // Net is (FC_AMOUNT - DISC_FC_AMOUNT) * CONV_RATE, so 100 less 10 at a rate of 0.5 gives
        // 45. It passes through Currency because the rows are later compared for exact equality.
        const double net =
            Currency::fromDouble((st.value(10).toDouble() - st.value(12).toDouble()) * st.value(9).toDouble())
                .toDouble();
        const bool debit = st.value(11).toString() == QLatin1String("D");
        QString ref = st.value(6).toString();
        if (!ref.isEmpty() && ref == st.value(15).toString())
            ref.clear();
        // The order must follow Row and the append in the rows test. Several neighbours share a
        // type, so a swap would compile and show up only as a mismatch.
        rows.append({st.value(0).toDate(), st.value(1).toInt(), st.value(2).toLongLong(), st.value(3).toInt(),
                     st.value(4).toString(), st.value(5).toLongLong(), ref, st.value(7).toDateTime().date(),
                     st.value(8).toString(), debit ? net : 0, debit ? 0 : net, st.value(13).toString(),
                     st.value(14).toString(), st.value(15).toString(), st.value(16).toString(),
                     st.value(17).toDateTime().date(), st.value(18).toString()});
    }
    return rows;
}

TEST_F(LedgerQueriesTest, LedgerRowsAreTheViewsRowsUnderEveryFilter) {
    // Two cases meet on 30 June, the day of the payment stamped 16:45, and it has to appear in
    // both. Cases that leave out hideZero run with the default of LedgerOptions, which viewRows
    // reads from the same options.
    const struct {
        const char *name;
        LedgerOptions o;
    } cases[] = {
        {"whole year", {.fromDate = QDate(2027, 1, 1), .toDate = QDate(2027, 12, 31), .hideZero = false}},
        {"zero lines hidden",
         {.fromDate = QDate(2027, 1, 1), .toDate = QDate(2027, 12, 31), .hideZero = true}},
        {"ends on the late voucher's day", {.fromDate = QDate(2027, 3, 1), .toDate = QDate(2027, 6, 30)}},
        {"starts on it", {.fromDate = QDate(2027, 6, 30), .toDate = QDate(2027, 12, 31)}},
        {"department",
         {.fromDate = QDate(2027, 1, 1), .toDate = QDate(2027, 12, 31), .hideZero = false, .deptCode = "D1"}},
        {"job", {.fromDate = QDate(2027, 1, 1), .toDate = QDate(2027, 12, 31), .jobNo = "J1"}},
        {"branch", {.fromDate = QDate(2027, 1, 1), .toDate = QDate(2027, 12, 31), .branchCode = "B1"}},
        {"department and branch",
         {.fromDate = QDate(2027, 1, 1),
          .toDate = QDate(2027, 12, 31),
          .deptCode = "D2",
          .branchCode = "B2"}},
    };
    const QStringList acs = accounts();
    DbTransaction tr(db(), {DbIsolation::Snapshot, true});
    const DefaultAccounts defaults = LoadDefaultAccounts(tr);
    int compared = 0;
    for (const auto &c : cases) {
        for (const QString &ac : acs) {
            SCOPED_TRACE(std::string(c.name) + " " + ac.toStdString());
            // The cases are const, so the builder gets a copy, and viewRows is then given that
            // same copy.
            LedgerOptions o = c.o;
            const LedgerResult r = BuildLedgerPortrait(tr, ActiveFinYear(), {{ac, QStringLiteral("X")}}, o);
            QList<Row> built;
            for (const LedgerRow &x : r.rows) {
                // The builder adds opening and closing rows that viewRows does not select. A code
                // 0 row with a real voucher number is not skipped, so it would fail the
                // comparison.
                const bool openOrClose = (x.Tran_Code == 0 && x.Tran_No == 0) || x.Tran_Code == 99;
                // Rows with serial 0 on the default discount accounts have no counterpart in
                // viewRows either.
                const bool discount =
                    (ac == defaults.salesDiscAcCode || ac == defaults.purchDiscAcCode) && x.Serial_NO == 0;
                if (openOrClose || discount)
                    continue;
                built.append({x.Voucher_Date, x.Tran_Code, x.Tran_No, x.Serial_NO, x.Tran_Abbrev,
                              x.Voucher_No, x.Ref_Doc_No, x.Ref_Doc_Date, x.Ac_Name, x.Debit, x.Credit,
                              x.Narration, x.DeptCode, x.Job_No, x.Cheque_No, x.Cheque_Date, x.Bank});
            }
            QList<Row> expected = viewRows(tr, ac, o);
            // The view query has no ORDER BY, so its rows are sorted here by date, code, voucher
            // number and serial. The built rows are left as they came, which makes the builder's
            // own order part of the test.
            std::stable_sort(expected.begin(), expected.end(), [](const Row &a, const Row &b) {
                return std::tie(std::get<0>(a), std::get<1>(a), std::get<5>(a), std::get<3>(a)) <
                       std::tie(std::get<0>(b), std::get<1>(b), std::get<5>(b), std::get<3>(b));
            });
            EXPECT_EQ(built, expected);
            compared += int(expected.size());
        }
    }
    EXPECT_GT(compared, 40);  // the cases do reach rows
}

TEST_F(LedgerQueriesTest, BalanceListIsTheViewsSumPerAccount) {
    QStringList types;
    {
        DbTransaction tr(db(), {DbIsolation::Snapshot, true});
        DbStatement st(tr, QStringLiteral("SELECT DISTINCT SUBGROUP_TYPE FROM ACLEVEL3"));
        st.execute();
        while (st.next()) types << st.value(0).toString();
    }
    ASSERT_GE(types.size(), 5);
    // A debit counts +1 and a credit -1, turned round again where the top group is a credit one: a
    // credit of 25 there gives -25 * -1 = 25. A missing top group leaves the sign alone, and
    // accounts that sum to zero are not listed.
    const QString viewSql = QStringLiteral(
        "SELECT L.AC_CODE, L.AC_NAME, SUM((COALESCE(L.AMOUNT, 0) - COALESCE(L.DISC_AMOUNT, 0)) * "
        "IIF(L.DR_CR = 'D', 1, -1) * IIF(G1.DR_CR = 'C', -1, 1)) FROM VI_LEDGER L "
        "JOIN ACMASTER M ON M.AC_CODE = L.AC_CODE JOIN ACLEVEL3 G3 ON G3.L3_CODE = M.PARENT_CODE "
        "LEFT JOIN ACLEVEL2 G2 ON G2.L2_CODE = G3.PARENT_CODE LEFT JOIN ACLEVE1 G1 ON G1.L1_CODE = "
        "G2.PARENT_CODE "
        "WHERE L.VOUCHER_DATE <= :D AND G3.SUBGROUP_TYPE = :T GROUP BY L.AC_CODE, L.AC_NAME "
        "HAVING SUM((COALESCE(L.AMOUNT, 0) - COALESCE(L.DISC_AMOUNT, 0)) * IIF(L.DR_CR = 'D', 1, -1) * "
        "IIF(G1.DR_CR = 'C', -1, 1)) <> 0 ORDER BY L.AC_CODE, L.AC_NAME");
    // Both queries go through this lambda, so each must take :D and :T and return code, name and
    // balance in that order. Six fixed decimals keep floating point noise out of the comparison.
    auto rows = [&](const QString &sql, const QDate &d, const QString &t) {
        DbTransaction tr(db(), {DbIsolation::Snapshot, true});
        DbStatement st(tr, sql);
        st.setParam(QStringLiteral("D"), d);
        st.setParam(QStringLiteral("T"), t);
        st.execute();
        QStringList out;
        while (st.next())
            out << st.value(0).toString() + QLatin1Char(' ') + st.value(1).toString() + QLatin1Char(' ') +
                       QString::number(st.value(2).toDouble(), 'f', 6);
        return out;
    };
    int listed = 0;
    // 29 and 30 June lie on either side of the late payment, which must be missing from the first
    // and counted in the second.
    for (const QDate &d : {QDate(2025, 12, 30), QDate(2026, 12, 31), QDate(2027, 6, 29), QDate(2027, 6, 30),
                           QDate(2027, 12, 31)}) {
        for (const QString &t : types) {
            SCOPED_TRACE((d.toString(Qt::ISODate) + QLatin1Char(' ') + t).toStdString());
            const QStringList expected = rows(viewSql, d, t);
            // The procedure is called without ORDER BY, so it has to deliver its rows in the order
            // of the view query, by code and name.
            EXPECT_EQ(
                rows(QStringLiteral("SELECT AC_CODE, AC_NAME, BALANCE FROM PROC_BALANCELIST(:D, :T)"), d, t),
                expected);
            listed += int(expected.size());
        }
    }
    // Two empty lists are equal as well, so this makes sure that the dates and types did list
    // accounts.
    EXPECT_GT(listed, 20);
}

TEST_F(LedgerQueriesTest, DataModuleOpeningsAreTheViewsSums) {
    // The opening as on a date of the open year: carried balances plus the view's entries from the year
    // start to the day before, across the late voucher's day.
    const QString viewSum = QStringLiteral(
        "SELECT SUM(COALESCE(NET_AMOUNT, 0)) FROM VI_LEDGER WHERE AC_CODE = :AC AND VOUCHER_DATE >= :S "
        "AND VOUCHER_DATE < :A AND FIN_YR_CODE = 2");
    // RDB$DATABASE has one row, so the two sums come back side by side. Earlier years count
    // opening plus current amounts, but only for accounts whose top group has PL_BS 'B'; year 2
    // gives just its own opening amount. A sum over no rows is null and reads as 0.
    const QString carried = QStringLiteral(
        "SELECT (SELECT SUM(COALESCE(B.OP_AMOUNT, 0) + COALESCE(B.CUR_AMOUNT, 0)) FROM ACBALANCE B "
        "JOIN ACMASTER M ON M.AC_CODE = B.AC_CODE JOIN ACLEVEL3 G3 ON G3.L3_CODE = M.PARENT_CODE "
        "JOIN ACLEVEL2 G2 ON G2.L2_CODE = G3.PARENT_CODE JOIN ACLEVE1 G1 ON G1.L1_CODE = G2.PARENT_CODE "
        "WHERE B.AC_CODE = :AC AND B.FIN_YR_CODE < 2 AND G1.PL_BS = 'B'), "
        "(SELECT SUM(OP_AMOUNT) FROM ACBALANCE WHERE AC_CODE = :AC AND FIN_YR_CODE = 2) FROM RDB$DATABASE");
    int nonZero = 0;
    for (const QString &ac : accounts()) {
        // As on 1 January the view's range is empty and only the carried part is left. 30 June
        // excludes the late payment, 1 July includes it, and 1 January 2028 takes in the whole
        // year.
        for (const QDate &asOn :
             {QDate(2027, 1, 1), QDate(2027, 6, 30), QDate(2027, 7, 1), QDate(2028, 1, 1)}) {
            SCOPED_TRACE((ac + QLatin1Char(' ') + asOn.toString(Qt::ISODate)).toStdString());
            const QVariantHash p{{"AC", ac}, {"S", QDate(2027, 1, 1)}, {"A", asOn}};
            double part0 = 0, part1 = 0;
            {
                DbTransaction tr(db(), {DbIsolation::Snapshot, true});
                DbStatement st(tr, carried);
                st.setParam(QStringLiteral("AC"), ac);
                st.execute();
                ASSERT_TRUE(st.next());
                part0 = st.value(0).toDouble(), part1 = st.value(1).toDouble();
            }
            const Currency expected = Currency::fromDouble(part0) + Currency::fromDouble(part1) +
                                      Currency::fromDouble(scalar(viewSum, p).toDouble());
            QString drCr;
            const Currency got = fin->GetOpeningBalance(ac, asOn, drCr);
            // The side comes back in drCr apart from the amount, while the expected sum is signed:
            // 25 with "C" is compared as -25.
            EXPECT_EQ(drCr == QLatin1String("D") ? got : -got, expected);
            nonZero += expected != Currency();
        }
    }
    EXPECT_GT(nonZero, 10);
}

}  // namespace
