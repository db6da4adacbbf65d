/*
 * Derives tax rows from ledger postings by picking out the entries made on tax accounts and
 * working back from the tax to the amount it was charged on. Callers first load the tax accounts
 * with their rates, then read the vouchers and lines of a date range, then summarise the lines
 * into the vouchers, and last build the rows. The voucher hash and the line list are shared by
 * these steps, joined by transaction code and number. Where a voucher yields several rows, its
 * amount is finally divided among them so that it is not counted repeatedly.
 */
#include "reports/finance/rules/TaxLedger.h"

#include "reports/finance/rules/BalanceCore.h"
#include "reports/finance/rules/FinRuleUtils.h"

#include <algorithm>
#include <cmath>

// Fills two maps: rates by tax code and account together, and rates by account alone. An account
// used by several codes keeps the highest rate in the second map: shared by a 5 and a 10 percent
// code it is listed there with 10, while each pair keeps its own rate.
TaxAccounts LoadTaxAccounts(DbTransaction &tr, bool withSubgroupT, bool withNA) {
    TaxAccounts set;
    DbStatement st(
        tr, QStringLiteral("SELECT TAX_CODE, COALESCE(TAX_PERC, 0), TRIM(COALESCE(PAC_CODE, '')), "
                           "TRIM(COALESCE(RAC_CODE, '')) FROM TAX WHERE :NA = 1 OR TAX_CODE <> 'N/A'"));
    st.setParam(QStringLiteral("NA"), withNA ? 1 : 0);
    st.execute();
    while (st.next()) {
        const QString code = st.value(0).toString();
        const double rate = st.value(1).toDouble();
        for (int c : {2, 3}) {
            const QString ac = st.value(c).toString();
            if (ac.isEmpty())
                continue;
            const auto key = qMakePair(code, ac);
            set.pairs[key] = set.pairs.contains(key) ? std::max(set.pairs[key], rate) : rate;
            set.accounts[ac] = set.accounts.contains(ac) ? std::max(set.accounts[ac], rate) : rate;
        }
    }
    // Must follow the loop above: these accounts enter with rate 0 under "N/A" and just where no
    // entry exists, so a rate found in TAX is not overwritten. Rate 0 later gives a taxable amount
    // of 0.
    if (withSubgroupT) {
        DbStatement t(tr, QStringLiteral(
                              "SELECT M.AC_CODE FROM ACMASTER M JOIN ACLEVEL3 L ON L.L3_CODE = M.PARENT_CODE "
                              "WHERE L.SUBGROUP_TYPE = 'T'"));
        t.execute();
        while (t.next()) {
            const auto key = qMakePair(QStringLiteral("N/A"), t.value(0).toString());
            if (!set.pairs.contains(key))
                set.pairs.insert(key, 0);
            if (!set.accounts.contains(key.second))
                set.accounts.insert(key.second, 0);
        }
    }
    return set;
}

