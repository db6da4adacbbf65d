#include "VoucherSave.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetScopes.h"
#include "platform/data/ExceptionText.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/DataChain.h"
#include "shell/core/Errors.h"
#include "shell/core/Numbering.h"
#include "shell/core/RowSave.h"
#include "shell/core/SessionState.h"
#include "shell/core/TransLog.h"

#include <optional>

const QString SaveInProgressMessage = QStringLiteral(
    "The voucher was not saved: another transaction is still open on this connection.\r"
    "Save again when it has finished.");

const QString VoucherWithoutLinesMessage =
    QStringLiteral("A voucher without lines cannot be saved.\rEnter its lines first.");

namespace {

// A voucher moves nothing without a line: refused unless it is being cancelled.
void refuseWithoutLines(const TVoucherSaveRequest &request) {
    DataSet *lines = request.lines ? request.lines : request.entryLines;
    const Field *status = request.header->FindField(QStringLiteral("TRAN_STATUS"));
    if (!lines || (status && status->AsString() == QLatin1String("C")))
        return;
    if (!lines->Active() || (lines->IsEmpty() && lines->State() != DataSetState::Insert))
        throw EMvException(VoucherWithoutLinesMessage);
}

// The claimed number into the saved header, as if it had been read with it.
void showNumber(DataSet &header, qint32 voucherNo) {
    Field &f = header.FieldByName(QStringLiteral("VOUCHER_NO"));
    if (!header.Active() || header.IsEmpty() || f.AsInteger() == voucherNo)
        return;
    EventSuspend<DataSet::Event> noBeforePost(header.BeforePost);
    EventSuspend<DataSet::Event> noAfterPost(header.AfterPost);
    const bool logging = header.LogChanges();
    header.SetLogChanges(false);
    try {
        dsutil::editQuietly(header);
        f.SetAsInteger(voucherNo);
        header.Post();
    } catch (...) {
        header.SetLogChanges(logging);
        throw;
    }
    header.SetLogChanges(logging);
}

// A voucher in another currency takes each line's base amount rounded on its own: what that leaves between
// its base debits and credits goes to the company's rounding account, as an inventory document's does, so
// the stored balances and the ledger agree and balance. At a rate of 1 the base amounts are the voucher's
// own.
void balanceForeignVoucher(DbTransaction &tr, DataSet &header, qint32 tranCode, qint32 tranNo) {
    const Field *rate = header.FindField(QStringLiteral("CONV_RATE"));
    if (!rate || rate->IsNull() || rate->AsFloat() == 1.0 || rate->AsFloat() == 0.0)
        return;
    DbStatement st(tr, QStringLiteral("EXECUTE PROCEDURE PROC_IV_BALANCE(:TRAN_CODE, :TRAN_NO)"));
    st.setParam(QStringLiteral("TRAN_CODE"), tranCode);
    st.setParam(QStringLiteral("TRAN_NO"), tranNo);
    st.execute();
}

}  // namespace

TVoucherLogEntry JournalLogEntry(DataSet &header, bool isNew, const TVoucherEditStart &start,
                                 const QString &netAmountField) {
    TVoucherLogEntry e;
    e.voucherDate = header.FieldByName(QStringLiteral("VOUCHER_DATE")).AsDateTime();
    e.acCode = header.FieldByName(QStringLiteral("AC_CODE")).AsString();
    e.itemTotal = header.FieldByName(QStringLiteral("AMOUNT")).AsCurrency();
    e.netAmount = header.FieldByName(netAmountField).AsCurrency();
    if (isNew) {
        e.kind = QStringLiteral("Insert");
        e.prevVoucherDate = e.voucherDate;
        return e;
    }
    const bool cancelled = header.FieldByName(QStringLiteral("TRAN_STATUS")).AsString() == QLatin1String("C");
    e.kind = cancelled ? QStringLiteral("Cancel") : QStringLiteral("Edit");
    e.prevVoucherDate = start.voucherDate;
    e.prevAcCode = start.acCode;
    e.prevItemTotal = start.amount;
    e.prevNetAmount = start.fcAmount;
    return e;
}

void SettlePendingLine(DataSet &lines) {
    if (!lines.IsEditing())
        return;
    // An amount typed without its account is posted, so the line's rule refuses it instead of dropping it.
    const Field *amount = lines.FindField(QStringLiteral("FC_AMOUNT"));
    if (lines.FieldByName(QStringLiteral("AC_CODE")).AsString().trimmed().isEmpty() &&
        (!amount || amount->AsCurrency() == Currency()))
        lines.Cancel();
    else
        lines.Post();
}

