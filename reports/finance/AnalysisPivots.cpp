#include "reports/finance/AnalysisPivots.h"

#include "platform/sys/Questions.h"
#include "platform/sys/Workstation.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/PivotGrid.h"
#include "platform/ui/WaitWindow.h"
#include "reports/finance/FinScreenUtils.h"
#include "reports/finance/FinSession.h"
#include "reports/finance/FinStatements.h"
#include "reports/finance/rules/PeriodSelection.h"
#include "reports/finance/VoucherDrillDown.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/SessionState.h"
#include "shell/dxPrintPreview.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

namespace {

const QString kExportFilter =
    QStringLiteral("Excel File (*.xlsx);;Text File (*.txt);;HTML (*.html);;XML (*.xml)");

QString amountFormat() {
    return GetDecimalFormat(std::clamp(ActiveBaseDecimals(), 0, 6));
}

// A data field in the base currency's format.
PivotField &amount(PivotGrid *p, const char *field, const QString &caption) {
    PivotField &f = p->addField(QLatin1String(field), caption, PivotArea::Data);
    f.displayFormat = amountFormat();
    return f;
}

void dateGroups(PivotGrid *p, const char *field) {
    for (const auto &[interval, caption] :
         {std::pair{PivotGroupInterval::Year, "Year"}, std::pair{PivotGroupInterval::Quarter, "Quarter"},
          std::pair{PivotGroupInterval::Month, "Month"}}) {
        PivotField &f = p->addField(QLatin1String(field), QString::fromLatin1(caption), PivotArea::Filter);
        f.name = QLatin1String(field) + QLatin1Char('_') + QString::fromLatin1(caption);
        f.interval = interval;
    }
}

}  // namespace

// ---- chart

PivotBarChart::PivotBarChart(PivotGrid *pivot, QWidget *parent) : QWidget(parent), pivot_(pivot) {
    setObjectName(QStringLiteral("cxChart"));
    setMinimumHeight(200);
}

QStringList PivotBarChart::series() const {
    QStringList out;
    for (PivotField *f : pivot_->fieldsInArea(PivotArea::Data)) out << f->caption;
    return out;
}

QList<PivotBarChart::Bar> PivotBarChart::bars() const {
    QList<Bar> out;
    DataSet *ds = pivot_->dataSet();
    const QList<PivotField *> rows = pivot_->fieldsInArea(PivotArea::Row);
    const QList<PivotField *> data = pivot_->fieldsInArea(PivotArea::Data);
    if (!ds || !ds->Active() || rows.isEmpty() || data.isEmpty())
        return out;
    QHash<QString, int> index;
    const Bookmark mark = ds->GetBookmark();
    ds->DisableControls();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const QString label = ds->FieldByName(rows.first()->fieldName).AsString();
        if (!index.contains(label)) {
            index.insert(label, int(out.size()));
            out.append({label, QList<double>(data.size(), 0)});
        }
        Bar &b = out[index.value(label)];
        for (int i = 0; i < data.size(); ++i) {
            Field *f = ds->FindField(data[i]->fieldName);
            if (f && !f->IsNull())
                b.values[i] += f->AsFloat();
        }
    }
    if (ds->BookmarkValid(mark))
        ds->GotoBookmark(mark);
    ds->EnableControls();
    return out;
}

void PivotBarChart::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QList<Bar> list = bars();
    if (list.isEmpty())
        return;
    double top = 0, bottom = 0;
    for (const Bar &b : list)
        for (double v : b.values) {
            top = std::max(top, v);
            bottom = std::min(bottom, v);
        }
    if (top == bottom)
        return;
    const QRectF area = QRectF(rect()).adjusted(40, 10, -10, -30);
    const double zero = area.top() + area.height() * top / (top - bottom);
    const int n = int(list.first().values.size());
    const double slot = area.width() / list.size(), bar = slot * 0.8 / n;
    static const QColor colours[] = {QColor(70, 110, 180), QColor(200, 90, 60), QColor(90, 160, 90),
                                     QColor(180, 150, 60)};
    for (int i = 0; i < list.size(); ++i) {
        for (int k = 0; k < n; ++k) {
            const double v = list[i].values[k];
            const double y = zero - area.height() * v / (top - bottom);
            p.fillRect(QRectF(area.left() + i * slot + slot * 0.1 + k * bar, std::min(y, zero), bar,
                              std::abs(zero - y)),
                       colours[k % 4]);
        }
        p.drawText(QRectF(area.left() + i * slot, area.bottom() + 2, slot, 20),
                   Qt::AlignHCenter | Qt::TextWordWrap, list[i].label);
    }
    p.drawLine(QPointF(area.left(), zero), QPointF(area.right(), zero));
}

