#pragma once
// The spreadsheet line import and export of every screen, through the accounts data module's shared table
// dmAccounts->MemTable. Export shows the table as a worksheet that the user saves; import reads the first
// sheet of a workbook the user opens into the table. Sheet layout both ways: row 1 the field names from
// column A, one record per row below. These sheet functions are the rules without a window; the dialog
// TXLImportExportForm is admin/ui/ExcelExchangeForm. Main thread only.

#include <QList>
#include <QString>
#include <QVariant>

class DataSet;

// The cells of one sheet, rows of values (row 0 is sheet row 1); a null QVariant is an empty cell.
using SheetCells = QList<QList<QVariant>>;

// The text a cell shows (a whole number without its fraction, a date or time in ISO form), and whether a
// cell is empty (no value, NULL or an empty text).
QString SheetCellText(const QVariant &cell);
bool SheetCellEmpty(const QVariant &cell);

// The table as a sheet: field names, then one row per record. A text that begins with an apostrophe is
// written as text without it, framed by one blank on each side.
SheetCells SheetFromDataSet(DataSet &table);
// Writes the sheet as a workbook of one sheet. Raises OfficeError naming the file.
void WriteSheetToXlsx(const SheetCells &cells, const QString &path);
// The first sheet of a workbook. Raises OfficeError naming the file when it is no readable workbook.
SheetCells ReadSheetFromXlsx(const QString &path);
// The table made afresh from the sheet: one field per named column of row 1 (an unnamed column is not
// read), typed by its cells from row 2: integer when they are all whole numbers, floating-point when
// they are numbers with a fraction among them, text of 200 characters otherwise (also when the row-2
// cell is empty); then one record per sheet row, empty cells left empty. A sheet that would give the
// table more than 4,194,304 values (records times fields, each record counting four more) raises
// MolvoError before anything changes.
void DataSetFromSheet(const SheetCells &cells, DataSet &table);
// The rows of the sheet into the table's own fields; a named column that is no field of the table
// raises DataSetError naming it, and a sheet too large as above MolvoError, before any row is added.
void FillDataSetFromSheet(const SheetCells &cells, DataSet &table);
