/*
 * Turns a laid-out RenderedReport into output: painted pages, spreadsheet cells, RTF paragraphs or
 * lines of characters. printReport() asks for search values if wanted, renders, and hands the
 * result to sendToDevice(), which picks the writer from the report's deviceType. Painting places
 * items by their millimetre positions, while the other formats rebuild rows and columns from
 * positions that lie close together. Printing and the search window are reached through the
 * functions stored by SetReportWindows(), which must be set before a report needs them. The
 * writers report trouble as ReportError, translating the OfficeError of the office classes.
 */
#include "platform/report/ReportDevices.h"

#include "platform/data/Field.h"
#include "platform/office/OfficeError.h"
#include "platform/office/Rtf.h"
#include "platform/office/Xlsx.h"
#include "platform/report/ReportRenderer.h"

#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

constexpr double kMmPerInch = 25.4;

// Portrait size with a landscape orientation, as printers expect.
QPageSize pageSizeOf(double w, double h) {
    // A landscape A4 page of 297 x 210 is passed on as 210 x 297; the turn comes from
    // orientationOf(). The fuzzy match lets a size close to a standard paper be taken as that
    // paper.
    return QPageSize(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter, QString(),
                     QPageSize::FuzzyOrientationMatch);
}

QPageLayout::Orientation orientationOf(double w, double h) {
    return w > h ? QPageLayout::Landscape : QPageLayout::Portrait;
}

}  // namespace

// Size and orientation belong together: the size is given upright whatever the page, so setting it
// alone would lose the landscape turn.
void setReportPageOf(QPagedPaintDevice &device, double w, double h) {
    device.setPageSize(pageSizeOf(w, h));
    device.setPageOrientation(orientationOf(w, h));
}

namespace {

// The paper must be set before a painter begins on the device, because the first page opens at
// that moment. A report without pages falls back on its own page setup.
void setFirstPage(QPagedPaintDevice &device, const RenderedReport &report) {
    if (report.pages.empty())
        setReportPageOf(device, report.page.width, report.page.height);
    else
        setReportPageOf(device, report.pages.front().width, report.pages.front().height);
}

}  // namespace

