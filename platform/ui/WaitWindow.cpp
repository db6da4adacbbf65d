/*
 * Shows that the program is busy and hooks that display into the rules. Two namespace-scope
 * constants register the hourglass functions and the notice presenter during static
 * initialisation, so no screen has to do it. From then on the rules drive the notice through
 * presentWaitNotice, where a text shows or updates it and an empty text hides it. The wait window
 * is separate: its user creates it, sets its message and calls showCentred.
 */
#include "platform/ui/WaitWindow.h"

#include "platform/sys/Questions.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

WaitCursor::WaitCursor() {
    begin();
}

WaitCursor::~WaitCursor() {
    end();
}

void WaitCursor::begin() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

// Override cursors form a stack in Qt, so two begin() calls need two end() calls before the normal
// pointer returns. With nothing on the stack the call does nothing.
void WaitCursor::end() {
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

ActivityDots::ActivityDots(QWidget *parent) : QWidget(parent) {
    step_.setInterval(150);
    // The lit dot runs 0, 1, 2, 3, 4 and back to 0, one round in 750 ms. update() just queues a
    // paint, so the dots stand still while no events are processed.
    connect(&step_, &QTimer::timeout, this, [this] {
        lit_ = (lit_ + 1) % kDots;
        update();
    });
    step_.start();
}

QSize ActivityDots::sizeHint() const {
    return {kDots * 14, 14};
}

void ActivityDots::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The diameter is the smaller of the height and one dot's share of the width, less 2 pixels on
    // either side. At the hinted size of 70 x 14 that is min(14, 14) - 4 = 10.
    const int d = qMin(height(), width() / kDots) - 4;
    for (int i = 0; i < kDots; ++i) {
        p.setBrush(i == lit_ ? palette().highlight() : palette().mid());
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRect(i * (width() / kDots) + 2, (height() - d) / 2, d, d));
    }
}

WaitWindow::WaitWindow(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    resize(373, 92);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    frame_ = new QFrame(this);
    frame_->setFrameShape(QFrame::Box);
    outer->addWidget(frame_);
    auto *layout = new QVBoxLayout(frame_);
    bar_ = new QProgressBar(frame_);
    bar_->setRange(0, 0);  // marquee: moves without a position
    bar_->setTextVisible(true);
    bar_->setFormat(QStringLiteral("Please Wait..."));
    dots_ = new ActivityDots(frame_);
    message_ = new QLabel(frame_);
    message_->setAlignment(Qt::AlignCenter);
    QFont f = message_->font();
    f.setBold(true);
    message_->setFont(f);
    message_->setStyleSheet(QStringLiteral("color: blue"));
    layout->addWidget(bar_);
    layout->addWidget(dots_, 0, Qt::AlignHCenter);
    layout->addWidget(message_);

    pump_.setInterval(1000);
    connect(&pump_, &QTimer::timeout, this, [this] { pumpTimerFired(); });
    pump_.start();
}

void WaitWindow::setMessage(const QString &message) {
    message_->setText(message);
}

QString WaitWindow::message() const {
    return message_->text();
}

void WaitWindow::showCentred() {
    const QWidget *owner = parentWidget();
    const QRect area =
        owner ? owner->frameGeometry()
              : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                  : QRect(0, 0, 800, 600));
    // Subtracting the window's own middle puts the two middles on top of each other. On the 800 x
    // 600 fallback area the centre is (399, 299), a 373 x 92 window has its middle at (186, 45),
    // so it moves to (213, 254).
    move(area.center() - rect().center());
    show();
    raise();
    // Lets the paint queued by show() happen now, as the caller may start its long work without
    // returning to the event loop.
    QApplication::processEvents();
}

void WaitWindow::pumpTimerFired() {
    QApplication::processEvents();
}

namespace {
// Every program that shows the hourglass shows it for the rules' BusyScope too.
[[maybe_unused]] const bool kBusyIndicatorInstalled =
    (SetBusyIndicator(&WaitCursor::begin, &WaitCursor::end), true);

// The rules' wait notice: a small frame on top of everything with the text, painted at each change. Only
// painting runs meanwhile, never the user's input: the rule that waits is in the middle of its work. A
// cancellable notice is modal and has a Cancel button (Escape too), the only input that reaches the program
// while it is up.
class WaitNotice : public QFrame {
public:
    WaitNotice() {
        setObjectName(QStringLiteral("WaitNotice"));
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setFrameShape(QFrame::Box);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        text_ = new QLabel(this);
        text_->setObjectName(QStringLiteral("WaitNoticeText"));
        text_->setAlignment(Qt::AlignCenter);
        text_->setWordWrap(true);
        text_->setMinimumWidth(373);
        layout->addWidget(text_);
        cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
        cancel_->setObjectName(QStringLiteral("WaitNoticeCancel"));
        layout->addWidget(cancel_, 0, Qt::AlignCenter);
        QObject::connect(cancel_, &QPushButton::clicked, [] { CancelWaitNotice(); });
    }
    void present(const QString &text, bool cancellable) {
        if (cancellable != cancellable_ && isVisible())
            hide();  // the modality of a shown window does not change
        cancellable_ = cancellable;
        setWindowModality(cancellable ? Qt::ApplicationModal : Qt::NonModal);
        cancel_->setVisible(cancellable);
        text_->setText(text);
        // The size has to follow the new text before the centring below, which works from rect().
        adjustSize();
        // If the notice is itself the active window it cannot serve as its own anchor, so the
        // screen is used.
        const QWidget *active = QApplication::activeWindow();
        const QRect area =
            active && active != this
                ? active->frameGeometry()
                : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                    : QRect(0, 0, 800, 600));
        move(area.center() - rect().center());
        show();
        raise();
        if (cancellable) {
            activateWindow();
            cancel_->setFocus();
        }
        repaint();
        // A cancellable notice needs clicks and keys to arrive, and its application modality
        // blocks input to the other windows. Otherwise user input stays queued and is delivered
        // later, so no handler starts in the middle of the rule's work.
        QCoreApplication::processEvents(cancellable ? QEventLoop::AllEvents
                                                    : QEventLoop::ExcludeUserInputEvents);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override {
        if (cancellable_ && event->key() == Qt::Key_Escape)
            CancelWaitNotice();
        else
            QFrame::keyPressEvent(event);
    }

private:
    QLabel *text_;
    QPushButton *cancel_;
    bool cancellable_ = false;
};

void presentWaitNotice(const QString &text, bool cancellable) {
    // The pointer turns null if the widget is destroyed, and the next text then builds a new one.
    // An empty text before the first notice creates nothing.
    static QPointer<WaitNotice> notice;
    if (text.isEmpty()) {
        if (notice)
            notice->hide();
        return;
    }
    if (!notice)
        notice = new WaitNotice;
    notice->present(text, cancellable);
}

[[maybe_unused]] const bool kWaitNoticeInstalled = (SetWaitNoticePresenter(&presentWaitNotice), true);
}  // namespace
