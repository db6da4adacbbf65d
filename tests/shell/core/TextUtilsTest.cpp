/*
 * Checks the free text, wildcard, password and month functions against fixed inputs, with no
 * database or window. The tests share no state and can run in any order. Where a function answers
 * through a reference argument, the variable often holds an older value first, so that a result
 * left unwritten shows up. Table-driven cases print their input when they fail.
 */
#include "shell/core/TextUtils.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(TextUtils, CaseAndCaptions) {
    struct Case {
        const char *in, *proper;
    };
    const Case cases[] = {
        {"SALES INVOICE", "Sales Invoice"},
        {"mcDONALD's", "mcdonald'S"},  // first character kept; S follows an apostrophe
        {"", ""},
        {"a", "a"},
        {"x-ray tube", "x-Ray Tube"},
        {"AC\u00C9DE", "Ac\u00C9De"},  // a non-ASCII letter keeps its case and counts as "other"
    };
    // The narrow literals are decoded as UTF-8; read as Latin-1, the accented letter would become
    // two characters.
    for (const Case &c : cases)
        EXPECT_EQ(ProperCase(QString::fromUtf8(c.in)), QString::fromUtf8(c.proper)) << c.in;

    // Underscores become blanks and each word is proper-cased, while the two short names without
    // an underscore stay in capitals.
    EXPECT_EQ(FieldNameToCaption(QStringLiteral("AC_CODE")), QLatin1String("Ac Code"));
    EXPECT_EQ(FieldNameToCaption(QStringLiteral("QTY")), QLatin1String("QTY"));
    EXPECT_EQ(FieldNameToCaption(QStringLiteral("TAX")), QLatin1String("TAX"));
    EXPECT_EQ(FieldNameToCaption(QStringLiteral("A_B")), QLatin1String("A B"));
}

TEST(TextUtils, StrippingAndIdentifiers) {
    EXPECT_EQ(StripSymbols(QStringLiteral("A-B*C/D+E,F'G(H)I[J]K=L>M<N #1")),
              QLatin1String("ABCDEFGHIJKLMN #1"));
    // The # goes here as well, although StripSymbols above keeps it along with the blanks.
    EXPECT_EQ(StripSymbolsAndBlanks(QStringLiteral("Prod Code #1 (Main)")), QLatin1String("ProdCode1Main"));
    // Tab, line ends and the accented letter are dropped, but 0x7f stays.
    EXPECT_EQ(RemoveNonPrintable(QStringLiteral("a\tb\r\nc\u00e9d~\x7f")), QStringLiteral("abcd~\x7f"));
    // Blanks turn into underscores and digits vanish, so the last underscore comes from the blank
    // before the 2. Digits alone leave nothing.
    EXPECT_EQ(MakeIdentifier(QStringLiteral("john smith 2")), QLatin1String("john_smith_"));
    EXPECT_EQ(MakeIdentifier(QStringLiteral("12345")), QString());
}

TEST(TextUtils, TextBetween) {
    struct Case {
        const char *text, *result;
    };
    // The result runs from the first opening mark to the first closing one after it, without
    // nesting: x[a[b]c] gives a[b. If either mark is missing or they stand in the wrong order, it
    // is empty.
    const Case cases[] = {{"a[b]c", "b"}, {"a]b[c", ""}, {"a[bc", ""},
                          {"ab]c", ""},   {"[]", ""},    {"x[a[b]c]", "a[b"}};
    for (const Case &c : cases) {
        QString r = QStringLiteral("stale");
        TextBetween(QLatin1String(c.text), QLatin1Char('['), QLatin1Char(']'), r);
        EXPECT_EQ(r, QLatin1String(c.result)) << c.text;
    }
}

TEST(TextUtils, ReplaceAllText) {
    QString r;
    EXPECT_TRUE(ReplaceAllText(QStringLiteral("+ProdCode+ / +ProdCode+"), QStringLiteral("+ProdCode+"),
                               QStringLiteral("P-1"), r));
    EXPECT_EQ(r, QLatin1String("P-1 / P-1"));
    // A replacement holding the search text is not searched again: one pass, then done.
    EXPECT_TRUE(ReplaceAllText(QStringLiteral("aXa"), QStringLiteral("a"), QStringLiteral("aa"), r));
    EXPECT_EQ(r, QLatin1String("aaXaa"));
    // The search is case-sensitive, and with no match the result still receives the source text,
    // replacing the aaXaa left from before.
    EXPECT_FALSE(ReplaceAllText(QStringLiteral("abc"), QStringLiteral("B"), QStringLiteral("x"), r));
    EXPECT_EQ(r, QLatin1String("abc"));
    EXPECT_FALSE(ReplaceAllText(QStringLiteral("abc"), QString(), QStringLiteral("x"), r));
}

TEST(TextUtils, DigitsAndLists) {
    EXPECT_TRUE(IsAllDigits(QStringLiteral("0123")));
    // The last entry is an Arabic-Indic digit, which Unicode classes as a digit, so only 0 to 9
    // may count.
    for (const char *no : {"", " ", "12 3", " 12", "12a", "\u0661"})
        EXPECT_FALSE(IsAllDigits(QString::fromUtf8(no))) << no;
    EXPECT_TRUE(IsIntInArray(105, {101, 105}));
    EXPECT_FALSE(IsIntInArray(3, {}));
}

