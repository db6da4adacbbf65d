/*
 * Works on the arguments alone, apart from the system random source behind RandomPassword. The
 * text functions walk a string by UTF-16 code unit and compare against fixed ASCII ranges, so the
 * locale never changes a result. Functions with a result parameter overwrite it, while
 * RandomPassword leaves its output alone when it has nothing to draw. The month functions that
 * need a last day take it from MonthLastDay, so leap years are settled in one place.
 */
#include "shell/core/TextUtils.h"

#include <QRandomGenerator>

namespace {

bool isAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

bool isAsciiLower(QChar c) {
    return c.unicode() >= 'a' && c.unicode() <= 'z';
}

QChar asciiLower(QChar c) {
    return (c.unicode() >= 'A' && c.unicode() <= 'Z') ? QChar(c.unicode() + 32) : c;
}

QChar asciiUpper(QChar c) {
    return isAsciiLower(c) ? QChar(c.unicode() - 32) : c;
}

const QString kSymbols = QStringLiteral("-*/+,'()[]=><");

// Gives an index from 0 to bound - 1, so bound must be positive; the callers here draw only from
// non-empty sets.
int secureIndex(int bound) {
    return static_cast<int>(QRandomGenerator::system()->bounded(static_cast<quint32>(bound)));
}

}  // namespace

QString ProperCase(const QString &text) {
    QString out = text;
    // Starts at 1 because each step looks at the character before it, so texts of length 0 or 1
    // come back as they are. A non-ASCII letter counts as a non-letter, and the ASCII letter after
    // it is upper-cased.
    for (qsizetype i = 1; i < out.size(); ++i) {
        if (isAsciiLetter(text.at(i - 1)))
            out[i] = asciiLower(text.at(i));
        else
            out[i] = asciiUpper(text.at(i));
    }
    return out;
}

QString FieldNameToCaption(const QString &name) {
    QString caption = name;
    caption.replace(QLatin1Char('_'), QLatin1Char(' '));
    // The blanks replace underscores one for one, so the limit applies to the name's own length:
    // "A_B" becomes "A B" and skips ProperCase.
    return caption.size() > 3 ? ProperCase(caption) : caption;
}

QString StripSymbols(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!kSymbols.contains(c))
            out += c;
    }
    return out;
}

QString StripSymbolsAndBlanks(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // Only the plain blank is dropped here, and a dot stays: "Item No.#" becomes "ItemNo.".
        if (c != QLatin1Char(' ') && c != QLatin1Char('#') && !kSymbols.contains(c))
            out += c;
    }
    return out;
}

QString RemoveNonPrintable(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // Tabs, line breaks and accented letters vanish with nothing put in their place, so words
        // parted only by a tab run together.
        if (c.unicode() >= 32 && c.unicode() <= 127)
            out += c;
    }
    return out;
}

QString MakeIdentifier(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char(' '))
            out += QLatin1Char('_');
        else if (isAsciiLetter(c))
            out += c;
    }
    return out;
}

void TextBetween(const QString &text, QChar openMark, QChar closeMark, QString &result) {
    // Cleared before text is read, so result must not be the same string as text.
    result.clear();
    const qsizetype open = text.indexOf(openMark);
    const qsizetype close = text.indexOf(closeMark);
    // Equal marks find the same position and give an empty result. For "a(b)c" the positions are 1
    // and 3, and one character is taken from position 2.
    if (open < 0 || close < 0 || close <= open)
        return;
    result = text.mid(open + 1, close - open - 1);
}

bool ReplaceAllText(const QString &text, const QString &searchText, const QString &replacement,
                    QString &result) {
    result = text;
    // An empty search text would be found at every position and the loop would not end.
    if (searchText.isEmpty())
        return false;
    bool found = false;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = result.indexOf(searchText, from);
        if (at < 0)
            break;
        found = true;
        result.replace(at, searchText.size(), replacement);
        // Continues behind the inserted text: replacing "a" by "aa" in "aba" gives "aabaa" and
        // stops, where searching from the old position would find its own output forever.
        from = at + replacement.size();
    }
    return found;
}

