// The one-party receipt and payment screen on TReceiptPaymentData: builds the controls, binds and calls.
#include "accounts/documents/ui/ReceiptPayment.h"

#include "accounts/documents/VoucherSearches.h"

#include "accounts/documents/ui/Alloc.h"
#include "accounts/documents/ui/Receipt.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/SearchEx.h"
#include "platform/data/DataSetScopes.h"
#include "platform/db/Database.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiTags.h"
#include "platform/ui/WaitWindow.h"
#include "shell/ReportDelivery.h"
#include "shell/Session.h"
#include "shell/UMPassword.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace dsutil;

// The data sources get their datasets before BuildControls hangs editors on them. BindRules only
// stores callbacks, but these use the controls, so nothing may set them off until BuildControls
// has returned. TrnCode still holds Data's starting value here, and FormShow sets the texts that
// depend on it again.
TReceiptPaymentForm::TReceiptPaymentForm(QWidget *parent) : TBaseTransForm(parent) {
    setObjectName(QStringLiteral("TReceiptPaymentForm"));
    setWindowTitle(TrnCode == 4 ? QStringLiteral("Payment") : QStringLiteral("Receipt"));
    dsEntry.SetDataSet(&cdsTranHead);
    // The base's dsDetEntry and this form's dsDet both stand on cdsTranDet, so the party, amount
    // and cheque editors work on the same line as the base does.
    dsDetEntry.SetDataSet(&cdsTranDet);
    dsDet.SetDataSet(&cdsTranDet);
    dsUnalloc.SetDataSet(&cdsUnalloc);
    BindRules();
    BuildControls();
}

// Data and dsUnalloc are members of this class and die before the base class does, while the child
// widgets and the base's dsEntry and dsDetEntry live on into the base destructor. The grid and
// those two sources therefore have to let go here, while the datasets still exist.
TReceiptPaymentForm::~TReceiptPaymentForm() {
    cxgrdUnalloc->setDataSource(nullptr);
    Rows.Close();
    dsEntry.Release();
    dsDetEntry.Release();
}

// Ties the rules in Data to the screen. Data decides when the account, party or currency has
// changed, and the callbacks only refresh the controls that depend on it.
void TReceiptPaymentForm::BindRules() {
    Data.OnAccountChanged = [this] { ShowState(); };
    Data.OnPartyChanged = [this] {
        edtPartyName->reload();
        const bool any = LoadOpenItems();
        // An enabled btnSave is this form's sign that the voucher is being edited. Automatic
        // allocation needs that as well as at least one open item.
        btnAutoAllocate->setEnabled(any && btnSave->isEnabled());
    };
    Data.OnCurrencyChanged = [this](bool baseCurrency) { edtRate->setReadOnly(baseCurrency); };
}

