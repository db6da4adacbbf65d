#include "accounts/core/SearchPages.h"

#include "platform/data/Filter.h"
#include "platform/data/Provider.h"
#include "platform/db/Database.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>

namespace {

// Each row of a catalogue query whose text ends in "IN (" over the tables named (none: no row).
void forEachOfTables(DbConnection &connection, const QString &head, const QStringList &tables,
                     const std::function<void(const DbStatement &)> &row) {
    if (tables.isEmpty())
        return;
    QStringList marks;
    for (int i = 0; i < tables.size(); ++i) marks << QStringLiteral(":T%1").arg(i);
    DbTransaction tr(connection, {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, head + marks.join(QStringLiteral(", ")) + QLatin1Char(')'));
    for (int i = 0; i < tables.size(); ++i) st.setParam(i, tables.at(i));
    st.execute();
    while (st.next()) row(st);
    tr.commit();
}

// The columns of the tables named that alone make a unique index (a unique constraint or index, true for
// a primary key), by "TABLE.COLUMN".
QHash<QString, bool> uniqueColumns(DbConnection &connection, const QStringList &tables) {
    QHash<QString, bool> out;
    forEachOfTables(
        connection,
        QStringLiteral("SELECT TRIM(I.RDB$RELATION_NAME), TRIM(S.RDB$FIELD_NAME), (SELECT COUNT(*) FROM "
                       "RDB$RELATION_CONSTRAINTS K WHERE K.RDB$INDEX_NAME = I.RDB$INDEX_NAME AND "
                       "K.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY') FROM RDB$INDICES I "
                       "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                       "WHERE I.RDB$UNIQUE_FLAG = 1 AND I.RDB$SEGMENT_COUNT = 1 AND "
                       "COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0 AND I.RDB$RELATION_NAME IN ("),
        tables, [&](const DbStatement &st) {
            out.insert(st.value(0).toString() + QLatin1Char('.') + st.value(1).toString(),
                       st.value(2).toInt() > 0);
        });
    return out;
}

// The first two columns of every ascending index of the tables named with two or more, as
// "TABLE.FIRST.SECOND".
QSet<QString> indexPairs(DbConnection &connection, const QStringList &tables) {
    QSet<QString> out;
    forEachOfTables(
        connection,
        QStringLiteral(
            "SELECT TRIM(I.RDB$RELATION_NAME), TRIM(A.RDB$FIELD_NAME), TRIM(B.RDB$FIELD_NAME) "
            "FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS A ON A.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
            "AND A.RDB$FIELD_POSITION = 0 JOIN RDB$INDEX_SEGMENTS B ON B.RDB$INDEX_NAME = "
            "I.RDB$INDEX_NAME AND B.RDB$FIELD_POSITION = 1 WHERE COALESCE(I.RDB$INDEX_TYPE, 0) = 0 "
            "AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0 AND I.RDB$RELATION_NAME IN ("),
        tables, [&](const DbStatement &st) {
            out.insert(st.value(0).toString() + QLatin1Char('.') + st.value(1).toString() + QLatin1Char('.') +
                       st.value(2).toString());
        });
    return out;
}

}  // namespace

const TSearchColumn *SearchKeyColumn(const QList<TSearchColumn> &columns) {
    const TSearchColumn *key = nullptr;
    for (const TSearchColumn &c : columns)
        if (c.unique && (!key || (c.primaryKey && !key->primaryKey)))
            key = &c;
    return key;
}

QList<TSearchColumn> SearchColumns(DbConnection &connection, const TSearchQuery &query) {
    DbStatement st(connection, query.text);
    QList<TSearchColumn> out;
    QStringList tables;
    for (const DbColumn &c : st.columns()) {
        TSearchColumn col;
        col.name = c.name.isEmpty() ? c.field : c.name;
        col.text = c.type == DbType::Char || c.type == DbType::Varchar || c.type == DbType::TextBlob;
        col.blob = c.type == DbType::BinaryBlob;
        col.number = c.type == DbType::Smallint || c.type == DbType::Integer || c.type == DbType::Bigint ||
                     c.type == DbType::Float || c.type == DbType::Double || c.type == DbType::Numeric;
        out << col;
        if (!c.nullable && !c.relation.isEmpty() && !c.field.isEmpty() && !tables.contains(c.relation))
            tables << c.relation;
    }
    const QHash<QString, bool> unique = uniqueColumns(connection, tables);
    for (int i = 0; i < out.size(); ++i) {
        const DbColumn &c = st.columns().at(i);
        const auto it = unique.constFind(c.relation + QLatin1Char('.') + c.field);
        out[i].unique = !c.nullable && it != unique.cend();
        out[i].primaryKey = out[i].unique && it.value();
    }
    const TSearchColumn *key = SearchKeyColumn(out);
    if (!key)
        return out;
    const DbColumn &k = st.columns().at(int(key - out.constData()));
    const QSet<QString> pairs = indexPairs(connection, {k.relation});
    for (int i = 0; i < out.size(); ++i) {
        const DbColumn &c = st.columns().at(i);
        out[i].keyOrdered =
            c.relation == k.relation && !c.field.isEmpty() &&
            pairs.contains(c.relation + QLatin1Char('.') + c.field + QLatin1Char('.') + k.field);
    }
    return out;
}

namespace {

// The column of the query read as the derived table alias.
QString quoted(const QString &name, QLatin1StringView alias = QLatin1StringView("Q")) {
    return QString(alias) + QStringLiteral(".\"") +
           QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Where word (letters, case ignored) stands in sql outside brackets, quotes and comments.
QList<int> topLevelAt(const QString &sql, QLatin1StringView word) {
    QList<int> out;
    int depth = 0;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = sql.indexOf(c, i + 1);
            i = end < 0 ? int(sql.size()) : end;
        } else if (c == QLatin1Char('-') && sql.mid(i, 2) == QLatin1String("--")) {
            const int end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? int(sql.size()) : end;
        } else if (c == QLatin1Char('/') && sql.mid(i, 2) == QLatin1String("/*")) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? int(sql.size()) : end + 1;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 &&
                   (i == 0 || !(sql[i - 1].isLetterOrNumber() || sql[i - 1] == QLatin1Char('_'))) &&
                   QStringView(sql).mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0 &&
                   (i + word.size() >= sql.size() ||
                    !(sql[i + word.size()].isLetterOrNumber() || sql[i + word.size()] == QLatin1Char('_')))) {
            out << i;
        }
    }
    return out;
}

