// Financial reports on a fixture company: vouchers of several codes, two years, two currencies, a
// discount on each side, tax lines and a cancelled voucher.
#include "tests/support/CompanyDb.h"

#include "platform/ui/MessageDlg.h"
#include "reports/finance/FinRptDataModule.h"
#include "reports/finance/Ledger.h"
#include "reports/finance/LedgerForm.h"
#include "reports/finance/TrialBalance.h"
#include "reports/finance/TrialBalanceForm.h"
#include "reports/templates/ShippedTemplates.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>

namespace {

const QString kBank = QStringLiteral("12030003"), kCash = QStringLiteral("12020001");
const QString kCustomer = QStringLiteral("12010001"), kSupplier = QStringLiteral("21010001");
const QString kSales = QStringLiteral("41010001"), kVat = QStringLiteral("21040001");
const QString kCapital = QStringLiteral("31010001"), kExpense = QStringLiteral("52010006");
const QString kRetained = QStringLiteral("33010001"), kSalesDisc = QStringLiteral("52040006");
const QString kPurchDisc = QStringLiteral("42010010"), kPurchases = QStringLiteral("51020001");

void ensureApp() {
    static int argc = 1;
    static char name[] = "test_reports_finance";
    static char *argv[] = {name, nullptr};
    if (!qApp)
        new QApplication(argc, argv);
}

class FinanceTest : public CompanyDbTest {
protected:
    void SetUp() override {
        ensureApp();  // reports lay out text with the application's fonts
        CompanyDbTest::SetUp();
        DbTransaction tr(db);
        addFinYear(tr, 1, 2025);
        addFinYear(tr, 2, 2026);
        addAccount(tr, kCustomer, QStringLiteral("CUSTOMER A"), false);
        addAccount(tr, kSupplier, QStringLiteral("SUPPLIER B"), false);
        addAccount(tr, kPurchases, QStringLiteral("PURCHASES"), false);
        // Year 1: openings, a discounted invoice with a tax line, an expense journal.
        postVoucher(tr, {.tranCode = 0,
                         .finYrCode = 1,
                         .voucherDate = QDate(2024, 12, 31),
                         .acCode = kBank,
                         .amount = 1000,
                         .drCr = "D"});
        postVoucher(tr, {.tranCode = 0,
                         .finYrCode = 1,
                         .voucherDate = QDate(2024, 12, 31),
                         .acCode = kCapital,
                         .amount = 1000,
                         .drCr = "C"});
        const qint64 inv =
            postVoucher(tr, {.tranCode = 1,
                             .finYrCode = 1,
                             .voucherDate = QDate(2025, 3, 10),
                             .acCode = kCustomer,
                             .amount = 115,
                             .drCr = "D",
                             .discAmount = 5,
                             .lines = {{kSales, 100, "C"}, {kVat, 10, "C"}, {kSales, 5, "C"}}});
        markTaxLine(tr, 1, inv, 2);
        postVoucher(tr, {.tranCode = 5,
                         .finYrCode = 1,
                         .voucherDate = QDate(2025, 6, 1),
                         .acCode = kBank,
                         .lines = {{kExpense, 200, "D"}, {kBank, 200, "C"}}});
        // Year 2 (open): a receipt, a USD invoice, a discounted purchase, journals before and in the range,
        // a cancelled receipt.
        postVoucher(tr, {.tranCode = 3,
                         .finYrCode = 2,
                         .voucherNo = 7,
                         .voucherDate = QDate(2026, 2, 5),
                         .acCode = kBank,
                         .amount = 110,
                         .drCr = "D",
                         .lines = {{kCustomer, 110, "C"}}});
        postVoucher(tr, {.tranCode = 1,
                         .finYrCode = 2,
                         .voucherDate = QDate(2026, 3, 3),
                         .acCode = kCustomer,
                         .amount = 100,
                         .drCr = "D",
                         .convRate = 2.5,
                         .lines = {{kSales, 100, "C"}}});
        postVoucher(tr, {.tranCode = 2,
                         .finYrCode = 2,
                         .voucherDate = QDate(2026, 4, 8),
                         .acCode = kSupplier,
                         .amount = 210,
                         .drCr = "C",
                         .discAmount = 10,
                         .lines = {{kPurchases, 210, "D"}}});
        postVoucher(tr, {.tranCode = 5,
                         .finYrCode = 2,
                         .voucherNo = 12,
                         .voucherDate = QDate(2026, 1, 20),
                         .acCode = kCash,
                         .lines = {{kExpense, 40.5, "D"}, {kCash, 40.5, "C"}}});
        postVoucher(tr, {.tranCode = 5,
                         .finYrCode = 2,
                         .voucherNo = 13,
                         .voucherDate = QDate(2026, 5, 2),
                         .acCode = kBank,
                         .lines = {{kExpense, 12.25, "D"}, {kBank, 12.25, "C"}}});
        postVoucher(tr, {.tranCode = 3,
                         .finYrCode = 2,
                         .voucherDate = QDate(2026, 3, 9),
                         .acCode = kBank,
                         .amount = 999,
                         .drCr = "D",
                         .status = "C",
                         .lines = {{kCustomer, 999, "C"}}});
        tr.commit();

        ctx.connection = &db;
        ctx.year = {2, QDate(2026, 1, 1), QDate(2026, 12, 31)};
        ctx.fileOpenFolder =
            QDir(testdb::tempDir()).filePath(QStringLiteral("out-") + QFileInfo(dbPath).baseName());
        QDir().mkpath(ctx.fileOpenFolder);
        ctx.acReportsFolder = ctx.fileOpenFolder + QStringLiteral("/Reports/AC");
        ctx.companyName = QStringLiteral("MOLVO TRADING LLC");
    }
    void TearDown() override {
        if (!ctx.fileOpenFolder.isEmpty())  // an empty path would name the current folder
            QDir(ctx.fileOpenFolder).removeRecursively();
        CompanyDbTest::TearDown();
    }
    static void markTaxLine(DbTransaction &tr, int code, qint64 no, int serial) {
        DbStatement st(tr, QStringLiteral("UPDATE TRANDET SET TRAN_TYPE_ID = 99, TAX_CODE = 'VAT' "
                                          "WHERE TRAN_CODE = :C AND TRAN_NO = :N AND SERIAL_NO = :S"));
        st.setParam(QStringLiteral("C"), code);
        st.setParam(QStringLiteral("N"), no);
        st.setParam(QStringLiteral("S"), serial);
        st.execute();
    }
    // Debit and credit of every ledger entry and header discount in a range, straight from the tables.
    DebitCredit rawRangeSums(const QDate &from, const QDate &to) {
        QVariantHash p{{QStringLiteral("F"), QDateTime(from, QTime(0, 0))},
                       {QStringLiteral("T"), QDateTime(to.addDays(1), QTime(0, 0))}};
        const QString range = QStringLiteral(
            " H.VOUCHER_DATE >= :F AND H.VOUCHER_DATE < :T AND H.TRAN_STATUS = 'A' AND H.TRAN_CODE <> 0");
        auto sum = [&](const QString &sql) { return scalar(sql, p).toDouble(); };
        DebitCredit dc;
        const QString lineNet = QStringLiteral("(D.FC_AMOUNT - COALESCE(D.DISC_FC_AMOUNT, 0)) * H.CONV_RATE");
        const QString headNet = QStringLiteral("(H.FC_AMOUNT - COALESCE(H.DISC_FC_AMOUNT, 0)) * H.CONV_RATE");
        const QString join = QStringLiteral(
            " FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO WHERE");
        dc.debit = sum("SELECT SUM(" + lineNet + ")" + join + range + " AND D.DR_CR = 'D'") +
                   sum("SELECT SUM(" + headNet + ") FROM TRANHEAD H WHERE" + range +
                       " AND H.TRAN_CODE NOT IN (5, 7) AND H.DR_CR = 'D'") +
                   sum("SELECT SUM(H.DISC_FC_AMOUNT * H.CONV_RATE) FROM TRANHEAD H WHERE" + range +
                       " AND H.DR_CR = 'D'");
        dc.credit = sum("SELECT SUM(" + lineNet + ")" + join + range + " AND D.DR_CR = 'C'") +
                    sum("SELECT SUM(" + headNet + ") FROM TRANHEAD H WHERE" + range +
                        " AND H.TRAN_CODE NOT IN (5, 7) AND H.DR_CR = 'C'") +
                    sum("SELECT SUM(H.DISC_FC_AMOUNT * H.CONV_RATE) FROM TRANHEAD H WHERE" + range +
                        " AND H.DR_CR = 'C'");
        return dc;
    }
    TrialBalanceResult trialBalance(const TrialBalanceOptions &o) {
        DbTransaction tr(db, {DbIsolation::Snapshot, true});
        return BuildTrialBalance(tr, ctx, o);
    }
    static const TrialBalanceRow *row(const TrialBalanceResult &r, const QString &ac) {
        for (const TrialBalanceRow &x : r.rows)
            if (x.AC_CODE == ac)
                return &x;
        return nullptr;
    }

