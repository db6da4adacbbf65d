/*
 * Fills a data set with one row per debit voucher of codes 0 and 1 on receivable accounts, spreads
 * the receipts allocated to it over five columns by their age in days, and prepares the report
 * that prints it. The SQL does the matching and the day columns; the read loop then takes off
 * credit notes, derives total and balance, and drops uncollected invoices on request. The select
 * list, kColumns and the reader's column positions share one order, so a change to one must be
 * carried to the others. Field definitions must be set before a read, which recreates the data
 * set.
 */
#include "reports/finance/rules/InvoiceCollectionData.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/data/Currency.h"
#include "reports/finance/rules/FinRptData.h"
#include "reports/finance/rules/FinRuleUtils.h"
#include "shell/core/DataChain.h"
#include "shell/core/ReportHelpers.h"

namespace {

// What receipts (code 3) or credit notes (11) applied against the invoice, the receipts within a span of
// days after the invoice date; only for invoices dated in the range. Either voucher of a pair may be the
// allocating one (the receipt settled from its own screen, or the invoice from its own): both count.
QString applied(int code, const QString &days) {
    // The first arg call passes %1 and %2 back in as themselves, so they survive as places for the
    // column prefix while the voucher code and the day condition are fixed. The multi-argument
    // form replaces in one pass, which keeps the reinserted markers from being filled at once.
    // COALESCE turns an invoice without matching allocations into 0, so the two halves can be
    // added.
    const QString half =
        QStringLiteral(
            "COALESCE((SELECT SUM(B.APPL_AMOUNT) FROM BILLALLO B JOIN TRANHEAD R ON "
            "R.TRAN_CODE = B.%1TRAN_CODE AND R.TRAN_NO = B.%1TRAN_NO WHERE B.%2TRAN_CODE = "
            "T.TRAN_CODE AND B.%2TRAN_NO = T.TRAN_NO AND R.TRAN_STATUS = 'A' AND R.TRAN_CODE = "
            "%3 AND CAST(T.VOUCHER_DATE AS DATE) BETWEEN :FROMDATE AND :TODATE%4), 0)")
            .arg(QStringLiteral("%1"), QStringLiteral("%2"), QString::number(code),
                 days.isEmpty() ? QString() : QStringLiteral(" AND ") + days);
    // The first half reads the receipt from TRAN_CODE and the invoice from ALLOC_TRAN_CODE, the
    // second half the reverse.
    return QStringLiteral("(") + half.arg(QString(), QStringLiteral("ALLOC_")) + QStringLiteral(" + ") +
           half.arg(QStringLiteral("ALLOC_"), QString()) + QStringLiteral(")");
}

// Both sides are cast to dates, so whole calendar days count: invoiced on 1 March and received on
// 31 March is 30 days whatever the times. A receipt dated before the invoice gives a negative
// number and lands in the first column, which has no lower bound.
QString daysAfter(const QString &condition) {
    return QStringLiteral(
               "DATEDIFF(DAY FROM CAST(T.VOUCHER_DATE AS DATE) TO CAST(R.VOUCHER_DATE AS DATE)) ") +
           condition;
}

// Columns 0 to 5 describe the invoice, 6 is its amount less discount, 7 the credit notes and 8 to
// 12 the day columns. With limits 30, 60, 90 and 120 a receipt after 30 days falls in RV30 and one
// after 31 in RV60, so the columns never overlap. The outer query bounds only the upper date: an
// invoice before FROMDATE is still selected, with 0 in columns 7 to 12.
QString statement(bool oneSalesman) {
    return QStringLiteral(
               "SELECT T.VOUCHER_DATE, T.VOUCHER_NO, T.AC_CODE, A.AC_NAME, T.SALESMAN_CODE, S.SALESMAN_NAME, "
               "(COALESCE(T.AMOUNT, 0) - COALESCE(T.DISC_AMOUNT, 0)) INVAMOUNT, %1 RETAMOUNT, %2 RV30, %3 "
               "RV60, "
               "%4 RV90, %5 RV120, %6 RVABOVE FROM TRANHEAD T JOIN ACMASTER A ON A.AC_CODE = T.AC_CODE "
               "JOIN ACLEVEL3 G ON G.L3_CODE = A.PARENT_CODE LEFT JOIN SALESMAN S ON S.SALESMAN_CODE = "
               "T.SALESMAN_CODE WHERE T.TRAN_STATUS = 'A' AND T.TRAN_CODE IN (0, 1) AND T.DR_CR = 'D' AND "
               "G.SUBGROUP_TYPE = 'R' AND CAST(T.VOUCHER_DATE AS DATE) <= :TODATE%7 "
               "ORDER BY T.SALESMAN_CODE, T.VOUCHER_DATE, T.VOUCHER_NO")
        .arg(applied(11, {}), applied(3, daysAfter(QStringLiteral("<= :L1"))),
             applied(3, daysAfter(QStringLiteral("> :L1 AND ")) + daysAfter(QStringLiteral("<= :L2"))),
             applied(3, daysAfter(QStringLiteral("> :L2 AND ")) + daysAfter(QStringLiteral("<= :L3"))),
             applied(3, daysAfter(QStringLiteral("> :L3 AND ")) + daysAfter(QStringLiteral("<= :L4"))),
             applied(3, daysAfter(QStringLiteral("> :L4"))),
             oneSalesman ? QStringLiteral(" AND T.SALESMAN_CODE = :SALESMAN") : QString());
}

const char *const kColumns[] = {"RV30", "RV60", "RV90", "RV120", "RVABOVE"};

}  // namespace

