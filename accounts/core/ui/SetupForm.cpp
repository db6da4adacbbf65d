/*
 * Builds and drives two screens: the tabbed system settings and the company details. The settings
 * constructor makes the tabs and binds their controls to the datasets of the data member, but the
 * data is opened at the first show, which also hides what the user, the program code or the
 * options rule out. After that, edits go through the bound controls into the datasets, whose
 * events call UpdateButtons, and the buttons pass saves and undos to the data member. Two of the
 * tabs edit the same company row and share one save. The company form edits the login module's
 * company dataset and leaves most of its work to the base form.
 */
#include "accounts/core/ui/SetupForm.h"

#include "accounts/core/ui/ExtendPeriods.h"

#include "accounts/core/AcDataMdl.h"
#include "shell/core/DataHelpers.h"

#include "platform/data/Field.h"
#include "platform/sys/Workstation.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiTags.h"
#include "shell/ScreenParts.h"
#include "shell/Session.h"
#include "shell/SessionOptions.h"
#include "shell/TarvenMenus.h"
#include "shell/WinUtils.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/LoginDat.h"
#include "shell/core/SessionState.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The object name is "edt" and the field name, so ADDRESS1 gives edtADDRESS1. Other methods find
// controls by these names with findChild, so a renamed field must be renamed there too. The widget
// is returned for callers that add a tooltip or make it read-only.
DBTextEdit *textEdit(QWidget *parent, QFormLayout *form, const QString &caption, DataSource &src,
                     const char *field) {
    auto *e = new DBTextEdit(parent);
    e->setObjectName(QStringLiteral("edt") + QLatin1String(field));
    e->setDataSource(&src);
    e->setDataField(QLatin1String(field));
    form->addRow(caption, e);
    return e;
}

// The on and off values are what the field holds for ticked and unticked: Y and N unless the
// caller passes others, such as 1 and 0 for ENABLED. The caption belongs to the box itself, so the
// form row gets an empty label. The object name starts with "chk", which the visibility rules in
// showEvent and AfterScroll rely on.
DBCheckBox *checkBox(QWidget *parent, QFormLayout *form, const QString &caption, DataSource &src,
                     const char *field, const QVariant &on = QStringLiteral("Y"),
                     const QVariant &off = QStringLiteral("N")) {
    auto *c = new DBCheckBox(caption, parent);
    c->setObjectName(QStringLiteral("chk") + QLatin1String(field));
    c->setValues(on, off);
    c->setDataSource(&src);
    c->setDataField(QLatin1String(field));
    form->addRow(QString(), c);
    return c;
}

// The key field of list is what gets stored in field, while shown names the list fields the user
// sees, separated by semicolons. With AC_CODE and "AC_NAME;AC_CODE" the user picks by name or code
// and the code is stored.
DBLookupCombo *lookup(QWidget *parent, QFormLayout *form, const QString &caption, DataSource &src,
                      const char *field, DataSet &list, const char *key, const char *shown) {
    auto *c = new DBLookupCombo(parent);
    c->setObjectName(QStringLiteral("lcb") + QLatin1String(field));
    c->setDataSource(&src);
    c->setDataField(QLatin1String(field));
    c->setListSource(&list, QLatin1String(key), QLatin1String(shown));
    form->addRow(caption, c);
    return c;
}

// Zero-based position of the side menu's tab, which showEvent brings to the front. It has to
// follow the order in which the constructor builds the tabs; buildSideMenuTab asserts that.
constexpr int kSideMenuPage = 4;

// The readOnly flag goes to all columns of the grid. A caller that wants a single column open to
// edits clears the flag on that column afterwards and then calls columnsChanged.
DataGrid *grid(QWidget *parent, const char *name, DataSource &src,
               const std::initializer_list<std::pair<const char *, const char *>> &columns, bool readOnly) {
    auto *g = new DataGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->setDataSource(&src);
    for (const auto &[field, caption] : columns)
        g->addColumn(QLatin1String(field), QLatin1String(caption)).readOnly = readOnly;
    return g;
}

// Collects the codes a filter button works on. With all set, every record counts and the selection
// is ignored; otherwise the selected rows count, or the current row when none is selected. With
// five records, none selected and the third current, the result is the third record's code alone.
// An empty dataset gives an empty list.
QStringList selectedCodes(DataGrid *g, DataSet &ds, const char *field, bool all) {
    QStringList codes;
    QList<int> rows = g->selectedRecNos();
    if (all || rows.isEmpty()) {
        rows.clear();
        if (all)
            for (int i = 1; i <= ds.RecordCount(); ++i) rows << i;
        else if (!ds.IsEmpty())
            rows << ds.RecNo();
    }
    Field &f = ds.FieldByName(QLatin1String(field));
    for (int r : rows) codes << ds.ValueAt(r, f).toString();
    return codes;
}

}  // namespace

// The tests run from left to right, so a missing accounts module is not asked for its state, and
// without a BuildMenus hook nothing happens.
void RebuildMenusWhenScreensChanged() {
    if (dmAccounts && dmAccounts->MenusChanged() && SessionHooks.BuildMenus)
        SessionHooks.BuildMenus();
}

// ==== settings screen
// =======================================================================================

TSetupForm::TSetupForm(QWidget *parent) : TScreenBase(parent) {
    setObjectName(QStringLiteral("TSetupForm"));
    setWindowTitle(QStringLiteral("System Settings"));
    auto *layout = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    layout->addWidget(pages, 1);

    // The order of these calls fixes the tab positions, and other methods use them as plain
    // numbers: 0 and 1 in the first two Save handlers, 4 for the side menu, 5 for the keys tab
    // hidden in showEvent, 6 and 7 in SaveCompanyClick. A tab that is added or moved needs all of
    // them adjusted.
    buildTransactionControlTab();
    buildControlAccountsTab();
    buildVoucherNumbersTab();
    buildFinancialPeriodsTab();
    buildSideMenuTab();
    buildKeysTab();
    // The last two tabs edit the company row.
    buildOtherSettingsTab();
    buildReportSettingsTab();

    btnClose = GuardedButton(this, "btnClose", QStringLiteral("&Close"), [this] { close(); });
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);
    // These are the datasets whose state UpdateButtons reads. The loop must come after the tabs
    // are built, because UpdateButtons uses buttons from several of them without a null check. The
    // voucher number buttons are switched by their own handlers, so TranNo needs no link.
    for (DataChain *chain : {&data.Company, &data.TranCtrl, &data.DefAc, &data.FinYr, &data.Periods}) {
        auto link = std::make_unique<FunctionLink>();
        // A change of state turns the Save and Undo buttons on or off. A change of record matters
        // as well, because UpdateButtons also reads the bank reconciliation type and whether the
        // last year is in view.
        link->onEvent = [this](DataEvent event, Field *) {
            if (event == DataEvent::StateChanged || event == DataEvent::RecordChanged)
                UpdateButtons();
        };
        link->SetSource(&chain->ds);
        // The form holds the links for its whole life; a link dropped at the end of the loop would
        // report nothing.
        links_.push_back(std::move(link));
    }

    // Month and year carry the dialog's starting values in and the choice out. The hook can be
    // replaced, so that ExtendPeriodClick can run without the dialog.
    AskPeriodEnd = [this](int &month, int &year) {
        return ShowExtendPeriods(month, year, data.LatestVoucherDate());
    };
    // Cancel gives an empty name, just as an accepted blank text does, so the caller cannot tell
    // the two apart.
    AskGroupName = [this] {
        bool ok = false;
        const QString name =
            QInputDialog::getText(this, QStringLiteral("New Group"), QStringLiteral("Group Name:"),
                                  QLineEdit::Normal, QString(), &ok);
        return ok ? name : QString();
    };
}

