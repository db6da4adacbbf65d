/*
 * Lists prices through one of two statements over VI_I_PRICELIST: a recursive one that walks
 * I_CATEGORY for the two category pages, and a plain one for the rest. Open picks the statement,
 * gathers the page's conditions and order in a TIvCriteria, and binds the values after the text is
 * set. The handler installed by the constructor then composes the item texts from each row's code,
 * description, price and stock.
 */
#include "reports/inventory/PriceListData.h"

#include "reports/inventory/IvListReportEvents.h"
#include "reports/inventory/IvRptCriteria.h"
#include "shell/core/DataHelpers.h"

#include <QLocale>

namespace {

const char *const kColumns =
    "p.PRODKEY, p.PRODCODE1, p.PRODCODE2, p.PRODCODE3, p.PRODCODE4, p.PRODCODE5, p.PRODDESC, p.CATKEY, "
    "%1 AS CATDESC, p.MANUFKEY, p.UNITDESC, p.PTYPEKEY, p.PTYPEDESC, p.ACCODE, p.ACNAME, p.PRICE, "
    "p.LPKGSTOCK, p.LPKGCOST";

const char *const kPlainSql = "SELECT %1 FROM VI_I_PRICELIST p WHERE p.PTYPEKEY = :PTYPEKEY";

// The subtree from the start category, through categories with a description (one without hides what
// lies below it), each joined with its products' rows; CATDESC is the category's own description.
const char *const kTreeSql =
    "WITH RECURSIVE tree (CATKEY, CATDESC) AS ("
    "SELECT c.CATKEY, c.CATDESC FROM I_CATEGORY c WHERE c.CATKEY = :STARTCAT "
    "AND TRIM(COALESCE(c.CATDESC, '')) <> '' "
    "UNION ALL "
    "SELECT c.CATKEY, c.CATDESC FROM I_CATEGORY c JOIN tree t ON c.PARENTID = t.CATKEY "
    "WHERE c.CATKEY <> c.PARENTID AND TRIM(COALESCE(c.CATDESC, '')) <> '') "
    "SELECT %1 FROM tree JOIN VI_I_PRICELIST p ON p.CATKEY = tree.CATKEY WHERE p.PTYPEKEY = :PTYPEKEY";

const QStringList kSortFields = {QStringLiteral("PRODCODE1"), QStringLiteral("PRODDESC"),
                                 QStringLiteral("PRODCODE2"), QStringLiteral("PRODCODE3"),
                                 QStringLiteral("PRODCODE4"), QStringLiteral("PRODCODE5")};

// Unlike a plain emptiness test this also takes "0" as no category, so a key of 0 starts the tree
// at category 1.
bool blank(const QVariant &v) {
    return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty() ||
           v.toString() == QLatin1String("0");
}

}  // namespace

TPriceListData::TPriceListData()
    : PriceList(QStringLiteral("PriceList"), QString(), UpdateMode::WhereAll, DataChain::On::Direct) {
    fdqPriceList.AddCalcField(QStringLiteral("itemdesc"), FieldType::String, 250);
    // One character longer than itemdesc, to hold the byte-order mark in front of the 250
    // characters of text.
    fdqPriceList.AddCalcField(QStringLiteral("qrtext"), FieldType::String, 251);
    fdqPriceList.OnCalcFields = [](DataSet &ds) {
        const auto value = [&ds](const char *n) { return ds.FieldByName(QLatin1String(n)).Value(); };
        // The C locale keeps the text the same on every machine: 1234.5 becomes 1234.500, with a
        // point and no group separator.
        const double price = ds.FieldByName(QStringLiteral("PRICE")).AsCurrency().toDouble();
        const QString text = IvPriceListItemDesc(value("PRODCODE1").toString(), value("PRODDESC").toString(),
                                                 QLocale::c().toString(price, 'f', 3),
                                                 ds.FieldByName(QStringLiteral("LPKGSTOCK")).AsFloat());
        ds.FieldByName(QStringLiteral("itemdesc")).SetAsString(text.left(250));
        ds.FieldByName(QStringLiteral("qrtext")).SetAsString(QChar(0xFEFF) + text.left(250));
    };
    fdqPriceList.SetReadOnly(true);
}

DataSet &TPriceListData::Open(const TPriceListCriteria &c) {
    CloseDataSet(fdqPriceList);
    // A column name cannot be a bound parameter and goes into the statement text, so only names
    // from the fixed list get through, in any letter case.
    const QString sort =
        kSortFields.contains(c.sortField.toUpper()) ? c.sortField.toUpper() : QStringLiteral("PRODCODE1");
    const TIvProductSelection &s = c.selection;
    const bool tree = s.page == TIvSelection::Category || s.page == TIvSelection::CategoryManufacturer;
    TIvCriteria criteria;
    // This drops negative and null stock as well as zero.
    if (c.skipZero)
        criteria.where(QStringLiteral("p.lpkgstock > 0"));
    // The category itself needs no condition here, since the recursive statement joins only
    // products of the subtree. With only one end of the code range given, no range applies and
    // every product of the price type is listed.
    switch (s.page) {
        case TIvSelection::Code:
            if (!s.fromCode.trimmed().isEmpty() && !s.toCode.trimmed().isEmpty())
                criteria.range(QStringLiteral("p.prodcode1"), s.fromCode.trimmed(), s.toCode.trimmed());
            break;
        case TIvSelection::Manufacturer:
        case TIvSelection::CategoryManufacturer:
            criteria.equals(QStringLiteral("p.manufkey"), s.manufKey);
            break;
        case TIvSelection::Vendor:
            criteria.equals(QStringLiteral("p.accode"), s.vendor.trimmed());
            break;
        case TIvSelection::Category:
        case TIvSelection::Location:
            break;
    }
    // Categories come in order of their description, not of their depth, so a subcategory can
    // stand before its parent.
    if (tree)
        criteria.orderBy({QStringLiteral("tree.catdesc"), QStringLiteral("p.") + sort});
    else
        criteria.orderBy({QStringLiteral("p.") + sort});
    const QString columns = QString::fromLatin1(kColumns).arg(tree ? QStringLiteral("tree.CATDESC")
                                                                   : QStringLiteral("p.CATDESC"));
    // The shared column list has its own %1 filled first, then goes whole into the %1 of the
    // chosen statement.
    const QString base = QString::fromLatin1(tree ? kTreeSql : kPlainSql).arg(columns);
    const QString sql = criteria.sql(base, true);
    SqlQuery &q = PriceList.sds;
    q.GetParams().Clear();
    q.SetSQL(sql);
    criteria.bind(q);
    q.SetParam(QStringLiteral("PTYPEKEY"), c.priceType);
    // Only the recursive statement has this parameter.
    if (tree)
        q.SetParam(QStringLiteral("STARTCAT"), blank(s.catKey) ? QVariant(1) : s.catKey);
    // Set before the rows are opened, so the text is at hand even when the database rejects the
    // statement.
    lastSql = sql;
    PriceList.Reopen();
    return fdqPriceList;
}

void TPriceListData::Close() {
    CloseDataSet(fdqPriceList);
}
