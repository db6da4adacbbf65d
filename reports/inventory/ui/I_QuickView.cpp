/*
 * Browses products, customers and suppliers on three top pages whose inner pages lead from a list
 * to the documents of its current row, and opens the entry screen of a document that is
 * double-clicked. Grids are bound to the datasets in data, and the current row of cdsProdHV or
 * cdsPartyHV decides what the panels and transaction pages load. Page changes drive the loading:
 * cxPgMainPageChanging swaps the datasets of the top page, then subPageChanged loads or closes the
 * transactions. Both party pages share cdsPartyHV and cdsPartyTrans, so they hold customers or
 * suppliers, not both. FormShow comes first, as it sets the rights, showCost and the first list.
 */
#include "reports/inventory/ui/I_QuickView.h"

#include "accounts/core/AcDataMdl.h"
#include "inventory/core/I_InvDataModule.h"
#include "platform/report/ReportRenderer.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "reports/finance/FinScreenUtils.h"
#include "shell/Main.h"
#include "shell/TarvenMenus.h"
#include "shell/UMPassword.h"
#include "shell/WinUtils.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/NumberFormats.h"
#include "shell/dxPrintPreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// FormClose saves the product list's layout under this section and FormShow restores it from
// there, so a new name would leave layouts already saved unread.
constexpr const char *kSection = "ProductList";

// Adds a tab with a read-only grid and names the grid after the page, so "tsProdList" gives
// "tsProdListGrid". The page's layout must stay a QVBoxLayout: expandButton and buildProductsPage
// cast it to that type to insert controls above the grid. pageOut is for the callers that need the
// page for this.
DataGrid *gridPage(QTabWidget *pages, const char *name, const QString &caption, DataSource *source,
                   QWidget **pageOut = nullptr) {
    auto *page = new QWidget(pages);
    page->setObjectName(QLatin1String(name));
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(2, 2, 2, 2);
    auto *grid = new DataGrid(page);
    grid->setObjectName(QLatin1String(name) + QStringLiteral("Grid"));
    grid->setEditable(false);
    grid->setDataSource(source);
    l->addWidget(grid);
    pages->addTab(page, caption);
    if (pageOut)
        *pageOut = page;
    return grid;
}

// Takes only a page made by gridPage, because the cast of its layout is unchecked. The caption is
// also the state that ExpandClick reads, so the text here and the one compared there must stay the
// same.
QPushButton *expandButton(QWidget *page, const char *name) {
    auto *b = new QPushButton(QStringLiteral("Expand"), page);
    b->setObjectName(QLatin1String(name));
    static_cast<QVBoxLayout *>(page->layout())->insertWidget(0, b, 0, Qt::AlignLeft);
    return b;
}

// The captions of the lists' columns (the product codes take their captions from the settings).
const QHash<QString, QString> &columnCaptions() {
    // Built on the first call and shared from then on. A field without an entry here gets an empty
    // caption in showColumns, unless the list passes one of its own.
    static const QHash<QString, QString> captions = {{"PRODCODE1", "Product Code"},
                                                     {"PRODDESC", "Description"},
                                                     {"STOCK", "Stock"},
                                                     {"LOWERUNIT", "Unit"},
                                                     {"CATDESC", "Category"},
                                                     {"MANUFDESC", "Manufacturer"},
                                                     {"PACKING", "Packing"},
                                                     {"BRAND", "Brand"},
                                                     {"WPRICE", "W. Price"},
                                                     {"RPRICE", "R. Price"},
                                                     {"DPRICE", "D. Price"},
                                                     {"ISACTIVE", "Active"},
                                                     {"MINLEVEL", "Min Level"},
                                                     {"MAXLEVEL", "Max Level"},
                                                     {"REORDLEVEL", "Re-order Level"},
                                                     {"COST", "Cost"},
                                                     {"OPCOST", "Opening Cost"},
                                                     {"TAX_CODE", "Tax Code"},
                                                     {"PUNIT", "Default Unit"},
                                                     {"ITEMTYPE", "Item Type"},
                                                     {"PRODREMARKS", "Remarks"},
                                                     {"RESERVED_QTY", "Reserved"},
                                                     {"ONORDER_QTY", "On Order"},
                                                     {"UNITDESC", "Unit"},
                                                     {"LMFACTOR", "Factor"},
                                                     {"LOCDESC", "Location"},
                                                     {"LPKGSTOCK", "Stock"},
                                                     {"LPKGOSTOCK", "Opening Stock"},
                                                     {"PTYPEDESC", "Type"},
                                                     {"PRICE", "Price"},
                                                     {"VCHDATE", "Date"},
                                                     {"TYPE", "Type"},
                                                     {"VCHNO", "Number"},
                                                     {"AC_NAME", "Name"},
                                                     {"QUANTITY", "Quantity"},
                                                     {"CURRENCY_CODE", "Currency"},
                                                     {"AMOUNT", "Amount"},
                                                     {"DISCOUNT", "Discount"},
                                                     {"NETAMOUNT", "Net Amount"},
                                                     {"NARRATION", "Narration"},
                                                     {"AC_CODE", "Code"},
                                                     {"CONTACT_PERSON", "Contact"},
                                                     {"TAGS", "Tags"},
                                                     {"ADDRESS1", "Address 1"},
                                                     {"ADDRESS2", "Address 2"},
                                                     {"ADDRESS3", "Address 3"},
                                                     {"TELEPHONE1", "Telephone 1"},
                                                     {"TELEPHONE2", "Telephone 2"},
                                                     {"FACSIMILE", "Fax"},
                                                     {"EMAIL", "E-mail"},
                                                     {"REGNO1", "Reg. No 1"},
                                                     {"REGNO2", "Reg. No 2"},
                                                     {"CLIMIT", "Credit Limit"},
                                                     {"UFLD1", "User Field 1"}};
    return captions;
}

// Quantities show the inventory settings' decimals.
const QStringList kQuantityColumns = {"STOCK",    "LPKGSTOCK",  "LPKGOSTOCK",   "QUANTITY",   "MINLEVEL",
                                      "MAXLEVEL", "REORDLEVEL", "RESERVED_QTY", "ONORDER_QTY"};

// Reads the setting at each call, so a changed number of decimals shows the next time the columns
// or the panel are filled. Without the inventory module it falls back to no decimals.
QString quantityFormat() {
    return GetDecimalFormat(I_DataModule ? I_DataModule->Shared().SettingInt("QTYDECIMALS") : 0);
}

