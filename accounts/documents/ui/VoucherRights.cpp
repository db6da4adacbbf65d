#include "accounts/documents/ui/VoucherRights.h"

#include "platform/db/Database.h"
#include "shell/TarvenMenus.h"
#include "shell/UMPassword.h"
#include "shell/core/DataChain.h"
#include "shell/core/SessionState.h"

namespace {
const QString kFormOfCode = QStringLiteral("select FORMNO from TRANCTRL where TRAN_CODE = :C");
}

bool MayAddVoucherOf(qint16 tranCode) {
    int formNo = 0;
    {
        DbTransaction tr(AcctDataConnection(), DbTransactionOptions{DbIsolation::ReadCommitted, true});
        DbStatement st(tr, kFormOfCode);
        st.setParam(QStringLiteral("C"), tranCode);
        st.execute();
        if (st.next())
            formNo = st.value(0).toInt();
        st.close();
        tr.commit();
    }
    if (formNo == 0)
        return false;
    // The rights of the screen in front come back when the keeper goes.
    TRightsKeeper keep;
    SetFormRights(formNo, QStringLiteral("AC"));
    return CanAdd;
}
