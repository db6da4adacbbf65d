// Ledger triggers on a real company database: ACBALANCE follows the signed nets of active voucher rows and
// UNALLOC holds one open item per row posted to a bill-allocated account.

#include "tests/support/CompanyDb.h"

#include <array>
#include <chrono>
#include <random>
#include <thread>

namespace {

// SetUp creates only Customer and Supplier; Bank and Sales are used without being added here, so
// they have to be in the company database the base fixture provides. Which accounts are
// bill-allocated decides which rows get an open item, so swapping one account for another changes
// what the tests below expect.
const QString Bank = QStringLiteral("12030003");      // not bill-allocated
const QString Sales = QStringLiteral("41010001");     // not bill-allocated
const QString Customer = QStringLiteral("1201C001");  // bill-allocated
const QString Supplier = QStringLiteral("2101S001");  // bill-allocated

// The helpers each open their own transaction on the shared connection, so they read only what has
// been committed. A test that needs to look at work still in progress must read through the
// transaction that did it, as LinesWrittenBeforeTheirHeaderArePostedWithIt does.
class LedgerTest : public CompanyDbTest {
protected:
    void SetUp() override {
        CompanyDbTest::SetUp();
        DbTransaction tr(db);
        addAccount(tr, Customer, QStringLiteral("CUSTOMER ONE"), true);
        addAccount(tr, Supplier, QStringLiteral("SUPPLIER ONE"), true);
        tr.commit();
    }

    // Balances are kept per year and account. Year 1 is the default because the vouchers built
    // here land in it unless a test sets finYrCode or moves the header.
    TestBalance bal(const QString &ac, int year = 1) {
        DbTransaction tr(db);
        return balanceOf(tr, year, ac);
    }
    // An open item is found by voucher code, voucher number and serial. A line's item has the
    // line's own serial; a header's item has serial 1 for code 0 and 1000 less the code otherwise.
    TestOpenItem item(int code, qint64 no, int serial) {
        DbTransaction tr(db);
        return openItem(tr, code, no, serial);
    }
    // Commits before returning, so that bal(), item() and exec() see the triggers' work. Tests
    // that expect a refusal or need the posting left open call postVoucher on their own
    // transaction instead.
    qint64 post(const TestVoucher &v) {
        DbTransaction tr(db);
        const qint64 no = postVoucher(tr, v);
        tr.commit();
        return no;
    }

