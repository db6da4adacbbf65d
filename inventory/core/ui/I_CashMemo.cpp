/*
 * Turns the sales invoice screen into counter screens that share transaction code 21 and differ in
 * labels, visible rows and form number. Constructors patch the document description through
 * SetCounterDocument, which also sets InvTranCode, the code that later steps read. Showing a
 * screen runs FormShow, then ShowCounterDocument, which binds the lists, opens the hinted
 * document, applies the control rules and only then picks the location for new lines. The POS and
 * delivery note screens inherit that show unchanged. The delivery note has its own create step and
 * adds an options menu whose actions follow the state of the header.
 */
#include "I_CashMemo.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/documents/ui/Receipt.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "inventory/core/IvCounter.h"
#include "inventory/core/IvSalesDocs.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "shell/core/Connections.h"
#include "shell/core/DataChain.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/LocalSettings.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

namespace {

TI_DataModule &iv() {
    return *I_DataModule;
}
TI_LkpDataModule &lk() {
    return *I_LkpDataModule;
}

}  // namespace

// Both status parameters are set before the reopen, because the query takes its parameters when it
// opens. Each holds the same "O", so neither slot lets in a second status.
void ReopenOpenJobs() {
    DataChain &jobs = dmAccounts->JobDeptL;
    jobs.sds.SetParam(QStringLiteral("STATUS1"), QStringLiteral("O"));
    jobs.sds.SetParam(QStringLiteral("STATUS2"), QStringLiteral("O"));
    ReopenDataSet(jobs.cds);
}

// ---- cash memo
// ------------------------------------------------------------------------------------------------

TI_CashMemoForm::TI_CashMemoForm(QWidget *parent) : TI_SalesInvoiceForm(parent) {
    SetCounterDocument(21, 20204021, QStringLiteral("Cash Memo"));
    // The account is the cash account; the customer a name on the narration row.
    lblCustomer->setText(QStringLiteral("Account"));
    ShowFormRow(edtShipTo, true, QStringLiteral("Customer"));
    cxBtnSelectShipto->setToolTip(QStringLiteral("Select Customer"));
    for (QWidget *w : std::initializer_list<QWidget *>{
             edtContact, edtAddress1, edtAddress2, edtAddress3, edtTel1, edtFax, cxdbtxtRef1, cxdbtxtRef2,
             cxdbtxtCrDays, cxdbeDueDate, cxdblkpTerms, cxdblkpCurr, cxdbtxtCurrRate, dbTextReg1})
        ShowFormRow(w, false);
    // eventFilter compares the watched object with this pointer, so the pointer and the installed
    // filter must name the same editor.
    NarrationEditor = cxdbtxtNarr;
    cxdbtxtNarr->installEventFilter(this);
}

// Copies the current description, changes it and writes it back, so parts not passed here keep
// what the base constructor set. An empty locSection leaves the earlier section in place.
// InvTranCode is set from the same argument, which keeps it equal to the description's code.
void TI_CashMemoForm::SetCounterDocument(qint16 tranCode, int formNo, const QString &caption,
                                         const QString &locSection) {
    TIvDocScreen d = Document();
    d.tranCode = tranCode;
    d.formNo = formNo;
    d.caption = caption;
    if (!locSection.isEmpty())
        d.locSection = locSection;
    SetDocument(d);
    InvTranCode = tranCode;
}

QString TI_CashMemoForm::FindSql() {
    return ivcounter::counterFindSql(InvTranCode, dmAccounts->AC_ActiveFinYrCode());
}

void TI_CashMemoForm::FormCreate() {
    TI_SalesInvoiceForm::FormCreate();
    lblTranName->setText(QStringLiteral("Cash Memo"));
}

// A hint of "21#345" opens 345, since everything after the first # is read as the number. A hint
// with no #, or with text there that is no whole number, gives 0, which asks for the last
// document.
void TI_CashMemoForm::OpenHintDocument() {
    qint32 number = 0;
    if (const QString hint = Hint(); hint.contains(QLatin1Char('#')))
        number = hint.section(QLatin1Char('#'), 1).toInt();
    OpenDocumentNo(number);
}