    FinRptContext ctx;
};

TEST_F(FinanceTest, TrialBalanceBalancesAndMatchesTheVoucherTables) {
    for (const QDate &from : {QDate(2026, 1, 1), QDate(2026, 3, 1), QDate(2026, 4, 9)}) {
        SCOPED_TRACE(from.toString(Qt::ISODate).toStdString());
        TrialBalanceOptions o{.fromDate = from, .toDate = QDate(2026, 12, 31), .suppressZero = false};
        const TrialBalanceResult r = trialBalance(o);
        double opD = 0, opC = 0, curD = 0, curC = 0;
        for (const TrialBalanceRow &x : r.rows) {
            opD += x.OP_DEBIT, opC += x.OP_CREDIT, curD += x.CUR_DEBIT, curC += x.CUR_CREDIT;
            EXPECT_TRUE(x.OP_DEBIT == 0 || x.OP_CREDIT == 0) << x.AC_CODE.toStdString();
        }
        EXPECT_NEAR(opD, opC, 1e-6);
        EXPECT_NEAR(curD, curC, 1e-6);
        const DebitCredit raw = rawRangeSums(o.fromDate, o.toDate);
        EXPECT_NEAR(curD, raw.debit, 1e-6);
        EXPECT_NEAR(curC, raw.credit, 1e-6);
        EXPECT_NEAR(r.totalClDebit, r.totalClCredit, 1e-6);
    }
}

TEST_F(FinanceTest, OpeningFiguresOfTheCore) {
    const TrialBalanceResult r = trialBalance({.fromDate = QDate(2026, 3, 1), .toDate = QDate(2026, 12, 31)});
    struct Case {
        QString ac;
        double opening;
    };
    // Year 1 profit: sales 105 - discount 5 - expense 200 = -100 (a debit), summed over the accounts.
    const std::vector<Case> cases = {
        {kBank, 1000 - 200 + 110}, {kCapital, -1000}, {kCustomer, 115 - 5 - 110}, {kVat, -10},
        {kRetained, 100},          {kSales, 0},       {kExpense, 40.5},           {kCash, -40.5},
    };
    for (const Case &c : cases) {
        const TrialBalanceRow *x = row(r, c.ac);
        ASSERT_NE(x, nullptr) << c.ac.toStdString();
        EXPECT_NEAR(x->OP_DEBIT - x->OP_CREDIT, c.opening, 1e-9) << c.ac.toStdString();
    }
    DbTransaction tr(db, {DbIsolation::Snapshot, true});
    EXPECT_NEAR(RetainedEarningsBroughtForward(tr, ctx.year, LoadDefaultAccounts(tr)), 100, 1e-9);
    // Range columns stay gross: the USD invoice at 2.5, the purchase with its discount on the other side.
    EXPECT_NEAR(row(r, kCustomer)->CUR_DEBIT, 100, 1e-9);
    EXPECT_NEAR(row(r, kPurchDisc)->CUR_CREDIT, 10, 1e-9);
    EXPECT_NEAR(row(r, kSupplier)->CUR_CREDIT, 200, 1e-9);
}

TEST_F(FinanceTest, LedgerOpensAndClosesWithTheTrialBalanceFigures) {
    TrialBalanceOptions o{.fromDate = QDate(2026, 3, 1), .toDate = QDate(2026, 12, 31)};
    const TrialBalanceResult tb = trialBalance(o);
    QList<QPair<QString, QString>> accounts;
    for (const TrialBalanceRow &x : tb.visible) accounts.append({x.AC_CODE, x.AC_NAME});
    ASSERT_GE(accounts.size(), 10);
    LedgerOptions lo{.fromDate = o.fromDate, .toDate = o.toDate, .hideZero = true};
    LedgerResult lr;
    {
        DbTransaction tr(db, {DbIsolation::Snapshot, true});
        lr = BuildLedgerPortrait(tr, ctx, accounts, lo);
    }
    for (const TrialBalanceRow &x : tb.visible) {
        SCOPED_TRACE(x.AC_CODE.toStdString());
        QList<LedgerRow> rows;
        for (const LedgerRow &l : lr.rows)
            if (l.Ac_Code == x.AC_CODE)
                rows << l;
        ASSERT_GE(rows.size(), 2);
        EXPECT_EQ(rows.first().Tran_Code, 0);
        EXPECT_EQ(rows.first().Narration, QStringLiteral("Opening Balance"));
        EXPECT_NEAR(rows.first().Balance, x.OP_DEBIT - x.OP_CREDIT, 1e-6);
        double running = rows.first().Balance;
        for (int i = 1; i + 1 < rows.size(); ++i) {
            running += rows[i].Debit - rows[i].Credit;
            EXPECT_NEAR(rows[i].Balance, running, 1e-6);
        }
        const LedgerRow &close = rows.last();
        EXPECT_EQ(close.Tran_Code, 99);
        EXPECT_EQ(close.Narration, LedgerClosingNarration);
        EXPECT_NEAR(close.Balance, x.CL_DEBIT() - x.CL_CREDIT(), 1e-6);
        // The closing amount stands on the side opposite the balance.
        EXPECT_NEAR(close.Credit - close.Debit, close.Balance, 1e-6);
    }
}

TEST_F(FinanceTest, LedgerOfAnAccountWithoutLinesAndTheJobFilter) {
    LedgerOptions lo{
        .fromDate = QDate(2026, 6, 1), .toDate = QDate(2026, 6, 30), .deptCode = "D1", .jobNo = "J1"};
    DbTransaction tr(db, {DbIsolation::Snapshot, true});
    const LedgerResult lr = BuildLedgerPortrait(tr, ctx, {{kCapital, QStringLiteral("SHARE CAPITAL")}}, lo);
    EXPECT_TRUE(lo.deptCode.isEmpty());  // a job filter resets the department filter
    ASSERT_EQ(lr.rows.size(), 2);
    EXPECT_NEAR(lr.rows[0].Credit, 1000, 1e-9);
    EXPECT_NEAR(lr.rows[1].Debit, 1000, 1e-9);
    EXPECT_NEAR(lr.rows[1].Balance, -1000, 1e-9);
}

TEST_F(FinanceTest, TrialBalanceShowsADatabaseErrorAndPrintsNothing) {
    ScopedMessageAnswerer answers;
    DbFaults::failNext(DbFaults::Op::Execute, 1, QStringLiteral("connection lost while reading"));
    QString file;
    TrialBalanceOptions o{.fromDate = QDate(2026, 1, 1), .toDate = QDate(2026, 12, 31), .saveReport = true};
    EXPECT_FALSE(RunTrialBalance(ctx, o, &file));
    ASSERT_EQ(answers.messages().size(), 1);
    EXPECT_EQ(answers.messages().first().type, mtError);
    EXPECT_TRUE(file.isEmpty());
    EXPECT_FALSE(QFile::exists(ctx.fileOpenFolder + QStringLiteral("/Trial Balance.pdf")));
}

TEST_F(FinanceTest, TrialBalanceRefusesMissingDefaultAccounts) {
    ScopedMessageAnswerer answers;
    exec(QStringLiteral("UPDATE DEFA_AC SET SALES_DISC_ACCODE = ''"));
    EXPECT_FALSE(RunTrialBalance(ctx, {.fromDate = QDate(2026, 1, 1), .toDate = QDate(2026, 12, 31)}));
    EXPECT_EQ(answers.texts(), QStringList{TbMissingAccountsMessage});
}

QString pdfText(const QString &path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(FinanceTest, TrialBalanceToPdf) {
    QString file;
    TrialBalanceOptions o{.fromDate = QDate(2026, 3, 1), .toDate = QDate(2026, 12, 31), .saveReport = true};
    ASSERT_TRUE(RunTrialBalance(ctx, o, &file));
    const QString text = pdfText(file);
    EXPECT_TRUE(text.contains(QStringLiteral("TRIAL BALANCE"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("01/03/2026 - 31/12/2026")));
    EXPECT_TRUE(text.contains(QStringLiteral("CUSTOMER A")));
    EXPECT_TRUE(text.contains(QStringLiteral("Total: Assets")));
    EXPECT_TRUE(text.contains(QStringLiteral("TOTAL")));
}

TEST_F(FinanceTest, VouchersPrintThroughTheirTemplatesToPdf) {
    InstallMissingTemplates(ctx.fileOpenFolder + QStringLiteral("/Reports"));
    TdmFinRpt fin(ctx);
    struct Case {
        int code;
        int vchNo;
        QString template_;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {5, 13, "Journal.rtm", {"JOURNAL VOUCHER", "13", kExpense, kBank, "12.25", "Twelve"}},
        {3, 7, "Receipt.rtm", {"RECEIPT VOUCHER", "7", kCustomer, "CUSTOMER A", "110.00", "One Hundred Ten"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.template_.toStdString());
        fin.SetVchTranCode(c.code);
        fin.SetVchNo(c.vchNo);
        fin.SetVchType("A");
        fin.SetPrintCompDet(true);
        fin.SetVchRtmName(c.template_);
        fin.SetSendOutput("PDF", false);
        ASSERT_TRUE(fin.PrintVoucher_TypeA(fin.VchTranCode, fin.VchNo));
        const QString text = pdfText(fin.LastOutputFile());
        for (const QString &e : c.expected)
            EXPECT_TRUE(text.contains(e)) << e.toStdString() << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains(ctx.companyName));
    }
}

TEST_F(FinanceTest, VoucherPrintingErrors) {
    ScopedMessageAnswerer answers;
    TdmFinRpt fin(ctx);
    for (const QString &bad : {QStringLiteral("../System/x.rtm"), QStringLiteral("a/b.rtm"),
                               QStringLiteral("a\\b.rtm"), QStringLiteral(".."), QString()})
        EXPECT_THROW(fin.SetVchRtmName(bad), EFinRptError) << bad.toStdString();
    fin.SetVchTranCode(5);
    fin.SetVchRtmName(QStringLiteral("Journal.rtm"));  // not installed
    EXPECT_THROW(fin.PrintVoucher_TypeA(5, 13), EFinRptError);
    EXPECT_FALSE(fin.PrintVoucher_TypeA(5, 4444));
    EXPECT_EQ(answers.texts(), QStringList{NoRecordsFoundMessage});
    EXPECT_EQ(fin.TranName(), scalar("SELECT TRAN_NAME_AC FROM TRANCTRL WHERE TRAN_CODE = 5").toString());
}

TEST_F(FinanceTest, ShippedTemplatesInstallOnlyWhenMissing) {
    const QString reports = ctx.fileOpenFolder + QStringLiteral("/Reports");
    QDir().mkpath(reports + QStringLiteral("/AC"));
    QFile own(reports + QStringLiteral("/AC/Journal.rtm"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("user layout");
    own.close();
    const QStringList written = InstallMissingTemplates(reports);
    EXPECT_TRUE(written.contains(reports + QStringLiteral("/AC/Receipt.rtm")));
    EXPECT_FALSE(written.contains(reports + QStringLiteral("/AC/Journal.rtm")));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), QByteArray("user layout"));
    EXPECT_TRUE(InstallMissingTemplates(reports).isEmpty());
}

TEST_F(FinanceTest, BalanceServicesOfTheDataModule) {
    TdmFinRpt fin(ctx);
    QString side;
    double dr = -1, cr = -1;
    // No balance rows and no lines.
    EXPECT_EQ(fin.GetOpeningBalance(QStringLiteral("11010001"), QDate(2026, 6, 1), side), 0);
    EXPECT_EQ(side, QStringLiteral("D"));
    EXPECT_EQ(fin.GetOpeningBalance(QStringLiteral("11010001"), QDate(2026, 6, 1), dr, cr), 0);
    EXPECT_EQ(dr, 0);
    EXPECT_EQ(cr, 0);
    // A credit balance: magnitude with "C", or a negative number with only the credit filled.
    EXPECT_NEAR(fin.GetOpeningBalance(kCapital, QDate(2026, 6, 1), side), 1000, 1e-9);
    EXPECT_EQ(side, QStringLiteral("C"));
    EXPECT_NEAR(fin.GetOpeningBalance(kCapital, QString(), QString(), QString(), QDate(2026, 6, 1), dr, cr),
                -1000, 1e-9);
    EXPECT_EQ(dr, 0);
    EXPECT_NEAR(cr, 1000, 1e-9);
    // A profit-and-loss account leaves out the earlier years.
    EXPECT_NEAR(fin.GetOpeningBalance(kExpense, QDate(2026, 3, 1), side), 40.5, 1e-9);
    EXPECT_NEAR(fin.GetOpeningBalance(kBank, QDate(2026, 3, 1), dr, cr), 910, 1e-9);
    const PartyAddress none = fin.GetPartyAddress(kCustomer);
    EXPECT_EQ(none.acName, QStringLiteral("CUSTOMER A"));
    EXPECT_TRUE(none.address1.isEmpty() && none.address2.isEmpty() && none.address3.isEmpty());
}

TEST_F(FinanceTest, TaxViewsAndBalanceList) {
    // The invoice's tax line: VI_TAX takes the highest-rated taxed line for the header.
    EXPECT_EQ(
        scalar("SELECT TAX_CODE FROM VI_TAX WHERE TRAN_CODE = 1 AND VOUCHER_DATE = '2025-03-10'").toString(),
        QStringLiteral("VAT"));
    EXPECT_NEAR(
        scalar("SELECT AMOUNT FROM VI_TAX WHERE TRAN_CODE = 1 AND VOUCHER_DATE = '2025-03-10'").toDouble(),
        110, 1e-9);
    // Accounts-side documents list their taxable lines; the tax line itself (type 99) is left out.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM VI_TAX2 WHERE TRAN_CODE = 1").toInt(), 0);
    exec("UPDATE TRANDET SET TAX_CODE = 'VAT' WHERE TRAN_CODE = 1 AND SERIAL_NO = 1");
    // One taxable line in each year's invoice, 10% of 100 each.
    EXPECT_NEAR(scalar("SELECT SUM(TAX_AMOUNT) FROM VI_TAX2 WHERE TRAN_CODE = 1").toDouble(), 20, 1e-9);
    // Receivables as on dates: none before any voucher; a customer that nets to 0 is left out.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROC_BALANCELIST('2024-01-01', 'R')").toInt(), 0);
    EXPECT_NEAR(scalar("SELECT BALANCE FROM PROC_BALANCELIST('2026-12-31', 'R')").toDouble(), 100, 1e-9);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROC_BALANCELIST('2026-02-28', 'R')").toInt(), 0);
    // Credit-natured groups show credit balances positive.
    EXPECT_NEAR(scalar("SELECT BALANCE FROM PROC_BALANCELIST('2026-12-31', 'P')").toDouble(), 200, 1e-9);
}

TEST_F(FinanceTest, ScreensRunTheirReports) {
    ensureApp();
    ctx.workingDate = QDate(2026, 5, 20);
    TTrialBalanceForm tb(ctx);
    EXPECT_EQ(tb.cxFromDate->date(), QDate(2026, 1, 1));
    EXPECT_EQ(tb.cxToDate->date(), QDate(2026, 5, 20));
    tb.cxCbSaveReport->setChecked(true);
    tb.btnPrint->click();
    EXPECT_TRUE(QFile::exists(tb.lastOutputFile)) << tb.lastOutputFile.toStdString();
    EXPECT_TRUE(tb.btnPrint->isEnabled());

    ScopedMessageAnswerer answers;
    TLedgerForm ledger(ctx, QStringLiteral("ADMINISTRATOR"));
    ledger.cxbtnExecute->click();
    EXPECT_EQ(answers.texts(), QStringList{NoAccountSelectedMessage});
    auto *grid = ledger.cxgrdLedgerAcDBTableView;
    for (int i = 0; i < grid->rowCount(); ++i)
        if (grid->item(i, 0)->text() == kBank)
            grid->item(i, 0)->setCheckState(Qt::Checked);
    ledger.cxCbSaveReport->setChecked(true);
    ledger.cxbtnExecute->click();
    ASSERT_TRUE(QFile::exists(ledger.lastOutputFile)) << ledger.lastOutputFile.toStdString();
    const QString text = pdfText(ledger.lastOutputFile);
    EXPECT_TRUE(text.contains(QStringLiteral("Opening Balance")));
    EXPECT_TRUE(text.contains(QStringLiteral("Closing Balance")));
    EXPECT_TRUE(text.contains(QStringLiteral("BANK ACCOUNT")));
}

TEST_F(FinanceTest, AccountListsFollowTheLedgerFilter) {
    exec("INSERT INTO LEDGERFILTER (PKGCODE, GROUPID, L3_CODE) VALUES ('AC', 'CLERKS', '1203')");
    DbTransaction tr(db, {DbIsolation::Snapshot, true});
    struct Case {
        QString group;
        bool limited;
    };
    for (const Case &c : {Case{"CLERKS", true}, Case{"OTHERS", false}, Case{"ADMINISTRATOR", false}}) {
        const QList<AcListRow> rows = LoadAccountList(tr, ctx.year, c.group);
        bool onlyBank = true;
        for (const AcListRow &r : rows) onlyBank = onlyBank && r.L3_CODE == QLatin1String("1203");
        EXPECT_EQ(onlyBank, c.limited) << c.group.toStdString();
        const QList<AcGroupNode> nodes = LoadAccountGroups(tr, c.group);
        int level3 = 0;
        for (const AcGroupNode &n : nodes) level3 += n.CODE.size() == 4;
        EXPECT_EQ(level3 == 1, c.limited) << c.group.toStdString();
    }
    const QList<AcListRow> all = LoadAccountList(tr, ctx.year, {});
    for (const AcListRow &r : all) {
        if (r.AC_CODE == kRetained) {  // the brought-forward figure, not its ACBALANCE sum
            EXPECT_NEAR(r.DEBIT.toDouble(), 100, 1e-9);
            EXPECT_NEAR(r.CREDIT.toDouble(), 0, 1e-9);
        }
        if (r.AC_CODE == QLatin1String("11010001")) {  // no balance rows: both empty
            EXPECT_TRUE(r.DEBIT.isNull() && r.CREDIT.isNull());
        }
        if (r.AC_CODE == kCustomer) {  // a balance-sheet account sums every year up to the open one
            EXPECT_EQ(r.DEBIT, QVariant(100.0));
        }
    }
    EXPECT_EQ(
        FilterAccountsByGroup(all, QStringLiteral("12 ")).size(),
        std::count_if(all.begin(), all.end(), [](const AcListRow &r) { return r.L3_CODE.startsWith("12"); }));
}

}  // namespace
