// The inventory settings screen's rules: the one settings row edited and written, the point-of-sale
// buttons kept with it.
#include "I_InvDataModule.h"
#include "I_InvLkpDataModule.h"
#include "IvPosDocs.h"
#include "IvRules.h"

#include "accounts/core/AcDataMdl.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"

using namespace ivrules;

namespace {

bool editing(const DataSet &ds) {
    return ds.Active() && (ds.State() == DataSetState::Edit || ds.State() == DataSetState::Insert);
}

// The documents of the inventory: the codes that have a name in it.
const QString kInventoryCodes = QStringLiteral("TRAN_NAME_IV <> ''");

void dropEdits(DataSet &ds) {
    if (editing(ds))
        ds.Cancel();
    if (ds.Active())
        ds.CancelUpdates();
}

}  // namespace

void TI_DataModule::OpenSetup(bool posButtons) {
    if (editing(cdsInvSettings))
        cdsInvSettings.Cancel();
    cdsInvSettings.CancelUpdates();
    InvSettings.Reopen();
    DataSet &control = dmAccounts->cdsTranCtrl;
    dropEdits(control);
    control.SetFiltered(false);
    dmAccounts->TranCtrl.Reopen();
    control.SetFilter(kInventoryCodes);
    control.SetFiltered(true);
    control.First();
    DataSet &counters = dmAccounts->cdsTranNo;
    dropEdits(counters);
    ReopenDataSet(dmAccounts->cdsTranCtrlL);  // the counters' names
    counters.SetParam(QStringLiteral("FIN_YR_CODE"), dmAccounts->AC_ActiveFinYrCode());
    dmAccounts->TranNo.Reopen();
    if (posButtons) {
        PosDocs().cdsPosButtons.CancelUpdates();
        PosDocs().PosButtons.Reopen();
    }
}

void TI_DataModule::EditSetup() {
    CheckEditAccess();
    DataSet &s = shared_.Settings();
    if (!s.IsEmpty() && !editing(s))
        s.Edit();
}

bool TI_DataModule::SetupEditing() {
    return editing(cdsInvSettings);
}

void TI_DataModule::SaveSetup(bool posButtons) {
    CheckEditAccess();
    DataSet &buttons = PosDocs().cdsPosButtons;
    if (posButtons && buttons.Active()) {
        if (editing(buttons))
            buttons.Post();
        if (buttons.ChangeCount() > 0)
            ApplyOrRaise(buttons, 0, QStringLiteral("The buttons were not saved: "));
    }
    if (editing(dmAccounts->cdsTranCtrl))
        dmAccounts->cdsTranCtrl.Post();  // written by its own rule, with the menu entries of its code
    DataSet &counters = dmAccounts->cdsTranNo;
    if (editing(counters))
        counters.Post();
    if (counters.Active() && counters.ChangeCount() > 0) {
        if (counters.ApplyUpdates(0) > 0)
            throw InitError(QStringLiteral("The voucher numbers were not saved."));
        counters.Refresh();
    }
    DataSet &s = shared_.Settings();
    if (editing(s))
        s.Post();
    if (s.ChangeCount() > 0) {
        // A refused row is not a saved setting: the change stays pending and the user is told why.
        ApplyOrRaise(s, -1, QStringLiteral("The settings were not saved: "));
    }
    s.Refresh();
    ReopenDataSet(shared_.lookups().cdsInvSettingsL);
}

void TI_DataModule::UndoSetup() {
    if (editing(cdsInvSettings))
        cdsInvSettings.Cancel();
    dropEdits(dmAccounts->cdsTranCtrl);
    dropEdits(dmAccounts->cdsTranNo);
}
