#include "reports/inventory/IvJournalData.h"

#include "reports/inventory/IvRptCriteria.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/GlobalVars.h"

#include <QDateTime>
#include <QHash>

namespace {

// The shape of one family of documents, from which both statements of its journal are written.
struct Family {
    const char *master, *lines, *key, *number, *date;
    const char *charges;   // the header's charges column, or nullptr
    const char *discount;  // the header's discount column, or nullptr
    const char *tax;       // the header's tax column, or nullptr
    const char *amount;    // the header's amount column
    const char *price;     // the line's price (or cost) column
    const char *lineDisc;  // the line's discount column, or nullptr
    bool party = true;     // AC_CODE, CURRENCY_CODE and CONV_RATE on the header
};

QString orZero(const char *column) {
    return column ? QStringLiteral("COALESCE(m.%1, 0)").arg(QLatin1String(column)) : QStringLiteral("0");
}

QString documentsSql(const Family &f) {
    const QString net = QStringLiteral("(%1 - %2)").arg(orZero(f.amount), orZero(f.discount));
    const QString total = QStringLiteral("(%1 + %2)").arg(net, orZero(f.charges));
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
            "CAST(COALESCE(fl.LOCDESC, '') || ' -> ' || COALESCE(tl.LOCDESC, '') AS VARCHAR(210)) "
            "AS AC_NAME, CAST(NULL AS VARCHAR(4)) AS CURRENCY_CODE, ");
    s += QStringLiteral(
             "%1 AS AMOUNT, %2 AS DISC_AMOUNT, %3 AS NETAMT, %4 AS CHARGEAMOUNT, %5 AS NETTOT, "
             "%6 AS TAX_AMOUNT, %5 * %7 + %6 AS BASETOT, m.TRAN_STATUS FROM %8 m ")
             .arg(orZero(f.amount), orZero(f.discount), net, orZero(f.charges), total, orZero(f.tax),
                  f.party ? QStringLiteral("COALESCE(m.CONV_RATE, 1)") : QStringLiteral("1"),
                  QLatin1String(f.master));
    if (f.party)
        s += QStringLiteral(
                 "LEFT JOIN ACMASTER a ON a.AC_CODE = m.AC_CODE "
                 "LEFT JOIN I_ADDLNARR n ON n.TRAN_CODE = m.TRAN_CODE AND n.TRAN_KEY = m.%1 ")
                 .arg(QLatin1String(f.key));
    else
        s += QStringLiteral(
            "LEFT JOIN I_LOCATION fl ON fl.LOCKEY = m.FLOCKEY "
            "LEFT JOIN I_LOCATION tl ON tl.LOCKEY = m.TLOCKEY ");
    s += QStringLiteral("WHERE m.FIN_YR_CODE = :FINYR AND m.%1 <> 0").arg(QLatin1String(f.number));
    return s;
}

