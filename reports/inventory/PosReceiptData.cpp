/*
 * Reads one sale into a TPosReceipt and works out its totals on the way. The header row comes
 * first, because its INVKEY selects the printed lines and the payments; the company texts come
 * from a separate query. All the reads share one read-only transaction. The totals rest on the
 * header's amounts and not on the lines, since lines not marked for printing are left out of the
 * list.
 */
#include "reports/inventory/PosReceiptData.h"

#include "inventory/core/IvCounter.h"
#include "platform/db/Database.h"

namespace {

// All rows are fetched before the statement goes out of scope, so a caller can loop over the
// result and run further queries on the same transaction.
QList<QVariantList> query(DbTransaction &tr, const QString &sql, const QVariantHash &params) {
    DbStatement st(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it) st.setParam(it.key(), it.value());
    st.execute();
    return st.fetchAll();
}

double number(const QVariant &v) {
    return v.isNull() ? 0.0 : v.toDouble();
}

// A money column as the sale stored it.
Currency money(const QVariant &v) {
    return Currency::fromDouble(number(v));
}

}  // namespace

// A missing part takes its separator with it: "1 Main St" without a city but with "Oman" gives the
// two parts with two blanks between them.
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
    // The code below reads these columns by position, so a change in their order must be made in
    // both places. TENDERED is the one amount without COALESCE, because null has to stay distinct
    // from 0. A null TAX_INCLUSIVE does not equal 'Y', so that sale's tax is added.
    const QList<QVariantList> head = query(
        tr,
        QStringLiteral("SELECT INVKEY, INVNO, INVDATE, COALESCE(AMOUNT, 0) + COALESCE(CHARGEAMOUNT, 0), "
                       "COALESCE(DISC_AMOUNT, 0), COALESCE(PAIDAMOUNT, 0), IIF(TAX_INCLUSIVE = 'Y', 0, "
                       "COALESCE(TAX_AMOUNT, 0)), TENDERED FROM I_INVMAS WHERE FIN_YR_CODE = :Y AND "
                       "TRAN_CODE = :C AND INVNO = :N"),
        {{QStringLiteral("Y"), finYear}, {QStringLiteral("C"), tranCode}, {QStringLiteral("N"), invNo}});
    if (head.isEmpty())
        return std::nullopt;
    const QVariantList &h = head.first();
    TPosReceipt r;
    r.invNo = h.at(1).toInt();
    r.date = h.at(2).toDateTime();
    r.netAmt = money(h.at(3));
    r.discAmount = money(h.at(4));
    r.paidAmount = money(h.at(5));
    // The bill the customer pays: the tax on top of prices that leave it out.
    r.taxAmount = money(h.at(6));
    // With 100 net, a discount of 10 and tax of 5 the total is 95; 50 paid leaves a balance of 45.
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
    // The rows into the sale's own (cash) account are what the tender paid; the rest of it came back.
    Currency cash;
    // The left join keeps a payment whose pay type has no row in I_PAYTYPEPOS; its key is then
    // shown instead of a description. A null account on either side gives 0, so that row does not
    // count as cash.
    for (const QVariantList &p : query(
             tr,
             QStringLiteral("SELECT TRIM(T.PAYDESC), P.PAYKEY, COALESCE(P.AMOUNT, 0), IIF(TRIM(P.AC_CODE) = "
                            "TRIM(M.AC_CODE), 1, 0) FROM I_INVPOS P JOIN I_INVMAS M ON M.INVKEY = P.INVKEY "
                            "LEFT JOIN I_PAYTYPEPOS T ON T.PAYKEY = P.PAYKEY WHERE P.INVKEY = :K ORDER BY "
                            "P.PAYKEY"),
             {{QStringLiteral("K"), h.at(0)}})) {
        const QString type = p.at(0).toString();
        r.payments.append({type.isEmpty() ? p.at(1).toString() : type, money(p.at(2))});
        if (p.at(3).toInt() == 1)
            cash += r.payments.last().amount;
    }
    // This must follow the payment loop, which adds up the cash. A stored tender of 0 still counts
    // as a tender; only null leaves tendered unset.
    if (!h.at(7).isNull()) {
        r.tendered = money(h.at(7));
        r.change = ivcounter::tenderChange(*r.tendered, cash);
    }
    const QList<QVariantList> company =
        query(tr,
              QStringLiteral(
                  "SELECT FIRST 1 COMPANY_NAME, ADDRESS1, CITY, COUNTRY, TELEPHONE1, FACSIMILE FROM COMPANY"),
              {});
    // Without a company row the header texts stay empty and the receipt is still returned.
    if (!company.isEmpty()) {
        const QVariantList &c = company.first();
        r.companyName = c.at(0).toString().trimmed();
        r.address1 = PosReceiptAddress1(c.at(1).toString(), c.at(2).toString(), c.at(3).toString());
        r.address2 = PosReceiptAddress2(c.at(4).toString(), c.at(5).toString());
    }
    return r;
}
