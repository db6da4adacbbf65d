/*
 * Runs one query with fresh parameters and feeds its rows, through a pipeline bound once at
 * construction, to a report layout read from the program's resources.
 */
#include "accounts/core/ui/QueryPrint.h"

#include "platform/db/Database.h"
#include "shell/ReportDelivery.h"
#include "shell/core/DataChain.h"
#include "shell/core/Errors.h"

#include <QFile>

QueryPrint::QueryPrint(const QString &sql, const QString &rowsName, const QString &pipelineName)
    : rows(rowsName), pipeline(pipelineName, rows) {
    query.SetSQL(sql);
    rows.SetProvider(&provider);
    report.bindPipeline(&pipeline);
}

bool QueryPrint::Load(const QString &layoutFile, const QVariantHash &params) {
    QFile layout(QStringLiteral(":/accounts/layouts/") + layoutFile);
    if (!layout.open(QIODevice::ReadOnly))
        throw EMvException(QStringLiteral("Report template missing.."));
    // The instance is kept and loaded again, so the rows are closed first and Open then runs with
    // the new parameters.
    rows.Close();
    query.SetConnection(&AcctDataConnection());
    for (auto it = params.cbegin(); it != params.cend(); ++it) query.SetParam(it.key(), it.value());
    rows.Open();
    if (rows.IsEmpty()) {
        ShowNoRecordsFound();
        return false;
    }
    report.loadFromData(layout.readAll(), layoutFile);
    return true;
}
