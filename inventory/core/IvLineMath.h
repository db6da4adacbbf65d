#pragma once
// The line arithmetic of every inventory document: line amounts, base quantities, price conversion by
// unit factor and rate, line and document discounts, tax per line and per charge, and the document
// totals. Plain functions of plain values, so each document family's rules call them with the figures
// of their datasets and a family differs only by the rules it passes (how a figure is kept, which tax
// rounding, what the payable total counts). Any thread.
//
// Two roundings stand side by side: a figure kept "at four decimals" is the nearest ten-thousandth with
// ties to even (a fixed-point currency value); RoundN rounds half away from zero to the decimals of the
// document currency.

#include <functional>
#include <vector>

namespace ivmath {

enum class Keep {
    Exact,     // unrounded
    Four,      // at four decimals
    Decimals,  // RoundN to the decimals given
};

double at4(double value);
double keep(double value, Keep how, int decimals);

// The tax of an amount at a percentage: added to it (exclusive) or contained in it (inclusive), at
// four decimals. The module passes the accounts module's tax step.
using TaxOf = std::function<double(double amount, double percent, bool inclusive)>;

struct LineFigures {
    double amount = 0;  // QUANTITY x PRICE
    double net = 0;     // amount less the line discount
};
// The discount is taken at four decimals; amount and net are kept as the family keeps them.
LineFigures lineFigures(double quantity, double price, double discount, Keep amountKeep, Keep netKeep,
                        int decimals);

// QUANTITY x the unit's factor: the quantity in the product's base unit.
double baseQuantity(double quantity, double factor);
// A price kept per base unit in base currency as the price of one line unit in the document currency.
double priceOfBase(double basePrice, double factor, double rate);
// A line price of the document as a base-currency price of one base unit (the stock ledger's price).
double basePriceOf(double price, double factor, double rate);

// A discount percentage of an amount, rounded once to the decimals (percentOf: 0..4 places, half away
// from zero); 0 on an amount of 0.
double discountOfPercent(double amount, double percent, int decimals);
// The percentage a discount is of an amount, unrounded; 0 on an amount of 0.
double percentOfDiscount(double amount, double discount);
// The part of a source line's discount that goes with `now` of its `whole` quantity when `before` of it was
// drawn already, RoundN to the decimals; the parts of successive drawings add up to the whole discount.
double discountShare(double discount, double whole, double before, double now, int decimals);

// One taxed figure of a document: a line's net or a charge's amount, with the tax percentage of its tax
// code. `counted` false: it is taxed but does not enter the sum (a purchase charge not paid to the
// supplier).
struct Taxed {
    double amount = 0;
    double taxPercent = 0;
    bool counted = true;
};

struct TotalsRules {
    // A charge is taxed on its amount less the document discount percentage (sales side), or on its
    // amount as it stands (purchase side).
    bool chargeTaxLessDiscount = true;
    Keep taxKeep = Keep::Decimals;
    int taxDecimals = 2;  // the base currency's or the document currency's
    enum class Payable {
        None,              // the family keeps no payable total
        WithTax,           // lines - discount + charges + tax, whatever TAX_INCLUSIVE says
        TaxWhenExclusive,  // the tax only when prices exclude it
    };
    Payable payable = Payable::WithTax;
};

struct Totals {
    double lines = 0;    // sum of the line nets, at four decimals (AMOUNT)
    double charges = 0;  // sum of the counted charges, at four decimals (CHARGEAMOUNT)
    double tax = 0;      // kept as the rules say (TAX_AMOUNT)
    double payable = 0;  // RoundN to the document decimals, at four decimals (ACCAMOUNT)
};

// Each line's share of the document discount is its net x the discount percentage / 100; the taxable
// amount is the net less that share at four decimals, and so for a charge when the rules take the
// discount off charges.
Totals documentTotals(const std::vector<Taxed> &lines, const std::vector<Taxed> &charges, double discPercent,
                      double discAmount, bool taxInclusive, int decimals, const TotalsRules &rules,
                      const TaxOf &taxOf);

// The calculated figures of a sales-side header: AMOUNT + CHARGEAMOUNT, and the total with the document
// discount taken off and the tax added unless prices include it; both RoundN to the decimals.
struct HeaderFigures {
    double net = 0;
    double total = 0;
};
HeaderFigures salesHeaderFigures(double amount, double charges, double discount, double tax,
                                 bool taxInclusive, int decimals);

// The document discount on a base B: the amount of a percentage (rounded as discountOfPercent) and the
// percentage of an amount (unrounded); both 0 on a base of 0.
double documentDiscountOfPercent(double base, double percent, int decimals);
double documentPercentOfDiscount(double base, double discount);

// The landed-cost factor of a purchase: ((AMOUNT - DISC_AMOUNT) x rate + charges in base currency) /
// (rate x AMOUNT), or 1 when AMOUNT or the rate is not above 0.
double landedCostFactor(double amount, double discount, double rate, double chargesBase);
// The landed cost of one base unit in base currency: rate x net / base quantity x factor, kept as
// given; 0 when base quantity x factor is not above 0.
double landedUnitCost(double net, double baseQuantity, double rate, double factor, Keep how, int decimals);

}  // namespace ivmath
