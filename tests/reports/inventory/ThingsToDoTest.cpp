// The things-to-do lists on a company database: the re-order boundary, the list read once, and the
// employee documents expiring by the end of the working month.

#include "IvReportFixture.h"

#include "reports/inventory/IvThingsToDoData.h"

#include <gtest/gtest.h>

class ThingsToDoTest : public IvReportTest {};

TEST_F(ThingsToDoTest, ReorderListHoldsTheProductsBelowEitherLevelAndIsReadOnce) {
    // New products hold no stock; the levels are set around it.
    const struct {
        const char *code;
        double min, reorder;
    } cases[] = {{"AT", 0, 0},         // at both levels
                 {"BELOWRE", 0, 1},    // one below the re-order level
                 {"BELOWMIN", 1, 0}};  // one below the minimum
    for (const auto &c : cases) {
        const int p = product(QLatin1String(c.code), 2);
        exec(QStringLiteral("UPDATE I_PRODUCT SET MINLEVEL = :M, REORDLEVEL = :R WHERE PRODKEY = :K"),
             {{QStringLiteral("M"), c.min}, {QStringLiteral("R"), c.reorder}, {QStringLiteral("K"), p}});
    }
    TThingsToDoData data;
    data.LoadReorderItems();
    QStringList listed;
    for (data.cdsStock.First(); !data.cdsStock.Eof(); data.cdsStock.Next())
        listed << data.cdsStock.FieldByName(QStringLiteral("PRODCODE1")).AsString();
    EXPECT_TRUE(listed.contains(QStringLiteral("BELOWMIN")));
    EXPECT_TRUE(listed.contains(QStringLiteral("BELOWRE")));
    EXPECT_FALSE(listed.contains(QStringLiteral("AT")));
    const int count = data.cdsStock.RecordCount();
    exec(QStringLiteral("UPDATE I_PRODUCT SET REORDLEVEL = 5 WHERE PRODCODE1 = 'AT'"));
    data.LoadReorderItems();  // entered again: the rows read the first time
    EXPECT_EQ(data.cdsStock.RecordCount(), count);
}

TEST_F(ThingsToDoTest, DocumentsExpiringByTheEndOfTheWorkingMonthAreListed) {
    exec(QStringLiteral("INSERT INTO E_EMPMAS (AC_CODE, ID, EMPNAME) VALUES ('E0001', '7', 'NORA')"));
    const struct {
        int serial;
        QDate expiry;
        int active;
    } docs[] = {{1, QDate(2026, 2, 28), 1},
                {2, QDate(2026, 3, 1), 1},
                {3, QDate(2026, 1, 10), 0},
                {4, QDate(2025, 12, 1), 1}};
    for (const auto &d : docs)
        exec(QStringLiteral(
                 "INSERT INTO E_EMPDOCS (AC_CODE, SERIAL_NO, DOC_CODE, DOC_NO, EXPIRY_DATE, ISACTIVE) "
                 "VALUES ('E0001', :S, 'PP', :N, :E, :A)"),
             {{QStringLiteral("S"), d.serial},
              {QStringLiteral("N"), QString::number(d.serial)},
              {QStringLiteral("E"), d.expiry},
              {QStringLiteral("A"), d.active}});
    TThingsToDoData data;
    data.LoadDocumentExpiry(QDate(2026, 2, 10));
    QStringList numbers;
    for (data.scdsDocExpiry.First(); !data.scdsDocExpiry.Eof(); data.scdsDocExpiry.Next())
        numbers << data.scdsDocExpiry.FieldByName(QStringLiteral("DOC_NO")).AsString();
    EXPECT_EQ(numbers, (QStringList{"4", "1"}));  // by expiry; the last day of the month included
}

