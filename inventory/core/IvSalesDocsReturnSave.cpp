// The save of the sales return on the shared save and cancel of the inventory documents: its checks before
// anything is written and its options as hooks, and its cancellation (a save of the header with status "C").
#include "I_InvLkpDataModule.h"
#include "IvRules.h"
#include "IvSalesDocs.h"
#include "IvShared.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/DataHelpers.h"

using namespace ivrules;

// ---- the hooks of these families on the shared save and cancel ---------------------------------------

void TIvSalesDocs::InitSalesDocSaves() {
    famSalRet.saveHooks.check = [this] { return checkSalesReturnSave(); };
    famSalRet.saveHooks.options = [](TIvSaveOptions &options) {
        options.remarks = QStringLiteral("SR");
        options.netAmountField = QStringLiteral("totalamount");
    };
}

// ---- sales return
// -------------------------------------------------------------------------------------------

void TIvSalesDocs::NewSalesReturn() {
    m_.NewDocument(famSalRet, 11);
    zeroQuiet(cdsSalRetMas, {"DISC_PER", "DISC_AMOUNT", "CHARGEAMOUNT"});
    ReopenDataSet(m_.lookups().cdsSInvL1);
}

bool TIvSalesDocs::checkSalesReturnSave() {
    finishPending(cdsSalRetDet, "PRODKEY");
    finishPending(cdsSalRetAcc, "CHARGEKEY");
    m_.requirePartyAndDate(famSalRet);
    m_.requireCurrencyAndRate(famSalRet);
    return true;
}

TIvSaveResult TIvSalesDocs::SaveSalesReturn(const std::optional<TIvEditStart> &editStart) {
    return m_.SaveFamily(famSalRet, editStart);
}

TIvSaveResult TIvSalesDocs::CancelSalesReturn(const std::optional<TIvEditStart> &editStart) {
    return m_.CancelFamily(famSalRet, editStart);
}
