// The rebuilds give back exactly what the triggers keep: account balances and open items after the
// balance rows and open items were scrambled, stock, costs and order quantities after the stock columns
// and the stock ledger were.

#include "admin/maintenance/BalanceRebuild.h"
#include "platform/db/Reserving.h"
#include "tests/inventory/core/StockTestSupport.h"

namespace {

using Rows = QList<QVariantList>;

// Reads in a transaction of its own, so it sees only what is already committed. The rows are
// fetched in full before the commit, and the lists it returns stay usable afterwards as the before
// and after pictures that expectSame compares.
Rows rows(DbConnection &db, const QString &sql) {
    DbTransaction tr(db);
    DbStatement st(tr, sql);
    st.execute();
    Rows all = st.fetchAll();
    tr.commit();
    return all;
}

// Joins the row's values into one string, so a mismatch prints the whole row and not just the
// column that differs.
std::string text(const QVariantList &row) {
    QStringList parts;
    // NULL is spelled out because toString gives an empty string for it, and a lost date would
    // then look the same as an empty text.
    for (const QVariant &v : row) parts << (v.isNull() ? QStringLiteral("NULL") : v.toString());
    return parts.join(QStringLiteral(" | ")).toStdString();
}

// Compares by position, so both row sets must come from the same ordered query. The size check
// comes first because after[i] is read for each index of before. A failed ASSERT leaves only this
// function: the calling test goes on to its next comparison.
void expectSame(const Rows &before, const Rows &after, const char *what) {
    ASSERT_EQ(before.size(), after.size()) << what;
    for (qsizetype i = 0; i < before.size(); ++i)
        EXPECT_EQ(text(before[i]), text(after[i])) << what << " row " << i;
}

// Rows whose two amounts are both zero are left out, so a rebuild may either drop such a row or
// keep it at zero without a difference. The casts to four decimals keep rounding noise of the
// stored amounts out of the text comparison, and the order by year and account makes the positions
// match.
const QString kBalances = QStringLiteral(
    "SELECT FIN_YR_CODE, AC_CODE, CAST(OP_AMOUNT AS NUMERIC(18, 4)), CAST(CUR_AMOUNT AS NUMERIC(18, 4)) "
    "FROM ACBALANCE WHERE ABS(OP_AMOUNT) > 0.00005 OR ABS(CUR_AMOUNT) > 0.00005 ORDER BY 1, 2");
// Ordered by the three columns that identify an open item. TRAN_DATE is part of the picture, so a
// rebuild that restores the balances but not the dates still fails the comparison.
const QString kOpenItems = QStringLiteral(
    "SELECT TRAN_CODE, TRAN_NO, SERIAL_NO, AC_CODE, CAST(AMOUNT AS NUMERIC(18, 4)), "
    "CAST(FC_AMOUNT AS NUMERIC(18, 4)), DR_CR, CAST(BAL_AMOUNT AS NUMERIC(18, 4)), "
    "CAST(BAL_FC_AMOUNT AS NUMERIC(18, 4)), BAL_DR_CR, ALLOC_TAG, TRAN_DATE FROM UNALLOC ORDER BY 1, 2, 3");

const QString Customer = QStringLiteral("1201C001");
const QString Customer2 = QStringLiteral("1201C002");
const QString Sales = QStringLiteral("41010001");
const QString Cash = QStringLiteral("12010001");
const QString Rent = QStringLiteral("51010002");

// A ledger of two financial years in which one invoice is settled by two receipts, the second of
// them in the following year. The amounts are chosen so that the allocations come out to nothing
// left: 300 + 180 = 480 on the invoice and 180 + 100 = 280 on the second receipt.
class AccountRebuildTest : public CompanyDbTest {
protected:
    void SetUp() override {
        CompanyDbTest::SetUp();
        DbTransaction tr(db);
        addFinYear(tr, 1, 2025);
        addFinYear(tr, 2, 2026);
        // Only the two customers are added with true as the last argument, and the open items the
        // tests count are all theirs. The cash, sales and rent lines give none.
        addAccount(tr, Customer, QStringLiteral("CUSTOMER ONE"), true);
        addAccount(tr, Customer2, QStringLiteral("CUSTOMER TWO"), true);
        addAccount(tr, Sales, QStringLiteral("SALES"), false);
        addAccount(tr, Cash, QStringLiteral("CASH"), false);
        addAccount(tr, Rent, QStringLiteral("RENT"), false);
        // Openings of year 1 and a ledger of both years, in an order where lines and headers vary.
        postVoucher(tr, {.tranCode = 0, .voucherDate = QDate(2025, 1, 1), .acCode = Customer, .amount = 100});
        postVoucher(tr, {.tranCode = 0, .voucherDate = QDate(2025, 1, 1), .acCode = Cash, .amount = 40.5});
        // The open amount is 500 less the discount of 20, which matches the 480 on the sales line.
        // The allocations below count against this 480.
        invoice = postVoucher(tr, {.tranCode = 1,
                                   .voucherDate = QDate(2025, 3, 4),
                                   .acCode = Customer,
                                   .amount = 500,
                                   .discAmount = 20,
                                   .lines = {{.acCode = Sales, .amount = 480}}});
        receipt = postVoucher(tr, {.tranCode = 3,
                                   .voucherDate = QDate(2025, 4, 9),
                                   .acCode = Cash,
                                   .amount = 300,
                                   .lines = {{.acCode = Customer, .amount = 300}}});
        // Posted with status C, yet it still has an open item: it is one of the two invoice
        // headers in the count of five that the first test expects.
        postVoucher(tr, {.tranCode = 1,
                         .voucherDate = QDate(2025, 5, 1),
                         .acCode = Customer2,
                         .amount = 75.25,
                         .status = QStringLiteral("C"),
                         .lines = {{.acCode = Sales, .amount = 75.25}}});
        // The header carries account 0 and no amount, so the whole voucher is in its two lines. It
        // is the only posting to Rent here, which is why later tests expect exactly 60 for that
        // account in year 2.
        postVoucher(tr, {.tranCode = 5,
                         .finYrCode = 2,
                         .voucherDate = QDate(2026, 2, 2),
                         .acCode = QStringLiteral("0"),
                         .lines = {{.acCode = Rent, .amount = 60, .drCr = QStringLiteral("D")},
                                   {.acCode = Cash, .amount = 60}}});
        // The 280 covers the 180 still open on the invoice and the 100 of the customer's opening.
        const qint64 second = postVoucher(tr, {.tranCode = 3,
                                               .finYrCode = 2,
                                               .voucherDate = QDate(2026, 3, 1),
                                               .acCode = Cash,
                                               .amount = 280,
                                               .lines = {{.acCode = Customer, .amount = 280}}});
        // The receipt settles part of the invoice, the second receipt the rest and the opening; as the
        // allocation save does, the settled item takes the allocating voucher's date.
        allocate(tr, 3, receipt, 1, 1, invoice, 999, Customer, 300, 300);
        setItemDate(tr, 1, invoice, 999, QDate(2025, 4, 9));
        allocate(tr, 3, second, 1, 1, invoice, 999, Customer, 180, 180);
        allocate(tr, 3, second, 1, 0, openingOf(tr, Customer), 1, Customer, 100, 100);
        // Replaces the date of 9 April set after the first allocation. A rebuild that replays the
        // allocations must end on the date of the last one, 1 March 2026, not of the first.
        setItemDate(tr, 1, invoice, 999, QDate(2026, 3, 1));
        setItemDate(tr, 0, openingOf(tr, Customer), 1, QDate(2026, 3, 1));
        tr.commit();
        // Has to follow the commit: exec is not handed the transaction tr, so before it the
        // vouchers would not be visible to the procedure.
        exec(QStringLiteral("EXECUTE PROCEDURE PROC_ACBALANCE_FOLD"));
    }

