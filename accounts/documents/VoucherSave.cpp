#include "VoucherSave.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/data/DataSet.h"
#include "platform/data/ExceptionText.h"
#include "platform/data/Provider.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/Numbering.h"
#include "shell/core/SaveRetry.h"
#include "shell/core/SessionState.h"
#include "shell/core/TransLog.h"

#include <optional>

const QString SaveInProgressMessage = QStringLiteral(
    "The voucher was not saved: another transaction is still open on this connection.\r"
    "Save again when it has finished.");

namespace {

// Puts a posted header back into edit without its edit rules: the values they keep at edit start must
// stay those of the user's edit, not of the failed save.
void editQuietly(DataSet &header) {
    if (header.IsEditing() || !header.Active() || header.IsEmpty())
        return;
    EventSuspend<DataSet::Event> noBefore(header.BeforeEdit);
    EventSuspend<DataSet::Event> noAfter(header.AfterEdit);
    header.Edit();
}

// Notes the message of every row the database refuses while the scope lives, and whether each was only a
// conflict with another transaction, and hands the row on to the dataset's own reconcile handler.
class RefusalWatch {
public:
    RefusalWatch(DataSet &ds, QString &last, bool &allConflicts) : ds_(ds), saved_(ds.OnReconcileError) {
        auto chained = saved_;
        ds.OnReconcileError = [&last, &allConflicts, chained](DataSet &d, const ReconcileError &e,
                                                              UpdateKind k, ReconcileAction &a) {
            last = e.message;
            allConflicts = allConflicts && e.conflict;
            if (chained)
                chained(d, e, k, a);
        };
    }
    ~RefusalWatch() { ds_.OnReconcileError = std::move(saved_); }
    RefusalWatch(const RefusalWatch &) = delete;
    RefusalWatch &operator=(const RefusalWatch &) = delete;

private:
    DataSet &ds_;
    std::function<void(DataSet &, const ReconcileError &, UpdateKind, ReconcileAction &)> saved_;
};

int applyWatched(UpdateBatch &batch, DataSet &ds, QString &lastRefusal, bool &allConflicts) {
    if (!ds.Active())
        return 0;
    RefusalWatch watch(ds, lastRefusal, allConflicts);
    return batch.Apply(ds, -1);
}

// Rows the database refused, with the message of the last one.
class SaveRefusal : public MolvoError {
public:
    using MolvoError::MolvoError;
};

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
        editQuietly(header);
        f.SetAsInteger(voucherNo);
        header.Post();
    } catch (...) {
        header.SetLogChanges(logging);
        throw;
    }
    header.SetLogChanges(logging);
}

}  // namespace

