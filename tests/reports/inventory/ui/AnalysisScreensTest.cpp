// The profit report, the analyses, the pivots and the dashboard as a user runs them on a small company of
// sales written into the documents: Print read back from the PDF, the pivots' grand totals against the
// view's rows, the charts' points, the dashboard's staged load and its start-screen setting, and the
// screenshots of the dashboard and of a pivot's chart.

#include "IvReportUiFixture.h"

#include "platform/ui/DataChart.h"
#include "platform/ui/DataGrid.h"
#include "reports/inventory/ui/I_AnalysisPivots.h"
#include "reports/inventory/ui/I_Dashboard.h"
#include "reports/inventory/ui/I_ProfitReport.h"
#include "reports/inventory/ui/I_SalesAnalysisReports.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/SessionState.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// Runs the event loop until at least ms have passed, so timers fire and pending paints are carried
// out while the test waits. It waits for time, not for a condition: a caller that needs a state to
// be reached loops around it with its own limit, as the dashboard test does.
void settle(int ms = 50) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// MOLVO_SCREENSHOT_DIR where it is set, else the test scratch folder: a run never changes the sources.
QString screenshotFolder() {
    QString dir = qEnvironmentVariable("MOLVO_SCREENSHOT_DIR");
    // An unset variable and one set to an empty string both read as empty here, so both take the
    // scratch folder.
    if (dir.isEmpty())
        dir = qEnvironmentVariable("MOLVO_TEST_TMP", QDir::tempPath()) + QStringLiteral("/screenshots");
    // Saving an image does not create its folder, so the whole path is made first; an existing
    // folder is left as it is.
    QDir().mkpath(dir);
    return dir;
}

}  // namespace

