#include "I_SalesDocForms.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/documents/ui/Receipt.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "inventory/core/ui/I_DownloadForms.h"
#include "inventory/core/ui/IvScreenParts.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "shell/TarvenMenus.h"
#include "shell/WinUtils.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/GlobalVars.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>

using namespace ivui;

namespace {

TI_DataModule &iv() {
    return *I_DataModule;
}
TI_LkpDataModule &lk() {
    return *I_LkpDataModule;
}

QFormLayout *group(TI_SalesDocForm *f, int n) {
    QGroupBox *box = n == 1 ? f->cxgrpHD1 : n == 2 ? f->cxgrpHD2 : f->cxgrpHD3;
    return qobject_cast<QFormLayout *>(box->layout());
}

TIvDocScreen docScreen(TIvFamily &family, qint32 code, int formNo, const QString &caption,
                       const QString &print, const QString &locSection, bool totals) {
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

}  // namespace

// ---- shared
// ---------------------------------------------------------------------------------------------------

TI_SalesDocForm::TI_SalesDocForm(const TIvDocScreen &document, QWidget *parent) : TI_BaseTransForm(parent) {
    SetDocument(document);
    DataSource *h = &dsEntry;
    lblCustomer->setText(QStringLiteral("Bill to"));
    cxDBTextEditAcName = bound<DBTextEdit>(cxgrpHD2, "cxDBTextEditAcName", h, "acname", 1);
    cxDBTextEditAcName->setReadOnly(true);
    cxDBTextEditAcName->setFocusPolicy(Qt::NoFocus);
    group(this, 2)->insertRow(1, QString(), cxDBTextEditAcName);
    cxdblkpSalesman = bound<DBLookupCombo>(cxgrpHD3, "cxdblkpSalesman", h, "SALESMAN_CODE");
    cxdblkpSalesman->setClearOnDelete(true);
    lblSalesman = label(cxgrpHD3, "lblSalesman", QStringLiteral("Salesman"));
    group(this, 3)->addRow(lblSalesman, cxdblkpSalesman);

    auto *det = qobject_cast<QHBoxLayout *>(pnlDet->layout());
    lblDownload = label(pnlDet, "lblDownload", QStringLiteral("Download >"));
    lblLocation = label(pnlDet, "lblLocation", QStringLiteral("Location"));
    lkpLocation = new DBLookupCombo(pnlDet);
    lkpLocation->setObjectName(QStringLiteral("lkpLocation"));
    lkpLocation->setMinimumWidth(140);
    det->insertWidget(0, lblDownload);
    det->addWidget(lblLocation);
    det->addWidget(lkpLocation);
    connect(lkpLocation, &QComboBox::currentIndexChanged, this, [this] {
        const QVariant key = lkpLocation->keyValue();
        if (key.isValid() && !key.isNull())
            LocKey1 = key.toInt();
    });
    connect(cxdbbtnAcCodeH, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { cxdbbtnAcCodeHPropertiesButtonClick(); }); });
    if (Family().hasCharges()) {
        // Quotation and order charges carry no department or job; a sales return's no description,
        // quantity or price.
        const QString rows = Family().charges().Name();
        const QStringList without = rows == QLatin1String("cdsQuoteAcc") ? QStringList{"DEPTCODE", "JOB_NO"}
                                    : rows == QLatin1String("cdsSalRetAcc")
                                        ? QStringList{"DESCRIPTION", "QUANTITY", "PRICE"}
                                        : QStringList{};
        salesChargeColumns(cxgrdChargesEntry, &lk().cdsChargesL, false, without);
    }
}

DBTextEdit *TI_SalesDocForm::addText(int n, const char *name, const char *field, const QString &caption) {
    QGroupBox *box = n == 1 ? cxgrpHD1 : n == 2 ? cxgrpHD2 : cxgrpHD3;
    auto *e = bound<DBTextEdit>(box, name, &dsEntry, field);
    group(this, n)->addRow(caption, e);
    return e;
}

