/*
 * The product master screen: a head, pages of details around it, prices and a status strip, all
 * bound to data sets of the shared inventory data module, which outlive the form. The constructor
 * builds the controls and connects dsEntry last; FormShow then opens the lists, builds the grid
 * columns, applies captions and opens a product, and FormClose closes the sets. Opening, saving
 * and undoing end in dsEntryStateChange, which works out from the data sets what may be pressed or
 * edited. Screens and services of other modules are called through function slots that are tested
 * first.
 */
#include "inventory/core/ui/I_Product.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/AccountsServices.h"
#include "accounts/core/ui/SearchEx.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "inventory/core/InventoryServices.h"
#include "inventory/core/ui/InventoryScreens.h"
#include "inventory/core/ui/IvScreenParts.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetScopes.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FocusChain.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/TreeList.h"
#include "platform/ui/UiTags.h"
#include "platform/ui/WaitWindow.h"
#include "shell/Documents.h"
#include "shell/Main.h"
#include "shell/UMPassword.h"
#include "shell/core/DataChain.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/SessionState.h"
#include "shell/core/TextUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace {

// The form's constructor already binds editors to this module, so it has to exist before the form
// does.
TI_DataModule &iv() {
    return *I_DataModule;
}
TI_LkpDataModule &lk() {
    return *I_LkpDataModule;
}
DataSet &product() {
    return I_DataModule->cdsProduct;
}

// A closed or empty set gives an empty text, so callers can read a field without testing for a row
// first.
QString text(DataSet &ds, const char *field) {
    return ds.Active() && !ds.IsEmpty() ? ds.FieldByName(QLatin1String(field)).AsString() : QString();
}

void openList(DataSet &ds) {
    ReopenDataSet(ds);
}

// A read-only figure of the product (kept by the documents), never editable.
template <class E>
E *figure(E *e) {
    // Returns the editor with its own type, so the call can wrap the creation of a control inside
    // an assignment.
    setTag(e, 5);
    e->setReadOnlyState(true);
    return e;
}

QPushButton *gridButton(QWidget *parent, const QString &caption, QHBoxLayout *row) {
    auto *b = new QPushButton(caption, parent);
    setTag(b, -1);  // follows the editing state
    row->addWidget(b);
    return b;
}

// A grid with its Add and Delete buttons under it.
DataGrid *detailGrid(QWidget *parent, QVBoxLayout *into, DataSource *source, const char *name,
                     QPushButton **add, QPushButton **del) {
    auto *g = new DataGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->setDataSource(source);
    g->setFindPanelVisible(false);
    into->addWidget(g, 1);
    auto *row = new QHBoxLayout;
    *add = gridButton(parent, QStringLiteral("Add"), row);
    *del = gridButton(parent, QStringLiteral("Delete"), row);
    row->addStretch();
    // The button row goes in last, below the grid. buildComponents relies on that: it takes the
    // last item of the layout as this row and adds its own button there.
    into->addLayout(row);
    return g;
}

// A closed set is opened first, since a row can only be added to an open one. The focus moves
// after the append, when the new row is the current one.
void appendRow(DataSet &ds, DataGrid *grid, bool focus) {
    if (!ds.Active())
        ds.Open();
    ds.Append();
    if (focus)
        grid->focusFirstCellOfCurrentRow();
}

// Pressing Delete on a closed or empty list does nothing.
void deleteRow(DataSet &ds) {
    if (ds.Active() && !ds.IsEmpty())
        ds.Delete();
}

}  // namespace

TI_ProductForm::TI_ProductForm(QWidget *parent) : TBaseMasterForm(parent) {
    setObjectName(QStringLiteral("I_ProductForm"));
    setWindowTitle(QStringLiteral("Product"));

    // The product is one row: the moves go by key, not through the dataset's navigator.
    cxDBNavigator->hide();
    auto *bar = qobject_cast<QHBoxLayout *>(Panel1->layout());
    // The bar's first item keeps position 0; each button takes the next index, so First, Prior,
    // Next and Last end up at 1 to 4 in the order of the calls below.
    int at = 1;
    const auto navButton = [&](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, Panel1);
        b->setObjectName(QLatin1String(name));
        bar->insertWidget(at++, b);
        return b;
    };
    btnFirst = navButton("btnFirst", QStringLiteral("First"));
    btnPrior = navButton("btnPrior", QStringLiteral("Prior"));
    btnNext = navButton("btnNext", QStringLiteral("Next"));
    btnLast = navButton("btnLast", QStringLiteral("Last"));
    btnOptions = new QToolButton(Panel1);
    btnOptions->setObjectName(QStringLiteral("btnOptions"));
    btnOptions->setText(QStringLiteral("Options"));
    btnOptions->setPopupMode(QToolButton::InstantPopup);
    OptionsMenu = new QMenu(btnOptions);
    // The handler is captured by value, because the parameter is gone by the time the menu entry
    // is chosen.
    const auto option = [this](const QString &caption, std::function<void()> handler) {
        QAction *a = OptionsMenu->addAction(caption);
        connect(a, &QAction::triggered, this, [this, handler] { RunHandler(handler); });
        return a;
    };
    actClone = option(QStringLiteral("Clone Product"), [this] { CloneClick(); });
    actUpdatePrice = option(QStringLiteral("Update Price"), [this] { UpdatePriceClick(); });
    actUpdatePrice->setVisible(false);
    actExport = option(QStringLiteral("Export"), [this] { ExportClick(); });
    actImport = option(QStringLiteral("Import"), [this] { ImportClick(); });
    actTransactions = option(QStringLiteral("Product Transactions"), [this] { TransactionsClick(); });
    actTransactions->setShortcut(QKeySequence(Qt::Key_F3));
    actQuickInfo = option(QStringLiteral("Quick Info"), [this] { QuickInfoClick(); });
    actQuickInfo->setShortcut(QKeySequence(Qt::Key_F5));
    btnOptions->setMenu(OptionsMenu);
    // Goes in before the bar's last item, which therefore stays at the end.
    bar->insertWidget(bar->count() - 1, btnOptions);

    bindClick(btnFirst, [this] { Move(int(TProdMove::First)); });
    bindClick(btnPrior, [this] { Move(int(TProdMove::Prior)); });
    bindClick(btnNext, [this] { Move(int(TProdMove::Next)); });
    bindClick(btnLast, [this] { Move(int(TProdMove::Last)); });
    bindClick(btnFind, [this] { btnFindClick(); });

    auto *top = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    buildHead(left);
    pcDetails = new QTabWidget(ClientArea);
    pcDetails->setObjectName(QStringLiteral("pcDetails"));
    left->addWidget(pcDetails, 1);
    top->addLayout(left, 3);
    buildDetails();
    buildLocations();
    buildComponents();
    buildOther();
    buildParties();
    auto *right = new QHBoxLayout;
    buildPrices(right);
    top->addLayout(right, 2);
    ClientLayout->addLayout(top, 1);
    buildStatus(ClientLayout);
    dsEntry.SetDataSet(&product());  // last: its state change sets up the controls built above
}

TI_ProductForm::~TI_ProductForm() = default;

// ---- building -------------------------------------------------------------------------------------------

