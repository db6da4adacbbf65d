// The frame of every document copy (IvCopy.h).
#include "I_InvDataModule.h"
#include "IvCopy.h"
#include "IvRules.h"

using namespace ivrules;

namespace {
// Puts the module's Downloading flag back when the copy ends, however it ends.
class DownloadScope {
public:
    // The old value is copied before the body raises the flag, so nested copies unwind properly:
    // an inner scope that finds true puts true back, and only the outermost restores false. With
    // set false neither end touches the flag.
    DownloadScope(bool &flag, bool set) : flag_(flag), old_(flag), set_(set) {
        if (set_)
            flag_ = true;
    }
    ~DownloadScope() {
        if (set_)
            flag_ = old_;
    }
    DownloadScope(const DownloadScope &) = delete;
    DownloadScope &operator=(const DownloadScope &) = delete;

private:
    bool &flag_;
    bool old_, set_;
};

// Runs a step that must run on every path, after the copy, without hiding the copy's own error.
class Finally {
public:
    // Holds the function by reference, so the caller's std::function must outlive this object. In
    // runCopy it is a member of the copy argument, which does.
    explicit Finally(const std::function<void()> &step) : step_(step) {}
    ~Finally() {
        if (!step_)
            return;
        // A destructor that threw while the copy's own exception was unwinding would end the
        // program. The step's errors are dropped after a successful copy too, so it cannot report
        // failure this way.
        try {
            step_();
        } catch (...) {
        }
    }
    Finally(const Finally &) = delete;
    Finally &operator=(const Finally &) = delete;

private:
    const std::function<void()> &step_;
};
}  // namespace

void TIvShared::runCopy(const TIvCopy &copy) {
    // Declared first so that it is destroyed last: the detach guards go, then the Downloading flag
    // is restored, and only then does the final step run.
    Finally last(copy.finally);
    DownloadScope downloading(Downloading, copy.setDownloading);
    // One guard per field keeps the detach count right when the same field is named twice.
    std::vector<std::unique_ptr<ivrules::Detach>> guards;
    for (Field *f : copy.detach)
        guards.push_back(std::make_unique<ivrules::Detach>(std::initializer_list<Field *>{f}));

    DataSet &h = *copy.target;
    if (copy.appendHeader)
        h.Append();
    else
        ensureEditing(h);
    if (copy.header)
        copy.header();

    if (copy.sourceLines && copy.line) {
        DataSet &src = *copy.sourceLines;
        if (!src.Active())
            src.Open();
        std::unique_ptr<ControlsOff> frozen;
        if (copy.freezeSource)
            frozen = std::make_unique<ControlsOff>(src);
        for (src.First(); !src.Eof(); src.Next()) {
            if (copy.passOver && copy.passOver(src))
                continue;
            DataSet &t = *copy.targetLines;
            t.Append();
            copy.line(src, t);
            // Every copied line carries its base quantity, whatever rules the copy suspended.
            if (Field *base = t.FindField(QStringLiteral("LQUANTITY")))
                if (!t.FindField(QStringLiteral("UNITKEY"))->IsNull()) {
                    ivrules::Detach quiet({base});
                    base->SetAsFloat(baseQuantityOf(t));
                }
            t.Post();
        }
    }
    if (copy.charges)
        copy.charges();
    if (copy.closing) {
        // The line and charge steps can leave the header posted, so edit state is ensured again
        // before the closing step writes to it.
        ensureEditing(h);
        copy.closing();
    }
}

bool TIvShared::holdsLink(DataSet &lines, const char *keyField, const char *lineField, qint32 key,
                          qint32 line) {
    // A closed set counts as holding nothing and is not opened here. Records are numbered from 1,
    // and the scan stops at the first hit: a match in record 2 of 5 reads two records.
    if (!lines.Active())
        return false;
    bool found = false;
    for (int r = 1; r <= lines.RecordCount() && !found; ++r)
        lines.ReadRecord(r, [&] { found = I(lines, keyField) == key && I(lines, lineField) == line; });
    return found;
}

bool TIvShared::holdsDocument(DataSet &lines, const char *keyField, qint32 key) {
    if (!lines.Active())
        return false;
    bool found = false;
    for (int r = 1; r <= lines.RecordCount() && !found; ++r)
        lines.ReadRecord(r, [&] { found = I(lines, keyField) == key; });
    return found;
}

void copyFields(DataSet &source, DataSet &target, std::initializer_list<const char *> map) {
    for (const char *entry : map) {
        const QString e = QLatin1String(entry);
        // An entry is "TO=FROM", or one name for both sides. "PRICE=COST" has eq 5, so left(5)
        // gives PRICE and mid(6) gives COST; "QUANTITY" has eq -1 and serves as both.
        const int eq = e.indexOf(QLatin1Char('='));
        const QString to = eq < 0 ? e : e.left(eq);
        const QString from = eq < 0 ? e : e.mid(eq + 1);
        target.FieldByName(to).SetValue(source.FieldByName(from).Value());
    }
}

void narrationFromSource(DataSet &narration, DataSet &source, std::initializer_list<const char *> more) {
    static const char *party[] = {"AC_NAME",  "CONTACT_PERSON", "ADDRESS1",   "ADDRESS2",
                                  "ADDRESS3", "TELEPHONE1",     "TELEPHONE2", "FACSIMILE"};
    if (!narration.Active())
        narration.Open();
    // The narration is one row: a second call overwrites it instead of adding another. Columns the
    // source lacks are skipped and keep what they held.
    if (narration.IsEmpty())
        narration.Append();
    else
        ensureEditing(narration);
    const auto take = [&](const char *n) {
        if (Field *s = source.FindField(QLatin1String(n)))
            F(narration, n).SetValue(s->Value());
    };
    for (const char *n : party) take(n);
    for (const char *n : more) take(n);
}