QString linesSql(const Family &f) {
    const QString qty = QStringLiteral("COALESCE(d.QUANTITY, 0)");
    const QString price = QStringLiteral("COALESCE(d.%1, 0)").arg(QLatin1String(f.price));
    const QString disc =
        f.lineDisc ? QStringLiteral("COALESCE(d.%1, 0)").arg(QLatin1String(f.lineDisc)) : QStringLiteral("0");
    QString s = QStringLiteral(
                    "SELECT d.%1 AS DOCKEY, m.%2 AS DOCNO, m.%3 AS DOCDATE, %4 AS AC_NAME, d.SLKEY, "
                    "p.PRODCODE1, COALESCE(d.PRODDESC, p.PRODDESC) AS PRODDESC, l.LOCDESC, u.UNITDESC, "
                    "%5 AS QUANTITY, %6 AS PRICE, %5 * %6 AS DAMOUNT, %7 AS DDISC, %5 * %6 - %7 AS DTOTAL "
                    "FROM %8 d JOIN %9 m ON m.%1 = d.%1 LEFT JOIN I_PRODUCT p ON p.PRODKEY = d.PRODKEY "
                    "LEFT JOIN I_UNIT u ON u.UNITKEY = d.UNITKEY ")
                    .arg(QLatin1String(f.key), QLatin1String(f.number), QLatin1String(f.date),
                         f.party ? QStringLiteral("a.AC_NAME") : QStringLiteral("CAST(NULL AS VARCHAR(100))"),
                         qty, price, disc, QLatin1String(f.lines), QLatin1String(f.master));
    if (f.party)
        s += QStringLiteral(
            "LEFT JOIN ACMASTER a ON a.AC_CODE = m.AC_CODE LEFT JOIN I_LOCATION l ON l.LOCKEY = d.LOCKEY ");
    else
        s += QStringLiteral("LEFT JOIN I_LOCATION l ON l.LOCKEY = m.FLOCKEY ");
    s += QStringLiteral("WHERE m.FIN_YR_CODE = :FINYR AND m.%1 <> 0").arg(QLatin1String(f.number));
    return s;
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
    d.numberColumn = QStringLiteral("m.") + QLatin1String(f.number);
    d.dateColumn = QStringLiteral("m.") + QLatin1String(f.date);
    d.partyColumn = f.party ? QStringLiteral("m.AC_CODE") : QString();
    d.salesmanColumn = salesman ? QStringLiteral("m.") + QLatin1String(salesman) : QString();
    d.creditColumn = credit ? QStringLiteral("m.") + QLatin1String(credit) : QString();
    d.tranCodeColumn = QStringLiteral("m.TRAN_CODE");
    if (f.party) {
        d.locationCondition =
            QStringLiteral("EXISTS (SELECT 1 FROM %1 x WHERE x.%2 = m.%2 AND x.LOCKEY = %3)")
                .arg(QLatin1String(f.lines), QLatin1String(f.key), QStringLiteral("%1"));
        d.lineLocationColumn = QStringLiteral("d.LOCKEY");
    } else {
        d.locationCondition = QStringLiteral("(m.FLOCKEY = %1 OR m.TLOCKEY = %1)");
        d.lineLocationColumn = QString();
    }
    d.types = std::move(types);
    d.costs = costs;
    return d;
}

