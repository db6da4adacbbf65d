/*
 * Runs parameterised SQL for the inventory rules and returns plain Qt values. Each statement
 * overload that takes a connection goes through run, which picks the transaction, and ends in the
 * overload that takes a DbTransaction, where the statement is prepared, bound and executed. Nulls
 * come back as invalid QVariants, which number turns into 0, so callers can do arithmetic on
 * optional columns.
 */
#include "IvStatements.h"

#include "platform/db/Database.h"
#include "shell/core/DataChain.h"

namespace ivsql {
namespace {

template <class Body>
auto run(DbConnection &connection, bool write, Body &&body) {
    const QList<DbTransaction *> open = connection.activeTransactions();
    // With a transaction already open, nothing is committed here: that stays with its owner.
    if (!open.isEmpty())
        return body(*open.first());
    if (!write)  // in the connection's kept read transaction, as QueryRow reads: no transaction started
        return RunAgainAfterLostLink(connection, [&] { return body(connection.readTransaction()); });
    DbTransaction tr(connection);
    auto result = body(tr);
    // If body throws, this line is not reached and the write is not committed.
    tr.commit();
    return result;
}

void bind(DbStatement &st, const QVariantHash &params) {
    // Keys the statement does not name are skipped, so a misspelt key raises nothing here.
    for (auto it = params.begin(); it != params.end(); ++it)
        if (st.hasParam(it.key()))
            st.setParam(it.key(), it.value());
}

}  // namespace

QVariant value(DbConnection &connection, const QString &sql, const QVariantHash &params) {
    const QVariantList r = row(connection, sql, params);
    // No row and a null first column look the same to the caller; use row where the difference
    // matters.
    return r.isEmpty() ? QVariant() : r.first();
}

QVariantList row(DbTransaction &tr, const QString &sql, const QVariantHash &params) {
    DbStatement st(tr, sql);
    bind(st, params);
    st.execute();
    QVariantList r;
    if (st.next()) {
        for (int i = 0; i < st.columnCount(); ++i) r << (st.isNull(i) ? QVariant() : st.value(i));
        st.close();
    }
    return r;
}

QList<QVariantList> rows(DbTransaction &tr, const QString &sql, const QVariantHash &params) {
    DbStatement st(tr, sql);
    bind(st, params);
    st.execute();
    QList<QVariantList> all;
    while (st.next()) {
        QVariantList r;
        for (int i = 0; i < st.columnCount(); ++i) r << (st.isNull(i) ? QVariant() : st.value(i));
        all << r;
    }
    return all;
}

qint64 exec(DbTransaction &tr, const QString &sql, const QVariantHash &params) {
    DbStatement st(tr, sql);
    bind(st, params);
    st.execute();
    return st.rowsAffected();
}

QVariantList row(DbConnection &connection, const QString &sql, const QVariantHash &params) {
    return run(connection, false, [&](DbTransaction &tr) { return row(tr, sql, params); });
}

QList<QVariantList> rows(DbConnection &connection, const QString &sql, const QVariantHash &params) {
    return run(connection, false, [&](DbTransaction &tr) { return rows(tr, sql, params); });
}

qint64 exec(DbConnection &connection, const QString &sql, const QVariantHash &params) {
    return run(connection, true, [&](DbTransaction &tr) { return exec(tr, sql, params); });
}

double number(const QVariant &v) {
    return v.isValid() && !v.isNull() ? v.toDouble() : 0.0;
}

std::unique_ptr<DbConnection> ownConnection() {
    auto connection = std::make_unique<DbConnection>();
    connection->open(AcctDataConnection().params());
    return connection;
}

}  // namespace ivsql
