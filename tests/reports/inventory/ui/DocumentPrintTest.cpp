// Inventory documents printed through the print dialog and the direct print with the shipped templates:
// an invoice to PDF read back (heading, lines, total, words), the printer range with its print counts and
// dialogs, the company block, and every shipped template loading for its document kind.

#include "IvReportUiFixture.h"

#include "inventory/core/InventoryServices.h"
#include "platform/ui/ModalDialog.h"
#include "reports/inventory/ui/I_InvVoucherPrint.h"
#include "reports/inventory/ui/I_VchPrnDlg.h"
#include "reports/templates/ShippedTemplates.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/ReportPreparation.h"
#include "tests/support/ScopedReportPrinter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Replaces the report printer with a callback that records what would have been printed. The three
// lists get one entry each per printed report, so the same index in them means the same printout.
class IvDocumentPrintTest : public IvReportUiTest {
protected:
    void SetUp() override {
        IvReportUiTest::SetUp();
        // An ASSERT that fails in the base set-up does not end this function, so the check has to
        // be made here before the database is used.
        if (HasFatalFailure())
            return;
        exec(QStringLiteral("INSERT INTO ACMASTER (AC_CODE, AC_NAME) VALUES ('C0001', 'Harbour Traders')"));
        hammer = addProduct(QStringLiteral("HAM-1"), QStringLiteral("Claw hammer"), 1);
        saw = addProduct(QStringLiteral("SAW-2"), QStringLiteral("Panel saw"), 1);
        // Runs while a report is being printed, when the voucher data set stands on the document
        // in hand. Reading INVNO at that moment tells which invoice of a range this is; without a
        // data module the number is recorded as 0.
        printer = std::make_unique<ScopedReportPrinter>([this](const RenderedReport &, const Report &r) {
            printed << r.name;
            dialogs << r.showPrintDialog;
            QVariant no;
            if (I_RptDataModule)
                no = I_RptDataModule->cdsInvMasVch.FieldByName(QStringLiteral("INVNO")).Value();
            numbers << no.toInt();
        });
    }
    void TearDown() override {
        // The callback reads the report data module and this fixture's lists, so it is taken away
        // before the base class destroys the module.
        printer.reset();
        IvReportUiTest::TearDown();
    }
    // An invoice of the code: 3 claw hammers at 12.500 and 2 panel saws at 7.250 less 0.500.
    void invoice(int key, int no, int code = 1) {
        // AMOUNT is the sum before discount: 3 x 12.5 + 2 x 7.25 = 37.5 + 14.5 = 52. The 0.5
        // stands both in the header and on the saw line but is one discount, so the invoice comes
        // to 51.5.
        exec(QStringLiteral(
                 "INSERT INTO I_INVMAS (INVKEY, FIN_YR_CODE, TRAN_CODE, INVNO, INVDATE, AC_CODE, AMOUNT, "
                 "DISC_AMOUNT, CHARGEAMOUNT, TAX_AMOUNT, CURRENCY_CODE, TRAN_STATUS, TAX_INCLUSIVE) "
                 "VALUES (:K, 1, :C, :N, '2026-03-02', 'C0001', 52, 0.5, 0, 0, 'BHD', 'A', 'N')"),
             {{QStringLiteral("K"), key}, {QStringLiteral("C"), code}, {QStringLiteral("N"), no}});
        int sl = 1;
        // The quantities are written as 3.0 and 2.0 because both tuples must have the same type to
        // stand in one braced list.
        for (const auto &[prod, code1, desc, qty, price, disc] :
             {std::tuple{hammer, "HAM-1", "Claw hammer", 3.0, 12.5, 0.0},
              std::tuple{saw, "SAW-2", "Panel saw", 2.0, 7.25, 0.5}})
            exec(QStringLiteral(
                     "INSERT INTO I_INVDET (INVKEY, SLKEY, PRODKEY, PRODCODE, PRODDESC, LOCKEY, UNITKEY, "
                     "QUANTITY, PRICE, DISC_AMOUNT, AC_CODE, CAC_CODE, GAC_CODE, PRINT_ITEM) "
                     "VALUES (:K, :S, :P, :C, :D, 1, 1, :Q, :PR, :DI, 'X', 'X', 'X', 'Y')"),
                 {{QStringLiteral("K"), key},
                  {QStringLiteral("S"), sl++},
                  {QStringLiteral("P"), prod},
                  {QStringLiteral("C"), QString::fromLatin1(code1)},
                  {QStringLiteral("D"), QString::fromLatin1(desc)},
                  {QStringLiteral("Q"), qty},
                  {QStringLiteral("PR"), price},
                  {QStringLiteral("DI"), disc}});
    }
    // The transaction code is part of the search because an invoice and a cash memo may carry the
    // same number. An invoice whose count is still NULL reads as 0.
    double printCount(int no, int code = 1) {
        return scalar(QStringLiteral(
                          "SELECT COALESCE(PRINTCOUNT, 0) FROM I_INVMAS WHERE INVNO = :N AND TRAN_CODE = :C"),
                      {{QStringLiteral("N"), no}, {QStringLiteral("C"), code}})
            .toDouble();
    }
    // Opens the print dialog for the invoice and answers it: output, range, company details.
    void printThroughDialog(int no, const QString &output, int from, int to, bool company = true) {
        // Set up before the dialog is asked for, because the call that opens it returns only after
        // the dialog has been answered. The cast inside relies on the class name given here.
        ScopedDialogAnswerer answer(QStringLiteral("TI_VchPrnDlgForm"), [&](QDialog &d) {
            auto &dlg = static_cast<TI_VchPrnDlgForm &>(d);
            // Nothing has been chosen yet, so this is the template the dialog offers by itself for
            // an invoice.
            EXPECT_EQ(dlg.cxlkpcbRptTemplate->currentText(), QStringLiteral("Invoice Pre-Printed"));
            // The output comes first because the range group follows it: shown for the printer,
            // hidden for a file.
            dlg.cxcbOutput->setCurrentText(output);
            EXPECT_EQ(dlg.cxGBMultiple->isVisibleTo(&dlg), output == QLatin1String("Printer"));
            dlg.cxSpFrom->setValue(from);
            dlg.cxSpTo->setValue(to);
            dlg.cxchkPrintComp->setChecked(company);
            dlg.cxbtnPrint->click();
            // Hands back the result the print button has left in the dialog.
            return dlg.result();
        });
        // The service is a slot that can be empty, so it is tested before being called.
        ASSERT_TRUE(InventoryServices.ShowInvVoucherPrintDialog);
        InventoryServices.ShowInvVoucherPrintDialog(1, no, QStringLiteral("INV"));
        // Shows that the dialog really came up, once. Otherwise the checks inside the answerer
        // would have been passed over in silence.
        EXPECT_EQ(answer.count(), 1);
    }
    int hammer = 0, saw = 0;
    // Held by pointer so that TearDown can end the interception at a chosen moment, ahead of the
    // base class.
    std::unique_ptr<ScopedReportPrinter> printer;
    QStringList printed;
    QList<bool> dialogs;
    QList<int> numbers;
};

}  // namespace

