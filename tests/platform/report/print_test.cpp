/*
 * Prints a rendered sales report through QPrinter and checks the result. A printer set to PDF
 * output takes the place of paper, so each printed file can be read back as text and its pages
 * counted. The first test covers whole, ranged and current-page printing, and the second expects a
 * ReportError with an exact message.
 */
#include "ReportFixture.h"

#include "platform/report/ReportError.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ui/ReportPrint.h"

#include <QPrinter>

#include <gtest/gtest.h>

namespace {
class ReportPrintTest : public SalesReportTest {
protected:
    ReportPrintTest() : SalesReportTest("print") {}
};
}  // namespace

TEST_F(ReportPrintTest, PrinterDevicePrintsThroughQPrinter) {
    const RenderedReport r = ReportRenderer::render(report);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir->filePath("printed.pdf"));
    printRenderedReport(r, printer);
    const QString text = PdfText(dir->filePath("printed.pdf"), {.layout = false});
    // PdfText ends every page with a form feed, the last one included, so the count equals the
    // number of pages.
    EXPECT_EQ(text.count('\f'), int(r.pages.size()));
    EXPECT_TRUE(text.contains("Grand total"));

    // The print dialog's choices: pages 2 to 3 in two collated copies (painted here, since a PDF
    // printer makes no copies of its own), or the current page only.
    QPrinter range(QPrinter::HighResolution);
    range.setOutputFormat(QPrinter::PdfFormat);
    range.setOutputFileName(dir->filePath("range.pdf"));
    range.setPrintRange(QPrinter::PageRange);
    range.setFromTo(2, 3);
    range.setCopyCount(2);
    printRenderedReport(r, range);
    const QStringList pages = PdfText(dir->filePath("range.pdf"), {.layout = false}).split('\f');
    // Pages 2 and 3 printed twice make four pages, and the form feed after the fourth leaves an
    // empty fifth piece. The check is an ASSERT because the lines below index into the list.
    ASSERT_EQ(pages.size(), 5);
    const QString second = QStringLiteral("Page 2 of %1").arg(r.pages.size());
    const QString third = QStringLiteral("Page 3 of %1").arg(r.pages.size());
    EXPECT_TRUE(pages[0].contains(second) && pages[1].contains(third));
    EXPECT_TRUE(pages[2].contains(second) && pages[3].contains(third));
    QPrinter current(QPrinter::HighResolution);
    current.setOutputFormat(QPrinter::PdfFormat);
    current.setOutputFileName(dir->filePath("current.pdf"));
    current.setPrintRange(QPrinter::CurrentPage);
    // The third argument is the current page counted from zero, so size minus one picks the last
    // page, where the sub-report's total line stands.
    printRenderedReport(r, current, int(r.pages.size()) - 1);
    const QString last = PdfText(dir->filePath("current.pdf"), {.layout = false});
    EXPECT_EQ(last.count('\f'), 1);
    EXPECT_TRUE(last.contains("All regions"));
}

// A workstation without a printer: the direct print says so in words, and names no empty printer.
TEST_F(ReportPrintTest, NoPrinterIsToldInWords) {
    const RenderedReport r = ReportRenderer::render(report);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(QString());
    try {
        printRenderedReport(r, printer);
        ADD_FAILURE() << "printed without a printer";
    } catch (const ReportError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("No printer is set up on this computer.\n"
                                              "Preview the report to save it as a PDF, or add a printer."));
    }
}
