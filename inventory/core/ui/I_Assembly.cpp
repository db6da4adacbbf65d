/*
 * Runs the screen for assembling and dismantling products: a header, a page of entered items and a
 * page of issued stock, bound to three datasets of the stock document object. The constructor
 * opens the lookup lists first, since the location box is filled from one of them, and connects
 * the data after the widgets its handlers touch have been built. Find, navigation and showing the
 * form load a document through openNumber, and documentShown then derives the stamps and buttons
 * from the header record. Save, post and cancel are carried out by the stock object, after which
 * the same refresh runs. The location for new lines is kept between sessions in the company
 * settings.
 */
#include "I_Assembly.h"

#include "I_BaseTransForm.h"
#include "I_LineEntry.h"
#include "InventoryScreens.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/SearchEx.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "inventory/core/InventoryServices.h"
#include "inventory/core/IvStockDocs.h"
#include "inventory/core/ui/IvScreenParts.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiTags.h"
#include "shell/core/DataChain.h"
#include "shell/core/Errors.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/SessionState.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

TI_DataModule &iv() {
    return *I_DataModule;
}

TIvStockDocs &stock() {
    return I_DataModule->StockDocs();
}

// Looked up on every call instead of being kept in a member, so the handlers have no dataset
// pointer of their own that could go stale.
DataSet &head() {
    return stock().cdsAsmMas;
}

DataSet &lines() {
    return stock().cdsAsmDet;
}

// Returns the widget it was given, so a creation can be wrapped in the call and assigned in one
// expression. A tag of 0 means that none is set and whatever the widget has stays.
template <class T>
T *named(T *w, const char *name, int tag = 0) {
    w->setObjectName(QLatin1String(name));
    if (tag != 0)
        setTag(w, tag);
    return w;
}

