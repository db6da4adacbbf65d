/*
 * Builds the controls that report dialogs have in common: date ranges, output options with their
 * buttons, a schedule list and a period row. The Add functions place widgets in the caller's grid
 * from a given row and hand back pointers, while the parent widget owns them. PeriodChoice keeps
 * its check boxes, period list and two date edits in step through a PeriodSelector: a handler
 * copies what it needs from the controls, lets the selector change its state, and show() writes
 * the result back. Until load() has created the selector, the handlers do nothing.
 */
#include "reports/finance/StatementParts.h"

#include "reports/finance/BalanceSheet.h"
#include "reports/finance/FinScreenUtils.h"
#include "reports/finance/rules/FinSession.h"
#include "shell/WinUtils.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

QDateEdit *MakeDateEdit(QWidget *parent) {
    auto *d = new QDateEdit(parent);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QtShortDateFormat());
    return d;
}

// Takes four columns starting at col, and sets the caller's two pointers through the references.
void AddDateRange(QWidget *parent, QGridLayout *grid, int row, int col, QDateEdit *&from, QDateEdit *&to) {
    grid->addWidget(new QLabel(QStringLiteral("From"), parent), row, col);
    from = MakeDateEdit(parent);
    grid->addWidget(from, row, col + 1);
    grid->addWidget(new QLabel(QStringLiteral("To"), parent), row, col + 2);
    to = MakeDateEdit(parent);
    grid->addWidget(to, row, col + 3);
}

// Uses rows row to row + 2 and gives the stretch to row + 3: with row 5, the controls fill 5 to 7
// and row 8 takes the spare height. The Preview button's click is left for the caller to connect.
OutputControls AddOutputControls(QWidget *parent, QGridLayout *grid, int row, const QString &closeCaption) {
    OutputControls c;
    c.expanded = new QCheckBox(QStringLiteral("Expanded"), parent);
    c.save = new QCheckBox(QStringLiteral("Save Report"), parent);
    c.save->setToolTip(QStringLiteral("Save Report in PDF Format"));
    QGroupBox *box = nullptr;
    c.option = MakeRadioGroup(parent, QStringLiteral("Output Report to"),
                              {QStringLiteral("Screen"), QStringLiteral("Printer"), QStringLiteral("Excel")},
                              3, &box);
    auto *checks = new QHBoxLayout;
    checks->addWidget(c.expanded);
    checks->addWidget(c.save);
    checks->addStretch();
    grid->addLayout(checks, row, 0, 1, -1);
    grid->addWidget(box, row + 1, 0, 1, -1);
    auto *buttons = new QHBoxLayout;
    c.open = new QPushButton(QStringLiteral("Open Saved Report"), parent);
    c.print = new QPushButton(QStringLiteral("Preview"), parent);
    c.close = new QPushButton(closeCaption, parent);
    buttons->addWidget(c.open);
    buttons->addStretch();
    buttons->addWidget(c.print);
    buttons->addWidget(c.close);
    grid->addLayout(buttons, row + 2, 0, 1, -1);
    grid->setRowStretch(row + 3, 1);
    // The button pointer is captured by value because c is a local that is gone when the signal
    // fires. idClicked comes from user clicks only, so checking an option in code leaves the
    // caption as it was.
    QObject::connect(c.option, &QButtonGroup::idClicked, c.print,
                     [print = c.print](int id) { print->setText(OutputButtonCaption(id)); });
    QObject::connect(c.open, &QPushButton::clicked, parent,
                     [parent] { RunHandler([parent] { OpenSavedReport(parent); }); });
    QObject::connect(c.close, &QPushButton::clicked, parent, [parent] { parent->close(); });
    return c;
}

// The combo is returned empty, for the caller to fill.
QComboBox *AddScheduleRow(QWidget *parent, QGridLayout *grid, int row) {
    auto *line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("Schedule"), parent));
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("cxCBFinSch"));
    line->addWidget(combo, 1);
    grid->addLayout(line, row, 0, 1, -1);
    return combo;
}

PeriodChoice::PeriodChoice(QWidget *parent, QGridLayout *grid, int row, QDateEdit *from, QDateEdit *to,
                           bool uptoFirst)
    : QObject(parent), from_(from), to_(to), uptoFirst_(uptoFirst) {
    upto = new QCheckBox(QStringLiteral("Upto"), parent);
    forBox = new QCheckBox(QStringLiteral("For"), parent);
    period = new QComboBox(parent);
    period->setObjectName(QStringLiteral("cxLkpPeriod"));
    period->setMaxVisibleItems(12);
    today = new QCheckBox(QStringLiteral("Today"), parent);
    (uptoFirst ? upto : forBox)->setChecked(true);
    grid->addWidget(upto, row, 0);
    grid->addWidget(forBox, row, 1);
    grid->addWidget(period, row, 2);
    grid->addWidget(today, row, 3);
    connect(upto, &QCheckBox::clicked, this, [this] {
        run([this] {
            selector_->toDate = to_->date();
            selector_->clickUpto(upto->isChecked());
        });
    });
    connect(forBox, &QCheckBox::clicked, this,
            [this] { run([this] { selector_->clickFor(forBox->isChecked()); }); });
    connect(today, &QCheckBox::clicked, this, [this] {
        run([this] {
            selector_->fromDate = from_->date();
            selector_->toDate = to_->date();
            selector_->clickToday(today->isChecked());
        });
    });
    // Unlike clicked, currentIndexChanged also fires when code changes the list.
    connect(period, &QComboBox::currentIndexChanged, this, [this] {
        run([this] {
            selector_->upto = upto->isChecked();
            selector_->applyPeriod(period->currentData().toInt());
        });
    });
}

void PeriodChoice::run(const std::function<void()> &change) {
    RunHandler([&] {
        // An index of -1 while periods exist means nothing is chosen, as when the list is cleared,
        // so the change is dropped. With no periods at all, -1 is normal and the check boxes still
        // work.
        if (!selector_ || (period->currentIndex() < 0 && !rows_.isEmpty()))
            return;
        change();
        show();
    });
}

void PeriodChoice::load() {
    const FinYearContext year = ActiveFinYear();
    rows_ = ReadPeriods(CurrentFinYrCode);
    selector_ = std::make_unique<PeriodSelector>(rows_, PeriodSelector::YearStart::Session, year.startDate,
                                                 year.endDate, WorkingDate);
    // The dates go in before the list is filled, since a selection change there can run the period
    // handler, which writes the selector's dates back to the edits.
    selector_->fromDate = from_->date();
    selector_->toDate = to_->date();
    FillPeriodCombo(period, rows_, year.startDate);
    if (period->currentIndex() >= 0)
        selector_->periodValue = period->currentData().toInt();
    if (uptoFirst_)
        selector_->clickUpto(true);
    else
        selector_->clickFor(true);
    show();
}

// Needs selector_ set; run() checks it and load() creates it first. Only the check boxes are
// blocked, so the date edits still signal their changes.
void PeriodChoice::show() {
    const QSignalBlocker b1(upto), b2(forBox), b3(today);
    upto->setChecked(selector_->upto);
    forBox->setChecked(selector_->forChecked);
    today->setChecked(selector_->today);
    from_->setDate(selector_->fromDate);
    to_->setDate(selector_->toDate);
}
