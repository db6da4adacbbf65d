// A new inventory document and the one save sequence of every inventory document: on the row save of the
// program (SaveRows), one transaction on the family's connection holds the claim of the visible number
// (TRANNO or the branch counter), the writes the document kind adds beside its rows, the header and every
// detail the family keeps, the stock procedure's posting and the transaction log, whose row carries the
// save's attempt key; all commit or all roll back, and a failed save leaves the user's entry in the datasets
// so that it can be corrected and saved again. Around it the shared save and cancel of a family's document in
// view (SaveFamily, CancelFamily), which run the family's hooks, and the checks the families' hooks share.
#include "I_InvDataModule.h"
#include "I_InvLkpDataModule.h"
#include "IvRules.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/data/DataSetScopes.h"
#include "platform/data/ExceptionText.h"
#include "platform/data/Provider.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/Numbering.h"
#include "shell/core/RowSave.h"
#include "shell/core/SaveRetry.h"
#include "shell/core/SessionState.h"
#include "shell/core/TransLog.h"

#include <QHash>

#include <memory>
#include <optional>

using namespace ivrules;

namespace {

const QString kBusy = QStringLiteral(
    "The document was not saved: another transaction is still open on this connection.\r"
    "Save again when it has finished.");

}  // namespace

QDateTime TIvShared::DateInYear() {
    QDate date = WorkingDate.isValid() ? WorkingDate : QDate::currentDate();
    const QDate start = dmAccounts->AC_TrStDate().date(), end = dmAccounts->AC_TrEnDate().date();
    if (start.isValid() && date < start)
        date = start;
    if (end.isValid() && date > end)
        date = end;
    return QDateTime(date, QTime(0, 0));
}

void TIvShared::NewDocument(TIvFamily &f, qint32 tranCode) {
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
    putQuiet(h, f.number,
             GetNextVoucherNo(f.direct ? DirectConnection() : AcctDataConnection(),
                              dmAccounts->AC_ActiveFinYrCode(), tranCode));
    put(h, f.date, DateInYear());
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

// The outcome of a save the row save did not complete, as the screens report it.
void reportFailure(TIvSaveResult &result, const TRowSaveResult &rows) {
    switch (rows.outcome) {
        case TRowSaveResult::Outcome::Saved:
            return;
        case TRowSaveResult::Outcome::Busy:
            result.outcome = TIvSaveResult::Outcome::Busy;
            result.message = kBusy;
            return;
        case TRowSaveResult::Outcome::Refused:
            result.outcome = TIvSaveResult::Outcome::Refused;
            result.message = QStringLiteral("Error: ") + rows.message;
            return;
        case TRowSaveResult::Outcome::Failed:
            break;
    }
    result.outcome = TIvSaveResult::Outcome::Failed;
    try {
        if (rows.error)
            std::rethrow_exception(rows.error);
        result.message = rows.message;
    } catch (const DbError &e) {
        result.insufficientStock =
            e.exceptionName().compare(QLatin1String("E_INSUFFICIENT_STOCK"), Qt::CaseInsensitive) == 0 ||
            e.message().contains(QLatin1String("E_INSUFFICIENT_STOCK"));
        const QString worded = WordedDbError(e);
        result.message = worded.isEmpty() ? QStringLiteral("Error: ") + e.message() : worded;
    } catch (const SilentAbort &) {
        result.message.clear();
    } catch (const MolvoError &e) {
        result.message = e.message();
    } catch (const std::exception &e) {
        result.message = QStringLiteral("Error: ") + exceptionText(e);
    }
}

}  // namespace

