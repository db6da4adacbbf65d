/*
 * Gives typed access to one column of a dataset's active record and turns values into text and
 * back. Writes from text or typed numbers end in SetValue, which passes them through Convert, puts
 * them in the dataset's edit buffer, runs the handlers, recalculates and notifies. Reads start at
 * Value, which picks the row that applies at that moment, and the As... methods convert what it
 * returns. The dataset's private state decides the mode: reconciling a refused row, calculating
 * fields or ordinary editing, each with its own target and checks. The format functions and the
 * wording of database errors at the end do not depend on a field.
 */
#include "Field.h"

#include "DataSetPrivate.h"
#include "ExceptionText.h"
#include "Rounding.h"
#include "platform/db/Database.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <utility>

// The message is kept twice: as UTF-8 bytes for what(), and as a QString so that message() needs
// no conversion back.
DataSetError::DataSetError(const QString &message)
    : std::runtime_error(message.toStdString()), message_(message) {}

// Being a DataSetError, an abort is also caught by a handler for that type; code that treats
// aborts differently has to catch this type first.
DataSetAbort::DataSetAbort() : DataSetError(QStringLiteral("Operation aborted")) {}

// Blank parts are dropped and the rest trimmed, so "ID; Name;;" gives "ID" and "Name". The order
// is kept and duplicates stay.
QStringList SplitFieldNames(const QString &names) {
    QStringList out;
    for (const QString &part : names.split(QLatin1Char(';'))) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

Field::Field(DataSet &owner, FieldDef def, FieldKind kind)
    : dataSet_(&owner), def_(std::move(def)), kind_(kind) {
    // A nested field owns a whole dataset, built from the child definitions. The back pointer is
    // set before the child fields are added, so the nested dataset knows its owner field from the
    // start.
    if (def_.type == FieldType::Nested) {
        nested_ = new DataSet(def_.name);
        nested_->d->nestedOwner = this;
        for (const FieldDef &c : def_.children) nested_->AddField(c);
    }
}

Field::~Field() {
    delete nested_;
}

// Here and in the next two setters an unchanged value returns early, so setting the same value
// again does not make the bound controls rebuild their layout.
void Field::SetVisible(bool on) {
    if (visible_ == on)
        return;
    visible_ = on;
    dataSet_->d->notify(DataEvent::LayoutChanged);
}

void Field::SetDisplayLabel(const QString &label) {
    if (displayLabel_ == label)
        return;
    displayLabel_ = label;
    dataSet_->d->notify(DataEvent::LayoutChanged);
}

void Field::SetDisplayFormat(const QString &format) {
    if (displayFormat_ == format)
        return;
    displayFormat_ = format;
    dataSet_->d->notify(DataEvent::LayoutChanged);
}

// An explicit width wins. The defaults fit the longest usual text of the type: 6 holds "-32768",
// 11 holds "-2147483648", 10 holds "2024-03-05" and 19 holds the same date with " 14:07:09" after
// it. A text column without a declared size gets 20.
int Field::DisplayWidth() const {
    if (displayWidth_ > 0)
        return displayWidth_;
    switch (def_.type) {
        case FieldType::String:
        case FieldType::FixedChar:
            return def_.size > 0 ? def_.size : 20;
        case FieldType::Smallint:
            return 6;
        case FieldType::Integer:
            return 11;
        case FieldType::LargeInt:
            return 20;
        case FieldType::Boolean:
            return 5;
        case FieldType::Date:
            return 10;
        case FieldType::Time:
            return 8;
        case FieldType::DateTime:
            return 19;
        default:
            return 10;
    }
}

// Only stores the link: nothing is looked up and no event is sent here. The lookup dataset stays
// the caller's, as the destructor deletes nothing but the nested dataset.
void Field::SetLookup(DataSet *lookupDataSet, const QString &keyFields, const QString &lookupKeyFields,
                      const QString &resultField) {
    lookupDataSet_ = lookupDataSet;
    keyFields_ = keyFields;
    lookupKeyFields_ = lookupKeyFields;
    lookupResultField_ = resultField;
}

void Field::SetExpression(const QString &expression) {
    expression_ = expression;
    // A result cached under the old expression must not be served again. The index is checked
    // first, since the field may have no position yet or the cache may not reach that far.
    if (index_ >= 0 && index_ < int(dataSet_->d->aggCache.size()))
        dataSet_->d->aggCache[index_].valid = false;
}

// The order of the tests matters. Aggregates have no slot in a row and are computed; during
// reconciling the refused record stands in for the active one; otherwise the active row is read.
// sync is skipped while probe is set, that is, while calculated fields are being worked out. No
// row, or a row shorter than the field's index, reads as null.
QVariant Field::Value() const {
    DataSet::Private *d = dataSet_->d.get();
    if (kind_ == FieldKind::Aggregate)
        return d->aggregate(*this);
    if (d->reconcileRec)
        return d->reconcileRec->values[index_];
    if (!d->probe)
        d->sync();
    const std::vector<QVariant> *row = d->activeRow();
    if (!row || index_ >= int(row->size()))
        return {};
    return (*row)[index_];
}

bool Field::IsNull() const {
    return !Value().isValid();
}

// Reads the record, not the edit buffer: the saved original where the record has one, else its
// present values. A row being inserted has no earlier value and gives null, as does an aggregate.
QVariant Field::OldValue() const {
    DataSet::Private *d = dataSet_->d.get();
    if (kind_ == FieldKind::Aggregate)
        return {};
    const Record *r = d->reconcileRec ? d->reconcileRec : (d->editRec ? d->editRec : d->current());
    if (!r || dataSet_->state_ == DataSetState::Insert)
        return {};
    return r->orig ? (*r->orig)[index_] : r->values[index_];
}

// Gives the value held in the record itself, so text typed but not yet posted, which lives in the
// buffer, does not show up here. Value would return the pending one.
QVariant Field::CurValue() const {
    DataSet::Private *d = dataSet_->d.get();
    if (kind_ == FieldKind::Aggregate)
        return Value();
    const Record *r = d->editRec ? d->editRec : d->current();
    if (!r || dataSet_->state_ == DataSetState::Insert)
        return {};
    return r->values[index_];
}

// Takes one of three paths. While reconciling, the value goes straight into the refused record;
// while calculating, into the row under calculation; otherwise into the edit buffer, with the
// read-only and edit-mode checks, the handlers and the notification. The first two paths fire no
// events, and all three store what Convert returns.
void Field::SetValue(const QVariant &value) {
    DataSet &ds = *dataSet_;
    DataSet::Private *d = ds.d.get();
    if (kind_ == FieldKind::Aggregate || def_.type == FieldType::Nested)
        throw DataSetError(QStringLiteral("Field '%1' cannot be modified").arg(def_.name));
    // This path comes before the read-only and mode checks, so a handler can correct any stored
    // field although the dataset is not in edit mode.
    if (d->reconcileRec) {  // a reconcile handler correcting the refused row
        d->reconcileRec->values[index_] = Convert(value);
        return;
    }
    if (d->probe) {  // inside OnCalcFields
        // Only fields that are computed may be written here, because a change to a stored field
        // during calculation would bypass validation and the edit buffer.
        if (kind_ != FieldKind::Calculated && kind_ != FieldKind::InternalCalc && kind_ != FieldKind::Lookup)
            throw DataSetError(
                QStringLiteral("Field '%1' cannot be modified while fields are calculated").arg(def_.name));
        (*d->probe)[index_] = Convert(value);
        return;
    }
    if (kind_ == FieldKind::Calculated || kind_ == FieldKind::Lookup)
        throw DataSetError(QStringLiteral("Field '%1' cannot be modified").arg(def_.name));
    if (def_.readOnly)
        throw DataSetError(QStringLiteral("Field '%1' cannot be modified").arg(def_.name));
    if (!ds.IsEditing())
        throw DataSetError(QStringLiteral("Dataset '%1' is not in edit or insert mode").arg(ds.Name()));

    // Conversion comes first: a value that cannot be converted throws before the buffer, the write
    // count or the modified flag has changed.
    QVariant nv = Convert(value);
    QVariant &slot = d->buffer[index_];
    QVariant old = slot;
    // Marks this write. If OnValidate sets the same field again, the inner call raises the count,
    // say from 5 to 6, and the mismatch with the mark tells the catch block that the buffer now
    // holds the handler's value.
    const unsigned mark = ++writeCount_;
    slot = nv;
    if (OnValidate) {
        // The new value is already in the buffer when OnValidate runs, so the handler reads it
        // through the field, while prior_ keeps the one it replaced. The outer prior_ is put back
        // on both exits, which lets nested writes to the same field each see their own.
        const QVariant outer = std::exchange(prior_, old);
        try {
            OnValidate(*this);
        } catch (...) {
            prior_ = outer;
            // A handler that wrote the field itself keeps its value; otherwise the old value returns.
            if (writeCount_ == mark)
                d->buffer[index_] = old;
            throw;
        }
        prior_ = outer;
    }
    // Reached only when validation passed, so a refused value does not by itself mark the record
    // as modified.
    ds.modified_ = true;
    if (OnChange)
        OnChange(*this);
    // Runs after OnChange, so calculated fields take in whatever that handler wrote, and before
    // the notification, so the controls repaint with the new results.
    if (ds.HasCalculatedFields())
        d->calc(d->buffer);
    d->notify(DataEvent::RecordChanged, this);
}

static QString typeName(FieldType t) {
    switch (t) {
        case FieldType::Smallint:
        case FieldType::Integer:
        case FieldType::LargeInt:
            return QStringLiteral("integer");
        case FieldType::Float:
        case FieldType::Numeric:
            return QStringLiteral("floating point");
        case FieldType::Currency:
            return QStringLiteral("currency");
        case FieldType::Boolean:
            return QStringLiteral("boolean");
        case FieldType::Date:
            return QStringLiteral("date");
        case FieldType::Time:
            return QStringLiteral("time");
        case FieldType::DateTime:
            return QStringLiteral("date and time");
        default:
            return QStringLiteral("text");
    }
}

static QDate parseDate(const QString &s) {
    const QString t = s.trimmed();
    // The ISO form is tried first, then forms with the day before the month: "03/04/2024" is 3
    // April. The single-letter pattern lets "3/4/2024" through as well. An invalid QDate means
    // that no pattern matched.
    for (const char *f : {"yyyy-MM-dd", "dd/MM/yyyy", "d/M/yyyy", "dd-MM-yyyy", "dd.MM.yyyy"}) {
        QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    return {};
}

static QTime parseTime(const QString &s) {
    const QString t = s.trimmed();
    for (const char *f : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm", "H:mm:ss", "H:mm"}) {
        QTime v = QTime::fromString(t, QString::fromLatin1(f));
        if (v.isValid())
            return v;
    }
    return {};
}

// ISO text is tried first. Otherwise the text is cut at the first space and both halves must
// parse: "5/1/2024 14:30" becomes 5 January 2024, 14:30. Without a space it is read as a date
// alone, at midnight.
static QDateTime parseDateTime(const QString &s) {
    const QString t = s.trimmed();
    QDateTime v = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (v.isValid())
        return v;
    const int sp = t.indexOf(QLatin1Char(' '));
    if (sp < 0) {
        QDate d = parseDate(t);
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
    }
    QDate d = parseDate(t.left(sp));
    QTime tm = parseTime(t.mid(sp + 1));
    return (d.isValid() && tm.isValid()) ? QDateTime(d, tm) : QDateTime();
}

bool IsNumericType(FieldType type) {
    switch (type) {
        case FieldType::Smallint:
        case FieldType::Integer:
        case FieldType::LargeInt:
        case FieldType::Float:
        case FieldType::Numeric:
        case FieldType::Currency:
            return true;
        default:
            return false;
    }
}

bool IsIntegerType(FieldType type) {
    return type == FieldType::Smallint || type == FieldType::Integer || type == FieldType::LargeInt;
}

bool IsNumericValue(const QVariant &value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            return true;
        default:
            return false;
    }
}

// A value a numeric or Boolean field takes as a number: a Boolean converts to 1 or 0.
static bool isNumericVariant(const QVariant &v) {
    return IsNumericValue(v) || v.typeId() == QMetaType::Bool;
}

// Brings any incoming value to the one form the field's type is stored in: qint64 for the integer
// types, double for Float and Numeric, Currency, bool, QDate, QTime, QDateTime, QString or
// QByteArray. Null comes back as an invalid QVariant, which is what IsNull tests for. What cannot
// be converted throws, with the value, the type and the field named in the message.
QVariant Field::Convert(const QVariant &v) const {
    if (!v.isValid() || v.isNull())
        return {};
    // Only builds the error; each caller throws it.
    auto bad = [&]() -> DataSetError {
        return DataSetError(QStringLiteral("'%1' is not a valid %2 value for field '%3'")
                                .arg(v.toString(), typeName(def_.type), def_.name));
    };
    const int tid = v.typeId();
    // The metatype id of Currency is registered at run time, so it is not a constant and cannot be
    // a case label.
    const bool isCur = tid == qMetaTypeId<Currency>();
    switch (def_.type) {
        case FieldType::Unknown:  // a declared field that takes its type from the column when opened
            return v;
        case FieldType::String:
        case FieldType::FixedChar:
        case FieldType::Memo: {
            QString s =
                isCur ? v.value<Currency>().toString()
                      : (tid == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString());
            // Text that is too long is cut without an error: with size 5, "ABCDEFG" is stored as
            // "ABCDE". A size of 0 means no limit, and a memo is not cut whatever its size.
            if (def_.size > 0 && def_.type != FieldType::Memo && s.size() > def_.size)
                s.truncate(def_.size);
            return s;
        }
        case FieldType::Smallint:
        case FieldType::Integer:
        case FieldType::LargeInt: {
            qint64 n = 0;
            if (tid == QMetaType::LongLong) {
                n = v.toLongLong();
            } else if (isCur) {
                const Currency c = v.value<Currency>();
                // In the default rounding mode nearbyint takes a half to the even neighbour: 2.5
                // becomes 2 and 3.5 becomes 4.
                n = std::int64_t(std::nearbyint(c.toDouble()));
            } else if (tid == QMetaType::Double || tid == QMetaType::Float) {
                const double x = v.toDouble();
                // Casting a double outside the 64-bit range is undefined in C++, so infinities,
                // NaN and anything beyond 9.2e18, just under the limit of about 9.22e18, are
                // refused before the cast.
                if (!std::isfinite(x) || std::fabs(x) > 9.2e18)
                    throw bad();
                n = std::int64_t(std::nearbyint(x));
            } else if (isNumericVariant(v)) {
                n = v.toLongLong();
            } else {
                bool ok = false;
                // Text has to be a whole number: " 12 " gives 12, but "12.5" is refused and not
                // rounded, unlike the double 12.5.
                n = v.toString().trimmed().toLongLong(&ok);
                if (!ok)
                    throw bad();
            }
            // The value is held in 64 bits up to this point, so 40000 for a Smallint is caught
            // here and does not wrap. LargeInt uses the full width and needs no check.
            if ((def_.type == FieldType::Smallint && (n < -32768 || n > 32767)) ||
                (def_.type == FieldType::Integer && (n < INT32_MIN || n > INT32_MAX)))
                throw DataSetError(
                    QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                        .arg(n)
                        .arg(def_.name)
                        .arg(def_.type == FieldType::Smallint ? -32768 : INT32_MIN)
                        .arg(def_.type == FieldType::Smallint ? 32767 : INT32_MAX));
            return n;
        }
        case FieldType::Float:
        case FieldType::Numeric: {
            if (tid == QMetaType::Double)
                return v;
            if (isCur)
                return v.value<Currency>().toDouble();
            if (isNumericVariant(v))
                return v.toDouble();
            bool ok = false;
            const double x = v.toString().trimmed().toDouble(&ok);
            if (!ok)
                throw bad();
            return x;
        }
        case FieldType::Currency: {
            if (isCur)
                return v;
            // Whole numbers are scaled in integer arithmetic, which avoids the detour through
            // double and its loss of digits on large amounts.
            if (tid == QMetaType::LongLong || tid == QMetaType::Int)
                return QVariant::fromValue(Currency::fromScaled(v.toLongLong() * Currency::Scale));
            if (isNumericVariant(v))
                return QVariant::fromValue(Currency::fromDouble(v.toDouble()));
            Currency c;
            if (!Currency::tryParse(v.toString(), c))
                throw bad();
            return QVariant::fromValue(c);
        }
        case FieldType::Boolean: {
            if (tid == QMetaType::Bool)
                return v;
            // Any number other than zero counts as true, so 2 and -1 do too. Text has to be one of
            // the listed words in any letter case; everything else is refused.
            if (isNumericVariant(v))
                return v.toDouble() != 0;
            const QString s = v.toString().trimmed().toLower();
            if (s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("y") ||
                s == QLatin1String("yes"))
                return true;
            if (s == QLatin1String("false") || s == QLatin1String("0") || s == QLatin1String("n") ||
                s == QLatin1String("no"))
                return false;
            throw bad();
        }
        case FieldType::Date: {
            if (tid == QMetaType::QDate)
                return v;
            // A date field drops the time of day, and a time field below drops the date.
            if (tid == QMetaType::QDateTime)
                return v.toDateTime().date();
            QDate d = parseDate(v.toString());
            if (!d.isValid())
                throw bad();
            return d;
        }
        case FieldType::Time: {
            if (tid == QMetaType::QTime)
                return v;
            if (tid == QMetaType::QDateTime)
                return v.toDateTime().time();
            QTime t = parseTime(v.toString());
            if (!t.isValid())
                throw bad();
            return t;
        }
        case FieldType::DateTime: {
            if (tid == QMetaType::QDateTime)
                return v;
            // A plain date becomes midnight of that day, the same as date-only text in
            // parseDateTime.
            if (tid == QMetaType::QDate)
                return QDateTime(v.toDate(), QTime(0, 0));
            QDateTime t = parseDateTime(v.toString());
            if (!t.isValid())
                throw bad();
            return t;
        }
        case FieldType::Blob:
            if (tid == QMetaType::QByteArray)
                return v;
            return v.toString().toUtf8();
        case FieldType::Nested:
            throw DataSetError(QStringLiteral("Field '%1' cannot be modified").arg(def_.name));
    }
    return v;
}

// Gives the plain text without display formats or handlers. Dates and times use patterns that the
// parse functions above accept, so the text can be set again, though milliseconds are lost. Null
// gives an empty string.
QString Field::TextOf(const QVariant &v) const {
    if (!v.isValid())
        return {};
    switch (def_.type) {
        case FieldType::Float:
        case FieldType::Numeric:
            // Fifteen significant digits hide the noise of binary fractions: the sum of 0.1 and
            // 0.2 shows as 0.3.
            return QString::number(v.toDouble(), 'g', 15);
        case FieldType::Currency:
            return v.value<Currency>().toString();
        case FieldType::Boolean:
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case FieldType::Date:
            return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        case FieldType::Time:
            return v.toTime().toString(QStringLiteral("HH:mm:ss"));
        case FieldType::DateTime:
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        case FieldType::Blob:
            return QString::fromUtf8(v.toByteArray());
        default:
            // A field of Unknown type stores values unconverted, so a Currency can turn up here
            // and needs its own conversion to text.
            if (v.typeId() == qMetaTypeId<Currency>())
                return v.value<Currency>().toString();
            return v.toString();
    }
}

// Null and blank text read as 0. Fractions round as in Convert, halves to even, but only for
// numeric values: the text "12.5" throws, because it is not an integer.
int Field::AsInteger() const {
    const QVariant v = Value();
    if (!v.isValid())
        return 0;
    if (v.typeId() == qMetaTypeId<Currency>())
        return int(std::nearbyint(v.value<Currency>().toDouble()));
    if (v.typeId() == QMetaType::Double)
        return int(std::nearbyint(v.toDouble()));
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const int n = v.toString().trimmed().toInt(&ok);
        if (!ok && !v.toString().trimmed().isEmpty())
            throw DataSetError(QStringLiteral("'%1' is not a valid integer value for field '%2'")
                                   .arg(v.toString(), def_.name));
        return n;
    }
    return v.toInt();
}