// The hourglass over a long action.
struct Hourglass {
    // Qt stacks override cursors, so each set needs exactly one restore. Doing it in the
    // destructor restores the cursor on an early return or an exception as well.
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

TI_AssemblyForm::TI_AssemblyForm(QWidget *parent) : TBaseTransForm(parent) {
    setObjectName(QStringLiteral("TI_AssemblyForm"));
    setWindowTitle(QStringLiteral("Assemble / Dismantle"));
    // Has to come before buildPages, which copies the locations into a combo box by walking the
    // open list.
    for (DataSet *list :
         {&I_LkpDataModule->cdsLocL, &I_LkpDataModule->cdsProductL, &I_LkpDataModule->cdsUnitL})
        if (!list->Active())
            list->Open();

    buildToolBar();
    buildHeader();
    buildPages();
    buildLineMenu();
    connectData();
    // Brings the buttons and stamps in line with the data once everything is connected. During
    // construction a virtual call stops at this class anyway; the qualified name makes that plain.
    TI_AssemblyForm::dsEntryStateChange();
}

// The tool bar: navigation in front, Post after Cancel; no direct print.
void TI_AssemblyForm::buildToolBar() {
    btnPrintDirect->hide();
    pnlNavig = AddNavigationPanel(*this, {&btnFirst, &btnPrior, &btnNext, &btnLast},
                                  {"First", "Prior", "Next", "Last"});
    auto *bar = qobject_cast<QHBoxLayout *>(Panel1->layout());
    cxBtnPost = named(new QPushButton(QStringLiteral("P&ost"), Panel1), "cxBtnPost");
    cxBtnPost->setToolTip(QStringLiteral("Post the issued stock as a stock adjustment"));
    // Placed by the position of btnDelete rather than a fixed index: with Cancel at position 5,
    // Post goes in at 6 and later items move up.
    bar->insertWidget(bar->indexOf(btnDelete) + 1, cxBtnPost);
}

// The header: number, date, direction, verified, and the posted and cancelled stamps.
void TI_AssemblyForm::buildHeader() {
    auto *main = qobject_cast<QVBoxLayout *>(pnlTrans->layout());
    auto *header = named(new QGroupBox(pnlTrans), "cxgrpTransH");
    auto *hl = new QHBoxLayout(header);
    auto *numbers = new QFormLayout;
    cxdbtxtAsmNo = named(new DBTextEdit(header), "cxdbtxtAsmNo", -1);
    cxdbtxtAsmNo->setReadOnly(true);
    // Tab passes over the number, but a click still gives it the focus, so it can be selected and
    // copied.
    cxdbtxtAsmNo->setFocusPolicy(Qt::ClickFocus);
    cxdbtxtAsmNo->setDataField(QStringLiteral("ASMNO"));
    cxdbeAsmDate = named(new DBDateEdit(header), "cxdbeAsmDate");
    cxdbeAsmDate->setDataField(QStringLiteral("ASMDATE"));
    for (QWidget *w : std::initializer_list<QWidget *>{cxdbtxtAsmNo, cxdbeAsmDate}) w->setMaximumWidth(160);
    numbers->addRow(QStringLiteral("No"), cxdbtxtAsmNo);
    numbers->addRow(QStringLiteral("Date"), cxdbeAsmDate);
    hl->addLayout(numbers);
    cxRgAssemble = named(new DBRadioGroup(QString(), header), "cxRgAssemble");
    // These values are what ASMTYPE holds, and btnPrintClick compares with 2 to choose its title;
    // change them together.
    cxRgAssemble->addItem(QStringLiteral("Assemble"), 1);
    cxRgAssemble->addItem(QStringLiteral("Dismantle"), 2);
    cxRgAssemble->setDataField(QStringLiteral("ASMTYPE"));
    hl->addWidget(cxRgAssemble);
    cxdbchkVerified = named(new DBCheckBox(QStringLiteral("Verified"), header), "cxdbchkVerified");
    cxdbchkVerified->setDataField(QStringLiteral("VERIFIED"));
    cxdbchkVerified->setValues(QStringLiteral("Y"), QStringLiteral("N"));
    hl->addWidget(cxdbchkVerified);
    hl->addStretch();
    // Both stamps are put into the layout here, and documentShown decides which of them is visible
    // for the record in view.
    lblPosted = named(new QLabel(QStringLiteral("POSTED"), header), "lblPosted");
    lblPosted->setStyleSheet(QStringLiteral("color: #1a7f37; font-size: 18px; font-weight: bold;"));
    pnlCancelled = named(new QLabel(QStringLiteral("Cancelled"), header), "pnlCancelled");
    pnlCancelled->setStyleSheet(
        QStringLiteral("color: red; font-size: 18px; font-weight: bold; "
                       "border: 2px solid red; padding: 0 6px;"));
    hl->addWidget(lblPosted);
    hl->addWidget(pnlCancelled);
    // The editors share one data source, which gets its dataset later in connectData; until then
    // they have nothing to show.
    for (DataEditor *e :
         std::initializer_list<DataEditor *>{cxdbtxtAsmNo, cxdbeAsmDate, cxRgAssemble, cxdbchkVerified})
        e->setDataSource(&dsEntry);
    main->addWidget(header);
}

// The pages: the assembled items with their location, the issued stock.
void TI_AssemblyForm::buildPages() {
    auto *main = qobject_cast<QVBoxLayout *>(pnlTrans->layout());
    cxPageControl1 = named(new QTabWidget(pnlTrans), "cxPageControl1");
    cxTabAssembled = named(new QWidget(cxPageControl1), "cxTabAssembled");
    auto *al = new QVBoxLayout(cxTabAssembled);
    auto *tools = new QHBoxLayout;
    lblLocation = named(new QLabel(QStringLiteral("Location"), cxTabAssembled), "lblLocation");
    cxlkpLocation = named(new QComboBox(cxTabAssembled), "cxlkpLocation");
    DataSet &locs = I_LkpDataModule->cdsLocL;
    // Rows are numbered from 1. The description becomes the text and the key the item data, which
    // is what LineLocation returns. The copy is made once, so a location added to the list
    // afterwards is missing from this box until the form is created again.
    for (int r = 1; r <= locs.RecordCount(); ++r)
        cxlkpLocation->addItem(locs.ValueAt(r, locs.FieldByName(QStringLiteral("LOCDESC"))).toString(),
                               locs.ValueAt(r, locs.FieldByName(QStringLiteral("LOCKEY"))));
    cxbtnAdd = named(new QPushButton(QStringLiteral("Add"), cxTabAssembled), "cxbtnAdd", -1);
    cxbtnDel = named(new QPushButton(QStringLiteral("Delete"), cxTabAssembled), "cxbtnDel", -1);
    tools->addWidget(lblLocation);
    tools->addWidget(cxlkpLocation);
    tools->addStretch();
    tools->addWidget(cxbtnAdd);
    tools->addWidget(cxbtnDel);
    al->addLayout(tools);
    cxgrdProdEntry = named(new DataGrid(cxTabAssembled), "cxgrdProdEntry");
    cxgrdProdEntry->setDataSource(&dsDetEntry);
    cxgrdProdEntry->setAppendAllowed(true);
    cxgrdProdEntry->setEnterMovesToNextCell(true);
    cxgrdProdEntry->setDeleteConfirmation(false);
    cxgrdProdEntry->setSortingAllowed(false);
    // The search callback captures the form, so the helper must not use it after the form is gone.
    LineEntry = new TIvLineEntry(this, cxgrdProdEntry, [this] { ProductSearch(); });
    LineEntry->AddCodeColumn();
    ivui::lookupColumn(cxgrdProdEntry, "PRODKEY", QStringLiteral("Description"),
                       &I_LkpDataModule->cdsProductL, "PRODKEY", "PRODDESC")
        .readOnly = true;
    ivui::lookupColumn(cxgrdProdEntry, "LOCKEY", QStringLiteral("Assembly Location"), &locs, "LOCKEY",
                       "LOCDESC")
        .width = 150;
    // Uses the same location list as the column before it but a field of its own, so a line can
    // name one location for the assembly and another for its components.
    ivui::lookupColumn(cxgrdProdEntry, "COMP_LOCKEY", QStringLiteral("Components Location"), &locs, "LOCKEY",
                       "LOCDESC")
        .width = 160;
    LineEntry->AddUnitColumn();
    cxgrdProdEntry->addColumn(QStringLiteral("QUANTITY"), QStringLiteral("Quantity"));
    cxgrdProdEntry->columnsChanged();
    al->addWidget(cxgrdProdEntry, 1);
    cxPageControl1->addTab(cxTabAssembled, QStringLiteral("Assembled Items"));

    cxTabIssued = named(new QWidget(cxPageControl1), "cxTabIssued");
    auto *il = new QVBoxLayout(cxTabIssued);
    il->addWidget(new QLabel(QStringLiteral("Issued Items"), cxTabIssued));
    cxgrdIssued = named(new DataGrid(cxTabIssued), "cxgrdIssued");
    cxgrdIssued->setDataSource(&dsSubDetEntry);
    cxgrdIssued->setSortingAllowed(false);
    // This column and the next read the same PRODKEY; they differ only in the lookup field, which
    // gives the code here and the description there.
    ivui::lookupColumn(cxgrdIssued, "PRODKEY", QStringLiteral("Code"), &I_LkpDataModule->cdsProductL,
                       "PRODKEY", "PRODCODE1");
    ivui::lookupColumn(cxgrdIssued, "PRODKEY", QStringLiteral("Description"), &I_LkpDataModule->cdsProductL,
                       "PRODKEY", "PRODDESC");
    ivui::lookupColumn(cxgrdIssued, "LOCKEY", QStringLiteral("Location"), &locs, "LOCKEY", "LOCDESC");
    ivui::lookupColumn(cxgrdIssued, "UNITKEY", QStringLiteral("Unit"), &I_LkpDataModule->cdsUnitL, "UNITKEY",
                       "UNITDESC");
    cxgrdIssued->addColumn(QStringLiteral("QUANTITY"), QStringLiteral("Quantity"));
    cxgrdIssued->columnsChanged();
    cxgrdIssued->setEditable(false);
    il->addWidget(cxgrdIssued, 1);
    cxPageControl1->addTab(cxTabIssued, QStringLiteral("Issued Stock"));
    main->addWidget(cxPageControl1, 1);
}

// The line menu: transactions F3, quick info F5.
void TI_AssemblyForm::buildLineMenu() {
    CloneTransaction1->setVisible(false);
    // Runs before the new actions are added, so it clears only the separators inherited with the
    // menu, which would otherwise frame nothing.
    for (QAction *a : PopupMenu->actions())
        if (a->isSeparator())
            a->setVisible(false);
    ProductTransaction1 = PopupMenu->addAction(QStringLiteral("Product Transaction"));
    ProductTransaction1->setObjectName(QStringLiteral("ProductTransaction1"));
    ProductTransaction1->setShortcut(Qt::Key_F3);
    ProductQuickInfo1 = PopupMenu->addAction(QStringLiteral("Product Quick Info"));
    ProductQuickInfo1->setObjectName(QStringLiteral("ProductQuickInfo1"));
    ProductQuickInfo1->setShortcut(Qt::Key_F5);
    for (QAction *a : {ProductTransaction1, ProductQuickInfo1}) {
        setTag(a, 520);
        // Limits F3 and F5 to when the focus is in this form or one of its children, so other open
        // windows can use the same keys. The shortcut works only because the action is also added
        // to the form, not just to the menu.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    for (DataGrid *g : {cxgrdProdEntry, cxgrdIssued}) {
        g->view()->setContextMenuPolicy(Qt::CustomContextMenu);
        // For a scrolling view Qt reports the position in viewport coordinates, so it is mapped
        // from the viewport; mapping from the view itself would shift the menu by the size of the
        // headers.
        connect(g->view(), &QWidget::customContextMenuRequested, this,
                [this, g](const QPoint &pos) { PopupMenu->popup(g->view()->viewport()->mapToGlobal(pos)); });
    }
    connect(ProductTransaction1, &QAction::triggered, this,
            [this] { RunHandler([this] { ShowProductTransactions(); }); });
    connect(ProductQuickInfo1, &QAction::triggered, this,
            [this] { RunHandler([this] { ShowProductQuickInfo(); }); });
}

// The datasets, the buttons and the direction's and the lines' changes.
void TI_AssemblyForm::connectData() {
    // The OnDataChange handlers are assigned further down, so attaching the datasets does not run
    // them; the constructor's closing call does the first refresh.
    dsEntry.SetDataSet(&head());
    dsDetEntry.SetDataSet(&lines());
    dsSubDetEntry.SetDataSet(&stock().cdsAsmItems);
    bindClick(btnFirst, [this] { Navigate(TIvMove::First); });
    bindClick(btnPrior, [this] { Navigate(TIvMove::Prior); });
    bindClick(btnNext, [this] { Navigate(TIvMove::Next); });
    bindClick(btnLast, [this] { Navigate(TIvMove::Last); });
    bindClick(btnFind, [this] { btnFindClick(); });
    bindClick(cxBtnPost, [this] { cxBtnPostClick(); });
    bindClick(cxbtnAdd, [this] { cxbtnAddClick(); });
    bindClick(cxbtnDel, [this] { cxbtnDelClick(); });
    // Changing the choice toggles two buttons, one off and one on, and the test lets only the
    // newly chosen one act. The signal also comes when code changes the choice, not just on a
    // click.
    for (QRadioButton *b : cxRgAssemble->findChildren<QRadioButton *>())
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                cxPageControl1->setCurrentWidget(cxTabAssembled);
        });
    connect(cxPageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        // The issued rows follow the lines when they are looked at during entry.
        if (cxPageControl1->widget(page) == cxTabIssued && head().Active() && head().IsEditing())
            RunHandler([] { stock().RebuildAssemblyItems(); });
    });
    dsEntry.OnDataChange = [this](DataSource &, Field *) { documentShown(); };
    dsDetEntry.OnDataChange = [this](DataSource &, Field *) {
        // The direction is chosen before the first line.
        DataSet &l = lines();
        // A first line that is appended but not yet posted can leave the dataset counting as
        // empty, so the Insert state is tested too. Without it the direction could still be
        // switched while that line is being typed.
        cxRgAssemble->setEnabled(!l.Active() || (l.IsEmpty() && l.State() != DataSetState::Insert));
    };
}

