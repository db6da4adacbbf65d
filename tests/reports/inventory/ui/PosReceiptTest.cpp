// The point-of-sale receipt read back from PDF: the company header, the printed lines and the totals with
// three decimals; a line not to be printed left out while the totals keep it; the pay types, the cash
// tendered and the change; a missing sale told.

#include "IvReportUiFixture.h"

#include "reports/inventory/ui/PosReceipt.h"
#include "shell/core/Errors.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Sales go straight into the invoice tables by SQL, the receipt is written to a PDF, and the text
// of that file is compared with amounts worked out from the rows. sale() has to run before
// WritePOSRcpt, which is given just the transaction code 7 and the invoice number and so depends
// on what the tables hold by then. The pay-type test adds the tender and the pay rows between
// those two steps. The last test stores no sale and looks at the message and the exception
// instead.
class PosReceiptTest : public IvReportUiTest {
protected:
    // The header's 15.5 is the sum of the lines below, 2 x 5 + 1 x 0.5 + 1 x 5. Less the discount
    // of 3 that leaves 12.5, so a paid amount of 12.5 brings the balance to zero. INVKEY is 9000 +
    // no, 9041 for sale 41, and ties the lines to their header, so sales within one test need
    // different numbers.
    void sale(int no, double paid) {
        exec(QStringLiteral(
                 "INSERT INTO I_INVMAS (INVKEY, FIN_YR_CODE, INVNO, TRAN_CODE, INVDATE, AC_CODE, AMOUNT, "
                 "CHARGEAMOUNT, DISC_AMOUNT, PAIDAMOUNT, CURRENCY_CODE, CONV_RATE, TRAN_STATUS) VALUES (:K, "
                 "1, :N, 7, '2026-03-10', '12020001', 15.5, 0, 3, :P, 'AED', 1, 'A')"),
             {{QStringLiteral("K"), 9000 + no}, {QStringLiteral("N"), no}, {QStringLiteral("P"), paid}});
        int sl = 1;
        for (const auto &[desc, qty, price, print] :
             {std::tuple{"Green tea 100 bags", 2.0, 5.0, "Y"}, std::tuple{"Carrier bag", 1.0, 0.5, "N"},
              std::tuple{"Honey jar", 1.0, 5.0, "Y"}})
            exec(QStringLiteral(
                     "INSERT INTO I_INVDET (INVKEY, SLKEY, PRODKEY, PRODDESC, LOCKEY, UNITKEY, QUANTITY, "
                     "TOTALQTY, PRICE, DISC_AMOUNT, AC_CODE, CAC_CODE, GAC_CODE, PRINT_ITEM) VALUES (:K, :S, "
                     "1, :D, "
                     "1, 1, :Q, :Q, :P, 0, '41010001', '51010001', '51010001', :Y)"),
                 {{QStringLiteral("K"), 9000 + no},
                  {QStringLiteral("S"), sl++},
                  {QStringLiteral("D"), QLatin1String(desc)},
                  {QStringLiteral("Q"), qty},
                  {QStringLiteral("P"), price},
                  {QStringLiteral("Y"), QLatin1String(print)}});
    }
};

}  // namespace

