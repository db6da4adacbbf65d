/*
 * Collects SQL conditions, sort fields and parameter values in one object and joins them into text
 * at the end. Each adding method returns the builder, so calls can be chained; conditions are
 * combined with AND in the order added. Values pass through param(), which stores them under a new
 * name and hands back only the placeholder, while column names pass through column(), which throws
 * on anything but a plain identifier. sql() delivers the text and bind() the matching values, so
 * both must come from the same builder.
 */
#include "reports/inventory/IvRptCriteria.h"

#include "platform/data/Provider.h"
#include "shell/core/Errors.h"

#include <QRegularExpression>

// Allows one dot at most: "a.prodcode1" passes, while "a.b.c", "1x", "a b" and an empty name fail.
bool IsPlainSqlIdentifier(const QString &name) {
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*(\\.[A-Za-z_][A-Za-z0-9_$]*)?$"));
    return re.match(name).hasMatch();
}

QString EscapeLikeText(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // The backslash is escaped as well, or one typed by the user would act on the character
        // after it: 50%_a becomes 50\%\_a.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

namespace {
// Text of spaces alone counts as blank, but the number 0 and false do not, so equals() with 0
// still adds its condition.
bool blank(const QVariant &v) {
    return !v.isValid() || v.isNull() ||
           (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}
}  // namespace

QString TIvCriteria::column(const QString &name) {
    if (!IsPlainSqlIdentifier(name))
        throw MolvoError(QStringLiteral("Invalid column name in report criteria: ") + name);
    return name;
}

// The counter only goes up, so each value gets its own name within a builder. Two builders both
// start at CR_1, so their texts cannot share one statement.
QString TIvCriteria::param(const QVariant &value) {
    const QString name = QStringLiteral("CR_") + QString::number(++next_);
    params_.insert(name, value);
    return QLatin1Char(':') + name;
}

TIvCriteria &TIvCriteria::where(const QString &condition) {
    // The brackets keep an OR inside the condition from mixing with the ANDs around it.
    if (!condition.trimmed().isEmpty())
        conditions_ << QLatin1Char('(') + condition + QLatin1Char(')');
    return *this;
}

TIvCriteria &TIvCriteria::whereValue(const QString &condition, const QVariant &value) {
    if (!blank(value))
        conditions_ << QLatin1Char('(') + condition.arg(param(value)) + QLatin1Char(')');
    return *this;
}

TIvCriteria &TIvCriteria::equals(const QString &col, const QVariant &value) {
    if (!blank(value))
        conditions_ << column(col) + QStringLiteral(" = ") + param(value);
    return *this;
}

TIvCriteria &TIvCriteria::range(const QString &col, const QVariant &from, const QVariant &to) {
    // Checked before the bounds, so a bad column name throws even when both bounds are empty.
    const QString c = column(col);
    if (!blank(from))
        conditions_ << c + QStringLiteral(" >= ") + param(from);
    if (!blank(to))
        conditions_ << c + QStringLiteral(" <= ") + param(to);
    return *this;
}

TIvCriteria &TIvCriteria::dateRange(const QString &col, const QDate &from, const QDate &to) {
    // As bounds of the column itself, so that an index of it serves: from the first moment of `from` to
    // before the first moment of the day after `to`.
    const QString c = column(col);
    if (from.isValid())
        conditions_ << c + QStringLiteral(" >= ") + param(from);
    // With `to` on 31 March the bound is < 1 April, which keeps a document stamped 23:59 on the
    // 31st.
    if (to.isValid())
        conditions_ << c + QStringLiteral(" < ") + param(to.addDays(1));
    return *this;
}

TIvCriteria &TIvCriteria::inList(const QString &col, const QVariantList &values) {
    const QString c = column(col);
    if (values.isEmpty()) {
        // IN () is not valid SQL, and leaving the condition out would select every row.
        conditions_ << QStringLiteral("1 = 0");
        return *this;
    }
    QStringList names;
    for (const QVariant &v : values) names << param(v);
    conditions_ << c + QStringLiteral(" IN (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
    return *this;
}

TIvCriteria &TIvCriteria::like(const QString &col, const QString &text, Like mode) {
    // Only empty text is skipped; spaces are searched for as typed.
    if (text.isEmpty())
        return *this;
    const QString e = EscapeLikeText(text);
    const QString pattern = mode == Like::StartsWith ? e + QLatin1Char('%')
                            : mode == Like::EndsWith ? QLatin1Char('%') + e
                                                     : QLatin1Char('%') + e + QLatin1Char('%');
    // The ESCAPE clause must go with EscapeLikeText(), which relies on the backslash: "50%" in
    // Contains mode is bound as %50\%%.
    conditions_ << column(col) + QStringLiteral(" LIKE ") + param(pattern) + QStringLiteral(" ESCAPE '\\'");
    return *this;
}

TIvCriteria &TIvCriteria::orderBy(const QStringList &columns) {
    // A direction such as "a.x DESC" is refused because of the space, so sorting is ascending.
    for (const QString &c : columns) order_ << column(c);
    return *this;
}

QString TIvCriteria::whereClause(bool baseHasWhere) const {
    if (conditions_.isEmpty())
        return QString();
    return (baseHasWhere ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) +
           conditions_.join(QStringLiteral(" AND "));
}

QString TIvCriteria::orderByClause() const {
    return order_.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order_.join(QStringLiteral(", "));
}

// The conditions go at the very end of the base, so it must not already have a GROUP BY or ORDER
// BY.
QString TIvCriteria::sql(const QString &base, bool baseHasWhere) const {
    return base + whereClause(baseHasWhere) + orderByClause();
}

void TIvCriteria::bind(SqlQuery &query) const {
    for (auto it = params_.cbegin(); it != params_.cend(); ++it) query.SetParam(it.key(), it.value());
}
