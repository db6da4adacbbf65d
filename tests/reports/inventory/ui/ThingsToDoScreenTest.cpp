// The things-to-do board as a user opens it on a signed-in company: the due invoices with their amounts
// and total, and an invoice of the year before refused instead of opened by its number.

#include "IvReportUiFixture.h"

#include "platform/data/Field.h"
#include "platform/ui/DataGrid.h"
#include "reports/inventory/ui/ThingstodoIV.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/SessionState.h"
#include "tests/support/KeyEntry.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

// Seeds two open invoices that share the visible number 7 in different financial years, moves the
// working date past both due dates and then works the form through its widgets. SetUp builds on
// the base fixture and goes no further if that failed; TearDown restores the working date before
// the base cleans up. The rows and the date have to be in place before the form is shown, because
// the grid is checked against them.
class ThingsToDoScreenTest : public IvReportUiTest {
protected:
    void SetUp() override {
        IvReportUiTest::SetUp();
        if (HasFatalFailure())
            return;
        exec(QStringLiteral(
            "UPDATE OR INSERT INTO ACMASTER (AC_CODE, AC_NAME, PARENT_CODE) VALUES ('1201A001', "
            "'Acme Trading', '1201') MATCHING (AC_CODE)"));
        // Invoice 7 of this year and invoice 7 of the year before, both open and due.
        invoice(501, 1, QDate(2026, 1, 20), 80);
        invoice(502, 0, QDate(2025, 12, 20), 40.5);
        // WorkingDate outlives the test, so its value is kept for TearDown. 10 February 2026 lies
        // after both due dates, 20 January and 20 December.
        saved = WorkingDate;
        WorkingDate = QDate(2026, 2, 10);
    }
    void TearDown() override {
        WorkingDate = saved;
        IvReportUiTest::TearDown();
    }
    // Writes a header and an unallocated row of the same amount, which leaves the whole invoice
    // open. VOUCHER_NO is fixed at 7, so tranNo must differ between calls and only the year tells
    // the two vouchers apart.
    void invoice(int tranNo, int year, const QDate &date, double amount) {
        exec(QStringLiteral(
                 "INSERT INTO TRANHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, VOUCHER_DATE, DUE_DATE, "
                 "AC_CODE, CURRENCY_CODE, CONV_RATE, AMOUNT, FC_AMOUNT, DR_CR, TRAN_STATUS) VALUES (1, :N, "
                 ":Y, 7, "
                 ":D, :D, '1201A001', 'BHD', 1, :A, :A, 'D', 'A')"),
             {{QStringLiteral("N"), tranNo},
              {QStringLiteral("Y"), year},
              {QStringLiteral("D"), date},
              {QStringLiteral("A"), amount}});
        exec(QStringLiteral("INSERT INTO UNALLOC (TRAN_CODE, TRAN_NO, SERIAL_NO, AC_CODE, AMOUNT, FC_AMOUNT, "
                            "DR_CR) VALUES (1, :N, 999, '1201A001', :A, :A, 'D')"),
             {{QStringLiteral("N"), tranNo}, {QStringLiteral("A"), amount}});
    }
    QDate saved;
};

TEST_F(ThingsToDoScreenTest, DueInvoicesShowTheirAmountsAndTotalAndOpenOnlyThisYears) {
    TThingstodoIVForm form;
    form.resize(1366, 720);
    form.show();
    if (const QString dir = qEnvironmentVariable("MOLVO_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        EXPECT_TRUE(form.grab().save(dir + QStringLiteral("/things_to_do_news.png")));
    }
    form.cxPageControl->setCurrentWidget(form.tsDue);
    QApplication::processEvents();
    EXPECT_EQ(form.lblSelected->text(), QStringLiteral("Due Invoices"));
    DataGrid *grid = form.grdDue;
    ASSERT_EQ(form.data.cdsDueInvoices.RecordCount(), 2);
    const QString money = GetDecimalFormat(dmAccounts->AC_BaseCurrencyDecimals());
    // cellText counts rows from 1, while the model index used for the double click starts at 0;
    // both mean the 40.5 invoice.
    EXPECT_EQ(grid->cellText(1, QStringLiteral("AMOUNT")),
              FormatFloat(money, 40.5));  // the earlier due first
    // 80 + 40.5 = 120.5, formatted with the company's decimals, whereas the cell above uses those
    // of the base currency.
    EXPECT_EQ(grid->footerText(QStringLiteral("BAL_AMOUNT")),
              FormatFloat(GetDecimalFormat(CompanyDefaultDecimals), 120.5));
    for (const QString &field : grid->visibleFieldsInOrder())  // headed in words
        EXPECT_NE(grid->columnByField(field)->caption, field);
    if (const QString dir = qEnvironmentVariable("MOLVO_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        EXPECT_TRUE(form.grab().save(dir + QStringLiteral("/things_to_do_due.png")));
    }

    // The invoice of the year before: its number would open this year's invoice 7.
    QTableView *view = grid->view();
    const auto *model = grid->model();
    // Has to exist before the double click, since it answers the message box and records its text.
    ScopedMessageAnswerer messages({mrOk});
    keyentry::doubleClick(
        view->viewport(),
        view->visualRect(model->index(0, model->columnOfField(QStringLiteral("VOUCHER_NO")))).center());
    QApplication::processEvents();
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("This Invoice not in the Current Financial Year!")});
    form.close();
}
