// The allocation dialog: header labels, the banded grid of open items, and Apply by mode.
#include "accounts/documents/ui/Alloc.h"

#include "accounts/documents/DataUpdations.h"
#include "accounts/documents/VoucherSave.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/data/DataSetScopes.h"
#include "platform/db/Database.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/UiErrors.h"
#include "platform/ui/WaitWindow.h"
#include "shell/Main.h"
#include "shell/Session.h"
#include "shell/core/Connections.h"
#include "shell/core/DataChain.h"
#include "shell/core/Errors.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/SessionState.h"
#include "shell/dxPrintPreview.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace dsutil;

namespace {

// A connection that has not been created counts as having no transaction.
bool transactionActive() {
    return AppConnections.SQLConnAcctData && AppConnections.SQLConnAcctData->InTransaction();
}

// The two exception types that carry their own message text are tried first; whatever else arrives
// goes through exceptionText, so each handler in this dialog can show an error the same way.
QString messageOf(const std::exception &e) {
    if (const auto *m = dynamic_cast<const MolvoError *>(&e))
        return m->message();
    if (const auto *d = dynamic_cast<const DbError *>(&e))
        return d->message();
    return exceptionText(e);
}

QLabel *valueLabel(QWidget *parent) {
    auto *l = new QLabel(parent);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(90);
    return l;
}

}  // namespace

// Lays out the columns from one table, so a new column is one more row there. Only
// APPLIED_FC_AMOUNT accepts typing; the base amount beside it is read-only. The captions given
// here are partly provisional, since SetAllocationFormats replaces those of the amounts once the
// line's currency is known.
void BuildAllocationColumns(DataGrid &grid) {
    const int bVoucher = grid.addBand(QStringLiteral("Voucher"));
    const int bCurrency = grid.addBand(QStringLiteral("Currency"));
    const int bAmount = grid.addBand(QStringLiteral("Amount"));
    const int bBalance = grid.addBand(QStringLiteral("Balance Amount"));
    const int bAlloc = grid.addBand(QStringLiteral("Allocation"));
    struct Col {
        const char *field;
        const char *caption;
        int band;
        bool editable;
    };
    const Col cols[] = {{"TRAN_ABBREV", "Type", bVoucher, false},
                        {"VOUCHER_NO", "Vch#", bVoucher, false},
                        {"VOUCHER_DATE", "Date", bVoucher, false},
                        {"REF_DOC_NO", "Ref#(1)", bVoucher, false},
                        {"DOC_CR_REF", "Ref#(2)", bVoucher, false},
                        {"CURRENCY_CODE", "Code", bCurrency, false},
                        {"CONV_RATE", "Rate (Bill)", bCurrency, false},
                        {"CURRENT_RATE", "Rate (Alloc)", bCurrency, false},
                        {"AMOUNT", "Amount", bAmount, false},
                        {"FC_AMOUNT", "FC Amount", bAmount, false},
                        {"DR_CR", "Dr/Cr", bAmount, false},
                        {"BAL_AMOUNT", "Balance", bBalance, false},
                        {"BAL_FC_AMOUNT", "FC Balance", bBalance, false},
                        {"BAL_DR_CR", "Dr/Cr", bBalance, false},
                        {"exch_diff", "Exch.Diff.", bBalance, false},
                        {"APPLIED_AMOUNT", "Applied", bAlloc, false},
                        {"APPLIED_FC_AMOUNT", "Applied", bAlloc, true}};
    for (const Col &c : cols) {
        GridColumn &g = grid.addColumn(QLatin1String(c.field), QLatin1String(c.caption));
        g.band = c.band;
        g.readOnly = !c.editable;
    }
    // The button cell is recognised by its field name, data_modified, in the key handler of
    // BuildControls; rename it in both places.
    GridColumn &button = grid.addColumn(QStringLiteral("data_modified"), QStringLiteral("..."));
    button.band = bAlloc;
    button.editor = ColumnEditor::Button;
    button.width = 28;
    // Both start hidden. The header click that fetches a rate is tied to CURRENT_RATE, so it can
    // only happen while that column is shown.
    grid.setColumnVisible(QStringLiteral("CURRENT_RATE"), false);
    grid.setColumnVisible(QStringLiteral("exch_diff"), false);
    for (const char *f : {"exch_diff", "APPLIED_FC_AMOUNT", "APPLIED_AMOUNT", "BAL_AMOUNT"})
        grid.columnByField(QLatin1String(f))->footerSummary = SummaryKind::Sum;
    // Changes made directly to column objects are followed by columnsChanged, here and in
    // SetAllocationFormats, to tell the grid about them.
    grid.columnsChanged();
    grid.setBandsVisible(true);
    grid.setFooterVisible(true);
    grid.setAppendAllowed(false);
}

