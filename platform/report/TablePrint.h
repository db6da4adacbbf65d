#pragma once
// Printing a table without a template (what a data grid or a pivot grid shows): the company name centred
// in the page header, the title above the first rows, the header rows on every page, the rows, and
// "Page x of y" in the page footer (or, on the last page, a footer text of the caller's in bold).
// Landscape unless asked for portrait.
//
// renderTable prints one caption row and a summary row; its columns keep their widths unless fitted to the
// page width, and a table wider than the page is always narrowed to fit. renderMatrix prints a matrix
// with several header rows and header columns (a pivot grid): header columns repeat on every page, and
// columns that do not fit either are narrowed or go on to further pages to the right, each such page
// repeating the header columns (and the title on its first page).

#include "platform/report/DisplayList.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TablePrintColumn {
    QString caption;
    double width = 100;  // screen pixels (96 per inch)
    Qt::Alignment alignment = Qt::AlignLeft;
};

struct TablePrintSetup {
    QString documentName;
    QString companyName;
    QString title;
    QList<TablePrintColumn> columns;
    QList<QStringList> rows;
    QStringList summary;  // empty: none
    QString lastPageFooter;
    bool portrait = false;
    bool autoWidth = false;
    double paperWidth = 210, paperHeight = 297;  // millimetres, portrait
    double margin = 10;
    double headerFooterHeight = 5.08;
    double fontSize = 8;
};

RenderedReport renderTable(const TablePrintSetup &setup);

struct MatrixPrintCell {
    QString text;
    bool bold = false;
    bool shaded = false;  // header background
    Qt::Alignment alignment = Qt::AlignLeft;
    int rowSpan = 1, columnSpan = 1;  // an anchor's text repeats where a page cuts its span
};

struct MatrixPrintSetup {
    QString documentName;
    QString companyName;
    QString title;
    QString lastPageFooter;
    int headerRows = 0, headerColumns = 0;
    QList<QList<MatrixPrintCell>> rows;  // the same number of cells in every row
    QList<double> columnWidths;          // screen pixels (96 per inch)
    bool portrait = false;
    bool fitWidth = false;   // the columns fill the printable width exactly
    bool shrinkWide = true;  // a matrix wider than the page is narrowed; otherwise it goes on to the right
    double paperWidth = 210, paperHeight = 297;  // millimetres, portrait
    double margin = 10;
    double headerFooterHeight = 5.08;
    double fontSize = 8;
};

RenderedReport renderMatrix(const MatrixPrintSetup &setup);
// Millimetres: the width the columns ask for, and the width a page prints on.
double matrixNaturalWidth(const MatrixPrintSetup &setup);
double matrixPrintableWidth(const MatrixPrintSetup &setup);
// The pages one column of pages takes (all of them when the matrix fits the width).
int matrixRowPages(const MatrixPrintSetup &setup);

// A picture under the company name and the title, scaled to fit one page (A4, 10 mm margins).
RenderedReport renderImage(const QImage &image, const QString &companyName, const QString &title,
                           const QString &documentName, bool portrait);
