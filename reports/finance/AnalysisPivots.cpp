/*
 * Loads accounting rows for a date range into Rows and shows them through a pivot grid and a
 * chart. A shared frame builds the buttons, pages and optional lower pane from the flags in Setup;
 * a concrete screen's constructor then adds its pivot fields, and its LoadRows override fills
 * Rows. A run goes from cxbtnExecuteClick through LoadRows to the refresh of pivot and chart. The
 * lower pane is fed from the pivot's cells and from copies of source records. Fields must exist
 * before FormShow, which restores the saved layout.
 */
#include "reports/finance/AnalysisPivots.h"

#include "platform/sys/IniFile.h"
#include "platform/sys/Questions.h"
#include "platform/sys/UserSettings.h"
#include "platform/sys/Workstation.h"
#include "platform/ui/DataChart.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/PivotGrid.h"
#include "platform/ui/WaitWindow.h"
#include "reports/finance/FinScreenUtils.h"
#include "reports/finance/VoucherDrillDown.h"
#include "reports/finance/rules/FinSession.h"
#include "reports/finance/rules/FinStatements.h"
#include "reports/finance/rules/PeriodSelection.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/SessionState.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

namespace {

// ExportPivot finds the format by looking for the *.txt, *.html and *.xml patterns in the chosen
// entry, so a change to a pattern here has to be made there too.
const QString kExportFilter =
    QStringLiteral("Excel File (*.xlsx);;Text File (*.txt);;HTML (*.html);;XML (*.xml)");

// The decimals are read at the time of the call and limited to 0 to 6: a setting of 8 gives a
// format with 6. The frame asks again after each load, so the row fields follow the current
// setting.
QString amountFormat() {
    return GetDecimalFormat(std::clamp(ActiveBaseDecimals(), 0, 6));
}

// A data field in the base currency's format.
PivotField &amount(PivotGrid *p, const char *field, const QString &caption) {
    // Callers go on setting the field through the returned reference, and they finish with it
    // before they add the next one.
    PivotField &f = p->addField(QLatin1String(field), caption, PivotArea::Data);
    f.displayFormat = amountFormat();
    return f;
}

// Puts three filter fields over the same data column, which the pivot may already hold as a column
// field. The names tell them apart: VOUCHER_DATE gives VOUCHER_DATE_Year, VOUCHER_DATE_Quarter and
// VOUCHER_DATE_Month.
void dateGroups(PivotGrid *p, const char *field) {
    for (const auto &[interval, caption] :
         {std::pair{PivotGroupInterval::Year, "Year"}, std::pair{PivotGroupInterval::Quarter, "Quarter"},
          std::pair{PivotGroupInterval::Month, "Month"}}) {
        PivotField &f = p->addField(QLatin1String(field), QString::fromLatin1(caption), PivotArea::Filter);
        f.name = QLatin1String(field) + QLatin1Char('_') + QString::fromLatin1(caption);
        f.interval = interval;
    }
}

// To = the working date within the open year, never before From.
void toWorkingDate(QDateEdit *from, QDateEdit *to) {
    const FinYearContext y = ActiveFinYear();
    const QDate day = ClampedWorkingDate(WorkingDate, y.startDate, y.endDate);
    // From must be set before this runs, because the comparison reads it: with From on 1 April and
    // a working day of 15 March, To becomes 1 April.
    to->setDate(day < from->date() ? from->date() : day);
}

// The bar chart of the series over the groups, outermost first ("-" before a field: a group skipped in
// the drill-down).
void chartOver(DataChart *chart, std::initializer_list<const char *> groups,
               std::initializer_list<std::pair<const char *, const char *>> series) {
    for (const char *g : groups) {
        // The dash is a marker and not part of the name: "-DEPARTMENT" becomes the field
        // DEPARTMENT with visible set to false.
        const bool hidden = g[0] == '-';
        ChartGroup group;
        group.fieldName = QLatin1String(hidden ? g + 1 : g);
        group.visible = !hidden;
        chart->addGroup(group);
    }
    for (const auto &[field, caption] : series)
        chart->addSeries({QLatin1String(field), QLatin1String(caption)});
}

}  // namespace

// ---- the frame

