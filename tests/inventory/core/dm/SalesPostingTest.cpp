// The ledger of a sale has one writer, the stock procedure: posted again from the stored invoice it gives
// the same voucher lines, the same stock rows and costs, for invoices of every shape.
#include "IvModuleFixture.h"

#include "platform/db/Database.h"

using namespace stock;

namespace {

// What one posting left behind, as plain rows, so that two postings can be compared cell by cell
// without knowing the columns.
struct Posted {
    QList<QVariantList> lines, stock, costs;
};

// One invoice shape. The cases below fill it by position, so a field added anywhere but at the end
// shifts the values after it.
struct SaleCase {
    const char *name;
    // Here prod is only a choice, 0 for the first product and anything else for the second; the
    // test puts the real keys in.
    QList<Line> lines;
    double discPer = 0, discAmount = 0, taxAmount = 0;
    QString taxInclusive = QStringLiteral("N");
    double received = 0;
    int pmId = 0;
    bool charge = false;
    bool cancelled = false;
    bool fromDeliveryOrder = false;
};

class SalesPostingTest : public IvModuleTest, public ::testing::WithParamInterface<SaleCase> {
protected:
    QList<QVariantList> rowsOf(const QString &sql, const QVariantHash &p) {
        DbTransaction tr(db);
        DbStatement st(tr, sql);
        // Binds only the parameters the statement names, so a caller may pass more than the query
        // uses.
        for (auto it = p.begin(); it != p.end(); ++it)
            if (st.hasParam(it.key()))
                st.setParam(it.key(), it.value());
        st.execute();
        QList<QVariantList> all;
        while (st.next()) {
            QVariantList r;
            for (int i = 0; i < st.columnCount(); ++i) r << (st.isNull(i) ? QVariant() : st.value(i));
            all << r;
        }
        return all;
    }
    // Reads the ledger of one invoice. The voucher is found through the invoice number and
    // transaction code, not through the invoice key. The stock query takes no key: it reads the
    // whole table, so a posting that disturbs the opening or delivery rows shows up too. Each
    // query has an ORDER BY because expectSame pairs rows by position.
    Posted snapshot(int key) {
        const QVariantHash k{{QStringLiteral("K"), key}};
        return {
            rowsOf(QStringLiteral(
                       "SELECT D.AC_CODE, D.DR_CR, D.AMOUNT, D.FC_AMOUNT, D.DEPTCODE, D.JOB_NO, D.CCKEY, "
                       "D.TAX_CODE, D.TRAN_TYPE_ID, D.NARRATION FROM TRANDET D JOIN TRANHEAD H ON "
                       "H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO JOIN I_INVMAS M ON M.INVNO "
                       "= H.VOUCHER_NO AND M.TRAN_CODE = H.TRAN_CODE WHERE M.INVKEY = :K ORDER BY "
                       "D.SERIAL_NO"),
                   k),
            rowsOf(QStringLiteral(
                       "SELECT PRODKEY, LOCKEY, TRAN_CODE, TRAN_NO, SERIAL_NO, VOUCHER_DATE, QUANTITY, "
                       "PRICE, AVGCOST FROM I_TRANSPROD ORDER BY PRODKEY, LOCKEY, TRAN_CODE, TRAN_NO, "
                       "SERIAL_NO"),
                   {}),
            rowsOf(QStringLiteral("SELECT SLKEY, COST FROM I_INVDET WHERE INVKEY = :K ORDER BY SLKEY"), k)};
    }
    // Returns void because ASSERT_EQ needs it. A different row count leaves only this function,
    // before b[r] could run past its end, and the caller goes on to its next comparison.
    static void expectSame(const QList<QVariantList> &a, const QList<QVariantList> &b, const char *what) {
        ASSERT_EQ(a.size(), b.size()) << what;
        for (int r = 0; r < a.size(); ++r)
            for (int c = 0; c < a[r].size(); ++c) {
                const QVariant &x = a[r][c], &y = b[r][c];
                // Amounts that went through arithmetic may differ in the last bits, so doubles get
                // a tolerance; other types are compared as text.
                if (x.typeId() == QMetaType::Double || y.typeId() == QMetaType::Double)
                    EXPECT_NEAR(x.toDouble(), y.toDouble(), 1e-9) << what << " row " << r << " column " << c;
                else
                    EXPECT_EQ(x.toString(), y.toString()) << what << " row " << r << " column " << c;
            }
    }
};

}  // namespace