TEST_F(IvDocumentPrintTest, AnInvoiceToPdfCarriesItsLinesTotalAndWords) {
    invoice(1, 12);
    printThroughDialog(12, QStringLiteral("PDF"), 12, 12);
    const QString pdf = QDir(UserDocumentsFolder).filePath(QStringLiteral("Invoice.pdf"));
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const QString text = IvPdfText(pdf);
    // The amounts are 3 x 12.5 = 37.500, 2 x 7.25 - 0.5 = 14.000 and their sum 51.500, so the line
    // discount has to be taken off once and only once.
    for (const char *s :
         {"INVOICE", "Harbour Traders", "HAM-1", "Claw hammer", "Panel saw", "37.500", "14.000", "51.500"})
        EXPECT_TRUE(text.contains(QLatin1String(s))) << s << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Test Trading Co"), Qt::CaseInsensitive));
    // The invoice has not been printed before, so it must not be marked as a copy.
    EXPECT_FALSE(text.contains(QLatin1String("DUPLICATE")));
    EXPECT_EQ(printCount(12), 0);  // files are not printouts
}

TEST_F(IvDocumentPrintTest, APrinterRangePrintsEachInvoiceOnceAndCountsOnlyThose) {
    invoice(1, 5);
    invoice(2, 6);
    invoice(3, 7);
    // Its number lies inside the range 5 to 7, so a search by number alone would print and count
    // it too.
    invoice(4, 6, 21);  // a cash memo of the same number
    printThroughDialog(5, QStringLiteral("Printer"), 5, 7);
    // Each number once and in rising order, which also shows that the cash memo did not slip in as
    // a second 6.
    EXPECT_EQ(numbers, (QList<int>{5, 6, 7}));
    // A range goes out without the printer's dialog, which would otherwise come up for each of the
    // three invoices.
    EXPECT_EQ(dialogs, (QList<bool>{false, false, false}));
    EXPECT_TRUE(ReportShowPrintDialog);  // the other reports still ask for the printer's dialog
    for (int n : {5, 6, 7}) EXPECT_EQ(printCount(n), 1) << n;
    EXPECT_EQ(printCount(6, 21), 0);

    // One number asks for the printer; a reversed range prints nothing.
    printed.clear(), dialogs.clear(), numbers.clear();
    // The same number at both ends counts as a single document, for which the printer's dialog is
    // wanted.
    printThroughDialog(5, QStringLiteral("Printer"), 5, 5);
    EXPECT_EQ(dialogs, (QList<bool>{true}));
    // One from the range before and one from this printout.
    EXPECT_EQ(printCount(5), 2);
    printed.clear();
    // From 7 to 5 holds no number. The counts stay too: invoice 7 keeps the 1 it got from the
    // first range.
    printThroughDialog(5, QStringLiteral("Printer"), 7, 5);
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_EQ(printCount(7), 1);
    // The printed invoice says it is a copy the next time.
    EXPECT_EQ(I_RptDataModule->cdsInvMasVch.FieldByName(QStringLiteral("PrintStatus")).AsString(),
              QStringLiteral("DUPLICATE"));
    // The template list belongs to the shared data module, so a filter left on it would hide
    // templates from whatever reads it next.
    EXPECT_FALSE(I_RptDataModule->cdsIVRptTemplateL.Filtered());
}

