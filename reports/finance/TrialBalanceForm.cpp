/*
 * Builds the trial-balance screen and turns its state into one report run. The constructor lays
 * out the controls, then FormShow loads the year's periods and sets the first dates. After that
 * the signals drive it: a change of period or of the Upto tick recomputes both dates through the
 * PeriodSelector, and a click on Type or Output adjusts the dependent controls. btnPrintClick
 * snapshots everything through options() and passes it to RunTrialBalance. Button ids are
 * positions in the label lists, so the order of those labels is part of the logic.
 */
#include "reports/finance/TrialBalanceForm.h"

#include "platform/ui/MessageDlg.h"
#include "reports/finance/FinRptDataModule.h"
#include "reports/finance/TrialBalance.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {
// Gives each button its index in items as its id, which is what checkedId() returns to the
// handlers and to options(). Reordering a list therefore changes what a choice means. The list
// must not be empty, because button 0 is ticked without a check.
QButtonGroup *radioGroup(QWidget *owner, QGridLayout *grid, int row, const QString &title,
                         const QStringList &items) {
    auto *box = new QGroupBox(title, owner);
    auto *lay = new QHBoxLayout(box);
    auto *group = new QButtonGroup(owner);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], box);
        group->addButton(b, i);
        lay->addWidget(b);
    }
    group->button(0)->setChecked(true);
    grid->addWidget(box, row, 0, 1, 4);
    return group;
}
}  // namespace

// The controls must exist before FormShow, which fills them without null checks. FormShow also
// dereferences ctx_.connection, so the context needs a connection at construction.
TTrialBalanceForm::TTrialBalanceForm(const FinRptContext &ctx, QWidget *parent) : QWidget(parent), ctx_(ctx) {
    setWindowTitle(QStringLiteral("Trial Balance"));
    buildControls();
    FormShow();
}

TTrialBalanceForm::~TTrialBalanceForm() = default;

void TTrialBalanceForm::buildControls() {
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("From"), this), 0, 0);
    cxFromDate = new QDateEdit(this);
    cxFromDate->setCalendarPopup(true);
    grid->addWidget(cxFromDate, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("To"), this), 0, 2);
    cxToDate = new QDateEdit(this);
    cxToDate->setCalendarPopup(true);
    grid->addWidget(cxToDate, 0, 3);
    cxLkpPeriod = new QComboBox(this);
    cxLkpPeriod->setMaxVisibleItems(12);
    grid->addWidget(cxLkpPeriod, 1, 1);
    cxCbUpto = new QCheckBox(QStringLiteral("Upto"), this);
    cxCbUpto->setChecked(true);
    grid->addWidget(cxCbUpto, 1, 2);
    TBOption = radioGroup(this, grid, 2, QStringLiteral("Type"),
                          {QStringLiteral("Detailed"), QStringLiteral("Summary")});
    RgTbColumns =
        radioGroup(this, grid, 3, QStringLiteral("Show"),
                   {QStringLiteral("All Columns"), QStringLiteral("Opening Balance Column"),
                    QStringLiteral("Current Period Column"), QStringLiteral("Closing Balance Column")});
    cxcbSupressZero = new QCheckBox(QStringLiteral("Suppress Zero Accounts"), this);
    cxcbSupressZero->setChecked(true);
    grid->addWidget(cxcbSupressZero, 4, 0, 1, 2);
    // The doubled ampersand shows as a single one; a lone "&" would be taken as a keyboard
    // shortcut marker.
    RecPayOptn = new QCheckBox(QStringLiteral("Suppress Receivables && Payables"), this);
    grid->addWidget(RecPayOptn, 4, 2, 1, 2);
    cxrgbPrintOption =
        radioGroup(this, grid, 5, QStringLiteral("Output Report to"),
                   {QStringLiteral("Screen"), QStringLiteral("Printer"), QStringLiteral("Excel")});
    cxCbSaveReport = new QCheckBox(QStringLiteral("Save Report"), this);
    cxCbSaveReport->setToolTip(QStringLiteral("Save Report in PDF Format"));
    grid->addWidget(cxCbSaveReport, 6, 0);
    btnPrint = new QPushButton(QStringLiteral("Preview"), this);
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    grid->addWidget(btnPrint, 7, 2);
    grid->addWidget(btnClose, 7, 3);

    connect(btnPrint, &QPushButton::clicked, this, &TTrialBalanceForm::btnPrintClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // idClicked comes from clicks and not from setChecked, so the default ticks made in radioGroup
    // run neither handler.
    connect(TBOption, &QButtonGroup::idClicked, this, &TTrialBalanceForm::TBOptionClick);
    connect(cxrgbPrintOption, &QButtonGroup::idClicked, this, &TTrialBalanceForm::cxrgbPrintOptionClick);
    connect(cxLkpPeriod, &QComboBox::currentIndexChanged, this,
            &TTrialBalanceForm::cxLkpPeriodPropertiesChange);
    // toggled also fires on setChecked, unlike the groups' signal. The initial tick was made
    // before this connection, so it does not touch the dates.
    connect(cxCbUpto, &QCheckBox::toggled, this, &TTrialBalanceForm::cxLkpPeriodPropertiesChange);
    connect(cxFromDate, &QDateEdit::editingFinished, this, &TTrialBalanceForm::cxFromDatePropertiesValidate);
}

