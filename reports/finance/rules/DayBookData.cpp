/*
 * Lists the ledger entries of a date range as rows with a debit or a credit. BuildDayBook runs two
 * queries, voucher headers and then voucher lines, through one shared reader that appends to a
 * single list, and sorts that list at the end so that a voucher's header, discount and lines come
 * together. ReadDayBook runs the same build in a snapshot, and DayBookFields and DayBookValues
 * turn a row into named columns.
 */
#include "reports/finance/rules/DayBookData.h"

#include "reports/finance/rules/BalanceCore.h"
#include "reports/finance/rules/FinRuleUtils.h"
#include "shell/core/DataChain.h"

#include <algorithm>

QList<DayBookRow> BuildDayBook(DbTransaction &tr, const QDate &from, const QDate &to) {
    QList<DayBookRow> rows;
    if (!from.isValid() || !to.isValid() || from > to)
        return rows;
    const DefaultAccounts defaults = LoadDefaultAccounts(tr);
    // The range is half open, so a voucher with a time of day on the last date still counts: for 1
    // to 3 March it reads from 1 March 00:00 up to, but not including, 4 March 00:00.
    const QDateTime f(from, QTime(0, 0)), t(to.addDays(1), QTime(0, 0));
    // Both queries must return columns 0 to 12 in the same order; columns 13 to 15 exist in the
    // header query alone, hence the flag.
    auto read = [&](DbStatement &st, bool withDiscount) {
        st.setParam(QStringLiteral("FROM_TS"), f);
        st.setParam(QStringLiteral("TO_TS"), t);
        st.execute();
        while (st.next()) {
            DayBookRow r;
            r.TRAN_CODE = st.value(0).toInt();
            r.TRAN_NO = st.value(1).toLongLong();
            r.SERIAL_NO = st.value(2).toInt();
            r.TRAN_ABBREV = st.value(3).toString();
            r.VOUCHER_NO = st.value(4).toLongLong();
            r.VOUCHER_DATE = st.value(5).toDate();
            r.AC_CODE = st.value(6).toString();
            r.AC_NAME = st.value(7).toString();
            r.NARRATION = st.value(8).toString();
            r.RECONCILED = st.value(9).toString();
            // Anything but "D", a null included, is taken as a credit.
            const bool debit = st.value(10).toString() == QLatin1String("D");
            const Currency amount = Currency::fromDouble(st.value(11).toDouble());
            // A ledger entry; one of no amount (a journal's header, which posts through its lines, or a
            // line of nothing) moves no account and is left out.
            const bool entry = st.value(12).toInt() == 1 && amount != Currency();
            (debit ? r.DEBIT : r.CREDIT) = entry ? amount : Currency();
            // This does not depend on the entry test, so a header that posts nothing itself can
            // still give a discount row. The discount falls on the header's own side: a debit
            // header of 1000 less 50 gives 950 here and, where the query returns the 50, a second
            // debit of 50.
            if (withDiscount) {
                // The header discount: a debit of the sales discount, a credit of the purchase discount.
                const Currency disc = Currency::fromDouble(st.value(13).toDouble());
                if (disc != Currency()) {
                    DayBookRow d = r;
                    d.SERIAL_NO = 0;
                    d.AC_CODE = debit ? defaults.salesDiscAcCode : defaults.purchDiscAcCode;
                    d.AC_NAME = st.value(debit ? 14 : 15).toString();
                    // Both sides are set because the copy already carries the header's own amount.
                    d.DEBIT = debit ? disc : Currency();
                    d.CREDIT = debit ? Currency() : disc;
                    rows.append(d);
                }
            }
            if (entry)
                rows.append(r);
        }
    };
    {
        // Header side: an entry for every voucher but journals and point of sale; the discount of
        // every voucher but openings.
        DbStatement st(
            tr,
            QStringLiteral("SELECT H.TRAN_CODE, H.TRAN_NO, H.TRAN_CODE, C.TRAN_ABBREV, H.VOUCHER_NO, "
                           "CAST(H.VOUCHER_DATE AS DATE), H.AC_CODE, M.AC_NAME, H.NARRATION, 'N', H.DR_CR, "
                           "(COALESCE(H.AMOUNT, 0) - COALESCE(H.DISC_AMOUNT, 0)), "
                           "IIF(H.TRAN_CODE IN (5, 7), 0, 1), "
                           "IIF(H.TRAN_CODE = 0 OR COALESCE(H.DISC_FC_AMOUNT, 0) = 0, 0, IIF(") +
                HeaderDiscountOffTheLines() +
                QStringLiteral(", H.DISC_FC_AMOUNT * H.CONV_RATE, 0)), "
                               "SD.AC_NAME, PD.AC_NAME "
                               "FROM TRANHEAD H LEFT JOIN TRANCTRL C ON C.TRAN_CODE = H.TRAN_CODE "
                               "LEFT JOIN ACMASTER M ON M.AC_CODE = H.AC_CODE "
                               "LEFT JOIN ACMASTER SD ON SD.AC_CODE = :SALES_DISC "
                               "LEFT JOIN ACMASTER PD ON PD.AC_CODE = :PURCH_DISC "
                               "WHERE H.VOUCHER_DATE >= :FROM_TS AND H.VOUCHER_DATE < :TO_TS AND "
                               "H.TRAN_STATUS IS DISTINCT FROM 'C'"));
        // These two names occur in the header query only, and must be bound before read, which
        // executes the statement.
        st.setParam(QStringLiteral("SALES_DISC"), defaults.salesDiscAcCode);
        st.setParam(QStringLiteral("PURCH_DISC"), defaults.purchDiscAcCode);
        read(st, true);
    }
    {
        // Openings (code 0) are left out here, so they count through their header alone. A line
        // with an empty narration shows the header's.
        DbStatement st(
            tr, QStringLiteral(
                    "SELECT D.TRAN_CODE, D.TRAN_NO, D.SERIAL_NO, C.TRAN_ABBREV, H.VOUCHER_NO, "
                    "CAST(H.VOUCHER_DATE AS DATE), D.AC_CODE, M.AC_NAME, COALESCE(NULLIF(D.NARRATION, ''), "
                    "H.NARRATION), D.RECONCILED, D.DR_CR, "
                    "(COALESCE(D.AMOUNT, 0) - COALESCE(D.DISC_AMOUNT, 0)), 1 "
                    "FROM TRANHEAD H JOIN TRANDET D ON D.TRAN_CODE = H.TRAN_CODE AND D.TRAN_NO = H.TRAN_NO "
                    "LEFT JOIN TRANCTRL C ON C.TRAN_CODE = H.TRAN_CODE "
                    "LEFT JOIN ACMASTER M ON M.AC_CODE = D.AC_CODE "
                    "WHERE H.VOUCHER_DATE >= :FROM_TS AND H.VOUCHER_DATE < :TO_TS AND H.TRAN_CODE <> 0 AND "
                    "H.TRAN_STATUS IS DISTINCT FROM 'C'"));
        read(st, false);
    }
    // Stability matters on equal serials: headers were read first, so a header entry stays ahead
    // of a line with the same serial.
    std::stable_sort(rows.begin(), rows.end(), [](const DayBookRow &a, const DayBookRow &b) {
        if (a.VOUCHER_DATE != b.VOUCHER_DATE)
            return a.VOUCHER_DATE < b.VOUCHER_DATE;
        if (a.TRAN_ABBREV != b.TRAN_ABBREV)
            return a.TRAN_ABBREV < b.TRAN_ABBREV;
        if (a.VOUCHER_NO != b.VOUCHER_NO)
            return a.VOUCHER_NO < b.VOUCHER_NO;
        // Keeps vouchers that share date, abbreviation and number from mixing their rows.
        if (a.TRAN_NO != b.TRAN_NO)
            return a.TRAN_NO < b.TRAN_NO;
        return a.SERIAL_NO < b.SERIAL_NO;
    });
    return rows;
}

