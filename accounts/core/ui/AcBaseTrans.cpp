/*
 * Builds the common voucher entry screen in code and steers the focus through it. The constructor
 * stacks the header groups, the lines grid and the totals in pnlTrans, then ties the header and
 * total editors to dsEntry, while the grid works on dsDetEntry. Creation comes before binding,
 * because the binding list and the navigation, menu and focus code all use pointers that the build
 * methods fill. After that, events drive the form: a focus watch leads from the currency group to
 * the Add button, an event filter opens the grid's first cell, and state changes of the voucher
 * enable or disable the navigation.
 */
#include "accounts/core/ui/AcBaseTrans.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FitPage.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiTags.h"
#include "shell/Session.h"
#include "shell/UMPassword.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Returns the widget it was given, in its own type, so that creating, naming and storing it fit in
// one statement. A tag of 0 means none is set.
template <class T>
T *named(T *w, const char *name, int tag = 0) {
    w->setObjectName(QString::fromLatin1(name));
    if (tag != 0)
        setTag(w, tag);
    return w;
}

// The space between the rows of the header and of the totals.
constexpr int kRowSpacing = 2;
// Inside the header's and the totals' groups.
constexpr QMargins kGroupMargins(6, 4, 6, 4);
// The sums under the lines (DataGrid's footer).
constexpr int kGridFooterHeight = 22;

// The debit or credit side of the amount beside it: none while the amount is zero (or empty), as a
// balance that is even has no side.
class SideEdit : public DBTextEdit {
public:
    // A side field follows its amount through textChanged, so it is worked out again as soon as
    // the amount shown changes, even when its own field has not. With a null amount nothing is
    // connected.
    SideEdit(DBCalcEdit *amount, QWidget *parent) : DBTextEdit(parent), amount_(amount) {
        if (amount)
            connect(amount, &QLineEdit::textChanged, this, [this] { reload(); });
    }

protected:
    // Hands the base class no field at all when the amount's field is NULL or zero: an amount of
    // 0.00 drops the side, 0.01 or -0.01 keeps it. Without an amount editor, or while that editor
    // has no field, the side is shown as it stands.
    void showValue(Field *field) override {
        const Field *amount = amount_ ? amount_->field() : nullptr;
        if (amount && (amount->IsNull() || amount->AsCurrency() == Currency()))
            field = nullptr;
        DBTextEdit::showValue(field);
    }

private:
    // Turns null by itself if the amount editor is deleted first, which can happen as both are
    // children of the same group.
    QPointer<DBCalcEdit> amount_;
};

// True for the ancestor itself too, and false for a null w. The walk does not stop at window
// borders, so a popup parented to an editor counts as inside that editor's group.
bool inside(const QWidget *w, const QWidget *ancestor) {
    for (; w; w = w->parentWidget())
        if (w == ancestor)
            return true;
    return false;
}

}  // namespace

