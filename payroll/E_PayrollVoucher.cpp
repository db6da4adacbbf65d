/*
 * Finds or starts a payroll journal voucher, swaps its lines for newly computed ones and saves it
 * through the accounts' voucher sequence. OpenForEdit or StartNew comes first, since the other
 * editing steps write to the header and lines datasets that these open. Opening also takes a
 * snapshot of the stored date, amount and lines. Save compares that snapshot with the edited state
 * to decide which accounts need their bank month checked, and hands the starting values to the log
 * entry. Refusals are thrown as exceptions, while the result of the save sequence is returned to
 * the caller.
 */
#include "E_PayrollVoucher.h"

#include "E_Common.h"
#include "accounts/core/AcDataMdl.h"
#include "accounts/core/AccountsModule.h"
#include "platform/data/DataSetScopes.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "shell/core/Errors.h"
#include "shell/core/Numbering.h"
#include "shell/core/SessionState.h"

#include <algorithm>

namespace {
const QString kHead = QStringLiteral(
    "select * from TRANHEAD where TRAN_CODE = 19 and FIN_YR_CODE = :FIN_YR_CODE and VOUCHER_NO = "
    ":VOUCHER_NO");
// The order matters: ReplaceLines overwrites stored rows by position, so row 1 must be the one
// with the lowest serial.
const QString kLines = QStringLiteral(
    "select * from TRANDET where TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO order by SERIAL_NO");

// A dataset that is not open yields an empty list, the same as a voucher without lines.
QList<TPayrollVoucherLine> linesOf(DataSet &l) {
    QList<TPayrollVoucherLine> lines;
    if (!l.Active())
        return lines;
    dsutil::KeepPosition keep(l);
    for (l.First(); !l.Eof(); l.Next())
        lines << TPayrollVoucherLine{F(l, "AC_CODE").AsString(), F(l, "DEPTCODE").AsString(),
                                     F(l, "NARRATION").AsString(), F(l, "DR_CR").AsString(),
                                     F(l, "AMOUNT").AsCurrency()};
    return lines;
}

// The account's entries (side, amount) in a comparable order.
QList<std::pair<QString, qint64>> entriesOf(const QList<TPayrollVoucherLine> &lines, const QString &acCode) {
    QList<std::pair<QString, qint64>> entries;
    for (const TPayrollVoucherLine &l : lines)
        if (l.acCode == acCode)
            entries.append({l.drCr, l.amount.scaled()});
    // Sorting makes the comparison independent of line order: C 500, D 200 equals D 200, C 500.
    // Narration and department are left out, so changing only those does not count as a change to
    // the account.
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace

// Any side other than "D" is subtracted. D 100, C 60 and C 40 give 100 - 60 - 40 = 0; an empty
// list gives 0 too.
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
    // Zero and negative numbers all become -1, the key used here for "no voucher"; the lines below
    // get the same key when no header is found.
    cdsHead.SetParam(QStringLiteral("VOUCHER_NO"), voucherNo > 0 ? voucherNo : -1);
    cdsHead.Open();
    const bool found = !cdsHead.IsEmpty();
    cdsLines.SetParam(QStringLiteral("TRAN_CODE"), PayrollTranCode);
    cdsLines.SetParam(QStringLiteral("TRAN_NO"), found ? F(cdsHead, "TRAN_NO").AsInteger() : -1);
    cdsLines.Open();
    // Must be read before the caller replaces the lines, because checkBankMonths needs what each
    // account had in the database.
    storedLines_ = linesOf(cdsLines);
    if (found) {
        editStart_.acCode = F(cdsHead, "AC_CODE").AsString();
        editStart_.voucherDate = F(cdsHead, "VOUCHER_DATE").AsDateTime();
        editStart_.amount = F(cdsHead, "AMOUNT").AsCurrency();
        editStart_.fcAmount = F(cdsHead, "AMOUNT").AsCurrency();
        cdsHead.Edit();
    }
    return found;
}

void TE_PayrollVoucher::StartNew(qint32 finYrCode, const QString &drCr) {
    // Opening with -1 leaves both datasets open but empty and clears the stored lines, so every
    // account on the new voucher later counts as newly added.
    OpenForEdit(finYrCode, -1);
    qint32 tranNo = 0, voucherNo = 0;
    {
        // This short transaction commits before the voucher is saved. The voucher number taken
        // here is therefore only provisional; callers that must record the final one use Save's
        // afterNumber.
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
    F(cdsHead, "AMOUNT").SetAsCurrency(Currency());
    F(cdsHead, "FC_AMOUNT").SetAsCurrency(Currency());
    F(cdsHead, "TRAN_TYPE").SetAsString(QStringLiteral("N"));
    if (!drCr.isEmpty())
        F(cdsHead, "DR_CR").SetAsString(drCr);
    cdsLines.SetParam(QStringLiteral("TRAN_NO"), tranNo);
    // Drops the date and amounts of a voucher opened earlier on this object, which would otherwise
    // be taken as the new voucher's starting state.
    editStart_ = TVoucherEditStart();
}

void TE_PayrollVoucher::SetVoucherDate(const QDate &date) {
    // Both refusals come before the header is touched, so a rejected date leaves the previous one
    // in place.
    if (!AccountsModule().GetPeriod(date))
        throw EMvException(OutsideActiveYearMessage);
    if (AccountsModule().IsPeriodClosed(date))
        throw EMvException(PeriodClosedMessage);
    F(cdsHead, "VOUCHER_DATE").SetAsDateTime(QDateTime(date, QTime(0, 0)));
    F(cdsHead, "DUE_DATE").SetAsDateTime(QDateTime(date, QTime(0, 0)));
}

// Walks the stored rows and the new lines side by side, overwriting while rows last and appending
// after that. With 5 stored rows and 3 new lines, rows 1 to 3 are rewritten and 5, then 4, are
// deleted; an empty list deletes them all. The header must be open, as its TRAN_NO keys the
// appended rows.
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
        // No department is stored as null, not as an empty string.
        if (l.deptCode.isEmpty())
            F(cdsLines, "DEPTCODE").Clear();
        else
            F(cdsLines, "DEPTCODE").SetAsString(l.deptCode);
        F(cdsLines, "NARRATION").SetAsString(l.narration);
        F(cdsLines, "DR_CR").SetAsString(l.drCr);
        F(cdsLines, "AMOUNT").SetAsCurrency(l.amount);
        // Equal to the base amount because these vouchers are kept in the base currency at a rate
        // of 1.
        F(cdsLines, "FC_AMOUNT").SetAsCurrency(l.amount);
        F(cdsLines, "DISC_PERC").SetAsFloat(0);
        for (const char *name : {"DISC_AMOUNT", "DISC_FC_AMOUNT"})
            F(cdsLines, name).SetAsCurrency(Currency());
        cdsLines.Post();
        cdsLines.Next();
    }
    // Rows beyond the new count go; deleting moves to the next row, so the cursor stays on the surplus.
    while (cdsLines.RecordCount() > serial) {
        cdsLines.Last();
        cdsLines.Delete();
    }
}

