/*
 * Turns report values into printed text by data type and display format. formatReportValue drops
 * null values first, then sends numbers to formatFloat, dates and times to formatDateTimePicture
 * and strings with a mask to applyEditMask; booleans it handles itself. formatFloat picks one of
 * the sections split at semicolons, and formatSection lays out the digits. The functions keep no
 * state between calls, so their order does not matter, but day and month names and the default
 * date and currency forms follow QLocale(). displayFormatsFor supplies ready formats for each data
 * type that has a list.
 */
#include "platform/report/DisplayFormat.h"

#include "platform/data/Rounding.h"

#include <QLocale>

#include <cmath>

// The type is read from the variant alone, so the result cannot be Currency or Extended: a
// currency amount held as a double comes back as Double. A caller that wants the currency form
// must pass the type to formatReportValue itself, for example the one from
// DataSetPipeline::fieldType.
ReportDataType reportDataTypeOf(const QVariant &value) {
    if (!value.isValid() || value.isNull())
        return ReportDataType::Other;
    switch (value.typeId()) {
        case QMetaType::Bool:
            return ReportDataType::Boolean;
        case QMetaType::QDate:
            return ReportDataType::Date;
        case QMetaType::QTime:
            return ReportDataType::Time;
        case QMetaType::QDateTime:
            return ReportDataType::DateTime;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
            return ReportDataType::Integer;
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return ReportDataType::LargeInt;
        case QMetaType::Float:
            return ReportDataType::Single;
        case QMetaType::Double:
            return ReportDataType::Double;
        case QMetaType::QString:
        case QMetaType::QByteArray:
            return ReportDataType::String;
        default:
            return ReportDataType::Other;
    }
}

namespace {

// Splits at ';' outside quotes.
QStringList splitSections(const QString &format) {
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : format) {
        // Quotes stay in the section because formatSection still needs them to tell literal text
        // from placeholders. Only the character that opened a quotation closes it, so the other
        // kind inside is plain text.
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
        } else if (c == '"' || c == '\'') {
            quote = c;
            current += c;
        } else if (c == ';') {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // The last section is added even when it is empty, so the list has at least one entry and
    // formatFloat can read sections[0] without a check.
    sections << current;
    return sections;
}

// Takes bare digits without a sign or decimal point. A comma goes before each digit whose distance
// to the end is a multiple of three: in 1234567 that is at indexes 1 and 4, giving 1,234,567.
QString groupThousands(const QString &digits) {
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

// Prints an absolute value through one section; the caller deals with the sign. With #,0.00 and
// 1234.5 the picture spans the whole section, minInt is 1, minDec and maxDec are 2, the rounded
// number is 1234.50 and the result is 1,234.50.
QString formatSection(const QString &section, double absValue) {
    // Locate the placeholders; everything before the first is prefix, after the last suffix.
    int first = -1, last = -1;
    QChar quote;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '0' || c == '#' || ((c == '.' || c == ',') && first >= 0)) {
            // A comma belongs to the picture only once a placeholder or point has been seen, so
            // one further left stays in the prefix as text.
            if (first < 0)
                first = i;
            last = i;
        } else if ((c == '.') && first < 0) {
            first = last = i;
        }
    }
    auto literal = [](const QString &text) {
        QString out;
        QChar q;
        for (QChar c : text) {
            if (!q.isNull()) {
                if (c == q)
                    q = QChar();
                else
                    out += c;
            } else if (c == '"' || c == '\'') {
                q = c;
            } else {
                out += c;
            }
        }
        return out;
    };
    // A section without placeholders prints as plain text, so a zero section can hold a word such
    // as none.
    if (first < 0)
        return literal(section);
    const QString prefix = literal(section.left(first));
    const QString suffix = literal(section.mid(last + 1));
    const QString picture = section.mid(first, last - first + 1);

