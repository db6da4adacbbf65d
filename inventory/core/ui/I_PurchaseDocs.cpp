// The five purchase-side documents on the shared purchase-side frame: their families, columns, header
// editors, downloads, and the data module's save and cancel of each.
#include "I_PurchaseDownloads.h"
#include "I_PurchaseSide.h"
#include "I_SearchForm.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/SearchEx.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "inventory/core/IvPurchaseDocs.h"
#include "inventory/core/ui/IvScreenParts.h"
#include "platform/data/DataSet.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiTags.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/DataChain.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/SessionState.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using ivpurchase::opened;
using ivui::headerChoice;
using ivui::headerEditor;
using ivui::unitColumn;

namespace {

// Hands out the global inventory module by reference. The pointer is used unchecked, so the module
// must exist before any of these forms is built.
TI_DataModule &iv() {
    return *I_DataModule;
}

// The constructors below take the addresses of this object's families (famPo, famGRV and so on),
// so it must stay where it is as long as a form can use its family.
TIvPurchaseDocs &purchase() {
    return I_DataModule->PurchaseDocs();
}

// The shared lookup lists come from here. Like the inventory module, it has to be created before
// the forms, because the columns bind to its datasets during construction.
TI_LkpDataModule &lk() {
    return *I_LkpDataModule;
}

// The header's account code without padding, as the download dialogs receive it. A closed or empty
// header gives an empty string instead of a field access on a missing record.
QString acCodeOf(DataSet &h) {
    return h.Active() && !h.IsEmpty() ? h.FieldByName(QStringLiteral("AC_CODE")).AsString().trimmed()
                                      : QString();
}

// Makes a calculated total display-only. Read-only stops typing, and NoFocus keeps both Tab and a
// mouse click from stopping on it.
void readOnlyTotal(DBCalcEdit *e) {
    setTag(e, -1);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
}

// The unit, location, department and tax lists of the line columns.
void lookupColumn(GridColumn &c, DataSet &list, const char *key, const char *fields) {
    // Sets the editor to Lookup whatever the column was created with, so a column that needs a
    // button must not go through here. The column keeps the list's address, so the list has to
    // outlive the grid. Several display fields are joined by semicolons, as in TAX_CODE;TAX_NAME.
    c.editor = ColumnEditor::Lookup;
    c.lookupList = &opened(list);
    c.lookupKeyField = QLatin1String(key);
    c.lookupListFields = QLatin1String(fields);
}

// The line's cost centre shown by its code; F4 and the button pick it.
void costCentreColumn(GridColumn &c) {
    // Unlike lookupColumn, this leaves the editor alone, so the Button type the callers pass to
    // lineColumn survives. The line still stores CCKEY; only the text shown comes from CCCODE.
    c.lookupList = &opened(dmAccounts->cdsCCentreL);
    c.lookupKeyField = QStringLiteral("CCKEY");
    c.lookupListFields = QStringLiteral("CCCODE");
}

}  // namespace

// ---- purchase order
// ---------------------------------------------------------------------------------------------

