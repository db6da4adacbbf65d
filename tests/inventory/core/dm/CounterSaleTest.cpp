// The point-of-sale entry: the payment split settles the bill or the sale is not written, the payments are
// posted as the voucher's debits in the sale's transaction, the receipt and the pole display follow only a
// committed save; the hot view's product, the currency converter, and the stock issue posted at cost.
#include "IvModuleFixture.h"

#include "inventory/core/IvSalesDocs.h"

#include "inventory/core/InventoryServices.h"
#include "inventory/core/IvPosDocs.h"
#include "platform/db/Database.h"
#include "shell/core/GlobalVars.h"

#include <QFile>
#include <QTemporaryDir>

using namespace stock;

namespace {

const QString Card = QStringLiteral("12010002");

class CounterSaleTest : public IvModuleTest {
protected:
    void SetUp() override {
        IvModuleTest::SetUp();
        if (HasFatalFailure())
            return;
        {
            DbTransaction tr(db);
            addAccount(tr, Card, QStringLiteral("CARD CLEARING"), false);
            tr.commit();
        }
        // The till's cash account is the settings' CAC_CODE.
        exec(QStringLiteral(
            "INSERT INTO I_PAYTYPEPOS (PAYKEY, PAYDESC, AC_CODE) VALUES (1, 'CASH', '12020001')"));
        exec(QStringLiteral("INSERT INTO I_PAYTYPEPOS (PAYKEY, PAYDESC, AC_CODE) VALUES (2, 'CARD', :A)"),
             {{QStringLiteral("A"), Card}});
        printed.clear();
        InventoryServices.PrintPOSRcpt = [this](int code, int no) { printed << qMakePair(code, no); };
    }
    void TearDown() override {
        InventoryServices.PrintPOSRcpt = nullptr;
        PoleDisplayEnabled = false;
        PoleDisplayPort.clear();
        IvModuleTest::TearDown();
    }
    DataSet &h() { return iv().SalesDocs().cdsInvMas; }
    DataSet &pay() { return iv().PosDocs().cdsInvPos; }
    void addPayment(int payKey, double amount) {
        pay().Append();
        f(pay(), "PAYKEY").SetAsInteger(payKey);
        f(pay(), "AMOUNT").SetAsFloat(amount);
        pay().Post();
    }
    // A new sale of three items: 2 x 10 + 1 x 7.5 + 4 x 2.5 = 37.5
    void newSale() {
        iv().SalesDocs().NewInvoiceDocument(7);
        a = product(QStringLiteral("A")), b = product(QStringLiteral("B")), c = product(QStringLiteral("C"));
        addInvLine(a, 2, Pcs, 10);
        addInvLine(b, 1, Pcs, 7.5);
        addInvLine(c, 4, Pcs, 2.5);
    }
    int product(const QString &code) {
        const int p = addProduct(code + QString::number(nextKey_), 0, 4);
        opening(p, Loc1, 20, 4);
        return p;
    }
    double sales() { return num(QStringLiteral("SELECT COUNT(*) FROM I_INVMAS WHERE TRAN_CODE = 7")); }
    int a = 0, b = 0, c = 0;
    QList<QPair<int, int>> printed;
};

}  // namespace

