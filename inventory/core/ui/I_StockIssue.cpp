/*
 * Turns the invoice counter form into two screens for stock leaving a location at cost: the plain
 * issue and the job card derived from it. The constructors hide or rebind inherited editors and
 * add new ones. The show sets the transaction code before anything reads it, then settles the
 * location, filters the charges and displays the document. Sale fields are hidden again whenever a
 * document is shown, since other steps can make them visible. Button handlers check the header's
 * state, let the user choose and pass the choice to the data module's sales documents object,
 * which changes the data.
 */
#include "I_StockIssue.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/SearchEx.h"
#include "accounts/documents/ui/Receipt.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "inventory/core/IvCounter.h"
#include "inventory/core/IvDocuments.h"
#include "inventory/core/IvSalesDocs.h"
#include "inventory/core/ui/IvScreenParts.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/UiTags.h"
#include "shell/core/Connections.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/SessionState.h"

#include <QAction>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using ivui::bound;
using ivui::headerEditor;
using ivui::keepNameReadable;

namespace {

// Dereferenced without a check, as is the lookup module below, so both modules must exist before a
// screen here uses them.
TI_DataModule &iv() {
    return *I_DataModule;
}
TI_LkpDataModule &lk() {
    return *I_LkpDataModule;
}

// A figure worked out by the rules: shown, never typed.
template <class Editor>
Editor *shown(QWidget *parent, const char *name, DataSource *source, const char *field) {
    // Read-only stops typing and the focus policy takes the editor out of the tab order; the
    // binding stays, so the figure still follows its dataset.
    Editor *e = bound<Editor>(parent, name, source, field, -1);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

// The labels of the totals strip the base lays out without names.
void hideLabel(QWidget *box, const QString &text) {
    // The match is on the exact caption, at any depth inside the box, and hides each label that
    // has it. If the base form's caption changes, the label stays visible until the text passed
    // here changes too.
    for (QLabel *l : box->findChildren<QLabel *>())
        if (l->text() == text)
            l->hide();
}

// A closed dataset counts as not editing, so a handler can call this before it reads a field.
bool editing(DataSet &h) {
    return h.Active() && h.IsEditing();
}

// A search query of the session's year (its placeholder :Y).
TSearchQuery ofYear(const QString &sql) {
    return {sql, {{QStringLiteral("Y"), dmAccounts->AC_ActiveFinYrCode()}}};
}

}  // namespace

// ---- stock issue
// --------------------------------------------------------------------------------------------------

TI_StockIssueForm::TI_StockIssueForm(QWidget *parent) : TI_POSForm(parent) {
    // A job card passes through this constructor too and sets its own values afterwards.
    SetCounterDocument(20, 20216020, QStringLiteral("Stock Issue"), QStringLiteral("SI"));
    // The issue account is the settings' and not shown; no party, prices, currency, salesman or terms.
    cxdbbtnAcCodeH->setDataField(QString());
    // cxdbtxtNarr is among these because cxdbbtnNarr, added below, takes over NARRATION with a
    // button for choosing a party.
    for (QWidget *w : std::initializer_list<QWidget *>{cxdbbtnAcCodeH, cxdblkpPriceType, edtShipTo, cmbBranch,
                                                       cxDBTextEdit22, cxdbtxtNarr})
        ShowFormRow(w, false);
    for (QWidget *w : std::initializer_list<QWidget *>{cxDBTextEditAcName, btnNewCust, cxBtnReload,
                                                       rgTranType, cxDBRgPaymentType, cxgrpHD3})
        w->hide();
    cxdbbtnNarr = bound<DBButtonEdit>(cxgrpHD2, "cxdbbtnNarr", &dsEntry, "NARRATION");
    qobject_cast<QFormLayout *>(cxgrpHD2->layout())
        ->addRow(QStringLiteral("Narration / Customer"), cxdbbtnNarr);
    connect(cxdbbtnNarr, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { cxdbbtnNarrPropertiesButtonClick(); }); });
    // Inherited code that works through NarrationEditor now gets the button editor, and the event
    // filter sends this editor's events to the form as well.
    NarrationEditor = cxdbbtnNarr;
    cxdbbtnNarr->installEventFilter(this);

    // Lines at cost: the cost-of-sales account of each line instead of discounts, net amounts and tax.
    DataGrid *g = cxgrdProdEntry;
    // The cell is keyed by AC_CODE while its list shows code and name. columnsChanged comes after
    // the column is fully described, so the grid does not take it up half set.
    GridColumn &cac = g->addColumn(QStringLiteral("CAC_CODE"), QStringLiteral("Cost of Sales A/c"));
    cac.editor = ColumnEditor::Lookup;
    cac.lookupList = &dmAccounts->cdsAcmasterL;
    cac.lookupKeyField = QStringLiteral("AC_CODE");
    cac.lookupListFields = QStringLiteral("AC_CODE;AC_NAME");
    g->columnsChanged();
    for (const char *f : {"DISC_PER", "DISC_AMOUNT", "netamount", "TAX_CODE", "DONO"})
        g->setColumnVisible(QLatin1String(f), false);
    HideSaleFields();
}

