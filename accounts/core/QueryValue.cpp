/*
 * Runs a query with named parameters and hands back its first row or that row's first column.
 */
#include "QueryValue.h"

#include "platform/db/Database.h"

QVariantList QueryRow(DbConnection &connection, const QString &sql, const QVariantHash &params) {
    return RunAgainAfterLostLink(connection, [&] {
        DbStatement st(connection.readTransaction(), sql);
        for (auto it = params.begin(); it != params.end(); ++it) st.setParam(it.key(), it.value());
        st.execute();
        // Built inside the callback, so a repeated run starts with an empty row.
        QVariantList row;
        if (st.next())
            for (int i = 0; i < st.columnCount(); ++i) row.append(st.value(i));
        st.close();
        return row;
    });
}

QVariant QueryValue(DbConnection &connection, const QString &sql, const QVariantHash &params) {
    const QVariantList row = QueryRow(connection, sql, params);
    // An invalid QVariant means no row was found.
    return row.isEmpty() ? QVariant() : row.first();
}
