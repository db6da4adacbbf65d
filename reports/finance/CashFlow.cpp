/*
 * Shows a cash-flow statement and four receipt and payment summaries on five tabs, each with its
 * own grid, dataset and data source. The tab number ties them together: it indexes the captions,
 * the titles, grid() and dataSet(). Generate reads the dates and rebuilds the current tab alone,
 * since the columns depend on the figures found. The statement on tab 0 has fixed rows that are
 * created first and then filled in place, while the other tabs append a record per summary row.
 * Print previews the current tab's grid with whatever it holds.
 */
#include "reports/finance/CashFlow.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/WaitWindow.h"
#include "reports/finance/FinRptDataModule.h"
#include "reports/finance/StatementParts.h"
#include "reports/finance/rules/FinSession.h"
#include "shell/Session.h"
#include "shell/WinUtils.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/SessionState.h"
#include "shell/core/TextUtils.h"
#include "shell/dxPrintPreview.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>

namespace {
// This array and the two below it are indexed by tab number, so their order must match the lists
// in grid() and dataSet().
const char *const kTabCaptions[] = {"Summary", "Receipts Summary", "Payments Summary",
                                    "Receipts Department wise", "Payments Department wise"};
const char *const kPreviewCaptions[] = {"Cash Flow Preview", "Receipts Summary Preview",
                                        "Payments Summary Preview", "Dept Receipts Summary Preview",
                                        "Dept Payments Summary Preview"};
const char *const kTitles[] = {"Cash Flow Summary for ", "Receipts Summary for ", "Payments Summary for ",
                               "Department wise Receipts Summary for ",
                               "Department wise Payments Summary for "};

// Turns a zero amount into a null value, so that a cell without movement is left without a figure
// instead of holding 0.
QVariant amountOrNull(const Currency &c) {
    return c == Currency() ? QVariant() : QVariant(c.toDouble());
}
}  // namespace

