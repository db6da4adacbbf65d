/*
 * Gathers the range, type, columns and output target of a trial balance and hands them to
 * RunTrialBalance, which does the reading and the output. FormShow loads the periods and sets the
 * first range, and from then on the period combo and the Upto box rewrite the two dates through
 * periods_. The date edits hold the range that is used: options() reads them and not the selected
 * period. The form keeps the report, its pipeline and the last output file between runs.
 */
#include "reports/finance/TrialBalance.h"

#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiErrors.h"
#include "reports/finance/FinScreenUtils.h"
#include "reports/finance/rules/FinSession.h"
#include "shell/ReportDelivery.h"
#include "shell/Session.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

namespace {
// These ids match the order of the captions in the "Output Report to" group, so both must change
// together.
enum { kScreen = 0, kPrinter = 1, kExcel = 2 };
}

TTrialBalanceForm::TTrialBalanceForm(QWidget *parent)
    : TScreenBase(parent), tbPipeline(QStringLiteral("tbPipeline"), TrialBalancePipelineFields()) {
    setWindowTitle(QStringLiteral("Trial Balance"));
    buildControls();
}

// The preview tabs use tbReport, which is destroyed with the form, so they are closed first.
TTrialBalanceForm::~TTrialBalanceForm() {
    CloseReportPreviewTabs(&tbReport);
}

void TTrialBalanceForm::buildControls() {
    auto *grid = new QGridLayout(this);
    auto *dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("From"), this));
    cxFromDate = new QDateEdit(this);
    dates->addWidget(cxFromDate);
    dates->addWidget(new QLabel(QStringLiteral("To"), this));
    cxToDate = new QDateEdit(this);
    dates->addWidget(cxToDate);
    for (QDateEdit *d : {cxFromDate, cxToDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QtShortDateFormat());
    }
    cxLkpPeriod = new QComboBox(this);
    cxLkpPeriod->setObjectName(QStringLiteral("cxLkpPeriod"));
    cxLkpPeriod->setMaxVisibleItems(12);
    dates->addWidget(cxLkpPeriod);
    cxCbUpto = new QCheckBox(QStringLiteral("Upto"), this);
    cxCbUpto->setChecked(true);
    dates->addWidget(cxCbUpto);
    dates->addStretch();
    grid->addLayout(dates, 0, 0, 1, 2);
    QGroupBox *box = nullptr;
    // box is overwritten by each MakeRadioGroup call that receives it, so each frame goes into the
    // grid before the next group is made.
    TBOption = MakeRadioGroup(this, QStringLiteral("Type"),
                              {QStringLiteral("Detailed"), QStringLiteral("Summary")}, 2, &box);
    grid->addWidget(box, 1, 0);
    RgTbColumns =
        MakeRadioGroup(this, QStringLiteral("Show"),
                       {QStringLiteral("All Columns"), QStringLiteral("Opening Balance Column"),
                        QStringLiteral("Current Period Column"), QStringLiteral("Closing Balance Column")},
                       2, &box);
    grid->addWidget(box, 1, 1);
    cxcbSupressZero = new QCheckBox(QStringLiteral("Suppress Zero Accounts"), this);
    cxcbSupressZero->setChecked(true);
    grid->addWidget(cxcbSupressZero, 2, 0);
    // The doubled ampersand shows as a single one. A lone ampersand would be taken as a shortcut
    // marker.
    RecPayOptn = new QCheckBox(QStringLiteral("Suppress Receivables && Payables"), this);
    grid->addWidget(RecPayOptn, 2, 1);
    cxrgbPrintOption = MakeRadioGroup(
        this, QStringLiteral("Output Report to"),
        {QStringLiteral("Screen"), QStringLiteral("Printer"), QStringLiteral("Excel")}, 3, &box);
    grid->addWidget(box, 3, 0);
    cxCbSaveReport = new QCheckBox(QStringLiteral("Save Report"), this);
    cxCbSaveReport->setToolTip(QStringLiteral("Save Report in PDF Format"));
    grid->addWidget(cxCbSaveReport, 3, 1);
    auto *buttons = new QHBoxLayout;
    btnOpenReport = new QPushButton(QStringLiteral("Open Saved Report"), this);
    btnPrint = new QPushButton(QStringLiteral("Preview"), this);
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    buttons->addWidget(btnOpenReport);
    buttons->addStretch();
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnClose);
    grid->addLayout(buttons, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);

    // btnPrintClick is connected directly because it calls RunHandler itself, between disabling
    // and enabling the button. The other slots are wrapped here.
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { RunHandler([this] { btnCloseClick(); }); });
    connect(btnOpenReport, &QPushButton::clicked, this,
            [this] { RunHandler([this] { btnOpenReportClick(); }); });
    connect(TBOption, &QButtonGroup::idClicked, this, [this] { RunHandler([this] { TBOptionClick(); }); });
    connect(cxrgbPrintOption, &QButtonGroup::idClicked, this,
            [this] { RunHandler([this] { cxrgbPrintOptionClick(); }); });
    connect(cxLkpPeriod, &QComboBox::currentIndexChanged, this,
            [this] { RunHandler([this] { cxLkpPeriodPropertiesChange(); }); });
    // clicked fires for the user only, so ticking Upto from code does not recalculate the dates.
    connect(cxCbUpto, &QCheckBox::clicked, this, [this] { RunHandler([this] { cxCbUptoClick(); }); });
    connect(cxFromDate, &QDateEdit::editingFinished, this,
            [this] { RunHandler([this] { cxFromDatePropertiesValidate(); }); });
}

void TTrialBalanceForm::FirstShow() {
    FormShow();
}

