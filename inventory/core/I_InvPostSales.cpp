// The client-side posting of a saved invoice or cash memo: its stock moves through the stock engine (the
// ledger's only writer), its voucher lines are built here from the document and merged as the stored
// posting merges them, so that both give the same ledger for the same invoice: the document's status,
// the line discounts, the document discount, tax-inclusive prices, the line accounts with their
// department, job and cost centre, and the inventory-posting setting are taken into account alike.
#include "I_InvDataModule.h"
#include "IvRules.h"

#include "platform/data/Provider.h"
#include "platform/db/Database.h"

#include <algorithm>
#include <map>
#include <tuple>

using namespace ivrules;
using ivsql::number;

namespace {

// These helpers work on the caller's transaction, so the posting reads what it has itself written
// but not yet committed.
QVariantList fetchRow(DbTransaction &tr, const QString &sql, const QVariantHash &params) {
    return ivsql::row(tr, sql, params);
}
QList<QVariantList> fetchAll(DbTransaction &tr, const QString &sql, const QVariantHash &params) {
    return ivsql::rows(tr, sql, params);
}
void run(DbTransaction &tr, const QString &sql, const QVariantHash &params) {
    ivsql::exec(tr, sql, params);
}

// Key columns a voucher line merges by (as the stored posting's line writer): D department, J job,
// C cost centre, T tax code; "N" never merges. A null key never matches.
struct Line {
    // Side is C or D; amount is in base currency and fc in the document's currency. Lines are
    // built by position, so a field moved or inserted here shifts the values in each lines.post
    // call.
    QString account, side;
    double amount = 0, fc = 0;
    QVariant dept, job, cc, tax, typeId, narration;
};

bool sameKey(const QVariant &a, const QVariant &b, bool text) {
    if (!a.isValid() || a.isNull() || !b.isValid() || b.isNull())
        return false;
    // A blank string is not null, so two blank keys do match.
    return text ? a.toString() == b.toString() : a.toLongLong() == b.toLongLong();
}

class Voucher {
public:
    // Adds the line's amounts to the first line with the same account, side and the keys named in
    // match, or appends it. An empty match merges on account and side alone. A merged line keeps
    // the type and narration of the first. A line with a blank account is dropped.
    void post(const Line &l, const QString &match) {
        if (l.account.trimmed().isEmpty())
            return;
        if (match != QLatin1String("N"))
            for (Line &o : lines_)
                if (o.account == l.account && o.side == l.side &&
                    (!match.contains(QLatin1Char('D')) || sameKey(o.dept, l.dept, true)) &&
                    (!match.contains(QLatin1Char('J')) || sameKey(o.job, l.job, true)) &&
                    (!match.contains(QLatin1Char('C')) || sameKey(o.cc, l.cc, false)) &&
                    (!match.contains(QLatin1Char('T')) || sameKey(o.tax, l.tax, true))) {
                    o.amount += l.amount;
                    o.fc += l.fc;
                    return;
                }
        lines_.push_back(l);
    }
    // Open to changes because the advance payment step rewrites narrations after merging.
    std::vector<Line> &lines() { return lines_; }

private:
    std::vector<Line> lines_;
};

// A sales amount as the ledger takes it: less the document discount percentage, without its tax when
// prices include tax.
double salesNet(double net, double discPer, bool inclusive, double taxPerc) {
    // A net of 210 with 10 percent discount gives 189; with 5 percent tax included, 189 / 1.05
    // leaves 180. The discount comes off first.
    double a = net - net * discPer / 100;
    if (inclusive)
        a = a / (1 + taxPerc / 100);
    return a;
}

// Included tax is taken out of the net: 105 at 5 percent holds 5. Otherwise it is added on top:
// 100 at 5 percent gives 5. The document discount is not in here; the caller takes it off the
// total.
double taxOf(double net, double perc, bool inclusive) {
    return inclusive ? net - net / (1 + perc / 100) : net * perc / 100;
}

// The order in which the database groups rows: each key ascending, nulls first.
bool groupLess(const QVariantList &a, const QVariantList &b, int keys) {
    for (int i = 0; i < keys; ++i) {
        const bool an = !a.at(i).isValid() || a.at(i).isNull(), bn = !b.at(i).isValid() || b.at(i).isNull();
        // Exactly one of the two is null, and that one sorts first.
        if (an != bn)
            return an;
        if (an)
            continue;
        // Values that cannot be compared count as equal, and the next key decides.
        const int c = QVariant::compare(a.at(i), b.at(i)) == QPartialOrdering::Less      ? -1
                      : QVariant::compare(a.at(i), b.at(i)) == QPartialOrdering::Greater ? 1
                                                                                         : 0;
        if (c != 0)
            return c < 0;
    }
    return false;
}

}  // namespace