// The headers of the range (cancelled ones left out), then the ledger lines of the range.
void ReadLedger(DbTransaction &tr, const QDate &from, const QDate &to, QHash<VoucherKey, Voucher> &vouchers,
                QList<LedgerLine> &lines) {
    // The left joins keep a header that lacks a control, account or party row, and IS DISTINCT
    // FROM keeps one whose status is null. The discount column is 0 unless the foreign-currency
    // discount is set and the condition from HeaderDiscountOffTheLines holds.
    DbStatement h(
        tr,
        QStringLiteral(
            "SELECT H.TRAN_CODE, H.TRAN_NO, H.FIN_YR_CODE, H.VOUCHER_NO, CAST(H.VOUCHER_DATE AS DATE), "
            "C.TRAN_NAME_AC, C.TRAN_ABBREV, M.AC_NAME, P.REGNO1, "
            "IIF(COALESCE(H.DISC_FC_AMOUNT, 0) = 0, 0, IIF(") +
            HeaderDiscountOffTheLines() +
            QStringLiteral(
                ", COALESCE(H.DISC_AMOUNT, 0), 0)), "
                "H.NARRATION, H.MODULECODE, H.TRAN_STATUS, COALESCE(H.TAX_AMOUNT, 0), "
                "COALESCE(H.AMOUNT, 0) - COALESCE(H.DISC_AMOUNT, 0), H.AC_CODE "
                "FROM TRANHEAD H LEFT JOIN TRANCTRL C ON C.TRAN_CODE = H.TRAN_CODE "
                "LEFT JOIN ACMASTER M ON M.AC_CODE = H.AC_CODE LEFT JOIN PARTYMAS P ON P.AC_CODE = H.AC_CODE "
                "WHERE H.VOUCHER_DATE >= :F AND H.VOUCHER_DATE < :T AND H.TRAN_STATUS IS DISTINCT FROM 'C'"));
    BindDayRange(h, from, to);
    h.execute();
    while (h.next()) {
        Voucher v;
        v.code = h.value(0).toInt();
        v.year = h.value(2).toInt();
        v.voucherNo = h.value(3).toLongLong();
        v.date = h.value(4).toDate();
        v.tranName = h.value(5).toString();
        v.abbrev = h.value(6).toString();
        v.acName = h.value(7).toString();
        v.regno = h.value(8).toString();
        v.disc = h.value(9).toDouble();
        v.narration = h.value(10).toString();
        v.module = h.value(11).toString();
        v.status = h.value(12).toString();
        v.tax = h.value(13).toDouble();
        v.amount = h.value(14).toDouble();
        v.acCode = h.value(15).toString();
        // Keyed by transaction code and TRAN_NO, not by the printed voucher number, because the
        // ledger lines carry the same pair.
        vouchers.insert({v.code, h.value(1).toLongLong()}, v);
    }
    // The order matters later: the tax rows keep it, and ShareVoucherAmounts treats the first row
    // of a voucher differently from the rest. Lines whose header was left out above may still be
    // read here; the later steps skip them when the lookup fails.
    DbStatement l(
        tr, QStringLiteral("SELECT V.TRAN_CODE, V.TRAN_NO, V.SERIAL_NO, V.UNALLOCSLNO, V.AC_CODE, V.AC_NAME, "
                           "COALESCE(V.AMOUNT, 0) - COALESCE(V.DISC_AMOUNT, 0), V.DR_CR, V.NARRATION, "
                           "V.TAX_CODE FROM VI_LEDGER V WHERE V.VOUCHER_DATE BETWEEN :F AND :T "
                           "ORDER BY V.TRAN_CODE, V.TRAN_NO, V.SERIAL_NO"));
    l.setParam(QStringLiteral("F"), from);
    l.setParam(QStringLiteral("T"), to);
    l.execute();
    while (l.next()) {
        LedgerLine line;
        line.voucher = {l.value(0).toInt(), l.value(1).toLongLong()};
        line.serial = l.value(2).toInt();
        line.header = l.value(3).toInt() != line.serial;  // the header's entry carries the code as its serial
        line.acCode = l.value(4).toString();
        line.acName = l.value(5).toString();
        line.net = l.value(6).toDouble();
        // Anything other than "D" counts as a credit; the amount itself is stored without regard
        // to the side.
        line.debit = l.value(7).toString() == QLatin1String("D");
        line.narration = l.value(8).toString();
        line.taxCode = l.value(9).toString();
        lines.append(line);
    }
}

// Per voucher: its first detail line and the signed sum of its lines that are not on tax accounts.
void SummariseVouchers(QHash<VoucherKey, Voucher> &vouchers, const QList<LedgerLine> &lines,
                       const QHash<QString, double> &taxAccounts) {
    // The sums are added onto what the vouchers already hold, so this may run just once for each
    // filled hash; a second pass would double them.
    for (const LedgerLine &l : lines) {
        // The header's entry is the counter-side and would spoil the sum. With 105 debit on the
        // header, 100 credit on sales and 5 credit on tax, the detail lines off the tax accounts
        // give -100; with the header it would be 5.
        if (l.header)
            continue;
        auto it = vouchers.find(l.voucher);
        if (it == vouchers.end())
            continue;
        Voucher &v = *it;
        v.hasLines = true;
        v.lineTaxCodes.insert(l.taxCode);
        // A negative firstSerial means no line was seen yet. Comparing serials finds the lowest
        // one whatever order the lines come in.
        if (v.firstSerial < 0 || l.serial < v.firstSerial) {
            v.firstSerial = l.serial;
            v.firstAcName = l.acName;
            v.firstNarration = l.narration;
        }
        if (!taxAccounts.contains(l.acCode))
            v.saamount += l.debit ? l.net : -l.net;
    }
}

// Copies what the header knows and leaves tax code, debit, credit and taxable amount for the
// caller to fill.
TaxLineRow VoucherRow(const Voucher &v) {
    TaxLineRow r;
    r.code = v.code;
    r.year = v.year;
    r.tranDesc = v.tranName;
    r.abbrev = v.abbrev;
    r.voucherNo = v.voucherNo;
    r.date = v.date;
    r.acCode = v.acCode;
    r.acName = v.acName;
    r.narration = v.narration;
    r.regno = v.regno;
    r.amount = RoundToCurrency(v.amount);
    return r;
}

