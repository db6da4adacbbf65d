#pragma once
// A page of the main window's tabs holds its screen in a scroll area, so that no screen's minimum size
// grows the window past the desktop: the screen takes the page's whole size while that is large enough
// and scrolls where the page is smaller than the screen's minimum. Main thread only.

class QScrollArea;
class QWidget;

// Puts content into a new frameless scroll area (a child of parent) that resizes it; the caller places
// the returned area in its layout. Content is reparented to the area.
QScrollArea *FitInScrollArea(QWidget *content, QWidget *parent);

// Lets the text push buttons below bar shrink to their text when space is short (the styles give a text
// button at least 80 pixels), so a row of commands fits a narrow window instead of widening the screen.
void CompactButtons(QWidget *bar);
