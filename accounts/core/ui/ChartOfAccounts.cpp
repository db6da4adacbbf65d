/*
 * Shows the four-level account tree and edits the row behind the selected node: type, group,
 * sub-group or account. Selecting a node runs SyncWithTree, which moves the level data sets to
 * that node's rows, picks the matching page and sets which options and buttons apply. Adding
 * leaves the parent in ParentCode before Append, and the insert handlers turn it into a new code
 * in AcCode. Saving posts the page's data set, writes it through dmAccounts, then reads the tree
 * again, with following_ off so that tree events don't move the data sets halfway.
 */
#include "accounts/core/ui/ChartOfAccounts.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/AccountCodes.h"
#include "accounts/core/BudgetSpread.h"
#include "accounts/core/CodeLists.h"
#include "accounts/core/ui/BaseMaster.h"
#include "platform/data/Field.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FocusChain.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/TreeList.h"
#include "platform/ui/UiErrors.h"
#include "platform/ui/UiTags.h"
#include "shell/UMPassword.h"
#include "shell/core/Errors.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/SessionState.h"
#include "shell/core/TextUtils.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Gives an empty string when the data set is closed or has no row, so callers can compare field
// values without checking first. The Insert state is tested on its own so that a row just being
// added can be read even in a data set that holds no others.
QString text(const DataSet &ds, const char *field) {
    const bool row = ds.Active() && (ds.State() == DataSetState::Insert || !ds.IsEmpty());
    return row ? ds.FieldByName(QLatin1String(field)).AsString().trimmed() : QString();
}

// Each item pairs the caption shown with the value stored in the field. Captions follow Qt's
// ampersand rule, so a literal & has to be written as &&, as in "Profit && Loss".
DBRadioGroup *radios(QWidget *parent, const char *name, const QString &title,
                     std::initializer_list<std::pair<const char *, const char *>> items, DataSource *source,
                     const char *field) {
    auto *g = new DBRadioGroup(title, parent);
    g->setObjectName(QLatin1String(name));
    for (const auto &[caption, value] : items) g->addItem(QLatin1String(caption), QLatin1String(value));
    g->setDataSource(source);
    g->setDataField(QLatin1String(field));
    return g;
}

// The object name is set apart from the data field because several pages show like-named fields.
// Qt's parent ownership frees the editor, so callers keep plain pointers.
DBTextEdit *textEdit(QWidget *parent, const char *name, DataSource *source, const char *field,
                     bool readOnly = false) {
    auto *e = new DBTextEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setDataSource(source);
    e->setDataField(QLatin1String(field));
    if (readOnly) {
        setTag(e, 5);  // never edited here
        e->setReadOnly(true);
    }
    return e;
}

// A page of the stacked pages, named for the tests and the level it shows.
QWidget *addPage(QStackedWidget *pages, const char *name) {
    auto *w = new QWidget(pages);
    w->setObjectName(QLatin1String(name));
    pages->addWidget(w);
    return w;
}

}  // namespace

TChartOfAccountsForm::TChartOfAccountsForm(QWidget *parent)
    : TScreenForm(parent),
      AcLevel1(QStringLiteral("AcLevel1"), AccountTypesSql, UpdateMode::WhereKeyOnly, DataChain::On::Direct),
      AcLevel2(QStringLiteral("AcLevel2"), AccountGroupsSql, UpdateMode::WhereKeyOnly, DataChain::On::Direct),
      AcLevel3(QStringLiteral("AcLevel3"), AccountSubGroupsSql, UpdateMode::WhereKeyOnly,
               DataChain::On::Direct),
      AcMaster(QStringLiteral("AcMaster"), AccountsSql, UpdateMode::WhereKeyOnly, DataChain::On::Direct),
      Tree(QStringLiteral("Tree"), AccountTreeSql, UpdateMode::WhereAll, DataChain::On::Direct),
      Partymas(QStringLiteral("Partymas"), PartyOfAccountSql, UpdateMode::WhereKeyOnly,
               DataChain::On::Direct),
      Asset(QStringLiteral("Asset"), AssetsOfAccountSql, UpdateMode::WhereKeyOnly, DataChain::On::Direct),
      Budget(QStringLiteral("Budget"), BudgetOfAccountSql, UpdateMode::WhereKeyOnly, DataChain::On::Direct),
      Currency(QStringLiteral("Currency"), CurrenciesByNameSql, UpdateMode::WhereAll, DataChain::On::Direct),
      Country(QStringLiteral("Country"), CountriesByNameSql, UpdateMode::WhereAll, DataChain::On::Direct) {
    setWindowTitle(QStringLiteral("Chart of Accounts"));
    // Swaps the first three characters of the data set's name for fdq, so a name such as cdsTree
    // becomes fdqTree and agrees with the member names used in this form.
    for (DataChain *c :
         {&AcLevel1, &AcLevel2, &AcLevel3, &AcMaster, &Tree, &Partymas, &Asset, &Budget, &Currency, &Country})
        c->cds.SetName(QStringLiteral("fdq") + c->cds.Name().mid(3));
    fdqTree.SetReadOnly(true);
    fdqPartymas.SetReadOnly(true);
    fdqAsset.SetReadOnly(true);
    // BeforeInsert and OnNewRecord work as a pair. The first works out the new code while no new
    // row exists yet and leaves it in AcCode; the second copies it and ParentCode into the fresh
    // row. ParentCode must therefore be set before Append is called.
    fdqAcLevel2.BeforeInsert = [this](DataSet &ds) { fdqAcLevel2BeforeInsert(ds); };
    fdqAcLevel3.BeforeInsert = [this](DataSet &ds) { fdqAcLevel3BeforeInsert(ds); };
    fdqAcMaster.BeforeInsert = [this](DataSet &ds) { fdqAcMasterBeforeInsert(ds); };
    fdqAcLevel2.OnNewRecord = [this](DataSet &ds) { fdqAcLevel2NewRecord(ds); };
    fdqAcLevel3.OnNewRecord = [this](DataSet &ds) { fdqAcLevel3NewRecord(ds); };
    fdqAcMaster.OnNewRecord = [this](DataSet &ds) { fdqAcMasterNewRecord(ds); };
    fdqAcMaster.BeforePost = [this](DataSet &ds) { fdqAcMasterBeforePost(ds); };
    // The calculated field is added here, before FormShow opens the budget, so that it is part of
    // the record layout when the data set opens. It is filled by fdqBudgetCalcFields and not
    // stored.
    fdqBudget.AddCalcField(QStringLiteral("PeriodCaption"), FieldType::String, 20);
    fdqBudget.OnCalcFields = [this](DataSet &ds) { fdqBudgetCalcFields(ds); };
    // Entering or leaving edit state in one of the four level data sets refreshes the buttons.
    // SetButtonStates uses the widgets without null checks, so no data set may change state until
    // buildLayout has run; they are first opened in FormShow.
    for (DataChain *c : {&AcLevel1, &AcLevel2, &AcLevel3, &AcMaster})
        c->ds.OnStateChange = [this](DataSource &) { SetButtonStates(); };
    buildLayout();
    // Filtering at application level lets the form see a key before the focused editor does. The
    // filter then also gets events of widgets outside this form, which is why eventFilter checks
    // what it was handed.
    qApp->installEventFilter(this);
}

// The data chains are members and are destroyed after this body has run. Clearing the handlers
// first keeps a state change raised during that teardown from calling SetButtonStates on a form
// that is already partly gone.
TChartOfAccountsForm::~TChartOfAccountsForm() {
    qApp->removeEventFilter(this);
    for (DataChain *c : {&AcLevel1, &AcLevel2, &AcLevel3, &AcMaster}) c->ds.OnStateChange = nullptr;
}

// The order matters: buildTreeAndPages makes the stack that the level pages are added to,
// buildAccountPage makes the inner stack that buildAccountDetailPages fills, and connectEvents
// comes last because it uses the finished widgets.
void TChartOfAccountsForm::buildLayout() {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    buildButtonBar(layout);
    buildTreeAndPages(layout);
    buildAccountTypePage();
    buildAccountGroupPage();
    buildSubGroupPage();
    buildAccountPage();
    buildAccountDetailPages();
    connectEvents();
}

