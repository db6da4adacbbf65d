#pragma once
// The spreadsheet line import and export of every screen, through the accounts data module's shared table
// dmAccounts->MemTable. Export shows the table as a worksheet that the user saves; import reads the first
// sheet of a workbook the user opens into the table. Sheet layout both ways: row 1 the field names from
// column A, one record per row below. The dialog TXLImportExportForm ("Excel Import Export") is modal and
// answerable in tests by its object name "XLImportExportForm"; the sheet functions reach the same rules
// without a window. Main thread only.

#include <QDialog>
#include <QList>
#include <QString>
#include <QVariant>

class DataSet;
class QLabel;
class QPushButton;
class QTableWidget;

// The cells of one sheet, rows of values (row 0 is sheet row 1); a null QVariant is an empty cell.
using SheetCells = QList<QList<QVariant>>;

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
// cell is empty); then one record per sheet row, empty cells left empty.
void DataSetFromSheet(const SheetCells &cells, DataSet &table);
// The rows of the sheet into the table's own fields; a named column that is no field of the table
// raises DataSetError naming it, before any row is added.
void FillDataSetFromSheet(const SheetCells &cells, DataSet &table);

// Shows the cells in the grid, one item per cell that holds a value.
void ShowSheetCells(QTableWidget *grid, const SheetCells &cells);

class TXLImportExportForm : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Export, Import, ImportIntoStructure };
    TXLImportExportForm(Mode mode, const QString &caption, QWidget *parent = nullptr);
    ~TXLImportExportForm() override;

    Mode mode() const { return mode_; }
    QTableWidget *Spreadsheet;  // the workbook's first sheet
    QLabel *lblFile;
    QPushButton *btnOpen, *btnImport, *btnSave, *btnClose;
    SheetCells Cells;
    // The file Open reads or Save writes; set by the file dialogs (tests set it before the click).
    QString FileName;

    void FormShow();
    void btnOpenClick();
    void btnImportClick();
    void btnImport2Click();
    void btnSaveClick();
    void btnCloseClick();
    // Shows Cells in the sheet control.
    void LoadSheet(const SheetCells &cells);

protected:
    void showEvent(QShowEvent *event) override;

private:
    Mode mode_;
    QString startFolder_;
};

// The export dialog over dmAccounts->MemTable, which is closed once the sheet is built. True only when
// the dialog is closed with OK; the export view closes with "Close", so callers ignore the result.
bool ShowExcelExport(const QString &caption);
// The import dialog: true when closed by Import, MemTable then holding the sheet (possibly no rows);
// false for Close, MemTable as it was.
bool ImportFromExcel();
// As ImportFromExcel, MemTable first given the fields of source (no rows), which the sheet then fills.
bool ImportExcelIntoDataSet(DataSet &source);
