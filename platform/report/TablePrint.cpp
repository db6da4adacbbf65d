/*
 * Lays out grids of cells and single images as pages of positioned text, line and image items,
 * measured in millimetres. Tables are first turned into a matrix setup, and a matrix is then
 * measured, cut into column bands and row pages, and drawn once for each pairing of the two. The
 * geometry is computed once per layout and shared by the cutting and drawing steps, so both must
 * advance by the same heights. Footers come last because they need the final page count.
 */
#include "platform/report/TablePrint.h"

#include "platform/report/ReportRenderer.h"

#include <algorithm>

namespace {

// Column widths come in as pixels at 96 to the inch, so a width of 96 becomes 25.4 mm.
constexpr double kMmPerPixel = 25.4 / 96.0;

// Measurements shared by pagination and drawing. The top and bottom fields bound the area left for
// title and rows once margins and the header and footer strips are taken off.
struct MatrixGeometry {
    PageSetup page;
    double printable = 0;
    double rowHeight = 0, titleHeight = 0;
    double top = 0, bottom = 0;
    std::vector<double> widths;  // millimetres, after fitting
    ReportFont font, bold, titleFont;
};

// Paper sizes are given for portrait, so landscape swaps them. Widths are floored at one pixel,
// which keeps the natural total above zero whenever there are columns. With fitWidth the columns
// are scaled up or down to fill the printable width, while shrinkWide only scales down: 380 mm of
// columns on 190 mm printable are halved, but 100 mm stay as they are.
MatrixGeometry geometryOf(const MatrixPrintSetup &setup, bool shrinkWide) {
    MatrixGeometry g;
    g.page.width = setup.portrait ? setup.paperWidth : setup.paperHeight;
    g.page.height = setup.portrait ? setup.paperHeight : setup.paperWidth;
    g.page.marginLeft = g.page.marginRight = g.page.marginTop = g.page.marginBottom = setup.margin;
    g.printable = g.page.width - 2 * setup.margin;
    double natural = 0;
    for (double w : setup.columnWidths) {
        g.widths.push_back(std::max(1.0, w) * kMmPerPixel);
        natural += g.widths.back();
    }
    if (natural > 0 && (setup.fitWidth || (shrinkWide && natural > g.printable)))
        for (double &w : g.widths) w *= g.printable / natural;
    g.font.pointSize = setup.fontSize;
    g.bold = g.font;
    g.bold.bold = true;
    g.titleFont = g.bold;
    g.titleFont.pointSize = setup.fontSize + 4;
    g.rowHeight = ReportRenderer::lineHeight(g.font) * 1.35;
    // Each line of the title ("TAX REPORT\nFROM ..."), and half a line below them.
    const int titleLines = setup.title.isEmpty() ? 0 : int(setup.title.count(QLatin1Char('\n'))) + 1;
    g.titleHeight = titleLines == 0 ? 0 : ReportRenderer::lineHeight(g.titleFont) * (titleLines + 0.5);
    g.top = setup.margin + setup.headerFooterHeight;
    g.bottom = g.page.height - setup.margin - setup.headerFooterHeight;
    return g;
}

// Column bands: the columns each page to the right prints after the header columns.
std::vector<std::pair<int, int>> columnBands(const MatrixPrintSetup &setup, const MatrixGeometry &g) {
    // Each band is filled greedily, with the header columns' width counted first because they are
    // repeated on every band. With 190 mm printable, 40 mm of header columns and body columns of
    // 60 mm, a band takes two columns (160 mm), since a third would reach 220 mm.
    const int columns = int(g.widths.size());
    const int frozen = std::clamp(setup.headerColumns, 0, columns);
    double frozenWidth = 0;
    for (int c = 0; c < frozen; ++c) frozenWidth += g.widths[size_t(c)];
    std::vector<std::pair<int, int>> bands;
    int start = frozen;
    while (start < columns) {
        int end = start;
        double width = frozenWidth;
        // The first column is taken even if it is too wide, otherwise the outer loop would never
        // advance. The small tolerance keeps rounding in fitted widths, which add up to the
        // printable width, from pushing the last column onto another page.
        while (end < columns && (end == start || width + g.widths[size_t(end)] <= g.printable + 1e-6))
            width += g.widths[size_t(end++)];
        bands.emplace_back(start, end);
        start = end;
    }
    // With no body columns there is still one empty band, so the header columns and page furniture
    // get printed.
    if (bands.empty())
        bands.emplace_back(frozen, frozen);
    return bands;
}

// Body rows per page: the first page of a column of pages also holds the title.
std::vector<std::pair<int, int>> rowPages(const MatrixPrintSetup &setup, const MatrixGeometry &g) {
    // The starting height here has to match what layoutMatrix draws before the body. With top 20,
    // bottom 277, a title of 15, one header row and rows of 6, the first page starts at 41 and
    // holds 39 rows, and later pages start at 26 and hold 41.
    const int rows = int(setup.rows.size());
    const int headers = std::clamp(setup.headerRows, 0, rows);
    std::vector<std::pair<int, int>> pages;
    int start = headers;
    // Running the body at least once yields a page even when there are no body rows, so an empty
    // report still shows its title and headers.
    do {
        double y = g.top + (pages.empty() ? g.titleHeight : 0) + headers * g.rowHeight;
        int end = start;
        while (end < rows && (end == start || y + g.rowHeight <= g.bottom + 1e-6)) {
            y += g.rowHeight;
            ++end;
        }
        pages.emplace_back(start, end);
        start = end;
    } while (start < rows);
    return pages;
}

// Vertical centring is added here, so callers pass only the horizontal part of the alignment.
void addText(DisplayPage &p, QRectF rect, const QString &s, const ReportFont &f, Qt::Alignment a,
             BandKind band, QColor back = QColor()) {
    DisplayItem item;
    item.rect = rect;
    item.text = s;
    item.font = f;
    item.alignment = a | Qt::AlignVCenter;
    item.band = band;
    item.brushColor = back;
    p.items.push_back(std::move(item));
}

void addLine(DisplayPage &p, double x1, double y, double x2) {
    DisplayItem item;
    item.kind = DisplayItemKind::Line;
    item.rect = QRectF(x1, y, x2 - x1, 0);
    item.penWidth = 0.15;
    item.penColor = Qt::gray;
    item.band = BandKind::Detail;
    p.items.push_back(std::move(item));
}

// For every cell, the cell whose span covers it (itself when no span does).
std::vector<std::vector<std::pair<int, int>>> anchors(const MatrixPrintSetup &setup) {
    // Every cell first points at itself, so that cells outside any span need no special case
    // later.
    std::vector<std::vector<std::pair<int, int>>> out(size_t(setup.rows.size()));
    for (int r = 0; r < setup.rows.size(); ++r) {
        out[size_t(r)].resize(size_t(setup.rows[r].size()));
        for (int c = 0; c < setup.rows[r].size(); ++c) out[size_t(r)][size_t(c)] = {r, c};
    }
    for (int r = 0; r < setup.rows.size(); ++r)
        for (int c = 0; c < setup.rows[r].size(); ++c) {
            // Spans are clipped to the existing rows and cells. A cell at row 2, column 0 with a
            // rowSpan of 3 makes rows 3 and 4 of that column point back to (2, 0). Where spans
            // overlap, the one visited later in row order wins.
            const MatrixPrintCell &cell = setup.rows[r][c];
            for (int rr = r; rr < std::min(int(setup.rows.size()), r + cell.rowSpan); ++rr)
                for (int cc = c; cc < std::min(int(setup.rows[rr].size()), c + cell.columnSpan); ++cc)
                    if (rr != r || cc != c)
                        out[size_t(rr)][size_t(cc)] = {r, c};
        }
    return out;
}

// Pages run down all rows of one column band before moving right, so 2 bands and 3 row pages give
// 6 pages, and the fourth restarts at the first rows with the title again. Each row must hold a
// cell for every column width, because cells are looked up by column index.
RenderedReport layoutMatrix(const MatrixPrintSetup &setup, bool shrinkWide) {
    const MatrixGeometry g = geometryOf(setup, shrinkWide);
    RenderedReport out;
    out.documentName = setup.documentName;
    out.page = g.page;
    const int frozen = std::clamp(setup.headerColumns, 0, int(g.widths.size()));
    const auto bands = columnBands(setup, g);
    const auto pages = rowPages(setup, g);
    const auto cover = anchors(setup);
    const BandKind headerBand = BandKind::ColumnHeader;
    for (const auto &[bandStart, bandEnd] : bands) {
        // The columns of this page and their left edges.
        std::vector<int> shown;
        for (int c = 0; c < frozen; ++c) shown.push_back(c);
        for (int c = bandStart; c < bandEnd; ++c) shown.push_back(c);
        // A left edge of -1 marks a column that is not on this page; printRow relies on it when
        // adding up the width of a span.
        std::vector<double> left(g.widths.size(), -1);
        double x = setup.margin;
        for (int c : shown) {
            left[size_t(c)] = x;
            x += g.widths[size_t(c)];
        }
        const double right = x;
        for (size_t pi = 0; pi < pages.size(); ++pi) {
            out.pages.emplace_back();
            DisplayPage &p = out.pages.back();
            p.width = g.page.width;
            p.height = g.page.height;
            addText(p, QRectF(setup.margin, setup.margin, g.printable, setup.headerFooterHeight),
                    setup.companyName, g.bold, Qt::AlignHCenter, BandKind::PageHeader);
            double y = g.top;
            if (pi == 0 && g.titleHeight > 0) {
                addText(p, QRectF(setup.margin, y, g.printable, g.titleHeight), setup.title, g.titleFont,
                        Qt::AlignHCenter, BandKind::Title);
                y += g.titleHeight;
            }
            // A span cut by the page's edge shows its text again where this page's part of it starts.
            auto printRow = [&](int r, bool firstOnPage, BandKind band) {
                // Holds the last column visited in this row, which tells whether an earlier part
                // of the same span was already on the page.
                int previous = -1;
                for (int c : shown) {
                    const auto [ar, ac] = cover[size_t(r)][size_t(c)];
                    // Suppose the page shows columns 0, 1, 5, 6 and a span covers 4 to 6. At
                    // column 5 the previous column is 1, left of the anchor 4, so the text starts
                    // there; at column 6 the previous is 5, so it is not repeated.
                    const bool startsHere = c == ac || previous < ac;
                    previous = c;
                    // Lower rows of a vertical span stay blank, except on the first body row of a
                    // page, where the text is shown again.
                    if ((ar != r && !firstOnPage) || !startsHere)
                        continue;
                    const MatrixPrintCell &cell = setup.rows[ar][ac];
                    if (cell.text.isEmpty())
                        continue;
                    // Only the span's columns present on this page count, so a span that reaches
                    // from a header column into the band skips the columns left out between them.
                    double width = 0;
                    for (int k = c; k < ac + cell.columnSpan && k < int(g.widths.size()); ++k)
                        if (left[size_t(k)] >= 0)
                            width += g.widths[size_t(k)];
                    const Qt::Alignment a = cell.alignment & Qt::AlignHorizontal_Mask;
                    // The text is inset by 0.8 mm on both sides, hence 1.6 off the width. Its
                    // height is a single row even when the cell spans several.
                    addText(p, QRectF(left[size_t(c)] + 0.8, y, width - 1.6, g.rowHeight), cell.text,
                            cell.bold ? g.bold : g.font, a ? a : Qt::AlignLeft, band,
                            cell.shaded ? QColor(0xd8, 0xd8, 0xd8) : QColor());
                }
            };
            for (int r = 0; r < std::min(setup.headerRows, int(setup.rows.size())); ++r) {
                printRow(r, r == 0, headerBand);
                y += g.rowHeight;
            }
            for (int r = pages[pi].first; r < pages[pi].second; ++r) {
                printRow(r, r == pages[pi].first, BandKind::Detail);
                y += g.rowHeight;
                // The height has already moved on, so the rule lies along the bottom edge of the
                // row just printed and ends at the last shown column.
                addLine(p, setup.margin, y, right);
            }
        }
    }
    // Page numbers can only be written now that all bands have added their pages. A last page
    // footer, if given, takes the place of the number on the final page.
    const int count = int(out.pages.size());
    for (int i = 0; i < count; ++i) {
        DisplayPage &p = out.pages[size_t(i)];
        const QRectF footer(setup.margin, g.page.height - setup.margin - setup.headerFooterHeight,
                            g.printable, setup.headerFooterHeight);
        if (i == count - 1 && !setup.lastPageFooter.isEmpty())
            addText(p, footer, setup.lastPageFooter, g.bold, Qt::AlignLeft, BandKind::PageFooter, Qt::white);
        else
            addText(p, footer, QStringLiteral("Page %1 of %2").arg(i + 1).arg(count), g.font, Qt::AlignRight,
                    BandKind::PageFooter);
    }
    out.noData = int(setup.rows.size()) <= setup.headerRows;
    return out;
}

}  // namespace

