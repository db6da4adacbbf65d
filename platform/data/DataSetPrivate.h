#pragma once
// Internals shared by the dataset's units (not for use outside platform/data).

#include "DataSet.h"
#include "DataSource.h"
#include "Filter.h"

#include <QHash>

#include <memory>
#include <vector>

struct Record {
    quint64 id = 0;
    std::vector<QVariant> values;                 // one slot per field of the dataset
    std::unique_ptr<std::vector<QVariant>> orig;  // the values as read, while a change is pending
    UpdateStatus status = UpdateStatus::Unmodified;
    quint64 changeSeq = 0;  // order of the first pending change (apply order)
    bool applied = false;   // written by ApplyUpdates inside a caller's transaction, not yet merged
    std::vector<std::shared_ptr<RowStore>> nested;  // by field slot, only for nested fields
};

// The rows of a dataset, shared by its clones.
struct RowStore {
    std::vector<std::unique_ptr<Record>> records;
    quint64 version = 1;  // bumped by every change of rows or values
    quint64 nextId = 1;
    quint64 nextSeq = 1;

    Record *make() {
        auto r = std::make_unique<Record>();
        r->id = nextId++;
        Record *p = r.get();
        records.push_back(std::move(r));
        return p;
    }
    int indexOf(const Record *r) const {
        for (size_t i = 0; i < records.size(); ++i)
            if (records[i].get() == r)
                return int(i);
        return -1;
    }
    // A deep copy: the rows, their change state and their nested rows.
    std::shared_ptr<RowStore> clone() const {
        auto c = std::make_shared<RowStore>();
        c->nextId = nextId;
        c->nextSeq = nextSeq;
        c->version = version + 1;
        c->records.reserve(records.size());
        for (const auto &r : records) {
            auto n = std::make_unique<Record>();
            n->id = r->id;
            n->values = r->values;
            if (r->orig)
                n->orig = std::make_unique<std::vector<QVariant>>(*r->orig);
            n->status = r->status;
            n->changeSeq = r->changeSeq;
            n->applied = r->applied;
            for (const auto &s : r->nested) n->nested.push_back(s ? s->clone() : nullptr);
            c->records.push_back(std::move(n));
        }
        return c;
    }
    void remove(const Record *r) {
        const int i = indexOf(r);
        if (i >= 0)
            records.erase(records.begin() + i);
        ++version;
    }
};

class MasterLink;

struct SortKey {
    int slot;
    bool desc;
    bool caseIns;
};

struct DataSet::Private {
    explicit Private(DataSet &q);
    DataSet &q;

    std::shared_ptr<RowStore> store;
    std::vector<Record *> view;
    quint64 viewVersion = 0;
    quint64 viewStamp = 0;  // bumped on every rebuild (aggregate cache)
    int cur = -1;

    std::vector<QVariant> buffer;  // edit / insert buffer
    Record *editRec = nullptr;
    int insertAt = -1;  // view position the new record is shown at
    bool insertAppend = false;
    int returnCur = -1;  // cursor to return to when an insert is cancelled
    std::vector<std::shared_ptr<RowStore>> insertNested;
    std::vector<std::shared_ptr<RowStore>> nestedBeforeEdit;  // restored by Cancel

    // Where FindField found each name it was asked for, as asked: tried first and checked at each use, so
    // a field that moved or went is looked for anew.
    QHash<QString, int> fieldAt;

    std::vector<QVariant> *probe = nullptr;  // row read by fields in calc, filter and reconcile
    Record *reconcileRec = nullptr;

    FilterExpression filter;
    bool filterBound = false;

    std::vector<DataSource *> sources;
    std::unique_ptr<MasterLink> masterLinkPtr;
    MasterLink &masterLink;
    bool rangeActive = false;
    std::vector<int> rangeSlots;
    std::vector<QVariant> rangeValues;
    bool haveFetchedKey = false;
    std::vector<QVariant> fetchedKey;

    bool created = false;  // an in-memory row set from CreateDataSet or a file (reopened by Open)
    bool isClone = false;
    DataSet *cloneSource = nullptr;
    Field *nestedOwner = nullptr;        // for the dataset of a nested field: that field
    std::vector<Field *> dynamicFields;  // made from query or file columns, not declared
    // The columns the fields were last laid out for and the field of each: the same columns again (a kept
    // statement's, which its provider hands out as they were) find the fields where they are, while no
    // field was added or cleared since (fieldsStamp, bumped by every change of the field list).
    QList<FieldDef> adoptedColumns;
    std::vector<int> adoptedSlots;
    quint64 fieldsStamp = 0, adoptedStamp = 0;
    bool laidOutFor(const QList<FieldDef> &columns) const {
        return adoptedStamp == fieldsStamp && columns.isSharedWith(adoptedColumns);
    }
    void adoptColumn(Field *f, const FieldDef &col, bool &layoutChanged);

    // aggregate cache
    struct AggCache {
        quint64 version = 0, stamp = 0;
        QVariant value;
        bool valid = false;
    };
    std::vector<AggCache> aggCache;

    // helpers (DataSet.cpp)
    void sync();  // rebuilds the view when another cursor changed the rows
    void rebuildView(const Record *keep);
    std::vector<SortKey> sortKeys() const;
    bool rowVisible(Record *r);
    Record *current() const { return (cur >= 0 && cur < int(view.size())) ? view[cur] : nullptr; }
    std::vector<QVariant> *activeRow();
    void calc(std::vector<QVariant> &row);
    void calcCurrent();
    void notify(DataEvent e, Field *f = nullptr);
    void masterChanged(DataEvent e, Field *f);
    void followMaster(bool force, bool fetch = true);
    void afterMove();  // calculated fields and nested row sets of the new active record
    void ensureBound();
    void checkActive() const;
    std::vector<int> slotsOf(const QStringList &names) const;
    bool isDynamic(const Field *f) const;
    Params linkParams(const std::vector<QVariant> &key) const;
    std::vector<QVariant> masterKey(bool &ok) const;
    void adoptStructure(const QList<FieldDef> &columns, std::vector<int> &slotOfColumn);
    void loadRows(std::vector<std::vector<QVariant>> &&rows, const std::vector<int> &slotOfColumn,
                  bool merge);
    void attachNested();
    void applyLinkValues(std::vector<QVariant> &row);
    void mergeRecord(Record *r);
    void revertRecord(Record *r);
    void markChanged(Record *r);
    QVariant aggregate(const Field &f);
    void checkUnique(const std::vector<QVariant> &row, const Record *self);
    int findRow(const QStringList &keyFields, const QVariant &keyValues, LocateOptions options);
};

class MasterLink : public DataLink {
public:
    explicit MasterLink(DataSet::Private &detail) : detail_(detail) {}
    void DataEventFired(DataEvent event, Field *field) override;

private:
    DataSet::Private &detail_;
};

int compareValues(const QVariant &a, const QVariant &b, bool caseInsensitive);