// The rows are released through FormClose and the event is then accepted, so closing is not
// refused here.
void TTrialBalanceForm::closeEvent(QCloseEvent *event) {
    RunHandler([this] { FormClose(); });
    event->accept();
}

// Periods are read and the selector is built before the combo is filled, as the change handler
// depends on periods_. The dates are set at the end, so the first range starts at the year start
// whatever period the combo shows.
void TTrialBalanceForm::FormShow() {
    const FinYearContext year = ActiveFinYear();
    periodRows_ = ReadPeriods(CurrentFinYrCode);
    periods_ = std::make_unique<PeriodSelector>(periodRows_, PeriodSelector::YearStart::Session,
                                                year.startDate, year.endDate, WorkingDate);
    {
        // Without the blocker, adding the first item and setting the index would run
        // cxLkpPeriodPropertiesChange and apply a period while the list is still being filled.
        const QSignalBlocker block(cxLkpPeriod);
        cxLkpPeriod->clear();
        for (const PeriodRow &p : periodRows_) cxLkpPeriod->addItem(p.monthYear(), p.period);
        // The period of the working date's month; else the last period when that month is on or after
        // the year start, the first otherwise.
        const QDate first(WorkingDate.year(), WorkingDate.month(), 1);
        // With a year starting 1 April 2024 and 12 periods, a working date of 15 May 2025 matches
        // no row and gives index 11, while 10 March 2024 gives 0. If there are no periods the
        // index stays -1 and nothing is selected.
        int index = -1;
        for (int i = 0; i < periodRows_.size(); ++i)
            if (periodRows_[i].startDate == first)
                index = i;
        if (index < 0 && !periodRows_.isEmpty())
            index = first >= year.startDate ? int(periodRows_.size()) - 1 : 0;
        cxLkpPeriod->setCurrentIndex(index);
    }
    cxFromDate->setDate(year.startDate);
    // the end of the period shown, as the profit and loss and the balance sheet end
    cxToDate->setDate(StatementEndDate(WorkingDate, year.startDate, year.endDate));
}

void TTrialBalanceForm::FormClose() {
    tbPipeline.clear();
}

// Does nothing until FormShow has built the selector, or while no period is selected. The Upto
// state is handed over before applyPeriod, and the resulting dates are then copied to the edits,
// replacing any typed by the user.
void TTrialBalanceForm::cxLkpPeriodPropertiesChange() {
    if (!periods_ || cxLkpPeriod->currentIndex() < 0)
        return;
    periods_->upto = cxCbUpto->isChecked();
    periods_->applyPeriod(cxLkpPeriod->currentData().toInt());
    cxFromDate->setDate(periods_->fromDate);
    cxToDate->setDate(periods_->toDate);
}

void TTrialBalanceForm::cxCbUptoClick() {
    cxLkpPeriodPropertiesChange();
}

// Runs when editing of the From date ends. A date that TrialBalanceFromDateValid rejects is
// replaced by the year start and false is returned, though the connection ignores the result. The
// To date is not looked at here.
bool TTrialBalanceForm::cxFromDatePropertiesValidate() {
    const FinYearContext year = ActiveFinYear();
    if (TrialBalanceFromDateValid(year, cxFromDate->date()))
        return true;
    cxFromDate->setDate(year.startDate);
    return false;
}

// Suppressing receivables and payables is offered for the detailed type only. A click on either
// type clears that tick and sets zero suppression again, so choices made before the click are
// lost.
void TTrialBalanceForm::TBOptionClick() {
    RecPayOptn->setChecked(false);
    RecPayOptn->setEnabled(TBOption->checkedId() == 0);
    cxcbSupressZero->setChecked(true);
}

void TTrialBalanceForm::cxrgbPrintOptionClick() {
    const int id = cxrgbPrintOption->checkedId();
    btnPrint->setText(id == kExcel     ? QStringLiteral("Generate")
                      : id == kPrinter ? QStringLiteral("Print")
                                       : QStringLiteral("Preview"));
}

TrialBalanceOptions TTrialBalanceForm::options() const {
    TrialBalanceOptions o;
    o.fromDate = cxFromDate->date();
    o.toDate = cxToDate->date();
    o.type = TBOption->checkedId() == 1 ? TbType::Summary : TbType::Detailed;
    // The cast needs the values of TbColumns to follow the caption order of the "Show" group, from
    // "All Columns" at 0.
    o.columns = TbColumns(RgTbColumns->checkedId());
    o.suppressZero = cxcbSupressZero->isChecked();
    o.suppressRecPay = RecPayOptn->isChecked();
    // This value comes from a global setting and not from a control on the form.
    o.inventoryPostsToAccounts = IVAccountsPosting;
    const int id = cxrgbPrintOption->checkedId();
    // Any id other than Excel or Printer falls back to the screen, including -1 for no selection.
    // The button caption is chosen by the same rule.
    o.output = id == kExcel     ? ReportChoice::Excel
               : id == kPrinter ? ReportChoice::Printer
                                : ReportChoice::Screen;
    o.saveReport = cxCbSaveReport->isChecked();
    return o;
}

// The file name is cleared first, so a path from an earlier run cannot be taken for the result of
// this one. The options are read inside the handler, at the moment of the run.
void TTrialBalanceForm::btnPrintClick() {
    btnPrint->setEnabled(false);
    lastOutputFile.clear();
    RunHandler([this] { RunTrialBalance(tbReport, tbPipeline, options(), &lastOutputFile); });
    btnPrint->setEnabled(true);
}

void TTrialBalanceForm::btnCloseClick() {
    close();
}

void TTrialBalanceForm::btnOpenReportClick() {
    OpenSavedReport(this);
}
