/*
 * Changes report components in place, picking them by name, tag or kind, and gives data set fields
 * their number formats. Report changes go through one walk that visits the components and applies
 * a small function to those that match. The kind tests at the top decide which components accept a
 * text, a font or a number format, so a label sharing a tag with an amount keeps its format
 * untouched. Nothing is remembered between calls: when two calls set the same property, the later
 * one wins.
 */
#include "shell/core/ReportHelpers.h"

#include "platform/data/DataSet.h"
#include "shell/core/NumberFormats.h"

namespace {

// Data texts and calculations are left out, so SetReportText leaves a component of those kinds
// alone even when its name matches.
bool takesText(const ReportComponent &c) {
    switch (c.kind) {
        case ComponentKind::Label:
        case ComponentKind::Memo:
        case ComponentKind::RichText:
        case ComponentKind::Barcode:
            return true;
        default:
            return false;
    }
}

bool takesFont(const ReportComponent &c) {
    return c.isTextual() || c.kind == ComponentKind::CrossTab;
}

bool isNumericText(const ReportComponent &c) {
    return c.kind == ComponentKind::DBText || c.kind == ComponentKind::Calc;
}

// The null test here lets the functions above it in the call chain accept a missing report and do
// nothing.
void walk(Report *report, const std::function<void(ReportComponent &)> &change) {
    if (report)
        report->forEachComponent(change);
}

void formatByTag(Report *report, int tag, const QString &format) {
    walk(report, [&](ReportComponent &c) {
        if (c.tag == tag && isNumericText(c))
            c.displayFormat = format;
    });
}

// The base name must itself hold no digits, because the component's name is compared after losing
// its own: "Amount" matches "Amount1" and "Amount12", while "Amount1" can match nothing.
void formatByBaseName(Report *report, const QString &baseName, const QString &format) {
    walk(report, [&](ReportComponent &c) {
        if (isNumericText(c) && RemoveDigits(c.name) == baseName)
            c.displayFormat = format;
    });
}

}  // namespace

void SetReportText(const QString &name, const QString &text, Report *report) {
    walk(report, [&](ReportComponent &c) {
        if (c.name == name && takesText(c))
            c.text = text;
    });
}

void SetReportComponentVisible(const QString &name, bool visible, Report *report) {
    walk(report, [&](ReportComponent &c) {
        if (c.name == name)
            c.visible = visible;
    });
}

void SetReportVisibleByTag(int tag, bool visible, Report *report) {
    walk(report, [&](ReportComponent &c) {
        if (c.tag == tag)
            c.visible = visible;
    });
}

void SetReportFontColorByTag(int tag, const QColor &color, Report *report) {
    walk(report, [&](ReportComponent &c) {
        if (c.tag == tag && takesFont(c))
            c.font.color = color;
    });
}

void SetReportFontStyleByTag(int tag, TFontStyles style, Report *report) {
    walk(report, [&](ReportComponent &c) {
        if (c.tag != tag || !takesFont(c))
            return;
        // The style replaces the whole set, so a flag that is absent is switched off. fsBold |
        // fsUnderline is 5: bold and underline go on, italic and strikeout go off.
        c.font.bold = style & fsBold;
        c.font.italic = style & fsItalic;
        c.font.underline = style & fsUnderline;
        c.font.strikeOut = style & fsStrikeOut;
    });
}

void SetReportComponentPosition(const QString &name, Report *report, double left, double width) {
    walk(report, [&](ReportComponent &c) {
        if (c.name == name) {
            // Moving the left edge keeps the width, and setting the width then moves only the
            // right edge: left 10 and width 50 end at 60. Top and height stay.
            c.rect.moveLeft(left);
            c.rect.setWidth(width);
        }
    });
}

void SetReportDataField(const QString &name, const QString &fieldName, Report *report) {
    walk(report, [&](ReportComponent &c) {
        if (c.name == name && c.isDataAware())
            c.field = fieldName;
    });
}

void DisableReportHyperlinks(Report *report) {
    walk(report, [](ReportComponent &c) {
        if (c.isDataAware() || c.kind == ComponentKind::Label)
            c.hyperlinks = false;
    });
}

// Drops only the digits 0 to 9, wherever they stand, so "Net2Amt10" becomes "NetAmt". Digits of
// other scripts are kept.
QString RemoveDigits(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c < '0' || c > '9')
            out += c;
    return out;
}

void FormatReportAmounts(const QString &currencyCode, Report *report) {
    try {
        // Read once before the loop, so a currency that cannot be read leaves all three tags as
        // they were.
        const int decimals = GetCurrencyDecimals(currencyCode);
        for (int tag : {1, 2, 10}) formatByTag(report, tag, ReportAmountFormat(tag, decimals));
    } catch (...) {
        // Swallowed: a report keeps the formats it has when the currency cannot be read.
    }
}

// Errors from the currency read reach the caller here, unlike in FormatReportAmounts. Only tag 1
// is changed, so a call after FormatReportAmounts replaces the format that one gave it.
void FormatReportAmountsSigned(const QString &currencyCode, Report *report, bool reversed) {
    formatByTag(report, 1, ReportSignedAmountFormat(GetCurrencyDecimals(currencyCode), reversed));
}

void SetReportAmountFormatByName(const QString &baseName, const QString &currencyCode, Report *report) {
    formatByBaseName(report, baseName, ReportAmountFormat(1, GetCurrencyDecimals(currencyCode)));
}

void FormatReportQuantities(const QString &currencyCode, bool thousandsOnly, Report *report) {
    try {
        formatByTag(report, 1, ReportQuantityFormat(GetCurrencyDecimals(currencyCode), thousandsOnly));
    } catch (...) {
        // Swallowed as in FormatReportAmounts.
    }
}

void SetReportQtyFormatByName(const QString &baseName, Report *report, int decimals, bool plainOnly) {
    formatByBaseName(report, baseName, ReportPlainQuantityFormat(decimals, plainOnly));
}

void ApplyAmountFormats(const QList<DataSet *> &dataSets, const QList<Report *> &reports) {
    QString plain, bracket;
    // Both formats are fetched outside the try, so a failure here is raised to the caller.
    GetAmountFormat(false, plain);
    GetAmountFormat(true, bracket);
    static const QStringList designFormats = {QStringLiteral("$#,0.000;($#,0.000)"), QStringLiteral("0.000"),
                                              QStringLiteral("#,0.000;(#,0.000)"),
                                              QStringLiteral("(#,0.000);#,0.000")};
    // One try covers both passes: an error among the data sets also skips the reports.
    try {
        for (DataSet *ds : dataSets) {
            if (!ds)
                continue;
            for (int i = 0; i < ds->FieldCount(); ++i) {
                Field &f = ds->FieldAt(i);
                // Our fields carry no Tag: a field keeps its own format by having one.
                if (f.DataType() != FieldType::Float)
                    continue;
                // The two formats are tested separately, so a field with its own display format
                // can still receive the edit format.
                if (f.EditFormat().isEmpty())
                    f.SetEditFormat(plain);
                if (f.DisplayFormat().isEmpty())
                    f.SetDisplayFormat(plain);
            }
        }
        for (Report *report : reports)
            walk(report, [&](ReportComponent &c) {
                // The stored format must equal a design format exactly; a text laid out as "0.00"
                // is left alone.
                if (isNumericText(c) && designFormats.contains(c.displayFormat))
                    c.displayFormat = bracket;
            });
    } catch (...) {
        // Ends the pass silently; what was changed keeps its new format.
    }
}
