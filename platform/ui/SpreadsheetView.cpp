/*
 * Copies a workbook into one table per sheet and writes edits back cell by cell. A tab's index is
 * the sheet's index in the workbook, and the whole class relies on that. Edits arrive from a
 * table's itemChanged signal or from Enter in the formula bar, and both end in commit(). Filling a
 * table raises itemChanged too, so filling_ is set meanwhile to keep those changes from being
 * written back.
 */
#include "platform/ui/SpreadsheetView.h"

#include "platform/office/XlsxTemplate.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Counts in base 26 without a zero digit, hence the c - 1 in both places. Column 27: c = 28 gives
// 'B' (27 % 26 = 1), then c = 27 / 26 = 1 gives 'A', so the result is "AB".
QString columnLetters(int column) {
    QString s;
    for (int c = column + 1; c > 0; c = (c - 1) / 26) s.prepend(QChar('A' + (c - 1) % 26));
    return s;
}
}  // namespace

SpreadsheetView::SpreadsheetView(QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("FormulaBarSplitter"));
    formula_ = new QLineEdit(splitter);
    formula_->setObjectName(QStringLiteral("FormulaBar"));
    tabs_ = new QTabWidget(splitter);
    tabs_->setTabPosition(QTabWidget::South);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter);
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { showCurrent(); });
    connect(formula_, &QLineEdit::returnPressed, this, [this] {
        QTableWidget *t = sheetTable(activeSheet());
        if (!t || !t->currentItem() || !book_)
            return;
        commit(activeSheet(), t->currentRow(), t->currentColumn(), formula_->text());
        // Refilled from the workbook so that the cell shows what is stored there now, such as a
        // formula in place of the old number.
        fill(activeSheet());
    });
}

void SpreadsheetView::setWorkbook(XlsxTemplate *book) {
    book_ = book;
    // Stays set over the whole rebuild: fill() restores the value it found, so the nested calls
    // below do not clear it early.
    filling_ = true;
    while (tabs_->count() > 0) {
        QWidget *w = tabs_->widget(0);
        // removeTab() only takes the page out of the tab widget and does not delete it, so the
        // table is deleted by hand.
        tabs_->removeTab(0);
        delete w;
    }
    if (book_) {
        const QStringList names = book_->sheetNames();
        for (int i = 0; i < names.size(); ++i) {
            auto *t = new QTableWidget(tabs_);
            t->setObjectName(QStringLiteral("sheet%1").arg(i));
            tabs_->addTab(t, names[i]);
            // The sheet index is captured by value when the tab is made. The table is not refilled
            // after this commit, since fill() would delete the very item whose change is being
            // reported.
            connect(t, &QTableWidget::itemChanged, this, [this, i](QTableWidgetItem *item) {
                if (!filling_ && book_)
                    commit(i, item->row(), item->column(), item->text());
            });
            connect(t, &QTableWidget::currentCellChanged, this, [this] { showCurrent(); });
            fill(i);
        }
    }
    filling_ = false;
    formula_->clear();
}

void SpreadsheetView::refresh() {
    if (!book_)
        return;
    const int active = activeSheet();
    // A different number of sheets needs new tabs; the rebuild loses the active one, so it is set
    // again, and an index that no longer exists is ignored by setActiveSheet().
    if (tabs_->count() != book_->sheetCount()) {
        setWorkbook(book_);
        setActiveSheet(active);
        return;
    }
    for (int i = 0; i < tabs_->count(); ++i) fill(i);
    showCurrent();
}

int SpreadsheetView::activeSheet() const {
    return tabs_->currentIndex();
}

void SpreadsheetView::setActiveSheet(int index) {
    if (index >= 0 && index < tabs_->count())
        tabs_->setCurrentIndex(index);
}

QTableWidget *SpreadsheetView::sheetTable(int index) const {
    return qobject_cast<QTableWidget *>(tabs_->widget(index));
}

void SpreadsheetView::fill(int sheet) {
    QTableWidget *t = sheetTable(sheet);
    if (!t || !book_)
        return;
    const bool was = filling_;
    filling_ = true;
    // Leaves 20 spare rows and 2 spare columns after the used area, with a minimum of 40 by 12. A
    // last used row of 50 gives 71 rows; a last used row of 5 gives 26, raised to 40.
    const int rows = std::max(book_->lastUsedRow(sheet) + 1 + 20, 40);
    const int columns = std::max(book_->lastUsedColumn(sheet) + 1 + 2, 12);
    t->clear();
    t->setRowCount(rows);
    t->setColumnCount(columns);
    QStringList headers;
    for (int c = 0; c < columns; ++c) headers.append(columnLetters(c));
    t->setHorizontalHeaderLabels(headers);
    for (int r = 0; r <= book_->lastUsedRow(sheet); ++r)
        for (int c = 0; c <= book_->lastUsedColumn(sheet); ++c) {
            const QVariant v = book_->value(sheet, r, c);
            const QString f = book_->formula(sheet, r, c);
            QString text;
            // A stored value wins over the formula. Doubles are written with 15 significant
            // digits, so 0.30000000000000004 shows as 0.3.
            if (v.isValid() && !v.isNull())
                text =
                    v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15) : v.toString();
            else if (!f.isEmpty())
                text = QLatin1Char('=') + f;
            // Empty cells get no item, which is why code reading currentItem() has to allow for
            // null.
            if (!text.isEmpty())
                t->setItem(r, c, new QTableWidgetItem(text));
        }
    filling_ = was;
}

void SpreadsheetView::showCurrent() {
    QTableWidget *t = sheetTable(activeSheet());
    if (!t || !book_ || t->currentRow() < 0) {
        formula_->clear();
        return;
    }
    // The bar prefers the formula, so a cell showing a stored result still offers its "=" text for
    // editing. currentRow() is negative while no cell is current, and the bar is then empty.
    const QString f = book_->formula(activeSheet(), t->currentRow(), t->currentColumn());
    formula_->setText(f.isEmpty() ? (t->currentItem() ? t->currentItem()->text() : QString())
                                  : QLatin1Char('=') + f);
}

// Uses book_ unchecked; both callers test it first.
void SpreadsheetView::commit(int sheet, int row, int column, const QString &text) {
    if (text.isEmpty()) {
        book_->clearCell(sheet, row, column);
        return;
    }
    if (text.startsWith(QLatin1Char('='))) {
        book_->setFormula(sheet, row, column, text.mid(1));
        return;
    }
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (ok)
        book_->setNumber(sheet, row, column, v);
    else
        book_->setText(sheet, row, column, text);
}
