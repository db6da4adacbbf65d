/*
 * Five report dialogs for job accounting: cost sheet, cost sheet summary, job summary, job ledger
 * and job list. In each, FormShow sets default dates and fills the lookups, and PrepareReport
 * turns the inputs into a dataset through a Build function, then loads the layout and sets its
 * captions, in that order. Four of them do this in one step from the execute button. The cost
 * sheet splits it: Generate fills two grids and stores the choice and totals, and Print builds the
 * report from that stored state. The helpers at the top keep the lookups, "All" boxes and report
 * setup alike across the dialogs.
 */
#include "reports/finance/JobReports.h"

#include "platform/sys/Questions.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/WaitWindow.h"
#include "reports/finance/FinRptDataModule.h"
#include "reports/finance/FinScreenUtils.h"
#include "reports/finance/StatementParts.h"
#include "reports/finance/rules/FinSession.h"
#include "reports/finance/rules/LedgerData.h"
#include "shell/ReportDelivery.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/SessionState.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {

// The text can be typed, but NoInsert keeps it out of the list, so the indexes stay as
// FillCodeCombo made them. The job ledger relies on that when it copies an index from one combo to
// another.
QComboBox *combo(QWidget *parent, const char *name) {
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QCheckBox *check(QWidget *parent, const char *name, const QString &caption, bool on) {
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    c->setChecked(on);
    return c;
}

// "All" beside a lookup: ticked at start, the lookup disabled while ticked.
QCheckBox *allBox(QWidget *parent, const char *name, QComboBox *lookup) {
    // The box is already ticked before toggled is connected, so the starting state fires nothing.
    // That is why the lookup is disabled by hand below.
    QCheckBox *c = check(parent, name, QStringLiteral("All"), true);
    lookup->setEnabled(false);
    QObject::connect(c, &QCheckBox::toggled, lookup, [lookup](bool on) { lookup->setEnabled(!on); });
    return c;
}

// Turns an "All" box and its lookup into one code: empty when the box is ticked, whatever the
// lookup still shows. A null box counts as not ticked.
QString chosen(const QCheckBox *all, const QComboBox *lookup) {
    return all && all->isChecked() ? QString() : ComboCode(lookup);
}

QDate yearStart() {
    return ActiveFinYear().startDate;
}

// The year is read once, so that both limits handed to ClampedWorkingDate come from the same
// financial year.
QDate workingTo() {
    const FinYearContext y = ActiveFinYear();
    return ClampedWorkingDate(WorkingDate, y.startDate, y.endDate);
}

// Shows each job as number and description but keeps the number as the code: job 12 described as
// Pump reads "12 - Pump". An empty dept lists all jobs; otherwise the department code must match
// exactly.
void fillJobCombo(QComboBox *c, const QList<JobLookupRow> &jobs, const QString &dept = QString()) {
    QList<CodeName> rows;
    for (const JobLookupRow &j : jobs)
        if (dept.isEmpty() || j.deptCode == dept)
            rows.append({j.jobNo, j.jobNo + QStringLiteral(" - ") + j.description});
    FillCodeCombo(c, rows);
}

// Shared setup for the reports with a single pipeline. Previews from an earlier run are closed
// first, because the same Report object is about to be changed. Callers set texts and visibility
// afterwards, on the layout loaded here. The cost sheet has two pipelines and does these steps
// itself.
void prepare(Report &report, ReportPipeline &pipeline, const QString &layout) {
    CloseReportPreviewTabs(&report);
    report.bindPipeline(&pipeline);
    LoadCarriedLayout(report, layout);
    FormatReportAmounts(ActiveBaseCurrency(), &report);
}

// Fills one grid row: caption in column 0, the widget in column 1 and, if given, its "All" box in
// column 2. The label takes the widget's own parent, so both sit in the same container.
void addLabelled(QGridLayout *g, int row, const QString &caption, QWidget *w, QWidget *extra = nullptr) {
    g->addWidget(new QLabel(caption, w->parentWidget()), row, 0);
    g->addWidget(w, row, 1);
    if (extra)
        g->addWidget(extra, row, 2);
}

// The period lookup with "Upto" filling From and To.
PeriodChoice *addPeriodLookup(QWidget *parent, QDateEdit *from, QDateEdit *to, QGroupBox *&box) {
    // The box is handed back through the reference for the caller to place in its own layout.
    box = new QGroupBox(QStringLiteral("Period"), parent);
    auto *pl = new QGridLayout(box);
    auto *periods = new PeriodChoice(box, pl, 0, from, to, false);
    periods->forBox->hide();
    periods->today->hide();
    periods->upto->setChecked(false);
    return periods;
}

// "Department" and "Salesman" lookups with their "All" boxes, rows 0 and 1 of the grid.
void addDeptSalesman(QWidget *parent, QGridLayout *g, QComboBox *&dept, QComboBox *&salesman,
                     QCheckBox *&allDept, QCheckBox *&allSalesman) {
    dept = combo(parent, "lkpDept");
    salesman = combo(parent, "lkpSalesman");
    // The lookups must exist by now: allBox disables the one it is given and keeps its pointer for
    // the toggled handler.
    allDept = allBox(parent, "cbAllDept", dept);
    allSalesman = allBox(parent, "cbAllSalesman", salesman);
    addLabelled(g, 0, QStringLiteral("Department"), dept, allDept);
    addLabelled(g, 1, QStringLiteral("Salesman"), salesman, allSalesman);
}

// The lists of the lookups, the first entry of each non-empty one chosen.
void loadLookups(const QList<std::pair<QComboBox *, QList<CodeName>>> &lists) {
    for (const auto &[c, rows] : lists) {
        FillCodeCombo(c, rows);
        // Entry 0 is not a real choice, so a count of 1 means an empty list. Entry 1 is selected
        // even while "All" keeps the lookup disabled, so that unticking the box leaves a usable
        // code at once.
        if (c->count() > 1)
            c->setCurrentIndex(1);
    }
}

// Fixed notation with the base currency's decimals and no thousands separators: 1234.5 with two
// decimals gives "1234.50".
QString money(double v) {
    return QString::number(v, 'f', ActiveBaseDecimals());
}

}  // namespace

