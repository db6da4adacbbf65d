/*
 * Maintains the customers or the suppliers of one account group at a time, as a list beside an
 * editor for the party and its separate remarks row. The constructor builds the widgets, and
 * FormShow then decides the kind of party from the form's hint, binds the two data sources and
 * fills the group chooser. Each change of group goes through OpenTables, which reloads both
 * datasets for that group. New, Edit, Undo and Save keep the party and its remarks in step, and
 * Save hands both to dmAccounts in one call before it reads them again. The datasets belong to
 * dmAccounts, while features such as maps, documents and spreadsheets are reached through the
 * callbacks in AccountsServices.
 */
#include "accounts/core/ui/PartyMaster.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/AccountCodes.h"
#include "accounts/core/CodeLists.h"
#include "accounts/core/CoreSearches.h"
#include "accounts/core/ui/AccountsServices.h"
#include "accounts/core/ui/SearchEx.h"
#include "platform/data/DataSet.h"
#include "platform/data/ExceptionText.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FocusChain.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiTags.h"
#include "platform/ui/WaitWindow.h"
#include "shell/Session.h"
#include "shell/UMPassword.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/SessionState.h"
#include "shell/core/TextUtils.h"
#include "shell/dxPrintPreview.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Set by FormShow to the type of the party screen opened last: "R" for customers, "P" for
// suppliers.
QString LastPartyType;
// Callbacks for optional features. An entry may be empty, so each use here tests it first, and
// FormShow hides or disables the commands that depend on it.
TAccountsServices AccountsServices;

namespace {

// A save or delete that finds a transaction open on the connection says so instead of doing nothing.
const QString kBusyMessage = QStringLiteral(
    "The party was not %1: another transaction is still open on this connection.\r"
    "Try again when it has finished.");
// A row being inserted counts as a row even if the dataset is otherwise empty, so the first party
// of a group can be read while it is typed.
bool hasRow(const DataSet &ds) {
    return ds.Active() && (ds.State() == DataSetState::Insert || !ds.IsEmpty());
}

// Gives an empty string when there is no current row, so callers can read fields of a closed or
// empty dataset without a test of their own.
QString fieldText(const DataSet &ds, const char *field) {
    return hasRow(ds) ? ds.FieldByName(QLatin1String(field)).AsString() : QString();
}

}  // namespace

// ---- construction ----------------------------------------------------------------------------------------

TPartyMasterForm::TPartyMasterForm(QWidget *parent)
    : TCodeListForm(parent),
      Groups(QStringLiteral("Groups"), PartyGroupsSql),
      CountryL(QStringLiteral("CountryL"), CountriesByNameSql),
      PriceTypeL(QStringLiteral("PriceTypeL"), PartyPriceTypesSql) {
    // No party data is opened here. The derived constructor sets the hint after this one has run,
    // so the kind of party is not settled until FormShow.
    setWindowTitle(QStringLiteral("Party Master"));

    // the group chooser above the list
    auto *top = new QHBoxLayout;
    lblGroup = new QLabel(QStringLiteral("Group"), ClientArea);
    cbGroup = new QComboBox(ClientArea);
    cbGroup->setObjectName(QStringLiteral("cbGroup"));
    top->addWidget(lblGroup);
    top->addWidget(cbGroup, 1);
    ClientLayout->insertLayout(0, top);
    // Tag 5 leaves the enabling of the list to this form: dsEntryStateChange disables it while a
    // party or its remarks have unsaved work.
    setTag(cxGrid, 5);

    buildPartyFields();
    buildDetailTabs();
    buildCommands();
    // the screen sees every key of its editors first (the base screen's filter on the application)
}

void TPartyMasterForm::buildPartyFields() {
    edtCode = AddText("edtCode", QStringLiteral("Code"), "AC_CODE", true);
    setTag(edtCode, 5);  // enabled by the code rules, not by the read-only walk
    edtName = AddText("edtName", QStringLiteral("Name"), "AC_NAME", true);
    edtTitle = AddText("edtTitle", QStringLiteral("Title"), "PREFIX", true);
    cbUpperCase = new QCheckBox(QStringLiteral("UPPER Case"), EditPanel);
    cbUpperCase->setObjectName(QStringLiteral("cbUpperCase"));
    // Checked before buildCommands connects the toggled signal, so this line does not itself call
    // setUpperCase on the name and title.
    cbUpperCase->setChecked(true);
    SetTabStopOnly(cbUpperCase);
    setTag(cbUpperCase, 5);
    EditLayout->addRow(cbUpperCase);
    edtContact = AddText("edtContact", QStringLiteral("Contact Person"), "CONTACT_PERSON");
    edtMobile = AddText("edtMobile", QStringLiteral("Mobile"), "MOBILE");
    // Checked stores "Y" and unchecked stores "A" in CRESTRICT. btnSaveClick relies on this when
    // it works out whether the account is active.
    chkInactive = AddCheck("chkInactive", QStringLiteral("Inactive"), "CRESTRICT", QStringLiteral("Y"),
                           QStringLiteral("A"));
    chkInactive->setToolTip(
        QStringLiteral("Making inactive will restrict this account from new transactions."));
    edtRegNo1 = AddText("edtRegNo1", QStringLiteral("Reg No 1"), "REGNO1");
    // The form layout made this label. It is kept because hiding the editor alone would leave its
    // caption behind; the other label pointers taken this way serve the same purpose.
    lblRegNo1 = qobject_cast<QLabel *>(EditLayout->labelForField(edtRegNo1));
    btnLookup = new QPushButton(QStringLiteral("Lookup"), EditPanel);
    btnLookup->setObjectName(QStringLiteral("btnLookup"));
    EditLayout->addRow(QString(), btnLookup);
    rgLocalOverseas = new DBRadioGroup(QString(), EditPanel);
    rgLocalOverseas->setObjectName(QStringLiteral("rgLocalOverseas"));
    rgLocalOverseas->addItem(QStringLiteral("Local"), QStringLiteral("L"));
    rgLocalOverseas->addItem(QStringLiteral("Overseas"), QStringLiteral("O"));
    rgLocalOverseas->setDataSource(&dsEntry);
    rgLocalOverseas->setDataField(QStringLiteral("LOCAL_OVERSEAS"));
    EditLayout->addRow(rgLocalOverseas);
    lcbCurrency = AddLookup("lcbCurrency", QStringLiteral("Default Currency"), "DEFA_CURRENCY",
                            &dmAccounts->cdsCurrencyL, QStringLiteral("CURRENCY_CODE"),
                            QStringLiteral("CURRENCY_CODE;CURRENCY_NAME"));
    lblCurrency = qobject_cast<QLabel *>(EditLayout->labelForField(lcbCurrency));
    lcbTerms = AddLookup("lcbTerms", QStringLiteral("Terms"), "TERMSKEY", &dmAccounts->cdsTermsL,
                         QStringLiteral("TERMSKEY"), QStringLiteral("TERMSDESC"));
    lcbTerms->setClearOnDelete(true);
    edtCrPeriod = AddNumber("edtCrPeriod", QStringLiteral("Credit Period (days)"), "CR_PERIOD");
    edtCrLimit = AddNumber("edtCrLimit", QStringLiteral("Credit Limit"), "CLIMIT");
    // A plain label, not bound to a field: the balance is asked from dmAccounts for each row by
    // showBalance.
    lblCurrentBalance = new QLabel(EditPanel);
    lblCurrentBalance->setObjectName(QStringLiteral("lblCurrentBalance"));
    EditLayout->addRow(QStringLiteral("Current Balance"), lblCurrentBalance);
    edtSalesDisc = AddNumber("edtSalesDisc", QStringLiteral("Sales Disc %"), "SDISCOUNT");
    lblSalesDisc = qobject_cast<QLabel *>(EditLayout->labelForField(edtSalesDisc));
    lcbPriceType = AddLookup("lcbPriceType", QStringLiteral("Price Type"), "PTYPEKEY", &cdsPriceTypeL,
                             QStringLiteral("PTYPEKEY"), QStringLiteral("PTYPEDESC"));
    lblPriceType = qobject_cast<QLabel *>(EditLayout->labelForField(lcbPriceType));
    lcbTags = AddLookup("lcbTags", QStringLiteral("Tags"), "TAGS", &dmAccounts->cdsTagsL,
                        QStringLiteral("TAG_ID"), QStringLiteral("TAG_DESCRIPTION"));
    lcbTags->setClearOnDelete(true);
    memRemarks = new DBMemo(EditPanel);
    memRemarks->setObjectName(QStringLiteral("memRemarks"));
    // Remarks live in a dataset of their own, so this editor is bound to dsRemarks. Its pending
    // work must therefore be looked at separately from that of dsEntry.
    memRemarks->setDataSource(&dsRemarks);
    memRemarks->setDataField(QStringLiteral("REMARKS"));
    memRemarks->setMaximumHeight(60);
    EditLayout->addRow(QStringLiteral("Remarks"), memRemarks);
    auto *commands = new QHBoxLayout;
    btnLocationMap = new QPushButton(QStringLiteral("Location Map"), EditPanel);
    btnLocationMap->setObjectName(QStringLiteral("btnLocationMap"));
    btnDocuments = new QPushButton(QStringLiteral("Documents"), EditPanel);
    btnDocuments->setObjectName(QStringLiteral("btnDocuments"));
    commands->addWidget(btnLocationMap);
    commands->addWidget(btnDocuments);
    commands->addStretch();
    EditLayout->addRow(commands);
}

