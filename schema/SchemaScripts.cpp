/*
 * Maps script names to embedded SQL resources and returns their text decoded as UTF-8, with one
 * shared reader that raises an error when a resource cannot be opened.
 */
#include "SchemaScripts.h"

#include <QFile>

#include <stdexcept>

QStringList schemaScriptNames() {
    return {QStringLiteral("AC"), QStringLiteral("IV"), QStringLiteral("AC_DEFAULTS"),
            QStringLiteral("IV_DEFAULTS")};
}

QString schemaScriptPath(const QString &name) {
    return QStringLiteral(":/schema/%1.sql").arg(name);
}

namespace {
QString readScript(const QString &name) {
    QFile f(schemaScriptPath(name));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Schema script %1 is missing from the program").arg(name).toStdString());
    return QString::fromUtf8(f.readAll());
}
}  // namespace

QString schemaScriptText(const QString &name) {
    // Only the company scripts pass, so "TS" is refused here although readScript can load it;
    // timesheetScriptText calls the reader directly.
    if (!schemaScriptNames().contains(name))
        throw std::runtime_error(QStringLiteral("Unknown schema script: %1").arg(name).toStdString());
    return readScript(name);
}

QString timesheetScriptText() {
    return readScript(QStringLiteral("TS"));
}