QHash<int, TIvJournalDef> buildJournals() {
    QHash<int, TIvJournalDef> j;
    auto add = [&j](TIvJournalDef d) { j.insert(int(d.kind), std::move(d)); };
    const Family inv{"I_INVMAS",    "I_INVDET",   "INVKEY", "INVNO", "INVDATE",    "CHARGEAMOUNT",
                     "DISC_AMOUNT", "TAX_AMOUNT", "AMOUNT", "PRICE", "DISC_AMOUNT"};
    add(make(TIvJournalKind::Sales, "Sales Journal", "Inv.No", "Customer", 'R', inv, "SALESMAN_CODE",
             "CREDIT",
             {{QStringLiteral("Invoice"), 1},
              {QStringLiteral("Cash Memo"), 21},
              {QStringLiteral("Point of Sale"), 7},
              {QStringLiteral("All"), QVariant()}}));
    const Family quo{"I_QUOTEMAS",  "I_QUOTEDET", "QUOTEKEY", "QUOTENO", "QUOTEDATE",  "CHARGEAMOUNT",
                     "DISC_AMOUNT", "TAX_AMOUNT", "AMOUNT",   "PRICE",   "DISC_AMOUNT"};
    add(make(TIvJournalKind::Quotation, "Quotation Journal", "Quote No", "Customer", 'R', quo,
             "SALESMAN_CODE", nullptr, {{QStringLiteral("Quotation"), 30}}));
    add(make(TIvJournalKind::SalesOrder, "Sales Order Journal", "SO No", "Customer", 'R', quo,
             "SALESMAN_CODE", nullptr, {{QStringLiteral("Sales Order"), 31}}));
    const Family dlv{"I_DOMAS",     "I_DODET",    "DOKEY",  "DONO",  "DODATE",     "CHARGEAMOUNT",
                     "DISC_AMOUNT", "TAX_AMOUNT", "AMOUNT", "PRICE", "DISC_AMOUNT"};
    add(make(TIvJournalKind::DeliveryOrder, "Delivery Order Journal", "DO No", "Customer", 'R', dlv,
             "SALESMAN_CODE", nullptr, {}));
    const Family sr{"I_SRMAS",     "I_SRDET",    "SRKEY",  "SRNO",  "SRDATE",     "CHARGEAMOUNT",
                    "DISC_AMOUNT", "TAX_AMOUNT", "AMOUNT", "PRICE", "DISC_AMOUNT"};
    add(make(TIvJournalKind::SalesReturn, "Sales Return Journal", "SR No", "Customer", 'R', sr,
             "SALESMAN_CODE", nullptr, {}));
    const Family po{"I_POMAS",     "I_PODET",    "POKEY",  "PONO",  "PODATE",     "CHARGEAMOUNT",
                    "DISC_AMOUNT", "TAX_AMOUNT", "AMOUNT", "PRICE", "DISC_AMOUNT"};
    add(make(TIvJournalKind::PurchaseOrder, "Purchase Order Journal", "PO No", "Supplier", 'P', po, nullptr,
             nullptr, {}));
    const Family pch{"I_PCHMAS",    "I_PCHDET",   "PCHKEY", "PCHNO", "PCHDATE",    nullptr,
                     "DISC_AMOUNT", "TAX_AMOUNT", "AMOUNT", "PRICE", "DISC_AMOUNT"};
    add(make(TIvJournalKind::Purchase, "Purchase Journal", "Pch.No", "Supplier", 'P', pch, nullptr, "CREDIT",
             {}));
    const Family pr{"I_PRMAS",     "I_PRDET",    "PRKEY",  "PRNO",  "PRDATE",     nullptr,
                    "DISC_AMOUNT", "TAX_AMOUNT", "AMOUNT", "PRICE", "DISC_AMOUNT"};
    add(make(TIvJournalKind::PurchaseReturn, "Purchase Return Journal", "PR No", "Supplier", 'P', pr, nullptr,
             "CREDIT", {}));
    const Family grv{"I_GRVMAS",    "I_GRVDET",   "GRVKEY", "GRVNO", "GRVDATE",    nullptr,
                     "DISC_AMOUNT", "TAX_AMOUNT", "AMOUNT", "PRICE", "DISC_AMOUNT"};
    add(make(TIvJournalKind::Grv, "GRV Journal", "GRV No", "Supplier", 'P', grv, nullptr, nullptr, {}));
    const Family grr{"I_GRVRETMAS", "I_GRVRETDET", "GRVRETKEY", "GRVRETNO", "GRVRETDATE", nullptr,
                     nullptr,       nullptr,       "AMOUNT",    "PRICE",    "DISC_AMOUNT"};
    TIvJournalDef g = make(TIvJournalKind::GrvReturn, "GRV Return Journal", "GRR No", "Supplier", 'P', grr,
                           nullptr, nullptr, {});
    g.heading = QStringLiteral("GOODS RETURN JOURNAL");
    add(std::move(g));
    const Family dor{"I_DORETMAS", "I_DORETDET", "DORETKEY", "DORETNO", "DORETDATE", nullptr,
                     nullptr,      "TAX_AMOUNT", "AMOUNT",   "PRICE",   nullptr};
    TIvJournalDef r = make(TIvJournalKind::DoReturn, "DO Return Journal", "DO Ret.No", "Customer", 'R', dor,
                           "SALESMAN_CODE", nullptr, {});
    // A delivery return's header keeps no amount: its lines' quantity at price.
    r.documentsSql.replace(QStringLiteral("COALESCE(m.AMOUNT, 0)"),
                           QStringLiteral("COALESCE((SELECT SUM(x.QUANTITY * x.PRICE) FROM I_DORETDET x "
                                          "WHERE x.DORETKEY = m.DORETKEY), 0)"));
    r.heading = QStringLiteral("DELIVERY RETURN JOURNAL");
    add(std::move(r));
    const Family tr{"I_TRMAS", "I_TRDET", "TRKEY",  "TRNO", "TRDATE", nullptr,
                    nullptr,   nullptr,   "AMOUNT", "COST", nullptr,  false};
    add(make(TIvJournalKind::StockTransfer, "Stock Transfer Journal", "Transfer No", "", ' ', tr, nullptr,
             nullptr, {}, true));
    const Family adj{"I_ADJMAS", "I_ADJDET", "ADJKEY",     "ADJNO", "ADJDATE", nullptr,
                     nullptr,    nullptr,    "TOTALVALUE", "COST",  nullptr};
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
    a.linesSql.replace(QStringLiteral("COALESCE(d.PRODDESC, p.PRODDESC)"), QStringLiteral("p.PRODDESC"));
    a.partyCaption.clear();
    add(std::move(a));
    return j;
}

}  // namespace

const TIvJournalDef &IvJournal(TIvJournalKind kind) {
    static const QHash<int, TIvJournalDef> journals = buildJournals();
    return *journals.find(int(kind));
}

TIvJournalData::TIvJournalData()
    : Journal(QStringLiteral("Journal"), QString()), JournalLines(QStringLiteral("JournalLines"), QString()) {
    for (DataSet *d : {&cdsJournal, &cdsJournalLines}) d->SetReadOnly(true);
}

