// The job reports on one ledger: each job's cost sheet against its ledger rows, the summaries against the
// cost sheets, the commission against the rates applied by hand, and the printed reports read back.
#include "JobFixture.h"

#include "reports/finance/JobReports.h"
#include "reports/finance/SMCommRptDlg.h"
#include "reports/finance/rules/JobReportData.h"
#include "shell/ReportDelivery.h"
#include "shell/core/DataChain.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QRegularExpression>

using namespace fin;

namespace {

const QDate kFrom(2026, 1, 1), kTo(2026, 12, 31);

CostSheetChoice jobChoice(const QString &job, bool detail) {
    CostSheetChoice c;
    c.code = job;
    c.from = kFrom;
    c.to = kTo;
    c.detailAccounts = detail;
    return c;
}

void choose(QComboBox *combo, const QString &code) {
    combo->setCurrentIndex(combo->findData(code));
}

}  // namespace

// Each job's cost sheet on the lines' own accounts holds exactly its ledger rows: credits less debits is
// the job ledger's profit, and the totals are the sums of the rows listed.
TEST_F(JobReportTest, EachJobsCostSheetEqualsItsLedgerRows) {
    struct Case {
        const char *job;
        double income, expense;
        int credits, debits;
    };
    const Case cases[] = {{"J-001", 1000, 400, 2, 3}, {"J-002", 500, 50, 1, 1}, {"J-003", 200, 0, 1, 0}};
    DbConnection &db = AcctDataConnection();
    DataSet credits, debits, ledger;
    JobLedgerChoice all;
    all.byDate = false;
    BuildJobLedger(db, all, ledger);
    for (const Case &c : cases) {
        const CostSheetTotals t = BuildCostSheet(db, jobChoice(QLatin1String(c.job), true), credits, debits);
        EXPECT_DOUBLE_EQ(t.income, c.income) << c.job;
        EXPECT_DOUBLE_EQ(t.expense, c.expense) << c.job;
        EXPECT_EQ(credits.RecordCount(), c.credits) << c.job;
        EXPECT_EQ(debits.RecordCount(), c.debits) << c.job;
        EXPECT_DOUBLE_EQ(total(credits, "amount"), t.income) << c.job;
        EXPECT_DOUBLE_EQ(total(debits, "amount"), t.expense) << c.job;
        const QString job = QLatin1String(c.job);
        EXPECT_DOUBLE_EQ(total(ledger, "CREDIT", job) - total(ledger, "DEBIT", job), t.difference()) << c.job;
        EXPECT_DOUBLE_EQ(total(ledger, "balance", job), t.difference()) << c.job;
    }
    // The cancelled invoice of J-001 is in neither.
    EXPECT_DOUBLE_EQ(total(ledger, "CREDIT", QStringLiteral("J-001")), 1020);
}

// On the header accounts an invoice with two job lines is one credit row against the customer with the
// header's side; journals stay on their line accounts, and a credit to an expense account is a credit.
TEST_F(JobReportTest, HeaderAccountsGroupAVoucherOnItsHeaderAccount) {
    DbConnection &db = AcctDataConnection();
    DataSet credits, debits;
    const CostSheetTotals t = BuildCostSheet(db, jobChoice(QStringLiteral("J-001"), false), credits, debits);
    QStringList rows;
    for (DataSet *ds : {&credits, &debits})
        for (ds->First(); !ds->Eof(); ds->Next())
            rows << ds->FieldByName("ac_code").AsString() + "/" + ds->FieldByName("dr_cr").AsString() + "/" +
                        QString::number(ds->FieldByName("amount").AsFloat());
    EXPECT_EQ(rows, QStringList({kCustomer + "/D/1000", kExpense + "/C/20", kSupplier + "/C/300",
                                 kExpense + "/D/120"}));
    EXPECT_DOUBLE_EQ(t.difference(), 600);
    EXPECT_DOUBLE_EQ(t.marginPercent(), 600 * 100.0 / 1020);
    // Hiding invoices leaves the customer row out of the credits only.
    CostSheetChoice c = jobChoice(QStringLiteral("J-001"), false);
    c.hideInvoices = true;
    EXPECT_DOUBLE_EQ(BuildCostSheet(db, c, credits, debits).income, 20);
    // By department and by salesman, with a code that is no code listing nothing.
    c = jobChoice(QStringLiteral("D2"), true);
    c.by = CostSheetBy::Department;
    EXPECT_DOUBLE_EQ(BuildCostSheet(db, c, credits, debits).difference(), 450);
    c = jobChoice(QStringLiteral("S1"), true);
    c.by = CostSheetBy::Salesman;
    EXPECT_DOUBLE_EQ(BuildCostSheet(db, c, credits, debits).income, 1200);
    c.code = QStringLiteral("S1' OR '1'='1");
    EXPECT_EQ(BuildCostSheet(db, c, credits, debits).income, 0);
}