// ---- the frame

TAnalysisPivotForm::TAnalysisPivotForm(const Setup &setup, QWidget *parent)
    : TAcBaseRptDlgForm(parent), setup_(setup) {
    setWindowTitle(setup.caption);
    cxpgRpts->tabBar()->hide();
    cxbtnExecute->setText(setup.runCaption);
    cxBtnExpand = new QPushButton(QStringLiteral("Expand"), pnlRight);
    cxBtnExpand->setObjectName(QStringLiteral("cxBtnExpand"));
    cxBtnExport = new QPushButton(QStringLiteral("Export"), pnlRight);
    cxBtnExport->setObjectName(QStringLiteral("cxBtnExport"));
    cxBtnPrint = new QPushButton(QStringLiteral("&Print"), pnlRight);
    cxBtnPrint->setObjectName(QStringLiteral("cxBtnPrint"));
    auto *buttons = static_cast<QHBoxLayout *>(pnlRight->layout());
    for (QPushButton *b : {cxBtnExpand, cxBtnExport, cxBtnPrint})
        buttons->insertWidget(buttons->count() - 1, b);
    bindClick(cxBtnExpand, [this] { cxBtnExpandClick(); });
    bindClick(cxBtnExport, [this] { cxBtnExportClick(); });
    bindClick(cxBtnPrint, [this] { cxBtnPrintClick(); });
    ChoiceLayout = new QGridLayout;
    GenLayout->addLayout(ChoiceLayout, 1, 0, 1, -1);

    dsRows.SetDataSet(&Rows);
    dsDrillDown.SetDataSet(&DrillDown);
    cxPages = new QTabWidget(cxtbsGen);
    cxPages->setObjectName(QStringLiteral("cxPages"));
    cxDBPivotGrid = new PivotGrid;
    cxDBPivotGrid->setObjectName(QStringLiteral("cxDBPivotGrid"));
    cxDBPivotGrid->setDataSource(&dsRows);
    QWidget *analysis = cxDBPivotGrid;
    if (setup.drillDown) {
        auto *split = new QSplitter(Qt::Vertical);
        split->addWidget(cxDBPivotGrid);
        cxGridDrillDown = new DataGrid(split);
        cxGridDrillDown->setObjectName(QStringLiteral("cxGridDrillDown"));
        cxGridDrillDown->setDataSource(&dsDrillDown);
        cxGridDrillDown->setEditable(false);
        cxGridDrillDown->setIncrementalSearch(true);
        cxGridDrillDown->hide();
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
                           [this] { RunHandler([this] { OpenVoucher(); }); });
            menu.exec(cxGridDrillDown->mapToGlobal(at));
        });
        connect(cxGridDrillDown, &DataGrid::rowDoubleClicked, this,
                [this](int) { RunHandler([this] { OpenVoucher(); }); });
        split->addWidget(cxGridDrillDown);
        cbChartDrill = new QCheckBox(QStringLiteral("Show Chart and Drill down"), cxtbsGen);
        cbChartDrill->setObjectName(QStringLiteral("cbChartDrill"));
        connect(cbChartDrill, &QCheckBox::toggled, cxGridDrillDown, &QWidget::setVisible);
        GenLayout->addWidget(cbChartDrill, 2, 0);
        connect(cxDBPivotGrid, &PivotGrid::cellDoubleClicked, this, [this](int row, int column) {
            RunHandler([this, row, column] { ShowDrillDown(row, column); });
        });
        analysis = split;
    }
    cxPages->addTab(analysis, QStringLiteral("Analysis"));
    cxChart = new PivotBarChart(cxDBPivotGrid);
    cxPages->addTab(cxChart, QStringLiteral("Graph"));
    GenLayout->addWidget(cxPages, 3, 0, 1, -1);
    GenLayout->setRowStretch(3, 1);
}

TAnalysisPivotForm::~TAnalysisPivotForm() = default;