void TChartOfAccountsForm::buildButtonBar(QVBoxLayout *layout) {
    auto *bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(0, 0, 0, 0);
    const auto button = [this, bar](const char *name, const QString &caption, const QString &hint = {}) {
        auto *b = new QPushButton(caption, Panel1);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        bar->addWidget(b);
        return b;
    };
    btnNewCurrent = button("btnNewCurrent", QStringLiteral("New Current Level"),
                           QStringLiteral("Add record below the selected level"));
    btnNewNext = button("btnNewNext", QStringLiteral("New Next Level"),
                        QStringLiteral("Add record under the selected group"));
    btnEdit = button("btnEdit", QStringLiteral("&Edit"));
    btnSave = button("btnSave", QStringLiteral("&Save"));
    btnUndo = button("btnUndo", QStringLiteral("Undo"));
    btnDelete = button("btnDelete", QStringLiteral("&Delete"));
    bar->addStretch();
    CloseBtn = button("CloseBtn", QStringLiteral("&Close"));
    layout->addWidget(Panel1);
}

void TChartOfAccountsForm::buildTreeAndPages(QVBoxLayout *layout) {
    auto *split = new QSplitter(this);
    auto *left = new QWidget(split);
    auto *ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    auto *findRow = new QHBoxLayout;
    FindEdit = new QLineEdit(left);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    FindEdit->setPlaceholderText(QStringLiteral("Find..."));
    // FormKeyPress looks for tag 99 and leaves Enter alone in such a widget. Without it Enter
    // would move the focus on and returnPressed would not start the next search.
    setTag(FindEdit, 99);  // Enter finds the next match
    btnExpand = new QToolButton(left);
    btnExpand->setObjectName(QStringLiteral("btnExpand"));
    btnExpand->setText(QStringLiteral("+"));
    btnExpand->setToolTip(QStringLiteral("Expand all"));
    btnCollapse = new QToolButton(left);
    btnCollapse->setObjectName(QStringLiteral("btnCollapse"));
    btnCollapse->setText(QStringLiteral("-"));
    btnCollapse->setToolTip(QStringLiteral("Collapse all"));
    findRow->addWidget(FindEdit, 1);
    findRow->addWidget(btnExpand);
    findRow->addWidget(btnCollapse);
    ll->addLayout(findRow);
    AccountsTreeList = new DataTreeList(left);
    AccountsTreeList->setObjectName(QStringLiteral("AccountsTreeList"));
    AccountsTreeList->setHeaderHidden(true);
    AccountsTreeList->setDataSource(&Tree.ds);
    // CODE is the node key and PARENT the key of the node above. The two shown columns matter
    // elsewhere: findNext takes column 0 as the code and column 1 as the name.
    AccountsTreeList->setFields(QStringLiteral("CODE"), QStringLiteral("PARENT"),
                                QStringLiteral("CODE;NAME"));
    AccountsTreeList->setContextMenuPolicy(Qt::CustomContextMenu);
    AccountsTreeList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ll->addWidget(AccountsTreeList, 1);
    TreePopup = new QMenu(this);
    TreePopup->setObjectName(QStringLiteral("TreePopup"));
    // connectEvents() finds these two as the menu's first and second actions.
    TreePopup->addAction(QStringLiteral("New Current Level"));
    TreePopup->addAction(QStringLiteral("New Next Level"));

    auto *right = new QWidget(split);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    cxPageControl1 = new QStackedWidget(right);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    rl->addWidget(cxPageControl1);
    split->addWidget(left);
    split->addWidget(right);
    // The stretch factors 3 and 2 match the starting sizes of 600 and 400, so the tree and the
    // pages keep the same proportion when the window is resized.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({600, 400});
    layout->addWidget(split, 1);
}

// The code is shown but not typed. Both radio groups feed ShowLevelOptions, which uses PL_BS and
// DR_CR to decide which sub-group types can be chosen further down the tree.
void TChartOfAccountsForm::buildAccountTypePage() {
    tsLevel1 = addPage(cxPageControl1, "tsLevel1");
    auto *f1 = new QFormLayout(tsLevel1);
    dbeditL1Code = textEdit(tsLevel1, "dbeditL1Code", &AcLevel1.ds, "L1_CODE", true);
    dbeditL1Name = textEdit(tsLevel1, "dbeditL1Name", &AcLevel1.ds, "L1_NAME");
    dbeditL1Name->setUpperCase(true);
    rgPLBS = radios(tsLevel1, "rgPLBS", QStringLiteral("Group"),
                    {{"Profit && Loss", "P"}, {"Balance Sheet", "B"}}, &AcLevel1.ds, "PL_BS");
    rgDRCR = radios(tsLevel1, "rgDRCR", QStringLiteral("DR/CR"), {{"Debit", "D"}, {"Credit", "C"}},
                    &AcLevel1.ds, "DR_CR");
    f1->addRow(QStringLiteral("Account Type"), dbeditL1Code);
    f1->addRow(QStringLiteral("Name"), dbeditL1Name);
    f1->addRow(rgPLBS);
    f1->addRow(rgDRCR);
}

void TChartOfAccountsForm::buildAccountGroupPage() {
    tsLevel2 = addPage(cxPageControl1, "tsLevel2");
    auto *f2 = new QFormLayout(tsLevel2);
    // Read-only because the code is generated: fdqAcLevel2BeforeInsert works it out from the
    // parent type and the codes already in use.
    dbeditL2Code = textEdit(tsLevel2, "dbeditL2Code", &AcLevel2.ds, "L2_CODE", true);
    dbeditL2Name = textEdit(tsLevel2, "dbeditL2Name", &AcLevel2.ds, "L2_NAME");
    dbeditL2Name->setUpperCase(true);
    f2->addRow(QStringLiteral("Account Group"), dbeditL2Code);
    f2->addRow(QStringLiteral("Name"), dbeditL2Name);
}

void TChartOfAccountsForm::buildSubGroupPage() {
    tsLevel3 = addPage(cxPageControl1, "tsLevel3");
    auto *f3 = new QFormLayout(tsLevel3);
    dbeditL3Code = textEdit(tsLevel3, "dbeditL3Code", &AcLevel3.ds, "L3_CODE", true);
    dbeditL3Name = textEdit(tsLevel3, "dbeditL3Name", &AcLevel3.ds, "L3_NAME");
    dbeditL3Name->setUpperCase(true);
    f3->addRow(QStringLiteral("Account Sub Group"), dbeditL3Code);
    f3->addRow(QStringLiteral("Name"), dbeditL3Name);
    const QString gt = QStringLiteral("Group Type");
    // Five radio groups are bound to the one field SUBGROUP_TYPE, each offering the values that
    // suit one kind of account type. ShowLevelOptions shows one of them at a time. A value added
    // here also needs handling in ShowAccountOptions if it should bring its own fields.
    rgGroupTypeA = radios(tsLevel3, "rgGroupTypeA", gt,
                          {{"Cash", "C"},
                           {"Bank", "B"},
                           {"Receivable", "R"},
                           {"Asset", "A"},
                           {"Employee", "E"},
                           {"Other", "O"},
                           {"N/A", "N"},
                           {"Tax", "T"}},
                          &AcLevel3.ds, "SUBGROUP_TYPE");
    rgGroupTypeL = radios(tsLevel3, "rgGroupTypeL", gt,
                          {{"Payable", "P"}, {"Other", "O"}, {"Employee", "E"}, {"N/A", "N"}, {"Tax", "T"}},
                          &AcLevel3.ds, "SUBGROUP_TYPE");
    rgGroupTypeI =
        radios(tsLevel3, "rgGroupTypeI", gt, {{"Other", "O"}, {"N/A", "N"}}, &AcLevel3.ds, "SUBGROUP_TYPE");
    rgGroupTypeE =
        radios(tsLevel3, "rgGroupTypeE", gt, {{"Other", "O"}, {"N/A", "N"}}, &AcLevel3.ds, "SUBGROUP_TYPE");
    rgGroupTypeO =
        radios(tsLevel3, "rgGroupTypeO", gt, {{"Other", "O"}, {"N/A", "N"}}, &AcLevel3.ds, "SUBGROUP_TYPE");
    // The stored letter steers how account codes arise below this sub-group: N makes
    // fdqAcMasterBeforeInsert generate a number, and M makes dbeditAcCode4KeyPress build a code
    // from the first letter typed.
    rgCodeGen = radios(tsLevel3, "rgCodeGen", QStringLiteral("Code Generation Mode "),
                       {{"Alphabetic Code (Auto)", "Y"}, {"Manual Code", "M"}, {"Numeric Code", "N"}},
                       &AcLevel3.ds, "ALPHA_CODES");
    for (QWidget *w : {rgGroupTypeA, rgGroupTypeL, rgGroupTypeI, rgGroupTypeE, rgGroupTypeO, rgCodeGen})
        f3->addRow(w);
}