TEST_F(IvDocumentPrintTest, DirectPrintUsesTheFirstTemplateWithEveryOptionAndRestoresTheScreen) {
    invoice(1, 9);
    ASSERT_TRUE(InventoryServices.PrintInvVoucherDirect);
    // This way opens no dialog, so template, output and options all have to come from the call
    // itself.
    InventoryServices.PrintInvVoucherDirect(1, 9, QStringLiteral("INV"));
    EXPECT_EQ(printed, QStringList{QStringLiteral("INVVchReport")});
    EXPECT_EQ(dialogs, QList<bool>{false});
    // The report object stays available under its name after printing, and its file name tells
    // which template was loaded last. It is the same one the dialog offers first for an invoice.
    Report *r = InventoryVoucherReport(QStringLiteral("INVVchReport"));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->fileName.endsWith(QLatin1String("/IV/InvoicePrePrinted.rtm")))
        << r->fileName.toStdString();
    EXPECT_TRUE(I_RptDataModule->PrintCompDet && I_RptDataModule->PrintPageNo &&
                I_RptDataModule->PrintLocation);
    // Direct printing switches the output to the printer and the printer's dialog off for its own
    // run. Both must be back afterwards, as they are kept in the data module that other reports
    // share.
    EXPECT_EQ(I_RptDataModule->SendOutput, ReportChoice::Screen);
    EXPECT_TRUE(I_RptDataModule->ShowPrintDialog);
    EXPECT_EQ(printCount(9), 0);  // only the dialog's printer output counts
}

