/*
 * Turns SQL reads and field lists into in-memory datasets for the report rules, and binds date
 * ranges and rounds amounts the same way for each of them. QueryRows ties the helpers together: it
 * fetches through FetchRows, remakes the target with RecreateRows and appends the rows by
 * position.
 */
#include "reports/finance/rules/FinRuleUtils.h"
#include "platform/data/Currency.h"

#include <QDateTime>

FieldDef RuleField(const char *name, FieldType type, int size) {
    FieldDef d;
    d.name = QString::fromLatin1(name);
    d.type = type;
    d.size = size;
    return d;
}

void RecreateRows(DataSet &out, const QList<FieldDef> &defs) {
    out.Close();
    // A filter left from an earlier run would otherwise still apply to the new rows.
    out.SetFiltered(false);
    out.SetFilter(QString());
    out.ClearFields();
    out.FieldDefs() = defs;
    out.SetLogChanges(false);
    out.CreateDataSet();
}

void BindDayRange(DbStatement &st, const QDate &from, const QDate &to) {
    st.setParam(QStringLiteral("F"), QDateTime(from, QTime(0, 0)));
    st.setParam(QStringLiteral("T"), QDateTime(to.addDays(1), QTime(0, 0)));
}

double RoundToCurrency(double v) {
    return Currency::fromDouble(v).toDouble();
}

QVariantHash DayRangeParams(const QDate &from, const QDate &to) {
    return {{QStringLiteral("F"), QDateTime(from, QTime(0, 0))},
            {QStringLiteral("T"), QDateTime(to.addDays(1), QTime(0, 0))}};
}

QList<QVariantList> FetchRows(DbTransaction &tr, const QString &sql, const QVariantHash &params) {
    DbStatement st(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it) st.setParam(it.key(), it.value());
    st.execute();
    return st.fetchAll();
}

void QueryRows(DbTransaction &tr, const QString &sql, const QVariantHash &params, const QList<FieldDef> &defs,
               DataSet &out) {
    // Fetched before the dataset is remade, so a failing query leaves the old rows in place.
    const QList<QVariantList> rows = FetchRows(tr, sql, params);
    RecreateRows(out, defs);
    for (const QVariantList &r : rows) out.AppendRecord(r);
    out.First();
}