// Item rectangles are in millimetres from the corner of the paper, margins included, and pxPerMm
// turns them into device units. fontScale applies to plain text only, as rich text is scaled
// through the painter.
void paintDisplayPage(QPainter &painter, const DisplayPage &page, double pxPerMm, double fontScale) {
    auto px = [&](const QRectF &r) {
        return QRectF(r.x() * pxPerMm, r.y() * pxPerMm, r.width() * pxPerMm, r.height() * pxPerMm);
    };
    // Remembers the font last set, so that a run of items in the same font sets it once. Colour is
    // not part of the key because the pen is set for each text item.
    QString lastFontKey;
    for (const DisplayItem &item : page.items) {
        const QRectF rect = px(item.rect);
        switch (item.kind) {
            case DisplayItemKind::Text: {
                // An empty text with a background still paints its box; only one without either is
                // skipped.
                if (item.text.isEmpty() && !item.brushColor.isValid())
                    break;
                if (item.brushColor.isValid())
                    painter.fillRect(rect, item.brushColor);
                const ReportFont &f = item.font;
                const QString key = QStringLiteral("%1|%2|%3%4%5%6")
                                        .arg(f.family)
                                        .arg(f.pointSize)
                                        .arg(f.bold)
                                        .arg(f.italic)
                                        .arg(f.underline)
                                        .arg(f.strikeOut);
                if (key != lastFontKey) {
                    QFont font = ReportRenderer::qfont(f);
                    // Point sizes follow the device's own resolution and not pxPerMm, so a caller
                    // painting at twice the device's natural scale needs a fontScale of 2 to keep
                    // text in step with its boxes.
                    font.setPointSizeF(font.pointSizeF() * fontScale);
                    painter.setFont(font);
                    lastFontKey = key;
                }
                painter.setPen(f.color);
                // Text too big for its rectangle runs over the edge instead of being cut off.
                int flags = int(item.alignment) | Qt::TextDontClip;
                if (item.wordWrap)
                    flags |= Qt::TextWordWrap;
                painter.drawText(rect, flags, item.text);
                break;
            }
            case DisplayItemKind::RichText: {
                QTextDocument doc;
                doc.setDefaultFont(ReportRenderer::qfont(item.font));
                doc.setHtml(item.text);
                // The document is laid out at 96 units an inch and the painter is scaled to fit
                // the device. At 300 dots an inch the scale is 300 / 96 = 3.125, and a box 25.4 mm
                // wide gives a text width of 96 units, so lines are wrapped for the box's real
                // width.
                const double docDpi = 96.0;
                doc.setTextWidth(item.rect.width() * docDpi / kMmPerInch);
                painter.save();
                painter.translate(rect.topLeft());
                const double scale = pxPerMm * kMmPerInch / docDpi;
                painter.scale(scale, scale);
                doc.drawContents(&painter);
                painter.restore();
                // Makes the next text item set its font again instead of relying on what the
                // painter was left with.
                lastFontKey.clear();
                break;
            }
            case DisplayItemKind::Line: {
                QPen pen(item.penColor);
                // At least one device pixel, so that thin lines stay visible: 0.25 mm at 96 dots
                // an inch is about 0.94 pixels and becomes 1, while at 300 dots it is about 2.95
                // and stays so.
                pen.setWidthF(std::max(item.penWidth * pxPerMm, 1.0));
                painter.setPen(pen);
                // A rectangle less than 0.01 mm high is drawn level and one less than 0.01 mm wide
                // upright; anything else is a diagonal from top left to bottom right.
                if (item.rect.height() < 0.01)
                    painter.drawLine(rect.topLeft(), rect.topRight());
                else if (item.rect.width() < 0.01)
                    painter.drawLine(rect.topLeft(), rect.bottomLeft());
                else
                    painter.drawLine(rect.topLeft(), rect.bottomRight());
                break;
            }
            case DisplayItemKind::Rect:
            case DisplayItemKind::RoundRect:
            case DisplayItemKind::Ellipse: {
                // An invalid pen colour means a shape without an outline, just as an invalid brush
                // colour means one without a fill.
                if (item.penColor.isValid()) {
                    QPen pen(item.penColor);
                    pen.setWidthF(std::max(item.penWidth * pxPerMm, 1.0));
                    painter.setPen(pen);
                } else {
                    painter.setPen(Qt::NoPen);
                }
                painter.setBrush(item.brushColor.isValid() ? QBrush(item.brushColor) : QBrush(Qt::NoBrush));
                if (item.kind == DisplayItemKind::Ellipse)
                    painter.drawEllipse(rect);
                else if (item.kind == DisplayItemKind::RoundRect)
                    painter.drawRoundedRect(rect, 2 * pxPerMm, 2 * pxPerMm);
                else
                    painter.drawRect(rect);
                // Resets the brush so the fill does not carry over into whatever is painted next.
                painter.setBrush(Qt::NoBrush);
                break;
            }
            case DisplayItemKind::Image: {
                if (item.image.isNull())
                    break;
                // The image keeps its proportions, centred across the box and held to its top. One
                // of 100 x 200 in a box of 100 x 100 becomes 50 x 100, set in by 25 from the left.
                QSizeF size = QSizeF(item.image.size()).scaled(rect.size(), Qt::KeepAspectRatio);
                const QRectF target(rect.x() + (rect.width() - size.width()) / 2, rect.y(), size.width(),
                                    size.height());
                painter.drawImage(target, item.image);
                break;
            }
        }
    }
}

// Pages from..to (indexes), each copies times when the device cannot make copies itself; a page of
// another size than the one before (a section of its own page setup) changes the paper first.
void paintReportPages(QPainter &painter, QPagedPaintDevice &device, const RenderedReport &report, int from,
                      int to, int copies, bool collate) {
    // The horizontal resolution serves both directions, so the device is taken to have the same
    // resolution down the page.
    const double pxPerMm = device.logicalDpiX() / kMmPerInch;
    std::vector<int> order;
    // For pages 0 and 1 in two copies, collating gives 0, 1, 0, 1 and not collating gives 0, 0, 1,
    // 1. With to below from, as for a report without pages, the list stays empty and nothing is
    // painted.
    for (int c = 0; c < (collate ? copies : 1); ++c)
        for (int i = from; i <= to; ++i)
            for (int k = 0; k < (collate ? 1 : copies); ++k) order.push_back(i);
    bool first = true;
    const DisplayPage *previous = nullptr;
    for (int i : order) {
        const DisplayPage &page = report.pages[size_t(i)];
        if (!first) {
            // Compares with the page painted before, not the page of the previous index, so a
            // second collated copy that goes from the last page back to the first changes the
            // paper back too. The new size has to be set before newPage() to apply to the page it
            // opens.
            if (previous && (page.width != previous->width || page.height != previous->height))
                setReportPageOf(device, page.width, page.height);
            device.newPage();
        }
        first = false;
        previous = &page;
        paintDisplayPage(painter, page, pxPerMm);
    }
}

