// The analysis pivots on the job ledger: signs by the group's side, the job cost profit and percentage,
// the sales data of a return, the profit and loss of a schedule, the export read back by openpyxl, and a
// drill-down row that opens its voucher in the main window.
#include "JobFixture.h"

#include "accounts/documents/ui/AccountsDocumentsScreens.h"
#include "platform/report/ui/ReportPreview.h"
#include "platform/sys/UserSettings.h"
#include "platform/ui/DataChart.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/PivotGrid.h"
#include "reports/finance/AnalysisPivots.h"
#include "reports/finance/FinanceRegistration.h"
#include "reports/finance/rules/AnalysisData.h"
#include "shell/ReportDelivery.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/dxPrintPreview.h"
#include "tests/support/session/MainWindowEnv.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>

using namespace fin;

namespace {

const QDate kFrom(2026, 1, 1), kTo(2026, 12, 31);

template <class Form>
void run(Form &f, const QDate &from = kFrom, const QDate &to = kTo) {
    f.show();
    f.cxdeFrmDate->setDate(from);
    f.cxdeToDate->setDate(to);
    f.cxbtnExecuteClick();
}

double grand(PivotGrid *p, const char *field) {
    return p->cellValue({}, {}, QLatin1String(field)).toDouble();
}

}  // namespace

// The accounts analysis counts a line positive on its group's own side; the job analysis takes the side
// chosen with credits positive; the salesman analysis takes the sales headers.
TEST_F(JobReportTest, AnalysesSignTheLinesByTheirSide) {
    TAccountsAnalysisPivotForm accounts;
    accounts.show();
    accounts.cxLkpGroup->setCurrentIndex(-1);
    ScopedMessageAnswerer said;
    accounts.cxbtnExecuteClick();
    EXPECT_EQ(said.texts(), QStringList{QStringLiteral("Please select an account group")});
    struct Case {
        const char *group;
        double total;
    };
    // expenses: debit 120 and credit 20; sales: 600 + 400 + 500 + 200 less the return of 50
    for (const Case &c : {Case{"5201", 100}, Case{"4101", 1650}}) {
        accounts.cxLkpGroup->setCurrentIndex(accounts.cxLkpGroup->findData(QLatin1String(c.group)));
        run(accounts);
        EXPECT_DOUBLE_EQ(grand(accounts.cxDBPivotGrid, "AMOUNT"), c.total) << c.group;
    }
    TJobAnalysisPivotForm jobs;
    jobs.rgSide->button(1)->setChecked(true);
    run(jobs);
    for (jobs.Rows.First(); !jobs.Rows.Eof(); jobs.Rows.Next())
        EXPECT_LT(jobs.Rows.FieldByName("AMOUNT").AsFloat(), 0);
    EXPECT_DOUBLE_EQ(grand(jobs.cxDBPivotGrid, "AMOUNT"), -470);  // 300 + 120 + 50
    jobs.rgSide->button(2)->setChecked(true);
    jobs.cxbtnExecuteClick();
    EXPECT_DOUBLE_EQ(grand(jobs.cxDBPivotGrid, "AMOUNT"), 1250);  // the three jobs' profits
    TSalesmanAnalysisPivotForm salesmen;
    run(salesmen);
    EXPECT_DOUBLE_EQ(grand(salesmen.cxDBPivotGrid, "AMOUNT"), 1650);  // invoices less the return
}

// The job cost analysis: income of the sales documents, cost of purchases and journals counted once
// per job, profit and percentage only where there is income; the same totals when generated again.
TEST_F(JobReportTest, JobCostProfitIsIncomeLessCost) {
    TJobCostAnalysisForm cost;
    run(cost);
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_DOUBLE_EQ(grand(cost.cxDBPivotGrid, "Income"), 1650) << pass;
        EXPECT_DOUBLE_EQ(grand(cost.cxDBPivotGrid, "Cost"), 400) << pass;
        EXPECT_DOUBLE_EQ(grand(cost.cxDBPivotGrid, "PROFIT"), 1250) << pass;
        EXPECT_NEAR(grand(cost.cxDBPivotGrid, "PROFITPERC"), 1250 * 100.0 / 1650, 1e-9) << pass;
        cost.cxbtnExecuteClick();
    }
    cost.cxDBPivotGrid->moveField(QStringLiteral("Ac_Name"), PivotArea::Filter, -1);
    cost.cxDBPivotGrid->moveField(QStringLiteral("DeptCode"), PivotArea::Filter, -1);
    EXPECT_DOUBLE_EQ(cost.cxDBPivotGrid->cellValue({"J-001"}, {}, "PROFIT").toDouble(), 600);
    EXPECT_DOUBLE_EQ(cost.cxDBPivotGrid->cellValue({"J-001"}, {}, "PROFITPERC").toDouble(), 60);
    EXPECT_FALSE(cost.cxDBPivotGrid->cellValue({"J-003"}, {}, "Cost").isValid() &&
                 cost.cxDBPivotGrid->cellValue({"J-003"}, {}, "Cost").toDouble() != 0);
}