void TChartOfAccountsForm::buildAccountPage() {
    tsAccount = addPage(cxPageControl1, "tsAccount");
    auto *f4 = new QFormLayout(tsAccount);
    dbeditAcCode4 = textEdit(tsAccount, "dbeditAcCode4", &AcMaster.ds, "AC_CODE");
    dbeditAcCode4->setUpperCase(true);
    dbeditAcName4 = textEdit(tsAccount, "dbeditAcName4", &AcMaster.ds, "AC_NAME");
    dbeditAcName4->setUpperCase(true);
    chkActive = new DBCheckBox(QStringLiteral("Active"), tsAccount);
    chkActive->setObjectName(QStringLiteral("chkActive"));
    // Ticked is stored as 1 and unticked as 0, the same numbers that fdqAcMasterNewRecord relies
    // on when it starts a new account as active.
    chkActive->setValues(1, 0);
    chkActive->setDataSource(&AcMaster.ds);
    chkActive->setDataField(QStringLiteral("ACTIVEACC"));
    // Not bound to a field: it only switches whether the name editor forces capitals. It starts
    // ticked to agree with the setUpperCase(true) given to dbeditAcName4 above.
    cxcbAcNameCase = new QCheckBox(QStringLiteral("UPPER Case"), tsAccount);
    cxcbAcNameCase->setObjectName(QStringLiteral("cxcbAcNameCase"));
    cxcbAcNameCase->setChecked(true);
    SetTabStopOnly(cxcbAcNameCase);
    setTag(cxcbAcNameCase, 5);
    dbeditPrefix = textEdit(tsAccount, "dbeditPrefix", &AcMaster.ds, "PREFIX");
    dbeditPrefix->setUpperCase(true);
    lcbCurrency = new DBLookupCombo(tsAccount);
    lcbCurrency->setObjectName(QStringLiteral("lcbCurrency"));
    lcbCurrency->setDataSource(&AcMaster.ds);
    lcbCurrency->setDataField(QStringLiteral("CURRENCY_CODE"));
    lcbTaxCode = new DBLookupCombo(tsAccount);
    lcbTaxCode->setObjectName(QStringLiteral("lcbTaxCode"));
    lcbTaxCode->setDataSource(&AcMaster.ds);
    lcbTaxCode->setDataField(QStringLiteral("TAX_CODE"));
    lcbTaxCode->setClearOnDelete(true);
    f4->addRow(QStringLiteral("A/c Code"), dbeditAcCode4);
    f4->addRow(QStringLiteral("A/c Name"), dbeditAcName4);
    auto *checks = new QHBoxLayout;
    checks->addWidget(chkActive);
    checks->addWidget(cxcbAcNameCase);
    checks->addStretch();
    f4->addRow(checks);
    f4->addRow(QStringLiteral("Prefix"), dbeditPrefix);
    // The form layout creates the label itself, so it is fetched here and kept. ShowAccountOptions
    // needs it to hide or show the label together with its editor, and to change the caption.
    lblPrefix = qobject_cast<QLabel *>(f4->labelForField(dbeditPrefix));
    f4->addRow(QStringLiteral("Currency"), lcbCurrency);
    lblCurrency = qobject_cast<QLabel *>(f4->labelForField(lcbCurrency));
    f4->addRow(QStringLiteral("Tax Code"), lcbTaxCode);
    lblTaxCode = qobject_cast<QLabel *>(f4->labelForField(lcbTaxCode));

    cxPageControl2 = new QStackedWidget(tsAccount);
    cxPageControl2->setObjectName(QStringLiteral("cxPageControl2"));
    f4->addRow(cxPageControl2);
}

void TChartOfAccountsForm::buildAccountDetailPages() {
    // An empty page, shown for accounts that have neither party, asset nor budget details. The
    // stack then keeps a valid current page instead of showing details that don't apply.
    tsNone = new QWidget(cxPageControl2);
    tsParty = new QWidget(cxPageControl2);
    tsParty->setObjectName(QStringLiteral("tsParty"));
    auto *fp = new QFormLayout(tsParty);
    // One table drives the whole party page, with the field name doubling as the editor's object
    // name. An empty caption continues the row above, as with the second and third address lines.
    // The editors are read-only, in keeping with the read-only party data set.
    for (const auto &[caption, field] :
         std::initializer_list<std::pair<const char *, const char *>>{{"Contact", "CONTACT_PERSON"},
                                                                      {"Address", "ADDRESS1"},
                                                                      {"", "ADDRESS2"},
                                                                      {"", "ADDRESS3"},
                                                                      {"Telephone", "TELEPHONE1"},
                                                                      {"", "TELEPHONE2"},
                                                                      {"Fax", "FACSIMILE"},
                                                                      {"Postal Code", "POSTAL_CODE"},
                                                                      {"E-mail", "EMAIL"},
                                                                      {"City", "CITY"},
                                                                      {"State", "STATE"},
                                                                      {"Country", "COUNTRY"},
                                                                      {"Cr. Period", "CR_PERIOD"},
                                                                      {"Cr. Limit", "CLIMIT"},
                                                                      {"A/C No.", "AC_NO"},
                                                                      {"Local/Overseas", "LOCAL_OVERSEAS"},
                                                                      {"Currency", "DEFA_CURRENCY"}})
        fp->addRow(QLatin1String(caption), textEdit(tsParty, field, &Partymas.ds, field, true));
    tsAssets = new QWidget(cxPageControl2);
    tsAssets->setObjectName(QStringLiteral("tsAssets"));
    auto *al = new QVBoxLayout(tsAssets);
    grdAssets = new DataGrid(tsAssets);
    grdAssets->setObjectName(QStringLiteral("grdAssets"));
    grdAssets->setDataSource(&Asset.ds);
    setTag(grdAssets, 5);
    al->addWidget(grdAssets);
    tsBudget = new QWidget(cxPageControl2);
    tsBudget->setObjectName(QStringLiteral("tsBudget"));
    auto *bl = new QVBoxLayout(tsBudget);
    auto *yearly = new QHBoxLayout;
    lblYearlyBudget = new QLabel(QStringLiteral("Yearly Budget Amount"), tsBudget);
    // Has no data source: the amount is a working value which btnBudgetApplyClick reads, spreads
    // over the periods and then resets to 0.
    edtYearlyBudget = new DBCalcEdit(tsBudget);
    edtYearlyBudget->setObjectName(QStringLiteral("edtYearlyBudget"));
    setTag(edtYearlyBudget, 5);
    btnBudgetApply = new QPushButton(QStringLiteral("Apply"), tsBudget);
    btnBudgetApply->setObjectName(QStringLiteral("btnBudgetApply"));
    yearly->addWidget(lblYearlyBudget);
    yearly->addWidget(edtYearlyBudget);
    yearly->addWidget(btnBudgetApply);
    bl->addLayout(yearly);
    grdBudget = new DataGrid(tsBudget);
    grdBudget->setObjectName(QStringLiteral("grdBudget"));
    grdBudget->setDataSource(&Budget.ds);
    bl->addWidget(grdBudget);
    for (QWidget *w : {tsNone, tsParty, tsAssets, tsBudget}) cxPageControl2->addWidget(w);
}

