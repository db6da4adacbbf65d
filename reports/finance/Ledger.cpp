#include "reports/finance/Ledger.h"

#include "platform/data/Currency.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "platform/ui/MessageDlg.h"
#include "reports/finance/ReportOutput.h"

#include <algorithm>
#include <cmath>
#include <tuple>

const QString LedgerClosingNarration = QStringLiteral("Closing Balance           ");
const QString NoAccountSelectedMessage = QStringLiteral("No Account Selected!");

namespace {

// Cheque details of the voucher's first line and the header's narration for a blank line narration are
// read in the same query (no lookup per row).
const char *const kLedgerSql =
    "SELECT L.TRAN_CODE, L.TRAN_NO, L.SERIAL_NO, L.TRAN_ABBREV, L.VOUCHER_NO, L.VOUCHER_DATE, L.AC_CODE, "
    "L.AC_NAME, L.REF_DOC_NO, H.REF_DOC_DATE, L.CONV_RATE, L.AMOUNT, L.FC_AMOUNT, L.DR_CR, L.DISC_FC_AMOUNT, "
    "COALESCE(NULLIF(TRIM(L.NARRATION), ''), H.NARRATION), L.DEPTCODE, L.JOB_NO, F.CHEQUE_NO, F.CHEQUE_DATE, "
    "F.BANK "
    "FROM VI_LEDGER L "
    "JOIN TRANHEAD H ON H.TRAN_CODE = L.TRAN_CODE AND H.TRAN_NO = L.TRAN_NO "
    "LEFT JOIN TRANDET F ON F.TRAN_CODE = L.TRAN_CODE AND F.TRAN_NO = L.TRAN_NO AND F.SERIAL_NO = "
    "(SELECT MIN(F2.SERIAL_NO) FROM TRANDET F2 WHERE F2.TRAN_CODE = L.TRAN_CODE AND F2.TRAN_NO = L.TRAN_NO) "
    "WHERE L.AC_CODE = :AC_CODE AND L.VOUCHER_DATE >= :FROMDATE AND L.VOUCHER_DATE <= :TODATE "
    "AND L.TRAN_CODE <> 0";

const char *const kDiscountSql =
    "SELECT H.TRAN_CODE, H.TRAN_NO, C.TRAN_ABBREV, H.VOUCHER_NO, H.VOUCHER_DATE, H.REF_DOC_NO, "
    "H.REF_DOC_DATE, "
    "H.NARRATION, COALESCE(H.DISC_FC_AMOUNT, 0) * H.CONV_RATE FROM TRANHEAD H "
    "LEFT JOIN TRANCTRL C ON C.TRAN_CODE = H.TRAN_CODE "
    "WHERE H.VOUCHER_DATE >= :FROM_TS AND H.VOUCHER_DATE < :TO_TS AND H.TRAN_CODE <> 0 "
    "AND H.TRAN_STATUS IS DISTINCT FROM 'C' AND COALESCE(H.DISC_FC_AMOUNT, 0) <> 0 AND H.DR_CR ";

double money(double v) {
    return Currency::fromDouble(v).toDouble();
}

bool rowLess(const LedgerRow &a, const LedgerRow &b) {
    return std::tie(a.Voucher_Date, a.Tran_Code, a.Voucher_No, a.Serial_NO) <
           std::tie(b.Voucher_Date, b.Tran_Code, b.Voucher_No, b.Serial_NO);
}

}  // namespace

QString LedgerRow::desc() const {
    if (Cheque_No.isEmpty())
        return Narration;
    return Narration + QStringLiteral(" Chq#: ") + Cheque_No + QStringLiteral(" Dated: ") +
           Cheque_Date.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" Bank: ") + Bank;
}

