#pragma once
// Fields of a client dataset: one column's type, attributes, events and the value of the active record.
// A Field belongs to its DataSet (created by it, freed with it); references stay valid while the field
// exists. Values are read and written through the dataset's active record; writing requires the dataset
// in edit or insert (or a calculated field inside OnCalcFields). Single-threaded, like the dataset.
// Naming follows the dataset vocabulary the data modules are written in: AsString, OnValidate, ...

#include "Currency.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <functional>
#include <stdexcept>

class DataSet;

// A misuse or refusal of the dataset layer (bad state, unknown field, key violation, conversion ...).
class DataSetError : public std::runtime_error {
public:
    explicit DataSetError(const QString &message);
    QString message() const { return message_; }

private:
    QString message_;
};

// Raised when OnPostError answers DataAction::Abort: the operation stops without a message.
class DataSetAbort : public DataSetError {
public:
    DataSetAbort();
};

// Value kinds. Integers are held as qint64, Float and Numeric as double, Currency as Currency,
// texts as QString, Blob as QByteArray. Nested: a row set inside each row (see Field::NestedDataSet).
enum class FieldType {
    Unknown,
    String,     // VARCHAR
    FixedChar,  // CHAR
    Smallint,
    Integer,
    LargeInt,
    Float,     // FLOAT, DOUBLE PRECISION
    Numeric,   // NUMERIC/DECIMAL with Precision/Scale, value double
    Currency,  // 4-decimal fixed point
    Boolean,
    Date,
    Time,
    DateTime,
    Memo,  // text BLOB
    Blob,  // binary BLOB
    Nested,
};

// The numeric field types: Smallint, Integer, LargeInt, Float, Numeric and Currency. A Boolean is not one.
bool IsNumericType(FieldType type);
// Smallint, Integer and LargeInt.
bool IsIntegerType(FieldType type);
// A value that holds a number of an integer or floating type (not a Boolean, not a text).
bool IsNumericValue(const QVariant &value);

enum class FieldKind {
    Data,          // a column of the row set (fetched, stored, written back)
    Calculated,    // computed by OnCalcFields for the active record; never stored or written back
    InternalCalc,  // stored in the row set and editable, never written back
    Lookup,        // value of LookupResultField in LookupDataSet where LookupKeyFields = KeyFields
    Aggregate,     // SUM/COUNT/MIN/MAX over the visible rows, read only
};

// How the provider uses a field when writing back.
enum ProviderFlag : unsigned {
    pfInUpdate = 1,  // written by INSERT and UPDATE
    pfInWhere = 2,   // compared with its old value when rows are identified by all old values
    pfInKey = 4,     // part of the key when rows are identified by key
    pfHidden = 8,
};
using ProviderFlags = unsigned;

// The definition of a column, as given at run time or read from a dataset file or query metadata.
struct FieldDef {
    QString name;
    FieldType type = FieldType::String;  // Unknown in a declared field: take the column's type
    int size = 0;                        // characters for texts
    int precision = 0;                   // Numeric
    int scale = 0;                       // Numeric: digits after the point (positive)
    bool required = false;
    bool readOnly = false;
    ProviderFlags providerFlags = pfInUpdate | pfInWhere;
    QString origin{};            // TABLE.COLUMN for columns of a query, empty otherwise
    QList<FieldDef> children{};  // Nested: the definition of the inner rows
};

class Field {
public:
    ~Field();
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;

    DataSet &Owner() const { return *dataSet_; }
    int Index() const { return index_; }
    const QString &FieldName() const { return def_.name; }
    FieldType DataType() const { return def_.type; }
    FieldKind Kind() const { return kind_; }
    bool IsCalculated() const { return kind_ == FieldKind::Calculated || kind_ == FieldKind::Lookup; }
    int Size() const { return def_.size; }
    int Precision() const { return def_.precision; }
    int Scale() const { return def_.scale; }
    const FieldDef &Def() const { return def_; }

