// The allocation updates (one settlement and its balances, the exchange-difference journal of a line)
// and the open-item rows of a line with the applied-amount rule, on a company database.
#include "AllocFixture.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/documents/DataUpdations.h"
#include "platform/db/Database.h"
#include "platform/ui/MessageDlg.h"
#include "shell/Session.h"
#include "shell/core/SessionState.h"

namespace {
// The settlement date given to the updates. It differs from the 1 February that invoices get by
// default, so finding it on an invoice's item proves that the update moved the date.
const QDateTime kMarch(QDate(2026, 3, 1), QTime(0, 0));
}

class AllocUpdatesTest : public AllocTestBase {
protected:
    // One settlement of invoice `inv` (its header item) by receipt `rec` (its line), in a transaction of
    // its own on the accounts connection.
    void settle(qint64 rec, qint64 inv, double appl, double bal, AllocationBasis basis) {
        // A refusal thrown by SaveBillAllocation skips the commit, so the attempt leaves nothing
        // behind and the next call starts with a new transaction.
        DbTransaction tr(AcctDataConnection());
        // Each amount is passed twice, as base and as currency amount, which are equal here
        // because the rate is 1. `bal` is the invoice balance the dialog worked out, and `basis`
        // is what it had read before the change.
        SaveBillAllocation(tr, 3, qint32(rec), 1, 1, qint32(inv), 999, customer, Currency::fromDouble(appl),
                           Currency::fromDouble(appl), QStringLiteral("D"), Currency::fromDouble(bal),
                           Currency::fromDouble(bal), 1.0, kMarch, basis);
        tr.commit();
    }
    // What a user had on screen before changing anything: the item's balance in both currencies,
    // and the amount this pair had already applied.
    static AllocationBasis basis(double bal, double appl) {
        return {Currency::fromDouble(bal), Currency::fromDouble(bal), Currency::fromDouble(appl)};
    }
};

TEST_F(AllocUpdatesTest, SettlementInsertsUpdatesAndDeletesItsRow) {
    const qint64 inv = invoice(100);
    const qint64 rec = receipt(100);
    struct Step {
        double appl, bal;
        AllocationBasis read;
        bool pairAfter;
        double invoiceBal, receiptBal;
        const char *tag;
    };
    // The steps build on each other, all on one pair, so their order matters and each `read` must
    // match what the step before left. After the first, 60 is applied and 40 is open, hence
    // basis(40, 60) for the second, which adds the missing 40.
    const Step steps[] = {
        {60, 40, basis(100, 0), true, 40, 40, "N"},     // a new settlement
        {100, 0, basis(40, 60), true, 0, 0, "Y"},       // raised to the whole bill: settled
        {0, 100, basis(0, 100), false, 100, 100, "N"},  // cleared: the row goes, both balances come back
        {0, 100, basis(100, 0), false, 100, 100, "N"},  // nothing to clear writes nothing
    };
    for (const Step &s : steps) {
        // Clearing restores the full 100 on both items. The last step reads 0 applied and applies
        // 0, so there is no row to delete and the balances stay as they are.
        settle(rec, inv, s.appl, s.bal, s.read);
        const Pair p = pair(3, rec, 1, 1, inv, 999);
        EXPECT_EQ(p.exists, s.pairAfter) << s.appl;
        // The amounts are checked only where a row is expected; after clearing there is none to
        // read.
        if (p.exists) {
            EXPECT_DOUBLE_EQ(p.appl, s.appl);
            EXPECT_EQ(p.drCr, QStringLiteral("D"));
        }
        const TestOpenItem i = item(1, inv, 999);
        EXPECT_DOUBLE_EQ(i.balAmount, s.invoiceBal) << s.appl;
        // The tag is "Y" only in the step that brings the balance to zero, and goes back to "N"
        // when the allocation is cleared.
        EXPECT_EQ(i.allocTag, QLatin1String(s.tag));
        EXPECT_EQ(i.tranDate.date(), kMarch.date());
        EXPECT_DOUBLE_EQ(item(3, rec, 1).balAmount, s.receiptBal) << s.appl;
    }
}

