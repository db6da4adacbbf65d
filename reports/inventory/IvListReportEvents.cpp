/*
 * Turns values the layouts hand over into printed text or an amount, without a database or stored
 * report state. Cross-tab captions go through fixed lookup tables, one per caption set, built once
 * and then only read; text with no entry comes back as it was. The remaining functions join,
 * multiply or format their arguments directly, so they can be called in any order.
 */
#include "reports/inventory/IvListReportEvents.h"

#include <QHash>
#include <QLocale>

#include <cmath>

namespace {

using Table = QHash<QString, QString>;

// Keys are the month numbers without a leading zero: i = 0 inserts "1" as "Jan" and i = 11 inserts
// "12" as "Dec". "01" would find no entry and be printed unchanged.
const Table &months() {
    static const Table t = [] {
        Table m;
        const char *const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        for (int i = 0; i < 12; ++i) m.insert(QString::number(i + 1), QString::fromLatin1(names[i]));
        return m;
    }();
    return t;
}

// Starts from a copy of the month table, so the shared one stays as it is. The pairs go in last
// and insert replaces an existing key, so a grid can override a month, "Data" or "Grand Total"
// with its own wording.
Table withMonths(std::initializer_list<std::pair<const char *, const char *>> pairs) {
    Table t = months();
    t.insert(QStringLiteral("Data"), QStringLiteral("  "));
    t.insert(QStringLiteral("Grand Total"), QStringLiteral("Total"));
    for (const auto &[from, to] : pairs) t.insert(QString::fromLatin1(from), QString::fromLatin1(to));
    return t;
}

Table plain(std::initializer_list<std::pair<const char *, const char *>> pairs) {
    Table t;
    for (const auto &[from, to] : pairs) t.insert(QString::fromLatin1(from), QString::fromLatin1(to));
    return t;
}

// The tables are static because callers get a reference that must outlive the call. "Sum of
// Amount" has to become "Sales Amt" in a cell but "Grand Total - Sales Amt" in a total, which is
// why one grid needs several tables. Keys differ in case between grids ("Sum of Amount", "Sum of
// AMOUNT") and must match the incoming text exactly.
const Table &tableOf(TIvCrossTab grid) {
    static const Table prodCaption =
        withMonths({{"Sum of Quantity", "Qty"}, {"Sum of Amount", "Sales Amt"}, {"CurStock", "Cur.Stock"}});
    static const Table prodDimension = plain({{"Month1", "Month"}, {"ProdDesc", "Description"}});
    static const Table prodTotal = plain({{"Sum of Amount", "Grand Total - Sales Amt"}});
    static const Table saleAmt = withMonths({{"Sum of AMOUNT", "  "},
                                             {"Sum of QUANTITY", " "},
                                             {"AC_NAME", "Customer"},
                                             {"INVMONTH", "Sales Amt"}});
    static const Table saleQty =
        withMonths({{"Sum of QUANTITY", " "}, {"AC_NAME", "Customer"}, {"INVMONTH", "Sales Qty"}});
    static const Table pchCaption = withMonths({{"Sum of Quantity", "Qty"}, {"Sum of Amount", "Pch Amt"}});
    static const Table pchDimension =
        plain({{"Month1", "Month"}, {"ProdDesc", "Description"}, {"ProdCode", "Code,Description"}});
    switch (grid) {
        case TIvCrossTab::ProdCaption:
            return prodCaption;
        case TIvCrossTab::ProdDimension:
            return prodDimension;
        case TIvCrossTab::ProdTotalCaption:
            return prodTotal;
        case TIvCrossTab::SaleAmtCaption:
            return saleAmt;
        case TIvCrossTab::SaleQtyCaption:
            return saleQty;
        case TIvCrossTab::PchCaption:
            return pchCaption;
        case TIvCrossTab::PchDimension:
            return pchDimension;
    }
    // Reached only by a value outside the enumerators; a new enumerator needs its own case above.
    return prodTotal;
}

}  // namespace

QString IvCrossTabCaption(TIvCrossTab grid, const QString &text) {
    return tableOf(grid).value(text, text);
}

QString IvPriceListItemDesc(const QString &prodCode, const QString &prodDesc, const QVariant &price,
                            const QVariant &stock) {
    const QString br = QStringLiteral("\n\r");
    return prodCode + br + prodDesc + br + QStringLiteral("Price: ") + price.toString() + br +
           QStringLiteral("Stock: ") + stock.toString();
}

Currency IvMovementTotalCost(double currCost, double currQty) {
    return Currency::fromDouble(currCost * currQty);
}

// A finite profit of 12.5 on an income of 40 gives "31.250". The C locale keeps the decimal point
// whatever the user's regional settings; a profit that is infinite or not a number also leaves the
// previous label standing.
QString IvProfitPercentText(double profit, double income, const QString &previous) {
    if (income == 0 || !std::isfinite(profit))
        return previous;
    return QLocale::c().toString(profit * 100 / income, 'f', 3);
}
