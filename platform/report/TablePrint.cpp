#include "platform/report/TablePrint.h"

#include "platform/report/ReportRenderer.h"

#include <algorithm>

RenderedReport renderTable(const TablePrintSetup &setup) {
    RenderedReport out;
    out.documentName = setup.documentName;
    PageSetup &page = out.page;
    page.width = setup.portrait ? setup.paperWidth : setup.paperHeight;
    page.height = setup.portrait ? setup.paperHeight : setup.paperWidth;
    page.marginLeft = page.marginRight = page.marginTop = page.marginBottom = setup.margin;
    const double printable = page.width - 2 * setup.margin;

    std::vector<double> widths;
    double natural = 0;
    for (const TablePrintColumn &c : setup.columns) {
        widths.push_back(std::max(1.0, c.width) * 25.4 / 96.0);
        natural += widths.back();
    }
    if (natural > 0 && (setup.autoWidth || natural > printable))
        for (double &w : widths)
            w *= printable / natural;

    ReportFont font;
    font.pointSize = setup.fontSize;
    ReportFont bold = font;
    bold.bold = true;
    ReportFont titleFont = bold;
    titleFont.pointSize = setup.fontSize + 4;
    const double rowHeight = ReportRenderer::lineHeight(font) * 1.35;
    const double top = setup.margin + setup.headerFooterHeight;
    const double bottom = page.height - setup.margin - setup.headerFooterHeight;

    auto text = [](DisplayPage &p, QRectF rect, const QString &s, const ReportFont &f, Qt::Alignment a, BandKind band,
                   QColor back = QColor()) {
        DisplayItem item;
        item.rect = rect;
        item.text = s;
        item.font = f;
        item.alignment = a | Qt::AlignVCenter;
        item.band = band;
        item.brushColor = back;
        p.items.push_back(std::move(item));
    };
    auto line = [](DisplayPage &p, double x1, double y, double x2) {
        DisplayItem item;
        item.kind = DisplayItemKind::Line;
        item.rect = QRectF(x1, y, x2 - x1, 0);
        item.penWidth = 0.15;
        item.penColor = Qt::gray;
        item.band = BandKind::Detail;
        p.items.push_back(std::move(item));
    };
    auto cells = [&](DisplayPage &p, double y, const QStringList &values, const ReportFont &f, BandKind band,
                     QColor back = QColor()) {
        double x = setup.margin;
        for (int c = 0; c < int(widths.size()); ++c) {
            const Qt::Alignment a = setup.columns[c].alignment & Qt::AlignHorizontal_Mask;
            text(p, QRectF(x + 0.8, y, widths[size_t(c)] - 1.6, rowHeight), values.value(c), f, a ? a : Qt::AlignLeft,
                 band, back);
            x += widths[size_t(c)];
        }
    };
    QStringList captions;
    for (const TablePrintColumn &c : setup.columns)
        captions << c.caption;

    double y = 0;
    auto newPage = [&]() {
        out.pages.emplace_back();
        DisplayPage &p = out.pages.back();
        p.width = page.width;
        p.height = page.height;
        text(p, QRectF(setup.margin, setup.margin, printable, setup.headerFooterHeight), setup.companyName, bold,
             Qt::AlignHCenter, BandKind::PageHeader);
        y = top;
        if (out.pages.size() == 1 && !setup.title.isEmpty()) {
            const double h = ReportRenderer::lineHeight(titleFont) * 1.5;
            text(p, QRectF(setup.margin, y, printable, h), setup.title, titleFont, Qt::AlignHCenter, BandKind::Title);
            y += h;
        }
        cells(p, y, captions, bold, BandKind::ColumnHeader, QColor(0xd8, 0xd8, 0xd8));
        y += rowHeight;
    };
    newPage();
    for (const QStringList &row : setup.rows) {
        if (y + rowHeight > bottom) {
            newPage();
        }
        cells(out.pages.back(), y, row, font, BandKind::Detail);
        y += rowHeight;
        line(out.pages.back(), setup.margin, y, setup.margin + printable);
    }
    if (!setup.summary.isEmpty()) {
        if (y + rowHeight > bottom)
            newPage();
        cells(out.pages.back(), y, setup.summary, bold, BandKind::Summary);
    }
    const int count = int(out.pages.size());
    for (int i = 0; i < count; ++i) {
        DisplayPage &p = out.pages[size_t(i)];
        const QRectF footer(setup.margin, page.height - setup.margin - setup.headerFooterHeight, printable,
                            setup.headerFooterHeight);
        if (i == count - 1 && !setup.lastPageFooter.isEmpty())
            text(p, footer, setup.lastPageFooter, bold, Qt::AlignLeft, BandKind::PageFooter, Qt::white);
        else
            text(p, footer, QStringLiteral("Page %1 of %2").arg(i + 1).arg(count), font, Qt::AlignRight,
                 BandKind::PageFooter);
    }
    out.noData = setup.rows.isEmpty();
    return out;
}