    // ACBALANCE must equal the sums of the signed nets of the active rows, recomputed from scratch.
    void expectBalancesMatchVouchers() {
        // Debits count as plus and credits as minus, and code 0 goes to the opening column. IS
        // DISTINCT FROM keeps rows whose status is null. The last part posts a header discount
        // only when header and lines differ by more than half of it: a receipt of 100 less 5 with
        // lines of 100 gives 95 - 100 = -5, and 2 * 5 > 5, so 5 is posted. With a further debit
        // line of 5 the difference is 0 and nothing is added. Codes 5 and 7 leave the header's net
        // out of that comparison.
        const QString recomputed = QStringLiteral(
            "SELECT FIN_YR_CODE, AC_CODE, SUM(IIF(TRAN_CODE = 0, N, 0)), SUM(IIF(TRAN_CODE = 0, 0, N)) FROM ("
            " SELECT H.FIN_YR_CODE, H.AC_CODE, H.TRAN_CODE,"
            "   IIF(H.DR_CR = 'D', 1, -1) * (COALESCE(H.AMOUNT, 0) - COALESCE(H.DISC_AMOUNT, 0)) N"
            " FROM TRANHEAD H WHERE H.TRAN_STATUS IS DISTINCT FROM 'C'"
            " UNION ALL"
            " SELECT H.FIN_YR_CODE, D.AC_CODE, D.TRAN_CODE,"
            "   IIF(D.DR_CR = 'D', 1, -1) * (COALESCE(D.AMOUNT, 0) - COALESCE(D.DISC_AMOUNT, 0))"
            " FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO"
            " WHERE H.TRAN_STATUS IS DISTINCT FROM 'C' AND D.AC_CODE IS NOT NULL"
            // a header discount that no line carries, on its discount account
            " UNION ALL"
            " SELECT H.FIN_YR_CODE, IIF(H.DR_CR = 'D', A.SALES_DISC_ACCODE, A.PURCH_DISC_ACCODE), "
            "H.TRAN_CODE,"
            "   IIF(H.DR_CR = 'D', 1, -1) * H.DISC_FC_AMOUNT * H.CONV_RATE"
            " FROM TRANHEAD H CROSS JOIN DEFA_AC A WHERE H.TRAN_STATUS IS DISTINCT FROM 'C' AND H.TRAN_CODE "
            "<> 0"
            " AND COALESCE(H.DISC_FC_AMOUNT, 0) <> 0 AND 2 * ABS(IIF(H.TRAN_CODE IN (5, 7), 0,"
            "   (H.FC_AMOUNT - H.DISC_FC_AMOUNT) * IIF(H.DR_CR = 'D', 1, -1)) + COALESCE((SELECT"
            "   SUM((L.FC_AMOUNT - L.DISC_FC_AMOUNT) * IIF(L.DR_CR = 'D', 1, -1)) FROM TRANDET L"
            "   WHERE L.TRAN_CODE = H.TRAN_CODE AND L.TRAN_NO = H.TRAN_NO), 0)) > ABS(H.DISC_FC_AMOUNT)"
            ") GROUP BY 1, 2");
        DbTransaction tr(db);
        // Keyed by "year/account", holding the opening sum first and the current sum second, in
        // the same order as the ACBALANCE columns read below.
        QHash<QString, QPair<double, double>> expected;
        DbStatement st(tr, recomputed);
        st.execute();
        while (st.next())
            expected[st.value(0).toString() + QLatin1Char('/') + st.value(1).toString()] = {
                st.value(2).toDouble(), st.value(3).toDouble()};
        DbStatement b(tr,
                      QStringLiteral("SELECT FIN_YR_CODE, AC_CODE, OP_AMOUNT, CUR_AMOUNT FROM ACBALANCE"));
        b.execute();
        while (b.next()) {
            const QString key = b.value(0).toString() + QLatin1Char('/') + b.value(1).toString();
            // take() also removes the key, so whatever is left in expected after the loop is a
            // posted account that has no balance row. The last loop depends on that.
            const auto e = expected.take(key);  // missing: a row whose postings cancelled out, expected 0
            EXPECT_NEAR(b.value(2).toDouble(), e.first, 1e-6) << key.toStdString();
            EXPECT_NEAR(b.value(3).toDouble(), e.second, 1e-6) << key.toStdString();
        }
        // Nothing is kept for the account "0" of journal headers, nor where every posting was zero.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            if (!it.key().endsWith(QLatin1String("/0")) && (it.value().first != 0 || it.value().second != 0))
                ADD_FAILURE() << "no ACBALANCE row for " << it.key().toStdString();
    }
};

TestVoucher receipt(double amount) {
    TestVoucher v;
    v.tranCode = 3;
    v.acCode = Bank;
    v.amount = amount;
    v.drCr = QStringLiteral("D");
    v.lines = {{Customer, amount, QStringLiteral("C")}};
    return v;
}

// The counterpart of receipt(): here the header is on the bill-allocated account, so the open item
// has the header's serial, 1000 - 1 = 999, and the Sales line has none.
TestVoucher invoice(double amount) {
    TestVoucher v;
    v.tranCode = 1;
    v.acCode = Customer;
    v.amount = amount;
    v.drCr = QStringLiteral("D");
    v.lines = {{Sales, amount, QStringLiteral("C")}};
    return v;
}

TEST_F(LedgerTest, ReceiptPostsBankAndCustomerAndOpensTheCustomerLineOnly) {
    const qint64 no = post(receipt(250));
    EXPECT_DOUBLE_EQ(bal(Bank).curAmount, 250);
    EXPECT_DOUBLE_EQ(bal(Customer).curAmount, -250);
    EXPECT_DOUBLE_EQ(bal(Bank).opAmount, 0);

    const TestOpenItem line = item(3, no, 1);
    ASSERT_TRUE(line.exists);
    EXPECT_EQ(line.acCode, Customer);
    // Open items hold the amount without a sign and keep the side in drCr, while ACBALANCE holds
    // it signed: the same credit of 250 reads -250 there and 250 with "C" here.
    EXPECT_DOUBLE_EQ(line.amount, 250);
    EXPECT_DOUBLE_EQ(line.balAmount, 250);
    EXPECT_EQ(line.drCr, QStringLiteral("C"));
    EXPECT_EQ(line.allocTag, QStringLiteral("N"));
    // receipt() sets no date, so this is the default of the test support; changing that default
    // breaks this check and the one in LinesWrittenBeforeTheirHeaderArePostedWithIt.
    EXPECT_EQ(line.tranDate.date(), QDate(2026, 1, 15));
    EXPECT_FALSE(item(3, no, 997).exists) << "the bank header is not bill-allocated";
}

// Code 0 is the exception to the header serial rule: its item has serial 1, not 1000 - 0. That
// leaves serial 1 free for the header only because an opening voucher has no line entries of its
// own in the ledger.
TEST_F(LedgerTest, OpeningBalanceGoesToOpAmountWithItemSerialOne) {
    TestVoucher v;
    v.tranCode = 0;
    v.acCode = Supplier;
    v.amount = 500;
    v.drCr = QStringLiteral("C");
    const qint64 no = post(v);
    EXPECT_DOUBLE_EQ(bal(Supplier).opAmount, -500);
    EXPECT_DOUBLE_EQ(bal(Supplier).curAmount, 0);
    const TestOpenItem it = item(0, no, 1);
    ASSERT_TRUE(it.exists);
    EXPECT_DOUBLE_EQ(it.amount, 500);
    EXPECT_EQ(it.drCr, QStringLiteral("C"));
}

// Counting down from 1000 keeps header items away from the low serials of the lines, since both
// share one key in UNALLOC. Code 1 gives 999 and code 4 gives 996.
TEST_F(LedgerTest, HeaderItemSerialIsThousandLessTheCode) {
    TestVoucher v = invoice(100);
    const qint64 no = post(v);
    EXPECT_TRUE(item(1, no, 999).exists);

    TestVoucher pay;
    pay.tranCode = 4;
    pay.acCode = Supplier;
    pay.amount = 40;
    pay.drCr = QStringLiteral("C");
    pay.lines = {{Bank, 40, QStringLiteral("D")}};
    const qint64 p = post(pay);
    EXPECT_TRUE(item(4, p, 996).exists);
}

// The discount comes off on both sides before the sign is applied: 100 - 10 = 90 is debited to
// Customer and credited to Sales, and the open item starts from the same 90.
TEST_F(LedgerTest, DiscountIsTakenOffAndDeleteTakesTheVoucherBack) {
    TestVoucher v;
    v.tranCode = 1;
    v.acCode = Customer;
    v.amount = 100;
    v.discAmount = 10;
    v.drCr = QStringLiteral("D");
    v.lines = {{Sales, 100, QStringLiteral("C"), 10}};
    const qint64 no = post(v);
    EXPECT_DOUBLE_EQ(bal(Customer).curAmount, 90);
    EXPECT_DOUBLE_EQ(bal(Sales).curAmount, -90);
    EXPECT_DOUBLE_EQ(item(1, no, 999).amount, 90);

    // Only the header is deleted by the test; its lines, its open item and its postings have to go
    // with it. The balance rows stay behind at zero, which is why exists and the amount are
    // checked separately.
    exec(QStringLiteral("DELETE FROM TRANHEAD WHERE TRAN_CODE = 1 AND TRAN_NO = :N"), {{"N", no}});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TRANDET WHERE TRAN_NO = :N"), {{"N", no}}).toInt(),
              0);
    EXPECT_FALSE(item(1, no, 999).exists);
    const TestBalance after = bal(Customer);
    EXPECT_TRUE(after.exists) << "a balance row is never deleted";
    EXPECT_DOUBLE_EQ(after.curAmount, 0);
    EXPECT_DOUBLE_EQ(bal(Sales).curAmount, 0);
}