TI_AssemblyForm::~TI_AssemblyForm() {
    // Both handlers capture this form and reach its widgets. Dropping them first keeps a data
    // change during teardown from calling into a partly destroyed object.
    dsEntry.OnDataChange = nullptr;
    dsDetEntry.OnDataChange = nullptr;
}

// ---- the document in view
// ----------------------------------------------------------------------------------

qint32 TI_AssemblyForm::shownNumber() const {
    DataSet &h = head();
    // Zero stands for no stored document in view, which includes a new assembly not yet saved.
    // Printing stops on it, and Navigate passes it on as the starting point.
    if (!h.Active() || h.IsEmpty() || h.State() == DataSetState::Insert)
        return 0;
    return h.FieldByName(QStringLiteral("ASMNO")).AsInteger();
}

bool TI_AssemblyForm::openNumber(qint32 number) {
    const bool found = IvOpenDocumentByNumber(stock().famAsm, 0, number);
    // Refreshes whether or not the number was found, so the stamps and buttons match what the
    // datasets now hold. Callers that need to know use the returned flag.
    documentShown();
    return found;
}

// Works everything out from the record and keeps no state of its own, so it can be called at any
// time, even with the header closed. For example, an active assembly with ADJKEY 7 in browse state
// shows POSTED and has Edit, Post and Cancel enabled; btnDeleteClick then refuses the cancel.
void TI_AssemblyForm::documentShown() {
    DataSet &h = head();
    const bool shown = h.Active() && !h.IsEmpty();
    // The test of shown comes first, so the status is not read from a closed or empty dataset.
    const bool cancelled =
        shown && h.FieldByName(QStringLiteral("TRAN_STATUS")).AsString() == QLatin1String("C");
    pnlCancelled->setVisible(cancelled);
    lblPosted->setVisible(shown && h.FieldByName(QStringLiteral("ADJKEY")).AsInteger() > 0);
    // Edit, Post and Cancel: a stored active assembly in view.
    const bool browsing = shown && !h.IsEditing();
    btnEdit->setEnabled(browsing && !cancelled);
    cxBtnPost->setEnabled(btnEdit->isEnabled());
    btnDelete->setEnabled(btnEdit->isEnabled());
}

