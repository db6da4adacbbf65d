// The landscape and summary ledgers printed to PDF and to a spreadsheet, read back by outside readers.
#include "tests/reports/finance/FinanceFixture.h"

#include "platform/report/ReportDevices.h"
#include "reports/finance/LedgerPrint.h"
#include "shell/ReportDelivery.h"

#include <QFile>

using namespace fin;

namespace {

using LedgerLayoutsTest = FinanceTest;

// Each case prints one layout to PDF through its lambda, checks the text, then sends the same
// report object out again as a spreadsheet. The second pass relies on that object still holding
// the data of the print just made.
TEST_F(LedgerLayoutsTest, LandscapeAndSummaryToPdfAndSpreadsheet) {
    const QList<QPair<QString, QString>> accounts{{kBank, QStringLiteral("BANK ACCOUNT")},
                                                  {kCustomer, QStringLiteral("CUSTOMER A")}};
    struct Case {
        const char *what;
        std::function<bool(LedgerOptions &, QString *)> print;
        Report *report;
        const char *expected;
    };
    // Formats 1 and 2 call the same function and differ in its third argument, which also decides
    // which report object of fin is filled. A wrong pairing here would export a report that was
    // not the one printed.
    const Case cases[] = {
        {"format 1",
         [&](LedgerOptions &o, QString *f) {
             return PrintLedgerLandscape(accounts, o, false, {}, {}, {}, f);
         },
         &fin->rptLedger, "Current Debit:"},
        {"format 2",
         [&](LedgerOptions &o, QString *f) { return PrintLedgerLandscape(accounts, o, true, {}, {}, {}, f); },
         &fin->rptLedger1, "Chq.No."},
        {"summary", [&](LedgerOptions &o, QString *f) { return PrintLedgerSummary(accounts, o, f); },
         &fin->rptLedgerSummary, "LEDGER SUMMARY"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LedgerOptions o{.fromDate = QDate(2027, 1, 1),
                        .toDate = QDate(2027, 12, 31),
                        .saveReport = true,
                        .expanded = true};
        QString file;
        // The path of the PDF comes back through the pointer, so a failed print has to stop the
        // test before anything tries to read it.
        ASSERT_TRUE(c.print(o, &file));
        ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
        const QString text = pdfText(file);
        for (const char *e : {c.expected, "BANK ACCOUNT", "CUSTOMER A"})
            EXPECT_TRUE(text.contains(QString::fromLatin1(e))) << e << "\n" << text.toStdString();
        // The same report through the spreadsheet device.
        c.report->deviceType = ReportDevice::Xlsx;
        OutputReport(c.report, {.title = QStringLiteral("Ledger"), .singlePage = true});
        // The spreadsheet's path is taken from the report's textFileName, not from file, which
        // still names the PDF.
        ASSERT_TRUE(isFileDevice(c.report->deviceType));
        EXPECT_TRUE(xlsxText(c.report->textFileName).contains(QStringLiteral("CUSTOMER A")))
            << xlsxText(c.report->textFileName).toStdString();
    }
}

// The landscape ledger prints each row's figures apart from its department and job: the bank's 200 paid
// out for the expense, booked to administration.
TEST_F(LedgerLayoutsTest, LandscapePrintsTheCreditApartFromTheDepartment) {
    {
        // The print call takes no transaction of its caller, so the change is committed before it
        // runs.
        DbTransaction tr(db());
        DbStatement st(tr, QStringLiteral("UPDATE TRANDET SET DEPTCODE = 'ADM' WHERE AC_CODE = :A"));
        st.setParam(QStringLiteral("A"), kBank);
        st.execute();
        tr.commit();
    }
    LedgerOptions o{.fromDate = QDate(2026, 1, 1), .toDate = QDate(2026, 12, 31), .saveReport = true};
    QString file;
    ASSERT_TRUE(PrintLedgerLandscape({{kBank, QStringLiteral("BANK ACCOUNT")}}, o, false, {}, {}, {}, &file));
    // simplified() turns every run of spaces and line breaks into one space, so neighbouring
    // columns read as one sequence. A credit run together with its department, as in 200.000ADM,
    // would not match.
    const QString text = pdfText(file).simplified();
    for (const char *e : {"Debit Credit Dept Job", "0.000 200.000 ADM "})
        EXPECT_TRUE(text.contains(QLatin1String(e))) << e << "\n" << pdfText(file).toStdString();
}

}  // namespace
