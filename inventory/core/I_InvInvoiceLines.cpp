// The invoice family's line commands: product entry by code, price reload, duplicate, serial quantity.
#include "IvInvoiceLines.h"

#include "I_InvDataModule.h"
#include "IvRules.h"

#include "platform/data/DataSet.h"
#include "shell/core/DataChain.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/TextUtils.h"

#include <QVariant>

namespace ivlines {

using ivrules::ControlsOff;

namespace {

TI_DataModule &iv() {
    return *I_DataModule;
}

Field &fld(DataSet &ds, const char *name) {
    return ds.FieldByName(QLatin1String(name));
}

void editing(DataSet &ds) {
    if (!ds.IsEditing())
        ds.Edit();
}

}  // namespace

// The first column is always product code 1 and the last the PRODKEY; codes 2 to 5 come in between
// when their visible setting is 1.
QString DocumentProductSearchSql() {
    // The caption becomes an unquoted column alias, hence the removal of symbols and blanks; one
    // that ends up empty is replaced, for i = 2 by Code2.
    const auto caption = [](int i) {
        QString c = StripSymbolsAndBlanks(
            iv().Shared().SettingText(QStringLiteral("PCODE%1CAPTION").arg(i).toLatin1().constData()));
        return c.isEmpty() ? QStringLiteral("Code%1").arg(i) : c;
    };
    // A search dialog reads every column of each row it passes over before it tests the typed text on
    // it, so no column here sums or looks up more than the product's own row and its category and maker.
    QString sql = QStringLiteral("SELECT P.PRODCODE1 ") + caption(1) +
                  QStringLiteral(
                      ", UPPER(P.PRODDESC) Description, UPPER(C.CATDESC) Category, "
                      "ROUND(COALESCE(P.LPKGSTOCK, 0)) STOCK, UPPER(F.MANUFDESC) Manufacturer, "
                      "P.PACKING, P.BRAND");
    for (int i = 2; i <= 5; ++i)
        if (iv().Shared().SettingInt(QStringLiteral("PCODE%1VISIBLE").arg(i).toLatin1().constData()) == 1)
            sql += QStringLiteral(", P.PRODCODE%1 ").arg(i) + caption(i);
    sql += QStringLiteral(
        ", P.PRODKEY FROM I_PRODUCT P LEFT JOIN I_CATEGORY C ON C.CATKEY = P.CATKEY "
        "LEFT JOIN I_MANUF F ON F.MANUFKEY = P.MANUFKEY WHERE P.ISACTIVE = 1");
    // The test is on the unrounded stock while the column shown is rounded, so a product with 0.4
    // left is listed with a STOCK of 0.
    if (iv().Shared().SettingText("SHOW_ZERO_QTY").trimmed() != QLatin1String("Y"))
        sql += QStringLiteral(" AND COALESCE(P.LPKGSTOCK, 0) > 0.001");
    return sql;
}

// Kits are accepted here. An unknown code returns false before the line is touched; a known one
// leaves the line in edit, unposted.
bool EnterLineCode(DataSet &lines, const QString &code, qint32 locKey) {
    const QString typed = code.trimmed();
    const qint32 key = typed.isEmpty() ? 0 : iv().ProductOfTypedCode(typed, false);
    if (key <= 0)
        return false;
    editing(lines);
    fld(lines, "PRODKEY").SetAsInteger(key);
    fld(lines, "PRODCODE").SetAsString(typed.toUpper());
    if (locKey > 0)
        fld(lines, "LOCKEY").SetAsInteger(locKey);
    return true;
}

// Works out each price anew for the line's unit and the document's rate, and writes it only when
// it differs. keyField is the name of the key field in the header passed.
void ReloadPrices(DataSet &header, DataSet &lines, const char *keyField) {
    if (!lines.Active() || lines.IsEmpty())
        return;
    if (lines.IsEditing())
        lines.Post();
    ivrules::Detach off(lines, {"PRICE"});
    const int code = fld(header, "TRAN_CODE").AsInteger();
    // A price type of -1 asks for the party's last sales price; a null becomes 0 and goes to
    // GetItemPrice.
    const qint32 priceType = fld(header, "PTYPEKEY").IsNull() ? 0 : fld(header, "PTYPEKEY").AsInteger();
    // A rate of 0 would divide by zero below, so it counts as 1.
    double rate = fld(header, "CONV_RATE").AsFloat();
    if (rate == 0)
        rate = 1;
    const QString party = fld(header, "AC_CODE").AsString();
    const qint32 key = fld(header, keyField).AsInteger();
    bool repriced = false;
    ControlsOff quiet(lines);
    for (lines.First(); !lines.Eof(); lines.Next()) {
        const qint32 prod = fld(lines, "PRODKEY").AsInteger();
        if (prod <= 0 || ivrules::kitComponent(lines))
            continue;
        const double factor = iv().Shared().GetUnitFactor(fld(lines, "UNITKEY").AsInteger());
        double price = 0;
        if (ivrules::issuesAtCost(code)) {
            // A cost of 2.5, a factor of 12 and a rate of 1.5 give 2.5 * 12 / 1.5 = 20.
            price = fld(lines, "COST").AsFloat() * factor / rate;
        } else {
            const double base = priceType == -1 ? iv().Shared().GetLastSalesPrice(party, prod, key, code)
                                                : iv().Shared().GetItemPrice(prod, priceType);
            // The rounding comes before the factor: 1.23456 becomes 1.2346 and, by 12 at rate 1,
            // 14.8152.
            price = RoundN(base, 4) * factor / rate;
        }
        // Compared as Currency, the type the field is read in, so a difference too small for it
        // does not count as a change and the bill's discount stays.
        const Currency priced = Currency::fromDouble(price);
        if (priced == fld(lines, "PRICE").AsCurrency())
            continue;
        lines.Edit();
        fld(lines, "PRICE").SetAsCurrency(priced);
        lines.Post();
        repriced = true;
    }
    lines.First();
    // The bill's discount goes with a price changed, as with a price typed or a quantity changed: kept, it
    // was the amount of its percentage of the old bill.
    if (repriced && header.FindField(QStringLiteral("DISC_AMOUNT"))) {
        editing(header);
        ivrules::put(header, "DISC_AMOUNT", 0.0);
    }
}

// The copy is left in insert, unposted. Fields outside kCopied, such as tax code and discount, are
// not carried over.
void DuplicateLine(DataSet &lines) {
    if (!lines.Active() || lines.IsEmpty())
        return;
    if (lines.IsEditing())
        lines.Post();
    static const char *const kCopied[] = {"PRODKEY",  "PRODCODE", "LOCKEY",   "UNITKEY",
                                          "DEPTCODE", "JOB_NO",   "QUANTITY", "PRICE"};
    // The values are read before Append, which moves the cursor off the source line.
    QList<QVariant> values;
    for (const char *n : kCopied) values << fld(lines, n).Value();
    lines.Append();
    int i = 0;
    for (const char *n : kCopied) {
        const QVariant &v = values[i++];
        // A null is not written, so what Append put in the new line stays.
        if (!v.isNull())
            fld(lines, n).SetValue(v);
    }
}

// Does nothing unless the line is being edited. A pending serial is posted first so that
// RecordCount includes it; three serials make a quantity of 3.
void QuantityFromSerials(DataSet &lines, DataSet &serials) {
    if (!lines.IsEditing())
        return;
    if (serials.IsEditing())
        serials.Post();
    fld(lines, "QUANTITY").SetAsFloat(serials.RecordCount());
}

}  // namespace ivlines
