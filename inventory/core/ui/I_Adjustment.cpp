/*
 * Sets up the entry screen for stock adjustments on top of TI_BaseTransForm. The constructor
 * describes the document to the base, reshapes the inherited header and defines the line grid, so
 * the shared data modules must exist before the form is created. New, save and the check for
 * generated adjustments go to the stock document object, while the line handlers work on the
 * dataset from Family().lines(). A product reaches a line through LineEntry, which calls back into
 * ProductSearch, and a location through the location lookup or the grid's key handler, which leads
 * to LocationSearch.
 */
#include "I_Adjustment.h"

#include "I_LineEntry.h"
#include "I_SearchForm.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/QuickReminder.h"
#include "accounts/core/ui/SearchEx.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "inventory/core/IvStockDocs.h"
#include "inventory/core/ui/InventoryScreens.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "shell/core/DataChain.h"
#include "shell/core/Errors.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace {

// The document setup, the account pick and the reminder pass this same code, so it must change in
// one place for them to stay in step.
constexpr qint32 kAdjustmentCode = 41;

TI_DataModule &iv() {
    return *I_DataModule;
}

TIvStockDocs &stock() {
    return I_DataModule->StockDocs();
}

}  // namespace

TI_AdjustmentForm::TI_AdjustmentForm(QWidget *parent) : TI_BaseTransForm(parent) {
    setObjectName(QStringLiteral("TI_AdjustmentForm"));
    TIvDocScreen doc;
    // Handed over by address, so the base works on the stock object's own adjustment datasets and
    // not on a copy of them.
    doc.family = &stock().famAdj;
    doc.tranCode = kAdjustmentCode;
    doc.formNo = 20212041;
    doc.caption = QStringLiteral("Stock Adjustment");
    doc.printKind = QStringLiteral("ADJ");
    doc.locSection = QStringLiteral("Adjustment");
    SetDocument(doc);

    // Header: the adjustment account with its name, the narration and "Verified"; no price type or currency.
    lblCustomer->setText(QStringLiteral("Stock Adjustment A/c"));
    // Needs the base to have given this group a form layout, because the price type row is hidden
    // and the account name row inserted through it.
    auto *party = qobject_cast<QFormLayout *>(cxgrpHD2->layout());
    party->setRowVisible(cxdblkpPriceType, false);
    DataSet &accounts = dmAccounts->cdsAcmasterL;
    if (!accounts.Active())
        accounts.Open();
    cxdblkpAcName = new DBLookupCombo(cxgrpHD2);
    cxdblkpAcName->setObjectName(QStringLiteral("cxdblkpAcName"));
    cxdblkpAcName->setDataSource(&dsEntry);
    cxdblkpAcName->setDataField(QStringLiteral("AC_CODE"));
    cxdblkpAcName->setListSource(&accounts, QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME"));
    // Row positions count from zero, so 1 makes the name the second row; the empty label leaves it
    // reading as part of the account row above.
    party->insertRow(1, QString(), cxdblkpAcName);
    cxdbchkVerified = new DBCheckBox(QStringLiteral("Verified"), cxgrpHD1);
    cxdbchkVerified->setObjectName(QStringLiteral("cxdbchkVerified"));
    cxdbchkVerified->setDataSource(&dsEntry);
    cxdbchkVerified->setDataField(QStringLiteral("VERIFIED"));
    cxdbchkVerified->setValues(QStringLiteral("Y"), QStringLiteral("N"));
    qobject_cast<QFormLayout *>(cxgrpHD1->layout())->addRow(QString(), cxdbchkVerified);
    cxgrpHD3->hide();
    lblHint = ShowBarcodeAndHintOnly(*this);
    // An adjustment is corrected by another one, not cancelled.
    btnDelete->hide();

    // Lines: code, description, location, unit, the signed difference, its cost and net value.
    LineEntry = new TIvLineEntry(this, cxgrdProdEntry, [this] { ProductSearch(); });
    LineEntry->AddCodeColumn();
    // The reference returned for a column is used up before the next column is added, so nothing
    // relies on it staying valid while the grid's column list grows. Keep that order when adding
    // settings.
    GridColumn &desc = cxgrdProdEntry->addColumn(QStringLiteral("PRODKEY"), QStringLiteral("Description"));
    desc.editor = ColumnEditor::Lookup;
    desc.readOnly = true;
    desc.lookupList = &I_LkpDataModule->cdsProductL;
    desc.lookupKeyField = QStringLiteral("PRODKEY");
    desc.lookupListFields = QStringLiteral("PRODDESC");
    GridColumn &loc = cxgrdProdEntry->addColumn(QStringLiteral("LOCKEY"), QStringLiteral("Location"));
    loc.editor = ColumnEditor::Lookup;
    loc.lookupList = &I_LkpDataModule->cdsLocL;
    loc.lookupKeyField = QStringLiteral("LOCKEY");
    loc.lookupListFields = QStringLiteral("LOCDESC");
    loc.hint = QStringLiteral("Any key on a line without a location lists the product's locations");
    LineEntry->AddUnitColumn();
    cxgrdProdEntry->addColumn(QStringLiteral("QUANTITY"), QStringLiteral("Diff.in Qty"));
    cxgrdProdEntry->addColumn(QStringLiteral("COST"), QStringLiteral("Cost")).readOnly = true;
    GridColumn &net = cxgrdProdEntry->addColumn(QStringLiteral("acprice"), QStringLiteral("Net Value"));
    net.readOnly = true;
    net.footerSummary = SummaryKind::Sum;
    // Tints the rows whose status is "C" and leaves the text colour unset. The test reads the
    // value of the row being drawn, not the dataset's current record.
    cxgrdProdEntry->addRowStyle({[](const GridRow &row) {
                                     return row.value(QStringLiteral("status")).toString() ==
                                            QLatin1String("C");
                                 },
                                 QColor(255, 235, 200), QColor(), false});
    cxgrdProdEntry->columnsChanged();
    for (DataSet *list : {&I_LkpDataModule->cdsProductL, &I_LkpDataModule->cdsLocL})
        if (!list->Active())
            list->Open();
    // Takes over a key press only in the location column of a line that is already being edited
    // and has no location yet; otherwise false leaves the key to the grid. The column pointer is
    // tested first because an invalid index gives a null one, and the dataset must be open before
    // its field is read. The key counts as handled even when the user picks nothing.
    cxgrdProdEntry->onKeyDown = [this](QKeyEvent *) {
        DataSet &l = Family().lines();
        const QModelIndex at = cxgrdProdEntry->view()->currentIndex();
        const GridColumn *c = at.isValid() ? cxgrdProdEntry->model()->columnAt(at.column()) : nullptr;
        if (!c || c->fieldName != QLatin1String("LOCKEY") || !l.Active() || !l.IsEditing() ||
            !l.FieldByName(QStringLiteral("LOCKEY")).IsNull())
            return false;
        RunHandler([this] { LocationSearch(); });
        return true;
    };

    connect(cxdbbtnAcCodeH, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { cxdbbtnAcCodeHPropertiesButtonClick(); }); });
    // Enter in an empty account field opens the account search, and blanks alone count as empty.
    // With text in the field this handler does nothing.
    connect(cxdbbtnAcCodeH, &QLineEdit::returnPressed, this, [this] {
        if (cxdbbtnAcCodeH->text().trimmed().isEmpty())
            RunHandler([this] { cxdbbtnAcCodeHPropertiesButtonClick(); });
    });
}

