/*
 * Gathers the dataset and SQL helpers shared by the data modules. Helpers that take a
 * DbTransaction work inside it and leave commit and rollback to the caller; those that take a
 * DbConnection manage the work themselves. Failures are told in three ways: the helpers built on
 * runShown show the message and return false, ExecuteUpdate, ExecuteUpdateOn and RunSqlScript
 * return false silently, and the rest let the exception through. Values travel as named
 * parameters, while table names are checked against the database catalogue before they are joined
 * into SQL; clauses and whole statements are used as the caller wrote them.
 */
#include "shell/core/DataHelpers.h"

#include "platform/data/DataSet.h"
#include "platform/data/DataSetFile.h"
#include "platform/data/ExceptionText.h"
#include "platform/data/Field.h"
#include "platform/data/LinesAsTyped.h"
#include "platform/data/Provider.h"
#include "platform/db/Database.h"
#include "platform/db/Script.h"
#include "platform/sys/Questions.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"

#include <QFile>

namespace {

void bindAll(DbStatement &st, const QVariantHash &params) {
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) st.setParam(it.key(), it.value());
}

qint64 run(DbTransaction &tr, const QString &sql, const QVariantHash &params) {
    DbStatement st(tr, sql);
    bindAll(st, params);
    st.execute();
    return st.rowsAffected();
}

// The where clause is appended with nothing between, so it must bring its own leading space and
// the word "where". UpdateRows adds the space for its callers; ExecuteUpdate and ExecuteUpdateOn
// do not.
QString updateText(DbTransaction &tr, const QString &table, const QString &setClause,
                   const QString &whereClause) {
    return QStringLiteral("Update ") + CheckedTableName(tr, table) + QStringLiteral("  SET ") + setClause +
           whereClause;
}

// Accepts up to 63 ASCII characters: a letter first, then letters, digits, "_" or "$". "ACCT_1"
// passes, while "1ACCT" and "A B" do not. Names cannot be bound as parameters, so this keeps
// quotes, spaces and punctuation out of the statement text.
bool plainIdentifier(const QString &name) {
    if (name.isEmpty() || name.size() > 63 || !(name.at(0).isLetter() && name.at(0).unicode() < 128))
        return false;
    for (QChar c : name) {
        if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'))))
            return false;
    }
    return true;
}

// When build is given it makes the statement inside the transaction, because checking a table name
// needs one, and sql is then ignored. An unknown table thus reaches the user by the same message
// as a failed statement.
bool runShown(DbConnection &connection, const QString &sql, const QVariantHash &params,
              const std::function<QString(DbTransaction &)> &build = {}) {
    try {
        RunInTransaction(connection, {},
                         [&](DbTransaction &tr) { run(tr, build ? build(tr) : sql, params); });
        return true;
    } catch (const std::exception &e) {
        Tell(exceptionText(e), mtError);
        return false;
    }
}

}  // namespace

void ReopenDataSet(DataSet &dataSet) {
    dataSet.Close();
    dataSet.Open();
}

// Applies the pending changes and turns refused rows into an exception that carries the database's
// reason. Each refusal overwrites the one before, so the text after the prefix is that of the last
// refused row reported. With cancelRefused the pending changes are dropped before the exception
// leaves.
void ApplyOrRaise(DataSet &ds, int maxErrors, const QString &prefix, bool cancelRefused) {
    QString refusal;
    auto previous = ds.OnReconcileError;
    // This handler refers to local variables, so it must be taken off on every way out, the
    // exception path included. The caller's own handler is still called and keeps its say over the
    // action.
    ds.OnReconcileError = [&](DataSet &d, const ReconcileError &e, UpdateKind kind, ReconcileAction &action) {
        refusal = e.message;
        if (previous)
            previous(d, e, kind, action);
    };
    int errors = 0;
    try {
        errors = ds.ApplyUpdates(maxErrors);
    } catch (...) {
        ds.OnReconcileError = previous;
        if (cancelRefused)
            ds.CancelUpdates();
        throw;
    }
    ds.OnReconcileError = previous;
    if (errors == 0)
        return;
    if (cancelRefused)
        ds.CancelUpdates();
    throw EMvException(prefix + refusal);
}

void CloseDataSet(DataSet &dataSet) {
    dataSet.Close();
}

namespace {

template <class T, class Read>
T sumOver(Field &field, Read read) {
    T sum = T();
    // The same Field object is read each time and gives the current row's value, so the sum
    // depends on readRowsAsTyped calling back once it stands on a row. Without rows the result is
    // T().
    dsutil::readRowsAsTyped(field.Owner(), [&] { sum += read(field); });
    return sum;
}

}  // namespace

double SumField(Field &field) {
    return sumOver<double>(field, [](const Field &f) { return f.AsFloat(); });
}

// Adds in Currency throughout, so amounts do not pass through binary floating point as they do in
// SumField.
Currency SumCurrency(Field &field) {
    return sumOver<Currency>(field, [](const Field &f) { return f.AsCurrency(); });
}

