/*
 * Builds and runs the entry screen of the sales invoice, together with the small dialog for the
 * serial numbers of an invoice line. The constructor describes the document to the base form and
 * then adds the editors, grid columns, menus and connections; showing the form fills the lookup
 * lists and reads the settings before the base takes over. Header, lines and serials stay in data
 * sets owned by the data module, which also does the saving and cancelling, so the form itself
 * keeps just flags and the location for new lines. Field changes and document changes both come
 * back to a few refresh methods that decide what is visible, and these must run in a fixed order
 * because one reads the visibility another has set.
 */
#include "I_SalesInvoice.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/AccountsServices.h"
#include "accounts/core/ui/SearchEx.h"
#include "accounts/core/ui/SearchMulti.h"
#include "accounts/documents/ui/Receipt.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "inventory/core/IvCounter.h"
#include "inventory/core/IvFieldRules.h"
#include "inventory/core/IvInvoiceLines.h"
#include "inventory/core/IvPosDocs.h"
#include "inventory/core/IvSalesDocs.h"
#include "inventory/core/ui/I_DownloadForms.h"
#include "inventory/core/ui/IvScreenParts.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/UiTags.h"
#include "shell/Documents.h"
#include "shell/TarvenMenus.h"
#include "shell/UMPassword.h"
#include "shell/WinUtils.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/SessionState.h"

#include <QAction>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace ivui;

namespace {

// Dereferences the global without a test, so the data module must exist before the invoice form or
// the serial number dialog is constructed.
TI_DataModule &iv() {
    return *I_DataModule;
}
TI_LkpDataModule &lk() {
    return *I_LkpDataModule;
}
// The header and the lines belong to the data module, not to the form. A change made through
// head() or lines() is therefore seen at once by whatever else is bound to the same sets.
DataSet &head() {
    return iv().SalesDocs().cdsInvMas;
}
DataSet &lines() {
    return iv().SalesDocs().cdsInvDet;
}

// The gate for handlers that write to the invoice: with the header closed or merely being read
// they return without doing anything.
bool isEditing() {
    return head().Active() && head().IsEditing();
}

// The field of the grid's focused column, empty for none.
QString focusedField(DataGrid *grid) {
    // With no cell focused the index is invalid and the result is an empty string. That matches
    // none of the field names the key handlers compare with, so column keys are ignored then.
    const QModelIndex at = grid->view()->currentIndex();
    const GridColumn *column = at.isValid() ? grid->model()->columnAt(at.column()) : nullptr;
    return column ? column->fieldName : QString();
}

}  // namespace

// ---- serial numbers
// -----------------------------------------------------------------------------------------