// Derived forms find every editor created and bound when their own constructor starts.
TAcBaseTransForm::TAcBaseTransForm(QWidget *parent) : TBaseTransForm(parent) {
    // The flag is added to the state already set rather than replacing it.
    setWindowState(windowState() | Qt::WindowMaximized);
    // The base form must have given pnlTrans a vertical box layout: with another kind the cast
    // yields null and the next line fails.
    auto *main = qobject_cast<QVBoxLayout *>(pnlTrans->layout());
    main->setSpacing(kRowSpacing);

    // The order of these three calls is the order on screen from top to bottom, and all three must
    // run before the list below reads the editor pointers.
    buildHeaderGroups(main);
    buildLinesPage(main);
    buildTotalsGroup(main);

    // header editors sit on dsEntry
    for (DataEditor *e : std::initializer_list<DataEditor *>{
             cxdbtxtVchNo,      cxdbeVchDate,     cxdbtxtRef1,    cxdbeRefDate,         cxdbtxtRef2,
             cxdbbtnAcCodeH,    cxdbextlkpAcCode, cxdbtxtAcNameH, cxdbtxtNarr1,         cxdbtxtNarr2,
             cxdblkpSalesman,   cxDBDept,         cxdblkpCurr,    cxdbtxtCurrRate,      cxdbeDueDate,
             cxdbtxtSubTotal,   cxdbtxtDiscPerc,  cxdbtxtDiscAmt, cxdbtxtTotalBaseCurr, cxdbtxtTotal,
             cxdbtxtDrCr1,      cxdbtxtDrCr2,     cxdbtxtDrCr3,   cxdbtxtDrCr4,         cxdbtxtCreatedBy,
             cxdbtxtModifiedBy, cxdbtxtModifiedOn})
        e->setDataSource(&dsEntry);

    // The voucher navigation replaces the data navigator.
    buildVoucherNavigation();
    // Needs cxgrdAcEntry, whose view the menu is attached to.
    buildLineMenu();

    btnNew->setToolTip(QStringLiteral("Create a New Voucher"));
    btnEdit->setToolTip(QStringLiteral("Edit Current Voucher"));
    btnSave->setToolTip(QStringLiteral("Save Current Voucher"));
    btnUndo->setToolTip(QStringLiteral("Undo Current Changes in this Voucher"));
    btnDelete->setToolTip(QStringLiteral("Cancel This Voucher.  Beware! This Action Cannot be Reversed."));
    btnFind->setToolTip(QStringLiteral("Search an Existing Voucher"));
    btnPrint->setToolTip(QStringLiteral("Preview and Print this Voucher"));
    btnPrintDirect->setToolTip(QStringLiteral("Print Direct to Default Printer"));
    CloseBtn->setToolTip(QStringLiteral("Close this Voucher"));

    // The test given here tells whether a line has an account: false when the line has no such
    // field or when it holds only blanks.
    PostLineWhenLeft(cxgrdAcEntry, [this](DataSet &lines) {
        const Field *account = lines.FindField(LineAccountField);
        return account && !account->AsString().trimmed().isEmpty();
    });
    bindClick(cxbtnAdd, [this] { cxbtnAddClick(); });
    bindClick(cxbtnDel, [this] { cxbtnDelClick(); });
    // leaving the currency/rate/due-date group
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // Keyed on into the lines, the user is already where Add would take him; gone back to a field of
        // the header before it (Shift+Tab, a click), he stays there.
        const auto within = [now](std::initializer_list<QWidget *> groups) {
            // A null now, as when the application loses the focus, lies in none of the groups.
            return now &&
                   std::any_of(groups.begin(), groups.end(), [now](QWidget *g) { return inside(now, g); });
        };
        // Moving from the currency to the rate stays inside cxgrpHD3 and does nothing; moving from
        // the due date to a button outside the groups listed runs the handler.
        if (old && inside(old, cxgrpHD3) && !within({cxgrpHD3, cxgrdAcEntry, cxgrpHD1, cxgrpHD2}))
            RunHandler([this] { cxgrpHD3Exit(); });
    });
    // Comes last because it sets the state of pnlNavig, which buildVoucherNavigation creates. A
    // derived form's override cannot run yet while this constructor does.
    TAcBaseTransForm::dsEntryStateChange();
}

