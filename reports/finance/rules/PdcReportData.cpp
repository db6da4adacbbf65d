/*
 * Builds one SQL statement for a cheque list from a set of options, runs it and feeds the rows to
 * a report layout. The statement is a union of ledger receipts and payments with the lines of the
 * chosen document type, and its text grows with the options. OpenPdcList binds the parameters that
 * this text contains, so statement, pageFilter and OpenPdcList have to change together.
 * TPdcReportData holds the dataset, the pipeline over it and the report, and its Open runs the
 * query before it writes the criteria into the layout.
 */
#include "reports/finance/rules/PdcReportData.h"

#include "accounts/core/AcDataMdl.h"
#include "reports/finance/rules/FinRptData.h"
#include "shell/core/ReportHelpers.h"

namespace {

using O = TPdcReportOptions;

// The post-dated receipts and payments of the open year, party line; the bank line as HAC_CODE.
const QString kLedgerPart = QStringLiteral(
    "select L.VOUCHER_NO, L.VOUCHER_DATE, "
    "(select first 1 K.AC_CODE from VI_LEDGER K where K.TRAN_CODE = L.TRAN_CODE and K.TRAN_NO = L.TRAN_NO "
    "and K.BILL_ALLOCATION = 'N') as HAC_CODE, "
    "L.REF_DOC_NO, L.DOC_CR_REF, L.REF_DOC_DATE, L.CURRENCY_CODE, L.CHEQUE_NO, L.CHEQUE_DATE, "
    "L.DUE_DATE as EFFECT_DATE, L.BANK, L.JOB_NO, L.AC_CODE, L.AC_NAME, L.FC_AMOUNT, L.DEPTCODE, "
    "L.NARRATION, "
    "cast(iif(L.TRAN_CODE = 3, 'R', 'P') as varchar(1)) as SUBGROUP_TYPE, cast('N' as varchar(1)) as POSTED "
    "from VI_LEDGER L where L.TRAN_CODE in (3, 4) and L.FIN_YR_CODE = :FIN_YR_CODE and L.TRAN_TYPE = 'P' "
    "and L.BILL_ALLOCATION = 'Y'");
// The lines of the option's documents: %1 the line table, %2 the header table, %3 the posted column.
const QString kDocumentPart = QStringLiteral(
    "select H.VOUCHER_NO, cast(H.VOUCHER_DATE as date), H.AC_CODE, H.REF_DOC_NO, H.DOC_CR_REF, "
    "cast(H.REF_DOC_DATE as date), H.CURRENCY_CODE, D.CHEQUE_NO, cast(D.CHEQUE_DATE as date), "
    "cast(D.EFFECT_DATE as date), D.BANK, D.JOB_NO, D.AC_CODE, M.AC_NAME, D.FC_AMOUNT, D.DEPTCODE, "
    "D.NARRATION, G.SUBGROUP_TYPE, %3 "
    "from %1 D join %2 H on H.TRAN_CODE = D.TRAN_CODE and H.TRAN_NO = D.TRAN_NO "
    "join ACMASTER M on M.AC_CODE = D.AC_CODE left join ACLEVEL3 G on G.L3_CODE = M.PARENT_CODE "
    "where H.TRAN_CODE = :TRAN_CODE and H.TRAN_STATUS is distinct from 'C'");

// Decides which tables the statement reads: PDDET and PDHEAD when true, TRANDET and TRANHEAD when
// false. Only when true is D.POSTED selected and open to filtering; otherwise a constant 'N' fills
// that column.
bool postDated(O::Option o) {
    return o == O::PdcReceipts || o == O::PdcIssues;
}

int tranCodeOf(O::Option o) {
    switch (o) {
        case O::PdcReceipts:
            return 8;
        case O::PdcIssues:
            return 9;
        case O::Receipts:
            return 3;
        case O::Payments:
            return 4;
    }
    return 8;
}

// The page's range on the given columns (date or cheque number), and the drawer's bank by number.
QString pageFilter(const O &o, const QString &voucherDate, const QString &chequeDate, const QString &chequeNo,
                   const QString &bank) {
    // The caller passes the column names because the two halves of the union use different
    // aliases. The parameter names are the same in both halves, so one bound value serves both.
    switch (o.page) {
        case O::List:
            return QStringLiteral(" and ") + voucherDate + QStringLiteral(" between :FROM_DATE and :TO_DATE");
        case O::DueOnDate:
        case O::Partywise:
            return QStringLiteral(" and ") + chequeDate + QStringLiteral(" between :FROM_DATE and :TO_DATE");
        // Text comparison goes character by character: with 100 to 200, cheque 1500 is inside the
        // range and cheque 99 is outside.
        case O::ChequeNo:
            return QStringLiteral(" and ") + chequeNo + QStringLiteral(" between :CHQ_FROM and :CHQ_TO") +
                   (o.bankWise ? QStringLiteral(" and ") + bank + QStringLiteral(" = :BANK_CODE")
                               : QString());
    }
    return {};
}

QString statement(const O &o) {
    const bool pdc = postDated(o.option);
    // The ledger half needs its own page range before the union, since a condition belongs to the
    // select it follows. Both halves list the same 19 columns in the same order, which the union
    // and the positional sort at the end rely on.
    QString sql =
        kLedgerPart +
        pageFilter(o, QStringLiteral("L.VOUCHER_DATE"), QStringLiteral("L.CHEQUE_DATE"),
                   QStringLiteral("L.CHEQUE_NO"), QStringLiteral("L.BANK")) +
        QStringLiteral(" union all ") +
        kDocumentPart.arg(pdc ? QStringLiteral("PDDET") : QStringLiteral("TRANDET"),
                          pdc ? QStringLiteral("PDHEAD") : QStringLiteral("TRANHEAD"),
                          pdc ? QStringLiteral("D.POSTED") : QStringLiteral("cast('N' as varchar(1))"));
    // Conditions added from here on narrow the document half only; the ledger rows are limited by
    // their fixed conditions, the year and the page range.
    if (o.bank != QLatin1String("*"))
        sql += QStringLiteral(" and H.AC_CODE = :BANK");
    if (pdc && o.posted != O::Both)
        sql += QStringLiteral(" and D.POSTED = :POSTED");
    // The casts drop the time of day, so a voucher stamped 15:30 on the last day still falls
    // within TO_DATE.
    sql += pageFilter(o, QStringLiteral("cast(H.VOUCHER_DATE as date)"),
                      QStringLiteral("cast(D.CHEQUE_DATE as date)"), QStringLiteral("D.CHEQUE_NO"),
                      QStringLiteral("D.BANK"));
    // G is left joined, so asking for one party kind also drops lines whose account has no
    // matching group; AllParties keeps them.
    if (o.page == O::Partywise && o.party != O::AllParties)
        sql += QStringLiteral(" and G.SUBGROUP_TYPE = :PARTY_TYPE");
    // The sort goes by column position, as the halves name their columns differently: 1 is the
    // voucher number, 2 its date, 8 the cheque number, 9 the cheque date and 13 the line's
    // account. A column inserted ahead of these means renumbering here.
    switch (o.page) {
        case O::List:
            return sql + QStringLiteral(" order by 2, 1");
        case O::DueOnDate:
            return sql + QStringLiteral(" order by 9, 1");
        case O::Partywise:
            return sql + QStringLiteral(" order by 13, 9");
        case O::ChequeNo:
            return sql + QStringLiteral(" order by 8");
    }
    return sql;
}

// The bank accounts, by name.
const QString kBanks = QStringLiteral(
    "select M.AC_CODE, M.AC_NAME from ACMASTER M join ACLEVEL3 G on G.L3_CODE = M.PARENT_CODE "
    "where G.SUBGROUP_TYPE = 'B' order by M.AC_NAME");

}  // namespace

