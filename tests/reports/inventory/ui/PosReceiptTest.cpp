// The point-of-sale receipt read back from PDF: the company header, the printed lines and the totals with
// three decimals; a line not to be printed left out while the totals keep it; a missing sale told.

#include "IvReportUiFixture.h"

#include "reports/inventory/ui/PosReceipt.h"
#include "shell/core/Errors.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class PosReceiptTest : public IvReportUiTest {
protected:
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
    EXPECT_FALSE(text.contains(QStringLiteral("Carrier bag")));
    EXPECT_FALSE(text.contains(QStringLiteral("Tel:")));
    EXPECT_EQ(PosReceiptAddress2(QString(), QStringLiteral("555")), QStringLiteral("  Fax: 555"));
    EXPECT_EQ(PosReceiptAddress1(QStringLiteral(" 4 Quay St "), QString(), QString()),
              QStringLiteral("4 Quay St"));
    EXPECT_EQ(
        PosReceiptAddress1(QStringLiteral("4 Quay St"), QStringLiteral("Harbour"), QStringLiteral("Oman")),
        QStringLiteral("4 Quay St  Harbour  Oman"));
}

TEST_F(PosReceiptTest, ASaleThatIsNotThereIsToldAndEndsTheAction) {
    unexpected.reset();
    ScopedMessageAnswerer answers;
    EXPECT_THROW(PrintPOSRcpt(7, 404), SilentAbort);
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("Sorry !!! No Records Found.")});
}