void TI_ProductForm::buildHead(QVBoxLayout *into) {
    auto *head = new QWidget(ClientArea);
    auto *grid = new QGridLayout(head);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto bind = [this](DataEditor *e, const char *field) {
        e->setDataSource(&dsEntry);
        e->setDataField(QLatin1String(field));
    };
    edtCode1 = new DBTextEdit(head);
    edtCode1->setObjectName(QStringLiteral("edtCode1"));
    edtCode1->setUpperCase(true);
    edtCode1->setToolTip(QStringLiteral("Type Code and '-' to generate auto code"));
    setTag(edtCode1, 5);  // editable only while a new product is entered
    bind(edtCode1, "PRODCODE1");
    // editingFinished comes on Enter as well as on leaving the box, so the handler can run twice
    // for one text; edtCode1Exit writes only when the code changes.
    connect(edtCode1, &QLineEdit::editingFinished, this, [this] { RunHandler([this] { edtCode1Exit(); }); });
    // The caption array is indexed by the code's own number, 1 here and 2 to 5 in buildDetails, so
    // applyCaptions can use one number for both the label and the name of the setting.
    lblCodeCaption[1] = new QLabel(QStringLiteral("Code"), head);
    lcbLowerUnit = new DBLookupCombo(head);
    lcbLowerUnit->setObjectName(QStringLiteral("lcbLowerUnit"));
    bind(lcbLowerUnit, "LUNITKEY");
    lcbDefaultUnit = new DBLookupCombo(head);
    lcbDefaultUnit->setObjectName(QStringLiteral("lcbDefaultUnit"));
    bind(lcbDefaultUnit, "PUNITKEY");
    tcbCategory = new DBTreeCombo(head);
    tcbCategory->setObjectName(QStringLiteral("tcbCategory"));
    tcbCategory->setEntryName(QStringLiteral("category"));
    bind(tcbCategory, "CATKEY");
    edtDesc = new DBTextEdit(head);
    edtDesc->setObjectName(QStringLiteral("edtDesc"));
    edtDesc->setUpperCase(true);
    bind(edtDesc, "PRODDESC");
    chkUpperCase = new QCheckBox(QStringLiteral("UPPER Case"), head);
    chkUpperCase->setObjectName(QStringLiteral("chkUpperCase"));
    // A switch of the screen only, bound to no field. Its starting state has to match the upper
    // case setting given to edtDesc above.
    chkUpperCase->setChecked(true);
    SetTabStopOnly(chkUpperCase);  // Enter goes from the description on to the remarks
    connect(chkUpperCase, &QCheckBox::toggled, this, [this](bool on) { edtDesc->setUpperCase(on); });
    edtRemarks = new DBTextEdit(head);
    edtRemarks->setObjectName(QStringLiteral("edtRemarks"));
    bind(edtRemarks, "PRODREMARKS");
    rgItemType = new DBRadioGroup(QStringLiteral("Item Type"), head);
    rgItemType->setObjectName(QStringLiteral("rgItemType"));
    // These numbers are what ASSEMBLED stores. itemType returns them, and applyState,
    // applyItemType and btnSaveClick compare against them as plain numbers, so a changed value
    // must be changed there too.
    rgItemType->addItem(QStringLiteral("Stock"), 0);
    rgItemType->addItem(QStringLiteral("Non-Stock"), 1);
    rgItemType->addItem(QStringLiteral("Kit"), 2);
    rgItemType->addItem(QStringLiteral("Assembled"), 3);
    setTag(rgItemType, 5);  // chosen only while a new product is entered
    bind(rgItemType, "ASSEMBLED");
    imgPicture = new DBImage(head);
    imgPicture->setObjectName(QStringLiteral("imgPicture"));
    // The picture lives in a data set of its own and not in the product row, so it has its own
    // data source and PictureMenu edits that set directly.
    imgPicture->setDataSource(&iv().ProdImage.ds);
    imgPicture->setDataField(QStringLiteral("PRODIMAGE"));
    imgPicture->setFixedSize(120, 120);
    imgPicture->setFrameShape(QFrame::Box);
    imgPicture->setToolTip(QStringLiteral("Right click to edit or add image"));
    imgPicture->setContextMenuPolicy(Qt::CustomContextMenu);
    setTag(imgPicture, 5);
    connect(imgPicture, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PictureMenu(p); });

    // The row counter moves on with the last widget of each row, so a new field in a row belongs
    // before the call that holds r++.
    int r = 0;
    grid->addWidget(lblCodeCaption[1], r, 0);
    grid->addWidget(edtCode1, r, 1);
    grid->addWidget(new QLabel(QStringLiteral("Lower Unit"), head), r, 2);
    grid->addWidget(lcbLowerUnit, r, 3);
    grid->addWidget(new QLabel(QStringLiteral("Default Unit"), head), r, 4);
    grid->addWidget(lcbDefaultUnit, r++, 5);
    grid->addWidget(new QLabel(QStringLiteral("Category"), head), r, 0);
    grid->addWidget(tcbCategory, r++, 1, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("Description"), head), r, 0);
    grid->addWidget(edtDesc, r, 1, 1, 4);
    grid->addWidget(chkUpperCase, r++, 5);
    grid->addWidget(new QLabel(QStringLiteral("Remarks"), head), r, 0);
    grid->addWidget(edtRemarks, r++, 1, 1, 5);
    auto *types = new QHBoxLayout;
    types->addWidget(rgItemType);
    grid->addLayout(types, r, 0, 1, 6);
    // Here r is 4, the row of the item type, so the picture spans r + 1 = 5 rows, the full height
    // of the head.
    grid->addWidget(imgPicture, 0, 6, r + 1, 1);
    into->addWidget(head);
    // New starts at the item type, below the fields; from there the keyboard goes through the head in
    // reading order (the code first), then on to the pages.
    const std::array order{static_cast<QWidget *>(rgItemType->findChildren<QRadioButton *>().last()),
                           static_cast<QWidget *>(edtCode1),
                           static_cast<QWidget *>(lcbLowerUnit),
                           static_cast<QWidget *>(lcbDefaultUnit),
                           static_cast<QWidget *>(tcbCategory),
                           static_cast<QWidget *>(edtDesc),
                           static_cast<QWidget *>(chkUpperCase),
                           static_cast<QWidget *>(edtRemarks)};
    // Each call links two neighbours, so eight widgets need seven calls. The first entry is the
    // last radio button of the group, which exists because the items were added above.
    for (size_t i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
}

void TI_ProductForm::buildDetails() {
    tsDetails = new QWidget(pcDetails);
    pcDetails->addTab(tsDetails, QStringLiteral("Details"));
    auto *row = new QHBoxLayout(tsDetails);
    auto *form = new QFormLayout;
    // Returns the editor with its own type, so creation, binding and the form row fit in one
    // assignment to the member.
    const auto add = [&](auto *e, const char *field, const QString &caption) {
        e->setDataSource(&dsEntry);
        e->setDataField(QLatin1String(field));
        form->addRow(caption, e);
        return e;
    };
    lcbManuf = add(new DBLookupCombo(tsDetails), "MANUFKEY", QStringLiteral("Manufacturer"));
    lcbManuf->setClearOnDelete(true);
    edtMinLevel = add(new DBCalcEdit(tsDetails), "MINLEVEL", QStringLiteral("Minimum Level"));
    edtMaxLevel = add(new DBCalcEdit(tsDetails), "MAXLEVEL", QStringLiteral("Maximum Level"));
    edtReorder = add(new DBCalcEdit(tsDetails), "REORDLEVEL", QStringLiteral("Reorder Level"));
    edtPacking = add(new DBTextEdit(tsDetails), "PACKING", QStringLiteral("Packing"));
    edtBrand = add(new DBTextEdit(tsDetails), "BRAND", QStringLiteral("Brand"));
    // All four boxes are built whatever the settings say, and applyCaptions hides the unwanted
    // ones. Other code can therefore use edtCode[2] to edtCode[5] without a test.
    for (int n = 2; n <= 5; ++n) {
        edtCode[n] = new DBTextEdit(tsDetails);
        edtCode[n]->setObjectName(QStringLiteral("edtCode%1").arg(n));
        edtCode[n]->setUpperCase(true);
        edtCode[n]->setDataSource(&dsEntry);
        edtCode[n]->setDataField(QStringLiteral("PRODCODE%1").arg(n));
        lblCodeCaption[n] = new QLabel(QStringLiteral("Code %1").arg(n), tsDetails);
        form->addRow(lblCodeCaption[n], edtCode[n]);
    }
    edtExpiry = new DBDateEdit(tsDetails);
    edtExpiry->setObjectName(QStringLiteral("edtExpiry"));
    edtExpiry->setDataSource(&dsEntry);
    edtExpiry->setDataField(QStringLiteral("EXPIRYDATE"));
    lblExpiry = new QLabel(QStringLiteral("Expiry Date"), tsDetails);
    form->addRow(lblExpiry, edtExpiry);
    for (int n = 1; n <= 4; ++n) {
        auto *line = new QHBoxLayout;
        // Read-only to the keyboard: the code is written only by SubstPick, which refuses the
        // product itself as its own substitute. Free typing here would go round that check.
        edtSubst[n] = figure(new DBTextEdit(tsDetails));
        edtSubst[n]->setObjectName(QStringLiteral("edtSubst%1").arg(n));
        edtSubst[n]->setDataSource(&dsEntry);
        edtSubst[n]->setDataField(QStringLiteral("SUBST_PRODCODE%1").arg(n));
        btnSubstPick[n] = new QToolButton(tsDetails);
        btnSubstPick[n]->setObjectName(QStringLiteral("btnSubstPick%1").arg(n));
        btnSubstPick[n]->setText(QStringLiteral("..."));
        btnSubstGo[n] = new QToolButton(tsDetails);
        btnSubstGo[n]->setObjectName(QStringLiteral("btnSubstGo%1").arg(n));
        btnSubstGo[n]->setText(QStringLiteral(">"));
        btnSubstGo[n]->setToolTip(QStringLiteral("Open this product"));
        line->addWidget(edtSubst[n], 1);
        line->addWidget(btnSubstPick[n]);
        line->addWidget(btnSubstGo[n]);
        form->addRow(QStringLiteral("Substitute Item (%1)").arg(n), line);
        connect(btnSubstPick[n], &QToolButton::clicked, this,
                [this, n] { RunHandler([this, n] { SubstPick(n); }); });
        connect(btnSubstGo[n], &QToolButton::clicked, this,
                [this, n] { RunHandler([this, n] { SubstGo(n); }); });
    }
    row->addLayout(form, 2);
    tlCategory = new DataTreeList(tsDetails);
    tlCategory->setObjectName(QStringLiteral("tlCategory"));
    tlCategory->setHeaderHidden(true);
    // The tree beside the fields is no bound editor: a click reaches the product only through
    // CategoryChosen, which decides whether the change is allowed.
    connect(tlCategory, &DataTreeList::keyChosen, this,
            [this](const QVariant &key) { RunHandler([this, key] { CategoryChosen(key); }); });
    row->addWidget(tlCategory, 1);
    // Picking from the drop-down tree leads on to the description, the same place where
    // CategoryChosen ends.
    connect(tcbCategory->tree(), &DataTreeList::keyChosen, this, [this] { edtDesc->setFocus(); });
}

