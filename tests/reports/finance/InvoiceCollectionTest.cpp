// The invoice collection report on the finance company: the receipts allocated against each invoice of a
// salesman fall into the day columns by the days from invoice to receipt, credit notes come off the
// invoice, cancelled vouchers count nothing; the printed list read back from its PDF; the dialog's limits.
#include "tests/reports/finance/FinanceFixture.h"

#include "reports/finance/InvoiceCollection.h"
#include "shell/ReportDelivery.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

using namespace fin;

namespace {

class InvoiceCollectionTest : public FinanceTest {
protected:
    void SetUp() override {
        FinanceTest::SetUp();
        if (HasFatalFailure())
            return;
        exec(QStringLiteral(
            "INSERT INTO SALESMAN (SALESMAN_CODE, SALESMAN_NAME) VALUES ('S1', 'SAM SELLER')"));
        invoiceA = voucher(1, QDate(2027, 3, 1), kCustomer, kSales, 1000);
        invoiceB = voucher(1, QDate(2027, 3, 1), kCustomer, kSales, 500);
        idle = voucher(1, QDate(2027, 3, 3), kCustomer, kSales, 70);
        opening = voucher(0, QDate(2027, 1, 1), kCustomer, kRetained, 80);
        exec(QStringLiteral("UPDATE TRANHEAD SET SALESMAN_CODE = 'S1' WHERE TRAN_NO IN (%1, %2, %3, %4)")
                 .arg(invoiceA)
                 .arg(invoiceB)
                 .arg(idle)
                 .arg(opening));
        // what was collected and credited against them
        settle(3, QDate(2027, 3, 20), invoiceA, 400);   // 19 days
        settle(3, QDate(2027, 5, 15), invoiceA, 600);   // 75 days
        settle(11, QDate(2027, 3, 25), invoiceA, 100);  // a credit note
        settle(3, QDate(2027, 3, 31), invoiceB, 200);   // exactly 30 days
        settle(3, QDate(2027, 4, 1), invoiceB, 250);    // 31 days
        const qint64 cancelled = settle(3, QDate(2027, 4, 2), invoiceB, 50);
        exec(QStringLiteral("UPDATE TRANHEAD SET TRAN_STATUS = 'C' WHERE TRAN_NO = %1").arg(cancelled));
        settle(3, QDate(2027, 8, 1), opening, 80);  // 212 days
    }

    qint64 voucher(int code, const QDate &date, const QString &header, const QString &line, double amount,
                   const QString &side = QStringLiteral("D")) {
        DbTransaction tr(db());
        TestVoucher v;
        v.tranCode = code;
        v.finYrCode = 2;
        v.voucherDate = date;
        v.acCode = header;
        v.amount = amount;
        v.drCr = side;
        v.currencyCode = QStringLiteral("BHD");
        v.lines = {{line, amount, v.drCr == QLatin1String("D") ? QStringLiteral("C") : QStringLiteral("D")}};
        const qint64 no = postVoucher(tr, v);
        tr.commit();
        return no;
    }
    // A receipt (3) or credit note (11) of the customer applied against an invoice's open item.
    qint64 settle(int code, const QDate &date, qint64 invoice, double amount) {
        // a receipt's customer is its line; a credit note's its header, credited
        const qint64 no = code == 3 ? voucher(3, date, kCash, kCustomer, amount)
                                    : voucher(11, date, kCustomer, kSales, amount, QStringLiteral("C"));
        const int invoiceCode = invoice == opening ? 0 : 1;
        DbTransaction tr(db());
        allocate(tr, code, no, code == 3 ? 1 : 1000 - code, invoiceCode, invoice, 1000 - invoiceCode,
                 kCustomer, amount, amount);
        tr.commit();
        return no;
    }
    TInvoiceCollectionOptions options() {
        TInvoiceCollectionOptions o;
        o.from = QDate(2027, 1, 1);
        o.to = QDate(2027, 12, 31);
        o.salesman = QStringLiteral("S1");
        return o;
    }
    // Voucher number: invoice amount, the five columns, balance and total collected.
    QStringList rows(const TInvoiceCollectionOptions &o) {
        QStringList out;
        if (!data.Open(o))
            return out;
        DataSet &r = data.cdsInvColl;
        for (r.First(); !r.Eof(); r.Next()) {
            QStringList v;
            for (const char *f :
                 {"INVAMOUNT", "RV30", "RV60", "RV90", "RV120", "RVABOVE", "balamount", "RVTotal"})
                v << QString::number(r.FieldByName(QLatin1String(f)).AsFloat());
            out << r.FieldByName(QStringLiteral("VOUCHER_NO")).AsString() + QStringLiteral(": ") +
                       v.join(' ');
        }
        return out;
    }
    QString number(qint64 tranNo) { return QString::number(tranNo); }  // postVoucher numbers by TRAN_NO