TVoucherSaveResult SaveAccountsVoucher(
    const QString &remarks, const std::function<void(DbTransaction &)> &afterApply,
    const std::function<void(DbTransaction &, qint32 voucherNo)> &afterNumber) {
    TdmAccounts &dm = *dmAccounts;
    DataSet &h = dm.cdsTranHdrTrans;
    TVoucherSaveRequest request;
    request.header = &h;
    request.details = {&dm.cdsTranDetTrans, &dm.cdsAddlNarrTrans};
    request.entryLines = &dm.cdsTranDetTrans;
    request.remarks = remarks;
    request.afterApply = afterApply;
    request.afterNumber = afterNumber;
    request.logEntry = [&h](bool isNew) {
        TVoucherLogEntry e;
        e.voucherDate = h.FieldByName(QStringLiteral("VOUCHER_DATE")).AsDateTime();
        e.acCode = h.FieldByName(QStringLiteral("AC_CODE")).AsString();
        const Currency amount = h.FieldByName(QStringLiteral("AMOUNT")).AsCurrency();
        if (isNew) {
            e.kind = QStringLiteral("Insert");
            e.prevVoucherDate = e.voucherDate;
            e.netAmount = amount;
            return e;
        }
        e.prevVoucherDate = LogPrevVoucherDate;
        e.prevAcCode = LogPrevAcCode;
        if (h.FieldByName(QStringLiteral("TRAN_STATUS")).AsString() == QLatin1String("C")) {
            e.kind = QStringLiteral("Cancel");
            e.itemTotal = amount;
            e.prevItemTotal = LogPrevAmount;
            e.netAmount = h.FieldByName(QStringLiteral("FC_AMOUNT")).AsCurrency();
            e.prevNetAmount = LogPrevFcAmount;
        } else {
            e.kind = QStringLiteral("Edit");
            e.netAmount = amount;
            e.prevNetAmount = LogPrevAmount;
        }
        return e;
    };
    return SaveVoucher(request);
}

std::function<bool(const std::function<void(DbTransaction &, qint32 voucherNo)> &inside)>
ShownVoucherAllocationSave(const QString &remarks, const std::function<void(qint32 voucherNo)> &saved) {
    return [remarks, saved](const std::function<void(DbTransaction &, qint32 voucherNo)> &inside) {
        const TVoucherSaveResult result = SaveAccountsVoucher(remarks, {}, inside);
        if (result.saved() && saved)
            saved(result.voucherNo);
        return result.saved();
    };
}

