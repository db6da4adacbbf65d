#pragma once
// The report-component procedures and the output step the financial reports share: components are
// reached by name or tag, a name a layout lacks is skipped. OutputFinReport sends a report to its device:
// file devices write report.textFileName, "Screen" goes to the screen sink the shell installs (a preview
// tab); without a sink a screen report is rendered and dropped. Raises ReportError on a failed write.

#include <QString>

#include <functional>

class Report;

void SetReportText(Report &report, const QString &componentName, const QString &text);
void SetReportComponentVisible(Report &report, const QString &componentName, bool visible);
// Tag 1, 2 and 10 amount components get the amount format for the decimal count.
void FormatReportAmounts(Report &report, int decimals);
void SetReportAmountFormatByName(Report &report, const QString &componentName, int decimals);

// Loads a layout carried as a resource (":/finance/layouts/<name>.rtm").
void LoadCarriedLayout(Report &report, const QString &name);

using ScreenSink = std::function<void(Report &)>;
void SetReportScreenSink(ScreenSink sink);

// Device by output choice: "Excel" -> XlsxReport (.xlsx), "PDF" -> PDF (.pdf), "MS Word" -> RTF (.doc),
// "Printer", anything else "Screen". fileBase is the path without extension. Returns the file written,
// empty for screen and printer.
QString OutputFinReport(Report &report, const QString &output, const QString &fileBase,
                        bool showPrintDialog = true);
