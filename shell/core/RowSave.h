#pragma once
// The save of the rows a screen's datasets hold, with whatever else the save writes, in one transaction:
// all commit or all roll back. The attempts run through SaveAttempts, so a race lost to another
// workstation runs the save again by itself and the datasets are put back as the user left them after
// every failure. Rows the database refuses roll everything back; the result carries the server's message
// of the last one. A save that finds a transaction already open on the connection writes nothing
// (unless told otherwise). The
// caller posts its datasets and makes its own checks first, shows the result's message and reopens what
// it shows after. Every master save and the voucher save sequence run here. A save that names its
// document (TRowSave::document) knows whether it landed even when the answer of its commit is lost with the
// connection (SaveAttempt.h): the database is asked once the connection is back, and a save that landed
// is Saved with `confirmed` (the user is told "saved" with its number), one that did not runs again. No
// windows; main thread only.

#include "shell/core/SaveAttempt.h"

#include <QList>
#include <QString>

#include <exception>
#include <functional>

class DataSet;
class DbConnection;
class DbTransaction;

struct TRowSave {
    QList<DataSet *> datasets;  // applied in this order; inactive ones are passed over
    // Once per attempt inside its transaction, before the datasets are applied: rows they depend on,
    // preparing the datasets. Raising rolls the attempt back.
    std::function<void(DbTransaction &)> before;
    // Once per attempt, after the datasets were applied without a refusal and before the commit.
    std::function<void(DbTransaction &)> after;
    // With a document, once per attempt after `after`: writes the attempt key into a row the save writes
    // anyway (a voucher's transaction-log row) and returns whether it did; unset or false, the attempt row
    // is written after `last`.
    std::function<bool(DbTransaction &, const QString &attemptKey)> attemptInRow;
    // Once per attempt, the save's last writes before the commit (the number claimed last).
    std::function<void(DbTransaction &)> last;
    // A transaction already open on the connection refuses the save (Busy); saves on a connection that
    // holds no screen's transactions may run beside them.
    bool refuseWhenBusy = true;
    // The document the save writes: its attempt key and row go into its transaction (unset: none).
    std::optional<TSaveDocument> document;
};

struct TRowSaveResult {
    enum class Outcome {
        Saved,
        Busy,     // a transaction was open on the connection: nothing written, no message
        Refused,  // the database refused rows: rolled back; message is the server's of the last one
        Failed,   // an exception: rolled back; message is its text (empty for SilentAbort)
    };
    Outcome outcome = Outcome::Failed;
    QString message;
    std::exception_ptr error;  // Failed: what was raised, for callers that pass it on
    int attempts = 0;          // runs of the save, the first included
    // Saved though the commit's answer was lost: the database showed it landed (the user was told).
    bool confirmed = false;
    qint64 number = 0;  // Saved with a document: the number it was saved under (document->number())
    bool saved() const { return outcome == Outcome::Saved; }
};

TRowSaveResult SaveRows(DbConnection &connection, const TRowSave &save);
