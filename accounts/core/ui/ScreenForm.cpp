/*
 * Lets Enter move through a screen's fields by an event filter on the whole application, kept from
 * SetEnterGoesOn until the destructor, and marks the screen for deletion when it closes.
 */
#include "accounts/core/ui/ScreenForm.h"

#include "platform/ui/FocusChain.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiErrors.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>

TScreenForm::TScreenForm(QWidget *parent) : TScreenBase(parent) {}

TScreenForm::~TScreenForm() {
    if (enterGoesOn_)
        qApp->removeEventFilter(this);
}

void TScreenForm::SetEnterGoesOn() {
    if (!enterGoesOn_)
        qApp->installEventFilter(this);
    enterGoesOn_ = true;
}

bool TScreenForm::eventFilter(QObject *watched, QEvent *event) {
    if (enterGoesOn_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        auto *w = qobject_cast<QWidget *>(watched);
        // once per key: at the focus widget of this screen (a popup of its boxes included)
        bool inside = false;
        // Climbs the parent chain, which runs on through a popup to the box that owns it; a
        // window() comparison would miss popups.
        for (QWidget *p = w; p && !inside; p = p->parentWidget()) inside = p == this;
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && w && w == QApplication::focusWidget() &&
            inside) {
            bool used = false;
            RunHandler([&] { used = EnterGoesOn(this); });
            if (used)
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TScreenForm::FormClose() {
    setAttribute(Qt::WA_DeleteOnClose);
}

// FormClose must run before this handler returns: Qt looks at WA_DeleteOnClose only after the
// close event has been accepted.
void TScreenForm::closeEvent(QCloseEvent *event) {
    RunHandler([this] { FormClose(); });
    event->accept();
}