    // The three keys together name one row of UNALLOC. Serial 999 is used for a voucher's header
    // and the line number for its lines. The date is stored as midnight of the day, the column
    // being compared as a timestamp text.
    static void setItemDate(DbTransaction &tr, int code, qint64 no, int serial, const QDate &d) {
        DbStatement st(
            tr, QStringLiteral("UPDATE UNALLOC SET TRAN_DATE = :D WHERE TRAN_CODE = :C AND TRAN_NO = :N "
                               "AND SERIAL_NO = :S"));
        st.setParam(QStringLiteral("D"), QDateTime(d, QTime(0, 0)));
        st.setParam(QStringLiteral("C"), code);
        st.setParam(QStringLiteral("N"), no);
        st.setParam(QStringLiteral("S"), serial);
        st.execute();
    }
    // Expects the account to have its opening voucher already posted in this transaction, and just
    // one, since only the first row is read. The statement is closed before returning because the
    // caller goes on using the same transaction.
    static qint64 openingOf(DbTransaction &tr, const QString &ac) {
        DbStatement st(tr,
                       QStringLiteral("SELECT TRAN_NO FROM TRANHEAD WHERE TRAN_CODE = 0 AND AC_CODE = :A"));
        st.setParam(QStringLiteral("A"), ac);
        st.execute();
        st.next();
        const qint64 no = st.value(0).toLongLong();
        st.close();
        return no;
    }