void writeReportPdf(const RenderedReport &report, const QString &path, const PdfOptions &options) {
    {
        // Opening the file first gives an error with the system's reason in it. The block closes
        // the file again before the writer opens it; a file already there is emptied by this step.
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly))
            throw ReportError(
                QStringLiteral("The file %1 cannot be written: %2").arg(path, probe.errorString()));
    }
    QPdfWriter writer(path);
    // Resolution and page size must stand before the painter begins, since paintReportPages()
    // takes its pixels per millimetre from the device.
    writer.setResolution(options.resolution);
    setFirstPage(writer, report);
    // Items are placed from the edge of the paper, so page margins here would shift everything a
    // second time.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    writer.setTitle(options.title.isEmpty() ? report.documentName : options.title);
    writer.setCreator(options.author);
    QPainter painter;
    if (!painter.begin(&writer))
        throw ReportError(QStringLiteral("The file %1 cannot be written").arg(path));
    paintReportPages(painter, writer, report, 0, int(report.pages.size()) - 1, 1, true);
    // Ending the painter completes the document, so its result is checked as well as that of
    // begin().
    if (!painter.end())
        throw ReportError(QStringLiteral("The file %1 cannot be written").arg(path));
}

// ---- spreadsheet: text items become cells, columns from the component positions

namespace {

// Groups nearby positions into columns or rows. The tolerance is measured from the start of a
// group and not from the neighbouring value: with 1.5, the values 10, 11 and 12 give the starts 10
// and 12.
struct Clusters {
    std::vector<double> starts;  // ascending
    void build(std::vector<double> values, double tolerance) {
        std::sort(values.begin(), values.end());
        for (double v : values)
            if (starts.empty() || v - starts.back() > tolerance)
                starts.push_back(v);
    }
    // Picks the last start not above v + tolerance, and 0 for a value before them all. With starts
    // 10 and 40 and a tolerance of 1.5, both 11 and 38 give 0, while 39 gives 1.
    int indexOf(double v, double tolerance) const {
        auto it = std::upper_bound(starts.begin(), starts.end(), v + tolerance);
        return it == starts.begin() ? 0 : int(it - starts.begin()) - 1;
    }
};

// A display picture as a spreadsheet number format: "#,0.00;(#,0.00)" -> "#,##0.00;(#,##0.00)".
QString spreadsheetFormat(const QString &picture) {
    if (picture.isEmpty())
        return {};
    QString f = picture;
    // Matches "#," with any further # up to the first 0, so a picture that already reads "#,##0"
    // comes out unchanged.
    f.replace(QRegularExpression(QStringLiteral("#,#*0")), QStringLiteral("#,##0"));
    return f;
}

// Pages are joined into one continuous sheet, so the page header is kept from the first page only
// and the page footer from the last. Lines, shapes and images have no cell to go to.
bool keepOnSheet(const RenderedReport &report, size_t page, const DisplayItem &item) {
    if (item.kind != DisplayItemKind::Text && item.kind != DisplayItemKind::RichText)
        return false;
    if (item.band == BandKind::PageHeader)
        return page == 0;
    if (item.band == BandKind::PageFooter)
        return page + 1 == report.pages.size();
    return true;
}

// Only rich text is run through a document to strip its markup; plain text is returned as it
// stands, so a "<" in it survives.
QString plainOf(const DisplayItem &item) {
    if (item.kind != DisplayItemKind::RichText)
        return item.text;
    QTextDocument doc;
    doc.setHtml(item.text);
    return doc.toPlainText();
}

}  // namespace