// Builds the three tabs. Address and Other Details edit the party row through dsEntry, whereas
// Alternate Address edits the remarks row, so one visit to the tabs can leave changes in both
// datasets.
void TPartyMasterForm::buildDetailTabs() {
    pcDetails = new QTabWidget(EditPanel);
    pcDetails->setObjectName(QStringLiteral("pcDetails"));
    EditLayout->addRow(pcDetails);
    const auto tab = [this](const QString &caption) {
        auto *w = new QWidget(pcDetails);
        auto *f = new QFormLayout(w);
        pcDetails->addTab(w, caption);
        return f;
    };
    QFormLayout *address = tab(QStringLiteral("Address"));
    AddText("edtAddress1", QStringLiteral("Address"), "ADDRESS1", false, address);
    AddText("edtAddress2", QString(), "ADDRESS2", false, address);
    AddText("edtAddress3", QString(), "ADDRESS3", false, address);
    lcbArea = AddLookup("lcbArea", QStringLiteral("Area"), "AREA_CODE", &dmAccounts->cdsAreaMasL,
                        QStringLiteral("AREA_CODE"), QStringLiteral("AREA_NAME;AREA_CODE"), address);
    lcbArea->setClearOnDelete(true);
    AddText("edtCity", QStringLiteral("City"), "CITY", false, address);
    AddText("edtState", QStringLiteral("State"), "STATE", false, address);
    lcbCountry = AddLookup("lcbCountry", QStringLiteral("Country"), "COUNTRY", &cdsCountryL,
                           QStringLiteral("COUNTRY_NAME"), QStringLiteral("COUNTRY_NAME"), address);
    AddText("edtPostalCode", QStringLiteral("Postal Code"), "POSTAL_CODE", false, address);
    AddText("edtTelephone1", QStringLiteral("Telephone (1)"), "TELEPHONE1", false, address);
    AddText("edtTelephone2", QStringLiteral("(2)"), "TELEPHONE2", false, address);
    AddText("edtFacsimile", QStringLiteral("Facsimile"), "FACSIMILE", false, address);
    AddText("edtEmail", QStringLiteral("E-mail"), "EMAIL", false, address);

    QFormLayout *alternate = tab(QStringLiteral("Alternate Address"));
    // Does for the remarks row what AddText does for the party. AddText is not used here because
    // these fields must be bound to dsRemarks.
    const auto remark = [this, alternate](const char *name, const QString &caption, const char *field) {
        auto *e = new DBTextEdit(EditPanel);
        e->setObjectName(QLatin1String(name));
        e->setDataSource(&dsRemarks);
        e->setDataField(QLatin1String(field));
        alternate->addRow(caption, e);
        return e;
    };
    remark("edtAltName", QStringLiteral("Name"), "AC_NAME11");
    remark("edtAltAddress1", QStringLiteral("Address"), "ADDRESS11");
    remark("edtAltAddress2", QString(), "ADDRESS12");
    remark("edtAltAddress3", QString(), "ADDRESS13");
    remark("edtAltField1", QStringLiteral("Field 1"), "REGNO11");
    remark("edtAltTelephone1", QStringLiteral("Telephone (1)"), "TELEPHONE11");
    remark("edtAltTelephone2", QStringLiteral("(2)"), "TELEPHONE12");
    remark("edtAltEmail", QStringLiteral("E-mail"), "EMAIL11");

    QFormLayout *other = tab(QStringLiteral("Other Details"));
    AddText("edtAcNo", QStringLiteral("A/c No"), "AC_NO", false, other);
    AddText("edtBank", QStringLiteral("Bank"), "BANK", false, other);
    edtRegNo2 = AddText("edtRegNo2", QStringLiteral("Reg No 2"), "REGNO2", false, other);
    lblRegNo2 = qobject_cast<QLabel *>(other->labelForField(edtRegNo2));
    grpLogin = new QGroupBox(EditPanel);
    grpLogin->setObjectName(QStringLiteral("grpLogin"));
    auto *login = new QFormLayout(grpLogin);
    edtUserID = AddText("edtUserID", QStringLiteral("User ID"), "USERID", true, login);
    edtPassword = AddText("edtPassword", QStringLiteral("Password"), "UPASSWORD", false, login);
    // Shows dots instead of the typed characters. OpenTables also keeps this field out of the
    // list's columns.
    edtPassword->setEchoMode(QLineEdit::Password);
    other->addRow(grpLogin);
}