// The grid and the form beside it share one data source, so the row picked in the grid is the row
// the fields edit. The grid itself is read-only and serves to move between transaction codes.
void TSetupForm::buildTransactionControlTab() {
    auto *page = new QWidget(pages);
    auto *h = new QHBoxLayout(page);
    auto *left = new QVBoxLayout;
    grdTranCtrl = grid(page, "grdTranCtrl", data.TranCtrl.ds,
                       {{"TRAN_CODE", "Code"}, {"TRAN_NAME_AC", "Transaction Name"}}, true);
    left->addWidget(grdTranCtrl, 1);
    h->addLayout(left, 1);
    auto *form = new QFormLayout;
    DataSource &s = data.TranCtrl.ds;
    // ENABLED and the UFLD flags hold 1 and 0, while the other boxes on this page use the default
    // Y and N.
    checkBox(page, form, QStringLiteral("Active"), s, "ENABLED", 1, 0);
    textEdit(page, form, QStringLiteral("Transaction Code"), s, "TRAN_ABBREV");
    textEdit(page, form, QStringLiteral("Transaction Name"), s, "TRAN_NAME_AC");
    lookup(page, form, QStringLiteral("Default Header Account"), s, "DEF_HEADER_ACCODE", data.Accounts.cds,
           "AC_CODE", "AC_NAME;AC_CODE");
    auto *side = new DBRadioGroup(QString(), page);
    side->setObjectName(QStringLiteral("rgDrCr"));
    side->addItem(QStringLiteral("Dr"), QStringLiteral("D"));
    side->addItem(QStringLiteral("Cr"), QStringLiteral("C"));
    side->setDataSource(&s);
    side->setDataField(QStringLiteral("DR_CR_H"));
    form->addRow(QString(), side);
    checkBox(page, form, QStringLiteral("Additional Narration"), s, "ADDN_NARRATION");
    checkBox(page, form, QStringLiteral("Detail Entry"), s, "JL_TYPE");
    checkBox(page, form, QStringLiteral("Display Chq. No && Date"), s, "DET_CHQ");
    checkBox(page, form, QStringLiteral("Show Dept."), s, "SHOWDEPT");
    checkBox(page, form, QStringLiteral("Show Job No"), s, "SHOWJOB");
    checkBox(page, form, QStringLiteral("Single A/c Entry Template"), s, "DET_VCH");
    checkBox(page, form, QStringLiteral("Show Ref#"), s, "PRINT_VR");
    // The character at index 4 is the field's digit: in UFLD1CAPTION it is 1, which gives the
    // caption "Field 1 Caption". The loop for the VISIBLE flags depends on the same position.
    for (const char *f : {"UFLD1CAPTION", "UFLD2CAPTION", "UFLD3CAPTION", "UFLD4CAPTION"})
        textEdit(page, form, QStringLiteral("Field %1 Caption").arg(QLatin1Char(f[4])), s, f);
    for (const char *f : {"UFLD1VISIBLE", "UFLD2VISIBLE", "UFLD3VISIBLE", "UFLD4VISIBLE"})
        checkBox(page, form, QStringLiteral("Field %1").arg(QLatin1Char(f[4])), s, f, 1, 0);
    checkBox(page, form, QStringLiteral("Mandatory"), s, "UFLD1MANDATORY", 1, 0);
    checkBox(page, form, QStringLiteral("Unique"), s, "UFLD1UNIQUE", 1, 0);
    auto *bar = new QHBoxLayout;
    // The page's editors are committed first, so that a value still being typed is part of what
    // SaveTranCtrl stores. The menus come last because they have to reflect the saved rows; when
    // the save raises an error they are left as they are.
    btnTranSave = GuardedButton(page, "btnTranSave", QStringLiteral("Save"), [this] {
        CommitEditors(pages->widget(0));
        data.SaveTranCtrl();
        RebuildMenusWhenScreensChanged();
    });
    btnTranUndo = GuardedButton(page, "btnTranUndo", QStringLiteral("Undo"), [this] { data.UndoTranCtrl(); });
    btnStartup = GuardedButton(page, "btnStartup", QStringLiteral("Set as Startup"),
                               [this] { data.SetAsStartup(CurrentProgCode); });
    for (QPushButton *b : {btnTranSave, btnTranUndo, btnStartup}) bar->addWidget(b);
    form->addRow(bar);
    QGroupBox *filter = buildCodeFilterGroup(page);
    h->addLayout(form, 1);
    h->addWidget(filter, 1);
    pages->addTab(page, QStringLiteral("Transaction Control"));
    // Fits the page to the transaction code in view, at every move to another row and once from
    // showEvent. An empty dataset counts as code 0, which matches none of the lists. Code 3, for
    // example, enables chkDET_CHQ, disables chkJL_TYPE, shows chkDET_VCH and chkPRINT_VR and hides
    // the startup button; code 22 shows the startup button and leaves the other four disabled or
    // hidden.
    data.TranCtrl.cds.AfterScroll = [this](DataSet &ds) {
        const int code = ds.IsEmpty() ? 0 : ds.FieldByName(QStringLiteral("TRAN_CODE")).AsInteger();
        btnStartup->setVisible(code == 22);
        if (auto *w = findChild<QWidget *>(QStringLiteral("chkDET_CHQ")))
            w->setEnabled(QList<int>{3, 4, 8, 9, 12}.contains(code));
        if (auto *w = findChild<QWidget *>(QStringLiteral("chkJL_TYPE")))
            w->setEnabled(QList<int>{1, 2, 10, 11}.contains(code));
        for (const char *name : {"chkDET_VCH", "chkPRINT_VR"})
            if (auto *w = findChild<QWidget *>(QLatin1String(name)))
                w->setVisible(code == 3 || code == 4);
        // The filter is read again for the new code but for the side last chosen, so a user
        // looking at the Detail groups stays on them while moving through the codes.
        RunHandler([this] { data.ShowCodeFilter(data.CodeFilterSide); });
    };
}

