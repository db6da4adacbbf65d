#pragma once
// The trial balance's printout: the rules' rows through the layout the screen carries. RunTrialBalance
// never prints after a database error: the error is shown and nothing is output.

#include "reports/finance/rules/TrialBalanceData.h"

class MemoryPipeline;
class Report;

// Fills the pipeline from the result, loads the carried layout into the report and sets its texts,
// columns, bands and amount formats (decimals of the base currency).
void PrepareTrialBalanceReport(Report &report, MemoryPipeline &pipeline, const TrialBalanceResult &r,
                               const TrialBalanceOptions &o, const QString &baseCurrency);
// The Generate button on the session's year: checks the control accounts, builds in a snapshot and
// outputs through the shared output. True when a report was output; messages (missing accounts, a
// database error) go through MessageDlg and nothing is output. outputFile receives a file written.
bool RunTrialBalance(Report &report, MemoryPipeline &pipeline, const TrialBalanceOptions &o,
                     QString *outputFile = nullptr);

// "Date cannot be less than financial year start date!" when from is before the year start.
bool TrialBalanceFromDateValid(const FinYearContext &year, const QDate &from);
