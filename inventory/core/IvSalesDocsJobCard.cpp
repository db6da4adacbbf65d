// The job card: a stock issue to one job (code 24) with its job row, the sales order and invoice it
// belongs to, its save with the links in the same transaction, and the job card report.
#include "IvRules.h"
#include "IvSalesDocs.h"
#include "IvShared.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/db/Database.h"
#include "shell/core/Errors.h"

using namespace ivrules;

namespace {

const QString kClosedNoEdit = QStringLiteral("Closed Job cannot be edited!");
const QString kClosedNoCancel = QStringLiteral("Closed Job cannot be cancelled!");

// The job's posted invoice amount: what the ledger took, else the invoice's own total.
const char *kInvoiceAmount =
    "COALESCE(NULLIF(ACCAMOUNT, 0), COALESCE(AMOUNT, 0) + COALESCE(CHARGEAMOUNT, 0) - COALESCE(DISC_AMOUNT, "
    "0) + "
    "IIF(TAX_INCLUSIVE = 'Y', 0, COALESCE(TAX_AMOUNT, 0))) * COALESCE(NULLIF(CONV_RATE, 0), 1)";

// The remarks made of charge descriptions: each as plain text and a line break, the whole once more.
QString remarksOf(const QList<QVariantList> &charges) {
    // Each description is converted by itself because richTextToPlain looks for the mark only at
    // the start of a text, so rich text further down a joined string would be missed.
    QString text;
    for (const QVariantList &c : charges)
        text += ivcounter::richTextToPlain(c.value(0).toString()) + QStringLiteral("\r\n");
    // This second pass changes the text only if the joined result itself begins with the rich text
    // mark.
    return ivcounter::richTextToPlain(text);
}

// A job row that is not open or not there counts as not closed. "C" here is the job's own status;
// on the header's TRAN_STATUS the same letter means cancelled.
bool jobClosed(DataSet &job) {
    return job.Active() && !job.IsEmpty() && S(job, "STATUS") == QLatin1String("C");
}

}  // namespace

namespace ivcounter {

// Offers only sales orders without a job card, where a JOBKEY of null or 0 both count as none.
// UpdateQuoteLinks fills JOBKEY on saving a card and empties it on cancelling, which brings the
// order back into this list. The caller binds :Y.
QString jobSalesOrderSearchSql() {
    return QStringLiteral(
        "SELECT Q.QUOTENO AS SONo, Q.QUOTEDATE AS SODate, I.INVNO AS InvNo, J.INVNO AS JobNo, Q.AC_CODE AS "
        "Ac_code, A.AC_NAME AS Customer, Q.OURREF, N.CONTACT_PERSON, N.ADDRESS1, N.ADDRESS2, N.ADDRESS3, "
        "N.TELEPHONE1, N.TELEPHONE2, N.FACSIMILE, Q.QUOTEKEY, Q.PAYTERMS, Q.DELIVERYBY AS DeliveryPlace, "
        "Q.APPROVEDBY, Q.AMOUNT FROM I_QUOTEMAS Q LEFT JOIN ACMASTER A ON A.AC_CODE = Q.AC_CODE "
        "LEFT JOIN I_INVMAS I ON I.INVKEY = Q.INVKEY LEFT JOIN I_INVMAS J ON J.INVKEY = Q.JOBKEY "
        "LEFT JOIN I_ADDLNARR N ON N.TRAN_CODE = Q.TRAN_CODE AND N.TRAN_KEY = Q.QUOTEKEY "
        "WHERE Q.TRAN_CODE = 31 AND Q.FIN_YR_CODE = :Y AND COALESCE(Q.JOBKEY, 0) = 0 ORDER BY Q.QUOTENO");
}

// Offers only invoices not yet tied to a job card: linkJobCard keeps the card's key in SHIFT_ID,
// so a null there means free. Bill_To is the account's name, Ship_To the name in the invoice's own
// address record. The caller binds :Y.
QString jobInvoiceSearchSql(bool withBranch) {
    return QStringLiteral(
               "SELECT M.INVNO AS InvNo, M.INVDATE AS InvDate, A.AC_NAME AS Bill_To, N.AC_NAME AS Ship_To, "
               "M.LPONO AS LPO_No, M.REFNO AS Ref_No, ") +
           (withBranch ? QStringLiteral("M.BRANCH_CODE, ") : QString()) +
           QStringLiteral(
               "S.SALESMAN_NAME AS Salesman, M.AMOUNT AS Amount, N.CONTACT_PERSON AS Contact_Person, "
               "N.ADDRESS1, N.ADDRESS2, N.ADDRESS3, N.TELEPHONE1, N.TELEPHONE2, N.FACSIMILE, M.PAYTERMS AS "
               "PaymentTerms, M.NARRATION, M.INVKEY FROM I_INVMAS M LEFT JOIN ACMASTER A ON A.AC_CODE = "
               "M.AC_CODE LEFT JOIN SALESMAN S ON S.SALESMAN_CODE = M.SALESMAN_CODE LEFT JOIN I_ADDLNARR N "
               "ON "
               "N.TRAN_CODE = M.TRAN_CODE AND N.TRAN_KEY = M.INVKEY WHERE M.TRAN_CODE = 1 AND M.FIN_YR_CODE "
               "= "
               ":Y AND M.SHIFT_ID IS NULL ORDER BY M.INVNO");
}

}  // namespace ivcounter

