#pragma once
// TI_OpStockData: the opening stock of many stock products at once. The edit table holds one row per
// product of the product list as filtered (by category), with its opening cost and one column of opening
// quantity per storage location; the save writes every changed product's openings and cost in one
// transaction. A spreadsheet fills the table by product code (unit, cost and the first location's
// quantity); each sheet row that cannot be taken is named with its row number. No windows; main thread.

#include "shell/core/DataChain.h"

#include <QStringList>
#include <QVariant>

class TI_OpStockData {
public:
    TI_OpStockData();

    DataChain Categories;  // every category
    DataChain Products;    // active stock products: CATKEY, PRODKEY, PRODCODE1, PRODDESC, LUNITKEY,
                           // UNITDESC, LPKGOCOST, OPSTOCK
    DataChain Locations;   // every location, by description
    DataChain Units;       // every unit, by description
    DataSet Edit{QStringLiteral("cdsEditTable")};
    DataSource dsEdit;

    void Open();
    void Close();
    void ShowProductsOf(const QVariant &catKey);  // null: all
    // The location columns of the edit table (from its tenth column on), in location-description order.
    QStringList LocationColumns() const { return locationColumns_; }
    // Builds the edit table from the product list as it is filtered now.
    void BuildEditTable();
    // Reads the first sheet of the xlsx file into the edit table; the texts of the rows passed over.
    QStringList ImportSheet(const QString &path);
    // Writes the changed rows (their openings per location and their cost) in one transaction; the
    // product list is read again. Raises with the database's message; nothing is written then.
    int Save();
    void CloseEditTable();

private:
    QStringList locationColumns_;
    QList<qint32> locationKeys_;
};
