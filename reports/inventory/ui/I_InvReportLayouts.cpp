#include "reports/inventory/ui/I_InvReportLayouts.h"

#include "platform/report/Report.h"

#include <QFile>

void LoadInventoryLayout(Report &report, const QString &name) {
    QFile f(QStringLiteral(":/inventory/reports/") + name + QStringLiteral(".rtm"));
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Report layout missing: ") + name);
    report.loadFromData(f.readAll(), name);
    report.name = name;
}
