#pragma once
// The output of inventory documents: one report component per document layout ("INVVchReport" ...),
// the data pipelines the template files name, bound to the report data module's document datasets, and
// their traversal events (the product picture of a line, the running or closing footer); and the routine
// that loads the chosen template, applies the print options and sends the printout through the shared
// voucher output, addressed to the document's party. Installed into I_RptDataModule on first use. Main
// thread only.

#include "platform/report/Report.h"

#include <QString>

struct TIvVoucherOutput;

// Sets I_RptDataModule's output and template installation when they are not set yet (raises MolvoError
// without the module).
void EnsureInventoryVoucherOutput();
// The report component of a layout by its name, the pipelines bound; null for a name that is none of them.
Report *InventoryVoucherReport(const QString &name);
