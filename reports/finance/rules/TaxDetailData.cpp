/*
 * Turns posted vouchers into the rows, totals and captions of a tax report. The transaction rows
 * are derived from ledger entries through the shared tax ledger helpers, while the tax lines and
 * the totals each come from one grouped query on VI_TAX2. All three paths end in the same
 * direction filter, applied row by row after the database has answered. The Build functions work
 * in a transaction handed to them, and the Read functions open a snapshot and delegate to them.
 * Field names and row values are matched by position, so both sides have to change together.
 */
#include "reports/finance/rules/TaxDetailData.h"

#include "platform/data/Currency.h"
#include "reports/finance/rules/FinRuleUtils.h"
#include "reports/finance/rules/TaxLedger.h"
#include "shell/core/DataChain.h"

#include <algorithm>
#include <map>
#include <tuple>

// A code in neither list, such as 7 or 19, passes under Both alone, so the Input and Output
// reports together need not add up to the Both report.
bool PassesTaxDirection(int c, TaxDirection d) {
    switch (d) {
        case TaxDirection::Input:
            return c == 2 || c == 10 || c == 4 || c == 5;
        case TaxDirection::Output:
            return c == 1 || c == 11 || c == 21 || c == 14;
        case TaxDirection::Both:
            break;
    }
    return true;
}

// The helpers build on each other: ReadLedger fills the vouchers and lines, SummariseVouchers adds
// the per-voucher sums, and TaxLinesOf reads those sums. Calling TaxLinesOf before the summary
// would leave it without the sums and first-line texts it takes from there. Rows are then
// completed, sorted, filtered by direction and given their signs.
QList<TaxTransactionRow> BuildTaxTransactions(DbTransaction &tr, const QDate &from, const QDate &to,
                                              bool hideNA, bool hideZeroTax, TaxDirection direction) {
    const TaxAccounts set = LoadTaxAccounts(tr, false, !hideNA);
    QHash<VoucherKey, Voucher> vouchers;
    QList<LedgerLine> lines;
    ReadLedger(tr, from, to, vouchers, lines);
    SummariseVouchers(vouchers, lines, set.accounts);
    QList<TaxTransactionRow> rows;
    for (const TaxLineRow &line : TaxLinesOf(vouchers, lines, set, {false, false})) {
        TaxTransactionRow r;
        static_cast<TaxLineRow &>(r) = line;
        // Cut here, before narrationEx is composed from it further down, so the combined text
        // carries at most 500 characters of narration.
        r.narration = r.narration.left(500);
        rows.append(r);
    }
    // A voucher without tax has no tax line to represent it, so it is added from its header:
    // approved by status "A", header tax 0, codes 1 and 2. Such a row gets the header's net amount
    // and no tax code, debit, credit or taxable amount.
    if (!hideZeroTax) {
        for (auto it = vouchers.cbegin(); it != vouchers.cend(); ++it) {
            const Voucher &v = *it;
            if (v.status != QLatin1String("A") || v.tax != 0 || (v.code != 1 && v.code != 2))
                continue;
            TaxTransactionRow r;
            static_cast<TaxLineRow &>(r) = VoucherRow(v);
            r.narration = r.narration.left(500);
            rows.append(r);
        }
    }
    // The header rows above arrive in hash order, which is arbitrary, so the sort is what makes
    // the output repeatable. It has to be stable: several tax lines of one voucher compare equal
    // and must stay in ledger order.
    std::stable_sort(rows.begin(), rows.end(), [](const TaxTransactionRow &a, const TaxTransactionRow &b) {
        return std::tie(a.date, a.code, a.voucherNo) < std::tie(b.date, b.code, b.voucherNo);
    });
    QList<TaxTransactionRow> kept;
    for (TaxTransactionRow &r : rows) {
        if (!PassesTaxDirection(r.code, direction))
            continue;
        // These codes print their amounts as they are, the others negated; the tax needs no such
        // choice because debit minus credit carries its own sign. Code 2 with amount 100 and a
        // debit of 5 gives 100, 5 and total 105; code 1 with amount 100 and a credit of 5 gives
        // -100, -5 and total -105.
        const bool plain = r.code == 2 || r.code == 4 || r.code == 5 || r.code == 11;
        const Currency amount = Currency::fromDouble(r.amount), taxable = Currency::fromDouble(r.taxable);
        const Currency tax = Currency::fromDouble(r.debit) - Currency::fromDouble(r.credit);
        r.amount2 = (plain ? amount : -amount).toDouble();
        r.taxable2 = (plain ? taxable : -taxable).toDouble();
        r.tax2 = tax.toDouble();
        r.total = ((plain ? amount : -amount) + tax).toDouble();
        const QString narration = r.narration.trimmed();
        // A blank narration or the bare text "TAX POSTING", in any case, tells the reader nothing,
        // so the account name then stands alone without a second line.
        r.narrationEx = narration.isEmpty() || narration.toUpper() == QLatin1String("TAX POSTING")
                            ? r.acName.trimmed()
                            : r.acName.trimmed() + QLatin1Char('\n') + narration;
        kept.append(r);
    }
    return kept;
}

