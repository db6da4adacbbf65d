/*
 * Builds the inventory's small master screens, each joining one editable data chain to a few bound
 * editors and a list. A derived constructor adds its editors, names the fields that may not be
 * blank and sets the editor to focus; FormCreate then opens the data. Saving is shared: the
 * editors are committed, the row is checked, posted and sent through the inventory data module,
 * and AfterSave re-reads the list and its lookup so both show what was stored. Forms whose layout
 * depends on the row redraw it when the data changes and when the user clicks the deciding option.
 */
#include "inventory/core/ui/I_SmallMasters.h"

#include "accounts/core/AcDataMdl.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiTags.h"
#include "shell/core/DataChain.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

// ---- the shared frame -----------------------------------------------------------------------------------

TI_MasterListForm::TI_MasterListForm(DataChain &list, DataChain *lookup, const QString &caption,
                                     QWidget *parent)
    : TCodeListForm(parent), List(list), Lookup(lookup) {
    setWindowTitle(caption);
    // Attached in the shared constructor, so a derived constructor can already bind its editors
    // and its OnDataChange handler to dsEntry.
    dsEntry.SetDataSet(&list.cds);
}

void TI_MasterListForm::FormCreate() {
    BindAndReopen(List.cds);
    TCodeListForm::FormCreate();
}

// The order of registration matters: saving stops at the first blank field, so a location with
// neither code nor name reports "Code cannot be empty." first.
void TI_MasterListForm::Require(const char *field, const QString &message) {
    required_ << std::make_pair(field, message);
}

// Focus moves only after the base has handled the new row. FirstEditor is set by the derived
// constructor, and a form that leaves it null simply keeps the focus where it is.
void TI_MasterListForm::btnNewClick() {
    TCodeListForm::btnNewClick();
    if (FirstEditor)
        FirstEditor->setFocus();
}

// Saves in two stages: the row is first checked and posted to the dataset, then the dataset is
// handed to SaveMasters. An exception at any stage ends the save there, so AfterSave runs only
// after a successful result.
void TI_MasterListForm::btnSaveClick() {
    CommitEditors();
    DataSet &ds = List.cds;
    // Must follow CommitEditors, so the checks read what the user has just typed. A dataset that
    // is not being edited skips the checks but still goes on to SaveMasters.
    if (ds.IsEditing()) {
        for (const auto &[field, message] : required_)
            if (TrimmedField(ds, field).isEmpty())
                throw EMvException(message);
        // The form's own rules run after the blank-field checks and before posting; a throw here
        // leaves the row unposted.
        CheckRow();
    }
    // Calls the TBaseMasterForm version by name, so a TCodeListForm version would not run.
    TBaseMasterForm::btnSaveClick();  // the row's posting rules
    const TIvSaveResult r = I_DataModule->Shared().SaveMasters({&ds});
    // Done before the result is examined, so the form's state is brought up to date even when the
    // throw below ends the save. A message that already starts with "Error: " is passed on
    // unchanged; any other gets the prefix once.
    dsEntryStateChange();
    if (!r.saved())
        throw EMvException(r.message.startsWith(QLatin1String("Error: "))
                               ? r.message
                               : QStringLiteral("Error: ") + r.message);
    AfterSave();
    // Needed a second time because AfterSave has re-read the data since the first call.
    dsEntryStateChange();
}

// The default step after a save: the list is refreshed, and the lookup chain is reopened so that
// it includes the saved row. Lookup may be null for a form that has none.
void TI_MasterListForm::AfterSave() {
    List.cds.Refresh();
    if (Lookup)
        ReopenDataSet(Lookup->cds);
}

// ---- locations ------------------------------------------------------------------------------------------

TI_LocationForm::TI_LocationForm(QWidget *parent)
    : TI_MasterListForm(I_DataModule->Location, &I_LkpDataModule->LocL, QStringLiteral("Location"), parent) {
    setObjectName(QStringLiteral("I_LocationForm"));
    edtCode = AddText("edtCode", QStringLiteral("Code"), "LOCCODE", true);
    edtDesc = AddText("edtDesc", QStringLiteral("Location"), "LOCDESC");
    chkActive = AddCheck("chkActive", QStringLiteral("Active"), "ISACTIVE", 1, 0);
    FirstEditor = edtCode;
    Require("LOCCODE", QStringLiteral("Code cannot be empty."));
    Require("LOCDESC", QStringLiteral("Location cannot be empty."));
    ListColumns(cxGrid, {{"LOCCODE", "Code"}, {"LOCDESC", "Location"}});
}

