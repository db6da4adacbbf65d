#pragma once
// Every document save knows whether it landed. A document's save carries a key of its attempt, made when
// the save begins and kept over all its runs, and writes it with what it saved into SAVE_ATTEMPT in the
// save's own transaction: the key is in the database exactly when the document is. A save that writes a
// transaction-log row of its document lets that row carry the key instead (TRowSave::attemptInRow). When the
// answer of the commit is lost with the connection, the save asks the database for the key once the
// connection is back (RowSave.cpp): there, the save landed and the user is told "saved" with its number; not
// there, it runs again under the same key, and a run that meets its key already written (an earlier run's
// commit came through after all) knows that one landed. Before each commit the key is also noted on this
// workstation (a file per database and program below the user's local data folder) and struck out once the
// outcome is known, so that a save whose program stopped between the commit and its answer is told at the
// next sign-in: saved with its number, or not saved. Window-free; main thread only.

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

class DbConnection;
class DbTransaction;

// What a save writes, as its attempt row records it.
struct TSaveDocument {
    QString kind;         // what the user calls it: "Journal Voucher", "Purchase Order"
    qint32 tranCode = 0;  // its transaction code
    qint64 key = 0;       // its internal key (TRAN_NO, I_POKEY ...)
    // Its visible number once the save's writes have run (the number claimed for a new one); unset: 0.
    std::function<qint64()> number;
};

// Raised by WriteSaveAttempt when the key is in the database already: an earlier run of the save landed.
class SaveAttemptLanded : public std::runtime_error {
public:
    SaveAttemptLanded() : std::runtime_error("the save landed in an earlier run") {}
};

// A new key of 32 hexadecimal digits.
QString NewSaveAttemptKey();

// The attempt row, in the save's transaction; raises SaveAttemptLanded when the key is there already.
void WriteSaveAttempt(DbTransaction &tr, const QString &key, const TSaveDocument &document);

// The number stored with the key (0 for a document without one), or nothing when the key is not in the
// database: in its attempt row, or in the log row of the document (code, key) that carries it in its
// stead. The log row is looked for on the log's date index from the time its insert returned
// (LoggedSaveAttempt); for a key no run logged, only the attempt row is read. Reads in a transaction of its
// own, which makes a lost connection again first.
std::optional<qint64> LandedSaveNumber(DbConnection &connection, const QString &key, qint32 tranCode,
                                       qint64 docKey);

// The log row of a run of the save with this key was written at `loggedAt` (the time its insert returned).
// The earliest over the save's runs is kept, for the looks by key of its later runs, of LandedSaveNumber
// and of its note (the save in progress only: main thread).
void NoteSaveAttemptLogged(const QString &key, const QDateTime &loggedAt);
// The earliest time a run of the save with this key logged it; nothing when none did.
std::optional<QDateTime> LoggedSaveAttempt(const QString &key);

// The message of a save that landed though its answer was lost.
QString SavedAfterLostAnswerMessage(const QString &kind, qint64 number);
// The message of a save whose outcome the database could not be asked about (the server did not come back).
QString SaveOutcomeUnknownMessage(const QString &kind);

// The note of a save on this workstation, made before its commit and struck out when its outcome is known.
void NotePendingSave(const DbConnection &connection, const QString &key, const TSaveDocument &document);
void ClearPendingSave(const DbConnection &connection, const QString &key);
// Whether saves noted for this database wait to be told (by a program that stopped, or by this one when it
// could not ask); cheap.
bool HasPendingSaves(const DbConnection &connection);

// A noted save, as the database answered for it.
struct TPendingSave {
    QString key;
    QString kind;
    qint32 tranCode = 0;
    qint64 docKey = 0;
    QDateTime at;
    std::optional<qint64> number;  // landed, with its number; nothing: it did not land
};

// Asks the database about every save noted for it whose program is no longer running (this program's
// own included), tells the user what became of each, strikes them out and returns them. A database that
// cannot be asked leaves the notes for a later call and raises its error.
QList<TPendingSave> ResolvePendingSaves(DbConnection &connection);

// Removes the attempt rows older than 60 days, in a transaction of its own; a failure is left for the
// next time. The rows are needed only until a lost answer is resolved.
void PruneSaveAttempts(DbConnection &connection);