// A receipt whose header discount no line carries: the bank takes the net, the customers their full
// amounts, and the discount account the discount, in whichever order the rows arrive and through every
// change of the voucher; once a line carries the discount the header's is not counted again; a rebuild
// from the documents finds the same figures.
TEST_F(LedgerTest, AHeaderDiscountNoLineCarriesIsKeptOnTheDiscountAccount) {
    // Read from DEFA_AC rather than written as a constant, because the triggers take the discount
    // account from that same setting.
    const QString disc = scalar(QStringLiteral("SELECT SALES_DISC_ACCODE FROM DEFA_AC")).toString();
    const QString other = QStringLiteral("1201C002");
    {
        DbTransaction tr(db);
        addAccount(tr, other, QStringLiteral("CUSTOMER TWO"), true);
        tr.commit();
    }
    TestVoucher v;
    v.tranCode = 3;
    v.acCode = Bank;
    v.amount = 100;
    v.discAmount = 5;
    v.drCr = QStringLiteral("D");
    v.lines = {{Customer, 60, QStringLiteral("C")}, {other, 40, QStringLiteral("C")}};
    // The order is bank, first customer, second customer, discount account, and the expected
    // arrays below follow it. The arrays are compared for exact equality, which works because the
    // amounts are whole numbers that a double holds exactly.
    const auto figures = [&] {
        return std::array<double, 4>{bal(Bank).curAmount, bal(Customer).curAmount, bal(other).curAmount,
                                     bal(disc).curAmount};
    };
    // Recomputes the balances with the procedure and reads them again, so one expected array can
    // test both the triggers and the rebuild.
    const auto rebuilt = [&] {
        exec(QStringLiteral("EXECUTE PROCEDURE PROC_ACBALANCE_UPDATE('N')"));
        return figures();
    };

    const qint64 no = post(v);
    // 100 - 5 = 95 on the bank, -60 and -40 on the customers, and 5 on the discount account. The
    // four add up to zero, which would fail if the discount were left out or counted twice.
    EXPECT_EQ(figures(), (std::array<double, 4>{95, -60, -40, 5}));
    const QVariantHash key{{"N", no}};
    // The lines written before their header.
    TestVoucher early = v;
    // The number has to be fixed in advance because the lines name their voucher before a header
    // exists that could be given one. It must match the literal in the insert below.
    early.tranNo = 990001;
    {
        DbTransaction tr(db);
        DbStatement d(tr,
                      QStringLiteral("INSERT INTO TRANDET (TRAN_CODE, TRAN_NO, SERIAL_NO, AC_CODE, AMOUNT, "
                                     "FC_AMOUNT, DR_CR, DISC_AMOUNT, DISC_FC_AMOUNT) VALUES (3, 990001, "
                                     ":S, :AC, :A, :A, 'C', 0, 0)"));
        for (int i = 0; i < 2; ++i) {
            d.setParam(QStringLiteral("S"), i + 1);
            d.setParam(QStringLiteral("AC"), v.lines[i].acCode);
            d.setParam(QStringLiteral("A"), v.lines[i].amount);
            d.execute();
        }
        // The lines are already in the table, so they are cleared here to make postVoucher write
        // the header alone; otherwise the same serials would be inserted again.
        early.lines.clear();
        postVoucher(tr, early);
        tr.commit();
    }
    // The second voucher has the same amounts as the first, so each figure doubles. Deleting it
    // must bring back exactly the figures from before.
    EXPECT_EQ(figures(), (std::array<double, 4>{190, -120, -80, 10}));
    exec(QStringLiteral("DELETE FROM TRANHEAD WHERE TRAN_CODE = 3 AND TRAN_NO = 990001"));
    EXPECT_EQ(figures(), (std::array<double, 4>{95, -60, -40, 5}));

    // Each step runs on the state the previous one left, and after holds the resulting balances,
    // not the change. Steps therefore can't be reordered or removed without working out the later
    // ones again.
    struct Step {
        const char *what;
        QString sql;
        std::array<double, 4> after;
    };
    // With a discount of 8 the header nets 92 against lines of 100, so the header posts the 8.
    // Once a line debits 8 the lines net 92 as well and the header stops posting; the figure stays
    // 8 but now comes from the line, and counting both would show 16. Cut to 3, the lines net 97,
    // the difference is 5 and 2 * 5 > 8, so header and line together give 8 + 3 = 11.
    const Step steps[] = {
        {"discount raised",
         QStringLiteral("UPDATE TRANHEAD SET DISC_AMOUNT = 8, DISC_FC_AMOUNT = 8 WHERE TRAN_CODE = 3 AND "
                        "TRAN_NO = :N"),
         {92, -60, -40, 8}},
        {"a line moved to the other customer",
         QStringLiteral(
             "UPDATE TRANDET SET AC_CODE = '%1' WHERE TRAN_CODE = 3 AND TRAN_NO = :N AND SERIAL_NO = 2")
             .arg(Customer),
         {92, -100, 0, 8}},
        {"cancelled",
         QStringLiteral("UPDATE TRANHEAD SET TRAN_STATUS = 'C' WHERE TRAN_CODE = 3 AND TRAN_NO = :N"),
         {0, 0, 0, 0}},
        {"active again",
         QStringLiteral("UPDATE TRANHEAD SET TRAN_STATUS = 'A' WHERE TRAN_CODE = 3 AND TRAN_NO = :N"),
         {92, -100, 0, 8}},
        {"a line carries the discount",
         QStringLiteral(
             "INSERT INTO TRANDET (TRAN_CODE, TRAN_NO, SERIAL_NO, AC_CODE, AMOUNT, FC_AMOUNT, DR_CR, "
             "DISC_AMOUNT, DISC_FC_AMOUNT) SELECT 3, :N, 3, SALES_DISC_ACCODE, 8, 8, 'D', 0, 0 "
             "FROM DEFA_AC"),
         {92, -100, 0, 8}},
        // The lines then differ from the header by 5, more than half the discount: it counts again.
        {"the line carrying it cut to 3",
         QStringLiteral("UPDATE TRANDET SET AMOUNT = 3, FC_AMOUNT = 3 WHERE TRAN_CODE = 3 AND TRAN_NO = :N "
                        "AND SERIAL_NO = 3"),
         {92, -100, 0, 11}},
        {"the line carrying it back to 8",
         QStringLiteral("UPDATE TRANDET SET AMOUNT = 8, FC_AMOUNT = 8 WHERE TRAN_CODE = 3 AND TRAN_NO = :N "
                        "AND SERIAL_NO = 3"),
         {92, -100, 0, 8}},
        {"the line carrying it deleted",
         QStringLiteral("DELETE FROM TRANDET WHERE TRAN_CODE = 3 AND TRAN_NO = :N AND SERIAL_NO = 3"),
         {92, -100, 0, 8}},
        {"deleted",
         QStringLiteral("DELETE FROM TRANHEAD WHERE TRAN_CODE = 3 AND TRAN_NO = :N"),
         {0, 0, 0, 0}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        exec(step.sql, key);
        // The trigger results must be read before rebuilt() runs, since the rebuild could put
        // right what a trigger got wrong. The comparison that follows then tests the rebuilt rows,
        // and the next step starts from them.
        EXPECT_EQ(figures(), step.after);
        EXPECT_EQ(rebuilt(), step.after);
        expectBalancesMatchVouchers();
    }
}

// A line moved from one voucher to another moves what each header discount posts: the voucher it leaves
// and the one it joins are each weighed against their lines as the move leaves them.
TEST_F(LedgerTest, AHeaderDiscountFollowsALineMovedToAnotherVoucher) {
    const QString disc = scalar(QStringLiteral("SELECT SALES_DISC_ACCODE FROM DEFA_AC")).toString();
    // a: its lines fall short of the header by the discount, which counts, until a line carries it.
    TestVoucher a = receipt(100);
    a.discAmount = 8;
    // Appended after the customer line, so it has serial 2, which is the serial the move below
    // selects.
    a.lines.append({disc, 8, QStringLiteral("D")});
    // b: its line carries its discount.
    TestVoucher b = receipt(50);
    b.discAmount = 2;
    // The customer is credited with the net 50 - 2 = 48, so header and line agree and b posts
    // nothing to the discount account at first.
    b.lines = {{Customer, 48, QStringLiteral("C")}};
    const qint64 na = post(a);
    const qint64 nb = post(b);
    const auto figures = [&] {
        return std::array<double, 3>{bal(Bank).curAmount, bal(Customer).curAmount, bal(disc).curAmount};
    };
    // Bank 92 + 48 = 140, Customer -100 - 48 = -148, and 8 on the discount account from a's own
    // line.
    ASSERT_EQ(figures(), (std::array<double, 3>{140, -148, 8}));
    // The line keeps its serial while its voucher number changes. That works in both directions
    // because b has a single line, so serial 2 is free there, and a's serial 2 is free again after
    // the first move.
    const QString move = QStringLiteral(
        "UPDATE TRANDET SET TRAN_NO = :TO WHERE TRAN_CODE = 3 AND TRAN_NO = :FROM AND SERIAL_NO = 2");
    // Without the line, a has 92 against 100, a difference of 8, and 2 * 8 > 8. With it, b has 48
    // - 48 + 8 = 8, and 2 * 8 > 2. So 8 + 2 from the headers and 8 from the line make 18, while
    // bank and customer stay put. Moving the line back must undo both.
    const struct {
        const char *what;
        qint64 from, to;
        std::array<double, 3> after;
    } steps[] = {
        // a's discount counts again (8), b's now counts too (2), beside the line's own 8.
        {"to b", na, nb, {140, -148, 18}},
        {"back to a", nb, na, {140, -148, 8}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        exec(move, {{"FROM", step.from}, {"TO", step.to}});
        EXPECT_EQ(figures(), step.after);
        expectBalancesMatchVouchers();
    }
}

// A balance row comes into being with the first posting for its own year and account; posting in
// year 1 must not create one for year 2.
TEST_F(LedgerTest, NoBalanceRowBeforeTheFirstPosting) {
    EXPECT_FALSE(bal(Customer).exists);
    post(invoice(10));
    EXPECT_TRUE(bal(Customer).exists);
    EXPECT_FALSE(bal(Customer, 2).exists);
}

// Changing an allocated line moves its open balance by the change, kept between 0 and the amount.
TEST_F(LedgerTest, EditingAnAllocatedLineMovesItsOpenBalanceWithinBounds) {
    struct Case {
        double original, allocated, changed, expectBal;
        const char *tag;
    };
    // The open balance starts at original less allocated and moves by the change. 70 - 20 = 50
    // stays open; 10 - 80 would be -70, so it stops at 0 and the tag turns to "Y"; 100 + 30 = 130
    // when nothing is allocated.
    const Case cases[] = {{100, 30, 80, 50, "N"}, {100, 90, 20, 0, "Y"}, {100, 0, 130, 130, "N"}};
    for (const Case &c : cases) {
        // A new invoice for each case, larger than any allocation used, so that no case runs into
        // what an earlier one allocated.
        const qint64 inv = post(invoice(1000));
        const qint64 rec = post(receipt(c.original));
        if (c.allocated > 0) {
            DbTransaction tr(db);
            allocate(tr, 3, rec, 1, 1, inv, 999, Customer, c.allocated, c.allocated);
            tr.commit();
        }
        exec(QStringLiteral(
                 "UPDATE TRANDET SET AMOUNT = :A, FC_AMOUNT = :A WHERE TRAN_CODE = 3 AND TRAN_NO = :N"),
             {{"A", c.changed}, {"N", rec}});
        const TestOpenItem it = item(3, rec, 1);
        EXPECT_DOUBLE_EQ(it.amount, c.changed) << c.original << "->" << c.changed;
        EXPECT_DOUBLE_EQ(it.fcAmount, c.changed);
        EXPECT_DOUBLE_EQ(it.balAmount, c.expectBal) << c.original << "->" << c.changed;
        EXPECT_DOUBLE_EQ(it.balFcAmount, c.expectBal);
        EXPECT_EQ(it.allocTag, QString::fromLatin1(c.tag));
    }
    expectBalancesMatchVouchers();
}

TEST_F(LedgerTest, CancellingTakesTheVoucherOutOnceAndLaterChangesPostNothing) {
    // A second receipt that stays active gives the later checks a balance other than zero. If the
    // cancelled 100 were taken out a second time, the bank would read -30 instead of 70.
    const qint64 keep = post(receipt(70));
    const qint64 no = post(receipt(100));
    exec(QStringLiteral("UPDATE TRANHEAD SET TRAN_STATUS = 'C' WHERE TRAN_CODE = 3 AND TRAN_NO = :N"),
         {{"N", no}});
    EXPECT_DOUBLE_EQ(bal(Bank).curAmount, 70);
    EXPECT_DOUBLE_EQ(bal(Customer).curAmount, -70);
    EXPECT_TRUE(item(3, no, 1).exists) << "open items of a cancelled voucher stay";

    // Printing, reconciling, editing a line, deleting: none of it moves a balance again.
    exec(QStringLiteral(
             "UPDATE TRANHEAD SET PRINTCOUNT = 3, TRAN_STATUS = 'C' WHERE TRAN_CODE = 3 AND TRAN_NO = :N"),
         {{"N", no}});
    // Changes the amount of a cancelled line, so a trigger that posted the difference without
    // looking at the header's status would move Customer by 45.
    exec(QStringLiteral(
             "UPDATE TRANDET SET RECONCILED = 'Y', AMOUNT = 55 WHERE TRAN_CODE = 3 AND TRAN_NO = :N"),
         {{"N", no}});
    EXPECT_DOUBLE_EQ(bal(Bank).curAmount, 70);
    EXPECT_DOUBLE_EQ(bal(Customer).curAmount, -70);
    exec(QStringLiteral("DELETE FROM TRANHEAD WHERE TRAN_CODE = 3 AND TRAN_NO = :N"), {{"N", no}});
    EXPECT_DOUBLE_EQ(bal(Bank).curAmount, 70);
    EXPECT_DOUBLE_EQ(bal(Customer).curAmount, -70);
    EXPECT_TRUE(item(3, keep, 1).exists);
    expectBalancesMatchVouchers();
}

TEST_F(LedgerTest, MovingALineOffAndBackOnABillAllocatedAccount) {
    const qint64 inv = post(invoice(1000));
    const qint64 rec = post(receipt(100));
    {
        DbTransaction tr(db);
        // Allocates 60 of the receipt's 100 to the invoice, which is what must still be known when
        // the line comes back to the account.
        allocate(tr, 3, rec, 1, 1, inv, 999, Customer, 60, 60);
        tr.commit();
    }
    exec(QStringLiteral("UPDATE TRANDET SET AC_CODE = :AC WHERE TRAN_CODE = 3 AND TRAN_NO = :N"),
         {{"AC", Sales}, {"N", rec}});
    // Sales is not bill-allocated, so the item goes. Customer loses the receipt's -100 and is back
    // at the invoice's 1000, and Sales takes that credit on top of its own: -1000 - 100 = -1100.
    EXPECT_FALSE(item(3, rec, 1).exists);
    EXPECT_DOUBLE_EQ(bal(Customer).curAmount, 1000);
    EXPECT_DOUBLE_EQ(bal(Sales).curAmount, -1100);

    exec(QStringLiteral("UPDATE TRANDET SET AC_CODE = :AC WHERE TRAN_CODE = 3 AND TRAN_NO = :N"),
         {{"AC", Customer}, {"N", rec}});
    const TestOpenItem back = item(3, rec, 1);
    ASSERT_TRUE(back.exists);
    // The allocation that named the line while it was on the account names it still: the item that comes
    // back holds what it leaves open, as a rebuild of the open items would make it.
    EXPECT_DOUBLE_EQ(back.balAmount, 40);
    EXPECT_EQ(back.allocTag, QStringLiteral("N"));
    expectBalancesMatchVouchers();
}

TEST_F(LedgerTest, HeaderAccountAndAmountChanges) {
    const qint64 no = post(invoice(100));
    exec(QStringLiteral(
             "UPDATE TRANHEAD SET AMOUNT = 120, FC_AMOUNT = 120 WHERE TRAN_CODE = 1 AND TRAN_NO = :N"),
         {{"N", no}});
    // Nothing is allocated to the invoice, so its open balance rises by the full change along with
    // the account balance.
    EXPECT_DOUBLE_EQ(bal(Customer).curAmount, 120);
    EXPECT_DOUBLE_EQ(item(1, no, 999).balAmount, 120);

    // Account and date change in one statement, and the item has to follow both while keeping
    // serial 999, since both accounts are bill-allocated.
    exec(QStringLiteral("UPDATE TRANHEAD SET AC_CODE = :AC, VOUCHER_DATE = '2026-02-01' "
                        "WHERE TRAN_CODE = 1 AND TRAN_NO = :N"),
         {{"AC", Supplier}, {"N", no}});
    EXPECT_DOUBLE_EQ(bal(Customer).curAmount, 0);
    EXPECT_DOUBLE_EQ(bal(Supplier).curAmount, 120);
    const TestOpenItem moved = item(1, no, 999);
    EXPECT_EQ(moved.acCode, Supplier);
    EXPECT_EQ(moved.tranDate.date(), QDate(2026, 2, 1));

    exec(QStringLiteral("UPDATE TRANHEAD SET AC_CODE = :AC WHERE TRAN_CODE = 1 AND TRAN_NO = :N"),
         {{"AC", Bank}, {"N", no}});
    EXPECT_FALSE(item(1, no, 999).exists) << "a header moved off bill allocation loses its item";
    expectBalancesMatchVouchers();
}

// A voucher moved to another year takes its header and its lines with it.
TEST_F(LedgerTest, YearChangeMovesHeaderAndLines) {
    // Only the header is updated: lines have no year of their own and take it from their header,
    // so their postings have to move without any change to TRANDET.
    const qint64 no = post(receipt(80));
    exec(QStringLiteral("UPDATE TRANHEAD SET FIN_YR_CODE = 2 WHERE TRAN_CODE = 3 AND TRAN_NO = :N"),
         {{"N", no}});
    EXPECT_DOUBLE_EQ(bal(Bank, 1).curAmount, 0);
    EXPECT_DOUBLE_EQ(bal(Customer, 1).curAmount, 0);
    EXPECT_DOUBLE_EQ(bal(Bank, 2).curAmount, 80);
    EXPECT_DOUBLE_EQ(bal(Customer, 2).curAmount, -80);
}

// The refusal depends on the amount of 10; a header without an account and with nothing to post is
// accepted, as HeaderWithoutAccountPostsNothingUnlessItCarriesAnAmount shows. The transaction is
// never committed.
TEST_F(LedgerTest, HeaderWithoutAccountIsRefused) {
    TestVoucher v = receipt(10);
    v.acCode = QString();
    DbTransaction tr(db);
    EXPECT_THROW(postVoucher(tr, v), DbError);
}

TEST_F(LedgerTest, LineSerialClashingWithTheHeaderItemIsRefused) {
    TestVoucher v = invoice(10);
    v.acCode = Customer;
    // The last value is the line's serial. Header and line are both on a bill-allocated account,
    // so both would need the item with code 1 and serial 999 of the same voucher.
    v.lines = {{Customer, 10, QStringLiteral("C"), 0, -1, 999}};
    DbTransaction tr(db);
    EXPECT_THROW(postVoucher(tr, v), DbError);
}

TEST_F(LedgerTest, LineWithoutAccountPostsNothing) {
    TestVoucher v = receipt(30);
    // Added second, so its item would have serial 2. The recomputed sums leave out lines with a
    // null account too, so both sides of the comparison ignore it.
    v.lines.append({QString(), 30, QStringLiteral("C")});
    const qint64 no = post(v);
    EXPECT_FALSE(item(3, no, 2).exists);
    expectBalancesMatchVouchers();
}

// Lines that arrive before their header found no year; they are posted when the header comes.
TEST_F(LedgerTest, LinesWrittenBeforeTheirHeaderArePostedWithIt) {
    // Everything up to the commit runs and is read in this one transaction, because the state
    // between line and header is not visible through the fixture's helpers.
    DbTransaction tr(db);
    DbStatement d(tr, QStringLiteral("INSERT INTO TRANDET (TRAN_CODE, TRAN_NO, SERIAL_NO, AC_CODE, AMOUNT, "
                                     "FC_AMOUNT, DR_CR) VALUES (3, 77, 1, :AC, 40, 40, 'C')"));
    d.setParam(QStringLiteral("AC"), Customer);
    d.execute();
    EXPECT_FALSE(openItem(tr, 3, 77, 1).tranDate.isValid()) << "no header yet: no date";
    TestVoucher v = receipt(40);
    v.tranNo = 77;
    // The line is already stored under number 77; leaving it in the voucher would insert serial 1
    // twice.
    v.lines.clear();
    postVoucher(tr, v);
    EXPECT_DOUBLE_EQ(balanceOf(tr, 1, Customer).curAmount, -40);
    EXPECT_EQ(openItem(tr, 3, 77, 1).tranDate.date(), QDate(2026, 1, 15));
    tr.commit();
    expectBalancesMatchVouchers();
}

// The test writes only to PARTYMAS and expects the matching ACMASTER row to appear, with bill
// allocation on, no limit flag and the account active.
TEST_F(LedgerTest, PartySaveKeepsItsAccountRow) {
    exec(
        QStringLiteral("INSERT INTO PARTYMAS (AC_CODE, AC_NAME, PARENT_CODE, PREFIX) "
                       "VALUES ('1201C777', 'NEW PARTY', '1201', 'MR')"));
    DbTransaction tr(db);
    DbStatement st(
        tr, QStringLiteral("SELECT AC_NAME, PARENT_CODE, PREFIX, BILL_ALLOCATION, MAX_LIMIT, ACTIVEACC, "
                           "TAX_CODE FROM ACMASTER WHERE AC_CODE = '1201C777'"));
    st.execute();
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.value(0).toString(), QStringLiteral("NEW PARTY"));
    EXPECT_EQ(st.value(1).toString(), QStringLiteral("1201"));
    EXPECT_EQ(st.value(2).toString(), QStringLiteral("MR"));
    EXPECT_EQ(st.value(3).toString(), QStringLiteral("Y"));
    EXPECT_EQ(st.value(4).toString(), QStringLiteral("N"));
    EXPECT_EQ(st.value(5).toInt(), 1);
    // The statement is closed and the transaction ended before the updates below change the same
    // account row from other transactions.
    st.close();
    tr.commit();

    // The party screen restricts the account and sets its tax code; a rename keeps both.
    exec(
        QStringLiteral("UPDATE ACMASTER SET ACTIVEACC = 0, TAX_CODE = 'N/A', BILL_ALLOCATION = 'N' "
                       "WHERE AC_CODE = '1201C777'"));
    exec(QStringLiteral("UPDATE PARTYMAS SET AC_NAME = 'RENAMED' WHERE AC_CODE = '1201C777'"));
    // The restriction and the tax code survive the rename, but BILL_ALLOCATION is back at "Y"
    // although it was set to "N" just before: saving a party sets that column again.
    EXPECT_EQ(scalar(QStringLiteral(
                         "SELECT AC_NAME || '|' || BILL_ALLOCATION || '|' || ACTIVEACC || '|' || TAX_CODE "
                         "FROM ACMASTER WHERE AC_CODE = '1201C777'"))
                  .toString(),
              QStringLiteral("RENAMED|Y|0|N/A"));
}

// Random saves, edits, cancellations and deletes: the balances always equal the recomputed sums.
TEST_F(LedgerTest, RandomHistoryKeepsBalancesEqualToActiveVoucherSums) {
    // A fixed seed, with remainders instead of the library's distributions, gives the same history
    // on every platform, so a failure can be repeated. Adding or removing a draw changes
    // everything after it.
    std::mt19937 rng(4711);
    const QStringList accounts = {Bank, Sales, Customer, Supplier, QStringLiteral("52010001")};
    auto pick = [&](const QStringList &l) { return l[int(rng() % l.size())]; };
    auto amount = [&] { return double(rng() % 100000) / 100.0; };
    QList<QPair<int, qint64>> vouchers;
    for (int step = 0; step < 150; ++step) {
        // 0 and 1 save a new voucher, 2 edits a line, 3 edits a header, 4 cancels and 5 deletes.
        // While there is no voucher to work on, any value saves one.
        const int op = int(rng() % 6);
        if (op <= 1 || vouchers.isEmpty()) {
            TestVoucher v;
            v.tranCode = QList<int>{0, 1, 3, 4, 5}[int(rng() % 5)];
            v.finYrCode = 1 + int(rng() % 2);
            v.acCode = pick(accounts);
            v.amount = amount();
            v.discAmount = rng() % 4 == 0 ? 1.5 : 0;
            v.drCr = rng() % 2 ? QStringLiteral("D") : QStringLiteral("C");
            // Opening vouchers get no lines; the others get one to three with random sides and
            // amounts. Header and lines need not balance, as the triggers post each row by itself.
            const int n = v.tranCode == 0 ? 0 : 1 + int(rng() % 3);
            for (int i = 0; i < n; ++i)
                v.lines.append(
                    {pick(accounts), amount(), rng() % 2 ? QStringLiteral("D") : QStringLiteral("C")});
            vouchers.append({v.tranCode, post(v)});
            continue;
        }
        const auto [code, no] = vouchers[int(rng() % vouchers.size())];
        // Holds just the two parameters that cancelling and deleting name; the edits use the copy,
        // which adds a new amount and account.
        const QVariantHash key = {{"C", code}, {"N", no}};
        QVariantHash change = key;
        change.insert(QStringLiteral("A"), amount());
        change.insert(QStringLiteral("AC"), pick(accounts));
        switch (op) {
            case 2:
                exec(
                    QStringLiteral(
                        "UPDATE TRANDET SET AMOUNT = :A, AC_CODE = :AC WHERE TRAN_CODE = :C AND TRAN_NO = :N "
                        "AND SERIAL_NO = 1"),
                    change);
                break;
            case 3:
                exec(QStringLiteral(
                         "UPDATE TRANHEAD SET AMOUNT = :A, AC_CODE = :AC, DR_CR = IIF(DR_CR = 'D', 'C', 'D') "
                         "WHERE TRAN_CODE = :C AND TRAN_NO = :N"),
                     change);
                break;
            case 4:
                // The voucher stays in the list, so later steps also edit, cancel again or delete
                // vouchers that are already cancelled.
                exec(QStringLiteral(
                         "UPDATE TRANHEAD SET TRAN_STATUS = 'C' WHERE TRAN_CODE = :C AND TRAN_NO = :N"),
                     key);
                break;
            default:
                exec(QStringLiteral("DELETE FROM TRANHEAD WHERE TRAN_CODE = :C AND TRAN_NO = :N"), key);
                // Has to follow the delete, or later steps would pick a voucher that no longer
                // exists and test nothing.
                vouchers.removeOne(QPair<int, qint64>(code, no));
        }
    }
    expectBalancesMatchVouchers();
    // Every active row on a bill-allocated account has its open item, and no item lacks its row.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM VI_LEDGER L JOIN ACMASTER M ON M.AC_CODE = L.AC_CODE "
                              "WHERE M.BILL_ALLOCATION = 'Y' AND L.BAL_AMOUNT IS NULL"))
            .toInt(),
        0);
    // The other direction: an item must match either a line with its serial or its voucher's
    // header, whose serial is 1 for code 0 and 1000 less the code otherwise.
    EXPECT_EQ(
        scalar(
            QStringLiteral(
                "SELECT COUNT(*) FROM UNALLOC U WHERE NOT EXISTS (SELECT 1 FROM TRANDET D WHERE D.TRAN_CODE "
                "= "
                "U.TRAN_CODE AND D.TRAN_NO = U.TRAN_NO AND D.SERIAL_NO = U.SERIAL_NO) AND NOT EXISTS (SELECT "
                "1 "
                "FROM TRANHEAD H WHERE H.TRAN_CODE = U.TRAN_CODE AND H.TRAN_NO = U.TRAN_NO AND U.SERIAL_NO = "
                "IIF(H.TRAN_CODE = 0, 1, 1000 - H.TRAN_CODE))"))
            .toInt(),
        0);
}

