#pragma once
// The spreadsheet dialog TXLImportExportForm ("Excel Import Export") over the sheet functions of
// admin/ExcelExchange.h: modal, answerable in tests by its object name "XLImportExportForm". Export shows
// dmAccounts->MemTable as a worksheet the user saves; import reads the first sheet of a workbook the user
// opens into it. Main thread only.

#include "admin/ExcelExchange.h"

#include <QDialog>
#include <QTableView>

class QLabel;
class QPushButton;

// The cells of a sheet in a read-only grid: a model over the rows the sheet holds, so the grid costs what
// the cells cost, never rows times columns (a sheet whose cells stand at A1 and XFD1048576 is two cells
// far apart, not seventeen billion).
class TSheetView : public QTableView {
    Q_OBJECT
public:
    explicit TSheetView(QWidget *parent = nullptr);
    void setCells(const SheetCells &cells);
};

class TXLImportExportForm : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Export, Import, ImportIntoStructure };
    TXLImportExportForm(Mode mode, const QString &caption, QWidget *parent = nullptr);
    ~TXLImportExportForm() override;

    Mode mode() const { return mode_; }
    TSheetView *Spreadsheet;  // the workbook's first sheet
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
