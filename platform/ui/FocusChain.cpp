#include "platform/ui/FocusChain.h"

#include "platform/ui/DataControls.h"

#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

namespace {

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
    if (step == FocusStep::Enter) {
        // Enter goes from field to field; the tabs of a page control are chosen with the mouse or Tab.
        if (qobject_cast<QTabBar *>(w))
            return false;
        QWidget *field = fieldOf(w, root);
        if (auto *e = dynamic_cast<DataEditor *>(field); e && e->readOnlyState())
            return false;
    }
    return true;
}

}  // namespace

QWidget *NextFocusTarget(QWidget *from, QWidget *root, bool forward, FocusStep step) {
    if (!from || !root)
        return nullptr;
    QWidget *field = fieldOf(from, root);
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