std::array<int, 4> InvoiceCollectionLimitsFrom(int first) {
    return {first, 2 * first, 3 * first, 4 * first};
}

QList<FieldDef> InvoiceCollectionFields() {
    QList<FieldDef> defs{
        RuleField("VOUCHER_DATE", FieldType::DateTime),   RuleField("VOUCHER_NO", FieldType::Integer),
        RuleField("AC_CODE", FieldType::String, 8),       RuleField("AC_NAME", FieldType::String, 45),
        RuleField("SALESMAN_CODE", FieldType::String, 3), RuleField("SALESMAN_NAME", FieldType::String, 30),
        RuleField("INVAMOUNT", FieldType::Float),         RuleField("RETAMOUNT", FieldType::Float)};
    for (const char *c : kColumns) defs << RuleField(c, FieldType::Float);
    defs << RuleField("balamount", FieldType::Currency) << RuleField("RVTotal", FieldType::Currency);
    return defs;
}

void ReadInvoiceCollection(const TInvoiceCollectionOptions &o, DataSet &rows) {
    rows.Close();
    rows.CreateDataSet();
    DbTransaction tr(AcctDataConnection(), DbTransactionOptions{DbIsolation::ReadCommitted, true});
    DbStatement st(tr, statement(!o.salesman.isEmpty()));
    st.setParam(QStringLiteral("FROMDATE"), o.from);
    st.setParam(QStringLiteral("TODATE"), o.to);
    for (int i = 0; i < 4; ++i) st.setParam(QStringLiteral("L%1").arg(i + 1), o.limits[size_t(i)]);
    // The placeholder exists only when a salesman is chosen, so this test must match the one that
    // built the statement.
    if (!o.salesman.isEmpty())
        st.setParam(QStringLiteral("SALESMAN"), o.salesman);
    st.execute();
    while (st.next()) {
        double collected[5];
        double total = 0;
        for (int i = 0; i < 5; ++i) total += collected[i] = st.value(8 + i).toDouble();
        // Only receipts decide here: an invoice settled entirely by credit notes has a total of 0
        // and is left out too.
        if (o.hideWithoutReceipts && total == 0)
            continue;
        const double returned = st.value(7).toDouble();
        double invoice = st.value(6).toDouble();
        // The stored invoice amount is net of credit notes and the balance starts from it: 950
        // after discount, with 100 returned and 500 collected, is stored as 850 with a balance of
        // 350.
        if (returned > 0)
            invoice -= returned;
        rows.Append();
        rows.FieldByName(QStringLiteral("VOUCHER_DATE")).SetValue(st.value(0));
        rows.FieldByName(QStringLiteral("VOUCHER_NO")).SetValue(st.value(1));
        for (int i = 2; i < 6; ++i)
            rows.FieldByName(QString::fromLatin1(i == 2   ? "AC_CODE"
                                                 : i == 3 ? "AC_NAME"
                                                 : i == 4 ? "SALESMAN_CODE"
                                                          : "SALESMAN_NAME"))
                .SetAsString(st.value(i).toString());
        rows.FieldByName(QStringLiteral("INVAMOUNT")).SetAsCurrency(Currency::fromDouble(invoice));
        rows.FieldByName(QStringLiteral("RETAMOUNT")).SetAsCurrency(Currency::fromDouble(returned));
        for (int i = 0; i < 5; ++i)
            rows.FieldByName(QLatin1String(kColumns[i])).SetAsCurrency(Currency::fromDouble(collected[i]));
        rows.FieldByName(QStringLiteral("balamount")).SetAsCurrency(Currency::fromDouble(invoice - total));
        rows.FieldByName(QStringLiteral("RVTotal")).SetAsCurrency(Currency::fromDouble(total));
        rows.Post();
    }
    tr.commit();
    rows.First();
}

TInvoiceCollectionData::TInvoiceCollectionData()
    : InvColl(QStringLiteral("InvColl"), QString()),
      InvCollPipeline(QStringLiteral("InvCollPipeline"), cdsInvColl) {
    cdsInvColl.FieldDefs() = InvoiceCollectionFields();
    rptInvColl.bindPipeline(&InvCollPipeline);
    LoadCarriedLayout(rptInvColl, QStringLiteral("rptInvColl"));
}

std::array<int, 4> TInvoiceCollectionData::LimitsFrom(int first) {
    return InvoiceCollectionLimitsFrom(first);
}

bool TInvoiceCollectionData::Open(const TInvoiceCollectionOptions &o) {
    ReadInvoiceCollection(o, cdsInvColl);
    // Four limits give five captions: the last column lies above the fourth limit and repeats its
    // number, so the defaults read 30, 60, 90, 120 and 120 days.
    for (int i = 0; i < 5; ++i)
        SetReportText(QStringLiteral("lblAg%1").arg(i + 1),
                      QString::number(o.limits[size_t(qMin(i, 3))]) + QStringLiteral(" days"), &rptInvColl);
    FormatReportAmounts(dmAccounts ? dmAccounts->AC_BaseCurrency() : QString(), &rptInvColl);
    return !cdsInvColl.IsEmpty();
}
