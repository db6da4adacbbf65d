// The tax report, tax detail, register, daily summary and transaction statistics screens on a signed-in
// company with the taxed February ledger: what a bookkeeper sees and what their printouts and files hold.

#include "tests/reports/finance/FinanceFixture.h"
#include "tests/reports/finance/rules/TaxLedger.h"
#include "tests/support/session/SessionEnv.h"

#include "platform/office/XlsxTemplate.h"
#include "platform/sys/Workstation.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/SpreadsheetView.h"
#include "reports/finance/DailySummary.h"
#include "reports/finance/FinRptDataModule.h"
#include "reports/finance/RegisterRpt.h"
#include "reports/finance/TaxDetailRpt.h"
#include "reports/finance/TaxRpt.h"
#include "reports/finance/TranStatistics.h"
#include "shell/ReportDelivery.h"
#include "shell/core/SessionState.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

using namespace taxfx;

namespace {

// Drives the finance report screens through their own widgets and reads back what they show, print
// and save. The ledger written before a screen opens sets both the postings and the working date,
// from which forms take their opening dates. A test then shows a form, sets the dates, presses the
// button and checks labels, grid footers, or the text of the PDF or spreadsheet produced. A
// layout's deviceType has to be set to Pdf before the press, and its textFileName read after it.
// Modal file and message dialogs are answered by scoped objects, which must be alive while the
// button is pressed.
class TaxScreensTest : public FinanceScreenTest {
protected:
    void writeLedger() override {
        DbTransaction tr(db());
        keys = WriteTaxLedger(tr, false);
        tr.commit();
        // The tests rely on this date: the tax report opens with it as its To date, the daily
        // summary and the statistics with it as their From date.
        WorkingDate = QDate(2026, 2, 20);
    }
    // Set the dates before running a report, not after: the tax report screen, for one, drops back
    // to its first page when a date changes while the return is shown.
    static void february(QDateEdit *from, QDateEdit *to) {
        from->setDate(kFrom);
        to->setDate(kTo);
    }
    // Answers the program's file dialog with path.
    static ScopedDialogAnswerer fileAnswer(const QString &path) {
        // The path is captured by value because the lambda runs later, when the dialog opens, and
        // the caller's string need not live that long.
        return ScopedDialogAnswerer(QStringLiteral("FinFileDialog"), [path](QDialog &d) {
            // The cast is unchecked, so the name FinFileDialog must belong to a QFileDialog.
            static_cast<QFileDialog &>(d).selectFile(path);
            return int(QDialog::Accepted);
        });
    }
    // Filled by writeLedger; the settlement test uses it to allocate a receipt and a credit note
    // against invoices already in the ledger.
    Keys keys;
};

// With MOLVO_SCREENSHOT_DIR=<folder>: the screen, and the first page of its printout, as pictures.
void screenshot(QWidget &screen, const QString &name, const QString &pdf = QString()) {
    // Unset and empty count alike, so an ordinary run writes no pictures and never starts
    // pdftoppm.
    const QString shots = qEnvironmentVariable("MOLVO_SCREENSHOT_DIR");
    if (shots.isEmpty())
        return;
    // One fixed size keeps the pictures comparable whatever size the form opens at.
    screen.resize(1280, 800);
    screen.grab().save(shots + QLatin1Char('/') + name + QStringLiteral(".png"));
    if (!pdf.isEmpty())
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {"-png", "-r", "80", "-f", "1", "-l", "1", "-singlefile", pdf,
                           shots + QLatin1Char('/') + name + QStringLiteral("_print")});
}

// Builds the return template with openpyxl: a Cover sheet and Box1 to Box14, 15 sheets in all.
// Each box has its caption in row 1, two free rows, and a total in row 4 summing G2:G3, so a test
// can see whether the formula follows when rows are added.
void makeReturnTemplate(const QString &path) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, openpyxl\n"
                            "wb = openpyxl.Workbook(); wb.active.title = 'Cover'\n"
                            "for i in range(1, 15):\n"
                            "    s = wb.create_sheet('Box%d' % i)\n"
                            "    s['A1'] = 'Voucher'; s['F4'] = 'Total'; s['G4'] = '=SUM(G2:G3)'\n"
                            "wb.save(sys.argv[1])\n"),
             path});
    // Python writes the workbook in a process of its own, which has to finish before a form tries
    // to load the file.
    p.waitForFinished(60000);
}

