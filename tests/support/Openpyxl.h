#pragma once
// Workbooks written and read by an outside reader: python with openpyxl (the system's /usr/bin/python3).
// A failing script fails the test with python's error output.

#include <QByteArray>
#include <QString>

namespace testxl {

// Runs the script after "import sys, json, openpyxl" with the file as sys.argv[1]; its standard output.
QByteArray python(const QString &script, const QString &path);
// A new workbook of one sheet, written by openpyxl from rows given as a Python literal
// ("[['Code', 'Name'], ['C1', 'One']]"); its path under the test folder.
QString workbook(const QString &rows);

}  // namespace testxl