QString PdcReportTitle(TPdcReportOptions::Option option) {
    switch (option) {
        case TPdcReportOptions::PdcReceipts:
            return QStringLiteral("PDR TRANSACTION LIST");
        case TPdcReportOptions::PdcIssues:
            return QStringLiteral("PDI TRANSACTION LIST");
        case TPdcReportOptions::Receipts:
            return QStringLiteral("CHEQUES RECEIVED LIST");
        case TPdcReportOptions::Payments:
            return QStringLiteral("CHEQUE ISSUED LIST");
    }
    return {};
}

// Names the same range that pageFilter applies, so a new page needs a case in both. A List from 1
// to 30 April 2024 gives "Vch. From 01/04/2024 to 30/04/2024".
QString PdcReportCriteria(const TPdcReportOptions &o) {
    const auto dates = [&](const char *lead) {
        return QLatin1String(lead) + o.from.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" to ") +
               o.to.toString(QStringLiteral("dd/MM/yyyy"));
    };
    switch (o.page) {
        case TPdcReportOptions::List:
            return dates("Vch. From ");
        case TPdcReportOptions::DueOnDate:
        case TPdcReportOptions::Partywise:
            return dates("Chq.Date. From ");
        case TPdcReportOptions::ChequeNo:
            return QStringLiteral("Chq.Nos. From ") + o.chequeFrom + QStringLiteral(" to ") + o.chequeTo;
    }
    return {};
}

