#include "ReportOutputFixture.h"
#include "platform/report/ReportDevices.h"
#include "platform/report/ReportError.h"
#include "shell/core/ReportPreparation.h"
#include "shell/core/SessionUser.h"
#include "shell/core/TextUtils.h"
#include "tests/support/ReadBack.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace reportfix;

// A rule writes a report to a file without any window: the PDF export, and a titled report sent to a
// file device by printReport.
TEST_F(ReportOutputTest, RulesWriteReportsWithoutWindows) {
    QString pdf;
    ExportReportToPdf(&report, "statement of account", pdf);
    EXPECT_EQ(pdf, out->filePath(ProperCase("statement of account") + ".pdf"));
    const QString text = PdfText(pdf, {.layout = false});
    EXPECT_TRUE(text.contains("Acme Trading")) << text.toStdString();
    EXPECT_TRUE(text.contains("STATEMENT OF ACCOUNT"));
    EXPECT_TRUE(text.contains("ACME-"));

    // Exported again, the report goes beside the first, which stays as it was.
    const QByteArray first = [&] {
        QFile f(pdf);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QString again, third;
    ExportReportToPdf(&report, "statement of account", again);
    ExportReportToPdf(&report, "statement of account", third);
    EXPECT_EQ(again, out->filePath(ProperCase("statement of account") + " (2).pdf"));
    EXPECT_EQ(third, out->filePath(ProperCase("statement of account") + " (3).pdf"));
    EXPECT_TRUE(QFile::exists(again) && QFile::exists(third));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), first);

    const TSessionUser kept = SessionUser;
    SessionUser.EMAILADDRESS = "clerk@example.invalid";
    SessionUser.USERNAME = "Clerk";
    Report titled;
    titled.bindPipeline(&lines.pipe);
    titled.loadFromData(kTemplate);
    titled.deviceType = ReportDevice::Text;
    const ReportRoute route = PrepareReportOutput(&titled, {.title = "aged balances"});
    SessionUser = kept;
    EXPECT_EQ(titled.textFileName, out->filePath(ProperCase("aged balances") + ".txt"));
    EXPECT_EQ(titled.email.fromAddress, "clerk@example.invalid");
    EXPECT_EQ(titled.email.subject, ProperCase("aged balances"));
    EXPECT_EQ(titled.documentName, "aged balances");
    EXPECT_EQ(route, ReportRoute::File);  // no web remoting: nothing written yet
    // The output asks for its search fields, but this report has none: it goes straight to the file.
    EXPECT_TRUE(titled.showSearchDialog);
    EXPECT_TRUE(printReport(titled));
    QFile file(titled.textFileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains("AGED BALANCES"));

    // What needs a window is refused with a clear error rather than waiting for one.
    titled.deviceType = ReportDevice::Printer;
    EXPECT_THROW(printReport(titled), ReportError);
}

// The one output value on the same report in each of its forms: what each makes of the file, the mail, the
// headings and the company header.
TEST_F(ReportOutputTest, EachFormOfTheOutputPreparesItsOwnSettings) {
    using Form = TReportOutput::Form;
    const TSessionUser kept = SessionUser;
    SessionUser.EMAILADDRESS = "clerk@example.invalid";
    SessionUser.USERNAME = "Clerk";
    struct Case {
        const char *what;
        TReportOutput output;
        QString attachment;
        bool companyHeader, pageWidth;
        QStringList recipients;
        bool letter;  // the mail's body greets the contact
    };
    const QString title = "statement of account";
    const Case cases[] = {
        {"titled", {.title = title}, title, true, false, {}, false},
        {"titled, mailed",
         {.title = title, .mailTo = "a@example.invalid", .mailContact = "Mr A"},
         title,
         true,
         false,
         {"a@example.invalid"},
         true},
        {"letter without the company header",
         {.form = Form::Letter, .title = title, .companyHeader = false, .mailTo = "b@example.invalid"},
         ProperCase(title),
         false,
         true,
         {"b@example.invalid"},
         false},
        {"printout", {.form = Form::Printout}, "kept", true, false, {"kept@example.invalid"}, false},
    };
    const auto fresh = [this](Report &r) {
        r.bindPipeline(&lines.pipe);
        r.loadFromData(kTemplate);
        r.deviceType = ReportDevice::Pdf;
    };
    for (const Case &c : cases) {
        // A printout keeps its own names; the others take the title's and the session user's.
        const bool titled = c.output.form != Form::Printout;
        Report r;
        fresh(r);
        r.textFileName = "/elsewhere/Voucher.pdf";
        r.email.recipients = {"kept@example.invalid"};
        r.email.attachmentName = "kept";
        r.email.subject = "kept";
        EXPECT_EQ(PrepareReportOutput(&r, c.output), ReportRoute::File) << c.what;
        EXPECT_EQ(r.textFileName, out->filePath(titled ? ProperCase(title) + ".pdf" : "Voucher.pdf"))
            << c.what;
        EXPECT_EQ(r.email.attachmentName, c.attachment) << c.what;
        EXPECT_EQ(r.email.subject, titled ? ProperCase(title) : "") << c.what;
        EXPECT_EQ(r.email.fromAddress, titled ? "clerk@example.invalid" : "") << c.what;
        EXPECT_EQ(r.email.recipients, c.recipients) << c.what;
        EXPECT_EQ(!r.email.body.isEmpty(), c.letter) << c.what;
        EXPECT_EQ(r.findByName("Heading")[0]->text, titled ? "STATEMENT OF ACCOUNT" : "") << c.what;
        EXPECT_EQ(r.findByName("CompanyName")[0]->text.trimmed(), c.companyHeader ? "Acme Trading" : "")
            << c.what;
        EXPECT_EQ(r.previewPageWidth, c.pageWidth) << c.what;
    }
    // The device the value names is the report's from now on; the screen is a preview.
    Report r;
    fresh(r);
    EXPECT_EQ(PrepareReportOutput(&r, {.title = title, .device = ReportDevice::Screen}),
              ReportRoute::Preview);
    EXPECT_EQ(r.deviceType, ReportDevice::Screen);
    EXPECT_EQ(PrepareReportOutput(&r, {.title = title, .device = ReportDevice::Printer}),
              ReportRoute::Printer);
    SessionUser = kept;
}