TEST_P(SalesPostingTest, PostedAgainGivesTheSameLedger) {
    const SaleCase &c = GetParam();
    addTax(QStringLiteral("VAT5"), 5);
    const int a = addProduct(QStringLiteral("A"), 0, 9);
    const int b = addProduct(QStringLiteral("B"), 0, 4);
    opening(a, Loc1, 100, 9);
    opening(b, Loc1, 100, 4);
    QList<Line> lines = c.lines;
    // The product keys exist only once addProduct has run, which is after the cases were built.
    for (Line &l : lines) l.prod = l.prod == 0 ? a : b;
    if (c.fromDeliveryOrder) {
        const int dokey = post(Doc{32, 0, QDate(2026, 1, 25), {Line{a, 10, 30}}});
        for (Line &l : lines) {
            l.doKey = dokey;
            l.doLine = 1;
        }
    }
    Doc d{1, 0, QDate(2026, 2, 3), lines};
    d.discPer = c.discPer;
    d.discAmount = c.discAmount;
    d.taxAmount = c.taxAmount;
    d.taxInclusive = c.taxInclusive;
    d.received = c.received;
    d.pmId = c.pmId;
    d.status = c.cancelled ? QStringLiteral("C") : QStringLiteral("A");
    const int key = post(d);
    // The charge is written straight to the tables after the first posting. The repost brings it
    // into the ledger before the first snapshot; without it the two snapshots would differ by the
    // charge.
    if (c.charge) {
        exec(QStringLiteral(
                 "INSERT INTO I_INVACC (INVKEY, SLKEY, CHARGEKEY, AMOUNT, QUANTITY, PRICE, NARRATION, "
                 "TAX_CODE) VALUES (:K, 1, 5, 20, 1, 20, 'Service', 'VAT5')"),
             {{QStringLiteral("K"), key}});
        exec(QStringLiteral("UPDATE I_INVMAS SET CHARGEAMOUNT = 20 WHERE INVKEY = :K"),
             {{QStringLiteral("K"), key}});
        repost(1, key);
    }
    const Posted stored = snapshot(key);
    // A cancelled invoice need not have voucher lines, so nothing is required or deleted for it;
    // its snapshots are still compared.
    if (!c.cancelled) {
        // Keeps the comparison from passing on two empty vouchers.
        ASSERT_FALSE(stored.lines.isEmpty()) << c.name;
        // The posting rebuilds the voucher's lines itself.
        exec(QStringLiteral(
                 "DELETE FROM TRANDET WHERE TRAN_CODE = 1 AND TRAN_NO = (SELECT H.TRAN_NO FROM TRANHEAD H "
                 "JOIN I_INVMAS M ON M.INVNO = H.VOUCHER_NO AND H.TRAN_CODE = 1 WHERE M.INVKEY = :K)"),
             {{QStringLiteral("K"), key}});
    }
    // The old voucher lines are gone by now, so those in the second snapshot come from this call.
    // Stock rows and costs were left in place, and must come out neither doubled nor changed.
    repost(1, key);
    const Posted again = snapshot(key);
    expectSame(again.lines, stored.lines, "voucher lines");
    expectSame(again.stock, stored.stock, "stock rows");
    expectSame(again.costs, stored.costs, "line costs");
}

