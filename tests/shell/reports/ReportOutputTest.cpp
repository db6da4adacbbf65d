// The shell's report helpers, report output and mail: a real company database copied per test and a
// real SMTP server with TLS on loopback (tests/platform/net/smtp_server.py).
#include "../../support/CompanyDb.h"
#include "ReportFixture.h"
#include "ReportOutputFixture.h"

#include "platform/data/DataSource.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ReportSearch.h"
#include "platform/report/ui/ReportPreview.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/PivotGrid.h"
#include "shell/Main.h"
#include "shell/ReportDelivery.h"
#include "shell/UMPassword.h"
#include "shell/core/Connections.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/TextUtils.h"
#include "shell/dxPrintPreview.h"
#include "shell/uSMTPMailer.h"
#include "tests/support/ReadBack.h"
#include "tests/support/ScopedReportPrinter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace reportfix;

TEST(MailAddresses, ValidAndInvalid) {
    struct Case {
        const char *address;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"john.smith@example.com", true},
        {"John Smith <john.smith@example.com>", true},
        {"\"Smith, John\" <john@example.com>", true},
        {"<john@example.com>", true},
        {"\"quoted\\\"local\"@example.com", true},
        {"user@[192.168.0.1]", true},
        {"o'brien+tag@mail.example.co.uk", true},
        {"john@example", false},             // no top-level label
        {"john..smith@example.com", false},  // two dots in a row
        {".john@example.com", false},
        {"John <john@example.com", false},  // "<" without ">"
        {"john@-example.com", false},
        {"john@example.c", false},
        {"user@[256.1.1.1]", false},
        {"", false},
    };
    for (const Case &c : cases) EXPECT_EQ(IsValidEmail(c.address), c.valid) << c.address;
    // The pattern may match anywhere in the text: "[0-9]+" is found in "abc123" although the text
    // starts with letters.
    EXPECT_TRUE(MatchesRegex("abc123", "[0-9]+"));
    EXPECT_FALSE(MatchesRegex("abc", "("));  // an invalid pattern matches nothing
}

TEST(SendMailThread, EncryptionTypeChoosesThePort) {
    struct Case {
        TEMailEncryptionType type;
        int port;
    };
    for (const Case &c : std::vector<Case>{{TEMailEncryptionType::etNone, 25},
                                           {TEMailEncryptionType::etSSL, 465},
                                           {TEMailEncryptionType::etTLS, 587}}) {
        TSendMail mail(true);
        // The number is set to 25 in each case before the type, so 465 and 587 can only come from
        // the encryption type. Without encryption 25 stays.
        mail.SetPortNumber(25);
        mail.SetEncryptionType(c.type);
        EXPECT_EQ(mail.EffectivePort(), c.port);
    }
}

TEST(SendMailOutlook, WithoutADesktopMailProgramTheUserIsTold) {
    // The outcome depends on the machine. Where xdg-email is found, the message about a missing
    // mail program can't be expected, so the test is skipped rather than failed.
    if (!QStandardPaths::findExecutable("xdg-email").isEmpty())
        GTEST_SKIP() << "this machine has a desktop mail program";
    ScopedMessageAnswerer answers;
    EXPECT_FALSE(SendMailOutlook("Subject", "a@example.invalid", "", "", "", "body"));
    ASSERT_EQ(answers.messages().size(), 1);
    EXPECT_TRUE(answers.messages()[0].text.startsWith("No desktop mail program is available"));
}

// ---- with a company database

TEST_F(ReportOutputTest, OutputToPdfFillsHeadingYearAndCompany) {
    report.deviceType = ReportDevice::Pdf;
    QStringList told;
    // The callback is global and holds a reference to the local list. It is cleared right after
    // the output, or a later report would write to a list that no longer exists.
    ReportFileWritten = [&told](const QString &path) { told << path; };
    OutputReport(&report, {.title = "statement of account"});
    ReportFileWritten = nullptr;
    // The name is the title in proper case with the extension of the device, in the folder the
    // fixture has put in UserDocumentsFolder.
    EXPECT_EQ(report.textFileName, out->filePath(ProperCase("statement of account") + ".pdf"));
    EXPECT_TRUE(QFile::exists(report.textFileName));    // it went to its device, not to a preview
    EXPECT_EQ(told, QStringList{report.textFileName});  // the user is told where the file went
    const QString text = PdfText(report.textFileName, {.layout = false});
    EXPECT_TRUE(text.contains("Acme Trading")) << text.toStdString();
    // No address lines: the address, two blanks, the city.
    EXPECT_EQ(report.findByName("Address1")[0]->text, "PO Box 12  Manama");
    EXPECT_TRUE(text.contains("PO Box 12 Manama"));
    EXPECT_TRUE(text.contains("Tel: 1700"));
    // The title was passed in small letters. The heading prints it in capitals, while the file
    // name takes it in proper case.
    EXPECT_TRUE(text.contains("STATEMENT OF ACCOUNT"));
    EXPECT_TRUE(text.contains("ACME-"));
    // No title: Report.pdf in the output folder.
    EXPECT_EQ(ReportOutputFileName("", ReportDevice::Pdf), out->filePath("Report.pdf"));
}

