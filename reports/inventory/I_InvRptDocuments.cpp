// The printing of inventory documents: one description per document kind (its tables, keys, title,
// currency, line and charge numbering) and one load-and-print routine over it; the calculated fields the
// layouts print; the print count of invoices.

#include "reports/inventory/I_InvRptDataModule.h"

#include "accounts/core/AcDataMdl.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/PoleDisplay.h"
#include "shell/core/SessionState.h"

#include <QLocale>
#include <QTimeZone>

#include <limits>

namespace {

enum class Lines { Plain, Serial, Invoice };
enum class Charges { None, Plain, Serial, ByNarration };
enum class Party { Sales, Purchase, Stock, Received };

QString f(const char *s) {
    return QString::fromLatin1(s);
}

double num(const DataSet &ds, const char *name) {
    const Field *fl = ds.FindField(f(name));
    return fl ? fl->AsFloat() : 0;
}

// A money field read as currency, as a double for the printout's arithmetic.
double money(const DataSet &ds, const char *name) {
    const Field *fl = ds.FindField(f(name));
    return fl ? fl->AsCurrency().toDouble() : 0;
}

QString txt(const DataSet &ds, const char *name) {
    const Field *fl = ds.FindField(f(name));
    return fl ? fl->AsString() : QString();
}

void put(DataSet &ds, const char *name, const QVariant &v) {
    ds.FieldByName(f(name)).SetValue(v);
}

int decimalsOf(const QString &currency) {
    return dmAccounts ? dmAccounts->GetDecimal(currency) : 2;
}

QString baseCurrency() {
    return dmAccounts ? dmAccounts->AC_BaseCurrency() : QString();
}

// The year documents are saved in (the accounts module's active year).
int activeYear() {
    return dmAccounts ? dmAccounts->AC_ActiveFinYrCode() : CurrentFinYrCode;
}

QString moneyText(double v) {
    return QLocale::c().toString(v, 'f', 2);
}

// The additional narration of the document (its own party name and address lines) joined to a header.
QString addlNarrJoin(const QString &key) {
    return QStringLiteral(" LEFT JOIN I_ADDLNARR N ON N.TRAN_CODE = H.TRAN_CODE AND N.TRAN_KEY = H.") + key;
}

const char *const kAddlNarrColumns =
    "COALESCE(N.AC_NAME, M.AC_NAME) AS CUSTNAME, N.CONTACT_PERSON, N.ADDRESS1, N.ADDRESS2, N.ADDRESS3, "
    "N.TELEPHONE1, N.TELEPHONE2, N.FACSIMILE, N.REMARKS, N.UFLD1";

// Sales-side headers: the account and party master, the document's own address, salesman and branch.
QString salesHeader(const QString &table, const QString &key, const QString &no, const QString &computed,
                    const QString &extraJoins = QString()) {
    return QStringLiteral(
               "SELECT H.*, M.AC_NAME, M.PREFIX, P.CONTACT_PERSON AS BILLTOCONTACT, P.ADDRESS1 AS "
               "BILLTOADDR1, "
               "P.ADDRESS2 AS BILLTOADDR2, P.ADDRESS3 AS BILLTOADDR3, P.TELEPHONE1 AS BILLTOTEL, "
               "P.FACSIMILE AS BILLTOFAX, P.REGNO1, P.REGNO2, P.EMAIL, ") +
           f(kAddlNarrColumns) + QStringLiteral(", S.SALESMAN_NAME, BR.REGNO1 AS BRANCH_REGNO1, ") +
           computed + QStringLiteral(" FROM ") + table +
           QStringLiteral(
               " H LEFT JOIN ACMASTER M ON M.AC_CODE = H.AC_CODE LEFT JOIN PARTYMAS P ON P.AC_CODE = "
               "H.AC_CODE LEFT JOIN SALESMAN S ON S.SALESMAN_CODE = H.SALESMAN_CODE "
               "LEFT JOIN BRANCH BR ON BR.BRANCH_CODE = H.BRANCH_CODE") +
           addlNarrJoin(key) + extraJoins + QStringLiteral(" WHERE H.FIN_YR_CODE = :FIN_YR_CODE AND H.") +
           no + QStringLiteral(" = :NO AND H.TRAN_CODE = :TRAN_CODE ORDER BY H.") + no;
}

// Purchase-side headers: the supplier's master (its REGNO1 splits the tax) and the branch.
QString purchaseHeader(const QString &table, const QString &no, const QString &computed,
                       const QString &extra) {
    return QStringLiteral(
               "SELECT H.*, M.AC_NAME, M.PREFIX, P.CONTACT_PERSON, P.ADDRESS1, P.ADDRESS2, P.ADDRESS3, "
               "P.TELEPHONE1, P.FACSIMILE, P.REGNO1, P.REGNO2, P.EMAIL, ") +
           computed + QStringLiteral(" FROM ") + table +
           QStringLiteral(
               " H LEFT JOIN ACMASTER M ON M.AC_CODE = H.AC_CODE LEFT JOIN PARTYMAS P ON P.AC_CODE = "
               "H.AC_CODE") +
           extra + QStringLiteral(" WHERE H.FIN_YR_CODE = :FIN_YR_CODE AND H.") + no +
           QStringLiteral(" = :NO AND H.TRAN_CODE = :TRAN_CODE ORDER BY H.") + no;
}

// Goods received, its return and the delivery return: only parties with a PARTYMAS row.
QString receivedHeader(const QString &table, const QString &key, const QString &no, const QString &extra) {
    return QStringLiteral("SELECT H.*, M.AC_NAME, M.PREFIX, P.EMAIL, P.REGNO1, ") + f(kAddlNarrColumns) +
           extra + QStringLiteral(" FROM ") + table +
           QStringLiteral(
               " H JOIN PARTYMAS P ON P.AC_CODE = H.AC_CODE LEFT JOIN ACMASTER M ON M.AC_CODE = "
               "H.AC_CODE") +
           addlNarrJoin(key) +
           (table == QLatin1String("I_GRVMAS")
                ? QStringLiteral(" LEFT JOIN BRANCH BR ON BR.BRANCH_CODE = H.BRANCH_CODE")
                : QString()) +
           QStringLiteral(" WHERE H.FIN_YR_CODE = :FIN_YR_CODE AND H.") + no +
           QStringLiteral(" = :NO AND H.TRAN_CODE = :TRAN_CODE ORDER BY H.") + no;
}

// Lines with their product's further codes and user codes, location, unit, amounts and tax.
QString linesSql(const QString &table, const QString &key, bool withDisc, bool withTax, const QString &extra,
                 const QString &where = QString(), const QString &order = QStringLiteral("D.SLKEY"),
                 const QString &headerJoin = QString()) {
    const QString disc = withDisc ? QStringLiteral("COALESCE(D.DISC_AMOUNT, 0)") : QStringLiteral("0");
    const QString amount = QStringLiteral("COALESCE(D.QUANTITY, 0) * COALESCE(D.PRICE, 0)");
    QString sql = QStringLiteral(
                      "SELECT D.*, D.PRODCODE AS PRODCODE1, PR.PRODCODE2, PR.PRODCODE3, PR.PRODCODE4, "
                      "PR.PRODCODE5, PR.UF1CODE, PR.UF2CODE, PR.UF3CODE, PR.UF4CODE, PR.UF5CODE, "
                      "PR.PRODREMARKS, PR.PACKING, PR.BRAND, PR.RPRICE, L.LOCCODE, U.UNITDESC, ") +
                  amount + QStringLiteral(" AS DAMOUNT, ") + disc + QStringLiteral(" AS DDISC, ") + amount +
                  QStringLiteral(" - ") + disc + QStringLiteral(" AS DTOTAL");
    if (withTax)
        sql += QStringLiteral(", T.TAX_NAME, T.TAX_PERC, (") + amount + QStringLiteral(" - ") + disc +
               QStringLiteral(") * COALESCE(T.TAX_PERC, 0) / 100 AS TAX_AMOUNT");
    sql += extra + QStringLiteral(" FROM ") + table +
           QStringLiteral(
               " D LEFT JOIN I_PRODUCT PR ON PR.PRODKEY = D.PRODKEY LEFT JOIN I_UNIT U ON U.UNITKEY = "
               "D.UNITKEY");
    if (table != QLatin1String("I_TRDET"))
        sql += QStringLiteral(" LEFT JOIN I_LOCATION L ON L.LOCKEY = D.LOCKEY");
    else
        sql += QStringLiteral(
            " LEFT JOIN I_TRMAS TH ON TH.TRKEY = D.TRKEY LEFT JOIN I_LOCATION L ON L.LOCKEY = "
            "TH.FLOCKEY");
    if (withTax)
        sql += QStringLiteral(" LEFT JOIN TAX T ON T.TAX_CODE = D.TAX_CODE");
    sql += headerJoin + QStringLiteral(" WHERE D.") + key + QStringLiteral(" = :KEY") + where +
           QStringLiteral(" ORDER BY ") + order;
    return sql;
}

QString chargesSql(const QString &table, const QString &key, bool withTax, const QString &extra = QString()) {
    QString sql = QStringLiteral("SELECT A.*, C.CHARGEDESC, A.AMOUNT AS CHARGES");
    if (withTax)
        sql += QStringLiteral(
            ", T.TAX_NAME, T.TAX_PERC, COALESCE(A.AMOUNT, 0) * COALESCE(T.TAX_PERC, 0) / 100 AS "
            "TAX_AMOUNT");
    sql += extra + QStringLiteral(" FROM ") + table +
           QStringLiteral(" A LEFT JOIN I_CHARGES C ON C.CHARGEKEY = A.CHARGEKEY");
    if (withTax)
        sql += QStringLiteral(" LEFT JOIN TAX T ON T.TAX_CODE = A.TAX_CODE");
    return sql + QStringLiteral(" WHERE A.") + key + QStringLiteral(" = :KEY ORDER BY A.SLKEY");
}

// The tax of a document's lines per tax code with a rate above zero: the part of the net that is tax for
// tax-inclusive documents, else the net times the rate.
QString lineTaxSummarySql(const QString &master, const QString &detail, const QString &key) {
    const QString net =
        QStringLiteral("(COALESCE(D.QUANTITY, 0) * COALESCE(D.PRICE, 0) - COALESCE(D.DISC_AMOUNT, 0))");
    return QStringLiteral("SELECT D.TAX_CODE, T.TAX_PERC, T.TAX_NAME, SUM(IIF(H.TAX_INCLUSIVE = 'Y', ") +
           net + QStringLiteral(" - ") + net + QStringLiteral(" / (1 + T.TAX_PERC / 100), ") + net +
           QStringLiteral(" * T.TAX_PERC / 100)) AS TAX_AMOUNT FROM ") + detail + QStringLiteral(" D JOIN ") +
           master + QStringLiteral(" H ON H.") + key + QStringLiteral(" = D.") + key +
           QStringLiteral(" JOIN TAX T ON T.TAX_CODE = D.TAX_CODE WHERE D.") + key +
           QStringLiteral(
               " = :KEY AND T.TAX_PERC > 0 GROUP BY D.TAX_CODE, T.TAX_PERC, T.TAX_NAME ORDER BY D.TAX_CODE");
}

QString invoiceLinesSql(bool grouped) {
    return linesSql(f("I_INVDET"), f("INVKEY"), true, true, QString(), f(" AND D.PRINT_ITEM = 'Y'"),
                    grouped ? f("D.INVKEY, D.PRODDESC, D.SLKEY") : f("D.INVKEY, D.SLKEY"));
}

const QString kPayType = QStringLiteral("IIF(H.CREDIT = 'Y', 'Credit', 'Cash') AS PAYTYPE");
// What a purchase owes its supplier beyond its goods and tax: the charges he billed.
const QString kSupplierCharges = QStringLiteral(
    "H.ACCAMOUNT - (H.AMOUNT - COALESCE(H.DISC_AMOUNT, 0)) - IIF(H.TAX_INCLUSIVE = 'Y', 0, "
    "COALESCE(H.TAX_AMOUNT, 0)) AS SUPCHARGES");

}  // namespace