void TChartOfAccountsForm::connectEvents() {
    QAction *popCurrent = TreePopup->actions().at(0);
    QAction *popNext = TreePopup->actions().at(1);
    // Binds a button to a member function and runs it through RunHandler. The handlers refuse by
    // throwing, for example UMAccessError, and an exception must not escape from a slot into Qt's
    // event loop. Connect new buttons the same way.
    const auto click = [this](QAbstractButton *b, void (TChartOfAccountsForm::*handler)()) {
        connect(b, &QAbstractButton::clicked, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    click(btnNewCurrent, &TChartOfAccountsForm::btnNewCurrentClick);
    click(btnNewNext, &TChartOfAccountsForm::btnNewNextClick);
    click(btnEdit, &TChartOfAccountsForm::btnEditClick);
    click(btnSave, &TChartOfAccountsForm::btnSaveClick);
    click(btnUndo, &TChartOfAccountsForm::btnUndoClick);
    click(btnDelete, &TChartOfAccountsForm::btnDeleteClick);
    click(CloseBtn, &TChartOfAccountsForm::CloseBtnClick);
    click(btnExpand, &TChartOfAccountsForm::btnExpandClick);
    click(btnCollapse, &TChartOfAccountsForm::btnCollapseClick);
    click(btnBudgetApply, &TChartOfAccountsForm::btnBudgetApplyClick);
    connect(popCurrent, &QAction::triggered, this, [this] { RunHandler([this] { btnNewCurrentClick(); }); });
    connect(popNext, &QAction::triggered, this, [this] { RunHandler([this] { btnNewNextClick(); }); });
    connect(AccountsTreeList, &QWidget::customContextMenuRequested, this,
            [this, popCurrent, popNext](const QPoint &p) {
                // SetButtonStates doesn't touch the menu actions, so they copy the enabled state
                // of the two buttons at the moment the menu opens. The same rules then hold for
                // both ways of adding.
                popCurrent->setEnabled(btnNewCurrent->isEnabled());
                popNext->setEnabled(btnNewNext->isEnabled());
                TreePopup->popup(AccountsTreeList->viewport()->mapToGlobal(p));
            });
    connect(AccountsTreeList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { RunHandler([this] { AccountsTreeListFocusedNodeChanged(); }); });
    connect(AccountsTreeList, &DataTreeList::rebuilt, this, [this] {
        // one picture per level: type, group, sub-group, account
        const QIcon icons[] = {
            style()->standardIcon(QStyle::SP_DriveHDIcon), style()->standardIcon(QStyle::SP_DirIcon),
            style()->standardIcon(QStyle::SP_DirOpenIcon), style()->standardIcon(QStyle::SP_FileIcon)};
        // Held in a std::function so that the lambda can call itself for child items. It captures
        // the icons and itself by reference, which is fine because it is used only inside this
        // slot.
        std::function<void(QStandardItem *, int)> paint = [&](QStandardItem *item, int depth) {
            // The tree's depth picks the picture, and depths beyond 3 are held at the last one. An
            // account at depth 3 gets the file icon, and a deeper node could not read past the end
            // of the array.
            item->setIcon(icons[qMin(depth, 3)]);
            for (int r = 0; r < item->rowCount(); ++r) paint(item->child(r), depth + 1);
        };
        QStandardItemModel *m = AccountsTreeList->treeModel();
        for (int r = 0; r < m->rowCount(); ++r) paint(m->item(r), 0);
        connect(
            AccountsTreeList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { RunHandler([this] { AccountsTreeListFocusedNodeChanged(); }); }, Qt::UniqueConnection);
    });
    // textEdited fires for typing but not for text set by code. Each typed change searches from
    // the top again, while Enter goes on from the current node.
    connect(FindEdit, &QLineEdit::textEdited, this, [this] { RunHandler([this] { findNext(true); }); });
    connect(FindEdit, &QLineEdit::returnPressed, this, [this] { RunHandler([this] { findNext(false); }); });
    connect(cxcbAcNameCase, &QCheckBox::toggled, this,
            [this] { cxcbAcNameCasePropertiesEditValueChanged(); });
}

// ---- opening and closing ---------------------------------------------------------------------------------

void TChartOfAccountsForm::FormShow() {
    cxPageControl1->setCurrentWidget(tsLevel1);
    cxPageControl2->setCurrentWidget(tsNone);
    for (DataSet *ds : {&fdqAcLevel1, &fdqAcLevel2, &fdqAcLevel3, &fdqAcMaster, &fdqCurrency, &fdqCountry})
        ds->Open();
    // This list belongs to the shared dmAccounts and may already be open for another user of it.
    // FormClose therefore leaves it alone and closes just the form's own data sets.
    if (!dmAccounts->cdsTaxL.Active())
        dmAccounts->cdsTaxL.Open();
    lcbCurrency->setListSource(&fdqCurrency, QStringLiteral("CURRENCY_CODE"),
                               QStringLiteral("CURRENCY_NAME;CURRENCY_CODE"));
    lcbTaxCode->setListSource(&dmAccounts->cdsTaxL, QStringLiteral("TAX_CODE"),
                              QStringLiteral("TAX_CODE;TAX_NAME"));
    fdqTree.Open();
    fdqTree.FieldByName(QStringLiteral("CODE")).SetDisplayLabel(QStringLiteral("A/c Code"));
    fdqTree.FieldByName(QStringLiteral("NAME")).SetDisplayLabel(QStringLiteral("A/c Name"));
    AccountsTreeList->rebuild();
    const QList<QPair<int, QDate>> periods = dmAccounts->PeriodStarts(dmAccounts->AC_ActiveFinYrCode());
    // Takes the number of the last period, not the length of the list. Periods numbered 1 to 12
    // give 12, and a year without periods gives 0.
    periodCount_ = periods.isEmpty() ? 0 : periods.last().first;
    openAccountDetails();
    QString format;
    GetAmountFormat(false, format);
    // Looked up after openAccountDetails has opened the budget, when its fields exist. The same
    // format goes to the cells, the editor and the footer total, so the amounts look alike
    // throughout the grid.
    if (Field *f = fdqBudget.FindField(QStringLiteral("AMOUNT"))) {
        f->SetDisplayFormat(format);
        f->SetEditFormat(format);
    }
    // The columns are cleared before they are added, so showing the form a second time doesn't
    // double them.
    grdBudget->clearColumns();
    grdBudget->addColumn(QStringLiteral("PeriodCaption"), QStringLiteral("Period")).readOnly = true;
    GridColumn &amount = grdBudget->addColumn(QStringLiteral("AMOUNT"), QStringLiteral("Amount"));
    amount.footerSummary = SummaryKind::Sum;
    amount.footerFormat = format;
    grdBudget->columnsChanged();
    grdBudget->setFooterVisible(true);
    grdAssets->clearColumns();
    grdAssets->addColumn(QStringLiteral("ASSET_CODE"), QStringLiteral("Asset Code")).readOnly = true;
    grdAssets->addColumn(QStringLiteral("DESCRIPTION"), QStringLiteral("Description")).readOnly = true;
    grdAssets->columnsChanged();
    if (AccountsTreeList->treeModel()->rowCount() > 0)
        AccountsTreeList->setCurrentIndex(AccountsTreeList->treeModel()->index(0, 0));
    // Called directly and not left to the selection signal, because an empty tree or a node that
    // was already current would raise no change and leave the pages and buttons unset.
    SyncWithTree();
}

// Closing discards unsaved work without asking. Cancel drops the row being edited and
// CancelUpdates drops posted rows that were not yet sent; both have to come before Close.
void TChartOfAccountsForm::FormClose() {
    for (DataSet *ds : {&fdqAcLevel1, &fdqAcLevel2, &fdqAcLevel3, &fdqAcMaster, &fdqBudget}) {
        if (ds->Active() && ds->IsEditing())
            ds->Cancel();
        if (ds->Active())
            ds->CancelUpdates();
    }
    for (DataSet *ds : {&fdqAcLevel1, &fdqAcLevel2, &fdqAcLevel3, &fdqAcMaster, &fdqTree, &fdqPartymas,
                        &fdqAsset, &fdqBudget, &fdqCurrency, &fdqCountry})
        ds->Close();
    TScreenForm::FormClose();
}

void TChartOfAccountsForm::CloseBtnClick() {
    close();
}

bool TChartOfAccountsForm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only keys that produce a printable character are offered to the code generator, so
        // arrows, Tab and Backspace reach the editor as usual.
        if (watched == dbeditAcCode4 && !key->text().isEmpty() && key->text().at(0).isPrint()) {
            bool used = false;
            // a refused first character is dropped as well
            if (!RunHandler([&] { used = dbeditAcCode4KeyPress(key->text().at(0)); }) || used)
                return true;
        }
        auto *w = qobject_cast<QWidget *>(watched);
        // Qt passes an unhandled key on to the parent widgets, and each delivery comes through
        // this filter. Testing for the focus widget makes Enter count once, and isAncestorOf keeps
        // other windows out.
        if (w && w == QApplication::focusWidget() && isAncestorOf(w)) {
            bool swallowed = false;
            RunHandler([&] { swallowed = FormKeyPress(key); });
            if (swallowed)
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Makes Enter act like Tab. It walks from the focused widget up to the form and gives up when it
// meets a list, grid, multi-line editor or a widget tagged 99, since Enter has its own use there.
// The walk is needed because the focus may sit on an inner editor of a grid.
bool TChartOfAccountsForm::FormKeyPress(QKeyEvent *Key) {
    if (Key->key() != Qt::Key_Return && Key->key() != Qt::Key_Enter)
        return false;
    QWidget *active = QApplication::focusWidget();
    for (QWidget *w = active; w && w != this; w = w->parentWidget()) {
        if (qobject_cast<QAbstractItemView *>(w) || qobject_cast<DataGrid *>(w) ||
            qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) || tagOf(w) == 99)
            return false;
    }
    focusNextPrevChild(true);
    return true;
}

// ---- following the tree ----------------------------------------------------------------------------------

int TChartOfAccountsForm::NodeLevel() const {
    const QVariant key = AccountsTreeList->currentKey();
    if (!key.isValid() || !fdqTree.Active())
        return -1;
    const QVariant lvl =
        const_cast<DataSet &>(fdqTree).Lookup(QStringLiteral("CODE"), key, QStringLiteral("LVL"));
    return lvl.isValid() ? lvl.toInt() : -1;
}

QString TChartOfAccountsForm::NodeCode() const {
    return AccountsTreeList->currentKey().toString();
}

// A row counts as being edited until its changes are sent, not just while it is open for typing. A
// row that was posted locally but then failed to save still has a change count above 0, so Save
// and Undo stay available.
bool TChartOfAccountsForm::Editing() const {
    for (const DataSet *ds : {&fdqAcLevel1, &fdqAcLevel2, &fdqAcLevel3, &fdqAcMaster})
        if (ds->Active() && (ds->IsEditing() || ds->ChangeCount() > 0))
            return true;
    return false;
}

bool TChartOfAccountsForm::SelectNode(const QString &code) {
    return AccountsTreeList->selectKey(code);
}

// following_ is false while btnSaveClick runs. The selection changes caused by rebuilding the tree
// are ignored then, and one sync is made at the end.
void TChartOfAccountsForm::AccountsTreeListFocusedNodeChanged() {
    if (following_)
        SyncWithTree();
}

void TChartOfAccountsForm::dsTreeDataChange() {
    if (following_)
        SyncWithTree();
}

// A match may lie under a closed branch, so the whole tree is opened before the search. It stays
// open afterwards.
void TChartOfAccountsForm::AccountsTreeListFindCriteriaBeforeChange() {
    AccountsTreeList->expandAll();
}

// Lines up the level data sets with the selected node. A sub-group node, level 2, locates its type
// by L1, its group by L2 and itself by its own code; the account data set keeps its former row.
// The page choice, openAccountDetails and ShowLevelOptions come last because they read the rows
// located here.
void TChartOfAccountsForm::SyncWithTree() {
    // Runs on the early returns as well, so the buttons are also right when nothing is selected or
    // the tree is closed.
    const auto finish = qScopeGuard([this] { SetButtonStates(); });
    if (!fdqTree.Active())
        return;
    const QString code = NodeCode();
    // Moves the tree data set itself onto the node. btnNewCurrentClick later reads L1, L2 and L3
    // from this row, so code that moves this cursor has to bring it back.
    if (code.isEmpty() || !fdqTree.Locate(QStringLiteral("CODE"), code))
        return;
    const int lvl = fdqTree.FieldByName(QStringLiteral("LVL")).AsInteger();
    const QString l1 = fdqTree.FieldByName(QStringLiteral("L1")).AsString();
    const QString l2 = fdqTree.FieldByName(QStringLiteral("L2")).AsString();
    const QString l3 = fdqTree.FieldByName(QStringLiteral("L3")).AsString();
    if (fdqAcLevel1.Active())
        fdqAcLevel1.Locate(QStringLiteral("L1_CODE"), lvl == 0 ? code : l1);
    if (fdqAcLevel2.Active() && lvl >= 1)
        fdqAcLevel2.Locate(QStringLiteral("L2_CODE"), lvl == 1 ? code : l2);
    if (fdqAcLevel3.Active() && lvl >= 2)
        fdqAcLevel3.Locate(QStringLiteral("L3_CODE"), lvl == 2 ? code : l3);
    if (fdqAcMaster.Active() && lvl == 3)
        fdqAcMaster.Locate(QStringLiteral("AC_CODE"), code);
    QWidget *pages[] = {tsLevel1, tsLevel2, tsLevel3, tsAccount};
    cxPageControl1->setCurrentWidget(pages[qBound(0, lvl, 3)]);
    if (lvl == 3)
        openAccountDetails();
    ShowLevelOptions();
}

QString TChartOfAccountsForm::level1Value(const char *field) {
    return text(fdqAcLevel1, field);
}

QString TChartOfAccountsForm::subGroupValue(const char *field) {
    return text(fdqAcLevel3, field);
}

// Chooses the type list from the account type's PL_BS and DR_CR. B with D shows rgGroupTypeA and B
// with C shows rgGroupTypeL, unless the type's code is 3; then, as with blank values, rgGroupTypeO
// stays. With P, C shows rgGroupTypeI and D shows rgGroupTypeE, whatever the code.
void TChartOfAccountsForm::ShowLevelOptions() {
    const QString plbs = level1Value("PL_BS"), drcr = level1Value("DR_CR"), l1 = level1Value("L1_CODE");
    DBRadioGroup *shown = rgGroupTypeO;
    if (plbs == QLatin1String("B") && drcr == QLatin1String("D") && l1 != QLatin1String("3"))
        shown = rgGroupTypeA;
    else if (plbs == QLatin1String("B") && drcr == QLatin1String("C") && l1 != QLatin1String("3"))
        shown = rgGroupTypeL;
    else if (plbs == QLatin1String("P") && drcr == QLatin1String("C"))
        shown = rgGroupTypeI;
    else if (plbs == QLatin1String("P") && drcr == QLatin1String("D"))
        shown = rgGroupTypeE;
    for (DBRadioGroup *g : {rgGroupTypeA, rgGroupTypeL, rgGroupTypeI, rgGroupTypeE, rgGroupTypeO})
        g->setVisible(g == shown);
    ShowAccountOptions();
}

// Sets the account page by sub-group type. The type is tested before PL_BS, so type A shows the
// assets page even under a profit and loss type. A bank sub-group on the balance sheet gets the
// empty page with prefix and currency; a tax sub-group under profit and loss gets the budget page
// with prefix and tax code.
void TChartOfAccountsForm::ShowAccountOptions() {
    const QString type = subGroupValue("SUBGROUP_TYPE");
    bool prefix = false;
    QString caption = QStringLiteral("Code");
    QWidget *sub = tsNone;
    if (type == QLatin1String("R") || type == QLatin1String("P")) {
        sub = tsParty;
        prefix = true;
        caption = QStringLiteral("Prefix");
    } else if (type == QLatin1String("A")) {
        sub = tsAssets;
        prefix = true;
    } else if (level1Value("PL_BS") == QLatin1String("P")) {
        sub = tsBudget;
        prefix = true;
    }
    const bool tax = type == QLatin1String("T"), bank = type == QLatin1String("B");
    if (tax || bank || type == QLatin1String("C"))
        prefix = true;
    cxPageControl2->setCurrentWidget(sub);
    dbeditPrefix->setVisible(prefix);
    lblPrefix->setVisible(prefix);
    lblPrefix->setText(caption);
    lcbTaxCode->setVisible(tax);
    lblTaxCode->setVisible(tax);
    lcbCurrency->setVisible(bank);
    lblCurrency->setVisible(bank);
}

void TChartOfAccountsForm::openAccountDetails() {
    // Read from the account row and not from the tree, so that it also works for an account just
    // being added. While that account has no code yet, the details are opened with an empty one.
    const QString code = text(fdqAcMaster, "AC_CODE");
    // Parameters are read when the query runs, so each has to be set before its Reopen.
    Partymas.sds.SetParam(QStringLiteral("AC_CODE"), code);
    Asset.sds.SetParam(QStringLiteral("AC_CODE"), code);
    Partymas.Reopen();
    Asset.Reopen();
    if (fdqBudget.IsEditing() || (fdqBudget.Active() && fdqBudget.ChangeCount() > 0))
        return;  // the budget being spread belongs to the account being edited
    Budget.sds.SetParam(QStringLiteral("AC_CODE"), code);
    Budget.sds.SetParam(QStringLiteral("MAXPERIOD"), periodCount_);
    // The budget query gets both calendar years because a financial year may span two. A year from
    // April to March passes two consecutive numbers, and one from January to December passes the
    // same number twice.
    Budget.sds.SetParam(QStringLiteral("Y1"), dmAccounts->AC_TrStDate().date().year());
    Budget.sds.SetParam(QStringLiteral("Y2"), dmAccounts->AC_TrEnDate().date().year());
    Budget.Reopen();
}

void TChartOfAccountsForm::fdqBudgetCalcFields(DataSet &ds) {
    const int month = ds.FieldByName(QStringLiteral("CMONTH")).AsInteger();
    const int year = ds.FieldByName(QStringLiteral("CYEAR")).AsInteger();
    // Builds the caption from the first day of the month, so month 3 of 2024 reads "March 2024". A
    // row with no month or year gets an empty caption, since no valid date can be made from zeros.
    ds.FieldByName(QStringLiteral("PeriodCaption"))
        .SetAsString(month > 0 && year > 0 ? FormatDateTime(QStringLiteral("mmmm yyyy"),
                                                            QDateTime(QDate(year, month, 1), QTime()))
                                           : QString());
}

bool TChartOfAccountsForm::subGroupHasAccounts() {
    return dmAccounts->SubGroupHasAccounts(subGroupValue("L3_CODE"));
}

// Outside an edit the node's level decides: a type allows only New Next Level, an account allows
// everything but that, and no selection allows neither adding, editing nor deleting. During an
// edit this turns round to Save, Undo and the budget controls, and the tree is locked so the
// selection can't leave the row being edited.
void TChartOfAccountsForm::SetButtonStates() {
    const bool e = Editing();
    const int lvl = NodeLevel();
    btnNewCurrent->setEnabled(!e && lvl > 0);
    btnDelete->setEnabled(!e && lvl > 0);
    btnEdit->setEnabled(!e && lvl > 0);
    btnNewNext->setEnabled(!e && lvl >= 0 && lvl != 3);
    btnSave->setEnabled(e);
    btnUndo->setEnabled(e);
    btnBudgetApply->setEnabled(e);
    edtYearlyBudget->setEnabled(e);
    AccountsTreeList->setEnabled(!e);
    FindEdit->setEnabled(!e);
    ChangeEditorStatus(this, !e);
    // a sub-group that has accounts keeps its type and code mode
    if (e && fdqAcLevel3.IsEditing() && fdqAcLevel3.State() == DataSetState::Edit && subGroupHasAccounts())
        for (DBRadioGroup *g :
             {rgGroupTypeA, rgGroupTypeL, rgGroupTypeI, rgGroupTypeE, rgGroupTypeO, rgCodeGen})
            g->setReadOnlyState(true);
}

void TChartOfAccountsForm::btnExpandClick() {
    AccountsTreeList->expandAll();
}

void TChartOfAccountsForm::btnCollapseClick() {
    AccountsTreeList->collapseAll();
}

// Lists the nodes from top to bottom, children straight after their parent, and walks that list
// once in a circle. With 10 nodes and the current one at position 7, Enter looks at 8, 9 and then
// 0 to 7. With no match the selection stays where it is.
void TChartOfAccountsForm::findNext(bool restart) {
    const QString wanted = FindEdit->text().trimmed();
    if (wanted.isEmpty())
        return;
    AccountsTreeListFindCriteriaBeforeChange();
    QStandardItemModel *m = AccountsTreeList->treeModel();
    QList<QModelIndex> order;
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0; r < m->rowCount(parent); ++r) {
            const QModelIndex i = m->index(r, 0, parent);
            order << i;
            walk(i);
        }
    };
    walk(QModelIndex());
    const QModelIndex current = AccountsTreeList->currentIndex().siblingAtColumn(0);
    // indexOf gives -1 when there is no current node, so adding 1 starts the search at the top.
    // For a found node the same addition skips it, so Enter moves on to the next match.
    const qsizetype from = restart ? 0 : order.indexOf(current) + 1;
    for (qsizetype n = 0; n < order.size(); ++n) {
        const QModelIndex i = order.at((from + n) % order.size());
        const QString name = i.siblingAtColumn(1).data().toString();
        // The name may contain the text anywhere, but the code has to begin with it: "20" finds
        // code 2001 and not 1200, unless the name has "20" in it.
        if (name.contains(wanted, Qt::CaseInsensitive) ||
            i.data().toString().startsWith(wanted, Qt::CaseInsensitive)) {
            AccountsTreeList->setCurrentIndex(i);
            AccountsTreeList->scrollTo(i);
            return;
        }
    }
}