TEST_F(ReportOutputTest, PlainOutputKeepsTheReportsOwnFileNameAndSaysWhenThereIsNoData) {
    report.deviceType = ReportDevice::Pdf;
    // Only the file name of this path survives. The folder is replaced by the output folder, so
    // nothing is written to /elsewhere.
    report.textFileName = "/elsewhere/Bank Reconciliation.pdf";
    report.showPrintDialog = false;
    OutputReport(&report, {.form = TReportOutput::Form::Printout});
    EXPECT_EQ(report.textFileName, out->filePath("Bank Reconciliation.pdf"));
    EXPECT_TRUE(QFile::exists(report.textFileName));
    EXPECT_FALSE(report.showPrintDialog);  // the report's own choice stays
    // No title was passed, so the heading keeps the empty text it has in the template.
    EXPECT_EQ(report.findByName("Heading")[0]->text, "");

    // The pipeline has to be called "Lines" again, as the bands of the loaded template find their
    // data by that name. It has the same field but no rows.
    MemoryPipeline empty("Lines", {"AMOUNT"});
    report.bindPipeline(&empty);
    // The first output left a file of this name. Without removing it, the check below that nothing
    // was written would fail on the old file.
    QFile::remove(report.textFileName);
    ScopedMessageAnswerer answers;
    bool told = false;
    ReportFileWritten = [&told](const QString &) { told = true; };
    OutputReport(&report, {.form = TReportOutput::Form::Printout});
    ReportFileWritten = nullptr;
    ASSERT_EQ(answers.messages().size(), 1);
    EXPECT_EQ(answers.messages()[0].text, "There is no data for this report.");
    EXPECT_FALSE(QFile::exists(report.textFileName));
    EXPECT_FALSE(told);  // nothing written, nothing said
}

TEST_F(ReportOutputTest, PreviewTabIsReusedForTheSameReport) {
    QTabWidget tabs;
    auto *ledger = new QWidget;
    auto *dayBook = new QWidget;
    tabs.addTab(ledger, "Ledger");
    tabs.addTab(dayBook, "Day Book");
    tabs.setCurrentWidget(ledger);
    ReportPageControl = &tabs;
    // The tab caption drops the word "Report" at the end: "Sales Report" becomes "Preview: Sales".
    report.documentName = "Sales Report";
    ShowReportPreviewTab(&report, false);
    ASSERT_EQ(tabs.count(), 3);
    EXPECT_EQ(tabs.tabText(2), "Preview: Sales");
    EXPECT_EQ(tabs.currentIndex(), 2);
    // A QPointer turns null when its widget is destroyed. It therefore tells a tab that was
    // deleted from one that was only taken out of the tab widget, which the count alone can't
    // show.
    QPointer<QWidget> old = tabs.widget(2);
    ShowReportPreviewTab(&report, true);
    // The old tab goes rather than staying behind empty; the new one shows the new preview.
    ASSERT_EQ(tabs.count(), 3);
    // No deferred deletions are sent by the test before this check, so the old tab has to be gone
    // by the time the second call returns.
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(tabs.tabText(2), "Preview: Sales");
    EXPECT_EQ(tabs.currentIndex(), 2);
    auto *preview = tabs.widget(2)->findChild<ReportPreview *>();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->singlePage());
    EXPECT_EQ(preview->pageCount(), 1);
    // It returns where the first preview would have: the ledger, not the first preview's tab.
    tabs.setCurrentWidget(dayBook);
    // The Day Book is in front when the preview closes, so landing on the ledger shows that the
    // return screen was remembered and not just left alone. The second preview was opened while
    // the first one's tab was current, so it has to take over the first one's return screen.
    emit preview->closeRequested();
    // The test runs no event loop of its own here, and Qt holds back objects given to deleteLater
    // until one runs. Sending the DeferredDelete events by hand finishes the close before the tabs
    // are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tabs.count(), 2);
    EXPECT_EQ(tabs.currentWidget(), ledger);

    // A name with an ampersand shows it (a tab reads a lone "&" as a mnemonic) and is still found again.
    report.documentName = "Profit & Loss";
    ShowReportPreviewTab(&report, false);
    ShowReportPreviewTab(&report, false);
    // Two screens and one preview. A third call that failed to match the caption with its doubled
    // ampersand would have made a fourth tab.
    ASSERT_EQ(tabs.count(), 3);
    EXPECT_EQ(tabs.tabText(2), "Preview: Profit && Loss");
    ReportPageControl = nullptr;
}

