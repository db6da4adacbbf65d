#pragma once
// Barcode labels for a label printer: a text template of printer commands per label type
// (BarCodeLabelA.txt .. BarCodeLabelD.txt in the inventory report folder) whose placeholders are filled with
// one product's values, one print job per product. The program does not read the printer commands.
// Window-free; the product statement binds its values. Main thread only.

#include "reports/inventory/IvStockReports.h"
#include "shell/core/DataChain.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

enum class TIvLabelType { Normal = 0, RatTail = 1, Dumbell = 2, Inch15x1 = 3 };

// "BarCodeLabelA.txt" .. "BarCodeLabelD.txt" by label type.
QString IvLabelTemplateName(TIvLabelType type);

struct TIvLabelValues {
    QString companyName;  // cut to its first 15 characters when filled in
    QString prodDesc, manufDesc, prodCode;
    double amount = 0;  // "0.000"
    int count = 1;
    QString codes[5];  // PRODCODE1 .. PRODCODE5
};

// One template line: the first placeholder found on it, in the order "+CompName+", "+ProdDesc+",
// "+ManufDesc+", "+ProdCode+", "+Amt+", "+Qty", "+Code1" .. "+Code5", replaced at every occurrence on the
// line; a line without one unchanged.
QString IvFillLabelLine(const QString &line, const TIvLabelValues &values);

// The template lines read from a file; raises MolvoError when it cannot be read.
QStringList IvReadLabelTemplate(const QString &path);

struct TIvLabelCriteria {
    TIvProductSelection selection;  // Code (a range when both ends are set), Category (that category only),
                                    // Manufacturer
    QVariant priceType;
    bool byDescription = false;  // else by code 1
    bool skipZeroQty = false;    // products whose stock of every location adds up to 0 get no label
};

// "Rat-tail" labels print for one product at a time: the message that stops any other choice, or "".
QString IvLabelOneAtATime(const TIvLabelCriteria &criteria, TIvLabelType type);

class TIvLabelData {
public:
    TIvLabelData();
    DataChain Products;  // VI_I_PRODUCTS with the price of the level, on FDConnection1
    DataSet &cdsProducts = Products.cds;
    DataSet &Open(const TIvLabelCriteria &criteria);
    void Close();
};

// Writes one job (the filled lines, each ended by CR LF) to a printer ("" = the current one); raises
// MolvoError when the job cannot be written. Tests replace it.
extern std::function<void(const QString &printer, const QByteArray &job)> IvWriteLabelJob;

// Prints one job per product row: the code named by the barcode letter ("A" .. "E"); a product without
// that code (or a letter outside A .. E) gets no label. Returns the products labelled.
int IvPrintLabels(DataSet &products, const QStringList &templateLines, const QString &barcodeLetter,
                  const QString &companyName, int count, const QString &printer,
                  const std::function<void()> &afterEach = {});
