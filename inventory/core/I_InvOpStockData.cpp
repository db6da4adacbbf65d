/*
 * Edits opening stock in a memory table with one row per product and one quantity column per
 * location, then writes the changed rows to the database in one transaction. Open loads the lists,
 * BuildEditTable shapes and fills the table from them, the user or ImportSheet changes rows, and
 * Save stores them. The location columns and their keys are two parallel lists that building,
 * totalling, importing and saving all walk by index. Posting a row marks it as changed, and Save
 * goes by that mark alone. Open has to come before BuildEditTable, and BuildEditTable before
 * ImportSheet.
 */
#include "I_InvOpStockData.h"

#include "I_InvDataModule.h"
#include "IvRules.h"

#include "platform/data/ExceptionText.h"
#include "platform/db/Database.h"
#include "platform/office/Xlsx.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/TextUtils.h"

using namespace ivrules;

namespace {

// Reads a sheet cell through its text, so number and text cells work alike. Empty or unreadable
// text gives 0. The decimal sign is the point whatever the system locale: " 12.5 " gives 12.5, but
// "12,5" gives 0.
double numberOf(const QVariant &v) {
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}

}  // namespace

// Only active products that are not assembled are listed. The left join keeps products without a
// unit, and coalesce gives 0 for one without location rows. The order of Locations by LOCDESC
// matters beyond display: it fixes the order of the edit columns, and ImportSheet puts its
// quantity into the first.
TI_OpStockData::TI_OpStockData()
    : Categories(QStringLiteral("OpCategories"),
                 QStringLiteral("select CATKEY, CATDESC, PARENTID from I_CATEGORY")),
      Products(QStringLiteral("OpProducts"),
               QStringLiteral("select P.CATKEY, P.PRODKEY, P.PRODCODE1, P.PRODDESC, P.LUNITKEY, U.UNITDESC, "
                              "P.LPKGOCOST, (select coalesce(sum(L.LPKGOSTOCK), 0) from I_PRODLOC L where "
                              "L.PRODKEY = P.PRODKEY) as OPSTOCK from I_PRODUCT P left join I_UNIT U on "
                              "U.UNITKEY = P.LUNITKEY where P.ISACTIVE = 1 and P.ASSEMBLED = 0 "
                              "order by P.CATKEY, P.PRODCODE1")),
      Locations(QStringLiteral("OpLocations"), QStringLiteral("select * from I_LOCATION order by LOCDESC")),
      Units(QStringLiteral("OpUnits"), QStringLiteral("select * from I_UNIT order by UNITDESC")) {
    for (DataSet *ds : {&Categories.cds, &Products.cds, &Locations.cds, &Units.cds}) ds->SetReadOnly(true);
    dsEdit.SetDataSet(&Edit);
    // No change log is needed, because Save picks its rows by the Changed column.
    Edit.SetLogChanges(false);
    // A posted row of the edit table: its total and its mark.
    Edit.BeforePost = [this](DataSet &ds) {
        // The total is always recomputed from the location columns, so a value typed into Op Stock
        // itself does not last: 5 and 7.5 in two locations give 12.5.
        double total = 0;
        for (const QString &c : locationColumns_) total += ds.FieldByName(c).AsFloat();
        ds.FieldByName(QStringLiteral("Op Stock")).SetAsFloat(total);
        ds.FieldByName(QStringLiteral("Changed")).SetAsBoolean(true);
    };
}

void TI_OpStockData::Open() {
    for (DataSet *ds : {&Categories.cds, &Products.cds, &Locations.cds, &Units.cds}) ReopenDataSet(*ds);
}

void TI_OpStockData::Close() {
    CloseEditTable();
    for (DataSet *ds : {&Categories.cds, &Products.cds, &Locations.cds, &Units.cds}) ds->Close();
}

void TI_OpStockData::ShowProductsOf(const QVariant &catKey) {
    showCategory(Products.cds, catKey);
}

