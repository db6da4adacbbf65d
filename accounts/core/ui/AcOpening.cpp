/*
 * Shows the opening balances of the active year as an account list, and takes them in one of two
 * ways, by account type. Receivable and payable accounts (types R and P) get their balance through
 * single entries on a second page; other types have DEBIT and CREDIT typed straight into the list.
 * Edit picks the way, Save hands the changed data set to dmAccounts, and Save, Undo and Back
 * return to the list page. The current row of cdsAcList names the account everywhere: new entries,
 * the allocation check and saving read it, so it must not move while entries are open. Whether the
 * form is editing is held in the enabled state of the Save button.
 */
#include "accounts/core/ui/AcOpening.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/CodeLists.h"
#include "platform/data/Field.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/TreeList.h"
#include "platform/ui/UiErrors.h"
#include "platform/ui/UiTags.h"
#include "platform/ui/WaitWindow.h"
#include "shell/UMPassword.h"
#include "shell/core/Errors.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/SessionState.h"
#include "shell/dxPrintPreview.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Raised by both page changes, Edit into the entries and Back out of them, when a change is still
// open.
const QString kCannotSwitch = QStringLiteral("Please Save/Undo this data before proceeding");

QString str(const DataSet &ds, const char *f) {
    return ds.FieldByName(QLatin1String(f)).AsString();
}

// Decides between the two ways of editing: true sends the account to the entries page, false
// leaves it to the list. An empty type, as accountType gives for an empty list, counts as false.
bool isPartyType(const QString &t) {
    return t == QLatin1String("R") || t == QLatin1String("P");
}

}  // namespace

// Wires the data set events and builds the widgets; no data is read until FormShow. The events are
// in place before the first open, so the AfterOpen handlers also run for that one.
TAcOpeningForm::TAcOpeningForm(QWidget *parent)
    : TScreenForm(parent),
      GroupTree(QStringLiteral("GroupTree"), OpeningGroupTreeSql),
      AcList(QStringLiteral("AcList"), OpeningBalancesSql),
      TranHead(QStringLiteral("TranHead"), OpeningEntriesSql, UpdateMode::WhereKeyOnly),
      CurrencyL(QStringLiteral("CurrencyL"), CurrenciesByNameSql),
      DeptL(QStringLiteral("DeptL"), DepartmentsByCodeSql),
      SalesmanL(QStringLiteral("SalesmanL"), SalesmenByCodeSql) {
    setWindowTitle(QStringLiteral("Account Opening Balance"));
    for (DataSet *ds : {&cdsGroupTree, &cdsCurrencyL, &cdsDeptL, &cdsSalesmanL}) ds->SetReadOnly(true);
    cdsAcList.AddCalcField(QStringLiteral("Type"), FieldType::String, 20);
    cdsAcList.OnCalcFields = [this](DataSet &ds) { cdsAcListCalcFields(ds); };
    cdsAcList.BeforeEdit = [this](DataSet &ds) { cdsAcListBeforeEdit(ds); };
    // Runs after each open, so the reopen in LoadAccountList leaves the two amounts writable
    // again.
    cdsAcList.AfterOpen = [](DataSet &ds) {
        for (const char *f : {"DEBIT", "CREDIT"}) ds.FieldByName(QLatin1String(f)).SetReadOnly(false);
    };
    cdsTranHead.OnNewRecord = [this](DataSet &ds) { cdsTranHeadNewRecord(ds); };
    cdsTranHead.BeforeEdit = [this](DataSet &ds) { cdsTranHeadBeforeEdit(ds); };
    cdsTranHead.BeforeDelete = [this](DataSet &ds) { cdsTranHeadBeforeDelete(ds); };
    cdsTranHead.OnReconcileError = [](DataSet &d, const ReconcileError &e, UpdateKind k, ReconcileAction &a) {
        dmAccounts->cdsACRaiseErrorMessage(d, e, k, a);
    };
    // The field handlers are attached once the data set is open, and again on each reopen, as the
    // entries are reread for every account. They form a chain: a new currency sets CONV_RATE, and
    // a new rate or FC_AMOUNT sets AMOUNT.
    cdsTranHead.AfterOpen = [this](DataSet &ds) {
        ds.FieldByName(QStringLiteral("CURRENCY_CODE")).OnChange = [this](Field &f) {
            cdsTranHeadCURRENCY_CODEChange(f);
        };
        ds.FieldByName(QStringLiteral("FC_AMOUNT")).OnChange = [this](Field &f) {
            cdsTranHeadAmountChange(f);
        };
        ds.FieldByName(QStringLiteral("CONV_RATE")).OnChange = [this](Field &f) {
            cdsTranHeadAmountChange(f);
        };
        // Upper case is applied at the field, so it holds for text that reaches it by a way other
        // than the grid's editor.
        ds.FieldByName(QStringLiteral("REF_DOC_NO")).OnSetText = [](Field &f, const QString &t) {
            f.SetAsString(t.toUpper());
        };
    };
    buildLayout();
}

