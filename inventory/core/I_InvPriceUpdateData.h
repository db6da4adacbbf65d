#pragma once
// TI_PriceUpdateData: the selling prices of many products at once. The price list holds one row per
// product and price type; the edit table one row per product of the list as filtered (by category) with
// its figures and, per price type in description order, the type's key and its price. A bulk rule sets
// one type's price from a cost or another type's price; the save writes every price of every product of
// the table in one transaction and logs it. Also the weighing scale file's lines. No windows.

#include "shell/core/DataChain.h"

#include <QStringList>
#include <QVariant>

class TI_PriceUpdateData {
public:
    TI_PriceUpdateData();

    DataChain Categories;  // every category
    DataChain PriceList;   // product x price rows, ordered by CATKEY, PRODCODE1
    DataChain PriceTypes;  // by PTYPEDESC
    DataSet Edit{QStringLiteral("cdsEditTable")};
    DataSource dsEdit;

    enum class Rule { MoreThan, LessThan, MarginOf };
    // The first price column of the edit table; a type's price column is FirstPriceColumn + 2 x its
    // position in description order.
    static constexpr int FirstPriceColumn = 12;

    void Open();
    void Close();
    void ShowProductsOf(const QVariant &catKey);  // null: all
    // The source list of the bulk rule: the three figures, then every price type's description.
    QStringList Sources() const;
    // The price columns' names, in price-type order.
    const QStringList &PriceColumns() const { return priceColumns_; }
    // The column of the point-of-sale default price type (the first price column when none matches).
    int DefPriceIdx() const { return defPriceIdx_; }
    void BuildEditTable();
    // target and source: indexes into the price types / Sources(). Rows whose source is not above 0, and
    // every row for a negative percentage (or a margin of 100 % or more), are left as they are.
    void ApplyRule(int targetType, double percent, Rule rule, int source, int decimals);
    // Every price of every product of the table in one transaction, with the log row; returns the
    // products written. The price list is read again and the table closed.
    int Save();
    // The weighing scale file: one line per row, in code order.
    QStringList WeighingScaleLines(const QString &eanPrefix);
    // Copies rows of a table shaped like the edit table (matched by ProdKey): every value from the
    // eleventh column on that the edit table can take. Returns the rows matched.
    int TakeRows(DataSet &table);
    void CloseEditTable();

private:
    QStringList priceColumns_, keyColumns_;
    QList<qint32> typeKeys_;
    int defPriceIdx_ = FirstPriceColumn;
};
