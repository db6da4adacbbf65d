/*
 * Imports rows of an Excel sheet into a chosen table. The sheet is read into Cells, the mapping
 * grid ties each visible field to a sheet column, and the two row boxes limit the range. Choosing
 * a table reloads fields_, and a changed mapping is stored at once, both in the database and in
 * fields_. Import gathers these into one request, runs it in the calling thread with the main
 * controls locked, then shows the target table before any message.
 */
#include "admin/maintenance/ui/ImportXlsData.h"

#include "accounts/core/AcDataMdl.h"
#include "admin/ui/ExcelExchangeForm.h"
#include "platform/data/ExceptionText.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/WaitWindow.h"
#include "shell/core/DataChain.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/SessionState.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Gives the file dialogs their starting folder. Without a logged-in user it is empty, and no
// folder is asked for.
QString dataFolder() {
    return CurrentUserID.isEmpty() ? QString() : MakeUserOutputFolder(CurrentUserID);
}

}  // namespace

TImportXlsDataForm::TImportXlsDataForm(QWidget *parent) : TScreenBase(parent) {
    setObjectName(QStringLiteral("TImportXlsDataForm"));
    setWindowTitle(QStringLiteral("Import Data"));
    startFolder_ = dataFolder();
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    btnOpen = new QPushButton(QStringLiteral("Select Import file"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    cmbTable = new QComboBox(this);
    cmbTable->setObjectName(QStringLiteral("cmbTable"));
    lblFileName = new QLabel(this);
    lblFileName->setObjectName(QStringLiteral("lblFileName"));
    lblFileName->setVisible(false);
    btnClear = new QPushButton(QStringLiteral("Clear"), this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    top->addWidget(btnOpen);
    top->addWidget(new QLabel(QStringLiteral("Import to"), this));
    top->addWidget(cmbTable);
    top->addWidget(lblFileName, 1);
    top->addWidget(btnClear);
    top->addWidget(btnClose);
    layout->addLayout(top);

    auto *body = new QHBoxLayout;
    pages = new QStackedWidget(this);
    Spreadsheet = new TSheetView(this);
    Spreadsheet->setObjectName(QStringLiteral("Spreadsheet"));
    TargetGrid = new QTableWidget(this);
    TargetGrid->setObjectName(QStringLiteral("TargetGrid"));
    TargetGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pages->addWidget(Spreadsheet);  // "Source File"
    pages->addWidget(TargetGrid);   // "Target Table"
    body->addWidget(pages, 3);
    auto *right = new QVBoxLayout;
    MapGrid = new QTableWidget(0, 2, this);
    MapGrid->setObjectName(QStringLiteral("MapGrid"));
    MapGrid->setHorizontalHeaderLabels({QStringLiteral("Field Name"), QStringLiteral("Excel Column")});
    MapGrid->horizontalHeader()->setStretchLastSection(true);
    MapGrid->verticalHeader()->setVisible(false);
    right->addWidget(MapGrid, 1);
    auto *rowsBox = new QGridLayout;
    edtStartingRow = new QSpinBox(this);
    edtStartingRow->setObjectName(QStringLiteral("edtStartingRow"));
    edtEndingRow = new QSpinBox(this);
    edtEndingRow->setObjectName(QStringLiteral("edtEndingRow"));
    for (QSpinBox *s : {edtStartingRow, edtEndingRow}) s->setRange(1, 1048576);
    btnStartingRow = new QPushButton(QStringLiteral("Starting Row"), this);
    btnEndingRow = new QPushButton(QStringLiteral("Ending Row"), this);
    rowsBox->addWidget(btnStartingRow, 0, 0);
    rowsBox->addWidget(edtStartingRow, 0, 1);
    rowsBox->addWidget(btnEndingRow, 1, 0);
    rowsBox->addWidget(edtEndingRow, 1, 1);
    right->addLayout(rowsBox);
    btnImport = new QPushButton(QStringLiteral("Import"), this);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    right->addWidget(btnImport);
    body->addLayout(right, 1);
    layout->addLayout(body, 1);

    actSaveSpeadSheet = new QAction(QStringLiteral("&Save SpeadSheet"), this);
    actSaveSpeadSheet->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // The shortcut works while the focus is in this screen or one of its children, which is why
    // the action is also added to the form itself.
    actSaveSpeadSheet->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(actSaveSpeadSheet);

    connect(btnOpen, &QPushButton::clicked, this, [this] { btnOpenClick(); });
    connect(btnStartingRow, &QPushButton::clicked, this, [this] { btnStartingRowClick(); });
    connect(btnEndingRow, &QPushButton::clicked, this, [this] { btnEndingRowClick(); });
    connect(btnImport, &QPushButton::clicked, this, [this] { btnImportClick(); });
    connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    connect(actSaveSpeadSheet, &QAction::triggered, this, [this] { actSaveSpeadSheetExecute(); });

    tables_ = dataimport::Tables(DirectConnection());
    // The combo box has the same order as tables_, and its current index is used directly on that
    // list when importing and showing the target. Sorting or filtering the box would pick the
    // wrong table.
    for (const dataimport::MapTable &t : tables_) cmbTable->addItem(t.description, t.id);
    // Connected after the box is filled, so adding the first table does not trigger a load; the
    // call at the end of the constructor does the first one.
    connect(cmbTable, &QComboBox::currentIndexChanged, this,
            [this] { cmbTablePropertiesEditValueChanged(); });
    pages->setCurrentWidget(Spreadsheet);
    cmbTablePropertiesEditValueChanged();
}

// Reads the fields of the chosen table by the id stored with its item. With no table chosen the
// list is empty, and so is the mapping grid.
void TImportXlsDataForm::cmbTablePropertiesEditValueChanged() {
    fields_ = cmbTable->currentIndex() < 0
                  ? QList<dataimport::MapField>()
                  : dataimport::Fields(DirectConnection(), cmbTable->currentData().toInt());
    showMapping();
}

// Builds a row per visible field. Hidden fields get no row but stay in fields_, so they still go
// along with the import request.
void TImportXlsDataForm::showMapping() {
    MapGrid->setRowCount(0);
    const QStringList choices = dataimport::ColumnChoices();
    for (const dataimport::MapField &f : fields_) {
        if (f.hidden())
            continue;
        const int row = MapGrid->rowCount();
        MapGrid->insertRow(row);
        auto *name = new QTableWidgetItem(f.description.isEmpty() ? f.name : f.description);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        // The cell may show a description, so the real field name is stored beside it;
        // ColumnEditor() searches by this value.
        name->setData(Qt::UserRole, f.name);
        MapGrid->setItem(row, 0, name);
        auto *combo = new QComboBox(MapGrid);
        combo->addItems(choices);
        // A field without a column, or with one that is not among the choices, shows an empty box,
        // as indexOf() also gives -1. This is set before the signal is connected, so loading a
        // mapping does not write it back.
        combo->setCurrentIndex(f.column.isEmpty() ? -1 : int(choices.indexOf(f.column)));
        const int fieldId = f.id;
        // Stores the choice at once and mirrors it in fields_, which the import reads, so no
        // reload is needed. The id is captured by value because fields_ is replaced when another
        // table is chosen.
        connect(combo, &QComboBox::currentTextChanged, this, [this, fieldId](const QString &column) {
            dataimport::SetFieldColumn(DirectConnection(), fieldId, column);
            for (dataimport::MapField &m : fields_)
                if (m.id == fieldId)
                    m.column = column;
        });
        MapGrid->setCellWidget(row, 1, combo);
    }
}

// Finds the column box of a field by its real name. The result is null for an unknown field and
// for a hidden one, which has no row.
QComboBox *TImportXlsDataForm::ColumnEditor(const QString &fieldName) const {
    for (int r = 0; r < MapGrid->rowCount(); ++r)
        if (MapGrid->item(r, 0)->data(Qt::UserRole).toString() == fieldName)
            return qobject_cast<QComboBox *>(MapGrid->cellWidget(r, 1));
    return nullptr;
}

// Replaces the sheet and proposes the range from row 2, leaving out the first row, to the last
// one: 50 rows give 2 to 50. An empty sheet gives 2 and 1, because the end is kept at 1 or more.
void TImportXlsDataForm::LoadCells(const QList<QList<QVariant>> &cells) {
    Cells = cells;
    Spreadsheet->setCells(cells);
    edtStartingRow->setValue(2);
    edtEndingRow->setValue(std::max(1, int(cells.size())));
}

void TImportXlsDataForm::btnOpenClick() {
    pages->setCurrentWidget(Spreadsheet);
    // A FileName that is already set is used as it is, and the dialog is skipped; saving does the
    // same.
    QString file = FileName;
    if (file.isEmpty())
        file = QFileDialog::getOpenFileName(this, QStringLiteral("Open"), startFolder_,
                                            QStringLiteral("Excel Files (*.xlsx *.xls)"));
    if (file.isEmpty()) {
        lblFileName->setVisible(false);
        return;
    }
    lblFileName->setText(file);
    lblFileName->setVisible(true);
    try {
        LoadCells(ReadSheetFromXlsx(file));
    } catch (const std::exception &e) {
        LoadCells({});  // a file that cannot be read leaves the sheet empty, and the user is told why
        MessageDlg(exceptionText(e), mtError, mbOK);
    }
}

void TImportXlsDataForm::btnStartingRowClick() {
    edtStartingRow->setValue(2);
    // Keeps the range from being reversed: with an ending row of 1, the start goes to 2 and the
    // end is raised to 2 as well.
    if (edtEndingRow->value() < edtStartingRow->value())
        edtEndingRow->setValue(edtStartingRow->value());
}

void TImportXlsDataForm::btnEndingRowClick() {
    edtEndingRow->setValue(std::max(1, int(Cells.size())));
}

void TImportXlsDataForm::btnClearClick() {
    LoadCells({});
    lblFileName->setVisible(false);
}

void TImportXlsDataForm::actSaveSpeadSheetExecute() {
    QString file = FileName;
    if (file.isEmpty())
        file = QFileDialog::getSaveFileName(this, QStringLiteral("Save"), startFolder_,
                                            QStringLiteral("Excel Files (*.xlsx)"));
    if (file.isEmpty())
        return;
    // Adds the extension unless it is there in upper or lower case: "stock" becomes "stock.xlsx",
    // "stock.xls" becomes "stock.xls.xlsx", and "STOCK.XLSX" is kept.
    if (QFileInfo(file).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0)
        file += QStringLiteral(".xlsx");
    WriteSheetToXlsx(Cells, file);
}

// Collects the screen's state into a request, so the import itself does not depend on the widgets.
// Nothing happens when no table is chosen.
void TImportXlsDataForm::btnImportClick() {
    const int index = cmbTable->currentIndex();
    if (index < 0 || index >= tables_.size())
        return;
    dataimport::Request request;
    request.table = tables_.at(index);
    request.fields = fields_;
    request.cells = Cells;
    request.startingRow = edtStartingRow->value();
    request.endingRow = edtEndingRow->value();
    // Without the accounts module the base currency is empty and the year start is an invalid
    // date; the import still runs with these.
    request.baseCurrency = dmAccounts ? dmAccounts->AC_BaseCurrency() : QString();
    request.yearStart = dmAccounts ? dmAccounts->AC_TrStDate().date() : QDate();
    request.userId = CurrentUserID;
    // One list serves for locking and unlocking, so a control added here is sure to be enabled
    // again afterwards.
    const QList<QWidget *> locked{Spreadsheet, edtStartingRow, edtEndingRow, btnStartingRow, btnEndingRow,
                                  btnImport,   cmbTable,       btnOpen,      btnClear,       btnClose};
    for (QWidget *w : locked) w->setEnabled(false);
    dataimport::Result result;
    // Carries the exception text out of the block, so the controls are unlocked and the table is
    // reloaded before the message box opens.
    QString failure;
    {
        WaitCursor wait;
        try {
            result = dataimport::Import(DirectConnection(), request);
        } catch (const std::exception &e) {
            failure = exceptionText(e);
        }
    }
    for (QWidget *w : locked) w->setEnabled(true);
    if (dmAccounts)
        if (dmAccounts->cdsAcmasterL.Active())
            dmAccounts->AcmasterL.Reopen();
    showTarget();
    // An exception ends with its own message and no summary. Errors collected in the result are
    // different: they are listed first, and the summary still follows.
    if (!failure.isEmpty()) {
        MessageDlg(failure, mtError, mbOK);
        return;
    }
    if (!result.errors.isEmpty())
        MessageDlg(result.errors.join(QLatin1Char('\n')), mtError, mbOK);
    MessageDlg(dataimport::ResultText(result), mtInformation, mbOK);
}

// Switches to the target page and fills the grid with the table's present rows, read fresh from
// the database.
void TImportXlsDataForm::showTarget() {
    const int index = cmbTable->currentIndex();
    if (index < 0 || index >= tables_.size())
        return;
    pages->setCurrentWidget(TargetGrid);
    // Removes the old cells and headings but not the grid's size, so after a failed read the grid
    // shows blank cells instead of rows from the table shown before.
    TargetGrid->clear();
    try {
        const dataimport::TableRows table =
            dataimport::ReadTable(DirectConnection(), tables_.at(index).tableName);
        TargetGrid->setColumnCount(int(table.columns.size()));
        TargetGrid->setHorizontalHeaderLabels(table.columns);
        TargetGrid->setRowCount(int(table.rows.size()));
        for (int r = 0; r < table.rows.size(); ++r)
            for (int c = 0; c < table.rows.at(r).size(); ++c)
                TargetGrid->setItem(r, c, new QTableWidgetItem(table.rows.at(r).at(c).toString()));
    } catch (const DbError &) {
        // the table cannot be shown; the import's own message follows
    }
}