// Builds the header's two columns, then the grid, the navigation and the connections. Editors on
// dsEntry work on the voucher header, and those on dsDet on its single party line.
void TReceiptPaymentForm::BuildControls() {
    auto *body = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    auto *leftBox = new QWidget(this);
    auto *rightBox = new QWidget(this);
    auto *left = new QFormLayout(leftBox);
    auto *right = new QFormLayout(rightBox);
    left->setContentsMargins(0, 0, 0, 0);
    right->setContentsMargins(0, 0, 0, 0);
    auto text = [this](DataSource *src, const char *field, bool upper = false) {
        auto *e = new DBTextEdit(this);
        e->setDataSource(src);
        e->setDataField(QLatin1String(field));
        e->setUpperCase(upper);
        return e;
    };
    auto date = [this](const char *field) {
        auto *e = new DBDateEdit(this);
        e->setDataSource(&dsEntry);
        e->setDataField(QLatin1String(field));
        return e;
    };
    edtVoucherNo = text(&dsEntry, "VOUCHER_NO");
    edtVoucherNo->setReadOnly(true);
    // Tag 1 marks an editor that stays read-only when the base opens the others for editing. The
    // voucher number and the party name carry it.
    setTag(edtVoucherNo, 1);
    edtDate = date("VOUCHER_DATE");
    edtRef1 = text(&dsEntry, "REF_DOC_NO");
    edtRef1Date = date("REF_DOC_DATE");
    edtRef2 = text(&dsEntry, "DOC_CR_REF");
    edtRef2Date = date("DOC_CR_DATE");
    cmbBranch = new DBLookupCombo(this);
    cmbBranch->setDataSource(&dsEntry);
    cmbBranch->setDataField(QStringLiteral("BRANCH_CODE"));
    // Without dmAccounts the combo is still built and bound, but it has no list to choose from.
    if (dmAccounts)
        cmbBranch->setListSource(&dmAccounts->fdqBranchL, QStringLiteral("BRANCH_CODE"),
                                 QStringLiteral("BRANCH_CODE"));
    left->addRow(QStringLiteral("Voucher No"), edtVoucherNo);
    left->addRow(QStringLiteral("Date"), edtDate);
    left->addRow(QStringLiteral("Ref#"), edtRef1);
    left->addRow(QStringLiteral("Ref Date"), edtRef1Date);
    left->addRow(QStringLiteral("Ref No"), edtRef2);
    left->addRow(QStringLiteral("Ref2 Date"), edtRef2Date);
    left->addRow(QStringLiteral("Branch"), cmbBranch);

    edtParty = new DBButtonEdit(this);
    edtParty->setDataSource(&dsDet);
    // This AC_CODE is the line's, the party. The AC_CODE under cmbDepositTo further down is the
    // header's, the cash or bank account. The fields share a name but sit in different datasets.
    edtParty->setDataField(QStringLiteral("AC_CODE"));
    edtParty->setUpperCase(true);
    edtPartyName = text(&dsDet, "ac_name");
    edtPartyName->setReadOnly(true);
    setTag(edtPartyName, 1);
    lblParty = new QLabel(TrnCode == 4 ? QStringLiteral("Paid to") : QStringLiteral("Received from"), this);
    edtAmount = new DBCalcEdit(this);
    edtAmount->setDataSource(&dsDet);
    edtAmount->setDataField(QStringLiteral("FC_AMOUNT"));
    cmbDepositTo = new DBLookupCombo(this);
    cmbDepositTo->setDataSource(&dsEntry);
    cmbDepositTo->setDataField(QStringLiteral("AC_CODE"));
    cmbDepositTo->setListSource(&cdsCashBank, QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME"));
    cmbCurrency = new DBLookupCombo(this);
    cmbCurrency->setDataSource(&dsEntry);
    cmbCurrency->setDataField(QStringLiteral("CURRENCY_CODE"));
    if (dmAccounts)
        cmbCurrency->setListSource(&dmAccounts->cdsCurrencyL, QStringLiteral("CURRENCY_CODE"),
                                   QStringLiteral("CURRENCY_CODE"));
    edtRate = new DBCalcEdit(this);
    edtRate->setDataSource(&dsEntry);
    edtRate->setDataField(QStringLiteral("CONV_RATE"));
    edtNarration = text(&dsEntry, "NARRATION");
    edtNarration2 = text(&dsEntry, "NARRATION2");
    right->addRow(lblParty, edtParty);
    right->addRow(QString(), edtPartyName);
    right->addRow(QStringLiteral("Amount"), edtAmount);
    right->addRow(QStringLiteral("Deposit to"), cmbDepositTo);
    right->addRow(QStringLiteral("Currency"), cmbCurrency);
    right->addRow(QStringLiteral("Rate"), edtRate);
    right->addRow(QStringLiteral("Narration"), edtNarration);
    right->addRow(QString(), edtNarration2);

    // The cheque editors share one panel, so that ShowState can show or hide them together when
    // the deposit account changes.
    pnlCheque = new QWidget(this);
    auto *cheque = new QFormLayout(pnlCheque);
    cheque->setContentsMargins(0, 0, 0, 0);
    edtChequeNo = text(&dsDet, "CHEQUE_NO");
    edtChequeDate = new DBDateEdit(pnlCheque);
    edtChequeDate->setDataSource(&dsDet);
    edtChequeDate->setDataField(QStringLiteral("CHEQUE_DATE"));
    chkPostDated = new DBCheckBox(QStringLiteral("Post Dated"), pnlCheque);
    chkPostDated->setDataSource(&dsEntry);
    chkPostDated->setDataField(QStringLiteral("TRAN_TYPE"));
    // Ticked stores P in the header's TRAN_TYPE and unticked stores N, so the tick box sets the
    // type of the whole voucher and not just of the line.
    chkPostDated->setValues(QStringLiteral("P"), QStringLiteral("N"));
    edtBank = text(&dsDet, "BANK", true);
    cheque->addRow(QStringLiteral("Cheque No"), edtChequeNo);
    cheque->addRow(QStringLiteral("Cheque Date"), edtChequeDate);
    cheque->addRow(QString(), chkPostDated);
    cheque->addRow(QStringLiteral("Bank"), edtBank);
    right->addRow(pnlCheque);
    top->addWidget(leftBox);
    top->addWidget(rightBox);
    body->addLayout(top);

    buildAllocationGrid(body);
    buildVoucherNavigation();
    connectButtons();
    // A virtual call made while the base class was being constructed could not have reached this
    // override. It is run once here, now that the controls it sets exist.
    TReceiptPaymentForm::dsEntryStateChange();
}

void TReceiptPaymentForm::buildAllocationGrid(QVBoxLayout *body) {
    lblCancelled = new QLabel(QStringLiteral("  C a n c e l l e d"), this);
    lblCancelled->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    lblCancelled->hide();
    body->addWidget(lblCancelled);

    cxgrdUnalloc = new DataGrid(this);
    cxgrdUnalloc->setObjectName(QStringLiteral("cxgrdUnalloc"));
    BuildAllocationColumns(*cxgrdUnalloc);
    cxgrdUnalloc->setDataSource(&dsUnalloc);
    body->addWidget(cxgrdUnalloc, 1);
    connect(cxgrdUnalloc, &DataGrid::buttonClicked, this,
            [this](const QString &) { RunHandler([this] { cxgrdUnallocButtonClick(); }); });
    // Lets the keyboard do what the cell's button does. In the data_modified column a key that
    // carries text, such as Space, allocates the row and is reported as handled. An arrow key has
    // no text and goes on to the grid.
    cxgrdUnalloc->onKeyDown = [this](QKeyEvent *e) {
        // column() is -1 when no cell is current, so the column found has to be tested before its
        // field name is read.
        const GridColumn *c = cxgrdUnalloc->model()->columnAt(cxgrdUnalloc->view()->currentIndex().column());
        if (c && c->fieldName == QLatin1String("data_modified") && !e->text().isEmpty()) {
            RunHandler([this] { cxgrdUnallocButtonClick(); });
            return true;
        }
        return false;
    };

    auto *buttons = new QHBoxLayout;
    btnAutoAllocate = new QPushButton(QStringLiteral("Auto Allocate"), this);
    btnRemoveAllocation = new QPushButton(QStringLiteral("Remove Allocation"), this);
    buttons->addWidget(btnAutoAllocate);
    buttons->addWidget(btnRemoveAllocation);
    buttons->addStretch();
    body->addLayout(buttons);
    // The cast is not checked at run time, so pnlTrans must carry a QVBoxLayout. Only this call
    // puts everything gathered in body on the screen.
    static_cast<QVBoxLayout *>(pnlTrans->layout())->addLayout(body);
}

void TReceiptPaymentForm::buildVoucherNavigation() {
    auto *nav = qobject_cast<QHBoxLayout *>(Panel1->layout());
    btnFirst = new QPushButton(QStringLiteral("First"), Panel1);
    btnPrior = new QPushButton(QStringLiteral("Prior"), Panel1);
    btnNext = new QPushButton(QStringLiteral("Next"), Panel1);
    btnLast = new QPushButton(QStringLiteral("Last"), Panel1);
    int at = 0;
    // The index counts up from 0, so First, Prior, Next and Last take places 0 to 3 and whatever
    // the bar already held moves to their right.
    for (QPushButton *b : {btnFirst, btnPrior, btnNext, btnLast}) nav->insertWidget(at++, b);
    cxDBNavigator->hide();
}

void TReceiptPaymentForm::connectButtons() {
    bindClick(btnFind, [this] { btnFindClick(); });
    // Removes every handler connected to this button's click so far. Without it one click would
    // run the earlier handler and btnPrintDirectClick as well.
    QObject::disconnect(btnPrintDirect, &QPushButton::clicked, nullptr, nullptr);
    bindClick(btnPrintDirect, [this] { btnPrintDirectClick(); });
    bindClick(btnFirst, [this] { btnFirstClick(); });
    bindClick(btnPrior, [this] { btnPriorClick(); });
    bindClick(btnNext, [this] { btnNextClick(); });
    bindClick(btnLast, [this] { btnLastClick(); });
    bindClick(btnAutoAllocate, [this] { btnAutoAllocateClick(); });
    bindClick(btnRemoveAllocation, [this] { btnRemoveAllocationClick(); });
    connect(edtParty, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { edtPartyButtonClick(); }); });
}

