// The statement screen and the quick view as a bookkeeper uses them: what each mode offers, the output
// and filter rules, a statement previewed from ticked accounts and the quick view's pages.
#include "tests/reports/finance/FinanceFixture.h"

#include "platform/ui/DataGrid.h"
#include "reports/finance/FinanceRegistration.h"
#include "reports/finance/QuickView.h"
#include "reports/finance/Statement.h"
#include "shell/ScreenRegistry.h"
#include "tests/support/KeyEntry.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

using namespace fin;

namespace {

class StatementScreenTest : public FinanceTest {
protected:
    std::unique_ptr<TStatementForm> open(const QString &mode) {
        auto s = std::make_unique<TStatementForm>();
        s->setProperty("Hint", mode);
        s->show();
        return s;
    }
    static bool offered(TStatementForm &s, int item) { return !s.cxRgRptType->button(item)->isHidden(); }
};

TEST_F(StatementScreenTest, EachModeOffersItsReports) {
    {
        auto s = open("P");
        EXPECT_TRUE(s->cxAcType->isHidden());
        EXPECT_TRUE(offered(*s, TStatementForm::kOutstanding));
        EXPECT_TRUE(offered(*s, TStatementForm::kAgeingSummary));
        EXPECT_FALSE(s->cxgrdAcListDBTableView->columnByField("SALESMAN_NAME")->visible);
        EXPECT_EQ(s->StType, "OS");
        // The date bar names its date: "As On" for the outstanding statement, "From" and "To" for the full.
        EXPECT_TRUE(s->lblToDate->isVisible());
        EXPECT_EQ(s->lblToDate->text(), "As On");
        EXPECT_FALSE(s->lblFromDate->isVisible());
        s->cxRgRptType->button(TStatementForm::kFull)->click();
        EXPECT_TRUE(s->lblFromDate->isVisible() && s->lblToDate->isVisible());
        EXPECT_EQ(s->lblToDate->text(), "To");
    }
    {
        auto s = open("B");
        EXPECT_FALSE(offered(*s, TStatementForm::kOutstanding));
        EXPECT_FALSE(offered(*s, TStatementForm::kAgeingDetailed));
        EXPECT_TRUE(offered(*s, TStatementForm::kBalanceAsOn));
        EXPECT_EQ(s->cxRgRptType->checkedId(), int(TStatementForm::kFull));
        EXPECT_EQ(s->cxRgRef->checkedId(), 2);  // "None"
        // Email is for customers' outstanding statements only.
        s->chooseOutput(TStatementForm::kEmail);
        EXPECT_EQ(s->cxRgPrintOption->checkedId(), int(TStatementForm::kScreen));
    }
    auto r = open("R");
    EXPECT_TRUE(r->cxgrdAcListDBTableView->columnByField("SALESMAN_NAME")->visible);
    r->chooseOutput(TStatementForm::kEmail);
    EXPECT_EQ(r->cxbtnExecute->text(), "Email");
    EXPECT_FALSE(r->cxgrdAcListDBTableView->columnByField("L3_NAME")->visible);
    // Merging puts the layout back to Default; Pre-Printed then shows the second reference.
    r->cxCmbOutputFormat->setCurrentIndex(StatementLayoutOptions::Landscape);
    r->cxCBGroup->click();
    EXPECT_EQ(r->cxCmbOutputFormat->currentIndex(), int(StatementLayoutOptions::Default));
    r->cxCmbOutputFormat->setCurrentIndex(StatementLayoutOptions::PrePrinted);
    EXPECT_EQ(r->cxRgRef->checkedId(), 1);
    // The statement footer edited on the Settings page is the company's when the screen closes.
    r->cxDBBlobEdit1->setPlainText("Payment within 30 days");
    r->close();
    EXPECT_EQ(QString::fromUtf8(scalar("SELECT STATEMENTFOOTER FROM COMPANY").toByteArray()),
              "Payment within 30 days");
}

TEST_F(StatementScreenTest, FiltersDatesAndTheBucketChain) {
    ScopedMessageAnswerer answers;
    auto s = open("R");
    // The list starts on "Debit or Credit Balance": the customer's 100 shows.
    EXPECT_EQ(s->cbFilters->currentIndex(), int(BalanceFilter::DebitOrCredit));
    EXPECT_TRUE(s->cdsAcList.Locate("AC_CODE", kCustomer));
    s->cbFilters->setCurrentIndex(int(BalanceFilter::Zero));
    EXPECT_FALSE(s->cdsAcList.Locate("AC_CODE", kCustomer));
    s->cbFilters->setCurrentIndex(int(BalanceFilter::Custom));
    EXPECT_EQ(answers.texts(), QStringList{CustomFilterMessage});
    // A To date after the year end is refused and put back.
    const QDate before = s->cxdeToDate->date();
    s->cxdeToDate->setDate(QDate(2028, 1, 2));
    emit s->cxdeToDate->editingFinished();
    EXPECT_EQ(s->cxdeToDate->date(), before);
    EXPECT_EQ(answers.texts().value(1), StatementInvalidDateMessage);
    // A new first limit rescales the chain, seven columns included.
    s->rgAgCol->button(1)->click();
    s->edtAg[0]->setValue(40);
    EXPECT_EQ(s->buckets().captions().join('|'),
              "0  - 40|41 - 80|81 - 120|121 - 160|161 - 200|201 - 240|Above 240");
}

TEST_F(StatementScreenTest, RunButtonPreviewsTheTickedStatementAndAsksFirst) {
    ScopedMessageAnswerer answers;
    auto s = open("R");
    s->cxbtnExecute->click();  // the focused row counts as ticked
    EXPECT_EQ(tabs->count(), 1);
    s->cxgrdAcListDBTableView->setAllChecked(false);
    s->cxCbSaveReport->setChecked(true);
    ASSERT_TRUE(s->tickAccount(kCustomer));
    s->cxbtnExecute->click();
    ASSERT_TRUE(QFile::exists(s->lastOutputFile)) << s->lastOutputFile.toStdString();
    EXPECT_TRUE(pdfText(s->lastOutputFile).contains("CUSTOMER A"));
    // With MOLVO_SCREENSHOT_DIR=<folder>: the screen and the statement's first page as pictures.
    if (const QString shots = qEnvironmentVariable("MOLVO_SCREENSHOT_DIR"); !shots.isEmpty()) {
        s->resize(1280, 800);
        s->grab().save(shots + "/statement_screen.png");
        QProcess::execute("pdftoppm", {"-png", "-r", "80", "-f", "1", "-l", "1", "-singlefile",
                                       s->lastOutputFile, shots + "/statement_print"});
    }
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('|').toStdString();
    // The Transactions page shows the statement of the ticked account.
    s->cxPC->setCurrentWidget(s->tsTransactions);
    EXPECT_GT(s->cdsLedger.RecordCount(), 0);
    s->cxBtnBack->click();
    EXPECT_FALSE(s->cdsLedger.Active());
}

TEST_F(StatementScreenTest, QuickViewWalksItsPages) {
    RegisterFinanceReportScreens();
    ASSERT_TRUE(IsScreenClassRegistered("TQuickViewForm"));
    ScopedMessageAnswerer answers;
    TQuickViewForm q;
    q.show();
    EXPECT_EQ(q.cxPgMain->currentIndex(), 0);
    ASSERT_TRUE(q.cdsPartyHV.Locate("AC_CODE", kCustomer));
    EXPECT_FALSE(q.cxBtnBack->isEnabled());
    q.cxBtnForward->click();
    EXPECT_EQ(q.Cust.sub->currentIndex(), 1);
    EXPECT_FALSE(q.Cust.balance->text().isEmpty());
    // With MOLVO_SCREENSHOT_DIR=<folder>: the party's card as a picture.
    if (const QString shots = qEnvironmentVariable("MOLVO_SCREENSHOT_DIR"); !shots.isEmpty()) {
        q.resize(1366, 768);
        q.grab().save(shots + "/quick_view_details.png");
    }
    q.cxBtnForward->click();
    EXPECT_EQ(q.Cust.header->text(), "CUSTOMER A");
    EXPECT_GT(q.cdsPartyTrans.RecordCount(), 0);
    EXPECT_FALSE(q.cxBtnForward->isEnabled());
    // A row of the closed year is refused.
    ASSERT_TRUE(q.cdsPartyTrans.Locate("VOUCHER_NO", 3));
    q.openTransaction(q.Cust);
    EXPECT_EQ(answers.texts(), QStringList{QuickViewOtherYearMessage});
    q.Cust.expand->click();
    EXPECT_EQ(q.Cust.expand->text(), "Collapse");
    // The supplier page starts on its list with the suppliers.
    q.cxPgMain->setCurrentIndex(1);
    EXPECT_EQ(q.Supp.sub->currentIndex(), 0);
    EXPECT_TRUE(q.cdsPartyHV.Locate("AC_CODE", kSupplier));
    q.cxPgMain->setCurrentIndex(0);
    EXPECT_EQ(q.Cust.sub->currentIndex(), 0);
}

}  // namespace

// Tab from the first date walks the criteria the statement adds before it reaches Print, then Close.
TEST_F(StatementScreenTest, TabReachesPrintAfterTheCriteria) {
    auto s = open("C");
    QApplication::setActiveWindow(s.get());
    s->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.get()));
    s->cxdeFrmDate->setFocus();
    const QStringList stops = keyentry::tabStopsUntil(s->cxbtnExecute);
    const QStringList base = {QStringLiteral("cxdeFrmDate"), QStringLiteral("cxdeToDate"),
                              QStringLiteral("qt_spinbox_lineedit")};
    QStringList added = stops;
    for (const QString &b : base) added.removeAll(b);
    EXPECT_FALSE(added.isEmpty()) << stops.join(QLatin1String(" > ")).toStdString();
    keyentry::press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), s->btnClose);
}
