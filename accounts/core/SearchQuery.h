#pragma once
// TSearchQuery: a query handed to the search dialog (TSearchExForm), its SELECT text with ":NAME"
// placeholders and the values bound to them when the dialog opens it. Values go to the server as
// parameters and never into the text. Made implicitly from a plain text (no values), so a fixed query
// passes as it stands.

#include "platform/data/Provider.h"

#include <QHash>
#include <QString>
#include <QVariantHash>

struct TSearchQuery {
    TSearchQuery() = default;
    TSearchQuery(const QString &sql) : text(sql) {}  // NOLINT(google-explicit-constructor): a plain text
    TSearchQuery(const QString &sql, const QVariantHash &bound) : text(sql), values(bound) {}

    QString text;
    QVariantHash values;  // by placeholder name; a placeholder without a value binds NULL
    // By output column (its name upper-cased): the expression of the query's own tables the column is,
    // upper-cased or as it stands, which a typed text (blind to case) is tested on in its place, inside
    // the query before its joins and upper-casing. A query that names them is one SELECT whose text ends
    // with its FROM and WHERE clauses (a final ORDER BY aside).
    QHash<QString, QString> findOn;

    bool isEmpty() const { return text.trimmed().isEmpty(); }
    // Gives query the text and the bound values.
    void applyTo(SqlQuery &query) const {
        query.SetSQL(text);
        for (auto it = values.cbegin(); it != values.cend(); ++it) query.SetParam(it.key(), it.value());
    }
};