// Columns are worked out over all pages together, so that a field lands in the same column on
// every page. Rows are worked out page by page and stacked below each other.
void writeReportXlsx(const RenderedReport &report, const QString &path) {
    std::vector<double> lefts;
    for (size_t p = 0; p < report.pages.size(); ++p)
        for (const DisplayItem &item : report.pages[p].items)
            if (keepOnSheet(report, p, item))
                lefts.push_back(item.rect.left());
    Clusters columns;
    columns.build(lefts, 1.5);
    try {
        XlsxWriter writer(path);
        QString sheetName = report.documentName;
        // Spreadsheet programs refuse these characters in a sheet name and names longer than 31
        // characters. "Sales: 1/2" becomes "Sales 12", and a name with nothing left becomes
        // "Report".
        sheetName.remove(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]")));
        sheetName = sheetName.left(31).trimmed();
        const int sheet = writer.addSheet(sheetName.isEmpty() ? QStringLiteral("Report") : sheetName);
        for (size_t c = 0; c < columns.starts.size(); ++c) {
            // The last column has no neighbour to measure against and is taken as 30 mm wide. Two
            // millimetres count as one unit of width: starts at 10 and 50 give 20, the last column
            // gets 15, and the limits are 4 and 80.
            const double next =
                c + 1 < columns.starts.size() ? columns.starts[c + 1] : columns.starts[c] + 30;
            writer.setColumnWidth(sheet, int(c), std::clamp((next - columns.starts[c]) / 2.0, 4.0, 80.0));
        }
        int rowBase = 0;
        for (size_t p = 0; p < report.pages.size(); ++p) {
            std::vector<double> tops;
            for (const DisplayItem &item : report.pages[p].items)
                if (keepOnSheet(report, p, item))
                    tops.push_back(item.rect.top());
            // A page with nothing to keep takes no rows, so it leaves no gap in the sheet.
            if (tops.empty())
                continue;
            Clusters rows;
            rows.build(tops, 1.0);
            // Cells already filled on this page, as row and column. Row numbers differ from page
            // to page, so the map can start empty each time.
            std::map<std::pair<int, int>, int> used;
            for (const DisplayItem &item : report.pages[p].items) {
                if (!keepOnSheet(report, p, item))
                    continue;
                const int row = rowBase + rows.indexOf(item.rect.top(), 1.0);
                // Two items close enough to share a cell would overwrite each other, so the later
                // one moves right to the next free column, past the last planned column if need
                // be.
                int column = columns.indexOf(item.rect.left(), 1.5);
                while (used.count({row, column})) ++column;
                used[{row, column}] = 1;
                XlsxCellStyle style;
                style.bold = item.font.bold;
                style.italic = item.font.italic;
                if (item.alignment & Qt::AlignRight)
                    style.align = 3;
                else if (item.alignment & Qt::AlignHCenter)
                    style.align = 2;
                // A number is written as a number with its display picture as the cell format, not
                // as printed text, so the sheet can still calculate with it.
                if (IsNumericValue(item.value)) {
                    style.numberFormat = spreadsheetFormat(item.displayFormat);
                    writer.writeNumber(sheet, row, column, item.value.toDouble(), style);
                } else if (item.value.typeId() == QMetaType::QDate ||
                           item.value.typeId() == QMetaType::QDateTime) {
                    // Dates go out as values too, which keeps them dates in the sheet instead of
                    // text.
                    writer.write(sheet, row, column, item.value, style);
                } else {
                    const QString text = plainOf(item);
                    if (!text.isEmpty())
                        writer.writeString(sheet, row, column, text, style);
                }
            }
            // The next page begins right below this one: after a first page of 40 rows, the second
            // starts at row index 40.
            rowBase += int(rows.starts.size());
        }
        writer.save();
    } catch (const OfficeError &e) {
        // Callers of the report writers then have a single error type to catch.
        throw ReportError(e.message());
    }
}

// ---- RTF: one paragraph per printed line