// The header has to exist before the job row is appended, as the OnNewRecord rule of
// InitJobRowRules copies the key, number and date from it.
void TIvSalesDocs::NewJobCard() {
    NewInvoiceDocument(24);
    DataSet &job = cdsJobDept;
    if (!job.Active())
        job.Open();
    job.Append();
    // The new-record rule normally fills the department; this reads the lowest code from the table
    // when the rule left it null.
    if (isNull(job, "DEPTCODE"))
        F(job, "DEPTCODE")
            .SetValue(ivsql::value(AcctDataConnection(),
                                   QStringLiteral("SELECT FIRST 1 DEPTCODE FROM DEPT ORDER BY DEPTCODE")));
    F(job, "STATUS").SetAsString(QStringLiteral("O"));
    // With no department at all the row stays unposted; SaveJobCard later refuses such a card.
    if (!isNull(job, "DEPTCODE"))
        job.Post();
}

// Judges by the job row now loaded, so the card must be open before the call. A closed job throws;
// a card without a job row passes.
void TIvSalesDocs::CheckJobCardEdit() {
    if (jobClosed(cdsJobDept))
        throw InitError(kClosedNoEdit);
}

void TIvSalesDocs::CheckJobCardCancel() {
    if (jobClosed(cdsJobDept))
        throw InitError(kClosedNoCancel);
}

namespace {
// Leaves the row in edit, so several values can go into it before one post by the caller.
void putJob(DataSet &job, const char *name, const QVariant &value) {
    ensureEditing(job);
    F(job, name).SetValue(value);
}
}  // namespace

