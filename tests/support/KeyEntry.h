#pragma once
// Entry by key presses alone, for GUI tests: what has the focus (a field's name, or "grid:<field>" for a
// cell of a grid), a key press where the focus is, text typed key by key, Enter pressed until the
// keyboard reaches a field, and messages read in real modal boxes. Header only; main thread.

#include "platform/sys/Questions.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace keyentry {

// What the keyboard reaches: the field that has the focus, or "grid:<field>" for a cell of the lines.
inline QString focusedField(DataGrid *grid) {
    QWidget *f = QApplication::focusWidget();
    if (!f)
        return QStringLiteral("<none>");
    for (QWidget *w = f; w; w = w->parentWidget())
        if (w == grid) {
            const GridColumn *c = grid->model()->columnAt(grid->view()->currentIndex().column());
            return QStringLiteral("grid:") + (c ? c->fieldName : QString());
        }
    for (QWidget *w = f; w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            return w->objectName();
    return QString::fromLatin1(f->metaObject()->className());
}

inline void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget *f = QApplication::focusWidget();
    QTest::keyClick(f ? f : QApplication::activeWindow(), Qt::Key(key), modifiers);
    QTest::qWait(modifiers & Qt::AltModifier ? 250 : 0);  // a mnemonic clicks after its animation
}

inline void typeText(const QString &text) {
    for (const QChar ch : text) {
        QWidget *f = QApplication::focusWidget();
        QTest::keyClick(f, ch.toLatin1());
    }
}

// A double click as the mouse gives it: a click, then the second press that makes it double.
inline void doubleClick(QWidget *widget, const QPoint &at) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
}

// Presses Enter until the keyboard is on field (at most a few stops on the way) and types text there.
inline void enterTo(DataGrid *grid, const QString &field, const QString &text, QStringList &stops) {
    for (int i = 0; i < 12 && focusedField(grid) != field; ++i) {
        press(Qt::Key_Return);
        stops << focusedField(grid);
    }
    ASSERT_EQ(focusedField(grid), field) << stops.join(QLatin1String(" > ")).toStdString();
    typeText(text);
}

// The fields Enter stops at from where the keyboard is until it reaches a cell of grid (at most limit
// presses), as focusedField names them, the first where it starts and the last the cell's; at a stop that
// typed names, its text is typed before Enter.
inline QString enterStopsToGrid(DataGrid *grid, const QHash<QString, QString> &typed = {}, int limit = 30) {
    QStringList stops{focusedField(grid)};
    while (!stops.last().startsWith(QLatin1String("grid:")) && stops.size() < limit) {
        if (const auto text = typed.constFind(stops.last()); text != typed.constEnd())
            typeText(*text);
        press(Qt::Key_Return);
        stops << focusedField(grid);
    }
    return stops.join(QLatin1Char(' '));
}

// The controls Tab stops at from where the keyboard is until it reaches stop (at most limit presses), by
// object name; stop is not among them. Empty when stop is never reached.
inline QStringList tabStopsUntil(QWidget *stop, int limit = 40) {
    QStringList stops;
    for (int i = 0; i < limit; ++i) {
        QWidget *f = QApplication::focusWidget();
        if (!f)
            return {};
        if (f == stop)
            return stops;
        stops << (f->objectName().isEmpty() ? QString::fromLatin1(f->metaObject()->className())
                                            : f->objectName());
        press(Qt::Key_Tab);
    }
    return {};
}

// Keys as the window system delivers them, one at each turn of the event loop: to the open popup (a box's
// rows, a completer's list), else to the window that has the keyboard. A key that opens a modal window
// (a search dialog) does not hold up the rest: they go into that window, as a typist's keys do. run()
// waits until every step is taken; a step may also be a check made between two keys.
class Typist {
public:
    Typist &type(const QString &text) {
        for (const QChar ch : text) {
            const char latin = ch.toLatin1();
            const Qt::Key key =
                latin > ' ' && latin < 127 ? Qt::Key(QTest::asciiToKey(latin)) : Qt::Key_Space;
            steps_.push_back({key, QString(ch), ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, {}});
        }
        return *this;
    }
    Typist &key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        steps_.push_back({key, QString(), modifiers, {}});
        return *this;
    }
    Typist &then(std::function<void()> check) {
        steps_.push_back({0, QString(), Qt::NoModifier, std::move(check)});
        return *this;
    }
    // True when every step was taken in time.
    bool run(int timeoutMs = 20000) {
        next_ = 0;
        finished_ = false;
        schedule();
        const bool done = QTest::qWaitFor([&] { return finished_; }, timeoutMs);
        QApplication::processEvents();
        return done;
    }

private:
    struct Step {
        int key;
        QString text;
        Qt::KeyboardModifiers modifiers;
        std::function<void()> check;
    };
    // Each step from a timer of its own, the next one set going first: a key that opens a modal window
    // holds its own timer until the window closes, and the keys after it go into that window.
    void schedule() {
        QTimer::singleShot(15, &context_, [this] { takeStep(); });
    }
    void takeStep() {
        if (next_ >= steps_.size()) {
            finished_ = true;
            return;
        }
        const Step step = steps_[next_++];
        schedule();
        if (step.check) {
            step.check();
            return;
        }
        QWidget *to = QApplication::activePopupWidget();
        if (!to && QApplication::focusWidget())
            to = QApplication::focusWidget()->window();
        if (!to)
            to = QApplication::activeWindow();
        if (!to && home_) {
            // A window system gives the window back its activation when a dialog over it closes; the
            // offscreen platform does not.
            home_->activateWindow();
            QApplication::setActiveWindow(home_);
            to = home_;
        }
        if (!home_ && to && !to->isModal() && !(to->windowFlags() & Qt::Popup))
            home_ = to;
        if (to && to->windowHandle())
            QTest::sendKeyEvent(QTest::Click, to->windowHandle(), Qt::Key(step.key), step.text,
                                step.modifiers);
    }
    std::vector<Step> steps_;
    size_t next_ = 0;
    bool finished_ = false;
    QPointer<QWidget> home_;
    QObject context_;
};

// Every message shown as the program shows it: a real modal box that takes the focus from what the user
// was typing in, read for a moment and closed with its default button; the texts are kept in order. The
// answerer before it comes back when it goes.
class ModalMessageBoxes : public ScopedMessageAnswerer {
public:
    ModalMessageBoxes() {
        SetMessageAnswerer([this](const MessageRecord &m) {
            shown << m.text;
            const QPointer<QWidget> was = QApplication::activeWindow();
            QMessageBox box(QMessageBox::Information, m.caption, m.text, QMessageBox::Ok);
            QTimer::singleShot(60, &box, [&box] { box.done(QMessageBox::Ok); });
            box.exec();
            if (was) {  // as the window manager gives the window back its activation
                was->activateWindow();
                (void)QTest::qWaitForWindowActive(was);
            }
            return static_cast<int>(ResultOfButton(m.defaultButton));
        });
    }
    QStringList shown;
};

}  // namespace keyentry