// ---- cost sheet

TCostSheetForm::TCostSheetForm(QWidget *parent) : TAcBaseRptDlgForm(parent) {
    setWindowTitle(QStringLiteral("Cost Sheet"));
    cxpgRpts->tabBar()->hide();
    cxbtnExecute->setText(QStringLiteral("Generate"));
    btnPrint = new QPushButton(QStringLiteral("Print"), pnlRight);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    // There is nothing to print until Generate has run; cxbtnExecuteClick enables the button.
    btnPrint->setEnabled(false);
    // QLayout has no insertWidget, hence the cast. It is unchecked and holds only while the base
    // dialog lays out pnlRight with a QHBoxLayout. Index 2 puts Print after the first two items.
    static_cast<QHBoxLayout *>(pnlRight->layout())->insertWidget(2, btnPrint);
    bindClick(btnPrint, [this] { btnPrintClick(); });

    auto *sel = new QGroupBox(cxtbsGen);
    auto *sl = new QGridLayout(sel);
    rgSelection = new QButtonGroup(this);
    cmbJobNo = combo(sel, "cmbJobNo");
    lkpDept = combo(sel, "lkpDept");
    lkpSalesman = combo(sel, "lkpSalesman");
    const QList<std::pair<QString, QComboBox *>> kinds = {{QStringLiteral("Job No"), cmbJobNo},
                                                          {QStringLiteral("Department"), lkpDept},
                                                          {QStringLiteral("Salesman"), lkpSalesman}};
    for (int i = 0; i < kinds.size(); ++i) {
        auto *r = new QRadioButton(kinds[i].first, sel);
        // The ids 0, 1 and 2 follow the order of kinds. cxbtnExecuteClick casts them to
        // CostSheetBy and selectionChanged compares them as numbers, so a new order here must be
        // carried into both.
        rgSelection->addButton(r, i);
        sl->addWidget(r, i, 0);
        sl->addWidget(kinds[i].second, i, 1);
    }
    rgSelection->button(0)->setChecked(true);
    // idClicked comes only from a user's click, not from setChecked. FormShow therefore calls
    // selectionChanged itself to set the starting state.
    connect(rgSelection, &QButtonGroup::idClicked, this, [this] { selectionChanged(); });
    GenLayout->addWidget(sel, 1, 0, 1, 2);

    QGroupBox *accBox = nullptr;
    // Id 1, the detail account, is what cxbtnExecuteClick turns into detailAccounts.
    rgAccount = MakeRadioGroup(
        cxtbsGen, QString(),
        {QStringLiteral("Transaction Header A/c"), QStringLiteral("Transaction Detail A/c")}, 2, &accBox);
    GenLayout->addWidget(accBox, 2, 0, 1, 2);
    auto *opts = new QHBoxLayout;
    cbHideInvoices = check(cxtbsGen, "cbHideInvoices", QStringLiteral("Hide Invoices"), false);
    cbHideReceipts = check(cxtbsGen, "cbHideReceipts", QStringLiteral("Hide Receipts"), false);
    cbShowSummary = check(cxtbsGen, "cbShowSummary", QStringLiteral("Show Summary"), false);
    cbShowSubtotal = check(cxtbsGen, "cbShowSubtotal", QStringLiteral("Show Subtotal"), true);
    for (QCheckBox *c : {cbHideInvoices, cbHideReceipts, cbShowSummary, cbShowSubtotal}) opts->addWidget(c);
    opts->addStretch();
    GenLayout->addLayout(opts, 3, 0, 1, 2);
    QGroupBox *viewBox = nullptr, *accrued = nullptr;
    // The id is cast to CostSheetView in PrepareReport, so the captions must keep the order of
    // that enum. The doubled ampersand shows as a single one, since Qt takes a lone one as a
    // shortcut mark.
    rgView = MakeRadioGroup(
        cxtbsGen, QStringLiteral("View"),
        {QStringLiteral("Only Credits"), QStringLiteral("Only Debits"), QStringLiteral("Credits && Debits")},
        3, &viewBox);
    rgView->button(2)->setChecked(true);
    rgJobStatus = MakeRadioGroup(
        cxtbsGen, QStringLiteral("Job Status"),
        {QStringLiteral("Open Jobs"), QStringLiteral("Closed Jobs"), QStringLiteral("All Jobs")}, 3,
        &gbJobStatus);
    connect(rgJobStatus, &QButtonGroup::idClicked, this, [this] { RunHandler([this] { ReloadJobs(); }); });
    MakeRadioGroup(cxtbsGen, QStringLiteral("Accrued Posting"),
                   {QStringLiteral("Hide Posting"), QStringLiteral("Show Posting"),
                    QStringLiteral("Show Only Accrued Posting")},
                   3, &accrued);
    gbAccrued = accrued;
    gbAccrued->setEnabled(false);
    GenLayout->addWidget(viewBox, 4, 0);
    GenLayout->addWidget(gbJobStatus, 4, 1);
    GenLayout->addWidget(gbAccrued, 5, 0, 1, 2);

    dsTempT1.SetDataSet(&cdsTempT1);
    dsTempT2.SetDataSet(&cdsTempT2);
    cxGrid1 = new DataGrid(cxtbsGen);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid2 = new DataGrid(cxtbsGen);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    // Both grids get the same columns, each over its own dataset: cxGrid1 shows cdsTempT1 and
    // cxGrid2 shows cdsTempT2.
    for (DataGrid *g : {cxGrid1, cxGrid2}) {
        g->setDataSource(g == cxGrid1 ? &dsTempT1 : &dsTempT2);
        for (const auto &[field, caption] : {std::pair<const char *, const char *>{"tran_type", ""},
                                             {"Voucher_date", "Date"},
                                             {"Voucher_No", "Vch.No"},
                                             {"ac_code", "A/c Code"},
                                             {"ac_name", "A/c Name"},
                                             {"narration", "Narration"},
                                             {"amount", "Amount"},
                                             {"dr_cr", ""}})
            g->addColumn(QLatin1String(field), QString::fromUtf8(caption)).readOnly = true;
        for (const char *hidden : {"TKey", "Job_No", "Tran_Code", "ref_doc_no"})
            g->addColumn(QLatin1String(hidden), QString()).visible = false;
        // Called once, after the whole column set has been added, hidden columns included.
        g->columnsChanged();
        g->setEditable(false);
        g->setFindPanelVisible(true);
        g->setHeaderFiltersEnabled(true);
    }
    // Only cxGrid1 is placed in the layout. The rows of cdsTempT2 still count, as PrepareReport
    // passes both datasets to BuildCostSheetReport.
    cxGrid2->hide();
    GenLayout->addWidget(cxGrid1, 6, 0, 1, 2);
    GenLayout->setRowStretch(6, 1);
    auto *tot = new QHBoxLayout;
    // Makes one bold, read-only total with its caption and adds both to the row. PrepareReport
    // later prints the text of these fields.
    const auto total = [&](const char *name, const QString &caption) {
        auto *e = new QLineEdit(cxtbsGen);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        QFont f = e->font();
        f.setBold(true);
        e->setFont(f);
        tot->addWidget(new QLabel(caption, cxtbsGen));
        tot->addWidget(e);
        return e;
    };
    Income = total("Income", QStringLiteral("Total Credits"));
    Expense = total("Expense", QStringLiteral("Total Debits"));
    Margin = total("Margin", QStringLiteral("Difference"));
    GenLayout->addLayout(tot, 7, 0, 1, 2);
}