// With tax each line adds its own tax once: the invoice's two coded lines their 10 % (not the header's whole
// tax on each), a purchase line its rate on the debit side, a line without a code nothing, and a voucher
// whose prices include tax its amount as it stands. The date range holds only when asked for.
TEST_F(JobReportTest, IncludeTaxCountsEachLinesTaxOnce) {
    {
        DbTransaction tr(db());
        auto run = [&](const QString &sql, qint64 no) {
            DbStatement st(tr, sql);
            st.setParam(QStringLiteral("N"), no);
            st.execute();
        };
        run(QStringLiteral("UPDATE TRANDET SET TAX_CODE = 'VAT' WHERE TRAN_CODE = 1 AND TRAN_NO = :N"),
            keys.invoice101);
        run(QStringLiteral("UPDATE TRANHEAD SET TAX_AMOUNT = 100 WHERE TRAN_CODE = 1 AND TRAN_NO = :N"),
            keys.invoice101);
        const QString byNumber = QStringLiteral(
            "UPDATE TRANDET SET TAX_CODE = 'VAT' WHERE TRAN_CODE = %1 AND TRAN_NO = (SELECT TRAN_NO FROM "
            "TRANHEAD WHERE TRAN_CODE = %1 AND VOUCHER_NO = :N)");
        run(byNumber.arg(2), 201);
        run(byNumber.arg(1), 104);
        run(QStringLiteral("UPDATE TRANHEAD SET TAX_INCLUSIVE = 'Y', TAX_AMOUNT = 18.182 WHERE TRAN_CODE = 1 "
                           "AND VOUCHER_NO = :N"),
            104);
        tr.commit();
    }
    DbConnection &db = AcctDataConnection();
    DataSet rows;
    JobLedgerChoice c{.includeTax = true, .byDate = false};
    BuildJobLedger(db, c, rows);
    EXPECT_DOUBLE_EQ(total(rows, "CREDIT", QStringLiteral("J-001")), 1100 + 20);  // and the journal's 20
    EXPECT_DOUBLE_EQ(total(rows, "DEBIT", QStringLiteral("J-001")), 330 + 120);
    EXPECT_DOUBLE_EQ(total(rows, "CREDIT", QStringLiteral("J-002")), 500);
    EXPECT_DOUBLE_EQ(total(rows, "CREDIT", QStringLiteral("J-003")), 200);
    EXPECT_DOUBLE_EQ(total(rows, "balance", QStringLiteral("J-001")), 1120 - 450);
    c.byDate = true;
    c.from = QDate(2026, 2, 1);
    c.to = QDate(2026, 2, 28);
    BuildJobLedger(db, c, rows);
    EXPECT_DOUBLE_EQ(total(rows, "CREDIT"), 1100);
    EXPECT_DOUBLE_EQ(total(rows, "DEBIT"), 330);
}

