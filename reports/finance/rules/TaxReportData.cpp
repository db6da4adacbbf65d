/*
 * Builds the datasets behind the tax summary reports and reads the branch and registration details
 * their screen needs. ReadTaxSummary opens one transaction and runs the builder it is given, a
 * choice ChooseTaxBuilder derives from the installed packages and the base currency. Both VAT
 * builders take vouchers and lines from ReadLedger, have SummariseVouchers complete the vouchers,
 * turn tax lines into rows, then sort and write them. The GST builder instead queries the voucher
 * headers itself, because its columns depend on the taxes used in the range. Everywhere the field
 * definitions and the row values are separate lists matched by position alone, so a change to one
 * needs the same change to the other.
 */
#include "reports/finance/rules/TaxReportData.h"

#include "platform/data/Currency.h"
#include "platform/office/Rtf.h"
#include "reports/finance/rules/FinRuleUtils.h"
#include "reports/finance/rules/TaxLedger.h"
#include "shell/core/DataChain.h"
#include "shell/core/TextUtils.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

using SummaryRow = TaxLineRow;

QList<SummaryRow> TaxLineRows(const QHash<VoucherKey, Voucher> &vouchers, const QList<LedgerLine> &lines,
                              const TaxAccounts &set, bool accountsOnly) {
    // The braces set byPair and turned, which move together here: accountsOnly matches a line by
    // its account alone and counts credit less debit, otherwise the tax code and account must form
    // a known pair and the side is debit plus credit.
    return TaxLinesOf(vouchers, lines, set, {!accountsOnly, accountsOnly});
}

// The first lines of the documents of the range, by transaction code and document number.
struct FirstLines {
    // The keys hold no year, so documents of one code and number in different years of the range
    // share an entry, and the first one read keeps it.
    QHash<QPair<int, qint64>, QString> invDet, invAcc, pchDet, tranDet;
};

FirstLines LoadFirstLines(DbTransaction &tr, const QDate &from, const QDate &to) {
    FirstLines f;
    // Relies on each query sorting by code, number and line key: the first row met for a document
    // is its first line and the later ones are skipped. The SQL must return code, number and text
    // in that order; rich marks text stored as RTF, which is reduced to trimmed plain text.
    auto load = [&](const QString &sql, QHash<QPair<int, qint64>, QString> &into, bool rich) {
        DbStatement st(tr, sql);
        BindDayRange(st, from, to);
        st.execute();
        while (st.next()) {
            const QPair<int, qint64> key{st.value(0).toInt(), st.value(1).toLongLong()};
            if (into.contains(key))
                continue;
            into.insert(key,
                        rich ? rtfToPlainText(st.value(2).toByteArray()).trimmed() : st.value(2).toString());
        }
    };
    load(QStringLiteral(
             "SELECT M.TRAN_CODE, M.INVNO, D.PRODDESC FROM I_INVMAS M JOIN I_INVDET D ON D.INVKEY = M.INVKEY "
             "WHERE M.INVDATE >= :F AND M.INVDATE < :T ORDER BY M.TRAN_CODE, M.INVNO, D.SLKEY"),
         f.invDet, false);
    // These descriptions are the only ones loaded as rich text. BuildVatSummary uses them when a
    // sales document has no product line.
    load(QStringLiteral("SELECT M.TRAN_CODE, M.INVNO, A.DESCRIPTION FROM I_INVMAS M JOIN I_INVACC A "
                        "ON A.INVKEY = M.INVKEY WHERE M.INVDATE >= :F AND M.INVDATE < :T "
                        "ORDER BY M.TRAN_CODE, M.INVNO, A.SLKEY"),
         f.invAcc, true);
    load(QStringLiteral(
             "SELECT M.TRAN_CODE, M.PCHNO, D.PRODDESC FROM I_PCHMAS M JOIN I_PCHDET D ON D.PCHKEY = M.PCHKEY "
             "WHERE M.PCHDATE >= :F AND M.PCHDATE < :T ORDER BY M.TRAN_CODE, M.PCHNO, D.SLKEY"),
         f.pchDet, false);
    load(QStringLiteral("SELECT H.TRAN_CODE, H.VOUCHER_NO, D.NARRATION FROM TRANHEAD H JOIN TRANDET D "
                        "ON D.TRAN_CODE = H.TRAN_CODE AND D.TRAN_NO = H.TRAN_NO "
                        "WHERE H.VOUCHER_DATE >= :F AND H.VOUCHER_DATE < :T "
                        "ORDER BY H.TRAN_CODE, H.VOUCHER_NO, D.SERIAL_NO"),
         f.tranDet, false);
    return f;
}