TEST_F(AllocUpdatesTest, ConcurrentSettlementMovesTheBalanceOrRefuses) {
    const qint64 inv = invoice(100);
    const qint64 first = receipt(60), second = receipt(30), third = receipt(60);
    // Both users read the invoice open at 100; the second user's 30 commits first.
    settle(second, inv, 30, 70, basis(100, 0));
    // The first user's basis is out of date, but his 60 still fits in the 70 that is left. The
    // change is taken from the stored balance, 70 - 60 = 10, and the computed 40 that was passed
    // in is not written.
    settle(first, inv, 60, 40, basis(100, 0));
    EXPECT_DOUBLE_EQ(item(1, inv, 999).balAmount, 10);  // not the 40 the first user's dialog computed
    EXPECT_DOUBLE_EQ(item(3, first, 1).balAmount, 0);

    // A third user who also read 100 would settle more than is left: refused, nothing written.
    EXPECT_EQ(errorOf([&] { settle(third, inv, 60, 40, basis(100, 0)); }), BalanceChangedMessage);
    // Only 10 is left for the 60 asked, so the whole settlement is refused; it is not cut down to
    // 10.
    EXPECT_FALSE(pair(3, third, 1, 1, inv, 999).exists);
    EXPECT_DOUBLE_EQ(item(1, inv, 999).balAmount, 10);
    // The same pair changed by another user since it was read.
    EXPECT_EQ(errorOf([&] { settle(first, inv, 50, 50, basis(50, 0)); }), BalanceChangedMessage);
    // The basis claimed 0 applied by this pair while its row holds 60. That mismatch alone refuses
    // the save, even though 50 is less than what is already applied, and the stored 60 stays.
    EXPECT_DOUBLE_EQ(pair(3, first, 1, 1, inv, 999).appl, 60);
    // An applied amount below zero is never written.
    EXPECT_EQ(errorOf([&] { settle(first, inv, -5, 15, basis(10, 60)); }), NegativeAllocationMessage);
}

TEST_F(AllocUpdatesTest, ExchangeDifferenceJournalOfALine) {
    const qint64 rec = receipt(100);
    // Saves the difference under code 4 with the number of a code 3 receipt. No voucher of code 4
    // is posted in this test; the number serves as a key, which the queries below use again.
    auto save = [&](double amount) {
        DbTransaction tr(AcctDataConnection());
        SaveExchangeDifference(tr, 4, qint32(rec), 1, QStringLiteral("PV 7"), kMarch, customer,
                               Currency::fromDouble(amount), QStringLiteral("D"));
        tr.commit();
    };
    const QVariantHash key{{QStringLiteral("N"), rec}};
    // Finds the journal through its reference to the voucher line it came from, and returns one
    // column of it, or an invalid value when there is no journal. The column name goes into the
    // SQL text because a parameter cannot stand for a name.
    auto journal = [&](const char *column) {
        return scalar(QStringLiteral("SELECT %1 FROM TRANHEAD WHERE TRAN_CODE = 19 AND OP_TRAN_CODE = 4 AND "
                                     "OP_TRAN_NO = :N AND OP_SERIAL_NO = 1 AND MODULECODE = 'J'")
                          .arg(QLatin1String(column)),
                      key);
    };
    // Each line of the journal as text, "serial account side amount", in serial order, so a whole
    // journal can be compared with a list such as "1 12010001 D 0.5".
    auto lines = [&]() {
        QStringList out;
        DbTransaction tr(db());
        DbStatement st(
            tr, QStringLiteral("SELECT SERIAL_NO, AC_CODE, DR_CR, AMOUNT FROM TRANDET WHERE TRAN_CODE = "
                               "19 AND TRAN_NO = :T ORDER BY SERIAL_NO"));
        st.setParam(QStringLiteral("T"), journal("TRAN_NO"));
        st.execute();
        while (st.next())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(st.value(0).toInt())
                       .arg(st.value(1).toString(), st.value(2).toString())
                       .arg(st.value(3).toDouble());
        return out;
    };
    // An invalid value means there is no record, which is not the same as a stored 0.
    auto exchDiff = [&] {
        return scalar(QStringLiteral("SELECT AMOUNT FROM EXCH_DIFF WHERE TRAN_CODE = 4 AND TRAN_NO = :N AND "
                                     "SERIAL_NO = 1"),
                      key);
    };

    save(0);  // no difference, no journal yet: nothing at all
    EXPECT_FALSE(exchDiff().isValid());
    EXPECT_FALSE(journal("TRAN_NO").isValid());

    // The positive 0.5 goes on the side passed in, D for the customer, with the exchange
    // difference account taking the other side.
    save(0.5);
    EXPECT_DOUBLE_EQ(exchDiff().toDouble(), 0.5);
    EXPECT_EQ(journal("VOUCHER_NO").toInt(), 1);
    EXPECT_EQ(journal("NARRATION").toString(), QStringLiteral("Exchange Difference (PV 7)"));
    EXPECT_EQ(journal("USER_ID").toString(), QStringLiteral("SYS"));
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("1 12010001 D 0.5"), QStringLiteral("2 42010002 C 0.5")}));

    // The record keeps the sign, -0.25, while the journal lines hold 0.25 as a positive amount
    // with D and C exchanged.
    save(-0.25);  // a loss turns the sides; still one journal
    EXPECT_DOUBLE_EQ(exchDiff().toDouble(), -0.25);
    EXPECT_EQ(lines(),
              (QStringList{QStringLiteral("1 12010001 C 0.25"), QStringLiteral("2 42010002 D 0.25")}));

    save(0);  // the record goes, the journal stays with two zero lines
    EXPECT_FALSE(exchDiff().isValid());
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("1 12010001 D 0"), QStringLiteral("2 42010002 C 0")}));
    // One journal after three saves that touched it: later saves rewrite its lines and do not add
    // another voucher.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TRANHEAD WHERE TRAN_CODE = 19")), 1);

    exec(QStringLiteral("UPDATE DEFA_AC SET EXCH_DIFF_ACCODE = ''"));
    const qint64 other = receipt(50);
    EXPECT_EQ(errorOf([&] {
                  // The transaction is local to the lambda, so the exception ends it uncommitted
                  // before the count below looks for a record of this receipt.
                  DbTransaction tr(AcctDataConnection());
                  SaveExchangeDifference(tr, 3, qint32(other), 1, QStringLiteral("RV 8"), kMarch, customer,
                                         Currency(1), QStringLiteral("C"));
              }),
              ExchDiffAccountMessage);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EXCH_DIFF WHERE TRAN_NO = :N"),
                    {{QStringLiteral("N"), other}}),
              0);
}