// The active code is set first, before the lists are bound and the document opened. The location
// is settled after the document is open, so it affects lines added from then on.
void TI_CashMemoForm::ShowCounterDocument(const QString &locSection, qint32 fallbackLoc) {
    IsWaiting = false;
    dmAccounts->SetAC_ActiveTranCode(InvTranCode);
    bindLists();
    iv().Shared().OpenInvAcMasL(QStringLiteral("H"));
    OpenHintDocument();
    ValidateControls();
    QString stored;
    AccessCompanySetting(locSection, QStringLiteral("Loc#"), QStringLiteral("-1"), QString(),
                         QStringLiteral("R"), stored);
    DataSet &locations = lk().cdsLocL;
    qint32 loc = stored.toInt();
    // The stored location counts only when it is not negative and is found in the list. With "-1"
    // stored, a fallback of 4 gives 4; with fallback 0 the list's current row decides, and a
    // closed or empty list gives PrevInvLocKey.
    if (loc < 0 || !locations.Locate(QStringLiteral("LOCKEY"), loc))
        loc = fallbackLoc > 0 ? fallbackLoc
              : locations.Active() && !locations.IsEmpty()
                  ? locations.FieldByName(QStringLiteral("LOCKEY")).AsInteger()
                  : iv().Shared().PrevInvLocKey;
    // A result of zero or less leaves LocKey1 as it was, and the combo below then shows that
    // earlier key.
    if (loc > 0)
        LocKey1 = loc;
    lkpLocation->setKeyValue(LocKey1);
    cxpgTrans->setCurrentWidget(cxtbsProdEntry);
}

// Calls the show of TBaseTransForm directly, so the invoice's own show steps do not run.
// ShowCounterDocument does the work in their place and needs InvTranCode set beforehand.
void TI_CashMemoForm::FormShow() {
    TBaseTransForm::FormShow();
    InvTranCode = 21;
    // Customers only, and the charges of sales.
    DataSet &parties = lk().cdsPartyL;
    // The filter is switched off while its text changes and on again before the reopen, so the
    // list comes back with customers only.
    parties.SetFiltered(false);
    parties.SetFilter(QStringLiteral("subgroup_type='R'"));
    parties.SetFiltered(true);
    ReopenDataSet(parties);
    ShowCounterDocument(QStringLiteral("Invoice"));
    RefreshDataChange();
}

// Works only while the header is being entered or edited. The chosen code goes to
// SetNarrationParty and not into the account field. A cancelled search changes nothing.
void TI_CashMemoForm::cxBtnSelectShiptoClick() {
    DataSet &h = Header();
    if (!h.Active() || !h.IsEditing())
        return;
    // The parties the invoice's header offers; the account stays the cash account.
    const QString chosen = PickReceiptAccount(QStringLiteral("H"), 1);
    if (chosen.isEmpty())
        return;
    iv().SalesDocs().SetNarrationParty(chosen, false);
}

QString TI_CashMemoForm::ReminderText() {
    return ivcounter::reminderText(InvTranCode, ShownNumber());
}

bool TI_CashMemoForm::eventFilter(QObject *watched, QEvent *event) {
    // Leaving the narration goes on to the lines.
    if (watched && watched == NarrationEditor && event->type() == QEvent::FocusOut && cxbtnAdd->isEnabled() &&
        cxbtnAdd->isVisible()) {
        // The base handles the focus loss before the focus moves on, and its answer is returned as
        // it is, so this step never swallows the event itself.
        const bool handled = TI_SalesInvoiceForm::eventFilter(watched, event);
        cxbtnAdd->setFocus();
        return handled;
    }
    return TI_SalesInvoiceForm::eventFilter(watched, event);
}

// ---- POS screen class
// -------------------------------------------------------------------------------------------

