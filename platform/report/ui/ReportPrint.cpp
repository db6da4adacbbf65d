/*
 * Prints rendered pages through a QPrinter and registers the library's print and search windows
 * with the report code. printThroughPrinter() prepares the printer from the report's settings,
 * lets the user change it in a dialog if wanted, and leaves the page choice and painting to
 * printRenderedReport(). A cancelled dialog is reported as false, a printer that cannot be used as
 * a ReportError.
 */
#include "platform/report/ui/ReportPrint.h"

#include "platform/report/ReportDevices.h"
#include "platform/report/ReportError.h"
#include "platform/report/ui/ReportSearchDialog.h"
#include "platform/ui/MessageDlg.h"

#include <QDir>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

void printRenderedReport(const RenderedReport &report, QPrinter &printer, int currentPage) {
    if (report.pages.empty())
        return;
    int from = 0, to = int(report.pages.size()) - 1;
    // Printer pages count from 1, indexes from 0. With 5 pages, a range of 2 to 9 gives from = 1
    // and to = 4, and an end of 0 means the last page. A range without a start prints everything.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::clamp(printer.fromPage() - 1, 0, to);
        to = std::clamp(printer.toPage() > 0 ? printer.toPage() - 1 : to, from, to);
    } else if (printer.printRange() == QPrinter::CurrentPage && currentPage >= 0) {
        from = to = std::clamp(currentPage, 0, to);
    }
    // A driver that makes the copies itself gets one; otherwise every copy is painted.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    // Puts the origin at the corner of the sheet instead of the printable area. Layout and size
    // are set before begin(), and the size is that of the first page printed, not of the report's
    // first page.
    printer.setFullPage(true);
    const DisplayPage &first = report.pages[size_t(from)];
    setReportPageOf(printer, first.width, first.height);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // neither a printer nor a file to print into: a workstation without a printer set up
    if (printer.printerName().trimmed().isEmpty() && printer.outputFileName().isEmpty())
        throw ReportError(
            QStringLiteral("No printer is set up on this computer.\n"
                           "Preview the report to save it as a PDF, or add a printer."));
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("The printer \"%1\" cannot print").arg(printer.printerName()));
    paintReportPages(painter, printer, report, from, to, copies, printer.collateCopies());
    painter.end();
}

namespace {

bool printThroughPrinter(const RenderedReport &rendered, const Report &settings, QWidget *dialogParent,
                         int currentPage) {
    QPrinter printer(QPrinter::HighResolution);
    if (!settings.printerName.isEmpty())
        printer.setPrinterName(settings.printerName);
    // Set before the dialog, which therefore opens with the report's printer and number of copies.
    printer.setCopyCount(std::max(1, settings.copies));
    printer.setDocName(rendered.documentName);
    // Without a parent widget no dialog appears, even if the settings ask for one.
    if (settings.showPrintDialog && dialogParent) {
        QPrintDialog dialog(&printer, dialogParent);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, settings.allowPrintToFile);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, currentPage >= 0);
        dialog.setMinMax(1, std::max(1, int(rendered.pages.size())));
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    printRenderedReport(rendered, printer, currentPage);
    // Printed to a file from the print dialog: nothing comes out of a printer, so the user is told where it
    // is.
    if (!printer.outputFileName().isEmpty())
        MessageDlg(QStringLiteral("The report was saved as %1.")
                       .arg(QDir::toNativeSeparators(printer.outputFileName())),
                   mtInformation, mbOK);
    return true;
}

// Registers the windows while static objects are initialised, with no call from the program.
[[maybe_unused]] const bool kInstalled = InstallReportWindows();

}  // namespace

// Returns true merely so that it can initialise a constant; a repeated call hands over the same
// two functions.
bool InstallReportWindows() {
    SetReportWindows({&showReportSearchDialog, &printThroughPrinter});
    return true;
}