qint32 TI_AssemblyForm::LineLocation() const {
    return cxlkpLocation->currentIndex() >= 0 ? cxlkpLocation->currentData().toInt() : 0;
}

void TI_AssemblyForm::SetLineLocation(qint32 locKey) {
    // A key that is not in the list leaves the selection as it is, so a remembered location that
    // no longer exists does no harm.
    const int at = cxlkpLocation->findData(locKey);
    if (at >= 0)
        cxlkpLocation->setCurrentIndex(at);
}

qint32 TI_AssemblyForm::focusedProduct() const {
    // Follows the page in view, so the menu commands act on the issued item while that page is
    // open and on the entered line otherwise. Zero means there is no product, and both callers
    // then do nothing.
    DataSet &ds = cxPageControl1->currentWidget() == cxTabIssued ? stock().cdsAsmItems : lines();
    return ds.Active() && !ds.IsEmpty() ? ds.FieldByName(QStringLiteral("PRODKEY")).AsInteger() : 0;
}

void TI_AssemblyForm::showResult(const TIvSaveResult &) {
    documentShown();
}

// ---- show and close
// ----------------------------------------------------------------------------------------

void TI_AssemblyForm::FormShow() {
    TBaseTransForm::FormShow();
    // The print service is optional; the button is hidden when none has been supplied, and
    // btnPrintClick tests for it again.
    btnPrint->setVisible(bool(InventoryServices.PrintAssembly));
    QString loc;
    // Reads the location that FormClose stored, with the previous inventory location as the
    // default. Text that is not a number turns into 0, which normally matches no entry and leaves
    // the box alone.
    AccessCompanySetting(QStringLiteral("Assembly"), QStringLiteral("Loc#"),
                         QString::number(iv().Shared().PrevInvLocKey), QString(), QStringLiteral("R"), loc);
    SetLineLocation(loc.toInt());
    dmAccounts->SetAC_ActiveTranCode(42);
    openNumber(0);
    btnNew->setFocus();
}

