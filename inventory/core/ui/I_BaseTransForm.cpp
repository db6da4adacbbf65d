/*
 * Provides the common screen of the inventory documents: a header, grids for items and charges, a
 * narration page, totals, a barcode box and the commands that work on the document. The
 * constructor builds the widgets in a fixed order, and SetDocument then points the four data
 * sources at one document family, after which editors and grids follow those sources. FormCreate
 * sets the focus order and the scan location, FormShow opens the document named by the hint, and
 * FormClose releases it once. The handlers share doc_, tranCode_ and editStart_, and they call
 * DocumentShown after changing what is on screen. Opening, saving and similar steps go through
 * small methods such as OpenDocumentNo and DocumentShown.
 */
#include "I_BaseTransForm.h"

#include "InventoryScreens.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/QuickReminder.h"
#include "accounts/core/ui/SearchEx.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "inventory/core/InventoryServices.h"
#include "inventory/core/IvPosDocs.h"
#include "inventory/core/IvSalesDocs.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetScopes.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FitPage.h"
#include "platform/ui/FocusChain.h"
#include "platform/ui/FormColumns.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiTags.h"
#include "shell/UMPassword.h"
#include "shell/core/DataChain.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTextList>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The pointer is used without a test, so the data module must exist before a document screen is
// created.
TI_DataModule &iv() {
    return *I_DataModule;
}

// Returns the same widget, so creating, naming and storing fit in one expression. A tag of 0
// leaves the widget untagged.
template <class T>
T *named(T *w, const char *name, int tag = 0) {
    w->setObjectName(QLatin1String(name));
    if (tag != 0)
        setTag(w, tag);
    return w;
}

QLabel *label(QWidget *parent, const char *name, const QString &text) {
    return named(new QLabel(text, parent), name);
}

// Shared by the items and charges grids so that both behave alike. The grid's own delete question
// is off because DeleteDocumentLine asks one, and sorting is off so that the lines stay in the
// order of the dataset.
DataGrid *entryGrid(QWidget *parent, const char *name, DataSource *source) {
    DataGrid *g = named(new DataGrid(parent), name);
    g->setDataSource(source);
    g->setAppendAllowed(true);
    g->setEnterMovesToNextCell(true);
    g->setDeleteConfirmation(false);
    g->setSortingAllowed(false);
    g->setFooterVisible(true);
    return g;
}

const QColor kScanColour(228, 253, 142);

}  // namespace

// Returns true only when a line was really removed. An empty dataset is refused unless it is in
// Insert state: the first line of a document, while still being keyed, is not yet counted as a
// record but can be dropped.
bool DeleteDocumentLine(DataSet *lines) {
    if (!lines || !lines->Active() || (lines->IsEmpty() && lines->State() != DataSetState::Insert))
        return false;
    if (MessageDlg(QStringLiteral("Delete this Record?"), mtConfirmation, mbYesNo) != mrYes)
        return false;
    // A line still being inserted has not been posted, so cancelling the insert removes it. A
    // posted line has to be deleted.
    if (lines->State() == DataSetState::Insert)
        lines->Cancel();
    else
        lines->Delete();
    return true;
}

// Fills the caller's button pointers through their addresses, in the order first, prior, next,
// last, which the tips must follow too. It connects nothing: the caller binds the clicks.
QWidget *AddNavigationPanel(TBaseTransForm &form, std::array<QPushButton **, 4> buttons,
                            std::array<const char *, 4> tips) {
    form.cxDBNavigator->hide();
    QWidget *panel = named(new QWidget(form.Panel1), "pnlNavig");
    auto *nav = new QHBoxLayout(panel);
    nav->setContentsMargins(0, 0, 0, 0);
    const char *names[4] = {"btnFirst", "btnPrior", "btnNext", "btnLast"};
    const char *texts[4] = {"|<", "<", ">", ">|"};
    for (int i = 0; i < 4; ++i) {
        QPushButton *b = named(new QPushButton(QLatin1String(texts[i]), panel), names[i]);
        b->setToolTip(QLatin1String(tips[size_t(i)]));
        b->setMaximumWidth(34);
        b->setAutoDefault(false);
        nav->addWidget(b);
        *buttons[size_t(i)] = b;
    }
    // Panel1 must already have a horizontal layout, as the cast is not checked. Index 0 puts the
    // buttons at the left end, before the other commands.
    qobject_cast<QHBoxLayout *>(form.Panel1->layout())->insertWidget(0, panel);
    return panel;
}

// The order of the build steps matters. Header, pages and totals each append to the layout of
// pnlTrans, so their order is the order on screen. buildTotals binds the header's editors,
// buildLineMenu uses the grids, and connectActions needs the buttons of all the steps before it.
TI_BaseTransForm::TI_BaseTransForm(QWidget *parent) : TBaseTransForm(parent) {
    setWindowState(windowState() | Qt::WindowMaximized);

    buildHeader();
    buildPages();
    buildTotals();
    buildNavigation();
    buildLineMenu();
    connectActions();
    // Sets the first enabled states. It comes last because it touches the navigation panel, the
    // barcode box and the line buttons. The class is named since a virtual call in a constructor
    // cannot reach a derived document anyway.
    TI_BaseTransForm::dsEntryStateChange();
}

// The header's three boxes: number and date; party, price type and narration; currency, rate and tax.
void TI_BaseTransForm::buildHeader() {
    auto *main = qobject_cast<QVBoxLayout *>(pnlTrans->layout());
    cxgrpTransH = named(new QGroupBox(pnlTrans), "cxgrpTransH");
    HeaderLayout = new QHBoxLayout(cxgrpTransH);
    HeaderLayout->setContentsMargins(4, 4, 4, 4);
    cxgrpHD1 = named(new QGroupBox(cxgrpTransH), "cxgrpHD1");
    auto *l1 = new QFormLayout(cxgrpHD1);
    cxdbtxtVchNo = named(new DBTextEdit(cxgrpHD1), "cxdbtxtVchNo", -1);
    cxdbtxtVchNo->setReadOnly(true);
    // The number stays out of the Tab order but can still be clicked, for example to copy it.
    cxdbtxtVchNo->setFocusPolicy(Qt::ClickFocus);
    cxdbeVchDate = named(new DBDateEdit(cxgrpHD1), "cxdbeVchDate");
    lblVchNo = label(cxgrpHD1, "lblVchNo", QStringLiteral("Voucher No"));
    lblVchDate = label(cxgrpHD1, "lblVchDate", QStringLiteral("Date"));
    l1->addRow(lblVchNo, cxdbtxtVchNo);
    l1->addRow(lblVchDate, cxdbeVchDate);
    HeaderLayout->addWidget(cxgrpHD1);

    cxgrpHD2 = named(new QGroupBox(cxgrpTransH), "cxgrpHD2");
    auto *l2 = new QFormLayout(cxgrpHD2);
    cxdbbtnAcCodeH = named(new DBButtonEdit(cxgrpHD2), "cxdbbtnAcCodeH");
    cxdbbtnAcCodeH->setUpperCase(true);
    cxdbbtnAcCodeH->setDataField(QStringLiteral("AC_CODE"));
    cxdblkpPriceType = named(new DBLookupCombo(cxgrpHD2), "cxdblkpPriceType");
    lblCustomer = label(cxgrpHD2, "lblCustomer", QStringLiteral("Customer"));
    lblPriceType = label(cxgrpHD2, "lblPriceType", QStringLiteral("Price Type"));
    cxdbtxtNarr = named(new DBTextEdit(cxgrpHD2), "cxdbtxtNarr");
    lblNarration = label(cxgrpHD2, "lblNarration", QStringLiteral("Narration"));
    edtRemarks = named(new DBMemo(cxgrpHD2), "edtRemarks");
    edtRemarks->setMaximumHeight(44);
    edtRemarks->hide();
    l2->addRow(lblCustomer, cxdbbtnAcCodeH);
    l2->addRow(lblPriceType, cxdblkpPriceType);
    l2->addRow(lblNarration, cxdbtxtNarr);
    HeaderLayout->addWidget(cxgrpHD2, 1);

    cxgrpHD3 = named(new QGroupBox(cxgrpTransH), "cxgrpHD3");
    auto *l3 = new QFormLayout(cxgrpHD3);
    cxdblkpCurr = named(new DBLookupCombo(cxgrpHD3), "cxdblkpCurr");
    cxdblkpCurr->setDataField(QStringLiteral("CURRENCY_CODE"));
    cxdbtxtCurrRate = named(new DBCalcEdit(cxgrpHD3), "cxdbtxtCurrRate");
    cxdbtxtCurrRate->setDataField(QStringLiteral("CONV_RATE"));
    lblCurrency = label(cxgrpHD3, "lblCurrency", QStringLiteral("Currency"));
    lblCurrencyRate = label(cxgrpHD3, "lblCurrencyRate", QStringLiteral("Rate"));
    cxCbTaxInclusive = named(new DBCheckBox(QStringLiteral("Tax Inclusive"), cxgrpHD3), "cxCbTaxInclusive");
    cxCbTaxInclusive->setValues(QStringLiteral("Y"), QStringLiteral("N"));
    l3->addRow(lblCurrency, cxdblkpCurr);
    l3->addRow(lblCurrencyRate, cxdbtxtCurrRate);
    l3->addRow(QString(), cxCbTaxInclusive);
    HeaderLayout->addWidget(cxgrpHD3);
    main->addWidget(ScrollingHeader(cxgrpTransH, pnlTrans));
    // The first field is remembered before a document adds fields of its own, so FormCreate can
    // still start the focus chain at this shared one.
    const QList<QWidget *> fields = FocusControlsByLayout(cxgrpTransH);
    headerFirst_ = fields.isEmpty() ? nullptr : fields.first();
}