TI_POrderForm::TI_POrderForm(QWidget *parent) : TI_PurchaseSideForm(parent) {
    setObjectName(QStringLiteral("I_POrderForm"));
    TIvDocScreen doc;
    doc.family = &purchase().famPo;
    // The same 35 is passed to NewPurchaseSide in NewDocument and to the two quotation downloads
    // below. Change them together.
    doc.tranCode = 35;
    doc.formNo = 20208035;
    doc.caption = QStringLiteral("Purchase Order");
    doc.printKind = QStringLiteral("PO");
    doc.locSection = QStringLiteral("PO");
    // The field named here is also the one bound to cxDBTextEdit1 further down, so the frame and
    // the screen agree on which figure is the order's final total.
    doc.netField = QStringLiteral("totalamount");
    doc.findColumns = QStringLiteral("M.AC_CODE, M.AMOUNT, M.REFNO, M.NARRATION");
    TIvEntrySide side;
    side.productSearch = TProdSearch::OrderLine;
    side.memory = QStringLiteral("PO");
    side.partyMemoryKey = QStringLiteral("2");
    side.productMemoryKey = QStringLiteral("4");
    side.partyCode = 35;
    side.chosenQuantity = 0;
    side.withDeptJob = false;
    side.withSpreadsheet = true;
    side.spreadsheetTax = DefaultTaxCode;
    SetPurchaseSide(doc, side);
    // Appends to whatever caption the label already has, so this must run once only and after
    // anything that sets the base caption.
    lblCustomer->setText(lblCustomer->text() + QStringLiteral(" Code"));

    addTranType(cxgrpHD1);
    headerEditor<DBTextEdit>(cxgrpHD1, dsEntry, "edtRefNo", "REFNO", QStringLiteral("Ref No"));
    // The stored values are N and U. NewDocument writes N, so a new order opens with Normal
    // selected.
    headerChoice(cxgrpHD1, dsEntry, "cxdbImgPriority", "PRIORITY", QStringLiteral("Priority"),
                 {{"Normal", QStringLiteral("N")}, {"Urgent", QStringLiteral("U")}});
    // PURCHASE_TYPE also drives the Shipping Details page: F shows it, and L or an unset value
    // hides it. See showShipping.
    headerChoice(cxgrpHD1, dsEntry, "cmbPOType", "PURCHASE_TYPE", QStringLiteral("Type"),
                 {{"Local", QStringLiteral("L")}, {"Overseas", QStringLiteral("F")}});
    headerEditor<DBTextEdit>(cxgrpHD3, dsEntry, "edtPreparedBy", "PREPAREDBY", QStringLiteral("Prepared By"));
    headerEditor<DBTextEdit>(cxgrpHD3, dsEntry, "edtApprovedBy", "APPROVEDBY", QStringLiteral("Approved By"));
    headerEditor<DBTextEdit>(cxgrpHD3, dsEntry, "edtPayTerms", "PAYTERMS", QStringLiteral("Pay Terms"));
    headerEditor<DBTextEdit>(cxgrpHD3, dsEntry, "edtDeliveryBy", "DELIVERYBY",
                             QStringLiteral("DeliveryTerms"));
    headerEditor<DBDateEdit>(cxgrpHD3, dsEntry, "edtDeliveryDate", "DELIVERYDATE",
                             QStringLiteral("Delivery Date"));
    // Mirrors TRANSFERRED without letting the user change it: the box is read-only and cannot take
    // focus. It is ticked for Y and clear for N.
    cxDBCheckBox2 = new DBCheckBox(QStringLiteral("Downloaded"), Panel1);
    cxDBCheckBox2->setObjectName(QStringLiteral("cxDBCheckBox2"));
    cxDBCheckBox2->setDataSource(&dsEntry);
    cxDBCheckBox2->setDataField(QStringLiteral("TRANSFERRED"));
    cxDBCheckBox2->setValues(QStringLiteral("Y"), QStringLiteral("N"));
    cxDBCheckBox2->setReadOnlyState(true);
    setTag(cxDBCheckBox2, -1);
    cxDBCheckBox2->setFocusPolicy(Qt::NoFocus);
    Panel1->layout()->addWidget(cxDBCheckBox2);

    // The four shared boxes are bound to fields of each document's own. For an order, box 3 is the
    // net of the items and box 1 the overall total; the purchase form uses totamount and netamount
    // in those places, so don't copy bindings between the two.
    cxDBTextEdit2->setDataField(QStringLiteral("AMOUNT"));
    cxDBTextEdit3->setDataField(QStringLiteral("netamount"));
    cxDBTextEdit6->setDataField(QStringLiteral("CHARGEAMOUNT"));
    cxDBTextEdit1->setDataField(QStringLiteral("totalamount"));

    lineColumn("PRODCODE", "Code", ColumnEditor::Button);
    lineColumn("PRODDESC", "Description");
    lookupColumn(lineColumn("LOCKEY", "Location"), lk().cdsLocL, "LOCKEY", "LOCDESC");
    unitColumn(lineColumn("UNITKEY", "Unit"), cxgrdProdEntry);
    // Only figures that add up across lines get a footer sum. Prices and discount percentages do
    // not.
    lineColumn("QUANTITY", "Quantity", ColumnEditor::Calc).footerSummary = SummaryKind::Sum;
    lineColumn("PRICE", "Price", ColumnEditor::Calc);
    lineColumn("amount", "Amount", ColumnEditor::Auto, true).footerSummary = SummaryKind::Sum;
    lineColumn("DISC_PER", "Disc %", ColumnEditor::Calc);
    lineColumn("DISC_AMOUNT", "Discount", ColumnEditor::Calc);
    lineColumn("netamount", "Net Amount", ColumnEditor::Auto, true).footerSummary = SummaryKind::Sum;
    lookupColumn(lineColumn("TAX_CODE", "Tax"), dmAccounts->cdsTaxL, "TAX_CODE", "TAX_CODE;TAX_NAME");
    // Called once after the last column has its editor, list and footer. A column added or altered
    // later needs another call for the grid to take it up.
    cxgrdProdEntry->columnsChanged();
    lookupColumn(chargeColumn("CHARGEKEY", "Charge Name"), lk().cdsChargesL, "CHARGEKEY", "CHARGEDESC");
    // This flag is stored as the numbers 1 and 0, while the similar PAIDTOSUP flag of a purchase
    // charge is stored as Y and N. Code that reads the two can't share a comparison.
    GridColumn &cif = chargeColumn("CIF", "Paid to Supplier", ColumnEditor::Check);
    cif.checkedValue = 1;
    cif.uncheckedValue = 0;
    chargeColumn("NARRATION", "Heading");
    chargeColumn("AMOUNT", "Amount", ColumnEditor::Calc).footerSummary = SummaryKind::Sum;
    lookupColumn(chargeColumn("TAX_CODE", "Tax"), dmAccounts->cdsTaxL, "TAX_CODE", "TAX_CODE;TAX_NAME");
    cxgrdChargesEntry->columnsChanged();

    cxbtnQUODwnld = downloadButton("cxbtnQUODwnld", QStringLiteral("Quotation"));
    cxbtnSODwnld = downloadButton("cxbtnSODwnld", QStringLiteral("Sales Order"));
    // The button does nothing unless the order is being edited, and this is tested at each click,
    // not when the button is made. The two downloads differ only in their first number, 30 or 31.
    bindClick(cxbtnQUODwnld, [this] {
        if (editing())
            ShowQuoteDownload(this, QString(), 30, 35, true);
    });
    bindClick(cxbtnSODwnld, [this] {
        if (editing())
            ShowQuoteDownload(this, QString(), 31, 35, true);
    });

    // The documents drawn from the order.
    dsShowPch.SetDataSet(&cdsShowPch);
    // The page is built on a dataset that nothing has opened yet. cxpgTransChange fills it when
    // the user turns to the page, so opening the form doesn't run that query.
    addDownloadsPage(dsShowPch);
    grdDownloads->addColumn(QStringLiteral("VCHNO"), QStringLiteral("#"));
    grdDownloads->addColumn(QStringLiteral("VCHDATE"), QStringLiteral("Date"));
    grdDownloads->addColumn(QStringLiteral("AC_NAME"), QStringLiteral("Party"));
    grdDownloads->addColumn(QStringLiteral("CURRENCY_CODE"), QStringLiteral("Curr."));
    grdDownloads->addColumn(QStringLiteral("AMOUNT"), QStringLiteral("Amount")).footerSummary =
        SummaryKind::Sum;
    grdDownloads->columnsChanged();

    // Shipping and ship-to details of an overseas order.
    cxTsShipping = new QWidget(cxpgTrans);
    cxTsShipping->setObjectName(QStringLiteral("cxTsShipping"));
    auto *shipping = new QHBoxLayout(cxTsShipping);
    auto *goods = new QFormLayout;
    auto *shipTo = new QFormLayout;
    // Equal stretch factors give the goods and ship-to columns half of the page width each.
    shipping->addLayout(goods, 1);
    shipping->addLayout(shipTo, 1);
    // Builds one bound editor and adds it as a captioned row. The shipping page is the parent, so
    // Qt deletes the editor together with the page.
    const auto text = [this](QFormLayout *rows, const char *name, const char *field, const QString &caption) {
        rows->addRow(caption, ivui::bound<DBTextEdit>(cxTsShipping, name, &dsEntry, field));
    };
    const auto memo = [this](QFormLayout *rows, const char *name, const char *field, const QString &caption) {
        auto *m = ivui::bound<DBMemo>(cxTsShipping, name, &dsEntry, field);
        // The height cap keeps the multi-line boxes from pushing the other rows down. Longer text
        // is still stored whole and scrolls inside the box.
        m->setMaximumHeight(60);
        rows->addRow(caption, m);
    };
    text(goods, "edtShippingMethod", "SHIPPINGMETHOD", QStringLiteral("Shipping Method"));
    text(goods, "edtShippingTerms", "SHIPPINGTERMS", QStringLiteral("Shipping Terms"));
    text(goods, "edtShippingMarks", "SHIPPINGMARKS", QStringLiteral("Shipping Marks"));
    memo(goods, "memDocsRequired", "DOCS_REQUIRED", QStringLiteral("Documents Required"));
    text(goods, "edtForwarder", "FORWARDER", QStringLiteral("Forwarder"));
    text(goods, "edtForwarderContact", "FORWARDER_CONTACT", QStringLiteral("Forwarder Contact"));
    memo(goods, "memForwarderAddress", "FORWARDER_ADDRESS", QStringLiteral("Forwarder Address"));
    text(shipTo, "edtShipToName", "SHIPTONAME", QStringLiteral("Ship to"));
    text(shipTo, "edtShipToContact", "SHIPTOCONTACT", QStringLiteral("Contact"));
    text(shipTo, "edtShipToAddr1", "SHIPTOADDR1", QStringLiteral("Address"));
    // The empty captions let the second and third address lines read as a continuation of the
    // Address row above.
    text(shipTo, "edtShipToAddr2", "SHIPTOADDR2", QString());
    text(shipTo, "edtShipToAddr3", "SHIPTOADDR3", QString());
    text(shipTo, "edtShipToTel1", "SHIPTOTEL1", QStringLiteral("Tel1"));
    text(shipTo, "edtShipToTel2", "SHIPTOTEL2", QStringLiteral("Tel2"));
    text(shipTo, "edtShipToFax", "SHIPTOFAX", QStringLiteral("Fax"));
    // The page has to be a tab before showShipping first runs, because indexOf gives -1 for a
    // widget the tab control doesn't hold.
    cxpgTrans->addTab(cxTsShipping, QStringLiteral("Shipping Details"));
    // Three things can change whether the page belongs on screen: a new purchase type, a move to
    // another order, and the header opening or closing. Switching the type from L to F shows the
    // page at once, before any save. A record change that names no field is ignored.
    shipLink_.onEvent = [this](DataEvent event, Field *field) {
        if ((event == DataEvent::RecordChanged && field &&
             field->FieldName() == QLatin1String("PURCHASE_TYPE")) ||
            event == DataEvent::Scrolled || event == DataEvent::ActiveChanged)
            showShipping();
    };
    // The handler is in place before the link is attached, so an event raised by attaching is not
    // lost. The direct call after it sets the first state even if attaching raises none.
    shipLink_.SetSource(&dsEntry);
    showShipping();
}

