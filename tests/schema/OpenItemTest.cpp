// Open items and allocations: BILLALLO moves the balances of both items, UNALLOC keeps every balance within
// bounds and derives its tag, the repair procedures rebuild allocations.

#include "tests/support/CompanyDb.h"

namespace {

// Bank and Sales are posted to without being added here, so the test database must already hold
// them; SetUp adds only Customer.
const QString Bank = QStringLiteral("12030003");
const QString Sales = QStringLiteral("41010001");
const QString Customer = QStringLiteral("1201C001");

// Every test starts from two committed vouchers of one customer: an invoice of 100 and a receipt
// of 150, with nothing allocated between them. Expected balances follow from these two amounts, so
// changing either one shifts the numbers in almost every test.
class OpenItemTest : public CompanyDbTest {
protected:
    // The base SetUp comes first because it prepares the database that the transaction needs. The
    // commit at the end matters too: the tests read the items in transactions of their own, which
    // would not see uncommitted vouchers.
    void SetUp() override {
        CompanyDbTest::SetUp();
        DbTransaction tr(db);
        addAccount(tr, Customer, QStringLiteral("CUSTOMER ONE"), true);
        TestVoucher inv;
        inv.tranCode = 1;
        inv.acCode = Customer;
        inv.amount = 100;
        inv.lines = {{Sales, 100, QStringLiteral("C")}};
        invoiceNo = postVoucher(tr, inv);
        TestVoucher rec;
        rec.tranCode = 3;
        // The bank is the voucher's own account and the customer stands on its first line, so the
        // customer's open item has serial 1. On the invoice the customer is the voucher's own
        // account, and its item is found under serial 999.
        rec.acCode = Bank;
        rec.amount = 150;
        rec.voucherDate = QDate(2026, 2, 1);
        rec.lines = {{Customer, 150, QStringLiteral("C")}};
        receiptNo = postVoucher(tr, rec);
        tr.commit();
    }

    // Reads in a new transaction on each call, so it shows what has been committed up to then. A
    // test that allocates in its own transaction has to commit before calling this.
    TestOpenItem invoiceItem() {
        DbTransaction tr(db);
        return openItem(tr, 1, invoiceNo, 999);
    }
    TestOpenItem receiptItem() {
        DbTransaction tr(db);
        return openItem(tr, 3, receiptNo, 1);
    }
    // The receipt is the allocating side and comes first, the invoice is the allocated side. The
    // amount goes in twice, as applied amount and as applied FC amount, so both balances of an
    // item move alike.
    void allocateReceipt(double amount) {
        DbTransaction tr(db);
        allocate(tr, 3, receiptNo, 1, 1, invoiceNo, 999, Customer, amount, amount);
        tr.commit();
    }