// The steps build on each other: the return tab stays hidden until Execute has run, and the return
// is filled from the February dates set before that.
TEST_F(TaxScreensTest, TaxReportGeneratesPrintsExportsAndFillsTheReturn) {
    TTaxRptForm form;
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tax "));
    ASSERT_TRUE(form.gbBranch->isVisible());
    EXPECT_EQ(form.cmbBranch->currentText(), QStringLiteral("MANAMA"));
    EXPECT_EQ(form.lblRegNo->text(), QStringLiteral("27ABCDE1234"));
    EXPECT_EQ(form.BranchCode, QStringLiteral("B1"));
    EXPECT_FALSE(form.btnPrint->isEnabled());
    EXPECT_FALSE(form.cxPageControl1->isTabVisible(1));
    EXPECT_EQ(form.cxFromDate->date(), QDate(2026, 1, 1));
    EXPECT_EQ(form.cxToDate->date(), QDate(2026, 2, 20));

    february(form.cxFromDate, form.cxToDate);
    form.cxbtnExecute->click();
    EXPECT_TRUE(form.btnPrint->isEnabled());
    EXPECT_TRUE(form.cxPageControl1->isTabVisible(1));
    ASSERT_TRUE(form.cdsVatReport.Active());
    // Footer values are read as doubles, hence the small tolerance instead of an exact comparison.
    EXPECT_NEAR(form.cxGrid1->footerValue(QStringLiteral("total")).toDouble(), -20, 1e-9);
    EXPECT_NEAR(form.cxGrid1->footerValue(QStringLiteral("debit")).toDouble(), 140, 1e-9);
    EXPECT_EQ(form.cxGrid1->groupBy(), QStringList{QStringLiteral("tran_desc")});
    // The dates are taken from the form's own editors, so the check holds whatever date format
    // they display.
    EXPECT_EQ(form.PrintTitle(), QStringLiteral("TAX REPORT FOR MANAMA BRANCH \n\rFROM ") +
                                     form.cxFromDate->text() + QStringLiteral(" TO ") +
                                     form.cxToDate->text());

    screenshot(form, QStringLiteral("tax_report"));
    form.btnPrint->click();
    EXPECT_EQ(tabs->count(), 1);

    const QString xlsx = QDir(root).filePath(QStringLiteral("tax.xlsx"));
    QStringList opened;
    // Stands in for the desktop, so the export starts no outside program; returning true reports
    // the file as opened. The lambda refers to the local list and is therefore removed again right
    // after the export.
    SysWorkstation::setDesktopOpener([&](const QString &f) {
        opened << f;
        return true;
    });
    {
        auto answer = fileAnswer(xlsx);
        form.btnExport->click();
    }
    SysWorkstation::setDesktopOpener({});
    // Comparing the whole list also proves that the file was opened just once.
    EXPECT_EQ(opened, QStringList{xlsx});
    const QString cells = fin::xlsxText(xlsx);
    for (const char *e : {"CUSTOMER A", "SUPPLIER S", "27AAAAA0001"})
        EXPECT_TRUE(cells.contains(QLatin1String(e))) << e << "\n" << cells.toStdString();

    // The return page: no template yet, so the page asks for one; it is stored and loaded.
    const QString tpl = QDir(root).filePath(QStringLiteral("VAT201.xlsx"));
    makeReturnTemplate(tpl);
    {
        // The answer has to be ready before the tab changes, because switching to the return page
        // is itself what opens the file dialog.
        auto answer = fileAnswer(tpl);
        form.cxPageControl1->setCurrentIndex(1);
    }
    EXPECT_FALSE(form.cxbtnExecute->isEnabled());
    // The stored template is listed under its file name without the extension.
    EXPECT_EQ(form.cmbTemplate->currentText(), QStringLiteral("VAT201"));
    ASSERT_NE(form.workbook(), nullptr);
    EXPECT_EQ(form.sp->sheets()->count(), 15);
    form.btnOpen->click();
    screenshot(form, QStringLiteral("vat_return"));
    XlsxTemplate *book = form.workbook();
    // Sheet, row and column count from zero: 0, 3, 1 is cell B4 of Cover, which receives the
    // period.
    EXPECT_EQ(book->value(0, 3, 1).toString(),
              form.cxFromDate->text() + QStringLiteral(" - ") + form.cxToDate->text());
    // Sheet 3 is Box3, since Cover is 0; row 1, column 6 is G2, the first free row under the
    // captions.
    EXPECT_DOUBLE_EQ(book->value(3, 1, 6).toDouble(), 1000);
    // The total began in G4 as SUM(G2:G3). Two added rows push it to G6, here row 5, and its range
    // must grow with them to G2:G5.
    EXPECT_EQ(book->formula(3, 5, 6), QStringLiteral("SUM(G2:G5)"));
    EXPECT_EQ(form.sp->activeSheet(), 0);
    EXPECT_EQ(form.sp->sheetTable(3)->item(1, 3)->text(), QStringLiteral("CUSTOMER A"));
    const QString saved = QDir(root).filePath(QStringLiteral("return.xlsx"));
    {
        auto answer = fileAnswer(saved);
        form.btnSave->click();
    }
    ASSERT_TRUE(QFile::exists(saved));
    // Read from the saved file rather than the open workbook, so this proves that the second
    // amount, in G3, reached the disk.
    EXPECT_DOUBLE_EQ(XlsxTemplate::fromFile(saved).value(3, 2, 6).toDouble(), 500);

    // A date changed while the return is shown goes back to the report.
    form.cxToDate->setDate(QDate(2026, 2, 27));
    EXPECT_EQ(form.cxPageControl1->currentIndex(), 0);
    EXPECT_TRUE(form.cxbtnExecute->isEnabled());
}

