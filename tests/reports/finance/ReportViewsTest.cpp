// The report views and procedures of the company database on small fixtures of their own.
#include "tests/support/CompanyDb.h"

namespace {

// Runs the ledger view, the post-dated cheque view and the stock value procedure against rows the
// tests write themselves, and compares what comes back. SetUp adds financial year 1 for 2026 to
// the company database. The tests post vouchers through the support helper or insert rows with
// SQL, commit, then read the view. Columns that the helper's fields do not cover are set by direct
// updates on the header and line tables.
class ReportViewsTest : public CompanyDbTest {
protected:
    void SetUp() override {
        CompanyDbTest::SetUp();
        DbTransaction tr(db);
        addFinYear(tr, 1, 2026);
        tr.commit();
    }
    // The condition is pasted into the statement as it stands, so callers build it from fixed text
    // and the voucher numbers they just posted.
    int rows(const QString &where) {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM VI_LEDGER WHERE ") + where).toInt();
    }
};

TEST_F(ReportViewsTest, LedgerViewTakesEachVoucherFromItsSide) {
    DbTransaction tr(db);
    // The four vouchers cover the different sides: a journal whose header carries no amount, an
    // opening with no lines, a receipt with a header and a line, and a cancelled receipt.
    const qint64 jv = postVoucher(
        tr, {.tranCode = 5, .acCode = "12030003", .lines = {{"52010006", 20, "D"}, {"12030003", 20, "C"}}});
    const qint64 op = postVoucher(tr, {.tranCode = 0,
                                       .voucherDate = QDate(2025, 12, 31),
                                       .acCode = "12030003",
                                       .amount = 500,
                                       .drCr = "D"});
    const qint64 rv = postVoucher(
        tr,
        {.tranCode = 3, .acCode = "12030003", .amount = 30, .drCr = "D", .lines = {{"12010001", 30, "C"}}});
    const qint64 gone = postVoucher(tr, {.tranCode = 3,
                                         .acCode = "12030003",
                                         .amount = 9,
                                         .drCr = "D",
                                         .status = "C",
                                         .lines = {{"12010001", 9, "C"}}});
    // The text goes on the header only, so a line that shows it must have taken it from there.
    DbStatement n(
        tr,
        QStringLiteral("UPDATE TRANHEAD SET NARRATION = 'Header text' WHERE TRAN_CODE = 3 AND TRAN_NO = :N"));
    n.setParam(QStringLiteral("N"), rv);
    n.execute();
    tr.commit();
    const QString jvNo = QString::number(jv), opNo = QString::number(op), rvNo = QString::number(rv);
    // A journal only through its lines; an opening only through its header (serial 1 of the open item).
    EXPECT_EQ(rows("TRAN_CODE = 5 AND TRAN_NO = " + jvNo), 2);
    EXPECT_EQ(rows("TRAN_CODE = 0 AND TRAN_NO = " + opNo + " AND UNALLOCSLNO = 1"), 1);
    // The same count without the serial condition shows that the opening has no further row.
    EXPECT_EQ(rows("TRAN_CODE = 0 AND TRAN_NO = " + opNo), 1);
    // A receipt's header is serial 3 (its code) with open-item serial 997.
    EXPECT_EQ(rows("TRAN_CODE = 3 AND TRAN_NO = " + rvNo + " AND SERIAL_NO = 3 AND UNALLOCSLNO = 997"), 1);
    // A line without narration shows the header's; a header without open item has none of its figures.
    EXPECT_EQ(scalar("SELECT NARRATION FROM VI_LEDGER WHERE TRAN_CODE = 3 AND TRAN_NO = " + rvNo +
                     " AND SERIAL_NO = 1")
                  .toString(),
              QStringLiteral("Header text"));
    // The column is null for the header row, not zero, so a reader of the view has to allow for
    // both.
    EXPECT_TRUE(scalar("SELECT BAL_AMOUNT FROM VI_LEDGER WHERE TRAN_CODE = 3 AND TRAN_NO = " + rvNo +
                       " AND SERIAL_NO = 3")
                    .isNull());
    // NET_AMOUNT is signed: the header's debit of 30 and the line's credit of 30 cancel out.
    EXPECT_NEAR(
        scalar("SELECT SUM(NET_AMOUNT) FROM VI_LEDGER WHERE TRAN_CODE = 3 AND TRAN_NO = " + rvNo).toDouble(),
        0, 1e-9);
    EXPECT_EQ(rows("TRAN_NO = " + QString::number(gone)), 0);  // a cancelled voucher is in no view
}

// The header's salesman, terms, branch, reference date and print state reach every entry of the voucher;
// a header entry has an empty tax code, a line its own; dates are date parts.
TEST_F(ReportViewsTest, LedgerViewCarriesTheHeaderDetailsToEveryEntry) {
    exec(QStringLiteral("INSERT INTO SALESMAN (SALESMAN_CODE, SALESMAN_NAME) VALUES ('S1', 'SAM')"));
    exec(QStringLiteral("INSERT INTO TERMS (TERMSKEY, TERMSDESC, TERMSTYPE) VALUES (77, '30 days', 2)"));
    DbTransaction tr(db);
    const qint64 inv = postVoucher(tr, {.tranCode = 1,
                                        .acCode = "12030003",
                                        .amount = 100,
                                        .drCr = "D",
                                        .discAmount = 4,
                                        .convRate = 2,
                                        .lines = {{"41010001", 100, "C"}}});
    tr.commit();
    // Both dates are stored with a time, 13:45 and 10:00, so the test can tell whether the view
    // cuts them to the day.
    exec(QStringLiteral("UPDATE TRANHEAD SET SALESMAN_CODE = 'S1', TERMSKEY = 77, BRANCH_CODE = 'B1', "
                        "REF_DOC_DATE = '2026-01-09 13:45', DUE_DATE = '2026-02-14 10:00', PRINTCOUNT = 2, "
                        "VERIFIED = 'Y', TRAN_TYPE_ID = 7 WHERE TRAN_NO = :N"),
         {{QStringLiteral("N"), inv}});
    // The line gets type 3 where the header has 7; each entry must show its own.
    exec(QStringLiteral("UPDATE TRANDET SET TAX_CODE = 'VAT', TRAN_TYPE_ID = 3 WHERE TRAN_NO = :N"),
         {{QStringLiteral("N"), inv}});
    DbTransaction rd(db, {DbIsolation::ReadCommitted, true});
    // An invoice has code 1, so its header entry takes serial 1, the same as its first line.
    // UNALLOCSLNO breaks the tie and puts the line first, which the expected text relies on.
    DbStatement st(
        rd, QStringLiteral("SELECT SERIAL_NO, SALESMAN_NAME, TERMSTYPE, BRANCH_CODE, REF_DOC_DATE, "
                           "DUE_DATE, PRINTCOUNT, VERIFIED, TAX_CODE, TRAN_TYPE_ID, PARENT_CODE, "
                           "DISC_AMOUNT FROM VI_LEDGER WHERE TRAN_NO = :N ORDER BY SERIAL_NO, UNALLOCSLNO"));
    st.setParam(QStringLiteral("N"), inv);
    st.execute();
    QStringList seen;
    while (st.next()) {
        QStringList cells;
        // A null turns into empty text, so the header's missing tax code appears as nothing
        // between two bars.
        for (int i = 0; i < st.columnCount(); ++i) cells << st.value(i).toString();
        seen << cells.join(QLatin1Char('|'));
    }
    EXPECT_EQ(seen.join(QLatin1Char('\n')).toStdString(),
              "1|SAM|2|B1|2026-01-09|2026-02-14|2|Y|VAT|3|4101|0\n"
              "1|SAM|2|B1|2026-01-09|2026-02-14|2|Y||7|1203|4");
}

TEST_F(ReportViewsTest, PostDatedChequesLeaveTheViewWhenPosted) {
    exec(QStringLiteral(
        "INSERT INTO PDHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, VOUCHER_DATE, AC_CODE, "
        "CURRENCY_CODE, CONV_RATE, AMOUNT, FC_AMOUNT, DR_CR, TRAN_STATUS, NARRATION) VALUES "
        "(8, 1, 1, 1, '2026-06-01', '12030003', 'USD', 1, 50, 50, 'D', 'A', 'From A')"));
    // The cheque date, 1 July, differs from the voucher date, 1 June, so the due date check below
    // shows which of the two the view uses.
    exec(QStringLiteral(
        "INSERT INTO PDDET (TRAN_CODE, TRAN_NO, SERIAL_NO, CHEQUE_NO, CHEQUE_DATE, AC_CODE, AMOUNT, "
        "FC_AMOUNT, DR_CR, POSTED) VALUES (8, 1, 1, 'C1', '2026-07-01', '12010001', 50, 50, 'C', 'N')"));
    EXPECT_EQ(scalar("SELECT NARRATION FROM VI_PDC WHERE TRAN_CODE = 8").toString(),
              QStringLiteral("From A"));
    EXPECT_EQ(scalar("SELECT DUE_DATE FROM VI_PDC WHERE TRAN_CODE = 8").toDate(), QDate(2026, 7, 1));
    // The shape of the ledger's first columns: open in full, bill by bill, a post-dated kind.
    EXPECT_EQ(scalar("SELECT CAST(BAL_AMOUNT AS INTEGER) || '|' || BILL_ALLOCATION || '|' || TRAN_TYPE || "
                     "'|' || VERIFIED || "
                     "'|' || COALESCE(DEPTCODE, '-') FROM VI_PDC WHERE TRAN_CODE = 8")
                  .toString(),
              QStringLiteral("50|Y|P|Y|-"));
    // Only the line's flag changes; the header stays as it was, and that alone takes the cheque
    // out of the view.
    exec(QStringLiteral("UPDATE PDDET SET POSTED = 'Y' WHERE TRAN_CODE = 8"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM VI_PDC").toInt(), 0);
}

// PROC_STOCKVALUE_EX over one product: bought 10 at 4, 10 at 6 (average 5), 5 sold; a purchase the day
// after the period at 10 (average 7.5).
TEST_F(ReportViewsTest, StockValueOfAPeriod) {
    exec(QStringLiteral(
        "INSERT INTO I_PRODUCT (PRODKEY, PRODCODE1, PRODDESC, PUNITKEY, LUNITKEY, LMFACTOR, LPKGCOST, "
        "COSTING_METHOD) VALUES (1, 'P1', 'P1', 1, 1, 1, 0, 0)"));
    // One stock movement: qty is negative for a sale, and avg is the average cost after the
    // movement, worked out by hand because the rows are inserted directly.
    struct Move {
        int code, no;
        const char *date;
        double qty, price, avg;
    };
    // The averages run (10 x 4 + 10 x 6) / 20 = 5, unchanged by the sale, then (15 x 5 + 10 x 10)
    // / 25 = 7.5. The sale's price of 9 enters none of the expected values.
    for (const Move &m : {Move{2, 1, "2026-01-10", 10, 4, 4}, Move{2, 2, "2026-02-01", 10, 6, 5},
                          Move{1, 3, "2026-02-15", -5, 9, 5}, Move{2, 4, "2026-03-01", 10, 10, 7.5}})
        exec(QStringLiteral(
                 "INSERT INTO I_TRANSPROD (PRODKEY, LOCKEY, TRAN_CODE, TRAN_NO, SERIAL_NO, VOUCHER_DATE, "
                 "QUANTITY, PRICE, AVGCOST) VALUES (1, 1, :C, :N, 1, :D, :Q, :P, :A)"),
             {{QStringLiteral("C"), m.code},
              {QStringLiteral("N"), m.no},
              {QStringLiteral("D"),
               QDateTime(QDate::fromString(QString::fromLatin1(m.date), Qt::ISODate), QTime(0, 0))},
              {QStringLiteral("Q"), m.qty},
              {QStringLiteral("P"), m.price},
              {QStringLiteral("A"), m.avg}});
    // Purchases are a QVariant so that a period without any can expect null and not zero.
    struct Case {
        const char *from, *to;
        double op;
        QVariant purchases;
        double cl;
    };
    // February opens with 10 x 4 = 40, buys 10 x 6 = 60 and closes with 15 x 5 = 75. The second
    // period has no movement, so it opens and closes at 75. The third starts before the first
    // purchase and buys 40 + 60 + 100 = 200. Both end days count: the purchases of 1 February and
    // 1 March fall inside periods that start or end on them.
    for (const Case &c :
         {Case{"2026-02-01", "2026-02-28", 40, 60.0, 75}, Case{"2026-02-16", "2026-02-20", 75, {}, 75},
          Case{"2026-01-01", "2026-03-01", 0, 200.0, 25 * 7.5}}) {
        SCOPED_TRACE(c.from);
        DbTransaction tr(db, {DbIsolation::ReadCommitted, true});
        DbStatement st(tr,
                       QStringLiteral("SELECT OPSTOCK, PURCHASES, CLSTOCK FROM PROC_STOCKVALUE_EX(:F, :T)"));
        st.setParam(QStringLiteral("F"), QDate::fromString(QString::fromLatin1(c.from), Qt::ISODate));
        st.setParam(QStringLiteral("T"), QDate::fromString(QString::fromLatin1(c.to), Qt::ISODate));
        st.execute();
        ASSERT_TRUE(st.next());
        EXPECT_NEAR(st.value(0).toDouble(), c.op, 1e-9);
        // The null check has to stand by itself, because the comparison below reads a null as 0 on
        // both sides and could not tell it from a real zero.
        EXPECT_EQ(st.isNull(1), c.purchases.isNull());
        EXPECT_NEAR(st.value(1).toDouble(), c.purchases.toDouble(), 1e-9);
        EXPECT_NEAR(st.value(2).toDouble(), c.cl, 1e-9);
        // The procedure returns one row for the period, even when nothing was bought.
        EXPECT_FALSE(st.next());
    }
}

}  // namespace
