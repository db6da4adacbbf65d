#pragma once
// The shared pieces of the voucher rules, for the accounts data module (the AcDataMdl*.cpp files) and the
// accounting documents that attach its rules (accounts/documents): the transaction-code families the rules
// branch on, the 4-decimal currency steps, a line's base amounts, the edit refusals every voucher header
// shares and the header's side fields. The generic dataset helpers they use with them (F, S, C,
// ensureEditing, the scope guards ...) are those of platform/data/DataSetScopes.h, also reached here.

#include "platform/data/DataSetScopes.h"
#include "shell/core/NumberFormats.h"

#include <QString>

#include <cmath>
#include <initializer_list>
#include <stdexcept>

namespace acrules {

using namespace dsutil;

inline bool inCodes(int code, std::initializer_list<int> codes) {
    for (int c : codes)
        if (c == code)
            return true;
    return false;
}
// Codes whose header amount is the sum of the lines' net amounts (invoice-like and payment-like).
inline bool isNetCode(int code) {
    return inCodes(code, {1, 2, 4, 10, 11, 12, 13, 14, 15, 16, 17, 21, 22});
}
// Codes whose header amount is the sum of the lines' FC_AMOUNT (receipts and journals).
inline bool isFcCode(int code) {
    return inCodes(code, {3, 5, 7, 19});
}
// Codes whose header carries the allocatable open item (invoices, notes, deposits, cash memos).
inline bool isInvoiceCode(int code) {
    return inCodes(code, {1, 2, 10, 11, 13, 14, 15, 17, 21, 22});
}
// Journal-like codes: the header carries no ledger account ("0").
inline bool isJournalCode(int code) {
    return inCodes(code, {5, 7, 19});
}

// RoundN (half away from zero) of a currency value, taken on its ten-thousandths: 1.005 gives 1.01, where
// through a double (1.00499...) it gave 1.00. Beyond RoundN's range it raises as RoundN does.
inline Currency roundC(Currency value, int decimals) {
    static constexpr std::int64_t kStep[] = {10000, 1000, 100, 10};
    const std::int64_t v = value.scaled();
    if (decimals >= 4 && decimals <= 12)
        return value;
    if (decimals < 0 || decimals > 12 || v > 1000000000000000 || v < -1000000000000000)
        return Currency::fromDouble(RoundN(value.toDouble(), decimals));
    const std::int64_t step = kStep[decimals];
    std::int64_t units = v / step;  // towards zero
    const std::int64_t rest = v - units * step;
    if (2 * (rest < 0 ? -rest : rest) >= step)
        units += v < 0 ? -1 : 1;
    return Currency::fromScaled(units * step);
}
// A product (or a quotient, as a product by the reciprocal) computed in extended precision on the
// ten-thousandths and turned back into a currency value: nearest ten-thousandth, ties to even.
inline Currency mulC(Currency value, long double factor) {
    const long double ticks = std::nearbyint(static_cast<long double>(value.scaled()) * factor);
    if (!(std::fabs(ticks) < 9.2e18L))
        throw std::overflow_error("currency value out of range");
    return Currency::fromScaled(static_cast<std::int64_t>(ticks));
}
// A value read without a field (ValueAt, Lookup) as a currency value: currency fields hold Currency.
inline Currency toCurrency(const QVariant &value) {
    if (value.typeId() == qMetaTypeId<Currency>())
        return value.value<Currency>();
    return Currency::fromDouble(value.toDouble());
}
// RoundN (half away from zero) of a double as a currency value: the same double for up to four decimals.
inline Currency roundedC(double value, int decimals) {
    return Currency::fromDouble(RoundN(value, decimals));
}
inline Currency absC(Currency value) {
    return value < Currency() ? -value : value;
}

// A voucher line's AMOUNT and DISC_AMOUNT from its FC_AMOUNT and DISC_FC_AMOUNT: times the rate and
// rounded to the base decimals (RoundN) in a foreign currency, the same values in the base currency.
void setLineBaseAmounts(DataSet &line, bool foreign, double rate, int baseDecimals);
// Every line's DISC_FC_AMOUNT set to 0, its after-post handler suspended meanwhile, the position kept.
void clearLineDiscounts(DataSet &lines);
// The header edit refusals every voucher screen shares: a cancelled voucher, and a voucher written by the
// inventory, shipping (outside its package) or real-estate module.
void refuseEditOfForeignVoucher(DataSet &header);

// NETDISCDRCR (the side opposite DR_CR), BASETOTDRCR and TOTDRCR (DR_CR) of a header's calculated fields.
inline void setSideFields(DataSet &header) {
    const QString side = S(header, "DR_CR");
    F(header, "NETDISCDRCR")
        .SetAsString(side == QLatin1String("D") ? QStringLiteral("C") : QStringLiteral("D"));
    F(header, "BASETOTDRCR").SetAsString(side);
    F(header, "TOTDRCR").SetAsString(side);
}

}  // namespace acrules
