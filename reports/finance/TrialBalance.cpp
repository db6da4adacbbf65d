#include "reports/finance/TrialBalance.h"

#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "platform/ui/MessageDlg.h"
#include "reports/finance/ReportOutput.h"
#include "shell/NumberFormats.h"
#include "shell/TextUtils.h"

#include <algorithm>
#include <cmath>
#include <tuple>

const QString TbMissingAccountsMessage = QStringLiteral(
    "Retained Earnings account or Sales Discount account or Purchase Discount account not set in the "
    "Accounts Setup.");
const QString TbFromDateMessage = QStringLiteral("Date cannot be less than financial year start date!");

namespace {

const char *const kAccountsSql =
    "SELECT G1.L1_CODE, G1.L1_NAME, G2.L2_CODE, G2.L2_NAME, G3.L3_CODE, G3.L3_NAME, M.AC_CODE, M.AC_NAME, "
    "G3.SUBGROUP_TYPE FROM ACMASTER M "
    "JOIN ACLEVEL3 G3 ON G3.L3_CODE = M.PARENT_CODE "
    "JOIN ACLEVEL2 G2 ON G2.L2_CODE = G3.PARENT_CODE "
    "JOIN ACLEVE1 G1 ON G1.L1_CODE = G2.PARENT_CODE "
    "ORDER BY G1.L1_CODE, G2.L2_CODE, G3.L3_CODE, M.AC_CODE";

QStringList tbPipelineFields() {
    return {QStringLiteral("L1_CODE"),    QStringLiteral("L1_NAME"),   QStringLiteral("L2_CODE"),
            QStringLiteral("L2_NAME"),    QStringLiteral("L3_CODE"),   QStringLiteral("L3_NAME"),
            QStringLiteral("AC_CODE"),    QStringLiteral("AC_NAME"),   QStringLiteral("SUB_GROUP_TYPE"),
            QStringLiteral("OP_DEBIT"),   QStringLiteral("OP_CREDIT"), QStringLiteral("CUR_DEBIT"),
            QStringLiteral("CUR_CREDIT"), QStringLiteral("CL_DEBIT"),  QStringLiteral("CL_CREDIT"),
            QStringLiteral("PRINTLINE"),  QStringLiteral("L1_FOOTER"), QStringLiteral("L2_FOOTER"),
            QStringLiteral("L3_FOOTER")};
}

double r3(double v) {
    return RoundN(v, 3);
}

void splitBySign(double net, double &debit, double &credit) {
    debit = net >= 0 ? net : 0;
    credit = net < 0 ? -net : 0;
}

// Periodic stock: the first INVENTORY-group account opens with the stock at the day before the year
// start; the retained earnings lose the previous year's closing stock.
void applyClosingStock(DbTransaction &tr, const FinRptContext &ctx, const DefaultAccounts &defaults,
                       QList<TrialBalanceRow> &rows) {
    auto stockValue = [&tr](const QDate &from, const QDate &to) {
        DbStatement st(tr, QStringLiteral("SELECT CLSTOCK FROM PROC_STOCKVALUE_EX(:FROMDATE, :TODATE)"));
        st.setParam(QStringLiteral("FROMDATE"), from);
        st.setParam(QStringLiteral("TODATE"), to);
        st.execute();
        const double v = st.next() ? st.value(0).toDouble() : 0;
        st.close();
        return v;
    };
    const QDate dayBefore = ctx.year.startDate.addDays(-1);
    auto inv = std::find_if(rows.begin(), rows.end(),
                            [](const TrialBalanceRow &r) { return r.L3_NAME == QLatin1String("INVENTORY"); });
    if (inv != rows.end()) {
        const double v = stockValue(dayBefore, dayBefore);
        if (v >= 0)
            inv->OP_DEBIT = v;
        else
            inv->OP_CREDIT = -v;
    }
    const FinYearContext prev = LoadFinYear(tr, ctx.year.finYrCode - 1);
    if (!prev.startDate.isValid())
        return;
    const double cl = stockValue(prev.startDate, prev.endDate);
    if (cl == 0)
        return;
    for (TrialBalanceRow &r : rows)
        if (r.AC_CODE == defaults.plAcCode) {
            splitBySign(r3(r.OP_DEBIT - r.OP_CREDIT - cl), r.OP_DEBIT, r.OP_CREDIT);
            break;
        }
}

}  // namespace

double TrialBalanceRow::closing() const {
    return RoundN(OP_DEBIT - OP_CREDIT + CUR_DEBIT - CUR_CREDIT, 3);
}