TAcOpeningForm::~TAcOpeningForm() = default;

// Creates the buttons, both pages and the connections. The grids get no columns here; FormShow
// adds them, since captions and formats depend on data read at that time.
void TAcOpeningForm::buildLayout() {
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    const auto button = [this, bar](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        bar->addWidget(b);
        return b;
    };
    btnEdit = button("btnEdit", QStringLiteral("Edit"));
    btnSave = button("btnSave", QStringLiteral("Save"));
    btnUndo = button("btnUndo", QStringLiteral("Undo"));
    btnAdd = button("btnAdd", QStringLiteral("Add"));
    btnDelete = button("btnDelete", QStringLiteral("Delete"));
    btnBack = button("btnBack", QStringLiteral("Back"));
    btnPrint = button("btnPrint", QStringLiteral("Print"));
    btnFixOpening = button("btnFixOpening", QStringLiteral("Fix Opening"));
    // The stretch sits before Close, which pushes that button to the far right, apart from the
    // others.
    bar->addStretch();
    CloseBtn = button("CloseBtn", QStringLiteral("Close"));
    layout->addLayout(bar);

    cxPageControl = new QStackedWidget(this);
    cxPageControl->setObjectName(QStringLiteral("cxPageControl"));
    layout->addWidget(cxPageControl, 1);
    tsList = new QWidget(cxPageControl);
    tsList->setObjectName(QStringLiteral("tsList"));
    auto *ll = new QVBoxLayout(tsList);
    auto *split = new QSplitter(tsList);
    auto *left = new QWidget(split);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *treeBar = new QHBoxLayout;
    btnExpand = new QToolButton(left);
    btnExpand->setObjectName(QStringLiteral("btnExpand"));
    btnExpand->setText(QStringLiteral("+"));
    btnCollapse = new QToolButton(left);
    btnCollapse->setObjectName(QStringLiteral("btnCollapse"));
    btnCollapse->setText(QStringLiteral("-"));
    treeBar->addWidget(btnExpand);
    treeBar->addWidget(btnCollapse);
    treeBar->addStretch();
    leftLayout->addLayout(treeBar);
    tlGroups = new DataTreeList(left);
    tlGroups->setObjectName(QStringLiteral("tlGroups"));
    tlGroups->setHeaderHidden(true);
    tlGroups->setDataSource(&GroupTree.ds);
    tlGroups->setFields(QStringLiteral("ID"), QStringLiteral("PARENTID"), QStringLiteral("ACNAME"));
    leftLayout->addWidget(tlGroups);
    grdList = new DataGrid(split);
    grdList->setObjectName(QStringLiteral("grdList"));
    grdList->setDataSource(&AcList.ds);
    split->addWidget(left);
    split->addWidget(grdList);
    split->setStretchFactor(1, 3);
    ll->addWidget(split, 1);
    lblImbalance = new QLabel(tsList);
    lblImbalance->setObjectName(QStringLiteral("lblImbalance"));
    lblImbalance->setWordWrap(true);
    lblImbalance->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    lblImbalance->hide();
    ll->addWidget(lblImbalance);
    tsOpening = new QWidget(cxPageControl);
    tsOpening->setObjectName(QStringLiteral("tsOpening"));
    auto *ol = new QVBoxLayout(tsOpening);
    grdOpening = new DataGrid(tsOpening);
    grdOpening->setObjectName(QStringLiteral("grdOpening"));
    grdOpening->setDataSource(&TranHead.ds);
    ol->addWidget(grdOpening);
    cxPageControl->addWidget(tsList);
    cxPageControl->addWidget(tsOpening);

    // Handlers here refuse an action by throwing, and an exception must not escape from a Qt slot,
    // so each call goes through RunHandler. A new button should be connected through this helper
    // too.
    const auto click = [this](QAbstractButton *b, void (TAcOpeningForm::*handler)()) {
        connect(b, &QAbstractButton::clicked, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    click(btnEdit, &TAcOpeningForm::btnEditClick);
    click(btnSave, &TAcOpeningForm::btnSaveClick);
    click(btnUndo, &TAcOpeningForm::btnUndoClick);
    click(btnAdd, &TAcOpeningForm::btnAddClick);
    click(btnDelete, &TAcOpeningForm::btnDeleteClick);
    click(btnBack, &TAcOpeningForm::btnBackClick);
    click(btnPrint, &TAcOpeningForm::btnPrintClick);
    click(CloseBtn, &TAcOpeningForm::CloseBtnClick);
    click(btnFixOpening, &TAcOpeningForm::btnFixOpeningClick);
    connect(btnExpand, &QToolButton::clicked, tlGroups, &QTreeView::expandAll);
    connect(btnCollapse, &QToolButton::clicked, tlGroups, &QTreeView::collapseAll);
    // Qt emits clicked for the user's mouse and not for setCurrentIndex, so code that selects a
    // node must call filterList itself, as FormShow does.
    connect(tlGroups, &QTreeView::clicked, this, [this] { RunHandler([this] { tlGroupsClick(); }); });
    connect(grdList, &DataGrid::rowDoubleClicked, this,
            [this] { RunHandler([this] { grdListDblClick(); }); });
}

// ---- opening and closing ---------------------------------------------------------------------------------

void TAcOpeningForm::FormShow() {
    // Read before setEditing below, which uses it to decide whether Edit may be enabled.
    Locked = dmAccounts->OpeningsLocked();
    // The tree is built from the rows of this data set, so it has to be open before rebuild.
    cdsGroupTree.Open();
    tlGroups->rebuild();
    cxPageControl->setCurrentWidget(tsList);
    for (DataSet *ds : {&cdsCurrencyL, &cdsDeptL, &cdsSalesmanL}) ds->Open();
    LoadAccountList();

    QString format;
    GetAmountFormat(true, format);
    // The form can be shown more than once; without clearing, each showing would add the columns
    // again.
    grdList->clearColumns();
    for (const auto &[field, caption] : std::initializer_list<std::pair<const char *, const char *>>{
             {"L3_NAME", "A/c Group"}, {"AC_CODE", "A/c Code"}, {"AC_NAME", "A/c Name"}, {"Type", "Type"}})
        grdList->addColumn(QLatin1String(field), QLatin1String(caption)).readOnly = true;
    // The caption comes from the field name: "DEBIT" gives "D" plus "ebit", so "Debit". These two
    // are the columns of the list left open to typing; the four before them are read-only.
    for (const char *f : {"DEBIT", "CREDIT"}) {
        GridColumn &c = grdList->addColumn(
            QLatin1String(f), QString::fromLatin1(f).left(1) + QString::fromLatin1(f).mid(1).toLower());
        c.editor = ColumnEditor::Calc;
        c.displayFormat = format;
        c.footerSummary = SummaryKind::Sum;
        c.footerFormat = format;
    }
    grdList->columnsChanged();
    grdList->setFooterVisible(true);

    grdOpening->clearColumns();
    grdOpening->addColumn(QStringLiteral("REF_DOC_NO"), QStringLiteral("Vch #")).editor =
        ColumnEditor::UpperText;
    grdOpening->addColumn(QStringLiteral("VOUCHER_DATE"), QStringLiteral("Date")).editor = ColumnEditor::Date;
    grdOpening->addColumn(QStringLiteral("DOC_CR_REF"), QStringLiteral("Ref#"));
    // Adds a column that stores the key field of a list while the drop-down shows the fields named
    // in shown, separated by semicolons. The lists were opened above.
    const auto lookup = [this](const char *field, const QString &caption, DataSet *list, const char *key,
                               const char *shown) {
        GridColumn &c = grdOpening->addColumn(QLatin1String(field), caption);
        c.editor = ColumnEditor::Lookup;
        c.lookupList = list;
        c.lookupKeyField = QLatin1String(key);
        c.lookupListFields = QLatin1String(shown);
    };
    lookup("SALESMAN_CODE", QStringLiteral("Salesman"), &cdsSalesmanL, "SALESMAN_CODE",
           "SALESMAN_CODE;SALESMAN_NAME");
    lookup("DEPTCODE", QStringLiteral("Dept"), &cdsDeptL, "DEPTCODE", "DEPTCODE;DEPTNAME");
    grdOpening->addColumn(QStringLiteral("NARRATION"), QStringLiteral("Narration"));
    lookup("CURRENCY_CODE", QStringLiteral("Currency"), &cdsCurrencyL, "CURRENCY_CODE",
           "CURRENCY_CODE;CURRENCY_NAME");
    grdOpening->addColumn(QStringLiteral("CONV_RATE"), QStringLiteral("Rate")).editor = ColumnEditor::Calc;
    // Both amounts share format and footer sum; the second carries the base currency in its
    // caption, for example "Amount(USD)".
    for (const auto &[field, caption] :
         {std::pair{"FC_AMOUNT", QStringLiteral("Amount (FC)")},
          std::pair{"AMOUNT",
                    QStringLiteral("Amount(") + dmAccounts->AC_BaseCurrency() + QLatin1Char(')')}}) {
        GridColumn &c = grdOpening->addColumn(QLatin1String(field), caption);
        c.editor = ColumnEditor::Calc;
        c.displayFormat = format;
        c.footerSummary = SummaryKind::Sum;
        c.footerFormat = format;
    }
    GridColumn &side = grdOpening->addColumn(QStringLiteral("DR_CR"), QStringLiteral("D/C"));
    side.editor = ColumnEditor::UpperText;
    grdOpening->columnsChanged();
    grdOpening->setFooterVisible(true);

    // Needs the list page to be current already, because the buttons and grids are switched
    // according to the page.
    setEditing(false);
    // Selects the first top node, if the tree has one. The selection does not filter anything, so
    // the next call clears any filter left from an earlier showing and all accounts are listed.
    if (tlGroups->treeModel()->rowCount() > 0)
        tlGroups->setCurrentIndex(tlGroups->treeModel()->index(0, 0));
    filterList(QString());
    tlGroups->expand(tlGroups->currentIndex());
}

void TAcOpeningForm::FormClose() {
    for (DataSet *ds : {&cdsGroupTree, &cdsAcList, &cdsTranHead, &cdsCurrencyL, &cdsDeptL, &cdsSalesmanL})
        ds->Close();
    TScreenForm::FormClose();
}

void TAcOpeningForm::CloseBtnClick() {
    close();
}

// Rereads the accounts for the active year while keeping the filter and, if it is still there, the
// current account. Edits not yet saved in the list are dropped, which is what Undo relies on.
void TAcOpeningForm::LoadAccountList() {
    AcList.sds.SetParam(QStringLiteral("Y"), dmAccounts->AC_ActiveFinYrCode());
    // Code, filter and filter state are taken before the reopen and put back after it. On the
    // first load the data set is closed, so keep stays empty and no row is sought.
    const QString keep = cdsAcList.Active() && !cdsAcList.IsEmpty() ? str(cdsAcList, "AC_CODE") : QString();
    const QString filter = cdsAcList.Filter();
    const bool filtered = cdsAcList.Filtered();
    AcList.Reopen();
    cdsAcList.SetFilter(filter);
    cdsAcList.SetFiltered(filtered);
    if (!keep.isEmpty())
        cdsAcList.Locate(QStringLiteral("AC_CODE"), keep);
    // An empty note means there is nothing to warn about, and the label is hidden.
    const QString note = dmAccounts->OpeningImbalanceNote();
    lblImbalance->setText(note);
    lblImbalance->setVisible(!note.isEmpty());
}

qint32 TAcOpeningForm::HighestOpeningNo() {
    return dmAccounts->HighestOpeningNo();
}

// The Save button is the store of the editing state, not just its display: enabling or disabling
// it outside setEditing would change what every guard in this form decides.
bool TAcOpeningForm::IsEditing() const {
    return btnSave->isEnabled();
}

bool TAcOpeningForm::OnOpeningPage() const {
    return cxPageControl->currentWidget() == tsOpening;
}

// Sets buttons and grids for the editing state and the current page, so a caller that changes the
// page must do that first. With editing on, one grid is editable: the list on the list page, the
// entries on the other, where Add and Delete are enabled as well.
void TAcOpeningForm::setEditing(bool on) {
    btnSave->setEnabled(on);
    btnUndo->setEnabled(on);
    btnAdd->setEnabled(on && OnOpeningPage());
    btnDelete->setEnabled(on && OnOpeningPage());
    btnEdit->setEnabled(!on && !Locked);
    btnFixOpening->setEnabled(!on);
    grdList->setEditable(on && !OnOpeningPage());
    grdOpening->setEditable(on && OnOpeningPage());
}

// Type of the current account, or an empty string when the list is closed or has no row. The
// const_cast serves reading only; nothing is changed through it.
QString TAcOpeningForm::accountType() const {
    DataSet &list = const_cast<DataSet &>(cdsAcList);
    return list.Active() && !list.IsEmpty() ? str(list, "SUBGROUP_TYPE") : QString();
}

// Shows the accounts whose L3_CODE begins with the prefix: "12" keeps 1201 and also 120. An empty
// prefix switches the filter off. Quotes are doubled because the prefix goes into a quoted
// literal.
void TAcOpeningForm::filterList(const QString &prefix) {
    QString p = prefix;
    p.replace(QLatin1Char('\''), QStringLiteral("''"));
    cdsAcList.SetFilter(p.isEmpty() ? QString() : QStringLiteral("L3_CODE LIKE '%1%'").arg(p));
    cdsAcList.SetFiltered(!p.isEmpty());
}

void TAcOpeningForm::tlGroupsClick() {
    // The filter stays put while editing, since a new one could move the current row away from the
    // account being changed.
    if (IsEditing())
        return;
    const QVariant id = tlGroups->currentKey();
    // A node without a code, or one not found, gives an empty string here and so lists all
    // accounts.
    const QVariant code = cdsGroupTree.Lookup(QStringLiteral("ID"), id, QStringLiteral("CODE"));
    filterList(code.toString().trimmed());
}

// ---- the list --------------------------------------------------------------------------------------------

void TAcOpeningForm::cdsAcListCalcFields(DataSet &ds) {
    // Codes outside this table, an empty one included, show as "N/A".
    static const QHash<QString, QString> names{{"C", "Cash"},     {"B", "Bank"},  {"R", "Receivable"},
                                               {"P", "Payable"},  {"A", "Asset"}, {"O", "Other"},
                                               {"T", "Contracts"}};
    ds.FieldByName(QStringLiteral("Type"))
        .SetAsString(names.value(str(ds, "SUBGROUP_TYPE"), QStringLiteral("N/A")));
}

void TAcOpeningForm::cdsAcListBeforeEdit(DataSet &ds) {
    // Stops typing a balance into the list for R and P accounts, whose amounts come from entries.
    // On the entries page the check does not apply.
    if (isPartyType(str(ds, "SUBGROUP_TYPE")) && !OnOpeningPage())
        throw EMvException(QStringLiteral("Please Save and Click Edit button to Edit"));
}

void TAcOpeningForm::grdListDblClick() {
    if (Locked || !IsEditing())
        return;
    btnEditClick();
}

void TAcOpeningForm::ShowOpeningPage() {
    // The parameter has to be set before the reopen, or the entries of the previous account would
    // be read again.
    TranHead.sds.SetParam(QStringLiteral("AC_CODE"), str(cdsAcList, "AC_CODE"));
    TranHead.Reopen();
    cxPageControl->setCurrentWidget(tsOpening);
}

void TAcOpeningForm::btnEditClick() {
    if (Locked)
        return;
    // For R and P accounts Edit first loads the entries and changes the page; the steps below then
    // see the entries page. Other types stay on the list and only have editing switched on.
    if (!OnOpeningPage() && isPartyType(accountType())) {
        if (IsEditing())
            throw EMvException(kCannotSwitch);
        ShowOpeningPage();
    }
    // vchno holds the last number in use and new entries count on from it, so it is read afresh
    // before any can be added.
    if (OnOpeningPage())
        vchno = HighestOpeningNo();
    setEditing(true);
}

void TAcOpeningForm::btnBackClick() {
    if (IsEditing())
        throw EMvException(kCannotSwitch);
    cxPageControl->setCurrentWidget(tsList);
    setEditing(false);
}

void TAcOpeningForm::btnUndoClick() {
    if (OnOpeningPage()) {
        // A row still being typed is cancelled first; CancelUpdates then drops the posted but
        // unsaved changes of the other rows.
        if (cdsTranHead.IsEditing())
            cdsTranHead.Cancel();
        cdsTranHead.CancelUpdates();
    } else {
        if (cdsAcList.IsEditing())
            cdsAcList.Cancel();
        // The list has no step of its own for dropping posted rows; rereading it replaces them
        // with the stored balances.
        LoadAccountList();
    }
    cxPageControl->setCurrentWidget(tsList);
    setEditing(false);
}

void TAcOpeningForm::btnPrintClick() {
    if (OnOpeningPage())
        PreviewGrid(grdOpening, QStringLiteral("OPENING TRANSACTIONS"),
                    QStringLiteral("OPENING TRANSACTIONS"), false, true);
    else
        PreviewGrid(grdList, QStringLiteral("OPENING TRIAL BALANCE"), QStringLiteral("OPENING TRIAL BALANCE"),
                    false, true);
}

// ---- entries ---------------------------------------------------------------------------------------------

void TAcOpeningForm::btnAddClick() {
    if (!OnOpeningPage() || !IsEditing())
        return;
    // Append runs cdsTranHeadNewRecord, so the row is filled with its defaults before the focus
    // moves to its first cell.
    cdsTranHead.Append();
    grdOpening->setFocus();
    grdOpening->focusFirstCellOfCurrentRow();
}

void TAcOpeningForm::btnDeleteClick() {
    if (!OnOpeningPage() || !IsEditing() || !cdsTranHead.Active() || cdsTranHead.IsEmpty())
        return;
    cdsTranHead.Delete();
}

void TAcOpeningForm::cdsTranHeadNewRecord(DataSet &ds) {
    // Defaults of a new entry. Two things must be right beforehand: the list must stand on the
    // account, which supplies AC_CODE and the type, and vchno must hold the highest number used.
    // With 41 there, the first new entry gets 42 and the next 43. The voucher date is the day
    // before AC_TrStDate, so a start on 1 January gives 31 December. CONV_RATE is set after
    // CURRENCY_CODE because the currency's change handler writes a rate too, and the later 1.0 has
    // to stand. The side is D for type R and C for any other.
    const QString type = accountType();
    const auto set = [&ds](const char *f, const QVariant &v) {
        ds.FieldByName(QLatin1String(f)).SetValue(v);
    };
    set("TRAN_NO", NextGeneratorNo());
    set("FIN_YR_CODE", dmAccounts->AC_ActiveFinYrCode());
    set("TRAN_CODE", 0);
    set("VOUCHER_NO", ++vchno);
    set("TRAN_DATE", QDateTime(WorkingDate, QTime()));
    set("VOUCHER_DATE", QDateTime(dmAccounts->AC_TrStDate().date().addDays(-1), QTime()));
    set("USER_ID", CurrentUserID);
    set("TRAN_TYPE", QStringLiteral("N"));
    set("TRAN_STATUS", QStringLiteral("A"));
    set("CURRENCY_CODE", dmAccounts->AC_BaseCurrency());
    set("CONV_RATE", 1.0);
    set("DISC_AMOUNT", 0.0);
    set("DISC_FC_AMOUNT", 0.0);
    set("DR_CR", type == QLatin1String("R") ? QStringLiteral("D") : QStringLiteral("C"));
    set("AC_CODE", str(cdsAcList, "AC_CODE"));
}

qint32 TAcOpeningForm::NextGeneratorNo() {
    return dmAccounts->NextGeneratorValue(QStringLiteral("TRANNO"));
}

bool TAcOpeningForm::isAllocated(qint64 tranNo) {
    return dmAccounts->OpeningEntryAllocated(str(cdsAcList, "AC_CODE"), tranNo);
}

void TAcOpeningForm::cdsTranHeadBeforeEdit(DataSet &ds) {
    // An entry not yet saved can't have been carried forward or allocated, so it may be changed
    // freely. Stored entries are refused if their type is T or an allocation exists.
    if (ds.GetUpdateStatus() == UpdateStatus::Inserted)
        return;
    if (str(ds, "TRAN_TYPE") == QLatin1String("T"))
        throw EMvException(QStringLiteral("Cannot Edit.(Already C/F or B/F transaction)"));
    if (isAllocated(ds.FieldByName(QStringLiteral("TRAN_NO")).AsLargeInt()))
        throw EMvException(QStringLiteral("Cannot Edit.(Already allocated)"));
}

void TAcOpeningForm::cdsTranHeadBeforeDelete(DataSet &ds) {
    // Unsaved entries may be removed without the checks below, which concern stored ones.
    if (ds.GetUpdateStatus() == UpdateStatus::Inserted)
        return;
    if (str(ds, "TRAN_TYPE") == QLatin1String("T"))
        throw EMvException(QStringLiteral("Cannot Edit.(Already C/F or B/F transaction)"));
    if (isAllocated(ds.FieldByName(QStringLiteral("TRAN_NO")).AsLargeInt()))
        throw EMvException(QStringLiteral("Cannot Delete.(Already allocated)"));
}

void TAcOpeningForm::cdsTranHeadCURRENCY_CODEChange(Field &f) {
    const QVariant rate =
        cdsCurrencyL.Lookup(QStringLiteral("CURRENCY_CODE"), f.AsString(), QStringLiteral("CONV_FACTOR"));
    // A currency missing from the list leaves the rate as it was. Setting the rate triggers
    // cdsTranHeadAmountChange, so the base amount follows without a call here.
    if (rate.isValid())
        f.Owner().FieldByName(QStringLiteral("CONV_RATE")).SetAsFloat(rate.toDouble());
}

// The base amount follows the foreign amount and the rate, both taken to four places.
void TAcOpeningForm::cdsTranHeadAmountChange(Field &f) {
    DataSet &ds = f.Owner();
    // With an amount of 1000 and a rate of 3.67254, the rate becomes 3.6725 and the base amount
    // 3672.50. Either field may have changed, so both are read again.
    const Currency fc = ds.FieldByName(QStringLiteral("FC_AMOUNT")).AsCurrency();
    const Currency rate = Currency::fromDouble(ds.FieldByName(QStringLiteral("CONV_RATE")).AsFloat());
    const Currency base = Currency::fromDouble(fc.toDouble() * rate.toDouble());
    ds.FieldByName(QStringLiteral("AMOUNT")).SetAsCurrency(base);
}

// ---- saving ----------------------------------------------------------------------------------------------

void TAcOpeningForm::btnSaveClick() {
    // Rows still in edit are posted first, so that the values last typed are among the changes
    // being saved. If posting or saving throws, the last line is not reached and the form stays in
    // editing with its page unchanged.
    if (cdsTranHead.IsEditing())
        cdsTranHead.Post();
    if (cdsAcList.IsEditing())
        cdsAcList.Post();
    if (OnOpeningPage())
        SaveOpeningEntries();
    else
        SaveListBalances();
    setEditing(false);
}

void TAcOpeningForm::SaveOpeningEntries() {
    TRowSaveResult saved;
    {
        // The inner block ends the wait cursor before any error is raised below.
        WaitCursor wait;
        saved = dmAccounts->SaveOpeningEntries(cdsTranHead, cdsAcList, str(cdsAcList, "AC_CODE"));
    }
    // On failure the list is reread but the entries are not, so what the user typed stays on the
    // page. A refusal takes its text from dmAccounts, another failure brings its own message, and
    // an empty message ends the action silently.
    if (!saved.saved()) {
        LoadAccountList();
        if (saved.outcome == TRowSaveResult::Outcome::Refused)
            throw EMvException(QStringLiteral("Error: ") + dmAccounts->AC_ErrorMessage());
        if (saved.message.isEmpty())
            throw SilentAbort();
        throw EMvException(saved.message);
    }
    // After success the number is read again, the list's pending changes are accepted as saved,
    // and both data sets are reloaded to show what is stored.
    vchno = dmAccounts->HighestOpeningNo();
    cdsAcList.MergeChangeLog();
    TranHead.Reopen();
    LoadAccountList();
    cxPageControl->setCurrentWidget(tsList);
}

void TAcOpeningForm::SaveListBalances() {
    // An exception here skips the rest, so the changes in the list remain pending and are not
    // marked as saved.
    dmAccounts->SaveListBalances(cdsAcList);
    cdsAcList.MergeChangeLog();
    LoadAccountList();
    cxPageControl->setCurrentWidget(tsList);
}

// ---- turning list balances of party accounts into opening entries --------------------------------------

// Each account of the group without any entry gets one for its balance. The balance is already in
// OP_AMOUNT, and the entry's trigger adds it once more: the same transaction takes that addition back,
// so OP_AMOUNT keeps the balance and the entry still becomes an open item.
void TAcOpeningForm::btnFixOpeningClick() {
    // Reserved for the user DBA, in upper or lower case; for others the button does nothing and
    // gives no message.
    if (CurrentUserID.compare(QLatin1String("DBA"), Qt::CaseInsensitive) != 0)
        return;
    if (!isPartyType(accountType()) || IsEditing())
        return;
    btnFixOpening->setEnabled(false);
    grdList->setEnabled(false);
    // Account, group and filter are noted now because the steps below move the current row and
    // replace the filter.
    const QString back = str(cdsAcList, "AC_CODE");
    const QString group = str(cdsAcList, "L3_CODE");
    const QString filter = cdsAcList.Filter();
    const bool filtered = cdsAcList.Filtered();
    // Runs on every way out from here, exceptions included. The filter comes back before Locate,
    // so that the row is sought among the accounts the user had in view.
    const auto restore = qScopeGuard([&] {
        cdsAcList.SetFilter(filter);
        cdsAcList.SetFiltered(filtered);
        cdsAcList.Locate(QStringLiteral("AC_CODE"), back);
        btnFixOpening->setEnabled(true);
        grdList->setEnabled(true);
    });
    filterList(group);
    vchno = HighestOpeningNo();
    // The work is gathered in a first pass and posted in a second, because posting moves the
    // current row of the list and would upset this loop.
    QList<QPair<QString, QPair<QString, Currency>>> todo;  // account, side, amount
    for (cdsAcList.First(); !cdsAcList.Eof(); cdsAcList.Next()) {
        // The filter matches by prefix, so group 12 would bring in 120 as well; this test keeps to
        // the exact group.
        if (str(cdsAcList, "L3_CODE") != group)
            continue;
        const QString account = str(cdsAcList, "AC_CODE");
        // Passing over accounts that have entries also means a second run gives no account a
        // second one.
        if (dmAccounts->HasOpeningEntries(account))
            continue;
        const Currency debit = cdsAcList.FieldByName(QStringLiteral("DEBIT")).AsCurrency();
        const Currency credit = cdsAcList.FieldByName(QStringLiteral("CREDIT")).AsCurrency();
        // A debit of 500 is noted as D with 500, a credit of 500 as C with 500. Accounts with
        // neither amount above zero get no entry.
        if (debit > Currency())
            todo.append({account, {QStringLiteral("D"), debit}});
        else if (credit > Currency())
            todo.append({account, {QStringLiteral("C"), credit}});
    }
    for (const auto &[account, sideAmount] : todo) {
        // The list must stand on the account before Append, since the defaults of the new entry
        // take AC_CODE from its current row.
        cdsAcList.Locate(QStringLiteral("AC_CODE"), account);
        TranHead.sds.SetParam(QStringLiteral("AC_CODE"), account);
        TranHead.Reopen();
        cdsTranHead.Append();
        // The side follows the balance and replaces the default made from the account type. The
        // new entry has rate 1, so the foreign and the base amount are equal.
        cdsTranHead.FieldByName(QStringLiteral("DR_CR")).SetAsString(sideAmount.first);
        cdsTranHead.FieldByName(QStringLiteral("FC_AMOUNT")).SetAsCurrency(sideAmount.second);
        cdsTranHead.FieldByName(QStringLiteral("AMOUNT")).SetAsCurrency(sideAmount.second);
        cdsTranHead.Post();
        // Debits count as positive and credits as negative: D with 500 passes +500, C with 500
        // passes -500. The unsigned amount is passed beside it.
        const Currency signedAmount =
            sideAmount.first == QLatin1String("D") ? sideAmount.second : -sideAmount.second;
        const TRowSaveResult posted =
            dmAccounts->PostOpeningFromBalance(cdsTranHead, account, signedAmount, sideAmount.second);
        // The first failure ends the run: accounts earlier in the list have been through posting,
        // later ones are not tried, and the guard above restores the view.
        if (posted.outcome == TRowSaveResult::Outcome::Refused)
            throw EMvException(QStringLiteral("Error: ") + dmAccounts->AC_ErrorMessage());
        if (!posted.saved())
            throw EMvException(posted.message);
    }
    cdsTranHead.Close();
}
