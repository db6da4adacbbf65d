#pragma once
// The printed assembly on the layout the program carries (rptAssembly): under the heading ("ASSEMBLED
// PRODUCTS" / "DISMANTLED PRODUCTS") the number and date, one row per line (code, description, location,
// unit, quantity) and under it the issued rows of that line. Output through the shared report output with
// the heading as title and a mail set-up without recipient. Main thread only.

#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"

#include <QString>

class TAssemblyReport {
public:
    // Reads the assembly of the key with its lines and issued rows.
    TAssemblyReport(qint32 asmKey, const QString &heading);
    bool found() const { return head.rowCount() > 0; }
    Report report;
    MemoryPipeline head, lines, items;
};

// The assembly to the report output (a preview tab unless another device is chosen); the report lives until
// the next assembly is printed.
void PrintAssembly(qint32 asmKey, const QString &heading);
