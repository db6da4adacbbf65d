// The shared pieces of the inventory rules (IvRules.h): a value of units at a per-unit cost rounded once,
// a date that follows the document's date, and the product figures settled again after an opening changes.

#include "IvRules.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ivrules {

Currency valueOfUnits(double quantity, double perUnit, int decimals) {
    static constexpr std::int64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    // Keeps both table indexes, 8 - decimals and 4 - decimals, inside kPow10.
    decimals = std::clamp(decimals, 0, 4);
    const long double e8 = std::nearbyint(static_cast<long double>(quantity) * perUnit * 1e8L);
    // Written as a negation so that a NaN is refused too; below 9.2e18 the cast to a 64-bit
    // integer is well defined.
    if (!(std::fabs(e8) < 9.2e18L))
        throw std::overflow_error("currency value out of range");
    const std::int64_t ticks = static_cast<std::int64_t>(e8);
    const std::int64_t step = kPow10[8 - decimals];
    std::int64_t units = ticks / step;  // towards zero
    const std::int64_t rest = ticks - units * step;
    // With two decimals, 1 x 1.005 gives ticks 100500000 and step 1000000: units 100, rest 500000.
    // Twice the rest reaches the step, so units becomes 101, which is 1.01.
    if (2 * (rest < 0 ? -rest : rest) >= step)
        units += ticks < 0 ? -1 : 1;
    return Currency::fromScaled(units * kPow10[4 - decimals]);
}

bool followDate(Field &docDate, const char *name, int days, bool fillEmpty) {
    Field &dep = docDate.Owner().FieldByName(QLatin1String(name));
    const QVariant &prior = docDate.PriorValue();
    // The comparison uses the prior value because docDate already holds the new date: with 30
    // days, 9 February counts as given by 10 January.
    const bool given =
        !dep.IsNull() && prior.isValid() && !prior.isNull() && dep.AsDate() == prior.toDate().addDays(days);
    if (docDate.IsNull() || !(given || (dep.IsNull() && fillEmpty)))
        return false;
    const QDateTime moved = docDate.AsDateTime().addDays(days);
    if (dep.AsDateTime() != moved) {
        Detach off({&dep});
        dep.SetAsDateTime(moved);
    }
    return true;
}

}  // namespace ivrules

void ivrules::settleOpenings(DbTransaction &tr, const QVariant &prodKey) {
    const QVariantHash p{{QStringLiteral("P"), prodKey}};
    const QVariantList first =
        ivsql::row(tr, QStringLiteral("SELECT MIN(VOUCHER_DATE) FROM I_TRANSPROD WHERE PRODKEY = :P"), p);
    // MIN over no rows yields one row holding null, so a product without movements skips the
    // revaluation but still gets the refresh below.
    if (!first.isEmpty() && first.at(0).isValid() && !first.at(0).isNull())
        ivsql::exec(tr, QStringLiteral("EXECUTE PROCEDURE PROC_IV_REAVERAGE(:P, :F)"),
                    {{QStringLiteral("P"), prodKey}, {QStringLiteral("F"), first.at(0)}});
    ivsql::exec(tr, QStringLiteral("EXECUTE PROCEDURE PROC_IV_REFRESHPROD(:P, 1, 1)"), p);
}
