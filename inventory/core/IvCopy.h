#pragma once
// The frame every copy of one document into another runs in: the target's rules that the copy must not
// start are detached, the target header goes into edit, the header fields are copied, the source lines
// are walked (their display frozen) and each line that no pass-over test stops is appended to the target,
// written and posted, then charges and closing header fields follow. Detached rules, the frozen display
// and the Downloading flag are restored on every path, errors included; an error leaves the lines copied
// so far in the target and the line being written in its insert state. A copy routine is its field map
// and its tests. Main thread only.

#include <QList>

#include <functional>
#include <initializer_list>

class DataSet;
class Field;

struct TIvCopy {
    DataSet *target = nullptr;       // the target header
    DataSet *targetLines = nullptr;  // the target lines
    DataSet *sourceLines = nullptr;  // walked from the first
    QList<Field *> detach;           // rules suspended for the whole copy
    bool setDownloading = false;     // the copy sets and clears the module's Downloading itself
    bool appendHeader = false;       // the copy appends a new header instead of editing the current one
    bool freezeSource = true;
    std::function<void()> header;                              // header fields before the lines
    std::function<bool(DataSet &source)> passOver;             // true: the line is not copied
    std::function<void(DataSet &source, DataSet &line)> line;  // writes the fields of the appended line
    std::function<void()> charges;                             // after the lines
    std::function<void()> closing;                             // closing header fields
    std::function<void()> finally;  // runs last on every path (a re-read of the source)
};

// Writes fields of the source row into the target row, each with its rule, in the order given: "NAME"
// copies the column of that name, "TARGET=SOURCE" one column into another.
void copyFields(DataSet &source, DataSet &target, std::initializer_list<const char *> map);
// The narration row of the target (created when missing, put into edit) takes the party's name, contact,
// address, telephones and fax from the source row, and the further columns named.
void narrationFromSource(DataSet &narration, DataSet &source, std::initializer_list<const char *> more = {});