void TAcBaseTransForm::buildHeaderGroups(QVBoxLayout *main) {
    // The three groups take the height their fields need, the lines the rest; rows sit close so that a
    // 768 pixel screen holds them all with the lines and the totals.
    auto *groups = named(new QWidget(pnlTrans), "pnlHeader");
    auto *header = new QHBoxLayout(groups);
    header->setContentsMargins(0, 0, 0, 0);
    // The wrapped header goes into the main layout, not the bare widget. The three groups are
    // added to header's own layout afterwards, so they still land inside it.
    main->addWidget(ScrollingHeader(groups, pnlTrans, HeaderHeight::Whole));
    cxgrpHD1 = named(new QGroupBox(groups), "cxgrpHD1");
    auto *l1 = new QFormLayout(cxgrpHD1);
    l1->setVerticalSpacing(kRowSpacing);
    l1->setContentsMargins(kGroupMargins);
    cxdbtxtVchNo = named(new DBTextEdit(cxgrpHD1), "cxdbtxtVchNo", -1);
    cxdbtxtVchNo->setReadOnly(true);
    cxdbeVchDate = named(new DBDateEdit(cxgrpHD1), "cxdbeVchDate");
    cxdbtxtRef1 = named(new DBTextEdit(cxgrpHD1), "cxdbtxtRef1");
    cxdbeRefDate = named(new DBDateEdit(cxgrpHD1), "cxdbeRefDate");
    cxdbtxtRef2 = named(new DBTextEdit(cxgrpHD1), "cxdbtxtRef2");
    l1->addRow(QStringLiteral("Voucher No"), cxdbtxtVchNo);
    l1->addRow(QStringLiteral("Date"), cxdbeVchDate);
    l1->addRow(QStringLiteral("Ref 1"), cxdbtxtRef1);
    l1->addRow(QStringLiteral("Ref Date"), cxdbeRefDate);
    l1->addRow(QStringLiteral("Ref 2"), cxdbtxtRef2);
    header->addWidget(cxgrpHD1);

    cxgrpHD2 = named(new QGroupBox(groups), "cxgrpHD2");
    auto *l2 = new QFormLayout(cxgrpHD2);
    l2->setVerticalSpacing(kRowSpacing);
    l2->setContentsMargins(kGroupMargins);
    cxdbbtnAcCodeH = named(new DBButtonEdit(cxgrpHD2), "cxdbbtnAcCodeH");
    cxdbbtnAcCodeH->setUpperCase(true);
    cxdbextlkpAcCode = named(new DBLookupCombo(cxgrpHD2), "cxdbextlkpAcCode");
    // Gets no row in the form layout and stays hidden, yet the constructor binds it to dsEntry
    // like the visible editors.
    cxdbextlkpAcCode->hide();
    cxdbtxtAcNameH = named(new DBTextEdit(cxgrpHD2), "cxdbtxtAcNameH", -1);
    cxdbtxtAcNameH->setReadOnly(true);
    cxdbtxtNarr1 = named(new DBTextEdit(cxgrpHD2), "cxdbtxtNarr1");
    cxdbtxtNarr2 = named(new DBTextEdit(cxgrpHD2), "cxdbtxtNarr2");
    cxdblkpSalesman = named(new DBLookupCombo(cxgrpHD2), "cxdblkpSalesman");
    // Only the field name is set here; the data source follows in the constructor, once all the
    // editors exist.
    cxdblkpSalesman->setDataField(QStringLiteral("SALESMAN_CODE"));
    cxDBDept = named(new DBLookupCombo(cxgrpHD2), "cxDBDept");
    cxDBDept->setDataField(QStringLiteral("DEPTCODE"));
    cxDBDept->setClearOnDelete(true);
    l2->addRow(QStringLiteral("A/c Code"), cxdbbtnAcCodeH);
    l2->addRow(QStringLiteral("A/c Name"), cxdbtxtAcNameH);
    l2->addRow(QStringLiteral("Narration"), cxdbtxtNarr1);
    l2->addRow(QString(), cxdbtxtNarr2);
    l2->addRow(QStringLiteral("Salesman"), cxdblkpSalesman);
    l2->addRow(QStringLiteral("Department"), cxDBDept);
    // The stretch of 1 gives this group the spare width; the groups on either side have none.
    header->addWidget(cxgrpHD2, 1);

    cxgrpHD3 = named(new QGroupBox(groups), "cxgrpHD3");
    auto *l3 = new QFormLayout(cxgrpHD3);
    l3->setVerticalSpacing(kRowSpacing);
    l3->setContentsMargins(kGroupMargins);
    // This label and the rate's are kept as members because FormShow hides them together with
    // their editors.
    lblCurr = named(new QLabel(QStringLiteral("Currency"), cxgrpHD3), "lblCurr");
    cxdblkpCurr = named(new DBLookupCombo(cxgrpHD3), "cxdblkpCurr");
    cxdblkpCurr->setDataField(QStringLiteral("CURRENCY_CODE"));
    lblCurrRate = named(new QLabel(QStringLiteral("Rate"), cxgrpHD3), "lblCurrRate");
    cxdbtxtCurrRate = named(new DBCalcEdit(cxgrpHD3), "cxdbtxtCurrRate");
    // Not among the editors the constructor binds to dsEntry, so it gets no data source in this
    // class.
    cxtxtCrDays = named(new DBCalcEdit(cxgrpHD3), "cxtxtCrDays");
    cxdbeDueDate = named(new DBDateEdit(cxgrpHD3), "cxdbeDueDate");
    l3->addRow(lblCurr, cxdblkpCurr);
    l3->addRow(lblCurrRate, cxdbtxtCurrRate);
    l3->addRow(QStringLiteral("Cr.Days"), cxtxtCrDays);
    l3->addRow(QStringLiteral("Due Date"), cxdbeDueDate);
    header->addWidget(cxgrpHD3);
}