TEST_F(IvDocumentPrintTest, WithoutCompanyDetailsTheCompanyBlockIsHidden) {
    invoice(1, 3);
    printThroughDialog(3, QStringLiteral("PDF"), 3, 3, false);
    const QString text = IvPdfText(QDir(UserDocumentsFolder).filePath(QStringLiteral("Invoice.pdf")));
    // Checked first, so that the missing company name below cannot come from a page without any
    // text.
    EXPECT_TRUE(text.contains(QLatin1String("Claw hammer")));
    EXPECT_FALSE(text.contains(QLatin1String("Test Trading Co"), Qt::CaseInsensitive)) << text.toStdString();
}

TEST_F(IvDocumentPrintTest, EveryShippedTemplateLoadsForItsDocumentKind) {
    // Makes sure the voucher reports exist before they are looked up by name in the loop.
    EnsureInventoryVoucherOutput();
    // Takes the folder above IVReportsFolder, since the installer puts the inventory templates
    // into the IV folder itself.
    InstallMissingTemplates(QFileInfo(IVReportsFolder).absolutePath());
    // Lists only the files that do not use the invoice layout. The other 6 of the 20 fall back to
    // INVVchReport in the loop, and so would a file whose name is spelled differently here than on
    // disk.
    const QHash<QString, QString> layoutOf = {
        {QStringLiteral("Quote.rtm"), QStringLiteral("QUOVchReport")},
        {QStringLiteral("SalesOrder.rtm"), QStringLiteral("QUOVchReport")},
        {QStringLiteral("DelOrder.rtm"), QStringLiteral("DOVchReport")},
        {QStringLiteral("DO without Price.rtm"), QStringLiteral("DOVchReport")},
        {QStringLiteral("SalesReturn.rtm"), QStringLiteral("SRVchReport")},
        {QStringLiteral("PchOrder.rtm"), QStringLiteral("POVchReport")},
        {QStringLiteral("Purchase.rtm"), QStringLiteral("PCHVchReport")},
        {QStringLiteral("PchReturn.rtm"), QStringLiteral("PRVchReport")},
        {QStringLiteral("StkTranfer.rtm"), QStringLiteral("STFVchReport")},
        {QStringLiteral("StkAdjust.rtm"), QStringLiteral("ADJVchReport")},
        {QStringLiteral("GRV.rtm"), QStringLiteral("GRVVchReport")},
        {QStringLiteral("GRVReturn.rtm"), QStringLiteral("GRRVchReport")},
        {QStringLiteral("DOReturn.rtm"), QStringLiteral("DORVchReport")},
        {QStringLiteral("Purchase Costing.rtm"), QStringLiteral("PchCosVchReport")}};
    const QStringList files = QDir(IVReportsFolder).entryList({QStringLiteral("*.rtm")});
    // Keeps the loop from passing over an empty or partly filled folder. The number has to change
    // whenever a shipped template is added or dropped.
    EXPECT_EQ(files.size(), 20);
    for (const QString &f : files) {
        // Adds the file name to a failure, which would otherwise not tell the templates apart.
        SCOPED_TRACE(f.toStdString());
        Report *r = InventoryVoucherReport(layoutOf.value(f, QStringLiteral("INVVchReport")));
        ASSERT_TRUE(r);
        EXPECT_NO_THROW(r->load(QDir(IVReportsFolder).filePath(f)));
    }
}