namespace {
TIvCriteria documentCriteria(const TIvJournalDef &def, const TIvJournalCriteria &c) {
    TIvCriteria k;
    if (!def.tranCodeColumn.isEmpty()) {
        // One kind of document when the journal has one type; all of the table's under "All".
        if (c.tranCode.isValid() && !c.tranCode.isNull())
            k.equals(def.tranCodeColumn, c.tranCode);
        else if (def.types.size() == 1)
            k.equals(def.tranCodeColumn, def.types.first().tranCode);
    }
    if (!def.creditColumn.isEmpty() && c.credit != TIvJournalCriteria::Credit::Both)
        k.equals(def.creditColumn,
                 c.credit == TIvJournalCriteria::Credit::Credit ? QStringLiteral("Y") : QStringLiteral("N"));
    k.where(c.cancelled ? QStringLiteral("m.TRAN_STATUS = 'C'")
                        : QStringLiteral("COALESCE(m.TRAN_STATUS, 'A') <> 'C'"));
    if (!def.locationCondition.isEmpty())
        k.whereValue(def.locationCondition, c.locKey);
    k.dateRange(def.dateColumn, c.from, c.to);
    k.range(def.numberColumn, c.fromNo, c.toNo);
    if (!def.partyColumn.isEmpty())
        k.equals(def.partyColumn, c.party);
    if (!def.salesmanColumn.isEmpty())
        k.equals(def.salesmanColumn, c.salesman);
    return k;
}

void openWith(DataChain &chain, const QString &sql, const TIvCriteria &k, int finYrCode) {
    CloseDataSet(chain.cds);
    SqlQuery &q = chain.sds;
    q.GetParams().Clear();
    q.SetSQL(sql);
    k.bind(q);
    q.SetParam(QStringLiteral("FINYR"), finYrCode);
    chain.Reopen();
}
}  // namespace

bool TIvJournalData::Open(const TIvJournalDef &def, const TIvJournalCriteria &c, int finYrCode) {
    TIvCriteria docs = documentCriteria(def, c);
    docs.orderBy({def.numberColumn, def.dateColumn});
    lastDocumentsSql = docs.sql(def.documentsSql, true);
    openWith(Journal, lastDocumentsSql, docs, finYrCode);
    TIvCriteria lines = documentCriteria(def, c);
    if (!def.lineLocationColumn.isEmpty())
        lines.equals(def.lineLocationColumn, c.locKey);
    lines.orderBy({def.numberColumn, def.dateColumn, QStringLiteral("d.SLKEY")});
    lastLinesSql = lines.sql(def.linesSql, true);
    openWith(JournalLines, lastLinesSql, lines, finYrCode);
    return !cdsJournal.IsEmpty();
}

void TIvJournalData::Close() {
    CloseDataSet(cdsJournal);
    CloseDataSet(cdsJournalLines);
}

QString IvJournalCaption(const TIvJournalDef &def, const TIvJournalCriteria &c, const QString &partyName,
                         const QString &salesmanName, const QString &dateFormat) {
    const QString period = QStringLiteral("FROM: ") + c.from.toString(dateFormat) + QStringLiteral(" TO: ") +
                           c.to.toString(dateFormat);
    QString caption;
    if (c.fromNo.isValid() && !c.fromNo.isNull())
        caption =
            QStringLiteral("FROM: ") + c.fromNo.toString() + QStringLiteral(" TO: ") + c.toNo.toString();
    else if (!c.party.isEmpty())
        caption = def.partyCaption.toUpper() + QStringLiteral(": ") + partyName + QLatin1Char(' ') + period;
    else if (!c.salesman.isEmpty())
        caption = QStringLiteral("SALESPERSON: ") + salesmanName + QLatin1Char(' ') + period;
    else
        caption = period;
    if (!def.creditColumn.isEmpty() && (def.kind != TIvJournalKind::Sales || c.tranCode == QVariant(1))) {
        const QString side =
            def.kind == TIvJournalKind::Sales ? QStringLiteral(" SALES - ") : QStringLiteral(" - ");
        if (c.credit == TIvJournalCriteria::Credit::Credit)
            caption.prepend(QStringLiteral("CREDIT") + side);
        else if (c.credit == TIvJournalCriteria::Credit::Cash)
            caption.prepend(QStringLiteral("CASH") + side);
    }
    return caption;
}
