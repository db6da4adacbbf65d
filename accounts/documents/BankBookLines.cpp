/*
 * Reads the book lines of a bank account, either for a month or for a sheet, and returns them as
 * one kind of record with an amount that is not negative and a debit or credit side. Both readers
 * go through readLines, which takes its columns by position and is told by a Conversion whether
 * amounts stay in base currency or go into the account's own. The balance before a sheet is
 * converted with the same factor.
 */
#include "BankBookLines.h"

#include "platform/db/Database.h"

// An account without a currency takes the company's base currency; a currency without its own row
// gets 2 decimals and a factor of 1. The join on 1 = 1 attaches the single COMPANY row to each
// account.
const QString BankAccountsQuery = QStringLiteral(
    "select M.AC_CODE, M.AC_NAME, coalesce(M.CURRENCY_CODE, K.BC_CODE) CURRENCY_CODE, C.CURRENCY_NAME, "
    "coalesce(C.DECIMALS, 2) DECIMALS, coalesce(C.CONV_FACTOR, 1) CONV_FACTOR from ACMASTER M "
    "join ACLEVEL3 G on G.L3_CODE = M.PARENT_CODE "
    "left join (select first 1 BC_CODE from COMPANY) K on 1 = 1 "
    "left join CURRENCY C on C.CURRENCY_CODE = coalesce(M.CURRENCY_CODE, K.BC_CODE) "
    "where G.SUBGROUP_TYPE = 'B' order by M.AC_NAME, M.AC_CODE");