TI_POrderForm::~TI_POrderForm() {
    // Detaches the link while the form's members still exist. Otherwise a late dataset event could
    // call showShipping on a form that is already being taken apart.
    shipLink_.SetSource(nullptr);
}

// The base refreshes the screen first, then the shipping page is judged against the document now
// shown.
void TI_POrderForm::DocumentShown() {
    TI_PurchaseSideForm::DocumentShown();
    showShipping();
}

// Shows the shipping page for overseas orders only. A new order may count as empty until it is
// posted, so IsEditing lets it through as well. The tests run left to right, so PURCHASE_TYPE
// isn't read from a closed header.
void TI_POrderForm::showShipping() {
    DataSet &h = Header();
    const bool overseas = h.Active() && (!h.IsEmpty() || h.IsEditing()) &&
                          h.FieldByName(QStringLiteral("PURCHASE_TYPE")).AsString() == QLatin1String("F");
    // Leaves the page before hiding it. If the current tab were hidden first, the tab control
    // would choose the next page itself, and the user might not land on the product lines.
    if (!overseas && cxpgTrans->currentWidget() == cxTsShipping)
        cxpgTrans->setCurrentWidget(cxtbsProdEntry);
    cxpgTrans->setTabVisible(cxpgTrans->indexOf(cxTsShipping), overseas);
}

// NewPurchaseSide comes first because the priority is written to the header record it starts.
// Other defaults for a new order belong after that call too.
void TI_POrderForm::NewDocument() {
    purchase().NewPurchaseSide(purchase().famPo, 35);
    Header().FieldByName(QStringLiteral("PRIORITY")).SetAsString(QStringLiteral("N"));
}

// Refuses to edit an order that has already been drawn into a purchase and tells the user why.
// With no order on screen there is no POKEY to test, so the click goes straight to the base.
void TI_POrderForm::btnEditClick() {
    DataSet &h = Header();
    if (h.Active() && !h.IsEmpty() &&
        purchase().IsOrderPurchased(h.FieldByName(QStringLiteral("POKEY")).AsInteger())) {
        MessageDlg(QStringLiteral("Cannot Edit!, This Purchase Order is already downloaded"), mtInformation,
                   mbOK);
        return;
    }
    TI_PurchaseSideForm::btnEditClick();
}

// Queries the documents drawn from the order each time the user turns to the Downloads page, so
// entries made elsewhere in the meantime appear. With no order on screen the key passed is 0.
void TI_POrderForm::cxpgTransChange() {
    TI_PurchaseSideForm::cxpgTransChange();
    if (cxpgTrans->currentWidget() == cxTsDownloads) {
        DataSet &h = Header();
        iv().OpenDocumentsOfOrder(
            cdsShowPch, h.Active() && !h.IsEmpty() ? h.FieldByName(QStringLiteral("POKEY")).AsInteger() : 0);
        grdDownloads->columnsChanged();
    }
}

// The module does the save, and its result goes back to the frame unchanged. Save and cancel both
// pass EditStart, so the module gets the same starting point for either.
TIvSaveResult TI_POrderForm::SaveDocument() {
    return purchase().SavePurchaseOrder(EditStart());
}

TIvSaveResult TI_POrderForm::CancelDocument() {
    return purchase().CancelPurchaseOrder(EditStart());
}

// ---- goods received
// -------------------------------------------------------------------------------------------------