// Null reads as 0 here too. Text goes through QVariant's own conversion, which yields 0 and no
// error when it is not a number.
qint64 Field::AsLargeInt() const {
    const QVariant v = Value();
    if (!v.isValid())
        return 0;
    if (v.typeId() == QMetaType::Double)
        return qint64(std::nearbyint(v.toDouble()));
    if (v.typeId() == qMetaTypeId<Currency>())
        return qint64(std::nearbyint(v.value<Currency>().toDouble()));
    return v.toLongLong();
}

double Field::AsFloat() const {
    const QVariant v = Value();
    if (!v.isValid())
        return 0;
    if (v.typeId() == qMetaTypeId<Currency>())
        return v.value<Currency>().toDouble();
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double x = v.toString().trimmed().toDouble(&ok);
        // Blank text counts as 0, while other text that does not parse is an error, so a text
        // column with stray words does not silently add zeros to a sum.
        if (!ok && !v.toString().trimmed().isEmpty())
            throw DataSetError(QStringLiteral("'%1' is not a valid floating point value for field '%2'")
                                   .arg(v.toString(), def_.name));
        return x;
    }
    return v.toDouble();
}

Currency Field::AsCurrency() const {
    const QVariant v = Value();
    if (!v.isValid())
        return {};
    if (v.typeId() == qMetaTypeId<Currency>())
        return v.value<Currency>();
    // Stored integers are qint64, so this exact path serves the integer fields; other numbers go
    // through double at the end.
    if (v.typeId() == QMetaType::LongLong)
        return Currency::fromScaled(v.toLongLong() * Currency::Scale);
    if (v.typeId() == QMetaType::QString) {
        Currency c;
        if (!Currency::tryParse(v.toString(), c))
            throw DataSetError(QStringLiteral("'%1' is not a valid currency value for field '%2'")
                                   .arg(v.toString(), def_.name));
        return c;
    }
    return Currency::fromDouble(v.toDouble());
}