    // The keys returned by postVoucher, valid once SetUp has run; they serve as TRAN_NO in the
    // item lookups and in the SQL.
    qint64 invoiceNo = 0;
    qint64 receiptNo = 0;
};

TEST_F(OpenItemTest, AllocationLowersBothItemsAndDeleteGivesItBack) {
    allocateReceipt(60);
    EXPECT_DOUBLE_EQ(invoiceItem().balAmount, 40);
    EXPECT_DOUBLE_EQ(invoiceItem().balFcAmount, 40);
    EXPECT_DOUBLE_EQ(receiptItem().balAmount, 90);
    // Removing the row must return the 60 to both sides: 40 goes back to 100 and 90 to 150.
    exec(QStringLiteral("DELETE FROM BILLALLO"));
    EXPECT_DOUBLE_EQ(invoiceItem().balAmount, 100);
    EXPECT_DOUBLE_EQ(receiptItem().balAmount, 150);
    EXPECT_EQ(invoiceItem().allocTag, QStringLiteral("N"));
}

TEST_F(OpenItemTest, OverAllocationStopsAtZeroAndItsDeleteIsCappedAtTheAmount) {
    // 130 against an invoice of 100 would leave -30, so its balance stops at 0, while the receipt
    // is charged in full: 150 - 130 = 20.
    allocateReceipt(130);
    EXPECT_DOUBLE_EQ(invoiceItem().balAmount, 0);
    EXPECT_EQ(invoiceItem().allocTag, QStringLiteral("Y"));
    EXPECT_DOUBLE_EQ(receiptItem().balAmount, 20);
    exec(QStringLiteral("DELETE FROM BILLALLO"));
    // Adding the whole 130 back to a balance of 0 would give 130, more than the invoice was ever
    // worth; the cap holds it at 100.
    EXPECT_DOUBLE_EQ(invoiceItem().balAmount, 100);
    EXPECT_DOUBLE_EQ(receiptItem().balAmount, 150);
}

TEST_F(OpenItemTest, UpdateMovesTheAmountBetweenItems) {
    allocateReceipt(60);
    exec(QStringLiteral("UPDATE BILLALLO SET APPL_AMOUNT = 25, APPL_FC_AMOUNT = 25"));
    // The new amount replaces the old 60 rather than adding to it: 100 - 25 = 75 and 150 - 25 =
    // 125.
    EXPECT_DOUBLE_EQ(invoiceItem().balAmount, 75);
    EXPECT_DOUBLE_EQ(receiptItem().balAmount, 125);

    // Re-pointing the allocated key gives the old item its amount back and charges the new one.
    exec(QStringLiteral("UPDATE BILLALLO SET ALLOC_TRAN_CODE = 3, ALLOC_TRAN_NO = :R, ALLOC_SERIAL_NO = 1"),
         {{"R", receiptNo}});
    EXPECT_DOUBLE_EQ(invoiceItem().balAmount, 100);
    // The receipt is now on both sides of the same row and is charged once for each: 150 - 25 - 25
    // = 100.
    EXPECT_DOUBLE_EQ(receiptItem().balAmount, 100);
}

TEST_F(OpenItemTest, AllocationAgainstAMissingItemChangesOnlyTheAllocatingOne) {
    DbTransaction tr(db);
    // No item has the number 999999. The insert must still succeed and charge the receipt: 150 -
    // 50 = 100.
    allocate(tr, 3, receiptNo, 1, 1, 999999, 999, Customer, 50, 50);
    tr.commit();
    EXPECT_DOUBLE_EQ(receiptItem().balAmount, 100);
    EXPECT_DOUBLE_EQ(invoiceItem().balAmount, 100);
}

// Whatever balance and tag a writer supplies, an item holds what its allocations leave open of it, within
// its amount, and is tagged by that: a balance written by hand does not stick.
TEST_F(OpenItemTest, AnItemHoldsWhatItsAllocationsLeaveWhateverIsWritten) {
    struct Case {
        double allocated;
        double written;
        const char *tagWritten;
        double stored;
        const char *tag;
    };
    // In the fourth to sixth cases allocations decide the result: 60 allocated leaves 40 even when
    // 100 and Y are written, and 130 allocated leaves 0 and Y even when 25 and N are written. With
    // nothing allocated, the full 100 stays open.
    const Case cases[] = {{0, 250, "N", 100, "N"}, {0, -5, "N", 100, "N"},  {0, 0, "Y", 100, "N"},
                          {60, 40, "X", 40, "N"},  {60, 100, "Y", 40, "N"}, {130, 25, "N", 0, "Y"}};
    for (const Case &c : cases) {
        // Clears the allocation of the case before, which would otherwise add to this one.
        exec(QStringLiteral("DELETE FROM BILLALLO"));
        if (c.allocated > 0)
            allocateReceipt(c.allocated);
        exec(QStringLiteral("UPDATE UNALLOC SET BAL_AMOUNT = :B, BAL_FC_AMOUNT = :B, ALLOC_TAG = :T "
                            "WHERE TRAN_CODE = 1 AND TRAN_NO = :N"),
             {{"B", c.written}, {"T", QString::fromLatin1(c.tagWritten)}, {"N", invoiceNo}});
        const TestOpenItem it = invoiceItem();
        EXPECT_DOUBLE_EQ(it.balAmount, c.stored) << c.allocated << " " << c.written;
        EXPECT_DOUBLE_EQ(it.balFcAmount, c.stored) << c.allocated << " " << c.written;
        EXPECT_EQ(it.allocTag, QString::fromLatin1(c.tag)) << c.allocated << " " << c.written;
    }
    // The same rule on insert: with no allocations, the written 11 and 12 both become the item's
    // amount of 10, and the tag Q becomes N.
    exec(QStringLiteral(
             "INSERT INTO UNALLOC (TRAN_CODE, TRAN_NO, SERIAL_NO, AC_CODE, AMOUNT, FC_AMOUNT, DR_CR, "
             "BAL_AMOUNT, BAL_FC_AMOUNT, ALLOC_TAG) VALUES (5, 1, 1, :AC, 10, 10, 'D', 11, 12, 'Q')"),
         {{"AC", Customer}});
    DbTransaction tr(db);
    const TestOpenItem inserted = openItem(tr, 5, 1, 1);
    EXPECT_DOUBLE_EQ(inserted.balAmount, 10);
    EXPECT_DOUBLE_EQ(inserted.balFcAmount, 10);
    EXPECT_EQ(inserted.allocTag, QStringLiteral("N"));
}

// 1.1 settled by 0.2 and 0.9: in doubles 1.1 - 0.2 - 0.9 leaves 1.1E-16, which must not keep the item open.
TEST_F(OpenItemTest, FloatingResidueOfAFullSettlementCountsAsSettled) {
    exec(QStringLiteral(
             "UPDATE UNALLOC SET AMOUNT = 1.1, BAL_AMOUNT = 1.1, FC_AMOUNT = 1.1, BAL_FC_AMOUNT = 1.1 "
             "WHERE TRAN_CODE = 1 AND TRAN_NO = :N"),
         {{"N", invoiceNo}});
    DbTransaction tr(db);
    TestVoucher journal;
    journal.tranCode = 5;
    journal.acCode = QStringLiteral("0");
    // The customer is on the first line, so the journal's open item has serial 1, the key the
    // second allocation uses.
    journal.lines = {{Customer, 0.9, QStringLiteral("C")}, {Sales, 0.9, QStringLiteral("D")}};
    const qint64 journalNo = postVoucher(tr, journal);
    allocate(tr, 3, receiptNo, 1, 1, invoiceNo, 999, Customer, 0.2, 0.2);
    allocate(tr, 5, journalNo, 1, 1, invoiceNo, 999, Customer, 0.9, 0.9);
    tr.commit();
    EXPECT_EQ(invoiceItem().allocTag, QStringLiteral("Y"));
    // Compared exactly, since the stored balance has to be a true zero and not just a value close
    // to it.
    EXPECT_EQ(invoiceItem().balAmount, 0.0);
}

TEST_F(OpenItemTest, AllocationViewNeedsBothVouchers) {
    allocateReceipt(60);
    // The date expected is the receipt's, the allocating voucher's, as set in SetUp.
    EXPECT_EQ(scalar(QStringLiteral("SELECT VOUCHER_DATE FROM VI_BILLALLO")).toDate(), QDate(2026, 2, 1));
    exec(QStringLiteral("DELETE FROM TRANHEAD WHERE TRAN_CODE = 1 AND TRAN_NO = :N"), {{"N", invoiceNo}});
    // The allocation row outlives the invoice's header; only the view leaves it out.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BILLALLO")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VI_BILLALLO")).toInt(), 0);
}

// Balances that drifted are rebuilt from the allocations whose vouchers still exist.
TEST_F(OpenItemTest, FixAllocRebuildsEveryBalanceFromTheAllocations) {
    allocateReceipt(60);
    {
        DbTransaction tr(db);
        allocate(tr, 3, receiptNo, 1, 1, 424242, 999, Customer, 30, 30);  // against a voucher that is gone
        tr.commit();
    }
    exec(QStringLiteral("UPDATE UNALLOC SET BAL_AMOUNT = 1, BAL_FC_AMOUNT = 1"));
    exec(QStringLiteral("EXECUTE PROCEDURE PROC_FIX_ALLOC"));
    EXPECT_DOUBLE_EQ(invoiceItem().balAmount, 40);
    // The 30 against the missing voucher no longer counts: 150 - 60 = 90, where keeping it would
    // give 60.
    EXPECT_DOUBLE_EQ(receiptItem().balAmount, 90);
    EXPECT_EQ(receiptItem().allocTag, QStringLiteral("N"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BILLALLO")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM UNALLOC WHERE ALLOC_TAG = 'Y'")).toInt(), 0);
}