TEST_F(CounterSaleTest, ASalePaidHalfCashHalfCardPostsOneBalancedVoucherWithTwoPayments) {
    setting(QStringLiteral("POS_PRNONSAVE"), 1);
    newSale();
    EXPECT_EQ(f(h(), "AC_CODE").AsString(), CashCustomer);
    EXPECT_EQ(f(h(), "PTYPEKEY").AsInteger(), 1);
    EXPECT_DOUBLE_EQ(iv().PosDocs().PosBill(), 37.5);
    addPayment(1, 18.75);
    addPayment(2, 18.75);
    const TIvSaveResult r = iv().PosDocs().SavePOS();
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_INVPOS WHERE INVKEY = :K"),
                  {{QStringLiteral("K"), r.key}}),
              2);
    EXPECT_DOUBLE_EQ(voucherLines(7, r.number, CashCustomer), 18.75);
    EXPECT_DOUBLE_EQ(voucherLines(7, r.number, Card), 18.75);
    EXPECT_DOUBLE_EQ(voucherLines(7, r.number, Sales), -37.5);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM TRANHEAD WHERE TRAN_CODE = 7 AND VOUCHER_NO = :N"),
                  {{QStringLiteral("N"), r.number}}),
              1);
    EXPECT_EQ(stockAt(a, Loc1), 18);
    EXPECT_EQ(stockAt(c, Loc1), 16);
    EXPECT_EQ(printed, (QList<QPair<int, int>>{{7, r.number}}));
}

// The payments must settle the bill: short, over, none, or cash tendered short of what it pays, nothing is
// written; cash tendered pays what the other rows leave, on the pay type of the till's cash account.
TEST_F(CounterSaleTest, PaymentsThatDoNotSettleTheBillWriteNothing) {
    struct Case {
        const char *what;
        QList<QPair<int, double>> payments;
        std::optional<double> tendered;
        bool saves;
        const char *message;  // the start of the refusal
    };
    const Case cases[] = {
        {"short by a cent", {{1, 20}, {2, 17.49}}, {}, false, "The payments do not add up to the bill."},
        {"over", {{1, 20}, {2, 18}}, {}, false, "More amount allocated."},
        {"exact", {{1, 37.5}}, {}, true, nullptr},
        {"nothing paid", {}, {}, false, "No payment was taken"},
        {"cash tendered", {}, 40.0, true, nullptr},
        {"cash short of the bill", {}, 37.49, false, "The cash tendered is short of the amount due."},
        {"cash short of what the card leaves", {{2, 17.5}}, 19.99, false, "The cash tendered is short"},
        {"cash for what the card leaves", {{2, 17.5}}, 20.0, true, nullptr},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        const double before = sales();
        newSale();
        for (const auto &[key, amount] : k.payments) addPayment(key, amount);
        const QString refusal = errorOf([&] { iv().PosDocs().SavePOS(std::nullopt, k.tendered); });
        if (!k.saves) {
            EXPECT_TRUE(refusal.startsWith(QLatin1String(k.message))) << refusal.toStdString();
            EXPECT_EQ(sales(), before);
            EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_INVPOS")), 0);
            EXPECT_EQ(stockAt(a, Loc1), 20);
            EXPECT_EQ(h().State(), DataSetState::Insert);
            h().Cancel();
            h().CancelUpdates();
            continue;
        }
        EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        EXPECT_EQ(sales(), before + 1);
        double card = 0;
        for (const auto &[key, amount] : k.payments) card += key == 2 ? amount : 0;
        const int no = f(h(), "INVNO").AsInteger();
        EXPECT_DOUBLE_EQ(voucherLines(7, no, CashCustomer), 37.5 - card);
        EXPECT_DOUBLE_EQ(voucherLines(7, no, Card), card);
        // What was paid is the bill the books take, whatever was handed over.
        EXPECT_DOUBLE_EQ(
            num(QStringLiteral("SELECT PAIDAMOUNT FROM I_INVMAS WHERE TRAN_CODE = 7 AND INVNO = :N"),
                {{QStringLiteral("N"), no}}),
            37.5);
        exec(QStringLiteral("DELETE FROM I_INVPOS"));
        setStatus(7, f(h(), "INVKEY").AsInteger(), QStringLiteral("C"));
    }
    EXPECT_TRUE(printed.isEmpty());  // POS_PRNONSAVE is 0
}

