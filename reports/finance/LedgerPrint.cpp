/*
 * Prints the ledger in three shapes (portrait, landscape and summary), all by the same path. Each
 * print function clears the caller's output path, reads its rows for the active year, loads them
 * into the shared data module, sets the labels and hands a report to OutputReport. The portrait
 * ledger goes through the datasets filled by WriteLedgerData, while the other two fill pipelines
 * directly. The data module is shared by all runs, so old rows have to be reset or cleared before
 * new ones go in. The output path is filled in last, once the report has been output.
 */
#include "reports/finance/LedgerPrint.h"

#include "platform/data/Currency.h"
#include "platform/report/ReportDevices.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/WaitWindow.h"
#include "reports/finance/FinRptDataModule.h"
#include "reports/finance/rules/FinSession.h"
#include "shell/ReportDelivery.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/ReportHelpers.h"

// The order matters: ResetLedgerData comes first so that rows of an earlier run do not mix with
// the new ones, and FinishLedgerData comes last, when the accounts, rows and summary are all in
// place.
void WriteLedgerData(TdmFinRpt &m, const QList<QPair<QString, QString>> &accounts, const LedgerResult &r) {
    m.ResetLedgerData();
    DataSet &rows = m.cdsLedgMas;
    rows.DisableControls();
    m.cdsLedgSumm.DisableControls();
    // The destructor runs after FinishLedgerData on the normal path, so attached controls are
    // woken once for the complete data and not for each appended row.
    struct Attach {
        TdmFinRpt &m;
        ~Attach() {
            m.cdsLedgMas.EnableControls();
            m.cdsLedgSumm.EnableControls();
        }
    } attach{m};
    for (const auto &[code, name] : accounts) m.SelectedList.AppendRecord({code, name});
    // An invalid date and an empty text are stored as null, so the datasets can tell "no value"
    // from a real one.
    auto date = [](const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(); };
    auto text = [](const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    // The values are matched to the fields of cdsLedgMas by position, so a change in the field
    // order has to be made here too. A Voucher_No of 0 means no voucher number and is stored as
    // null.
    for (const LedgerRow &x : r.rows)
        rows.AppendRecord({date(x.Voucher_Date), x.Tran_Code, x.Tran_No, x.Serial_NO, text(x.Tran_Abbrev),
                           x.Voucher_No ? QVariant(x.Voucher_No) : QVariant(), text(x.Ref_Doc_No),
                           date(x.Ref_Doc_Date), x.Ac_Code, x.Ac_Name, x.Narration,
                           QVariant::fromValue(Currency::fromDouble(x.Debit)),
                           QVariant::fromValue(Currency::fromDouble(x.Credit)),
                           QVariant::fromValue(Currency::fromDouble(x.Balance)), text(x.Job_No),
                           text(x.Cheque_No), date(x.Cheque_Date), text(x.Bank), text(x.DeptCode)});
    // The fourth field of a summary row is deliberately passed as null here; only the account and
    // its two current totals come from the result.
    for (const LedgerSummRow &s : r.summary)
        m.cdsLedgSumm.AppendRecord({s.Ac_Code, QVariant::fromValue(Currency::fromDouble(s.CurrDr)),
                                    QVariant::fromValue(Currency::fromDouble(s.CurrCr)), QVariant()});
    m.FinishLedgerData();
}

// Returns false only when no account is given; a data module that does not exist throws instead.
// The labels are built from options after the read, so they show the options as they stand at that
// point.
bool PrintLedgerPortrait(const QList<QPair<QString, QString>> &accounts, LedgerOptions &options,
                         const QString &deptText, QString *outputFile) {
    if (outputFile)
        outputFile->clear();
    if (accounts.isEmpty()) {
        MessageDlg(NoAccountSelectedMessage, mtInformation, mbOK);
        return false;
    }
    if (!dmFinRpt)
        throw MolvoError(QStringLiteral("The financial report data module has not been created."));
    TdmFinRpt &m = *dmFinRpt;
    LedgerResult result;
    {
        // The inner block ends the wait cursor before the data is written and the report is
        // output.
        WaitCursor wait;
        result = ReadLedgerPortrait(ActiveFinYear(), accounts, options);
    }
    WriteLedgerData(m, accounts, result);

    Report &report = m.LedgerReport1;
    // The device and the period label are set on LedgerReport2 as well, although only
    // LedgerReport1 is passed to OutputReport, so the two have to be kept in step.
    const ReportDevice device = DeviceOfChoice(options.output);
    report.deviceType = device;
    m.LedgerReport2.deviceType = device;
    QString period = options.fromDate.toString(QtShortDateFormat()) + QStringLiteral(" - ") +
                     options.toDate.toString(QtShortDateFormat());
    // The department goes in front of the dates, and its code stands in when no text was given:
    // code "D1" with an empty deptText gives "DEPARTMENT: D1", three spaces, then the period.
    if (!options.deptCode.isEmpty())
        period = QStringLiteral("DEPARTMENT: ") + (deptText.isEmpty() ? options.deptCode : deptText) +
                 QStringLiteral("   ") + period;
    SetReportText(QStringLiteral("FromToLabel"), period, &report);
    SetReportText(QStringLiteral("FromToLabel2"), period, &m.LedgerReport2);
    FormatReportAmounts(ActiveBaseCurrency(), &report);
    // A saved report asks for PDF itself, whatever options.output says. The other branch passes no
    // device, because the chosen one was already set on the report above.
    if (options.saveReport) {
        OutputReport(&report, {.title = QStringLiteral("Ledger ") + result.rows.last().Ac_Name.trimmed(),
                               .device = ReportDevice::Pdf,
                               .singlePage = true});
    } else {
        OutputReport(&report, {.title = QStringLiteral("Ledger"), .singlePage = true});
    }
    // The report is asked for its device after the output, rather than the local device, because
    // the saved branch requests PDF regardless of the earlier choice.
    if (outputFile && isFileDevice(report.deviceType))
        *outputFile = report.textFileName;
    return true;
}

namespace {
// Gives null for an invalid date, so optional dates reach the pipeline as missing values.
QVariant dateOrNull(const QDate &d) {
    return d.isValid() ? QVariant(d) : QVariant();
}
}  // namespace

// Returns false both when no account is given and when the accounts have no rows in the period;
// each case shows its own message. Past the empty check, result.rows has at least one row, which
// the title of a saved report relies on.
bool PrintLedgerLandscape(const QList<QPair<QString, QString>> &accounts, LedgerOptions &options,
                          bool format2, const QString &branchText, const QString &jobText,
                          const QString &deptText, QString *outputFile) {
    if (outputFile)
        outputFile->clear();
    if (accounts.isEmpty()) {
        MessageDlg(NoAccountSelectedLandscapeMessage, mtInformation, mbOK);
        return false;
    }
    if (!dmFinRpt)
        throw MolvoError(QStringLiteral("The financial report data module has not been created."));
    TdmFinRpt &m = *dmFinRpt;
    QString caption;
    if (!options.branchCode.isEmpty())
        caption = QStringLiteral(" BRANCH: ") + branchText;
    // The caption grows from the right: the branch is set first, then the job or department is put
    // in front. A job wins over a department, so with both chosen only the job is named. Job "J7"
    // and branch "Main" give "JOB NO: J7" followed by "BRANCH: Main".
    if (!options.jobNo.isEmpty())
        caption = QStringLiteral(" JOB NO: ") + jobText + QStringLiteral("  ") + caption;
    else if (!options.deptCode.isEmpty())
        caption = QStringLiteral(" DEPARTMENT: ") + deptText + QStringLiteral("  ") + caption;
    LandscapeResult result;
    {
        WaitCursor wait;
        result = ReadLedgerLandscape(ActiveFinYear(), accounts, options);
    }
    // The pipeline and the details are emptied here too, so that the data module does not keep the
    // rows of an earlier run.
    if (result.rows.isEmpty()) {
        m.LedgMasPipeline.clear();
        m.SetLandscapeDetails({});
        MessageDlg(NoTransactionsMessage, mtInformation, mbOK);
        return false;
    }
    m.LedgMasPipeline.clear();
    // Values are positional, so their order has to match the pipeline's fields. Only the reference
    // and cheque dates can become null; the voucher date is passed as it is.
    for (const LandscapeRow &r : result.rows)
        m.LedgMasPipeline.addRow({r.AC_CODE,
                                  r.AC_NAME,
                                  r.VOUCHER_DATE,
                                  r.TRAN_CODE,
                                  r.TRAN_NO,
                                  r.SERIAL_NO,
                                  r.TRAN_ABBREV,
                                  r.VOUCHER_NO,
                                  r.REF_DOC_NO,
                                  dateOrNull(r.REF_DOC_DATE),
                                  r.NARRATION,
                                  r.DEPTCODE,
                                  r.JOB_NO,
                                  r.CHEQUE_NO,
                                  dateOrNull(r.CHEQUE_DATE),
                                  r.DEBIT.toDouble(),
                                  r.CREDIT.toDouble(),
                                  r.BALANCE.toDouble(),
                                  r.AAMOUNT.toDouble(),
                                  r.OP_DEBIT.toDouble(),
                                  r.OP_CREDIT.toDouble(),
                                  r.OP_NARRATION,
                                  r.TOTALDEBIT.toDouble(),
                                  r.TOTALCREDIT.toDouble()});
    // Groups the detail lines by transaction, keyed by code and number. A transaction with code 3,
    // number 120 and four lines becomes four entries under {3, 120}. QMultiHash returns the values
    // of one key latest first, so the order of result.details is not kept by itself; SERIAL_NO
    // travels in each entry.
    QMultiHash<QPair<int, qint64>, QVariantList> details;
    for (const LandscapeDetail &d : result.details)
        details.insert({d.TRAN_CODE, d.TRAN_NO},
                       {d.TRAN_CODE, d.TRAN_NO, d.SERIAL_NO, d.AC_CODE, d.AC_NAME, d.NARRATION, d.DEPTCODE,
                        d.JOB_NO, d.DEBIT.toDouble(), d.CREDIT.toDouble()});
    m.SetLandscapeDetails(std::move(details));

    Report &report = format2 ? m.rptLedger1 : m.rptLedger;
    // The details are loaded whether or not they are shown; this switch alone decides if the
    // subreport appears. It is set on each run because the report object is reused.
    SetReportComponentVisible(QStringLiteral("LedgDetSubReport"), options.expanded, &report);
    FormatReportAmounts(ActiveBaseCurrency(), &report);
    SetReportText(QStringLiteral("FromToLabel"),
                  caption + options.fromDate.toString(QtShortDateFormat()) + QStringLiteral(" - ") +
                      options.toDate.toString(QtShortDateFormat()),
                  &report);
    // "Output Report to" plays no part here: a saved report is a PDF, any other run a preview.
    if (options.saveReport)
        OutputReport(&report, {.title = QStringLiteral("Ledger ") + result.rows.last().AC_NAME.trimmed(),
                               .device = ReportDevice::Pdf,
                               .singlePage = true});
    else
        OutputReport(&report,
                     {.title = QStringLiteral("Ledger"), .device = ReportDevice::Screen, .singlePage = true});
    if (outputFile && isFileDevice(report.deviceType))
        *outputFile = report.textFileName;
    return true;
}

// There is no early return for an empty list here, unlike in the two ledgers: true only tells that
// the output was reached.
bool PrintLedgerSummary(const QList<QPair<QString, QString>> &accounts, const LedgerOptions &options,
                        QString *outputFile) {
    if (outputFile)
        outputFile->clear();
    if (!dmFinRpt)
        throw MolvoError(QStringLiteral("The financial report data module has not been created."));
    TdmFinRpt &m = *dmFinRpt;
    QList<LedgerSummaryRow> rows;
    {
        WaitCursor wait;
        rows = ReadLedgerSummary(ActiveFinYear(), accounts, options.fromDate, options.toDate);
    }
    m.LedgerSummaryPipeline.clear();
    for (const LedgerSummaryRow &r : rows)
        m.LedgerSummaryPipeline.addRow(
            {r.ac_code, r.ac_name, r.op_bal.toDouble(), r.cur_bal.toDouble(), r.balance.toDouble()});
    Report &report = m.rptLedgerSummary;
    const QString from = options.fromDate.toString(QtShortDateFormat());
    const QString to = options.toDate.toString(QtShortDateFormat());
    FormatReportAmounts(ActiveBaseCurrency(), &report);
    SetReportText(QStringLiteral("FromTo"), from + QStringLiteral(" - ") + to, &report);
    // The opening balance is the one at the end of the day before the period: a period from 1
    // April is labelled as on 31 March.
    SetReportText(QStringLiteral("lblOp"),
                  QStringLiteral("(as on ") + options.fromDate.addDays(-1).toString(QtShortDateFormat()) +
                      QLatin1Char(')'),
                  &report);
    SetReportText(QStringLiteral("lblCur"),
                  QLatin1Char('(') + from + QStringLiteral(" - ") + to + QLatin1Char(')'), &report);
    SetReportText(QStringLiteral("lblClosing"), QStringLiteral("(as on ") + to + QLatin1Char(')'), &report);
    OutputReport(&report, {.title = QStringLiteral("Ledger Summary"),
                           .device = options.saveReport ? ReportDevice::Pdf : ReportDevice::Screen,
                           .singlePage = true});
    if (outputFile && isFileDevice(report.deviceType))
        *outputFile = report.textFileName;
    return true;
}