// Hiding is all it does, so it can be repeated: it runs from the constructor, from
// ValidateControls and from DocumentShown. The repeats matter because a field can become visible
// in between, as FormCreate does with lblTax and edtTax. The two total captions have no member to
// hide them by, so they are found by their text.
void TI_StockIssueForm::HideSaleFields() {
    for (QWidget *w : std::initializer_list<QWidget *>{
             cxDBTextEdit2, cxDBTextEdit3, cxdbtxtDiscPerc, cxdbtxtDiscAmt, lblDiscPerc, lblDiscH, lblTax,
             edtTax, lblPaymentMethod, cxDBLkpPaymentMethod, lblPaidNow, edtPaidNow, lblAdvanceInvNo,
             edtAdvanceInvNo, lblBalanceDue, edtBalanceDue})
        w->hide();
    hideLabel(cxgrpTotal, QStringLiteral("Item Total"));
    hideLabel(cxgrpTotal, QStringLiteral("Net Amount"));
}

// Does not call the inherited FormCreate. With tax on, the tax total and both tax columns are
// switched on here; ValidateControls later hides the total and the line column, and DocumentShown
// hides the total.
void TI_StockIssueForm::FormCreate() {
    // Only the tax fields; the issue's show sets up the rest.
    const bool tax = IsTaxEnabled;
    lblTax->setVisible(tax);
    edtTax->setVisible(tax);
    cxgrdProdEntry->setColumnVisible(QStringLiteral("TAX_CODE"), tax);
    cxgrdChargesEntry->setColumnVisible(QStringLiteral("TAX_CODE"), tax);
    // Both conditions must hold: with tax on and a base currency of USD the box stays hidden.
    cxCbTaxInclusive->setVisible(tax && dmAccounts->AC_BaseCurrency() == QLatin1String("AUD"));
}

// Names TBaseTransForm::FormShow directly, which skips any show defined between that class and
// this one. The caller must have set InvTranCode already, since ValidateControls selects its
// settings by it.
void TI_StockIssueForm::ShowIssue(const QString &locSection) {
    TBaseTransForm::FormShow();
    DataSet &charges = lk().cdsChargesL;
    // The location of the issue: the last one of this screen, else the data module's default, else the
    // settings' location, else the first of the list.
    qint32 fallback = iv().Shared().PrevInvLocKey;
    // For example, a previous key of 0 with LOCKEY 3 gives 3, while a previous key of 5 is kept
    // and LOCKEY is not read.
    if (fallback <= 0)
        fallback = iv().Shared().SettingInt("LOCKEY");
    ShowCounterDocument(locSection, fallback);
    // The filter is taken off, changed and put back on, so the rows are selected anew without the
    // charges marked P. It sits on the lookup module's own dataset, so whoever else reads
    // cdsChargesL meets it too.
    charges.SetFiltered(false);
    charges.SetFilter(QStringLiteral("SORP<>'P'"));
    charges.SetFiltered(true);
    if (GridColumn *desc = cxgrdProdEntry->columnByField(QStringLiteral("PRODDESC"))) {
        // The description can be typed over only when the trimmed setting is exactly a capital Y;
        // blank, N or a small y leaves the column read-only.
        desc->readOnly = iv().Shared().SettingText("ALLOW_EDIT_PRODDESC").trimmed() != QLatin1String("Y");
        cxgrdProdEntry->columnsChanged();
    }
    lblTranName->setText(windowTitle());
    // The call is virtual: for a job card it also opens the job row.
    DocumentShown();
    btnNew->setFocus();
}

