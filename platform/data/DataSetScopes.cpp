/*
 * Trims the ends of text and finds or adds dataset fields by Latin-1 name.
 */
#include "platform/data/DataSetScopes.h"

#include "platform/data/Field.h"
#include "platform/data/FieldDefs.h"

namespace dsutil {

QString trimControl(const QString &text) {
    // For " a\n" the loops leave from 1 and to 2, giving "a"; all-blank text meets at from == to.
    qsizetype from = 0, to = text.size();
    while (from < to && text.at(from).unicode() <= 0x20) ++from;
    while (to > from && text.at(to - 1).unicode() <= 0x20) --to;
    return text.mid(from, to - from);
}

Field &declare(DataSet &ds, const char *name) {
    // An existing field is returned with its type unchanged, so repeated declarations are
    // harmless.
    if (Field *f = ds.FindField(QLatin1String(name)))
        return *f;
    FieldDef def;
    def.name = QLatin1String(name);
    def.type = FieldType::Unknown;
    return ds.AddField(def);
}

Field &declareCurrencyCalc(DataSet &ds, const char *name) {
    return ds.AddCalcField(QLatin1String(name), FieldType::Currency);
}

}  // namespace dsutil