TI_GRVForm::TI_GRVForm(QWidget *parent) : TI_PurchaseSideForm(parent) {
    setObjectName(QStringLiteral("I_GRVForm"));
    TIvDocScreen doc;
    doc.family = &purchase().famGRV;
    doc.tranCode = 36;
    doc.formNo = 20208036;
    doc.caption = QStringLiteral("Goods Received Voucher");
    doc.printKind = QStringLiteral("GRV");
    doc.locSection = QStringLiteral("GRV");
    doc.netField = QStringLiteral("netamount");
    doc.findColumns = QStringLiteral("M.AC_CODE, M.AMOUNT, M.REFNO");
    TIvEntrySide side;
    side.memory = QStringLiteral("GRV");
    side.partyMemoryKey = QStringLiteral("2");
    side.productMemoryKey = QStringLiteral("4");
    // The party code is not always the document's own code: here it is 2, the value the purchase
    // form uses, while tranCode is 36. Don't bring the two into line.
    side.partyCode = 2;
    side.withExpiry = true;
    SetPurchaseSide(doc, side);

    headerEditor<DBTextEdit>(cxgrpHD1, dsEntry, "edtRefNo", "REFNO", QStringLiteral("Ref No"));
    // Totals: item total, discount, tax and the net the supplier is owed.
    cxDBTextEdit2->setDataField(QStringLiteral("AMOUNT"));
    // The shared boxes are given new fields and captions because this document has no charges page
    // total to show. The unused box is hidden, not deleted, so frame code that refers to it still
    // works.
    SetTotal(cxDBTextEdit3, "TAX_AMOUNT", QStringLiteral("Tax"));
    SetTotal(cxDBTextEdit1, "netamount", QStringLiteral("Net Amount"));
    HideTotal(cxDBTextEdit6);

    lineColumn("PRODCODE", "Code", ColumnEditor::Button);
    lineColumn("PRODDESC", "Description");
    lineColumn("EXPIRYDATE", "Expiry", ColumnEditor::Date);
    lookupColumn(lineColumn("LOCKEY", "Location"), lk().cdsLocL, "LOCKEY", "LOCDESC");
    unitColumn(lineColumn("UNITKEY", "Unit"), cxgrdProdEntry);
    lookupColumn(lineColumn("DEPTCODE", "Dept"), dmAccounts->cdsDeptL, "DEPTCODE", "DEPTCODE");
    // Job numbers use a button instead of a lookup list, so this column is not passed through
    // lookupColumn, which would replace the button.
    lineColumn("JOB_NO", "Job No", ColumnEditor::Button);
    lineColumn("QUANTITY", "Quantity", ColumnEditor::Calc).footerSummary = SummaryKind::Sum;
    lineColumn("PRICE", "Price", ColumnEditor::Calc);
    lineColumn("amount", "Amount", ColumnEditor::Auto, true);
    lineColumn("DISC_PER", "Disc.%", ColumnEditor::Calc);
    lineColumn("DISC_AMOUNT", "Discount", ColumnEditor::Calc);
    lineColumn("netamount", "Net Amount", ColumnEditor::Auto, true).footerSummary = SummaryKind::Sum;
    lookupColumn(lineColumn("TAX_CODE", "Tax"), dmAccounts->cdsTaxL, "TAX_CODE", "TAX_CODE;TAX_NAME");
    cxgrdProdEntry->columnsChanged();
    cxbtnPODwnld = downloadButton("cxbtnPODwnld", QStringLiteral("Purchase Order"));
    // The handler checks the editing state itself, so the button needs no guard here.
    bindClick(cxbtnPODwnld, [this] { PurchaseOrderDownload(); });
}

// The 36 must match tranCode in the constructor.
void TI_GRVForm::NewDocument() {
    purchase().NewPurchaseSide(purchase().famGRV, 36);
}

TIvSaveResult TI_GRVForm::SaveDocument() {
    return purchase().SaveGRV(EditStart());
}

TIvSaveResult TI_GRVForm::CancelDocument() {
    return purchase().CancelGRV(EditStart());
}

void TI_GRVForm::btnDeleteClick() {
    // A GRV a purchase or goods return uses is refused before any question.
    DataSet &h = Header();
    // No result is looked at, so a refusal can stop the deletion only by raising out of this
    // method before the base is called. A cancelled voucher skips the check.
    if (h.Active() && !h.IsEmpty() && !IsCancelled())
        iv().Shared().ValidateOnGRVCancel(h.FieldByName(QStringLiteral("GRVKEY")).AsInteger());
    TI_PurchaseSideForm::btnDeleteClick();
}

// ---- goods return
// ---------------------------------------------------------------------------------------------------

TI_GRVReturnForm::TI_GRVReturnForm(QWidget *parent) : TI_PurchaseSideForm(parent) {
    setObjectName(QStringLiteral("I_GRVReturnForm"));
    TIvDocScreen doc;
    doc.family = &purchase().famGRVRet;
    doc.tranCode = 37;
    doc.formNo = 20208037;
    doc.caption = QStringLiteral("GRV Return");
    doc.printKind = QStringLiteral("GRR");
    doc.locSection = QStringLiteral("GRR");
    doc.findColumns = QStringLiteral("M.AC_CODE, M.AMOUNT");
    TIvEntrySide side;
    side.productSearch = TProdSearch::PurchaseLine;
    side.memory = QStringLiteral("GRR");
    side.partyMemoryKey = QStringLiteral("2");
    side.productMemoryKey = QStringLiteral("3");
    side.partyCode = 37;
    side.multiPick = false;
    side.withDeptJob = false;
    side.withLocationBox = false;
    SetPurchaseSide(doc, side);
    // A goods return works in quantities only, so amounts, discounts and their captions go.
    // findChild gives null when no widget has that name, which is why each entry is tested before
    // it is hidden.
    for (QWidget *w : std::initializer_list<QWidget *>{
             cxgrpTotal->findChild<QWidget *>(QStringLiteral("cxDBTextEdit2")), cxDBTextEdit3, cxDBTextEdit6,
             cxDBTextEdit1, cxdbtxtDiscPerc, cxdbtxtDiscAmt, lblDiscPerc, lblDiscH})
        if (w)
            w->hide();
    // The remaining captions are found by type, so any label later added to the totals group is
    // hidden too unless it is excluded here. The barcode text and the key hints stay.
    for (QLabel *l : cxgrpTotal->findChildren<QLabel *>())
        if (l != cxlblBarCode && l != lblKeys)
            l->hide();
    // Lines of this document come from the GRV download instead of being typed, so the Add button
    // goes and the grid refuses to append rows.
    cxbtnAdd->hide();
    setTag(cxbtnAdd, 1);  // stays hidden through the page changes

    lineColumn("PRODCODE", "Code", ColumnEditor::Auto, true);
    lineColumn("PRODDESC", "Description");
    // The cell is read-only for typing, and its button is the way to change the location. The list
    // is set by hand because lookupColumn would turn the editor into a lookup and lose the button.
    GridColumn &loc = lineColumn("LOCKEY", "Location", ColumnEditor::Button, true);
    loc.lookupList = &opened(lk().cdsLocL);
    loc.lookupKeyField = QStringLiteral("LOCKEY");
    loc.lookupListFields = QStringLiteral("LOCDESC");
    unitColumn(lineColumn("UNITKEY", "Unit", ColumnEditor::Auto, true), cxgrdProdEntry);
    // Locks the unit once more after unitColumn has worked on the column, so it stays fixed
    // whatever that helper sets.
    cxgrdProdEntry->columnByField(QStringLiteral("UNITKEY"))->readOnly = true;
    lineColumn("QUANTITY", "Quantity", ColumnEditor::Calc).footerSummary = SummaryKind::Sum;
    cxgrdProdEntry->columnsChanged();
    cxbtnGRVDwnld = downloadButton("cxbtnGRVDwnld", QStringLiteral("GRV"));
    bindClick(cxbtnGRVDwnld, [this] { GRVDownload(); });
    cxgrdProdEntry->setAppendAllowed(false);
    // The grid reports every button column through this one signal, so the field name decides.
    // RunHandler wraps the pick in the same way as the other commands.
    connect(cxgrdProdEntry, &DataGrid::buttonClicked, this, [this](const QString &field) {
        if (field == QLatin1String("LOCKEY"))
            RunHandler([this] { LocationPick(); });
    });
}