    const int point = picture.indexOf('.');
    const QString intPart = point < 0 ? picture : picture.left(point);
    const QString fracPart = point < 0 ? QString() : picture.mid(point + 1);
    const bool grouping = picture.contains(',');
    int minInt = intPart.count('0');
    int maxDec = 0, minDec = 0;
    // maxDec counts all places and minDec the places up to the last 0. 0.0# has two and one, so
    // 1.25 keeps both decimals and 1.5 prints as 1.5.
    for (int i = 0; i < fracPart.size(); ++i) {
        if (fracPart[i] == '0' || fracPart[i] == '#')
            ++maxDec;
        if (fracPart[i] == '0')
            minDec = maxDec;
    }
    // Rounding comes before the split so that a carry reaches the integer digits: 9.996 with two
    // places becomes 10.00.
    QString number = QString::number(RoundHalfAway(absValue, maxDec), 'f', maxDec);
    QString intDigits = number, decDigits;
    if (maxDec > 0) {
        const int dot = number.indexOf('.');
        intDigits = number.left(dot);
        decDigits = number.mid(dot + 1);
        while (decDigits.size() > minDec && decDigits.endsWith('0')) decDigits.chop(1);
    }
    // Without a 0 left of the point a lone zero is dropped, so #.## prints 0.5 as .5 here.
    if (intDigits == QLatin1String("0") && minInt == 0)
        intDigits.clear();
    while (intDigits.size() < minInt) intDigits.prepend('0');
    // Grouping follows the zero padding so that added zeros are grouped too: 0,000 prints 7 as
    // 0,007.
    if (grouping)
        intDigits = groupThousands(intDigits);
    QString out = prefix + intDigits;
    if (!decDigits.isEmpty())
        out += '.' + decDigits;
    return out + suffix;
}

// Tells whether a value shows nothing but zeros at the section's number of places. 0.004 at two
// places becomes 0.00, which is empty once the zeros and the point are removed, while 0.04 leaves
// a 4. It rounds with the same call as formatSection; changing one alone would let the sign and
// the printed digits disagree.
bool roundsToZero(const QString &section, double value) {
    const int point = section.indexOf('.');
    int decimals = 0;
    if (point >= 0)
        for (int i = point + 1;
             i < section.size() && (section[i] == '0' || section[i] == '#' || section[i] == ','); ++i)
            if (section[i] != ',')
                ++decimals;
    return QString::number(RoundHalfAway(std::fabs(value), decimals), 'f', decimals)
        .remove('0')
        .remove('.')
        .isEmpty();
}

QString generalNumber(double value) {
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3.
    QString text = QString::number(value, 'g', 15);
    const int e = text.indexOf('e');
    if (e >= 0) {
        // 1e+20 -> 1E20, 1e-07 -> 1E-7
        QString mantissa = text.left(e);
        QString exponent = text.mid(e + 1);
        const bool negative = exponent.startsWith('-');
        exponent.remove('+').remove('-');
        while (exponent.size() > 1 && exponent.startsWith('0')) exponent.remove(0, 1);
        text = mantissa + 'E' + (negative ? QStringLiteral("-") : QString()) + exponent;
    }
    return text;
}

QString longTimeFormat() {
    // A QTime carries no time zone, so the zone letter t is taken out of the locale's pattern,
    // together with the blank before it.
    QString f = QLocale().timeFormat(QLocale::LongFormat);
    f.remove(QLatin1String(" t")).remove('t');
    return f.trimmed();
}

}  // namespace

// The order of the tests decides the section. An exact zero goes first, then a negative value with
// a section of its own, then a value that rounds to zero, and the rest use the first section. An
// empty second or third section counts as absent.
QString formatFloat(const QString &format, double value) {
    if (format.isEmpty())
        return generalNumber(value);
    const QStringList sections = splitSections(format);
    if (value == 0.0 && sections.size() >= 3 && !sections[2].isEmpty())
        return formatSection(sections[2], 0);
    // The negative section gets the positive amount and brings its own sign or brackets:
    // 0.00;(0.00) prints -5 as (5.00).
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return formatSection(sections[1], -value);
    // With 0.00;-0.00;none the value 0.004 would show as 0.00, so it prints none instead.
    if (sections.size() >= 3 && !sections[2].isEmpty() && roundsToZero(sections[0], value))
        return formatSection(sections[2], 0);
    const QString text = formatSection(sections[0], std::fabs(value));
    // The minus goes in front of the prefix, as in -$5.00 for the format $0.00, and is left out
    // when only zeros would print: -0.004 with 0.00 gives 0.00.
    if (value < 0 && !roundsToZero(sections[0], value))
        return '-' + text;
    return text;
}

