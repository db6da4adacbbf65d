/*
 * Fits the journal form for vouchers with a party in the header, such as customer and supplier
 * invoices. The constructor rebinds the base's header and total editors, rebuilds the line grid
 * and adds the commands for bill allocation, line details and purchase order download. FormShow
 * then opens the lists and applies the control row of the voucher's code, and dsEntryStateChange
 * and dsEntryDataChange keep the controls in step with the header. The handlers check the header's
 * state and leave the amounts to Inv, which is the base's Data object under its own type.
 * ATranCode decides the party label, the party form and which extras are offered.
 */
#include "accounts/documents/ui/SalesInv.h"

#include "accounts/documents/VoucherSearches.h"
#include "accounts/documents/ui/Alloc.h"
#include "accounts/documents/ui/Receipt.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/SearchEx.h"
#include "accounts/core/ui/TranDetD.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiTags.h"
#include "shell/Documents.h"
#include "shell/TarvenMenus.h"
#include "shell/UMPassword.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QToolButton>

namespace {

// Reads by FieldByName, so the field is expected to exist. Where a field may be missing, as in
// SetJvAmountFormats, FindField and a test are used instead.
QString fieldText(DataSet &ds, const char *name) {
    return ds.FieldByName(QLatin1String(name)).AsString();
}

// Puts button at the right of field, on field's row of its form.
void placeBeside(QWidget *field, QWidget *button) {
    // Works only for a field that sits directly in its parent's form layout. With another kind of
    // layout nothing is moved and the button stays where it was.
    auto *form = qobject_cast<QFormLayout *>(field->parentWidget()->layout());
    if (!form)
        return;
    int row = -1;
    QFormLayout::ItemRole role;
    form->getWidgetPosition(field, &row, &role);
    auto *pair = new QHBoxLayout;
    pair->setContentsMargins(0, 0, 0, 0);
    // removeWidget takes out the field but leaves the row and its label, so the pair can go back
    // into the same place. The field now sits one layout deeper, where labelForField no longer
    // finds it; labelOf allows for that.
    form->removeWidget(field);
    pair->addWidget(field, 1);
    pair->addWidget(button);
    form->setLayout(row, QFormLayout::FieldRole, pair);
}

// Finds the label of a field, whether the field stands in the form row itself or in a row layout
// made by placeBeside. Returns null when there is none, which the callers test for.
QLabel *labelOf(QWidget *field) {
    auto *form = qobject_cast<QFormLayout *>(field->parentWidget()->layout());
    if (!form)
        return nullptr;
    if (QWidget *l = form->labelForField(field))
        return qobject_cast<QLabel *>(l);
    // Looks through the layouts nested in the field column. indexOf gives -1 for a layout that
    // does not hold the field, so 0 or more marks the right row.
    for (int r = 0; r < form->rowCount(); ++r) {
        QLayoutItem *item = form->itemAt(r, QFormLayout::FieldRole);
        if (item && item->layout() && item->layout()->indexOf(field) >= 0)
            if (QLayoutItem *l = form->itemAt(r, QFormLayout::LabelRole))
                return qobject_cast<QLabel *>(l->widget());
    }
    return nullptr;
}

// One of the two conditions for offering the purchase order download; downloadOffered adds the
// voucher code.
bool editionTakesOrders() {
    return CurrentProgCode == QLatin1String("MOLVOI") || CurrentProgCode == QLatin1String("MOLVOSP") ||
           CurrentProgCode == QLatin1String("MOLVORP");
}

// The picker of open purchase orders: the search over the orders gives the chosen one's key, which the
// download reads the order by; no text of its own.
QString pickOpenPurchaseOrder(qint32 &poKey) {
    QVariant key;
    // poKey is written only when an order was chosen, so after a cancelled search it keeps the
    // value the caller gave it.
    if (TSearchExForm::GetCodeFromQuery(TSalesInvData::OpenPurchaseOrdersQuery(), QStringLiteral("POKEY"),
                                        AcctDataConnection(), key, QStringLiteral("AC_NAME"),
                                        QStringLiteral("PurchaseOrder"), QStringLiteral("PO")) &&
        key.isValid())
        poKey = key.toInt();
    return {};
}

}  // namespace