// The account groups a voucher's header or detail accounts are limited to, for the code in view.
QGroupBox *TSetupForm::buildCodeFilterGroup(QWidget *page) {
    // Header and Detail load the same CodeFilter dataset with the side "H" or "D", so the lower
    // grid holds one side at a time and the buttons below act on that side.
    auto *filter = new QGroupBox(QStringLiteral("Account code filter"), page);
    auto *fv = new QVBoxLayout(filter);
    auto *sides = new QHBoxLayout;
    btnHeader = GuardedButton(filter, "btnHeader", QStringLiteral("Header"),
                              [this] { data.ShowCodeFilter(QStringLiteral("H")); });
    btnDetail = GuardedButton(filter, "btnDetail", QStringLiteral("Detail"),
                              [this] { data.ShowCodeFilter(QStringLiteral("D")); });
    sides->addWidget(btnHeader);
    sides->addWidget(btnDetail);
    fv->addLayout(sides);
    grdAvailable = grid(filter, "grdAvailable", data.AcLevel3.ds,
                        {{"L3_CODE", "Code"}, {"L3_NAME", "Description"}}, true);
    grdSelected = grid(filter, "grdSelected", data.CodeFilter.ds,
                       {{"AC_CODE", "Code"}, {"AC_NAME", "Description"}}, true);
    fv->addWidget(new QLabel(QStringLiteral("Available Account Groups"), filter));
    fv->addWidget(grdAvailable);
    auto *fb = new QHBoxLayout;
    // Each button takes the code field of the grid it reads: L3_CODE from the available groups,
    // AC_CODE from the selected ones. The codes are gathered into a list before the data member is
    // called, so rows that come or go during the change cannot disturb the choice.
    btnAddFilter = GuardedButton(filter, "btnAddFilter", QStringLiteral("Add"), [this] {
        data.AddCodeFilter(selectedCodes(grdAvailable, data.AcLevel3.cds, "L3_CODE", false));
    });
    btnDeleteFilter = GuardedButton(filter, "btnDeleteFilter", QStringLiteral("Delete"), [this] {
        data.DeleteCodeFilter(selectedCodes(grdSelected, data.CodeFilter.cds, "AC_CODE", false));
    });
    // Passing true takes every record of the dataset, whatever is ticked.
    btnAddAllFilter = GuardedButton(filter, "btnAddAllFilter", QStringLiteral("Add All"), [this] {
        data.AddCodeFilter(selectedCodes(grdAvailable, data.AcLevel3.cds, "L3_CODE", true));
    });
    btnDeleteAllFilter = GuardedButton(filter, "btnDeleteAllFilter", QStringLiteral("Delete All"), [this] {
        data.DeleteCodeFilter(selectedCodes(grdSelected, data.CodeFilter.cds, "AC_CODE", true));
    });
    for (QPushButton *b : {btnAddFilter, btnDeleteFilter, btnAddAllFilter, btnDeleteAllFilter})
        fb->addWidget(b);
    fv->addLayout(fb);
    fv->addWidget(new QLabel(QStringLiteral("Selected Account Groups"), filter));
    fv->addWidget(grdSelected);
    return filter;
}

// Shows the default accounts and groups as lookups on the DefAc source. The seven accounts share
// one account list keyed by AC_CODE, while the sales, customer and supplier groups each have a
// list of their own keyed by L3_CODE.
void TSetupForm::buildControlAccountsTab() {
    auto *page = new QWidget(pages);
    auto *v = new QVBoxLayout(page);
    auto *group = new QGroupBox(QStringLiteral("Default A/c Settings"), page);
    auto *form = new QFormLayout(group);
    DataSource &s = data.DefAc.ds;
    const std::pair<const char *, const char *> accounts[] = {
        {"PL_ACCODE", "Profit/ Loss A/c"},           {"EXCH_DIFF_ACCODE", "Exchg. Diff A/c"},
        {"SALES_DISC_ACCODE", "Sales Discount A/c"}, {"PURCH_DISC_ACCODE", "Purchase Discount A/c"},
        {"DEPR_ACCODE", "Depreciation A/c"},         {"ROUNDING_DIFF_ACCODE", "Rounding Difference A/c"},
        {"PDC_ACCODE", "Cheques on Hand A/c"}};
    for (const auto &[field, caption] : accounts)
        lookup(group, form, QLatin1String(caption), s, field, data.Accounts.cds, "AC_CODE",
               "AC_NAME;AC_CODE");
    lookup(group, form, QStringLiteral("Sales Group"), s, "SALES_GROUP", data.SalesGroups.cds, "L3_CODE",
           "L3_NAME;L3_CODE");
    lookup(group, form, QStringLiteral("Customer Group"), s, "DEBTOR_GROUP", data.CustomerGroups.cds,
           "L3_CODE", "L3_NAME;L3_CODE");
    lookup(group, form, QStringLiteral("Supplier Group"), s, "CREDITOR_GROUP", data.SupplierGroups.cds,
           "L3_CODE", "L3_NAME;L3_CODE");
    v->addWidget(group);
    auto *bar = new QHBoxLayout;
    btnDefAcSave = GuardedButton(page, "btnDefAcSave", QStringLiteral("Save"), [this] {
        CommitEditors(pages->widget(1));
        data.SaveDefAc();
    });
    // An edit still open is cancelled first; CancelUpdates then drops the changes already posted
    // to the dataset but not yet saved. Calling Cancel without an open edit is avoided by the
    // test.
    btnDefAcCancel = GuardedButton(page, "btnDefAcCancel", QStringLiteral("Cancel"), [this] {
        if (data.DefAc.cds.IsEditing())
            data.DefAc.cds.Cancel();
        data.DefAc.cds.CancelUpdates();
    });
    bar->addWidget(btnDefAcSave);
    bar->addWidget(btnDefAcCancel);
    bar->addStretch(1);
    v->addLayout(bar);
    v->addStretch(1);
    pages->addTab(page, QStringLiteral("Control Accounts"));
}