// The Items, Charges and Others pages, with the line commands and the cancelled stamp in their
// corner.
void TI_BaseTransForm::buildPages() {
    auto *main = qobject_cast<QVBoxLayout *>(pnlTrans->layout());
    cxpgTrans = named(new QTabWidget(pnlTrans), "cxpgTrans");
    cxpgTrans->setToolTip(QStringLiteral("Hit TAB key to exit from grid entry."));
    cxtbsProdEntry = named(new QWidget(cxpgTrans), "cxtbsProdEntry");
    auto *items = new QVBoxLayout(cxtbsProdEntry);
    items->setContentsMargins(0, 0, 0, 0);
    cxgrdProdEntry = entryGrid(cxtbsProdEntry, "cxgrdProdEntry", &dsDetEntry);
    items->addWidget(cxgrdProdEntry, 1);
    cxpgTrans->addTab(cxtbsProdEntry, QStringLiteral("Items"));

    cxtbsChargesEntry = named(new QWidget(cxpgTrans), "cxtbsChargesEntry");
    auto *charges = new QVBoxLayout(cxtbsChargesEntry);
    charges->setContentsMargins(0, 0, 0, 0);
    cxgrdChargesEntry = entryGrid(cxtbsChargesEntry, "cxgrdChargesEntry", &dsChargesEntry);
    charges->addWidget(cxgrdChargesEntry, 1);
    cxpgTrans->addTab(cxtbsChargesEntry, QStringLiteral("Charges"));

    cxtbsOthers = named(new QWidget(cxpgTrans), "cxtbsOthers");
    auto *others = new QVBoxLayout(cxtbsOthers);
    buildRichTextBar(cxtbsOthers);
    others->addWidget(StandardToolBar);
    cxDBRichEdit1 = named(new DBRichEdit(cxtbsOthers), "cxDBRichEdit1");
    cxDBRichEdit1->setDataSource(&dsAddlNarr);
    cxDBRichEdit1->setDataField(QStringLiteral("REMARKS"));
    cxDBRichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Moving the cursor makes the toolbar show the format found there. UpdateRichTextToolbar
    // blocks the way back, so moving about changes no text.
    connect(cxDBRichEdit1, &QTextEdit::cursorPositionChanged, this, [this] { UpdateRichTextToolbar(); });
    others->addWidget(cxDBRichEdit1, 1);
    cxgrpUFlds = named(new QGroupBox(QStringLiteral("User-defined Fields"), cxtbsOthers), "cxgrpUFlds");
    auto *uf = new QFormLayout(cxgrpUFlds);
    // The widgets are numbered from 1 while the arrays start at 0: index 0 is lblUFld1 and
    // cxdbtxtUFld1 on field UFLD1, index 4 ends at UFLD5. They sit on dsAddlNarr, not on dsEntry,
    // so hideFieldsTheHeaderLacks leaves them alone.
    for (int i = 0; i < 5; ++i) {
        lblUFld[i] = new QLabel(QStringLiteral("User Field %1").arg(i + 1), cxgrpUFlds);
        lblUFld[i]->setObjectName(QStringLiteral("lblUFld%1").arg(i + 1));
        cxdbtxtUFld[i] = new DBTextEdit(cxgrpUFlds);
        cxdbtxtUFld[i]->setObjectName(QStringLiteral("cxdbtxtUFld%1").arg(i + 1));
        cxdbtxtUFld[i]->setDataSource(&dsAddlNarr);
        cxdbtxtUFld[i]->setDataField(QStringLiteral("UFLD%1").arg(i + 1));
        uf->addRow(lblUFld[i], cxdbtxtUFld[i]);
    }
    cxgrpUFlds->hide();
    others->addWidget(cxgrpUFlds);
    cxpgTrans->addTab(cxtbsOthers, QStringLiteral("Others"));

    pnlDet = named(new QWidget(cxpgTrans), "pnlDet");
    auto *det = new QHBoxLayout(pnlDet);
    det->setContentsMargins(0, 0, 0, 0);
    cxbtnAdd = named(new QPushButton(QStringLiteral("Add"), pnlDet), "cxbtnAdd", -1);
    cxbtnDel = named(new QPushButton(QStringLiteral("Delete"), pnlDet), "cxbtnDel", -1);
    for (QPushButton *b : {cxbtnAdd, cxbtnDel}) {
        b->setAutoDefault(false);
        det->addWidget(b);
    }
    // The stamp lives in the corner of the tab widget and not on a page, so it stays in view
    // whichever page is open. cxpgTransChange hides the two buttons beside it, not the panel.
    CancelledImage = named(new QLabel(QStringLiteral("CANCELLED"), pnlDet), "CancelledImage");
    CancelledImage->setStyleSheet(
        QStringLiteral("color: red; font-size: 22px; font-weight: bold; "
                       "border: 3px solid red; padding: 0 6px;"));
    CancelledImage->hide();
    det->insertWidget(0, CancelledImage);
    cxpgTrans->setCornerWidget(pnlDet, Qt::TopRightCorner);
    cxpgTrans->setMinimumHeight(180);  // the tab, the column captions, four lines and the sums
    main->addWidget(cxpgTrans, 1);
}

