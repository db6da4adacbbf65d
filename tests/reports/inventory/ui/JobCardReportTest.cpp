// The job card report as a user runs it: the period and the customer chosen, Execute pressed, the PDF read
// back: the active job cards of the period with their order, costs, profit and a profit percentage only
// where the order has an amount; another customer's jobs left out when one is chosen; none found told.

#include "IvReportUiFixture.h"

#include "accounts/core/AcDataMdl.h"
#include "inventory/core/IvCounter.h"
#include "reports/inventory/ui/I_JobCardReport.h"
#include "shell/ReportDelivery.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

class JobCardReportTest : public IvReportUiTest {
protected:
    void SetUp() override {
        IvReportUiTest::SetUp();
        if (HasFatalFailure())
            return;
        exec(
            QStringLiteral("INSERT INTO ACMASTER (AC_CODE, AC_NAME, PARENT_CODE, BILL_ALLOCATION, MAX_LIMIT, "
                           "ACTIVEACC) VALUES ('12010101', 'Harbour Marine', '1201', 'Y', 'N', 1)"));
        exec(
            QStringLiteral("INSERT INTO ACMASTER (AC_CODE, AC_NAME, PARENT_CODE, BILL_ALLOCATION, MAX_LIMIT, "
                           "ACTIVEACC) VALUES ('12010102', 'Quay Garage', '1201', 'Y', 'N', 1)"));
        // Job 5: sales order 12 of 1000, costs 400 + 150 + 50 + 0 + 0, invoiced as 31 from the order.
        jobCard(8005, 5, QDate(2026, 3, 4), "12010101", 1000, {400, 150, 50, 0, 0}, "Rewire the wheelhouse");
        exec(QStringLiteral(
            "INSERT INTO I_INVMAS (INVKEY, FIN_YR_CODE, INVNO, TRAN_CODE, INVDATE, AC_CODE, AMOUNT, "
            "TRAN_STATUS) VALUES (8100, 1, 31, 1, '2026-03-20', '12010101', 1000, 'A')"));
        exec(QStringLiteral(
            "INSERT INTO I_QUOTEMAS (QUOTEKEY, FIN_YR_CODE, QUOTENO, TRAN_CODE, QUOTEDATE, AC_CODE, "
            "AMOUNT, JOBKEY, INVKEY) VALUES (8200, 1, 12, 31, '2026-03-02', '12010101', 1000, 8005, "
            "8100)"));
        // Job 6: no order amount, so no percentage.
        jobCard(8006, 6, QDate(2026, 3, 9), "12010102", 0, {80, 0, 0, 0, 0}, "");
        // Outside the period, and a cancelled one inside it.
        jobCard(8007, 7, QDate(2026, 5, 1), "12010102", 10, {1, 0, 0, 0, 0}, "");
        jobCard(8008, 8, QDate(2026, 3, 10), "12010102", 10, {1, 0, 0, 0, 0}, "", "C");
    }
    void jobCard(int key, int no, const QDate &date, const char *customer, double amount,
                 std::array<double, 5> costs, const char *remarks, const char *status = "A") {
        exec(QStringLiteral(
                 "INSERT INTO I_INVMAS (INVKEY, FIN_YR_CODE, INVNO, TRAN_CODE, INVDATE, AC_CODE, "
                 "CUST_CODE, AMOUNT, TRAN_STATUS) VALUES (:K, 1, :N, 24, :D, '51010001', :C, 0, :S)"),
             {{QStringLiteral("K"), key},
              {QStringLiteral("N"), no},
              {QStringLiteral("D"), QDateTime(date, QTime(0, 0))},
              {QStringLiteral("C"), QLatin1String(customer)},
              {QStringLiteral("S"), QLatin1String(status)}});
        exec(QStringLiteral(
                 "INSERT INTO JOB_DEPT (DEPTCODE, JOB_NO, JOB_DATE, STATUS, AC_CODE, CONTRACTAMT, "
                 "MATERIAL_COST, LABOUR_COST, OTHER_COST, DIRECT_COST, OVERHEAD_COST, INVKEY) VALUES "
                 "('01', :N, :D, 'O', :C, :A, :M, :L, :O, :DC, :OV, :K)"),
             {{QStringLiteral("K"), key},
              {QStringLiteral("N"), QString::number(no)},
              {QStringLiteral("D"), QDateTime(date, QTime(0, 0))},
              {QStringLiteral("C"), QLatin1String(customer)},
              {QStringLiteral("A"), amount},
              {QStringLiteral("M"), costs[0]},
              {QStringLiteral("L"), costs[1]},
              {QStringLiteral("O"), costs[2]},
              {QStringLiteral("DC"), costs[3]},
              {QStringLiteral("OV"), costs[4]}});
        if (*remarks)
            exec(QStringLiteral("INSERT INTO I_ADDLNARR (TRAN_CODE, TRAN_KEY, REMARKS) VALUES (24, :K, :R)"),
                 {{QStringLiteral("K"), key}, {QStringLiteral("R"), QByteArray(remarks)}});
    }
    QString execute(TI_JobCardReportForm &form) {
        form.rptJobCard.deviceType = ReportDevice::Pdf;
        const QString path = ReportOutputFileName(form.ReportTitle(), ReportDevice::Pdf);
        QFile::remove(path);
        form.cxbtnExecute->click();
        return QFile::exists(path) ? IvPdfText(path) : QString();
    }
};

}  // namespace