// The narration of the inventory sales document of the same year, code and number.
QHash<QPair<int, QPair<int, qint64>>, QString> LoadSalesNarrations(DbTransaction &tr) {
    QHash<QPair<int, QPair<int, qint64>>, QString> out;
    // Reads the whole table without a date range, so the year has to be part of the key; without
    // it the same number in another year would overwrite the entry.
    DbStatement st(tr, QStringLiteral("SELECT FIN_YR_CODE, TRAN_CODE, INVNO, NARRATION FROM I_INVMAS"));
    st.execute();
    while (st.next())
        out.insert({st.value(0).toInt(), {st.value(1).toInt(), st.value(2).toLongLong()}},
                   st.value(3).toString());
    return out;
}

// The tax code of the first line of an inventory invoice (code 1) or purchase (code 2), by year and number.
QHash<QPair<int, QPair<int, qint64>>, QString> LoadDocumentTaxCodes(DbTransaction &tr) {
    QHash<QPair<int, QPair<int, qint64>>, QString> out;
    // The purchase query returns a constant 2 as its code and counts a missing code as 2, so that
    // the keys of both queries match the year, code and number of a ledger voucher. As above, the
    // sort by line key lets the first line win.
    for (const QString &sql :
         {QStringLiteral(
              "SELECT M.FIN_YR_CODE, M.TRAN_CODE, M.INVNO, D.TAX_CODE FROM I_INVMAS M JOIN I_INVDET D "
              "ON D.INVKEY = M.INVKEY WHERE M.TRAN_CODE = 1 ORDER BY M.FIN_YR_CODE, M.INVNO, D.SLKEY"),
          QStringLiteral("SELECT M.FIN_YR_CODE, 2, M.PCHNO, D.TAX_CODE FROM I_PCHMAS M JOIN I_PCHDET D "
                         "ON D.PCHKEY = M.PCHKEY WHERE COALESCE(M.TRAN_CODE, 2) = 2 "
                         "ORDER BY M.FIN_YR_CODE, M.PCHNO, D.SLKEY")}) {
        DbStatement st(tr, sql);
        st.execute();
        while (st.next()) {
            const QPair<int, QPair<int, qint64>> key{st.value(0).toInt(),
                                                     {st.value(1).toInt(), st.value(2).toLongLong()}};
            if (!out.contains(key))
                out.insert(key, st.value(3).toString());
        }
    }
    return out;
}

// The sort must be stable: the rows of one voucher compare equal here, and their incoming order
// carries meaning, since the first of them holds the remainder of the voucher's amount. It also
// merges untaxed rows, appended at the end, into their places among the taxed ones.
void SortRows(QList<SummaryRow> &rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const SummaryRow &a, const SummaryRow &b) {
        if (a.code != b.code)
            return a.code < b.code;
        if (a.abbrev != b.abbrev)
            return a.abbrev < b.abbrev;
        return a.voucherNo < b.voucherNo;
    });
}

// The order here is the order in which FillSummary lists its values; non_taxable, when present,
// stands between taxable_amount and debit.
QList<FieldDef> SummaryFields(bool withNonTaxable) {
    QList<FieldDef> defs = {
        RuleField("tran_code", FieldType::Integer),     RuleField("tran_desc", FieldType::String, 30),
        RuleField("tran_abbrev", FieldType::String, 3), RuleField("voucher_no", FieldType::LargeInt),
        RuleField("voucher_date", FieldType::Date),     RuleField("ac_name", FieldType::String, 100),
        RuleField("narration", FieldType::String, 500), RuleField("regno", FieldType::String, 25),
        RuleField("tax_code", FieldType::String, 5),    RuleField("amount", FieldType::Float),
        RuleField("taxable_amount", FieldType::Float)};
    if (withNonTaxable)
        defs.append(RuleField("non_taxable", FieldType::Float));
    for (const char *n : {"debit", "credit", "total"}) defs.append(RuleField(n, FieldType::Float));
    return defs;
}