// The columns of a list with their captions, the money ones in the bracket format of the base currency;
// captions gives a list's own captions over the common ones.
void showColumns(DataGrid *grid, const QStringList &shown, const QStringList &money, const QString &format,
                 const QHash<QString, QString> &captions = {}) {
    // The columns are made anew from the dataset's fields, so callers load the dataset first, and
    // set lookups, footers and summaries only after this call.
    grid->clearColumns();
    grid->createColumnsFromFields();
    const QString quantity = quantityFormat();
    for (int i = 0; i < grid->columnCount(); ++i) {
        GridColumn &c = grid->column(i);
        // An empty list of shown fields means that all are visible. Fields left out keep their
        // column, only hidden.
        c.visible = shown.isEmpty() || shown.contains(c.fieldName);
        // The list's own caption wins over the common one; AC_NAME, for example, is "Name" in
        // general but "Party" among the product transactions.
        c.caption = captions.value(c.fieldName, columnCaptions().value(c.fieldName));
        // Money is tested first, so a field named in both lists would get the money format.
        if (money.contains(c.fieldName))
            c.displayFormat = format;
        else if (kQuantityColumns.contains(c.fieldName))
            c.displayFormat = quantity;
    }
    grid->columnsChanged();
    // Goes through the fields from last to first, because each move puts its column before those
    // already moved. For A, B, C it moves C, then B, then A, which leaves A, B, C at the front in
    // the order the caller wrote.
    for (auto it = shown.crbegin(); it != shown.crend(); ++it) grid->moveColumnToFront(*it);
}

// Used for customers and suppliers alike, and the order here is the order on screen. TAGS needs
// the lookup that cxPgMainPageChanging gives its column to show descriptions in place of ids.
const QStringList kPartyColumns = {"AC_CODE",  "AC_NAME",  "CONTACT_PERSON", "TAGS",       "ADDRESS1",
                                   "ADDRESS2", "ADDRESS3", "TELEPHONE1",     "TELEPHONE2", "FACSIMILE",
                                   "EMAIL",    "REGNO1",   "REGNO2"};

}  // namespace

TI_QuickViewForm::TI_QuickViewForm(QWidget *parent) : TScreenBase(parent) {
    setObjectName(QStringLiteral("TI_QuickViewForm"));
    setWindowTitle(QStringLiteral("Quick View"));
    auto *layout = new QVBoxLayout(this);
    cxPgMain = new QTabWidget(this);
    cxPgMain->setObjectName(QStringLiteral("cxPgMain"));
    layout->addWidget(cxPgMain, 1);

    // The order of these two calls fixes the page indexes used throughout: 0 products, 1
    // customers, 2 suppliers. A page put in between would shift the tests in currentSub,
    // VisibleGrid, Refresh and the printing.
    buildProductsPage();
    buildPartyPages();
    buildButtons(layout);
    // Comes last, since it connects widgets the build methods create. It also keeps the handlers
    // quiet during building, when a tab widget already reports a page change as its first tab is
    // added.
    connectActions();
}

// Products: the list and the transactions beside the detail panel.
void TI_QuickViewForm::buildProductsPage() {
    auto *prodPage = new QWidget(cxPgMain);
    prodPage->setObjectName(QStringLiteral("tsProducts"));
    auto *prodLayout = new QHBoxLayout(prodPage);
    cxPgProd = new QTabWidget(prodPage);
    cxPgProd->setObjectName(QStringLiteral("cxPgProd"));
    QWidget *listPage = nullptr, *transPage = nullptr;
    // The list is inner page 0 and the transactions are page 1; the double click, the serial
    // number search, subPageChanged and VisibleGrid count on these numbers.
    cxgrdProdList =
        gridPage(cxPgProd, "tsProdList", QStringLiteral("Product List"), &data.ProdHV.ds, &listPage);
    cxgrdProdList->setFindPanelVisible(true);
    auto *listTools = new QHBoxLayout;
    cxCBShowInActive = new QCheckBox(QStringLiteral("Show Inactive Products"), listPage);
    cxCBShowInActive->setObjectName(QStringLiteral("cxCBShowInActive"));
    edtBarCode = new QLineEdit(listPage);
    edtBarCode->setObjectName(QStringLiteral("edtBarCode"));
    edtBarCode->setPlaceholderText(QStringLiteral("Barcode"));
    cxBtnEditSerialNo = new QLineEdit(listPage);
    cxBtnEditSerialNo->setObjectName(QStringLiteral("cxBtnEditSerialNo"));
    cxBtnEditSerialNo->setPlaceholderText(QStringLiteral("Serial No"));
    listTools->addWidget(cxCBShowInActive);
    listTools->addWidget(new QLabel(QStringLiteral("Barcode"), listPage));
    listTools->addWidget(edtBarCode);
    listTools->addWidget(new QLabel(QStringLiteral("Serial No"), listPage));
    listTools->addWidget(cxBtnEditSerialNo);
    listTools->addStretch();
    // Inserted at position 0 so that the tools stand above the grid, which gridPage has already
    // placed in this layout.
    static_cast<QVBoxLayout *>(listPage->layout())->insertLayout(0, listTools);
    cxdbgProdTrans = gridPage(cxPgProd, "tsProdTrans", QStringLiteral("Product Transactions"),
                              &data.ProdtransHV.ds, &transPage);
    cxdbgProdTrans->setFindPanelVisible(true);
    cxBtnExpandProd = expandButton(transPage, "cxBtnExpandProd");
    prodLayout->addWidget(cxPgProd, 3);

    prodLayout->addWidget(buildProductDetail(prodPage), 1);
    cxPgMain->addTab(prodPage, QStringLiteral("Products"));
}

