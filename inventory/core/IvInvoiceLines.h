#pragma once
// What the line grid of the sales invoice family does to its lines beside the line rules and the document
// entry pieces of the data module (I_InvDocEntry.cpp: chosen products, tax copied down, the spreadsheet
// exchange): the product search of the sales documents, a product entered by its main code, the price
// reload, the duplicate of a line and the quantity from the serial numbers. Window-free; the line rules
// (TI_DataModule) complete each line as its product, unit or quantity is set.

#include <QString>

class DataSet;

namespace ivlines {

// The multi-select product search of the documents: the main code named by its caption, description,
// category, stock, manufacturer, packing, brand, the visible codes 2 to 5 by their captions and PRODKEY,
// active products only and, unless SHOW_ZERO_QTY is "Y", only those in stock; the columns of VI_I_PRODUCTS,
// the stock the product's total that the stock triggers keep (the view sums its locations).
QString DocumentProductSearchSql();

// The line takes the product of the main code typed (ProductOfTypedCode of the module) with the code as
// typed and the location; false (nothing changed) when no product has that code.
bool EnterLineCode(DataSet &lines, const QString &code, qint32 locKey);

// Every line's price again from the header's price type (-1: the party's last sales price, of another
// document than this one, named by its key field) in the line's unit at the document's rate; stock issues
// (20) and job cards (24) from the line's cost; a kit's component lines keep theirs. The price rule is not
// run meanwhile; a price changed takes the bill's discount with it.
void ReloadPrices(DataSet &header, DataSet &lines, const char *keyField = "INVKEY");

// A new line with the product, code, location, unit, department, job, quantity and price of the current
// one, left open for editing.
void DuplicateLine(DataSet &lines);

// The line in edit takes the number of its serial rows as its quantity.
void QuantityFromSerials(DataSet &lines, DataSet &serials);

}  // namespace ivlines