void FillSummary(const QList<SummaryRow> &rows, bool withNonTaxable, DataSet &out) {
    RecreateRows(out, SummaryFields(withNonTaxable));
    for (const SummaryRow &r : rows) {
        QVariantList values = {r.code,      r.tranDesc, r.abbrev,  r.voucherNo, r.date,   r.acName,
                               r.narration, r.regno,    r.taxCode, r.amount,    r.taxable};
        if (withNonTaxable)
            values.append((Currency::fromDouble(r.amount) - Currency::fromDouble(r.taxable)).toDouble());
        values << r.debit << r.credit
               << (Currency::fromDouble(r.debit) - Currency::fromDouble(r.credit)).toDouble();
        out.AppendRecord(values);
    }
    out.First();
}

}  // namespace

// Without the IV package the accounts summary is chosen whatever the currency. With it, a base
// currency of INR, in any case and with surrounding blanks ignored, selects GST and any other
// selects VAT. The comma in the joined list keeps the end of one code and the start of the next
// from reading as a match.
TaxBuilder ChooseTaxBuilder(const QStringList &installedPackages, const QString &baseCurrency) {
    const QString packages = installedPackages.join(QLatin1Char(','));
    auto has = [&](const char *code) { return packages.contains(QLatin1String(code), Qt::CaseInsensitive); };
    if (has("IV"))
        return baseCurrency.trimmed().compare(QLatin1String("INR"), Qt::CaseInsensitive) == 0
                   ? TaxBuilder::GstSummary
                   : TaxBuilder::VatSummary;
    return TaxBuilder::AccountsVatSummary;
}