    // Voucher numbers (TRAN_NO) that SetUp fills in, for the tests that address the invoice or
    // cancel its first receipt.
    qint64 invoice = 0, receipt = 0;
};

// Takes the trigger-kept figures as the truth, damages them in each way a row can be wrong
// (changed, zeroed, missing, surplus), and expects the rebuild to arrive at the same rows from the
// vouchers and allocations alone.
TEST_F(AccountRebuildTest, ScrambledBalancesAndOpenItemsComeBackAsTheTriggersKeptThem) {
    const Rows balances = rows(db, kBalances);
    const Rows items = rows(db, kOpenItems);
    ASSERT_FALSE(balances.isEmpty());
    ASSERT_EQ(items.size(), 5);  // the customer's opening, two invoice headers, two receipt lines

    exec(QStringLiteral("UPDATE ACBALANCE SET CUR_AMOUNT = CUR_AMOUNT + 17.5 WHERE AC_CODE = :A"),
         {{"A", Sales}});
    // There is no year in the condition, so the opening is wiped in each year the customer has a
    // balance row for.
    exec(QStringLiteral("UPDATE ACBALANCE SET OP_AMOUNT = 0 WHERE AC_CODE = :A"), {{"A", Customer}});
    exec(QStringLiteral("DELETE FROM ACBALANCE WHERE AC_CODE = :A AND FIN_YR_CODE = 2"), {{"A", Cash}});
    // A surplus row: no voucher of year 2 touches this customer. The rebuild may delete it or
    // bring it to zero, as kBalances leaves zero rows out.
    exec(QStringLiteral("INSERT INTO ACBALANCE (FIN_YR_CODE, AC_CODE, OP_AMOUNT, CUR_AMOUNT) "
                        "VALUES (2, :A, 0, 999)"),
         {{"A", Customer2}});
    // Every item goes back to its full amount, as if nothing had been allocated. The zero balance
    // of the invoice can then only return by applying the 300 and the 180 again.
    exec(QStringLiteral(
        "UPDATE UNALLOC SET BAL_AMOUNT = AMOUNT, BAL_FC_AMOUNT = FC_AMOUNT, TRAN_DATE = NULL"));
    // The receipts' items are gone altogether, so the rebuild has to create them again from the
    // voucher lines before it can apply allocations to them.
    exec(QStringLiteral("DELETE FROM UNALLOC WHERE TRAN_CODE = 3"));
    // Makes sure the damage shows in the query. Otherwise the comparisons below would pass even if
    // the rebuild did nothing.
    ASSERT_NE(rows(db, kBalances), balances);

    // The link is lost as the rebuild starts: it runs again whole on the link made again.
    DbFaults::failNext(DbFaults::Op::Drop);
    rebuild::AccountBalances(db, true);
    expectSame(balances, rows(db, kBalances), "balances");
    expectSame(items, rows(db, kOpenItems), "open items");

    // Once more on sound figures: nothing moves.
    rebuild::AccountBalances(db, true);
    expectSame(balances, rows(db, kBalances), "balances, second run");
    expectSame(items, rows(db, kOpenItems), "open items, second run");
}

// With false as the second argument only the account balances are rebuilt. The open balance of 1
// is wrong on purpose and has to survive, while the rent balance zeroed beside it has to come
// back.
TEST_F(AccountRebuildTest, WithoutVerifyingAllocationsTheOpenItemsStayAsTheyAre) {
    exec(QStringLiteral("UPDATE UNALLOC SET BAL_AMOUNT = 1 WHERE TRAN_CODE = 1"));
    const Rows items = rows(db, kOpenItems);
    exec(QStringLiteral("UPDATE ACBALANCE SET CUR_AMOUNT = 0 WHERE AC_CODE = :A"), {{"A", Rent}});
    rebuild::AccountBalances(db, false);
    expectSame(items, rows(db, kOpenItems), "open items");
    // The journal voucher of SetUp debits Rent with 60 in year 2.
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("SELECT CUR_AMOUNT FROM ACBALANCE WHERE AC_CODE = :A AND FIN_YR_CODE = 2"),
               {{"A", Rent}})
            .toDouble(),
        60);
}

// The status is written straight to the voucher header, leaving the allocation rows in place. The
// rebuild itself must therefore notice the cancelled receipt and pass over its 300. With both
// receipts counted the invoice would stand at 0.
TEST_F(AccountRebuildTest, AllocationsOfCancelledVouchersAreNotReplayed) {
    exec(QStringLiteral("UPDATE TRANHEAD SET TRAN_STATUS = 'C' WHERE TRAN_CODE = 3 AND TRAN_NO = :N"),
         {{"N", receipt}});
    rebuild::AccountBalances(db, true);
    // The invoice keeps only what the second receipt applied: 480 - 180.
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("SELECT BAL_AMOUNT FROM UNALLOC WHERE TRAN_CODE = 1 AND TRAN_NO = :N"),
               {{"N", invoice}})
            .toDouble(),
        300);
}

