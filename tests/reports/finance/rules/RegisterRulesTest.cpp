// The transaction register with its allocations, the register's types by rights, the daily accounts
// summary and the transaction statistics.

#include "tests/reports/finance/rules/TaxLedger.h"
#include "tests/support/CompanyDb.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "reports/finance/rules/RegisterData.h"

#include <gtest/gtest.h>

using namespace taxfx;

// These tests run the register, daily summary and statistics rules against a real company database
// holding a small tax ledger. Before each test the fixture writes that ledger and adds one receipt
// allocated to four invoices, all in one committed transaction, so the tests can read it through
// transactions of their own. The register is built into a DataSet and walked row by row, while the
// other rules return plain lists. Expected figures are worked out by hand from the posted
// vouchers, so a change to the ledger or to the receipt moves several of them at once.
class RegisterRulesTest : public CompanyDbTest {
protected:
    void SetUp() override {
        CompanyDbTest::SetUp();
        DbTransaction tr(db);
        keys = WriteTaxLedger(tr);
        // A receipt whose line settles the two invoices of customer A and B and the zero-rated one, and
        // one more allocation against the March invoice, which lies after the register's end.
        receipt = postVoucher(tr, {.tranCode = 3,
                                   .finYrCode = 1,
                                   .voucherNo = 7,
                                   .voucherDate = QDate(2026, 2, 25),
                                   .acCode = kBank,
                                   .amount = 2050,
                                   .drCr = QStringLiteral("D"),
                                   .currencyCode = QStringLiteral("BHD"),
                                   .lines = {{kCustomerA, 2050, QStringLiteral("C")}}});
        // USER_TRANSACTION variables last only as long as their transaction, so this has to run on
        // the same tr as the allocations and before the first of them.
        DbStatement off(
            tr, QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'MV_ALLOC_TRIGGERS_OFF', '1') "
                               "FROM RDB$DATABASE"));
        off.execute();
        off.close();
        // The allocation below needs the invoice's TRAN_NO, so it is looked up here from its code
        // and voucher number, inside the transaction that wrote it.
        DbStatement march(
            tr, QStringLiteral("SELECT TRAN_NO FROM TRANHEAD WHERE TRAN_CODE = 1 AND VOUCHER_NO = 5"));
        march.execute();
        march.next();
        const qint64 marchNo = march.value(0).toLongLong();
        march.close();
        // The four allocations use up the receipt's line exactly: 1100 + 550 + 370 + 30 = 2050.
        // Changing one means changing another, or the amount of the receipt.
        allocate(tr, 3, receipt, 1, 1, keys.inv1, 999, kCustomerA, 1100, 1100);
        allocate(tr, 3, receipt, 1, 1, keys.inv2, 999, kCustomerA, 550, 550);
        allocate(tr, 3, receipt, 1, 1, keys.zeroRated, 999, kCustomerA, 370, 370);
        allocate(tr, 3, receipt, 1, 1, marchNo, 999, kCustomerA, 30, 30);
        tr.commit();
    }
    Keys keys;
    // The TRAN_NO of the receipt posted in SetUp, which the allocations name as their source.
    qint64 receipt = 0;
};