void TPartyMasterForm::buildCommands() {
    btnPrint = new QToolButton(Panel1);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrint->setText(QStringLiteral("Print"));
    btnSpreadsheet = new QToolButton(Panel1);
    btnSpreadsheet->setObjectName(QStringLiteral("btnSpreadsheet"));
    btnSpreadsheet->setText(QStringLiteral("Spreadsheet"));
    btnSpreadsheet->setPopupMode(QToolButton::InstantPopup);
    SpreadsheetMenu = new QMenu(btnSpreadsheet);
    QAction *exportAction = SpreadsheetMenu->addAction(QStringLiteral("Export"));
    QAction *importAction = SpreadsheetMenu->addAction(QStringLiteral("Import"));
    // The name is how FormShow finds this action again in the menu to enable or disable it, so the
    // two strings must agree.
    importAction->setObjectName(QStringLiteral("Import1"));
    btnSpreadsheet->setMenu(SpreadsheetMenu);
    if (auto *bar = qobject_cast<QHBoxLayout *>(Panel1->layout())) {
        // Inserting at count - 1 keeps the bar's last item last. With 6 items, Print goes to index
        // 5 and the last item moves to 6; the count is then 7, so Spreadsheet goes to index 6,
        // between the two.
        bar->insertWidget(bar->count() - 1, btnPrint);
        bar->insertWidget(bar->count() - 1, btnSpreadsheet);
    }
    connect(exportAction, &QAction::triggered, this, [this] { RunHandler([this] { ExportClick(); }); });
    connect(importAction, &QAction::triggered, this, [this] { RunHandler([this] { ImportClick(); }); });
    connect(btnPrint, &QToolButton::clicked, this, [this] { RunHandler([this] { btnPrintClick(); }); });
    bindClick(btnFind, [this] { btnFindClick(); });
    bindClick(btnLookup, [this] { btnLookupClick(); });
    bindClick(btnLocationMap, [this] { btnLocationMapClick(); });
    bindClick(btnDocuments, [this] { btnDocumentsClick(); });
    // The activated signal comes from the user's choice and not from setCurrentIndex, so code that
    // changes the group must call cbGroupChange itself, as SelectGroup and FormShow do.
    connect(cbGroup, &QComboBox::activated, this, [this] { RunHandler([this] { cbGroupChange(); }); });
    connect(cbUpperCase, &QCheckBox::toggled, this, [this](bool on) {
        edtName->setUpperCase(on);
        edtTitle->setUpperCase(on);
    });
    // A change that names a field is an edit within the row and leaves the balance as it is.
    // Without a field the row itself may have changed, and the balance is asked for again.
    dsEntry.OnDataChange = [this](DataSource &, Field *f) {
        if (!f)
            RunHandler([this] { dsEntryDataChange(); });
    };
}

// The handler captures this form. It is cleared first so that a data change raised while the
// members are being destroyed cannot call into the form.
TPartyMasterForm::~TPartyMasterForm() {
    dsEntry.OnDataChange = nullptr;
}

// The returned dataset belongs to dmAccounts and outlives the form. Which one it is depends on
// IsCustomer(), as in Remarks(), so the two calls give a matching pair.
DataSet &TPartyMasterForm::Parties() const {
    return IsCustomer() ? dmAccounts->cdsCustomer : dmAccounts->cdsSupplier;
}

DataSet &TPartyMasterForm::Remarks() const {
    return IsCustomer() ? dmAccounts->cdsCustomerRemarks : dmAccounts->cdsSupplierRemarks;
}

// The L3_CODE that FormShow stored with the chosen entry, or an empty string when the chooser has
// no entries.
QString TPartyMasterForm::GroupCode() const {
    return cbGroup->currentData().toString();
}

// Switches the list to the given group and reloads it. An unknown code returns false and leaves
// the present group and its rows untouched.
bool TPartyMasterForm::SelectGroup(const QString &l3Code) {
    const int i = cbGroup->findData(l3Code);
    if (i < 0)
        return false;
    cbGroup->setCurrentIndex(i);
    cbGroupChange();
    return true;
}

// How the chosen group gives out codes: "N" takes the next code when New is clicked, "Y" makes one
// from a letter the user types, and "M" lets the user make one up. The result is empty when the
// groups are not open or the group has no mode, and the code box then stays closed to typing.
QString TPartyMasterForm::alphaCodes() const {
    DataSet &g = const_cast<DataSet &>(cdsGroups);
    const QVariant mode =
        g.Active() ? g.Lookup(QStringLiteral("L3_CODE"), GroupCode(), QStringLiteral("ALPHA_CODES"))
                   : QVariant();
    return mode.toString().trimmed();
}

bool TPartyMasterForm::groupIsAdministrator(const QString &package) const {
    return dmAccounts->IsPackageAdministrator(CurrentUserID, package);
}

// The path stays empty when there is no documents folder. Callers test for that and then neither
// restore nor save the grid layout.
void TPartyMasterForm::layoutPath(QString &path) const {
    path = UserDocumentsFolder.isEmpty() ? QString() : UserDocumentsFolder + QStringLiteral("/PA01.ini");
}

// ---- opening ---------------------------------------------------------------------------------------------

