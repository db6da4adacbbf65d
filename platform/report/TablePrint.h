#pragma once
// Printing a table without a template (what a data grid shows): the company name centred in the page
// header, the title above the first page's rows, the column captions on every page, the rows, the
// summary row, and "Page x of y" in the page footer (or, on the last page, a footer text of the
// caller's in bold). Landscape unless asked for portrait; columns keep their widths unless fitted to the
// page width, and a table wider than the page is always narrowed to fit.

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