// True both while the header is still being inserted and after it is posted to the dataset but not
// yet applied to the database.
bool TE_PayrollVoucher::IsNew() const {
    return cdsHead.State() == DataSetState::Insert || cdsHead.GetUpdateStatus() == UpdateStatus::Inserted;
}

// The cast is needed only because F takes a non-const dataset; the field is just read. Without an
// open header row the result is 0.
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
    // A header already posted in the dataset is put back into editing before the sequence receives
    // it.
    if (!cdsHead.IsEditing() && cdsHead.Active() && !cdsHead.IsEmpty())
        cdsHead.Edit();
    // Runs before the save sequence starts, so a closed bank month stops the save with nothing
    // written.
    checkBankMonths();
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

void TE_PayrollVoucher::checkBankMonths() {
    const QDate was = editStart_.voucherDate.date(), now = F(cdsHead, "VOUCHER_DATE").AsDate();
    const QList<TPayrollVoucherLine> lines = linesOf(cdsLines);
    QStringList accounts;
    // Stored and new lines are joined so that an account dropped from the voucher is still
    // checked.
    for (const TPayrollVoucherLine &l : storedLines_ + lines)
        if (!accounts.contains(l.acCode))
            accounts << l.acCode;
    TdmAccounts &m = AccountsModule();
    for (const QString &acCode : accounts) {
        const auto before = entriesOf(storedLines_, acCode), after = entriesOf(lines, acCode);
        // An account left as it was changes no bank month: a loan edited in its instalments only saves
        // its payout again unchanged.
        if (was == now && before == after)
            continue;
        // Moving a voucher from 31 January to 28 February checks each of its accounts in January,
        // which loses the entry, and in February, which gains it. An account only in the new lines
        // is checked at the new date alone, and a removed one at the old date alone.
        if (!before.isEmpty())
            m.checkBankMonthOpen(acCode, was);
        if (!after.isEmpty())
            m.checkBankMonthOpen(acCode, now);
    }
}