// ---- the rows of a line ---------------------------------------------------------------------------------

TEST_F(AllocUpdatesTest, OfferedItemsFollowSideStatusAndThreshold) {
    // The three bills are a day or more apart, so the order of the result can be checked as well
    // as its content.
    const qint64 older = invoice(60, QStringLiteral("BHD"), 1, QDate(2026, 1, 10));
    const qint64 tiny = invoice(0.05, QStringLiteral("BHD"), 1, QDate(2026, 1, 11));
    const qint64 small = invoice(0.06, QStringLiteral("BHD"), 1, QDate(2026, 1, 12));
    const qint64 cancelled = invoice(10);
    // Cancelling marks only the voucher's head; the bill of 10 is then missing from both expected
    // lists although nothing settled it.
    exec(QStringLiteral("UPDATE TRANHEAD SET TRAN_STATUS = 'C' WHERE TRAN_NO = :N"),
         {{QStringLiteral("N"), cancelled}});
    const qint64 otherReceipt = receipt(5);  // the same side as the line
    const qint64 rec = receipt(100);
    struct Case {
        double threshold;
        QList<qint64> offered;
    };
    // An item must be above the threshold to be offered: at 0.05 the bill of 0.05 is left out and
    // the one of 0.06 stays. At 0 all three appear.
    const Case cases[] = {{0.05, {older, small}}, {0, {older, tiny, small}}};
    for (const Case &c : cases) {
        // Set before the rows are loaded, since it decides which items the load offers. SetUp puts
        // it back to 0 for the next test of this fixture.
        SuppressDecimal = c.threshold;
        TAllocRows rows;
        loadRows(rows, rec);
        QList<qint64> got;
        for (rows.cdsUnalloc.First(); !rows.cdsUnalloc.Eof(); rows.cdsUnalloc.Next())
            got << rows.cdsUnalloc.FieldByName(QStringLiteral("TRAN_NO")).AsLargeInt();
        EXPECT_EQ(got, c.offered) << c.threshold;
        EXPECT_FALSE(got.contains(otherReceipt));
    }
}