void TI_ProductForm::buildLocations() {
    tsLocation = new QWidget(pcDetails);
    pcDetails->addTab(tsLocation, QStringLiteral("Storage Location"));
    auto *row = new QHBoxLayout(tsLocation);
    auto *locs = new QVBoxLayout;
    // Only the grids and buttons are made here. The columns wait for reloadLookups, because their
    // lookups need the lists that are opened there.
    grdLocation = detailGrid(tsLocation, locs, &iv().ProdLoc.ds, "grdLocation", &btnLocAdd, &btnLocDelete);
    auto *bins = new QVBoxLayout;
    grdBin = detailGrid(tsLocation, bins, &iv().ProdBin.ds, "grdBin", &btnBinAdd, &btnBinDelete);
    row->addLayout(locs, 3);
    row->addLayout(bins, 2);
    bindClick(btnLocAdd, [this] { appendRow(iv().cdsProdLoc, grdLocation, true); });
    bindClick(btnLocDelete, [] { deleteRow(iv().cdsProdLoc); });
    bindClick(btnBinAdd, [this] { appendRow(iv().cdsProdBin, grdBin, true); });
    bindClick(btnBinDelete, [] { deleteRow(iv().cdsProdBin); });
}

void TI_ProductForm::buildComponents() {
    tsComponents = new QWidget(pcDetails);
    pcDetails->addTab(tsComponents, QStringLiteral("Components"));
    auto *col = new QVBoxLayout(tsComponents);
    grdComponents =
        detailGrid(tsComponents, col, &iv().ProdAsm.ds, "grdComponents", &btnCompAdd, &btnCompDelete);
    btnRefreshCost = new QPushButton(QStringLiteral("Refresh Cost"), tsComponents);
    btnRefreshCost->setObjectName(QStringLiteral("btnRefreshCost"));
    setTag(btnRefreshCost, -1);
    // The last item of the column is the button row made by detailGrid. Index 2 puts Refresh Cost
    // after Add and Delete and before the stretch.
    if (auto *buttons = qobject_cast<QHBoxLayout *>(col->itemAt(col->count() - 1)->layout()))
        buttons->insertWidget(2, btnRefreshCost);
    bindClick(btnCompAdd, [this] { appendRow(iv().cdsProdAsm, grdComponents, true); });
    bindClick(btnCompDelete, [] { deleteRow(iv().cdsProdAsm); });
    bindClick(btnRefreshCost, [] { iv().RefreshComponentCosts(); });
    ComponentMenu = new QMenu(grdComponents);
    ComponentMenu->addAction(QStringLiteral("Open"), this,
                             [this] { RunHandler([this] { ComponentOpen(); }); });
    ComponentMenu->addAction(QStringLiteral("Product Transaction"), this, [this] {
        RunHandler([this] {
            // Nothing happens without a component row, or while no screen has been entered in the
            // service slot. The component's code serves as the title of the list.
            DataSet &c = iv().cdsProdAsm;
            if (c.Active() && !c.IsEmpty() && InventoryScreenServices.ShowProductTransactions)
                InventoryScreenServices.ShowProductTransactions(
                    c.FieldByName(QStringLiteral("RELPRODKEY")).AsInteger(), text(c, "RELPRODCODE"));
        });
    });
    ComponentMenu->addAction(QStringLiteral("Product Quick Info"), this, [this] {
        RunHandler([this] {
            // The party is left empty and substitutes are suppressed. The key the dialog returns
            // is dropped here, so changing to another product would have no effect.
            DataSet &c = iv().cdsProdAsm;
            if (c.Active() && !c.IsEmpty() && InventoryScreenServices.ShowProductQuickInfo)
                InventoryScreenServices.ShowProductQuickInfo(
                    c.FieldByName(QStringLiteral("RELPRODKEY")).AsInteger(), QString(), true);
        });
    });
    grdComponents->setContextMenuPolicy(Qt::CustomContextMenu);
    // popup returns at once, so the menu must live on after this handler; it is a child of the
    // grid and not a local object like the one in PictureMenu.
    connect(grdComponents, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { ComponentMenu->popup(grdComponents->mapToGlobal(p)); });
}

void TI_ProductForm::buildOther() {
    tsOther = new QWidget(pcDetails);
    pcDetails->addTab(tsOther, QStringLiteral("Other Details"));
    auto *row = new QHBoxLayout(tsOther);
    auto *fields = new QFormLayout;
    for (int n = 1; n <= 5; ++n) {
        edtUField[n] = new DBTextEdit(tsOther);
        edtUField[n]->setObjectName(QStringLiteral("edtUField%1").arg(n));
        edtUField[n]->setDataSource(&dsEntry);
        edtUField[n]->setDataField(QStringLiteral("UF%1CODE").arg(n));
        lblUFieldCaption[n] = new QLabel(QStringLiteral("User Field %1").arg(n), tsOther);
        fields->addRow(lblUFieldCaption[n], edtUField[n]);
    }
    auto *accounts = new QFormLayout;
    // The label is made by the caller, so those that applyCaptions renames or hides can be kept in
    // members. The sales account needs neither, and its label is not kept.
    const auto account = [&](const char *name, const char *field, QLabel *label) {
        auto *e = new DBLookupCombo(tsOther);
        e->setObjectName(QLatin1String(name));
        e->setDataSource(&dsEntry);
        e->setDataField(QLatin1String(field));
        accounts->addRow(label, e);
        return e;
    };
    lcbSalesAc = account("lcbSalesAc", "SAC_CODE", new QLabel(QStringLiteral("Sales"), tsOther));
    lblCostOfSales = new QLabel(QStringLiteral("Cost of Sales"), tsOther);
    lcbCostAc = account("lcbCostAc", "PAC_CODE", lblCostOfSales);
    lblInventoryAc = new QLabel(QStringLiteral("Inventory"), tsOther);
    lcbInventoryAc = account("lcbInventoryAc", "IAC_CODE", lblInventoryAc);
    lblCostCentre = new QLabel(QStringLiteral("Cost Centre"), tsOther);
    lcbCostCentre = account("lcbCostCentre", "CCKEY", lblCostCentre);
    lcbCostCentre->setClearOnDelete(true);
    lblTax = new QLabel(QStringLiteral("Tax"), tsOther);
    lcbTax = account("lcbTax", "TAX_CODE", lblTax);
    // The member is passed by reference to the pointer, so the helper both creates the editor and
    // stores it.
    const auto number = [&](DBCalcEdit *&e, const char *field, const QString &caption) {
        e = new DBCalcEdit(tsOther);
        e->setDataSource(&dsEntry);
        e->setDataField(QLatin1String(field));
        accounts->addRow(caption, e);
    };
    number(edtLength, "PROD_LENGTH", QStringLiteral("Length"));
    number(edtWidth, "PROD_WIDTH", QStringLiteral("Width"));
    number(edtHeight, "PROD_HEIGHT", QStringLiteral("Height"));
    number(edtWeight, "PROD_WEIGHT", QStringLiteral("Weight"));
    edtSize = new DBTextEdit(tsOther);
    edtSize->setDataSource(&dsEntry);
    edtSize->setDataField(QStringLiteral("PROD_SIZE"));
    accounts->addRow(QStringLiteral("Size"), edtSize);
    row->addLayout(fields, 1);
    row->addLayout(accounts, 1);
}