// The constructor already made these two settings. They are repeated after the base has shown the
// form, so nothing it does there can bring back adding lines by hand.
void TI_GRVReturnForm::FormShow() {
    TI_PurchaseSideForm::FormShow();
    cxgrdProdEntry->setAppendAllowed(false);
    cxbtnAdd->hide();
}

void TI_GRVReturnForm::NewDocument() {
    purchase().NewPurchaseSide(purchase().famGRVRet, 37);
}

TIvSaveResult TI_GRVReturnForm::SaveDocument() {
    return purchase().SaveGRVReturn(EditStart());
}

TIvSaveResult TI_GRVReturnForm::CancelDocument() {
    return purchase().CancelGRVReturn(EditStart());
}

// Lets the user choose another location for the current line. Nothing is changed until a key comes
// back, so closing the list without a choice leaves the line as it was and doesn't put it into
// edit mode.
void TI_GRVReturnForm::LocationPick() {
    DataSet &l = Lines();
    if (!editing() || !l.Active() || l.IsEmpty())
        return;
    // Asks by the line's product key, so the list is fetched anew for each line. A null result
    // ends the pick quietly.
    DataSet *locations = iv().ProductLocations(l.FieldByName(QStringLiteral("PRODKEY")).AsInteger());
    if (!locations)
        return;
    const qint32 key = ShowInvSearchKey(*locations, QStringLiteral("LOCKEY"), this);
    if (key <= 0)
        return;
    // The choice is also kept in the shared part of the module, outside this form, so other code
    // there can see the last location used.
    iv().Shared().PrevInvLocKey = key;
    // Edit is called only if the line isn't already being edited, so a change in progress carries
    // on and the new location joins it.
    if (!l.IsEditing())
        l.Edit();
    l.FieldByName(QStringLiteral("LOCKEY")).SetAsInteger(key);
}

// ---- purchase
// -------------------------------------------------------------------------------------------------------

