/*
 * Takes trial-balance options through to a finished output. RunTrialBalance reads the rows first
 * and stops with a message if accounts are missing or the database fails. Otherwise
 * PrepareTrialBalanceReport fills the pipeline and adapts the loaded layout to the type and
 * columns, and OutputReport sends it to the PDF or the chosen device. The report and pipeline
 * belong to the caller and stay linked after preparation, so the pipeline must live as long as the
 * report may print.
 */
#include "reports/finance/TrialBalancePrint.h"

#include "platform/data/ExceptionText.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDevices.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/WaitWindow.h"
#include "reports/finance/FinRptDataModule.h"
#include "reports/finance/rules/FinSession.h"
#include "shell/ReportDelivery.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/TextUtils.h"

// The order matters: the layout is loaded before texts, bands and fields are changed, because
// those changes act on the loaded components.
void PrepareTrialBalanceReport(Report &report, MemoryPipeline &pipeline, const TrialBalanceResult &r,
                               const TrialBalanceOptions &o, const QString &baseCurrency) {
    pipeline.clear();
    const bool detailed = o.type == TbType::Detailed;
    for (const TrialBalanceRow &row : r.visible) {
        // Hidden lines still count in the group and grand totals: their amounts stay, the texts go.
        bool print = true;
        // In the detailed Opening mode, an account with no opening amounts and a current debit of
        // 50 gets print = false, yet its 50 still enters the pipeline. The All and Closing modes
        // skip no line on account of zero amounts.
        if (detailed && o.columns == TbColumns::Opening)
            print = !(row.OP_DEBIT == Currency() && row.OP_CREDIT == Currency());
        else if (detailed && o.columns == TbColumns::Current)
            print = !(row.CUR_DEBIT == Currency() && row.CUR_CREDIT == Currency());
        // Applied after the column test and can only turn a line off, never back on.
        if (detailed && o.suppressRecPay &&
            (row.SUB_GROUP_TYPE == QLatin1String("R") || row.SUB_GROUP_TYPE == QLatin1String("P")))
            print = false;
        // Values are matched to fields by position, so the order here must stay that of the
        // pipeline's fields. The print flag is the one the detail band reads back as PRINTLINE.
        pipeline.addRow({row.L1_CODE, row.L1_NAME, row.L2_CODE, row.L2_NAME, row.L3_CODE, row.L3_NAME,
                         row.AC_CODE, row.AC_NAME, row.SUB_GROUP_TYPE, row.OP_DEBIT.toDouble(),
                         row.OP_CREDIT.toDouble(), row.CUR_DEBIT.toDouble(), row.CUR_CREDIT.toDouble(),
                         row.CL_DEBIT().toDouble(), row.CL_CREDIT().toDouble(), print,
                         QStringLiteral("Total: ") + ProperCase(row.L1_NAME),
                         QStringLiteral("Total: ") + ProperCase(row.L2_NAME),
                         detailed ? QStringLiteral("Total: ") + ProperCase(row.L3_NAME) : row.L3_NAME});
    }
    report.bindPipeline(&pipeline);
    LoadCarriedLayout(report, QStringLiteral("TrialBalance"));
    report.documentName = QStringLiteral("Trial Balance");
    report.email.attachmentName = QStringLiteral("Trial Balance.pdf");
    SetReportText(QStringLiteral("HdgLabel"),
                  QStringLiteral("TRIAL BALANCE    ") + o.fromDate.toString(QtShortDateFormat()) +
                      QStringLiteral(" - ") + o.toDate.toString(QtShortDateFormat()),
                  &report);
    // Detail lines the traversal rules leave out print as an empty band of no height.
    report.onBand(QStringLiteral("RptDetBand")).beforePrint = [&pipeline, detailed](ReportBand &b) {
        // Runs while the report prints, after this function has returned. That is why detailed is
        // captured by value, while pipeline refers to the caller's object and gives the current
        // row.
        b.visible = detailed && pipeline.value(QStringLiteral("PRINTLINE")).toBool();
    };
    for (const char *band : {"GH2", "GF2", "GH3"})
        SetReportComponentVisible(QString::fromLatin1(band), detailed, &report);
    // Summary switches the detail band off outright; in the detailed type the handler above
    // decides line by line.
    if (!detailed)
        SetReportComponentVisible(QStringLiteral("RptDetBand"), false, &report);
    SetReportFontStyleByTag(5, detailed ? fsBold : 0, &report);
    SetReportFontColorByTag(3, detailed ? QColor(Qt::blue) : QColor(Qt::black), &report);
    // Single-column modes keep one pair under the third caption.
    if (o.columns != TbColumns::All) {
        // The closing captions are left out of this list because they stay and head the remaining
        // pair of columns.
        for (const char *n : {"CapOpening", "CapCurrent", "CapOpDr", "CapOpCr", "CapCurDr", "CapCurCr"})
            SetReportComponentVisible(QString::fromLatin1(n), false, &report);
        const QString prefix = o.columns == TbColumns::Opening   ? QStringLiteral("OP_")
                               : o.columns == TbColumns::Current ? QStringLiteral("CUR_")
                                                                 : QStringLiteral("CL_");
        SetReportText(QStringLiteral("CapClosing"),
                      o.columns == TbColumns::Opening   ? QStringLiteral("Opening Period")
                      : o.columns == TbColumns::Current ? QStringLiteral("Current Period")
                                                        : QStringLiteral("Closing Period"),
                      &report);
        // The closing components are pointed at the chosen pair: in Opening mode CL_DEBIT becomes
        // OP_DEBIT, while components that already held OP_ or CUR_ fields are hidden. The else
        // keeps a field just rewritten from being hidden in the same pass. A second pass over the
        // same layout would hide it, so this relies on the fresh load above.
        report.forEachComponent([&prefix](ReportComponent &c) {
            const QString f = c.field.toUpper();
            if (f.startsWith(QLatin1String("CL_")))
                c.field = prefix + f.mid(3);
            else if (f.startsWith(QLatin1String("OP_")) || f.startsWith(QLatin1String("CUR_")))
                c.visible = false;
        });
    }
    FormatReportAmounts(baseCurrency, &report);
}