bool Field::AsBoolean() const {
    const QVariant v = Value();
    if (!v.isValid())
        return false;
    // Applies to values held as text. Words that are not in the list read as false and do not
    // throw.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("true") || s == QLatin1String("y") || s == QLatin1String("1");
    }
    return v.toBool();
}

QDateTime Field::AsDateTime() const {
    const QVariant v = Value();
    if (!v.isValid())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    // A time alone needs some date to form a valid QDateTime and gets this fixed one, which AsDate
    // then returns for a time field.
    if (v.typeId() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    // Text that cannot be parsed gives an invalid QDateTime and no exception, so callers have to
    // check isValid.
    if (v.typeId() == QMetaType::QString)
        return parseDateTime(v.toString());
    return v.toDateTime();
}

QDate Field::AsDate() const {
    return AsDateTime().date();
}

QByteArray Field::AsBytes() const {
    const QVariant v = Value();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return AsString().toUtf8();
}

// In a field that is not text, blank input means null: an emptied number or date box clears the
// field, where Convert would reject the blank. Text fields pass the string on as it is, spaces
// included.
void Field::SetAsString(const QString &v) {
    switch (def_.type) {
        case FieldType::String:
        case FieldType::FixedChar:
        case FieldType::Memo:
        case FieldType::Unknown:
            SetValue(v);
            return;
        default:
            if (v.trimmed().isEmpty())
                SetValue(QVariant());
            else
                SetValue(v);
    }
}

// The format applies to numbers and dates only. The date branch and the final fallback read the
// field again and do not use v, so v has to be the field's current value, which is what both
// callers pass.
static QString plainText(const Field &f, const QVariant &v, const QString &format) {
    if (!v.isValid())
        return {};
    switch (f.DataType()) {
        case FieldType::Float:
        case FieldType::Numeric:
        case FieldType::Currency:
        case FieldType::Smallint:
        case FieldType::Integer:
        case FieldType::LargeInt:
            if (!format.isEmpty())
                return FormatFloat(format, v.typeId() == qMetaTypeId<Currency>()
                                               ? v.value<Currency>().toDouble()
                                               : v.toDouble());
            break;
        case FieldType::Date:
        case FieldType::DateTime:
        case FieldType::Time:
            if (!format.isEmpty())
                return FormatDateTime(format, f.AsDateTime());
            break;
        default:
            break;
    }
    return f.AsString();
}

QString Field::DisplayText() const {
    // The handler replaces the formatting completely; if it leaves text alone, the result is
    // empty. The last argument tells it whether the text is for display (true) or for editing
    // (false). The cast is needed because the handler takes a non-const field.
    if (OnGetText) {
        QString text;
        OnGetText(const_cast<Field &>(*this), text, true);
        return text;
    }
    return plainText(*this, Value(), displayFormat_);
}

QString Field::Text() const {
    if (OnGetText) {
        QString text;
        OnGetText(const_cast<Field &>(*this), text, false);
        return text;
    }
    return plainText(*this, Value(), editFormat_);
}

void Field::SetText(const QString &text) {
    // With a handler set, storing the value is entirely its job: nothing is converted or written
    // here.
    if (OnSetText) {
        OnSetText(*this, text);
        return;
    }
    if (def_.type == FieldType::Float || def_.type == FieldType::Numeric ||
        def_.type == FieldType::Currency) {
        QString t = text;
        // Thousands separators are removed, so "1,234.50" as displayed can be typed back in. The
        // comma is therefore not accepted as a decimal sign: "1,5" becomes 15.
        t.remove(QLatin1Char(','));
        if (typedDecimals_ >= 0) {
            bool number = false;
            const double typed = t.trimmed().toDouble(&number);
            // Text that is no finite number falls through to SetAsString, which turns blanks into
            // null and leaves the refusal of the rest to Convert.
            if (number && std::isfinite(typed)) {
                SetTypedFloat(typed);
                return;
            }
        }
        SetAsString(t);
        return;
    }
    SetAsString(text);
}

void Field::SetTypedFloat(double typed) {
    // With typedDecimals_ at 2, a typed 12.3456 is stored as 12.35. A negative setting turns
    // rounding off, and so does a size above 1e11, where a double has few digits left for
    // decimals; such values are stored as typed. At most 12 decimals are used.
    const bool rounded = typedDecimals_ >= 0 && std::isfinite(typed) && std::fabs(typed) <= 1e11;
    SetAsFloat(rounded ? RoundHalfAway(typed, std::min(typedDecimals_, 12)) : typed);
}

// ---- formats

namespace {

// Splits at semicolons outside quotes. The quote marks stay in the pieces because formatSection
// still needs them to tell literals from placeholders. There is always at least one piece,
// possibly empty, so the caller may take the first without a check.
QList<QString> splitSections(const QString &format) {
    QList<QString> out;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            cur += c;
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            cur += c;
        } else if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

// Scans the section once to count placeholders and collect literals, then builds the number from
// the absolute value. For "#,##0.00" and 1234.5 it finds one integer zero, two decimal zeros and a
// thousands mark, and gives "1,234.50".
QString formatSection(const QString &section, double value, bool withSign) {
    QString prefix, suffix;
    int intZeros = 0, intDigits = 0, decZeros = 0, decHashes = 0;
    bool thousands = false, seenPoint = false, seenDigit = false;
    QChar quote;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        // Literals go before the number until the first placeholder or point is seen, and after it
        // from then on, even when they stand between digits.
        QString &lit = seenDigit ? suffix : prefix;
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                lit += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (!suffix.isEmpty() && seenDigit) {  // literal between digits: keep it at the end
            }
            seenDigit = true;
            if (seenPoint)
                (c == QLatin1Char('0') ? decZeros : decHashes)++;
            else {
                ++intDigits;
                if (c == QLatin1Char('0'))
                    ++intZeros;
            }
        } else if (c == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
            // A leading point counts as a digit position, so ".00" is a number format and not a
            // literal.
            seenDigit = true;
        } else if (c == QLatin1Char(',') && !seenPoint) {
            // A comma anywhere before the point turns on grouping, whatever its position. After
            // the point it is an ordinary literal, and so is a second point.
            thousands = true;
        } else {
            lit += c;
        }
    }
    // A section without placeholders prints just its text, which lets the format "0.00;;'nil'"
    // show zero as "nil".
    if (!seenDigit)
        return prefix;
    const int maxDec = decZeros + decHashes;
    const double a = std::fabs(value);
    // Rounded to the most decimals the format allows. Trailing zeros are then cut back to the
    // number of "0" placeholders: with "0.0#", 1.5 is first "1.50" and ends as "1.5", while 2 ends
    // as "2.0".
    QString num = QString::number(RoundHalfAway(a, maxDec), 'f', maxDec);
    QString ip = num, fp;
    const int dot = num.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        ip = num.left(dot);
        fp = num.mid(dot + 1);
    }
    while (fp.size() > decZeros && fp.endsWith(QLatin1Char('0'))) fp.chop(1);
    // Without a "0" before the point the lone zero is dropped, so 0.5 in "#.00" reads ".50". With
    // more zeros than digits the number is padded: 7 in "000" reads "007".
    if (ip == QLatin1String("0") && intZeros == 0)
        ip.clear();
    while (ip.size() < intZeros) ip.prepend(QLatin1Char('0'));
    if (thousands && ip.size() > 3) {
        QString g;
        int n = 0;
        for (int i = ip.size() - 1; i >= 0; --i) {
            g.prepend(ip[i]);
            // Counts digits from the right. The test on i prevents a comma in front of the first
            // digit, so 123456 gives "123,456".
            if (++n % 3 == 0 && i > 0)
                g.prepend(QLatin1Char(','));
        }
        ip = g;
    }
    QString body = fp.isEmpty() ? ip : ip + QLatin1Char('.') + fp;
    // Looks at the digits after rounding, so that -0.004 in "0.00" prints "0.00" and not "-0.00".
    bool isZero = true;
    for (QChar c : body)
        if (c.isDigit() && c != QLatin1Char('0'))
            isZero = false;
    // The minus stands directly before the number, after any literal prefix. withSign is false for
    // a section of its own for negatives, which shows the sign by its literals: -5 in "(0.00)"
    // gives "(5.00)".
    if (withSign && value < 0 && !isZero)
        body.prepend(QLatin1Char('-'));
    (void)intDigits;
    return prefix + body + suffix;
}

}  // namespace

