#pragma once
// The pages of a search: a search query read a page at a time in the order of one of its columns, its rows
// narrowed on the server by the text typed into the dialog's find box, with the matching of the grid's
// find panel (case ignored, "*" any text; extended: every blank-separated term, "-term" none, a "quoted
// text" one term). The search's own text is read inside the page's query as it stands (a final ORDER BY
// gives way to the page's order), narrowed inside by the typed text when it names the expression of each
// column searched (TSearchQuery::findOn); the typed text reaches the server as bound values only.

#include "accounts/core/SearchQuery.h"
#include "platform/data/Provider.h"

#include <QList>
#include <QString>
#include <QStringList>

class DbConnection;

struct TSearchColumn {
    QString name;         // as the query names it
    bool text = true;     // compared as it stands; other columns as their text
    bool blob = false;    // a binary column: never searched
    bool number = false;  // a number: its text holds digits, a point, signs and an exponent only
    // Never NULL and the one column of a unique index of its table: no two rows of a master with its
    // lookups share it.
    bool unique = false;
    bool primaryKey = false;  // unique as its table's primary key
    // An index of its table orders it and then the key behind it in the page's order (keyColumn).
    bool keyOrdered = false;
};

// The column whose values order rows of equal sort values: the first primary key column, else the first
// unique one; null: none.
const TSearchColumn *SearchKeyColumn(const QList<TSearchColumn> &columns);

// The columns of query as the server prepares it (no row is read); raises the query's error.
QList<TSearchColumn> SearchColumns(DbConnection &connection, const TSearchQuery &query);

struct TSearchPageRequest {
    QString findText;         // empty: every row
    QStringList findColumns;  // the columns the text is looked for in
    bool extended = false;
    QString sortField;  // empty: the query's own order; rows of equal values follow the key column
                        // (SearchKeyColumn), else every other column, so that a page boundary neither
                        // repeats nor skips one of them
    int first = 0;      // rows passed over
    int count = 100;
    bool operator==(const TSearchPageRequest &o) const = default;
};

// The query of one page of base over its columns. A text is looked for with CONTAINING, a text with "*"
// with LIKE.
TSearchQuery SearchPageQuery(const TSearchQuery &base, const QList<TSearchColumn> &columns,
                             const TSearchPageRequest &request);
// The rows of one page of base on connection, the rows SearchPageQuery's text gives. A page of a typed
// text up to the 200th row in the order of a text column that is not unique and that no index orders
// with the key: the rows up to the page's end found once in the column's own order, then read by their
// keys with every row of their last value. Raises the query's error.
Provider::FetchResult FetchSearchPage(DbConnection &connection, const TSearchQuery &base,
                                      const QList<TSearchColumn> &columns, const TSearchPageRequest &request);