// Discards any edits not yet saved and starts again from the loaded lists. The columns depend on
// the locations, so the field definitions are rebuilt each time.
void TI_OpStockData::BuildEditTable() {
    CloseEditTable();
    Edit.ClearFields();
    Edit.FieldDefs().clear();
    // Codes and names at the widths of the product table, so that a long one is matched whole.
    Edit.FieldDefs() << MakeFieldDef(QStringLiteral("CatKey"), FieldType::Integer)
                     << MakeFieldDef(QStringLiteral("ProdKey"), FieldType::Integer)
                     << MakeFieldDef(QStringLiteral("Code"), FieldType::String, 25)
                     << MakeFieldDef(QStringLiteral("Product Name"), FieldType::String, 200)
                     << MakeFieldDef(QStringLiteral("Lunitkey"), FieldType::Integer)
                     << MakeFieldDef(QStringLiteral("Unit"), FieldType::String, 15)
                     << MakeFieldDef(QStringLiteral("Cost"), FieldType::Float)
                     << MakeFieldDef(QStringLiteral("Op Stock"), FieldType::Float)
                     << MakeFieldDef(QStringLiteral("Changed"), FieldType::Boolean);
    // Both lists must grow together: the column name at index i belongs to the location key at
    // index i.
    locationColumns_.clear();
    locationKeys_.clear();
    DataSet &locs = Locations.cds;
    for (int r = 1; r <= locs.RecordCount(); ++r) {
        QString name = ProperCase(locs.ValueAt(r, F(locs, "LOCDESC")).toString().trimmed());
        if (name.isEmpty())
            name = locs.ValueAt(r, F(locs, "LOCCODE")).toString();
        // Field names must be unique, ignoring case. Two locations called "Main Store" with the
        // codes 01 and 02 become "Main Store" and "Main Store (02)".
        for (QString base = name; locationColumns_.contains(name, Qt::CaseInsensitive);)
            name = base + QStringLiteral(" (") + locs.ValueAt(r, F(locs, "LOCCODE")).toString() +
                   QLatin1Char(')');
        locationColumns_ << name;
        locationKeys_ << locs.ValueAt(r, F(locs, "LOCKEY")).toInt();
        Edit.FieldDefs() << MakeFieldDef(name, FieldType::Float);
    }
    Edit.CreateDataSet();
    Edit.AddIndex(QStringLiteral("idxCode"), QStringLiteral("Code"));
    // The product-location rows as they stand now.
    QHash<QString, double> opening;
    // One read serves the whole table. The hash key is product and location, so product 12 at
    // location 3 is found under "12/3".
    for (const QVariantList &r : ivsql::rows(
             AcctDataConnection(), QStringLiteral("SELECT PRODKEY, LOCKEY, LPKGOSTOCK FROM I_PRODLOC")))
        opening.insert(r.value(0).toString() + QLatin1Char('/') + r.value(1).toString(),
                       ivsql::number(r.value(2)));
    DataSet &p = Products.cds;
    // Filling the rows must not run BeforePost, or every product would be marked as changed and
    // Save would write them all.
    EventSuspend<DataSet::Event> noMark(Edit.BeforePost);
    for (int r = 1; r <= p.RecordCount(); ++r) {
        Edit.Append();
        const QVariant key = p.ValueAt(r, F(p, "PRODKEY"));
        Edit.FieldByName(QStringLiteral("CatKey")).SetValue(p.ValueAt(r, F(p, "CATKEY")));
        Edit.FieldByName(QStringLiteral("ProdKey")).SetValue(key);
        Edit.FieldByName(QStringLiteral("Code")).SetValue(p.ValueAt(r, F(p, "PRODCODE1")));
        Edit.FieldByName(QStringLiteral("Product Name")).SetValue(p.ValueAt(r, F(p, "PRODDESC")));
        Edit.FieldByName(QStringLiteral("Lunitkey")).SetValue(p.ValueAt(r, F(p, "LUNITKEY")));
        Edit.FieldByName(QStringLiteral("Unit")).SetValue(p.ValueAt(r, F(p, "UNITDESC")));
        Edit.FieldByName(QStringLiteral("Cost")).SetAsFloat(ivsql::number(p.ValueAt(r, F(p, "LPKGOCOST"))));
        Edit.FieldByName(QStringLiteral("Op Stock")).SetAsFloat(ivsql::number(p.ValueAt(r, F(p, "OPSTOCK"))));
        Edit.FieldByName(QStringLiteral("Changed")).SetAsBoolean(false);
        for (int i = 0; i < locationColumns_.size(); ++i) {
            const QString k = key.toString() + QLatin1Char('/') + QString::number(locationKeys_.at(i));
            // A location without a row for this product leaves its cell unset.
            if (opening.contains(k))
                Edit.FieldByName(locationColumns_.at(i)).SetAsFloat(opening.value(k));
        }
        Edit.Post();
    }
    Edit.First();
}

