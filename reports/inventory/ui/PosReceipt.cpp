/*
 * Reads one till sale, lays it out as a receipt and hands it to the report output. Printing and
 * writing to a file share the same path through send and differ in the device and in what happens
 * to errors: printing drops a device failure, writing lets it reach the caller. The report takes
 * its data from in-memory pipelines that are filled once from the sale, so the database is not
 * read again while the receipt is produced.
 */
#include "reports/inventory/ui/PosReceipt.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/report/ReportDevices.h"
#include "reports/inventory/ui/I_InvReportLayouts.h"
#include "shell/ReportDelivery.h"
#include "shell/core/Connections.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/ReportHelpers.h"

namespace {

void send(int tranCode, int invNo, ReportDevice deviceType, const QString &fileName) {
    const std::optional<TPosReceipt> sale =
        ReadPosReceipt(AcctDataConnection(), dmAccounts->AC_ActiveFinYrCode(), tranCode, invNo);
    if (!sale) {
        ShowNoRecordsFound();
        throw SilentAbort();
    }
    TPosReceiptReport receipt(*sale);
    Report &r = receipt.report;
    // Trimming makes a setting of blanks count as no printer name, and a file device gets no name
    // at all.
    r.printerName = deviceType == ReportDevice::Printer ? ReceiptPrinter.trimmed() : QString();
    // Only file devices other than PDF get the character grid; a PDF keeps the measures of the
    // layout.
    if (isFileDevice(deviceType) && deviceFileExtension(deviceType) != QLatin1String(".pdf")) {
        r.textColumns = 120;
        r.textLines = 66;
    }
    // The output has to be finished when this call returns, because the report and the pipelines
    // it is bound to are local to this function.
    OutputReport(&r, {.form = TReportOutput::Form::Direct, .device = deviceType, .file = fileName});
}

}  // namespace

TPosReceiptReport::TPosReceiptReport(const TPosReceipt &sale)
    : head(QStringLiteral("plPOSHead"),
           {QStringLiteral("INVNO"), QStringLiteral("INVDATE"), QStringLiteral("NETAMT"),
            QStringLiteral("DISC_AMOUNT"), QStringLiteral("TAX_AMOUNT"), QStringLiteral("PAIDAMOUNT"),
            QStringLiteral("TOTAMT"), QStringLiteral("BALANCEAMOUNT")}),
      det(QStringLiteral("plPOSDet"),
          {QStringLiteral("PRODDESC"), QStringLiteral("QUANTITY"), QStringLiteral("DTOTAL")}),
      pay(QStringLiteral("plPOSPay"), {QStringLiteral("PAYDESC"), QStringLiteral("AMOUNT")}),
      tender(QStringLiteral("plPOSTender"), {QStringLiteral("TENDERED"), QStringLiteral("CHANGE")}) {
    // Values are matched to columns by position: the third value, netAmt, lands under NETAMT, the
    // third name given to head above. A new column needs its name and its value at the same place.
    head.addRow({sale.invNo, sale.date, sale.netAmt.toDouble(), sale.discAmount.toDouble(),
                 sale.taxAmount.toDouble(), sale.paidAmount.toDouble(), sale.totAmt.toDouble(),
                 sale.balanceAmount.toDouble()});
    for (const TPosReceiptLine &l : sale.lines) det.addRow({l.description, l.quantity, l.total});
    for (const TPosReceiptPayment &p : sale.payments) pay.addRow({p.payType, p.amount.toDouble()});
    if (sale.tendered)
        tender.addRow({sale.tendered->toDouble(), sale.change.toDouble()});
    for (MemoryPipeline *p : {&head, &det, &pay, &tender}) report.bindPipeline(p);
    LoadInventoryLayout(report, QStringLiteral("rptPOS"));
    // The search can return several components, and each one found takes the session's short date
    // format.
    for (ReportComponent *c : report.findByName(QStringLiteral("dbINVDATE")))
        c->displayFormat = ShortDateFormat;
    SetReportText(QStringLiteral("CompanyName"), sale.companyName, &report);
    SetReportText(QStringLiteral("Address1"), sale.address1, &report);
    SetReportText(QStringLiteral("Address2"), sale.address2, &report);
    // Emptied on purpose of the layout's own text, so nothing the layout holds there is printed.
    SetReportText(QStringLiteral("Address3"), QString(), &report);
}

void PrintPOSRcpt(int tranCode, int invNo) {
    try {
        send(tranCode, invNo, ReportDevice::Printer, QString());
    } catch (const SilentAbort &) {
        // This handler has to stand before the general one, which could otherwise swallow the
        // abort and let the caller go on as if the sale had been found.
        throw;
    } catch (const std::exception &) {
        // A printer that is missing or fails loses the receipt; the sale stays saved.
    }
}

void WritePOSRcpt(int tranCode, int invNo, ReportDevice deviceType, const QString &fileName) {
    send(tranCode, invNo, deviceType, fileName);
}