    TInvoiceCollectionData data;
    qint64 invoiceA = 0, invoiceB = 0, idle = 0, opening = 0;
};

}  // namespace

TEST_F(InvoiceCollectionTest, CollectionsFallIntoTheirDayColumns) {
    const QStringList expected = {
        number(opening) + QStringLiteral(": 80 0 0 0 0 80 0 80"),
        number(invoiceA) + QStringLiteral(": 900 400 0 600 0 0 -100 1000"),
        number(invoiceB) + QStringLiteral(": 500 200 250 0 0 0 50 450"),
    };
    EXPECT_EQ(rows(options()), expected);

    // shown without receipts, the idle invoice has zeros; other limits move the columns
    TInvoiceCollectionOptions all = options();
    all.hideWithoutReceipts = false;
    EXPECT_TRUE(rows(all).contains(number(idle) + QStringLiteral(": 70 0 0 0 0 0 70 0")));
    TInvoiceCollectionOptions narrow = options();
    narrow.limits = TInvoiceCollectionData::LimitsFrom(15);
    EXPECT_TRUE(rows(narrow).contains(number(invoiceB) + QStringLiteral(": 500 0 200 250 0 0 50 450")));
    // March alone: the opening balance of January gets nothing and is left out
    TInvoiceCollectionOptions march = options();
    march.from = QDate(2027, 3, 1);
    march.to = QDate(2027, 3, 31);
    EXPECT_EQ(rows(march).size(), 2);
    EXPECT_FALSE(rows(march).join(' ').contains(number(opening) + QStringLiteral(":")));
}

TEST_F(InvoiceCollectionTest, ReceiptsAndCreditNotesTheInvoiceWasSettledWithCountToo) {
    // An invoice settled from its own side: the invoice's item is the allocating one.
    const qint64 invoice = voucher(1, QDate(2027, 6, 1), kCustomer, kSales, 300);
    exec(QStringLiteral("UPDATE TRANHEAD SET SALESMAN_CODE = 'S1' WHERE TRAN_NO = %1").arg(invoice));
    const qint64 receipt = voucher(3, QDate(2027, 7, 11), kCash, kCustomer, 250);  // 40 days
    const qint64 credit = voucher(11, QDate(2027, 6, 5), kCustomer, kSales, 50, QStringLiteral("C"));
    {
        DbTransaction tr(db());
        allocate(tr, 1, invoice, 999, 3, receipt, 1, kCustomer, 250, 250);
        allocate(tr, 1, invoice, 999, 11, credit, 1000 - 11, kCustomer, 50, 50);
        tr.commit();
    }
    EXPECT_TRUE(rows(options()).contains(number(invoice) + QStringLiteral(": 250 0 250 0 0 0 0 250")))
        << rows(options()).join('|').toStdString();
}

TEST_F(InvoiceCollectionTest, ThePrintedListAndTheDialogLimits) {
    ASSERT_TRUE(data.Open(options()));
    QString file;
    ExportReportToPdf(&data.rptInvColl, QStringLiteral("Invoice Collection"), file);
    const QString text = pdfText(file);
    for (const char *expected : {"INVOICE COLLECTION", "Collected in", "30 days", "120 days", "SAM SELLER",
                                 "Grand Total", "1,000.000", "1,530.000"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();

    TInvoiceCollectionForm dialog;
    dialog.show();
    EXPECT_EQ(dialog.cxFromDate->date(), QDate(2027, 1, 1));
    dialog.edtAg[0]->setText(QStringLiteral("15"));
    QStringList limits, captions;
    for (int i = 0; i < 5; ++i) {
        limits << dialog.edtAg[i]->text();
        captions << dialog.lblAg[i]->text();
    }
    EXPECT_EQ(limits, (QStringList{"15", "30", "45", "60", "60"}));
    EXPECT_EQ(captions, (QStringList{"0 -", "16 -", "31 -", "46 -", "Above"}));
}