QStringList IvVoucherKinds() {
    return {QStringLiteral("QUO"), QStringLiteral("DO"),  QStringLiteral("INV"), QStringLiteral("SR"),
            QStringLiteral("PO"),  QStringLiteral("PR"),  QStringLiteral("PCH"), QStringLiteral("STF"),
            QStringLiteral("ADJ"), QStringLiteral("GRV"), QStringLiteral("GRR"), QStringLiteral("DOR"),
            QStringLiteral("COS")};
}

TIvTaxSplit IvTaxSplit(const QString &baseCurrency, double taxAmount, const QString &branchRegNo,
                       const QString &partyRegNo) {
    TIvTaxSplit s;
    if (baseCurrency != QLatin1String("INR") || !(taxAmount > 0))
        return s;
    if (branchRegNo.trimmed().left(2) != partyRegNo.trimmed().left(2)) {
        s.tax1 = 0.0;
        s.tax2 = 0.0;
        s.tax3 = taxAmount;
        return s;
    }
    const double half = Currency::fromDouble(taxAmount / 2).toDouble();
    s.tax1 = half;
    s.tax2 = half;
    s.tax3 = 0.0;
    return s;
}

TIvInvoiceTotal IvInvoiceTotal(double amount, double charges, double discount, double tax, double received,
                               bool taxInclusive, int pmType, int decimals) {
    TIvInvoiceTotal t;
    if (taxInclusive) {
        t.total = RoundN(amount + charges - discount, decimals);
        return t;
    }
    if (pmType == 3) {
        t.total = RoundN(amount + charges - discount + tax - received, decimals);
        t.roundOff = received;
        t.advancePayment = 0.0;
        t.clearAdvanceInvNo = true;
    } else {
        t.total = RoundN(amount + charges - discount + tax, decimals);
        t.roundOff = 0.0;
        t.advancePayment = received;
    }
    return t;
}

QString IvQrTimeStamp(const QDateTime &documentTime) {
    QDateTime local = documentTime;
    if (local.timeSpec() != Qt::UTC)
        local.setTimeZone(QTimeZone::systemTimeZone());
    return local.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm")) + QStringLiteral(":00Z");
}

struct TI_RptDataModule::Kind {
    QString code;
    DataChain *mas = nullptr, *det = nullptr, *acc = nullptr;
    QString key, report;
    Lines lines = Lines::Plain;
    Charges charges = Charges::None;
    bool templateFirst = false;
    bool documentCurrency = true;
    bool withAddlNarr = true;
    bool partyContact = true;  // contact and mail of the header go with the output
    std::function<QString(int tranCode)> title;
};

namespace {
std::function<QString(int)> fixedTitle(const char *t) {
    return [t](int) { return QString::fromLatin1(t); };
}
}  // namespace

