/*
 * Runs the screen that moves stock from one location to another, with the common document
 * behaviour taken from the base transaction form. The constructor describes the document to that
 * base, lays out the two locations and the account, and gives the line grid a helper for product
 * codes and units. New, save and cancel are passed to the stock documents object, while the screen
 * adds the product and account searches. The edit button is switched off after inherited state
 * changes and undo, so those overrides must call the base first.
 */
#include "I_StockTransfer.h"

#include "I_LineEntry.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/QuickReminder.h"
#include "accounts/core/ui/SearchEx.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "inventory/core/IvStockDocs.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "shell/core/DataChain.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// One code serves the document, its user fields, the account choice and the reminder, so they stay
// in step.
constexpr qint32 kTransferCode = 40;

TI_DataModule &iv() {
    return *I_DataModule;
}

TIvStockDocs &stock() {
    return I_DataModule->StockDocs();
}

DBLookupCombo *locationBox(QWidget *parent, const char *name, DataSource *source, const char *field) {
    auto *b = new DBLookupCombo(parent);
    b->setObjectName(QLatin1String(name));
    b->setDataSource(source);
    b->setDataField(QLatin1String(field));
    // The header field is keyed by LOCKEY while the user sees LOCDESC. Both boxes list the same
    // dataset, which the constructor opens if needed.
    b->setListSource(&I_LkpDataModule->cdsLocL, QStringLiteral("LOCKEY"), QStringLiteral("LOCDESC"));
    return b;
}

}  // namespace

TI_StockTransferForm::TI_StockTransferForm(QWidget *parent) : TI_BaseTransForm(parent) {
    setObjectName(QStringLiteral("TI_StockTransferForm"));
    TIvDocScreen doc;
    doc.family = &stock().famTr;
    doc.tranCode = kTransferCode;
    doc.formNo = 20211040;
    doc.caption = QStringLiteral("Stock Transfer");
    doc.printKind = QStringLiteral("STF");
    doc.locSection = QStringLiteral("StockTransfer");
    SetDocument(doc);

    // Header: the two locations beside the number and date; the account, its name and the narration. No
    // price type, currency, discount or totals.
    if (!I_LkpDataModule->cdsLocL.Active())
        I_LkpDataModule->cdsLocL.Open();
    auto *locations = qobject_cast<QFormLayout *>(cxgrpHD1->layout());
    lblFromLoc = new QLabel(QStringLiteral("From Location"), cxgrpHD1);
    lblFromLoc->setObjectName(QStringLiteral("lblFromLoc"));
    lblToLoc = new QLabel(QStringLiteral("To Location"), cxgrpHD1);
    lblToLoc->setObjectName(QStringLiteral("lblToLoc"));
    cxdblkpFromLoc = locationBox(cxgrpHD1, "cxdblkpFromLoc", &dsEntry, "FLOCKEY");
    cxdblkpToLoc = locationBox(cxgrpHD1, "cxdblkpToLoc", &dsEntry, "TLOCKEY");
    locations->addRow(lblFromLoc, cxdblkpFromLoc);
    locations->addRow(lblToLoc, cxdblkpToLoc);
    lblAcName = new QLabel(cxgrpHD2);
    lblAcName->setObjectName(QStringLiteral("lblAcName"));
    auto *party = qobject_cast<QFormLayout *>(cxgrpHD2->layout());
    // Rows count from 0, so the name goes directly under the first row and the later ones move
    // down. The label is bound to no field; showAccountName fills it.
    party->insertRow(1, QString(), lblAcName);
    party->setRowVisible(cxdblkpPriceType, false);
    cxgrpHD3->hide();
    lblHint = ShowBarcodeAndHintOnly(*this);
    cxpgTrans->setTabVisible(cxpgTrans->indexOf(cxtbsOthers), false);

    // Lines: code, description, unit of the product's family, quantity.
    LineEntry = new TIvLineEntry(this, cxgrdProdEntry, [this] { ProductSearch(); });
    LineEntry->AddCodeColumn();
    cxgrdProdEntry->addColumn(QStringLiteral("PRODDESC"), QStringLiteral("Description")).readOnly = true;
    LineEntry->AddUnitColumn();
    cxgrdProdEntry->addColumn(QStringLiteral("QUANTITY"), QStringLiteral("Quantity"));
    cxgrdProdEntry->columnsChanged();

    connect(cxdbbtnAcCodeH, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { cxdbbtnAcCodeHPropertiesButtonClick(); }); });
    // Return opens the account list only while the box is blank; with a code typed, this handler
    // does nothing.
    connect(cxdbbtnAcCodeH, &QLineEdit::returnPressed, this, [this] {
        if (cxdbbtnAcCodeH->text().trimmed().isEmpty())
            RunHandler([this] { cxdbbtnAcCodeHPropertiesButtonClick(); });
    });
    // editingFinished comes on Return and also when the focus leaves. The editor still has the
    // focus only in the first case, so Return moves on to Add, while Tab or a click elsewhere
    // keeps its own target.
    connect(cxdbtxtNarr, &QLineEdit::editingFinished, this, [this] {
        if (cxbtnAdd->isEnabled() && cxdbtxtNarr->hasFocus())
            cxbtnAdd->setFocus();
    });
}