void TTrialBalanceForm::FormShow() {
    {
        // The inner scope ends the transaction object's life as soon as the rows are in
        // periodRows_, before the controls are filled.
        DbTransaction tr(*ctx_.connection, {DbIsolation::Snapshot, true});
        periodRows_ = LoadPeriods(tr, ctx_.year.finYrCode);
    }
    periods_ = std::make_unique<PeriodSelector>(periodRows_, PeriodSelector::YearStart::Session,
                                                ctx_.year.startDate, ctx_.year.endDate, ctx_.workingDate);
    // Held to the end of the method, so that clearing, filling and selecting do not call
    // cxLkpPeriodPropertiesChange. The opening dates are thus the ones set at the bottom, not
    // those of the selected period.
    const QSignalBlocker block(cxLkpPeriod);
    cxLkpPeriod->clear();
    for (const PeriodRow &p : periodRows_) cxLkpPeriod->addItem(p.monthYear(), p.period);
    // The period of today's month; else the last period when that month is on or after the year start.
    const QDate first = StartOfMonth(QDate::currentDate());
    // With monthly rows from 1 April and today 17 July, first is 1 July and index becomes 3.
    // Without a match, a month before the year start selects row 0. With no rows the index stays
    // -1, which the change handler ignores.
    int index = -1;
    for (int i = 0; i < periodRows_.size(); ++i)
        if (periodRows_[i].startDate == first)
            index = i;
    if (index < 0 && !periodRows_.isEmpty())
        index = first >= ctx_.year.startDate ? int(periodRows_.size()) - 1 : 0;
    cxLkpPeriod->setCurrentIndex(index);
    cxFromDate->setDate(ctx_.year.startDate);
    cxToDate->setDate(ClampedWorkingDate(ctx_.workingDate, ctx_.year.startDate, ctx_.year.endDate));
}

QDate TTrialBalanceForm::StartOfMonth(const QDate &d) {
    return QDate(d.year(), d.month(), 1);
}

// Serves both the period list and the Upto box. It returns early before FormShow has created the
// selector and when no period is selected. The tick is stored before applyPeriod, which is given
// only the period number, and the dates are read back afterwards.
void TTrialBalanceForm::cxLkpPeriodPropertiesChange() {
    if (!periods_ || cxLkpPeriod->currentIndex() < 0)
        return;
    periods_->upto = cxCbUpto->isChecked();
    periods_->applyPeriod(cxLkpPeriod->currentData().toInt());
    cxFromDate->setDate(periods_->fromDate);
    cxToDate->setDate(periods_->toDate);
}

// TrialBalanceFromDateValid shows the warning itself, so this only puts the year start back.
// setDate does not emit editingFinished, so the correction does not trigger a second check.
void TTrialBalanceForm::cxFromDatePropertiesValidate() {
    if (!TrialBalanceFromDateValid(ctx_, cxFromDate->date()))
        cxFromDate->setDate(ctx_.year.startDate);
}

// A click on either type resets both suppress boxes, even when that type was already selected.
// Receivables and payables can be suppressed only in the detailed type, so Summary unticks and
// disables that box.
void TTrialBalanceForm::TBOptionClick() {
    const bool summary = TBOption->checkedId() == 1;
    RecPayOptn->setChecked(false);
    RecPayOptn->setEnabled(!summary);
    cxcbSupressZero->setChecked(true);
}

void TTrialBalanceForm::cxrgbPrintOptionClick() {
    const int id = cxrgbPrintOption->checkedId();
    btnPrint->setText(id == 2   ? QStringLiteral("Generate")
                      : id == 1 ? QStringLiteral("Print")
                                : QStringLiteral("Preview"));
}

TrialBalanceOptions TTrialBalanceForm::options() const {
    TrialBalanceOptions o;
    o.fromDate = cxFromDate->date();
    o.toDate = cxToDate->date();
    o.type = TBOption->checkedId() == 1 ? TbType::Summary : TbType::Detailed;
    // The cast needs the TbColumns values to follow the order of the "Show" buttons, starting at
    // 0.
    o.columns = TbColumns(RgTbColumns->checkedId());
    o.suppressZero = cxcbSupressZero->isChecked();
    o.suppressRecPay = RecPayOptn->isChecked();
    static const QStringList outputs = {QStringLiteral("Screen"), QStringLiteral("Printer"),
                                        QStringLiteral("Excel")};
    // Falls back to Screen if no button is checked, since checkedId() is then -1.
    o.output = outputs.value(cxrgbPrintOption->checkedId(), outputs.first());
    o.saveReport = cxCbSaveReport->isChecked();
    return o;
}

void TTrialBalanceForm::btnPrintClick() {
    btnPrint->setEnabled(false);
    // The destructor enables the button again on every way out, including an exception from the
    // run. While disabled, the button cannot start a second run.
    struct Enable {
        QPushButton *b;
        ~Enable() { b->setEnabled(true); }
    } enable{btnPrint};
    lastOutputFile.clear();
    RunTrialBalance(ctx_, options(), &lastOutputFile);
}