const TI_RptDataModule::Kind *TI_RptDataModule::kindOf(const QString &code) const {
    auto *self = const_cast<TI_RptDataModule *>(this);
    static QList<Kind> kinds;
    static const TI_RptDataModule *builtFor = nullptr;
    if (builtFor != this) {
        builtFor = this;
        kinds = {
            {"QUO", &self->QuoteMasVch, &self->QuoteDetVch, &self->QuoteAccVch, "QUOTEKEY", "QUOVchReport",
             Lines::Serial, Charges::Serial, true, true, true, true,
             [](int code) {
                 return code == 30 ? QStringLiteral("Quotation") : QStringLiteral("Sales Order");
             }},
            {"DO", &self->DOMasVch, &self->DODetVch, &self->DoAccVch, "DOKEY", "DOVchReport", Lines::Serial,
             Charges::Plain, false, true, true, true, fixedTitle("Delivery Order")},
            {"INV", &self->InvMasVch, &self->InvDetVch, &self->InvAccVch, "INVKEY", "INVVchReport",
             Lines::Invoice, Charges::ByNarration, false, true, true, true, fixedTitle("Invoice")},
            {"SR", &self->SRmasVch, &self->SRdetVch, &self->SRAccVch, "SRKEY", "SRVchReport", Lines::Plain,
             Charges::Plain, false, true, true, true, fixedTitle("Sales Return")},
            {"PO", &self->POmasvch, &self->POdetvch, &self->POAccvch, "POKEY", "POVchReport", Lines::Serial,
             Charges::Plain, false, true, false, true, fixedTitle("Purchase Order")},
            {"PR", &self->PRmasVch, &self->PRdetVch, &self->PRAccVch, "PRKEY", "PRVchReport", Lines::Plain,
             Charges::Plain, false, true, false, true, fixedTitle("Purchase Return")},
            {"PCH", &self->PchmasVch, &self->PchdetVch, &self->PchAccVch, "PCHKEY", "PCHVchReport",
             Lines::Serial, Charges::Plain, false, true, true, true, fixedTitle("Purchase")},
            {"STF", &self->TrMasVch, &self->TrDetVch, nullptr, "TRKEY", "STFVchReport", Lines::Plain,
             Charges::None, true, false, false, false, fixedTitle("Stock Transfer")},
            {"ADJ", &self->AdjMasVch, &self->AdjDetVch, nullptr, "ADJKEY", "ADJVchReport", Lines::Plain,
             Charges::None, true, false, false, false, fixedTitle("Adjustment")},
            {"GRV", &self->GRVMasVch, &self->GRVDetVch, nullptr, "GRVKEY", "GRVVchReport", Lines::Serial,
             Charges::None, false, true, true, true, fixedTitle("Goods Receive Voucher")},
            {"GRR", &self->GRRMasVch, &self->GRRDetVch, nullptr, "GRVRETKEY", "GRRVchReport", Lines::Serial,
             Charges::None, false, true, true, true, fixedTitle("Goods Return Voucher")},
            {"DOR", &self->DORMasVch, &self->DORDetVch, nullptr, "DORETKEY", "DORVchReport", Lines::Serial,
             Charges::None, false, false, true, true, fixedTitle("Delivery Return Voucher")},
            {"COS", &self->CostMas, &self->CostDet, &self->CostItems, "COSTKEY", "PchCosVchReport",
             Lines::Plain, Charges::Plain, true, false, false, false, fixedTitle("Costing")},
        };
    }
    for (const Kind &k : kinds)
        if (k.code == code)
            return &k;
    return nullptr;
}

QList<DataChain *> TI_RptDataModule::DocumentChains() {
    return {&QuoteMasVch, &QuoteDetVch, &QuoteAccVch, &DOMasVch,    &DODetVch,  &DoAccVch,    &InvMasVch,
            &InvDetVch,   &InvAccVch,   &SRmasVch,    &SRdetVch,    &SRAccVch,  &POmasvch,    &POdetvch,
            &POAccvch,    &PRmasVch,    &PRdetVch,    &PRAccVch,    &PchmasVch, &PchdetVch,   &PchAccVch,
            &TrMasVch,    &TrDetVch,    &AdjMasVch,   &AdjDetVch,   &GRVMasVch, &GRVDetVch,   &GRRMasVch,
            &GRRDetVch,   &DORMasVch,   &DORDetVch,   &CostMas,     &CostDet,   &CostItems,   &I_AddlNarr,
            &InvDetSlNo,  &JobDept,     &fdqInvTax,   &fdqQuoteTax, &fdqDOTax,  &fdqProdImage};
}

QVariant TI_RptDataModule::setting(const char *field) const {
    if (I_DataModule) {
        DataSet &s = I_DataModule->cdsInvSettings;
        if (!s.Active())
            s.Open();
        if (const Field *fl = s.FindField(f(field)); fl && !s.IsEmpty())
            return fl->Value();
        return QVariant();
    }
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, QStringLiteral("SELECT FIRST 1 ") + f(field) + QStringLiteral(" FROM I_SETTINGS"));
    st.execute();
    const QVariant v = st.next() ? st.value(0) : QVariant();
    st.close();
    tr.commit();
    return v;
}

