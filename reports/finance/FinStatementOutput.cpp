/*
 * Turns a built profit and loss statement or balance sheet into report rows and sends the report
 * to its device. Each Run function takes the active year, builds the result under a guard, hands
 * it to the matching Prepare function and then to the common output step. The Prepare functions
 * fill two pipelines, one of schedule lines and one of accounts, bind them, load the layout and
 * only then set its texts and number formats. The report and pipelines belong to the caller and
 * are refilled on each successful run.
 */
#include "reports/finance/FinStatementOutput.h"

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
#include "shell/core/NumberFormats.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/TextUtils.h"

namespace {

// A balance sheet's lines as they read (clbal in the group's side, blockbal in the block's, for the
// block's total); a statement's in their signed amounts.
void fillLines(MemoryPipeline &p, const QList<ScheduleLine> &lines, bool balanceSheet) {
    // Rows of an earlier run are dropped first. Values are passed by position, so their order has
    // to agree with the columns the caller gave the pipeline; insert or move one only together
    // with those columns.
    p.clear();
    // The raw OPBAL goes out unsigned by side, next to a copy turned by groupSign and, as the last
    // value, one turned by blockSign. With OPBAL -500 and groupSign -1 the first stays -500 and
    // the second reads 500. For a profit and loss statement the second is curbal and the last is
    // 0.
    for (const ScheduleLine &l : lines)
        p.addRow({l.FINSCHKEY,
                  l.PRINTORDER1,
                  l.SLNO,
                  l.PRINTORDER2,
                  l.SUBSLNO,
                  l.PL_BS_TYPE,
                  l.PLGROUP,
                  l.GROUPNAME,
                  l.SUBGROUPNAME,
                  l.PARENT_CODE,
                  l.L3_NAME,
                  l.OPBAL.toDouble(),
                  balanceSheet ? l.OPBAL.toDouble() * l.groupSign : l.curbal.toDouble(),
                  l.curbal.toDouble(),
                  l.uptobal.toDouble(),
                  l.budgeted.toDouble(),
                  l.uptobudgeted.toDouble(),
                  l.variance.toDouble(),
                  l.varianceupto.toDouble(),
                  QStringLiteral("Total ") + l.GROUPNAME,
                  QStringLiteral("Total ") + l.SUBGROUPNAME,
                  ProperCase(l.L3_NAME),
                  balanceSheet ? l.OPBAL.toDouble() * l.blockSign : 0.0});
}

// The accounts under their lines; on a balance sheet in their line's side (signs by line code).
void fillAccounts(MemoryPipeline &p, const QList<StatementAccount> &rows,
                  const QHash<QString, int> &signs = {}) {
    p.clear();
    // An account without a period amount gets a null value rather than 0, so the two remain
    // distinguishable in the report. A parent code not found in signs counts as 1, which is why
    // the profit and loss statement can leave the map out. An OPBAL of -200 under a parent signed
    // -1 becomes 200.
    for (const StatementAccount &a : rows)
        p.addRow(
            {a.PARENT_CODE, a.AC_CODE, a.AC_NAME,
             a.hasPeriodAmount ? QVariant(a.OPBAL.toDouble() * signs.value(a.PARENT_CODE, 1)) : QVariant(),
             a.uptototal.toDouble(), a.budgeted.toDouble(), a.uptobudgeted.toDouble(), a.variance.toDouble(),
             a.varianceupto.toDouble()});
}

QString dateText(const QDate &d) {
    return d.toString(QtShortDateFormat());
}

// Indexed by the numeric value of PlType, so the order here is tied to that enum, and a new type
// needs its own entry as well as a case in the switch below.
const char *const kPlLayouts[] = {"rptProfitLoss", "rptPL1", "rptPL2", "rptPL3", "rptPL4"};

}  // namespace

// The layout is loaded before any text or format is set, since those calls address the components
// the layout brings. The options must be the ones the result was built with: the headings come
// from o, the amounts from r.
void PrepareProfitLossReport(Report &report, MemoryPipeline &lines, MemoryPipeline &accounts,
                             const ProfitLossResult &r, const ProfitLossOptions &o,
                             const FinYearContext &year, const QString &baseCurrency) {
    fillLines(lines, r.lines, false);
    fillAccounts(accounts, r.accounts);
    report.bindPipeline(&lines);
    report.bindPipeline(&accounts);
    LoadCarriedLayout(report, QString::fromLatin1(kPlLayouts[int(o.type)]));
    report.documentName = QStringLiteral("Profit and Loss");
    const QString period = dateText(o.fromDate) + QStringLiteral(" - ") + dateText(o.toDate);
    // Runs from the start of the financial year to the end of the chosen period. For a year
    // starting 1 January and a period of 1 to 31 March, period covers March and upto covers 1
    // January to 31 March.
    const QString upto = dateText(year.startDate) + QStringLiteral(" - ") + dateText(o.toDate);
    // Set even without a department, so that the label is emptied instead of keeping the layout's
    // own text.
    SetReportText(QStringLiteral("LblDept"), o.deptCode.isEmpty() ? QString() : o.deptText, &report);
    SetReportText(QStringLiteral("FromToLabel"), period, &report);
    switch (o.type) {
        case PlType::Period:
            break;
        case PlType::PeriodAndUpto:
            SetReportText(QStringLiteral("ForThePeriod"), period, &report);
            SetReportText(QStringLiteral("UptoThePeriod"), upto, &report);
            break;
        case PlType::Budget:
            SetReportText(QStringLiteral("ForThePeriod"), period, &report);
            SetReportText(QStringLiteral("Budgeting"), period, &report);
            break;
        case PlType::BudgetAndUpto:
            for (const char *n : {"ForThePeriod", "Budgeting", "Variance"})
                SetReportText(QString::fromLatin1(n), period, &report);
            for (const char *n : {"UpToThePeriod", "BudgetingUpTo", "VarianceUpto"})
                SetReportText(QString::fromLatin1(n), upto, &report);
            break;
        case PlType::PreviousYear:
            SetReportText(QStringLiteral("ForThePeriod"), period, &report);
            // The comparison range is taken from the result, so the heading shows the dates the
            // build reported and not a range worked out again here.
            SetReportText(QStringLiteral("PrevYear"),
                          dateText(r.uptoFrom) + QStringLiteral(" - ") + dateText(r.uptoTo), &report);
            break;
    }
    FormatReportAmountsSigned(baseCurrency, &report, true);
    // A zero is neither a debit nor a credit: plain, without parentheses.
    report.forEachComponent([](ReportComponent &c) {
        // In a format of several sections the third applies to zero; without it a zero takes the
        // first. Exactly one semicolon means two sections, so "A;B" becomes "A;B;B". Formats with
        // one or three sections are left alone, which also keeps a second pass from adding
        // another.
        if (c.tag == 1 && c.displayFormat.count(QLatin1Char(';')) == 1)
            c.displayFormat += QLatin1Char(';') + c.displayFormat.section(QLatin1Char(';'), 1);
    });
    report.setDrillDownsExpanded(o.expanded);
}