// ---- adding ----------------------------------------------------------------------------------------------

void TChartOfAccountsForm::addAccount(const QString &subGroupCode) {
    // subGroupValue reads the current sub-group row, so that row must be the right one before the
    // type is checked. The code generator called by Append depends on it too.
    fdqAcLevel3.Locate(QStringLiteral("L3_CODE"), subGroupCode);
    const QString type = subGroupValue("SUBGROUP_TYPE");
    if (type == QLatin1String("R")) {
        MessageDlg(QStringLiteral("Add new customer from Customer master screen"), mtInformation, mbOK);
        return;
    }
    if (type == QLatin1String("P")) {
        MessageDlg(QStringLiteral("Add new supplier from Supplier master screen"), mtInformation, mbOK);
        return;
    }
    ParentCode = subGroupCode;
    cxPageControl1->setCurrentWidget(tsAccount);
    fdqAcMaster.Append();
    // Both calls follow Append so that they see the new row. The detail pages then open for the
    // new account's code and don't go on showing the account selected before.
    ShowAccountOptions();
    openAccountDetails();
    // a generated code needs no typing: the name comes next
    if (subGroupValue("ALPHA_CODES") == QLatin1String("N"))
        dbeditAcName4->setFocus();
    else
        dbeditAcCode4->setFocus();
}