void TI_RptDataModule::initDocuments() {
    const auto sales = [](const char *t, const char *k, const char *n, const QString &computed,
                          const QString &joins = QString()) {
        return salesHeader(f(t), f(k), f(n), computed, joins);
    };
    QuoteMasVch.sds.SetSQL(
        sales("I_QUOTEMAS", "QUOTEKEY", "QUOTENO",
              "H.AMOUNT + COALESCE(H.CHARGEAMOUNT, 0) AS NETAMT, H.AMOUNT - COALESCE(H.DISC_AMOUNT, 0) "
              "+ COALESCE(H.CHARGEAMOUNT, 0) AS TOTAMT"));
    DOMasVch.sds.SetSQL(sales("I_DOMAS", "DOKEY", "DONO", "H.AMOUNT - COALESCE(H.DISC_AMOUNT, 0) AS TOTAMT"));
    InvMasVch.sds.SetSQL(sales(
        "I_INVMAS", "INVKEY", "INVNO",
        QStringLiteral(
            "H.AMOUNT + COALESCE(H.CHARGEAMOUNT, 0) AS NETAMT, H.AMOUNT - COALESCE(H.DISC_AMOUNT, 0) + "
            "COALESCE(H.CHARGEAMOUNT, 0) AS TOTAMT, H.AMOUNT - COALESCE(H.DISC_AMOUNT, 0) + "
            "COALESCE(H.CHARGEAMOUNT, 0) - COALESCE(H.PAIDAMOUNT, 0) AS BALANCEAMOUNT, ") +
            kPayType + QStringLiteral(", TR.TERMSDESC, PM.PM_DESC, PM.PM_TYPE, AR.REMARKS AS CUSTREMARKS"),
        QStringLiteral(
            " LEFT JOIN TERMS TR ON TR.TERMSKEY = H.TERMSKEY LEFT JOIN PAYMENT_METHOD PM ON PM.PM_ID = "
            "H.PM_ID LEFT JOIN ACREMARKS AR ON AR.AC_CODE = H.AC_CODE")));
    SRmasVch.sds.SetSQL(
        sales("I_SRMAS", "SRKEY", "SRNO",
              "H.AMOUNT - COALESCE(H.DISC_AMOUNT, 0) AS NETAMT, H.AMOUNT - COALESCE(H.DISC_AMOUNT, 0) + "
              "COALESCE(H.CHARGEAMOUNT, 0) AS TOTAMT, IV.INVNO AS RETINVNO",
              " LEFT JOIN I_INVMAS IV ON IV.INVKEY = H.INVKEY"));
    POmasvch.sds.SetSQL(purchaseHeader(
        QStringLiteral("I_POMAS"), QStringLiteral("PONO"),
        QStringLiteral(
            "H.AMOUNT - COALESCE(H.DISC_AMOUNT, 0) AS NETAMT, H.AMOUNT - COALESCE(H.DISC_AMOUNT, 0) + "
            "COALESCE(H.CHARGEAMOUNT, 0) AS TOTAMT, BR.REGNO1 AS BRANCH_REGNO1"),
        QStringLiteral(" LEFT JOIN BRANCH BR ON BR.BRANCH_CODE = H.BRANCH_CODE")));
    PRmasVch.sds.SetSQL(purchaseHeader(
        QStringLiteral("I_PRMAS"), QStringLiteral("PRNO"),
        QStringLiteral(
            "H.AMOUNT - COALESCE(H.DISC_AMOUNT, 0) AS NETAMT, H.AMOUNT - COALESCE(H.DISC_AMOUNT, 0) + "
            "COALESCE(H.TOTCHARGEBC, 0) + IIF(H.TAX_INCLUSIVE = 'Y', 0, COALESCE(H.TAX_AMOUNT, 0)) AS "
            "TOTAMT, "
            "PC.PCHNO AS RETPCHNO"),
        QStringLiteral(" LEFT JOIN I_PCHMAS PC ON PC.PCHKEY = H.PCHKEY")));
    PchmasVch.sds.SetSQL(
        purchaseHeader(QStringLiteral("I_PCHMAS"), QStringLiteral("PCHNO"),
                       QStringLiteral("H.AMOUNT - COALESCE(H.DISC_AMOUNT, 0) AS NETAMT, ") +
                           kSupplierCharges + QStringLiteral(", ") + kPayType +
                           QStringLiteral(", BR.REGNO1 AS BRANCH_REGNO1, N.AC_NAME AS CUSTNAME, N.UFLD1"),
                       QStringLiteral(" LEFT JOIN BRANCH BR ON BR.BRANCH_CODE = H.BRANCH_CODE") +
                           addlNarrJoin(f("PCHKEY"))));
    TrMasVch.sds.SetSQL(QStringLiteral(
        "SELECT H.TRKEY, H.AMOUNT, H.TRDATE, H.TRAN_STATUS, H.REFNO, H.TRNO, H.TRAN_CODE, H.NARRATION, "
        "H.AC_CODE, "
        "M.AC_NAME, FL.LOCCODE AS FLOCCODE, FL.LOCDESC AS FLOCDESC, TL.LOCCODE AS TLOCCODE, TL.LOCDESC AS "
        "TLOCDESC "
        "FROM I_TRMAS H LEFT JOIN ACMASTER M ON M.AC_CODE = H.AC_CODE LEFT JOIN I_LOCATION FL ON FL.LOCKEY = "
        "H.FLOCKEY LEFT JOIN I_LOCATION TL ON TL.LOCKEY = H.TLOCKEY "
        "WHERE H.FIN_YR_CODE = :FIN_YR_CODE AND H.TRAN_CODE = :TRAN_CODE AND H.TRNO = :NO"));
    AdjMasVch.sds.SetSQL(
        QStringLiteral("SELECT H.*, M.AC_NAME FROM I_ADJMAS H LEFT JOIN ACMASTER M ON M.AC_CODE = H.AC_CODE "
                       "WHERE H.FIN_YR_CODE = :FIN_YR_CODE AND H.ADJNO = :NO"));
    GRVMasVch.sds.SetSQL(
        receivedHeader(f("I_GRVMAS"), f("GRVKEY"), f("GRVNO"),
                       f(", H.AMOUNT - COALESCE(H.DISC_AMOUNT, 0) AS NETAMT, BR.REGNO1 AS BRANCH_REGNO1")));
    GRRMasVch.sds.SetSQL(receivedHeader(f("I_GRVRETMAS"), f("GRVRETKEY"), f("GRVRETNO"), QString()));
    DORMasVch.sds.SetSQL(receivedHeader(f("I_DORETMAS"), f("DORETKEY"), f("DORETNO"), QString()));
    CostMas.sds.SetSQL(
        QStringLiteral("SELECT H.*, M.AC_NAME FROM I_COST H LEFT JOIN ACMASTER M ON M.AC_CODE = "
                       "H.AC_CODE WHERE H.COSTKEY = :NO"));

    QuoteDetVch.sds.SetSQL(linesSql(f("I_QUOTEDET"), f("QUOTEKEY"), true, true, QString()));
    DODetVch.sds.SetSQL(linesSql(f("I_DODET"), f("DOKEY"), true, true, f(", D.EXPIRYDATE AS DEXPIRYDATE")));
    // The invoice's lines: printed lines only; their order is set per printout (grouping setting).
    InvDetVch.sds.SetSQL(invoiceLinesSql(false));
    SRdetVch.sds.SetSQL(linesSql(f("I_SRDET"), f("SRKEY"), true, true, QString()));
    POdetvch.sds.SetSQL(linesSql(f("I_PODET"), f("POKEY"), true, true, QString()));
    const QString landed = f(", H.COSTFACTOR AS HDR_COSTFACTOR, H.CONV_RATE AS HDR_CONV_RATE");
    PchdetVch.sds.SetSQL(linesSql(f("I_PCHDET"), f("PCHKEY"), true, true, landed, QString(), f("D.SLKEY"),
                                  f(" JOIN I_PCHMAS H ON H.PCHKEY = D.PCHKEY")));
    PRdetVch.sds.SetSQL(linesSql(f("I_PRDET"), f("PRKEY"), true, false, landed, QString(), f("D.SLKEY"),
                                 f(" JOIN I_PRMAS H ON H.PRKEY = D.PRKEY")));
    // The lines' COST is kept per lower unit; the printouts show it per the line's own unit, beside its
    // quantity, so that the quantity times the cost is the amount.
    TrDetVch.sds.SetSQL(QStringLiteral(
        "SELECT D.TRKEY, D.SLKEY, D.PRODCODE, D.PRODKEY, D.PRODDESC, D.UNITKEY, D.QUANTITY, "
        "D.COST * COALESCE(NULLIF(U.LMFACTOR, 0), 1) AS COST, "
        "D.PRODCODE AS PRODCODE1, PR.PRODCODE2, PR.PRODCODE3, PR.PRODCODE4, PR.PRODCODE5, "
        "U.UNITDESC, "
        "COALESCE(D.QUANTITY, 0) * COALESCE(NULLIF(U.LMFACTOR, 0), 1) * COALESCE(D.COST, 0) AS DAMOUNT FROM "
        "I_TRDET D LEFT JOIN I_PRODUCT PR ON "
        "PR.PRODKEY = D.PRODKEY LEFT JOIN I_UNIT U ON U.UNITKEY = D.UNITKEY WHERE D.TRKEY = :KEY ORDER BY "
        "D.SLKEY"));
    AdjDetVch.sds.SetSQL(QStringLiteral(
        "SELECT D.ADJKEY, D.SLKEY, D.PRODKEY, D.UNITKEY, D.LOCKEY, D.QUANTITY, D.ADJQUANTITY, "
        "D.COST * COALESCE(NULLIF(U.LMFACTOR, 0), 1) AS COST, D.ASMKEY, D.PRODCODE, "
        "D.PRODCODE AS PRODCODE1, PR.PRODDESC, PR.PRODCODE2, PR.PRODCODE3, PR.PRODCODE4, "
        "PR.PRODCODE5, "
        "U.UNITDESC, L.LOCCODE, COALESCE(D.ADJQUANTITY, 0) - COALESCE(D.QUANTITY, 0) AS CURSTOCK, "
        "D.ADJQUANTITY AS NEWSTOCK, D.QUANTITY AS DIFFQTY, COALESCE(D.QUANTITY, 0) * "
        "COALESCE(NULLIF(U.LMFACTOR, 0), 1) * COALESCE(D.COST, 0) AS NETAMT "
        "FROM I_ADJDET D LEFT JOIN I_PRODUCT PR ON PR.PRODKEY = D.PRODKEY LEFT JOIN I_UNIT U ON U.UNITKEY = "
        "D.UNITKEY LEFT JOIN I_LOCATION L ON L.LOCKEY = D.LOCKEY WHERE D.ADJKEY = :KEY ORDER BY D.SLKEY"));
    GRVDetVch.sds.SetSQL(linesSql(f("I_GRVDET"), f("GRVKEY"), true, true, QString()));
    GRRDetVch.sds.SetSQL(linesSql(f("I_GRVRETDET"), f("GRVRETKEY"), true, false, QString()));
    DORDetVch.sds.SetSQL(linesSql(f("I_DORETDET"), f("DORETKEY"), false, true, QString()));
    CostDet.sds.SetSQL(
        QStringLiteral("SELECT D.*, M.AC_NAME FROM I_COSTDET D LEFT JOIN ACMASTER M ON M.AC_CODE = "
                       "D.AC_CODE WHERE D.COSTKEY = :KEY ORDER BY D.SLKEY"));
    // The consignment's purchase lines at base-currency landed values.
    CostItems.sds.SetSQL(QStringLiteral(
        "SELECT D.*, H.PCHNO, H.PCHDATE, H.AC_CODE AS SUPPLIER, D.PRICE * COALESCE(H.CONV_RATE, 1) * "
        "COALESCE(H.COSTFACTOR, 1) AS LPRICE, COALESCE(D.DISC_AMOUNT, 0) * COALESCE(H.CONV_RATE, 1) * "
        "COALESCE(H.COSTFACTOR, 1) AS LDISC, (D.QUANTITY * D.PRICE - COALESCE(D.DISC_AMOUNT, 0)) * "
        "COALESCE(H.CONV_RATE, 1) * COALESCE(H.COSTFACTOR, 1) AS LAMOUNT FROM I_PCHDET D JOIN I_PCHMAS H ON "
        "H.PCHKEY = D.PCHKEY JOIN I_COST C ON C.CONSNO = H.CONSNO WHERE C.COSTKEY = :KEY AND H.TRAN_STATUS = "
        "'A' "
        "ORDER BY H.PCHNO, D.SLKEY"));

    QuoteAccVch.sds.SetSQL(
        chargesSql(f("I_QUOTEACC"), f("QUOTEKEY"), true,
                   f(", COALESCE(A.QUANTITY, 0) * COALESCE(A.PRICE, 0) + COALESCE(A.AMOUNT, 0) * "
                     "COALESCE(T.TAX_PERC, 0) / 100 AS NET_AMOUNT")));
    DoAccVch.sds.SetSQL(chargesSql(f("I_DOACC"), f("DOKEY"), true));
    InvAccVch.sds.SetSQL(chargesSql(f("I_INVACC"), f("INVKEY"), true));
    SRAccVch.sds.SetSQL(chargesSql(f("I_SRACC"), f("SRKEY"), true));
    POAccvch.sds.SetSQL(chargesSql(f("I_POACC"), f("POKEY"), true));
    PRAccVch.sds.SetSQL(chargesSql(f("I_PRAMT"), f("PRKEY"), true));
    PchAccVch.sds.SetSQL(chargesSql(f("I_PCHAMT"), f("PCHKEY"), true));

    I_AddlNarr.sds.SetSQL(
        QStringLiteral("SELECT * FROM I_ADDLNARR WHERE TRAN_CODE = :TRAN_CODE AND TRAN_KEY = :TRAN_KEY"));
    InvDetSlNo.sds.SetSQL(
        QStringLiteral("SELECT * FROM I_INVDETSLNO WHERE INVKEY = :KEY ORDER BY SLKEY, SNO"));
    JobDept.sds.SetSQL(QStringLiteral("SELECT * FROM JOB_DEPT ORDER BY DEPTCODE, JOB_NO"));
    // The invoice's own ledger voucher only: its year, transaction code and number.
    fdqInvTax.sds.SetSQL(QStringLiteral(
        "SELECT D.TAX_CODE, T.TAX_PERC, T.TAX_NAME, SUM(D.AMOUNT) AS TAX_AMOUNT FROM TRANHEAD H JOIN TRANDET "
        "D ON "
        "D.TRAN_CODE = H.TRAN_CODE AND D.TRAN_NO = H.TRAN_NO JOIN TAX T ON T.TAX_CODE = D.TAX_CODE "
        "WHERE H.FIN_YR_CODE = :FIN_YR_CODE AND H.TRAN_CODE = :TRAN_CODE AND H.VOUCHER_NO = :VOUCHER_NO "
        "AND T.TAX_PERC > 0 GROUP BY D.TAX_CODE, T.TAX_PERC, T.TAX_NAME ORDER BY D.TAX_CODE"));
    fdqQuoteTax.sds.SetSQL(lineTaxSummarySql(f("I_QUOTEMAS"), f("I_QUOTEDET"), f("QUOTEKEY")));
    fdqDOTax.sds.SetSQL(lineTaxSummarySql(f("I_DOMAS"), f("I_DODET"), f("DOKEY")));
    fdqProdImage.sds.SetSQL(QStringLiteral("SELECT * FROM I_PRODIMAGE WHERE PRODKEY = :PRODKEY"));
    for (DataChain *c : DocumentChains()) c->cds.SetReadOnly(false);
    initCalcFields();
}

