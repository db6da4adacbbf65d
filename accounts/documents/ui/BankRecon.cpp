/*
 * Builds the widgets of a monthly bank reconciliation screen in code and binds them to the data
 * sets of the data member. User actions go through run(), which performs one call on data and then
 * lets UpdateButtons() redraw enabled states, dates and balances from what data reports. The
 * widgets hold no state of their own beyond the bank and month pickers, which reloadPickers()
 * fills from data while loading_ mutes their change signals. FormShow() must install the display
 * formats before the data is opened. Printing loads a layout from the resources, fills its texts
 * from the open month and sends it out.
 */
#include "accounts/documents/ui/BankRecon.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/data/Field.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "shell/ReportDelivery.h"
#include "shell/core/Errors.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/SessionState.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Turns a number of decimals into a display format: 3 gives "0.000". Outside 1 to 4 the result is
// empty, which FormShow reads as "leave the field formats alone" and sidedText as "use two
// decimals".
QString amountFormat(int decimals) {
    return decimals >= 1 && decimals <= 4 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0'))
                                          : QString();
}

// Joins an amount and its side letter from the current row, so 528 with side C and format "0.000"
// reads "528.000 C". A closed or empty data set gives an empty text, which lets UpdateButtons call
// this before a month is open.
QString sidedText(DataSet &ds, const char *amount, const char *side, const QString &format) {
    if (!ds.Active() || ds.IsEmpty())
        return {};
    const double v = ds.FieldByName(QLatin1String(amount)).AsCurrency().toDouble();
    return FormatFloat(format.isEmpty() ? QStringLiteral("0.00") : format, v) + QLatin1Char(' ') +
           ds.FieldByName(QLatin1String(side)).AsString();
}

}  // namespace

// The data sources and the side list must be ready before buildLayout(), because the editors and
// the grid are bound to them there.
TBankReconForm::TBankReconForm(QWidget *parent) : TScreenForm(parent) {
    setWindowTitle(QStringLiteral("Bank Reconcillation"));
    dsBalance.SetDataSet(&data.cdsBankBalance);
    dsEntries.SetDataSet(&data.cdsBankRecon);
    cdsSides.AddField(FieldDef{QStringLiteral("SIDE"), FieldType::String, 1});
    cdsSides.CreateDataSet();
    cdsSides.AppendRecord({QStringLiteral("D")});
    cdsSides.AppendRecord({QStringLiteral("C")});
    // The arrow column of the grid needs a field to show, so a calculated one is added to the
    // entries; buildReconGrid refers to it by this name.
    data.cdsBankRecon.AddCalcField(QStringLiteral("MoveRight"), FieldType::String, 2);
    // The handler data installed is kept and called first in the new one. Assigning a handler
    // without that call would leave the other calculated fields of the entries unfilled.
    auto calc = data.cdsBankRecon.OnCalcFields;
    data.cdsBankRecon.OnCalcFields = [calc](DataSet &ds) {
        calc(ds);
        ds.FieldByName(QStringLiteral("MoveRight")).SetAsString(QStringLiteral(">>"));
    };
    // The pipeline reads data.cdsOutstanding, which btnPrintClick opens shortly before the report
    // is output.
    report.bindPipeline(&pipeline_);
    buildLayout();
}

// Preview tabs may still show this report. They are closed here because the body of a destructor
// runs before the members, report among them, are destroyed.
TBankReconForm::~TBankReconForm() {
    CloseReportPreviewTabs(&report);
}

