/*
 * Prints one assembly document. The constructor reads the head, the lines and the issued rows by
 * one key into three in-memory pipelines, binds them to the report and then puts the heading on
 * the layout. PrintAssembly builds the new report completely before it touches the one shown
 * before, so a key without a head row leaves that preview open.
 */
#include "reports/inventory/ui/AssemblyReport.h"

#include "inventory/core/IvStatements.h"
#include "inventory/core/IvStockDocs.h"
#include "reports/inventory/ui/I_InvReportLayouts.h"
#include "shell/ReportDelivery.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/ReportHelpers.h"

#include <memory>

namespace {

// Rows are added as plain value lists, so this order has to match the columns of the lines
// statement.
const QStringList kLineFields{QStringLiteral("SLKEY"),    QStringLiteral("PRODCODE"),
                              QStringLiteral("PRODDESC"), QStringLiteral("LOCDESC"),
                              QStringLiteral("UNITDESC"), QStringLiteral("QUANTITY")};
const QStringList kItemFields{QStringLiteral("SLKEY"),    QStringLiteral("SUBKEY"),
                              QStringLiteral("PRODCODE"), QStringLiteral("PRODDESC"),
                              QStringLiteral("LOCDESC"),  QStringLiteral("UNITDESC"),
                              QStringLiteral("QUANTITY")};

// Owns the report last printed, because the output is handed a bare pointer into it.
std::unique_ptr<TAssemblyReport> printed;

}  // namespace

TAssemblyReport::TAssemblyReport(qint32 asmKey, const QString &heading)
    : head(QStringLiteral("plAsmHead"), {QStringLiteral("ASMNO"), QStringLiteral("ASMDATE")}),
      lines(QStringLiteral("plAsmDet"), kLineFields),
      items(QStringLiteral("plAsmItems"), kItemFields) {
    DbConnection &db = AcctDataConnection();
    const QVariantHash key{{QStringLiteral("ASMKEY"), asmKey}};
    const QVariantList h = ivsql::row(db, TIvStockDocs::AssemblyPrintHeadSql(), key);
    if (!h.isEmpty())
        head.addRow(h);
    for (const QVariantList &r : ivsql::rows(db, TIvStockDocs::AssemblyPrintLinesSql(), key)) lines.addRow(r);
    for (const QVariantList &r : ivsql::rows(db, TIvStockDocs::AssemblyPrintItemsSql(), key)) items.addRow(r);
    // Ties the issued rows to their line: a line with SLKEY 7 prints the items that carry 7.
    items.setMasterLink(&lines, {QStringLiteral("SLKEY")}, {QStringLiteral("SLKEY")});
    for (ReportPipeline *p : std::initializer_list<ReportPipeline *>{&head, &lines, &items})
        report.bindPipeline(p);
    LoadInventoryLayout(report, QStringLiteral("rptAssembly"));
    for (ReportComponent *c : report.findByName(QStringLiteral("dbASMDATE")))
        c->displayFormat = ShortDateFormat;
    SetReportText(QStringLiteral("lblHeading"), heading, &report);
}

void PrintAssembly(qint32 asmKey, const QString &heading) {
    auto next = std::make_unique<TAssemblyReport>(asmKey, heading);
    if (!next->found()) {
        ShowNoRecordsFound();
        return;
    }
    // The old tabs go first, since the assignment below destroys the report they show.
    if (printed)
        CloseReportPreviewTabs(&printed->report);
    printed = std::move(next);
    OutputReport(&printed->report, {.form = TReportOutput::Form::Letter, .title = heading});
}