// A delivery order printed through the print dialog to PDF with its shipped template: the heading, the
// customer, the lines with their quantities and prices, and the total.
TEST_F(IvDocumentPrintTest, ADeliveryOrderToPdfCarriesItsLinesAndTotal) {
    // The amount is 3 x 12.5 + 2 x 7.25 = 52, here without any discount, so the saw line prints as
    // 14.500 and not as the 14.000 of the invoice.
    exec(QStringLiteral(
        "INSERT INTO I_DOMAS (DOKEY, FIN_YR_CODE, TRAN_CODE, DONO, DODATE, AC_CODE, AMOUNT, DISC_AMOUNT, "
        "CHARGEAMOUNT, TAX_AMOUNT, CURRENCY_CODE, CONV_RATE, TRAN_STATUS, STATUS, TAX_INCLUSIVE, OURREF) "
        "VALUES (1, 1, 32, 14, '2026-03-04', 'C0001', 52, 0, 0, 0, 'BHD', 1, 'A', 'O', 'N', 'SITE-9')"));
    int sl = 1;
    // One line number per tuple, counted from 1. The quantity is bound once and used for both
    // QUANTITY and TOTALQTY.
    for (const auto &[prod, code1, desc, qty, price] : {std::tuple{hammer, "HAM-1", "Claw hammer", 3.0, 12.5},
                                                        std::tuple{saw, "SAW-2", "Panel saw", 2.0, 7.25}})
        exec(QStringLiteral(
                 "INSERT INTO I_DODET (DOKEY, SLKEY, PRODKEY, PRODCODE, PRODDESC, LOCKEY, UNITKEY, "
                 "QUANTITY, PRICE, DISC_AMOUNT, TOTALQTY) VALUES (1, :S, :P, :C, :D, 1, 1, :Q, :PR, 0, :Q)"),
             {{QStringLiteral("S"), sl++},
              {QStringLiteral("P"), prod},
              {QStringLiteral("C"), QString::fromLatin1(code1)},
              {QStringLiteral("D"), QString::fromLatin1(desc)},
              {QStringLiteral("Q"), qty},
              {QStringLiteral("PR"), price}});
    {
        ScopedDialogAnswerer answer(QStringLiteral("TI_VchPrnDlgForm"), [](QDialog &d) {
            auto &dlg = static_cast<TI_VchPrnDlgForm &>(d);
            // A combo box that cannot be edited ignores a text it does not hold and keeps its old
            // entry, so the next line makes sure the choice was taken.
            dlg.cxlkpcbRptTemplate->setCurrentText(QStringLiteral("Delivery Order"));
            EXPECT_EQ(dlg.cxlkpcbRptTemplate->currentText(), QStringLiteral("Delivery Order"));
            dlg.cxcbOutput->setCurrentText(QStringLiteral("PDF"));
            dlg.cxbtnPrint->click();
            return dlg.result();
        });
        ASSERT_TRUE(InventoryServices.ShowInvVoucherPrintDialog);
        InventoryServices.ShowInvVoucherPrintDialog(32, 14, QStringLiteral("DO"));
        EXPECT_EQ(answer.count(), 1);
    }
    const QString pdf = QDir(UserDocumentsFolder).filePath(QStringLiteral("Delivery Order.pdf"));
    // On failure the folder's contents are listed, which shows whether the file was written under
    // another name.
    ASSERT_TRUE(QFileInfo::exists(pdf)) << QDir(UserDocumentsFolder).entryList().join(' ').toStdString();
    const QString text = IvPdfText(pdf);
    for (const char *s :
         {"Harbour Traders", "HAM-1", "Claw hammer", "SAW-2", "Panel saw", "14", "37.500", "14.500"})
        EXPECT_TRUE(text.contains(QLatin1String(s))) << s << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("DELIVERY"), Qt::CaseInsensitive)) << text.toStdString();
}