// The sales data nets a return against income; the export writes the format of the filter chosen, read
// back by openpyxl for a workbook.
TEST_F(JobReportTest, SalesDataAndItsExport) {
    TSalesDataAnalysisForm sales;
    run(sales);
    EXPECT_DOUBLE_EQ(grand(sales.cxDBPivotGrid, "INCOME"), 1650);
    EXPECT_DOUBLE_EQ(grand(sales.cxDBPivotGrid, "EXPENSE"), 400);
    EXPECT_DOUBLE_EQ(grand(sales.cxDBPivotGrid, "AMOUNT"), 1250);
    const QString book = QDir(root).filePath(QStringLiteral("sales.xlsx"));
    sales.ExportPivot(book, QStringLiteral("Excel File (*.xlsx)"));
    const QString cells = xlsxText(book);
    EXPECT_TRUE(cells.contains(QStringLiteral("Grand Total"))) << cells.toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("1650"))) << cells.toStdString();
    const QString html = QDir(root).filePath(QStringLiteral("named.xlsx"));
    sales.ExportPivot(html, QStringLiteral("HTML (*.html)"));
    QFile f(html);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("<table")) << "the filter, not the typed name, decides";
}

// A layout the user gave comes back when the screen opens again: the accounts and the sales data analyses
// keep it in the per-user settings (the sales data with its chart's source), the job cost analysis in its
// file with the chart's diagram; the department analysis keeps nothing.
TEST_F(JobReportTest, PivotLayoutsComeBackAfterReopening) {
    UserDocumentsFolder = root;
    struct Case {
        std::function<TAnalysisPivotForm *()> make;
        const char *field;
        bool kept;
    };
    const Case cases[] = {
        {[] { return new TAccountsAnalysisPivotForm; }, "HEADER_ACCOUNT", true},
        {[] { return new TSalesDataAnalysisForm; }, "ACCOUNT2", true},
        {[] { return new TJobCostAnalysisForm; }, "DeptCode", true},
        {[] { return new TDeptAnalysisPivotForm; }, "DEPARTMENT", false},
    };
    for (const Case &c : cases) {
        const QString field = QLatin1String(c.field);
        {
            std::unique_ptr<TAnalysisPivotForm> f(c.make());
            f->show();
            f->cxDBPivotGrid->moveField(field, PivotArea::Column, 0);
            f->cxChart->setDiagram(ChartDiagram::Pie);
            if (f->rgSourceData)
                f->rgSourceData->button(1)->setChecked(true);
            f->close();
        }
        std::unique_ptr<TAnalysisPivotForm> again(c.make());
        const QString name = again->metaObject()->className();
        again->show();
        EXPECT_EQ(again->cxDBPivotGrid->field(field)->area == PivotArea::Column, c.kept)
            << name.toStdString();
        EXPECT_EQ(again->cxDBPivotGrid->fieldsInArea(PivotArea::Column).first()->name == field, c.kept)
            << name.toStdString();
        if (again->rgSourceData) {  // the chart's source kept with the sales data's layout
            EXPECT_EQ(again->rgSourceData->checkedId(), 1);
        }
        EXPECT_EQ(again->cxChart->diagram() == ChartDiagram::Pie,
                  name == QLatin1String("TJobCostAnalysisForm"))
            << name.toStdString();
    }
    EXPECT_TRUE(UserSettings::keyExists(QStringLiteral("Software\\Molvo\\AccountsAnalysisPivot")));
    EXPECT_TRUE(UserSettings::keyExists(QStringLiteral("Software\\Molvo\\SalesDataAnalysis")));
    EXPECT_TRUE(QFile::exists(QDir(root).filePath(QStringLiteral("A_JCA.ini"))));
}

