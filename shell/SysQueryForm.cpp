/*
 * Runs an administrator's SQL console, with its import and script pages, and the maintenance
 * dialog that sets or upgrades the database version and edits the upgrade scripts. Button handlers
 * gather what the widgets hold and hand it to TSysQueryData or the login data module; results come
 * back through the data sources the grids are bound to. Refusals and failures travel as
 * exceptions, which most handlers leave to their caller. The maintenance dialog points the
 * connections at the signed-in company when it opens, and it hosts the console in a modal window
 * of its own.
 */
#include "shell/SysQueryForm.h"

#include "platform/data/DataSetFile.h"
#include "platform/data/ExceptionText.h"
#include "platform/office/Csv.h"
#include "platform/office/Xlsx.h"
#include "platform/sys/Versions.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/WaitWindow.h"
#include "shell/ScreenParts.h"
#include "shell/UMPassword.h"
#include "shell/WinUtils.h"
#include "shell/core/Attachments.h"
#include "shell/core/Connections.h"
#include "shell/core/DataChain.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LoginDat.h"
#include "shell/core/SessionReads.h"
#include "shell/core/SessionState.h"
#include "shell/core/UserAdmin.h"
#include "shell/dxPrintPreview.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

std::function<void(int mode)> ShowRestoreHook;

namespace {

// Points the main window's connections at the company chosen on the sign-in.
void reconnect() {
    // An unset handler and one that returns false both end in an exception, so callers go on only
    // when the switch succeeded.
    if (!SetAliasHandler || !SetAliasHandler())
        throw MolvoError(LastSetAliasError);
}

// Reads the list into a dataset of its own, so no other screen's row position moves. If the list
// cannot be loaded the result is empty, and SetDatabaseClick passes that on.
QStringList companyCodes() {
    DataSet list;
    QStringList codes;
    if (LoadCompanyList(list))
        for (list.First(); !list.Eof(); list.Next())
            codes << list.FieldByName(QStringLiteral("COMPANY_CODE")).AsString();
    return codes;
}

// The order of the entries matters. Entry 0 is blank for a field left unmapped, entry 1 marks the
// field autoInc, and A to Z follow, so a field can be mapped to the first 26 columns. The key
// column list drops the first two entries, which makes its index the column number: A is 0 and C
// is 2.
QStringList columnLetters() {
    QStringList letters{QString(), QStringLiteral("(AutoInc)")};
    for (char c = 'A'; c <= 'Z'; ++c) letters << QString(QLatin1Char(c));
    return letters;
}

}  // namespace

// ==== SQL console
// ===========================================================================================

TSysQueryForm::TSysQueryForm(QWidget *parent) : TScreenBase(parent), data(std::make_unique<TSysQueryData>()) {
    // The initializer list has already built data here. An exception from its constructor
    // therefore stops the form before any page exists, and the page builders can bind the grid to
    // data->dsResult.
    setObjectName(QStringLiteral("TSysQueryForm"));
    setWindowTitle(QStringLiteral("System Query"));
    auto *layout = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    layout->addWidget(pages, 1);

    // The pages come first because the lines below use cbTable, btnApply and lblDatabase. Their
    // order also fixes the tab numbers: GenerateInsertScriptClick selects the script page as index
    // 2.
    buildSqlPage();
    buildImportPage();
    buildScriptPage();

    auto *bottom = new QHBoxLayout;
    btnClose = GuardedButton(this, "btnClose", QStringLiteral("Close"), [this] { close(); });
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);

    // The table names are fetched at the first change of tab, not while the console opens.
    // Connecting after the pages were added matters: QTabWidget signals a change when its first
    // tab goes in, and that would fetch the list at once.
    connect(pages, &QTabWidget::currentChanged, this, [this](int) {
        if (tablesListed_)
            return;
        // Set before the fetch, so a failed fetch is not repeated at each later change of tab.
        // SetDatabaseClick clears the flag to have the list read again.
        tablesListed_ = true;
        RunHandler([this] {
            // Adding items to an empty combo box selects the first one, and that signal would load
            // the fields of a table nobody chose. Signals stay blocked until the selection is back
            // at -1.
            QSignalBlocker block(cbTable);
            cbTable->addItems(data->Tables());
            cbTable->setCurrentIndex(-1);
        });
    });
    // A row posted or deleted in the result is what makes Apply Updates available; a new query, or
    // an ApplyUpdates result of 0, turns it off again.
    data->cdsResult.AfterPost = [this](DataSet &) { btnApply->setEnabled(true); };
    data->cdsResult.AfterDelete = [this](DataSet &) { btnApply->setEnabled(true); };
    lblDatabase->setText(data->DatabasePath());

    // The choosers return an empty string for a cancelled dialog. The handlers treat an unset
    // function the same way, so both end without any action.
    OpenScriptDialog = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Open"), QString(),
                                            QStringLiteral("Text Files (*.txt);;SQL Files (*.sql)"));
    };
    OpenImportDialog = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Open"), QString(),
                                            QStringLiteral("Excel Files (*.xls *.xlsx);;CSV Files (*.csv)"));
    };
    SaveExportDialog = [this] {
        return QFileDialog::getSaveFileName(
            this, QStringLiteral("Export"), QString(),
            QStringLiteral("Excel File (*.xlsx);;Text File (*.txt);;HTML File "
                           "(*.htm);;XML File (*.xml)"));
    };
    AskDatabase = [this](const QString &current) {
        bool ok = false;
        const QString answer = QInputDialog::getText(this, QStringLiteral("Database"), QStringLiteral("Name"),
                                                     QLineEdit::Normal, current, &ok);
        // Cancel and a blank answer look alike to SetDatabaseClick: either leaves the current
        // database in place.
        return ok ? answer : QString();
    };
}