// Reads the picture from left to right: quoted text first, then am/pm marks, then runs of one
// letter, and whatever is left is copied. The case of a letter matters only for how the am/pm and
// a/p marks print. Each branch moves i forward itself, and the loop depends on that to end.
QString formatDateTimePicture(const QString &format, const QDateTime &value) {
    const QLocale locale;
    const QDate date = value.date();
    const QTime time = value.time();
    // Looked up in the whole picture beforehand, because the mark usually stands after the hour it
    // changes.
    const bool twelveHour = format.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
                            format.contains(QLatin1String("a/p"), Qt::CaseInsensitive) ||
                            format.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
    QString out;
    bool lastWasHour = false;
    const int n = format.size();
    auto count = [&](int i, QChar c) {
        int k = i;
        while (k < n && format[k].toLower() == c) ++k;
        return k - i;
    };
    for (int i = 0; i < n;) {
        const QChar c = format[i];
        const QChar lc = c.toLower();
        if (c == '"' || c == '\'') {
            const int end = format.indexOf(c, i + 1);
            out += format.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (lc == 'a') {
            if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
                const QString text = time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
                out += format.mid(i, 2) == QLatin1String("am") ? text.toLower() : text;
                i += 5;
                continue;
            }
            if (format.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
                const QString text = time.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p");
                out += format[i] == 'A' ? text.toUpper() : text;
                i += 3;
                continue;
            }
            if (format.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
                out += time.hour() < 12 ? locale.amText() : locale.pmText();
                i += 4;
                continue;
            }
        }
        const int k = count(i, lc);
        switch (lc.unicode()) {
            case 'c':
                out += locale.toString(date, QLocale::ShortFormat);
                // A time of exactly midnight is left out, so a pure date prints without a clock
                // part.
                if (time != QTime(0, 0))
                    out += ' ' + time.toString(longTimeFormat());
                i += 1;
                lastWasHour = false;
                continue;
            case 'd':
                if (k == 1)
                    out += QString::number(date.day());
                else if (k == 2)
                    out += QStringLiteral("%1").arg(date.day(), 2, 10, QChar('0'));
                else if (k == 3)
                    out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
                else if (k == 4)
                    out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
                else if (k == 5)
                    out += locale.toString(date, QLocale::ShortFormat);
                else
                    out += locale.toString(date, QLocale::LongFormat);
                i += qMin(k, 6);
                lastWasHour = false;
                continue;
            case 'm':
                // Here m means minutes only after an hour and only as m or mm. h:mm prints five
                // past nine as 9:05, while in d.m the m is the month, and mmm is a month name even
                // after an hour.
                if (lastWasHour && k <= 2) {
                    out += k == 1 ? QString::number(time.minute())
                                  : QStringLiteral("%1").arg(time.minute(), 2, 10, QChar('0'));
                } else if (k == 1) {
                    out += QString::number(date.month());
                } else if (k == 2) {
                    out += QStringLiteral("%1").arg(date.month(), 2, 10, QChar('0'));
                } else if (k == 3) {
                    out += locale.monthName(date.month(), QLocale::ShortFormat);
                } else {
                    out += locale.monthName(date.month(), QLocale::LongFormat);
                }
                i += qMin(k, 4);
                lastWasHour = false;
                continue;
            case 'y':
                out += k <= 2 ? QStringLiteral("%1").arg(date.year() % 100, 2, 10, QChar('0'))
                              : QString::number(date.year());
                i += k;
                lastWasHour = false;
                continue;
            case 'h': {
                int hour = time.hour();
                // In twelve-hour form 13 becomes 1, while 0 and 12 both leave remainder 0 and
                // print as 12.
                if (twelveHour) {
                    hour %= 12;
                    if (hour == 0)
                        hour = 12;
                }
                out += k == 1 ? QString::number(hour) : QStringLiteral("%1").arg(hour, 2, 10, QChar('0'));
                i += qMin(k, 2);
                lastWasHour = true;
                continue;
            }
            case 'n':
                out += k == 1 ? QString::number(time.minute())
                              : QStringLiteral("%1").arg(time.minute(), 2, 10, QChar('0'));
                i += qMin(k, 2);
                lastWasHour = false;
                continue;
            case 's':
                out += k == 1 ? QString::number(time.second())
                              : QStringLiteral("%1").arg(time.second(), 2, 10, QChar('0'));
                i += qMin(k, 2);
                lastWasHour = false;
                continue;
            case 'z':
                out += k >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QChar('0'))
                              : QString::number(time.msec());
                i += k >= 3 ? 3 : 1;
                continue;
            case 't':
                out += time.toString(k >= 2 ? longTimeFormat() : locale.timeFormat(QLocale::ShortFormat));
                i += qMin(k, 2);
                continue;
            default:
                break;
        }
        // Separators and any other character are copied; a blank or separator keeps "h:mm" minute sense.
        out += c;
        if (c != ':' && c != ' ')
            lastWasHour = false;
        ++i;
    }
    return out;
}