DBLookupCombo *TI_SalesDocForm::addBranch() {
    cmbBranch = bound<DBLookupCombo>(cxgrpHD1, "cmbBranch", &dsEntry, "BRANCH_CODE");
    cmbBranch->setClearOnDelete(true);
    lblBranch = label(cxgrpHD1, "lblBranch", QStringLiteral("Branch"));
    group(this, 1)->addRow(lblBranch, cmbBranch);
    return cmbBranch;
}

QPushButton *TI_SalesDocForm::addDownload(const char *name, const QString &caption,
                                          std::function<void()> run) {
    auto *det = qobject_cast<QHBoxLayout *>(pnlDet->layout());
    QPushButton *b = button(pnlDet, name, caption);
    det->insertWidget(det->indexOf(lblDownload) + 1 + int(downloads_.size()), b);
    downloads_.append(b);
    bindClick(b, [this, run = std::move(run)] {
        if (!entering())
            return;
        dropPendingLine();
        run();
    });
    return b;
}

void TI_SalesDocForm::addLineColumns(bool prices, bool discounts, bool tax) {
    DataGrid *g = cxgrdProdEntry;
    column(g, "PRODCODE", "Code").editor = ColumnEditor::UpperText;
    column(g, "PRODDESC", "Description", true);
    lookupColumn(g, "LOCKEY", "Location", &lk().cdsLocL, "LOCKEY", "LOCDESC");
    lookupColumn(g, "UNITKEY", "Unit", &lk().cdsUnitL, "UNITKEY", "UNITDESC");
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
    g->columnsChanged();
}

QString TI_SalesDocForm::party() const {
    return Header().FieldByName(QStringLiteral("AC_CODE")).AsString();
}

bool TI_SalesDocForm::entering() const {
    return Header().Active() && Header().IsEditing();
}

void TI_SalesDocForm::dropPendingLine() {
    DataSet &l = Family().lines();
    if (l.Active() && l.IsEditing())
        l.Cancel();
}

void TI_SalesDocForm::cxdbbtnAcCodeHPropertiesButtonClick() {
    if (!entering())
        return;
    if (const QString chosen = PickReceiptAccount(QStringLiteral("H"), qint16(TranCode())); !chosen.isEmpty())
        Header().FieldByName(QStringLiteral("AC_CODE")).SetAsString(chosen);
}

void TI_SalesDocForm::FormShow() {
    for (DataSet *ds : {&lk().cdsPriceTypeL, &lk().cdsLocL, &lk().cdsUnitL, &dmAccounts->cdsSalesmanL,
                        &dmAccounts->fdqBranchL, &dmAccounts->cdsDeptL, &dmAccounts->cdsTAX})
        reopen(*ds);
    DataSet &charges = lk().cdsChargesL;
    reopen(charges);
    charges.SetFilter(QStringLiteral("SORP = 'S' OR SORP = 'B'"));
    charges.SetFiltered(true);
    if (!dmAccounts->cdsCurrencyL.Active())
        dmAccounts->cdsCurrencyL.Open();
    cxdblkpPriceType->setListSource(&lk().cdsPriceTypeL, QStringLiteral("PTYPEKEY"),
                                    QStringLiteral("PTYPEDESC"));
    cxdblkpSalesman->setListSource(&dmAccounts->cdsSalesmanL, QStringLiteral("SALESMAN_CODE"),
                                   QStringLiteral("SALESMAN_NAME;SALESMAN_CODE"));
    cxdblkpCurr->setListSource(&dmAccounts->cdsCurrencyL, QStringLiteral("CURRENCY_CODE"),
                               QStringLiteral("CURRENCY_CODE;CURRENCY_NAME"));
    lkpLocation->setListSource(&lk().cdsLocL, QStringLiteral("LOCKEY"), QStringLiteral("LOCDESC"));
    QList<DBLookupCombo *> lists{cxdblkpPriceType, cxdblkpSalesman, cxdblkpCurr, lkpLocation};
    if (cmbBranch) {
        cmbBranch->setListSource(&dmAccounts->fdqBranchL, QStringLiteral("BRANCH_CODE"),
                                 QStringLiteral("BRANCH_NAME"));
        lblBranch->setVisible(BranchEnabled);
        cmbBranch->setVisible(BranchEnabled);
        lists << cmbBranch;
    }
    for (DBLookupCombo *c : lists) c->reloadList();
    lblSalesman->setText(SalesmanCaption);
    iv().OpenInvAcMasL(QStringLiteral("H"));
    TI_BaseTransForm::FormShow();
    if (const qint32 loc = lastLocation(Document().locSection); loc > 0)
        LocKey1 = loc;
    lkpLocation->setKeyValue(LocKey1);
    dsEntryStateChange();
}