TAnalysisPivotForm::TAnalysisPivotForm(const Setup &setup, QWidget *parent)
    : TAcBaseRptDlgForm(parent), setup_(setup) {
    setWindowTitle(setup.caption);
    // The base dialog's General page is the one page here, so its tab is not needed.
    cxpgRpts->tabBar()->hide();
    cxbtnExecute->setText(setup.runCaption);
    cxBtnExpand = new QPushButton(QStringLiteral("Expand"), pnlRight);
    cxBtnExpand->setObjectName(QStringLiteral("cxBtnExpand"));
    cxBtnExport = new QPushButton(QStringLiteral("Export"), pnlRight);
    cxBtnExport->setObjectName(QStringLiteral("cxBtnExport"));
    cxBtnPrint = new QPushButton(QStringLiteral("&Print"), pnlRight);
    cxBtnPrint->setObjectName(QStringLiteral("cxBtnPrint"));
    // The cast relies on the base constructor laying out pnlRight with a QHBoxLayout; another
    // layout there would make it invalid.
    auto *buttons = static_cast<QHBoxLayout *>(pnlRight->layout());
    // The base leaves a stretch, the run button and Close, three items. Position count - 1 is the
    // one just before Close, so the row becomes run, Expand, Export, Print, Close.
    for (QPushButton *b : {cxBtnExpand, cxBtnExport, cxBtnPrint})
        buttons->insertWidget(buttons->count() - 1, b);
    bindClick(cxBtnExpand, [this] { cxBtnExpandClick(); });
    bindClick(cxBtnExport, [this] { cxBtnExportClick(); });
    bindClick(cxBtnPrint, [this] { cxBtnPrintClick(); });
    if (setup.designer) {
        cxBtnDesigner = new QPushButton(QStringLiteral("Designer"), pnlRight);
        cxBtnDesigner->setObjectName(QStringLiteral("cxBtnDesigner"));
        cxBtnPageSetup = new QPushButton(QStringLiteral("Page Setup"), pnlRight);
        cxBtnPageSetup->setObjectName(QStringLiteral("cxBtnPageSetup"));
        // Both buttons go in at the same index. Page Setup is inserted first and Designer then
        // pushes it to the right, which gives Designer, Page Setup, Print.
        const int at = buttons->indexOf(cxBtnPrint);
        buttons->insertWidget(at, cxBtnPageSetup);
        buttons->insertWidget(at, cxBtnDesigner);
        bindClick(cxBtnDesigner, [this] { cxBtnDesignerClick(); });
        bindClick(cxBtnPageSetup, [this] { cxBtnPageSetupClick(); });
    }
    PrintParams.title = setup.pageTitle;
    // The rows of GenLayout are fixed: 0 holds the dates, 1 the choices a concrete screen adds to
    // ChoiceLayout, 2 the chart and drill-down options, 3 the pages.
    ChoiceLayout = new QGridLayout;
    GenLayout->addLayout(ChoiceLayout, 1, 0, 1, -1);

    dsRows.SetDataSet(&Rows);
    dsDrillDown.SetDataSet(&DrillDown);
    cxPages = new QTabWidget(cxtbsGen);
    cxPages->setObjectName(QStringLiteral("cxPages"));
    // Created without a parent; the splitter or the tab widget takes ownership when the grid is
    // added to it below.
    cxDBPivotGrid = new PivotGrid;
    cxDBPivotGrid->setObjectName(QStringLiteral("cxDBPivotGrid"));
    cxDBPivotGrid->setDataSource(&dsRows);
    // The content of the Analysis page: the pivot alone, or the splitter with the pivot above the
    // lower pane.
    QWidget *analysis = cxDBPivotGrid;
    if (setup.drillDown) {
        auto *split = new QSplitter(Qt::Vertical);
        split->addWidget(cxDBPivotGrid);
        cxGridDrillDown = new DataGrid(split);
        cxGridDrillDown->setObjectName(QStringLiteral("cxGridDrillDown"));
        cxGridDrillDown->setDataSource(&dsDrillDown);
        cxGridDrillDown->setEditable(false);
        cxGridDrillDown->setIncrementalSearch(true);
        cxGridDrillDown->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(cxGridDrillDown, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
            QMenu menu(this);
            menu.addAction(QStringLiteral("Export"), this, [this] {
                RunHandler([this] {
                    ExportGridToChosenFile(
                        this, cxGridDrillDown, QStringLiteral("Export"),
                        QDir(UserDocumentsFolder).filePath(QStringLiteral("Transactions.xlsx")),
                        QStringLiteral(".html"));
                });
            });
            menu.addAction(QStringLiteral("Open Voucher"), this,
                           [this] { RunHandler([this] { OpenFocusedVoucher(); }); });
            menu.exec(cxGridDrillDown->mapToGlobal(at));
        });
        connect(cxGridDrillDown, &DataGrid::rowDoubleClicked, this,
                [this](int) { RunHandler([this] { OpenFocusedVoucher(); }); });
        cxGrid = new QTabWidget(split);
        cxGrid->setObjectName(QStringLiteral("cxGrid"));
        // The chart, drill-down and summary pages exist only with setup.drillDown, so code shared
        // by the screens tests cxGrid, cxGridDrillDown, cbChartDrill and rgSourceData for null
        // before using them.
        cxChartLevel = new DataChart(cxGrid);
        cxChartLevel->setObjectName(QStringLiteral("cxChartLevel"));
        cxGrid->addTab(cxChartLevel, QStringLiteral("Chart"));
        cxGrid->addTab(cxGridDrillDown, QStringLiteral("Drill Down"));
        dsSummary.SetDataSet(&Summary);
        cxGridSummary = new DataGrid(cxGrid);
        cxGridSummary->setObjectName(QStringLiteral("cxGridSummary"));
        cxGridSummary->setDataSource(&dsSummary);
        cxGridSummary->setEditable(false);
        cxGrid->addTab(cxGridSummary, QStringLiteral("Summary"));
        cxGrid->hide();
        split->addWidget(cxGrid);
        rgSourceData = MakeRadioGroup(cxtbsGen, QStringLiteral("Chart Source Data"),
                                      {QStringLiteral("Visible Cells"), QStringLiteral("Selected Cells")}, 2,
                                      &gbSourceData);
        rgSourceData->button(0)->setChecked(true);
        gbSourceData->hide();
        GenLayout->addWidget(gbSourceData, 2, 1, 1, 2);
        cbChartDrill = new QCheckBox(QStringLiteral("Show Chart and Drill down"), cxtbsGen);
        cbChartDrill->setObjectName(QStringLiteral("cbChartDrill"));
        GenLayout->addWidget(cbChartDrill, 2, 0);
        // Shared by the check box and the tab change. The source choice is offered while the Chart
        // page is in front, and the lower pane is recalculated only while the box is checked,
        // which spares the work when the pane is hidden.
        const auto levelShown = [this] {
            gbSourceData->setVisible(cbChartDrill->isChecked() && cxGrid->currentWidget() == cxChartLevel);
            if (cbChartDrill->isChecked())
                RefreshLowerPane();
        };
        connect(cbChartDrill, &QCheckBox::toggled, this, [this, levelShown](bool on) {
            cxGrid->setVisible(on);
            RunHandler(levelShown);
        });
        connect(cxGrid, &QTabWidget::currentChanged, this, [this, levelShown] { RunHandler(levelShown); });
        // idClicked comes from the user's click and not from setChecked(), so restoring the saved
        // choice in FormShow does not start a refresh.
        connect(rgSourceData, &QButtonGroup::idClicked, this,
                [this] { RunHandler([this] { RefreshLowerPane(); }); });
        connect(cxDBPivotGrid, &PivotGrid::layoutChanged, this, [this] {
            if (cbChartDrill->isChecked())
                RunHandler([this] { RefreshLowerPane(); });
        });
        // The connection belongs to the selection model the view has at this moment. Giving the
        // view another model later would bring a new selection model that this does not watch.
        connect(cxDBPivotGrid->view()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] {
                    // With Visible Cells (id 0) the selection has no effect on the cell table, so
                    // just Selected Cells (id 1) needs a refresh here.
                    if (cbChartDrill->isChecked() && rgSourceData->checkedId() == 1)
                        RunHandler([this] { RefreshLowerPane(); });
                });
        // This works with the lower pane closed too, since ShowDrillDown checks the box that opens
        // it.
        connect(cxDBPivotGrid, &PivotGrid::cellDoubleClicked, this, [this](int row, int column) {
            RunHandler([this, row, column] { ShowDrillDown(row, column); });
        });
        analysis = split;
    }
    cxPages->addTab(analysis, QStringLiteral("Analysis"));
    // The chart is created even for a screen without a graph tab, so that FormShow and the run can
    // use it without a null test. In that case it sits in no layout and is hidden.
    cxChart = new DataChart(this);
    cxChart->setObjectName(QStringLiteral("cxChart"));
    cxChart->setDiagram(ChartDiagram::Bar);
    cxChart->setDataSource(&dsRows);
    if (setup.graphTab)
        cxPages->addTab(cxChart, QStringLiteral("Graph"));
    else
        cxChart->hide();
    cxPages->tabBar()->setVisible(setup.graphTab);
    GenLayout->addWidget(cxPages, 3, 0, 1, -1);
    GenLayout->setRowStretch(3, 1);
}