// The dataset is closed before its statement is replaced and reopened once the values are set. The
// conditions below repeat those of statement, so that a parameter is set just when the text has
// it.
void OpenPdcList(DataChain &list, const TPdcReportOptions &o, int finYrCode) {
    list.cds.Close();
    list.sds.SetSQL(statement(o));
    SqlQuery &q = list.sds;
    q.SetParam(QStringLiteral("FIN_YR_CODE"), finYrCode);
    q.SetParam(QStringLiteral("TRAN_CODE"), tranCodeOf(o.option));
    // The cheque number page has no date parameters in its text, and the other pages have no
    // cheque range.
    if (o.page == O::ChequeNo) {
        q.SetParam(QStringLiteral("CHQ_FROM"), o.chequeFrom);
        q.SetParam(QStringLiteral("CHQ_TO"), o.chequeTo);
        if (o.bankWise)
            q.SetParam(QStringLiteral("BANK_CODE"), o.bankCode);
    } else {
        q.SetParam(QStringLiteral("FROM_DATE"), o.from);
        q.SetParam(QStringLiteral("TO_DATE"), o.to);
    }
    if (o.bank != QLatin1String("*"))
        q.SetParam(QStringLiteral("BANK"), o.bank);
    if (postDated(o.option) && o.posted != O::Both)
        q.SetParam(QStringLiteral("POSTED"),
                   o.posted == O::PostedOnly ? QStringLiteral("Y") : QStringLiteral("N"));
    if (o.page == O::Partywise && o.party != O::AllParties)
        q.SetParam(QStringLiteral("PARTY_TYPE"),
                   o.party == O::Debtors ? QStringLiteral("R") : QStringLiteral("P"));
    list.cds.Open();
}

// Uses a short read-only transaction of its own; the statement is closed before the commit, and
// the list is empty when no account belongs to a group of type B.
QList<CodeName> ReadBankAccounts() {
    QList<CodeName> banks;
    DbTransaction tr(AcctDataConnection(), DbTransactionOptions{DbIsolation::ReadCommitted, true});
    DbStatement st(tr, kBanks);
    st.execute();
    while (st.next()) banks.append({st.value(0).toString(), st.value(1).toString()});
    st.close();
    tr.commit();
    return banks;
}

// PDList starts without a statement, which Open supplies. The pipeline is built on PDList.cds, so
// PDList has to stay declared before it in the class.
TPdcReportData::TPdcReportData()
    : PDList(QStringLiteral("PDList"), QString()),
      PDListPipeline(QStringLiteral("PDListPipeline"), PDList.cds) {
    cdsPDList.SetReadOnly(true);
    PDTransReport.bindPipeline(&PDListPipeline);
    LoadCarriedLayout(PDTransReport, QStringLiteral("PDTransReport"));
}

QString TPdcReportData::Title(TPdcReportOptions::Option option) {
    return PdcReportTitle(option);
}

QString TPdcReportData::Criteria(const TPdcReportOptions &o) {
    return PdcReportCriteria(o);
}

// The year is looked up at each call, so a change of the active year takes effect at the next
// Open. The criteria are written even when the list turns out empty.
bool TPdcReportData::Open(const TPdcReportOptions &o) {
    OpenPdcList(PDList, o, dmAccounts->AC_ActiveFinYrCode());
    SetReportText(QStringLiteral("pplblCriteria"), Criteria(o), &PDTransReport);
    return !cdsPDList.IsEmpty();
}
