#include "reports/inventory/IvJournalData.h"

#include "reports/inventory/IvRptCriteria.h"
#include "shell/core/DataHelpers.h"

#include <QDateTime>
#include <QHash>

namespace {

// The numbers of a journal's documents, each once: its table and its number column (m.INVNO).
const char *const kJournalNumbers = "SELECT DISTINCT %2 AS DOCNO FROM %1 m WHERE %2 <> 0";

// The shape of one family of documents, from which both statements of its journal are written.
struct Family {
    const char *master, *lines, *key, *number, *date;
    const char *charges;         // the header's charges column, or nullptr
    const char *discount;        // the header's discount column, or nullptr
    const char *tax;             // the header's tax column, or nullptr
    const char *amount;          // the header's amount column
    const char *price;           // the line's price (or cost) column
    const char *lineDisc;        // the line's discount column, or nullptr
    bool party = true;           // AC_CODE, CURRENCY_CODE and CONV_RATE on the header
    const char *ref = nullptr;   // the document's reference (REFNO): an expression on the header m, or none
    bool chargesInBase = false;  // the header's charges are in base currency: shown at the document's rate
    bool chargesApart = false;   // the charges are shown beside the net total, not in it
};

QString orZero(const char *column) {
    return column ? QStringLiteral("COALESCE(m.%1, 0)").arg(QLatin1String(column)) : QStringLiteral("0");
}

QString documentsSql(const Family &f) {
    const QString net = QStringLiteral("(%1 - %2)").arg(orZero(f.amount), orZero(f.discount));
    const QString charges =
        f.chargesInBase && f.charges
            ? QStringLiteral("(%1 / COALESCE(NULLIF(m.CONV_RATE, 0), 1))").arg(orZero(f.charges))
            : orZero(f.charges);
    const QString total = f.chargesApart ? net : QStringLiteral("(%1 + %2)").arg(net, charges);
    // The tax the document adds to its total: none where its prices include it.
    const QString taxAdded =
        f.tax ? QStringLiteral("IIF(m.TAX_INCLUSIVE = 'Y', 0, %1)").arg(orZero(f.tax)) : QStringLiteral("0");
    QString s = QStringLiteral("SELECT m.%1 AS DOCKEY, m.%2 AS DOCNO, m.%3 AS DOCDATE, m.TRAN_CODE, ")
                    .arg(QLatin1String(f.key), QLatin1String(f.number), QLatin1String(f.date));
    if (f.party)
        s += QStringLiteral(
            "m.AC_CODE, CASE WHEN n.AC_NAME IS NOT NULL AND n.AC_NAME <> '' AND n.AC_NAME <> "
            "COALESCE(a.AC_NAME, '') "
            "THEN COALESCE(a.AC_NAME, '') || ASCII_CHAR(13) || ASCII_CHAR(10) || n.AC_NAME ELSE a.AC_NAME "
            "END "
            "AS AC_NAME, m.CURRENCY_CODE, ");
    else
        s += QStringLiteral(
            "CAST(NULL AS VARCHAR(8)) AS AC_CODE, "
            "CAST(COALESCE(fl.LOCDESC, '') || ' -> ' || COALESCE(tl.LOCDESC, '') || CASE WHEN "
            "COALESCE(m.NARRATION, '') <> '' THEN ASCII_CHAR(13) || ASCII_CHAR(10) || m.NARRATION ELSE '' "
            "END "
            "AS VARCHAR(210)) "
            "AS AC_NAME, CAST(NULL AS VARCHAR(4)) AS CURRENCY_CODE, ");
    s += QStringLiteral(
             "%1 AS AMOUNT, %2 AS DISC_AMOUNT, %3 AS NETAMT, %4 AS CHARGEAMOUNT, %5 AS NETTOT, "
             "%6 AS TAX_AMOUNT, (%5 + %10) * %7 AS BASETOT, CAST(%9 AS VARCHAR(25)) AS REFNO, m.TRAN_STATUS "
             "FROM %8 m ")
             .arg(orZero(f.amount), orZero(f.discount), net, charges, total, orZero(f.tax),
                  f.party ? QStringLiteral("COALESCE(m.CONV_RATE, 1)") : QStringLiteral("1"),
                  QLatin1String(f.master), f.ref ? QLatin1String(f.ref) : QLatin1String("NULL"), taxAdded);
    if (f.party)
        s += QStringLiteral(
                 "LEFT JOIN ACMASTER a ON a.AC_CODE = m.AC_CODE "
                 "LEFT JOIN I_ADDLNARR n ON n.TRAN_CODE = m.TRAN_CODE AND n.TRAN_KEY = m.%1 ")
                 .arg(QLatin1String(f.key));
    else
        s += QStringLiteral(
            "LEFT JOIN I_LOCATION fl ON fl.LOCKEY = m.FLOCKEY "
            "LEFT JOIN I_LOCATION tl ON tl.LOCKEY = m.TLOCKEY ");
    s += QStringLiteral("WHERE m.%1 <> 0").arg(QLatin1String(f.number));
    return s;
}

// QTY1, QTY2, QTY3 of the lines statement.
QString quantityColumns(const QList<TIvLineQuantity> &quantities) {
    QStringList c;
    for (int i = 0; i < 3; ++i)
        c << QStringLiteral("CAST(%1 AS DOUBLE PRECISION) AS QTY%2")
                 .arg(i < quantities.size() ? quantities[i].expression : QStringLiteral("NULL"))
                 .arg(i + 1);
    return c.join(QStringLiteral(", "));
}

// The header's totals on every line (HAMOUNT, HDISC, HNET), null but where a journal gives them.
const char *const kNoHeaderTotals =
    "CAST(NULL AS DOUBLE PRECISION) AS HAMOUNT, CAST(NULL AS DOUBLE PRECISION) AS HDISC, "
    "CAST(NULL AS DOUBLE PRECISION) AS HNET";

// dept and balValue: the line's department and the value of its balance (expressions on the line d), or
// empty: null.
QString linesSql(const Family &f, const QList<TIvLineQuantity> &quantities = {}, const QString &dept = {},
                 const QString &balValue = {}) {
    const QString qty = QStringLiteral("COALESCE(d.QUANTITY, 0)");
    const QString price = QStringLiteral("COALESCE(d.%1, 0)").arg(QLatin1String(f.price));
    const QString disc =
        f.lineDisc ? QStringLiteral("COALESCE(d.%1, 0)").arg(QLatin1String(f.lineDisc)) : QStringLiteral("0");
    QString s =
        QStringLiteral(
            "SELECT d.%1 AS DOCKEY, m.%2 AS DOCNO, m.%3 AS DOCDATE, %4 AS AC_NAME, d.SLKEY, "
            "d.PRODKEY, p.PRODCODE1, COALESCE(d.PRODDESC, p.PRODDESC) AS PRODDESC, l.LOCDESC, "
            "u.UNITDESC, %5 AS QUANTITY, %6 AS PRICE, %5 * %6 AS DAMOUNT, %7 AS DDISC, "
            "%5 * %6 - %7 AS DTOTAL, %10, CAST(%11 AS VARCHAR(10)) AS DEPTCODE, CAST(%13 AS VARCHAR(25)) AS "
            "REFNO, "
            "CAST(%12 AS DOUBLE PRECISION) AS BALVALUE, %14, CAST(NULL AS DOUBLE PRECISION) AS LTAX, "
            "CAST(NULL AS DOUBLE PRECISION) AS LNET FROM %8 d JOIN %9 m ON m.%1 = d.%1 LEFT JOIN "
            "I_PRODUCT p ON p.PRODKEY = d.PRODKEY "
            "LEFT JOIN I_UNIT u ON u.UNITKEY = d.UNITKEY ")
            .arg(QLatin1String(f.key), QLatin1String(f.number), QLatin1String(f.date),
                 f.party ? QStringLiteral("a.AC_NAME") : QStringLiteral("CAST(NULL AS VARCHAR(100))"), qty,
                 price, disc, QLatin1String(f.lines), QLatin1String(f.master))
            .arg(quantityColumns(quantities))
            .arg(dept.isEmpty() ? QStringLiteral("NULL") : dept,
                 balValue.isEmpty() ? QStringLiteral("NULL") : balValue)
            .arg(f.ref ? QLatin1String(f.ref) : QLatin1String("NULL"), QLatin1String(kNoHeaderTotals));
    if (f.party)
        s += QStringLiteral(
            "LEFT JOIN ACMASTER a ON a.AC_CODE = m.AC_CODE LEFT JOIN I_LOCATION l ON l.LOCKEY = d.LOCKEY ");
    else
        s += QStringLiteral("LEFT JOIN I_LOCATION l ON l.LOCKEY = m.FLOCKEY ");
    s += QStringLiteral("WHERE m.%1 <> 0").arg(QLatin1String(f.number));
    return s;
}

// The charges (table, keyed as the family's lines) of a family's documents; with tax, each one's tax at
// its tax code and the charge with it.
QString chargesSql(const Family &f, const char *table, bool tax = false) {
    const QString amount = QStringLiteral("COALESCE(c.AMOUNT, 0)");
    const QString ctax = QStringLiteral("ROUND(%1 * COALESCE(ct.TAX_PERC, 0) / 100, 4)").arg(amount);
    QString s =
        QStringLiteral(
            "SELECT c.%1 AS DOCKEY, c.SLKEY, c.CHARGEKEY, g.CHARGEDESC, c.NARRATION, %2 AS CHARGES, "
            "%3 AS CTAX, %4 AS CNET FROM %5 c JOIN %6 m ON m.%1 = c.%1 "
            "LEFT JOIN I_CHARGES g ON g.CHARGEKEY = c.CHARGEKEY ")
            .arg(QLatin1String(f.key), amount, tax ? ctax : QStringLiteral("CAST(NULL AS DOUBLE PRECISION)"),
                 tax ? amount + QStringLiteral(" + ") + ctax : amount, QLatin1String(table),
                 QLatin1String(f.master));
    if (tax)
        s += QStringLiteral("LEFT JOIN TAX ct ON ct.TAX_CODE = c.TAX_CODE ");
    return s + QStringLiteral("WHERE m.%1 <> 0").arg(QLatin1String(f.number));
}

TIvJournalDef make(TIvJournalKind kind, const char *title, const char *numberCaption,
                   const char *partyCaption, char partyType, const Family &f, const char *salesman,
                   const char *credit, QList<TIvJournalType> types, bool costs = false) {
    TIvJournalDef d;
    d.kind = kind;
    d.title = QString::fromLatin1(title);
    d.heading = d.title.toUpper();
    d.numberCaption = QString::fromLatin1(numberCaption);
    d.partyCaption = QString::fromLatin1(partyCaption);
    d.partyType = QLatin1Char(partyType);
    d.documentsSql = documentsSql(f);
    d.linesSql = linesSql(f);
    d.linesTable = QLatin1String(f.lines);
    d.masterTable = QLatin1String(f.master);
    d.keyColumn = QLatin1String(f.key);
    d.numberColumn = QStringLiteral("m.") + QLatin1String(f.number);
    d.dateColumn = QStringLiteral("m.") + QLatin1String(f.date);
    d.partyColumn = f.party ? QStringLiteral("m.AC_CODE") : QString();
    d.salesmanColumn = salesman ? QStringLiteral("m.") + QLatin1String(salesman) : QString();
    d.creditColumn = credit ? QStringLiteral("m.") + QLatin1String(credit) : QString();
    d.tranCodeColumn = QStringLiteral("m.TRAN_CODE");
    // The location of a transfer is on its header; elsewhere on the lines.
    d.locationCondition = f.party ? QString() : QStringLiteral("(m.FLOCKEY = %1 OR m.TLOCKEY = %1)");
    d.types = std::move(types);
    d.costs = costs;
    d.captions.party = d.partyCaption.toUpper() + QStringLiteral(": %3 FROM: %1 TO: %2");
    if (kind != TIvJournalKind::Sales)
        d.reportTypes = {{QStringLiteral("Summary"), false}, {QStringLiteral("Detail"), true}};
    return d;
}

// A journal's own caption lines (see TIvJournalCaptions); a null one keeps the frame's.
TIvJournalCaptions captions(const char *period, const char *numbers, const char *party,
                            const char *salesman = nullptr, const char *branch = nullptr) {
    TIvJournalCaptions t;
    for (auto [text, into] :
         {std::pair{period, &t.period}, std::pair{numbers, &t.numbers}, std::pair{party, &t.party},
          std::pair{salesman, &t.salesman}, std::pair{branch, &t.branch}})
        if (text)
            *into = QString::fromLatin1(text);
    return t;
}

TIvJournalOption option(const char *name, const char *caption, QStringList items,
                        QStringList documentConditions, QStringList lineConditions, int defaultItem = 0,
                        bool detailOnly = false) {
    TIvJournalOption o;
    o.name = QString::fromLatin1(name);
    o.caption = QString::fromLatin1(caption);
    o.items = std::move(items);
    o.documentConditions = std::move(documentConditions);
    o.lineConditions = std::move(lineConditions);
    o.defaultItem = defaultItem;
    o.detailOnly = detailOnly;
    return o;
}

QString onLine(QString condition) {
    return condition.replace(QStringLiteral("%L"), QStringLiteral("d"));
}

// The quantity of the lines of `table` (whose header is `master`, key `key`) drawn from the line %L
// through the link columns; only active drawing documents count.
QString drawn(const char *table, const char *master, const char *key, const char *linkKey,
              const char *linkLine, const char *ownKey) {
    return QStringLiteral(
               "COALESCE((SELECT SUM(q.QUANTITY) FROM %1 q JOIN %2 qm ON qm.%3 = q.%3 "
               "WHERE COALESCE(qm.TRAN_STATUS, 'A') <> 'C' AND q.%4 = %L.%6 AND q.%5 = %L.SLKEY), 0)")
        .arg(QLatin1String(table), QLatin1String(master), QLatin1String(key), QLatin1String(linkKey),
             QLatin1String(linkLine), QLatin1String(ownKey));
}

// The tax of each line at its tax code's percentage (LTAX) and the line with it (LNET), taken on the line's
// amount `base` (DAMOUNT: before its discount; DTOTAL: after), each rounded to four decimals.
void addLineTax(TIvJournalDef &d, const QString &base) {
    const QString amount = QStringLiteral("ROUND(%1, 4)").arg(base);
    const QString tax = QStringLiteral("ROUND(%1 * COALESCE(lt.TAX_PERC, 0) / 100, 4)").arg(amount);
    const QString from = QStringLiteral(" FROM %1 d ").arg(d.linesTable);
    d.linesSql.replace(
        QStringLiteral("CAST(NULL AS DOUBLE PRECISION) AS LTAX, CAST(NULL AS DOUBLE PRECISION) AS "
                       "LNET") +
            from,
        QStringLiteral("%1 AS LTAX, %2 + %1 AS LNET%3LEFT JOIN TAX lt ON lt.TAX_CODE = d.TAX_CODE ")
            .arg(tax, amount, from));
    d.lineTax = true;
}

void setQuantities(TIvJournalDef &d, const Family &f, QList<TIvLineQuantity> quantities) {
    d.quantities = std::move(quantities);
    d.linesSql = linesSql(f, d.quantities);
}

// The assemblies: per assembled line (the line d of I_ASMDET, its location) the components issued for it
// (I_ASMITEMS, SUBKEY = the assembled line). The lines carry the assembled product as ASM_PRODCODE,
// ASM_PRODDESC, ASM_UNIT, ASM_QTY beside the component's own columns.
TIvJournalDef assemblyJournal() {
    TIvJournalDef d;
    d.kind = TIvJournalKind::Assembly;
    d.title = QStringLiteral("Product Assembling Journal");
    d.heading = QStringLiteral("ASSEMBLY JOURNAL");
    d.numberCaption = QStringLiteral("ASM No");
    d.documentsSql = QStringLiteral(
        "SELECT m.ASMKEY AS DOCKEY, m.ASMNO AS DOCNO, m.ASMDATE AS DOCDATE, CAST(42 AS SMALLINT) AS "
        "TRAN_CODE, "
        "CAST(NULL AS VARCHAR(8)) AS AC_CODE, "
        "CAST(CASE m.ASMTYPE WHEN 2 THEN 'Dismantled' ELSE 'Assembled' END AS VARCHAR(210)) AS AC_NAME, "
        "CAST(NULL AS VARCHAR(4)) AS CURRENCY_CODE, 0 AS AMOUNT, 0 AS DISC_AMOUNT, 0 AS NETAMT, "
        "0 AS CHARGEAMOUNT, 0 AS NETTOT, 0 AS TAX_AMOUNT, 0 AS BASETOT, m.TRAN_STATUS "
        "FROM I_ASMMAS m WHERE m.ASMNO <> 0");
    d.linesSql = QStringLiteral(
        "SELECT m.ASMKEY AS DOCKEY, m.ASMNO AS DOCNO, m.ASMDATE AS DOCDATE, "
        "CAST(NULL AS VARCHAR(100)) AS AC_NAME, i.SLKEY, i.PRODKEY, p.PRODCODE1, p.PRODDESC, l.LOCDESC, "
        "u.UNITDESC, COALESCE(i.QUANTITY, 0) AS QUANTITY, 0 AS PRICE, 0 AS DAMOUNT, 0 AS DDISC, 0 AS DTOTAL, "
        "CAST(NULL AS DOUBLE PRECISION) AS QTY1, CAST(NULL AS DOUBLE PRECISION) AS QTY2, "
        "CAST(NULL AS DOUBLE PRECISION) AS QTY3, m.ASMTYPE, m.ADJKEY, d.SLKEY AS ASM_SLNO, "
        "ap.PRODCODE1 AS ASM_PRODCODE, ap.PRODDESC AS ASM_PRODDESC, au.UNITDESC AS ASM_UNIT, "
        "COALESCE(d.QUANTITY, 0) AS ASM_QTY "
        "FROM I_ASMITEMS i JOIN I_ASMDET d ON d.ASMKEY = i.ASMKEY AND d.SLKEY = i.SUBKEY "
        "JOIN I_ASMMAS m ON m.ASMKEY = d.ASMKEY LEFT JOIN I_PRODUCT p ON p.PRODKEY = i.PRODKEY "
        "LEFT JOIN I_PRODUCT ap ON ap.PRODKEY = d.PRODKEY LEFT JOIN I_UNIT u ON u.UNITKEY = i.UNITKEY "
        "LEFT JOIN I_UNIT au ON au.UNITKEY = d.UNITKEY LEFT JOIN I_LOCATION l ON l.LOCKEY = d.LOCKEY "
        "WHERE m.ASMNO <> 0");
    d.linesTable = QStringLiteral("I_ASMDET");
    d.masterTable = QStringLiteral("I_ASMMAS");
    d.keyColumn = QStringLiteral("ASMKEY");
    d.numberColumn = QStringLiteral("m.ASMNO");
    d.dateColumn = QStringLiteral("m.ASMDATE");
    d.documentOrder = {QStringLiteral("m.ASMDATE"), QStringLiteral("m.ASMNO")};
    d.lineOrder = {QStringLiteral("m.ASMDATE"), QStringLiteral("m.ASMNO"), QStringLiteral("d.SLKEY"),
                   QStringLiteral("i.SLKEY")};
    d.options << option("cxRgShow", "Show", {"All", "Posted", "Not Posted"},
                        {"", "m.ADJKEY > 0", "COALESCE(m.ADJKEY, 0) = 0"}, {});
    d.options << option("cxRgType", "Type", {"Assembled", "Dismantled", "Both"},
                        {"m.ASMTYPE = 1", "m.ASMTYPE = 2", ""}, {});
    d.allYears = true;
    d.activeOnly = true;
    d.summaryLayout.clear();
    d.detailLayout = QStringLiteral("rptAsmJournal");
    return d;
}

// The sales documents (any type, active alone, every year) by tax code: per document and tax code the
// lines' net at the document's rate, its tax at the code's percentage (each rounded to four decimals)
// and their sum.
TIvJournalDef salesTaxJournal(const TIvJournalDef &sales) {
    TIvJournalDef d;
    d.kind = TIvJournalKind::SalesTax;
    d.title = QStringLiteral("Tax - Sales Report");
    d.heading = QStringLiteral("SALES REPORT");
    d.numberCaption = QStringLiteral("Inv.No");
    const QString amount = QStringLiteral("ROUND(g.LAMOUNT * COALESCE(m.CONV_RATE, 1), 4)");
    const QString tax = QStringLiteral("ROUND(%1 * COALESCE(t.TAX_PERC, 0) / 100, 4)").arg(amount);
    d.documentsSql =
        QStringLiteral(
            "SELECT m.INVKEY AS DOCKEY, m.INVNO AS DOCNO, CAST(m.INVDATE AS DATE) AS DOCDATE, "
            "m.TRAN_CODE, m.AC_CODE, a.AC_NAME, m.CURRENCY_CODE, %1 AS AMOUNT, 0 AS DISC_AMOUNT, "
            "%1 AS NETAMT, 0 AS CHARGEAMOUNT, %1 AS NETTOT, %2 AS TAX_AMOUNT, %1 + %2 AS BASETOT, "
            "m.TRAN_STATUS, g.TAX_CODE, t.TAX_NAME, t.TAX_PERC FROM I_INVMAS m "
            "JOIN (SELECT x.INVKEY, x.TAX_CODE, SUM(COALESCE(x.QUANTITY, 0) * COALESCE(x.PRICE, 0) - "
            "COALESCE(x.DISC_AMOUNT, 0)) AS LAMOUNT FROM I_INVDET x WHERE x.TAX_CODE IS NOT NULL "
            "GROUP BY x.INVKEY, x.TAX_CODE) g ON g.INVKEY = m.INVKEY "
            "LEFT JOIN TAX t ON t.TAX_CODE = g.TAX_CODE LEFT JOIN ACMASTER a ON a.AC_CODE = m.AC_CODE "
            "WHERE m.INVNO <> 0")
            .arg(amount, tax);
    d.linesSql = sales.linesSql;
    d.linesTable = sales.linesTable;
    d.keyColumn = sales.keyColumn;
    d.numberColumn = sales.numberColumn;
    d.dateColumn = sales.dateColumn;
    d.partyColumn = sales.partyColumn;
    d.tranCodeColumn = sales.tranCodeColumn;
    d.taxColumn = QStringLiteral("g.TAX_CODE");
    d.documentOrder = {QStringLiteral("m.INVDATE"), QStringLiteral("m.INVNO"), QStringLiteral("g.TAX_CODE")};
    d.allYears = true;
    d.activeOnly = true;
    d.summaryLayout = QStringLiteral("rptTaxReport");
    d.detailLayout.clear();
    return d;
}

// The sales orders one line each, on the criteria of the sales-order journal: the party's name, the
// references, the narration and the order's amount with its charges, less its discount, in base currency.
// A run without orders prints nothing.
TIvJournalDef salesOrderList(const TIvJournalDef &so) {
    TIvJournalDef d = so;
    d.kind = TIvJournalKind::SalesOrderList;
    d.title = QStringLiteral("SALES ORDER LIST");
    d.heading = d.title;
    d.documentsSql = QStringLiteral(
        "SELECT m.QUOTEKEY AS DOCKEY, m.QUOTENO AS DOCNO, m.QUOTEDATE AS DOCDATE, m.TRAN_CODE, m.AC_CODE, "
        "COALESCE(p.AC_NAME, a.AC_NAME) AS AC_NAME, m.OURREF, m.YOURREF, m.NARRATION, "
        "(COALESCE(m.AMOUNT, 0) + COALESCE(m.CHARGEAMOUNT, 0) - COALESCE(m.DISC_AMOUNT, 0)) * "
        "COALESCE(m.CONV_RATE, 1) AS AMOUNT, m.TRAN_STATUS FROM I_QUOTEMAS m "
        "LEFT JOIN PARTYMAS p ON p.AC_CODE = m.AC_CODE LEFT JOIN ACMASTER a ON a.AC_CODE = m.AC_CODE "
        "WHERE m.QUOTENO <> 0");
    d.linesSql.clear();
    d.lineCondition.clear();
    d.quantities.clear();
    d.options.clear();
    d.reportTypes.clear();
    d.summaryLayout = QStringLiteral("rptSOList");
    d.detailLayout.clear();
    d.whenEmpty = TIvEmptyRun::Nothing;
    return d;
}

// The delivery-order lines of active orders by department and job (every year, on the period alone):
// delivered and billed quantities and their values at the line's cost, and what is left unbilled. The
// choices are those of the delivery-order journal (its status not applied here); what was invoiced also
// names the report.
TIvJournalDef deliveryByDepartment(const TIvJournalDef &dord) {
    TIvJournalDef d;
    d.kind = TIvJournalKind::DeliveryDeptWise;
    d.title = QStringLiteral("DELIVERY ORDER DEPARTMENT WISE");
    d.heading = d.title;
    d.numberCaption = dord.numberCaption;
    const QString qty = QStringLiteral("COALESCE(d.QUANTITY, 0)");
    const QString inv = QStringLiteral("COALESCE(d.INVQUANTITY, 0)");
    const QString cost = QStringLiteral("COALESCE(d.COST, 0)");
    d.documentsSql =
        QStringLiteral(
            "SELECT m.DOKEY AS DOCKEY, m.DONO AS DOCNO, m.DODATE AS DOCDATE, m.AC_CODE, m.LPONO, d.DEPTCODE, "
            "d.JOB_NO, COALESCE(d.PRODCODE, p.PRODCODE1) AS PRODCODE, COALESCE(d.PRODDESC, p.PRODDESC) AS "
            "PRODDESC, u.UNITDESC, %1 AS QUANTITY, COALESCE(d.PRICE, 0) AS PRICE, %3 AS COST, %2 AS "
            "INVQUANTITY, ROUND(%3, 4) * %2 AS TOTAL, ROUND(%3, 4) * %1 AS DOAMT, %1 - %2 AS UNBILLEDQTY, "
            "ROUND(%3, 4) * (%1 - %2) AS UNBILLEDAMT, m.TRAN_STATUS FROM I_DODET d "
            "JOIN I_DOMAS m ON m.DOKEY = d.DOKEY JOIN I_UNIT u ON u.UNITKEY = d.UNITKEY "
            "LEFT JOIN I_PRODUCT p ON p.PRODKEY = d.PRODKEY WHERE d.DOKEY IS NOT NULL")
            .arg(qty, inv, cost);
    d.linesTable = QStringLiteral("I_DODET");
    d.keyColumn = QStringLiteral("DOKEY");
    d.numberColumn = QStringLiteral("m.DONO");
    d.dateColumn = QStringLiteral("m.DODATE");
    d.documentOrder = {QStringLiteral("d.DEPTCODE"), QStringLiteral("d.JOB_NO"), QStringLiteral("m.DONO"),
                       QStringLiteral("m.DODATE"), QStringLiteral("d.SLKEY")};
    for (TIvJournalOption o : dord.options) {
        // The same choices, so that the dialog's items reach them: Show narrows the lines themselves.
        o.lineConditions.clear();
        o.documentConditions.clear();
        if (o.name == QLatin1String("cxRgInv")) {
            o.documentConditions = {
                QString(), inv + QStringLiteral(" = ") + qty,
                inv + QStringLiteral(" <> ") + qty + QStringLiteral(" AND ") + inv + QStringLiteral(" <> 0"),
                inv + QStringLiteral(" = 0")};
            o.titled = true;
        }
        d.options << o;
    }
    d.costs = true;
    d.allYears = true;
    d.activeOnly = true;
    d.noLocation = true;
    d.summaryLayout.clear();
    d.detailLayout = QStringLiteral("rptDeptWise");
    d.whenEmpty = TIvEmptyRun::Print;
    return d;
}

// The payment summaries: the rows of a documents statement (LOCCODE, USERID, PAYDESC, PAYAMOUNT) summed
// by user, location code and payment.
const char *const kPaymentTotals =
    "SELECT 0 AS DOCKEY, s.LOCCODE, s.USERID, s.PAYDESC, SUM(s.PAYAMOUNT) AS AMOUNT FROM (%1) s "
    "GROUP BY s.USERID, s.LOCCODE, s.PAYDESC ORDER BY s.USERID, s.LOCCODE, s.PAYDESC";

// The point-of-sale journals: of the sales documents (their lines and payments, and the payments by
// user), and in the till's edition of its own tables (its documents, their totals by location, their net by
// user).
QList<TIvJournalDef> posJournals(const TIvJournalDef &sales) {
    QList<TIvJournalDef> out;
    TIvJournalDef pos = sales;
    pos.kind = TIvJournalKind::PosSales;
    pos.heading = QStringLiteral("POINT OF SALES");
    pos.types = {{QStringLiteral("Point of Sale"), 7}};
    pos.creditColumn.clear();
    pos.userColumn = QStringLiteral("m.USERID");
    pos.allYears = true;
    pos.documentsSql.replace(QStringLiteral("m.TRAN_STATUS FROM"),
                             QStringLiteral("m.TRAN_STATUS, m.USERID FROM"));
    pos.documentOrder = {QStringLiteral("m.USERID"), QStringLiteral("m.INVDATE"), QStringLiteral("m.INVNO")};
    pos.lineOrder = {QStringLiteral("d.INVKEY"), QStringLiteral("d.SLKEY")};
    pos.paymentsSql = QStringLiteral(
        "SELECT p.INVKEY AS DOCKEY, p.PAYKEY, p.AC_CODE, COALESCE(p.AMOUNT, 0) AS PAYAMOUNT, t.PAYDESC "
        "FROM I_INVPOS p JOIN I_INVMAS m ON m.INVKEY = p.INVKEY LEFT JOIN I_PAYTYPEPOS t ON t.PAYKEY = "
        "p.PAYKEY "
        "WHERE m.INVNO <> 0");
    pos.summaryLayout.clear();
    pos.detailLayout = QStringLiteral("rptPOSJournal");
    out << pos;

    TIvJournalDef pay;
    pay.kind = TIvJournalKind::PosPayments;
    pay.title = sales.title;
    pay.heading = sales.heading;
    pay.numberCaption = sales.numberCaption;
    pay.documentsSql = QStringLiteral(
        "SELECT m.LPONO AS LOCCODE, m.USERID, t.PAYDESC, COALESCE(p.AMOUNT, 0) AS PAYAMOUNT FROM I_INVPOS p "
        "JOIN I_INVMAS m ON m.INVKEY = p.INVKEY LEFT JOIN I_PAYTYPEPOS t ON t.PAYKEY = p.PAYKEY "
        "WHERE m.INVKEY IS NOT NULL");
    pay.totalsSql = QLatin1String(kPaymentTotals);
    pay.linesTable = sales.linesTable;
    pay.keyColumn = sales.keyColumn;
    pay.numberColumn = sales.numberColumn;
    pay.dateColumn = sales.dateColumn;
    pay.userColumn = QStringLiteral("m.USERID");
    pay.allYears = true;
    pay.summaryLayout = QStringLiteral("rptPosSum");
    pay.detailLayout.clear();
    out << pay;

    const Family till{"I_POSMAS",    "I_POSDET",   "POSKEY", "POSNO", "POSDATE",    nullptr,
                      "DISC_AMOUNT", "TAX_AMOUNT", "AMOUNT", "PRICE", "DISC_AMOUNT"};
    TIvJournalDef tj = make(TIvJournalKind::TillSales, "Sales Journal", "POS No", "Customer", 'R', till,
                            nullptr, nullptr, {});
    tj.linesSql.replace(QStringLiteral("COALESCE(d.PRODDESC, p.PRODDESC)"), QStringLiteral("p.PRODDESC"));
    tj.tranCodeColumn.clear();
    tj.partyColumn.clear();
    tj.documentCondition = QStringLiteral("m.TRAN_CODE IN (7, 22)");
    tj.lineCondition = QStringLiteral("d.PRINT_ITEM = 'Y'");
    tj.activeOnly = true;
    tj.allYears = true;
    tj.noLocation = true;
    tj.documentOrder = {QStringLiteral("m.POSDATE"), QStringLiteral("m.POSNO")};
    // Each till document with its printed lines under it, and its totals.
    tj.documentDetail = true;
    out << tj;

    TIvJournalDef ts;
    ts.kind = TIvJournalKind::TillSummary;
    ts.title = QStringLiteral("POS - TRANSACTION SUMMARY");
    ts.heading = ts.title;
    ts.numberCaption = QStringLiteral("POS No");
    ts.documentsSql = QStringLiteral(
        "SELECT m.POSKEY AS DOCKEY, l.LOCDESC, CAST(m.POSDATE AS DATE) AS DOCDATE, m.POSNO AS DOCNO, "
        "m.AC_CODE, "
        "a.AC_NAME, COALESCE(m.AMOUNT, 0) AS AMOUNT, COALESCE(m.DISC_AMOUNT, 0) AS DISC_AMOUNT, "
        "COALESCE(m.AMOUNT, 0) - COALESCE(m.DISC_AMOUNT, 0) AS NETAMOUNT, COALESCE(m.PAIDAMOUNT, 0) AS "
        "PAIDAMOUNT, "
        "m.USERID, m.PRINTCOUNT FROM I_POSMAS m JOIN ACMASTER a ON a.AC_CODE = m.AC_CODE "
        "JOIN I_LOCATION l ON l.LOCKEY = m.LOCKEY WHERE m.POSKEY IS NOT NULL");
    ts.numberColumn = QStringLiteral("m.POSNO");
    ts.dateColumn = QStringLiteral("m.POSDATE");
    ts.documentOrder = {QStringLiteral("l.LOCDESC"), QStringLiteral("m.POSDATE"), QStringLiteral("m.POSNO")};
    ts.activeOnly = true;
    ts.allYears = true;
    ts.noLocation = true;
    ts.summaryLayout = QStringLiteral("rptPOSTransSum");
    ts.detailLayout.clear();
    out << ts;

    TIvJournalDef tp;
    tp.kind = TIvJournalKind::TillPayments;
    tp.title = QStringLiteral("POS - PAYMENT SUMMARY");
    tp.heading = tp.title;
    tp.numberCaption = QStringLiteral("POS No");
    tp.documentsSql = QStringLiteral(
        "SELECT l.LOCCODE, m.USERID, a.AC_NAME AS PAYDESC, COALESCE(m.AMOUNT, 0) - COALESCE(m.DISC_AMOUNT, "
        "0) "
        "AS PAYAMOUNT FROM I_POSMAS m LEFT JOIN ACMASTER a ON a.AC_CODE = m.AC_CODE "
        "LEFT JOIN I_LOCATION l ON l.LOCKEY = m.LOCKEY WHERE m.TRAN_CODE IN (7, 22)");
    tp.totalsSql = QLatin1String(kPaymentTotals);
    tp.numberColumn = QStringLiteral("m.POSNO");
    tp.dateColumn = QStringLiteral("m.POSDATE");
    tp.userColumn = QStringLiteral("m.USERID");
    tp.locationCondition = QStringLiteral("m.LOCKEY = %1");
    tp.allYears = true;
    tp.summaryLayout = QStringLiteral("rptPosSum");
    tp.detailLayout.clear();
    out << tp;
    return out;
}

// The quotations' and sales orders' tables; an open one's status.
const Family kQuotes{"I_QUOTEMAS",  "I_QUOTEDET", "QUOTEKEY", "QUOTENO", "QUOTEDATE",  "CHARGEAMOUNT",
                     "DISC_AMOUNT", "TAX_AMOUNT", "AMOUNT",   "PRICE",   "DISC_AMOUNT"};
QString openStatus() {
    return QStringLiteral("COALESCE(m.STATUS, 'O') = 'O'");
}

// The sales journal: invoices, cash memos and the counter's sales, each line's tax on its net.
TIvJournalDef salesJournal() {
    const Family inv{"I_INVMAS",    "I_INVDET",   "INVKEY", "INVNO", "INVDATE",    "CHARGEAMOUNT",
                     "DISC_AMOUNT", "TAX_AMOUNT", "AMOUNT", "PRICE", "DISC_AMOUNT"};
    TIvJournalDef sj = make(TIvJournalKind::Sales, "Sales Journal", "Inv.No", "Customer", 'R', inv,
                            "SALESMAN_CODE", "CREDIT",
                            {{QStringLiteral("Invoice"), 1},
                             {QStringLiteral("Cash Memo"), 21},
                             {QStringLiteral("Point of Sale"), 7},
                             {QStringLiteral("All"), QVariant()}});
    // Each line's tax on its net.
    addLineTax(
        sj, QStringLiteral("(COALESCE(d.QUANTITY, 0) * COALESCE(d.PRICE, 0) - COALESCE(d.DISC_AMOUNT, 0))"));
    sj.chargesSql = chargesSql(inv, "I_INVACC");
    sj.captions.credit = QStringLiteral("CREDIT SALES - ");
    sj.captions.cash = QStringLiteral("CASH SALES - ");
    return sj;
}

// The quotation journal, open or closed.
TIvJournalDef quotationJournal() {
    // The quotations have no salesman page.
    TIvJournalDef q = make(TIvJournalKind::Quotation, "Quotation Journal", "Quote No", "Customer", 'R',
                           kQuotes, nullptr, nullptr, {{QStringLiteral("Quotation"), 30}});
    q.options << option("rgStatus", "Status", {"All", "Open", "Closed"}, {"", openStatus(), "m.STATUS = 'C'"},
                        {});
    q.chargesSql = chargesSql(kQuotes, "I_QUOTEACC");
    return q;
}

// The sales order journal: delivered and balance quantities, their values at the order's rate, the
// summary's figures of each order.
TIvJournalDef salesOrderJournal() {
    TIvJournalDef so = make(TIvJournalKind::SalesOrder, "Sales Order Journal", "SO No", "Customer", 'R',
                            kQuotes, "SALESMAN_CODE", nullptr, {{QStringLiteral("Sales Order"), 31}});
    const QString issued = QStringLiteral("COALESCE(%L.ISSUEDQUANTITY, 0)");
    setQuantities(
        so, kQuotes,
        {{QStringLiteral("Delivered"), onLine(issued)},
         {QStringLiteral("Balance"), onLine(QStringLiteral("COALESCE(%L.QUANTITY, 0) - ") + issued)}});
    so.options << option("cxRgShow", "Show", {"All", "Pending", "Delivered"}, {"", openStatus(), ""},
                         {"", QStringLiteral("COALESCE(%L.QUANTITY, 0) - ") + issued + QStringLiteral(" > 0"),
                          issued + QStringLiteral(" > 0")});
    so.options.last().titled = true;
    // The detail's values of a line at the order's rate: its price, what was ordered, issued and is left.
    {
        const QString price = QStringLiteral("COALESCE(d.PRICE, 0) * COALESCE(m.CONV_RATE, 1)");
        const QString iss = onLine(issued);
        so.linesSql.replace(
            QStringLiteral(" FROM I_QUOTEDET d "),
            QStringLiteral(", %1 AS RPRICE, COALESCE(d.QUANTITY, 0) * %1 AS SOAMOUNT, %2 * %1 AS "
                           "ISSUEDAMOUNT, (COALESCE(d.QUANTITY, 0) - %2) * %1 AS BALAMOUNT "
                           "FROM I_QUOTEDET d ")
                .arg(price, iss));
        so.detailLayout = QStringLiteral("rptSOReport");
    }
    // Active orders alone; the lines of closed orders are left out of the detail.
    so.activeOnly = true;
    so.lineCondition = QStringLiteral("COALESCE(m.STATUS, 'O') <> 'C'");
    so.reportTypes = {{QStringLiteral("Summary"), false, -1, QStringLiteral("SALES ORDER JOURNAL SUMMARY"),
                       QStringLiteral("SALES ORDER JOURNAL - SUMMARY")},
                      {QStringLiteral("Detail"), true},
                      {QStringLiteral("List"), false, int(TIvJournalKind::SalesOrderList)}};
    so.defaultReportType = 1;
    // The summary's figures of an order: its lines ordered, issued and left, in quantity and in value at the
    // order's rate; and its status.
    {
        auto ofLines = [](const QString &e) {
            return QStringLiteral(
                       "COALESCE((SELECT SUM(%1) FROM I_QUOTEDET x WHERE x.QUOTEKEY = m.QUOTEKEY), 0)")
                .arg(e);
        };
        const QString qty = ofLines(QStringLiteral("COALESCE(x.QUANTITY, 0)"));
        const QString iss = ofLines(QStringLiteral("COALESCE(x.ISSUEDQUANTITY, 0)"));
        const QString rate = QStringLiteral(" * COALESCE(m.CONV_RATE, 1)");
        const QString amt = ofLines(QStringLiteral("COALESCE(x.QUANTITY, 0) * COALESCE(x.PRICE, 0)")) + rate;
        const QString issAmt =
            ofLines(QStringLiteral("COALESCE(x.ISSUEDQUANTITY, 0) * COALESCE(x.PRICE, 0)")) + rate;
        const QString from = QStringLiteral("m.TRAN_STATUS FROM I_QUOTEMAS m ");
        so.documentsSql.replace(
            from, QStringLiteral("m.TRAN_STATUS, m.STATUS, CAST(%1 AS DOUBLE PRECISION) AS SOQTY, "
                                 "CAST(%2 AS DOUBLE PRECISION) AS SOAMOUNT, CAST(%3 AS DOUBLE PRECISION) AS "
                                 "ISSUEDQTY, CAST(%4 AS DOUBLE PRECISION) AS ISSUEDAMOUNT, "
                                 "CAST(%1 - %3 AS DOUBLE PRECISION) AS BALQTY, "
                                 "CAST(%2 - %4 AS DOUBLE PRECISION) AS BALAMOUNT FROM I_QUOTEMAS m ")
                      .arg(qty, amt, iss, issAmt));
        so.summaryLayout = QStringLiteral("rptSOReportSum");
    }
    // The criteria text of the sales-order reports names the customer by code.
    so.captions = captions("%1 - %2", "%1 - %2", "Customer: %3 - %1 - %2", "Salesman: %3 - %1 - %2");
    so.captions.partyCode = true;
    return so;
}

// The delivery order journal: invoiced, returned and balance quantities, the balance's value.
TIvJournalDef deliveryOrderJournal() {
    const Family dlv{"I_DOMAS",    "I_DODET", "DOKEY", "DONO",        "DODATE", "CHARGEAMOUNT", "DISC_AMOUNT",
                     "TAX_AMOUNT", "AMOUNT",  "PRICE", "DISC_AMOUNT", true,     "m.OURREF"};
    TIvJournalDef dord = make(TIvJournalKind::DeliveryOrder, "Delivery Order Journal", "DO No", "Customer",
                              'R', dlv, "SALESMAN_CODE", nullptr, {});
    {
        const QString inv = QStringLiteral("COALESCE(%L.INVQUANTITY, 0)");
        const QString ret = drawn("I_DORETDET", "I_DORETMAS", "DORETKEY", "DOKEY", "DOSLKEY", "DOKEY");
        const QString qty = QStringLiteral("COALESCE(%L.QUANTITY, 0)");
        setQuantities(dord, dlv,
                      {{QStringLiteral("Inv Qty"), onLine(inv)},
                       {QStringLiteral("Returns"), onLine(ret)},
                       {QStringLiteral("Bal Qty"),
                        onLine(qty + QStringLiteral(" - ") + inv + QStringLiteral(" - ") + ret)}});
        // The balance at the line's net unit value (rounded to four decimals first); its department.
        const QString net =
            QStringLiteral("(COALESCE(d.QUANTITY, 0) * COALESCE(d.PRICE, 0) - COALESCE(d.DISC_AMOUNT, 0))");
        dord.linesSql = linesSql(dlv, dord.quantities, QStringLiteral("d.DEPTCODE"),
                                 QStringLiteral("CASE WHEN COALESCE(d.QUANTITY, 0) = 0 THEN 0 ELSE (%1) * "
                                                "ROUND(%2 / d.QUANTITY, 4) END")
                                     .arg(dord.quantities[2].expression, net));
        dord.defaultReportType = 1;
        dord.options << option("cxrdgrpStatus", "Status", {"Open", "Closed", "Both"},
                               {openStatus(), "m.STATUS = 'C'", ""}, {});
        dord.options << option(
            "cxRgInv", "Show", {"All", "Fully Invoiced", "Partially Invoiced", "Not Invoiced"}, {},
            {"", qty + QStringLiteral(" = ") + inv + QStringLiteral(" AND ") + qty + QStringLiteral(" <> 0"),
             qty + QStringLiteral(" - ") + inv + QStringLiteral(" > 0 AND ") + inv +
                 QStringLiteral(" > 0 AND ") + qty + QStringLiteral(" > 0"),
             inv + QStringLiteral(" = 0 AND ") + qty + QStringLiteral(" > 0")},
            0, true);
    }
    dord.alternative = {QStringLiteral("cxChkDeptWise"), QStringLiteral("Department wise"),
                        int(TIvJournalKind::DeliveryDeptWise), true};
    dord.refCaption = QStringLiteral("Ref#");  // our reference
    dord.portraitLayout = QStringLiteral("DOJDetReport");
    dord.detailLayout = QStringLiteral("DOJournal");
    return dord;
}

// The sales return journal.
TIvJournalDef salesReturnJournal() {
    const Family sr{"I_SRMAS",
                    "I_SRDET",
                    "SRKEY",
                    "SRNO",
                    "SRDATE",
                    "CHARGEAMOUNT",
                    "DISC_AMOUNT",
                    "TAX_AMOUNT",
                    "AMOUNT",
                    "PRICE",
                    "DISC_AMOUNT",
                    true,
                    "(SELECT i.INVNO FROM I_INVMAS i WHERE i.INVKEY = m.INVKEY)"};
    TIvJournalDef srj = make(TIvJournalKind::SalesReturn, "Sales Return Journal", "SR No", "Customer", 'R',
                             sr, "SALESMAN_CODE", nullptr, {});
    srj.refCaption = QStringLiteral("Inv No");  // the invoice returned
    srj.chargesSql = chargesSql(sr, "I_SRACC");
    return srj;
}

// The purchase order journal: received and balance quantities, each order's totals under its lines.
TIvJournalDef purchaseOrderJournal() {
    const Family po{"I_POMAS",     "I_PODET",    "POKEY",  "PONO",  "PODATE",     "CHARGEAMOUNT",
                    "DISC_AMOUNT", "TAX_AMOUNT", "AMOUNT", "PRICE", "DISC_AMOUNT"};
    TIvJournalDef pord = make(TIvJournalKind::PurchaseOrder, "Purchase Order Journal", "PO No", "Supplier",
                              'P', po, nullptr, nullptr, {});
    {
        const QString recv =
            QStringLiteral("(") + drawn("I_PCHDET", "I_PCHMAS", "PCHKEY", "POKEY", "POSLKEY", "POKEY") +
            QStringLiteral(" + ") + drawn("I_GRVDET", "I_GRVMAS", "GRVKEY", "POKEY", "POSLKEY", "POKEY") +
            QStringLiteral(")");
        const QString qty = QStringLiteral("COALESCE(%L.QUANTITY, 0)");
        setQuantities(pord, po,
                      {{QStringLiteral("Received"), onLine(recv)},
                       {QStringLiteral("Bal Qty"), onLine(qty + QStringLiteral(" - ") + recv)}});
        pord.branchColumn = QStringLiteral("m.BRANCH_CODE");
        pord.executeCaption = QStringLiteral("Generate");
        pord.options << option("cxRgPoType", "Purchase Type", {"Local ", "Overseas ", "Both"},
                               {"m.PURCHASE_TYPE = 'L'", "m.PURCHASE_TYPE = 'F'", ""}, {}, 2);
        pord.options << option(
            "cxRGpo", "Show",
            {"All", "Fully Received", "Partially Received", "Not Received", "Partially or Not Received"}, {},
            {"", qty + QStringLiteral(" = ") + recv + QStringLiteral(" AND ") + qty + QStringLiteral(" <> 0"),
             qty + QStringLiteral(" - ") + recv + QStringLiteral(" > 0 AND ") + qty +
                 QStringLiteral(" <> 0 AND ") + recv + QStringLiteral(" > 0"),
             recv + QStringLiteral(" = 0 AND ") + qty + QStringLiteral(" > 0"),
             qty + QStringLiteral(" - ") + recv + QStringLiteral(" > 0")},
            0, true);
        pord.options.last().captioned = true;  // what was received names the detail's run
        // Each order's lines end with the order's own totals.
        pord.linesSql.replace(
            QLatin1String(kNoHeaderTotals),
            QStringLiteral("COALESCE(m.AMOUNT, 0) AS HAMOUNT, COALESCE(m.DISC_AMOUNT, 0) AS "
                           "HDISC, COALESCE(m.AMOUNT, 0) - COALESCE(m.DISC_AMOUNT, 0) AS HNET"));
        pord.headerTotals = true;
    }
    return pord;
}

// A purchase's charges (TOTCHARGEBC, in base currency) are shown at its rate beside its net.
TIvJournalDef purchaseJournal() {
    const Family pch{"I_PCHMAS",    "I_PCHDET",    "PCHKEY",     "PCHNO",  "PCHDATE",
                     "TOTCHARGEBC", "DISC_AMOUNT", "TAX_AMOUNT", "AMOUNT", "PRICE",
                     "DISC_AMOUNT", true,          "m.INVNO",    true,     true};
    TIvJournalDef pj = make(TIvJournalKind::Purchase, "Purchase Journal", "Pch.No", "Supplier", 'P', pch,
                            nullptr, "CREDIT", {});
    // A purchase is dated by its voucher or by the supplier's invoice; the supplier page takes numbers too.
    pj.secondDateColumn = QStringLiteral("m.INVDATE");
    pj.dateTypes = QStringList{QStringLiteral("Voucher Date"), QStringLiteral("Invoice Date")};
    pj.partyNumbers = true;
    pj.laterYearNumbers = true;
    pj.refCaption = QStringLiteral("INV No");  // the supplier's invoice
    // A purchase line's tax on its net, as the purchase itself takes it.
    addLineTax(
        pj, QStringLiteral("(COALESCE(d.QUANTITY, 0) * COALESCE(d.PRICE, 0) - COALESCE(d.DISC_AMOUNT, 0))"));
    pj.chargesSql = chargesSql(pch, "I_PCHAMT", true);
    pj.chargeTax = true;
    // The supplier's invoice value prints as the summary does.
    pj.reportTypes = {{QStringLiteral("Summary Report"), false},
                      {QStringLiteral("Product Detail"), true},
                      {QStringLiteral("Show Supplier Invoice Value"), false}};
    return pj;
}

// A purchase return's charges (TOTCHARGEBC, in base currency) at its rate, in its net total.
TIvJournalDef purchaseReturnJournal() {
    const Family pr{"I_PRMAS",    "I_PRDET", "PRKEY", "PRNO",        "PRDATE", "TOTCHARGEBC", "DISC_AMOUNT",
                    "TAX_AMOUNT", "AMOUNT",  "PRICE", "DISC_AMOUNT", true,     nullptr,       true};
    TIvJournalDef prj = make(TIvJournalKind::PurchaseReturn, "Purchase Return Journal", "PR No", "Supplier",
                             'P', pr, nullptr, "CREDIT", {});
    prj.chargesSql = chargesSql(pr, "I_PRAMT");
    return prj;
}

// The goods received journal: purchased, returned and balance quantities.
TIvJournalDef grvJournal() {
    const Family grv{"I_GRVMAS",    "I_GRVDET",   "GRVKEY", "GRVNO", "GRVDATE",    nullptr,
                     "DISC_AMOUNT", "TAX_AMOUNT", "AMOUNT", "PRICE", "DISC_AMOUNT"};
    TIvJournalDef gv =
        make(TIvJournalKind::Grv, "GRV Journal", "GRV No", "Supplier", 'P', grv, nullptr, nullptr, {});
    {
        const QString pch = drawn("I_PCHDET", "I_PCHMAS", "PCHKEY", "GRVKEY", "GRVSLKEY", "GRVKEY");
        const QString ret = drawn("I_GRVRETDET", "I_GRVRETMAS", "GRVRETKEY", "GRVKEY", "GRVSLKEY", "GRVKEY");
        const QString qty = QStringLiteral("COALESCE(%L.QUANTITY, 0)");
        setQuantities(gv, grv,
                      {{QStringLiteral("PCH Qty"), onLine(pch)},
                       {QStringLiteral("GRVReturn"), onLine(ret)},
                       {QStringLiteral("Bal Qty"),
                        onLine(qty + QStringLiteral(" - ") + pch + QStringLiteral(" - ") + ret)}});
        gv.options << option(
            "cxRgInv", "Show", {"All", "Fully Purchased", "Partially Purchased", "Not Purchased"}, {},
            {"", qty + QStringLiteral(" = ") + pch + QStringLiteral(" AND ") + qty + QStringLiteral(" <> 0"),
             qty + QStringLiteral(" - ") + pch + QStringLiteral(" > 0 AND ") + pch +
                 QStringLiteral(" > 0 AND ") + qty + QStringLiteral(" > 0"),
             pch + QStringLiteral(" = 0 AND ") + qty + QStringLiteral(" > 0")},
            0, true);
    }
    return gv;
}

// The goods return journal.
TIvJournalDef grvReturnJournal() {
    const Family grr{"I_GRVRETMAS", "I_GRVRETDET", "GRVRETKEY", "GRVRETNO", "GRVRETDATE", nullptr,
                     nullptr,       nullptr,       "AMOUNT",    "PRICE",    "DISC_AMOUNT"};
    TIvJournalDef g = make(TIvJournalKind::GrvReturn, "GRV Return Journal", "GRR No", "Supplier", 'P', grr,
                           nullptr, nullptr, {});
    g.heading = QStringLiteral("GOODS RETURN JOURNAL");
    return g;
}

// The delivery return journal.
TIvJournalDef doReturnJournal() {
    const Family dor{"I_DORETMAS", "I_DORETDET", "DORETKEY", "DORETNO", "DORETDATE", nullptr,
                     nullptr,      "TAX_AMOUNT", "AMOUNT",   "PRICE",   nullptr};
    TIvJournalDef r = make(TIvJournalKind::DoReturn, "DO Return Journal", "DO Ret.No", "Customer", 'R', dor,
                           "SALESMAN_CODE", nullptr, {});
    // A delivery return's header keeps no amount: its lines' quantity at price.
    r.documentsSql.replace(QStringLiteral("COALESCE(m.AMOUNT, 0)"),
                           QStringLiteral("COALESCE((SELECT SUM(x.QUANTITY * x.PRICE) FROM I_DORETDET x "
                                          "WHERE x.DORETKEY = m.DORETKEY), 0)"));
    r.heading = QStringLiteral("DELIVERY RETURN JOURNAL");
    return r;
}

// The stock transfer journal.
TIvJournalDef stockTransferJournal() {
    const Family tr{"I_TRMAS", "I_TRDET", "TRKEY",  "TRNO", "TRDATE", nullptr,
                    nullptr,   nullptr,   "AMOUNT", "COST", nullptr,  false};
    TIvJournalDef t = make(TIvJournalKind::StockTransfer, "Stock Transfer Journal", "Transfer No", "Customer",
                           ' ', tr, nullptr, nullptr, {}, true);
    // A transfer may name the customer it was made for; any party of the lookup.
    t.partyColumn = QStringLiteral("m.AC_CODE");
    t.partyType = QChar();
    t.partyOnAllPages = true;
    t.noLocation = true;  // a transfer names its two locations; the journal takes none
    t.defaultReportType = 1;
    return t;
}

// The stock adjustment journal: the adjustments of stock and of the assemblies.
TIvJournalDef stockAdjustmentJournal() {
    const Family adj{"I_ADJMAS",
                     "I_ADJDET",
                     "ADJKEY",
                     "ADJNO",
                     "ADJDATE",
                     nullptr,
                     nullptr,
                     nullptr,
                     "TOTALVALUE",
                     "COST",
                     nullptr,
                     true,
                     "(SELECT FIRST 1 s.ASMNO FROM I_ASMMAS s WHERE s.ADJKEY = m.ADJKEY)"};
    TIvJournalDef a = make(TIvJournalKind::StockAdjustment, "Adjustment Journal", "Adj.No", "", ' ', adj,
                           nullptr, nullptr, {}, true);
    // An adjustment's header has no currency; its lines carry the adjusted quantity at cost.
    a.documentsSql.replace(QStringLiteral("m.CURRENCY_CODE, "),
                           QStringLiteral("CAST(NULL AS VARCHAR(4)) AS CURRENCY_CODE, "));
    a.documentsSql.replace(QStringLiteral("COALESCE(m.CONV_RATE, 1)"), QStringLiteral("1"));
    a.documentsSql.replace(QStringLiteral("COALESCE(m.TOTALVALUE, 0)"),
                           QStringLiteral("COALESCE((SELECT SUM(x.QUANTITY * x.COST) FROM I_ADJDET x "
                                          "WHERE x.ADJKEY = m.ADJKEY), 0)"));
    a.heading = QStringLiteral("STOCK ADJUSTMENT JOURNAL");
    a.summaryLayout.clear();                  // one layout, the lines of each adjustment
    a.refCaption = QStringLiteral("ASM No");  // the assembly that made the adjustment
    a.linesSql.replace(QStringLiteral("COALESCE(d.PRODDESC, p.PRODDESC)"), QStringLiteral("p.PRODDESC"));
    a.partyCaption.clear();
    a.activeOnly = true;  // active adjustments alone
    const QString byAssembly = QStringLiteral("EXISTS (SELECT 1 FROM I_ASMMAS s WHERE s.ADJKEY = m.ADJKEY)");
    a.options << option("cxRgShow", "Show", {"All", "Stock Adjustments", "Assembly Adjustments"},
                        {"", QStringLiteral("NOT ") + byAssembly, byAssembly}, {});
    // The stock journals print whatever they find, their empty numbers counting as 0.
    a.blankNumberIsZero = true;
    a.whenEmpty = TIvEmptyRun::Print;
    return a;
}

// Each journal's own words: for the missing numbers, on its number page, in its caption lines.
void setJournalWords(QHash<int, TIvJournalDef> &j) {
    // Each journal's own words for the missing numbers.
    const std::pair<TIvJournalKind, const char *> numberMessages[] = {
        {TIvJournalKind::Sales, "Select Both Inv.No to continue"},
        {TIvJournalKind::Quotation, "Select Both Quotation to continue"},
        {TIvJournalKind::SalesOrder, "Select Both Quotation to continue"},
        {TIvJournalKind::DeliveryOrder, "Select Both Delivery Order to continue"},
        {TIvJournalKind::SalesReturn, "Select Both Vouch.No to continue"},
        {TIvJournalKind::PurchaseOrder, "Select Both PO.No to continue"},
        {TIvJournalKind::Purchase, "Select Both Pch.No to continue"},
        {TIvJournalKind::PurchaseReturn, "Select Both PR.No to continue"},
        {TIvJournalKind::Grv, "Select Both GRV No to continue"},
        {TIvJournalKind::GrvReturn, "Select Both GRV No to continue"},
        {TIvJournalKind::DoReturn, "Select Both Delivery Order to continue"},
        {TIvJournalKind::StockTransfer, "Select Both Vouch.No to continue"},
    };
    for (const auto &[kind, text] : numberMessages) j[int(kind)].numberMessage = QString::fromLatin1(text);
    const std::pair<TIvJournalKind, const char *> numberPages[] = {
        {TIvJournalKind::Sales, "Invoice wise"},
        {TIvJournalKind::Quotation, "Quotation No"},
        {TIvJournalKind::SalesOrder, "Sales Order No"},
        {TIvJournalKind::SalesReturn, "SR No"},
        {TIvJournalKind::Purchase, "PCH No"},
        {TIvJournalKind::PurchaseReturn, "PR No"},
        {TIvJournalKind::DoReturn, "DO Return No wise"},
        {TIvJournalKind::StockTransfer, "STF No"},
        {TIvJournalKind::StockAdjustment, "Adjustment No wise"},
    };
    for (const auto &[kind, text] : numberPages) j[int(kind)].numberPage = QString::fromLatin1(text);
    // Each journal's own caption lines.
    const std::pair<TIvJournalKind, TIvJournalCaptions> words[] = {
        {TIvJournalKind::Quotation,
         captions("From %1 To %2", "From %1 To %2", "CUSTOMER : %3 FROM %1 TO %2")},
        {TIvJournalKind::DeliveryOrder,
         captions("From %1 To %2", "From DO# %1To DO# %2", "CUSTOMER : %3 FROM %1 TO %2",
                  "SALESMAN : %3 FROM %1 TO %2")},
        {TIvJournalKind::PurchaseOrder,
         captions("From %1 To %2", "From %1To %2", "SUPPLIER : %3   FROM %1 TO %2", nullptr,
                  "BRANCH : %3   FROM %1 TO %2")},
        {TIvJournalKind::Purchase, captions("From %1 To %2", "From %1 To %2", "Supplier : %3 From %1 To %2")},
        {TIvJournalKind::PurchaseReturn,
         captions("From %1 To %2", "From %1 To %2", "SUPPLIER : %3 FROM %1 TO %2")},
        {TIvJournalKind::SalesReturn, captions("From %1 To %2", "From %1 To %2",
                                               "CUSTOMER : %3 FROM %1 TO %2", "Salesman : %3 FROM %1 TO %2")},
        {TIvJournalKind::StockTransfer, captions("From %1 To %2", "From %1 To %2", nullptr)},
        {TIvJournalKind::DoReturn, captions("From %1 To %2", "From DOR# %1To DOR# %2",
                                            "CUSTOMER : %3 FROM %1 TO %2", "SALESMAN : %3 FROM %1 TO %2")},
        {TIvJournalKind::PosSales, captions("From %1 To %2", nullptr, nullptr)},
        {TIvJournalKind::SalesTax, captions("%1 - %2", nullptr, nullptr)},
        {TIvJournalKind::DeliveryDeptWise, captions("%1 - %2", nullptr, nullptr)},
        {TIvJournalKind::PosPayments, captions("%1 - %2", nullptr, nullptr)},
        {TIvJournalKind::TillSales, captions("%1 - %2", nullptr, nullptr)},
        {TIvJournalKind::TillSummary, captions("%1 - %2", nullptr, nullptr)},
        {TIvJournalKind::TillPayments, captions("%1 - %2", nullptr, nullptr)},
    };
    for (const auto &[kind, text] : words) j[int(kind)].captions = text;
}

// The switches several journals share: their headings, their years, their details, their location.
void setJournalSwitches(QHash<int, TIvJournalDef> &j) {
    // The stock journals print under their own headings ("STOCK ADJUSTMENT JOURNAL" ...).
    for (TIvJournalKind kind : {TIvJournalKind::GrvReturn, TIvJournalKind::DoReturn,
                                TIvJournalKind::StockAdjustment, TIvJournalKind::Assembly})
        j[int(kind)].headingTitles = true;
    // The order, goods and adjustment journals read every financial year; a range of numbers selects those
    // numbers in any year where the number boxes list every year's numbers, else in the active year.
    for (TIvJournalKind kind :
         {TIvJournalKind::DeliveryOrder, TIvJournalKind::PurchaseOrder, TIvJournalKind::Grv,
          TIvJournalKind::GrvReturn, TIvJournalKind::DoReturn, TIvJournalKind::StockAdjustment})
        j[int(kind)].allYears = true;
    // The goods, delivery-return and assembly journals list the numbers of every year to choose from.
    for (TIvJournalKind kind :
         {TIvJournalKind::Grv, TIvJournalKind::GrvReturn, TIvJournalKind::DoReturn, TIvJournalKind::Assembly})
        j[int(kind)].numbersOfEveryYear = true;
    // The journals of documents with charges (and the transfers) print their documents in the detail too.
    for (TIvJournalKind kind :
         {TIvJournalKind::Sales, TIvJournalKind::Quotation, TIvJournalKind::SalesReturn,
          TIvJournalKind::Purchase, TIvJournalKind::PurchaseReturn, TIvJournalKind::StockTransfer})
        j[int(kind)].documentDetail = true;
    // The summaries' headings of the number in each journal's word.
    const std::pair<TIvJournalKind, const char *> numberHeadings[] = {
        {TIvJournalKind::Quotation, "QUO No"},     {TIvJournalKind::SalesReturn, "SR No"},
        {TIvJournalKind::PurchaseOrder, "PO No"},  {TIvJournalKind::Purchase, "PCH No"},
        {TIvJournalKind::PurchaseReturn, "PR No"}, {TIvJournalKind::StockTransfer, "VCH NO"},
        {TIvJournalKind::Grv, "GRV No"},           {TIvJournalKind::GrvReturn, "GRR No"},
        {TIvJournalKind::DoReturn, "DOR No"},      {TIvJournalKind::StockAdjustment, "ADJ No"},
    };
    for (const auto &[kind, text] : numberHeadings) j[int(kind)].numberHeading = QString::fromLatin1(text);
    j[int(TIvJournalKind::StockTransfer)].dateHeading = QStringLiteral("VCH DATE");
    j[int(TIvJournalKind::StockTransfer)].nameHeading = QStringLiteral("FROM -> TO / NARRATION");
    for (TIvJournalKind kind :
         {TIvJournalKind::Quotation, TIvJournalKind::PurchaseOrder, TIvJournalKind::Purchase,
          TIvJournalKind::PurchaseReturn, TIvJournalKind::SalesReturn, TIvJournalKind::Grv,
          TIvJournalKind::GrvReturn, TIvJournalKind::DoReturn, TIvJournalKind::StockAdjustment})
        j[int(kind)].nameHeading = QStringLiteral("A/c Name");
    // The summaries that print the documents' account code.
    for (TIvJournalKind kind :
         {TIvJournalKind::Quotation, TIvJournalKind::PurchaseOrder, TIvJournalKind::Grv,
          TIvJournalKind::GrvReturn, TIvJournalKind::DoReturn, TIvJournalKind::StockAdjustment})
        j[int(kind)].accountCode = true;
    // The journals whose location is a criterion of their detail alone.
    for (TIvJournalKind kind : {TIvJournalKind::DeliveryOrder, TIvJournalKind::Purchase,
                                TIvJournalKind::PurchaseReturn, TIvJournalKind::SalesReturn,
                                TIvJournalKind::Grv, TIvJournalKind::GrvReturn, TIvJournalKind::DoReturn})
        j[int(kind)].locationOfDetail = true;
    for (TIvJournalKind kind :
         {TIvJournalKind::PurchaseReturn, TIvJournalKind::SalesReturn, TIvJournalKind::StockTransfer})
        j[int(kind)].reportTypeCaption = QStringLiteral("Rep Type");
    j[int(TIvJournalKind::Purchase)].reportTypeCaption = QStringLiteral("Type");
    // The returns stay listed at a location, with the lines they have there.
    for (TIvJournalKind kind : {TIvJournalKind::SalesReturn, TIvJournalKind::PurchaseReturn})
        j[int(kind)].locationOfLines = true;
}

QHash<int, TIvJournalDef> buildJournals() {
    QHash<int, TIvJournalDef> j;
    auto add = [&j](TIvJournalDef d) { j.insert(int(d.kind), std::move(d)); };
    add(salesJournal());
    add(quotationJournal());
    TIvJournalDef so = salesOrderJournal();
    add(salesOrderList(so));
    add(std::move(so));
    TIvJournalDef dord = deliveryOrderJournal();
    add(deliveryByDepartment(dord));
    add(std::move(dord));
    for (TIvJournalDef d : {salesReturnJournal(), purchaseOrderJournal(), purchaseJournal(),
                            purchaseReturnJournal(), grvJournal(), grvReturnJournal(), doReturnJournal(),
                            stockTransferJournal(), stockAdjustmentJournal()})
        add(std::move(d));
    TIvJournalDef asm_ = assemblyJournal();
    asm_.blankNumberIsZero = true;
    asm_.whenEmpty = TIvEmptyRun::Print;
    add(std::move(asm_));
    add(salesTaxJournal(j[int(TIvJournalKind::Sales)]));
    for (TIvJournalDef &p : posJournals(j[int(TIvJournalKind::Sales)])) add(std::move(p));
    setJournalWords(j);
    setJournalSwitches(j);
    return j;
}

}  // namespace

