// The balance core, the trial balance and the ledgers on the fixture company of FinanceFixture.h.
#include "tests/reports/finance/FinanceFixture.h"

#include "accounts/core/ui/AccountsServices.h"
#include "platform/report/Pipeline.h"
#include "platform/report/ui/ReportPreview.h"
#include "platform/ui/MessageDlg.h"
#include "reports/finance/FinanceRegistration.h"
#include "reports/finance/Ledger.h"
#include "reports/finance/TrialBalance.h"
#include "reports/finance/TrialBalancePrint.h"
#include "reports/finance/rules/FinSession.h"
#include "reports/finance/rules/LedgerData.h"
#include "shell/ReportDelivery.h"
#include "shell/ScreenRegistry.h"
#include "shell/core/DataChain.h"
#include "shell/core/SessionState.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

using namespace fin;

namespace {

// Currency values are compared exactly with EXPECT_EQ; this conversion serves the EXPECT_NEAR
// checks against doubles.
double d(Currency c) {
    return c.toDouble();
}

// Checks the trial balance against a second calculation made directly in SQL, against hand-worked
// figures and against the ledgers. The pipeline and the report are members, so several runs within
// one test reuse them, while each test starts with fresh ones.
class TrialBalanceTest : public FinanceTest {
protected:
    // Debit and credit of every ledger entry and header discount in a range, straight from the tables.
    DebitCredit rawRangeSums(const QDate &from, const QDate &to) {
        // The range is half-open: for a last day of 31/12/2027 the upper bound is midnight of
        // 01/01/2028, so a voucher with a time of day on the last day still counts.
        QVariantHash p{{QStringLiteral("F"), QDateTime(from, QTime(0, 0))},
                       {QStringLiteral("T"), QDateTime(to.addDays(1), QTime(0, 0))}};
        // Status A drops the cancelled receipt of 999, and code 0 drops the opening vouchers,
        // which belong to the opening columns and not to the range.
        const QString range = QStringLiteral(
            " H.VOUCHER_DATE >= :F AND H.VOUCHER_DATE < :T AND H.TRAN_STATUS = 'A' AND H.TRAN_CODE <> 0");
        auto sum = [&](const QString &sql) { return scalar(sql, p).toDouble(); };
        const QString lineNet = QStringLiteral("(D.FC_AMOUNT - COALESCE(D.DISC_FC_AMOUNT, 0)) * H.CONV_RATE");
        const QString headNet = QStringLiteral("(H.FC_AMOUNT - COALESCE(H.DISC_FC_AMOUNT, 0)) * H.CONV_RATE");
        const QString join = QStringLiteral(
            " FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO WHERE");
        DebitCredit dc;
        for (const char *side : {"D", "C"}) {
            const QString s = QString::fromLatin1(side);
            // Three parts make up a side: the lines, the headers net of discount, and the header
            // discount itself, which goes to its own account on the header's side. The April
            // purchase gives 210 debit from its line and 200 + 10 credit from its header. Headers
            // of codes 5 and 7 stay out of the second part, because a journal's amounts are
            // already in its lines.
            const double v =
                sum("SELECT SUM(" + lineNet + ")" + join + range + " AND D.DR_CR = '" + s + "'") +
                sum("SELECT SUM(" + headNet + ") FROM TRANHEAD H WHERE" + range +
                    " AND H.TRAN_CODE NOT IN (5, 7) AND H.DR_CR = '" + s + "'") +
                sum("SELECT SUM(H.DISC_FC_AMOUNT * H.CONV_RATE) FROM TRANHEAD H WHERE" + range +
                    " AND H.DR_CR = '" + s + "'");
            (s == QLatin1String("D") ? dc.debit : dc.credit) = v;
        }
        return dc;
    }
    // The transaction lives only for the call, so the result must hold its own data. Each call
    // sees what was committed before it, which lets a test change tables between two calls.
    TrialBalanceResult trialBalance(const TrialBalanceOptions &o) {
        DbTransaction tr(db(), {DbIsolation::Snapshot, true});
        return BuildTrialBalance(tr, ActiveFinYear(), o);
    }
    // Returns a pointer into r.rows, or null when the account has no row. The result must outlive
    // the pointer, so don't pass a temporary.
    static const TrialBalanceRow *row(const TrialBalanceResult &r, const QString &ac) {
        for (const TrialBalanceRow &x : r.rows)
            if (x.AC_CODE == ac)
                return &x;
        return nullptr;
    }
    MemoryPipeline pipeline{QStringLiteral("tbPipeline"), TrialBalancePipelineFields()};
    Report report;
};

TEST_F(TrialBalanceTest, BalancesAndMatchesTheVoucherTables) {
    // The start of the year, the start of a month and a day in mid-month, just after the purchase
    // of 8 April. Each side of the range should come to 472.75, 322.25 and 12.25 in turn: 322.25
    // is the USD invoice of 100, the purchase of 210 and the journal of 12.25.
    for (const QDate &from : {QDate(2027, 1, 1), QDate(2027, 3, 1), QDate(2027, 4, 9)}) {
        SCOPED_TRACE(from.toString(Qt::ISODate).toStdString());
        const TrialBalanceResult r =
            trialBalance({.fromDate = from, .toDate = QDate(2027, 12, 31), .suppressZero = false});
        Currency opD, opC, curD, curC;
        for (const TrialBalanceRow &x : r.rows) {
            opD += x.OP_DEBIT, opC += x.OP_CREDIT, curD += x.CUR_DEBIT, curC += x.CUR_CREDIT;
            // An opening balance is netted to one side, so at least one of the two columns has to
            // be zero.
            EXPECT_TRUE(x.OP_DEBIT == Currency() || x.OP_CREDIT == Currency()) << x.AC_CODE.toStdString();
        }
        EXPECT_EQ(opD, opC);
        EXPECT_EQ(curD, curC);
        const DebitCredit raw = rawRangeSums(from, QDate(2027, 12, 31));
        EXPECT_NEAR(d(curD), raw.debit, 1e-6);
        EXPECT_NEAR(d(curC), raw.credit, 1e-6);
        EXPECT_EQ(r.totalClDebit, r.totalClCredit);
    }
}

// Openings are compared as debit less credit, so a credit balance is negative. The cases add up to
// zero: 910 - 1000 + 0 - 10 + 100 + 0 + 40.5 - 40.5. Sales stands at 0 because its 2026 figure has
// moved into retained earnings and nothing was sold in 2027 before March, while expense shows only
// the 40.5 of January 2027.
TEST_F(TrialBalanceTest, OpeningFiguresOfTheCore) {
    const TrialBalanceResult r = trialBalance({.fromDate = QDate(2027, 3, 1), .toDate = QDate(2027, 12, 31)});
    struct Case {
        QString ac;
        double opening;
    };
    // 2026 profit: sales 105 - discount 5 - expense 200 = -100 (a debit), summed over the accounts.
    const std::vector<Case> cases = {
        {kBank, 1000 - 200 + 110}, {kCapital, -1000}, {kCustomer, 115 - 5 - 110}, {kVat, -10},
        {kRetained, 100},          {kSales, 0},       {kExpense, 40.5},           {kCash, -40.5},
    };
    for (const Case &c : cases) {
        const TrialBalanceRow *x = row(r, c.ac);
        ASSERT_NE(x, nullptr) << c.ac.toStdString();
        EXPECT_NEAR(d(x->OP_DEBIT - x->OP_CREDIT), c.opening, 1e-9) << c.ac.toStdString();
    }
    DbTransaction tr(db(), {DbIsolation::Snapshot, true});
    // The function alone must give the same signed figure as the row above: 100, positive because
    // a loss is a debit.
    EXPECT_NEAR(RetainedEarningsBroughtForward(tr, ActiveFinYear(), LoadDefaultAccounts(tr)), 100, 1e-9);
    // Range columns stay gross: the USD invoice (40 at 2.5), the purchase with its discount on the other
    // side.
    EXPECT_NEAR(d(row(r, kCustomer)->CUR_DEBIT), 100, 1e-9);
    EXPECT_NEAR(d(row(r, kPurchDisc)->CUR_CREDIT), 10, 1e-9);
    EXPECT_NEAR(d(row(r, kSupplier)->CUR_CREDIT), 200, 1e-9);
}

// Ties four calculations together: the closing figure of each visible account must agree between
// the trial balance, the portrait ledger, the summary and the landscape ledger.
TEST_F(TrialBalanceTest, EveryLedgerClosesWithTheTrialBalanceFigures) {
    TrialBalanceOptions o{.fromDate = QDate(2027, 3, 1), .toDate = QDate(2027, 12, 31)};
    const TrialBalanceResult tb = trialBalance(o);
    QList<QPair<QString, QString>> accounts;
    for (const TrialBalanceRow &x : tb.visible) accounts.append({x.AC_CODE, x.AC_NAME});
    // Guards the loop below, which would pass without checking anything if the trial balance came
    // back empty.
    ASSERT_GE(accounts.size(), 10);
    LedgerOptions lo{.fromDate = o.fromDate, .toDate = o.toDate, .hideZero = true};
    // One snapshot serves the three ledger builders, so they work on the same data.
    DbTransaction tr(db(), {DbIsolation::Snapshot, false});
    const LedgerResult portrait = BuildLedgerPortrait(tr, ActiveFinYear(), accounts, lo);
    const QList<LedgerSummaryRow> summary =
        BuildLedgerSummary(tr, ActiveFinYear(), accounts, o.fromDate, o.toDate);
    const LandscapeResult landscape = BuildLedgerLandscape(tr, ActiveFinYear(), accounts, lo);
    for (const TrialBalanceRow &x : tb.visible) {
        SCOPED_TRACE(x.AC_CODE.toStdString());
        const double closing = d(x.CL_DEBIT() - x.CL_CREDIT());
        QList<LedgerRow> rows;
        for (const LedgerRow &l : portrait.rows)
            if (l.Ac_Code == x.AC_CODE)
                rows << l;
        // The opening and closing rows are there even for an account without movement. They carry
        // the codes 0 and 99, and the voucher lines stand between them.
        ASSERT_GE(rows.size(), 2);
        EXPECT_EQ(rows.first().Tran_Code, 0);
        EXPECT_EQ(rows.first().Narration, QStringLiteral("Opening Balance"));
        EXPECT_NEAR(rows.first().Balance, d(x.OP_DEBIT - x.OP_CREDIT), 1e-6);
        double running = rows.first().Balance;
        // Starts after the opening row and stops before the closing row, whose amount is a
        // balancing figure and would bring the running balance back to zero.
        for (int i = 1; i + 1 < rows.size(); ++i) {
            running += rows[i].Debit - rows[i].Credit;
            EXPECT_NEAR(rows[i].Balance, running, 1e-6);
        }
        const LedgerRow &close = rows.last();
        EXPECT_EQ(close.Tran_Code, 99);
        EXPECT_EQ(close.Narration, LedgerClosingNarration);
        EXPECT_NEAR(close.Balance, closing, 1e-6);
        // The bank, for example, closes at 910 - 12.25 = 897.75 debit, so its closing row shows
        // 897.75 in the credit column and a balance of +897.75.
        EXPECT_NEAR(close.Credit - close.Debit, close.Balance,
                    1e-6);  // the amount stands opposite the balance
        for (const LedgerSummaryRow &s : summary) {
            if (s.ac_code == x.AC_CODE) {
                EXPECT_NEAR(d(s.balance), closing, 1e-6);
            }
        }
        // The balance runs from row to row, so only the account's last landscape row holds the
        // closing figure.
        const LandscapeRow *last = nullptr;
        for (const LandscapeRow &l : landscape.rows)
            if (l.AC_CODE == x.AC_CODE)
                last = &l;
        if (last) {  // accounts without lines in the range are not in the landscape ledger
            EXPECT_NEAR(d(last->BALANCE), closing, 1e-6);
        } else {
            // No landscape rows must mean no movement, which leaves just the opening and closing
            // rows in the portrait ledger.
            EXPECT_EQ(rows.size(), 2);
        }
    }
}

// Share capital has no voucher lines in June 2027, so its ledger is the opening of 1000 credit and
// a closing row of 1000 debit with a balance of -1000. The opening is expected in full although a
// job filter is set.
TEST_F(TrialBalanceTest, LedgerOfAnAccountWithoutLinesAndTheFilters) {
    LedgerOptions lo{
        .fromDate = QDate(2027, 6, 1), .toDate = QDate(2027, 6, 30), .deptCode = "D1", .jobNo = "J1"};
    DbTransaction tr(db(), {DbIsolation::Snapshot, true});
    const LedgerResult lr =
        BuildLedgerPortrait(tr, ActiveFinYear(), {{kCapital, QStringLiteral("SHARE CAPITAL")}}, lo);
    // BuildLedgerPortrait changes the options it is given, so a caller that uses them again gets
    // the department cleared.
    EXPECT_TRUE(lo.deptCode.isEmpty());  // a job filter resets the department filter
    ASSERT_EQ(lr.rows.size(), 2);
    EXPECT_NEAR(lr.rows[0].Credit, 1000, 1e-9);
    EXPECT_NEAR(lr.rows[1].Debit, 1000, 1e-9);
    EXPECT_NEAR(lr.rows[1].Balance, -1000, 1e-9);
    // The landscape ledger filters by branch on the ledger view (no voucher here has a branch).
    DbTransaction rw(db(), {DbIsolation::Snapshot, false});
    LedgerOptions branch{.fromDate = QDate(2027, 1, 1), .toDate = QDate(2027, 12, 31), .branchCode = "B1"};
    EXPECT_TRUE(
        BuildLedgerLandscape(rw, ActiveFinYear(), {{kBank, QStringLiteral("BANK")}}, branch).rows.isEmpty());
    // The same call without the branch must return rows; otherwise the empty result above would
    // prove nothing about the filter.
    branch.branchCode.clear();
    EXPECT_FALSE(
        BuildLedgerLandscape(rw, ActiveFinYear(), {{kBank, QStringLiteral("BANK")}}, branch).rows.isEmpty());
}

TEST_F(TrialBalanceTest, ShowsADatabaseErrorAndPrintsNothing) {
    ScopedMessageAnswerer answers;
    // Makes the next statement execution fail, so the run breaks while it reads its data and
    // before there is anything to print.
    DbFaults::failNext(DbFaults::Op::Execute, 1, QStringLiteral("connection lost while reading"));
    QString file;
    TrialBalanceOptions o{.fromDate = QDate(2027, 1, 1), .toDate = QDate(2027, 12, 31), .saveReport = true};
    EXPECT_FALSE(RunTrialBalance(report, pipeline, o, &file));
    // Cleared before the checks, because a failing ASSERT would return early and leave a pending
    // fault to the statements that follow.
    DbFaults::clear();
    ASSERT_EQ(answers.messages().size(), 1);
    EXPECT_EQ(answers.messages().first().type, mtError);
    EXPECT_TRUE(file.isEmpty());
    // The PDF is looked for under its usual name as well, since an empty file variable alone would
    // not show that nothing was written.
    EXPECT_FALSE(QFile::exists(ReportOutputFileName(QStringLiteral("Trial Balance"), ReportDevice::Pdf)));
    EXPECT_EQ(tabs->count(), 0);
}

TEST_F(TrialBalanceTest, RefusesMissingDefaultAccounts) {
    ScopedMessageAnswerer answers;
    // One blank default account is enough to refuse the whole report, here the one that takes the
    // discounts on sales.
    exec(QStringLiteral("UPDATE DEFA_AC SET SALES_DISC_ACCODE = ''"));
    EXPECT_FALSE(
        RunTrialBalance(report, pipeline, {.fromDate = QDate(2027, 1, 1), .toDate = QDate(2027, 12, 31)}));
    EXPECT_EQ(answers.texts(), QStringList{TbMissingAccountsMessage});
}

// The options choose the output: saveReport writes a PDF, the Excel choice an xlsx file, and
// neither of them opens a preview tab. Each run starts from a copy of base, so the setting of one
// doesn't carry over to the next.
TEST_F(TrialBalanceTest, OutputsToPdfSpreadsheetAndPreview) {
    const TrialBalanceOptions base{.fromDate = QDate(2027, 3, 1), .toDate = QDate(2027, 12, 31)};
    QString file;
    TrialBalanceOptions pdf = base;
    pdf.saveReport = true;
    ASSERT_TRUE(RunTrialBalance(report, pipeline, pdf, &file));
    const QString text = pdfText(file);
    for (const char *e : {"TRIAL BALANCE", "01/03/2027 - 31/12/2027", "CUSTOMER A", "Total: Assets", "TOTAL",
                          "Test Trading Co"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(e))) << e << "\n" << text.toStdString();

    TrialBalanceOptions excel = base;
    excel.output = ReportChoice::Excel;
    ASSERT_TRUE(RunTrialBalance(report, pipeline, excel, &file));
    EXPECT_TRUE(file.endsWith(QLatin1String(".xlsx")));
    const QString cells = xlsxText(file);
    EXPECT_TRUE(cells.contains(QStringLiteral("CUSTOMER A"))) << cells.toStdString();

    // The screen output is a preview tab that holds the report's pages.
    ASSERT_TRUE(RunTrialBalance(report, pipeline, base));
    // Exactly one tab also shows that the PDF and Excel runs before it opened none.
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Preview: Trial Balance"));
    auto *preview = tabs->widget(0)->findChild<ReportPreview *>();
    ASSERT_NE(preview, nullptr);
    EXPECT_GE(preview->pageCount(), 1);
}

// The missing texts matter as much as those found: the customer's name would show that accounts
// are still listed one by one, and the current-period heading that the column choice was ignored.
TEST_F(TrialBalanceTest, SummaryAndSingleColumnLayouts) {
    // Summary: one line per level-3 group, so no account name is printed but the group names are.
    TrialBalanceOptions o{.fromDate = QDate(2027, 3, 1),
                          .toDate = QDate(2027, 12, 31),
                          .type = TbType::Summary,
                          .columns = TbColumns::Opening,
                          .saveReport = true};
    QString file;
    ASSERT_TRUE(RunTrialBalance(report, pipeline, o, &file));
    const QString text = pdfText(file);
    EXPECT_FALSE(text.contains(QStringLiteral("CUSTOMER A"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Opening Period")));
    EXPECT_FALSE(text.contains(QStringLiteral("Current Period")));
}

// A periodic-stock company: the first INVENTORY account opens with the stock at the year start, the
// retained earnings give up the previous year's closing stock.
TEST_F(TrialBalanceTest, PeriodicStockEntersTheOpening) {
    // Group 1203 is the one the bank account belongs to. Renaming it turns a group that already
    // has accounts into the inventory group.
    exec(QStringLiteral("UPDATE ACLEVEL3 SET L3_NAME = 'INVENTORY' WHERE L3_CODE = '1203'"));
    exec(
        QStringLiteral("INSERT INTO I_PRODUCT (PRODKEY, PRODCODE1, PRODDESC, PUNITKEY, LUNITKEY, LMFACTOR, "
                       "LPKGCOST, COSTING_METHOD) VALUES (1, 'P1', 'P1', 1, 1, 1, 0, 0)"));
    // Ten units at a cost of 4 make a stock of 40. The date lies in 2026, so it is both the
    // closing stock of that year and the opening stock of 2027.
    exec(QStringLiteral(
        "INSERT INTO I_TRANSPROD (PRODKEY, LOCKEY, TRAN_CODE, TRAN_NO, SERIAL_NO, VOUCHER_DATE, "
        "QUANTITY, PRICE, AVGCOST) VALUES (1, 1, 2, 1, 1, '2026-05-01', 10, 4, 4)"));
    const TrialBalanceResult periodic = trialBalance(
        {.fromDate = QDate(2027, 1, 1), .toDate = QDate(2027, 12, 31), .inventoryPostsToAccounts = false});
    // Leaves inventoryPostsToAccounts at its default as the figure to compare with: retained
    // earnings open at 100 debit here and at 60 in the periodic run.
    const TrialBalanceResult posted =
        trialBalance({.fromDate = QDate(2027, 1, 1), .toDate = QDate(2027, 12, 31)});
    // The first account of the group opens with the stock value of 40.
    const auto first = std::find_if(periodic.rows.begin(), periodic.rows.end(), [](const TrialBalanceRow &r) {
        return r.L3_CODE == QLatin1String("1203");
    });
    // The account found can't be kBank, whose own opening of 800 on 1 January would make the
    // figure below larger than 40.
    ASSERT_NE(first, periodic.rows.end());
    EXPECT_NEAR(d(first->OP_DEBIT), 40, 1e-9);
    const TrialBalanceRow *retained = row(periodic, kRetained), *before = row(posted, kRetained);
    EXPECT_NEAR(d(retained->OP_DEBIT - retained->OP_CREDIT), d(before->OP_DEBIT - before->OP_CREDIT) - 40,
                1e-9);
}

// The header amount in VI_TAX is net of discount, 115 - 5 = 110. VI_TAX2 is empty at first because
// the only line with a tax code is the tax line itself.
TEST_F(TrialBalanceTest, TaxViewsAndBalanceList) {
    // The 2026 invoice's tax line: VI_TAX takes the highest-rated taxed line for the header.
    EXPECT_EQ(
        scalar("SELECT TAX_CODE FROM VI_TAX WHERE TRAN_CODE = 1 AND VOUCHER_DATE = '2026-03-10'").toString(),
        QStringLiteral("VAT"));
    EXPECT_NEAR(
        scalar("SELECT AMOUNT FROM VI_TAX WHERE TRAN_CODE = 1 AND VOUCHER_DATE = '2026-03-10'").toDouble(),
        110, 1e-9);
    // Accounts-side documents list their taxable lines; the tax line itself (type 99) is left out.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM VI_TAX2 WHERE TRAN_CODE = 1").toInt(), 0);
    // Hits serial 1 of both invoices, each a sales line of 100 in the base currency. The 20
    // expected next is thus a tenth of 200.
    exec("UPDATE TRANDET SET TAX_CODE = 'VAT' WHERE TRAN_CODE = 1 AND SERIAL_NO = 1");
    EXPECT_NEAR(scalar("SELECT SUM(TAX_AMOUNT) FROM VI_TAX2 WHERE TRAN_CODE = 1").toDouble(), 20, 1e-9);
    // Receivables as on dates: none before any voucher; a customer that nets to 0 is left out.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROC_BALANCELIST('2025-01-01', 'R')").toInt(), 0);
    // Only the USD invoice of 100 is open by then. At the end of February the customer is at 115 -
    // 5 - 110 = 0 and drops out of the list.
    EXPECT_NEAR(scalar("SELECT BALANCE FROM PROC_BALANCELIST('2027-12-31', 'R')").toDouble(), 100, 1e-9);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROC_BALANCELIST('2027-02-28', 'R')").toInt(), 0);
    // Credit-natured groups show credit balances positive.
    EXPECT_NEAR(scalar("SELECT BALANCE FROM PROC_BALANCELIST('2027-12-31', 'P')").toDouble(), 200, 1e-9);
}

// Adds nothing to the fixture; it gives the screen and service tests a suite name of their own.
class LedgerScreenTest : public FinanceTest {};

// Every screen the financial reports register opens offscreen and closes without a message.
TEST_F(LedgerScreenTest, RegisteredScreensOpen) {
    // Registration has to come first: CreateScreen finds a form by its name, and the two voucher
    // print hooks are set by the same call.
    RegisterFinanceReportScreens();
    EXPECT_TRUE(ShowVoucherPrintDialogHook && PrintVoucherDirectHook);
    for (const char *name : {"TLedgerForm", "TTrialBalanceForm", "TReportCentralForm"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<QWidget> screen(CreateScreen(QString::fromLatin1(name), nullptr));
        ASSERT_NE(screen, nullptr);
        screen->show();
        // Nothing here looks for messages, as one shown while a screen opens or closes is caught
        // by the fixture and fails the test in TearDown.
        EXPECT_TRUE(screen->close());
    }
}

TEST_F(LedgerScreenTest, ScreensRunTheirReports) {
    // Must be set before the form is made, because the form takes its period from it: 20 May gives
    // 1 January to 31 May.
    WorkingDate = QDate(2027, 5, 20);
    TTrialBalanceForm tb;
    tb.show();
    EXPECT_EQ(tb.cxFromDate->date(), QDate(2027, 1, 1));
    EXPECT_EQ(tb.cxToDate->date(), QDate(2027, 5, 31));  // the end of the month the lookup shows
    EXPECT_EQ(tb.cxLkpPeriod->currentText(), QStringLiteral("May 2027"));
    tb.cxCbSaveReport->setChecked(true);
    tb.btnPrint->click();
    EXPECT_TRUE(QFile::exists(tb.lastOutputFile)) << tb.lastOutputFile.toStdString();
    EXPECT_TRUE(tb.btnPrint->isEnabled());

    ScopedMessageAnswerer answers;
    TLedgerForm ledger;
    ledger.show();
    ledger.cxbtnExecute->click();
    // With no account ticked the run stops at this message. The button has to be usable again
    // afterwards, or the user couldn't correct the choice and retry.
    EXPECT_EQ(answers.texts(), QStringList{NoAccountSelectedMessage});
    EXPECT_TRUE(ledger.cxbtnExecute->isEnabled());
    ASSERT_TRUE(ledger.tickAccount(kBank));
    ledger.cxdeFrmDate->setDate(QDate(2027, 1, 1));
    ledger.cxdeToDate->setDate(QDate(2027, 12, 31));
    ledger.cxCbSaveReport->setChecked(true);
    ledger.cxbtnExecute->click();
    ASSERT_TRUE(QFile::exists(ledger.lastOutputFile)) << ledger.lastOutputFile.toStdString();
    const QString text = pdfText(ledger.lastOutputFile);
    for (const char *e : {"Opening Balance", "Closing Balance", "BANK ACCOUNT", "Current Period Debit:"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(e))) << e << "\n" << text.toStdString();

    // The same accounts as a landscape ledger with the voucher lines, and as a summary, on the screen.
    ledger.cxCbSaveReport->setChecked(false);
    // The layout buttons also change the form: landscape brings up the option for voucher lines,
    // and the summary switches the branch panel off.
    ledger.rgOrientation->button(1)->click();
    EXPECT_FALSE(ledger.cxCbExpanded->isHidden());
    ledger.cxCbExpanded->setChecked(true);
    ledger.cxbtnExecute->click();
    ledger.rgOrientation->button(3)->click();
    EXPECT_FALSE(ledger.pnlBranch->isEnabled());
    ledger.cxbtnExecute->click();
    // Only the landscape and summary runs went to the screen; the trial balance and the portrait
    // ledger were saved as files. The unchanged message list on the next line shows that the later
    // runs raised none.
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(answers.texts(), QStringList{NoAccountSelectedMessage});
}

// "Refresh" reads the list again with the figures it was shown with: the retained-earnings account keeps
// its brought-forward figure instead of falling back to its ACBALANCE sum.
TEST_F(LedgerScreenTest, RefreshKeepsTheRetainedEarningsFigure) {
    TLedgerForm ledger;
    ledger.show();
    // The filter comes off first, since it could hide the account from Locate. The pair is debit
    // and credit, and the loss of 2026 stands as 100 on the debit side.
    auto retained = [&] {
        ledger.cdsAcList.SetFiltered(false);
        EXPECT_TRUE(ledger.cdsAcList.Locate(QStringLiteral("AC_CODE"), kRetained));
        return std::pair{ledger.cdsAcList.FieldByName(QStringLiteral("DEBIT")).AsFloat(),
                         ledger.cdsAcList.FieldByName(QStringLiteral("CREDIT")).AsFloat()};
    };
    EXPECT_EQ(retained(), std::pair(100.0, 0.0));
    ledger.cxBtnRefresh->click();
    EXPECT_EQ(retained(), std::pair(100.0, 0.0));
    // With MOLVO_SCREENSHOT_DIR=<folder>: the screen after the refresh as a picture.
    if (const QString shots = qEnvironmentVariable("MOLVO_SCREENSHOT_DIR"); !shots.isEmpty()) {
        // The lambda left the list unfiltered, so the filter goes back on to give the picture the
        // rows a user would see.
        ledger.cdsAcList.SetFiltered(true);
        ledger.resize(1366, 768);
        ledger.grab().save(shots + QStringLiteral("/ledger_screen.png"));
    }
}

TEST_F(LedgerScreenTest, ToDateOutsideTheYearIsRefused) {
    ScopedMessageAnswerer answers;
    TLedgerForm ledger;
    ledger.show();
    const QDate before = ledger.cxdeToDate->date();
    ledger.cxdeToDate->setDate(QDate(2028, 1, 5));
    // The check is called directly, as setting the date from code raises no message by itself:
    // exactly one is expected in total. A refusal also puts the former date back.
    EXPECT_FALSE(ledger.cxdeToDatePropertiesValidate());
    EXPECT_EQ(answers.texts(), QStringList{LedgerToDateMessage});
    EXPECT_EQ(ledger.cxdeToDate->date(), before);
}

TEST_F(LedgerScreenTest, AccountListsFollowTheLedgerFilter) {
    // Written before the snapshot below starts, as a snapshot doesn't see what is committed after
    // its start. Only CLERKS gets a filter row, so the other two groups must see the full list.
    exec("INSERT INTO LEDGERFILTER (PKGCODE, GROUPID, L3_CODE) VALUES ('AC', 'CLERKS', '1203')");
    DbTransaction tr(db(), {DbIsolation::Snapshot, true});
    struct Case {
        QString group;
        bool limited;
    };
    for (const Case &c : {Case{"CLERKS", true}, Case{"OTHERS", false}, Case{"ADMINISTRATOR", false}}) {
        const QList<AcListRow> rows = LoadAccountList(tr, ActiveFinYear(), c.group);
        bool onlyBank = true;
        for (const AcListRow &r : rows) onlyBank = onlyBank && r.L3_CODE == QLatin1String("1203");
        EXPECT_EQ(onlyBank, c.limited) << c.group.toStdString();
        int level3 = 0;
        // A level-3 code has four characters, such as 1203, so this counts the level-3 groups in
        // the tree. A limited user should see exactly one of them.
        for (const AcGroupNode &n : LoadAccountGroups(tr, c.group)) level3 += n.CODE.size() == 4;
        EXPECT_EQ(level3 == 1, c.limited) << c.group.toStdString();
    }
    const QList<AcListRow> all = LoadAccountList(tr, ActiveFinYear(), {});
    for (const AcListRow &r : all) {
        if (r.AC_CODE == kRetained) {  // the brought-forward figure, not its ACBALANCE sum
            EXPECT_NEAR(r.DEBIT.toDouble(), 100, 1e-9);
            EXPECT_NEAR(r.CREDIT.toDouble(), 0, 1e-9);
        }
        if (r.AC_CODE == QLatin1String("11010001")) {  // no balance rows: both empty
            EXPECT_TRUE(r.DEBIT.isNull() && r.CREDIT.isNull());
        }
        if (r.AC_CODE == kCustomer) {  // a balance-sheet account sums every year up to the open one
            // 2026 leaves 110, the receipt takes 110 off and the USD invoice adds 100.
            EXPECT_EQ(r.DEBIT, QVariant(100.0));
        }
    }
    // The blank after 12 is deliberate: the code is expected to match as a prefix once the blank
    // is ignored.
    EXPECT_EQ(
        FilterAccountsByGroup(all, QStringLiteral("12 ")).size(),
        std::count_if(all.begin(), all.end(), [](const AcListRow &r) { return r.L3_CODE.startsWith("12"); }));
}

// The party list of the accounts masters prints through the report data module: parties of the chosen
// side and location by name, in the layout chosen; an empty choice prints nothing.
TEST_F(LedgerScreenTest, PartyListThroughTheAccountsMasters) {
    // The same registration also fills the GeneratePartyList service, which the accounts masters
    // call without knowing the report module.
    RegisterFinanceReportScreens();
    ASSERT_TRUE(AccountsServices.GeneratePartyList);
    exec(QStringLiteral("INSERT INTO PARTYMAS (AC_CODE, AC_NAME, PARENT_CODE, ADDRESS1, ADDRESS2, ADDRESS3, "
                        "CITY, LOCAL_OVERSEAS) VALUES (:C, 'CUSTOMER A', '1201', 'Road 1', '', 'Manama', "
                        "'MANAMA', 'L')"),
         {{QStringLiteral("C"), kCustomer}});
    exec(
        QStringLiteral("INSERT INTO PARTYMAS (AC_CODE, AC_NAME, PARENT_CODE, ADDRESS1, CITY, LOCAL_OVERSEAS) "
                       "VALUES (:C, 'SUPPLIER B', '2101', 'Dock 4', 'DUBAI', 'O')"),
        {{QStringLiteral("C"), kSupplier}});
    struct Case {
        int kind, location, layout;
        QStringList expected, absent;
    };
    // The first two numbers pick side and location: 0 is debtors or local, 1 creditors or
    // overseas, 2 both. The third picks the layout. In the debtors case the empty second address
    // line must leave no gap, hence "Road 1, Manama".
    const std::vector<Case> cases = {
        {1, 1, 0, {"CREDITORS LIST(OVERSEAS)", "SUPPLIER B", "Dock 4", "DUBAI"}, {"CUSTOMER A"}},
        {0, 0, 0, {"DEBTORS LIST(LOCAL)", "CUSTOMER A", "Road 1, Manama"}, {"SUPPLIER B"}},
        {2, 2, 1, {"DEBTORS/CREDITORS LIST", kCustomer, kSupplier, "Road 1", "Manama"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.first().toStdString());
        // Each layout prints through a Report of its own, so the PDF device has to be set on the
        // right one before the call, and the file name is read from the same one after it.
        Report &report = c.layout == 1 ? fin->PartyListReport : fin->rptPartyList;
        report.deviceType = ReportDevice::Pdf;
        AccountsServices.GeneratePartyList(c.kind, c.location, c.layout);
        const QString text = pdfText(report.textFileName);
        for (const QString &e : c.expected)
            EXPECT_TRUE(text.contains(e)) << e.toStdString() << "\n" << text.toStdString();
        for (const QString &a : c.absent) EXPECT_FALSE(text.contains(a)) << a.toStdString();
    }
    // Created only after the loop, so a message during the three lists above would still count as
    // unexpected.
    ScopedMessageAnswerer answers;
    EXPECT_TRUE(fin->GeneratePartyList(0, 1, 0).isEmpty());  // no overseas debtor
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("Sorry !!! No Records Found.")});
}

// The two forms of GetOpeningBalance differ in sign: the one with a side returns the size and
// names the side, the one with dr and cr returns debit less credit and fills one of them. A zero
// balance counts as side D.
TEST_F(LedgerScreenTest, BalanceServicesOfTheDataModule) {
    QString side;
    Currency dr, cr;
    // No balance rows and no lines.
    EXPECT_EQ(fin->GetOpeningBalance(QStringLiteral("11010001"), QDate(2027, 6, 1), side), Currency());
    EXPECT_EQ(side, QStringLiteral("D"));
    EXPECT_EQ(fin->GetOpeningBalance(QStringLiteral("11010001"), QDate(2027, 6, 1), dr, cr), Currency());
    EXPECT_EQ(dr, Currency());
    EXPECT_EQ(cr, Currency());
    // A credit balance: magnitude with "C", or a negative number with only the credit filled.
    EXPECT_EQ(fin->GetOpeningBalance(kCapital, QDate(2027, 6, 1), side), Currency(1000));
    EXPECT_EQ(side, QStringLiteral("C"));
    EXPECT_EQ(fin->GetOpeningBalance(kCapital, QString(), QString(), QString(), QDate(2027, 6, 1), dr, cr),
              Currency(-1000));
    EXPECT_EQ(dr, Currency());
    EXPECT_EQ(cr, Currency(1000));
    // A profit-and-loss account leaves out the earlier years.
    EXPECT_NEAR(d(fin->GetOpeningBalance(kExpense, QDate(2027, 3, 1), side)), 40.5, 1e-9);
    // A balance-sheet account carries on over the years: 1000 - 200 + 110 = 910.
    EXPECT_NEAR(d(fin->GetOpeningBalance(kBank, QDate(2027, 3, 1), dr, cr)), 910, 1e-9);
    // No period holds the date: year 0, every earlier line counts (the openings too).
    EXPECT_NEAR(d(fin->GetOpeningBalance(kBank, QDate(2030, 1, 1), dr, cr)), 1000 - 200 + 110 - 12.25, 1e-9);
    // Without a PARTYMAS row the name still comes back, but the address lines stay empty.
    const PartyAddress none = fin->GetPartyAddress(kCustomer);
    EXPECT_EQ(none.acName, QStringLiteral("CUSTOMER A"));
    EXPECT_TRUE(none.address1.isEmpty() && none.address2.isEmpty() && none.address3.isEmpty());
    exec(QStringLiteral(
             "INSERT INTO PARTYMAS (AC_CODE, ADDRESS1, ADDRESS3, TELEPHONE1, FACSIMILE, CONTACT_PERSON) "
             "VALUES (:C, 'Road 1', 'Manama', '17', '18', 'Ali')"),
         {{QStringLiteral("C"), kCustomer}});
    // ADDRESS2 was left NULL, so the first line joins just the two parts that exist. Telephone and
    // fax share the second line and the contact person takes the third.
    const PartyAddress a = fin->GetPartyAddress(kCustomer);
    EXPECT_EQ(a.address1, QStringLiteral("Road 1, Manama"));
    EXPECT_EQ(a.address2, QStringLiteral("Tel: 17 Fax: 18"));
    EXPECT_EQ(a.address3, QStringLiteral("ATTN: Ali"));
}

}  // namespace
