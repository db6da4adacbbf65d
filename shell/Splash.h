#pragma once
// Feedback while the program is busy: the splash form that carries start-up progress to the end of the
// sign-in, the wait window that long operations open, update and close, and the animated busy panel.
// Main thread only; the panel's animation runs on a main-thread timer.

#include "platform/ui/WaitWindow.h"

#include <QColor>
#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QStackedWidget;

class TSplashForm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashForm(QWidget *parent = nullptr);

    QStackedWidget *PageControl;
    QLabel *lblApplication, *lblVersion, *lbCopyRightYears;
    QLabel *lblApplication1, *lblVersion1, *lbCopyRightYears1;
    QProgressBar *ProgressBar;

    void FormCreate();
    void StepProgress(int by);  // advances the bar and repaints at once
};

// The product name the splash shows: every "Molvo " removed, "& " doubled so the ampersand shows.
QString SplashApplicationName(const QString &title);
// The notice line with the current year closing its range.
QString SplashNotice(int year);

extern TSplashForm *SplashForm;

class TWaitWindowForm : public WaitWindow {
    Q_OBJECT
public:
    explicit TWaitWindowForm(QWidget *owner = nullptr);
    QLabel *lblMsg() const { return message_; }
    QProgressBar *cxProgressBar1() const { return bar_; }
    QTimer &Timer1() { return pump_; }
};

extern TWaitWindowForm *WaitWindowForm;
// Opens the wait window (one at a time) with the message and paints it at once.
void ShowWaitWindow(const QString &message);
void UpdateWaitWindow(const QString &message);
void HideWaitWindow();

// A busy panel: style 0 a bar sweeping to and fro, 1 to 3 frame animations (progress, search, small
// search). Activating an active panel restarts it.
class TcbAnimation : public QWidget {
    Q_OBJECT
public:
    explicit TcbAnimation(QWidget *owner = nullptr);
    bool Active() const { return active_; }
    void SetActive(bool value);
    int AnimationStyle = 0;
    int Interval = 100;  // milliseconds per step
    QColor BarColor = Qt::blue;

    // State of the bar style, for painting and for tests.
    int barLeft() const { return left_; }
    int barRight() const { return right_; }
    int phase() const { return phase_; }
    int frame() const { return frame_; }
    int frameCount() const;
    void Step();  // one step of the animation

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QTimer timer_;
    bool active_ = false;
    int left_ = 0, right_ = 0, phase_ = 0, frame_ = 0, steps_ = 0;
};