// ---- load and print ----------------------------------------------------------------------------------

bool TI_RptDataModule::PrintInvVoucher() {
    const Kind *k = kindOf(VchType);
    return k ? printKind(*k, VchTranCode, VchNo) : false;
}

bool TI_RptDataModule::PrintQuoteVch(int c, int n) {
    return printKind(*kindOf(f("QUO")), c, n);
}
bool TI_RptDataModule::PrintDOVch(int c, int n) {
    return printKind(*kindOf(f("DO")), c, n);
}
bool TI_RptDataModule::PrintInvVch(int c, int n) {
    return printKind(*kindOf(f("INV")), c, n);
}
bool TI_RptDataModule::PrintSRVch(int c, int n) {
    return printKind(*kindOf(f("SR")), c, n);
}
bool TI_RptDataModule::PrintPOVch(int c, int n) {
    return printKind(*kindOf(f("PO")), c, n);
}
bool TI_RptDataModule::PrintPRVch(int c, int n) {
    return printKind(*kindOf(f("PR")), c, n);
}
bool TI_RptDataModule::PrintPCHVch(int c, int n) {
    return printKind(*kindOf(f("PCH")), c, n);
}
bool TI_RptDataModule::PrintSTFVch(int c, int n) {
    return printKind(*kindOf(f("STF")), c, n);
}
bool TI_RptDataModule::PrintADJVch(int c, int n) {
    return printKind(*kindOf(f("ADJ")), c, n);
}
bool TI_RptDataModule::PrintGRVVch(int c, int n) {
    return printKind(*kindOf(f("GRV")), c, n);
}
bool TI_RptDataModule::PrintGRRVch(int c, int n) {
    return printKind(*kindOf(f("GRR")), c, n);
}
bool TI_RptDataModule::PrintDORVch(int c, int n) {
    return printKind(*kindOf(f("DOR")), c, n);
}
bool TI_RptDataModule::PrintPchCosVch(int c, int n) {
    return printKind(*kindOf(f("COS")), c, n);
}

bool TI_RptDataModule::LoadVoucher(const QString &kind, int tranCode, int number) {
    const Kind *k = kindOf(kind);
    if (!k)
        throw MolvoError(QStringLiteral("Unknown document kind: ") + kind);
    return loadKind(*k, tranCode, number);
}

bool TI_RptDataModule::printKind(const Kind &k, int tranCode, int number) {
    if (k.templateFirst)
        CheckTemplate();
    if (!loadKind(k, tranCode, number)) {
        Tell(IvNoRecordsFoundMessage, mtInformation);
        return false;
    }
    if (!k.templateFirst)
        CheckTemplate();
    if (!OutputVoucher)
        throw MolvoError(QStringLiteral("The output of inventory documents is not part of this program."));
    const DataSet &h = k.mas->cds;
    TIvVoucherOutput out;
    out.report = k.report;
    out.title = k.title(tranCode);
    if (k.partyContact) {
        out.contact = txt(h, "CONTACT_PERSON");
        out.email = txt(h, "EMAIL");
    }
    out.currency = k.documentCurrency ? txt(h, "CURRENCY_CODE") : baseCurrency();
    OutputVoucher(out);
    return true;
}

