/*
 * Supplies the statement that lists open purchase orders and turns a chosen one into delimited
 * text. The head part is read from the current row of that list, while the account part runs its
 * own query by order key. Both write their floating-point numbers through the same formatter, so
 * amounts look alike in the two parts. A reader finds the head values by position, so their order
 * and count are part of the format.
 */
#include "reports/inventory/IvOpenPurchaseOrders.h"

#include "platform/data/DataSet.h"
#include "platform/db/Database.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"

#include <QDateTime>
#include <QLocale>

namespace {

// A null TRANSFERRED counts as not transferred. The account name is joined with LEFT JOIN, so an
// order without an account row still appears, with a null name. AMOUNT is cast to double precision
// so that it arrives as a floating-point number.
const char *const kOpenOrdersSql =
    "SELECT M.PONO, M.PODATE, M.AC_CODE, UPPER(A.AC_NAME) AS AC_NAME, PM.TELEPHONE1, "
    "CAST(M.AMOUNT + M.TAX_AMOUNT AS DOUBLE PRECISION) AS AMOUNT, M.REFNO, M.NARRATION, "
    "(SELECT FIRST 1 D.PRODDESC FROM I_PODET D WHERE D.POKEY = M.POKEY) AS DESCRIPTION, M.POKEY "
    "FROM I_POMAS M JOIN PARTYMAS PM ON PM.AC_CODE = M.AC_CODE LEFT JOIN ACMASTER A ON A.AC_CODE = M.AC_CODE "
    "WHERE COALESCE(M.TRANSFERRED, 'N') = 'N' ORDER BY M.PONO";

// The chosen order alone, by its key: order numbers repeat across financial years.
const char *const kAccountsSql =
    "SELECT P.PAC_CODE, CAST(SUM(D.QUANTITY * D.PRICE) AS DOUBLE PRECISION) AS AMOUNT "
    "FROM I_PODET D JOIN I_POMAS M ON M.POKEY = D.POKEY JOIN I_PRODUCT P ON P.PRODKEY = D.PRODKEY "
    "WHERE M.POKEY = :POKEY GROUP BY P.PAC_CODE";

// The text depends on the type the value arrives with. A date-time at midnight prints as a bare
// date, one at half past nine gets " 09:30:00" after it, and null gives an empty text.
QString value(const QVariant &v) {
    if (v.isNull() || !v.isValid())
        return QString();
    switch (v.typeId()) {
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            QString text = dt.date().toString(QtShortDateFormat());
            if (dt.time() != QTime(0, 0))
                text += QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
            return text;
        }
        case QMetaType::QDate:
            return v.toDate().toString(QtShortDateFormat());
        case QMetaType::Double:
        case QMetaType::Float:
            return OpenPurchaseOrderNumber(v.toDouble());
        default:
            return v.toString();
    }
}

}  // namespace

QString OpenPurchaseOrdersSql() {
    return QString::fromLatin1(kOpenOrdersSql);
}

// Fifteen digits hide binary noise: 0.1 + 0.2 prints as 0.3, and 1050.0 as "1050". Grouping is
// switched off so that a thousands separator can't split a number within the delimited text.
QString OpenPurchaseOrderNumber(double v) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(v, 'g', 15);
}

QString OpenPurchaseOrderHead(const DataSet &row) {
    QString out;
    for (const char *name :
         {"PONO", "PODATE", "AC_CODE", "TELEPHONE1", "AMOUNT", "REFNO", "NARRATION", "DESCRIPTION"}) {
        // A missing field still gets its semicolon, so the values after it keep their places.
        const Field *f = row.FindField(QLatin1String(name));
        QString text = f ? value(f->Value()) : QString();
        out += text.replace(QLatin1Char('"'), QLatin1Char(' ')) + QLatin1Char(';');
    }
    return out;
}

QString OpenPurchaseOrderAccounts(const QVariant &poKey) {
    QString out;
    // The statement is closed before its transaction commits, so keep that order. An order without
    // matching lines yields an empty text; two accounts totalling 800 and 200 yield two entries,
    // each with its trailing comma.
    DbTransaction tr(DirectConnection(), DbTransactionOptions{DbIsolation::ReadCommitted, true});
    DbStatement st(tr, QString::fromLatin1(kAccountsSql));
    st.setParam(QStringLiteral("POKEY"), poKey);
    st.execute();
    while (st.next())
        out += st.value(0).toString() + QLatin1Char('>') + OpenPurchaseOrderNumber(st.value(1).toDouble()) +
               QLatin1Char(',');
    st.close();
    tr.commit();
    return out;
}