void TAnalysisPivotForm::FormShow() {
    const FinYearContext y = ActiveFinYear();
    cxdeFrmDate->setDate(y.startDate);
    cxdeToDate->setDate(y.endDate);
    cxPages->setCurrentIndex(0);
}

void TAnalysisPivotForm::cxbtnExecuteClick() {
    WaitCursor wait;
    DbTransaction tr(AcctDataConnection(), {DbIsolation::Snapshot, true});
    Rows.DisableControls();
    struct Enable {
        DataSet &ds;
        ~Enable() { ds.EnableControls(); }
    } enable{Rows};
    LoadRows(tr);
    tr.commit();
    for (const char *name : {"AMOUNT", "INCOME", "EXPENSE", "Income", "Cost"})
        if (Field *f = Rows.FindField(QLatin1String(name)))
            f->SetDisplayFormat(amountFormat());
    cxDBPivotGrid->refresh();
    cxChart->update();
}

void TAnalysisPivotForm::cxBtnExpandClick() {
    const bool expand = cxBtnExpand->text() == QLatin1String("Expand");
    if (expand)
        cxDBPivotGrid->expandAll();
    else
        cxDBPivotGrid->collapseAll();
    cxBtnExpand->setText(expand ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
}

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
    if (setup_.openAfterExport && QFileInfo::exists(path))
        SysWorkstation::openWithDesktop(path);
}

void TAnalysisPivotForm::cxBtnPrintClick() {
    if (cxPages->currentIndex() == 0)
        PreviewPivotGrid(cxDBPivotGrid, setup_.caption, setup_.pageTitle, false, false);
    else
        PreviewPivotGrid(cxDBPivotGrid, setup_.caption, setup_.pageTitle, false, true);
}

void TAnalysisPivotForm::ShowDrillDown(int row, int column) {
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
    DrillDown.Close();
    DrillDown.ClearFields();
    DrillDown.FieldDefs() = defs;
    DrillDown.SetLogChanges(false);
    DrillDown.CreateDataSet();
    const int keep = Rows.RecNo();
    Rows.DisableControls();
    for (int rec : cxDBPivotGrid->drillDownRecNos(row, column)) {
        Rows.SetRecNo(rec);
        QVariantList values;
        for (int i = 0; i < Rows.FieldCount(); ++i)
            values << (Rows.FieldAt(i).IsNull() ? QVariant() : Rows.FieldAt(i).Value());
        DrillDown.AppendRecord(values);
    }
    if (keep > 0)
        Rows.SetRecNo(keep);
    Rows.EnableControls();
    DrillDown.First();
    if (cxGridDrillDown) {
        cxGridDrillDown->clearColumns();
        for (const FieldDef &d : defs) cxGridDrillDown->addColumn(d.name, d.name).readOnly = true;
        cxGridDrillDown->columnsChanged();
    }
}

// ---- accounts analysis

TAccountsAnalysisPivotForm::TAccountsAnalysisPivotForm(QWidget *parent)
    : TAnalysisPivotForm({QStringLiteral("Accounts Analysis"), QStringLiteral("ACCOUNTS ANALYSIS"),
                          QStringLiteral("Execute")},
                         parent) {
    QGroupBox *box = nullptr;
    cxRGLevel = MakeRadioGroup(
        cxtbsGen, QStringLiteral("Chart of Account"),
        {QStringLiteral("Level 1"), QStringLiteral("Level 2"), QStringLiteral("Level 3")}, 3, &box);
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
    PivotField &vd =
        p->addField(QStringLiteral("VOUCHER_DATE"), QStringLiteral("Voucher Date"), PivotArea::Filter);
    vd.name = QStringLiteral("VOUCHER_DATE_Value");
    p->fieldsChanged();
}

void TAccountsAnalysisPivotForm::FormShow() {
    TAnalysisPivotForm::FormShow();
    LevelChanged();
}

void TAccountsAnalysisPivotForm::LevelChanged() {
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    groups_ = LoadAnalysisGroups(tr, cxRGLevel->checkedId() + 1);
    tr.commit();
    cxLkpGroup->clear();
    for (const AnalysisGroup &g : groups_) cxLkpGroup->addItem(g.name, g.code);
    cxLkpGroup->setCurrentIndex(groups_.isEmpty() ? -1 : 0);
}

