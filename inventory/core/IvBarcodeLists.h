#pragma once
// The product lists of the barcode screens: the label designer's (the product code the setting
// BARCODEFIELD names, the price of a price type and the category; products without that code, price or
// category are left out) and the barcode generator's (every product with unit, category, stock and the
// price of price type 2). Window-free statements; values are bound.

#include "shell/core/DataChain.h"

#include <QList>
#include <QString>

// The product code column a BARCODEFIELD letter names: "A" PRODCODE1 .. "D" PRODCODE4; with
// otherIsFifth any other value names PRODCODE5 (the designer), else "E" names PRODCODE5 and any other
// value none: "" (the label printing).
QString IvBarcodeCodeField(const QString &letter, bool otherIsFifth);

// Parameter PTYPEKEY; columns CATDESC, PRODCODE (the chosen code), PRODDESC, PRICE; ordered by category
// and code.
QString IvBarcodeDesignerSql(const QString &barcodeLetter);

// Columns PRODKEY, PRODCODE1, PRODDESC, UNITDESC, CATDESC, LPKGSTOCK and PRICE (3 decimals, null without
// a price of type 2); ordered by PRODCODE1.
QString IvBarcodeGeneratorSql();

// The barcode generator's data: the product list and the two tables the printouts read, each holding a
// code once: the label table (PRODCODE1) and the list table (code, name, unit, category, stock, price).
class TIvBarcodeGenData {
public:
    TIvBarcodeGenData();
    DataChain ProductList;  // on FDConnection1, read-only
    DataSet &cdsProducts = ProductList.cds;
    DataSet cdsLabels{QStringLiteral("cdsLabels")}, cdsList{QStringLiteral("cdsList")};

    void Open();
    void Close();
    // The tables emptied and filled from the product rows recNos (1-based, in the order given), a code
    // already taken skipped; the number of rows the table then holds.
    int CollectLabels(const QList<int> &recNos);
    int CollectList(const QList<int> &recNos);
};