const TIvJournalDef &IvJournal(TIvJournalKind kind) {
    static const QHash<int, TIvJournalDef> journals = buildJournals();
    return *journals.find(int(kind));
}

TIvJournalData::TIvJournalData()
    : Journal(QStringLiteral("Journal"), QString()),
      JournalLines(QStringLiteral("JournalLines"), QString()),
      JournalPayments(QStringLiteral("JournalPayments"), QString()),
      JournalCharges(QStringLiteral("JournalCharges"), QString()),
      JournalNumbers(QStringLiteral("JournalNumbers"), QString()) {
    for (DataSet *d :
         {&cdsJournal, &cdsJournalLines, &cdsJournalPayments, &cdsJournalCharges, &cdsJournalNumbers})
        d->SetReadOnly(true);
}

int TIvJournalDef::optionIndex(const QString &name) const {
    for (int i = 0; i < options.size(); ++i)
        if (options[i].name == name)
            return i;
    return -1;
}

QString IvJournalTitle(const TIvJournalDef &def, const TIvJournalCriteria &c, const QString &title,
                       const QString &alone) {
    QString out = title;
    for (int i = 0; i < def.options.size(); ++i) {
        const int item = IvJournalOptionItem(def, c, i);
        if (def.options[i].titled && item > 0)
            out += QStringLiteral(" - ") + def.options[i].items.at(item).toUpper();
    }
    return out == title && !alone.isEmpty() ? alone : out;
}

