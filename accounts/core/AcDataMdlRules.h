#pragma once
// Small shared pieces of the accounts data module's rules (the AcDataMdl*.cpp files): field access by
// name, the transaction-code families the rules branch on, the 4-decimal currency steps the rules name,
// and scope guards for bound controls and positions. Internal to accounts/core.

#include "platform/data/DataSet.h"
#include "shell/core/NumberFormats.h"

#include <QString>

#include <cmath>
#include <exception>
#include <initializer_list>
#include <stdexcept>

namespace acrules {

inline Field &F(DataSet &ds, const char *name) {
    return ds.FieldByName(QLatin1String(name));
}
inline QString S(DataSet &ds, const char *name) {
    return ds.FieldByName(QLatin1String(name)).AsString();
}
inline Currency C(DataSet &ds, const char *name) {
    return ds.FieldByName(QLatin1String(name)).AsCurrency();
}

// Puts the dataset into edit unless it is being edited or inserted already.
inline void ensureEditing(DataSet &ds) {
    if (!ds.IsEditing())
        ds.Edit();
}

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

// RoundN (half away from zero) of a currency value.
inline Currency roundC(Currency value, int decimals) {
    return Currency::fromDouble(RoundN(value.toDouble(), decimals));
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
inline Currency absC(Currency value) {
    return value < Currency() ? -value : value;
}

// The text without leading and trailing blanks and control characters.
QString trimControl(const QString &text);

// A declared data field that takes its column's type when the dataset opens, so field events can be
// attached before the first open.
Field &declare(DataSet &ds, const char *name);
Field &declareCurrencyCalc(DataSet &ds, const char *name);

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

// Disables the dataset's bound controls for a scope, enabling them again also on an error.
class ControlsOff {
public:
    explicit ControlsOff(DataSet &ds) : ds_(ds) { ds_.DisableControls(); }
    ~ControlsOff() { ds_.EnableControls(); }
    ControlsOff(const ControlsOff &) = delete;
    ControlsOff &operator=(const ControlsOff &) = delete;

private:
    DataSet &ds_;
};

// Returns the dataset to the row it stood on when the scope ends (when that row is still shown).
class KeepPosition {
public:
    explicit KeepPosition(DataSet &ds) : ds_(ds), mark_(ds.Active() ? ds.GetBookmark() : Bookmark{}) {}
    ~KeepPosition() {
        // Only where the cursor stands is at stake here; a failure to move back must not hide the
        // error that may be unwinding the scope.
        try {
            if (!mark_.isNull() && ds_.Active() && !ds_.IsEditing() && ds_.BookmarkValid(mark_))
                ds_.GotoBookmark(mark_);
        } catch (...) {
        }
    }
    KeepPosition(const KeepPosition &) = delete;
    KeepPosition &operator=(const KeepPosition &) = delete;

private:
    DataSet &ds_;
    Bookmark mark_;
};

// Shows every row of the dataset for a scope (its filter switched off) and puts the filter back
// afterwards, also on an error; a row the scope left half-edited by its error is cancelled first.
class FilterOff {
public:
    explicit FilterOff(DataSet &ds) : ds_(ds), was_(ds.Filtered()), unwinding_(std::uncaught_exceptions()) {
        ds_.SetFiltered(false);
    }
    ~FilterOff() {
        try {
            if (std::uncaught_exceptions() > unwinding_ && ds_.IsEditing())
                ds_.Cancel();
            ds_.SetFiltered(was_);
        } catch (...) {
        }
    }
    FilterOff(const FilterOff &) = delete;
    FilterOff &operator=(const FilterOff &) = delete;

private:
    DataSet &ds_;
    bool was_;
    int unwinding_;
};

// Sets a flag for a scope (the suspend switch of a handler that must not run while the scope runs).
class Suspended {
public:
    explicit Suspended(bool &flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~Suspended() { flag_ = old_; }
    Suspended(const Suspended &) = delete;
    Suspended &operator=(const Suspended &) = delete;

private:
    bool &flag_;
    bool old_;
};

}  // namespace acrules
