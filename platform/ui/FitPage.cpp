#include "platform/ui/FitPage.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

// A scroll area that scrolls the field taking the keyboard into view. A click leaves the area where the
// user put it, and a control larger than the view (a grid of the whole page) does not move it.
class FocusArea : public QScrollArea {
public:
    explicit FocusArea(QWidget *parent) : QScrollArea(parent) {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (!now || !widget() || !widget()->isAncestorOf(now) ||
                QApplication::mouseButtons() != Qt::NoButton)
                return;
            // Once the field left behind has written its value and the rows have settled.
            QTimer::singleShot(0, this, [this, field = QPointer<QWidget>(now)] {
                if (!field || !field->hasFocus() || !widget() || !widget()->isAncestorOf(field) ||
                    field->width() > viewport()->width() || field->height() > viewport()->height())
                    return;
                // The whole field, not only its cursor; on a page of a page control the control's tabs
                // with it where both fit, so that the page the keyboard is on stays named.
                QRect r(field->mapTo(widget(), QPoint(0, 0)), field->size());
                for (QWidget *p = field->parentWidget(); p && p != widget(); p = p->parentWidget())
                    if (auto *pages = qobject_cast<QTabWidget *>(p)) {
                        const QTabBar *tabs = pages->tabBar();
                        if (!tabs->isVisible() || !widget()->isAncestorOf(tabs))
                            break;  // (a page control showing its tabs elsewhere, or none)
                        const QRect both = r.united(QRect(tabs->mapTo(widget(), QPoint(0, 0)), tabs->size()));
                        if (both.width() <= viewport()->width() && both.height() + 12 <= viewport()->height())
                            r = both;
                        break;
                    }
                ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 2, r.height() / 2 + 6);
            });
        });
    }
    // The content's fields give up the focus as they go: no more following from here on.
    ~FocusArea() override { disconnect(qApp, &QApplication::focusChanged, this, nullptr); }
};

class HeaderArea : public FocusArea {
public:
    HeaderArea(QWidget *content, QWidget *parent, HeaderHeight height) : FocusArea(parent), height_(height) {
        setObjectName(QStringLiteral("scrHeader"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::NoFocus);
        setWidget(content);
        content->installEventFilter(this);
    }
    QSize sizeHint() const override {
        return widget() && widget()->isVisibleTo(this) ? widget()->sizeHint() : QSize(0, 0);
    }
    QSize minimumSizeHint() const override {
        if (!widget() || !widget()->isVisibleTo(this))
            return {0, 0};
        const QSize content = widget()->minimumSizeHint();
        return {content.width() + verticalScrollBar()->sizeHint().width(),
                height_ == HeaderHeight::Whole ? content.height() : std::min(content.height(), 96)};
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Rows the screens add or hide change the header's height: the screen lays itself out again.
        if (watched == widget() && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show ||
                                    event->type() == QEvent::Hide))
            updateGeometry();
        return FocusArea::eventFilter(watched, event);
    }

private:
    HeaderHeight height_;
};

}  // namespace

QRect FitWindowToArea(const QRect &geometry, const QMargins &frame, const QRect &area) {
    QRect inside = geometry;
    const int width = area.width() - frame.left() - frame.right();
    const int height = area.height() - frame.top() - frame.bottom();
    if (inside.width() > width)
        inside.setWidth(width);
    if (inside.height() > height)
        inside.setHeight(height);
    QRect outer = inside.marginsAdded(frame);
    if (outer.right() > area.right())
        outer.moveRight(area.right());
    if (outer.bottom() > area.bottom())
        outer.moveBottom(area.bottom());
    if (outer.left() < area.left())
        outer.moveLeft(area.left());
    if (outer.top() < area.top())
        outer.moveTop(area.top());
    return outer.marginsRemoved(frame);
}

void FitWindowFrameToScreen(QWidget *window) {
    if (!window || !window->isWindow() || window->isMaximized() || window->isFullScreen() ||
        !window->screen())
        return;
    const QRect inside = window->geometry(), outer = window->frameGeometry();
    const QMargins frame(inside.left() - outer.left(), inside.top() - outer.top(),
                         outer.right() - inside.right(), outer.bottom() - inside.bottom());
    const QRect fitted = FitWindowToArea(inside, frame, window->screen()->availableGeometry());
    if (fitted != inside)
        window->setGeometry(fitted);
}

QScrollArea *FitInScrollArea(QWidget *content, QWidget *parent) {
    auto *area = new FocusArea(parent);
    area->setObjectName(QStringLiteral("FitScrollArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(content);
    return area;
}

QScrollArea *ScrollingHeader(QWidget *content, QWidget *parent, HeaderHeight height) {
    return new HeaderArea(content, parent, height);
}

void CompactButtons(QWidget *bar) {
    for (QPushButton *b : bar->findChildren<QPushButton *>()) {
        if (b->text().isEmpty())
            continue;
        int width = b->fontMetrics().horizontalAdvance(QString(b->text()).remove(QLatin1Char('&'))) + 18;
        if (!b->icon().isNull())
            width += b->iconSize().width() + 4;
        if (b->menu())
            width += 14;
        b->setMinimumWidth(std::min(width, b->sizeHint().width()));
        b->setSizePolicy(QSizePolicy::Preferred, b->sizePolicy().verticalPolicy());
    }
}