QString IvJournalChoiceCaption(const TIvJournalDef &def, const TIvJournalCriteria &c) {
    QStringList chosen;
    for (int i = 0; i < def.options.size(); ++i) {
        const int item = IvJournalOptionItem(def, c, i);
        if (def.options[i].captioned && item > 0)
            chosen << def.options[i].items.at(item);
    }
    return chosen.join(QStringLiteral(" - "));
}

int IvJournalOptionItem(const TIvJournalDef &def, const TIvJournalCriteria &c, int option) {
    const TIvJournalOption &o = def.options.at(option);
    const int item = c.options.value(option, -1);
    return item >= 0 && item < o.items.size() ? item : o.defaultItem;
}

namespace {
// One kind of document: the one chosen, else the journal's only type; none: all of the table's.
void tranCodeCriterion(TIvCriteria &k, const TIvJournalDef &def, const QVariant &tranCode) {
    if (def.tranCodeColumn.isEmpty())
        return;
    if (tranCode.isValid() && !tranCode.isNull())
        k.equals(def.tranCodeColumn, tranCode);
    else if (def.types.size() == 1)
        k.equals(def.tranCodeColumn, def.types.first().tranCode);
}

// The criteria of the documents statement (lines = false) or of the lines statement (lines = true): the
// header's conditions on m in both; a condition on the lines directly on the line d, or on the documents
// as "has such a line".
TIvCriteria journalCriteria(const TIvJournalDef &def, const TIvJournalCriteria &c, int finYrCode,
                            bool lines) {
    TIvCriteria k;
    auto onLines = [&](const QString &condition, const QVariant &value = QVariant(), bool valued = false) {
        if (condition.isEmpty())
            return;
        QString text = condition;
        if (!lines)
            text = QStringLiteral("EXISTS (SELECT 1 FROM %1 x WHERE x.%2 = m.%2 AND %3)")
                       .arg(def.linesTable, def.keyColumn,
                            text.replace(QStringLiteral("%L"), QStringLiteral("x")));
        else
            text.replace(QStringLiteral("%L"), QStringLiteral("d"));
        if (valued)
            k.whereValue(text, value);
        else
            k.where(text);
    };
    // The second date bounds the documents in any financial year.
    const bool second = c.secondDate && !def.secondDateColumn.isEmpty();
    // The number page (numbers without dates) of a journal of laterYearNumbers: this year and the later.
    const bool numberPage = !c.from.isValid() && c.fromNo.isValid() && !c.fromNo.isNull();
    const bool laterYears = def.laterYearNumbers && numberPage;
    // Numbers picked from a list of the active year's numbers select that year's documents alone: the
    // numbers start again in every year.
    const bool listedYear = numberPage && !def.numbersOfEveryYear;
    if (laterYears)
        k.whereValue(QStringLiteral("m.FIN_YR_CODE >= %1"), finYrCode);
    else if (listedYear || (!def.allYears && !c.allYears && !(second && c.from.isValid())))
        k.equals(QStringLiteral("m.FIN_YR_CODE"), finYrCode);
    tranCodeCriterion(k, def, c.tranCode);
    if (!def.creditColumn.isEmpty() && c.credit != TIvJournalCriteria::Credit::Both)
        k.equals(def.creditColumn,
                 c.credit == TIvJournalCriteria::Credit::Credit ? QStringLiteral("Y") : QStringLiteral("N"));
    if (def.activeOnly)
        k.where(QStringLiteral("COALESCE(m.TRAN_STATUS, 'A') = 'A'"));
    else
        k.where(c.cancelled ? QStringLiteral("m.TRAN_STATUS = 'C'")
                            : QStringLiteral("COALESCE(m.TRAN_STATUS, 'A') <> 'C'"));
    k.where(def.documentCondition);
    if (lines)
        k.where(def.lineCondition);
    if (def.noLocation) {
    } else if (!def.locationCondition.isEmpty()) {
        k.whereValue(def.locationCondition, c.locKey);
    } else if (lines || !def.locationOfLines) {
        onLines(QStringLiteral("%L.LOCKEY = %1"), c.locKey, true);
    }
    if (!def.userColumn.isEmpty())
        k.equals(def.userColumn, c.userId);
    onLines(QStringLiteral("%L.PRODKEY IN (SELECT s.PRODKEY FROM I_PRODSUP s WHERE s.AC_CODE = %1)"),
            c.supplier, true);
    onLines(QStringLiteral("%L.PRODKEY = %1"), c.prodKey, true);
    if (!def.taxColumn.isEmpty())
        k.equals(lines ? QStringLiteral("d.TAX_CODE") : def.taxColumn, c.taxCode);
    for (int i = 0; i < def.options.size(); ++i) {
        const TIvJournalOption &o = def.options[i];
        const int item = IvJournalOptionItem(def, c, i);
        k.where(o.documentConditions.value(item));
        onLines(o.lineConditions.value(item));
    }
    k.dateRange(second ? def.secondDateColumn : def.dateColumn, c.from, c.to);
    k.range(def.numberColumn, c.fromNo, c.toNo);
    if (!def.partyColumn.isEmpty())
        k.equals(def.partyColumn, c.party);
    if (!def.salesmanColumn.isEmpty())
        k.equals(def.salesmanColumn, c.salesman);
    if (!def.branchColumn.isEmpty())
        k.equals(def.branchColumn, c.branch);
    return k;
}

void openWith(DataChain &chain, const QString &sql, const TIvCriteria &k) {
    CloseDataSet(chain.cds);
    SqlQuery &q = chain.sds;
    q.GetParams().Clear();
    q.SetSQL(sql);
    k.bind(q);
    chain.Reopen();
}
}  // namespace