TEST_F(AccountRebuildTest, RebuildWaitsForASaveThatIsWritingTheLedger) {
    // A second connection to the same database file plays the other user, whose voucher is posted
    // but not yet committed.
    DbConnection other;
    other.open(testdb::embedded(dbPath));
    DbTransaction save(other);
    postVoucher(save, {.tranCode = 5,
                       .finYrCode = 2,
                       .voucherDate = QDate(2026, 4, 1),
                       .acCode = QStringLiteral("0"),
                       .lines = {{.acCode = Rent, .amount = 5, .drCr = QStringLiteral("D")},
                                 {.acCode = Cash, .amount = 5}}});
    // A rebuild that may not wait reports the conflict instead of reading around the open save.
    {
        // The reservation counts for transactions started while this object lives, so it must be
        // declared before the transaction, and the block ends it before the rebuild below. The
        // conflict arises as the transaction starts, so the constructor is what throws and no
        // transaction is left open.
        const DbReserving reserve({QStringLiteral("ACBALANCE_PART")});
        DbTransactionOptions options;
        options.wait = false;
        EXPECT_THROW(DbTransaction(db, options), DbError);
    }
    // The save must end first: it is held by this same thread, so a rebuild waiting for it would
    // never get any further.
    save.commit();
    rebuild::AccountBalances(db, true);
    // The 60 of SetUp and the 5 of the save that was open a moment ago, so the rebuild has read
    // the ledger as it is after that commit.
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("SELECT CUR_AMOUNT FROM ACBALANCE WHERE AC_CODE = :A AND FIN_YR_CODE = 2"),
               {{"A", Rent}})
            .toDouble(),
        65);
}

// ---- Stock -----------------------------------------------------------------------------------------------

using namespace stock;

const QString kStockLedger = QStringLiteral(
    "SELECT PRODKEY, LOCKEY, TRAN_CODE, TRAN_NO, CAST(QUANTITY AS NUMERIC(18, 4)), "
    "CAST(AVGCOST AS NUMERIC(18, 4)) FROM I_TRANSPROD ORDER BY 1, 2, 3, 4");
// An order or reserved quantity that was never set is read as 0, so a NULL before and a counted 0
// after are the same figure.
const QString kProducts = QStringLiteral(
    "SELECT PRODKEY, CAST(LPKGSTOCK AS NUMERIC(18, 4)), CAST(LPKGCOST AS NUMERIC(18, 4)), "
    "CAST(COALESCE(ONORDER_QTY, 0) AS NUMERIC(18, 4)), CAST(COALESCE(RESERVED_QTY, 0) AS NUMERIC(18, 4)) "
    "FROM I_PRODUCT ORDER BY 1");
const QString kLocations =
    QStringLiteral("SELECT PRODKEY, LOCKEY, CAST(LPKGSTOCK AS NUMERIC(18, 4)) FROM I_PRODLOC ORDER BY 1, 2");
// Amounts are summed per voucher, account and side, so a rebuild may write the lines anew or in
// another order as long as each voucher's totals agree.
const QString kInventoryPostings = QStringLiteral(
    "SELECT D.TRAN_CODE, D.TRAN_NO, D.AC_CODE, D.DR_CR, CAST(SUM(D.AMOUNT) AS NUMERIC(18, 4)) FROM TRANDET D "
    "WHERE D.AC_CODE IN ('12040001', '51010001') GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4");

class StockRebuildTest : public StockTest {};

// What the documents that go out at cost keep of it: the stock issues' and job cards' header totals and
// line costs and prices, the jobs' material cost, the adjustments' line costs.
const QString kCostedDocuments = QStringLiteral(
    "SELECT 'I', M.INVKEY, CAST(M.AMOUNT AS NUMERIC(18, 4)), D.SLKEY, CAST(D.COST AS NUMERIC(18, 4)), "
    "CAST(D.PRICE AS NUMERIC(18, 4)) FROM I_INVMAS M JOIN I_INVDET D ON D.INVKEY = M.INVKEY WHERE "
    "M.TRAN_CODE "
    "IN (20, 24) UNION ALL SELECT 'J', INVKEY, CAST(MATERIAL_COST AS NUMERIC(18, 4)), 0, 0, 0 FROM JOB_DEPT "
    "UNION ALL SELECT 'A', ADJKEY, 0, SLKEY, CAST(COST AS NUMERIC(18, 4)), 0 FROM I_ADJDET ORDER BY 1, 2, 4");

