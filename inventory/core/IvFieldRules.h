#pragma once
// The inventory data module's field rules, for its rules and the inventory screens: a validate rule that
// does nothing while its field is detached, and the scope that detaches fields to write them without their
// rules.

#include "platform/data/DataSet.h"

#include <QList>

#include <functional>
#include <initializer_list>

namespace ivrules {

using FieldRule = std::function<void(Field &)>;

// A field's validate rule as the module attaches it: it does nothing while the field is detached (a
// write "without its rule", a copy that suspends the target's rules). Detaching never moves the rule
// itself, so a rule may write its own field without its rule while it runs.
FieldRule rule(FieldRule body);
bool detached(const Field &field);
// Detaches the fields' rules for a scope, also when the scope ends by an error.
class Detach {
public:
    Detach(std::initializer_list<Field *> fields);
    Detach(DataSet &ds, std::initializer_list<const char *> names);
    ~Detach();
    Detach(const Detach &) = delete;
    Detach &operator=(const Detach &) = delete;

private:
    QList<Field *> fields_;
};

}  // namespace ivrules