// The destructor body runs before the form's members are destroyed, so the previews are closed
// while those members still exist. The other dialogs here do the same.
TCostSheetForm::~TCostSheetForm() {
    CloseReportPreviewTabs(&JobCostReport);
}

void TCostSheetForm::FormCreate() {}

void TCostSheetForm::FormShow() {
    FillCodeCombo(lkpDept, ReadDepartments());
    FillCodeCombo(lkpSalesman, ReadSalesmen());
    cxdeFrmDate->setDate(yearStart());
    cxdeToDate->setDate(workingTo());
    ReloadJobs();
    selectionChanged();
}

// Status 0 loads open jobs, 1 closed jobs, and anything else both, including -1 when no button is
// checked. The rows are kept in jobs_ because PrepareReport looks up the job's description and
// department there.
void TCostSheetForm::ReloadJobs() {
    const int status = rgJobStatus->checkedId();
    const QStringList statuses = status == 0   ? QStringList{QStringLiteral("O")}
                                 : status == 1 ? QStringList{QStringLiteral("C")}
                                               : QStringList{QStringLiteral("O"), QStringLiteral("C")};
    jobs_ = LoadJobLookup(AcctDataConnection(), statuses);
    fillJobCombo(cmbJobNo, jobs_);
}

// Exactly one lookup is enabled, the one beside the checked button. Job status narrows only the
// job list, so its box follows the job choice.
void TCostSheetForm::selectionChanged() {
    const int id = rgSelection->checkedId();
    cmbJobNo->setEnabled(id == 0);
    lkpDept->setEnabled(id == 1);
    lkpSalesman->setEnabled(id == 2);
    gbJobStatus->setEnabled(id == 0);
}

