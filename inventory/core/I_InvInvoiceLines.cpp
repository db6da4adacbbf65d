// The invoice family's line commands: product entry, price reload, duplicate, tax copy, serial quantity
// and the spreadsheet exchange of lines.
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
using ivrules::KeepPosition;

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

QString DocumentProductSearchSql() {
    const auto caption = [](int i) {
        QString c = StripSymbolsAndBlanks(iv().SettingText(QStringLiteral("PCODE%1CAPTION").arg(i).toLatin1().constData()));
        return c.isEmpty() ? QStringLiteral("Code%1").arg(i) : c;
    };
    QString sql = QStringLiteral("SELECT VI_I_PRODUCTS.PRODCODE1 ") + caption(1) +
                  QStringLiteral(", UPPER(VI_I_PRODUCTS.PRODDESC) Description, UPPER(VI_I_PRODUCTS.CATDESC) Category, "
                                 "ROUND(VI_I_PRODUCTS.STOCK) STOCK, UPPER(VI_I_PRODUCTS.MANUFDESC) Manufacturer, "
                                 "VI_I_PRODUCTS.PACKING, VI_I_PRODUCTS.BRAND");
    for (int i = 2; i <= 5; ++i)
        if (iv().SettingInt(QStringLiteral("PCODE%1VISIBLE").arg(i).toLatin1().constData()) == 1)
            sql += QStringLiteral(", VI_I_PRODUCTS.PRODCODE%1 ").arg(i) + caption(i);
    sql += QStringLiteral(", VI_I_PRODUCTS.PRODKEY FROM VI_I_PRODUCTS WHERE VI_I_PRODUCTS.ISACTIVE = 1");
    if (iv().SettingText("SHOW_ZERO_QTY").trimmed() != QLatin1String("Y"))
        sql += QStringLiteral(" AND VI_I_PRODUCTS.STOCK > 0.001");
    return sql;
}

bool EnterLineCode(DataSet &lines, const QString &code, qint32 locKey) {
    const QString typed = code.trimmed();
    if (typed.isEmpty())
        return false;
    const QVariant key = ivsql::value(
        AcctDataConnection(),
        QStringLiteral("SELECT FIRST 1 PRODKEY FROM I_PRODUCT WHERE PRODCODE1 = :C AND COALESCE(ISACTIVE, 1) = 1"),
        {{QStringLiteral("C"), typed.toUpper()}});
    if (!key.isValid() || key.isNull())
        return false;
    editing(lines);
    fld(lines, "PRODKEY").SetAsInteger(key.toInt());
    fld(lines, "PRODCODE").SetAsString(typed.toUpper());
    if (locKey > 0)
        fld(lines, "LOCKEY").SetAsInteger(locKey);
    return true;
}

void SetLineProduct(DataSet &lines, qint32 prodKey, qint32 locKey) {
    const QString code = iv().GetProdCodeFromProdKey(prodKey);
    if (code.isEmpty())
        return;
    editing(lines);
    fld(lines, "PRODKEY").SetAsInteger(prodKey);
    fld(lines, "PRODCODE").SetAsString(code);
    if (locKey > 0)
        fld(lines, "LOCKEY").SetAsInteger(locKey);
    fld(lines, "QUANTITY").SetAsFloat(1);
}

void ReloadPrices(DataSet &header, DataSet &lines) {
    if (!lines.Active() || lines.IsEmpty())
        return;
    if (lines.IsEditing())
        lines.Post();
    ivrules::Detach off(lines, {"PRICE"});
    const int code = fld(header, "TRAN_CODE").AsInteger();
    const qint32 priceType = fld(header, "PTYPEKEY").IsNull() ? 0 : fld(header, "PTYPEKEY").AsInteger();
    double rate = fld(header, "CONV_RATE").AsFloat();
    if (rate == 0)
        rate = 1;
    const QString party = fld(header, "AC_CODE").AsString();
    const qint32 key = fld(header, "INVKEY").AsInteger();
    ControlsOff quiet(lines);
    for (lines.First(); !lines.Eof(); lines.Next()) {
        const qint32 prod = fld(lines, "PRODKEY").AsInteger();
        if (prod <= 0)
            continue;
        const double factor = iv().GetUnitFactor(fld(lines, "UNITKEY").AsInteger());
        double price = 0;
        if (code == 20 || code == 24) {
            price = fld(lines, "COST").AsFloat() * factor / rate;
        } else {
            const double base = priceType == -1 ? iv().GetLastSalesPrice(party, prod, key, code)
                                                : iv().GetItemPrice(prod, priceType);
            price = RoundN(4, base) * factor / rate;
        }
        lines.Edit();
        fld(lines, "PRICE").SetAsFloat(price);
        lines.Post();
    }
    lines.First();
}