void TAccountsAnalysisPivotForm::cxbtnExecuteClick() {
    if (cxLkpGroup->currentText().isEmpty() || cxLkpGroup->currentIndex() < 0) {
        Tell(QStringLiteral("Please select an account group"), mtInformation);
        return;
    }
    cxBtnExpand->setText(QStringLiteral("Collapse"));
    cxBtnExpandClick();
    TAnalysisPivotForm::cxbtnExecuteClick();
}

void TAccountsAnalysisPivotForm::LoadRows(DbTransaction &tr) {
    BuildAccountsAnalysis(tr, cxRGLevel->checkedId() + 1, groups_.value(cxLkpGroup->currentIndex()),
                          cxdeFrmDate->date(), cxdeToDate->date(), Rows);
}

// ---- department, salesman, job

TDeptAnalysisPivotForm::TDeptAnalysisPivotForm(QWidget *parent)
    : TAnalysisPivotForm(
          {QStringLiteral("Department wise Analysis"), QStringLiteral("DEPARTMENT WISE ANALYSIS")}, parent) {
    PivotGrid *p = cxDBPivotGrid;
    p->addField(QStringLiteral("DEPARTMENT"), QStringLiteral("Department"), PivotArea::Row);
    p->addField(QStringLiteral("VOUCHER_DATE"), QStringLiteral("Date"), PivotArea::Column);
    amount(p, "INCOME", QStringLiteral("Income"));
    amount(p, "EXPENSE", QStringLiteral("Expense"));
    dateGroups(p, "VOUCHER_DATE");
    p->fieldsChanged();
}

void TDeptAnalysisPivotForm::LoadRows(DbTransaction &tr) {
    BuildDeptAnalysis(tr, cxdeFrmDate->date(), cxdeToDate->date(), Rows);
}

TSalesmanAnalysisPivotForm::TSalesmanAnalysisPivotForm(QWidget *parent)
    : TAnalysisPivotForm({QStringLiteral("Salesman wise Analysis"), QStringLiteral("SALESMAN WISE ANALYSIS")},
                         parent) {
    PivotGrid *p = cxDBPivotGrid;
    p->addField(QStringLiteral("SALESMAN"), QStringLiteral("Salesman"), PivotArea::Row);
    p->addField(QStringLiteral("VOUCHER_DATE"), QStringLiteral("Date"), PivotArea::Column);
    amount(p, "AMOUNT", QStringLiteral("Amount"));
    p->addField(QStringLiteral("AC_NAME"), QStringLiteral("Account"), PivotArea::Filter);
    dateGroups(p, "VOUCHER_DATE");
    p->fieldsChanged();
}

void TSalesmanAnalysisPivotForm::LoadRows(DbTransaction &tr) {
    BuildSalesmanAnalysis(tr, cxdeFrmDate->date(), cxdeToDate->date(), Rows);
}

TJobAnalysisPivotForm::TJobAnalysisPivotForm(QWidget *parent)
    : TAnalysisPivotForm({QStringLiteral("Job wise Analysis"), QStringLiteral("JOB WISE ANALYSIS"),
                          QStringLiteral("Generate"), false},
                         parent) {
    QGroupBox *box = nullptr;
    rgSide = MakeRadioGroup(cxtbsGen, QString(),
                            {QStringLiteral("Credits"), QStringLiteral("Debits"), QStringLiteral("Both")}, 3,
                            &box);
    rgSide->button(2)->setChecked(true);
    ChoiceLayout->addWidget(box, 0, 0);
    PivotGrid *p = cxDBPivotGrid;
    p->addField(QStringLiteral("JOB_NO"), QStringLiteral("Job No"), PivotArea::Row);
    p->addField(QStringLiteral("JOB_DESCRIPTION"), QStringLiteral("Job Description"), PivotArea::Row);
    p->addField(QStringLiteral("VOUCHER_DATE"), QStringLiteral("Date"), PivotArea::Column);
    amount(p, "AMOUNT", QStringLiteral("Amount"));
    p->addField(QStringLiteral("AC_NAME"), QStringLiteral("Account"), PivotArea::Filter);
    p->addField(QStringLiteral("DEPARTMENT"), QStringLiteral("Department"), PivotArea::Filter);
    p->addField(QStringLiteral("Month"), QStringLiteral("Month"), PivotArea::Filter);
    p->fieldsChanged();
}