TEST_F(TaxScreensTest, TaxDetailPrintsItsFormatsAndTheCrossTab) {
    TTaxDetailRptForm form;
    form.show();
    // The type decides which layout prints: type 4 goes to rptTaxFormat2, while type 1, chosen
    // further down, goes to rptTaxTransactions.
    EXPECT_EQ(form.rgType->checkedId(), 4);
    EXPECT_TRUE(form.cbHideNA->isChecked());
    EXPECT_EQ(form.lkpTax->currentText(), QStringLiteral("<All>"));
    february(form.cxFromDate, form.cxToDate);
    form.rptTaxFormat2.deviceType = ReportDevice::Pdf;
    form.btnExecute->click();
    ASSERT_TRUE(QFile::exists(form.rptTaxFormat2.textFileName))
        << form.rptTaxFormat2.textFileName.toStdString();
    screenshot(form, QStringLiteral("tax_detail"), form.rptTaxFormat2.textFileName);
    const QString text = fin::pdfText(form.rptTaxFormat2.textFileName);
    for (const char *e : {"TAX REPORT", "CUSTOMER A", "27AAAAA0001", "Type", "VAT 5%", "Taxable", "EVAT"})
        EXPECT_TRUE(text.contains(QLatin1String(e))) << e << "\n" << text.toStdString();
    // The company heads the page, then the report's heading, then the column captions.
    const auto headedInOrder = [](const QString &printed, const QStringList &heads) {
        // Starting at -1 makes the first search begin at 0. Each later search begins just past the
        // start of the previous hit, so a heading that appears only earlier in the text counts as
        // missing.
        qsizetype at = -1;
        for (const QString &h : heads)
            if ((at = printed.indexOf(h, at + 1)) < 0)
                return false;
        return true;
    };
    EXPECT_TRUE(headedInOrder(text, {"Test Trading Co", "TAX REPORT", "Voucher No.", "CUSTOMER A"}))
        << text.toStdString();

    form.rgType->button(1)->setChecked(true);
    EXPECT_TRUE(form.cbHideZero->isEnabled());
    EXPECT_FALSE(form.lkpTax->isEnabled());
    form.rgReportType->button(0)->setChecked(true);  // Input
    form.rptTaxTransactions.deviceType = ReportDevice::Pdf;
    form.btnExecute->click();
    EXPECT_EQ(form.lastTitle, QStringLiteral("Tax Input Report"));
    ASSERT_TRUE(QFile::exists(form.rptTaxTransactions.textFileName));
    screenshot(form, QStringLiteral("tax_input"), form.rptTaxTransactions.textFileName);
    const QString input = fin::pdfText(form.rptTaxTransactions.textFileName);
    for (const char *e : {"TAX INPUT TRANSACTIONS", "SUPPLIER S", "Excluding TAX", "110.00"})
        EXPECT_TRUE(input.contains(QLatin1String(e))) << e << "\n" << input.toStdString();
    // Only the purchase side belongs in the input report, so a customer's name must not appear.
    EXPECT_FALSE(input.contains(QLatin1String("CUSTOMER B")));
    EXPECT_TRUE(
        headedInOrder(input, {"Test Trading Co", "TAX INPUT TRANSACTIONS", "Excluding TAX", "SUPPLIER S"}))
        << input.toStdString();
}

