#include "reports/inventory/PosReceiptData.h"

#include "platform/db/Database.h"

namespace {

QList<QVariantList> query(DbTransaction &tr, const QString &sql, const QVariantHash &params) {
    DbStatement st(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it) st.setParam(it.key(), it.value());
    st.execute();
    return st.fetchAll();
}

double number(const QVariant &v) {
    return v.isNull() ? 0.0 : v.toDouble();
}

}  // namespace

QString PosReceiptAddress1(const QString &address, const QString &city, const QString &country) {
    QString text = address.trimmed();
    if (!city.trimmed().isEmpty())
        text += QStringLiteral("  ") + city.trimmed();
    if (!country.trimmed().isEmpty())
        text += QStringLiteral("  ") + country.trimmed();
    return text;
}

QString PosReceiptAddress2(const QString &telephone, const QString &fax) {
    QString text;
    if (!telephone.trimmed().isEmpty())
        text = QStringLiteral("Tel: ") + telephone.trimmed();
    if (!fax.trimmed().isEmpty())
        text += QStringLiteral("  Fax: ") + fax.trimmed();
    return text;
}

std::optional<TPosReceipt> ReadPosReceipt(DbConnection &connection, int finYear, int tranCode, int invNo) {
    DbTransactionOptions readOnly;
    readOnly.readOnly = true;
    DbTransaction tr(connection, readOnly);
    const QList<QVariantList> head = query(
        tr,
        QStringLiteral("SELECT INVKEY, INVNO, INVDATE, COALESCE(AMOUNT, 0) + COALESCE(CHARGEAMOUNT, 0), "
                       "COALESCE(DISC_AMOUNT, 0), COALESCE(PAIDAMOUNT, 0), IIF(TAX_INCLUSIVE = 'Y', 0, "
                       "COALESCE(TAX_AMOUNT, 0)) FROM I_INVMAS WHERE FIN_YR_CODE = :Y AND TRAN_CODE = :C AND "
                       "INVNO = :N"),
        {{QStringLiteral("Y"), finYear}, {QStringLiteral("C"), tranCode}, {QStringLiteral("N"), invNo}});
    if (head.isEmpty())
        return std::nullopt;
    const QVariantList &h = head.first();
    TPosReceipt r;
    r.invNo = h.at(1).toInt();
    r.date = h.at(2).toDateTime();
    r.netAmt = number(h.at(3));
    r.discAmount = number(h.at(4));
    r.paidAmount = number(h.at(5));
    // The bill the customer pays: the tax on top of prices that leave it out.
    r.taxAmount = number(h.at(6));
    r.totAmt = r.netAmt - r.discAmount + r.taxAmount;
    r.balanceAmount = r.totAmt - r.paidAmount;
    for (const QVariantList &l :
         query(tr,
               QStringLiteral(
                   "SELECT PRODDESC, COALESCE(QUANTITY, 0), COALESCE(QUANTITY, 0) * COALESCE(PRICE, 0) - "
                   "COALESCE(DISC_AMOUNT, 0) FROM I_INVDET WHERE INVKEY = :K AND PRINT_ITEM = 'Y' "
                   "ORDER BY SLKEY"),
               {{QStringLiteral("K"), h.at(0)}}))
        r.lines.append({l.at(0).toString(), number(l.at(1)), number(l.at(2))});
    const QList<QVariantList> company =
        query(tr,
              QStringLiteral(
                  "SELECT FIRST 1 COMPANY_NAME, ADDRESS1, CITY, COUNTRY, TELEPHONE1, FACSIMILE FROM COMPANY"),
              {});
    if (!company.isEmpty()) {
        const QVariantList &c = company.first();
        r.companyName = c.at(0).toString().trimmed();
        r.address1 = PosReceiptAddress1(c.at(1).toString(), c.at(2).toString(), c.at(3).toString());
        r.address2 = PosReceiptAddress2(c.at(4).toString(), c.at(5).toString());
    }
    return r;
}