TrialBalanceResult BuildTrialBalance(DbTransaction &tr, const FinRptContext &ctx,
                                     const TrialBalanceOptions &o) {
    const DefaultAccounts defaults = LoadDefaultAccounts(tr);
    TrialBalanceResult res;
    QHash<QString, int> index;
    {
        DbStatement st(tr, QString::fromLatin1(kAccountsSql));
        st.execute();
        while (st.next()) {
            TrialBalanceRow r;
            r.L1_CODE = st.value(0).toString();
            r.L1_NAME = st.value(1).toString();
            r.L2_CODE = st.value(2).toString();
            r.L2_NAME = st.value(3).toString();
            r.L3_CODE = st.value(4).toString();
            r.L3_NAME = st.value(5).toString();
            r.AC_CODE = st.value(6).toString();
            r.AC_NAME = st.value(7).toString();
            r.SUB_GROUP_TYPE = st.value(8).toString();
            index.insert(r.AC_CODE, res.rows.size());
            res.rows.append(r);
        }
    }
    // Opening: one side after netting. Accounts missing from the chart are skipped.
    const QHash<QString, double> opening = OpeningBalances(tr, ctx.year, defaults, o.fromDate);
    for (auto it = opening.cbegin(); it != opening.cend(); ++it) {
        const auto pos = index.constFind(it.key());
        if (pos != index.cend())
            splitBySign(r3(it.value()), res.rows[*pos].OP_DEBIT, res.rows[*pos].OP_CREDIT);
    }
    if (!o.inventoryPostsToAccounts && ctx.year.finYrCode > 1)
        applyClosingStock(tr, ctx, defaults, res.rows);
    const QHash<QString, DebitCredit> moves = PeriodMovements(tr, defaults, o.fromDate, o.toDate);
    for (auto it = moves.cbegin(); it != moves.cend(); ++it) {
        const auto pos = index.constFind(it.key());
        if (pos == index.cend())
            continue;
        res.rows[*pos].CUR_DEBIT = r3(it.value().debit);
        res.rows[*pos].CUR_CREDIT = r3(it.value().credit);
    }
    double opD = 0, opC = 0, curD = 0, curC = 0;
    for (TrialBalanceRow &r : res.rows) {
        splitBySign(r.OP_DEBIT - r.OP_CREDIT, r.OP_DEBIT, r.OP_CREDIT);
        opD += r.OP_DEBIT;
        opC += r.OP_CREDIT;
        curD += r.CUR_DEBIT;
        curC += r.CUR_CREDIT;
    }
    // Differences under 2 either way come from rounding; they go to the rounding-difference account.
    const double opDiff = opD - opC, curDiff = curD - curC;
    auto small = [](double d) { return d > -2 && d < 2; };
    if ((small(opDiff) || small(curDiff)) && !defaults.roundingDiffAcCode.isEmpty()) {
        auto pos = index.constFind(defaults.roundingDiffAcCode);
        if (pos != index.cend()) {
            TrialBalanceRow &r = res.rows[*pos];
            if (small(opDiff))
                (opDiff >= 0 ? r.OP_CREDIT : r.OP_DEBIT) += std::abs(opDiff);
            if (small(curDiff))
                (curDiff >= 0 ? r.CUR_CREDIT : r.CUR_DEBIT) += std::abs(curDiff);
        }
    }
    for (const TrialBalanceRow &r : res.rows) {
        if (o.suppressZero && r.isZero())
            continue;
        res.visible.append(r);
        res.totalOpDebit += r.OP_DEBIT;
        res.totalOpCredit += r.OP_CREDIT;
        res.totalCurDebit += r.CUR_DEBIT;
        res.totalCurCredit += r.CUR_CREDIT;
        res.totalClDebit += r.CL_DEBIT();
        res.totalClCredit += r.CL_CREDIT();
    }
    return res;
}