bool TIvJournalData::Open(const TIvJournalDef &def, const TIvJournalCriteria &c, int finYrCode,
                          bool withLines) {
    // The second date shown in place of the document's own, and the order by it within a period.
    const bool second = c.secondDate && !def.secondDateColumn.isEmpty();
    auto dated = [&](QString sql) {
        if (second)
            sql.replace(def.dateColumn + QStringLiteral(" AS DOCDATE"),
                        def.secondDateColumn + QStringLiteral(" AS DOCDATE"));
        return sql;
    };
    const QStringList byDate{second ? def.secondDateColumn : def.dateColumn, def.numberColumn};
    TIvCriteria docs = journalCriteria(def, c, finYrCode, false);
    if (def.totalsSql.isEmpty()) {
        docs.orderBy(second && c.from.isValid()    ? byDate
                     : def.documentOrder.isEmpty() ? QStringList{def.numberColumn, def.dateColumn}
                                                   : def.documentOrder);
        lastDocumentsSql = docs.sql(dated(def.documentsSql), true);
    } else {
        lastDocumentsSql = def.totalsSql.arg(docs.sql(def.documentsSql, true));
    }
    openWith(Journal, lastDocumentsSql, docs);
    CloseDataSet(cdsJournalLines);
    CloseDataSet(cdsJournalPayments);
    CloseDataSet(cdsJournalCharges);
    lastLinesSql.clear();
    if (!withLines || def.linesSql.isEmpty())
        return !cdsJournal.IsEmpty();
    if (!def.paymentsSql.isEmpty()) {
        TIvCriteria pay = journalCriteria(def, c, finYrCode, false);
        pay.orderBy({QStringLiteral("p.INVKEY"), QStringLiteral("p.PAYKEY")});
        openWith(JournalPayments, pay.sql(def.paymentsSql, true), pay);
    }
    if (!def.chargesSql.isEmpty()) {
        TIvCriteria charges = journalCriteria(def, c, finYrCode, false);
        charges.orderBy(
            {QStringLiteral("c.") + def.keyColumn, QStringLiteral("c.SLKEY"), QStringLiteral("c.CHARGEKEY")});
        openWith(JournalCharges, charges.sql(def.chargesSql, true), charges);
    }
    TIvCriteria lines = journalCriteria(def, c, finYrCode, true);
    lines.orderBy(second && c.from.isValid() ? byDate + QStringList{QStringLiteral("d.SLKEY")}
                  : def.lineOrder.isEmpty()
                      ? QStringList{def.numberColumn, def.dateColumn, QStringLiteral("d.SLKEY")}
                      : def.lineOrder);
    lastLinesSql = lines.sql(dated(def.linesSql), true);
    openWith(JournalLines, lastLinesSql, lines);
    return !cdsJournal.IsEmpty();
}

