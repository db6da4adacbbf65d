#pragma once
// What the inventory list and analysis layouts print beyond their rows: the captions of the sales and
// purchase cross-tabs, the price list's item text, the product movement's total cost and the profit
// percentage of a band. Pure functions; the layouts' handlers call them with the text they were given.

#include "platform/data/Currency.h"

#include <QString>
#include <QVariant>

// The cross-tabs whose captions are replaced.
enum class TIvCrossTab {
    ProdCaption,       // ppProdCrossTab, cell captions
    ProdDimension,     // ppProdCrossTab, dimension names
    ProdTotalCaption,  // ppProdCrossTab, total captions
    SaleAmtCaption,    // ppCrosstbSaleAmt
    SaleQtyCaption,    // ppCrosstbSaleQty
    PchCaption,        // ppCrossTab1, cell captions
    PchDimension,      // ppCrossTab1, dimension names
};

// The caption the cross-tab shows for text: its replacement (months "1".."12" as "Jan".."Dec" where the
// grid has months), else text unchanged. Exact, case-sensitive comparisons.
QString IvCrossTabCaption(TIvCrossTab grid, const QString &text);

// The price list's item text: code, description, "Price: " and "Stock: " lines, each line ending in
// line feed + carriage return.
QString IvPriceListItemDesc(const QString &prodCode, const QString &prodDesc, const QVariant &price,
                            const QVariant &stock);

// Current cost x current quantity at four decimal places.
Currency IvMovementTotalCost(double currCost, double currQty);

// The percentage label of a profit band: profit x 100 / income as "0.000", or previous when the income is 0.
QString IvProfitPercentText(double profit, double income, const QString &previous);