void TAcBaseTransForm::buildLinesPage(QVBoxLayout *main) {
    cxpgTrans = named(new QTabWidget(pnlTrans), "cxpgTrans");
    cxpgTrans->setToolTip(QStringLiteral("Hit TAB key to exit from grid entry."));
    cxtbsAcEntry = named(new QWidget(cxpgTrans), "cxtbsAcEntry");
    auto *lines = new QHBoxLayout(cxtbsAcEntry);
    lines->setContentsMargins(2, 2, 2, 2);
    cxgrdAcEntry = named(new DataGrid(cxtbsAcEntry), "cxgrdAcEntry");
    cxgrdAcEntry->setDataSource(&dsDetEntry);
    cxgrdAcEntry->setAppendAllowed(true);
    cxgrdAcEntry->setEnterMovesToNextCell(true);
    // The Delete button asks its own question in cxbtnDelClick, so the grid's is turned off.
    cxgrdAcEntry->setDeleteConfirmation(false);
    cxgrdAcEntry->setSortingAllowed(false);
    cxgrdAcEntry->view()->horizontalHeader()->setSectionsMovable(false);
    cxgrdAcEntry->setFooterVisible(true);
    // The filter sits on the inner table view, since that is the widget whose FocusIn eventFilter
    // tests for.
    cxgrdAcEntry->view()->installEventFilter(this);
    lines->addWidget(cxgrdAcEntry, 1);
    cxgrdAcSelectionHeader = named(new DataGrid(cxtbsAcEntry), "cxgrdAcSelectionHeader");
    cxgrdAcSelectionDetail = named(new DataGrid(cxtbsAcEntry), "cxgrdAcSelectionDetail");
    // The two grids share their columns and differ only in their source. Neither joins the lines
    // layout, so code that shows one must also give it a position and size.
    for (auto [grid, src] : {std::pair{cxgrdAcSelectionHeader, &dsCodeFilterHdrL},
                             std::pair{cxgrdAcSelectionDetail, &dsCodeFilterDetL}}) {
        grid->setDataSource(src);
        grid->addColumn(QStringLiteral("AC_CODE"), QStringLiteral("A/c Code"));
        grid->addColumn(QStringLiteral("AC_NAME"), QStringLiteral("A/c Name"));
        grid->hide();
    }
    // Doubles as state: btnDeleteClick takes a voucher for cancelled when this label is not
    // hidden.
    CancelledImage = named(new QLabel(QStringLiteral("CANCELLED"), cxtbsAcEntry), "CancelledImage");
    CancelledImage->setStyleSheet(QStringLiteral("color: red; font-size: 28px; font-weight: bold;"));
    CancelledImage->hide();
    pnlDet = named(new QWidget(cxtbsAcEntry), "pnlDet");
    auto *det = new QVBoxLayout(pnlDet);
    cxbtnAdd = named(new QPushButton(QStringLiteral("Add"), pnlDet), "cxbtnAdd", -1);
    cxbtnAdd->setToolTip(QStringLiteral("Add a New Line in the Detail Entry part"));
    cxbtnDel = named(new QPushButton(QStringLiteral("Delete"), pnlDet), "cxbtnDel", -1);
    cxbtnDel->setToolTip(QStringLiteral("Delete Selected Line in the Detail Entry part"));
    det->addWidget(cxbtnAdd);
    det->addWidget(cxbtnDel);
    // Created on the page, the label becomes a child of pnlDet here, so hiding that panel hides it
    // as well.
    det->addWidget(CancelledImage);
    det->addStretch();
    lines->addWidget(pnlDet);
    cxpgTrans->addTab(cxtbsAcEntry, QStringLiteral("Entry"));
    // The column captions, four lines, the scroll bar and the sums.
    QTableView *view = cxgrdAcEntry->view();
    // With captions of 25 pixels, rows of 30, a scroll bar of 15 and a frame of 1, the minimum is
    // 25 + 120 + 15 + 2 + 22 = 184 pixels.
    cxgrdAcEntry->setMinimumHeight(
        view->horizontalHeader()->sizeHint().height() + 4 * view->verticalHeader()->defaultSectionSize() +
        view->horizontalScrollBar()->sizeHint().height() + 2 * view->frameWidth() + kGridFooterHeight);
    // The only stretch this class gives in the main layout, so height left over goes to the lines.
    main->addWidget(cxpgTrans, 1);
}

