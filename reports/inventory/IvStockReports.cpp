/*
 * Turns a product selection into bound conditions, walks the category tree, and moves statements
 * and rows into report datasets. A category choice becomes a sorted key list from one read of
 * I_CATEGORY and a walk in memory, and IvApplySelection hands that list or a plain equality to the
 * caller's criteria. The same criteria object then has to reach IvOpenChain, which binds its
 * values once the statement is set. IvCopyRows is for columns that can be worked out only after
 * the read: it rebuilds the target and fills it row by row.
 */
#include "reports/inventory/IvStockReports.h"

#include "inventory/core/IvStatements.h"
#include "reports/inventory/IvRptCriteria.h"
#include "shell/core/DataHelpers.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

bool blank(const QVariant &v) {
    return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty();
}

// Children by parent over the whole category table; a category that names itself as parent is a root.
QHash<qint64, QList<qint64>> categoryChildren() {
    QHash<qint64, QList<qint64>> children;
    for (const QVariantList &r :
         ivsql::rows(AcctDataConnection(), QStringLiteral("SELECT CATKEY, PARENTID FROM I_CATEGORY"))) {
        const qint64 key = r.value(0).toLongLong();
        // A null parent would convert to 0 and file the category under key 0, so it is tested
        // before the conversion.
        if (r.value(1).isNull() || r.value(1).toLongLong() == key)
            continue;
        children[r.value(1).toLongLong()] << key;
    }
    return children;
}

QList<qint64> below(qint64 root, const QHash<qint64, QList<qint64>> &children) {
    // The root counts as seen from the start, so a loop leading back to it does not list it among
    // its own descendants.
    QSet<qint64> seen{root};
    QList<qint64> out, todo = children.value(root);
    while (!todo.isEmpty()) {
        const qint64 k = todo.takeLast();
        if (seen.contains(k))
            continue;
        seen.insert(k);
        out << k;
        todo << children.value(k);
    }
    std::sort(out.begin(), out.end());
    return out;
}

QVariantList toVariants(const QList<qint64> &keys) {
    QVariantList out;
    for (qint64 k : keys) out << k;
    return out;
}

}  // namespace

QVariantList IvCategoryWithDescendants(const QVariant &catKey) {
    if (blank(catKey))
        return {};
    const qint64 root = catKey.toLongLong();
    QList<qint64> keys = below(root, categoryChildren());
    keys.prepend(root);
    std::sort(keys.begin(), keys.end());
    return toVariants(keys);
}

void IvApplySelection(TIvCriteria &c, const TIvProductSelection &s, const QString &alias,
                      TIvCategoryScope categoryManufacturer) {
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    switch (s.page) {
        case TIvSelection::Code:
            if (!s.fromCode.isEmpty() && !s.toCode.isEmpty())
                c.range(a + QStringLiteral("PRODCODE1"), s.fromCode, s.toCode);
            break;
        case TIvSelection::Category:
            c.inList(a + QStringLiteral("CATKEY"), IvCategoryWithDescendants(s.catKey));
            break;
        case TIvSelection::Manufacturer:
            c.equals(a + QStringLiteral("MANUFKEY"), s.manufKey);
            break;
        case TIvSelection::CategoryManufacturer:
            // The scope matters on this page alone; the plain category page takes the subtree
            // whatever the caller passes.
            if (categoryManufacturer == TIvCategoryScope::Subtree)
                c.inList(a + QStringLiteral("CATKEY"), IvCategoryWithDescendants(s.catKey));
            else
                c.equals(a + QStringLiteral("CATKEY"), s.catKey);
            c.equals(a + QStringLiteral("MANUFKEY"), s.manufKey);
            break;
        case TIvSelection::Vendor:
            // A subquery rather than a join, so a product stays one row even if I_PRODSUP holds
            // the supplier for it twice.
            c.whereValue(
                a + QStringLiteral("PRODKEY IN (SELECT S.PRODKEY FROM I_PRODSUP S WHERE S.AC_CODE = %1)"),
                s.vendor);
            break;
        case TIvSelection::Location:
            break;
    }
}

QString IvOnHandRows(const char *alias) {
    return QStringLiteral("%1.VOUCHER_DATE < :ASONLIMIT").arg(QLatin1String(alias));
}

void IvOpenChain(DataChain &chain, const QString &sql, const TIvCriteria &criteria,
                 const QVariantHash &params) {
    CloseDataSet(chain.cds);
    SqlQuery &q = chain.sds;
    q.GetParams().Clear();
    q.SetSQL(sql);
    criteria.bind(q);
    for (auto it = params.cbegin(); it != params.cend(); ++it) q.SetParam(it.key(), it.value());
    chain.Reopen();
}

void IvCopyRows(DataSet &source, DataSet &target, const QList<FieldDef> &extra,
                const std::function<void(QVariantHash &row)> &fill) {
    CloseDataSet(target);
    target.ClearFields();
    target.FieldDefs().clear();
    QStringList names;
    for (int i = 0; i < source.FieldCount(); ++i) {
        const Field &f = source.FieldAt(i);
        // Calculated columns of the source are left behind; a target that needs one must get it
        // through extra.
        if (f.Kind() != FieldKind::Data)
            continue;
        FieldDef def = f.Def();
        def.readOnly = false;
        def.required = false;
        target.FieldDefs() << def;
        names << def.name;
    }
    for (const FieldDef &def : extra) {
        target.FieldDefs() << def;
        names << def.name;
    }
    target.CreateDataSet();
    for (source.First(); !source.Eof(); source.Next()) {
        QVariantHash row;
        for (int i = 0; i < source.FieldCount(); ++i) {
            const Field &f = source.FieldAt(i);
            if (f.Kind() == FieldKind::Data)
                row.insert(f.FieldName(), f.Value());
        }
        if (fill)
            fill(row);
        QVariantList values;
        values.reserve(names.size());
        // names follows the order of the field definitions, so values line up by position. The
        // lookup is case-sensitive: a key that fill spells differently is dropped, and a column it
        // leaves out gets an empty value.
        for (const QString &n : names) values << row.value(n);
        target.AppendRecord(values);
    }
    target.First();
}