void TPartyMasterForm::FormShow() {
    // The form can be shown more than once, for example after being hidden. Opening again would
    // reset the group and reload the rows, so it is done for the first show alone.
    if (opened_)
        return;
    opened_ = true;
    // The hint "D", set by TCustomerForm, gives "R"; any other hint, such as the supplier form's
    // "C", gives "P". This value also selects the groups further down and goes to the search
    // window in btnFindClick.
    partyType_ = Hint() == QLatin1String("D") ? QStringLiteral("R") : QStringLiteral("P");
    LastPartyType = partyType_;
    // A title that has been changed before the form is shown is kept; the general one gives way to
    // the kind of party.
    if (windowTitle() == QLatin1String("Party Master"))
        setWindowTitle(IsCustomer() ? QStringLiteral("Customer") : QStringLiteral("Supplier"));
    dsEntry.SetDataSet(&Parties());
    dsRemarks.SetDataSet(&Remarks());

    grpLogin->setVisible(CurrentCompCode == QLatin1String("QRV"));
    lblRegNo1->setText(Reg1Caption);
    lblRegNo2->setText(Reg2Caption);
    // An empty caption means the registration number is not in use, so editor and label disappear
    // together.
    edtRegNo1->setVisible(!Reg1Caption.isEmpty());
    lblRegNo1->setVisible(!Reg1Caption.isEmpty());
    edtRegNo2->setVisible(!Reg2Caption.isEmpty());
    lblRegNo2->setVisible(!Reg2Caption.isEmpty());
    btnLookup->setVisible(Reg1Caption == QLatin1String("ABN") && AccountsServices.ShowABNLookup);
    lcbCurrency->setVisible(MultiCurrencyEnabled);
    lblCurrency->setVisible(MultiCurrencyEnabled);
    // Discount and price type are shown to customers' screens with the "IV" package installed. The
    // same test decides whether the price types are loaded at all.
    const bool inventory = IsCustomer() && InstalledPackages.contains(QStringLiteral("IV"));
    for (QWidget *w : {static_cast<QWidget *>(edtSalesDisc), static_cast<QWidget *>(lblSalesDisc),
                       static_cast<QWidget *>(lcbPriceType), static_cast<QWidget *>(lblPriceType)})
        w->setVisible(inventory);
    // an accounts screen: the user's accounts group decides, whichever package was active when it opened
    const bool accountsAdmin = groupIsAdministrator(QStringLiteral("AC"));
    btnSpreadsheet->setVisible(accountsAdmin &&
                               (AccountsServices.ShowExcelExport || AccountsServices.ImportFromExcel));
    // Import stays in the menu but is disabled when its callback is empty, since the button may be
    // there for Export alone.
    if (QAction *import = SpreadsheetMenu->findChild<QAction *>(QStringLiteral("Import1")))
        import->setEnabled(AccountsServices.ImportFromExcel && accountsAdmin);
    btnLocationMap->setVisible(bool(AccountsServices.ShowGoogleMap));
    btnDocuments->setVisible(bool(AccountsServices.ShowPartyDocuments));

    // These lists are shared through dmAccounts and may already be open for another screen, so
    // they are opened when closed and otherwise left alone.
    for (DataSet *list : {&dmAccounts->cdsTagsL, &dmAccounts->cdsTermsL, &dmAccounts->cdsSalesmanL})
        if (!list->Active())
            list->Open();
    if (inventory) {
        PriceTypeL.Reopen();
        lcbPriceType->reloadList();
    }
    lcbTags->reloadList();
    lcbTerms->reloadList();

    // The parameter must be set before the reopen, as the query takes its groups by it: "R" for
    // customers, "P" for suppliers.
    Groups.sds.SetParam(QStringLiteral("SUBGROUP_TYPE"), partyType_);
    Groups.Reopen();
    CountryL.Reopen();
    lcbCountry->reloadList();
    cbGroup->clear();
    // ValueAt takes row numbers from 1 and is given the row directly, so the loop needs no cursor
    // movement. The name is shown and the code is kept as the entry's data for GroupCode().
    for (int r = 1; r <= cdsGroups.RecordCount(); ++r)
        cbGroup->addItem(cdsGroups.ValueAt(r, cdsGroups.FieldByName(QStringLiteral("L3_NAME"))).toString(),
                         cdsGroups.ValueAt(r, cdsGroups.FieldByName(QStringLiteral("L3_CODE"))).toString());
    const QString defaultGroup = dmAccounts->DefaultPartyGroup(IsCustomer());
    const int i = cbGroup->findData(defaultGroup);
    // A default group that is not in the list falls back to the first entry. With no groups at all
    // Qt leaves the index at -1, GroupCode() is empty, and btnNewClick refuses to start a party.
    cbGroup->setCurrentIndex(i >= 0 ? i : 0);
    cbGroupChange();
    QString path;
    layoutPath(path);
    // Restored after cbGroupChange, because the first pass through OpenTables creates the columns
    // that the saved layout applies to.
    if (!path.isEmpty())
        cxGrid->restoreLayout(path, QStringLiteral("PA01"));
}

void TPartyMasterForm::cbGroupChange() {
    OpenTables();
}

// Loads the parties of the chosen group together with their remarks. It runs for each change of
// group and on opening, so everything that must be done once per form has its own test.
void TPartyMasterForm::OpenTables() {
    dmAccounts->AcmasterL.Reopen();
    if (!dmAccounts->cdsCurrencyL.Active())
        dmAccounts->cdsCurrencyL.Open();
    if (!dmAccounts->cdsAreaMasL.Active())
        dmAccounts->cdsAreaMasL.Open();
    lcbCurrency->reloadList();
    lcbArea->reloadList();
    DataSet &p = Parties();
    DataSet &r = Remarks();
    // The remarks are closed before the parties and opened after them, and the group is set while
    // both are closed. btnSaveClick reloads in the same order.
    r.Close();
    p.Close();
    p.SetParam(QStringLiteral("PARENT_CODE"), GroupCode());
    p.Open();
    r.Open();
    // the credit limit reads as an amount of the base currency, as the balance beside it
    if (Field *limit = p.FindField(QStringLiteral("CLIMIT")))
        limit->SetDisplayFormat(GetAmountDisplayFormat(dmAccounts->AC_BaseCurrencyDecimals()));
    // The columns are built on the first load alone. Later changes of group keep them, and with
    // them the widths, order and visibility the user has chosen.
    if (cxGrid->columnCount() == 0) {
        static const std::pair<const char *, const char *> shown[] = {{"AC_CODE", "Code"},
                                                                      {"AC_NAME", "Name"},
                                                                      {"CONTACT_PERSON", "Contact"},
                                                                      {"TAGS", "Tags"},
                                                                      {"ADDRESS1", "Address Line 1"},
                                                                      {"ADDRESS2", "Address Line 2"},
                                                                      {"COUNTRY", "Country"},
                                                                      {"TELEPHONE1", "Telephone 1"},
                                                                      {"MOBILE", "Mobile"},
                                                                      {"EMAIL", "Email"}};
        QStringList names;
        for (const auto &[field, caption] : shown) {
            GridColumn &c = cxGrid->addColumn(QLatin1String(field), QLatin1String(caption));
            c.readOnly = true;
            // TAGS holds an id, so the column is given the tag list to show the description
            // instead.
            if (names.isEmpty() == false && QLatin1String(field) == QLatin1String("TAGS")) {
                c.editor = ColumnEditor::Lookup;
                c.lookupList = &dmAccounts->cdsTagsL;
                c.lookupKeyField = QStringLiteral("TAG_ID");
                c.lookupListFields = QStringLiteral("TAG_DESCRIPTION");
            }
            names << QLatin1String(field);
        }
        // Every other field of the dataset becomes a hidden column that the user's layout can
        // bring in. UPASSWORD is left out, which keeps it from being shown in the list and, as the
        // export takes the visible columns, from being exported.
        for (const QString &f : p.FieldNames())
            if (!names.contains(f) && f != QLatin1String("UPASSWORD")) {
                GridColumn &c = cxGrid->addColumn(f, FieldNameToCaption(f));
                c.readOnly = true;
                c.visible = false;
            }
        cxGrid->columnsChanged();
    }
    // Called directly so that the balance and the buttons fit the newly loaded group without
    // depending on which events the reopening raised.
    dsEntryDataChange();
    dsEntryStateChange();
}

