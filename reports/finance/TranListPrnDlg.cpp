/*
 * Collects the choices for a voucher list, reads the matching vouchers and prints them as a
 * summary or a detail report. The constructor builds the controls, FormCreate fills them from the
 * current year and account group, and options() turns their state into one value.
 * cxbtnExecuteClick checks that value, reads the list into lastResult, refills the three
 * pipelines, then loads and adjusts one of the two report layouts before output. The pipelines and
 * reports are members shared between runs, so rows are cleared before new ones are added.
 */
#include "reports/finance/TranListPrnDlg.h"

#include "platform/ui/MessageDlg.h"
#include "platform/ui/WaitWindow.h"
#include "reports/finance/BalanceSheet.h"
#include "reports/finance/FinRptDataModule.h"
#include "reports/finance/FinScreenUtils.h"
#include "reports/finance/rules/FinSession.h"
#include "shell/ReportDelivery.h"
#include "shell/Session.h"
#include "shell/core/DataChain.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/SessionState.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

// Each pipeline gets its field list here, and rows added later must carry their values in that
// same order. The two voucher pipelines share one list, so TranListValues serves both.
TTranListPrnDlgForm::TTranListPrnDlgForm(QWidget *parent)
    : TAcBaseRptDlgForm(parent),
      plTransListVI(QStringLiteral("plTransListVI"), TranListFields()),
      plTransDetailsL(QStringLiteral("plTransDetailsL"), TranListFields()),
      plAcTransSumm(QStringLiteral("plAcTransSumm"), TranListSummaryFields()) {
    setWindowTitle(QStringLiteral("Transaction List"));
    cxdeFrmDate->hide();
    cxdeToDate->hide();
    // Hides the labels inherited on this page along with the two inherited date edits. It has to
    // run before the labels of this class are created, since findChildren would otherwise find and
    // hide the From and To labels added below.
    for (QLabel *l : cxtbsGen->findChildren<QLabel *>()) l->hide();
    cxpgRpts->tabBar()->hide();
    QWidget *p = cxtbsGen;
    cxgrdTransListDBTableView = new QListWidget(p);
    cxgrdTransListDBTableView->setObjectName(QStringLiteral("cxgrdTransListDBTableView"));
    GenLayout->addWidget(cxgrdTransListDBTableView, 1, 0, 6, 1);
    cxrgVch = MakeRadioGroup(p, QStringLiteral("By"),
                             {QStringLiteral("Voucher Date"), QStringLiteral("Voucher No")}, 2);
    // No box pointer was requested for this group, so its frame is reached through the parent of
    // the first button. The later groups return theirs through box, which each call overwrites, so
    // each frame is placed before the next call.
    GenLayout->addWidget(cxrgVch->buttons().first()->parentWidget(), 1, 1);
    cxgrpVchDate = new QGroupBox(p);
    auto *dl = new QGridLayout(cxgrpVchDate);
    // AddDateRange fills in the two date edit pointers, which PeriodChoice then takes, so this
    // order must stay. The four pointers copied afterwards refer to controls owned by the period
    // choice and give the form direct access to them.
    AddDateRange(cxgrpVchDate, dl, 0, 0, cxdeTfrmDate, cxdeTToDate);
    periods_ = new PeriodChoice(cxgrpVchDate, dl, 1, cxdeTfrmDate, cxdeTToDate, false);
    cxCbUpto = periods_->upto;
    cxCbFor = periods_->forBox;
    cxcbToday = periods_->today;
    cxLkpPeriod = periods_->period;
    GenLayout->addWidget(cxgrpVchDate, 2, 1);
    cxgrpVchNo = new QGroupBox(p);
    auto *nl = new QGridLayout(cxgrpVchNo);
    nl->addWidget(new QLabel(QStringLiteral("From"), cxgrpVchNo), 0, 0);
    cxcalcTfrmVch = new QSpinBox(cxgrpVchNo);
    nl->addWidget(cxcalcTfrmVch, 0, 1);
    nl->addWidget(new QLabel(QStringLiteral("To"), cxgrpVchNo), 0, 2);
    cxcalcTToVch = new QSpinBox(cxgrpVchNo);
    nl->addWidget(cxcalcTToVch, 0, 3);
    for (QSpinBox *s : {cxcalcTfrmVch, cxcalcTToVch}) {
        // A spin box stops at 99 by default, so the range is widened to let longer voucher numbers
        // be entered. The top value still fits an int.
        s->setRange(0, 999999999);
        s->setButtonSymbols(QAbstractSpinBox::NoButtons);
    }
    // The date and number boxes sit in neighbouring rows and only one is meant to show. The form
    // starts with the dates, and the handler on cxrgVch swaps the two.
    cxgrpVchNo->hide();
    GenLayout->addWidget(cxgrpVchNo, 3, 1);
    QGroupBox *box = nullptr;
    cxrgRptType = MakeRadioGroup(p, QStringLiteral("Report Type"),
                                 {QStringLiteral("Summary"), QStringLiteral("Detail")}, 2, &box);
    GenLayout->addWidget(box, 4, 1);
    cxrgSortBy = MakeRadioGroup(p, QStringLiteral("Sort By"),
                                {QStringLiteral("Voucher No"), QStringLiteral("Voucher Date"),
                                 QStringLiteral("A/c Code"), QStringLiteral("A/c Name")},
                                2, &box);
    GenLayout->addWidget(box, 5, 1);
    cxRgVerified = MakeRadioGroup(
        p, QStringLiteral("Show"),
        {QStringLiteral("Verified Vouchers"), QStringLiteral("Un-Verified Vouchers"),
         QStringLiteral("Printed"), QStringLiteral("Not Printed"), QStringLiteral("All Vouchers")},
        2, &box);
    // Button ids follow the caption order from 0, so 4 is "All Vouchers". The list therefore
    // starts without a verified or printed filter.
    cxRgVerified->button(4)->setChecked(true);
    GenLayout->addWidget(box, 6, 1);
    auto *opts = new QGridLayout;
    cxcbShowCanc = new QCheckBox(QStringLiteral("Show Cancelled Transactions"), p);
    cxcbDetAcSummary = new QCheckBox(QStringLiteral("Show Summary"), p);
    cxCbSalesman = new QCheckBox(QStringLiteral("Salesman"), p);
    cxCBDept = new QCheckBox(QStringLiteral("Department"), p);
    cxCBAccount = new QCheckBox(QStringLiteral("Account"), p);
    cxCBStretch = new QCheckBox(QStringLiteral("Stretch if column width does not fit"), p);
    cxCBStretch->setChecked(true);
    cbRefNo = new QCheckBox(QStringLiteral("Show Ref# as Voucher No"), p);
    cxLkpCbSman = new QComboBox(p);
    cxLkpDept = new QComboBox(p);
    cxLkpAccount = new QComboBox(p);
    cxLkpAccount->setMaxVisibleItems(15);
    opts->addWidget(cxcbShowCanc, 0, 0, 1, 2);
    opts->addWidget(cxcbDetAcSummary, 1, 0, 1, 2);
    opts->addWidget(cxCbSalesman, 2, 0);
    opts->addWidget(cxLkpCbSman, 2, 1);
    opts->addWidget(cxCBDept, 3, 0);
    opts->addWidget(cxLkpDept, 3, 1);
    opts->addWidget(cxCBAccount, 4, 0);
    opts->addWidget(cxLkpAccount, 4, 1);
    opts->addWidget(cxCBStretch, 5, 0, 1, 2);
    opts->addWidget(cbRefNo, 6, 0, 1, 2);
    GenLayout->addLayout(opts, 1, 2, 6, 1);
    // The filter combos start disabled to match their unticked boxes. The toggled connections
    // below keep the two in step, including when a box is changed from code.
    for (QComboBox *c : {cxLkpCbSman, cxLkpDept, cxLkpAccount}) c->setEnabled(false);

    // idClicked reports user clicks only. Code that checks a button itself must also set the
    // visibility of the two boxes.
    connect(cxrgVch, &QButtonGroup::idClicked, this, [this](int id) {
        cxgrpVchDate->setVisible(id == 0);
        cxgrpVchNo->setVisible(id == 1);
    });
    // Showing the reference as voucher number applies to the summary alone. Hiding the box keeps
    // its tick, so cxbtnExecuteClick tests the report type as well.
    connect(cxrgRptType, &QButtonGroup::idClicked, this, [this](int id) { cbRefNo->setVisible(id == 0); });
    connect(cxCbSalesman, &QCheckBox::toggled, cxLkpCbSman, &QWidget::setEnabled);
    connect(cxCBDept, &QCheckBox::toggled, cxLkpDept, &QWidget::setEnabled);
    connect(cxCBAccount, &QCheckBox::toggled, cxLkpAccount, &QWidget::setEnabled);
}