TEST_F(ReportOutputTest, ClosingAPreviewReturnsToTheScreenThatOpenedIt) {
    QTabWidget tabs;
    auto *ledger = new QWidget;
    auto *other = new QWidget;
    tabs.addTab(ledger, "Ledger");
    tabs.addTab(other, "Day Book");
    tabs.setCurrentWidget(ledger);
    ReportPageControl = &tabs;
    // The report has the same name as the screen's own tab. The count of three below shows that
    // the preview gets a tab of its own and doesn't take the screen for an earlier preview.
    report.documentName = "Ledger";
    ShowReportPreviewTab(&report, false);
    ASSERT_EQ(tabs.count(), 3);
    tabs.setCurrentWidget(other);  // the user looks elsewhere meanwhile
    auto *preview = tabs.widget(2)->findChild<ReportPreview *>();
    ASSERT_NE(preview, nullptr);
    emit preview->closeRequested();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tabs.count(), 2);
    EXPECT_EQ(tabs.currentWidget(), ledger);
    // When the screen's own tab went first, the preview just closes.
    ShowReportPreviewTab(&report, false);
    preview = tabs.widget(2)->findChild<ReportPreview *>();
    // QTabWidget::removeTab takes the page out but doesn't delete it, so the screen is deleted by
    // hand. The preview has then lost the screen it would return to, and closing it has to leave
    // just the Day Book.
    tabs.removeTab(0);
    delete ledger;
    emit preview->closeRequested();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tabs.count(), 1);
    ReportPageControl = nullptr;
}

TEST_F(ReportOutputTest, ClosingThePreviewsTabGoesBackAsItsOwnCloseDoes) {
    // The main window's page control: a preview tab has a close button of its own.
    TPageControl tabs;
    auto *ledger = new QWidget;
    auto *dayBook = new QWidget;
    tabs.addTab(ledger, "Ledger");
    tabs.addTab(dayBook, "Day Book");
    ReportPageControl = &tabs;
    report.documentName = "Ledger";
    // Brings the control to the same state before each close: the ledger visible and in front, so
    // that it is the screen to return to, and the preview at index 2. The tab is made visible
    // first because the cases below hide it. A failed ASSERT in here leaves only the lambda, not
    // the test.
    const auto open = [&] {
        tabs.setTabVisible(0, true);
        tabs.setCurrentWidget(ledger);
        ShowReportPreviewTab(&report, false);
        ASSERT_EQ(tabs.count(), 3);
        ASSERT_EQ(tabs.currentIndex(), 2);
    };
    // The button belongs to the preview's tab, and each round opens a new one, so it is looked up
    // at the time of use and not kept. The cast gives null when the tab has no button, which
    // callers check before they click.
    const auto closeButton = [&tabs] {
        return qobject_cast<QAbstractButton *>(tabs.tabBar()->tabButton(2, QTabBar::RightSide));
    };
    const auto settle = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
    struct Case {
        const char *what;
        std::function<void()> close;
    };
    // Both ways of closing run through the same two rounds, first with the opening screen still
    // there and then with it hidden. What a user sees afterwards must not depend on the button
    // used.
    const Case cases[] = {
        {"the preview's Close", [&] { emit tabs.widget(2)->findChild<ReportPreview *>()->closeRequested(); }},
        {"the tab's close button",
         [&] {
             ASSERT_TRUE(closeButton());
             closeButton()->click();
         }},
    };
    for (const Case &c : cases) {
        open();
        c.close();
        settle();
        EXPECT_EQ(tabs.count(), 2) << c.what;
        EXPECT_EQ(tabs.currentWidget(), ledger) << c.what;
        // The screen closed meanwhile (its tab stays hidden until freed): the preview only closes.
        open();
        // Hiding the tab keeps its page in the control. That is why two tabs are still counted
        // after the close, and why the visible Day Book has to come to the front instead of the
        // ledger.
        tabs.setTabVisible(0, false);
        c.close();
        settle();
        EXPECT_EQ(tabs.count(), 2) << c.what;
        EXPECT_EQ(tabs.currentWidget(), dayBook) << c.what;
    }
    // A preview tab closed from behind: the user stays on the tab in front.
    open();
    tabs.setCurrentWidget(dayBook);
    ASSERT_TRUE(closeButton());
    closeButton()->click();
    settle();
    EXPECT_EQ(tabs.count(), 2);
    EXPECT_EQ(tabs.currentWidget(), dayBook);
    ReportPageControl = nullptr;
}