// Two locks guard the numbers: the readOnly flag of the columns, cleared for VR_NO alone, and the
// editable switch of the whole grid, which the Edit button turns on. A cell takes input when both
// allow it, so code and name stay fixed even while editing.
void TSetupForm::buildVoucherNumbersTab() {
    auto *page = new QWidget(pages);
    auto *v = new QVBoxLayout(page);
    grdTranNo =
        grid(page, "grdTranNo", data.TranNo.ds,
             {{"TRAN_CODE", "Code"}, {"TRANNAME", "Transaction Name"}, {"VR_NO", "Last Voucher No"}}, true);
    grdTranNo->columnByField(QStringLiteral("VR_NO"))->readOnly = false;
    // The flag was changed directly on the column object, so the grid has to be told.
    grdTranNo->columnsChanged();
    v->addWidget(grdTranNo, 1);
    auto *bar = new QHBoxLayout;
    // The numbers are refreshed before editing starts, because vouchers entered since the screen
    // opened may have moved them on; editing old values could set a number back.
    btnTranNoEdit = GuardedButton(page, "btnTranNoEdit", QStringLiteral("Edit"), [this] {
        data.TranNo.cds.Refresh();
        grdTranNo->setEditable(true);
        btnTranNoEdit->setEnabled(false);
        btnTranNoSave->setEnabled(true);
        btnTranNoUndo->setEnabled(true);
    });
    // Save and Undo capture this by value, since the local variable is gone when they run. Both
    // call it last, so a save that raises an error leaves the grid editable and the user can
    // correct the entry and try again.
    auto readOnlyAgain = [this] {
        grdTranNo->setEditable(false);
        btnTranNoEdit->setEnabled(true);
        btnTranNoSave->setEnabled(false);
        btnTranNoUndo->setEnabled(false);
    };
    btnTranNoSave = GuardedButton(page, "btnTranNoSave", QStringLiteral("Save"), [this, readOnlyAgain] {
        data.SaveTranNo();
        readOnlyAgain();
    });
    btnTranNoUndo = GuardedButton(page, "btnTranNoUndo", QStringLiteral("Undo"), [this, readOnlyAgain] {
        data.UndoTranNo();
        readOnlyAgain();
    });
    // The same starting state that readOnlyAgain returns to. UpdateButtons leaves these three
    // buttons alone.
    btnTranNoSave->setEnabled(false);
    btnTranNoUndo->setEnabled(false);
    for (QPushButton *b : {btnTranNoEdit, btnTranNoSave, btnTranNoUndo}) bar->addWidget(b);
    bar->addStretch(1);
    v->addLayout(bar);
    pages->addTab(page, QStringLiteral("Voucher Numbers"));
}

// Years are shown read-only beside the periods, where the lock flag alone can be changed. Edits
// collect in the Periods dataset until Save, and UpdateButtons counts them to keep Save enabled.
void TSetupForm::buildFinancialPeriodsTab() {
    auto *page = new QWidget(pages);
    auto *v = new QVBoxLayout(page);
    auto *grids = new QHBoxLayout;
    grdYears = grid(page, "grdYears", data.FinYr.ds,
                    {{"FIN_YR_CODE", "Financial Year"}, {"STATUS", "Locked"}}, true);
    grdPeriods = grid(page, "grdPeriods", data.Periods.ds,
                      {{"PERIOD", "Period"}, {"START_DATE", "Month"}, {"CLOSED", "Locked"}}, true);
    // CLOSED becomes a check box that writes 1 or 0. The readOnly flag set by the grid helper must
    // be cleared here, or the box could not be ticked.
    GridColumn *locked = grdPeriods->columnByField(QStringLiteral("CLOSED"));
    locked->readOnly = false;
    locked->editor = ColumnEditor::Check;
    locked->checkedValue = 1;
    locked->uncheckedValue = 0;
    grdPeriods->columnByField(QStringLiteral("START_DATE"))->displayFormat = QStringLiteral("yyyy - mmmm");
    grdPeriods->columnsChanged();
    // Editable from the start, without an Edit button as on the voucher numbers page, because the
    // other columns are still read-only.
    grdPeriods->setEditable(true);
    grids->addWidget(grdYears);
    grids->addWidget(grdPeriods);
    v->addLayout(grids, 1);
    auto *bar = new QHBoxLayout;
    btnLockAll =
        GuardedButton(page, "btnLockAll", QStringLiteral("Lock All"), [this] { data.LockAll(true); });
    btnUnlockAll =
        GuardedButton(page, "btnUnlockAll", QStringLiteral("Un Lock All"), [this] { data.LockAll(false); });
    btnExtend =
        GuardedButton(page, "btnExtend", QStringLiteral("Extend Period"), [this] { ExtendPeriodClick(); });
    // The accounts module holds its own dataset of years, which would go on showing the state from
    // before the save; it is opened again when that module exists.
    btnPeriodSave = GuardedButton(page, "btnPeriodSave", QStringLiteral("&Save"), [this] {
        data.SavePeriods();
        if (dmAccounts)
            ReopenDataSet(dmAccounts->cdsFinYrL);
    });
    btnPeriodCancel =
        GuardedButton(page, "btnPeriodCancel", QStringLiteral("Cancel"), [this] { data.CancelPeriods(); });
    for (QPushButton *b : {btnLockAll, btnUnlockAll, btnExtend, btnPeriodSave, btnPeriodCancel})
        bar->addWidget(b);
    bar->addStretch(1);
    v->addLayout(bar);
    pages->addTab(page, QStringLiteral("Financial Periods"));
}

void TSetupForm::buildSideMenuTab() {
    auto *page = new QWidget(pages);
    auto *v = new QVBoxLayout(page);
    grdMenu =
        grid(page, "grdMenu", data.Menu.ds,
             {{"PKGCODE", "Module"}, {"FORMDESCRIPTION", "Description"}, {"MENUGROUP", "Group Name"}}, true);
    v->addWidget(grdMenu, 1);
    auto *bar = new QHBoxLayout;
    // The argument is the direction of the move: -1 towards the top of the list, 1 towards its
    // end.
    btnUp = GuardedButton(page, "btnUp", QStringLiteral("Up"), [this] { data.MoveMenuItem(-1); });
    btnDown = GuardedButton(page, "btnDown", QStringLiteral("Down"), [this] { data.MoveMenuItem(1); });
    // NewMenuGroup is called even after a cancelled question or without a hook, and then gets an
    // empty name.
    btnNewGroup = GuardedButton(page, "btnNewGroup", QStringLiteral("New Group"), [this] {
        const QString name = AskGroupName ? AskGroupName() : QString();
        data.NewMenuGroup(name);
    });
    for (QPushButton *b : {btnUp, btnDown, btnNewGroup}) bar->addWidget(b);
    bar->addStretch(1);
    v->addLayout(bar);
    pages->addTab(page, QStringLiteral("Side Menu Settings"));
    // Count less one is the position of the page just added. Q_ASSERT checks this in debug builds,
    // so a changed tab order shows up there first.
    Q_ASSERT(pages->count() - 1 == kSideMenuPage);
}

// Both columns can be edited at once and Apply stays enabled, as UpdateButtons does not watch this
// dataset. The tab is built for everyone, and showEvent then hides it from users other than DBA.
void TSetupForm::buildKeysTab() {
    auto *page = new QWidget(pages);
    auto *v = new QVBoxLayout(page);
    grdKeys =
        grid(page, "grdKeys", data.Keys.ds, {{"KEY_NAME", "Key Name"}, {"KEY_VALUE", "Key Value"}}, false);
    grdKeys->setEditable(true);
    v->addWidget(grdKeys, 1);
    btnKeysApply = GuardedButton(page, "btnKeysApply", QStringLiteral("Apply"), [this] { data.ApplyKeys(); });
    v->addWidget(btnKeysApply);
    pages->addTab(page, QStringLiteral("Keys"));
}

