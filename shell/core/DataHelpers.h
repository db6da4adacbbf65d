#pragma once
// Dataset helpers and SQL executors with one shape for every caller: which connection, what counts as
// success, which failures are shown and which are returned. Statements are written by program code with
// ":NAME" parameters; values always go in params, bound, never spliced. Where a table or column name
// must vary it has to be a plain identifier naming a table (column) of the open company database, whose
// catalogue is the fixed list; anything else is refused before SQL is built. Main thread only.
//
// Three failure policies: the ExecuteSql family shows the database's message in an error box and
// returns false; the update executors return false silently (callers raise their own message); the
// readers and the trigger switches let the failure propagate.

#include "platform/data/Currency.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantHash>

class DataSet;
class DbConnection;
class DbTransaction;
class Field;

// Applies the dataset's changes through its provider (maxErrors as ApplyUpdates takes it). A refused row
// raises EMvException with prefix + the database's message; with cancelRefused the changes are cancelled
// first, also when the apply raises. The dataset's own reconcile handler still runs.
void ApplyOrRaise(DataSet &dataSet, int maxErrors, const QString &prefix = QString(),
                  bool cancelRefused = false);

void ReopenDataSet(DataSet &dataSet);
void CloseDataSet(DataSet &dataSet);
// Sum of the field over the rows of its dataset as the user has them (the visible rows, a row being edited
// or inserted as typed), read in place: nothing is posted or moved.
double SumField(Field &field);
// The same of a money field, each value read at the money columns' four decimals.
Currency SumCurrency(Field &field);
bool HasStoredField(const DataSet &dataSet, const QString &fieldName);
bool DataSetHasStoredField(const DataSet &dataSet, const QString &fieldName);

// The table's or column's name checked against the database catalogue; raises MolvoError when the name
// is not a plain identifier of an existing table (column).
QString CheckedTableName(DbTransaction &tr, const QString &table);
QString CheckedColumnName(DbTransaction &tr, const QString &table, const QString &column);

// "Update <table>  SET <set><where>" in the caller's transaction: true when at least one row changed,
// false when none did or the statement failed (a row held by another transaction, for instance).
bool ExecuteUpdateOn(DbTransaction &tr, const QString &table, const QString &setClause,
                     const QString &whereClause, const QVariantHash &params = {});
bool UpdateAllRowsOn(DbTransaction &tr, const QString &table, const QString &setClause,
                     const QVariantHash &params = {});
// The same statement; true when it ran, whatever the row count.
bool ExecuteUpdate(DbTransaction &tr, const QString &table, const QString &setClause,
                   const QString &whereClause, const QVariantHash &params = {});

// One statement on the accounts connection in a transaction of its own: true when it ran; on failure
// the database's message in an error box and false.
bool ExecuteSql(DbConnection &connection, const QString &sql, const QVariantHash &params = {});
bool InsertRow(DbConnection &connection, const QString &table, const QString &columns, const QString &values,
               const QVariantHash &params = {});
bool UpdateRows(DbConnection &connection, const QString &table, const QString &setClause,
                const QString &whereClause, const QVariantHash &params = {});
// A blank where clause deletes every row.
bool DeleteRows(DbConnection &connection, const QString &table, const QString &whereClause,
                const QVariantHash &params = {});

// A script (its text, or the file it names); every statement is parsed before any runs. False on any
// failure, not shown.
bool RunSqlScript(DbConnection &connection, const QString &textOrFile, bool isText);
// Switch every trigger the schema scripts made (not the system's, not the CHECK constraints') off or on.
void DisableUserTriggers(DbConnection &connection);
void EnableUserTriggers(DbConnection &connection);
// PRINTCOUNT of the row (key column = value, FIN_YR_CODE = the session's year): null becomes 0, then +1.
void IncrementPrintCount(DbTransaction &tr, const QString &table, const QString &keyColumn,
                         const QVariant &keyValue);

bool SqlHasRows(DbTransaction &tr, const QString &sql, const QVariantHash &params = {});
// The first column of the first row; an invalid QVariant when there is no row or the value is NULL.
QVariant QueryFirstValue(DbTransaction &tr, const QString &sql, const QVariantHash &params = {});
// A LIKE pattern matching the text literally followed by anything, for "LIKE :P ESCAPE '!'".
QString LikePrefixPattern(const QString &text);
// The column of the first row; null (an invalid QVariant) when there is no row.
void GetQueryValue(DbTransaction &tr, const QString &sql, const QString &columnName, QVariant &value,
                   const QVariantHash &params = {});
void GetFirstFieldValue(DbTransaction &tr, const QString &table, const QString &column, QVariant &value);
qint64 CountRowsModifiedSince(DbTransaction &tr, const QString &table, const QDateTime &time);
// The rows of the query into a dataset file (a local lookup cache).
void SaveQueryResultToFile(DbConnection &connection, const QString &fileName, const QString &sql,
                           const QVariantHash &params = {});
