// A new inventory document and its save: one transaction on the family's connection holds the claim of
// the visible number, the transaction log, the header and every detail the family keeps, the stock
// procedure's posting and whatever the caller writes besides; all commit or all roll back, and a failed
// save leaves the user's entry in the datasets so that it can be corrected and saved again.
#include "I_InvDataModule.h"
#include "IvRules.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/data/ExceptionText.h"
#include "platform/data/Provider.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/Numbering.h"
#include "shell/core/SaveRetry.h"
#include "shell/core/TransLog.h"

using namespace ivrules;

namespace {

const QString kBusy = QStringLiteral(
    "The document was not saved: another transaction is still open on this connection.\r"
    "Save again when it has finished.");

// Puts a posted header back into edit without its edit rules, so that what they keep at edit start stays
// the user's.
void editQuietly(DataSet &header) {
    if (header.IsEditing() || !header.Active() || header.IsEmpty())
        return;
    EventSuspend<DataSet::Event> noBefore(header.BeforeEdit);
    EventSuspend<DataSet::Event> noAfter(header.AfterEdit);
    header.Edit();
}

QVariant fieldValue(DataSet &ds, const char *name) {
    const Field *f = ds.FindField(QLatin1String(name));
    return f ? f->Value() : QVariant();
}

}  // namespace

void TI_DataModule::NewDocument(TIvFamily &f, qint32 tranCode) {
    dmAccounts->SetAC_ActiveTranCode(qint16(tranCode));
    DataSet &h = f.master();
    if (!h.Active())
        OpenDocument(f, -1);
    h.Append();
    F(h, f.key).SetAsInteger(dmAccounts->NextGeneratorValue(QLatin1String(f.generator)));
    if (Field *y = h.FindField(QStringLiteral("FIN_YR_CODE")))
        y->SetAsInteger(dmAccounts->AC_ActiveFinYrCode());
    if (Field *c = h.FindField(QStringLiteral("TRAN_CODE")))
        c->SetAsInteger(tranCode);
    {
        DbTransaction tr(f.direct ? DirectConnection() : AcctDataConnection());
        putQuiet(h, f.number, GetNextVoucherNo(tr, dmAccounts->AC_ActiveFinYrCode(), tranCode));
        tr.commit();
    }
    QDate date = WorkingDate.isValid() ? WorkingDate : QDate::currentDate();
    const QDate start = dmAccounts->AC_TrStDate().date(), end = dmAccounts->AC_TrEnDate().date();
    if (start.isValid() && date < start)
        date = start;
    if (end.isValid() && date > end)
        date = end;
    put(h, f.date, QDateTime(date, QTime(0, 0)));
    if (h.FindField(QStringLiteral("CURRENCY_CODE")) && isNull(h, "CURRENCY_CODE")) {
        put(h, "CURRENCY_CODE", dmAccounts->AC_BaseCurrency());
        F(h, "CONV_RATE").SetAsFloat(1);
    }
    if (Field *s = h.FindField(QStringLiteral("TRAN_STATUS")))
        s->SetAsString(QStringLiteral("A"));
    for (const char *user : {"USERID", "USER_ID"})
        if (Field *u = h.FindField(QLatin1String(user)))
            u->SetAsString(CurrentUserID);
}

namespace {
// Rows the database refused, with the message of the last one.
class SaveRefusal : public MolvoError {
public:
    using MolvoError::MolvoError;
};

// Applies every dataset in order; refused rows end the attempt (as a lost race when another transaction
// only held them).
void applyAll(UpdateBatch &batch, const QList<DataSet *> &datasets) {
    int errors = 0;
    for (DataSet *ds : datasets)
        if (ds->Active())
            errors += batch.Apply(*ds, -1);
    if (errors == 0)
        return;
    if (batch.AllConflicts())
        throw RaceLostError<SaveRefusal>(batch.LastRefusal());
    throw SaveRefusal(batch.LastRefusal());
}

// The outcome of a save that raised, as the screens report it.
void failed(TIvSaveResult &result, const std::exception &e) {
    if (const auto *refusal = dynamic_cast<const SaveRefusal *>(&e)) {
        result.outcome = TIvSaveResult::Outcome::Refused;
        result.message = QStringLiteral("Error: ") + refusal->message();
    } else if (const auto *db = dynamic_cast<const DbError *>(&e)) {
        result.outcome = TIvSaveResult::Outcome::Failed;
        result.message = QStringLiteral("Error: ") + db->message();
    } else if (const auto *own = dynamic_cast<const MolvoError *>(&e)) {
        result.outcome = TIvSaveResult::Outcome::Failed;
        result.message = own->message();
    } else {
        result.outcome = TIvSaveResult::Outcome::Failed;
        result.message = QStringLiteral("Error: ") + exceptionText(e);
    }
}
}  // namespace