// The base takes ownership of the data object. Inv refers to that same object by its real type,
// and the cast holds because the object is created in this very line.
TSalesInvForm::TSalesInvForm(QWidget *parent)
    : TJvForm(std::make_unique<TSalesInvData>(), parent), Inv(static_cast<TSalesInvData &>(Data)) {
    setObjectName(QStringLiteral("SalesInvForm"));
    setWindowTitle(QStringLiteral("Invoice "));
    // A picker that is already registered is kept. This one is a plain function that holds no
    // form, so it can stay registered after this form has closed.
    if (!DispatchServices.SelectOpenPurchaseOrder)
        DispatchServices.SelectOpenPurchaseOrder = pickOpenPurchaseOrder;

    // ---- header: the party with its credit days, due date and salesman
    cxdbbtnAcCodeH->setReadOnly(false);
    setTag(cxdbbtnAcCodeH, 0);  // editable while the voucher is, as the other header editors
    cxdbbtnAcCodeH->setUpperCase(true);
    // The label is kept because ApplyJvTranCtrl renames it for each voucher code.
    lblAcCodeH = labelOf(cxdbbtnAcCodeH);
    btnNewParty = new QToolButton(cxgrpHD2);
    btnNewParty->setObjectName(QStringLiteral("btnNewParty"));
    btnNewParty->setText(QStringLiteral("+"));
    placeBeside(cxdbbtnAcCodeH, btnNewParty);  // on the party code's row
    connect(btnNewParty, &QToolButton::clicked, this, [this] { RunHandler([this] { btnNewPartyClick(); }); });
    connect(cxdbbtnAcCodeH, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { cxdbbtnAcCodeHPropertiesButtonClick(); }); });
    ShowFormRow(cxdblkpSalesman, true);
    cxdblkpSalesman->setListSource(&dmAccounts->cdsSalesmanL, QStringLiteral("SALESMAN_CODE"),
                                   QStringLiteral("SALESMAN_NAME"));
    cxDBDept->setDataField(QStringLiteral("DEPTCODE"));
    // The credit days are stored in TRAN_TYPE_ID, whatever that name suggests.
    cxtxtCrDays->setDataField(QStringLiteral("TRAN_TYPE_ID"));
    cxdbeDueDate->setDataField(QStringLiteral("DUE_DATE"));
    cxdblkpCurr->setDataField(QStringLiteral("CURRENCY_CODE"));
    ShowFormRow(cxtxtCrDays, true);
    ShowFormRow(cxdbeDueDate, true);
    auto *hd3 = qobject_cast<QFormLayout *>(cxgrpHD3->layout());
    cmbBranch = new DBLookupCombo(cxgrpHD3);
    cmbBranch->setObjectName(QStringLiteral("cmbBranch"));
    cmbBranch->setDataSource(&dsEntry);
    cmbBranch->setDataField(QStringLiteral("BRANCH_CODE"));
    cmbBranch->setListSource(&dmAccounts->fdqBranchL, QStringLiteral("BRANCH_CODE"),
                             QStringLiteral("BRANCH_CODE"));
    lblBranch = new QLabel(QStringLiteral("Branch"), cxgrpHD3);
    hd3->addRow(lblBranch, cmbBranch);
    cxdbchkTaxInclusive = new DBCheckBox(QStringLiteral("Tax Inclusive"), cxgrpHD3);
    cxdbchkTaxInclusive->setObjectName(QStringLiteral("cxdbchkTaxInclusive"));
    cxdbchkTaxInclusive->setDataSource(&dsEntry);
    cxdbchkTaxInclusive->setDataField(QStringLiteral("TAX_INCLUSIVE"));
    cxdbchkTaxInclusive->setValues(QStringLiteral("Y"), QStringLiteral("N"));
    hd3->addRow(QString(), cxdbchkTaxInclusive);
    // clicked is sent for the user's own clicks and not when the program sets the box, so showing
    // another voucher does not start a recalculation.
    connect(cxdbchkTaxInclusive, &QCheckBox::clicked, this,
            [this] { RunHandler([this] { TaxInclusiveChanged(); }); });

    // ---- totals: sub total, header discount, tax, the totals in base and voucher currency
    cxdbtxtSubTotal->setDataField(QStringLiteral("TOTAL_EXCL_TAX"));
    cxdbtxtDiscPerc->setDataField(QStringLiteral("DISC_PERC"));
    cxdbtxtDiscAmt->setDataField(QStringLiteral("DISC_FC_AMOUNT"));
    cxdbtxtTotalBaseCurr->setDataField(QStringLiteral("TOTAL"));
    cxdbtxtTotal->setDataField(QStringLiteral("TOTALFC"));
    cxdbtxtDrCr1->setDataField(QStringLiteral("DR_CR"));
    cxdbtxtDrCr2->setDataField(QStringLiteral("BASETOTDRCR"));
    cxdbtxtDrCr3->setDataField(QStringLiteral("TOTDRCR"));
    cxdbtxtDrCr4->setDataField(QStringLiteral("NETDISCDRCR"));
    // Percentage and amount can both be typed. Tag 0 lets them follow the voucher's edit state,
    // like the party code above.
    for (DBCalcEdit *e : {cxdbtxtDiscPerc, cxdbtxtDiscAmt}) {
        e->setReadOnly(false);
        setTag(e, 0);
    }
    for (QWidget *w : std::initializer_list<QWidget *>{cxdbtxtDiscPerc, cxdbtxtDiscAmt, cxdbtxtDrCr1,
                                                       cxdbtxtDrCr2, cxdbtxtDrCr3, cxdbtxtDrCr4})
        w->show();
    for (QLabel *l : cxgrpAmt->findChildren<QLabel *>())
        if (l->text() == QLatin1String("%"))
            l->show();
    auto *amounts = qobject_cast<QFormLayout *>(cxgrpAmt->layout());
    cxdbtxtTaxAmount = new DBCalcEdit(cxgrpAmt);
    cxdbtxtTaxAmount->setObjectName(QStringLiteral("cxdbtxtTaxAmount"));
    cxdbtxtTaxAmount->setDataSource(&dsEntry);
    cxdbtxtTaxAmount->setDataField(QStringLiteral("TAX_AMOUNT"));
    cxdbtxtTaxAmount->setReadOnly(true);
    // Form rows count from 0, so Tax becomes the third row of the totals.
    amounts->insertRow(2, QStringLiteral("Tax"), cxdbtxtTaxAmount);
    // The flag tells Inv which of the two was typed: true for the percentage, false for the
    // amount. editingFinished comes with Enter or on leaving the editor, so a half-typed number is
    // not worked on.
    connect(cxdbtxtDiscPerc, &QLineEdit::editingFinished, this,
            [this] { RunHandler([this] { Inv.HeaderDiscountEntered(true); }); });
    connect(cxdbtxtDiscAmt, &QLineEdit::editingFinished, this,
            [this] { RunHandler([this] { Inv.HeaderDiscountEntered(false); }); });

    // ---- lines
    DataGrid *g = cxgrdAcEntry;
    // The base's columns are dropped and replaced by the table below, whose order is the order on
    // the screen. Names, tax and net amounts are read-only there.
    g->clearColumns();
    const struct {
        const char *field, *caption;
        ColumnEditor editor;
        bool readOnly;
    } cols[] = {{"AC_CODE", "A/c Code", ColumnEditor::Button, false},
                {"ACNAME", "A/c Name", ColumnEditor::Auto, true},
                {"NARRATION", "Narration", ColumnEditor::Button, false},
                {"DEPTCODE", "Dept", ColumnEditor::Lookup, false},
                {"JOB_NO", "Job No", ColumnEditor::Button, false},
                {"FC_AMOUNT", "Amount", ColumnEditor::Calc, false},
                {"DISC_PERC", "Disc.%", ColumnEditor::Calc, false},
                {"DISC_FC_AMOUNT", "Discount", ColumnEditor::Calc, false},
                {"TAX_CODE", "Tax", ColumnEditor::Lookup, false},
                {"TAX_AMOUNT", "Tax Amount", ColumnEditor::Auto, true},
                {"NET_AMOUNT", "Net.Amount", ColumnEditor::Auto, true},
                {"DR_CR", "Dr/Cr", ColumnEditor::UpperText, false}};
    for (const auto &c : cols) {
        GridColumn &col = g->addColumn(QLatin1String(c.field), QLatin1String(c.caption));
        col.editor = c.editor;
        col.readOnly = c.readOnly;
    }
    // The column pointers are used without a test, so DEPTCODE, TAX_CODE and NET_AMOUNT must stay
    // in the table above.
    GridColumn *dept = g->columnByField(QStringLiteral("DEPTCODE"));
    dept->lookupList = &dmAccounts->cdsDeptL;
    dept->lookupKeyField = dept->lookupListFields = QStringLiteral("DEPTCODE");
    GridColumn *tax = g->columnByField(QStringLiteral("TAX_CODE"));
    tax->lookupList = &dmAccounts->cdsTaxL;
    tax->lookupKeyField = QStringLiteral("TAX_CODE");
    // The list shows both code and name, while the line stores only the key, TAX_CODE.
    tax->lookupListFields = QStringLiteral("TAX_CODE;TAX_NAME");
    g->columnByField(QStringLiteral("NET_AMOUNT"))->footerSummary = SummaryKind::Sum;
    HintLineKeys();
    // Called once, after the columns, their lookups and the footer sum are all in place.
    g->columnsChanged();
    // Only the narration button is answered here; a click in another button column passes through
    // this handler without effect.
    connect(g, &DataGrid::buttonClicked, this, [this](const QString &field) {
        if (field == QLatin1String("NARRATION"))
            RunHandler([this] { NarrationDetailsClick(); });
    });
    DuplicateAllJobs1->setVisible(false);
    DirectImport1->setVisible(false);

    // ---- commands: allocation of the header or the line, the purchase order of a purchase
    btnAllocate = new QToolButton(Panel1);
    btnAllocate->setObjectName(QStringLiteral("btnAllocate"));
    btnAllocate->setText(QStringLiteral("Allocate"));
    // The button has no action of its own; a click opens the menu at once.
    btnAllocate->setPopupMode(QToolButton::InstantPopup);
    AllocPopup = new QMenu(btnAllocate);
    AllocPopup->setObjectName(QStringLiteral("AllocPopup"));
    Header1 = AllocPopup->addAction(QStringLiteral("Header A/c"));
    Detail1 = AllocPopup->addAction(QStringLiteral("Detail A/c"));
    btnAllocate->setMenu(AllocPopup);
    auto *bar = qobject_cast<QHBoxLayout *>(Panel1->layout());
    bar->insertWidget(bar->indexOf(btnSpreadsheet), btnAllocate);
    // The captions are made each time the menu opens, so they name the accounts of the moment, for
    // example "Header A/c (C001)". Without a line the second one ends in empty brackets.
    connect(AllocPopup, &QMenu::aboutToShow, this, [this] {
        Header1->setText(QStringLiteral("Header A/c (") + fieldText(cdsTranHead, "AC_CODE") +
                         QLatin1Char(')'));
        Detail1->setText(
            QStringLiteral("Detail A/c (") +
            (cdsTranDet.Active() && !cdsTranDet.IsEmpty() ? fieldText(cdsTranDet, "AC_CODE") : QString()) +
            QLatin1Char(')'));
    });
    connect(Header1, &QAction::triggered, this, [this] { RunHandler([this] { Header1Click(); }); });
    connect(Detail1, &QAction::triggered, this, [this] { RunHandler([this] { Detail1Click(); }); });
    // Created after the other controls on purpose: dsEntryDataChange takes a null mnuDownloadPO to
    // mean that the form is still being built. A control that method uses must be created before
    // this line.
    mnuDownloadPO = PopupMenu1->addAction(QStringLiteral("Download Purchase Order"));
    mnuDownloadPO->setObjectName(QStringLiteral("mnuDownloadPO"));
    mnuDownloadPO->setVisible(false);
    addAction(mnuDownloadPO);
    connect(mnuDownloadPO, &QAction::triggered, this,
            [this] { RunHandler([this] { mnuDownloadPOClick(); }); });
    TSalesInvForm::dsEntryStateChange();
}