// Due: an invoice whose open balance rounds to a whole unit above 0 and whose due date has come.
TEST_F(ThingsToDoTest, DueInvoicesAreTheBalancesOfAWholeUnitDueByTheWorkingDate) {
    const struct {
        int no;
        double amount;
        QDate due;
    } invoices[] = {{1, 0.4, QDate(2026, 2, 1)},   // rounds to 0
                    {2, 0.5, QDate(2026, 2, 1)},   // rounds to 1
                    {3, 80, QDate(2026, 2, 10)},   // due on the working date
                    {4, 80, QDate(2026, 2, 11)}};  // due after it
    DbTransaction tr(db);
    for (const auto &i : invoices) {
        const qint64 no =
            postVoucher(tr, {.tranCode = 1,
                             .voucherNo = 900 + i.no,
                             .voucherDate = QDate(2026, 1, 20),
                             .acCode = QStringLiteral("12040001"),
                             .amount = i.amount,
                             .lines = {{.acCode = QStringLiteral("41010001"), .amount = i.amount}}});
        DbStatement due(
            tr, QStringLiteral("UPDATE TRANHEAD SET DUE_DATE = :D WHERE TRAN_CODE = 1 AND TRAN_NO = :N"));
        due.setParam(QStringLiteral("D"), i.due);
        due.setParam(QStringLiteral("N"), no);
        due.execute();
        // Its open item, as the invoice's save writes it: nothing allocated against it yet.
        DbStatement item(
            tr, QStringLiteral("INSERT INTO UNALLOC (TRAN_CODE, TRAN_NO, SERIAL_NO, AC_CODE, AMOUNT, "
                               "FC_AMOUNT, DR_CR) VALUES (1, :N, 999, '12040001', :A, :A, 'D')"));
        item.setParam(QStringLiteral("N"), no);
        item.setParam(QStringLiteral("A"), i.amount);
        item.execute();
    }
    tr.commit();
    TThingsToDoData data;
    data.LoadDueInvoices(QDate(2026, 2, 10));
    QStringList due;
    for (data.cdsDueInvoices.First(); !data.cdsDueInvoices.Eof(); data.cdsDueInvoices.Next())
        due << data.cdsDueInvoices.FieldByName(QStringLiteral("VOUCHER_NO")).AsString();
    EXPECT_EQ(due, (QStringList{"902", "903"}));
}

// Pending: cheques not yet posted whose date has come, of the one kind asked for.
TEST_F(ThingsToDoTest, PendingChequesAreTheUnpostedOnesDatedByTheWorkingDate) {
    const struct {
        int code, no;
        QDate chequeDate;
        const char *posted;
    } cheques[] = {{8, 1, QDate(2026, 2, 10), "N"},  // received, due on the working date
                   {8, 2, QDate(2026, 2, 11), "N"},  // dated after it
                   {8, 3, QDate(2026, 2, 1), "Y"},   // already posted
                   {9, 4, QDate(2026, 2, 1), "N"}};  // an issued one
    for (const auto &c : cheques) {
        exec(QStringLiteral(
                 "INSERT INTO PDHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, VOUCHER_DATE, AC_CODE, "
                 "CURRENCY_CODE, CONV_RATE, AMOUNT, FC_AMOUNT, DR_CR, TRAN_STATUS) VALUES (:C, :N, 1, :N, "
                 "'2026-01-20', '12010001', 'AED', 1, 30, 30, 'D', 'A')"),
             {{QStringLiteral("C"), c.code}, {QStringLiteral("N"), 800 + c.no}});
        exec(QStringLiteral(
                 "INSERT INTO PDDET (TRAN_CODE, TRAN_NO, SERIAL_NO, CHEQUE_NO, CHEQUE_DATE, AC_CODE, AMOUNT, "
                 "FC_AMOUNT, DR_CR, POSTED) VALUES (:C, :N, 1, 'CH', :D, '12010001', 30, 30, 'C', :P)"),
             {{QStringLiteral("C"), c.code},
              {QStringLiteral("N"), 800 + c.no},
              {QStringLiteral("D"), c.chequeDate},
              {QStringLiteral("P"), QLatin1String(c.posted)}});
    }
    TThingsToDoData data;
    const auto listed = [&data](int code) {
        data.LoadPdc(code, QDate(2026, 2, 10));
        QStringList out;
        for (data.cdsPDC.First(); !data.cdsPDC.Eof(); data.cdsPDC.Next())
            out << data.cdsPDC.FieldByName(QStringLiteral("VOUCHER_NO")).AsString();
        return out;
    };
    EXPECT_EQ(listed(8), QStringList{QStringLiteral("801")});
    EXPECT_EQ(listed(9), QStringList{QStringLiteral("804")});
}