// Builds one fixed set of sales for each test, so the expected figures can be worked out by hand:
// 650.5 sold at a cost of 363. Changing a row of the set changes totals, point counts and drill
// row counts asserted in several tests.
class AnalysisScreensTest : public IvReportUiTest {
protected:
    void SetUp() override {
        IvReportUiTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // inserts below would run on a fixture that is not ready.
        if (HasFatalFailure())
            return;
        addCategory(10, QStringLiteral("Paper"), 1);
        addCategory(11, QStringLiteral("Pens"), 1);
        // Matching on AC_CODE lets the statement rename an account that is already there instead
        // of failing on a duplicate key.
        for (const auto &[code, name] :
             {std::pair{"1201A001", "Acme Trading"}, std::pair{"1201B001", "Blue Harbour"},
              std::pair{"1201C001", "Cedar Stores"}, std::pair{"1201D001", "Delta Office"}})
            exec(QStringLiteral(
                     "UPDATE OR INSERT INTO ACMASTER (AC_CODE, AC_NAME, PARENT_CODE) VALUES (:C, :N, '1201') "
                     "MATCHING (AC_CODE)"),
                 {{QStringLiteral("C"), QLatin1String(code)}, {QStringLiteral("N"), QLatin1String(name)}});
        exec(QStringLiteral("INSERT INTO SALESMAN (SALESMAN_CODE, SALESMAN_NAME) VALUES ('S1', 'ANN')"));
        exec(QStringLiteral("INSERT INTO SALESMAN (SALESMAN_CODE, SALESMAN_NAME) VALUES ('S2', 'BOB')"));
        // The keys returned here are what the sales below refer to, so the products have to be
        // added before the list is built.
        paper = addProduct(QStringLiteral("PAP01"), QStringLiteral("Copier paper A4"), 10, 3);
        folder = addProduct(QStringLiteral("FOL01"), QStringLiteral("Ring folder"), 10, 2);
        pen = addProduct(QStringLiteral("PEN01"), QStringLiteral("Ball pen blue"), 11, 0.5);
        // Price and cost are given for each sale rather than taken from the product, which is how
        // the same folder sells at 4 in January and at 1.5, below its cost of 2, in February.
        struct S {
            int month, day;
            const char *customer, *salesman;
            int prod;
            double qty, price, cost;
        };
        // Ten sales over three months, one of them below cost.
        const QList<S> sales = {
            {1, 5, "1201A001", "S1", paper, 10, 5, 3},   {1, 12, "1201B001", "S2", pen, 100, 1, 0.5},
            {1, 20, "1201C001", "S1", folder, 20, 4, 2}, {2, 3, "1201A001", "S1", paper, 30, 5, 3},
            {2, 9, "1201D001", "S2", folder, 5, 1.5, 2}, {2, 17, "1201B001", "S2", paper, 8, 5, 3},
            {2, 25, "1201C001", "S1", pen, 40, 1, 0.5},  {3, 2, "1201A001", "S2", folder, 12, 4, 2},
            {3, 10, "1201D001", "S1", paper, 15, 5, 3},  {3, 18, "1201B001", "S1", pen, 60, 1, 0.5}};
        // The running number becomes both the key and the invoice number, so it has to be
        // different for each sale.
        int no = 1;
        for (const S &s : sales)
            sale(no++, QDate(2026, s.month, s.day), s.customer, s.salesman, s.prod, s.qty, s.price, s.cost);
    }
    // Writes one invoice as a header and a single line straight into the tables. The header amount
    // is quantity times price, 10 x 5 = 50 for the first sale, so header and line agree.
    void sale(int no, const QDate &date, const char *customer, const char *salesman, int prod, double qty,
              double price, double cost) {
        exec(QStringLiteral(
                 "INSERT INTO I_INVMAS (INVKEY, FIN_YR_CODE, INVNO, TRAN_CODE, INVDATE, AC_CODE, "
                 "SALESMAN_CODE, "
                 "AMOUNT, CONV_RATE, CURRENCY_CODE, TRAN_STATUS) VALUES (:K, 1, :K, 1, :D, :A, :S, :AMT, 1, "
                 "'AED', 'A')"),
             {{QStringLiteral("K"), no},
              {QStringLiteral("D"), QDateTime(date, QTime(0, 0))},
              {QStringLiteral("A"), QLatin1String(customer)},
              {QStringLiteral("S"), QLatin1String(salesman)},
              {QStringLiteral("AMT"), qty * price}});
        // The line is selected from the product row, which supplies its description. A product key
        // that does not exist would select nothing and leave the header without a line, with no
        // SQL error.
        exec(
            QStringLiteral(
                "INSERT INTO I_INVDET (INVKEY, SLKEY, PRODKEY, PRODDESC, LOCKEY, UNITKEY, QUANTITY, PRICE, "
                "COST, "
                "AC_CODE, CAC_CODE, GAC_CODE) SELECT :K, 1, PRODKEY, PRODDESC, 1, 1, :Q, :P, :C, '41010001', "
                "'51010001', '12040001' FROM I_PRODUCT WHERE PRODKEY = :PR"),
            {{QStringLiteral("K"), no},
             {QStringLiteral("Q"), qty},
             {QStringLiteral("P"), price},
             {QStringLiteral("C"), cost},
             {QStringLiteral("PR"), prod}});
    }
    // Sum of the view's amounts of the first quarter.
    double viewAmount() {
        // Bounded only from above: the fixture's sales start in January 2026, so the sum covers
        // the same ten sales as the forms' range of 1 January to 31 March.
        return scalar(QStringLiteral(
                          "SELECT SUM(AMOUNT) FROM VI_I_PROFITSTATEMENT WHERE INVDATE < '2026-04-01'"))
            .toDouble();
    }
    // The under-cost sales of the first quarter, printed and read back.
    QString underCostSales() {
        TI_UnderCostRptDlgForm form;
        form.show();
        form.cxDtfrom->setDate(QDate(2026, 1, 1));
        form.cxDtTo->setDate(QDate(2026, 3, 31));
        // The device is chosen before Execute is clicked, so that the run writes the PDF whose
        // name is worked out next.
        form.UnderCostSalesReport.deviceType = ReportDevice::Pdf;
        const QString path =
            ReportOutputFileName(QStringLiteral("Under Cost Product Sales"), ReportDevice::Pdf);
        // A PDF left by an earlier run would otherwise be read back as the result if this run
        // wrote none.
        QFile::remove(path);
        // The file is read as soon as click() returns, so the report has to be finished within the
        // click.
        form.cxbtnExecute->click();
        return IvPdfText(path);
    }
    int paper = 0, folder = 0, pen = 0;
};