TAnalysisPivotForm::~TAnalysisPivotForm() = default;

namespace {
// Callers test layoutFile and UserDocumentsFolder for empty first; without a file name this would
// be the path of the folder itself.
QString layoutPath(const TAnalysisPivotForm::Setup &setup) {
    return QDir(UserDocumentsFolder).filePath(setup.layoutFile);
}
QString layoutRegistryKey(const TAnalysisPivotForm::Setup &setup) {
    return QStringLiteral("Software\\Molvo\\") + setup.layoutKey;
}
const QString kChartSection = QStringLiteral("Chart");
const QString kSourceData =
    QStringLiteral("ChartSourceData");  // kept beside the layout: 0 visible, 1 selected
}  // namespace

// Sets the dates to the whole open year and then restores the saved state, from the user settings
// if the screen has a layoutKey and from a file if it has a layoutFile. Descendants call this
// first and then change the dates or fill their lists.
void TAnalysisPivotForm::FormShow() {
    const FinYearContext y = ActiveFinYear();
    cxdeFrmDate->setDate(y.startDate);
    cxdeToDate->setDate(y.endDate);
    cxPages->setCurrentIndex(0);
    if (!setup_.layoutKey.isEmpty()) {
        const QString key = layoutRegistryKey(setup_);
        cxDBPivotGrid->restoreLayoutFromUserSettings(key);
        // A stored 1 selects the second button and another number the first, so an unexpected
        // value cannot ask for a button that is not there.
        if (rgSourceData && UserSettings::hasValue(key, kSourceData))
            rgSourceData->button(UserSettings::readNumber(key, kSourceData) == 1 ? 1 : 0)->setChecked(true);
    }
    if (!setup_.layoutFile.isEmpty() && !UserDocumentsFolder.isEmpty() &&
        QFileInfo::exists(layoutPath(setup_))) {
        cxDBPivotGrid->restoreLayout(layoutPath(setup_), QStringLiteral("Pivot"));
        const IniFile ini(layoutPath(setup_));
        bool ok = false;
        const int diagram = ini.readString(kChartSection, QStringLiteral("Diagram")).toInt(&ok);
        // A missing or non-numeric entry leaves ok false, and a number outside Bar to Pie is
        // refused before the cast to the enum. In both cases the chart keeps the bar diagram set
        // in the constructor.
        if (ok && diagram >= int(ChartDiagram::Bar) && diagram <= int(ChartDiagram::Pie))
            cxChart->setDiagram(ChartDiagram(diagram));
    }
}

// Writes what FormShow reads back, under the same key, file and section names; a change to one
// side needs the same change in the other.
void TAnalysisPivotForm::FormClose() {
    if (!setup_.layoutKey.isEmpty()) {
        const QString key = layoutRegistryKey(setup_);
        cxDBPivotGrid->saveLayoutToUserSettings(key);
        if (rgSourceData)
            UserSettings::writeNumber(key, kSourceData, quint32(rgSourceData->checkedId()));
    }
    if (!setup_.layoutFile.isEmpty() && !UserDocumentsFolder.isEmpty() &&
        cxDBPivotGrid->saveLayout(layoutPath(setup_), QStringLiteral("Pivot"))) {
        // The file is opened after saveLayout has written the pivot's part, so that the diagram is
        // added to that content. If the layout could not be saved, the diagram is not written
        // either.
        IniFile ini(layoutPath(setup_));
        ini.writeString(kChartSection, QStringLiteral("Diagram"), QString::number(int(cxChart->diagram())));
        ini.save();
    }
}

