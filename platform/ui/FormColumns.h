#pragma once
// The rows of a form layout laid out in columns side by side, so that a screen's header is as short as its
// page needs, and the form layout that holds a field wherever its row went. Main thread only.

class QFormLayout;
class QLayoutItem;
class QWidget;

// Lays the rows of box's form layout out in columns side by side, each no taller than height where its
// rows allow (a taller row stands in a column of its own), the rows in their order top to bottom, then left
// to right; the columns share the height of the rows evenly. The rows stay in form layouts and the widgets
// stay the box's children, so the focus order and the keys are those of the single column. Nothing changes
// when the visible rows fit the height or the box's layout is no form layout.
void FoldFormColumns(QWidget *box, int height);

// The form layout among the layouts of the widget's parent that holds it in a row, as its label or field or
// within a layout of its row; null when none does.
QFormLayout *FormLayoutOf(QWidget *widget);

// Whether the item is the widget or holds it within its layouts.
bool LayoutItemHolds(QLayoutItem *item, const QWidget *w);