void TAcBaseTransForm::buildTotalsGroup(QVBoxLayout *main) {
    cxgrpTotal = named(new QGroupBox(pnlTrans), "cxgrpTotal");
    auto *footer = new QHBoxLayout(cxgrpTotal);
    footer->setContentsMargins(0, 0, 0, 0);
    cxgrpTotal->setFlat(true);
    cxgrpAddnNarr = named(new QGroupBox(QStringLiteral("Additional Narration"), cxgrpTotal), "cxgrpAddnNarr");
    auto *ln = new QVBoxLayout(cxgrpAddnNarr);
    ln->setSpacing(kRowSpacing);
    ln->setContentsMargins(kGroupMargins);
    // Addresses of the members, so that the loop can store each new editor in its own one: i = 0
    // fills cxdbtxtAddNarr1. These five are bound to dsAddlNarr in the loop and so are missing
    // from the constructor's dsEntry list.
    DBTextEdit **narr[5] = {&cxdbtxtAddNarr1, &cxdbtxtAddNarr2, &cxdbtxtAddNarr3, &cxdbtxtAddNarr4,
                            &cxdbtxtAddNarr5};
    for (int i = 0; i < 5; ++i) {
        *narr[i] = new DBTextEdit(cxgrpAddnNarr);
        (*narr[i])->setObjectName(QStringLiteral("cxdbtxtAddNarr%1").arg(i + 1));
        (*narr[i])->setDataSource(&dsAddlNarr);
        ln->addWidget(*narr[i]);
    }
    footer->addWidget(cxgrpAddnNarr, 1);
    cxgrpAmt = named(new QGroupBox(cxgrpTotal), "cxgrpAmt");
    auto *la = new QFormLayout(cxgrpAmt);
    la->setVerticalSpacing(kRowSpacing);
    la->setContentsMargins(kGroupMargins);
    // Totals are for display: each is read-only and gets its source from the constructor.
    const auto total = [this](const char *name) {
        auto *e = named(new DBCalcEdit(cxgrpAmt), name, -1);
        e->setReadOnly(true);
        return e;
    };
    const auto indicator = [this](const char *name, DBCalcEdit *amount) {
        auto *e = named(static_cast<DBTextEdit *>(new SideEdit(amount, cxgrpAmt)), name, -1);
        e->setReadOnly(true);
        e->setMaximumWidth(30);
        return e;
    };
    cxdbtxtSubTotal = total("cxdbtxtSubTotal");
    cxdbtxtDiscPerc = total("cxdbtxtDiscPerc");
    cxdbtxtDiscAmt = total("cxdbtxtDiscAmt");
    cxdbtxtTotalBaseCurr = total("cxdbtxtTotalBaseCurr");
    cxdbtxtTotal = total("cxdbtxtTotal");
    // The amounts must exist by now: each side field takes the pointer as it is at this moment,
    // not a reference to the member.
    cxdbtxtDrCr1 = indicator("cxdbtxtDrCr1", cxdbtxtSubTotal);
    cxdbtxtDrCr2 = indicator("cxdbtxtDrCr2", cxdbtxtTotalBaseCurr);
    cxdbtxtDrCr3 = indicator("cxdbtxtDrCr3", cxdbtxtTotal);
    // Without an amount to follow, this one shows its side even when a balance is zero.
    cxdbtxtDrCr4 = indicator("cxdbtxtDrCr4", nullptr);
    // Puts one to three widgets side by side, leaving out null ones. The layout has no parent
    // until addRow takes it over.
    const auto row = [](QWidget *a, QWidget *b, QWidget *c = nullptr) {
        auto *h = new QHBoxLayout;
        h->addWidget(a);
        if (b)
            h->addWidget(b);
        if (c)
            h->addWidget(c);
        return h;
    };
    la->addRow(QStringLiteral("Sub Total"), row(cxdbtxtSubTotal, cxdbtxtDrCr1));
    la->addRow(QStringLiteral("Discount"),
               row(cxdbtxtDiscPerc, new QLabel(QStringLiteral("%"), cxgrpAmt), cxdbtxtDiscAmt));
    la->addRow(QStringLiteral("Net Amount"), row(cxdbtxtTotalBaseCurr, cxdbtxtDrCr2));
    la->addRow(QStringLiteral("Total"), row(cxdbtxtTotal, cxdbtxtDrCr3));
    la->addRow(QString(), row(cxdbtxtDrCr4, nullptr));
    cxdbtxtCreatedBy = named(new DBTextEdit(cxgrpAmt), "cxdbtxtCreatedBy", -1);
    cxdbtxtModifiedBy = named(new DBTextEdit(cxgrpAmt), "cxdbtxtModifiedBy", -1);
    cxdbtxtModifiedOn = named(new DBTextEdit(cxgrpAmt), "cxdbtxtModifiedOn", -1);
    cxdbtxtCreatedBy->setDataField(QStringLiteral("USER_ID"));
    cxdbtxtModifiedBy->setDataField(QStringLiteral("LASTUSER"));
    cxdbtxtModifiedOn->setDataField(QStringLiteral("TRAN_DATE"));
    for (DBTextEdit *e : {cxdbtxtCreatedBy, cxdbtxtModifiedBy, cxdbtxtModifiedOn}) e->setReadOnly(true);
    la->addRow(QStringLiteral("Created by"), cxdbtxtCreatedBy);
    la->addRow(QStringLiteral("Modified by"), cxdbtxtModifiedBy);
    la->addRow(QStringLiteral("Modified on"), cxdbtxtModifiedOn);
    footer->addWidget(cxgrpAmt);
    main->addWidget(cxgrpTotal);
}

