/*
 * Builds and runs the entry screens for delivery orders, quotations, sales orders, sales returns
 * and delivery returns on one shared form class. Small factory functions describe each document
 * and its line entry options, the shared constructor makes the common header controls, and each
 * concrete constructor then calls the add helpers for the rows, totals, line columns and download
 * buttons it wants. New, save and cancel are handed to the data module's order and sales document
 * objects. Quotation and sales order share one form, and the global QuoteMode, which must be set
 * before the form is shown, decides between them. Controls a document doesn't add stay null, so
 * the shared show and state methods test for them.
 */
#include "I_SalesDocForms.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/SearchEx.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "inventory/core/IvInvoiceLines.h"
#include "inventory/core/IvOrderDocs.h"
#include "inventory/core/IvSalesDocs.h"
#include "inventory/core/ui/I_DownloadForms.h"
#include "platform/data/DataSet.h"
#include "platform/sys/Questions.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormColumns.h"
#include "platform/ui/UiTags.h"
#include "shell/Documents.h"
#include "shell/Main.h"
#include "shell/TarvenMenus.h"
#include "shell/UMPassword.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QTabWidget>

using namespace ivui;

namespace {

// Reads the global pointer at each call. The form constructors already use it in their initialiser
// lists, so the data module must exist before a form is created.
TI_DataModule &iv() {
    return *I_DataModule;
}
TI_LkpDataModule &lk() {
    return *I_LkpDataModule;
}

// Maps 1 and 2 to the first two header boxes and any other number to the third. Callers use the
// result directly, so each box must keep a QFormLayout; with another kind of layout the cast gives
// null.
QFormLayout *group(TI_SalesDocForm *f, int n) {
    QGroupBox *box = n == 1 ? f->cxgrpHD1 : n == 2 ? f->cxgrpHD2 : f->cxgrpHD3;
    return qobject_cast<QFormLayout *>(box->layout());
}

// Shows or hides the row's label together with its field, so no caption is left beside an empty
// place. A field outside a form layout is switched alone.
void setRowVisible(QWidget *field, bool on) {
    field->setVisible(on);
    if (QFormLayout *form = FormLayoutOf(field))
        if (QWidget *label = form->labelForField(field))
            label->setVisible(on);
}

// Changes the text only when the row's label is a QLabel; a row with another kind of label, or
// none, is left as it is.
void setRowCaption(QWidget *field, const QString &caption) {
    if (QFormLayout *form = FormLayoutOf(field))
        if (auto *label = qobject_cast<QLabel *>(form->labelForField(field)))
            label->setText(caption);
}

TIvDocScreen docScreen(TIvFamily &family, qint32 code, int formNo, const QString &caption,
                       const QString &print, const QString &locSection, bool totals) {
    // The net field is named only for documents with totals. The delivery return passes false and
    // so keeps the default of TIvDocScreen.
    TIvDocScreen d;
    d.family = &family;
    d.tranCode = code;
    d.formNo = formNo;
    d.caption = caption;
    d.printKind = print;
    d.locSection = locSection;
    if (totals)
        d.netField = QStringLiteral("totalamount");
    return d;
}

// The line entry of each sales document: its searches' memory and party filter, then its product search,
// how chosen products come in and which pickers its lines have.
TIvEntrySide salesSide(const char *memory, int partyCode) {
    TIvEntrySide s;
    s.memory = QLatin1String(memory);
    // Keys 2 and 3 separate the party search from the product search under one memory name. The
    // sales return's invoice search uses key 9 under the same name, so a further search needs a
    // key of its own.
    s.partyMemoryKey = QStringLiteral("2");
    s.productMemoryKey = QStringLiteral("3");
    s.partyCode = partyCode;
    s.refuseKits = false;
    s.productSearch = TProdSearch::OrderLine;  // every active product
    return s;
}

TIvEntrySide deliverySide() {
    // Starts from the shared sales settings and changes just what differs, so a new default in
    // salesSide reaches this document too.
    TIvEntrySide s = salesSide("DO", 32);
    // A function is stored rather than the text, so the statement is built when the search asks
    // for it and not when the form is created.
    s.productSql = [] { return ivlines::DocumentProductSearchSql(); };
    s.defaultQuantity = true;
    s.withExpiry = s.withSpreadsheet = s.jobWithoutDept = true;
    return s;
}

TIvEntrySide quoteSide() {
    TIvEntrySide s = salesSide("Quotation", 30);
    // With withDeptJob off, addLineColumns leaves out the department, job and cost centre columns
    // together.
    s.costColumn = s.withDeptJob = s.withLocationBox = false;
    s.withSpreadsheet = true;
    return s;
}

TIvEntrySide salesReturnSide() {
    TIvEntrySide s = salesSide("SalesReturn", 11);
    s.costColumn = s.multiPick = s.withLocationBox = false;
    // addLineColumns adds the cost centre column inside its department and job branch, so this
    // flag has an effect there only while withDeptJob is on as well.
    s.withCostCentre = true;
    return s;
}

// Costs in its search to those who may see them.
TIvEntrySide deliveryReturnSide() {
    TIvEntrySide s = salesSide("DORET", 33);
    // Unlike the quotation and the sales return, this side leaves costColumn at its default.
    s.multiPick = s.withDeptJob = s.withLocationBox = false;
    return s;
}

}  // namespace

// ---- shared
// ---------------------------------------------------------------------------------------------------