void TI_StockTransferForm::FormShow() {
    // The user fields of code 40 keep their captions and visibility, also on the hidden page.
    const TIvTranControl control = IvTranControl(kTransferCode);
    for (int i = 0; i < 5; ++i) {
        lblUFld[i]->setVisible(control.fieldVisible[i]);
        cxdbtxtUFld[i]->setVisible(control.fieldVisible[i]);
        // An empty caption leaves the label's present text.
        if (!control.fieldCaption[i].isEmpty())
            lblUFld[i]->setText(control.fieldCaption[i]);
    }
    TI_BaseTransForm::FormShow();
}

void TI_StockTransferForm::NewDocument() {
    stock().NewTransfer();
}

TIvSaveResult TI_StockTransferForm::SaveDocument() {
    const TIvSaveResult r = stock().SaveTransfer(EditStart());
    // The lines page comes to the front whatever the result of the save.
    cxpgTrans->setCurrentWidget(cxtbsProdEntry);
    return r;
}

TIvSaveResult TI_StockTransferForm::CancelDocument() {
    return stock().CancelTransfer(EditStart());
}

QString TI_StockTransferForm::FindSql() {
    return TIvStockDocs::TransferSearchSql(dmAccounts->AC_ActiveFinYrCode());
}

void TI_StockTransferForm::DocumentShown() {
    TI_BaseTransForm::DocumentShown();
    showAccountName();
}

void TI_StockTransferForm::showAccountName() {
    DataSet &h = Header();
    // A closed or empty header gives an empty code, and a blank code clears the label, so the name
    // from an earlier transfer does not stay on screen.
    const QString code =
        h.Active() && !h.IsEmpty() ? h.FieldByName(QStringLiteral("AC_CODE")).AsString() : QString();
    lblAcName->setText(code.trimmed().isEmpty() ? QString() : dmAccounts->GetAcName(code));
}

void TI_StockTransferForm::dsEntryStateChange() {
    TI_BaseTransForm::dsEntryStateChange();
    // A stored transfer is not edited: it is cancelled and entered again.
    btnEdit->setEnabled(false);
}

void TI_StockTransferForm::btnUndoClick() {
    TI_BaseTransForm::btnUndoClick();
    // Has to follow the inherited undo, which may enable the button again.
    btnEdit->setEnabled(false);
}

void TI_StockTransferForm::ProductPicked(qint32 prodKey) {
    DataSet &l = Family().lines();
    // Only a line being inserted takes the product; a stored line or one in edit keeps its own.
    if (l.Active() && l.State() == DataSetState::Insert)
        LineEntry->PutProduct(prodKey);
}

void TI_StockTransferForm::ProductSearch() {
    DataSet &h = Header();
    if (!h.Active() || !h.IsEditing())
        return;
    const qint32 from = h.FieldByName(QStringLiteral("FLOCKEY")).AsInteger();
    // Slot 0 holds the number of products chosen and their keys follow from slot 1: 3, 11, 12, 15
    // gives products 11, 12 and 15. With 50 slots at most 49 keys are taken, and the second test
    // in the loop keeps a larger count from reading past the end.
    QVector<int> keys(50, 0);
    if (!TSearchExForm::GetCodeFromQuery_Ex(iv().ProductSearchSQL(TProdSearch::TransferLine, from),
                                            QStringLiteral("PRODKEY"), AcctDataConnection(), keys,
                                            QStringLiteral("PRODKEY"), QStringLiteral("Stock Transfer"),
                                            QStringLiteral("Stock Transfer")))
        return;
    QList<qint32> chosen;
    for (int i = 1; i <= keys.value(0) && i < keys.size(); ++i) chosen << keys.at(i);
    iv().TakeChosenProducts(Family(), chosen, 0, 1);
}

void TI_StockTransferForm::cxdbbtnAcCodeHPropertiesButtonClick() {
    // The name is looked up again only after an account was picked; otherwise the label still
    // matches the header.
    if (PickHeaderAccount(Header(), kTransferCode, QStringLiteral("Stock Transfer")))
        showAccountName();
}

void TI_StockTransferForm::ShowReminder() {
    DataSet &h = Header();
    const qint32 number = ShownNumber();
    // A number of 0 or less means there is no numbered transfer to attach a reminder to, so the
    // header fields are not read. Number 12 gives the title STF# 12, with TRKEY passed beside it
    // to identify the transfer.
    if (!Reminder1->isEnabled() || number <= 0)
        return;
    ShowQuickReminder(QStringLiteral("STF# ") + QString::number(number), QString(), QStringLiteral("IV"),
                      h.FieldByName(QStringLiteral("TRDATE")).AsDateTime().date(), kTransferCode,
                      h.FieldByName(QStringLiteral("TRKEY")).AsInteger(), number);
}