void PrepareTrialBalanceReport(Report &report, MemoryPipeline &pipeline, const TrialBalanceResult &r,
                               const FinRptContext &ctx, const TrialBalanceOptions &o) {
    pipeline.clear();
    const bool detailed = o.type == TbType::Detailed;
    for (const TrialBalanceRow &row : r.visible) {
        // Hidden lines still count in the group and grand totals: their amounts stay, the texts go.
        bool print = true;
        if (detailed && o.columns == TbColumns::Opening)
            print = row.OP_DEBIT != 0 || row.OP_CREDIT != 0;
        else if (detailed && o.columns == TbColumns::Current)
            print = row.CUR_DEBIT != 0 || row.CUR_CREDIT != 0;
        if (detailed && o.suppressRecPay &&
            (row.SUB_GROUP_TYPE == QLatin1String("R") || row.SUB_GROUP_TYPE == QLatin1String("P")))
            print = false;
        pipeline.addRow({row.L1_CODE, row.L1_NAME, row.L2_CODE, row.L2_NAME, row.L3_CODE, row.L3_NAME,
                         row.AC_CODE, row.AC_NAME, row.SUB_GROUP_TYPE, row.OP_DEBIT, row.OP_CREDIT,
                         row.CUR_DEBIT, row.CUR_CREDIT, row.CL_DEBIT(), row.CL_CREDIT(), print,
                         QStringLiteral("Total: ") + ProperCase(row.L1_NAME),
                         QStringLiteral("Total: ") + ProperCase(row.L2_NAME),
                         detailed ? QStringLiteral("Total: ") + ProperCase(row.L3_NAME) : row.L3_NAME});
    }
    report.clear();
    report.bindPipeline(&pipeline);
    LoadCarriedLayout(report, QStringLiteral("TrialBalance"));
    report.documentName = QStringLiteral("Trial Balance");
    SetReportText(report, QStringLiteral("CompanyName"), ctx.companyName);
    SetReportText(report, QStringLiteral("Address1"), ctx.address1);
    SetReportText(report, QStringLiteral("Address2"), ctx.address2);
    SetReportText(report, QStringLiteral("Address3"), QString());
    SetReportText(report, QStringLiteral("HdgLabel"),
                  QStringLiteral("TRIAL BALANCE    ") + o.fromDate.toString(QStringLiteral("dd/MM/yyyy")) +
                      QStringLiteral(" - ") + o.toDate.toString(QStringLiteral("dd/MM/yyyy")));
    // Detail lines the traversal rules leave out print as an empty band of no height.
    report.onBand(QStringLiteral("RptDetBand")).beforePrint = [&pipeline, detailed](ReportBand &b) {
        b.visible = detailed && pipeline.value(QStringLiteral("PRINTLINE")).toBool();
    };
    for (const char *band : {"GH2", "GF2", "GH3"})
        SetReportComponentVisible(report, QString::fromLatin1(band), detailed);
    if (!detailed)
        SetReportComponentVisible(report, QStringLiteral("RptDetBand"), false);
    // Single-column modes keep one pair under the third caption.
    if (o.columns != TbColumns::All) {
        static const char *const hide[] = {"CapOpening", "CapCurrent", "CapOpDr",
                                           "CapOpCr",    "CapCurDr",   "CapCurCr"};
        for (const char *n : hide) SetReportComponentVisible(report, QString::fromLatin1(n), false);
        const QString prefix = o.columns == TbColumns::Opening   ? QStringLiteral("OP_")
                               : o.columns == TbColumns::Current ? QStringLiteral("CUR_")
                                                                 : QStringLiteral("CL_");
        SetReportText(report, QStringLiteral("CapClosing"),
                      o.columns == TbColumns::Opening   ? QStringLiteral("Opening Period")
                      : o.columns == TbColumns::Current ? QStringLiteral("Current Period")
                                                        : QStringLiteral("Closing Period"));
        report.forEachComponent([&prefix](ReportComponent &c) {
            const QString f = c.field.toUpper();
            if (f.startsWith(QLatin1String("CL_")))
                c.field = prefix + f.mid(3);
            else if (f.startsWith(QLatin1String("OP_")) || f.startsWith(QLatin1String("CUR_")))
                c.visible = false;
        });
    }
    FormatReportAmounts(report, ctx.baseDecimals);
}

bool TrialBalanceFromDateValid(const FinRptContext &ctx, const QDate &from) {
    if (from.isValid() && from < ctx.year.startDate) {
        MessageDlg(TbFromDateMessage, mtWarning, mbOK);
        return false;
    }
    return true;
}

bool RunTrialBalance(const FinRptContext &ctx, const TrialBalanceOptions &o, QString *outputFile) {
    TrialBalanceResult result;
    try {
        DbTransaction tr(*ctx.connection, {DbIsolation::Snapshot, true});
        if (!LoadDefaultAccounts(tr).complete()) {
            MessageDlg(TbMissingAccountsMessage, mtInformation, mbOK);
            return false;
        }
        result = BuildTrialBalance(tr, ctx, o);
        tr.commit();
    } catch (const DbError &e) {
        // Rows built before a failure are not a trial balance: show the error, print nothing.
        MessageDlg(e.message(), mtError, mbOK);
        return false;
    }
    Report report;
    MemoryPipeline pipeline(QStringLiteral("tbPipeline"), tbPipelineFields());
    PrepareTrialBalanceReport(report, pipeline, result, ctx, o);
    const QString base = ctx.fileOpenFolder + QStringLiteral("/Trial Balance");
    const QString file = OutputFinReport(report, o.saveReport ? QStringLiteral("PDF") : o.output, base);
    if (outputFile)
        *outputFile = file;
    return true;
}