TI_PurchaseForm::TI_PurchaseForm(QWidget *parent) : TI_PurchaseSideForm(parent) {
    setObjectName(QStringLiteral("I_PurchaseForm"));
    TIvDocScreen doc;
    doc.family = &purchase().famPch;
    doc.tranCode = 2;
    doc.formNo = 20209002;
    doc.caption = QStringLiteral("Purchase");
    doc.printKind = QStringLiteral("PCH");
    doc.locSection = QStringLiteral("Purchase");
    doc.netField = QStringLiteral("totamount");
    doc.findColumns = QStringLiteral("M.AC_CODE, M.AMOUNT, M.REFNO, M.INVNO, M.CONSNO, M.NARRATION");
    TIvEntrySide side;
    side.memory = QStringLiteral("Purchase");
    side.partyMemoryKey = QStringLiteral("3");
    side.productMemoryKey = QStringLiteral("4");
    side.partyCode = 2;
    side.withCostCentre = true;
    side.withExpiry = true;
    side.withSpreadsheet = true;
    SetPurchaseSide(doc, side);

    addTranType(cxgrpHD1, true);
    edtInvNo = headerEditor<DBTextEdit>(cxgrpHD1, dsEntry, "edtInvNo", "INVNO", QStringLiteral("Invoice No"));
    edtInvDate =
        headerEditor<DBDateEdit>(cxgrpHD1, dsEntry, "edtInvDate", "INVDATE", QStringLiteral("Invoice Date"));
    edtConsNo =
        headerEditor<DBTextEdit>(cxgrpHD1, dsEntry, "edtConsNo", "CONSNO", QStringLiteral("Consign. No"));
    cxDBRadioGroup1 = headerChoice(cxgrpHD1, dsEntry, "cxDBRadioGroup1", "CREDIT", QStringLiteral("Payment"),
                                   {{"Credit", QStringLiteral("Y")}, {"Cash", QStringLiteral("N")}});
    edtRefNo = headerEditor<DBTextEdit>(cxgrpHD3, dsEntry, "edtRefNo", "REFNO", QStringLiteral("Ref.No"));
    edtRefDate =
        headerEditor<DBDateEdit>(cxgrpHD3, dsEntry, "edtRefDate", "REFDATE", QStringLiteral("Ref Date"));
    edtCrDays =
        headerEditor<DBCalcEdit>(cxgrpHD3, dsEntry, "edtCrDays", "CRDAYS", QStringLiteral("Credit Days"));
    edtDueDate =
        headerEditor<DBDateEdit>(cxgrpHD3, dsEntry, "edtDueDate", "DUEDATE", QStringLiteral("Due Date"));
    edtGRVDate =
        headerEditor<DBDateEdit>(cxgrpHD3, dsEntry, "edtGRVDate", "GRVDATE", QStringLiteral("GRV Date"));
    // Unlike the Downloaded box of the purchase order, this one stays open to the user and writes
    // Y or N to VERIFIED.
    cxDBCheckBox1 = new DBCheckBox(QStringLiteral("Verified"), Panel1);
    cxDBCheckBox1->setObjectName(QStringLiteral("cxDBCheckBox1"));
    cxDBCheckBox1->setDataSource(&dsEntry);
    cxDBCheckBox1->setDataField(QStringLiteral("VERIFIED"));
    cxDBCheckBox1->setValues(QStringLiteral("Y"), QStringLiteral("N"));
    Panel1->layout()->addWidget(cxDBCheckBox1);

    // Totals: item cost, discount, net, charges, total, tax, cost factor and what the supplier is owed.
    lblItemTotal->setText(QStringLiteral("Total Item Cost"));
    // The field names are easy to mix up: totamount is the items after discount and goes to box 3,
    // while netamount is the total including charges and goes to box 1. The frame's netField is
    // the first of these.
    cxDBTextEdit2->setDataField(QStringLiteral("AMOUNT"));
    cxDBTextEdit3->setDataField(QStringLiteral("totamount"));
    cxDBTextEdit6->setDataField(QStringLiteral("totalcharge"));
    cxDBTextEdit1->setDataField(QStringLiteral("netamount"));
    // The frame must have laid out its totals as a grid, or this cast gives null and the helper
    // below fails. Columns 8 to 10 have to be left free by the frame.
    auto *totals = qobject_cast<QGridLayout *>(cxgrpTotal->layout());
    // Adds one display-only total with its caption in row 0 and its box in row 1 of the given
    // column, and returns the box so the form can keep it.
    const auto total = [this, totals](const char *name, const char *field, const QString &caption,
                                      int column) {
        auto *e = new DBCalcEdit(cxgrpTotal);
        e->setObjectName(QLatin1String(name));
        e->setDataSource(&dsEntry);
        e->setDataField(QLatin1String(field));
        readOnlyTotal(e);
        totals->addWidget(new QLabel(caption, cxgrpTotal), 0, column);
        totals->addWidget(e, 1, column);
        return e;
    };
    edtTax = total("edtTax", "TAX_AMOUNT", QStringLiteral("Tax"), 8);
    // Both members point to the same box, so hiding or rebinding it through one changes what the
    // other shows.
    taxTotal_ = edtTax;
    // This box doubles as the sign that the form is far enough built: showRateState does nothing
    // while the pointer is null.
    edtCostFactor = total("edtCostFactor", "COSTFACTOR", QStringLiteral("Cost Factor"), 9);
    edtPayable = total("edtPayable", "ACCAMOUNT", QStringLiteral("Payable to ") + SupplierCaption, 10);
    // A purchase of services has no item cost to share out: its cost factor, discount and net go too.
    itemsOnly_ << edtCostFactor << cxdbtxtDiscPerc << cxdbtxtDiscAmt << cxDBTextEdit3;

    lineColumn("PRODCODE", "Code", ColumnEditor::Button);
    lineColumn("PRODDESC", "Description");
    lineColumn("EXPIRYDATE", "Expiry", ColumnEditor::Date);
    lookupColumn(lineColumn("LOCKEY", "Location"), lk().cdsLocL, "LOCKEY", "LOCDESC");
    unitColumn(lineColumn("UNITKEY", "Unit"), cxgrdProdEntry);
    lookupColumn(lineColumn("DEPTCODE", "Dept."), dmAccounts->cdsDeptL, "DEPTCODE", "DEPTCODE");
    lineColumn("JOB_NO", "Job No", ColumnEditor::Button);
    costCentreColumn(lineColumn("CCKEY", "Cost Centre", ColumnEditor::Button, true));
    lineColumn("QUANTITY", "Quantity", ColumnEditor::Calc).footerSummary = SummaryKind::Sum;
    lineColumn("PRICE", "Price", ColumnEditor::Calc);
    lineColumn("amount", "Amount", ColumnEditor::Auto, true).footerSummary = SummaryKind::Sum;
    lineColumn("DISC_PER", "Disc %", ColumnEditor::Calc);
    lineColumn("DISC_AMOUNT", "Discount", ColumnEditor::Calc).footerSummary = SummaryKind::Sum;
    lineColumn("netamount", "Net Amount", ColumnEditor::Auto, true).footerSummary = SummaryKind::Sum;
    lineColumn("curcost", "Curr. Cost", ColumnEditor::Auto, true);
    lookupColumn(lineColumn("TAX_CODE", "Tax"), dmAccounts->cdsTaxL, "TAX_CODE", "TAX_CODE;TAX_NAME");
    // The footer under the code counts lines, while the quantity and amount footers add values. It
    // must be set before columnsChanged.
    cxgrdProdEntry->columnByField(QStringLiteral("PRODCODE"))->footerSummary = SummaryKind::Count;
    cxgrdProdEntry->columnsChanged();
    cxbtnPODwnld = downloadButton("cxbtnPODwnld", QStringLiteral("Purchase Order"));
    cxbtnGRVDwnld = downloadButton("cxbtnGRVDwnld", QStringLiteral("GRV"));
    bindClick(cxbtnPODwnld, [this] { PurchaseOrderDownload(); });
    bindClick(cxbtnGRVDwnld, [this] { GRVDownload(); });
    // Lines from an order and from goods received stand out; the goods received style wins.
    cxgrdProdEntry->addRowStyle(
        {[](const GridRow &r) { return r.value(QStringLiteral("GRVKEY")).toInt() > 0; },
         QColor(226, 239, 218), QColor(), false});
    // A missing key reads as 0 and so doesn't match. A line with POKEY 7 and no GRVKEY takes this
    // blue fill; with GRVKEY 12 as well it matches both styles, so keep the order of the two
    // calls.
    cxgrdProdEntry->addRowStyle(
        {[](const GridRow &r) { return r.value(QStringLiteral("POKEY")).toInt() > 0; }, QColor(222, 235, 247),
         QColor(), false});

    lookupColumn(chargeColumn("CHARGEKEY", "Description"), lk().cdsChargesL, "CHARGEKEY", "CHARGEDESC");
    GridColumn &paid =
        chargeColumn("PAIDTOSUP", QStringLiteral("Paid by ") + SupplierCaption, ColumnEditor::Check);
    paid.checkedValue = QStringLiteral("Y");
    paid.uncheckedValue = QStringLiteral("N");
    chargeColumn("NARRATION", "Narration");
    // A charge can be in a currency of its own, with its own rate. AMOUNT is in that currency, and
    // the read-only amountBC column shows it in the base currency.
    lookupColumn(chargeColumn("CURRENCY_CODE", "Currency"), dmAccounts->cdsCurrencyL, "CURRENCY_CODE",
                 "CURRENCY_CODE");
    chargeColumn("CONV_RATE", "Rate", ColumnEditor::Calc);
    lookupColumn(chargeColumn("DEPTCODE", "Dept"), dmAccounts->cdsDeptL, "DEPTCODE", "DEPTCODE");
    chargeColumn("JOB_NO", "Job", ColumnEditor::Button);
    chargeColumn("AMOUNT", "Amount", ColumnEditor::Calc).footerSummary = SummaryKind::Sum;
    // The caption is made once, when the form is built: with USD as base currency it reads Amount
    // (USD).
    chargeColumn("amountBC", QStringLiteral("Amount (") + dmAccounts->AC_BaseCurrency() + QLatin1Char(')'),
                 ColumnEditor::Auto, true)
        .footerSummary = SummaryKind::Sum;
    lookupColumn(chargeColumn("TAX_CODE", "Tax"), dmAccounts->cdsTaxL, "TAX_CODE", "TAX_CODE;TAX_NAME");
    cxgrdChargesEntry->columnsChanged();
}

// The invoice date starts as the purchase date, so NewPurchaseSide must already have filled
// PCHDATE when it is copied. The current user is recorded on the new document as well.
void TI_PurchaseForm::NewDocument() {
    purchase().NewPurchaseSide(purchase().famPch, 2);
    Header()
        .FieldByName(QStringLiteral("INVDATE"))
        .SetValue(Header().FieldByName(QStringLiteral("PCHDATE")).Value());
    Header().FieldByName(QStringLiteral("USER_ID")).SetAsString(CurrentUserID);
}