TI_SalesDocForm::TI_SalesDocForm(const TIvDocScreen &document, const TIvEntrySide &side, QWidget *parent)
    : TI_DocEntryForm(parent) {
    // Must come before the controls: the rest of this constructor asks for Family(), and
    // addLineColumns, called from the derived constructors, asks for Side().
    SetEntrySide(document, side);
    DataSource *h = &dsEntry;
    lblCustomer->setText(QStringLiteral("Bill to"));
    cxDBTextEditAcName = bound<DBTextEdit>(cxgrpHD2, "cxDBTextEditAcName", h, "acname", 1);
    // The name is for display: it can't be typed into, and without a focus policy the Tab key
    // passes over it.
    cxDBTextEditAcName->setReadOnly(true);
    cxDBTextEditAcName->setFocusPolicy(Qt::NoFocus);
    keepNameReadable(cxDBTextEditAcName);
    btnNewCust =
        button(cxgrpHD2, "btnNewCust", QStringLiteral("Customer"), QStringLiteral("Create new customer"));
    // The same number, 110, is used for the right checked in FormCreate and for the screen opened
    // in btnNewCustClick; the three must agree.
    setTag(btnNewCust, 110);
    auto *name = new QHBoxLayout;
    name->addWidget(cxDBTextEditAcName, 1);
    name->addWidget(btnNewCust);
    // Name and button share the field cell of row 1. addReload finds this cell by its position, so
    // a row inserted above it later would send the reload button to the wrong place.
    group(this, 2)->insertRow(1, QString(), name);
    bindClick(btnNewCust, [this] { btnNewCustClick(); });
    // The price type the customer brings, or the one chosen, prices the lines.
    cxdblkpPriceType->setDataField(QStringLiteral("PTYPEKEY"));
    cxdblkpSalesman = bound<DBLookupCombo>(cxgrpHD3, "cxdblkpSalesman", h, "SALESMAN_CODE");
    cxdblkpSalesman->setClearOnDelete(true);
    lblSalesman = label(cxgrpHD3, "lblSalesman", QStringLiteral("Salesman"));
    group(this, 3)->addRow(lblSalesman, cxdblkpSalesman);
    // The charge columns take their choices from the shared charges list, which FormShow filters
    // for sales before the user sees it.
    if (Family().hasCharges())
        salesChargeColumns(cxgrdChargesEntry, &lk().cdsChargesL, Family().chargeFields);
}

// Uses the same box numbers as group(): 1, 2, and anything else for the third.
DBTextEdit *TI_SalesDocForm::addText(int n, const char *name, const char *field, const QString &caption) {
    QGroupBox *box = n == 1 ? cxgrpHD1 : n == 2 ? cxgrpHD2 : cxgrpHD3;
    return headerEditor<DBTextEdit>(box, dsEntry, name, field, caption);
}

// Optional for a document. FormShow fills the list and applies the BranchEnabled setting only when
// this was called.
DBLookupCombo *TI_SalesDocForm::addBranch() {
    cmbBranch = bound<DBLookupCombo>(cxgrpHD1, "cmbBranch", &dsEntry, "BRANCH_CODE");
    cmbBranch->setClearOnDelete(true);
    lblBranch = label(cxgrpHD1, "lblBranch", QStringLiteral("Branch"));
    group(this, 1)->addRow(lblBranch, cmbBranch);
    return cmbBranch;
}

// Both editors are made together because SetupEntryFields tests only the first before it touches
// the two.
void TI_SalesDocForm::addReferences() {
    cxdbtxtOurRef = addText(1, "cxdbtxtOurRef", "OURREF", QStringLiteral("Our Ref"));
    cxdbtxtYourRef = addText(1, "cxdbtxtYourRef", "YOURREF", QStringLiteral("Your Ref"));
}

void TI_SalesDocForm::addShipTo(bool numberedAddress) {
    // These rows edit the record behind dsAddlNarr, not the document header behind dsEntry, so a
    // ship-to address can differ from the bill-to customer.
    shipTo = addShipToRows(cxgrpHD2, group(this, 2), &dsAddlNarr, numberedAddress);
    bindClick(shipTo.select, [this] { cxBtnSelectShiptoClick(); });
}

void TI_SalesDocForm::addReload() {
    cxBtnReload = button(cxgrpHD2, "cxBtnReload", QStringLiteral("..."), QStringLiteral("Re-Load Price"));
    setTag(cxBtnReload, -1);
    // Row 1 holds a horizontal layout instead of a single widget, so the layout item is asked for
    // its layout. This relies on the shared constructor having inserted the name row first.
    auto *row = qobject_cast<QHBoxLayout *>(group(this, 2)->itemAt(1, QFormLayout::FieldRole)->layout());
    row->addWidget(cxBtnReload);
    bindClick(cxBtnReload, [this] { cxBtnReloadClick(); });
}

void TI_SalesDocForm::addTaxTotal() {
    edtTax = bound<DBCalcEdit>(cxgrpTotal, "edtTax", &dsEntry, "TAX_AMOUNT", -1);
    edtTax->setReadOnly(true);
    edtTax->setFocusPolicy(Qt::NoFocus);
    lblTax = label(cxgrpTotal, "lblTax", QStringLiteral("Tax"));
    auto *totals = qobject_cast<QGridLayout *>(cxgrpTotal->layout());
    // Tax takes column 8 of the totals grid, label in row 0 and value in row 1; addDocuments puts
    // its button below them in row 2.
    totals->addWidget(lblTax, 0, 8);
    totals->addWidget(edtTax, 1, 8);
}

void TI_SalesDocForm::addVerified() {
    cxDBCheckBox1 = bound<DBCheckBox>(Panel1, "cxDBCheckBox1", &dsEntry, "VERIFIED");
    cxDBCheckBox1->setText(QStringLiteral("Verified"));
    cxDBCheckBox1->setValues(QStringLiteral("Y"), QStringLiteral("N"));
    Panel1->layout()->addWidget(cxDBCheckBox1);
}

void TI_SalesDocForm::addDocuments() {
    btnDocuments = button(cxgrpTotal, "btnDocuments", QStringLiteral("Documents"));
    qobject_cast<QGridLayout *>(cxgrpTotal->layout())->addWidget(btnDocuments, 2, 8);
    // The button is enabled and disabled by dsEntryStateChange, which skips it for documents that
    // never call this method.
    bindClick(btnDocuments, [this] { btnDocumentsClick(); });
}