TEST_F(PosReceiptTest, TheReceiptHoldsThePrintedLinesAndTheTotals) {
    // There is no WHERE, so every COMPANY row is changed. The padded address, the NULL country and
    // the empty telephone are the values the header has to cope with.
    exec(QStringLiteral(
        "UPDATE COMPANY SET COMPANY_NAME = 'Corner Store', ADDRESS1 = ' 4 Quay St ', CITY = 'Harbour', "
        "COUNTRY = NULL, TELEPHONE1 = '', FACSIMILE = '555'"));
    sale(41, 12.5);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("receipt.pdf"));
    WritePOSRcpt(7, 41, ReportDevice::Pdf, pdf);
    const QString text = IvPdfText(pdf);
    for (const char *expected : {"Corner Store", "4 Quay St", "Harbour", "Fax: 555", "No:", "41",
                                 "Green tea 100 bags", "10.000", "Honey jar", "5.000", "Sub Total", "15.500",
                                 "Discount", "3.000", "Paid", "12.500", "Total", "Balance", "0.000"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
    // The printed lines make 10 + 5 = 15, while the sub total stays 15.500 with the bag's 0.5 in
    // it.
    EXPECT_FALSE(text.contains(QStringLiteral("Carrier bag")));
    EXPECT_FALSE(text.contains(QStringLiteral("Tel:")));
    // The two leading spaces stay even when no telephone comes before the fax.
    EXPECT_EQ(PosReceiptAddress2(QString(), QStringLiteral("555")), QStringLiteral("  Fax: 555"));
    EXPECT_EQ(PosReceiptAddress1(QStringLiteral(" 4 Quay St "), QString(), QString()),
              QStringLiteral("4 Quay St"));
    EXPECT_EQ(
        PosReceiptAddress1(QStringLiteral("4 Quay St"), QStringLiteral("Harbour"), QStringLiteral("Oman")),
        QStringLiteral("4 Quay St  Harbour  Oman"));
}

// Each pay type with what it took; the tender and its change only where the sale kept a tender. The change
// is the tender less the rows into the sale's cash account, whatever the other rows took.
TEST_F(PosReceiptTest, TheReceiptShowsThePayTypesTheTenderAndTheChange) {
    // The same account as sale() writes in the header's AC_CODE, which makes this the pay type
    // whose rows are taken off the tender.
    exec(
        QStringLiteral("INSERT INTO I_PAYTYPEPOS (PAYKEY, PAYDESC, AC_CODE) VALUES (1, 'CASH', '12020001')"));
    exec(
        QStringLiteral("INSERT INTO I_PAYTYPEPOS (PAYKEY, PAYDESC, AC_CODE) VALUES (2, 'CARD', '12030001')"));
    // An empty tendered is stored as NULL, not as a tender of zero. An entry of printed must equal
    // a whole line of the receipt; an entry of absent may not turn up even inside a longer line.
    struct Case {
        int no;
        double cash, card;
        std::optional<double> tendered;
        QStringList printed, absent;
    };
    // Cash and card add up to 12.5 in each case. For sale 53 the change is 10 - 6.5 = 3.5, since
    // the 6 on the card went to another account.
    const QList<Case> cases{
        // saved before the till kept the tender, or paid by the rows alone: no tender, no change
        {51, 12.5, 0, std::nullopt, {"CASH 12.500"}, {"Tendered", "Change", "CARD"}},
        {52, 12.5, 0, 20.0, {"CASH 12.500", "Tendered 20.000", "Change 7.500"}, {"CARD"}},
        {53, 6.5, 6, 10.0, {"CASH 6.500", "CARD 6.000", "Tendered 10.000", "Change 3.500"}, {}},
        // the card took it all: the cash handed over all comes back
        {54, 0, 12.5, 5.0, {"CARD 12.500", "Tendered 5.000", "Change 5.000"}, {"CASH"}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.no);
        sale(c.no, 12.5);
        exec(QStringLiteral("UPDATE I_INVMAS SET TENDERED = :T WHERE INVNO = :N"),
             {{QStringLiteral("T"), c.tendered ? QVariant(*c.tendered) : QVariant()},
              {QStringLiteral("N"), c.no}});
        // A pay type that took nothing gets no row, so its name must be missing from the receipt.
        for (const auto &[key, account, amount] :
             {std::tuple{1, "12020001", c.cash}, std::tuple{2, "12030001", c.card}})
            if (amount != 0)
                exec(QStringLiteral(
                         "INSERT INTO I_INVPOS (INVKEY, PAYKEY, AC_CODE, AMOUNT) VALUES (:K, :P, :A, :M)"),
                     {{QStringLiteral("K"), 9000 + c.no},
                      {QStringLiteral("P"), key},
                      {QStringLiteral("A"), QLatin1String(account)},
                      {QStringLiteral("M"), amount}});
        const QString pdf = dir.filePath(QStringLiteral("receipt%1.pdf").arg(c.no));
        WritePOSRcpt(7, c.no, ReportDevice::Pdf, pdf);
        QStringList lines;
        // The PDF text may hold runs of spaces between columns; simplified() reduces each to one,
        // so "Change 7.500" can be compared as a whole line.
        for (const QString &line : IvPdfText(pdf).split(QLatin1Char('\n')))
            if (const QString l = line.simplified(); !l.isEmpty())
                lines << l;
        for (const QString &e : c.printed)
            EXPECT_TRUE(lines.contains(e)) << e.toStdString() << "\n" << lines.join('\n').toStdString();
        for (const QString &a : c.absent) EXPECT_FALSE(lines.join('\n').contains(a)) << a.toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("Total 12.500 Balance 0.000")))
            << lines.join('\n').toStdString();
    }
}

TEST_F(PosReceiptTest, ASaleThatIsNotThereIsToldAndEndsTheAction) {
    unexpected.reset();
    ScopedMessageAnswerer answers;
    // The message list is compared whole, so the text must be told exactly once before the abort.
    EXPECT_THROW(PrintPOSRcpt(7, 404), SilentAbort);
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("Sorry !!! No Records Found.")});
}
