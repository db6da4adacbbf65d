#include "VoucherSave.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/data/DataSet.h"
#include "platform/data/Provider.h"
#include "platform/db/Database.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiErrors.h"
#include "platform/ui/WaitWindow.h"
#include "shell/DataChain.h"
#include "shell/GlobalVars.h"
#include "shell/Numbering.h"
#include "shell/Session.h"
#include "shell/TransLog.h"

const QString SaveInProgressMessage = QStringLiteral(
    "The voucher was not saved: another transaction is still open on this connection.\r"
    "Save again when it has finished.");

namespace {

bool editing(const DataSet &ds) {
    return ds.State() == DataSetState::Edit || ds.State() == DataSetState::Insert;
}

// Puts a posted header back into edit without its edit rules: the values they keep at edit start must
// stay those of the user's edit, not of the failed save.
void editQuietly(DataSet &header) {
    if (editing(header) || !header.Active() || header.IsEmpty())
        return;
    EventSuspend<DataSet::Event> noBefore(header.BeforeEdit);
    EventSuspend<DataSet::Event> noAfter(header.AfterEdit);
    header.Edit();
}

// Notes the message of every row the database refuses while the scope lives, and hands the row on to
// the dataset's own reconcile handler.
class RefusalWatch {
public:
    RefusalWatch(DataSet &ds, QString &last) : ds_(ds), saved_(ds.OnReconcileError) {
        auto chained = saved_;
        ds.OnReconcileError = [&last, chained](DataSet &d, const ReconcileError &e, UpdateKind k,
                                               ReconcileAction &a) {
            last = e.message;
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

int applyWatched(UpdateBatch &batch, DataSet &ds, QString &lastRefusal) {
    if (!ds.Active())
        return 0;
    RefusalWatch watch(ds, lastRefusal);
    return batch.Apply(ds, -1);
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
        MessageDlg(result.message, mtInformation, mbOK);
        return result;
    }

    const bool wasEditing = editing(header);
    const bool isNew =
        header.State() == DataSetState::Insert || header.GetUpdateStatus() == UpdateStatus::Inserted;
    const qint32 tranCode = header.FieldByName(QStringLiteral("TRAN_CODE")).AsInteger();
    const qint32 tranNo = header.FieldByName(QStringLiteral("TRAN_NO")).AsInteger();
    const qint32 year = header.FieldByName(QStringLiteral("FIN_YR_CODE")).AsInteger();
    const auto restore = [&] {
        if (wasEditing)
            editQuietly(header);
    };

    WaitCursor wait;
    QString lastRefusal;
    if (dmAccounts)
        dmAccounts->SetAC_ErrorMessage(QString());
    try {
        DbTransaction tr(connection);
        UpdateBatch batch(tr);
        qint32 voucherNo = header.FieldByName(QStringLiteral("VOUCHER_NO")).AsInteger();
        if (isNew) {
            voucherNo = GetNextVoucherNo(tr, year, tranCode);
            editQuietly(header);
            header.FieldByName(QStringLiteral("VOUCHER_NO")).SetAsInteger(voucherNo);
            ClaimVoucherNo(tr, year, tranCode, voucherNo, NumberingCaller::Accounts);
        }
        if (request.logEntry) {
            const TVoucherLogEntry e = request.logEntry(isNew);
            // The log never stops a save: a row the procedure refuses is left out.
            UpdateTransLog(tr, tranCode, tranNo, voucherNo, e.kind, e.voucherDate, e.prevVoucherDate,
                           e.acCode, e.prevAcCode, e.itemTotal, e.prevItemTotal, e.netAmount, e.prevNetAmount,
                           request.remarks);
        }
        if (editing(header))
            header.Post();
        result.voucherNo = voucherNo;

        int errors = applyWatched(batch, header, lastRefusal);
        for (DataSet *ds : request.details) errors += applyWatched(batch, *ds, lastRefusal);
        if (errors > 0) {
            batch.Rollback();
            if (dmAccounts)
                dmAccounts->SetAC_ErrorMessage(lastRefusal);
            restore();
            result.outcome = TVoucherSaveResult::Outcome::Refused;
            result.message = QStringLiteral("Error: ") + lastRefusal;
            MessageDlg(result.message, mtError, mbOK);
            return result;
        }
        if (request.afterApply)
            request.afterApply(tr);
        batch.Commit();
    } catch (const SilentAbort &) {
        restore();
        result.outcome = TVoucherSaveResult::Outcome::Failed;
        return result;
    } catch (const std::exception &e) {
        restore();
        result.outcome = TVoucherSaveResult::Outcome::Failed;
        result.message = exceptionText(e);
        MessageDlg(result.message, mtInformation, mbOK);
        return result;
    }

    result.outcome = TVoucherSaveResult::Outcome::Saved;
    if (request.recordSync && SyncEnabled && dmAccounts) {
        // The voucher stays saved when the log cannot be written; the user is told.
        try {
            dmAccounts->InsertSyncLog(QStringLiteral("TRANHEAD"), QStringLiteral("FIN_YR_CODE"),
                                      QString::number(year), QStringLiteral("VOUCHER_NO"),
                                      QString::number(result.voucherNo), QStringLiteral("TRAN_CODE"),
                                      QString::number(tranCode));
        } catch (const MolvoError &e) {
            MessageDlg(e.message(), mtWarning, mbOK);
        }
    }
    return result;
}
