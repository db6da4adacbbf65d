// The report walk helpers and the report number formats of the shell.
#include "ReportFixture.h"

#include "platform/data/DataSet.h"
#include "platform/report/Report.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/ReportHelpers.h"

#include <gtest/gtest.h>

#include <optional>

using namespace reportfix;

TEST(ReportHelpers, ChangesReachSubReportsByNameAndTag) {
    Lines lines;
    Report report;
    report.bindPipeline(&lines.pipe);
    report.loadFromData(kTemplate);
    SetReportText("Heading", "LEDGER", &report);
    const auto headings = report.findByName("Heading");
    // One heading is in the page header, the other in the title band of the sub-report. The
    // pointers found here are used again below, so later changes are seen on the same two
    // components.
    ASSERT_EQ(headings.size(), 2u);
    for (ReportComponent *c : headings) EXPECT_EQ(c->text, "LEDGER");
    SetReportText("NoSuchName", "x", &report);     // nothing matches, nothing raised
    SetReportText("Amount1", "ignored", &report);  // a data text takes no text
    EXPECT_TRUE(report.findByName("Amount1")[0]->text.isEmpty());

    SetReportVisibleByTag(4, false, &report);
    EXPECT_FALSE(headings[0]->visible || headings[1]->visible);
    SetReportComponentVisible("Heading", true, &report);
    EXPECT_TRUE(headings[0]->visible && headings[1]->visible);
    SetReportFontStyleByTag(4, fsBold | fsUnderline, &report);
    EXPECT_TRUE(headings[1]->font.bold && headings[1]->font.underline && !headings[1]->font.italic);
    SetReportFontColorByTag(4, Qt::red, &report);
    EXPECT_EQ(headings[0]->font.color, QColor(Qt::red));
    SetReportComponentPosition("Amount2", &report, 60, 25);
    // Only the left edge and the width change, from 50 and 40 to 60 and 25. The top of 0 and the
    // height of 5 stay as designed.
    EXPECT_EQ(report.findByName("Amount2")[0]->rect, QRectF(60, 0, 25, 5));
    SetReportDataField("Qty", "QUANTITY", &report);
    EXPECT_EQ(report.findByName("Qty")[0]->field, "QUANTITY");
    DisableReportHyperlinks(&report);
    EXPECT_FALSE(report.findByName("Qty")[0]->hyperlinks);

    struct Case {
        const char *in, *out;
    };
    // Digits go wherever they stand, not only at the end: "A1b2" becomes "Ab", and a name of
    // digits alone becomes empty.
    for (const Case &c : std::vector<Case>{{"Amount12", "Amount"}, {"1234", ""}, {"A1b2", "Ab"}, {"", ""}})
        EXPECT_EQ(RemoveDigits(c.in), QString(c.out)) << c.in;
}

TEST(ReportHelpers, NumberFormatsFollowTheCurrency) {
    CurrencyList currencies;
    SetCurrencyListSource(&currencies);
    Lines lines;
    Report report;
    report.bindPipeline(&lines.pipe);
    report.loadFromData(kTemplate);
    FormatReportAmounts("KWD", &report);
    // The first argument is the component's tag, the second the decimals of the currency. Amount1
    // and Amount3 have tag 1 and Amount2 has tag 2, so with KWD they get the formats for (1, 3)
    // and (2, 3).
    EXPECT_EQ(report.findByName("Amount1")[0]->displayFormat, ReportAmountFormat(1, 3));
    EXPECT_EQ(report.findByName("Amount3")[0]->displayFormat,
              ReportAmountFormat(1, 3));  // inside the sub-report
    EXPECT_EQ(report.findByName("Amount2")[0]->displayFormat, ReportAmountFormat(2, 3));
    // The base name "Amount" covers names that add one digit or two, whatever the tag, and Amount3
    // in the sub-report as well.
    SetReportAmountFormatByName("Amount", "USD", &report);
    for (const char *name : {"Amount1", "Amount2", "Amount3", "Amount12"})
        EXPECT_EQ(report.findByName(name)[0]->displayFormat, "#,0.00;(#,0.00)") << name;
    SetReportQtyFormatByName("Qty", &report, 2, true);
    EXPECT_EQ(report.findByName("Qty")[0]->displayFormat, ReportPlainQuantityFormat(2, true));
    // The source is a global pointer to the local list, so it has to be cleared before the list
    // goes. Here that also sets up the last case.
    SetCurrencyListSource(nullptr);
    FormatReportAmounts("USD", &report);  // no currency list: swallowed, formats stay
    EXPECT_EQ(report.findByName("Amount1")[0]->displayFormat, "#,0.00;(#,0.00)");
}

TEST(ReportHelpers, ApplyAmountFormatsUsesTheCompanyDecimals) {
    // The decimals are global to the program. The old value is put back on the last line, so a
    // check that leaves the test early would keep it from being restored.
    const int saved = CompanyDefaultDecimals;
    CompanyDefaultDecimals = 2;
    Lines lines;
    Report report;
    report.bindPipeline(&lines.pipe);
    report.loadFromData(kTemplate);
    DataSet ds("cdsAmounts");
    FieldDef amount, own, text;
    amount.name = "AMOUNT";
    amount.type = FieldType::Float;
    own.name = "RATE";
    own.type = FieldType::Float;
    text.name = "NAME";
    text.size = 10;
    ds.FieldDefs() = {amount, own, text};
    ds.CreateDataSet();
    // RATE has a format before the call and keeps it. AMOUNT has none and gets two decimals.
    ds.FieldByName("RATE").SetDisplayFormat("0.000000");
    ApplyAmountFormats({&ds}, {&report});
    EXPECT_EQ(ds.FieldByName("AMOUNT").DisplayFormat(), "0.00");
    EXPECT_EQ(ds.FieldByName("AMOUNT").EditFormat(), "0.00");
    EXPECT_EQ(ds.FieldByName("RATE").DisplayFormat(), "0.000000");
    EXPECT_EQ(report.findByName("Amount1")[0]->displayFormat, "#,0.00;(#,0.00)");  // designed "0.000"
    EXPECT_EQ(report.findByName("Amount2")[0]->displayFormat, "0.00");             // its own format
    EXPECT_EQ(report.findByName("Amount12")[0]->displayFormat, "#,0.00;(#,0.00)");
    CompanyDefaultDecimals = saved;
}