// Posts in the caller's transaction and never commits or rolls back itself; a failure raises and
// leaves that to the caller. Stock moves first, then the voucher lines are built in memory,
// replace the stored ones, and the invoiced delivery orders are closed.
bool TI_DataModule::PostSales(DbTransaction &tr) {
    DataSet &h = cdsInvMas;
    const qint32 code = I(h, "TRAN_CODE");
    const qint32 key = I(h, "INVKEY");
    // Read from the table, so the invoice must already be written in this transaction or before. A
    // missing or zero CONV_RATE becomes 1, because amounts are later divided by it.
    const QVariantList m = fetchRow(
        tr,
        QStringLiteral(
            "SELECT FIN_YR_CODE, INVNO, INVDATE, COALESCE(NULLIF(CONV_RATE, 0), 1), COALESCE(DISC_PER, 0), "
            "PM_ID, COALESCE(RECEIVED_AMOUNT, 0), TAX_INCLUSIVE, ADVANCE_INVNO, TRAN_STATUS FROM I_INVMAS "
            "WHERE INVKEY = :K"),
        {{QStringLiteral("K"), key}});
    if (m.isEmpty())
        throw InitError(QStringLiteral("The invoice must be saved before it is posted."));
    const qint32 year = m.at(0).toInt(), invNo = m.at(1).toInt();
    const QDateTime invDate = m.at(2).toDateTime();
    const double rate = number(m.at(3)), discPer = number(m.at(4)), received = number(m.at(6));
    const bool inclusive = m.at(7).toString() == QLatin1String("Y");

    // Stock first, through the stock engine; the voucher lines are left to this posting.
    run(tr,
        QStringLiteral(
            "SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'MV_CLIENT_LEDGER', '1') FROM RDB$DATABASE"),
        {});
    // The flag belongs to the transaction, not to this call, so it is cleared on both ways out.
    // Left set, it would still hold for later work in the same transaction.
    try {
        run(tr, QStringLiteral("EXECUTE PROCEDURE PROC_UPDATESTOCK(:C, :K, 0)"),
            {{QStringLiteral("C"), code}, {QStringLiteral("K"), key}});
    } catch (...) {
        run(tr,
            QStringLiteral(
                "SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'MV_CLIENT_LEDGER', NULL) FROM RDB$DATABASE"),
            {});
        throw;
    }
    run(tr,
        QStringLiteral(
            "SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'MV_CLIENT_LEDGER', NULL) FROM RDB$DATABASE"),
        {});

    // The voucher head must already exist by now; this method writes only its lines.
    const QVariantList v = fetchRow(
        tr,
        QStringLiteral(
            "SELECT TRAN_NO, TRAN_STATUS FROM TRANHEAD WHERE FIN_YR_CODE = :Y AND TRAN_CODE = :C AND "
            "VOUCHER_NO = :N"),
        {{QStringLiteral("Y"), year}, {QStringLiteral("C"), code}, {QStringLiteral("N"), invNo}});
    // The voucher's own status decides; the invoice's counts only when there is no voucher.
    const bool cancelled = (v.isEmpty() ? m.at(9).toString() : v.at(1).toString()) == QLatin1String("C");
    // No lines are written in this case, but the delivery orders are still looked at.
    if (v.isEmpty() || cancelled) {
        closeInvoicedDeliveryOrders(tr, key);
        return true;
    }
    const qint32 voucher = v.at(0).toInt();

    Voucher lines;
    const QVariantHash doc{
        {QStringLiteral("K"), key}, {QStringLiteral("C"), code}, {QStringLiteral("D"), invDate}};
    // Inventory and cost of sales of the stock products, at the cost of the invoice's date.
    if (SettingInt("IV_AC_POSTING") == 1) {
        // The test on ASSEMBLED also drops lines whose product is not found, despite the left
        // join, since null is in no list.
        for (const QVariantList &l : fetchAll(
                 tr,
                 QStringLiteral(
                     "SELECT D.SLKEY, D.PRODKEY, D.QUANTITY, FUNC_LMFACTOR(D.UNITKEY), D.DEPTCODE, D.JOB_NO, "
                     "D.CCKEY, P.PAC_CODE, P.IAC_CODE FROM I_INVDET D LEFT JOIN I_PRODUCT P ON P.PRODKEY = "
                     "D.PRODKEY WHERE D.INVKEY = :K AND D.QUANTITY > 0 AND P.ASSEMBLED IN (0, 3) ORDER BY "
                     "D.SLKEY"),
                 doc)) {
            const double cost =
                number(fetchRow(tr, QStringLiteral("SELECT AVGCOST FROM PROC_GETAVGCOST(:P, :D, :C, :K)"),
                                {{QStringLiteral("P"), l.at(1)},
                                 {QStringLiteral("D"), invDate},
                                 {QStringLiteral("C"), code},
                                 {QStringLiteral("K"), key}})
                           .value(0));
            // The cost is stored on the invoice line even when it is zero; only the voucher lines
            // are skipped then.
            run(tr, QStringLiteral("UPDATE I_INVDET SET COST = :COST WHERE INVKEY = :K AND SLKEY = :S"),
                {{QStringLiteral("COST"), cost}, {QStringLiteral("K"), key}, {QStringLiteral("S"), l.at(0)}});
            if (cost == 0)
                continue;
            // The account is worked out by the database from the product's PAC_CODE, the job and
            // the cost centre.
            const QString costAccount =
                fetchRow(tr, QStringLiteral("SELECT FUNC_IV_CCENTREAC(:A, :J, :CC) FROM RDB$DATABASE"),
                         {{QStringLiteral("A"), l.at(7)},
                          {QStringLiteral("J"), l.at(5)},
                          {QStringLiteral("CC"), l.at(6)}})
                    .value(0)
                    .toString();
            // Cost times unit factor times quantity: 2 boxes of 12 at a cost of 1.50 are worth 36.
            // At a rate of 2 the foreign amount below is 18, since cost is already in base
            // currency.
            const double value = cost * number(l.at(3)) * number(l.at(2));
            // Quantities are above zero by the query, so only a negative cost or factor turns the
            // value negative. The two lines then swap sides and the amounts stay positive.
            const double abs = std::abs(value);
            // The empty match gathers inventory into one line per account and side, without
            // department or job.
            lines.post({l.at(8).toString(),
                        value >= 0 ? QStringLiteral("C") : QStringLiteral("D"),
                        abs,
                        abs / rate,
                        QVariant(),
                        {},
                        {},
                        {},
                        {},
                        {}},
                       QString());
            // The other half of the pair, with the same amount on the opposite side, so the two
            // balance. It merges per department and job; a line where either is null stays on its
            // own.
            lines.post({costAccount,
                        value >= 0 ? QStringLiteral("D") : QStringLiteral("C"),
                        abs,
                        abs / rate,
                        l.at(4),
                        l.at(5),
                        QVariant(),
                        {},
                        {},
                        {}},
                       QStringLiteral("DJ"));
        }
    }

    // Sales, per account, cost account, department, job, cost centre and tax code.
    QList<QVariantList> groups = fetchAll(
        tr,
        QStringLiteral(
            "SELECT AC_CODE, CAC_CODE, DEPTCODE, JOB_NO, CCKEY, TAX_CODE, SUM(QUANTITY), SUM(QUANTITY * "
            "PRICE "
            "- COALESCE(DISC_AMOUNT, 0)), FUNC_TAXPERC(TAX_CODE), FUNC_IV_CONTRACTAC(AC_CODE, JOB_NO, CCKEY) "
            "FROM I_INVDET WHERE INVKEY = :K GROUP BY AC_CODE, CAC_CODE, DEPTCODE, JOB_NO, CCKEY, TAX_CODE"),
        doc);
    // Only the first six columns are the group's keys. The order matters because merging keeps the
    // first line's place, and the serial numbers follow from it.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const QVariantList &a, const QVariantList &b) { return groupLess(a, b, 6); });
    for (const QVariantList &g : groups) {
        // A group whose quantities sum to zero or less posts no sales, even if its net is not
        // zero.
        if (!(number(g.at(6)) > 0))
            continue;
        // In the document's currency, and so multiplied by the rate for the base amount: 180 at a
        // rate of 3 posts 540.
        const double amount = salesNet(number(g.at(7)), discPer, inclusive, number(g.at(8)));
        // An invalid department, job or cost centre is posted as blank or 0, because a null would
        // never match and such groups would stay apart. Groups that differ only in tax code or
        // CAC_CODE merge here, as neither is in the match.
        lines.post({g.at(9).toString(),
                    QStringLiteral("C"),
                    amount * rate,
                    amount,
                    g.at(2).isValid() ? g.at(2) : QVariant(QStringLiteral("")),
                    g.at(3).isValid() ? g.at(3) : QVariant(QStringLiteral("")),
                    g.at(4).isValid() ? g.at(4) : QVariant(0),
                    {},
                    {},
                    {}},
                   QStringLiteral("DJC"));
    }

    // Charges, one line each.
    for (const QVariantList &c : fetchAll(
             tr,
             QStringLiteral(
                 "SELECT C.SAC_CODE, A.AMOUNT, A.NARRATION, A.DEPTCODE, A.JOB_NO, FUNC_TAXPERC(A.TAX_CODE) "
                 "FROM I_INVACC A LEFT JOIN I_CHARGES C ON C.CHARGEKEY = A.CHARGEKEY WHERE A.INVKEY = :K "
                 "ORDER BY A.SLKEY, A.CHARGEKEY"),
             doc)) {
        // The document discount and included tax come off charges just as they do off sales.
        const double amount = salesNet(number(c.at(1)), discPer, inclusive, number(c.at(5)));
        lines.post({c.at(0).toString(),
                    QStringLiteral("C"),
                    amount * rate,
                    amount,
                    c.at(3),
                    c.at(4),
                    QVariant(),
                    {},
                    {},
                    c.at(2)},
                   QStringLiteral("N"));
    }

    // Tax of the lines, then of the charges, per tax account and code, less the document discount.
    for (const QString &taxable :
         {QStringLiteral(
              "SELECT TAX_CODE, QUANTITY * PRICE - COALESCE(DISC_AMOUNT, 0) FROM I_INVDET WHERE INVKEY = :K"),
          QStringLiteral("SELECT TAX_CODE, AMOUNT FROM I_INVACC WHERE INVKEY = :K")}) {
        // A fresh map for each of the two passes. Tax of the charges still joins that of the
        // lines, because both are posted with match T.
        std::map<std::pair<QString, QString>, double> tax;
        for (const QVariantList &t : fetchAll(
                 tr,
                 QStringLiteral(
                     "SELECT T.RAC_CODE, L.TAX_CODE, L.NET, T.TAX_PERC FROM (%1) L (TAX_CODE, NET) LEFT JOIN "
                     "TAX T ON T.TAX_CODE = L.TAX_CODE WHERE T.TAX_PERC > 0 AND TRIM(COALESCE(T.RAC_CODE, "
                     "'')) "
                     "<> ''")
                     .arg(taxable),
                 doc))
            tax[{t.at(0).toString(), t.at(1).toString()}] +=
                taxOf(number(t.at(2)), number(t.at(3)), inclusive);
        for (const auto &[ids, total] : tax) {
            // Taken off the sum once: tax of 10 with a document discount of 10 percent posts 9.
            const double a = total - total * discPer / 100;
            // With a discount of 100 percent no tax is left, and no empty line is written.
            if (a == 0)
                continue;
            // A negative total goes to the debit side, as the amounts themselves are posted
            // positive.
            lines.post({ids.first,
                        a > 0 ? QStringLiteral("C") : QStringLiteral("D"),
                        std::abs(a) * rate,
                        std::abs(a),
                        {},
                        {},
                        {},
                        ids.second,
                        99,
                        QStringLiteral("Tax Posting")},
                       QStringLiteral("T"));
        }
    }

    // Money received on the invoice.
    if (received > 0) {
        // Without a matching payment method nothing is posted for the money received.
        const QVariantList pm = fetchRow(
            tr,
            QStringLiteral(
                "SELECT PM.PM_TYPE, PM.PM_AC_CODE, PM.TAX_CODE, T.RAC_CODE, COALESCE(T.TAX_PERC, 0) FROM "
                "PAYMENT_METHOD PM LEFT JOIN TAX T ON T.TAX_CODE = PM.TAX_CODE WHERE PM.PM_ID = :P"),
            {{QStringLiteral("P"), m.at(5)}});
        if (!pm.isEmpty() && pm.at(0).toInt() == 1) {
            // The tax held in the advance, which is debited back to the tax account: 105 received
            // at 5 percent gives 5. The received sum itself is not posted for this type.
            const double a = received - received / (1 + number(pm.at(4)) / 100);
            const QString narration =
                QStringLiteral("Tax Posting reversal against advance payment Invoice# ") + m.at(8).toString();
            lines.post(
                {pm.at(3).toString(), QStringLiteral("D"), a * rate, a, {}, {}, {}, pm.at(2), 99, narration},
                QStringLiteral("T"));
            // The reversal may have merged into an earlier debit line that keeps its own
            // narration, so the text is set on the merged line afterwards.
            for (Line &l : lines.lines())
                if (l.account == pm.at(3).toString() && sameKey(l.tax, pm.at(2), true) &&
                    l.side == QLatin1String("D"))
                    l.narration = narration;
        } else if (!pm.isEmpty()) {
            // Other methods debit the full received sum to their own account, on a line that never
            // merges.
            lines.post({pm.at(1).toString(),
                        QStringLiteral("D"),
                        received * rate,
                        received,
                        {},
                        {},
                        {},
                        QStringLiteral(""),
                        {},
                        {}},
                       QStringLiteral("N"));
        }
    }

    // The voucher's lines as built, through its line dataset in the caller's transaction.
    Tranhead.sds.SetTransaction(&tr);
    Trandet.sds.SetTransaction(&tr);
    // Runs on every way out, a raised error included. The datasets are closed and let go of the
    // transaction, which belongs to the caller and may end right after this call.
    struct CloseAfter {
        TI_DataModule &m;
        ~CloseAfter() {
            m.cdsTrandet.Close();
            m.cdsTranhead.Close();
            m.Tranhead.sds.SetTransaction(nullptr);
            m.Trandet.sds.SetTransaction(nullptr);
        }
    } closeAfter{*this};
    Tranhead.sds.SetParam(QStringLiteral("TRAN_CODE"), code);
    Tranhead.sds.SetParam(QStringLiteral("FIN_YR_CODE"), year);
    Tranhead.sds.SetParam(QStringLiteral("VOUCHER_NO"), invNo);
    Tranhead.Reopen();
    Trandet.Reopen();
    // The old lines go first, so posting an invoice again replaces its lines instead of doubling
    // them. Deletions and new lines are written together by ApplyUpdates below.
    while (!cdsTrandet.IsEmpty()) {
        cdsTrandet.First();
        cdsTrandet.Delete();
    }
    int serial = 0;
    // Serial numbers start at 1 and follow the order of building: inventory and cost, sales,
    // charges, tax, money received. Merged lines keep the place of their first part.
    for (const Line &l : lines.lines()) {
        cdsTrandet.Append();
        F(cdsTrandet, "TRAN_CODE").SetAsInteger(code);
        F(cdsTrandet, "TRAN_NO").SetAsInteger(voucher);
        F(cdsTrandet, "SERIAL_NO").SetAsInteger(++serial);
        F(cdsTrandet, "AC_CODE").SetAsString(l.account);
        F(cdsTrandet, "AMOUNT").SetAsFloat(l.amount);
        F(cdsTrandet, "FC_AMOUNT").SetAsFloat(l.fc);
        F(cdsTrandet, "DR_CR").SetAsString(l.side);
        for (const char *n : {"DISC_PERC", "DISC_AMOUNT", "DISC_FC_AMOUNT"}) F(cdsTrandet, n).SetAsFloat(0);
        F(cdsTrandet, "DEPTCODE").SetValue(l.dept);
        F(cdsTrandet, "JOB_NO").SetValue(l.job);
        F(cdsTrandet, "CCKEY").SetValue(l.cc);
        F(cdsTrandet, "TAX_CODE").SetValue(l.tax);
        F(cdsTrandet, "TRAN_TYPE_ID").SetValue(l.typeId);
        F(cdsTrandet, "NARRATION").SetValue(l.narration);
        cdsTrandet.Post();
    }
    // Not a single failed row is accepted, since a voucher with a line missing would not balance.
    if (cdsTrandet.ApplyUpdates(0, tr) > 0)
        throw InitError(QStringLiteral("The voucher lines could not be written."));
    cdsTrandet.CommitUpdates();
    // Needs the new lines in the table, so it comes after ApplyUpdates, in the same transaction.
    run(tr, QStringLiteral("EXECUTE PROCEDURE PROC_IV_BALANCE(:C, :V)"),
        {{QStringLiteral("C"), code}, {QStringLiteral("V"), voucher}});
    closeInvoicedDeliveryOrders(tr, key);
    return true;
}