// Stacks the button bar, the month's head, the grid and the closing figures from top to bottom.
// Events are connected last, when the widgets they refer to exist.
void TBankReconForm::buildLayout() {
    auto *layout = new QVBoxLayout(this);
    buildButtonBar(layout);

    auto *head = new QGridLayout;
    const auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    // The field name decides which balance of the month's row the editor reads and writes; the
    // opening and closing editors share dsBalance.
    const auto amountEditor = [this](const char *name, const char *field) {
        auto *e = new DBCalcEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setDataSource(&dsBalance);
        e->setDataField(QLatin1String(field));
        return e;
    };
    // SIDE serves as both key and shown text, so the letter picked, D or C, is the value stored in
    // the balance field.
    const auto sideEditor = [this](const char *name, const char *field) {
        auto *c = new DBLookupCombo(this);
        c->setObjectName(QLatin1String(name));
        c->setListSource(&cdsSides, QStringLiteral("SIDE"), QStringLiteral("SIDE"));
        c->setDataSource(&dsBalance);
        c->setDataField(QLatin1String(field));
        c->setMaximumWidth(60);
        return c;
    };
    lblBank = label("lblBank");
    lblFrom = label("lblFrom");
    lblTo = label("lblTo");
    edtOpBalance = amountEditor("edtOpBalance", "OP_BALANCE");
    cmbOpSide = sideEditor("cmbOpSide", "OP_DRCR");
    head->addWidget(new QLabel(QStringLiteral("Bank:"), this), 0, 0);
    head->addWidget(lblBank, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("From:"), this), 0, 2);
    head->addWidget(lblFrom, 0, 3);
    head->addWidget(new QLabel(QStringLiteral("To:"), this), 0, 4);
    head->addWidget(lblTo, 0, 5);
    head->addWidget(new QLabel(QStringLiteral("Bank Opening"), this), 0, 6);
    head->addWidget(edtOpBalance, 0, 7);
    head->addWidget(cmbOpSide, 0, 8);
    layout->addLayout(head);

    buildReconGrid(layout);

    auto *foot = new QGridLayout;
    lblSystem = label("lblSystem");
    lblReconciled = label("lblReconciled");
    lblDifference = label("lblDifference");
    edtClBalance = amountEditor("edtClBalance", "CL_BALANCE");
    cmbClSide = sideEditor("cmbClSide", "CL_DRCR");
    foot->addWidget(new QLabel(QStringLiteral("System Closing Balance"), this), 0, 0);
    foot->addWidget(lblSystem, 0, 1);
    foot->addWidget(new QLabel(QStringLiteral("Reconciled Bank Balance"), this), 0, 2);
    foot->addWidget(lblReconciled, 0, 3);
    foot->addWidget(new QLabel(QStringLiteral("Difference"), this), 1, 0);
    foot->addWidget(lblDifference, 1, 1);
    foot->addWidget(new QLabel(QStringLiteral("Bank Closing"), this), 1, 2);
    foot->addWidget(edtClBalance, 1, 3);
    foot->addWidget(cmbClSide, 1, 4);
    layout->addLayout(foot);

    connectEvents();
}

// The captions use Qt's ampersand rule: "&Save" makes S the shortcut letter, while "Lock && New"
// shows one plain ampersand. The stretch before Close pushes that button to the right end.
void TBankReconForm::buildButtonBar(QVBoxLayout *layout) {
    auto *bar = new QHBoxLayout;
    const auto button = [this, bar](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        bar->addWidget(b);
        return b;
    };
    LkpBank = new QComboBox(this);
    LkpBank->setObjectName(QStringLiteral("LkpBank"));
    LkpBank->setMinimumWidth(220);
    LkpPeriod = new QComboBox(this);
    LkpPeriod->setObjectName(QStringLiteral("LkpPeriod"));
    LkpPeriod->setMinimumWidth(140);
    bar->addWidget(new QLabel(QStringLiteral("Bank:"), this));
    bar->addWidget(LkpBank);
    bar->addWidget(LkpPeriod);
    btnRefresh = button("btnRefresh", QStringLiteral("Refresh"));
    btnEdit = button("btnEdit", QStringLiteral("&Edit"));
    btnEdit->setToolTip(QStringLiteral("Edit Current Voucher"));
    btnSave = button("btnSave", QStringLiteral("&Save"));
    btnUndo = button("btnUndo", QStringLiteral("Undo"));
    btnDelete = button("btnDelete", QStringLiteral("Delete"));
    btnLock = button("btnLock", QStringLiteral("Lock && New"));
    btnLock->setToolTip(
        QStringLiteral("Lock & Close current reconciliation and create New for next month for "
                       "the selected Bank account"));
    btnPrint = button("btnPrint", QStringLiteral("&Print"));
    btnRefreshBalance = button("btnRefreshBalance", QStringLiteral("Refresh Balance"));
    bar->addStretch();
    btnClose = button("btnClose", QStringLiteral("Close"));
    layout->addLayout(bar);
}