// The layout is saved while the grid still has its columns, and the remarks are closed before the
// base form does its own closing.
void TPartyMasterForm::FormClose() {
    QString path;
    layoutPath(path);
    if (!path.isEmpty())
        cxGrid->saveLayout(path, QStringLiteral("PA01"));
    Remarks().Close();
    TCodeListForm::FormClose();
}

// ---- current row -----------------------------------------------------------------------------------------

void TPartyMasterForm::dsEntryDataChange() {
    showBalance();
}

// Shows the balance in the base currency with that currency's decimals. A row without a code, or
// one still being inserted, has no account to ask about, so the label is cleared instead of
// keeping the previous party's figure.
void TPartyMasterForm::showBalance() {
    const QString code = fieldText(Parties(), "AC_CODE").trimmed();
    if (code.isEmpty() || Parties().State() == DataSetState::Insert) {
        lblCurrentBalance->clear();
        return;
    }
    const double balance = dmAccounts->GetCurrentBalance(code).toDouble();
    lblCurrentBalance->setText(QLocale().toString(balance, 'f', dmAccounts->AC_BaseCurrencyDecimals()));
}

// Sets what may be used for the present state of both datasets. Other methods call it after they
// change a code or a row, since such a change need not alter the dataset's state.
void TPartyMasterForm::dsEntryStateChange() {
    TCodeListForm::dsEntryStateChange();
    DataSet *ds = dsEntry.GetDataSet();
    const bool inserting = ds && ds->State() == DataSetState::Insert;
    // Work in either dataset counts. A changed remark alone must also enable Save and Undo and
    // hold the user on this party.
    const bool busy = HasPendingWork(ds) || HasPendingWork(dsRemarks.GetDataSet());
    // The base form has already set its buttons, but it can leave Save disabled when the pending
    // work is in the remarks. This adds the two buttons and does not take any away.
    if (busy && !btnSave->isEnabled()) {
        btnSave->setEnabled(true);
        btnUndo->setEnabled(true);
    }
    const QString mode = alphaCodes();
    const bool typed = mode == QLatin1String("Y") || mode == QLatin1String("M");
    edtCode->setReadOnly(!(inserting && typed));
    // In an insert the box is open while a typed mode applies and it is still empty. With mode
    // "Y", an empty box is enabled; once a letter has produced a code it is disabled. With mode
    // "N" it is disabled throughout. Outside an insert it is enabled but read-only, so the code
    // can still be selected and copied.
    edtCode->setEnabled(inserting ? typed && edtCode->text().trimmed().isEmpty() : true);
    // Group and list are locked during unsaved work, since a change of group closes both datasets
    // and moving in the list leaves the row being edited.
    cbGroup->setEnabled(!busy);
    cxGrid->setEnabled(!busy);
    btnDocuments->setEnabled(!busy);
    btnLocationMap->setEnabled(!busy);
    // The lookup fills in fields of the party, so it is offered during editing and not while
    // browsing.
    btnLookup->setEnabled(busy);
}

// ---- codes -----------------------------------------------------------------------------------------------

QString TPartyMasterForm::GetAcMasterNextCode() {
    try {
        return dmAccounts->GetAcMasterNextCode(GroupCode());
    } catch (const DbError &e) {
        MessageDlg(dbErrorText(e, QStringLiteral("The following Database Error occured ")), mtError, mbOK);
        return {};
    }
}

// As GetAcMasterNextCode, but for the letter the code is to start from; the callers leave the code
// unset when the result is empty.
QString TPartyMasterForm::GetAcMasterNextCodeAlpha(QChar letter) {
    try {
        return dmAccounts->GetAcMasterNextCodeAlpha(GroupCode(), letter);
    } catch (const DbError &e) {
        MessageDlg(dbErrorText(e, QStringLiteral("The following Database Error occured ")), mtError, mbOK);
        return {};
    }
}

// Handles the first key in an empty code box of a new party in mode "Y". True means the key is
// used up and must not reach the box: the code comes from dmAccounts, and the letter would
// otherwise be typed into it. In the other modes false lets the key through.
bool TPartyMasterForm::edtCodeKeyPress(QChar key) {
    DataSet &p = Parties();
    if (p.State() != DataSetState::Insert || alphaCodes() != QLatin1String("Y") ||
        !edtCode->text().trimmed().isEmpty())
        return false;
    const QChar letter = AccountCodeLetter(key);
    if (letter.isNull()) {
        MessageDlg(QStringLiteral("The first letter should be an alphabet !!"), mtError, mbOK);
        return true;
    }
    // An empty code means the request failed and the user has been told. The key is still used up,
    // so the box stays empty and the next letter tries again.
    const QString code = GetAcMasterNextCodeAlpha(letter);
    if (code.isEmpty())
        return true;
    p.FieldByName(QStringLiteral("AC_CODE")).SetAsString(code);
    edtCode->reload();
    // The letter is carried over as the start of an empty name, with the cursor behind it. After
    // an S the user can go on with "mith" and the name reads as Smith, in capitals if UPPER Case
    // is on. A name already typed is left as it is.
    if (fieldText(p, "AC_NAME").isEmpty()) {
        p.FieldByName(QStringLiteral("AC_NAME")).SetAsString(QString(letter));
        edtName->reload();
    }
    edtName->setFocus();
    edtName->setCursorPosition(edtName->text().size());
    dsEntryStateChange();
    return true;
}

// The other way to a letter code: the user starts with the name while the code is still empty. A
// key that gives no letter is simply typed, and the next one is tried, so the first usable letter
// decides. Once AC_CODE is filled, later keys pass straight through.
bool TPartyMasterForm::edtNameKeyPress(QChar key) {
    DataSet &p = Parties();
    if (p.State() != DataSetState::Insert || alphaCodes() != QLatin1String("Y") ||
        !fieldText(p, "AC_CODE").trimmed().isEmpty())
        return false;
    const QChar letter = AccountCodeLetter(key);
    if (letter.isNull())
        return false;
    const QString code = GetAcMasterNextCodeAlpha(letter);
    if (!code.isEmpty()) {
        p.FieldByName(QStringLiteral("AC_CODE")).SetAsString(code);
        edtCode->reload();
        dsEntryStateChange();
    }
    return false;  // the letter stays in the name
}