// Walks the mask and takes characters from the text as placeholders need them: the mask
// 000\-00\-0000 turns 123456789 into 123-45-6789. Placeholders do not check the kind of character
// they receive, and text left over after the mask ends is dropped.
QString applyEditMask(const QString &maskText, const QString &text) {
    const QStringList parts = maskText.split(';');
    const QString mask = parts.value(0);
    // Literals count as stored in the text unless the second part is 0; a mask without that part
    // is treated as if it said 1.
    const bool savedLiterals = parts.size() < 2 || parts[1].trimmed() != QLatin1String("0");
    const QChar blank = parts.size() >= 3 && !parts[2].isEmpty() ? parts[2][0] : QChar('_');
    QString out;
    int pos = 0;
    int caseMode = 0;  // 1 upper, -1 lower
    for (int i = 0; i < mask.size(); ++i) {
        const QChar m = mask[i];
        if (m == '!')
            continue;
        if (m == '>') {
            caseMode = 1;
            if (i + 1 < mask.size() && mask[i + 1] == '<') {
                caseMode = 0;
                ++i;
            }
            continue;
        }
        if (m == '<') {
            caseMode = -1;
            continue;
        }
        QChar literalChar;
        bool isLiteral = false;
        if (m == '\\' && i + 1 < mask.size()) {
            literalChar = mask[++i];
            isLiteral = true;
        } else if (QStringLiteral("LlAaCc09#").contains(m)) {
            // Places after the end of the text, and spaces inside it, print as the blank
            // character: 00000 with the text 12 gives 12___ when the blank is an underscore.
            QChar c = pos < text.size() ? text[pos++] : blank;
            if (c == ' ')
                c = blank;
            if (caseMode > 0)
                c = c.toUpper();
            else if (caseMode < 0)
                c = c.toLower();
            out += c;
            continue;
        } else {
            literalChar = m == '_' ? QChar(' ') : m;
            isLiteral = true;
        }
        if (isLiteral) {
            out += literalChar;
            // A stored literal is stepped over so that it does not fill the next placeholder.
            // 123-45-6789 therefore prints the same as 123456789 with the mask 000\-00\-0000,
            // since a literal missing from the text uses up nothing.
            if (savedLiterals && pos < text.size() && text[pos] == literalChar)
                ++pos;
        }
    }
    return out;
}

// The type comes from the caller and can differ from the variant's own type, so the date and
// number branches convert the value and test the result before formatting it.
QString formatReportValue(const QString &displayFormat, ReportDataType type, const QVariant &value) {
    if (!value.isValid() || value.isNull())
        return {};
    const QLocale locale;
    switch (type) {
        case ReportDataType::Boolean: {
            // The display format is used only for a real bool; a number passed as Boolean prints
            // True or False whatever the format.
            if (displayFormat.isEmpty() || value.typeId() != QMetaType::Bool)
                return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
            const int semi = displayFormat.indexOf(';');
            const QString trueText = semi < 0 ? displayFormat : displayFormat.left(semi);
            const QString falseText = semi < 0 ? QString() : displayFormat.mid(semi + 1);
            return value.toBool() ? trueText : falseText;
        }
        case ReportDataType::Date:
        case ReportDataType::Time:
        case ReportDataType::DateTime: {
            // A date or time that is not one (an empty date of a row) prints as nothing.
            QDateTime dt;
            if (value.typeId() == QMetaType::QDate) {
                if (!value.toDate().isValid())
                    return {};
                dt = QDateTime(value.toDate(), QTime(0, 0));
            } else if (value.typeId() == QMetaType::QTime) {
                if (!value.toTime().isValid())
                    return {};
                // A bare time needs some date to form a QDateTime; a picture with date letters
                // would print this one.
                dt = QDateTime(QDate(1899, 12, 30), value.toTime());
            } else {
                dt = value.toDateTime();
                if (!dt.isValid())
                    return {};
            }
            if (!displayFormat.isEmpty())
                return formatDateTimePicture(displayFormat, dt);
            if (type == ReportDataType::Date)
                return locale.toString(dt.date(), QLocale::ShortFormat);
            if (type == ReportDataType::Time)
                return dt.time().toString(longTimeFormat());
            return formatDateTimePicture(QStringLiteral("c"), dt);
        }
        case ReportDataType::Integer:
        case ReportDataType::LargeInt:
        case ReportDataType::Single:
        case ReportDataType::Double:
        case ReportDataType::Extended:
        case ReportDataType::Currency: {
            bool ok = false;
            // Text that does not convert to a number is printed unchanged rather than as 0.
            const double number = value.toDouble(&ok);
            if (!ok)
                return value.toString();
            if (!displayFormat.isEmpty())
                return formatFloat(displayFormat, number);
            if (type == ReportDataType::Currency)
                return locale.toCurrencyString(number);
            return formatFloat(QString(), number);
        }
        case ReportDataType::String:
            if (!displayFormat.isEmpty())
                return applyEditMask(displayFormat, value.toString());
            return value.toString();
        case ReportDataType::Other:
            return value.toString();
    }
    return value.toString();
}