// Runs the report: LoadRows refills Rows while the bound controls are switched off, then the
// formats are set and the pivot and chart are recalculated once. Descendants that check their
// input do so before they call this.
void TAnalysisPivotForm::cxbtnExecuteClick() {
    WaitCursor wait;
    Rows.DisableControls();
    // The destructor switches the controls on again even when LoadRows throws. It runs at the end
    // of the function, so the refresh calls below come while the controls are still disabled.
    struct Enable {
        DataSet &ds;
        ~Enable() { ds.EnableControls(); }
    } enable{Rows};
    LoadRows();
    // The list joins the amount columns of the different screens; a name the loaded rows do not
    // have is skipped. It comes after LoadRows because the formats belong to the fields of the
    // rows just loaded.
    for (const char *name : {"AMOUNT", "INCOME", "EXPENSE", "Income", "Cost"})
        if (Field *f = Rows.FindField(QLatin1String(name)))
            f->SetDisplayFormat(amountFormat());
    cxDBPivotGrid->refresh();
    cxChart->refresh();
    if (setup_.expandAfterRun) {
        // cxBtnExpandClick acts on the caption, so setting it to "Expand" first makes the click
        // expand, also when the previous run left "Collapse" there.
        cxBtnExpand->setText(QStringLiteral("Expand"));
        cxBtnExpandClick();
    }
}