bool TI_RptDataModule::loadKind(const Kind &k, int tranCode, int number) {
    for (DataChain *c : {k.mas, k.det, k.acc})
        if (c)
            CloseDataSet(c->cds);
    lineNo_.clear();
    lineText_.clear();
    chargeNo_.clear();
    hdrDDiscount_ = hdrDAmount_ = QVariant();
    {
        DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
        DbStatement st(tr, QStringLiteral("SELECT FIRST 1 COMPANY_NAME, VAT_REGNO FROM COMPANY"));
        st.execute();
        companyName_ = companyVatNo_ = QString();
        if (st.next()) {
            companyName_ = st.value(0).toString();
            companyVatNo_ = st.value(1).toString();
        }
        st.close();
        tr.commit();
    }
    SqlQuery &q = k.mas->sds;
    if (k.code == QLatin1String("INV"))
        InvDetVch.sds.SetSQL(invoiceLinesSql(setting("INV_ITEMS_GROUPING").toString() == QLatin1String("Y")));
    if (k.code != QLatin1String("COS"))
        q.SetParam(QStringLiteral("FIN_YR_CODE"), activeYear());
    if (q.SQL().contains(QLatin1String(":TRAN_CODE")))
        q.SetParam(QStringLiteral("TRAN_CODE"), tranCode);
    q.SetParam(QStringLiteral("NO"), number);
    k.mas->Reopen();
    DataSet &h = k.mas->cds;
    if (h.IsEmpty())
        return false;
    h.First();
    const QVariant key = h.FieldByName(k.key).Value();
    if (k.withAddlNarr) {
        I_AddlNarr.sds.SetParam(QStringLiteral("TRAN_CODE"), tranCode);
        I_AddlNarr.sds.SetParam(QStringLiteral("TRAN_KEY"), key);
        I_AddlNarr.Reopen();
    }
    if (k.code == QLatin1String("INV") && h.FieldByName(QStringLiteral("TRAN_CODE")).AsInteger() == 24)
        JobDept.Reopen();
    for (DataChain *c : {k.det, k.acc}) {
        if (!c)
            continue;
        c->sds.SetParam(QStringLiteral("KEY"), key);
        c->Reopen();
    }
    if (IsTaxEnabled) {
        if (k.code == QLatin1String("INV")) {
            fdqInvTax.sds.SetParam(QStringLiteral("FIN_YR_CODE"),
                                   h.FieldByName(QStringLiteral("FIN_YR_CODE")).Value());
            fdqInvTax.sds.SetParam(QStringLiteral("TRAN_CODE"),
                                   h.FieldByName(QStringLiteral("TRAN_CODE")).Value());
            fdqInvTax.sds.SetParam(QStringLiteral("VOUCHER_NO"),
                                   h.FieldByName(QStringLiteral("INVNO")).Value());
            fdqInvTax.Reopen();
        } else if (k.code == QLatin1String("QUO") || k.code == QLatin1String("DO")) {
            DataChain &t = k.code == QLatin1String("QUO") ? fdqQuoteTax : fdqDOTax;
            t.sds.SetParam(QStringLiteral("KEY"), key);
            t.Reopen();
        }
    }
    numberLines(k);
    // A payment method of type 3 takes the received amount as a rounding: no advance invoice is shown.
    if (k.code == QLatin1String("INV") && h.FindField(QStringLiteral("ADVANCE_INVNO")) &&
        h.FieldByName(QStringLiteral("TAX_INCLUSIVE")).AsString() != QLatin1String("Y") &&
        h.FieldByName(QStringLiteral("PM_TYPE")).AsInteger() == 3) {
        h.Edit();
        h.FieldByName(QStringLiteral("ADVANCE_INVNO")).Clear();
        h.Post();
        h.MergeChangeLog();
    }
    h.Refresh();
    return true;
}

void TI_RptDataModule::numberLines(const Kind &k) {
    DataSet &d = k.det->cds;
    Currency sumDisc, sumAmount;
    const bool grouped =
        k.lines == Lines::Invoice && setting("INV_ITEMS_GROUPING").toString() == QLatin1String("Y");
    QHash<qint64, QStringList> serials;
    if (k.lines == Lines::Invoice && !grouped) {
        InvDetSlNo.sds.SetParam(QStringLiteral("KEY"), k.mas->cds.FieldByName(k.key).Value());
        InvDetSlNo.Reopen();
        DataSet &s = InvDetSlNo.cds;
        for (s.First(); !s.Eof(); s.Next())
            serials[s.FieldByName(QStringLiteral("SLKEY")).Value().toLongLong()]
                << s.FieldByName(QStringLiteral("SERIALNO")).AsString();
    }
    int n = 0, group = 0;
    qint64 lastProduct = std::numeric_limits<qint64>::min();
    QString groupText;
    for (d.First(); !d.Eof(); d.Next()) {
        const qint64 slKey = d.FieldByName(QStringLiteral("SLKEY")).Value().toLongLong();
        if (k.lines == Lines::Serial)
            lineNo_[slKey] = ++n;
        if (k.lines == Lines::Invoice) {
            if (!grouped) {
                lineNo_[slKey] = ++n;
                const QStringList sn = serials.value(slKey);
                lineText_[slKey] =
                    sn.isEmpty() ? QString() : QStringLiteral("S/L No(s) ") + sn.join(QStringLiteral(", "));
            } else {
                const qint64 prod = d.FieldByName(QStringLiteral("PRODKEY")).Value().toLongLong();
                if (prod != lastProduct) {
                    ++group;
                    groupText.clear();
                    lastProduct = prod;
                }
                const QString doNo = txt(d, "DONO");
                if (!doNo.isEmpty() && doNo != QLatin1String("0"))
                    groupText = groupText.isEmpty() ? QStringLiteral("Delivery Note(s): ") + doNo
                                                    : groupText + QStringLiteral(", ") + doNo;
                lineNo_[slKey] = group;
                lineText_[slKey] = groupText;
            }
        }
        sumDisc += Currency::fromDouble(num(d, "DDISC"));
        sumAmount += Currency::fromDouble(num(d, "DAMOUNT"));
    }
    d.First();
    const DataSet &h = k.mas->cds;
    if (k.lines == Lines::Invoice) {
        hdrDDiscount_ = (Currency::fromDouble(money(h, "DISC_AMOUNT")) + sumDisc).toDouble();
        hdrDAmount_ = sumAmount.toDouble();
    } else if (k.code == QLatin1String("QUO") && sumDisc > Currency()) {
        hdrDDiscount_ = sumDisc.toDouble();
    }
    d.Refresh();
    if (!k.acc || k.charges == Charges::None || k.charges == Charges::Plain)
        return;
    DataSet &a = k.acc->cds;
    int cn = 0;
    QString lastNarr;
    bool first = true;
    for (a.First(); !a.Eof(); a.Next()) {
        const qint64 slKey = a.FieldByName(QStringLiteral("SLKEY")).Value().toLongLong();
        if (k.charges == Charges::Serial) {
            chargeNo_[slKey] = ++cn;
        } else {
            const QString narr = txt(a, "NARRATION");
            cn = first || narr != lastNarr ? 1 : cn + 1;
            chargeNo_[slKey] = cn;
            lastNarr = narr;
            first = false;
        }
    }
    a.First();
    a.Refresh();
}

void TI_RptDataModule::LoadProductImage(const QVariant &prodKey) {
    if (setting("SHOW_PRODIMAGE").toString() != QLatin1String("1"))
        return;
    CloseDataSet(fdqProdImage.cds);
    fdqProdImage.sds.SetParam(QStringLiteral("PRODKEY"), prodKey);
    fdqProdImage.cds.Open();
}

void TI_RptDataModule::IncrementInvPrintCount(int tranCode, int invNo) {
    DbTransaction tr(AcctDataConnection());
    for (const char *sql :
         {"UPDATE I_INVMAS SET PRINTCOUNT = COALESCE(PRINTCOUNT, 0) + 1 WHERE FIN_YR_CODE = :Y "
          "AND TRAN_CODE = :C AND INVNO = :N",
          "UPDATE TRANHEAD SET PRINTCOUNT = COALESCE(PRINTCOUNT, 0) + 1 WHERE FIN_YR_CODE = :Y "
          "AND TRAN_CODE = :C AND VOUCHER_NO = :N"}) {
        DbStatement st(tr, f(sql));
        st.setParam(QStringLiteral("Y"), activeYear());
        st.setParam(QStringLiteral("C"), tranCode);
        st.setParam(QStringLiteral("N"), invNo);
        st.execute();
    }
    tr.commit();
}

// ---- calculated fields ---------------------------------------------------------------------------------

