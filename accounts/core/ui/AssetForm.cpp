/*
 * Edits fixed assets one record at a time beside a grid of them, and works out the depreciable
 * value on screen. The editors are bound through dsEntry to the asset dataset inside Data, which
 * also does the saving and the code numbering. FormCreate opens the data before the lookups and
 * grid are filled from it, FormShow sets the money formats, and FormClose closes the data again.
 * Typing in the cost or salvage box and changes reported by dsEntry both lead to showDepreciable,
 * which stores nothing.
 */
#include "accounts/core/ui/AssetForm.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/AccountsServices.h"
#include "platform/data/Field.h"
#include "platform/ui/DataGrid.h"
#include "shell/core/NumberFormats.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

Field &field(DataSet &ds, const char *name) {
    return ds.FieldByName(QLatin1String(name));
}

}  // namespace

TAssetForm::TAssetForm(QWidget *parent) : TCodeListForm(parent) {
    setObjectName(QStringLiteral("AssetForm"));
    setWindowTitle(QStringLiteral("Asset"));
    dsEntry.SetDataSet(&Data.cdsAsset);
    cxDBDateEdit1 = new DBDateEdit(EditPanel);
    cxDBDateEdit1->setObjectName(QStringLiteral("cxDBDateEdit1"));
    cxDBDateEdit1->setDataSource(&dsEntry);
    cxDBDateEdit1->setDataField(QStringLiteral("PCH_DATE"));
    EditLayout->addRow(QStringLiteral("Purchase Date"), cxDBDateEdit1);
    cxDBTextEdit1 = AddText("cxDBTextEdit1", QStringLiteral("Asset Code"), "ASSET_CODE", true);
    cxDBTextEdit2 = AddText("cxDBTextEdit2", QStringLiteral("Description"), "DESCRIPTION");
    lcbAssetAc = AddLookup("lcbAssetAc", QStringLiteral("Asset A/c"), "AC_CODE", &Data.cdsAssetAccounts,
                           QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME;AC_CODE"));
    lcbReserveAc =
        AddLookup("lcbReserveAc", QStringLiteral("Depr. Res. A/c"), "RES_AC_CODE", &dmAccounts->cdsAcmasterL,
                  QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME;AC_CODE"));
    edtCost = AddNumber("edtCost", QStringLiteral("Cost"), "COST");
    edtPercent = AddNumber("edtPercent", QStringLiteral("Depreciation %"), "DEPR_PERC");
    edtSalvage = AddNumber("edtSalvage", QStringLiteral("Salvage Value"), "SALVAGE_VALUE");
    // A plain line edit with no field behind it: ChangeEditorStatus passes over it, so it stays
    // read-only during an entry too.
    edtDepreciable = new QLineEdit(EditPanel);
    edtDepreciable->setObjectName(QStringLiteral("edtDepreciable"));
    edtDepreciable->setReadOnly(true);
    edtDepreciable->setAlignment(Qt::AlignRight);
    EditLayout->addRow(QStringLiteral("Depreciable Value"), edtDepreciable);
    cxDBTextEdit7 = AddText("cxDBTextEdit7", QStringLiteral("Remarks"), "REMARKS");
    chkWriteOff = AddCheck("chkWriteOff", QStringLiteral("Write off / Inactive"), "WRITEOFF",
                           QStringLiteral("Y"), QStringLiteral("N"));
    btnDocuments = new QPushButton(QStringLiteral("Documents"), EditPanel);
    btnDocuments->setObjectName(QStringLiteral("btnDocuments"));
    EditLayout->addRow(QString(), btnDocuments);
    // Decided once, here: the hook must be set before the form is built, or the button stays
    // hidden.
    btnDocuments->setVisible(bool(AccountsServices.ShowPartyDocuments));
    btnFind->hide();
    bindClick(btnDocuments, [this] { btnDocumentsClick(); });
    OnFocusOut(cxDBTextEdit1, [this] { RunHandler([this] { cxDBTextEdit1Exit(); }); });
    // Leaving Remarks during an entry sends the keyboard to Save, past the write-off box and the
    // Documents button laid out below it.
    OnFocusOut(cxDBTextEdit7, [this] {
        if (btnSave->isEnabled())
            btnSave->setFocus();
    });
    // textEdited reports typing only, not text set by code; a change of record arrives through
    // OnDataChange below.
    for (DBCalcEdit *e : {edtCost, edtSalvage})
        connect(e, &QLineEdit::textEdited, this, [this] { showDepreciable(); });
    dsEntry.OnDataChange = [this](DataSource &, Field *) { showDepreciable(); };
}

TAssetForm::~TAssetForm() {
    // Data is a member and goes before the inherited dsEntry, so the handler is unhooked first;
    // otherwise a late change could call showDepreciable on a dataset already destroyed.
    dsEntry.OnDataChange = nullptr;
}

void TAssetForm::showDepreciable() {
    DataSet &ds = Data.cdsAsset;
    // An empty list still gets a figure while its first asset is being entered, hence the editing
    // test.
    if (!ds.Active() || (ds.IsEmpty() && !ds.IsEditing())) {
        edtDepreciable->clear();
        return;
    }
    // The box being typed in is read from its text, the other from its field, so the figure
    // follows each keystroke. Empty text counts as 0.
    const double cost =
        edtCost->hasFocus() ? edtCost->text().toDouble() : field(ds, "COST").AsCurrency().toDouble();
    const double salvage = edtSalvage->hasFocus() ? edtSalvage->text().toDouble()
                                                  : field(ds, "SALVAGE_VALUE").AsCurrency().toDouble();
    const int decimals = dmAccounts->AC_BaseCurrencyDecimals();
    // With two decimals, cost 5000 and salvage 500 show 4500.00; a salvage above the cost shows as
    // a negative figure.
    edtDepreciable->setText(QLocale::c().toString(cost - salvage, 'f', decimals));
}

void TAssetForm::FormCreate() {
    // This account list belongs to dmAccounts, not to the form: it is opened only if nobody has
    // done so, and FormClose leaves it open.
    if (!dmAccounts->cdsAcmasterL.Active())
        dmAccounts->cdsAcmasterL.Open();
    Data.Open();
    // The combos were built before their datasets were opened here, so their lists are read again.
    lcbAssetAc->reloadList();
    lcbReserveAc->reloadList();
    cxGrid->clearColumns();
    for (auto [f, caption] : {std::pair{"ASSET_CODE", "Code"}, std::pair{"DESCRIPTION", "Description"},
                              std::pair{"AC_CODE", "Asset A/c"}, std::pair{"PCH_DATE", "Purchase Date"}}) {
        GridColumn &c = cxGrid->addColumn(QLatin1String(f), QLatin1String(caption));
        c.readOnly = true;
        // The grid shows the account's name in place of its code; the column is read-only, so the
        // lookup serves display alone.
        if (QLatin1String(f) == QLatin1String("AC_CODE")) {
            c.editor = ColumnEditor::Lookup;
            c.lookupList = &Data.cdsAssetAccounts;
            c.lookupKeyField = QStringLiteral("AC_CODE");
            c.lookupListFields = QStringLiteral("AC_NAME");
        }
    }
    cxGrid->columnsChanged();
    cxGrid->setFindPanelVisible(true);
    TCodeListForm::FormCreate();
}

void TAssetForm::FormShow() {
    TCodeListForm::FormShow();
    const QString format = GetAmountDisplayFormat(dmAccounts->AC_BaseCurrencyDecimals());
    // A field the dataset lacks is skipped.
    for (const char *name : {"COST", "SALVAGE_VALUE", "OP_BOOKVALUE"})
        if (Field *f = Data.cdsAsset.FindField(QLatin1String(name)))
            f->SetDisplayFormat(format);
    showDepreciable();
}

void TAssetForm::FormClose() {
    TCodeListForm::FormClose();
    Data.Close();
}

void TAssetForm::btnNewClick() {
    TCodeListForm::btnNewClick();
    cxDBTextEdit1->setFocus();
}

void TAssetForm::btnSaveClick() {
    // Text still in an editor has to reach the record before Save. If Save throws, the button
    // states are not refreshed.
    CommitEditors();
    Data.Save();
    dsEntryStateChange();
}

void TAssetForm::btnDocumentsClick() {
    DataSet &ds = Data.cdsAsset;
    // The key passed is the asset's account code, not its asset code, so assets on one account
    // open the same attachments.
    if (AccountsServices.ShowPartyDocuments && ds.Active() && !ds.IsEmpty())
        AccountsServices.ShowPartyDocuments(field(ds, "AC_CODE").AsString());
}

void TAssetForm::cxDBTextEdit1Exit() {
    // Merely passing through the code box while browsing must not draw a series number.
    DataSet &ds = Data.cdsAsset;
    if (!ds.IsEditing())
        return;
    // The typed text must be in the field before it is read back on the next line.
    cxDBTextEdit1->commit();
    const QString typed = field(ds, "ASSET_CODE").AsString();
    const QString code = Data.CodeWithSeries(typed);
    if (code != typed)
        field(ds, "ASSET_CODE").SetAsString(code);
}
