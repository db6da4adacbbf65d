/*
 * Draws the feedback shown while the program is busy: a splash with a progress bar, one shared
 * wait window, and a panel animated by a timer. The splash builds two pages alike in its
 * constructor, fills in their texts, and then advances when StepProgress is called. The wait
 * window is held in a global that showing replaces, updating tests and hiding clears. The panel's
 * timer runs Step, which moves the bar or frame state and requests a repaint; paintEvent draws
 * from that state.
 */
#include "shell/Splash.h"

#include "shell/AppTitle.h"
#include "shell/WinUtils.h"

#include <QApplication>
#include <QDate>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

TSplashForm *SplashForm = nullptr;
TWaitWindowForm *WaitWindowForm = nullptr;

QString SplashApplicationName(const QString &title) {
    QString name = title;
    name.remove(QStringLiteral("Molvo "));
    name.replace(QStringLiteral("& "), QStringLiteral("&& "));
    return name;
}

QString SplashNotice(int year) {
    return QStringLiteral("Copyright \u00A9 2008-%1 Molvo Solutions. All rights reserved.").arg(year);
}

namespace {

// Hands the three labels back through the reference parameters, still without text. The page has
// no parent here; the stacked widget it is added to takes ownership.
QWidget *splashPage(QLabel *&application, QLabel *&version, QLabel *&notice, const QColor &background) {
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette p = page->palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, Qt::white);
    page->setPalette(p);
    auto *l = new QVBoxLayout(page);
    application = new QLabel(page);
    QFont f = application->font();
    f.setPointSize(28);
    f.setBold(true);
    application->setFont(f);
    version = new QLabel(page);
    notice = new QLabel(page);
    l->addStretch();
    l->addWidget(application);
    l->addWidget(version);
    l->addStretch();
    l->addWidget(notice);
    return page;
}

}  // namespace

TSplashForm::TSplashForm(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TSplashForm"));
    setFixedSize(589, 378);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PageControl = new QStackedWidget(this);
    PageControl->addWidget(
        splashPage(lblApplication, lblVersion, lbCopyRightYears, QColor(0x1f, 0x4e, 0x79)));
    PageControl->addWidget(
        splashPage(lblApplication1, lblVersion1, lbCopyRightYears1, QColor(0x2e, 0x6b, 0x3a)));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setRange(0, 100);
    // Without a value set, a new bar reports -1, and StepProgress adds to the value reported.
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ProgressBar->setFixedHeight(8);
    layout->addWidget(PageControl);
    layout->addWidget(ProgressBar);
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    // Must come after both pages are built, since it writes to the labels of each.
    FormCreate();
}

void TSplashForm::FormCreate() {
    lblApplication->setText(SplashApplicationName(ApplicationTitle));
    QString version;
    GetExeVersion(version);
    lblVersion->setText(QStringLiteral("Version ") + version);
    // The second page copies the first, so the two cannot show different texts.
    lblApplication1->setText(lblApplication->text());
    lblVersion1->setText(lblVersion->text());
    lbCopyRightYears->setText(SplashNotice(QDate::currentDate().year()));
    lbCopyRightYears1->setText(lbCopyRightYears->text());
    PageControl->setCurrentIndex(0);
}

void TSplashForm::StepProgress(int by) {
    // QProgressBar ignores a value outside its range, so the sum is capped: from 95, a step of 10
    // gives 100 instead of leaving the bar at 95.
    ProgressBar->setValue(qMin(ProgressBar->maximum(), ProgressBar->value() + by));
    repaint();
}

TWaitWindowForm::TWaitWindowForm(QWidget *owner) : WaitWindow(owner) {
    setObjectName(QStringLiteral("TWaitWindowForm"));
}

void ShowWaitWindow(const QString &message) {
    // The earlier window goes first, so that it cannot be picked as the owner of the new one.
    delete WaitWindowForm;
    WaitWindowForm = new TWaitWindowForm(QApplication::activeWindow());
    WaitWindowForm->setMessage(message);
    WaitWindowForm->showCentred();
}

void UpdateWaitWindow(const QString &message) {
    if (!WaitWindowForm)
        return;
    WaitWindowForm->setMessage(message);
    WaitWindowForm->repaint();
    // Handlers run in here may hide or replace the wait window, so the pointer must be tested
    // again before any use after this call.
    QApplication::processEvents();
}

void HideWaitWindow() {
    TWaitWindowForm *w = WaitWindowForm;
    // Cleared before the delete, so code that runs during destruction finds no window. With none
    // open, the delete does nothing.
    WaitWindowForm = nullptr;
    delete w;
}

TcbAnimation::TcbAnimation(QWidget *owner) : QWidget(owner) {
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::red);
    setPalette(p);
    setAutoFillBackground(true);
    connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
}

int TcbAnimation::frameCount() const {
    switch (AnimationStyle) {
        case 1:
            return 10;  // progress frames
        case 2:
            return 19;  // search frames
        case 3:
            return 8;  // small search frames
        default:
            return 0;
    }
}

// Interval is read here alone, so a new value takes effect at the next activation.
void TcbAnimation::SetActive(bool value) {
    active_ = value;
    timer_.stop();
    if (!value) {
        update();
        return;
    }
    left_ = right_ = phase_ = frame_ = steps_ = 0;
    timer_.start(Interval);
}

void TcbAnimation::Step() {
    ++steps_;
    if (AnimationStyle == 0) {
        const int w = width();
        // Integer division gives 0 below 50 pixels, so at least 1 keeps the bar moving. At width
        // 200 the step is 4: growing takes 51 steps, as the edge must pass 200 before it is
        // clamped, and the other three phases take 50 each, 201 in all.
        const int step = qMax(1, w / 50);
        switch (phase_) {
            case 0:  // the right edge grows to the full width
                right_ += step;
                if (right_ > w) {
                    right_ = w;
                    phase_ = 1;
                }
                break;
            case 1:  // the left edge follows
                left_ += step;
                if (left_ >= right_) {
                    left_ = right_;
                    phase_ = 2;
                }
                break;
            case 2:  // the left edge moves back
                left_ -= step;
                if (left_ < 1) {
                    left_ = 0;
                    phase_ = 3;
                }
                break;
            default:  // the right edge moves back, and the cycle starts again
                right_ -= step;
                if (right_ < 1) {
                    right_ = 0;
                    phase_ = 0;
                }
                break;
        }
    } else if (frameCount() > 0) {
        // Wraps after the last frame: with 10 frames, 9 is followed by 0. The test above also
        // keeps the divisor from being 0 for an unknown style.
        frame_ = (frame_ + 1) % frameCount();
    }
    update();
}

void TcbAnimation::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (!active_)
        return;
    if (AnimationStyle == 0) {
        p.fillRect(QRect(left_, 0, right_ - left_, height()), BarColor);
        return;
    }
    // Frame styles: a ring of segments with the current one lit (drawn, not loaded).
    const int n = frameCount();
    const QPointF c = QRectF(rect()).center();
    // The margin of 3 leaves room for the dots' radius of 2.5: a 40 by 40 panel gives a ring
    // radius of 17, reaching 19.5 of the 20 available.
    const double r = qMin(width(), height()) / 2.0 - 3;
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < n; ++i) {
        // Frame 0 lies at the right, and as y grows downwards the lit dot travels clockwise; of 8
        // frames, frame 2 is at the bottom.
        const double a = 2 * M_PI * i / n;
        p.setBrush(i == frame_ ? BarColor : palette().mid().color());
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a)), 2.5, 2.5);
    }
}