void TCostSheetForm::FormClose() {
    for (DataSet *ds : {&cdsTempJobCost, &cdsTempT1, &cdsTempT2}) ds->Close();
}

void TCostSheetForm::cxbtnExecuteClick() {
    CostSheetChoice c;
    c.by = CostSheetBy(rgSelection->checkedId());
    const QComboBox *lookup = c.by == CostSheetBy::Job          ? cmbJobNo
                              : c.by == CostSheetBy::Department ? lkpDept
                                                                : lkpSalesman;
    c.code = ComboCode(lookup).trimmed();
    // This return comes before the guards below are created, so a missing code leaves the grids,
    // the totals and the Print button as they were.
    if (c.code.isEmpty()) {
        Tell(c.by == CostSheetBy::Job          ? QStringLiteral("Select Job No.")
             : c.by == CostSheetBy::Department ? QStringLiteral("Select Department.")
                                               : QStringLiteral("Select Salesman."),
             mtInformation);
        return;
    }
    c.from = cxdeFrmDate->date();
    c.to = cxdeToDate->date();
    c.detailAccounts = rgAccount->checkedId() == 1;
    c.hideInvoices = cbHideInvoices->isChecked();
    c.hideReceipts = cbHideReceipts->isChecked();
    // Runs on each way out from here on, also when BuildCostSheet throws. The totals are cleared
    // first, so after a failure the fields show zeros, such as "0.00" with two decimals, and not
    // the figures of the previous run.
    struct Finally {
        TCostSheetForm *f;
        ~Finally() {
            f->Income->setText(money(f->totals.income));
            f->Expense->setText(money(f->totals.expense));
            f->Margin->setText(money(f->totals.difference()));
            f->btnPrint->setEnabled(true);
        }
    } finally{this};
    totals = {};
    WaitCursor wait;
    // The grids must not follow the datasets row by row while these are being rebuilt.
    cdsTempT1.DisableControls();
    cdsTempT2.DisableControls();
    // Declared after the other guard and so destroyed before it: the grids are live again by the
    // time the totals are written.
    struct Enable {
        DataSet &a, &b;
        ~Enable() {
            a.EnableControls();
            b.EnableControls();
        }
    } enable{cdsTempT1, cdsTempT2};
    totals = BuildCostSheet(AcctDataConnection(), c, cdsTempT1, cdsTempT2);
    // Stored only once the build has succeeded. Print reads this copy for the dates, the selection
    // and the account summary, so inputs edited after Generate do not change them.
    lastChoice = c;
    // Caps the format at six decimals: a currency with 3 keeps 3, one with 8 would get 6.
    const QString fmt = GetUnsignedFormat(std::min(ActiveBaseDecimals(), 6));
    for (DataSet *ds : {&cdsTempT1, &cdsTempT2})
        ds->FieldByName(QStringLiteral("amount")).SetDisplayFormat(fmt);
}

