/*
 * Runs a callback over a dataset's rows and, for a header being edited, runs its totals again as
 * the lines change. FollowLines remembers in typing_ whether a line was being edited at the last
 * state change. A change from editing to not editing starts totals_, and so does a written field
 * while a line is being typed.
 */
#include "platform/data/LinesAsTyped.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

namespace dsutil {

void readRowsAsTyped(DataSet &ds, const std::function<void()> &read) {
    if (!ds.Active())
        return;
    for (int r = 1; r <= ds.RecordCount(); ++r) ds.ReadRecord(r, read);
    if (ds.State() == DataSetState::Insert)
        read();  // the fields show the row being inserted
}

FollowLines::FollowLines(DataSource &lines, DataSet &header, std::function<void()> totals,
                         QStringList fields) {
    Follow(lines, header, std::move(totals), std::move(fields));
}

void FollowLines::Follow(DataSource &lines, DataSet &header, std::function<void()> totals,
                         QStringList fields) {
    header_ = &header;
    totals_ = std::move(totals);
    fields_ = std::move(fields);
    SetSource(&lines);
}

void FollowLines::DataEventFired(DataEvent event, Field *field) {
    DataSet *lines = GetDataSet();
    if (!lines || !lines->Active()) {
        typing_ = false;
        return;
    }
    if (running_ || !totals_ || !header_ || !header_->Active() || !header_->IsEditing()) {
        // The state is noted even when no totals can run, so the next state change is compared
        // with the right one.
        if (event == DataEvent::StateChanged)
            typing_ = lines->IsEditing();
        return;
    }
    bool follow = false;
    if (event == DataEvent::StateChanged) {
        // The defaults a new line is given are written before it is told as being typed.
        const bool typing = lines->IsEditing();
        follow = typing_ && !typing;  // posted, given up or deleted
        typing_ = typing;
    } else if (event == DataEvent::RecordChanged) {
        follow = typing_ && field && lines->IsEditing() &&
                 (fields_.isEmpty() || fields_.contains(field->FieldName(), Qt::CaseInsensitive));
    }
    if (!follow)
        return;
    // Anything totals_ writes to the lines comes back into this method and stops at the running_
    // test; Done clears the flag even when totals_ throws.
    running_ = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{running_};
    totals_();
}

}  // namespace dsutil