void TI_StockIssueForm::FormShow() {
    InvTranCode = 20;
    ShowIssue(QStringLiteral("SI"));
}

// Replaces the inherited method without calling it and serves both screens: InvTranCode, 20 or 24,
// selects the settings.
void TI_StockIssueForm::ValidateControls() {
    cxpgTrans->setTabVisible(cxpgTrans->indexOf(cxtbsChargesEntry), false);
    cxpgTrans->setTabVisible(cxpgTrans->indexOf(cxtbsOthers), false);
    cxgrdProdEntry->setColumnVisible(QStringLiteral("TAX_CODE"), false);
    HideSaleFields();
    const TIvTranControl control = IvTranControl(InvTranCode);
    bool anyField = false;
    // A code without a control record shows none of the five fields. An empty caption leaves the
    // label's present text, and the group box goes when no field is on, so no empty frame remains.
    for (int i = 0; i < 5; ++i) {
        const bool on = control.found && control.fieldVisible[i];
        lblUFld[i]->setVisible(on);
        cxdbtxtUFld[i]->setVisible(on);
        if (on && !control.fieldCaption[i].isEmpty())
            lblUFld[i]->setText(control.fieldCaption[i]);
        anyField = anyField || on;
    }
    cxgrpUFlds->setVisible(anyField);
    // Each column depends on the one before it: with job allocation on, showDept off and showJob
    // on, dept is false, so the job and cccode columns are hidden as well. With all three on,
    // cccode still needs LCModuleEnabled.
    const bool dept = JobAllocationEnabled && control.showDept;
    const bool job = dept && control.showJob;
    cxgrdProdEntry->setColumnVisible(QStringLiteral("DEPTCODE"), dept);
    cxgrdProdEntry->setColumnVisible(QStringLiteral("JOB_NO"), job);
    cxgrdProdEntry->setColumnVisible(QStringLiteral("cccode"), job && LCModuleEnabled);
    cxgrdProdEntry->setColumnVisible(QStringLiteral("EXPIRYDATE"),
                                     iv().Shared().SettingInt("SHOWEXPIRYDATE") == 1);
}

void TI_StockIssueForm::DocumentShown() {
    TI_POSForm::DocumentShown();
    HideSaleFields();
}

void TI_StockIssueForm::cxdbbtnNarrPropertiesButtonClick() {
    DataSet &h = Header();
    if (!editing(h))
        return;
    // An empty result means nothing was chosen, and the narration keeps its text.
    const QString chosen = PickReceiptAccount(QStringLiteral("H"), InvTranCode);
    if (chosen.isEmpty())
        return;
    // The account's name: a party of the list may have no party details.
    iv().SalesDocs().SetIssueNarrationParty(dmAccounts->GetAcName(chosen));
}

// Adds no handling of its own; the events of the narration editor registered in the constructor
// reach the inherited filter through here.
bool TI_StockIssueForm::eventFilter(QObject *watched, QEvent *event) {
    return TI_POSForm::eventFilter(watched, event);
}

// ---- job card
// -------------------------------------------------------------------------------------------------------