// The inherited navigator is hidden rather than deleted, so its pointer stays valid. The four
// buttons are only created here; no click is bound to them in this method.
void TAcBaseTransForm::buildVoucherNavigation() {
    cxDBNavigator->hide();
    pnlNavig = named(new QWidget(Panel1), "pnlNavig");
    auto *nav = new QHBoxLayout(pnlNavig);
    nav->setContentsMargins(0, 0, 0, 0);
    btnFirst = named(new QPushButton(QStringLiteral("First"), pnlNavig), "btnFirst");
    btnPrior = named(new QPushButton(QStringLiteral("Prior"), pnlNavig), "btnPrior");
    btnNext = named(new QPushButton(QStringLiteral("Next"), pnlNavig), "btnNext");
    btnLast = named(new QPushButton(QStringLiteral("Last"), pnlNavig), "btnLast");
    for (QPushButton *b : {btnFirst, btnPrior, btnNext, btnLast}) nav->addWidget(b);
    // Position 0 puts the buttons ahead of everything else in Panel1, whose layout must be a
    // horizontal box for the cast to succeed.
    qobject_cast<QHBoxLayout *>(Panel1->layout())->insertWidget(0, pnlNavig);
}

void TAcBaseTransForm::buildLineMenu() {
    PopupMenu1 = named(new QMenu(this), "PopupMenu1");
    Reminder1 = PopupMenu1->addAction(QStringLiteral("Reminder / Messages"));
    Reminder1->setObjectName(QStringLiteral("Reminder1"));
    setTag(Reminder1, 518);
    Reminder1->setShortcut(QKeySequence(Qt::Key_F6));
    // Adding the action to the form as well makes F6 work while the menu is closed; an action held
    // only by a popup menu would not answer its shortcut then.
    addAction(Reminder1);
    // The line grid's menu holds the line commands the screen adds, with their keys.
    cxgrdAcEntry->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the position arrives in the viewport's coordinates. Mapping it through the
    // view itself would shift the menu by the size of the headers.
    connect(cxgrdAcEntry->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        PopupMenu1->popup(cxgrdAcEntry->view()->viewport()->mapToGlobal(pos));
    });
}

TAcBaseTransForm::~TAcBaseTransForm() {
    // The application object outlives the form, and the focus can still move while the child
    // widgets are being destroyed. Cutting the connection first keeps the handler from running on
    // a half-destroyed form.
    disconnect(focusWatch_);
    // The link's handler holds this form's pointer, so it is detached while the form is still
    // whole.
    currencyLink_.SetSource(nullptr);
}

// Runs show whenever the voucher's CURRENCY_CODE field reports a change. There is one link per
// form, so a second call replaces the first handler. Events without a field, or for another field,
// are passed over.
void TAcBaseTransForm::FollowVoucherCurrency(std::function<void()> show) {
    currencyLink_.onEvent = [this, show = std::move(show)](DataEvent event, Field *field) {
        if (event == DataEvent::RecordChanged && field &&
            field->FieldName() == QLatin1String("CURRENCY_CODE"))
            RunHandler(show);
    };
    // Attached after the handler is set, so that the first event already finds it.
    currencyLink_.SetSource(&dsEntry);
}