void TJobAnalysisPivotForm::LoadRows(DbTransaction &tr) {
    const int id = rgSide->checkedId();
    BuildJobAnalysis(tr, cxdeFrmDate->date(), cxdeToDate->date(),
                     id == 0   ? QStringLiteral("C")
                     : id == 1 ? QStringLiteral("D")
                               : QStringLiteral("B"),
                     Rows);
}

// ---- job cost

namespace {
QString jobCostLayoutFile() {
    return QDir(UserDocumentsFolder).filePath(QStringLiteral("A_JCA.ini"));
}
}  // namespace

TJobCostAnalysisForm::TJobCostAnalysisForm(QWidget *parent)
    : TAnalysisPivotForm({QStringLiteral("Analysis"), QStringLiteral("JOB COST ANALYSIS"),
                          QStringLiteral("Generate"), false},
                         parent) {
    PivotGrid *p = cxDBPivotGrid;
    p->addField(QStringLiteral("Ac_Name"), QStringLiteral("Account"), PivotArea::Row);
    p->addField(QStringLiteral("DeptCode"), QStringLiteral("Dept"), PivotArea::Row);
    p->addField(QStringLiteral("Job_No"), QStringLiteral("Job No"), PivotArea::Row);
    p->addField(QStringLiteral("Job_Date"), QStringLiteral("Job Date"), PivotArea::Column);
    amount(p, "Income", QStringLiteral("Income"));
    amount(p, "Cost", QStringLiteral("Cost"));
    const auto custom = [p](const char *name, const QString &caption, bool percent) {
        PivotField &f = amount(p, "Income", caption);
        f.name = QLatin1String(name);
        f.summaryType = PivotSummaryType::Custom;
        f.summarySources = {QStringLiteral("Income"), QStringLiteral("Cost")};
        if (percent)
            f.displayFormat = QStringLiteral("0.00");
        f.onCustomSummary = [percent](PivotCustomSummary &s) {
            const double income = s.sum(QStringLiteral("Income")), cost = s.sum(QStringLiteral("Cost"));
            if (income != 0)
                s.value = percent ? (income - cost) / income * 100 : income - cost;
        };
    };
    custom("PROFIT", QStringLiteral("Profit"), false);
    custom("PROFITPERC", QStringLiteral("%"), true);
    dateGroups(p, "Job_Date");
    p->addField(QStringLiteral("Job_Description"), QStringLiteral("Job Description"), PivotArea::Filter);
    p->fieldsChanged();
}

void TJobCostAnalysisForm::FormShow() {
    const FinYearContext y = ActiveFinYear();
    cxdeFrmDate->setDate(y.startDate);
    QDate to = ClampedWorkingDate(WorkingDate, y.startDate, y.endDate);
    cxdeToDate->setDate(to < y.startDate ? y.startDate : to);
    if (QFileInfo::exists(jobCostLayoutFile()))
        cxDBPivotGrid->restoreLayout(jobCostLayoutFile(), QStringLiteral("Pivot"));
}

void TJobCostAnalysisForm::FormClose() {
    if (!UserDocumentsFolder.isEmpty())
        cxDBPivotGrid->saveLayout(jobCostLayoutFile(), QStringLiteral("Pivot"));
}

void TJobCostAnalysisForm::LoadRows(DbTransaction &tr) {
    BuildJobCostAnalysis(tr, cxdeFrmDate->date(), cxdeToDate->date(), Rows);
}

// ---- sales data and profit and loss, with the drill-down pane

