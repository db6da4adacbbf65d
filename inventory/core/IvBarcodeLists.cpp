/*
 * Builds the product queries for two barcode screens and turns chosen product rows into in-memory
 * print tables. The designer's statement takes its code column from the letter mapping, while the
 * generator's statement feeds the product list. Open loads that list and must come before either
 * collect method, because both read their values from its rows by number. The label and list
 * tables are filled independently and can be refilled without reloading the products.
 */
#include "IvBarcodeLists.h"

#include "platform/data/FieldDefs.h"
#include "shell/core/DataHelpers.h"

namespace {

void emptyTable(DataSet &table) {
    if (table.Active())
        table.Close();
    table.CreateDataSet();
}

}  // namespace

QString IvBarcodeCodeField(const QString &letter, bool otherIsFifth) {
    const QString l = letter.trimmed().toUpper();
    const QString letters = QStringLiteral("ABCDE");
    // The length test matters because indexOf finds an empty string at 0 and "BC" at 1, which
    // would pick PRODCODE1 and PRODCODE2. With it, " b " becomes "B", index 1, and gives
    // PRODCODE2.
    const qsizetype at = l.size() == 1 ? letters.indexOf(l) : -1;
    if (at >= 0 && at < 4)
        return QStringLiteral("PRODCODE%1").arg(at + 1);
    if (otherIsFifth || at == 4)
        return QStringLiteral("PRODCODE5");
    return {};
}

QString IvBarcodeDesignerSql(const QString &barcodeLetter) {
    // Passing true guarantees a column name, so "P." is never left bare in the statement, whatever
    // the letter.
    const QString code = QStringLiteral("P.") + IvBarcodeCodeField(barcodeLetter, true);
    return QStringLiteral(
               "SELECT C.CATDESC, %1 AS PRODCODE, P.PRODDESC, R.PRICE FROM I_PRODUCT P "
               "JOIN I_PRODPRICE R ON R.PRODKEY = P.PRODKEY AND R.PTYPEKEY = :PTYPEKEY "
               "JOIN I_CATEGORY C ON C.CATKEY = P.CATKEY "
               "WHERE TRIM(COALESCE(%1, '')) <> '' ORDER BY C.CATDESC, %1")
        .arg(code);
}

QString IvBarcodeGeneratorSql() {
    // The price is a subselect with FIRST 1, so several type 2 prices cannot repeat a product or
    // fail the query.
    return QStringLiteral(
        "SELECT P.PRODKEY, P.PRODCODE1, P.PRODDESC, U.UNITDESC, C.CATDESC, "
        "CAST(ROUND(P.LPKGSTOCK, 3) AS DOUBLE PRECISION) AS LPKGSTOCK, "
        "(SELECT FIRST 1 CAST(ROUND(R.PRICE, 3) AS DOUBLE PRECISION) FROM I_PRODPRICE R "
        "WHERE R.PRODKEY = P.PRODKEY AND R.PTYPEKEY = 2) AS PRICE "
        "FROM I_PRODUCT P LEFT JOIN I_UNIT U ON U.UNITKEY = P.LUNITKEY "
        "LEFT JOIN I_CATEGORY C ON C.CATKEY = P.CATKEY ORDER BY P.PRODCODE1");
}

TIvBarcodeGenData::TIvBarcodeGenData()
    : ProductList(QStringLiteral("BarcodeGenProducts"), IvBarcodeGeneratorSql(), UpdateMode::WhereAll,
                  DataChain::On::Direct) {
    cdsProducts.SetReadOnly(true);
    cdsLabels.FieldDefs() = {MakeFieldDef("PRODCODE1", FieldType::String, 25)};
    cdsList.FieldDefs() = {
        MakeFieldDef("PRODCODE1", FieldType::String, 25), MakeFieldDef("PRODDESC", FieldType::String, 100),
        MakeFieldDef("UNITDESC", FieldType::String, 15),  MakeFieldDef("CATDESC", FieldType::String, 75),
        MakeFieldDef("LPKGSTOCK", FieldType::Float),      MakeFieldDef("PRICE", FieldType::Float)};
}

void TIvBarcodeGenData::Open() {
    ProductList.Reopen();
}

void TIvBarcodeGenData::Close() {
    CloseDataSet(cdsProducts);
    CloseDataSet(cdsLabels);
    CloseDataSet(cdsList);
}

int TIvBarcodeGenData::CollectLabels(const QList<int> &recNos) {
    emptyTable(cdsLabels);
    Field &code = cdsProducts.FieldByName(QStringLiteral("PRODCODE1"));
    for (int r : recNos) {
        const QString c = cdsProducts.ValueAt(r, code).toString();
        // The first row with a code wins: three rows with codes X, Y, X give two labels.
        if (cdsLabels.Locate(QStringLiteral("PRODCODE1"), c))
            continue;
        cdsLabels.AppendRecord({c});
    }
    cdsLabels.First();
    return cdsLabels.RecordCount();
}

int TIvBarcodeGenData::CollectList(const QList<int> &recNos) {
    emptyTable(cdsList);
    // The order must match the field definitions of cdsList, as values are appended by position,
    // and PRODCODE1 must stay first because values.first() is the duplicate test.
    const char *columns[] = {"PRODCODE1", "PRODDESC", "UNITDESC", "CATDESC", "LPKGSTOCK", "PRICE"};
    for (int r : recNos) {
        QVariantList values;
        for (const char *c : columns)
            values << cdsProducts.ValueAt(r, cdsProducts.FieldByName(QLatin1String(c)));
        if (cdsList.Locate(QStringLiteral("PRODCODE1"), values.first()))
            continue;
        cdsList.AppendRecord(values);
    }
    // The layout groups by category: the rows in category order, by code within one.
    cdsList.SetIndexFieldNames(QStringLiteral("CATDESC;PRODCODE1"));
    cdsList.First();
    return cdsList.RecordCount();
}