namespace {

void addCalcs(DataSet &ds, FieldType type, std::initializer_list<const char *> names, int size = 0) {
    for (const char *n : names) ds.AddCalcField(f(n), type, size);
}

// Totals of the quotation, delivery order, sales return and purchase order.
void putDocumentTotal(DataSet &ds) {
    double t = money(ds, "AMOUNT") + money(ds, "CHARGEAMOUNT") - money(ds, "DISC_AMOUNT");
    if (txt(ds, "TAX_INCLUSIVE") != QLatin1String("Y"))
        t += money(ds, "TAX_AMOUNT");
    const QString cur = txt(ds, "CURRENCY_CODE");
    const double total = RoundN(t, decimalsOf(cur));
    put(ds, "totalamount", total);
    put(ds, "amtinwords", AmountInWords(cur, total));
}

void putTaxSplit(DataSet &ds, const char *partyField) {
    const TIvTaxSplit s =
        IvTaxSplit(baseCurrency(), money(ds, "TAX_AMOUNT"), txt(ds, "BRANCH_REGNO1"), txt(ds, partyField));
    put(ds, "TAX1_AMOUNT", s.tax1);
    put(ds, "TAX2_AMOUNT", s.tax2);
    put(ds, "TAX3_AMOUNT", s.tax3);
}

void putArabicDigits(DataSet &ds, std::initializer_list<std::pair<const char *, const char *>> pairs) {
    for (const auto &[to, from] : pairs) put(ds, to, ToArabicIndicDigits(ds.FieldByName(f(from)).AsString()));
}

// Landed unit cost and landed cost of purchase and purchase-return lines.
void putLandedCost(DataSet &ds, const char *luc, const char *lc) {
    const double cf = num(ds, "HDR_COSTFACTOR"), q = num(ds, "QUANTITY");
    if (cf > 0 && q > 0) {
        const double u = (money(ds, "PRICE") * q - num(ds, "DDISC")) * num(ds, "HDR_CONV_RATE") / q * cf;
        put(ds, luc, u);
        put(ds, lc, u * q);
    } else {
        put(ds, luc, QVariant());
        put(ds, lc, QVariant());
    }
}

}  // namespace

void TI_RptDataModule::putLineNumber(DataSet &ds) const {
    const qint64 sl = ds.FieldByName(QStringLiteral("SLKEY")).Value().toLongLong();
    put(ds, "serial_no", lineNo_.contains(sl) ? QVariant(lineNo_.value(sl)) : QVariant());
}

void TI_RptDataModule::putChargeNumber(DataSet &ds) const {
    const qint64 sl = ds.FieldByName(QStringLiteral("SLKEY")).Value().toLongLong();
    put(ds, "serial_no", chargeNo_.contains(sl) ? QVariant(chargeNo_.value(sl)) : QVariant());
}

void TI_RptDataModule::initCalcFields() {
    initQuotationFields();
    initDeliveryFields();
    initInvoiceHeaderFields();
    initInvoiceLineFields();
    initReturnAndOrderFields();
    initPurchaseFields();
    initCostingAndJobFields();
}

// The quotation: its total, tax split and discount; its lines' net; its charges' numbers.
void TI_RptDataModule::initQuotationFields() {
    DataSet &qm = QuoteMasVch.cds;
    addCalcs(qm, FieldType::Float, {"totalamount", "TAX1_AMOUNT", "TAX2_AMOUNT", "TAX3_AMOUNT", "ddiscount"});
    addCalcs(qm, FieldType::String, {"amtinwords"}, 500);
    qm.OnCalcFields = [this](DataSet &ds) {
        putDocumentTotal(ds);
        putTaxSplit(ds, "UFLD1");
        put(ds, "ddiscount", hdrDDiscount_);
    };
    DataSet &qd = QuoteDetVch.cds;
    addCalcs(qd, FieldType::Float, {"ndiscount", "nprice", "netamount"});
    addCalcs(qd, FieldType::Integer, {"serial_no"});
    qd.OnCalcFields = [this](DataSet &ds) {
        const double nd = num(ds, "DISC_PER") * money(ds, "PRICE") / 100;
        put(ds, "ndiscount", nd);
        put(ds, "nprice", money(ds, "PRICE") - nd);
        put(ds, "netamount", num(ds, "DTOTAL") + money(ds, "TAX_AMOUNT"));
        putLineNumber(ds);
    };
    DataSet &qa = QuoteAccVch.cds;
    addCalcs(qa, FieldType::Integer, {"serial_no"});
    qa.OnCalcFields = [this](DataSet &ds) { putChargeNumber(ds); };
    InvAccVch.cds.AddCalcField(QStringLiteral("serial_no"), FieldType::Integer);
}

// The delivery order's total; the delivery and sales-return lines' net.
void TI_RptDataModule::initDeliveryFields() {
    DataSet &dm = DOMasVch.cds;
    addCalcs(dm, FieldType::Float, {"totalamount"});
    addCalcs(dm, FieldType::String, {"amtinwords"}, 500);
    dm.OnCalcFields = putDocumentTotal;
    for (DataSet *d : {&DODetVch.cds, &SRdetVch.cds}) {
        addCalcs(*d, FieldType::Float, {"netamount"});
        addCalcs(*d, FieldType::Integer, {"serial_no"});
        d->OnCalcFields = [this](DataSet &ds) {
            put(ds, "netamount", num(ds, "DAMOUNT") - num(ds, "DDISC") + money(ds, "TAX_AMOUNT"));
            putLineNumber(ds);
        };
    }
}

// The invoice: its print status, total, round-off, advance, balance due, tax split, QR text and its
// figures in Arabic-Indic digits.
void TI_RptDataModule::initInvoiceHeaderFields() {
    DataSet &im = InvMasVch.cds;
    addCalcs(im, FieldType::Float,
             {"totalamount", "ROUND_OFF", "ADVANCE_PAYMENT", "TAX1_AMOUNT", "TAX2_AMOUNT", "TAX3_AMOUNT",
              "balance_due", "ddiscount", "damount"});
    addCalcs(im, FieldType::String, {"amtinwords", "balance_due_inwords", "qrcode_details"}, 500);
    addCalcs(im, FieldType::String,
             {"PrintStatus", "discountdesc", "IsCancelled", "invno_ar", "invdate_ar", "netamt_ar",
              "disc_amount_ar", "totamt_ar", "tax_amount_ar", "totalamount_ar"},
             120);
    im.OnCalcFields = [this](DataSet &ds) {
        put(ds, "PrintStatus", num(ds, "PRINTCOUNT") >= 1 ? QStringLiteral("DUPLICATE") : QString());
        put(ds, "discountdesc",
            money(ds, "DISC_AMOUNT") > 0
                ? QStringLiteral("Less Discount (") + moneyText(num(ds, "DISC_PER")) +
                      QStringLiteral("%)          ") + moneyText(money(ds, "DISC_AMOUNT"))
                : QString());
        put(ds, "IsCancelled",
            txt(ds, "TRAN_STATUS") == QLatin1String("C") ? QStringLiteral("CANCELLED") : QString());
        int pmType = 0;
        if (I_LkpDataModule && I_LkpDataModule->cdsPaymentMethodL.Active()) {
            const QVariant t = I_LkpDataModule->cdsPaymentMethodL.Lookup(
                QStringLiteral("PM_ID"), ds.FieldByName(QStringLiteral("PM_ID")).Value(),
                QStringLiteral("PM_TYPE"));
            pmType = t.isValid() ? t.toInt() : 0;
        }
        const QString cur = txt(ds, "CURRENCY_CODE");
        const TIvInvoiceTotal t =
            IvInvoiceTotal(money(ds, "AMOUNT"), money(ds, "CHARGEAMOUNT"), money(ds, "DISC_AMOUNT"),
                           money(ds, "TAX_AMOUNT"), money(ds, "RECEIVED_AMOUNT"),
                           txt(ds, "TAX_INCLUSIVE") == QLatin1String("Y"), pmType, decimalsOf(cur));
        put(ds, "totalamount", t.total);
        put(ds, "ROUND_OFF", t.roundOff);
        put(ds, "ADVANCE_PAYMENT", t.advancePayment);
        put(ds, "amtinwords", AmountInWords(cur, t.total));
        putTaxSplit(ds, "UFLD1");
        const double due = t.total - t.advancePayment.toDouble();
        put(ds, "balance_due", due);
        put(ds, "balance_due_inwords", AmountInWords(cur, due));
        QString qr;
        BuildQrTlvText(companyName_, companyVatNo_,
                       IvQrTimeStamp(ds.FieldByName(QStringLiteral("INVDATE")).AsDateTime()),
                       QString::number(t.total, 'f', decimalsOf(cur)), txt(ds, "TAX_AMOUNT"), qr);
        put(ds, "qrcode_details", qr);
        putArabicDigits(ds, {{"invno_ar", "INVNO"},
                             {"invdate_ar", "INVDATE"},
                             {"netamt_ar", "NETAMT"},
                             {"disc_amount_ar", "DISC_AMOUNT"},
                             {"totamt_ar", "TOTAMT"},
                             {"tax_amount_ar", "TAX_AMOUNT"}});
        put(ds, "totalamount_ar", ToArabicIndicDigits(QString::number(t.total, 'f', decimalsOf(cur))));
        put(ds, "ddiscount", hdrDDiscount_);
        put(ds, "damount", hdrDAmount_);
    };
}