LedgerResult BuildLedgerPortrait(DbTransaction &tr, const FinRptContext &ctx,
                                 const QList<QPair<QString, QString>> &accounts, LedgerOptions &o) {
    if (!o.jobNo.isEmpty())
        o.deptCode.clear();
    const DefaultAccounts defaults = LoadDefaultAccounts(tr);
    MovementFilter filter{o.deptCode, o.jobNo, o.branchCode};

    QString sql = QString::fromLatin1(kLedgerSql);
    if (o.hideZero)
        sql += QStringLiteral(" AND L.AMOUNT <> 0");
    if (!o.jobNo.isEmpty())
        sql += QStringLiteral(" AND L.JOB_NO = :JOB_NO");
    if (!o.deptCode.isEmpty())
        sql += QStringLiteral(" AND L.DEPTCODE = :DEPTCODE");
    if (!o.branchCode.isEmpty())
        sql += QStringLiteral(" AND H.BRANCH_CODE = :BRANCH_CODE");
    DbStatement lines(tr, sql);

    LedgerResult res;
    for (const auto &[acCode, acName] : accounts) {
        QList<LedgerRow> rows;
        const double opening =
            money(OpeningBalances(tr, ctx.year, defaults, o.fromDate, filter, acCode).value(acCode));

        lines.setParam(QStringLiteral("AC_CODE"), acCode);
        lines.setParam(QStringLiteral("FROMDATE"), o.fromDate);
        lines.setParam(QStringLiteral("TODATE"), o.toDate);
        if (!o.jobNo.isEmpty())
            lines.setParam(QStringLiteral("JOB_NO"), o.jobNo);
        if (!o.deptCode.isEmpty())
            lines.setParam(QStringLiteral("DEPTCODE"), o.deptCode);
        if (!o.branchCode.isEmpty())
            lines.setParam(QStringLiteral("BRANCH_CODE"), o.branchCode);
        lines.execute();
        LedgerSummRow summ{acCode};
        while (lines.next()) {
            LedgerRow r;
            r.Tran_Code = lines.value(0).toInt();
            r.Tran_No = lines.value(1).toLongLong();
            r.Serial_NO = lines.value(2).toInt();
            r.Tran_Abbrev = lines.value(3).toString();
            r.Voucher_No = lines.value(4).toLongLong();
            r.Voucher_Date = lines.value(5).toDate();
            r.Ac_Code = lines.value(6).toString();
            r.Ac_Name = lines.value(7).toString();
            r.Job_No = lines.value(17).toString();
            r.Ref_Doc_No = lines.value(8).toString();
            if (!r.Ref_Doc_No.isEmpty() && r.Ref_Doc_No == r.Job_No)
                r.Ref_Doc_No.clear();
            r.Ref_Doc_Date = lines.value(9).toDateTime().date();
            const double net =
                money((lines.value(12).toDouble() - lines.value(14).toDouble()) * lines.value(10).toDouble());
            (lines.value(13).toString() == QLatin1String("D") ? r.Debit : r.Credit) = net;
            r.Narration = lines.value(15).toString();
            r.DeptCode = lines.value(16).toString();
            r.Cheque_No = lines.value(18).toString();
            r.Cheque_Date = lines.value(19).toDateTime().date();
            r.Bank = lines.value(20).toString();
            rows.append(r);
        }
        // Header discounts are no ledger lines; the discount accounts list them (debit-side headers on
        // the sales-discount account, credit-side headers on the purchase-discount account).
        const bool sales = acCode == defaults.salesDiscAcCode, purchase = acCode == defaults.purchDiscAcCode;
        if ((sales || purchase) && o.jobNo.isEmpty()) {
            for (int side = 0; side < 2; ++side) {
                if ((side == 0 && !sales) || (side == 1 && !purchase))
                    continue;
                QString dsql = QString::fromLatin1(kDiscountSql) +
                               (side == 0 ? QStringLiteral("= 'D'") : QStringLiteral("<> 'D'"));
                if (!o.deptCode.isEmpty())
                    dsql += QStringLiteral(" AND H.DEPTCODE = :DEPTCODE");
                if (!o.branchCode.isEmpty())
                    dsql += QStringLiteral(" AND H.BRANCH_CODE = :BRANCH_CODE");
                DbStatement d(tr, dsql);
                d.setParam(QStringLiteral("FROM_TS"), QDateTime(o.fromDate, QTime(0, 0)));
                d.setParam(QStringLiteral("TO_TS"), QDateTime(o.toDate.addDays(1), QTime(0, 0)));
                if (!o.deptCode.isEmpty())
                    d.setParam(QStringLiteral("DEPTCODE"), o.deptCode);
                if (!o.branchCode.isEmpty())
                    d.setParam(QStringLiteral("BRANCH_CODE"), o.branchCode);
                d.execute();
                while (d.next()) {
                    LedgerRow r;
                    r.Tran_Code = d.value(0).toInt();
                    r.Tran_No = d.value(1).toLongLong();
                    r.Tran_Abbrev = d.value(2).toString();
                    r.Voucher_No = d.value(3).toLongLong();
                    r.Voucher_Date = d.value(4).toDateTime().date();
                    r.Ref_Doc_No = d.value(5).toString();
                    r.Ref_Doc_Date = d.value(6).toDateTime().date();
                    r.Narration = d.value(7).toString();
                    r.Ac_Code = acCode;
                    r.Ac_Name = acName;
                    (side == 0 ? r.Debit : r.Credit) = money(d.value(8).toDouble());
                    rows.append(r);
                }
            }
        }
        std::stable_sort(rows.begin(), rows.end(), rowLess);

        LedgerRow open;
        open.Voucher_Date = o.fromDate;
        open.Ac_Code = acCode;
        open.Ac_Name = acName;
        open.Narration = QStringLiteral("Opening Balance");
        (opening >= 0 ? open.Debit : open.Credit) = std::abs(opening);
        Currency balance = Currency::fromDouble(opening);
        open.Balance = balance.toDouble();
        res.rows.append(open);
        for (LedgerRow &r : rows) {
            balance = balance + Currency::fromDouble(r.Debit) - Currency::fromDouble(r.Credit);
            r.Balance = balance.toDouble();
            summ.CurrDr += r.Debit;
            summ.CurrCr += r.Credit;
            res.rows.append(r);
        }
        LedgerRow close;
        close.Voucher_Date = o.toDate;
        close.Tran_Code = 99;
        close.Ac_Code = acCode;
        close.Ac_Name = acName;
        close.Narration = LedgerClosingNarration;
        const double b = balance.toDouble();
        (b > 0 ? close.Credit : close.Debit) = std::abs(b);
        close.Balance = b;
        res.rows.append(close);
        res.summary.append(summ);
    }
    return res;
}