// Adds a sibling of the selected node, so the new row's parent is the selected node's own parent.
// On a group the parent is its type, L1; on a sub-group its group, L2; on an account its
// sub-group, L3. The page for that level is already showing.
void TChartOfAccountsForm::btnNewCurrentClick() {
    if (!CanAdd)
        throw UMAccessError(NewAccessDeniedMessage);
    const int lvl = NodeLevel();
    if (lvl <= 0)
        return;
    PAcCode = NodeCode();
    const QString l1 = fdqTree.FieldByName(QStringLiteral("L1")).AsString();
    const QString l2 = fdqTree.FieldByName(QStringLiteral("L2")).AsString();
    const QString l3 = fdqTree.FieldByName(QStringLiteral("L3")).AsString();
    if (lvl == 1) {
        ParentCode = l1;
        fdqAcLevel2.Append();
        dbeditL2Name->setFocus();
    } else if (lvl == 2) {
        ParentCode = l2;
        fdqAcLevel3.Append();
        dbeditL3Name->setFocus();
    } else {
        addAccount(l3);
    }
    SetButtonStates();
}

// Adds a child of the selected node, which thus becomes the parent. Accounts are the lowest level
// and have no next one.
void TChartOfAccountsForm::btnNewNextClick() {
    if (!CanAdd)
        throw UMAccessError(NewAccessDeniedMessage);
    const int lvl = NodeLevel();
    if (lvl < 0 || lvl == 3)
        return;
    PAcCode = NodeCode();
    if (lvl == 0) {
        ParentCode = PAcCode;
        // The page has to move down a level along with the data set, since btnSaveClick and
        // btnUndoClick find the row to work on through the visible page.
        cxPageControl1->setCurrentWidget(tsLevel2);
        fdqAcLevel2.Append();
        dbeditL2Name->setFocus();
    } else if (lvl == 1) {
        ParentCode = PAcCode;
        cxPageControl1->setCurrentWidget(tsLevel3);
        fdqAcLevel3.Append();
        dbeditL3Name->setFocus();
    } else {
        addAccount(PAcCode);
    }
    SetButtonStates();
}

