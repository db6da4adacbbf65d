/*
 * Writes the small ledger the tax tests work on and measures the tax movement it should show. Each
 * voucher is posted first through postVoucher, and the key that returns is then used to put the
 * branch, the header tax and the tax codes on the stored rows. Everything runs in the caller's
 * transaction and nothing is committed here, so the caller decides when other transactions can see
 * it. TaxAccountMovement sums the ledger view directly, which gives the tests a figure that does
 * not pass through the report builders.
 */
#include "tests/reports/finance/rules/TaxLedger.h"

#include "tests/support/CompanyDb.h"

namespace taxfx {

namespace {

// Binds the parameters by name and executes once, leaving the commit to the caller. A failing
// statement is not caught here.
void run(DbTransaction &tr, const QString &sql, const QVariantHash &params = {}) {
    DbStatement st(tr, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it) st.setParam(it.key(), it.value());
    st.execute();
}

void party(DbTransaction &tr, const QString &ac, const QString &name, const QString &reg, bool allocation) {
    // The account comes before the party row that carries the same code. A_CODE is X for every
    // party: the GST test meets it again as the state code of an untaxed invoice, while a taxed
    // one shows 29 from the registration number.
    addAccount(tr, ac, name, allocation);
    run(tr,
        QStringLiteral("INSERT INTO PARTYMAS (AC_CODE, AC_NAME, REGNO1, ADDRESS1, A_CODE) VALUES (:A, :N, "
                       ":R, :AD, 'X')"),
        {{QStringLiteral("A"), ac},
         {QStringLiteral("N"), name},
         {QStringLiteral("R"), reg},
         {QStringLiteral("AD"), name + QStringLiteral(" STREET")}});
}

// The voucher's branch and header tax; its lines' tax codes (a tax line, marked 99, by serial).
void tax(DbTransaction &tr, int code, qint64 no, const QString &branch, double taxAmount,
         const QString &taxCode, QList<int> taxedSerials, int taxLineSerial) {
    // The voucher must already be posted: an update that matches no row changes nothing and raises
    // no error. The number here is the key postVoucher returned, not the voucher number printed on
    // reports.
    run(tr,
        QStringLiteral(
            "UPDATE TRANHEAD SET BRANCH_CODE = :B, TAX_AMOUNT = :T WHERE TRAN_CODE = :C AND TRAN_NO = :N"),
        {{QStringLiteral("B"), branch},
         {QStringLiteral("T"), taxAmount},
         {QStringLiteral("C"), code},
         {QStringLiteral("N"), no}});
    // Serials follow the order of the lines given at posting, from 1. An invoice with a sales line
    // and a tax line therefore passes {1} here and 2 as its tax line.
    for (int s : taxedSerials)
        run(tr,
            QStringLiteral(
                "UPDATE TRANDET SET TAX_CODE = :X WHERE TRAN_CODE = :C AND TRAN_NO = :N AND SERIAL_NO = :S"),
            {{QStringLiteral("X"), taxCode},
             {QStringLiteral("C"), code},
             {QStringLiteral("N"), no},
             {QStringLiteral("S"), s}});
    // Zero stands for a voucher without a tax line, as the zero-rated invoice has.
    if (taxLineSerial)
        run(tr,
            QStringLiteral("UPDATE TRANDET SET TAX_CODE = :X, TRAN_TYPE_ID = 99, NARRATION = 'Tax Posting' "
                           "WHERE TRAN_CODE = :C AND TRAN_NO = :N AND SERIAL_NO = :S"),
            {{QStringLiteral("X"), taxCode},
             {QStringLiteral("C"), code},
             {QStringLiteral("N"), no},
             {QStringLiteral("S"), taxLineSerial}});
}

}  // namespace

Keys WriteTaxLedger(DbTransaction &tr, bool withYear) {
    // Without this the caller must have year 1 already, since all vouchers below are posted in it.
    if (withYear)
        addFinYear(tr, 1, 2026);
    // The first two digits of the registrations decide the GST split. B1 shares 27 with customer A
    // and the supplier, B2 shares 29 with customer B, so an invoice to A from B1 is within one
    // state and the supplier's debit note at B2 crosses two.
    run(tr,
        QStringLiteral(
            "INSERT INTO BRANCH (BRANCH_CODE, BRANCH_NAME, REGNO1) VALUES ('B1', 'MANAMA', '27ABCDE1234')"));
    run(tr, QStringLiteral("INSERT INTO BRANCH (BRANCH_CODE, BRANCH_NAME, REGNO1) VALUES ('B2', 'MUHARRAQ', "
                           "'29ABCDE1234')"));
    party(tr, kCustomerA, QStringLiteral("CUSTOMER A"), QStringLiteral("27AAAAA0001"), true);
    party(tr, kCustomerB, QStringLiteral("CUSTOMER B"), QStringLiteral("29BBBBB0002"), true);
    party(tr, kSupplier, QStringLiteral("SUPPLIER S"), QStringLiteral("27SSSSS0003"), true);
    // The sales, bank, expense and tax accounts are used below but not added here, so the company
    // has to bring them.
    addAccount(tr, kPurchases, QStringLiteral("PURCHASES"), false);
    Keys k;
    // Posts one voucher: the header amount stands on acCode at the given side and the lines
    // balance it, as 1100 debit against 1000 + 100 credit. It returns the key for tax(); the
    // status is A unless stated.
    auto v = [&](int code, int no, QDate date, const QString &ac, double amount, const char *side,
                 QList<TestLine> lines, const char *status = "A") {
        return postVoucher(tr, {.tranCode = code,
                                .finYrCode = 1,
                                .voucherNo = no,
                                .voucherDate = date,
                                .acCode = ac,
                                .amount = amount,
                                .drCr = QString::fromLatin1(side),
                                .convRate = 1,
                                .status = QString::fromLatin1(status),
                                .currencyCode = QStringLiteral("BHD"),
                                .lines = lines});
    };
    k.inv1 = v(1, 1, QDate(2026, 2, 3), kCustomerA, 1100, "D", {{kSales, 1000, "C"}, {kOutputVat, 100, "C"}});
    tax(tr, 1, k.inv1, QStringLiteral("B1"), 100, QStringLiteral("VAT"), {1}, 2);
    k.inv2 = v(1, 2, QDate(2026, 2, 5), kCustomerB, 550, "D", {{kSales, 500, "C"}, {kOutputVat, 50, "C"}});
    tax(tr, 1, k.inv2, QStringLiteral("B2"), 50, QStringLiteral("VAT"), {1}, 2);
    k.creditNote =
        v(11, 1, QDate(2026, 2, 10), kCustomerA, 220, "C", {{kSales, 200, "D"}, {kOutputVat, 20, "D"}});
    tax(tr, 11, k.creditNote, QStringLiteral("B1"), 20, QStringLiteral("VAT"), {1}, 2);
    k.purchase =
        v(2, 1, QDate(2026, 2, 12), kSupplier, 770, "C", {{kPurchases, 700, "D"}, {kInputVat, 70, "D"}});
    tax(tr, 2, k.purchase, QStringLiteral("B1"), 70, QStringLiteral("VAT"), {1}, 2);
    k.debitNote =
        v(10, 1, QDate(2026, 2, 14), kSupplier, 110, "D", {{kPurchases, 100, "C"}, {kInputVat, 10, "C"}});
    tax(tr, 10, k.debitNote, QStringLiteral("B2"), 10, QStringLiteral("VAT"), {1}, 2);
    // The header amount is 0 because the lines balance among themselves: 300 + 30 debit against
    // 330 credit. Just the tax line gets a code below, so a report must derive the taxable amount
    // from the tax and its rate.
    k.journal = v(5, 1, QDate(2026, 2, 16), kBank, 0, "D",
                  {{kExpense, 300, "D"}, {kExpenseVat, 30, "D"}, {kBank, 330, "C"}});
    tax(tr, 5, k.journal, QStringLiteral("B1"), 0, QStringLiteral("EVAT"), {}, 2);
    k.payment = v(4, 1, QDate(2026, 2, 18), kBank, 220, "C", {{kExpense, 200, "D"}, {kExpenseVat, 20, "D"}});
    tax(tr, 4, k.payment, QStringLiteral("B2"), 0, QStringLiteral("EVAT"), {1}, 2);
    k.zeroRated = v(1, 3, QDate(2026, 2, 20), kCustomerB, 400, "D", {{kSales, 400, "C"}});
    tax(tr, 1, k.zeroRated, QStringLiteral("B2"), 0, QStringLiteral("ZVAT"), {1}, 0);
    // Outside the report: a cancelled invoice in February and an invoice in March.
    const qint64 cancelled = v(1, 4, QDate(2026, 2, 22), kCustomerA, 1100, "D",
                               {{kSales, 1000, "C"}, {kOutputVat, 100, "C"}}, "C");
    // Branch, code and tax are the same as on the first invoice, so the status alone keeps this
    // voucher out. The March invoice likewise differs from a reported one by its date.
    tax(tr, 1, cancelled, QStringLiteral("B1"), 100, QStringLiteral("VAT"), {1}, 2);
    const qint64 march =
        v(1, 5, QDate(2026, 3, 2), kCustomerA, 330, "D", {{kSales, 300, "C"}, {kOutputVat, 30, "C"}});
    tax(tr, 1, march, QStringLiteral("B1"), 30, QStringLiteral("VAT"), {1}, 2);
    return k;
}

// Credits count negative: -100 - 50 + 20 for output tax, 70 - 10 for input tax and 30 + 20 for
// expense tax give -20. The period includes both its end dates.
double TaxAccountMovement(DbTransaction &tr) {
    DbStatement st(
        tr, QStringLiteral("SELECT SUM(NET_AMOUNT) FROM VI_LEDGER WHERE VOUCHER_DATE BETWEEN :F AND :T "
                           "AND AC_CODE IN (:A, :B, :C)"));
    st.setParam(QStringLiteral("F"), kFrom);
    st.setParam(QStringLiteral("T"), kTo);
    st.setParam(QStringLiteral("A"), kOutputVat);
    st.setParam(QStringLiteral("B"), kInputVat);
    st.setParam(QStringLiteral("C"), kExpenseVat);
    st.execute();
    // A sum without grouping yields exactly one row, so the result of next() needs no check. Over
    // no postings the sum is null, which reads as 0.
    st.next();
    return st.value(0).toDouble();
}

}  // namespace taxfx
