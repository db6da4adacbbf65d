/*
 * Moves data between spreadsheets and dmAccounts->MemTable through one dialog with three modes.
 * For export, ShowExcelExport turns the table into cells before the dialog opens and Save writes
 * them to a file. For import, Open reads a workbook into the same Cells member and Import passes
 * them to the table. The grid only displays a copy, so saving and importing work from Cells.
 * Button handlers run through a common wrapper that reports their exceptions.
 */
#include "admin/ui/ExcelExchangeForm.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/data/DataSet.h"
#include "platform/office/OfficeError.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/UiErrors.h"
#include "platform/ui/WaitWindow.h"
#include "shell/Session.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/SessionState.h"
#include "shell/core/TextUtils.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Empty while no user is known. The constructor and FormShow both ask, and the file dialogs accept
// an empty folder.
QString startFolder() {
    return CurrentUserID.isEmpty() ? QString() : MakeUserOutputFolder(CurrentUserID);
}

}  // namespace

namespace {

// Read-only table over rows that may differ in length. It stores the rows as given and does not
// pad the short ones.
class SheetModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setCells(const SheetCells &cells) {
        beginResetModel();
        cells_ = cells;
        columns_ = 0;
        // The width is that of the longest row: rows of 3, 7 and 0 cells give 7 columns. It is
        // worked out here once, since the view asks for columnCount often.
        for (const QList<QVariant> &row : cells_) columns_ = qMax(columns_, int(row.size()));
        endResetModel();
    }
    int rowCount(const QModelIndex &parent) const override {
        // A valid parent means the view is asking for children of a cell; a flat table has none,
        // so both counts answer 0.
        return parent.isValid() ? 0 : int(cells_.size());
    }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : columns_; }
    QVariant data(const QModelIndex &index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const QList<QVariant> &row = cells_[index.row()];
        // The length test must come first: in a 7-column sheet a row of 3 cells has nothing at
        // index 3 and beyond, and reading there would run past its end.
        if (index.column() >= row.size() || SheetCellEmpty(row[index.column()]))
            return {};
        return SheetCellText(row[index.column()]);
    }

private:
    SheetCells cells_;
    int columns_ = 0;
};

}  // namespace