void TI_SalesDocForm::FormClose() {
    keepLocation(Document().locSection, LocKey1);
    lk().cdsChargesL.SetFiltered(false);
    TI_BaseTransForm::FormClose();
}

void TI_SalesDocForm::dsEntryStateChange() {
    TI_BaseTransForm::dsEntryStateChange();
    if (!lkpLocation)
        return;  // still being built
    const bool on = entering();
    lblLocation->setVisible(on);
    lkpLocation->setVisible(on);
    for (QPushButton *b : downloads_) b->setEnabled(on);
}

// ---- delivery order
// -------------------------------------------------------------------------------------------

TI_DeliveryOrderForm::TI_DeliveryOrderForm(QWidget *parent)
    : TI_SalesDocForm(docScreen(iv().famDo, 32, 20202032, QStringLiteral("Delivery Order"),
                                QStringLiteral("DO"), QStringLiteral("DO"), true),
                      parent) {
    addText(1, "cxdbtxtOurRef", "OURREF", QStringLiteral("Our Ref"));
    addText(1, "cxdbtxtYourRef", "YOURREF", QStringLiteral("Your Ref"));
    addText(1, "cxdbtxtLPONo", "LPONO", QStringLiteral("LPO No"));
    addBranch();
    addText(3, "edtPayTerms", "PAYTERMS", QStringLiteral("Pay Terms"));
    addText(3, "edtShippingMethod", "SHIPPINGMETHOD", QStringLiteral("Shipping Method"));
    addText(3, "edtShippingTerms", "SHIPPINGTERMS", QStringLiteral("Shipping Terms"));
    rgStatus = bound<DBRadioGroup>(cxgrpHD3, "rgStatus", &dsEntry, "STATUS", -1);
    rgStatus->setTitle(QStringLiteral("Status"));
    rgStatus->addItem(QStringLiteral("Open"), QStringLiteral("O"));
    rgStatus->addItem(QStringLiteral("Closed"), QStringLiteral("C"));
    group(this, 3)->addRow(rgStatus);
    cxDBTextEdit2->setDataField(QStringLiteral("AMOUNT"));
    cxDBTextEdit3->setDataField(QStringLiteral("netamount"));
    cxDBTextEdit6->setDataField(QStringLiteral("CHARGEAMOUNT"));
    cxDBTextEdit1->setDataField(QStringLiteral("totalamount"));
    addLineColumns(true, true, true);
    btnQuotation = addDownload("btnQuotation", QStringLiteral("Quotation"), [this] { DownloadQuotes(30); });
    btnSalesOrder =
        addDownload("btnSalesOrder", QStringLiteral("Sales Order"), [this] { DownloadQuotes(31); });
}

void TI_DeliveryOrderForm::NewDocument() {
    iv().NewDeliveryOrder(TranCode());
}

TIvSaveResult TI_DeliveryOrderForm::SaveDocument() {
    return iv().SaveDeliveryOrder(EditStart());
}