bool TAcBaseTransForm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusIn && watched == cxgrdAcEntry->view()) {
        auto *fe = static_cast<QFocusEvent *>(event);
        // Only a move made by the user counts. Focus set by code (the default reason) or regained
        // when the window is activated again leaves the current cell alone, so coming back from
        // another window does not jump to the first cell.
        if (fe->reason() == Qt::TabFocusReason || fe->reason() == Qt::BacktabFocusReason ||
            fe->reason() == Qt::MouseFocusReason || fe->reason() == Qt::ShortcutFocusReason)
            RunHandler([this] { cxgrdAcEntryEnter(); });
    }
    // The event is never swallowed here: the view still handles its FocusIn after the cell has
    // been opened.
    return TBaseTransForm::eventFilter(watched, event);
}

void TAcBaseTransForm::FormCreate() {
    // the master's positioning is not wanted for vouchers
}

void TAcBaseTransForm::FormShow() {
    TBaseTransForm::FormShow();
    // The labels are listed with their editors because hiding an editor alone would leave its
    // caption standing.
    for (QWidget *w : std::initializer_list<QWidget *>{cxdblkpCurr, lblCurr, cxdbtxtCurrRate, lblCurrRate})
        w->setVisible(MultiCurrencyEnabled);
    cxpgTrans->setCurrentIndex(0);
    // With the bar hidden the user cannot change pages; only code can.
    cxpgTrans->tabBar()->hide();
}

// The base class acts first; if it throws, the focus stays where it was.
void TAcBaseTransForm::btnNewClick() {
    TBaseTransForm::btnNewClick();
    cxdbeVchDate->setFocus();
}

// Returning normally is the consent: every refusal leaves by SilentAbort, so steps a derived form
// places after its call to this method run only once the user has said Yes.
void TAcBaseTransForm::btnDeleteClick() {
    TBaseTransForm::btnDeleteClick();
    DataSet *ds = dsEntry.GetDataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        throw SilentAbort();
    // Tests the label's own hidden flag. isVisible would also be false whenever a parent is not
    // shown, and a cancelled voucher would then pass.
    if (!CancelledImage->isHidden())
        throw SilentAbort();
    // One question: a second one that asks the same again only trains the hand to say Yes twice.
    if (MessageDlg(QStringLiteral("Are you sure to cancel this transaction ?"), mtConfirmation, mbYesNo) !=
        mrYes)
        throw SilentAbort();
}

void TAcBaseTransForm::dsEntryStateChange() {
    TBaseTransForm::dsEntryStateChange();
    // Follows btnNew, so the base class must have set that button first: while a new voucher
    // cannot be started, moving to another one is blocked too.
    pnlNavig->setEnabled(btnNew->isEnabled());
}

void TAcBaseTransForm::cxbtnAddClick() {
    // The append comes before the focus, so that the current row is already the new line.
    if (DataSet *det = dsDetEntry.GetDataSet())
        det->Append();
    cxgrdAcEntry->focusFirstCellOfCurrentRow();
}

void TAcBaseTransForm::cxbtnDelClick() {
    DataSet *det = dsDetEntry.GetDataSet();
    // With no line to delete the click ends without a question.
    if (!det || !det->Active() || det->IsEmpty())
        return;
    if (MessageDlg(QStringLiteral("Delete this Record?"), mtConfirmation, mbYesNo) == mrYes)
        det->Delete();
}

// Moves the focus to Add but adds no line. By then the focus has already left cxgrpHD3, so this
// second move does not set off the focus watch again. A disabled button is passed over, and a
// standard exception ends here unreported.
void TAcBaseTransForm::cxgrpHD3Exit() {
    try {
        if (cxbtnAdd->isEnabled())
            cxbtnAdd->setFocus();
    } catch (const std::exception &) {
    }
}

void TAcBaseTransForm::cxgrdAcEntryEnter() {
    cxgrdAcEntry->focusFirstCellOfCurrentRow();
    // Must follow the move, as it opens whichever cell is current.
    cxgrdAcEntry->editCurrentCell();  // the cell opens for editing, as one Enter would open it
}

// Sets hint texts only and binds no keys. The columns must exist when it is called: one not found
// is skipped and gets no hint later.
void TAcBaseTransForm::HintLineKeys() {
    if (GridColumn *job = cxgrdAcEntry->columnByField(QStringLiteral("JOB_NO")))
        job->hint = QStringLiteral("F4: search the jobs of the line's department");
    if (GridColumn *narration = cxgrdAcEntry->columnByField(QStringLiteral("NARRATION")))
        narration->hint = QStringLiteral("F5: copy the voucher's narration into the line");
}
