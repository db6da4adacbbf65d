/*
 * Keeps rows in memory behind a cursor and presents a filtered, ranged and sorted view of them.
 * Rows live in a shared RowStore; the view is a list of pointers into it and is rebuilt when the
 * store's version has moved on. Edits go to a separate buffer and reach the record in Post, which
 * also feeds the change log that ApplyUpdates sends through the provider. Cursor moves run
 * afterMove, for calculated fields and nested rows, before listeners are notified. Master links
 * refetch or narrow the rows when the master's key changes.
 */
#include "DataSet.h"

#include "DataSetFile.h"
#include "DataSetPrivate.h"
#include "Provider.h"
#include "platform/db/Database.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Text fields are matched as strings in findRow, where partial keys and the blanks of fixed-width
// text matter.
bool isText(FieldType t) {
    return t == FieldType::String || t == FieldType::FixedChar || t == FieldType::Memo;
}

// Restores the dataset's state and probe row after a calculation or a filter callback.
struct ProbeScope {
    // While the scope lives, field reads go to the probe row instead of the cursor's row. Scopes
    // can nest, since each one saves what it found and puts it back, also when a callback throws.
    DataSet::Private *d;
    DataSetState &state;
    DataSetState savedState;
    std::vector<QVariant> *savedProbe;
    ProbeScope(DataSet::Private *d, DataSetState &state, std::vector<QVariant> *row, DataSetState during)
        : d(d), state(state), savedState(state), savedProbe(d->probe) {
        // The probe and state are switched after the old values were saved in the initialiser
        // list, so the destructor can put back the outer scope's values.
        d->probe = row;
        state = during;
    }
    ~ProbeScope() {
        d->probe = savedProbe;
        state = savedState;
    }
};

}  // namespace

