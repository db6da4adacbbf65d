#pragma once
// The small generic helpers of dataset code, for the rules of every subsystem: fields by name (F, S, C), an
// edit begun unless one is under way, fields declared before the first open, the text without the blanks and
// control characters at its ends, and scope guards for the bound controls, the position, the filter and a
// flag. They know nothing of the program.

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"

#include <QString>

#include <exception>
#include <initializer_list>
#include <utility>
#include <vector>

namespace dsutil {

inline Field &F(DataSet &ds, const char *name) {
    return ds.FieldByName(QLatin1String(name));
}
inline QString S(DataSet &ds, const char *name) {
    return ds.FieldByName(QLatin1String(name)).AsString();
}
inline Currency C(DataSet &ds, const char *name) {
    return ds.FieldByName(QLatin1String(name)).AsCurrency();
}
// A money field as it stood before the edit under way (0 for a new row or a null).
inline Currency oldC(const Field &f) {
    const QVariant v = f.OldValue();
    if (v.typeId() == qMetaTypeId<Currency>())
        return v.value<Currency>();
    return v.isValid() && !v.isNull() ? Currency::fromDouble(v.toDouble()) : Currency();
}
inline Currency oldC(DataSet &ds, const char *name) {
    return oldC(ds.FieldByName(QLatin1String(name)));
}

// Puts the dataset into edit unless it is being edited or inserted already.
inline void ensureEditing(DataSet &ds) {
    if (!ds.IsEditing())
        ds.Edit();
}

// Puts a posted row back into edit without its edit rules (BeforeEdit, AfterEdit), so that what they keep at
// edit start stays as it was; nothing when the row is in edit already or there is none.
inline void editQuietly(DataSet &ds) {
    if (ds.IsEditing() || !ds.Active() || ds.IsEmpty())
        return;
    EventSuspend<DataSet::Event> noBefore(ds.BeforeEdit);
    EventSuspend<DataSet::Event> noAfter(ds.AfterEdit);
    ds.Edit();
}

// The text without leading and trailing blanks and control characters.
QString trimControl(const QString &text);

// A declared data field that takes its column's type when the dataset opens, so field events can be
// attached before the first open.
Field &declare(DataSet &ds, const char *name);
Field &declareCurrencyCalc(DataSet &ds, const char *name);

// Disables the dataset's bound controls for a scope, enabling them again also on an error.
class ControlsOff {
public:
    explicit ControlsOff(DataSet &ds) : ds_(ds) { ds_.DisableControls(); }
    ~ControlsOff() { ds_.EnableControls(); }
    ControlsOff(const ControlsOff &) = delete;
    ControlsOff &operator=(const ControlsOff &) = delete;

private:
    DataSet &ds_;
};

// Holds the sources for a scope (DataSource::Hold): their editors show the datasets once, when it ends,
// also on an error, instead of at every step of the work.
class ShownAtEnd {
public:
    explicit ShownAtEnd(std::initializer_list<DataSource *> sources) : sources_(sources) {
        for (DataSource *s : sources_) s->Hold();
    }
    ~ShownAtEnd() {
        // Only what the editors show is at stake: a failure to show must not hide an error unwinding.
        for (DataSource *s : sources_) try {
                s->Resume();
            } catch (...) {
            }
    }
    ShownAtEnd(const ShownAtEnd &) = delete;
    ShownAtEnd &operator=(const ShownAtEnd &) = delete;

private:
    std::vector<DataSource *> sources_;
};

// Returns the dataset to the row it stood on when the scope ends (when that row is still shown).
class KeepPosition {
public:
    explicit KeepPosition(DataSet &ds) : ds_(ds), mark_(ds.Active() ? ds.GetBookmark() : Bookmark{}) {}
    ~KeepPosition() {
        // Only where the cursor stands is at stake here; a failure to move back must not hide the
        // error that may be unwinding the scope.
        try {
            if (!mark_.isNull() && ds_.Active() && !ds_.IsEditing() && ds_.BookmarkValid(mark_))
                ds_.GotoBookmark(mark_);
        } catch (...) {
        }
    }
    KeepPosition(const KeepPosition &) = delete;
    KeepPosition &operator=(const KeepPosition &) = delete;

private:
    DataSet &ds_;
    Bookmark mark_;
};

// Shows every row of the dataset for a scope (its filter switched off) and puts the filter back
// afterwards, also on an error; a row the scope left half-edited by its error is cancelled first.
class FilterOff {
public:
    explicit FilterOff(DataSet &ds) : ds_(ds), was_(ds.Filtered()), unwinding_(std::uncaught_exceptions()) {
        ds_.SetFiltered(false);
    }
    ~FilterOff() {
        try {
            if (std::uncaught_exceptions() > unwinding_ && ds_.IsEditing())
                ds_.Cancel();
            ds_.SetFiltered(was_);
        } catch (...) {
        }
    }
    FilterOff(const FilterOff &) = delete;
    FilterOff &operator=(const FilterOff &) = delete;

private:
    DataSet &ds_;
    bool was_;
    int unwinding_;
};

// Work on several rows taken whole or not at all: unless keep() was called, the end of the scope puts the
// datasets back as they stood when it began (rows, cursor, a pending edit), also on an error.
class AllOrNothing {
public:
    explicit AllOrNothing(std::initializer_list<DataSet *> datasets) {
        for (DataSet *ds : datasets) kept_.push_back({ds, ds->TakeSnapshot()});
    }
    ~AllOrNothing() {
        if (keep_)
            return;
        try {
            for (auto &[ds, snapshot] : kept_) ds->RestoreSnapshot(snapshot);
        } catch (...) {
        }
    }
    void keep() { keep_ = true; }
    AllOrNothing(const AllOrNothing &) = delete;
    AllOrNothing &operator=(const AllOrNothing &) = delete;

private:
    std::vector<std::pair<DataSet *, DataSetSnapshot>> kept_;
    bool keep_ = false;
};

// Sets a flag for a scope (the suspend switch of a handler that must not run while the scope runs).
class Suspended {
public:
    explicit Suspended(bool &flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~Suspended() { flag_ = old_; }
    Suspended(const Suspended &) = delete;
    Suspended &operator=(const Suspended &) = delete;

private:
    bool &flag_;
    bool old_;
};

}  // namespace dsutil
