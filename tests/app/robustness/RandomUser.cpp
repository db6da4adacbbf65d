/*
 * Drives a window as a seeded random user and meets each window that its actions open. step()
 * rolls one action, which picks a target below the root window, writes a log line and sends the
 * input through the native window. Those actions can delete or close what they work on, so the
 * root travels as a QPointer and is tested again after input. An event filter on the application
 * notices new windows and queues meet(), which answers, uses or closes them and may call step()
 * again inside them. Every random choice draws on rng_, so adding, dropping or reordering a draw
 * changes the rest of a seeded run.
 */
#include "tests/app/robustness/RandomUser.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

namespace {

// A key press as it is sent, with the name the log shows for it. pressKey() picks evenly among the
// table's entries, so an entry listed twice comes up twice as often: Enter has 2 of 48 places, F1
// has 1.
struct Key {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char *name;
};

// The keys of an entry screen's user.
const Key kKeys[] = {
    {Qt::Key_Return, Qt::NoModifier, "Enter"},
    {Qt::Key_Return, Qt::NoModifier, "Enter"},
    {Qt::Key_Enter, Qt::KeypadModifier, "keypad Enter"},
    {Qt::Key_Tab, Qt::NoModifier, "Tab"},
    {Qt::Key_Tab, Qt::NoModifier, "Tab"},
    {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"},
    {Qt::Key_Escape, Qt::NoModifier, "Esc"},
    {Qt::Key_Up, Qt::NoModifier, "Up"},
    {Qt::Key_Down, Qt::NoModifier, "Down"},
    {Qt::Key_Down, Qt::NoModifier, "Down"},
    {Qt::Key_Left, Qt::NoModifier, "Left"},
    {Qt::Key_Right, Qt::NoModifier, "Right"},
    {Qt::Key_PageUp, Qt::NoModifier, "PgUp"},
    {Qt::Key_PageDown, Qt::NoModifier, "PgDn"},
    {Qt::Key_Home, Qt::NoModifier, "Home"},
    {Qt::Key_End, Qt::NoModifier, "End"},
    {Qt::Key_Insert, Qt::NoModifier, "Ins"},
    {Qt::Key_Delete, Qt::NoModifier, "Del"},
    {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
    {Qt::Key_Space, Qt::NoModifier, "Space"},
    {Qt::Key_Delete, Qt::ControlModifier, "Ctrl+Del"},
    {Qt::Key_Return, Qt::ControlModifier, "Ctrl+Enter"},
    {Qt::Key_Home, Qt::ControlModifier, "Ctrl+Home"},
    {Qt::Key_End, Qt::ControlModifier, "Ctrl+End"},
    {Qt::Key_Down, Qt::AltModifier, "Alt+Down"},
    {Qt::Key_Down, Qt::ShiftModifier, "Shift+Down"},
    {Qt::Key_A, Qt::ControlModifier, "Ctrl+A"},
    {Qt::Key_C, Qt::ControlModifier, "Ctrl+C"},
    {Qt::Key_V, Qt::ControlModifier, "Ctrl+V"},
    {Qt::Key_X, Qt::ControlModifier, "Ctrl+X"},
    {Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"},
    {Qt::Key_F, Qt::ControlModifier, "Ctrl+F"},
    {Qt::Key_N, Qt::ControlModifier, "Ctrl+N"},
    {Qt::Key_S, Qt::ControlModifier, "Ctrl+S"},
    {Qt::Key_P, Qt::ControlModifier, "Ctrl+P"},
    {Qt::Key_D, Qt::ControlModifier, "Ctrl+D"},
    {Qt::Key_F1, Qt::NoModifier, "F1"},
    {Qt::Key_F2, Qt::NoModifier, "F2"},
    {Qt::Key_F3, Qt::NoModifier, "F3"},
    {Qt::Key_F4, Qt::NoModifier, "F4"},
    {Qt::Key_F5, Qt::NoModifier, "F5"},
    {Qt::Key_F6, Qt::NoModifier, "F6"},
    {Qt::Key_F7, Qt::NoModifier, "F7"},
    {Qt::Key_F8, Qt::NoModifier, "F8"},
    {Qt::Key_F9, Qt::NoModifier, "F9"},
    {Qt::Key_F10, Qt::NoModifier, "F10"},
    {Qt::Key_F11, Qt::NoModifier, "F11"},
    {Qt::Key_F12, Qt::NoModifier, "F12"},
};

// What a user types into a field or a cell: codes that exist in a new company and codes that do not,
// nothing at all, numbers too large for any column, dates no calendar has, text no column is made for.
const char *const kValues[] = {
    "",
    " ",
    "0",
    "1",
    "2",
    "-1",
    "10",
    "12.5",
    "-0.001",
    "0.0000001",
    "1,234.56",
    "12.34.56",
    "99999999999999999999",
    "123456789012345.6789",
    "1e308",
    "-1e308",
    "NaN",
    "ZZZ-NO-SUCH-CODE",
    "zz?*%_",
    "11010001",
    "12020001",
    "1101",
    "CASH",
    "PCS",
    "A",
    "*",
    "31/02/2023",
    "00/00/0000",
    "29/02/2100",
    "31/12/9999",
    "01/01/0001",
    "13/13/13",
    "32/01/2024",
    "1/1",
    "99:99",
    "'; delete from ACMASTER; --",
    "\"quoted\"",
    "back\\slash",
    "<b>&amp;</b>",
    "\xd9\xa1\xd9\xa2\xd9\xa3",  // Arabic-Indic digits
    "\xc3\x9cml\xc3\xa4ut \xc3\xa9t\xc3\xa9",
};

// Kept out of kValues because it is built at run time; typeValue() reaches it through one extra
// index past the end of that table.
QString longText() {
    return QString(300, QLatin1Char('W'));
}

// Climbs the parent chain, so root counts as inside itself and a null w gives false. The chain
// crosses window borders: a dialog whose parent lies in root is inside it too, which is why the
// callers that choose targets also compare window().
bool isInside(const QWidget *w, const QWidget *root) {
    for (; w; w = w->parentWidget())
        if (w == root)
            return true;
    return false;
}

// isVisible() also needs every ancestor to be shown, so widgets on a hidden tab page drop out. The
// size test drops widgets collapsed to a pixel or two, where a click could hardly land.
bool usable(const QWidget *w) {
    return w->isVisible() && w->isEnabled() && w->width() > 2 && w->height() > 2;
}

// Windows that come and go by themselves: tool tips, the wait window, the splash.
bool passesBy(const QWidget *w) {
    // inherits() compares class names at run time, so these classes need no header here; renaming
    // one of them would silently end its exemption.
    const Qt::WindowType type = w->windowType();
    return type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop ||
           w->inherits("WaitWindow") || w->inherits("QRubberBand") || w->inherits("QTipLabel");
}

}  // namespace

// The filter sits on the application object, so it sees the events of every widget. The
// QApplication must exist before this object is made and must outlive it, since the destructor
// takes the filter off again.
RandomUser::RandomUser(quint64 seed, std::FILE *log) : rng_(seed), log_(log) {
    qApp->installEventFilter(this);
}

RandomUser::~RandomUser() {
    qApp->removeEventFilter(this);
}

// For n of 1 or less the answer is 0 and nothing is drawn from rng_. An empty list therefore also
// gives 0, which is no valid index, so callers test for empty lists first. How a draw maps to the
// range is up to the standard library, so a seed repeats its numbers only with the same one.
int RandomUser::pick(int n) {
    return n <= 1 ? 0 : int(std::uniform_int_distribution<int>(0, n - 1)(rng_));
}

// pick(100) gives 0 to 99, so chance(12) is true for 0 to 11, which is 12 draws in 100.
bool RandomUser::chance(int percent) {
    return pick(100) < percent;
}

void RandomUser::log(const QString &line) {
    if (!log_)
        return;
    // The empty string padded to depth_ * 2 columns makes the indent: at depth 2 a line starts
    // after four spaces, so steps taken inside a met window stand below the step that opened it.
    std::fprintf(log_, "%*s%s\n", depth_ * 2, "", line.toUtf8().constData());
    // Flushed line by line, because text still in the stdio buffer would be lost if the process
    // crashed in the step that follows.
    std::fflush(log_);
}

// Joins up to three object names, the nearest ones, with the outermost first. Unnamed widgets and
// Qt's own "qt_" names are passed over without using up a place: a QLineEdit "code" in an unnamed
// frame in "header" in "screen" gives "QLineEdit screen.header.code".
QString RandomUser::describe(QWidget *w) const {
    if (!w)
        return QStringLiteral("<none>");
    QStringList path;
    for (QWidget *p = w; p && path.size() < 3; p = p->parentWidget())
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_")))
            path.prepend(p->objectName());
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + path.join(QLatin1Char('.'));
}

void RandomUser::settle() {
    try {
        // Stops after about 20 ms, so a program that keeps posting events cannot hold the run
        // here.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() alone can leave deleteLater() objects alive, as their deletion normally
        // waits for control to return to the event loop. The null receiver means the objects of
        // the whole thread.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } catch (...) {
        // Calling an empty std::function would itself throw, so without a handler the exception
        // ends here. The other places that send input follow the same pattern.
        if (unhandled)
            unhandled(std::current_exception());
    }
}

void RandomUser::step(QWidget *window) {
    // Any step may close what it works on: every use of it checks that it is still there.
    const QPointer<QWidget> root(window);
    if (!root)
        return;
    // Steps inside met windows come through here too, so the count covers the nested ones as well
    // as those the run asked for.
    ++steps_;
    // Something in front of the screen (a popup, a box of an earlier step still shown) takes the step.
    if (QWidget *popup = QApplication::activePopupWidget(); popup && !passesBy(popup)) {
        // An open popup takes the keyboard and mouse, so input meant for root would not arrive
        // there. This turn goes to the popup instead.
        usePopup(popup);
        return;
    }
    // Out of 100: 36 keys, 22 typed values, 12 clicks on any control, 8 on buttons alone, 14 grid
    // clicks and 8 focus changes. With no grid the 14 go to typing, and with nothing to click the
    // clicks become key presses.
    const int roll = pick(100);
    if (roll < 36)
        pressKey(root);
    else if (roll < 58)
        typeValue(root);
    else if (roll < 70)
        click(root, false);
    else if (roll < 78)
        click(root, true);
    else if (roll < 92)
        clickGridCell(root);
    else
        focusSomething(root);
    // Gives a meet() queued for a window that was shown without its own event loop the chance to
    // run before the next step.
    settle();
}

QWidget *RandomUser::keyTarget(const QPointer<QWidget> &root) {
    // The keys of root's window reach the widget that has its focus; a user first clicks into root.
    if (!root)
        return nullptr;
    // This is the focus widget the window remembers, which is there even while the window is not
    // the active one.
    QWidget *focus = root->window()->focusWidget();
    if (focus && isInside(focus, root) && focus->isVisible())
        return focus;
    // Moving the focus can run the program's focus handlers, which may destroy root, hence the
    // second test below.
    focusSomething(root);
    if (!root)
        return nullptr;
    focus = root->window()->focusWidget();
    // With nothing to focus inside root, root itself stands in; sendKey() needs the target only to
    // find its window.
    return focus && isInside(focus, root) ? focus : root.data();
}

void RandomUser::sendKey(const QPointer<QWidget> &root, int key, Qt::KeyboardModifiers modifiers,
                         const QString &text) {
    QWidget *target = keyTarget(root);
    if (!target)
        return;
    // The key goes to the native window and not to the widget, so Qt routes it as it does real
    // input, shortcuts and focus included. A window that has not been created natively has no
    // handle, and the key is dropped.
    QWindow *window = target->window()->windowHandle();
    if (!window)
        return;
    try {
        // If the key opens a modal dialog, this call returns only after that dialog's loop has
        // ended, with the dialog met in between. Any widget pointer held from before may be
        // dangling by then.
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key(key), text, modifiers);
    } catch (...) {
        if (unhandled)
            unhandled(std::current_exception());
    }
}

void RandomUser::pressKey(const QPointer<QWidget> &root) {
    // Now and then the mnemonic of a caption on the screen, as a user reaches a button or a field.
    if (!root)
        return;
    if (chance(12)) {
        QString letters;
        // Takes the character after the ampersand, so "&Save" yields S.
        static const QRegularExpression mnemonic(QStringLiteral("&([A-Za-z0-9])"));
        for (QWidget *w : root->findChildren<QWidget *>()) {
            if (!w->isVisible())
                continue;
            QString text;
            if (auto *b = qobject_cast<QAbstractButton *>(w))
                text = b->text();
            else if (auto *l = qobject_cast<QLabel *>(w))
                text = l->text();
            const auto m = mnemonic.match(text);
            // Letters are not made unique: one that three captions share is three times as likely
            // to be picked.
            if (m.hasMatch())
                letters += m.captured(1).toUpper();
        }
        // With no mnemonic on the screen any letter from A to Z is tried, which may well do
        // nothing.
        const QChar letter = letters.isEmpty() ? QChar(QLatin1Char(char('A' + pick(26))))
                                               : letters.at(pick(int(letters.size())));
        // keyTarget() may have to move the focus first, and it then logs its own "focus" line
        // above this one.
        log(QStringLiteral("key Alt+%1 at %2").arg(letter).arg(describe(keyTarget(root))));
        sendKey(root, QTest::asciiToKey(letter.toLatin1()), Qt::AltModifier);
        return;
    }
    const Key &k = kKeys[pick(int(std::size(kKeys)))];
    log(QStringLiteral("key %1 at %2").arg(QLatin1String(k.name)).arg(describe(keyTarget(root))));
    sendKey(root, k.key, k.modifiers);
}

void RandomUser::typeValue(const QPointer<QWidget> &root) {
    if (!root)
        return;
    const int n = int(std::size(kValues));
    // The range is one larger than the table; the last index stands for the long text.
    const int which = pick(n + 1);
    const QString value = which == n ? longText() : QString::fromUtf8(kValues[which]);
    // Typing replaces what a field holds as often as it adds to it.
    const bool replace = chance(50);
    const int after = pick(4);  // then nothing, Enter, Tab or Esc
    static const char *const kAfter[] = {"", " Enter", " Tab", " Esc"};
    // Good only until the first key is sent, since a key may delete it. It is used for the log
    // line alone, and sendKey() looks the target up again for each key.
    QWidget *target = keyTarget(root);
    // A single arg() call fills all the places at once, so a percent sign in a typed value is not
    // taken for a marker. Long values are cut: the 300 letters show as WWWWWWWW...(300).
    log(QStringLiteral("type \"%1\"%2%3 at %4")
            .arg(value.size() > 40 ? value.left(8) + QStringLiteral("...(%1)").arg(value.size()) : value,
                 replace ? QStringLiteral(" over") : QString(), QLatin1String(kAfter[after]),
                 describe(target)));
    // End comes first because Shift+Home selects only from the cursor back to the start; from the
    // middle of a line it would leave the text on the right standing.
    if (replace) {
        sendKey(root, Qt::Key_End, Qt::NoModifier);
        sendKey(root, Qt::Key_Home, Qt::ShiftModifier);
        sendKey(root, Qt::Key_Delete, Qt::NoModifier);
    }
    for (const QChar ch : value) {
        // Characters outside Latin-1 become 0 here, and accented ones fall outside the ASCII range
        // tested below. Both are sent as Key_unknown, with the character itself carried in the
        // event's text.
        const char latin = ch.toLatin1();
        const int key = latin > ' ' && latin < 127 ? QTest::asciiToKey(latin)
                        : ch == QLatin1Char(' ')   ? int(Qt::Key_Space)
                                                   : int(Qt::Key_unknown);
        // Shift is set as on a US keyboard, so that a handler reading the modifiers sees what real
        // typing would give.
        const Qt::KeyboardModifiers mods =
            ch.isUpper() || QStringLiteral("~!@#$%^&*()_+{}|:\"<>?").contains(ch) ? Qt::ShiftModifier
                                                                                  : Qt::NoModifier;
        sendKey(root, key, mods, QString(ch));
        if (!root || QApplication::activeModalWidget() || QApplication::activePopupWidget())
            break;  // a box came up while typing (and has been answered); the rest is not typed
    }
    // Must keep the order of kAfter, since one index serves both the log text and the key. Index 0
    // sends nothing.
    static const int kAfterKeys[] = {0, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Escape};
    if (after)
        sendKey(root, kAfterKeys[after], Qt::NoModifier);
}

// pos is in w's own coordinates. The click is sent to the window at the mapped point, so whatever
// widget lies on top there receives it, as with a real mouse. A point outside the window is
// dropped, although its log line has been written.
void RandomUser::sendClick(QWidget *w, QPoint pos, Qt::MouseButton button, bool doubleClick) {
    QWindow *window = w->window()->windowHandle();
    if (!window)
        return;
    const QPoint at = w->mapTo(w->window(), pos);
    if (!w->window()->rect().contains(at))
        return;
    try {
        if (doubleClick)
            QTest::mouseDClick(window, button, Qt::NoModifier, at);
        else
            QTest::mouseClick(window, button, Qt::NoModifier, at);
    } catch (...) {
        if (unhandled)
            unhandled(std::current_exception());
    }
}

void RandomUser::click(const QPointer<QWidget> &root, bool buttonsOnly) {
    if (!root)
        return;
    QList<QWidget *> candidates;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // findChildren() also returns the contents of dialogs whose parent is in root; comparing
        // window() keeps the click in root's own window.
        if (!usable(w) || w->window() != root->window())
            continue;
        if (qobject_cast<QAbstractButton *>(w) ||
            (!buttonsOnly && (qobject_cast<QComboBox *>(w) || qobject_cast<QLineEdit *>(w) ||
                              qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QTabBar *>(w) ||
                              qobject_cast<QHeaderView *>(w) || qobject_cast<QTextEdit *>(w) ||
                              qobject_cast<QPlainTextEdit *>(w))))
            candidates << w;
    }
    if (candidates.isEmpty()) {
        pressKey(root);
        return;
    }
    QWidget *w = candidates.at(pick(int(candidates.size())));
    QPoint pos = w->rect().center();
    if (auto *tabs = qobject_cast<QTabBar *>(w); tabs && tabs->count() > 0)
        pos = tabs->tabRect(pick(tabs->count())).center();
    else if (auto *header = qobject_cast<QHeaderView *>(w); header && header->count() > 0) {
        // pick() gives a place on the screen, while the position and size calls want the logical
        // section, and the two differ once columns have been moved. A section at 200 that is 80
        // wide is clicked at 240.
        const int section = header->logicalIndex(pick(header->count()));
        const int mid = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
        pos = header->orientation() == Qt::Horizontal ? QPoint(mid, header->height() / 2)
                                                      : QPoint(header->width() / 2, mid);
    } else if (chance(30))
        pos = QPoint(pick(w->width()), pick(w->height()));
    // 8 in 100 are right clicks, and a tenth of the rest, about 9 in 100, are double clicks. The
    // second draw is made only when the first says no.
    const bool right = chance(8);
    const bool twice = !right && chance(10);
    // Logged before the click, because the click may delete w.
    log(QStringLiteral("%1 %2 at %3,%4")
            .arg(right   ? QStringLiteral("right-click")
                 : twice ? QStringLiteral("double-click")
                         : QStringLiteral("click"))
            .arg(describe(w))
            .arg(pos.x())
            .arg(pos.y()));
    sendClick(w, pos, right ? Qt::RightButton : Qt::LeftButton, twice);
}

void RandomUser::clickGridCell(const QPointer<QWidget> &root) {
    if (!root)
        return;
    QList<QAbstractItemView *> views;
    for (QAbstractItemView *v : root->findChildren<QAbstractItemView *>())
        if (usable(v) && v->window() == root->window() && v->model())
            views << v;
    if (views.isEmpty()) {
        typeValue(root);
        return;
    }
    QAbstractItemView *view = views.at(pick(int(views.size())));
    QAbstractItemModel *model = view->model();
    // Counted below the view's root index, since a view may show only a branch of its model.
    const int rows = model->rowCount(view->rootIndex());
    const int cols = model->columnCount(view->rootIndex());
    QPoint pos;
    QString where;
    if (rows > 0 && cols > 0 && chance(85)) {
        // A cell of the rows, or just below the last one (the new line a user clicks into).
        const int row = pick(rows + 1);
        const int col = pick(cols);
        // Row number rows is not in the model, so the last row's rectangle is taken and moved down
        // by its height. With 5 rows, row 5 uses row 4: if that spans 80 to 99, the click falls in
        // 100 to 119.
        QRect rect = view->visualRect(model->index(qMin(row, rows - 1), col, view->rootIndex()));
        if (row == rows)
            rect.translate(0, rect.height());
        // A cell that is scrolled away or hidden has no place to click. A random point of the
        // viewport is clicked instead, while the log still names the cell that was picked.
        if (!rect.isValid() || !view->viewport()->rect().intersects(rect)) {
            pos = QPoint(pick(view->viewport()->width()), pick(view->viewport()->height()));
            where = QStringLiteral("off-screen cell %1,%2").arg(row).arg(col);
        } else {
            pos = rect.center();
            where = QStringLiteral("cell %1,%2").arg(row).arg(col);
        }
    } else {
        pos = QPoint(pick(view->viewport()->width()), pick(view->viewport()->height()));
        where = QStringLiteral("point %1,%2").arg(pos.x()).arg(pos.y());
    }
    // 30 in 100 are double clicks, and 8 in 100 of the rest, between 5 and 6, are right clicks.
    const bool twice = chance(30);
    const bool right = !twice && chance(8);
    log(QStringLiteral("%1 %2 %3")
            .arg(twice   ? QStringLiteral("double-click")
                 : right ? QStringLiteral("right-click")
                         : QStringLiteral("click"))
            .arg(describe(view), where));
    // visualRect() and the random points are in viewport coordinates; sent to the view itself,
    // they would be off by its headers and frame.
    sendClick(view->viewport(), pos, right ? Qt::RightButton : Qt::LeftButton, twice);
}

void RandomUser::focusSomething(const QPointer<QWidget> &root) {
    if (!root)
        return;
    QList<QWidget *> candidates;
    // A widget with a focus proxy would pass the focus on to another widget, so the log would name
    // the wrong one.
    for (QWidget *w : root->findChildren<QWidget *>())
        if (usable(w) && w->focusPolicy() != Qt::NoFocus && w->window() == root->window() && !w->focusProxy())
            candidates << w;
    // The focus then stays as it was, and keyTarget() falls back to root.
    if (candidates.isEmpty())
        return;
    QWidget *w = candidates.at(pick(int(candidates.size())));
    log(QStringLiteral("focus %1").arg(describe(w)));
    try {
        w->setFocus(Qt::MouseFocusReason);
    } catch (...) {
        if (unhandled)
            unhandled(std::current_exception());
    }
}

// ---- windows the steps open

bool RandomUser::eventFilter(QObject *watched, QEvent *event) {
    // Show reaches child widgets too, so isWindow() picks out the top-level ones. Main windows are
    // left alone, or the run would close the very window it works in.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        // Deferred because the window is still being shown at this point and exec() has not yet
        // entered its loop. The timer then fires inside that loop, so a modal box is answered
        // while its caller waits. The QPointer covers a window deleted before the timer fires, and
        // the context object drops the call if this user is destroyed.
        if (w->isWindow() && !passesBy(w) && !w->inherits("QMainWindow"))
            QTimer::singleShot(0, this, [this, p = QPointer<QWidget>(w)] { meet(p); });
    }
    // The filter only watches; returning true would keep the event from the widget.
    return false;
}