void TI_ProductForm::buildParties() {
    tsParties = new QWidget(pcDetails);
    // A single ampersand in a tab text marks a shortcut letter; the doubled one shows as a plain
    // "&".
    pcDetails->addTab(tsParties, QStringLiteral("Customers && Suppliers"));
    auto *row = new QHBoxLayout(tsParties);
    auto *supp = new QGroupBox(QStringLiteral("Suppliers"), tsParties);
    auto *sl = new QVBoxLayout(supp);
    grdSupplier = detailGrid(supp, sl, &iv().ProdSupp.ds, "grdSupplier", &btnSuppAdd, &btnSuppDelete);
    auto *cust = new QGroupBox(QStringLiteral("Customers"), tsParties);
    auto *cl = new QVBoxLayout(cust);
    grdCustomer = detailGrid(cust, cl, &iv().ProdCust.ds, "grdCustomer", &btnCustAdd, &btnCustDelete);
    row->addWidget(supp);
    row->addWidget(cust);
    bindClick(btnSuppAdd, [this] { appendRow(iv().cdsProdSupp, grdSupplier, true); });
    bindClick(btnSuppDelete, [] { deleteRow(iv().cdsProdSupp); });
    bindClick(btnCustAdd, [this] { appendRow(iv().cdsProdCust, grdCustomer, true); });
    bindClick(btnCustDelete, [] { deleteRow(iv().cdsProdCust); });
}

void TI_ProductForm::buildPrices(QHBoxLayout *into) {
    pcPrices = new QTabWidget(ClientArea);
    pcPrices->setObjectName(QStringLiteral("pcPrices"));
    tsSelling = new QWidget(pcPrices);
    pcPrices->addTab(tsSelling, QStringLiteral("Selling Price"));
    auto *sl = new QVBoxLayout(tsSelling);
    auto *sf = new QFormLayout;
    // The label is handed back only when asked for. Opening cost and last purchase price need it,
    // because applyItemType hides these labels together with their boxes.
    const auto number = [this](QFormLayout *f, QWidget *parent, const char *field, const QString &caption,
                               QLabel **label = nullptr) {
        auto *e = new DBCalcEdit(parent);
        e->setDataSource(&dsEntry);
        e->setDataField(QLatin1String(field));
        auto *l = new QLabel(caption, parent);
        f->addRow(l, e);
        if (label)
            *label = l;
        return e;
    };
    edtLastSale = figure(number(sf, tsSelling, "LASTSALPRICE", QStringLiteral("Last Sale Price")));
    edtRPrice = figure(number(sf, tsSelling, "RPRICE", QStringLiteral("Recommended Price")));
    edtDiscLimit = number(sf, tsSelling, "DISC_LIMIT", QStringLiteral("Discount Limit %"));
    sl->addLayout(sf);
    // There are no Add and Delete buttons here, and reloadLookups makes the price type column
    // read-only: the user changes the price of rows that are already there.
    grdPrice = new DataGrid(tsSelling);
    grdPrice->setObjectName(QStringLiteral("grdPrice"));
    grdPrice->setDataSource(&iv().ProdPrice.ds);
    grdPrice->setFindPanelVisible(false);
    sl->addWidget(grdPrice, 1);

    tsCost = new QWidget(pcPrices);
    pcPrices->addTab(tsCost, QStringLiteral("Cost Price"));
    auto *cl = new QVBoxLayout(tsCost);
    grpOpCost = new QGroupBox(tsCost);
    auto *cf = new QFormLayout(grpOpCost);
    edtOpCost = number(cf, grpOpCost, "LPKGOCOST", QStringLiteral("Opening Cost"), &lblOpCost);
    setTag(edtOpCost, 5);  // editable only where the opening may change
    edtLastPurchase = figure(
        number(cf, grpOpCost, "LASTPURPRICE", QStringLiteral("Last Purchase Price"), &lblLastPurchase));
    cl->addWidget(grpOpCost);
    grpStandardCost = new QGroupBox(QStringLiteral("Standard Cost"), tsCost);
    grpStandardCost->setObjectName(QStringLiteral("grpStandardCost"));
    auto *gl = new QVBoxLayout(grpStandardCost);
    grdCost = new DataGrid(grpStandardCost);
    grdCost->setObjectName(QStringLiteral("grdCost"));
    grdCost->setDataSource(&iv().ProdCost.ds);
    grdCost->setFindPanelVisible(false);
    // This grid has no Add button either, so new cost rows are entered in the grid itself.
    // btnSaveClick refuses an assembled product that has none.
    grdCost->setAppendAllowed(true);
    gl->addWidget(grdCost);
    cl->addWidget(grpStandardCost, 1);
    into->addWidget(pcPrices);
}