// Fills the card from a sales order of the header's own financial year; an unknown number changes
// nothing. The job row's values are left unposted here, and SaveJobCard posts them.
void TIvSalesDocs::ApplyJobSalesOrder(qint32 soNo) {
    DataSet &h = cdsInvMas;
    const qint32 year = I(h, "FIN_YR_CODE");
    // The last column is the contract amount in base currency: 1000 plus charges of 50 less a
    // discount of 100, at a rate of 3.5, gives 3325. A null or zero rate counts as 1.
    const QVariantList order = ivsql::row(
        AcctDataConnection(),
        QStringLiteral(
            "SELECT FIRST 1 Q.QUOTEKEY, Q.AC_CODE, I.INVNO, Q.QUOTEDATE, (COALESCE(Q.AMOUNT, 0) + "
            "COALESCE(Q.CHARGEAMOUNT, 0) - COALESCE(Q.DISC_AMOUNT, 0)) * COALESCE(NULLIF(Q.CONV_RATE, "
            "0), 1) FROM I_QUOTEMAS Q LEFT JOIN I_INVMAS I ON I.INVKEY = Q.INVKEY WHERE Q.TRAN_CODE = "
            "31 AND Q.FIN_YR_CODE = :Y AND Q.QUOTENO = :N ORDER BY Q.QUOTEKEY DESC"),
        {{QStringLiteral("Y"), year}, {QStringLiteral("N"), soNo}});
    if (order.isEmpty())
        return;
    ensureEditing(h);
    // Skipped when the card already names this order, so an invoice number entered since is not
    // overwritten. For a newly named order without an invoice, LPONO is emptied.
    if (S(h, "REFNO").trimmed() != QString::number(soNo)) {
        putQuiet(h, "REFNO", QString::number(soNo));
        put(h, "CUST_CODE", order.at(1));
        putQuiet(h, "LPONO", order.at(2).isNull() ? QString() : order.at(2).toString());
    }
    const QList<QVariantList> charges =
        ivsql::rows(AcctDataConnection(),
                    QStringLiteral("SELECT DESCRIPTION FROM I_QUOTEACC WHERE QUOTEKEY = :K ORDER BY SLKEY"),
                    {{QStringLiteral("K"), order.at(0)}});
    // An order without charges leaves the offer date, contract amount and remarks untouched.
    if (charges.isEmpty())
        return;
    // Set here too, since the block above is skipped when REFNO already held the order's number.
    put(h, "CUST_CODE", order.at(1));
    DataSet &job = cdsJobDept;
    if (job.Active() && !job.IsEmpty()) {
        putJob(job, "OFFERDATE", order.at(3));
        putJob(job, "CONTRACTAMT", ivsql::number(order.at(4)));
    }
    DataSet &n = cdsInvAddlNarr;
    if (!n.Active())
        n.Open();
    if (n.IsEmpty())
        n.Append();
    // Fills empty remarks only, so existing ones survive; ApplyJobInvoice, by contrast, replaces
    // them.
    if (empty(n, "REMARKS")) {
        ensureEditing(n);
        F(n, "REMARKS").SetAsString(remarksOf(charges));
    }
}

// Finds the newest invoice of the year that carries the same "Our Ref#" as the card and puts its
// number into LPONO. The comparison is by text, so "007" does not match "7". False means that the
// header was left unchanged.
bool TIvSalesDocs::ApplyJobOrderInvoice() {
    DataSet &h = cdsInvMas;
    if (empty(h, "REFNO"))
        return false;
    const QVariant invNo = ivsql::value(
        DirectConnection(),
        QStringLiteral("SELECT FIRST 1 INVNO FROM I_INVMAS WHERE TRAN_CODE = 1 AND FIN_YR_CODE = :Y AND "
                       "TRIM(REFNO) = :R ORDER BY INVKEY DESC"),
        {{QStringLiteral("Y"), I(h, "FIN_YR_CODE")}, {QStringLiteral("R"), S(h, "REFNO").trimmed()}});
    if (!invNo.isValid() || invNo.isNull())
        return false;
    ensureEditing(h);
    putQuiet(h, "LPONO", invNo.toString());
    return true;
}

// Fills the card from the chosen invoice: its number, parties, reference, date, amount and charge
// texts. An unknown key changes nothing.
void TIvSalesDocs::ApplyJobInvoice(qint32 invKey) {
    DataSet &h = cdsInvMas;
    // A blank CUST_CODE falls back to AC_CODE. In the amount the rate multiplies either source:
    // with ACCAMOUNT zero, 1000 plus charges of 50 less a discount of 100 plus tax of 47.5 is
    // 997.5, and at a rate of 2 it is 1995. Tax is left out when the prices include it.
    const QVariantList inv = ivsql::row(
        DirectConnection(),
        QStringLiteral(
            "SELECT INVNO, COALESCE(NULLIF(TRIM(CUST_CODE), ''), AC_CODE), AC_CODE, REFNO, INVDATE, %1 FROM "
            "I_INVMAS WHERE INVKEY = :K")
            .arg(QLatin1String(kInvoiceAmount)),
        {{QStringLiteral("K"), invKey}});
    if (inv.isEmpty())
        return;
    ensureEditing(h);
    putQuiet(h, "LPONO", inv.at(0).toString());
    put(h, "CUST_CODE", inv.at(1));
    put(h, "AC_CODE", inv.at(2));
    F(h, "OURREFNO").SetValue(inv.at(3));
    DataSet &job = cdsJobDept;
    if (job.Active() && !job.IsEmpty()) {
        putJob(job, "OFFERDATE", inv.at(4));
        putJob(job, "CONTRACTAMT", ivsql::number(inv.at(5)));
        // Posted at once, unlike in ApplyJobSalesOrder.
        job.Post();
    }
    const QList<QVariantList> charges =
        ivsql::rows(DirectConnection(),
                    QStringLiteral("SELECT DESCRIPTION FROM I_INVACC WHERE INVKEY = :K ORDER BY SLKEY"),
                    {{QStringLiteral("K"), invKey}});
    DataSet &n = cdsInvAddlNarr;
    if (!n.Active())
        n.Open();
    if (n.IsEmpty())
        n.Append();
    ensureEditing(n);
    // Replaces the remarks in every case; an invoice without charges empties them.
    F(n, "REMARKS").SetAsString(remarksOf(charges));
}