// The totals strip with the barcode box; the header's and the totals' editors sit on dsEntry.
void TI_BaseTransForm::buildTotals() {
    auto *main = qobject_cast<QVBoxLayout *>(pnlTrans->layout());
    cxgrpTotal = named(new QGroupBox(pnlTrans), "cxgrpTotal");
    auto *totals = new QGridLayout(cxgrpTotal);
    // Makes a box for a figure that is shown and never typed: read-only, outside the Tab order and
    // tinted to look different from the discount boxes.
    const auto total = [this](const char *name) {
        DBCalcEdit *e = named(new DBCalcEdit(cxgrpTotal), name, -1);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setStyleSheet(QStringLiteral("background: palette(tool-tip-base);"));
        return e;
    };
    cxDBTextEdit2 = total("cxDBTextEdit2");
    cxDBTextEdit3 = total("cxDBTextEdit3");
    cxDBTextEdit6 = total("cxDBTextEdit6");
    cxDBTextEdit1 = total("cxDBTextEdit1");
    QFont bold = cxDBTextEdit1->font();
    bold.setBold(true);
    cxDBTextEdit1->setFont(bold);
    cxdbtxtDiscPerc = named(new DBCalcEdit(cxgrpTotal), "cxdbtxtDiscPerc");
    cxdbtxtDiscPerc->setDataField(QStringLiteral("DISC_PER"));
    cxdbtxtDiscAmt = named(new DBCalcEdit(cxgrpTotal), "cxdbtxtDiscAmt");
    cxdbtxtDiscAmt->setDataField(QStringLiteral("DISC_AMOUNT"));
    lblDiscPerc = label(cxgrpTotal, "lblDiscPerc", QStringLiteral("%"));
    lblDiscH = label(cxgrpTotal, "lblDiscH", QStringLiteral("--------  Discount  --------"));
    lblDiscH->setAlignment(Qt::AlignCenter);
    cxtxtBarCode = named(new QLineEdit(cxgrpTotal), "cxtxtBarCode", 999);
    cxtxtBarCode->setStyleSheet(QStringLiteral("background: white;"));
    // Scanning is driven by eventFilter, which sees the box's keys and its focus coming and going.
    // No signal of the box is connected.
    cxtxtBarCode->installEventFilter(this);
    cxlblBarCode = label(cxgrpTotal, "cxlblBarCode", QStringLiteral("Bar Code"));
    totals->addWidget(cxlblBarCode, 0, 0);
    totals->addWidget(cxtxtBarCode, 1, 0);
    totals->setColumnStretch(0, 2);
    lblItemTotal = new QLabel(QStringLiteral("Item Total"), cxgrpTotal);
    lblItemTotal->setObjectName(QStringLiteral("lblItemTotal"));
    // Each caption stands in row 0 straight above its box in row 1. TotalCaption finds captions by
    // this position, so a box added to the strip must keep the pattern.
    totals->addWidget(lblItemTotal, 0, 1);
    totals->addWidget(cxDBTextEdit2, 1, 1);
    // One heading spans columns 2 to 4, over the percentage, its sign and the amount, so
    // TotalCaption returns this same label for both discount boxes.
    totals->addWidget(lblDiscH, 0, 2, 1, 3);
    totals->addWidget(cxdbtxtDiscPerc, 1, 2);
    totals->addWidget(lblDiscPerc, 1, 3);
    totals->addWidget(cxdbtxtDiscAmt, 1, 4);
    totals->addWidget(label(cxgrpTotal, "lblNetAmount", QStringLiteral("Net Amount")), 0, 5);
    totals->addWidget(cxDBTextEdit3, 1, 5);
    totals->addWidget(label(cxgrpTotal, "lblOtherCharges", QStringLiteral("Other Charges")), 0, 6);
    totals->addWidget(cxDBTextEdit6, 1, 6);
    totals->addWidget(label(cxgrpTotal, "lblTotalAmount", QStringLiteral("Total Amount")), 0, 7);
    totals->addWidget(cxDBTextEdit1, 1, 7);
    main->addWidget(cxgrpTotal);

    // header and totals editors sit on dsEntry
    for (DataEditor *e : std::initializer_list<DataEditor *>{
             cxdbtxtVchNo, cxdbeVchDate, cxdbbtnAcCodeH, cxdblkpPriceType, cxdblkpCurr, cxdbtxtCurrRate,
             cxCbTaxInclusive, cxdbtxtNarr, edtRemarks, cxDBTextEdit2, cxDBTextEdit3, cxDBTextEdit6,
             cxDBTextEdit1, cxdbtxtDiscPerc, cxdbtxtDiscAmt})
        e->setDataSource(&dsEntry);
    cxCbTaxInclusive->setDataField(QStringLiteral("TAX_INCLUSIVE"));
    cxdbtxtNarr->setDataField(QStringLiteral("NARRATION"));
}

// The navigation buttons in place of the data navigator, and the buttons' tips.
void TI_BaseTransForm::buildNavigation() {
    pnlNavig = AddNavigationPanel(*this, {&btnFirst, &btnPrior, &btnNext, &btnLast},
                                  {"First Voucher", "Previous Voucher", "Next Voucher", "Last Voucher"});

    btnSave->setToolTip(QStringLiteral("Save Current Voucher"));
    btnDelete->setToolTip(QStringLiteral("Cancel This Voucher.  Beware! This Action Cannot be Reversed."));
    btnFind->setToolTip(QStringLiteral("Search an Existing Voucher"));
    btnNew->setToolTip(QStringLiteral("Create a New Voucher"));
    btnUndo->setToolTip(QStringLiteral("Undo Current Changes in this Voucher"));
    CloseBtn->setToolTip(QStringLiteral("Close this Voucher"));
    btnPrint->setToolTip(QStringLiteral("Preview and Print this Voucher"));
    btnEdit->setToolTip(QStringLiteral("Edit Current Voucher"));
    btnPrintDirect->setToolTip(QStringLiteral("Print Direct to Default Printer"));
}