// Most controls here are bound to the company row, which the report settings page edits as well.
// The app secret is the exception: it is moved by hand between its edit and the data member when
// the screen opens, saves or undoes.
void TSetupForm::buildOtherSettingsTab() {
    DataSource &c = data.Company.ds;
    auto *page = new QWidget(pages);
    auto *v = new QVBoxLayout(page);
    auto *general = new QGroupBox(QStringLiteral("General Settings"), page);
    auto *gf = new QFormLayout(general);
    const std::pair<const char *, const char *> flags[] = {{"LOCALLOOKUP", "Block Customer Exceeding Limit"},
                                                           {"LC_MODULE", "Detail Jobcard"},
                                                           {"AUTO_JOB_NO", "Auto Job Number"},
                                                           {"JOB_ALLOCATION", "Job Costing"},
                                                           {"MULTIPLE_CURRENCY", "Multiple Currency"},
                                                           {"SALESMAN_MASTER", "Salesman Master"},
                                                           {"DUEDAYS_BLOCKING", "Due-days Blocking"},
                                                           {"TAX_INCLUSIVE", "Default Tax Inclusive"},
                                                           {"BRANCH_ENABLED", "Branch Master"},
                                                           {"SYNC_ENABLED", "Sync Enabled"},
                                                           {"OE_CONTROL", "Over Expense Control"},
                                                           {"RL_CONTROL", "Revenue Leak Control"},
                                                           {"DEPT_MANDATORY", "Dept Code Mandatory"}};
    // Every flag gets a box named after its field, with Y and N as values. The lookups by name
    // just below use the result without a null check, so DEPT_MANDATORY, LC_MODULE and
    // SYNC_ENABLED must stay in the list.
    for (const auto &[field, caption] : flags) checkBox(general, gf, QLatin1String(caption), c, field);
    findChild<QWidget *>(QStringLiteral("chkDEPT_MANDATORY"))
        ->setToolTip(QStringLiteral("Department code mandatory for P&L Accounts"));
    // These two boxes are hidden but still bound, so the values in the company row are kept.
    for (const char *hidden : {"chkLC_MODULE", "chkSYNC_ENABLED"})
        findChild<QWidget *>(QLatin1String(hidden))->hide();
    textEdit(general, gf, QStringLiteral("Sync Folder"), c, "SYNC_FOLDER");
    v->addWidget(general);
    auto *fields = new QGroupBox(QStringLiteral("User defined fields: "), page);
    auto *ff = new QFormLayout(fields);
    ff->addRow(new QLabel(QStringLiteral("Customer && Supplier Master"), fields));
    textEdit(fields, ff, QStringLiteral("Field 1 Caption"), c, "REG1CAPTION");
    textEdit(fields, ff, QStringLiteral("Field 2 Caption"), c, "REG2CAPTION");
    v->addWidget(fields);
    auto *recon = new QGroupBox(QStringLiteral("Bank Reconciliation"), page);
    auto *rf = new QFormLayout(recon);
    // The date edit is made by hand because the helpers cover just text, check box and lookup
    // controls. It and its label are kept in members, since UpdateButtons hides both when the type
    // is "E".
    auto *date = new DBDateEdit(recon);
    date->setObjectName(QStringLiteral("edtBANKRECON_OPDATE"));
    date->setDataSource(&c);
    date->setDataField(QStringLiteral("BANKRECON_OPDATE"));
    lblBankReconDate = new QLabel(QStringLiteral("Starting date for Bank Reconciliation"), recon);
    rf->addRow(lblBankReconDate, date);
    edtBankReconDate = date;
    auto *type = new DBRadioGroup(QStringLiteral("Type"), recon);
    type->setObjectName(QStringLiteral("rgBANKRECON_TYPE"));
    type->addItem(QStringLiteral("Standard"), QStringLiteral("S"));
    type->addItem(QStringLiteral("Enhanced"), QStringLiteral("E"));
    type->setDataSource(&c);
    type->setDataField(QStringLiteral("BANKRECON_TYPE"));
    rf->addRow(type);
    v->addWidget(recon);
    auto *statement = new QGroupBox(QStringLiteral("Statement Report Settings"), page);
    auto *sf = new QFormLayout(statement);
    textEdit(statement, sf, QStringLiteral("Statement Footer"), c, "STATEMENTFOOTER2");
    textEdit(statement, sf, QStringLiteral("Suppress decimal less than "), c, "SUPPRESS_DECIMAL")
        ->setToolTip(QStringLiteral("in Statements and Allocation (Enter zero for no suppression)"));
    textEdit(statement, sf, QStringLiteral("Email Body"), c, "EMAILBODY");
    v->addWidget(statement);
    auto *cloud = new QGroupBox(page);
    auto *cf = new QFormLayout(cloud);
    checkBox(cloud, cf, QStringLiteral("Dropbox Backup"), c, "CLOUD_ENABLED");
    textEdit(cloud, cf, QStringLiteral("App Key"), c, "CLOUD_KEY");
    // A plain edit with masked input, not bound to a field: its text is passed to SaveCompany as
    // an argument, and what it shows comes from CloudSecretShown.
    edtCloudSecret = new QLineEdit(cloud);
    edtCloudSecret->setObjectName(QStringLiteral("edtCloudSecret"));
    edtCloudSecret->setEchoMode(QLineEdit::Password);
    cf->addRow(QStringLiteral("App Secret"), edtCloudSecret);
    auto *help = new QLabel(QStringLiteral("<a href=\"#\">Need Help?</a>"), cloud);
    help->setToolTip(
        QStringLiteral("Create an app in the cloud account's developer console with access to its own "
                       "folder only, then copy the app's key and secret here. The backup then "
                       "uploads each backup file into that folder."));
    cf->addRow(help);
    v->addWidget(cloud);
    auto *bar = new QHBoxLayout;
    btnCompanySave =
        GuardedButton(page, "btnCompanySave", QStringLiteral("Save"), [this] { SaveCompanyClick(); });
    // Undoing the company row cannot reach the unbound secret, so its edit is filled again by
    // hand.
    btnCompanyUndo = GuardedButton(page, "btnCompanyUndo", QStringLiteral("Undo"), [this] {
        data.UndoCompany();
        edtCloudSecret->setText(data.CloudSecretShown());
    });
    bar->addWidget(btnCompanySave);
    bar->addWidget(btnCompanyUndo);
    bar->addStretch(1);
    v->addLayout(bar);
    v->addStretch(1);
    pages->addTab(page, QStringLiteral("Other Settings"));
}

