/*
 * Gathers the choices for a profit and loss statement and passes them to RunProfitLoss. The
 * constructor only builds the controls; FormShow() later fills them from the session's financial
 * year, and must run before the period combo has any effect, because it creates periods_. From
 * then on the period combo and the "Upto" box write the two date edits. Nothing else is collected
 * along the way: options() reads every control at the moment of printing.
 */
#include "reports/finance/ProfitLoss.h"

#include "platform/ui/MessageDlg.h"
#include "reports/finance/BalanceSheet.h"
#include "reports/finance/FinScreenUtils.h"
#include "reports/finance/StatementParts.h"
#include "reports/finance/rules/FinSession.h"
#include "shell/ReportDelivery.h"
#include "shell/Session.h"
#include "shell/WinUtils.h"
#include "shell/core/SessionState.h"
#include "shell/core/TextUtils.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

TProfitLossForm::TProfitLossForm(QWidget *parent)
    : TScreenBase(parent),
      plPLBS(QStringLiteral("plPLBS"), StatementLineFields()),
      plDetails(QStringLiteral("plDetails"), StatementAccountFields()) {
    setWindowTitle(QStringLiteral("Profit & Loss Statement"));
    buildControls();
}

// The body runs before the members are destroyed, so report and both pipelines still exist while
// the preview tabs are closed.
TProfitLossForm::~TProfitLossForm() {
    CloseReportPreviewTabs(&report);
}

void TProfitLossForm::buildControls() {
    auto *grid = new QGridLayout(this);
    auto *dates = new QGridLayout;
    AddDateRange(this, dates, 0, 0, cxFromDate, cxToDate);
    cxLkpPeriod = new QComboBox(this);
    cxLkpPeriod->setObjectName(QStringLiteral("cxLkpPeriod"));
    cxLkpPeriod->setMaxVisibleItems(12);
    dates->addWidget(cxLkpPeriod, 0, 4);
    cxCbUpto = new QCheckBox(QStringLiteral("Upto"), this);
    cxCbUpto->setChecked(true);
    dates->addWidget(cxCbUpto, 0, 5);
    dates->setColumnStretch(6, 1);
    grid->addLayout(dates, 0, 0, 1, -1);
    cxCBFinSch = AddScheduleRow(this, grid, 1);
    // options() and cxRgDeptAllPropertiesChange() take id 1 to mean "Selected", so the order of
    // the two captions matters.
    cxRgDeptAll = MakeRadioGroup(this, QStringLiteral("Department"),
                                 {QStringLiteral("All"), QStringLiteral("Selected")}, 2, &deptBox);
    cxLkpDept = new QComboBox(deptBox);
    cxLkpDept->setObjectName(QStringLiteral("cxLkpDept"));
    cxLkpDept->setEnabled(false);
    if (auto *l = qobject_cast<QGridLayout *>(deptBox->layout()))
        l->addWidget(cxLkpDept, 1, 0, 1, 2);
    grid->addWidget(deptBox, 2, 0, 1, -1);
    QGroupBox *box = nullptr;
    // options() casts the checked id straight to PlType, so the captions must stay in the order of
    // its values. The doubled && shows as a single ampersand, since one alone would mark a
    // shortcut key.
    cxRgPLType = MakeRadioGroup(
        this, QStringLiteral("Show"),
        {QStringLiteral("only Selected Period"), QStringLiteral("for the Period && upto the Period"),
         QStringLiteral("with Budget"), QStringLiteral("with Budget (for the Period && upto the Period)"),
         QStringLiteral("Previous Year Comparison")},
        1, &box);
    grid->addWidget(box, 3, 0, 1, -1);
    const OutputControls out = AddOutputControls(this, grid, 4, QStringLiteral("Close"));
    cxCbExpanded = out.expanded;
    cxCbSaveReport = out.save;
    cxrgbPrintOption = out.option;
    btnOpenReport = out.open;
    btnPrint = out.print;
    btnClose = out.close;
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(cxRgDeptAll, &QButtonGroup::idClicked, this, [this] { cxRgDeptAllPropertiesChange(); });
    // Also fires when code changes the index, for example while the combo is being filled.
    connect(cxLkpPeriod, &QComboBox::currentIndexChanged, this,
            [this] { RunHandler([this] { cxLkpPeriodPropertiesChange(); }); });
    connect(cxCbUpto, &QCheckBox::clicked, this,
            [this] { RunHandler([this] { cxLkpPeriodPropertiesChange(); }); });
    // Fires on Enter or loss of focus, not on setDate(), so dates set from a period are not
    // checked until printing.
    connect(cxFromDate, &QDateEdit::editingFinished, this,
            [this] { RunHandler([this] { cxFromDatePropertiesValidate(); }); });
}