// Brings the product lines to the front, saves, then refreshes the screen whatever the result
// says. If SavePurchase raises, the refresh is skipped and the frame gets no result.
TIvSaveResult TI_PurchaseForm::SaveDocument() {
    cxpgTrans->setCurrentWidget(cxtbsProdEntry);
    const TIvSaveResult r = purchase().SavePurchase(EditStart());
    DocumentShown();
    return r;
}

TIvSaveResult TI_PurchaseForm::CancelDocument() {
    return purchase().CancelPurchase(EditStart());
}

void TI_PurchaseForm::DocumentShown() {
    TI_PurchaseSideForm::DocumentShown();
    showRateState();
}

// The rate box depends on the document's currency and on the editing state, so both this handler
// and DocumentShown bring it up to date.
void TI_PurchaseForm::dsEntryStateChange() {
    TI_PurchaseSideForm::dsEntryStateChange();
    showRateState();
}

void TI_PurchaseForm::showRateState() {
    if (!edtCostFactor)
        return;  // still being built
    DataSet &h = Header();
    // A closed or empty header counts as base currency, which locks the box. With USD as base, a
    // EUR purchase being edited can have its rate changed; the same purchase in browse mode, or
    // any USD one, cannot.
    const bool base =
        !h.Active() || h.IsEmpty() ||
        h.FieldByName(QStringLiteral("CURRENCY_CODE")).AsString() == dmAccounts->AC_BaseCurrency();
    cxdbtxtCurrRate->setReadOnlyState(base || !editing());
}

// The charge grid follows the product grid, so department and job are shown in both or in neither.
// The base runs first because it settles the product columns. Both grids must have these two
// columns, since the lookup result is used unchecked.
void TI_PurchaseForm::SetupEntryFields() {
    TI_PurchaseSideForm::SetupEntryFields();
    for (const char *field : {"DEPTCODE", "JOB_NO"})
        cxgrdChargesEntry->setColumnVisible(QLatin1String(field),
                                            cxgrdProdEntry->columnByField(QLatin1String(field))->visible);
}

// Only the deletion of a product line is checked; on the charges page the same button removes a
// charge. The check returns nothing, so it can stop the deletion only by raising before the base
// is called.
void TI_PurchaseForm::cxbtnDelClick() {
    if (cxpgTrans->currentWidget() == cxtbsProdEntry)
        purchase().CheckPurchaseLineDelete();
    TI_PurchaseSideForm::cxbtnDelClick();
}

// ---- purchase return
// ------------------------------------------------------------------------------------------------

TI_PchReturnForm::TI_PchReturnForm(QWidget *parent) : TI_PurchaseSideForm(parent) {
    setObjectName(QStringLiteral("I_PchReturnForm"));
    TIvDocScreen doc;
    doc.family = &purchase().famPR;
    doc.tranCode = 10;
    doc.formNo = 20210010;
    doc.caption = QStringLiteral("Purchase Return");
    doc.printKind = QStringLiteral("PR");
    doc.locSection = QStringLiteral("PurchaseReturn");
    doc.netField = QStringLiteral("totamount");
    doc.findColumns = QStringLiteral("M.AC_CODE, M.AMOUNT, M.REFNO");
    TIvEntrySide side;
    side.productSearch = TProdSearch::ReturnLine;
    side.memory = QStringLiteral("PurchaseReturn");
    side.partyMemoryKey = QStringLiteral("2");
    side.productMemoryKey = QStringLiteral("3");
    side.partyCode = 10;
    side.multiPick = false;
    side.withCostCentre = true;
    side.withLocationBox = false;
    SetPurchaseSide(doc, side);

    // The header stores PCHKEY while the user sees PCHNO. The list is opened here and loaded again
    // for each new return.
    cmbPurchase = headerEditor<DBLookupCombo>(cxgrpHD1, dsEntry, "cmbPurchase", "PCHKEY",
                                              QStringLiteral("Purchase No"));
    cmbPurchase->setListSource(&opened(lk().cdsPchL), QStringLiteral("PCHKEY"), QStringLiteral("PCHNO"));
    auto *buttons = new QHBoxLayout;
    btnSearchPch = new QToolButton(cxgrpHD1);
    btnSearchPch->setObjectName(QStringLiteral("btnSearchPch"));
    btnSearchPch->setText(QStringLiteral("..."));
    buttons->addWidget(btnSearchPch);
    // The frame must have given this group a form layout, because the cast result is used at once.
    // The empty caption puts the button in the editor column, under the purchase box.
    qobject_cast<QFormLayout *>(cxgrpHD1->layout())->addRow(QString(), buttons);
    cxDBRadioGroup1 = headerChoice(cxgrpHD1, dsEntry, "cxDBRadioGroup1", "CREDIT", QString(),
                                   {{"Credit", QStringLiteral("Y")}, {"Cash", QStringLiteral("N")}});
    edtCrDays =
        headerEditor<DBCalcEdit>(cxgrpHD3, dsEntry, "edtCrDays", "CRDAYS", QStringLiteral("Credit Days"));
    edtDueDate =
        headerEditor<DBDateEdit>(cxgrpHD3, dsEntry, "edtDueDate", "DUEDATE", QStringLiteral("Due Date"));
    edtRefNo = headerEditor<DBTextEdit>(cxgrpHD3, dsEntry, "edtRefNo", "REFNO", QStringLiteral("Ref.No"));
    connect(btnSearchPch, &QToolButton::clicked, this, [this] { RunHandler([this] { PurchaseSearch(); }); });

    // Totals: item total, tax and the net; no discount or charges.
    cxDBTextEdit2->setDataField(QStringLiteral("AMOUNT"));
    SetTotal(cxDBTextEdit3, "TAX_AMOUNT", QStringLiteral("Tax"));
    // Three names now refer to one box: cxDBTextEdit3, edtTax and taxTotal_. There is no separate
    // net box to fall back on if the tax total is hidden.
    edtTax = taxTotal_ = cxDBTextEdit3;
    SetTotal(cxDBTextEdit1, "netamount", QStringLiteral("Net Amount"));
    HideTotal(cxDBTextEdit6);
    for (QWidget *w :
         std::initializer_list<QWidget *>{cxdbtxtDiscPerc, cxdbtxtDiscAmt, lblDiscPerc, lblDiscH})
        w->hide();
    lblKeys->setText(QStringLiteral("F3 - Transactions  F5 - QuickInfo  F6 - Reminder"));

    lineColumn("PRODCODE", "Code", ColumnEditor::Button);
    lineColumn("PRODDESC", "Description");
    lookupColumn(lineColumn("LOCKEY", "Location"), lk().cdsLocL, "LOCKEY", "LOCDESC");
    unitColumn(lineColumn("UNITKEY", "Unit"), cxgrdProdEntry);
    lookupColumn(lineColumn("DEPTCODE", "Dept."), dmAccounts->cdsDeptL, "DEPTCODE", "DEPTCODE");
    lineColumn("JOB_NO", "Job No", ColumnEditor::Button, true);
    costCentreColumn(lineColumn("CCKEY", "Cost Centre", ColumnEditor::Button, true));
    lineColumn("QUANTITY", "Quantity", ColumnEditor::Calc).footerSummary = SummaryKind::Sum;
    lineColumn("PRICE", "Price", ColumnEditor::Calc);
    // The net is the only amount column, in keeping with the hidden discount boxes: a return line
    // has no discount of its own to enter.
    lineColumn("netamount", "Net Amount", ColumnEditor::Auto, true).footerSummary = SummaryKind::Sum;
    lookupColumn(lineColumn("TAX_CODE", "Tax"), dmAccounts->cdsTaxL, "TAX_CODE", "TAX_CODE;TAX_NAME");
    cxgrdProdEntry->columnsChanged();
    cxbtnPchDwnld = downloadButton("cxbtnPchDwnld", QStringLiteral("Purchase"));
    bindClick(cxbtnPchDwnld, [this] { PurchaseDownload(); });
    // Marks lines taken from a purchase. Lines added by hand have no PCHKEY, which reads as 0, and
    // keep the normal colours.
    cxgrdProdEntry->addRowStyle(
        {[](const GridRow &r) { return r.value(QStringLiteral("PCHKEY")).toInt() > 0; },
         QColor(252, 228, 214), QColor(), false});
}