RenderedReport renderMatrix(const MatrixPrintSetup &setup) {
    return layoutMatrix(setup, setup.shrinkWide);
}

// Uses the same one pixel floor and conversion as geometryOf but no fitting, so the result can be
// compared with matrixPrintableWidth to see whether the columns need shrinking or several bands.
double matrixNaturalWidth(const MatrixPrintSetup &setup) {
    double natural = 0;
    for (double w : setup.columnWidths) natural += std::max(1.0, w) * kMmPerPixel;
    return natural;
}

// The printable width depends only on paper, orientation and margin, so the shrink flag passed
// here has no effect on it.
double matrixPrintableWidth(const MatrixPrintSetup &setup) {
    return geometryOf(setup, false).printable;
}

// Counts the pages of one column band; the rendered report has this many for each band.
int matrixRowPages(const MatrixPrintSetup &setup) {
    return int(rowPages(setup, geometryOf(setup, setup.shrinkWide)).size());
}

// Builds a matrix with the captions as its single header row, then the data rows and an optional
// bold summary. Tables that are too wide are always shrunk, while autoWidth also stretches narrow
// ones.
RenderedReport renderTable(const TablePrintSetup &setup) {
    MatrixPrintSetup m;
    m.documentName = setup.documentName;
    m.companyName = setup.companyName;
    m.title = setup.title;
    m.lastPageFooter = setup.lastPageFooter;
    m.portrait = setup.portrait;
    m.fitWidth = setup.autoWidth;
    m.shrinkWide = true;
    m.paperWidth = setup.paperWidth;
    m.paperHeight = setup.paperHeight;
    m.margin = setup.margin;
    m.headerFooterHeight = setup.headerFooterHeight;
    m.fontSize = setup.fontSize;
    m.headerRows = 1;
    auto row = [&](const QStringList &texts, bool bold, bool shaded) {
        QList<MatrixPrintCell> cells;
        for (int c = 0; c < setup.columns.size(); ++c) {
            MatrixPrintCell cell;
            // A text list shorter than the column list yields empty strings here, so every row
            // gets the full number of cells that layoutMatrix needs.
            cell.text = texts.value(c);
            cell.bold = bold;
            cell.shaded = shaded;
            cell.alignment = setup.columns[c].alignment;
            cells << cell;
        }
        m.rows << cells;
    };
    QStringList captions;
    for (const TablePrintColumn &c : setup.columns) {
        captions << c.caption;
        m.columnWidths << c.width;
    }
    row(captions, true, true);
    for (const QStringList &r : setup.rows) row(r, false, false);
    if (!setup.summary.isEmpty())
        row(setup.summary, true, false);
    RenderedReport out = renderMatrix(m);
    // The matrix counts the summary as a body row, so the flag is set again from the data rows
    // alone: a table with just a summary still reports no data.
    out.noData = setup.rows.isEmpty();
    return out;
}

