// The ledger lines of an invoice saved through the module in the base currency's two decimals, worked out
// by hand for a weighed line through the invoice's life (edited, cancelled, active again, re-costed by a
// purchase dated before it); in a second currency, each line's base amount rounded and the voucher balanced.
#include "IvModuleFixture.h"

#include "inventory/core/IvSalesDocs.h"
#include "platform/db/Database.h"

using namespace stock;

namespace {

const QString kTax = QStringLiteral("21040001");

class LedgerDecimalsTest : public IvModuleTest {
protected:
    void SetUp() override {
        IvModuleTest::SetUp();
        exec(QStringLiteral("UPDATE CURRENCY SET CONV_FACTOR = 4 WHERE CURRENCY_CODE = 'USD'"));
        addTax(QStringLiteral("VAT10"), 10);
        prod = addProduct(QStringLiteral("TEA"), 0, 1.2);
        opening(prod, Loc1, 100, 1.2);
        rounding = scalar(QStringLiteral("SELECT FIRST 1 ROUNDING_DIFF_ACCODE FROM DEFA_AC")).toString();
    }
    DataSet &h() { return iv().SalesDocs().cdsInvMas; }
    DataSet &l() { return iv().SalesDocs().cdsInvDet; }
    // The invoice of one line of tea, 1.23456 at 2.12345 with its 10 % tax, dated 10 February.
    TIvSaveResult weighedInvoice(const QString &currency = QString()) {
        newInvoice();
        f(h(), "INVDATE").SetAsDateTime(QDateTime(QDate(2026, 2, 10), QTime(0, 0)));
        if (!currency.isEmpty())
            f(h(), "CURRENCY_CODE").SetAsString(currency);
        addInvLine(prod, 1.23456, Pcs, 2.12345, 0, QStringLiteral("VAT10"));
        return save(iv().SalesDocs().famInv);
    }
    // The voucher's lines of an account, debit positive: in the base currency, or in the document's.
    double posted(int number, const QString &ac, bool fc = false) {
        return num(QStringLiteral("SELECT COALESCE(SUM(IIF(D.DR_CR = 'D', 1, -1) * D.%1), 0) FROM TRANDET D "
                                  "JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO "
                                  "WHERE H.TRAN_CODE = 1 AND H.VOUCHER_NO = :N AND D.AC_CODE = :A")
                       .arg(fc ? QStringLiteral("FC_AMOUNT") : QStringLiteral("AMOUNT")),
                   {{QStringLiteral("N"), number}, {QStringLiteral("A"), ac}});
    }
    // The voucher's header, the customer's debit, in either currency.
    double header(int number, bool fc = false) {
        return num(QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM TRANHEAD WHERE TRAN_CODE = 1 AND "
                                  "VOUCHER_NO = :N AND TRAN_STATUS IS DISTINCT FROM 'C'")
                       .arg(fc ? QStringLiteral("FC_AMOUNT") : QStringLiteral("AMOUNT")),
                   {{QStringLiteral("N"), number}});
    }
    struct Figures {
        double customer, sales, tax, inventory, cogs, rounding;
    };
    void expectPosted(int number, const Figures &x, bool fc = false) {
        EXPECT_NEAR(header(number, fc), x.customer, 1e-9);
        EXPECT_NEAR(posted(number, Sales, fc), -x.sales, 1e-9);
        EXPECT_NEAR(posted(number, kTax, fc), -x.tax, 1e-9);
        EXPECT_NEAR(posted(number, Inventory, fc), -x.inventory, 1e-9);
        EXPECT_NEAR(posted(number, Cogs, fc), x.cogs, 1e-9);
        EXPECT_NEAR(posted(number, rounding, fc), x.rounding, 1e-9);
    }
    // The stored balance of the year, as the trial balance takes it.
    double stored(const QString &ac) {
        return num(QStringLiteral("SELECT COALESCE(SUM(OP_AMOUNT + CUR_AMOUNT), 0) FROM ACBALANCE WHERE "
                                  "FIN_YR_CODE = 1 AND AC_CODE = :A"),
                   {{QStringLiteral("A"), ac}});
    }
    int prod = 0;
    QString rounding;
};

}  // namespace

