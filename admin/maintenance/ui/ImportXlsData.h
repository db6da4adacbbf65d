#pragma once
// TImportXlsDataForm ("Import Data", accounts form 512): master data from a workbook into one of the
// tables of MAP_TABLES through the column mapping of MAP_FIELDS (admin/maintenance/DataImport). The
// "Source File" page shows the workbook's first sheet, the "Target Table" page the table's rows after an
// import; the mapping grid on the right lists the fields that are not hidden with their column, and a
// changed column is kept at once. Opened in a tab from the Tools menu. Main thread only.

#include "admin/maintenance/DataImport.h"
#include "shell/ScreenBase.h"

#include <QList>
#include <QVariant>
#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class TSheetView;

class TImportXlsDataForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TImportXlsDataForm(QWidget *parent = nullptr);

    QPushButton *btnOpen, *btnImport, *btnClear, *btnClose, *btnStartingRow, *btnEndingRow;
    QComboBox *cmbTable;
    QLabel *lblFileName;
    QStackedWidget *pages;
    TSheetView *Spreadsheet;
    QTableWidget *TargetGrid, *MapGrid;
    QSpinBox *edtStartingRow, *edtEndingRow;
    QAction *actSaveSpeadSheet;
    QList<QList<QVariant>> Cells;  // the loaded sheet
    // The file "Select Import file" loads or Ctrl+S writes; set by the file dialogs (tests set it first).
    QString FileName;

    void btnOpenClick();
    void btnStartingRowClick();
    void btnEndingRowClick();
    void btnImportClick();
    void btnClearClick();
    void cmbTablePropertiesEditValueChanged();
    void actSaveSpeadSheetExecute();
    // The loaded sheet: shown on the source page, rows 2 to the last offered.
    void LoadCells(const QList<QList<QVariant>> &cells);
    // The mapping grid's column for a field (tests choose columns through it).
    QComboBox *ColumnEditor(const QString &fieldName) const;

private:
    void showMapping();
    void showTarget();
    QList<dataimport::MapTable> tables_;
    QList<dataimport::MapField> fields_;
    QString startFolder_;
};