// Continues the company row of the previous page with bank details, addresses and PDF options. The
// default folder is different: it is a setting of the workstation, held in UserDocumentsFolder and
// outside the dataset.
void TSetupForm::buildReportSettingsTab() {
    DataSource &c = data.Company.ds;
    auto *page = new QWidget(pages);
    auto *v = new QVBoxLayout(page);
    auto *group = new QGroupBox(QStringLiteral("Report Template Fields"), page);
    auto *gv = new QVBoxLayout(group);
    auto *banks = new QTabWidget(group);
    for (int i = 1; i <= 4; ++i) {
        auto *bank = new QWidget(banks);
        auto *bf = new QFormLayout(bank);
        const QByteArray n = QByteArray::number(i);
        // The bank's number is appended to each field name, so the second tab edits BANK_NAME2,
        // IBAN2 and so on. The pairs hold QByteArray rather than plain pointers because the joined
        // names are temporary, and constData must stay valid while textEdit uses it.
        const std::pair<QByteArray, const char *> bankFields[] = {{"BANK_NAME" + n, "Bank Name"},
                                                                  {"BANK_ACCOUNT" + n, "Account No"},
                                                                  {"IBAN" + n, "IBAN"},
                                                                  {"SWIFT_CODE" + n, "Swift Code"},
                                                                  {"BANK_ACCOUNTNAME" + n, "Account Name"}};
        for (const auto &[field, caption] : bankFields)
            textEdit(bank, bf, QLatin1String(caption), c, field.constData());
        banks->addTab(bank, QStringLiteral("Bank Account %1").arg(i));
    }
    gv->addWidget(banks);
    auto *af = new QFormLayout;
    for (const char *f : {"ADDRESS_LINE1", "ADDRESS_LINE2", "ADDRESS_LINE3"})
        textEdit(group, af, QStringLiteral("Company Address"), c, f);
    gv->addLayout(af);
    v->addWidget(group);
    auto *pdf = new QGroupBox(QStringLiteral("PDF Settings"), page);
    auto *pf = new QFormLayout(pdf);
    checkBox(pdf, pf, QStringLiteral("Embed Fonts"), c, "PDF_EMBED_FONTS");
    // This box stores U when ticked and A when not, in place of Y and N.
    checkBox(pdf, pf, QStringLiteral("Unicode Fonts"), c, "PDF_FONT_ENCODING", QStringLiteral("U"),
             QStringLiteral("A"));
    textEdit(pdf, pf, QStringLiteral("Image Compression %"), c, "PDF_IMAGE_COMPRESSION");
    auto *level = new DBRadioGroup(QStringLiteral("Compression Level"), pdf);
    level->setObjectName(QStringLiteral("rgPDF_COMPRESSION_LEVEL"));
    const char *levels[] = {"None", "Fastest", "Default", "Max"};
    // The stored value is the position in levels: None is 0 and Max is 3. An entry put in between
    // would change the meaning of the values already stored.
    for (int i = 0; i < 4; ++i) level->addItem(QLatin1String(levels[i]), i);
    level->setDataSource(&c);
    level->setDataField(QStringLiteral("PDF_COMPRESSION_LEVEL"));
    pf->addRow(level);
    v->addWidget(pdf);
    auto *folders = new QGroupBox(QStringLiteral("Folder Settings"), page);
    auto *fl = new QFormLayout(folders);
    textEdit(folders, fl, QStringLiteral("Reports Template Folder"), c, "REPORTS_FOLDER");
    edtDefaultFolder = new QLineEdit(folders);
    edtDefaultFolder->setObjectName(QStringLiteral("edtDefaultFolder"));
    // Save and Undo are enabled here by hand, because a new folder changes no dataset and so
    // raises no event that would call UpdateButtons. A cancelled dialog returns an empty string
    // and leaves the old folder in place.
    auto *choose = GuardedButton(folders, "btnChooseFolder", QStringLiteral("..."), [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QString(), edtDefaultFolder->text());
        if (!folder.isEmpty()) {
            edtDefaultFolder->setText(folder);
            btnReportSave->setEnabled(true);
            btnReportUndo->setEnabled(true);
        }
    });
    auto *fh = new QHBoxLayout;
    fh->addWidget(edtDefaultFolder, 1);
    fh->addWidget(choose);
    auto *folderLabel = new QLabel(QStringLiteral("Open / Save default folder"), folders);
    fl->addRow(folderLabel, fh);
    // The folder's controls are hidden under web remoting, but the edit still holds the text set
    // by showEvent, so SaveCompanyClick writes back the folder that was there before.
    if (WebRemoting::isActive()) {
        folderLabel->hide();
        edtDefaultFolder->hide();
        choose->hide();
    }
    v->addWidget(folders);
    auto *bar = new QHBoxLayout;
    // The same handler as on the previous page: either Save button stores the edits of both pages
    // and the folder.
    btnReportSave =
        GuardedButton(page, "btnReportSave", QStringLiteral("Save"), [this] { SaveCompanyClick(); });
    // The folder is put back from UserDocumentsFolder, which SaveCompanyClick changes after a
    // successful save of the company row.
    btnReportUndo = GuardedButton(page, "btnReportUndo", QStringLiteral("Undo"), [this] {
        data.UndoCompany();
        edtDefaultFolder->setText(UserDocumentsFolder);
    });
    bar->addWidget(btnReportSave);
    bar->addWidget(btnReportUndo);
    bar->addStretch(1);
    v->addLayout(bar);
    v->addStretch(1);
    pages->addTab(page, QStringLiteral("Report Settings"));
}

TSetupForm::~TSetupForm() = default;

// Qt sends a show event each time the window appears, but the data is opened at the first one
// alone, so a later show does not reload it or lose edits. The flag is set before the opening,
// which is therefore not repeated after an error.
void TSetupForm::showEvent(QShowEvent *event) {
    TScreenBase::showEvent(event);
    if (opened_)
        return;
    opened_ = true;
    RunHandler([this] {
        const bool dba = CurrentUserID == QLatin1String("DBA");
        // The user ID DBA decides three things: what data.Open is told, whether Extend Period
        // shows and whether the keys tab shows.
        data.Open(CurrentProgCode, CurrentFinYrCode, dba);
        // Opened as the menu settings ("Menu"): the side menu's page in front.
        pages->setCurrentIndex(hintOf(this) == QLatin1String("Menu") ? kSideMenuPage : 0);
        btnExtend->setVisible(dba);
        pages->setTabVisible(5, dba);
        const bool lite = CurrentProgCode == QLatin1String("MOLVOIS");
        // Hiding a box does not change its field. The names must match boxes built earlier in the
        // constructor, because the result of findChild is used without a check.
        for (const char *name : {"chkMULTIPLE_CURRENCY", "chkJOB_ALLOCATION", "chkAUTO_JOB_NO"})
            findChild<QWidget *>(QLatin1String(name))->setVisible(!lite);
        const bool shipping =
            CurrentProgCode == QLatin1String("MOLVOS") || CurrentProgCode == QLatin1String("MOLVOSP");
        for (const char *name : {"chkOE_CONTROL", "chkRL_CONTROL"})
            findChild<QWidget *>(QLatin1String(name))->setVisible(shipping);
        for (const char *name : {"chkSHOWDEPT", "chkSHOWJOB"})
            findChild<QWidget *>(QLatin1String(name))->setVisible(JobAllocationEnabled);
        // All three conditions must hold: tax is enabled, the accounts module exists and its base
        // currency is AUD. The module is tested before it is asked for the currency.
        findChild<QWidget *>(QStringLiteral("chkTAX_INCLUSIVE"))
            ->setVisible(IsTaxEnabled && dmAccounts && dmAccounts->AC_BaseCurrency() == QLatin1String("AUD"));
        edtCloudSecret->setText(data.CloudSecretShown());
        edtDefaultFolder->setText(UserDocumentsFolder);
        // The selection column lets several groups be marked at once, which selectedCodes then
        // reads.
        for (DataGrid *g : {grdAvailable, grdSelected}) g->setSelectionColumn(true);
        // The handler is called once by hand, so that the first row gets its visible and enabled
        // boxes and its code filter without waiting for the user to move.
        if (data.TranCtrl.cds.AfterScroll)
            data.TranCtrl.cds.AfterScroll(data.TranCtrl.cds);
        UpdateButtons();
    });
}