TSheetView::TSheetView(QWidget *parent) : QTableView(parent) {
    setModel(new SheetModel(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TSheetView::setCells(const SheetCells &cells) {
    // The cast holds because the constructor installs a SheetModel. Giving this view another model
    // would break it.
    static_cast<SheetModel *>(model())->setCells(cells);
}

// ---- the dialog ------------------------------------------------------------------------------------------

TXLImportExportForm::TXLImportExportForm(Mode mode, const QString &caption, QWidget *parent)
    : QDialog(parent), mode_(mode), startFolder_(startFolder()) {
    setObjectName(QStringLiteral("XLImportExportForm"));
    setWindowTitle(caption);
    setWindowState(windowState() | Qt::WindowMaximized);
    auto *layout = new QVBoxLayout(this);
    lblFile = new QLabel(this);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    layout->addWidget(lblFile);
    Spreadsheet = new TSheetView(this);
    Spreadsheet->setObjectName(QStringLiteral("Spreadsheet"));
    layout->addWidget(Spreadsheet, 1);
    auto *buttons = new QHBoxLayout;
    const auto button = [this, buttons](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    // export: Save stands where Open stands on import
    if (mode == Mode::Export) {
        btnSave = button("btnSave", QStringLiteral("Save"));
        btnOpen = button("btnOpen", QStringLiteral("Open"));
    } else {
        btnOpen = button("btnOpen", QStringLiteral("Open"));
        btnSave = button("btnSave", QStringLiteral("Save"));
    }
    btnImport = button("btnImport", QStringLiteral("Import"));
    buttons->addStretch();
    btnClose = button("btnClose", QStringLiteral("Close"));
    layout->addLayout(buttons);
    btnOpen->setVisible(mode != Mode::Export);
    btnImport->setVisible(mode != Mode::Export);
    btnImport->setEnabled(false);  // until a workbook is open
    btnSave->setVisible(mode == Mode::Export);

    // Wraps a handler for connect, so that an exception ends in a message box and does not escape
    // into Qt's event loop. The wait cursor belongs to the try block and is gone before the
    // message appears. A handler that throws before accept leaves the dialog open for another try.
    const auto guarded = [this](void (TXLImportExportForm::*handler)()) {
        return [this, handler] {
            try {
                WaitCursor wait;
                (this->*handler)();
            } catch (const OfficeError &e) {
                MessageDlg(e.message(), mtError, mbOK);
            } catch (const std::exception &e) {
                MessageDlg(exceptionText(e), mtError, mbOK);
            }
        };
    };
    connect(btnOpen, &QPushButton::clicked, this, guarded(&TXLImportExportForm::btnOpenClick));
    connect(btnImport, &QPushButton::clicked, this,
            guarded(mode == Mode::ImportIntoStructure ? &TXLImportExportForm::btnImport2Click
                                                      : &TXLImportExportForm::btnImportClick));
    connect(btnSave, &QPushButton::clicked, this, guarded(&TXLImportExportForm::btnSaveClick));
    connect(btnClose, &QPushButton::clicked, this, guarded(&TXLImportExportForm::btnCloseClick));
}

TXLImportExportForm::~TXLImportExportForm() = default;

void TXLImportExportForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    FormShow();
}

void TXLImportExportForm::FormShow() {
    // Second attempt, for a form that was built while no folder could be named.
    if (startFolder_.isEmpty())
        startFolder_ = startFolder();
}

void TXLImportExportForm::LoadSheet(const SheetCells &cells) {
    // Cells and the grid are replaced together here, so what the user sees is what Import or Save
    // will use.
    Cells = cells;
    Spreadsheet->setCells(cells);
}

void TXLImportExportForm::btnOpenClick() {
    // A name set beforehand skips the file dialog. Cancelling the dialog returns before the cells
    // are touched.
    QString file = FileName;
    if (file.isEmpty())
        file = QFileDialog::getOpenFileName(this, QStringLiteral("Open"), startFolder_,
                                            QStringLiteral("Excel Files (*.xlsx)"));
    if (file.isEmpty())
        return;
    // Only a name with no extension is completed: "stock" becomes "stock.xlsx", while "stock.xls"
    // is passed on as it is.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".xlsx");
    // Import is disabled and the old cells dropped before reading, so a failed read cannot leave
    // the previous sheet ready for import.
    btnImport->setEnabled(false);
    LoadSheet({});
    LoadSheet(ReadSheetFromXlsx(file));  // a file that is no workbook raises, Import stays disabled
    // Recorded only after the read succeeded, so a file that failed is not remembered.
    FileName = file;
    lblFile->setText(file);
    btnImport->setEnabled(true);
}

void TXLImportExportForm::btnImportClick() {
    DataSetFromSheet(Cells, dmAccounts->MemTable);
    accept();
}

// Used only in ImportIntoStructure mode, where MemTable already has the fields
// ImportExcelIntoDataSet gave it and the sheet supplies the rows.
void TXLImportExportForm::btnImport2Click() {
    FillDataSetFromSheet(Cells, dmAccounts->MemTable);
    accept();
}

void TXLImportExportForm::btnSaveClick() {
    QString file = FileName;
    if (file.isEmpty()) {
        // The proposed name comes from the caption passed to the dialog, stripped of symbols and
        // blanks.
        const QString proposed = StripSymbolsAndBlanks(windowTitle()) + QStringLiteral(".xlsx");
        file = QFileDialog::getSaveFileName(
            this, QStringLiteral("Save"),
            startFolder_.isEmpty() ? proposed : startFolder_ + QLatin1Char('/') + proposed,
            QStringLiteral("Excel Files (*.xlsx)"));
        if (file.isEmpty())
            return;
        // The test ignores case: "Sales" becomes "Sales.xlsx" and "Sales.XLSX" stays unchanged.
        if (!file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
            file += QStringLiteral(".xlsx");
    }
    WriteSheetToXlsx(Cells, file);
    // Set after the write, so a failed one asks for a name again, while a later Save goes to this
    // file without asking.
    FileName = file;
    lblFile->setText(file);
}

void TXLImportExportForm::btnCloseClick() {
    reject();
}

// ---- procedures ------------------------------------------------------------------------------------------

bool ShowExcelExport(const QString &caption) {
    TXLImportExportForm form(TXLImportExportForm::Mode::Export, caption);
    DataSet &mem = dmAccounts->MemTable;
    {
        WaitCursor wait;
        form.LoadSheet(mem.Active() ? SheetFromDataSet(mem) : SheetCells());
        // The form holds its own cells by now, so the table can be closed before the user decides
        // to save. A table that was not active gives an empty sheet.
        mem.Close();
    }
    return ExecModal(form) == QDialog::Accepted;
}

bool ImportFromExcel() {
    TXLImportExportForm form(TXLImportExportForm::Mode::Import, QStringLiteral("Import from Excel"));
    return ExecModal(form) == QDialog::Accepted;
}

bool ImportExcelIntoDataSet(DataSet &source) {
    DataSet &mem = dmAccounts->MemTable;
    // MemTable is emptied before the fields of source are read, so source must be a different data
    // set. Its old contents are gone even if the user then closes the dialog.
    mem.Close();
    mem.ClearFields();
    for (int i = 0; i < source.FieldCount(); ++i) {
        const Field &f = source.FieldAt(i);
        // Only stored fields are taken over. A source with Code, Name and a calculated Total gives
        // MemTable two fields.
        if (f.Kind() != FieldKind::Data)
            continue;
        // A copy, so loosening the rules below does not alter source. Fields that are required or
        // read-only there are neither in MemTable, which lets the sheet leave them blank or write
        // them.
        FieldDef d = f.Def();
        d.required = false;
        d.readOnly = false;
        d.origin.clear();
        mem.FieldDefs() << d;
    }
    mem.CreateDataSet();
    TXLImportExportForm form(TXLImportExportForm::Mode::ImportIntoStructure,
                             QStringLiteral("Import from Excel"));
    return ExecModal(form) == QDialog::Accepted;
}