namespace {

// Journals (5, 19) and till entries (7, whose payments are lines) hold their counter-side among their
// lines: the sum of their lines off the tax accounts is no amount of theirs, a tax line's own base is.
bool counterSideInLines(int code) {
    // For a journal of 100 debit expense, 5 debit tax and 105 credit supplier, the lines off the
    // tax account add up to -5, which is just the tax. At 5 percent the tax line's own base gives
    // the wanted 100.
    return code == 5 || code == 19 || code == 7;
}

}  // namespace

QList<TaxLineRow> TaxLinesOf(const QHash<VoucherKey, Voucher> &vouchers, const QList<LedgerLine> &lines,
                             const TaxAccounts &set, const TaxLineRule &rule) {
    QList<TaxLineRow> out;
    for (const LedgerLine &l : lines) {
        double rate = 0;
        // By pair, the line's own tax code must belong to the account it is posted on; otherwise
        // the account alone decides and the rate is the highest one listed for it. Header entries
        // are not excluded here, unlike in SummariseVouchers.
        if (rule.byPair) {
            const auto key = qMakePair(l.taxCode, l.acCode);
            if (!set.pairs.contains(key))
                continue;
            rate = set.pairs.value(key);
        } else {
            if (!set.accounts.contains(l.acCode))
                continue;
            rate = set.accounts.value(l.acCode);
        }
        const auto vit = vouchers.constFind(l.voucher);
        if (vit == vouchers.constEnd())
            continue;
        const Voucher &v = *vit;
        const double debit = l.debit ? l.net : 0, credit = l.debit ? 0 : l.net;
        // One of the two is 0, so this drops lines whose net amount is zero or negative.
        if (debit + credit <= 0)
            continue;
        const int c = v.code;
        TaxLineRow r = VoucherRow(v);
        r.taxCode = l.taxCode;
        r.debit = RoundToCurrency(debit);
        r.credit = RoundToCurrency(credit);
        // These codes show the tax line's own account name with the narration of the first detail
        // line. Code 14 takes both from the first detail line, and the others show the header's
        // account with the tax line's narration.
        const bool own = c == 5 || c == 19 || c == 3 || c == 4 || c == 16;
        r.acName = c == 14 ? v.firstAcName : own ? l.acName : v.acName;
        r.narration = (own || c == 14) ? v.firstNarration : l.narration;
        // Turned makes a credit positive and a debit negative; otherwise the side is ignored and
        // the tax is positive.
        const double side = rule.turned ? credit - debit : debit + credit;
        // No rate, nothing to gross up: the taxable amount is 0 (never 100 times the tax).
        const double base = rate > 0 ? side * 100 / rate : 0;
        // The sign of the line sum depends on the voucher's side, so its size is taken before the
        // header discount comes off: lines of -100 with a discount of 10 give 90. The taxable
        // amount keeps the sign chosen above.
        r.amount = RoundToCurrency(std::fabs(counterSideInLines(c) ? base : v.saamount) - v.disc);
        r.taxable = RoundToCurrency(base);
        out.append(r);
    }
    // Rows of the excluded codes already hold the base of their own tax line, so there is no
    // common voucher amount to divide.
    ShareVoucherAmounts(out, [](const TaxLineRow &r) { return !counterSideInLines(r.code); });
    return out;
}

// Each row of a voucher arrives with the whole voucher amount, which would count it once per tax
// line. Later rows are cut to their own taxable amount and the first keeps the remainder: 300 with
// taxable amounts 100 and 150 becomes 150 and 150, still 300 in total, the untaxed 50 staying with
// the first row. The rows are changed in place and keep their order.
void ShareVoucherAmounts(QList<TaxLineRow> &rows, const std::function<bool(const TaxLineRow &)> &shared) {
    QHash<QPair<int, qint64>, QList<int>> byVoucher;
    for (int i = 0; i < rows.size(); ++i)
        if (shared(rows[i]))
            byVoucher[{rows[i].code, rows[i].voucherNo + (qint64(rows[i].year) << 40)}].append(i);
    // The year sits above bit 40 of the key, so equal voucher numbers of different years stay
    // apart as long as the numbers are below 2^40. A voucher with a single row keeps its full
    // amount.
    for (const QList<int> &of : byVoucher) {
        if (of.size() < 2)
            continue;
        double others = 0;
        for (int k = 1; k < of.size(); ++k) {
            rows[of[k]].amount = rows[of[k]].taxable;
            others += rows[of[k]].taxable;
        }
        rows[of[0]].amount = RoundToCurrency(rows[of[0]].amount - others);
    }
}