// The direct form (a till receipt, a copy): to the file it names, with no dialog, and without a title the
// report's own texts stay; with one, the copy takes the heading and the company's header.
TEST_F(ReportOutputTest, TheDirectFormWritesWhereItIsToldWithoutDialogs) {
    using Form = TReportOutput::Form;
    Report receipt;
    receipt.bindPipeline(&lines.pipe);
    receipt.loadFromData(kTemplate);
    receipt.findByName("CompanyName")[0]->text = "Corner Shop";
    receipt.showSearchDialog = receipt.showPrintDialog = true;
    const QString file = out->filePath("till/receipt.txt");
    EXPECT_EQ(
        PrepareReportOutput(&receipt, {.form = Form::Direct, .device = ReportDevice::Text, .file = file}),
        ReportRoute::File);
    EXPECT_EQ(receipt.textFileName, file);
    EXPECT_FALSE(receipt.showPrintDialog);
    EXPECT_FALSE(receipt.showSearchDialog);
    EXPECT_EQ(receipt.findByName("CompanyName")[0]->text, "Corner Shop");
    EXPECT_EQ(receipt.findByName("Heading")[0]->text, "");
    receipt.deviceType = ReportDevice::Printer;
    EXPECT_EQ(PrepareReportOutput(&receipt, {.form = Form::Direct}), ReportRoute::Printer);
    EXPECT_EQ(receipt.textFileName, file);

    Report copy;
    copy.bindPipeline(&lines.pipe);
    copy.loadFromData(kTemplate);
    EXPECT_EQ(PrepareReportOutput(
                  &copy, {.form = Form::Direct, .title = "aged balances", .device = ReportDevice::Pdf}),
              ReportRoute::File);
    EXPECT_EQ(copy.textFileName, out->filePath(ProperCase("aged balances") + ".pdf"));
    EXPECT_EQ(copy.findByName("Heading")[0]->text, "AGED BALANCES");
    EXPECT_EQ(copy.findByName("CompanyName")[0]->text.trimmed(), "Acme Trading");
}

TEST_F(ReportOutputTest, LogRowsAndVoucherTemplateNames) {
    EXPECT_TRUE(LogEmailSent("mailer", "one@example.invalid", "Mr One", "C001", "", "Statement", "SEND", ""));
    EXPECT_EQ(logRows(), 1);
    EXPECT_EQ(scalar("select USER_ID || '|' || STATUS || '|' || AC_CODE from EMAIL_SENTLOG").toString(),
              "ADMIN|SEND|C001");
    // Too long for its column: not written, and said so.
    EXPECT_FALSE(LogEmailSent("mailer", "x", "", "ACCOUNT-TOO-LONG", "", "Statement", "SEND", ""));
    EXPECT_EQ(logRows(), 1);

    QString name = "stale";
    GetVoucherTemplateName(QVariant(10), name);
    EXPECT_EQ(name, "Tax Invoice.rtm");
    GetVoucherTemplateName(QVariant(), name);
    EXPECT_EQ(name, "");
}