// Sees the keys of the code and name boxes before the boxes do. Returning true stops the event
// there; anything not used goes on to the base form's filter, which the rest of the screen depends
// on.
bool TPartyMasterForm::eventFilter(QObject *watched, QEvent *event) {
    if ((watched == edtCode || watched == edtName) && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const QString t = k->text();
        // Enter and Tab would leave the code box of a new party, so they are stopped while it is
        // empty. This is tested before the printable keys because Enter and Tab do not produce a
        // printable character.
        if (watched == edtCode &&
            (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Tab) &&
            Parties().State() == DataSetState::Insert && edtCode->text().trimmed().isEmpty()) {
            MessageDlg(QStringLiteral("Code cannot be empty!"), mtError, mbOK);
            edtCode->setFocus();
            return true;
        }
        // Keys such as Backspace and the arrows have no printable text and go on to the editor.
        // Just the first character is looked at, as the code rules need one letter.
        if (!t.isEmpty() && t.at(0).isPrint()) {
            // RunHandler has to finish before this is read, and the lambda refers to local
            // variables. It starts false, so a handler that ends early leaves the key to the
            // editor.
            bool used = false;
            RunHandler(
                [&] { used = watched == edtCode ? edtCodeKeyPress(t.at(0)) : edtNameKeyPress(t.at(0)); });
            if (used)
                return true;
        }
    }
    // Leaving the box settles the code of a new party. It is committed to the dataset first and
    // the box is then disabled, so the code is not altered while the rest is being filled in.
    if (watched == edtCode && event->type() == QEvent::FocusOut && !edtCode->text().trimmed().isEmpty() &&
        Parties().State() == DataSetState::Insert) {
        edtCode->commit();
        edtCode->setEnabled(false);
    }
    return TCodeListForm::eventFilter(watched, event);
}

bool TPartyMasterForm::FormKeyPress(QKeyEvent *Key) {
    return TCodeListForm::FormKeyPress(Key);
}

// ---- commands --------------------------------------------------------------------------------------------

void TPartyMasterForm::btnNewClick() {
    if (GroupCode().isEmpty())
        throw EMvException(QStringLiteral("Choose the group of the new party first."));
    TCodeListForm::btnNewClick();
    DataSet &p = Parties();
    // A new customer starts with the price type on which the list currently stands. The visibility
    // test leaves the field alone where FormShow has hidden the price type.
    if (IsCustomer() && lcbPriceType->isVisible() && cdsPriceTypeL.Active() && !cdsPriceTypeL.IsEmpty())
        p.FieldByName(QStringLiteral("PTYPEKEY"))
            .SetValue(cdsPriceTypeL.FieldByName(QStringLiteral("PTYPEKEY")).Value());
    p.FieldByName(QStringLiteral("PARENT_CODE")).SetAsString(GroupCode());
    // In mode "N" the code is known at once. If it cannot be had, the field stays empty and
    // btnSaveClick refuses the party for want of a code.
    if (alphaCodes() == QLatin1String("N")) {
        const QString code = GetAcMasterNextCode();
        p.FieldByName(QStringLiteral("AC_CODE")).SetAsString(code);
        edtCode->reload();
    }
    DataSet &r = Remarks();
    if (!r.IsEditing())
        r.Append();
    // Called again after the code has been set, since the call made when the insert began may have
    // seen an empty code box.
    dsEntryStateChange();
    // A letter code is made from the name's first letter: the keyboard starts on the name, so that a name
    // typed at once stays the name. Only a code the user makes up ("M") starts in the code box.
    if (alphaCodes() == QLatin1String("M") && edtCode->isEnabled() && !edtCode->isReadOnly())
        edtCode->setFocus();
    else
        edtName->setFocus();
}

void TPartyMasterForm::btnEditClick() {
    TCodeListForm::btnEditClick();
    DataSet &r = Remarks();
    // The remarks follow the party into editing, but not if the base form did not bring the party
    // into Edit. A party without a remarks row gets a new one, because there is nothing to edit.
    if (Parties().State() == DataSetState::Edit && !r.IsEditing()) {
        if (r.IsEmpty())
            r.Append();
        else
            r.Edit();
    }
    dsEntryStateChange();
}