// Reached from the Close button as well as from the window frame, since btnClose calls close().
// The datasets are closed before the window goes.
void TSetupForm::closeEvent(QCloseEvent *event) {
    RunHandler([this] { data.Close(); });
    QWidget::closeEvent(event);
}

// Works out every button it handles from the present state of the datasets, so it can be called at
// any time once the tabs exist. The company state drives four buttons because two pages edit that
// row.
void TSetupForm::UpdateButtons() {
    const bool company = data.Company.cds.IsEditing();
    for (QPushButton *b : {btnCompanySave, btnCompanyUndo, btnReportSave, btnReportUndo})
        b->setEnabled(company);
    const bool tran = data.TranCtrl.cds.IsEditing();
    btnTranSave->setEnabled(tran);
    btnTranUndo->setEnabled(tran);
    const bool defAc = data.DefAc.cds.IsEditing();
    btnDefAcSave->setEnabled(defAc);
    btnDefAcCancel->setEnabled(defAc);
    // A ticked period may already be posted when the user moves to another row: then nothing is
    // being edited, but ChangeCount is 1 and Save has to stay enabled. The count is asked of an
    // open dataset only.
    const bool periods = data.FinYr.cds.IsEditing() || data.Periods.cds.IsEditing() ||
                         (data.Periods.cds.Active() && data.Periods.cds.ChangeCount() > 0);
    btnPeriodSave->setEnabled(periods);
    btnPeriodCancel->setEnabled(periods);
    btnExtend->setEnabled(data.IsLastYear());
    // The field is read only when there is a company row. Every value other than "E", an empty one
    // included, counts as the standard type and shows the starting date.
    if (data.Company.cds.Active() && !data.Company.cds.IsEmpty()) {
        const bool standard =
            data.Company.cds.FieldByName(QStringLiteral("BANKRECON_TYPE")).AsString() != QLatin1String("E");
        lblBankReconDate->setVisible(standard);
        edtBankReconDate->setVisible(standard);
    }
}

// Both company pages are committed whichever Save was clicked, because they edit the same row.
// When SaveCompany raises an error, the steps after it are skipped, so the company options and the
// default folder keep their old values.
void TSetupForm::SaveCompanyClick() {
    CommitEditors(pages->widget(6));
    CommitEditors(pages->widget(7));
    data.SaveCompany(edtCloudSecret->text());
    // Shows the secret again in the form the data member gives it, in place of the text just
    // typed.
    edtCloudSecret->setText(data.CloudSecretShown());
    RefreshCompanyOptions();
    // The global serves the running session and the local setting keeps the folder for later ones,
    // so the two are written together.
    UserDocumentsFolder = edtDefaultFolder->text();
    WriteLocalSetting(QStringLiteral("FileOpenFolder"), UserDocumentsFolder);
    btnReportSave->setEnabled(false);
    btnReportUndo->setEnabled(false);
    UpdateButtons();
}

void TSetupForm::ExtendPeriodClick() {
    // the dialog starts from the year's end as it stands
    const DataSet &y = data.FinYr.cds;
    int month = y.FieldByName(QStringLiteral("END_MONTH")).AsInteger();
    int year = y.FieldByName(QStringLiteral("END_YEAR")).AsInteger();
    // Without a hook, or when the question is cancelled, the year stays as it is. Otherwise month
    // and year now hold the chosen end, because the hook changes them in place.
    if (!AskPeriodEnd || !AskPeriodEnd(month, year))
        return;
    data.ExtendPeriod(month, year);
    UpdateButtons();
}

// ==== company details
// =======================================================================================

QString TEditCompanyForm::BusinessNumberCaption(const QString &currency) {
    // The comparison is exact, so a code in lower case or an empty one gets the general caption.
    // Only the label depends on the currency; the number is stored in BUSINESS_NO in every case.
    if (currency == QLatin1String("AUD"))
        return QStringLiteral("ABN");
    if (currency == QLatin1String("USD"))
        return QStringLiteral("RN");
    if (currency == QLatin1String("BHD"))
        return QStringLiteral("CR No:");
    return QStringLiteral("Reg No.");
}

