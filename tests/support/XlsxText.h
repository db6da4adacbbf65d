#pragma once
// The cell texts of the first sheet of an xlsx file as openpyxl reads them: one row a line, the cells
// tab-separated (an empty cell empty); an unreadable file gives openpyxl's error text.

#include <QString>

QString XlsxText(const QString &path);