TI_JobCardForm::TI_JobCardForm(QWidget *parent) : TI_StockIssueForm(parent) {
    // The base constructor has already set the document of code 20, so this call has to follow it
    // for the job card's code, form number and caption to be the last ones set.
    SetCounterDocument(24, 20216024, QStringLiteral("Job Card"), QStringLiteral("JC"));
    // The job editors below bind to this source and not to dsEntry, because their row lives in a
    // dataset of its own, with its own edits to undo.
    dsJobDept.SetDataSet(&iv().SalesDocs().cdsJobDept);
    lblVchNo->setText(QStringLiteral("Job No"));
    ShowFormRow(cxdbbtnNarr, false);

    // The job's customer, order and invoice: chosen, never typed.
    auto *l1 = qobject_cast<QFormLayout *>(cxgrpHD1->layout());
    cxdbbtnSalesOrder = headerEditor<DBButtonEdit>(cxgrpHD1, dsEntry, "cxdbbtnSalesOrder", "REFNO",
                                                   QStringLiteral("Sales Order"), -1);
    cxdbbtnInvoice = headerEditor<DBButtonEdit>(cxgrpHD1, dsEntry, "cxdbbtnInvoice", "LPONO",
                                                QStringLiteral("Invoice No"), -1);
    for (DBButtonEdit *e : {cxdbbtnSalesOrder, cxdbbtnInvoice}) e->setReadOnly(true);
    edtOurRef = shown<DBTextEdit>(cxgrpHD1, "edtOurRef", &dsEntry, "OURREFNO");
    l1->addRow(QStringLiteral("Our Ref."), edtOurRef);
    auto *l2 = qobject_cast<QFormLayout *>(cxgrpHD2->layout());
    edtCustCode = shown<DBTextEdit>(cxgrpHD2, "edtCustCode", &dsEntry, "CUST_CODE");
    edtCustName = shown<DBTextEdit>(cxgrpHD2, "edtCustName", &dsAddlNarr, "AC_NAME");
    edtCustName->setUpperCase(true);
    keepNameReadable(edtCustName);
    l2->addRow(QStringLiteral("Code"), edtCustCode);
    l2->addRow(QStringLiteral("Name"), edtCustName);
    InvoicePopup = new QMenu(cxdbbtnInvoice);
    InvoicePopup->setObjectName(QStringLiteral("InvoicePopup"));
    Clear1 = InvoicePopup->addAction(QStringLiteral("Clear"));
    Clear1->setObjectName(QStringLiteral("Clear1"));
    // customContextMenuRequested is emitted only under the custom policy, so the popup connected
    // below stays silent until dsEntryStateChange turns it on for a card in edit.
    cxdbbtnInvoice->setContextMenuPolicy(Qt::NoContextMenu);
    connect(cxdbbtnInvoice, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { InvoicePopup->popup(cxdbbtnInvoice->mapToGlobal(at)); });
    connect(Clear1, &QAction::triggered, this, [this] { RunHandler([this] { Clear1Click(); }); });
    connect(cxdbbtnSalesOrder, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { cxdbbtnSalesOrderPropertiesButtonClick(); }); });
    connect(cxdbbtnInvoice, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { cxdbbtnInvoicePropertiesButtonClick(); }); });

    // The job row: its dates, its costs and what it earns.
    grpJob = new QGroupBox(QStringLiteral("Job"), cxgrpTransH);
    grpJob->setObjectName(QStringLiteral("grpJob"));
    auto *job = new QGridLayout(grpJob);
    DataSource *j = &dsJobDept;
    edtStartDate = bound<DBDateEdit>(grpJob, "edtStartDate", j, "STARTDATE");
    edtCompletionDate = bound<DBDateEdit>(grpJob, "edtCompletionDate", j, "COMPLETIONDATE");
    edtContractAmt = bound<DBCalcEdit>(grpJob, "edtContractAmt", j, "CONTRACTAMT");
    // Material cost, total cost and profit are display only; the other amounts can be typed.
    edtMaterial = shown<DBCalcEdit>(grpJob, "edtMaterial", j, "MATERIAL_COST");
    edtLabour = bound<DBCalcEdit>(grpJob, "edtLabour", j, "LABOUR_COST");
    edtOther = bound<DBCalcEdit>(grpJob, "edtOther", j, "OTHER_COST");
    edtDirect = bound<DBCalcEdit>(grpJob, "edtDirect", j, "DIRECT_COST");
    edtOverhead = bound<DBCalcEdit>(grpJob, "edtOverhead", j, "OVERHEAD_COST");
    edtTotalCost = shown<DBCalcEdit>(grpJob, "edtTotalCost", j, "totalcost");
    edtProfit = shown<DBCalcEdit>(grpJob, "edtProfit", j, "profit");
    const std::pair<const char *, QWidget *> cells[] = {
        {"Start Date", edtStartDate},   {"Completion Date", edtCompletionDate},
        {"SO. Amount", edtContractAmt}, {"Material Cost", edtMaterial},
        {"Labour Cost", edtLabour},     {"Other Cost", edtOther},
        {"Direct Cost", edtDirect},     {"Overhead Cost", edtOverhead},
        {"Total Cost", edtTotalCost},   {"Profit", edtProfit}};
    int at = 0;
    // Two captioned editors share a row, labels in columns 0 and 2, editors in 1 and 3. Completion
    // Date has at = 1 and lands in row 0, columns 2 and 3; SO. Amount has at = 2 and starts row 1;
    // Profit has at = 9 and ends row 4. The order of the table is therefore the order on screen.
    for (const auto &[caption, w] : cells) {
        job->addWidget(new QLabel(QLatin1String(caption), grpJob), at / 2, (at % 2) * 2);
        job->addWidget(w, at / 2, (at % 2) * 2 + 1);
        ++at;
    }
    HeaderLayout->addWidget(grpJob);

    // The job's remarks as plain text, under the lines.
    edtJobRemarks = bound<DBMemo>(cxtbsProdEntry, "edtJobRemarks", &dsAddlNarr, "REMARKS");
    edtJobRemarks->setMaximumHeight(60);
    qobject_cast<QVBoxLayout *>(cxtbsProdEntry->layout())->addWidget(edtJobRemarks);
}