namespace {

// Refers to the alias L of the query it is inserted into, so it fits only where L supplies
// TRAN_CODE and TRAN_NO.
const QString kFirstCheque = QStringLiteral(
    "(select first 1 X.CHEQUE_NO from TRANDET X where X.TRAN_CODE = L.TRAN_CODE and X.TRAN_NO = L.TRAN_NO "
    "order by X.SERIAL_NO)");

// Columns: code, number, serial, abbreviation, voucher number, date, narration, cheque, cheque date,
// amount, side, voucher currency, foreign amount.
const QString kMonthLines =
    QStringLiteral(
        "select D.TRAN_CODE, D.TRAN_NO, D.SERIAL_NO, C.TRAN_ABBREV, H.VOUCHER_NO, cast(H.VOUCHER_DATE as "
        "date), "
        "coalesce(nullif(D.NARRATION, ''), H.NARRATION), D.CHEQUE_NO, cast(D.CHEQUE_DATE as date), "
        "coalesce(D.AMOUNT, 0) - coalesce(D.DISC_AMOUNT, 0), iif(D.DR_CR = 'D', 'C', 'D'), H.CURRENCY_CODE, "
        "D.FC_AMOUNT from TRANDET D join TRANHEAD H on H.TRAN_CODE = D.TRAN_CODE and H.TRAN_NO = D.TRAN_NO "
        "left join TRANCTRL C on C.TRAN_CODE = H.TRAN_CODE "
        "where H.TRAN_CODE in (3, 4) and H.AC_CODE = :AC and D.AC_CODE is distinct from :AC "
        "and H.TRAN_STATUS is distinct from 'C' and H.VOUCHER_DATE >= :F and H.VOUCHER_DATE < :T1 "
        "union all "
        "select L.TRAN_CODE, L.TRAN_NO, L.SERIAL_NO, L.TRAN_ABBREV, L.VOUCHER_NO, L.VOUCHER_DATE, "
        "L.NARRATION, "
        "coalesce(L.CHEQUE_NO, %1), L.CHEQUE_DATE, coalesce(L.AMOUNT, 0) - coalesce(L.DISC_AMOUNT, 0), "
        "L.DR_CR, "
        "L.CURRENCY_CODE, L.FC_AMOUNT from VI_LEDGER L where L.AC_CODE = :AC and L.VOUCHER_DATE between :F "
        "and :T "
        "and not (L.TRAN_CODE in (3, 4) and L.UNALLOCSLNO = 1000 - L.TRAN_CODE) "
        "order by 6, 1, 2, 3")
        .arg(kFirstCheque);

// Must deliver the same thirteen columns in the same order as kMonthLines, because readLines
// serves both; the null date keeps the place of the cheque date. The exists clause adds the lines
// recorded in sheet PREV whatever their date.
const QString kSheetLines =
    QStringLiteral(
        "select L.TRAN_CODE, L.TRAN_NO, L.SERIAL_NO, L.TRAN_ABBREV, L.VOUCHER_NO, L.VOUCHER_DATE, "
        "L.NARRATION, "
        "coalesce(nullif(L.CHEQUE_NO, ''), %1), cast(null as date), L.AMOUNT, L.DR_CR, L.CURRENCY_CODE, "
        "L.FC_AMOUNT "
        "from VI_LEDGER L "
        "where L.AC_CODE = :AC and (L.VOUCHER_DATE between :F and :T or exists (select 1 from BOOKSTDET B "
        "where B.ID = :PREV and B.TRAN_CODE = L.TRAN_CODE and B.TRAN_NO = L.TRAN_NO and B.SERIAL_NO = "
        "L.SERIAL_NO)) order by L.VOUCHER_DATE, L.TRAN_CODE, L.TRAN_NO, L.SERIAL_NO")
        .arg(kFirstCheque);

const QString kAccountCurrency = QStringLiteral(
    "select coalesce(M.CURRENCY_CODE, K.BC_CODE), K.BC_CODE, coalesce(C.CONV_FACTOR, 1) from ACMASTER M "
    "left join (select first 1 BC_CODE from COMPANY) K on 1 = 1 "
    "left join CURRENCY C on C.CURRENCY_CODE = coalesce(M.CURRENCY_CODE, K.BC_CODE) where M.AC_CODE = :AC");

const QString kRowsInCurrencyBefore = QStringLiteral(
    "select sum((coalesce(L.FC_AMOUNT, 0) - coalesce(L.DISC_FC_AMOUNT, 0)) * iif(L.DR_CR = 'D', 1, -1)), "
    "sum(L.NET_AMOUNT) from VI_LEDGER L where L.AC_CODE = :AC and L.VOUCHER_DATE < :D and L.CURRENCY_CODE = "
    ":CUR");

struct Conversion {
    QString currency, base;
    double factor = 1;
    bool convert = false;  // amounts into the account's currency
};

// For an unknown account currency and base both stay empty and the factor 1, so readLines divides
// nothing although convert is set.
Conversion conversionOf(DbConnection &db, const QString &acCode) {
    Conversion conv;
    conv.convert = true;
    DbTransaction tr(db, {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, kAccountCurrency);
    st.setParam(QStringLiteral("AC"), acCode);
    st.execute();
    if (st.next()) {
        conv.currency = st.value(0).toString().trimmed();
        conv.base = st.value(1).toString().trimmed();
        conv.factor = st.value(2).toDouble();
    }
    st.close();
    tr.commit();
    return conv;
}

QList<BankBookLine> readLines(DbConnection &db, const QString &sql, const QVariantHash &params,
                              const Conversion &conv) {
    DbTransaction tr(db, {DbIsolation::Snapshot, true});
    DbStatement st(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        if (st.hasParam(it.key()))
            st.setParam(it.key(), it.value());
    st.execute();
    QList<BankBookLine> lines;
    while (st.next()) {
        BankBookLine l;
        l.tranCode = st.value(0).toInt();
        l.tranNo = st.value(1).toLongLong();
        l.serialNo = st.value(2).toInt();
        l.tranAbbrev = st.value(3).toString().trimmed();
        l.voucherNo = st.value(4).toInt();
        l.date = st.value(5).toDate();
        l.narration = st.value(6).toString();
        l.chequeNo = st.value(7).toString().trimmed();
        l.chequeDate = st.value(8).toDate();
        double amount = st.value(9).toDouble();
        if (conv.convert) {
            // A line in the account's own currency keeps its recorded foreign amount, free of rate
            // differences. Another line is turned from base by the factor, which is base per unit:
            // 38.5 at a factor of 0.385 becomes 100. If the account is kept in base currency, the
            // base amount stands.
            if (st.value(11).toString().trimmed() == conv.currency && !st.isNull(12))
                amount = st.value(12).toDouble();
            else if (conv.currency != conv.base && conv.factor != 0)
                amount /= conv.factor;
        }
        l.amount = Currency::fromDouble(amount < 0 ? -amount : amount);
        // Anything but D, a null included, counts as credit; a debit of -25 ends as a credit of
        // 25.
        l.drCr = st.value(10).toString() == QLatin1String("D") ? QStringLiteral("D") : QStringLiteral("C");
        if (amount < 0)  // a negative amount is the other side
            l.drCr = l.drCr == QLatin1String("D") ? QStringLiteral("C") : QStringLiteral("D");
        lines << l;
    }
    tr.commit();
    return lines;
}

}  // namespace

// Gives the first column of the first row, and an invalid QVariant both when there is no row and
// when the value is null.
QVariant BankQueryValue(DbConnection &db, const QString &sql, const QVariantHash &params) {
    DbTransaction tr(db, {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        if (st.hasParam(it.key()))
            st.setParam(it.key(), it.value());
    st.execute();
    QVariant v;
    if (st.next() && !st.isNull(0))
        v = st.value(0);
    st.close();
    tr.commit();
    return v;
}

// Amounts stay in base, as the empty Conversion converts nothing. For codes 3 and 4 headed by this
// account the query lists each detail line with its side reversed, since the bank stands opposite
// to it, and leaves out the ledger row with UNALLOCSLNO 997 or 996, so the voucher is not counted
// twice. T1 is the day after the last, so a voucher on that day with a time of day is still
// included.
QList<BankBookLine> ReadMonthBookLines(DbConnection &db, const QString &acCode, const QDate &from,
                                       const QDate &to) {
    return readLines(db, kMonthLines,
                     {{QStringLiteral("AC"), acCode},
                      {QStringLiteral("F"), from},
                      {QStringLiteral("T"), to},
                      {QStringLiteral("T1"), to.addDays(1)}},
                     {});
}

QList<BankBookLine> ReadSheetBookLines(DbConnection &db, const QString &acCode, const QDate &from,
                                       const QDate &to, qint64 previousSheetId) {
    return readLines(db, kSheetLines,
                     {{QStringLiteral("AC"), acCode},
                      {QStringLiteral("F"), from},
                      {QStringLiteral("T"), to},
                      {QStringLiteral("PREV"), previousSheetId}},
                     conversionOf(db, acCode));
}

// Splits the balance by voucher currency: rows in the account's currency count with their own
// amounts, and only the rest of the base balance is divided by the factor. With a base balance of
// 500, own rows of 1,000 worth 380 in base and a factor of 0.4, the result is 1,000 + 120 / 0.4 =
// 1,300. baseBalance must cover the same days, those before the given date.
Currency SheetBookBalanceBefore(DbConnection &db, const QString &acCode, const QDate &before,
                                Currency baseBalance) {
    const Conversion conv = conversionOf(db, acCode);
    if (conv.currency.isEmpty() || conv.currency == conv.base || conv.factor == 0)
        return baseBalance;
    DbTransaction tr(db, {DbIsolation::Snapshot, true});
    DbStatement st(tr, kRowsInCurrencyBefore);
    st.setParam(QStringLiteral("AC"), acCode);
    st.setParam(QStringLiteral("D"), before);
    st.setParam(QStringLiteral("CUR"), conv.currency);
    st.execute();
    double own = 0, ownInBase = 0;
    if (st.next()) {
        own = st.value(0).toDouble();
        ownInBase = st.value(1).toDouble();
    }
    st.close();
    tr.commit();
    return Currency::fromDouble(own + (baseBalance.toDouble() - ownInBase) / conv.factor);
}
