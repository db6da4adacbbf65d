#pragma once
// The ledger printouts: the rows of the ledger rules written into the report data module's ledger
// datasets and pipelines and output through the shared report output.

#include "reports/finance/rules/LedgerData.h"

class TdmFinRpt;

// Writes the accounts into SelectedList and the result into cdsLedgMas / cdsLedgSumm (controls detached
// meanwhile, attached again also when a step fails).
void WriteLedgerData(TdmFinRpt &module, const QList<QPair<QString, QString>> &accounts,
                     const LedgerResult &r);

// The Preview button of the portrait type on the session's year: "No Account Selected!" when accounts is
// empty; otherwise builds, fills the data module's ledger datasets and outputs LedgerReport1 through the
// shared output ("Save Report": a PDF in the output folder). deptText names a chosen department in the
// period label. Returns the file written for a file output in outputFile.
bool PrintLedgerPortrait(const QList<QPair<QString, QString>> &accounts, LedgerOptions &options,
                         const QString &deptText = {}, QString *outputFile = nullptr);

// The run buttons of "Landscape - Format 1/2" and "Summary Report": rptLedger / rptLedger1 /
// rptLedgerSummary of the report data module through the shared output. The texts name the chosen
// branch, job and department in the filter caption.
bool PrintLedgerLandscape(const QList<QPair<QString, QString>> &accounts, LedgerOptions &options,
                          bool format2, const QString &branchText, const QString &jobText,
                          const QString &deptText, QString *outputFile = nullptr);
bool PrintLedgerSummary(const QList<QPair<QString, QString>> &accounts, const LedgerOptions &options,
                        QString *outputFile = nullptr);