TSalesInvForm::~TSalesInvForm() = default;

// ---- opening and the code's control row ----------------------------------------------------------------

void TSalesInvForm::FormShow() {
    TJvForm::FormShow();
    // dmAccounts is shared between screens, so a value left there by an earlier one would
    // otherwise carry over into this one.
    dmAccounts->DefSalesDiscAc.clear();
    // Lists that are already open are used as they are; only closed ones are fetched.
    for (DataChain *c : {&dmAccounts->SalesmanL, &dmAccounts->DefAcMasL, &dmAccounts->TaxL})
        if (!c->cds.Active())
            c->Reopen();
    if (BranchEnabled && !dmAccounts->fdqBranchL.Active())
        dmAccounts->BranchL.Reopen();
    // The control row comes first, then the formats, and the state last, so that the final pass
    // over the controls sees the settings just applied.
    ApplyJvTranCtrl();
    SetJvAmountFormats();
    dsEntryStateChange();
}

void TSalesInvForm::ApplyJvTranCtrl() {
    TJvForm::ApplyJvTranCtrl();
    DataSet &c = Inv.fdqTranCtrl;
    const bool control = c.Active() && !c.IsEmpty();
    // NarrationDetailsClick reads this switch. Without a control row it is false and the line
    // details stay closed.
    dmAccounts->InvDetails = control && fieldText(c, "JL_TYPE") == QLatin1String("Y");
    QString label = QStringLiteral("A/c Code");
    int partyForm = 0;
    // The code picks the label and the form for a new party. Code 11 gives "Customer" and form
    // 110, code 10 gives "Supplier" and form 111. Code 22 gives "Cash/Bank" and leaves the form at
    // 0, which hides the button.
    switch (ATranCode) {
        case 1:
        case 11:
            label = QStringLiteral("Customer");
            partyForm = 110;
            break;
        case 2:
        case 10:
            label = QStringLiteral("Supplier");
            partyForm = 111;
            break;
        case 21:
        case 22:
            label = QStringLiteral("Cash/Bank");
            break;
        default:
            break;
    }
    if (lblAcCodeH)
        lblAcCodeH->setText(label);
    // The form number travels on the button itself, where btnNewPartyClick reads it back.
    btnNewParty->setProperty("partyForm", partyForm);
    btnNewParty->setToolTip(partyForm == 110 ? QStringLiteral("Create new customer")
                                             : QStringLiteral("Create new supplier"));
    // The right to view is asked only when there is a form to open; a user without it does not see
    // the button.
    btnNewParty->setVisible(partyForm != 0 && CanViewForm(partyForm, QStringLiteral("AC")));
    // Code 21 alone greys out the credit days and due date with their labels. Code 22 keeps them,
    // although it too is labelled "Cash/Bank".
    const bool credit = ATranCode != 21;
    for (QWidget *w : std::initializer_list<QWidget *>{cxtxtCrDays, cxdbeDueDate}) {
        w->setEnabled(credit);
        if (QLabel *l = labelOf(w))
            l->setEnabled(credit);
    }
    cxdblkpSalesman->setEnabled(SalesmanMasterEnabled);
    ShowFormRow(cmbBranch, BranchEnabled);
    // A user tied to a branch sees the voucher's branch but cannot change it.
    cmbBranch->setEnabled(UserBranchCode.isEmpty());
    ShowFormRow(cxDBDept, true);
}

