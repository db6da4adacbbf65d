#include "TransLog.h"

#include "GlobalVars.h"
#include "platform/sys/Workstation.h"

const QString TransLogFailedMessage = QStringLiteral("Transaction log updation failed.");

namespace {

thread_local QString lastError;

const QString ExecUpdateTransLog = QStringLiteral(
    "EXECUTE PROCEDURE UPDATETRANSLOG(:NPKGCODE, :NTRAN_CODE, :NTRAN_NO, :NTRAN_TYPE, :NVOUCHER_NO, "
    ":NVOUCHER_DATE, :NPREV_VOUCHER_DATE, :NHAC_CODE, :NPREV_HAC_CODE, :NITEM_TOTAL, :NPREV_ITEM_TOTAL, "
    ":NNET_AMOUNT, :NPREV_NET_AMOUNT, :NUSERID, :NREMARKS)");

QString workstation() {
    return WebRemoting::isActive() ? SysWorkstation::localIpAddress() : SysWorkstation::computerName();
}

// Date-time 0 of the stored form (30/12/1899) and anything before it mean "no previous value".
QVariant previousDate(const QDateTime &d) {
    static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    return d.isValid() && d > zero ? QVariant(d) : QVariant();
}

bool writeRow(DbTransaction &tr, qint32 tranCode, qint32 tranNo, qint32 voucherNo, const QString &tranType,
              const QDateTime &voucherDate, const QDateTime &prevVoucherDate, const QString &account,
              const QString &prevAccount, double itemTotal, double prevItemTotal, double netAmount,
              double prevNetAmount, const QString &remarks) {
    try {
        DbStatement st(tr, ExecUpdateTransLog);
        st.setParam(QStringLiteral("NPKGCODE"), CurrentPkgCode);
        st.setParam(QStringLiteral("NTRAN_CODE"), tranCode);
        st.setParam(QStringLiteral("NTRAN_NO"), tranNo);
        st.setParam(QStringLiteral("NTRAN_TYPE"), tranType);
        st.setParam(QStringLiteral("NVOUCHER_NO"), voucherNo);
        st.setParam(QStringLiteral("NVOUCHER_DATE"),
                    voucherDate.isValid() ? QVariant(voucherDate) : QVariant());
        st.setParam(QStringLiteral("NPREV_VOUCHER_DATE"), previousDate(prevVoucherDate));
        st.setParam(QStringLiteral("NHAC_CODE"), account);
        st.setParam(QStringLiteral("NPREV_HAC_CODE"), prevAccount);
        st.setParam(QStringLiteral("NITEM_TOTAL"), itemTotal);
        st.setParam(QStringLiteral("NPREV_ITEM_TOTAL"), prevItemTotal);
        st.setParam(QStringLiteral("NNET_AMOUNT"), netAmount);
        st.setParam(QStringLiteral("NPREV_NET_AMOUNT"), prevNetAmount);
        st.setParam(QStringLiteral("NUSERID"), CurrentUserID);
        st.setParam(QStringLiteral("NREMARKS"), remarks.left(50));
        st.execute();
        st.close();
        lastError.clear();
        return true;
    } catch (const DbError &e) {
        lastError = e.message();
        return false;
    }
}

}  // namespace

bool UpdateTransLog(DbTransaction &tr, qint32 tranCode, qint32 tranNo, qint32 voucherNo,
                    const QString &tranType, const QDateTime &voucherDate, const QDateTime &prevVoucherDate,
                    const QString &account, const QString &prevAccount, double itemTotal,
                    double prevItemTotal, double netAmount, double prevNetAmount, const QString &remarks) {
    return writeRow(tr, tranCode, tranNo, voucherNo, tranType, voucherDate, prevVoucherDate, account,
                    prevAccount, itemTotal, prevItemTotal, netAmount, prevNetAmount,
                    workstation() + QStringLiteral(": ") + remarks);
}

bool UpdateTransLogWithModule(DbTransaction &tr, qint32 tranCode, qint32 tranNo, qint32 voucherNo,
                              const QString &moduleName, const QDateTime &voucherDate,
                              const QDateTime &prevVoucherDate, const QString &account,
                              const QString &prevAccount, double itemTotal, double prevItemTotal,
                              double netAmount, double prevNetAmount, const QString &tranType) {
    const QString pc = SysWorkstation::computerName();
    return writeRow(tr, tranCode, tranNo, voucherNo, tranType, voucherDate, prevVoucherDate, account,
                    prevAccount, itemTotal, prevItemTotal, netAmount, prevNetAmount,
                    QStringLiteral("Module: ") + moduleName + QStringLiteral("  PC: ") + pc);
}

QString LastTransLogError() {
    return lastError;
}