TEST_F(ReportOutputTest, PreviewAsksForTheSearchFieldsFirst) {
    QTabWidget tabs;
    auto *ledger = new QWidget;
    tabs.addTab(ledger, "Ledger");
    ReportPageControl = &tabs;
    // A report with search fields asks for their values before it is generated. With the operator
    // Greater and the value 0 typed in below, only the row of 1234.5 passes.
    ReportSearchField over;
    over.field = "AMOUNT";
    over.op = SearchOperator::Greater;
    report.searchFields = {over};
    int generated = 0;
    // Counts the generations of the report. It stays at 0 after the cancelled dialog and reaches 1
    // after the filled one, which the page count alone would not prove.
    report.beforePrint = [&](Report &) { ++generated; };
    {
        // Cancelled: an empty preview, nothing generated.
        ScopedDialogAnswerer cancel("ReportSearchDialog", [](QDialog &) { return int(QDialog::Rejected); });
        // The cancelling answerer lives in a block of its own, so it has gone before the next one
        // answers the dialog of the same name.
        ShowReportPreviewTab(&report, false);
        EXPECT_EQ(cancel.count(), 1);
    }
    ASSERT_EQ(tabs.count(), 2);
    auto *preview = tabs.widget(1)->findChild<ReportPreview *>();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->pageCount(), 0);
    EXPECT_EQ(generated, 0);
    {
        ScopedDialogAnswerer fill("ReportSearchDialog", [](QDialog &d) {
            // The inputs are numbered from 0 in the order of the search fields, so this is the
            // value for AMOUNT. Clicking btnOk, rather than returning Accepted, takes the dialog
            // through its own handling of the input.
            d.findChild<QLineEdit *>("edtValue0")->setText("0");
            d.findChild<QPushButton *>("btnOk")->click();
            return d.result();
        });
        ShowReportPreviewTab(&report, false);
    }
    preview = tabs.widget(1)->findChild<ReportPreview *>();
    ASSERT_EQ(preview->pageCount(), 1);
    EXPECT_EQ(generated, 1);
    EXPECT_TRUE(preview->zoomMode() == ReportPreview::ZoomMode::PageWidth);
    const QString text = preview->rendered().pageText(0);
    // Amount1 is designed with "0.000", so 1234.5 prints with three decimals and no thousands
    // separator.
    EXPECT_TRUE(text.contains("1234.500")) << text.toStdString();
    EXPECT_FALSE(text.contains("-20")) << text.toStdString();

    // A report that cannot be generated leaves no tab behind, and its error reaches the caller.
    report.searchFields.clear();
    report.findByName("Amount1")[0]->field = "NO_SUCH_FIELD";
    EXPECT_THROW(ShowReportPreviewTab(&report, false), ReportError);
    EXPECT_EQ(tabs.count(), 1);
    EXPECT_EQ(tabs.currentWidget(), ledger);
    ReportPageControl = nullptr;
}

TEST_F(ReportOutputTest, CompanyHeaderWithOnlyACity) {
    // The two header lines are built as address, two blanks, city and as telephone, two blanks,
    // fax. With the first part null, the blanks remain in front: "  Manama" and "  Fax: 1701".
    exec("update COMPANY set ADDRESS1 = null, TELEPHONE1 = null, FACSIMILE = '1701'");
    FillReportCompanyHeader(&report);
    EXPECT_EQ(report.findByName("Address1")[0]->text, "  Manama");
    EXPECT_EQ(report.findByName("Address2")[0]->text, "  Fax: 1701");
    // When the address lines are filled, they replace the city and the fax number altogether. The
    // blanks around ' Building 7 ' are trimmed.
    exec("update COMPANY set ADDRESS_LINE1 = ' Building 7 ', ADDRESS_LINE2 = 'Road 12'");
    FillReportCompanyHeader(&report);
    EXPECT_EQ(report.findByName("Address1")[0]->text, "Building 7");
    EXPECT_EQ(report.findByName("Address2")[0]->text, "Road 12");
}

// ---- mail through a real server

namespace {

// Runs one SMTP server for the whole suite and points the session of each test at it. The
// certificate has to exist before the server starts, and the port the server prints has to be read
// before the first SetUp. Each test still gets its own company database and output folder from the
// base class, while the folder of received mail is shared.
class MailServerTest : public ReportOutputTest {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir(testdb::tempDir() + "/smtp-XXXXXX");
        cert_ = dir_->filePath("cert.pem");
        const QString key = dir_->filePath("key.pem");
        QProcess openssl;
        openssl.start("openssl",
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert_,
                       "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        openssl.waitForFinished(30000);
        QDir(dir_->path()).mkpath("mail");
        server_ = new QProcess;
        server_->start("/usr/bin/python3",
                       {qEnvironmentVariable("MOLVO_SOURCE_DIR") + "/tests/platform/net/smtp_server.py",
                        dir_->filePath("mail"), cert_, key});
        QByteArray line;
        // Output can arrive in pieces, so the loop goes on until a whole line is there. It also
        // ends when nothing more comes within 20 seconds or the process stops, which leaves the
        // line short instead of hanging.
        while (!line.contains('\n') && server_->waitForReadyRead(20000))
            line += server_->readAllStandardOutput();
        // The third word of the server's first line is taken as the port. With fewer words
        // value(2) is an empty string and toInt gives 0, which the ASSERT in SetUp reports as a
        // server that did not start.
        startTlsPort_ = line.trimmed().split(' ').value(2).toInt();
    }
    static void TearDownTestSuite() {
        // Closing the server's input comes first, then it has ten seconds to finish before it is
        // killed. The folder is deleted last because the server writes its mail there.
        server_->closeWriteChannel();
        if (!server_->waitForFinished(10000))
            server_->kill();
        delete server_;
        delete dir_;
    }
    void SetUp() override {
        ReportOutputTest::SetUp();
        ASSERT_GT(startTlsPort_, 0) << "the SMTP server did not start";
        // The session user is global, so it is emptied before the fields are set. Nothing a
        // previous test changed, such as the wrong password, is carried over.
        SessionUser = TSessionUser();
        SessionUser.MAILSERVER = "127.0.0.1";
        SessionUser.MAILSERVER_PORT = startTlsPort_;
        SessionUser.LOGONUSING = "mailer";
        SessionUser.LOGONPASSWORD = "letmein";
        SessionUser.EMAILADDRESS = "accounts@example.invalid";
        SessionUser.USERNAME = "Accounts";
        SessionUser.USE_MAILCLIENT = "N";  // "Via SMTP": the user's own server
        MailSettings.Loaded = true;
        // The certificate is signed by itself and not by a known authority, so the client has to
        // be told to trust this very file for the TLS connection.
        MailSettings.TrustedCertificateFile = cert_;
    }
    // The folder is shared by the tests of the suite and isn't emptied between them. Tests
    // therefore compare this count with the one they took before sending and don't expect a fixed
    // number.
    static int received() { return QDir(dir_->filePath("mail")).entryList({"*.eml"}).size(); }
    // The message shown before the program sends it, sent as it stands.
    ScopedDialogAnswerer send{"ComposeMailForm", [](QDialog &d) {
                                  d.findChild<QPushButton *>("btnSend")->click();
                                  return d.result();
                              }};

