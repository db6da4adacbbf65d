#include "Rounding.h"

#include <cmath>

double RoundHalfAway(double value, int decimals) {
    static const double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
    if (decimals < -12 || decimals > 12 || !std::isfinite(value))
        return value;
    const double p = powers[decimals < 0 ? -decimals : decimals];
    // Held as a double before it is split: 2.345 * 100 is 234.5 there, so the half-way case rounds up.
    volatile double held = decimals > 0 ? value * p : decimals < 0 ? value / p : value;
    const double scaled = held;
    if (std::fabs(scaled) >= 9007199254740992.0)
        return value;
    double whole = 0;
    const double frac = std::modf(scaled, &whole);
    const double r = whole + std::trunc(frac * 2);
    return decimals > 0 ? r / p : decimals < 0 ? r * p : r;
}