void TI_AssemblyForm::FormClose() {
    // Closing can be requested more than once. The flag lets the document be released and the
    // location written on the first pass only, while the base's close still runs each time.
    if (!closed_) {
        closed_ = true;
        iv().Shared().CloseDocument(stock().famAsm);
        QString loc;
        AccessCompanySetting(QStringLiteral("Assembly"), QStringLiteral("Loc#"), QString(),
                             QString::number(LineLocation()), QStringLiteral("W"), loc);
    }
    TBaseTransForm::FormClose();
}

// ---- actions
// --------------------------------------------------------------------------------------------------

void TI_AssemblyForm::btnNewClick() {
    if (!CanAdd)
        throw InitError(QStringLiteral("New access denied."));
    // The page is changed before the new document is started, so the header is not yet in entry
    // when the page handler runs.
    cxPageControl1->setCurrentWidget(cxTabAssembled);
    stock().NewAssembly();
    documentShown();
    cxdbeAsmDate->setFocus();
}

void TI_AssemblyForm::btnEditClick() {
    DataSet &h = head();
    if (!h.Active() || h.IsEmpty())
        return;
    // The button is already disabled for a cancelled assembly; this check covers a call that
    // reaches the method in another way.
    if (h.FieldByName(QStringLiteral("TRAN_STATUS")).AsString() == QLatin1String("C"))
        throw InitError(QStringLiteral("Cancelled transaction cannot be edited."));
    TBaseTransForm::btnEditClick();
    cxdbeAsmDate->setFocus();
}

