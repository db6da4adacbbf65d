// The cheque list: what the fixture's post-dated cheques and post-dated payments give, overall and by
// bank, read back from the PDF.
#include "tests/reports/finance/FinanceFixture.h"

#include "reports/finance/PdcReport.h"
#include "shell/ReportDelivery.h"

#include <QDir>

using namespace fin;

namespace {

// Checks which cheques the report lists for a given set of options, and that the exported PDF
// shows them with their totals. SetUp adds an issued cheque and a post-dated payment to what the
// base fixture holds. The tests start from year(), change some options and read the result through
// cheques(), which walks the opened dataset, or pdf(), which exports the report and returns its
// text. Both helpers reopen the same data member, so a call replaces the rows of the one before.
class PdcReportTest : public FinanceTest {
protected:
    void SetUp() override {
        FinanceTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // tested here before the database is used.
        if (HasFatalFailure())
            return;
        // An issued cheque numbered "10" and a payment saved as post-dated, both in the open year.
        exec(
            QStringLiteral("INSERT INTO PDHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, VOUCHER_DATE, "
                           "AC_CODE, CURRENCY_CODE, CONV_RATE, AMOUNT, FC_AMOUNT, DR_CR, TRAN_STATUS) VALUES "
                           "(9, 902, 2, 4, '2027-06-02', '12030001', 'BHD', 1, 30, 30, 'C', 'A')"));
        exec(QStringLiteral(
                 "INSERT INTO PDDET (TRAN_CODE, TRAN_NO, SERIAL_NO, CHEQUE_NO, CHEQUE_DATE, BANK, "
                 "AC_CODE, AMOUNT, FC_AMOUNT, DR_CR, POSTED) VALUES (9, 902, 1, '10', '2027-08-01', "
                 "'HSB', :S, 30, 30, 'D', 'N')"),
             {{QStringLiteral("S"), kSupplier}});
        DbTransaction tr(db());
        payment = postVoucher(tr, {.tranCode = 4,
                                   .finYrCode = 2,
                                   .voucherNo = 31,
                                   .voucherDate = QDate(2027, 5, 20),
                                   .acCode = kBank,
                                   .amount = 44,
                                   .drCr = "C",
                                   .lines = {{kSupplier, 44, "D"}}});
        // The updates below find the voucher by the number kept in payment, so it is committed
        // first.
        tr.commit();
        // The voucher is posted as an ordinary payment and turned into a post-dated one here, by
        // its type and then by a cheque number and date on its line.
        exec(QStringLiteral("UPDATE TRANHEAD SET TRAN_TYPE = 'P' WHERE TRAN_NO = %1").arg(payment));
        exec(QStringLiteral(
                 "UPDATE TRANDET SET CHEQUE_NO = 'PV31', CHEQUE_DATE = '2027-09-09' WHERE TRAN_NO = %1")
                 .arg(payment));
        exec(QStringLiteral("UPDATE ACMASTER SET BILL_ALLOCATION = 'Y' WHERE AC_CODE = :S"),
             {{"S", kSupplier}});
    }
    TPdcReportOptions year() {
        TPdcReportOptions o;
        o.from = QDate(2027, 1, 1);
        o.to = QDate(2027, 12, 31);
        return o;
    }
    // A failed Open gives an empty list; every list expected in these tests has an entry, so that
    // shows up as a mismatch. Row order is kept, and the comparisons check it too.
    QStringList cheques(const TPdcReportOptions &o) {
        QStringList out;
        if (!data.Open(o))
            return out;
        for (data.cdsPDList.First(); !data.cdsPDList.Eof(); data.cdsPDList.Next())
            out << data.cdsPDList.FieldByName(QStringLiteral("CHEQUE_NO")).AsString();
        return out;
    }
    // A failed Open is recorded but does not stop the helper: the export still runs and its text
    // is returned.
    QString pdf(const TPdcReportOptions &o) {
        EXPECT_TRUE(data.Open(o));
        QString file;
        ExportReportToPdf(&data.PDTransReport, TPdcReportData::Title(o.option), file);
        return pdfText(file);
    }

