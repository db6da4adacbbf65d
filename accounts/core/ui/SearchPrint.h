#pragma once
// Printout of a search grid: the shown columns and rows on A4 landscape with 12.7 mm margins, an optional
// page title, "Page # of Pages #" at the bottom left and the date and time printed at the bottom right,
// shown in a print preview (run through ExecModal: tests answer it as "SearchPrintPreview").

#include <QString>

class DataGrid;
class QPainter;
class QPrinter;
class QWidget;

void PreviewGridPrint(DataGrid &grid, const QString &title, QWidget *parent);
// Paints every page of the printout on printer (used by the preview); returns the page count.
int PaintGridPages(DataGrid &grid, const QString &title, QPrinter &printer);
