#include "shell/core/RowSave.h"

#include "platform/data/DataSet.h"
#include "platform/data/ExceptionText.h"
#include "platform/data/Provider.h"
#include "platform/db/Database.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SaveRetry.h"

namespace {

// Rows the database refused, with the message of the last one.
class RowsRefused : public MolvoError {
public:
    using MolvoError::MolvoError;
};

}  // namespace

TRowSaveResult SaveRows(DbConnection &connection, const TRowSave &save) {
    TRowSaveResult result;
    if (save.refuseWhenBusy && !connection.activeTransactions().isEmpty()) {
        result.outcome = TRowSaveResult::Outcome::Busy;
        return result;
    }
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
                if (batch.AllConflicts())  // rows another save held: a new attempt may get them
                    throw RaceLostError<RowsRefused>(batch.LastRefusal());
                throw RowsRefused(batch.LastRefusal());
            }
            if (save.after)
                save.after(tr);
            batch.Commit();
        });
        result.outcome = TRowSaveResult::Outcome::Saved;
    } catch (const RowsRefused &e) {
        result.outcome = TRowSaveResult::Outcome::Refused;
        result.message = e.message();
    } catch (const SilentAbort &) {
        result.outcome = TRowSaveResult::Outcome::Failed;
        result.error = std::current_exception();
    } catch (const std::exception &e) {
        result.outcome = TRowSaveResult::Outcome::Failed;
        result.message = exceptionText(e);
        result.error = std::current_exception();
    }
    result.attempts = attempts.attemptsMade();
    return result;
}