// The sales data's lower pane: the chart and the summary list take the pivot's cells that show, or only the
// selected ones; "Chart Source Data" stands beside the chart level only.
TEST_F(JobReportTest, TheLowerPaneChartsAndListsThePivotsCells) {
    TSalesDataAnalysisForm sales;
    run(sales);
    PivotGrid *p = sales.cxDBPivotGrid;
    p->moveField(QStringLiteral("ACCOUNT2"), PivotArea::Filter, -1);
    p->moveField(QStringLiteral("VOUCHER_DATE"), PivotArea::Filter, -1);
    EXPECT_FALSE(sales.cxGrid->isVisible());
    sales.cbChartDrill->setChecked(true);
    EXPECT_TRUE(sales.cxGrid->isVisible());
    EXPECT_TRUE(sales.gbSourceData->isVisible());
    const auto sumOf = [&sales](const char *column) {
        double sum = 0;
        for (sales.Summary.First(); !sales.Summary.Eof(); sales.Summary.Next())
            if (sales.Summary.FieldByName("COLUMN").AsString() == QLatin1String(column))
                sum += sales.Summary.FieldByName("VALUE").AsFloat();
        return sum;
    };
    EXPECT_DOUBLE_EQ(sumOf("Income"), 1650);
    EXPECT_DOUBLE_EQ(sumOf("Expense"), 400);
    const int groups = int(sales.cxChartLevel->points().size());
    EXPECT_GE(groups, 2);  // the sales and the expense groups, no total line
    const PivotMatrix m = p->matrix();
    p->view()->selectionModel()->select(p->view()->model()->index(m.headerRows, m.headerColumns),
                                        QItemSelectionModel::ClearAndSelect);
    sales.rgSourceData->button(1)->click();
    EXPECT_EQ(sales.Summary.RecordCount(), 1);
    EXPECT_EQ(int(sales.cxChartLevel->points().size()), 1);
    sales.cxGrid->setCurrentWidget(sales.cxGridSummary);
    EXPECT_FALSE(sales.gbSourceData->isVisible());
    sales.ShowDrillDown(m.rowCount() - 1, m.columnCount() - 1);
    EXPECT_EQ(sales.cxGrid->currentWidget(), sales.cxGridDrillDown);
    EXPECT_EQ(sales.DrillDown.RecordCount(), sales.Rows.RecordCount());
}

// Designer and Page Setup change what the pivot's print shows: the title of the designer, the orientation
// of the page setup; the salesman analysis offers neither.
TEST_F(JobReportTest, DesignerAndPageSetupShapeThePivotsPrint) {
    TSalesmanAnalysisPivotForm salesmen;
    EXPECT_FALSE(salesmen.cxBtnDesigner);
    TJobAnalysisPivotForm jobs;
    run(jobs);
    ASSERT_TRUE(jobs.cxBtnDesigner && jobs.cxBtnPageSetup);
    EXPECT_EQ(jobs.cxBtnDesigner->text(), QStringLiteral("Designer"));
    EXPECT_EQ(jobs.cxBtnPageSetup->text(), QStringLiteral("Page Setup"));
    // The preview opens in a tab of the report pages; taken away after reading, so the next print
    // builds a new one.
    const auto print = [&jobs] {
        jobs.cxBtnPrintClick();
        QWidget *tab = ReportPageControl->currentWidget();
        const RenderedReport printed = tab->findChild<ReportPreview *>()->rendered();
        ReportPageControl->removeTab(ReportPageControl->indexOf(tab));
        delete tab;
        return printed;
    };
    RenderedReport printed = print();
    EXPECT_TRUE(printed.page.landscape());
    EXPECT_TRUE(printed.pageText(0).contains(QStringLiteral("JOB WISE ANALYSIS")));
    {
        ScopedDialogAnswerer designer(QStringLiteral("GridPrintDesigner"), [](QDialog &d) {
            d.findChild<QLineEdit *>(QStringLiteral("edtTitle"))->setText(QStringLiteral("JOBS BY SITE"));
            d.findChild<TGridPrintDesigner *>()->Apply();
            return int(QDialog::Accepted);
        });
        ScopedDialogAnswerer setup(QStringLiteral("GridPageSetup"), [](QDialog &d) {
            static_cast<QPageSetupDialog &>(d).printer()->setPageOrientation(QPageLayout::Portrait);
            return int(QDialog::Accepted);
        });
        jobs.cxBtnDesigner->click();
        jobs.cxBtnPageSetup->click();
        EXPECT_EQ(designer.count() + setup.count(), 2);
    }
    printed = print();
    EXPECT_FALSE(printed.page.landscape());
    const QString text = printed.pageText(0);
    EXPECT_TRUE(text.contains(QStringLiteral("JOBS BY SITE"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("JOB WISE ANALYSIS"))) << text.toStdString();
}

namespace {

// The profit and loss analysis in the real main window, so a drill-down row opens its voucher's screen.
class ProfitLossDrillDown : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        {
            DbConnection c;
            c.open(companyParams(companyCode));
            DbTransaction tr(c);
            keys = WriteJobLedger(tr);
            tr.commit();
        }
        RegisterAccountsDocumentsScreens();
        RegisterFinanceReportScreens();
        ASSERT_TRUE(createMainWindow());
        ASSERT_TRUE(signIn()) << signInMessages.join(QLatin1Char('|')).toStdString();
        main->resize(1366, 768);
        main->show();
    }
    JobLedgerKeys keys;
};

}  // namespace

