#pragma once
// Adapting report templates at run time: the report walk (every band in order, a sub-report's own
// components before the sub-report component) and the changes screens make by component name or tag,
// the report number formats for a currency's decimals, and the company amount formats of a data module.
// A name or tag that matches nothing changes nothing; a component that does not take a change ignores it.

#include "platform/report/Report.h"

#include <QColor>
#include <QList>
#include <QString>

class DataSet;

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = int;

void SetReportText(const QString &name, const QString &text, Report *report);
void SetReportComponentVisible(const QString &name, bool visible, Report *report);
void SetReportVisibleByTag(int tag, bool visible, Report *report);
void SetReportFontColorByTag(int tag, const QColor &color, Report *report);
void SetReportFontStyleByTag(int tag, TFontStyles style, Report *report);
void SetReportComponentPosition(const QString &name, Report *report, double left, double width);  // mm
void SetReportDataField(const QString &name, const QString &fieldName, Report *report);
void DisableReportHyperlinks(Report *report);

QString RemoveDigits(const QString &text);

// Number formats of the data texts and calculations of a report, by tag or by name without digits.
void FormatReportAmounts(const QString &currencyCode, Report *report);
void FormatReportAmountsSigned(const QString &currencyCode, Report *report, bool reversed);
void SetReportAmountFormatByName(const QString &baseName, const QString &currencyCode, Report *report);
void FormatReportQuantities(const QString &currencyCode, bool thousandsOnly, Report *report);
void SetReportQtyFormatByName(const QString &baseName, Report *report, int decimals, bool plainOnly);

// The company's decimals for the float fields with empty formats of the data sets (a field keeps a
// format of its own) and for the report texts laid out with one of the three-decimal design formats.
void ApplyAmountFormats(const QList<DataSet *> &dataSets, const QList<Report *> &reports);