// A stock issue, a job card and an adjustment go out at the cost of their day. An earlier purchase edited
// re-costs them, and a rebuild of the stock gives them again, as a fresh posting would: their lines, the
// header total, the job's material cost and their vouchers.
TEST_F(StockRebuildTest, DocumentsOutAtCostFollowTheirCost) {
    // The average after the purchase is (10 x 5 + 10 x 9) / 20 = 7. Documents going out at the
    // average leave it unchanged, so the issue, the job card and the adjustment all cost 7 a unit
    // although they follow one another.
    const int a = addProduct(QStringLiteral("A1"));
    opening(a, Loc1, 10, 5);
    const int buy =
        post({.code = 2, .date = QDate(2026, 2, 1), .lines = {{.prod = a, .qty = 10, .price = 9}}});
    const int issue =
        post({.code = 20, .date = QDate(2026, 2, 3), .lines = {{.prod = a, .qty = 2, .price = 7}}});
    const int job =
        post({.code = 24, .date = QDate(2026, 2, 4), .lines = {{.prod = a, .qty = 3, .price = 7}}});
    // The job's row is written by hand with the cost the card has at this point, 3 x 7 = 21. From
    // then on the re-costing has to keep it up to date.
    exec(
        QStringLiteral("INSERT INTO JOB_DEPT (DEPTCODE, JOB_NO, STATUS, INVKEY, MATERIAL_COST) VALUES ('D1', "
                       "'J-1', 'O', :K, 21)"),
        {{"K", job}});
    const int adj = post({.code = 41, .date = QDate(2026, 2, 5), .lines = {{.prod = a, .qty = -1}}});
    // Checks one unit cost in every place it is kept: the lines, the header totals for 2 and 3
    // units, the job and the vouchers. The inventory sums are negative because the goods leave
    // stock.
    const auto expectCost = [&](double cost) {
        const auto at = [&](const char *sql, int key) { return num(QLatin1String(sql), {{"K", key}}); };
        EXPECT_NEAR(at("SELECT COST FROM I_INVDET WHERE INVKEY = :K", issue), cost, 1e-9);
        EXPECT_NEAR(at("SELECT PRICE FROM I_INVDET WHERE INVKEY = :K", job), cost, 1e-9);
        EXPECT_NEAR(at("SELECT AMOUNT FROM I_INVMAS WHERE INVKEY = :K", issue), 2 * cost, 1e-9);
        EXPECT_NEAR(at("SELECT AMOUNT FROM I_INVMAS WHERE INVKEY = :K", job), 3 * cost, 1e-9);
        EXPECT_NEAR(at("SELECT MATERIAL_COST FROM JOB_DEPT WHERE INVKEY = :K", job), 3 * cost, 1e-9);
        EXPECT_NEAR(at("SELECT COST FROM I_ADJDET WHERE ADJKEY = :K", adj), cost, 1e-9);
        EXPECT_NEAR(voucherLines(20, issue, Inventory), -2 * cost, 1e-9);
        EXPECT_NEAR(voucherLines(24, job, Inventory), -3 * cost, 1e-9);
        EXPECT_NEAR(voucherLines(41, adj, Inventory), -cost, 1e-9);
    };
    {
        SCOPED_TRACE("10 at 5 and 10 at 9");
        expectCost(7);
    }
    // Raising the purchase line from 10 to 30 moves the average to (50 + 270) / 40 = 8, and the
    // later documents must follow without being saved again.
    setLineQty(2, buy, 1, 30);
    {
        SCOPED_TRACE("10 at 5 and 30 at 9");
        expectCost(8);
    }

    // Taken after the edit, so the rebuild is measured against the cost of 8. The postings and the
    // stock ledger are not damaged below: they are compared to show that the rebuild leaves the
    // same figures in them.
    const Rows documents = rows(db, kCostedDocuments), postings = rows(db, kInventoryPostings),
               ledger = rows(db, kStockLedger);
    exec(QStringLiteral("UPDATE I_INVMAS SET AMOUNT = 1 WHERE TRAN_CODE IN (20, 24)"));
    exec(QStringLiteral("UPDATE I_INVDET SET COST = 1, PRICE = 1"));
    exec(QStringLiteral("UPDATE JOB_DEPT SET MATERIAL_COST = 1"));
    exec(QStringLiteral("UPDATE I_ADJDET SET COST = 1"));
    rebuild::RecalcStock(db, QDate(2026, 2, 1), QDate(2026, 2, 28));
    expectSame(documents, rows(db, kCostedDocuments), "documents out at cost");
    expectSame(postings, rows(db, kInventoryPostings), "inventory postings");
    expectSame(ledger, rows(db, kStockLedger), "stock ledger");
}

// The lines of the sales' vouchers other than their inventory and cost of sales, and the open items on them:
// what re-costing a sale leaves as it was.
const QString kSalesOtherLines = QStringLiteral(
    "SELECT D.TRAN_CODE, D.TRAN_NO, D.SERIAL_NO, D.AC_CODE, D.DR_CR, CAST(D.AMOUNT AS NUMERIC(18, 4)), "
    "(SELECT COUNT(*) FROM UNALLOC U WHERE U.TRAN_CODE = D.TRAN_CODE AND U.TRAN_NO = D.TRAN_NO AND "
    "U.SERIAL_NO = D.SERIAL_NO) FROM TRANDET D WHERE D.TRAN_CODE IN (1, 7, 11, 21, 22) AND D.AC_CODE NOT IN "
    "('12040001', '51010001') ORDER BY 1, 2, 3");

