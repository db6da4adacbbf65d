#pragma once
// Currency: a 4-decimal fixed-point amount (int64 scaled by 10^4), the arithmetic type of money.
// Conversions from double round half to even on the exact binary value; products and quotients are
// rounded the same way to 4 decimals. Overflow of the int64 range raises std::overflow_error.
// A plain value type: copy freely, no shared state, usable from any thread.

#include <QMetaType>
#include <QString>

#include <cstdint>

class Currency {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Currency() = default;
    constexpr Currency(int units) : v_(std::int64_t(units) * Scale) {}
    // A double would pass for whole units, its fraction lost: it goes through fromDouble.
    Currency(double) = delete;
    static constexpr Currency fromScaled(std::int64_t scaled) {
        Currency c;
        c.v_ = scaled;
        return c;
    }
    static Currency fromDouble(double value);
    // "1234.5", "-0.0001", "1,234.50" (group commas ignored). Returns false on anything else.
    static bool tryParse(const QString &text, Currency &out);

    constexpr std::int64_t scaled() const { return v_; }
    double toDouble() const { return double(v_) / double(Scale); }
    // Plain decimal text without trailing zeros beyond the point: "12.5", "-3", "0.0001".
    QString toString() const;

    Currency operator-() const { return fromScaled(-v_); }
    Currency operator+(Currency o) const;
    Currency operator-(Currency o) const;
    Currency operator*(Currency o) const;
    Currency operator/(Currency o) const;  // raises std::domain_error on division by zero
    Currency &operator+=(Currency o) { return *this = *this + o; }
    Currency &operator-=(Currency o) { return *this = *this - o; }
    Currency &operator*=(Currency o) { return *this = *this * o; }
    Currency &operator/=(Currency o) { return *this = *this / o; }

    friend constexpr bool operator==(Currency a, Currency b) { return a.v_ == b.v_; }
    friend constexpr auto operator<=>(Currency a, Currency b) { return a.v_ <=> b.v_; }

private:
    std::int64_t v_ = 0;
};

// A percentage of an amount, rounded once (half away from zero) to 0..4 decimals: the product is taken at
// eight decimals first, so 14.5% of 1.00 is 0.145 and gives 0.15 (through doubles it gave 0.14). Beyond
// that range it is taken in extended precision. Overflow raises std::overflow_error.
Currency percentOf(Currency amount, double percent, int decimals);

Q_DECLARE_METATYPE(Currency)