TVoucherSaveResult SaveVoucher(const TVoucherSaveRequest &request) {
    DataSet &header = *request.header;
    refuseWithoutLines(request);
    if (request.entryLines && dmAccounts)
        dmAccounts->RefuseOtherCurrencyOnForeignBanks(*request.header, *request.entryLines);
    TVoucherSaveResult result;
    DbConnection &connection = AcctDataConnection();
    const bool isNew =
        header.State() == DataSetState::Insert || header.GetUpdateStatus() == UpdateStatus::Inserted;
    const qint32 tranCode = header.FieldByName(QStringLiteral("TRAN_CODE")).AsInteger();
    const qint32 tranNo = header.FieldByName(QStringLiteral("TRAN_NO")).AsInteger();
    const qint32 year = header.FieldByName(QStringLiteral("FIN_YR_CODE")).AsInteger();

    BusyScope busy;
    qint32 voucherNo = header.FieldByName(QStringLiteral("VOUCHER_NO")).AsInteger();
    const qint32 shownNo = voucherNo;  // the number the new voucher showed while it was typed
    std::optional<TVoucherLogEntry> log;
    TRowSave save;
    save.datasets = QList<DataSet *>{&header} + request.details;
    save.document = TSaveDocument{request.remarks.isEmpty() ? QStringLiteral("voucher") : request.remarks,
                                  tranCode, tranNo, [&voucherNo] { return qint64(voucherNo); }};
    save.before = [&](DbTransaction &) {
        if (dmAccounts)
            dmAccounts->SetAC_ErrorMessage(QString());
        if (isNew) {
            // The rows go in without their number, which is claimed last: the counter row that every
            // save of this code and year needs is held only from the claim to the commit. Until then the
            // header holds the stand-in its insert trigger gives it.
            dsutil::editQuietly(header);
            header.FieldByName(QStringLiteral("VOUCHER_NO")).Clear();
        }
        log = request.logEntry ? std::optional(request.logEntry(isNew)) : std::nullopt;
        if (header.IsEditing())
            header.Post();
        if (!isNew && request.entryLines && dmAccounts)
            dmAccounts->CheckEditedVoucherBankMonths(header, *request.entryLines);
    };
    save.after = [&](DbTransaction &tr) {
        balanceForeignVoucher(tr, header, tranCode, tranNo);
        if (request.afterApply)
            request.afterApply(tr);
    };
    // The log row carries the save's attempt key, so no attempt row of its own is written. The log never
    // stops a save: a row the procedure refuses is left out (and the attempt row is written after all).
    // A new voucher's row gets its number with the header.
    save.attemptInRow = [&](DbTransaction &tr, const QString &attemptKey) {
        return log && UpdateTransLog(tr, tranCode, tranNo, isNew ? 0 : voucherNo, log->kind, log->voucherDate,
                                     log->prevVoucherDate, log->acCode, log->prevAcCode, log->itemTotal,
                                     log->prevItemTotal, log->netAmount, log->prevNetAmount, request.remarks,
                                     attemptKey);
    };
    save.last = [&](DbTransaction &tr) {
        if (isNew)
            voucherNo = ClaimNextVoucherNo(tr, year, tranCode, tranNo, NumberingCaller::Accounts);
        if (request.afterNumber)
            request.afterNumber(tr, voucherNo);
    };
    const TRowSaveResult rows = SaveRows(connection, save);
    result.attempts = rows.attempts;
    switch (rows.outcome) {
        case TRowSaveResult::Outcome::Saved:
            break;
        case TRowSaveResult::Outcome::Busy:
            result.outcome = TVoucherSaveResult::Outcome::Busy;
            result.message = SaveInProgressMessage;
            Tell(result.message, mtInformation);
            return result;
        case TRowSaveResult::Outcome::Refused:
            if (dmAccounts)
                dmAccounts->SetAC_ErrorMessage(rows.message);
            result.outcome = TVoucherSaveResult::Outcome::Refused;
            result.message = request.refusalMessage.isEmpty() ? QStringLiteral("Error: ") + rows.message
                                                              : request.refusalMessage;
            Tell(result.message, mtError);
            return result;
        case TRowSaveResult::Outcome::Failed:
            result.outcome = TVoucherSaveResult::Outcome::Failed;
            result.message = rows.message;
            if (!result.message.isEmpty())
                Tell(result.message, mtInformation);
            return result;
    }
    if (rows.confirmed)  // the number the database holds for it, from the attempt that landed
        voucherNo = qint32(rows.number);
    result.voucherNo = voucherNo;
    result.outcome = TVoucherSaveResult::Outcome::Saved;
    if (isNew) {
        showNumber(header, result.voucherNo);
        if (shownNo > 0 && result.voucherNo != shownNo)
            Tell(QStringLiteral("Saved as No. %1: No. %2 was taken by another entry meanwhile.")
                     .arg(result.voucherNo)
                     .arg(shownNo),
                 mtInformation);
    }
    if (request.recordSync && SyncEnabled && dmAccounts) {
        // The voucher stays saved when the log cannot be written; the user is told.
        try {
            dmAccounts->InsertSyncLog(QStringLiteral("TRANHEAD"), QStringLiteral("FIN_YR_CODE"),
                                      QString::number(year), QStringLiteral("VOUCHER_NO"),
                                      QString::number(result.voucherNo), QStringLiteral("TRAN_CODE"),
                                      QString::number(tranCode));
        } catch (const MolvoError &e) {
            Tell(e.message(), mtWarning);
        }
    }
    return result;
}

void SaveDataSets(DbConnection &connection, const QList<DataSet *> &datasets,
                  const std::function<void(DbTransaction &)> &afterApply,
                  const std::function<void(DbTransaction &)> &beforeApply) {
    TRowSave save;
    for (DataSet *ds : datasets)
        if (ds->Active()) {
            ds->CheckBrowseMode();
            save.datasets << ds;
        }
    save.before = beforeApply;
    save.after = afterApply;
    save.refuseWhenBusy = false;
    BusyScope busy;
    const TRowSaveResult r = SaveRows(connection, save);
    if (r.outcome == TRowSaveResult::Outcome::Refused)
        throw EMvException(QStringLiteral("Error Message: ") + r.message);
    if (r.outcome != TRowSaveResult::Outcome::Failed)
        return;
    try {
        std::rethrow_exception(r.error);
    } catch (const DbError &e) {
        throw EMvException(dbErrorText(e, QStringLiteral("Error Message: ")));
    }
}
