/*
 * Checks the search values a user typed against the report's pipelines and turns them into row
 * filters. reportSearchError goes through the criteria and returns the first message; the
 * ReportSearchFilters constructor runs it before it touches a pipeline, then groups the active
 * criteria by pipeline and installs one filter for each group. While a filter is set, a row is
 * tested with Criterion::keeps, which picks the comparison by the field's kind and parses the
 * typed text again. The destructor clears the filters, so the object has to live as long as the
 * filtered rows are being read.
 */
#include "platform/report/ReportSearch.h"

#include <QLocale>

#include <map>
#include <optional>

namespace {

enum class ValueKind { Text, Number, Date, Boolean };

ValueKind kindOf(ReportDataType type) {
    switch (type) {
        case ReportDataType::Integer:
        case ReportDataType::Single:
        case ReportDataType::Double:
        case ReportDataType::Extended:
        case ReportDataType::Currency:
        case ReportDataType::LargeInt:
            return ValueKind::Number;
        case ReportDataType::Date:
        case ReportDataType::Time:
        case ReportDataType::DateTime:
            return ValueKind::Date;
        case ReportDataType::Boolean:
            return ValueKind::Boolean;
        default:
            return ValueKind::Text;
    }
}

// The user's locale goes first, the C locale is the fallback. Under a German locale "1.234" is
// therefore 1234, not a fraction.
std::optional<double> parseNumber(const QString &text) {
    bool ok = false;
    double v = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// A typed date, with or without a time; dateOnly tells which.
struct TypedDate {
    QDateTime value;
    bool dateOnly = true;
};

// The locale's short form is tried before ISO. A plain date is stored as the start of its day with
// dateOnly set, and compareTo then ignores that time.
std::optional<TypedDate> parseDate(const QString &text) {
    const QString t = text.trimmed();
    const QLocale locale;
    for (const QDate d : {locale.toDate(t, QLocale::ShortFormat), QDate::fromString(t, Qt::ISODate)})
        if (d.isValid())
            return TypedDate{d.startOfDay(), true};
    for (const QDateTime &dt :
         {locale.toDateTime(t, QLocale::ShortFormat), QDateTime::fromString(t, Qt::ISODate)})
        if (dt.isValid())
            return TypedDate{dt, false};
    return std::nullopt;
}

std::optional<bool> parseBoolean(const QString &text) {
    const QString t = text.trimmed().toLower();
    for (const char *yes : {"y", "yes", "t", "true", "1"})
        if (t == QLatin1String(yes))
            return true;
    for (const char *no : {"n", "no", "f", "false", "0"})
        if (t == QLatin1String(no))
            return false;
    return std::nullopt;
}

QString notA(const ReportSearchField &f, const QString &value, const char *what) {
    // One arg call with all three strings fills the places in a single pass, so a "%3" inside the
    // typed text stays as it is. Result: Amount: "abc" is not a number.
    return QStringLiteral("%1: \"%2\" is not %3.")
        .arg(searchFieldCaption(f), value.trimmed(), QLatin1String(what));
}

// The typed values of one criterion that cannot be read as the field's kind; empty when both can.
QString valueError(const ReportSearchField &f, ValueKind kind) {
    for (const QString &v : {f.value, f.value2}) {
        // An empty value is no error here, because Between may be open at one end.
        if (v.trimmed().isEmpty())
            continue;
        if (kind == ValueKind::Number && !parseNumber(v))
            return notA(f, v, "a number");
        if (kind == ValueKind::Date && !parseDate(v))
            return notA(f, v, "a date");
        if (kind == ValueKind::Boolean && !parseBoolean(v))
            return notA(f, v, "yes or no");
    }
    return {};
}

ReportPipeline *pipelineOf(Report &report, const ReportSearchField &f) {
    // A criterion without a pipeline of its own uses the report's. The result can be null;
    // reportSearchError turns that into a message before the filters use the pointer.
    return report.pipeline(f.pipeline.isEmpty() ? report.pipelineName : f.pipeline);
}

template <typename T>
int order(const T &a, const T &b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool holds(int order, SearchOperator op) {
    switch (op) {
        case SearchOperator::Equal:
            return order == 0;
        case SearchOperator::NotEqual:
            return order != 0;
        case SearchOperator::Less:
            return order < 0;
        case SearchOperator::LessOrEqual:
            return order <= 0;
        case SearchOperator::Greater:
            return order > 0;
        case SearchOperator::GreaterOrEqual:
            return order >= 0;
        // BeginsWith, Contains and Between do not get this far: keeps answers them itself.
        default:
            return false;
    }
}

// The order of a row's value against one typed bound, by the kind of the field.
int compareTo(const QVariant &row, ValueKind kind, const QString &typed, const ReportSearchField &f) {
    // Negative, zero or positive, like a string compare; callers may test the sign only. The
    // throws matter for fields of undeclared type: reportSearchError cannot check those, so bad
    // text first shows when a row is compared.
    switch (kind) {
        case ValueKind::Number: {
            const auto v = parseNumber(typed);
            if (!v)
                throw ReportError(notA(f, typed, "a number"));
            return order(row.toDouble(), *v);
        }
        case ValueKind::Date: {
            const auto v = parseDate(typed);
            if (!v)
                throw ReportError(notA(f, typed, "a date"));
            // With a typed 17 May, a row of 17 May 14:30 compares as equal. With a typed 17 May
            // 08:00, a row holding just the date counts as 00:00 and comes before it.
            const QDateTime at =
                row.typeId() == QMetaType::QDate ? row.toDate().startOfDay() : row.toDateTime();
            // A date without a time stands for the whole day.
            if (v->dateOnly)
                return order(at.date(), v->value.date());
            return order(at, v->value);
        }
        case ValueKind::Boolean: {
            const auto v = parseBoolean(typed);
            if (!v)
                throw ReportError(notA(f, typed, "yes or no"));
            // As ints false is 0 and true is 1, so no orders before yes.
            return order(int(row.toBool()), int(*v));
        }
        case ValueKind::Text:
            break;
    }
    return QString::compare(row.toString(), typed.trimmed(), Qt::CaseInsensitive);
}

struct Criterion {
    ReportSearchField field;
    ReportDataType declared = ReportDataType::Other;

    bool keeps(const ReportPipeline &pipe) const {
        const QVariant row = pipe.value(field.field);
        // A null value fails every operator, NotEqual included.
        if (!row.isValid() || row.isNull())
            return false;
        const ReportSearchField &f = field;
        const QString text = row.toString();
        switch (f.op) {
            case SearchOperator::BeginsWith:
                return text.startsWith(f.value.trimmed(), Qt::CaseInsensitive);
            case SearchOperator::Contains:
                return text.contains(f.value.trimmed(), Qt::CaseInsensitive);
            default:
                break;
        }
        // Without a declared type the kind comes from the value in hand, so it is decided anew for
        // each row.
        const ValueKind kind = kindOf(declared != ReportDataType::Other ? declared : reportDataTypeOf(row));
        // Both bounds are inclusive and either may be empty: 10 with no second value keeps 10 and
        // above.
        if (f.op == SearchOperator::Between) {
            if (!f.value.trimmed().isEmpty() && compareTo(row, kind, f.value, f) < 0)
                return false;
            return f.value2.trimmed().isEmpty() || compareTo(row, kind, f.value2, f) <= 0;
        }
        return holds(compareTo(row, kind, f.value, f), f.op);
    }
};

}  // namespace

QString searchFieldCaption(const ReportSearchField &field) {
    return field.caption.isEmpty() ? field.field : field.caption;
}

QString searchOperatorText(SearchOperator op) {
    switch (op) {
        case SearchOperator::Equal:
            return QStringLiteral("=");
        case SearchOperator::NotEqual:
            return QStringLiteral("<>");
        case SearchOperator::Less:
            return QStringLiteral("<");
        case SearchOperator::LessOrEqual:
            return QStringLiteral("<=");
        case SearchOperator::Greater:
            return QStringLiteral(">");
        case SearchOperator::GreaterOrEqual:
            return QStringLiteral(">=");
        case SearchOperator::BeginsWith:
            return QStringLiteral("begins with");
        case SearchOperator::Contains:
            return QStringLiteral("contains");
        case SearchOperator::Between:
            return QStringLiteral("between");
    }
    return {};
}

QString reportSearchError(Report &report) {
    for (const ReportSearchField &f : report.searchFields) {
        ReportPipeline *pipe = pipelineOf(report, f);
        if (!pipe)
            return QStringLiteral("The search field %1 has no data pipeline").arg(searchFieldCaption(f));
        if (!pipe->hasField(f.field))
            return QStringLiteral("The data pipeline %1 has no field %2").arg(pipe->name(), f.field);
        if (!f.active()) {
            if (f.mandatory)
                return QStringLiteral("Enter a value for %1.").arg(searchFieldCaption(f));
            continue;
        }
        // These two match against the row's text whatever the field's type, so there is nothing to
        // parse.
        if (f.op == SearchOperator::BeginsWith || f.op == SearchOperator::Contains)
            continue;
        // A field declared as Other has no kind to check against yet; compareTo raises the error
        // during the layout instead.
        const ReportDataType declared = pipe->fieldType(f.field);
        if (declared != ReportDataType::Other)
            if (const QString error = valueError(f, kindOf(declared)); !error.isEmpty())
                return error;
    }
    return {};
}

ReportSearchFilters::ReportSearchFilters(Report &report) {
    if (report.searchFields.empty())
        return;
    // Everything is checked before the first filter is set, as the destructor does not run for a
    // constructor that throws.
    if (const QString error = reportSearchError(report); !error.isEmpty())
        throw ReportError(error);
    std::map<ReportPipeline *, std::vector<Criterion>> byPipeline;
    for (const ReportSearchField &f : report.searchFields) {
        if (!f.active())
            continue;
        ReportPipeline *pipe = pipelineOf(report, f);
        // The criterion holds a copy of the search field, so the filter does not depend on
        // report.searchFields afterwards.
        byPipeline[pipe].push_back(Criterion{f, pipe->fieldType(f.field)});
    }
    for (auto &[pipe, criteria] : byPipeline) {
        // All criteria of one pipeline go into a single filter and must all hold for the row to
        // stay.
        pipe->setRowFilter([criteria = std::move(criteria)](const ReportPipeline &p) {
            for (const Criterion &c : criteria)
                if (!c.keeps(p))
                    return false;
            return true;
        });
        filtered_.push_back(pipe);
    }
}

ReportSearchFilters::~ReportSearchFilters() {
    // The pointers are not owned, so the pipelines must outlive this object.
    for (ReportPipeline *pipe : filtered_) pipe->setRowFilter(nullptr);
}