void TI_AssemblyForm::btnSaveClick() {
    // Moving the focus makes an editor that is still open lose it, so its text can reach the
    // dataset before the save reads it. Focus outside this form is left where it is.
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        btnSave->setFocus();
    Hourglass busy;
    cxPageControl1->setCurrentWidget(cxTabAssembled);
    const TIvSaveResult r = stock().SaveAssembly();
    showResult(r);
    // After a failed save the focus does not jump to New, so the user is not led away from the
    // document that still needs attention.
    if (r.saved())
        btnNew->setFocus();
}

void TI_AssemblyForm::cxBtnPostClick() {
    Hourglass busy;
    const TIvSaveResult r = stock().PostAssembly();
    showResult(r);
}

void TI_AssemblyForm::btnUndoClick() {
    cxPageControl1->setCurrentWidget(cxTabAssembled);
    // Pending changes in the whole document family are dropped before the base finishes the undo.
    stock().famAsm.CancelEdits();
    TBaseTransForm::btnUndoClick();
    // Undoing a new assembly may leave no record in view, so the document is opened afresh; after
    // undoing an edit the record is still there and is kept.
    if (!head().Active() || head().IsEmpty())
        openNumber(0);
    documentShown();
}

void TI_AssemblyForm::btnDeleteClick() {
    TBaseTransForm::btnDeleteClick();  // the right
    DataSet &h = head();
    if (!h.Active() || h.IsEmpty() ||
        h.FieldByName(QStringLiteral("TRAN_STATUS")).AsString() == QLatin1String("C"))
        return;
    // ADJKEY links the assembly to its stock adjustment, so any value other than 0, say 7, means
    // the stock has been posted. The test comes before the question, so the user is not asked to
    // confirm something that will be refused.
    if (h.FieldByName(QStringLiteral("ADJKEY")).AsInteger() != 0)
        throw InitError(QStringLiteral("Already posted! Cannot Cancel"));
    if (MessageDlg(QStringLiteral("Are you sure to cancel this transaction?"), mtInformation, mbYesNo) !=
        mrYes)
        return;
    showResult(stock().CancelAssembly());
}

void TI_AssemblyForm::btnPrintClick() {
    TBaseTransForm::btnPrintClick();  // the right
    if (shownNumber() <= 0 || !InventoryServices.PrintAssembly)
        return;
    // Only 2 counts as dismantling; any other value prints under the assembled title.
    const bool dismantle = head().FieldByName(QStringLiteral("ASMTYPE")).AsInteger() == 2;
    InventoryServices.PrintAssembly(
        head().FieldByName(QStringLiteral("ASMKEY")).AsInteger(),
        dismantle ? QStringLiteral("DISMANTLED PRODUCTS") : QStringLiteral("ASSEMBLED PRODUCTS"));
}

