/*
 * Runs the balance sheet screen and holds the combo and output helpers shared with other statement
 * screens. Showing the form loads the periods and schedules of the current year, picks defaults
 * and sets the as-on date. Choosing a period afterwards moves that date to the period's end; only
 * the date, not the period, goes into the run. The print button gathers the controls into options
 * and hands them to RunBalanceSheet with the form's own report and pipelines.
 */
#include "reports/finance/BalanceSheet.h"

#include "platform/ui/MessageDlg.h"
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

namespace {
enum { kScreen = 0, kPrinter = 1, kExcel = 2 };
}

bool FillScheduleCombo(QComboBox *combo, const QList<ScheduleRow> &rows) {
    const QSignalBlocker block(combo);
    combo->clear();
    for (const ScheduleRow &r : rows) combo->addItem(r.FINSCHDESC, r.FINSCHKEY);
    combo->setCurrentIndex(rows.isEmpty() ? -1 : 0);
    return !rows.isEmpty();
}

// Signals are blocked so that filling the combo doesn't reach the change handler and move the
// as-on date. With monthly periods from April 2024 to March 2025, 10 June 2024 looks for 1 June
// and picks June; May 2025 matches none and falls to March 2025, and February 2024 falls to April
// 2024. An empty list leaves the index at -1.
void FillPeriodCombo(QComboBox *combo, const QList<PeriodRow> &periods, const QDate &yearStart) {
    const QSignalBlocker block(combo);
    combo->clear();
    for (const PeriodRow &p : periods) combo->addItem(p.monthYear(), p.period);
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    int index = -1;
    for (int i = 0; i < periods.size(); ++i)
        if (periods[i].startDate == first)
            index = i;
    if (index < 0 && !periods.isEmpty())
        index = first >= yearStart ? int(periods.size()) - 1 : 0;
    combo->setCurrentIndex(index);
}

// An id that is neither Excel nor printer, including the -1 of a button group with nothing
// checked, counts as screen. OutputChoice falls back the same way, so caption and action agree.
QString OutputButtonCaption(int outputId) {
    return outputId == kExcel     ? QStringLiteral("Generate")
           : outputId == kPrinter ? QStringLiteral("Print")
                                  : QStringLiteral("Preview");
}

ReportChoice OutputChoice(int outputId) {
    return outputId == kExcel     ? ReportChoice::Excel
           : outputId == kPrinter ? ReportChoice::Printer
                                  : ReportChoice::Screen;
}

TBalanceSheetForm::TBalanceSheetForm(QWidget *parent)
    : TScreenBase(parent),
      plPLBS(QStringLiteral("plPLBS"), StatementLineFields()),
      plDetails(QStringLiteral("plDetails"), StatementAccountFields()) {
    setWindowTitle(QStringLiteral("Balance Sheet"));
    buildControls();
}

TBalanceSheetForm::~TBalanceSheetForm() {
    // This runs before the members are destroyed, so previews are closed while the report still
    // exists.
    CloseReportPreviewTabs(&rptBalanceSheet);
}

void TBalanceSheetForm::buildControls() {
    auto *grid = new QGridLayout(this);
    auto *dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("As on"), this));
    cxAsOnDate = MakeDateEdit(this);
    dates->addWidget(cxAsOnDate);
    cxLkpPeriod = new QComboBox(this);
    cxLkpPeriod->setObjectName(QStringLiteral("cxLkpPeriod"));
    cxLkpPeriod->setMaxVisibleItems(12);
    dates->addWidget(cxLkpPeriod);
    dates->addStretch();
    grid->addLayout(dates, 0, 0, 1, -1);
    cxCBFinSch = AddScheduleRow(this, grid, 1);
    const OutputControls out = AddOutputControls(this, grid, 2, QStringLiteral("&Close"));
    cxCbExpanded = out.expanded;
    cxCbSaveReport = out.save;
    cxrgbPrintOption = out.option;
    btnOpenReport = out.open;
    btnPrint = out.print;
    btnClose = out.close;
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(cxLkpPeriod, &QComboBox::currentIndexChanged, this,
            [this] { RunHandler([this] { cxLkpPeriodPropertiesChange(); }); });
}

void TBalanceSheetForm::FirstShow() {
    FormShow();
}

void TBalanceSheetForm::FormShow() {
    const FinYearContext year = ActiveFinYear();
    const StatementChoices choices = LoadStatementChoices(CurrentFinYrCode, QStringLiteral("B"), false);
    periodRows_ = choices.periods;
    FillPeriodCombo(cxLkpPeriod, periodRows_, year.startDate);
    if (!FillScheduleCombo(cxCBFinSch, choices.schedules)) {
        MessageDlg(BsNoScheduleMessage, mtInformation, mbOK);
        // Closing waits for the event loop, so the form isn't closed from inside its own show
        // handling.
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    // Inside the year: the end of the working date's month.
    const QDate working = WorkingDate;
    // A working date of 10 June gives 30 June. One past the year gives the year's last day, and
    // one before it gives the first day, not a month end.
    cxAsOnDate->setDate(working > year.endDate     ? year.endDate
                        : working < year.startDate ? year.startDate
                                                   : EndOfMonthDate(working));
}

void TBalanceSheetForm::cxLkpPeriodPropertiesChange() {
    const int i = cxLkpPeriod->currentIndex();
    if (i >= 0 && i < periodRows_.size())
        cxAsOnDate->setDate(periodRows_[i].endDate);
}

BalanceSheetOptions TBalanceSheetForm::options() const {
    BalanceSheetOptions o;
    // An empty combo has no item data, so the key becomes 0.
    o.finSchKey = cxCBFinSch->currentData().toInt();
    o.asOn = cxAsOnDate->date();
    o.inventoryPostsToAccounts = IVAccountsPosting;
    o.suppressDecimal = SuppressDecimal;
    o.output = OutputChoice(cxrgbPrintOption->checkedId());
    o.saveReport = cxCbSaveReport->isChecked();
    o.expanded = cxCbExpanded->isChecked();
    return o;
}

void TBalanceSheetForm::btnPrintClick() {
    // Disabled so that a second click can't start another run on the same report and pipelines
    // while this one is busy.
    btnPrint->setEnabled(false);
    lastOutputFile.clear();
    RunHandler([this] { RunBalanceSheet(rptBalanceSheet, plPLBS, plDetails, options(), &lastOutputFile); });
    btnPrint->setEnabled(true);
}