void TI_JobCardForm::NewDocument() {
    // The active transaction code is set first, so NewJobCard runs under this card's code and not
    // under one left by another screen.
    dmAccounts->SetAC_ActiveTranCode(InvTranCode);
    iv().SalesDocs().NewJobCard();
}

TIvSaveResult TI_JobCardForm::SaveDocument() {
    return WhileWaiting([this] { return iv().SalesDocs().SaveJobCard(EditStart()); });
}

void TI_JobCardForm::FormShow() {
    // Set before the show, because ValidateControls and the order and invoice searches read the
    // code.
    InvTranCode = 24;
    ShowIssue(QStringLiteral("JC"));
    iv().SalesDocs().SetJobDeptDecimalFormat(dmAccounts->AC_BaseCurrency());
    ReopenOpenJobs();
    cxpgTrans->setTabVisible(cxpgTrans->indexOf(cxtbsOthers), false);
}

void TI_JobCardForm::btnEditClick() {
    // The check's outcome is not read here, so it can stop the edit only by throwing, and then the
    // inherited edit is not reached.
    iv().SalesDocs().CheckJobCardEdit();
    TI_StockIssueForm::btnEditClick();
}

void TI_JobCardForm::btnUndoClick() {
    // The job row is undone before the inherited undo runs. Cancel drops what is being typed in
    // the row, then CancelUpdates drops changes posted but not yet saved; a job dataset that is
    // not open has nothing to undo.
    DataSet &job = iv().SalesDocs().cdsJobDept;
    if (job.Active()) {
        if (job.IsEditing())
            job.Cancel();
        job.CancelUpdates();
    }
    TI_StockIssueForm::btnUndoClick();
}

