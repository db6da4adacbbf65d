/*
 * Keeps the register of report templates per package and opens the layout files behind them in the
 * designer. FormShow binds the grid and editors to the data module's row set once, installs a
 * filter on SelectedPackage and fills the package list; each package choice then refilters the
 * rows and reloads the file list and transaction names through PreparePackage. Button handlers run
 * inside RunHandler and change the module's rows, and the state-change callback switches the
 * buttons to match. The rows and their data source belong to the shared module, so FormClose and
 * the destructor take this form's callbacks and bindings off again.
 */
#include "reports/finance/ReportCentral.h"

#include "platform/report/ui/ReportDesigner.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiErrors.h"
#include "reports/finance/FinRptDataModule.h"
#include "reports/finance/FinScreenUtils.h"
#include "shell/TarvenMenus.h"
#include "shell/core/DataChain.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

const QString DeleteTemplateQuestion = QStringLiteral("Are you sure you want to delete this template?");

namespace {

// The hook lives in a function-local static, so it is built on first use and SetReportDesignerHook
// can be called at any point of start-up. An empty std::function converts to false, which is how
// OpenReportDesigner tells that no hook is installed.
ReportDesignerHook &designerHook() {
    static ReportDesignerHook hook;
    return hook;
}

// Handlers reach the data module through this check, so a screen used before the module exists
// ends in a MolvoError with a readable text instead of a null dereference. Code that must also
// work without the module, such as the destructor and FormClose, tests dmFinRpt itself.
TdmFinRpt &module() {
    if (!dmFinRpt)
        throw MolvoError(QStringLiteral("The financial report data module has not been created."));
    return *dmFinRpt;
}

}  // namespace

void SetReportDesignerHook(ReportDesignerHook hook) {
    designerHook() = std::move(hook);
}

// An installed hook replaces the platform designer completely: the early return means that
// DesignReportTemplate runs only when the hook is empty. Both get the same report, file and
// parent.
void OpenReportDesigner(Report &report, const QString &file, QWidget *parent) {
    if (designerHook()) {
        designerHook()(report, file, parent);
        return;
    }
    DesignReportTemplate(report, file, parent);
}

// ---- the screen
// ----------------------------------------------------------------------------------------------

TReportCentralForm::TReportCentralForm(QWidget *parent)
    : TScreenBase(parent),
      cdsTranName(QStringLiteral("cdsTranName")),
      cdsTarven(QStringLiteral("cdsTarven")) {
    setWindowTitle(QStringLiteral("Report Central"));
    cdsTranName.FieldDefs() = {InMemoryField("TRAN_CODE", FieldType::Integer),
                               InMemoryField("TRAN_NAME", FieldType::String, 60)};
    cdsTarven.FieldDefs() = {InMemoryField("PROGCODE", FieldType::String, 3),
                             InMemoryField("ACCLINK", FieldType::Integer),
                             InMemoryField("MODULENAME", FieldType::String, 50)};
    // Both lists are filled row by row from values read elsewhere and are rebuilt as a whole on
    // the next load, so a change log would only record rows that nobody applies.
    for (DataSet *d : {&cdsTranName, &cdsTarven}) d->SetLogChanges(false);
    buildControls();
}

// The callbacks capture this form, while the module's data source and row set can live on after
// it, so they are cleared before the form goes. If the module was destroyed first, dmFinRpt is
// null and there is nothing to clear there.
TReportCentralForm::~TReportCentralForm() {
    if (dmFinRpt) {
        dmFinRpt->dsRptTemplate.OnStateChange = nullptr;
        dmFinRpt->cdsRptTemplate.OnFilterRecord = nullptr;
    }
    // Grid and editors are child widgets, which Qt deletes only in the base destructor, after this
    // body has run. Detaching them here means that no data source still points at a control while
    // it is torn down.
    cxgrdRptTemplates->setDataSource(nullptr);
    for (DataEditor *e : std::initializer_list<DataEditor *>{cxdbtxtRptDesc, cxdblkpcbRptTemplate,
                                                             cxdbbtnedtRtmFile, cxdbspSortOrder})
        e->setDataSource(nullptr);
}

