// The purchase side's download dialogs: the shared dialog on a purchase-side source of the lookup module,
// the copy through the data module.
#include "I_PurchaseDownloads.h"

#include "accounts/core/AcDataMdl.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalDialog.h"

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

// Dereferences the global pointer on each call, so the data module must exist before a dialog
// copies; lookups() has the same precondition for opening a source and building a dialog.
TI_DataModule &module() {
    return *I_DataModule;
}
TI_LkpDataModule &lookups() {
    return *I_LkpDataModule;
}
qint32 activeYear() {
    return dmAccounts->AC_ActiveFinYrCode();
}
constexpr auto readOnly = &TI_BaseDownloadForm::readOnly;
using SourceOpen = TI_BaseDownloadForm::SourceOpen;

// A purchase-side source's headers: number, date, the reference where it has one, supplier, narration and
// amount (in base-currency decimals where asked).
void purchaseHeaders(DataGrid *g, const char *number, const QString &numberCaption, const char *date,
                     bool reference, bool baseDecimals) {
    // readOnly returns the new column by reference, which lets the date and amount formats be set
    // in place. Columns appear in the order of these calls.
    readOnly(g, number, numberCaption);
    readOnly(g, date, QStringLiteral("Date")).displayFormat = QStringLiteral("dd/mm/yyyy");
    if (reference)
        readOnly(g, "REFNO", QStringLiteral("Ref#"));
    readOnly(g, "ACNAME", QStringLiteral("Supplier"));
    readOnly(g, "NARRATION", QStringLiteral("Narration"));
    GridColumn &amount = readOnly(g, "AMOUNT", QStringLiteral("Amount"));
    // When false, as for the purchase source, the amount keeps the format readOnly gave it.
    if (baseDecimals)
        amount.displayFormat = TransDecimalFormatText(dmAccounts->AC_BaseCurrencyDecimals());
    // Comes after the last column and format, so the grid is notified once with the full set.
    g->columnsChanged();
}

// priceFirst only swaps Price and Unit: orders and purchases pass true, goods received vouchers
// pass false.
void purchaseLines(DataGrid *g, bool priceFirst) {
    readOnly(g, "PRODCODE1", QStringLiteral("Code"));
    readOnly(g, "PRODDESC", QStringLiteral("Product Description"));
    if (priceFirst) {
        readOnly(g, "PRICE", QStringLiteral("Price"));
        readOnly(g, "UNITDESC", QStringLiteral("Unit"));
    } else {
        readOnly(g, "UNITDESC", QStringLiteral("Unit"));
        readOnly(g, "PRICE", QStringLiteral("Price"));
    }
    readOnly(g, "QUANTITY", QStringLiteral("Quantity"));
    readOnly(g, "BALQTY", QStringLiteral("Balance"));
    g->columnsChanged();
}
}  // namespace

// Binds the header grid to the order master and the line grid to its detail.
// ShowPurchaseOrderDownload opens the source before building the dialog.
TI_PODwnloadForm::TI_PODwnloadForm(QWidget *parent)
    : TI_BaseDownloadForm(QStringLiteral("PODwnloadForm"), parent) {
    TI_LkpDataModule &l = lookups();
    bind(l.POForPCHMas, l.POForPCHDet, nullptr, "PURCHASED", true);
    setWindowTitle(QStringLiteral("Download Purchase Order"));
    purchaseHeaders(cxgrdHeaderTrans, "PONO", QStringLiteral("PO#"), "PODATE", false, true);
    purchaseLines(cxgrdDetTrans, true);
}

// ToPurchase picks the destination and starts false, so a dialog whose caller leaves it unset
// copies into the goods received voucher.
void TI_PODwnloadForm::copy() {
    if (ToPurchase)
        module().InsertFromPOtoPCH();
    else
        module().InsertFromPOtoGRV();
}

void ShowPurchaseOrderDownload(QWidget *owner, const QString &account, const QString &target) {
    // Declared before the dialog, so it is destroyed after it and outlives the form bound to this
    // dataset.
    SourceOpen open(lookups().POForPCHMas);
    lookups().OpenPOSource(activeYear(), account.trimmed());
    TI_PODwnloadForm dlg(owner);
    // Must be set before the modal loop, since copy() reads it there. The match is exact: "PCH"
    // gives true, while "GRV", "pch" or an empty text gives false.
    dlg.ToPurchase = target == QLatin1String("PCH");
    ExecModal(dlg);
}

TI_GRVDwnloadForm::TI_GRVDwnloadForm(QWidget *parent)
    : TI_BaseDownloadForm(QStringLiteral("GRVDwnloadForm"), parent) {
    TI_LkpDataModule &l = lookups();
    bind(l.GRVforPCHMas, l.GRVforPCHDet, nullptr, "purchased", true);
    setWindowTitle(QStringLiteral("Download GRV"));
    // With the tab bar hidden the user can't switch pages by clicking a tab.
    cxPageControl1->tabBar()->hide();
    purchaseHeaders(cxgrdHeaderTrans, "GRVNO", QStringLiteral("GRV#"), "GRVDATE", true, true);
    purchaseLines(cxgrdDetTrans, false);
}

// The same flag as in the order dialog, but false here means the goods return.
void TI_GRVDwnloadForm::copy() {
    if (ToPurchase)
        module().InsertFromGRVtoPCH();
    else
        module().InsertFromGRVtoGRVRet();
}

void ShowGRVDownload(QWidget *owner, const QString &account, const QString &target, qint32 grvKey) {
    SourceOpen open(lookups().GRVforPCHMas);
    // The account is trimmed and the key passed on unchanged; narrowing to one voucher is left to
    // the lookup module.
    lookups().OpenGRVSource(activeYear(), account.trimmed(), grvKey);
    TI_GRVDwnloadForm dlg(owner);
    dlg.ToPurchase = target == QLatin1String("PCH");
    ExecModal(dlg);
}

TI_PchDwnloadForm::TI_PchDwnloadForm(QWidget *parent)
    : TI_BaseDownloadForm(QStringLiteral("PchDwnloadForm"), parent) {
    TI_LkpDataModule &l = lookups();
    bind(l.PchForPRMas, l.PchForPRDet, nullptr, "RETURNED", false);
    setWindowTitle(QStringLiteral("Download Purchase"));
    cxbtnCancel->setText(QStringLiteral("Cancel"));
    purchaseHeaders(cxgrdHeaderTrans, "PCHNO", QStringLiteral("Pch#"), "PCHDATE", false, false);
    purchaseLines(cxgrdDetTrans, true);
}

// A purchase has one destination, so this dialog needs no target flag.
void TI_PchDwnloadForm::copy() {
    module().InsertFromPCHtoPR();
}

void ShowPurchaseDownload(QWidget *owner, qint32 pchKey) {
    SourceOpen open(lookups().PchForPRMas);
    // Takes no account, only the active year and the purchase key.
    lookups().OpenPurchaseSource(activeYear(), pchKey);
    TI_PchDwnloadForm dlg(owner);
    ExecModal(dlg);
}