bool IsAllDigits(const QString &text) {
    // Without this an empty text would pass the loop and count as digits. Length is not limited,
    // so a true result does not promise that the number fits an int.
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    }
    return true;
}

bool IsIntInArray(int value, const QList<int> &values) {
    return values.contains(value);
}

bool MatchesWildcard(const QString &text, const QString &mask) {
    // Greedy walk with one back-track point per "*": the same matches as the recursive definition,
    // without its exponential cost on long texts.
    qsizetype t = 0, m = 0, starMask = -1, starText = 0;
    while (t < text.size()) {
        // The star is tested before the literal comparison, so a "*" in the mask is a wildcard
        // even where the text holds a "*". It first stands for an empty run.
        if (m < mask.size() && mask.at(m) == QLatin1Char('*')) {
            starMask = m++;
            starText = t;
        } else if (m < mask.size() && (mask.at(m) == QLatin1Char('?') || mask.at(m) == text.at(t))) {
            ++m;
            ++t;
        } else if (starMask >= 0) {
            // On a mismatch the latest star swallows one more character and the mask restarts just
            // behind it. With "abcbd" and "a*bd" the first "b" fails at "c", the star grows to
            // "bc", and "bd" then matches.
            m = starMask + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask.at(m) == QLatin1Char('*')) ++m;
    // Mask left over after the trailing stars means the text ended too early; an empty mask
    // matches only an empty text.
    return m == mask.size();
}

void RandomPassword(int length, int classes, QString &password) {
    if (length <= 0 || (classes & (pcLower | pcUpper | pcDigits | pcSymbols)) == 0)
        return;
    // The order must follow the bits of PasswordClass, since bit n picks sets[n].
    static const QString sets[] = {QStringLiteral("abcdefghijklmnopqrstuvwxyz"),
                                   QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), QStringLiteral("0123456789"),
                                   QStringLiteral("_.")};
    static const QString filler = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    QString pw(length, QLatin1Char(' '));
    // Positions not yet filled. Each chosen class takes one and removes it, so no class can
    // overwrite another's character.
    QList<int> free;
    for (int i = 0; i < length; ++i) free.append(i);
    for (int bit = 0; bit < 4; ++bit) {
        // When length is below the number of chosen classes, the later ones go without: length 2
        // with all four classes gets one lower-case and one upper-case letter.
        if (!(classes & (1 << bit)) || free.isEmpty())
            continue;
        const int slot = secureIndex(static_cast<int>(free.size()));
        pw[free.at(slot)] = sets[bit].at(secureIndex(static_cast<int>(sets[bit].size())));
        free.removeAt(slot);
    }
    for (int i : free) pw[i] = filler.at(secureIndex(static_cast<int>(filler.size())));
    password = pw;
}

int MonthLastDay(int month, int year) {
    // Steps back one day from the first of the next month: for February 2024 that is 1 March less
    // a day, so 29. A month outside 1..12 makes an invalid date, and the result is 0.
    return QDate(year, month, 1).addMonths(1).addDays(-1).day();
}

int LastDayOfMonth(int month, int year) {
    return MonthLastDay(month, year);
}

QDate EndOfMonthDate(const QDate &date) {
    return QDate(date.year(), date.month(), MonthLastDay(date.month(), date.year()));
}

QDate StartOfMonthDate(const QDate &date) {
    return QDate(date.year(), date.month(), 1);
}

QDate AddMonthsClamped(int months, const QDate &date) {
    // Counts months from zero so that December does not spill into the next year. 31 January 2024
    // plus 13 gives 24301, which is year 2025, remainder 1, so February, and the day is cut to 28.
    const int total = date.year() * 12 + (date.month() - 1) + months;
    const int year = total / 12;
    const int month = total % 12 + 1;
    return QDate(year, month, qMin(date.day(), MonthLastDay(month, year)));
}

int MonthsBetweenDates(const QDate &date1, const QDate &date2) {
    // Positive when date1 is in the later month; 1 February against 31 January of the same year
    // gives 1.
    return 12 * (date1.year() - date2.year()) + (date1.month() - date2.month());
}