// Expects the grid to hold the columns of BuildAllocationColumns already, since the results of
// columnByField are used directly. Base amounts take the base currency's decimals and the FC
// fields those of the line's currency, in the cells as well as in the footers.
void SetAllocationFormats(DataGrid &grid, DataSet &rows, const QString &baseCurrency, qint16 baseDecimals,
                          const QString &lineCurrency, qint16 lineDecimals) {
    const QString fc = GetBracketFormat(lineDecimals);
    const QString base = GetBracketFormat(baseDecimals);
    // The code is trimmed before it is bracketed, so a padded "USD  " still gives the caption
    // "(USD)".
    const QString baseCode = QLatin1Char('(') + baseCurrency.trimmed() + QLatin1Char(')');
    const QString lineCode = QLatin1Char('(') + lineCurrency.trimmed() + QLatin1Char(')');
    for (const char *f : {"AMOUNT", "BAL_AMOUNT", "APPLIED_AMOUNT", "exch_diff"}) {
        F(rows, f).SetDisplayFormat(base);
        grid.columnByField(QLatin1String(f))->footerFormat = base;
    }
    for (const char *f : {"FC_AMOUNT", "BAL_FC_AMOUNT", "APPLIED_FC_AMOUNT"}) F(rows, f).SetDisplayFormat(fc);
    F(rows, "VOUCHER_DATE").SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    grid.columnByField(QStringLiteral("APPLIED_FC_AMOUNT"))->footerFormat = fc;
    for (const char *f : {"AMOUNT", "BAL_AMOUNT", "APPLIED_AMOUNT"})
        grid.columnByField(QLatin1String(f))->caption = baseCode;
    grid.columnByField(QStringLiteral("APPLIED_FC_AMOUNT"))->caption = lineCode;
    // For a line in the base currency the two applied columns would show the same currency twice,
    // so the base one is shown only when the currencies differ.
    grid.columnByField(QStringLiteral("APPLIED_AMOUNT"))->visible = lineCurrency != baseCurrency;
    for (const char *f : {"FC_AMOUNT", "BAL_FC_AMOUNT", "CURRENCY_CODE", "CONV_RATE"})
        grid.columnByField(QLatin1String(f))->visible = MultiCurrencyEnabled;
    grid.columnsChanged();
}

TAllocForm::TAllocForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TAllocForm"));
    setWindowTitle(QStringLiteral("Billwise Allocation"));
    // Connected before BuildControls, which hands this source to the grid.
    dsUnalloc.SetDataSet(&cdsUnalloc);
    BuildControls();
    // Set after BuildControls because ShowTotals writes to labels that do not exist until then.
    Rows.OnTotalsChanged = [this] { ShowTotals(); };
}

// The grid is a child widget, deleted by the QDialog base only after the members Rows and
// dsUnalloc are gone. It has to let go of the source here, or it would be left pointing at
// destroyed objects.
TAllocForm::~TAllocForm() {
    cxgrdAlloc->setDataSource(nullptr);
    Rows.Close();
}