// ---- opening ----------------------------------------------------------------------------------------------

void TReceiptPaymentForm::FormShow() {
    TBaseTransForm::FormShow();
    // The code must be settled before the control defaults, lists and vouchers below are fetched
    // by it. An active code of 0 or less leaves Data's own value standing.
    if (dmAccounts && dmAccounts->AC_ActiveTranCode() > 0)
        TrnCode = dmAccounts->AC_ActiveTranCode();
    if (!ActiveMenuCaption.isEmpty())
        setWindowTitle(ActiveMenuCaption);
    lblTranName->setText(windowTitle());
    // The constructor chose this label from the code it had then, which the lines above may have
    // replaced.
    lblParty->setText(TrnCode == 4 ? QStringLiteral("Paid to") : QStringLiteral("Received from"));
    TdmAccounts &dm = *dmAccounts;
    dm.GetTranControlDefaults(qint16(TrnCode));
    for (DataChain *c : {&dm.AcmasterL, &dm.CurrencyL, &dm.DefAcMasL}) c->Reopen();
    if (BranchEnabled)
        dm.BranchL.Reopen();
    Data.CashBank.Reopen();
    Data.TranCtrl.Reopen();
    for (QWidget *w : std::initializer_list<QWidget *>{cmbCurrency, edtRate})
        w->setVisible(MultiCurrencyEnabled);
    ShowFormRow(cmbBranch, BranchEnabled);
    // The combos re-read their lists only after the datasets behind them were reopened above. In
    // the other order they would offer the old rows.
    for (DBLookupCombo *c : {cmbDepositTo, cmbCurrency, cmbBranch}) c->reloadList();
    ApplyTranCtrl();
    // Comes last, because showing a voucher relies on the code, the lists and the field captions
    // set up before it.
    OpenLast();
}

