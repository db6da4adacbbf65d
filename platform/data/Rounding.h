#pragma once
// The program's one rounding of a figure to a number of decimals: half away from zero on the figure
// scaled as a double, so that 2.345 to two places is 2.35 (234.5 there) and 25.5875 to three is 25.588,
// though their binary values lie just below the half. Amounts rounded, shown and printed all take it.

// `value` rounded to `decimals` places (-12..12; a negative count rounds to tens, hundreds ...). Outside
// that range, or for a figure whose scaled value is beyond a double's whole numbers, `value` as it is.
double RoundHalfAway(double value, int decimals);