// The year's first day itself passes. An invalid date also passes, without a message.
bool TrialBalanceFromDateValid(const FinYearContext &year, const QDate &from) {
    if (from.isValid() && from < year.startDate) {
        MessageDlg(TbFromDateMessage, mtWarning, mbOK);
        return false;
    }
    return true;
}

bool RunTrialBalance(Report &report, MemoryPipeline &pipeline, const TrialBalanceOptions &o,
                     QString *outputFile) {
    if (outputFile)
        outputFile->clear();
    TrialBalanceResult result;
    try {
        // Lives only inside the try block, so it is already gone when the handler below shows the
        // database error.
        WaitCursor wait;
        std::optional<TrialBalanceResult> read = ReadTrialBalance(ActiveFinYear(), o);
        if (!read) {
            MessageDlg(TbMissingAccountsMessage, mtInformation, mbOK);
            return false;
        }
        // Moved out only after a complete read. Errors other than DbError are not caught here and
        // go to the caller.
        result = std::move(*read);
    } catch (const DbError &e) {
        // Rows built before a failure are not a trial balance: show the error, print nothing.
        MessageDlg(dbErrorText(e), mtError, mbOK);
        return false;
    }
    PrepareTrialBalanceReport(report, pipeline, result, o, ActiveBaseCurrency());
    // Saving takes precedence over the output choice: with Printer selected and saveReport set,
    // the run produces the PDF.
    if (o.saveReport) {
        // The title names the saved file; without its trailing blank the file is "Trial Balance.pdf".
        OutputReport(
            &report,
            {.title = QStringLiteral("Trial Balance"), .device = ReportDevice::Pdf, .singlePage = true});
    } else {
        OutputReport(&report, {.title = QStringLiteral("TRIAL BALANCE"),
                               .device = DeviceOfChoice(o.output),
                               .singlePage = true});
    }
    // Read after the output. For a screen or printer run the name stays empty, although the
    // function still returns true.
    if (outputFile && isFileDevice(report.deviceType))
        *outputFile = report.textFileName;
    return true;
}
