#pragma once
// The spreadsheet dialog TXLImportExportForm ("Excel Import Export") over the sheet functions of
// admin/ExcelExchange.h: modal, answerable in tests by its object name "XLImportExportForm". Export shows
// dmAccounts->MemTable as a worksheet the user saves; import reads the first sheet of a workbook the user
// opens into it. Main thread only.

#include "admin/ExcelExchange.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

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