    // Attributes
    bool Required() const { return def_.required; }
    void SetRequired(bool on) { def_.required = on; }
    bool ReadOnly() const { return def_.readOnly; }
    void SetReadOnly(bool on) { def_.readOnly = on; }
    bool Visible() const { return visible_; }
    void SetVisible(bool on);
    QString DisplayLabel() const { return displayLabel_.isEmpty() ? def_.name : displayLabel_; }
    void SetDisplayLabel(const QString &label);
    int DisplayWidth() const;
    void SetDisplayWidth(int chars) { displayWidth_ = chars; }
    const QString &DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const QString &format);  // numbers "#,##0.00", dates "dd/mm/yyyy"
    const QString &EditFormat() const { return editFormat_; }
    void SetEditFormat(const QString &format) { editFormat_ = format; }
    // The places a typed figure is taken in (SetText rounds it half away from zero); -1 keeps it as typed.
    int TypedDecimals() const { return typedDecimals_; }
    void SetTypedDecimals(int decimals) { typedDecimals_ = decimals; }
    // Writes a figure typed outside the field's editor (a scanned "3*code") as SetText takes a typed one.
    void SetTypedFloat(double typed);
    ProviderFlags GetProviderFlags() const { return def_.providerFlags; }
    void SetProviderFlags(ProviderFlags flags) { def_.providerFlags = flags; }
    const QString &Origin() const { return def_.origin; }

    // Lookup fields
    DataSet *LookupDataSet() const { return lookupDataSet_; }
    void SetLookup(DataSet *lookupDataSet, const QString &keyFields, const QString &lookupKeyFields,
                   const QString &resultField);
    const QString &KeyFields() const { return keyFields_; }
    const QString &LookupKeyFields() const { return lookupKeyFields_; }
    const QString &LookupResultField() const { return lookupResultField_; }

    // Aggregate fields: "SUM(AMOUNT)", "COUNT(*)", "COUNT(X)", "MIN(X)", "MAX(X)".
    const QString &Expression() const { return expression_; }
    void SetExpression(const QString &expression);

    // The value of the active record. Null is an invalid QVariant.
    QVariant Value() const;
    void SetValue(const QVariant &value);  // runs OnValidate, then OnChange
    bool IsNull() const;
    void Clear() { SetValue(QVariant()); }
    // The value when the record was read (before any change of the change log), and the value before
    // the current edit began (equal to Value() when browsing).
    QVariant OldValue() const;
    QVariant CurValue() const;
    // While OnValidate runs: the value the write replaces; invalid at any other time.
    const QVariant &PriorValue() const { return prior_; }

    QString AsString() const { return TextOf(Value()); }
    // The text AsString gives for a value of this field (a row's value read without moving to it).
    QString TextOf(const QVariant &v) const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    Currency AsCurrency() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    QDate AsDate() const;
    QByteArray AsBytes() const;
    void SetAsString(const QString &v);  // converted to the field's type; "" is null for non-texts
    void SetAsInteger(int v) { SetValue(qint64(v)); }
    void SetAsLargeInt(qint64 v) { SetValue(v); }
    void SetAsFloat(double v) { SetValue(v); }
    void SetAsCurrency(Currency v) { SetValue(QVariant::fromValue(v)); }
    void SetAsBoolean(bool v) { SetValue(v); }
    void SetAsDateTime(const QDateTime &v) { SetValue(v); }
    void SetAsDate(const QDate &v) { SetValue(v); }

    // Text shown by bound controls (DisplayFormat, OnGetText) and text for editing (EditFormat);
    // SetText parses typed text (OnSetText when attached), a figure rounded to TypedDecimals.
    QString DisplayText() const;
    QString Text() const;
    void SetText(const QString &text);

    // Nested fields: the dataset over the inner rows of the active record (owned by this field).
    DataSet *NestedDataSet() const { return nested_; }

    // Events. A handler raises (any exception) to refuse; OnValidate sees the new value in Value().
    std::function<void(Field &)> OnValidate;
    std::function<void(Field &)> OnChange;
    std::function<void(Field &, QString &text, bool displayText)> OnGetText;
    std::function<void(Field &, const QString &text)> OnSetText;

    // Converts a value to this field's canonical representation; raises DataSetError when it cannot.
    QVariant Convert(const QVariant &value) const;

private:
    friend class DataSet;
    Field(DataSet &owner, FieldDef def, FieldKind kind);

    DataSet *dataSet_;
    int index_ = -1;  // slot in the record, or -1 for aggregates
    FieldDef def_;
    FieldKind kind_;
    bool visible_ = true;
    QString displayLabel_;
    int displayWidth_ = 0;
    QString displayFormat_;
    QString editFormat_;
    int typedDecimals_ = -1;
    DataSet *lookupDataSet_ = nullptr;
    QString keyFields_, lookupKeyFields_, lookupResultField_;
    QString expression_;
    DataSet *nested_ = nullptr;
    unsigned writeCount_ = 0;
    QVariant prior_;
};

// Formats a number with a display format: '0' digit, '#' optional digit, ',' thousands, '.' point,
// quoted or other literal text, sections "positive;negative;zero". An empty format gives plain text.
QString FormatFloat(const QString &format, double value);
// Formats a date/time with d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss am/pm, quoted literals.
QString FormatDateTime(const QString &format, const QDateTime &value);

// Splits "A;B;C" into names (blanks trimmed, empty parts dropped).
QStringList SplitFieldNames(const QString &names);