void TAllocForm::BuildControls() {
    auto *layout = new QVBoxLayout(this);
    auto *head = new QGridLayout;
    auto caption = [this](const QString &text) { return new QLabel(text, this); };
    lblAcCode = valueLabel(this);
    lblAcName = valueLabel(this);
    lblVchNo = valueLabel(this);
    lblCurrency = valueLabel(this);
    lblRate = valueLabel(this);
    lblToApply = valueLabel(this);
    lblApplied = valueLabel(this);
    lblBalance = valueLabel(this);
    lblCurrencyCaption = caption(QStringLiteral("Currency"));
    lblRateCaption = caption(QStringLiteral("Rate"));
    head->addWidget(caption(QStringLiteral("A/c Code")), 0, 0);
    head->addWidget(lblAcCode, 0, 1);
    head->addWidget(caption(QStringLiteral("A/c Name")), 0, 2);
    head->addWidget(lblAcName, 0, 3, 1, 3);
    head->addWidget(caption(QStringLiteral("Vch#")), 1, 0);
    head->addWidget(lblVchNo, 1, 1);
    head->addWidget(lblCurrencyCaption, 1, 2);
    head->addWidget(lblCurrency, 1, 3);
    head->addWidget(lblRateCaption, 1, 4);
    head->addWidget(lblRate, 1, 5);
    head->addWidget(caption(QStringLiteral("To Apply")), 2, 0);
    head->addWidget(lblToApply, 2, 1);
    head->addWidget(caption(QStringLiteral("Applied")), 2, 2);
    head->addWidget(lblApplied, 2, 3);
    head->addWidget(caption(QStringLiteral("Balance")), 2, 4);
    head->addWidget(lblBalance, 2, 5);
    layout->addLayout(head);

    cxgrdAlloc = new DataGrid(this);
    cxgrdAlloc->setObjectName(QStringLiteral("cxgrdAlloc"));
    BuildAllocationColumns(*cxgrdAlloc);
    cxgrdAlloc->setDataSource(&dsUnalloc);
    cxgrdAlloc->setEditable(true);
    connect(cxgrdAlloc, &DataGrid::buttonClicked, this, [this](const QString &) { cxgrdAllocButtonClick(); });
    // A character typed in the button cell (Space) allocates or clears the row; Enter and Tab move on, so
    // the amount typed before them stays.
    cxgrdAlloc->onKeyDown = [this](QKeyEvent *e) {
        // There may be no current cell, so the column is tested for null before its name is read.
        // Returning true marks the key as handled; false leaves it to the grid.
        const QModelIndex at = cxgrdAlloc->view()->currentIndex();
        const GridColumn *c = cxgrdAlloc->model()->columnAt(at.column());
        if (c && c->fieldName == QLatin1String("data_modified") && !e->text().isEmpty() &&
            e->text().at(0).isPrint()) {
            cxgrdAllocButtonClick();
            return true;
        }
        return false;
    };
    connect(cxgrdAlloc->view()->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const GridColumn *c = cxgrdAlloc->model()->columnAt(section);
        if (c && c->fieldName == QLatin1String("CURRENT_RATE"))
            cxgrdAllocColumnRateHeaderClick();
    });
    PopupMenu1 = new QMenu(this);
    PopupMenu1->addAction(QStringLiteral("Show Allocations"), this, [this] { ShowAllocations1Click(); });
    cxgrdAlloc->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxgrdAlloc->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(cxgrdAlloc->view()->viewport()->mapToGlobal(p)); });
    layout->addWidget(cxgrdAlloc, 1);

    auto *buttons = new QHBoxLayout;
    btnAutoAllocate = new QPushButton(QStringLiteral("Auto Allocate"), this);
    btnRemove = new QPushButton(QStringLiteral("Remove Allocation"), this);
    btnPrint = new QPushButton(QStringLiteral("Print"), this);
    btnApply = new QPushButton(QStringLiteral("Apply"), this);
    btnUndo = new QPushButton(QStringLiteral("Undo"), this);
    for (QPushButton *b : {btnAutoAllocate, btnRemove, btnPrint}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnApply);
    buttons->addWidget(btnUndo);
    layout->addLayout(buttons);
    // Wraps handlers that have no error handling of their own. SilentAbort ends the action without
    // a message, so it is caught ahead of the general case. Apply is connected without the wrapper
    // because btnApplyClick catches for itself, and Undo because it merely closes the dialog.
    auto guard = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const SilentAbort &) {
        } catch (const std::exception &e) {
            MessageDlg(messageOf(e), mtError, mbOK);
        }
    };
    connect(btnAutoAllocate, &QPushButton::clicked, this,
            [this, guard] { guard([this] { btnAutoAllocateClick(); }); });
    connect(btnRemove, &QPushButton::clicked, this, [this, guard] { guard([this] { btnRemoveClick(); }); });
    connect(btnPrint, &QPushButton::clicked, this, [this, guard] { guard([this] { btnPrintClick(); }); });
    connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
    connect(btnUndo, &QPushButton::clicked, this, [this] { btnUndoClick(); });
    resize(1150, 460);
}