QPushButton *TI_SalesDocForm::addDownload(const char *name, const QString &caption,
                                          std::function<void()> run) {
    QPushButton *b = downloadButton(name, caption);
    // The action is moved into the click handler, so it outlives this call. A click does nothing
    // unless entering() holds, and the unfinished line is dropped before the action runs, so the
    // download doesn't start with a half-typed line in the grid.
    bindClick(b, [this, run = std::move(run)] {
        if (!entering())
            return;
        dropPendingLine();
        run();
    });
    return b;
}

// Adds the columns in the order they appear. The flags choose the price, discount, tax and stock
// columns, while expiry, department, job and cost centre follow Side(). With the first three flags
// false, as for the delivery return, quantity is the last column.
void TI_SalesDocForm::addLineColumns(bool prices, bool discounts, bool tax, bool stock) {
    DataGrid *g = cxgrdProdEntry;
    GridColumn &code = column(g, "PRODCODE", "Code");
    code.editor = ColumnEditor::Button;
    code.hint = QStringLiteral("Type a product code, or the button: search the products");
    column(g, "PRODDESC", "Description", true);
    if (Side().withExpiry)
        column(g, "EXPIRYDATE", "Expiry").editor = ColumnEditor::Date;
    lookupColumn(g, "LOCKEY", "Location", &lk().cdsLocL, "LOCKEY", "LOCDESC");
    unitColumn(column(g, "UNITKEY", "Unit"), g);
    if (stock)
        column(g, "stock", "Stock", true);
    if (Side().withDeptJob) {
        lookupColumn(g, "DEPTCODE", "Dept", &dmAccounts->cdsDeptL, "DEPTCODE", "DEPTNAME");
        column(g, "JOB_NO", "Job No").editor = ColumnEditor::Button;
        if (Side().withCostCentre)
            column(g, "CCKEY", "Cost Centre", true).editor = ColumnEditor::Button;
    }
    column(g, "QUANTITY", "Quantity").editor = ColumnEditor::Calc;
    if (prices) {
        column(g, "PRICE", "Price").editor = ColumnEditor::Calc;
        column(g, "amount", "Amount", true).footerSummary = SummaryKind::Sum;
    }
    if (discounts) {
        column(g, "DISC_PER", "Disc.%");
        column(g, "DISC_AMOUNT", "Discount").editor = ColumnEditor::Calc;
        column(g, "netamount", "Net Amount", true).footerSummary = SummaryKind::Sum;
    }
    if (tax)
        lookupColumn(g, "TAX_CODE", "Tax", &dmAccounts->cdsTAX, "TAX_CODE", "TAX_CODE;TAX_NAME");
    // Called once after all columns are in place, so the grid is told about the finished set. Code
    // that alters a column afterwards, as the quotation form does, has to call it again.
    g->columnsChanged();
}

QString TI_SalesDocForm::party() const {
    return Header().FieldByName(QStringLiteral("AC_CODE")).AsString();
}

void TI_SalesDocForm::SetupEntryFields() {
    // The base class runs first, so the visibility and captions set below are the last word on the
    // two reference rows.
    TI_DocEntryForm::SetupEntryFields();
    if (!cxdbtxtOurRef)
        return;
    // The references are the user fields 1 and 3 of the code's transaction control; without its row they
    // keep their captions and show.
    const TIvTranControl ctrl = IvTranControl(TranCode());
    if (!ctrl.found)
        return;
    // The arrays count from zero, so user field 1 is index 0 and user field 3 is index 2. An empty
    // caption keeps the text given in addReferences, for instance "Our Ref".
    for (auto [editor, i] : {std::pair{cxdbtxtOurRef, 0}, std::pair{cxdbtxtYourRef, 2}}) {
        setRowVisible(editor, ctrl.fieldVisible[i]);
        if (!ctrl.fieldCaption[i].isEmpty())
            setRowCaption(editor, ctrl.fieldCaption[i]);
    }
}

void TI_SalesDocForm::FormCreate() {
    TI_DocEntryForm::FormCreate();
    // Users without the viewing right for form 110 don't see the new customer button at all.
    btnNewCust->setVisible(CanViewForm(110, QStringLiteral("AC")));
    // The delivery return makes no tax controls, so the pointer is tested before the tax setting
    // is applied. Label and value are always switched as a pair.
    if (edtTax) {
        edtTax->setVisible(IsTaxEnabled);
        lblTax->setVisible(IsTaxEnabled);
    }
}

// The order matters: the lookup datasets are reopened first, then the combo boxes get their list
// sources and reload, and then the base class shows the form. Reloading earlier would fill the
// boxes from old or closed datasets.
void TI_SalesDocForm::FormShow() {
    for (DataSet *ds : {&lk().cdsPriceTypeL, &lk().cdsLocL, &lk().cdsUnitL, &dmAccounts->cdsSalesmanL,
                        &dmAccounts->fdqBranchL, &dmAccounts->cdsDeptL, &dmAccounts->cdsTAX})
        reopen(*ds);
    DataSet &charges = lk().cdsChargesL;
    reopen(charges);
    // The filter is set on a dataset of the shared lookup module, not on a copy, so it would still
    // hold for other users of the list if FormClose didn't switch it off.
    charges.SetFilter(QStringLiteral("SORP = 'S' OR SORP = 'B'"));
    charges.SetFiltered(true);
    cxdblkpPriceType->setListSource(&lk().cdsPriceTypeL, QStringLiteral("PTYPEKEY"),
                                    QStringLiteral("PTYPEDESC"));
    cxdblkpSalesman->setListSource(&dmAccounts->cdsSalesmanL, QStringLiteral("SALESMAN_CODE"),
                                   QStringLiteral("SALESMAN_NAME;SALESMAN_CODE"));
    // Collects the combo boxes this document really has, so one loop can reload them; the branch
    // box joins only if it was made.
    QList<DBLookupCombo *> lists{cxdblkpPriceType, cxdblkpSalesman};
    if (cmbBranch) {
        cmbBranch->setListSource(&dmAccounts->fdqBranchL, QStringLiteral("BRANCH_CODE"),
                                 QStringLiteral("BRANCH_NAME"));
        setRowVisible(cmbBranch, BranchEnabled);
        lists << cmbBranch;
    }
    for (DBLookupCombo *c : lists) c->reloadList();
    lblSalesman->setText(SalesmanCaption);
    cxdblkpSalesman->setEnabled(SalesmanMasterEnabled);
    // Documents without ship-to rows have no such control, so the step is skipped for them.
    if (shipTo.reg1)
        shipTo.showReg1();
    TI_DocEntryForm::FormShow();
    // Run once more at the end, so button states match the record shown after the base class has
    // done its part.
    dsEntryStateChange();
}