void TChartOfAccountsForm::fdqAcLevel2BeforeInsert(DataSet &) {
    // Passes the parent's code and the existing codes that start with it, so the next code is
    // chosen among those under the same parent.
    AcCode = NextGroupCode(ParentCode, dmAccounts->CodesStartingWith(QStringLiteral("ACLEVEL2"), ParentCode));
}

void TChartOfAccountsForm::fdqAcLevel3BeforeInsert(DataSet &) {
    AcCode =
        NextSubGroupCode(ParentCode, dmAccounts->CodesStartingWith(QStringLiteral("ACLEVEL3"), ParentCode));
}

void TChartOfAccountsForm::fdqAcMasterBeforeInsert(DataSet &) {
    // AcCode still holds the code of the last save or the node selected after a delete. Without
    // clearing it, a sub-group with typed codes would put that old code into the new account.
    AcCode.clear();
    if (subGroupValue("ALPHA_CODES") == QLatin1String("N"))
        AcCode = NextNumericAccountCode(
            ParentCode, dmAccounts->CodesStartingWith(QStringLiteral("ACMASTER"), ParentCode));
}

void TChartOfAccountsForm::fdqAcLevel2NewRecord(DataSet &ds) {
    ds.FieldByName(QStringLiteral("L2_CODE")).SetAsString(AcCode);
    ds.FieldByName(QStringLiteral("PARENT_CODE")).SetAsString(ParentCode);
}

void TChartOfAccountsForm::fdqAcLevel3NewRecord(DataSet &ds) {
    ds.FieldByName(QStringLiteral("L3_CODE")).SetAsString(AcCode);
    ds.FieldByName(QStringLiteral("PARENT_CODE")).SetAsString(ParentCode);
    // Starts as "N/A" with numeric codes. If it is saved unchanged, accounts added under it get
    // their codes generated by fdqAcMasterBeforeInsert.
    ds.FieldByName(QStringLiteral("SUBGROUP_TYPE")).SetAsString(QStringLiteral("N"));
    ds.FieldByName(QStringLiteral("ALPHA_CODES")).SetAsString(QStringLiteral("N"));
}

void TChartOfAccountsForm::fdqAcMasterNewRecord(DataSet &ds) {
    // The code is set only if one was generated. Otherwise the field stays blank for the user to
    // fill in, and btnSaveClick refuses the row while it is empty.
    if (!AcCode.isEmpty())
        ds.FieldByName(QStringLiteral("AC_CODE")).SetAsString(AcCode);
    ds.FieldByName(QStringLiteral("PARENT_CODE")).SetAsString(ParentCode);
    ds.FieldByName(QStringLiteral("BILL_ALLOCATION")).SetAsString(QStringLiteral("N"));
    ds.FieldByName(QStringLiteral("MAX_LIMIT")).SetAsString(QStringLiteral("N"));
    ds.FieldByName(QStringLiteral("ACTIVEACC")).SetAsInteger(1);
    ds.FieldByName(QStringLiteral("MODIFIEDON")).SetAsDateTime(QDateTime::currentDateTime());
    ds.FieldByName(QStringLiteral("CURRENCY_CODE")).SetAsString(dmAccounts->AC_BaseCurrency());
}

void TChartOfAccountsForm::fdqAcMasterBeforePost(DataSet &ds) {
    Field &prefix = ds.FieldByName(QStringLiteral("PREFIX"));
    // A null prefix stays null and isn't turned into an empty string; an entered one is stored
    // without symbols and blanks.
    if (!prefix.IsNull())
        prefix.SetAsString(StripSymbolsAndBlanks(prefix.AsString()));
}

// Builds an account code from its first letter when the sub-group uses manual codes. In sub-group
// 205 the letter K looks up the codes starting with 205K and takes the next one. It returns true
// when the key was used up, so eventFilter keeps the letter from being typed after the finished
// code.
bool TChartOfAccountsForm::dbeditAcCode4KeyPress(QChar key) {
    if (subGroupValue("ALPHA_CODES") != QLatin1String("M") || !fdqAcMaster.IsEditing() ||
        !fdqAcMaster.FieldByName(QStringLiteral("AC_CODE")).AsString().trimmed().isEmpty() ||
        !dbeditAcCode4->text().trimmed().isEmpty())
        return false;
    const QChar letter = AccountCodeLetter(key);
    if (letter.isNull())
        throw EMvException(QStringLiteral("First character must be Alphabetic."));
    const QString l3 = subGroupValue("L3_CODE");
    const QString code = NextLetterAccountCode(
        l3, letter, dmAccounts->CodesStartingWith(QStringLiteral("ACMASTER"), l3 + letter));
    if (!fdqAcMaster.IsEditing())
        fdqAcMaster.Edit();
    fdqAcMaster.FieldByName(QStringLiteral("AC_CODE")).SetAsString(code);
    dbeditAcCode4->reload();
    dbeditAcName4->setFocus();
    return true;
}

void TChartOfAccountsForm::cxcbAcNameCasePropertiesEditValueChanged() {
    dbeditAcName4->setUpperCase(cxcbAcNameCase->isChecked());
}

// ---- editing, saving, undoing, deleting ------------------------------------------------------------------

DataSet *TChartOfAccountsForm::pageDataSet() const {
    QWidget *page = cxPageControl1->currentWidget();
    if (page == tsLevel1)
        return const_cast<DataSet *>(&fdqAcLevel1);
    if (page == tsLevel2)
        return const_cast<DataSet *>(&fdqAcLevel2);
    if (page == tsLevel3)
        return const_cast<DataSet *>(&fdqAcLevel3);
    return const_cast<DataSet *>(&fdqAcMaster);
}

void TChartOfAccountsForm::btnEditClick() {
    if (!CanEdit)
        throw UMAccessError(EditAccessDeniedMessage);
    const int lvl = NodeLevel();
    if (lvl <= 0)
        return;
    // Customer and supplier accounts are changed on their own master screens, so they are refused
    // here before the row enters edit state. The type comes from the sub-group row that
    // SyncWithTree located for this account.
    if (lvl == 3) {
        const QString type = subGroupValue("SUBGROUP_TYPE");
        if (type == QLatin1String("R")) {
            MessageDlg(QStringLiteral("Edit Customer from Customer master screen"), mtInformation, mbOK);
            return;
        }
        if (type == QLatin1String("P")) {
            MessageDlg(QStringLiteral("Edit Supplier from Supplier master screen"), mtInformation, mbOK);
            return;
        }
    }
    DataSet *ds = pageDataSet();
    ds->Edit();
    SetButtonStates();
}

// The query is run again before the nodes are rebuilt from it, and the selection comes last
// because rebuilding replaces the nodes. Selecting raises the tree's change signal, so callers
// that don't want a sync meanwhile have to turn following_ off.
void TChartOfAccountsForm::reReadTree(const QString &code) {
    Tree.Reopen();
    AccountsTreeList->rebuild();
    SelectNode(code);
}