void TSysQueryForm::buildSqlPage() {
    auto *sqlPage = new QWidget(pages);
    auto *sv = new QVBoxLayout(sqlPage);
    auto *bar = new QHBoxLayout;
    btnExecute = GuardedButton(sqlPage, "btnExecute", QStringLiteral("Execute Query"),
                               [this] { ExecuteQueryClick(); });
    btnApply =
        GuardedButton(sqlPage, "btnApply", QStringLiteral("Apply Updates"), [this] { ApplyUpdatesClick(); });
    btnApply->setEnabled(false);
    btnExport = GuardedButton(sqlPage, "btnExport", QStringLiteral("Export"), [this] { ExportClick(); });
    btnPrint = GuardedButton(sqlPage, "btnPrint", QStringLiteral("Print"), [this] {
        PreviewGrid(grdResult, QStringLiteral("System Query"), QStringLiteral("System Query"), false, true);
    });
    edtIndex = new QLineEdit(sqlPage);
    edtIndex->setObjectName(QStringLiteral("edtIndex"));
    edtIndex->setPlaceholderText(QStringLiteral("Index"));
    btnSetDatabase = GuardedButton(sqlPage, "btnSetDatabase", QStringLiteral("Set Database"),
                                   [this] { SetDatabaseClick(); });
    for (QWidget *w : {static_cast<QWidget *>(btnExecute), static_cast<QWidget *>(btnApply),
                       static_cast<QWidget *>(btnExport), static_cast<QWidget *>(btnPrint)})
        bar->addWidget(w);
    bar->addWidget(new QLabel(QStringLiteral("Index"), sqlPage));
    bar->addWidget(edtIndex);
    bar->addWidget(btnSetDatabase);
    lblDatabase = new QLabel(sqlPage);
    bar->addWidget(lblDatabase, 1);
    sv->addLayout(bar);
    auto *ready = new QHBoxLayout;
    // The lambda reads memSQL when a button is clicked, so it may be defined before the editor is
    // created further down. The ready-made queries replace the editor's text but run nothing; that
    // takes Execute Query.
    auto put = [this](const QString &sql) { memSQL->setPlainText(sql); };
    btnTables = GuardedButton(sqlPage, "btnTables", QStringLiteral("Get List of Tables"),
                              [put] { put(TablesQuery()); });
    btnViews =
        GuardedButton(sqlPage, "btnViews", QStringLiteral("Get List of Views"), [put] { put(ViewsQuery()); });
    btnFields = GuardedButton(sqlPage, "btnFields", QStringLiteral("Get List of Fields"),
                              [put] { put(FieldsQuery()); });
    btnGenerators = GuardedButton(sqlPage, "btnGenerators", QStringLiteral("Get List of Generators"),
                                  [put] { put(GeneratorsQuery()); });
    btnMismatched = GuardedButton(sqlPage, "btnMismatched", QStringLiteral("Mismatched Transactions"),
                                  [put] { put(MismatchedTransactionsQuery()); });
    for (QPushButton *b : {btnTables, btnViews, btnFields, btnGenerators, btnMismatched}) ready->addWidget(b);
    ready->addStretch(1);
    sv->addLayout(ready);
    memSQL = new QPlainTextEdit(sqlPage);
    memSQL->setObjectName(QStringLiteral("memSQL"));
    sv->addWidget(memSQL, 1);
    grdResult = new DataGrid(sqlPage);
    grdResult->setObjectName(QStringLiteral("grdResult"));
    grdResult->setDataSource(&data->dsResult);
    grdResult->setEditable(true);
    sv->addWidget(grdResult, 2);
    pages->addTab(sqlPage, QStringLiteral("SQL Window"));
}