// The reports are members of this form, so preview tabs that show them are closed before the
// members are destroyed.
TTranListPrnDlgForm::~TTranListPrnDlgForm() {
    CloseReportPreviewTabs(&TransSummReport);
    CloseReportPreviewTabs(&TransDetReport);
}

// Both dates start at the working date held within the financial year, so the first range is a
// single day. The list rows are added in the order of kinds, because options() uses the row number
// as an index into it. With no kinds the execute button stays disabled.
void TTranListPrnDlgForm::FormCreate() {
    const FinYearContext year = ActiveFinYear();
    const QDate to = ClampedWorkingDate(WorkingDate, year.startDate, year.endDate);
    cxdeTToDate->setDate(to);
    cxdeTfrmDate->setDate(to);
    const TranListChoices choices = ReadTranListChoices(ActiveAcGroupId());
    kinds = choices.kinds;
    for (const TransactionKind &k : kinds)
        new QListWidgetItem(k.TRAN_ABBREV + QStringLiteral("  ") + k.TRAN_NAME_AC, cxgrdTransListDBTableView);
    if (!kinds.isEmpty())
        cxgrdTransListDBTableView->setCurrentRow(0);
    cxbtnExecute->setEnabled(!kinds.isEmpty());
    FillCodeCombo(cxLkpCbSman, choices.salesmen);
    // Preselects the second entry when there is one. It does not filter until the Salesman box is
    // ticked.
    if (cxLkpCbSman->count() > 1)
        cxLkpCbSman->setCurrentIndex(1);
    FillCodeCombo(cxLkpDept, choices.depts);
    FillCodeCombo(cxLkpAccount, choices.accounts);
}

