#include "accounts/documents/ui/VoucherRights.h"

#include "shell/TarvenMenus.h"
#include "shell/UMPassword.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/SessionState.h"

bool MayAddVoucherOf(qint16 tranCode) {
    const int formNo = TranCtrlFormNo(tranCode);
    if (formNo == 0)
        return false;
    // The rights of the screen in front come back when the keeper goes.
    TRightsKeeper keep;
    SetFormRights(formNo, QStringLiteral("AC"));
    return CanAdd;
}