// Goods brought back at the till (a line below nothing): what the card rows do not give back is paid out
// of the cash, whatever was typed as tendered; rows giving back more than the return are refused.
TEST_F(CounterSaleTest, AReturnAtTheTillIsPaidOutOfTheCashForWhatTheCardDoesNotGiveBack) {
    struct Case {
        const char *what;
        QList<QPair<int, double>> payments;
        std::optional<double> tendered;
        double cash;          // the cash row, after the save
        const char *message;  // the start of the refusal; none: saved
    };
    const Case cases[] = {
        {"nothing typed", {}, {}, -12.5, nullptr},
        {"cash tendered", {}, 5.0, -12.5, nullptr},
        {"part to the card", {{2, -10}}, {}, -2.5, nullptr},
        {"all to the card", {{2, -12.5}}, {}, 0, nullptr},
        {"more than the return", {{2, -13}}, {}, 0, "More amount allocated."},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        iv().SalesDocs().NewInvoiceDocument(7);
        const int p = product(QStringLiteral("R"));
        addInvLine(p, -1, Pcs, 10);
        addInvLine(p, -1, Pcs, 2.5);
        ASSERT_DOUBLE_EQ(iv().PosDocs().PosBill(), -12.5);
        for (const auto &[key, amount] : k.payments) addPayment(key, amount);
        const QString refusal = errorOf([&] { iv().PosDocs().SavePOS(std::nullopt, k.tendered); });
        if (k.message) {
            EXPECT_TRUE(refusal.startsWith(QLatin1String(k.message))) << refusal.toStdString();
            h().Cancel();
            h().CancelUpdates();
            continue;
        }
        ASSERT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        const int no = f(h(), "INVNO").AsInteger();
        EXPECT_DOUBLE_EQ(voucherLines(7, no, CashCustomer), k.cash);
        EXPECT_DOUBLE_EQ(voucherLines(7, no, Card), -12.5 - k.cash);
        EXPECT_DOUBLE_EQ(voucherLines(7, no, Sales), 12.5);
        EXPECT_EQ(stockAt(p, Loc1), 22);
    }
}

// The payment details close on an allocation up to the bill; a header discount lowers the bill.
TEST_F(CounterSaleTest, ThePaymentDetailsCloseUpToTheBill) {
    newSale();
    addPayment(1, 37.5);
    EXPECT_TRUE(errorOf([&] { iv().PosDocs().ValidatePOStotals(); }).isEmpty());
    pay().Edit();
    f(pay(), "AMOUNT").SetAsFloat(37.51);
    EXPECT_EQ(errorOf([&] { iv().PosDocs().ValidatePOStotals(); }),
              QStringLiteral("More amount allocated.\rTotal Amount      :37.50\rAllocated Amount  :37.51"));
    f(h(), "DISC_AMOUNT").SetAsFloat(2.5);
    pay().Edit();
    f(pay(), "AMOUNT").SetAsFloat(36);
    EXPECT_TRUE(errorOf([&] {
                    iv().PosDocs().ValidatePOStotals();
                }).startsWith(QLatin1String("More amount allocated.")));
    EXPECT_EQ(errorOf([&] { iv().PosDocs().CheckPosPaymentDelete(); }),
              QStringLiteral("Atleast one payment type should be selected."));
    pay().Edit();
    f(pay(), "AMOUNT").SetAsFloat(20);
    addPayment(2, 15);
    EXPECT_TRUE(errorOf([&] { iv().PosDocs().CheckPosPaymentDelete(); }).isEmpty());
    // A pay type once per sale.
    EXPECT_FALSE(errorOf([&] { addPayment(2, 1); }).isEmpty());
    pay().Cancel();
    // 40 tendered in cash against the 20 the card leaves of 35: PAID 55, change 20; the paid amount stored is
    // the bill.
    const TIvPosSettlement s = iv().PosDocs().PosSettlement(40);
    EXPECT_DOUBLE_EQ(s.bill, 35);
    EXPECT_DOUBLE_EQ(s.cashDue, 20);
    EXPECT_DOUBLE_EQ(s.paid, 55);
    EXPECT_DOUBLE_EQ(s.change, 20);
    const TIvSaveResult r = iv().PosDocs().SavePOS(std::nullopt, 40);
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    EXPECT_DOUBLE_EQ(n(h(), "PAIDAMOUNT"), 35);
    EXPECT_DOUBLE_EQ(voucherLines(7, r.number, QStringLiteral("52040006")), 2.5);
}

