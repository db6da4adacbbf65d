#pragma once
// The renderer lays a Report out into pages: one pass, or two when a component shows the page count
// (or the report asks for it), so "Page x of y" and handlers that read the page count see the final
// figure. Handlers run in each pass. Raises ReportError for unbound pipelines, unknown fields and values a
// barcode cannot encode. Needs a QGuiApplication (text is measured with the font system).

#include "platform/report/DisplayList.h"

#include <QFont>

class ReportRenderer {
public:
    static RenderedReport render(Report &report);

    // The Qt font of a report font (point sizes as given): its face where this machine has it, else the
    // installed face of the same metrics; text is laid out without ligatures.
    static QFont qfont(const ReportFont &font);
    // Height in millimetres of text wrapped to widthMm (unwrapped when widthMm <= 0).
    static double textHeight(const QString &text, const ReportFont &font, double widthMm);
    static double lineHeight(const ReportFont &font);
};

// A barcode or QR symbol drawn by zint; raises ReportError when the text cannot be encoded or the
// symbology is not known.
QImage renderBarcodeImage(const QString &symbology, const QString &text, const BarcodeStyle &style = {});
// The symbology names renderBarcodeImage knows.
QStringList barcodeSymbologies();
