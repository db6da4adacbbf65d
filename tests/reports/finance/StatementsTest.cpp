// The profit and loss statement and the balance sheet on the fixture company, checked against the trial
// balance of the same postings.
#include "tests/reports/finance/FinanceFixture.h"

#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "reports/finance/BalanceSheet.h"
#include "reports/finance/FinStatementOutput.h"
#include "reports/finance/FinanceRegistration.h"
#include "reports/finance/ProfitLoss.h"
#include "reports/finance/TrialBalance.h"
#include "reports/finance/rules/FinSession.h"
#include "reports/finance/rules/TrialBalanceData.h"
#include "shell/ScreenRegistry.h"
#include "shell/core/SessionState.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QPushButton>

using namespace fin;

namespace {

constexpr int kBsSchedule = 5, kPlSchedule = 6;

class StatementsTest : public FinanceTest {
protected:
    ProfitLossResult profitLoss(const QDate &from, const QDate &to, PlType type = PlType::Period) {
        DbTransaction tr(db(), {DbIsolation::Snapshot, true});
        return BuildProfitLoss(tr, ActiveFinYear(),
                               {.finSchKey = kPlSchedule, .fromDate = from, .toDate = to, .type = type});
    }
    BalanceSheetResult balanceSheet(const QDate &asOn, int schedule = kBsSchedule) {
        DbTransaction tr(db(), {DbIsolation::Snapshot, true});
        return BuildBalanceSheet(tr, ActiveFinYear(), {.finSchKey = schedule, .asOn = asOn});
    }
    TrialBalanceResult trialBalance(const QDate &to) {
        DbTransaction tr(db(), {DbIsolation::Snapshot, true});
        const FinYearContext year = ActiveFinYear();
        return BuildTrialBalance(tr, year, {.fromDate = year.startDate, .toDate = to, .suppressZero = false});
    }
    // Closing figures of the trial balance per account, and which accounts are profit and loss.
    QHash<QString, Currency> tbClosing(const QDate &to, QHash<QString, QString> *l3 = nullptr) {
        QHash<QString, Currency> out;
        for (const TrialBalanceRow &r : trialBalance(to).rows) {
            out.insert(r.AC_CODE, r.closing());
            if (l3)
                l3->insert(r.AC_CODE, r.L3_CODE);
        }
        return out;
    }
    bool isPl(const QString &ac) {
        return scalar(QStringLiteral(
                          "SELECT G1.PL_BS FROM ACMASTER M JOIN ACLEVEL3 G3 ON G3.L3_CODE = "
                          "M.PARENT_CODE JOIN ACLEVEL2 G2 ON G2.L2_CODE = G3.PARENT_CODE JOIN ACLEVE1 "
                          "G1 ON G1.L1_CODE = G2.PARENT_CODE WHERE M.AC_CODE = :A"),
                      {{QStringLiteral("A"), ac}})
                   .toString() == QLatin1String("P");
    }
    static const ScheduleLine *line(const QList<ScheduleLine> &lines, const QString &name) {
        for (const ScheduleLine &l : lines)
            if (l.L3_NAME == name)
                return &l;
        return nullptr;
    }
    MemoryPipeline lines{QStringLiteral("plPLBS"), StatementLineFields()};
    MemoryPipeline accounts{QStringLiteral("plDetails"), StatementAccountFields()};
    Report report;
};

// On three dates over two years the balance sheet sums to zero, its current-period line is the
// statement's profit, and both schedules add up to the trial balance's accounts.
TEST_F(StatementsTest, BalanceSheetBalancesAndAgreesWithTheStatementAndTrialBalance) {
    struct Case {
        int year;
        QDate asOn;
    };
    for (const Case &c :
         {Case{1, QDate(2026, 12, 31)}, Case{2, QDate(2027, 2, 28)}, Case{2, QDate(2027, 12, 31)}}) {
        SCOPED_TRACE(c.asOn.toString(Qt::ISODate).toStdString());
        openYear(c.year);
        const FinYearContext year = ActiveFinYear();
        const BalanceSheetResult bs = balanceSheet(c.asOn);
        Currency sum;
        for (const ScheduleLine &l : bs.lines) sum += l.OPBAL;
        EXPECT_EQ(sum, Currency());
        EXPECT_EQ(bs.total, Currency());
        EXPECT_EQ(bs.residue, Currency());

        const ProfitLossResult pl = profitLoss(year.startDate, c.asOn);
        EXPECT_EQ(pl.unscheduled, Currency());
        EXPECT_EQ(bs.currentProfit, pl.net);
        const ScheduleLine *cp = line(bs.lines, BsCurrentPeriodLine);
        if (pl.net != Currency()) {
            ASSERT_NE(cp, nullptr);
            EXPECT_EQ(cp->OPBAL, pl.net);
        }

        // The trial balance of the same postings: profit-and-loss accounts sum to the statement's net,
        // balance-sheet accounts to the sheet without its current-period line, line by level-3 group.
        QHash<QString, QString> l3;
        const QHash<QString, Currency> tb = tbClosing(c.asOn, &l3);
        Currency tbPl, tbBs;
        QHash<QString, Currency> tbByGroup;
        for (auto it = tb.cbegin(); it != tb.cend(); ++it) {
            (isPl(it.key()) ? tbPl : tbBs) += it.value();
            if (!isPl(it.key()))
                tbByGroup[l3.value(it.key())] += it.value();
        }
        EXPECT_EQ(tbPl, pl.net);
        EXPECT_EQ(sum - (cp ? cp->OPBAL : Currency()), tbBs);
        for (const ScheduleLine &l : bs.lines)
            if (l.PARENT_CODE != QLatin1String("9")) {
                EXPECT_EQ(l.OPBAL, tbByGroup.value(l.PARENT_CODE)) << l.PARENT_CODE.toStdString();
            }
        // The drill-down of each line adds up to it.
        for (const ScheduleLine &l : bs.lines) {
            Currency detail;
            for (const StatementAccount &a : bs.accounts)
                if (a.PARENT_CODE == l.PARENT_CODE)
                    detail += a.OPBAL;
            EXPECT_EQ(detail, l.OPBAL) << l.PARENT_CODE.toStdString();
        }
    }
}

TEST_F(StatementsTest, ProfitAndLossLinesAndColumns) {
    // 2027: sales of 100 (a dollar invoice), purchases 210 less a header discount of 10, expenses 40.5 and
    // 12.25.
    const ProfitLossResult pl = profitLoss(QDate(2027, 1, 1), QDate(2027, 12, 31), PlType::PeriodAndUpto);
    QHash<QString, Currency> byCode;
    for (const ScheduleLine &l : pl.lines) byCode[l.PARENT_CODE] += l.curbal;
    EXPECT_EQ(byCode.value(QStringLiteral("4101")), Currency(-100));
    EXPECT_EQ(byCode.value(QStringLiteral("4201")), Currency(-10));
    EXPECT_EQ(byCode.value(QStringLiteral("5102")), Currency(210));
    EXPECT_EQ(pl.net, Currency::fromDouble(-100 - 10 + 210 + 40.5 + 12.25));
    // From the year start the year-to-date column repeats the period.
    EXPECT_EQ(pl.netUpto, pl.net);
    for (const ScheduleLine &l : pl.lines) EXPECT_EQ(l.uptobal, l.curbal) << l.PARENT_CODE.toStdString();

    // A later period: the year-to-date column keeps the January journal the period leaves out; an
    // account with nothing in the period is listed for its year-to-date amount only.
    const ProfitLossResult part = profitLoss(QDate(2027, 3, 1), QDate(2027, 12, 31), PlType::PeriodAndUpto);
    EXPECT_EQ(part.netUpto - part.net, Currency::fromDouble(40.5));
    for (const StatementAccount &a : part.accounts)
        if (!a.hasPeriodAmount) {
            EXPECT_EQ(a.OPBAL, Currency());
        }
    // 2026's invoice gave its discount of 5 to the sales-discount account, shown under the sales group.
    openYear(1);
    const ProfitLossResult y1 = profitLoss(QDate(2026, 1, 1), QDate(2026, 12, 31));
    bool found = false;
    for (const StatementAccount &a : y1.accounts)
        if (a.AC_CODE == kSalesDisc) {
            found = true;
            EXPECT_EQ(a.PARENT_CODE, QStringLiteral("4101"));
            EXPECT_EQ(a.OPBAL, Currency(5));
        }
    EXPECT_TRUE(found);
}

// Periodic stock: the inventory line shows the valuation as on the date, the previous year's closing
// stock enters the retained earnings, and the statement's stock lines make the profit the sheet needs.
TEST_F(StatementsTest, PeriodicStockFromTheValuation) {
    exec(
        QStringLiteral("INSERT INTO I_PRODUCT (PRODKEY, PRODCODE1, PRODDESC, PUNITKEY, LUNITKEY, LMFACTOR, "
                       "LPKGCOST, COSTING_METHOD) VALUES (1, 'P1', 'P1', 1, 1, 1, 0, 0)"));
    exec(QStringLiteral(
        "INSERT INTO I_TRANSPROD (PRODKEY, LOCKEY, TRAN_CODE, TRAN_NO, SERIAL_NO, VOUCHER_DATE, "
        "QUANTITY, PRICE, AVGCOST) VALUES (1, 1, 2, 1, 1, '2026-05-01', 10, 4, 4)"));
    exec(QStringLiteral(
        "INSERT INTO I_TRANSPROD (PRODKEY, LOCKEY, TRAN_CODE, TRAN_NO, SERIAL_NO, VOUCHER_DATE, "
        "QUANTITY, PRICE, AVGCOST) VALUES (1, 1, 1, 2, 1, '2027-06-01', -4, 9, 4)"));
    const FinYearContext year = ActiveFinYear();
    DbTransaction tr(db(), {DbIsolation::Snapshot, true});
    const BalanceSheetResult bs = BuildBalanceSheet(
        tr, year, {.finSchKey = kBsSchedule, .asOn = QDate(2027, 12, 31), .inventoryPostsToAccounts = false});
    const ProfitLossResult pl = BuildProfitLoss(tr, year,
                                                {.finSchKey = kPlSchedule,
                                                 .fromDate = year.startDate,
                                                 .toDate = QDate(2027, 12, 31),
                                                 .inventoryPostsToAccounts = false});
    const ProfitLossResult posted = profitLoss(year.startDate, QDate(2027, 12, 31));
    EXPECT_EQ(bs.total, Currency());
    EXPECT_EQ(bs.residue, Currency());
    const ScheduleLine *inventory = nullptr;
    for (const ScheduleLine &l : bs.lines)
        if (l.PARENT_CODE == QLatin1String("1204"))
            inventory = &l;
    ASSERT_NE(inventory, nullptr);
    EXPECT_EQ(inventory->OPBAL, Currency(24));
    // Opening stock 40 in, closing stock 24 out: the profit is 16 lower than with posted stock.
    EXPECT_EQ(pl.net, posted.net + Currency(16));
    EXPECT_EQ(bs.currentProfit, pl.net);
    EXPECT_NE(line(pl.lines, QStringLiteral("Closing Stock")), nullptr);
}

TEST_F(StatementsTest, PreviousYearRange) {
    struct Case {
        QDate from, to, start, end;
    } cases[] = {
        {QDate(2024, 4, 1), QDate(2024, 6, 30), QDate(2023, 4, 1), QDate(2023, 6, 30)},
        {QDate(2024, 1, 1), QDate(2024, 3, 31), QDate(2023, 1, 1), QDate(2023, 3, 31)},
        // 29 February moves to the 28th; a To of 28 February in a leap year stays the 28th.
        {QDate(2024, 2, 29), QDate(2024, 2, 29), QDate(2023, 2, 28), QDate(2023, 2, 28)},
        {QDate(2024, 2, 1), QDate(2024, 2, 28), QDate(2023, 2, 1), QDate(2023, 2, 28)},
    };
    for (const Case &c : cases) {
        QDate s, e;
        PreviousYearRange(c.from, c.to, s, e);
        EXPECT_EQ(s, c.start);
        EXPECT_EQ(e, c.end);
    }
}

TEST_F(StatementsTest, ScheduleWithoutProfitAndLossGroupGetsItsOwnEquityBlock) {
    exec(QStringLiteral("UPDATE FINSCHSUBGROUP SET PLGROUP = 'N' WHERE FINSCHKEY = 5"));
    const BalanceSheetResult bs = balanceSheet(QDate(2027, 12, 31));
    EXPECT_EQ(bs.total, Currency());
    const ScheduleLine *re = line(bs.lines, BsRetainedEarnings);
    const ScheduleLine *cp = line(bs.lines, BsCurrentPeriodLine);
    ASSERT_NE(re, nullptr);
    ASSERT_NE(cp, nullptr);
    EXPECT_EQ(cp->GROUPNAME, QStringLiteral("Equity"));
    EXPECT_EQ(cp->SUBGROUPNAME, QStringLiteral("(Profit) / Loss"));
    EXPECT_EQ(cp->PRINTORDER1, 99);
    EXPECT_EQ(bs.lines.last().L3_NAME, BsCurrentPeriodLine);
}

// A level-3 group attached twice is counted on its first line only; the second, empty, is not printed.
TEST_F(StatementsTest, GroupAttachedTwiceCountsOnce) {
    exec(
        QStringLiteral("INSERT INTO FINSCHACCT (FINSCHKEY, SLNO, SUBSLNO, SUBSUBSLNO, PARENT_CODE) "
                       "VALUES (6, 2, 2, 9, '5102')"));
    const ProfitLossResult pl = profitLoss(QDate(2027, 1, 1), QDate(2027, 12, 31));
    int seen = 0;
    for (const ScheduleLine &l : pl.lines)
        if (l.PARENT_CODE == QLatin1String("5102")) {
            EXPECT_EQ(l.curbal, seen++ == 0 ? Currency(210) : Currency());
        }
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(pl.net, Currency::fromDouble(152.75));
}

// Every layout printed to PDF and to a spreadsheet, read back by outside readers.
TEST_F(StatementsTest, LayoutsPrintToPdfAndSpreadsheet) {
    QString file;
    for (int t = 0; t <= 4; ++t) {
        SCOPED_TRACE(t);
        ProfitLossOptions o{.finSchKey = kPlSchedule,
                            .fromDate = QDate(2027, 1, 1),
                            .toDate = QDate(2027, 12, 31),
                            .type = PlType(t),
                            .saveReport = true,
                            .expanded = true};
        ASSERT_TRUE(RunProfitLoss(report, lines, accounts, o, &file));
        const QString text = pdfText(file);
        // A loss prints in parentheses, income without sign, a zero plain; empty lines are left out.
        for (const char *e : {"PROFIT & LOSS STATEMENT", "Net Pro", "/ (Loss)", "Total Income", "Sales",
                              "(210.000)", "100.000", "(152.750)", "PURCHASES"})
            EXPECT_TRUE(text.contains(QString::fromLatin1(e))) << e << "\n" << text.toStdString();
        o.saveReport = false;
        o.output = ReportChoice::Excel;
        ASSERT_TRUE(RunProfitLoss(report, lines, accounts, o, &file));
        EXPECT_FALSE(text.contains(QStringLiteral("(0.000)"))) << text.toStdString();
        EXPECT_TRUE(xlsxText(file).contains(QStringLiteral("Net Profit / (Loss)")))
            << xlsxText(file).toStdString();
    }
    BalanceSheetOptions b{
        .finSchKey = kBsSchedule, .asOn = QDate(2027, 12, 31), .saveReport = true, .expanded = true};
    ASSERT_TRUE(RunBalanceSheet(report, lines, accounts, b, &file));
    const QString text = pdfText(file);
    for (const char *e : {"BALANCE SHEET", "as on 31/12/2027", "Total Assets", "TOTAL", "Retained Earnings",
                          "Current Period", "CUSTOMER A", "Test Trading Co"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(e))) << e << "\n" << text.toStdString();
    b.saveReport = false;
    b.output = ReportChoice::Excel;
    ASSERT_TRUE(RunBalanceSheet(report, lines, accounts, b, &file));
    EXPECT_TRUE(xlsxText(file).contains(QStringLiteral("Retained Earnings")));
}

// The printed sheet read back as the firm reads it: assets debit-positive, liabilities and equity
// credit-positive, a balance against its group's side in parentheses; the tax accounts in the current
// assets and liabilities of the shipped schedule; the two blocks' totals alike (net assets over equity).
TEST_F(StatementsTest, PrintedBalanceSheetReadsAsTheFirmReadsIt) {
    QString file;
    BalanceSheetOptions b{
        .finSchKey = kBsSchedule, .asOn = QDate(2027, 12, 31), .saveReport = true, .expanded = true};
    ASSERT_TRUE(RunBalanceSheet(report, lines, accounts, b, &file));
    const QString text = pdfText(file);
    // The amount at the end of the first printed line that starts with the caption.
    auto amountOf = [&text](const QString &caption, int nth = 0) {
        for (const QString &l : text.split(QLatin1Char('\n')))
            if (l.trimmed().startsWith(caption) && nth-- == 0)
                return l.trimmed().section(QLatin1Char(' '), -1);
        return QString();
    };
    const struct {
        const char *caption;
        int nth;
        const char *amount;
    } expected[] = {
        {"Trade Debtors", 0, "100.000"},
        {"Cash", 0, "(40.500)"},
        {"Total Assets", 0, "957.250"},
        {"Trade Creditors", 0, "200.000"},
        {"Output Vat", 0, "10.000"},
        {"Total Current Liabilities", 0, "210.000"},
        {"Total Liabilities", 0, "210.000"},
        {"TOTAL", 0, "747.250"},
        {"Share Capital", 0, "1,000.000"},
        {"Retained Earnings", 0, "(100.000)"},
        {"Current Period", 0, "(152.750)"},
        {"Total Equity", 0, "747.250"},
        {"TOTAL", 1, "747.250"},
    };
    for (const auto &e : expected)
        EXPECT_EQ(amountOf(QString::fromLatin1(e.caption), e.nth), QString::fromLatin1(e.amount))
            << e.caption << "\n"
            << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("not in Schedule"))) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("TOTAL")), 2) << text.toStdString();
    // The figures behind the print still sum to zero, signed.
    const BalanceSheetResult bs = balanceSheet(QDate(2027, 12, 31));
    EXPECT_EQ(bs.total, Currency());
    for (const ScheduleLine &l : bs.lines)
        EXPECT_EQ(l.groupSign, l.GROUPNAME == QLatin1String("Assets") ? 1 : -1) << l.L3_NAME.toStdString();
}

