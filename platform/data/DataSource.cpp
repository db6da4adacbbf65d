/*
 * Passes a dataset's events on, first to the registered links and then to the owner's callbacks,
 * and keeps both ends of each registration in step: a switch takes the pointer out of the old list
 * before it enters the new one. Notify and Resume walk a copy of the link list and look each link
 * up again before calling it, because a handler may unregister or destroy a link that is still
 * waiting its turn.
 */
#include "DataSource.h"

#include "DataSetPrivate.h"

#include <algorithm>
#include <utility>

DataLink::~DataLink() {
    SetSource(nullptr);
}

void DataLink::SetSource(DataSource *source) {
    if (source_ == source)
        return;
    if (source_) {
        auto &v = source_->links_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    source_ = source;
    if (source_)
        source_->links_.push_back(this);
}

DataSet *DataLink::GetDataSet() const {
    return source_ ? source_->GetDataSet() : nullptr;
}

DataSource::~DataSource() {
    // The source goes with its owner (a screen's member).
    Release();
    // Clears the back pointers, so a link that outlives the source does not reach into it from its
    // own destructor.
    for (DataLink *l : links_) l->source_ = nullptr;
}

void DataSource::Release() {
    OnStateChange = nullptr;
    OnDataChange = nullptr;
    OnUpdateData = nullptr;
    SetDataSet(nullptr);
}

void DataSource::SetDataSet(DataSet *dataSet) {
    if (dataSet_ == dataSet)
        return;
    if (dataSet_) {
        auto &v = dataSet_->d->sources;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->d->sources.push_back(this);
    // Sent after the switch is complete, so a link that asks for the dataset now gets the new one
    // or null.
    Notify(DataEvent::ActiveChanged, nullptr);
}

void DataSource::SetEnabled(bool on) {
    if (enabled_ == on)
        return;
    enabled_ = on;
    Notify(DataEvent::ActiveChanged, nullptr);
}

DataSetState DataSource::State() const {
    return dataSet_ ? dataSet_->State() : DataSetState::Inactive;
}

void DataSource::Edit() {
    if (dataSet_ && enabled_ && dataSet_->State() == DataSetState::Browse)
        dataSet_->Edit();
}

void DataSource::Hold() {
    ++held_;
}

void DataSource::Resume() {
    // A Resume without a Hold does nothing; with two holds open, the first Resume brings held_ to
    // 1 and returns here.
    if (held_ == 0 || --held_ > 0)
        return;
    // Cleared before any link runs, so a hold opened from a link's handler starts with a fresh
    // flag.
    const bool withheld = std::exchange(withheld_, false);
    if (!enabled_)
        return;
    const std::vector<DataLink *> copy = links_;
    for (DataLink *l : copy) {
        if (std::find(links_.begin(), links_.end(), l) == links_.end())
            continue;
        if (!l->waitsOnHold_)
            l->HoldEnded();
        else if (withheld)
            l->DataEventFired(DataEvent::DataSetChanged, nullptr);
    }
}

void DataSource::Notify(DataEvent event, Field *field) {
    if (!enabled_)
        return;
    const std::vector<DataLink *> copy = links_;
    for (DataLink *l : copy) {
        if (std::find(links_.begin(), links_.end(), l) == links_.end())
            continue;
        if (held_ > 0 && l->waitsOnHold_ && event != DataEvent::UpdateData) {
            withheld_ = true;
            continue;
        }
        l->DataEventFired(event, field);
    }
    switch (event) {
        case DataEvent::ActiveChanged:
        case DataEvent::StateChanged:
            if (OnStateChange)
                OnStateChange(*this);
            if (event == DataEvent::ActiveChanged && OnDataChange)
                OnDataChange(*this, nullptr);
            break;
        case DataEvent::DataSetChanged:
        case DataEvent::Scrolled:
        case DataEvent::RecordChanged:
            if (OnDataChange)
                OnDataChange(*this, field);
            break;
        case DataEvent::UpdateData:
            if (OnUpdateData)
                OnUpdateData(*this);
            break;
        case DataEvent::LayoutChanged:
            break;
    }
}