void RandomUser::meet(QPointer<QWidget> window) {
    // It may have closed by itself, or been dealt with, between the Show event and this call.
    if (!window || !window->isVisible())
        return;
    ++depth_;
    // A message box is also a dialog, so it has to be tested first or it would end up in
    // useWindow().
    if (qobject_cast<QMessageBox *>(window))
        answerBox(window);
    else if (window->windowType() == Qt::Popup)
        usePopup(window);
    else
        useWindow(window);
    --depth_;
}

void RandomUser::answerBox(QWidget *w) {
    // Relies on meet() having checked the type.
    auto *box = static_cast<QMessageBox *>(w);
    ++messages_;
    const QList<QAbstractButton *> buttons = box->buttons();
    QAbstractButton *answer = nullptr;
    if (closing_) {
        // Closing: keep nothing and ask for nothing more (No to "save?", then Cancel, then OK).
        for (const char *text : {"&No", "Cancel", "OK"})
            for (QAbstractButton *b : buttons)
                if (!answer && b->text() == QLatin1String(text))
                    answer = b;
    }
    // Outside closing the answer is random. While closing this is the fallback when no caption
    // matches exactly, ampersand included, for instance in a translated box.
    if (!answer && !buttons.isEmpty())
        answer = buttons.at(pick(int(buttons.size())));
    // Line breaks are written as \n so that each box stays on one log line.
    log(QStringLiteral("box \"%1\" answered %2")
            .arg(box->text().left(160).replace(QLatin1Char('\n'), QStringLiteral("\\n")),
                 answer ? answer->text() : QStringLiteral("by closing")));
    try {
        if (answer)
            answer->click();
        else
            box->reject();
    } catch (...) {
        if (unhandled)
            unhandled(std::current_exception());
    }
}