void TI_JobCardForm::btnDeleteClick() {
    // As with editing, a refusal has to throw, before the inherited delete starts.
    iv().SalesDocs().CheckJobCardCancel();
    TI_StockIssueForm::btnDeleteClick();
}

void TI_JobCardForm::dsEntryStateChange() {
    TI_StockIssueForm::dsEntryStateChange();
    // The menu policy and the action are set together at each state change; a source without a
    // dataset counts as not in edit.
    DataSet *h = dsEntry.GetDataSet();
    // "Clear" only on a job card being edited, not on a new one.
    cxdbbtnInvoice->setContextMenuPolicy(h && h->State() == DataSetState::Edit ? Qt::CustomContextMenu
                                                                               : Qt::NoContextMenu);
    Clear1->setEnabled(h && h->State() == DataSetState::Edit);
}

void TI_JobCardForm::DocumentShown() {
    TI_StockIssueForm::DocumentShown();
    DataSet &job = iv().SalesDocs().cdsJobDept;
    // Opened only under an open header and left alone when already open, so entries in the job row
    // are not replaced by a fresh read.
    if (!job.Active() && Header().Active())
        job.Open();
}

void TI_JobCardForm::cxdbbtnSalesOrderPropertiesButtonClick() {
    DataSet &h = Header();
    if (!editing(h))
        return;
    const QString current = h.FieldByName(QStringLiteral("REFNO")).AsString().trimmed();
    qint32 order = 0;
    // A card in edit that already has an order applies that order again without a search: REFNO
    // 1045 gives order 1045. In the other cases, also on a new card with REFNO filled, the user
    // picks from the list. Text that is not a number converts to 0 and is stopped by the check
    // below.
    if (h.State() == DataSetState::Edit && !current.isEmpty()) {
        order = current.toInt();
    } else {
        QVariant chosen;
        if (!TSearchExForm::GetCodeFromQuery(ofYear(ivcounter::jobSalesOrderSearchSql()),
                                             QStringLiteral("SONo"), AcctDataConnection(), chosen,
                                             QStringLiteral("SONo"), QStringLiteral("Sales  Order"),
                                             QString::number(InvTranCode)) ||
            !chosen.isValid() || chosen.isNull())
            return;
        order = chosen.toInt();
    }
    if (order > 0)
        iv().SalesDocs().ApplyJobSalesOrder(order);
}

void TI_JobCardForm::cxdbbtnInvoicePropertiesButtonClick() {
    DataSet &h = Header();
    if (!editing(h))
        return;
    // The sales order goes first. With REFNO filled, the invoice is found through the order and no
    // list is offered; with only LPONO filled, the button does nothing; with both empty, the list
    // opens.
    if (!h.FieldByName(QStringLiteral("REFNO")).AsString().trimmed().isEmpty()) {
        iv().SalesDocs().ApplyJobOrderInvoice();
        return;
    }
    if (!h.FieldByName(QStringLiteral("LPONO")).AsString().trimmed().isEmpty())
        return;  // "Clear" first
    PickJobInvoice();
}

// Expects a header in edit with neither order nor invoice, which the button handler has checked
// before calling. A cancelled search or a null value leaves the card as it was.
void TI_JobCardForm::PickJobInvoice() {
    QVariant chosen;
    if (!TSearchExForm::GetCodeFromQuery(ofYear(ivcounter::jobInvoiceSearchSql(BranchEnabled)),
                                         QStringLiteral("INVKEY"), DirectConnection(), chosen,
                                         QStringLiteral("InvNo"), QStringLiteral("Invoice"),
                                         QString::number(InvTranCode)) ||
        !chosen.isValid() || chosen.isNull())
        return;
    iv().SalesDocs().ApplyJobInvoice(chosen.toInt());
}

void TI_JobCardForm::Clear1Click() {
    // Tested again because the state can change between opening the menu and choosing from it.
    if (Header().State() != DataSetState::Edit)
        return;
    iv().SalesDocs().ClearJobInvoice();
}
