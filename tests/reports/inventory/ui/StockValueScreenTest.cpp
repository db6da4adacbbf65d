// The stock value report as a user runs it: the variant chosen, Print pressed, the PDF read back.

#include "IvReportUiFixture.h"

#include "reports/inventory/ui/I_StockValueReport.h"
#include "shell/ReportDelivery.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include "platform/ui/DataControls.h"
#include "shell/core/SessionState.h"

#include <gtest/gtest.h>

class StockValueScreenTest : public IvReportUiTest {
protected:
    void SetUp() override {
        IvReportUiTest::SetUp();
        if (HasFatalFailure())
            return;
        addCategory(10, QStringLiteral("Tools"), 1);
        addCategory(11, QStringLiteral("Hand Tools"), 10);
        exec(QStringLiteral(
            "INSERT INTO I_LOCATION (LOCKEY, LOCCODE, LOCDESC, ISACTIVE) VALUES (2, '02', 'Yard', 1)"));
        hammer = addProduct(QStringLiteral("HAM'01"), QStringLiteral("Claw hammer"), 11, 5);
        saw = addProduct(QStringLiteral("SAW01"), QStringLiteral("Hand saw"), 10, 2.5);
        addProduct(QStringLiteral("NIL01"), QStringLiteral("Never stocked"), 10, 9);
        ledgerRow(hammer, 1, QDateTime(QDate(2026, 1, 1), QTime(0, 0)), 10, 5);
        ledgerRow(saw, 2, QDateTime(QDate(2026, 1, 1), QTime(0, 0)), 4, 2.5);
    }
    int hammer = 0, saw = 0;
};