// Builds the printable rows from the two grid datasets, without running Generate again, so
// Generate must have filled them. Returns null when the chosen view leaves no rows, which
// btnPrintClick reports to the user.
Report *TCostSheetForm::PrepareReport() {
    const CostSheetView view = CostSheetView(rgView->checkedId());
    BuildCostSheetReport(cdsTempT1, cdsTempT2, view, cdsTempJobCost);
    if (cdsTempJobCost.IsEmpty())
        return nullptr;
    Report &r = JobCostReport;
    // Comes after the test for rows, so an empty result leaves an open preview alone.
    CloseReportPreviewTabs(&r);
    r.bindPipeline(&JobCostPipeline);
    // The second pipeline feeds the account summary. Two bindings are the reason prepare() is not
    // used here.
    r.bindPipeline(&ExpSumPipeline);
    LoadCarriedLayout(r, QStringLiteral("JobCostReport"));
    const bool summary = cbShowSummary->isChecked();
    // The summary by account needs another pass over the data, so it is built only when ticked.
    // Its subreport is shown or hidden to match.
    if (summary)
        BuildCostSheetAccounts(AcctDataConnection(), lastChoice, cdsExpSumm);
    SetReportComponentVisible(QStringLiteral("ppExpSumSubReport"), summary, &r);
    // The totals region: its captions and its four values.
    const bool region = view == CostSheetView::Both && cbShowSubtotal->isChecked();
    // A view of only credits or only debits hides the whole region whatever cbShowSubtotal says,
    // as a difference needs both sides.
    for (const char *name : {"ppRegion1Cap1", "ppRegion1Cap2", "ppRegion1Cap3", "ppRegion1Cap4",
                             "pplblIncome", "pplblExpense", "pplblMargin", "pplblMarginPerc"})
        SetReportComponentVisible(QLatin1String(name), region, &r);
    const bool byJob = lastChoice.by == CostSheetBy::Job;
    // The job labels make sense only for a sheet by job. By department or salesman they are
    // hidden, and the department label and its header carry the selection instead.
    for (const char *name : {"pplblJobNo", "pplblJobDesc", "pplblJobHdr"})
        SetReportComponentVisible(QLatin1String(name), byJob, &r);
    if (byJob) {
        for (const JobLookupRow &j : jobs_)
            if (j.jobNo == lastChoice.code) {
                SetReportText(QStringLiteral("pplblJobNo"), j.jobNo, &r);
                SetReportText(QStringLiteral("pplblJobDesc"), j.description, &r);
                SetReportText(QStringLiteral("pplblDept"), j.deptCode, &r);
            }
        SetReportText(QStringLiteral("pplblDeptHdr"), QStringLiteral("Department"), &r);
    } else {
        SetReportText(QStringLiteral("pplblDeptHdr"),
                      lastChoice.by == CostSheetBy::Department ? QStringLiteral("Department")
                                                               : QStringLiteral("Salesman"),
                      &r);
        SetReportText(QStringLiteral("pplblDept"),
                      (lastChoice.by == CostSheetBy::Department ? lkpDept : lkpSalesman)->currentText(), &r);
    }
    // The amounts are copied from the fields on screen, so that paper and dialog show the same
    // rounding.
    SetReportText(QStringLiteral("pplblIncome"), Income->text(), &r);
    SetReportText(QStringLiteral("pplblExpense"), Expense->text(), &r);
    SetReportText(QStringLiteral("pplblMargin"), Margin->text(), &r);
    // A percentage keeps two decimals whatever the currency uses: 33.3333 prints as 33.33.
    SetReportText(QStringLiteral("pplblMarginPerc"), QString::number(totals.marginPercent(), 'f', 2), &r);
    SetReportText(QStringLiteral("ppFromToDate"),
                  QStringLiteral("From ") + lastChoice.from.toString(QtShortDateFormat()) +
                      QStringLiteral(" To ") + lastChoice.to.toString(QtShortDateFormat()),
                  &r);
    FormatReportAmounts(ActiveBaseCurrency(), &r);
    return &r;
}

void TCostSheetForm::btnPrintClick() {
    // Blocks a second click while the report is being prepared and output. The guard enables the
    // button again on each exit, the "no records" return and exceptions included.
    btnPrint->setEnabled(false);
    struct Enable {
        QPushButton *b;
        ~Enable() { b->setEnabled(true); }
    } enable{btnPrint};
    Report *r = nullptr;
    {
        // The inner block ends the wait cursor before the message or the output appears.
        WaitCursor wait;
        r = PrepareReport();
    }
    if (!r) {
        ShowNoRecordsFound();
        return;
    }
    OutputReport(r, {.title = QStringLiteral("Cost Sheet")});
}

// ---- cost sheet summary

TCostSheetSummaryForm::TCostSheetSummaryForm(QWidget *parent) : TAcBaseRptDlgForm(parent) {
    setWindowTitle(QStringLiteral("Cost Sheet Summary"));
    cxpgRpts->tabBar()->hide();
    QGroupBox *box = nullptr;
    periods = addPeriodLookup(cxtbsGen, cxdeFrmDate, cxdeToDate, box);
    GenLayout->addWidget(box, 1, 0, 1, 3);
    auto *g = new QGridLayout;
    addDeptSalesman(cxtbsGen, g, lkpDept, lkpSalesman, cbAllDept, cbAllSalesman);
    lkpIncome = combo(cxtbsGen, "lkpIncome");
    lkpExpense = combo(cxtbsGen, "lkpExpense");
    cbAllInc = allBox(cxtbsGen, "cbAllInc", lkpIncome);
    cbAllExp = allBox(cxtbsGen, "cbAllExp", lkpExpense);
    addLabelled(g, 2, QStringLiteral("Income A/c"), lkpIncome, cbAllInc);
    addLabelled(g, 3, QStringLiteral("Expense A/c"), lkpExpense, cbAllExp);
    GenLayout->addLayout(g, 2, 0, 1, 3);
    GenLayout->setRowStretch(3, 1);
}

TCostSheetSummaryForm::~TCostSheetSummaryForm() {
    CloseReportPreviewTabs(&rptCostSheetSummary);
}