// Lists tax lines first, then adds rows for vouchers that bear no tax, so that the report covers
// both. The ledger must be read and summarised before either step, as both work from the completed
// vouchers.
void BuildVatSummary(DbTransaction &tr, const QDate &from, const QDate &to, bool itemDetails, DataSet &out) {
    const TaxAccounts set = LoadTaxAccounts(tr, true, false);
    QHash<VoucherKey, Voucher> vouchers;
    QList<LedgerLine> lines;
    ReadLedger(tr, from, to, vouchers, lines);
    QHash<QString, double> accounts;
    // Takes the accounts from the pairs rather than from set.accounts, so the tax sub-group
    // accounts, which are added as pairs under "N/A", are kept out of the voucher nets too. The 0
    // is a filler: this map is used for its keys, not for rates.
    for (auto it = set.pairs.cbegin(); it != set.pairs.cend(); ++it) accounts.insert(it.key().second, 0);
    SummariseVouchers(vouchers, lines, accounts);
    QList<SummaryRow> rows = TaxLineRows(vouchers, lines, set, false);

    // Vouchers without tax: one row per distinct tax code of their lines.
    const auto documentCodes = LoadDocumentTaxCodes(tr);
    QList<SummaryRow> untaxed;
    for (auto it = vouchers.cbegin(); it != vouchers.cend(); ++it) {
        const Voucher &v = *it;
        // Only active vouchers of these five transaction codes qualify, and one with any tax
        // amount is left to the tax line rows above, which keeps it from being listed twice.
        if (v.status != QLatin1String("A") || v.tax != 0 || !QList<int>{1, 2, 10, 11, 21}.contains(v.code))
            continue;
        QStringList codes;
        // For an inventory invoice or purchase the tax code comes from the first line of the
        // document itself, not from its ledger lines. If the document is not found, the lookup
        // yields an empty code and the voucher still gets one row.
        const bool inventory = v.module == QLatin1String("I") && (v.code == 1 || v.code == 2);
        if (inventory && v.hasLines)
            codes.append(documentCodes.value({v.year, {v.code, v.voucherNo}}));
        else
            codes = QStringList(v.lineTaxCodes.cbegin(), v.lineTaxCodes.cend());
        // A voucher with no codes at all must still appear, so it gets a single row with a blank
        // tax code.
        if (codes.isEmpty())
            codes.append(QString());
        codes.sort();
        for (const QString &code : codes) {
            SummaryRow r = VoucherRow(v);
            r.taxCode = code;
            untaxed.append(r);
        }
    }
    // The vouchers come out of a hash in no fixed order, so this sort makes the result repeatable.
    // It also settles which row is first when the amount is shared next: a voucher of 500 with
    // codes A and B shows 500 on the A row and 0 on the B row.
    std::sort(untaxed.begin(), untaxed.end(), [](const SummaryRow &a, const SummaryRow &b) {
        return std::tie(a.code, a.voucherNo, a.taxCode) < std::tie(b.code, b.voucherNo, b.taxCode);
    });
    // A voucher of several tax codes shows its amount on its first row alone.
    ShareVoucherAmounts(untaxed, [](const SummaryRow &) { return true; });
    rows.append(untaxed);
    SortRows(rows);

    // Replaces the narration of every row, taxed or not. The sales document's narration is the
    // starting value, and is empty where no such document exists; the first line found then takes
    // its place.
    if (itemDetails) {
        const auto narrations = LoadSalesNarrations(tr);
        const FirstLines first = LoadFirstLines(tr, from, to);
        for (SummaryRow &r : rows) {
            r.narration = narrations.value({r.year, {r.code, r.voucherNo}});
            const QPair<int, qint64> key{r.code, r.voucherNo};
            const QString detail = first.tranDet.value(key);
            // The order of the tests sets the preference: product line, then account line for
            // codes 1 and 21, product line for code 2, and the ledger's detail line last. A
            // document line wins by being present, even with blank text, while the ledger detail
            // is used only when it has text.
            if ((r.code == 1 || r.code == 21) && first.invDet.contains(key))
                r.narration = first.invDet.value(key);
            else if ((r.code == 1 || r.code == 21) && first.invAcc.contains(key))
                r.narration = first.invAcc.value(key);
            else if (r.code == 2 && first.pchDet.contains(key))
                r.narration = first.pchDet.value(key);
            else if (!detail.isEmpty())
                r.narration = detail;
        }
    }
    FillSummary(rows, true, out);
}

// Matches lines by tax account alone, ignoring their tax codes, and adds no rows for untaxed
// vouchers, hence no non_taxable column either.
void BuildAccountsVatSummary(DbTransaction &tr, const QDate &from, const QDate &to, DataSet &out) {
    const TaxAccounts set = LoadTaxAccounts(tr, false, false);
    QHash<VoucherKey, Voucher> vouchers;
    QList<LedgerLine> lines;
    ReadLedger(tr, from, to, vouchers, lines);
    SummariseVouchers(vouchers, lines, set.accounts);
    QList<SummaryRow> rows = TaxLineRows(vouchers, lines, set, true);
    SortRows(rows);
    FillSummary(rows, false, out);
}

// Halves an amount at four decimals with ties to the even digit. For 0.0003 there are 3 units, the
// half truncates to 1, which is odd, so it becomes 2 and the result is 0.0002; for 0.0005 the half
// is 2, already even, and the result is also 0.0002. Negative amounts mirror this.
double HalfTaxToEven(double tax) {
    // Rounded rather than cut off, since the product of a binary double may fall just below the
    // whole number it stands for.
    const qint64 units = qint64(std::llround(tax * 10000));
    qint64 half = units / 2;  // toward zero
    if (units % 2 != 0 && (half % 2 != 0))
        half += units > 0 ? 1 : -1;  // a tie goes to the even neighbour
    return double(half) / 10000;
}