// A delivery order whose lines this invoice has taken in full, counted in base units, is closed.
void TI_DataModule::closeInvoicedDeliveryOrders(DbTransaction &tr, qint32 invKey) {
    // Adds up what this invoice takes from each active delivery order, in base units. Lines
    // without an order are left out.
    for (const QVariantList &d : fetchAll(
             tr,
             QStringLiteral(
                 "SELECT D.DOKEY, SUM(D.QUANTITY * FUNC_LMFACTOR(D.UNITKEY)) FROM I_INVDET D JOIN I_DOMAS M "
                 "ON "
                 "M.DOKEY = D.DOKEY WHERE D.INVKEY = :K AND D.DOKEY > 0 AND M.TRAN_STATUS = 'A' GROUP BY "
                 "D.DOKEY"),
             {{QStringLiteral("K"), invKey}})) {
        // Counts only the order lines this invoice refers to by DOSLKEY. Base units make different
        // units comparable: 2 boxes of 12 delivered equal 24 pieces invoiced.
        const double delivered = number(
            fetchRow(
                tr,
                QStringLiteral(
                    "SELECT SUM(O.QUANTITY * FUNC_LMFACTOR(O.UNITKEY)) FROM I_DODET O WHERE O.DOKEY = :D AND "
                    "EXISTS (SELECT 1 FROM I_INVDET I WHERE I.INVKEY = :K AND I.DOKEY = O.DOKEY AND "
                    "I.DOSLKEY = "
                    "O.SLKEY)"),
                {{QStringLiteral("D"), d.at(0)}, {QStringLiteral("K"), invKey}})
                .value(0));
        // The tolerance absorbs floating-point residue from the unit factors. With 24 delivered
        // and 20 invoiced, the order's status is left alone.
        if (std::abs(delivered - number(d.at(1))) < 1e-9)
            run(tr, QStringLiteral("UPDATE I_DOMAS SET STATUS = 'C' WHERE DOKEY = :D"),
                {{QStringLiteral("D"), d.at(0)}});
    }
}
