/*
 * Turns a dataset's field definitions, index definitions and rows, with their pending changes,
 * into a checksummed block of bytes and back, in memory or through a file. Writing runs from
 * encode to save. Reading enters through decode or load, which both check the header and the
 * digest and then hand the payload to decodePayload. That function parses into local objects,
 * tests them against the dataset's own fields, and only then closes the dataset and installs the
 * rows. Each write function has a read function that takes the same items in the same order, so
 * the two must change together.
 */
#include "DataSetFile.h"

#include "DataSetPrivate.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QSaveFile>

namespace {

// The length is given explicitly and all 8 bytes are compared. A copy whose line ends were
// converted no longer matches and is refused as foreign.
const QByteArray kMagic("MVDS1\r\n\x1a", 8);
constexpr int kHeader = 8 + 2 + 2 + 8;  // magic, version, flags, payload length
// Header and digest add 52 bytes to a payload: one of 100 bytes makes a file of exactly 152, and
// checkHeader accepts no other size for it.
constexpr int kDigest = 32;             // SHA-256 of the payload
// A payload is decoded in memory with the rows it holds; anything larger is refused before it is read.
constexpr quint64 kMaxPayload = quint64(256) << 20;
// The least a row takes in a payload: status, change order and the old-values marker.
constexpr qint64 kMinRowBytes = 1 + 8 + 1;
// What the rows of one file may hold in memory, in values: each row counts a value per field (its old
// values as many again) and kRowValues more for the row itself, nested rows included. A null value takes
// one byte of the file and a slot of 32 bytes in memory, so the file's size alone bounds nothing.
constexpr qint64 kMaxValues = qint64(1) << 22;
// With 10 fields a row costs 14 values, or 24 when it carries old values, so 299,593 rows without
// old values still fit into kMaxValues.
constexpr qint64 kRowValues = 4;

// Thrown by the parsing functions with just the reason; decodePayload catches it and adds the name
// of the source.
struct Damaged {
    QString what;
};
// A type of its own, so that decodePayload can report the file as too large and not as damaged.
struct TooManyValues {};

// The values left to the rows still to be read.
struct ValueBudget {
    qint64 left = kMaxValues;
    // Must be called before the memory it accounts for is allocated; the throw is what prevents
    // the allocation.
    void take(qint64 values) {
        left -= values;
        if (left < 0)
            throw TooManyValues{};
    }
};

// Writes a marker byte, 0 for null or 1, and after a 1 the value in the form its field type calls
// for. The type itself is not stored with the value, so readValue must be given the same
// definition to find the right number of bytes.
void writeValue(QDataStream &s, FieldType t, const QVariant &v) {
    if (!v.isValid()) {
        s << quint8(0);
        return;
    }
    s << quint8(1);
    switch (t) {
        case FieldType::Smallint:
        case FieldType::Integer:
        case FieldType::LargeInt:
            s << qint64(v.toLongLong());
            break;
        case FieldType::Float:
        case FieldType::Numeric:
            s << v.toDouble();
            break;
        case FieldType::Currency:
            // A Currency goes out as its scaled integer without passing through a double; any
            // other content is converted to Currency first.
            s << qint64(v.typeId() == qMetaTypeId<Currency>() ? v.value<Currency>().scaled()
                                                              : Currency::fromDouble(v.toDouble()).scaled());
            break;
        case FieldType::Boolean:
            s << v.toBool();
            break;
        case FieldType::Date:
            s << qint64(v.toDate().toJulianDay());
            break;
        case FieldType::Time:
            s << qint32(v.toTime().msecsSinceStartOfDay());
            break;
        // Date and time of day are stored without a time zone and read back as local time: 14:30
        // is written as 52,200,000 ms and is 14:30 again on a machine in another zone.
        case FieldType::DateTime: {
            const QDateTime dt = v.toDateTime();
            s << qint64(dt.date().toJulianDay()) << qint32(dt.time().msecsSinceStartOfDay());
            break;
        }
        case FieldType::Blob:
            s << v.toByteArray();
            break;
        default:
            s << v.toString();
            break;
    }
}

// Past the end of the data QDataStream delivers zeros and sets its status, so a missing value
// comes back as null here without an error. Callers must check the stream's status before they
// rely on what they read.
QVariant readValue(QDataStream &s, FieldType t) {
    quint8 flag = 0;
    s >> flag;
    if (flag == 0)
        return {};
    if (flag != 1)
        throw Damaged{QStringLiteral("a value marker is invalid")};
    switch (t) {
        case FieldType::Smallint:
        case FieldType::Integer:
        // The three integer types share one 64-bit form and come back as qint64. For top-level
        // rows decodePayload later converts the value to the field's own type.
        case FieldType::LargeInt: {
            qint64 n;
            s >> n;
            return n;
        }
        case FieldType::Float:
        case FieldType::Numeric: {
            double x;
            s >> x;
            return x;
        }
        case FieldType::Currency: {
            qint64 n;
            s >> n;
            return QVariant::fromValue(Currency::fromScaled(n));
        }
        case FieldType::Boolean: {
            bool b;
            s >> b;
            return b;
        }
        case FieldType::Date: {
            qint64 j;
            s >> j;
            return QDate::fromJulianDay(j);
        }
        case FieldType::Time: {
            qint32 ms;
            s >> ms;
            return QTime::fromMSecsSinceStartOfDay(ms);
        }
        case FieldType::DateTime: {
            qint64 j;
            qint32 ms;
            s >> j >> ms;
            return QDateTime(QDate::fromJulianDay(j), QTime::fromMSecsSinceStartOfDay(ms));
        }
        case FieldType::Blob: {
            QByteArray b;
            s >> b;
            return b;
        }
        default: {
            QString str;
            s >> str;
            return str;
        }
    }
}

// Every definition is followed by the list of its children, which for a plain field is just a
// count of 0. That zero ends the recursion, and readDefs expects it.
void writeDefs(QDataStream &s, const QList<FieldDef> &defs) {
    s << quint32(defs.size());
    for (const FieldDef &d : defs) {
        s << d.name << qint32(d.type) << qint32(d.size) << qint32(d.precision) << qint32(d.scale)
          << d.required << d.readOnly << quint32(d.providerFlags) << d.origin;
        writeDefs(s, d.children);
    }
}

QList<FieldDef> readDefs(QDataStream &s, int depth) {
    // Even a plain field has an empty child list, read one level deeper. Fields can therefore
    // stand at depths 0 to 7, and a list at depth 8 must be empty. The limit also keeps a bad
    // payload from exhausting the stack.
    if (depth > 8)
        throw Damaged{QStringLiteral("nested rows are too deep")};
    quint32 n = 0;
    s >> n;
    // The status is tested as well, since a count that could not be read arrives as 0 and would
    // pass for an empty list.
    if (s.status() != QDataStream::Ok || n > 10000)
        throw Damaged{QStringLiteral("the field count is invalid")};
    QList<FieldDef> defs;
    for (quint32 i = 0; i < n; ++i) {
        FieldDef d;
        qint32 type, size, precision, scale;
        quint32 flags;
        s >> d.name >> type >> size >> precision >> scale >> d.required >> d.readOnly >> flags >> d.origin;
        // Tested for each definition, so a count that is too high stops at the first one missing.
        // The type number must be in range before it is cast to FieldType below.
        if (s.status() != QDataStream::Ok || type < int(FieldType::Unknown) ||
            type > int(FieldType::Nested) || d.name.isEmpty())
            throw Damaged{QStringLiteral("a field definition is invalid")};
        d.type = FieldType(type);
        d.size = size;
        d.precision = precision;
        d.scale = scale;
        d.providerFlags = flags;
        d.children = readDefs(s, depth + 1);
        defs.append(d);
    }
    return defs;
}

// Rows are written in the order of the given definitions; slotList[i] is where definition i lives.
void writeStore(QDataStream &s, const RowStore *store, const QList<FieldDef> &defs,
                const std::vector<int> &slotList) {
    // A missing store is written as zero rows, so after reading it is an empty store and no longer
    // a null pointer.
    const quint32 n = store ? quint32(store->records.size()) : 0;
    s << n;
    if (!store)
        return;
    for (const auto &r : store->records) {
        // The layout of a row is status, change order, plain values, old-values marker, old values
        // if there are any, then the nested rows. readStore depends on this order.
        s << quint8(r->status) << quint64(r->changeSeq);
        for (int i = 0; i < defs.size(); ++i)
            if (defs[i].type != FieldType::Nested)
                writeValue(s, defs[i].type, r->values[slotList[i]]);
        s << bool(r->orig != nullptr);
        if (r->orig)
            for (int i = 0; i < defs.size(); ++i)
                if (defs[i].type != FieldType::Nested)
                    writeValue(s, defs[i].type, (*r->orig)[slotList[i]]);
        for (int i = 0; i < defs.size(); ++i) {
            if (defs[i].type != FieldType::Nested)
                continue;
            const int slot = slotList[i];
            // A row's nested list may be shorter than its field list; a slot beyond its end counts
            // as having no rows.
            const RowStore *child = slot < int(r->nested.size()) ? r->nested[slot].get() : nullptr;
            // Child rows hold their values in definition order, so their slot list is simply 0, 1,
            // 2 and so on.
            std::vector<int> childSlots;
            for (int c = 0; c < defs[i].children.size(); ++c) childSlots.push_back(c);
            writeStore(s, child, defs[i].children, childSlots);
        }
    }
}

// Reads rows with values in definition order (slot i = definition i). A row count is believed only as far
// as the bytes left could hold it, and as far as the budget of values could hold it before anything of
// the rows is allocated.
std::shared_ptr<RowStore> readStore(QDataStream &s, const QList<FieldDef> &defs, ValueBudget &budget) {
    quint32 n = 0;
    s >> n;
    // Every field takes at least one byte, so with 3 fields a row needs 13. If 1000 bytes are
    // left, 76 rows are believed and 77 are refused. The product is taken in 64 bits and cannot
    // overflow for a 32-bit count.
    const qint64 remaining = s.device()->size() - s.device()->pos();
    if (s.status() != QDataStream::Ok || qint64(n) * (kMinRowBytes + defs.size()) > remaining)
        throw Damaged{QStringLiteral("the row count is invalid")};
    // The budget is passed by reference through all nested stores, so many small child stores
    // count together just as one large store does.
    budget.take(qint64(n) * (defs.size() + kRowValues));
    auto store = std::make_shared<RowStore>();
    store->records.reserve(n);
    quint64 maxSeq = 0;
    for (quint32 k = 0; k < n; ++k) {
        quint8 status;
        quint64 seq;
        s >> status >> seq;
        // Deleted is the last UpdateStatus, so a 4 or more is refused before the cast could make
        // an invalid enum value.
        if (status > quint8(UpdateStatus::Deleted))
            throw Damaged{QStringLiteral("a row status is invalid")};
        Record *r = store->make();
        r->status = UpdateStatus(status);
        r->changeSeq = seq;
        maxSeq = std::max(maxSeq, seq);
        r->values.resize(defs.size());
        for (int i = 0; i < defs.size(); ++i)
            if (defs[i].type != FieldType::Nested)
                r->values[i] = readValue(s, defs[i].type);
        bool hasOrig = false;
        s >> hasOrig;
        if (hasOrig) {
            // Old values are charged only when a row turns out to have them, since the row count
            // alone does not tell.
            budget.take(defs.size());
            r->orig = std::make_unique<std::vector<QVariant>>(defs.size());
            for (int i = 0; i < defs.size(); ++i)
                if (defs[i].type != FieldType::Nested)
                    (*r->orig)[i] = readValue(s, defs[i].type);
        }
        for (int i = 0; i < defs.size(); ++i) {
            if (defs[i].type != FieldType::Nested)
                continue;
            // The list is sized only when there is a nested field; rows of a flat table keep it
            // empty, which decodePayload allows for.
            if (r->nested.size() < size_t(defs.size()))
                r->nested.resize(defs.size());
            r->nested[i] = readStore(s, defs[i].children, budget);
        }
        // Reads past the end have yielded only nulls and zeros so far; this check turns them into
        // an error before the next row.
        if (s.status() != QDataStream::Ok)
            throw Damaged{QStringLiteral("a row is cut short")};
    }
    // Numbering continues above the highest change in the file: after 3, 7 and 5 the next number
    // is 8, so it cannot collide with a loaded change.
    store->nextSeq = maxSeq + 1;
    return store;
}

// Collects the data fields only; calculated, lookup and aggregate fields are not saved. The
// definitions and slotList grow in step, entry i of one belonging to entry i of the other.
// Required and read-only are taken from the field as it is now, over its definition.
QList<FieldDef> persistedDefs(const DataSet &ds, std::vector<int> &slotList) {
    QList<FieldDef> defs;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const Field &f = ds.FieldAt(i);
        if (f.Kind() != FieldKind::Data)
            continue;
        FieldDef d = f.Def();
        d.required = f.Required();
        d.readOnly = f.ReadOnly();
        defs.append(d);
        slotList.push_back(f.Index());
    }
    return defs;
}

}  // namespace

