// Voucher printing through templates: the three kinds to PDF, the data a template reads, the print
// dialog and direct printing, the template checks and the shipped templates.
#include "tests/reports/finance/FinanceFixture.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/SearchEx.h"
#include "accounts/documents/ui/Jv.h"
#include "accounts/documents/ui/Receipt.h"
#include "platform/data/DataSet.h"
#include "platform/report/Pipeline.h"
#include "platform/report/ReportDevices.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "reports/finance/VchPrnDlg.h"
#include "reports/templates/ShippedTemplates.h"
#include "shell/Session.h"
#include "shell/TarvenMenus.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/ReportPreparation.h"
#include "shell/core/SessionState.h"
#include "tests/support/ScopedReportPrinter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>

#include <memory>

using namespace fin;

namespace {

// Checks voucher printing from the choice of template to the finished page. Most tests set the
// voucher, kind, template and output on the shared fin module through printToPdf(), then look at
// the PDF's text or at the datasets the template read. Output meant for a printer goes to a
// callback that records it and writes a PDF instead. Since fin keeps its settings between prints,
// a setting that printToPdf() does not set itself carries over to the next print. The later tests
// drive the print dialog, direct printing, the shipped templates and the voucher screens.
class VoucherPrintTest : public FinanceTest {
protected:
    // A failed ASSERT in the base SetUp returns from that function alone, so the failure is tested
    // again here before the printer is replaced.
    void SetUp() override {
        FinanceTest::SetUp();
        if (HasFatalFailure())
            return;
        printer =
            std::make_unique<ScopedReportPrinter>([this](const RenderedReport &r, const Report &settings) {
                // Takes the number from fin at the moment of output, so a range shows up as its
                // voucher numbers in printing order.
                printed << fin->VchNo;
                dialogs << settings.showPrintDialog;
                // The path is the same for each job; tests tell the jobs apart by the two lists,
                // not by files.
                writeReportPdf(r, QDir(UserDocumentsFolder).filePath(QStringLiteral("printed.pdf")));
            });
    }
    void TearDown() override {
        // The callback uses fin and this fixture, so it is removed before the base class takes its
        // parts down.
        printer.reset();
        FinanceTest::TearDown();
    }
    // Prints one voucher of the open year to PDF through the named template; the text pdftotext finds.
    QString printToPdf(int code, int vchNo, const QString &kind, const QString &templateName) {
        fin->SetVchTranCode(code);
        fin->SetVchNo(vchNo);
        fin->SetVchType(kind);
        // Turned on for each call, so the company's name is expected on the page; tests look for
        // it.
        fin->SetPrintCompDet(true);
        fin->SetVchRtmName(templateName);
        fin->SetSendOutput(ReportChoice::Pdf, false);
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // After a failure the text is still read from the last output file.
        EXPECT_TRUE(fin->PrintByKind());
        return pdfText(fin->LastOutputFile());
    }
    // One number gives the voucher number, the day in July and the amount: 5 posts voucher 5 of 5
    // July 2027 with 5.00 on each side. It must therefore be a valid day, 1 to 31.
    void postVoucherNumbered(int n) {
        DbTransaction tr(db());
        postVoucher(tr, {.tranCode = 5,
                         .finYrCode = 2,
                         .voucherNo = n,
                         .voucherDate = QDate(2027, 7, n),
                         .acCode = kBank,
                         .lines = {{kExpense, 1.0 * n, "D"}, {kBank, 1.0 * n, "C"}}});
        tr.commit();
    }
    // Reads the current record of the header dataset that the latest print filled, so call it
    // after printing.
    QVariant head(const char *field) {
        return fin->cdsTranHeadVchL.FieldByName(QString::fromLatin1(field)).Value();
    }
    std::unique_ptr<ScopedReportPrinter> printer;
    // Grows in step with dialogs, one entry in each per printed voucher. Clear both before
    // comparing another run.
    QList<int> printed;
    QList<bool> dialogs;
};

TEST_F(VoucherPrintTest, EachKindPrintsThroughItsTemplateToPdf) {
    struct Case {
        int code, vchNo;
        QString kind, templateName;
        QStringList expected;
    };
    // The letter selects the printing route: A for posted vouchers, B for code 8 and C for the
    // recurring code 6. Each list mixes headings, figures and the amount in words, so 12.25 must
    // also appear as "Twelve".
    const std::vector<Case> cases = {
        {5, 13, "A", "Journal.rtm", {"JOURNAL", "13", kExpense, kBank, "12.25", "Twelve"}},
        {3,
         7,
         "A",
         "Receipt.rtm",
         {"RECEIPT", "7", "BANK ACCOUNT", kCustomer, "CUSTOMER A", "110.00", "One Hundred Ten", "INV# 3"}},
        {1, 4, "A", "Tax Invoice.rtm", {"INVOICE", "4", "CUSTOMER A", "40.00", "Forty"}},
        {8, 21, "B", "PDCReceipt.rtm", {"21", "CHQ5521", "75.50", "Seventy Five", "CUSTOMER A"}},
        {6, 21, "C", "Recurring Voucher.rtm", {"RECURRING", "21", "Postings left", "350.00", kExpense}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.templateName.toStdString());
        const QString text = printToPdf(c.code, c.vchNo, c.kind, c.templateName);
        for (const QString &e : c.expected)
            EXPECT_TRUE(text.contains(e)) << e.toStdString() << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Test Trading Co")));
        // No words for an amount of nothing: the exempt invoice prints no tax in words.
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\\bNil\\b")))) << text.toStdString();
    }
    // Narrations print unless turned off.
    EXPECT_TRUE(printToPdf(6, 21, "C", "Recurring Voucher.rtm").contains(QStringLiteral("Monthly rent")));
    // printToPdf() does not touch this setting, so it still holds in the next call and has to be
    // put back afterwards.
    fin->SetPrintNarr(false);
    EXPECT_FALSE(printToPdf(6, 21, "C", "Recurring Voucher.rtm").contains(QStringLiteral("Monthly rent")));
    fin->SetPrintNarr(true);
}

// A recurring voucher prints what the accounts data module holds (as the recurring-voucher screen loaded
// it), and the saved template when nothing is loaded.
TEST_F(VoucherPrintTest, RecurringVoucherPrintsWhatTheScreenHolds) {
    DataSet &head = dmAccounts->cdsPJHdrTrans;
    // The year is a parameter of the header query, so it has to be set before the reopening that
    // uses it.
    head.SetParam(QStringLiteral("fin_yr_code"), 2);
    dmAccounts->PJHdrTrans.Reopen();
    if (!dmAccounts->cdsPJDetTrans.Active())
        dmAccounts->cdsPJDetTrans.Open();
    ASSERT_TRUE(head.Locate(QStringLiteral("VOUCHER_NO"), 21));
    // Changes the stored lines behind the loaded dataset. From here the two sources differ, 350.00
    // in memory and 999.00 in the table, so the printed figure tells which one was read.
    exec(QStringLiteral("UPDATE PJDET SET FC_AMOUNT = 999 WHERE TRAN_CODE = 6"));
    QString text = printToPdf(6, 21, "C", "Recurring Voucher.rtm");
    EXPECT_TRUE(text.contains(QStringLiteral("350.00"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("999.00")));
    // With the lines and the header closed, the print has to fall back on the stored template and
    // shows 999.00.
    dmAccounts->cdsPJDetTrans.Close();
    head.Close();
    text = printToPdf(6, 21, "C", "Recurring Voucher.rtm");
    EXPECT_TRUE(text.contains(QStringLiteral("999.00"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("BANK ACCOUNT")));
}

// The receipt shows the cheque each line was paid by, its number and date, read back from the PDF.
TEST_F(VoucherPrintTest, TheReceiptPrintsTheChequeOfItsLine) {
    // The date is stored year first and expected on paper day first: 2027-02-04 prints as
    // 04/02/2027.
    exec(QStringLiteral("UPDATE TRANDET SET CHEQUE_NO = 'CHQ-7701', CHEQUE_DATE = '2027-02-04', BANK = 'NBB' "
                        "WHERE TRAN_CODE = 3 AND TRAN_NO = %1")
             .arg(receipt7));
    const QString text = printToPdf(3, 7, "A", "Receipt.rtm");
    for (const char *e : {"Cheque No/Date", "CHQ-7701", "04/02/2027", "CUSTOMER A", "110.00"})
        EXPECT_TRUE(text.contains(QLatin1String(e))) << e << "\n" << text.toStdString();
}

TEST_F(VoucherPrintTest, WhatTheHeaderAndLinesOffer) {
    // The returned text is not needed here; the call is made to fill the header and line datasets
    // read below.
    printToPdf(3, 7, "A", "Receipt.rtm");
    // A receipt shows the balance of its first line's party, and the allocation it settles.
    EXPECT_NEAR(head("CurrentBalance").toDouble(), fin->GetCurrentBalance(kCustomer).toDouble(), 1e-9);
    EXPECT_NEAR(head("samount").toDouble(), 110, 1e-9);
    EXPECT_EQ(head("samount_currency").toString(), QStringLiteral("USD"));
    EXPECT_TRUE(head("samount_inwords").toString().contains(QStringLiteral("One Hundred Ten")));
    // The leading space belongs to the text, before each part of document, currency and amount.
    EXPECT_EQ(fin->AgainstVoucherText(), QStringLiteral(" INV# 3 USD 110"));
    // The flag is a text to print, empty for a live voucher, and not a yes or no value.
    EXPECT_EQ(head("IsCancelled").toString(), QString());
    EXPECT_EQ(head("PrintStatus").toString(), QString());
    // The JV has no allocations: nothing in the allocation fields and no against text.
    printToPdf(5, 13, "A", "Journal.rtm");
    // Without an allocation the amount is null and not zero, so a template has no figure to show.
    EXPECT_TRUE(head("samount").isNull());
    EXPECT_TRUE(head("samount_currency").toString().isEmpty());
    EXPECT_TRUE(fin->AgainstVoucherText().isEmpty());
    // Printing walks through the lines, so the cursor is put back on the first one before its
    // serial number is read.
    fin->cdsTranDetVchL.First();
    EXPECT_EQ(fin->cdsTranDetVchL.FieldByName(QStringLiteral("SNO")).AsInteger(), 1);

    // Line fields: a cheque date, an exempt line, a line discount; a cancelled voucher still prints.
    exec(QStringLiteral("UPDATE TRANDET SET CHEQUE_DATE = '2024-03-05', DISC_AMOUNT = 25 WHERE TRAN_CODE = 3 "
                        "AND TRAN_NO = :N"),
         {{QStringLiteral("N"), receipt7}});
    exec(QStringLiteral("UPDATE TRANHEAD SET TRAN_STATUS = 'C' WHERE TRAN_CODE = 3 AND TRAN_NO = :N"),
         {{QStringLiteral("N"), receipt7}});
    const QString text = printToPdf(3, 7, "A", "Receipt.rtm");
    EXPECT_TRUE(text.contains(QStringLiteral("CANCELLED")));
    DataSet &line = fin->cdsTranDetVchL;
    // Spreads the digits of day, month and year with two spaces between them: 5 March 2024 is
    // 05032024 and becomes "0  5  0  3  2  0  2  4".
    EXPECT_EQ(line.FieldByName(QStringLiteral("ChequeDateExt")).AsString(),
              QStringLiteral("0  5  0  3  2  0  2  4"));
    EXPECT_EQ(line.FieldByName(QStringLiteral("tax_perc_desc")).AsString(), QStringLiteral("Exempt"));
    // The stored discount of 25 is turned negative, so that it reads as a deduction beside its
    // "Less Discount" label.
    EXPECT_EQ(line.FieldByName(QStringLiteral("adiscount")).AsFloat(), -25);
    EXPECT_EQ(line.FieldByName(QStringLiteral("adiscount_desc")).AsString(), QStringLiteral("Less Discount"));
    // Receipts show their credit lines as stored, their debit lines negative.
    EXPECT_NEAR(line.FieldByName(QStringLiteral("aamount")).AsFloat(), 110, 1e-9);
}

TEST_F(VoucherPrintTest, TaxSplitsByStateOnlyInRupees) {
    exec(QStringLiteral(
        "INSERT INTO BRANCH (BRANCH_CODE, BRANCH_NAME, REGNO1) VALUES ('B1', 'Main', '29ABCDE')"));
    // The party's number starts with 29 like the branch's; the cases below change those two
    // leading digits.
    exec(QStringLiteral("INSERT INTO PARTYMAS (AC_CODE, REGNO1) VALUES (:C, '29XYZ')"),
         {{QStringLiteral("C"), kCustomer}});
    exec(QStringLiteral(
             "UPDATE TRANHEAD SET TAX_AMOUNT = 8, BRANCH_CODE = 'B1' WHERE TRAN_CODE = 1 AND TRAN_NO = :N"),
         {{QStringLiteral("N"), usdInvoice}});
    struct Case {
        QString base, partyReg;
        // A null QVariant means the field itself must be null, which is a different result from
        // 0.0.
        QVariant tax1, tax3;
    };
    // The tax is 8 throughout. In BHD there is no split; in INR with 29 on both sides TAX1 takes
    // half, 4, and TAX3 is 0; with 07 against the branch's 29 TAX1 is 0 and TAX3 takes all 8.
    for (const Case &c : {Case{"BHD", "29XYZ", QVariant(), QVariant()}, Case{"INR", "29XYZ", 4.0, 0.0},
                          Case{"INR", "07XYZ", 0.0, 8.0}}) {
        SCOPED_TRACE((c.base + " " + c.partyReg).toStdString());
        dmAccounts->SetAC_BaseCurrency(c.base);
        exec(QStringLiteral("UPDATE PARTYMAS SET REGNO1 = :R WHERE AC_CODE = :C"),
             {{QStringLiteral("R"), c.partyReg}, {QStringLiteral("C"), kCustomer}});
        printToPdf(1, 4, "A", "Tax Invoice.rtm");
        // Null converts to 0.0, so the amounts alone could not tell an absent tax from a tax of
        // zero.
        EXPECT_EQ(head("TAX1_AMOUNT").isNull(), c.tax1.isNull());
        EXPECT_NEAR(head("TAX1_AMOUNT").toDouble(), c.tax1.toDouble(), 1e-9);
        EXPECT_NEAR(head("TAX3_AMOUNT").toDouble(), c.tax3.toDouble(), 1e-9);
    }
}

TEST_F(VoucherPrintTest, PrintingErrors) {
    ScopedMessageAnswerer answers;
    // Names holding a folder separator, a parent folder or a drive are refused as soon as they are
    // set, before a voucher is looked up.
    for (const QString &bad : {QStringLiteral("../System/x.rtm"), QStringLiteral("a/b.rtm"),
                               QStringLiteral("a\\b.rtm"), QStringLiteral(".."), QStringLiteral("C:x.rtm")})
        EXPECT_THROW(fin->SetVchRtmName(bad), EFinRptError) << bad.toStdString();
    fin->SetVchTranCode(5);
    // A well-formed name is accepted here although the file does not exist; the error comes with
    // the printing.
    fin->SetVchRtmName(QStringLiteral("Missing.rtm"));
    EXPECT_THROW(fin->PrintVoucher_TypeA(5, 13), EFinRptError);
    fin->SetVchRtmName(QString());  // no template chosen
    EXPECT_THROW(fin->PrintVoucher_TypeB(8, 21), EFinRptError);
    // A voucher that is not there (or of another year) is told of for each kind, and nothing is output.
    EXPECT_FALSE(fin->PrintVoucher_TypeA(5, 4444));
    // The template name is still empty at this point, yet the answer is false and no exception: a
    // missing voucher is noticed before a missing template.
    EXPECT_FALSE(fin->PrintVoucher_TypeB(9, 21));
    EXPECT_FALSE(fin->PrintVoucher_TypeC(6, 22));
    EXPECT_EQ(answers.texts().count(QStringLiteral("Sorry !!! No Records Found.")), 3);
    // Still the name for code 5, although calls with the codes 8, 9 and 6 came in between.
    EXPECT_EQ(fin->TranName(), QStringLiteral("Journal"));
    fin->SetVchTranCode(77);
    EXPECT_TRUE(fin->TranName().isEmpty());
}

TEST_F(VoucherPrintTest, PrinterRangeFromTheDialog) {
    for (int n : {5, 6, 7}) postVoucherNumbered(n);
    auto printRange = [this](int from, int to) {
        // Registered under the dialog's class name before the dialog opens, because the code
        // opening it waits until it is closed. The cast in the callback relies on that name.
        ScopedDialogAnswerer answer(QStringLiteral("TVchPrnDlgForm"), [from, to](QDialog &d) {
            auto &dlg = static_cast<TVchPrnDlgForm &>(d);
            dlg.rgPrintOption->button(1)->click();
            dlg.cxSpFrom->setValue(from);
            dlg.cxSpTo->setValue(to);
            dlg.cxbtnPrint->click();
            return dlg.result();
        });
        ShowVoucherPrintDialog(5, 5, QStringLiteral("A"));
        // Shows that the dialog really opened, once; otherwise an empty printed list could pass
        // for a refused range.
        EXPECT_EQ(answer.count(), 1);
    };
    printRange(5, 7);
    EXPECT_EQ(printed, (QList<int>{5, 6, 7}));
    // Three vouchers go out without the printer's dialog, which would otherwise come up for each
    // of them.
    EXPECT_EQ(dialogs, (QList<bool>{false, false, false}));
    EXPECT_TRUE(ReportShowPrintDialog);  // the other reports still ask for the printer's dialog
    printed.clear(), dialogs.clear();
    printRange(5, 5);
    EXPECT_EQ(printed, QList<int>{5});
    // A range of one voucher counts as a single print, so the printer's dialog is asked for.
    EXPECT_EQ(dialogs, QList<bool>{true});
    printed.clear();
    // A range that runs backwards prints nothing and is not turned round.
    printRange(7, 5);
    EXPECT_TRUE(printed.isEmpty());
    // Printed twice: a duplicate now; the receipt with the same number is not touched.
    EXPECT_EQ(scalar("SELECT PRINTCOUNT FROM TRANHEAD WHERE TRAN_CODE = 5 AND VOUCHER_NO = 5").toInt(), 2);
    // Journal 7 was printed above, so this count stays null only if the update matches the
    // transaction code as well as the number.
    EXPECT_TRUE(scalar("SELECT PRINTCOUNT FROM TRANHEAD WHERE TRAN_CODE = 3 AND VOUCHER_NO = 7").isNull());
    printToPdf(5, 5, "A", "Journal.rtm");
    EXPECT_EQ(head("PrintStatus").toString(), QStringLiteral("DUPLICATE"));
    // The template list is shared, so a filter left on it would hide templates from its next user.
    EXPECT_FALSE(fin->cdsAcRptTemplateL.Filtered());
}

TEST_F(VoucherPrintTest, DialogToPdfAndItsCompanySetting) {
    ScopedDialogAnswerer answer(QStringLiteral("TVchPrnDlgForm"), [](QDialog &d) {
        auto &dlg = static_cast<TVchPrnDlgForm &>(d);
        EXPECT_EQ(dlg.cxlkpcbRptTemplate->currentText(), QStringLiteral("Journal"));
        // isHidden() asks for the box's own state, so the answer does not depend on whether the
        // dialog is on screen.
        EXPECT_TRUE(dlg.cxGBMultiple->isHidden());
        dlg.rgPrintOption->button(3)->click();
        // A click toggles the box. The company name in the PDF and the stored "Y" below show that
        // it ended up checked.
        dlg.cxchkPrintComp->click();
        dlg.cxbtnPrint->click();
        return dlg.result();
    });
    ShowVoucherPrintDialog(5, 13, QStringLiteral("A"));
    EXPECT_TRUE(fin->LastOutputFile().endsWith(QLatin1String(".pdf"))) << fin->LastOutputFile().toStdString();
    EXPECT_TRUE(pdfText(fin->LastOutputFile()).contains(QStringLiteral("Test Trading Co")));
    // PDF output must not pass through the printer callback.
    EXPECT_TRUE(printed.isEmpty());
    QString setting;
    // "N" is handed in as the default, so the "Y" expected next has to come from the setting the
    // dialog saved.
    ReadLocalSetting(QStringLiteral("VchPrnDlg"), QStringLiteral("N"), setting);
    EXPECT_EQ(setting, QStringLiteral("Y"));
}

TEST_F(VoucherPrintTest, DirectPrintingUsesTheFirstTemplateAndRestoresTheScreen) {
    PrintVoucherDirect(5, 13, QStringLiteral("A"));
    EXPECT_EQ(printed, QList<int>{13});
    // Direct printing does not ask for the printer's dialog, yet the flag read below is on again
    // afterwards.
    EXPECT_EQ(dialogs, QList<bool>{false});
    EXPECT_TRUE(fin->PrintCompDet);
    // The name is set as a bare file name elsewhere in these tests but held as a full path, so the
    // end is compared.
    EXPECT_TRUE(fin->VchRtmName.endsWith(QLatin1String("/Journal.rtm")));
    EXPECT_EQ(fin->SendOutput, ReportChoice::Screen);
    EXPECT_TRUE(fin->ShowPrintDialogFlag());
    // Without a template row for the code the error is raised; the screen output comes back all the same.
    exec(QStringLiteral("DELETE FROM RPTTEMPLATES WHERE TRAN_CODE = 8"));
    // The exception leaves in the middle of printing, so the output choice and the filter checked
    // next must be restored on that path too.
    EXPECT_THROW(PrintVoucherDirect(8, 21, QStringLiteral("B")), EFinRptError);
    EXPECT_EQ(fin->SendOutput, ReportChoice::Screen);
    EXPECT_FALSE(fin->cdsAcRptTemplateL.Filtered());
}

TEST_F(VoucherPrintTest, EveryShippedTemplateRendersWithItsData) {
    // The templates have to be in the reports folder before the loop, since they are printed from
    // there by name.
    InstallMissingTemplates(ReportsFolder);
    MemoryPipeline head(QStringLiteral("plExpHead"),
                        {QStringLiteral("VOUCHER_NO"), QStringLiteral("VOUCHER_DATE")});
    head.addRow({31, QDate(2027, 2, 2)});
    MemoryPipeline lines(
        QStringLiteral("plExpDet"),
        QStringLiteral("ExpenseName Narration Cheque_No Cheque_date CashBankName DeptCode Job_No Amount")
            .split(QLatin1Char(' ')));
    // Values follow the order of the eight field names above: "Rent" is ExpenseName and 12.5 is
    // Amount.
    lines.addRow({"Rent", "February", "C1", QDate(2027, 2, 2), "Bank", "D1", "J1", 12.5});
    for (const QString &name : ShippedTemplateNames()) {
        SCOPED_TRACE(name.toStdString());
        // Shipped names carry their folder, such as "AC/Journal.rtm", but SetVchRtmName() refuses
        // a separator, so the bare file name is passed on.
        const QString file = QFileInfo(name).fileName();
        // The inventory documents' templates print through the inventory module (DocumentPrintTest).
        if (!name.startsWith(QLatin1String("AC/")))
            continue;
        // Statements and ageing print their own rows (StatementTest).
        if (file.startsWith(QLatin1String("Statement")) || file.startsWith(QLatin1String("Ageing")) ||
            file == QLatin1String("Outstanding Bills.rtm"))
            continue;
        if (file.startsWith(QLatin1String("PDC")))
            printToPdf(8, 21, "B", file);
        else if (file == QLatin1String("Recurring Voucher.rtm"))
            printToPdf(6, 21, "C", file);
        else if (file == QLatin1String("Expense Sheet.rtm")) {
            // The expense sheet takes its rows from the two memory pipelines, not from a voucher,
            // so the report is put together here and handed straight to PrintVoucher(). The
            // pipelines are bound by address and must outlive it.
            Report sheet;
            sheet.name = QStringLiteral("rptExpenseSheet");
            sheet.bindPipeline(&head);
            sheet.bindPipeline(&lines);
            fin->SetVchRtmName(file);
            fin->SetSendOutput(ReportChoice::Pdf);
            fin->PrintVoucher(sheet);
            EXPECT_TRUE(pdfText(fin->LastOutputFile()).contains(QStringLiteral("Rent")));
        } else
            EXPECT_TRUE(printToPdf(3, 7, "A", file).contains(QStringLiteral("Test Trading Co")));
    }
}

TEST_F(VoucherPrintTest, ShippedTemplatesInstallOnlyWhenMissing) {
    const QString reports = ReportsFolder;
    // The test writes files into this folder, so it stops unless the folder lies inside the
    // fixture's own share.
    ASSERT_TRUE(reports.startsWith(share)) << reports.toStdString();
    // Opening a file for writing does not create its folder.
    QDir().mkpath(reports + QStringLiteral("/AC"));
    QFile own(reports + QStringLiteral("/AC/Journal.rtm"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("user layout");
    // Closing writes the text to disk, so the installer finds a complete file, and lets the same
    // object be reopened for reading.
    own.close();
    const QStringList written = InstallMissingTemplates(reports);
    EXPECT_TRUE(written.contains(reports + QStringLiteral("/AC/Receipt.rtm")));
    EXPECT_FALSE(written.contains(reports + QStringLiteral("/AC/Journal.rtm")));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), QByteArray("user layout"));
    // After the first call nothing is missing, so a second one writes nothing and returns an empty
    // list.
    EXPECT_TRUE(InstallMissingTemplates(reports).isEmpty());
}

}  // namespace

// A journal and a cash receipt entered on their screens and saved print what was saved: the amount the
// words spell, the narrations and the reference, each account once; the transaction log holds the
// journal's figure, not its balanced header's zero and placeholder account.
TEST_F(VoucherPrintTest, PrintsWhatTheVoucherScreensSaved) {
    // The working date, rights and feature switches are global, and they are set before the forms
    // that work under them are created.
    WorkingDate = QDate(2027, 7, 20);
    CanAdd = CanEdit = CanDelete = CanPrint = true;
    IsTaxEnabled = MultiCurrencyEnabled = JobAllocationEnabled = DeptMandatory = SyncEnabled = false;
    CurrentPkgCode = QStringLiteral("AC");
    TSearchExForm::AcctConnection = &AcctDataConnection();
    const auto set = [](DataSet &ds, const char *field, const QVariant &value) {
        ds.FieldByName(QLatin1String(field)).SetValue(value);
    };

    ActiveMenuCaption = QStringLiteral("Journal Voucher");
    auto jv = std::make_unique<TJvForm>();
    jv->SetHint(QStringLiteral("5#0"));
    jv->show();
    jv->btnNew->click();
    set(jv->cdsTranHead, "REF_DOC_NO", QStringLiteral("INV-2044"));
    set(jv->cdsTranHead, "NARRATION2", QStringLiteral("March rent"));
    set(jv->cdsTranHead, "NARRATION", QStringLiteral("Accrued at month end"));
    // Two lines of 150, debit expense and credit bank, keep the voucher balanced. Each is posted
    // before the next is added.
    for (const auto &[account, narration, side] :
         {std::tuple{kExpense, "Rent expense", "D"}, std::tuple{kBank, "Paid by transfer", "C"}}) {
        jv->cxbtnAdd->click();
        set(jv->cdsTranDet, "AC_CODE", account);
        set(jv->cdsTranDet, "NARRATION", QLatin1String(narration));
        set(jv->cdsTranDet, "FC_AMOUNT", 150.0);
        set(jv->cdsTranDet, "DR_CR", QLatin1String(side));
        jv->cdsTranDet.Post();
    }
    jv->btnSave->click();
    // Back in browse state means the save went through. Otherwise the numbers read next would not
    // belong to a stored voucher.
    ASSERT_EQ(jv->cdsTranHead.State(), DataSetState::Browse);
    const int jvNo = jv->cdsTranHead.FieldByName(QStringLiteral("VOUCHER_NO")).AsInteger();
    const qint64 jvTranNo = jv->cdsTranHead.FieldByName(QStringLiteral("TRAN_NO")).AsLargeInt();
    // The datasets belong to the form, so the numbers are taken out first. With the form gone, the
    // print has to load the voucher from the database.
    jv.reset();
    QString text = printToPdf(5, jvNo, "A", "Journal.rtm");
    for (const char *e : {"INV-2044", "March rent", "Accrued at month end", "Rent expense",
                          "Paid by transfer", "One Hundred Fifty"})
        EXPECT_TRUE(text.contains(QLatin1String(e))) << e << "\n" << text.toStdString();
    // The gap between label and figure depends on the page layout, so any run of white space is
    // accepted.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Amount:\\s+150\\.00")).match(text).hasMatch())
        << text.toStdString();
    // Under Xvfb with MOLVO_SCREENSHOT_DIR=<folder>: the printed journal's first page as a picture.
    if (const QString shots = qEnvironmentVariable("MOLVO_SCREENSHOT_DIR"); !shots.isEmpty()) {
        // Runs only when the variable names a folder. The -singlefile option keeps a page number
        // out of the picture's name.
        EXPECT_EQ(QProcess::execute(QStringLiteral("pdftoppm"),
                                    {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("90"),
                                     QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                     QStringLiteral("1"), QStringLiteral("-singlefile"),
                                     fin->LastOutputFile(), shots + QStringLiteral("/journal_print")}),
                  0);
    }
    // The log must hold one side of the journal, 150, and not the net of both, 150 - 150 = 0.
    EXPECT_EQ(scalar(QStringLiteral("select ITEM_TOTAL from TRANSLOG where TRAN_CODE = 5 and TRAN_NO = %1")
                         .arg(jvTranNo))
                  .toDouble(),
              150.0);
    // coalesce and trimmed() make null, empty and blank-padded codes compare alike: no account in
    // any of these forms.
    EXPECT_EQ(scalar(QStringLiteral("select coalesce(HAC_CODE, '') from TRANSLOG where TRAN_CODE = 5 and "
                                    "TRAN_NO = %1")
                         .arg(jvTranNo))
                  .toString()
                  .trimmed(),
              QString());

    ActiveMenuCaption = QStringLiteral("Receipt");
    CashBankTranCode = 3;
    OpenCashBankForms = 1;
    auto rc = std::make_unique<TReceiptForm>();
    rc->show();
    // The receipt screen edits the datasets of the shared accounts module, so these references
    // stay valid after the form is deleted, unlike those of the journal.
    DataSet &h = dmAccounts->cdsTranHdrTrans;
    DataSet &l = dmAccounts->cdsTranDetTrans;
    rc->btnNew->click();
    set(h, "AC_CODE", kCash);
    set(h, "REF_DOC_NO", QStringLiteral("CS-118"));
    set(h, "NARRATION", QStringLiteral("Counter sales"));
    rc->cxbtnAdd->click();
    set(l, "AC_CODE", kSales);
    set(l, "NARRATION", QStringLiteral("Till 2"));
    set(l, "FC_AMOUNT", 25.5);
    // Posts the single line, the sales account. The cash account was set in the header and is not
    // entered as a line.
    l.Post();
    rc->btnSave->click();
    ASSERT_EQ(h.State(), DataSetState::Browse);
    // Read after the save, from the record just stored, to ask for the same receipt in the print.
    const int rcNo = h.FieldByName(QStringLiteral("VOUCHER_NO")).AsInteger();
    rc.reset();
    text = printToPdf(3, rcNo, "A", "Receipt.rtm");
    for (const char *e : {"CS-118", "Counter sales", "Till 2", "25.50", "Twenty Five"})
        EXPECT_TRUE(text.contains(QLatin1String(e))) << e << "\n" << text.toStdString();
    // the cash account heads the receipt ("Received in:") and is no line of it
    EXPECT_EQ(text.count(QStringLiteral("CASH ON HAND")), 1) << text.toStdString();
    // The cash account shows by its name alone; its code must not appear anywhere on the page.
    EXPECT_FALSE(text.contains(kCash)) << text.toStdString();
}