// Clears only the number; the customer, amounts and remarks taken from the invoice stay. The
// stored link goes with the next save, when linkJobCard releases the invoice.
void TIvSalesDocs::ClearJobInvoice() {
    DataSet &h = cdsInvMas;
    if (empty(h, "LPONO"))
        return;
    ensureEditing(h);
    putQuiet(h, "LPONO", QString());
}

// Settles the lines and the job row first, then runs the family's save, whose hooks write the
// links. Without an open header it returns Stopped; a header still being inserted is accepted
// although its dataset counts as empty.
TIvSaveResult TIvSalesDocs::SaveJobCard(const std::optional<TIvEditStart> &editStart) {
    DataSet &h = cdsInvMas;
    TIvSaveResult stopped;
    stopped.outcome = TIvSaveResult::Outcome::Stopped;
    if (!h.Active() || (h.IsEmpty() && !h.IsEditing()))
        return stopped;
    // The card is always saved under the lowest department code, whatever the job row held. The
    // check stands before any row is changed.
    const QVariant dept = ivsql::value(AcctDataConnection(),
                                       QStringLiteral("SELECT FIRST 1 DEPTCODE FROM DEPT ORDER BY DEPTCODE"));
    if (!dept.isValid() || dept.toString().trimmed().isEmpty())
        throw InitError(QStringLiteral("Department cannot be empty."));
    // A new line without a product is dropped, and any other line in edit is posted, so that
    // markWithJob walks finished rows.
    DataSet &l = cdsInvDet;
    if (l.Active() && l.State() == DataSetState::Insert && noKey(l, "PRODKEY"))
        l.Cancel();
    else if (l.Active() && l.IsEditing())
        l.Post();
    DataSet &job = cdsJobDept;
    if (!job.Active())
        job.Open();
    if (job.IsEmpty())
        job.Append();
    else
        ensureEditing(job);
    F(job, "DEPTCODE").SetValue(dept);
    // Uses the number the header shows now; if the save claims a different one, linkJobCard writes
    // the row and lines again.
    prepareJobRow(QString::number(I(h, "INVNO")));
    job.Post();
    markWithJob(l, dept.toString(), S(job, "JOB_NO"));
    return SaveInvoice(editStart);
}

// The job row's values of a save; the number is the job card's own (claimed again by the save).
void TIvSalesDocs::prepareJobRow(const QString &jobNo) {
    DataSet &h = cdsInvMas;
    DataSet &job = cdsJobDept;
    ensureEditing(job);
    const QString customer = S(h, "CUST_CODE").trimmed();
    const QString name = customer.isEmpty()
                             ? QString()
                             : ivsql::value(AcctDataConnection(),
                                            QStringLiteral("SELECT AC_NAME FROM ACMASTER WHERE AC_CODE = :A"),
                                            {{QStringLiteral("A"), customer}})
                                   .toString()
                                   .trimmed();
    // With order 120 the text is "SO# 120 - " and the customer's name; without an order, invoice
    // 45 gives "INV# 45 - " and the name. It is cut to 50 characters when stored.
    const QString order = S(h, "REFNO").trimmed();
    const QString description =
        order.isEmpty() ? QStringLiteral("INV# ") + S(h, "LPONO").trimmed() + QStringLiteral(" - ") + name
                        : QStringLiteral("SO# ") + order + QStringLiteral(" - ") + name;
    F(job, "JOB_NO").SetAsString(jobNo);
    F(job, "JOB_DATE").SetValue(F(h, "INVDATE").Value());
    F(job, "JOB_DESCRIPTION").SetAsString(description.left(50));
    // A cancelled card keeps its status, so the "U" set by markJobRowCancelled is not turned back
    // into "O".
    if (S(h, "TRAN_STATUS") != QLatin1String("C"))
        F(job, "STATUS").SetAsString(QStringLiteral("O"));
    F(job, "AC_CODE").SetAsString(customer);
    F(job, "OFFERNO").SetAsString(order.left(20));
    // JobCardReport finds the job row by this key.
    F(job, "INVKEY").SetValue(F(h, "INVKEY").Value());
}

