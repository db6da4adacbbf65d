#include "platform/ui/WaitWindow.h"

#include "platform/sys/Questions.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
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

void WaitCursor::end() {
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

ActivityDots::ActivityDots(QWidget *parent) : QWidget(parent) {
    step_.setInterval(150);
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
    move(area.center() - rect().center());
    show();
    raise();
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
// painting runs meanwhile, never the user's input: the rule that waits is in the middle of its work.
void presentWaitNotice(const QString &text) {
    static QPointer<QLabel> notice;
    if (text.isEmpty()) {
        if (notice)
            notice->hide();
        return;
    }
    if (!notice) {
        notice = new QLabel;
        notice->setObjectName(QStringLiteral("WaitNotice"));
        notice->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        notice->setFrameShape(QFrame::Box);
        notice->setMargin(16);
        notice->setAlignment(Qt::AlignCenter);
        notice->setWordWrap(true);
        notice->setMinimumWidth(373);
    }
    notice->setText(text);
    notice->adjustSize();
    const QWidget *active = QApplication::activeWindow();
    const QRect area =
        active ? active->frameGeometry()
               : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                   : QRect(0, 0, 800, 600));
    notice->move(area.center() - notice->rect().center());
    notice->show();
    notice->raise();
    notice->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

[[maybe_unused]] const bool kWaitNoticeInstalled = (SetWaitNoticePresenter(&presentWaitNotice), true);
}  // namespace
