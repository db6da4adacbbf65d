/*
 * Works out which product codes are in use and builds the product search from them. The settings
 * row gives the list of codes, and that list goes into the search statement, where each caption
 * becomes a column alias once it is reduced to plain identifier characters. Code 1 comes first in
 * the list, and the statement relies on that.
 */
#include "reports/inventory/IvProductCodes.h"

#include "platform/data/DataSet.h"
#include "shell/core/TextUtils.h"

QList<TIvProductCode> IvProductCodesInUse(DataSet &settings) {
    if (!settings.Active())
        settings.Open();
    // Gives an empty text when the field is missing or the dataset has no row. Codes 2 to 5 then
    // fail the visibility test and code 1 is offered alone as "Code 1".
    auto text = [&](const QString &name) {
        const Field *f = settings.FindField(name);
        return f && !settings.IsEmpty() ? f->AsString().trimmed() : QString();
    };
    QList<TIvProductCode> codes;
    for (int n = 1; n <= 5; ++n) {
        const QString num = QString::number(n);
        if (n > 1 && text(QStringLiteral("PCODE") + num + QStringLiteral("VISIBLE")) != QLatin1String("1"))
            continue;
        QString caption = text(QStringLiteral("PCODE") + num + QStringLiteral("CAPTION"));
        if (caption.isEmpty())
            caption = QStringLiteral("Code ") + num;
        codes.append({n, QStringLiteral("PRODCODE") + num, caption});
    }
    return codes;
}

QString IvCaptionColumnName(const QString &caption, const QString &fallback) {
    QString out;
    // Letters outside ASCII are dropped too, as the alias is written unquoted. A result such as
    // "2ndCode" begins with a digit, which an unquoted name can't, so the fallback is used.
    for (QChar c : StripSymbolsAndBlanks(caption))
        if ((c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('_'))
            out += c;
    if (out.isEmpty() || out.at(0).isDigit())
        return fallback;
    return out;
}

QString IvProductCodeSearchSql(const QList<TIvProductCode> &codes) {
    QStringList cols;
    // An empty list still selects PRODCODE1, under its own name, since an empty caption falls back
    // to the field name.
    const TIvProductCode first =
        codes.isEmpty() ? TIvProductCode{1, QStringLiteral("PRODCODE1"), QString()} : codes.first();
    cols << QStringLiteral("PRODCODE1 AS ") + IvCaptionColumnName(first.caption, QStringLiteral("PRODCODE1"));
    cols << QStringLiteral("PRODDESC AS Description") << QStringLiteral("CATDESC AS Category")
         << QStringLiteral("MANUFDESC AS Manufacturer") << QStringLiteral("PACKING")
         << QStringLiteral("BRAND");
    QStringList used;
    for (const TIvProductCode &c : codes) {
        if (c.number == 1)
            continue;
        QString name = IvCaptionColumnName(c.caption, c.field);
        // If codes 2 and 3 are both captioned "Size", code 2 becomes Size and code 3 keeps
        // PRODCODE3. Case is ignored because unquoted SQL names that differ only in case are the
        // same name.
        if (used.contains(name, Qt::CaseInsensitive))
            name = c.field;
        used << name;
        cols << c.field + QStringLiteral(" AS ") + name;
    }
    cols << QStringLiteral("PRODKEY");
    return QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) +
           QStringLiteral(" FROM VI_I_PRODUCTS WHERE VI_I_PRODUCTS.ISACTIVE = 1");
}