namespace {

// A tax column of the summary: a tax code used in the range by the report's branch.
struct TaxColumn {
    // branchReg is the registration number of the voucher's branch, empty when the branch has none
    // on record.
    QString code, name, branchReg;
};

// A row of the summary with the values of its fields in their order.
struct GstRow {
    // The first three members repeat entries of values so that the sort can compare typed fields
    // instead of variants.
    QString taxDesc;
    int code = 0;
    qint64 voucherNo = 0;
    QVariantList values;
};

// The tax codes used in the range by the report's branch, in the order they first occur.
QList<TaxColumn> readTaxColumns(DbTransaction &tr, const GstOptions &o) {
    QList<TaxColumn> taxes;
    // Only taxes with a rate above zero earn a column. The sort decides which tax becomes TAX1,
    // and a voucher without a branch counts as having a blank branch code.
    DbStatement st(
        tr, QStringLiteral(
                "SELECT D.TAX_CODE, T.TAX_NAME, B.REGNO1 FROM TRANDET D "
                "JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO "
                "JOIN TAX T ON T.TAX_CODE = D.TAX_CODE LEFT JOIN BRANCH B ON B.BRANCH_CODE = H.BRANCH_CODE "
                "WHERE H.TRAN_STATUS = 'A' AND H.TRAN_CODE IN (1, 2, 10, 11, 21) AND T.TAX_PERC > 0 "
                "AND H.VOUCHER_DATE >= :F AND H.VOUCHER_DATE < :T "
                "AND COALESCE(H.BRANCH_CODE, '') = :BRANCH "
                "ORDER BY H.TRAN_CODE, H.TRAN_NO, H.VOUCHER_NO, D.SERIAL_NO"));
    BindDayRange(st, o.from, o.to);
    st.setParam(QStringLiteral("BRANCH"), o.branchCode);
    st.execute();
    QSet<QString> seen;
    while (st.next()) {
        TaxColumn t{st.value(0).toString(), st.value(1).toString(), st.value(2).toString()};
        // The separator character keeps different triples apart: without it code A with name BC
        // would give the same key as code AB with name C. A tax code seen under a second name or
        // registration gets a column of its own.
        const QString key = t.code + QChar(1) + t.name + QChar(1) + t.branchReg;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        taxes.append(t);
    }
    return taxes;
}

// The amounts of each voucher's lines by tax code.
QHash<VoucherKey, QHash<QString, double>> readLineSums(DbTransaction &tr, const GstOptions &o) {
    // Keyed by TRAN_NO, the ledger's internal number, not by the voucher number shown on the
    // report. The grouping returns one row per voucher and tax code, so insert never replaces a
    // sum.
    QHash<VoucherKey, QHash<QString, double>> lineSums;
    DbStatement st(tr, QStringLiteral("SELECT D.TRAN_CODE, D.TRAN_NO, D.TAX_CODE, SUM(COALESCE(D.AMOUNT, 0)) "
                                      "FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE "
                                      "AND H.TRAN_NO = D.TRAN_NO WHERE H.TRAN_STATUS = 'A' "
                                      "AND H.TRAN_CODE IN (1, 2, 10, 11, 21) AND H.VOUCHER_DATE >= :F "
                                      "AND H.VOUCHER_DATE < :T AND D.TAX_CODE IS NOT NULL "
                                      "GROUP BY D.TRAN_CODE, D.TRAN_NO, D.TAX_CODE"));
    BindDayRange(st, o.from, o.to);
    st.execute();
    while (st.next())
        lineSums[{st.value(0).toInt(), st.value(1).toLongLong()}].insert(st.value(2).toString(),
                                                                         st.value(3).toDouble());
    return lineSums;
}

// The vouchers of the range with their amounts and, per tax column, the amount of their lines of that
// tax; in order of side, kind and number.
QList<GstRow> readGstRows(DbTransaction &tr, const GstOptions &o, const QList<TaxColumn> &taxes,
                          const QHash<VoucherKey, QHash<QString, double>> &lineSums) {
    QList<GstRow> rows;
    // The columns are read by position below, so a new one belongs at the end. The inner join to
    // PARTYMAS limits the result to vouchers whose account is a party. The invoice and its
    // additional narration are joined only for module I, so their columns are null for module A.
    QString sql = QStringLiteral(
        "SELECT H.TRAN_CODE, H.TRAN_NO, C.TRAN_ABBREV, H.VOUCHER_NO, CAST(H.VOUCHER_DATE AS DATE), "
        "M.AC_NAME, "
        "H.DOC_CR_REF, P.REGNO1, A.UFLD1, P.A_CODE, "
        "UPPER(COALESCE(NULLIF(TRIM(A.ADDRESS3), ''), NULLIF(TRIM(A.ADDRESS2), ''), "
        "NULLIF(TRIM(A.ADDRESS1), ''))), "
        "COALESCE(H.AMOUNT, 0), COALESCE(H.DISC_AMOUNT, 0), COALESCE(H.TAX_AMOUNT, 0), H.MODULECODE, "
        "COALESCE(NULLIF(TRIM(P.ADDRESS3), ''), NULLIF(TRIM(P.ADDRESS2), ''), P.ADDRESS1) "
        "FROM TRANHEAD H JOIN ACMASTER M ON M.AC_CODE = H.AC_CODE JOIN PARTYMAS P ON P.AC_CODE = "
        "H.AC_CODE "
        "LEFT JOIN TRANCTRL C ON C.TRAN_CODE = H.TRAN_CODE "
        "LEFT JOIN I_INVMAS I ON H.MODULECODE = 'I' AND I.FIN_YR_CODE = H.FIN_YR_CODE "
        "AND I.TRAN_CODE = H.TRAN_CODE AND I.INVNO = H.VOUCHER_NO "
        "LEFT JOIN I_ADDLNARR A ON A.TRAN_CODE = I.TRAN_CODE AND A.TRAN_KEY = I.INVKEY "
        "WHERE H.TRAN_STATUS = 'A' AND H.TRAN_CODE IN (1, 2, 10, 11, 21) AND H.MODULECODE IN ('I', 'A') "
        "AND H.VOUCHER_DATE >= :F AND H.VOUCHER_DATE < :T");
    // With the branch shown, vouchers that carry no branch are included beside those of the chosen
    // one. The parameter exists in the SQL only in this case, which is why it is bound under the
    // same condition below.
    if (o.branchShown)
        sql += QStringLiteral(" AND COALESCE(H.BRANCH_CODE, '') IN (:BRANCH, '')");
    DbStatement st(tr, sql);
    BindDayRange(st, o.from, o.to);
    if (o.branchShown)
        st.setParam(QStringLiteral("BRANCH"), o.branchCode);
    st.execute();
    while (st.next()) {
        const int code = st.value(0).toInt();
        const VoucherKey key{code, st.value(1).toLongLong()};
        // Codes 1, 10 and 21 are the output side; the remaining two that the query admits, 2 and
        // 11, are input.
        const bool output = code == 1 || code == 21 || code == 10;
        // The header discount comes off before anything else. An amount of 1200 with a discount of
        // 20 and tax of 180 gives AMOUNT 1180 and NET_AMOUNT 1000, and aTAX_AMOUNT is -180 for
        // output or 180 for input.
        const double amount = st.value(11).toDouble() - st.value(12).toDouble(),
                     tax = st.value(13).toDouble();
        const QString module = st.value(14).toString();
        GstRow r;
        r.taxDesc = output ? QStringLiteral("Output Tax") : QStringLiteral("Input Tax");
        r.code = code;
        r.voucherNo = st.value(3).toLongLong();
        // These eighteen values follow the fixed fields defined in BuildGstSummary, and
        // writeGstRows reaches several of them by index. The registration number is stored twice,
        // at 7 and 16, and the party's own address at 17 serves as a fallback.
        r.values = {r.taxDesc,
                    code,
                    st.value(2),
                    r.voucherNo,
                    st.value(4),
                    st.value(5),
                    st.value(6),
                    st.value(7),
                    st.value(8),
                    st.value(9),
                    st.value(10),
                    RoundToCurrency(amount - tax),
                    RoundToCurrency(output ? -tax : tax),
                    RoundToCurrency(tax),
                    RoundToCurrency(amount),
                    module,
                    st.value(7),
                    st.value(15)};
        const QHash<QString, double> sums = lineSums.value(key);
        // A tax the voucher has no line for stays null rather than zero. Otherwise a module A
        // voucher shows its header tax, and an inventory voucher the sum of its lines with that
        // code.
        for (const TaxColumn &t : taxes) {
            if (!sums.contains(t.code))
                r.values.append(QVariant());
            else
                r.values.append(RoundToCurrency(module == QLatin1String("A") ? tax : sums.value(t.code)));
        }
        // Placeholders for CGST, SGST and IGST, which writeGstRows fills for taxed rows; they must
        // remain the last three values.
        r.values << QVariant() << QVariant() << QVariant();
        rows.append(r);
    }
    // Input Tax sorts ahead of Output Tax because the description is compared as text.
    std::stable_sort(rows.begin(), rows.end(), [](const GstRow &a, const GstRow &b) {
        return std::tie(a.taxDesc, a.code, a.voucherNo) < std::tie(b.taxDesc, b.code, b.voucherNo);
    });
    return rows;
}

// The rows into out: a taxed row's party state, and its tax split in halves within the company's state
// or whole across states.
void writeGstRows(const QList<FieldDef> &defs, const GstColumns &cols, QList<GstRow> &rows, DataSet &out) {
    RecreateRows(out, defs);
    const int n = int(defs.size());
    // The first two characters of a GST registration number are the state code, so comparing them
    // tells a sale within the state from one across states.
    const QString companyState = cols.companyRegistration.trimmed().left(2);
    for (GstRow &r : rows) {
        QVariantList &v = r.values;
        const double tax = v[13].toDouble();
        // Rows without positive tax pass through unchanged: their three split columns stay null
        // and STATE_CODE keeps the party's A_CODE.
        if (tax > 0) {
            QString partyState;
            // A module A voucher has no additional narration to supply UFLD1, so the party's
            // registration number is copied there and gives the state. An inventory voucher takes
            // the state from the UFLD1 it already has.
            if (v[15].toString() == QLatin1String("A")) {
                v[8] = v[16];
                partyState = v[16].toString().trimmed().left(2);
            } else {
                partyState = v[8].toString().trimmed().left(2);
            }
            v[9] = partyState;
            // The split columns are counted from the end because the number of TAX columns before
            // them varies: with two taxes there are 23 fields and the split sits at 20 to 22. Tax
            // of 180 becomes 90, 90 and 0 when both states are 27, and 0, 0 and 180 when they are
            // 27 and 29.
            if (partyState == companyState) {
                v[n - 3] = v[n - 2] = HalfTaxToEven(tax);
                v[n - 1] = 0.0;
            } else {
                v[n - 3] = v[n - 2] = 0.0;
                v[n - 1] = RoundToCurrency(tax);
            }
            // The delivery place comes from the invoice's additional narration; when that is blank
            // the party's address takes over.
            if (v[10].toString().isEmpty())
                v[10] = v[17];
        }
        out.AppendRecord(v);
    }
    out.First();
}

}  // namespace