// Checks and posts both rows, has dmAccounts write them, and reads them again. The checks come
// before the first Post, so a missing or duplicate code leaves the user in the middle of editing
// with nothing lost.
void TPartyMasterForm::btnSaveClick() {
    // Text still held by an editor must reach the datasets before they are asked for pending work.
    // Otherwise a remark typed just before the click could be taken for no change at all.
    CommitEditors();
    memRemarks->commit();
    pcDetails->setCurrentIndex(0);
    DataSet &p = Parties();
    DataSet &r = Remarks();
    if (!HasPendingWork(&p) && !HasPendingWork(&r))
        return;
    if (!p.IsEditing() && p.ChangeCount() == 0)
        p.Edit();  // a remark alone still saves through its party
    const QString code = fieldText(p, "AC_CODE").trimmed();
    const QString name = fieldText(p, "AC_NAME").trimmed();
    if (code.isEmpty())
        throw EMvException(QStringLiteral("Please enter Code!"));
    if (name.isEmpty())
        throw EMvException(QStringLiteral("Please enter Name!"));
    // The second test covers a repeated save. After a failed attempt the new row has been posted
    // and put back into Edit, so its state is no longer Insert, but its update status is still
    // Inserted and the duplicate checks must run again.
    const bool isNew = p.State() == DataSetState::Insert || p.GetUpdateStatus() == UpdateStatus::Inserted;
    if (isNew) {
        // Reopened so that accounts added since the list was last read are included. The
        // comparison is with the whole account list and not just with the parties shown.
        dmAccounts->AcmasterL.Reopen();
        DataSet &accounts = dmAccounts->cdsAcmasterL;
        if (accounts.Locate(QStringLiteral("AC_CODE"), code)) {
            MessageDlg(QStringLiteral("Code Already Exists"), mtError, mbOK);
            return;
        }
        if (accounts.Locate(QStringLiteral("AC_NAME"), name)) {
            MessageDlg(QStringLiteral("Account with same name already exists!"), mtError, mbOK);
            return;
        }
    }
    // Tested before Post, so that the rows are still in editing when the user is asked to try
    // again.
    if (!AcctDataConnection().activeTransactions().isEmpty())
        throw EMvException(kBusyMessage.arg(QStringLiteral("saved")));
    if (p.IsEditing()) {
        // Code and name are written back just when trimming has changed them, for example " A100"
        // to "A100". The duplicate check used the trimmed text, so that is what must be stored.
        if (p.FieldByName(QStringLiteral("AC_CODE")).AsString() != code)
            p.FieldByName(QStringLiteral("AC_CODE")).SetAsString(code);
        if (p.FieldByName(QStringLiteral("AC_NAME")).AsString() != name)
            p.FieldByName(QStringLiteral("AC_NAME")).SetAsString(name);
        p.FieldByName(QStringLiteral("PARENT_CODE")).SetAsString(GroupCode());
        p.FieldByName(QStringLiteral("MODIFIEDON")).SetAsDateTime(QDateTime::currentDateTime());
        p.Post();
    }
    if (r.IsEditing()) {
        // The remarks row takes the code at this point because a new party's code may have been
        // typed or generated after the row was appended.
        r.FieldByName(QStringLiteral("AC_CODE")).SetAsString(code);
        r.Post();
    }
    // The structure carries pointers to the posted datasets and the values needed for the account
    // itself. It is filled after Post, so the fields read here are the ones being saved.
    TdmAccounts::TPartySave save;
    save.party = &p;
    save.remarks = &r;
    save.code = code;
    save.name = name;
    save.groupCode = GroupCode();
    save.title = fieldText(p, "PREFIX");
    save.isNew = isNew;
    // Anything but "Y" counts as active, including an empty field of a party that never had the
    // box ticked.
    save.active = fieldText(p, "CRESTRICT") != QLatin1String("Y");
    save.linkSalesman = LinksSalesman();
    save.salesman = fieldText(p, "SALESMAN_CODE").trimmed();
    TRowSaveResult saved;
    {
        WaitCursor wait;
        // the account, the party, its remarks and the salesman link: one unit of work
        saved = dmAccounts->SaveParty(save);
    }
    // Post has already taken the row out of editing, so it is put back into Edit. A refusal is
    // explained and the method returns; other failures show an error and throw SilentAbort, which
    // also stops a caller that would go on as if the party had been saved.
    if (!saved.saved()) {
        // nothing was written; what was typed stays to be mended and saved again, or undone
        if (p.ChangeCount() > 0 && p.State() == DataSetState::Browse)
            p.Edit();
        dsEntryStateChange();
        if (saved.outcome == TRowSaveResult::Outcome::Refused) {
            MessageDlg(QStringLiteral("Data not saved! \n\rReason: ") + saved.message, mtInformation, mbOK);
            return;
        }
        MessageDlg(QStringLiteral("Error: ") + saved.message, mtError, mbOK);
        throw SilentAbort();
    }
    if (SyncEnabled) {
        // the other sites learn of the change from the synchronisation log; the party stays saved when
        // the log cannot be written, and the user is told
        try {
            dmAccounts->InsertSyncLog(QStringLiteral("PARTYMAS"), QStringLiteral("AC_CODE"), code, {}, {}, {},
                                      {});
        } catch (const MolvoError &e) {
            MessageDlg(e.message(), mtWarning, mbOK);
        }
    }
    r.Close();
    p.Close();
    p.Open();
    r.Open();
    // Reopening loses the position, so the saved party is looked up again by its code. The account
    // list is reread as well, as it must now contain a new party or a changed name.
    p.Locate(QStringLiteral("AC_CODE"), code);
    dmAccounts->AcmasterL.Reopen();
    dsEntryStateChange();
    if (CanAdd)
        btnNew->setFocus();
    // Runs after the datasets have been read again, so a derived form can refresh its own lists
    // from the saved data.
    AfterSave();
    // Last of all, since it may close the form. Where the Close button is hidden, a save presses
    // it from code; click() works on a hidden button as long as it is enabled.
    if (!CloseBtn->isVisible())
        CloseBtn->click();
}

// The remarks are undone before the party. Cancel drops the row being typed, and CancelUpdates
// also drops a remark that was posted by a save that then failed.
void TPartyMasterForm::btnUndoClick() {
    pcDetails->setCurrentIndex(0);
    DataSet &r = Remarks();
    if (r.Active()) {
        if (r.IsEditing())
            r.Cancel();
        r.CancelUpdates();
    }
    TCodeListForm::btnUndoClick();
    dsEntryStateChange();
}

// Deletes the current party after three hurdles: the user's right to delete, an account without
// transactions or balance, and a confirmation. The account is tested before the question, so the
// user is not asked about a deletion that would be refused.
void TPartyMasterForm::btnDeleteClick() {
    DataSet &p = Parties();
    if (!p.Active() || p.IsEmpty())
        return;
    if (!CanDelete)
        throw UMAccessError(DeleteAccessDeniedMessage);
    const QString code = fieldText(p, "AC_CODE");
    if (dmAccounts->ValidateAccount(code) || dmAccounts->HasAccountBalance(code))
        throw EMvException(QStringLiteral("Cannot Delete! \rAlready some transaction exists."));
    if (MessageDlg(QStringLiteral("Are you sure you want to delete this account?"), mtConfirmation,
                   mbYesNo) != mrYes)
        return;
    const TRowSaveResult deleted = dmAccounts->DeleteParty(p, code);
    // A busy connection has its own message inviting another try. Any other failure shows its
    // reason and then ends the command with SilentAbort, leaving out the refresh below.
    if (deleted.outcome == TRowSaveResult::Outcome::Busy)
        throw EMvException(kBusyMessage.arg(QStringLiteral("deleted")));
    if (!deleted.saved()) {
        MessageDlg(QStringLiteral("Error: ") + deleted.message, mtError, mbOK);
        throw SilentAbort();
    }
    dmAccounts->AcmasterL.Reopen();
    dsEntryStateChange();
}

// Searches within the chosen group, so a party found there can be located in the loaded rows. The
// list is refreshed first to include parties that others have added. Leaving the search without a
// choice keeps the present row.
void TPartyMasterForm::btnFindClick() {
    DataSet &p = Parties();
    if (p.Active())
        p.Refresh();
    const TSearchQuery sql = PartySearchQuery(GroupCode(), Reg1Caption, Reg2Caption);
    QVariant key;
    if (TSearchExForm::GetCodeFromQuery(sql, QStringLiteral("ac_code"), AcctDataConnection(), key,
                                        QStringLiteral("ac_name"), QStringLiteral("Party"), partyType_) &&
        key.isValid())
        p.Locate(QStringLiteral("AC_CODE"), key);
}