RenderedReport renderImage(const QImage &image, const QString &companyName, const QString &title,
                           const QString &documentName, bool portrait) {
    RenderedReport out;
    out.documentName = documentName;
    DisplayPage page;
    page.width = portrait ? 210 : 297;
    page.height = portrait ? 297 : 210;
    const double margin = 10;
    double y = margin;
    // Each non-empty line moves the shared height down, so the order of calls is the order on the
    // page. A size of 12 takes 6 mm plus a 2 mm gap; an empty text takes no room.
    auto text = [&](const QString &t, double size, bool bold) {
        if (t.isEmpty())
            return;
        DisplayItem item;
        item.kind = DisplayItemKind::Text;
        item.rect = QRectF(margin, y, page.width - 2 * margin, size * 0.5);
        item.text = t;
        item.font.pointSize = size;
        item.font.bold = bold;
        item.alignment = Qt::AlignHCenter | Qt::AlignTop;
        item.band = BandKind::PageHeader;
        page.items.push_back(item);
        y += size * 0.5 + 2;
    };
    text(companyName, 12, true);
    text(title, 11, true);
    if (!image.isNull()) {
        const double w = page.width - 2 * margin, h = page.height - margin - y;
        // The smaller ratio keeps the proportions and fits both directions, enlarging small images
        // too. With 190 by 261.5 mm free, a 1900 by 1000 image gets a scale of 0.1 and prints at
        // 190 by 100 mm, centred horizontally.
        const double scale = std::min(w / image.width(), h / image.height());
        DisplayItem item;
        item.kind = DisplayItemKind::Image;
        item.rect = QRectF(margin + (w - image.width() * scale) / 2, y, image.width() * scale,
                           image.height() * scale);
        item.image = image;
        page.items.push_back(item);
    }
    out.page.width = page.width;
    out.page.height = page.height;
    out.pages.push_back(page);
    out.noData = image.isNull();
    return out;
}