// Replaces the default refresh with a full reopen that returns to the saved row. The key is read
// first because the current row cannot be relied on after reopening; it is kept in the shared
// LocKey, which Locate then uses. Lookup needs no null test, as the constructor always passes one.
void TI_LocationForm::AfterSave() {
    DataSet &ds = List.cds;
    I_DataModule->Shared().LocKey = ds.FieldByName(QStringLiteral("LOCKEY")).AsInteger();
    ReopenDataSet(ds);
    ds.Locate(QStringLiteral("LOCKEY"), I_DataModule->Shared().LocKey);
    ReopenDataSet(Lookup->cds);
}

// ---- bins -----------------------------------------------------------------------------------------------

TI_BinForm::TI_BinForm(QWidget *parent)
    : TI_MasterListForm(I_DataModule->Bin, &I_LkpDataModule->BinL, QStringLiteral("Bin"), parent) {
    // Saving and refreshing are entirely those of the shared frame; only the editors, the two
    // required fields and the columns are the form's own.
    setObjectName(QStringLiteral("I_BinForm"));
    edtCode = AddText("edtCode", QStringLiteral("Code"), "BINCODE", true);
    edtDesc = AddText("edtDesc", QStringLiteral("Bin Description"), "BINDESC", true);
    FirstEditor = edtCode;
    Require("BINCODE", QStringLiteral("Code cannot be empty."));
    Require("BINDESC", QStringLiteral("Bin Description cannot be empty."));
    ListColumns(cxGrid, {{"BINCODE", "Code"}, {"BINDESC", "Bin Description"}});
}

// ---- units ----------------------------------------------------------------------------------------------

TI_UnitForm::TI_UnitForm(QWidget *parent)
    : TI_MasterListForm(I_DataModule->Unit, &I_LkpDataModule->UnitL, QStringLiteral("Unit"), parent) {
    setObjectName(QStringLiteral("I_UnitForm"));
    // One <unit> = <factor> <lower unit>
    auto *sentence = new QWidget(EditPanel);
    auto *row = new QHBoxLayout(sentence);
    row->setContentsMargins(0, 0, 0, 0);
    lblOne = new QLabel(QStringLiteral("One"), sentence);
    edtDesc = new DBTextEdit(sentence);
    edtDesc->setObjectName(QStringLiteral("edtDesc"));
    lblEquals = new QLabel(QStringLiteral("="), sentence);
    edtFactor = new DBCalcEdit(sentence);
    edtFactor->setObjectName(QStringLiteral("edtFactor"));
    lcbLowerUnit = new DBLookupCombo(sentence);
    lcbLowerUnit->setObjectName(QStringLiteral("lcbLowerUnit"));
    // These three editors sit side by side in one row widget, so they are bound here by hand. "One
    // Box = 12 Piece" puts Box in UNITDESC, 12 in LMFACTOR and the UNITKEY of Piece in LUNITKEY.
    for (auto [e, field] : {std::pair<DataEditor *, const char *>{edtDesc, "UNITDESC"},
                            {edtFactor, "LMFACTOR"},
                            {lcbLowerUnit, "LUNITKEY"}}) {
        e->setDataSource(&dsEntry);
        e->setDataField(QLatin1String(field));
    }
    row->addWidget(lblOne);
    row->addWidget(edtDesc, 2);
    row->addWidget(lblEquals);
    row->addWidget(edtFactor, 1);
    row->addWidget(lcbLowerUnit, 2);
    EditLayout->addRow(sentence);
    chkPrimary = AddCheck("chkPrimary", QStringLiteral("Primary Packing Unit"), "ISLUNIT", 1, 0);
    // Qt emits clicked for user action but not for setChecked, so merely showing another row's
    // value does not run the handler.
    connect(chkPrimary, &QCheckBox::clicked, this, [this] { RunHandler([this] { chkPrimaryClick(); }); });
    FirstEditor = edtDesc;
    Require("UNITDESC", QStringLiteral("Unit cannot be empty."));
    ListColumns(cxGrid, {{"UNITDESC", "Description"}, {"LMFACTOR", "Factor"}});
    // Moving to another row can change the kind of unit, so the visible half of the sentence is
    // worked out again on each data change.
    dsEntry.OnDataChange = [this](DataSource &, Field *) { ShowUnitKind(); };
}

// The list of lower units is opened and attached before the shared FormCreate opens the units
// themselves, so the combo has its list when the first row is shown. The closing ShowUnitKind sets
// the layout for that row.
void TI_UnitForm::FormCreate() {
    DataSet &all = I_LkpDataModule->cdsUnitL;
    ReopenDataSet(all);
    lcbLowerUnit->setListSource(&all, QStringLiteral("UNITKEY"), QStringLiteral("UNITDESC"));
    TI_MasterListForm::FormCreate();
    ShowUnitKind();
}