TEST_F(ProfitLossDrillDown, ADrillDownRowOpensItsVoucher) {
    auto *pl = qobject_cast<TProfitLossAnalysisForm *>(
        main->CreateForm(QStringLiteral("TProfitLossAnalysisForm"), nullptr, QString()));
    ASSERT_TRUE(pl);
    settle();
    pl->cxLkpSchedule->setCurrentIndex(pl->cxLkpSchedule->findData(1));
    ASSERT_GE(pl->cxLkpSchedule->currentIndex(), 0);
    pl->cxdeFrmDate->setDate(QDate(2025, 1, 1));
    pl->cxdeToDate->setDate(kTo);
    pl->cxbtnExecuteClick();
    EXPECT_EQ(pl->cxBtnExpand->text(), QStringLiteral("Collapse"));  // every group opened by the run
    PivotGrid *p = pl->cxDBPivotGrid;
    EXPECT_DOUBLE_EQ(p->cellValue({"INCOME"}, {}, "AMOUNT").toDouble(), 1650);
    EXPECT_DOUBLE_EQ(p->cellValue({"EXPENSES"}, {}, "AMOUNT").toDouble(), -105);  // 2025's 5 too
    const PivotMatrix m = p->matrix();
    bool caption = false;
    for (const auto &row : m.cells)
        for (const PivotCell &c : row) caption = caption || c.text == QLatin1String("Profit / Loss");
    EXPECT_TRUE(caption);
    // The grand total cell: every row behind it.
    pl->ShowDrillDown(m.rowCount() - 1, m.columnCount() - 1);
    EXPECT_TRUE(pl->cbChartDrill->isChecked());
    EXPECT_EQ(pl->DrillDown.RecordCount(), pl->Rows.RecordCount());
    ASSERT_TRUE(pl->DrillDown.Locate(QStringLiteral("VOUCHER_NO"), 77));
    {
        ScopedMessageAnswerer said;
        EXPECT_FALSE(pl->OpenFocusedVoucher());
        EXPECT_EQ(said.texts(),
                  QStringList{QStringLiteral("This transaction is not in current financial year!")});
    }
    ASSERT_TRUE(pl->DrillDown.Locate(QStringLiteral("VOUCHER_NO"), 301));
    ASSERT_TRUE(pl->OpenFocusedVoucher());
    settle();
    QWidget *screen = main->ActiveScreen();
    ASSERT_TRUE(screen);
    EXPECT_STREQ(screen->metaObject()->className(), "TJvForm");
}

// The sales data analysis opens the voucher of a drill-down row as the profit and loss analysis does.
TEST_F(ProfitLossDrillDown, SalesDataOpensTheVoucherOfADrillDownRow) {
    auto *sales = qobject_cast<TSalesDataAnalysisForm *>(
        main->CreateForm(QStringLiteral("TSalesDataAnalysisForm"), nullptr, QString()));
    ASSERT_TRUE(sales);
    settle();
    sales->cxdeFrmDate->setDate(kFrom);
    sales->cxdeToDate->setDate(kTo);
    sales->cxbtnExecuteClick();
    const PivotMatrix m = sales->cxDBPivotGrid->matrix();
    sales->ShowDrillDown(m.rowCount() - 1, m.columnCount() - 1);
    ASSERT_TRUE(sales->DrillDown.Locate(QStringLiteral("VOUCHER_NO"), 301));
    ASSERT_TRUE(sales->OpenFocusedVoucher());
    settle();
    QWidget *screen = main->ActiveScreen();
    ASSERT_TRUE(screen);
    EXPECT_STREQ(screen->metaObject()->className(), "TJvForm");
}