// The line menu (on the grids and the screen): transactions F3, quick info F5, barcode F12,
// reminder F6.
void TI_BaseTransForm::buildLineMenu() {
    // Hides the clone command and the separators that the inherited menu brought. It runs before
    // the new actions are added.
    CloneTransaction1->setVisible(false);
    for (QAction *a : PopupMenu->actions())
        if (a->isSeparator())
            a->setVisible(false);
    // The tag is the form number whose viewing right EnablePopupItems checks; 0 means that no
    // right is checked. The action is added to the form as well as to the menu, and its shortcut
    // covers child widgets, so the key works from any field of the screen while the menu is
    // closed.
    const auto action = [this](const char *name, const QString &text, int tag, QKeySequence key) {
        QAction *a = PopupMenu->addAction(text);
        a->setObjectName(QLatin1String(name));
        setTag(a, tag);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        return a;
    };
    ProductTransaction1 =
        action("ProductTransaction1", QStringLiteral("Product Transaction"), 520, Qt::Key_F3);
    ProductQuickInfo1 = action("ProductQuickInfo1", QStringLiteral("Product Quick Info"), 520, Qt::Key_F5);
    ScanBarcode1 = action("ScanBarcode1", QStringLiteral("Scan Barcode"), 0, Qt::Key_F12);
    ScanBarcode1->setVisible(false);
    Reminder1 = action("Reminder1", QStringLiteral("Reminder"), 518, Qt::Key_F6);
    for (DataGrid *g : {cxgrdProdEntry, cxgrdChargesEntry}) {
        g->view()->setContextMenuPolicy(Qt::CustomContextMenu);
        // For a scroll area such as the grid's view, Qt gives the position in viewport
        // coordinates, so it must be mapped from the viewport. Mapping from the view would shift
        // the menu by the height of the column captions.
        connect(g->view(), &QWidget::customContextMenuRequested, this,
                [this, g](const QPoint &pos) { PopupMenu->popup(g->view()->viewport()->mapToGlobal(pos)); });
    }
    const auto run = [this](QAction *a, void (TI_BaseTransForm::*handler)()) {
        connect(a, &QAction::triggered, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    run(ProductTransaction1, &TI_BaseTransForm::ShowProductTransactions);
    run(ProductQuickInfo1, &TI_BaseTransForm::ShowProductQuickInfo);
    run(Reminder1, &TI_BaseTransForm::ShowReminder);
    connect(ScanBarcode1, &QAction::triggered, this, [this] {
        // The box is enabled only while the header is being edited, as dsEntryStateChange sees to.
        if (cxtxtBarCode->isEnabled())
            cxtxtBarCode->setFocus();
    });
}

// The buttons, the pages, the line left for another field and the focused line's product.
void TI_BaseTransForm::connectActions() {
    // The base class's connection has to go before the new one is made, otherwise one click would
    // run both handlers.
    disconnect(btnPrintDirect, &QPushButton::clicked, this, nullptr);
    bindClick(btnPrintDirect, [this] { btnPrintDirectClick(); });
    bindClick(btnFind, [this] { btnFindClick(); });
    bindClick(btnFirst, [this] { Navigate(TIvMove::First); });
    bindClick(btnPrior, [this] { Navigate(TIvMove::Prior); });
    bindClick(btnNext, [this] { Navigate(TIvMove::Next); });
    bindClick(btnLast, [this] { Navigate(TIvMove::Last); });
    bindClick(cxbtnAdd, [this] { cxbtnAddClick(); });
    bindClick(cxbtnDel, [this] { cxbtnDelClick(); });
    connect(cxpgTrans, &QTabWidget::currentChanged, this,
            [this] { RunHandler([this] { cxpgTransChange(); }); });
    // A line left for another field is posted once it names its product (its charge).
    const auto keyed = [this](const char *key) {
        // Builds the test that decides whether a line is posted when it is left. A key that is
        // missing, null or 0 keeps the line unposted. Once closed_ is set nothing is posted, so
        // focus moving during closing cannot store a line.
        return [this, key](DataSet &lines) {
            const Field *k = lines.FindField(QLatin1String(key));
            return !closed_ && k && !k->IsNull() && k->AsInteger() > 0;
        };
    };
    PostLineWhenLeft(cxgrdProdEntry, keyed("PRODKEY"));
    PostLineWhenLeft(cxgrdChargesEntry, keyed("CHARGEKEY"));
    // The product of the focused line is the one the product master and the quick view open.
    dsDetEntry.OnDataChange = [this](DataSource &, Field *field) {
        RunHandler([this, field] { dsDetEntryDataChange(field); });
    };
    formatLink_.onEvent = [this](DataEvent event, Field *field) {
        // Until SetDocument has run there is no family, and events are ignored.
        if (!doc_.family ||
            doc_.family == &iv().SalesDocs().famInv)  // the invoice family keeps its own formats
            return;
        // The format is set again when another document may be on screen or its currency has
        // changed. A record change without a field may include the currency, so it counts; a
        // change of another single field, such as the narration, does not.
        if (event == DataEvent::Scrolled || event == DataEvent::ActiveChanged ||
            event == DataEvent::DataSetChanged ||
            (event == DataEvent::RecordChanged &&
             (!field || field->FieldName() == QLatin1String("CURRENCY_CODE"))))
            iv().Shared().SetDocumentDecimalFormat(*doc_.family);
    };
    // The source is given only after the handler is in place, so no event of the link can arrive
    // without one.
    formatLink_.SetSource(&dsEntry);
}

TI_BaseTransForm::~TI_BaseTransForm() {
    // The focus moves while the base destroys the children (a menu going); this part is gone by then.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // Both callbacks capture this form, and the sources may still report changes while things are
    // torn down. Detaching them keeps the lambdas from running on a half-destroyed object.
    formatLink_.SetSource(nullptr);
    dsDetEntry.OnDataChange = nullptr;
}

// Finds the label in the grid cell above a box. For cxDBTextEdit3 in row 1, column 5, it looks at
// row 0, column 5, and returns the net amount caption. A box outside the grid, one in the top row,
// or one with something other than a label above it gives null, which callers must test.
QLabel *TI_BaseTransForm::TotalCaption(DBCalcEdit *box) const {
    auto *grid = qobject_cast<QGridLayout *>(cxgrpTotal->layout());
    const int index = grid ? grid->indexOf(box) : -1;
    if (index < 0)
        return nullptr;
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    QLayoutItem *above = row > 0 ? grid->itemAtPosition(row - 1, column) : nullptr;
    return above ? qobject_cast<QLabel *>(above->widget()) : nullptr;
}

// Lets a document show another field in a shared total. An empty caption keeps the present text,
// and the field is bound even when no caption label is found.
void TI_BaseTransForm::SetTotal(DBCalcEdit *box, const char *field, const QString &caption) {
    box->setDataField(QLatin1String(field));
    if (QLabel *l = TotalCaption(box); l && !caption.isEmpty())
        l->setText(caption);
}

// Hiding either discount box also hides the heading that the two share.
void TI_BaseTransForm::HideTotal(DBCalcEdit *box) {
    box->hide();
    if (QLabel *l = TotalCaption(box))
        l->hide();
}

void TI_BaseTransForm::SetDocument(const TIvDocScreen &document) {
    // doc_ is filled before any source gets its dataset, because the format link's handler reads
    // doc_.family when the datasets are attached. The family pointer must not be null: it is
    // dereferenced just below.
    doc_ = document;
    tranCode_ = document.tranCode;
    TIvFamily &f = *doc_.family;
    setWindowTitle(doc_.caption);
    // A document calls this from its constructor, before its own widgets exist: the handlers of the
    // sources run first when the screen is created.
    auto stateChange = std::move(dsEntry.OnStateChange);
    auto lineChange = std::move(dsDetEntry.OnDataChange);
    dsEntry.OnStateChange = nullptr;
    dsDetEntry.OnDataChange = nullptr;
    dsEntry.SetDataSet(&f.master());
    dsDetEntry.SetDataSet(&f.lines());
    dsEntry.OnStateChange = std::move(stateChange);
    dsDetEntry.OnDataChange = std::move(lineChange);
    // Charges and extra narration are optional parts of a family. Without them the source is
    // detached, and the matching page is hidden further down, so no editor is left on the data of
    // another document.
    dsChargesEntry.SetDataSet(f.hasCharges() ? &f.charges() : nullptr);
    dsAddlNarr.SetDataSet(f.narr ? &f.narr->cds : nullptr);
    cxdbtxtVchNo->setDataField(QLatin1String(f.number));
    cxdbeVchDate->setDataField(QLatin1String(f.date));
    cxpgTrans->setTabVisible(cxpgTrans->indexOf(cxtbsChargesEntry), f.hasCharges());
    cxpgTrans->setTabVisible(cxpgTrans->indexOf(cxtbsOthers), f.narr != nullptr);
    // A print button needs both a print kind and an installed service. This is decided once, here,
    // so the services must be set before the screen is created; the click handlers test them
    // again.
    btnPrint->setVisible(!doc_.printKind.isEmpty() && bool(InventoryServices.ShowInvVoucherPrintDialog));
    btnPrintDirect->setVisible(!doc_.printKind.isEmpty() && bool(InventoryServices.PrintInvVoucherDirect));
}

// The number of the stored document on screen, or 0 when there is none: no family yet, header
// closed or empty, or a new document still being inserted. Printing, reminders and navigation rely
// on 0 meaning nothing stored. A stored document being edited still gives its number.
qint32 TI_BaseTransForm::ShownNumber() const {
    if (!doc_.family)
        return 0;
    DataSet &h = Header();
    if (!h.Active() || h.IsEmpty() || h.State() == DataSetState::Insert)
        return 0;
    return h.FieldByName(QLatin1String(doc_.family->number)).AsInteger();
}

// A family whose header has no TRAN_STATUS field never counts as cancelled.
bool TI_BaseTransForm::IsCancelled() const {
    DataSet &h = Header();
    return h.Active() && !h.IsEmpty() && h.FindField(QStringLiteral("TRAN_STATUS")) &&
           h.FieldByName(QStringLiteral("TRAN_STATUS")).AsString() == QLatin1String("C");
}

// A result above 0 also tells the caller that the line dataset exists, is open and has a current
// line.
qint32 TI_BaseTransForm::LineProduct() const {
    DataSet *lines = dsDetEntry.GetDataSet();
    if (!lines || !lines->Active() || lines->IsEmpty() || !lines->FindField(QStringLiteral("PRODKEY")))
        return 0;
    return lines->FieldByName(QStringLiteral("PRODKEY")).AsInteger();
}

// ---- hooks ------------------------------------------------------------------------------------------------

void TI_BaseTransForm::NewDocument() {
    iv().Shared().NewDocument(Family(), tranCode_);
}

// The transaction code is passed only for documents marked byCode, otherwise 0. FindSql and
// Navigate make the same choice, so opening, searching and stepping work with the same code;
// change the three together.
bool TI_BaseTransForm::OpenDocumentNo(qint32 number) {
    return IvOpenDocumentByNumber(Family(), doc_.byCode ? tranCode_ : 0, number);
}

QString TI_BaseTransForm::FindSql() {
    return IvDocumentFindSql(Family(), doc_.byCode ? tranCode_ : 0, doc_.findColumns, doc_.findShipTo);
}

// Brings the stamp in line with the header. It has to follow whatever opens, saves, undoes or
// cancels a document, or the stamp of the previous one would remain.
void TI_BaseTransForm::DocumentShown() {
    CancelledImage->setVisible(IsCancelled());
}

// Does nothing here. It is called when the quick info returns a different product while the
// document is being edited.
void TI_BaseTransForm::ProductPicked(qint32) {}

// A blank line leaves LastProdKey as it was, so it holds the last real product that was focused.
void TI_BaseTransForm::dsDetEntryDataChange(Field *) {
    if (const qint32 p = LineProduct(); p > 0)
        LastProdKey = p;
}

// ---- create, show, close
// ------------------------------------------------------------------------------------

void TI_BaseTransForm::FormCreate() {
    // the master's positioning is not wanted for documents
    cxpgTrans->setCurrentIndex(0);
    // From the date, where a new document starts, the header's other fields in the order they are seen,
    // the document's own (made after the pages) among the shared ones: box after box, each box's rows
    // top to bottom (a choice above the date too), before the lines. Its command buttons (Enter presses
    // them) keep their place.
    QList<QWidget *> fields = FocusControlsByLayout(cxgrpTransH);
    // The anchor field is taken out because the chain starts from it. Push buttons go too, while
    // check boxes and radio buttons are checkable and stay in the chain.
    fields.removeIf([this](QWidget *w) {
        const auto *b = qobject_cast<QAbstractButton *>(w);
        return w == headerFirst_ || (b && !b->isCheckable());
    });
    if (headerFirst_)
        ChainFocusAfter(headerFirst_, fields);
    // A currency list that has already been attached is left in place.
    if (DataSet &currencies = dmAccounts->cdsCurrencyL; dsCurrencyL.GetDataSet() == nullptr)
        dsCurrencyL.SetDataSet(&currencies);
    // Barcode lines go to the settings' location, else the first location of the list.
    const QString setting = iv().Shared().SettingText("LOCKEY");
    // -1 means that no location has been found. A setting of "3" gives 3 and the list is not
    // consulted.
    qint32 loc = setting.trimmed().isEmpty() ? -1 : setting.toInt();
    if (setting.trimmed().isEmpty()) {
        DataSet &locations = I_LkpDataModule->cdsLocL;
        if (!locations.Active())
            locations.Open();
        if (!locations.IsEmpty()) {
            locations.First();
            loc = locations.FieldByName(QStringLiteral("LOCKEY")).AsInteger();
        }
    }
    iv().Shared().PrevInvLocKey = loc;
    // PrevInvLocKey keeps the -1 of an empty list, but scanned lines need a real key and fall back
    // to 1. With no setting and a first list entry of 7, both become 7.
    LocKey1 = loc >= 0 ? loc : 1;
    for (QWidget *w :
         std::initializer_list<QWidget *>{cxdblkpCurr, lblCurrency, cxdbtxtCurrRate, lblCurrencyRate})
        w->setVisible(MultiCurrencyEnabled);
    cxCbTaxInclusive->setVisible(IsTaxEnabled && dmAccounts->AC_BaseCurrency() == QLatin1String("AUD"));
}

// The document is opened before hideFieldsTheHeaderLacks runs, since that check needs the header's
// fields to exist. Focus is set last, so the steps before it cannot take it away.
void TI_BaseTransForm::FormShow() {
    TBaseTransForm::FormShow();
    EnablePopupItems();
    cxpgTrans->setCurrentIndex(0);
    openFromHint();
    hideFieldsTheHeaderLacks();
    btnNew->setFocus();
}

void TI_BaseTransForm::showEvent(QShowEvent *event) {
    TBaseTransForm::showEvent(event);
    foldHeader();
}

// The header no taller than seven close rows of fields, so that the lines below it have the room of a
// 1366 x 768 screen: each box's rows in columns side by side, a choice's buttons in one row. Once, when the
// screen is first shown with its rows in place; the focus order stays that of the rows.
void TI_BaseTransForm::foldHeader() {
    if (headerFolded_)
        return;
    headerFolded_ = true;
    for (DBRadioGroup *choice : cxgrpTransH->findChildren<DBRadioGroup *>()) {
        auto *buttons = qobject_cast<QBoxLayout *>(choice->layout());
        // A choice with more than three entries in its layout stays stacked, as one row would make
        // the box too wide.
        if (!buttons || buttons->count() > 3)
            continue;
        buttons->setDirection(QBoxLayout::LeftToRight);
        if (choice->title().isEmpty()) {  // a row under its caption: the buttons without a frame
            choice->setStyleSheet(QStringLiteral("QGroupBox { border: 0; margin: 0; padding: 0; }"));
            buttons->setContentsMargins(0, 0, 0, 0);
        }
    }
    CompactButtons(cxgrpTransH);  // a "..." beside a field no wider than its text
    constexpr int rows = 7, spacing = 2;
    // The taller of the two kinds of editor sets the row height, so neither is cut off.
    const int rowHeight = std::max(cxdbtxtVchNo->sizeHint().height(), cxdbeVchDate->sizeHint().height());
    for (QGroupBox *box : {cxgrpHD1, cxgrpHD2, cxgrpHD3}) {
        auto *form = qobject_cast<QFormLayout *>(box->layout());
        if (!form)
            continue;
        const QMargins m = form->contentsMargins();
        form->setContentsMargins(m.left(), spacing + 1, m.right(), spacing + 1);
        form->setVerticalSpacing(spacing);
        // The limit is seven rows and the six gaps between them. With a row height of 24 that is 7
        // * (24 + 2) - 2 = 180 pixels, the same as 7 * 24 + 6 * 2.
        FoldFormColumns(box, rows * (rowHeight + spacing) - spacing);
    }
}

// The shared header and totals carry the fields of every family; one its header lacks (a transfer's
// currency, a return's discount) is neither bound nor shown.
void TI_BaseTransForm::hideFieldsTheHeaderLacks() {
    DataSet *h = dsEntry.GetDataSet();
    // With no fields known yet, every bound editor would look foreign and be hidden, so nothing is
    // done.
    if (!h || h->FieldCount() == 0)
        return;
    for (QWidget *w : findChildren<QWidget *>()) {
        // The children are listed as plain widgets, and the dynamic cast finds those that are also
        // data editors.
        auto *e = dynamic_cast<DataEditor *>(w);
        // Passed over are editors on other sources, editors without a field and those whose field
        // the header has.
        if (!e || e->dataSource() != &dsEntry || e->dataField().isEmpty() || h->FindField(e->dataField()))
            continue;
        e->setDataField(QString());
        w->hide();
        if (QFormLayout *form = FormLayoutOf(w))
            if (QWidget *label = form->labelForField(w))
                label->hide();
    }
}

// The hint may read "code#number". "12#345" switches the screen to transaction code 12 and opens
// number 345; "#345" keeps the document's own code; a hint without "#" leaves the number at 0,
// which is still passed to OpenDocumentNo.
void TI_BaseTransForm::openFromHint() {
    dmAccounts->SetAC_ActiveTranCode(qint16(tranCode_));
    qint32 number = 0;
    if (const QString hint = Hint(); hint.contains(QLatin1Char('#'))) {
        bool ok = false;
        const qint32 code = hint.section(QLatin1Char('#'), 0, 0).toInt(&ok);
        if (ok && code > 0) {
            tranCode_ = code;
            dmAccounts->SetAC_ActiveTranCode(qint16(code));
        }
        number = hint.section(QLatin1Char('#'), 1).toInt();
    }
    OpenDocumentNo(number);
    DocumentShown();
}

void TI_BaseTransForm::FormClose() {
    // closed_ makes the release happen once, even if FormClose is called again. It is set before
    // CloseDocument, so the test in connectActions already refuses to post a line while the
    // datasets are closing.
    if (!closed_) {
        closed_ = true;
        // The count of open invoice screens is never taken below 0.
        if (doc_.invoiceGroup && OpenInvoiceForms > 0)
            --OpenInvoiceForms;
        if (doc_.family)
            iv().Shared().CloseDocument(Family());
    }
    TBaseTransForm::FormClose();
}

// ---- the document's actions
// ----------------------------------------------------------------------------------

void TI_BaseTransForm::btnNewClick() {
    // The right is tested before anything is touched, so a refusal leaves the shown document as it
    // is.
    if (!CanAdd)
        throw InitError(QStringLiteral("New access denied."));
    // editStart_ holds the values from before an edit, and a new document has none.
    editStart_.reset();
    cxpgTrans->setCurrentIndex(0);
    NewDocument();
    DocumentShown();
    cxdbeVchDate->setFocus();
}

void TI_BaseTransForm::btnEditClick() {
    DataSet &h = Header();
    if (!h.Active() || h.IsEmpty())
        return;
    TBaseTransForm::btnEditClick();
    // The base handler may leave the header unedited; then there is nothing to remember.
    if (!h.IsEditing())
        return;
    // Records the date, party and amounts as they stand right after edit mode begins, before the
    // user can change them. Fields that the header lacks keep their defaults.
    TIvEditStart start;
    start.date = h.FieldByName(QLatin1String(Family().date)).AsDateTime();
    if (h.FindField(QStringLiteral("AC_CODE")))
        start.acCode = h.FieldByName(QStringLiteral("AC_CODE")).AsString();
    if (h.FindField(QStringLiteral("AMOUNT")))
        start.itemTotal = h.FieldByName(QStringLiteral("AMOUNT")).AsCurrency();
    // Without a net field of its own, the document uses AMOUNT, so net and item total are equal.
    // If the named net field is missing from the header, the item total stands in for it.
    const QString net = doc_.netField.isEmpty() ? QStringLiteral("AMOUNT") : doc_.netField;
    start.netAmount = h.FindField(net) ? h.FieldByName(net).AsCurrency() : start.itemTotal;
    editStart_ = start;
    cxdbeVchDate->setFocus();
}

void TI_BaseTransForm::btnSaveClick() {
    // The editor being left writes its text first.
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        btnSave->setFocus();
    // The lambda exists to end the life of ShownAtEnd. Its destructor has run by the time the
    // result is tested, so DocumentShown and the change of focus below meet editors that are up to
    // date.
    const TIvSaveResult r = [this] {
        // The editors show the saved document (or the one given back) once, not each step of the save.
        dsutil::ShownAtEnd shown{&dsEntry, &dsDetEntry, &dsChargesEntry, &dsAddlNarr};
        return SaveDocument();
    }();
    // After a failed save editStart_ is kept, so a second attempt still has the values from before
    // the edit.
    if (!r.saved())
        return;
    editStart_.reset();
    DocumentShown();
    btnNew->setFocus();
}

void TI_BaseTransForm::btnUndoClick() {
    Family().CancelEdits();
    TBaseTransForm::btnUndoClick();
    // Undoing a new document can leave the header empty. OpenDocumentNo is then called with 0, as
    // at the start without a number.
    DataSet &h = Header();
    if (!h.Active() || h.IsEmpty())
        OpenDocumentNo(0);
    editStart_.reset();
    DocumentShown();
}

void TI_BaseTransForm::btnDeleteClick() {
    TBaseTransForm::btnDeleteClick();  // the right
    DataSet &h = Header();
    // Throwing, instead of returning, also stops an overriding handler that called this one. An
    // empty header, a document already cancelled and the answer No all end this way.
    if (!h.Active() || h.IsEmpty() || CancelledImage->isVisible() || IsCancelled())
        throw SilentAbort();
    if (MessageDlg(QStringLiteral("Are you sure to cancel this transaction ?"), mtConfirmation, mbYesNo) !=
        mrYes)
        throw SilentAbort();  // asked once, as on the accounting vouchers
    CancelDocument();
    editStart_.reset();
    DocumentShown();
}

void TI_BaseTransForm::btnPrintClick() {
    TBaseTransForm::btnPrintClick();  // the right
    // A new document that is not yet saved gives 0, so only stored documents reach the print
    // dialog.
    const qint32 number = ShownNumber();
    if (number <= 0 || !InventoryServices.ShowInvVoucherPrintDialog)
        return;
    InventoryServices.ShowInvVoucherPrintDialog(tranCode_, number, doc_.printKind);
}

void TI_BaseTransForm::btnPrintDirectClick() {
    // Direct printing goes through the same base check as btnPrint, so one right covers both
    // buttons.
    TBaseTransForm::btnPrintClick();  // the right
    const qint32 number = ShownNumber();
    if (number <= 0 || !InventoryServices.PrintInvVoucherDirect)
        return;
    InventoryServices.PrintInvVoucherDirect(tranCode_, number, doc_.printKind);
}

void TI_BaseTransForm::btnFindClick() {
    dmAccounts->SetAC_ActiveTranCode(qint16(tranCode_));
    const QString numberField = QLatin1String(Family().number);
    QVariant number;
    // The search runs on the connection that the family's own data uses. When it returns false the
    // handler leaves at once and the shown document stays.
    if (!TSearchExForm::GetCodeFromQuery(FindSql(), numberField,
                                         Family().direct ? DirectConnection() : AcctDataConnection(), number,
                                         numberField, doc_.caption, QString::number(tranCode_)))
        return;
    if (number.isValid() && !number.isNull() && number.toInt() > 0)
        OpenDocumentNo(number.toInt());
    DocumentShown();
}

void TI_BaseTransForm::Navigate(TIvMove move) {
    DataSet &h = Header();
    // Stepping away during an edit would lose the changes, so the call is ignored.
    if (h.Active() && h.IsEditing())
        return;
    const qint32 number = IvDocumentNumberAt(Family(), doc_.byCode ? tranCode_ : 0, move, ShownNumber());
    // A result of 0, or the number already on screen, leaves the document alone. Pressing next on
    // the last voucher, if it gives that same number, does not reload it.
    if (number > 0 && number != ShownNumber())
        OpenDocumentNo(number);
    DocumentShown();
}

// The base sets btnNew first, and the other buttons follow it: while New is available the user can
// navigate but not add or delete lines, and during an edit it is the reverse. The barcode box
// looks at the header's state itself.
void TI_BaseTransForm::dsEntryStateChange() {
    TBaseTransForm::dsEntryStateChange();
    pnlNavig->setEnabled(btnNew->isEnabled());
    DataSet *h = dsEntry.GetDataSet();
    cxtxtBarCode->setEnabled(h && h->Active() && h->IsEditing());
    cxbtnAdd->setEnabled(!btnNew->isEnabled());
    cxbtnDel->setEnabled(!btnNew->isEnabled());
}

// ---- lines
// ----------------------------------------------------------------------------------------------------

void TI_BaseTransForm::cxpgTransChange() {
    const int page = cxpgTrans->currentIndex();
    const bool lines =
        page == cxpgTrans->indexOf(cxtbsProdEntry) || page == cxpgTrans->indexOf(cxtbsChargesEntry);
    // On the narration page the line commands have nothing to act on. The panel is disabled but
    // stays visible, because it also holds the cancelled stamp.
    pnlDet->setEnabled(lines);
    cxbtnAdd->setVisible(lines);
    cxbtnDel->setVisible(lines);
    if (page == cxpgTrans->indexOf(cxtbsOthers))
        SetDefaultRichTextFont();
}

// Any page other than the charges page adds an item line.
void TI_BaseTransForm::cxbtnAddClick() {
    const bool charges = cxpgTrans->currentWidget() == cxtbsChargesEntry;
    DataSource &source = charges ? dsChargesEntry : dsDetEntry;
    DataGrid *grid = charges ? cxgrdChargesEntry : cxgrdProdEntry;
    DataSet *ds = source.GetDataSet();
    if (!ds || !ds->Active())
        return;
    // The line being keyed is stored before a new one is started. If Post fails with an exception,
    // no line is appended and the user stays on the one to correct.
    if (ds->IsEditing())
        ds->Post();
    ds->Append();
    grid->setFocus();
    // The grid needs the focus and a current cell before the editor can open, so these three calls
    // keep their order.
    grid->focusFirstCellOfCurrentRow();
    grid->editCurrentCell();
}

void TI_BaseTransForm::cxbtnDelClick() {
    QWidget *page = cxpgTrans->currentWidget();
    // The narration page passes null, which DeleteDocumentLine turns down without asking.
    DeleteDocumentLine(page == cxtbsProdEntry      ? dsDetEntry.GetDataSet()
                       : page == cxtbsChargesEntry ? dsChargesEntry.GetDataSet()
                                                   : nullptr);
}

// ---- barcode box
// ---------------------------------------------------------------------------------------------

void TI_BaseTransForm::cxtxtBarCodeEnter() {
    // Each scan adds a line of its own, so a line still being edited is given up first. Changes to
    // it that were not posted are lost.
    if (DataSet *lines = dsDetEntry.GetDataSet(); lines && lines->Active() && lines->IsEditing())
        lines->Cancel();
    cxtxtBarCode->setStyleSheet(QStringLiteral("background: %1;").arg(kScanColour.name()));
}

void TI_BaseTransForm::cxtxtBarCodeExit() {
    cxtxtBarCode->setStyleSheet(QStringLiteral("background: white;"));
}

// Handles one scan: the text is split into code and quantity, the code is looked up, the product
// is shown on the pole display and a line is added at LocKey1. It works on a copy of the text, so
// the box can be cleared part of the way through.
void TI_BaseTransForm::ScanBarCode() {
    const QString text = cxtxtBarCode->text();
    if (text.isEmpty()) {
        // Enter in an empty box acts like Tab, so the keyboard is not caught here.
        focusNextChild();
        return;
    }
    const TIvScan scan = ParseScan(text, iv().ScaleFormat());
    QString code = scan.code, desc;
    double price = 0;
    ProdKey = iv().Shared().GetProdKey(code, desc, price);
    if (ProdKey < 1) {
        // The box is emptied before the message opens, so the next scan is not joined to the
        // failed code.
        cxtxtBarCode->clear();
        MessageDlg(QStringLiteral("Product code not found."), mtError, mbOK);
        return;
    }
    DataSet *lines = dsDetEntry.GetDataSet();
    if (lines && lines->Active()) {
        const double qty = ScanQuantity(scan);
        iv().PosDocs().ShowOnPole(ivcounter::productLines(desc, price));
        // Cleared before the line is added, so an exception in AddScannedLine leaves no old code
        // behind. The last clear serves the case where no line dataset is open.
        cxtxtBarCode->clear();
        iv().AddScannedLine(*lines, ProdKey, code, LocKey1, qty);
    }
    cxtxtBarCode->clear();
}

// Focus events are noted and passed on, since the box still needs them to show its cursor. A
// result of true swallows the key.
bool TI_BaseTransForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == cxtxtBarCode) {
        if (event->type() == QEvent::FocusIn)
            RunHandler([this] { cxtxtBarCodeEnter(); });
        else if (event->type() == QEvent::FocusOut) {
            // The reason is stored first, so that it can be read while cxtxtBarCodeExit runs.
            barcodeExitReason_ = static_cast<QFocusEvent *>(event)->reason();
            RunHandler([this] { cxtxtBarCodeExit(); });
        } else if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                RunHandler([this] { ScanBarCode(); });
                // Enter ends here; passed on, it could also trigger whatever the form does with
                // that key.
                return true;
            }
            // Characters and Backspace only: no moving about or deleting inside the box.
            switch (key->key()) {
                case Qt::Key_Left:
                case Qt::Key_Right:
                case Qt::Key_Home:
                case Qt::Key_End:
                case Qt::Key_Delete:
                case Qt::Key_Up:
                case Qt::Key_Down:
                    return true;
                default:
                    break;
            }
        }
    }
    return TBaseTransForm::eventFilter(watched, event);
}

