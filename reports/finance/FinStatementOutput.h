#pragma once
// The profit and loss statement and the balance sheet put out through their layouts: the pipelines
// filled from the built statement, the layout's texts and formats, and the Preview / Print / Generate run
// on the session's year through the shared report output.

#include "reports/finance/rules/FinStatements.h"

class MemoryPipeline;
class Report;

// Fill the pipelines, load the layout of the type and set its texts and formats.
void PrepareProfitLossReport(Report &report, MemoryPipeline &lines, MemoryPipeline &accounts,
                             const ProfitLossResult &r, const ProfitLossOptions &o,
                             const FinYearContext &year, const QString &baseCurrency);
void PrepareBalanceSheetReport(Report &report, MemoryPipeline &lines, MemoryPipeline &accounts,
                               const BalanceSheetResult &r, const BalanceSheetOptions &o,
                               const QString &baseCurrency);

// The Preview / Print / Generate buttons on the session's year: build in a snapshot and output. A
// database error is shown and nothing is printed. outputFile receives a file written.
bool RunProfitLoss(Report &report, MemoryPipeline &lines, MemoryPipeline &accounts,
                   const ProfitLossOptions &o, QString *outputFile = nullptr);
bool RunBalanceSheet(Report &report, MemoryPipeline &lines, MemoryPipeline &accounts,
                     const BalanceSheetOptions &o, QString *outputFile = nullptr);