// The button's caption is the state: "Expand" means the next click expands the pivot, and another
// text means it collapses. Rewording the caption has to cover the constructor, this method and the
// two run handlers that set it beforehand.
void TAnalysisPivotForm::cxBtnExpandClick() {
    const bool expand = cxBtnExpand->text() == QLatin1String("Expand");
    if (expand)
        cxDBPivotGrid->expandAll();
    else
        cxDBPivotGrid->collapseAll();
    cxBtnExpand->setText(expand ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
}

// The filter entry chosen in the dialog decides the format, not the extension in the path. An
// entry without one of the three patterns, or an empty one, gives xlsx.
void TAnalysisPivotForm::ExportPivot(const QString &path, const QString &filter) {
    if (filter.contains(QLatin1String("*.txt")))
        cxDBPivotGrid->exportToText(path);
    else if (filter.contains(QLatin1String("*.html")))
        cxDBPivotGrid->exportToHtml(path);
    else if (filter.contains(QLatin1String("*.xml")))
        cxDBPivotGrid->exportToXml(path);
    else
        cxDBPivotGrid->exportToXlsx(path);
}

void TAnalysisPivotForm::cxBtnExportClick() {
    QString filter;
    QString path = ChooseSaveFile(this, QStringLiteral("Export"),
                                  QDir(UserDocumentsFolder).filePath(setup_.caption), kExportFilter, &filter);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");
    ExportPivot(path, filter);
    // The file is opened on the desktop only if the export has really left one at that path.
    if (setup_.openAfterExport && QFileInfo::exists(path))
        SysWorkstation::openWithDesktop(path);
}

void TAnalysisPivotForm::cxBtnPrintClick() {
    // Page 0 is the pivot. The chart is printed when the Graph page is in front and the setup
    // allows it; with printChart false the pivot is printed from either page.
    if (cxPages->currentIndex() == 0 || !setup_.printChart)
        PreviewPivotGridWithFooter(cxDBPivotGrid, setup_.caption, PrintParams.title, PrintParams.footer,
                                   PrintParams.portrait, PrintParams.autoWidth);
    else
        PreviewImage(cxChart->toImage(), setup_.caption, PrintParams.title, PrintParams.portrait);
}

void TAnalysisPivotForm::cxBtnDesignerClick() {
    // The preview receives the pivot as an argument of its own, while the designer finds it inside
    // PrintParams, so it is set before the call.
    PrintParams.pivotGrid = cxDBPivotGrid;
    PrintParams.pivot = true;
    DesignGridPrint(PrintParams, this);
}

void TAnalysisPivotForm::cxBtnPageSetupClick() {
    PageSetupGridPrint(PrintParams, this);
}

// Copies the source records behind one pivot cell into DrillDown and shows them in the lower pane.
// The copy takes its field list from Rows, so the columns follow whatever the screen's LoadRows
// produced.
void TAnalysisPivotForm::ShowDrillDown(int row, int column) {
    // Checking the box opens the pane through its toggled handler; if it is already checked, no
    // signal comes and nothing is recalculated.
    if (cbChartDrill)
        cbChartDrill->setChecked(true);
    QList<FieldDef> defs;
    for (int i = 0; i < Rows.FieldCount(); ++i) {
        const Field &f = Rows.FieldAt(i);
        FieldDef d;
        d.name = f.FieldName();
        d.type = f.DataType();
        d.size = f.Size();
        defs << d;
    }
    // The old data and fields go first, since the new definitions have to be in place when
    // CreateDataSet builds the set from them.
    DrillDown.Close();
    DrillDown.ClearFields();
    DrillDown.FieldDefs() = defs;
    DrillDown.SetLogChanges(false);
    DrillDown.CreateDataSet();
    // Reading the records means moving through Rows, which the pivot and chart are bound to. The
    // position is remembered and the controls are disabled, so they do not follow each move.
    const int keep = Rows.RecNo();
    Rows.DisableControls();
    for (int rec : cxDBPivotGrid->drillDownRecNos(row, column)) {
        Rows.SetRecNo(rec);
        QVariantList values;
        // Values go over by position, which works because the definitions above were taken in the
        // same field order. A null is passed as an empty QVariant, so it stays distinct from zero
        // or an empty text.
        for (int i = 0; i < Rows.FieldCount(); ++i)
            values << (Rows.FieldAt(i).IsNull() ? QVariant() : Rows.FieldAt(i).Value());
        DrillDown.AppendRecord(values);
    }
    if (keep > 0)
        Rows.SetRecNo(keep);
    Rows.EnableControls();
    DrillDown.First();
    if (cxGridDrillDown) {
        // The columns are rebuilt for each cell with the field names as captions, and
        // columnsChanged() follows once they have been added.
        cxGridDrillDown->clearColumns();
        for (const FieldDef &d : defs) cxGridDrillDown->addColumn(d.name, d.name).readOnly = true;
        cxGridDrillDown->columnsChanged();
        // If another page was in front, this fires currentChanged, which hides the source choice
        // and refreshes the chart and summary.
        cxGrid->setCurrentWidget(cxGridDrillDown);
    }
}

// Returns false when there is nothing to open or the row belongs to another financial year;
// otherwise the result is that of OpenVoucherFromReport.
bool TAnalysisPivotForm::OpenFocusedVoucher() {
    if (!DrillDown.Active() || DrillDown.IsEmpty())
        return false;
    if (cxGridDrillDown) {
        // The first selected row becomes the current record. Without a selection the record
        // DrillDown stands on is used.
        const QList<int> chosen = cxGridDrillDown->selectedRecNos();
        if (!chosen.isEmpty())
            DrillDown.SetRecNo(chosen.first());
    }
    // A screen with the drill-down pane has to supply FIN_YR_CODE, TRAN_CODE and VOUCHER_NO in its
    // rows, because they are read here by name. The dates are not limited to the open year, so a
    // row of another year can turn up and is refused with a message.
    const int finYr = DrillDown.FieldByName(QStringLiteral("FIN_YR_CODE")).AsInteger();
    if (finYr != ActiveFinYear().finYrCode) {
        Tell(QStringLiteral("This transaction is not in current financial year!"), mtWarning);
        return false;
    }
    return OpenVoucherFromReport(DrillDown.FieldByName(QStringLiteral("TRAN_CODE")).AsInteger(),
                                 DrillDown.FieldByName(QStringLiteral("VOUCHER_NO")).AsLargeInt(),
                                 DrillDownScreens::Statement);
}

void TAnalysisPivotForm::RefreshLowerPane() {
    if (!cxGrid)
        return;
    // One cell table feeds both the chart and the summary, so the two show the same figures. The
    // argument is true for Selected Cells.
    const PivotCellTable cells = cxDBPivotGrid->cellTable(rgSourceData->checkedId() == 1);
    cxChartLevel->setPivotCells(cells);
    cells.fillRows(Summary);
    // The summary's fields come from the cell table and can change with the pivot's layout. The
    // grid is therefore detached and bound again, and its columns are created anew from the
    // present fields.
    cxGridSummary->setDataSource(nullptr);
    cxGridSummary->setDataSource(&dsSummary);
    cxGridSummary->clearColumns();
    cxGridSummary->createColumnsFromFields();
}

// ---- accounts analysis

TAccountsAnalysisPivotForm::TAccountsAnalysisPivotForm(QWidget *parent)
    : TAnalysisPivotForm({.caption = QStringLiteral("Accounts Analysis"),
                          .pageTitle = QStringLiteral("ACCOUNTS ANALYSIS"),
                          .runCaption = QStringLiteral("Execute"),
                          .layoutKey = QStringLiteral("AccountsAnalysisPivot")},
                         parent) {
    // MakeRadioGroup returns the button group and hands back through this pointer the box that
    // goes into the layout.
    QGroupBox *box = nullptr;
    cxRGLevel = MakeRadioGroup(
        cxtbsGen, QStringLiteral("Chart of Account"),
        {QStringLiteral("Level 1"), QStringLiteral("Level 2"), QStringLiteral("Level 3")}, 3, &box);
    // Ids count from 0, so this is Level 3. The account groups are not loaded here but in
    // FormShow, through LevelChanged.
    cxRGLevel->button(2)->setChecked(true);
    cxLkpGroup = new QComboBox(cxtbsGen);
    cxLkpGroup->setObjectName(QStringLiteral("cxLkpGroup"));
    ChoiceLayout->addWidget(box, 0, 0);
    ChoiceLayout->addWidget(new QLabel(QStringLiteral("Account Group"), cxtbsGen), 0, 1);
    ChoiceLayout->addWidget(cxLkpGroup, 0, 2);
    connect(cxRGLevel, &QButtonGroup::idClicked, this, [this] { RunHandler([this] { LevelChanged(); }); });
    cxPages->setTabText(0, QStringLiteral("Accounts Analysis"));
    cxPages->setTabText(1, QStringLiteral("Graphical Analysis"));
    PivotGrid *p = cxDBPivotGrid;
    p->addField(QStringLiteral("ACCOUNT"), QStringLiteral("Account Name"), PivotArea::Row).allowSort = false;
    p->addField(QStringLiteral("HEADER_ACCOUNT"), QStringLiteral("Header Account"), PivotArea::Row)
        .allowSort = false;
    p->addField(QStringLiteral("VOUCHER_DATE"), QStringLiteral("Date"), PivotArea::Column).allowSort = false;
    amount(p, "AMOUNT", QStringLiteral("Amount"));
    p->addField(QStringLiteral("NARRATION"), QStringLiteral("Narration"), PivotArea::Filter);
    p->addField(QStringLiteral("FinYear"), QStringLiteral("Financial Year"), PivotArea::Filter).allowSort =
        false;
    dateGroups(p, "VOUCHER_DATE");
    p->addField(QStringLiteral("VOUCHER_NO"), QStringLiteral("Voucher No"), PivotArea::Filter).allowSort =
        false;
    p->addField(QStringLiteral("TRAN_ABBREV"), QStringLiteral("Type"), PivotArea::Filter).allowSort = false;
    // The date is in the pivot as a column and as year, quarter and month groups. This further
    // filter field gets a name of its own to tell it from the column field on the same data.
    PivotField &vd =
        p->addField(QStringLiteral("VOUCHER_DATE"), QStringLiteral("Voucher Date"), PivotArea::Filter);
    vd.name = QStringLiteral("VOUCHER_DATE_Value");
    // Called once, after the fields have been added and named, so the pivot takes up the finished
    // list.
    p->fieldsChanged();
    // The chart is bound to Rows and not to the pivot, so START_YEAR and Month have to be columns
    // of the loaded rows. The pivot's own month group has another name, VOUCHER_DATE_Month.
    chartOver(cxChart, {"START_YEAR", "ACCOUNT", "Month"}, {{"AMOUNT", "Amount"}});
}

void TAccountsAnalysisPivotForm::FormShow() {
    TAnalysisPivotForm::FormShow();
    LevelChanged();
}

// Button ids 0 to 2 stand for levels 1 to 3, hence the + 1. The combo box must keep the order of
// groups_, because LoadRows uses its current index to look up the group.
void TAccountsAnalysisPivotForm::LevelChanged() {
    groups_ = LoadAnalysisGroups(AcctDataConnection(), cxRGLevel->checkedId() + 1);
    cxLkpGroup->clear();
    for (const AnalysisGroup &g : groups_) cxLkpGroup->addItem(g.name, g.code);
    // With no groups the index is -1, which the run refuses.
    cxLkpGroup->setCurrentIndex(groups_.isEmpty() ? -1 : 0);
}

void TAccountsAnalysisPivotForm::cxbtnExecuteClick() {
    if (cxLkpGroup->currentText().isEmpty() || cxLkpGroup->currentIndex() < 0) {
        Tell(QStringLiteral("Please select an account group"), mtInformation);
        return;
    }
    // The opposite of expandAfterRun: with the caption set to "Collapse" the click collapses the
    // pivot and leaves "Expand" on the button, so each run starts from a collapsed view.
    cxBtnExpand->setText(QStringLiteral("Collapse"));
    cxBtnExpandClick();
    TAnalysisPivotForm::cxbtnExecuteClick();
}

void TAccountsAnalysisPivotForm::LoadRows() {
    BuildAccountsAnalysis(AcctDataConnection(), cxRGLevel->checkedId() + 1,
                          groups_.value(cxLkpGroup->currentIndex()), cxdeFrmDate->date(), cxdeToDate->date(),
                          Rows);
}

// ---- department, salesman, job

TDeptAnalysisPivotForm::TDeptAnalysisPivotForm(QWidget *parent)
    : TAnalysisPivotForm({.caption = QStringLiteral("Department wise Analysis"),
                          .pageTitle = QStringLiteral("DEPARTMENT WISE ANALYSIS"),
                          .runCaption = QStringLiteral("Execute"),
                          .designer = true},
                         parent) {
    PivotGrid *p = cxDBPivotGrid;
    p->addField(QStringLiteral("DEPARTMENT"), QStringLiteral("Department"), PivotArea::Row);
    p->addField(QStringLiteral("VOUCHER_DATE"), QStringLiteral("Date"), PivotArea::Column);
    amount(p, "INCOME", QStringLiteral("Income"));
    amount(p, "EXPENSE", QStringLiteral("Expense"));
    dateGroups(p, "VOUCHER_DATE");
    p->fieldsChanged();
    // Two series share the groups, so income and expense stand side by side for the same
    // department and month.
    chartOver(cxChart, {"START_YEAR", "DEPARTMENT", "Month"}, {{"INCOME", "Income"}, {"EXPENSE", "Expense"}});
}

void TDeptAnalysisPivotForm::LoadRows() {
    BuildDeptAnalysis(AcctDataConnection(), cxdeFrmDate->date(), cxdeToDate->date(), Rows);
}

TSalesmanAnalysisPivotForm::TSalesmanAnalysisPivotForm(QWidget *parent)
    : TAnalysisPivotForm({.caption = QStringLiteral("Salesman wise Analysis"),
                          .pageTitle = QStringLiteral("SALESMAN WISE ANALYSIS")},
                         parent) {
    PivotGrid *p = cxDBPivotGrid;
    p->addField(QStringLiteral("SALESMAN"), QStringLiteral("Salesman"), PivotArea::Row);
    p->addField(QStringLiteral("VOUCHER_DATE"), QStringLiteral("Date"), PivotArea::Column);
    amount(p, "AMOUNT", QStringLiteral("Amount"));
    p->addField(QStringLiteral("AC_NAME"), QStringLiteral("Account"), PivotArea::Filter);
    dateGroups(p, "VOUCHER_DATE");
    p->fieldsChanged();
    // The chart's groups do not depend on the pivot's layout: the account is its second level
    // here, while in the pivot it waits in the filter area.
    chartOver(cxChart, {"SALESMAN", "AC_NAME", "Month"}, {{"AMOUNT", "Amount"}});
}

void TSalesmanAnalysisPivotForm::LoadRows() {
    BuildSalesmanAnalysis(AcctDataConnection(), cxdeFrmDate->date(), cxdeToDate->date(), Rows);
}

TJobAnalysisPivotForm::TJobAnalysisPivotForm(QWidget *parent)
    : TAnalysisPivotForm({.caption = QStringLiteral("Job wise Analysis"),
                          .pageTitle = QStringLiteral("JOB WISE ANALYSIS"),
                          .openAfterExport = false,
                          .designer = true},
                         parent) {
    QGroupBox *box = nullptr;
    rgSide = MakeRadioGroup(cxtbsGen, QString(),
                            {QStringLiteral("Credits"), QStringLiteral("Debits"), QStringLiteral("Both")}, 3,
                            &box);
    // Id 2 is Both, so the screen starts with debits and credits together.
    rgSide->button(2)->setChecked(true);
    ChoiceLayout->addWidget(box, 0, 0);
    PivotGrid *p = cxDBPivotGrid;
    p->addField(QStringLiteral("JOB_NO"), QStringLiteral("Job No"), PivotArea::Row);
    p->addField(QStringLiteral("JOB_DESCRIPTION"), QStringLiteral("Job Description"), PivotArea::Row);
    p->addField(QStringLiteral("VOUCHER_DATE"), QStringLiteral("Date"), PivotArea::Column);
    amount(p, "AMOUNT", QStringLiteral("Amount"));
    p->addField(QStringLiteral("AC_NAME"), QStringLiteral("Account"), PivotArea::Filter);
    p->addField(QStringLiteral("DEPARTMENT"), QStringLiteral("Department"), PivotArea::Filter);
    // A plain column of the rows rather than a date interval; this screen does not call
    // dateGroups.
    p->addField(QStringLiteral("Month"), QStringLiteral("Month"), PivotArea::Filter);
    p->fieldsChanged();
    chartOver(cxChart, {"JOB_NO", "-DEPARTMENT", "AC_NAME"}, {{"AMOUNT", "Amount"}});
}

void TJobAnalysisPivotForm::LoadRows() {
    // Credits (0) gives C and Debits (1) gives D. The remaining id 2 gives B, as would -1 with no
    // button checked.
    const int id = rgSide->checkedId();
    BuildJobAnalysis(AcctDataConnection(), cxdeFrmDate->date(), cxdeToDate->date(),
                     id == 0   ? QStringLiteral("C")
                     : id == 1 ? QStringLiteral("D")
                               : QStringLiteral("B"),
                     Rows);
}

// ---- job cost

TJobCostAnalysisForm::TJobCostAnalysisForm(QWidget *parent)
    : TAnalysisPivotForm({.caption = QStringLiteral("Analysis"),
                          .pageTitle = QStringLiteral("JOB COST ANALYSIS"),
                          .openAfterExport = false,
                          .designer = true,
                          .printChart = false,
                          .layoutFile = QStringLiteral("A_JCA.ini")},
                         parent) {
    PivotGrid *p = cxDBPivotGrid;
    p->addField(QStringLiteral("Ac_Name"), QStringLiteral("Account"), PivotArea::Row);
    p->addField(QStringLiteral("DeptCode"), QStringLiteral("Dept"), PivotArea::Row);
    p->addField(QStringLiteral("Job_No"), QStringLiteral("Job No"), PivotArea::Row);
    p->addField(QStringLiteral("Job_Date"), QStringLiteral("Job Date"), PivotArea::Column);
    amount(p, "Income", QStringLiteral("Income"));
    amount(p, "Cost", QStringLiteral("Cost"));
    // Adds a data field whose cells are calculated from the summed income and cost, not by adding
    // up a column. It is placed on Income again, so it needs the separate name to stand beside the
    // real Income field.
    const auto custom = [p](const char *name, const QString &caption, bool percent) {
        PivotField &f = amount(p, "Income", caption);
        f.name = QLatin1String(name);
        f.summaryType = PivotSummaryType::Custom;
        f.summarySources = {QStringLiteral("Income"), QStringLiteral("Cost")};
        // A percentage keeps two decimals, whatever the base currency uses.
        if (percent)
            f.displayFormat = QStringLiteral("0.00");
        // The pivot calls this long after the constructor has ended, so percent is captured by
        // value.
        f.onCustomSummary = [percent](PivotCustomSummary &s) {
            const double income = s.sum(QStringLiteral("Income")), cost = s.sum(QStringLiteral("Cost"));
            // Totals are worked out from the sums: jobs with income 100 and cost 50 (50 %) and
            // income 300 and cost 270 (10 %) total 400 and 320, which gives 20 % and not 60. The
            // test keeps the percentage from dividing by zero.
            if (income != 0)
                s.value = percent ? (income - cost) / income * 100 : income - cost;
        };
    };
    custom("PROFIT", QStringLiteral("Profit"), false);
    custom("PROFITPERC", QStringLiteral("%"), true);
    dateGroups(p, "Job_Date");
    p->addField(QStringLiteral("Job_Description"), QStringLiteral("Job Description"), PivotArea::Filter);
    p->fieldsChanged();
    chartOver(cxChart, {"Month", "-DeptCode", "Ac_Name", "Job_No"}, {{"Income", "Income"}, {"Cost", "Cost"}});
}

void TJobCostAnalysisForm::FormShow() {
    TAnalysisPivotForm::FormShow();
    // Must follow the base call, which sets From to the start of the year and To to its end. With
    // a working date of 10 May in the open year, To moves back to 10 May.
    toWorkingDate(cxdeFrmDate, cxdeToDate);
}

void TJobCostAnalysisForm::LoadRows() {
    BuildJobCostAnalysis(AcctDataConnection(), cxdeFrmDate->date(), cxdeToDate->date(), Rows);
}

// ---- sales data and profit and loss, with the drill-down pane

TSalesDataAnalysisForm::TSalesDataAnalysisForm(QWidget *parent)
    : TAnalysisPivotForm({.caption = QStringLiteral("Sales Data Analysis"),
                          .pageTitle = QStringLiteral("SALES DATA ANALYSIS"),
                          .drillDown = true,
                          .graphTab = false,
                          .expandAfterRun = true,
                          .layoutKey = QStringLiteral("SalesDataAnalysis")},
                         parent) {
    PivotGrid *p = cxDBPivotGrid;
    p->addField(QStringLiteral("L3_NAME"), QStringLiteral("Account Group"), PivotArea::Row);
    p->addField(QStringLiteral("ACCOUNT2"), QStringLiteral("Account"), PivotArea::Row);
    p->addField(QStringLiteral("VOUCHER_DATE"), QStringLiteral("Date"), PivotArea::Column);
    amount(p, "INCOME", QStringLiteral("Income"));
    amount(p, "EXPENSE", QStringLiteral("Expense"));
    // Profit is a column of the loaded rows here, summed like the other two; it is not calculated
    // in the pivot as on the job cost screen.
    amount(p, "AMOUNT", QStringLiteral("Profit"));
    for (const auto &[field, caption] : {std::pair{"VOUCHER_NO", "Voucher No"}, std::pair{"JOB_NO", "Job No"},
                                         std::pair{"SALESMAN_NAME", "Salesman"},
                                         std::pair{"DEPTNAME", "Department"}, std::pair{"ACCOUNT1", "Party"}})
        p->addField(QLatin1String(field), QString::fromLatin1(caption), PivotArea::Filter);
    dateGroups(p, "VOUCHER_DATE");
    p->fieldsChanged();
    // Without a graph tab this chart stays hidden, though it is still refreshed at each run. The
    // chart the user sees is the one in the lower pane, which draws the pivot's cells.
    chartOver(cxChart, {"L3_NAME", "ACCOUNT2"}, {{"INCOME", "Income"}, {"EXPENSE", "Expense"}});
}

void TSalesDataAnalysisForm::LoadRows() {
    BuildSalesDataAnalysis(AcctDataConnection(), cxdeFrmDate->date(), cxdeToDate->date(), Rows);
}

TProfitLossAnalysisForm::TProfitLossAnalysisForm(QWidget *parent)
    : TAnalysisPivotForm({.caption = QStringLiteral("Analysis"),
                          .pageTitle = QStringLiteral("Profit and Loss Analysis"),
                          .drillDown = true,
                          .printChart = false,
                          .expandAfterRun = true},
                         parent) {
    cxLkpSchedule = new QComboBox(cxtbsGen);
    cxLkpSchedule->setObjectName(QStringLiteral("cxLkpSchedule"));
    ChoiceLayout->addWidget(new QLabel(QStringLiteral("Schedule"), cxtbsGen), 0, 0);
    ChoiceLayout->addWidget(cxLkpSchedule, 0, 1);
    PivotGrid *p = cxDBPivotGrid;
    p->addField(QStringLiteral("GROUPNAME"), QStringLiteral("Group"), PivotArea::Row);
    p->addField(QStringLiteral("SUBGROUPNAME"), QStringLiteral("Sub Group"), PivotArea::Row);
    p->addField(QStringLiteral("L3_NAME"), QStringLiteral("Account Group"), PivotArea::Row);
    p->addField(QStringLiteral("AC_NAME2"), QStringLiteral("Account"), PivotArea::Row);
    p->addField(QStringLiteral("VOUCHER_DATE"), QStringLiteral("Date"), PivotArea::Column);
    // The one data field of this screen is fixed in place, so the user cannot drag the figures out
    // of the pivot.
    amount(p, "AMOUNT", QStringLiteral("Amount")).allowMove = false;
    for (const auto &[field, caption] : {std::pair{"AC_NAME1", "Party"}, std::pair{"DEPTCODE", "Department"},
                                         std::pair{"SALESMAN_NAME", "Salesman"}})
        p->addField(QLatin1String(field), QString::fromLatin1(caption), PivotArea::Filter);
    dateGroups(p, "VOUCHER_DATE");
    // These belong to the pivot's field list but start out invisible, unlike the filter fields
    // above.
    for (const auto &[field, caption] : {std::pair{"VOUCHER_NO", "Voucher No"},
                                         std::pair{"FINYEAR", "Fin.Year"}, std::pair{"MonthName", "Period"}})
        p->addField(QLatin1String(field), QString::fromLatin1(caption), PivotArea::Filter).visible = false;
    p->setColumnGrandTotalCaption(QStringLiteral("Profit / Loss"));
    p->fieldsChanged();
    chartOver(cxChart, {"GROUPNAME", "SUBGROUPNAME", "L3_NAME", "AC_NAME2"}, {{"AMOUNT", "Amount"}});
}

// Reads the schedules when the screen is first shown. Qt makes the first item added to an empty
// combo box current, so the first schedule is preselected.
void TProfitLossAnalysisForm::FormShow() {
    TAnalysisPivotForm::FormShow();
    toWorkingDate(cxdeFrmDate, cxdeToDate);
    schedules_ = LoadSchedules(QStringLiteral("P"));
    cxLkpSchedule->clear();
    for (const ScheduleRow &s : schedules_) cxLkpSchedule->addItem(s.FINSCHDESC, s.FINSCHKEY);
}

void TProfitLossAnalysisForm::LoadRows() {
    // Unchecking closes the lower pane before the rows change. Layout changes during the reload
    // then skip RefreshLowerPane, and the user opens the pane again for the new figures.
    if (cbChartDrill)
        cbChartDrill->setChecked(false);
    // The key comes from the data stored with the combo item. With no schedule loaded the data is
    // empty and toInt() gives 0.
    BuildProfitLossAnalysis(AcctDataConnection(), cxLkpSchedule->currentData().toInt(), cxdeFrmDate->date(),
                            cxdeToDate->date(), Rows);
}