void TI_AdjustmentForm::FormCreate() {
    TI_BaseTransForm::FormCreate();
    // The base's setup runs first; afterwards the page is hidden by its looked-up position, which
    // keeps it in the tab widget so inherited code can still refer to it.
    cxpgTrans->setTabVisible(cxpgTrans->indexOf(cxtbsOthers), false);
}

void TI_AdjustmentForm::NewDocument() {
    stock().NewAdjustment();
}

TIvSaveResult TI_AdjustmentForm::SaveDocument() {
    // The log's previous values are the stored header's: its total is TOTALVALUE.
    return stock().SaveAdjustment();
}

TIvSaveResult TI_AdjustmentForm::CancelDocument() {
    // Answers a cancel request with Stopped and touches no data, so even a call that does not come
    // from the hidden button changes nothing.
    TIvSaveResult r;
    r.outcome = TIvSaveResult::Outcome::Stopped;
    return r;
}

QString TI_AdjustmentForm::FindSql() {
    return TIvStockDocs::AdjustmentSearchSql(dmAccounts->AC_ActiveFinYrCode());
}

void TI_AdjustmentForm::btnNewClick() {
    TI_BaseTransForm::btnNewClick();
    cxdbeVchDate->setFocus();
}

void TI_AdjustmentForm::btnEditClick() {
    // Tested before the base is called, so a generated adjustment is refused while it is still in
    // browse state.
    if (stock().GeneratedAdjustment())
        throw InitError(QStringLiteral(
            "Cannot edit this transaction! \n\rthis is automatically created thru assembly module"));
    TI_BaseTransForm::btnEditClick();
}

