#include "accounts/core/ui/SearchPager.h"

#include "platform/data/DataSet.h"
#include "platform/data/DataSetScopes.h"
#include "platform/data/Provider.h"
#include "platform/db/Database.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/UiErrors.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

int TSearchPager::PageRows = 100;
int TSearchPager::FirstTextRows = 25;

namespace {
// A read that fails under a key or the scroll bar is said; the rows read stay.
template <class Fn>
void guarded(Fn fn) {
    try {
        fn();
    } catch (const std::exception &e) {
        reportUiError(e);
    }
}
}  // namespace

TSearchPager::TSearchPager(DataGrid &grid, QObject *parent) : QObject(parent), grid_(grid) {
    connect(&grid_, &DataGrid::filterChanged, this, [this] { guarded([this] { Requery(); }); });
    QScrollBar *bar = grid_.view()->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] { guarded([this] { onScrolled(); }); });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { guarded([this] { onScrolled(); }); });
}

TSearchPager::~TSearchPager() = default;

const QList<TSearchColumn> &TSearchPager::Prepare(DbConnection &connection, const TSearchQuery &query) {
    connection_ = &connection;
    query_ = query;
    paged_ = false;
    complete_ = true;
    result_ = nullptr;
    columns_ = SearchColumns(connection, query);
    return columns_;
}

bool TSearchPager::Open(const QString &sortField, DataSet &result) {
    if (!connection_)
        return false;
    sortField_.clear();
    for (const TSearchColumn &c : columns_)
        if (c.name.compare(sortField, Qt::CaseInsensitive) == 0)
            sortField_ = c.name;
    TSearchPageRequest request;
    request.sortField = sortField_;
    request.count = PageRows;
    Provider::FetchResult page;
    try {
        page = FetchSearchPage(*connection_, query_, columns_, request);
    } catch (const DbError &) {
        return false;  // a query that cannot stand inside another (unnamed or repeated columns)
    }
    if (result.Active())
        result.Close();
    result.ClearFields();
    result.FieldDefs() = page.columns;
    result.CreateDataSet();
    {
        dsutil::ControlsOff off(result);
        for (const std::vector<QVariant> &row : page.rows)
            result.AppendRecord(QVariantList(row.begin(), row.end()));
        result.MergeChangeLog();
        result.First();
    }
    result.SetReadOnly(true);
    result_ = &result;
    request_ = request;
    complete_ = int(page.rows.size()) < PageRows;
    paged_ = !complete_;
    return true;
}

TSearchPageRequest TSearchPager::currentRequest() const {
    TSearchPageRequest request;
    request.sortField = sortField_;
    request.count = PageRows;
    if (grid_.findFiltering() && !grid_.findText().isEmpty()) {
        request.findText = grid_.findText();
        request.extended = grid_.findExtendedSyntax();
        request.findColumns =
            grid_.findColumns().isEmpty() ? grid_.visibleFieldsInOrder() : grid_.findColumns();
    }
    return request;
}

void TSearchPager::SetSortField(const QString &field) {
    if (!paged_ || field.compare(sortField_, Qt::CaseInsensitive) == 0)
        return;
    sortField_.clear();
    for (const TSearchColumn &c : columns_)
        if (c.name.compare(field, Qt::CaseInsensitive) == 0)
            sortField_ = c.name;
    readFirst(currentRequest());
}

void TSearchPager::Requery() {
    if (!paged_ || reading_)
        return;
    const TSearchPageRequest request = currentRequest();
    // the same rows: the same order and text (the text's columns and syntax only count with a text)
    const bool same = request.sortField == request_.sortField && request.findText == request_.findText &&
                      (request.findText.isEmpty() || (request.findColumns == request_.findColumns &&
                                                      request.extended == request_.extended));
    if (!same)
        readFirst(request);
    if (grid_.findFiltering() || grid_.findText().isEmpty() || !result_)
        return;
    // The box only moves: the pages are read until the first row that holds the text (or the last row).
    const auto firstMatch = [this]() {
        for (int r = 1; r <= result_->RecordCount(); ++r)
            if (grid_.rowMatchesFind(r))
                return r;
        return 0;
    };
    int found = firstMatch();
    while (found == 0 && !complete_) {
        FetchMore();
        found = firstMatch();
    }
    if (found > 0)
        result_->SetRecNo(found);
}