TSalesDataAnalysisForm::TSalesDataAnalysisForm(QWidget *parent)
    : TAnalysisPivotForm({QStringLiteral("Sales Data Analysis"), QStringLiteral("SALES DATA ANALYSIS"),
                          QStringLiteral("Generate"), true, true},
                         parent) {
    PivotGrid *p = cxDBPivotGrid;
    p->addField(QStringLiteral("L3_NAME"), QStringLiteral("Account Group"), PivotArea::Row);
    p->addField(QStringLiteral("ACCOUNT2"), QStringLiteral("Account"), PivotArea::Row);
    p->addField(QStringLiteral("VOUCHER_DATE"), QStringLiteral("Date"), PivotArea::Column);
    amount(p, "INCOME", QStringLiteral("Income"));
    amount(p, "EXPENSE", QStringLiteral("Expense"));
    amount(p, "AMOUNT", QStringLiteral("Profit"));
    for (const auto &[field, caption] : {std::pair{"VOUCHER_NO", "Voucher No"}, std::pair{"JOB_NO", "Job No"},
                                         std::pair{"SALESMAN_NAME", "Salesman"},
                                         std::pair{"DEPTNAME", "Department"}, std::pair{"ACCOUNT1", "Party"}})
        p->addField(QLatin1String(field), QString::fromLatin1(caption), PivotArea::Filter);
    dateGroups(p, "VOUCHER_DATE");
    p->fieldsChanged();
}

void TSalesDataAnalysisForm::LoadRows(DbTransaction &tr) {
    BuildSalesDataAnalysis(tr, cxdeFrmDate->date(), cxdeToDate->date(), Rows);
    cxBtnExpand->setText(QStringLiteral("Collapse"));
}

TProfitLossAnalysisForm::TProfitLossAnalysisForm(QWidget *parent)
    : TAnalysisPivotForm({QStringLiteral("Analysis"), QStringLiteral("Profit and Loss Analysis"),
                          QStringLiteral("Generate"), true, true},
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
    amount(p, "AMOUNT", QStringLiteral("Amount")).allowMove = false;
    for (const auto &[field, caption] : {std::pair{"AC_NAME1", "Party"}, std::pair{"DEPTCODE", "Department"},
                                         std::pair{"SALESMAN_NAME", "Salesman"}})
        p->addField(QLatin1String(field), QString::fromLatin1(caption), PivotArea::Filter);
    dateGroups(p, "VOUCHER_DATE");
    for (const auto &[field, caption] : {std::pair{"VOUCHER_NO", "Voucher No"},
                                         std::pair{"FINYEAR", "Fin.Year"}, std::pair{"MonthName", "Period"}})
        p->addField(QLatin1String(field), QString::fromLatin1(caption), PivotArea::Filter).visible = false;
    p->setColumnGrandTotalCaption(QStringLiteral("Profit / Loss"));
    p->fieldsChanged();
}

void TProfitLossAnalysisForm::FormShow() {
    const FinYearContext y = ActiveFinYear();
    cxdeFrmDate->setDate(y.startDate);
    const QDate to = ClampedWorkingDate(WorkingDate, y.startDate, y.endDate);
    cxdeToDate->setDate(to < y.startDate ? y.startDate : to);
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    schedules_ = LoadSchedules(tr, QStringLiteral("P"));
    tr.commit();
    cxLkpSchedule->clear();
    for (const ScheduleRow &s : schedules_) cxLkpSchedule->addItem(s.FINSCHDESC, s.FINSCHKEY);
}

void TProfitLossAnalysisForm::LoadRows(DbTransaction &tr) {
    cxBtnExpand->setText(QStringLiteral("Expand"));
    if (cbChartDrill)
        cbChartDrill->setChecked(false);
    BuildProfitLossAnalysis(tr, cxLkpSchedule->currentData().toInt(), cxdeFrmDate->date(), cxdeToDate->date(),
                            Rows);
}

bool TProfitLossAnalysisForm::OpenFocusedVoucher() {
    if (!DrillDown.Active() || DrillDown.IsEmpty())
        return false;
    if (cxGridDrillDown) {
        const QList<int> chosen = cxGridDrillDown->selectedRecNos();
        if (!chosen.isEmpty())
            DrillDown.SetRecNo(chosen.first());
    }
    const int finYr = DrillDown.FieldByName(QStringLiteral("FIN_YR_CODE")).AsInteger();
    if (finYr != ActiveFinYear().finYrCode) {
        Tell(QStringLiteral("This transaction is not in current financial year!"), mtWarning);
        return false;
    }
    return OpenVoucherFromReport(DrillDown.FieldByName(QStringLiteral("TRAN_CODE")).AsInteger(),
                                 DrillDown.FieldByName(QStringLiteral("VOUCHER_NO")).AsLargeInt(), this,
                                 DrillDownScreens::Statement);
}

void TProfitLossAnalysisForm::OpenVoucher() {
    OpenFocusedVoucher();
}
