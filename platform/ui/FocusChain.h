#pragma once
// Where the keyboard goes next on an entry screen: the next control of the tab order below a root that
// can take the focus, leaving out the inner parts of the control that has it (a combo's line, a date
// editor's spin line, a grid's cells), hidden and disabled controls, and, for Enter, the tabs of page
// controls and bound editors that are read-only; the controls of a page control's page in view are
// stops of their own. Main thread only.

class QWidget;

enum class FocusStep { Tab, Enter };

// The control after (or, backwards, before) from within root; nullptr when there is none.
QWidget *NextFocusTarget(QWidget *from, QWidget *root, bool forward, FocusStep step);