    // These belong to the suite, not to a test: SetUpTestSuite creates them and TearDownTestSuite
    // deletes them. They are static because both functions run without a test object.
    static inline QTemporaryDir *dir_ = nullptr;
    static inline QProcess *server_ = nullptr;
    static inline QString cert_;
    static inline int startTlsPort_ = 0;
};

}  // namespace

TEST_F(MailServerTest, StatementMailedWithPdfIsLogged) {
    QString pdf;
    // The third argument returns the path of the file written, which is then passed on as the
    // attachment.
    ExportReportToPdf(&report, "statement of account", pdf);
    ASSERT_TRUE(QFile::exists(pdf));
    report.email.recipients = {"Customer <customer@example.invalid>"};
    report.email.subject = "Statement Of Account";
    report.email.body = {"Dear Customer,\r\n", "Please find Statement Of Account as attachment\r\n"};
    const int before = received();
    EXPECT_TRUE(MailReportFromPreview(&report, pdf));
    ASSERT_EQ(received(), before + 1);
    EXPECT_EQ(logRows(), 1);
    // The message as the server took it: Python's mail parser finds the body and the PDF, which
    // pdftotext reads.
    const QString eml = dir_->filePath(QStringLiteral("mail/%1.eml").arg(received()));
    const QString attachment = out->filePath("received.pdf");
    QProcess parse;
    // The script gets the message and a target path as arguments. It prints the subject, the first
    // line of the HTML body up to its <br>, and one line for each attachment with name and type,
    // so the lines can be checked by position. The attachment is decoded and written to the target
    // path, which lets the PDF be read as the recipient would get it.
    parse.start("/usr/bin/python3", {"-c", R"(
import sys, email
from email import policy
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=policy.default)
print(m['Subject'])
print(m.get_body(('html',)).get_content().split('<br>')[0].strip())
for part in m.iter_attachments():
    print(part.get_filename(), part.get_content_type())
    open(sys.argv[2], 'wb').write(part.get_content())
)",
                                     eml, attachment});
    ASSERT_TRUE(parse.waitForFinished(30000));
    const QStringList parsed = QString::fromUtf8(parse.readAllStandardOutput()).split('\n');
    ASSERT_GE(parsed.size(), 3) << parse.readAllStandardError().toStdString();
    EXPECT_EQ(parsed[0], "Statement Of Account");
    EXPECT_EQ(parsed[1], "Dear Customer,");
    EXPECT_EQ(parsed[2], "statement Of Account.pdf application/pdf");  // proper case keeps the first letter
    const QString pdfText = PdfText(attachment, {.layout = false});
    EXPECT_TRUE(pdfText.contains("Acme Trading")) << pdfText.toStdString();
    EXPECT_TRUE(pdfText.contains("STATEMENT OF ACCOUNT"));
    // Exactly one row was counted above, so a single joined value is enough. The sender in the log
    // is the login name "mailer", not the mail address of the session user.
    EXPECT_EQ(scalar("select SENT_FROM || '|' || SENT_TO || '|' || STATUS from EMAIL_SENTLOG").toString(),
              "mailer|Customer <customer@example.invalid>|SEND");
}

TEST_F(MailServerTest, RefusedLoginIsReportedAndNotLogged) {
    SessionUser.LOGONPASSWORD = "wrong";
    QString pdf;
    ExportReportToPdf(&report, "statement", pdf);
    report.email.recipients = {"customer@example.invalid"};
    ScopedMessageAnswerer answers;
    const int before = received();
    EXPECT_FALSE(MailReportFromPreview(&report, pdf));
    EXPECT_EQ(received(), before);
    EXPECT_EQ(logRows(), 0);
    ASSERT_EQ(answers.messages().size(), 1);
    EXPECT_TRUE(answers.messages()[0].text.startsWith("Failed!\r[NetError] "))
        << answers.messages()[0].text.toStdString();
    EXPECT_TRUE(answers.messages()[0].text.contains("Login denied"));
    // "wrong" is the password that was sent. The check makes sure that the error shown to the user
    // doesn't contain it.
    EXPECT_FALSE(answers.messages()[0].text.contains("wrong"));
}