// Bills of 60, 30 and 50 against 100: the first two are settled in full and the third gets the
// remaining 10.
TEST_F(AllocUpdatesTest, AutomaticAllocationSettlesOldestFirst) {
    const qint64 a = invoice(60, QStringLiteral("BHD"), 1, QDate(2026, 1, 10));
    const qint64 b = invoice(30, QStringLiteral("BHD"), 1, QDate(2026, 1, 20));
    const qint64 c = invoice(50, QStringLiteral("BHD"), 1, QDate(2026, 2, 1));
    const qint64 rec = receipt(100);
    TAllocRows rows;
    loadRows(rows, rec);

    // A zero amount stops AutoAllocate, whereas AllocateRow at the end of this test treats zero as
    // no limit. Code that changes either must keep the two apart.
    rows.ToAllocFcAmount = Currency(0);
    rows.AutoAllocate();  // nothing free: nothing happens
    EXPECT_EQ(rows.SumAppliedFc(), Currency());

    rows.ToAllocFcAmount = Currency(100);
    // The totals are worked out again after the amount changes, so that AutoAllocate has the 100
    // to share out.
    rows.RecalcTotals();
    rows.AutoAllocate();
    EXPECT_DOUBLE_EQ(applied(rows, 1, a), 60);
    EXPECT_DOUBLE_EQ(applied(rows, 1, b), 30);
    EXPECT_DOUBLE_EQ(applied(rows, 1, c), 10);
    // The row read is still c, where the last applied() call stopped: 50 - 10 = 40.
    EXPECT_DOUBLE_EQ(rows.cdsUnalloc.FieldByName(QStringLiteral("BAL_AMOUNT")).AsFloat(), 40);
    EXPECT_EQ(rows.BalFcAmtToApply, Currency());

    // The row button toggles: an allocated row is cleared and its balance comes back.
    locate(rows, 1, a);
    rows.RowButton();
    EXPECT_DOUBLE_EQ(applied(rows, 1, a), 0);
    EXPECT_DOUBLE_EQ(rows.cdsUnalloc.FieldByName(QStringLiteral("BAL_AMOUNT")).AsFloat(), 60);
    // The total still to apply was 0, so the 60 released by the row is all there is.
    EXPECT_EQ(rows.BalFcAmtToApply, Currency(60));

    // With no amount to allocate every allocated row takes its whole balance.
    rows.RemoveAllocation();
    // With the earlier allocations removed and no amount set, c takes its full 50 and not the 10
    // it got before.
    rows.ToAllocFcAmount = Currency();
    locate(rows, 1, c);
    rows.AllocateRow();
    EXPECT_DOUBLE_EQ(applied(rows, 1, c), 50);
}

TEST_F(AllocUpdatesTest, AppliedAmountRule) {
    const qint64 bill = invoice(100);
    const qint64 dollars = invoice(100, QStringLiteral("USD"), 0.377);
    const qint64 rec = receipt(500);
    TAllocRows rows;
    loadRows(rows, rec);
    // Types an amount into one row as the grid would and returns the refusal's message, or an
    // empty text when it was taken.
    auto type = [&](qint64 no, double value) {
        return errorOf([&] {
            locate(rows, 1, no);
            rows.cdsUnalloc.Edit();
            // The refusal comes from setting the field, before Post. Cancel takes the row out of
            // editing so that the next case can start on it, and the rethrow lets errorOf see the
            // message.
            try {
                rows.cdsUnalloc.FieldByName(QStringLiteral("APPLIED_FC_AMOUNT")).SetAsFloat(value);
            } catch (...) {
                rows.cdsUnalloc.Cancel();
                throw;
            }
            rows.cdsUnalloc.Post();
        });
    };
    struct Case {
        qint64 item;
        double typed;
        QString error;
        double bal, balFc;  // when taken
    };
    // The cases run in order on the same rows. Going from 70 to 100 is allowed because the limit
    // is the whole balance of 100, not the 30 still open after the first entry. The dollar bill is
    // worth 100 x 0.377 = 37.700 dinars, so typing 18.85 takes half: 18.85 dinars and 50 dollars
    // are left.
    const Case cases[] = {
        {bill, 100.001, MoreThanBalanceMessage, 0, 0},
        {bill, -1, NegativeAllocationMessage, 0, 0},
        {bill, 70, QString(), 30, 30},
        {bill, 100, QString(), 0, 0},  // retyped up to the bill's whole balance
        // A dollar bill of 37.700 against a receipt in dinars: the limit is its base balance.
        {dollars, 37.701, MoreThanBalanceMessage, 0, 0},
        {dollars, 18.85, QString(), 18.85, 50},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(type(c.item, c.typed), c.error) << c.typed;
        // A refused case has no balances to compare, and its two zeros in the table are only
        // fillers.
        if (c.error.isEmpty()) {
            EXPECT_DOUBLE_EQ(rows.cdsUnalloc.FieldByName(QStringLiteral("BAL_AMOUNT")).AsFloat(), c.bal)
                << c.typed;
            EXPECT_DOUBLE_EQ(rows.cdsUnalloc.FieldByName(QStringLiteral("BAL_FC_AMOUNT")).AsFloat(), c.balFc);
            EXPECT_EQ(rows.cdsUnalloc.FieldByName(QStringLiteral("data_modified")).AsString(),
                      QStringLiteral("Y"));
        }
    }
    // The button on a dollar bill converts its balance at the allocation rate.
    locate(rows, 1, dollars);
    // The row still holds the 18.85 typed above, so it is cleared first and the button starts from
    // the full 100 dollars.
    rows.ClearRow();
    rows.ToAllocFcAmount = Currency();
    rows.AllocateRow();
    EXPECT_DOUBLE_EQ(applied(rows, 1, dollars), 37.7);
    EXPECT_DOUBLE_EQ(rows.cdsUnalloc.FieldByName(QStringLiteral("BAL_FC_AMOUNT")).AsFloat(), 0);

    // A line's own voucher is refused by the button.
    ScopedMessageAnswerer messages;
    const qint64 journal = post(5, customer, customer, 20, QStringLiteral("D"));
    TAllocRows own;
    own.baseCurrency = QStringLiteral("BHD");
    loadRows(own, journal);
    // loadRows() sets the line up as a receipt, so the code is changed to 5 and the rows are
    // loaded again; the number and the excluded side stay as loadRows() set them.
    own.line.tranCode = 5;
    own.line.excludeSerial = 1;
    {
        DbTransaction tr(AcctDataConnection());
        own.Load(tr);
    }
    ASSERT_TRUE(own.cdsUnalloc.Locate(QStringLiteral("TRAN_CODE;TRAN_NO"), QVariantList{5, journal}));
    own.RowButton();
    EXPECT_EQ(messages.texts(), QStringList{SameVoucherMessage});
    // The refusal is shown as a message, not raised, so the row is checked too: nothing was
    // applied.
    EXPECT_DOUBLE_EQ(own.cdsUnalloc.FieldByName(QStringLiteral("APPLIED_FC_AMOUNT")).AsFloat(), 0);
}

