#pragma once
// The client-side dataset: rows held in memory (fetched through a Provider, loaded from a dataset file,
// or made at run time), a cursor with states and events, a change log written back by ApplyUpdates.
// The dataset owns its fields and rows; clones and nested datasets share rows with their source and
// must not outlive it. Events are std::function slots: clear one to detach it, assign it to put it back
// (EventSuspend does both around a block). Single-threaded; a background task uses a dataset of its own.
// Database work happens only in Open/Refresh (a read transaction) and ApplyUpdates (see Provider.h).

#include "Field.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class DataSource;
class DbTransaction;
class Provider;
struct RowStore;
struct Record;
class DbError;

enum class DataSetState { Inactive, Browse, Edit, Insert, CalcFields };

enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };
enum class UpdateKind { Modify, Insert, Delete };

// What OnReconcileError decides for a row the server refused.
enum class ReconcileAction {
    Skip,     // keep the change in the log, go on with the next row
    Abort,    // stop; nothing of this apply is kept
    Merge,    // write the changed fields again, identified by key only (overrides the other user)
    Correct,  // the handler corrected the row (it may set fields); write it again
    Cancel,   // drop this row's change: the row returns to its old values
    Refresh,  // drop this row's change and read the row again from the database
};

// What OnPostError decides when a post is refused (a key violation, a required field ...).
enum class DataAction { Fail, Abort, Retry };

enum LocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using LocateOptions = unsigned;

enum FilterOption : unsigned { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using FilterOptions = unsigned;

enum IndexOption : unsigned { ixUnique = 1, ixDescending = 2, ixCaseInsensitive = 4, ixPrimary = 8 };
using IndexOptions = unsigned;

// A named client index. descFields / caseInsFields name the fields sorted descending or compared
// without case; ixDescending / ixCaseInsensitive apply to every field.
struct IndexDef {
    QString name;
    QString fields;
    IndexOptions options = 0;
    QString descFields;
    QString caseInsFields;
};

// A position in the rows that survives sorting and filtering; invalid once its row is gone.
struct Bookmark {
    quint64 id = 0;
    bool isNull() const { return id == 0; }
    friend bool operator==(Bookmark a, Bookmark b) { return a.id == b.id; }
};

// A refused row handed to OnReconcileError.
struct ReconcileError {
    QString message;           // the server's message
    int errorCode = 0;         // the server's code (gds), 0 for "changed by another user"
    bool rowNotFound = false;  // the row was changed or deleted by someone else since it was read
    // Another transaction held or changed a row the write needed (update conflict, deadlock, lock
    // timeout): the same write may succeed in a new transaction.
    bool conflict = false;
};

// A named parameter of a query or dataset.
struct Param {
    QString Name;
    QVariant Value;
    QString AsString() const { return Value.toString(); }
    int AsInteger() const { return Value.toInt(); }
    void SetValue(const QVariant &v) { Value = v; }
    void Clear() { Value = QVariant(); }
};

class Params {
public:
    Param &ParamByName(const QString &name);  // raises DataSetError when absent
    Param *FindParam(const QString &name);
    const Param *FindParam(const QString &name) const;
    Param &Add(const QString &name, const QVariant &value = {});  // replaces an existing one
    void Clear() { list_.clear(); }
    int Count() const { return int(list_.size()); }
    const QList<Param> &List() const { return list_; }

private:
    QList<Param> list_;
};

// Suspends one event slot for a scope and puts it back afterwards, also when the scope ends by an error.
template <class Slot>
class EventSuspend {
public:
    explicit EventSuspend(Slot &slot) : slot_(slot), saved_(std::move(slot)) { slot_ = nullptr; }
    ~EventSuspend() { slot_ = std::move(saved_); }
    EventSuspend(const EventSuspend &) = delete;
    EventSuspend &operator=(const EventSuspend &) = delete;

private:
    Slot &slot_;
    Slot saved_;
};

// What a dataset held at one moment: its rows with their change log, the cursor and a pending edit or
// insert (fields, filter and indexes are not part of it). A save takes one of each dataset it writes
// and restores them after a failed attempt, whatever the attempt posted, applied or reconciled. Cheap to
// copy; restorable any number of times.
class DataSetSnapshot {
public:
    bool isNull() const { return !d; }

private:
    friend class DataSet;
    struct Data;
    std::shared_ptr<const Data> d;
};

class DataSet {
public:
    using Event = std::function<void(DataSet &)>;

    explicit DataSet(QString name = {});
    virtual ~DataSet();
    DataSet(const DataSet &) = delete;
    DataSet &operator=(const DataSet &) = delete;

    const QString &Name() const { return name_; }
    void SetName(const QString &name) { name_ = name; }