void TSysQueryForm::buildImportPage() {
    auto *importPage = new QWidget(pages);
    auto *iv = new QVBoxLayout(importPage);
    auto *fileBar = new QHBoxLayout;
    btnSelectFile = GuardedButton(importPage, "btnSelectFile", QStringLiteral("Select Import File"),
                                  [this] { SelectImportFileClick(); });
    lblFile = new QLabel(QStringLiteral("File: "), importPage);
    fileBar->addWidget(btnSelectFile);
    fileBar->addWidget(lblFile, 1);
    iv->addLayout(fileBar);
    auto *form = new QFormLayout;
    cbTable = new QComboBox(importPage);
    cbTable->setObjectName(QStringLiteral("cbTable"));
    form->addRow(QStringLiteral("Table Name"), cbTable);
    spnFirstRow = new QSpinBox(importPage);
    spnLastRow = new QSpinBox(importPage);
    // A QSpinBox stops at 99 by default and clamps larger values, which would cut off the ending
    // row that SelectImportFileClick fills in for a longer file.
    for (QSpinBox *s : {spnFirstRow, spnLastRow}) s->setRange(0, 1000000);
    form->addRow(QStringLiteral("Starting Row"), spnFirstRow);
    form->addRow(QStringLiteral("Ending Row"), spnLastRow);
    rbInsert = new QRadioButton(QStringLiteral("Insert"), importPage);
    rbUpdate = new QRadioButton(QStringLiteral("Update"), importPage);
    rbInsert->setChecked(true);
    auto *mode = new QHBoxLayout;
    mode->addWidget(rbInsert);
    mode->addWidget(rbUpdate);
    form->addRow(QStringLiteral("Mode"), mode);
    cbKeyColumn = new QComboBox(importPage);
    cbKeyColumn->addItems(columnLetters().mid(2));
    form->addRow(QStringLiteral("Key Field"), cbKeyColumn);
    iv->addLayout(form);
    tblFields = new QTableWidget(0, 2, importPage);
    tblFields->setObjectName(QStringLiteral("tblFields"));
    tblFields->setHorizontalHeaderLabels({QStringLiteral("Field"), QStringLiteral("Column")});
    tblFields->horizontalHeader()->setStretchLastSection(true);
    iv->addWidget(tblFields, 1);
    btnImport = GuardedButton(importPage, "btnImport", QStringLiteral("Import"), [this] { ImportClick(); });
    iv->addWidget(btnImport);
    pages->addTab(importPage, QStringLiteral("Import Data"));
    // A new table discards the column mapping, because TableChanged rebuilds the rows. Clearing
    // the list in SetDatabaseClick also passes through here if a table was selected, which empties
    // the mapping made for the old database.
    connect(cbTable, &QComboBox::currentIndexChanged, this,
            [this](int) { RunHandler([this] { TableChanged(); }); });
    // The key column matters only to an update, so its list follows the Update button. The page
    // opens on Insert and toggled has not fired by then, hence the explicit hide.
    connect(rbUpdate, &QRadioButton::toggled, cbKeyColumn, &QWidget::setVisible);
    cbKeyColumn->setVisible(false);
}