// In the job card's save, after the number claim: the job row and the lines carry the claimed number, and
// the invoice named is the only one linked to the job card (none when it is cancelled).
void TIvSalesDocs::linkJobCard(DbTransaction &tr, const TIvSaveContext &doc) {
    DataSet &h = cdsInvMas;
    DataSet &job = cdsJobDept;
    const QString jobNo = QString::number(doc.number);
    // Needed only when the claimed number differs from the one SaveJobCard used, for example 15
    // shown and 16 claimed.
    if (job.Active() && !job.IsEmpty() && S(job, "JOB_NO") != jobNo) {
        prepareJobRow(jobNo);
        job.Post();
        markWithJob(cdsInvDet, S(job, "DEPTCODE"), jobNo);
    }
    // Releases first whatever invoice this card held; otherwise a changed LPONO would leave the
    // earlier invoice tied to the card as well.
    ivsql::exec(tr,
                QStringLiteral("UPDATE I_INVMAS SET SHIFT_ID = NULL WHERE SHIFT_ID = :K AND TRAN_CODE = 1"),
                {{QStringLiteral("K"), doc.key}});
    bool ok = false;
    const qint32 invNo = S(h, "LPONO").trimmed().toInt(&ok);
    // An LPONO that is not a positive whole number names no invoice, so the card ends without a
    // link.
    if (doc.cancelled || !ok || invNo < 1)
        return;
    ivsql::exec(
        tr,
        QStringLiteral("UPDATE I_INVMAS SET SHIFT_ID = :K WHERE TRAN_CODE = 1 AND FIN_YR_CODE = :Y AND "
                       "INVNO = :N"),
        {{QStringLiteral("K"), doc.key}, {QStringLiteral("Y"), doc.year}, {QStringLiteral("N"), invNo}});
}

// Lists the cards with status "A" dated from the first to the last day, both included. An empty
// customer or kAllCustomers lists everyone.
QList<TIvJobCardReportRow> TIvSalesDocs::JobCardReport(const QDate &from, const QDate &to,
                                                       const QString &customer) {
    const bool all = customer.isEmpty() || customer == kAllCustomers;
    QVariantHash params{{QStringLiteral("F"), from}, {QStringLiteral("T"), to}};
    // Bound only when the condition with :C is added to the query.
    if (!all)
        params.insert(QStringLiteral("C"), customer);
    // The left joins keep cards that have no job row, order or remarks. A customer filter tests
    // the job row's account, so it drops cards without a job row. The rows are read by position
    // below: a column added in the middle shifts the indexes after it.
    const QList<QVariantList> rows = ivsql::rows(
        AcctDataConnection(),
        QStringLiteral(
            "SELECT M.INVNO, M.INVDATE, Q.QUOTENO, Q.QUOTEDATE, M.OURREFNO, J.CONTRACTAMT, A.AC_NAME, "
            "J.MATERIAL_COST, J.LABOUR_COST, J.OTHER_COST, J.DIRECT_COST, J.OVERHEAD_COST, N.REMARKS, "
            "M.LPONO, "
            "QI.INVNO FROM I_INVMAS M LEFT JOIN JOB_DEPT J ON J.INVKEY = M.INVKEY "
            "LEFT JOIN I_QUOTEMAS Q ON Q.JOBKEY = M.INVKEY AND Q.TRAN_CODE = 31 "
            "LEFT JOIN I_INVMAS QI ON QI.INVKEY = Q.INVKEY LEFT JOIN ACMASTER A ON A.AC_CODE = J.AC_CODE "
            "LEFT JOIN I_ADDLNARR N ON N.TRAN_CODE = 24 AND N.TRAN_KEY = M.INVKEY "
            "WHERE M.TRAN_CODE = 24 AND M.TRAN_STATUS = 'A' AND CAST(M.INVDATE AS DATE) BETWEEN :F AND :T") +
            (all ? QString() : QStringLiteral(" AND J.AC_CODE = :C")) +
            QStringLiteral(" ORDER BY M.INVNO, M.INVDATE"),
        params);
    QList<TIvJobCardReportRow> out;
    for (const QVariantList &r : rows) {
        TIvJobCardReportRow row;
        row.jobNo = r.at(0).toString();
        row.jobDate = r.at(1).toDate();
        row.soNo = r.at(2).isNull() ? QString() : r.at(2).toString();
        row.soDate = r.at(3).toDate();
        row.ourRefNo = r.at(4).toString();
        // Despite the field's name this is the job row's contract amount, which profitPercent
        // divides by.
        row.soAmount = ivsql::number(r.at(5));
        row.customer = r.at(6).toString().trimmed();
        row.material = ivsql::number(r.at(7));
        row.labour = ivsql::number(r.at(8));
        row.other = ivsql::number(r.at(9));
        row.direct = ivsql::number(r.at(10));
        row.overhead = ivsql::number(r.at(11));
        row.remarks = ivcounter::richTextToPlain(QString::fromUtf8(r.at(12).toByteArray()));
        // The number on the card itself comes first; when it is blank, the invoice linked to the
        // card's sales order is shown.
        row.invoiceNo = r.at(13).toString().trimmed().isEmpty()
                            ? (r.at(14).isNull() ? QString() : r.at(14).toString())
                            : r.at(13).toString().trimmed();
        out.append(row);
    }
    return out;
}