void TI_SalesDocForm::FormClose() {
    // Switches the filter off but leaves its text in place; FormShow sets both again at the next
    // opening.
    lk().cdsChargesL.SetFiltered(false);
    TI_DocEntryForm::FormClose();
}

void TI_SalesDocForm::dsEntryStateChange() {
    TI_DocEntryForm::dsEntryStateChange();
    // Attached documents can be opened only while the record isn't being edited; btnDocumentsClick
    // tests the same condition again before it acts.
    if (btnDocuments)
        btnDocuments->setEnabled(!editing());
}

void TI_SalesDocForm::cxBtnSelectShiptoClick() {
    // The ship-to from a party's master data; the customer stays.
    if (const QString chosen = pickParty(); !chosen.isEmpty())
        iv().SalesDocs().SetNarrationParty(Family(), chosen, true);
}

void TI_SalesDocForm::cxBtnReloadClick() {
    // Prices are rewritten on the lines, so the button works only while the document is in edit.
    if (!editing())
        return;
    ivlines::ReloadPrices(Header(), Lines(), Family().key);
}

void TI_SalesDocForm::btnDocumentsClick() {
    DataSet &h = Header();
    if (!h.Active() || h.IsEmpty() || editing())
        return;
    // The attachments are found by transaction code, document key and customer. The key's field
    // name comes from the family, so one handler serves each kind of document.
    ShowVoucherDocuments(h.FieldByName(QStringLiteral("TRAN_CODE")).AsInteger(),
                         h.FieldByName(QLatin1String(Family().key)).AsInteger(),
                         h.FieldByName(QStringLiteral("AC_CODE")).AsString(), this);
}

void TI_SalesDocForm::btnNewCustClick() {
    OpenAccountsScreen(btnNewCust, 110);
}

// ---- delivery order
// -------------------------------------------------------------------------------------------

TI_DeliveryOrderForm::TI_DeliveryOrderForm(QWidget *parent)
    : TI_SalesDocForm(docScreen(iv().OrderDocs().famDo, 32, 20202032, QStringLiteral("Delivery Order"),
                                QStringLiteral("DO"), QStringLiteral("DO"), true),
                      deliverySide(), parent) {
    // Rows added with addRow go to the end of their box, so the order of these calls is also the
    // order on screen. addReload depends on the name row made by the shared constructor, not on
    // the calls before it.
    addTranType(cxgrpHD1);
    addReferences();
    addText(1, "cxdbtxtLPONo", "LPONO", QStringLiteral("LPO No"));
    addBranch();
    addReload();
    addShipTo(true);
    addText(3, "edtPayTerms", "PAYTERMS", QStringLiteral("Pay Terms"));
    addText(3, "edtShippingMethod", "SHIPPINGMETHOD", QStringLiteral("Shipping Method"));
    addText(3, "edtShippingTerms", "SHIPPINGTERMS", QStringLiteral("Shipping Terms"));
    // The status is stored as O or C. DocumentShown reads the same field and shows the Invoiced
    // label for C, so the two must use the same letters.
    rgStatus = bound<DBRadioGroup>(cxgrpHD3, "rgStatus", &dsEntry, "STATUS", -1);
    rgStatus->setTitle(QStringLiteral("Status"));
    rgStatus->addItem(QStringLiteral("Open"), QStringLiteral("O"));
    rgStatus->addItem(QStringLiteral("Closed"), QStringLiteral("C"));
    group(this, 3)->addRow(rgStatus);
    lblInvoiced = label(pnlDet, "lblInvoiced", QStringLiteral("Invoiced"));
    lblInvoiced->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    lblInvoiced->hide();
    qobject_cast<QHBoxLayout *>(pnlDet->layout())->insertWidget(0, lblInvoiced);
    // The numbered total boxes come without telling names: 2 gets the gross amount, 3 the net
    // amount, 6 the charges and 1 the final total, the field docScreen also names as the net
    // field.
    cxDBTextEdit2->setDataField(QStringLiteral("AMOUNT"));
    cxDBTextEdit3->setDataField(QStringLiteral("netamount"));
    cxDBTextEdit6->setDataField(QStringLiteral("CHARGEAMOUNT"));
    cxDBTextEdit1->setDataField(QStringLiteral("totalamount"));
    addTaxTotal();
    addVerified();
    addDocuments();
    addLineColumns(true, true, true);
    btnQuotation = addDownload("btnQuotation", QStringLiteral("Quotation"), [this] { DownloadQuotes(30); });
    btnSalesOrder =
        addDownload("btnSalesOrder", QStringLiteral("Sales Order"), [this] { DownloadQuotes(31); });
}

void TI_DeliveryOrderForm::NewDocument() {
    // Passes the current transaction code instead of a fixed 32, because this form also serves
    // other codes; FormShow has captions for 34 and 39.
    iv().OrderDocs().NewDeliveryOrder(TranCode());
}

TIvSaveResult TI_DeliveryOrderForm::SaveDocument() {
    return iv().OrderDocs().SaveDeliveryOrder(EditStart());
}