void TI_UnitForm::FormClose() {
    TI_MasterListForm::FormClose();
}

void TI_UnitForm::chkPrimaryClick() {
    try {
        // Written to the field at once, because ShowUnitKind decides from ISLUNIT in the row and
        // not from the box.
        chkPrimary->commit();
    } catch (...) {
        // When the commit fails, the box is reloaded from the field, and the layout and form state
        // follow it, before the exception goes on to the caller.
        chkPrimary->reload();
        ShowUnitKind();
        dsEntryStateChange();
        throw;
    }
    ShowUnitKind();
}

// A primary unit shows only "One" and its name; the equals sign, factor and lower unit appear for
// other units. With ISLUNIT 1 they are hidden, with 0 they are shown. A closed or empty dataset
// counts as primary, which also avoids reading a field when there is no row.
void TI_UnitForm::ShowUnitKind() {
    DataSet &ds = List.cds;
    const bool lower =
        !ds.Active() || ds.IsEmpty() ? true : ds.FieldByName(QStringLiteral("ISLUNIT")).AsInteger() == 1;
    for (QWidget *w : std::initializer_list<QWidget *>{lblEquals, edtFactor, lcbLowerUnit})
        w->setVisible(!lower);
}

// ---- manufacturers --------------------------------------------------------------------------------------

TI_ManufForm::TI_ManufForm(QWidget *parent)
    : TI_MasterListForm(I_DataModule->Manuf, &I_LkpDataModule->ManufL, QStringLiteral("Manufacturer"),
                        parent) {
    setObjectName(QStringLiteral("I_ManufForm"));
    edtCode = AddText("edtCode", QStringLiteral("Code"), "MANUFCODE", true);
    edtDesc = AddText("edtDesc", QStringLiteral("Description"), "MANUFDESC");
    // The code gets the focus on a new row and is also the first field checked on saving.
    FirstEditor = edtCode;
    Require("MANUFCODE", QStringLiteral("Code cannot be empty."));
    Require("MANUFDESC", QStringLiteral("Description cannot be empty."));
    ListColumns(cxGrid, {{"MANUFCODE", "Code"}, {"MANUFDESC", "Description"}});
}

// ---- charges --------------------------------------------------------------------------------------------

