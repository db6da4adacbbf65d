/*
 * Builds and takes down the state the finance report tests run on: a signed-in company, report
 * folders and a page control set through globals, and a small two-year ledger whose figures the
 * tests work out by hand. SetUp signs in first, then calls the virtual writeLedger, then creates
 * the preview tabs and the report data module; TearDown checks for stray messages and clears the
 * globals. FinanceTest fills writeLedger with vouchers, keeps the numbers of three of them and
 * ends by making 2027 the open year. A changed amount, date or status here shifts the figures the
 * tests expect.
 */
#include "tests/reports/finance/FinanceFixture.h"

#include "platform/sys/Workstation.h"
#include "shell/ReportDelivery.h"
#include "shell/Session.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LoginDat.h"
#include "tests/support/ReadBack.h"

#include <QDir>
#include <QProcess>

namespace fin {

QString pdfText(const QString &path) {
    return PdfText(path);
}

QString xlsxText(const QString &path) {
    return XlsxText(path);
}

}  // namespace fin

using namespace fin;

namespace {
// Turns a line that is already posted into a tax line. The key is voucher code, number and serial
// together, so serial 2 of the 2026 invoice hits its VAT line of 10 and leaves the two sales lines
// alone. It runs in the caller's transaction and lasts only if the caller commits.
void markTaxLine(DbTransaction &tr, int code, qint64 no, int serial) {
    DbStatement st(tr, QStringLiteral("UPDATE TRANDET SET TRAN_TYPE_ID = 99, TAX_CODE = 'VAT' "
                                      "WHERE TRAN_CODE = :C AND TRAN_NO = :N AND SERIAL_NO = :S"));
    st.setParam(QStringLiteral("C"), code);
    st.setParam(QStringLiteral("N"), no);
    st.setParam(QStringLiteral("S"), serial);
    st.execute();
}
}  // namespace

void FinanceScreenTest::SetUp() {
    // Goes in before the sign-in, so a message raised there is caught too. A test that expects
    // messages creates its own ScopedMessageAnswerer; what lands here instead fails the test in
    // TearDown.
    unexpected = std::make_unique<ScopedMessageAnswerer>();
    // A workstation with a program for every file the screens write: the files are not opened here.
    SysWorkstation::setDesktopOpener([](const QString &) { return true; });
    SignedInTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here. After this return tabs and fin are still null, and GoogleTest calls TearDown all the
    // same.
    if (HasFatalFailure())
        return;
    writeLedger();
    // The folders the start-up and the sign-in give a workstation, inside this test's own folder.
    ReportsFolder = share + QStringLiteral("/Reports");
    ACReportsFolder = ReportsFolder + QStringLiteral("/AC");
    UserDocumentsFolder = root + QStringLiteral("/documents");
    QDir().mkpath(UserDocumentsFolder);
    tabs = std::make_unique<QTabWidget>();
    // A borrowed pointer: tabs keeps the ownership, so TearDown must null the global before it
    // destroys the widget.
    ReportPageControl = tabs.get();
    fin = std::make_unique<TdmFinRpt>();
}

void FinanceScreenTest::TearDown() {
    // The messages must be read before the reset below destroys them. EXPECT rather than ASSERT
    // lets the rest of the clean-up run when a message did turn up.
    if (unexpected) {
        EXPECT_TRUE(unexpected->messages().isEmpty())
            << unexpected->texts().join(QLatin1Char('|')).toStdString();
    }
    unexpected.reset();
    SysWorkstation::setDesktopOpener({});
    fin.reset();
    ReportPageControl = nullptr;
    tabs.reset();
    SignedInTest::TearDown();
}

