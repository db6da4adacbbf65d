// Payslips mailed to a real SMTP server on loopback (tests/platform/net/smtp_server.py): one message and
// one PDF per employee, each PDF naming its employee and his net pay, one log row each; and the delivery
// lists by each employee's payslip choice.
#include "PayrollFixture.h"

#include "payroll/E_PayRun.h"
#include "payroll/E_Payslips.h"
#include "payroll/ui/E_PayslipOutput.h"
#include "platform/ui/MessageDlg.h"
#include "shell/UMPassword.h"
#include "shell/uSMTPMailer.h"
#include "tests/support/CompanyDb.h"
#include "tests/support/ReadBack.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Each test compares what it mails with a log table and with the messages a local server stores as
// files. The server, its certificate and its folder are made once for the suite and held in static
// members, while SetUp points the session's mail settings at them again before each test. Stored
// messages pile up from test to test, so a test takes the list before mailing and counts only what
// was added.
class PayslipMailTest : public PayrollTest {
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
        // The first line of output may arrive in pieces, so reading goes on until a newline. It
        // also ends when 20 seconds pass without output or the process stops.
        QByteArray line;
        while (!line.contains('\n') && server_->waitForReadyRead(20000))
            line += server_->readAllStandardOutput();
        // The port is the third word of that line. A missing or non-numeric word gives 0, which
        // SetUp turns into a failure of each test.
        port_ = line.trimmed().split(' ').value(2).toInt();
    }
    static void TearDownTestSuite() {
        // Closing its input is the server's signal to end; it is killed only if it is still
        // running after ten seconds.
        server_->closeWriteChannel();
        if (!server_->waitForFinished(10000))
            server_->kill();
        // The server goes before the directory, because deleting the QTemporaryDir removes the
        // folder the server writes into.
        delete server_;
        delete dir_;
    }
    void SetUp() override {
        // A failed ASSERT in the base only returns from the base, hence the check that follows.
        PayrollTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_GT(port_, 0) << "the SMTP server did not start";
        // Starting from a blank user keeps mail settings of the sign-in from mixing with those set
        // here.
        SessionUser = TSessionUser();
        SessionUser.MAILSERVER = "127.0.0.1";
        SessionUser.MAILSERVER_PORT = port_;
        SessionUser.LOGONUSING = "mailer";
        SessionUser.LOGONPASSWORD = "letmein";
        SessionUser.EMAILADDRESS = "payroll@example.invalid";
        SessionUser.USERNAME = "Payroll";
        SessionUser.USE_MAILCLIENT = "N";
        MailSettings.Loaded = true;
        MailSettings.TrustedCertificateFile = cert_;
    }
    // The pay run of March 2026 generated, without a message.
    static void generateMarch(TE_PayRunData &run) {
        // Leaves run.Month on March for the caller. The ASSERT below only returns from this
        // function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        run.LoadPeriods();
        for (const TPayPeriod &p : run.Periods)
            if (p.finYrCode == 1 && p.period == 3)
                run.SetMonth(p);
        ScopedMessageAnswerer answers;
        ASSERT_TRUE(run.Generate()) << answers.texts().join('|').toStdString();
        EXPECT_TRUE(answers.messages().isEmpty()) << answers.texts().join('|').toStdString();
    }
    static QStringList messages() {
        // Sorted by name: the first test pairs messages with employees by position, so file names
        // must sort in the order of arrival.
        return QDir(dir_->filePath("mail")).entryList({"*.eml"}, QDir::Files, QDir::Name);
    }
    // The attachment of a message, as text read back by pdftotext, and its file name.
    static QStringList attachmentText(const QString &eml) {
        // Named after the message and kept outside the mail folder, so one PDF does not overwrite
        // another.
        const QString pdf = dir_->filePath(eml + ".pdf");
        QProcess parse;
        // Prints one name per attachment, so a second attachment would add a line and the caller's
        // comparison with a single file name would fail.
        parse.start("/usr/bin/python3", {"-c", R"(
import sys, email
from email import policy
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=policy.default)
for part in m.iter_attachments():
    print(part.get_filename())
    open(sys.argv[2], 'wb').write(part.get_content())
)",
                                         dir_->filePath("mail/" + eml), pdf});
        parse.waitForFinished(30000);
        return {QString::fromUtf8(parse.readAllStandardOutput()).trimmed(), PdfText(pdf)};
    }

    static inline QTemporaryDir *dir_ = nullptr;
    static inline QProcess *server_ = nullptr;
    static inline QString cert_;
    static inline int port_ = 0;
};

}  // namespace