TEST_F(OpenItemTest, BillallocFixDropsAllocationsOfEntriesThatLeftTheLedger) {
    allocateReceipt(60);
    exec(QStringLiteral("UPDATE TRANHEAD SET TRAN_STATUS = 'C' WHERE TRAN_CODE = 3 AND TRAN_NO = :N"),
         {{"N", receiptNo}});
    exec(QStringLiteral("EXECUTE PROCEDURE PROC_BILLALLOC_FIX(:AC, '2026-12-31')"), {{"AC", Customer}});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BILLALLO")).toInt(), 0);
    EXPECT_DOUBLE_EQ(invoiceItem().balAmount, 100);

    // The allocated side: an allocation against the cancelled receipt goes too.
    exec(QStringLiteral("UPDATE TRANHEAD SET TRAN_STATUS = 'A' WHERE TRAN_CODE = 3 AND TRAN_NO = :N"),
         {{"N", receiptNo}});
    {
        DbTransaction tr(db);
        // The roles are swapped here, with the invoice allocating and the receipt allocated, so
        // the procedure has to check the status of both vouchers of a row.
        allocate(tr, 1, invoiceNo, 999, 3, receiptNo, 1, Customer, 20, 20);
        tr.commit();
    }
    exec(QStringLiteral("UPDATE TRANHEAD SET TRAN_STATUS = 'C' WHERE TRAN_CODE = 3 AND TRAN_NO = :N"),
         {{"N", receiptNo}});
    exec(QStringLiteral("EXECUTE PROCEDURE PROC_BILLALLOC_FIX(:AC, '2026-12-31')"), {{"AC", Customer}});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BILLALLO")).toInt(), 0);
    EXPECT_DOUBLE_EQ(invoiceItem().balAmount, 100);
}