// Each document that carries tax prints it between its line total and its net: 10 hammers at 15.000
// (150.000) less a discount of 5.000, with 10.000 of charges and 15.000 of tax, net 170.000, read back
// from the PDF of every shipped template of the kind.
TEST_F(IvDocumentPrintTest, ATaxedDocumentPrintsItsDiscountChargesAndTaxBetweenTotalAndNet) {
    // One row describes a document kind by its table and column names, so a single loop can fill
    // and print all of them.
    struct Case {
        const char *kind;  // the print kind
        int code;
        const char *header, *lines, *key, *number, *date;
        const char *charges;  // the header column of the charges
        const char *templ;    // the template's description in the dialog
        const char *pdf;
    };
    // Each row pairs a transaction code with one template. Code 1 appears twice because two
    // templates print the same invoice. The purchase and the purchase return keep their charges in
    // TOTCHARGEBC, the others in CHARGEAMOUNT.
    const Case cases[] = {
        {"INV", 1, "I_INVMAS", "I_INVDET", "INVKEY", "INVNO", "INVDATE", "CHARGEAMOUNT", "Sales Invoice",
         "Invoice"},
        {"INV", 1, "I_INVMAS", "I_INVDET", "INVKEY", "INVNO", "INVDATE", "CHARGEAMOUNT",
         "Invoice Pre-Printed", "Invoice"},
        {"INV", 21, "I_INVMAS", "I_INVDET", "INVKEY", "INVNO", "INVDATE", "CHARGEAMOUNT", "Cash Memo",
         "Invoice"},
        {"QUO", 30, "I_QUOTEMAS", "I_QUOTEDET", "QUOTEKEY", "QUOTENO", "QUOTEDATE", "CHARGEAMOUNT",
         "Quotation", "Quotation"},
        {"QUO", 31, "I_QUOTEMAS", "I_QUOTEDET", "QUOTEKEY", "QUOTENO", "QUOTEDATE", "CHARGEAMOUNT",
         "Sales Order", "Sales Order"},
        {"DO", 32, "I_DOMAS", "I_DODET", "DOKEY", "DONO", "DODATE", "CHARGEAMOUNT", "Delivery Order",
         "Delivery Order"},
        {"SR", 11, "I_SRMAS", "I_SRDET", "SRKEY", "SRNO", "SRDATE", "CHARGEAMOUNT", "Sales Return",
         "Sales Return"},
        {"PO", 35, "I_POMAS", "I_PODET", "POKEY", "PONO", "PODATE", "CHARGEAMOUNT", "Purchase Order",
         "Purchase Order"},
        {"PCH", 2, "I_PCHMAS", "I_PCHDET", "PCHKEY", "PCHNO", "PCHDATE", "TOTCHARGEBC", "Purchase",
         "Purchase"},
        {"PR", 10, "I_PRMAS", "I_PRDET", "PRKEY", "PRNO", "PRDATE", "TOTCHARGEBC", "Purchase Return",
         "Purchase Return"},
    };
    // Raised before use, so the first document gets 51. The same value serves as key and as
    // document number, which keeps both distinct across rows that share a table.
    int key = 50;
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.templ)).arg(c.code).toStdString());
        ++key;
        // Holds for purchases and purchase returns only. A purchase order is not among them,
        // although it is a purchasing document.
        const bool purchaseSide = QLatin1String(c.header) == QLatin1String("I_PCHMAS") ||
                                  QLatin1String(c.header) == QLatin1String("I_PRMAS");
        // Table and column names cannot be bound as parameters, so they are put into the text and
        // only values are bound. %6 and %7 bring their own comma, or nothing at all, which keeps
        // both lists equally long. For the purchase side they add ACCAMOUNT with the net: 150 - 5
        // + 10 + 15 = 170.
        exec(QStringLiteral(
                 "INSERT INTO %1 (%2, FIN_YR_CODE, TRAN_CODE, %3, %4, AC_CODE, AMOUNT, DISC_AMOUNT, "
                 "%5, TAX_AMOUNT, %6CURRENCY_CODE, CONV_RATE, TRAN_STATUS, TAX_INCLUSIVE) VALUES "
                 "(:K, 1, :C, :K, '2026-03-02', 'C0001', 150, 5, 10, 15, %7'BHD', 1, 'A', 'N')")
                 .arg(QLatin1String(c.header), QLatin1String(c.key), QLatin1String(c.number),
                      QLatin1String(c.date), QLatin1String(c.charges),
                      purchaseSide ? QStringLiteral("ACCAMOUNT, ") : QString(),
                      purchaseSide ? QStringLiteral("170, ") : QString()),
             {{QStringLiteral("K"), key}, {QStringLiteral("C"), c.code}});
        // Invoice and sales return lines take three account columns, purchase and purchase return
        // lines only AC_CODE, and quotation, order and delivery lines none.
        const bool costed = QLatin1String(c.lines) == QLatin1String("I_INVDET") ||
                            QLatin1String(c.lines) == QLatin1String("I_SRDET");
        const bool accounted = costed || purchaseSide;
        exec(QStringLiteral(
                 "INSERT INTO %1 (%2, SLKEY, PRODKEY, PRODCODE, PRODDESC, LOCKEY, UNITKEY, QUANTITY, "
                 "PRICE, DISC_AMOUNT%3) VALUES (:K, 1, :P, 'HAM-1', 'Claw hammer', 1, 1, 10, 15, 0%4)")
                 .arg(QLatin1String(c.lines), QLatin1String(c.key),
                      costed ? QStringLiteral(", AC_CODE, CAC_CODE, GAC_CODE")
                             : (accounted ? QStringLiteral(", AC_CODE") : QString()),
                      costed ? QStringLiteral(", 'X', 'X', 'X'")
                             : (accounted ? QStringLiteral(", 'X'") : QString())),
             {{QStringLiteral("K"), key}, {QStringLiteral("P"), hammer}});
        // Only invoice lines have this column filled, so it is set afterwards instead of adding
        // another variant to the insert.
        if (QLatin1String(c.lines) == QLatin1String("I_INVDET"))
            exec(QStringLiteral("UPDATE I_INVDET SET PRINT_ITEM = 'Y' WHERE INVKEY = :K"),
                 {{QStringLiteral("K"), key}});
        // Several rows write to the same file, the three invoice kinds all to Invoice.pdf. Without
        // the removal a row that printed nothing would be checked against the output of the row
        // before.
        QFile::remove(QDir(UserDocumentsFolder).filePath(QLatin1String(c.pdf) + QStringLiteral(".pdf")));
        ScopedDialogAnswerer answer(QStringLiteral("TI_VchPrnDlgForm"), [&](QDialog &d) {
            auto &dlg = static_cast<TI_VchPrnDlgForm &>(d);
            dlg.cxlkpcbRptTemplate->setCurrentText(QLatin1String(c.templ));
            EXPECT_EQ(dlg.cxlkpcbRptTemplate->currentText(), QLatin1String(c.templ));
            dlg.cxcbOutput->setCurrentText(QStringLiteral("PDF"));
            dlg.cxbtnPrint->click();
            return dlg.result();
        });
        // The key doubles as the document number here, as the insert above stored it in both
        // columns.
        InventoryServices.ShowInvVoucherPrintDialog(c.code, key, QLatin1String(c.kind));
        const QString text =
            IvPdfText(QDir(UserDocumentsFolder).filePath(QLatin1String(c.pdf) + QStringLiteral(".pdf")));
        // These are regular expressions: " +" stands for one or more spaces, not for a plus sign.
        // Label and amount therefore have to follow each other directly in the text, so an amount
        // printed beside the wrong label fails.
        for (const char *line : {"Total +150.000", "Discount +5.000", "Other Charges +10.000", "Tax +15.000",
                                 "Net Amount +170.000"})
            EXPECT_TRUE(text.contains(QRegularExpression(QLatin1String(line)))) << line << "\n"
                                                                                << text.toStdString();
    }
}