// One format, made from the voucher's decimals, goes to header, lines and line details, so the
// amounts agree on the screen. Fields that a dataset does not have are skipped.
void TSalesInvForm::SetJvAmountFormats() {
    const QString format = TransDecimalFormatText(Inv.VoucherDecimals());
    for (const char *name : {"AMOUNT", "FC_AMOUNT", "DISC_AMOUNT", "DISC_FC_AMOUNT", "TOTALFC", "TOTAL",
                             "TAX_AMOUNT", "TOTAL_EXCL_TAX"})
        if (Field *f = cdsTranHead.FindField(QLatin1String(name)))
            f->SetDisplayFormat(format);
    for (const char *name : {"NET_AMOUNT", "FC_AMOUNT", "DISC_FC_AMOUNT", "TAX_AMOUNT"})
        if (Field *f = cdsTranDet.FindField(QLatin1String(name)))
            f->SetDisplayFormat(format);
    for (const char *name : {"AMOUNT", "TotAmount"})
        if (Field *f = cdsTranDetD.FindField(QLatin1String(name)))
            f->SetDisplayFormat(format);
}

bool TSalesInvForm::showTaxInclusive() const {
    return IsTaxEnabled && dmAccounts->AC_BaseCurrency() == QLatin1String("AUD");
}