// False both for a field that is missing and for one that is calculated.
bool HasStoredField(const DataSet &dataSet, const QString &fieldName) {
    const Field *f = dataSet.FindField(fieldName);
    return f && !f->IsCalculated();
}

bool DataSetHasStoredField(const DataSet &dataSet, const QString &fieldName) {
    return HasStoredField(dataSet, fieldName);
}

// Returns the name as the catalogue holds it: " acct " becomes "ACCT", matching how Firebird
// stores unquoted names. Callers must put the returned text in their SQL, not the name they passed
// in.
QString CheckedTableName(DbTransaction &tr, const QString &table) {
    const QString name = table.trimmed().toUpper();
    if (plainIdentifier(name)) {
        DbStatement st(tr, QStringLiteral("select 1 from rdb$relations where rdb$relation_name = :NAME"));
        st.setParam(QStringLiteral("NAME"), name);
        st.execute();
        if (st.next()) {
            st.close();
            return name;
        }
    }
    throw MolvoError(QStringLiteral("Unknown table: %1").arg(table));
}

// The table is checked first, so a wrong table is reported as such and not as an unknown column.
QString CheckedColumnName(DbTransaction &tr, const QString &table, const QString &column) {
    const QString t = CheckedTableName(tr, table);
    const QString name = column.trimmed().toUpper();
    if (plainIdentifier(name)) {
        DbStatement st(tr, QStringLiteral("select 1 from rdb$relation_fields where rdb$relation_name = :T "
                                          "and rdb$field_name = :C"));
        st.setParam(QStringLiteral("T"), t);
        st.setParam(QStringLiteral("C"), name);
        st.execute();
        if (st.next()) {
            st.close();
            return name;
        }
    }
    throw MolvoError(QStringLiteral("Unknown column: %1.%2").arg(table, column));
}

// True only when at least one row changed. A clause that matches nothing gives false, just as a
// failed statement does; ExecuteUpdate gives true in the first case.
bool ExecuteUpdateOn(DbTransaction &tr, const QString &table, const QString &setClause,
                     const QString &whereClause, const QVariantHash &params) {
    try {
        return run(tr, updateText(tr, table, setClause, whereClause), params) > 0;
    } catch (const std::exception &) {
        return false;
    }
}

// An empty table gives false, since no row was changed.
bool UpdateAllRowsOn(DbTransaction &tr, const QString &table, const QString &setClause,
                     const QVariantHash &params) {
    return ExecuteUpdateOn(tr, table, setClause, QString(), params);
}