TIvSaveResult TIvShared::SaveDocument(TIvFamily &f, const TIvSaveOptions &options) {
    TIvSaveResult result;
    DataSet &h = f.master();
    TRowSave save;
    save.datasets << &h;
    for (DataChain *c : {f.det, f.acc, f.narr})
        if (c && c->cds.Active())
            save.datasets << &c->cds;
    for (DataChain *c : f.others)
        if (c->cds.Active())
            save.datasets << &c->cds;
    for (DataSet *ds : options.alsoApply)
        if (ds->Active())
            save.datasets << ds;
    DbConnection &connection = f.direct ? DirectConnection() : AcctDataConnection();
    if (!connection.activeTransactions().isEmpty()) {
        result.outcome = TIvSaveResult::Outcome::Busy;
        result.message = kBusy;
        return result;
    }

    // The user's pending lines reach the header's totals before the header is posted.
    for (DataSet *d : save.datasets)
        if (d != &h)
            d->CheckBrowseMode();
    const bool isNew = pendingInsert(h);
    BusyScope busy;
    TIvSaveContext doc;
    struct TLogRow {
        QString kind;
        QDateTime date, prevDate;
        QString account, prevAccount;
        Currency amount, prevAmount, net, prevNet;
    };
    std::optional<TLogRow> log;
    save.document =
        TSaveDocument{options.remarks.isEmpty() ? QStringLiteral("document") : options.remarks,
                      h.FindField(QStringLiteral("TRAN_CODE")) ? I(h, "TRAN_CODE") : f.defaultTranCode,
                      I(h, f.key), [&doc] { return qint64(doc.number); }};
    save.before = [&](DbTransaction &tr) {
        if (h.IsEditing())
            h.Post();
        log.reset();
        doc = TIvSaveContext{};
        doc.isNew = isNew;
        doc.key = I(h, f.key);
        doc.code = h.FindField(QStringLiteral("TRAN_CODE")) ? I(h, "TRAN_CODE") : f.defaultTranCode;
        doc.year = I(h, "FIN_YR_CODE");
        doc.number = I(h, f.number);
        doc.cancelled =
            h.FindField(QStringLiteral("TRAN_STATUS")) && S(h, "TRAN_STATUS") == QLatin1String("C");
        if (isNew && f.numbered) {
            qint32 branchNo = 0;
            if (!options.branchCounter.isEmpty() && BranchEnabled &&
                h.FindField(QStringLiteral("BRANCH_CODE")) && !empty(h, "BRANCH_CODE"))
                branchNo = ClaimNextBranchNo(tr, options.branchCounter, S(h, "BRANCH_CODE").trimmed(),
                                             NumberingCaller::Inventory);
            // Another workstation may have taken the number shown since the entry began: the next free one.
            // The rows carry their number, so it is claimed before they are written.
            doc.number = branchNo > 0
                             ? branchNo
                             : ClaimNextVoucherNo(tr, doc.year, doc.code, 0, NumberingCaller::Inventory);
            const bool refChanges =
                branchNo > 0 && !options.branchRefField.isEmpty() &&
                F(h, options.branchRefField.toLatin1().constData()).AsString() != QString::number(branchNo);
            if (doc.number != I(h, f.number) || refChanges) {
                dsutil::editQuietly(h);
                putQuiet(h, f.number, doc.number);
                if (refChanges)
                    putQuiet(h, options.branchRefField.toLatin1().constData(), QString::number(branchNo));
                h.Post();
            }
        }
        if (f.logged) {
            const QDateTime date = F(h, f.date).AsDateTime();
            const Field *party = options.logAccount ? h.FindField(QStringLiteral("AC_CODE")) : nullptr;
            const Field *total = h.FindField(options.itemTotalField.isEmpty() ? QStringLiteral("AMOUNT")
                                                                              : options.itemTotalField);
            const Currency amount = total ? total->AsCurrency() : Currency();
            const Field *netField =
                options.netAmountField.isEmpty() ? total : h.FindField(options.netAmountField);
            const Currency net = options.zeroNetAmount ? Currency()
                                 : netField            ? netField->AsCurrency()
                                                       : amount;
            TIvEditStart start;
            if (options.editStart) {
                start = *options.editStart;
            } else if (!isNew) {
                start.date = F(h, f.date).OldValue().toDateTime();
                start.acCode = party ? party->OldValue().toString() : QString();
                start.itemTotal = total ? oldC(*total) : Currency();
                start.netAmount = start.itemTotal;
            }
            const QString kind = isNew           ? QStringLiteral("Insert")
                                 : doc.cancelled ? QStringLiteral("Cancel")
                                                 : QStringLiteral("Edit");
            if (options.zeroNetAmount)
                start.netAmount = Currency();
            log = TLogRow{kind,
                          date,
                          isNew ? date : start.date,
                          party ? party->AsString() : QString(),
                          isNew ? QString() : start.acCode,
                          amount,
                          isNew ? Currency() : start.itemTotal,
                          net,
                          isNew ? Currency() : start.netAmount};
        }
        if (options.beforeRows)
            options.beforeRows(tr, doc);
    };
    // The log row, read as the save began, is written last and carries the attempt key: the save writes no
    // attempt row of its own.
    save.attemptInRow = [&](DbTransaction &tr, const QString &attemptKey) {
        if (!log)
            return false;
        if (!UpdateTransLog(tr, doc.code, doc.key, doc.number, log->kind, log->date, log->prevDate,
                            log->account, log->prevAccount, log->amount, log->prevAmount, log->net,
                            log->prevNet, options.remarks, attemptKey))
            throw InitError(TransLogFailedMessage);
        return true;
    };
    save.after = [&](DbTransaction &tr) {
        if (f.posts) {
            // Every document is posted here, in its own transaction, however many lines it has.
            DbStatement st(tr, QStringLiteral("EXECUTE PROCEDURE PROC_UPDATESTOCK(:C, :K, 0)"));
            st.setParam(QStringLiteral("C"), doc.code);
            st.setParam(QStringLiteral("K"), doc.key);
            st.execute();
        }
        if (options.afterPost)
            options.afterPost(tr, doc);
    };
    const TRowSaveResult rows = SaveRows(connection, save);
    result.attempts = rows.attempts;
    if (!rows.saved()) {
        reportFailure(result, rows);
        return result;
    }
    result.outcome = TIvSaveResult::Outcome::Saved;
    result.key = doc.key;
    result.number = rows.confirmed ? qint32(rows.number) : doc.number;  // confirmed: the number that landed
    afterSaved(f, result);
    return result;
}

