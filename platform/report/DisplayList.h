#pragma once
// The display list: the laid-out pages of one render, shared by every device (preview, printer, PDF,
// xlsx, RTF, text). Coordinates are millimetres from the page's top-left corner. A RenderedReport is a
// plain value; it keeps no reference to the Report it came from.

#include "platform/report/Report.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <vector>

enum class DisplayItemKind { Text, RichText, Line, Rect, RoundRect, Ellipse, Image };

struct DisplayItem {
    DisplayItemKind kind = DisplayItemKind::Text;
    QRectF rect;
    QString text;  // Text: the printed text; RichText: HTML
    ReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false;
    QColor penColor = Qt::black;
    QColor brushColor;  // Text: background; shapes: fill; invalid = none
    double penWidth = 0.25;
    QImage image;
    QVariant value;         // the value behind a data text or calculation (spreadsheet cells)
    QString displayFormat;  // its display format
    BandKind band = BandKind::Detail;
    QString component;  // the user name of the component that printed it
    QString drillDown;  // printed by a drill-down component: the key Report::toggleDrillDown takes
};

struct DisplayPage {
    double width = 210, height = 297;
    std::vector<DisplayItem> items;
};

struct RenderedReport {
    QString documentName;
    PageSetup page;
    std::vector<DisplayPage> pages;
    bool noData = false;  // the report's pipeline had no rows

    // The page's text items in reading order (top to bottom, left to right), one line per row.
    QString pageText(int index) const;
};
