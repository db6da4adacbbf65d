// Report to PDF against a bare QPainter on a QPdfWriter.
// Workload: 10,000 rows of four fields (code, description, quantity, amount with a money format) on A4,
// page header, column header and a "Page x of y" footer (so the report takes its two passes); the report
// path renders the template and writes the PDF, the baseline draws the same texts at the same places
// with one QPainter. Each side runs three times; the best time counts. Ends with "ratio: <report/bare>".

#include "platform/report/ReportDevices.h"
#include "platform/report/ReportRenderer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLocale>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kRows = 10000;
// Millimetres, matching the bands of kTemplate by hand: the 12 of kHeaderMm is the page header's 6
// plus the column header's 6, and kTopMm is the template's top margin. A change on one side must
// be made on the other, or the two sides no longer draw the same page.
constexpr double kRowMm = 5, kTopMm = 10, kHeaderMm = 12, kFooterMm = 8, kPageMm = 297;

// The pipeline name and the field names must match the MemoryPipeline built in main. Positions
// count from the 10 mm margins, so a label at x 28 is drawn by bareRun at 38.
const char *kTemplate = R"rtm(<report version="1" name="Bench" documentName="Bench" pipeline="Rows">
  <page width="210" height="297" left="10" top="10" right="10" bottom="10"/>
  <band kind="pageheader" height="6"><label x="0" y="0" width="190" height="5" bold="1">Stock listing</label></band>
  <band kind="columnheader" height="6">
    <label x="0" y="0" width="25" height="5" bold="1">Code</label>
    <label x="28" y="0" width="90" height="5" bold="1">Description</label>
    <label x="120" y="0" width="20" height="5" bold="1" align="right">Qty</label>
    <label x="150" y="0" width="40" height="5" bold="1" align="right">Amount</label>
  </band>
  <band kind="detail" height="5">
    <dbtext x="0" y="0" width="25" height="5" field="CODE"/>
    <dbtext x="28" y="0" width="90" height="5" field="DESCRIPTION"/>
    <dbtext x="120" y="0" width="20" height="5" field="QTY" align="right"/>
    <dbtext x="150" y="0" width="40" height="5" field="AMOUNT" format="#,0.00;(#,0.00)" align="right"/>
  </band>
  <band kind="pagefooter" height="8"><sysvar x="0" y="2" width="190" height="5" var="pagenodesc" align="center"/></band>
</report>)rtm";

QString code(int i) {
    return QStringLiteral("P%1").arg(i, 5, 10, QChar('0'));
}
QString description(int i) {
    return QStringLiteral("Item number %1 of the stock list").arg(i);
}
int qty(int i) {
    return i % 17 + 1;
}
// Runs from -500 to about 13785.57, so both halves of the money format are used: row 0 gives -500,
// row 95 gives 3515 / 7 - 500, about 2.14.
double amount(int i) {
    return (i * 37 % 100000) / 7.0 - 500;
}

// The time covers parsing the template, rendering and writing the PDF; filling the rows is left
// out, as main does it once beforehand.
double reportRun(MemoryPipeline &rows, const QString &path, int &pages) {
    QElapsedTimer t;
    t.start();
    Report report;
    report.bindPipeline(&rows);
    report.loadFromData(kTemplate);
    const RenderedReport r = ReportRenderer::render(report);
    writeReportPdf(r, path);
    pages = int(r.pages.size());
    return t.nsecsElapsed() / 1e6;
}

double bareRun(const QString &path) {
    QElapsedTimer t;
    t.start();
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // With no margins the painter's origin is the paper's corner, so the coordinates below include
    // the 10 mm margin themselves.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&writer);
    // Device units per millimetre: 1200 / 25.4 is about 47.2, so a 5 mm row is about 236 units
    // high.
    const double px = writer.logicalDpiX() / 25.4;
    QFont plain("Helvetica");
    plain.setPointSizeF(10);
    QFont bold = plain;
    bold.setBold(true);
    const QLocale english(QLocale::English);
    auto text = [&](double x, double y, double w, const QString &s, Qt::Alignment a) {
        p.drawText(QRectF(x * px, y * px, w * px, kRowMm * px), int(a | Qt::AlignTop), s);
    };
    // The 10 is the bottom margin: 257 mm remain, and 257 / 5 cuts down to 51 rows.
    const int perPage = int((kPageMm - kTopMm - kFooterMm - 10 - kHeaderMm) / kRowMm);
    // Rounds up: 10050 / 51 gives 197 pages, known before the first footer is drawn.
    const int pages = (kRows + perPage - 1) / perPage;
    for (int page = 0; page < pages; ++page) {
        // The writer already starts on a page, so a break before the first would leave a blank
        // one.
        if (page > 0)
            writer.newPage();
        p.setFont(bold);
        text(10, 10, 190, "Stock listing", Qt::AlignLeft);
        text(10, 16, 25, "Code", Qt::AlignLeft);
        text(38, 16, 90, "Description", Qt::AlignLeft);
        text(130, 16, 20, "Qty", Qt::AlignRight);
        text(160, 16, 40, "Amount", Qt::AlignRight);
        p.setFont(plain);
        for (int k = 0; k < perPage; ++k) {
            const int i = page * perPage + k;
            // The last page is short: page 196 starts at row 9996 and holds four rows.
            if (i >= kRows)
                break;
            const double y = kTopMm + kHeaderMm + k * kRowMm;
            const double a = amount(i);
            // The sign is dropped here because negatives are shown in brackets below, as the
            // template's format does: -500 becomes (500.00).
            const QString money = english.toString(std::abs(a), 'f', 2);
            text(10, y, 25, code(i), Qt::AlignLeft);
            text(38, y, 90, description(i), Qt::AlignLeft);
            text(130, y, 20, QString::number(qty(i)), Qt::AlignRight);
            text(160, y, 40, a < 0 ? '(' + money + ')' : money, Qt::AlignRight);
        }
        text(10, kPageMm - 10 - kFooterMm + 2, 190, QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages),
             Qt::AlignHCenter);
    }
    // Ending the painter finishes the PDF, so it must come before the clock is read; left to the
    // destructor, that work would go untimed.
    p.end();
    return t.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char **argv) {
    // Must be set before QGuiApplication is constructed, which picks the platform then; a value
    // already in the environment is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    MemoryPipeline rows("Rows", {"CODE", "DESCRIPTION", "QTY", "AMOUNT"});
    for (int i = 0; i < kRows; ++i) rows.addRow({code(i), description(i), qty(i), amount(i)});
    double bestReport = 1e18, bestBare = 1e18;
    int pages = 0;
    // Taking turns spreads any drift in the machine's load over both sides.
    for (int run = 0; run < 3; ++run) {
        bestBare = std::min(bestBare, bareRun(dir.filePath("bare.pdf")));
        bestReport = std::min(bestReport, reportRun(rows, dir.filePath("report.pdf"), pages));
    }
    // The page count is the one reportRun returned; bareRun's own count is not compared with it.
    std::printf("rows: %d, pages: %d\n", kRows, pages);
    std::printf("report (template, two passes, PDF): %.1f ms\n", bestReport);
    std::printf("bare QPainter on QPdfWriter: %.1f ms\n", bestBare);
    std::printf("ratio: %.2f\n", bestReport / bestBare);
    return 0;
}