TEST_F(AnalysisScreensTest, ProfitReportPrintsEveryGroupingWithItsTotals) {
    TI_ProfitReportForm form;
    form.show();
    form.cxdeFromDate->setDate(QDate(2026, 1, 1));
    form.cxdeToDate->setDate(QDate(2026, 3, 31));
    // Sales 650.5, cost 363: profit 287.5.
    form.cxpgRpts->setCurrentWidget(form.tsCustomer);
    // The level choice belongs to the summary; once the other report type is picked below, the box
    // is expected to be hidden.
    ASSERT_TRUE(form.cxRgLevelBox->isVisibleTo(&form));
    form.cxRgLevel->button(0)->click();
    QString text =
        IvPrintToPdf(form, *form.reports["rptCustSum2"], QStringLiteral("PROFIT STATEMENT - CUSTOMER WISE"));
    EXPECT_TRUE(text.contains(QStringLiteral("PROFIT STATEMENT - CUSTOMER WISE"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Acme Trading")));
    // 650.5 - 363, printed with three decimals.
    EXPECT_TRUE(text.contains(QStringLiteral("287.500"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("44.20")));  // 287.5 x 100 / 650.5
    EXPECT_TRUE(text.contains(QStringLiteral("01/01/2026 to 31/03/2026")));
    form.cxrgRtype->button(1)->click();
    EXPECT_FALSE(form.cxRgLevelBox->isVisibleTo(&form));
    text = IvPrintToPdf(form, *form.reports["rptCustDetail"],
                        QStringLiteral("PROFIT STATEMENT - CUSTOMER WISE"));
    EXPECT_TRUE(text.contains(QStringLiteral("Ring folder")));
    // Five folders at 1.5 against a cost of 2: 5 x (1.5 - 2) = -2.5.
    EXPECT_TRUE(text.contains(QStringLiteral("-2.500")))
        << text.toStdString();  // the folders sold below cost
    // On this page the date range is hidden and the "all" box disabled, unlike the customer page
    // tested above.
    form.cxpgRpts->setCurrentWidget(form.tsNo);
    EXPECT_FALSE(form.cxCbAll->isEnabled());
    EXPECT_FALSE(form.cxGBDate->isVisibleTo(&form));
}

// The February folders at 1.5 against 2 are the one line below cost. Paper sells at 5 against 3
// throughout, so its code must be absent.
TEST_F(AnalysisScreensTest, UnderCostReportListsTheLineSoldBelowCost) {
    const QString text = underCostSales();
    EXPECT_TRUE(text.contains(QStringLiteral("FOL01"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("PAP01")));
    EXPECT_TRUE(text.contains(QStringLiteral("From 01/01/2026 To 31/03/2026")));
}

// A user whose group does not hold the "Show Cost" right gets the sales without their cost, profit or
// percentage: in the profit statement, the under-cost sales and the pivots and their charts.
TEST_F(AnalysisScreensTest, AUserWithoutTheShowCostRightSeesTheSalesAlone) {
    // Withdrawn before the first form is built, so each form below is both constructed and run
    // without the right.
    setShowCost(false);
    {
        TI_ProfitReportForm form;
        form.show();
        form.cxdeFromDate->setDate(QDate(2026, 1, 1));
        form.cxdeToDate->setDate(QDate(2026, 3, 31));
        form.cxpgRpts->setCurrentWidget(form.tsCustomer);
        form.cxRgLevel->button(0)->click();
        const QString text = IvPrintToPdf(form, *form.reports["rptCustSum2"],
                                          QStringLiteral("PROFIT STATEMENT - CUSTOMER WISE"));
        for (const char *shown : {"Acme Trading", "Sales Price", "650.500"})
            EXPECT_TRUE(text.contains(QLatin1String(shown))) << shown << "\n" << text.toStdString();
        // The captions are checked as well as the figures: 363 is the total cost, 287.5 the profit
        // and 44.20 its percentage of sales.
        for (const char *hidden : {"Cost Price", "Profit", "363.000", "287.500", "44.20"})
            EXPECT_FALSE(text.contains(QLatin1String(hidden))) << hidden << "\n" << text.toStdString();
    }
    {
        const QString text = underCostSales();
        EXPECT_TRUE(text.contains(QStringLiteral("FOL01"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Cost Price"))) << text.toStdString();
        // This is a substring match, so 12.000 would fail it too. The listed line has quantity 5,
        // price 1.5 and amount 7.5, none of which contains it.
        EXPECT_FALSE(text.contains(QStringLiteral("2.000"))) << text.toStdString();  // the folder's cost
    }
    for (TIvAnalysis kind : {TIvAnalysis::DeptProductSales, TIvAnalysis::Purchase}) {
        SCOPED_TRACE(int(kind));
        TI_AnalysisPivotForm form(IvPivotScreen(kind));
        form.show();
        form.cxFromDate->setDate(QDate(2026, 1, 1));
        form.cxToDate->setDate(QDate(2026, 3, 31));
        form.cxBtnExecute->click();
        // The cost fields must be missing from the grid altogether, not just hidden, hence the
        // null lookups.
        for (const char *field : {"COST", "PROFIT", "profitperc", "LPKGCOST"})
            EXPECT_EQ(form.Grid1->field(QLatin1String(field)), nullptr) << field;
        EXPECT_EQ(form.cxDBCostingPivot, nullptr);
        // Charts carry their own series, so a grid without cost fields does not prove that they
        // leave cost out.
        for (const DataChart *chart : form.charts)
            for (const ChartSeries &s : chart->series())
                EXPECT_TRUE(s.fieldName != QLatin1String("COST") && s.fieldName != QLatin1String("PROFIT"))
                    << s.fieldName.toStdString();
        // The fixture writes sales and no purchases, so the amount is compared for the sales pivot
        // alone.
        if (kind == TIvAnalysis::DeptProductSales) {
            EXPECT_NEAR(form.Grid1->cellValue({}, {}, QStringLiteral("AMOUNT")).toDouble(), viewAmount(),
                        1e-6);
        }
        form.close();
    }
}

TEST_F(AnalysisScreensTest, PivotGrandTotalsEqualTheSalesAndTheChartDrillsDown) {
    const double total = viewAmount();
    for (TIvAnalysis kind :
         {TIvAnalysis::CustomerSales, TIvAnalysis::DeptProductSales, TIvAnalysis::SalesData}) {
        SCOPED_TRACE(int(kind));
        TI_AnalysisPivotForm form(IvPivotScreen(kind));
        form.resize(1200, 800);
        form.show();
        form.cxFromDate->setDate(QDate(2026, 1, 1));
        form.cxToDate->setDate(QDate(2026, 3, 31));
        form.cxBtnExecute->click();
        // Empty row and column paths address the grand total cell.
        EXPECT_NEAR(form.Grid1->cellValue({}, {}, QStringLiteral("AMOUNT")).toDouble(), total, 1e-6);
        if (kind == TIvAnalysis::DeptProductSales) {
            // "%": (amount - cost) / amount of the cell.
            EXPECT_NEAR(form.Grid1->cellValue({}, {}, QStringLiteral("profitperc")).toDouble(),
                        287.5 * 100 / 650.5, 1e-6);
            // Stops the test before first() and charts[2] could reach past the end of the list.
            ASSERT_GE(form.charts.size(), 7);
            DataChart *graphical = form.charts.first();
            double chartTotal = 0;
            // Adding up the first series over the points must give the grand total again: 455 for
            // S1 and 195.5 for S2 make 650.5.
            for (const ChartPoint &p : graphical->points()) chartTotal += p.values.front();
            EXPECT_NEAR(chartTotal, total, 1e-6);
            ASSERT_EQ(graphical->points().size(), 2u);  // two salesmen; the department group is hidden
            graphical->drillDown(0);
            // Comparing the path with a list of its own first entry checks that it is exactly one
            // step deep, whatever the label is.
            EXPECT_EQ(graphical->drillPath(), QStringList{graphical->drillPath().first()});
            EXPECT_FALSE(graphical->points().empty());
            graphical->drillUp();
            EXPECT_EQ(graphical->level(), 0);
            // The screenshot of the pivot with its chart: the customer-wise chart page.
            form.cxPgMain->setCurrentWidget(form.charts[2]);
            // Gives the newly selected page time to be laid out and painted before it is grabbed.
            settle(200);
            form.grab().save(screenshotFolder() + QStringLiteral("/sales-analysis-chart.png"));
            form.cxPgMain->setCurrentIndex(0);
            form.cxBtnExpand->click();
            EXPECT_EQ(form.cxBtnExpand->text(), QStringLiteral("Collapse"));
            settle(100);
            form.grab().save(screenshotFolder() + QStringLiteral("/sales-analysis-pivot.png"));
            // Despite the variable's name the export goes to a .txt file, which lets the content
            // be read back as plain text.
            const QString xlsx = QDir(UserDocumentsFolder).filePath(QStringLiteral("pivot.txt"));
            form.ExportPivotGrid(xlsx);
            QFile f(xlsx);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("Acme Trading")));
        }
        if (kind == TIvAnalysis::SalesData) {
            // The chart of the pivot's cells and the rows behind a cell.
            EXPECT_FALSE(form.chartLevel->points().empty());
            const PivotMatrix m = form.Grid1->matrix();
            // The last row and last column meet in the grand total, so the rows behind that cell
            // are the ten sales of the fixture.
            form.PivotDblClick(m.rowCount() - 1, m.columnCount() - 1);
            EXPECT_EQ(form.drillRows.RecordCount(), 10);
            EXPECT_EQ(form.cxGrid->currentWidget(), static_cast<QWidget *>(form.drillGrid));
        }
        form.close();
    }
}

TEST_F(AnalysisScreensTest, DashboardFillsChartByChartAndBecomesTheStartScreen) {
    TI_DashboardForm form;
    form.resize(1200, 800);
    // The range is set before the form is shown, because the staged load is already running once
    // show() returns.
    form.FromDateEdit->setDate(QDate(2026, 1, 1));
    form.ToDateEdit->setDate(QDate(2026, 3, 31));
    form.show();
    EXPECT_TRUE(form.Timer1.isActive());
    // One chart per tick.
    settle(150);
    EXPECT_FALSE(form.chartTopCustomers->points().empty());
    QElapsedTimer t;
    // The five-second limit keeps a timer that never stops from hanging the run; the check after
    // the loop then reports it.
    t.start();
    while (form.Timer1.isActive() && t.elapsed() < 5000) settle(20);
    EXPECT_FALSE(form.Timer1.isActive());
    ASSERT_EQ(form.chartSalesTrend->points().size(), 3u);  // January to March
    EXPECT_EQ(form.chartSalesTrend->points().front().label, QStringLiteral("Jan 26"));
    const auto &top = form.chartTopCustomers->points();
    ASSERT_FALSE(top.empty());
    // Customers must come in falling order, with ties allowed. By sales amount that is Acme 248,
    // Blue Harbour 200, Cedar 120 and Delta 82.5.
    for (size_t i = 1; i < top.size(); ++i) EXPECT_GE(top[i - 1].values[0], top[i].values[0]);
    EXPECT_EQ(form.chartTopSalesman->points().size(), 2u);
    settle(200);
    form.grab().save(screenshotFolder() + QStringLiteral("/dashboard.png"));

    // The first click stores this form's name under the current company's code, and the second
    // click takes it away again.
    form.cbSetStartup->click();
    QString value;
    ReadLocalSubkeySetting(QStringLiteral("StartupForm"), CurrentCompCode, QString(), value);
    EXPECT_EQ(value, QStringLiteral("I_DashboardForm"));
    form.cbSetStartup->click();
    // The variable still holds the name from the first read, so the read has to overwrite it with
    // the empty default for the next check to pass.
    ReadLocalSubkeySetting(QStringLiteral("StartupForm"), CurrentCompCode, QString(), value);
    EXPECT_TRUE(value.isEmpty());
}