// ---- the shared save and cancel of a family's document in view ---------------------------------------

TIvSaveResult TIvShared::SaveFamily(TIvFamily &f, const std::optional<TIvEditStart> &editStart) {
    const TIvSaveHooks &hooks = f.saveHooks;
    if (!hasDocument(f.master()))
        return TIvSaveResult::stopped();
    if (hooks.check && !hooks.check())
        return TIvSaveResult::stopped();
    TIvSaveOptions options;
    if (hooks.options)
        hooks.options(options);
    options.editStart = editStart;
    const TIvSaveResult result = saveShown(f, options);
    if (result.saved() && hooks.saved)
        hooks.saved(result);
    return result;
}

TIvSaveResult TIvShared::CancelFamily(TIvFamily &f, const std::optional<TIvEditStart> &editStart) {
    const TIvCancelHooks &hooks = f.cancelHooks;
    DataSet &h = f.master();
    if (!h.Active() || h.IsEmpty() || S(h, "TRAN_STATUS") == QLatin1String("C"))
        return TIvSaveResult::stopped();
    if (hooks.check)
        hooks.check();
    const auto back = [&] {
        for (DataSet *ds : hooks.alsoStored)
            if (ds->Active()) {
                if (ds->IsEditing())
                    ds->Cancel();
                ds->CancelUpdates();
            }
        if (h.IsEditing())
            h.Cancel();
        h.CancelUpdates();
    };
    TIvSaveResult result;
    try {
        h.Edit();
        F(h, "TRAN_STATUS").SetAsString(QStringLiteral("C"));
        if (hooks.marking)
            hooks.marking();
        h.Post();
        result = hooks.save ? hooks.save(editStart) : SaveFamily(f, editStart);
    } catch (...) {
        back();
        throw;
    }
    if (!result.saved())
        back();
    return result;
}

// ---- the checks the families share ------------------------------------------------------------------

// When the transaction control of the document's code makes user field 1 mandatory, the field that shows
// it must be filled: "<its caption> cannot be empty.".
void TIvShared::requireUserField1(TIvFamily &f, const char *field, const QString &message, qint32 code) {
    DataSet &h = f.master();
    const QVariantList control =
        ivsql::row(AcctDataConnection(),
                   QStringLiteral("SELECT UFLD1MANDATORY, UFLD1CAPTION FROM TRANCTRL WHERE TRAN_CODE = :C"),
                   {{QStringLiteral("C"), code > 0 ? code : codeOf(h)}});
    if (!control.isEmpty() && control.at(0).toInt() == 1 && empty(h, field))
        throw InitError(!message.isEmpty()
                            ? message
                            : control.at(1).toString().trimmed() + QStringLiteral(" cannot be empty."));
}

void TIvShared::requirePartyAndDate(TIvFamily &f) {
    if (empty(f.master(), "AC_CODE"))
        throw InitError(kNoParty);
    if (isNull(f.master(), f.date))
        throw InitError(kNoDate);
}

void TIvShared::requireCurrencyAndRate(TIvFamily &f) {
    if (empty(f.master(), "CURRENCY_CODE"))
        throw InitError(kNoCurrency);
    if (N(f.master(), "CONV_RATE") <= 0)
        throw InitError(kBadRate);
}