bool ExecuteUpdate(DbTransaction &tr, const QString &table, const QString &setClause,
                   const QString &whereClause, const QVariantHash &params) {
    try {
        run(tr, updateText(tr, table, setClause, whereClause), params);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool ExecuteSql(DbConnection &connection, const QString &sql, const QVariantHash &params) {
    return runShown(connection, sql, params);
}

bool InsertRow(DbConnection &connection, const QString &table, const QString &columns, const QString &values,
               const QVariantHash &params) {
    return runShown(connection, {}, params, [&](DbTransaction &tr) {
        return QStringLiteral("INSERT INTO ") + CheckedTableName(tr, table) + QStringLiteral(" (") + columns +
               QStringLiteral(") VALUES (") + values + QLatin1Char(')');
    });
}

bool UpdateRows(DbConnection &connection, const QString &table, const QString &setClause,
                const QString &whereClause, const QVariantHash &params) {
    return runShown(connection, {}, params, [&](DbTransaction &tr) {
        return updateText(tr, table, setClause, QLatin1Char(' ') + whereClause);
    });
}

bool DeleteRows(DbConnection &connection, const QString &table, const QString &whereClause,
                const QVariantHash &params) {
    return runShown(connection, {}, params, [&](DbTransaction &tr) {
        QString sql = QStringLiteral("Delete from ") + CheckedTableName(tr, table);
        // A blank clause is left out, and the statement then deletes every row of the table.
        if (!whereClause.trimmed().isEmpty())
            sql += QLatin1Char(' ') + whereClause;
        return sql;
    });
}

// A script that does not parse, or a file that cannot be opened, returns false before any
// statement has run. A failure while running returns the same false, so the result alone does not
// tell the two apart.
bool RunSqlScript(DbConnection &connection, const QString &textOrFile, bool isText) {
    try {
        QString text = textOrFile;
        if (!isText) {
            QFile f(textOrFile);
            if (!f.open(QIODevice::ReadOnly))
                return false;
            text = QString::fromUtf8(f.readAll());
        }
        parseDbScript(text);  // every statement is checked before any runs
        DbScriptRunner runner(connection);
        runner.run(text);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

namespace {

// Sets the inactive flag, 1 for off and 0 for on, in a transaction of its own. System triggers,
// triggers without source and those whose source begins with CHECK, as Firebird's check
// constraints do, keep their state.
void switchTriggers(DbConnection &connection, int inactive) {
    DbTransaction tr(connection);
    run(tr,
        QStringLiteral("update rdb$triggers set rdb$trigger_inactive = %1 "
                       "where rdb$trigger_source is not null and (coalesce(rdb$system_flag,0) = 0) "
                       "and rdb$trigger_source not starting with 'CHECK'")
            .arg(inactive),
        {});
    tr.commit();
}

}  // namespace

void DisableUserTriggers(DbConnection &connection) {
    switchTriggers(connection, 1);
}

// Earlier states are not remembered: a matching trigger that was already inactive before
// DisableUserTriggers is switched on too.
void EnableUserTriggers(DbConnection &connection) {
    switchTriggers(connection, 0);
}

void IncrementPrintCount(DbTransaction &tr, const QString &table, const QString &keyColumn,
                         const QVariant &keyValue) {
    const QString t = CheckedTableName(tr, table);
    const QString k = CheckedColumnName(tr, table, keyColumn);
    const QVariantHash p{{QStringLiteral("KEYVALUE"), keyValue}, {QStringLiteral("FINYR"), CurrentFinYrCode}};
    // In SQL null + 1 is null, so an empty count must become 0 before the second update: null goes
    // to 0 and then 1, while 4 goes straight to 5. Both updates touch only rows of the current
    // financial year.
    run(tr,
        QStringLiteral(
            "update %1 set printcount=0 where %2=:KEYVALUE and fin_yr_code=:FINYR and printcount is null")
            .arg(t, k),
        p);
    run(tr,
        QStringLiteral("update %1 set printcount=printcount+1 where %2=:KEYVALUE and fin_yr_code=:FINYR")
            .arg(t, k),
        p);
}

// No row and a null in the first column both give an invalid QVariant, so a caller cannot tell
// them apart.
QVariant QueryFirstValue(DbTransaction &tr, const QString &sql, const QVariantHash &params) {
    DbStatement st(tr, sql);
    bindAll(st, params);
    st.execute();
    QVariant v;
    if (st.next() && !st.isNull(0))
        v = st.value(0);
    st.close();
    return v;
}

// Puts "!" before each "%", "_" and "!" so that they match as plain characters: "50%_a" becomes
// "50!%!_a%". The query must say ESCAPE '!' for this to work. Empty text gives "%", which matches
// any value that is not null.
QString LikePrefixPattern(const QString &text) {
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('!'))
            out += QLatin1Char('!');
        out += c;
    }
    return out + QLatin1Char('%');
}

bool SqlHasRows(DbTransaction &tr, const QString &sql, const QVariantHash &params) {
    DbStatement st(tr, sql);
    bindAll(st, params);
    st.execute();
    const bool any = st.next();
    if (any)
        st.close();
    return any;
}

void GetQueryValue(DbTransaction &tr, const QString &sql, const QString &columnName, QVariant &value,
                   const QVariantHash &params) {
    DbStatement st(tr, sql);
    bindAll(st, params);
    st.execute();
    // Cleared first, so a query without rows does not leave the caller's old value standing. A
    // wrong column name raises only when a row was found.
    value = QVariant();
    if (st.next()) {
        const int i = st.columnIndex(columnName);
        if (i < 0)
            throw MolvoError(QStringLiteral("Field '%1' not found").arg(columnName));
        value = st.value(i);
        st.close();
    }
}

void GetFirstFieldValue(DbTransaction &tr, const QString &table, const QString &column, QVariant &value) {
    const QString c = CheckedColumnName(tr, table, column);
    // There is no order by, so which row comes first is up to the database. The checked upper-case
    // name serves both the statement and the lookup in its result.
    GetQueryValue(tr, QStringLiteral("select first 1 %1 from %2").arg(c, CheckedTableName(tr, table)), c,
                  value);
}

qint64 CountRowsModifiedSince(DbTransaction &tr, const QString &table, const QDateTime &time) {
    QVariant v;
    // The alias is looked up as CTR because Firebird turns unquoted names into upper case. Rows
    // modified exactly at the given time are counted.
    GetQueryValue(tr,
                  QStringLiteral("select count(*) ctr from %1 where modifiedon >= :SINCE")
                      .arg(CheckedTableName(tr, table)),
                  QStringLiteral("CTR"), v, {{QStringLiteral("SINCE"), time}});
    return v.toLongLong();
}

void SaveQueryResultToFile(DbConnection &connection, const QString &fileName, const QString &sql,
                           const QVariantHash &params) {
    // Each object points at the one before it, so this order of declaration matters: on leaving,
    // rows goes first and the query last. The parameters are set on the dataset before Open, which
    // runs the query.
    SqlQuery query(connection, sql);
    Provider provider(&query);
    DataSet rows;
    rows.SetProvider(&provider);
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) rows.SetParam(it.key(), it.value());
    rows.Open();
    DataSetFile::save(rows, fileName);
}