QList<DisplayFormatEntry> displayFormatsFor(ReportDataType type) {
    static const QList<DisplayFormatEntry> dates = {{"4.3.01", "d.m.yy"},
                                                    {"04.03.01", "dd.mm.yy"},
                                                    {"04.03.2001", "dd.mm.yyyy"},
                                                    {"4-Mar-01 ", "d-mmm-yy"},
                                                    {"04-Mar-01 ", "dd-mmm-yy"},
                                                    {"4 March, 2001", "d mmmm, yyyy"},
                                                    {"4.3", "d.m"},
                                                    {"Mar-01", "mmm-yy"},
                                                    {"March-01", "mmmm-yy"}};
    switch (type) {
        case ReportDataType::Boolean:
            // A format with one side empty prints nothing for that value: OK; shows OK for true
            // and an empty text for false.
            return {{"Yes", "Yes;No"}, {"Y", "Y;N"},      {"True", "True;False"}, {"T", "T;F"},
                    {"OK", "OK;"},     {"Done", "Done;"}, {"", ";Not OK"},        {"", ";Not Done"}};
        case ReportDataType::Date:
            return dates;
        case ReportDataType::Time:
            return {{"1:30 PM", "h:nn AM/PM"},
                    {"13:30", "h:nn"},
                    {"1:30:55 PM", "h:nn:ss AM/PM"},
                    {"13:30:55", "h:nn:ss"}};
        case ReportDataType::DateTime:
            return QList<DisplayFormatEntry>{{"4.3.01 1:30:55 PM", "d.m.yy h:nn:ss AM/PM"},
                                             {"4.3.01 13:30:55", "d.m.yy h:nn:ss"}} +
                   dates;
        case ReportDataType::Integer:
        case ReportDataType::Single:
        case ReportDataType::Double:
        case ReportDataType::Extended:
        case ReportDataType::Currency:
        case ReportDataType::LargeInt:
            // The percent sign is a literal to formatSection, so 0 % prints 12 as 12 %, with no
            // scaling by 100.
            return {{"-1.234", "#.0;-#.0"},
                    {"-1.234,40", "#.0,00;-#.0,00"},
                    {"(1.234,40)", "#.0,00;(#.0,00)"},
                    {"($1.234,40)", "$#.0,00;($#.0,00)"},
                    {"-$1.234,40", "$#.0,00;-$#.0,00"},
                    {"-$1.234", "$#.0;-$#.0"},
                    {"($1.234)", "$#.0;($#.0)"},
                    {"($1,234.40)", "$#,0.00;($#,0.00)"},
                    {"-$1,234.40", "$#,0.00;-$#,0.00"},
                    {"-$1,234", "$#,0;-$#,0"},
                    {"($1,234)", "$#,0;($#,0)"},
                    {"-1234,4 %", "0 %"},
                    {"-1234,40 %", "0,00 %"}};
        case ReportDataType::String:
            // These are edit masks for applyEditMask: the phone mask prints 5551234567 as
            // (555)123-4567.
            return {{"Phone", "!\\(999\\)000-0000;1;_"},        {"Extension", "!99999;1;_"},
                    {"Social Security", "000\\-00\\-0000;1;_"}, {"Short Zip Code", "00000;1;_"},
                    {"Long Zip Code", "00000\\-9999;1;_"},      {"Date", "!99/99/00;1;_"},
                    {"Long Time", "!90:00:00>LL;1;_"},          {"Short Time", "!90:00;1;_"}};
        case ReportDataType::Other:
            break;
    }
    return {};
}