    // ---- structure
    // Field definitions for an in-memory table (CreateDataSet) or declared before Open. Declared data
    // fields bind to the columns of the same name; columns without a declared field are added.
    QList<FieldDef> &FieldDefs() { return fieldDefs_; }
    Field &AddField(const FieldDef &def, FieldKind kind = FieldKind::Data);  // while inactive
    Field &AddCalcField(const QString &name, FieldType type, int size = 0);
    Field &AddLookupField(const QString &name, FieldType type, int size, DataSet *lookupDataSet,
                          const QString &keyFields, const QString &lookupKeyFields,
                          const QString &resultField);
    Field &AddAggregateField(const QString &name, const QString &expression);
    // Removes every field and field definition (while inactive): an in-memory table made afresh with
    // other columns keeps nothing of the ones before.
    void ClearFields();
    int FieldCount() const { return int(fields_.size()); }
    Field &FieldAt(int index) const;
    Field &FieldByName(const QString &name) const;  // raises DataSetError "Field 'X' not found"
    Field *FindField(const QString &name) const;
    QStringList FieldNames() const;
    bool HasCalculatedFields() const;

    // ---- open and close
    void CreateDataSet();  // an empty in-memory row set from FieldDefs and declared fields
    void Open();           // fetches through the provider (or reopens the rows made by CreateDataSet)
    void Close();
    void SetActive(bool on) { on ? Open() : Close(); }
    bool Active() const { return state_ != DataSetState::Inactive; }
    void Refresh();  // fetches again, keeping the position; refused while changes are pending
    DataSetState State() const { return state_; }
    // In Edit or Insert: a row is being changed and not yet posted.
    bool IsEditing() const { return state_ == DataSetState::Edit || state_ == DataSetState::Insert; }
    bool IsEmpty() const;
    bool ReadOnly() const { return readOnly_; }  // refuses Edit, Insert and Delete
    void SetReadOnly(bool on) { readOnly_ = on; }

    Provider *GetProvider() const { return provider_; }
    void SetProvider(Provider *provider) { provider_ = provider; }
    Params &GetParams() { return params_; }  // passed to the provider's query, over its own values
    // A parameter of the provider's query that the dataset has not set yet is taken over with the
    // query's value; a name the query does not have raises DataSetError.
    Param &ParamByName(const QString &name);
    void SetParam(const QString &name, const QVariant &value) { params_.Add(name, value); }
    // -1: all rows at open; 0: structure only (a detail fetches its rows when the master row changes).
    int PacketRecords() const { return packetRecords_; }
    void SetPacketRecords(int n) { packetRecords_ = n; }

    // ---- navigation. A pending edit or insert is settled first: posted when a field was changed,
    // cancelled when none was (values set by OnNewRecord do not count). BeforeScroll always fires,
    // AfterScroll only when the cursor moved (First and Last always move).
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);  // returns the distance moved
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    int RecNo() const;  // 1-based in the visible order; 0 when empty or inserting a new record
    void SetRecNo(int recNo);
    int RecordCount() const;
    // Changes whenever the visible rows or their order change (a fetch, a change of rows, a filter, an
    // index); an unchanged stamp means the same rows at the same record numbers.
    quint64 ViewStamp() const;

    Bookmark GetBookmark() const;
    void GotoBookmark(Bookmark bookmark);  // raises DataSetError when the row is gone or hidden
    bool BookmarkValid(Bookmark bookmark) const;