// A failed save prints nothing and leaves the display; a saved one greets the next customer.
TEST_F(CounterSaleTest, TheReceiptAndTheGreetingFollowOnlyACommittedSave) {
    setting(QStringLiteral("POS_PRNONSAVE"), 1);
    QTemporaryDir dir;
    PoleDisplayEnabled = true;
    PoleDisplayPort = dir.filePath(QStringLiteral("pole"));
    const auto pole = [&] {
        QFile file(PoleDisplayPort);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    };
    newSale();
    addPayment(1, 37.5);
    iv().PosDocs().ShowOnPole(ivcounter::totalLines(n(h(), "netamount")));
    EXPECT_EQ(pole(), QStringLiteral("Total Amount :      ") + QStringLiteral("         37.500     "));
    DbFaults::failNextExecuteOf(QStringLiteral("PROC_UPDATESTOCK"), 10,
                                QStringLiteral("refused by the test"));
    const TIvSaveResult failed = iv().PosDocs().SavePOS();
    DbFaults::clear();
    EXPECT_FALSE(failed.saved());
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_TRUE(pole().startsWith(QLatin1String("Total Amount :")));
    const TIvSaveResult r = iv().PosDocs().SavePOS();
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    EXPECT_EQ(printed.size(), 1);
    EXPECT_EQ(pole(), ivcounter::kNextCustomer.line1.leftJustified(20) + QString(20, QLatin1Char(' ')));
    // A display that cannot be written is a warning; the sale stands.
    PoleDisplayPort = dir.filePath(QStringLiteral("missing/pole"));
    shown.clear();
    iv().PosDocs().ShowOnPole(ivcounter::kWelcome);
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(CounterSaleTest, TheHotViewFindsAProductByAnyCodeWithItsPosPrice) {
    const int p = addProduct(QStringLiteral("HV1"));
    exec(QStringLiteral("UPDATE I_PRODUCT SET PRODDESC = 'Green tea', PRODCODE3 = 'gt-3' WHERE PRODKEY = :P"),
         {{QStringLiteral("P"), p}});
    const int noPrice = addProduct(QStringLiteral("HV2"));
    setPrice(p, 1, 4.25);
    setPrice(noPrice, 2, 9);
    const std::optional<TIvHotViewProduct> byKey = iv().PosDocs().HotViewProduct(p);
    ASSERT_TRUE(byKey.has_value());
    EXPECT_EQ(byKey->description, QStringLiteral("GREEN TEA"));
    EXPECT_DOUBLE_EQ(byKey->price, 4.25);
    for (const char *code : {"hv1", "GT-3", " gt-3 "}) {
        SCOPED_TRACE(code);
        const std::optional<TIvHotViewProduct> found =
            iv().PosDocs().HotViewProduct(QString::fromLatin1(code));
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->prodKey, p);
    }
    EXPECT_FALSE(iv().PosDocs().HotViewProduct(noPrice).has_value());
    EXPECT_FALSE(iv().PosDocs().HotViewProduct(QStringLiteral("HV2")).has_value());
    EXPECT_FALSE(iv().PosDocs().HotViewProduct(QStringLiteral("NONE")).has_value());
    EXPECT_FALSE(iv().PosDocs().HotViewProduct(0).has_value());
}