// Nineteen names, paired by index with TaxTransactionValues: a field inserted in one list must go
// to the same place in the other, or every later column shows its neighbour's value.
QStringList TaxTransactionFields() {
    return {
        QStringLiteral("TRAN_CODE"),       QStringLiteral("TRAN_DESC"),    QStringLiteral("TRAN_ABBREV"),
        QStringLiteral("VOUCHER_NO"),      QStringLiteral("VOUCHER_DATE"), QStringLiteral("AC_CODE"),
        QStringLiteral("AC_NAME"),         QStringLiteral("NARRATION"),    QStringLiteral("REGNO"),
        QStringLiteral("TAX_CODE"),        QStringLiteral("AMOUNT"),       QStringLiteral("TAXABLE_AMOUNT"),
        QStringLiteral("DEBIT"),           QStringLiteral("CREDIT"),       QStringLiteral("amount2"),
        QStringLiteral("taxable_amount2"), QStringLiteral("tax_amount2"),  QStringLiteral("total"),
        QStringLiteral("narrationex")};
}

QVariantList TaxTransactionValues(const TaxTransactionRow &r) {
    return {r.code,      r.tranDesc, r.abbrev,  r.voucherNo, r.date,       r.acCode, r.acName,
            r.narration, r.regno,    r.taxCode, r.amount,    r.taxable,    r.debit,  r.credit,
            r.amount2,   r.taxable2, r.tax2,    r.total,     r.narrationEx};
}

// The first fifteen names follow the SELECT columns of BuildTaxLines, and the sixteenth is the
// total appended there after the query.
QStringList TaxLineFields() {
    return {QStringLiteral("voucher_date"), QStringLiteral("tran_abbrev"), QStringLiteral("tran_code"),
            QStringLiteral("voucher_no"),   QStringLiteral("inv_no"),      QStringLiteral("inv_date"),
            QStringLiteral("ac_name"),      QStringLiteral("vat_no"),      QStringLiteral("cr_no"),
            QStringLiteral("narration"),    QStringLiteral("tax_code"),    QStringLiteral("tax_perc"),
            QStringLiteral("amount"),       QStringLiteral("tax_amount"),  QStringLiteral("net_amount"),
            QStringLiteral("TOTAL_AMOUNT")};
}