TI_ChargesForm::TI_ChargesForm(QWidget *parent)
    : TI_MasterListForm(I_DataModule->Charges, &I_LkpDataModule->ChargesL, QStringLiteral("Charges"),
                        parent) {
    setObjectName(QStringLiteral("I_ChargesForm"));
    edtDesc = AddText("edtDesc", QStringLiteral("Description"), "CHARGEDESC");
    rgApplicable = new DBRadioGroup(QStringLiteral("Applicable for"), EditPanel);
    rgApplicable->setObjectName(QStringLiteral("rgApplicable"));
    // The second argument is the letter kept in SORP. ShowAccounts and CheckRow compare against
    // these same letters, so a change here must be made there too.
    rgApplicable->addItem(QStringLiteral("Sales"), QStringLiteral("S"));
    rgApplicable->addItem(QStringLiteral("Purchase"), QStringLiteral("P"));
    rgApplicable->addItem(QStringLiteral("Both"), QStringLiteral("B"));
    rgApplicable->setDataSource(&dsEntry);
    rgApplicable->setDataField(QStringLiteral("SORP"));
    EditLayout->addRow(rgApplicable);
    QFormLayout *sales = nullptr, *purchase = nullptr;
    // AddGroup hands back the group's own layout through its last argument, and the account lookup
    // is then placed in it. Hiding the group therefore hides its account as well. Both lookups
    // choose from the same account list.
    grpSales = AddGroup("grpSales", QStringLiteral("Sales A/c"), sales);
    lcbSalesAc = AddLookup("lcbSalesAc", QStringLiteral("Account"), "SAC_CODE", &dmAccounts->cdsAcmasterL,
                           QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME;AC_CODE"), sales);
    grpPurchase = AddGroup("grpPurchase", QStringLiteral("Purchase A/c"), purchase);
    lcbPurchaseAc =
        AddLookup("lcbPurchaseAc", QStringLiteral("Account"), "PAC_CODE", &dmAccounts->cdsAcmasterL,
                  QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME;AC_CODE"), purchase);
    lcbTax = AddLookup("lcbTax", QStringLiteral("Tax"), "TAX_CODE", &dmAccounts->cdsTaxL,
                       QStringLiteral("TAX_CODE"), QStringLiteral("TAX_CODE;TAX_NAME"));
    // The label is kept because hiding a field in a QFormLayout does not hide its label;
    // FormCreate has to switch both.
    lblTax = qobject_cast<QLabel *>(EditLayout->labelForField(lcbTax));
    FirstEditor = edtDesc;
    Require("CHARGEDESC", QStringLiteral("Description cannot be empty."));
    ListColumns(cxGrid, {{"CHARGEDESC", "Description"}, {"SORP", "Applicable for"}});
    dsEntry.OnDataChange = [this](DataSource &, Field *) { ShowAccounts(); };
    // Must come after the addItem calls, since only buttons that already exist are connected. The
    // click commits SORP first, so ShowAccounts reads the new choice.
    for (QAbstractButton *b : rgApplicable->findChildren<QAbstractButton *>())
        connect(b, &QAbstractButton::clicked, this, [this] {
            RunHandler([this] {
                rgApplicable->commit();
                ShowAccounts();
            });
        });
}

// The account lists are reopened and reloaded before the charges are opened, so the lookups can
// show names for the first row. The tax list is read only when tax is enabled; otherwise the tax
// lookup and its label are hidden.
void TI_ChargesForm::FormCreate() {
    ReopenDataSet(dmAccounts->cdsAcmasterL);
    lcbSalesAc->reloadList();
    lcbPurchaseAc->reloadList();
    if (IsTaxEnabled) {
        ReopenDataSet(dmAccounts->cdsTaxL);
        lcbTax->reloadList();
    }
    lcbTax->setVisible(IsTaxEnabled);
    if (lblTax)
        lblTax->setVisible(IsTaxEnabled);
    TI_MasterListForm::FormCreate();
    ShowAccounts();
}

void TI_ChargesForm::ShowAccounts() {
    DataSet &ds = List.cds;
    // No row counts as "B", so both groups show. "S" hides the purchase group and "P" the sales
    // group; any other value, blank included, shows both.
    const QString kind = ds.Active() && !ds.IsEmpty() ? TrimmedField(ds, "SORP") : QStringLiteral("B");
    grpSales->setVisible(kind != QLatin1String("P"));
    grpPurchase->setVisible(kind != QLatin1String("S"));
}

// Demands an account for each side that ShowAccounts displays, using the same comparisons. A
// charge with SORP "S" needs SAC_CODE but passes with PAC_CODE blank; "B" or a blank SORP needs
// both, and the sales account is reported first.
void TI_ChargesForm::CheckRow() {
    DataSet &ds = List.cds;
    const QString kind = TrimmedField(ds, "SORP");
    if (kind != QLatin1String("P") && TrimmedField(ds, "SAC_CODE").isEmpty())
        throw EMvException(QStringLiteral("Sales A/c cannot be empty."));
    if (kind != QLatin1String("S") && TrimmedField(ds, "PAC_CODE").isEmpty())
        throw EMvException(QStringLiteral("Purchase A/c cannot be empty."));
}

// ---- labour charges -------------------------------------------------------------------------------------

TI_LabRateForm::TI_LabRateForm(QWidget *parent)
    : TI_MasterListForm(I_DataModule->LabRate, &I_LkpDataModule->LabRateL, QStringLiteral("Labour Charges"),
                        parent) {
    setObjectName(QStringLiteral("I_LabRateForm"));
    edtCode = AddText("edtCode", QStringLiteral("Code"), "LCATCODE", true);
    edtDesc = AddText("edtDesc", QStringLiteral("Description"), "LCATDESC", true);
    // The rate is not among the required fields, so a row with a code and description passes the
    // form's checks without one.
    edtRate = AddNumber("edtRate", QStringLiteral("Hourly Rate"), "LHRRATE");
    FirstEditor = edtCode;
    Require("LCATCODE", QStringLiteral("Code cannot be empty."));
    Require("LCATDESC", QStringLiteral("Description cannot be empty."));
    // One row at a time, moved through with the navigator: no list.
    cxGrid->hide();
}

// ---- price types ----------------------------------------------------------------------------------------

TI_PriceTypeForm::TI_PriceTypeForm(QWidget *parent)
    : TI_MasterListForm(I_DataModule->PriceType, &I_LkpDataModule->PriceTypeL, QStringLiteral("Price Type"),
                        parent) {
    // The description is the only field here, so it serves as focus target, required field and
    // sole list column.
    setObjectName(QStringLiteral("I_PriceTypeForm"));
    edtDesc = AddText("edtDesc", QStringLiteral("Description"), "PTYPEDESC");
    FirstEditor = edtDesc;
    Require("PTYPEDESC", QStringLiteral("Description cannot be empty."));
    ListColumns(cxGrid, {{"PTYPEDESC", "Description"}});
}
