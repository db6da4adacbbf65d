/*
 * Computes line amounts, unit and rate conversions, discounts, totals and landed costs from plain
 * numbers, with no state kept between calls. Callers choose how a figure is rounded through keep,
 * and supply the tax step as a callback. documentTotals taxes each line and charge by itself and
 * builds the payable figure from the unrounded sums.
 */
#include "IvLineMath.h"

#include <algorithm>

#include "platform/data/Currency.h"
#include "shell/core/NumberFormats.h"

namespace ivmath {

double at4(double value) {
    return Currency::fromDouble(value).toDouble();
}

double keep(double value, Keep how, int decimals) {
    switch (how) {
        case Keep::Four:
            return at4(value);
        case Keep::Decimals:
            return RoundN(value, decimals);
        case Keep::Exact:
            break;
    }
    return value;
}

LineFigures lineFigures(double quantity, double price, double discount, Keep amountKeep, Keep netKeep,
                        int decimals) {
    LineFigures f;
    f.amount = keep(quantity * price, amountKeep, decimals);
    f.net = keep(f.amount - at4(discount), netKeep, decimals);
    return f;
}

double baseQuantity(double quantity, double factor) {
    return quantity * factor;
}

double priceOfBase(double basePrice, double factor, double rate) {
    // A rate of 0 or less counts as 1. A base price of 2 with factor 12 and rate 4 gives 6, and
    // basePriceOf turns 6 back into 2.
    return basePrice * factor / (rate > 0 ? rate : 1);
}

double basePriceOf(double price, double factor, double rate) {
    return price / (factor != 0 ? factor : 1) * (rate > 0 ? rate : 1);
}

double discountOfPercent(double amount, double percent, int decimals) {
    return amount == 0 ? 0 : percentOf(Currency::fromDouble(amount), percent, decimals).toDouble();
}

double percentOfDiscount(double amount, double discount) {
    return amount == 0 ? 0 : discount / amount * 100;
}

double discountShare(double discount, double whole, double before, double now, int decimals) {
    // Without a positive whole there is nothing to divide by, so the full discount goes with the
    // drawing.
    if (whole <= 0)
        return discount;
    const auto upTo = [&](double q) {
        return RoundN(discount * std::clamp(q, 0.0, whole) / whole, decimals);
    };
    // Takes the difference of two rounded running totals, so rounding never piles up: a discount
    // of 10 over 3 units, drawn singly at two decimals, gives 3.33, 3.34 and 3.33. The clamp makes
    // quantities drawn beyond the whole add nothing.
    return RoundN(upTo(before + now) - upTo(before), decimals);
}

Totals documentTotals(const std::vector<Taxed> &lines, const std::vector<Taxed> &charges, double discPercent,
                      double discAmount, bool taxInclusive, int decimals, const TotalsRules &rules,
                      const TaxOf &taxOf) {
    double sumLines = 0, sumCharges = 0, tax = 0;
    for (const Taxed &l : lines) {
        if (l.counted)
            sumLines += l.amount;
        // Tax is added for an uncounted figure too; only the sum leaves it out.
        const double taxable = at4(l.amount) - discountOfPercent(at4(l.amount), discPercent, 4);
        tax += taxOf(taxable, l.taxPercent, taxInclusive);
    }
    for (const Taxed &c : charges) {
        if (c.counted)
            sumCharges += c.amount;
        const double taxable =
            at4(c.amount) -
            (rules.chargeTaxLessDiscount ? discountOfPercent(at4(c.amount), discPercent, 4) : 0);
        tax += taxOf(taxable, c.taxPercent, taxInclusive);
    }
    Totals t;
    t.lines = at4(sumLines);
    t.charges = at4(sumCharges);
    t.tax = keep(tax, rules.taxKeep, rules.taxDecimals);
    switch (rules.payable) {
        case TotalsRules::Payable::WithTax:
            t.payable = at4(RoundN(sumLines - discAmount + sumCharges + tax, decimals));
            break;
        case TotalsRules::Payable::TaxWhenExclusive:
            t.payable = at4(RoundN(sumLines - discAmount + sumCharges + (taxInclusive ? 0 : tax), decimals));
            break;
        case TotalsRules::Payable::None:
            break;
    }
    return t;
}

HeaderFigures salesHeaderFigures(double amount, double charges, double discount, double tax,
                                 bool taxInclusive, int decimals) {
    HeaderFigures h;
    h.net = RoundN(amount + charges, decimals);
    h.total = RoundN(amount + charges - discount + (taxInclusive ? 0 : tax), decimals);
    return h;
}

double documentDiscountOfPercent(double base, double percent, int decimals) {
    return discountOfPercent(base, percent, decimals);
}

double documentPercentOfDiscount(double base, double discount) {
    return base == 0 ? 0 : discount / base * 100;
}

double landedCostFactor(double amount, double discount, double rate, double chargesBase) {
    // The negated comparisons also send a NaN to the factor 1.
    if (!(amount > 0) || !(rate > 0))
        return 1;
    // Amount 100, discount 10, rate 2 and charges 30 give (180 + 30) / 200 = 1.05.
    return ((amount - discount) * rate + chargesBase) / (rate * amount);
}

double landedUnitCost(double net, double baseQuantity, double rate, double factor, Keep how, int decimals) {
    if (!(baseQuantity * factor > 0))
        return 0;
    // Rate 2, net 60, base quantity 12 and factor 1.05 give 10.5.
    return keep(rate * net / baseQuantity * factor, how, decimals);
}

}  // namespace ivmath