// Invoices, cash memos and both kinds of till sale go out, and sales returns come back, at the average cost
// of their day. An earlier purchase edited re-costs their lines and their inventory and cost-of-sales lines,
// leaving their other lines and open items; a stock rebuild and the cost-of-sales update give the same.
TEST_F(StockRebuildTest, SalesFollowTheCostOfTheirDay) {
    // Same stock as in the test before: 7 a unit at first, 8 once the purchase is raised to 30.
    // The five sales fall on consecutive days from 3 February, all after the purchase. Sales and
    // the return both move at the average, so one expected cost serves them all.
    const int a = addProduct(QStringLiteral("A1"));
    opening(a, Loc1, 10, 5);
    const int buy =
        post({.code = 2, .date = QDate(2026, 2, 1), .lines = {{.prod = a, .qty = 10, .price = 9}}});
    const struct {
        int code;
        double qty;
        int key = 0;
    } sales[] = {{1, 2}, {21, 1}, {7, 1}, {22, 3}, {11, 1}};
    int day = 3;
    // Document key and quantity of each sale, in the order of the sales array. expectCost relies
    // on that order when it takes the code from one and the key from the other by the same index.
    std::vector<std::pair<int, double>> keys;
    for (const auto &sale : sales)
        keys.push_back({post({.code = sale.code,
                              .date = QDate(2026, 2, day++),
                              .lines = {{.prod = a, .qty = sale.qty, .price = 20}},
                              .paidTo = sale.code == 7 ? CashAc : QString()}),
                        sale.qty});
    const auto expectCost = [&](double cost) {
        for (size_t i = 0; i < keys.size(); ++i) {
            const int code = sales[i].code, key = keys[i].first;
            // For a return the signs turn round: at a cost of 7 one unit adds 7 to inventory and
            // takes 7 off the cost of sales.
            const double qty = code == 11 ? -keys[i].second : keys[i].second;  // a return comes back in
            SCOPED_TRACE(code);
            EXPECT_NEAR(num(code == 22   ? QStringLiteral("SELECT COST FROM I_POSDET WHERE POSKEY = :K")
                            : code == 11 ? QStringLiteral("SELECT COST FROM I_SRDET WHERE SRKEY = :K")
                                         : QStringLiteral("SELECT COST FROM I_INVDET WHERE INVKEY = :K"),
                            {{"K", key}}),
                        cost, 1e-9);
            EXPECT_NEAR(voucherLines(code, key, Inventory), -qty * cost, 1e-9);
            EXPECT_NEAR(voucherLines(code, key, Cogs), qty * cost, 1e-9);
        }
    };
    {
        SCOPED_TRACE("10 at 5 and 10 at 9");
        expectCost(7);
    }
    const Rows others = rows(db, kSalesOtherLines);
    // Two empty results would compare as equal, so there must be lines to watch before the
    // purchase is edited.
    ASSERT_FALSE(others.isEmpty());
    setLineQty(2, buy, 1, 30);
    {
        SCOPED_TRACE("10 at 5 and 30 at 9");
        expectCost(8);
    }
    expectSame(others, rows(db, kSalesOtherLines), "the sales' other lines");

    const Rows postings = rows(db, kInventoryPostings);
    exec(QStringLiteral("UPDATE I_INVDET SET COST = 1"));
    exec(QStringLiteral("UPDATE I_POSDET SET COST = 1"));
    exec(QStringLiteral("UPDATE I_SRDET SET COST = 1"));
    rebuild::RecalcStock(db, QDate(2026, 2, 1), QDate(2026, 2, 28));
    expectCost(8);
    expectSame(postings, rows(db, kInventoryPostings), "inventory postings after the rebuild");
    exec(
        QStringLiteral("UPDATE TRANDET SET AMOUNT = AMOUNT * 2 WHERE TRAN_CODE = 1 AND AC_CODE IN "
                       "('12040001', '51010001')"));
    // Damages only the first sale, the invoice of 3 February, whose voucher amounts were doubled
    // just before from 16 to 32. UpdateCos is then given that same day.
    exec(QStringLiteral("UPDATE I_INVDET SET COST = 1 WHERE INVKEY = :K"), {{"K", keys[0].first}});
    rebuild::UpdateCos(db, QDate(2026, 2, 3));
    expectSame(postings, rows(db, kInventoryPostings), "inventory postings after the cost-of-sales update");
    expectSame(others, rows(db, kSalesOtherLines), "the sales' other lines after both");
}

