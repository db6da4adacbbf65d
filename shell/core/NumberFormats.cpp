/*
 * Turns amounts into display-format texts and English words. The words path looks up a currency's
 * decimals and unit names in the installed list, rounds the amount through RoundN, splits it into
 * whole and fraction and spells each part recursively. The format functions mostly build their
 * sections from two small pattern helpers and refuse decimal counts outside their range with an
 * empty text. The installed list and the company's default decimals are the shared state: lookups
 * that find no row fall back on the default, so both need setting before amounts of other
 * currencies are formatted.
 */
#include "shell/core/NumberFormats.h"

#include "platform/data/Rounding.h"
#include "shell/core/Errors.h"

#include <algorithm>
#include <cmath>

int CompanyDefaultDecimals = 2;

namespace {

// Null until a list is installed. It is a bare pointer, so the owner must install nullptr before
// the list is destroyed, or later lookups would use a dead object.
CurrencyListSource *currencySource = nullptr;

// Indexed by the number of decimals, 0 to 12, which is the upper limit RoundN accepts; widening
// that limit means extending this table too.
const qint64 kPowersOfTen[] = {1LL,           10LL,           100LL,          1000LL,      10000LL,
                               100000LL,      1000000LL,      10000000LL,     100000000LL, 1000000000LL,
                               10000000000LL, 100000000000LL, 1000000000000LL};

const char *const kOnes[] = {"",         "One",     "Two",     "Three",     "Four",     "Five",    "Six",
                             "Seven",    "Eight",   "Nine",    "Ten",       "Eleven",   "Twelve",  "Thirteen",
                             "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
// The first two entries are placeholders: numbers below 20 are taken from kOnes.
const char *const kTens[] = {"",      "",      "Twenty",  "Thirty", "Forty",
                             "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

// Splits off the largest unit and calls itself for both parts: 1234 gives words(1), " Thousand, ",
// then words(234). Zero gives an empty text, which ends the recursion but leaves the joiner's
// trailing blank or comma, so 50 reads "Fifty " and 1000 reads "One Thousand, ".
QString words(qint64 n) {
    if (n <= 0)
        return {};
    if (n <= 19)
        return QString::fromLatin1(kOnes[n]);
    if (n <= 99)
        return QString::fromLatin1(kTens[n / 10]) + QLatin1Char(' ') + words(n % 10);
    if (n <= 999)
        return words(n / 100) + QStringLiteral(" Hundred ") + words(n % 100);
    if (n <= 999999)
        return words(n / 1000) + QStringLiteral(" Thousand, ") + words(n % 1000);
    if (n <= 999999999)
        return words(n / 1000000) + QStringLiteral(" Million, ") + words(n % 1000000);
    return words(n / 1000000000) + QStringLiteral(" Billion, ") + words(n % 1000000000);
}

// The words of n without the ", " that a joiner leaves at the end ("One Million, " -> "One Million").
QString wordsTrimmed(qint64 n) {
    QString w = words(n);
    // Only a trailing comma and blank are cut; the single blank after "Fifty " or "One Hundred "
    // stays and shows as a double space before "Only".
    if (w.size() >= 2 && w.at(w.size() - 2) == QLatin1Char(','))
        w.chop(2);
    return w;
}

// Whole part and fraction (in units of the currency's smallest digit) of |amount| rounded to decimals.
void splitAmount(double amount, int decimals, qint64 &whole, qint64 &fraction) {
    // Rounding comes before the split so that a carry reaches the whole part: 1.999 at 2 decimals
    // becomes 2 and 0, not 1 and 100. RoundN also raises for more than 12 decimals, which keeps
    // the table index below in range.
    const double a = RoundN(std::fabs(amount), decimals);
    double intPart = 0;
    const double frac = std::modf(a, &intPart);
    whole = static_cast<qint64>(intPart);
    const int d = decimals < 0 ? 0 : decimals;
    // Rounded to the nearest unit, not truncated: 0.29 * 100 is 28.999... in binary floating point
    // and would lose a unit.
    fraction = static_cast<qint64>(std::nearbyint(frac * static_cast<double>(kPowersOfTen[d])));
}

QString zeros(int n) {
    return QString(n, QLatin1Char('0'));
}

// Zero decimals get no point at all; 3 gives "0.000".
QString plainPattern(int decimals) {
    return decimals == 0 ? QStringLiteral("0") : QStringLiteral("0.") + zeros(decimals);
}

QString thousandsPattern(int decimals) {
    return decimals == 0 ? QStringLiteral("#,0") : QStringLiteral("#,0.") + zeros(decimals);
}

}  // namespace

double RoundN(double value, int decimals) {
    // Exactly 1e11 still passes. The bound also keeps the whole part well inside 64 bits for
    // splitAmount.
    if (std::fabs(value) > 1e11)
        throw ERangeError(QStringLiteral("RoundN: Invalid value"));
    if (decimals > 12 || decimals < -12)
        throw ERangeError(QStringLiteral("RoundN: Value must be in -12..12"));
    return RoundHalfAway(value, decimals);
}

void SetCurrencyListSource(CurrencyListSource *source) {
    currencySource = source;
}

CurrencyListSource *InstalledCurrencyList() {
    return currencySource;
}

int GetCurrencyDecimals(const QString &currencyCode) {
    QString prefix, suffix;
    return GetCurrencyUnits(currencyCode, prefix, suffix);
}

int GetCurrencyUnits(const QString &currencyCode, QString &prefix, QString &suffix) {
    prefix.clear();
    suffix.clear();
    // A closed list is not opened here, unlike in GetCurrencyRate: the caller then gets empty unit
    // names and the company's default decimals, the same as for an unknown code.
    if (currencySource && currencySource->isOpen()) {
        if (const std::optional<CurrencyUnits> row = currencySource->find(currencyCode)) {
            prefix = row->prefix;
            suffix = row->suffix;
            return row->decimals;
        }
    }
    return CompanyDefaultDecimals;
}

double GetCurrencyRate(const QString &currencyCode) {
    if (!currencySource)
        throw MolvoError(QStringLiteral("The currency list is not available."));
    if (!currencySource->isOpen())
        currencySource->open();
    if (const std::optional<CurrencyUnits> row = currencySource->find(currencyCode))
        return row->convFactor;
    return 1;
}

QString GetDecimalFormat(int decimals) {
    return decimals >= 0 && decimals <= 6 ? plainPattern(decimals) : QString();
}

QString GetBracketFormat(int decimals) {
    if (decimals < 0 || decimals > 6)
        return {};
    // The second section serves negative values, so -5 at 2 decimals shows as "(5.00)".
    const QString p = plainPattern(decimals);
    return p + QStringLiteral(";(") + p + QLatin1Char(')');
}

QString GetAmountDisplayFormat(int decimals) {
    if (decimals < 1 || decimals > 6)
        return {};
    const QString p = thousandsPattern(decimals);
    return p + QStringLiteral(";(") + p + QLatin1Char(')');
}

QString GetSidedFormat(int decimals) {
    if (decimals < 0 || decimals > 6)
        return {};
    const QString p = thousandsPattern(decimals);
    // The quotes make D and C literal text. The third section catches zero, which would otherwise
    // take the first one and show a D.
    return p + QStringLiteral(" 'D';") + p + QStringLiteral(" 'C';") + p;
}

QString GetUnsignedFormat(int decimals) {
    if (decimals < 0 || decimals > 6)
        return {};
    const QString p = plainPattern(decimals);
    // A section of its own for negatives suppresses the minus sign; -5 at 2 decimals shows as "
    // 5.00".
    return p + QStringLiteral("; ") + p;
}

void GetAmountFormat(bool withThousands, QString &format) {
    const int d = CompanyDefaultDecimals;
    // Zero decimals must be caught here, since GetAmountDisplayFormat would return an empty text
    // for them.
    if (d < 1 || d > 4) {
        format = QStringLiteral("0");
        return;
    }
    format = withThousands ? GetAmountDisplayFormat(d) : GetDecimalFormat(d);
}

void GetCurrencyPlainFormat(const QString &currencyCode, QString &format) {
    const int d = GetCurrencyDecimals(currencyCode);
    // A currency with 0 decimals leaves the caller's text alone, so the caller must pass in a
    // usable default.
    if (d >= 1 && d <= 4)
        format = GetDecimalFormat(d);
}

QString ReportAmountFormat(int tag, int decimals) {
    if (decimals < 1 || decimals > 4)
        return {};
    const QString p = thousandsPattern(decimals);
    switch (tag) {
        case 1:
            return p + QStringLiteral(";(") + p + QLatin1Char(')');
        case 2:
            return p + QLatin1Char(';') + p + QStringLiteral(" Cr");
        case 10:
            return p + QStringLiteral(" D;") + p + QStringLiteral(" C");
        default:
            return {};
    }
}

QString ReportSignedAmountFormat(int decimals, bool reversed) {
    if (!reversed)
        return ReportAmountFormat(1, decimals);
    if (decimals < 1 || decimals > 4)
        return {};
    const QString p = thousandsPattern(decimals);
    // Brackets move to the positive section: at 2 decimals the text is "(#,0.00);#,0.00", for
    // figures whose normal sign is negative.
    return QLatin1Char('(') + p + QStringLiteral(");") + p;
}

QString ReportQuantityFormat(int decimals, bool thousandsOnly) {
    if (decimals < 0 || decimals > 7)
        return {};
    const QString p = thousandsPattern(decimals);
    // With one section, negatives keep their minus sign; the second section drops it.
    return thousandsOnly ? p : p + QStringLiteral("; ") + p;
}

QString ReportPlainQuantityFormat(int decimals, bool plainOnly) {
    if (decimals < 0 || decimals > 7)
        return {};
    const QString p = plainPattern(decimals);
    return plainOnly ? p : p + QStringLiteral("; ") + p;
}

void NumberToWords(qint64 n, QString &text) {
    text = words(n);
}

void ZeroPadNumber(qint64 n, int width, QString &text) {
    if (n <= 0)
        return;
    // 42 at width 5 gives "00042"; 12345 at width 3 stays whole.
    text = QString::number(n).rightJustified(width, QLatin1Char('0'));
}

namespace {

// The currency's words and the amount split at its decimals; RoundN's refusal of an amount out of its
// range propagates.
struct AmountParts {
    QString prefix, suffix;
    int decimals = 0;
    qint64 whole = 0, fraction = 0;
};

AmountParts amountParts(const QString &currencyCode, double amount) {
    AmountParts p;
    // A negative count from the list is raised to 0, because fractionDigits indexes the powers
    // table with it unchecked.
    p.decimals = std::max(0, GetCurrencyUnits(currencyCode, p.prefix, p.suffix));
    splitAmount(amount, p.decimals, p.whole, p.fraction);
    return p;
}

QString wholeWords(const AmountParts &p, bool withCurrencyWord) {
    return withCurrencyWord ? p.prefix + QLatin1Char(' ') + wordsTrimmed(p.whole) : wordsTrimmed(p.whole);
}

// A currency without a word for its fraction gives the fraction in digits over its units ("06/100"): its
// words alone would read 49.06 as "Forty Nine and Six".
QString fractionDigits(const AmountParts &p) {
    return QString::number(p.fraction).rightJustified(p.decimals, QLatin1Char('0')) + QLatin1Char('/') +
           QString::number(kPowersOfTen[p.decimals]);
}

}  // namespace

QString AmountInWords(const QString &currencyCode, double amount) {
    const QString text = AmountInWordsPlain(currencyCode, true, amount);
    // Amounts that round to zero, such as 0.004 at 2 decimals, read "Nil" as well.
    return text.isEmpty() ? QStringLiteral("Nil") : text;
}

QString AmountInWordsPlain(const QString &currencyCode, bool withCurrencyWord, double amount) {
    const AmountParts p = amountParts(currencyCode, amount);
    QString text;
    if (p.whole != 0)
        text = wholeWords(p, withCurrencyWord);
    // An empty suffix also results when the currency was not found, so such amounts take the digit
    // form.
    if (p.fraction != 0 && p.suffix.isEmpty())
        text += QStringLiteral(" and ") + fractionDigits(p);
    else if (p.fraction != 0)
        text += QStringLiteral(" and ") + p.suffix + QLatin1Char(' ') + wordsTrimmed(p.fraction);
    return text.isEmpty() ? text : text + QStringLiteral(" Only.");
}

QString AmountInWordsStarred(const QString &currencyCode, bool withCurrencyWord, const QString &letterCase,
                             double amount) {
    const AmountParts p = amountParts(currencyCode, amount);
    QString text = QStringLiteral("***");
    if (p.whole != 0)
        text += wholeWords(p, withCurrencyWord);
    if (p.fraction != 0 && p.suffix.isEmpty())
        text += QStringLiteral(" and ") + fractionDigits(p);
    else if (p.fraction != 0)
        text += QStringLiteral(" and ") + wordsTrimmed(p.fraction) + QLatin1Char(' ') + p.suffix;
    // Longer than the three opening stars means something was spelled; zero keeps the bare "***".
    if (text.size() > 3)
        text += QStringLiteral(" Only***");
    // Done last, so the currency's own words are upper-cased too.
    if (letterCase == QLatin1String("U"))
        text = text.toUpper();
    return text;
}

QString ToArabicIndicDigits(const QString &text) {
    QString out = text;
    for (QChar &c : out) {
        // The offset from '0' carries over: '7' becomes U+0667.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QChar(0x0660 + (c.unicode() - '0'));
    }
    return out;
}