void RandomUser::usePopup(QWidget *popup) {
    QPointer<QWidget> p(popup);
    // While closing, the roll is fixed at 0, which is always the Esc branch.
    const int roll = closing_ ? 0 : pick(100);
    if (roll < 35) {
        log(QStringLiteral("popup %1 closed with Esc").arg(describe(popup)));
        sendKey(popup, Qt::Key_Escape, Qt::NoModifier);
    } else {
        const int downs = pick(5);
        log(QStringLiteral("popup %1: Down x%2, Enter").arg(describe(popup)).arg(downs));
        // Each key may close or delete the popup, so p is tested before popup is used again.
        for (int i = 0; i < downs && p && p->isVisible(); ++i) sendKey(popup, Qt::Key_Down, Qt::NoModifier);
        if (p && p->isVisible())
            sendKey(popup, Qt::Key_Return, Qt::NoModifier);
    }
    // A popup left open would take every later step, as step() hands its turn to the active one.
    if (p && p->isVisible()) {
        log(QStringLiteral("popup %1 closed").arg(describe(p)));
        p->close();
    }
}

void RandomUser::useWindow(QWidget *window) {
    QPointer<QWidget> w(window);
    // A file or print dialog is cancelled at once: what the run types is no file name to write.
    const bool steps = !closing_ && depth_ <= 3 && !qobject_cast<QFileDialog *>(window) &&
                       !window->inherits("QPrintDialog") && !window->inherits("QPageSetupDialog");
    // Gives 0 to 7 steps. Windows opened by these steps are one level deeper, and from the fourth
    // level on they get none, so the nesting comes to an end.
    const int n = steps ? pick(8) : 0;
    log(QStringLiteral("window %1 \"%2\": %3 steps").arg(describe(window), window->windowTitle()).arg(n));
    for (int i = 0; i < n && w && w->isVisible(); ++i) step(w);
    if (w && w->isVisible()) {
        log(QStringLiteral("window %1 closed").arg(describe(w)));
        try {
            // reject() ends a dialog's exec() with the cancelled result, so the code that opened
            // it goes on as after Cancel.
            if (auto *dialog = qobject_cast<QDialog *>(w.data()))
                dialog->reject();
            else
                w->close();
        } catch (...) {
            if (unhandled)
                unhandled(std::current_exception());
        }
    }
    // A window that refuses to close would hold a modal loop for ever.
    if (w && w->isVisible() && w->isModal())
        w->hide();
}