// Puts the book entries in one band and the bank's side in a second, so that both amounts of an
// entry stand on the same row.
void TBankReconForm::buildReconGrid(QVBoxLayout *layout) {
    grdRecon = new DataGrid(this);
    grdRecon->setObjectName(QStringLiteral("grdRecon"));
    grdRecon->setDataSource(&dsEntries);
    const int book = grdRecon->addBand(QStringLiteral("System Generated"));
    const int bank = grdRecon->addBand(QStringLiteral("Bank Statement"));
    // Columns start out read-only, and the returned reference lets the caller change that or add a
    // footer sum. Each reference is used up before the next column is added.
    const auto column = [this](const char *field, const QString &caption, int band) -> GridColumn & {
        GridColumn &c = grdRecon->addColumn(QLatin1String(field), caption);
        c.band = band;
        c.readOnly = true;
        return c;
    };
    column("TRAN_ABBREV", QStringLiteral("Type"), book);
    column("VOUCHER_NO", QStringLiteral("Vch.#"), book);
    column("ADATE", QStringLiteral("Date"), book);
    column("AREF_NO", QStringLiteral("Ref#"), book);
    column("ANARRATION", QStringLiteral("Narration"), book);
    column("ACHEQUE_NO", QStringLiteral("Chq.#"), book);
    column("ACHEQUE_DATE", QStringLiteral("Chq.Date"), book);
    column("ADEBIT", QStringLiteral("Debit"), book).footerSummary = SummaryKind::Sum;
    column("ACREDIT", QStringLiteral("Credit"), book).footerSummary = SummaryKind::Sum;
    // The arrow is the one column that accepts input. Its clicks arrive as buttonClicked, and
    // UpdateButtons hides it outside edit mode.
    GridColumn &arrow = column("MoveRight", QStringLiteral(">>"), bank);
    arrow.editor = ColumnEditor::Button;
    arrow.readOnly = false;
    column("BDEBIT", QStringLiteral("Debit"), bank).footerSummary = SummaryKind::Sum;
    column("BCREDIT", QStringLiteral("Credit"), bank).footerSummary = SummaryKind::Sum;
    column("ReconMonth", QStringLiteral("Reconciled on"), bank);
    grdRecon->columnsChanged();
    grdRecon->setBandsVisible(true);
    grdRecon->setFooterVisible(true);
    // An empty ReconMonth means the entry has not been reconciled, and such rows are marked in
    // blue.
    grdRecon->addRowStyle(
        RowStyle{[](const GridRow &r) { return r.value(QStringLiteral("ReconMonth")).toString().isEmpty(); },
                 QColor(), QColor(Qt::blue), false});
    layout->addWidget(grdRecon, 1);
}