// The one ordering used for sorting, ranges, unique keys and change detection. Null (an invalid
// QVariant) sorts before any value and equals another null; the result is below, equal to or above
// zero.
int compareValues(const QVariant &a, const QVariant &b, bool caseInsensitive) {
    const bool an = !a.isValid(), bn = !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const int ta = a.typeId(), tb = b.typeId();
    static const int curId = qMetaTypeId<Currency>();
    // Values of the same type are compared without conversion. The common types are read straight
    // from the variant's storage, which avoids a copy per comparison while sorting.
    if (ta == tb) {
        switch (ta) {
            case QMetaType::LongLong: {
                const qint64 x = *static_cast<const qint64 *>(a.constData());
                const qint64 y = *static_cast<const qint64 *>(b.constData());
                return x < y ? -1 : (x > y ? 1 : 0);
            }
            case QMetaType::Double: {
                const double x = *static_cast<const double *>(a.constData());
                const double y = *static_cast<const double *>(b.constData());
                return x < y ? -1 : (x > y ? 1 : 0);
            }
            case QMetaType::QString: {
                const int c = QString::compare(*static_cast<const QString *>(a.constData()),
                                               *static_cast<const QString *>(b.constData()),
                                               caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
                return c < 0 ? -1 : (c > 0 ? 1 : 0);
            }
            case QMetaType::QDate: {
                const QDate x = a.toDate(), y = b.toDate();
                return x < y ? -1 : (x > y ? 1 : 0);
            }
            case QMetaType::QTime: {
                const QTime x = a.toTime(), y = b.toTime();
                return x < y ? -1 : (x > y ? 1 : 0);
            }
            case QMetaType::QDateTime: {
                const QDateTime x = a.toDateTime(), y = b.toDateTime();
                return x < y ? -1 : (x > y ? 1 : 0);
            }
            case QMetaType::Bool:
                return int(a.toBool()) - int(b.toBool());
            case QMetaType::QByteArray: {
                const int c = a.toByteArray().compare(b.toByteArray());
                return c < 0 ? -1 : (c > 0 ? 1 : 0);
            }
            default:
                // Currency's type id is known at run time only, so it cannot be a case label.
                // Comparing it here keeps amounts exact instead of sending them through double.
                if (ta == curId) {
                    const Currency x = a.value<Currency>(), y = b.value<Currency>();
                    return x < y ? -1 : (x > y ? 1 : 0);
                }
                break;
        }
    }
    // Values of different numeric types meet as doubles, so an Int 3 equals a Currency 3.00. The
    // flag tells a real zero from a value that is not a number.
    auto num = [&](const QVariant &v, bool &ok) -> double {
        ok = true;
        const int t = v.typeId();
        if (t == curId)
            return v.value<Currency>().toDouble();
        if (t == QMetaType::LongLong || t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::Bool)
            return v.toDouble();
        ok = false;
        return 0;
    };
    bool oka, okb;
    const double x = num(a, oka), y = num(b, okb);
    if (oka && okb)
        return x < y ? -1 : (x > y ? 1 : 0);
    if ((ta == QMetaType::QDate || ta == QMetaType::QDateTime) &&
        (tb == QMetaType::QDate || tb == QMetaType::QDateTime)) {
        // A plain date counts as midnight of that day: it equals a date-time of 00:00 and sorts
        // before one of 08:00 on the same day.
        const QDateTime p = ta == QMetaType::QDate ? QDateTime(a.toDate(), QTime(0, 0)) : a.toDateTime();
        const QDateTime q = tb == QMetaType::QDate ? QDateTime(b.toDate(), QTime(0, 0)) : b.toDateTime();
        return p < q ? -1 : (p > q ? 1 : 0);
    }
    // Remaining pairs are compared by their text, so the function gives an answer for mixed types
    // instead of failing.
    const int c = QString::compare(a.toString(), b.toString(),
                                   caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---------------------------------------------------------------- Params

Param *Params::FindParam(const QString &name) {
    // Parameter names match regardless of case, as field names do.
    for (Param &p : list_)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const Param *Params::FindParam(const QString &name) const {
    for (const Param &p : list_)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

Param &Params::ParamByName(const QString &name) {
    if (Param *p = FindParam(name))
        return *p;
    throw DataSetError(QStringLiteral("Parameter '%1' not found").arg(name));
}

Param &Params::Add(const QString &name, const QVariant &value) {
    // An existing parameter is overwritten in place, so a name occurs once. linkParams relies on
    // this to replace values in its copy of the parameters.
    if (Param *p = FindParam(name)) {
        p->Value = value;
        return *p;
    }
    list_.append(Param{name, value});
    return list_.last();
}

// A parameter the dataset lacks is copied from the provider's query on first request. The caller
// then changes the dataset's own copy, and that is the one handed to Fetch.
Param &DataSet::ParamByName(const QString &name) {
    if (Param *p = params_.FindParam(name))
        return *p;
    if (provider_ && provider_->Query())
        if (const Param *q = provider_->Query()->GetParams().FindParam(name))
            return params_.Add(q->Name, q->Value);
    throw DataSetError(QStringLiteral("%1: Parameter '%2' not found").arg(name_, name));
}

// ---------------------------------------------------------------- Private helpers

void MasterLink::DataEventFired(DataEvent event, Field *field) {
    // The link itself decides nothing; which events matter is settled in masterChanged.
    detail_.masterChanged(event, field);
}

// The reference masterLink is bound to the object that masterLinkPtr owns, so the pointer has to
// be initialised before it.
DataSet::Private::Private(DataSet &q)
    : q(q), masterLinkPtr(std::make_unique<MasterLink>(*this)), masterLink(*masterLinkPtr) {}

// Guards operations that need rows. An inactive dataset has no store, so going on would follow a
// null pointer.
void DataSet::Private::checkActive() const {
    if (q.state_ == DataSetState::Inactive)
        throw DataSetError(
            QStringLiteral("Cannot perform this operation on a closed dataset '%1'").arg(q.name_));
}

// Dynamic fields are those created from a provider's columns; declared ones are absent from this
// list. The difference decides who may change a field's type and who may drop it.
bool DataSet::Private::isDynamic(const Field *f) const {
    return std::find(dynamicFields.begin(), dynamicFields.end(), f) != dynamicFields.end();
}

// Resolves names to positions in a row. An unknown name raises an error, unlike in sortKeys, where
// it is skipped.
std::vector<int> DataSet::Private::slotsOf(const QStringList &names) const {
    std::vector<int> out;
    out.reserve(names.size());
    for (const QString &n : names) out.push_back(q.FieldByName(n).Index());
    return out;
}

// Brings the view up to date if the store changed since it was built, for instance through a clone
// that shares the store. Methods that read the view by position call this first.
void DataSet::Private::sync() {
    if (store && viewVersion != store->version)
        rebuildView(current());
}

// A named index takes precedence over plain index fields. An empty result means that the view
// keeps the order of the store.
std::vector<SortKey> DataSet::Private::sortKeys() const {
    std::vector<SortKey> keys;
    if (!q.indexName_.isEmpty()) {
        for (const IndexDef &ix : q.indexDefs_) {
            if (ix.name.compare(q.indexName_, Qt::CaseInsensitive) != 0)
                continue;
            const QStringList desc = SplitFieldNames(ix.descFields);
            const QStringList ci = SplitFieldNames(ix.caseInsFields);
            for (const QString &n : SplitFieldNames(ix.fields)) {
                // An index may name a field that this dataset does not have; that key is left out
                // and the others still sort.
                Field *f = q.FindField(n);
                if (!f)
                    continue;
                // Descending and case-insensitive order can be set for the whole index or for
                // single fields named in its lists; either is enough.
                keys.push_back({f->Index(),
                                (ix.options & ixDescending) || desc.contains(n, Qt::CaseInsensitive),
                                (ix.options & ixCaseInsensitive) || ci.contains(n, Qt::CaseInsensitive)});
            }
            break;
        }
    } else if (!q.indexFieldNames_.isEmpty()) {
        for (const QString &n : SplitFieldNames(q.indexFieldNames_))
            if (Field *f = q.FindField(n))
                keys.push_back({f->Index(), false, false});
    }
    return keys;
}

// Tests a row in order of cost: deletion mark, master range, filter expression, then the callback.
// Deleted rows stay in the store until their deletion has been applied or undone, so they have to
// be hidden here.
bool DataSet::Private::rowVisible(Record *r) {
    if (r->status == UpdateStatus::Deleted)
        return false;
    if (rangeActive) {
        if (rangeValues.empty() && !rangeSlots.empty())
            return false;  // no master row: nothing to show
        // Range fields and values pair up by position and all pairs must match. The comparison
        // respects case.
        for (size_t i = 0; i < rangeSlots.size(); ++i)
            if (compareValues(r->values[rangeSlots[i]], rangeValues[i], false) != 0)
                return false;
    }
    if (q.filtered_) {
        if (filterBound && !filter.isEmpty() && !filter.matches(r->values))
            return false;
        if (q.OnFilterRecord) {
            bool accept = true;
            // The callback reads fields as if the cursor stood on this row. The state passed in is
            // the present one, so the probe is what changes.
            ProbeScope scope(this, q.state_, &r->values, q.state_);
            q.OnFilterRecord(q, accept);
            if (!accept)
                return false;
        }
    }
    return true;
}

// Selects the visible rows, sorts them and finds the cursor again. The argument is the record to
// stay on; it is compared by address and not read, so it may name a record that has left the
// store. Flags for begin and end are left to the caller except when the view is empty.
void DataSet::Private::rebuildView(const Record *keep) {
    const int oldCur = cur;
    view.clear();
    if (!store) {
        cur = -1;
        return;
    }
    view.reserve(store->records.size());
    const bool useExpr = q.filtered_ && filterBound && !filter.isEmpty();
    bool calcFirst = false;  // the expression reads calculated fields: compute them for each row
    if (useExpr)
        for (int slot : filter.fieldSlots()) calcFirst = calcFirst || q.fields_[slot]->IsCalculated();
    // Calculated values must exist before the expression is tested, or it would judge the row by
    // stale or empty ones. Deleted rows are skipped because they cannot become visible.
    if (calcFirst) {
        for (auto &r : store->records) {
            Record *p = r.get();
            if (p->status != UpdateStatus::Deleted)
                calc(p->values);
            if (rowVisible(p))
                view.push_back(p);
        }
    } else if (!rangeActive && !(q.filtered_ && q.OnFilterRecord)) {
        // The common case in one tight loop: deleted rows and at most an expression.
        for (auto &r : store->records) {
            Record *p = r.get();
            if (p->status != UpdateStatus::Deleted && (!useExpr || filter.matches(p->values)))
                view.push_back(p);
        }
    } else {
        for (auto &r : store->records)
            if (rowVisible(r.get()))
                view.push_back(r.get());
    }
    const std::vector<SortKey> keys = sortKeys();
    if (!keys.empty()) {
        // A stable sort keeps rows with equal keys in store order, so they do not change places
        // from one rebuild to the next.
        std::stable_sort(view.begin(), view.end(), [&keys](const Record *a, const Record *b) {
            for (const SortKey &k : keys) {
                const int c = compareValues(a->values[k.slot], b->values[k.slot], k.caseIns);
                if (c != 0)
                    return k.desc ? c > 0 : c < 0;
            }
            return false;
        });
    }
    // The version records which state of the store this view shows. The stamp also changes when a
    // filter or range altered the view over the same store, which the aggregate cache needs to
    // know.
    viewVersion = store->version;
    ++viewStamp;
    cur = -1;
    if (keep) {
        for (size_t i = 0; i < view.size(); ++i)
            if (view[i] == keep) {
                cur = int(i);
                break;
            }
    }
    // Without the record to keep, the cursor stays at its old position as far as possible:
    // position 4 in a view that now has 3 rows becomes 2.
    if (cur < 0 && !view.empty())
        cur = std::clamp(oldCur, 0, int(view.size()) - 1);
    if (view.empty()) {
        q.bof_ = q.eof_ = true;
    }
}

// Decides which row a field reads: a probe row during a callback, the buffer during an edit,
// otherwise the record under the cursor. Null means that there is no row.
std::vector<QVariant> *DataSet::Private::activeRow() {
    if (probe)
        return probe;
    if (q.IsEditing())
        return &buffer;
    Record *c = current();
    return c ? &c->values : nullptr;
}

// Fills the calculated and lookup fields of the given row in place. Values are cleared first, then
// lookups run, then OnCalcFields, so the handler can build on lookup results.
void DataSet::Private::calc(std::vector<QVariant> &row) {
    if (!q.HasCalculatedFields())
        return;
    // The CalcFields state and the probe make field access inside the handler refer to this row,
    // wherever the cursor is.
    ProbeScope scope(this, q.state_, &row, DataSetState::CalcFields);
    for (auto &f : q.fields_) {
        // A lookup that finds nothing, or a handler that skips a field, thus leaves null rather
        // than the previous result. InternalCalc fields are not cleared.
        if (f->kind_ == FieldKind::Calculated || f->kind_ == FieldKind::Lookup)
            row[f->index_] = QVariant();
    }
    for (auto &f : q.fields_) {
        // A lookup dataset that is missing or closed leaves the field empty instead of raising an
        // error.
        if (f->kind_ != FieldKind::Lookup || !f->lookupDataSet_ || !f->lookupDataSet_->Active())
            continue;
        const QStringList keys = SplitFieldNames(f->keyFields_);
        QVariantList vals;
        bool anyNull = false;
        for (const QString &k : keys) {
            const QVariant v = row[q.FieldByName(k).Index()];
            anyNull = anyNull || !v.isValid();
            vals << v;
        }
        // An incomplete key is not searched for, since findRow would let a null match a null key
        // in the lookup dataset.
        if (anyNull)
            continue;
        // A single key is passed as a plain value and several as a list, the two forms that
        // findRow expects.
        row[f->index_] = f->Convert(f->lookupDataSet_->Lookup(
            f->lookupKeyFields_, vals.size() == 1 ? vals.first() : QVariant(vals), f->lookupResultField_));
    }
    if (q.OnCalcFields)
        q.OnCalcFields(q);
}

// During an edit the buffer is calculated and the stored record stays untouched until Post.
void DataSet::Private::calcCurrent() {
    if (q.IsEditing())
        calc(buffer);
    else if (Record *c = current())
        calc(c->values);
}

// Points each nested dataset at the rows belonging to the current master row. Stores are created
// on first need, so a master row without details still has a place for them.
void DataSet::Private::attachNested() {
    for (auto &f : q.fields_) {
        if (f->def_.type != FieldType::Nested || !f->nested_)
            continue;
        DataSet &n = *f->nested_;
        std::shared_ptr<RowStore> s;
        // A new master row has no record yet, so its detail rows wait in insertNested until Post
        // moves them into the record or Cancel drops them.
        if (q.state_ == DataSetState::Insert) {
            if (insertNested.size() < q.fields_.size())
                insertNested.resize(q.fields_.size());
            if (!insertNested[f->index_])
                insertNested[f->index_] = std::make_shared<RowStore>();
            // During an edit the edited record is used rather than the cursor's row, so the
            // details stay with the row being changed.
            s = insertNested[f->index_];
        } else if (Record *r = (editRec ? editRec : current())) {
            if (r->nested.size() < q.fields_.size())
                r->nested.resize(q.fields_.size());
            if (!r->nested[f->index_])
                r->nested[f->index_] = std::make_shared<RowStore>();
            s = r->nested[f->index_];
        }
        // With the store unchanged the nested dataset keeps its cursor and an edit in progress.
        // Rebuilding it after each calculation of the master would lose both.
        if (n.d->store == s && s)
            continue;
        // The rows under the nested dataset are about to be exchanged. Its pending edit belongs to
        // the old ones, so it is dropped without being posted.
        if (n.IsEditing()) {
            n.state_ = DataSetState::Browse;
            n.d->editRec = nullptr;
        }
        n.d->store = s;
        n.state_ = s ? DataSetState::Browse : DataSetState::Inactive;
        n.d->rebuildView(nullptr);
        // The nested dataset starts on its first row and passes through its own afterMove, which
        // in turn reaches details nested deeper.
        n.d->cur = n.d->view.empty() ? -1 : 0;
        n.bof_ = true;
        n.eof_ = n.d->view.empty();
        n.d->afterMove();
        n.d->notify(DataEvent::DataSetChanged);
    }
}

// Runs after the cursor has settled and before listeners hear of it, so they find calculated
// values and nested rows that belong to the new row.
void DataSet::Private::afterMove() {
    calcCurrent();
    attachNested();
}

void DataSet::Private::notify(DataEvent e, Field *f) {
    if (q.disableCount_ > 0)
        return;
    // The loop runs over a copy because a listener may attach or detach a data source while it
    // handles the event, which would disturb iteration over the original.
    const std::vector<DataSource *> copy = sources;
    for (DataSource *s : copy) s->Notify(e, f);
}

// A filter set on a closed dataset is kept as parsed text. It is bound once fields are laid out,
// since binding ties names to their positions.
void DataSet::Private::ensureBound() {
    if (q.filtered_ && !filterBound && !filter.isEmpty()) {
        filter.bind(q, q.filterOptions_);
        filterBound = true;
    }
}

// Reads the link values from the master's present row. The flag separates "no master row" from a
// key that contains nulls; both return without an error but are handled differently by
// followMaster.
std::vector<QVariant> DataSet::Private::masterKey(bool &ok) const {
    ok = false;
    std::vector<QVariant> key;
    // The link, not masterSource_, knows when the master's data source has gone.
    DataSet *m = masterLink.Source() ? masterLink.Source()->GetDataSet() : nullptr;
    if (!m || !m->Active() || q.masterFields_.isEmpty())
        return key;
    // A master that is inserting may have no record under its cursor, yet its buffer already holds
    // key values, so editing is accepted as well.
    if (!m->IsEditing() && !m->d->current())
        return key;
    for (const QString &n : SplitFieldNames(q.masterFields_)) key.push_back(m->FieldByName(n).Value());
    ok = true;
    return key;
}

// Works on a copy, leaving the dataset's own parameters alone. The key goes in under the master's
// names and under the detail's names, so the query may use either.
Params DataSet::Private::linkParams(const std::vector<QVariant> &key) const {
    Params p = q.params_;
    const QStringList mf = SplitFieldNames(q.masterFields_);
    const QStringList df = q.DetailFields();
    for (size_t i = 0; i < key.size(); ++i) {
        if (int(i) < mf.size())
            p.Add(mf[int(i)], key[i]);
        if (int(i) < df.size())
            p.Add(df[int(i)], key[i]);
    }
    return p;
}

// Moves, state changes and new data in the master are passed on with no force, so followMaster
// drops those that left the key as it was.
void DataSet::Private::masterChanged(DataEvent e, Field *f) {
    switch (e) {
        case DataEvent::ActiveChanged:
        case DataEvent::DataSetChanged:
        case DataEvent::Scrolled:
        case DataEvent::StateChanged:
            followMaster(false);
            break;
        case DataEvent::RecordChanged:
            // A change to one field matters when it is part of the link. Without a field the whole
            // record may have changed.
            if (!f || SplitFieldNames(q.masterFields_).contains(f->FieldName(), Qt::CaseInsensitive))
                followMaster(false);
            break;
        default:
            break;
    }
}

// Brings a detail dataset in line with its master: finish a pending edit, read or keep rows, set
// the range, go to the first row. Nested datasets are excluded, since attachNested supplies their
// rows.
void DataSet::Private::followMaster(bool force, bool fetch) {
    if (!q.Active() || !masterLink.Source() || q.masterFields_.isEmpty() || nestedOwner)
        return;
    bool ok = false;
    std::vector<QVariant> key = masterKey(ok);
    auto sameKey = [&]() {
        if (!haveFetchedKey || fetchedKey.size() != key.size())
            return false;
        // A null and a value count as different even if a comparison were to call them equal, so
        // setting a key that was null does lead to a reload.
        for (size_t i = 0; i < key.size(); ++i)
            if (compareValues(key[i], fetchedKey[i], false) != 0 ||
                key[i].isValid() != fetchedKey[i].isValid())
                return false;
        return true;
    };
    // Most master events do not touch the key. Leaving here avoids a fetch and keeps the detail's
    // cursor. Two states without a master row count as the same.
    if (!force && rangeActive && ok == haveFetchedKey && (!ok || sameKey()))
        return;
    // A pending detail edit is posted or cancelled while the old rows and range are still in
    // place, before they are replaced.
    q.CheckBrowseMode();
    const bool nullKey =
        ok && std::any_of(key.begin(), key.end(), [](const QVariant &v) { return !v.isValid(); });
    const bool structureKnown = std::any_of(q.fields_.begin(), q.fields_.end(),
                                            [](const auto &f) { return f->kind_ == FieldKind::Data; });
    if (fetch && ok && q.provider_ && !isClone && nullKey && structureKnown) {
        // A link value that is null matches no row ("column = NULL" is never true): nothing to read,
        // and the server is spared a search for it (a new master row before its key is set).
        loadRows({}, {}, true);
    } else if (fetch && ok && q.provider_ && !isClone) {
        Provider::FetchResult res = q.provider_->Fetch(linkParams(key), false);
        // Rows kept for their pending changes are laid out for the present fields; a query whose
        // columns changed meanwhile can only replace all rows.
        bool sameColumns = laidOutFor(res.columns);
        if (!sameColumns) {
            sameColumns = true;
            int dynamicSeen = 0;
            for (const FieldDef &c : res.columns) {
                // The layout still counts as the same if the names all exist and no dynamic field
                // lacks a column. The order of the columns may differ, as loadRows maps them by
                // slot.
                Field *f = q.FindField(c.name);
                sameColumns = sameColumns && f;
                dynamicSeen += (f && isDynamic(f)) ? 1 : 0;
            }
            sameColumns = sameColumns && dynamicSeen == int(dynamicFields.size());
        }
        // Checked before adoptStructure, so the pending rows are still laid out for the fields
        // when the error is raised.
        if (!sameColumns && q.ChangeCount() > 0)
            throw DataSetError(
                QStringLiteral("The columns of '%1' changed while it has pending changes").arg(q.name_));
        std::vector<int> slotOfColumn;
        adoptStructure(res.columns, slotOfColumn);
        // Merging keeps rows with pending changes from other master keys; the range below hides
        // those that do not belong to this one.
        loadRows(std::move(res.rows), slotOfColumn, sameColumns);
    }
    rangeActive = true;
    // Without a key the slots are still set but the values stay empty, the combination that
    // rowVisible treats as "show nothing".
    rangeSlots = slotsOf(
        q.DetailFields().mid(0, int(key.size() ? key.size() : SplitFieldNames(q.masterFields_).size())));
    rangeValues = ok ? key : std::vector<QVariant>{};
    if (rangeSlots.size() > rangeValues.size() && ok)
        rangeSlots.resize(rangeValues.size());
    // Remembered for the comparison at the top, so a repeated event with the same key costs
    // nothing.
    fetchedKey = key;
    haveFetchedKey = ok;
    rebuildView(nullptr);
    cur = view.empty() ? -1 : 0;
    q.bof_ = true;
    q.eof_ = view.empty();
    afterMove();
    notify(DataEvent::DataSetChanged);
}

// Gives a new detail row the key of its master, so that it falls into the range it was inserted
// under. Without a master row the fields stay null.
void DataSet::Private::applyLinkValues(std::vector<QVariant> &row) {
    if (!masterLink.Source() || q.masterFields_.isEmpty() || nestedOwner)
        return;
    bool ok = false;
    const std::vector<QVariant> key = masterKey(ok);
    if (!ok)
        return;
    const QStringList df = q.DetailFields();
    for (size_t i = 0; i < key.size() && int(i) < df.size(); ++i) {
        Field &f = q.FieldByName(df[int(i)]);
        // The value is converted because master and detail may declare the linked fields with
        // different types.
        row[f.Index()] = f.Convert(key[i]);
    }
}

// A data field takes what its column says of it: the type of a field made from a column or declared
// without one, the width of a narrower declared text, the inner fields of a nested one, the provider's flags
// and the origin.
void DataSet::Private::adoptColumn(Field *f, const FieldDef &col, bool &layoutChanged) {
    // A key flag set on a declared field is noted before the column's flags replace it, and is
    // added back at the end. A provider that does not report keys therefore cannot take it away.
    const bool declaredKey = !isDynamic(f) && (f->def_.providerFlags & pfInKey);
    if (f->def_.type == FieldType::Unknown || isDynamic(f)) {
        const bool changed = f->def_.type != col.type;
        f->def_.type = col.type;
        f->def_.size = col.size;
        f->def_.precision = col.precision;
        f->def_.scale = col.scale;
        // Required and read-only follow the column for dynamic fields alone; a declared field
        // keeps the settings it was given.
        if (isDynamic(f)) {
            f->def_.required = col.required;
            f->def_.readOnly = col.readOnly;
        }
        f->def_.children = col.children;
        layoutChanged = layoutChanged || changed;
    } else if ((f->def_.type == FieldType::String || f->def_.type == FieldType::FixedChar) &&
               f->def_.size > 0 && (col.size == 0 || col.size > f->def_.size)) {
        // A declared text field narrower than its column would cut the values it reads.
        f->def_.size = col.size;
    }
    if (f->def_.type == FieldType::Nested) {
        // The inner dataset follows the inner definitions it is given.
        QStringList want, have;
        for (const FieldDef &c : col.children) want << c.name.toUpper();
        if (f->nested_)
            have = f->nested_->FieldNames();
        for (QString &h : have) h = h.toUpper();
        // The inner dataset is replaced only if its field names differ from the column's.
        // Otherwise pointers that others hold to it remain usable.
        if (!f->nested_ || want != have) {
            delete f->nested_;
            f->def_.children = col.children;
            f->nested_ = new DataSet(f->def_.name);
            // Marks the new dataset as nested, which makes Open refuse it and lets its edits put
            // the owner into edit mode.
            f->nested_->d->nestedOwner = f;
            for (const FieldDef &c : col.children) f->nested_->AddField(c);
        }
    }
    f->def_.providerFlags = col.providerFlags | (declaredKey ? unsigned(pfInKey) : 0u);
    f->def_.origin = col.origin;
}

// Matches the fields to a fetched column list: declared fields must be present, dynamic ones are
// added, updated or dropped. It returns, per column, the field slot that receives it, or -1 for a
// column that is not stored.
void DataSet::Private::adoptStructure(const QList<FieldDef> &columns, std::vector<int> &slotOfColumn) {
    if (laidOutFor(columns)) {
        // The fields stand as these columns laid them out: each takes its column's word again.
        slotOfColumn = adoptedSlots;
        bool layoutChanged = false;
        for (int c = 0; c < columns.size(); ++c)
            if (slotOfColumn[size_t(c)] >= 0)
                adoptColumn(q.fields_[size_t(slotOfColumn[size_t(c)])].get(), columns[c], layoutChanged);
        aggCache.assign(q.fields_.size(), AggCache{});
        if (layoutChanged)
            notify(DataEvent::LayoutChanged);
        return;
    }
    ++fieldsStamp;  // laid out anew below: until it is done, for no columns
    // Check first, change afterwards: a declared data field must find its column.
    QSet<QString> names;
    for (const FieldDef &c : columns) names.insert(c.name.toUpper());
    for (auto &f : q.fields_)
        if (f->kind_ == FieldKind::Data && !isDynamic(f.get()) && !names.contains(f->def_.name.toUpper()))
            throw DataSetError(QStringLiteral("Field '%1' not found").arg(f->def_.name));

    bool layoutChanged = false;
    // Dynamic fields whose column is gone are dropped.
    for (size_t i = 0; i < q.fields_.size();) {
        Field *f = q.fields_[i].get();
        if (isDynamic(f) && !names.contains(f->def_.name.toUpper())) {
            // The pointer leaves the dynamic list before the field is destroyed, or the list would
            // keep a dangling entry.
            dynamicFields.erase(std::find(dynamicFields.begin(), dynamicFields.end(), f));
            q.fields_.erase(q.fields_.begin() + long(i));
            layoutChanged = true;
        } else {
            ++i;
        }
    }
    slotOfColumn.assign(columns.size(), -1);
    for (int c = 0; c < columns.size(); ++c) {
        const FieldDef &col = columns[c];
        Field *f = q.FindField(col.name);
        if (f && f->kind_ != FieldKind::Data) {
            slotOfColumn[c] = -1;  // a calculated field hides the column of the same name
            continue;
        }
        if (!f) {
            q.fields_.push_back(std::unique_ptr<Field>(new Field(q, col, FieldKind::Data)));
            f = q.fields_.back().get();
            dynamicFields.push_back(f);
            layoutChanged = true;
        } else {
            adoptColumn(f, col, layoutChanged);
        }
    }
    // Fields made from columns follow the columns' order, after the declared ones: files and
    // exchange statements rely on the order of the select list.
    {
        QHash<QString, int> colIndex;
        for (int c = 0; c < columns.size(); ++c) colIndex.insert(columns[c].name.toUpper(), c);
        std::vector<std::unique_ptr<Field>> declared, made;
        // Ownership of the fields moves into two lists while dynamicFields keeps plain pointers,
        // which stay valid because the field objects themselves do not move.
        for (auto &f : q.fields_) (isDynamic(f.get()) ? made : declared).push_back(std::move(f));
        std::stable_sort(made.begin(), made.end(), [&colIndex](const auto &a, const auto &b) {
            return colIndex.value(a->def_.name.toUpper()) < colIndex.value(b->def_.name.toUpper());
        });
        q.fields_.clear();
        // The cached answer about calculated fields is reset to unknown because the list it was
        // drawn from is being rebuilt.
        q.hasCalculated_ = -1;
        for (auto &f : declared) q.fields_.push_back(std::move(f));
        for (auto &f : made) {
            layoutChanged = layoutChanged || f->index_ != int(q.fields_.size());
            q.fields_.push_back(std::move(f));
        }
    }
    // Positions are renumbered before FieldKind and slots are read again below, since rows are
    // addressed by these numbers.
    for (size_t i = 0; i < q.fields_.size(); ++i) q.fields_[i]->index_ = int(i);
    // The slots are worked out here, after reordering. Values taken during the first pass over the
    // columns would point to the old places.
    for (int c = 0; c < columns.size(); ++c)
        if (Field *f = q.FindField(columns[c].name); f && f->kind_ == FieldKind::Data)
            slotOfColumn[c] = f->index_;
    aggCache.assign(q.fields_.size(), AggCache{});
    // The column list and its slots are kept, so the next fetch with the same columns can take the
    // short way at the top.
    adoptedColumns = columns;
    adoptedSlots = slotOfColumn;
    adoptedStamp = ++fieldsStamp;
    if (layoutChanged)
        notify(DataEvent::LayoutChanged);
}

// Puts fetched rows into the store. Without merge a new store is made, and a clone sharing the old
// one keeps that one. With merge, rows with pending changes survive and their fetched counterparts
// are skipped. The row vectors are moved from, so the caller must not use them afterwards.
void DataSet::Private::loadRows(std::vector<std::vector<QVariant>> &&rows,
                                const std::vector<int> &slotOfColumn, bool merge) {
    const size_t width = q.fields_.size();
    // When each column lands in the slot of the same number, a whole row can be moved at once
    // instead of value by value.
    bool identity = slotOfColumn.size() == width;
    for (size_t i = 0; identity && i < slotOfColumn.size(); ++i) identity = slotOfColumn[i] == int(i);
    // Columns whose values need converting to a declared field's type.
    std::vector<int> convertCols;
    // Dynamic fields took their type from the column, so their values already fit; declared fields
    // may want another type.
    for (size_t c = 0; c < slotOfColumn.size(); ++c)
        if (slotOfColumn[c] >= 0 && !isDynamic(q.fields_[slotOfColumn[c]].get()))
            convertCols.push_back(int(c));

    std::vector<int> keySlots;
    std::vector<Record *> pending;
    if (merge && store) {
        for (auto &f : q.fields_)
            if (f->kind_ == FieldKind::Data && (f->def_.providerFlags & pfInKey))
                keySlots.push_back(f->index_);
        // Rows without a pending change are read again; rows with one are kept as they are.
        auto &recs = store->records;
        recs.erase(std::remove_if(recs.begin(), recs.end(),
                                  [](const std::unique_ptr<Record> &r) {
                                      return r->status == UpdateStatus::Unmodified;
                                  }),
                   recs.end());
        for (auto &r : recs) pending.push_back(r.get());
    } else {
        store = std::make_shared<RowStore>();
    }
    store->records.reserve(store->records.size() + rows.size());
    std::vector<int> dataSlots;
    // Without key fields a row is recognised by comparing its data fields together, which is the
    // best identity available then.
    if (merge && keySlots.empty())
        for (auto &f : q.fields_)
            if (f->kind_ == FieldKind::Data)
                dataSlots.push_back(f->index_);
    for (auto &row : rows) {
        for (int c : convertCols) {
            QVariant &v = row[c];
            if (v.isValid())
                v = q.fields_[slotOfColumn[c]]->Convert(v);
        }
        if (!pending.empty()) {
            const std::vector<int> &cmp = keySlots.empty() ? dataSlots : keySlots;
            bool dup = false;
            for (Record *p : pending) {
                // The original values are compared, as those are what the server still holds. If a
                // pending edit changed key 5 to 6, the fetched row 5 is recognised and not added a
                // second time.
                const std::vector<QVariant> &pv = p->orig ? *p->orig : p->values;
                bool same = true;
                for (int s : cmp) {
                    int col = -1;
                    for (size_t c = 0; c < slotOfColumn.size(); ++c)
                        if (slotOfColumn[c] == s)
                            col = int(c);
                    // A compared field without a column cannot be confirmed, so the rows count as
                    // different.
                    if (col < 0 || compareValues(pv[s], row[col], false) != 0) {
                        same = false;
                        break;
                    }
                }
                if (same) {
                    dup = true;
                    break;
                }
            }
            if (dup)
                continue;
        }
        Record *r = store->make();
        if (identity) {
            r->values = std::move(row);
        } else {
            r->values.resize(width);
            for (size_t c = 0; c < slotOfColumn.size(); ++c)
                if (slotOfColumn[c] >= 0)
                    r->values[slotOfColumn[c]] = std::move(row[c]);
        }
    }
    // One step for the whole load is enough to make each view over this store rebuild.
    ++store->version;
}

// Must run before the new values are written, as it saves the present ones as the original. Later
// edits leave that first copy alone, and an inserted row stays Inserted because the server has no
// earlier version of it.
void DataSet::Private::markChanged(Record *r) {
    if (!q.logChanges_)
        return;
    if (r->status == UpdateStatus::Unmodified) {
        r->orig = std::make_unique<std::vector<QVariant>>(r->values);
        r->status = UpdateStatus::Modified;
        r->changeSeq = store->nextSeq++;
    }
}

// Makes the present values the accepted state: the original copy is dropped and the record no
// longer counts as a change.
void DataSet::Private::mergeRecord(Record *r) {
    r->orig.reset();
    r->status = UpdateStatus::Unmodified;
    r->applied = false;
    r->changeSeq = 0;
}

// Undoes the pending change of one record. For an inserted row this removes the record, so the
// caller must not touch the pointer afterwards.
void DataSet::Private::revertRecord(Record *r) {
    if (r->status == UpdateStatus::Inserted) {
        store->remove(r);
        return;
    }
    if (r->orig)
        r->values = *r->orig;
    mergeRecord(r);
    ++store->version;
}

// Compares the row with the stored rows under each unique or primary index, not just the visible
// ones. The record being edited is passed in so that it does not clash with itself. Two null keys
// count as equal and do clash.
void DataSet::Private::checkUnique(const std::vector<QVariant> &row, const Record *self) {
    for (const IndexDef &ix : q.indexDefs_) {
        if (!(ix.options & (ixUnique | ixPrimary)))
            continue;
        const QStringList names = SplitFieldNames(ix.fields);
        const QStringList ci = SplitFieldNames(ix.caseInsFields);
        std::vector<std::pair<int, bool>> keys;
        for (const QString &n : names)
            keys.push_back({q.FieldByName(n).Index(),
                            (ix.options & ixCaseInsensitive) || ci.contains(n, Qt::CaseInsensitive)});
        for (auto &r : store->records) {
            // A deleted row no longer occupies its key, so the key can be entered again before the
            // deletion is applied.
            if (r.get() == self || r->status == UpdateStatus::Deleted)
                continue;
            bool same = true;
            for (auto &[slot, caseIns] : keys)
                if (compareValues(r->values[slot], row[slot], caseIns) != 0) {
                    same = false;
                    break;
                }
            if (same) {
                QStringList vals;
                for (auto &[slot, caseIns] : keys) vals << row[slot].toString();
                throw DataSetError(
                    QStringLiteral("Key violation: a row with %1 = %2 already exists (index %3)")
                        .arg(names.join(QLatin1Char(';')), vals.join(QLatin1Char(';')), ix.name));
            }
        }
    }
}

// Evaluates SUM, COUNT, MIN or MAX over the visible rows. Switched-off aggregates and a closed
// dataset give null instead of an error.
QVariant DataSet::Private::aggregate(const Field &f) {
    if (!q.aggregatesActive_ || !q.Active())
        return {};
    sync();
    const bool editing = q.IsEditing();
    AggCache *cache = (f.index_ >= 0 && f.index_ < int(aggCache.size())) ? &aggCache[f.index_] : nullptr;
    // The cached value holds while neither the store nor the view has changed. During an edit it
    // is bypassed, because typing changes the buffer without changing the version.
    if (!editing && cache && cache->valid && cache->version == store->version && cache->stamp == viewStamp)
        return cache->value;
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(SUM|COUNT|MIN|MAX)\s*\(\s*(\*|[A-Za-z_$][A-Za-z0-9_$]*)\s*\)\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(f.expression_);
    if (!m.hasMatch())
        throw DataSetError(QStringLiteral("Invalid aggregate expression '%1' of field '%2'")
                               .arg(f.expression_, f.def_.name));
    const QString fn = m.captured(1).toUpper();
    const QString arg = m.captured(2);
    // An asterisk stands for whole rows and is meaningful for COUNT alone; the other functions
    // need a field.
    Field *src = arg == QLatin1String("*") ? nullptr : &q.FieldByName(arg);
    if (!src && fn != QLatin1String("COUNT"))
        throw DataSetError(QStringLiteral("Invalid aggregate expression '%1' of field '%2'")
                               .arg(f.expression_, f.def_.name));

    std::vector<const std::vector<QVariant> *> rows;
    rows.reserve(view.size() + 1);
    for (Record *r : view) {
        // The edited row contributes its buffer, so a total shown on screen follows the entry
        // before it is posted.
        if (editing && r == editRec)
            rows.push_back(&buffer);
        else {
            // Calculated values are filled when a row is visited, so rows the cursor has not
            // reached must be calculated before they are summed.
            if (src && src->IsCalculated())
                calc(r->values);
            rows.push_back(&r->values);
        }
    }
    // A row being inserted is not in the view yet and is added by hand.
    if (q.state_ == DataSetState::Insert)
        rows.push_back(&buffer);

    QVariant result;
    if (fn == QLatin1String("COUNT")) {
        qint64 n = 0;
        // COUNT of a field skips nulls and COUNT(*) does not. With no rows the count is 0, whereas
        // the other functions return null.
        for (auto *r : rows)
            if (!src || (*r)[src->index_].isValid())
                ++n;
        result = n;
    } else if (fn == QLatin1String("SUM")) {
        const FieldType t = src->DataType();
        bool any = false;
        // The sum runs in the source field's own kind of number: amounts stay exact and raise an
        // error on overflow, whole numbers stay whole, and the rest is added as doubles.
        if (t == FieldType::Currency) {
            Currency s;
            for (auto *r : rows)
                if (const QVariant &v = (*r)[src->index_]; v.isValid()) {
                    s += v.value<Currency>();
                    any = true;
                }
            if (any)
                result = QVariant::fromValue(s);
        } else if (t == FieldType::Smallint || t == FieldType::Integer || t == FieldType::LargeInt) {
            qint64 s = 0;
            for (auto *r : rows)
                if (const QVariant &v = (*r)[src->index_]; v.isValid()) {
                    s += v.toLongLong();
                    any = true;
                }
            if (any)
                result = s;
        } else {
            double s = 0;
            for (auto *r : rows)
                if (const QVariant &v = (*r)[src->index_]; v.isValid()) {
                    s += v.toDouble();
                    any = true;
                }
            if (any)
                result = s;
        }
    } else {
        const bool wantMin = fn == QLatin1String("MIN");
        for (auto *r : rows) {
            const QVariant &v = (*r)[src->index_];
            if (!v.isValid())
                continue;
            // The first value found starts the comparison, so nulls cannot win as the smallest
            // value.
            if (!result.isValid() ||
                (wantMin ? compareValues(v, result, false) < 0 : compareValues(v, result, false) > 0))
                result = v;
        }
    }
    if (!editing && cache) {
        cache->valid = true;
        cache->version = store->version;
        cache->stamp = viewStamp;
        cache->value = result;
    }
    return result;
}

// Returns the zero-based view position of the first row matching all key fields, or -1. The cursor
// does not move, which lets Lookup and Locate share it.
int DataSet::Private::findRow(const QStringList &keyFields, const QVariant &keyValues,
                              LocateOptions options) {
    sync();
    std::vector<Field *> fields;
    for (const QString &n : keyFields) fields.push_back(&q.FieldByName(n));
    QVariantList values;
    if (fields.size() == 1)
        values << keyValues;
    else
        values = keyValues.toList();
    if (values.size() != int(fields.size()))
        throw DataSetError(
            QStringLiteral("Locate: %1 key fields but %2 values").arg(fields.size()).arg(values.size()));
    const bool ci = options & loCaseInsensitive;
    const bool partial = options & loPartialKey;
    std::vector<QVariant> wanted;
    for (size_t i = 0; i < fields.size(); ++i) {
        // Wanted values are converted once, before the scan. Text is kept as given, which allows a
        // partial key.
        if (isText(fields[i]->DataType()) || !values[int(i)].isValid())
            wanted.push_back(values[int(i)].isValid() ? QVariant(values[int(i)].toString()) : QVariant());
        else {
            try {
                wanted.push_back(fields[i]->Convert(values[int(i)]));
            } catch (const DataSetError &) {
                return -1;  // a value the field cannot hold matches no row
            }
        }
    }
    for (size_t row = 0; row < view.size(); ++row) {
        Record *r = view[row];
        bool match = true;
        for (size_t i = 0; i < fields.size() && match; ++i) {
            const Field *f = fields[i];
            // The row may not have been visited since it was loaded, so a calculated key is worked
            // out before it is compared.
            if (f->IsCalculated())
                calc(r->values);
            const QVariant &v = r->values[f->Index()];
            const QVariant &w = wanted[i];
            if (!w.isValid() || !v.isValid()) {
                // Null finds null and nothing else. An empty text is a value and does not match
                // it.
                match = !w.isValid() && !v.isValid();
            } else if (isText(f->DataType()) && v.typeId() == QMetaType::QString) {
                QStringView s = *static_cast<const QString *>(v.constData());
                QStringView t = *static_cast<const QString *>(w.constData());
                if (f->DataType() == FieldType::FixedChar) {  // CHAR: trailing blanks do not count
                    while (!s.isEmpty() && s.back() == QLatin1Char(' ')) s.chop(1);
                    // The sought text keeps its trailing blanks in a partial search, where they
                    // are part of the prefix; the stored text loses its padding either way.
                    if (!partial)
                        while (!t.isEmpty() && t.back() == QLatin1Char(' ')) t.chop(1);
                }
                match = partial ? s.startsWith(t, ci ? Qt::CaseInsensitive : Qt::CaseSensitive)
                                : s.compare(t, ci ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
            } else {
                match = compareValues(v, w, ci) == 0;
            }
        }
        if (match)
            return int(row);
    }
    return -1;
}

// ---------------------------------------------------------------- DataSet

DataSet::DataSet(QString name) : d(std::make_unique<Private>(*this)), name_(std::move(name)) {}

// The master link is cut first so that no event arrives during destruction. Data sources outlive
// the dataset, so their back pointers are cleared.
DataSet::~DataSet() {
    d->masterLink.SetSource(nullptr);
    for (DataSource *s : d->sources) s->dataSet_ = nullptr;
    d->sources.clear();
    fields_.clear();
    hasCalculated_ = -1;
}

// Refused while open, because rows are laid out by field position. The list of dynamic fields
// holds plain pointers and must be emptied along with the fields.
void DataSet::ClearFields() {
    if (Active())
        throw DataSetError(QStringLiteral("Cannot clear the fields of the open dataset '%1'").arg(name_));
    fields_.clear();
    hasCalculated_ = -1;
    d->dynamicFields.clear();
    ++d->fieldsStamp;
    fieldDefs_.clear();
}

Field &DataSet::AddField(const FieldDef &def, FieldKind kind) {
    if (Active())
        throw DataSetError(
            QStringLiteral("Cannot add field '%1' to the open dataset '%2'").arg(def.name, name_));
    // Duplicate names are refused regardless of case; FindField depends on a name leading to one
    // field.
    if (FindField(def.name))
        throw DataSetError(QStringLiteral("Duplicate field name '%1'").arg(def.name));
    fields_.push_back(std::unique_ptr<Field>(new Field(*this, def, kind)));
    hasCalculated_ = -1;
    ++d->fieldsStamp;
    fields_.back()->index_ = int(fields_.size()) - 1;
    d->aggCache.assign(fields_.size(), Private::AggCache{});
    return *fields_.back();
}

Field &DataSet::AddCalcField(const QString &name, FieldType type, int size) {
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    // No provider flags are set, as the value is computed here and is not part of what goes back
    // to the database.
    def.providerFlags = 0;
    return AddField(def, FieldKind::Calculated);
}

Field &DataSet::AddLookupField(const QString &name, FieldType type, int size, DataSet *lookupDataSet,
                               const QString &keyFields, const QString &lookupKeyFields,
                               const QString &resultField) {
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    def.providerFlags = 0;
    Field &f = AddField(def, FieldKind::Lookup);
    f.SetLookup(lookupDataSet, keyFields, lookupKeyFields, resultField);
    return f;
}

Field &DataSet::AddAggregateField(const QString &name, const QString &expression) {
    FieldDef def;
    def.name = name;
    // The declared type is Float, but the value returned follows the source field: a sum of
    // amounts is a Currency and a count is a whole number.
    def.type = FieldType::Float;
    def.providerFlags = 0;
    Field &f = AddField(def, FieldKind::Aggregate);
    f.expression_ = expression;
    return f;
}

// Unlike a direct access to the list, this reports a bad index as an error that names the dataset.
Field &DataSet::FieldAt(int index) const {
    if (index < 0 || index >= int(fields_.size()))
        throw DataSetError(QStringLiteral("Field index %1 out of range in '%2'").arg(index).arg(name_));
    return *fields_[index];
}

// Names are unique within a dataset (regardless of case), so the field found where a name was found last
// is the one a walk through all of them would find; the rules ask for their fields by name at every step.
Field *DataSet::FindField(const QString &name) const {
    // The remembered position is checked against the field's present name before it is used. After
    // fields were removed or reordered a stale entry therefore costs one walk and is then
    // corrected.
    const auto known = d->fieldAt.constFind(name);
    if (known != d->fieldAt.cend() && *known < int(fields_.size()) &&
        fields_[size_t(*known)]->def_.name.compare(name, Qt::CaseInsensitive) == 0)
        return fields_[size_t(*known)].get();
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i]->def_.name.compare(name, Qt::CaseInsensitive) == 0) {
            d->fieldAt.insert(name, int(i));
            return fields_[i].get();
        }
    return nullptr;
}

Field &DataSet::FieldByName(const QString &name) const {
    if (Field *f = FindField(name))
        return *f;
    throw DataSetError(name_.isEmpty() ? QStringLiteral("Field '%1' not found").arg(name)
                                       : QStringLiteral("%1: Field '%2' not found").arg(name_, name));
}

QStringList DataSet::FieldNames() const {
    QStringList out;
    for (auto &f : fields_) out << f->def_.name;
    return out;
}

bool DataSet::HasCalculatedFields() const {
    // Asked at every value set: a dataset of thousands of fields made each set walk all of them.
    if (hasCalculated_ < 0) {
        // Zero is stored before the scan, so the answer "none" is remembered too. Negative means
        // that it has not been determined since the fields last changed.
        hasCalculated_ = 0;
        for (auto &f : fields_)
            if (f->kind_ == FieldKind::Calculated || f->kind_ == FieldKind::Lookup ||
                f->kind_ == FieldKind::InternalCalc)
                hasCalculated_ = 1;
    }
    return hasCalculated_ == 1;
}

// A row being inserted counts as content although it is not in the view yet.
bool DataSet::IsEmpty() const {
    d->sync();
    return d->view.empty() && state_ != DataSetState::Insert;
}

// Opens the dataset with an empty store and no provider. Field definitions without a field are
// turned into fields first, so calling it again after Close does not create duplicates.
void DataSet::CreateDataSet() {
    if (Active())
        Close();
    for (const FieldDef &def : fieldDefs_)
        if (!FindField(def.name))
            AddField(def);
    if (fields_.empty())
        throw DataSetError(QStringLiteral("Cannot create dataset '%1': no fields defined").arg(name_));
    if (BeforeOpen)
        BeforeOpen(*this);
    d->store = std::make_shared<RowStore>();
    d->created = true;
    // A binding from an earlier opening refers to the old layout, so the filter is bound afresh.
    d->filterBound = false;
    d->ensureBound();
    state_ = DataSetState::Browse;
    d->rebuildView(nullptr);
    bof_ = eof_ = true;
    // Sets up the range from the master without fetching, since the rows are to be entered here.
    d->followMaster(true, false);
    d->afterMove();
    d->notify(DataEvent::ActiveChanged);
    if (AfterOpen)
        AfterOpen(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

// Fetches, adopts the columns, loads the rows and builds the view, in that order, because each
// step uses the layout made by the one before. The state turns to Browse after the steps that can
// fail, so a failed opening leaves the dataset closed.
void DataSet::Open() {
    if (Active())
        return;
    if (d->nestedOwner)
        throw DataSetError(QStringLiteral("The nested dataset '%1' opens with its master").arg(name_));
    if (!provider_)
        throw DataSetError(
            QStringLiteral("Dataset '%1' has no provider: use CreateDataSet or LoadFromFile").arg(name_));
    if (BeforeOpen)
        BeforeOpen(*this);
    bool ok = false;
    std::vector<QVariant> key = d->masterKey(ok);
    const bool linked = d->masterLink.Source() && !masterFields_.isEmpty();
    // A detail without a master row, or an unlinked dataset with a packet size of 0, needs its
    // columns but no rows.
    const bool structureOnly = linked ? !ok : packetRecords_ == 0;
    Provider::FetchResult res = provider_->Fetch(linked && ok ? d->linkParams(key) : params_, structureOnly);
    std::vector<int> slotOfColumn;
    d->adoptStructure(res.columns, slotOfColumn);
    d->store.reset();
    d->loadRows(std::move(res.rows), slotOfColumn, false);
    d->filterBound = false;
    try {
        d->ensureBound();
    } catch (...) {
        // A filter naming an unknown field fails here. Without this reset the closed dataset would
        // keep the fetched rows.
        d->store.reset();
        throw;
    }
    state_ = DataSetState::Browse;
    if (linked) {
        // The key used for this fetch is noted as the current one, so the master's next event does
        // not read the same rows again.
        d->rangeActive = true;
        d->rangeSlots = d->slotsOf(DetailFields().mid(0, SplitFieldNames(masterFields_).size()));
        d->rangeValues = ok ? key : std::vector<QVariant>{};
        d->fetchedKey = key;
        d->haveFetchedKey = ok;
    }
    d->rebuildView(nullptr);
    d->cur = d->view.empty() ? -1 : 0;
    bof_ = true;
    eof_ = d->view.empty();
    d->afterMove();
    d->notify(DataEvent::ActiveChanged);
    if (AfterOpen)
        AfterOpen(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

// Drops the rows together with an unposted edit and unapplied changes; nothing is saved on the
// way. A clone that shares the store keeps it alive for itself.
void DataSet::Close() {
    if (!Active())
        return;
    // The handler runs while the rows can still be read.
    if (BeforeClose)
        BeforeClose(*this);
    state_ = DataSetState::Inactive;
    d->editRec = nullptr;
    d->buffer.clear();
    d->insertNested.clear();
    d->nestedBeforeEdit.clear();
    d->store.reset();
    d->view.clear();
    d->cur = -1;
    bof_ = eof_ = true;
    modified_ = false;
    d->rangeActive = false;
    d->rangeValues.clear();
    d->haveFetchedKey = false;
    d->created = false;
    d->isClone = false;
    d->cloneSource = nullptr;
    // Nested datasets lose their rows with the owner and tell their own listeners before the owner
    // tells its own.
    for (auto &f : fields_)
        if (f->nested_ && f->nested_->Active()) {
            f->nested_->state_ = DataSetState::Inactive;
            f->nested_->d->store.reset();
            f->nested_->d->view.clear();
            f->nested_->d->notify(DataEvent::ActiveChanged);
        }
    d->notify(DataEvent::ActiveChanged);
    if (AfterClose)
        AfterClose(*this);
}

// Reads the rows again and returns to the same row where possible. Pending changes are refused,
// because the load replaces the store and would lose them.
void DataSet::Refresh() {
    d->checkActive();
    CheckBrowseMode();
    if (ChangeCount() > 0)
        throw DataSetError(QStringLiteral("Must apply updates before refreshing data of '%1'").arg(name_));
    // A clone shares its source's rows and a nested dataset gets them from its owner, so neither
    // has anything of its own to read.
    if (!provider_ || d->isClone || d->nestedOwner)
        return;
    if (BeforeRefresh)
        BeforeRefresh(*this);
    // Keep the position by the key fields when there are any, else by record number.
    std::vector<int> keySlots;
    for (auto &f : fields_)
        if (f->kind_ == FieldKind::Data && (f->def_.providerFlags & pfInKey))
            keySlots.push_back(f->index_);
    std::vector<QVariant> keyVals;
    if (Record *c = d->current())
        for (int s : keySlots) keyVals.push_back(c->values[s]);
    const int oldCur = d->cur;
    bool ok = false;
    std::vector<QVariant> key = d->masterKey(ok);
    const bool linked = d->masterLink.Source() && !masterFields_.isEmpty();
    Provider::FetchResult res =
        provider_->Fetch(linked && ok ? d->linkParams(key) : params_, linked ? !ok : packetRecords_ == 0);
    std::vector<int> slotOfColumn;
    d->adoptStructure(res.columns, slotOfColumn);
    d->loadRows(std::move(res.rows), slotOfColumn, false);
    d->filterBound = false;
    d->ensureBound();
    d->rebuildView(nullptr);
    // The old record number is the fallback; the key search below overrides it if the row still
    // exists.
    d->cur = d->view.empty() ? -1 : std::clamp(oldCur, 0, int(d->view.size()) - 1);
    if (!keyVals.empty() && !keySlots.empty()) {
        for (size_t i = 0; i < d->view.size(); ++i) {
            bool same = true;
            for (size_t k = 0; k < keySlots.size() && same; ++k)
                same = compareValues(d->view[i]->values[keySlots[k]], keyVals[k], false) == 0;
            if (same) {
                d->cur = int(i);
                break;
            }
        }
    }
    bof_ = d->cur <= 0;
    eof_ = d->view.empty();
    d->afterMove();
    d->notify(DataEvent::DataSetChanged);
    if (AfterRefresh)
        AfterRefresh(*this);
}

// ---- navigation

void DataSet::First() {
    // Leaves an edit before moving: a changed one is posted and an untouched one cancelled. If
    // posting fails, the exception stops the move and the cursor stays.
    d->checkActive();
    CheckBrowseMode();
    d->sync();
    if (BeforeScroll)
        BeforeScroll(*this);
    d->cur = d->view.empty() ? -1 : 0;
    bof_ = true;
    eof_ = d->view.empty();
    d->afterMove();
    d->notify(DataEvent::Scrolled);
    if (AfterScroll)
        AfterScroll(*this);
}

void DataSet::Last() {
    d->checkActive();
    CheckBrowseMode();
    d->sync();
    if (BeforeScroll)
        BeforeScroll(*this);
    // In an empty view this gives -1, the value for no current row.
    d->cur = int(d->view.size()) - 1;
    eof_ = true;
    bof_ = d->view.empty();
    d->afterMove();
    d->notify(DataEvent::Scrolled);
    if (AfterScroll)
        AfterScroll(*this);
}

void DataSet::Next() {
    MoveBy(1);
}
void DataSet::Prior() {
    MoveBy(-1);
}

// Moves by up to the given distance and returns how far it got, with a negative result for
// backward moves.
int DataSet::MoveBy(int distance) {
    d->checkActive();
    CheckBrowseMode();
    d->sync();
    if (BeforeScroll)
        BeforeScroll(*this);
    const int n = int(d->view.size());
    if (n == 0) {
        bof_ = eof_ = true;
        return 0;
    }
    int moved = 0;
    if (distance > 0) {
        const int avail = n - 1 - d->cur;
        moved = std::min(distance, avail);
        bof_ = false;
        // The end flag is set by trying to go past the last row, not by reaching it. On row 4 of
        // 5, a move by 3 advances 1 and sets eof; a move by 1 reaches the last row and does not.
        eof_ = distance > avail;
    } else if (distance < 0) {
        const int avail = d->cur;
        moved = -std::min(-distance, avail);
        eof_ = false;
        bof_ = -distance > avail;
    }
    // If the cursor stayed where it was, the flags may have changed but no scroll is reported.
    if (moved != 0) {
        d->cur += moved;
        d->afterMove();
        d->notify(DataEvent::Scrolled);
        if (AfterScroll)
            AfterScroll(*this);
    }
    return moved;
}

// Counts from 1. Zero stands for a row being inserted or for no row.
int DataSet::RecNo() const {
    d->sync();
    if (state_ == DataSetState::Insert || d->cur < 0)
        return 0;
    return d->cur + 1;
}

// Syncing first makes the stamp reflect changes made through another cursor on the same store, so
// callers can compare stamps to see whether positions still hold.
quint64 DataSet::ViewStamp() const {
    d->sync();
    return d->viewStamp;
}

void DataSet::SetRecNo(int recNo) {
    d->checkActive();
    CheckBrowseMode();
    d->sync();
    if (recNo < 1 || recNo > int(d->view.size()))
        throw DataSetError(QStringLiteral("Record number %1 out of range in '%2'").arg(recNo).arg(name_));
    // Setting the present position is no move, so scroll handlers stay quiet and the flags remain.
    if (recNo - 1 == d->cur)
        return;
    if (BeforeScroll)
        BeforeScroll(*this);
    d->cur = recNo - 1;
    bof_ = eof_ = false;
    d->afterMove();
    d->notify(DataEvent::Scrolled);
    if (AfterScroll)
        AfterScroll(*this);
}

int DataSet::RecordCount() const {
    d->sync();
    return int(d->view.size());
}

// A bookmark is the record's id, so it survives sorting and refiltering. Inserting gives id 0, as
// the new row has no record yet.
Bookmark DataSet::GetBookmark() const {
    d->sync();
    Record *r = d->editRec ? d->editRec : d->current();
    return Bookmark{r && state_ != DataSetState::Insert ? r->id : 0};
}

// A bookmark to a row hidden by a filter or range is reported as not valid, because the search
// covers the view.
bool DataSet::BookmarkValid(Bookmark bookmark) const {
    d->sync();
    if (bookmark.isNull())
        return false;
    for (Record *r : d->view)
        if (r->id == bookmark.id)
            return true;
    return false;
}

void DataSet::GotoBookmark(Bookmark bookmark) {
    d->checkActive();
    CheckBrowseMode();
    d->sync();
    int idx = -1;
    for (size_t i = 0; i < d->view.size(); ++i)
        if (d->view[i]->id == bookmark.id && !bookmark.isNull()) {
            idx = int(i);
            break;
        }
    // The failure is raised before a scroll handler is called or the cursor moves.
    if (idx < 0)
        throw DataSetError(QStringLiteral("Record not found in '%1'").arg(name_));
    if (BeforeScroll)
        BeforeScroll(*this);
    d->cur = idx;
    bof_ = eof_ = false;
    d->afterMove();
    d->notify(DataEvent::Scrolled);
    if (AfterScroll)
        AfterScroll(*this);
}

bool DataSet::Locate(const QString &keyFields, const QVariant &keyValues, LocateOptions options) {
    d->checkActive();
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(*this);
    // The scroll handler has run by now even if nothing is found; in that case the cursor and
    // flags stay and no notification is sent.
    const int idx = d->findRow(SplitFieldNames(keyFields), keyValues, options);
    if (idx < 0)
        return false;
    d->cur = idx;
    bof_ = eof_ = false;
    d->afterMove();
    d->notify(DataEvent::Scrolled);
    if (AfterScroll)
        AfterScroll(*this);
    return true;
}

// Reads values from a matching row without moving the cursor or ending an edit. One result field
// gives a plain value, several give a list, and no match gives null.
QVariant DataSet::Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields) {
    d->checkActive();
    const int idx = d->findRow(SplitFieldNames(keyFields), keyValues, 0);
    if (idx < 0)
        return {};
    const QStringList names = SplitFieldNames(resultFields);
    if (names.size() == 1)
        return ValueAt(idx + 1, FieldByName(names.first()));
    QVariantList out;
    for (const QString &n : names) out << ValueAt(idx + 1, FieldByName(n));
    return out;
}

QVariant DataSet::ValueAt(int recNo, const Field &field) {
    d->checkActive();
    d->sync();
    if (field.Kind() == FieldKind::Aggregate)
        return field.Value();
    if (recNo < 1 || recNo > int(d->view.size()))
        throw DataSetError(QStringLiteral("Record number %1 out of range in '%2'").arg(recNo).arg(name_));
    Record *r = d->view[recNo - 1];
    // The row under edit is shown with its unposted values, so a grid agrees with the entry
    // controls.
    if (state_ == DataSetState::Edit && r == d->editRec)
        return d->buffer[field.Index()];
    // Rows away from the cursor may hold outdated calculated values, so they are computed at the
    // time of reading.
    if (field.IsCalculated())
        d->calc(r->values);
    return r->values[field.Index()];
}

// Calls the reader with field access redirected to the given row, leaving the cursor alone. Rows
// are calculated once here, which saves the repeated calculation that reading several fields
// through ValueAt would cost.
void DataSet::ReadRecord(int recNo, const std::function<void()> &read) {
    d->checkActive();
    d->sync();
    if (recNo < 1 || recNo > int(d->view.size()))
        throw DataSetError(QStringLiteral("Record number %1 out of range in '%2'").arg(recNo).arg(name_));
    Record *r = d->view[recNo - 1];
    std::vector<QVariant> *row = (state_ == DataSetState::Edit && r == d->editRec) ? &d->buffer : &r->values;
    // The edit buffer is skipped, as the edit keeps it calculated.
    if (row == &r->values)
        d->calc(r->values);
    ProbeScope scope(d.get(), state_, row, state_);
    read();
}

// ---- editing

static void checkCanModify(DataSet &ds, DataSet::Private *d) {
    if (ds.ReadOnly())
        throw DataSetError(QStringLiteral("Cannot modify a read-only dataset '%1'").arg(ds.Name()));
    // Changing a detail row also changes its master, so the master is put into edit first. That
    // makes a cancel of the master able to bring back the nested rows.
    if (d->nestedOwner) {
        DataSet &m = d->nestedOwner->Owner();
        if (m.State() == DataSetState::Browse)
            m.Edit();
    }
}

void DataSet::Append() {
    beginInsert(true);
}

void DataSet::Insert() {
    beginInsert(false);
}

// Prepares an empty buffer for Append and Insert. No record is created until Post, so cancelling
// an insert leaves the store as it was.
void DataSet::beginInsert(bool append) {
    d->checkActive();
    CheckBrowseMode();
    checkCanModify(*this, d.get());
    d->sync();
    if (BeforeInsert)
        BeforeInsert(*this);
    if (BeforeScroll)
        BeforeScroll(*this);
    // Cancel returns to this position.
    d->returnCur = d->cur;
    // Append goes after the last row; Insert before the current one (appending into an empty view).
    d->insertAppend = append || d->view.empty();
    // The target is a view position. Post translates it into a place in the store, as the two
    // differ once rows are filtered or sorted.
    d->insertAt = append ? int(d->view.size()) : (d->cur < 0 ? 0 : d->cur);
    d->buffer.assign(fields_.size(), QVariant());
    // Link values are set before OnNewRecord, so the handler can read them or override them.
    d->applyLinkValues(d->buffer);
    d->insertNested.clear();
    d->editRec = nullptr;
    state_ = DataSetState::Insert;
    bof_ = eof_ = false;
    modified_ = false;
    d->attachNested();
    try {
        if (OnNewRecord)
            OnNewRecord(*this);
    } catch (...) {
        // If the handler fails, the dataset goes back to browsing on the row it came from, and the
        // nested datasets return to that row's details.
        state_ = DataSetState::Browse;
        d->buffer.clear();
        d->cur = d->returnCur;
        d->attachNested();
        throw;
    }
    // Default values set by the handler do not count as user input. CheckBrowseMode therefore
    // cancels an untouched new row instead of posting it.
    modified_ = false;
    d->calc(d->buffer);
    d->notify(DataEvent::StateChanged);
    d->notify(DataEvent::DataSetChanged);
    if (AfterInsert)
        AfterInsert(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

void DataSet::Edit() {
    d->checkActive();
    if (IsEditing())
        return;
    d->sync();
    // With nothing to edit, the request becomes an insert.
    if (d->view.empty()) {
        Insert();
        return;
    }
    checkCanModify(*this, d.get());
    if (BeforeEdit)
        BeforeEdit(*this);
    d->editRec = d->current();
    d->buffer = d->editRec->values;
    d->nestedBeforeEdit.clear();
    // Nested rows are changed in place in their store, not in the buffer, so a copy is taken for
    // Cancel to put back.
    for (const auto &n : d->editRec->nested) d->nestedBeforeEdit.push_back(n ? n->clone() : nullptr);
    state_ = DataSetState::Edit;
    modified_ = false;
    d->calc(d->buffer);
    d->notify(DataEvent::StateChanged);
    if (AfterEdit)
        AfterEdit(*this);
}

// Ends an edit before the cursor moves or the view changes. Controls first hand over text not yet
// written to a field, as that can turn an untouched row into a modified one.
void DataSet::CheckBrowseMode() {
    if (!IsEditing())
        return;
    d->notify(DataEvent::UpdateData);
    if (modified_)
        Post();
    else
        Cancel();
}

// Checks the buffer, writes it to a new or existing record, marks the change and places the cursor
// on it. If a check fails the dataset stays in its editing state with the buffer intact, so the
// user can correct the entry.
void DataSet::Post() {
    d->checkActive();
    if (!IsEditing())
        return;
    d->notify(DataEvent::UpdateData);
    if (BeforePost)
        BeforePost(*this);
    if (!IsEditing())
        return;  // the handler posted or cancelled itself
    Record *r = nullptr;
    bool appended = false;  // a new record at the end of the store
    // The checks are repeated for as long as the error handler asks for a retry, which lets it
    // correct the values. Otherwise the error, or a silent abort, leaves the method.
    for (;;) {
        try {
            for (auto &f : fields_)
                if (f->kind_ == FieldKind::Data && f->def_.required && !d->buffer[f->index_].isValid())
                    throw DataSetError(QStringLiteral("Field '%1' must have a value").arg(f->DisplayLabel()));
            d->checkUnique(d->buffer, state_ == DataSetState::Edit ? d->editRec : nullptr);
            break;
        } catch (const DataSetError &e) {
            DataAction action = DataAction::Fail;
            if (OnPostError)
                OnPostError(*this, e, action);
            if (action == DataAction::Retry)
                continue;
            if (action == DataAction::Abort)
                throw DataSetAbort();
            throw;
        }
    }
    if (state_ == DataSetState::Insert) {
        // The record is made after the checks, so a refused row leaves no trace in the store.
        r = d->store->make();  // appended at the end of the store
        r->values = std::move(d->buffer);
        if (logChanges_) {
            r->status = UpdateStatus::Inserted;
            r->changeSeq = d->store->nextSeq++;
        }
        r->nested = std::move(d->insertNested);
        appended = true;
        if (!d->insertAppend && d->insertAt >= 0 && d->insertAt < int(d->view.size())) {
            // The row before which to insert is looked up in the store. The new record is then
            // taken from the end and placed there, so unsorted views show it where it was
            // inserted.
            const int before = d->store->indexOf(d->view[d->insertAt]);
            if (before >= 0) {
                auto owned = std::move(d->store->records.back());
                d->store->records.pop_back();
                d->store->records.insert(d->store->records.begin() + before, std::move(owned));
                appended = false;
            }
        }
    } else {
        r = d->editRec;
        // A post that changed nothing (no field written, same values) leaves the change log alone.
        bool same = true;
        for (auto &f : fields_)
            if ((f->kind_ == FieldKind::Data || f->kind_ == FieldKind::InternalCalc) &&
                (r->values[f->index_].isValid() != d->buffer[f->index_].isValid() ||
                 compareValues(r->values[f->index_], d->buffer[f->index_], false) != 0)) {
                same = false;
                break;
            }
        // The call comes before the values are overwritten, because markChanged takes the present
        // values as the original.
        if (modified_ || !same)
            d->markChanged(r);
        r->values = std::move(d->buffer);
    }
    // A record appended to an unsorted, unfiltered view that was up to date goes at its end: rebuilding
    // the whole view for each of them made appending n records take n * n steps.
    const bool viewCurrent = d->viewVersion == d->store->version;
    // The version is raised after viewCurrent was computed; the other way round the view would
    // look outdated and the short way below could not be taken.
    ++d->store->version;
    d->buffer.clear();
    d->insertNested.clear();
    d->nestedBeforeEdit.clear();
    d->editRec = nullptr;
    state_ = DataSetState::Browse;
    modified_ = false;
    if (appended && viewCurrent && !filtered_ && !d->rangeActive && r->status != UpdateStatus::Deleted &&
        d->sortKeys().empty()) {
        // The view version and stamp are moved on by hand, as rebuildView would have done, so
        // readers accept the view and cached aggregates are discarded.
        d->view.push_back(r);
        d->viewVersion = d->store->version;
        ++d->viewStamp;
        d->cur = int(d->view.size()) - 1;
    } else {
        // The full rebuild looks for the posted record. If a filter or range now hides it, the
        // cursor stays near its old position.
        d->rebuildView(r);
    }
    bof_ = eof_ = false;
    if (d->view.empty())
        bof_ = eof_ = true;
    // The owner has to count as modified, or leaving its edit would cancel it and put back the old
    // nested rows.
    if (d->nestedOwner)
        d->nestedOwner->Owner().modified_ = true;
    d->afterMove();
    d->notify(DataEvent::StateChanged);
    d->notify(DataEvent::DataSetChanged);
    if (AfterPost)
        AfterPost(*this);
}

// Throws away the buffer; the stored record was not touched by the edit, so its values need no
// repair.
void DataSet::Cancel() {
    if (!IsEditing())
        return;
    if (BeforeCancel)
        BeforeCancel(*this);
    const bool inserting = state_ == DataSetState::Insert;
    if (inserting && BeforeScroll)
        BeforeScroll(*this);
    if (!inserting && d->editRec && !d->nestedBeforeEdit.empty())
        d->editRec->nested = std::move(d->nestedBeforeEdit);  // nested rows return with the record
    d->nestedBeforeEdit.clear();
    d->buffer.clear();
    d->insertNested.clear();
    d->editRec = nullptr;
    state_ = DataSetState::Browse;
    modified_ = false;
    // The insert left the record list alone, so the saved position is usable; the clamp below
    // covers a view that shrank meanwhile.
    if (inserting)
        d->cur = d->returnCur;
    d->sync();
    if (d->cur >= int(d->view.size()))
        d->cur = int(d->view.size()) - 1;
    bof_ = eof_ = d->view.empty();
    d->afterMove();
    d->notify(DataEvent::StateChanged);
    d->notify(DataEvent::DataSetChanged);
    if (AfterCancel)
        AfterCancel(*this);
    if (inserting && AfterScroll)
        AfterScroll(*this);
}

// Removes the current row. A row the server does not know is taken out at once, while others
// remain in the store, marked, until the deletion is applied.
void DataSet::Delete() {
    d->checkActive();
    // Deleting a row that is still being inserted just gives up the insert.
    if (state_ == DataSetState::Insert) {
        Cancel();
        return;
    }
    d->sync();
    if (d->view.empty())
        throw DataSetError(
            QStringLiteral("Cannot perform this operation on an empty dataset '%1'").arg(name_));
    checkCanModify(*this, d.get());
    if (BeforeDelete)
        BeforeDelete(*this);
    if (BeforeScroll)
        BeforeScroll(*this);
    if (state_ == DataSetState::Edit) {  // the edit is dropped with the row
        d->nestedBeforeEdit.clear();
        d->buffer.clear();
        d->editRec = nullptr;
        state_ = DataSetState::Browse;
        modified_ = false;
    }
    Record *r = d->current();
    const int oldCur = d->cur;
    if (r->status == UpdateStatus::Inserted || !logChanges_) {
        d->store->remove(r);
    } else {
        // The original values are saved as for an edit. A row that was already modified keeps its
        // first copy, so the deletion can still be matched with the server's row and undone.
        d->markChanged(r);
        r->status = UpdateStatus::Deleted;
        r->applied = false;
        ++d->store->version;
    }
    d->rebuildView(nullptr);
    // The cursor moves to the row that took the deleted one's place, or to the new last row if the
    // last was deleted.
    d->cur = d->view.empty() ? -1 : std::min(oldCur, int(d->view.size()) - 1);
    bof_ = d->view.empty();
    eof_ = d->view.empty();
    if (d->nestedOwner)
        d->nestedOwner->Owner().modified_ = true;
    d->afterMove();
    d->notify(DataEvent::StateChanged);
    d->notify(DataEvent::DataSetChanged);
    if (AfterDelete)
        AfterDelete(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

void DataSet::AppendRecord(const QVariantList &values) {
    Append();
    try {
        int i = 0;
        for (auto &f : fields_) {
            // Values are matched to stored fields in order; calculated, lookup and aggregate
            // fields take up no position in the list.
            if (f->kind_ != FieldKind::Data && f->kind_ != FieldKind::InternalCalc)
                continue;
            if (i >= values.size())
                break;
            // A null leaves the field as OnNewRecord or the master link set it. A list that is too
            // short leaves the remaining fields alone in the same way.
            if (values[i].isValid())
                f->SetValue(values[i]);
            ++i;
        }
        Post();
    } catch (...) {
        // A failure in a value or in Post removes the half-filled row before the error goes on to
        // the caller.
        Cancel();
        throw;
    }
}

// ---- change log

UpdateStatus DataSet::GetUpdateStatus() const {
    if (state_ == DataSetState::Insert)
        return UpdateStatus::Inserted;
    // While an update error is being settled, the status is that of the record concerned, not of
    // the row under the cursor.
    if (d->reconcileRec)
        return d->reconcileRec->status;
    d->sync();
    Record *r = d->editRec ? d->editRec : d->current();
    return r ? r->status : UpdateStatus::Unmodified;
}

// Counts over the store, so changes hidden by a filter, a range or a deletion mark are included.
int DataSet::ChangeCount() const {
    if (!d->store)
        return 0;
    int n = 0;
    for (auto &r : d->store->records)
        if (r->status != UpdateStatus::Unmodified)
            ++n;
    return n;
}

// Returns the rows to the last accepted state: inserted rows go, deleted ones reappear and
// modified ones get their original values.
void DataSet::CancelUpdates() {
    if (!Active())
        return;
    Cancel();
    Record *keep = d->current();
    auto &recs = d->store->records;
    recs.erase(
        std::remove_if(recs.begin(), recs.end(),
                       [](const std::unique_ptr<Record> &r) { return r->status == UpdateStatus::Inserted; }),
        recs.end());
    bool keepAlive = false;
    for (auto &r : recs) {
        // The remembered record may have been an insert that has just been destroyed. Its address
        // is compared here but not followed.
        if (r.get() == keep)
            keepAlive = true;
        if (r->status != UpdateStatus::Unmodified) {
            if (r->orig)
                r->values = *r->orig;
            d->mergeRecord(r.get());
        }
    }
    ++d->store->version;
    d->rebuildView(keepAlive ? keep : nullptr);
    bof_ = d->cur <= 0;
    eof_ = d->view.empty();
    d->afterMove();
    d->notify(DataEvent::DataSetChanged);
}

void DataSet::RevertRecord() {
    d->checkActive();
    Cancel();
    Record *r = d->current();
    if (!r || r->status == UpdateStatus::Unmodified)
        return;
    // Noted beforehand, because reverting an inserted record destroys it and its status can no
    // longer be read.
    const bool gone = r->status == UpdateStatus::Inserted;
    const int oldCur = d->cur;
    d->revertRecord(r);
    d->rebuildView(gone ? nullptr : r);
    if (gone)
        d->cur = d->view.empty() ? -1 : std::min(oldCur, int(d->view.size()) - 1);
    bof_ = eof_ = d->view.empty();
    d->afterMove();
    d->notify(DataEvent::DataSetChanged);
}

// Declares the present rows as the original state without sending anything. Marked deletions are
// removed for good, so CancelUpdates cannot bring them back.
void DataSet::MergeChangeLog() {
    if (!Active())
        return;
    CheckBrowseMode();
    auto &recs = d->store->records;
    recs.erase(
        std::remove_if(recs.begin(), recs.end(),
                       [](const std::unique_ptr<Record> &r) { return r->status == UpdateStatus::Deleted; }),
        recs.end());
    for (auto &r : recs) d->mergeRecord(r.get());
    ++d->store->version;
    d->sync();
    d->notify(DataEvent::DataSetChanged);
}

// Accepts just the changes that the provider marked as applied. Rows that failed keep their status
// and are sent again next time.
void DataSet::CommitUpdates() {
    if (!Active())
        return;
    auto &recs = d->store->records;
    recs.erase(std::remove_if(recs.begin(), recs.end(),
                              [](const std::unique_ptr<Record> &r) {
                                  return r->applied && r->status == UpdateStatus::Deleted;
                              }),
               recs.end());
    for (auto &r : recs)
        if (r->applied)
            d->mergeRecord(r.get());
    ++d->store->version;
    d->sync();
    d->notify(DataEvent::DataSetChanged);
}

// Holds what is needed to return to a moment, including an edit in progress. Records are named by
// id rather than by pointer, since the rows are a copy.
struct DataSetSnapshot::Data {
    DataSetState state = DataSetState::Inactive;
    std::shared_ptr<RowStore> rows;  // a deep copy
    quint64 currentId = 0;           // the record under the cursor
    bool bof = true, eof = true, modified = false;
    // a pending edit or insert
    std::vector<QVariant> buffer;
    quint64 editId = 0;
    int insertAt = -1, returnCur = -1;
    bool insertAppend = false;
    std::vector<std::shared_ptr<RowStore>> insertNested, nestedBeforeEdit;
};

namespace {

std::vector<std::shared_ptr<RowStore>> cloneStores(const std::vector<std::shared_ptr<RowStore>> &stores) {
    std::vector<std::shared_ptr<RowStore>> out;
    out.reserve(stores.size());
    // Null entries keep their place, because the list is indexed by field.
    for (const auto &s : stores) out.push_back(s ? s->clone() : nullptr);
    return out;
}

}  // namespace

DataSetSnapshot DataSet::TakeSnapshot() const {
    auto s = std::make_shared<DataSetSnapshot::Data>();
    s->state = state_;
    // A snapshot of a closed dataset carries no rows, and restoring it does nothing.
    if (state_ != DataSetState::Inactive && d->store) {
        d->sync();
        s->rows = d->store->clone();
        if (const Record *c = d->current())
            s->currentId = c->id;
        s->bof = bof_;
        s->eof = eof_;
        s->modified = modified_;
        if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
            s->buffer = d->buffer;
            s->editId = d->editRec ? d->editRec->id : 0;
            s->insertAt = d->insertAt;
            s->returnCur = d->returnCur;
            s->insertAppend = d->insertAppend;
            s->insertNested = cloneStores(d->insertNested);
            s->nestedBeforeEdit = cloneStores(d->nestedBeforeEdit);
        }
    }
    DataSetSnapshot out;
    out.d = std::move(s);
    return out;
}

void DataSet::RestoreSnapshot(const DataSetSnapshot &snapshot) {
    if (!snapshot.d || !snapshot.d->rows)
        return;
    const DataSetSnapshot::Data &s = *snapshot.d;
    if (state_ == DataSetState::Inactive || !d->store)
        throw DataSetError(QStringLiteral("Cannot restore the closed dataset '%1'").arg(name_));
    // Records that survive keep their objects, so cursors that point at them stay valid.
    std::shared_ptr<RowStore> copy = s.rows->clone();
    // The old records are moved out and looked up by id. Those present in the snapshot get their
    // saved values back, the others are destroyed when this list goes.
    std::vector<std::unique_ptr<Record>> old = std::move(d->store->records);
    QHash<quint64, size_t> live;
    for (size_t i = 0; i < old.size(); ++i) live.insert(old[i]->id, i);
    std::vector<std::unique_ptr<Record>> restored;
    restored.reserve(copy->records.size());
    // The order of the snapshot decides the order of the store, so rows moved or deleted since
    // then return to their places.
    for (auto &r : copy->records) {
        const auto at = live.constFind(r->id);
        if (at == live.constEnd() || !old[at.value()]) {
            restored.push_back(std::move(r));
            continue;
        }
        restored.push_back(std::move(old[at.value()]));
        Record *same = restored.back().get();
        same->values = std::move(r->values);
        same->orig = std::move(r->orig);
        same->status = r->status;
        same->changeSeq = r->changeSeq;
        same->applied = r->applied;
        same->nested = std::move(r->nested);
    }
    d->store->records = std::move(restored);
    // The counters do not go back. An id given out after the snapshot is not used again, so a
    // later bookmark cannot lead to a different row.
    d->store->nextId = std::max(d->store->nextId, copy->nextId);
    d->store->nextSeq = std::max(d->store->nextSeq, copy->nextSeq);
    ++d->store->version;

    const auto find = [this](quint64 id) -> Record * {
        if (id == 0)
            return nullptr;
        for (auto &r : d->store->records)
            if (r->id == id)
                return r.get();
        return nullptr;
    };
    state_ = s.state;
    modified_ = s.modified;
    d->buffer = s.buffer;
    d->editRec = s.state == DataSetState::Edit ? find(s.editId) : nullptr;
    // If the edited record cannot be found there is nothing to post to, so the edit is given up.
    if (s.state == DataSetState::Edit && !d->editRec)
        state_ = DataSetState::Browse;
    d->insertAt = s.insertAt;
    d->returnCur = s.returnCur;
    d->insertAppend = s.insertAppend;
    d->insertNested = cloneStores(s.insertNested);
    d->nestedBeforeEdit = cloneStores(s.nestedBeforeEdit);
    // Leftovers of an edit are cleared when browsing, as the buffer is otherwise taken for a
    // pending entry.
    if (state_ == DataSetState::Browse) {
        d->buffer.clear();
        d->insertNested.clear();
        d->nestedBeforeEdit.clear();
    }
    d->rebuildView(find(s.currentId));
    // The saved flags are set after the rebuild, which may have changed them for an empty view.
    bof_ = s.bof;
    eof_ = s.eof;
    if (d->view.empty() && state_ == DataSetState::Browse)
        bof_ = eof_ = true;
    d->afterMove();
    d->notify(DataEvent::StateChanged);
    d->notify(DataEvent::DataSetChanged);
}

// Sends the pending changes and returns the number of errors. A negative limit accepts any number;
// with 0, one error is enough to keep the changes pending. It joins a transaction already running
// on the query, otherwise it runs its own.
int DataSet::ApplyUpdates(int maxErrors) {
    d->checkActive();
    CheckBrowseMode();
    if (!provider_ || !provider_->Query() || !provider_->Query()->Connection())
        throw DataSetError(QStringLiteral("Dataset '%1' has no provider to apply its updates").arg(name_));
    if (ChangeCount() == 0)
        return 0;
    DbTransaction *outer = provider_->Query()->Transaction();
    bool aborted = false;
    if (outer && outer->inTransaction()) {
        // Marks left from an earlier attempt would let CommitUpdates accept rows that were not
        // sent this time.
        for (auto &r : d->store->records) r->applied = false;
        const int errors = provider_->Apply(*this, *outer, maxErrors, aborted);
        // In a running transaction neither commit nor rollback is called here, as that belongs to
        // whoever started it.
        if (!aborted && (maxErrors < 0 || errors <= maxErrors))
            CommitUpdates();
        for (auto &r : d->store->records) r->applied = false;
        d->rebuildView(d->current());
        d->afterMove();
        d->notify(DataEvent::DataSetChanged);
        return errors;
    }
    DbTransaction own(*provider_->Query()->Connection());
    int errors = 0;
    try {
        for (auto &r : d->store->records) r->applied = false;
        errors = provider_->Apply(*this, own, maxErrors, aborted);
        // After a rollback nothing has reached the database, so the marks are cleared and the
        // changes remain pending for another attempt.
        if (aborted || (maxErrors >= 0 && errors > maxErrors)) {
            own.rollback();
            for (auto &r : d->store->records) r->applied = false;
        } else {
            own.commit();
            // The change log is cleared after the database commit. If the commit throws, the
            // changes are still there.
            CommitUpdates();
        }
    } catch (...) {
        if (d->store)
            for (auto &r : d->store->records) r->applied = false;
        throw;
    }
    d->rebuildView(d->current());
    d->afterMove();
    d->notify(DataEvent::DataSetChanged);
    return errors;
}

// Applies within the caller's transaction and leaves the applied marks in place. The caller calls
// CommitUpdates once that transaction has been committed; until then the rows still count as
// changed.
int DataSet::ApplyUpdates(int maxErrors, DbTransaction &transaction) {
    d->checkActive();
    CheckBrowseMode();
    if (!provider_)
        throw DataSetError(QStringLiteral("Dataset '%1' has no provider to apply its updates").arg(name_));
    for (auto &r : d->store->records) r->applied = false;
    bool aborted = false;
    const int errors = provider_->Apply(*this, transaction, maxErrors, aborted);
    if (aborted)
        for (auto &r : d->store->records) r->applied = false;
    d->rebuildView(d->current());
    d->afterMove();
    d->notify(DataEvent::DataSetChanged);
    return errors;
}

// ---- filter and indexes

void DataSet::SetFilter(const QString &expression) {
    // The expression is parsed and bound before anything is changed, so a faulty one raises its
    // error and the old filter stays in force.
    FilterExpression parsed = FilterExpression::parse(expression);
    if (Active() && filtered_ && !parsed.isEmpty())
        parsed.bind(*this, filterOptions_);
    CheckBrowseMode();
    d->filter = std::move(parsed);
    d->filterBound = Active() && filtered_;
    filterText_ = expression;
    if (Active()) {
        d->rebuildView(d->current());
        d->afterMove();
        d->notify(DataEvent::DataSetChanged);
    }
}

void DataSet::SetFiltered(bool on) {
    if (on == filtered_)
        return;
    // Binding comes first here too: if it fails, filtering remains off.
    if (on && Active() && !d->filter.isEmpty())
        d->filter.bind(*this, filterOptions_);
    CheckBrowseMode();
    filtered_ = on;
    // A closed dataset leaves the filter unbound, and opening it will bind it.
    d->filterBound = on && Active();
    if (Active()) {
        d->rebuildView(d->current());
        d->afterMove();
        d->notify(DataEvent::DataSetChanged);
    }
}

void DataSet::SetFilterOptions(FilterOptions options) {
    filterOptions_ = options;
    if (Active() && filtered_ && !d->filter.isEmpty()) {
        d->filter.bind(*this, filterOptions_);
        d->rebuildView(d->current());
        d->afterMove();
        d->notify(DataEvent::DataSetChanged);
    }
}

void DataSet::SetIndexFieldNames(const QString &names) {
    // The lookup is made for its error, so an unknown name is refused while the old order still
    // applies.
    if (Active())
        for (const QString &n : SplitFieldNames(names)) FieldByName(n);
    CheckBrowseMode();
    indexFieldNames_ = names;
    // Plain index fields and a named index exclude each other; the one set last wins.
    indexName_.clear();
    if (Active()) {
        d->rebuildView(d->current());
        d->notify(DataEvent::DataSetChanged);
    }
}

// Adds an index, or replaces the one of the same name. It does not select it, which is left to
// SetIndexName.
void DataSet::AddIndex(const QString &name, const QString &fields, IndexOptions options,
                       const QString &descFields, const QString &caseInsFields) {
    IndexDef def{name, fields, options, descFields, caseInsFields};
    if (Active()) {
        for (const QString &n : SplitFieldNames(fields)) FieldByName(n);
        if (options & (ixUnique | ixPrimary)) {
            // Refuse a unique index that the rows already violate.
            QList<IndexDef> saved = indexDefs_;
            // The list is reduced to the new index for a moment, so checkUnique tests the rows
            // against this one alone. The saved list returns on both ways out.
            indexDefs_ = {def};
            try {
                for (auto &r : d->store->records)
                    if (r->status != UpdateStatus::Deleted)
                        d->checkUnique(r->values, r.get());
            } catch (...) {
                indexDefs_ = saved;
                throw;
            }
            indexDefs_ = saved;
        }
    }
    for (int i = 0; i < indexDefs_.size(); ++i)
        if (indexDefs_[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            indexDefs_[i] = def;
            return;
        }
    indexDefs_.append(def);
}

void DataSet::DeleteIndex(const QString &name) {
    for (int i = 0; i < indexDefs_.size(); ++i)
        if (indexDefs_[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            indexDefs_.removeAt(i);
            // If the index in use is deleted, the view goes back to store order.
            if (indexName_.compare(name, Qt::CaseInsensitive) == 0)
                SetIndexName(QString());
            return;
        }
}

void DataSet::SetIndexName(const QString &name) {
    if (!name.isEmpty()) {
        bool found = false;
        for (const IndexDef &ix : indexDefs_)
            found = found || ix.name.compare(name, Qt::CaseInsensitive) == 0;
        if (!found)
            throw DataSetError(QStringLiteral("Index '%1' not found in '%2'").arg(name, name_));
    }
    CheckBrowseMode();
    indexName_ = name;
    indexFieldNames_.clear();
    if (Active()) {
        d->rebuildView(d->current());
        d->notify(DataEvent::DataSetChanged);
    }
}

// Cached totals are discarded on both changes and listeners are told, so displayed totals appear
// or vanish at once.
void DataSet::SetAggregatesActive(bool on) {
    aggregatesActive_ = on;
    for (auto &c : d->aggCache) c.valid = false;
    d->notify(DataEvent::DataSetChanged);
}

// ---- master/detail

void DataSet::SetMasterSource(DataSource *source) {
    masterSource_ = source;
    d->masterLink.SetSource(source);
    // Forgetting the last key prevents a key from the former master from being taken for the
    // present one.
    d->haveFetchedKey = false;
    if (Active()) {
        if (!source) {
            // Without a master the range is lifted, so the rows already held become visible again
            // without a fetch.
            d->rangeActive = false;
            d->rebuildView(d->current());
            d->notify(DataEvent::DataSetChanged);
        } else {
            d->followMaster(true);
        }
    }
}

void DataSet::SetMasterFields(const QString &masterFields) {
    masterFields_ = masterFields;
    d->haveFetchedKey = false;
    if (Active() && d->masterLink.Source())
        d->followMaster(true);
}

// The fields on this side of the link are the leading index fields, paired with the master fields
// by position: master "id" with index "order_id;line" gives "order_id". With too few index fields
// the names are taken to be the same on both sides.
QStringList DataSet::DetailFields() const {
    const QStringList master = SplitFieldNames(masterFields_);
    QStringList index = SplitFieldNames(indexFieldNames_);
    if (index.isEmpty() && !indexName_.isEmpty())
        for (const IndexDef &ix : indexDefs_)
            if (ix.name.compare(indexName_, Qt::CaseInsensitive) == 0)
                index = SplitFieldNames(ix.fields);
    if (index.size() >= master.size() && !master.isEmpty())
        return index.mid(0, master.size());
    return master;
}

// ---- clones

void DataSet::CloneCursor(DataSet &source, bool reset, bool keepSettings) {
    // Gives this dataset a second cursor over the source's rows. The store is shared, so a change
    // made through one is seen by the other at its next sync, while cursor, filter and edit state
    // are separate.
    if (!source.Active())
        throw DataSetError(QStringLiteral("Cannot clone the closed dataset '%1'").arg(source.name_));
    if (Active())
        Close();
    fields_.clear();
    hasCalculated_ = -1;
    d->dynamicFields.clear();
    ++d->fieldsStamp;
    for (auto &sf : source.fields_) {
        // Fields are rebuilt rather than shared, because each belongs to its dataset. Their
        // positions are copied, as the shared rows are laid out by them.
        auto f = std::unique_ptr<Field>(new Field(*this, sf->def_, sf->kind_));
        f->index_ = sf->index_;
        f->visible_ = sf->visible_;
        f->displayLabel_ = sf->displayLabel_;
        f->displayWidth_ = sf->displayWidth_;
        f->displayFormat_ = sf->displayFormat_;
        f->editFormat_ = sf->editFormat_;
        f->lookupDataSet_ = sf->lookupDataSet_;
        f->keyFields_ = sf->keyFields_;
        f->lookupKeyFields_ = sf->lookupKeyFields_;
        f->lookupResultField_ = sf->lookupResultField_;
        f->expression_ = sf->expression_;
        fields_.push_back(std::move(f));
    }
    d->aggCache.assign(fields_.size(), Private::AggCache{});
    d->store = source.d->store;
    d->isClone = true;
    d->cloneSource = &source;
    provider_ = source.provider_;
    indexDefs_ = source.indexDefs_;
    // Three cases: keep order and filter, keep the order alone, or start with neither.
    if (!reset && keepSettings) {
        indexFieldNames_ = source.indexFieldNames_;
        indexName_ = source.indexName_;
        filterText_ = source.filterText_;
        d->filter = FilterExpression::parse(filterText_);
        filtered_ = source.filtered_;
        filterOptions_ = source.filterOptions_;
    } else if (!reset) {
        indexFieldNames_ = source.indexFieldNames_;
        indexName_ = source.indexName_;
    } else {
        indexFieldNames_.clear();
        indexName_.clear();
        filtered_ = false;
    }
    d->filterBound = false;
    d->ensureBound();
    state_ = DataSetState::Browse;
    // Both cursors point into the same store, so the source's current record can be found directly
    // in the new view.
    d->rebuildView(reset ? nullptr : source.d->current());
    if (reset)
        d->cur = d->view.empty() ? -1 : 0;
    bof_ = d->cur <= 0;
    eof_ = d->view.empty();
    d->afterMove();
    d->notify(DataEvent::ActiveChanged);
}

// ---- controls

void DataSet::DisableControls() {
    // Calls may be nested. Notifications are dropped, not queued, until the count is back at zero.
    ++disableCount_;
}

void DataSet::EnableControls() {
    // The check for a positive count ignores a surplus call. The last matching one sends a general
    // refresh in place of the events that were suppressed.
    if (disableCount_ > 0 && --disableCount_ == 0) {
        d->notify(DataEvent::StateChanged);
        d->notify(DataEvent::DataSetChanged);
    }
}

// ---- files

void DataSet::SaveToFile(const QString &path) {
    // Reading and writing go through DataSetFile, which keeps the file format apart from the
    // cursor logic.
    DataSetFile::save(*this, path);
}
void DataSet::LoadFromFile(const QString &path) {
    DataSetFile::load(*this, path);
}
