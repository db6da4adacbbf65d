#pragma once
// DataSource: the link between one dataset and the controls bound to it. Bound controls derive from
// DataLink and register with the source; the source forwards the dataset's notifications to them and to
// its OnStateChange / OnDataChange / OnUpdateData slots. The source does not own its dataset or links;
// a link unregisters itself when destroyed. Single-threaded. Notifications pause while the dataset's
// controls are disabled; EnableControls sends one DataSetChanged.

#include <functional>
#include <vector>

class DataSet;
class Field;
enum class DataSetState;

enum class DataEvent {
    ActiveChanged,   // opened or closed
    StateChanged,    // browse / edit / insert
    DataSetChanged,  // rows changed (post, delete, refresh, filter, index, load)
    RecordChanged,   // a field of the active record changed (field given) or the record was reset
    Scrolled,        // the active record moved
    LayoutChanged,   // fields added, removed or their visibility changed
    UpdateData,      // about to post: controls write their pending text into the fields
};

class DataSource;

class DataLink {
public:
    DataLink() = default;
    virtual ~DataLink();
    DataLink(const DataLink &) = delete;
    DataLink &operator=(const DataLink &) = delete;

    DataSource *Source() const { return source_; }
    void SetSource(DataSource *source);  // registers with it, unregisters from the previous one
    DataSet *GetDataSet() const;         // the source's dataset, or null

    // Called for each notification; field is set for RecordChanged of one field.
    virtual void DataEventFired(DataEvent event, Field *field) = 0;

    // A link that only shows the active record (an editor) waits out a held source (DataSource::Hold).
    void SetWaitsOnHold(bool on) { waitsOnHold_ = on; }
    // A link that hears every step of a held source is told when the last hold ends, to do then what
    // it put off meanwhile.
    virtual void HoldEnded() {}

private:
    friend class DataSource;
    DataSource *source_ = nullptr;
    bool waitsOnHold_ = false;
};

class DataSource {
public:
    DataSource() = default;
    explicit DataSource(DataSet *dataSet) { SetDataSet(dataSet); }
    ~DataSource();
    DataSource(const DataSource &) = delete;
    DataSource &operator=(const DataSource &) = delete;

    DataSet *GetDataSet() const { return dataSet_; }
    void SetDataSet(DataSet *dataSet);
    // Lets go of the dataset for an owner that is going (a screen's destructor): the links hear it, the
    // owner's callbacks, which may reach a part of the owner already destroyed, are dropped first.
    void Release();
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    DataSetState State() const;  // Inactive without a dataset
    // Puts the dataset into edit when it is browsing and the source is enabled.
    void Edit();
    // While held (counted), the links that wait on a hold hear nothing but UpdateData (a pending text is
    // still written before a post); the last Resume tells each of them DataSetChanged once when anything
    // was withheld. The other links and the handlers hear every step as it comes; the last Resume tells
    // those links HoldEnded.
    void Hold();
    void Resume();
    bool Held() const { return held_ > 0; }

    std::function<void(DataSource &)> OnStateChange;
    std::function<void(DataSource &, Field *field)> OnDataChange;  // field null: whole record/rows
    std::function<void(DataSource &)> OnUpdateData;

    // Used by the dataset.
    void Notify(DataEvent event, Field *field);

private:
    friend class DataLink;
    friend class DataSet;
    DataSet *dataSet_ = nullptr;
    bool enabled_ = true;
    int held_ = 0;
    bool withheld_ = false;
    std::vector<DataLink *> links_;
};