    bool Locate(const QString &keyFields, const QVariant &keyValues, LocateOptions options = 0);
    // The value (or list of values for "A;B") of resultFields in the first row matching, or null.
    QVariant Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields);

    // ---- editing
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void AppendRecord(const QVariantList &values);  // in field order; invalid entries stay null
    void CheckBrowseMode();                         // settles a pending edit or insert as navigation does
    bool Modified() const { return modified_; }

    // ---- change log
    UpdateStatus GetUpdateStatus() const;  // of the active record
    int ChangeCount() const;               // rows with a pending change
    void CancelUpdates();                  // every row back to its state when read
    void RevertRecord();                   // the active row back to its state when read
    void MergeChangeLog();                 // pending changes become the rows as read
    bool LogChanges() const { return logChanges_; }
    void SetLogChanges(bool on) { logChanges_ = on; }
    // Writes the pending changes through the provider and returns the number of refused rows. In the
    // query's transaction when one is set and active (not committed here; the written rows are merged
    // at once), otherwise in a transaction of its own, committed and merged when the refusals do not
    // exceed maxErrors (-1: no limit) and rolled back, keeping every change, when they do.
    int ApplyUpdates(int maxErrors);
    // The same inside the caller's transaction, leaving the written rows pending: CommitUpdates after
    // the caller's commit merges them; after a rollback they simply stay pending and can be applied
    // again. UpdateBatch (Provider.h) does this for several datasets.
    int ApplyUpdates(int maxErrors, DbTransaction &transaction);
    void CommitUpdates();  // rows written by the last ApplyUpdates(n, transaction) become as read
    DataSetSnapshot TakeSnapshot() const;
    // Puts back the rows, the cursor and the state of the snapshot without firing dataset events; bound
    // controls and detail datasets are told the data changed. The rows stay in the same store, so
    // clones and nested datasets follow. A snapshot of a closed dataset leaves it as it is; restoring
    // into a dataset closed since raises DataSetError.
    void RestoreSnapshot(const DataSetSnapshot &snapshot);

    // ---- filter
    const QString &Filter() const { return filterText_; }
    void SetFilter(const QString &expression);  // raises FilterError (Filter.h) for a bad expression
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool on);
    FilterOptions GetFilterOptions() const { return filterOptions_; }
    void SetFilterOptions(FilterOptions options);

    // ---- indexes
    const QString &IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(const QString &names);  // "A;B" ascending; clears IndexName
    QList<IndexDef> &IndexDefs() { return indexDefs_; }
    void AddIndex(const QString &name, const QString &fields, IndexOptions options = 0,
                  const QString &descFields = {}, const QString &caseInsFields = {});
    void DeleteIndex(const QString &name);
    const QString &IndexName() const { return indexName_; }
    void SetIndexName(const QString &name);  // clears IndexFieldNames
    bool AggregatesActive() const { return aggregatesActive_; }
    void SetAggregatesActive(bool on);

    // ---- master/detail: this dataset shows the rows whose MasterFields-linked fields equal the
    // master row's; with a provider its rows are fetched for each master row through the parameters
    // named like the link fields (detail or master names).
    DataSource *MasterSource() const { return masterSource_; }
    void SetMasterSource(DataSource *source);
    const QString &MasterFields() const { return masterFields_; }
    void SetMasterFields(const QString &masterFields);  // "TRAN_CODE;TRAN_NO"
    // Detail link fields: IndexFieldNames when set, else the master fields' names.
    QStringList DetailFields() const;

    // ---- clones: a second cursor over the same rows (changes are seen by both)
    void CloneCursor(DataSet &source, bool reset = false, bool keepSettings = false);

    // ---- bound controls
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // ---- dataset file (DataSetFile.h for the format); LoadFromFile leaves the dataset unchanged
    // and raises DataSetFileError when the file is truncated, damaged or foreign.
    void SaveToFile(const QString &path);
    void LoadFromFile(const QString &path);

    // Reads a field of any visible row without moving the cursor or firing events (grids, footers).
    QVariant ValueAt(int recNo, const Field &field);
    // Runs read with every field showing visible row recNo (calculated fields computed, OnGetText
    // seeing that row), without moving the cursor or firing events: grids, report pipelines. The
    // fields must not be written meanwhile.
    void ReadRecord(int recNo, const std::function<void()> &read);

    // ---- events
    Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Event BeforeInsert, AfterInsert, BeforeEdit, AfterEdit, BeforePost, AfterPost;
    Event BeforeCancel, AfterCancel, BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    Event BeforeRefresh, AfterRefresh;
    Event OnNewRecord, OnCalcFields;
    std::function<void(DataSet &, const DataSetError &, DataAction &)> OnPostError;
    std::function<void(DataSet &, bool &accept)> OnFilterRecord;
    std::function<void(DataSet &, const ReconcileError &, UpdateKind, ReconcileAction &)> OnReconcileError;

    struct Private;

private:
    void beginInsert(bool append);  // Append and Insert, which differ only in where the new row goes
    friend class Field;
    friend class DataSource;
    friend class Provider;
    friend class DataSetFile;
    std::unique_ptr<Private> d;

    QString name_;
    QList<FieldDef> fieldDefs_;
    std::vector<std::unique_ptr<Field>> fields_;
    mutable int hasCalculated_ = -1;  // HasCalculatedFields, known once asked; -1 after fields_ changed
    DataSetState state_ = DataSetState::Inactive;
    bool bof_ = true, eof_ = true;
    bool modified_ = false;
    bool readOnly_ = false;
    bool logChanges_ = true;
    Provider *provider_ = nullptr;
    Params params_;
    int packetRecords_ = -1;
    QString filterText_;
    bool filtered_ = false;
    FilterOptions filterOptions_ = 0;
    QString indexFieldNames_;
    QString indexName_;
    QList<IndexDef> indexDefs_;
    bool aggregatesActive_ = false;
    DataSource *masterSource_ = nullptr;
    QString masterFields_;
    int disableCount_ = 0;
};