// Purchases and sales of two products over two months and two locations, with a purchase order and
// a sales order partly or wholly used up. Everything derived from these documents is then spoiled
// and has to be computed from them again.
TEST_F(StockRebuildTest, ScrambledStockColumnsAndLedgerComeBackFromTheDocuments) {
    const int a = addProduct(QStringLiteral("A1"));
    const int b = addProduct(QStringLiteral("B1"));
    opening(a, Loc1, 5, 4);
    const int po =
        post({.code = 35, .date = QDate(2026, 1, 20), .lines = {{.prod = a, .qty = 10, .price = 6}}});
    // Receives 12 against an order for 10, so the order is exceeded by 2.
    post({.code = 2, .date = QDate(2026, 2, 1), .lines = {{.prod = a, .qty = 12, .price = 6, .poKey = po}}});
    post({.code = 2, .date = QDate(2026, 2, 1), .lines = {{.prod = b, .qty = 7, .price = 3, .loc = Loc2}}});
    const int so =
        post({.code = 31, .date = QDate(2026, 2, 2), .lines = {{.prod = a, .qty = 6, .price = 10}}});
    // Takes 4 of the 6 on the sales order, leaving 2 open, and sells the second product from the
    // other location in the same document.
    post({.code = 1,
          .date = QDate(2026, 2, 3),
          .lines = {{.prod = a, .qty = 4, .price = 10, .soKey = so, .soLine = 1},
                    {.prod = b, .qty = 2, .price = 5, .loc = Loc2}}});
    post({.code = 2, .date = QDate(2026, 2, 5), .lines = {{.prod = a, .qty = 3, .price = 9}}});
    post({.code = 1, .date = QDate(2026, 3, 1), .lines = {{.prod = a, .qty = 1, .price = 10}}});

    const Rows ledger = rows(db, kStockLedger), products = rows(db, kProducts),
               locations = rows(db, kLocations), postings = rows(db, kInventoryPostings);
    // The purchase received beyond its order leaves nothing on order, not a negative quantity.
    EXPECT_EQ(products[0][3].toDouble(), 0);

    exec(QStringLiteral(
        "UPDATE I_PRODUCT SET LPKGSTOCK = 999, LPKGCOST = 1, ONORDER_QTY = 5, RESERVED_QTY = 7"));
    exec(QStringLiteral("UPDATE I_PRODLOC SET LPKGSTOCK = 3"));
    // Keeps the opening rows and the purchases of 1 February. The rows of the sales of 3 February
    // and 1 March and of the purchase of 5 February must be made again from their documents.
    exec(QStringLiteral("DELETE FROM I_TRANSPROD WHERE TRAN_CODE <> 0 AND VOUCHER_DATE >= '2026-02-03'"));
    // Adds to one side of the entry only, so the sales' vouchers no longer balance until the
    // recalculation writes their cost again.
    exec(QStringLiteral("UPDATE TRANDET SET AMOUNT = AMOUNT + 1 WHERE AC_CODE = '51010001'"));

    // The periods are worked through in the order OpenYears lists them, as the average cost of one
    // period builds on the movements before it.
    for (const rebuild::RebuildYear &year : rebuild::OpenYears(db))
        for (const rebuild::RebuildPeriod &p : year.periods) rebuild::RecalcStock(db, p.start, p.end);
    rebuild::RecalcProducts(db);
    rebuild::RecalcOnOrder(db);
    rebuild::RecalcReserved(db);

    expectSame(ledger, rows(db, kStockLedger), "stock ledger");
    expectSame(products, rows(db, kProducts), "products");
    expectSame(locations, rows(db, kLocations), "locations");
    expectSame(postings, rows(db, kInventoryPostings), "inventory postings");
}