void TSysQueryForm::buildScriptPage() {
    auto *scriptPage = new QWidget(pages);
    auto *scv = new QVBoxLayout(scriptPage);
    auto *scriptBar = new QHBoxLayout;
    btnExecuteScript = GuardedButton(scriptPage, "btnExecuteScript", QStringLiteral("Execute Script"),
                                     [this] { ExecuteScriptClick(); });
    btnReadScript = GuardedButton(scriptPage, "btnReadScript", QStringLiteral("Read and Execute Script"),
                                  [this] { ReadAndExecuteScriptClick(); });
    btnGenerateInsert =
        GuardedButton(scriptPage, "btnGenerateInsert", QStringLiteral("Generate Insert Script"),
                      [this] { GenerateInsertScriptClick(); });
    for (QPushButton *b : {btnExecuteScript, btnReadScript, btnGenerateInsert}) scriptBar->addWidget(b);
    scriptBar->addStretch(1);
    scv->addLayout(scriptBar);
    memScript = new QPlainTextEdit(scriptPage);
    memScript->setObjectName(QStringLiteral("memScript"));
    scv->addWidget(memScript, 1);
    pages->addTab(scriptPage, QStringLiteral("SQL Script"));
}

TSysQueryForm::~TSysQueryForm() = default;

void TSysQueryForm::ExecuteQueryClick() {
    BusyScope busy;
    // The old columns belong to the fields of the previous result, so they go before the query
    // runs. If Execute throws, the grid stays without columns.
    grdResult->clearColumns();
    // QTextCursor marks line breaks in a selection with U+2029, so they are turned back into
    // newlines before the text is used as SQL. With two statements in the editor and the second
    // one selected, only the second is passed on. A selection of blanks counts as none, and the
    // whole text is taken.
    const QString selected =
        memSQL->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    const QString text = selected.trimmed().isEmpty() ? memSQL->toPlainText().trimmed() : selected;
    // For a Statement the index box is emptied first, so Execute receives an empty index name.
    // Other kinds of command pass on what was typed.
    if (ClassifyConsoleText(text) == TConsoleCommand::Statement)
        edtIndex->clear();
    if (data->Execute(text, edtIndex->text()) == TConsoleCommand::Select)
        grdResult->createColumnsFromFields();
    // Edits made to the previous result no longer count once a new command has run. An exception
    // from Execute skips this line and leaves the button as it was.
    btnApply->setEnabled(false);
}

void TSysQueryForm::ApplyUpdatesClick() {
    // Any result other than 0 leaves the button enabled, so the user can apply again.
    if (data->ApplyUpdates() == 0)
        btnApply->setEnabled(false);
}

void TSysQueryForm::ExportClick() {
    const QString path = SaveExportDialog ? SaveExportDialog() : QString();
    if (path.isEmpty())
        return;
    // The ending of the chosen name decides the format, not the filter picked in the dialog. Lower
    // case makes "Report.TXT" a text export; a name without an ending, or with an unlisted one
    // such as "report.dat", is written as xlsx.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("txt"))
        grdResult->exportToText(path);
    else if (suffix == QLatin1String("htm") || suffix == QLatin1String("html"))
        grdResult->exportToHtml(path);
    else if (suffix == QLatin1String("xml"))
        grdResult->exportToXml(path);
    else
        grdResult->exportToXlsx(path);
    if (QFileInfo::exists(path))
        OpenSavedFile(path);
}

void TSysQueryForm::ExecuteScriptClick() {
    // The question comes before the connections are closed, so any answer but Yes leaves them as
    // they were.
    if (MessageDlg(QStringLiteral("Execute Script? "), mtConfirmation, mbYesNo) != mrYes)
        return;
    // Schema statements must not meet this program's own open transactions.
    if (AppConnections.SQLConnAcctData)
        AppConnections.SQLConnAcctData->Close();
    if (AppConnections.FDConnection1)
        AppConnections.FDConnection1->Close();
    BusyScope busy;
    data->RunScript(memScript->toPlainText());
}

void TSysQueryForm::ReadAndExecuteScriptClick() {
    // Static, so the question can name the last script picked even in an earlier console window.
    // It is empty the first time and is set as soon as a file is chosen, whether or not the script
    // then succeeds.
    static QString lastFile;
    if (MessageDlg(QStringLiteral("Run database upgrade script?") + QLatin1Char('\n') + lastFile,
                   mtConfirmation, mbYesNo) != mrYes)
        return;
    const QString path = OpenScriptDialog ? OpenScriptDialog() : QString();
    if (path.isEmpty())
        return;
    lastFile = path;
    QFile file(path);
    // Text mode turns Windows line ends into plain newlines, and the bytes are then decoded as
    // UTF-8, so a script in another encoding would lose its accented letters.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw InitError(QStringLiteral("File does not exist."));
    data->RunScript(QString::fromUtf8(file.readAll()));
    MessageDlg(QStringLiteral("Please restart application"), mtInformation, mbOK);
}