// Only code 2 qualifies. Code 10 is also labelled "Supplier" but has no download.
bool TSalesInvForm::downloadOffered() const {
    return ATranCode == 2 && editionTakesOrders();
}

// ---- state
// -------------------------------------------------------------------------------------------------

void TSalesInvForm::dsEntryStateChange() {
    TJvForm::dsEntryStateChange();
    const bool editing = cdsTranHead.IsEditing();
    // The module code is read only while there is a voucher or an entry in progress. Otherwise it
    // is empty, which also disables Allocate.
    const QString module = Data.HasVoucher() || editing ? fieldText(cdsTranHead, "MODULECODE") : QString();
    btnAllocate->setEnabled(editing || !module.isEmpty());
    cxgrdAcEntry->setFooterVisible(true);
    // What is shown depends on the edit state as well as on the data, so the data pass is run
    // after each change of state.
    dsEntryDataChange();
}

void TSalesInvForm::dsEntryDataChange() {
    TJvForm::dsEntryDataChange();
    if (!mnuDownloadPO)
        return;  // during construction
    TdmAccounts &dm = *dmAccounts;
    const bool any = Data.HasVoucher() || cdsTranHead.IsEditing();
    // With no voucher the base currency stands in, so foreign is false and the second total stays
    // hidden.
    const QString currency = any ? fieldText(cdsTranHead, "CURRENCY_CODE") : dm.AC_BaseCurrency();
    const bool foreign = currency != dm.AC_BaseCurrency();
    ShowFormRow(cxdbtxtTotalBaseCurr, true, QStringLiteral("Total: ") + dm.AC_BaseCurrency());
    cxdbtxtTotalBaseCurr->show();
    // With base currency AUD, a voucher in USD shows "Total: AUD" and "Total: USD", and one in AUD
    // shows only the first.
    ShowFormRow(cxdbtxtTotal, foreign, QStringLiteral("Total: ") + currency);
    cxdbchkTaxInclusive->setVisible(showTaxInclusive());
    const bool tax = IsTaxEnabled;
    // The tax columns appear when MODULECODE is A or when there is no voucher yet. For other
    // modules they are hidden even with tax enabled.
    const bool ownModule = !any || fieldText(cdsTranHead, "MODULECODE") == QLatin1String("A");
    cxgrdAcEntry->setColumnVisible(QStringLiteral("TAX_CODE"), tax && ownModule);
    cxgrdAcEntry->setColumnVisible(QStringLiteral("TAX_AMOUNT"), tax && ownModule);
    const bool inclusive = any && fieldText(cdsTranHead, "TAX_INCLUSIVE") == QLatin1String("Y");
    // The sub total is the amount without tax, so it is hidden when the voucher's prices include
    // tax.
    ShowFormRow(cxdbtxtSubTotal, !inclusive,
                tax ? QStringLiteral("Sub Total (Excl. Tax)") : QStringLiteral("Sub Total"));
    cxdbtxtSubTotal->setVisible(!inclusive);
    // With tax the header discount is kept off the screen: the lines' tax is on the discounted amount.
    ShowFormRow(cxdbtxtDiscPerc, !tax, QStringLiteral("Discount"));
    ShowFormRow(cxdbtxtDrCr4, !tax);
    ShowFormRow(cxdbtxtTaxAmount, tax);
    // This can hide the command but not bring it back. btnNewClick shows it, and the first change
    // after the header leaves the insert state takes it away.
    mnuDownloadPO->setVisible(mnuDownloadPO->isVisible() && cdsTranHead.State() == DataSetState::Insert);
}