void FinanceTest::writeLedger() {
    {
        DbTransaction tr(db());
        addFinYear(tr, 2, 2027);
        addAccount(tr, kCustomer, QStringLiteral("CUSTOMER A"), false);
        addAccount(tr, kSupplier, QStringLiteral("SUPPLIER B"), false);
        addAccount(tr, kPurchases, QStringLiteral("PURCHASES"), false);
        // 2026: openings, a discounted invoice with a tax line, an expense journal.
        postVoucher(tr, {.tranCode = 0,
                         .finYrCode = 1,
                         .voucherDate = QDate(2025, 12, 31),
                         .acCode = kBank,
                         .amount = 1000,
                         .drCr = "D"});
        postVoucher(tr, {.tranCode = 0,
                         .finYrCode = 1,
                         .voucherDate = QDate(2025, 12, 31),
                         .acCode = kCapital,
                         .amount = 1000,
                         .drCr = "C"});
        // The customer owes 115 against lines of 100 + 10 + 5. The discount of 5 leaves 110, which
        // receipt 7 pays exactly, so the customer stands at 0 until the USD invoice of March 2027.
        invoice2026 = postVoucher(tr, {.tranCode = 1,
                                       .finYrCode = 1,
                                       .voucherNo = 3,
                                       .voucherDate = QDate(2026, 3, 10),
                                       .acCode = kCustomer,
                                       .amount = 115,
                                       .drCr = "D",
                                       .discAmount = 5,
                                       .lines = {{kSales, 100, "C"}, {kVat, 10, "C"}, {kSales, 5, "C"}}});
        markTaxLine(tr, 1, invoice2026, 2);
        // A journal gives no header amount or side, as both sides stand in its lines. Sums over
        // the headers therefore have to leave code 5 out.
        postVoucher(tr, {.tranCode = 5,
                         .finYrCode = 1,
                         .voucherDate = QDate(2026, 6, 1),
                         .acCode = kBank,
                         .lines = {{kExpense, 200, "D"}, {kBank, 200, "C"}}});
        // 2027 (open): a receipt allocated against the 2026 invoice, a USD invoice, a discounted purchase,
        // journals before and in the range, a cancelled receipt.
        receipt7 = postVoucher(tr, {.tranCode = 3,
                                    .finYrCode = 2,
                                    .voucherNo = 7,
                                    .voucherDate = QDate(2027, 2, 5),
                                    .acCode = kBank,
                                    .amount = 110,
                                    .drCr = "D",
                                    .lines = {{kCustomer, 110, "C"}}});
        usdInvoice = postVoucher(tr, {.tranCode = 1,
                                      .finYrCode = 2,
                                      .voucherNo = 4,
                                      .voucherDate = QDate(2027, 3, 3),
                                      .acCode = kCustomer,
                                      .amount = 100,
                                      .drCr = "D",
                                      .convRate = 2.5,
                                      .lines = {{kSales, 100, "C"}}});
        postVoucher(tr, {.tranCode = 2,
                         .finYrCode = 2,
                         .voucherDate = QDate(2027, 4, 8),
                         .acCode = kSupplier,
                         .amount = 210,
                         .drCr = "C",
                         .discAmount = 10,
                         .lines = {{kPurchases, 210, "D"}}});
        postVoucher(tr, {.tranCode = 5,
                         .finYrCode = 2,
                         .voucherNo = 12,
                         .voucherDate = QDate(2027, 1, 20),
                         .acCode = kCash,
                         .lines = {{kExpense, 40.5, "D"}, {kCash, 40.5, "C"}}});
        postVoucher(tr, {.tranCode = 5,
                         .finYrCode = 2,
                         .voucherNo = 13,
                         .voucherDate = QDate(2027, 5, 2),
                         .acCode = kBank,
                         .lines = {{kExpense, 12.25, "D"}, {kBank, 12.25, "C"}}});
        // Status C keeps this receipt out of the balances. If a report counted it, the bank would
        // rise and the customer fall by 999.
        postVoucher(tr, {.tranCode = 3,
                         .finYrCode = 2,
                         .voucherNo = 8,
                         .voucherDate = QDate(2027, 3, 9),
                         .acCode = kBank,
                         .amount = 999,
                         .drCr = "D",
                         .status = "C",
                         .lines = {{kCustomer, 999, "C"}}});
        // The receipt's line settles the 2026 invoice (its header item is serial 1000 - 1).
        DbStatement off(
            tr, QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'MV_ALLOC_TRIGGERS_OFF', '1') "
                               "FROM RDB$DATABASE"));
        // A USER_TRANSACTION variable lives only as long as its transaction, so the allocation has
        // to run in the same tr and before the commit.
        off.execute();
        off.close();
        allocate(tr, 3, receipt7, 1, 1, invoice2026, 999, kCustomer, 110, 110);
        // The journals and the purchase are in the base currency, the rest in dollars.
        DbStatement base(
            tr, QStringLiteral("UPDATE TRANHEAD SET CURRENCY_CODE = 'BHD' WHERE TRAN_CODE IN (2, 5)"));
        base.execute();
        tr.commit();
    }
    // A post-dated cheque received (code 8) and a recurring journal template (code 6), both number 21.
    exec(QStringLiteral(
             "INSERT INTO PDHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, VOUCHER_DATE, AC_CODE, "
             "CURRENCY_CODE, CONV_RATE, AMOUNT, FC_AMOUNT, DR_CR, TRAN_STATUS, NARRATION) VALUES "
             "(8, 900, 2, 21, '2027-06-01', :BANK, 'BHD', 1, 75.5, 75.5, 'D', 'A', 'Cheque from A')"),
         {{QStringLiteral("BANK"), kBank}});
    // The header debits the bank and this line credits the customer with 75.5. Both stand in the
    // PD tables and not in TRANHEAD, so the tests expect balances without them, such as 897.75 for
    // the bank after the last voucher.
    exec(QStringLiteral(
             "INSERT INTO PDDET (TRAN_CODE, TRAN_NO, SERIAL_NO, CHEQUE_NO, CHEQUE_DATE, BANK, AC_CODE, "
             "AMOUNT, FC_AMOUNT, DR_CR, POSTED) VALUES (8, 900, 1, 'CHQ5521', '2027-07-15', 'NBB', :C, "
             "75.5, 75.5, 'C', 'N')"),
         {{QStringLiteral("C"), kCustomer}});
    exec(QStringLiteral(
        "INSERT INTO PJHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, VOUCHER_DATE, "
        "CURRENCY_CODE, CONV_RATE, AMOUNT, FC_AMOUNT, DR_CR, TRAN_STATUS, NARRATION, REMAINING) "
        "VALUES (6, 901, 1, 21, '2026-11-01', 'BHD', 1, 350, 350, 'D', 'A', 'Monthly rent', 9)"));
    for (const auto &[serial, ac, side] : {std::tuple{1, kExpense, "D"}, std::tuple{2, kBank, "C"}})
        exec(QStringLiteral(
                 "INSERT INTO PJDET (TRAN_CODE, TRAN_NO, SERIAL_NO, AC_CODE, AMOUNT, FC_AMOUNT, DR_CR, "
                 "NARRATION) VALUES (6, 901, :S, :AC, 350, 350, :DC, 'Rent')"),
             {{QStringLiteral("S"), serial},
              {QStringLiteral("AC"), ac},
              {QStringLiteral("DC"), QString::fromLatin1(side)}});
    openYear(2);
}

void FinanceTest::openYear(int y) {
    // The sign-in ran before writeLedger added year 2, so the list is read again before Locate
    // looks for it. LoadCompanySettings follows with the cursor on the year found. A failed ASSERT
    // leaves openYear only; SetUp goes on and GoogleTest then skips the test body.
    LoginDataMod->FinYr.Reopen();
    ASSERT_TRUE(LoginDataMod->cdsFinYr.Locate(QStringLiteral("FIN_YR_CODE"), y));
    LoadCompanySettings();
}