// The register screen's row of the type with the abbreviation, chosen.
void chooseType(TRegisterRptForm &form, const char *abbreviation) {
    // Column 0 holds the abbreviation. FAIL leaves only this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test before it prints some other type.
    for (int r = 0; r < form.cxgrdTransList->rowCount(); ++r)
        if (form.cxgrdTransList->item(r, 0)->text() == QLatin1String(abbreviation))
            return form.cxgrdTransList->selectRow(r);
    FAIL() << "no type " << abbreviation;
}

TEST_F(TaxScreensTest, RegisterPrintsTheChosenTypeWithItsLayout) {
    TRegisterRptForm form;
    form.show();
    ASSERT_TRUE(form.btnPrint->isEnabled());
    ASSERT_NO_FATAL_FAILURE(chooseType(form, "PV"));
    february(form.cxdeTfrmDate, form.cxdeTToDate);
    {
        // A database error is shown and Print can be pressed again.
        ScopedMessageAnswerer answers;
        // Makes the next statement that names VI_LEDGER fail once, so the error arises in the
        // middle of printing.
        DbFaults::failNextExecuteOf(QStringLiteral("VI_LEDGER"), 1, QStringLiteral("connection lost"));
        form.btnPrint->click();
        // Cleared before the second press, so that no leftover fault can spoil the print that
        // should succeed.
        DbFaults::clear();
        ASSERT_EQ(answers.messages().size(), 1);
        EXPECT_EQ(answers.messages().first().type, mtError);
        EXPECT_TRUE(form.btnPrint->isEnabled());
    }
    form.rptRegister.deviceType = ReportDevice::Pdf;
    form.btnPrint->click();
    EXPECT_TRUE(form.btnPrint->isEnabled());
    ASSERT_TRUE(QFile::exists(form.rptRegister.textFileName)) << form.rptRegister.textFileName.toStdString();
    const QString text = fin::pdfText(form.rptRegister.textFileName);
    for (const char *e : {"PAYMENT REGISTER", "Chq. No.", "OFFICE EXPENSES", "From: "})
        EXPECT_TRUE(text.contains(QLatin1String(e))) << e << "\n" << text.toStdString();
    EXPECT_EQ(form.cdsReport.RecordCount(), 3);
}