// The ledger view: active vouchers only, no header row for journals, no line rows for opening balances, and
// a line without narration shows its header's.
TEST_F(LedgerTest, LedgerViewShowsActiveEntriesWithTheHeaderNarrationAsFallback) {
    TestVoucher jv;
    jv.tranCode = 5;
    jv.acCode = Bank;
    // A journal carries its amounts on the lines. Its header is on Bank all the same, so a header
    // row in the view would show up as an extra entry.
    jv.amount = 0;
    jv.lines = {{Bank, 20, QStringLiteral("D")}, {Customer, 20, QStringLiteral("C")}};
    const qint64 j = post(jv);
    exec(QStringLiteral("UPDATE TRANHEAD SET NARRATION = 'month end' WHERE TRAN_NO = :N"), {{"N", j}});
    exec(QStringLiteral("UPDATE TRANDET SET NARRATION = 'own text' WHERE TRAN_NO = :N AND SERIAL_NO = 2"),
         {{"N", j}});
    TestVoucher op;
    op.tranCode = 0;
    op.acCode = Supplier;
    op.amount = 5;
    op.drCr = QStringLiteral("C");
    // This line is there to be left out: the view must show the opening voucher's header alone.
    op.lines = {{Bank, 5, QStringLiteral("D")}};
    post(op);
    const qint64 cancelled = post(receipt(9));
    // The voucher is found by number alone, so this relies on no voucher above having the same
    // one; otherwise its rows would vanish from the view as well.
    exec(QStringLiteral("UPDATE TRANHEAD SET TRAN_STATUS = 'C' WHERE TRAN_NO = :N"), {{"N", cancelled}});

    DbTransaction tr(db);
    DbStatement st(
        tr, QStringLiteral("SELECT TRAN_CODE, UNALLOCSLNO, NARRATION, NET_AMOUNT, BAL_AMOUNT FROM VI_LEDGER "
                           "ORDER BY TRAN_CODE, UNALLOCSLNO"));
    st.execute();
    QStringList seen;
    // A null balance is written as "-" to tell a row without an open item from one whose balance
    // is 0.
    while (st.next())
        seen << QStringLiteral("%1/%2/%3/%4/%5")
                    .arg(st.value(0).toString(), st.value(1).toString(), st.value(2).toString(),
                         st.value(3).toString(), st.isNull(4) ? QStringLiteral("-") : st.value(4).toString());
    // Each entry reads code/serial/narration/net/open balance. The Bank line has no item and
    // borrows the header's text; the Customer line keeps its own text and has 20 open against a
    // net of -20.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("0/1//-5/5"), QStringLiteral("5/1/month end/20/-"),
                                 QStringLiteral("5/2/own text/-20/20")}));
}