TEST(TextUtils, MatchesWildcard) {
    struct Case {
        const char *text, *mask;
        bool match;
    };
    const Case cases[] = {
        {"", "*", true},
        {"", "?", false},
        {"ABC", "a*", false},
        {"ABC", "A*", true},
        {"ABC", "A?C", true},
        {"ABC", "A?", false},
        {"ABC", "*C", true},
        {"ABC", "*B", false},
        {"ABC", "ABC", true},
        {"ABC", "ABCD", false},
        {"", "", true},
        {"A", "", false},
        {"AXBXC", "A*B*C", true},
        {"AXBXD", "A*B*C", false},
        {"ABC", "**", true},
        {"", "**", true},
        {"Report.rtm", "*.rtm", true},
        {"Report.rtm.bak", "*.rtm", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatchesWildcard(QLatin1String(c.text), QLatin1String(c.mask)), c.match)
            << c.text << " ~ " << c.mask;
    // Long texts (beyond 255 characters) match in full and without exponential back-tracking.
    const QString longText = QString(5000, QLatin1Char('a')) + QLatin1Char('b');
    EXPECT_TRUE(MatchesWildcard(longText, QStringLiteral("*a*a*a*b")));
    // The failing mask is the costly one: trying every placing of the three a's among 5000 would
    // take about 20 billion attempts.
    EXPECT_FALSE(MatchesWildcard(longText, QStringLiteral("*a*a*a*c")));
}

TEST(TextUtils, RandomPasswordHoldsEveryChosenClass) {
    const QString lower = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    const QString upper = lower.toUpper();
    const QString digits = QStringLiteral("0123456789");
    const QString symbols = QStringLiteral("_.");
    QSet<QString> seen;
    // Ten uniform draws from these 64 characters would miss both symbols in about 73% of rounds,
    // so fifty rounds expose a generator that doesn't place each class deliberately.
    for (int round = 0; round < 50; ++round) {
        QString pw;
        RandomPassword(10, pcLower | pcUpper | pcDigits | pcSymbols, pw);
        ASSERT_EQ(pw.size(), 10);
        auto has = [&](const QString &set) {
            return std::any_of(pw.begin(), pw.end(), [&](QChar c) { return set.contains(c); });
        };
        EXPECT_TRUE(has(lower) && has(upper) && has(digits) && has(symbols)) << pw.toStdString();
        for (QChar c : pw) EXPECT_TRUE((lower + upper + digits + symbols).contains(c));
        seen.insert(pw);
    }
    // Tolerates up to four repeats among the fifty passwords.
    EXPECT_GT(seen.size(), 45);

    QString pw;
    RandomPassword(6, pcDigits, pw);
    EXPECT_EQ(pw.size(), 6);
    EXPECT_TRUE(std::all_of(pw.begin(), pw.end(), [&](QChar c) { return (lower + digits).contains(c); }));
    QString kept = QStringLiteral("kept");
    // A zero length or an empty class set leaves the caller's string untouched.
    RandomPassword(0, pcLower, kept);
    RandomPassword(8, 0, kept);
    EXPECT_EQ(kept, QLatin1String("kept"));
}

TEST(TextUtils, MonthArithmetic) {
    EXPECT_EQ(MonthLastDay(2, 2024), 29);
    EXPECT_EQ(MonthLastDay(2, 2023), 28);
    // 1900 divides by 100 but not by 400, so it is no leap year.
    EXPECT_EQ(MonthLastDay(2, 1900), 28);
    EXPECT_EQ(MonthLastDay(12, 2024), 31);
    EXPECT_EQ(LastDayOfMonth(4, 2024), 30);
    EXPECT_EQ(EndOfMonthDate(QDate(2024, 2, 10)), QDate(2024, 2, 29));
    EXPECT_EQ(StartOfMonthDate(QDate(2024, 12, 31)), QDate(2024, 12, 1));

    struct Case {
        int months;
        QDate from, to;
    };
    // The day is kept unless the target month is shorter: 30 November plus 3 months lands in
    // February 2025 and is cut to the 28th.
    const Case cases[] = {
        {1, QDate(2024, 1, 31), QDate(2024, 2, 29)},  {1, QDate(2023, 1, 31), QDate(2023, 2, 28)},
        {0, QDate(2024, 5, 31), QDate(2024, 5, 31)},  {11, QDate(2024, 1, 15), QDate(2024, 12, 15)},
        {12, QDate(2024, 1, 15), QDate(2025, 1, 15)}, {13, QDate(2024, 12, 31), QDate(2026, 1, 31)},
        {3, QDate(2024, 11, 30), QDate(2025, 2, 28)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AddMonthsClamped(c.months, c.from), c.to)
            << c.from.toString().toStdString() << " + " << c.months;

    // Only year and month count, first date minus second: 1 March and 31 January are 30 days apart
    // yet give 3 - 1 = 2. Swapping the dates flips the sign.
    EXPECT_EQ(MonthsBetweenDates(QDate(2024, 3, 1), QDate(2024, 1, 31)), 2);
    EXPECT_EQ(MonthsBetweenDates(QDate(2024, 1, 31), QDate(2024, 3, 1)), -2);
    EXPECT_EQ(MonthsBetweenDates(QDate(2025, 1, 1), QDate(2024, 12, 31)), 1);
}
