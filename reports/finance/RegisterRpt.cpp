/*
 * Prints or exports the register of one transaction type for a range of dates. Both routes start
 * with BuildRegister(), which fills cdsReport for the chosen row and dates. Printing then runs a
 * layout over that set through plReport_, while exporting binds a hidden grid to it for the length
 * of the export. The list of types is read at the first show, and both buttons stay disabled until
 * it has at least one entry.
 */
#include "reports/finance/RegisterRpt.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/WaitWindow.h"
#include "reports/finance/FinRptDataModule.h"
#include "reports/finance/FinScreenUtils.h"
#include "reports/finance/StatementParts.h"
#include "reports/finance/rules/FinSession.h"
#include "reports/finance/rules/PeriodSelection.h"
#include "shell/ReportDelivery.h"
#include "shell/WinUtils.h"
#include "shell/core/DataChain.h"
#include "shell/core/Errors.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/SessionState.h"

#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>

TRegisterRptForm::TRegisterRptForm(QWidget *parent)
    : TScreenBase(parent), cdsReport(QStringLiteral("cdsReport")) {
    setWindowTitle(QStringLiteral("Register"));
    auto *grid = new QGridLayout(this);
    cxgrdTransList = new QTableWidget(this);
    cxgrdTransList->setObjectName(QStringLiteral("cxgrdTransList"));
    cxgrdTransList->setColumnCount(2);
    cxgrdTransList->setHorizontalHeaderLabels({QStringLiteral("TRAN_ABBREV"), QStringLiteral("Transaction")});
    cxgrdTransList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxgrdTransList->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxgrdTransList->setSelectionMode(QAbstractItemView::SingleSelection);
    cxgrdTransList->horizontalHeader()->setStretchLastSection(true);
    cxgrdTransList->verticalHeader()->hide();
    grid->addWidget(cxgrdTransList, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("From"), this), 1, 0);
    cxdeTfrmDate = MakeDateEdit(this);
    grid->addWidget(cxdeTfrmDate, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("To"), this), 1, 2);
    cxdeTToDate = MakeDateEdit(this);
    grid->addWidget(cxdeTToDate, 1, 3);
    auto *buttons = new QHBoxLayout;
    btnPrint = new QPushButton(QStringLiteral("Print"), this);
    btnExport = new QPushButton(QStringLiteral("Export"), this);
    cxbtnCancel = new QPushButton(QStringLiteral("Close"), this);
    buttons->addStretch();
    for (QPushButton *b : {btnPrint, btnExport, cxbtnCancel}) buttons->addWidget(b);
    grid->addLayout(buttons, 2, 0, 1, 4);
    // Never shown: it serves only as the source for exporting and has a data source only while
    // btnExportClick() runs.
    cxExportGrid = new DataGrid(this);
    cxExportGrid->setObjectName(QStringLiteral("cxExportGrid"));
    cxExportGrid->hide();
    cdsReport.SetLogChanges(false);
    dsReport_.SetDataSet(&cdsReport);
    // Refers to cdsReport, which is declared earlier in the class and so is destroyed after the
    // pipeline.
    plReport_ = std::make_unique<DataSetPipeline>(QStringLiteral("plReport"), cdsReport);
    btnPrint->setEnabled(false);
    btnExport->setEnabled(false);
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { RunHandler([this] { btnExportClick(); }); });
    connect(cxbtnCancel, &QPushButton::clicked, this, [this] { close(); });
    RunHandler([this] { FormCreate(); });
}

// The preview tabs are closed while the report and its pipeline still exist. The grid, a child
// widget, is deleted after the members, so it must let go of dsReport_ here.
TRegisterRptForm::~TRegisterRptForm() {
    CloseReportPreviewTabs(&rptRegister);
    cxExportGrid->setDataSource(nullptr);
    cdsReport.Close();
}

// Called from the constructor and sets only the dates; the transaction types wait for FirstShow().
void TRegisterRptForm::FormCreate() {
    const FinYearContext year = ActiveFinYear();
    cxdeTToDate->setDate(ClampedWorkingDate(WorkingDate, year.startDate, year.endDate));
    cxdeTfrmDate->setDate(year.startDate);
}