TEditCompanyForm::TEditCompanyForm(QWidget *parent) : TBaseMasterForm(parent) {
    setObjectName(QStringLiteral("TEditCompanyForm"));
    setWindowTitle(QStringLiteral("Company "));
    // Both modules are needed below: the login module for the company dataset, the accounts module
    // for the branch list. The check comes before the first use, and the exception means that no
    // half-built form is left.
    if (!LoginDataMod || !dmAccounts)
        throw MolvoError(QStringLiteral("The login and accounts data modules have not been created."));
    // The form edits the login module's own dataset rather than a copy, so whatever else reads
    // cdsCompany sees the changes made here.
    dsEntry.SetDataSet(&LoginDataMod->cdsCompany);
    auto *form = new QFormLayout;
    const std::pair<const char *, const char *> fields[] = {{"COMPANY_CODE", "Code"},
                                                            {"COMPANY_NAME", "Name"},
                                                            {"ADDRESS1", "Address 1"},
                                                            {"ADDRESS2", "Address 2"},
                                                            {"ADDRESS3", "Address 3"},
                                                            {"CITY", "City"},
                                                            {"STATE", "State"},
                                                            {"COUNTRY", "Country"},
                                                            {"POSTAL_CODE", "Postal Code"},
                                                            {"TELEPHONE1", "Telephone 1"},
                                                            {"TELEPHONE2", "Telephone 2"},
                                                            {"FACSIMILE", "Facsimile"},
                                                            {"TELEX", "Telex"},
                                                            {"EMAIL", "E-mail"},
                                                            {"WEBSITE", "Web"}};
    for (const auto &[field, caption] : fields)
        textEdit(ClientArea, form, QLatin1String(caption), dsEntry, field);
    // The company's code and base currency are shown, never edited here: the read-only walk of Edit
    // leaves them alone.
    auto *code = findChild<DBTextEdit *>(QStringLiteral("edtCOMPANY_CODE"));
    code->setReadOnly(true);
    setTag(code, 5);
    auto *business = textEdit(ClientArea, form, QStringLiteral("Reg No."), dsEntry, "BUSINESS_NO");
    // The form layout made this label from the caption. It is kept, like the one for the VAT
    // number, because FormShow replaces its text with wording that depends on the company.
    lblBusinessNo = qobject_cast<QLabel *>(form->labelForField(business));
    auto *vat = textEdit(ClientArea, form, QStringLiteral("VAT Reg No"), dsEntry, "VAT_REGNO");
    lblVatRegNo = qobject_cast<QLabel *>(form->labelForField(vat));
    auto *currency = textEdit(ClientArea, form, QStringLiteral("Currency"), dsEntry, "BC_CODE");
    currency->setReadOnly(true);
    setTag(currency, 5);
    checkBox(ClientArea, form, QStringLiteral("Branch Enabled"), dsEntry, "BRANCH_ENABLED");
    lcbBranch = lookup(ClientArea, form, QStringLiteral("Default Branch"), dsEntry, "BRANCH_CODE",
                       dmAccounts->fdqBranchL, "BRANCH_CODE", "BRANCH_NAME;BRANCH_CODE");
    auto *logo = new DBImage(ClientArea);
    logo->setObjectName(QStringLiteral("imgCOMPANY_LOGO"));
    logo->setDataSource(&dsEntry);
    logo->setDataField(QStringLiteral("COMPANY_LOGO"));
    logo->setMinimumSize(160, 80);
    form->addRow(QStringLiteral("Company Logo"), logo);
    btnChangeLogo = new QPushButton(QStringLiteral("Change Logo"), ClientArea);
    btnChangeLogo->setObjectName(QStringLiteral("btnChangeLogo"));
    connect(btnChangeLogo, &QPushButton::clicked, this,
            [this] { RunHandler([this] { ChangeLogoClick(); }); });
    form->addRow(QString(), btnChangeLogo);
    ClientLayout->addLayout(form);
    // The base form's buttons for new, delete and find have no use here, as the screen edits the
    // one company that is open.
    for (QPushButton *b : {btnNew, btnDelete, btnFind}) b->hide();
    // Returns an empty string when the dialog is cancelled, which ChangeLogoClick takes as no
    // change. As a replaceable hook it lets a logo be chosen without the dialog.
    OpenPictureDialog = [this] {
        return QFileDialog::getOpenFileName(
            this, QStringLiteral("Open"), QString(),
            QStringLiteral("PNG (*.png);;Bitmaps (*.bmp);;Jpeg (*.jpg *.jpeg)"));
    };
}

void TEditCompanyForm::dsEntryStateChange() {
    TBaseMasterForm::dsEntryStateChange();
    // The button is tested because the state may change before it exists: the constructor gives
    // dsEntry its dataset long before it makes the button.
    if (btnChangeLogo)
        btnChangeLogo->setEnabled(dsEntry.GetDataSet() && dsEntry.GetDataSet()->IsEditing());
}

// Brings the labels, the logo button and the branch list up to date before the base form's own
// show step runs.
void TEditCompanyForm::FormShow() {
    DataSet &c = LoginDataMod->cdsCompany;
    // A dataset that is already open is used as it stands; a closed one is opened first, because
    // the captions below are read from its row.
    if (!c.Active())
        LoginDataMod->Company.Reopen();
    lblBusinessNo->setText(BusinessNumberCaption(c.FieldByName(QStringLiteral("BC_CODE")).AsString()));
    // REG1CAPTION is the "Field 1 Caption" typed on the settings screen. When it is filled it
    // replaces the standard caption of the VAT number.
    const QString reg1 = c.FieldByName(QStringLiteral("REG1CAPTION")).AsString();
    lblVatRegNo->setText(reg1.isEmpty() ? QStringLiteral("VAT Reg No") : reg1);
    btnChangeLogo->setEnabled(c.IsEditing());
    // The list is reopened before the combo reloads, or the combo would offer the branches of the
    // earlier read.
    ReopenDataSet(dmAccounts->fdqBranchL);
    lcbBranch->reloadList();
    TBaseMasterForm::FormShow();
}

// Puts the bytes of the chosen file into COMPANY_LOGO as they are, without decoding or scaling
// them. The picture is then a pending edit of the row like any other and is stored with the next
// save. An empty path leaves the row alone.
void TEditCompanyForm::ChangeLogoClick() {
    const QString path = OpenPictureDialog ? OpenPictureDialog() : QString();
    if (path.isEmpty())
        return;
    if (!QFileInfo::exists(path))
        throw InitError(QStringLiteral("File does not exist."));
    QFile file(path);
    // A file that exists but cannot be opened for reading ends with the same message as a missing
    // one.
    if (!file.open(QIODevice::ReadOnly))
        throw InitError(QStringLiteral("File does not exist."));
    DataSet &c = LoginDataMod->cdsCompany;
    // A field can be set only while its row is being edited, so the edit is started here when none
    // is open.
    if (!c.IsEditing())
        c.Edit();
    c.FieldByName(QStringLiteral("COMPANY_LOGO")).SetValue(file.readAll());
}

// Saves through the base form and then carries the company's name over to the company list. Code
// and name are read after the editors are committed but before the base save, so they are the
// values just entered, whatever row or state the save leaves behind. An error in the base save
// leaves the list untouched.
void TEditCompanyForm::btnSaveClick() {
    CommitEditors(this);
    DataSet &c = LoginDataMod->cdsCompany;
    const QString code = c.FieldByName(QStringLiteral("COMPANY_CODE")).AsString();
    const QString name = c.FieldByName(QStringLiteral("COMPANY_NAME")).AsString();
    TBaseMasterForm::btnSaveClick();
    // The base save may leave the row in edit, so an edit still open is posted here.
    if (c.IsEditing())
        c.Post();
    // The company list keeps the name of a company it lists.
    DataSet list;
    // The name is changed only in an entry that is already there: a list that cannot be loaded, or
    // one without this code, is left as it is and no entry is added. The match is by code, because
    // the name is the part that may have changed.
    if (LoadCompanyList(list) && list.Locate(QStringLiteral("COMPANY_CODE"), code)) {
        list.Edit();
        list.FieldByName(QStringLiteral("COMPANY_NAME")).SetAsString(name);
        list.Post();
        SaveCompanyList(list);
    }
}