void TI_ProductForm::buildStatus(QVBoxLayout *into) {
    auto *strip = new QWidget(ClientArea);
    strip->setObjectName(QStringLiteral("StatusStrip"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    chkActive = new DBCheckBox(QStringLiteral("Active"), strip);
    chkActive->setObjectName(QStringLiteral("chkActive"));
    chkActive->setValues(1, 0);
    chkActive->setDataSource(&dsEntry);
    chkActive->setDataField(QStringLiteral("ISACTIVE"));
    row->addWidget(chkActive);
    btnDocuments = new QPushButton(QStringLiteral("Documents"), strip);
    btnDocuments->setObjectName(QStringLiteral("btnDocuments"));
    row->addWidget(btnDocuments);
    bindClick(btnDocuments, [this] {
        if (product().Active() && !product().IsEmpty())
            ShowProductDocuments(product().FieldByName(QStringLiteral("PRODKEY")).AsInteger(), this);
    });
    // The labels start empty; showStatus writes their texts and clears them when no product is
    // shown.
    const auto label = [&](const char *name) {
        auto *l = new QLabel(strip);
        l->setObjectName(QLatin1String(name));
        row->addWidget(l);
        return l;
    };
    lblCreated = label("lblCreated");
    lblModified = label("lblModified");
    lblStock = label("lblStock");
    lblAvgCost = new QLabel(QStringLiteral("Average Cost"), strip);
    row->addWidget(lblAvgCost);
    edtAvgCost = figure(new DBTextEdit(strip));
    edtAvgCost->setObjectName(QStringLiteral("edtAvgCost"));
    edtAvgCost->setDataSource(&dsEntry);
    edtAvgCost->setDataField(QStringLiteral("LPKGCOST"));
    edtAvgCost->setMaximumWidth(110);
    row->addWidget(edtAvgCost);
    lblReserved = label("lblReserved");
    lblOnOrder = label("lblOnOrder");
    row->addStretch();
    into->addWidget(strip);
    // A change without a field concerns the whole record, perhaps another product with another
    // item type, so it is treated like a changed ASSEMBLED. The handler reaches controls on all
    // pages through applyState, which is why it is installed only after they have been built.
    dsEntry.OnDataChange = [this](DataSource &, Field *field) {
        if (!field || field->FieldName().compare(QLatin1String("ASSEMBLED"), Qt::CaseInsensitive) == 0)
            RunHandler([this] { ItemTypeChanged(); });
        else if (field->FieldName().compare(QLatin1String("LPKGSTOCK"), Qt::CaseInsensitive) == 0)
            showStatus();  // the opening quantities typed add up here
    };
}

// ---- show -----------------------------------------------------------------------------------------------

void TI_ProductForm::reloadLookups() {
    // Called at each FormShow. The lists are opened first, then given to the combos and trees, and
    // only then are the grid columns built over them.
    TI_LkpDataModule &l = lk();
    for (DataSet *ds : {&l.cdsUnitL, &l.cdsLUnitL, &l.cdsPrintUnitL, &l.cdsManufL, &l.cdsLocL, &l.cdsBinL,
                        &l.cdsProdVendors, &l.cdsProdCustL, &l.cdsPriceTypeL, &l.cdsCategoryL,
                        &l.cdsProdTransL, &dmAccounts->cdsAcmasterL})
        openList(*ds);
    // The tax and cost centre lists are opened only where their module is switched on. The combos
    // below are given their list in both cases, but applyCaptions hides them when the module is
    // off.
    if (IsTaxEnabled)
        openList(dmAccounts->cdsTaxL);
    if (LCModuleEnabled)
        openList(dmAccounts->cdsCCentreL);
    lcbLowerUnit->setListSource(&l.cdsLUnitL, QStringLiteral("UNITKEY"), QStringLiteral("UNITDESC"));
    lcbDefaultUnit->setListSource(&l.cdsPrintUnitL, QStringLiteral("UNITKEY"), QStringLiteral("UNITDESC"));
    lcbManuf->setListSource(&l.cdsManufL, QStringLiteral("MANUFKEY"), QStringLiteral("MANUFDESC;MANUFCODE"));
    for (DBLookupCombo *c : {lcbSalesAc, lcbCostAc, lcbInventoryAc})
        c->setListSource(&dmAccounts->cdsAcmasterL, QStringLiteral("AC_CODE"),
                         QStringLiteral("AC_NAME;AC_CODE"));
    lcbTax->setListSource(&dmAccounts->cdsTaxL, QStringLiteral("TAX_CODE"),
                          QStringLiteral("TAX_CODE;TAX_NAME"));
    lcbCostCentre->setListSource(&dmAccounts->cdsCCentreL, QStringLiteral("CCKEY"),
                                 QStringLiteral("CCDESC;CCCODE"));
    tcbCategory->setListSource(&l.CategoryL.ds, QStringLiteral("CATKEY"), QStringLiteral("PARENTID"),
                               QStringLiteral("CATDESC"));
    // The tree on the details page and the drop-down tree in the head share one data source, so
    // both show the same categories.
    tlCategory->setDataSource(&l.CategoryL.ds);
    tlCategory->setFields(QStringLiteral("CATKEY"), QStringLiteral("PARENTID"), QStringLiteral("CATDESC"));
    tlCategory->rebuild();
    tlCategory->expandAll();

    // The form can be shown more than once, so each grid is emptied before its columns are added;
    // otherwise every show would add a second set.
    grdLocation->clearColumns();
    ivui::lookupColumn(grdLocation, "LOCKEY", QStringLiteral("Location"), &l.cdsLocL, "LOCKEY",
                       "LOCDESC;LOCCODE");
    // Whether the opening stock may be typed is decided later, in applyState, which finds this
    // column by its field name. The current stock is fixed as read-only here.
    GridColumn &open = grdLocation->addColumn(QStringLiteral("LPKGOSTOCK"), QStringLiteral("Opening Stock"));
    // As with the other columns below, the returned reference is finished with before the next
    // column is added, so nothing depends on whether adding one moves the earlier ones.
    open.footerSummary = SummaryKind::Sum;
    GridColumn &cur = grdLocation->addColumn(QStringLiteral("LPKGSTOCK"), QStringLiteral("Current Stock"));
    cur.readOnly = true;
    cur.footerSummary = SummaryKind::Sum;
    grdLocation->setFooterVisible(true);
    grdLocation->columnsChanged();

    grdBin->clearColumns();
    ivui::lookupColumn(grdBin, "LOCKEY", QStringLiteral("Location"), &l.cdsLocL, "LOCKEY", "LOCDESC;LOCCODE");
    ivui::lookupColumn(grdBin, "BINKEY", QStringLiteral("Bin"), &l.cdsBinL, "BINKEY", "BINDESC;BINCODE");
    grdBin->columnsChanged();

    // Suppliers and customers get the same four columns and differ only in the list of accounts
    // behind the name.
    for (auto [grid, list] :
         {std::pair{grdSupplier, &l.cdsProdVendors}, std::pair{grdCustomer, &l.cdsProdCustL}}) {
        grid->clearColumns();
        ivui::lookupColumn(grid, "AC_CODE", QStringLiteral("Name"), list, "AC_CODE", "AC_NAME;AC_CODE");
        ivui::lookupColumn(grid, "UNITKEY", QStringLiteral("Unit"), &l.cdsUnitL, "UNITKEY", "UNITDESC");
        grid->addColumn(QStringLiteral("PRICE"), QStringLiteral("Price"));
        grid->addColumn(QStringLiteral("END_DATE"), QStringLiteral("End Date"));
        grid->columnsChanged();
    }

    grdPrice->clearColumns();
    GridColumn &type = ivui::lookupColumn(grdPrice, "PTYPEKEY", QStringLiteral("Price Type"),
                                          &l.cdsPriceTypeL, "PTYPEKEY", "PTYPEDESC");
    type.readOnly = true;
    type.width = 200;
    grdPrice->addColumn(QStringLiteral("PRICE"), QStringLiteral("Price")).width = 120;
    grdPrice->columnsChanged();
    grdPrice->fitColumns();

    grdCost->clearColumns();
    grdCost->addColumn(QStringLiteral("COST_DATE"), QStringLiteral("Cost Date"));
    grdCost->addColumn(QStringLiteral("COST"), QStringLiteral("Cost"));
    grdCost->columnsChanged();

    grdComponents->clearColumns();
    // The code is the column where a component is entered. The description beside it is a
    // read-only lookup on the key, so it stays blank until RELPRODKEY is filled.
    GridColumn &code = grdComponents->addColumn(QStringLiteral("RELPRODCODE"), QStringLiteral("Code"));
    code.editor = ColumnEditor::UpperText;
    ivui::lookupColumn(grdComponents, "RELPRODKEY", QStringLiteral("Description"), &l.cdsProdTransL,
                       "PRODKEY", "PRODDESC")
        .readOnly = true;
    ivui::lookupColumn(grdComponents, "UNITKEY", QStringLiteral("Unit"), &l.cdsUnitL, "UNITKEY", "UNITDESC");
    grdComponents->addColumn(QStringLiteral("QUANTITY"), QStringLiteral("Quantity"));
    grdComponents->addColumn(QStringLiteral("PRICE"), QStringLiteral("Cost")).readOnly = true;
    GridColumn &amount = grdComponents->addColumn(QStringLiteral("amount"), QStringLiteral("Amount"));
    amount.readOnly = true;
    amount.footerSummary = SummaryKind::Sum;
    GridColumn &print = grdComponents->addColumn(QStringLiteral("PRINT_ITEM"), QStringLiteral("Print"));
    print.editor = ColumnEditor::Check;
    // The field stores the letters Y and N, which the check box needs to be told.
    print.checkedValue = QStringLiteral("Y");
    print.uncheckedValue = QStringLiteral("N");
    grdComponents->setFooterVisible(true);
    grdComponents->columnsChanged();
}

void TI_ProductForm::applyCaptions() {
    // The stripped text only decides whether there is a caption at all; the label gets the setting
    // as it stands. The first code has no visibility test here, as the screen cannot do without
    // it.
    const QString code1 = StripSymbolsAndBlanks(iv().Shared().SettingText("PCODE1CAPTION"));
    lblCodeCaption[1]->setText(code1.isEmpty() ? QStringLiteral("Code")
                                               : iv().Shared().SettingText("PCODE1CAPTION"));
    for (int n = 2; n <= 5; ++n) {
        const QString caption =
            iv().Shared().SettingText(QStringLiteral("PCODE%1CAPTION").arg(n).toLatin1().constData());
        // An empty setting leaves the label as built, for example "Code 3". Showing the field is a
        // separate setting that must be exactly 1, so a caption alone does not bring it up.
        if (!caption.isEmpty())
            lblCodeCaption[n]->setText(caption);
        const bool shown =
            iv().Shared().SettingInt(QStringLiteral("PCODE%1VISIBLE").arg(n).toLatin1().constData()) == 1;
        lblCodeCaption[n]->setVisible(shown);
        edtCode[n]->setVisible(shown);
    }
    for (int n = 1; n <= 5; ++n) {
        const QString caption =
            iv().Shared().SettingText(QStringLiteral("UFLD%1CAPTION").arg(n).toLatin1().constData());
        if (!caption.isEmpty())
            lblUFieldCaption[n]->setText(caption);
        const bool shown =
            iv().Shared().SettingInt(QStringLiteral("UFLD%1VISIBLE").arg(n).toLatin1().constData()) == 1;
        lblUFieldCaption[n]->setVisible(shown);
        edtUField[n]->setVisible(shown);
    }
    // Both modes use the same cost account field, PAC_CODE. With posting on it is called "Cost of
    // Sales" and the inventory account appears beside it; with posting off it is called "Purchase"
    // and the inventory account is hidden.
    const bool ivPosting = iv().Shared().SettingInt("IV_AC_POSTING") == 1;
    lblCostOfSales->setText(ivPosting ? QStringLiteral("Cost of Sales") : QStringLiteral("Purchase"));
    lblInventoryAc->setVisible(ivPosting);
    lcbInventoryAc->setVisible(ivPosting);
    lblCostCentre->setVisible(LCModuleEnabled);
    lcbCostCentre->setVisible(LCModuleEnabled);
    lblTax->setVisible(IsTaxEnabled);
    lcbTax->setVisible(IsTaxEnabled);
    const bool expiry = iv().Shared().SettingInt("SHOWEXPIRYDATE") == 1;
    lblExpiry->setVisible(expiry);
    edtExpiry->setVisible(expiry);
    // Under this one program code Kit and Assembled cannot be chosen. The buttons are found by
    // their text, so a caption changed in buildHead has to be changed here as well.
    if (CurrentProgCode == QLatin1String("MOLVOIS"))
        for (QAbstractButton *b : rgItemType->findChildren<QAbstractButton *>())
            if (b->text() == QLatin1String("Kit") || b->text() == QLatin1String("Assembled"))
                b->hide();
}

// One to four decimals give a decimal format and anything else an empty one: 2 becomes
// GetDecimalFormat(2), while 0 or 5 clears the format. Fields a set does not have are skipped.
void TI_ProductForm::applyFormats() {
    const int d = dmAccounts->AC_BaseCurrencyDecimals();
    const QString format = d >= 1 && d <= 4 ? GetDecimalFormat(d) : QString();
    const auto setFormat = [&](DataSet &ds, const char *field) {
        if (Field *f = ds.FindField(QLatin1String(field)))
            f->SetDisplayFormat(format);
    };
    for (const char *f : {"LASTSALPRICE", "LASTPURPRICE", "LPKGCOST", "LPKGOCOST", "RPRICE", "LABOURCOST"})
        setFormat(product(), f);
    setFormat(iv().cdsProdPrice, "PRICE");
    setFormat(iv().cdsProdSupp, "PRICE");
    setFormat(iv().cdsProdCust, "PRICE");
    setFormat(iv().cdsProdAsm, "PRICE");
    setFormat(iv().cdsProdAsm, "amount");
    setFormat(iv().cdsProdCost, "COST");
    // The total under the amounts belongs to the column and not to a field, so it needs the format
    // separately. The column exists only once reloadLookups has run.
    if (GridColumn *c = grdComponents->columnByField(QStringLiteral("amount")))
        c->footerFormat = format;
}

void TI_ProductForm::FormCreate() {
    TBaseMasterForm::FormCreate();
}

void TI_ProductForm::FormShow() {
    WaitCursor wait;
    // Read once per show and kept for applyItemType, which runs on every change of state; a right
    // changed meanwhile counts from the next show.
    costsVisible_ = CanViewCost();
    reloadLookups();
    applyCaptions();
    lockOpening_ = iv().LockOpening();
    // The category box shows the category's name, from the first product shown; its key is what an edit
    // of the text takes.
    dsutil::declare(product(), "CATKEY").OnGetText = [](Field &f, QString &text, bool display) {
        // If the record has no category name, or an empty one, the box falls back to the key
        // itself.
        const Field *name = f.Owner().FindField(QStringLiteral("category"));
        text = display && name && !name->AsString().isEmpty() ? name->AsString() : f.AsString();
    };
    qint32 key = LastProdKey;
    // Goes back to the product last used. If there is none, or it can no longer be opened, the
    // first product is shown instead.
    if (key <= 0 || !iv().OpenProduct(key))
        iv().OpenProduct(iv().ProductKeyAt(TProdMove::First, 0));
    // The formats are set on the fields of the open data sets, so this follows the opening of the
    // product.
    applyFormats();
    firstPages();
    dsEntryStateChange();
}

void TI_ProductForm::FormClose() {
    TBaseMasterForm::FormClose();
    // The product set belongs to the data module and lives on after the form, so a handler left
    // here would still replace the key by the name for others who read the field as display text.
    if (Field *cat = product().FindField(QStringLiteral("CATKEY")))
        cat->OnGetText = nullptr;
    for (DataSet *ds : iv().ProductDataSets()) ds->Close();
    DataSet &units = lk().cdsPrintUnitL;
    // This list also outlives the form; a filter left on it would still narrow the units for
    // whoever uses it next.
    units.SetFiltered(false);
    units.SetFilter(QString());
}

void TI_ProductForm::firstPages() {
    pcDetails->setCurrentIndex(0);
    pcPrices->setCurrentIndex(0);
}

// ---- state ----------------------------------------------------------------------------------------------

bool TI_ProductForm::editing() const {
    return product().Active() && product().IsEditing();
}

bool TI_ProductForm::inserting() const {
    return product().Active() && product().State() == DataSetState::Insert;
}

// Without a product the type counts as 0, Stock, so an empty screen shows the pages of a stock
// item.
int TI_ProductForm::itemType() const {
    return product().Active() && !product().IsEmpty()
               ? product().FieldByName(QStringLiteral("ASSEMBLED")).AsInteger()
               : 0;
}

// The order matters. The base class sets the buttons from dsEntry, changes waiting in the detail
// sets then override them, and applyState comes last because it reads the state of btnNew as its
// sign of work in progress.
void TI_ProductForm::dsEntryStateChange() {
    TBaseMasterForm::dsEntryStateChange();
    // Save and Undo stay while changes wait (a detail row alone, a refused save).
    bool pending = false;
    for (DataSet *ds : iv().ProductDataSets())
        pending = pending || (ds->Active() && (ds->IsEditing() || ds->ChangeCount() > 0));
    if (pending) {
        btnSave->setEnabled(true);
        btnUndo->setEnabled(true);
        btnNew->setEnabled(false);
        btnEdit->setEnabled(false);
        btnDelete->setEnabled(false);
        btnFind->setEnabled(false);
    }
    applyState();
}

void TI_ProductForm::applyState() {
    // Taken from the button and not from editing(): a location row added alone leaves the product
    // row in browse state, yet it must lock the moves between products just the same.
    const bool busy = !btnNew->isEnabled();  // inserting or editing
    const bool browse = !busy;
    const bool shown = product().Active() && !product().IsEmpty();
    for (QPushButton *b : {btnFirst, btnPrior, btnNext, btnLast}) b->setEnabled(browse);
    actClone->setEnabled(browse && shown);
    actUpdatePrice->setEnabled(browse);
    // The code and the item type are fixed once a product has been saved, so an edit does not open
    // them.
    edtCode1->setReadOnlyState(!inserting());
    rgItemType->setReadOnlyState(!inserting());
    for (int n = 1; n <= 4; ++n) {
        btnSubstPick[n]->setEnabled(busy);
        // Going to a substitute loads another product into the same data sets, so it is barred
        // while changes wait, and an empty code has nowhere to lead.
        btnSubstGo[n]->setEnabled(
            browse &&
            !text(product(), QStringLiteral("SUBST_PRODCODE%1").arg(n).toLatin1().constData()).isEmpty());
    }
    const bool stock = itemType() == 0;
    // A new stock item may have its opening figures typed; an existing one only if CanEditProdCost
    // agrees for its key. Kits, non-stock and assembled items never get here: for type 2 the test
    // on stock is false and the module is not asked.
    openingEditable_ =
        busy && stock &&
        (inserting() || (shown && iv().Shared().CanEditProdCost(
                                      product().FieldByName(QStringLiteral("PRODKEY")).AsInteger())));
    edtOpCost->setReadOnlyState(!openingEditable_);
    // The opening stock follows the product's state; a closed first period keeps the locations as they are.
    grdLocation->setEditable(busy && !lockOpening_);
    btnLocAdd->setEnabled(busy && !lockOpening_);
    btnLocDelete->setEnabled(busy && !lockOpening_);
    // The column can be missing: binding dsEntry in the constructor already leads here, before
    // reloadLookups has added any columns.
    if (GridColumn *c = grdLocation->columnByField(QStringLiteral("LPKGOSTOCK"))) {
        c->readOnly = !openingEditable_;
        grdLocation->columnsChanged();
    }
    imgPicture->setReadOnlyState(!busy);
    // The item type comes last and settles which pages and cost boxes are visible, whatever was
    // enabled above.
    showStatus();
    applyItemType();
}

void TI_ProductForm::showStatus() {
    DataSet &p = product();
    // With no product the five labels are cleared, or the figures of the previous one would
    // remain.
    if (!p.Active() || p.IsEmpty()) {
        for (QLabel *l : {lblCreated, lblModified, lblStock, lblReserved, lblOnOrder}) l->clear();
        return;
    }
    const auto date = [&](const char *f) {
        return p.FieldByName(QLatin1String(f)).AsDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm"));
    };
    lblCreated->setText(QStringLiteral("Created on: ") + date("CREATEDON"));
    lblModified->setText(QStringLiteral("Modified on: ") + date("MODIFIEDON") + QStringLiteral(" by ") +
                         text(p, "LASTUSER"));
    // DisplayText follows the field's display format, so the figure looks the same here as in a
    // bound editor.
    lblStock->setText(QStringLiteral("Stock: ") + p.FieldByName(QStringLiteral("LPKGSTOCK")).DisplayText());
    lblReserved->setText(QStringLiteral("Reserved: ") +
                         p.FieldByName(QStringLiteral("RESERVED_QTY")).DisplayText());
    lblOnOrder->setText(QStringLiteral("On Order: ") +
                        p.FieldByName(QStringLiteral("ONORDER_QTY")).DisplayText());
}

// Runs the whole of applyState and not just applyItemType, because the right to type opening cost
// and stock depends on the type as well.
void TI_ProductForm::ItemTypeChanged() {
    applyState();
}

void TI_ProductForm::applyItemType() {
    const int type = itemType();
    // Type 0 shows locations and opens the level fields; type 1 has neither locations nor
    // components; type 2 shows components only; type 3 shows both and opens the level fields too.
    const bool components = type == 2 || type == 3;
    const bool locations = type == 0 || type == 3;
    const bool levels = type == 0 || type == 3;
    // Pages are hidden and not removed, so their indexes and contents stay as they are when the
    // type changes back.
    pcDetails->setTabVisible(pcDetails->indexOf(tsComponents), components);
    pcDetails->setTabVisible(pcDetails->indexOf(tsLocation), locations);
    for (QWidget *w : std::initializer_list<QWidget *>{lcbManuf, edtPacking, edtBrand, edtMinLevel,
                                                       edtMaxLevel, edtReorder, edtRPrice, edtDiscLimit})
        w->setEnabled(levels);
    const bool standard = type == 3;
    grpStandardCost->setVisible(standard);
    // An assembled product has the standard cost grid in place of the opening cost. Both this and
    // the right to see costs must allow the box, so a change of type cannot bring it up for a user
    // without that right.
    lblOpCost->setVisible(!standard && costsVisible_);
    edtOpCost->setVisible(!standard && costsVisible_);
    lblOpCost->setText(QStringLiteral("Opening Cost"));
    // The box shows LPKGCOST for all types, but only for stock items is it labelled as an average.
    lblAvgCost->setText(type == 0 ? QStringLiteral("Average Cost") : QStringLiteral("Cost"));
    lblAvgCost->setVisible(costsVisible_);
    edtAvgCost->setVisible(costsVisible_);
    lblLastPurchase->setVisible(costsVisible_);
    edtLastPurchase->setVisible(costsVisible_);
    // Read from btnNew again, as in applyState, so the component grid and its buttons also stay
    // open while changes are pending.
    const bool busy = !btnNew->isEnabled();
    grdComponents->setEditable(busy);
    for (QPushButton *b : {btnCompAdd, btnCompDelete, btnRefreshCost}) b->setEnabled(busy);
}

// ---- commands -------------------------------------------------------------------------------------------

void TI_ProductForm::ShowProduct(qint32 key) {
    // The pages and buttons are brought up to date whether or not the key could be opened.
    iv().OpenProduct(key);
    firstPages();
    dsEntryStateChange();
}

void TI_ProductForm::Move(int move) {
    // Zero stands for no product shown; the module works out the wanted neighbour from this key.
    const qint32 shown = product().Active() && !product().IsEmpty()
                             ? product().FieldByName(QStringLiteral("PRODKEY")).AsInteger()
                             : 0;
    const qint32 key = iv().ProductKeyAt(TProdMove(move), shown);
    // A result of 0 or less means there is nowhere to go, and the present product stays on the
    // screen.
    if (key > 0)
        ShowProduct(key);
}

void TI_ProductForm::btnFindClick() {
    QVariant key;
    // A cancelled search and one that gives no key both leave the shown product alone.
    if (TSearchExForm::GetCodeFromQuery(iv().ProductSearchSQL(TProdSearch::Master), QStringLiteral("PRODKEY"),
                                        AcctDataConnection(), key, QStringLiteral("PRODDESC"),
                                        QStringLiteral("ProductMaster"), QStringLiteral("1")) &&
        key.isValid() && !key.isNull())
        ShowProduct(key.toInt());
}

void TI_ProductForm::btnNewClick() {
    TBaseMasterForm::btnNewClick();
    firstPages();
    // Filled in after the base class has started the new row, since the code belongs to that row.
    // It is only a proposal: the box is open while inserting and the user may type over it.
    if (iv().Shared().SettingInt("AUTOPRODCODE") == 1)
        product().FieldByName(QStringLiteral("PRODCODE1")).SetAsString(iv().GetNextProdCode());
    dsEntryStateChange();
    rgItemType->setFocus();
}

void TI_ProductForm::btnEditClick() {
    TBaseMasterForm::btnEditClick();
    dsEntryStateChange();
    // The description comes first in an edit, because the code box ahead of it is locked for an
    // existing product.
    edtDesc->setFocus();
}

void TI_ProductForm::edtCode1Exit() {
    if (!inserting())
        return;
    // The typed text must be in the field before it is completed; the box may not have passed it
    // on yet.
    edtCode1->commit();
    Field &code = product().FieldByName(QStringLiteral("PRODCODE1"));
    const QString completed = iv().CompletePrefixCode(code.AsString());
    // An unchanged code is not written back, which spares the row a change event without a change.
    if (completed != code.AsString())
        code.SetAsString(completed);
}

void TI_ProductForm::btnSaveClick() {
    // Text still standing in an editor would be missing from the save, so each editor passes its
    // value on first. DataEditor is not a QObject class and cannot be searched for directly, hence
    // the cast over all child objects.
    for (QObject *o : findChildren<QObject *>())
        if (auto *e = dynamic_cast<DataEditor *>(o))
            e->commit();
    firstPages();
    DataSet &p = product();
    // Stops before anything is written: the product stays in its editing state with the values
    // typed so far.
    if (itemType() == 3 && (!iv().cdsProdCost.Active() || iv().cdsProdCost.IsEmpty())) {
        MessageDlg(QStringLiteral("Standard cost not entered!"), mtInformation, mbOK);
        return;
    }
    // A new row whose save was refused may have left the insert state but still counts as
    // inserted. Testing the state alone would then save the second attempt as an edit.
    const bool isNew = p.State() == DataSetState::Insert || p.GetUpdateStatus() == UpdateStatus::Inserted;
    TIvSaveResult r;
    {
        // The inner block ends the wait cursor before a message box can open below.
        WaitCursor wait;
        r = iv().SaveProduct(isNew ? TProdSaveMode::New : TProdSaveMode::Edit);
    }
    // Done for every outcome: after a refused save the waiting changes keep Save and Undo enabled.
    dsEntryStateChange();
    switch (r.outcome) {
        case TIvSaveResult::Outcome::Saved:
            break;
        case TIvSaveResult::Outcome::Stopped:
            MessageDlg(r.message, mtInformation, mbOK);
            return;
        default:
            // The prefix is put on once: "x" becomes "Error: x", a text that already starts with
            // it stays as it is, and an empty message stays empty.
            MessageDlg(r.message.startsWith(QLatin1String("Error: ")) || r.message.isEmpty()
                           ? r.message
                           : QStringLiteral("Error: ") + r.message,
                       mtError, mbOK);
            return;
    }
    // Reached only after a successful save, as the other outcomes have returned above. The export
    // runs only with synchronisation switched on and a service present.
    if (SyncEnabled && InventoryServices.ExportMasterFiles) {
        // The day's masters for every branch.
        WaitCursor wait;
        InventoryServices.ExportMasterFiles(AcctDataConnection().params().database, SyncFolder, QString());
    }
    btnNew->setFocus();
}

// The module takes its data sets back first and the base handler follows. The state is worked out
// once more at the end, because dsEntry watches the product row and not the detail sets.
void TI_ProductForm::btnUndoClick() {
    firstPages();
    iv().UndoProduct();
    TBaseMasterForm::btnUndoClick();
    dsEntryStateChange();
}

void TI_ProductForm::btnDeleteClick() {
    DataSet &p = product();
    if (!p.Active() || p.IsEmpty())
        return;
    if (MessageDlg(QStringLiteral("Are you sure to delete this item?"), mtConfirmation, mbYesNo) != mrYes)
        return;
    const TIvSaveResult r = iv().SaveProduct(TProdSaveMode::Delete);
    if (!r.saved()) {
        // A refused deletion is undone before the message opens, so the product is back on the
        // screen while the user reads why.
        iv().UndoProduct();
        dsEntryStateChange();
        MessageDlg(r.message.startsWith(QLatin1String("Error: ")) ? r.message
                                                                  : QStringLiteral("Error: ") + r.message,
                   mtError, mbOK);
        return;
    }
    dsEntryStateChange();
}

bool TI_ProductForm::FormKeyPress(QKeyEvent *Key) {
    // F3 and F5 are also the shortcuts of the menu entries; either way leads to the same two
    // methods. Returning true reports the key as used.
    if (Key->key() == Qt::Key_F3) {
        RunHandler([this] { TransactionsClick(); });
        return true;
    }
    if (Key->key() == Qt::Key_F5) {
        RunHandler([this] { QuickInfoClick(); });
        return true;
    }
    // The component code: Enter looks the typed code up, an empty or unknown one opens the search.
    if ((Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter) &&
        grdComponents->isAncestorOf(QApplication::focusWidget())) {
        DataSet &c = iv().cdsProdAsm;
        // Only a row whose product key is still empty needs looking up. The call is queued, so the
        // grid finishes with Enter and can pass on the typed code before ComponentCodeEntered
        // reads it.
        if (c.Active() && c.IsEditing() && c.FieldByName(QStringLiteral("RELPRODKEY")).IsNull())
            QMetaObject::invokeMethod(
                this, [this] { RunHandler([this] { ComponentCodeEntered(); }); }, Qt::QueuedConnection);
        // False lets the key travel on to the grid, and the base class is not asked about it.
        return false;
    }
    return TBaseMasterForm::FormKeyPress(Key);
}

void TI_ProductForm::CategoryChosen(const QVariant &key) {
    // The combo's read-only state stands for the whole screen's: while it is locked, a click in
    // the tree changes nothing.
    if (!key.isValid() || tcbCategory->readOnlyState())
        return;
    // The screen can be open for changes because of a detail row alone, with the product row still
    // in browse state; a value can be set only once that row is being edited.
    if (!product().IsEditing())
        product().Edit();
    product().FieldByName(QStringLiteral("CATKEY")).SetValue(key);
    edtDesc->setFocus();
}

void TI_ProductForm::PictureMenu(const QPoint &pos) {
    if (!editing())
        return;
    QMenu menu(this);
    QAction *load = menu.addAction(QStringLiteral("Load..."));
    QAction *clear = menu.addAction(QStringLiteral("Clear"));
    // A menu closed without a choice returns null, which matches neither entry, so nothing
    // happens.
    QAction *chosen = menu.exec(imgPicture->mapToGlobal(pos));
    DataSet &img = iv().cdsProdImage;
    if (chosen == load) {
        const QString path =
            QFileDialog::getOpenFileName(this, QStringLiteral("Picture"), QString(),
                                         QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif)"));
        if (path.isEmpty())
            return;
        // The picture set is used as a single row: the first picture adds it, a later one replaces
        // its content. Choosing no file has already returned, so no empty row is left behind.
        if (img.IsEmpty())
            img.Append();
        else
            img.Edit();
        if (!imgPicture->loadFromFile(path))
            MessageDlg(QStringLiteral("The file is no picture."), mtError, mbOK);
    } else if (chosen == clear && !img.IsEmpty()) {
        img.Delete();
    }
}

// ---- substitutes and components -------------------------------------------------------------------------

void TI_ProductForm::SubstPick(int n) {
    QVariant key;
    // Literals are used because the pointer is needed beyond this statement. The
    // arg(n).toLatin1().constData() form found elsewhere points into a temporary that lasts only
    // to the end of its own expression.
    const char *field = n == 1   ? "SUBST_PRODCODE1"
                        : n == 2 ? "SUBST_PRODCODE2"
                        : n == 3 ? "SUBST_PRODCODE3"
                                 : "SUBST_PRODCODE4";
    if (!product().IsEditing())
        product().Edit();
    Field &f = product().FieldByName(QLatin1String(field));
    // Emptied before the search opens, so cancelling it, or picking the product itself, leaves no
    // substitute. As the box cannot be typed in, this is also how one is removed.
    f.SetAsString(QString());
    if (!TSearchExForm::GetCodeFromQuery(
            iv().ProductSearchSQL(TProdSearch::Substitute), QStringLiteral("PRODKEY"), AcctDataConnection(),
            key, QStringLiteral("PRODDESC"), QStringLiteral("ProductMaster"), QStringLiteral("1")) ||
        !key.isValid() || key.isNull())
        return;
    if (key.toInt() == product().FieldByName(QStringLiteral("PRODKEY")).AsInteger()) {
        MessageDlg(QStringLiteral("Cannot select the same product as substitute product!"), mtInformation,
                   mbOK);
        return;
    }
    // The product row stores the substitute's code and not its key, the form that SubstGo later
    // opens it by.
    f.SetAsString(iv().Shared().GetProdCodeFromProdKey(key.toInt()));
}

void TI_ProductForm::SubstGo(int n) {
    const QString code = text(product(), QStringLiteral("SUBST_PRODCODE%1").arg(n).toLatin1().constData());
    // A code that no longer opens a product leaves the present one on the screen, with its pages
    // untouched.
    if (!code.isEmpty() && iv().OpenProductByCode(code)) {
        firstPages();
        dsEntryStateChange();
    }
}

void TI_ProductForm::ComponentSearch() {
    DataSet &c = iv().cdsProdAsm;
    QVariant key;
    const qint32 self = product().FieldByName(QStringLiteral("PRODKEY")).AsInteger();
    if (!TSearchExForm::GetCodeFromQuery(iv().ProductSearchSQL(TProdSearch::Component, self),
                                         QStringLiteral("PRODKEY"), AcctDataConnection(), key,
                                         QStringLiteral("PRODDESC"), QStringLiteral("ProductMaster"),
                                         QStringLiteral("3")) ||
        !key.isValid() || key.isNull())
        return;
    if (!c.IsEditing())
        c.Edit();
    // Only the code is written here; RELPRODKEY is not set by this form, and the description
    // column follows that key.
    c.FieldByName(QStringLiteral("RELPRODCODE"))
        .SetAsString(iv().Shared().GetProdCodeFromProdKey(key.toInt()));
}

void TI_ProductForm::ComponentCodeEntered() {
    DataSet &c = iv().cdsProdAsm;
    // This runs later than the key press that asked for it, so the row and its empty product key
    // are checked again.
    if (!c.Active() || c.IsEmpty())
        return;
    const QString code = text(c, "RELPRODCODE").trimmed();
    if (!c.FieldByName(QStringLiteral("RELPRODKEY")).IsNull())
        return;
    // A typed code that the module knows needs no help. An empty or unknown one opens the search,
    // whose choice then replaces the typed text.
    if (code.isEmpty() || iv().Shared().GetProdKeyFromProdCode(code) <= 0)
        ComponentSearch();
}

void TI_ProductForm::ComponentOpen() {
    DataSet &c = iv().cdsProdAsm;
    // Opening the component replaces the product on the screen together with its component rows,
    // so it is refused during an edit.
    if (editing() || !c.Active() || c.IsEmpty())
        return;
    // text() returns a copy, so the code stays valid while the component set it came from is
    // loaded again.
    if (iv().OpenProductByCode(text(c, "RELPRODCODE"))) {
        firstPages();
        dsEntryStateChange();
    }
}

// ---- options --------------------------------------------------------------------------------------------

void TI_ProductForm::CloneClick() {
    if (editing() || !product().Active() || product().IsEmpty())
        return;
    {
        WaitCursor wait;
        iv().CloneProduct();
    }
    firstPages();
    dsEntryStateChange();
    // The code is what the user is expected to give the copy first, so the keyboard starts there.
    edtCode1->setFocus();
}

void TI_ProductForm::ExportClick() {
    // Tested before the list is built, so no work is done when the exchange is missing.
    if (!AccountsServices.ShowExcelExport)
        throw EMvException(QStringLiteral("The spreadsheet exchange is not available."));
    {
        WaitCursor wait;
        // MemTable is the meeting point of both directions: it is filled here and the exchange
        // gets only a title, while on import the exchange comes first and the product list is read
        // from the table.
        iv().ExportProductList(dmAccounts->MemTable);
    }
    AccountsServices.ShowExcelExport(QStringLiteral("Product List"));
}

void TI_ProductForm::ImportClick() {
    if (!AccountsServices.ImportFromExcel)
        throw EMvException(QStringLiteral("The spreadsheet exchange is not available."));
    // False means there is nothing to take in, and the product on the screen is not reloaded.
    if (!AccountsServices.ImportFromExcel())
        return;
    DataSet &table = dmAccounts->MemTable;
    // Shared by success and failure: it closes the table and opens the shown product again, so
    // that values changed by the import appear. With no product shown the key is 0.
    const auto done = [&] {
        table.Close();
        const qint32 key = product().Active() && !product().IsEmpty()
                               ? product().FieldByName(QStringLiteral("PRODKEY")).AsInteger()
                               : 0;
        iv().OpenProduct(key);
        dsEntryStateChange();
    };
    // An import that fails has to leave the table closed and the screen reloaded as well, so the
    // clean-up runs before the error is passed on. The wait cursor has ended by then, as it
    // belongs to the try block.
    try {
        WaitCursor wait;
        iv().ImportProductList(table);
    } catch (...) {
        done();
        throw;
    }
    done();
}

void TI_ProductForm::TransactionsClick() {
    // The description becomes the title of the list. Without a product on the screen the call is
    // dropped, which matters because F3 arrives here from the keyboard too.
    if (product().Active() && !product().IsEmpty() && InventoryScreenServices.ShowProductTransactions)
        InventoryScreenServices.ShowProductTransactions(
            product().FieldByName(QStringLiteral("PRODKEY")).AsInteger(), text(product(), "PRODDESC"));
}

void TI_ProductForm::QuickInfoClick() {
    if (product().Active() && !product().IsEmpty() && InventoryScreenServices.ShowProductQuickInfo)
        InventoryScreenServices.ShowProductQuickInfo(
            product().FieldByName(QStringLiteral("PRODKEY")).AsInteger(), QString(), true);
}

void TI_ProductForm::UpdatePriceClick() {
    if (MainForm)
        MainForm->CreateForm(QStringLiteral("TI_UpdatePriceForm"), this, QString());
}