TVoucherLogEntry JournalLogEntry(DataSet &header, bool isNew, const TVoucherEditStart &start,
                                 const QString &netAmountField) {
    TVoucherLogEntry e;
    e.voucherDate = header.FieldByName(QStringLiteral("VOUCHER_DATE")).AsDateTime();
    e.acCode = header.FieldByName(QStringLiteral("AC_CODE")).AsString();
    e.itemTotal = header.FieldByName(QStringLiteral("AMOUNT")).AsFloat();
    e.netAmount = header.FieldByName(netAmountField).AsFloat();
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

TVoucherSaveResult SaveVoucher(const TVoucherSaveRequest &request) {
    DataSet &header = *request.header;
    TVoucherSaveResult result;
    DbConnection &connection = AcctDataConnection();
    if (!connection.activeTransactions().isEmpty()) {
        result.outcome = TVoucherSaveResult::Outcome::Busy;
        result.message = SaveInProgressMessage;
        Tell(result.message, mtInformation);
        return result;
    }

    const bool isNew =
        header.State() == DataSetState::Insert || header.GetUpdateStatus() == UpdateStatus::Inserted;
    const qint32 tranCode = header.FieldByName(QStringLiteral("TRAN_CODE")).AsInteger();
    const qint32 tranNo = header.FieldByName(QStringLiteral("TRAN_NO")).AsInteger();
    const qint32 year = header.FieldByName(QStringLiteral("FIN_YR_CODE")).AsInteger();

    BusyScope busy;
    QString lastRefusal;
    QList<DataSet *> written{&header};
    written += request.details;
    SaveAttempts attempts(connection, written);
    try {
        attempts.run([&](DbTransaction &tr) {
            lastRefusal.clear();
            if (dmAccounts)
                dmAccounts->SetAC_ErrorMessage(QString());
            UpdateBatch batch(tr);
            qint32 voucherNo = header.FieldByName(QStringLiteral("VOUCHER_NO")).AsInteger();
            if (isNew) {
                // The rows go in without their number, which is claimed last: the counter row that every
                // save of this code and year needs is held only from the claim to the commit.
                editQuietly(header);
                header.FieldByName(QStringLiteral("VOUCHER_NO")).Clear();
            }
            const std::optional<TVoucherLogEntry> log =
                request.logEntry ? std::optional(request.logEntry(isNew)) : std::nullopt;
            if (header.IsEditing())
                header.Post();

            bool allConflicts = true;
            int errors = applyWatched(batch, header, lastRefusal, allConflicts);
            for (DataSet *ds : request.details) errors += applyWatched(batch, *ds, lastRefusal, allConflicts);
            if (errors > 0) {
                if (allConflicts)  // rows another save held: a new attempt may get them
                    throw RaceLostError<SaveRefusal>(lastRefusal);
                throw SaveRefusal(lastRefusal);
            }
            if (request.afterApply)
                request.afterApply(tr);
            // The log never stops a save: a row the procedure refuses is left out. A new voucher's row
            // gets its number with the header.
            if (log)
                UpdateTransLog(tr, tranCode, tranNo, isNew ? 0 : voucherNo, log->kind, log->voucherDate,
                               log->prevVoucherDate, log->acCode, log->prevAcCode, log->itemTotal,
                               log->prevItemTotal, log->netAmount, log->prevNetAmount, request.remarks);
            if (isNew)
                voucherNo = ClaimNextVoucherNo(tr, year, tranCode, tranNo, NumberingCaller::Accounts);
            if (request.afterNumber)
                request.afterNumber(tr, voucherNo);
            result.voucherNo = voucherNo;
            batch.Commit();
        });
    } catch (const SaveRefusal &e) {
        result.attempts = attempts.attemptsMade();
        if (dmAccounts)
            dmAccounts->SetAC_ErrorMessage(e.message());
        result.outcome = TVoucherSaveResult::Outcome::Refused;
        result.message = request.refusalMessage.isEmpty() ? QStringLiteral("Error: ") + e.message()
                                                          : request.refusalMessage;
        Tell(result.message, mtError);
        return result;
    } catch (const SilentAbort &) {
        result.attempts = attempts.attemptsMade();
        result.outcome = TVoucherSaveResult::Outcome::Failed;
        return result;
    } catch (const std::exception &e) {
        result.attempts = attempts.attemptsMade();
        result.outcome = TVoucherSaveResult::Outcome::Failed;
        result.message = exceptionText(e);
        Tell(result.message, mtInformation);
        return result;
    }

    result.outcome = TVoucherSaveResult::Outcome::Saved;
    result.attempts = attempts.attemptsMade();
    if (isNew)
        showNumber(header, result.voucherNo);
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
                  const std::function<void(DbTransaction &)> &afterApply) {
    QList<DataSet *> active;
    for (DataSet *ds : datasets)
        if (ds->Active()) {
            ds->CheckBrowseMode();
            active << ds;
        }
    BusyScope busy;
    SaveAttempts attempts(connection, active);
    try {
        attempts.run([&](DbTransaction &tr) {
            UpdateBatch batch(tr);
            QString lastRefusal;
            bool allConflicts = true;
            int errors = 0;
            for (DataSet *ds : active) errors += applyWatched(batch, *ds, lastRefusal, allConflicts);
            if (errors > 0) {
                if (allConflicts)
                    throw RaceLostError<SaveRefusal>(lastRefusal);
                throw SaveRefusal(lastRefusal);
            }
            if (afterApply)
                afterApply(tr);
            batch.Commit();
        });
    } catch (const SaveRefusal &e) {
        throw EMvException(QStringLiteral("Error Message: ") + e.message());
    } catch (const DbError &e) {
        throw EMvException(QStringLiteral("Error Message: ") + e.message());
    }
}
