/*
 * Carries the shared last steps of a financial report: setting texts, visibility and amount
 * formats on a loaded layout, then sending it to a device. A layout has to be loaded first,
 * because the setters change the components they find at that moment. The screen sink is shared by
 * the whole process.
 */
#include "reports/finance/ReportOutput.h"

#include "platform/report/Report.h"
#include "platform/report/ReportDevices.h"
#include "platform/report/ReportRenderer.h"
#include "shell/NumberFormats.h"

#include <QFile>

namespace {
ScreenSink &screenSink() {
    static ScreenSink sink;
    return sink;
}
}  // namespace

void SetReportText(Report &report, const QString &componentName, const QString &text) {
    for (ReportComponent *c : report.findByName(componentName)) c->text = text;
}

// A name may belong to components, to a band or to both, so both are looked up.
void SetReportComponentVisible(Report &report, const QString &componentName, bool visible) {
    for (ReportComponent *c : report.findByName(componentName)) c->visible = visible;
    if (ReportBand *b = report.findBand(componentName))
        b->visible = visible;
}

void FormatReportAmounts(Report &report, int decimals) {
    // Decimals are held between 1 and 4: 0 becomes 1, 3 stays 3 and 6 becomes 4.
    const int d = qBound(1, decimals, 4);
    report.forEachComponent([d](ReportComponent &c) {
        if (c.tag == 1 || c.tag == 2 || c.tag == 10)
            c.displayFormat = ReportAmountFormat(c.tag, d);
    });
}

void SetReportAmountFormatByName(Report &report, const QString &componentName, int decimals) {
    for (ReportComponent *c : report.findByName(componentName))
        c->displayFormat = ReportAmountFormat(1, qBound(1, decimals, 4));
}

// A missing resource raises ReportError before the report is touched.
void LoadCarriedLayout(Report &report, const QString &name) {
    const QString path = QStringLiteral(":/finance/layouts/") + name + QStringLiteral(".rtm");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Report layout missing: ") + name);
    report.loadFromData(f.readAll(), name);
}

void SetReportScreenSink(ScreenSink sink) {
    screenSink() = std::move(sink);
}

// The choice is compared exactly, so "excel" in lower case ends on the screen. With "PDF" and the
// base "r1" the file is "r1.pdf".
QString OutputFinReport(Report &report, const QString &output, const QString &fileBase,
                        bool showPrintDialog) {
    QString file;
    if (output == QLatin1String("Excel")) {
        report.deviceType = QStringLiteral("XlsxReport");
        file = fileBase + QStringLiteral(".xlsx");
    } else if (output == QLatin1String("PDF")) {
        report.deviceType = QStringLiteral("PDF");
        file = fileBase + QStringLiteral(".pdf");
    } else if (output == QLatin1String("MS Word")) {
        report.deviceType = QStringLiteral("RTF");
        file = fileBase + QStringLiteral(".doc");
    } else if (output == QLatin1String("Printer")) {
        report.deviceType = QStringLiteral("Printer");
    } else {
        report.deviceType = QStringLiteral("Screen");
    }
    report.showPrintDialog = showPrintDialog;
    if (report.deviceType == QLatin1String("Screen")) {
        if (screenSink())
            screenSink()(report);
        else
            ReportRenderer::render(report);
        return {};
    }
    // For the printer the name is empty, which also clears one left by an earlier export of the
    // same report.
    report.textFileName = file;
    printReport(report);
    return file;
}