// ---- the line menu
// ----------------------------------------------------------------------------------------------

void TI_BaseTransForm::EnablePopupItems() {
    // Actions tagged 0, such as the barcode one, keep their state. The two product commands share
    // form number 520, so one right governs both.
    for (QAction *a : PopupMenu->actions())
        if (const int tag = tagOf(a); tag > 0)
            a->setEnabled(CanViewForm(tag, QStringLiteral("IV")));
    // A command whose service is not installed is hidden, whatever the rights say.
    ProductQuickInfo1->setVisible(bool(InventoryScreenServices.ShowProductQuickInfo));
    ProductTransaction1->setVisible(bool(InventoryScreenServices.ShowProductTransactions));
}

void TI_BaseTransForm::ShowProductQuickInfo() {
    if (!ProductQuickInfo1->isEnabled() || !InventoryScreenServices.ShowProductQuickInfo)
        return;
    const qint32 prod = LineProduct();
    if (prod <= 0)
        return;
    DataSet &h = Header();
    const QString party = h.Active() && h.FindField(QStringLiteral("AC_CODE"))
                              ? h.FieldByName(QStringLiteral("AC_CODE")).AsString()
                              : QString();
    const bool editing = h.Active() && h.IsEditing();
    const qint32 picked = InventoryScreenServices.ShowProductQuickInfo(prod, party, !editing);
    // Only a different product picked during an edit is handed on. With 17 on the line, picking 17
    // changes nothing and picking 23 calls ProductPicked(23); outside an edit the pick is ignored.
    if (picked > 0 && picked != prod && editing)
        ProductPicked(picked);
}