void TCostSheetSummaryForm::FormShow() {
    const QDate to = workingTo();
    cxdeToDate->setDate(to);
    // From the first of the month to the working date: if that is the 17th, the range runs from
    // the 1st to the 17th.
    cxdeFrmDate->setDate(QDate(to.year(), to.month(), 1));
    periods->load();
    // Both dates are set again after periods->load(), since the period lookup is tied to the same
    // two edits. This way the month to date is what the user sees first.
    cxdeToDate->setDate(to);
    cxdeFrmDate->setDate(QDate(to.year(), to.month(), 1));
    // Entry 1 of each list is chosen, but the "All" boxes start ticked, so chosen() gives no code
    // until the user unticks one.
    loadLookups({{lkpDept, ReadDepartments()},
                 {lkpSalesman, ReadSalesmen()},
                 {lkpIncome, ReadProfitLossAccounts(true)},
                 {lkpExpense, ReadProfitLossAccounts(false)}});
}

// Returns null when the summary has no rows, and does so before prepare(), so the report and any
// open preview stay untouched. The caller outputs only a non-null result.
Report *TCostSheetSummaryForm::PrepareReport() {
    JobSummaryChoice c;
    c.from = cxdeFrmDate->date();
    c.to = cxdeToDate->date();
    c.deptCode = chosen(cbAllDept, lkpDept);
    c.salesmanCode = chosen(cbAllSalesman, lkpSalesman);
    c.incomeAccount = chosen(cbAllInc, lkpIncome);
    c.expenseAccount = chosen(cbAllExp, lkpExpense);
    BuildCostSheetSummary(AcctDataConnection(), c, fdqCostSheetSummary);
    if (fdqCostSheetSummary.IsEmpty())
        return nullptr;
    prepare(rptCostSheetSummary, pipeline, QStringLiteral("rptCostSheetSummary"));
    // Prints the range just as the two date edits display it.
    SetReportText(QStringLiteral("lblFromTo"),
                  cxdeFrmDate->text() + QStringLiteral(" - ") + cxdeToDate->text(), &rptCostSheetSummary);
    return &rptCostSheetSummary;
}

void TCostSheetSummaryForm::cxbtnExecuteClick() {
    if (Report *r = PrepareReport())
        OutputReport(r, {.title = windowTitle()});
}

// ---- job summary

TJobSummaryForm::TJobSummaryForm(QWidget *parent) : TAcBaseRptDlgForm(parent) {
    setWindowTitle(QStringLiteral("Job Summary"));
    cxpgRpts->tabBar()->hide();
    QGroupBox *box = nullptr;
    periods = addPeriodLookup(cxtbsGen, cxdeFrmDate, cxdeToDate, box);
    GenLayout->addWidget(new QLabel(QStringLiteral("Job Date"), cxtbsGen), 1, 0);
    GenLayout->addWidget(box, 2, 0, 1, 3);
    auto *g = new QGridLayout;
    addDeptSalesman(cxtbsGen, g, lkpDept, lkpSalesman, cbAllDept, cbAllSalesman);
    GenLayout->addLayout(g, 3, 0, 1, 3);
    GenLayout->setRowStretch(4, 1);
}

TJobSummaryForm::~TJobSummaryForm() {
    CloseReportPreviewTabs(&rptJobSummary);
}

void TJobSummaryForm::FormShow() {
    // The periods are loaded first so that the year start and the working date, set next, are the
    // dates that remain.
    periods->load();
    cxdeFrmDate->setDate(yearStart());
    cxdeToDate->setDate(workingTo());
    loadLookups({{lkpDept, ReadDepartments()}, {lkpSalesman, ReadSalesmen()}});
}

// Returns the report even when the dataset has no rows, so cxbtnExecuteClick can pass the result
// on without a null test.
Report *TJobSummaryForm::PrepareReport() {
    JobSummaryChoice c;
    c.from = cxdeFrmDate->date();
    c.to = cxdeToDate->date();
    c.deptCode = chosen(cbAllDept, lkpDept);
    c.salesmanCode = chosen(cbAllSalesman, lkpSalesman);
    BuildJobSummary(AcctDataConnection(), c, fdqJobSummary);
    prepare(rptJobSummary, pipeline, QStringLiteral("rptJobSummary"));
    SetReportText(QStringLiteral("lblDateRange"),
                  cxdeFrmDate->text() + QStringLiteral(" - ") + cxdeToDate->text(), &rptJobSummary);
    return &rptJobSummary;
}

void TJobSummaryForm::cxbtnExecuteClick() {
    OutputReport(PrepareReport(), {.title = QStringLiteral("JOB SUMMARY")});
}

// ---- job ledger

