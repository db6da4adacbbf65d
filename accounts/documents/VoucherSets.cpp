#include "VoucherSets.h"

#include "accounts/core/AcDataMdl.h"
#include "shell/core/GlobalVars.h"

namespace {
const QString kEmptyVoucher =
    QStringLiteral("select * from TRANHEAD where TRAN_CODE = :TRAN_CODE and TRAN_NO = -1");
}

void OpenEmptyVoucherSets(qint16 tranCode) {
    TdmAccounts &m = *dmAccounts;
    CurrentTranCode = tranCode;
    m.SetAC_ActiveTranCode(tranCode);
    m.SetAC_ActiveTranType(QStringLiteral("N"));
    m.GetTranControlDefaults(tranCode);
    for (DataSet *ds : {&m.cdsAddlNarrTrans, &m.cdsTranDetTrans, &m.cdsTranHdrTrans}) ds->Close();
    m.TranHdrTrans.sds.SetSQL(kEmptyVoucher);
    m.TranHdrTrans.sds.SetParam(QStringLiteral("TRAN_CODE"), tranCode);
    m.cdsTranHdrTrans.Open();
    m.cdsTranDetTrans.Open();
    m.cdsAddlNarrTrans.Open();
    m.AcmasterL.Reopen();
}