TEST_F(CounterSaleTest, TheCurrencyConverter) {
    struct Case {
        double amount, fromRate;
        bool fromBase;
        double toRate;
        bool toBase;
        double expected;
    };
    for (const Case &k : {Case{100, 3.5, false, 1, true, 350}, Case{350, 1, true, 3.5, false, 100},
                          Case{12, 1, true, 1, true, 12}, Case{10, 3.5, false, 0.5, false, 70},
                          Case{7, 3.5, false, 3.5, false, 7}}) {
        const std::optional<double> v =
            ivcounter::convertAmount(k.amount, k.fromRate, k.fromBase, k.toRate, k.toBase);
        ASSERT_TRUE(v.has_value());
        EXPECT_NEAR(*v, k.expected, 1e-9);
    }
    EXPECT_FALSE(ivcounter::convertAmount(1, 1, true, 0, false).has_value());
}

// A stock issue takes the issue account, leaves at the average cost of its date and debits each line's
// cost-of-sales account; cancelled, it moves nothing.
TEST_F(CounterSaleTest, AStockIssueLeavesAtAverageCost) {
    const int p = addProduct(QStringLiteral("SI1"), 0, 4);
    opening(p, Loc1, 10, 4);
    post({.code = 2, .date = QDate(2026, 1, 10), .lines = {{.prod = p, .qty = 10, .price = 7}}});  // avg 5.5
    iv().SalesDocs().NewInvoiceDocument(20);
    EXPECT_EQ(f(h(), "AC_CODE").AsString(), Inventory);
    EXPECT_EQ(f(h(), "TRAN_TYPE").AsInteger(), 0);
    iv().SalesDocs().SetIssueNarrationParty(QStringLiteral("CUSTOMER ONE"));
    EXPECT_EQ(f(h(), "NARRATION").AsString(), QStringLiteral("CUSTOMER ONE"));
    EXPECT_EQ(f(h(), "AC_CODE").AsString(), Inventory);
    addInvLine(p, 4, Pcs, 1);
    const TIvSaveResult r = iv().SalesDocs().SaveInvoice();
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    EXPECT_EQ(stockAt(p, Loc1), 16);
    DataSet &l = iv().SalesDocs().cdsInvDet;
    l.First();
    EXPECT_DOUBLE_EQ(n(l, "PRICE"), 5.5);
    EXPECT_DOUBLE_EQ(voucherLines(20, r.number, Inventory), -22);
    EXPECT_DOUBLE_EQ(voucherLines(20, r.number, Cogs), 22);
    const TIvSaveResult c = iv().SalesDocs().CancelInvoice();
    ASSERT_TRUE(c.saved()) << c.message.toStdString();
    EXPECT_EQ(stockAt(p, Loc1), 20);
}

// A line issued in dozens, on a stock issue or a job card, is priced at the dozen's cost after posting, as
// it was entered, and its value is what the ledger takes.
TEST_F(CounterSaleTest, AnIssueInABiggerUnitKeepsItsUnitsPrice) {
    const int p = addProduct(QStringLiteral("SI2"), 0, 2);
    opening(p, Loc1, 60, 2);
    struct Case {
        int code;
        std::function<void()> open;
        std::function<TIvSaveResult()> save;
    };
    const Case cases[] = {
        {20, [this] { iv().SalesDocs().NewInvoiceDocument(20); },
         [this] { return iv().SalesDocs().SaveInvoice(); }},
        {24, [this] { iv().SalesDocs().NewJobCard(); }, [this] { return iv().SalesDocs().SaveJobCard(); }}};
    double left = 60;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        c.open();
        addInvLine(p, 2, Dozen, 24);
        const TIvSaveResult r = c.save();
        ASSERT_TRUE(r.saved()) << r.message.toStdString();
        left -= 24;
        EXPECT_EQ(stockAt(p, Loc1), left);
        DataSet &l = iv().SalesDocs().cdsInvDet;
        l.First();
        EXPECT_DOUBLE_EQ(n(l, "COST"), 2);
        EXPECT_DOUBLE_EQ(n(l, "PRICE"), 24);
        EXPECT_DOUBLE_EQ(voucherLines(c.code, r.number, Cogs), 48);
    }
}