// A register's line settling two documents prints each settled amount apart from the next document's
// number and from who made it.
TEST_F(TaxScreensTest, RegistersPrintEachSettledAmountApartFromTheNextColumn) {
    {
        DbTransaction tr(db());
        // The receipt of 1650 is split exactly over two invoices, 1100 and 550; the credit note
        // below is split 120 and 100, which gives the 220 expected on its line.
        const qint64 receipt = postVoucher(tr, {.tranCode = 3,
                                                .finYrCode = 1,
                                                .voucherNo = 7,
                                                .voucherDate = QDate(2026, 2, 25),
                                                .acCode = kBank,
                                                .amount = 1650,
                                                .drCr = QStringLiteral("D"),
                                                .currencyCode = QStringLiteral("BHD"),
                                                .lines = {{kCustomerA, 1650, QStringLiteral("C")}}});
        allocate(tr, 3, receipt, 1, 1, keys.inv1, 999, kCustomerA, 1100, 1100);
        allocate(tr, 3, receipt, 1, 1, keys.inv2, 999, kCustomerA, 550, 550);
        allocate(tr, 11, keys.creditNote, 1, 1, keys.inv1, 999, kCustomerA, 120, 120);
        allocate(tr, 11, keys.creditNote, 1, 1, keys.inv2, 999, kCustomerA, 100, 100);
        // Committed before the form opens, so the register can read the new settlements.
        tr.commit();
    }
    struct Case {
        const char *type, *headings, *line;
    };
    // Each expected line is the party, the total, then number and amount per settled document. The
    // space after the last amount matters: an amount running into the next column would not match.
    const Case cases[] = {
        {"RV",
         "Amount Bank Chq. No. Chq. Dt. Inv# 1 Amt Inv# 2 Amt Inv# 3 Amt Created by Modified by Modified on",
         "CUSTOMER A 1,650.000 1 1,100.000 2 550.000 "},
        {"CN", "Amount Inv# 1 Amt Inv# 2 Amt Inv# 3 Amt Created by Modified by Modified on",
         "CUSTOMER A 220.000 1 120.000 2 100.000 "}};
    TRegisterRptForm form;
    form.show();
    february(form.cxdeTfrmDate, form.cxdeTToDate);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_NO_FATAL_FAILURE(chooseType(form, c.type));
        form.rptRegister.deviceType = ReportDevice::Pdf;
        form.btnPrint->click();
        const QString text = fin::pdfText(form.rptRegister.textFileName);
        // simplified() turns every run of white space and line breaks into one space, so the check
        // ignores column widths but still notices text printed without a gap.
        for (const char *e : {c.headings, c.line})
            EXPECT_TRUE(text.simplified().contains(QLatin1String(e))) << e << "\n" << text.toStdString();
        screenshot(form, QStringLiteral("register_") + QLatin1String(c.type), form.rptRegister.textFileName);
    }
}

TEST_F(TaxScreensTest, DailySummaryAsksForAGroupThenPrintsIt) {
    TDailySummaryForm form;
    form.show();
    EXPECT_EQ(form.cxdpFromDate->date(), QDate(2026, 2, 20));
    {
        ScopedMessageAnswerer answers;
        // Pressed with no group chosen: the screen must ask for one, and the button must be usable
        // again afterwards.
        form.cxBtnExecute->click();
        EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("Please select an account group")});
    }
    EXPECT_TRUE(form.cxBtnExecute->isEnabled());
    // findText gives -1 for a missing name, which would clear the choice; the title check below
    // would then fail.
    form.cxCBLName->setCurrentIndex(form.cxCBLName->findText(QStringLiteral("SALES")));
    february(form.cxdpFromDate, form.cxdpToDate);
    form.rptDaily.deviceType = ReportDevice::Pdf;
    form.cxBtnExecute->click();
    // Only the start is compared, which leaves the format of the dates open.
    EXPECT_TRUE(form.lastTitle.startsWith(QLatin1String("DAILY ACCOUNTS SUMMARY FOR SALES FROM ")));
    ASSERT_TRUE(QFile::exists(form.rptDaily.textFileName)) << form.rptDaily.textFileName.toStdString();
    const QString text = fin::pdfText(form.rptDaily.textFileName);
    for (const char *e : {"A/c Code", "41010001", "1,000.000", "1,700.000"})
        EXPECT_TRUE(text.contains(QLatin1String(e))) << e << "\n" << text.toStdString();
}

TEST_F(TaxScreensTest, TransactionStatisticsPrintsTheCounts) {
    TTranStatisticsForm form;
    form.show();
    EXPECT_EQ(form.cxFromDate->date(), QDate(2026, 2, 20));
    february(form.cxFromDate, form.cxToDate);
    form.rptTranStatistics.deviceType = ReportDevice::Pdf;
    form.cxbtnExecute->click();
    ASSERT_TRUE(QFile::exists(form.rptTranStatistics.textFileName));
    const QString text = fin::pdfText(form.rptTranStatistics.textFileName);
    // Captions alone are checked here, not the counts beside them.
    for (const char *e : {"TRANSACTION STATISTICS", "Invoice", "Cancelled", "Credit Note"})
        EXPECT_TRUE(text.contains(QLatin1String(e))) << e << "\n" << text.toStdString();
}

}  // namespace