void writeReportRtf(const RenderedReport &report, const QString &path) {
    RtfWriter rtf;
    const PageSetup &page = report.page;
    // One page setup serves the whole document, and its margins are the origin for the tab stops
    // and gaps below.
    rtf.setPage(page.width, page.height, page.marginLeft, page.marginTop, page.marginRight,
                page.marginBottom);
    for (size_t p = 0; p < report.pages.size(); ++p) {
        if (p > 0)
            rtf.pageBreak();
        // These point into the report's own pages, which stay unchanged for the whole call.
        std::vector<const DisplayItem *> texts;
        for (const DisplayItem &item : report.pages[p].items)
            if ((item.kind == DisplayItemKind::Text || item.kind == DisplayItemKind::RichText) &&
                !item.text.isEmpty())
                texts.push_back(&item);
        std::stable_sort(texts.begin(), texts.end(), [](const DisplayItem *a, const DisplayItem *b) {
            if (std::fabs(a->rect.top() - b->rect.top()) > 1.0)
                return a->rect.top() < b->rect.top();
            return a->rect.left() < b->rect.left();
        });
        // The gap above the first line of a page is measured from the top margin, later ones from
        // the bottom of the line before.
        double previousBottom = page.marginTop;
        for (size_t i = 0; i < texts.size();) {
            size_t j = i;
            // Items whose top lies within 1 mm of the first item's top make up one printed line,
            // as high as its tallest font.
            const double top = texts[i]->rect.top();
            double lineHeight = 0;
            while (j < texts.size() && std::fabs(texts[j]->rect.top() - top) <= 1.0) {
                lineHeight = std::max(lineHeight, ReportRenderer::lineHeight(texts[j]->font));
                ++j;
            }
            QList<RtfTabStop> stops;
            std::vector<bool> tabbed;
            // With a left margin of 10 mm, left-aligned items at 10 and 60 mm ask for stops at 0
            // and 50 mm. The first is not above zero and needs no tab because the paragraph starts
            // there; the second gets a stop at about 2835 twips.
            int lastStop = -1;
            for (size_t k = i; k < j; ++k) {
                const DisplayItem &item = *texts[k];
                RtfTabStop stop;
                // The stop goes where the text is anchored: its right edge, its centre or its left
                // edge, so that columns of figures still line up on the right.
                if (item.alignment & Qt::AlignRight) {
                    stop = {RtfWriter::mmToTwips(item.rect.right() - page.marginLeft), 2};
                } else if (item.alignment & Qt::AlignHCenter) {
                    stop = {RtfWriter::mmToTwips(item.rect.center().x() - page.marginLeft), 1};
                } else {
                    stop = {RtfWriter::mmToTwips(item.rect.left() - page.marginLeft), 0};
                }
                // Stops must rise; an item that would go back joins the previous one after a blank.
                const bool ok = stop.twips > lastStop && stop.twips > 0;
                if (ok) {
                    stops << stop;
                    lastStop = stop.twips;
                }
                tabbed.push_back(ok);
            }
            // Overlapping lines would give a negative distance, which is taken as no gap. A space
            // of 5 mm becomes about 283 twips.
            const int gap = std::max(0, RtfWriter::mmToTwips(top - previousBottom));
            rtf.beginParagraph(0, stops, gap);
            for (size_t k = i; k < j; ++k) {
                const DisplayItem &item = *texts[k];
                // tabbed counts from the start of the line, hence k - i. The first item gets no
                // blank when it has no tab, so text at the margin is not pushed in.
                if (tabbed[k - i])
                    rtf.addTab();
                else if (k > i)
                    rtf.addText(QStringLiteral(" "));
                RtfRunStyle style;
                style.family = item.font.family;
                style.pointSize = item.font.pointSize;
                style.bold = item.font.bold;
                style.italic = item.font.italic;
                style.underline = item.font.underline;
                style.strikeOut = item.font.strikeOut;
                style.color = item.font.color;
                // Rich text is reduced to its plain words here and takes the font of the whole
                // item.
                rtf.addText(plainOf(item), style);
            }
            rtf.endParagraph();
            // Measured from the first item's top, the same value the gap above was worked out
            // with.
            previousBottom = top + lineHeight;
            i = j;
        }
    }
    try {
        rtf.save(path);
    } catch (const OfficeError &e) {
        throw ReportError(e.message());
    }
}

// ---- plain text

