#include "SaveRetry.h"

#include "platform/db/Database.h"

#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <vector>

SaveRetryPolicy &SavePolicy() {
    static SaveRetryPolicy policy;
    return policy;
}

bool IsLostRace(const std::exception &e) {
    if (dynamic_cast<const RaceLost *>(&e))
        return true;
    const auto *db = dynamic_cast<const DbError *>(&e);
    return db && db->isUpdateConflict();
}

SaveAttempts::SaveAttempts(DbConnection &connection, QList<DataSet *> datasets, SaveRetryPolicy policy)
    : connection_(connection), datasets_(std::move(datasets)), policy_(policy) {}

void SaveAttempts::run(const std::function<void(DbTransaction &)> &body) {
    std::vector<DataSetSnapshot> kept;
    kept.reserve(size_t(datasets_.size()));
    for (DataSet *ds : datasets_) kept.push_back(ds->TakeSnapshot());
    const auto restore = [&] {
        for (qsizetype i = 0; i < datasets_.size(); ++i) datasets_[i]->RestoreSnapshot(kept[size_t(i)]);
    };
    const int attempts = std::max(1, policy_.attempts);
    DbTransactionOptions options;
    options.lockTimeoutSec = std::max(0, policy_.lockTimeoutSec);
    for (made_ = 1;; ++made_) {
        bool started = false;
        try {
            DbTransaction tr(connection_, options);  // makes a lost connection again, waiting for the server
            started = true;
            body(tr);
            break;
        } catch (const std::exception &e) {
            restore();
            // A link lost while the attempt wrote took nothing with it: the next attempt starts on a new
            // one. One the start could not make again has been waited for already.
            const auto *db = dynamic_cast<const DbError *>(&e);
            const bool linkLost = started && db && db->isConnectionLost() && !db->commitInDoubt();
            if (made_ >= attempts || !(IsLostRace(e) || linkLost))
                throw;
        } catch (...) {
            restore();
            throw;
        }
        // Workstations that met on one row come back at different moments.
        const int ceiling = std::min(1000, policy_.pauseMs << std::min(made_ - 1, 10));
        if (ceiling > 0)
            QThread::msleep(QRandomGenerator::global()->bounded(ceiling + 1));
    }
    static int succeeded = 0;
    if (policy_.foldEvery > 0 && ++succeeded % policy_.foldEvery == 0)
        FoldBalanceParts(connection_);
}

void FoldBalanceParts(DbConnection &connection) {
    DbTransactionOptions options;
    options.wait = false;
    try {
        DbTransaction tr(connection, options);
        DbStatement fold(tr, QStringLiteral("EXECUTE PROCEDURE PROC_ACBALANCE_FOLD"));
        fold.execute();
        fold.close();
        tr.commit();
    } catch (const DbError &) {
        // Another fold holds these rows, or the fold could not run: the parts stay until a later fold,
        // and the balances read the same.
    }
}
