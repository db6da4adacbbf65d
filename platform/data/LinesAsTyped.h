#pragma once
// A document's lines as the user has them while a line is being typed: every row read where it stands,
// the one being edited as edited and one being inserted as typed so far, with nothing posted, moved or
// told; and the header's totals kept on them: worked out again as each field of the line being typed is
// written, and when the line is posted, given up or deleted. Generic: no program rules. Main thread only.

#include "platform/data/DataSource.h"

#include <QStringList>

#include <functional>

class DataSet;

namespace dsutil {

// Runs read once per row of ds with its fields showing that row: the visible rows in their order (a row
// being edited with its typed values), then a row being inserted. The cursor, the state and the bound
// controls are left as they are.
void readRowsAsTyped(DataSet &ds, const std::function<void()> &read);

// Keeps a header's totals on its lines as they are typed. While the header is being edited, totals runs
// when a field of the line being typed is written (one of fields; any when fields is empty) and when a
// line is posted, given up (Cancel) or deleted. totals reads the lines with readRowsAsTyped; a line is
// never posted for it. A totals run that writes a line again starts no other run.
class FollowLines : public DataLink {
public:
    FollowLines() = default;
    FollowLines(DataSource &lines, DataSet &header, std::function<void()> totals, QStringList fields = {});
    void Follow(DataSource &lines, DataSet &header, std::function<void()> totals, QStringList fields = {});
    void DataEventFired(DataEvent event, Field *field) override;

private:
    DataSet *header_ = nullptr;
    std::function<void()> totals_;
    QStringList fields_;
    bool running_ = false;
    bool typing_ = false;  // a line is being typed: told by the lines' state
};

}  // namespace dsutil
