#pragma once
// Output devices over a rendered report: PDF (QPdfWriter, text kept as text so it can be searched and
// copied), printer (QPrinter), xlsx (cells placed from the layout), RTF (one paragraph per printed line,
// tab stops at the component positions), plain text (10 characters and 6 lines an inch, or the report's
// character grid; pages separated by form feeds). Each raises ReportError naming the file when it
// cannot write. printReport() renders a Report and sends it to the device its deviceType names.

#include "platform/report/DisplayList.h"

#include <QPainter>

class QPrinter;
class QWidget;

struct PdfOptions {
    QString title;
    QString author;  // written as the document's creator (QPdfWriter has no author entry)
    int resolution = 1200;
};

// Paints one page; pxPerMm maps millimetres to device pixels, fontScale multiplies point sizes (the
// screen preview's zoom; 1 on printers and PDF, whose point sizes follow their own resolution).
void paintDisplayPage(QPainter &painter, const DisplayPage &page, double pxPerMm, double fontScale = 1.0);

void writeReportPdf(const RenderedReport &report, const QString &path, const PdfOptions &options = {});
// Prints the pages the printer's range names (all, a range, or currentPage when that is its choice),
// painting each copy itself when the driver cannot make copies.
void printRenderedReport(const RenderedReport &report, QPrinter &printer, int currentPage = -1);
void writeReportXlsx(const RenderedReport &report, const QString &path);
void writeReportRtf(const RenderedReport &report, const QString &path);
// columns and linesPerPage: the character grid of the printable area of a page; 0 = 10 and 6 an inch.
QString reportAsText(const RenderedReport &report, int columns = 0, int linesPerPage = 0);
void writeReportText(const RenderedReport &report, const QString &path, int columns = 0,
                     int linesPerPage = 0);

// A device name of Report::deviceType: "PDF" (also "PDFFile"), "XlsxReport" (also "ExcelFile"), "RTF"
// (also "RTFFile"), "TextFile" (also "ReportTextFile"), "Printer".
bool isFileDevice(const QString &deviceType);
QString deviceFileExtension(const QString &deviceType);  // ".pdf" for anything but the other file devices
// Renders report and writes it to its device, first asking for its search fields when it says so (false
// when that dialog is cancelled): the file devices to textFileName; "Printer" to the
// named (or default) printer with report.copies, through the print dialog when showPrintDialog is set
// and dialogParent is given. Returns false when the user cancelled the print dialog.
bool printReport(Report &report, QWidget *dialogParent = nullptr);
// The same for an already rendered report; currentPage (an index) lets the print dialog offer it.
bool sendToDevice(const RenderedReport &rendered, const Report &settings, QWidget *dialogParent = nullptr,
                  int currentPage = -1);
