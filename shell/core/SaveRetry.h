#pragma once
// Saves that run again by themselves. When several workstations save at once, a save can find that
// another got there first: the document number it claims, or a row it writes, changed, locked or
// deadlocked by another transaction. Such a lost race says nothing about the user's entry, so the save
// is rolled back, its datasets are put back as they were before it began, and after a short random
// pause it runs again in a new transaction, a bounded number of times; only when every attempt lost
// does the caller report the last failure. Every save sequence runs its attempts here:
//
//   SaveAttempts attempts(connection, {&header, &lines});
//   attempts.run([&](DbTransaction &tr) { ... write, claim the number last, commit ... });
//
// A connection lost while an attempt writes runs the save again as well: nothing of it was committed, and
// the next attempt's transaction makes the connection again (waiting for the server). A commit whose answer
// was lost is not run again here; the row save asks the database about it (RowSave.h).
//
// A save that posts to the ledger adds to balance parts of its own transaction (ACBALANCE is their
// sum), so concurrent saves never wait on one balance row; every few successful runs the committed
// parts are folded into their accounts' resting rows, which keeps ACBALANCE quick to read.
// Window-free; main thread only.

#include "platform/data/DataSet.h"

#include <QList>

#include <exception>
#include <functional>

class DbConnection;
class DbTransaction;

// Marks an error as a race lost to another workstation: RaceLostError<EMvException> is caught as
// EMvException by code that does not retry, and recognised by SaveAttempts.
class RaceLost {
public:
    virtual ~RaceLost() = default;
};

template <class Error>
class RaceLostError : public Error, public RaceLost {
public:
    using Error::Error;
};

struct SaveRetryPolicy {
    int attempts = 6;        // runs in all, the first included
    int pauseMs = 20;        // before attempt n a random pause of up to pauseMs * 2^(n-2), at most 1 s
    int lockTimeoutSec = 3;  // the wait for a row another transaction holds; then the attempt has lost
    // The wait for a number counter another workstation's open save holds, in waits of lockTimeoutSec
    // inside the save's claim, with a notice; past it the save is refused and not run again.
    int heldCounterWaitSec = 30;
    int foldEvery = 32;  // successful runs of this program between folds of the balance parts; 0: never
};

// The policy of every save sequence (tests shorten it).
SaveRetryPolicy &SavePolicy();

// What another attempt may win: a RaceLost error, or a DbError of an update conflict, deadlock or lock
// timeout.
bool IsLostRace(const std::exception &e);

class SaveAttempts {
public:
    SaveAttempts(DbConnection &connection, QList<DataSet *> datasets, SaveRetryPolicy policy = SavePolicy());

    // Runs body in a new read-committed transaction with the policy's lock timeout until it returns.
    // The body writes and commits as its last act; it never rolls back itself but raises, and the
    // transaction is rolled back. After a lost race the datasets are restored, and after a pause the
    // next attempt runs; when the last attempt lost, or anything else was raised, the datasets are
    // restored and the error is raised again.
    void run(const std::function<void(DbTransaction &)> &body);

    int attemptsMade() const { return made_; }  // by the last run

private:
    DbConnection &connection_;
    QList<DataSet *> datasets_;
    SaveRetryPolicy policy_;
    int made_ = 0;
};

// Folds every committed balance part into its resting row, in a transaction of its own. Never waits: a
// fold that meets another one leaves the parts to a later fold; ACBALANCE reads the same figures either
// way.
void FoldBalanceParts(DbConnection &connection);
