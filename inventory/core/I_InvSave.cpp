// A new inventory document and its save: one transaction on the family's connection holds the claim of
// the visible number, the transaction log, the header and every detail the family keeps, the stock
// procedure's posting and whatever the caller writes besides; all commit or all roll back, and a failed
// save leaves the user's entry in the datasets so that it can be corrected and saved again.
#include "I_InvDataModule.h"
#include "IvRules.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/data/Provider.h"
#include "platform/db/Database.h"
#include "shell/GlobalVars.h"
#include "shell/Numbering.h"
#include "shell/TransLog.h"

using namespace ivrules;

namespace {

const QString kBusy = QStringLiteral(
    "The document was not saved: another transaction is still open on this connection.\r"
    "Save again when it has finished.");

// Puts a posted header back into edit without its edit rules, so that what they keep at edit start stays
// the user's.
void editQuietly(DataSet &header) {
    if (isEditing(header) || !header.Active() || header.IsEmpty())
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
    const bool wasEditing = isEditing(h);
    const bool isNew = pendingInsert(h);
    const auto restore = [&] {
        if (wasEditing)
            editQuietly(h);
    };
    SetIVErrorMessage(QString());
    QString lastRefusal;
    try {
        if (isEditing(h))
            h.Post();
        const qint32 key = I(h, f.key);
        const qint32 code = h.FindField(QStringLiteral("TRAN_CODE")) ? I(h, "TRAN_CODE") : f.defaultTranCode;
        const qint32 year = I(h, "FIN_YR_CODE");
        DbTransaction tr(connection);
        UpdateBatch batch(tr);
        qint32 number = I(h, f.number);
        if (isNew && f.numbered) {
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
            // The log never stops a save.
            UpdateTransLog(tr, code, key, number,
                           isNew       ? QStringLiteral("Insert")
                           : cancelled ? QStringLiteral("Cancel")
                                       : QStringLiteral("Edit"),
                           date, isNew ? date : F(h, f.date).OldValue().toDateTime(),
                           fieldValue(h, "AC_CODE").toString(),
                           isNew ? QString() : F(h, "AC_CODE").OldValue().toString(), amount,
                           isNew ? 0.0 : ivsql::number(F(h, "AMOUNT").OldValue()), amount,
                           isNew ? 0.0 : ivsql::number(F(h, "AMOUNT").OldValue()), options.remarks);
        }
        int errors = 0;
        for (DataSet *ds : QList<DataSet *>{&h} + details) errors += batch.Apply(*ds, -1);
        if (errors > 0) {
            batch.Rollback();
            lastRefusal = batch.LastRefusal();
            if (lastRefusal.isEmpty())
                lastRefusal = IVErrorMessage();
            SetIVErrorMessage(lastRefusal);
            restore();
            result.outcome = TIvSaveResult::Outcome::Refused;
            result.message = QStringLiteral("Error: ") + lastRefusal;
            return result;
        }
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
    } catch (const DbError &e) {
        restore();
        result.outcome = TIvSaveResult::Outcome::Failed;
        result.message = QStringLiteral("Error: ") + e.message();
        SetIVErrorMessage(e.message());
        return result;
    } catch (const MolvoError &e) {
        restore();
        result.outcome = TIvSaveResult::Outcome::Failed;
        result.message = e.message();
        return result;
    } catch (const std::exception &e) {
        restore();
        result.outcome = TIvSaveResult::Outcome::Failed;
        result.message = QStringLiteral("Error: ") + QString::fromUtf8(e.what());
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
    QString lastRefusal;
    try {
        for (DataSet *ds : datasets)
            if (ds->Active())
                ds->CheckBrowseMode();
        DbTransaction tr(connection);
        UpdateBatch batch(tr);
        int errors = 0;
        for (DataSet *ds : datasets)
            if (ds->Active())
                errors += batch.Apply(*ds, -1);
        if (errors > 0) {
            batch.Rollback();
            lastRefusal = batch.LastRefusal();
            result.outcome = TIvSaveResult::Outcome::Refused;
            result.message = QStringLiteral("Error: ") + lastRefusal;
            return result;
        }
        batch.Commit();
    } catch (const DbError &e) {
        result.outcome = TIvSaveResult::Outcome::Failed;
        result.message = QStringLiteral("Error: ") + e.message();
        return result;
    } catch (const MolvoError &e) {
        result.outcome = TIvSaveResult::Outcome::Failed;
        result.message = e.message();
        return result;
    }
    result.outcome = TIvSaveResult::Outcome::Saved;
    return result;
}

void TI_DataModule::afterSaved(TIvFamily &, const TIvSaveResult &) {}