// The cost sheet summary and the job summary add up to the cost sheets of their jobs; the job summary
// takes the jobs dated in the range and nets the sales return on the income side.
TEST_F(JobReportTest, TheSummariesAddUpToTheCostSheets) {
    DbConnection &db = AcctDataConnection();
    DataSet summary, jobs, credits, debits;
    JobSummaryChoice all{kFrom, kTo};
    BuildCostSheetSummary(db, all, summary);
    BuildJobSummary(db, all, jobs);
    double sheets = 0;
    for (const char *job : {"J-001", "J-002", "J-003"}) {
        const CostSheetTotals t = BuildCostSheet(db, jobChoice(QLatin1String(job), true), credits, debits);
        sheets += t.difference();
        EXPECT_DOUBLE_EQ(total(summary, "PROFIT", QLatin1String(job)), t.difference()) << job;
    }
    EXPECT_DOUBLE_EQ(total(summary, "PROFIT"), sheets);
    EXPECT_DOUBLE_EQ(total(summary, "EXPENSE", QStringLiteral("J-002")),
                     50);                                                   // the return is an expense here
    EXPECT_DOUBLE_EQ(total(jobs, "CREDIT", QStringLiteral("J-002")), 450);  // and lowers the income there
    EXPECT_DOUBLE_EQ(total(jobs, "balance", QStringLiteral("J-001")), 600);
    EXPECT_DOUBLE_EQ(total(jobs, "perc", QStringLiteral("J-002")), 100);
    EXPECT_EQ(total(jobs, "CREDIT", QStringLiteral("J-003")), 0);  // dated before the range
    // One department and the two accounts of a choice.
    JobSummaryChoice d2 = all;
    d2.deptCode = QStringLiteral("D2");
    BuildCostSheetSummary(db, d2, summary);
    EXPECT_EQ(summary.RecordCount(), 1);
    JobSummaryChoice accounts = all;
    accounts.incomeAccount = kSales;
    accounts.expenseAccount = kPurchases;
    BuildCostSheetSummary(db, accounts, summary);
    EXPECT_DOUBLE_EQ(total(summary, "EXPENSE", QStringLiteral("J-001")), 300);
    // A job's lines entered without a department still make up its profit.
    {
        DbTransaction tr(db);
        DbStatement(tr, QStringLiteral("UPDATE TRANDET SET DEPTCODE = NULL WHERE JOB_NO = 'J-001'"))
            .execute();
        tr.commit();
    }
    BuildJobSummary(db, all, jobs);
    EXPECT_DOUBLE_EQ(total(jobs, "balance", QStringLiteral("J-001")), 600);
}

// The commission is the rate applied to each invoice by hand: invoice-wise after the credit note
// allocated against it, job-wise on the jobs' ledger lines; a salesman with a quote finds nothing.
TEST_F(JobReportTest, TheCommissionIsTheRateAppliedToTheInvoices) {
    DbConnection &db = AcctDataConnection();
    DataSet rows;
    CommissionChoice c{kFrom, kTo, QString(), 2.5, 3};
    BuildInvoiceCommission(db, c, rows);
    QStringList listed;
    for (rows.First(); !rows.Eof(); rows.Next())
        listed << rows.FieldByName("Voucher_No").AsString() + "=" +
                      QString::number(rows.FieldByName("commamount").AsFloat());
    EXPECT_EQ(listed, QStringList({"101=25", "104=5", "102=11.25"}));  // 1000, 200; 500 - 50 by S2
    BuildJobCommission(db, c, rows);
    EXPECT_DOUBLE_EQ(total(rows, "commission", QStringLiteral("J-001")), 15);
    EXPECT_DOUBLE_EQ(total(rows, "commission", QStringLiteral("J-002")), 11.25);
    EXPECT_DOUBLE_EQ(total(rows, "AMOUNT", QStringLiteral("J-003")), 200);
    c.percent = 0;
    BuildJobCommission(db, c, rows);
    for (rows.First(); !rows.Eof(); rows.Next()) EXPECT_TRUE(rows.FieldByName("commission").IsNull());
    c.percent = 2.5;
    c.salesmanCode = QStringLiteral("S1' OR '1'='1");
    BuildInvoiceCommission(db, c, rows);
    EXPECT_TRUE(rows.IsEmpty());
}