void TTranListPrnDlgForm::FormShow() {
    periods_->load();
}

void TTranListPrnDlgForm::FormClose() {
    for (MemoryPipeline *p : {&plTransListVI, &plTransDetailsL, &plAcTransSumm}) p->clear();
}

// Copies both the date range and the number range, and byVoucherNo tells which one applies. If no
// list row is selected, o.kind keeps its default value and is left for CheckTranListSelection to
// judge.
TranListOptions TTranListPrnDlgForm::options() const {
    TranListOptions o;
    const int row = cxgrdTransListDBTableView->currentRow();
    if (row >= 0 && row < kinds.size())
        o.kind = kinds[row];
    o.finYrCode = ActiveFinYear().finYrCode;
    o.byVoucherNo = cxrgVch->checkedId() == 1;
    o.fromDate = cxdeTfrmDate->date();
    o.toDate = cxdeTToDate->date();
    o.fromNo = cxcalcTfrmVch->value();
    o.toNo = cxcalcTToVch->value();
    o.detail = cxrgRptType->checkedId() == 1;
    // checkedId() is -1 when nothing is checked, and std::max turns that into 0, the first choice.
    // The casts rely on the enum values following the caption order.
    o.sortBy = TranListSort(std::max(0, cxrgSortBy->checkedId()));
    o.showCancelled = cxcbShowCanc->isChecked();
    o.show = TranListShow(std::max(0, cxRgVerified->checkedId()));
    o.accountSummary = cxcbDetAcSummary->isChecked();
    // A filter counts only when its box is ticked and the combo yields a code. Ticking Salesman on
    // an entry with an empty code leaves both salesman fields unset, and the other two filters
    // work alike.
    if (cxCbSalesman->isChecked() && !ComboCode(cxLkpCbSman).isEmpty()) {
        o.salesmanCode = ComboCode(cxLkpCbSman);
        o.salesmanName = cxLkpCbSman->currentText();
    }
    if (cxCBDept->isChecked() && !ComboCode(cxLkpDept).isEmpty()) {
        o.deptCode = ComboCode(cxLkpDept);
        o.deptName = cxLkpDept->currentText();
    }
    if (cxCBAccount->isChecked() && !ComboCode(cxLkpAccount).isEmpty()) {
        o.acCode = ComboCode(cxLkpAccount);
        o.acName = cxLkpAccount->currentText();
    }
    o.stretch = cxCBStretch->isChecked();
    o.refAsVoucherNo = cbRefNo->isChecked();
    return o;
}