// The invoice's lines and charges: net, numbers, serial or delivery numbers, Arabic-Indic digits.
void TI_RptDataModule::initInvoiceLineFields() {
    DataSet &id = InvDetVch.cds;
    addCalcs(id, FieldType::Float, {"netamount"});
    addCalcs(id, FieldType::Integer, {"serial_no"});
    addCalcs(id, FieldType::String, {"SerialNumbers", "DO_NUMBERS"}, 1000);
    addCalcs(id, FieldType::String,
             {"quantity_ar", "price_ar", "damount_ar", "ddisc_ar", "dtotal_ar", "tax_perc_ar",
              "tax_amount_ar", "netamount_ar", "serial_no_ar"},
             60);
    id.OnCalcFields = [this](DataSet &ds) {
        const double net = num(ds, "DAMOUNT") - num(ds, "DDISC") + money(ds, "TAX_AMOUNT");
        put(ds, "netamount", net);
        putLineNumber(ds);
        const qint64 sl = ds.FieldByName(QStringLiteral("SLKEY")).Value().toLongLong();
        const bool grouped = setting("INV_ITEMS_GROUPING").toString() == QLatin1String("Y");
        put(ds, grouped ? "DO_NUMBERS" : "SerialNumbers", lineText_.value(sl));
        putArabicDigits(ds, {{"quantity_ar", "QUANTITY"},
                             {"price_ar", "PRICE"},
                             {"damount_ar", "DAMOUNT"},
                             {"ddisc_ar", "DDISC"},
                             {"dtotal_ar", "DTOTAL"},
                             {"tax_perc_ar", "TAX_PERC"},
                             {"tax_amount_ar", "TAX_AMOUNT"},
                             {"netamount_ar", "netamount"},
                             {"serial_no_ar", "serial_no"}});
    };
    DataSet &ia = InvAccVch.cds;
    addCalcs(ia, FieldType::Float, {"netamount"});
    addCalcs(ia, FieldType::String,
             {"quantity_ar", "price_ar", "tax_perc_ar", "tax_amount_ar", "charges_ar", "netamount_ar"}, 60);
    ia.OnCalcFields = [this](DataSet &ds) {
        put(ds, "netamount", money(ds, "CHARGES") + money(ds, "TAX_AMOUNT"));
        putChargeNumber(ds);
        putArabicDigits(ds, {{"quantity_ar", "QUANTITY"},
                             {"price_ar", "PRICE"},
                             {"tax_perc_ar", "TAX_PERC"},
                             {"tax_amount_ar", "TAX_AMOUNT"},
                             {"charges_ar", "CHARGES"},
                             {"netamount_ar", "netamount"}});
    };
}

// The sales return's and the purchase order's totals; the purchase order's lines' net.
void TI_RptDataModule::initReturnAndOrderFields() {
    DataSet &sm = SRmasVch.cds;
    addCalcs(sm, FieldType::Float, {"totalamount"});
    addCalcs(sm, FieldType::String, {"amtinwords"}, 500);
    sm.OnCalcFields = putDocumentTotal;
    DataSet &pm = POmasvch.cds;
    addCalcs(pm, FieldType::Float, {"totalamount", "TAX1_AMOUNT", "TAX2_AMOUNT", "TAX3_AMOUNT"});
    addCalcs(pm, FieldType::String, {"amtinwords"}, 500);
    pm.OnCalcFields = [](DataSet &ds) {
        putDocumentTotal(ds);
        putTaxSplit(ds, "REGNO1");
    };
    // Purchase and purchase-order lines: the line discount is not deducted from netamount.
    for (DataSet *d : {&POdetvch.cds, &PchdetVch.cds}) {
        addCalcs(*d, FieldType::Float, {"netamount"});
        addCalcs(*d, FieldType::Integer, {"serial_no"});
    }
    POdetvch.cds.OnCalcFields = [this](DataSet &ds) {
        put(ds, "netamount", num(ds, "DAMOUNT") + money(ds, "TAX_AMOUNT"));
        putLineNumber(ds);
    };
}

// The purchase and purchase return: landed costs, amounts in words, base charges; the goods and
// delivery-return lines' numbers.
void TI_RptDataModule::initPurchaseFields() {
    addCalcs(PchdetVch.cds, FieldType::Float, {"LUC", "LC"});
    PchdetVch.cds.OnCalcFields = [this](DataSet &ds) {
        putLandedCost(ds, "LUC", "LC");
        put(ds, "netamount", num(ds, "DAMOUNT") + money(ds, "TAX_AMOUNT"));
        putLineNumber(ds);
    };
    DataSet &phm = PchmasVch.cds;
    addCalcs(phm, FieldType::Float, {"TAX1_AMOUNT", "TAX2_AMOUNT", "TAX3_AMOUNT"});
    addCalcs(phm, FieldType::String, {"amtinwords"}, 500);
    addCalcs(phm, FieldType::String, {"basecurr"}, 10);
    phm.OnCalcFields = [](DataSet &ds) {
        put(ds, "amtinwords", AmountInWords(txt(ds, "CURRENCY_CODE"), money(ds, "ACCAMOUNT")));
        put(ds, "basecurr", baseCurrency());
        putTaxSplit(ds, "REGNO1");
    };
    addCalcs(PchAccVch.cds, FieldType::Float, {"BaseCharges"});
    PchAccVch.cds.OnCalcFields = [](DataSet &ds) {
        const int dec = dmAccounts ? dmAccounts->AC_BaseCurrencyDecimals() : 2;
        put(ds, "BaseCharges",
            RoundN((money(ds, "CHARGES") + money(ds, "TAX_AMOUNT")) * num(ds, "CONV_RATE"), dec));
    };
    DataSet &prm = PRmasVch.cds;
    addCalcs(prm, FieldType::String, {"basecurr"}, 10);
    addCalcs(prm, FieldType::String, {"amtinwords"}, 500);
    prm.OnCalcFields = [](DataSet &ds) {
        put(ds, "basecurr", baseCurrency());
        put(ds, "amtinwords", AmountInWords(txt(ds, "CURRENCY_CODE"), money(ds, "TOTAMT")));
    };
    addCalcs(PRdetVch.cds, FieldType::Float, {"luc", "lc"});
    PRdetVch.cds.OnCalcFields = [](DataSet &ds) { putLandedCost(ds, "luc", "lc"); };
    for (DataSet *d : {&GRVDetVch.cds, &GRRDetVch.cds, &DORDetVch.cds}) {
        addCalcs(*d, FieldType::Integer, {"serial_no"});
        d->OnCalcFields = [this](DataSet &ds) { putLineNumber(ds); };
    }
}

// The costing's cost factor; the job's total cost and profit.
void TI_RptDataModule::initCostingAndJobFields() {
    addCalcs(CostMas.cds, FieldType::Float, {"costfactor"});
    CostMas.cds.OnCalcFields = [](DataSet &ds) {
        const double inv = money(ds, "INVAMOUNT");
        put(ds, "costfactor",
            inv > 0 ? QVariant((money(ds, "AMOUNT") + inv + money(ds, "CHARGEAMOUNT")) / inv) : QVariant());
    };
    addCalcs(JobDept.cds, FieldType::Float, {"totalcost", "profit"});
    JobDept.cds.OnCalcFields = [](DataSet &ds) {
        const double cost = money(ds, "MATERIAL_COST") + money(ds, "LABOUR_COST") + money(ds, "OTHER_COST") +
                            money(ds, "DIRECT_COST") + money(ds, "OVERHEAD_COST");
        put(ds, "totalcost", cost);
        put(ds, "profit", money(ds, "CONTRACTAMT") - cost);
    };
}