void TReceiptPaymentForm::FormClose() {
    cdsCashBank.Close();
    Data.cdsTranCtrl.Close();
    TBaseTransForm::FormClose();
}

// Shows, hides and names the four reference rows from the code's control row. With UFLD1VISIBLE at
// 1 and an empty UFLD1CAPTION, edtRef1 appears as "Ref#". With no control row, flag is false for
// all four and they are hidden.
void TReceiptPaymentForm::ApplyTranCtrl() {
    DataSet &t = dmAccounts->cdsTranCtrlDef;
    const bool row = t.Active() && !t.IsEmpty();
    auto flag = [&](const char *name) { return row && F(t, name).AsInteger() == 1; };
    auto caption = [&](const char *name, const QString &fallback) {
        const QString c = row ? S(t, name) : QString();
        return c.isEmpty() ? fallback : c;
    };
    const struct {
        QWidget *editor;
        const char *visible, *caption;
        QString fallback;
    } fields[] = {{edtRef1, "UFLD1VISIBLE", "UFLD1CAPTION", QStringLiteral("Ref#")},
                  {edtRef1Date, "UFLD2VISIBLE", "UFLD2CAPTION", QStringLiteral("Ref Date")},
                  {edtRef2, "UFLD3VISIBLE", "UFLD3CAPTION", QStringLiteral("Ref No")},
                  {edtRef2Date, "UFLD4VISIBLE", "UFLD4CAPTION", QStringLiteral("Ref2 Date")}};
    for (const auto &f : fields) ShowFormRow(f.editor, flag(f.visible), caption(f.caption, f.fallback));
}

// The common last step after a voucher is opened or saved. With no voucher the open items are not
// loaded at all, any is false and Auto Allocate stays disabled.
void TReceiptPaymentForm::ShowOpened() {
    SetFormats();
    const bool any = Data.HasVoucher() && LoadOpenItems();
    btnAutoAllocate->setEnabled(any && btnSave->isEnabled());
    ShowState();
}

void TReceiptPaymentForm::OpenVoucher(qint32 VoucherNo) {
    Data.OpenVoucher(VoucherNo);
    ShowOpened();
}

void TReceiptPaymentForm::OpenFirst() {
    Data.OpenFirst();
    ShowOpened();
}

void TReceiptPaymentForm::OpenLast() {
    Data.OpenLast();
    ShowOpened();
}

// Data does the loading, and this adds what the grid needs: number formats for both the base
// currency and the currency of the allocation line, and the right to edit. Callers use the result
// to enable Auto Allocate.
bool TReceiptPaymentForm::LoadOpenItems() {
    const bool any = Data.LoadOpenItems();
    // The formats are set on the dataset's fields, so they wait until the rows are open.
    if (Rows.cdsUnalloc.Active()) {
        const AllocLine &line = Rows.line;
        SetAllocationFormats(*cxgrdUnalloc, cdsUnalloc, Rows.baseCurrency, Rows.baseDecimals, line.currCode,
                             line.noOfDecimals);
    }
    cxgrdUnalloc->setEditable(btnSave->isEnabled());
    return any;
}