TEST_F(PayslipMailTest, FiveEmployeesMailedEachWithHisPayslip) {
    seedFiveEmployees();
    // As the list counts below show, 2 puts an employee on the e-mail list only and 3 on both
    // lists.
    exec("update E_EMPMAS set PRINT_PAYSLIP = 2");
    exec("update E_EMPMAS set PRINT_PAYSLIP = 3 where AC_CODE = '1205A001'");
    TE_PayRunData run;
    ASSERT_NO_FATAL_FAILURE(generateMarch(run));
    ScopedMessageAnswerer answers;

    TE_PayslipData data;
    data.LoadLists(run.Month);
    EXPECT_EQ(data.ToEmail.cds.RecordCount(), 5);
    EXPECT_EQ(data.ToPrint.cds.RecordCount(), 1);  // the one who chose both
    EXPECT_EQ(data.NotToPrint.cds.RecordCount(), 0);
    // The lists' salary leaves the loan instalment out.
    ASSERT_TRUE(data.ToEmail.cds.Locate("AC_CODE", "1205A002"));
    // 2000 basic + 300 allowance = 2300; the PDF's net pay, checked further down, is 2300 - 100 =
    // 2200.
    EXPECT_DOUBLE_EQ(data.ToEmail.cds.FieldByName("SALARY").AsFloat(), 2300);

    const QStringList before = messages();
    const TPayslipMailOutcome outcome =
        MailPayslips(data, run.Month, {"1205A001", "1205A002", "1205B001", "1205B002", "1205C001"},
                     "Payslip for March 2026", "Please find attached Payslip for March 2026");
    EXPECT_EQ(outcome.sent, 5);
    EXPECT_EQ(outcome.failed, 0);
    const QStringList mailed = messages();
    // Fatal, because the loop below indexes five entries past the old ones.
    ASSERT_EQ(mailed.size(), before.size() + 5);
    EXPECT_EQ(
        count("select count(*) from EMAIL_SENTLOG where REPORT_TYPE = 'Payslip' and STATUS = 'SEND' and "
              "SENT_FROM = 'mailer'"),
        5);
    EXPECT_EQ(scalar("select SENT_TO || '|' || CONTACT_PERSON from EMAIL_SENTLOG where AC_CODE = '1205A002'")
                  .toString(),
              "bob@example.invalid|BOB");

    // Each PDF names its employee and his net pay (BOB's after his loan instalment).
    const std::vector<std::pair<QString, QString>> expected = {
        {"ALICE", "3400"}, {"BOB", "2200"}, {"CAROL", "2350"}, {"DAVE", "2000"}, {"ERIN", "2200"}};
    for (int i = 0; i < 5; ++i) {
        const QStringList got = attachmentText(mailed[before.size() + i]);
        ASSERT_EQ(got.size(), 2);
        EXPECT_EQ(got[0], "Payslip.pdf");
        QString text = got[1];
        // Amounts are printed with thousands separators, so 2,200.000 must become 2200.000 before
        // it can contain "2200".
        text.remove(QLatin1Char(','));
        EXPECT_TRUE(text.contains(expected[size_t(i)].first)) << text.toStdString();
        EXPECT_TRUE(text.contains("Net Payment")) << text.toStdString();
        EXPECT_TRUE(text.contains(expected[size_t(i)].second))
            << expected[size_t(i)].first.toStdString() << "\n"
            << text.toStdString();
        for (const auto &[other, pay] : expected)
            if (other != expected[size_t(i)].first) {
                // BOB and ERIN both net 2200, so the amount alone cannot tell their payslips
                // apart; this also catches a PDF holding more than one employee's payslip.
                EXPECT_FALSE(text.contains(other)) << other.toStdString();
            }
    }
    EXPECT_TRUE(answers.messages().isEmpty()) << answers.texts().join('|').toStdString();
}

// An employee whose payslip cannot be mailed (no address) is told, logged "NOT SEND" with the reason, and
// the run goes on to those after him.
TEST_F(PayslipMailTest, AFailureIsLoggedAndTheRunGoesOn) {
    seedFiveEmployees();
    exec("update E_EMPMAS set PRINT_PAYSLIP = 2");
    // BOB stands between two employees who can be mailed, so CAROL's message proves that the run
    // passed the failure.
    exec("update E_EMPMAS set EMAIL = '' where AC_CODE = '1205A002'");
    TE_PayRunData run;
    ASSERT_NO_FATAL_FAILURE(generateMarch(run));
    ScopedMessageAnswerer answers;
    TE_PayslipData data;
    data.LoadLists(run.Month);
    const QStringList before = messages();
    const TPayslipMailOutcome outcome = MailPayslips(data, run.Month, {"1205A001", "1205A002", "1205B001"},
                                                     "Payslip for March 2026", "Attached");
    EXPECT_EQ(outcome.sent, 2);
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_EQ(messages().size(), before.size() + 2);
    // Reading by ID gives the rows in the order they were logged, the failed one in its place.
    EXPECT_EQ(scalar("select list(AC_CODE || ':' || STATUS, ' ') from (select AC_CODE, STATUS from "
                     "EMAIL_SENTLOG where REPORT_TYPE = 'Payslip' order by ID)")
                  .toString(),
              "1205A001:SEND 1205A002:NOT SEND 1205B001:SEND");
    EXPECT_FALSE(scalar("select STATUS_MESSAGE from EMAIL_SENTLOG where AC_CODE = '1205A002'")
                     .toString()
                     .trimmed()
                     .isEmpty());
    // Exactly one message for the whole run, and fatal because first() needs a non-empty list.
    ASSERT_EQ(answers.messages().size(), 1) << answers.texts().join('|').toStdString();
    EXPECT_TRUE(answers.texts().first().startsWith("Failed!")) << answers.texts().join('|').toStdString();
}
