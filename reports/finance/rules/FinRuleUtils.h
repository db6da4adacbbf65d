#pragma once
// Small helpers the report rules share: a field of an in-memory result, a result dataset made anew from
// its fields, and a date range bound as a half-open timestamp range (so times of day inside the last day
// count).

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "shell/core/DataChain.h"

#include <QDate>
#include <QList>
#include <QVariantHash>

#include <type_traits>

FieldDef RuleField(const char *name, FieldType type, int size = 0);
// Closes the dataset, drops its fields and makes it an empty in-memory row set of these fields.
void RecreateRows(DataSet &out, const QList<FieldDef> &defs);
// :F = from at 00:00, :T = the day after to at 00:00.
void BindDayRange(DbStatement &st, const QDate &from, const QDate &to);
// An amount rounded the way a currency field keeps it (four places).
double RoundToCurrency(double v);
// A report's own read: read-only, one snapshot so every query of it sees the same books (ended, having
// written nothing, when the report's call returns).
inline constexpr DbTransactionOptions kReadBooks{DbIsolation::Snapshot, true};

// F = from at 00:00 and T = the day after to, as statement parameters.
QVariantHash DayRangeParams(const QDate &from, const QDate &to);
// Every row of the select with its parameters bound.
QList<QVariantList> FetchRows(DbTransaction &tr, const QString &sql, const QVariantHash &params);
// Runs the select with its parameters bound and makes out (recreated) the rows of its columns, taken in
// the order of defs.
void QueryRows(DbTransaction &tr, const QString &sql, const QVariantHash &params, const QList<FieldDef> &defs,
               DataSet &out);

// Runs work(tr) in a transaction of its own on the accounts connection and commits, returning what work
// returns; after a lost link before the commit the whole unit runs again on the link made again, waiting
// for the server (RunInTransaction). Other database errors propagate (the transaction rolls back).
template <typename Work>
auto InAccountsTransaction(Work &&work, DbTransactionOptions options) {
    return RunInTransaction(AcctDataConnection(), options, std::forward<Work>(work));
}
// A read-only transaction; a snapshot keeps the figures of one report together.
template <typename Read>
auto ReadAccounts(Read &&read, DbIsolation isolation = DbIsolation::ReadCommitted) {
    return InAccountsTransaction(std::forward<Read>(read), {isolation, true});
}
template <typename Read>
auto ReadAccountsSnapshot(Read &&read) {
    return ReadAccounts(std::forward<Read>(read), DbIsolation::Snapshot);
}
template <typename Write>
auto WriteAccounts(Write &&write) {
    return InAccountsTransaction(std::forward<Write>(write), {});
}
