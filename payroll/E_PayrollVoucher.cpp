#include "E_PayrollVoucher.h"

#include "E_Common.h"
#include "accounts/core/AcDataMdl.h"
#include "accounts/core/AccountsModule.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/Numbering.h"

namespace {
const QString kHead = QStringLiteral(
    "select * from TRANHEAD where TRAN_CODE = 19 and FIN_YR_CODE = :FIN_YR_CODE and VOUCHER_NO = "
    ":VOUCHER_NO");
const QString kLines = QStringLiteral(
    "select * from TRANDET where TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO order by SERIAL_NO");

}  // namespace

Currency VoucherBalance(const QList<TPayrollVoucherLine> &lines) {
    Currency sum;
    for (const TPayrollVoucherLine &l : lines) sum += l.drCr == QLatin1String("D") ? l.amount : -l.amount;
    return sum;
}

TE_PayrollVoucher::TE_PayrollVoucher()
    : Head(QStringLiteral("PayrollHead"), kHead, UpdateMode::WhereKeyOnly),
      Lines(QStringLiteral("PayrollLines"), kLines, UpdateMode::WhereKeyOnly) {}

void TE_PayrollVoucher::Close() {
    cdsLines.Close();
    cdsHead.Close();
}

bool TE_PayrollVoucher::OpenForEdit(qint32 finYrCode, qint32 voucherNo) {
    Close();
    cdsHead.SetParam(QStringLiteral("FIN_YR_CODE"), finYrCode);
    cdsHead.SetParam(QStringLiteral("VOUCHER_NO"), voucherNo > 0 ? voucherNo : -1);
    cdsHead.Open();
    const bool found = !cdsHead.IsEmpty();
    cdsLines.SetParam(QStringLiteral("TRAN_CODE"), PayrollTranCode);
    cdsLines.SetParam(QStringLiteral("TRAN_NO"), found ? F(cdsHead, "TRAN_NO").AsInteger() : -1);
    cdsLines.Open();
    if (found) {
        editStart_.acCode = F(cdsHead, "AC_CODE").AsString();
        editStart_.voucherDate = F(cdsHead, "VOUCHER_DATE").AsDateTime();
        editStart_.amount = F(cdsHead, "AMOUNT").AsFloat();
        editStart_.fcAmount = F(cdsHead, "AMOUNT").AsFloat();
        cdsHead.Edit();
    }
    return found;
}

void TE_PayrollVoucher::StartNew(qint32 finYrCode, const QString &drCr) {
    OpenForEdit(finYrCode, -1);
    qint32 tranNo = 0, voucherNo = 0;
    {
        DbTransaction tr(AcctDataConnection());
        tranNo = GetGeneratorNext(tr, QStringLiteral("TRANNO"));
        voucherNo = GetNextVoucherNo(tr, finYrCode, PayrollTranCode);
        tr.commit();
    }
    cdsHead.Append();
    F(cdsHead, "TRAN_CODE").SetAsInteger(PayrollTranCode);
    F(cdsHead, "TRAN_NO").SetAsInteger(tranNo);
    F(cdsHead, "FIN_YR_CODE").SetAsInteger(finYrCode);
    F(cdsHead, "TRAN_STATUS").SetAsString(QStringLiteral("A"));
    F(cdsHead, "USER_ID").SetAsString(CurrentUserID);
    F(cdsHead, "VOUCHER_NO").SetAsInteger(voucherNo);
    F(cdsHead, "TRAN_DATE").SetAsDateTime(QDateTime::currentDateTime());
    F(cdsHead, "AC_CODE").SetAsString(QStringLiteral("0"));
    F(cdsHead, "CURRENCY_CODE").SetAsString(AccountsModule().AC_BaseCurrency());
    F(cdsHead, "CONV_RATE").SetAsFloat(1);
    F(cdsHead, "AMOUNT").SetAsFloat(0);
    F(cdsHead, "FC_AMOUNT").SetAsFloat(0);
    F(cdsHead, "TRAN_TYPE").SetAsString(QStringLiteral("N"));
    if (!drCr.isEmpty())
        F(cdsHead, "DR_CR").SetAsString(drCr);
    cdsLines.SetParam(QStringLiteral("TRAN_NO"), tranNo);
    editStart_ = TVoucherEditStart();
}

