/*
 * Checks how amounts are rounded, turned into format texts, looked up by currency and spelled in
 * words, largely through tables of inputs and exact expected results. Rounding, format texts and
 * plain number words need no setup. Tests that depend on a currency or on the company's default
 * decimals run in a fixture that installs an in-memory currency list and sets the default to two.
 * Both are shared by the whole process, so they are set again before each of those tests and the
 * list is withdrawn afterwards. Texts are compared blank for blank, including the double blanks
 * that the word joiners leave.
 */
#include "platform/data/Field.h"
#include "shell/core/Errors.h"
#include "shell/core/NumberFormats.h"

#include <QHash>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

#include <cmath>

namespace {

// The default currency rows of a new company, as the accounts data module's list holds them.
class FixedCurrencyList : public CurrencyListSource {
public:
    bool isOpen() const override { return open_; }
    // Counts its calls, so a test can show that a lookup opened a closed list once and did not
    // open it again later.
    void open() override {
        opens++;
        open_ = true;
    }
    // A code without a row gives nullopt. That sends the callers to their fallbacks: the company's
    // default decimals, empty unit words and a rate of 1.
    std::optional<CurrencyUnits> find(const QString &code) const override {
        // A row holds the decimals, the word before the amount, the word for the fraction, and the
        // rate. AUD and OMR have an empty fraction word, which makes the amount texts print digits
        // such as 06/100 instead.
        static const QHash<QString, CurrencyUnits> rows = {
            {QStringLiteral("AED"), {2, QStringLiteral("AED"), QStringLiteral("FILS"), 1}},
            {QStringLiteral("USD"), {2, QStringLiteral("US $"), QStringLiteral("CENTS"), 3.6725}},
            {QStringLiteral("KWD"), {3, QStringLiteral("KD"), QStringLiteral("FILS"), 12.0}},
            {QStringLiteral("AUD"), {2, QStringLiteral("AUD"), QString(), 2.4}},
            {QStringLiteral("OMR"), {3, QStringLiteral("OMR"), QString(), 9.5}},
        };
        const auto it = rows.find(code);
        return it == rows.end() ? std::nullopt : std::optional<CurrencyUnits>(*it);
    }
    // Starts open so that lookups find the rows at once. It is public because one test closes the
    // list by hand.
    bool open_ = true;
    int opens = 0;
};

class NumberFormats : public ::testing::Test {
protected:
    void SetUp() override {
        SetCurrencyListSource(&list);
        // Several tests change this global, so it is put back to 2 here rather than left at
        // whatever the previous test chose.
        CompanyDefaultDecimals = 2;
    }
    // The source is registered by address and the list dies with the fixture, so the pointer has
    // to be withdrawn before then.
    void TearDown() override { SetCurrencyListSource(nullptr); }
    FixedCurrencyList list;
};

}  // namespace