TIvSaveResult TI_DeliveryOrderForm::CancelDocument() {
    return iv().CancelDeliveryOrder(EditStart());
}

void TI_DeliveryOrderForm::FormShow() {
    TI_SalesDocForm::FormShow();
    const qint32 code = TranCode();
    lblVchNo->setText(JobCardFlag  ? QStringLiteral("Job#")
                      : code == 39 ? QStringLiteral("SO#")
                      : code == 34 ? QStringLiteral("SDO#")
                                   : QStringLiteral("DO#"));
}

void TI_DeliveryOrderForm::DownloadQuotes(quint32 source) {
    QuoteMode = source == 30 ? QStringLiteral("QUI") : QStringLiteral("SOI");
    ShowQuoteDownload(this, party(), source, quint32(TranCode()), true);
}

// ---- quotation and sales order
// -------------------------------------------------------------------------------

TI_QuoteForm::TI_QuoteForm(QWidget *parent)
    : TI_SalesDocForm(docScreen(iv().famQuote, 30, 20201030, QStringLiteral("Quotation"),
                                QStringLiteral("QUO"), QStringLiteral("Quote"), true),
                      parent) {
    addText(1, "cxdbtxtOurRef", "OURREF", QStringLiteral("Our Ref"));
    addText(1, "cxdbtxtYourRef", "YOURREF", QStringLiteral("Your Ref"));
    addBranch();
    auto *val = bound<DBDateEdit>(cxgrpHD3, "cxdbeValDate", &dsEntry, "VALDATE");
    lblValDate = label(cxgrpHD3, "lblValDate", QStringLiteral("Value Date"));
    group(this, 3)->addRow(lblValDate, val);
    auto *by = bound<DBTextEdit>(cxgrpHD3, "edtDeliveryBy", &dsEntry, "DELIVERYBY");
    lblDeliveryBy = label(cxgrpHD3, "lblDeliveryBy", QStringLiteral("Delivery Terms"));
    group(this, 3)->addRow(lblDeliveryBy, by);
    addText(3, "edtPayTerms", "PAYTERMS", QStringLiteral("Pay Terms"));
    cxDBTextEdit2->setDataField(QStringLiteral("AMOUNT"));
    cxDBTextEdit3->setDataField(QStringLiteral("netamount"));
    cxDBTextEdit6->setDataField(QStringLiteral("CHARGEAMOUNT"));
    cxDBTextEdit1->setDataField(QStringLiteral("totalamount"));
    addLineColumns(true, true, true);
    btnQuotation = addDownload("btnQuotation", QStringLiteral("Quotation"), [this] { DownloadQuotation(); });
}

void TI_QuoteForm::NewDocument() {
    iv().NewQuote(TranCode());
}

TIvSaveResult TI_QuoteForm::SaveDocument() {
    return iv().SaveQuote(EditStart());
}

TIvSaveResult TI_QuoteForm::CancelDocument() {
    return iv().CancelQuote(EditStart());
}

void TI_QuoteForm::FormShow() {
    // The quotation mode the dispatcher set tells quotation from sales order.
    const bool order = QuoteMode == QLatin1String("SOI");
    TIvDocScreen d = Document();
    d.tranCode = order ? 31 : 30;
    d.formNo = order ? 20201031 : 20201030;
    d.caption = order ? QStringLiteral("Sales Order") : QStringLiteral("Quotation");
    SetDocument(d);
    lblVchNo->setText(order ? QStringLiteral("SO#") : QStringLiteral("Quote#"));
    lblValDate->setText(order ? QStringLiteral("Delivery Date") : QStringLiteral("Value Date"));
    lblDeliveryBy->setText(order ? QStringLiteral("Delivery Place") : QStringLiteral("Delivery Terms"));
    btnQuotation->setVisible(order);
    TI_SalesDocForm::FormShow();
}

void TI_QuoteForm::FormClose() {
    TI_SalesDocForm::FormClose();
}