TJobLedgerForm::TJobLedgerForm(QWidget *parent) : TAcBaseRptDlgForm(parent) {
    setWindowTitle(QStringLiteral("Job Ledger"));
    cxpgRpts->tabBar()->hide();
    cbTax = check(cxtbsGen, "cbTax", QStringLiteral("Include Tax"), false);
    cbProfit = check(cxtbsGen, "cbProfit", QStringLiteral("Show Profit"), false);
    // The tick in a group's title decides whether that group restricts the ledger. Qt disables the
    // contents of an unticked group, so its inputs cannot be changed while they do not count.
    const auto group = [this](const char *name, const QString &title) {
        auto *b = new QGroupBox(title, cxtbsGen);
        b->setObjectName(QLatin1String(name));
        b->setCheckable(true);
        b->setChecked(true);
        return b;
    };
    gbJob = group("gbJob", QStringLiteral("Job"));
    auto *jl = new QGridLayout(gbJob);
    cmbJobNoFrom = combo(gbJob, "cmbJobNoFrom");
    cmbJobNoTo = combo(gbJob, "cmbJobNoTo");
    addLabelled(jl, 0, QStringLiteral("From"), cmbJobNoFrom);
    addLabelled(jl, 1, QStringLiteral("To"), cmbJobNoTo);
    // Choosing a From job sets To to the same job, a range of one that the user can then widen.
    // Copying the index works only because fillJobs fills both combos from the same rows with the
    // same filter.
    connect(cmbJobNoFrom, &QComboBox::currentIndexChanged, this,
            [this](int i) { cmbJobNoTo->setCurrentIndex(i); });
    gbDept = group("gbDept", QStringLiteral("Department"));
    auto *dl = new QGridLayout(gbDept);
    lkpDept = combo(gbDept, "lkpDept");
    dl->addWidget(lkpDept, 0, 0);
    // Ticking narrows the job combos to the department shown; unticking brings all jobs back.
    connect(gbDept, &QGroupBox::toggled, this,
            [this](bool on) { RunHandler([this, on] { on ? FilterJobsByDept() : ClearJobFilter(); }); });
    connect(lkpDept, &QComboBox::currentIndexChanged, this,
            [this] { RunHandler([this] { FilterJobsByDept(); }); });
    gbDate = group("gbDate", QStringLiteral("Date"));
    auto *datel = new QHBoxLayout(gbDate);
    // The base dialog's date edits move into the Date group.
    datel->addWidget(new QLabel(QStringLiteral("From"), gbDate));
    // Adding the edits to this layout makes them children of gbDate, so unticking Date disables
    // them too.
    datel->addWidget(cxdeFrmDate);
    datel->addWidget(new QLabel(QStringLiteral("To"), gbDate));
    datel->addWidget(cxdeToDate);
    GenLayout->addWidget(cbTax, 1, 0);
    GenLayout->addWidget(gbJob, 2, 0, 1, 2);
    GenLayout->addWidget(gbDept, 3, 0, 1, 2);
    GenLayout->addWidget(gbDate, 4, 0, 1, 2);
    GenLayout->addWidget(cbProfit, 5, 0);
    GenLayout->setRowStretch(6, 1);
}

TJobLedgerForm::~TJobLedgerForm() {
    CloseReportPreviewTabs(&rptJobLedger);
}

void TJobLedgerForm::FormShow() {
    {
        // Without the block, filling the lookup could fire currentIndexChanged and run
        // FilterJobsByDept before jobs_ has been loaded below.
        const QSignalBlocker block(lkpDept);
        FillCodeCombo(lkpDept, ReadDepartments());
    }
    // Open and closed jobs are loaded once per show. Changing the department later only filters
    // this list in memory.
    jobs_ = LoadJobLookup(AcctDataConnection(), {QStringLiteral("O"), QStringLiteral("C")});
    fillJobs();
    cxdeFrmDate->setDate(yearStart());
    cxdeToDate->setDate(workingTo());
}

void TJobLedgerForm::fillJobs() {
    // Only From needs blocking, as its change handler would move To while the two lists are being
    // refilled.
    const QSignalBlocker block(cmbJobNoFrom);
    fillJobCombo(cmbJobNoFrom, jobs_, deptFilter_);
    fillJobCombo(cmbJobNoTo, jobs_, deptFilter_);
}

// Narrows both job combos and then selects the full range, From at the first job and To at the
// last: with five entries, indexes 1 and 4. Entry 0 is skipped, as in loadLookups. An empty
// department code lists all jobs.
void TJobLedgerForm::FilterJobsByDept() {
    deptFilter_ = ComboCode(lkpDept);
    fillJobs();
    if (cmbJobNoFrom->count() > 1) {
        // Keeps the From handler from first pulling To to index 1.
        const QSignalBlocker block(cmbJobNoFrom);
        cmbJobNoFrom->setCurrentIndex(1);
        cmbJobNoTo->setCurrentIndex(cmbJobNoTo->count() - 1);
    }
}

void TJobLedgerForm::ClearJobFilter() {
    deptFilter_.clear();
    fillJobs();
}

void TJobLedgerForm::FormClose() {
    fdqJobLedger.Close();
    // FormShow fills the combos with whatever deptFilter_ holds, so it is cleared here for the
    // next show to start with all jobs.
    ClearJobFilter();
}

