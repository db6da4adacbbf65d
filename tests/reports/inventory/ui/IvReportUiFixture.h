#pragma once
// A signed-in company (SignedInTest) with the inventory data modules and the inventory report data module,
// the inventory report screens registered, a page control for preview tabs, and stock written straight
// into the stock ledger. Messages no test expects fail the test.

#include "tests/support/session/SessionEnv.h"

#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "reports/inventory/I_InvRptDataModule.h"

#include "platform/report/Report.h"
#include "shell/ReportDelivery.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>

// The text pdftotext finds in a PDF (layout kept).
QString IvPdfText(const QString &path);

// Presses the report dialog's Print with the report going to a PDF file; checks that this report was the
// one output and returns the file's text.
template <class Form>
QString IvPrintToPdf(Form &form, Report &report, const QString &title) {
    report.deviceType = ReportDevice::Pdf;
    const QString path = ReportOutputFileName(title, ReportDevice::Pdf);
    QFile::remove(path);
    form.cxbtnExecute->click();
    EXPECT_EQ(form.lastReport, &report);
    EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    return IvPdfText(path);
}

class IvReportUiTest : public SignedInTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void addCategory(int key, const QString &desc, int parent);
    int addProduct(const QString &code, const QString &desc, int catKey, double lpkgCost = 0);
    // One stock-ledger row through the stock engine's row writer (code 0 rows are opening stock).
    void ledgerRow(int prod, int loc, const QDateTime &at, double qty, double price, int code = 0,
                   int no = 0);

    // The signed-in user moved into an inventory group that holds the "Show Cost" right (inventory form
    // 525) as given, its grant row written; the rights are read again when next asked.
    void setShowCost(bool granted);

    std::unique_ptr<ScopedMessageAnswerer> unexpected;
    std::unique_ptr<QTabWidget> tabs;
    std::unique_ptr<TI_DataModule> inv;
    std::unique_ptr<TI_LkpDataModule> lkp;
    std::unique_ptr<TI_RptDataModule> rpt;
    int nextProduct = 5000;
};