QString reportAsText(const RenderedReport &report, int columns, int linesPerPage) {
    // Lays the items on a grid of characters, one string per line and page. The grid comes from
    // the report's page setup and applies to pages of other sizes as well.
    const PageSetup &setup = report.page;
    const double printableWidth = setup.width - setup.marginLeft - setup.marginRight;
    const double printableHeight = setup.height - setup.marginTop - setup.marginBottom;
    // An A4 page with margins of 10 mm has 190 mm to print on, so 80 columns make a character
    // 2.375 mm wide. Without a column count, or with no width left between the margins, it is 2.54
    // mm, ten to the inch.
    const double kCharMm = columns > 0 && printableWidth > 0 ? printableWidth / columns : kMmPerInch / 10.0;
    const double kLineMm =
        linesPerPage > 0 && printableHeight > 0 ? printableHeight / linesPerPage : kMmPerInch / 6.0;
    QStringList pages;
    for (const DisplayPage &page : report.pages) {
        std::vector<QString> lines;
        // Writes a text at a row and column, adding lines as needed and moving negative positions
        // to 0. With "Total" on the line, "12" wanted at column 3 clashes at 3, 4 and 5 and
        // settles at 6, giving "Total 12".
        auto put = [&](int row, int column, const QString &text) {
            if (row < 0)
                row = 0;
            if (int(lines.size()) <= row)
                lines.resize(size_t(row) + 1);
            QString &line = lines[size_t(row)];
            if (column < 0)
                column = 0;
            // Never overwrite what is already there: move right past it with one blank between.
            auto clashes = [&](int at) {
                const int from = std::max(0, at - 1);  // keep one blank after the text before
                // Blanks do not count as taken, so text may go into a hole left between two
                // earlier items.
                return !line.mid(from, text.size() + (at - from)).trimmed().isEmpty();
            };
            while (column <= line.size() && clashes(column)) ++column;
            // Pads the line to the end of the new text first, so that the replacement covers
            // exactly as many characters as it brings and nothing to its right shifts.
            if (line.size() < column + text.size())
                line = line.leftJustified(column + int(text.size()), ' ');
            line.replace(column, text.size(), text);
        };
        for (const DisplayItem &item : page.items) {
            if (item.kind != DisplayItemKind::Text && item.kind != DisplayItemKind::RichText)
                continue;
            const QStringList textLines = plainOf(item).split('\n');
            // Rounds to the nearest line: a top of 20 mm with a margin of 10 mm and lines of 4.23
            // mm gives 2.36, which is row 2.
            int row = qRound((item.rect.top() - setup.marginTop) / kLineMm);
            // On a form of 60 lines a text of three lines starts at row 57 at the latest, so its
            // last line falls on row 59.
            if (linesPerPage > 0)
                row = std::min(row, linesPerPage - int(textLines.size()));  // keep the page on its form
            for (int k = 0; k < textLines.size(); ++k) {
                const QString text = textLines[k];
                if (text.isEmpty())
                    continue;
                // Right-aligned text is set back by its length from the column of its right edge.
                // With characters of 2.54 mm and a margin of 10 mm, an edge at 110 mm is column
                // 39, so "123.45" starts at 33 and ends at 38. Centred text is set back by half
                // its length.
                int column;
                if (item.alignment & Qt::AlignRight)
                    column = qRound((item.rect.right() - setup.marginLeft) / kCharMm) - int(text.size());
                else if (item.alignment & Qt::AlignHCenter)
                    column =
                        qRound((item.rect.center().x() - setup.marginLeft) / kCharMm) - int(text.size()) / 2;
                else
                    column = qRound((item.rect.left() - setup.marginLeft) / kCharMm);
                put(row + k, column, text);
            }
        }
        // Padding at the ends of lines and empty lines at the foot of the page are dropped, so a
        // short page is not filled up to its full number of lines.
        for (QString &line : lines)
            while (line.endsWith(' ')) line.chop(1);
        while (!lines.empty() && lines.back().isEmpty()) lines.pop_back();
        QStringList joined(lines.begin(), lines.end());
        pages << joined.join('\n');
    }
    // The form feed stands between pages only; writeReportText() adds the closing line break of
    // the last one. An empty page still counts, because its separator remains.
    return pages.join(QStringLiteral("\n\f"));
}