TEST(GridPrintPreview, SaveNamesAndTheGridsTable) {
    struct Case {
        const char *caption, *saveName;
    };
    // The word "Preview" is cut wherever it stands and the ends are trimmed afterwards. Blanks
    // inside stay, so "Cash Preview Flow" keeps the two that stood around the word, and a caption
    // of nothing else ends up empty.
    for (const Case &c : std::vector<Case>{{"Ledger Preview", "Ledger"},
                                           {"Cash Preview Flow", "Cash  Flow"},
                                           {" Preview Preview ", ""},
                                           {"Trial Balance", "Trial Balance"}})
        EXPECT_EQ(PreviewSaveName(c.caption), QString(c.saveName)) << c.caption;

    DataSet ds("cdsLog");
    FieldDef user, amount;
    user.name = "USER_ID";
    user.size = 20;
    amount.name = "AMOUNT";
    amount.type = FieldType::Float;
    ds.FieldDefs() = {user, amount};
    ds.CreateDataSet();
    // Enough rows for more than one landscape page, so that the repeated column headings and the
    // last record can be checked. The first amount is 0 * 1.5 and prints as "0".
    for (int i = 0; i < 80; ++i) ds.AppendRecord({QStringLiteral("user%1").arg(i), i * 1.5});
    DataSource source;
    source.SetDataSet(&ds);
    DataGrid grid;
    grid.setDataSource(&source);
    grid.addColumn("USER_ID", "User");
    grid.addColumn("AMOUNT", "Amount");
    grid.columnsChanged();

    QTabWidget tabs;
    ReportPageControl = &tabs;
    // The first flag asks for portrait. It is false here, hence the page that is wider than high
    // below.
    PreviewGrid(&grid, "Transaction Log Preview", "TRANSACTION LOG", false, true);
    ASSERT_EQ(tabs.count(), 1);
    EXPECT_EQ(tabs.tabText(0), "Transaction Log Preview");
    auto *form = tabs.widget(0)->findChild<TdxPrintPreviewForm *>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Params.saveName, "Transaction Log");
    const RenderedReport &r = form->PSPreviewWindow->rendered();
    ASSERT_GE(r.pages.size(), 2u);
    EXPECT_GT(r.page.width, r.page.height);
    // Title, column headings and first record follow each other without a line between them. The
    // next two checks show that the headings return on the second page and that the last record
    // isn't lost.
    EXPECT_TRUE(r.pageText(0).contains("TRANSACTION LOG\nUser Amount\nuser0 0"));
    EXPECT_TRUE(r.pageText(1).contains("User Amount"));
    EXPECT_TRUE(r.pageText(int(r.pages.size()) - 1).contains("user79"));
    EXPECT_TRUE(form->btnExcel->isVisibleTo(form));
    // A second preview with the same caption brings the open one to the front.
    PreviewGrid(&grid, "Transaction Log Preview", "TRANSACTION LOG", false, true);
    EXPECT_EQ(tabs.count(), 1);
    ReportPageControl = nullptr;
}

TEST(EmailConfirmation, EditsComeBackWhateverTheAnswer) {
    struct Case {
        const char *button;
        QList<int> answers;
        bool result;
    };
    // CloseBtn leaves without a question, so it has no answer to give. cxButton1 asks first, and
    // only Yes makes the call return true.
    const std::vector<Case> cases = {
        {"CloseBtn", {}, false}, {"cxButton1", {mrYes}, true}, {"cxButton1", {mrNo}, false}};
    for (const Case &c : cases) {
        ScopedMessageAnswerer answers(c.answers);
        QString subject = "Statement", cc = "copy@example.invalid", bcc;
        QTextEdit message;
        message.setPlainText("Dear Customer,");
        QString count;
        // ConfirmEmailRecipients doesn't return until its form is closed, so the user's part has
        // to be queued before the call. The timer fires once the form's own event loop runs, when
        // the form is the active modal widget. A failed ASSERT in here leaves only the lambda.
        QTimer::singleShot(0, [&] {
            QWidget *form = QApplication::activeModalWidget();
            ASSERT_NE(form, nullptr);
            // The label is gone once the form is closed, so its text is copied to a variable that
            // outlives it and checked after the call.
            count = form->findChild<QLabel *>("lblCount")->text();
            form->findChild<QLineEdit *>("cxTxtSubject")->setText("Statement for March");
            form->findChild<QLineEdit *>("cxTxtBCC")->setText("audit@example.invalid");
            form->findChild<QTextEdit *>("cxMemoMessage")->setPlainText("Dear Customer, see attached.");
            form->findChild<QPushButton *>(c.button)->click();
        });
        const bool result = ConfirmEmailRecipients(subject, cc, bcc, &message,
                                                   {"one@example.invalid", "two@example.invalid"});
        EXPECT_EQ(result, c.result) << c.button;
        EXPECT_EQ(count, "Count: 2");
        // These hold in all three cases, also when the form is closed or the question is answered
        // with No. The copy address was not edited and comes back as it went in.
        EXPECT_EQ(subject, "Statement for March");
        EXPECT_EQ(cc, "copy@example.invalid");
        EXPECT_EQ(bcc, "audit@example.invalid");
        EXPECT_EQ(message.toPlainText(), "Dear Customer, see attached.");
        if (QString(c.button) == "cxButton1") {
            ASSERT_EQ(answers.messages().size(), 1);
            EXPECT_EQ(answers.messages()[0].text,
                      "Are you sure you want to send emails to the selected Recipients?");
        }
    }
}