// Commits the editors, checks code and name, posts locally and then writes to the database. A
// failure at any step after the checks ends in the catch block, which shows the message and keeps
// the row open.
void TChartOfAccountsForm::btnSaveClick() {
    DataSet *ds = pageDataSet();
    const char *codeField = ds == &fdqAcLevel1   ? "L1_CODE"
                            : ds == &fdqAcLevel2 ? "L2_CODE"
                            : ds == &fdqAcLevel3 ? "L3_CODE"
                                                 : "AC_CODE";
    const char *nameField = ds == &fdqAcLevel1   ? "L1_NAME"
                            : ds == &fdqAcLevel2 ? "L2_NAME"
                            : ds == &fdqAcLevel3 ? "L3_NAME"
                                                 : "AC_NAME";
    // Clicking Save may leave the last typed text in its editor. Committing each data editor on
    // the page first puts it into the row before the checks and Post read the fields. The cast
    // picks the data editors out of labels, layouts and other children.
    for (QObject *o : cxPageControl1->currentWidget()->findChildren<QObject *>())
        if (auto *e = dynamic_cast<DataEditor *>(o))
            e->commit();
    DBTextEdit *codeEdit = ds == &fdqAcLevel2   ? dbeditL2Code
                           : ds == &fdqAcLevel3 ? dbeditL3Code
                                                : dbeditAcCode4;
    DBTextEdit *nameEdit = ds == &fdqAcLevel1   ? dbeditL1Name
                           : ds == &fdqAcLevel2 ? dbeditL2Name
                           : ds == &fdqAcLevel3 ? dbeditL3Name
                                                : dbeditAcName4;
    if (ds != &fdqAcLevel1) {
        if (text(*ds, codeField).isEmpty()) {
            MessageDlg(QStringLiteral("Please enter Code!"), mtInformation, mbOK);
            codeEdit->setFocus();
            return;
        }
        if (text(*ds, nameField).isEmpty()) {
            MessageDlg(QStringLiteral("Please enter Name!"), mtInformation, mbOK);
            nameEdit->setFocus();
            return;
        }
    }
    // Post, Refresh and the tree rebuild all raise events. If these synced the form, the data sets
    // could move to another row in the middle of the save.
    following_ = false;
    // Runs on success and failure alike, so the form can't be left ignoring the tree after an
    // error.
    const auto restore = qScopeGuard([this] {
        following_ = true;
        SetButtonStates();
        AccountsTreeList->setFocus();
    });
    try {
        ds->Post();
        const bool account = ds == &fdqAcMaster;
        if (account && fdqBudget.IsEditing())
            fdqBudget.Post();
        // the row and (for an account) its budget in one transaction
        const TRowSaveResult saved = dmAccounts->SaveChartRow(*ds, account ? &fdqBudget : nullptr);
        // A refused save is turned into an exception, so it takes the same way out as an error
        // from Post or Refresh: the row goes back to editing and the message is shown.
        if (!saved.saved())
            throw EMvException(saved.message);
        // Remembered before Refresh, which reloads the rows and may leave the cursor elsewhere.
        // reReadTree uses it to select the saved node, which for a new row is not the one that was
        // selected before.
        AcCode = ds->FieldByName(QLatin1String(codeField)).AsString();
        ds->Refresh();
        if (account) {
            // The shared account list is refreshed only when it is open, so that its other users
            // see the new or changed account.
            if (dmAccounts->cdsAcmasterL.Active())
                dmAccounts->cdsAcmasterL.Refresh();
            fdqBudget.Refresh();
        }
        reReadTree(AcCode);
    } catch (const std::exception &e) {
        // what was typed stays on the page, to be mended and saved again or undone
        if (ds->ChangeCount() > 0 && ds->State() == DataSetState::Browse)
            ds->Edit();
        const QString message = [&] {
            // MolvoError carries its own message text, so that is shown; other exceptions are
            // converted by exceptionText.
            if (auto *m = dynamic_cast<const MolvoError *>(&e))
                return m->message();
            return exceptionText(e);
        }();
        MessageDlg(QStringLiteral("Error: ") + message, mtError, mbOK);
        return;
    }
    following_ = true;
    // Makes up for the tree events ignored during the save by moving the pages and data sets to
    // the saved node once.
    SyncWithTree();
}

// Drops both the open edit and changes posted but not sent, for the page's row and for the budget.
// After a cancelled New Next Level the sync also brings back the page of the selected node, since
// the page had moved one level down.
void TChartOfAccountsForm::btnUndoClick() {
    for (DataSet *ds : {pageDataSet(), &fdqBudget}) {
        if (!ds->Active())
            continue;
        if (ds->IsEditing())
            ds->Cancel();
        ds->CancelUpdates();
    }
    following_ = true;
    SyncWithTree();
    AccountsTreeList->setFocus();
}

void TChartOfAccountsForm::btnDeleteClick() {
    if (!CanDelete)
        throw UMAccessError(DeleteAccessDeniedMessage);
    const int lvl = NodeLevel();
    if (lvl <= 0)
        return;
    const auto finish = qScopeGuard([this] {
        SetButtonStates();
        AccountsTreeList->setFocus();
    });
    const QString code = NodeCode();
    // A node with children is found by looking for a row that names it as parent. This moves the
    // tree cursor to the child, so both ways out of the check put it back on the node, where other
    // methods expect to read L1 to L3.
    if (fdqTree.Locate(QStringLiteral("PARENT"), code)) {
        MessageDlg(QStringLiteral("Cannot delete this group as there are subgroups or accounts exists!"),
                   mtInformation, mbOK);
        fdqTree.Locate(QStringLiteral("CODE"), code);
        return;
    }
    fdqTree.Locate(QStringLiteral("CODE"), code);
    DataSet *ds = lvl == 1 ? &fdqAcLevel2 : lvl == 2 ? &fdqAcLevel3 : &fdqAcMaster;
    const QString name = text(*ds, lvl == 1 ? "L2_NAME" : lvl == 2 ? "L3_NAME" : "AC_NAME");
    if (lvl == 3) {
        // Checked before asking for confirmation, so the user isn't asked about a deletion that
        // can't go ahead.
        if (dmAccounts->AccountHasEntries(code)) {
            MessageDlg(QStringLiteral("Can't delete! Transactions exists for this account."), mtInformation,
                       mbOK);
            return;
        }
        if (MessageDlg(
                QStringLiteral("Are you sure you want to delete ") + name + QStringLiteral(" account?"),
                mtConfirmation, mbYesNo) != mrYes)
            return;
    } else if (MessageDlg(QStringLiteral("Are you sure you want to delete ") + name +
                              QStringLiteral(" account group?"),
                          mtConfirmation, mbYesNo) != mrYes) {
        return;
    }
    // the node above the deleted one is where the tree returns to
    const QModelIndex current = AccountsTreeList->currentIndex();
    // This is the row displayed just above, which need not be the parent: it can be a sibling, or
    // the last open child of one. It is read before the delete because the rebuild invalidates the
    // indexes.
    const QModelIndex above = AccountsTreeList->indexAbove(current);
    const QString back = above.isValid() ? above.siblingAtColumn(0).data(Qt::UserRole).toString() : QString();
    // The account code is passed for accounts only; for groups and sub-groups it is empty.
    const TRowSaveResult deleted = dmAccounts->DeleteChartRow(*ds, lvl == 3 ? code : QString());
    if (!deleted.saved()) {
        MessageDlg(QStringLiteral("Error: ") + deleted.message, mtError, mbOK);
        return;
    }
    ds->Refresh();
    AcCode = back;
    reReadTree(back.isEmpty() ? QString() : back);
    SyncWithTree();
}

// ---- budget ----------------------------------------------------------------------------------------------

void TChartOfAccountsForm::btnBudgetApplyClick() {
    // The spread amounts go out with the account's next save, so applying is allowed only while a
    // row is being edited and the budget is open.
    if (!Editing() || !fdqBudget.Active())
        return;
    edtYearlyBudget->commit();
    bool ok = false;
    double yearly = edtYearlyBudget->text().toDouble(&ok);
    if (!ok && !DBCalcEdit::evaluate(edtYearlyBudget->text(), yearly))
        yearly = 0;
    // Writes into the budget data set but not to the database. btnSaveClick posts the budget and
    // saves it with the account in one go, and btnUndoClick drops it.
    SpreadYearlyBudget(fdqBudget, text(fdqAcMaster, "AC_CODE"), level1Value("DR_CR"),
                       Currency::fromDouble(yearly),
                       dmAccounts->PeriodStarts(dmAccounts->AC_ActiveFinYrCode()));
    edtYearlyBudget->setText(QStringLiteral("0"));
}