// Where the final ORDER BY of sql starts; -1: none.
int finalOrderAt(const QString &sql) {
    static const QRegularExpression by(QStringLiteral("^ORDER\\s+BY\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    int at = -1;
    for (const int i : topLevelAt(sql, QLatin1StringView("ORDER")))
        if (by.match(sql.mid(i, 20)).hasMatch())
            at = i;
    return at;
}

// The text without a final ORDER BY outside brackets, quotes and comments.
QString withoutFinalOrder(const QString &sql) {
    const int at = finalOrderAt(sql);
    return at < 0 ? sql : sql.left(at);
}

// The text with its WHERE clause (or a new one) narrowed by condition, before a final ORDER BY.
QString narrowedBy(const QString &sql, const QString &condition) {
    const int orderAt = finalOrderAt(sql);
    QString body = orderAt < 0 ? sql : sql.left(orderAt);
    const QString tail = orderAt < 0 ? QString() : QLatin1Char('\n') + sql.mid(orderAt);
    const QList<int> wheres = topLevelAt(body, QLatin1StringView("WHERE"));
    if (wheres.isEmpty())
        return body + QStringLiteral("\nWHERE ") + condition + tail;
    const int at = wheres.last() + 5;
    return body.left(at) + QStringLiteral(" (") + body.mid(at) + QStringLiteral("\n) AND ") + condition +
           tail;
}

// The LIKE pattern of a find term: contained anywhere, "*" any text, the LIKE signs taken as typed.
QString likePattern(const QString &term) {
    QString p;
    for (const QChar c : term.toUpper()) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            p += QLatin1Char('\\');
        p += c == QLatin1Char('*') ? QLatin1Char('%') : c;
    }
    return QLatin1Char('%') + p.left(1990) + QLatin1Char('%');
}

// A term that a number's text can hold: a number column is left out of the others' conditions, so that
// a word typed never computes a costly number column (a stock sum) for the rows it passes over.
bool numberMayHold(const QString &term) {
    static const QRegularExpression other(QStringLiteral("[^0-9.+\\-eE*]"));
    return !term.contains(other);
}

// The page's order: the sort column and, unless it is unique, the key behind it (the first primary key
// column, else the first unique one, else every other column), so that rows of equal sort values keep
// their places from page to page.
QString orderOf(const QList<TSearchColumn> &columns, const QString &sortField,
                QLatin1StringView alias = QLatin1StringView("Q")) {
    const TSearchColumn *sort = nullptr, *key = SearchKeyColumn(columns);
    for (const TSearchColumn &c : columns)
        if (!sort && c.name.compare(sortField, Qt::CaseInsensitive) == 0)
            sort = &c;
    QStringList order{quoted(sort ? sort->name : sortField, alias)};
    if (sort && sort->unique)
        return order.first();
    if (key) {
        if (key != sort)
            order << quoted(key->name, alias);
    } else {
        for (const TSearchColumn &c : columns)
            if (&c != sort && !c.blob)
                order << quoted(c.name, alias);
    }
    return order.join(QStringLiteral(", "));
}

// What a page's statements share: the search's text (narrowed by the typed text when it is tested inside),
// the typed text's conditions on the derived tables Q and Q2 outside, its bound values, the sort column.
struct PageParts {
    TSearchQuery page;  // the bound values
    QString text;
    QStringList conditions, innerConditions;
    const TSearchColumn *sort = nullptr;
    bool sorted = false;
    // The sort column is not unique and no index orders it with the key behind it.
    bool byKeyBehind() const { return sorted && sort && !sort->unique && !sort->keyOrdered; }
};

PageParts pageParts(const TSearchQuery &base, const QList<TSearchColumn> &columns,
                    const TSearchPageRequest &request) {
    PageParts parts;
    TSearchQuery &page = parts.page;
    page.values = base.values;
    QList<const TSearchColumn *> searched;
    for (const TSearchColumn &c : columns)
        if (!c.blob && request.findColumns.contains(c.name, Qt::CaseInsensitive))
            searched << &c;
    // the typed text: each term a bound value, its test written for the alias given
    struct Term {
        QString name;
        bool pattern, without, numbers, empty;
    };
    QList<Term> terms;
    if (!request.findText.isEmpty()) {
        const QStringList typed =
            request.extended ? FindTerms(request.findText) : QStringList{request.findText};
        for (const QString &term : typed) {
            const bool without = request.extended && term.startsWith(QLatin1Char('-')) && term.size() > 1;
            const QString text = without ? term.mid(1) : term;
            const QString name = QStringLiteral("SRCH_T%1").arg(page.values.size());
            // CONTAINING ignores case itself, at a fraction of the cost of an UPPER and a LIKE per column
            const bool pattern = text.contains(QLatin1Char('*'));
            page.values.insert(name, pattern ? likePattern(text) : text.left(1990));
            terms.append({name, pattern, without, numberMayHold(text), text.isEmpty()});
        }
    }
    // the text tested inside the query on the expressions it declares, when it declares each column's
    const bool inside = !terms.isEmpty() && !base.findOn.isEmpty() &&
                        std::all_of(searched.cbegin(), searched.cend(), [&](const TSearchColumn *c) {
                            return base.findOn.contains(c->name.toUpper());
                        });
    const auto where = [&](QLatin1StringView alias) {
        QStringList out;
        for (const Term &t : terms) {
            QStringList any;
            for (const TSearchColumn *c : searched) {
                if (c->number && !c->text && !t.numbers)
                    continue;
                const QString column = inside
                                           ? QStringLiteral("(%1)").arg(base.findOn.value(c->name.toUpper()))
                                           : quoted(c->name, alias);
                // an empty value only counts for a term left out or empty: a row it leaves unknown is
                // passed over as one it rules out
                const QString v = c->text ? column : QStringLiteral("CAST(%1 AS VARCHAR(60))").arg(column);
                const QString s = t.without || t.empty ? QStringLiteral("COALESCE(%1, '')").arg(v) : v;
                any << (t.pattern ? QStringLiteral("UPPER(%1) LIKE CAST(:%2 AS VARCHAR(2000)) ESCAPE '\\'")
                                  : QStringLiteral("%1 CONTAINING CAST(:%2 AS VARCHAR(2000))"))
                           .arg(s, t.name);
            }
            const QString cond = any.isEmpty() ? QStringLiteral("1 = 0") : any.join(QStringLiteral(" OR "));
            out << (t.without ? QStringLiteral("NOT (") : QStringLiteral("(")) + cond + QLatin1Char(')');
        }
        return out;
    };
    parts.sorted = !request.sortField.isEmpty();
    parts.text = parts.sorted ? withoutFinalOrder(base.text) : base.text;
    if (inside)
        parts.text = narrowedBy(parts.text, where(QLatin1StringView()).join(QStringLiteral(" AND ")));
    if (!inside) {
        parts.conditions = where(QLatin1StringView("Q"));
        parts.innerConditions = where(QLatin1StringView("Q2"));
    }
    for (const TSearchColumn &c : columns)
        if (!parts.sort && c.name.compare(request.sortField, Qt::CaseInsensitive) == 0)
            parts.sort = &c;
    return parts;
}

// " WHERE " and the conditions joined; empty: none.
QString whereOf(const QStringList &conditions) {
    return conditions.isEmpty() ? QString()
                                : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

// The first rows of a search in the order of the sort column alone, as an index of it gives them: their
// keys, and the sort value of the last of as many as were asked for (all: fewer were found).
struct FirstRows {
    QVariantList keys;
    QVariant last;
    bool all = false;
};

// The page in the order of the sort column and the key behind it, from the first rows found in the
// order of the sort column alone: those of them before their last value, by their keys, and every row of
// that value (rows without a value come first: a last value NULL leaves all the rows before it out).
TSearchQuery pageOfFirstRows(PageParts parts, const QList<TSearchColumn> &columns,
                             const TSearchPageRequest &request, const FirstRows &found) {
    const TSearchColumn *key = SearchKeyColumn(columns);
    QStringList marks;
    for (const QVariant &k : found.keys) {
        const QString name = QStringLiteral("SRCH_K%1").arg(marks.size());
        parts.page.values.insert(name, k);
        marks << QLatin1Char(':') + name;
    }
    const QString sort = quoted(parts.sort->name);
    QStringList listed = parts.conditions;
    listed << (marks.isEmpty()
                   ? QStringLiteral("1 = 0")
                   : QStringLiteral("%1 IN (%2)").arg(quoted(key->name), marks.join(QStringLiteral(", "))));
    QString sql = QStringLiteral("SELECT Q.* FROM (") + parts.text + QStringLiteral("\n) Q");
    if (!found.all) {
        parts.page.values.insert(QStringLiteral("SRCH_LAST"), found.last);
        listed << QStringLiteral("%1 IS DISTINCT FROM :SRCH_LAST").arg(sort);
        QStringList ties = parts.conditions;
        ties << QStringLiteral("%1 IS NOT DISTINCT FROM :SRCH_LAST").arg(sort);
        sql += whereOf(listed) + QStringLiteral("\nUNION ALL SELECT Q.* FROM (") + parts.text +
               QStringLiteral("\n) Q") + whereOf(ties);
    } else {
        sql += whereOf(listed);
    }
    parts.page.text =
        QStringLiteral("SELECT U.* FROM (") + sql + QStringLiteral("\n) U ORDER BY ") +
        orderOf(columns, request.sortField, QLatin1StringView("U")) +
        QStringLiteral(" ROWS %1 TO %2").arg(request.first + 1).arg(request.first + request.count);
    return parts.page;
}

// The rows up to a page's end that are read by their keys at most; a later page is read in one statement.
constexpr int kKeyedRows = 200;

}  // namespace

TSearchQuery SearchPageQuery(const TSearchQuery &base, const QList<TSearchColumn> &columns,
                             const TSearchPageRequest &request) {
    PageParts parts = pageParts(base, columns, request);
    QStringList conditions = parts.conditions;
    if (parts.byKeyBehind()) {
        // Only the rows up to the page's last value of the sort column are sorted by the key behind it:
        // that value is found in the order of the sort column alone, which an index of the column (or
        // of the expression it is) gives without sorting every row. (An index of the column and the key
        // gives the page's order itself.)
        const QString inner = quoted(parts.sort->name, QLatin1StringView("Q2"));
        const QString last =
            QStringLiteral("(SELECT MAX(L.V) FROM (SELECT FIRST %1 %2 AS V FROM (%3\n) Q2%4 ORDER BY %2) L)")
                .arg(request.first + request.count)
                .arg(inner, parts.text, whereOf(parts.innerConditions));
        const QString outer = quoted(parts.sort->name);
        conditions << QStringLiteral("(%1 <= %2 OR %1 IS NULL)").arg(outer, last);
    }
    QString sql =
        QStringLiteral("SELECT Q.* FROM (") + parts.text + QStringLiteral("\n) Q") + whereOf(conditions);
    if (parts.sorted)
        sql += QStringLiteral(" ORDER BY ") + orderOf(columns, request.sortField);
    sql += QStringLiteral(" ROWS %1 TO %2").arg(request.first + 1).arg(request.first + request.count);
    parts.page.text = sql;
    return parts.page;
}

Provider::FetchResult FetchSearchPage(DbConnection &connection, const TSearchQuery &base,
                                      const QList<TSearchColumn> &columns,
                                      const TSearchPageRequest &request) {
    const PageParts parts = pageParts(base, columns, request);
    const TSearchColumn *key = SearchKeyColumn(columns);
    const int rows = request.first + request.count;
    // both statements see the rows as they stood at the first
    DbTransaction tr(connection, {DbIsolation::Snapshot, true});
    const auto fetch = [&](const TSearchQuery &query) {
        SqlQuery sql(connection);
        sql.SetTransaction(&tr);
        query.applyTo(sql);
        Provider provider(&sql);
        return provider.Fetch(Params(), false);
    };
    // The single statement walks the rows up to the page's last value twice (to find that value, then
    // to sort them by the key): with a typed text that passes over most rows, every row walked is read
    // twice. Here they are walked once, in the order of the sort column alone, and the page is then read
    // by their keys. Without a typed text every row walked is on the page, and walking it again costs
    // less than finding it by its key. A text sort column only: its values come back as the server
    // compares them.
    Provider::FetchResult page;
    if (!parts.byKeyBehind() || !parts.sort->text || !key || rows > kKeyedRows ||
        request.findText.isEmpty()) {
        page = fetch(SearchPageQuery(base, columns, request));
    } else {
        TSearchQuery first = parts.page;
        first.text =
            QStringLiteral("SELECT FIRST %1 %2, %3 FROM (%4\n) Q2%5 ORDER BY %2")
                .arg(rows)
                .arg(quoted(parts.sort->name, QLatin1StringView("Q2")),
                     quoted(key->name, QLatin1StringView("Q2")), parts.text, whereOf(parts.innerConditions));
        const Provider::FetchResult firstRows = fetch(first);
        FirstRows found;
        for (const std::vector<QVariant> &row : firstRows.rows) found.keys << row.at(1);
        found.all = int(firstRows.rows.size()) < rows;
        if (!found.all)
            found.last = firstRows.rows.back().at(0);
        page = fetch(pageOfFirstRows(parts, columns, request, found));
    }
    tr.commit();
    return page;
}