// ---- buttons
// -----------------------------------------------------------------------------------------------

void TSalesInvForm::btnNewClick() {
    TJvForm::btnNewClick();
    // Read after the base has run, since it is the base's step that puts the header into the
    // insert state.
    mnuDownloadPO->setVisible(downloadOffered() && cdsTranHead.State() == DataSetState::Insert);
}

void TSalesInvForm::btnEditClick() {
    // a voucher that others were allocated against is changed only after they are unallocated
    if (Data.HasVoucher() && dmAccounts->ValidateAlloc())
        dmAccounts->IsAllocated(fieldText(cdsTranHead, "AC_CODE"), ATranCode,
                                cdsTranHead.FieldByName(QStringLiteral("TRAN_NO")).AsInteger());
    TJvForm::btnEditClick();
}

void TSalesInvForm::btnUndoClick() {
    // The line details are undone here, before the base undoes the voucher. The row being edited
    // is dropped first, then the changes already posted.
    if (cdsTranDetD.Active()) {
        if (cdsTranDetD.IsEditing())
            cdsTranDetD.Cancel();
        cdsTranDetD.CancelUpdates();
    }
    TJvForm::btnUndoClick();
    mnuDownloadPO->setVisible(false);
    // The order's amount and key are cleared, so the next voucher does not start with those of an
    // abandoned download.
    Inv.POAmt = Currency();
    Inv.POKey = 0;
}