// The screens print what the rules built: the cost sheet with its groups and totals, the job ledger with
// the job's profit, the summaries and the commission, read back from their PDFs.
TEST_F(JobReportTest, TheScreensPrintWhatTheyBuilt) {
    TCostSheetForm sheet;
    sheet.show();
    choose(sheet.cmbJobNo, QStringLiteral("J-001"));
    sheet.cxdeFrmDate->setDate(kFrom);
    sheet.cxdeToDate->setDate(kTo);
    sheet.rgAccount->button(1)->setChecked(true);
    sheet.cxbtnExecuteClick();
    EXPECT_EQ(sheet.Margin->text(), QStringLiteral("600.000"));
    sheet.cbShowSummary->setChecked(true);
    QString text = pdfOf(sheet.PrepareReport(), QStringLiteral("Cost Sheet"));
    for (const char *s : {"COST SHEET", "Credits", "Debits", "Tower block", "1,000.000", "400.000", "600.000",
                          "60.00", "Summary", "120.000"})
        EXPECT_TRUE(text.contains(QLatin1String(s))) << s << "\n" << text.toStdString();
    sheet.rgView->button(1)->setChecked(true);
    text = pdfOf(sheet.PrepareReport(), QStringLiteral("Cost Sheet"));
    EXPECT_FALSE(text.contains(QStringLiteral("Credits"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Difference"))) << text.toStdString();

    TJobLedgerForm ledger;
    ledger.show();
    ledger.gbDept->setChecked(false);
    ledger.cbProfit->setChecked(true);
    choose(ledger.cmbJobNoFrom, QStringLiteral("J-001"));
    choose(ledger.cmbJobNoTo, QStringLiteral("J-002"));
    ledger.cxdeFrmDate->setDate(kFrom);
    ledger.cxdeToDate->setDate(kTo);
    text = pdfOf(ledger.PrepareReport(), QStringLiteral("Job Ledger"));
    for (const char *s : {"JOB PROFIT REPORT", "J-001", "J-002", "CIVIL", "ELECTRICAL", "1,020.000",
                          "420.000", "Profit / Loss", "1,050.000"})
        EXPECT_TRUE(text.contains(QLatin1String(s))) << s << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("J-003"))) << text.toStdString();

    TCostSheetSummaryForm summary;
    summary.show();
    summary.cxdeFrmDate->setDate(kFrom);
    summary.cxdeToDate->setDate(kTo);
    text = pdfOf(summary.PrepareReport(), QStringLiteral("Cost Sheet Summary"));
    for (const char *s : {"COST SHEET SUMMARY", "Total for", "CIVIL", "Grand Total", "1,250.000"})
        EXPECT_TRUE(text.contains(QLatin1String(s))) << s << "\n" << text.toStdString();

    TSMCommRptDlgForm comm;
    comm.show();
    comm.cxdeFrmDate->setDate(kFrom);
    comm.cxdeToDate->setDate(kTo);
    comm.cxcalcCommPerc->setValue(2.5);
    text = pdfOf(comm.PrepareReport(), QStringLiteral("SALESMAN COMMISSION"));
    for (const char *s : {"ALI", "BEN", "2.5 %", "25.000", "11.250", "1,200.000", "TOTAL"})
        EXPECT_TRUE(text.contains(QLatin1String(s))) << s << "\n" << text.toStdString();
    comm.rgRptType->button(1)->setChecked(true);
    text = pdfOf(comm.PrepareReport(), QStringLiteral("JOB WISE SALESMAN COMMISSION"));
    for (const char *s : {"JOB WISE SALESMAN COMMISSION", "2.5%", "J-001", "600.000", "15.000"})
        EXPECT_TRUE(text.contains(QLatin1String(s))) << s << "\n" << text.toStdString();
}

// The job list by status: open jobs never list a closed one; both take undated jobs too.
TEST_F(JobReportTest, TheJobListTakesTheStatusChosen) {
    exec(QStringLiteral("INSERT INTO JOB_DEPT (DEPTCODE, JOB_NO, STATUS) VALUES ('D2', 'J-UNDATED', 'C')"));
    TJobListPrnForm list;
    list.show();
    list.cxdeFrmDate->setDate(QDate(2025, 1, 1));
    list.cxdeToDate->setDate(kTo);
    const std::pair<int, QStringList> cases[] = {
        {0, {"J-001", "J-002"}}, {1, {"J-003", "J-UNDATED"}}, {2, {"J-001", "J-002", "J-003", "J-UNDATED"}}};
    for (const auto &[show, jobs] : cases) {
        list.rgShow->button(show)->setChecked(true);
        Report *r = list.PrepareReport();
        ASSERT_TRUE(r);
        QStringList listed;
        for (list.cdsJobList.First(); !list.cdsJobList.Eof(); list.cdsJobList.Next())
            listed << list.cdsJobList.FieldByName("JOB_NO").AsString();
        listed.sort();
        EXPECT_EQ(listed, jobs) << show;
    }
    // The header composes the company's address, city, country, telephone and fax itself (values
    // trimmed), not the address lines of the other reports.
    exec(
        QStringLiteral("UPDATE COMPANY SET ADDRESS1 = ' 12 Pearl Road ', FACSIMILE = '5678 ', "
                       "ADDRESS_LINE1 = 'Shared line one'"));
    const QString text = pdfOf(list.PrepareReport(), QStringLiteral("Job List"));
    EXPECT_TRUE(text.contains(QStringLiteral("JOB LIST REPORT"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("12 Pearl Road, Manama - Bahrain"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Tel: 1234 +Fax: 5678\\n"))))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Shared line one"))) << text.toStdString();
}