// The detail panel of the current product: its codes, prices, levels, cost, the quantities on order,
// its units, locations and prices, its code for the camera.
QGroupBox *TI_QuickViewForm::buildProductDetail(QWidget *prodPage) {
    // Only builds empty widgets. FormShow sets the code captions and what may be seen,
    // loadProducts sets the columns of the small grids, and dsProdHVDataChange fills in the values
    // for each product.
    auto *panel = new QGroupBox(prodPage);
    panel->setObjectName(QStringLiteral("pnlDetail"));
    auto *pl = new QVBoxLayout(panel);
    lblDesc = new QLabel(panel);
    lblDesc->setObjectName(QStringLiteral("lblDesc"));
    lblDesc->setWordWrap(true);
    QFont bold = lblDesc->font();
    bold.setBold(true);
    lblDesc->setFont(bold);
    pl->addWidget(lblDesc);
    auto *codes = new QGridLayout;
    // The arrays count from 0 while the object names, the PRODCODE fields and the PCODE captions
    // count from 1, so index 0 is lblCode1, PRODCODE1 and PCODE1CAPTION.
    for (int i = 0; i < 5; ++i) {
        lblCodeCaption[i] = new QLabel(panel);
        lblCodeCaption[i]->setObjectName(QStringLiteral("lblCodeCaption%1").arg(i + 1));
        lblCode[i] = new QLabel(panel);
        lblCode[i]->setObjectName(QStringLiteral("lblCode%1").arg(i + 1));
        lblCode[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        codes->addWidget(lblCodeCaption[i], i, 0);
        codes->addWidget(lblCode[i], i, 1);
    }
    pl->addLayout(codes);
    lblPrices = new QLabel(panel);
    lblPrices->setObjectName(QStringLiteral("lblPrices"));
    lblLevels = new QLabel(panel);
    lblLevels->setObjectName(QStringLiteral("lblLevels"));
    pl->addWidget(lblPrices);
    pl->addWidget(lblLevels);
    auto *costRow = new QHBoxLayout;
    // A flat button that looks like a label and shows or hides the amount beside it. FormShow
    // hides both for a user who may not view costs.
    cxLblCost = new QPushButton(QStringLiteral("Cost"), panel);
    cxLblCost->setObjectName(QStringLiteral("cxLblCost"));
    cxLblCost->setFlat(true);
    lblCost = new QLabel(panel);
    lblCost->setObjectName(QStringLiteral("lblCost"));
    costRow->addWidget(cxLblCost);
    costRow->addWidget(lblCost, 1);
    pl->addLayout(costRow);
    auto *pending = new QHBoxLayout;
    // The pending quantities sit behind buttons, so they are asked for only on a click and not at
    // every move through the product list.
    cxLabel5 = new QPushButton(QStringLiteral("PO Qty"), panel);
    cxLabel5->setObjectName(QStringLiteral("cxLabel5"));
    lblPoQty = new QLabel(panel);
    lblPoQty->setObjectName(QStringLiteral("lblPoQty"));
    cxLabel15 = new QPushButton(QStringLiteral("SO Qty"), panel);
    cxLabel15->setObjectName(QStringLiteral("cxLabel15"));
    lblSoQty = new QLabel(panel);
    lblSoQty->setObjectName(QStringLiteral("lblSoQty"));
    // The casts give all items one type. A braced list that mixes QPushButton and QLabel pointers
    // has no common type to deduce, and the loop would not compile.
    for (QWidget *w : {static_cast<QWidget *>(cxLabel5), static_cast<QWidget *>(lblPoQty),
                       static_cast<QWidget *>(cxLabel15), static_cast<QWidget *>(lblSoQty)})
        pending->addWidget(w);
    pl->addLayout(pending);
    auto *details = new QTabWidget(panel);
    details->setObjectName(QStringLiteral("cxPgDetail"));
    grdUnits = gridPage(details, "tsUnits", QStringLiteral("Units"), &data.ProdUnitHV.ds);
    grdLocations = gridPage(details, "tsLocations", QStringLiteral("Locations"), &data.ProdLocHV.ds);
    grdPrices = gridPage(details, "tsPrices", QStringLiteral("Prices"), &data.ProdPriceHV.ds);
    pl->addWidget(details, 1);
    lblQrCode = new QLabel(panel);
    lblQrCode->setObjectName(QStringLiteral("lblQrCode"));
    lblQrCode->setFrameShape(QFrame::Box);
    // Lets the user select and copy the text that stands here when no symbol can be drawn.
    lblQrCode->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pl->addWidget(lblQrCode);
    return panel;
}

// Customers and suppliers: the list, the details of the current party, its documents.
void TI_QuickViewForm::buildPartyPages() {
    // Customers and suppliers: the list, the details of the current party, its documents.
    const auto partyPages = [this](const char *name, const QString &who, DataGrid *&list, QFormLayout *&form,
                                   DataGrid *&trans, QPushButton *&expand, const char *expandName) {
        // Fills the members passed by reference, so one body builds both party pages. The inner
        // pages come in the order list 0, details 1, transactions 2, which subPageChanged and the
        // double clicks depend on.
        auto *pages = new QTabWidget(cxPgMain);
        pages->setObjectName(QLatin1String(name));
        // Customer and supplier lists are bound to the same source. What they show depends on the
        // last LoadParties call, made when a party page is entered.
        list = gridPage(pages, name == QLatin1String("cxPgCust") ? "tsCustList" : "tsSuppList",
                        who + QStringLiteral(" List"), &data.PartyHV.ds);
        list->setFindPanelVisible(true);
        auto *detailPage = new QWidget(pages);
        detailPage->setObjectName(QLatin1String(name) + QStringLiteral("Details"));
        // Stays without rows until fillPartyDetails runs on entering the page.
        form = new QFormLayout(detailPage);
        pages->addTab(detailPage, who + QStringLiteral(" Details"));
        QWidget *transPage = nullptr;
        trans = gridPage(pages, name == QLatin1String("cxPgCust") ? "tsCustTrans" : "tsSuppTrans",
                         who + QStringLiteral(" Transactions"), &data.PartyTrans.ds, &transPage);
        // Sets the caller's member, as connectActions needs the button later.
        expand = expandButton(transPage, expandName);
        cxPgMain->addTab(pages, who + QStringLiteral("s"));
        return pages;
    };
    cxPgCust = partyPages("cxPgCust", QStringLiteral("Customer"), CustomerView, custDetails, cxGrdCustTrans,
                          cxBtnExpandCust, "cxBtnExpandCust");
    cxPgSupp = partyPages("cxPgSupp", QStringLiteral("Supplier"), SupplierView, suppDetails, cxGrdSuppTrans,
                          cxBtnExpandSupp, "cxBtnExpandSupp");
}

// The buttons under the pages.
void TI_QuickViewForm::buildButtons(QVBoxLayout *layout) {
    auto *buttons = new QHBoxLayout;
    // Each call adds its button to the right of the last one, so the order of the calls is the
    // order on screen. The stretch keeps navigation at the left and the rest at the right.
    const auto button = [this, buttons](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    cxBtnBack = button("cxBtnBack", QStringLiteral("< Back"));
    cxBtnForward = button("cxBtnForward", QStringLiteral("Forward >"));
    buttons->addStretch();
    cxBtnPrint = button("cxBtnPrint", QStringLiteral("Print"));
    btnExport = button("btnExport", QStringLiteral("Export"));
    btnClose = button("btnClose", QStringLiteral("Close"));
    layout->addLayout(buttons);
}

// The pages, the double clicks, the expand buttons, the product list's tools and the buttons.
void TI_QuickViewForm::connectActions() {
    // The signal comes after the page has changed, so the handler gets the index of the page
    // entered.
    connect(cxPgMain, &QTabWidget::currentChanged, this,
            [this](int i) { RunHandler([this, i] { cxPgMainPageChanging(i); }); });
    // The pointer is captured by value, because the loop variable is gone by the time the signal
    // arrives. The signal also follows a setCurrentIndex made in code, which is how the buttons,
    // double clicks and searches get their data loaded.
    for (QTabWidget *pages : {cxPgProd, cxPgCust, cxPgSupp})
        connect(pages, &QTabWidget::currentChanged, this,
                [this, pages](int i) { RunHandler([this, pages, i] { subPageChanged(pages, i); }); });
    // A double click on a list only turns the page, and subPageChanged then loads the documents of
    // the current row. Products go to page 1, parties to page 2, as their details page lies
    // between.
    connect(cxgrdProdList, &DataGrid::rowDoubleClicked, this, [this](int) { cxPgProd->setCurrentIndex(1); });
    connect(CustomerView, &DataGrid::rowDoubleClicked, this, [this](int) { cxPgCust->setCurrentIndex(2); });
    connect(SupplierView, &DataGrid::rowDoubleClicked, this, [this](int) { cxPgSupp->setCurrentIndex(2); });
    connect(cxdbgProdTrans, &DataGrid::rowDoubleClicked, this,
            [this](int) { RunHandler([this] { ProductTransactionDblClick(); }); });
    connect(cxGrdCustTrans, &DataGrid::rowDoubleClicked, this,
            [this](int) { RunHandler([this] { PartyTransactionDblClick(cxGrdCustTrans); }); });
    connect(cxGrdSuppTrans, &DataGrid::rowDoubleClicked, this,
            [this](int) { RunHandler([this] { PartyTransactionDblClick(cxGrdSuppTrans); }); });
    // Expanding only groups the rows already in the grid; no dataset is loaded again.
    connect(cxBtnExpandProd, &QPushButton::clicked, this,
            [this] { ExpandClick(cxBtnExpandProd, cxdbgProdTrans); });
    connect(cxBtnExpandCust, &QPushButton::clicked, this,
            [this] { ExpandClick(cxBtnExpandCust, cxGrdCustTrans); });
    connect(cxBtnExpandSupp, &QPushButton::clicked, this,
            [this] { ExpandClick(cxBtnExpandSupp, cxGrdSuppTrans); });
    // The check box is read inside loadProducts as an argument of the load, so a new state needs
    // the whole list loaded again.
    connect(cxCBShowInActive, &QCheckBox::toggled, this, [this] { RunHandler([this] { loadProducts(); }); });
    connect(edtBarCode, &QLineEdit::returnPressed, this,
            [this] { RunHandler([this] { edtBarCodeEnter(); }); });
    // This signal comes on Enter and also when the field loses the focus, so leaving the field
    // with a number in it starts the search too. FindBySerialNo returns at once on an empty field.
    connect(cxBtnEditSerialNo, &QLineEdit::editingFinished, this,
            [this] { RunHandler([this] { FindBySerialNo(); }); });
    connect(cxLabel5, &QPushButton::clicked, this, [this] { RunHandler([this] { cxLabel5Click(); }); });
    connect(cxLabel15, &QPushButton::clicked, this, [this] { RunHandler([this] { cxLabel15Click(); }); });
    connect(cxLblCost, &QPushButton::clicked, this, [this] { lblCost->setVisible(!lblCost->isVisible()); });
    connect(cxBtnBack, &QPushButton::clicked, this, [this] { cxBtnBackClick(); });
    connect(cxBtnForward, &QPushButton::clicked, this, [this] { cxBtnForwardClick(); });
    connect(cxBtnPrint, &QPushButton::clicked, this, [this] { RunHandler([this] { cxBtnPrintClick(); }); });
    connect(btnExport, &QPushButton::clicked, this, [this] { RunHandler([this] { btnExportClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    // Only a notification without a field refreshes the panel; changes of a single field are
    // passed over, which spares redrawing every label and the symbol for each of them.
    data.ProdHV.ds.OnDataChange = [this](DataSource &, Field *field) {
        if (!field)
            dsProdHVDataChange();
    };
}

TI_QuickViewForm::~TI_QuickViewForm() {
    // Cleared before the grids are detached, as the callback holds this and writes to labels of a
    // form now being taken down.
    data.ProdHV.ds.OnDataChange = nullptr;
    // The child grids are deleted by the base class destructor, after the members of this class
    // are gone. Detaching them here keeps them from reaching for data sources that no longer
    // exist. A new grid on this form has to be added to this list.
    for (DataGrid *g : {cxgrdProdList, cxdbgProdTrans, grdUnits, grdLocations, grdPrices, CustomerView,
                        cxGrdCustTrans, SupplierView, cxGrdSuppTrans})
        g->setDataSource(nullptr);
}

void TI_QuickViewForm::showEvent(QShowEvent *event) {
    // Read before the base handler runs, so that the first showing is not taken for a repeated
    // one.
    const bool again = WasShown();
    TScreenBase::showEvent(event);
    // Only a return to an already shown screen reloads. Spontaneous events come from the window
    // system, such as restoring a minimized window, and leave the data as it is.
    if (again && !event->spontaneous())
        RunHandler([this] { Refresh(); });
}

// Loads the current top page again and returns to the same row: the key is copied out first,
// because the load replaces the rows, and then looked up in the new ones. A row that has
// disappeared is simply not found.
void TI_QuickViewForm::Refresh() {
    if (cxPgMain->currentIndex() != 0) {
        DataSet &parties = data.cdsPartyHV;
        const QString party = parties.Active() && !parties.IsEmpty()
                                  ? parties.FieldByName(QStringLiteral("AC_CODE")).AsString()
                                  : QString();
        data.LoadParties(cxPgMain->currentIndex() == 1 ? QStringLiteral("R") : QStringLiteral("P"));
        if (!party.isEmpty())
            parties.Locate(QStringLiteral("AC_CODE"), party);
        // The details or transactions on view belong to the old rows, so the inner page is run
        // again as if it had just been entered.
        subPageChanged(currentSub(), currentSub()->currentIndex());
        return;
    }
    DataSet &list = data.cdsProdHV;
    // Stays an invalid variant when no product is current, and the lookup below is then skipped.
    const QVariant product =
        list.Active() && !list.IsEmpty() ? list.FieldByName(QStringLiteral("PRODKEY")).Value() : QVariant();
    data.LoadProductList(cxCBShowInActive->isChecked());
    if (product.isValid())
        list.Locate(QStringLiteral("PRODKEY"), product);
    dsProdHVDataChange();
    // Transactions are loaded again only when they are on view; from the list they are loaded on
    // entering their page anyway.
    if (cxPgProd->currentIndex() == 1)
        subPageChanged(cxPgProd, 1);
}

void TI_QuickViewForm::closeEvent(QCloseEvent *event) {
    // FormClose runs at the first close event only. A second one finds the flag set and goes
    // straight on to the widget's own handling.
    if (!closed_) {
        closed_ = true;
        RunHandler([this] { FormClose(); });
    }
    QWidget::closeEvent(event);
}

// The one place for the path, so that saving and restoring use the same file in the user's
// documents folder.
QString TI_QuickViewForm::layoutFile() const {
    return QDir(UserDocumentsFolder).filePath(QStringLiteral("I_QuickView.ini"));
}

void TI_QuickViewForm::FormShow() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor however the method ends, also by an exception from a load. Override
    // cursors are stacked, so one left behind would keep the wait cursor on the whole application.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // The right to view a form decides whether its page is seen, and the right to edit it whether
    // the transactions inner page is. cxBtnForwardClick has to step over pages hidden here.
    cxPgMain->setTabVisible(1, CanViewForm(110, QStringLiteral("AC")));
    cxPgMain->setTabVisible(2, CanViewForm(111, QStringLiteral("AC")));
    cxPgCust->setTabVisible(2, CanEditForm(110, QStringLiteral("AC")));
    cxPgSupp->setTabVisible(2, CanEditForm(111, QStringLiteral("AC")));
    // Set before any product transactions are loaded, because subPageChanged passes it to the load
    // and setupTransactionColumns uses it to choose the columns.
    showCost = CanViewCost();
    SetActivePackage(QStringLiteral("IV"));
    cxLblCost->setVisible(showCost);
    lblCost->setVisible(showCost);
    cxBtnEditSerialNo->setEnabled(I_DataModule && I_DataModule->Shared().SettingInt("SLNOINSALES") == 1);
    // A code without a caption in the settings is not in use, so its caption and value are both
    // hidden.
    for (int i = 0; i < 5; ++i) {
        const QString caption = I_DataModule
                                    ? I_DataModule->Shared().SettingText(
                                          QStringLiteral("PCODE%1CAPTION").arg(i + 1).toLatin1().constData())
                                    : QString();
        lblCodeCaption[i]->setText(caption);
        lblCodeCaption[i]->setVisible(!caption.isEmpty());
        lblCode[i]->setVisible(!caption.isEmpty());
    }
    // Has to come before the lookup of the last product and before the saved layout is restored:
    // the first needs the rows, and the second needs the columns that showColumns has just made
    // and would otherwise build over.
    loadProducts();
    // On the product of the document line last worked on.
    if (LastProdKey > 0 && data.cdsProdHV.Locate(QStringLiteral("PRODKEY"), LastProdKey))
        dsProdHVDataChange();
    if (QFileInfo::exists(layoutFile()))
        cxgrdProdList->restoreLayout(layoutFile(), QLatin1String(kSection));
    // The party lists use this dataset to turn tag ids into descriptions. It belongs to the
    // accounts module, so it is opened only if it is not open yet and is not closed with this
    // form.
    if (dmAccounts && !dmAccounts->cdsTags.Active())
        dmAccounts->cdsTags.Open();
    cxPgMain->setCurrentIndex(0);
    cxPgProd->setCurrentIndex(0);
    // Set by hand, because the tab widgets send no signal when they already stand on page 0, and
    // subPageChanged then does not run.
    cxBtnBack->setEnabled(false);
    cxBtnForward->setEnabled(true);
}

void TI_QuickViewForm::FormClose() {
    // The layout is saved before data.Close and only while the product list is loaded. On a
    // customer or supplier page that list is closed, and the file keeps what was saved before.
    if (data.cdsProdHV.Active())
        cxgrdProdList->saveLayout(layoutFile(), QLatin1String(kSection));
    data.Close();
}

// Loads the list, rebuilds the columns of the four product grids and refreshes the panel. Called
// on showing, on a return to the products page and on a change of the inactive check box.
void TI_QuickViewForm::loadProducts() {
    data.LoadProductList(cxCBShowInActive->isChecked());
    // Amounts follow the decimals of the base currency, or 2 without the accounts module.
    const QString money = GetBracketFormat(dmAccounts ? dmAccounts->AC_BaseCurrencyDecimals() : 2);
    QStringList shown = {"PRODCODE1", "PRODDESC", "STOCK",  "LOWERUNIT", "CATDESC", "MANUFDESC",
                         "PACKING",   "BRAND",    "WPRICE", "RPRICE",    "DPRICE",  "ISACTIVE"};
    QHash<QString, QString> codes;
    for (int i = 1; i <= 5; ++i) {
        const QString caption =
            I_DataModule ? I_DataModule->Shared()
                               .SettingText(QStringLiteral("PCODE%1CAPTION").arg(i).toLatin1().constData())
                               .trimmed()
                         : QString();
        // A blank caption falls back to a fixed text: "Product Code" for the first code, "Code 3"
        // for the third. All five get one, although only PRODCODE1 is among the shown columns.
        codes.insert(QStringLiteral("PRODCODE%1").arg(i),
                     !caption.isEmpty()
                         ? caption
                         : (i == 1 ? QStringLiteral("Product Code") : QStringLiteral("Code %1").arg(i)));
    }
    showColumns(cxgrdProdList, shown, {"WPRICE", "RPRICE", "DPRICE", "COST"}, money, codes);
    showColumns(grdUnits, {"UNITDESC", "LMFACTOR"}, {}, money);
    showColumns(grdLocations, {"LOCDESC", "LPKGSTOCK"}, {}, money);
    showColumns(grdPrices, {"PTYPEDESC", "PRICE"}, {"PRICE"}, money);
    dsProdHVDataChange();
}

void TI_QuickViewForm::dsProdHVDataChange() {
    DataSet &p = data.cdsProdHV;
    // The pending quantities were asked for the product shown before, so they are hidden until
    // their button is clicked for this one.
    lblPoQty->hide();
    lblSoQty->hide();
    // Without a current row the helpers below return empty text, so the panel is cleared and does
    // not keep the values of the last product.
    const bool row = p.Active() && !p.IsEmpty();
    const auto text = [&](const char *f) {
        return row ? p.FieldByName(QLatin1String(f)).AsString() : QString();
    };
    const QString money = GetBracketFormat(dmAccounts ? dmAccounts->AC_BaseCurrencyDecimals() : 2);
    const auto amount = [&](const char *f) {
        return row ? FormatFloat(money, p.FieldByName(QLatin1String(f)).AsCurrency().toDouble()) : QString();
    };
    lblDesc->setText(text("PRODDESC"));
    for (int i = 0; i < 5; ++i)
        lblCode[i]->setText(text(QStringLiteral("PRODCODE%1").arg(i + 1).toLatin1().constData()));
    // All three values go into one arg call, which replaces the markers in a single pass; chained
    // calls would search text already put in for further markers.
    lblPrices->setText(QStringLiteral("W. Price %1   R. Price %2   D. Price %3")
                           .arg(amount("WPRICE"), amount("RPRICE"), amount("DPRICE")));
    const QString quantity = quantityFormat();
    const auto level = [&](const char *f) {
        return row ? FormatFloat(quantity, p.FieldByName(QLatin1String(f)).AsFloat()) : QString();
    };
    lblLevels->setText(QStringLiteral("Min %1   Max %2   Re-order %3")
                           .arg(level("MINLEVEL"), level("MAXLEVEL"), level("REORDLEVEL")));
    // The text is set whether or not the label is visible, so the Cost button has nothing to load
    // and only switches the visibility.
    lblCost->setText(amount("COST"));
    // The code, description and retail price drawn as a QR symbol; the text itself when it cannot be drawn.
    const QString qr = text("QRCODE");
    // Clearing removes both picture and text, so a product without a code does not keep the symbol
    // of the one before.
    lblQrCode->clear();
    lblQrCode->setToolTip(qr);
    if (!qr.isEmpty()) {
        try {
            // Scaled without smoothing, since blurred edges between the dark and light squares
            // make a symbol harder for a camera to read.
            lblQrCode->setPixmap(QPixmap::fromImage(renderBarcodeImage(QStringLiteral("QR"), qr))
                                     .scaled(120, 120, Qt::KeepAspectRatio, Qt::FastTransformation));
        } catch (const std::exception &) {
            lblQrCode->setText(qr);
        }
    }
}

// The default branch covers the products page and also the index -1 of a tab widget without pages,
// so callers get a valid pointer in every case.
QTabWidget *TI_QuickViewForm::currentSub() const {
    switch (cxPgMain->currentIndex()) {
        case 1:
            return cxPgCust;
        case 2:
            return cxPgSupp;
        default:
            return cxPgProd;
    }
}

// Keeps open only what the entered top page needs. At the end subPageChanged sets the Back and
// Forward buttons and closes transactions left from before.
void TI_QuickViewForm::cxPgMainPageChanging(int index) {
    if (index == 0) {
        CloseDataSet(data.cdsPartyHV);
        CloseDataSet(data.cdsPartyTrans);
        cxPgProd->setCurrentIndex(0);
        loadProducts();
    } else {
        CloseDataSet(data.cdsProdtransHV);
        CloseDataSet(data.cdsProdHV);
        // Closed on the way to a party page too: going from customers to suppliers uses the same
        // dataset, and the customer's documents would otherwise stand on the supplier's page.
        CloseDataSet(data.cdsPartyTrans);
        // Customers are loaded with "R" and suppliers with "P", the same pairing that Refresh
        // uses.
        data.LoadParties(index == 1 ? QStringLiteral("R") : QStringLiteral("P"));
        DataGrid *list = index == 1 ? CustomerView : SupplierView;
        showColumns(list, kPartyColumns, {"CLIMIT"}, GetBracketFormat(2));
        if (dmAccounts) {
            // Has to follow showColumns, which makes the columns anew and would drop the lookup.
            // The grid is then told of the change once more.
            if (GridColumn *tags = list->columnByField(QStringLiteral("TAGS"))) {
                tags->lookupList = &dmAccounts->cdsTags;
                tags->lookupKeyField = QStringLiteral("TAG_ID");
                tags->lookupListFields = QStringLiteral("TAG_DESCRIPTION");
                list->columnsChanged();
            }
        }
        QTabWidget *pages = index == 1 ? cxPgCust : cxPgSupp;
        // Going back to the list page would send its own signal and run subPageChanged, which the
        // last line of this method calls in any case. The blocker keeps it to one run.
        const QSignalBlocker quiet(pages);
        pages->setCurrentIndex(0);
    }
    subPageChanged(currentSub(), currentSub()->currentIndex());
}

void TI_QuickViewForm::setupTransactionColumns() {
    const QString money = GetBracketFormat(dmAccounts ? dmAccounts->AC_BaseCurrencyDecimals() : 2);
    QStringList shown = {"VCHDATE", "TYPE", "VCHNO", "AC_NAME", "LOCDESC", "QUANTITY"};
    // Without the right to view costs the list ends at QUANTITY. The same flag went to
    // LoadProductTransactions, so both places must go by it.
    if (showCost)
        shown << QStringList{"CURRENCY_CODE", "PRICE", "AMOUNT", "DISCOUNT", "NETAMOUNT"};
    showColumns(cxdbgProdTrans, shown, {"PRICE", "AMOUNT", "DISCOUNT", "NETAMOUNT"}, money,
                {{QStringLiteral("AC_NAME"), QStringLiteral("Party")}});
    for (const char *f : {"QUANTITY", "NETAMOUNT"}) {
        // The lookup may return null, for instance when the dataset lacks the field, so each
        // column is tested before its sums are set. The footer sums the whole list; the group sums
        // appear once Expand groups it.
        if (GridColumn *c = cxdbgProdTrans->columnByField(QLatin1String(f))) {
            c->footerSummary = SummaryKind::Sum;
            c->groupSummary = SummaryKind::Sum;
        }
    }
    // Counting the numbers gives the rows in each group, where a sum of document numbers would
    // mean nothing.
    if (GridColumn *c = cxdbgProdTrans->columnByField(QStringLiteral("VCHNO")))
        c->groupSummary = SummaryKind::Count;
    cxdbgProdTrans->columnsChanged();
    cxdbgProdTrans->setFooterVisible(true);
    cxdbgProdTrans->setSortColumn(QStringLiteral("VCHDATE"), Qt::AscendingOrder);
}

// Brings buttons and data in line with the inner page entered. Transactions are loaded on entering
// their page and closed on any other, so a return to them loads those of the row current by then.
void TI_QuickViewForm::subPageChanged(QTabWidget *pages, int index) {
    // The index of the last inner page: 1 for products, 2 for parties. On the details page of a
    // customer, index 1, both Back and Forward are enabled.
    const int last = pages == cxPgProd ? 1 : 2;
    cxBtnBack->setEnabled(index > 0);
    cxBtnForward->setEnabled(index < last);
    if (pages == cxPgProd) {
        if (index == 1 && data.cdsProdHV.Active() && !data.cdsProdHV.IsEmpty()) {
            data.LoadProductTransactions(data.cdsProdHV.FieldByName(QStringLiteral("PRODKEY")).Value(),
                                         showCost);
            setupTransactionColumns();
            // The list is sorted by date upwards, so the last row is the latest document. Party
            // transactions are sorted downwards and have it at the top.
            data.cdsProdtransHV.Last();
        } else if (index != 1) {
            CloseDataSet(data.cdsProdtransHV);
        }
        return;
    }
    DataGrid *trans = pages == cxPgCust ? cxGrdCustTrans : cxGrdSuppTrans;
    // Filled on each entry, so the details follow whichever row was picked in the list.
    if (index == 1)
        fillPartyDetails(pages == cxPgCust ? custDetails : suppDetails);
    if (index == 2 && data.cdsPartyHV.Active() && !data.cdsPartyHV.IsEmpty()) {
        data.LoadPartyTransactions(data.cdsPartyHV.FieldByName(QStringLiteral("AC_CODE")).AsString());
        showColumns(trans, {"VCHDATE", "TYPE", "VCHNO", "NARRATION", "AMOUNT", "DISCOUNT", "NETAMOUNT"},
                    {"AMOUNT", "DISCOUNT", "NETAMOUNT"},
                    GetBracketFormat(dmAccounts ? dmAccounts->AC_BaseCurrencyDecimals() : 2));
        trans->setSortColumn(QStringLiteral("VCHDATE"), Qt::DescendingOrder);
    } else if (index != 2) {
        CloseDataSet(data.cdsPartyTrans);
    }
}

void TI_QuickViewForm::fillPartyDetails(QFormLayout *form) {
    while (form->rowCount() > 0) form->removeRow(0);
    // Tested after the old rows are removed, so that an empty list leaves an empty form and not
    // the party shown last. removeRow also deletes the labels of a row, so they do not pile up.
    DataSet &p = data.cdsPartyHV;
    if (!p.Active() || p.IsEmpty())
        return;
    // The second and third address lines have no caption, so they read as a continuation of the
    // first. The form shows fields the list does not, such as CITY and COUNTRY, so LoadParties has
    // to deliver them as well.
    static const struct {
        const char *field, *caption;
    } rows[] = {{"AC_CODE", "Code"},
                {"AC_NAME", "Name"},
                {"CONTACT_PERSON", "Contact"},
                {"ADDRESS1", "Address"},
                {"ADDRESS2", ""},
                {"ADDRESS3", ""},
                {"CITY", "City"},
                {"COUNTRY", "Country"},
                {"TELEPHONE1", "Telephone"},
                {"TELEPHONE2", "Telephone 2"},
                {"MOBILE", "Mobile"},
                {"FACSIMILE", "Fax"},
                {"EMAIL", "E-mail"},
                {"REGNO1", "Reg. No 1"},
                {"REGNO2", "Reg. No 2"},
                {"CR_PERIOD", "Credit Period"},
                {"CLIMIT", "Credit Limit"},
                {"AREA_CODE", "Area"},
                {"SALESMAN_CODE", "Salesman"}};
    for (const auto &r : rows) {
        // Made without a parent; addRow places it in the form's widget, which then owns it.
        auto *value = new QLabel(p.FieldByName(QLatin1String(r.field)).AsString());
        value->setObjectName(QStringLiteral("lbl") + QLatin1String(r.field));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(QLatin1String(r.caption), value);
    }
}

// Only turns the page; the signal then leads to subPageChanged, which loads the data and sets the
// buttons.
void TI_QuickViewForm::cxBtnBackClick() {
    QTabWidget *pages = currentSub();
    if (pages->currentIndex() > 0)
        pages->setCurrentIndex(pages->currentIndex() - 1);
}

void TI_QuickViewForm::cxBtnForwardClick() {
    QTabWidget *pages = currentSub();
    const int last = pages == cxPgProd ? 1 : 2;
    // Looks for the next page that is not hidden. For a customer on page 1 with the transactions
    // hidden, next goes from 2 to 3, which is past last, and the page stays.
    int next = pages->currentIndex() + 1;
    while (next <= last && !pages->isTabVisible(next)) ++next;
    if (next <= last)
        pages->setCurrentIndex(next);
}

void TI_QuickViewForm::ExpandClick(QPushButton *button, DataGrid *grid) {
    // Grouped by kind of document with the per-kind counts and totals; pressed again, the plain list.
    const bool expand = button->text() == QLatin1String("Expand");
    // The button's caption is the only record of the state, so grouping and caption have to change
    // together. An empty list removes the grouping.
    grid->setGroupBy(expand ? QStringList{QStringLiteral("TYPE")} : QStringList{});
    button->setText(expand ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
}

// The details page of a party has no grid, so the list stands in for it. Export relies on this,
// and printing does for the products.
DataGrid *TI_QuickViewForm::VisibleGrid() const {
    switch (cxPgMain->currentIndex()) {
        case 1:
            return cxPgCust->currentIndex() == 2 ? cxGrdCustTrans : CustomerView;
        case 2:
            return cxPgSupp->currentIndex() == 2 ? cxGrdSuppTrans : SupplierView;
        default:
            return cxPgProd->currentIndex() == 1 ? cxdbgProdTrans : cxgrdProdList;
    }
}

// For parties the list is printed whichever inner page is open. Only the products page prints the
// grid on view, with the title chosen to match.
void TI_QuickViewForm::cxBtnPrintClick() {
    QString title;
    DataGrid *grid = nullptr;
    switch (cxPgMain->currentIndex()) {
        case 1:
            title = QStringLiteral("Customer List");
            grid = CustomerView;
            break;
        case 2:
            title = QStringLiteral("Supplier List");
            grid = SupplierView;
            break;
        default:
            grid = VisibleGrid();
            title = grid == cxdbgProdTrans ? QStringLiteral("Product Transactions")
                                           : QStringLiteral("Product List");
    }
    PreviewGrid(grid, windowTitle() + QStringLiteral(" Preview"), title, false, true);
}

void TI_QuickViewForm::btnExportClick() {
    // Unlike printing, the export takes the transactions of a party when they are on view.
    exportGrid = VisibleGrid();
    lastExportFile =
        ExportGridToChosenFile(this, exportGrid, QStringLiteral("Export"), QString(), QStringLiteral(".htm"));
}

void TI_QuickViewForm::edtBarCodeEnter() {
    QString code = edtBarCode->text().trimmed();
    // Cleared before the search, found or not, so the next scan starts in an empty field and is
    // not added to the last code.
    edtBarCode->clear();
    if (code.isEmpty() || !I_DataModule || !data.cdsProdHV.Active())
        return;
    QString desc;
    double price = 0;
    // The description and price are filled in by the call but not used here; only a key above 0
    // counts as found.
    const int key = I_DataModule->Shared().GetProdKey(code, desc, price);
    if (key > 0)
        data.cdsProdHV.Locate(QStringLiteral("PRODKEY"), key);
}

void TI_QuickViewForm::FindBySerialNo() {
    const QString serial = cxBtnEditSerialNo->text().trimmed();
    if (serial.isEmpty())
        return;
    if (!data.FindBySerialNo(serial)) {
        MessageDlg(QStringLiteral("Serial No: ") + serial + QStringLiteral(" not found"), mtInformation,
                   mbOK);
        return;
    }
    DataSet &s = data.cdsProdTransSerial;
    // Copied out of the search result first, because the page changes below load and close
    // datasets.
    const QString code = s.FieldByName(QStringLiteral("PRODCODE1")).AsString();
    const QVariantList doc = {s.FieldByName(QStringLiteral("TRAN_CODE")).Value(),
                              s.FieldByName(QStringLiteral("INVNO")).Value()};
    // The product list is closed while a party page is open. Turning to the products page loads it
    // again through cxPgMainPageChanging, which the lookup below needs.
    if (cxPgMain->currentIndex() != 0)
        cxPgMain->setCurrentIndex(0);
    // The product may be absent from the list, for example an inactive one while these are not
    // shown; the screen then stays on the list.
    if (!data.cdsProdHV.Locate(QStringLiteral("PRODCODE1"), code))
        return;
    cxPgProd->setCurrentIndex(1);
    // The kind of document is matched along with the number, as documents of different kinds can
    // have the same number.
    data.cdsProdtransHV.Locate(QStringLiteral("TRAN_CODE;VCHNO"), doc);
}

void TI_QuickViewForm::cxLabel5Click() {
    if (!data.cdsProdHV.Active() || data.cdsProdHV.IsEmpty())
        return;
    // Asked for on each click and shown only then; dsProdHVDataChange hides it again when the
    // product changes.
    lblPoQty->setText(
        QString::number(data.PendingPoQty(data.cdsProdHV.FieldByName(QStringLiteral("PRODKEY")).Value())));
    lblPoQty->show();
}

void TI_QuickViewForm::cxLabel15Click() {
    if (!data.cdsProdHV.Active() || data.cdsProdHV.IsEmpty())
        return;
    // The counterpart for sales orders, with the same rule that the figure belongs to the current
    // product only.
    lblSoQty->setText(
        QString::number(data.PendingSoQty(data.cdsProdHV.FieldByName(QStringLiteral("PRODKEY")).Value())));
    lblSoQty->show();
}

void TI_QuickViewForm::ProductTransactionDblClick() {
    OpenTransactionOfYear(data.cdsProdtransHV);
}

// The grid is not needed: both party grids show cdsPartyTrans, so its current row is the one
// clicked in either of them.
void TI_QuickViewForm::PartyTransactionDblClick(DataGrid *) {
    OpenTransactionOfYear(data.cdsPartyTrans);
}

// A document opens by its number, which the entry screen looks up in the active financial year: one of
// another year would open that year's document of the same number.
void TI_QuickViewForm::OpenTransactionOfYear(DataSet &t) {
    // A double click can come while no transactions are loaded, and there is then no row to read
    // the date and number from.
    if (!t.Active() || t.IsEmpty())
        return;
    if (!dmAccounts || !dmAccounts->GetPeriod(t.FieldByName(QStringLiteral("VCHDATE")).Value().toDate())) {
        MessageDlg(QStringLiteral("This Transaction not in the Current Financial Year!"), mtInformation,
                   mbOK);
        return;
    }
    OpenTransactionScreen(t.FieldByName(QStringLiteral("TRAN_CODE")).AsInteger(),
                          t.FieldByName(QStringLiteral("VCHNO")).AsInteger());
}

// Finds the screen for the code, checks the guard and the rights, prepares what the entry screen
// reads, and opens it on the document. A code without a row in the table does nothing.
void TI_QuickViewForm::OpenTransactionScreen(int tranCode, int documentNo) {
    // The screen of a code and the inventory form whose rights it opens under.
    static const struct {
        int code;
        const char *screen;
        int formNo;
        bool guarded;
    } screens[] = {{1, "TI_SalesInvoiceForm", 20203001, true},    {2, "TI_PurchaseForm", 20209002, false},
                   {10, "TI_PchReturnForm", 20210010, false},     {11, "TI_SalesReturnForm", 20207011, false},
                   {20, "TI_StockIssueForm", 20216020, true},     {21, "TI_CashMemoForm", 20204021, true},
                   {30, "TI_QuoteForm", 20201030, false},         {31, "TI_QuoteForm", 20201031, false},
                   {32, "TI_DeliveryOrderForm", 20202032, false}, {35, "TI_POrderForm", 20208035, false},
                   {36, "TI_GRVForm", 20208036, false},           {41, "TI_AdjustmentForm", 20212041, false}};
    const auto *row = std::find_if(std::begin(screens), std::end(screens),
                                   [&](const auto &s) { return s.code == tranCode; });
    if (row == std::end(screens) || !dmAccounts)
        return;
    // Sales invoice, stock issue and cash memo share one counter, so an open cash memo keeps an
    // invoice from opening, while a purchase, which is not guarded, still opens.
    if (row->guarded && OpenInvoiceForms > 0) {
        MessageDlg(QStringLiteral("Cannot open Invoice, Cash Memo or Stock Issue same time"), mtInformation,
                   mbOK);
        return;
    }
    // The code is made active before the defaults are fetched, because the caption below is read
    // from them. The caption is needed both for the refusal message and for the screen's title.
    dmAccounts->SetAC_ActiveTranCode(qint16(tranCode));
    dmAccounts->GetTranControlDefaults();
    const QString caption = dmAccounts->cdsTranCtrlDef.FieldByName(QStringLiteral("TRAN_NAME_AC")).AsString();
    if (MainForm && !MayOpenScreen(QStringLiteral("IV"), row->formNo)) {
        MessageDlg(NotPermittedToOpenMessage.arg(caption), mtInformation, mbOK);
        return;
    }
    // Two kinds of document use the same screen class, and QuoteMode tells them apart: 30 gives
    // "QUI" and 31 gives "SOI". It has to be set before the screen is opened.
    if (tranCode == 30 || tranCode == 31)
        QuoteMode = tranCode == 30 ? QStringLiteral("QUI") : QStringLiteral("SOI");
    // Counted before the opening and taken back below if that fails. Without the way back, one
    // failed attempt would block the guarded screens from then on.
    if (row->guarded)
        ++OpenInvoiceForms;
    // Code and number joined by "#": document 250 of code 1 becomes "1#250".
    const QString mode = QString::number(tranCode) + QLatin1Char('#') + QString::number(documentNo);
    // The opening has to stand first in this condition. With guarded in front, && would stop at
    // false and the unguarded screens would never open.
    if (!OpenFormScreen(QStringLiteral("IV"), row->formNo, QLatin1String(row->screen), caption, mode) &&
        row->guarded)
        --OpenInvoiceForms;
}