TIvSaveResult TI_DataModule::SaveDocument(TIvFamily &f, const TIvSaveOptions &options) {
    TIvSaveResult result;
    DbConnection &connection = f.direct ? DirectConnection() : AcctDataConnection();
    if (!connection.activeTransactions().isEmpty()) {
        result.outcome = TIvSaveResult::Outcome::Busy;
        result.message = kBusy;
        return result;
    }
    DataSet &h = f.master();
    QList<DataSet *> details;
    for (DataChain *c : {f.det, f.acc, f.narr})
        if (c && c->cds.Active())
            details << &c->cds;
    for (DataChain *c : f.others)
        if (c->cds.Active())
            details << &c->cds;

    // The user's pending lines reach the header's totals before the header is posted.
    for (DataSet *d : details) d->CheckBrowseMode();
    const bool isNew = pendingInsert(h);
    SetIVErrorMessage(QString());
    BusyScope busy;
    SaveAttempts attempts(connection, QList<DataSet *>{&h} + details);
    try {
        attempts.run([&](DbTransaction &tr) {
            if (h.IsEditing())
                h.Post();
            const qint32 key = I(h, f.key);
            const qint32 code =
                h.FindField(QStringLiteral("TRAN_CODE")) ? I(h, "TRAN_CODE") : f.defaultTranCode;
            const qint32 year = I(h, "FIN_YR_CODE");
            UpdateBatch batch(tr);
            qint32 number = I(h, f.number);
            if (isNew && f.numbered) {
                // Another workstation may have taken the number since the entry began: the next free one.
                number = GetNextVoucherNo(tr, year, code);
                if (number != I(h, f.number)) {
                    editQuietly(h);
                    putQuiet(h, f.number, number);
                    h.Post();
                }
                ClaimVoucherNo(tr, year, code, number, NumberingCaller::Inventory);
            }
            if (f.logged) {
                const QDateTime date = F(h, f.date).AsDateTime();
                const double amount = ivsql::number(fieldValue(h, "AMOUNT"));
                const bool cancelled = S(h, "TRAN_STATUS") == QLatin1String("C");
                const Field *party = h.FindField(QStringLiteral("AC_CODE"));
                const Field *total = h.FindField(QStringLiteral("AMOUNT"));
                const double oldAmount = isNew || !total ? 0.0 : ivsql::number(total->OldValue());
                // The log never stops a save.
                UpdateTransLog(tr, code, key, number,
                               isNew       ? QStringLiteral("Insert")
                               : cancelled ? QStringLiteral("Cancel")
                                           : QStringLiteral("Edit"),
                               date, isNew ? date : F(h, f.date).OldValue().toDateTime(),
                               party ? party->AsString() : QString(),
                               isNew || !party ? QString() : party->OldValue().toString(), amount, oldAmount,
                               amount, oldAmount, options.remarks);
            }
            applyAll(batch, QList<DataSet *>{&h} + details);
            if (f.posts) {
                DbStatement st(tr, QStringLiteral("EXECUTE PROCEDURE PROC_UPDATESTOCK(:C, :K, 0)"));
                st.setParam(QStringLiteral("C"), code);
                st.setParam(QStringLiteral("K"), key);
                st.execute();
            }
            if (options.afterPost)
                options.afterPost(tr);
            batch.Commit();
            result.key = key;
            result.number = number;
        });
    } catch (const std::exception &e) {
        failed(result, e);
        SetIVErrorMessage(result.message.startsWith(QLatin1String("Error: ")) ? result.message.mid(7)
                                                                              : result.message);
        return result;
    }
    result.outcome = TIvSaveResult::Outcome::Saved;
    afterSaved(f, result);
    return result;
}

TIvSaveResult TI_DataModule::SaveMasters(const QList<DataSet *> &datasets) {
    TIvSaveResult result;
    DbConnection &connection = AcctDataConnection();
    if (!connection.activeTransactions().isEmpty()) {
        result.outcome = TIvSaveResult::Outcome::Busy;
        result.message = kBusy;
        return result;
    }
    QList<DataSet *> active;
    for (DataSet *ds : datasets)
        if (ds->Active()) {
            ds->CheckBrowseMode();
            active << ds;
        }
    SaveAttempts attempts(connection, active);
    try {
        attempts.run([&](DbTransaction &tr) {
            UpdateBatch batch(tr);
            applyAll(batch, active);
            batch.Commit();
        });
    } catch (const std::exception &e) {
        failed(result, e);
        return result;
    }
    result.outcome = TIvSaveResult::Outcome::Saved;
    return result;
}

// The status of the documents a committed save took from: the orders behind a purchase or goods
// received, the delivery orders behind an invoice. A failure leaves the save as it is and is kept for the
// screen to show.
void TI_DataModule::afterSaved(TIvFamily &f, const TIvSaveResult &result) {
    statusUpdateError_.clear();
    if (&f == &famPch)
        statusUpdateError_ = UpdatePoStatusEx(result.key, QStringLiteral("PCH"));
    else if (&f == &famGRV)
        statusUpdateError_ = UpdatePoStatusEx(result.key, QStringLiteral("GRV"));
    else if (&f == &famInv)
        statusUpdateError_ = UpdateDoStatusEx(result.key);
}
