/*
 * Swaps the SQL behind the header dataset of dmAccounts, binds its parameters, and reopens the
 * line and narration sets after the header, either empty or on one voucher.
 */
#include "VoucherSets.h"

#include "accounts/core/AcDataMdl.h"

namespace {
// TRAN_NO = -1 is meant to match no voucher, so the set opens with the table's columns and no
// rows.
const QString kEmptyVoucher =
    QStringLiteral("select * from TRANHEAD where TRAN_CODE = :TRAN_CODE and TRAN_NO = -1");
const QString kVoucherOfYear = QStringLiteral(
    "SELECT * FROM TRANHEAD  WHERE TRAN_CODE=:TRAN_CODE AND FIN_YR_CODE=:FIN_YR_CODE AND VOUCHER_NO=");
// %1 becomes MIN or MAX. Over no vouchers the subquery yields null, and a comparison with null
// selects no row.
const QString kYearsNumber = QStringLiteral(
    "(SELECT %1(VOUCHER_NO) FROM TRANHEAD WHERE TRAN_CODE=:TRAN_CODE AND FIN_YR_CODE=:FIN_YR_CODE)");
}  // namespace

void OpenEmptyVoucherSets(qint16 tranCode) {
    TdmAccounts &m = *dmAccounts;
    CurrentTranCode = tranCode;
    m.SetAC_ActiveTranCode(tranCode);
    m.SetAC_ActiveTranType(QStringLiteral("N"));
    m.GetTranControlDefaults(tranCode);
    // Closed from the narrations up to the header; the opening below runs the other way.
    for (DataSet *ds : {&m.cdsAddlNarrTrans, &m.cdsTranDetTrans, &m.cdsTranHdrTrans}) ds->Close();
    m.TranHdrTrans.sds.SetSQL(kEmptyVoucher);
    m.TranHdrTrans.sds.SetParam(QStringLiteral("TRAN_CODE"), tranCode);
    m.cdsTranHdrTrans.Open();
    m.cdsTranDetTrans.Open();
    m.cdsAddlNarrTrans.Open();
    m.AcmasterL.Reopen();
}

void OpenVoucherSets(qint16 tranCode, TVoucherPick pick, qint32 number) {
    TdmAccounts &m = *dmAccounts;
    m.cdsTranHdrTrans.Close();
    QString which = QStringLiteral(":VOUCHER_NO");
    if (pick != TVoucherPick::Number)
        which = kYearsNumber.arg(pick == TVoucherPick::First ? QLatin1String("MIN") : QLatin1String("MAX"));
    m.TranHdrTrans.sds.SetSQL(kVoucherOfYear + which);
    m.TranHdrTrans.sds.SetParam(QStringLiteral("TRAN_CODE"), tranCode);
    m.TranHdrTrans.sds.SetParam(QStringLiteral("FIN_YR_CODE"), m.AC_ActiveFinYrCode());
    // Only the Number text contains :VOUCHER_NO; the subquery has no such parameter to bind.
    if (pick == TVoucherPick::Number)
        m.TranHdrTrans.sds.SetParam(QStringLiteral("VOUCHER_NO"), number);
    m.cdsTranHdrTrans.Open();
    for (DataSet *ds : {&m.cdsTranDetTrans, &m.cdsAddlNarrTrans}) {
        ds->Close();
        ds->Open();
    }
}
