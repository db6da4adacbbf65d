#include "reports/finance/FinRptDataModule.h"

#include "platform/data/Currency.h"
#include "platform/db/Database.h"
#include "platform/ui/MessageDlg.h"
#include "reports/finance/ReportOutput.h"
#include "shell/NumberFormats.h"

#include <QDir>

#include <QFileInfo>
#include <cmath>

const QString ReportTemplateMissingMessage = QStringLiteral("Report template missing..");
const QString NoRecordsFoundMessage = QStringLiteral("Sorry !!! No Records Found.");
const QString InvalidTemplateNameMessage = QStringLiteral("Invalid report template name: ");

TdmFinRpt *dmFinRpt = nullptr;

namespace {

// Codes whose debit lines are shown negative, and those whose credit lines are.
const QList<int> kDebitSideDocs = {1, 3, 5, 6, 8, 10, 19, 20, 21, 22, 24};
const QList<int> kCreditSideDocs = {2, 4, 9, 11, 12, 13, 16, 23};
const QList<int> kHeaderPartyDocs = {1, 2, 10, 11, 13, 14, 15, 17, 21, 22};

QVariant val(const QVariantHash &row, const char *name) {
    return row.value(QString::fromLatin1(name));
}
double num(const QVariantHash &row, const char *name) {
    return val(row, name).toDouble();
}
QString text(const QVariantHash &row, const char *name) {
    return val(row, name).toString();
}

QList<QVariantHash> fetchRows(DbStatement &st, QStringList &names) {
    QList<QVariantHash> rows;
    st.execute();
    names.clear();
    for (const DbColumn &c : st.columns())
        if (!names.contains(c.name, Qt::CaseInsensitive))
            names << c.name;
    while (st.next()) {
        QVariantHash r;
        for (int i = 0; i < st.columnCount(); ++i)
            if (!r.contains(st.column(i).name))
                r.insert(st.column(i).name, st.isNull(i) ? QVariant() : st.value(i));
        rows << r;
    }
    return rows;
}

std::unique_ptr<MemoryPipeline> toPipeline(const QString &name, const QStringList &fields,
                                           const QList<QVariantHash> &rows) {
    auto p = std::make_unique<MemoryPipeline>(name, fields);
    for (const QVariantHash &r : rows) {
        QVariantList values;
        for (const QString &f : fields) values << r.value(f);
        p->addRow(values);
    }
    return p;
}

QString plainNumber(double v) {
    return QString::number(v, 'g', 15);
}

}  // namespace

bool IsSafeTemplateName(const QString &name) {
    const QString n = name.trimmed();
    return !n.isEmpty() && !n.contains(QLatin1Char('/')) && !n.contains(QLatin1Char('\\')) &&
           !n.contains(QLatin1String("..")) && !n.contains(QLatin1Char(':'));
}

TdmFinRpt::TdmFinRpt(FinRptContext context, QObject *parent) : QObject(parent), ctx_(std::move(context)) {}
TdmFinRpt::~TdmFinRpt() = default;

void TdmFinRpt::SetSendOutput(const QString &value) {
    SendOutput = value;
    showPrintDialog_ = true;
}

void TdmFinRpt::SetSendOutput(const QString &value, bool showDialog) {
    SendOutput = value;
    showPrintDialog_ = showDialog;
}