// Two workstations post to the same accounts at the same moment: neither waits for the other (the
// second would fail at once if it had to), and both amounts count.
TEST_F(LedgerTest, ConcurrentPostingsToOneAccountNeitherWaitNorOverwrite) {
    DbTransaction first(db);
    postVoucher(first, receipt(10));
    DbConnection other;
    other.open(testdb::embedded(dbPath));
    DbTransactionOptions noWait;
    // With waiting switched on, a lock conflict would hang the test, because first is committed
    // further down on this same thread. Without it, the conflict throws at once and the test
    // fails.
    noWait.wait = false;
    {
        // The second posting is committed while the first is still open, so the sums 10 + 32 = 42
        // show that neither overwrote the other.
        DbTransaction second(other, noWait);
        EXPECT_NO_THROW(postVoucher(second, receipt(32)));
        second.commit();
    }
    first.commit();
    EXPECT_DOUBLE_EQ(bal(Bank).curAmount, 42);
    EXPECT_DOUBLE_EQ(bal(Customer).curAmount, -42);
    expectBalancesMatchVouchers();
}

// No posting touches a balance row it does not move: a zero amount, or the account "0" that journal
// headers carry, leaves no row behind; what is written to ACBALANCE itself (opening balances, the
// deletion of an account) counts as before; folding the parts changes no figure.
TEST_F(LedgerTest, BalanceRowsFollowOnlyRealMovementsAndFoldingKeepsTheFigures) {
    TestVoucher j;
    j.tranCode = 5;
    // Neither the "0" header nor the zero line on Sales may create a balance row, while the two
    // lines of 25 post as usual.
    j.acCode = QStringLiteral("0");
    j.lines = {{Sales, 0, QStringLiteral("C")},
               {Bank, 25, QStringLiteral("D")},
               {Customer, 25, QStringLiteral("C")}};
    post(j);
    EXPECT_FALSE(bal(QStringLiteral("0")).exists);
    EXPECT_FALSE(bal(Sales).exists);
    EXPECT_DOUBLE_EQ(bal(Bank).curAmount, 25);
    expectBalancesMatchVouchers();

    exec(QStringLiteral("UPDATE ACBALANCE SET OP_AMOUNT = 7 WHERE AC_CODE = :A AND FIN_YR_CODE = 1"),
         {{"A", Bank}});
    exec(QStringLiteral(
             "INSERT INTO ACBALANCE (FIN_YR_CODE, AC_CODE, OP_AMOUNT, CUR_AMOUNT) VALUES (1, :A, 3, 0)"),
         {{"A", Sales}});
    // Bank's current amount goes from 25 to 30 and the opening 7 written directly must survive, as
    // must the row inserted for Sales.
    post(receipt(5));
    EXPECT_DOUBLE_EQ(bal(Bank).opAmount, 7);
    EXPECT_DOUBLE_EQ(bal(Bank).curAmount, 30);
    EXPECT_DOUBLE_EQ(bal(Sales).opAmount, 3);

    const auto parts = [this] {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM ACBALANCE_PART")).toInt();
    };
    const int before = parts();
    // Left open while the fold runs in a transaction of its own. Its rows are not visible there,
    // so the fold must leave them alone and the count of unfolded parts below reads 0.
    DbTransaction open(db);  // an open posting is not folded
    postVoucher(open, receipt(1));
    exec(QStringLiteral("EXECUTE PROCEDURE PROC_ACBALANCE_FOLD"));
    EXPECT_LT(parts(), before);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ACBALANCE_PART WHERE PART <> 0")).toInt(), 0);
    open.commit();
    EXPECT_DOUBLE_EQ(bal(Bank).curAmount, 31);
    // The receipt of 1 now shows as two unfolded rows, one for Bank and one for Customer, and the
    // bank's total is the folded 30 plus 1.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ACBALANCE_PART WHERE PART <> 0")).toInt(), 2);
    open.start();
    // A receipt of -1 cancels the previous one: Bank goes from 31 to 30 and Customer from -31 to
    // -30, which shows that folded and later rows are added together correctly.
    postVoucher(open, receipt(-1));
    open.commit();
    EXPECT_DOUBLE_EQ(bal(Bank).opAmount, 7);
    EXPECT_DOUBLE_EQ(bal(Bank).curAmount, 30);
    EXPECT_DOUBLE_EQ(bal(Customer).curAmount, -30);

    exec(QStringLiteral("DELETE FROM ACBALANCE WHERE AC_CODE = :A"), {{"A", Sales}});
    EXPECT_FALSE(bal(Sales).exists);
}

// A header without an account failed its insert on the key of ACBALANCE even with nothing to post.
TEST_F(LedgerTest, HeaderWithoutAccountPostsNothingUnlessItCarriesAnAmount) {
    TestVoucher v;
    // With an amount of zero there is nothing to post for the header, so the missing account does
    // no harm and the lines are posted normally.
    v.tranCode = 5;
    v.acCode = QString();
    v.amount = 0;
    v.lines = {{Sales, 40, QStringLiteral("C")}, {Bank, 40, QStringLiteral("D")}};
    post(v);
    EXPECT_DOUBLE_EQ(bal(Sales).curAmount, -40);
    EXPECT_DOUBLE_EQ(bal(Bank).curAmount, 40);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ACBALANCE WHERE AC_CODE IS NULL")).toInt(), 0);

    // The same header now has 40 to post and no account to post it to. The lines are cleared so
    // that only the header can cause the refusal.
    v.amount = 40;
    v.lines.clear();
    DbTransaction tr(db);
    EXPECT_THROW(postVoucher(tr, v), DbError);
}

}  // namespace
