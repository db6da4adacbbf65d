#pragma once
// The product codes the inventory reports offer, from the inventory settings row (I_SETTINGS): code 1
// always, codes 2 to 5 when their visibility flag is 1, each with its caption; and the product-code
// search that the code-range criteria open (active products of VI_I_PRODUCTS, the code columns named
// after their captions).

#include <QList>
#include <QString>
#include <QStringList>

class DataSet;

struct TIvProductCode {
    int number = 1;   // 1 to 5
    QString field;    // PRODCODE1 .. PRODCODE5
    QString caption;  // PCODEnCAPTION, or "Code n" when empty
};

// Reads the settings dataset's current row (opened when closed).
QList<TIvProductCode> IvProductCodesInUse(DataSet &settings);
// A caption as a column name: StripSymbolsAndBlanks, and only letters, digits and _ kept (a caption is a
// user's text and never reaches the statement as anything else); fallback when nothing is left.
QString IvCaptionColumnName(const QString &caption, const QString &fallback);
// The search statement: code 1 named after its caption, Description, Category, Manufacturer, PACKING,
// BRAND, the further codes in use, PRODKEY.
QString IvProductCodeSearchSql(const QList<TIvProductCode> &codes);