// Takes the code, unit, cost and quantity from the sheet's first, third, fourth and fifth columns.
// Returns a message for each row left out; one bad row does not stop the rest. Only the edit table
// changes here, so nothing reaches the database before Save.
QStringList TI_OpStockData::ImportSheet(const QString &path) {
    QStringList skipped;
    const XlsxReader reader(path);
    const QList<QList<QVariant>> rows = reader.readSheet(0);
    DataSet &units = Units.cds;
    for (int r = 1; r < rows.size(); ++r) {  // row 1 holds the headings
        const QList<QVariant> &row = rows.at(r);
        // Messages count rows as the sheet does, from 1: index 1 is row 2.
        const int sheetRow = r + 1;
        const QString code = row.value(0).toString().trimmed();
        if (code.isEmpty()) {
            skipped << QStringLiteral("Row %1: no product code").arg(sheetRow);
            continue;
        }
        if (!Edit.Locate(QStringLiteral("Code"), code)) {
            skipped << QStringLiteral("Row %1: %2 is not in the list").arg(sheetRow).arg(code);
            continue;
        }
        try {
            Edit.Edit();
            const QString unit = row.value(2).toString().trimmed();
            // A unit missing from the list leaves the row's own unit in place. Otherwise the
            // list's spelling is used, not the sheet's.
            if (!unit.isEmpty() && unit != Edit.FieldByName(QStringLiteral("Unit")).AsString() &&
                units.Locate(QStringLiteral("UNITDESC"), unit, loCaseInsensitive)) {
                Edit.FieldByName(QStringLiteral("Lunitkey")).SetValue(F(units, "UNITKEY").Value());
                Edit.FieldByName(QStringLiteral("Unit")).SetValue(F(units, "UNITDESC").Value());
            }
            const double cost = numberOf(row.value(3)), qty = numberOf(row.value(4));
            if (cost < 0 || qty < 0) {
                // Cancel also takes back a unit set just above, so a refused row stays wholly as
                // it was.
                Edit.Cancel();
                skipped
                    << QStringLiteral("Row %1: %2 has a negative cost or quantity").arg(sheetRow).arg(code);
                continue;
            }
            Edit.FieldByName(QStringLiteral("Cost")).SetAsFloat(cost);
            // The sheet has no location, so its quantity goes to the first column; the other
            // locations keep theirs and still count in the total.
            if (!locationColumns_.isEmpty())
                Edit.FieldByName(locationColumns_.first()).SetAsFloat(qty);
            Edit.Post();
        } catch (const std::exception &e) {
            // The error may come before editing began or after it ended, hence the test.
            if (Edit.IsEditing())
                Edit.Cancel();
            skipped << QStringLiteral("Row %1: %2").arg(sheetRow).arg(exceptionText(e));
        }
    }
    return skipped;
}

// Returns the number of products written, 0 without an open table. An exception leaves before the
// commit and before the table is closed, so the edits are still there.
int TI_OpStockData::Save() {
    if (!Edit.Active())
        return 0;
    // Posting gives a row still being edited its total and its mark; without it the loop could
    // pass the row over.
    if (Edit.IsEditing())
        Edit.Post();
    DbTransaction tr(AcctDataConnection());
    int written = 0;
    for (int r = 1; r <= Edit.RecordCount(); ++r) {
        if (!Edit.ValueAt(r, Edit.FieldByName(QStringLiteral("Changed"))).toBool())
            continue;
        const QVariant prod = Edit.ValueAt(r, Edit.FieldByName(QStringLiteral("ProdKey")));
        // Rounded once, so the openings and the product carry the same cost: 12.34567 becomes
        // 12.3457 in both.
        const double cost =
            RoundN(ivsql::number(Edit.ValueAt(r, Edit.FieldByName(QStringLiteral("Cost")))), 4);
        // Every location of a changed product is sent, not just the edited one, since the mark is
        // kept per row.
        for (int i = 0; i < locationColumns_.size(); ++i) {
            // The procedure replaces the opening of the product and location (none for 0), creates the
            // location row when missing and reads its stock from the ledger.
            DbStatement st(
                tr, QStringLiteral("EXECUTE PROCEDURE PROC_UPDATETRANSPROD(:PRODKEY, 0, 0, 0, :LOCKEY, "
                                   "NULL, 0, :QUANTITY, :PRICE, '', NULL)"));
            st.setParam(QStringLiteral("PRODKEY"), prod);
            st.setParam(QStringLiteral("LOCKEY"), locationKeys_.at(i));
            st.setParam(QStringLiteral("QUANTITY"),
                        ivsql::number(Edit.ValueAt(r, Edit.FieldByName(locationColumns_.at(i)))));
            st.setParam(QStringLiteral("PRICE"), cost);
            st.execute();
        }
        ivsql::exec(tr,
                    QStringLiteral("UPDATE I_PRODUCT SET LPKGCOST = :COST, LPKGOCOST = :COST, MODIFIEDON = "
                                   "CURRENT_TIMESTAMP WHERE PRODKEY = :PRODKEY"),
                    {{QStringLiteral("COST"), cost}, {QStringLiteral("PRODKEY"), prod}});
        // Runs once per product, after all its locations are written and within the same
        // transaction.
        ivrules::settleOpenings(tr, prod);
        ++written;
    }
    tr.commit();
    // The product list still holds the costs and totals read before the save. The edit table is
    // closed as well, so further editing starts with BuildEditTable.
    ReopenDataSet(Products.cds);
    CloseEditTable();
    return written;
}

void TI_OpStockData::CloseEditTable() {
    if (Edit.Active())
        Edit.Close();
}