GstColumns BuildGstSummary(DbTransaction &tr, const GstOptions &o, DataSet &out) {
    GstColumns cols;
    // The caption chosen for the registration number becomes a field name, with TIN used when
    // nothing usable is left of it. It is returned in cols so that the caller can find the column.
    cols.registrationColumn = MakeIdentifier(o.reg1Caption.trimmed());
    if (cols.registrationColumn.isEmpty())
        cols.registrationColumn = QStringLiteral("TIN");

    const QList<TaxColumn> taxes = readTaxColumns(tr, o);
    // Must be set before writeGstRows runs, which derives the company's state from it. It stays
    // empty when no tax was used in the range.
    if (!taxes.isEmpty())
        cols.companyRegistration = taxes.first().branchReg;
    for (const TaxColumn &t : taxes) cols.taxNames.append(t.name.trimmed());

    const QHash<VoucherKey, QHash<QString, double>> lineSums = readLineSums(tr, o);

    QList<FieldDef> defs = {RuleField("TAXDESC", FieldType::String, 10),
                            RuleField("TRAN_CODE", FieldType::Integer),
                            RuleField("TRAN_ABBREV", FieldType::String, 3),
                            RuleField("VOUCHER_NO", FieldType::LargeInt),
                            RuleField("VOUCHER_DATE", FieldType::Date),
                            RuleField("AC_NAME", FieldType::String, 100),
                            RuleField("DOC_CR_REF", FieldType::String, 20),
                            RuleField(cols.registrationColumn.toLatin1().constData(), FieldType::String, 25),
                            RuleField("UFLD1", FieldType::String, 30),
                            RuleField("STATE_CODE", FieldType::String, 10),
                            RuleField("PLACE_OF_DELIVERY", FieldType::String, 100),
                            RuleField("NET_AMOUNT", FieldType::Float),
                            RuleField("aTAX_AMOUNT", FieldType::Float),
                            RuleField("TAX_AMOUNT", FieldType::Float),
                            RuleField("AMOUNT", FieldType::Float),
                            RuleField("MODULECODE", FieldType::String, 1),
                            RuleField("REGNO1", FieldType::String, 25),
                            RuleField("PLACE_OF_DELIVERY2", FieldType::String, 100)};
    // TAX1 belongs to the first entry of cols.taxNames, TAX2 to the second, and so on; readGstRows
    // appends its values in the same order.
    for (int i = 0; i < taxes.size(); ++i)
        defs.append(RuleField(QStringLiteral("TAX%1").arg(i + 1).toLatin1().constData(), FieldType::Float));
    for (const char *n : {"CGST", "SGST", "IGST"}) defs.append(RuleField(n, FieldType::Float));

    QList<GstRow> rows = readGstRows(tr, o, taxes, lineSums);
    writeGstRows(defs, cols, rows, out);
    return cols;
}