void TSysQueryForm::GenerateInsertScriptClick() {
    // A database error is replaced by the console's own message; other exceptions pass unchanged.
    // In both cases the script editor keeps its old text and the tab does not change, because the
    // script is generated before anything is assigned.
    try {
        memScript->setPlainText(data->GenerateInsertScript(memSQL->toPlainText()));
    } catch (const DbError &) {
        throw EMvException(ConsoleErrorMessage);
    }
    pages->setCurrentIndex(2);
}

void TSysQueryForm::SetDatabaseClick() {
    const QString answer = AskDatabase ? AskDatabase(data->DatabasePath()) : QString();
    if (answer.trimmed().isEmpty())
        return;
    grdResult->clearColumns();
    data->SetDatabase(answer, companyCodes());
    // The label takes the path from the data object, not from the typed answer. Emptying the table
    // list and clearing its flag together make the next change of tab read the tables of the new
    // database.
    lblDatabase->setText(data->DatabasePath());
    tablesListed_ = false;
    cbTable->clear();
}

void TSysQueryForm::SelectImportFileClick() {
    const QString path = OpenImportDialog ? OpenImportDialog() : QString();
    if (path.isEmpty())
        return;
    // Emptied first because the spreadsheet branch appends row by row, and because a file that
    // fails to load must not leave the previous file's rows ready for import.
    sheet.clear();
    if (QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0) {
        sheet = readCsvFile(path);
    } else {
        XlsxReader reader(path);
        // Sheet 0 is the one read. Each cell becomes text, so a spreadsheet reaches Import in the
        // same form as a csv file.
        for (const QList<QVariant> &row : reader.readSheet(0)) {
            QStringList cells;
            for (const QVariant &v : row) cells << v.toString();
            sheet << cells;
        }
    }
    lblFile->setText(QStringLiteral("File: ") + path);
    // Rows count from 1 here, since the sheet's size serves as the last row. A file of 50 rows
    // proposes 2 to 50, which leaves out the first row; the user can change both numbers before
    // importing.
    spnFirstRow->setValue(2);
    spnLastRow->setValue(int(sheet.size()));
}

void TSysQueryForm::TableChanged() {
    // Removing the rows also removes their combo boxes, so no column chosen for the previous table
    // survives.
    tblFields->setRowCount(0);
    if (cbTable->currentText().isEmpty())
        return;
    const QStringList fields = data->Fields(cbTable->currentText());
    tblFields->setRowCount(int(fields.size()));
    for (int i = 0; i < fields.size(); ++i) {
        auto *name = new QTableWidgetItem(fields[i]);
        // The name is locked because ImportClick takes the field from this cell. Each row must
        // have both this item and its combo box, since ImportClick uses them without a null check.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        tblFields->setItem(i, 0, name);
        auto *column = new QComboBox(tblFields);
        column->addItems(columnLetters());
        tblFields->setCellWidget(i, 1, column);
    }
}

void TSysQueryForm::ImportClick() {
    QList<TImportField> fields;
    for (int i = 0; i < tblFields->rowCount(); ++i) {
        TImportField f;
        f.field = tblFields->item(i, 0)->text();
        const QString letter = static_cast<QComboBox *>(tblFields->cellWidget(i, 1))->currentText();
        f.autoInc = letter == QLatin1String("(AutoInc)");
        // Only a column letter is one character long; the blank entry and "(AutoInc)" keep the
        // default column of TImportField. Letters count from 0, so D gives 68 - 65 = 3.
        if (letter.size() == 1)
            f.column = letter.at(0).unicode() - 'A';
        fields << f;
    }
    const bool update = rbUpdate->isChecked();
    // The index in the key list counts from A as 0, just like f.column, so the two compare
    // directly: key B is 1 and finds the field mapped to column B. If two fields use that column,
    // the later one becomes the key. An insert passes -1 and an empty key field.
    const int keyColumn = update ? cbKeyColumn->currentIndex() : -1;
    QString keyField;
    for (const TImportField &f : fields)
        if (update && f.column == keyColumn)
            keyField = f.field;
    // Without a mapped key an update could not tell which rows to change, so it stops before
    // Import is called.
    if (update && keyField.isEmpty())
        throw InitError(QStringLiteral("Map the key column to a field first."));
    BusyScope busy;
    const int rows = data->Import(cbTable->currentText(), fields, sheet, spnFirstRow->value(),
                                  spnLastRow->value(), keyField, keyColumn);
    MessageDlg(QStringLiteral("%1 rows imported").arg(rows), mtInformation, mbOK);
}

