/*
 * Holds the report's value formatting to exact text: number pictures, date and time pictures,
 * yes/no pairs, edit masks and the ready-made format lists. Most cases are rows of picture, value
 * and expected text, so a new rule is tested by adding a row. The date test changes the default
 * locale for the whole process and puts it back at its end.
 */
#include "platform/report/DisplayFormat.h"

#include <QLocale>

#include <gtest/gtest.h>

TEST(DisplayFormat, NumberPictures) {
    struct Case {
        const char *format;
        double value;
        const char *expected;
    };
    // Semicolons part the pictures for positive, negative and zero values. A negative picture
    // replaces the minus sign, so -1234.5 prints as (1,234.50). A 0 prints a digit even when it is
    // zero while # leaves it out: 0.5 under #.## is .5, and 3 under 0.0# is 3.0. The percent sign
    // is plain text and multiplies nothing. An empty picture hides binary noise, so 0.1 + 0.2
    // gives 0.3.
    const std::vector<Case> cases = {
        {"#,0.00;(#,0.00)", 1234.5, "1,234.50"},
        {"#,0.00;(#,0.00)", -1234.5, "(1,234.50)"},
        {"#,0.00;(#,0.00)", 0, "0.00"},
        {"0.000", 2.0005, "2.001"},
        {"0.000", 25.5875, "25.588"},  // the half rounds away, though its binary value is below it
        {"#,0.000;(#,0.000)", -25.5875, "(25.588)"},
        {"0.000", -0.0001, "0.000"},  // rounds to zero: no minus sign
        {"$#,0;($#,0)", -1234567, "($1,234,567)"},
        {"#,0.00;-#,0.00;Nil", 0, "Nil"},
        {"0 %", 12.4, "12 %"},
        {"#.##", 0.5, ".5"},
        {"0.0#", 3, "3.0"},
        {"0.0#", 3.456, "3.46"},
        {"\"Rs \"#,0.00", 99.999, "Rs 100.00"},
        {"", 0.1 + 0.2, "0.3"},
        {"", 1e20, "1E20"},
        {"", -12, "-12"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatFloat(c.format, c.value), QString::fromUtf8(c.expected))
            << c.format << " " << c.value;
}

TEST(DisplayFormat, DatesTimesAndBooleans) {
    // Month and day names come from the default locale, so it is fixed here.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const QDateTime dt(QDate(2001, 3, 4), QTime(13, 30, 55));
    struct Case {
        const char *format;
        const char *expected;
    };
    // The letter m means the month, except after an hour, where it means minutes. AM/PM anywhere
    // in the picture turns h into the 12-hour clock, so 13:30 prints as 1:30 PM.
    const std::vector<Case> cases = {
        {"d.m.yy", "4.3.01"},
        {"dd.mm.yyyy", "04.03.2001"},
        {"d-mmm-yy", "4-Mar-01"},
        {"d mmmm, yyyy", "4 March, 2001"},
        {"mmmm-yy", "March-01"},
        {"h:nn AM/PM", "1:30 PM"},
        {"h:nn", "13:30"},
        {"hh:mm:ss", "13:30:55"},
        {"d.m.yy h:nn:ss AM/PM", "4.3.01 1:30:55 PM"},
        {"dddd", "Sunday"},
        {"\"day\" d", "day 4"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatReportValue(c.format, dt), QString::fromUtf8(c.expected)) << c.format;
    EXPECT_EQ(formatReportValue("", QDate(2001, 3, 4)),
              QLocale().toString(QDate(2001, 3, 4), QLocale::ShortFormat));

    EXPECT_EQ(formatReportValue("Yes;No", true), "Yes");
    EXPECT_EQ(formatReportValue("Yes;No", false), "No");
    // The text before the semicolon stands for true and the text after it for false; a half that
    // is left out prints nothing.
    EXPECT_EQ(formatReportValue(";Not OK", true), "");
    EXPECT_EQ(formatReportValue(";Not OK", false), "Not OK");
    EXPECT_EQ(formatReportValue("OK", false), "");
    EXPECT_EQ(formatReportValue("", QVariant()), "");
    // A row's empty date, time or moment prints as nothing, with a picture or without.
    for (const QVariant &none : {QVariant(QDate()), QVariant(QTime()), QVariant(QDateTime())})
        for (const char *format : {"dd/mm/yyyy", "hh:nn", ""})
            EXPECT_EQ(formatReportValue(format, none), "") << none.typeName() << " " << format;
    EXPECT_EQ(formatReportValue("", ReportDataType::Currency, 12.5), QLocale().toCurrencyString(12.5));
    // The checks above are all EXPECT, so this line is always reached. A failing ASSERT would
    // return early and leave the British locale to later tests.
    QLocale::setDefault(QLocale::system());
}

TEST(DisplayFormat, EditMasksAndLists) {
    // The part after the first semicolon tells whether the stored value already holds the mask's
    // fixed characters: with 0 they are put in, with 1 they are already there. The last part is
    // the character for unfilled places, so 12345 becomes 12345-____. The sign > turns letters to
    // capitals.
    EXPECT_EQ(applyEditMask("!\\(999\\)000-0000;0;_", "5551234567"), "(555)123-4567");
    EXPECT_EQ(applyEditMask("!\\(999\\)000-0000;1;_", "(555)123-4567"), "(555)123-4567");
    EXPECT_EQ(applyEditMask("00000\\-9999;0;_", "12345"), "12345-____");
    EXPECT_EQ(applyEditMask(">LL-00;0; ", "ab12"), "AB-12");
    EXPECT_EQ(formatReportValue("000\\-00\\-0000;0;_", QString("123456789")), "123-45-6789");

    const auto booleans = displayFormatsFor(ReportDataType::Boolean);
    // ASSERT, because the next line reads the first entry.
    ASSERT_EQ(booleans.size(), 8);
    EXPECT_EQ(booleans[0], (DisplayFormatEntry{"Yes", "Yes;No"}));
    EXPECT_EQ(displayFormatsFor(ReportDataType::DateTime).size(), 11);
    EXPECT_EQ(displayFormatsFor(ReportDataType::Currency).size(), 13);
    EXPECT_EQ(displayFormatsFor(ReportDataType::String).size(), 8);
    EXPECT_TRUE(displayFormatsFor(ReportDataType::Other).isEmpty());
}
