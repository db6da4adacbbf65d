#pragma once
// The definition of a field of an in-memory table built at run time: its name, type, size (characters for
// texts) and whether it is required; everything else as FieldDef has it.

#include "platform/data/Field.h"

inline FieldDef MakeFieldDef(const QString &name, FieldType type, int size = 0, bool required = false) {
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    d.required = required;
    return d;
}
