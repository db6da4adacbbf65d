/*
 * Measures the rows of a box's form layout, works out how many columns they need and moves the
 * same layout items into new form layouts side by side. A first pass records each row's height and
 * joins rows without a caption to the captioned row above. The trial count and the rebuilding loop
 * break columns by one rule, breaksBefore, so the count tried is the count built. Folding deletes
 * the old form layout and any pointer to it goes stale; FormLayoutOf finds the form a widget is in
 * now.
 */
#include "platform/ui/FormColumns.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <vector>

// w must not be null: the item of a nested layout or a spacer has a null widget() and would match
// it. The search goes down nested layouts but not into a container widget's own layout.
bool LayoutItemHolds(QLayoutItem *item, const QWidget *w) {
    if (!item)
        return false;
    if (item->widget() == w)
        return true;
    if (QLayout *l = item->layout())
        for (int i = 0; i < l->count(); ++i)
            if (LayoutItemHolds(l->itemAt(i), w))
                return true;
    return false;
}

namespace {

// A form is asked before the layouts inside it, so for a form nested in another form's row the
// outer one is returned.
QFormLayout *formHolding(QLayout *layout, const QWidget *w) {
    if (!layout)
        return nullptr;
    if (auto *form = qobject_cast<QFormLayout *>(layout))
        for (int row = 0; row < form->rowCount(); ++row)
            for (const auto role :
                 {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
                if (LayoutItemHolds(form->itemAt(row, role), w))
                    return form;
    for (int i = 0; i < layout->count(); ++i)
        if (QFormLayout *inner = formHolding(layout->itemAt(i)->layout(), w))
            return inner;
    return nullptr;
}

struct Row {
    QLayoutItem *label = nullptr, *field = nullptr;
    bool spans = false;      // the field takes the label's column too
    bool continues = false;  // no caption of its own: it stays in the column of the row above
    bool visible = true;
    int height = 0;  // 0 when nothing of it shows
    int block = 0;   // of a row that starts a block: its height and that of the rows that continue it
};

int heightOf(QLayoutItem *item) {
    return item && !item->isEmpty() ? item->sizeHint().height() : 0;
}

// A missing label item or a QLabel with blank text is no caption; a nested layout or another kind
// of widget counts as one.
bool captioned(QLayoutItem *label) {
    if (!label || !label->widget())
        return label != nullptr;
    const auto *text = qobject_cast<const QLabel *>(label->widget());
    return !text || !text->text().trimmed().isEmpty();
}

// Whether the row starts a new column when the rows above it in this one are used high.
bool breaksBefore(const Row &r, int used, int budget) {
    // Without used > 0, a block taller than budget would leave an empty column before it. With 60
    // used, a block of 30 stays at a budget of 90 and breaks at 89.
    return !r.continues && r.block > 0 && used > 0 && used + r.block > budget;
}

// The number of columns the rows take when a column is no taller than budget.
int columnsFor(const std::vector<Row> &rows, int budget) {
    int columns = 1, used = 0;
    for (const Row &r : rows) {
        if (breaksBefore(r, used, budget)) {
            ++columns;
            used = 0;
        }
        used += r.height;
    }
    return columns;
}

}  // namespace

QFormLayout *FormLayoutOf(QWidget *widget) {
    QWidget *parent = widget ? widget->parentWidget() : nullptr;
    return parent ? formHolding(parent->layout(), widget) : nullptr;
}

void FoldFormColumns(QWidget *box, int height) {
    auto *form = box ? qobject_cast<QFormLayout *>(box->layout()) : nullptr;
    if (!form || form->rowCount() < 2)
        return;
    const int spacing = std::max(0, form->verticalSpacing());
    std::vector<Row> rows;
    int total = 0;
    for (int i = 0; i < form->rowCount(); ++i) {
        Row r;
        r.visible = form->isRowVisible(i);
        QLayoutItem *label = form->itemAt(i, QFormLayout::LabelRole);
        QLayoutItem *span = form->itemAt(i, QFormLayout::SpanningRole);
        r.spans = span != nullptr;
        r.continues = i > 0 && !r.spans && !captioned(label);
        const int h =
            std::max({heightOf(label), heightOf(form->itemAt(i, QFormLayout::FieldRole)), heightOf(span)});
        r.height = r.visible && h > 0 ? h + spacing : 0;
        total += r.height;
        rows.push_back(r);
    }
    // The first row never continues another, so head starts on a real block. It points into rows,
    // which must not grow during this loop.
    Row *head = &rows.front();  // of the block the row belongs to
    for (Row &r : rows) {
        if (!r.continues)
            head = &r;
        head->block += r.height;
    }
    const int tallest = std::max_element(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
                            return a.block < b.block;
                        })->block;
    // Each row's height includes a gap below it, one more than a column shows, so the limit gets
    // one spacing too.
    if (total <= height + spacing)
        return;
    // Five rows of 24 with spacing 6 total 150. For a height of 100 the limit is 106: three rows a
    // column, two columns. The search below starts at 75, which gives three columns, and stops at
    // 90, which gives two. It cannot pass the limit used here.
    const int columns = columnsFor(rows, std::max(height + spacing, tallest));
    if (columns < 2)
        return;
    // The least height that keeps to that many columns: they come out even.
    int budget = std::max(tallest, total / columns);
    while (columnsFor(rows, budget) > columns) ++budget;

    const QMargins margins = form->contentsMargins();
    const int horizontal = form->horizontalSpacing();
    const Qt::Alignment labels = form->labelAlignment();
    const QFormLayout::FieldGrowthPolicy growth = form->fieldGrowthPolicy();
    const QFormLayout::RowWrapPolicy wrap = form->rowWrapPolicy();
    // Row 0 each time, since the rows below move up. takeRow hands over the items and keeps their
    // widgets, which removeRow would delete.
    for (Row &r : rows) {
        const QFormLayout::TakeRowResult taken = form->takeRow(0);
        r.label = taken.labelItem;
        r.field = taken.fieldItem;
    }
    delete form;  // its widgets stay the box's children
    // Only possible once the old form is gone: a widget that has a layout accepts no second one.
    auto *across = new QHBoxLayout(box);
    across->setContentsMargins(margins);
    across->setSpacing(std::max(horizontal, 6) * 2);
    QFormLayout *column = nullptr;
    int used = 0;
    for (const Row &r : rows) {
        if (!column || breaksBefore(r, used, budget)) {
            column = new QFormLayout;
            column->setContentsMargins(0, 0, 0, 0);
            column->setVerticalSpacing(spacing);
            column->setHorizontalSpacing(horizontal);
            column->setLabelAlignment(labels);
            column->setFieldGrowthPolicy(growth);
            column->setRowWrapPolicy(wrap);
            across->addLayout(column);
            used = 0;
        }
        const int at = column->rowCount();
        if (r.spans) {
            column->setItem(at, QFormLayout::SpanningRole, r.field);
        } else {
            if (r.label)
                column->setItem(at, QFormLayout::LabelRole, r.label);
            if (r.field)
                column->setItem(at, QFormLayout::FieldRole, r.field);
        }
        // A hidden row keeps its place in the order, though it counted as height 0.
        column->setRowVisible(at, r.visible);
        used += r.height;
    }
}
