#pragma once
// The spreadsheet export and import of the accounts data module's shared table (dmAccounts->MemTable):
// export writes the table as a sheet whose first row names the fields; import reads the first sheet of a
// file chosen by the user into the table, the first row naming the columns. The dialog is modal and
// answerable in tests by its object name "ImportXlsDataForm". Main thread only.

#include <QDialog>
#include <QString>

class DataGrid;
class DataSet;
class QLabel;
class QPushButton;

// The table as a workbook file (text cells; numbers as numbers). Raises OfficeError naming the file.
void WriteDataSetToXlsx(DataSet &table, const QString &path);
// The first sheet of the file into the table, made afresh with one text field per named column.
void ReadXlsxIntoDataSet(const QString &path, DataSet &table);

class TImportXlsDataForm : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Export, Import };
    TImportXlsDataForm(Mode mode, const QString &caption, QWidget *parent = nullptr);
    ~TImportXlsDataForm() override;

    Mode mode() const { return mode_; }
    DataGrid *grdSheet;
    QLabel *lblFile;
    QPushButton *btnOpen, *btnImport, *btnSave, *btnOk, *btnCancel;
    // The file the buttons use; set by the file dialog (tests set it directly).
    QString FileName;

    void btnOpenClick();
    void btnImportClick();
    void btnSaveClick();

private:
    Mode mode_;
};

bool ShowExcelExport(const QString &caption);
bool ImportFromExcel();
