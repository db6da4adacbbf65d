#pragma once
// What the line grid of the sales invoice family does to its lines beside the line rules of the data
// module: the product search of the documents, a product entered by its main code or picked in the
// search, the price reload, the duplicate of a line, one tax code for the lines below, the quantity
// from the serial numbers, and the lines exchanged with a spreadsheet table. Window-free; the line rules
// (TI_DataModule) complete each line as its product, unit or quantity is set.

#include <QString>

class DataSet;

namespace ivlines {

// The multi-select product search of the documents over VI_I_PRODUCTS: the main code named by its caption,
// description, category, stock, manufacturer, packing, brand, the visible codes 2 to 5 by their captions
// and PRODKEY, active products only and, unless SHOW_ZERO_QTY is "Y", only those in stock.
QString DocumentProductSearchSql();

// The line takes the product of the main code (PRODCODE1, blanks trimmed) with the code as typed and the
// location; false (nothing changed) when no active product has that main code.
bool EnterLineCode(DataSet &lines, const QString &code, qint32 locKey);
// The line takes the product picked in the search: PRODKEY, its main code, the location and quantity 1.
void SetLineProduct(DataSet &lines, qint32 prodKey, qint32 locKey);

// Every line's price again from the header's price type (-1: the party's last sales price) in the
// line's unit at the document's rate; stock issues (20) and job cards (24) from the line's cost. The
// price rule is not run meanwhile.
void ReloadPrices(DataSet &header, DataSet &lines);

// A new line with the product, code, location, unit, department, job, quantity and price of the current
// one, left open for editing.
void DuplicateLine(DataSet &lines);

// The current line's tax code written into every following line.
void ApplyTaxBelow(DataSet &lines);

// The line in edit takes the number of its serial rows as its quantity.
void QuantityFromSerials(DataSet &lines, DataSet &serials);

// The lines into the shared memory table (PRODCODE, PRODDESC, QUANTITY, PRICE, AMOUNT, DISC_AMOUNT,
// NETAMOUNT), rebuilt; and back: each row whose main code names a product that is not assembled becomes a
// line at the location. Returns the lines added.
void ExportLines(DataSet &lines, DataSet &table);
int ImportLines(DataSet &lines, DataSet &table, qint32 locKey);

}  // namespace ivlines
