#include "IvRules.h"

namespace ivrules {

bool followDate(Field &docDate, const char *name, int days, bool fillEmpty) {
    Field &dep = docDate.Owner().FieldByName(QLatin1String(name));
    const QVariant &prior = docDate.PriorValue();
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
    if (!first.isEmpty() && first.at(0).isValid() && !first.at(0).isNull())
        ivsql::exec(tr, QStringLiteral("EXECUTE PROCEDURE PROC_IV_REAVERAGE(:P, :F)"),
                    {{QStringLiteral("P"), prodKey}, {QStringLiteral("F"), first.at(0)}});
    ivsql::exec(tr, QStringLiteral("EXECUTE PROCEDURE PROC_IV_REFRESHPROD(:P, 1, 1)"), p);
}