TEST_F(RegisterRulesTest, ReceiptRowsCarryTheDocumentsTheyWereAllocatedAgainst) {
    DataSet d;
    {
        // The transaction ends with this block, before the rows are read, so the test also relies
        // on the data set holding its rows by itself.
        DbTransaction tr(db);
        BuildRegister(tr, 3, kFrom, kTo, d);
    }
    EXPECT_EQ(d.FieldNames().mid(0, 4), (QStringList{"TRAN_CODE", "TRAN_NO", "VOUCHER_NO", "VOUCHER_DATE"}));
    ASSERT_EQ(d.RecordCount(), 2);  // the header's entry and the party's line
    // Records that the customer's row was met; without it the loop would pass even if both rows
    // belonged to other accounts.
    bool line = false;
    for (d.First(); !d.Eof(); d.Next()) {
        // The bank's row comes from the receipt's header and carries no allocations, so its first
        // invoice column must be null, not zero.
        if (d.FieldByName(QStringLiteral("AC_CODE")).AsString() != kCustomerA) {
            EXPECT_TRUE(d.FieldByName(QStringLiteral("INV01")).IsNull());
            continue;
        }
        line = true;
        // The INV columns hold voucher numbers, not TRAN_NO keys, and fill in the order 1, 2, 3
        // with the matching amount beside each.
        EXPECT_EQ(d.FieldByName(QStringLiteral("INV01")).AsLargeInt(), 1);
        EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("AMT01")).AsFloat(), 1100);
        EXPECT_EQ(d.FieldByName(QStringLiteral("INV02")).AsLargeInt(), 2);
        EXPECT_EQ(d.FieldByName(QStringLiteral("INV03")).AsLargeInt(), 3);
        EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("AMT03")).AsFloat(), 370);
        EXPECT_TRUE(d.FieldByName(QStringLiteral("INV04")).IsNull());  // the March invoice is after To
        EXPECT_EQ(d.FieldByName(QStringLiteral("DR_CR")).AsString(), QStringLiteral("C"));
    }
    EXPECT_TRUE(line);
    EXPECT_EQ(RegisterLayoutName(3), QStringLiteral("ReceiptRegister"));
    EXPECT_EQ(RegisterLayoutName(11), QStringLiteral("CreditNoteRegister"));
    // Codes 10 and 11 share one layout, and code 5 gets the same one as code 1.
    EXPECT_EQ(RegisterLayoutName(10), QStringLiteral("CreditNoteRegister"));
    EXPECT_EQ(RegisterLayoutName(5), QStringLiteral("InvoiceRegister"));
    EXPECT_EQ(RegisterLayoutName(1), QStringLiteral("InvoiceRegister"));
}

TEST_F(RegisterRulesTest, InvoiceRegisterListsEveryLedgerRowOfItsVouchers) {
    DataSet d;
    {
        DbTransaction tr(db);
        BuildRegister(tr, 1, kFrom, kTo, d);
    }
    // Invoices 1, 2 and 3 with their header and lines; neither the cancelled nor the March one.
    EXPECT_EQ(d.RecordCount(), 3 + 3 + 2);
    QList<qint64> numbers;
    for (d.First(); !d.Eof(); d.Next())
        numbers.append(d.FieldByName(QStringLiteral("VOUCHER_NO")).AsLargeInt());
    // The count alone could hide a wrong voucher; this list also fixes the order, with the rows of
    // one voucher kept together and the numbers rising.
    EXPECT_EQ(numbers, (QList<qint64>{1, 1, 1, 2, 2, 2, 3, 3}));
}

TEST_F(RegisterRulesTest, TypesFollowTheGroupsRights) {
    DbTransaction tr(db);
    QList<int> admin;
    for (const RegisterType &t : LoadRegisterTypes(tr, QStringLiteral("ADMINISTRATOR")))
        admin.append(t.tranCode);
    EXPECT_TRUE(admin.contains(1));
    EXPECT_TRUE(admin.contains(3));
    EXPECT_FALSE(admin.contains(8));
    EXPECT_FALSE(admin.contains(9));
    EXPECT_FALSE(admin.contains(16));  // not enabled
    DbStatement r(tr,
                  QStringLiteral("INSERT INTO RIGHTS (PKGCODE, GROUPID, FORMNO, CANADD, CANEDIT, CANDELETE, "
                                 "CANPRINT, CANVIEW) VALUES ('AC', 'CLERK', :F, 0, 0, 0, :P, 1)"));
    // CANVIEW is 1 in all three rows and only CANPRINT differs. The form with print 0 adds nothing
    // to the clerk's list, so the right to view is not enough.
    for (auto [form, print] : {std::pair{20300003, 1}, std::pair{20100001, 0}, std::pair{20500005, 1}}) {
        r.setParam(QStringLiteral("F"), form);
        r.setParam(QStringLiteral("P"), print);
        r.execute();
    }
    QList<int> clerk;
    for (const RegisterType &t : LoadRegisterTypes(tr, QStringLiteral("CLERK"))) clerk.append(t.tranCode);
    EXPECT_EQ(clerk, (QList<int>{3, 5}));
    // A group without any row in RIGHTS gets an empty list, not the full one.
    EXPECT_TRUE(LoadRegisterTypes(tr, QStringLiteral("NOBODY")).isEmpty());
}