DataSetFileError::DataSetFileError(Reason reason, const QString &message)
    : DataSetError(message), reason_(reason) {}

QByteArray DataSetFile::encode(DataSet &ds) {
    if (!ds.Active())
        throw DataSetError(QStringLiteral("Cannot save the closed dataset '%1'").arg(ds.Name()));
    // Settles a pending edit or insert as navigation does, so saving may post a row and fire
    // events, and no half-edited row is written.
    ds.CheckBrowseMode();
    QByteArray payload;
    {
        QDataStream s(&payload, QIODevice::WriteOnly);
        // The stream version fixes how Qt encodes its types; every reading stream here sets the
        // same one and must keep doing so.
        s.setVersion(QDataStream::Qt_6_4);
        std::vector<int> slotList;
        const QList<FieldDef> defs = persistedDefs(ds, slotList);
        writeDefs(s, defs);
        s << quint32(ds.IndexDefs().size());
        for (const IndexDef &ix : ds.IndexDefs())
            s << ix.name << ix.fields << quint32(ix.options) << ix.descFields << ix.caseInsFields;
        // Writes the store and not the visible rows, so rows hidden by a filter are saved too. The
        // filter and the cursor position are not.
        writeStore(s, ds.d->store.get(), defs, slotList);
    }
    QByteArray out;
    {
        QDataStream h(&out, QIODevice::WriteOnly);
        h.setVersion(QDataStream::Qt_6_4);
        // Raw bytes, because streaming a QByteArray would put its length in front and the magic
        // would no longer start at offset 0.
        h.writeRawData(kMagic.constData(), kMagic.size());
        h << quint16(CurrentVersion) << quint16(0) << quint64(payload.size());
    }
    out += payload;
    out += QCryptographicHash::hash(payload, QCryptographicHash::Sha256);
    return out;
}

