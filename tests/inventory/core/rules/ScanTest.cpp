// The barcode box's reading of what was scanned or typed: quantity and code, weighing-scale labels, and
// what is refused.
#include "inventory/core/IvScan.h"

#include "shell/core/Errors.h"

#include <gtest/gtest.h>

TEST(ScanTest, QuantitiesCodesAndScaleLabels) {
    const TIvScaleFormat scale;  // prefix "45", code 5, weight 5
    struct Case {
        const char *text, *code;
        double qty;
    };
    // A label here is the prefix 45, five digits of code, five of weight in thousandths and a last
    // digit that is not used: 45 12345 01234 4 gives 12345 and 1.234. The code is read as a
    // number, so 00010 becomes 10, and a weight of 00001 counts as quantity 1. Text after a star
    // is a plain code even when it looks like a label.
    for (const Case &c :
         {Case{"3*ABC", "ABC", 3}, Case{"ABC", "ABC", 1}, Case{"2.5*abc", "ABC", 2.5},
          Case{"4512345012344", "12345", 1.234}, Case{"4500010012340", "10", 1.234},
          Case{"4500010000012", "10", 1}, Case{"451234", "451234", 1},
          Case{"2*4512345012344", "4512345012344", 2}, Case{"4612345012344", "4612345012344", 1}}) {
        SCOPED_TRACE(c.text);
        const TIvScan scan = ParseScan(QLatin1String(c.text), scale);
        EXPECT_EQ(scan.code, QLatin1String(c.code));
        EXPECT_DOUBLE_EQ(ScanQuantity(scan), c.qty);
    }
}

TEST(ScanTest, WhatIsRefused) {
    const TIvScaleFormat scale;
    // An accepted text gives an empty string, which fails the comparison with the expected
    // message.
    const auto refusal = [&](const char *text) {
        try {
            ScanQuantity(ParseScan(QLatin1String(text), scale));
        } catch (const InitError &e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(refusal("3*  "), QStringLiteral("Invalid Product Code *"));
    EXPECT_EQ(refusal("*ABC"), QStringLiteral("'' is not a valid floating point value"));
    EXPECT_EQ(refusal("X*ABC"), QStringLiteral("'X' is not a valid floating point value"));
    EXPECT_EQ(refusal("45ABCDE01234"), QStringLiteral("'ABCDE' is not a valid integer value"));
}