TEST(RoundN, HalfAwayFromZeroAtEveryScale) {
    struct Case {
        double value;
        int decimals;
        double expected;
    };
    // Negative counts round to the left of the point: 1250 at -2 is 12.5 hundreds and becomes
    // 1300, while 1249 is 12.49 hundreds and becomes 1200. At 12 decimals 1e11 scales to 1e23,
    // more than a 64-bit integer holds, and must still come back unchanged.
    const Case cases[] = {
        {2.345, 2, 2.35},   {-2.345, 2, -2.35}, {0.5, 0, 1},
        {-0.5, 0, -1},      {1.5, 0, 2},        {2.5, 0, 3},
        {-2.5, 0, -3},      {0.49, 0, 0},       {1250, -2, 1300},
        {-1250, -2, -1300}, {1249, -2, 1200},   {1.0049, 2, 1.0},
        {0.125, 2, 0.13},   {-0.125, 2, -0.13}, {12.3456789, 4, 12.3457},
        {1.005, 2, 1.0},  // 1.005 * 100 is just below 100.5 as a double
        {1e11, 12, 1e11},   {-1e11, 0, -1e11},  {99999.9995, 3, 100000.0},
        {5, -1, 10},        {0, 5, 0},          {123.456, 0, 123},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(RoundN(c.value, c.decimals), c.expected) << c.value << " to " << c.decimals;
}

TEST(RoundN, RefusesValuesAndCountsOutOfRange) {
    struct Case {
        double value;
        int decimals;
        const char *message;
    };
    // The values lie just outside the limits: one unit past 1e11 in either direction, and one step
    // past twelve decimals in either direction.
    const Case cases[] = {
        {1e11 + 1, 2, "RoundN: Invalid value"},
        {-1e11 - 1, 0, "RoundN: Invalid value"},
        {1, 13, "RoundN: Value must be in -12..12"},
        {1, -13, "RoundN: Value must be in -12..12"},
    };
    for (const Case &c : cases) {
        try {
            RoundN(c.value, c.decimals);
            // Reached only when the call returns normally. Without it a missing error would pass
            // unnoticed, since the comparison sits in the handler.
            ADD_FAILURE() << "no error for " << c.value << ", " << c.decimals;
        } catch (const ERangeError &e) {
            // Both refusals raise the same type, so the message is what tells a bad value from a
            // bad decimal count.
            EXPECT_EQ(e.message(), QLatin1String(c.message));
        }
    }
    // The limits themselves are accepted, here the largest value together with the lowest count.
    EXPECT_NO_THROW(RoundN(1e11, -12));
}

TEST(FormatTexts, ForEachDecimalCount) {
    struct Row {
        int decimals;
        const char *plain, *bracket, *display, *unsignedFmt;
    };
    // In the two-part formats the part after the semicolon is for negative numbers. With no
    // decimals the display format is empty although the other three have a text, and counts
    // outside 0 to 6 give an empty text everywhere.
    const Row rows[] = {
        {0, "0", "0;(0)", "", "0; 0"},
        {1, "0.0", "0.0;(0.0)", "#,0.0;(#,0.0)", "0.0; 0.0"},
        {2, "0.00", "0.00;(0.00)", "#,0.00;(#,0.00)", "0.00; 0.00"},
        {3, "0.000", "0.000;(0.000)", "#,0.000;(#,0.000)", "0.000; 0.000"},
        {4, "0.0000", "0.0000;(0.0000)", "#,0.0000;(#,0.0000)", "0.0000; 0.0000"},
        {5, "0.00000", "0.00000;(0.00000)", "#,0.00000;(#,0.00000)", "0.00000; 0.00000"},
        {6, "0.000000", "0.000000;(0.000000)", "#,0.000000;(#,0.000000)", "0.000000; 0.000000"},
        {7, "", "", "", ""},
        {-1, "", "", "", ""},
    };
    // A failed EXPECT does not end the loop, so the decimal count is added to the message to tell
    // the rows apart.
    for (const Row &r : rows) {
        EXPECT_EQ(GetDecimalFormat(r.decimals), QLatin1String(r.plain)) << r.decimals;
        EXPECT_EQ(GetBracketFormat(r.decimals), QLatin1String(r.bracket)) << r.decimals;
        EXPECT_EQ(GetAmountDisplayFormat(r.decimals), QLatin1String(r.display)) << r.decimals;
        EXPECT_EQ(GetUnsignedFormat(r.decimals), QLatin1String(r.unsignedFmt)) << r.decimals;
    }
    // a signed balance as its size and side: 5,000 Dr and 200 Cr total 4,800 Dr
    for (const auto &[decimals, value, text] :
         {std::tuple{3, 4800.0, "4,800.000 D"}, std::tuple{3, -200.0, "200.000 C"},
          std::tuple{2, 0.0, "0.00"}, std::tuple{0, -1234.0, "1,234 C"}})
        EXPECT_EQ(FormatFloat(GetSidedFormat(decimals), value), QLatin1String(text)) << value;
    // Seven decimals has no sided format either. In the table above zero carries no letter,
    // because it belongs to neither side.
    EXPECT_EQ(GetSidedFormat(7), QString());
}

TEST(FormatTexts, ReportFormatsByTagAndDecimals) {
    // The first argument selects how a negative amount is shown: 1 puts it in brackets, 2 adds Cr,
    // and 10 marks both sides with D or C. The second is the decimal count. A selector or count
    // without an entry, such as 3 or five decimals, gives an empty text.
    EXPECT_EQ(ReportAmountFormat(1, 2), QLatin1String("#,0.00;(#,0.00)"));
    EXPECT_EQ(ReportAmountFormat(2, 3), QLatin1String("#,0.000;#,0.000 Cr"));
    EXPECT_EQ(ReportAmountFormat(10, 1), QLatin1String("#,0.0 D;#,0.0 C"));
    EXPECT_EQ(ReportAmountFormat(10, 4), QLatin1String("#,0.0000 D;#,0.0000 C"));
    EXPECT_EQ(ReportAmountFormat(1, 5), QString());
    EXPECT_EQ(ReportAmountFormat(3, 2), QString());
    EXPECT_EQ(ReportSignedAmountFormat(2, false), QLatin1String("#,0.00;(#,0.00)"));
    // The flag swaps the two parts, so positive amounts get the brackets and negative ones go
    // without.
    EXPECT_EQ(ReportSignedAmountFormat(2, true), QLatin1String("(#,0.00);#,0.00"));
    EXPECT_EQ(ReportQuantityFormat(4, false), QLatin1String("#,0.0000; #,0.0000"));
    // With the flag set the negative part is left out. Quantities go up to seven decimals, and
    // eight gives an empty text.
    EXPECT_EQ(ReportQuantityFormat(0, true), QLatin1String("#,0"));
    EXPECT_EQ(ReportQuantityFormat(7, true), QLatin1String("#,0.0000000"));
    EXPECT_EQ(ReportQuantityFormat(8, true), QString());
    EXPECT_EQ(ReportPlainQuantityFormat(3, false), QLatin1String("0.000; 0.000"));
    EXPECT_EQ(ReportPlainQuantityFormat(0, true), QLatin1String("0"));
}

TEST_F(NumberFormats, CompanyAndCurrencyFormats) {
    struct Row {
        int defaults;
        const char *plain, *thousands;
    };
    // Defaults of 0 and 5 both end in a bare 0, even when thousands separators are asked for.
    const Row rows[] = {{1, "0.0", "#,0.0;(#,0.0)"},
                        {2, "0.00", "#,0.00;(#,0.00)"},
                        {4, "0.0000", "#,0.0000;(#,0.0000)"},
                        {0, "0", "0"},
                        {5, "0", "0"}};
    for (const Row &r : rows) {
        CompanyDefaultDecimals = r.defaults;
        // Fresh strings for each row, so a call that wrote nothing would show as empty and not as
        // the previous row's format.
        QString plain, thousands;
        GetAmountFormat(false, plain);
        GetAmountFormat(true, thousands);
        EXPECT_EQ(plain, QLatin1String(r.plain)) << r.defaults;
        EXPECT_EQ(thousands, QLatin1String(r.thousands)) << r.defaults;
    }
    CompanyDefaultDecimals = 2;
    // The marker text shows whether the call wrote to its output at all. KWD has three decimals of
    // its own, which win over the company's 2.
    QString f = QStringLiteral("keep");
    GetCurrencyPlainFormat(QStringLiteral("KWD"), f);
    EXPECT_EQ(f, QLatin1String("0.000"));
    CompanyDefaultDecimals = 0;
    f = QStringLiteral("keep");
    GetCurrencyPlainFormat(QStringLiteral("XXX"), f);  // unknown: company default 0, left as passed
    EXPECT_EQ(f, QLatin1String("keep"));
}

TEST_F(NumberFormats, CurrencyLookups) {
    QString prefix = QStringLiteral("x"), suffix = QStringLiteral("y");
    EXPECT_EQ(GetCurrencyUnits(QStringLiteral("USD"), prefix, suffix), 2);
    EXPECT_EQ(prefix, QLatin1String("US $"));
    EXPECT_EQ(suffix, QLatin1String("CENTS"));
    // Moved away from 2 so that the fallback cannot be confused with the decimals just read for
    // USD.
    CompanyDefaultDecimals = 3;
    EXPECT_EQ(GetCurrencyUnits(QStringLiteral("ZZZ"), prefix, suffix), 3);  // unknown: default, no words
    EXPECT_TRUE(prefix.isEmpty() && suffix.isEmpty());

    list.open_ = false;  // closed list: company default, and the rate opens it
    EXPECT_EQ(GetCurrencyDecimals(QStringLiteral("KWD")), 3);
    // KWD's own row also says 3, so the check above cannot tell the row from the default. With the
    // default at 2, an answer of 2 proves that the closed list was not consulted.
    CompanyDefaultDecimals = 2;
    EXPECT_EQ(GetCurrencyDecimals(QStringLiteral("KWD")), 2);
    EXPECT_DOUBLE_EQ(GetCurrencyRate(QStringLiteral("USD")), 3.6725);
    EXPECT_EQ(list.opens, 1);
    // The list is open by now, so this is an unknown code and not a closed list: the rate falls
    // back to 1.
    EXPECT_DOUBLE_EQ(GetCurrencyRate(QStringLiteral("ZZZ")), 1.0);

    SetCurrencyListSource(nullptr);
    // Having no source at all is an error, unlike an unknown currency, which has a fallback.
    EXPECT_THROW(GetCurrencyRate(QStringLiteral("USD")), MolvoError);
}

TEST(Words, NumberToWordsAcrossTheJoiners) {
    struct Case {
        qint64 n;
        const char *text;
    };
    // A tens word or "Hundred" brings the blank for a word that may follow, so 20 ends in a blank,
    // and 1000000 keeps the comma and blank of its group. 2147483647 and 2147483648 straddle the
    // 32-bit limit, which shows that the number is handled at full width.
    const Case cases[] = {
        {0, ""},
        {7, "Seven"},
        {19, "Nineteen"},
        {20, "Twenty "},
        {45, "Forty Five"},
        {100, "One Hundred "},
        {115, "One Hundred Fifteen"},
        {1005, "One Thousand, Five"},
        {1000000, "One Million, "},
        {1000001, "One Million, One"},
        {2147483647,
         "Two Billion, One Hundred Forty Seven Million, Four Hundred Eighty Three Thousand, Six "
         "Hundred Forty Seven"},
        {2147483648LL,
         "Two Billion, One Hundred Forty Seven Million, Four Hundred Eighty Three Thousand, Six "
         "Hundred Forty Eight"},
        {99999999999LL,
         "Ninety Nine Billion, Nine Hundred Ninety Nine Million, Nine Hundred Ninety Nine "
         "Thousand, Nine Hundred Ninety Nine"},
    };
    for (const Case &c : cases) {
        // The old text must be replaced even for 0, whose result is empty.
        QString text = QStringLiteral("stale");
        NumberToWords(c.n, text);
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.n;
    }
}

TEST(Words, ZeroPadNumber) {
    QString t = QStringLiteral("kept");
    ZeroPadNumber(7, 3, t);
    EXPECT_EQ(t, QLatin1String("007"));
    ZeroPadNumber(1000, 3, t);
    EXPECT_EQ(t, QLatin1String("1000"));  // never cut
    // The marker is restored because the call above overwrote it. Zero and negative numbers leave
    // the text as it was.
    t = QStringLiteral("kept");
    ZeroPadNumber(0, 3, t);
    EXPECT_EQ(t, QLatin1String("kept"));
    ZeroPadNumber(-5, 3, t);
    EXPECT_EQ(t, QLatin1String("kept"));
}

TEST_F(NumberFormats, AmountInWordsTable) {
    // 1234.50 splits into 1234 and 50. The words for 50 end in a blank and " Only." starts with
    // one, hence the double blank. Below one whole unit the currency word is dropped too, so 0.05
    // starts with " and ". A trailing group comma is removed: 1000000 reads "One Million Only."
    struct Case {
        const char *currency;
        double amount;
        const char *text;
    };
    // The words keep the blanks their joiners leave: 20 reads "Twenty " before " Only.".
    const Case cases[] = {
        {"AED", 1234.50, "AED One Thousand, Two Hundred Thirty Four and FILS Fifty  Only."},
        {"AED", 0, "Nil"},
        {"AED", 0.004, "Nil"},  // rounds to zero at two decimals
        {"AED", 0.05, " and FILS Five Only."},
        {"AED", 20, "AED Twenty  Only."},
        {"AED", 1000000, "AED One Million Only."},
        {"AED", 1000001, "AED One Million, One Only."},
        {"AED", -15.255, "AED Fifteen and FILS Twenty Six Only."},  // absolute value, half up
        {"USD", 2147483648.0,
         "US $ Two Billion, One Hundred Forty Seven Million, Four Hundred Eighty Three "
         "Thousand, Six Hundred Forty Eight Only."},
        {"USD", 5000000000.01, "US $ Five Billion and CENTS One Only."},
        {"KWD", 1.5, "KD One and FILS Five Hundred  Only."},
        {"ZZZ", 3, " Three Only."},  // unknown currency: default decimals, no unit words
        // No word for the fraction: its digits over the units, not "Forty Nine and Six".
        {"AUD", 49.06, "AUD Forty Nine and 06/100 Only."},
        {"AUD", 0.6, " and 60/100 Only."},
        {"OMR", 4.005, "OMR Four and 005/1000 Only."},
    };
    // The fraction is counted in the currency's smallest unit: 1.5 KWD has 500 of them and reads
    // "Five Hundred". Without a fraction word the digits are padded to the number of decimals, so
    // 4.005 OMR gives 005/1000.
    for (const Case &c : cases)
        EXPECT_EQ(AmountInWords(QLatin1String(c.currency), c.amount), QLatin1String(c.text)) << c.amount;

    // An amount the rounding refuses printed no words at all, as if the amount had none.
    for (const auto &words : std::vector<std::function<QString()>>{
             [] { return AmountInWords(QStringLiteral("AED"), 2e11); },
             [] { return AmountInWordsPlain(QStringLiteral("AED"), true, 2e11); },
             [] { return AmountInWordsStarred(QStringLiteral("AED"), true, QString(), 2e11); }})
        EXPECT_THROW(words(), ERangeError);
}

TEST_F(NumberFormats, AmountInWordsPlainAndStarred) {
    const QString aed = QStringLiteral("AED");
    EXPECT_EQ(AmountInWordsPlain(aed, true, 12.5), QLatin1String("AED Twelve and FILS Fifty  Only."));
    // The flag removes only the leading currency word; the fraction keeps its own.
    EXPECT_EQ(AmountInWordsPlain(aed, false, 12.5), QLatin1String("Twelve and FILS Fifty  Only."));
    // Zero gives an empty text here, where AmountInWords answers "Nil".
    EXPECT_EQ(AmountInWordsPlain(aed, true, 0), QString());

    // In this form the fraction word follows its number, "Fifty  FILS", with the blank left by
    // "Fifty" before the joining one.
    EXPECT_EQ(AmountInWordsStarred(aed, true, QString(), 100.5),
              QLatin1String("***AED One Hundred  and Fifty  FILS Only***"));
    // A capital U turns the whole text to upper case. The small u further down leaves it as it is.
    EXPECT_EQ(AmountInWordsStarred(aed, false, QStringLiteral("U"), 1005.05),
              QLatin1String("***ONE THOUSAND, FIVE AND FIVE FILS ONLY***"));
    EXPECT_EQ(AmountInWordsStarred(aed, true, QStringLiteral("u"), 0.01),
              QLatin1String("*** and One FILS Only***"));
    // Zero yields only the opening stars, without words or closing stars.
    EXPECT_EQ(AmountInWordsStarred(aed, true, QString(), 0), QLatin1String("***"));
    EXPECT_EQ(AmountInWordsStarred(QStringLiteral("AUD"), true, QString(), 49.06),
              QLatin1String("***AUD Forty Nine and 06/100 Only***"));
    EXPECT_EQ(AmountInWordsStarred(QStringLiteral("USD"), true, QString(), 3000000000.0),
              QLatin1String("***US $ Three Billion Only***"));
}

TEST(Words, ArabicIndicDigits) {
    // Only the digits are exchanged. Letters, hyphen, comma and the decimal point stay as they
    // are.
    EXPECT_EQ(ToArabicIndicDigits(QStringLiteral("Inv 2024-09, 1.5")),
              QStringLiteral("Inv \u0662\u0660\u0662\u0664-\u0660\u0669, \u0661.\u0665"));
    EXPECT_EQ(ToArabicIndicDigits(QString()), QString());
}