    TPdcReportData data;
    qint64 payment = 0;
};

}  // namespace

TEST_F(PdcReportTest, TheYearsWaitingReceivedChequesWithThePostDatedPaymentsOverallAndByBank) {
    // 75.50 is the received cheque, 44.00 the payment and 119.50 the total of both parts.
    const QString all = pdf(year());
    for (const char *expected : {"PDR TRANSACTION LIST", "Vch. From 01/01/2027 to 31/12/2027", "CHQ5521",
                                 "15/07/2027", "NBB", "PV31", "75.50", "44.00", "119.50"})
        EXPECT_TRUE(all.contains(QLatin1String(expected))) << expected << "\n" << all.toStdString();
    EXPECT_FALSE(all.contains(QLatin1String("HSB")));  // an issued cheque is another list

    TPdcReportOptions bank = year();
    bank.bank = kBank;
    // The payment comes first although its cheque is dated 9 September and the received one 15
    // July, so the order is not by due date.
    EXPECT_EQ(cheques(bank), (QStringList{"PV31", "CHQ5521"}));
    bank.bank = QStringLiteral("12030001");  // a bank the received cheques are not in: the ledger part only
    EXPECT_EQ(cheques(bank), QStringList{"PV31"});
}

TEST_F(PdcReportTest, TheChoicesNarrowTheDocumentPartOnly) {
    struct Case {
        const char *what;
        std::function<void(TPdcReportOptions &)> choose;
        QStringList expected;
    };
    // CHQ5521 is an unposted cheque and PV31 a ledger payment, so PostedOnly drops the first and
    // leaves the second. The due dates reach both: July keeps 15 July and drops 9 September.
    const std::vector<Case> cases = {
        {"posted only", [](TPdcReportOptions &o) { o.posted = TPdcReportOptions::PostedOnly; }, {"PV31"}},
        {"both", [](TPdcReportOptions &o) { o.posted = TPdcReportOptions::Both; }, {"PV31", "CHQ5521"}},
        {"due in July",
         [](TPdcReportOptions &o) {
             o.page = TPdcReportOptions::DueOnDate;
             o.from = QDate(2027, 7, 1);
             o.to = QDate(2027, 7, 31);
         },
         {"CHQ5521"}},
        {"creditors",
         [](TPdcReportOptions &o) {
             o.page = TPdcReportOptions::Partywise;
             o.party = TPdcReportOptions::Creditors;
         },
         {"PV31"}},
        {"issued cheques 1 to 2 as text",
         [](TPdcReportOptions &o) {
             // Cheque numbers compare as text: "10" sorts between "1" and "2" although ten is
             // above two, while "PV31" sorts after "2".
             o.option = TPdcReportOptions::PdcIssues;
             o.page = TPdcReportOptions::ChequeNo;
             o.chequeFrom = QStringLiteral("1");
             o.chequeTo = QStringLiteral("2");
         },
         {"10"}},
        {"bank wise unticked ignores the code",
         [](TPdcReportOptions &o) {
             o.option = TPdcReportOptions::PdcIssues;
             o.page = TPdcReportOptions::ChequeNo;
             // As text, "0" to "Z" takes in both "10" and "PV31", so only the bank code could drop
             // a row here.
             o.chequeFrom = QStringLiteral("0");
             o.chequeTo = QStringLiteral("Z");
             o.bankCode = QStringLiteral("NONE");
         },
         {"10", "PV31"}},
        {"bank wise",
         [](TPdcReportOptions &o) {
             o.option = TPdcReportOptions::PdcIssues;
             o.page = TPdcReportOptions::ChequeNo;
             o.chequeFrom = QStringLiteral("0");
             o.chequeTo = QStringLiteral("Z");
             // With the tick, the same range keeps only the cheque whose row SetUp gave the bank
             // HSB.
             o.bankWise = true;
             o.bankCode = QStringLiteral("HSB");
         },
         {"10"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh year(), so no choice carries over to the next.
        TPdcReportOptions o = year();
        c.choose(o);
        EXPECT_EQ(cheques(o), c.expected);
    }
}