namespace {

QString describe(const QString &sourceName) {
    return sourceName.isEmpty() ? QStringLiteral("the data") : QStringLiteral("\"%1\"").arg(sourceName);
}

// Checks the fixed header (head holds the first bytes, as many as there are up to kHeader) against the
// file's real size and returns the payload length.
quint64 checkHeader(const QByteArray &head, quint64 totalSize, const QString &what) {
    // A short beginning of the magic counts as truncated, any other short content as foreign:
    // "MVDS" is truncated, "PK" and an empty file are foreign.
    if (head.size() < kMagic.size()) {
        if (!head.isEmpty() && kMagic.startsWith(head))
            throw DataSetFileError(DataSetFileError::Reason::Truncated,
                                   QStringLiteral("The dataset file %1 is truncated").arg(what));
        throw DataSetFileError(DataSetFileError::Reason::Foreign,
                               QStringLiteral("%1 is not a dataset file").arg(what));
    }
    if (!head.startsWith(kMagic))
        throw DataSetFileError(DataSetFileError::Reason::Foreign,
                               QStringLiteral("%1 is not a dataset file").arg(what));
    if (head.size() < kHeader)
        throw DataSetFileError(DataSetFileError::Reason::Truncated,
                               QStringLiteral("The dataset file %1 is truncated").arg(what));
    QDataStream h(head);
    h.setVersion(QDataStream::Qt_6_4);
    h.skipRawData(kMagic.size());
    quint16 version = 0, flags = 0;
    quint64 length = 0;
    h >> version >> flags >> length;
    if (version == 0 || version > DataSetFile::CurrentVersion)
        throw DataSetFileError(
            DataSetFileError::Reason::Version,
            QStringLiteral("The dataset file %1 has format version %2; this program reads up to version %3")
                .arg(what)
                .arg(version)
                .arg(DataSetFile::CurrentVersion));
    // The first comparison keeps the sum from wrapping round: a length of 2^64 - 1 plus 52 would
    // come out as 51 and look like a small file.
    if (length > totalSize || totalSize < quint64(kHeader) + length + kDigest)
        throw DataSetFileError(DataSetFileError::Reason::Truncated,
                               QStringLiteral("The dataset file %1 is truncated").arg(what));
    if (totalSize > quint64(kHeader) + length + kDigest)
        throw DataSetFileError(
            DataSetFileError::Reason::Damaged,
            QStringLiteral("The dataset file %1 is damaged: unexpected data after its end").arg(what));
    if (length > kMaxPayload)
        throw DataSetFileError(
            DataSetFileError::Reason::TooLarge,
            QStringLiteral("The dataset file %1 is too large to read: %2 MB, at most %3 MB")
                .arg(what)
                .arg(length >> 20)
                .arg(kMaxPayload >> 20));
    return length;
}

[[noreturn]] void checksumMismatch(const QString &what) {
    throw DataSetFileError(
        DataSetFileError::Reason::Damaged,
        QStringLiteral("The dataset file %1 is damaged: its checksum does not match").arg(what));
}

}  // namespace