TEST_F(RegisterRulesTest, DailySummaryNetsEachAccountPerDayOnTheGroupsSide) {
    // Moves the voucher of code 4 onto the day of another bank entry, so that the netting within
    // one day is put to the test. It runs before tr opens, so that tr reads the new date.
    exec(QStringLiteral("UPDATE TRANHEAD SET VOUCHER_DATE = '2026-02-16' WHERE TRAN_CODE = 4"));
    DbTransaction tr(db);
    // Sales (a credit-side group): invoices positive, the credit note negative.
    QString side;
    for (const AccountGroup &g : LoadAccountGroups(tr))
        if (g.code == QLatin1String("4101"))
            side = g.drCr;
    // If the group were not found, side would stay empty and fail here, before the amounts are
    // compared.
    EXPECT_EQ(side, QStringLiteral("C"));
    const QList<DailyRow> sales = BuildDailySummary(tr, QStringLiteral("4101"), true, kFrom, kTo);
    ASSERT_EQ(sales.size(), 4);
    EXPECT_EQ(sales[0].date, QDate(2026, 2, 3));
    EXPECT_DOUBLE_EQ(sales[0].amount, 1000);
    // The credit note is a debit in a group shown on its credit side, so its 200 comes out
    // negative.
    EXPECT_DOUBLE_EQ(sales[2].amount, -200);
    // The bank (debit side): the receipt in, the journal and the payment out; two entries of one day net.
    const QList<DailyRow> bank = BuildDailySummary(tr, QStringLiteral("1203"), false, kFrom, kTo);
    ASSERT_EQ(bank.size(), 2);
    EXPECT_EQ(bank[0].date, QDate(2026, 2, 16));
    // Two entries on 16 February give one row of -550; money out is negative because this group is
    // read on its debit side.
    EXPECT_DOUBLE_EQ(bank[0].amount, -550);
    // The receipt of 25 February from SetUp, at its full 2050.
    EXPECT_DOUBLE_EQ(bank[1].amount, 2050);
}

TEST_F(RegisterRulesTest, StatisticsCountActiveAndCancelledVouchersPerCode) {
    DbTransaction tr(db);
    const QList<TranStatisticsRow> rows = BuildTranStatistics(tr, kFrom, kTo);
    QStringList abbrevs;
    for (const TranStatisticsRow &r : rows) abbrevs.append(r.abbrev);
    EXPECT_FALSE(abbrevs.contains(QStringLiteral("OPB")));
    EXPECT_FALSE(abbrevs.contains(QStringLiteral("PJV")));
    EXPECT_FALSE(abbrevs.contains(QStringLiteral("PDR")));
    EXPECT_FALSE(abbrevs.contains(QStringLiteral("PDI")));
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows[0].abbrev, QStringLiteral("INV"));
    // The invoice dated in March lies outside the range and is not among the three; the cancelled
    // one is counted apart.
    EXPECT_EQ(rows[0].active.toInt(), 3);
    EXPECT_EQ(rows[0].cancelled.toInt(), 1);
    for (const TranStatisticsRow &r : rows)
        if (r.abbrev == QLatin1String("CV")) {
            // A code with nothing to count shows null in both columns, not 0.
            EXPECT_TRUE(r.active.isNull());
            EXPECT_TRUE(r.cancelled.isNull());
        }
}
