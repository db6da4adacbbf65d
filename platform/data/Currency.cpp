/*
 * Does money arithmetic on 64-bit integers that count ten-thousandths. Sums are checked for
 * overflow directly, while products and quotients pass through 128 bits and are rounded once on
 * the way back. Text is parsed digit by digit without a detour through double, and percentOf has
 * its own rounding rule, half away from zero.
 */
#include "Currency.h"

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Rounds a long double to the nearest integer, ties to even, and checks the int64 range.
std::int64_t roundEven(long double x) {
    if (!std::isfinite(x))
        throw std::overflow_error("Currency: value is not a finite number");
    const long double r = std::nearbyintl(x);  // the default rounding mode is to nearest, ties to even
    // The comparison is >= because a long double without 64 bits of mantissa rounds this limit up
    // to 2^63, which does not fit.
    if (r >= 9223372036854775807.0L || r < -9223372036854775808.0L)
        throw std::overflow_error("Currency: value out of range");
    return std::int64_t(r);
}

// Divides a 128-bit value by a divisor, rounding ties to even.
std::int64_t divRoundEven(__int128 num, __int128 den) {
    if (den < 0) {
        num = -num;
        den = -den;
    }
    __int128 q = num / den;
    __int128 r = num % den;
    if (r != 0) {
        // Doubling the remainder finds a tie without fractions: 25/10 leaves 5, a tie, and the
        // even 2 stays; 35/10 goes from 3 to 4, and -35/10 to -4.
        const __int128 twice = (r < 0 ? -r : r) * 2;
        if (twice > den || (twice == den && (q % 2 != 0)))
            q += (num < 0) ? -1 : 1;
    }
    if (q > kMax || q < kMin)
        throw std::overflow_error("Currency: value out of range");
    return std::int64_t(q);
}

}  // namespace

// For example 0.03125 scales to exactly 312.5 and becomes 0.0312, the even neighbour.
Currency Currency::fromDouble(double value) {
    return fromScaled(roundEven(static_cast<long double>(value) * Scale));
}

// The output is written on success alone. ".5" and "5." are accepted, a lone sign or point is not.
bool Currency::tryParse(const QString &input, Currency &out) {
    QString text = input.trimmed();
    text.remove(QLatin1Char(','));
    if (text.isEmpty())
        return false;
    bool negative = false;
    int i = 0;
    if (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+')) {
        negative = text[0] == QLatin1Char('-');
        ++i;
    }
    __int128 whole = 0;
    int digits = 0;
    for (; i < text.size() && text[i].isDigit(); ++i, ++digits) {
        whole = whole * 10 + text[i].digitValue();
        // Stopping here keeps the next multiplication by ten far inside 128 bits, however long the
        // input is.
        if (whole > kMax)
            return false;
    }
    __int128 frac = 0;
    int fracDigits = 0;
    bool roundUp = false, sticky = false;
    int next = -1;
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        for (++i; i < text.size() && text[i].isDigit(); ++i) {
            const int dv = text[i].digitValue();
            if (fracDigits < 4) {
                frac = frac * 10 + dv;
                ++fracDigits;
            } else if (next < 0) {
                next = dv;
            } else if (dv != 0) {
                sticky = true;
            }
            ++digits;
        }
    }
    if (i != text.size() || digits == 0)
        return false;
    while (fracDigits < 4) {
        frac *= 10;
        ++fracDigits;
    }
    __int128 v = whole * Scale + frac;
    // The fifth decimal decides and sticky records a non-zero digit after it: "0.00005" gives 0,
    // "0.00015" gives 0.0002 and "0.000051" gives 0.0001.
    if (next > 5 || (next == 5 && (sticky || (v % 2 != 0))))
        roundUp = true;
    if (roundUp)
        ++v;
    if (negative)
        v = -v;
    if (v > kMax || v < kMin)
        return false;
    out = fromScaled(std::int64_t(v));
    return true;
}

QString Currency::toString() const {
    const bool neg = v_ < 0;
    // Negating as unsigned also works for the smallest int64, whose positive counterpart does not
    // exist.
    const unsigned long long a =
        neg ? 0ULL - static_cast<unsigned long long>(v_) : static_cast<unsigned long long>(v_);
    QString s = QString::number(a / Scale);
    unsigned long long frac = a % Scale;
    if (frac != 0) {
        // Leading zeros must be put back: 12.05 has the fraction 500, padded to "0500" and trimmed
        // to "05".
        QString f = QString::number(frac).rightJustified(4, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0'))) f.chop(1);
        s += QLatin1Char('.') + f;
    }
    return neg ? QLatin1Char('-') + s : s;
}

Currency Currency::operator+(Currency o) const {
    std::int64_t r;
    if (__builtin_add_overflow(v_, o.v_, &r))
        throw std::overflow_error("Currency: value out of range");
    return fromScaled(r);
}

Currency Currency::operator-(Currency o) const {
    std::int64_t r;
    if (__builtin_sub_overflow(v_, o.v_, &r))
        throw std::overflow_error("Currency: value out of range");
    return fromScaled(r);
}

// The raw product carries the scale twice, so one is divided out: 1.5 * 2.25 is 15000 * 22500 /
// 10000 = 33750, or 3.375.
Currency Currency::operator*(Currency o) const {
    return fromScaled(divRoundEven(__int128(v_) * o.v_, Scale));
}

Currency Currency::operator/(Currency o) const {
    if (o.v_ == 0)
        throw std::domain_error("Currency: division by zero");
    return fromScaled(divRoundEven(__int128(v_) * Scale, o.v_));
}

Currency percentOf(Currency amount, double percent, int decimals) {
    static constexpr std::int64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    decimals = decimals < 0 ? 0 : decimals > 4 ? 4 : decimals;
    const long double e8 = std::nearbyint(static_cast<long double>(amount.scaled()) * percent * 100);
    // Written as a negated "less than" so that NaN also takes this branch and ends in the
    // exception below.
    if (!(std::fabs(e8) < 9.2e18L)) {
        // the amount's ten-thousandths times the rate, rounded to the decimals' step
        const long double step = static_cast<long double>(kPow10[4 - decimals]);
        const long double units =
            std::round(static_cast<long double>(amount.scaled()) * percent / 100 / step) * step;
        if (!(std::fabs(units) < 9.2e18L))
            throw std::overflow_error("currency value out of range");
        return Currency::fromScaled(static_cast<std::int64_t>(units));
    }
    const std::int64_t ticks = static_cast<std::int64_t>(e8);
    // For 14.5% of 1.00 to two decimals, ticks is 14500000 and step 1000000: 14 with a remainder
    // of 500000, which rounds to 15 and is scaled to 1500, or 0.15.
    const std::int64_t step = kPow10[8 - decimals];
    std::int64_t units = ticks / step;  // towards zero
    if (2 * std::abs(ticks - units * step) >= step)
        units += ticks < 0 ? -1 : 1;
    return Currency::fromScaled(units * kPow10[4 - decimals]);
}