void DataSetFile::decode(const QByteArray &bytes, DataSet &ds, const QString &sourceName) {
    const QString what = describe(sourceName);
    const quint64 length = checkHeader(bytes.left(kHeader), quint64(bytes.size()), what);
    const QByteArray payload = bytes.mid(kHeader, qsizetype(length));
    // checkHeader has established the exact total size, so the last 32 bytes are the digest and do
    // not overlap the payload.
    if (QCryptographicHash::hash(payload, QCryptographicHash::Sha256) != bytes.right(kDigest))
        checksumMismatch(what);
    decodePayload(payload, ds, what);
}

// Expects a payload whose digest has already been compared. Everything that can be refused for its
// content is refused before ds.Close() below, so until then an error leaves the dataset as it was.
void DataSetFile::decodePayload(const QByteArray &payload, DataSet &ds, const QString &what) {
    QList<FieldDef> defs;
    QList<IndexDef> indexes;
    std::shared_ptr<RowStore> rows;
    try {
        QDataStream s(payload);
        s.setVersion(QDataStream::Qt_6_4);
        defs = readDefs(s, 0);
        quint32 nix = 0;
        s >> nix;
        // The limit also bounds the loop below, which does not test the stream itself; its error
        // status persists and is caught when the rows are read.
        if (s.status() != QDataStream::Ok || nix > 1000)
            throw Damaged{QStringLiteral("the index count is invalid")};
        for (quint32 i = 0; i < nix; ++i) {
            IndexDef ix;
            quint32 opt;
            s >> ix.name >> ix.fields >> opt >> ix.descFields >> ix.caseInsFields;
            ix.options = opt;
            indexes.append(ix);
        }
        ValueBudget budget;
        rows = readStore(s, defs, budget);
        // Bytes left over after the rows mean that the contents were not understood, even if every
        // read succeeded.
        if (s.status() != QDataStream::Ok || !s.atEnd())
            throw Damaged{QStringLiteral("its contents do not parse")};
    } catch (const Damaged &d) {
        throw DataSetFileError(DataSetFileError::Reason::Damaged,
                               QStringLiteral("The dataset file %1 is damaged: %2").arg(what, d.what));
    } catch (const TooManyValues &) {
        throw DataSetFileError(
            DataSetFileError::Reason::TooLarge,
            QStringLiteral("The dataset file %1 is too large to read: its rows hold more than %2 values")
                .arg(what)
                .arg(kMaxValues));
    }

    // Declared data fields must find their columns before anything changes.
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const Field &f = ds.FieldAt(i);
        if (f.Kind() != FieldKind::Data || ds.d->isDynamic(&f))
            continue;
        bool found = false;
        for (const FieldDef &d : defs)
            found = found || d.name.compare(f.FieldName(), Qt::CaseInsensitive) == 0;
        if (!found)
            throw DataSetFileError(
                DataSetFileError::Reason::Mismatch,
                QStringLiteral("The dataset file %1 has no field '%2'").arg(what, f.FieldName()));
    }

    // Every value must fit the field it will land in (the one the dataset declares, or one made from the
    // file's definition) before anything changes.
    try {
        // A throwaway dataset supplies real fields for Convert, so values can be tried without
        // touching ds. The pointers in target belong to it and are valid only within this block.
        DataSet scratch;
        std::vector<const Field *> target(size_t(defs.size()), nullptr);
        for (int c = 0; c < defs.size(); ++c) {
            const FieldDef &col = defs[c];
            const Field *f = ds.FindField(col.name);
            if (col.type == FieldType::Nested || (f && f->Kind() != FieldKind::Data))
                continue;  // nested rows keep their values; a calculated field hides its column
            FieldDef fit = col;
            if (f && !ds.d->isDynamic(f) && f->DataType() != FieldType::Unknown) {
                // A declared field decides the type, not the file. For text the larger size wins:
                // declared 10 with a column of 30 gives 30, and a column size of 0 replaces the
                // declared size as well.
                fit = f->Def();
                // a declared text field narrower than its column is widened (adoptStructure)
                if ((fit.type == FieldType::String || fit.type == FieldType::FixedChar) && fit.size > 0 &&
                    (col.size == 0 || col.size > fit.size))
                    fit.size = col.size;
            }
            fit.name = col.name;
            target[size_t(c)] = &scratch.AddField(fit);
        }
        for (auto &r : rows->records)
            for (int c = 0; c < defs.size(); ++c) {
                const Field *f = target[size_t(c)];
                if (!f)
                    continue;
                // The converted value replaces the one read, so the rows are ready to install
                // afterwards. Nulls are left alone, and old values go through the same conversion
                // as current ones.
                QVariant &v = r->values[size_t(c)];
                if (v.isValid())
                    v = f->Convert(v);
                if (r->orig && (*r->orig)[size_t(c)].isValid())
                    (*r->orig)[size_t(c)] = f->Convert((*r->orig)[size_t(c)]);
            }
    } catch (const DataSetError &e) {
        throw DataSetFileError(DataSetFileError::Reason::Mismatch,
                               QStringLiteral("The dataset file %1 holds a value its field cannot take: %2")
                                   .arg(what, e.message()));
    }

    // From here on the dataset is changed, and its former contents are not put back by this
    // function.
    ds.Close();
    DataSet::Private *d = ds.d.get();
    std::vector<int> slotOfColumn;
    d->adoptStructure(defs, slotOfColumn);
    // Must be taken after adoptStructure, which may have added fields for columns that the dataset
    // did not declare.
    const size_t width = size_t(ds.FieldCount());
    // Moves each row from file order into field order. If columns A and B belong in slots 2 and 0
    // of three fields, the row becomes B, null, A. Slots without a column stay null, and a column
    // with a negative slot is dropped.
    for (auto &r : rows->records) {
        std::vector<QVariant> values(width), orig;
        std::vector<std::shared_ptr<RowStore>> nested(width);
        if (r->orig)
            orig.resize(width);
        for (int c = 0; c < defs.size(); ++c) {
            const int slot = slotOfColumn[c];
            if (slot < 0)
                continue;
            values[slot] = std::move(r->values[c]);  // converted above
            if (r->orig)
                orig[slot] = std::move((*r->orig)[c]);
            if (c < int(r->nested.size()))
                nested[slot] = std::move(r->nested[c]);
        }
        r->values = std::move(values);
        if (r->orig)
            *r->orig = std::move(orig);
        r->nested = std::move(nested);
    }
    ++rows->version;
    // The dataset gets a new store instead of new rows in the old one, so whatever still holds the
    // former store keeps the former rows.
    d->store = rows;
    for (const IndexDef &ix : indexes) {
        // An index from the file replaces one of the same name, ignoring case; the dataset's other
        // indexes stay.
        bool replaced = false;
        for (IndexDef &own : ds.IndexDefs())
            if (own.name.compare(ix.name, Qt::CaseInsensitive) == 0) {
                own = ix;
                replaced = true;
            }
        if (!replaced)
            ds.IndexDefs().append(ix);
    }
    d->created = true;
    d->filterBound = false;
    ds.state_ = DataSetState::Browse;
    // The order matters from here: the cursor is placed by the view, so the view is built first,
    // and the notification comes last, when state, view and cursor agree. With no visible row the
    // cursor is -1 and both bof_ and eof_ are true.
    d->ensureBound();
    d->rebuildView(nullptr);
    d->cur = d->view.empty() ? -1 : 0;
    ds.bof_ = true;
    ds.eof_ = d->view.empty();
    d->followMaster(true, false);
    d->afterMove();
    d->notify(DataEvent::ActiveChanged);
}

