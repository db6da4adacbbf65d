/*
 * Keeps one process-wide count per field address: a wrapped rule looks the count up each time it
 * runs, and a Detach scope raises it on entry and lowers it at its end.
 */
#include "IvFieldRules.h"

#include <QHash>

namespace ivrules {
namespace {
// How often each field is detached at present (nested scopes may detach one field twice).
QHash<const Field *, int> &detachedFields() {
    static QHash<const Field *, int> fields;
    return fields;
}
}  // namespace

FieldRule rule(FieldRule body) {
    return [body = std::move(body)](Field &f) {
        if (!detached(f))
            body(f);
    };
}

bool detached(const Field &field) {
    return detachedFields().value(&field, 0) > 0;
}

Detach::Detach(std::initializer_list<Field *> fields) {
    for (Field *f : fields)
        if (f) {
            ++detachedFields()[f];
            fields_ << f;
        }
}

Detach::Detach(DataSet &ds, std::initializer_list<const char *> names) {
    for (const char *n : names)
        if (Field *f = ds.FindField(QLatin1String(n))) {
            ++detachedFields()[f];
            fields_ << f;
        }
}

Detach::~Detach() {
    // An entry leaves the table at zero; the end of an inner scope keeps the outer one in force.
    for (Field *f : fields_)
        if (--detachedFields()[f] <= 0)
            detachedFields().remove(f);
}

}  // namespace ivrules