// Builds the two pages and wires the signals, but binds no data: the data source of the grid and
// the editors is set in FormShow, when the data module is required to exist.
void TReportCentralForm::buildControls() {
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Module Name"), this));
    cxLkpTarven = new QComboBox(this);
    cxLkpTarven->setObjectName(QStringLiteral("cxLkpTarven"));
    top->addWidget(cxLkpTarven, 1);
    top->addStretch(2);
    layout->addLayout(top);
    cxpgRptTemplates = new QTabWidget(this);
    layout->addWidget(cxpgRptTemplates, 1);

    auto *transaction = new QWidget(cxpgRptTemplates);
    auto *tl = new QGridLayout(transaction);
    cxgrdRptTemplates = new DataGrid(transaction);
    cxgrdRptTemplates->setObjectName(QStringLiteral("cxgrdRptTemplates"));
    tl->addWidget(cxgrdRptTemplates, 0, 0, 1, 4);
    cxdbtxtRptDesc = new DBTextEdit(transaction);
    cxdblkpcbRptTemplate = new DBLookupCombo(transaction);
    cxdblkpcbRptTemplate->setMaxVisibleItems(25);
    cxdbbtnedtRtmFile = new DBButtonEdit(transaction);
    cxdbbtnedtRtmFile->button()->setText(QStringLiteral("..."));
    cxdbspSortOrder = new DBSpinEdit(transaction);
    cxdbspSortOrder->setRange(1, 100);
    cxdbspSortOrder->setDecimals(0);
    tl->addWidget(new QLabel(QStringLiteral("Description"), transaction), 1, 0);
    tl->addWidget(cxdbtxtRptDesc, 1, 1);
    tl->addWidget(new QLabel(QStringLiteral("Transaction Type"), transaction), 1, 2);
    tl->addWidget(cxdblkpcbRptTemplate, 1, 3);
    tl->addWidget(new QLabel(QStringLiteral("Template File Name"), transaction), 2, 0);
    tl->addWidget(cxdbbtnedtRtmFile, 2, 1);
    tl->addWidget(new QLabel(QStringLiteral("Sort Order"), transaction), 2, 2);
    tl->addWidget(cxdbspSortOrder, 2, 3);
    auto *buttons = new QHBoxLayout;
    cxbtnAdd = new QPushButton(QStringLiteral("New"), transaction);
    cxDelBtn = new QPushButton(QStringLiteral("Delete"), transaction);
    cxBtnSave = new QPushButton(QStringLiteral("Save"), transaction);
    cxbtnModifyRpt = new QPushButton(QStringLiteral("Modify"), transaction);
    cxBtnUndo = new QPushButton(QStringLiteral("Undo"), transaction);
    for (QPushButton *b : {cxbtnAdd, cxDelBtn, cxBtnSave, cxbtnModifyRpt, cxBtnUndo}) buttons->addWidget(b);
    buttons->addStretch();
    tl->addLayout(buttons, 3, 0, 1, 4);
    cxpgRptTemplates->addTab(transaction, QStringLiteral("Transaction Templates"));

    auto *other = new QWidget(cxpgRptTemplates);
    auto *ol = new QVBoxLayout(other);
    cxShellListView1 = new QListWidget(other);
    cxShellListView1->setObjectName(QStringLiteral("cxShellListView1"));
    cxShellListView1->setSortingEnabled(true);
    cxShellListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ol->addWidget(cxShellListView1, 1);
    auto *ob = new QHBoxLayout;
    cxBtnModify1 = new QPushButton(QStringLiteral("Modify"), other);
    btnUpload = new QPushButton(QStringLiteral("Upload"), other);
    ob->addWidget(cxBtnModify1);
    ob->addWidget(btnUpload);
    ob->addStretch();
    ol->addLayout(ob);
    cxpgRptTemplates->addTab(other, QStringLiteral("Other Templates"));

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    cxbtnClose = new QPushButton(QStringLiteral("Close"), this);
    bottom->addWidget(cxbtnClose);
    layout->addLayout(bottom);

    // Wraps a member function for a button so that it runs inside RunHandler. The handlers throw
    // MolvoError for a bad name or a failed copy, and an exception must not travel out of a slot
    // into Qt's event loop.
    auto bind = [this](QPushButton *b, void (TReportCentralForm::*handler)()) {
        connect(b, &QPushButton::clicked, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    bind(cxbtnAdd, &TReportCentralForm::cxbtnAddClick);
    bind(cxDelBtn, &TReportCentralForm::cxDelBtnClick);
    bind(cxBtnSave, &TReportCentralForm::cxBtnSaveClick);
    bind(cxbtnModifyRpt, &TReportCentralForm::cxbtnModifyRptClick);
    bind(cxBtnUndo, &TReportCentralForm::cxBtnUndoClick);
    bind(cxBtnModify1, &TReportCentralForm::cxBtnModify1Click);
    bind(btnUpload, &TReportCentralForm::btnUploadClick);
    connect(cxbtnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(cxLkpTarven, &QComboBox::currentIndexChanged, this, [this] {
        // Index changes count only between the end of FormShow and FormClose. Without the flag, a
        // change of the combo before the rows are open would start a refilter on a closed set.
        if (packageEvent_)
            RunHandler([this] { cxLkpTarvenPropertiesEditValueChanged(); });
    });
    connect(cxdbbtnedtRtmFile, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { cxdbbtnedtRtmFilePropertiesButtonClick(); }); });
    connect(cxgrdRptTemplates, &DataGrid::rowDoubleClicked, this,
            [this] { RunHandler([this] { cxbtnModifyRptClick(); }); });
    connect(cxShellListView1, &QListWidget::itemDoubleClicked, this,
            [this] { RunHandler([this] { cxBtnModify1Click(); }); });
}

void TReportCentralForm::FirstShow() {
    FormShow();
}

// FormClose runs before the event is accepted, so the rows are closed and the filter callback is
// removed while the form's controls and lists still exist.
void TReportCentralForm::closeEvent(QCloseEvent *event) {
    RunHandler([this] { FormClose(); });
    event->accept();
}

// The order matters here: shipped templates are installed before any list is read, the controls
// are bound before the rows open, and SelectedPackage is set before the filter that compares with
// it. The package combo is filled last, and only then are its changes followed.
void TReportCentralForm::FormShow() {
    TdmFinRpt &m = module();
    m.InstallShippedTemplates();
    DataSet &rows = m.cdsRptTemplate;
    // Runs once per form. A second pass through FormShow finds the grid already bound to this data
    // source and skips the block, which would otherwise add the three columns again.
    if (cxgrdRptTemplates->dataSource() != &m.dsRptTemplate) {
        DataGrid *g = cxgrdRptTemplates;
        g->setDataSource(&m.dsRptTemplate);
        g->addColumn(QStringLiteral("VCHRPTDESC"), QStringLiteral("Report Description"));
        GridColumn &type = g->addColumn(QStringLiteral("TRAN_CODE"), QStringLiteral("Transaction Type"));
        type.editor = ColumnEditor::Lookup;
        // The grid shows TRAN_NAME for the stored TRAN_CODE by looking it up in cdsTranName.
        // PreparePackage refills that list for each package and calls columnsChanged afterwards,
        // so the shown names follow the package.
        type.lookupList = &cdsTranName;
        type.lookupKeyField = QStringLiteral("TRAN_CODE");
        type.lookupListFields = QStringLiteral("TRAN_NAME");
        g->addColumn(QStringLiteral("VCHRTMNAME"), QStringLiteral("Template File Name"));
        for (int i = 0; i < g->columnCount(); ++i) g->column(i).readOnly = true;
        g->columnsChanged();
        g->setIncrementalSearch(true);
        cxdbtxtRptDesc->setDataSource(&m.dsRptTemplate);
        cxdbtxtRptDesc->setDataField(QStringLiteral("VCHRPTDESC"));
        cxdblkpcbRptTemplate->setDataSource(&m.dsRptTemplate);
        cxdblkpcbRptTemplate->setDataField(QStringLiteral("TRAN_CODE"));
        cxdbbtnedtRtmFile->setDataSource(&m.dsRptTemplate);
        cxdbbtnedtRtmFile->setDataField(QStringLiteral("VCHRTMNAME"));
        cxdbspSortOrder->setDataSource(&m.dsRptTemplate);
        cxdbspSortOrder->setDataField(QStringLiteral("SORTORDER"));
        m.dsRptTemplate.OnStateChange = [this](DataSource &) {
            RunHandler([this] { dsRptTemplateStateChange(); });
        };
    }
    cxpgRptTemplates->setCurrentIndex(0);
    SelectedPackage = CurrentPkgCode;
    // Captures the form and not a package code, so the test uses whatever SelectedPackage holds
    // when a row is checked. The stored code is trimmed first: a padded "AB " matches the package
    // "AB".
    rows.OnFilterRecord = [this](DataSet &ds, bool &accept) {
        accept = ds.FieldByName(QStringLiteral("PKGCODE")).AsString().trimmed() == SelectedPackage;
    };
    m.RptTemplate.Reopen();
    const QList<PackageRow> packages = LoadPackages();
    cdsTarven.Close();
    cdsTarven.CreateDataSet();
    {
        // Signals stay blocked while the combo is filled, because clear, the first addItem and
        // setCurrentIndex each can change the index. The handler is called once by hand below
        // instead.
        const QSignalBlocker block(cxLkpTarven);
        cxLkpTarven->clear();
        for (const PackageRow &p : packages) {
            cdsTarven.AppendRecord({p.PROGCODE, p.ACCLINK, p.MODULENAME});
            cxLkpTarven->addItem(p.MODULENAME, p.PROGCODE);
        }
        // findData gives -1 when the current package is not among the listed ones. The combo then
        // shows no choice, and SelectedPackage keeps CurrentPkgCode, since the handler takes the
        // combo's value only from index 0 upwards.
        cxLkpTarven->setCurrentIndex(cxLkpTarven->findData(SelectedPackage));
    }
    packageEvent_ = true;
    cxLkpTarvenPropertiesEditValueChanged();
    dsRptTemplateStateChange();
}

void TReportCentralForm::cxLkpTarvenPropertiesEditValueChanged() {
    if (cxLkpTarven->currentIndex() >= 0)
        SelectedPackage = cxLkpTarven->currentData().toString();
    DataSet &rows = module().cdsRptTemplate;
    // The filter depends on SelectedPackage, a member the row set knows nothing about. Switching
    // it off and on makes the rows be tested again with the new package; First then puts the
    // cursor on a row of that package.
    rows.SetFiltered(false);
    rows.SetFiltered(true);
    rows.First();
    PreparePackage();
}

QString TReportCentralForm::PackageFolder() const {
    return PackageTemplateFolder(ReportsFolder, SelectedPackage);
}

// Brings everything that depends on SelectedPackage except the register rows up to date: the file
// list, the transaction names and the two lookups that use them. It runs on each package choice
// and before a template file is picked, so files added on disk meanwhile appear.
void TReportCentralForm::PreparePackage() {
    refreshFileList();
    const QList<TranNameRow> names = LoadTranNames(SelectedPackage);
    cdsTranName.Close();
    // The set is closed and created anew, which empties it, so names of the previous package do
    // not remain in the lookup.
    cdsTranName.CreateDataSet();
    for (const TranNameRow &n : names) cdsTranName.AppendRecord({n.TRAN_CODE, n.TRAN_NAME});
    cxdblkpcbRptTemplate->setListSource(&cdsTranName, QStringLiteral("TRAN_CODE"),
                                        QStringLiteral("TRAN_NAME"));
    cxgrdRptTemplates->columnsChanged();
}

void TReportCentralForm::refreshFileList() {
    cxShellListView1->clear();
    const QString folder = PackageFolder();
    // An empty folder name must stop here: QDir treats an empty path as the working directory of
    // the process, and the list would show layout files from there.
    if (folder.isEmpty())
        return;
    for (const QFileInfo &f : QDir(folder).entryInfoList({QStringLiteral("*.rtm")}, QDir::Files, QDir::Name))
        cxShellListView1->addItem(f.fileName());
}

// Keeps two groups of buttons opposite to each other: Save and Undo while a row is being edited or
// added, Modify, New and Delete otherwise. It is called by the data source on a state change and
// once by FormShow for the initial state. Without a module the row set counts as not editing.
void TReportCentralForm::dsRptTemplateStateChange() {
    const bool edit = dmFinRpt && (dmFinRpt->cdsRptTemplate).IsEditing();
    cxBtnSave->setEnabled(edit);
    cxBtnUndo->setEnabled(edit);
    cxbtnModifyRpt->setEnabled(!edit);
    cxbtnAdd->setEnabled(!edit);
    cxDelBtn->setEnabled(!edit);
}

void TReportCentralForm::cxbtnAddClick() {
    DataSet &rows = module().cdsRptTemplate;
    rows.Append();
    // The new row needs the package code at once, because the filter accepts only rows whose
    // PKGCODE equals SelectedPackage and would otherwise hide it.
    rows.FieldByName(QStringLiteral("PKGCODE")).SetAsString(SelectedPackage);
    cxdbtxtRptDesc->setFocus();
}

void TReportCentralForm::cxdbbtnedtRtmFilePropertiesButtonClick() {
    PreparePackage();
    const QString folder = PackageFolder();
    const QString file = ChooseOpenFile(this, QStringLiteral("Template File Name"), folder,
                                        QStringLiteral("Report Files (*.rtm)"));
    if (file.isEmpty())
        return;
    // The register stores the name that PlaceTemplateFile returns and not the path that was
    // picked, since TemplateFilePath later joins that name to the package folder. An empty result
    // means that the file could not be placed, and the row stays untouched.
    const QString name = PlaceTemplateFile(file, folder);
    if (name.isEmpty())
        throw MolvoError(QStringLiteral("The template %1 cannot be copied into %2.").arg(file, folder));
    DataSet &rows = module().cdsRptTemplate;
    // A button press alone does not put the row into edit state, and a field can be set only in
    // that state. When a row is already being added or edited, its pending values are kept.
    if (!rows.IsEditing())
        rows.Edit();
    rows.FieldByName(QStringLiteral("VCHRTMNAME")).SetAsString(name);
    refreshFileList();
}

void TReportCentralForm::cxBtnSaveClick() {
    TdmFinRpt &m = module();
    DataSet &rows = m.cdsRptTemplate;
    if (!rows.IsEditing())
        return;
    // The editors hand over their text first. The value of an editor that still has the focus may
    // not have reached the row yet, and both the name check and Post work on the row's fields.
    for (DataEditor *e : std::initializer_list<DataEditor *>{cxdbtxtRptDesc, cxdblkpcbRptTemplate,
                                                             cxdbbtnedtRtmFile, cxdbspSortOrder})
        e->commit();
    const QString file = rows.FieldByName(QStringLiteral("VCHRTMNAME")).AsString().trimmed();
    // A template is a file of the package folder: a name that leaves it is never stored.
    if (!file.isEmpty() && !IsSafeTemplateName(file)) {
        MessageDlg(QStringLiteral("Error: ") + InvalidTemplateNameMessage + file, mtError, mbOK);
        // Leaves the row in edit state with its values intact, so the user can correct the name
        // and save again or undo.
        return;
    }
    rows.Post();
    // Post changes only the local row; ApplyTemplateChange writes the change together with its log
    // text. It reports failure through a returned text, where empty means success.
    const QString error = m.ApplyTemplateChange(
        QStringLiteral("Edit"), QStringLiteral("Report Template ") + file + QStringLiteral(" modified"));
    if (!error.isEmpty())
        MessageDlg(error, mtError, mbOK);
}

void TReportCentralForm::cxDelBtnClick() {
    TdmFinRpt &m = module();
    DataSet &rows = m.cdsRptTemplate;
    if (rows.IsEmpty())
        return;
    if (MessageDlg(DeleteTemplateQuestion, mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    // Read before Delete, because afterwards the cursor stands on a different row or on none, and
    // the log text needs the name of the deleted one.
    const QString file = rows.FieldByName(QStringLiteral("VCHRTMNAME")).AsString().trimmed();
    rows.Delete();
    const QString error = m.ApplyTemplateChange(
        QStringLiteral("Delete"), QStringLiteral("Report Template ") + file + QStringLiteral(" deleted"));
    if (!error.isEmpty())
        MessageDlg(error, mtError, mbOK);
}

// Cancels the pending row only. A layout file that was already placed in the package folder by the
// file button stays there.
void TReportCentralForm::cxBtnUndoClick() {
    DataSet &rows = module().cdsRptTemplate;
    if (rows.IsEditing())
        rows.Cancel();
}

Report &TReportCentralForm::TemplateReport() {
    // Called for its check alone: it throws when the data module is missing, before
    // GetTemplateReport chooses the report for the current row.
    module();
    GetTemplateReport(templateReport_);
    return *templateReport_;
}

// Edits the layout of the focused register row. TemplateFilePath returns an empty path for a name
// it does not accept, and that becomes an error here, so the designer is not opened without a
// file.
void TReportCentralForm::cxbtnModifyRptClick() {
    DataSet &rows = module().cdsRptTemplate;
    if (rows.IsEmpty())
        return;
    Report &report = TemplateReport();
    const QString name = rows.FieldByName(QStringLiteral("VCHRTMNAME")).AsString();
    const QString file = TemplateFilePath(PackageFolder(), name);
    if (file.isEmpty())
        throw MolvoError(InvalidTemplateNameMessage + name);
    OpenReportDesigner(report, file, this);
}

// Several files can be selected, but one is opened: the first selected, or the current item when
// nothing is selected. These files have no register row to choose a report by, so the form's own
// ReportTemplate is used.
void TReportCentralForm::cxBtnModify1Click() {
    const QList<QListWidgetItem *> chosen = cxShellListView1->selectedItems();
    QListWidgetItem *item = chosen.isEmpty() ? cxShellListView1->currentItem() : chosen.first();
    if (!item)
        return;
    const QString file = TemplateFilePath(PackageFolder(), item->text().trimmed());
    if (file.isEmpty())
        throw MolvoError(InvalidTemplateNameMessage + item->text());
    OpenReportDesigner(ReportTemplate, file, this);
}

// Adds a layout file to the package folder without touching the register. It shows up in the file
// list at once, and a row can refer to it later by its name.
void TReportCentralForm::btnUploadClick() {
    const QString folder = PackageFolder();
    const QString file =
        ChooseOpenFile(this, QStringLiteral("Upload"), folder, QStringLiteral("Report Files (*.rtm)"));
    if (file.isEmpty())
        return;
    if (PlaceTemplateFile(file, folder).isEmpty())
        throw MolvoError(QStringLiteral("The template %1 cannot be copied into %2.").arg(file, folder));
    refreshFileList();
}

void TReportCentralForm::FormClose() {
    if (!dmFinRpt)
        return;
    DataSet &rows = dmFinRpt->cdsRptTemplate;
    // From here on, index changes of the package combo are ignored, since the rows they would
    // refilter are being closed.
    packageEvent_ = false;
    // A pending row is kept in the list only; closing the list drops it.
    if (rows.IsEditing())
        rows.Post();
    rows.SetFiltered(false);
    // The callback captures this form and the row set belongs to the shared module, so it must not
    // stay installed once the screen is closed.
    rows.OnFilterRecord = nullptr;
    rows.Close();
    cdsTranName.Close();
    cdsTarven.Close();
}