// A refused selection or an empty result ends the run before the pipelines and reports are
// touched. The inner block limits the wait cursor to the read, so it is gone before a message box
// opens.
void TTranListPrnDlgForm::cxbtnExecuteClick() {
    RunDisabled(cxbtnExecute, [this] {
        const TranListOptions o = options();
        const QString refusal = CheckTranListSelection(o);
        if (!refusal.isEmpty()) {
            MessageDlg(refusal, mtInformation, mbOK);
            return;
        }
        {
            WaitCursor wait;
            lastResult = ReadTranList(o);
        }
        if (lastResult.rows.isEmpty()) {
            MessageDlg(TranListNoRecordsMessage, mtInformation, mbOK);
            return;
        }
        for (MemoryPipeline *p : {&plTransListVI, &plTransDetailsL, &plAcTransSumm}) p->clear();
        for (const TranListRow &r : lastResult.rows) {
            QVariantList v = TranListValues(r);
            // Swaps the values under the last two fields, so a row ending in "17", "R5" is added
            // ending in "R5", "17". The layout keeps its field names and shows the other value.
            // This depends on those two staying last in TranListFields.
            if (!o.detail && o.refAsVoucherNo)
                std::swap(v[v.size() - 2], v[v.size() - 1]);
            plTransListVI.addRow(v);
        }
        for (const TranListRow &r : lastResult.lines) plTransDetailsL.addRow(TranListValues(r));
        // The last value is the net of debit and credit, subtracted before the conversion to
        // double. With 150.25 debit and 100.00 credit it is 50.25, and a larger credit gives a
        // negative figure.
        for (const TranListSummaryRow &s : lastResult.summary)
            plAcTransSumm.addRow({s.ac_code, s.ac_name, s.dr_cr, s.amount.toDouble(), s.dramt.toDouble(),
                                  s.cramt.toDouble(), (s.dramt - s.cramt).toDouble()});
        Report &report = o.detail ? TransDetReport : TransSummReport;
        for (ReportPipeline *p :
             std::initializer_list<ReportPipeline *>{&plTransListVI, &plTransDetailsL, &plAcTransSumm})
            report.bindPipeline(p);
        // The layout is loaded before the texts, visibility and stretch are set, since those steps
        // look up its components by name. Setting them first would leave them to be replaced by
        // the loaded layout.
        LoadCarriedLayout(report,
                          o.detail ? QStringLiteral("TransDetReport") : QStringLiteral("TransSummReport"));
        SetReportText(o.detail ? QStringLiteral("pplblTransListH1") : QStringLiteral("pplblTransListH2"),
                      lastResult.caption, &report);
        SetReportComponentVisible(
            o.detail ? QStringLiteral("pplblTrDetTotal") : QStringLiteral("pplblTrSummTotal"),
            lastResult.totalsShown, &report);
        // This net figure is addressed for the detail report only, and it follows the same
        // totalsShown flag as the total label.
        if (o.detail)
            SetReportComponentVisible(QStringLiteral("ppdbcalcNetDrCr1"), lastResult.totalsShown, &report);
        SetReportComponentVisible(
            o.detail ? QStringLiteral("TransSummSubRpt") : QStringLiteral("TransSummSubRptA"),
            o.accountSummary, &report);
        // Narration and account name are the two components that may grow in height. With the
        // option off they are set back explicitly, so a choice from an earlier run does not
        // remain.
        report.forEachComponent([&o](ReportComponent &c) {
            if (c.name == QLatin1String("ppNarration") || c.name == QLatin1String("ppAcname"))
                c.stretch = o.stretch;
        });
        FormatReportQuantities(ActiveBaseCurrency(), false, &report);
        OutputReport(&report, {.title = lastResult.title, .singlePage = true});
    });
}