void TI_AdjustmentForm::ProductSearch() {
    LineEntry->SearchProduct(iv().ProductSearchSQL(TProdSearch::AdjustmentLine),
                             QStringLiteral("Adjustment"));
}

void TI_AdjustmentForm::LocationSearch() {
    DataSet &l = Family().lines();
    const qint32 prod = l.FieldByName(QStringLiteral("PRODKEY")).AsInteger();
    DataSet &products = I_LkpDataModule->cdsProdTransL;
    if (!products.Active())
        products.Open();
    // The locations listed belong to the line's product, so the product list is moved to that
    // product first. A line without a product, or with one the list does not hold, ends here
    // without a search window.
    if (prod <= 0 || !products.Locate(QStringLiteral("PRODKEY"), prod))
        return;
    const qint32 loc = ShowInvSearchKey(I_LkpDataModule->cdsProdLocTransL, QStringLiteral("LOCKEY"), this);
    if (loc <= 0)
        return;
    // Stored before the field is written, so code that reacts to the change of LOCKEY already
    // finds the new key in the shared state.
    iv().Shared().LocKey = loc;
    if (!l.IsEditing())
        l.Edit();
    l.FieldByName(QStringLiteral("LOCKEY")).SetAsInteger(loc);
}

void TI_AdjustmentForm::cxdbbtnAcCodeHPropertiesButtonClick() {
    PickHeaderAccount(Header(), kAdjustmentCode, QStringLiteral("Adjustment"));
}

void TI_AdjustmentForm::ShowProductTransactions() {
    if (!ProductTransaction1->isEnabled() || !InventoryScreenServices.ShowProductTransactions)
        return;
    // Reached only when the menu action is enabled and the screen service has been supplied; an
    // unset service makes the command do nothing.
    DataSet &l = Family().lines();
    if (!l.Active() || l.IsEmpty())
        return;
    const qint32 prod = l.FieldByName(QStringLiteral("PRODKEY")).AsInteger();
    if (prod > 0)
        InventoryScreenServices.ShowProductTransactions(
            prod, cxgrdProdEntry->cellText(l.RecNo(), QStringLiteral("PRODKEY")));
}

void TI_AdjustmentForm::ShowReminder() {
    DataSet &h = Header();
    const qint32 number = ShownNumber();
    if (!Reminder1->isEnabled() || number <= 0)
        return;
    // The text carries the number the user sees, while the record is identified by ADJKEY:
    // adjustment number 15 gives "ADJ# 15" whatever its key is. The header fields are read only
    // here, after the check for a positive number.
    ShowQuickReminder(QStringLiteral("ADJ# ") + QString::number(number), QString(), QStringLiteral("IV"),
                      h.FieldByName(QStringLiteral("ADJDATE")).AsDateTime().date(), kAdjustmentCode,
                      h.FieldByName(QStringLiteral("ADJKEY")).AsInteger(), number);
}