// Runs after Rows.Load in LoadRows, as the display formats are set on the fields of the loaded
// dataset. The currency and rate labels disappear together with their captions when only one
// currency is in use.
void TAllocForm::SetFormats() {
    SetAllocationFormats(*cxgrdAlloc, cdsUnalloc, Rows.baseCurrency, Rows.baseDecimals, Rows.line.currCode,
                         Rows.line.noOfDecimals);
    const bool multi = MultiCurrencyEnabled;
    lblCurrency->setVisible(multi);
    lblCurrencyCaption->setVisible(multi);
    lblRate->setVisible(multi);
    lblRateCaption->setVisible(multi);
}

// Reads the line and ToAllocFcAmount from Rows, so ShowBillAllocation must have filled both
// beforehand. Totals are shown last, when the load has had its chance to change the applied
// amount.
void TAllocForm::LoadRows() {
    WaitCursor wait;
    lblAcCode->setText(Rows.line.acCode);
    lblAcName->setText(acname);
    lblVchNo->setText(Voucherno);
    lblCurrency->setText(Rows.line.currCode);
    // Up to 15 significant digits without padding zeros: a rate of 3.6725 is shown as 3.6725 and a
    // rate of 1 as 1.
    lblRate->setText(QString::number(Rows.line.currRate, 'g', 15));
    lblToApply->setText(
        FormatFloat(GetBracketFormat(Rows.line.noOfDecimals), Rows.ToAllocFcAmount.toDouble()));
    Rows.Load();
    SetFormats();
    ShowTotals();
}

// Called after a load and again through Rows.OnTotalsChanged. The balance is what is still
// unapplied: with 1000 to apply and 400 applied it shows 600. The subtraction is done in Currency
// and only the result becomes a double, which keeps binary rounding out of the difference.
void TAllocForm::ShowTotals() {
    const QString format = GetBracketFormat(Rows.line.noOfDecimals);
    lblApplied->setText(FormatFloat(format, Rows.AppliedFcAmount.toDouble()));
    lblBalance->setText(FormatFloat(format, (Rows.ToAllocFcAmount - Rows.AppliedFcAmount).toDouble()));
}

// Reached from the grid's button and from the key handler, neither of which goes through the guard
// of BuildControls, so errors are caught here.
void TAllocForm::cxgrdAllocButtonClick() {
    try {
        Rows.RowButton();
    } catch (const SilentAbort &) {
    } catch (const std::exception &e) {
        MessageDlg(messageOf(e), mtError, mbOK);
    }
}

void TAllocForm::btnAutoAllocateClick() {
    Rows.AutoAllocate();
}

void TAllocForm::btnRemoveClick() {
    Rows.RemoveAllocation();
}

void TAllocForm::btnPrintClick() {
    PreviewGridModal(cxgrdAlloc, QStringLiteral("Allocation"), QStringLiteral("Allocation"), false, true);
}

