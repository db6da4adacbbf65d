#pragma once
// A page of the main window's tabs holds its screen in a scroll area, so that no screen's minimum size
// grows the window past the desktop: the screen takes the page's whole size while that is large enough
// and scrolls where the page is smaller than the screen's minimum. Main thread only.

#include <QMargins>
#include <QRect>

class QScrollArea;
class QWidget;

// The window's geometry (its inside) that keeps the whole window, frame included, within area: the
// frame's title bar and borders are taken off the size first, then the window is moved inside.
QRect FitWindowToArea(const QRect &geometry, const QMargins &frame, const QRect &area);
// The same for a shown top-level window on its screen's available area; a maximized one is left alone.
void FitWindowFrameToScreen(QWidget *window);

// Puts content into a new frameless scroll area (a child of parent) that resizes it; the caller places
// the returned area in its layout. Content is reparented to the area.
QScrollArea *FitInScrollArea(QWidget *content, QWidget *parent);

// Puts a screen's header into a new frameless scroll area (a child of parent) of its own, as wide as the
// fields need; the field that takes the focus is scrolled into view. Whole: always as tall as the header's
// fields, so that they are all in view with what lies below (where the screen is shorter than that, its
// page scrolls). Otherwise as tall as the fields where the screen has the room, shorter (scrolled) where it
// has not, so that what lies below stays in view on a short screen.
enum class HeaderHeight { Whole, Scrolls };
QScrollArea *ScrollingHeader(QWidget *content, QWidget *parent, HeaderHeight height = HeaderHeight::Scrolls);

// Lets the text push buttons below bar shrink to their text when space is short (the styles give a text
// button at least 80 pixels), so a row of commands fits a narrow window instead of widening the screen.
void CompactButtons(QWidget *bar);
