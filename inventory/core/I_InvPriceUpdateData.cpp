/*
 * Loads products, their prices and the price types read-only, spreads them into a working table
 * with one row per product and two columns per price type, and writes that table back as price
 * rows. Open comes first, ShowProductsOf may then narrow the list, and BuildEditTable takes its
 * rows from the list as it stands at that moment. ApplyRule, TakeRows and edits made through
 * dsEdit change the table until Save writes and closes it. Three parallel lists (type key, key
 * column name, price column name) share one index, the type's position in description order, and
 * tie these methods together.
 */
#include "I_InvPriceUpdateData.h"

#include "I_InvDataModule.h"
#include "IvRules.h"

#include "platform/db/Database.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/TextUtils.h"
#include "shell/core/TransLog.h"

#include <QSet>

using namespace ivrules;

namespace {

// A figure as the screen shows it: a number written plainly ("2500", "2.5").
QString plain(double value) {
    // Six decimals are always written, so the text has a dot and the pattern cannot reach past it:
    // "2500.000000" becomes "2500" with its own zeros kept, and "2.500000" becomes "2.5".
    return QString::number(value, 'f', 6).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

}  // namespace

// The left joins keep a product that has no price: it comes back once, with PTYPEKEY and PRICE
// null. A product with three prices comes back three times, which is why BuildEditTable has to
// fold the rows.
TI_PriceUpdateData::TI_PriceUpdateData()
    : Categories(QStringLiteral("PuCategories"),
                 QStringLiteral("select CATKEY, CATDESC, PARENTID from I_CATEGORY")),
      PriceList(QStringLiteral("PuPriceList"),
                QStringLiteral(
                    "select P.PRODKEY, P.PRODCODE1, P.PRODCODE2, P.PRODDESC, P.CATKEY, P.LUNITKEY, "
                    "U.UNITDESC, P.LPKGSTOCK, round(P.LPKGCOST, 3) as LPKGCOST, round(P.LASTPURPRICE, 3) "
                    "as LASTPURPRICE, P.LASTSALPRICE, P.ISACTIVE, R.PTYPEKEY, T.PTYPEDESC, R.PRICE "
                    "from I_PRODUCT P left join I_UNIT U on U.UNITKEY = P.LUNITKEY "
                    "left join I_PRODPRICE R on R.PRODKEY = P.PRODKEY "
                    "left join I_PRICETYPE T on T.PTYPEKEY = R.PTYPEKEY "
                    "order by P.CATKEY, P.PRODCODE1")),
      PriceTypes(QStringLiteral("PuPriceTypes"),
                 QStringLiteral("select * from I_PRICETYPE order by PTYPEDESC")) {
    for (DataSet *ds : {&Categories.cds, &PriceList.cds, &PriceTypes.cds}) ds->SetReadOnly(true);
    dsEdit.SetDataSet(&Edit);
    Edit.SetLogChanges(false);
}

void TI_PriceUpdateData::Open() {
    for (DataSet *ds : {&Categories.cds, &PriceList.cds, &PriceTypes.cds}) ReopenDataSet(*ds);
}

void TI_PriceUpdateData::Close() {
    CloseEditTable();
    for (DataSet *ds : {&Categories.cds, &PriceList.cds, &PriceTypes.cds}) ds->Close();
}

void TI_PriceUpdateData::ShowProductsOf(const QVariant &catKey) {
    showCategory(PriceList.cds, catKey);
}

// The order is a contract with ApplyRule, which reads 0 to 2 as the fixed figures and 3 onwards as
// price types: source 3 is the first type by description.
QStringList TI_PriceUpdateData::Sources() const {
    QStringList s{QStringLiteral("Cost Price"), QStringLiteral("Last Purchase Price"),
                  QStringLiteral("Last Sales Price")};
    DataSet &t = const_cast<DataSet &>(PriceTypes.cds);
    for (int r = 1; r <= t.RecordCount(); ++r) s << t.ValueAt(r, F(t, "PTYPEDESC")).toString();
    return s;
}

void TI_PriceUpdateData::BuildEditTable() {
    CloseEditTable();
    Edit.ClearFields();
    Edit.FieldDefs().clear();
    // These eleven fixed columns take positions 0 to 10. FirstPriceColumn and the start column in
    // TakeRows count on that number, so a column added here moves both.
    Edit.FieldDefs() << MakeFieldDef(QStringLiteral("CatKey"), FieldType::Integer)
                     << MakeFieldDef(QStringLiteral("ProdKey"), FieldType::Integer)
                     << MakeFieldDef(QStringLiteral("Code"), FieldType::String, 25)
                     << MakeFieldDef(QStringLiteral("Barcode"), FieldType::String, 25)
                     << MakeFieldDef(QStringLiteral("Product Name"), FieldType::String, 200)
                     << MakeFieldDef(QStringLiteral("Lunitkey"), FieldType::Integer)
                     << MakeFieldDef(QStringLiteral("Unit"), FieldType::String, 15)
                     << MakeFieldDef(QStringLiteral("Stock"), FieldType::Float)
                     << MakeFieldDef(QStringLiteral("Cost"), FieldType::Float)
                     << MakeFieldDef(QStringLiteral("Last Purchase"), FieldType::Float)
                     << MakeFieldDef(QStringLiteral("Last Sale"), FieldType::Float);
    priceColumns_.clear();
    keyColumns_.clear();
    typeKeys_.clear();
    DataSet &t = PriceTypes.cds;
    const int posDefault = I_DataModule->Shared().SettingInt("POS_DEFPRICE");
    defPriceIdx_ = FirstPriceColumn;
    for (int r = 1; r <= t.RecordCount(); ++r) {
        const qint32 key = t.ValueAt(r, F(t, "PTYPEKEY")).toInt();
        // The key column's name carries the type key padded to two digits: key 7 gives PTYPEKEY07.
        const QString keyName =
            QStringLiteral("PTYPEKEY") + QString::number(key).rightJustified(2, QLatin1Char('0'));
        QString name = ProperCase(t.ValueAt(r, F(t, "PTYPEDESC")).toString().trimmed());
        // Price columns are found by name, so a blank or repeated description gets its key added:
        // a second Retail with key 5 becomes "Retail (5)". Case is ignored in the comparison.
        for (QString base = name; name.isEmpty() || priceColumns_.contains(name, Qt::CaseInsensitive);)
            name = base + QStringLiteral(" (") + QString::number(key) + QLatin1Char(')');
        // Worked out before the key is appended, while the list's size is still this type's
        // position: the third type gives 12 + 2 * 2 = 16 for its price column, with its key column
        // at 15.
        if (key == posDefault)
            defPriceIdx_ = FirstPriceColumn + 2 * int(typeKeys_.size());
        typeKeys_ << key;
        keyColumns_ << keyName;
        priceColumns_ << name;
        Edit.FieldDefs() << MakeFieldDef(keyName, FieldType::Integer) << MakeFieldDef(name, FieldType::Float);
    }
    Edit.CreateDataSet();
    Edit.AddIndex(QStringLiteral("idxCode"), QStringLiteral("Code"));
    DataSet &p = PriceList.cds;
    QHash<qint32, int> rowOf;  // product -> edit row
    QList<std::tuple<qint32, qint32, QVariant>> prices;
    for (int r = 1; r <= p.RecordCount(); ++r) {
        const qint32 prod = p.ValueAt(r, F(p, "PRODKEY")).toInt();
        const QVariant type = p.ValueAt(r, F(p, "PTYPEKEY"));
        // Null comes from the left join for a product without prices; such a product still gets
        // its edit row below.
        if (!type.isNull())
            prices << std::make_tuple(prod, type.toInt(), p.ValueAt(r, F(p, "PRICE")));
        if (rowOf.contains(prod))
            continue;
        Edit.Append();
        const auto put = [&](const char *to, const char *from) {
            Edit.FieldByName(QLatin1String(to)).SetValue(p.ValueAt(r, F(p, from)));
        };
        put("CatKey", "CATKEY");
        put("ProdKey", "PRODKEY");
        put("Code", "PRODCODE1");
        put("Barcode", "PRODCODE2");
        put("Product Name", "PRODDESC");
        put("Lunitkey", "LUNITKEY");
        put("Unit", "UNITDESC");
        put("Stock", "LPKGSTOCK");
        put("Cost", "LPKGCOST");
        put("Last Purchase", "LASTPURPRICE");
        put("Last Sale", "LASTSALPRICE");
        Edit.Post();
        // Record numbers start at 1 and the row just posted is the last one, so the count is its
        // number. SetRecNo relies on it below, which holds as long as nothing reorders the table
        // in between.
        rowOf.insert(prod, Edit.RecordCount());
    }
    for (const auto &[prod, type, price] : prices) {
        const int i = int(typeKeys_.indexOf(type));
        // A price whose type is not among PriceTypes has no column and is passed over.
        if (i < 0)
            continue;
        Edit.SetRecNo(rowOf.value(prod));
        Edit.Edit();
        Edit.FieldByName(keyColumns_.at(i)).SetAsInteger(type);
        Edit.FieldByName(priceColumns_.at(i))
            .SetAsCurrency(Currency::fromDouble(RoundN(ivsql::number(price), 4)));
        Edit.Post();
    }
    Edit.First();
}

// Changes the edit table only; the database sees nothing before Save. The target may also be the
// source, because a row's source value is read before its target is written.
void TI_PriceUpdateData::ApplyRule(int targetType, double percent, Rule rule, int source, int decimals) {
    if (!Edit.Active() || targetType < 0 || targetType >= priceColumns_.size())
        return;
    // At a margin of 100 the divisor 1 - percent / 100 would be zero, and above that negative.
    if (percent < 0 || (rule == Rule::MarginOf && percent >= 100))
        return;
    QString from;
    if (source == 0)
        from = QStringLiteral("Cost");
    else if (source == 1)
        from = QStringLiteral("Last Purchase");
    else if (source == 2)
        from = QStringLiteral("Last Sale");
    else if (source - 3 < priceColumns_.size())
        from = priceColumns_.at(source - 3);
    else
        return;
    const QString target = priceColumns_.at(targetType);
    for (Edit.First(); !Edit.Eof(); Edit.Next()) {
        const double s = Edit.FieldByName(from).AsFloat();
        if (s <= 0)
            continue;
        double value = s;
        // At 0 percent the three rules agree: the source is copied and rounded.
        if (percent > 0) {
            // From 80 at 25 percent MoreThan gives 100, LessThan 60 and MarginOf 80 / 0.75 =
            // 106.67 at two decimals; the 26.67 gained is a quarter of the price, not of the
            // source.
            switch (rule) {
                case Rule::MoreThan:
                    value = s + s * percent / 100;
                    break;
                case Rule::LessThan:
                    value = s - s * percent / 100;
                    break;
                case Rule::MarginOf:
                    value = s / (1 - percent / 100);
                    break;
            }
        }
        Edit.Edit();
        // A product that had no price of this type has a null key here, so the key is set along
        // with the price.
        Edit.FieldByName(keyColumns_.at(targetType)).SetAsInteger(typeKeys_.at(targetType));
        Edit.FieldByName(target).SetAsCurrency(Currency::fromDouble(RoundN(value, decimals)));
        Edit.Post();
    }
    Edit.First();
}

int TI_PriceUpdateData::Save() {
    if (!Edit.Active() || Edit.IsEmpty())
        return 0;
    // A row still being edited is posted first, so that the loop reads the values typed last.
    if (Edit.IsEditing())
        Edit.Post();
    DbTransaction tr(AcctDataConnection());
    int written = 0;
    for (int r = 1; r <= Edit.RecordCount(); ++r) {
        const QVariant prod = Edit.ValueAt(r, Edit.FieldByName(QStringLiteral("ProdKey")));
        // MATCHING updates the row of this product and type or inserts it, so a product ends with
        // a row for each type, even one it had no price for. Forty products with three types make
        // 120 of these statements and a result of 40.
        for (int i = 0; i < typeKeys_.size(); ++i)
            ivsql::exec(
                tr,
                QStringLiteral("UPDATE OR INSERT INTO I_PRODPRICE (PRODKEY, PTYPEKEY, PRICE) VALUES (:P, :T, "
                               ":PRICE) MATCHING (PRODKEY, PTYPEKEY)"),
                {{QStringLiteral("P"), prod},
                 {QStringLiteral("T"), typeKeys_.at(i)},
                 {QStringLiteral("PRICE"),
                  RoundN(ivsql::number(Edit.ValueAt(r, Edit.FieldByName(priceColumns_.at(i)))), 4)}});
        ivsql::exec(tr, QStringLiteral("UPDATE I_PRODUCT SET MODIFIEDON = CURRENT_DATE WHERE PRODKEY = :P"),
                    {{QStringLiteral("P"), prod}});
        ++written;
    }
    const QDateTime now = QDateTime::currentDateTime();
    // The log row shares the transaction, and its failure throws before the commit is reached, so
    // the prices are not committed without it.
    if (!UpdateTransLog(tr, -7, -7, -7, QStringLiteral("PROD"), now, now, QString(), QString(), 0, 0, 0, 0,
                        QStringLiteral("Selling Price updated using price update module")))
        throw InitError(QStringLiteral("Transaction log updation failed."));
    tr.commit();
    // Read again after the commit, so that the list holds the prices just written. BuildEditTable
    // has to run before the edit table can be used again.
    ReopenDataSet(PriceList.cds);
    CloseEditTable();
    return written;
}

QStringList TI_PriceUpdateData::WeighingScaleLines(const QString &eanPrefix) {
    QStringList lines;
    if (!Edit.Active())
        return lines;
    // The row number is the second part of the pair, so rows with equal codes keep their table
    // order. Codes sort as text: "10" comes before "9".
    QList<std::pair<QString, int>> order;
    for (int r = 1; r <= Edit.RecordCount(); ++r)
        order << std::make_pair(Edit.ValueAt(r, Edit.FieldByName(QStringLiteral("Code"))).toString(), r);
    std::sort(order.begin(), order.end());
    const QString price = Edit.FieldAt(defPriceIdx_).FieldName();
    for (const auto &[code, r] : order) {
        Q_UNUSED(code);
        // The price goes out times 1000 without trailing zeros: prefix 21, barcode 501, name Rice
        // and price 2.5 give "21,501,Rice, ,1,0,0,0,0,2500".
        lines << eanPrefix + QLatin1Char(',') +
                     Edit.ValueAt(r, Edit.FieldByName(QStringLiteral("Barcode"))).toString() +
                     QLatin1Char(',') +
                     Edit.ValueAt(r, Edit.FieldByName(QStringLiteral("Product Name"))).toString() +
                     QStringLiteral(", ,1,0,0,0,0,") +
                     plain(RoundN(ivsql::number(Edit.ValueAt(r, Edit.FieldByName(price))) * 1000, 4));
    }
    return lines;
}

int TI_PriceUpdateData::TakeRows(DataSet &table) {
    if (!Edit.Active() || !table.Active())
        return 0;
    int matched = 0;
    const Field *key = table.FindField(QStringLiteral("ProdKey"));
    if (!key)
        return 0;
    for (table.First(); !table.Eof(); table.Next()) {
        // A product that is not in the edit table is skipped, not added.
        if (!Edit.Locate(QStringLiteral("ProdKey"), table.FieldByName(QStringLiteral("ProdKey")).Value()))
            continue;
        ++matched;
        Edit.Edit();
        // Column 11 is the first type's key column; the product's own columns before it stay as
        // built. The other table's columns are matched by name, so their order does not matter.
        for (int c = 11; c < Edit.FieldCount(); ++c) {
            Field &to = Edit.FieldAt(c);
            const Field *from = table.FindField(to.FieldName());
            // An empty cell keeps the value already there rather than clearing it.
            if (!from || from->IsNull() || from->AsString().trimmed().isEmpty())
                continue;
            bool ok = false;
            const double v = from->AsString().trimmed().toDouble(&ok);
            if (!ok)
                continue;  // a value the column cannot take
            if (to.DataType() == FieldType::Integer)
                to.SetAsInteger(int(v));
            else
                to.SetAsFloat(v);
        }
        Edit.Post();
    }
    Edit.First();
    return matched;
}

void TI_PriceUpdateData::CloseEditTable() {
    if (Edit.Active())
        Edit.Close();
}