TEST_F(LedgerDecimalsTest, AWeighedLineThroughTheInvoicesLife) {
    // 1.23456 x 2.12345 = 2.621526432, the sale 2.62; its tax 0.2621526432, 0.26; the customer 2.88; the
    // tea at its cost, 1.23456 x 1.2 = 1.481472, 1.48: nothing is left for the rounding account.
    const TIvSaveResult r = weighedInvoice();
    ASSERT_TRUE(r.saved());
    expectPosted(r.number, {2.88, 2.62, 0.26, 1.48, 1.48, 0});
    expectPosted(r.number, {2.88, 2.62, 0.26, 1.48, 1.48, 0}, true);
    EXPECT_NEAR(stored(Sales), -2.62, 1e-9);
    EXPECT_NEAR(stored(Customer), 2.88, 1e-9);
    EXPECT_NEAR(num(QStringLiteral("SELECT BAL_AMOUNT FROM UNALLOC U JOIN TRANHEAD H ON H.TRAN_CODE = "
                                   "U.TRAN_CODE AND H.TRAN_NO = U.TRAN_NO WHERE H.TRAN_CODE = 1 AND "
                                   "H.VOUCHER_NO = :N"),
                    {{QStringLiteral("N"), r.number}}),
                2.88, 1e-9);
    // The stock keeps the cost in full.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT COST FROM I_INVDET WHERE INVKEY = :K"), {{"K", r.key}}), 1.2);

    // Edited to 2.46912: 5.243052864, 5.24; tax 0.5243052864, 0.52; 5.76; the cost 2.962944, 2.96.
    h().Edit();
    l().First();
    l().Edit();
    f(l(), "QUANTITY").SetAsFloat(2.46912);
    l().Post();
    ASSERT_TRUE(iv().SalesDocs().SaveInvoice().saved());
    const Figures edited{5.76, 5.24, 0.52, 2.96, 2.96, 0};
    expectPosted(r.number, edited);

    // Cancelled, the voucher is out of the ledger and the balances; active again, it posts as before.
    ASSERT_TRUE(iv().SalesDocs().CancelInvoice().saved());
    EXPECT_NEAR(stored(Sales), 0, 1e-9);
    EXPECT_NEAR(stored(Customer), 0, 1e-9);
    setStatus(1, r.key, QStringLiteral("A"));
    exec(QStringLiteral("UPDATE TRANHEAD SET TRAN_STATUS = 'A' WHERE TRAN_CODE = 1 AND VOUCHER_NO = :N"),
         {{QStringLiteral("N"), r.number}});
    repost(1, r.key);
    expectPosted(r.number, edited);
    EXPECT_NEAR(stored(Sales), -5.24, 1e-9);

    // A purchase of 100 at 1.3 dated before the invoice blends its cost to 1.25: the invoice is re-costed,
    // 2.46912 x 1.25 = 3.0864, its cost lines 3.09; the stock's cost is kept in full.
    post({.code = 2, .date = QDate(2026, 2, 5), .lines = {{.prod = prod, .qty = 100, .price = 1.3}}});
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT COST FROM I_INVDET WHERE INVKEY = :K"), {{"K", r.key}}),
                     1.25);
    expectPosted(r.number, {5.76, 5.24, 0.52, 3.09, 3.09, 0});
    EXPECT_NEAR(stored(Cogs), 3.09, 1e-9);
}

TEST_F(LedgerDecimalsTest, AForeignInvoiceOfSeveralLinesTakesEachBaseAmountRoundedAndBalances) {
    // Dollars of three decimals at 0.5: a line of 1.015 and one of 1.010 (two tax codes, so two postings to
    // the sales account), the invoice 2.025 dollars in its own decimals. In the base currency's two: the
    // header 1.0125, 1.01; the postings 0.5075 and 0.505, 0.51 each, 1.02 on the sales line; the cent they
    // leave is debited to the rounding account without a dollar amount. The tea at its cost, 2 x 1.2 =
    // 2.40, 4.80 dollars.
    exec(QStringLiteral("UPDATE CURRENCY SET CONV_FACTOR = 0.5, DECIMALS = 3 WHERE CURRENCY_CODE = 'USD'"));
    addTax(QStringLiteral("ZEROA"), 0);
    addTax(QStringLiteral("ZEROB"), 0);
    newInvoice();
    f(h(), "INVDATE").SetAsDateTime(QDateTime(QDate(2026, 2, 10), QTime(0, 0)));
    f(h(), "CURRENCY_CODE").SetAsString(QStringLiteral("USD"));
    ASSERT_DOUBLE_EQ(n(h(), "CONV_RATE"), 0.5);
    addInvLine(prod, 1, Pcs, 1.015, 0, QStringLiteral("ZEROA"));
    addInvLine(prod, 1, Pcs, 1.01, 0, QStringLiteral("ZEROB"));
    const TIvSaveResult r = save(iv().SalesDocs().famInv);
    ASSERT_TRUE(r.saved());
    expectPosted(r.number, {1.01, 1.02, 0, 2.40, 2.40, 0.01});
    expectPosted(r.number, {2.025, 2.025, 0, 4.80, 4.80, 0}, true);
    // The open item in both currencies, the stored balances and the ledger agree to the cent.
    for (const auto &[column, figure] : {std::pair{"AMOUNT", 1.01}, std::pair{"FC_AMOUNT", 2.025},
                                         std::pair{"BAL_AMOUNT", 1.01}, std::pair{"BAL_FC_AMOUNT", 2.025}})
        EXPECT_NEAR(
            num(QStringLiteral("SELECT U.%1 FROM UNALLOC U JOIN TRANHEAD H ON H.TRAN_CODE = U.TRAN_CODE "
                               "AND H.TRAN_NO = U.TRAN_NO WHERE H.TRAN_CODE = 1 AND H.VOUCHER_NO = :N")
                    .arg(QLatin1String(column)),
                {{QStringLiteral("N"), r.number}}),
            figure, 1e-9)
            << column;
    for (const QString &ac : {Customer, Sales, rounding, Inventory, Cogs})
        EXPECT_NEAR(
            num(QStringLiteral("SELECT COALESCE(SUM(NET_AMOUNT), 0) FROM VI_LEDGER WHERE TRAN_CODE = 1 "
                               "AND VOUCHER_NO = :N AND AC_CODE = :A"),
                {{QStringLiteral("N"), r.number}, {QStringLiteral("A"), ac}}),
            stored(ac), 1e-9)
            << ac.toStdString();
    EXPECT_NEAR(
        num(QStringLiteral("SELECT SUM(NET_AMOUNT) FROM VI_LEDGER WHERE TRAN_CODE = 1 AND VOUCHER_NO = "
                           ":N"),
            {{QStringLiteral("N"), r.number}}),
        0, 1e-9);

    // Saved again with the second line at 1.02 (0.51): 2.035 dollars, 1.0175, 1.02; the lines 1.02, nothing
    // is left, and the rounding line of the first save is gone.
    h().Edit();
    l().Last();
    l().Edit();
    f(l(), "PRICE").SetAsFloat(1.02);
    l().Post();
    ASSERT_TRUE(iv().SalesDocs().SaveInvoice().saved());
    expectPosted(r.number, {1.02, 1.02, 0, 2.40, 2.40, 0});
    EXPECT_NEAR(stored(rounding), 0, 1e-9);
}