void TI_AssemblyForm::btnFindClick() {
    QVariant number;
    if (!TSearchExForm::GetCodeFromQuery(TIvStockDocs::AssemblySearchSql(dmAccounts->AC_ActiveFinYrCode()),
                                         QStringLiteral("asmno"), AcctDataConnection(), number,
                                         QStringLiteral("asmno"), QStringLiteral("Assembly"),
                                         QStringLiteral("Assembly")))
        return;
    // The search can succeed without a usable value, so an invalid, null or non-positive number
    // leaves the current document in view.
    if (number.isValid() && !number.isNull() && number.toInt() > 0)
        openNumber(number.toInt());
}

void TI_AssemblyForm::Navigate(TIvMove move) {
    // Moving is ignored during entry, since loading another document would replace the one being
    // typed.
    if (head().Active() && head().IsEditing())
        return;
    const qint32 number = IvDocumentNumberAt(stock().famAsm, 0, move, shownNumber());
    // At either end there may be no further number, or the same one comes back: with 120 in view
    // and 120 the last, nothing is reloaded.
    if (number > 0 && number != shownNumber())
        openNumber(number);
}

void TI_AssemblyForm::dsEntryStateChange() {
    TBaseTransForm::dsEntryStateChange();
    // Takes its state from New, which the base has just set, so navigation is available exactly
    // when a new document may be started.
    pnlNavig->setEnabled(btnNew->isEnabled());
    const bool editing = head().Active() && head().IsEditing();
    lblLocation->setVisible(editing);
    cxlkpLocation->setVisible(editing);
    cxbtnAdd->setEnabled(editing);
    cxbtnDel->setEnabled(editing);
    // Set again after the base has handled the change of state, so the issued rows stay read-only
    // during entry too; they are derived from the lines, not typed.
    cxgrdIssued->setEditable(false);
    documentShown();
}

// ---- lines
// ----------------------------------------------------------------------------------------------------

void TI_AssemblyForm::cxbtnAddClick() {
    DataSet &l = lines();
    if (!l.Active())
        return;
    // A line still being edited is posted before the next one is appended; if the post throws, no
    // new line is added.
    if (l.IsEditing())
        l.Post();
    l.Append();
    // The chosen location fills both fields as a starting value: key 3 gives LOCKEY 3 and
    // COMP_LOCKEY 3, and either can then be changed on the line. With nothing chosen both are left
    // unset.
    if (const qint32 loc = LineLocation(); loc > 0) {
        l.FieldByName(QStringLiteral("LOCKEY")).SetAsInteger(loc);
        l.FieldByName(QStringLiteral("COMP_LOCKEY")).SetAsInteger(loc);
    }
    // The page has to be in front before the grid can take the focus, and the cell must be current
    // before its editor opens.
    cxPageControl1->setCurrentWidget(cxTabAssembled);
    cxgrdProdEntry->setFocus();
    cxgrdProdEntry->focusFirstCellOfCurrentRow();  // "Code"
    cxgrdProdEntry->editCurrentCell();
}

void TI_AssemblyForm::cxbtnDelClick() {
    DataSet &l = lines();
    // A line just appended can be removed even though the dataset may still count as empty, hence
    // the extra test of the Insert state.
    if (!l.Active() || (l.IsEmpty() && l.State() != DataSetState::Insert))
        return;
    if (MessageDlg(QStringLiteral("Delete this Record?"), mtConfirmation, mbYesNo) != mrYes)
        return;
    // Goes through the stock object and not straight to the dataset, so the document's own rules
    // for removing a line apply.
    stock().DeleteAssemblyLine();
}

void TI_AssemblyForm::ProductSearch() {
    LineEntry->SearchProduct(iv().ProductSearchSQL(TProdSearch::AssemblyLine), QStringLiteral("Assembly"));
}

void TI_AssemblyForm::ShowProductQuickInfo() {
    const qint32 prod = focusedProduct();
    if (prod > 0 && InventoryScreenServices.ShowProductQuickInfo)
        InventoryScreenServices.ShowProductQuickInfo(prod, QString(), true);
}

void TI_AssemblyForm::ShowProductTransactions() {
    const qint32 prod = focusedProduct();
    if (prod > 0 && InventoryScreenServices.ShowProductTransactions)
        InventoryScreenServices.ShowProductTransactions(prod, QStringLiteral("Product Transaction"));
}