void TSalesInvForm::btnFindClick() {
    const QString code = QString::number(ATranCode);
    QVariant key;
    if (TSearchExForm::GetCodeFromQuery(
            InvoiceSearchQuery(ATranCode, dmAccounts->AC_ActiveFinYrCode(), BranchEnabled),
            QStringLiteral("Voucher_No"), AcctDataConnection(), key, QStringLiteral("Voucher_No"),
            QStringLiteral("Invoice-") + code, QStringLiteral("Invoice")) &&
        key.isValid())
        OpenTranHead(key.toInt(), ATranCode);
}

void TSalesInvForm::btnDocumentsClick() {
    if (!Data.HasVoucher())
        return;
    DataSet &l = cdsTranDet;
    // The job comes from the first line, wherever the grid's current row is. A voucher without
    // lines passes an empty job.
    const QString job = l.Active() && l.RecordCount() > 0
                            ? l.ValueAt(1, l.FieldByName(QStringLiteral("JOB_NO"))).toString()
                            : QString();
    ShowVoucherOrJobDocuments(ATranCode, cdsTranHead.FieldByName(QStringLiteral("TRAN_NO")).AsLargeInt(),
                              fieldText(cdsTranHead, "AC_CODE"), this, job);
}

void TSalesInvForm::btnNewPartyClick() {
    const int form = btnNewParty->property("partyForm").toInt();
    if (form != 0)
        OpenAccountsScreen(btnNewParty, form);
}

void TSalesInvForm::cxdbbtnAcCodeHPropertiesButtonClick() {
    if (!cdsTranHead.IsEditing())
        return;
    // H asks for a header account; the receipt screen calls the same picker with D for its line.
    // An empty answer means nothing was chosen and the party stays.
    const QString chosen = PickReceiptAccount(QStringLiteral("H"), ATranCode);
    if (chosen.isEmpty())
        return;
    cdsTranHead.FieldByName(QStringLiteral("AC_CODE")).SetAsString(chosen);
}

void TSalesInvForm::mnuDownloadPOClick() {
    // The same conditions that show the command are tested again, so a trigger in any other state
    // does nothing.
    if (!downloadOffered() || cdsTranHead.State() != DataSetState::Insert)
        return;
    QString text;  // the inventory picker's; the order is read by its key
    // Stays 0 when pickOpenPurchaseOrder ends without a choice. The download is called either way
    // and receives that 0.
    qint32 poKey = 0;
    PickPurchaseOrderForInvoice(text, poKey);
    Inv.DownloadPurchaseOrder(poKey);
}

void TSalesInvForm::TaxInclusiveChanged() {
    if (!cdsTranHead.IsEditing())
        return;
    if (cdsTranHead.FieldByName(QStringLiteral("DISC_FC_AMOUNT")).AsCurrency() > Currency()) {
        // the discount's tax was worked out on the other basis: it is taken off first
        Field &f = cdsTranHead.FieldByName(QStringLiteral("TAX_INCLUSIVE"));
        // The click has already changed the field, so it is turned back: a tick that made N into Y
        // is set to N again. Otherwise the voucher would carry the new option with amounts worked
        // out on the old one.
        f.SetAsString(f.AsString() == QLatin1String("Y") ? QStringLiteral("N") : QStringLiteral("Y"));
        MessageDlg(QStringLiteral("Please remove discount before changing Tax Inclusive option"),
                   mtInformation, mbOK);
        return;
    }
    // Reached only without a positive discount, so the totals can be worked out again on the new
    // basis.
    Inv.RecalcJvTotals();
}