namespace {

// Sales of customers over 40 days: a pivot wider than any page; rows as many as asked.
struct WidePivot {
    // The order of the members matters. The source is built with the address of the data set, and
    // members are destroyed in reverse, so the grid goes before the source and the source before
    // the data it points to.
    DataSet ds{"fdqSalesAnalysis"};
    DataSource source{&ds};
    PivotGrid grid;
    explicit WidePivot(int customers) {
        FieldDef name, day, amount;
        name.name = "AC_NAME";
        name.size = 40;
        day.name = "INVDATE";
        day.type = FieldType::Date;
        amount.name = "AMOUNT";
        amount.type = FieldType::Float;
        ds.FieldDefs() = {name, day, amount};
        ds.CreateDataSet();
        // Each customer gets one record a day from 1 January 2024, 40 in all, so the last date is
        // 9 February, the 09.02.2024 the tests look for. Customer numbers are filled to three
        // digits: the third is "Customer 002".
        for (int c = 0; c < customers; ++c)
            for (int d = 0; d < 40; ++d)
                ds.AppendRecord({QStringLiteral("Customer %1").arg(c, 3, 10, QChar('0')),
                                 QDate(2024, 1, 1).addDays(d), 100.0 + d});
        grid.addField("AC_NAME", "Customer", PivotArea::Row);
        grid.addField("INVDATE", "Date", PivotArea::Column).displayFormat = "dd.mm.yyyy";
        grid.addField("AMOUNT", "Amount", PivotArea::Data).displayFormat = "#,0.00";
        grid.setDataSource(&source);
    }
};

// The result is null when the tab holds no such form. The index has to exist, as the widget is
// used without a check, so the tabs are counted first where the number is in doubt.
TdxPrintPreviewForm *openForm(QTabWidget &tabs, int index) {
    return tabs.widget(index)->findChild<TdxPrintPreviewForm *>();
}

// Two parties in a grid of code, name and city.
struct PartyGrid {
    // As in WidePivot, the members stand in the order in which they depend on each other, so that
    // the grid is destroyed first.
    DataSet ds{"cdsParties"};
    DataSource source{&ds};
    DataGrid grid;
    PartyGrid() {
        FieldDef code, name, city;
        code.name = "AC_CODE";
        code.size = 8;
        name.name = "AC_NAME";
        name.size = 40;
        city.name = "CITY";
        city.size = 20;
        ds.FieldDefs() = {code, name, city};
        ds.CreateDataSet();
        ds.AppendRecord({"C001", "Acme Trading", "Manama"});
        ds.AppendRecord({"C002", "Bolt Supplies", "Riffa"});
        grid.setDataSource(&source);
        grid.addColumn("AC_CODE", "Code");
        grid.addColumn("AC_NAME", "Name");
        grid.addColumn("CITY", "City");
        grid.columnsChanged();
    }
    // The grid's preview in tabs (the report page control until the test resets it).
    TdxPrintPreviewForm *preview(QTabWidget &tabs, bool portrait) {
        ReportPageControl = &tabs;
        PreviewGrid(&grid, "Party List Preview", "PARTY LIST", portrait, false);
        return openForm(tabs, 0);
    }
};

}  // namespace

TEST(GridPrintPreview, PivotPreviewsKeepOnePagePivotsAtTheirWidth) {
    QTabWidget tabs;
    ReportPageControl = &tabs;
    // Three customers fit the height of a page, but 40 dates don't fit its width. The last one,
    // "Customer 002", has to appear on each page, as the row headings are repeated beside the next
    // dates.
    WidePivot one(3);
    PreviewPivotGridWithFooter(&one.grid, "Sales Analysis Preview", "SALES ANALYSIS", "Closing footer", false,
                               false);
    ASSERT_EQ(tabs.count(), 1);
    TdxPrintPreviewForm *form = openForm(tabs, 0);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Params.saveName, "Sales Analysis");
    EXPECT_FALSE(form->btnExcel->isVisibleTo(form));  // no spreadsheet button for pivots
    EXPECT_TRUE(form->btnDesigner->isVisibleTo(form));
    const RenderedReport &r = form->PSPreviewWindow->rendered();
    // The rows fit one page: the dates go on over further pages, each repeating the customers.
    ASSERT_GE(r.pages.size(), 2u);
    for (int i = 0; i < int(r.pages.size()); ++i) {
        EXPECT_TRUE(r.pageText(i).contains("Customer 002")) << i;
        EXPECT_TRUE(r.pageText(i).contains("SALES ANALYSIS")) << i;  // the title on every top page
    }
    EXPECT_TRUE(r.pageText(0).contains("01.01.2024"));
    // The first page starts with the first date and doesn't reach the last. This shows that the
    // pivot kept its width and was split, not narrowed to fit.
    EXPECT_FALSE(r.pageText(0).contains("09.02.2024"));
    EXPECT_TRUE(r.pageText(int(r.pages.size()) - 1).contains("Grand Total"));
    // The footer comes once, after everything else on the last page, unlike the title.
    EXPECT_TRUE(r.pageText(int(r.pages.size()) - 1).endsWith("Closing footer"));
    EXPECT_FALSE(r.pageText(0).contains("Closing footer"));

    // Rows over several pages: narrowed to the page width, every date on each page.
    WidePivot many(120);
    // This call takes no footer, although the preview before it had one. The loop below checks
    // that the earlier text isn't carried over.
    PreviewPivotGrid(&many.grid, "Customer wise Preview", "CUSTOMERS", false, false);
    ASSERT_EQ(tabs.count(), 2);
    const RenderedReport &shrunk = openForm(tabs, 1)->PSPreviewWindow->rendered();
    ASSERT_GE(shrunk.pages.size(), 2u);
    for (int i = 0; i < int(shrunk.pages.size()); ++i) {
        EXPECT_TRUE(shrunk.pageText(i).contains("09.02.2024")) << i;
        EXPECT_FALSE(shrunk.pageText(i).contains("Closing footer"))
            << i;  // the footer was the earlier preview's
    }
    // Finds the right edge of the item that reaches furthest on the first page. It may not pass
    // the page width less the right margin; the 0.01 allows for rounding when the columns are
    // scaled.
    double right = 0;
    for (const DisplayItem &item : shrunk.pages[0].items) right = std::max(right, item.rect.right());
    EXPECT_LE(right, shrunk.page.width - shrunk.page.marginRight + 0.01);
    ReportPageControl = nullptr;
}

