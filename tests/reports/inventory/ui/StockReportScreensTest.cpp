// The stock report screens as a user runs them: criteria set, Print pressed, the PDF read back.

#include "IvReportUiFixture.h"

#include "reports/inventory/ui/I_StockAnalysisReports.h"
#include "reports/inventory/ui/I_StockIssueReports.h"
#include "reports/inventory/ui/I_StockListReports.h"
#include "shell/ScreenRegistry.h"

#include "platform/ui/DataControls.h"
#include "platform/ui/FocusChain.h"
#include "tests/support/KeyEntry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// The text with runs of blanks made one, so that columns read as words.
QString squeezed(const QString &text) {
    // The argument is copied because replace works in place. Only blanks and tabs are merged and
    // line breaks stay, so a ".*" in the patterns below cannot run from one printed line into the
    // next.
    return QString(text).replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
}
}  // namespace

// Each test starts from the same small stock, seeded straight into the tables: two products in one
// category, held in two locations. The expected figures all follow from these ledger rows, so
// changing a quantity, date or cost here changes the numbers in nearly every test below. Tests
// that need more products or documents add them on top.
class StockReportScreensTest : public IvReportUiTest {
protected:
    void SetUp() override {
        IvReportUiTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so without this test the
        // inserts below would still run on a database that was not made ready.
        if (HasFatalFailure())
            return;
        addCategory(10, QStringLiteral("Tools"), 1);
        exec(QStringLiteral("INSERT INTO I_MANUF (MANUFKEY, MANUFCODE, MANUFDESC) VALUES (1, 'AC', 'Acme')"));
        exec(QStringLiteral(
            "INSERT INTO I_LOCATION (LOCKEY, LOCCODE, LOCDESC, ISACTIVE) VALUES (2, '02', 'Yard', 1)"));
        hammer = addProduct(QStringLiteral("HAM01"), QStringLiteral("Claw hammer"), 10, 5);
        saw = addProduct(QStringLiteral("SAW01"), QStringLiteral("Hand saw"), 10, 2.5);
        // Only the hammer gets a maker and an OPDATE. The new arrivals case relies on that date
        // lying in February, and the forecast by manufacturer relies on the saw having no maker.
        exec(QStringLiteral("UPDATE I_PRODUCT SET MANUFKEY = 1, OPDATE = '2026-02-03' WHERE PRODKEY = :P"),
             {{QStringLiteral("P"), hammer}});
        // The quantity is positive in every row and the transaction code says which way it moves:
        // 10 to start, less 4 under code 1, plus 3 under code 11, leaves 9 hammers. By location
        // that is 10 - 4 = 6 in the store and 3 in the yard.
        ledgerRow(hammer, 1, QDateTime(QDate(2026, 1, 1), QTime(0, 0)), 10, 5);
        ledgerRow(hammer, 1, QDateTime(QDate(2026, 2, 10), QTime(10, 0)), 4, 9, 1, 7);  // a sale (issued)
        ledgerRow(hammer, 2, QDateTime(QDate(2026, 2, 12), QTime(10, 0)), 3, 5, 11,
                  8);  // a return in the yard
        // The saw's 4 at 2.5 lie in the yard only, worth 10, and never move, so a report that
        // shows any other figure for it has mixed up products or locations.
        ledgerRow(saw, 2, QDateTime(QDate(2026, 1, 1), QTime(0, 0)), 4, 2.5);
    }
    int hammer = 0, saw = 0;
};