TIvSaveResult TI_DeliveryOrderForm::CancelDocument() {
    return iv().OrderDocs().CancelDeliveryOrder(EditStart());
}

void TI_DeliveryOrderForm::FormShow() {
    TI_SalesDocForm::FormShow();
    const qint32 code = TranCode();
    // The job card setting wins over the code. Otherwise 39 gives SO#, 34 gives SDO#, and any
    // other code, such as 32, gives DO#.
    lblVchNo->setText(JobCardFlag  ? QStringLiteral("Job#")
                      : code == 39 ? QStringLiteral("SO#")
                      : code == 34 ? QStringLiteral("SDO#")
                                   : QStringLiteral("DO#"));
    // Each download button is offered only if the document type it draws from is enabled: 30 for
    // quotations, 31 for sales orders.
    btnQuotation->setVisible(IvTranCodeEnabled(30));
    btnSalesOrder->setVisible(IvTranCodeEnabled(31));
    cxpgTrans->setTabVisible(cxpgTrans->indexOf(cxtbsOthers), false);
}

void TI_DeliveryOrderForm::DocumentShown() {
    TI_SalesDocForm::DocumentShown();
    DataSet &h = Header();
    // Tests for an open, non-empty header before reading the status, so the label is hidden when
    // no document is shown.
    lblInvoiced->setVisible(h.Active() && !h.IsEmpty() &&
                            h.FieldByName(QStringLiteral("STATUS")).AsString() == QLatin1String("C"));
}

QString TI_DeliveryOrderForm::ReminderText() {
    // Number 125 for a party named Smith gives "DO# 125 Smith". If the narration dataset is
    // missing or closed, the text ends after the number and a space.
    return QStringLiteral("DO# ") + QString::number(ShownNumber()) + QLatin1Char(' ') +
           (dsAddlNarr.GetDataSet() && dsAddlNarr.GetDataSet()->Active()
                ? dsAddlNarr.GetDataSet()->FieldByName(QStringLiteral("AC_NAME")).AsString()
                : QString());
}

QString TI_DeliveryOrderForm::FindSql() {
    return I_DataModule->OrderDocs().DeliveryOrderFindSql(TranCode());
}

void TI_DeliveryOrderForm::DownloadQuotes(quint32 source) {
    // The mode is a global, so it is set before the dialog opens: source 30 gives QUI, any other
    // source SOI.
    QuoteMode = source == 30 ? QStringLiteral("QUI") : QStringLiteral("SOI");
    ShowQuoteDownload(this, party(), source, 32, true);
}

// ---- quotation and sales order
// -------------------------------------------------------------------------------

TI_QuoteForm::TI_QuoteForm(QWidget *parent)
    : TI_SalesDocForm(docScreen(iv().OrderDocs().famQuote, 30, 20201030, QStringLiteral("Quotation"),
                                QStringLiteral("QUO"), QStringLiteral("Quote"), true),
                      quoteSide(), parent) {
    addTranType(cxgrpHD1);
    addReferences();
    addBranch();
    addReload();
    addShipTo(false);
    auto *val = bound<DBDateEdit>(cxgrpHD3, "cxdbeValDate", &dsEntry, "VALDATE");
    // This label and the one for delivery terms are kept as members because FormShow rewrites them
    // when the form serves as a sales order.
    lblValDate = label(cxgrpHD3, "lblValDate", QStringLiteral("Value Date"));
    group(this, 3)->addRow(lblValDate, val);
    auto *by = bound<DBTextEdit>(cxgrpHD3, "edtDeliveryBy", &dsEntry, "DELIVERYBY");
    lblDeliveryBy = label(cxgrpHD3, "lblDeliveryBy", QStringLiteral("Delivery Terms"));
    group(this, 3)->addRow(lblDeliveryBy, by);
    addText(3, "edtPayTerms", "PAYTERMS", QStringLiteral("Pay Terms"));
    addText(3, "edtPreparedBy", "PREPAREDBY", QStringLiteral("Prepared By"));
    addText(3, "edtApprovedBy", "APPROVEDBY", QStringLiteral("Approved By"));
    auto *downloaded = bound<DBCheckBox>(cxgrpHD3, "cxDBCheckBox2", &dsEntry, "TRANSFERRED", -1);
    downloaded->setText(QStringLiteral("Downloaded"));
    downloaded->setValues(QStringLiteral("Y"), QStringLiteral("N"));
    group(this, 3)->addRow(QString(), downloaded);
    cxDBTextEdit2->setDataField(QStringLiteral("AMOUNT"));
    cxDBTextEdit3->setDataField(QStringLiteral("netamount"));
    cxDBTextEdit6->setDataField(QStringLiteral("CHARGEAMOUNT"));
    cxDBTextEdit1->setDataField(QStringLiteral("totalamount"));
    addTaxTotal();
    addDocuments();
    addLineColumns(true, true, true, true);
    // The lines of a quotation take their location from the product; their free stock shows while a new
    // document is entered.
    cxgrdProdEntry->columnByField(QStringLiteral("LOCKEY"))->visible = false;
    cxgrdProdEntry->columnByField(QStringLiteral("DISC_PER"))->caption = QStringLiteral("Disc %");
    // The grid is told again because the location column and the discount caption were changed
    // after addLineColumns had finished.
    cxgrdProdEntry->columnsChanged();
    btnQuotation = addDownload("btnQuotation", QStringLiteral("Quotation"), [this] { DownloadQuotation(); });
    // The invoice generated from the document, and the button that makes it.
    btnGenerateInvoice = button(pnlDet, "btnGenerateInvoice", QStringLiteral("Generate Invoice"));
    btnRefreshInvoice = button(pnlDet, "btnRefreshInvoice", QStringLiteral("Refresh"));
    lblInvNo = label(pnlDet, "lblInvNo", QString());
    auto *det = qobject_cast<QHBoxLayout *>(pnlDet->layout());
    // Each widget is inserted at position 0 and pushes the earlier ones to the right, so the list
    // comes out reversed: from the left, the invoice label, Refresh, then Generate Invoice.
    for (QWidget *w : std::initializer_list<QWidget *>{btnGenerateInvoice, btnRefreshInvoice, lblInvNo})
        det->insertWidget(0, w);
    bindClick(btnGenerateInvoice, [this] { btnGenerateInvoiceClick(); });
    bindClick(btnRefreshInvoice, [this] { btnRefreshInvoiceClick(); });
    // Only the link is made here. The dataset is filled by OpenQuoteDownloads when the page is
    // looked at.
    dsDownloads.SetDataSet(&cdsDownloads);
    DataGrid *drawn = addDownloadsPage(dsDownloads);
    drawn->addColumn(QStringLiteral("VCHTYPE"), QStringLiteral(" "));
    drawn->addColumn(QStringLiteral("VCHNO"), QStringLiteral("Vch#"));
    drawn->addColumn(QStringLiteral("VCHDATE"), QStringLiteral("Date"));
    drawn->addColumn(QStringLiteral("AC_NAME"), QStringLiteral("Party"));
    drawn->addColumn(QStringLiteral("CURRENCY_CODE"), QStringLiteral("Code"));
    drawn->addColumn(QStringLiteral("AMOUNT"), QStringLiteral("Amount")).footerSummary = SummaryKind::Sum;
    drawn->columnsChanged();
}

