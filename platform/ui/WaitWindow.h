#pragma once
// Busy feedback: the hourglass cursor for the whole application, a row of moving dots, and the small
// always-on-top wait window (message, moving bar, dots) that keeps painting while the main thread works,
// through a one-second timer that lets pending events run. Every program that links this shows the rules'
// BusyScope as the hourglass and their wait notices (Questions.h) in a small frame on top. Main thread only.

#include <QFrame>
#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;

// The hourglass over every window while it lives; nests.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
    static void begin();  // the same without a scope, for sequences that end elsewhere
    static void end();
};

// Horizontal dots, one of them lit, moving on a timer of its own while shown.
class ActivityDots : public QWidget {
    Q_OBJECT
public:
    explicit ActivityDots(QWidget *parent = nullptr);
    int litDot() const { return lit_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QTimer step_;
    int lit_ = 0;
    static constexpr int kDots = 5;
};

class WaitWindow : public QWidget {
    Q_OBJECT
public:
    explicit WaitWindow(QWidget *owner = nullptr);
    void setMessage(const QString &message);
    QString message() const;
    void showCentred();  // shown without blocking, centred on the owner (or the screen), painted at once

protected:
    // Lets pending events run, so the window repaints while its caller keeps the main thread busy.
    virtual void pumpTimerFired();

    QFrame *frame_;
    QLabel *message_;
    QProgressBar *bar_;
    ActivityDots *dots_;
    QTimer pump_;
};