void TI_BaseTransForm::ShowProductTransactions() {
    if (!ProductTransaction1->isEnabled() || !InventoryScreenServices.ShowProductTransactions)
        return;
    const qint32 prod = LineProduct();
    if (prod <= 0)
        return;
    // Captioned with the line's description.
    DataSet *lines = dsDetEntry.GetDataSet();
    // lines cannot be null at this point, because LineProduct returned a product from it.
    const Field *desc = lines->FindField(QStringLiteral("PRODDESC"));
    const QString caption = desc ? desc->AsString().trimmed() : QString();
    InventoryScreenServices.ShowProductTransactions(
        prod, caption.isEmpty() ? QStringLiteral("Product Transaction") : caption);
}

QString TI_BaseTransForm::ReminderText() {
    DataSet &h = Header();
    // The parts are joined by spaces: kind "X", number 25 and account "A1" give "X 25 A1". The
    // account is left out when the header has no such field.
    QString description = doc_.printKind + QStringLiteral(" ") + QString::number(ShownNumber());
    if (h.FindField(QStringLiteral("AC_CODE")))
        description += QStringLiteral(" ") + h.FieldByName(QStringLiteral("AC_CODE")).AsString();
    return description;
}

// Reads the header without testing it. ShowReminder calls it only after ShownNumber has given a
// number, which means the header is open and has a record.
QDate TI_BaseTransForm::ReminderDate() {
    return Header().FieldByName(QLatin1String(Family().date)).AsDateTime().date();
}