void DataSetFile::save(DataSet &ds, const QString &path) {
    // Encoded before the file is opened, so an error while encoding leaves an existing file
    // untouched.
    const QByteArray bytes = encode(ds);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw DataSetFileError(
            DataSetFileError::Reason::Io,
            QStringLiteral("Cannot write the dataset file \"%1\": %2").arg(path, f.errorString()));
    // QSaveFile writes to a temporary file and replaces the target only in commit. After a short
    // write commit is not reached, and the old file remains.
    if (f.write(bytes) != bytes.size() || !f.commit())
        throw DataSetFileError(
            DataSetFileError::Reason::Io,
            QStringLiteral("Cannot write the dataset file \"%1\": %2").arg(path, f.errorString()));
}

void DataSetFile::load(DataSet &ds, const QString &path) {
    const QString what = describe(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DataSetFileError(
            DataSetFileError::Reason::Io,
            QStringLiteral("Cannot read the dataset file \"%1\": %2").arg(path, f.errorString()));
    // Builds the error when called, so that it carries the file's error text of that moment.
    const auto ioError = [&] {
        return DataSetFileError(
            DataSetFileError::Reason::Io,
            QStringLiteral("Cannot read the dataset file \"%1\": %2").arg(path, f.errorString()));
    };
    // Nothing is read beyond what the header says the file holds, and nothing is kept before the
    // checksum of the payload has been seen to match.
    const quint64 length = checkHeader(f.read(kHeader), quint64(f.size()), what);
    // First pass: the payload is hashed piece by piece, so a damaged file is refused before memory
    // for the whole payload is taken.
    QCryptographicHash streamed(QCryptographicHash::Sha256);
    QByteArray chunk;
    for (quint64 left = length; left > 0;) {
        // Capped by what is left, so the digest is never read as payload: 2.5 MB are read as 1, 1
        // and 0.5 MB. An empty chunk means a read error or a file that has become shorter, and
        // ends the loop with an error.
        chunk = f.read(qint64(std::min<quint64>(left, 1 << 20)));
        if (chunk.isEmpty())
            throw ioError();
        streamed.addData(chunk);
        left -= quint64(chunk.size());
    }
    const QByteArray digest = f.read(kDigest);
    if (digest.size() != kDigest)
        throw ioError();
    if (streamed.result() != digest)
        checksumMismatch(what);
    // Second pass: back to the first payload byte, now to read the whole payload into memory, at
    // most kMaxPayload bytes.
    if (!f.seek(kHeader))
        throw ioError();
    const QByteArray payload = f.read(qint64(length));
    if (quint64(payload.size()) != length)
        throw ioError();
    // The file may have changed since it was checked.
    if (QCryptographicHash::hash(payload, QCryptographicHash::Sha256) != digest)
        checksumMismatch(what);
    decodePayload(payload, ds, what);
}
