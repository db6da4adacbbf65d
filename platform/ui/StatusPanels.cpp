/*
 * Builds a fixed row of frames, each with a label inside, and addresses them by an index starting
 * at 0. panels_ and labels_ are filled together in the constructor and stay parallel, so one index
 * serves both. Calls with an index out of range do nothing or return an empty result. Mouse
 * releases reach eventFilter(), which turns a left-button one into panelClicked().
 */
#include "platform/ui/StatusPanels.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

StatusPanels::StatusPanels(int count, QWidget *parent) : QStatusBar(parent) {
    setSizeGripEnabled(true);
    for (int i = 0; i < count; ++i) {
        auto *frame = new QWidget(this);
        frame->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        auto *layout = new QHBoxLayout(frame);
        layout->setContentsMargins(6, 0, 6, 0);
        auto *label = new QLabel(frame);
        layout->addWidget(label);
        frame->installEventFilter(this);
        label->installEventFilter(this);
        // The last panel takes what is left, as a status line does; a long text there (a file's path) is
        // cut rather than widening the window.
        if (i + 1 == count)
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Permanent widgets are not covered by the status bar's temporary messages. With three
        // panels, the first two get stretch 0 and the third stretch 1.
        addPermanentWidget(frame, i + 1 == count ? 1 : 0);
        panels_.append(frame);
        labels_.append(label);
    }
}

QString StatusPanels::text(int panel) const {
    return panel >= 0 && panel < labels_.size() ? labels_[panel]->text() : QString();
}

void StatusPanels::setText(int panel, const QString &text) {
    if (panel >= 0 && panel < labels_.size())
        labels_[panel]->setText(text);
}

void StatusPanels::setWidget(int panel, QWidget *widget) {
    if (panel < 0 || panel >= panels_.size())
        return;
    // The label is hidden, not deleted: labels_ must keep its entry for this index, and text() and
    // setText() go on using it. The frame becomes the widget's parent and so deletes it in the
    // end.
    labels_[panel]->hide();
    widget->setParent(panels_[panel]);
    panels_[panel]->layout()->addWidget(widget);
}

QWidget *StatusPanels::panel(int panel) const {
    return panel >= 0 && panel < panels_.size() ? panels_[panel] : nullptr;
}

void StatusPanels::setPanelVisible(int panel, bool visible) {
    if (panel >= 0 && panel < panels_.size())
        panels_[panel]->setVisible(visible);
}

bool StatusPanels::isPanelVisible(int panel) const {
    // isVisible() would also be false while the window itself is not on screen; isHidden() tells
    // only whether the panel was hidden.
    return panel >= 0 && panel < panels_.size() && !panels_[panel]->isHidden();
}

bool StatusPanels::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        for (int i = 0; i < panels_.size(); ++i)
            if (watched == panels_[i] || watched == labels_[i]) {
                emit panelClicked(i);
                // Returning false lets the event go on to the widget, so watching for clicks takes
                // nothing away from it.
                return false;
            }
    }
    return QStatusBar::eventFilter(watched, event);
}