// The purchase list is reopened so that purchases saved since it was last read can be chosen. The
// combo reloads after that, because doing it earlier would pick up the old rows.
void TI_PchReturnForm::NewDocument() {
    purchase().NewPurchaseSide(purchase().famPR, 10);
    Header().FieldByName(QStringLiteral("USER_ID")).SetAsString(CurrentUserID);
    ReopenDataSet(lk().cdsPchL);
    cmbPurchase->reloadList();
}

TIvSaveResult TI_PchReturnForm::SaveDocument() {
    cxpgTrans->setCurrentWidget(cxtbsProdEntry);
    return purchase().SavePurchaseReturn(EditStart());
}

TIvSaveResult TI_PchReturnForm::CancelDocument() {
    return purchase().CancelPurchaseReturn(EditStart());
}

// State changes can arrive while the constructor is still running. The search button is created
// after cmbPurchase, so once it exists the combo does too, and one test covers both.
void TI_PchReturnForm::dsEntryStateChange() {
    TI_PurchaseSideForm::dsEntryStateChange();
    if (!btnSearchPch)
        return;
    // The purchase can be chosen only while the return is new. Once it has been saved, the link
    // stays fixed even when the return is edited.
    const bool inserting = Header().State() == DataSetState::Insert;
    cmbPurchase->setReadOnlyState(!inserting);
    btnSearchPch->setEnabled(inserting);
    // Hidden again at every state change, after the base has run, so the charges page can't come
    // back through anything the base does with the tabs.
    cxpgTrans->setTabVisible(cxpgTrans->indexOf(cxtbsChargesEntry), false);
}

// The state is tested again here, although the button is disabled outside an insert, because this
// method writes to the header and must not touch a saved return.
void TI_PchReturnForm::PurchaseSearch() {
    if (Header().State() != DataSetState::Insert)
        return;
    QVariant pchNo, pchKey, acCode, unused;
    // The three result fields fill pchNo, pchKey and acCode in that order; the fourth has no
    // field, hence the unused variable. A cancelled search, or a key that is missing or not above
    // 0, leaves the return as it was.
    if (!TSearchExForm::GetCodeFromQuery(
            TIvPurchaseDocs::PurchaseForReturnSearchSql(dmAccounts->AC_ActiveFinYrCode()),
            QStringLiteral("pchno"), QStringLiteral("pchkey"), QStringLiteral("ac_code"), QString(),
            AcctDataConnection(), pchNo, pchKey, acCode, unused, QStringLiteral("pchno"),
            QStringLiteral("PurchaseReturn"), QStringLiteral("9")) ||
        !pchKey.isValid() || pchKey.toInt() <= 0)
        return;
    // The account code goes along with the key, so the module receives the supplier of the
    // purchase as well. The refresh after it shows the header as the module has left it.
    purchase().TakePurchaseForReturn(pchKey.toInt(), acCode.toString().trimmed());
    DocumentShown();
}

// ---- the downloads
// --------------------------------------------------------------------------------------------------

void TI_GRVForm::PurchaseOrderDownload() {
    // A click outside editing does nothing. Once the dialog closes, the screen is refreshed
    // whether or not any lines were taken, because the dialog's outcome isn't reported here.
    if (!editing())
        return;
    ShowPurchaseOrderDownload(this, acCodeOf(Header()), QStringLiteral("GRV"));
    DocumentShown();
}

void TI_GRVReturnForm::GRVDownload() {
    if (!editing())
        return;
    DataSet &l = Lines();
    // Reads the GRV key from the line the cursor is on, not from the first line, and passes 0
    // while the return has no lines yet.
    const qint32 grv = l.Active() && !l.IsEmpty() ? l.FieldByName(QStringLiteral("GRVKEY")).AsInteger() : 0;
    ShowGRVDownload(this, acCodeOf(Header()), QStringLiteral("GRR"), grv);
    DocumentShown();
}

void TI_PurchaseForm::PurchaseOrderDownload() {
    if (!editing())
        return;
    ShowPurchaseOrderDownload(this, acCodeOf(Header()), QStringLiteral("PCH"));
    DocumentShown();
}

void TI_PurchaseForm::GRVDownload() {
    if (!editing())
        return;
    // Opens the same dialog as the goods return does, but with the purchase's own code and always
    // with key 0, even when lines already carry a GRVKEY.
    ShowGRVDownload(this, acCodeOf(Header()), QStringLiteral("PCH"), 0);
    DocumentShown();
}

void TI_PchReturnForm::PurchaseDownload() {
    if (!editing())
        return;
    // The check runs before the dialog opens and, as it returns nothing, can stop the download
    // only by raising. The dialog then works from the one purchase named in the header.
    purchase().CheckPurchaseForReturn();
    ShowPurchaseDownload(this, Header().FieldByName(QStringLiteral("PCHKEY")).AsInteger());
    DocumentShown();
}
