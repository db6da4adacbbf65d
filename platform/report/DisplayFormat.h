#pragma once
// Display formats of report values: the picture formats of numbers ("#,0.00;(#,0.00)"), dates and times
// ("dd-mmm-yy", "h:nn AM/PM"), booleans ("Yes;No") and edit masks of strings, and the lists of formats a
// template designer offers per data type. Pure functions; the locale is the workstation's (QLocale()).

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

enum class ReportDataType {
    Other,
    Boolean,
    Date,
    Time,
    DateTime,
    Integer,
    Single,
    Double,
    Extended,
    Currency,
    LargeInt,
    String
};

// The data type of a value as the formatter sees it (QVariant type); Other for null or unknown.
ReportDataType reportDataTypeOf(const QVariant &value);

// Formats value by displayFormat for its data type; empty for a null value.
QString formatReportValue(const QString &displayFormat, ReportDataType type, const QVariant &value);
inline QString formatReportValue(const QString &displayFormat, const QVariant &value) {
    return formatReportValue(displayFormat, reportDataTypeOf(value), value);
}

struct DisplayFormatEntry {
    QString sample;
    QString format;
    bool operator==(const DisplayFormatEntry &) const = default;
};
// The formats offered for a data type; empty for types without a list.
QList<DisplayFormatEntry> displayFormatsFor(ReportDataType type);

// Picture formatting of a number: up to three sections (positive;negative;zero), '0' digit, '#' optional
// digit, '.' decimal point, ',' thousands grouping, quoted text and other characters literal.
QString formatFloat(const QString &format, double value);
// Date-time pictures: d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz t tt c
// am/pm a/p, "/" and ":" separators, quoted literals; "m" after an hour means minutes.
QString formatDateTimePicture(const QString &format, const QDateTime &value);
// Edit mask "mask;saveLiterals;blank" applied to a stored text.
QString applyEditMask(const QString &mask, const QString &text);