QStringList TIvJournalData::OpenNumbers(const TIvJournalDef &def, const QVariant &tranCode, int finYrCode) {
    TIvCriteria k;
    if (!def.numbersOfEveryYear)
        k.equals(QStringLiteral("m.FIN_YR_CODE"), finYrCode);
    tranCodeCriterion(k, def, tranCode);
    k.orderBy({QStringLiteral("DOCNO")});
    openWith(JournalNumbers,
             k.sql(QString::fromLatin1(kJournalNumbers).arg(def.masterTable, def.numberColumn), true), k);
    QStringList numbers;
    DataSet &n = cdsJournalNumbers;
    for (n.First(); !n.Eof(); n.Next()) numbers << n.FieldByName(QStringLiteral("DOCNO")).AsString();
    return numbers;
}

void TIvJournalData::Close() {
    CloseDataSet(cdsJournal);
    CloseDataSet(cdsJournalLines);
    CloseDataSet(cdsJournalPayments);
    CloseDataSet(cdsJournalCharges);
    CloseDataSet(cdsJournalNumbers);
}

namespace {
// The format with %1, %2 and %3 put in, in one pass: a value holding "%1" stays as it is.
QString captionOf(const QString &format, const QString &first, const QString &last, const QString &chosen) {
    QString out;
    out.reserve(format.size() + first.size() + last.size() + chosen.size());
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar n = i + 1 < format.size() ? format.at(i + 1) : QChar();
        if (format.at(i) == QLatin1Char('%') && n >= QLatin1Char('1') && n <= QLatin1Char('3')) {
            out += n == QLatin1Char('1') ? first : n == QLatin1Char('2') ? last : chosen;
            ++i;
        } else {
            out += format.at(i);
        }
    }
    return out;
}
}  // namespace