TEST_F(StockReportScreensTest, StockListAndStockByLocationPrintTheLedgerStock) {
    TI_StkListPrnDlgForm list;
    list.show();
    // The date lies after the last ledger row, so the whole ledger counts.
    list.cxdeAsOn->setDate(QDate(2026, 3, 31));
    QString text = squeezed(IvPrintToPdf(list, list.StockListReport, list.ReportTitle()));
    EXPECT_TRUE(text.contains(QStringLiteral("STOCK LIST"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("As on : 31/03/2026")));
    EXPECT_TRUE(text.contains(QStringLiteral("HAM01 Claw hammer"))) << text.toStdString();
    // The stock of 9 is 10 - 4 + 3 over both locations. The word boundary keeps a figure such as
    // 90 from passing.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Claw hammer.* 9\\b")).match(text).hasMatch())
        << text.toStdString();

    // A level filter says so beside the date; a product without a minimum level is not below it.
    exec(QStringLiteral("UPDATE I_PRODUCT SET MINLEVEL = 12 WHERE PRODKEY = :P"),
         {{QStringLiteral("P"), hammer}});
    // The filter's button ids are the enum's values, hence the cast. The hammer's 9 lie below the
    // 12 just set, while the saw has no minimum and must drop out.
    list.cxrgFilter->button(static_cast<int>(TIvStockShow::BelowMinimum))->click();
    text = squeezed(IvPrintToPdf(list, list.StockListReport, list.ReportTitle()));
    EXPECT_TRUE(text.contains(QStringLiteral("As on : 31/03/2026 Stock Below Minimum Level")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Claw hammer")));
    EXPECT_FALSE(text.contains(QStringLiteral("Hand saw")));
    // The same form prints again below, so the filter is put back first; left on, it would keep
    // the saw and its line out of the location list too.
    list.cxrgFilter->button(static_cast<int>(TIvStockShow::SkipZero))->click();

    // Every location: the hammer twice, 6 in the store and 3 in the yard.
    list.pages->cxRgSelection->button(4)->click();
    // This box stands for all locations. With location selection on and neither the box nor a
    // location chosen, Print stops with a message, as the next test shows.
    list.pages->cxcbLoc->click();
    // Selecting by location prints through a different report object than the plain list, so this
    // one has to be handed to the helper.
    text = squeezed(IvPrintToPdf(list, list.StockListReportGr, list.ReportTitle()));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Claw hammer.*Yard.* 3\\b")).match(text).hasMatch())
        << text.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Claw hammer.* 6\\b")).match(text).hasMatch())
        << text.toStdString();

    TI_StkValLocPrnDlgForm byLoc;
    byLoc.show();
    // The location is found by its name, so the test does not depend on the order in which the
    // lookup lists its rows.
    byLoc.cxlkpCBLocation->setCurrentIndex(byLoc.cxlkpCBLocation->findText(QStringLiteral("Yard")));
    byLoc.cxcbCateg->click();
    byLoc.cxdeAsOn->setDate(QDate(2026, 3, 31));
    text = squeezed(IvPrintToPdf(byLoc, byLoc.StkValLocReport, byLoc.ReportTitle()));
    EXPECT_TRUE(text.contains(QStringLiteral("Yard"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("3.000"))) << text.toStdString();   // the hammer's 3
    EXPECT_TRUE(text.contains(QStringLiteral("10.000"))) << text.toStdString();  // the saw: 4 x 2.5
    EXPECT_TRUE(text.contains(QStringLiteral("TOTAL")));
}

// Each case leaves out one criterion and presses Print, and the message must be the only one
// shown. The forms are made once and shared by the cases, so the cases run in order on whatever
// selection the one before left behind.
TEST_F(StockReportScreensTest, CriteriaLeftOutStopThePrintWithTheirMessage) {
    struct Case {
        std::function<void()> run;
        QString message;
    };
    TI_StkListPrnDlgForm list;
    list.show();
    TI_StkValLocPrnDlgForm byLoc;
    byLoc.show();
    TI_ProductTransactionForm trans;
    trans.show();
    TI_ProdListPrnDlgForm products;
    products.show();
    const Case cases[] = {
        {[&] {
             // Location selection is switched on with no location picked. The next case moves the
             // same form on to category selection, which replaces this one.
             list.pages->cxRgSelection->button(4)->click();
             list.cxbtnExecute->click();
         },
         QStringLiteral("Select any Location to continue")},
        {[&] {
             list.pages->cxRgSelection->button(1)->click();
             list.cxbtnExecute->click();
         },
         QStringLiteral("Select any Category to continue")},
        {[&] { byLoc.cxbtnExecute->click(); }, QStringLiteral("Select any Location to continue")},
        {[&] { trans.cxbtnExecute->click(); }, QStringLiteral("Please enter a product code!")},
        {[&] {
             products.pages->cxrgProduct->button(1)->click();
             products.cxbtnExecute->click();
         },
         QStringLiteral("Select Both Products to continue")},
    };
    for (const Case &k : cases) {
        // A new answerer for each case starts with no texts, so comparing with a list of one
        // proves that exactly one message came up and that it belongs to this case.
        ScopedMessageAnswerer answers;
        k.run();
        EXPECT_EQ(answers.texts(), QStringList{k.message});
    }
    // The messages alone would not show that printing stopped. A report pointer that is still null
    // after both list cases does.
    EXPECT_EQ(list.lastReport, nullptr);
}

TEST_F(StockReportScreensTest, AgeingTransactionsAndForecastReadBack) {
    TI_ProductAgeingForm ageing;
    ageing.show();
    ageing.cxdeAsOn->setDate(QDate(2026, 3, 31));
    // Filling in the first limit works out the others in steps of 15: the fourth bracket starts at
    // 3 x 15 + 1 = 46, and the last box repeats 60 as the limit for "Above 60".
    ageing.edtAg[0]->setText(QStringLiteral("15"));
    EXPECT_EQ(ageing.edtAg[4]->text(), QStringLiteral("60"));
    EXPECT_EQ(ageing.lblAg[3]->text(), QStringLiteral("46 -"));
    QString text = squeezed(IvPrintToPdf(ageing, ageing.rptProductAgeing, QStringLiteral("PRODUCT AGEING")));
    EXPECT_TRUE(text.contains(QStringLiteral("Above 60"))) << text.toStdString();
    // The six figures are five age brackets and the total. The 3 returned on 12 February are 47
    // days old on 31 March and fall in 46 to 60; the 6 left from 1 January are 89 days old and
    // fall above 60.
    EXPECT_TRUE(text.contains(QStringLiteral("as on 31/03/2026")));
    // The hammer: 10 at the year's start less the 4 sold (oldest first), 3 returned 47 days before.
    EXPECT_TRUE(text.contains(QStringLiteral("HAM01 Claw hammer PCS 0 0 0 3 6 9"))) << text.toStdString();

    TI_ProductTransactionForm trans;
    trans.show();
    // Starting on 1 February turns the January quantity of 10 into the opening stock instead of a
    // movement line.
    trans.cxFromDate->setDate(QDate(2026, 2, 1));
    trans.cxToDate->setDate(QDate(2026, 3, 31));
    // Only the From code is filled in, and the report must still come out for this one product.
    trans.cxFromCode->setText(QStringLiteral("HAM01"));
    text = squeezed(IvPrintToPdf(trans, trans.rptProdTrans, QStringLiteral("PRODUCT TRANSACTION REPORT")));
    EXPECT_TRUE(text.contains(QStringLiteral("Opening Stock"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("01/02/2026 - 31/03/2026")));
    // The last three figures are in, out and running balance: 10 - 4 = 6 after the sale, then 6 +
    // 3 = 9 after the return on the next line.
    EXPECT_TRUE(text.contains(QStringLiteral("10/02/2026 INV 7 Store PCS 0.000 4.000 6.000")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("12/02/2026 CN 8 Yard PCS 3.000 0.000 9.000")));
    // The opening 10 counts as received here: 10 + 3 = 13 in, 4 out, 9 left.
    EXPECT_TRUE(text.contains(QStringLiteral("13.000 4.000 9.000")));  // the product's totals and its balance
    EXPECT_FALSE(text.contains(QStringLiteral("Avg. Cost")));          // cost and price only when asked

    // Both sides of the reorder sum are set: reserved and minimum are what is wanted, stock and on
    // order are what covers it.
    exec(QStringLiteral(
             "UPDATE I_PRODUCT SET ONORDER_QTY = 5, RESERVED_QTY = 8, MINLEVEL = 12 WHERE PRODKEY = :P"),
         {{QStringLiteral("P"), hammer}});
    TI_StockForcastReportForm forecast;
    forecast.show();
    forecast.cxdeAsOn->setDate(QDate(2026, 3, 31));
    forecast.rgReorderQtyType->button(2)->click();  // Positive Reorder
    text =
        squeezed(IvPrintToPdf(forecast, forecast.rptStockForcast, QStringLiteral("STOCK FORECAST REPORT")));
    // (8 + 12) - (9 + 5) = 6 to order; the saw, wanted by nobody, has nothing to order.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Claw hammer .* 9 5 8 12 0 6\\b")).match(text).hasMatch())
        << text.toStdString();
    // For the saw the sum is 0 - 4 = -4, so the filter for positive reorder quantities has to
    // leave it out.
    EXPECT_FALSE(text.contains(QStringLiteral("Hand saw")));
}

// One loop prints every screen in the table, made by class name through the screen registry as the
// shell would name it. A case supplies what differs: the criteria to set, the report to watch, the
// title it prints under and the words that must appear. To cover another screen, add a case.
TEST_F(StockReportScreensTest, EveryOtherStockReportPrintsItsRows) {
    struct Case {
        QString className;
        // The returned pointer refers to a report inside the widget, so it is good only as long as
        // that widget lives. The casts in the table are unchecked: the class name and the type
        // cast to must agree.
        std::function<std::pair<Report *, QString>(QWidget &)> prepare;
        QStringList expected;
    };
    const Case cases[] = {
        {QStringLiteral("TI_ProdListPrnDlgForm"),
         [](QWidget &w) {
             return std::pair<Report *, QString>{&static_cast<TI_ProdListPrnDlgForm &>(w).ProductListReport,
                                                 w.windowTitle()};
         },
         {QStringLiteral("PRODUCT LIST"), QStringLiteral("Claw hammer"), QStringLiteral("Hand saw")}},
        {QStringLiteral("TI_ReOrderPrnDlgForm"),
         [](QWidget &w) {
             return std::pair<Report *, QString>{&static_cast<TI_ReOrderPrnDlgForm &>(w).ReOrdListReport,
                                                 w.windowTitle()};
         },
         {QStringLiteral("Reorder"), QStringLiteral("Claw hammer")}},
        {QStringLiteral("TI_NewArrivalRptDlgForm"),
         [](QWidget &w) {
             auto &f = static_cast<TI_NewArrivalRptDlgForm &>(w);
             // The hammer's OPDATE of 3 February falls in this range.
             f.cxDtfrom->setDate(QDate(2026, 2, 1));
             f.cxDtTo->setDate(QDate(2026, 2, 28));
             return std::pair<Report *, QString>{&f.NewArrivalReport, w.windowTitle()};
         },
         {QStringLiteral("From 01/02/2026 To 28/02/2026"), QStringLiteral("Claw hammer")}},
        {QStringLiteral("TI_PhysicalStkRptDlgForm"),
         [](QWidget &w) {
             w.setWindowTitle(QStringLiteral("Physical Stock Taking Sheet"));  // the menu text the tab gives
             return std::pair<Report *, QString>{
                 &static_cast<TI_PhysicalStkRptDlgForm &>(w).PhysicalStkReport, w.windowTitle()};
         },
         {QStringLiteral("Phy-Qty"), QStringLiteral("Location : 02"), QStringLiteral("Hand saw")}},
        {QStringLiteral("TI_ProdMovmentRptDlgForm"),
         [](QWidget &w) {
             auto &f = static_cast<TI_ProdMovmentRptDlgForm &>(w);
             // The range starts after the January row, so its 10 print as the opening figure while
             // the sale and the return print as movements.
             f.cxDtFrom->setDate(QDate(2026, 2, 1));
             f.cxDtTo->setDate(QDate(2026, 2, 28));
             return std::pair<Report *, QString>{&f.rptProdMovement,
                                                 QStringLiteral("PRODUCT MOVEMENT REPORT")};
         },
         // in positive, out negative: 10 at the start, 4 sold, 3 returned, 9 left
         {QStringLiteral("PRODUCT MOVEMENT REPORT"), QStringLiteral("Claw hammer 10 -4 3 ")}},
        {QStringLiteral("TI_ExceptionReportsForm"),
         [](QWidget &w) {
             // The title is passed in mixed case while the sheet prints it in capitals. Only the
             // heading is expected, since no seeded sale takes more than was in stock.
             return std::pair<Report *, QString>{
                 &static_cast<TI_ExceptionReportsForm &>(w).rptExceptionReport,
                 QStringLiteral("Sales done with Negative Stock")};
         },
         {QStringLiteral("SALES DONE WITH NEGATIVE STOCK")}},
        {QStringLiteral("TI_StockIssuesRptForm"),
         [](QWidget &w) {
             auto &f = static_cast<TI_StockIssuesRptForm &>(w);
             f.cxRgRptType->button(1)->click();
             // The title carries the dates exactly as the fields show them. Building it from their
             // text keeps it equal to the screen's own, whatever dates the form opens with.
             return std::pair<Report *, QString>{&f.rptComparison,
                                                 QStringLiteral("SALES VS ISSUES - ") + f.cxFromDate->text() +
                                                     QStringLiteral(" TO ") + f.cxToDate->text()};
         },
         {QStringLiteral("SALES VS ISSUES")}},
    };
    for (const Case &k : cases) {
        // The screen is made without a parent, so the pointer owns it and frees it at the end of
        // each round, even when an ASSERT leaves the test early.
        std::unique_ptr<QWidget> w(CreateScreen(k.className, nullptr));
        ASSERT_TRUE(w) << k.className.toStdString();
        w->show();
        const auto [report, title] = k.prepare(*w);
        report->deviceType = ReportDevice::Pdf;
        // The loop knows the screen only as a QWidget, so the Print button is looked up by the
        // object name these screens share.
        auto *print = w->findChild<QPushButton *>(QStringLiteral("cxbtnExecute"));
        ASSERT_TRUE(print);
        // The output file is named after the title, so the title from the case must match the one
        // the screen prints under, or the file is looked for in the wrong place.
        const QString pdf = ReportOutputFileName(title, ReportDevice::Pdf);
        // A file left by an earlier run would satisfy the check below even if this click printed
        // nothing.
        QFile::remove(pdf);
        print->click();
        ASSERT_TRUE(QFileInfo::exists(pdf)) << pdf.toStdString();
        const QString text = squeezed(IvPdfText(pdf));
        for (const QString &e : k.expected)
            EXPECT_TRUE(text.contains(e)) << k.className.toStdString() << ": " << e.toStdString() << "\n"
                                          << text.toStdString();
    }
}

// The stock taking sheet's filters: skipping zero leaves a location short of stock on the sheet (it is
// the one to count); negative only lists it alone. The stock prints in the company's quantity decimals.
TEST_F(StockReportScreensTest, TheStockTakingSheetSkipsOnlyZeroStock) {
    // Two more products give the stock levels the seeded ones lack: one below zero and one at
    // exactly zero.
    const int rope = addProduct(QStringLiteral("ROP01"), QStringLiteral("Rope"), 10, 1);
    const int chisel = addProduct(QStringLiteral("CHI01"), QStringLiteral("Chisel"), 10, 1);
    const QDateTime at(QDate(2026, 2, 5), QTime(10, 0));
    ledgerRow(rope, 2, at, 1.125, 1);
    // In the yard 1.125 - 3 = -1.875. The sale is stamped a minute after the receipt so that the
    // order of the two rows is plain.
    ledgerRow(rope, 2, at.addSecs(60), 3, 1, 1, 9);  // three sold with 1.125 in the yard
    ledgerRow(chisel, 1, at, 2, 1);
    // 2 in and 2 out leave the chisel at zero, although it has ledger rows.
    ledgerRow(chisel, 1, at.addSecs(60), 2, 1, 1, 10);
    TI_PhysicalStkRptDlgForm sheet;
    sheet.setWindowTitle(QStringLiteral("Physical Stock Taking Sheet"));
    sheet.show();
    sheet.PhysicalStkReport.deviceType = ReportDevice::Pdf;
    // Prints the sheet with the boxes as they stand and returns its text. It checks with EXPECT
    // because gtest's ASSERT macros return without a value and cannot be used in a lambda that
    // returns the text.
    const auto printed = [&] {
        const QString pdf = ReportOutputFileName(sheet.windowTitle(), ReportDevice::Pdf);
        QFile::remove(pdf);
        sheet.cxbtnExecute->click();
        EXPECT_TRUE(QFileInfo::exists(pdf)) << pdf.toStdString();
        return squeezed(IvPdfText(pdf));
    };
    // A click is used, as a user would do it, and the state is asserted next: had the box started
    // ticked, the click would have cleared it and the sheet would be testing the opposite.
    sheet.cxchkSZ->click();
    ASSERT_TRUE(sheet.cxchkSZ->isChecked());
    QString text = printed();
    // Three decimals must survive here; rounding to whole pieces would hide the .875.
    EXPECT_TRUE(text.contains(QStringLiteral("ROP01 Rope PCS -1.875"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("HAM01 Claw hammer PCS 6.000"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Chisel"))) << text.toStdString();

    // The second click clears skip zero, so the sheet below is printed with negative only ticked.
    sheet.cxchkSZ->click();
    sheet.cxchkNS->click();
    ASSERT_TRUE(sheet.cxchkNS->isChecked());
    text = printed();
    EXPECT_TRUE(text.contains(QStringLiteral("ROP01 Rope"))) << text.toStdString();
    // The hammer and the saw are above zero wherever they are held and the chisel is at zero, so
    // the rope alone remains.
    for (const char *other : {"Claw hammer", "Hand saw", "Chisel"})
        EXPECT_FALSE(text.contains(QLatin1String(other))) << other << '\n' << text.toStdString();
}

// A component placed past the margin or with no width prints nothing or prints over its neighbour, so every
// carried list layout keeps its components inside the printable width of its page.
TEST(InventoryListLayouts, EveryComponentLiesInsideThePrintableWidth) {
    const QDir dir(QStringLiteral(":/inventory/reports"));
    const QStringList files = dir.entryList({QStringLiteral("*.rtm")});
    // Without this, a build that lacks the layouts in its resources would run the loop zero times
    // and pass.
    ASSERT_FALSE(files.isEmpty());
    for (const QString &file : files) {
        Report report;
        report.load(dir.filePath(file), Report::Check::LayoutOnly);
        // Positions are measured from the left margin, not the edge of the paper, so a component
        // may run from 0 to the page width less both margins. On a page 210 wide with margins of
        // 10 the limit is 190.
        const double printable = report.page.width - report.page.marginLeft - report.page.marginRight;
        for (ReportBand *band : report.bands())
            for (const auto &c : band->components) {
                // Lines are exempt from all three checks, as an upright line can rightly have no
                // width.
                if (c->kind == ComponentKind::Line)
                    continue;
                EXPECT_GT(c->rect.width(), 0) << file.toStdString() << " " << c->name.toStdString();
                EXPECT_GE(c->rect.left(), 0) << file.toStdString() << " " << c->name.toStdString();
                // The small allowance absorbs rounding in the stored positions: with a limit of
                // 190, an edge at 190.005 passes and one at 190.02 does not.
                EXPECT_LE(c->rect.right(), printable + 0.01)
                    << file.toStdString() << " " << c->name.toStdString();
            }
    }
}

// The four stock issue reports of one February: two issues (one of two departments and a job), a cancelled
// one that counts nowhere, and an invoice of three lines whose amount is the day's sales once.
TEST_F(StockReportScreensTest, StockIssueReportsPrintTheIssuesAgainstTheDaysSales) {
    exec(QStringLiteral("INSERT INTO DEPT (DEPTCODE, DEPTNAME) VALUES ('WS', 'Workshop')"));
    exec(QStringLiteral("INSERT INTO DEPT (DEPTCODE, DEPTNAME) VALUES ('ST', 'Stores')"));
    // The account may already be in the database, and a plain INSERT would then fail on its key.
    exec(QStringLiteral(
        "UPDATE OR INSERT INTO ACMASTER (AC_CODE, AC_NAME, PARENT_CODE) VALUES ('1201A001', 'Acme Trading', "
        "'1201') MATCHING (AC_CODE)"));
    // One document line. The cost is per unit, so a line is worth quantity times cost; the
    // invoice's lines leave department and job empty.
    struct Line {
        int prod;
        double qty, cost;
        const char *dept, *job;
    };
    // Raised before each document, so the four get 101 to 104, used both as key and as number.
    int key = 100;
    // Writes one header with its lines. Code 20 is used for the issues and 1 for the invoice, and
    // status "C" marks the cancelled one. Line prices are all 0, so the sales figure can come only
    // from the header's amount.
    auto document = [&](int code, const QDateTime &at, double amount, const char *status,
                        const QList<Line> &lines) {
        ++key;
        exec(QStringLiteral(
                 "INSERT INTO I_INVMAS (INVKEY, FIN_YR_CODE, INVNO, TRAN_CODE, INVDATE, AC_CODE, AMOUNT, "
                 "DISC_AMOUNT, CONV_RATE, CURRENCY_CODE, TRAN_STATUS) VALUES (:K, 1, :K, :C, :D, '1201A001', "
                 ":A, 0, 1, 'AED', :S)"),
             {{QStringLiteral("K"), key},
              {QStringLiteral("C"), code},
              {QStringLiteral("D"), at},
              {QStringLiteral("A"), amount},
              {QStringLiteral("S"), QLatin1String(status)}});
        // Line numbers start again at 1 in each document.
        int serial = 0;
        for (const Line &l : lines)
            exec(QStringLiteral(
                     "INSERT INTO I_INVDET (INVKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, PRICE, COST, "
                     "DEPTCODE, JOB_NO, AC_CODE, CAC_CODE, GAC_CODE) VALUES (:K, :L, :P, 1, 1, :Q, 0, :C, "
                     ":DP, "
                     ":J, '41010001', '51010001', '12040001')"),
                 {{QStringLiteral("K"), key},
                  {QStringLiteral("L"), ++serial},
                  {QStringLiteral("P"), l.prod},
                  {QStringLiteral("Q"), l.qty},
                  {QStringLiteral("C"), l.cost},
                  {QStringLiteral("DP"), QLatin1String(l.dept)},
                  {QStringLiteral("J"), QLatin1String(l.job)}});
    };
    const QDateTime third(QDate(2026, 2, 3), QTime(10, 0)), fourth(QDate(2026, 2, 4), QTime(9, 0));
    // Worth 2 x 5 = 10 for WS and 4 x 2.5 = 10 for ST, 20 in all, both under job J1.
    document(20, third, 0, "A", {{hammer, 2, 5, "WS", "J1"}, {saw, 4, 2.5, "ST", "J1"}});
    document(20, fourth, 0, "A", {{hammer, 1, 5, "WS", "J2"}});
    // At 100 x 5 this would add 500, far more than all the rest, so it cannot slip into a total
    // unseen.
    document(20, third, 0, "C", {{hammer, 100, 5, "WS", "J1"}});
    // Three lines under one amount of 100: a report that added up the amount once per line would
    // show sales of 300.
    document(1, third, 100, "A", {{hammer, 1, 0, "", ""}, {saw, 1, 0, "", ""}, {saw, 1, 0, "", ""}});

    TI_StockIssuesRptForm form;
    form.show();
    form.cxFromDate->setDate(QDate(2026, 2, 1));
    form.cxToDate->setDate(QDate(2026, 2, 28));
    // Taken from the fields so that the titles match the screen's text, and used again for the
    // second form, which is set to the same dates.
    const QString range = form.cxFromDate->text() + QStringLiteral(" TO ") + form.cxToDate->text();
    auto print = [&](int type, Report &report, const QString &title) {
        form.cxRgRptType->button(type)->click();
        return squeezed(IvPrintToPdf(form, report, title));
    };
    // By department and day: 2 x 5 and 4 x 2.5 on the 3rd, 5 on the 4th; the cancelled 500 nowhere.
    QString text = print(0, form.rptDeptIssues, QStringLiteral("DEPARTMENT WISE ISSUES - ") + range);
    for (const char *t : {"WS", "ST", "10.000", "5.000", "25.000"})
        EXPECT_TRUE(text.contains(QLatin1String(t))) << t << "\n" << text.toStdString();
    // None of the rightful figures, 10.000, 5.000 and 25.000, contains these digits, so finding
    // them means the cancelled issue was counted.
    EXPECT_FALSE(text.contains(QStringLiteral("500"))) << text.toStdString();

    // Against the sales: 20 of 100 on the 3rd, 5 without sales on the 4th (0 %), 25 of 100 overall.
    text = print(1, form.rptComparison, QStringLiteral("SALES VS ISSUES - ") + range);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("03/02/2026 20\\.000 100\\.000 20\\.00 %")).match(text).hasMatch())
        << text.toStdString();
    // A day without sales has nothing to divide by and must still print, as 0.00 %.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("04/02/2026 5\\.000 0\\.000 0\\.00 %")).match(text).hasMatch())
        << text.toStdString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("Total 25\\.000 100\\.000 25\\.000 %")).match(text).hasMatch())
        << text.toStdString();

    text = print(2, form.rptJournal, QStringLiteral("STOCK ISSUE JOURNAL - ") + range);
    for (const char *t : {"Workshop", "Stores", "Claw hammer", "Total for", "Issuance 25.000",
                          "Sales 100.000", "Avg. Cost % 25.00 %"})
        EXPECT_TRUE(text.contains(QLatin1String(t))) << t << "\n" << text.toStdString();

    // From job J1 typed alone: To takes it, and J2's issue stays out.
    form.cxRgRptType->button(3)->click();
    // The To field is filled when the user leaves From, so real key strokes are needed, and Tab
    // moves the focus only in an active window.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.cxFromJob->setFocus();
    QTest::keyClicks(form.cxFromJob, QStringLiteral("J1"));
    QTest::keyClick(form.cxFromJob, Qt::Key_Tab);
    EXPECT_EQ(form.cxToJob->text(), QStringLiteral("J1"));
    text = squeezed(IvPrintToPdf(form, form.rptJobWise, QStringLiteral("JOB WISE STOCK ISSUES")));
    EXPECT_TRUE(text.contains(QStringLiteral("Hand saw"))) << text.toStdString();
    // Job J1 holds just the first issue: 2 x 5 + 4 x 2.5 = 20. With J2 included it would be 25.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Total 20\\.00")).match(text).hasMatch())
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("J2"))) << text.toStdString();
    form.close();

    // Without the "Show Cost" right: no report of values alone, the journals with quantities only.
    setShowCost(false);
    // A second form is made once the right is gone, since the first one was opened while costs
    // were allowed.
    TI_StockIssuesRptForm clerk;
    clerk.show();
    clerk.cxFromDate->setDate(QDate(2026, 2, 1));
    clerk.cxToDate->setDate(QDate(2026, 2, 28));
    // isVisibleTo asks whether the button itself was hidden within the form, whatever the state of
    // the window around it.
    EXPECT_FALSE(clerk.cxRgRptType->button(0)->isVisibleTo(&clerk));
    EXPECT_FALSE(clerk.cxRgRptType->button(1)->isVisibleTo(&clerk));
    // With types 0 and 1 gone, the form must start on the first one still offered.
    EXPECT_EQ(clerk.cxRgRptType->checkedId(), 2);
    text = squeezed(IvPrintToPdf(clerk, clerk.rptJournal, QStringLiteral("STOCK ISSUE JOURNAL - ") + range));
    EXPECT_TRUE(text.contains(QStringLiteral("Claw hammer"))) << text.toStdString();
    // Besides the headings, these are the saw's unit cost, the value of a department's issue and
    // the overall total. The quantities 2, 4 and 1 give none of these figures, so a match can only
    // be a cost.
    for (const char *hidden : {"Issuance", "Avg. Cost", "Amount", "2.500", "10.000", "25.000"})
        EXPECT_FALSE(text.contains(QLatin1String(hidden))) << hidden << "\n" << text.toStdString();
    clerk.cxRgRptType->button(3)->click();
    // Set from code, both fields are given outright and nothing depends on leaving From.
    clerk.cxFromJob->setText(QStringLiteral("J1"));
    clerk.cxToJob->setText(QStringLiteral("J1"));
    text = squeezed(IvPrintToPdf(clerk, clerk.rptJobWise, QStringLiteral("JOB WISE STOCK ISSUES")));
    EXPECT_TRUE(text.contains(QStringLiteral("Hand saw"))) << text.toStdString();
    for (const char *hidden : {"Cost", "20.00", "2.500"})
        EXPECT_FALSE(text.contains(QLatin1String(hidden))) << hidden << "\n" << text.toStdString();
}

// By manufacturer a category stands in a group under each maker it has products of: a group of one product
// prints no category total, however many products the category has in all.
TEST_F(StockReportScreensTest, ForecastByManufacturerTotalsOnlyGroupsOfSeveralProducts) {
    exec(QStringLiteral("INSERT INTO I_MANUF (MANUFKEY, MANUFCODE, MANUFDESC) VALUES (2, 'BO', 'Bolt')"));
    addCategory(11, QStringLiteral("Paint"), 1);
    // The new products are spread so that no maker has two in the same category, though Tools and
    // Paint each have several products in all.
    const struct {
        const char *code, *desc;
        int cat, manuf;
    } added[] = {{"CHI01", "Wood chisel", 10, 2}, {"BRU01", "Brush", 11, 1}, {"ROL01", "Roller", 11, 2}};
    // addProduct runs while the parameters are being built, so the product exists and its key is
    // known before the UPDATE is executed.
    for (const auto &a : added)
        exec(QStringLiteral("UPDATE I_PRODUCT SET MANUFKEY = :M WHERE PRODKEY = :P"),
             {{QStringLiteral("M"), a.manuf},
              {QStringLiteral("P"), addProduct(QLatin1String(a.code), QLatin1String(a.desc), a.cat, 1)}});
    TI_StockForcastReportForm forecast;
    forecast.show();
    forecast.cxdeAsOn->setDate(QDate(2026, 3, 31));
    forecast.pages->cxRgSelection->button(2)->click();  // Manufacturer wise, all makers
    // Prints the forecast and picks out the total lines, which hold a single number and nothing
    // else. Product lines carry a code and a name and fail the pattern; a line of blanks and "-7"
    // comes back as "-7". Minus signs and brackets are both accepted for negative figures.
    const auto totals = [&forecast] {
        const QString text =
            IvPrintToPdf(forecast, forecast.rptStockForcast, QStringLiteral("STOCK FORECAST REPORT"));
        QStringList lines;
        for (const QString &line : text.split(QLatin1Char('\n')))
            if (QRegularExpression(QStringLiteral("^\\s*[-(]?\\d[\\d.,]*\\)?\\s*$")).match(line).hasMatch())
                lines << line.trimmed();
        return lines;
    };
    // Tools (saw), Paint, Tools (hammer) of Acme, Paint, Tools of Bolt: five groups of one.
    EXPECT_EQ(totals(), QStringList{});
    // A second product of Acme in Tools: that group totals its two reorder quantities.
    const int mallet = addProduct(QStringLiteral("MAL01"), QStringLiteral("Mallet"), 10, 3);
    // The mallet has no ledger rows, so its reorder quantity is its whole minimum of 2. The
    // hammer, with nothing wanted, stands at 0 - 9 = -9.
    exec(QStringLiteral("UPDATE I_PRODUCT SET MANUFKEY = 1, MINLEVEL = 2 WHERE PRODKEY = :P"),
         {{QStringLiteral("P"), mallet}});
    // The list must hold this one total and no other, as the remaining groups still have a single
    // product each.
    EXPECT_EQ(totals(), QStringList{QStringLiteral("-7")});  // 2 wanted less the hammer's 9
}

// Tab from the first criterion walks the criteria the screen adds before it reaches Print, then Close.
TEST_F(StockReportScreensTest, TabReachesPrintAfterTheCriteria) {
    TI_StkListPrnDlgForm list;
    list.show();
    // The focus can be followed only while the window is active, so the test waits for that before
    // it moves anything.
    QApplication::setActiveWindow(&list);
    list.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    // The search starts from the form itself and so yields its first Tab stop, without the test
    // having to name that control.
    QWidget *first = NextFocusTarget(&list, &list, true, FocusStep::Tab);
    ASSERT_NE(first, nullptr);
    first->setFocus();
    // Collects the names of the controls passed on the way to Print, and leaves the focus on Print
    // for the last Tab below.
    const QStringList stops = keyentry::tabStopsUntil(list.cxbtnExecute);
    EXPECT_TRUE(stops.contains(QStringLiteral("cxdeAsOn"))) << stops.join(QLatin1String(" > ")).toStdString();
    keyentry::press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), list.cxbtnCancel);
}