// ==== maintenance screen
// ====================================================================================

TUpgradeScriptForm::TUpgradeScriptForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TUpgradeScriptForm"));
    // Both checks come before any widget is built. The rest of the constructor binds to a dataset
    // inside LoginDataMod and could not go on without it.
    CheckAdministratorSignIn();
    setWindowTitle(QStringLiteral("Active Company: ") + CurrentCompCode);
    if (!LoginDataMod)
        throw MolvoError(QStringLiteral("The login data module has not been created."));
    auto *layout = new QVBoxLayout(this);
    auto *pages = new QTabWidget(this);
    layout->addWidget(pages, 1);
    auto *home = new QWidget(pages);
    auto *hf = new QFormLayout(home);
    edtVersion = new QLineEdit(home);
    edtVersion->setObjectName(QStringLiteral("edtVersion"));
    hf->addRow(QStringLiteral("Database Version"), edtVersion);
    btnSetVersion = GuardedButton(home, "btnSetVersion", QStringLiteral("Set Database Version"),
                                  [this] { SetDatabaseVersionClick(); });
    btnUpgrade = GuardedButton(home, "btnUpgrade", QStringLiteral("Upgrade Database"),
                               [this] { UpgradeDatabaseClick(); });
    // Both connections are closed before the wizard takes over, so that they do not hold the
    // database open during a restore.
    btnRestore = GuardedButton(home, "btnRestore", QStringLiteral("Restore Data"), [] {
        for (TConnection *c : {AppConnections.SQLConnAcctData, AppConnections.FDConnection1})
            if (c)
                c->Close();
        ShowRestoreHook(126);
    });
    // Decided once, while the screen is built, so the hook must be set earlier. The click handler
    // calls the hook untested, and an empty std::function would throw; hiding the button prevents
    // that.
    btnRestore->setVisible(bool(ShowRestoreHook));
    btnSystemQuery =
        GuardedButton(home, "btnSystemQuery", QStringLiteral("System Query"), [this] { SystemQueryClick(); });
    btnCreateDoc = GuardedButton(home, "btnCreateDoc", QStringLiteral("1. Create DOC Database"),
                                 [this] { CreateDocClick(); });
    btnMoveDoc =
        GuardedButton(home, "btnMoveDoc", QStringLiteral("2. Move Data to DOC"), [this] { MoveDocClick(); });
    for (QPushButton *b : {btnSetVersion, btnUpgrade, btnRestore, btnSystemQuery, btnCreateDoc, btnMoveDoc})
        hf->addRow(QString(), b);
    pages->addTab(home, QStringLiteral("Home"));

    // Refers to the data module's dataset, not to a local one, so the button handlers that capture
    // it stay valid after the constructor returns, as long as LoginDataMod lives.
    DataSet &ds = LoginDataMod->cdsUpgradeScript;
    // The grids and editors of both tabs share dsScripts, so a row chosen in one list is current
    // in the other, and the form beside the Search list edits the same record as the Script tab.
    const auto scriptGrid = [this](QWidget *page, const char *name) {
        auto *g = new DataGrid(page);
        g->setObjectName(QLatin1String(name));
        g->setDataSource(&dsScripts);
        g->addColumn(QStringLiteral("ID"), QStringLiteral("ID"));
        g->addColumn(QStringLiteral("PkgCode"), QStringLiteral("Pkg Code"));
        g->addColumn(QStringLiteral("Version"), QStringLiteral("Version"));
        g->columnsChanged();
        return g;
    };
    const auto scriptMemo = [this](QWidget *page, const char *name) {
        auto *m = new DBMemo(page);
        m->setObjectName(QLatin1String(name));
        m->setDataSource(&dsScripts);
        m->setDataField(QStringLiteral("UpgradeScript"));
        return m;
    };
    auto *scripts = new QWidget(pages);
    auto *sv = new QVBoxLayout(scripts);
    grdScripts = scriptGrid(scripts, "grdScripts");
    grdScripts->setEditable(true);
    sv->addWidget(grdScripts, 1);
    memScript = scriptMemo(scripts, "memScript");
    sv->addWidget(memScript, 1);
    auto *bar = new QHBoxLayout;
    btnAdd = GuardedButton(scripts, "btnAdd", QStringLiteral("Add"), [this, &ds] {
        ds.Append();
        grdScripts->setFocus();
    });
    btnDelete = GuardedButton(scripts, "btnDelete", QStringLiteral("Delete"), [&ds] {
        if (!ds.IsEmpty())
            ds.Delete();
    });
    btnSave = GuardedButton(scripts, "btnSave", QStringLiteral("Save"), [this] { SaveClick(); });
    for (QPushButton *b : {btnAdd, btnDelete, btnSave}) bar->addWidget(b);
    bar->addStretch(1);
    sv->addLayout(bar);
    pages->addTab(scripts, QStringLiteral("Script"));

    // The same rows found by their text, each edited in a form beside the list.
    auto *search = new QWidget(pages);
    auto *searchLayout = new QHBoxLayout(search);
    grdSearch = scriptGrid(search, "grdSearch");
    grdSearch->setFindPanelVisible(true);
    searchLayout->addWidget(grdSearch, 1);
    auto *editForm = new QFormLayout;
    const std::pair<const char *, const char *> keys[] = {
        {"ID", "ID"}, {"PkgCode", "Pkg Code"}, {"Version", "Version"}};
    for (const auto &[field, caption] : keys) {
        auto *e = new DBTextEdit(search);
        e->setObjectName(QStringLiteral("edtSearch") + QLatin1String(field));
        e->setDataSource(&dsScripts);
        e->setDataField(QLatin1String(field));
        editForm->addRow(QLatin1String(caption), e);
    }
    editForm->addRow(QStringLiteral("Script"), scriptMemo(search, "memSearchScript"));
    searchLayout->addLayout(editForm, 1);
    pages->addTab(search, QStringLiteral("Search"));
    // Beginning or ending an edit in a bound control switches the buttons. The three that
    // UpdateScriptButtons touches must exist before this can fire.
    dsScripts.OnStateChange = [this](DataSource &) { UpdateScriptButtons(); };
    auto *bottom = new QHBoxLayout;
    btnClose = GuardedButton(this, "btnClose", QStringLiteral("Close"), [this] {
        LoginDataMod->cdsUpgradeScript.Close();
        accept();
    });
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);

    // Push buttons in a QDialog are auto-default, so Enter in the version box or a script field
    // could otherwise press one of them.
    NoDefaultButtons(this);

    // The connections are switched first so that the version shown is that of the signed-in
    // company. A failure throws and no screen appears.
    reconnect();
    edtVersion->setText(LoginDataMod->GetUpdateVersion());
    ScriptFile = UpgradeScriptPath();
    // The dataset outlives this screen and may still hold rows from an earlier visit, so it is
    // closed before the file is read. Attaching it after the load and the move to the last row
    // spares the controls the steps in between. The buttons are then set by hand for the starting
    // state.
    ds.Close();
    ds.LoadFromFile(ScriptFile);
    ds.Last();
    dsScripts.SetDataSet(&ds);
    UpdateScriptButtons();
}