bool TIvShared::checkLocationStock(TIvFamily &f, const TIvStockCheck &check) {
    if (SettingInt("NSTOCK") == 1)
        return true;
    DataSet &l = f.lines();
    if (!l.Active() || l.IsEmpty())
        return true;
    struct Line {
        qint32 prod, loc;
        double base;
        bool check, drawn;
        QString desc;
    };
    QList<Line> lines;
    {
        ControlsOff quiet(l);
        for (l.First(); !l.Eof(); l.Next())
            lines.append({I(l, "PRODKEY"), I(l, "LOCKEY"), N(l, "TOTALQTY"),
                          l.GetUpdateStatus() == check.which, check.drawnKey && !noKey(l, check.drawnKey),
                          S(l, "PRODDESC")});
        l.First();
    }
    // Each product's kind and its stock at the location, read once for the lines checked, by one prepared
    // statement in the connection's kept read transaction (no transaction started).
    struct Stock {
        bool nonStock = false;
        double stock = 0;
    };
    QHash<QPair<qint32, qint32>, Stock> stocks;
    DbConnection &connection = DirectConnection();
    RunAgainAfterLostLink(connection, [&] {
        stocks.clear();
        DbTransaction &tr = connection.readTransaction();
        std::unique_ptr<DbStatement> st;
        for (const Line &line : lines) {
            const QPair<qint32, qint32> at{line.prod, line.loc};
            if (!line.check || line.drawn || stocks.contains(at))
                continue;
            if (!st)
                st = std::make_unique<DbStatement>(
                    tr,
                    QStringLiteral("SELECT P.NONSTOCK, L.LPKGSTOCK FROM I_PRODUCT P LEFT JOIN I_PRODLOC L "
                                   "ON L.PRODKEY = P.PRODKEY AND L.LOCKEY = :L WHERE P.PRODKEY = :P"));
            st->setParam(QStringLiteral("P"), line.prod);
            st->setParam(QStringLiteral("L"), line.loc);
            st->execute();
            Stock found;
            if (st->next()) {
                found.nonStock = !st->isNull(0) && st->value(0).toInt() == 1;
                found.stock = ivsql::number(st->value(1));
                st->close();
            }
            stocks.insert(at, found);
        }
    });
    // A document never stored holds nothing anywhere yet.
    const bool stored = !pendingInsert(f.master());
    for (const Line &line : lines) {
        if (!line.check || line.drawn)
            continue;
        const Stock &at = stocks[{line.prod, line.loc}];
        if (check.stockOnly && at.nonStock)
            continue;
        double demand = 0;
        for (const Line &other : lines)
            if (other.prod == line.prod && other.loc == line.loc && !other.drawn)
                demand += other.base;
        const double held = check.held && stored ? check.held(line.prod, line.loc) : 0;
        const double after = at.stock + (check.incoming ? demand - held : held - demand);
        if (after < -1e-9) {
            Tell(check.shortText + line.desc, check.type);
            return false;
        }
    }
    return true;
}

// The one save of a document and what the user is told of it: a refusal of the database as an error, a
// stock the database refused as "Insufficient Stock for item(s)", one product at two locations by its own
// text (where the family says so), any other failure as information; a saved document is opened again as
// stored, and a document that moves stock reads the product-location list again when it is open (where the
// family says so).
TIvSaveResult TIvShared::saveShown(TIvFamily &f, const TIvSaveOptions &options) {
    TIvSaveResult result = SaveDocument(f, options);
    if (!result.saved()) {
        if (f.saveHooks.sameItemText &&
            result.message.contains(QLatin1String("multiple rows in singleton select"), Qt::CaseInsensitive))
            result.message = SameItemTwoLocationsMessage;
        else if (result.insufficientStock)
            result.message = InsufficientStockMessage;
        if (!result.message.isEmpty())
            Tell(result.message, result.outcome == TIvSaveResult::Outcome::Refused ? mtError : mtInformation);
        return result;
    }
    if (!StatusUpdateError().isEmpty())
        Tell(StatusUpdateError(), mtWarning);
    OpenDocument(f, result.key);
    // The stock list is read again only where a screen holds it open: nobody else pays for a whole master.
    if (f.posts && f.saveHooks.reopenStock && lookups().cdsProdLocL.Active())
        ReopenDataSet(lookups().cdsProdLocL);
    return result;
}

TIvSaveResult TIvShared::SaveMasters(const QList<DataSet *> &datasets) {
    TRowSave save;
    save.datasets = datasets;
    return SaveMasters(save);
}

TIvSaveResult TIvShared::SaveMasters(const TRowSave &request) {
    TIvSaveResult result;
    TRowSave save = request;
    save.datasets.clear();
    for (DataSet *ds : request.datasets)
        if (ds->Active()) {
            ds->CheckBrowseMode();
            save.datasets << ds;
        }
    const TRowSaveResult rows = SaveRows(AcctDataConnection(), save);
    result.attempts = rows.attempts;
    if (!rows.saved()) {
        reportFailure(result, rows);
        return result;
    }
    result.outcome = TIvSaveResult::Outcome::Saved;
    return result;
}

// The status of the documents a committed save took from (the family's hook: the orders behind a purchase
// or goods received, the delivery orders behind an invoice). A failure leaves the save as it is and is kept
// for the screen to show.
void TIvShared::afterSaved(TIvFamily &f, const TIvSaveResult &result) {
    statusUpdateError_ = f.saveHooks.afterCommit ? f.saveHooks.afterCommit(result.key) : QString();
}