TEST_F(StockValueScreenTest, CategoryWiseShowsTheIndentedTreeAndTheTotalValue) {
    TI_StockValueReportForm form;
    form.show();
    form.cxdeAsOn->setDate(QDate(2026, 3, 31));
    form.cxRgSelection->button(1)->click();
    EXPECT_EQ(form.cxpgRpts->currentIndex(), 1);
    const QString text =
        IvPrintToPdf(form, form.rptStockValueCategory, QStringLiteral("STOCK VALUE REPORT - CATEGORY WISE"));
    EXPECT_TRUE(text.contains(QStringLiteral("STOCK VALUE REPORT - CATEGORY WISE"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(">>>> >>>> Hand Tools"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Claw hammer")));
    EXPECT_FALSE(text.contains(QStringLiteral("Never stocked")));               // zero stock skipped
    EXPECT_TRUE(text.contains(QStringLiteral("60.00"))) << text.toStdString();  // 10 x 5 + 4 x 2.5
}

TEST_F(StockValueScreenTest, CodeRangeWithAQuoteReportsThatProductAlone) {
    TI_StockValueReportForm form;
    form.show();
    form.cxRgCode->button(1)->click();
    ASSERT_TRUE(form.cxFromCode->isEnabled());
    form.cxFromCode->setText(QStringLiteral("HAM'01"));
    form.cxFromCodePropertiesValidate();
    EXPECT_EQ(form.cxToCode->text(), QStringLiteral("HAM'01"));  // To follows an empty To
    const QString text = IvPrintToPdf(form, form.rptStockValue, QStringLiteral("STOCK VALUE REPORT"));
    EXPECT_TRUE(text.contains(QStringLiteral("Claw hammer")));
    EXPECT_FALSE(text.contains(QStringLiteral("Hand saw")));
    EXPECT_TRUE(text.contains(QStringLiteral("50.00")));
}

TEST_F(StockValueScreenTest, HideCostLeavesTheValuesOutAndLocationWiseCoversOneLocation) {
    TI_StockValueReportForm form;
    form.show();
    ASSERT_TRUE(form.cxCbHideCost->isVisible());  // the administrator may see costs
    form.cxCbHideCost->setChecked(true);
    form.cxRgSelection->button(3)->click();
    form.cxLkpLoc->setCurrentIndex(form.cxLkpLoc->findText(QStringLiteral("Yard")));
    const QString text =
        IvPrintToPdf(form, form.rptStockValueLoc, QStringLiteral("STOCK LIST REPORT - LOCATION WISE"));
    EXPECT_TRUE(text.contains(QStringLiteral("Yard as on"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Hand saw")));
    EXPECT_FALSE(text.contains(QStringLiteral("Claw hammer")));
    EXPECT_FALSE(text.contains(QStringLiteral("Total Stock Value")));
    EXPECT_FALSE(text.contains(QStringLiteral("10.00")));
}

// A past day's location value stays what it was when a later purchase moves the average: the saw's 4 in the
// yard as on 31 March at 2.50, though April's 4 at 4.50 make its cost 3.50.
TEST_F(StockValueScreenTest, LocationWiseValuesAPastDayAtThatDaysCost) {
    ledgerRow(saw, 2, QDateTime(QDate(2026, 4, 1), QTime(10, 0)), 4, 4.5, 2, 9);  // a purchase
    TI_StockValueReportForm form;
    form.show();
    form.cxdeAsOn->setDate(QDate(2026, 3, 31));
    form.cxRgSelection->button(3)->click();
    form.cxLkpLoc->setCurrentIndex(form.cxLkpLoc->findText(QStringLiteral("Yard")));
    const QString text =
        IvPrintToPdf(form, form.rptStockValueLoc, QStringLiteral("STOCK VALUE REPORT - LOCATION WISE"));
    EXPECT_TRUE(
        text.contains(QRegularExpression(QStringLiteral("Hand saw +PCS +2\\.500000 +4\\.000 +10\\.000"))))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("14.000"))) << text.toStdString();
}

// The stock is counted in the product's lower unit, so the unit shown beside it is that one: 81 pieces of
// a product bought by the carton of twelve read "PCS ... 81", in each variant that lists products.
// Costs follow the "Show Cost" right: a storeman whose group does not hold it gets no Hide Cost box and a
// report without costs; once his group holds it (its grant row, which every group now gets) he sees them
// and may hide them.
TEST_F(StockValueScreenTest, CostsAreShownToThoseWhoHoldTheShowCostRight) {
    const struct {
        int canView;
        bool boxShown, valuesShown;
        const char *heading;
    } cases[] = {{0, false, false, "STOCK LIST REPORT"}, {1, true, true, "STOCK VALUE REPORT"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.canView);
        setShowCost(c.canView == 1);
        TI_StockValueReportForm form;
        form.show();
        EXPECT_EQ(form.cxCbHideCost->isVisible(), c.boxShown);
        const QString text = IvPrintToPdf(form, form.rptStockValue, QLatin1String(c.heading));
        EXPECT_TRUE(text.contains(QStringLiteral("Claw hammer"))) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("50.00")), c.valuesShown) << text.toStdString();
    }
    RightsPkgCode.clear();
}

TEST_F(StockValueScreenTest, TheUnitShownIsTheOneTheStockIsCountedIn) {
    exec(
        QStringLiteral("UPDATE I_PRODUCT SET PUNITKEY = (SELECT FIRST 1 UNITKEY FROM I_UNIT WHERE UNITDESC = "
                       "'CTN/12') WHERE PRODKEY = :P"),
        {{QStringLiteral("P"), hammer}});
    ledgerRow(hammer, 1, QDateTime(QDate(2026, 2, 1), QTime(0, 0)), 71, 5, 2, 7);  // a purchase
    TI_StockValueReportForm form;
    form.show();
    form.cxdeAsOn->setDate(QDate(2026, 3, 31));
    const struct {
        int variant;
        Report *report;
        const char *title;
    } cases[] = {{0, &form.rptStockValue, "STOCK VALUE REPORT"},
                 {1, &form.rptStockValueCategory, "STOCK VALUE REPORT - CATEGORY WISE"},
                 {2, &form.rptStockValueManuf, "STOCK VALUE REPORT - MANUFACTURER WISE"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        form.cxRgSelection->button(c.variant)->click();
        const QString text = IvPrintToPdf(form, *c.report, QLatin1String(c.title));
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Claw hammer +PCS +[0-9.]+ +81\\b"))))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("CTN/12"))) << text.toStdString();
    }
}