void TE_PayrollVoucher::SetVoucherDate(const QDate &date) {
    if (!AccountsModule().GetPeriod(date))
        throw EMvException(OutsideActiveYearMessage);
    if (AccountsModule().IsPeriodClosed(date))
        throw EMvException(PeriodClosedMessage);
    F(cdsHead, "VOUCHER_DATE").SetAsDateTime(QDateTime(date, QTime(0, 0)));
    F(cdsHead, "DUE_DATE").SetAsDateTime(QDateTime(date, QTime(0, 0)));
}

void TE_PayrollVoucher::ReplaceLines(const QList<TPayrollVoucherLine> &lines) {
    const qint32 tranNo = F(cdsHead, "TRAN_NO").AsInteger();
    cdsLines.First();
    int serial = 0;
    for (const TPayrollVoucherLine &l : lines) {
        ++serial;
        if (cdsLines.Eof()) {
            cdsLines.Append();
            F(cdsLines, "TRAN_CODE").SetAsInteger(PayrollTranCode);
            F(cdsLines, "TRAN_NO").SetAsInteger(tranNo);
        } else {
            cdsLines.Edit();
        }
        F(cdsLines, "SERIAL_NO").SetAsInteger(serial);
        F(cdsLines, "SNO").SetAsInteger(serial);
        F(cdsLines, "AC_CODE").SetAsString(l.acCode);
        if (l.deptCode.isEmpty())
            F(cdsLines, "DEPTCODE").Clear();
        else
            F(cdsLines, "DEPTCODE").SetAsString(l.deptCode);
        F(cdsLines, "NARRATION").SetAsString(l.narration);
        F(cdsLines, "DR_CR").SetAsString(l.drCr);
        F(cdsLines, "AMOUNT").SetAsFloat(l.amount.toDouble());
        F(cdsLines, "FC_AMOUNT").SetAsFloat(l.amount.toDouble());
        for (const char *name : {"DISC_PERC", "DISC_AMOUNT", "DISC_FC_AMOUNT"})
            F(cdsLines, name).SetAsFloat(0);
        cdsLines.Post();
        cdsLines.Next();
    }
    // Rows beyond the new count go; deleting moves to the next row, so the cursor stays on the surplus.
    while (cdsLines.RecordCount() > serial) {
        cdsLines.Last();
        cdsLines.Delete();
    }
}

bool TE_PayrollVoucher::IsNew() const {
    return cdsHead.State() == DataSetState::Insert || cdsHead.GetUpdateStatus() == UpdateStatus::Inserted;
}

qint32 TE_PayrollVoucher::VoucherNo() const {
    return cdsHead.Active() && !cdsHead.IsEmpty()
               ? F(const_cast<DataSet &>(cdsHead), "VOUCHER_NO").AsInteger()
               : 0;
}

qint32 TE_PayrollVoucher::TranNo() const {
    return cdsHead.Active() && !cdsHead.IsEmpty() ? F(const_cast<DataSet &>(cdsHead), "TRAN_NO").AsInteger()
                                                  : 0;
}

TVoucherSaveResult TE_PayrollVoucher::Save(const QString &remarks,
                                           const std::function<void(DbTransaction &)> &afterApply,
                                           const std::function<void(DbTransaction &, qint32)> &afterNumber,
                                           bool writeLog) {
    if (!cdsHead.IsEditing() && cdsHead.Active() && !cdsHead.IsEmpty())
        cdsHead.Edit();
    TVoucherSaveRequest request;
    request.header = &cdsHead;
    request.details = {&cdsLines};
    request.remarks = remarks;
    request.refusalMessage = UnableToSaveMessage;
    if (writeLog)
        request.logEntry = [this](bool isNew) {
            return JournalLogEntry(cdsHead, isNew, editStart_, QStringLiteral("AMOUNT"));
        };
    request.afterApply = afterApply;
    request.afterNumber = afterNumber;
    return SaveVoucher(request);
}