// Gives the amount the decimals of the voucher's currency. With no header row it returns early and
// leaves the formats and the rate editor as they were.
void TReceiptPaymentForm::SetFormats() {
    DataSet &h = cdsTranHead;
    if (!h.Active() || h.IsEmpty())
        return;
    const QString currency = S(h, "CURRENCY_CODE");
    const QString format = GetBracketFormat(dmAccounts->GetDecimal(currency));
    if (Field *f = cdsTranDet.FindField(QStringLiteral("FC_AMOUNT")))
        f->SetDisplayFormat(format);
    // The rate can be typed only while a voucher in a foreign currency is being edited; in the
    // base currency there is nothing to convert.
    edtRate->setReadOnly(currency == dmAccounts->AC_BaseCurrency() || !btnSave->isEnabled());
}

// Status C on the header shows the cancelled notice. The cheque panel depends on the deposit
// account, so this also runs when that account changes.
void TReceiptPaymentForm::ShowState() {
    DataSet &h = cdsTranHead;
    const bool any = h.Active() && !h.IsEmpty();
    lblCancelled->setVisible(any && S(h, "TRAN_STATUS") == QLatin1String("C"));
    pnlCheque->setVisible(Data.IsBankDeposit());
}

void TReceiptPaymentForm::btnFirstClick() {
    WaitCursor wait;
    OpenFirst();
}

void TReceiptPaymentForm::btnLastClick() {
    WaitCursor wait;
    OpenLast();
}

void TReceiptPaymentForm::btnPriorClick() {
    DataSet &h = cdsTranHead;
    // With no voucher on the screen the search starts from 0.
    const qint32 current = h.Active() && !h.IsEmpty() ? F(h, "VOUCHER_NO").AsInteger() : 0;
    WaitCursor wait;
    // A result of 0 means there is no earlier voucher, and the one on the screen stays.
    if (const qint32 n = dmAccounts->PriorVoucher(TrnCode, current, QStringLiteral("TRANHEAD"),
                                                  QStringLiteral("VOUCHER_NO")))
        OpenVoucher(n);
}

void TReceiptPaymentForm::btnNextClick() {
    DataSet &h = cdsTranHead;
    const qint32 current = h.Active() && !h.IsEmpty() ? F(h, "VOUCHER_NO").AsInteger() : 0;
    WaitCursor wait;
    if (const qint32 n = dmAccounts->NextVoucher(TrnCode, current, QStringLiteral("TRANHEAD"),
                                                 QStringLiteral("VOUCHER_NO")))
        OpenVoucher(n);
}

void TReceiptPaymentForm::btnFindClick() {
    const QString code = QString::number(TrnCode);
    QVariant chosen;
    // The code is part of the key, so receipts search under "Receipt-3" and payments under
    // "Receipt-4".
    const QString key = QStringLiteral("Receipt-") + code;
    if (TSearchExForm::GetCodeFromQuery(CashBankSearchQuery(TrnCode, dmAccounts->AC_ActiveFinYrCode()),
                                        QStringLiteral("Voucher_No"), AcctDataConnection(), chosen,
                                        QStringLiteral("CUSTOMER"), key, key) &&
        chosen.isValid())
        OpenVoucher(chosen.toInt());
}

void TReceiptPaymentForm::btnPrintClick() {
    TBaseTransForm::btnPrintClick();
    DataSet &h = cdsTranHead;
    // The hook may be unset, so it is tested before the call. Code and number come from the header
    // row, so the voucher printed is the one shown.
    if (h.Active() && !h.IsEmpty() && ShowVoucherPrintDialogHook)
        ShowVoucherPrintDialogHook(F(h, "TRAN_CODE").AsInteger(), F(h, "VOUCHER_NO").AsInteger(),
                                   QStringLiteral("A"));
}

void TReceiptPaymentForm::btnPrintDirectClick() {
    // Calls the base's print step and not this class's btnPrintClick, which would open the print
    // dialog as well.
    TBaseTransForm::btnPrintClick();
    DataSet &h = cdsTranHead;
    if (h.Active() && !h.IsEmpty() && PrintVoucherDirectHook)
        PrintVoucherDirectHook(F(h, "TRAN_CODE").AsInteger(), F(h, "VOUCHER_NO").AsInteger(),
                               QStringLiteral("A"));
}

