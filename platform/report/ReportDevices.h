#pragma once
// Output devices over a rendered report: PDF (QPdfWriter, text kept as text so it can be searched and
// copied), printer (through the print support of platform/report/ui), xlsx (cells placed from the layout),
// RTF (one paragraph per printed line, tab stops at the component positions), plain text (10 characters and 6
// lines an inch, or the report's character grid; pages separated by form feeds). Each raises ReportError
// naming the file when it cannot write. printReport() renders a Report and sends it to the device its
// deviceType says.

#include "platform/report/DisplayList.h"

#include <QPainter>

#include <functional>

class QPagedPaintDevice;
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
// Pages from..to (indexes) on a paged device, each copies times when the device cannot make copies
// itself; a page of another size than the one before changes the paper first. setReportPageOf gives the
// device a page of w x h millimetres (portrait size with the orientation, as printers expect).
void paintReportPages(QPainter &painter, QPagedPaintDevice &device, const RenderedReport &report, int from,
                      int to, int copies, bool collate);
void setReportPageOf(QPagedPaintDevice &device, double w, double h);
void writeReportXlsx(const RenderedReport &report, const QString &path);
void writeReportRtf(const RenderedReport &report, const QString &path);
// columns and linesPerPage: the character grid of the printable area of a page; 0 = 10 and 6 an inch.
QString reportAsText(const RenderedReport &report, int columns = 0, int linesPerPage = 0);
void writeReportText(const RenderedReport &report, const QString &path, int columns = 0,
                     int linesPerPage = 0);

// PDF, xlsx, RTF and text are the file devices.
bool isFileDevice(ReportDevice device);
QString deviceFileExtension(ReportDevice device);  // ".pdf" for anything but the other file devices
// What output needs a window for: the search dialog of a report's search fields and the printer (its
// dialog and QPrinter). platform/report/ui installs both in every program that links it; without them
// (a rules program) printReport raises ReportError for a report whose search fields it must ask, and the
// printer device raises ReportError. The file devices need neither.
struct ReportWindows {
    std::function<bool(Report &report, QWidget *dialogParent)> askSearch;
    std::function<bool(const RenderedReport &rendered, const Report &settings, QWidget *dialogParent,
                       int currentPage)>
        print;
};
void SetReportWindows(ReportWindows windows);
const ReportWindows &reportWindows();

// Renders report and writes it to its device, first asking for its search fields when it says so (false
// when that dialog is cancelled): the file devices to textFileName; the printer to the
// named (or default) printer with report.copies, through the print dialog when showPrintDialog is set
// and dialogParent is given. Returns false when the user cancelled the print dialog.
bool printReport(Report &report, QWidget *dialogParent = nullptr);
// The same for an already rendered report; currentPage (an index) lets the print dialog offer it.
bool sendToDevice(const RenderedReport &rendered, const Report &settings, QWidget *dialogParent = nullptr,
                  int currentPage = -1);