// Fields of an unticked department or job group are left as JobLedgerChoice creates them. The
// dates are passed in either case, with byDate telling whether the Date group is ticked. The
// report is returned even if it has no rows.
Report *TJobLedgerForm::PrepareReport() {
    JobLedgerChoice c;
    c.includeTax = cbTax->isChecked();
    c.byDate = gbDate->isChecked();
    c.from = cxdeFrmDate->date();
    c.to = cxdeToDate->date();
    if (gbDept->isChecked())
        c.deptCode = ComboCode(lkpDept);
    if (gbJob->isChecked()) {
        c.fromJobNo = ComboCode(cmbJobNoFrom);
        c.toJobNo = ComboCode(cmbJobNoTo);
    }
    BuildJobLedger(AcctDataConnection(), c, fdqJobLedger);
    Report &r = rptJobLedger;
    prepare(r, pipeline, QStringLiteral("rptJobLedger"));
    // The range is blank when the Date group is unticked, since the dates in the edits were then
    // not chosen as a limit.
    SetReportText(QStringLiteral("FromTo"),
                  c.byDate ? c.from.toString(QtShortDateFormat()) + QStringLiteral(" - ") +
                                 c.to.toString(QtShortDateFormat())
                           : QString(),
                  &r);
    const bool profit = cbProfit->isChecked();
    SetReportText(QStringLiteral("lblHeading"),
                  profit ? QStringLiteral("JOB PROFIT REPORT") : QStringLiteral("JOB LEDGER"), &r);
    // The same layout serves both headings; the profit footers are shown only for the profit
    // report.
    for (const char *name : {"lblProfitFooter", "lblProfitValue", "lblProfitFooter1", "lblProfitValue1"})
        SetReportComponentVisible(QLatin1String(name), profit, &r);
    return &r;
}

void TJobLedgerForm::cxbtnExecuteClick() {
    Report *r = PrepareReport();
    OutputReport(r, {.title = QStringLiteral("Job Ledger"), .singlePage = true});
}

// ---- job list

TJobListPrnForm::TJobListPrnForm(QWidget *parent) : TAcBaseRptDlgForm(parent) {
    setWindowTitle(QStringLiteral("Job List"));
    cxpgRpts->tabBar()->hide();
    GenLayout->addWidget(new QLabel(QStringLiteral("Job Date"), cxtbsGen), 1, 0);
    QGroupBox *box = nullptr;
    // PrepareReport casts the checked id to JobListShow, so these captions must stay in the order
    // of that enum.
    rgShow = MakeRadioGroup(
        cxtbsGen, QStringLiteral("Show"),
        {QStringLiteral("Open Jobs"), QStringLiteral("Closed Jobs"), QStringLiteral("Both")}, 3, &box);
    GenLayout->addWidget(box, 2, 0, 1, 3);
    GenLayout->setRowStretch(3, 1);
}

TJobListPrnForm::~TJobListPrnForm() {
    CloseReportPreviewTabs(&JobListRpt);
}

void TJobListPrnForm::FormShow() {
    cxdeFrmDate->setDate(yearStart());
    cxdeToDate->setDate(workingTo());
}

Report *TJobListPrnForm::PrepareReport() {
    // Lasts until this method returns, so the cursor is back to normal before the caller shows a
    // message or the report.
    WaitCursor wait;
    const JobListShow show = JobListShow(rgShow->checkedId());
    // An invalid date on either side is replaced by today, both in the query and in the printed
    // range.
    const QDate from = cxdeFrmDate->date().isValid() ? cxdeFrmDate->date() : QDate::currentDate();
    const QDate to = cxdeToDate->date().isValid() ? cxdeToDate->date() : QDate::currentDate();
    BuildJobList(AcctDataConnection(), from, to, show, cdsJobList);
    // Tested before prepare(), so no layout is loaded for an empty list; cxbtnExecuteClick turns
    // the null into a message.
    if (cdsJobList.IsEmpty())
        return nullptr;
    prepare(JobListRpt, pipeline, QStringLiteral("JobListRpt"));
    SetReportText(QStringLiteral("lblRange"),
                  QStringLiteral("From   %1   to   %2")
                      .arg(from.toString(QtShortDateFormat()), to.toString(QtShortDateFormat())),
                  &JobListRpt);
    SetReportText(QStringLiteral("lblHeading"), JobListHeading(show), &JobListRpt);
    // The list's own address lines: the shared output fills only its standard header labels.
    const QStringList address = JobListAddressLines();
    // value() gives an empty string when the list has fewer lines, so a missing address line is
    // cleared and no index goes out of range.
    SetReportText(QStringLiteral("lblAddress1"), address.value(0), &JobListRpt);
    SetReportText(QStringLiteral("lblAddress2"), address.value(1), &JobListRpt);
    return &JobListRpt;
}

void TJobListPrnForm::cxbtnExecuteClick() {
    Report *r = PrepareReport();
    if (!r) {
        ShowNoRecordsFound();
        return;
    }
    OutputReport(r, {.title = QStringLiteral("JOB LIST")});
}