TI_InvSLNoForm::TI_InvSLNoForm(QWidget *parent) : QDialog(parent) {
    // The product description is read once, here, so the wanted invoice line has to be the current
    // one before the dialog is constructed. With the line set closed the label stays empty instead
    // of asking a closed set for a field.
    setObjectName(QStringLiteral("TI_InvSLNoForm"));
    setWindowTitle(QStringLiteral("Serial No"));
    resize(256, 290);
    auto *layout = new QVBoxLayout(this);
    lblProduct =
        label(this, "lblProduct",
              lines().Active() ? lines().FieldByName(QStringLiteral("PRODDESC")).AsString() : QString());
    lblProduct->setWordWrap(true);
    layout->addWidget(lblProduct);
    // The grid works directly on the data module's serial set, with no copy in between: a posted
    // row is in that set at once, before Ok is pressed.
    dsSerials.SetDataSet(&iv().SalesDocs().cdsInvDetSlNo);
    grdSerials = new DataGrid(this);
    grdSerials->setObjectName(QStringLiteral("grdSerials"));
    grdSerials->setDataSource(&dsSerials);
    GridColumn &c = grdSerials->addColumn(QStringLiteral("SERIALNO"), QStringLiteral("Serial No"));
    c.editor = ColumnEditor::UpperText;
    // Column properties are set through the reference after the column was added, so the grid is
    // told once they are final.
    grdSerials->columnsChanged();
    grdSerials->setEditable(true);
    grdSerials->setAppendAllowed(true);
    grdSerials->setDeleteConfirmation(false);
    layout->addWidget(grdSerials, 1);
    auto *buttons = new QHBoxLayout;
    btnAdd = button(this, "btnAdd", QStringLiteral("Add"));
    btnDelete = button(this, "btnDelete", QStringLiteral("Delete"));
    btnCancel = button(this, "btnCancel", QStringLiteral("Cancel"));
    btnOk = button(this, "btnOk", QStringLiteral("Ok"));
    for (QPushButton *b : {btnAdd, btnDelete, btnCancel, btnOk}) buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(btnAdd, &QPushButton::clicked, this, [this] { RunHandler([this] { btnAddClick(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { RunHandler([this] { btnDeleteClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { RunHandler([this] { btnCancelClick(); }); });
    connect(btnOk, &QPushButton::clicked, this, [this] { RunHandler([this] { btnOkClick(); }); });
}

// A row still being typed is posted before the next one is appended, so pressing Add repeatedly
// enters one serial number after another. The focus then goes to the first cell, ready for typing.
void TI_InvSLNoForm::btnAddClick() {
    DataSet &s = iv().SalesDocs().cdsInvDetSlNo;
    if (s.IsEditing())
        s.Post();
    s.Append();
    grdSerials->setFocus();
    grdSerials->focusFirstCellOfCurrentRow();
}

void TI_InvSLNoForm::btnDeleteClick() {
    DataSet &s = iv().SalesDocs().cdsInvDetSlNo;
    // A row that was never posted exists just as a pending insert, so it is cancelled and not
    // deleted. The test for an empty set keeps Delete from running with no row to remove.
    if (s.State() == DataSetState::Insert)
        s.Cancel();
    else if (s.Active() && !s.IsEmpty())
        s.Delete();
}

// Gives up just the row being typed: rows posted earlier remain in the serial set, and the line's
// quantity is not worked out again. The result 2 is neither QDialog's Accepted (1) nor its
// Rejected (0).
void TI_InvSLNoForm::btnCancelClick() {
    DataSet &s = iv().SalesDocs().cdsInvDetSlNo;
    if (s.IsEditing())
        s.Cancel();
    done(2);
}

// Ok is the one way out that hands the lines and serials over for the quantity; Cancel, or closing
// the window, leaves the line's own fields as they were.
void TI_InvSLNoForm::btnOkClick() {
    ivlines::QuantityFromSerials(lines(), iv().SalesDocs().cdsInvDetSlNo);
    done(1);
}

// The dialog lives on the stack and is gone when this returns. Its result is dropped, since
// whatever it did is already in the data sets.
void ShowInvoiceSerialNumbers(QWidget *owner) {
    TI_InvSLNoForm form(owner);
    ExecModal(form);
}

// ---- the invoice
// -------------------------------------------------------------------------------------------

TI_SalesInvoiceForm::TI_SalesInvoiceForm(QWidget *parent) : TI_BaseTransForm(parent) {
    // The description must be handed over before the builders run, because buildLineColumns asks
    // Family() for the charge field names. The net field named here, totalamount, is the same one
    // that buildTotals shows in the last total box.
    TIvDocScreen d;
    d.family = &iv().SalesDocs().famInv;
    d.tranCode = 1;
    d.formNo = 20203001;
    d.caption = QStringLiteral("Sales Invoice");
    d.printKind = QStringLiteral("INV");
    d.locSection = QStringLiteral("Invoice");
    d.netField = QStringLiteral("totalamount");
    d.invoiceGroup = true;
    SetDocument(d);

    // The builders come before the connect methods, which use the widgets and menu entries made
    // here; connecting earlier would work on pointers not yet set.
    buildVerifiedBox();
    buildKindsAndReferences();
    buildBillToAndShipTo();
    buildTermsAndSalesman();
    buildTotals();
    buildLineColumns();
    buildLinePanel();
    buildLineMenu();
    connectButtonsAndMenus();
    connectLineKeys();
    connectHeaderChanges();
    // Brings the type choice, the location box and the download buttons into line with the
    // header's present state. The class name is spelled out because a constructor does not reach
    // overrides of a derived class.
    TI_SalesInvoiceForm::dsEntryStateChange();
}

// The tool panel's Verified box.
void TI_SalesInvoiceForm::buildVerifiedBox() {
    DataSource *h = &dsEntry;
    cxDBCheckBox1 = bound<DBCheckBox>(Panel1, "cxDBCheckBox1", h, "VERIFIED");
    cxDBCheckBox1->setText(QStringLiteral("Verified"));
    cxDBCheckBox1->setValues(QStringLiteral("Y"), QStringLiteral("N"));
    // Placed before the last two items of the panel's layout, which keep their place at the end:
    // with 6 items there, the box goes in at index 4.
    qobject_cast<QHBoxLayout *>(Panel1->layout())->insertWidget(Panel1->layout()->count() - 2, cxDBCheckBox1);
}

// The first box: kind, payment, number, date, references, branch.
void TI_SalesInvoiceForm::buildKindsAndReferences() {
    DataSource *h = &dsEntry;
    auto *l1 = qobject_cast<QFormLayout *>(cxgrpHD1->layout());
    lblVchNo->setText(QStringLiteral("No"));
    rgTranType = bound<DBRadioGroup>(cxgrpHD1, "rgTranType", h, "TRAN_TYPE", 1);
    // The stored values matter elsewhere: 1 is what RefreshDataChange and TranTypeChanged test for
    // services. TranTypeChosen passes the position of the chosen button as the type, so position
    // and value must stay equal when items are added or moved.
    rgTranType->addItem(QStringLiteral("Items"), 0);
    rgTranType->addItem(QStringLiteral("Services"), 1);
    // Before the group stores the choice: a refused one is put back first and so stored as it was.
    for (auto *choice : rgTranType->findChildren<QRadioButton *>())
        connect(choice, &QRadioButton::clicked, this, [this] { RunHandler([this] { TranTypeChosen(); }); });
    cxDBRgPaymentType = bound<DBRadioGroup>(cxgrpHD1, "cxDBRgPaymentType", h, "CREDIT");
    // ShowPaymentPanel compares with exactly this Y; with N the payment and balance fields are
    // hidden.
    cxDBRgPaymentType->addItem(QStringLiteral("Credit"), QStringLiteral("Y"));
    cxDBRgPaymentType->addItem(QStringLiteral("Cash"), QStringLiteral("N"));
    // Inserted at rows 0 and 1, so both choices stand above the rows the base form has already put
    // into this box. The rows added further down follow after the base's own.
    l1->insertRow(0, QStringLiteral("Type"), rgTranType);
    l1->insertRow(1, QStringLiteral("Payment"), cxDBRgPaymentType);
    // The numbers in the names run against the order on the screen. cxdbtxtRef2 holds LPONO and
    // follows entry 0 of the transaction control in ValidateControls, while cxdbtxtRef1 holds
    // REFNO and follows entry 2.
    cxdbtxtRef2 = bound<DBTextEdit>(cxgrpHD1, "cxdbtxtRef2", h, "LPONO");
    lblRef2 = label(cxgrpHD1, "lblRef2", QStringLiteral("Your Ref#"));
    l1->addRow(lblRef2, cxdbtxtRef2);
    cxdbtxtRef1 = bound<DBTextEdit>(cxgrpHD1, "cxdbtxtRef1", h, "REFNO");
    lblRef1 = label(cxgrpHD1, "lblRef1", QStringLiteral("Our Ref#"));
    l1->addRow(lblRef1, cxdbtxtRef1);
    cxDBTextEdit22 =
        headerEditor<DBTextEdit>(cxgrpHD1, *h, "cxDBTextEdit22", "OURREFNO", QStringLiteral("Other Ref#"));
    cmbBranch = bound<DBLookupCombo>(cxgrpHD1, "cmbBranch", h, "BRANCH_CODE");
    cmbBranch->setClearOnDelete(true);
    lblBranch = label(cxgrpHD1, "lblBranch", QStringLiteral("Branch"));
    l1->addRow(lblBranch, cmbBranch);
}

// The second box: bill-to, price type, ship-to and its address.
void TI_SalesInvoiceForm::buildBillToAndShipTo() {
    DataSource *h = &dsEntry;
    DataSource *n = &dsAddlNarr;
    auto *l2 = qobject_cast<QFormLayout *>(cxgrpHD2->layout());
    lblCustomer->setText(QStringLiteral("Bill To"));
    cxDBTextEditAcName = bound<DBTextEdit>(cxgrpHD2, "cxDBTextEditAcName", h, "acname", 1);
    // The name is for reading, so besides being read-only the box takes no focus and Tab passes
    // over it on the way to the next editor.
    cxDBTextEditAcName->setReadOnly(true);
    cxDBTextEditAcName->setFocusPolicy(Qt::NoFocus);
    keepNameReadable(cxDBTextEditAcName);
    btnNewCust =
        button(cxgrpHD2, "btnNewCust", QStringLiteral("Customer"), QStringLiteral("Create new customer"));
    auto *party = new QHBoxLayout;
    party->addWidget(cxDBTextEditAcName, 1);
    party->addWidget(btnNewCust);
    l2->insertRow(1, QString(), party);
    cxBtnReload =
        button(cxgrpHD2, "cxBtnReload", QStringLiteral("Re-Load Price"), QStringLiteral("Re-Load Price"));
    setTag(cxBtnReload, -1);
    l2->addRow(QString(), cxBtnReload);
    // The ship-to editors are bound to dsAddlNarr and not to the header source, so they show
    // another record than the boxes above them. The returned struct is a local carrier: its
    // pointers are copied to the members below, and the widgets live on with the form.
    const TShipToRows ship = addShipToRows(cxgrpHD2, l2, n, false);
    edtShipTo = ship.shipTo;
    cxBtnSelectShipto = ship.select;
    edtContact = ship.contact;
    edtAddress1 = ship.address1;
    edtAddress2 = ship.address2;
    edtAddress3 = ship.address3;
    edtTel1 = ship.tel1;
    edtTel2 = ship.tel2;
    edtFax = ship.fax;
    dbTextReg1 = ship.reg1;
    lblReg1 = ship.lblReg1;
}

// The third box: currency, terms, salesman, shipping.
void TI_SalesInvoiceForm::buildTermsAndSalesman() {
    DataSource *h = &dsEntry;
    auto *l3 = qobject_cast<QFormLayout *>(cxgrpHD3->layout());
    cxdbtxtCrDays =
        headerEditor<DBCalcEdit>(cxgrpHD3, *h, "cxdbtxtCrDays", "CRDAYS", QStringLiteral("Credit Days"));
    cxdbeDueDate =
        headerEditor<DBDateEdit>(cxgrpHD3, *h, "cxdbeDueDate", "DUEDATE", QStringLiteral("Due Date"));
    cxdblkpTerms =
        headerEditor<DBLookupCombo>(cxgrpHD3, *h, "cxdblkpTerms", "TERMSKEY", QStringLiteral("Terms"));
    // The price type the customer brings, or the one chosen, prices the lines.
    cxdblkpPriceType->setDataField(QStringLiteral("PTYPEKEY"));
    cxdblkpSalesman = bound<DBLookupCombo>(cxgrpHD3, "cxdblkpSalesman", h, "SALESMAN_CODE");
    cxdblkpSalesman->setClearOnDelete(true);
    lblSalesman = label(cxgrpHD3, "lblSalesman", QStringLiteral("Salesman"));
    l3->addRow(lblSalesman, cxdblkpSalesman);
    edtShippingMethod = headerEditor<DBTextEdit>(cxgrpHD3, *h, "edtShippingMethod", "SHIPPINGMETHOD",
                                                 QStringLiteral("Shipping Method"));
    edtShippingTerms = headerEditor<DBTextEdit>(cxgrpHD3, *h, "edtShippingTerms", "SHIPPINGTERMS",
                                                QStringLiteral("Shipping Terms"));
}

// The totals strip: tax, the payment now, the balance due, the documents.
void TI_SalesInvoiceForm::buildTotals() {
    DataSource *h = &dsEntry;
    // These four boxes were made by the base form; here they are just given the invoice's field
    // names.
    cxDBTextEdit2->setDataField(QStringLiteral("AMOUNT"));
    cxDBTextEdit3->setDataField(QStringLiteral("netamount"));
    cxDBTextEdit6->setDataField(QStringLiteral("CHARGEAMOUNT"));
    cxDBTextEdit1->setDataField(QStringLiteral("totalamount"));
    auto *totals = qobject_cast<QGridLayout *>(cxgrpTotal->layout());
    edtTax = bound<DBCalcEdit>(cxgrpTotal, "edtTax", h, "TAX_AMOUNT", -1);
    // The tax total is not typed in here: the box is read-only and skipped by Tab, as is the
    // balance due further down.
    edtTax->setReadOnly(true);
    edtTax->setFocusPolicy(Qt::NoFocus);
    lblTax = label(cxgrpTotal, "lblTax", QStringLiteral("Tax"));
    edtPaidNow = bound<DBCalcEdit>(cxgrpTotal, "edtPaidNow", h, "RECEIVED_AMOUNT");
    lblPaidNow = label(cxgrpTotal, "lblPaidNow", QStringLiteral("Paid Now"));
    cxDBLkpPaymentMethod = bound<DBLookupCombo>(cxgrpTotal, "cxDBLkpPaymentMethod", h, "PM_ID");
    lblPaymentMethod = label(cxgrpTotal, "lblPaymentMethod", QStringLiteral("Payment Now / Advance Paid"));
    edtBalanceDue = bound<DBCalcEdit>(cxgrpTotal, "edtBalanceDue", h, "balance_due", -1);
    edtBalanceDue->setReadOnly(true);
    edtBalanceDue->setFocusPolicy(Qt::NoFocus);
    lblBalanceDue = label(cxgrpTotal, "lblBalanceDue", QStringLiteral("Balance Due"));
    edtAdvanceInvNo = bound<DBTextEdit>(cxgrpTotal, "edtAdvanceInvNo", h, "ADVANCE_INVNO");
    lblAdvanceInvNo = label(cxgrpTotal, "lblAdvanceInvNo", QStringLiteral("Invoice#"));
    btnDocuments = button(cxgrpTotal, "btnDocuments", QStringLiteral("Documents"));
    lblKeys = label(cxgrpTotal, "lblKeys",
                    QStringLiteral("F3 - Transactions  F5 - QuickInfo  F12 - Scan Barcode  F6 - Reminder"));
    // The arguments are row, column, row span and column span. Labels stand in rows 0 and 2 with
    // their editors directly below in rows 1 and 3. The payment method covers columns 1 and 2, so
    // the amount starts at column 3 and the invoice number at column 5.
    totals->addWidget(lblTax, 0, 8);
    totals->addWidget(edtTax, 1, 8);
    totals->addWidget(lblPaymentMethod, 2, 1, 1, 2);
    totals->addWidget(cxDBLkpPaymentMethod, 3, 1, 1, 2);
    totals->addWidget(lblPaidNow, 2, 3, 1, 2);
    totals->addWidget(edtPaidNow, 3, 3, 1, 2);
    totals->addWidget(lblAdvanceInvNo, 2, 5);
    totals->addWidget(edtAdvanceInvNo, 3, 5);
    totals->addWidget(lblBalanceDue, 2, 7);
    totals->addWidget(edtBalanceDue, 3, 7);
    totals->addWidget(btnDocuments, 3, 8);
    totals->addWidget(lblKeys, 2, 0, 2, 1);
}

// The columns of the item lines and of the charges.
void TI_SalesInvoiceForm::buildLineColumns() {
    // Returns the new column by reference so that the caller can set its editor, lookup or
    // summary. Each reference is finished with before the next column is added; keep it so, as
    // adding a column may move the grid's storage.
    const auto col = [](DataGrid *g, const char *field, const char *caption,
                        bool readOnly = false) -> GridColumn & {
        GridColumn &c = g->addColumn(QLatin1String(field), QLatin1String(caption));
        c.readOnly = readOnly;
        return c;
    };
    DataGrid *g = cxgrdProdEntry;
    GridColumn &code = col(g, "PRODCODE", "Code");
    code.editor = ColumnEditor::Button;
    code.hint = QStringLiteral("Type a product code, or the button: search the products");
    // Read-only is merely the starting state: FormShow sets it again from ALLOW_EDIT_PRODDESC.
    col(g, "PRODDESC", "Description", true);
    col(g, "EXPIRYDATE", "Expiry");
    GridColumn &loc = col(g, "LOCKEY", "Location");
    loc.editor = ColumnEditor::Lookup;
    loc.lookupList = &lk().cdsLocL;
    loc.lookupKeyField = QStringLiteral("LOCKEY");
    loc.lookupListFields = QStringLiteral("LOCDESC");
    unitColumn(col(g, "UNITKEY", "Unit"), g);
    GridColumn &dept = col(g, "DEPTCODE", "Dept");
    dept.editor = ColumnEditor::Lookup;
    dept.lookupList = &dmAccounts->cdsDeptL;
    dept.lookupKeyField = QStringLiteral("DEPTCODE");
    dept.lookupListFields = QStringLiteral("DEPTNAME");
    col(g, "JOB_NO", "Job No").editor = ColumnEditor::Button;
    // The cost centre is not typed: the column's button leads to PickCostCentre. ValidateControls
    // shows the column under stricter conditions than the job column.
    col(g, "cccode", "Cost Centre", true).editor = ColumnEditor::Button;
    // Shown just while a new invoice is being entered; dsEntryStateChange switches the column.
    col(g, "stock", "Stock", true);
    col(g, "QUANTITY", "Quantity").editor = ColumnEditor::Calc;
    col(g, "PRICE", "Price").editor = ColumnEditor::Calc;
    col(g, "amount", "Amount", true).footerSummary = SummaryKind::Sum;
    col(g, "DISC_PER", "Disc.%");
    GridColumn &disc = col(g, "DISC_AMOUNT", "Discount");
    disc.editor = ColumnEditor::Calc;
    disc.footerSummary = SummaryKind::Sum;
    col(g, "netamount", "Net Amount", true).footerSummary = SummaryKind::Sum;
    col(g, "DONO", "DO#", true);
    GridColumn &tax = col(g, "TAX_CODE", "Tax");
    tax.editor = ColumnEditor::Lookup;
    tax.lookupList = &dmAccounts->cdsTAX;
    tax.lookupKeyField = QStringLiteral("TAX_CODE");
    tax.lookupListFields = QStringLiteral("TAX_CODE;TAX_NAME");
    g->columnsChanged();
    // A line with a DOKEY above 0 gets a tinted background. A null DOKEY converts to 0, so such a
    // line stays plain.
    g->addRowStyle({[](const GridRow &r) { return r.value(QStringLiteral("DOKEY")).toInt() > 0; },
                    QColor(241, 226, 216), QColor(), false});

    salesChargeColumns(cxgrdChargesEntry, &lk().cdsChargesL, Family().chargeFields);
}

// The panel over the pages: location of new lines, spreadsheet, the downloads.
void TI_SalesInvoiceForm::buildLinePanel() {
    auto *det = qobject_cast<QHBoxLayout *>(pnlDet->layout());
    lblLocation = label(pnlDet, "lblLocation", QStringLiteral("Location"));
    // Not tied to a field of the document. The choice goes to LocKey1 through the handler in
    // connectHeaderChanges, and cxbtnAddClick writes it from there into a new item line.
    lkpLocation = new DBLookupCombo(pnlDet);
    lkpLocation->setObjectName(QStringLiteral("lkpLocation"));
    setTag(lkpLocation, 1);
    lkpLocation->setMinimumWidth(140);
    btnSpreadsheet = new QToolButton(pnlDet);
    btnSpreadsheet->setObjectName(QStringLiteral("btnSpreadsheet"));
    btnSpreadsheet->setText(QStringLiteral("Spreadsheet"));
    // A click opens the menu straight away; the button has no action of its own.
    btnSpreadsheet->setPopupMode(QToolButton::InstantPopup);
    SpreadsheetPopup = new QMenu(btnSpreadsheet);
    SpreadsheetPopup->setObjectName(QStringLiteral("SpreadsheetPopup"));
    Export1 = SpreadsheetPopup->addAction(QStringLiteral("Export"));
    Export1->setObjectName(QStringLiteral("Export1"));
    Import1 = SpreadsheetPopup->addAction(QStringLiteral("Import"));
    Import1->setObjectName(QStringLiteral("Import1"));
    btnSpreadsheet->setMenu(SpreadsheetPopup);
    // Positions 0 and 1 put the label and the box before the widgets the base form has on this
    // panel, while the spreadsheet and download buttons are appended after them.
    det->insertWidget(0, lblLocation);
    det->insertWidget(1, lkpLocation);
    det->addWidget(btnSpreadsheet);
    btnQuotation = button(pnlDet, "btnQuotation", QStringLiteral("Quotation"));
    btnSalesOrder = button(pnlDet, "btnSalesOrder", QStringLiteral("Sales Order"));
    // The caption is chosen once, so JobCardFlag must have its value before the form is
    // constructed.
    btnDeliveryOrder = button(pnlDet, "btnDeliveryOrder",
                              JobCardFlag ? QStringLiteral("Job Card") : QStringLiteral("Delivery Order"));
    for (QPushButton *b : {btnQuotation, btnSalesOrder, btnDeliveryOrder}) det->addWidget(b);
}

// The line menu's additions.
void TI_SalesInvoiceForm::buildLineMenu() {
    PopupMenu->addSeparator();
    DuplicateSelectedLine2 = PopupMenu->addAction(QStringLiteral("Duplicate Selected Line"));
    DuplicateSelectedLine2->setObjectName(QStringLiteral("DuplicateSelectedLine2"));
    ApplySameTaxtoall1 = PopupMenu->addAction(QStringLiteral("Apply same Tax Code to all below"));
    ApplySameTaxtoall1->setObjectName(QStringLiteral("ApplySameTaxtoall1"));
    CopyFromInvoice1 = PopupMenu->addAction(QStringLiteral("Copy from another Invoice"));
    CopyFromInvoice1->setObjectName(QStringLiteral("CopyFromInvoice1"));
}

// The buttons, the menu entries and the grids' buttons.
void TI_SalesInvoiceForm::connectButtonsAndMenus() {
    DataGrid *g = cxgrdProdEntry;
    connect(cxdbbtnAcCodeH, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { cxdbbtnAcCodeHPropertiesButtonClick(); }); });
    // These two boxes are watched by eventFilter: the party box for Enter and for being left
    // empty, the discount amount for being left with Tab.
    cxdbbtnAcCodeH->installEventFilter(this);
    cxdbtxtDiscAmt->installEventFilter(this);
    bindClick(cxBtnSelectShipto, [this] { cxBtnSelectShiptoClick(); });
    bindClick(btnNewCust, [this] { btnNewCustClick(); });
    bindClick(btnDocuments, [this] { btnDocumentsClick(); });
    bindClick(cxBtnReload, [this] { cxBtnReloadClick(); });
    // 30 and 31 are the transaction codes of the source documents, the same ones FormShow asks
    // about when it decides whether these buttons are shown.
    bindClick(btnQuotation, [this] { DownloadQuotes(30); });
    bindClick(btnSalesOrder, [this] { DownloadQuotes(31); });
    bindClick(btnDeliveryOrder, [this] { DownloadDeliveries(); });
    connect(CopyFromInvoice1, &QAction::triggered, this,
            [this] { RunHandler([this] { CopyFromInvoice1Click(); }); });
    connect(DuplicateSelectedLine2, &QAction::triggered, this,
            [this] { RunHandler([this] { DuplicateSelectedLine2Click(); }); });
    connect(ApplySameTaxtoall1, &QAction::triggered, this,
            [this] { RunHandler([this] { ApplySameTaxtoall1Click(); }); });
    connect(Export1, &QAction::triggered, this, [this] { RunHandler([this] { Export1Click(); }); });
    connect(Import1, &QAction::triggered, this, [this] { RunHandler([this] { Import1Click(); }); });
    // The state is worked out each time the menu opens, so nothing has to keep it up to date in
    // between. Save being enabled stands for a document in entry; Export is left alone because it
    // does not need one.
    connect(SpreadsheetPopup, &QMenu::aboutToShow, this,
            [this] { Import1->setEnabled(btnSave->isEnabled()); });
    // Copying from another invoice is offered just for a new one, while duplicating a line is
    // allowed for a changed one too. The handlers test the same conditions again for themselves.
    connect(PopupMenu, &QMenu::aboutToShow, this, [this] {
        ApplySameTaxtoall1->setEnabled(btnSave->isEnabled());
        DuplicateSelectedLine2->setEnabled(isEditing());
        CopyFromInvoice1->setEnabled(head().Active() && head().State() == DataSetState::Insert);
    });
    // The grid has one signal for the buttons of all its columns, so the field name tells them
    // apart; a field not named here is ignored.
    connect(g, &DataGrid::buttonClicked, this, [this](const QString &field) {
        if (field == QLatin1String("PRODCODE"))
            RunHandler([this] { ShowProductSearch(); });
        else if (field == QLatin1String("JOB_NO"))
            RunHandler([this] { PickJob(false); });
        else if (field == QLatin1String("cccode"))
            RunHandler([this] { PickCostCentre(); });
    });
    connect(cxgrdChargesEntry, &DataGrid::buttonClicked, this, [this](const QString &field) {
        if (field == QLatin1String("JOB_NO"))
            RunHandler([this] { PickJob(true); });
    });
}

// The keys of the item lines and of the charges: F4 picks a job or the serial numbers, Delete
// clears a department or a job.
void TI_SalesInvoiceForm::connectLineKeys() {
    DataGrid *g = cxgrdProdEntry;
    // The order of the tests decides what F4 does. In an empty JOB_NO cell it picks a job. In a
    // filled JOB_NO cell, or in another column, the first test fails and F4 falls through to the
    // serial numbers, provided SLNOINSALES is 1. True means the key was dealt with here, false
    // leaves it to the grid.
    g->onKeyDown = [this, g](QKeyEvent *key) {
        const QString field = focusedField(g);
        DataSet &l = lines();
        if (key->key() == Qt::Key_F4 && field == QLatin1String("JOB_NO") && l.Active() &&
            l.FieldByName(QStringLiteral("JOB_NO")).AsString().trimmed().isEmpty()) {
            RunHandler([this] { PickJob(false); });
            return true;
        }
        if (key->key() == Qt::Key_Delete && isEditing() && l.Active() &&
            (field == QLatin1String("DEPTCODE") || field == QLatin1String("JOB_NO"))) {
            // The line is put into edit state first, since a field can be changed only then. It is
            // not posted here, so the cleared value is still pending on the line.
            RunHandler([&l, field] {
                if (!l.IsEditing())
                    l.Edit();
                l.FieldByName(field).Clear();
            });
            return true;
        }
        if (key->key() == Qt::Key_F4 && iv().Shared().SettingInt("SLNOINSALES") == 1) {
            RunHandler([this] { ShowSerialNumbers(); });
            return true;
        }
        return false;
    };
    cxgrdChargesEntry->onKeyDown = [this](QKeyEvent *key) {
        const QString field = focusedField(cxgrdChargesEntry);
        DataSet &c = Family().charges();
        // The charges have no serial numbers, so F4 on a job that is already filled is not used
        // here and goes back to the grid.
        if (key->key() == Qt::Key_F4 && field == QLatin1String("JOB_NO") && c.Active() &&
            c.FieldByName(QStringLiteral("JOB_NO")).AsString().trimmed().isEmpty()) {
            RunHandler([this] { PickJob(true); });
            return true;
        }
        // A charge's department goes with its job.
        if (key->key() == Qt::Key_Delete && field == QLatin1String("DEPTCODE") && isEditing() && c.Active()) {
            RunHandler([&c] {
                if (!c.IsEditing())
                    c.Edit();
                c.FieldByName(QStringLiteral("DEPTCODE")).Clear();
                c.FieldByName(QStringLiteral("JOB_NO")).Clear();
            });
            return true;
        }
        return false;
    };
}

// The location of new lines and the header fields that change the screen.
void TI_SalesInvoiceForm::connectHeaderChanges() {
    // An empty choice is passed over, so clearing the box keeps the last location in LocKey1 and
    // does not turn it into 0.
    connect(lkpLocation, &QComboBox::currentIndexChanged, this, [this] {
        const QVariant key = lkpLocation->keyValue();
        if (key.isValid() && !key.isNull())
            LocKey1 = key.toInt();
    });
    // A null field means that no single field is named, and nothing is done then; DocumentShown
    // does the full refresh when another document comes up. For a named field just the part of the
    // screen that depends on it is brought up to date.
    dsEntry.OnDataChange = [this](DataSource &, Field *field) {
        if (!field)
            return;
        const QString name = field->FieldName();
        if (name == QLatin1String("TRAN_TYPE"))
            RunHandler([this] { TranTypeChanged(); });
        else if (name == QLatin1String("CREDIT"))
            ShowPaymentPanel(field->AsString());
        else if (name == QLatin1String("PM_ID"))
            UpdatePaymentMethodLabels();
    };
}

TI_SalesInvoiceForm::~TI_SalesInvoiceForm() = default;

// ---- hooks of the base
// ------------------------------------------------------------------------------------------

void TI_SalesInvoiceForm::NewDocument() {
    // The accounts module is told the code first, so it already has it when the data module makes
    // the new document with the same code.
    dmAccounts->SetAC_ActiveTranCode(InvTranCode);
    iv().SalesDocs().NewInvoiceDocument(InvTranCode);
}

// Sets IsWaiting for as long as the save runs. The New, Edit and Save handlers return at once
// while it is set, so a click that comes in during the save, for example through a dialog's event
// loop, starts nothing. The local object clears the flag in its destructor, and so also when the
// save throws; otherwise those buttons would stay dead.
TIvSaveResult TI_SalesInvoiceForm::WhileWaiting(const std::function<TIvSaveResult()> &save) {
    IsWaiting = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{IsWaiting};
    return save();
}

TIvSaveResult TI_SalesInvoiceForm::SaveDocument() {
    return WhileWaiting([this] { return iv().SalesDocs().SaveInvoice(EditStart()); });
}

TIvSaveResult TI_SalesInvoiceForm::CancelDocument() {
    return iv().SalesDocs().CancelInvoice(EditStart());
}

QString TI_SalesInvoiceForm::FindSql() {
    return TIvSalesDocs::InvoiceFindSql(InvTranCode);
}

// For code 1 the text is put together here: number 1250 with the name Stores gives "INV# 1250
// Stores". When the record with the name is closed or empty, the text ends after the number and
// its space. Other codes take their text from ivcounter.
QString TI_SalesInvoiceForm::ReminderText() {
    if (InvTranCode != 1)
        return ivcounter::reminderText(InvTranCode, ShownNumber());
    DataSet *narr = dsAddlNarr.GetDataSet();
    return QStringLiteral("INV# ") + QString::number(ShownNumber()) + QLatin1Char(' ') +
           (narr && narr->Active() && !narr->IsEmpty()
                ? narr->FieldByName(QStringLiteral("AC_NAME")).AsString()
                : QString());
}

// The invoice is recalled when it falls due.
QDate TI_SalesInvoiceForm::ReminderDate() {
    // Without a due date the base form's own choice of date stands.
    const Field &due = head().FieldByName(QStringLiteral("DUEDATE"));
    return due.IsNull() ? TI_BaseTransForm::ReminderDate() : due.AsDateTime().date();
}

// The refresh follows the base call, so it sees the document the base has just put up. It is
// needed because the header's change handler ignores changes that name no field.
void TI_SalesInvoiceForm::DocumentShown() {
    TI_BaseTransForm::DocumentShown();
    RefreshDataChange();
}

// The key is written before the code, and the order matters. The change of PRODCODE arrives in
// dsDetEntryDataChange, which compares it with the code of the line's PRODKEY; as the two agree by
// then, it leaves the line alone. The other way round, the code would be handled as newly typed.
void TI_SalesInvoiceForm::ProductPicked(qint32 prodKey) {
    DataSet &l = lines();
    if (!l.Active() || l.IsEmpty())
        return;
    if (!l.IsEditing())
        l.Edit();
    l.FieldByName(QStringLiteral("PRODKEY")).SetAsInteger(prodKey);
    l.FieldByName(QStringLiteral("PRODCODE")).SetAsString(iv().Shared().GetProdCodeFromProdKey(prodKey));
}

// ---- create, show, close
// ---------------------------------------------------------------------------------------

void TI_SalesInvoiceForm::FormCreate() {
    // Tax is decided once per form, here; the refresh methods below do not touch these widgets and
    // columns.
    TI_BaseTransForm::FormCreate();
    const bool tax = IsTaxEnabled;
    lblTax->setVisible(tax);
    edtTax->setVisible(tax);
    cxgrdProdEntry->setColumnVisible(QStringLiteral("TAX_CODE"), tax);
    cxgrdChargesEntry->setColumnVisible(QStringLiteral("TAX_CODE"), tax);
}

// The lists are opened afresh each time the form is shown, so entries added on other screens in
// the meantime appear in the boxes.
void TI_SalesInvoiceForm::bindLists() {
    for (DataSet *ds : {&lk().cdsPriceTypeL, &lk().cdsPaymentMethodL, &lk().cdsLocL, &lk().cdsUnitL,
                        &dmAccounts->cdsSalesmanL, &dmAccounts->cdsTermsL, &dmAccounts->fdqBranchL,
                        &dmAccounts->cdsDeptL, &dmAccounts->cdsTAX})
        reopen(*ds);
    DataSet &charges = lk().cdsChargesL;
    reopen(charges);
    // Limits the charges to those marked S or B. The set is shared through the lookup module, so
    // FormClose has to take the filter off again, or other users of the set would miss the
    // remaining charges.
    charges.SetFilter(QStringLiteral("SORP = 'S' OR SORP = 'B'"));
    charges.SetFiltered(true);
    cxdblkpPriceType->setListSource(&lk().cdsPriceTypeL, QStringLiteral("PTYPEKEY"),
                                    QStringLiteral("PTYPEDESC"));
    cxDBLkpPaymentMethod->setListSource(&lk().cdsPaymentMethodL, QStringLiteral("PM_ID"),
                                        QStringLiteral("PM_DESC"));
    cxdblkpSalesman->setListSource(&dmAccounts->cdsSalesmanL, QStringLiteral("SALESMAN_CODE"),
                                   QStringLiteral("SALESMAN_NAME;SALESMAN_CODE"));
    cxdblkpTerms->setListSource(&dmAccounts->cdsTermsL, QStringLiteral("TERMSKEY"),
                                QStringLiteral("TERMSDESC"));
    cmbBranch->setListSource(&dmAccounts->fdqBranchL, QStringLiteral("BRANCH_CODE"),
                             QStringLiteral("BRANCH_NAME"));
    cxdblkpCurr->setListSource(&dmAccounts->cdsCurrencyL, QStringLiteral("CURRENCY_CODE"),
                               QStringLiteral("CURRENCY_CODE;CURRENCY_NAME"));
    lkpLocation->setListSource(&lk().cdsLocL, QStringLiteral("LOCKEY"), QStringLiteral("LOCDESC"));
    // The currency list is opened only if it is closed and, unlike the lists above, not read again
    // when it is already open.
    if (!dmAccounts->cdsCurrencyL.Active())
        dmAccounts->cdsCurrencyL.Open();
    // Comes last: the boxes can be filled only once their sources are assigned and the sets behind
    // them are open.
    for (DBLookupCombo *c : {cxdblkpPriceType, cxDBLkpPaymentMethod, cxdblkpSalesman, cxdblkpTerms, cmbBranch,
                             cxdblkpCurr, lkpLocation})
        c->reloadList();
}

void TI_SalesInvoiceForm::FormShow() {
    IsWaiting = false;
    // FormClose frees the product search, so after each showing it has to be created again on
    // first use.
    searchLoaded_ = false;
    // Set before anything else here reads it: the account list, the download rights, the recent
    // headings and ValidateControls all go by this code.
    InvTranCode = 1;
    lblBranch->setVisible(BranchEnabled);
    cmbBranch->setVisible(BranchEnabled);
    // A temporary struct with just the two pointers filled, so that the shared rule for this row
    // can be applied; the other pointers keep their defaults.
    TShipToRows{.reg1 = dbTextReg1, .lblReg1 = lblReg1}.showReg1();
    lblSalesman->setText(SalesmanCaption);
    // Under this program code the choice between items and services is merely hidden; the header's
    // TRAN_TYPE is not changed here.
    const bool services = CurrentProgCode != QLatin1String("MOLVOA");
    rgTranType->setVisible(services);
    dmAccounts->SetAC_ActiveTranCode(InvTranCode);
    iv().Shared().OpenInvAcMasL(QStringLiteral("H"));
    bindLists();
    // Read before the base's FormShow, so that a refresh it sets off already finds the right
    // values in showDownloadButtons.
    quotesEnabled_ = IvTranCodeEnabled(30);
    ordersEnabled_ = IvTranCodeEnabled(31);
    deliveriesEnabled_ = IvTranCodeEnabled(32);
    keepRecentHeadings(cxgrdChargesEntry, InvTranCode);
    TI_BaseTransForm::FormShow();
    ValidateControls();
    // The location kept by FormClose is taken up again. With none kept, or a value of 0 or less,
    // LocKey1 stays as it is, and in both cases the box is set to match.
    if (const qint32 loc = lastLocation(Document().locSection); loc > 0)
        LocKey1 = loc;
    lkpLocation->setKeyValue(LocKey1);
    if (GridColumn *desc = cxgrdProdEntry->columnByField(QStringLiteral("PRODDESC"))) {
        // Anything but a capital Y, apart from surrounding spaces, locks the description; an empty
        // setting locks it as well.
        desc->readOnly = iv().Shared().SettingText("ALLOW_EDIT_PRODDESC").trimmed() != QLatin1String("Y");
        cxgrdProdEntry->columnsChanged();
    }
    // The button is shown just to users who may view form 110, the very screen that
    // btnNewCustClick opens.
    btnNewCust->setVisible(CanViewForm(110, QStringLiteral("AC")));
    RefreshDataChange();
}

// Fits captions, references and optional columns to the transaction control and the settings. If
// no control is found, the references keep the captions and visibility they were built with; an
// empty caption likewise leaves the present one in place.
void TI_SalesInvoiceForm::ValidateControls() {
    const TIvTranControl control = IvTranControl(InvTranCode);
    if (control.found) {
        // The arrays count from 0, so entry 0 is the first user field and entry 2 the third.
        lblRef2->setVisible(control.fieldVisible[0]);
        cxdbtxtRef2->setVisible(control.fieldVisible[0]);
        if (!control.fieldCaption[0].isEmpty())
            lblRef2->setText(control.fieldCaption[0]);
        lblRef1->setVisible(control.fieldVisible[2]);
        cxdbtxtRef1->setVisible(control.fieldVisible[2]);
        if (!control.fieldCaption[2].isEmpty())
            lblRef1->setText(control.fieldCaption[2]);
    }
    cxgrdProdEntry->setColumnVisible(QStringLiteral("EXPIRYDATE"),
                                     iv().Shared().SettingInt("SHOWEXPIRYDATE") == 1);
    // A column needs the general switch and its own one. With job allocation on, showDept off and
    // showJob on, the department is hidden and the job shown; the cost centre then appears only if
    // LCModuleEnabled is set too.
    const bool jobs = JobAllocationEnabled;
    for (DataGrid *g : {cxgrdProdEntry, cxgrdChargesEntry}) {
        g->setColumnVisible(QStringLiteral("DEPTCODE"), jobs && control.showDept);
        g->setColumnVisible(QStringLiteral("JOB_NO"), jobs && control.showJob);
    }
    cxgrdProdEntry->setColumnVisible(QStringLiteral("cccode"), jobs && control.showJob && LCModuleEnabled);
}

void TI_SalesInvoiceForm::FormClose() {
    // Stored under the same section name that FormShow reads, so the next showing starts with this
    // location.
    keepLocation(Document().locSection, LocKey1);
    // Takes off the filter that bindLists put on the shared charges, before the base closes the
    // form.
    lk().cdsChargesL.SetFiltered(false);
    for (DataSet *ds : {&iv().PosDocs().cdsInvPos, &lk().cdsInvAcMasL, &lk().cdsPaymentMethodL}) ds->Close();
    FreeSearchMulti();
    TI_BaseTransForm::FormClose();
}

// ---- the document's actions
// -----------------------------------------------------------------------------------

void TI_SalesInvoiceForm::btnNewClick() {
    if (IsWaiting)
        return;
    TI_BaseTransForm::btnNewClick();
    // Set after the base call, so that this has the last word on the box whatever the base did to
    // the editors. With SALESMANWISEINVNO at 1 the reference cannot be typed.
    cxdbtxtRef2->setReadOnly(iv().Shared().SettingInt("SALESMANWISEINVNO") == 1);
}

void TI_SalesInvoiceForm::btnEditClick() {
    if (IsWaiting)
        return;
    TI_BaseTransForm::btnEditClick();
    // The base call may end without the invoice being in edit, so the state is tested before the
    // box is touched.
    if (isEditing())
        cxdbtxtRef2->setReadOnly(iv().Shared().SettingInt("SALESMANWISEINVNO") == 1);
}

void TI_SalesInvoiceForm::btnSaveClick() {
    if (IsWaiting)
        return;
    TI_BaseTransForm::btnSaveClick();
}

// Reads the set through dsEntry and accepts that there is none, which matters because the
// constructor calls this too. Inserting is the narrower case: it frees the type choice and shows
// the stock column, while the location box and the downloads need just an invoice being entered or
// changed.
void TI_SalesInvoiceForm::dsEntryStateChange() {
    TI_BaseTransForm::dsEntryStateChange();
    DataSet *h = dsEntry.GetDataSet();
    const bool inserting = h && h->State() == DataSetState::Insert;
    const bool editing = h && h->Active() && h->IsEditing();
    rgTranType->setReadOnlyState(!inserting);
    lblLocation->setVisible(editing);
    lkpLocation->setVisible(editing);
    // Stays on in each state because Export also serves an invoice that is just being read; Import
    // is switched separately when the menu opens.
    btnSpreadsheet->setEnabled(true);
    for (QPushButton *b : {btnQuotation, btnSalesOrder, btnDeliveryOrder}) b->setEnabled(editing);
    cxgrdProdEntry->setColumnVisible(QStringLiteral("stock"), inserting);
}

// Brings the whole screen into line with the current header. It changes widgets, not the document,
// so it can be called at any time, also with the header closed.
void TI_SalesInvoiceForm::RefreshDataChange() {
    DataSet &h = head();
    // The first record being entered leaves the set empty until it is posted, so editing counts as
    // shown too.
    const bool shown = h.Active() && (!h.IsEmpty() || h.IsEditing());
    // The rate can be typed only for a foreign currency on an invoice being edited. The test for a
    // shown document stands first, so that the currency field is not read from a closed set.
    cxdbtxtCurrRate->setReadOnly(!shown ||
                                 h.FieldByName(QStringLiteral("CURRENCY_CODE")).AsString() ==
                                     dmAccounts->AC_BaseCurrency() ||
                                 !h.IsEditing());
    // With no document the panel is set as for a credit invoice, so the payment fields are visible
    // on an empty screen.
    ShowPaymentPanel(shown ? h.FieldByName(QStringLiteral("CREDIT")).AsString() : QStringLiteral("Y"));
    CancelledImage->setVisible(IsCancelled());
    if (shown)
        iv().SalesDocs().SetINVDecimalFormat(h.FieldByName(QStringLiteral("CURRENCY_CODE")).AsString());
    // Must come after ShowPaymentPanel, since it reads whether the paid amount is visible.
    UpdatePaymentMethodLabels();
    const bool services = shown && h.FieldByName(QStringLiteral("TRAN_TYPE")).AsInteger() == 1;
    // A caption set again lays the pages out and repaints them: only when it changes.
    const int chargesTab = cxpgTrans->indexOf(cxtbsChargesEntry);
    if (const QString caption = services ? QStringLiteral("Services") : QStringLiteral("Charges");
        cxpgTrans->tabText(chargesTab) != caption)
        cxpgTrans->setTabText(chargesTab, caption);
    // A service invoice has no item lines, so their page goes away and the charges page, then
    // captioned Services, is brought to the front.
    cxpgTrans->setTabVisible(cxpgTrans->indexOf(cxtbsProdEntry), !services);
    if (services)
        cxpgTrans->setCurrentWidget(cxtbsChargesEntry);
    if (InvTranCode == 1 || InvTranCode == 21) {
        cxDBTextEdit2->setVisible(!services);
        lblItemTotal->setVisible(!services);
    }
    showDownloadButtons(services);
}

// This settles whether the buttons are seen at all, from the flags read in FormShow; whether they
// can be pressed is settled in dsEntryStateChange. Deliveries are left out for services.
void TI_SalesInvoiceForm::showDownloadButtons(bool services) {
    btnQuotation->setVisible(quotesEnabled_);
    btnSalesOrder->setVisible(ordersEnabled_);
    btnDeliveryOrder->setVisible(deliveriesEnabled_ && !services);
}

// Anything but exactly Y, an empty value included, hides the payment fields. The advance invoice
// number is hidden with them but not shown again here, because that also depends on the payment
// method and is left to UpdatePaymentMethodLabels.
void TI_SalesInvoiceForm::ShowPaymentPanel(const QString &credit) {
    const bool on = credit == QLatin1String("Y");
    for (QWidget *w : std::initializer_list<QWidget *>{lblBalanceDue, edtBalanceDue, lblPaymentMethod,
                                                       cxDBLkpPaymentMethod, lblPaidNow, edtPaidNow})
        w->setVisible(on);
    if (!on) {
        lblAdvanceInvNo->setVisible(false);
        edtAdvanceInvNo->setVisible(false);
    }
}

// Looks the header's payment method up in the list; types 1 and 2 count as an advance. A closed
// set, a null method or one missing from the list counts as no advance. The lookup moves the
// list's current row, so do not rely on its position afterwards.
void TI_SalesInvoiceForm::UpdatePaymentMethodLabels() {
    DataSet &methods = lk().cdsPaymentMethodL;
    DataSet &h = head();
    bool advance = false;
    if (methods.Active() && h.Active() && !h.FieldByName(QStringLiteral("PM_ID")).IsNull() &&
        methods.Locate(QStringLiteral("PM_ID"), h.FieldByName(QStringLiteral("PM_ID")).AsInteger())) {
        const int type = methods.FieldByName(QStringLiteral("PM_TYPE")).AsInteger();
        advance = type == 1 || type == 2;
    }
    lblPaidNow->setText(advance ? QStringLiteral("Amount") : QStringLiteral("Paid Now"));
    // Asks whether the box would be visible once the form is. Plain isVisible() is false as long
    // as the window itself is not shown, and the advance fields would then stay hidden after a
    // refresh made before that.
    const bool panel = edtPaidNow->isVisibleTo(this);
    lblAdvanceInvNo->setVisible(advance && panel);
    edtAdvanceInvNo->setVisible(advance && panel);
}

namespace {
// A line being entered or changed is given up before a download.
void dropPendingLine() {
    if (lines().Active() && lines().IsEditing())
        lines().Cancel();
}
}  // namespace

void TI_SalesInvoiceForm::DownloadQuotes(quint32 source) {
    if (!isEditing())
        return;
    dropPendingLine();
    // The mode is set before the dialog opens: QUI for source 30, SOI for any other source, which
    // from the buttons here means 31.
    QuoteMode = source == 30 ? QStringLiteral("QUI") : QStringLiteral("SOI");
    ShowQuoteDownload(this, head().FieldByName(QStringLiteral("AC_CODE")).AsString(), source, InvTranCode,
                      true);
}

void TI_SalesInvoiceForm::DownloadDeliveries() {
    if (!isEditing())
        return;
    dropPendingLine();
    // For codes 20, 21 and 24 the dialog gets an empty party; for the others, and so for the
    // invoice's code 1, it gets the customer of the header.
    const bool everyParty = InvTranCode == 20 || InvTranCode == 21 || InvTranCode == 24;
    // Has a name so that it lives until the method returns and covers the whole run of the dialog.
    // An unnamed object would be gone before the dialog opened.
    const ivrules::Detach price(lines(), {"PRICE"});
    ShowDeliveryOrderDownload(
        this, everyParty ? QString() : head().FieldByName(QStringLiteral("AC_CODE")).AsString(),
        QStringLiteral("INV"), 0);
}

void TI_SalesInvoiceForm::CopyFromInvoice1Click() {
    if (!head().Active() || head().State() != DataSetState::Insert)
        return;
    dropPendingLine();
    ShowInvoiceDownloadForClone(this);
}

void TI_SalesInvoiceForm::TranTypeChanged() {
    DataSet &h = head();
    if (!h.Active() || !h.IsEditing())
        return;
    Field &type = h.FieldByName(QStringLiteral("TRAN_TYPE"));
    // Services only while there are no item lines; the kind is fixed once a line or charge exists.
    if (type.AsInteger() == 1 && lines().Active() && !lines().IsEmpty())
        type.SetAsInteger(0);
    RefreshDataChange();
}

void TI_SalesInvoiceForm::TranTypeChosen() {
    // A position below 0 means that no button is chosen, and then there is nothing to decide.
    const int chosen = rgTranType->itemIndex();
    if (chosen < 0 || !isEditing())
        return;
    // Shows whatever answer comes back, whether or not it is the one chosen: ask for 1 and get 0,
    // and the choice goes back to Items.
    rgTranType->setItemIndex(iv().ChooseTranType(Family(), chosen));
}

// ---- party
// -----------------------------------------------------------------------------------------------------

// The party search of the code's accounts while the invoice is entered; empty when none was chosen.
QString TI_SalesInvoiceForm::pickParty() {
    return isEditing() ? PickReceiptAccount(QStringLiteral("H"), InvTranCode) : QString();
}

void TI_SalesInvoiceForm::cxdbbtnAcCodeHPropertiesButtonClick() {
    if (const QString chosen = pickParty(); !chosen.isEmpty())
        head().FieldByName(QStringLiteral("AC_CODE")).SetAsString(chosen);
}

// Uses the same search as the Bill To box, but the header's AC_CODE is not written here: goods can
// go to one party while the invoice stays with another.
void TI_SalesInvoiceForm::cxBtnSelectShiptoClick() {
    const QString chosen = pickParty();
    if (chosen.isEmpty())
        return;
    iv().SalesDocs().SetNarrationParty(chosen, true);
}

void TI_SalesInvoiceForm::btnNewCustClick() {
    OpenAccountsScreen(btnNewCust, 110);
}

// Needs a current invoice but no editing, so documents can also be looked at on a saved one.
void TI_SalesInvoiceForm::btnDocumentsClick() {
    DataSet &h = head();
    if (!h.Active() || h.IsEmpty())
        return;
    ShowVoucherDocuments(h.FieldByName(QStringLiteral("TRAN_CODE")).AsInteger(),
                         h.FieldByName(QStringLiteral("INVKEY")).AsInteger(),
                         h.FieldByName(QStringLiteral("AC_CODE")).AsString(), this);
}

// ---- lines
// -----------------------------------------------------------------------------------------------------

void TI_SalesInvoiceForm::cxbtnAddClick() {
    TI_BaseTransForm::cxbtnAddClick();
    // The default location belongs to item lines; a row added on another page is left as the base
    // made it.
    if (cxpgTrans->currentWidget() != cxtbsProdEntry)
        return;
    DataSet &l = lines();
    // Tests for the insert state because the base call need not have started a new line, and an
    // existing line must keep its location. Without a chosen location the field is left to the
    // base.
    if (l.State() == DataSetState::Insert && LocKey1 > 0) {
        // Lives to the end of this block, so it covers just the writing of the default location.
        ivrules::Detach off(l, {"LOCKEY"});
        l.FieldByName(QStringLiteral("LOCKEY")).SetAsInteger(LocKey1);
    }
}

// The focus is moved through a timer of 0 so that the change of focus now under way can finish
// first. The timer is tied to the target box and is dropped if that box is destroyed.
void TI_SalesInvoiceForm::cxtxtBarCodeExit() {
    TI_BaseTransForm::cxtxtBarCodeExit();
    // Tabbed out of the box (or Enter on it empty): on to the payment now.
    if (barcodeExitReason_ == Qt::TabFocusReason && edtPaidNow->isVisibleTo(this) && edtPaidNow->isEnabled())
        QTimer::singleShot(0, edtPaidNow, [box = edtPaidNow] { box->setFocus(); });
}

void TI_SalesInvoiceForm::ShowProductSearch() {
    DataSet &l = lines();
    if (!isEditing() || !l.Active())
        return;
    // The search is created on first use and then kept for further searches until FormClose frees
    // it.
    if (!searchLoaded_) {
        CreateSearchMulti(this, AcctDataConnection(), ivlines::DocumentProductSearchSql(),
                          QStringLiteral("PRODCODE1"), QStringLiteral("PRODKEY"), true, true);
        searchLoaded_ = true;
    }
    // Entry 0 holds the number of products picked and their keys follow from entry 1, hence the
    // one extra place. If the array starts with 2, 15, 40, the list handed on below is 15 and 40.
    QVector<int> picked(TSearchMultiForm::MaxPicked + 1, 0);
    if (!ShowSearchMulti(this, QStringLiteral("PRODKEY"), picked))
        return;
    iv().TakeChosenProducts(Family(), QList<qint32>(picked.begin() + 1, picked.begin() + 1 + picked[0]),
                            LocKey1, 1);
    // Posts a line still pending after the products were taken in.
    if (l.IsEditing())
        l.Post();
}

// Handles a product code typed into a line. Three cases are passed over: another field, a change
// made while a code is already being entered, and a line that is not in edit.
void TI_SalesInvoiceForm::dsDetEntryDataChange(Field *field) {
    TI_BaseTransForm::dsDetEntryDataChange(field);
    if (!field || field->FieldName() != QLatin1String("PRODCODE") || enteringCode_)
        return;
    DataSet &l = lines();
    if (!l.IsEditing())
        return;
    const QString typed = field->AsString().trimmed();
    const qint32 prod = l.FieldByName(QStringLiteral("PRODKEY")).AsInteger();
    // An empty code, or one that already belongs to the line's product, needs no lookup. Case does
    // not count: ab10 typed on a line whose product has the code AB10 changes nothing.
    if (typed.isEmpty() ||
        (prod > 0 && iv().Shared().GetProdCodeFromProdKey(prod).compare(typed, Qt::CaseInsensitive) == 0))
        return;
    // Entering the code can change PRODCODE again, which would lead straight back here. The flag
    // stops that, and the local object clears it on leaving, also after an exception.
    enteringCode_ = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{enteringCode_};
    // If the code is not taken, the product search opens, but only after the present field change
    // has been dealt with, as a dialog in the middle of it would work on a half-changed line. The
    // typed text is captured by value because the field may hold something else by then.
    if (!ivlines::EnterLineCode(l, typed, LocKey1))
        QTimer::singleShot(0, this, [this, typed] {
            RunHandler([this, &typed] {
                const TSearchTyped start(typed);  // the search goes on from what was typed
                ShowProductSearch();
            });
        });
}

void TI_SalesInvoiceForm::ShowSerialNumbers() {
    DataSet &l = lines();
    // The first line of an invoice leaves the set empty until it is posted, so a line being
    // inserted is accepted although the set counts as empty.
    if (!l.Active() || (l.IsEmpty() && l.State() != DataSetState::Insert))
        return;
    ShowInvoiceSerialNumbers(this);
}

void TI_SalesInvoiceForm::PickJob(bool charges) {
    if (isEditing())
        pickRowJob(charges ? Family().charges() : lines(), false, true, QStringLiteral("Invoice"));
}

void TI_SalesInvoiceForm::PickCostCentre() {
    if (isEditing())
        pickLineCostCentre(lines(), this);
}

void TI_SalesInvoiceForm::cxBtnReloadClick() {
    if (!isEditing())
        return;
    ivlines::ReloadPrices(head(), lines());
}

void TI_SalesInvoiceForm::DuplicateSelectedLine2Click() {
    if (!isEditing())
        return;
    ivlines::DuplicateLine(lines());
}

// Goes by the Save button, as the menu entry does when the menu opens, so both always agree.
void TI_SalesInvoiceForm::ApplySameTaxtoall1Click() {
    if (!btnSave->isEnabled())
        return;
    iv().ApplyTaxCodeBelow(Family());
}

void TI_SalesInvoiceForm::Export1Click() {
    // The export screen is a service that may not be installed. That is tested first, so the lines
    // are not prepared for a screen that cannot open.
    if (!AccountsServices.ShowExcelExport)
        return;
    iv().ExportDocumentLines(Family());
    AccountsServices.ShowExcelExport(QStringLiteral("Export ") +
                                     head().FieldByName(QStringLiteral("INVNO")).AsString());
}

void TI_SalesInvoiceForm::Import1Click() {
    if (!btnSave->isEnabled() || !AccountsServices.ImportFromExcel)
        return;
    // A false result ends the import here, with the document untouched by this method. After that
    // the lines are taken in with LocKey1 as their location.
    if (!AccountsServices.ImportFromExcel())
        return;
    iv().ImportDocumentLines(Family(), LocKey1);
}

// Watches the discount amount and the party box. Just one case keeps the event from going further:
// Enter on an empty party box. The rest passes on to the base, so the boxes still get their normal
// focus handling.
bool TI_SalesInvoiceForm::eventFilter(QObject *watched, QEvent *event) {
    // Tabbed out of the discount amount: on to Save.
    if (watched == cxdbtxtDiscAmt && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent *>(event)->reason() == Qt::TabFocusReason && btnSave->isEnabled())
        QTimer::singleShot(0, btnSave, [save = btnSave] { save->setFocus(); });
    // A party emptied in the box is refused: the party stays and the box takes the focus back.
    if (watched == cxdbbtnAcCodeH && event->type() == QEvent::FocusOut && isEditing() &&
        cxdbbtnAcCodeH->text().trimmed().isEmpty() &&
        !head().FieldByName(QStringLiteral("AC_CODE")).AsString().trimmed().isEmpty()) {
        // The header still has its party, so reloading the box brings that back. The message waits
        // for a timer because a dialog opened inside a focus event would take the focus while it
        // is still moving; the box gets it back once the message is closed.
        cxdbbtnAcCodeH->reload();
        QTimer::singleShot(0, this, [this] {
            MessageDlg(QStringLiteral("Please select a customer"), mtError, mbOK);
            cxdbbtnAcCodeH->setFocus();
        });
    }
    if (watched == cxdbbtnAcCodeH && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter on an empty box opens the party search instead of leaving the box. The key is used
        // up here; with text in the box it goes on as usual.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            cxdbbtnAcCodeH->text().trimmed().isEmpty() && isEditing()) {
            RunHandler([this] { cxdbbtnAcCodeHPropertiesButtonClick(); });
            return true;
        }
    }
    return TI_BaseTransForm::eventFilter(watched, event);
}