// The trial balance, the profit and loss and the balance sheet open on one end date, the end of the
// working date's month within the year, whatever the clock says.
TEST_F(StatementsTest, TheThreeStatementsOpenOnOneEndDate) {
    const struct {
        QDate working, end;
    } cases[] = {{QDate(2027, 5, 20), QDate(2027, 5, 31)},
                 {QDate(2027, 12, 31), QDate(2027, 12, 31)},
                 {QDate(2028, 2, 10), QDate(2027, 12, 31)},
                 {QDate(2026, 11, 3), QDate(2027, 1, 1)}};
    for (const auto &c : cases) {
        WorkingDate = c.working;
        TTrialBalanceForm tb;
        tb.show();
        TProfitLossForm pl;
        pl.show();
        TBalanceSheetForm bs;
        bs.show();
        EXPECT_EQ(tb.cxToDate->date(), c.end) << c.working.toString().toStdString();
        EXPECT_EQ(pl.cxToDate->date(), c.end) << c.working.toString().toStdString();
        EXPECT_EQ(bs.cxAsOnDate->date(), c.end) << c.working.toString().toStdString();
    }
}

TEST_F(StatementsTest, ScreensOpenAndPrint) {
    RegisterFinanceReportScreens();
    WorkingDate = QDate(2027, 5, 20);
    for (const char *name : {"TProfitLossForm", "TBalanceSheetForm"}) {
        std::unique_ptr<QWidget> screen(CreateScreen(QString::fromLatin1(name), nullptr));
        ASSERT_NE(screen, nullptr) << name;
    }
    TProfitLossForm pl;
    pl.show();
    EXPECT_EQ(pl.cxFromDate->date(), QDate(2027, 1, 1));
    EXPECT_EQ(pl.cxCBFinSch->currentText(), QStringLiteral("Profit & Loss"));
    pl.cxCbSaveReport->setChecked(true);
    pl.btnPrint->click();
    EXPECT_TRUE(QFile::exists(pl.lastOutputFile)) << pl.lastOutputFile.toStdString();
    EXPECT_TRUE(pl.btnPrint->isEnabled());

    TBalanceSheetForm bs;
    bs.show();
    EXPECT_EQ(bs.cxAsOnDate->date(), QDate(2027, 5, 31));
    bs.cxCbSaveReport->setChecked(true);
    bs.btnPrint->click();
    EXPECT_TRUE(QFile::exists(bs.lastOutputFile)) << bs.lastOutputFile.toStdString();

    // Without a schedule the screen says so and closes.
    exec(QStringLiteral("DELETE FROM FINSCH WHERE PL_BS = 'B'"));
    unexpected.reset();
    ScopedMessageAnswerer answers;
    TBalanceSheetForm none;
    none.show();
    EXPECT_EQ(answers.texts(), QStringList{BsNoScheduleMessage});
}

}  // namespace