void TI_QuoteForm::DownloadQuotation() {
    QuoteMode = QStringLiteral("QUI");
    ShowQuoteDownload(this, party(), 30, quint32(TranCode()), false);
    QuoteMode = TranCode() == 31 ? QStringLiteral("SOI") : QStringLiteral("QUI");
}

// ---- sales return
// ---------------------------------------------------------------------------------------------

TI_SalesReturnForm::TI_SalesReturnForm(QWidget *parent)
    : TI_SalesDocForm(docScreen(iv().famSalRet, 11, 20207011, QStringLiteral("Sales Return"),
                                QStringLiteral("SR"), QStringLiteral("SR"), true),
                      parent) {
    auto *inv = bound<DBLookupCombo>(cxgrpHD1, "cxdblkpInvNo", &dsEntry, "INVKEY");
    inv->setListSource(&lk().cdsSInvL1, QStringLiteral("INVKEY"), QStringLiteral("INVNO"));
    group(this, 1)->addRow(QStringLiteral("Invoice No"), inv);
    addText(1, "cxdbtxtRefNo", "REFNO", QStringLiteral("Ref.No"));
    addBranch();
    cxDBTextEdit2->setDataField(QStringLiteral("AMOUNT"));
    cxDBTextEdit3->setDataField(QStringLiteral("netamount"));
    cxDBTextEdit6->setDataField(QStringLiteral("CHARGEAMOUNT"));
    cxDBTextEdit1->setDataField(QStringLiteral("totalamount"));
    addLineColumns(true, true, true);
    btnDownload = addDownload("cxbtnInvDwnld", QStringLiteral("Download"), [this] { DownloadInvoice(); });
}

void TI_SalesReturnForm::NewDocument() {
    iv().NewSalesReturn();
    if (auto *inv = findChild<DBLookupCombo *>(QStringLiteral("cxdblkpInvNo")))
        inv->reloadList();
}

TIvSaveResult TI_SalesReturnForm::SaveDocument() {
    return iv().SaveSalesReturn(EditStart());
}

TIvSaveResult TI_SalesReturnForm::CancelDocument() {
    return iv().CancelSalesReturn(EditStart());
}

void TI_SalesReturnForm::DownloadInvoice() {
    const Field &inv = Header().FieldByName(QStringLiteral("INVKEY"));
    if (inv.IsNull() || inv.AsInteger() <= 0)
        throw InitError(QStringLiteral("Select Invoice No. and continue."));
    ShowInvoiceDownloadForReturn(this, inv.AsInteger());
}

// ---- delivery return
// ------------------------------------------------------------------------------------------

TI_DOReturnForm::TI_DOReturnForm(QWidget *parent)
    : TI_SalesDocForm(docScreen(iv().famDORet, 33, 20202033, QStringLiteral("Delivery Return"), QString(),
                                QStringLiteral("DORet"), false),
                      parent) {
    addLineColumns(false, false, false);
    cxgrpTotal->setVisible(false);
    btnDeliveryOrder =
        addDownload("btnDeliveryOrder", QStringLiteral("Delivery Order"), [this] { DownloadDelivery(); });
}

void TI_DOReturnForm::NewDocument() {
    iv().NewDeliveryReturn();
}

TIvSaveResult TI_DOReturnForm::SaveDocument() {
    return iv().SaveDeliveryReturn(EditStart());
}

TIvSaveResult TI_DOReturnForm::CancelDocument() {
    return iv().CancelDeliveryReturn(EditStart());
}

void TI_DOReturnForm::DownloadDelivery() {
    DataSet &l = Family().lines();
    const qint32 doKey = l.Active() && !l.IsEmpty() ? l.FieldByName(QStringLiteral("DOKEY")).AsInteger() : 0;
    ShowDeliveryOrderDownload(this, party(), QStringLiteral("DOR"), doKey);
}