// ---- entry ------------------------------------------------------------------------------------------------

void TReceiptPaymentForm::btnNewClick() {
    // The base's handler is passed in as a callback, so Data chooses the moment within its own
    // steps at which the base starts the new voucher.
    Data.NewVoucher([this] { TBaseTransForm::btnNewClick(); });
    edtDate->setFocus();
    // A new voucher has no open items on the screen yet. OnPartyChanged enables the button once a
    // party with open items has been entered.
    btnAutoAllocate->setEnabled(false);
    SetFormats();
    ShowState();
}

void TReceiptPaymentForm::btnEditClick() {
    // Returns nothing that is tested here, so only an exception from it can keep the base from
    // starting the edit.
    Data.CheckEditable();
    TBaseTransForm::btnEditClick();
}

void TReceiptPaymentForm::edtPartyButtonClick() {
    DataSet &d = cdsTranDet;
    if (!cdsTranHead.IsEditing() || !d.Active())
        return;
    const QString chosen = PickReceiptAccount(QStringLiteral("D"), TrnCode);
    if (chosen.isEmpty())
        return;
    // The header being in edit does not mean the line is, so the line is put into edit before its
    // field is written.
    ensureEditing(d);
    F(d, "AC_CODE").SetAsString(chosen);
}

// Both the cell's button and the key handler end here, so this one test keeps allocations from
// changing while the voucher is only viewed.
void TReceiptPaymentForm::cxgrdUnallocButtonClick() {
    if (btnSave->isEnabled())
        Data.AllocateCurrentRow();
}

void TReceiptPaymentForm::btnAutoAllocateClick() {
    if (btnSave->isEnabled())
        Data.AutoAllocate();
}

void TReceiptPaymentForm::btnRemoveAllocationClick() {
    if (btnSave->isEnabled())
        Data.RemoveAllocation();
}

// ---- save, cancel, undo --------------------------------------------------------------------------------

void TReceiptPaymentForm::btnSaveClick() {
    // Only a successful save refreshes the screen. After any other result the entry stays as
    // typed, so the user can go on with it.
    if (Data.Save(windowTitle()).saved())
        ShowOpened();
}

// Delete here means cancel: the voucher is marked and then saved through the ordinary save, so its
// row stays. One that already has status C is left alone without a question.
void TReceiptPaymentForm::btnDeleteClick() {
    TBaseTransForm::btnDeleteClick();
    DataSet &h = cdsTranHead;
    if (!h.Active() || h.IsEmpty() || S(h, "TRAN_STATUS") == QLatin1String("C"))
        return;
    if (MessageDlg(QStringLiteral("Are you sure you want to cancel this transaction?"), mtConfirmation,
                   mbYesNo) != mrYes)
        return;
    Data.MarkCancelled();
    btnSaveClick();
}

void TReceiptPaymentForm::btnUndoClick() {
    // The allocation rows are closed before the header and line are undone, so none of them
    // outlives the entry it belongs to.
    Rows.Close();
    TBaseTransForm::btnUndoClick();
    Data.Undo();
    // Undoing a voucher that was never saved can leave no header row, and then the last voucher is
    // shown instead.
    if (cdsTranHead.Active() && cdsTranHead.IsEmpty())
        OpenLast();
    // Rows was closed at the top, so the open items have to be loaded again for the voucher now
    // shown.
    const bool any = LoadOpenItems();
    btnAutoAllocate->setEnabled(any && btnSave->isEnabled());
    ShowState();
}

void TReceiptPaymentForm::dsEntryStateChange() {
    TBaseTransForm::dsEntryStateChange();
    const bool editing = btnSave->isEnabled();
    // The base can report a state change before the controls exist. btnRemoveAllocation is created
    // after edtRate, the grid and btnAutoAllocate, so once it is set the others are too. Keep that
    // order in the build methods.
    if (btnRemoveAllocation) {
        btnRemoveAllocation->setEnabled(editing);
        btnAutoAllocate->setEnabled(editing && cdsUnalloc.Active() && !cdsUnalloc.IsEmpty());
        cxgrdUnalloc->setEditable(editing);
        // The tests run from left to right, so the currency is read only when the header is open
        // and has a row.
        edtRate->setReadOnly(!editing || !cdsTranHead.Active() || cdsTranHead.IsEmpty() ||
                             S(cdsTranHead, "CURRENCY_CODE") == dmAccounts->AC_BaseCurrency());
    }
}