void TUpgradeScriptForm::UpdateScriptButtons() {
    const bool editing = LoginDataMod->cdsUpgradeScript.IsEditing();
    btnSave->setEnabled(editing);
    btnAdd->setEnabled(!editing);
    btnDelete->setEnabled(!editing);
}

TUpgradeScriptForm::~TUpgradeScriptForm() = default;

void TUpgradeScriptForm::SetDatabaseVersionClick() {
    reconnect();
    bool ok = false;
    const double version = edtVersion->text().trimmed().toDouble(&ok);
    if (!ok)
        throw InitError(QStringLiteral("Enter the version as a number."));
    if (MessageDlg(QStringLiteral("Update to version ") + edtVersion->text() + QStringLiteral("? "),
                   mtConfirmation, mbYesNo) != mrYes)
        return;
    WriteCompanyUpdateVersion(version);
}

void TUpgradeScriptForm::UpgradeDatabaseClick() {
    if (MessageDlg(QStringLiteral("Upgrade database to version ") + edtVersion->text() + QStringLiteral("? "),
                   mtConfirmation, mbYesNo) != mrYes)
        return;
    const QString dbVersion = LoginDataMod->GetUpdateVersion();
    const QString appVersion = FourDigitVersion(SysVersions::programVersion());
    // Compared as numbers, since as text "10" would sort below "9.5". Text that is not a number
    // counts as 0. When the program is not newer than the database, the method ends here without a
    // message.
    if (appVersion.toDouble() <= dbVersion.toDouble())
        return;
    BusyScope busy;
    WaitWindow wait;
    wait.setMessage(QStringLiteral("Upgrading Molvo to Version: ") + SysVersions::programVersion());
    wait.showCentred();
    // A failed upgrade throws before the version is written below, so the next attempt starts from
    // whatever version the database then reports.
    if (!LoginDataMod->RunUpgrade(dbVersion, appVersion, CurrentProgCode))
        throw EMvException(LoginDataMod->LastUpgradeError);
    // Recorded only once the upgrade has succeeded. Company is reopened before the version is
    // asked for again, so the box does not show a value read earlier.
    WriteCompanyUpdateVersion(appVersion.toDouble());
    LoginDataMod->Company.Reopen();
    edtVersion->setText(LoginDataMod->GetUpdateVersion());
}