QString IvJournalCaption(const TIvJournalDef &def, const TIvJournalCriteria &c, const QString &partyName,
                         const QString &salesmanName, const QString &dateFormat) {
    const TIvJournalCaptions &t = def.captions;
    const QString from = c.from.toString(dateFormat), to = c.to.toString(dateFormat);
    QString caption;
    if (c.prodKey.isValid() && !c.prodKey.isNull())
        caption = captionOf(t.product, from, to, QString());
    else if (!c.supplier.isEmpty())
        caption = captionOf(t.supplier, from, to, partyName);
    else if (!c.branch.isEmpty())
        caption = captionOf(t.branch, from, to, partyName);
    else if (!c.party.isEmpty() && !def.partyOnAllPages)
        caption = captionOf(t.party, from, to, t.partyCode ? c.party : partyName);
    else if (c.fromNo.isValid() && !c.fromNo.isNull())
        caption = captionOf(t.numbers, c.fromNo.toString(), c.toNo.toString(), QString());
    else if (!c.salesman.isEmpty())
        caption = captionOf(t.salesman, from, to, salesmanName);
    else
        caption = captionOf(t.period, from, to, QString());
    if (c.credit == TIvJournalCriteria::Credit::Credit)
        caption.prepend(t.credit);
    else if (c.credit == TIvJournalCriteria::Credit::Cash)
        caption.prepend(t.cash);
    return caption;
}