TCashFlowForm::TCashFlowForm(QWidget *parent)
    : TScreenBase(parent),
      cdsCashFlow(QStringLiteral("cdsCashFlow")),
      fdmReceipts(QStringLiteral("fdmReceipts")),
      fdmPayments(QStringLiteral("fdmPayments")),
      fdmDeptReceipts(QStringLiteral("fdmDeptReceipts")),
      fdmDeptPayments(QStringLiteral("fdmDeptPayments")) {
    setWindowTitle(QStringLiteral("Cash Flow"));
    auto *grid = new QGridLayout(this);
    auto *top = new QGridLayout;
    AddDateRange(this, top, 0, 0, cxFromDate, cxToDate);
    btnGenerate = new QPushButton(QStringLiteral("Generate"), this);
    cxbtnPrint = new QPushButton(QStringLiteral("Print"), this);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    top->addWidget(btnGenerate, 0, 4);
    top->setColumnStretch(5, 1);
    top->addWidget(cxbtnPrint, 0, 6);
    top->addWidget(btnClose, 0, 7);
    grid->addLayout(top, 0, 0);
    cxPageControl1 = new QTabWidget(this);
    // Holds the addresses of the grid members, so the loop can create each grid and store it in
    // its own member. The order is that of grid() and dataSet().
    DataGrid **grids[] = {&GridSummary, &GridReceipts, &GridPayments, &GridDeptReceipts, &GridDeptPayments};
    for (int i = 0; i < 5; ++i) {
        *grids[i] = new DataGrid(cxPageControl1);
        (*grids[i])->setObjectName(QString::fromLatin1(i == 0 ? "GridSummary" : "Grid%1").arg(i));
        sources_[i].SetDataSet(&dataSet(i));
        (*grids[i])->setDataSource(&sources_[i]);
        (*grids[i])->setFooterVisible(true);
        cxPageControl1->addTab(*grids[i], QString::fromLatin1(kTabCaptions[i]));
        dataSet(i).SetLogChanges(false);
    }
    grid->addWidget(cxPageControl1, 1, 0);
    grid->setRowStretch(1, 1);
    connect(btnGenerate, &QPushButton::clicked, this, [this] { RunHandler([this] { btnGenerateClick(); }); });
    connect(cxbtnPrint, &QPushButton::clicked, this, [this] { RunHandler([this] { cxbtnPrintClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
}

TCashFlowForm::~TCashFlowForm() = default;

DataGrid *TCashFlowForm::grid(int tab) const {
    DataGrid *const grids[] = {GridSummary, GridReceipts, GridPayments, GridDeptReceipts, GridDeptPayments};
    return grids[tab];
}

DataSet &TCashFlowForm::dataSet(int tab) {
    DataSet *const sets[] = {&cdsCashFlow, &fdmReceipts, &fdmPayments, &fdmDeptReceipts, &fdmDeptPayments};
    return *sets[tab];
}

void TCashFlowForm::FirstShow() {
    FormShow();
}

// Sets the opening state: first tab, default dates and an empty statement grid.
void TCashFlowForm::FormShow() {
    cxPageControl1->setCurrentIndex(0);
    const FinYearContext year = ActiveFinYear();
    const QDate from = year.startDate;
    // Once today is past the year's end, the range stops at that end; until then it runs to the
    // end of the working date's month. For a year ending 31 December, a working date of 10 May
    // gives 31 May.
    QDate to = QDate::currentDate() > year.endDate ? year.endDate : EndOfMonthDate(WorkingDate);
    // A working date in a month before the year's start would give a reversed range, so the range
    // shrinks to the first day.
    if (from > to)
        to = from;
    cxFromDate->setDate(from);
    cxToDate->setDate(to);
    // The range ends the day before it starts, so it covers no day. Just the columns of the result
    // are used, which gives the grid its headings and captions before the first Generate.
    PrepareCashFlowSummary(BuildCashFlow(year, from, from.addDays(-1)).columns);
}

// The statement's dataset and grid: Type, Description, one column per prefix and Total, the 13 rows.
void TCashFlowForm::PrepareCashFlowSummary(const QStringList &columns) {
    QList<FieldDef> defs{InMemoryField("Type", FieldType::String, 20),
                         InMemoryField("Description", FieldType::String, 50)};
    for (const QString &c : columns)
        defs.append(InMemoryField(c.toLatin1().constData(), FieldType::Currency));
    defs.append(InMemoryField("Total", FieldType::Currency));
    // The dataset is closed before its field definitions are replaced, and it is created again
    // from the new ones. This also drops the rows of the previous run.
    cdsCashFlow.Close();
    cdsCashFlow.FieldDefs() = defs;
    cdsCashFlow.CreateDataSet();
    // The rows are appended with captions but no amounts; btnGenerateClick later fills them by
    // position, so this order must match that of the statement's rows.
    for (const auto &[type, desc] : CashFlowRowCaptions()) cdsCashFlow.AppendRecord({type, desc});
    DataGrid *g = GridSummary;
    g->clearColumns();
    const QString format = GetDecimalFormat(ActiveBaseDecimals());
    // The grid columns come from the same definitions as the dataset, so each field gets a column,
    // and the currency fields also get the format and a footer sum.
    for (const FieldDef &f : defs) {
        GridColumn &c = g->addColumn(f.name, f.name);
        if (f.type == FieldType::Currency) {
            c.width = 100;
            c.displayFormat = format;
            c.footerSummary = SummaryKind::Sum;
            c.footerFormat = format;
        }
        c.readOnly = true;
    }
    g->columnsChanged();
    g->setGroupBy({QStringLiteral("Type")});
}

// Rebuilds one of the tabs 1 to 4 from its summary: fields first, then records, then grid columns,
// with one currency field per key between the account fields and the total.
void TCashFlowForm::showSummary(int tab, const CashSummary &s) {
    DataSet &ds = dataSet(tab);
    QList<FieldDef> defs{InMemoryField("AcGroup", FieldType::String, 50),
                         InMemoryField("AcCode", FieldType::String, 8),
                         InMemoryField("AcName", FieldType::String, 50)};
    for (const QString &k : s.keys)
        defs.append(InMemoryField(StripSymbolsAndBlanks(k).toLatin1().constData(), FieldType::Currency));
    defs.append(InMemoryField("Total", FieldType::Currency));
    ds.Close();
    ds.FieldDefs() = defs;
    ds.CreateDataSet();
    for (const CashSummaryRow &r : s.rows) {
        QVariantList v{r.AcGroup, r.AcCode, r.AcName};
        // Values are matched to fields by position, so this loop must follow s.keys in the same
        // order as the loop that defined the fields.
        for (const QString &k : s.keys) v.append(amountOrNull(r.amounts.value(k)));
        v.append(amountOrNull(r.total()));
        ds.AppendRecord(v);
    }
    ds.First();
    DataGrid *g = grid(tab);
    g->clearColumns();
    const QString format = GetDecimalFormat(ActiveBaseDecimals());
    for (const FieldDef &f : defs) {
        GridColumn &c = g->addColumn(f.name, f.name);
        if (f.type == FieldType::Currency) {
            c.displayFormat = format;
            // The sum is shown per account group as well as in the footer, because the grid is
            // grouped by AcGroup below.
            c.footerSummary = c.groupSummary = SummaryKind::Sum;
            c.footerFormat = c.groupFormat = format;
        }
        c.readOnly = true;
    }
    g->columnsChanged();
    g->setGroupBy({QStringLiteral("AcGroup")});
}

void TCashFlowForm::btnGenerateClick() {
    WaitCursor wait;
    const FinYearContext year = ActiveFinYear();
    const QDate from = cxFromDate->date(), to = cxToDate->date();
    const int tab = cxPageControl1->currentIndex();
    if (tab == 0) {
        const CashFlowStatement s = BuildCashFlow(year, from, to);
        // Runs on each Generate, since other dates may bring other columns, and it leaves blank
        // amounts for the loop below to fill.
        PrepareCashFlowSummary(s.columns);
        cdsCashFlow.First();
        // Statement rows and dataset records advance together: the third row of figures goes into
        // the third captioned record. No caption is compared.
        for (const CashFlowRow &r : s.rows) {
            cdsCashFlow.Edit();
            for (const QString &c : s.columns) {
                const QVariant v = amountOrNull(r.amounts.value(c));
                // A zero amount is skipped, so its field stays as the new record left it.
                if (v.isValid())
                    cdsCashFlow.FieldByName(c).SetValue(v);
            }
            const QVariant t = amountOrNull(r.total());
            if (t.isValid())
                cdsCashFlow.FieldByName(QStringLiteral("Total")).SetValue(t);
            cdsCashFlow.Post();
            cdsCashFlow.Next();
        }
        cdsCashFlow.First();
        return;
    }
    const CashSummaryKind kinds[] = {CashSummaryKind::Receipts, CashSummaryKind::Payments,
                                     CashSummaryKind::DeptReceipts, CashSummaryKind::DeptPayments};
    // Tab 0 has returned above, so the index is shifted by one: tab 3 takes kinds[2], the receipts
    // by department.
    const CashSummary s = BuildCashSummary(from, to, kinds[tab - 1]);
    showSummary(tab, s);
}

void TCashFlowForm::cxbtnPrintClick() {
    const int tab = cxPageControl1->currentIndex();
    PreviewGrid(
        grid(tab), QString::fromLatin1(kPreviewCaptions[tab]),
        QString::fromLatin1(kTitles[tab]) + cxFromDate->text() + QStringLiteral(" - ") + cxToDate->text(),
        false, false);
}