void TProfitLossForm::FirstShow() {
    FormShow();
}

void TProfitLossForm::FormShow() {
    const FinYearContext year = ActiveFinYear();
    const StatementChoices choices = LoadStatementChoices(CurrentFinYrCode, QStringLiteral("P"), true);
    periodRows_ = choices.periods;
    FillCodeCombo(cxLkpDept, choices.departments);
    cxLkpDept->setCurrentIndex(-1);
    deptBox->setVisible(JobAllocationEnabled);
    // Created before the period combo is filled: a change of index during filling runs
    // cxLkpPeriodPropertiesChange(), which needs it.
    periods_ = std::make_unique<PeriodSelector>(periodRows_, PeriodSelector::YearStart::Session,
                                                year.startDate, year.endDate, WorkingDate);
    FillPeriodCombo(cxLkpPeriod, periodRows_, year.startDate);
    if (!FillScheduleCombo(cxCBFinSch, choices.schedules)) {
        MessageDlg(PlNoScheduleMessage, mtInformation, mbOK);
        // The close waits for the event loop, so that the form finishes showing first.
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    const QDate from = year.startDate;
    QDate to = StatementEndDate(WorkingDate, year.startDate, year.endDate);
    // Keeps the range from running backwards: if the end came out as 31 March 2024 for a year
    // starting 1 April 2024, both dates become 1 April.
    if (from > to)
        to = from;
    // Set last, so these dates replace any that filling the period combo put there.
    cxFromDate->setDate(from);
    cxToDate->setDate(to);
}

void TProfitLossForm::cxLkpPeriodPropertiesChange() {
    if (!periods_ || cxLkpPeriod->currentIndex() < 0)
        return;
    periods_->upto = cxCbUpto->isChecked();
    periods_->applyPeriod(cxLkpPeriod->currentData().toInt());
    cxFromDate->setDate(periods_->fromDate);
    cxToDate->setDate(periods_->toDate);
}

// Returns false after moving a date before the year back to its first day. With a year from 1
// April 2024, 31 March is replaced and refused, while 1 April passes.
bool TProfitLossForm::cxFromDatePropertiesValidate() {
    const FinYearContext year = ActiveFinYear();
    if (!cxFromDate->date().isValid() || cxFromDate->date() >= year.startDate)
        return true;
    MessageDlg(PlFromDateMessage, mtWarning, mbOK);
    cxFromDate->setDate(year.startDate);
    return false;
}

// Index 0 counts as no choice, like -1, so switching to "Selected" moves on to entry 1 if there is
// one. Switching back to "All" only disables the combo and keeps its entry.
void TProfitLossForm::cxRgDeptAllPropertiesChange() {
    const bool selected = cxRgDeptAll->checkedId() == 1;
    cxLkpDept->setEnabled(selected);
    if (selected && cxLkpDept->currentIndex() <= 0 && cxLkpDept->count() > 1)
        cxLkpDept->setCurrentIndex(1);
}

ProfitLossOptions TProfitLossForm::options() const {
    ProfitLossOptions o;
    o.finSchKey = cxCBFinSch->currentData().toInt();
    o.fromDate = cxFromDate->date();
    o.toDate = cxToDate->date();
    // checkedId() is -1 when no button is checked; that becomes 0, the first type.
    o.type = PlType(std::max(0, cxRgPLType->checkedId()));
    // Otherwise the department fields keep their defaults, whatever the combo still holds.
    if (JobAllocationEnabled && cxRgDeptAll->checkedId() == 1) {
        o.deptCode = ComboCode(cxLkpDept);
        o.deptText = cxLkpDept->currentText();
    }
    o.inventoryPostsToAccounts = IVAccountsPosting;
    o.output = OutputChoice(cxrgbPrintOption->checkedId());
    o.saveReport = cxCbSaveReport->isChecked();
    o.expanded = cxCbExpanded->isChecked();
    return o;
}

// The button stays disabled during the run, so a second click cannot start another. The from date
// is checked again here, and if it had to be corrected nothing is built: the user sees the new
// date and prints again.
void TProfitLossForm::btnPrintClick() {
    btnPrint->setEnabled(false);
    lastOutputFile.clear();
    RunHandler([this] {
        if (cxFromDatePropertiesValidate())
            RunProfitLoss(report, plPLBS, plDetails, options(), &lastOutputFile);
    });
    btnPrint->setEnabled(true);
}