// The options add fixed pieces of SQL text, and the dates are bound. The conditions stand in the
// WHERE clause, so they drop rows of the view before the sums are formed.
QList<QVariantList> BuildTaxLines(DbTransaction &tr, const TaxLineOptions &o) {
    QString sql = QStringLiteral(
        "SELECT voucher_date, tran_abbrev, tran_code, voucher_no, inv_no, inv_date, ac_name, vat_no, cr_no, "
        "narration, tax_code, tax_perc, SUM(amount), SUM(tax_amount), SUM(net_amount) FROM VI_TAX2 "
        "WHERE voucher_date >= :F AND voucher_date < :T");
    if (o.hideNA)
        sql += QStringLiteral(" AND tax_code IS NOT NULL AND tax_code NOT IN ('N/A', '')");
    // IS DISTINCT FROM keeps rows whose tax code is null; a plain <> would drop them along with
    // ZVAT.
    if (o.hideZVAT)
        sql += QStringLiteral(" AND tax_code IS DISTINCT FROM 'ZVAT'");
    // Tests each view row, not the group's sum: rows of +5 and -5 in one group both stay, and the
    // group appears with tax 0.
    if (o.hideZeroTax)
        sql += QStringLiteral(" AND tax_amount <> 0");
    sql += QStringLiteral(
        " GROUP BY voucher_date, tran_abbrev, tran_code, voucher_no, inv_no, inv_date, ac_name, "
        "vat_no, cr_no, narration, tax_code, tax_perc ORDER BY ");
    // The grouping changes the order and not the summing, so that rows of one tax or type come
    // together. The text so far ends in ORDER BY, so every grouping has to append its columns here
    // or the statement is incomplete.
    switch (o.grouping) {
        case TaxGrouping::None:
            sql += QStringLiteral("voucher_date, tran_abbrev, voucher_no");
            break;
        case TaxGrouping::ByTax:
            sql += QStringLiteral("tax_code, voucher_date, tran_abbrev, voucher_no");
            break;
        case TaxGrouping::ByType:
            sql += QStringLiteral("tran_abbrev, voucher_date, voucher_no");
            break;
    }
    DbStatement st(tr, sql);
    BindDayRange(st, o.from, o.to);
    st.execute();
    QList<QVariantList> rows;
    while (st.next()) {
        if (!PassesTaxDirection(st.value(2).toInt(), o.direction))
            continue;
        QVariantList r;
        for (int i = 0; i < 15; ++i) r.append(st.value(i));
        // Columns 12, 13 and 14 are the three sums: amount, tax and net amount.
        for (int i : {12, 13, 14}) r[i] = RoundToCurrency(r[i].toDouble());
        // Added from the already rounded amount and tax, so the total agrees with the two figures
        // in the same row.
        r.append(
            (Currency::fromDouble(r[12].toDouble()) + Currency::fromDouble(r[13].toDouble())).toDouble());
        rows.append(r);
    }
    return rows;
}

QList<TaxTotalRow> BuildTaxTotals(DbTransaction &tr, const QDate &from, const QDate &to,
                                  TaxDirection direction, const QString &chosenTax, bool hideNA,
                                  bool hideZVAT) {
    // Three groupings, kept apart even where two give the same figures.
    DbStatement st(
        tr,
        QStringLiteral(
            "SELECT tax_code, tran_code, tran_abbrev, SUM(tax_amount) FROM VI_TAX2 "
            "WHERE voucher_date >= :F AND voucher_date < :T AND tax_amount <> 0 "
            "GROUP BY tax_code, tran_code, tran_abbrev "
            "UNION ALL SELECT COALESCE(tax_code, 'N/A'), tran_code, tran_abbrev, SUM(amount) FROM VI_TAX2 "
            "WHERE voucher_date >= :F AND voucher_date < :T AND tax_amount = 0 "
            "GROUP BY 1, tran_code, tran_abbrev "
            "UNION ALL SELECT CAST(' Taxable' AS VARCHAR(10)), tran_code, tran_abbrev, SUM(amount) "
            "FROM VI_TAX2 WHERE voucher_date >= :F AND voucher_date < :T AND amount <> 0 AND tax_amount <> 0 "
            "GROUP BY 1, tran_code, tran_abbrev ORDER BY 1, 2, 3"));
    // The range names F and T occur in all three parts of the union, and this one call binds them
    // for the whole statement. A view row of 100 with tax 5 under VAT5 gives 5 under "VAT5" and
    // 100 under " Taxable"; a row of 40 with tax 0 under ZVAT gives 40 under "ZVAT".
    BindDayRange(st, from, to);
    st.execute();
    QList<TaxTotalRow> rows;
    while (st.next()) {
        TaxTotalRow r{st.value(0).toString(), st.value(1).toInt(), st.value(2).toString(),
                      RoundToCurrency(st.value(3).toDouble())};
        if (!PassesTaxDirection(r.tranCode, direction))
            continue;
        // A chosen tax must match exactly, which also removes the " Taxable" rows, and the two
        // hide options are then ignored.
        if (!chosenTax.isEmpty()) {
            if (r.tax != chosenTax)
                continue;
        } else {
            // The null test is for the first part of the union, which passes the tax code through
            // as stored; the second part already turns null into "N/A".
            if (hideNA && (st.isNull(0) || r.tax.isEmpty() || r.tax == QLatin1String("N/A")))
                continue;
            if (hideZVAT && r.tax == QLatin1String("ZVAT"))
                continue;
        }
        rows.append(r);
    }
    return rows;
}

