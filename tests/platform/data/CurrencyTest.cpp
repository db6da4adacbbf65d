/*
 * Checks a fixed-point money value held as a 64-bit count of ten-thousandths: how doubles,
 * products, quotients and text are brought to four decimals, and which input is refused. Comparing
 * the scaled integer lets an error of a single ten-thousandth show.
 */
#include "platform/data/Currency.h"

#include <gtest/gtest.h>

#include <limits>

// Multiplying by 10000 in double arithmetic can push a near-tie onto the half, so the expected
// values follow the exact binary value of each input.
TEST(Currency, FromDoubleRoundsHalfToEvenOnTheBinaryValue) {
    struct Case {
        double in;
        std::int64_t scaled;
    } cases[] = {
        {1.23456, 12346}, {0.03125, 312},  // exactly 312.5 ten-thousandths: the even neighbour
        {0.09375, 938},                    // exactly 937.5
        {-0.03125, -312}, {5e-05, 1},      // the double lies just above the half
        {0.00015, 1},                      // and this one just below
        {-0.00025, -3},   {1234.5678, 12345678},
        {0, 0},           {-0.00004, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(Currency::fromDouble(c.in).scaled(), c.scaled) << c.in;
}

TEST(Currency, ArithmeticRoundsToFourDecimals) {
    const Currency a = Currency::fromScaled(15);                // 0.0015
    const Currency half = Currency::fromScaled(5000);           // 0.5
    // 15 * 5000 = 75000, over 10000 is 7.5, which goes up to 8; the next line's 12.5 goes down to
    // 12.
    EXPECT_EQ((a * half).scaled(), 8);                          // 0.00075 -> tie -> 0.0008 (even)
    EXPECT_EQ((Currency::fromScaled(25) * half).scaled(), 12);  // 0.00125 -> 0.0012
    EXPECT_EQ((Currency(10) / Currency(3)).scaled(), 33333);
    EXPECT_EQ((Currency(2) / Currency(3)).scaled(), 6667);
    EXPECT_EQ((Currency(1) + Currency::fromScaled(1)).toString(), QStringLiteral("1.0001"));
    EXPECT_THROW(Currency(1) / Currency(), std::domain_error);
    EXPECT_THROW(Currency::fromScaled(std::numeric_limits<std::int64_t>::max()) + Currency::fromScaled(1),
                 std::overflow_error);
    EXPECT_THROW(Currency::fromDouble(1e300), std::overflow_error);
}

// Ties are decided on the decimal digits: "0.00015" is exactly 1.5 ten-thousandths and gives 2,
// while the same number as a double gives 1. Parsing through fromDouble would break this.
TEST(Currency, TextRoundTrip) {
    struct Case {
        const char *text;
        bool ok;
        std::int64_t scaled;
    } cases[] = {
        {"12.5", true, 125000}, {"-0.0001", true, -1}, {"1,234.50", true, 12345000},
        {"0.00005", true, 0},   {"0.00015", true, 2},  {"0.000151", true, 2},
        {"3", true, 30000},     {"", false, 0},        {"abc", false, 0},
        {"1.2.3", false, 0},    {"-", false, 0},
    };
    for (const Case &c : cases) {
        Currency v;
        EXPECT_EQ(Currency::tryParse(QString::fromLatin1(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v.scaled(), c.scaled) << c.text;
        }
    }
    EXPECT_EQ(Currency::fromScaled(-123450).toString(), QStringLiteral("-12.345"));
    EXPECT_EQ(Currency(7).toString(), QStringLiteral("7"));
}