// A changed price or discount needs its header totals worked out again. With charges: 4 x 25 less
// 10 is 90, plus 3 x 8 and the charge of 20 makes 134; 10 % of it is 13.4, and the tax is 5 % of
// the 110 taxed less that 10 %, 4.95. Tax inclusive: 2 x 52.5 is 105, less 5 % is 99.75, which
// holds 4.75 of tax on 95.
INSTANTIATE_TEST_SUITE_P(
    Cases, SalesPostingTest,
    // Headers carry the totals the invoice rules give them, so that each voucher balances.
    ::testing::Values(
        SaleCase{"boxes with tax", {Line{0, 2, 120, Loc1, Dozen, 0, QStringLiteral("VAT5")}}, 0, 0, 12},
        SaleCase{"discounts charges and tax",
                 {Line{0, 4, 25, Loc1, Pcs, 10, QStringLiteral("VAT5")}, Line{1, 3, 8, Loc1, Pcs, 0, {}}},
                 10,
                 13.4,
                 4.95,
                 QStringLiteral("N"),
                 0,
                 0,
                 true},
        SaleCase{"tax inclusive with a document discount",
                 {Line{0, 2, 52.5, Loc1, Pcs, 0, QStringLiteral("VAT5")}},
                 5,
                 5.25,
                 4.75,
                 QStringLiteral("Y")},
        SaleCase{"cash received", {Line{0, 1, 100, Loc1}}, 0, 0, 0, QStringLiteral("N"), 50, 7},
        SaleCase{"advance payment", {Line{0, 1, 105, Loc1}}, 0, 0, 0, QStringLiteral("N"), 105, 1},
        SaleCase{"cancelled", {Line{0, 1, 100, Loc1}}, 0, 0, 0, QStringLiteral("N"), 0, 0, false, true},
        SaleCase{"from a delivery order",
                 {Line{0, 4, 30, Loc1}},
                 0,
                 0,
                 0,
                 QStringLiteral("N"),
                 0,
                 0,
                 false,
                 false,
                 true}),
    [](const ::testing::TestParamInfo<SaleCase> &i) {
        // GoogleTest takes only letters, digits and underscores in a case name, so "cash received"
        // becomes "cash_received". The names must stay distinct after this.
        std::string s = i.param.name;
        for (char &ch : s)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return s;
    });

// The figures of the telling example: two boxes of twelve at 120 a box, a cost of 9 a piece, 5 % tax.
TEST_F(IvModuleTest, SalesPostingOfTwoBoxes) {
    addTax(QStringLiteral("VAT5"), 5);
    const int a = addProduct(QStringLiteral("A"), 0, 9);
    opening(a, Loc1, 100, 9);
    Doc d{1, 0, QDate(2026, 2, 3), {Line{a, 2, 120, Loc1, Dozen, 0, QStringLiteral("VAT5")}}};
    d.taxAmount = 12;
    const int key = post(d);
    // The figures below are read after a second posting, so they also show that nothing was added
    // twice.
    repost(1, key);
    // Stock is kept in pieces and a sale takes it out: 2 boxes x 12, negative.
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("SELECT QUANTITY FROM I_TRANSPROD WHERE TRAN_CODE = 1 AND TRAN_NO = :K"),
            {{QStringLiteral("K"), key}}),
        -24);
    // The price per piece, 120 / 12.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT PRICE FROM I_TRANSPROD WHERE TRAN_CODE = 1 AND TRAN_NO = :K"),
                         {{QStringLiteral("K"), key}}),
                     10);
    // Credits are negative and debits positive: sales 2 x 120, cost 24 x 9 = 216 moved out of
    // inventory, and tax 5 % of 240.
    EXPECT_DOUBLE_EQ(voucherLines(1, key, Sales), -240);
    EXPECT_DOUBLE_EQ(voucherLines(1, key, Inventory), -216);
    EXPECT_DOUBLE_EQ(voucherLines(1, key, Cogs), 216);
    EXPECT_DOUBLE_EQ(voucherLines(1, key, QStringLiteral("21040001")), -12);
}