void PrepareBalanceSheetReport(Report &report, MemoryPipeline &lines, MemoryPipeline &accounts,
                               const BalanceSheetResult &r, const BalanceSheetOptions &o,
                               const QString &baseCurrency) {
    fillLines(lines, r.lines, true);
    QHash<QString, int> signs;
    // Several lines can share a parent code; the first one's sign is kept for all accounts under
    // that code.
    for (const ScheduleLine &l : r.lines)
        if (!signs.contains(l.PARENT_CODE))
            signs.insert(l.PARENT_CODE, l.groupSign);
    fillAccounts(accounts, r.accounts, signs);
    report.bindPipeline(&lines);
    report.bindPipeline(&accounts);
    LoadCarriedLayout(report, QStringLiteral("rptBalanceSheet"));
    report.documentName = QStringLiteral("Balance sheet");
    SetReportText(QStringLiteral("AsOnLabel"), QStringLiteral("as on ") + dateText(o.asOn), &report);
    FormatReportAmounts(baseCurrency, &report);
    report.setDrillDownsExpanded(o.expanded);
}

namespace {

// A database error is shown and nothing is printed.
template <typename Build>
bool buildGuarded(Build &&build) {
    // WaitCursor lives inside the try block, so it is already destroyed when the message box
    // opens. Only DbError is handled here; other exceptions pass on to the caller.
    try {
        WaitCursor wait;
        build();
        return true;
    } catch (const DbError &e) {
        MessageDlg(dbErrorText(e), mtError, mbOK);
        return false;
    }
}

// Saving takes precedence over the chosen device and goes out as PDF under saveTitle. The file
// name is reported only when the report ended up on a file device, so after a preview or a print
// outputFile keeps what it held.
void output(Report &report, ReportDevice device, bool save, const QString &saveTitle,
            const QString &mailTitle, QString *outputFile) {
    if (save)
        OutputReport(&report, {.title = saveTitle, .device = ReportDevice::Pdf});
    else
        OutputReport(&report, {.title = mailTitle, .device = device});
    if (outputFile && isFileDevice(report.deviceType))
        *outputFile = report.textFileName;
}

}  // namespace

// outputFile is cleared before anything can fail, so a name left from an earlier run can't be
// taken for this one. The report and pipelines are touched only after a successful build. True
// means the statement was built and handed to output, not that a file exists.
bool RunProfitLoss(Report &report, MemoryPipeline &lines, MemoryPipeline &accounts,
                   const ProfitLossOptions &o, QString *outputFile) {
    if (outputFile)
        outputFile->clear();
    const FinYearContext year = ActiveFinYear();
    ProfitLossResult result;
    if (!buildGuarded([&] { result = BuildProfitLoss(year, o); }))
        return false;
    PrepareProfitLossReport(report, lines, accounts, result, o, year, ActiveBaseCurrency());
    output(report, DeviceOfChoice(o.output), o.saveReport, QStringLiteral("Profit and Loss"),
           QStringLiteral("Profit & Loss"), outputFile);
    return true;
}

// Follows the same order as RunProfitLoss. The year serves only the build here, because the
// sheet's heading needs just the as-on date from the options.
bool RunBalanceSheet(Report &report, MemoryPipeline &lines, MemoryPipeline &accounts,
                     const BalanceSheetOptions &o, QString *outputFile) {
    if (outputFile)
        outputFile->clear();
    const FinYearContext year = ActiveFinYear();
    BalanceSheetResult result;
    if (!buildGuarded([&] { result = BuildBalanceSheet(year, o); }))
        return false;
    PrepareBalanceSheetReport(report, lines, accounts, result, o, ActiveBaseCurrency());
    output(report, DeviceOfChoice(o.output), o.saveReport, QStringLiteral("Balance Sheet"),
           QStringLiteral("Balance Sheet"), outputFile);
    return true;
}