void TdmFinRpt::SetVchTranCode(int v) {
    VchTranCode = v;
    DbTransaction tr(*ctx_.connection, {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, QStringLiteral("SELECT TRAN_NAME_AC FROM TRANCTRL WHERE TRAN_CODE=:TRAN_CODE"));
    st.setParam(QStringLiteral("TRAN_CODE"), v);
    st.execute();
    tranName_ = st.next() ? st.value(0).toString() : QString();
    st.close();
    tr.commit();
}

void TdmFinRpt::SetVchRtmName(const QString &value) {
    if (!IsSafeTemplateName(value))
        throw EFinRptError(InvalidTemplateNameMessage + value);
    VchRtmName = QDir(ctx_.acReportsFolder).filePath(value.trimmed());
}

QString TdmFinRpt::GetVoucherTemplateName(int rptId) {
    DbTransaction tr(*ctx_.connection, {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, QStringLiteral("SELECT VCHRTMNAME FROM RPTTEMPLATES WHERE RPTID = :RPTID"));
    st.setParam(QStringLiteral("RPTID"), rptId);
    st.execute();
    const QString name = st.next() ? st.value(0).toString().trimmed() : QString();
    st.close();
    tr.commit();
    return name;
}

int TdmFinRpt::FirstTemplateId(const QString &pkgCode, int tranCode) {
    DbTransaction tr(*ctx_.connection, {DbIsolation::ReadCommitted, true});
    DbStatement st(
        tr, QStringLiteral(
                "SELECT FIRST 1 RPTID FROM RPTTEMPLATES WHERE PKGCODE = :PKGCODE AND TRAN_CODE = :TRAN_CODE "
                "ORDER BY SORTORDER NULLS LAST, VCHRPTDESC"));
    st.setParam(QStringLiteral("PKGCODE"), pkgCode);
    st.setParam(QStringLiteral("TRAN_CODE"), tranCode);
    st.execute();
    const int id = st.next() ? st.value(0).toInt() : 0;
    st.close();
    tr.commit();
    return id;
}

void TdmFinRpt::IncrementPrintCount(int tranCode, int vchNo) {
    DbTransaction tr(*ctx_.connection);
    DbStatement st(
        tr, QStringLiteral(
                "UPDATE TRANHEAD SET PRINTCOUNT = COALESCE(PRINTCOUNT, 0) + 1 "
                "WHERE TRAN_CODE = :TRAN_CODE AND VOUCHER_NO = :VOUCHER_NO AND FIN_YR_CODE = :FIN_YR_CODE"));
    st.setParam(QStringLiteral("TRAN_CODE"), tranCode);
    st.setParam(QStringLiteral("VOUCHER_NO"), vchNo);
    st.setParam(QStringLiteral("FIN_YR_CODE"), ctx_.year.finYrCode);
    st.execute();
    tr.commit();
}

bool TdmFinRpt::loadVoucherA(DbTransaction &tr, int tranCode, int vchNo) {
    QStringList headFields, lineFields;
    DbStatement h(
        tr,
        QStringLiteral(
            "SELECT H.*, M.PREFIX, M.AC_NAME, P.CONTACT_PERSON, P.ADDRESS1, P.ADDRESS2, P.ADDRESS3, "
            "P.TELEPHONE1, "
            "P.EMAIL, P.REGNO1 AS UFLD1, B.REGNO1 AS BRANCH_REGNO1, DP.DEPTNAME "
            "FROM TRANHEAD H LEFT JOIN ACMASTER M ON M.AC_CODE = H.AC_CODE "
            "LEFT JOIN PARTYMAS P ON P.AC_CODE = H.AC_CODE LEFT JOIN BRANCH B ON B.BRANCH_CODE = "
            "H.BRANCH_CODE "
            "LEFT JOIN DEPT DP ON DP.DEPTCODE = H.DEPTCODE "
            "WHERE H.TRAN_CODE = :TRAN_CODE AND H.VOUCHER_NO = :VOUCHER_NO AND H.FIN_YR_CODE = :FIN_YR_CODE "
            "ORDER BY H.VOUCHER_NO"));
    h.setParam(QStringLiteral("TRAN_CODE"), tranCode);
    h.setParam(QStringLiteral("VOUCHER_NO"), vchNo);
    h.setParam(QStringLiteral("FIN_YR_CODE"), ctx_.year.finYrCode);
    QList<QVariantHash> heads = fetchRows(h, headFields);
    if (heads.isEmpty())
        return false;
    QVariantHash &hd = heads.first();

    DbStatement d(
        tr,
        QStringLiteral(
            "SELECT D.*, M.AC_NAME, P.EMAIL, P.CONTACT_PERSON, T.TAX_PERC, T.TAX_NAME, DP.DEPTNAME AS "
            "DEPTNAME_L "
            "FROM TRANDET D LEFT JOIN ACMASTER M ON M.AC_CODE = D.AC_CODE "
            "LEFT JOIN PARTYMAS P ON P.AC_CODE = D.AC_CODE LEFT JOIN TAX T ON T.TAX_CODE = D.TAX_CODE "
            "LEFT JOIN DEPT DP ON DP.DEPTCODE = D.DEPTCODE "
            "WHERE D.TRAN_CODE = :TRAN_CODE AND D.TRAN_NO = :TRAN_NO AND D.TRAN_TYPE_ID IS DISTINCT FROM 99 "
            "ORDER BY D.SERIAL_NO"));
    d.setParam(QStringLiteral("TRAN_CODE"), tranCode);
    d.setParam(QStringLiteral("TRAN_NO"), val(hd, "TRAN_NO"));
    QList<QVariantHash> lines = fetchRows(d, lineFields);

    // Allocations per line: the applied amounts in the allocated documents' currency.
    DbStatement a(
        tr, QStringLiteral(
                "SELECT B.SERIAL_NO, SUM(B.APPL_FC_AMOUNT / NULLIF(B.CONV_FACTOR, 0)), MIN(A.CURRENCY_CODE) "
                "FROM BILLALLO B JOIN TRANHEAD A ON A.TRAN_CODE = B.ALLOC_TRAN_CODE AND A.TRAN_NO = "
                "B.ALLOC_TRAN_NO "
                "WHERE B.TRAN_CODE = :TRAN_CODE AND B.TRAN_NO = :TRAN_NO AND B.APPL_AMOUNT > 0 GROUP BY "
                "B.SERIAL_NO"));
    a.setParam(QStringLiteral("TRAN_CODE"), tranCode);
    a.setParam(QStringLiteral("TRAN_NO"), val(hd, "TRAN_NO"));
    a.execute();
    QHash<int, QPair<double, QString>> alloc;
    while (a.next()) alloc.insert(a.value(0).toInt(), {a.value(1).toDouble(), a.value(2).toString()});

    const QString cur = text(hd, "CURRENCY_CODE");
    const int curDec = GetCurrencyDecimals(cur);
    const bool debitSide = kDebitSideDocs.contains(tranCode), creditSide = kCreditSideDocs.contains(tranCode);
    double creditTotal = 0, samountTotal = 0;
    QString samountCurrency;
    int sno = 0;
    for (QVariantHash &l : lines) {
        const bool isDebit = text(l, "DR_CR") == QLatin1String("D");
        const double fc = num(l, "FC_AMOUNT");
        l.insert(QStringLiteral("SNO"), ++sno);
        l.insert(QStringLiteral("DebitAmount"), isDebit ? fc : 0.0);
        l.insert(QStringLiteral("CreditAmount"), isDebit ? 0.0 : fc);
        l.insert(QStringLiteral("BALAMOUNT"), isDebit ? fc : -fc);
        if (!isDebit)
            creditTotal += fc;
        const bool negative = (debitSide && isDebit) || (creditSide && !isDebit);
        l.insert(QStringLiteral("aamount"), negative ? -num(l, "AMOUNT") : num(l, "AMOUNT"));
        const double disc = num(l, "DISC_AMOUNT");
        l.insert(QStringLiteral("adiscount"), disc > 0 ? -disc : 0.0);
        l.insert(QStringLiteral("adiscount_desc"), disc > 0 ? QStringLiteral("Less Discount") : QString());
        l.insert(QStringLiteral("tax_perc_desc"),
                 num(l, "TAX_PERC") == 0 ? QStringLiteral("Exempt") : plainNumber(num(l, "TAX_PERC")));
        const QDate cd = val(l, "CHEQUE_DATE").toDateTime().date();
        if (cd.isValid()) {
            QStringList chars;
            for (QChar c : cd.toString(QStringLiteral("ddMMyyyy"))) chars << QString(c);
            l.insert(QStringLiteral("ChequeDateExt"), chars.join(QStringLiteral("  ")));
        }
        l.insert(QStringLiteral("DEPTNAME"), val(l, "DEPTNAME_L"));
        const auto al = alloc.constFind(val(l, "SERIAL_NO").toInt());
        if (al != alloc.cend() && al->first > 0) {
            l.insert(QStringLiteral("samount"), al->first);
            if (samountTotal == 0 && sno == 1)
                samountCurrency = al->second;
            samountTotal += al->first;
        }
    }
    const double net = num(hd, "FC_AMOUNT") - num(hd, "DISC_FC_AMOUNT");
    const double tax = num(hd, "TAX_AMOUNT"), rate = num(hd, "CONV_RATE");
    hd.insert(QStringLiteral("DebitAmount"),
              text(hd, "DR_CR") == QLatin1String("D") ? num(hd, "FC_AMOUNT") : 0.0);
    hd.insert(QStringLiteral("CreditAmount"),
              text(hd, "DR_CR") == QLatin1String("C") ? num(hd, "FC_AMOUNT") : 0.0);
    hd.insert(QStringLiteral("CreditTotal3"), creditTotal);
    hd.insert(QStringLiteral("NumToWords3"), AmountInWordsPlain(cur, true, creditTotal));
    hd.insert(QStringLiteral("netamount"), net);
    hd.insert(QStringLiteral("numtowords"), AmountInWords(cur, net));
    hd.insert(QStringLiteral("NumToWords2"), AmountInWordsPlain(cur, false, net));
    hd.insert(QStringLiteral("NumToWords4"), AmountInWordsStarred(cur, false, QStringLiteral("U"), net));
    hd.insert(QStringLiteral("AccountName"),
              (text(hd, "PREFIX") + QLatin1Char(' ') + text(hd, "AC_NAME")).trimmed());
    const QString balanceAc = (tranCode == 3 || tranCode == 4) && !lines.isEmpty()
                                  ? text(lines.first(), "AC_CODE")
                                  : text(hd, "AC_CODE");
    hd.insert(QStringLiteral("CurrentBalance"), GetCurrentBalance(balanceAc));
    hd.insert(QStringLiteral("IsCancelled"),
              text(hd, "TRAN_STATUS") == QLatin1String("C") ? QStringLiteral("CANCELLED") : QString());
    hd.insert(QStringLiteral("PrintStatus"),
              val(hd, "PRINTCOUNT").toInt() >= 1 ? QStringLiteral("DUPLICATE") : QString());
    hd.insert(QStringLiteral("net_before_tax"), net - tax);
    hd.insert(QStringLiteral("net_before_taxb"), (net - tax) * rate);
    hd.insert(QStringLiteral("tax_amountb"), tax * rate);
    hd.insert(QStringLiteral("total_amountb"), (net - tax) * rate + tax * rate);
    hd.insert(QStringLiteral("taxamount_inwords"), AmountInWords(cur, tax));
    hd.insert(QStringLiteral("bc_inwords"), AmountInWords(ctx_.baseCurrency, num(hd, "AMOUNT")));
    if (ctx_.baseCurrency == QLatin1String("INR") && tax > 0) {
        const bool same = text(hd, "BRANCH_REGNO1").trimmed().left(2) == text(hd, "UFLD1").trimmed().left(2);
        hd.insert(QStringLiteral("TAX1_AMOUNT"), same ? tax / 2 : 0.0);
        hd.insert(QStringLiteral("TAX2_AMOUNT"), same ? tax / 2 : 0.0);
        hd.insert(QStringLiteral("TAX3_AMOUNT"), same ? 0.0 : tax);
    }
    hd.insert(QStringLiteral("voucher_no_ar"), ToArabicIndicDigits(text(hd, "VOUCHER_NO")));
    hd.insert(QStringLiteral("netamount_ar"), ToArabicIndicDigits(QString::number(net, 'f', curDec)));
    if (samountTotal > 0) {
        hd.insert(QStringLiteral("samount"), samountTotal);
        hd.insert(QStringLiteral("samount_currency"), samountCurrency);
        hd.insert(QStringLiteral("samount_inwords"), AmountInWords(samountCurrency, samountTotal));
    }
    for (const char *f :
         {"DebitAmount",    "CreditAmount",      "CreditTotal3",   "NumToWords3",     "netamount",
          "numtowords",     "NumToWords2",       "NumToWords4",    "AccountName",     "CurrentBalance",
          "IsCancelled",    "PrintStatus",       "net_before_tax", "net_before_taxb", "tax_amountb",
          "total_amountb",  "taxamount_inwords", "bc_inwords",     "TAX1_AMOUNT",     "TAX2_AMOUNT",
          "TAX3_AMOUNT",    "voucher_no_ar",     "netamount_ar",   "samount",         "samount_currency",
          "samount_inwords"})
        headFields << QString::fromLatin1(f);
    for (const char *f : {"SNO", "DebitAmount", "CreditAmount", "BALAMOUNT", "aamount", "adiscount",
                          "adiscount_desc", "tax_perc_desc", "ChequeDateExt", "DEPTNAME", "samount"})
        if (!lineFields.contains(QString::fromLatin1(f), Qt::CaseInsensitive))
            lineFields << QString::fromLatin1(f);
    head_ = toPipeline(QStringLiteral("TranHeadVchLPipeline"), headFields, heads);
    lines_ = toPipeline(QStringLiteral("TranDetVchLPipeline"), lineFields, lines);
    head_->onTraversal = [this](ReportPipeline &p) {
        SetReportComponentVisible(acVchReport_, QStringLiteral("DiscountRegion"),
                                  p.value(QStringLiteral("DISC_FC_AMOUNT")).toDouble() > 0);
    };
    return true;
}

void TdmFinRpt::GetAgainstVch() {
    againstVch_.clear();
    DbTransaction tr(*ctx_.connection, {DbIsolation::ReadCommitted, true});
    DbStatement st(
        tr,
        QStringLiteral(
            "SELECT A.TRAN_CODE, C.TRAN_ABBREV, A.VOUCHER_NO, A.CURRENCY_CODE, B.APPL_AMOUNT, A.REF_DOC_NO "
            "FROM TRANHEAD H "
            "JOIN TRANDET F ON F.TRAN_CODE = H.TRAN_CODE AND F.TRAN_NO = H.TRAN_NO AND F.SERIAL_NO = "
            "(SELECT MIN(F2.SERIAL_NO) FROM TRANDET F2 WHERE F2.TRAN_CODE = H.TRAN_CODE AND F2.TRAN_NO = "
            "H.TRAN_NO) "
            "JOIN BILLALLO B ON B.TRAN_CODE = H.TRAN_CODE AND B.TRAN_NO = H.TRAN_NO AND B.AC_CODE = "
            "F.AC_CODE "
            "JOIN TRANHEAD A ON A.TRAN_CODE = B.ALLOC_TRAN_CODE AND A.TRAN_NO = B.ALLOC_TRAN_NO "
            "LEFT JOIN TRANCTRL C ON C.TRAN_CODE = A.TRAN_CODE "
            "WHERE H.TRAN_CODE = :TRAN_CODE AND H.VOUCHER_NO = :VOUCHER_NO AND H.FIN_YR_CODE = :FIN_YR_CODE "
            "ORDER BY A.VOUCHER_DATE, A.TRAN_CODE, A.VOUCHER_NO"));
    st.setParam(QStringLiteral("TRAN_CODE"), VchTranCode);
    st.setParam(QStringLiteral("VOUCHER_NO"), VchNo);
    st.setParam(QStringLiteral("FIN_YR_CODE"), ctx_.year.finYrCode);
    st.execute();
    while (st.next()) {
        if (!againstVch_.isEmpty())
            againstVch_ += QStringLiteral(", ");
        if (st.value(0).toInt() != 0)
            againstVch_ += QLatin1Char(' ') + st.value(1).toString() + QStringLiteral("# ") +
                           st.value(2).toString() + QLatin1Char(' ') + st.value(3).toString() +
                           QLatin1Char(' ') + plainNumber(st.value(4).toDouble());
        else
            againstVch_ += QLatin1Char(' ') + st.value(5).toString();
    }
    tr.commit();
}

bool TdmFinRpt::PrintVoucher_TypeA(int tranCode, int vchNo) {
    bool found = false;
    {
        DbTransaction tr(*ctx_.connection, {DbIsolation::Snapshot, true});
        found = loadVoucherA(tr, tranCode, vchNo);
        tr.commit();
    }
    if (!found) {
        MessageDlg(NoRecordsFoundMessage, mtInformation, mbOK);
        return false;
    }
    GetAgainstVch();
    if (VchRtmName.isEmpty() || !QFileInfo::exists(VchRtmName))
        throw EFinRptError(ReportTemplateMissingMessage);
    head_->first();
    // Invoices and notes mail to the header's party, the other vouchers to the first line's.
    QString email, contact;
    if (kHeaderPartyDocs.contains(tranCode)) {
        email = head_->value(QStringLiteral("EMAIL")).toString();
        contact = head_->value(QStringLiteral("CONTACT_PERSON")).toString();
    } else if (lines_->rowCount() > 0) {
        lines_->first();
        email = lines_->value(QStringLiteral("EMAIL")).toString();
        contact = lines_->value(QStringLiteral("CONTACT_PERSON")).toString();
    }
    return PrintVoucher(acVchReport_, head_->value(QStringLiteral("CURRENCY_CODE")).toString(), email,
                        contact);
}

bool TdmFinRpt::PrintVoucher(Report &report, const QString &currCode, const QString &toEmailAddr,
                             const QString &toName) {
    report.clear();
    report.bindPipeline(head_.get());
    report.bindPipeline(lines_.get());
    report.load(VchRtmName);
    const int dec = currCode.isEmpty() ? ctx_.baseDecimals : GetCurrencyDecimals(currCode);
    FormatReportAmounts(report, dec);
    if (head_) {
        head_->first();
        SetReportComponentVisible(report, QStringLiteral("PostedImage"),
                                  head_->value(QStringLiteral("VERIFIED")).toString() == QLatin1String("Y"));
        SetReportComponentVisible(report, QStringLiteral("DiscountRegion"),
                                  head_->value(QStringLiteral("DISC_FC_AMOUNT")).toDouble() > 0);
    }
    SetReportComponentVisible(report, QStringLiteral("FinYr"), PrintFinYr);
    SetReportComponentVisible(report, QStringLiteral("PrintDate"), PrintDateTime);
    SetReportComponentVisible(report, QStringLiteral("PageNo"), PrintPageNo);
    for (const char *n : {"CompanyName", "Address1", "Address2", "Address3", "CompanyLogo"})
        SetReportComponentVisible(report, QString::fromLatin1(n), PrintCompDet);
    SetReportComponentVisible(report, QStringLiteral("AddlNarr"), PrintAddlNarr);
    for (const char *n : {"NarrationH1", "NarrationH2", "NarrationD1"})
        SetReportComponentVisible(report, QString::fromLatin1(n), PrintNarr);
    SetReportText(report, QStringLiteral("CompanyName"), ctx_.companyName);
    SetReportText(report, QStringLiteral("Address1"), ctx_.address1);
    SetReportText(report, QStringLiteral("Address2"), ctx_.address2);
    SetReportText(report, QStringLiteral("Address3"), ctx_.address3);
    SetReportAmountFormatByName(report, QStringLiteral("Amount"), dec);
    SetReportText(report, QStringLiteral("AgainstVoucher"),
                  VchType == QLatin1String("A") ? againstVch_ : QString());
    report.documentName = tranName_;
    report.email.recipients = toEmailAddr.isEmpty() ? QStringList() : QStringList{toEmailAddr};
    report.email.subject = tranName_;
    Q_UNUSED(toName);  // the contact goes with the mail dialog of the shared output
    const QString base = ctx_.fileOpenFolder + QLatin1Char('/') + report.name;
    QString output = SendOutput;
    if (output == QLatin1String("Excel") || output == QLatin1String("MS Excel"))
        output = QStringLiteral("Excel");
    lastOutputFile_ =
        OutputFinReport(report, output, base, output == QLatin1String("Printer") && showPrintDialog_);
    return true;
}

double TdmFinRpt::GetOpeningBalance(const QString &acCode, const QDate &asOnDate, QString &balDrCr) {
    DbTransaction tr(*ctx_.connection, {DbIsolation::Snapshot, true});
    Currency b;
    DbStatement bs(
        tr,
        QStringLiteral(
            "SELECT SUM(COALESCE(B.OP_AMOUNT, 0) + COALESCE(B.CUR_AMOUNT, 0)) FROM ACBALANCE B "
            "JOIN ACMASTER M ON M.AC_CODE = B.AC_CODE JOIN ACLEVEL3 G3 ON G3.L3_CODE = M.PARENT_CODE "
            "JOIN ACLEVEL2 G2 ON G2.L2_CODE = G3.PARENT_CODE JOIN ACLEVE1 G1 ON G1.L1_CODE = G2.PARENT_CODE "
            "WHERE B.AC_CODE = :AC_CODE AND B.FIN_YR_CODE < :FIN_YR_CODE AND G1.PL_BS = 'B'"));
    bs.setParam(QStringLiteral("AC_CODE"), acCode);
    bs.setParam(QStringLiteral("FIN_YR_CODE"), ctx_.year.finYrCode);
    bs.execute();
    if (bs.next())
        b += Currency::fromDouble(bs.value(0).toDouble());
    bs.close();
    DbStatement op(
        tr,
        QStringLiteral(
            "SELECT SUM(OP_AMOUNT) FROM ACBALANCE WHERE AC_CODE = :AC_CODE AND FIN_YR_CODE = :FIN_YR_CODE"));
    op.setParam(QStringLiteral("AC_CODE"), acCode);
    op.setParam(QStringLiteral("FIN_YR_CODE"), ctx_.year.finYrCode);
    op.execute();
    if (op.next())
        b += Currency::fromDouble(op.value(0).toDouble());
    op.close();
    DbStatement l(
        tr,
        QStringLiteral(
            "SELECT SUM(NET_AMOUNT) FROM VI_LEDGER WHERE AC_CODE = :AC_CODE AND FIN_YR_CODE = :FIN_YR_CODE "
            "AND VOUCHER_DATE >= :START_DATE AND VOUCHER_DATE < :AS_ON"));
    l.setParam(QStringLiteral("AC_CODE"), acCode);
    l.setParam(QStringLiteral("FIN_YR_CODE"), ctx_.year.finYrCode);
    l.setParam(QStringLiteral("START_DATE"), ctx_.year.startDate);
    l.setParam(QStringLiteral("AS_ON"), asOnDate);
    l.execute();
    if (l.next())
        b += Currency::fromDouble(l.value(0).toDouble());
    l.close();
    tr.commit();
    balDrCr = b.toDouble() >= 0 ? QStringLiteral("D") : QStringLiteral("C");
    return std::abs(b.toDouble());
}

double TdmFinRpt::GetOpeningBalance(const QString &acCode, const QDate &asOnDate, double &debitTotal,
                                    double &creditTotal) {
    DbTransaction tr(*ctx_.connection, {DbIsolation::Snapshot, true});
    int year = 0;
    QDate start(1899, 12, 30);
    {
        DbStatement y(tr, QStringLiteral("SELECT FIRST 1 FIN_YR_CODE FROM PERIODS WHERE CAST(START_DATE AS "
                                         "DATE) <= :D AND CAST(END_DATE AS DATE) >= :D"));
        y.setParam(QStringLiteral("D"), asOnDate);
        y.execute();
        if (y.next())
            year = y.value(0).toInt();
        y.close();
        if (year)
            start = LoadFinYear(tr, year).startDate;
    }
    Currency b;
    DbStatement bs(
        tr,
        QStringLiteral(
            "SELECT SUM(COALESCE(B.OP_AMOUNT, 0) + COALESCE(B.CUR_AMOUNT, 0)) FROM ACBALANCE B "
            "JOIN ACMASTER M ON M.AC_CODE = B.AC_CODE JOIN ACLEVEL3 G3 ON G3.L3_CODE = M.PARENT_CODE "
            "JOIN ACLEVEL2 G2 ON G2.L2_CODE = G3.PARENT_CODE JOIN ACLEVE1 G1 ON G1.L1_CODE = G2.PARENT_CODE "
            "WHERE B.AC_CODE = :AC_CODE AND B.FIN_YR_CODE < :FIN_YR_CODE AND G1.PL_BS = 'B'"));
    bs.setParam(QStringLiteral("AC_CODE"), acCode);
    bs.setParam(QStringLiteral("FIN_YR_CODE"), year);
    bs.execute();
    if (bs.next())
        b += Currency::fromDouble(RoundN(bs.value(0).toDouble(), ctx_.baseDecimals));
    bs.close();
    DbStatement op(
        tr,
        QStringLiteral(
            "SELECT SUM(OP_AMOUNT) FROM ACBALANCE WHERE AC_CODE = :AC_CODE AND FIN_YR_CODE = :FIN_YR_CODE"));
    op.setParam(QStringLiteral("AC_CODE"), acCode);
    op.setParam(QStringLiteral("FIN_YR_CODE"), year);
    op.execute();
    if (op.next())
        b += Currency::fromDouble(op.value(0).toDouble());
    op.close();
    DbStatement l(
        tr, QStringLiteral("SELECT SUM(COALESCE(NET_AMOUNT, 0)) FROM VI_LEDGER WHERE AC_CODE = :AC_CODE "
                           "AND VOUCHER_DATE >= :START_DATE AND VOUCHER_DATE < :AS_ON"));
    l.setParam(QStringLiteral("AC_CODE"), acCode);
    l.setParam(QStringLiteral("START_DATE"), start);
    l.setParam(QStringLiteral("AS_ON"), asOnDate);
    l.execute();
    if (l.next())
        b += Currency::fromDouble(l.value(0).toDouble());
    l.close();
    tr.commit();
    debitTotal = creditTotal = 0;
    const double v = b.toDouble();
    (v >= 0 ? debitTotal : creditTotal) = std::abs(v);
    return v;
}

double TdmFinRpt::GetOpeningBalance(const QString &acCode, const QString &deptCode, const QString &jobNo,
                                    const QString &branchCode, const QDate &asOnDate, double &debitTotal,
                                    double &creditTotal) {
    // The ledger's brought-forward figure: the balance core's rule, so it agrees with the trial balance.
    DbTransaction tr(*ctx_.connection, {DbIsolation::Snapshot, true});
    const DefaultAccounts defaults = LoadDefaultAccounts(tr);
    const double v = Currency::fromDouble(OpeningBalances(tr, ctx_.year, defaults, asOnDate,
                                                          {deptCode, jobNo, branchCode}, acCode)
                                              .value(acCode))
                         .toDouble();
    tr.commit();
    debitTotal = creditTotal = 0;
    (v >= 0 ? debitTotal : creditTotal) = std::abs(v);
    return v;
}

double TdmFinRpt::GetCurrentBalance(const QString &acCode) {
    DbTransaction tr(*ctx_.connection, {DbIsolation::Snapshot, true});
    DbStatement st(
        tr,
        QStringLiteral(
            "SELECT (SELECT SUM(COALESCE(B.OP_AMOUNT, 0) + COALESCE(B.CUR_AMOUNT, 0)) FROM ACBALANCE B "
            "  LEFT JOIN ACMASTER M ON M.AC_CODE = B.AC_CODE LEFT JOIN ACLEVEL3 G3 ON G3.L3_CODE = "
            "M.PARENT_CODE "
            "  LEFT JOIN ACLEVEL2 G2 ON G2.L2_CODE = G3.PARENT_CODE LEFT JOIN ACLEVE1 G1 ON G1.L1_CODE = "
            "G2.PARENT_CODE "
            "  WHERE B.AC_CODE = :AC_CODE AND (B.FIN_YR_CODE = :FIN_YR_CODE "
            "  OR (B.FIN_YR_CODE < :FIN_YR_CODE AND G1.PL_BS = 'B'))), "
            "(SELECT SUM(COALESCE(D.AMOUNT, 0) * IIF(D.DR_CR = 'D', 1, -1)) FROM PDDET D "
            "  JOIN PDHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO "
            "  WHERE D.AC_CODE = :AC_CODE AND D.POSTED = 'N' AND H.TRAN_STATUS = 'A') FROM RDB$DATABASE"));
    st.setParam(QStringLiteral("AC_CODE"), acCode);
    st.setParam(QStringLiteral("FIN_YR_CODE"), ctx_.year.finYrCode);
    st.execute();
    double v = 0;
    if (st.next())
        v = st.value(0).toDouble() + st.value(1).toDouble();
    st.close();
    tr.commit();
    return v;
}

double TdmFinRpt::GetBudgetAmount(const QString &acCode, const QString &jobNo) {
    DbTransaction tr(*ctx_.connection, {DbIsolation::ReadCommitted, true});
    DbStatement st(tr,
                   QStringLiteral("SELECT BUDGETAMT FROM JOB_BUDG WHERE JOB_NO = :JNO AND ACCODE = :ACODE"));
    st.setParam(QStringLiteral("JNO"), jobNo);
    st.setParam(QStringLiteral("ACODE"), acCode);
    st.execute();
    const double v = st.next() ? st.value(0).toDouble() : 0;
    st.close();
    tr.commit();
    return v;
}

PartyAddress TdmFinRpt::GetPartyAddress(const QString &acCode) {
    PartyAddress a;
    DbTransaction tr(*ctx_.connection, {DbIsolation::ReadCommitted, true});
    DbStatement m(tr, QStringLiteral("SELECT AC_NAME FROM ACMASTER WHERE AC_CODE = :AC_CODE"));
    m.setParam(QStringLiteral("AC_CODE"), acCode);
    m.execute();
    if (m.next())
        a.acName = m.value(0).toString();
    m.close();
    DbStatement p(tr, QStringLiteral("SELECT ADDRESS1, ADDRESS2, ADDRESS3, TELEPHONE1, FACSIMILE, "
                                     "CONTACT_PERSON FROM PARTYMAS WHERE AC_CODE = :AC_CODE"));
    p.setParam(QStringLiteral("AC_CODE"), acCode);
    p.execute();
    if (p.next()) {
        a.address1 = p.value(0).toString();
        if (!p.value(1).toString().isEmpty())
            a.address1 += QStringLiteral(", ") + p.value(1).toString();
        if (!p.value(2).toString().isEmpty())
            a.address1 += QStringLiteral(", ") + p.value(2).toString();
        if (!p.value(3).toString().isEmpty())
            a.address2 = QStringLiteral("Tel: ") + p.value(3).toString();
        if (!p.value(4).toString().isEmpty())
            a.address2 += QStringLiteral(" Fax: ") + p.value(4).toString();
        if (!p.value(5).toString().isEmpty())
            a.address3 = QStringLiteral("ATTN: ") + p.value(5).toString();
    }
    p.close();
    tr.commit();
    return a;
}