TEST(GridPrintPreview, TheDesignerChangesTitleOrientationAndColumns) {
    PartyGrid parties;
    QTabWidget tabs;
    TdxPrintPreviewForm *form = parties.preview(tabs, false);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(
        form->PSPreviewWindow->rendered().pageText(0).contains("Code Name City\nC001 Acme Trading Manama"));
    // The designer is modal, so the answer has to be in place before btnDesigner is clicked.
    ScopedDialogAnswerer answer("GridPrintDesigner", [](QDialog &dialog) {
        auto *designer = dialog.findChild<TGridPrintDesigner *>();
        designer->edtTitle->setText("CUSTOMERS BY CITY");
        designer->rbPortrait->setChecked(true);
        QListWidget *columns = designer->lstColumns;
        columns->item(0)->setCheckState(Qt::Unchecked);  // no code
        // An unchecked column stays in the list, so the city is still row 2. Moving it up once
        // swaps it with the name in row 1, and the list reads code (off), city, name, which prints
        // as "City Name".
        columns->setCurrentRow(2);
        designer->btnUp->click();  // city before name
        designer->btnOk->click();
        return dialog.result();
    });
    form->btnDesigner->click();
    EXPECT_EQ(answer.count(), 1);
    const RenderedReport &r = form->PSPreviewWindow->rendered();
    // The preview was opened in landscape, so a page higher than wide proves that the portrait
    // choice was applied and the pages were made again.
    EXPECT_LT(r.page.width, r.page.height);
    EXPECT_TRUE(r.pageText(0).contains("CUSTOMERS BY CITY\nCity Name\nManama Acme Trading"))
        << r.pageText(0).toStdString();
    // Cancel leaves everything as it was.
    ScopedDialogAnswerer cancel("GridPrintDesigner", [](QDialog &dialog) {
        auto *designer = dialog.findChild<TGridPrintDesigner *>();
        designer->edtTitle->setText("IGNORED");
        designer->btnCancel->click();
        return dialog.result();
    });
    form->btnDesigner->click();
    EXPECT_EQ(form->Params.title, "CUSTOMERS BY CITY");
    ReportPageControl = nullptr;
}

TEST(GridPrintPreview, PrintAndPdfGiveThePagesShownThroughTheReportOutput) {
    PartyGrid parties;
    QTabWidget tabs;
    TdxPrintPreviewForm *form = parties.preview(tabs, true);
    ASSERT_NE(form, nullptr);
    const RenderedReport &shown = form->PSPreviewWindow->rendered();
    ASSERT_EQ(shown.pages.size(), 1u);
    QStringList printed;
    QList<bool> dialogs;
    {
        // Takes the pages in place of a real printer for as long as the block lasts. The text of
        // each page and the dialog setting are copied out, because the report handed over is only
        // looked at during the call.
        ScopedReportPrinter printer([&](const RenderedReport &r, const Report &settings) {
            for (int i = 0; i < int(r.pages.size()); ++i) printed << r.pageText(i);
            dialogs << settings.showPrintDialog;
        });
        form->btnPrint->click();
    }
    EXPECT_EQ(printed, QStringList{shown.pageText(0)});
    // One entry means one print job, and true means that the user is still asked for the printer
    // first.
    EXPECT_EQ(dialogs, QList<bool>{true});
    QTemporaryDir dir;
    const QString pdf = dir.filePath("Party List.pdf");
    form->ExportPdf(pdf);
    // The lines as printed, the blanks between the columns as one.
    const QString text = PdfText(pdf).simplified();
    EXPECT_TRUE(text.contains("PARTY LIST Code Name City C001 Acme Trading Manama C002 Bolt Supplies Riffa"))
        << text.toStdString();
    ReportPageControl = nullptr;
}
