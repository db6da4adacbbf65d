/*
 * Collects the choices for the invoice collection report and prints it. The constructor builds the
 * controls and connects them last; FormShow then fills the lists and sets the dates from the
 * accounting year and the working date. Afterwards a change of period rewrites the two dates, and
 * a change of an age limit moves the later ones. Printing gathers the controls into one options
 * value, opens the data with it and outputs the report only when there are records.
 */
#include "reports/finance/InvoiceCollection.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/data/Field.h"
#include "platform/sys/Questions.h"
#include "reports/finance/rules/PeriodSelection.h"
#include "shell/ReportDelivery.h"
#include "shell/WinUtils.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/SessionState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

// ---- dialog
// ---------------------------------------------------------------------------------------------------

TInvoiceCollectionForm::TInvoiceCollectionForm(QWidget *parent) : TScreenBase(parent) {
    setObjectName(QStringLiteral("InvoiceCollectionForm"));
    setWindowTitle(QStringLiteral("Invoice Collection"));
    auto *main = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    main->addLayout(form);
    cxLkpPeriod = new QComboBox(this);
    cxLkpPeriod->setObjectName(QStringLiteral("cxLkpPeriod"));
    cxCbUpto = new QCheckBox(QStringLiteral("Upto"), this);
    cxCbUpto->setObjectName(QStringLiteral("cxCbUpto"));
    cxCbUpto->setChecked(true);
    auto *period = new QHBoxLayout;
    period->addWidget(cxLkpPeriod, 1);
    period->addWidget(cxCbUpto);
    form->addRow(QStringLiteral("Period"), period);
    cxFromDate = new QDateEdit(this);
    cxFromDate->setObjectName(QStringLiteral("cxFromDate"));
    cxToDate = new QDateEdit(this);
    cxToDate->setObjectName(QStringLiteral("cxToDate"));
    for (QDateEdit *d : {cxFromDate, cxToDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QtShortDateFormat());
    }
    form->addRow(QStringLiteral("From"), cxFromDate);
    form->addRow(QStringLiteral("To"), cxToDate);
    cbSalesman = new QCheckBox(QStringLiteral("Salesman"), this);
    cbSalesman->setObjectName(QStringLiteral("cbSalesman"));
    cxLkpCbSman = new QComboBox(this);
    cxLkpCbSman->setObjectName(QStringLiteral("cxLkpCbSman"));
    // Starts disabled to agree with the unticked Salesman box; the toggled handler below keeps the
    // two in step.
    cxLkpCbSman->setEnabled(false);
    form->addRow(cbSalesman, cxLkpCbSman);
    cbHideNoReceipts = new QCheckBox(QStringLiteral("Hide invoice with no receipts"), this);
    cbHideNoReceipts->setObjectName(QStringLiteral("cbHideNoReceipts"));
    cbHideNoReceipts->setChecked(true);
    form->addRow(QString(), cbHideNoReceipts);

    auto *group = new QGroupBox(QStringLiteral("Collected in"), this);
    auto *ages = new QHBoxLayout(group);
    // Each caption is the lower bound of its bracket and each field the upper one: 0-30, 31-60,
    // 61-90, 91-120 and above 120. The last two defaults are equal because the fifth field repeats
    // the fourth.
    const char *captions[] = {"0 -", "31 -", "61 -", "91 -", "Above"};
    const int defaults[] = {30, 60, 90, 120, 120};
    for (int i = 0; i < 5; ++i) {
        lblAg[i] = new QLabel(QLatin1String(captions[i]), group);
        edtAg[i] = new QLineEdit(QString::number(defaults[i]), group);
        edtAg[i]->setObjectName(QStringLiteral("edtAg%1").arg(i + 1));
        edtAg[i]->setValidator(new QIntValidator(0, 9999, edtAg[i]));
        edtAg[i]->setMaximumWidth(50);
        ages->addWidget(lblAg[i]);
        ages->addWidget(edtAg[i]);
        ages->addWidget(new QLabel(QStringLiteral("days"), group));
    }
    // The user can't edit the fifth limit, as LimitChanged copies the fourth into it.
    edtAg[4]->setReadOnly(true);
    main->addWidget(group);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnPrint = new QPushButton(QStringLiteral("Print"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnClose);
    main->addLayout(buttons);
    main->addStretch();

    // Connected after the controls have their initial values, so building the form runs none of
    // these handlers.
    connect(cxLkpPeriod, &QComboBox::currentIndexChanged, this, [this] { RangeChanged(); });
    // clicked reacts to the user only; ticking the box from code would not recompute the dates.
    connect(cxCbUpto, &QCheckBox::clicked, this, [this] { RangeChanged(); });
    // Unticking also drops the selection, so ticking the box again starts with no salesman chosen.
    connect(cbSalesman, &QCheckBox::toggled, this, [this](bool on) {
        cxLkpCbSman->setEnabled(on);
        if (!on)
            cxLkpCbSman->setCurrentIndex(-1);
    });
    // textChanged, unlike textEdited, also fires for setText, and LimitChanged relies on that to
    // pass a change along. The fifth field has nothing after it and is left out.
    for (int i = 0; i < 4; ++i)
        connect(edtAg[i], &QLineEdit::textChanged, this, [this, i] { LimitChanged(i); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { RunHandler([this] { btnPrintClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
}

TInvoiceCollectionForm::~TInvoiceCollectionForm() = default;

void TInvoiceCollectionForm::FirstShow() {
    FormShow();
}

// Needs dmAccounts to exist, since it is dereferenced at once. Both lists are cleared before
// filling, so running it again doesn't duplicate entries.
void TInvoiceCollectionForm::FormShow() {
    TdmAccounts &dm = *dmAccounts;
    const QList<PeriodRow> periods = ReadPeriods(CurrentFinYrCode);
    const QDate yearStart = dm.AC_TrStDate().date(), yearEnd = dm.AC_TrEnDate().date();
    const QDate monthStart(WorkingDate.year(), WorkingDate.month(), 1);
    int chosen = -1;
    {
        // Without the blocker, filling the list and setting its index would run RangeChanged. The
        // dates are set directly below instead, and the To date follows the working date, not the
        // end of the selected period.
        QSignalBlocker quiet(cxLkpPeriod);
        cxLkpPeriod->clear();
        for (int i = 0; i < periods.size(); ++i) {
            const QDate start = periods[i].startDate;
            // The C locale keeps month names in English on any system. The start and end pair
            // stored with the item is what RangeChanged reads back.
            cxLkpPeriod->addItem(QLocale::c().toString(start, QStringLiteral("MMMM yyyy")),
                                 QVariantList{start, periods[i].endDate});
            if (start == monthStart)
                chosen = i;
        }
        // Used when no period starts on the first of the working month. With monthly periods for
        // 2024, a working date in February 2025 selects the last one and a date in November 2023
        // the first. An empty list stays at -1.
        if (chosen < 0 && cxLkpPeriod->count() > 0)
            chosen = monthStart >= yearStart ? cxLkpPeriod->count() - 1 : 0;
        cxLkpPeriod->setCurrentIndex(chosen);
    }
    cxFromDate->setDate(yearStart);
    // A working date outside the financial year is moved to its nearer end.
    cxToDate->setDate(qBound(yearStart, WorkingDate, yearEnd));
    if (!dm.cdsSalesmanL.Active())
        dm.cdsSalesmanL.Open();
    cxLkpCbSman->clear();
    DataSet &s = dm.cdsSalesmanL;
    for (s.First(); !s.Eof(); s.Next())
        cxLkpCbSman->addItem(s.FieldByName(QStringLiteral("SALESMAN_NAME")).AsString(),
                             s.FieldByName(QStringLiteral("SALESMAN_CODE")).AsString());
    // Adding the first item to an empty combo makes it current, so the selection is removed again.
    cxLkpCbSman->setCurrentIndex(-1);
}

// With no period selected the item data is empty and both dates stay as they are. Choosing March
// with Upto ticked gives the start of the year to 31 March; unticked, 1 to 31 March. Without
// dmAccounts the period's own start is used.
void TInvoiceCollectionForm::RangeChanged() {
    const QVariantList range = cxLkpPeriod->currentData().toList();
    if (range.size() != 2)
        return;
    cxFromDate->setDate(cxCbUpto->isChecked() && dmAccounts ? dmAccounts->AC_TrStDate().date()
                                                            : range[0].toDate());
    cxToDate->setDate(range[1].toDate());
}

// Typing 45 in the first field sets the second to 90, whose own change sets the third to 135, then
// the fourth and fifth to 180, with labels 46, 91 and 136. Changing only the third to 100 gives
// 130 in the last two and leaves the earlier ones alone. An empty field counts as 0. Setting a
// text that is already there emits no change, so the chain ends at that field.
void TInvoiceCollectionForm::LimitChanged(int index) {
    // Each limit moves the next one by the first; the next field's change carries the step on.
    const int first = edtAg[0]->text().toInt();
    const int own = edtAg[index]->text().toInt();
    if (index < 3) {
        lblAg[index + 1]->setText(QString::number(own + 1) + QStringLiteral(" -"));
        edtAg[index + 1]->setText(QString::number(index == 0 ? 2 * first : own + first));
    } else {
        edtAg[4]->setText(edtAg[3]->text());
    }
}

// The salesman is left at its default when the box is unticked, and a ticked box with nothing
// selected yields an empty code. Four limits are enough, since the fifth bracket begins where the
// fourth ends.
TInvoiceCollectionOptions TInvoiceCollectionForm::Options() const {
    TInvoiceCollectionOptions o;
    o.from = cxFromDate->date();
    o.to = cxToDate->date();
    if (cbSalesman->isChecked())
        o.salesman = cxLkpCbSman->currentData().toString();
    o.hideWithoutReceipts = cbHideNoReceipts->isChecked();
    for (int i = 0; i < 4; ++i) o.limits[size_t(i)] = edtAg[i]->text().toInt();
    return o;
}

void TInvoiceCollectionForm::btnPrintClick() {
    btnPrint->setEnabled(false);
    // The destructor enables the button again on every way out, including the early return and an
    // exception, so it can't remain disabled after a failed run.
    struct Enable {
        QPushButton *b;
        ~Enable() { b->setEnabled(true); }
    } enable{btnPrint};
    BusyScope busy;
    // A false result is treated as no records: the user is told and no report is output.
    if (!Data.Open(Options())) {
        ShowNoRecordsFound();
        return;
    }
    OutputReport(&Data.rptInvColl, {.title = QStringLiteral("Invoice Collection")});
}
