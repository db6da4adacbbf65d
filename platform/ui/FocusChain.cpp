#include "platform/ui/FocusChain.h"

#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/UiTags.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFormLayout>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <climits>

namespace {

const char *const kTabStopOnly = "molvoTabStopOnly";
const char *const kFocusRoot = "molvoFocusRoot";

bool within(const QWidget *w, const QWidget *ancestor) {
    for (; w; w = w->parentWidget())
        if (w == ancestor)
            return true;
    return false;
}

// The control the user sees as one field: the outermost bound editor or widget that has the focus
// through a proxy (a combo for its line, a date editor for its spin line). A page control is no field:
// its tab bar is one stop and the controls of its pages are others.
QWidget *fieldOf(QWidget *w, QWidget *root) {
    QWidget *field = w;
    for (QWidget *p = w ? w->parentWidget() : nullptr; p && p != root; p = p->parentWidget())
        if (!qobject_cast<QTabWidget *>(p) &&
            (dynamic_cast<DataEditor *>(p) || p->focusProxy() == field || field->focusProxy() == p))
            field = p;
    return field;
}

bool takesFocus(QWidget *w, QWidget *root, FocusStep step) {
    if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(root) || !w->isEnabled() || w->focusProxy())
        return false;
    // The arrows that scroll a page control's tabs are no stop: Enter there would only scroll them.
    if (qobject_cast<QTabBar *>(w->parentWidget()))
        return false;
    // Enter goes from field to field; the tabs of a page control are chosen with the mouse or Tab.
    if (step == FocusStep::Enter && (qobject_cast<QTabBar *>(w) || w->property(kTabStopOnly).toBool()))
        return false;
    // Neither key stops where nothing can be typed (an account's name shown beside its code).
    if (auto *e = dynamic_cast<DataEditor *>(fieldOf(w, root)); e && e->readOnlyState())
        return false;
    return true;
}

void rankLayout(QLayout *layout, QHash<const QWidget *, int> &rank);

void rankItem(QLayoutItem *item, QHash<const QWidget *, int> &rank) {
    if (!item)
        return;
    if (QWidget *w = item->widget()) {
        rank.insert(w, int(rank.size()));
        if (w->layout())
            rankLayout(w->layout(), rank);
    } else if (QLayout *l = item->layout()) {
        rankLayout(l, rank);
    }
}

void rankLayout(QLayout *layout, QHash<const QWidget *, int> &rank) {
    if (auto *form = qobject_cast<QFormLayout *>(layout)) {
        for (int row = 0; row < form->rowCount(); ++row)
            for (QFormLayout::ItemRole role :
                 {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
                rankItem(form->itemAt(row, role), rank);
        return;
    }
    for (int i = 0; i < layout->count(); ++i) rankItem(layout->itemAt(i), rank);
}

}  // namespace

QList<QWidget *> FocusControlsByLayout(QWidget *root) {
    QList<QWidget *> controls;
    if (!root)
        return controls;
    QHash<const QWidget *, int> rank;
    if (root->layout())
        rankLayout(root->layout(), rank);
    const auto rankOf = [&](const QWidget *w) {
        for (; w && w != root; w = w->parentWidget())
            if (const auto it = rank.constFind(w); it != rank.constEnd())
                return *it;
        return INT_MAX;
    };
    for (QWidget *w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain())
        if (within(w, root) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            controls << w;
    std::stable_sort(controls.begin(), controls.end(),
                     [&](const QWidget *a, const QWidget *b) { return rankOf(a) < rankOf(b); });
    return controls;
}

void ChainFocusAfter(QWidget *anchor, const QList<QWidget *> &controls) {
    for (QWidget *w : controls) {
        QWidget::setTabOrder(anchor, w);
        anchor = w;
    }
}

void ButtonsAfterFields(QWidget *window, const QList<QWidget *> &buttons) {
    QWidget *last = nullptr;
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if (window->isAncestorOf(w) && !buttons.contains(w) && (w->focusPolicy() & Qt::TabFocus))
            last = w;  // the tab order moves nothing after a control that takes no focus
    if (last)
        ChainFocusAfter(last, buttons);
    else if (!buttons.isEmpty())
        ChainFocusAfter(buttons.first(), buttons.mid(1));
}

void SetTabStopOnly(QWidget *w) {
    w->setProperty(kTabStopOnly, true);
}

QWidget *NextFocusTarget(QWidget *from, QWidget *root, bool forward, FocusStep step) {
    if (!from || !root)
        return nullptr;
    QWidget *field = from == root ? nullptr : fieldOf(from, root);
    QWidget *w = from;
    for (;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from)
            return nullptr;
        if (!within(w, root) || within(w, field))
            continue;
        if (takesFocus(w, root, step))
            return fieldOf(w, root);
    }
}

bool EnterGoesOn(QWidget *root) {
    QWidget *active = QApplication::focusWidget();
    if (!active)
        return false;
    // grids (and their cell editors), rich text and memos keep their Enter
    for (QWidget *w = active; w && w != root; w = w->parentWidget()) {
        if (qobject_cast<QAbstractItemView *>(w) || qobject_cast<DataGrid *>(w) ||
            qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w))
            return false;
    }
    // a text editor with Tag 99 gets the key (the tag sits on the editor, the focus may be on its line)
    for (QWidget *w = active; w && w != root; w = w->parentWidget()) {
        if (dynamic_cast<DataEditor *>(w) || qobject_cast<QLineEdit *>(w)) {
            if (tagOf(w) == 99)
                return false;
        }
    }
    // Enter on a command button presses it (Add a line, Save), as the keyboard user expects; a check
    // box is a field like any other.
    if (auto *button = qobject_cast<QAbstractButton *>(active); button && !button->isCheckable()) {
        if (button->isEnabled())
            button->click();
        return true;
    }
    // The next writable field: a combo's own line or a read-only total is no stop. The editor writes
    // its value as it loses the focus.
    if (QWidget *next = NextFocusTarget(active, root, true, FocusStep::Enter))
        next->setFocus(Qt::TabFocusReason);
    return true;
}

void SetFocusRoot(QWidget *w) {
    w->setProperty(kFocusRoot, true);
}

QWidget *FocusRootOf(QWidget *w) {
    for (QWidget *p = w; p; p = p->parentWidget())
        if (p->property(kFocusRoot).toBool())
            return p;
    return w ? w->window() : nullptr;
}

bool TabWithin(QWidget *root, bool forward) {
    QWidget *from = QApplication::focusWidget();
    if (!from || !within(from, root))
        from = root;
    QWidget *to = NextFocusTarget(from, root, forward, FocusStep::Tab);
    if (!to)
        return false;
    to->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
