#pragma once
// A seeded random user of a window: key presses (Enter, Tab, Escape, F-keys, arrows, Alt mnemonics,
// Ctrl chords), typed values (unknown codes, empty entries, huge numbers, dates out of range, long and
// odd text), clicks and double clicks on buttons, boxes, tabs, headers and grid cells. Every window the
// steps open is met as it is shown: a message box is answered with one of its buttons, a dialog or
// another window gets a few steps of its own and is then closed, a popup gets a key or is closed; so a
// run never waits for a person, and what a box shows from deep inside a widget runs in its real event
// loop. Every step is written to the log before it is taken, so a crash's last lines name the input that
// led to it. The same seed gives the same steps. Main thread only.

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdio>
#include <exception>
#include <functional>
#include <random>

class QWidget;
class QWindow;

class RandomUser : public QObject {
public:
    RandomUser(quint64 seed, std::FILE *log);
    ~RandomUser() override;

    // One step on root, the window that is being used (a screen in its tab), or on what covers it.
    void step(QWidget *root);
    // While on, every window shown is closed at once (message boxes answered No, Cancel or OK): for
    // closing the screens after a run.
    void setClosing(bool on) { closing_ = on; }
    // Messages the run was shown (box texts), and the steps taken.
    int messages() const { return messages_; }
    int steps() const { return steps_; }
    // Lets pending events run as the event loop would, deferred deletes included.
    void settle();

    // What the program does with an error that reaches its event loop; the steps hand it each one.
    std::function<void(std::exception_ptr)> unhandled;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int pick(int n);  // 0 .. n-1
    bool chance(int percent);
    void log(const QString &line);
    QString describe(QWidget *w) const;

    void pressKey(const QPointer<QWidget> &root);
    void typeValue(const QPointer<QWidget> &root);
    void click(const QPointer<QWidget> &root, bool buttonsOnly);
    void clickGridCell(const QPointer<QWidget> &root);
    void focusSomething(const QPointer<QWidget> &root);

    // The widget of root's window that keys reach now, after making sure it is inside root.
    QWidget *keyTarget(const QPointer<QWidget> &root);
    void sendKey(const QPointer<QWidget> &root, int key, Qt::KeyboardModifiers modifiers,
                 const QString &text = {});
    void sendClick(QWidget *w, QPoint pos, Qt::MouseButton button, bool doubleClick);

    void meet(QPointer<QWidget> window);  // a window that was shown
    void answerBox(QWidget *box);
    void usePopup(QWidget *popup);
    void useWindow(QWidget *window);

    std::mt19937_64 rng_;
    std::FILE *log_;
    bool closing_ = false;
    int depth_ = 0;  // windows met inside windows
    int messages_ = 0;
    int steps_ = 0;
};