void TRegisterRptForm::FirstShow() {
    LoadRegisterTypes();
}

// Row i of the table shows types_[i], and chosenType() relies on that, so the table must not be
// sorted on its own. The first row is selected so that the enabled buttons have a type to work
// with.
void TRegisterRptForm::LoadRegisterTypes() {
    types_ = ReadRegisterTypes(ActiveAcGroupId());
    cxgrdTransList->setRowCount(int(types_.size()));
    for (int i = 0; i < types_.size(); ++i) {
        cxgrdTransList->setItem(i, 0, new QTableWidgetItem(types_[i].abbrev));
        cxgrdTransList->setItem(i, 1, new QTableWidgetItem(types_[i].name));
    }
    if (!types_.isEmpty())
        cxgrdTransList->selectRow(0);
    btnPrint->setEnabled(!types_.isEmpty());
    btnExport->setEnabled(!types_.isEmpty());
}

// currentRow() is -1 when nothing is selected, which gives null. The pointer leads into types_ and
// is valid only until the list is loaded again.
const RegisterType *TRegisterRptForm::chosenType() const {
    const int row = cxgrdTransList->currentRow();
    return row >= 0 && row < types_.size() ? &types_[row] : nullptr;
}

// Throws before touching the data set if no type is chosen, which also keeps the callers from
// going on to print or export.
void TRegisterRptForm::BuildRegister() {
    const RegisterType *type = chosenType();
    if (!type)
        throw MolvoError(QStringLiteral("Please select a transaction type"));
    cdsReport.DisableControls();
    // Enables the controls again on leaving the method, even if ReadRegister() throws.
    struct Enable {
        DataSet &d;
        ~Enable() { d.EnableControls(); }
    } enable{cdsReport};
    WaitCursor wait;
    ReadRegister(type->tranCode, cxdeTfrmDate->date(), cxdeTToDate->date(), cdsReport);
}

// Call only after BuildRegister() has succeeded: that fills cdsReport and makes sure there is a
// chosen type, which is used here without a test. The date text and amount formats are set after
// the layout is loaded, since they apply to its contents.
void TRegisterRptForm::PrintRegister() {
    const RegisterType *type = chosenType();
    rptRegister.bindPipeline(plReport_.get());
    LoadCarriedLayout(rptRegister, RegisterLayoutName(type->tranCode));
    SetReportText(
        QStringLiteral("lblJDesc2"),
        QStringLiteral("From: ") + cxdeTfrmDate->text() + QStringLiteral(" to ") + cxdeTToDate->text(),
        &rptRegister);
    FormatReportAmounts(ActiveBaseCurrency(), &rptRegister);
    OutputReport(&rptRegister, {.title = type->name + QStringLiteral(" Register"), .singlePage = true});
}

// If BuildRegister() throws, PrintRegister() is skipped.
void TRegisterRptForm::btnPrintClick() {
    btnPrint->setEnabled(false);
    RunHandler([this] {
        BuildRegister();
        PrintRegister();
    });
    // Also after a database error: the user can print again.
    btnPrint->setEnabled(true);
}

// Lets exceptions pass to the caller; the button's connection wraps it in RunHandler.
// lastExportFile is cleared first, so it stays empty if the export fails.
void TRegisterRptForm::btnExportClick() {
    lastExportFile.clear();
    // Detaches the grid however the method ends.
    struct Unbind {
        TRegisterRptForm *f;
        ~Unbind() { f->cxExportGrid->setDataSource(nullptr); }
    } unbind{this};
    cxExportGrid->clearColumns();
    BuildRegister();
    cxExportGrid->setDataSource(&dsReport_);
    // The field names are read after BuildRegister(), so the columns match the set just filled.
    // Each field name serves as its own caption.
    for (const QString &f : cdsReport.FieldNames()) cxExportGrid->addColumn(f, f);
    cxExportGrid->columnsChanged();
    lastExportFile = ExportGridToChosenFile(this, cxExportGrid, QStringLiteral("Export"), QString(),
                                            QStringLiteral(".htm"));
}
