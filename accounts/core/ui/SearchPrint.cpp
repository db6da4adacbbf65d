/*
 * Lays the shown columns and rows of a grid out as a ruled table on paper and runs a modal preview
 * of it. PreviewGridPrint sets up the printer and calls PaintGridPages whenever the preview asks
 * for a paint, so the painting reads the grid afresh and must give the same result when repeated.
 * PaintGridPages measures everything before it draws, because the page count stands in every
 * footer.
 */
#include "accounts/core/ui/SearchPrint.h"

#include "platform/data/Field.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalDialog.h"

#include <QDateTime>
#include <QHeaderView>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTableView>

namespace {

// Gives one caption per field in the order of fields, since drawRow finds a cell's width by its
// position. A field without a column or caption shows its own name.
QStringList headerOf(DataGrid &grid, const QStringList &fields) {
    QStringList out;
    for (const QString &f : fields) {
        const GridColumn *c = grid.columnByField(f);
        out << (c && !c->caption.isEmpty() ? c->caption : f);
    }
    return out;
}

}  // namespace

// Returns 0 when painting cannot start on the printer. A grid without rows still gives one page
// with the header and footer.
int PaintGridPages(DataGrid &grid, const QString &title, QPrinter &printer) {
    QPainter p(&printer);
    if (!p.isActive())
        return 0;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QRect area(0, 0, page.width(), page.height());
    const QStringList fields = grid.visibleFieldsInOrder();
    const QList<int> rows = grid.model()->dataRecNos();
    QList<int> widths;
    int total = 0;
    for (const QString &f : fields) {
        // Widths are screen pixels here; the floor of 20 keeps a very narrow column visible.
        const int w = std::max(20, grid.view()->columnWidth(grid.model()->columnOfField(f)));
        widths << w;
        total += w;
    }
    // Widths of 100 and 300 on an area 8000 wide give a scale of 20, so they print 2000 and 6000
    // wide.
    const double scale = total > 0 ? double(area.width()) / total : 1.0;  // fitted to the page width
    QFont font = p.font();
    font.setPointSize(8);
    p.setFont(font);
    const int lineH = p.fontMetrics().height() + 4;
    const int titleH = title.isEmpty() ? 0 : lineH * 2;
    const int footerH = lineH * 2;
    // The last lineH is the header row. The floor of 1 also keeps the division for pages from
    // dividing by zero.
    const int perPage = std::max(1, (area.height() - titleH - footerH - lineH) / lineH);
    // Rounds up: 91 rows at 45 a page give (91 + 44) / 45 = 3 pages.
    const int pages = std::max(1, int((rows.size() + perPage - 1) / perPage));
    const QString printed = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm"));
    const QStringList header = headerOf(grid, fields);
    for (int pg = 0; pg < pages; ++pg) {
        if (pg > 0)
            printer.newPage();
        int y = 0;
        if (!title.isEmpty()) {
            QFont tf = font;
            tf.setPointSize(12);
            tf.setBold(true);
            p.setFont(tf);
            p.drawText(QRect(0, y, area.width(), titleH), Qt::AlignCenter, title);
            p.setFont(font);
            y += titleH;
        }
        // Draws at y and moves y down a line, so the order of the calls is the order on paper.
        auto drawRow = [&](const QStringList &cells, bool bold) {
            QFont f = font;
            f.setBold(bold);
            p.setFont(f);
            int x = 0;
            for (int c = 0; c < cells.size(); ++c) {
                const int w = int(widths[c] * scale);
                p.drawRect(x, y, w, lineH);
                p.drawText(QRect(x + 2, y, w - 4, lineH), Qt::AlignVCenter | Qt::AlignLeft, cells[c]);
                x += w;
            }
            y += lineH;
        };
        drawRow(header, true);
        for (int i = pg * perPage; i < std::min<int>(int(rows.size()), (pg + 1) * perPage); ++i) {
            QStringList cells;
            for (const QString &f : fields) cells << grid.cellText(rows[i], f);
            drawRow(cells, false);
        }
        // On a page without rows the header's bold font would still be set here.
        p.setFont(font);
        const QRect foot(0, area.height() - footerH, area.width(), footerH);
        p.drawText(foot, Qt::AlignLeft | Qt::AlignBottom,
                   QStringLiteral("Page %1 of %2").arg(pg + 1).arg(pages));
        p.drawText(foot, Qt::AlignRight | Qt::AlignBottom, printed);
    }
    return pages;
}

void PreviewGridPrint(DataGrid &grid, const QString &title, QWidget *parent) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                      QMarginsF(12.7, 12.7, 12.7, 12.7), QPageLayout::Millimeter));
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("SearchPrintPreview"));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&grid, &title](QPrinter *pr) { PaintGridPages(grid, title, *pr); });
    ExecModal(preview);
}