void TI_QuoteForm::NewDocument() {
    iv().OrderDocs().NewQuote(TranCode());
}

TIvSaveResult TI_QuoteForm::SaveDocument() {
    return iv().OrderDocs().SaveQuote(EditStart());
}

TIvSaveResult TI_QuoteForm::CancelDocument() {
    return iv().OrderDocs().CancelQuote(EditStart());
}

void TI_QuoteForm::FormShow() {
    // The quotation mode the dispatcher set tells quotation from sales order.
    const bool order = QuoteMode == QLatin1String("SOI");
    // Takes a copy of the document description, changes the code, form number and caption, and
    // puts it back. This has to precede the base FormShow, since new, find and the reminder text
    // all depend on TranCode().
    TIvDocScreen d = Document();
    // SOI gives 31, form 20201031 and "Sales Order"; any other mode, an empty one included, gives
    // 30, form 20201030 and "Quotation".
    d.tranCode = order ? 31 : 30;
    d.formNo = order ? 20201031 : 20201030;
    d.caption = order ? QStringLiteral("Sales Order") : QStringLiteral("Quotation");
    SetDocument(d);
    lblVchNo->setText(order ? QStringLiteral("SO#") : QStringLiteral("Qtn#"));
    lblValDate->setText(order ? QStringLiteral("Delivery Date") : QStringLiteral("Value Date"));
    lblDeliveryBy->setText(order ? QStringLiteral("Delivery Place") : QStringLiteral("Delivery Terms"));
    btnQuotation->setVisible(IvTranCodeEnabled(30));
    // The page listing documents drawn from this one appears for sales orders only.
    cxpgTrans->setTabVisible(cxpgTrans->indexOf(cxTsDownloads), order);
    keepRecentHeadings(cxgrdChargesEntry, d.tranCode);
    TI_SalesDocForm::FormShow();
}

void TI_QuoteForm::FormClose() {
    if (cdsDownloads.Active())
        cdsDownloads.Close();
    TI_SalesDocForm::FormClose();
}

void TI_QuoteForm::DocumentShown() {
    TI_SalesDocForm::DocumentShown();
    showInvoiceLabel();
    // The list is queried only if its page is in front, which spares a query for each document
    // paged through. cxpgTransChange loads it when the user turns to the page later.
    if (cxpgTrans->currentWidget() == cxTsDownloads)
        OpenQuoteDownloads();
}

void TI_QuoteForm::cxpgTransChange() {
    TI_SalesDocForm::cxpgTransChange();
    if (cxpgTrans->currentWidget() == cxTsDownloads)
        OpenQuoteDownloads();
}

void TI_QuoteForm::OpenQuoteDownloads() {
    DataSet &h = Header();
    // Without a header record the key passed is 0.
    iv().OpenDocumentsOfQuote(
        cdsDownloads, h.Active() && !h.IsEmpty() ? h.FieldByName(QStringLiteral("QUOTEKEY")).AsInteger() : 0);
    // The amounts in the format of the charges' price (the document's currency).
    const Field *price = Family().charges().FindField(QStringLiteral("PRICE"));
    // FindField gives null when the charges have no price field; the format is then empty. Column
    // and footer get the same format, so the sum reads like the amounts above it.
    const QString format = price ? price->DisplayFormat() : QString();
    cdsDownloads.FieldByName(QStringLiteral("AMOUNT")).SetDisplayFormat(format);
    if (GridColumn *amount = grdDownloads->columnByField(QStringLiteral("AMOUNT")))
        amount->footerFormat = format;
    grdDownloads->columnsChanged();
}

void TI_QuoteForm::dsEntryStateChange() {
    TI_SalesDocForm::dsEntryStateChange();
    if (!btnGenerateInvoice)
        return;  // still being built
    DataSet &h = Header();
    // The invoice buttons show only for a record of transaction type 1 that isn't being edited, as
    // the generated invoice is based on the stored document.
    const bool services = h.Active() && !h.IsEmpty() && !editing() &&
                          h.FieldByName(QStringLiteral("TRAN_TYPE")).AsInteger() == 1;
    btnGenerateInvoice->setVisible(services);
    btnRefreshInvoice->setVisible(services);
    // The free stock column is visible only during insert; editing a saved document keeps it
    // hidden.
    cxgrdProdEntry->setColumnVisible(QStringLiteral("stock"),
                                     h.Active() && h.State() == DataSetState::Insert);
}

QString TI_QuoteForm::FindSql() {
    return I_DataModule->OrderDocs().QuoteFindSql(TranCode());
}

