#pragma once
// TSearchPager: the rows of a search dialog read from the server a page at a time. The first page is read
// when the dialog opens; when the query has more rows than that, the text typed into the grid's find box
// narrows the query on the server (the grid's own find filter then only repeats it), the order of the
// dialog's sort column is the server's, and scrolling to the end of the rows shown reads the next page
// (a shown grid paints the first screenful of a typed text's first page before it reads the rest).
// A query whose rows fit one page is read whole and the dialog works on it as on any client dataset. The
// rows go into a dataset the caller owns; a key field set on the grid keeps its ticked rows through a
// new read. Main thread only.

#include "accounts/core/SearchPages.h"

#include <QObject>
#include <QSet>

class DataGrid;
class DataSet;
class DbConnection;

class TSearchPager : public QObject {
    Q_OBJECT
public:
    explicit TSearchPager(DataGrid &grid, QObject *parent = nullptr);
    ~TSearchPager() override;

    // Rows of a page (tests make it small).
    static int PageRows;
    // Rows of a typed text painted before the rest of its first page is read (a grid shown), at most: a
    // screenful, so that they show before a text that few rows hold is looked for through a whole page.
    static int FirstTextRows;

    // The columns of query as the server prepares it; raises the query's error.
    const QList<TSearchColumn> &Prepare(DbConnection &connection, const TSearchQuery &query);
    // Reads the first page in the order of sortField (a column of Prepare's; empty: the query's order)
    // into result, made afresh. False, with result untouched, when the query cannot be read by pages.
    bool Open(const QString &sortField, DataSet &result);
    // The query has more rows than its first page: the server narrows, orders and pages.
    bool Paged() const { return paged_; }
    // All rows of the present text and order are read.
    bool Complete() const { return complete_; }
    void SetSortField(const QString &field);
    // Reads the first page again when the grid's find text, its columns or its syntax changed.
    void Requery();
    // Reads the rows behind the rows read, up to a page's end.
    void FetchMore();
    // Reads the first page of the present text and order again (rows changed on the server).
    void Reload();

private:
    TSearchPageRequest currentRequest() const;
    void readFirst(TSearchPageRequest request);
    void read(const TSearchPageRequest &request, bool append);
    void onScrolled();

    DataGrid &grid_;
    DbConnection *connection_ = nullptr;
    TSearchQuery query_;
    QList<TSearchColumn> columns_;
    DataSet *result_ = nullptr;
    TSearchPageRequest request_;
    QString sortField_;
    bool paged_ = false;
    bool complete_ = true;
    bool reading_ = false;
    QSet<QString> keptKeys_;  // the ticked rows kept at the top through the last new read, by key
};