// " Taxable" is matched with its leading blank, exactly as BuildTaxTotals writes it, so the two
// texts must stay the same. With direction Both it keeps its own text.
QString TaxColumnCaption(const QString &caption, TaxDirection direction) {
    QString text = caption;
    if (caption == QLatin1String(" Taxable")) {
        if (direction == TaxDirection::Input)
            text = QStringLiteral("Taxable Purchase");
        else if (direction == TaxDirection::Output)
            text = QStringLiteral("Taxable Sales");
    } else if (caption == QLatin1String("VAT") || caption == QLatin1String("VAT5")) {
        text = QStringLiteral("VAT 5%");
    } else if (caption == QLatin1String("VAT10")) {
        text = QStringLiteral("VAT 10%");
    } else if (caption == QLatin1String("ZVAT")) {
        text = QStringLiteral("VAT 0%");
    }
    // "VAT 5%" has 6 characters and gets ten blanks in front; "Taxable Purchase" has exactly 16
    // and is returned unchanged, as is anything longer.
    return text.size() < 16 ? text.rightJustified(16, QLatin1Char(' ')) : text;
}

// ---- the tax detail screen's reads
// ----------------------------------------------------------------------

QList<TaxCodeRow> ReadTaxCodes() {
    QList<TaxCodeRow> codes;
    DbTransaction tr(DirectConnection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, QStringLiteral("SELECT TAX_CODE, TAX_NAME FROM TAX ORDER BY TAX_CODE"));
    st.execute();
    while (st.next()) codes.append({st.value(0).toString(), st.value(1).toString()});
    // The rows are already copied into the list, so the statement can be closed before its
    // transaction ends.
    st.close();
    tr.commit();
    return codes;
}

QList<TaxTransactionRow> ReadTaxTransactions(const QDate &from, const QDate &to, bool hideNA,
                                             bool hideZeroTax, TaxDirection direction) {
    // The builder runs several queries, for tax accounts, headers and ledger lines. One snapshot
    // makes them see the same state, so a voucher posted in between cannot show up with lines but
    // no header.
    return ReadAccountsSnapshot([&](DbTransaction &tr) {
        return BuildTaxTransactions(tr, from, to, hideNA, hideZeroTax, direction);
    });
}

QList<QVariantList> ReadTaxLines(const TaxLineOptions &options) {
    return ReadAccountsSnapshot([&](DbTransaction &tr) { return BuildTaxLines(tr, options); });
}

QList<TaxTotalRow> ReadTaxTotals(const QDate &from, const QDate &to, TaxDirection direction,
                                 const QString &chosenTax, bool hideNA, bool hideZVAT) {
    return ReadAccountsSnapshot([&](DbTransaction &tr) {
        return BuildTaxTotals(tr, from, to, direction, chosenTax, hideNA, hideZVAT);
    });
}