void TI_QuoteForm::showInvoiceLabel() {
    DataSet &h = Header();
    const qint32 inv = h.Active() && !h.IsEmpty() ? h.FieldByName(QStringLiteral("INVKEY")).AsInteger() : 0;
    const auto found = inv >= 1 ? iv().SalesDocs().InvoiceNumberAndYear(inv) : std::nullopt;
    // A key below 1 empties the label. Key 40 belonging to invoice 512 gives "Invoice # 512", and
    // a key whose invoice isn't found gives number 0.
    lblInvNo->setText(inv >= 1 ? QStringLiteral("Invoice # ") + QString::number(found ? found->first : 0)
                               : QString());
    // Moving to another record can change the transaction type without any change of edit state,
    // so the button visibility is worked out again here.
    dsEntryStateChange();
}

QString TI_QuoteForm::ReminderText() {
    return (TranCode() == 30 ? QStringLiteral("QTN# ") : QStringLiteral("SO# ")) +
           QString::number(ShownNumber()) + QLatin1Char(' ') +
           (dsAddlNarr.GetDataSet() && dsAddlNarr.GetDataSet()->Active()
                ? dsAddlNarr.GetDataSet()->FieldByName(QStringLiteral("AC_NAME")).AsString()
                : QString());
}

void TI_QuoteForm::DownloadQuotation() {
    // The source is always a quotation, so the mode is QUI while the dialog runs. It is then set
    // back to match this form's own code, SOI for 31 and QUI otherwise.
    QuoteMode = QStringLiteral("QUI");
    ShowQuoteDownload(this, party(), 30, quint32(TranCode()), false);
    QuoteMode = TranCode() == 31 ? QStringLiteral("SOI") : QStringLiteral("QUI");
}

void TI_QuoteForm::btnGenerateInvoiceClick() {
    DataSet &h = Header();
    if (!h.Active() || h.IsEmpty() || editing())
        return;
    // One counter covers the invoice, cash memo and stock issue screens, so any of them being open
    // blocks this action.
    if (OpenInvoiceForms > 0) {
        Tell(QStringLiteral("Invoice, Cash Memo or Stock Issue Screen already open"), mtInformation);
        return;
    }
    ActiveMenuCaption = QStringLiteral("Invoice");
    const qint32 inv = h.FieldByName(QStringLiteral("INVKEY")).AsInteger();
    if (inv <= 0) {
        // Counted before the screen is created and taken back if creation fails. On success the
        // count stays raised, which keeps a second screen from opening through this button.
        ++OpenInvoiceForms;
        if (!MainForm || !MainForm->CreateForm(QStringLiteral("TI_SalesInvoiceForm"), this, QString())) {
            --OpenInvoiceForms;
            return;
        }
        // Runs only after the invoice screen exists: the screen is opened without a document
        // number, then the invoice is generated from this document's key.
        iv().GenerateInvoiceFromSO(h.FieldByName(QStringLiteral("QUOTEKEY")).AsInteger());
        return;
    }
    const auto found = iv().SalesDocs().InvoiceNumberAndYear(inv);
    if (!found)
        return;
    const auto [number, year] = *found;
    const QString about = QStringLiteral("Invoice #") + QString::number(number) +
                          QStringLiteral(" against this ") + Document().caption;
    // An invoice of another financial year is only reported, not opened. With active year 8, an
    // invoice of year 7 is said to be in the previous year and one of year 9 in the next.
    const qint32 active = dmAccounts->AC_ActiveFinYrCode();
    if (year != active) {
        Tell(about + (year < active ? QStringLiteral(" exists in previous financial year")
                                    : QStringLiteral(" exists in next financial year")),
             mtInformation);
        return;
    }
    // An existing invoice is opened by passing its number after "1#", so invoice 512 is requested
    // as "1#512". The counter follows the same rule as for a new invoice.
    ++OpenInvoiceForms;
    if (!MainForm || !MainForm->CreateForm(QStringLiteral("TI_SalesInvoiceForm"), this,
                                           QStringLiteral("1#") + QString::number(number)))
        --OpenInvoiceForms;
}

void TI_QuoteForm::btnRefreshInvoiceClick() {
    if (editing())
        return;
    // Opens the same number again, so an invoice key stored since the document was loaded is
    // picked up, and then redraws the label from it.
    OpenDocumentNo(ShownNumber());
    DocumentShown();
}

// ---- sales return
// ---------------------------------------------------------------------------------------------

TI_SalesReturnForm::TI_SalesReturnForm(QWidget *parent)
    : TI_SalesDocForm(docScreen(iv().SalesDocs().famSalRet, 11, 20207011, QStringLiteral("Sales Return"),
                                QStringLiteral("SR"), QStringLiteral("SR"), true),
                      salesReturnSide(), parent) {
    cxdblkpInvNo = bound<DBLookupCombo>(cxgrpHD1, "cxdblkpInvNo", &dsEntry, "INVKEY");
    // The box stores the invoice key but shows the invoice number and the transaction
    // abbreviation.
    cxdblkpInvNo->setListSource(&lk().cdsSInvL1, QStringLiteral("INVKEY"),
                                QStringLiteral("INVNO;TRAN_ABBREV"));
    btnSearchInv =
        button(cxgrpHD1, "btnSearchInv", QStringLiteral("..."), QStringLiteral("Search the invoices"));
    setTag(btnSearchInv, -1);
    auto *inv = new QHBoxLayout;
    inv->addWidget(cxdblkpInvNo, 1);
    inv->addWidget(btnSearchInv);
    group(this, 1)->addRow(QStringLiteral("Invoice No"), inv);
    bindClick(btnSearchInv, [this] { btnSearchInvClick(); });
    addText(1, "cxdbtxtRefNo", "REFNO", QStringLiteral("Ref.No"));
    addBranch();
    // The customer's address row: what the invoice download or the customer fills, the name read-only.
    addShipTo(true);
    shipTo.select->hide();
    shipTo.shipTo->setReadOnly(true);
    cxDBTextEdit2->setDataField(QStringLiteral("AMOUNT"));
    cxDBTextEdit3->setDataField(QStringLiteral("netamount"));
    cxDBTextEdit6->setDataField(QStringLiteral("CHARGEAMOUNT"));
    cxDBTextEdit1->setDataField(QStringLiteral("totalamount"));
    addTaxTotal();
    addDocuments();
    addLineColumns(true, true, true);
    ApplySameTax1->setVisible(false);
    btnDownload = addDownload("cxbtnInvDwnld", QStringLiteral("Download"), [this] { DownloadInvoice(); });
    // Lines taken from an invoice show so.
    cxgrdProdEntry->addRowStyle(
        {[](const GridRow &r) { return r.value(QStringLiteral("INVKEY")).toInt() > 0; },
         QColor(241, 226, 216), QColor(), false});
}

