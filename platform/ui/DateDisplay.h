#pragma once
// The format a date, date-time or time value shows in where its field and column name none, so that the
// grids and the text editors show one date alike; empty for the other types.

#include "platform/data/Field.h"

inline QString DefaultDisplayFormat(FieldType type) {
    switch (type) {
        case FieldType::Date:
            return QStringLiteral("dd/mm/yyyy");
        case FieldType::DateTime:
            return QStringLiteral("dd/mm/yyyy hh:nn");
        case FieldType::Time:
            return QStringLiteral("hh:nn");
        default:
            return {};
    }
}