// The selected open item supplies the voucher key, while the account comes from the line being
// settled. Without a current row there is no key to look up, hence the early return.
void TAllocForm::ShowAllocations1Click() {
    if (!cdsUnalloc.Active() || cdsUnalloc.IsEmpty())
        return;
    ShowPreviousAllocations(F(cdsUnalloc, "TRAN_CODE").AsInteger(), F(cdsUnalloc, "TRAN_NO").AsInteger(),
                            F(cdsUnalloc, "SERIAL_NO").AsInteger(), Rows.line.acCode);
}

// Fetches the rate for the selected row alone, by that row's own currency; other rows keep theirs.
// The dataset must be in edit state before the field is set, and Post completes the change.
void TAllocForm::cxgrdAllocColumnRateHeaderClick() {
    if (!cdsUnalloc.Active() || cdsUnalloc.IsEmpty() || !dmAccounts)
        return;
    ensureEditing(cdsUnalloc);
    F(cdsUnalloc, "CURRENT_RATE").SetAsFloat(dmAccounts->GetCurrencyRate(S(cdsUnalloc, "CURRENCY_CODE")));
    cdsUnalloc.Post();
}

// Saves nothing. The flag is cleared explicitly because the caller reads AllocResult and not the
// dialog's own result code.
void TAllocForm::btnUndoClick() {
    AllocResult = false;
    reject();
}

// Chooses the save by AType: voucher mode goes through the caller's save sequence, the other two
// through SaveAllocationsOnly, with the rows' own dates for a statement.
void TAllocForm::btnApplyClick() {
    // The dialog closes whatever the save does; the caller learns the outcome from AllocResult.
    accept();
    // Cleared before any work, so the paths that return early, such as a save already in progress
    // or missing datasets, report that nothing was saved.
    AllocResult = false;
    try {
        // Completes a row edit that is still open, so that the balance check and the save see the
        // last amount typed. An error raised by this is reported below like a failed save.
        cdsUnalloc.CheckBrowseMode();
        if (AType == amVoucher)
            SaveVoucherMode();
        else
            SaveAllocationsOnly(AType == amStatement);
    } catch (const SilentAbort &) {
        AllocResult = false;
    } catch (const std::exception &e) {
        AllocResult = false;
        MessageDlg(messageOf(e), mtInformation, mbOK);
    }
}

// With ownDates (statement mode) each settlement row is dated by its own VOUCHER_DATE and a
// negative balance is refused first. Line mode uses one date for all rows and does not make that
// check here.
void TAllocForm::SaveAllocationsOnly(bool ownDates) {
    if (ownDates && Rows.HasNegativeBalance())
        throw EMvException(InvalidBalanceMessage);
    // This save needs a transaction of its own, so it does not start while one is open on the
    // connection. AllocResult stays false in that case.
    if (transactionActive()) {
        MessageDlg(SaveInProgressMessage, mtInformation, mbOK);
        return;
    }
    WaitCursor wait;
    QDateTime date = voucherdate;
    // In line mode the date in the caller's open header dataset takes precedence over the date
    // passed in; without such a dataset the passed one stands.
    if (!ownDates && AHdrDataSet && AHdrDataSet->Active())
        date = AHdrDataSet->FieldByName(QStringLiteral("VOUCHER_DATE")).AsDateTime();
    Rows.SaveSettlement(Voucherno, date, [&](DataSet &row) {
        return ownDates ? row.FieldByName(QStringLiteral("VOUCHER_DATE")).AsDateTime() : date;
    });
    // Reached only when SaveSettlement did not throw, so true means that the save went through.
    AllocResult = true;
}

// The balance is checked before the caller's sequence starts, so a refused allocation leaves the
// voucher unsaved too. Both datasets and the save function are required; without them the method
// returns with AllocResult still false.
void TAllocForm::SaveVoucherMode() {
    if (Rows.HasNegativeBalance())
        throw EMvException(InvalidBalanceMessage);
    if (!AHdrDataSet || !ADetDataSet || !VoucherSave)
        return;
    AllocResult = Rows.SaveWithVoucher(*AHdrDataSet, *ADetDataSet, Voucherno, VoucherSave);
}

