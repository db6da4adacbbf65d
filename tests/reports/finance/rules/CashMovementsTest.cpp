// The cash that moved in one voucher, the rule every cash report reads: vouchers of the shapes the
// program posts (a payroll paid from the bank and the cash, a transfer with charges, cash and till sales
// with their cost of sales, a receipt with a discount), each worked out by hand.
#include "reports/finance/rules/CashFlowData.h"

#include <gtest/gtest.h>

namespace {

const QString kCash = QStringLiteral("CASH"), kBank = QStringLiteral("BANK"),
              kBank2 = QStringLiteral("BANK2");

// "cash contra dept amount" per movement, in the rule's order.
QStringList movements(const QList<CashVoucherEntry> &entries) {
    QStringList out;
    for (const CashMovement &m : CashMovementsOf(
             entries, [](const QString &ac) { return ac.startsWith("CASH") || ac.startsWith("BANK"); }))
        out << QStringLiteral("%1 %2 %3 %4").arg(m.cashAc, m.contraAc, m.contraDept, m.amount.toString());
    return out;
}

CashVoucherEntry e(const char *ac, double amount, const char *dept = "") {
    return {QString::fromLatin1(ac), QString::fromLatin1(dept), Currency::fromDouble(amount)};
}

struct Case {
    const char *name;
    QList<CashVoucherEntry> entries;
    QStringList expected;
};

}  // namespace

TEST(CashMovementsTest, EachVoucherShapeMovesOnlyTheCashThatMoved) {
    const QList<Case> cases = {
        // Salaries of two departments paid 700 from the bank and 300 in cash: each payment against the
        // salaries, by department in proportion; no transfer between the bank and the cash.
        {"payroll from two accounts",
         {e("BANK", -700), e("CASH", -300), e("SALARY", 600, "ADM"), e("SALARY", 400, "MKT")},
         {"BANK SALARY ADM -420", "BANK SALARY MKT -280", "CASH SALARY ADM -180", "CASH SALARY MKT -120"}},
        // Three employees' pay, two from the bank, one in cash: each paid wholly by its own account.
        {"pay from the bank and in cash",
         {e("BANK", -700), e("CASH", -300), e("EMP1", 500), e("EMP2", 300), e("EMP3", 200)},
         {"BANK EMP1  -500", "BANK EMP3  -200", "CASH EMP2  -300"}},
        // 510 leaves bank A: 10 for the charges, 500 to bank B.
        {"transfer with charges",
         {e("BANK", -510), e("BANK2", 500), e("CHARGES", 10)},
         {"BANK2 BANK  500", "BANK CHARGES  -10", "BANK BANK2  -500"}},
        // A cash invoice: the cost of sales against the inventory moved no cash.
        {"cash invoice",
         {e("CASH", 115), e("INVENTORY", -60), e("COGS", 60, "ADM"), e("SALES", -100, "ADM"), e("VAT", -15)},
         {"CASH SALES ADM 100", "CASH VAT  15"}},
        // Sold at cost: the cost pairs with the inventory line beside it, not with the sale.
        {"sold at cost",
         {e("CASH", 60), e("INVENTORY", -60), e("COGS", 60), e("SALES", -60)},
         {"CASH SALES  60"}},
        // Two products of one inventory account and two cost accounts: no exact pair, but the costs
        // together balance the inventory.
        {"costs of two accounts",
         {e("CASH", 100), e("INVENTORY", -50), e("COGS1", 30), e("COGS2", 20), e("SALES", -100)},
         {"CASH SALES  100"}},
        // A till bill paid part in cash, part by card: both against the sale and its tax, in proportion.
        {"till bill in cash and by card",
         {e("INVENTORY", -30), e("COGS", 30), e("SALES", -80), e("VAT", -20), e("CASH", 60), e("BANK", 40)},
         {"CASH SALES  48", "CASH VAT  12", "BANK SALES  32", "BANK VAT  8"}},
        // 90 received for a bill of 100, 10 allowed as discount: 90 came in from the customer.
        {"receipt with a discount",
         {e("BANK", 90), e("SALESDISC", 10), e("CUSTOMER", -100)},
         {"BANK CUSTOMER  90"}},
        // One journal receiving from a customer and paying a supplier of the same amount.
        {"receipt and payment in one journal",
         {e("CASH", 100), e("CUSTOMER", -100), e("BANK", -100), e("SUPPLIER", 100)},
         {"CASH CUSTOMER  100", "BANK SUPPLIER  -100"}},
        // Two lines of one cash account that cancel out moved nothing.
        {"cash in and out again", {e("CASH", 50), e("CASH", -50), e("SALES", -20), e("EXPENSE", 20)}, {}},
        // A purchase paid in cash, its freight billed by another party: the cash paid the goods alone.
        {"cash purchase with freight owed",
         {e("CASH", -100), e("INVENTORY", 110), e("FREIGHT", -10)},
         {"CASH INVENTORY  -100"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(movements(c.entries), c.expected) << c.name;
        // Each cash account's movements add up to its net in the voucher.
        QHash<QString, Currency> net, moved;
        for (const CashVoucherEntry &x : c.entries)
            if (x.acCode.startsWith("CASH") || x.acCode.startsWith("BANK"))
                net[x.acCode] += x.amount;
        for (const CashMovement &m : CashMovementsOf(
                 c.entries, [](const QString &ac) { return ac.startsWith("CASH") || ac.startsWith("BANK"); }))
            moved[m.cashAc] += m.amount;
        for (auto it = net.cbegin(); it != net.cend(); ++it)
            EXPECT_EQ(moved.value(it.key()), it.value()) << c.name << " " << it.key().toStdString();
    }
}

// Shares in proportion are whole units of the currency's fourth decimal and add up exactly.
TEST(CashMovementsTest, ProportionalSharesAddUpToTheCent) {
    const QList<CashVoucherEntry> entries = {e("CASH", 100), e("SALES", -100, "A"), e("SALES", -100, "B"),
                                             e("SALES", -100, "C"), e("EXPENSE", 200)};
    const QList<CashMovement> m =
        CashMovementsOf(entries, [](const QString &ac) { return ac == QLatin1String("CASH"); });
    ASSERT_EQ(m.size(), 3);
    Currency sum;
    for (const CashMovement &x : m) sum += x.amount;
    EXPECT_EQ(sum, Currency(100));
    EXPECT_EQ(m[0].amount, Currency::fromDouble(33.3334));
    EXPECT_EQ(m[1].amount, Currency::fromDouble(33.3333));
}
