#include "QueryValue.h"

#include "platform/db/Database.h"

QVariant QueryValue(DbConnection &connection, const QString &sql, const QVariantHash &params) {
    return RunAgainAfterLostLink(connection, [&] {
        DbStatement st(connection.readTransaction(), sql);
        for (auto it = params.begin(); it != params.end(); ++it) st.setParam(it.key(), it.value());
        st.execute();
        const QVariant v = st.next() ? st.value(0) : QVariant();
        st.close();
        return v;
    });
}