// Each order counts at least nothing: goods received beyond one order neither make the quantity negative
// nor take off what another order still expects, as the documents are written and cancelled and when the
// quantities are counted again.
TEST_F(StockRebuildTest, GoodsReceivedBeyondAnOrderLeaveNothingOnOrderForIt) {
    // Follows the quantity on order through receipts, cancellations and edits for two orders of
    // one product, 10 and 5. At each step the figure is the sum over the orders of what is still
    // due, with each order counted as 0 at the least.
    const int a = addProduct(QStringLiteral("A1"));
    const auto onOrder = [&] {
        return num(QStringLiteral("SELECT COALESCE(ONORDER_QTY, 0) FROM I_PRODUCT WHERE PRODKEY = :P"),
                   {{"P", a}});
    };
    // Notes the figure the triggers kept, overwrites it with -99 and has it counted again, so true
    // means both ways agree. When they agree the column holds the same value as before, and the
    // following steps can go on from it.
    const auto recounted = [&] {
        const double kept = onOrder();
        exec(QStringLiteral("UPDATE I_PRODUCT SET ONORDER_QTY = -99"));
        rebuild::RecalcOnOrder(db);
        return onOrder() == kept;
    };
    const int po1 = post({.code = 35, .lines = {{.prod = a, .qty = 10, .price = 6}}});
    const int po2 = post({.code = 35, .lines = {{.prod = a, .qty = 5, .price = 6}}});
    EXPECT_DOUBLE_EQ(onOrder(), 15);
    // 12 received against the first order of 10 leaves 0 there and not -2. The total is therefore
    // the 5 of the second order, where a plain sum would give 3.
    const int grv =
        post({.code = 36, .lines = {{.prod = a, .qty = 12, .price = 6, .poKey = po1, .poLine = 1}}});
    EXPECT_DOUBLE_EQ(onOrder(), 5);
    EXPECT_TRUE(recounted());
    setStatus(35, po2, QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(onOrder(), 0);
    EXPECT_TRUE(recounted());
    setStatus(35, po2, QStringLiteral("A"));
    // With the receipt cancelled both orders are due in full again: 10 + 5.
    setStatus(36, grv, QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(onOrder(), 15);
    setStatus(36, grv, QStringLiteral("A"));
    // Now 4 of the 10 are received, which leaves 6 + 5 = 11.
    setLineQty(36, grv, 1, 4);
    EXPECT_DOUBLE_EQ(onOrder(), 11);
    // A purchase invoice counts against the order as the receipt does: 4 + 9 = 13 exceeds the 10,
    // so only the second order's 5 remain.
    post({.code = 2, .lines = {{.prod = a, .qty = 9, .price = 6, .poKey = po1, .poLine = 1}}});
    EXPECT_DOUBLE_EQ(onOrder(), 5);
    EXPECT_TRUE(recounted());
    // Without the receipt only the 9 of the purchase count, leaving 1 + 5 = 6. The excess that was
    // cut off before has to be worked out anew, not added back as a difference.
    deleteDoc(36, grv);
    EXPECT_DOUBLE_EQ(onOrder(), 6);
    EXPECT_TRUE(recounted());
}

// A reversed range must neither raise an error nor touch the ledger, which here holds a purchase
// dated on the range's end day.
TEST_F(StockRebuildTest, ARangeThatEndsBeforeItStartsDoesNothing) {
    const int a = addProduct(QStringLiteral("A1"));
    post({.code = 2, .date = QDate(2026, 2, 1), .lines = {{.prod = a, .qty = 12, .price = 6}}});
    const Rows ledger = rows(db, kStockLedger);
    rebuild::RecalcStock(db, QDate(2026, 2, 2), QDate(2026, 2, 1));
    expectSame(ledger, rows(db, kStockLedger), "stock ledger");
}

TEST_F(StockRebuildTest, OpeningStockIsRebuiltFromTheProductsAndLeavesTheInventoryAccountToItsEntries) {
    const int a = addProduct(QStringLiteral("A1"), 0, 4);
    // Opening stock of 5 with a current stock of 0, so the 5 checked below can only come from
    // InsertOpeningStock. Together with the opening cost of 4 it gives the value of 20 in the
    // stock ledger.
    exec(
        QStringLiteral("INSERT INTO I_PRODLOC (PRODKEY, LOCKEY, LPKGOSTOCK, LPKGSTOCK) VALUES (:P, 1, 5, 0)"),
        {{"P", a}});
    exec(QStringLiteral("UPDATE I_PRODUCT SET LPKGOCOST = 4 WHERE PRODKEY = :P"), {{"P", a}});
    rebuild::InsertOpeningStock(db);
    EXPECT_DOUBLE_EQ(stockAt(a, Loc1), 5);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT SUM(QUANTITY * AVGCOST) FROM I_TRANSPROD WHERE TRAN_CODE = 0 "
                                        "AND PRODKEY = :P"),
                         {{"P", a}}),
                     20);
    // no opening entry of the inventory account: its opening stays nothing
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("SELECT COALESCE(SUM(OP_AMOUNT), 0) FROM ACBALANCE WHERE FIN_YR_CODE = 1 AND "
                           "AC_CODE = :A"),
            {{"A", Inventory}}),
        0);
}

// Once inventory posting is switched off, the adjustment's voucher has no place in the accounts,
// but the adjustment itself still counts in stock.
TEST_F(StockRebuildTest, WithoutInventoryPostingsARecalculationTakesTheAdjustmentsOutOfTheLedger) {
    const int a = addProduct(QStringLiteral("A1"));
    post({.code = 2, .date = QDate(2026, 2, 1), .lines = {{.prod = a, .qty = 12, .price = 6}}});
    post({.code = 41, .date = QDate(2026, 2, 2), .lines = {{.prod = a, .qty = -2}}});
    // The voucher lines must exist first, or finding none after the recalculation would prove
    // nothing.
    ASSERT_GT(num(QStringLiteral("SELECT COUNT(*) FROM TRANDET WHERE TRAN_CODE = 41")), 0);
    setting(QStringLiteral("IV_AC_POSTING"), 0);
    // Set to 1 beforehand so that the 0 read at the end is known to be the work of the
    // recalculation.
    exec(QStringLiteral("UPDATE TRANCTRL SET ENABLED = 1 WHERE TRAN_CODE = 41"));
    rebuild::RecalcStock(db, QDate(2026, 2, 1), QDate(2026, 2, 28));
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM TRANDET WHERE TRAN_CODE = 41")), 0);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM TRANHEAD WHERE TRAN_CODE = 41")), 0);
    EXPECT_EQ(num(QStringLiteral("SELECT ENABLED FROM TRANCTRL WHERE TRAN_CODE = 41")), 0);
    // 12 bought less 2 adjusted: only the accounting entries went, not the stock movement.
    EXPECT_DOUBLE_EQ(stockOf(a), 10);
}

}  // namespace
