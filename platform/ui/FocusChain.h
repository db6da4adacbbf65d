#pragma once
// Where the keyboard goes next on an entry screen: the next control of the tab order below a root that
// can take the focus, leaving out the inner parts of the control that has it (a combo's line, a date
// editor's spin line, a grid's cells), hidden and disabled controls, bound editors that are read-only,
// and, for Enter, the tabs of page controls and the controls marked as stops for Tab only (an option of
// how a field is typed, such as an "UPPER Case" box); the controls of a page control's page in view are
// stops of their own. Main thread only.

#include <QList>

class QWidget;

enum class FocusStep { Tab, Enter };

// Marks w as a stop for Tab only: Enter goes past it.
void SetTabStopOnly(QWidget *w);

// Enter pressed where the keyboard is, below root, as the entry screens take it: on a command button it
// presses the button, on a field it goes on to the next writable field. Grids, memos and rich text, and
// a text editor with Tag 99, keep their Enter: false, the key is theirs.
bool EnterGoesOn(QWidget *root);

// The control after (or, backwards, before) from within root; nullptr when there is none. From root
// itself, its first (last) control.
QWidget *NextFocusTarget(QWidget *from, QWidget *root, bool forward, FocusStep step);

// Marks w as a screen of its own: Tab and Shift+Tab from a control inside it (a grid's lines included)
// stay among its controls instead of going on to the window around it.
void SetFocusRoot(QWidget *w);
// The nearest such screen of w (w itself included), else w's window.
QWidget *FocusRootOf(QWidget *w);
// Tab (forward) or Shift+Tab within root from the control that has the focus; false when there is no
// stop to go to.
bool TabWithin(QWidget *root, bool forward);

// The controls below root that take the focus themselves (a combo passes it to its line), in the reading
// order of root's layouts: the items of a box layout in turn, the rows of a form layout top to bottom
// (caption, then field), a control's own layout after the control; controls no layout holds follow in
// their tab order.
QList<QWidget *> FocusControlsByLayout(QWidget *root);
// Puts the controls in the tab order one after the other, the first right after anchor.
void ChainFocusAfter(QWidget *anchor, const QList<QWidget *> &controls);
// The buttons of a window past its fields in the tab order, in the order given (a wizard's Next, Cancel,
// Back): Tab or Enter from the last field reaches the first of them. For a window whose fields are made
// after its buttons; call it once they all exist.
void ButtonsAfterFields(QWidget *window, const QList<QWidget *> &buttons);