QStringList DayBookFields() {
    return {QStringLiteral("TRAN_NO"),    QStringLiteral("VOUCHER_DATE"), QStringLiteral("TRAN_ABBREV"),
            QStringLiteral("VOUCHER_NO"), QStringLiteral("AC_CODE"),      QStringLiteral("AC_NAME"),
            QStringLiteral("NARRATION"),  QStringLiteral("RECONCILED"),   QStringLiteral("DEBIT"),
            QStringLiteral("CREDIT"),     QStringLiteral("VOUCHER_KEY")};
}

// Values must follow the order of DayBookFields one for one. A zero amount becomes a null value,
// not 0. The last value joins code and number, as in "5:120", since the number alone does not
// identify a voucher.
QVariantList DayBookValues(const DayBookRow &r) {
    auto amount = [](Currency c) { return c == Currency() ? QVariant() : QVariant(c.toDouble()); };
    return {r.TRAN_NO,
            r.VOUCHER_DATE,
            r.TRAN_ABBREV,
            r.VOUCHER_NO,
            r.AC_CODE,
            r.AC_NAME,
            r.NARRATION,
            r.RECONCILED,
            amount(r.DEBIT),
            amount(r.CREDIT),
            QStringLiteral("%1:%2").arg(r.TRAN_CODE).arg(r.TRAN_NO)};
}

// One snapshot spans both queries, so a voucher saved between them cannot appear by half.
QList<DayBookRow> ReadDayBook(const QDate &from, const QDate &to) {
    return ReadAccountsSnapshot([&](DbTransaction &tr) { return BuildDayBook(tr, from, to); });
}