void writeReportText(const RenderedReport &report, const QString &path, int columns, int linesPerPage) {
    // QSaveFile writes beside the target and replaces it on commit, so a failed write leaves an
    // existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("The file %1 cannot be written: %2").arg(path, file.errorString()));
    file.write(reportAsText(report, columns, linesPerPage).toUtf8() + '\n');
    // An error during write() makes commit() fail, which is why the result of write() is not
    // looked at.
    if (!file.commit())
        throw ReportError(QStringLiteral("The file %1 cannot be written: %2").arg(path, file.errorString()));
}

namespace {
ReportWindows &windowsStore() {
    // Created on first use, so it is ready even when it is set while other static objects are
    // still being initialised.
    static ReportWindows windows;
    return windows;
}
}  // namespace

void SetReportWindows(ReportWindows windows) {
    // Replaces the whole set, so functions stored earlier and not given again are gone.
    windowsStore() = std::move(windows);
}

const ReportWindows &reportWindows() {
    return windowsStore();
}

// The devices that need a file name; sendToDevice() refuses them without one.
bool isFileDevice(ReportDevice device) {
    return device == ReportDevice::Pdf || device == ReportDevice::Xlsx || device == ReportDevice::Rtf ||
           device == ReportDevice::Text;
}

QString deviceFileExtension(ReportDevice device) {
    switch (device) {
        case ReportDevice::Xlsx:
            return QStringLiteral(".xlsx");
        case ReportDevice::Rtf:
            return QStringLiteral(".rtf");
        case ReportDevice::Text:
            return QStringLiteral(".txt");
        // PDF takes this branch, and so do the screen and the printer, which have no file type of
        // their own.
        default:
            return QStringLiteral(".pdf");
    }
}

// File devices return true once written and report failure by raising; the printer returns
// whatever its print function answers. The screen has no branch here and raises ReportError.
// currentPage matters to the printer alone.
bool sendToDevice(const RenderedReport &rendered, const Report &settings, QWidget *dialogParent,
                  int currentPage) {
    const ReportDevice device = settings.deviceType;
    if (isFileDevice(device) && settings.textFileName.isEmpty())
        throw ReportError(QStringLiteral("The report %1 has no output file name").arg(rendered.documentName));
    if (device == ReportDevice::Pdf) {
        PdfOptions options;
        options.title = settings.pdfTitle;
        options.author = settings.pdfAuthor;
        writeReportPdf(rendered, settings.textFileName, options);
    } else if (device == ReportDevice::Xlsx) {
        writeReportXlsx(rendered, settings.textFileName);
    } else if (device == ReportDevice::Rtf) {
        writeReportRtf(rendered, settings.textFileName);
    } else if (device == ReportDevice::Text) {
        writeReportText(rendered, settings.textFileName, settings.textColumns, settings.textLines);
    } else if (device == ReportDevice::Printer) {
        const ReportWindows &windows = reportWindows();
        // Calling an empty std::function would raise std::bad_function_call, so a program without
        // printing gets a readable message instead.
        if (!windows.print)
            throw ReportError(QStringLiteral("The report %1 cannot go to the printer: this program has no "
                                             "print support")
                                  .arg(rendered.documentName));
        return windows.print(rendered, settings, dialogParent, currentPage);
    } else {
        throw ReportError(QStringLiteral("The output device %1 is not known").arg(int(device)));
    }
    return true;
}

// Returns false when the search window is declined, in which case nothing is rendered, or when the
// print function answers false.
bool printReport(Report &report, QWidget *dialogParent) {
    // The question has to come before the render, because the search values decide which rows the
    // renderer keeps. A report that wants the window but has no search fields goes straight on.
    if (report.showSearchDialog && !report.searchFields.empty()) {
        const ReportWindows &windows = reportWindows();
        if (!windows.askSearch)
            throw ReportError(QStringLiteral("The report %1 asks for its search values: this program has no "
                                             "window to ask them in")
                                  .arg(report.documentName));
        if (!windows.askSearch(report, dialogParent))
            return false;
    }
    const RenderedReport rendered = ReportRenderer::render(report);
    return sendToDevice(rendered, report, dialogParent);
}