// The sections serve positive, negative and zero values in that order; a missing or empty one
// falls back to the first, which adds its own minus. The choice is made on the unrounded value, so
// -0.004 with "0.00;(0.00)" gives "(0.00)".
QString FormatFloat(const QString &format, double value) {
    if (format.isEmpty())
        return QString::number(value, 'g', 15);
    const QList<QString> sections = splitSections(format);
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return formatSection(sections[1], value, false);
    if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty())
        return formatSection(sections[2], value, false);
    return formatSection(sections[0], value, true);
}

// Walks the format, replacing runs of letter codes in any case and copying other characters. For 5
// March 2024 14:07, "dd/mm/yyyy hh:mm am/pm" gives "05/03/2024 02:07 pm". Month and day names are
// English whatever the locale, and an invalid date and time gives an empty string.
QString FormatDateTime(const QString &format, const QDateTime &value) {
    static const char *months[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
    static const char *days[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                 "Friday", "Saturday", "Sunday"};
    if (!value.isValid())
        return {};
    const QDate d = value.date();
    const QTime t = value.time();
    const QString f = format.isEmpty() ? QStringLiteral("dd/mm/yyyy hh:nn:ss") : format;
    // Searched for in advance because the hour normally comes before the marker and has to know
    // already whether to use the 12-hour clock.
    const bool ampm = f.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
                      f.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
    QString out;
    // Decides what "m" means: minutes after an hour code, the month otherwise. Separators do not
    // reset it, so the colon in "hh:mm" does no harm.
    bool lastWasHour = false;
    auto two = [](int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); };
    int i = 0;
    auto run = [&](QChar c) {
        int n = 0;
        while (i + n < f.size() && f[i + n].toLower() == c) ++n;
        return n;
    };
    while (i < f.size()) {
        const QChar c = f[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted text is copied without its quotes; if the closing one is missing, the rest of
            // the format is literal.
            int j = f.indexOf(c, i + 1);
            if (j < 0)
                j = f.size();
            out += f.mid(i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        // Both markers are tested before the single letters, since their "m" would otherwise be
        // taken for a month or minute code. The longer form gives small letters, the shorter one
        // capitals.
        if (f.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        if (f.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 4;
            continue;
        }
        int n = 0;
        if (lc == QLatin1Char('y')) {
            n = run(lc);
            // One or two letters give the last two digits, so 2024 is "24"; three or more give the
            // full year.
            out += n <= 2 ? two(d.year() % 100) : QString::number(d.year());
            lastWasHour = false;
        } else if (lc == QLatin1Char('m')) {
            n = run(lc);
            // Only "m" and "mm" can be minutes; three or more letters are a month name even after
            // an hour.
            if (lastWasHour && n <= 2) {
                out += n == 1 ? QString::number(t.minute()) : two(t.minute());
            } else if (n == 1) {
                out += QString::number(d.month());
            } else if (n == 2) {
                out += two(d.month());
            } else if (n == 3) {
                out += QString::fromLatin1(months[d.month() - 1]).left(3);
            } else {
                out += QString::fromLatin1(months[d.month() - 1]);
            }
            lastWasHour = false;
        } else if (lc == QLatin1Char('d')) {
            n = run(lc);
            // Three letters give the short name and four or more the full one. Qt counts weekdays
            // from 1 for Monday, hence the index less one.
            if (n == 1)
                out += QString::number(d.day());
            else if (n == 2)
                out += two(d.day());
            else if (n == 3)
                out += QString::fromLatin1(days[d.dayOfWeek() - 1]).left(3);
            else
                out += QString::fromLatin1(days[d.dayOfWeek() - 1]);
            lastWasHour = false;
        } else if (lc == QLatin1Char('h')) {
            n = run(lc);
            int h = t.hour();
            if (ampm) {
                // On the 12-hour clock 0 and 12 both show as 12, and 13 shows as 1.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += n == 1 ? QString::number(h) : two(h);
            lastWasHour = true;
        } else if (lc == QLatin1Char('n')) {
            n = run(lc);
            out += n == 1 ? QString::number(t.minute()) : two(t.minute());
            lastWasHour = false;
        } else if (lc == QLatin1Char('s')) {
            n = run(lc);
            out += n == 1 ? QString::number(t.second()) : two(t.second());
            lastWasHour = false;
        } else if (lc == QLatin1Char('z')) {
            n = run(lc);
            out += n >= 3 ? QString::number(t.msec()).rightJustified(3, QLatin1Char('0'))
                          : QString::number(t.msec());
        } else {
            out += c;
            n = 1;
        }
        i += n;
    }
    return out;
}

namespace {
DbErrorWording &dbErrorWording() {
    // Being local to the function, the wording is created on first use, so it exists even when
    // another file's static initialiser installs it.
    static DbErrorWording wording;
    return wording;
}
}  // namespace

void SetDbErrorWording(DbErrorWording wording) {
    dbErrorWording() = std::move(wording);
}

QString WordedDbError(const DbError &error) {
    // An empty std::function would throw when called, so it is tested first; installing an empty
    // one thus turns the wording off.
    return dbErrorWording() ? dbErrorWording()(error) : QString();
}

QString dbErrorText(const DbError &error, const QString &lead) {
    const QString worded = WordedDbError(error);
    // The lead goes only with the engine's text, because the installed words are meant to stand
    // alone.
    return worded.isEmpty() ? lead + error.message() : worded;
}

// Dataset errors, aborts included, are tested first and return their stored QString. A database
// error without installed words falls through to what(), which is read as UTF-8.
QString exceptionText(const std::exception &error) {
    if (auto *d = dynamic_cast<const DataSetError *>(&error))
        return d->message();
    if (auto *db = dynamic_cast<const DbError *>(&error)) {
        const QString worded = WordedDbError(*db);
        if (!worded.isEmpty())
            return worded;
    }
    return QString::fromUtf8(error.what());
}