// Fills the form's state, works out how much of the line is still free, loads the open items and
// runs the dialog. Returns false without showing it when other vouchers have used up the amount.
// The order matters: the currency conversion needs the line's currency and rate, and LoadRows
// needs the amount to allocate.
bool ShowBillAllocation(int AType, qint32 TranCode, qint32 TranNo, qint32 SerialNo,
                        const QString &VoucherText, const QDateTime &VoucherDate, const QString &AcCode,
                        const QString &AcName, Currency AmountToAllocate, const QString &DrCr,
                        const QString &CurrencyCode, double Rate, DataSet *HdrDataSet, DataSet *DetDataSet,
                        VoucherAllocationSave voucherSave) {
    TAllocForm form(MainForm);
    form.setWindowFlag(Qt::Window);
    form.AType = qint16(AType);
    form.Voucherno = VoucherText;
    form.voucherdate = VoucherDate;
    form.acname = AcName;
    form.AHdrDataSet = HdrDataSet;
    form.ADetDataSet = DetDataSet;
    form.VoucherSave = std::move(voucherSave);
    TAllocRows &rows = form.Rows;
    rows.baseCurrency = dmAccounts->AC_BaseCurrency();
    rows.baseDecimals = dmAccounts->AC_BaseCurrencyDecimals();
    rows.line.tranCode = TranCode;
    rows.line.tranNo = TranNo;
    rows.line.serialNo = SerialNo;
    rows.line.excludeSerial = SerialNo;
    rows.line.acCode = AcCode;
    rows.line.excludeSide = DrCr;
    // An empty currency means the base currency, and a rate of zero or less becomes 1. The
    // decimals are looked up afterwards, from the code this settles on.
    rows.line.currCode = CurrencyCode.isEmpty() ? rows.baseCurrency : CurrencyCode;
    rows.line.currRate = Rate > 0 ? Rate : 1.0;
    rows.line.noOfDecimals = dmAccounts->GetDecimal(rows.line.currCode);
    rows.CanAllocate = true;

    // What other vouchers applied against this line is a base amount: it is taken off in the line's
    // currency.
    Currency others;
    {
        WaitCursor wait;
        others = rows.ToLineCurrency(rows.AllocatedByOthers());
    }
    // With 1000 to allocate and 250 applied by other vouchers, 750 remains. With 1000 applied by
    // others the rest is 0, which counts as nothing to allocate; so does a negative rest.
    rows.ToAllocFcAmount = AmountToAllocate - others;
    if (others > Currency()) {
        const bool nothing = rows.ToAllocFcAmount <= Currency();
        // The second branch of the conditional takes in the whole rest of the concatenation, so
        // the remaining amount is named only when there is one.
        MessageDlg(rows.line.currCode + QStringLiteral(". ") + others.toString() +
                       QStringLiteral(" of this voucher is already allocated from another voucher(s)!") +
                       QStringLiteral("\n\r") +
                       (nothing ? QStringLiteral("There is nothing to allocate! ")
                                : QStringLiteral("Only ") + rows.line.currCode + QStringLiteral(". ") +
                                      rows.ToAllocFcAmount.toString() + QStringLiteral(" can be allocated")),
                   mtInformation, mbOK);
        if (nothing) {
            rows.CanAllocate = false;
            form.btnApply->setEnabled(false);
            return false;
        }
    }
    // The running totals start from zero before the rows are loaded and shown.
    rows.AppliedFcAmount = rows.AmtToApply = rows.BalFcAmtToApply = Currency();
    form.LoadRows();
    if (MainForm) {
        const QRect m = MainForm->geometry();
        // Places the dialog towards the lower right of the main window. Horizontally, a window at
        // 0 that is 1920 wide and a dialog 1150 wide give 1920 - 1150 - 55 = 715.
        form.move(m.left() + m.width() - form.width() - 55, m.height() - form.height() - 55);
    }
    ExecModal(form);
    return form.AllocResult;
}