void TUpgradeScriptForm::SystemQueryClick() {
    reconnect();
    QDialog host(this);
    host.setObjectName(QStringLiteral("TSysQueryHost"));
    host.setWindowTitle(QStringLiteral("System Query"));
    auto *layout = new QVBoxLayout(&host);
    // The console is a child of a dialog on the stack, so each visit gets a new one that is
    // destroyed on return, also when an exception leaves this method.
    auto *console = new TSysQueryForm(&host);
    layout->addWidget(console);
    // The console's own close() hides just the console inside the dialog, so its button must end
    // the dialog as well.
    connect(console->btnClose, &QPushButton::clicked, &host, &QDialog::accept);
    host.resize(1000, 700);
    ExecModal(host);
}

void TUpgradeScriptForm::CreateDocClick() {
    reconnect();
    if (!AppConnections.DocConnection)
        throw MolvoError(QStringLiteral("DocConnection is not set up."));
    // A copy, so that changes made to the parameters during creation do not reach the settings of
    // DocConnection.
    DbConnectParams params = AppConnections.DocConnection->params();
    CreateDocumentsDatabase(params);
}

void TUpgradeScriptForm::MoveDocClick() {
    reconnect();
    if (!AppConnections.DocConnection)
        throw MolvoError(QStringLiteral("DocConnection is not set up."));
    int copied = 0, read = 0;
    try {
        // Ends with the try block, so the busy state is over before a message box waits for the
        // user.
        BusyScope busy;
        read = MoveDocumentsToDocDatabase(DirectConnection(), AppConnections.DocConnection->connection(),
                                          copied);
    } catch (const std::exception &e) {
        MessageDlg(QStringLiteral("Error: ") + exceptionText(e), mtError, mbOK);
    }
    MessageDlg(QStringLiteral("%1 records inserted").arg(read), mtInformation, mbOK);
}

void TUpgradeScriptForm::SaveClick() {
    DataSet &ds = LoginDataMod->cdsUpgradeScript;
    // A row still being edited is posted first, or its changes would be missing from the file.
    // ScriptFile is the path the constructor loaded from, so the list goes back to where it came
    // from.
    if (ds.IsEditing())
        ds.Post();
    ds.SaveToFile(ScriptFile);
}

bool ShowUpgradeScriptForm() {
    // The constructor can throw, so it runs inside RunHandler, while the pointer outside the
    // lambda keeps the form alive for ExecModal. Without a form the answer is false, as it is when
    // the dialog is rejected.
    std::unique_ptr<TUpgradeScriptForm> form;
    if (!RunHandler([&] { form = std::make_unique<TUpgradeScriptForm>(); }))
        return false;
    return ExecModal(*form) == QDialog::Accepted;
}