void TI_SalesReturnForm::NewDocument() {
    iv().SalesDocs().NewSalesReturn();
    // The list is reloaded after the new return has been started, so the box shows what the
    // invoice dataset holds at that point.
    cxdblkpInvNo->reloadList();
}

TIvSaveResult TI_SalesReturnForm::SaveDocument() {
    return iv().SalesDocs().SaveSalesReturn(EditStart());
}

TIvSaveResult TI_SalesReturnForm::CancelDocument() {
    return iv().SalesDocs().CancelSalesReturn(EditStart());
}

void TI_SalesReturnForm::DocumentShown() {
    TI_SalesDocForm::DocumentShown();
    // Paging between saved returns may not change the edit state, so the invoice box's read-only
    // state is set here as well.
    dsEntryStateChange();
}

void TI_SalesReturnForm::dsEntryStateChange() {
    TI_SalesDocForm::dsEntryStateChange();
    // The invoice is chosen while the return is new; a saved return keeps it.
    if (cxdblkpInvNo)
        cxdblkpInvNo->setReadOnlyState(Header().State() != DataSetState::Insert);
}

void TI_SalesReturnForm::btnSearchInvClick() {
    if (!editing())
        return;
    QVariant invKey, acCode, unused3, unused4;
    // The search covers the active financial year handed to the statement. The handler goes on
    // only if the search succeeds and returns a key above 0, so cancelling leaves the return
    // unchanged.
    if (!TSearchExForm::GetCodeFromQuery(
            TIvSalesDocs::InvoiceForReturnSearchSql(dmAccounts->AC_ActiveFinYrCode()),
            QStringLiteral("invkey"), QStringLiteral("ac_code"), QString(), QString(), AcctDataConnection(),
            invKey, acCode, unused3, unused4, QStringLiteral("invno"), QStringLiteral("SalesReturn"),
            QStringLiteral("9")) ||
        !invKey.isValid() || invKey.toInt() <= 0)
        return;
    // The customer code is trimmed before it goes with the invoice key, since padded codes would
    // not compare equal to the plain ones.
    iv().SalesDocs().TakeInvoiceForReturn(invKey.toInt(), acCode.toString().trimmed());
}

void TI_SalesReturnForm::DownloadInvoice() {
    // The download works on the one invoice chosen in the header. With none chosen it stops by
    // throwing the message, so no dialog opens.
    const Field &inv = Header().FieldByName(QStringLiteral("INVKEY"));
    if (inv.IsNull() || inv.AsInteger() <= 0)
        throw InitError(QStringLiteral("Select Invoice No. and continue."));
    ShowInvoiceDownloadForReturn(this, inv.AsInteger());
}

// ---- delivery return
// ------------------------------------------------------------------------------------------

TI_DOReturnForm::TI_DOReturnForm(QWidget *parent)
    : TI_SalesDocForm(docScreen(iv().OrderDocs().famDORet, 33, 20202033, QStringLiteral("Delivery Return"),
                                QStringLiteral("DOR"), QStringLiteral("DORet"), false),
                      deliveryReturnSide(), parent) {
    addLineColumns(false, false, false);
    // The search goes through nested children too, so everything already in the totals box is
    // hidden except the bar code entry, its label and the key hints. A control added to the box
    // after this loop would stay visible.
    for (QWidget *w : cxgrpTotal->findChildren<QWidget *>())
        if (w != cxtxtBarCode && w != cxlblBarCode && w != lblKeys)
            w->hide();
    ApplySameTax1->setVisible(false);
    lblVchNo->setText(QStringLiteral("DOR#"));
    for (QWidget *w : std::initializer_list<QWidget *>{cxdblkpPriceType, lblPriceType, cxbtnAdd}) w->hide();
    btnDeliveryOrder =
        addDownload("btnDeliveryOrder", QStringLiteral("Delivery Order"), [this] { DownloadDelivery(); });
}

void TI_DOReturnForm::NewDocument() {
    iv().OrderDocs().NewDeliveryReturn();
}

TIvSaveResult TI_DOReturnForm::SaveDocument() {
    return iv().OrderDocs().SaveDeliveryReturn(EditStart());
}

TIvSaveResult TI_DOReturnForm::CancelDocument() {
    return iv().OrderDocs().CancelDeliveryReturn(EditStart());
}

QString TI_DOReturnForm::ReminderText() {
    // Uses the customer code from the header, where the other documents use the name, so number 18
    // for customer C001 gives "DOR# 18 C001".
    return QStringLiteral("DOR# ") + QString::number(ShownNumber()) + QLatin1Char(' ') + party();
}

void TI_DOReturnForm::DownloadDelivery() {
    DataSet &l = Family().lines();
    // The delivery order key is read from the current line, not from the header; a return that has
    // no lines yet passes 0.
    const qint32 doKey = l.Active() && !l.IsEmpty() ? l.FieldByName(QStringLiteral("DOKEY")).AsInteger() : 0;
    ShowDeliveryOrderDownload(this, party(), QStringLiteral("DOR"), doKey);
}