void TI_BaseTransForm::ShowReminder() {
    if (!Reminder1->isEnabled())
        return;
    DataSet &h = Header();
    const qint32 number = ShownNumber();
    // This test also protects the reads of the text, date and key below, which need a stored
    // document.
    if (number <= 0)
        return;
    ShowQuickReminder(ReminderText(), QString(), QStringLiteral("IV"), ReminderDate(), qint16(tranCode_),
                      h.FieldByName(QLatin1String(Family().key)).AsInteger(), number);
}

// ---- rich-text narration
// ------------------------------------------------------------------------------------------

void TI_BaseTransForm::buildRichTextBar(QWidget *page) {
    StandardToolBar = named(new QWidget(page), "StandardToolBar");
    auto *bar = new QHBoxLayout(StandardToolBar);
    bar->setContentsMargins(0, 0, 0, 0);
    cxFontNameComboBox1 = named(new QFontComboBox(StandardToolBar), "cxFontNameComboBox1");
    FontSize = named(new QSpinBox(StandardToolBar), "FontSize");
    FontSize->setRange(6, 72);
    // The value is set before valueChanged is connected further down. buildPages creates
    // cxDBRichEdit1 only after this bar, so a handler running now would use an editor that does
    // not exist.
    FontSize->setValue(10);
    bar->addWidget(cxFontNameComboBox1);
    bar->addWidget(FontSize);
    // The tag matters for the three alignment buttons: 0 is left, 1 right and 2 centre, as the
    // handler below reads them.
    const auto tool = [this, bar](const char *name, const QString &text, const QString &hint, int tag) {
        auto *b = named(new QToolButton(StandardToolBar), name, tag);
        b->setText(text);
        b->setToolTip(hint);
        b->setCheckable(true);
        bar->addWidget(b);
        return b;
    };
    BoldButton = tool("BoldButton", QStringLiteral("B"), QStringLiteral("Bold"), 0);
    ItalicButton = tool("ItalicButton", QStringLiteral("I"), QStringLiteral("Italic"), 0);
    UnderlineButton = tool("UnderlineButton", QStringLiteral("U"), QStringLiteral("Underline"), 0);
    LeftAlign = tool("LeftAlign", QStringLiteral("Left"), QStringLiteral("Align Left"), 0);
    CenterAlign = tool("CenterAlign", QStringLiteral("Center"), QStringLiteral("Center"), 2);
    RightAlign = tool("RightAlign", QStringLiteral("Right"), QStringLiteral("Align Right"), 1);
    BulletsButton =
        tool("BulletsButton", QStringLiteral("Bullets"), QStringLiteral("Bullets|Enter bullet mode"), 0);
    // Auto-exclusive buttons with the same parent release one another. The style buttons share
    // that parent but lack the setting, so they stay independent.
    for (QToolButton *b : {LeftAlign, CenterAlign, RightAlign}) b->setAutoExclusive(true);
    bar->addStretch();

    // Each button puts one attribute into an empty format, and merging changes just that one:
    // making text bold keeps its font and size. FUpdating separates a real click from the toolbar
    // following the cursor.
    const auto style = [this](QToolButton *b, auto apply) {
        connect(b, &QToolButton::toggled, this, [this, apply](bool on) {
            if (FUpdating)
                return;
            QTextCharFormat f;
            apply(f, on);
            mergeAttributes(f);
        });
    };
    style(BoldButton, [](QTextCharFormat &f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
    style(ItalicButton, [](QTextCharFormat &f, bool on) { f.setFontItalic(on); });
    style(UnderlineButton, [](QTextCharFormat &f, bool on) { f.setFontUnderline(on); });
    for (QToolButton *b : {LeftAlign, CenterAlign, RightAlign})
        connect(b, &QToolButton::toggled, this, [this, b](bool on) {
            // Choosing one alignment makes the released button report too; only the one switched
            // on may act.
            if (FUpdating || !on)
                return;
            const int tag = tagOf(b);
            cxDBRichEdit1->setAlignment(tag == 1   ? Qt::AlignRight
                                        : tag == 2 ? Qt::AlignHCenter
                                                   : Qt::AlignLeft);
        });
    connect(BulletsButton, &QToolButton::toggled, this, [this](bool on) {
        if (FUpdating)
            return;
        QTextCursor c = cxDBRichEdit1->textCursor();
        if (on) {
            c.createList(QTextListFormat::ListDisc);
        } else if (QTextList *list = c.currentList()) {
            // Leaving the list takes away the bullet, not the indentation, so the indent is set
            // back to 0 to bring the paragraph to the margin.
            list->remove(c.block());
            QTextBlockFormat plain = c.blockFormat();
            plain.setIndent(0);
            c.setBlockFormat(plain);
        }
    });
    connect(cxFontNameComboBox1, &QFontComboBox::currentFontChanged, this, [this](const QFont &font) {
        if (FUpdating)
            return;
        QTextCharFormat f;
        f.setFontFamilies({font.family()});
        mergeAttributes(f);
    });
    connect(FontSize, &QSpinBox::valueChanged, this, [this](int size) {
        if (FUpdating)
            return;
        QTextCharFormat f;
        f.setFontPointSize(size);
        mergeAttributes(f);
    });
}

// The cursor returned is a copy, so reading from it does not disturb the editor.
QTextCharFormat TI_BaseTransForm::currentAttributes() const {
    return cxDBRichEdit1->textCursor().charFormat();
}

void TI_BaseTransForm::mergeAttributes(const QTextCharFormat &format) {
    // The selection's attributes when text is selected, else those of what is typed next.
    cxDBRichEdit1->mergeCurrentCharFormat(format);
}

void TI_BaseTransForm::SetDefaultRichTextFont() {
    // FUpdating is not set here, so a spin box standing at another size also applies 10 to the
    // text. The merge at the end then sets the final size.
    FontSize->setValue(10);
    UpdateRichTextToolbar();
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Segoe UI")});
    // A font defined in pixels reports a point size of -1, so 10 is used instead.
    f.setFontPointSize(QApplication::font().pointSizeF() > 0 ? QApplication::font().pointSizeF() : 10);
    mergeAttributes(f);
}

void TI_BaseTransForm::UpdateRichTextToolbar() {
    // Setting the buttons makes them emit their signals. Without this flag the handlers would
    // write the shown format back into the text each time the cursor moved.
    FUpdating = true;
    // The destructor lowers the flag on every way out, exceptions included. If it stayed up, the
    // toolbar would stop working.
    struct Clear {
        bool &flag;
        ~Clear() { flag = false; }
    } clear{FUpdating};
    const QTextCharFormat f = currentAttributes();
    // Weights heavier than bold also count as bold.
    BoldButton->setChecked(f.fontWeight() >= QFont::Bold);
    ItalicButton->setChecked(f.fontItalic());
    UnderlineButton->setChecked(f.fontUnderline());
    BulletsButton->setChecked(cxDBRichEdit1->textCursor().currentList() != nullptr);
    // A format without a size of its own reports 0, and the box then keeps its last value.
    // Fractions are cut off: 10.5 shows as 10.
    if (f.fontPointSize() > 0)
        FontSize->setValue(int(f.fontPointSize()));
    if (!f.fontFamilies().toStringList().isEmpty())
        cxFontNameComboBox1->setCurrentFont(QFont(f.fontFamilies().toStringList().first()));
    // Anything that is neither right nor centred, justified text included, shows as left. Checking
    // one button releases the other two.
    const Qt::Alignment a = cxDBRichEdit1->alignment();
    (a & Qt::AlignRight ? RightAlign : a & Qt::AlignHCenter ? CenterAlign : LeftAlign)->setChecked(true);
}