QList<BranchRow> LoadTaxBranches(DbTransaction &tr) {
    DbStatement st(
        tr, QStringLiteral("SELECT BRANCH_CODE, BRANCH_NAME, REGNO1 FROM BRANCH ORDER BY BRANCH_NAME"));
    st.execute();
    QList<BranchRow> rows;
    while (st.next()) rows.append({st.value(0).toString(), st.value(1).toString(), st.value(2).toString()});
    return rows;
}

QString CompanyVatRegNo(DbTransaction &tr, const QString &companyCode) {
    DbStatement st(tr, QStringLiteral("SELECT VAT_REGNO FROM COMPANY WHERE COMPANY_CODE = :C"));
    st.setParam(QStringLiteral("C"), companyCode);
    st.execute();
    // An unknown company code gives an empty string, not an error.
    const QString regNo = st.next() ? st.value(0).toString() : QString();
    st.close();
    return regNo;
}

// ---- the tax report screen's reads
// ----------------------------------------------------------------------

QList<BranchRow> ReadTaxBranches() {
    return ReadAccounts([&](DbTransaction &tr) { return LoadTaxBranches(tr); });
}

QString ReadCompanyVatRegNo(const QString &companyCode) {
    // A single query needs no view of the data shared with other reads, so read committed is
    // enough here, unlike in ReadTaxSummary.
    DbTransaction tr(DirectConnection(), {DbIsolation::ReadCommitted, true});
    const QString regNo = CompanyVatRegNo(tr, companyCode);
    tr.commit();
    return regNo;
}

// The returned columns are filled only by the GST builder; for the two VAT summaries they come
// back in their default state.
GstColumns ReadTaxSummary(TaxBuilder builder, const TaxSummaryRequest &r, DataSet &out) {
    GstColumns gst;
    // The builders run several queries that must agree with one another. A snapshot shows them all
    // the same state of the data, so a voucher posted meanwhile cannot appear among the headers
    // yet be missing from the lines.
    DbTransaction tr(AcctDataConnection(), {DbIsolation::Snapshot, true});
    switch (builder) {
        case TaxBuilder::VatSummary:
            BuildVatSummary(tr, r.from, r.to, r.itemDetails, out);
            break;
        case TaxBuilder::AccountsVatSummary:
            BuildAccountsVatSummary(tr, r.from, r.to, out);
            break;
        case TaxBuilder::GstSummary:
            gst = BuildGstSummary(tr, {r.from, r.to, r.branchCode, r.branchShown, r.reg1Caption}, out);
            break;
    }
    tr.commit();
    return gst;
}