// Sends the first registration number to the lookup and takes over name, state and postal code,
// replacing what was there. An empty name in the answer means nothing was found or chosen, and the
// party is then not touched. The changes remain unsaved until Save.
void TPartyMasterForm::btnLookupClick() {
    DataSet &p = Parties();
    const QString number = fieldText(p, "REGNO1").trimmed();
    if (number.isEmpty() || !AccountsServices.ShowABNLookup)
        return;
    TPartyDetails details;
    AccountsServices.ShowABNLookup(number, details);
    if (details.Ac_Name.isEmpty())
        return;
    if (!p.IsEditing())
        p.Edit();
    p.FieldByName(QStringLiteral("AC_NAME")).SetAsString(details.Ac_Name);
    p.FieldByName(QStringLiteral("STATE")).SetAsString(details.State);
    p.FieldByName(QStringLiteral("POSTAL_CODE")).SetAsString(details.Postal_Code);
}

// Joins the address for a map search, leaving out blank parts and a first line that is a post
// office box, which has no place on a map. "P.O. Box 12", "5 Hill Road", "", "Perth", "WA",
// "Australia" gives "5 Hill Road, Perth, WA, Australia". The result is empty when nothing remains.
QString TPartyMasterForm::MapAddress(const QString &address1, const QString &address2,
                                     const QString &address3, const QString &city, const QString &state,
                                     const QString &country) {
    QStringList parts;
    const QString up = address1.toUpper();
    const bool box = up.contains(QLatin1String("P.O.BOX")) || up.contains(QLatin1String("P.O. BOX")) ||
                     up.contains(QLatin1String("PO BOX")) || up.contains(QLatin1String("POBOX"));
    if (!box)
        parts << address1;
    parts << address2 << address3 << city << state << country;
    parts.removeIf([](const QString &s) { return s.trimmed().isEmpty(); });
    return parts.join(QStringLiteral(", ")).trimmed();
}

void TPartyMasterForm::btnLocationMapClick() {
    DataSet &p = Parties();
    const QString address =
        MapAddress(fieldText(p, "ADDRESS1"), fieldText(p, "ADDRESS2"), fieldText(p, "ADDRESS3"),
                   fieldText(p, "CITY"), fieldText(p, "STATE"), fieldText(p, "COUNTRY"));
    // Without a usable address the click does nothing. The button is passed along with the name
    // and address to the callback.
    if (!address.isEmpty() && AccountsServices.ShowGoogleMap)
        AccountsServices.ShowGoogleMap(fieldText(p, "AC_NAME"), address, btnLocationMap);
}

void TPartyMasterForm::btnDocumentsClick() {
    if (AccountsServices.ShowPartyDocuments && hasRow(Parties()))
        AccountsServices.ShowPartyDocuments(fieldText(Parties(), "AC_CODE"));
}

void TPartyMasterForm::btnPrintClick() {
    PreviewGrid(cxGrid, windowTitle() + QStringLiteral(" Preview"), windowTitle(), false, true);
}

// Copies the list as it appears, with the visible columns in their present order, into MemTable
// and calls the export. MemTable belongs to dmAccounts and ImportClick uses it too, so its old
// fields are removed first.
void TPartyMasterForm::ExportClick() {
    if (!AccountsServices.ShowExcelExport)
        return;
    DataSet &p = Parties();
    DataSet &mem = dmAccounts->MemTable;
    mem.Close();
    mem.ClearFields();
    const QStringList fields = cxGrid->visibleFieldsInOrder();
    for (const QString &f : fields) {
        FieldDef d;
        d.name = f;
        // Every column is text because the displayed cell is exported and not the field's value.
        // The 100 characters here and the left(100) below must stay equal, so that no text is
        // longer than its field.
        d.type = FieldType::String;
        d.size = 100;
        mem.FieldDefs() << d;
    }
    mem.CreateDataSet();
    // Grid rows are counted from 1, and the dataset's record count sets the end.
    for (int row = 1; row <= p.RecordCount(); ++row) {
        mem.Append();
        for (const QString &f : fields) mem.FieldByName(f).SetAsString(cxGrid->cellText(row, f).left(100));
        mem.Post();
    }
    AccountsServices.ShowExcelExport(QStringLiteral("Export ") + windowTitle());
}

// Updates parties from the rows the import callback has left in MemTable. It needs an AC_CODE
// column and changes parties of the loaded group; a row with another code is skipped, so no party
// is added. The rows are posted to the dataset, and nothing here writes them to the database.
void TPartyMasterForm::ImportClick() {
    if (!AccountsServices.ImportFromExcel || !AccountsServices.ImportFromExcel())
        return;
    DataSet &mem = dmAccounts->MemTable;
    DataSet &p = Parties();
    if (!mem.Active() || mem.IsEmpty() || !mem.FindField(QStringLiteral("AC_CODE")))
        return;
    const QStringList fields = cxGrid->visibleFieldsInOrder();
    for (mem.First(); !mem.Eof(); mem.Next()) {
        if (!p.Locate(QStringLiteral("AC_CODE"),
                      mem.FieldByName(QStringLiteral("AC_CODE")).AsString().trimmed()))
            continue;
        p.Edit();
        for (const QString &f : fields) {
            // Code and name identify the account and are not changed by an import. Columns missing
            // from the imported sheet are passed over, so a sheet with AC_CODE and MOBILE alone
            // changes just the mobile numbers.
            if (f == QLatin1String("AC_CODE") || f == QLatin1String("AC_NAME") || !mem.FindField(f))
                continue;
            p.FieldByName(f).SetAsString(mem.FieldByName(f).AsString());
        }
        p.Post();
    }
    dsEntryStateChange();
}

// ---- customers and suppliers -----------------------------------------------------------------------------

TCustomerForm::TCustomerForm(QWidget *parent) : TPartyMasterForm(parent) {
    // Read by FormShow, which turns "D" into the customer type, so it has to be set before the
    // form is first shown.
    setHint(this, QStringLiteral("D"));
    // Added after the base constructor has built its fields, so it stands below the detail tabs.
    // Its list is opened by FormShow.
    lcbSalesman =
        AddLookup("lcbSalesman", QStringLiteral("Salesman"), "SALESMAN_CODE", &dmAccounts->cdsSalesmanL,
                  QStringLiteral("SALESMAN_CODE"), QStringLiteral("SALESMAN_NAME;SALESMAN_CODE"));
    lcbSalesman->setClearOnDelete(true);
}

// Refreshes the customer list used for choosing customers elsewhere. If it is not open it is left
// closed, as it will read the new data when it is opened.
void TCustomerForm::AfterSave() {
    if (dmAccounts->cdsCustomerL.Active())
        dmAccounts->CustomerL.Reopen();
}

TSupplierForm::TSupplierForm(QWidget *parent) : TPartyMasterForm(parent) {
    // Any hint other than "D" leads FormShow to the supplier type.
    setHint(this, QStringLiteral("C"));
}
