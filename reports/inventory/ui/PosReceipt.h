#pragma once
// The point-of-sale receipt: a 76.2 mm strip on the layout the program carries (rptPOS), not a template
// file, printed straight to the receipt printer (the workstation's "ReceiptPrinter", else the default
// printer) with no dialog. Main thread only.

#include "reports/inventory/PosReceiptData.h"

#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"

// The receipt's layout over its header (plPOSHead) and line (plPOSDet) pipelines, filled from the sale,
// with its pay types (plPOSPay) and its tender and change (plPOSTender: no row when none was kept).
class TPosReceiptReport {
public:
    explicit TPosReceiptReport(const TPosReceipt &sale);
    Report report;
    MemoryPipeline head, det, pay, tender;
};

// Prints the receipt of the sale of the code and number in the active year. A sale that is not there shows
// "Sorry !!! No Records Found." and ends the caller's action silently; a printer that fails is not reported.
void PrintPOSRcpt(int tranCode, int invNo);
// The same receipt written to a file device (PDF; text: a grid of 120 columns by 66 lines).
void WritePOSRcpt(int tranCode, int invNo, ReportDevice device, const QString &fileName);