TI_POSForm::TI_POSForm(QWidget *parent) : TI_CashMemoForm(parent) {
    // Passes back the code and form number the cash memo constructor has just set; only the
    // caption changes.
    SetCounterDocument(InvTranCode, Document().formNo, QStringLiteral("POS"));
    // Click focus makes Tab pass over these three fields while the mouse can still enter them.
    for (QWidget *w : std::initializer_list<QWidget *>{cxdbeVchDate, cxdblkpPriceType, cxdblkpSalesman})
        w->setFocusPolicy(Qt::ClickFocus);
    edtShipTo->setDataField(QString());
    cxdbtxtNarr->setDataField(QString());
    lblDiscH->setText(QStringLiteral("Discount"));
}

// ---- cash-cum-delivery note
// ------------------------------------------------------------------------------------------

TI_CashCumDNForm::TI_CashCumDNForm(QWidget *parent) : TI_CashMemoForm(parent) {
    SetCounterDocument(21, 20215015, QStringLiteral("Cash Cum Delivery Note"));
    lblCustomer->setText(QStringLiteral("Stock A/c"));
    ShowFormRow(edtShipTo, true, QStringLiteral("Bank A/c"));
    lblNarration->setText(QStringLiteral("Narration"));
    // The cash memo constructor has just hidden these address rows, so they are turned on again
    // here.
    for (QWidget *w : std::initializer_list<QWidget *>{edtAddress1, edtAddress2, edtAddress3})
        ShowFormRow(w, true);
    cxgrpHD3->hide();
    btnPrintDirect->hide();
    btnOptions = new QPushButton(QStringLiteral("Options"), Panel1);
    btnOptions->setObjectName(QStringLiteral("btnOptions"));
    btnOptions->setAutoDefault(false);
    OptionsMenu = new QMenu(btnOptions);
    OptionsMenu->setObjectName(QStringLiteral("OptionsMenu"));
    GenerateReceiptVoucher1 = OptionsMenu->addAction(QStringLiteral("Generate Receipt Voucher"));
    GenerateReceiptVoucher1->setObjectName(QStringLiteral("GenerateReceiptVoucher1"));
    OptionsMenu->addSeparator();
    // The same QAction objects are put into both menus, so enabling or disabling one shows in both
    // places. Adding them does not make this menu their owner.
    for (QAction *a : PopupMenu->actions()) OptionsMenu->addAction(a);
    btnOptions->setMenu(OptionsMenu);
    // Places the button before the last two items of the bar: with six items it goes in at index
    // 4.
    qobject_cast<QBoxLayout *>(Panel1->layout())->insertWidget(Panel1->layout()->count() - 2, btnOptions);
}

void TI_CashCumDNForm::FormCreate() {
    // Replaces the create of the invoice, the cash memo and the base: no default location, and the currency
    // and tax fields keep their layout.
    dmAccounts->SetAC_ActiveTranCode(15);
    DataSet &charges = lk().cdsChargesL;
    ReopenDataSet(charges);
    charges.SetFilter(QStringLiteral("SORP<>'P'"));
    charges.SetFiltered(true);
    iv().Shared().OpenInvAcMasL(QStringLiteral("H"));
    ReopenOpenJobs();
    ValidateControls();
    cxpgTrans->setTabVisible(cxpgTrans->indexOf(cxtbsChargesEntry), false);
    cxpgTrans->setCurrentWidget(cxtbsProdEntry);
}

void TI_CashCumDNForm::btnNewClick() {
    TI_CashMemoForm::btnNewClick();
    // The base call may leave the header not in edit, so the focus moves to the account box only
    // when entry has really begun.
    if (Header().Active() && Header().IsEditing())
        cxdbbtnAcCodeH->setFocus();
}

void TI_CashCumDNForm::dsEntryStateChange() {
    TI_CashMemoForm::dsEntryStateChange();
    DataSet *h = dsEntry.GetDataSet();
    // A missing or closed dataset counts as browsing, so the menu button stays enabled then; the
    // voucher action has its own test below.
    const bool browsing = !h || !h->Active() || !h->IsEditing();
    btnOptions->setEnabled(browsing);
    // The voucher action needs a shown document whose REFNO is blank; a REFNO of spaces counts as
    // blank.
    GenerateReceiptVoucher1->setEnabled(
        h && h->Active() && !h->IsEmpty() &&
        h->FieldByName(QStringLiteral("REFNO")).AsString().trimmed().isEmpty());
}