// Sets the job row's calculated fields and its defaults. The defaults run on each append, from
// NewJobCard and SaveJobCard alike, and read the header as it stands then.
void TIvSalesDocs::InitJobRowRules() {
    DataSet &j = cdsJobDept;
    j.AddCalcField(QStringLiteral("totalcost"), FieldType::Float);
    j.AddCalcField(QStringLiteral("profit"), FieldType::Float);
    j.OnNewRecord = [this](DataSet &ds) {
        F(ds, "INVKEY").SetValue(F(cdsInvMas, "INVKEY").Value());
        DataSet &depts = dmAccounts->cdsDeptL;
        if (!depts.Active())
            depts.Open();
        // Takes the department the lookup stands on; with no departments the field is left alone
        // and NewJobCard tries the table itself.
        if (!depts.IsEmpty())
            F(ds, "DEPTCODE").SetValue(F(depts, "DEPTCODE").Value());
        F(ds, "JOB_NO").SetAsString(S(cdsInvMas, "INVNO"));
        F(ds, "STARTDATE").SetValue(F(cdsInvMas, "INVDATE").Value());
    };
    // Costs of 1200, 800, 100, 0 and 400 total 2500, so a contract of 5000 leaves a profit of
    // 2500. A loss shows as a negative profit.
    j.OnCalcFields = [](DataSet &ds) {
        double total = 0;
        for (const char *n : {"MATERIAL_COST", "LABOUR_COST", "OTHER_COST", "DIRECT_COST", "OVERHEAD_COST"})
            total += M(ds, n);
        setMoney(F(ds, "totalcost"), total);
        setMoney(F(ds, "profit"), M(ds, "CONTRACTAMT") - total);
    };
}

// Gives the amounts the currency's decimals when these are 1 to 4; any other count sets an empty
// format. Fields missing from the dataset are passed over.
void TIvSalesDocs::SetJobDeptDecimalFormat(const QString &CurrCode) {
    const int d = dmAccounts->GetDecimal(CurrCode);
    const QString format = d >= 1 && d <= 4 ? TransDecimalFormatText(d) : QString();
    for (const char *n : {"CONTRACTAMT", "MATERIAL_COST", "LABOUR_COST", "OTHER_COST", "DIRECT_COST",
                          "OVERHEAD_COST", "totalcost", "profit"})
        if (Field *fl = cdsJobDept.FindField(QLatin1String(n)))
            fl->SetDisplayFormat(format);
}
