// The yearly budget's shares: equal, rounded once, nothing for an amount not above zero.

#include "accounts/core/BudgetSpread.h"

#include <gtest/gtest.h>

TEST(BudgetSharesTest, EqualSharesRoundedOnceToFourDecimals) {
    const struct {
        Currency yearly;
        int periods;
        Currency share;
    } cases[] = {
        {Currency(1000), 12, Currency::fromScaled(833333)},  // 83.3333, the remainder not spread
        {Currency(1200), 12, Currency(100)},
        {Currency::fromScaled(20001), 4, Currency::fromScaled(5000)},  // 0.500025 -> 0.5000
        {Currency(1000), 13, Currency::fromScaled(769231)},            // a thirteenth period
        {Currency(0), 12, Currency(0)},
        {Currency(-500), 12, Currency(0)},
    };
    for (const auto &c : cases) {
        const QList<Currency> shares = BudgetShares(c.yearly, c.periods);
        ASSERT_EQ(shares.size(), c.periods) << c.yearly.toString().toStdString();
        for (Currency s : shares) EXPECT_EQ(s, c.share) << c.yearly.toString().toStdString();
    }
    EXPECT_TRUE(BudgetShares(Currency(1000), 0).isEmpty());
}