void PrepareLedgerReport1(Report &report, MemoryPipeline &pipeline, const LedgerResult &r,
                          const FinRptContext &ctx, const LedgerOptions &o, const QString &deptText) {
    QHash<QString, LedgerSummRow> summ;
    for (const LedgerSummRow &s : r.summary) summ.insert(s.Ac_Code, s);
    pipeline.clear();
    for (const LedgerRow &row : r.rows) {
        const LedgerSummRow s = summ.value(row.Ac_Code);
        pipeline.addRow(
            {row.Voucher_Date, row.Tran_Code,
             row.Tran_No,      row.Serial_NO,
             row.Tran_Abbrev,  row.Voucher_No ? QVariant(row.Voucher_No) : QVariant(),
             row.Ref_Doc_No,   row.Ref_Doc_Date.isValid() ? QVariant(row.Ref_Doc_Date) : QVariant(),
             row.Ac_Code,      row.Ac_Name,
             row.Narration,    row.Debit,
             row.Credit,       row.Balance,
             row.Job_No,       row.Cheque_No,
             row.DeptCode,     row.desc(),
             s.CurrDr,         s.CurrCr});
    }
    report.clear();
    report.bindPipeline(&pipeline);
    LoadCarriedLayout(report, QStringLiteral("LedgerReport1"));
    report.documentName = QStringLiteral("Ledger");
    SetReportText(report, QStringLiteral("CompanyName"), ctx.companyName);
    SetReportText(report, QStringLiteral("Address1"), ctx.address1);
    SetReportText(report, QStringLiteral("Address2"), ctx.address2);
    SetReportText(report, QStringLiteral("Heading"), QStringLiteral("LEDGER"));
    QString period = o.fromDate.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - ") +
                     o.toDate.toString(QStringLiteral("dd/MM/yyyy"));
    if (!o.deptCode.isEmpty())
        period = QStringLiteral("DEPARTMENT: ") + (deptText.isEmpty() ? o.deptCode : deptText) +
                 QStringLiteral("   ") + period;
    SetReportText(report, QStringLiteral("FromToLabel"), period);
    FormatReportAmounts(report, ctx.baseDecimals);

    // Opening and closing rows: narration right-aligned in bold italic, no date; the closing row's
    // Dr/Cr label names the side of the balance (the amount stands on the opposite side).
    report.onBand(QStringLiteral("LedgerReport1DetailBand")).beforePrint = [&pipeline,
                                                                            &report](ReportBand &) {
        const int code = pipeline.value(QStringLiteral("Tran_Code")).toInt();
        const bool special = code == 0 || code == 99;
        const bool closing = pipeline.value(QStringLiteral("Narration")).toString().trimmed() ==
                             QLatin1String("Closing Balance");
        const double dc = pipeline.value(QStringLiteral("Debit")).toDouble() -
                          pipeline.value(QStringLiteral("Credit")).toDouble();
        for (ReportComponent *c : report.findByName(QStringLiteral("ppLblDrCr"))) {
            c->visible = closing;
            c->text = dc < 0 ? QStringLiteral("Dr") : QStringLiteral("Cr");
        }
        for (ReportComponent *c : report.findByName(QStringLiteral("LedgerDesc"))) {
            c->font.bold = c->font.italic = special;
            c->alignment = (special ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
        }
        for (const char *n : {"LedgerDebit", "LedgerCredit"})
            for (ReportComponent *c : report.findByName(QString::fromLatin1(n))) c->font.bold = special;
    };
    report.onComponent(QStringLiteral("LedgerReport1DBText3")).getText = [&pipeline](ReportComponent &,
                                                                                     QString &text) {
        const int code = pipeline.value(QStringLiteral("Tran_Code")).toInt();
        if (code == 0 || code == 99)
            text.clear();
    };
}

bool PrintLedgerPortrait(const FinRptContext &ctx, const QList<QPair<QString, QString>> &accounts,
                         LedgerOptions &options, QString *outputFile) {
    if (accounts.isEmpty()) {
        MessageDlg(NoAccountSelectedMessage, mtInformation, mbOK);
        return false;
    }
    LedgerResult result;
    {
        DbTransaction tr(*ctx.connection, {DbIsolation::Snapshot, true});
        result = BuildLedgerPortrait(tr, ctx, accounts, options);
        tr.commit();
    }
    Report report;
    MemoryPipeline pipeline(
        QStringLiteral("LedgerReportPipeLine"),
        {QStringLiteral("Voucher_Date"), QStringLiteral("Tran_Code"),    QStringLiteral("Tran_No"),
         QStringLiteral("Serial_NO"),    QStringLiteral("Tran_Abbrev"),  QStringLiteral("Voucher_No"),
         QStringLiteral("Ref_Doc_No"),   QStringLiteral("Ref_Doc_Date"), QStringLiteral("Ac_Code"),
         QStringLiteral("Ac_Name"),      QStringLiteral("Narration"),    QStringLiteral("Debit"),
         QStringLiteral("Credit"),       QStringLiteral("Balance"),      QStringLiteral("Job_No"),
         QStringLiteral("Cheque_No"),    QStringLiteral("DeptCode"),     QStringLiteral("desc"),
         QStringLiteral("CurrDr"),       QStringLiteral("CurrCr")});
    PrepareLedgerReport1(report, pipeline, result, ctx, options);
    const QString base = options.saveReport ? ctx.fileOpenFolder + QStringLiteral("/Ledger ") +
                                                  result.rows.last().Ac_Name.trimmed()
                                            : ctx.fileOpenFolder + QStringLiteral("/Ledger");
    const QString file =
        OutputFinReport(report, options.saveReport ? QStringLiteral("PDF") : options.output, base);
    if (outputFile)
        *outputFile = file;
    return true;
}

QString AcListRow::type() const {
    static const QHash<QString, QString> names = {
        {QStringLiteral("C"), QStringLiteral("Cash")},       {QStringLiteral("B"), QStringLiteral("Bank")},
        {QStringLiteral("R"), QStringLiteral("Receivable")}, {QStringLiteral("P"), QStringLiteral("Payable")},
        {QStringLiteral("A"), QStringLiteral("Asset")},      {QStringLiteral("O"), QStringLiteral("Other")},
        {QStringLiteral("T"), QStringLiteral("Tax")}};
    return names.value(SUBGROUP_TYPE, QStringLiteral("N/A"));
}

namespace {
bool groupFiltered(DbTransaction &tr, const QString &groupId) {
    if (groupId.isEmpty() || groupId == QLatin1String("ADMINISTRATOR"))
        return false;
    DbStatement st(
        tr, QStringLiteral("SELECT COUNT(*) FROM LEDGERFILTER WHERE PKGCODE = 'AC' AND GROUPID = :GROUPID"));
    st.setParam(QStringLiteral("GROUPID"), groupId);
    st.execute();
    const bool any = st.next() && st.value(0).toInt() > 0;
    st.close();
    return any;
}
const char *const kFilterJoin =
    " JOIN LEDGERFILTER LF ON LF.L3_CODE = A.L3_CODE AND LF.PKGCODE = 'AC' AND LF.GROUPID = :GROUPID";
}  // namespace

QList<AcGroupNode> LoadAccountGroups(DbTransaction &tr, const QString &groupId) {
    const bool filtered = groupFiltered(tr, groupId);
    QString sql = QStringLiteral(
        "SELECT 0, -1, CAST('Accounts' AS VARCHAR(30)), CAST('' AS VARCHAR(4)), 0 FROM RDB$DATABASE "
        "UNION ALL SELECT CAST(L1_CODE AS INTEGER), 0, L1_NAME, L1_CODE, 1 FROM ACLEVE1 "
        "UNION ALL SELECT CAST(L2_CODE AS INTEGER), CAST(PARENT_CODE AS INTEGER), L2_NAME, L2_CODE, 2 FROM "
        "ACLEVEL2 "
        "UNION ALL SELECT CAST(A.L3_CODE AS INTEGER), CAST(A.PARENT_CODE AS INTEGER), A.L3_NAME, A.L3_CODE, "
        "3 "
        "FROM ACLEVEL3 A");
    if (filtered)
        sql += QString::fromLatin1(kFilterJoin);
    sql += QStringLiteral(" ORDER BY 5, 4");
    DbStatement st(tr, sql);
    if (filtered)
        st.setParam(QStringLiteral("GROUPID"), groupId);
    st.execute();
    QList<AcGroupNode> nodes;
    while (st.next())
        nodes.append(
            {st.value(0).toInt(), st.value(1).toInt(), st.value(2).toString(), st.value(3).toString()});
    return nodes;
}

QList<AcListRow> LoadAccountList(DbTransaction &tr, const FinYearContext &year, const QString &groupId,
                                 bool retainedEarningsFigure) {
    const bool filtered = groupFiltered(tr, groupId);
    QString sql = QStringLiteral(
        "SELECT A.L3_CODE, A.L3_NAME, M.AC_CODE, M.AC_NAME, A.SUBGROUP_TYPE, G1.PL_BS, "
        "(SELECT SUM(COALESCE(B.OP_AMOUNT, 0) + COALESCE(B.CUR_AMOUNT, 0)) FROM ACBALANCE B WHERE B.AC_CODE "
        "= M.AC_CODE "
        " AND (B.FIN_YR_CODE = :FIN_YR_CODE OR (G1.PL_BS = 'B' AND B.FIN_YR_CODE < :FIN_YR_CODE))) "
        "FROM ACMASTER M JOIN ACLEVEL3 A ON A.L3_CODE = M.PARENT_CODE JOIN ACLEVEL2 G2 ON G2.L2_CODE = "
        "A.PARENT_CODE "
        "JOIN ACLEVE1 G1 ON G1.L1_CODE = G2.PARENT_CODE");
    if (filtered)
        sql += QString::fromLatin1(kFilterJoin);
    sql += QStringLiteral(" ORDER BY M.AC_CODE");
    DbStatement st(tr, sql);
    st.setParam(QStringLiteral("FIN_YR_CODE"), year.finYrCode);
    if (filtered)
        st.setParam(QStringLiteral("GROUPID"), groupId);
    st.execute();
    QList<AcListRow> rows;
    while (st.next()) {
        AcListRow r{st.value(0).toString(), st.value(1).toString(), st.value(2).toString(),
                    st.value(3).toString(), st.value(4).toString(), st.value(5).toString()};
        if (!st.isNull(6)) {
            const double b = st.value(6).toDouble();
            r.DEBIT = b >= 0 ? QVariant(b) : QVariant();
            r.CREDIT = b <= 0 ? QVariant(-b) : QVariant();
        }
        rows.append(r);
    }
    st.close();
    if (retainedEarningsFigure) {
        const DefaultAccounts defaults = LoadDefaultAccounts(tr);
        for (AcListRow &r : rows)
            if (r.AC_CODE == defaults.plAcCode) {
                const double b = RetainedEarningsBroughtForward(tr, year, defaults);
                r.DEBIT = b >= 0 ? b : 0.0;
                r.CREDIT = b < 0 ? -b : 0.0;
            }
    }
    return rows;
}

QList<AcListRow> FilterAccountsByGroup(const QList<AcListRow> &rows, const QString &code) {
    QList<AcListRow> out;
    const QString c = code.trimmed();
    for (const AcListRow &r : rows)
        if (r.L3_CODE.startsWith(c))
            out.append(r);
    return out;
}