void TSalesInvForm::NarrationDetailsClick() {
    if (!dmAccounts->InvDetails || !cdsTranDet.Active() || !cdsTranHead.IsEditing())
        return;
    if (cdsTranDet.IsEmpty())
        return;
    // Details that are not confirmed leave the line as it was; only a true result lets Inv carry
    // them over to the line.
    if (ShowTransactionDetails(ATranCode, cdsTranHead.FieldByName(QStringLiteral("TRAN_NO")).AsInteger(),
                               cdsTranDetD))
        Inv.TakeLineDetails();
}

// F4 in the narration column does the same as its button. All other keys go on to the base.
bool TSalesInvForm::cxgrdAcTransEntryDBTableViewEditKeyDown(QKeyEvent *Key) {
    const GridColumn *c = cxgrdAcEntry->model()->columnAt(cxgrdAcEntry->view()->currentIndex().column());
    if (c && Key->key() == Qt::Key_F4 && c->fieldName == QLatin1String("NARRATION")) {
        NarrationDetailsClick();
        return true;
    }
    return TJvForm::cxgrdAcTransEntryDBTableViewEditKeyDown(Key);
}

// ---- bill allocation
// ----------------------------------------------------------------------------------------

void TSalesInvForm::Header1Click() {
    allocate(true);
}

void TSalesInvForm::Detail1Click() {
    allocate(false);
}

// Opens the bill allocation for the header's account or for the current line's. A missing right
// raises an error, while a missing voucher, line or account just ends the call.
void TSalesInvForm::allocate(bool header) {
    if (!CanEdit)
        throw InitError(QStringLiteral("Edit access denied."));
    DataSet &h = cdsTranHead;
    DataSet &l = cdsTranDet;
    if (!Data.HasVoucher() && !h.IsEditing())
        return;
    // As in btnEditClick the result is ignored, so an exception is what stops the allocation here,
    // before the line is posted or anything is opened.
    dmAccounts->IsAllocated(fieldText(h, "AC_CODE"), ATranCode,
                            h.FieldByName(QStringLiteral("TRAN_NO")).AsInteger());
    // A line still being typed is posted first, so that the account, amount and serial number read
    // below are settled.
    if (l.IsEditing())
        l.Post();
    if (!header && (!l.Active() || l.IsEmpty()))
        return;
    // Header and line use the same field names for account, name, amounts and side, so one path
    // serves both.
    DataSet &row = header ? h : l;
    const QString account = fieldText(row, "AC_CODE");
    if (account.isEmpty() || !dmAccounts->CheckBillwiseAlloc(account))
        return;
    // What can be allocated is the amount after discount: 1000.00 with a discount of 50.00 gives
    // 950.00.
    const Currency amount = row.FieldByName(QStringLiteral("FC_AMOUNT")).AsCurrency() -
                            row.FieldByName(QStringLiteral("DISC_FC_AMOUNT")).AsCurrency();
    // The header has no serial number of its own, so it gets one from the code: 999 for code 1,
    // 998 for code 2, 979 for code 21. Lines use their stored number.
    const int serial = header ? 1000 - ATranCode : l.FieldByName(QStringLiteral("SERIAL_NO")).AsInteger();
    // Currency and rate come from the header even when a line is allocated, because they apply to
    // the whole voucher.
    const bool committed = ShowBillAllocation(
        amLine, ATranCode, h.FieldByName(QStringLiteral("TRAN_NO")).AsInteger(), serial, VoucherText(),
        h.FieldByName(QStringLiteral("VOUCHER_DATE")).AsDateTime(), account, fieldText(row, "ACNAME"), amount,
        fieldText(row, "DR_CR"), fieldText(h, "CURRENCY_CODE"),
        h.FieldByName(QStringLiteral("CONV_RATE")).AsFloat(), &h, &l);
    // Allocation can also be started while the voucher is only viewed. Once committed, the header
    // is put into edit, so the voucher is open for saving.
    if (committed && Data.HasVoucher() && !h.IsEditing())
        h.Edit();
}