void TSearchPager::FetchMore() {
    if (!paged_ || complete_ || reading_ || !result_)
        return;
    TSearchPageRequest request = request_;
    request.first = request_.first + request_.count;
    request.count = PageRows - request.first % PageRows;  // up to a page's end
    read(request, true);
}

void TSearchPager::readFirst(TSearchPageRequest request) {
    // A typed text's first rows are shown before the rest of its page is looked for: a text that few rows
    // hold is looked for through many of them.
    QTableView *view = grid_.view();
    const int screenful =
        std::min(FirstTextRows,
                 view->viewport()->height() / std::max(1, view->verticalHeader()->defaultSectionSize()) + 1);
    const bool shownFirst = !request.findText.isEmpty() && screenful < request.count && view->isVisible();
    if (shownFirst)
        request.count = screenful;
    read(request, false);
    if (!shownFirst || complete_)
        return;
    view->doItemsLayout();
    view->viewport()->repaint();
    FetchMore();
}

void TSearchPager::Reload() {
    if (!result_ || reading_)
        return;
    TSearchPageRequest first;
    first.sortField = sortField_;
    first.count = PageRows;
    read(first, false);
    Requery();
}

void TSearchPager::onScrolled() {
    const QScrollBar *bar = grid_.view()->verticalScrollBar();
    if (paged_ && !complete_ && grid_.view()->isVisible() &&
        bar->value() >= bar->maximum() - bar->pageStep() / 2)
        FetchMore();
}

// One page into the result: appended behind the rows read, or in their place (the ticked rows of a grid
// with a key field stay, so that a tick survives a new text, and are not read again on a later page).
void TSearchPager::read(const TSearchPageRequest &request, bool append) {
    if (!result_ || !result_->Active())
        return;
    dsutil::Suspended busy(reading_);
    const Provider::FetchResult page = FetchSearchPage(*connection_, query_, columns_, request);
    DataSet &ds = *result_;
    const QString keyName = grid_.keyFieldName();
    Field *key = keyName.isEmpty() ? nullptr : ds.FindField(keyName);
    QList<QVariantList> kept;
    if (!append)
        keptKeys_.clear();
    if (!append && key)
        for (int recNo = 1; recNo <= ds.RecordCount(); ++recNo)
            if (grid_.rowChecked(recNo)) {
                QVariantList values;
                for (int i = 0; i < ds.FieldCount(); ++i) values << ds.ValueAt(recNo, ds.FieldAt(i));
                keptKeys_.insert(ds.ValueAt(recNo, *key).toString());
                kept << values;
            }
    const int keyIndex = key ? ds.FieldNames().indexOf(key->FieldName()) : -1;
    {
        dsutil::ControlsOff off(ds);
        const int at = append ? ds.RecNo() : 1;
        ds.SetReadOnly(false);
        if (!append) {
            ds.Close();
            ds.CreateDataSet();
            for (const QVariantList &values : kept) ds.AppendRecord(values);
        }
        for (const std::vector<QVariant> &row : page.rows) {
            const QVariantList values(row.begin(), row.end());
            if (keyIndex >= 0 && keptKeys_.contains(values.value(keyIndex).toString()))
                continue;
            ds.AppendRecord(values);
        }
        ds.MergeChangeLog();
        ds.SetReadOnly(true);
        if (ds.RecordCount() > 0)
            ds.SetRecNo(std::clamp(at, 1, ds.RecordCount()));
    }
    request_ = request;
    complete_ = int(page.rows.size()) < request.count;
    if (request.findText.isEmpty() && request.first == 0)
        paged_ = !complete_;
}
