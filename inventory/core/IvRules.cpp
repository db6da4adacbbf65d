#include "IvRules.h"

#include "platform/db/Database.h"
#include "shell/core/DataChain.h"

#include <QHash>

namespace ivrules {
namespace {
// How often each field is detached at present (nested scopes may detach one field twice).
QHash<const Field *, int> &detachedFields() {
    static QHash<const Field *, int> fields;
    return fields;
}
}  // namespace

FieldRule rule(FieldRule body) {
    return [body = std::move(body)](Field &f) {
        if (!detached(f))
            body(f);
    };
}

bool detached(const Field &field) {
    return detachedFields().value(&field, 0) > 0;
}

Detach::Detach(std::initializer_list<Field *> fields) {
    for (Field *f : fields)
        if (f) {
            ++detachedFields()[f];
            fields_ << f;
        }
}

Detach::Detach(DataSet &ds, std::initializer_list<const char *> names) {
    for (const char *n : names)
        if (Field *f = ds.FindField(QLatin1String(n))) {
            ++detachedFields()[f];
            fields_ << f;
        }
}

Detach::~Detach() {
    for (Field *f : fields_)
        if (--detachedFields()[f] <= 0)
            detachedFields().remove(f);
}

bool followDate(Field &docDate, const char *name, int days, bool fillEmpty) {
    Field &dep = docDate.Owner().FieldByName(QLatin1String(name));
    const QVariant &prior = docDate.PriorValue();
    const bool given =
        !dep.IsNull() && prior.isValid() && !prior.isNull() && dep.AsDate() == prior.toDate().addDays(days);
    if (docDate.IsNull() || !(given || (dep.IsNull() && fillEmpty)))
        return false;
    const QDateTime moved = docDate.AsDateTime().addDays(days);
    if (dep.AsDateTime() != moved) {
        Detach off({&dep});
        dep.SetAsDateTime(moved);
    }
    return true;
}

}  // namespace ivrules

namespace ivsql {
namespace {

template <class Body>
auto run(DbConnection &connection, bool write, Body &&body) {
    const QList<DbTransaction *> open = connection.activeTransactions();
    if (!open.isEmpty())
        return body(*open.first());
    DbTransactionOptions options;
    options.readOnly = !write;
    DbTransaction tr(connection, options);
    auto result = body(tr);
    if (write)
        tr.commit();
    return result;
}

void bind(DbStatement &st, const QVariantHash &params) {
    for (auto it = params.begin(); it != params.end(); ++it)
        if (st.hasParam(it.key()))
            st.setParam(it.key(), it.value());
}

}  // namespace

QVariant value(DbConnection &connection, const QString &sql, const QVariantHash &params) {
    const QVariantList r = row(connection, sql, params);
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

void ivrules::settleOpenings(DbTransaction &tr, const QVariant &prodKey) {
    const QVariantHash p{{QStringLiteral("P"), prodKey}};
    const QVariantList first =
        ivsql::row(tr, QStringLiteral("SELECT MIN(VOUCHER_DATE) FROM I_TRANSPROD WHERE PRODKEY = :P"), p);
    if (!first.isEmpty() && first.at(0).isValid() && !first.at(0).isNull())
        ivsql::exec(tr, QStringLiteral("EXECUTE PROCEDURE PROC_IV_REAVERAGE(:P, :F)"),
                    {{QStringLiteral("P"), prodKey}, {QStringLiteral("F"), first.at(0)}});
    ivsql::exec(tr, QStringLiteral("EXECUTE PROCEDURE PROC_IV_REFRESHPROD(:P, 1, 1)"), p);
}