// Everything except Close passes through run(), so the buttons are brought up to date after each
// action without the handlers having to do it.
void TBankReconForm::connectEvents() {
    // Filling or clearing a combo box also emits this signal. Without the loading_ test,
    // reloadPickers would open a bank again, and LkpBankChange would in turn call reloadPickers.
    connect(LkpBank, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_)
            run([this] { LkpBankChange(); });
    });
    connect(LkpPeriod, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_)
            run([this] { LkpPeriodChange(); });
    });
    connect(btnRefresh, &QPushButton::clicked, this, [this] { run([this] { data.RefreshBookEntries(); }); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { run([this] { data.Edit(); }); });
    connect(btnSave, &QPushButton::clicked, this, [this] { run([this] { data.Save(); }); });
    connect(btnUndo, &QPushButton::clicked, this, [this] { run([this] { data.Undo(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { run([this] { btnDeleteClick(); }); });
    connect(btnLock, &QPushButton::clicked, this, [this] { run([this] { btnLockClick(); }); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { run([this] { btnPrintClick(); }); });
    connect(btnRefreshBalance, &QPushButton::clicked, this,
            [this] { run([this] { data.RecalcBalances(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    // The field name is ignored because the grid has a single button column.
    connect(grdRecon, &DataGrid::buttonClicked, this,
            [this](const QString &) { run([this] { data.ToggleRow(); }); });
    // Clicks on other headers fall through here. With the arrow column hidden outside edit mode,
    // its header can be clicked just while editing.
    connect(grdRecon->view()->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section == grdRecon->model()->columnOfField(QStringLiteral("MoveRight")))
            run([this] { data.ToggleAll(); });
    });
    // Posting a changed balance while editing refreshes the labels at the foot at once, without
    // waiting for a button.
    const auto onMonthEdit = [this](DataSet &) {
        if (data.IsEditMode && !loading_)
            UpdateButtons();
    };
    data.cdsBankBalance.AfterPost = onMonthEdit;
}

// The refresh has a RunHandler call of its own, apart from the action's, so it works from the
// state the action left behind, even if that action ended in an error that RunHandler dealt with.
void TBankReconForm::run(const std::function<void()> &action) {
    RunHandler(action);
    RunHandler([this] { UpdateButtons(); });
}

// The order matters: the AfterOpen handlers are set before ShowScreen so that data sets opened by
// it get their formats, and the pickers are filled after it, from the bank and month it chose.
void TBankReconForm::FormShow() {
    const QString format = amountFormat(dmAccounts ? dmAccounts->AC_BaseCurrencyDecimals() : 2);
    // The format is captured by value because the handler outlives this method and runs again
    // whenever the entries are reopened.
    data.cdsBankRecon.AfterOpen = [format](DataSet &ds) {
        if (!format.isEmpty())
            for (const char *f : {"ADEBIT", "ACREDIT", "BDEBIT", "BCREDIT"})
                ds.FieldByName(QLatin1String(f)).SetDisplayFormat(format);
    };
    data.cdsBankBalance.AfterOpen = [format](DataSet &ds) {
        if (!format.isEmpty())
            for (const char *f : {"OP_BALANCE", "CL_BALANCE", "REC_BALANCE", "SYS_BALANCE"})
                ds.FieldByName(QLatin1String(f)).SetDisplayFormat(format);
    };
    // Footer sums do not take the fields' display format, so the columns that have a sum get it
    // separately; columnsChanged() then passes the change on to the grid.
    for (int i = 0; i < grdRecon->columnCount(); ++i)
        if (grdRecon->column(i).footerSummary != SummaryKind::None)
            grdRecon->column(i).footerFormat = format;
    grdRecon->columnsChanged();
    RunHandler([this] { data.ShowScreen(); });
    reloadPickers();
    UpdateButtons();
}

// An edit still in progress is dropped, not saved, before the base class closes the screen.
void TBankReconForm::FormClose() {
    data.Undo();
    TScreenForm::FormClose();
}

// Rebuilds both lists and selects what data has open. The item data holds the account code and the
// month's first date, which LkpBankChange and LkpPeriodChange read back. Record numbers start at
// 1, not 0.
void TBankReconForm::reloadPickers() {
    loading_ = true;
    const QString ac = data.AcCode();
    LkpBank->clear();
    DataSet &b = data.cdsBank;
    if (b.Active())
        for (int i = 1; i <= b.RecordCount(); ++i)
            LkpBank->addItem(b.ValueAt(i, b.FieldByName(QStringLiteral("AC_NAME"))).toString(),
                             b.ValueAt(i, b.FieldByName(QStringLiteral("AC_CODE"))));
    // findData returns -1 for a code that is not in the list, and setCurrentIndex(-1) then leaves
    // the picker without a selection.
    LkpBank->setCurrentIndex(LkpBank->findData(ac));
    LkpPeriod->clear();
    DataSet &p = data.fdqPeriods;
    if (p.Active())
        for (int i = 1; i <= p.RecordCount(); ++i)
            LkpPeriod->addItem(p.ValueAt(i, p.FieldByName(QStringLiteral("MonthYear"))).toString(),
                               p.ValueAt(i, p.FieldByName(QStringLiteral("PERIOD_FROM"))));
    LkpPeriod->setCurrentIndex(LkpPeriod->findData(QVariant(data.PeriodFrom())));
    loading_ = false;
}

// The months on offer depend on the bank, so the pickers are reloaded after it is opened.
void TBankReconForm::LkpBankChange() {
    data.OpenBank(LkpBank->currentData().toString());
    reloadPickers();
}

// Changing the month leaves both lists as they are, so no reload is needed here.
void TBankReconForm::LkpPeriodChange() {
    data.OpenMonth(LkpBank->currentData().toString(), LkpPeriod->currentData().toDate());
}

// Locking can change the month that is open as well as the list of months. When Lock returns false
// the pickers keep their selection.
void TBankReconForm::btnLockClick() {
    if (data.Lock())
        reloadPickers();
}

// Passes the captions shown in the pickers, not the account code and date they carry as item data.
void TBankReconForm::btnDeleteClick() {
    if (data.DeleteMonth(LkpBank->currentText(), LkpPeriod->currentText()))
        reloadPickers();
}

// Prints nothing when the month has no entries, the same test that disables the button. The
// template is opened before the outstanding items, so a missing one stops the print before that
// query runs.
void TBankReconForm::btnPrintClick() {
    if (!data.cdsBankRecon.Active() || data.cdsBankRecon.IsEmpty())
        return;
    QFile layout(QStringLiteral(":/documents/layouts/BankRecon.rtm"));
    if (!layout.open(QIODevice::ReadOnly))
        throw EMvException(QStringLiteral("Report template missing.."));
    data.OpenOutstanding();
    // The template has to be loaded before the texts are set, since SetReportText looks up its
    // targets in this report by name.
    report.loadFromData(layout.readAll(), QStringLiteral("BankRecon.rtm"));
    DataSet &m = data.cdsBankBalance;
    const QString format = amountFormat(dmAccounts ? dmAccounts->AC_BaseCurrencyDecimals() : 2);
    SetReportText(QStringLiteral("BankName"), LkpBank->currentText(), &report);
    SetReportText(QStringLiteral("FromDate"),
                  QLocale::c().toString(data.PeriodFrom(), QStringLiteral("dd/MM/yyyy")), &report);
    SetReportText(QStringLiteral("ToDate"),
                  QLocale::c().toString(data.PeriodTo(), QStringLiteral("dd/MM/yyyy")), &report);
    SetReportText(QStringLiteral("Opening"), sidedText(m, "OP_BALANCE", "OP_DRCR", format), &report);
    SetReportText(QStringLiteral("Closing"), sidedText(m, "CL_BALANCE", "CL_DRCR", format), &report);
    SetReportText(QStringLiteral("Reconciled"), sidedText(m, "REC_BALANCE", "REC_DRCR", format), &report);
    SetReportText(QStringLiteral("SystemBal"), sidedText(m, "SYS_BALANCE", "SYS_DRCR", format), &report);
    SetReportText(QStringLiteral("Difference"), sidedText(m, "DIF_BALANCE", "DIF_DRCR", format), &report);
    SetReportText(QStringLiteral("FinYr"), QStringLiteral("Year %1").arg(CurrentFinYrCode), &report);
    // Without dmAccounts the currency is passed as an empty text, just as the decimals above fall
    // back to 2.
    FormatReportAmounts(dmAccounts ? dmAccounts->AC_BaseCurrency() : QString(), &report);
    OutputReport(&report, {.title = QStringLiteral("BANK RECONCILIATION")});
}

// Derives the whole look of the screen from data, with no memory of the earlier state, so it can
// be called at any time and as often as needed.
void TBankReconForm::UpdateButtons() {
    const bool edit = data.IsEditMode;
    const bool open = data.MonthIsOpen();
    // Switching bank or month is barred during an edit, which would otherwise lose its footing
    // when another month is opened.
    LkpBank->setEnabled(!edit);
    LkpPeriod->setEnabled(!edit);
    btnRefresh->setEnabled(open && !edit);
    btnEdit->setEnabled(open && !edit);
    btnSave->setEnabled(edit);
    btnUndo->setEnabled(edit);
    btnDelete->setEnabled(open && !edit);
    // Lock also creates the next month, so it is not offered in the last period of the year.
    btnLock->setEnabled(open && !edit && !data.IsLastPeriodOfYear());
    btnPrint->setEnabled(data.cdsBankRecon.Active() && !data.cdsBankRecon.IsEmpty());
    btnRefreshBalance->setEnabled(edit);
    for (DataEditor *e :
         std::initializer_list<DataEditor *>{edtOpBalance, edtClBalance, cmbOpSide, cmbClSide})
        e->setReadOnlyState(!edit);
    grdRecon->setColumnVisible(QStringLiteral("MoveRight"), edit);
    DataSet &m = data.cdsBankBalance;
    const QString format = amountFormat(dmAccounts ? dmAccounts->AC_BaseCurrencyDecimals() : 2);
    lblBank->setText(LkpBank->currentText());
    // The dates are asked for just when a month is open; without one the labels are blank.
    lblFrom->setText(data.HasMonth() ? QLocale::c().toString(data.PeriodFrom(), QStringLiteral("dd/MM/yyyy"))
                                     : QString());
    lblTo->setText(data.HasMonth() ? QLocale::c().toString(data.PeriodTo(), QStringLiteral("dd/MM/yyyy"))
                                   : QString());
    lblSystem->setText(sidedText(m, "SYS_BALANCE", "SYS_DRCR", format));
    lblReconciled->setText(sidedText(m, "REC_BALANCE", "REC_DRCR", format));
    lblDifference->setText(sidedText(m, "DIF_BALANCE", "DIF_DRCR", format));
}