TEST_F(JobCardReportTest, ThePeriodsJobCardsWithTheirCostsProfitAndPercentage) {
    TI_JobCardReportForm form;
    form.show();
    ASSERT_EQ(form.cxLkpCustomer->itemText(0), kAllCustomers);  // first and chosen
    EXPECT_EQ(form.cxLkpCustomer->currentIndex(), 0);
    EXPECT_GE(form.cxLkpCustomer->findText(QStringLiteral("Harbour Marine")), 1);
    EXPECT_EQ(form.cxLkpCustomer->findText(QStringLiteral("CASH")), -1);  // customers only
    // The current month while today lies in the session's period, else the whole period.
    const QDate today = QDate::currentDate();
    const QDate end = dmAccounts->AC_TrEnDate().date();
    if (today <= end) {
        EXPECT_EQ(form.cxdeFrom->date(), QDate(today.year(), today.month(), 1));
        EXPECT_EQ(form.cxdeTo->date(), QDate(today.year(), today.month(), today.daysInMonth()));
    } else {
        EXPECT_EQ(form.cxdeFrom->date(), dmAccounts->AC_TrStDate().date());
        EXPECT_EQ(form.cxdeTo->date(), end);
    }
    form.cxdeFrom->setDate(QDate(2026, 3, 1));
    form.cxdeTo->setDate(QDate(2026, 3, 31));
    const QString text = execute(form);
    ASSERT_FALSE(text.isEmpty());
    for (const char *expected :
         {"JOB CARD REPORT", "01/03/2026 - 31/03/2026", "Harbour Marine", "Quay Garage",
          "Rewire the wheelhouse", "1,000.000", "600.000", "Invoice No 31"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
    // Profit 400 is 40 % of the order; a job without an order amount has a loss and no percentage.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("400\\.000 +40 *\n")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("80\\.000 +\\(80\\.000\\) *\n"))));
    EXPECT_FALSE(text.contains(QStringLiteral("04/05/2026")));  // job 7 lies outside the period
    EXPECT_FALSE(text.contains(QStringLiteral("10/03/2026")));  // job 8 is cancelled
}

// Without the "Show Cost" right the jobs with their orders, no costs or profit.
TEST_F(JobCardReportTest, AUserWithoutTheShowCostRightSeesNoCosts) {
    setShowCost(false);
    TI_JobCardReportForm form;
    form.show();
    form.cxdeFrom->setDate(QDate(2026, 3, 1));
    form.cxdeTo->setDate(QDate(2026, 3, 31));
    const QString text = execute(form);
    for (const char *shown : {"Harbour Marine", "Rewire the wheelhouse", "1,000.000", "SO. Amount"})
        EXPECT_TRUE(text.contains(QLatin1String(shown))) << shown << "\n" << text.toStdString();
    for (const char *hidden : {"Material", "Total Cost", "Profit", "600.000", "400.000", "(80.000)"})
        EXPECT_FALSE(text.contains(QLatin1String(hidden))) << hidden << "\n" << text.toStdString();
}

TEST_F(JobCardReportTest, OneCustomersJobsOrNoneFound) {
    TI_JobCardReportForm form;
    form.show();
    form.cxdeFrom->setDate(QDate(2026, 3, 1));
    form.cxdeTo->setDate(QDate(2026, 3, 31));
    form.cxLkpCustomer->setCurrentIndex(form.cxLkpCustomer->findText(QStringLiteral("Quay Garage")));
    const QString text = execute(form);
    EXPECT_TRUE(text.contains(QStringLiteral("Quay Garage"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Harbour Marine")));
    unexpected.reset();
    ScopedMessageAnswerer answers;
    form.cxdeFrom->setDate(QDate(2026, 6, 1));
    form.cxdeTo->setDate(QDate(2026, 6, 30));
    form.cxbtnExecute->click();
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("Sorry !!! No Records Found.")});
}
