/*
 * Shows the point-of-sale pay types in a code list and edits them. Each show reopens the account
 * lookup and binds the form to the inventory data module's pay type set, which closing the form
 * closes again. A save checks that both fields are filled before the row is posted.
 */
#include "I_PayTypePOS.h"

#include "accounts/core/AcDataMdl.h"
#include "inventory/core/I_InvDataModule.h"
#include "platform/ui/DataGrid.h"
#include "shell/core/Errors.h"

TI_PayTypePOSForm::TI_PayTypePOSForm(QWidget *parent) : TCodeListForm(parent) {
    setWindowTitle(QStringLiteral("Payment Type"));
    edtDescription = AddText("edtDescription", QStringLiteral("Description "), "PAYDESC");
    lcbAccount = AddLookup("lcbAccount", QStringLiteral("Debit A/c"), "AC_CODE", &dmAccounts->cdsAcmasterL,
                           QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME;AC_CODE"));
    lcbAccount->setMaxVisibleItems(15);
}

void TI_PayTypePOSForm::FormShow() {
    TCodeListForm::FormShow();
    DataSet &accounts = dmAccounts->cdsAcmasterL;
    // An already open account list is closed first, so that the open fetches it again before the
    // combo reloads from it.
    if (accounts.Active())
        accounts.Close();
    accounts.Open();
    lcbAccount->reloadList();
    BindAndReopen(I_DataModule->cdsPayType);
    // Each show adds the columns anew, so without this clear a second show would double them.
    cxGrid->clearColumns();
    for (const auto &[field, caption] :
         {std::pair{"PAYDESC", "Payment Type"}, std::pair{"AC_CODE", "Debit A/c"}})
        cxGrid->addColumn(QLatin1String(field), QLatin1String(caption)).readOnly = true;
    cxGrid->columnsChanged();
}

void TI_PayTypePOSForm::FormClose() {
    TCodeListForm::FormClose();
    I_DataModule->cdsPayType.Close();
}

void TI_PayTypePOSForm::btnNewClick() {
    TCodeListForm::btnNewClick();
    edtDescription->setFocus();
}

void TI_PayTypePOSForm::btnSaveClick() {
    // Comes before the checks, which read the dataset's fields and not the editors.
    CommitEditors();
    DataSet &ds = I_DataModule->cdsPayType;
    if (ds.FieldByName(QStringLiteral("PAYDESC")).AsString().trimmed().isEmpty())
        throw EMvException(QStringLiteral("Description cannot be empty."));
    if (ds.FieldByName(QStringLiteral("AC_CODE")).AsString().trimmed().isEmpty())
        throw EMvException(QStringLiteral("Debit A/c cannot be empty."));
    PostAndApply(-1);
    ds.Refresh();
}