TEST_F(AllocUpdatesTest, SettledItemComesBackWithItsAllocation) {
    const qint64 inv = invoice(80);
    const qint64 rec = receipt(80);
    {
        // The block drops the first set of rows after saving, so the second part sees only what
        // the database holds, like a voucher opened again.
        TAllocRows rows;
        loadRows(rows, rec);
        rows.ToAllocFcAmount = Currency(80);
        rows.RecalcTotals();
        rows.AutoAllocate();
        DbTransaction tr(AcctDataConnection());
        // The callback supplies the date for a saved row; here it is the same date whatever the
        // row.
        rows.SaveModified(tr, [](DataSet &) { return kMarch; });
        tr.commit();
    }
    EXPECT_EQ(item(1, inv, 999).allocTag, QStringLiteral("Y"));
    EXPECT_DOUBLE_EQ(item(3, rec, 1).balAmount, 0);

    TAllocRows again;
    loadRows(again, rec);
    // The invoice's balance is 0, so it could not come from the open items. A count of exactly 1
    // also shows that it is not listed twice.
    ASSERT_EQ(again.cdsUnalloc.RecordCount(), 1);  // no longer offered, appended from its allocation
    EXPECT_DOUBLE_EQ(applied(again, 1, inv), 80);
    // The old balance is what the bill had before this line's allocation: 0 open now plus the 80
    // applied.
    EXPECT_DOUBLE_EQ(again.cdsUnalloc.FieldByName(QStringLiteral("OLD_BAL_AMOUNT")).AsFloat(), 80);
    // Clearing only changes the row. SaveModified then deletes the stored settlement and gives
    // both items their 80 back, and the commit must come before the checks, which read in
    // transactions of their own.
    again.ClearRow();
    DbTransaction tr(AcctDataConnection());
    again.SaveModified(tr, [](DataSet &) { return kMarch; });
    tr.commit();
    EXPECT_FALSE(pair(3, rec, 1, 1, inv, 999).exists);
    EXPECT_DOUBLE_EQ(item(1, inv, 999).balAmount, 80);
    EXPECT_EQ(item(1, inv, 999).allocTag, QStringLiteral("N"));
    EXPECT_DOUBLE_EQ(item(3, rec, 1).balAmount, 80);
}
