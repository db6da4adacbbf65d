#include "shell/core/RowSave.h"

#include "platform/data/DataSet.h"
#include "platform/data/ExceptionText.h"
#include "platform/data/Provider.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/Errors.h"
#include "shell/core/SaveRetry.h"

namespace {

// Rows the database refused, with the message of the last one.
class RowsRefused : public MolvoError {
public:
    using MolvoError::MolvoError;
};

// The answer of a commit was lost and the database says the save did not land: the save runs again.
class AnswerLost : public std::runtime_error, public RaceLost {
public:
    AnswerLost() : std::runtime_error("the commit's answer was lost and the save did not land") {}
};

// A save whose outcome the database could not be asked about.
class OutcomeUnknown : public MolvoError {
public:
    using MolvoError::MolvoError;
};

// Marks every dataset's changes as written, as a commit does: the save landed in a run whose answer was
// lost (the datasets hold what that run applied) or in an earlier one (they hold the entry as the user left
// it, which the database holds as well).
void markWritten(const QList<DataSet *> &datasets) {
    for (DataSet *ds : datasets)
        if (ds->Active()) {
            ds->CheckBrowseMode();
            ds->CommitUpdates();
        }
}

}  // namespace

TRowSaveResult SaveRows(DbConnection &connection, const TRowSave &save) {
    TRowSaveResult result;
    if (save.refuseWhenBusy && !connection.activeTransactions().isEmpty()) {
        result.outcome = TRowSaveResult::Outcome::Busy;
        return result;
    }
    const std::optional<TSaveDocument> &document = save.document;
    if (document && HasPendingSaves(connection)) {
        // Saves whose answers were lost before: the user hears what became of them first. The one being
        // saved again landed already when its document is among them.
        try {
            for (const TPendingSave &p : ResolvePendingSaves(connection))
                if (p.number && p.tranCode == document->tranCode && p.docKey == document->key &&
                    document->key != 0) {
                    markWritten(save.datasets);
                    result.outcome = TRowSaveResult::Outcome::Saved;
                    result.confirmed = true;
                    result.number = *p.number;
                    return result;
                }
        } catch (const std::exception &e) {
            result.outcome = TRowSaveResult::Outcome::Failed;
            result.message = exceptionText(e);
            result.error = std::current_exception();
            return result;
        }
    }
    const QString key = document ? NewSaveAttemptKey() : QString();
    SaveAttempts attempts(connection, save.datasets);
    try {
        attempts.run([&](DbTransaction &tr) {
            UpdateBatch batch(tr);
            if (save.before)
                save.before(tr);
            for (DataSet *ds : save.datasets)
                if (ds->Active())
                    batch.Apply(*ds, -1);
            if (batch.ErrorCount() > 0) {
                // Rows another save held, or the link lost while they were written (nothing of them was
                // kept): a new attempt, on the link made again, may get them.
                if (batch.AllConflicts() || connection.lost())
                    throw RaceLostError<RowsRefused>(batch.LastRefusal());
                throw RowsRefused(batch.LastRefusal());
            }
            if (save.after)
                save.after(tr);
            const bool keyInRow = document && save.attemptInRow && save.attemptInRow(tr, key);
            // Noted before the last writes: a number claimed there is held only from its claim to the commit.
            if (document)
                NotePendingSave(connection, key, *document);
            if (save.last)
                save.last(tr);
            if (!document) {
                batch.Commit();
                return;
            }
            if (!keyInRow)
                WriteSaveAttempt(tr, key, *document);
            try {
                batch.Commit();
            } catch (const DbError &e) {
                if (!e.commitInDoubt())
                    throw;
                std::optional<qint64> landed;
                try {
                    landed = LandedSaveNumber(connection, key, document->tranCode,
                                              document->key);  // makes the connection again first
                } catch (const std::exception &) {
                    throw OutcomeUnknown(SaveOutcomeUnknownMessage(document->kind));
                }
                if (!landed)
                    throw AnswerLost();
                batch.MarkCommitted();
                result.confirmed = true;
                result.number = *landed;
            }
        });
        if (document) {
            ClearPendingSave(connection, key);
            if (!result.confirmed)
                result.number = document->number ? document->number() : 0;
        }
        result.outcome = TRowSaveResult::Outcome::Saved;
    } catch (const SaveAttemptLanded &) {
        // A run met its key: an earlier run, whose answer was lost, landed after all. The datasets are
        // back at the user's entry, which is what landed.
        try {
            const std::optional<qint64> landed =
                LandedSaveNumber(connection, key, document->tranCode, document->key);
            ClearPendingSave(connection, key);
            markWritten(save.datasets);
            result.outcome = TRowSaveResult::Outcome::Saved;
            result.confirmed = true;
            result.number = landed.value_or(0);
        } catch (const std::exception &) {
            result.outcome = TRowSaveResult::Outcome::Failed;
            result.message = SaveOutcomeUnknownMessage(document->kind);
            result.error = std::current_exception();
        }
    } catch (const RowsRefused &e) {
        if (document)
            ClearPendingSave(connection, key);
        result.outcome = TRowSaveResult::Outcome::Refused;
        result.message = e.message();
    } catch (const OutcomeUnknown &e) {
        // The note stays: the next save on this connection, or the next sign-in, asks again.
        result.outcome = TRowSaveResult::Outcome::Failed;
        result.message = e.message();
        result.error = std::current_exception();
    } catch (const SilentAbort &) {
        if (document)
            ClearPendingSave(connection, key);
        result.outcome = TRowSaveResult::Outcome::Failed;
        result.error = std::current_exception();
    } catch (const std::exception &e) {
        if (document)
            ClearPendingSave(connection, key);
        result.outcome = TRowSaveResult::Outcome::Failed;
        result.message = exceptionText(e);
        result.error = std::current_exception();
    }
    result.attempts = attempts.attemptsMade();
    if (result.confirmed)
        Tell(SavedAfterLostAnswerMessage(document->kind, result.number), mtInformation);
    return result;
}