void DuplicateLine(DataSet &lines) {
    if (!lines.Active() || lines.IsEmpty())
        return;
    if (lines.IsEditing())
        lines.Post();
    static const char *const kCopied[] = {"PRODKEY", "PRODCODE", "LOCKEY", "UNITKEY", "DEPTCODE",
                                          "JOB_NO",  "QUANTITY", "PRICE"};
    QList<QVariant> values;
    for (const char *n : kCopied) values << fld(lines, n).Value();
    lines.Append();
    int i = 0;
    for (const char *n : kCopied) {
        const QVariant &v = values[i++];
        if (!v.isNull())
            fld(lines, n).SetValue(v);
    }
}

void ApplyTaxBelow(DataSet &lines) {
    if (!lines.Active() || lines.IsEmpty())
        return;
    if (lines.IsEditing())
        lines.Post();
    const QVariant tax = fld(lines, "TAX_CODE").Value();
    const int at = lines.RecNo();
    ControlsOff quiet(lines);
    for (lines.Next(); !lines.Eof(); lines.Next()) {
        lines.Edit();
        fld(lines, "TAX_CODE").SetValue(tax);
        lines.Post();
    }
    lines.SetRecNo(at);
}

void QuantityFromSerials(DataSet &lines, DataSet &serials) {
    if (!lines.IsEditing())
        return;
    if (serials.IsEditing())
        serials.Post();
    fld(lines, "QUANTITY").SetAsFloat(serials.RecordCount());
}

void ExportLines(DataSet &lines, DataSet &table) {
    table.Close();
    table.ClearFields();
    const auto add = [&](const char *name, FieldType type, int size) {
        FieldDef def;
        def.name = QLatin1String(name);
        def.type = type;
        def.size = size;
        table.AddField(def);
    };
    add("PRODCODE", FieldType::String, 25);
    add("PRODDESC", FieldType::String, 100);
    for (const char *n : {"QUANTITY", "PRICE", "AMOUNT", "DISC_AMOUNT", "NETAMOUNT"}) add(n, FieldType::Float, 0);
    table.CreateDataSet();
    if (!lines.Active())
        return;
    KeepPosition keep(lines);
    ControlsOff quiet(lines);
    for (lines.First(); !lines.Eof(); lines.Next()) {
        table.Append();
        fld(table, "PRODCODE").SetAsString(fld(lines, "PRODCODE").AsString());
        fld(table, "PRODDESC").SetAsString(fld(lines, "PRODDESC").AsString());
        fld(table, "QUANTITY").SetAsFloat(fld(lines, "QUANTITY").AsFloat());
        fld(table, "PRICE").SetAsFloat(fld(lines, "PRICE").AsFloat());
        fld(table, "AMOUNT").SetAsFloat(fld(lines, "amount").AsFloat());
        fld(table, "DISC_AMOUNT").SetAsFloat(fld(lines, "DISC_AMOUNT").AsFloat());
        fld(table, "NETAMOUNT").SetAsFloat(fld(lines, "netamount").AsFloat());
        table.Post();
    }
    table.First();
}

int ImportLines(DataSet &lines, DataSet &table, qint32 locKey) {
    if (!table.Active() || table.IsEmpty() || !lines.Active())
        return 0;
    if (lines.IsEditing())
        lines.Post();
    const auto number = [&](const char *name) {
        Field *f = table.FindField(QLatin1String(name));
        return f && !f->IsNull() ? f->AsFloat() : 0.0;
    };
    int added = 0;
    for (table.First(); !table.Eof(); table.Next()) {
        Field *codeField = table.FindField(QStringLiteral("PRODCODE"));
        const QString code = codeField ? codeField->AsString().trimmed() : QString();
        if (code.isEmpty())
            continue;
        const QVariantList product = ivsql::row(
            AcctDataConnection(), QStringLiteral("SELECT FIRST 1 PRODKEY, ASSEMBLED FROM I_PRODUCT WHERE PRODCODE1 = :C"),
            {{QStringLiteral("C"), code.toUpper()}});
        if (product.size() < 2 || product[0].isNull() || product[1].toInt() != 0)
            continue;
        lines.Append();
        fld(lines, "PRODKEY").SetAsInteger(product[0].toInt());
        fld(lines, "PRODCODE").SetAsString(code.toUpper());
        if (locKey > 0)
            fld(lines, "LOCKEY").SetAsInteger(locKey);
        fld(lines, "QUANTITY").SetAsFloat(number("QUANTITY"));
        fld(lines, "PRICE").SetAsFloat(number("PRICE"));
        fld(lines, "DISC_AMOUNT").SetAsFloat(number("DISC_AMOUNT"));
        lines.Post();
        ++added;
    }
    table.Close();
    return added;
}

}  // namespace ivlines