TEST_F(OpenItemTest, TransactionLogRowsGetDistinctKeysAndTheServerTime) {
    // Both calls pass identical values, so only the generated key can tell the two rows apart.
    for (int i = 0; i < 2; ++i)
        exec(QStringLiteral(
            "EXECUTE PROCEDURE UPDATETRANSLOG('AC', 3, 1, 'Insert', 1, '2026-01-01', NULL, '12030003', "
            "NULL, 10, 0, 10, 0, 'DBA', 'PC: saved')"));
    DbTransaction tr(db);
    DbStatement st(tr, QStringLiteral("SELECT SLKEY, TRAN_DATE FROM TRANSLOG ORDER BY SLKEY"));
    st.execute();
    QList<qint64> keys;
    while (st.next()) {
        keys.append(st.value(0).toLongLong());
        // Allows two minutes either way between the database's time and the test's clock. The
        // voucher date passed in, 2026-01-01, is a separate value.
        EXPECT_LT(qAbs(st.value(1).toDateTime().secsTo(QDateTime::currentDateTime())), 120);
    }
    // Stops the test here if a row is missing, because the lines below index both keys.
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys[0], 2123) << "generator 2121: first value 2122, plus one";
    EXPECT_EQ(keys[1], 2124);
}

}  // namespace
