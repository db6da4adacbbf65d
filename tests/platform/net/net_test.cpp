/*
 * Exercises mail building, mail sending and HTTP fetching against real sockets on the loopback
 * address. The fixture makes a throwaway certificate, starts one Python SMTP server for its whole
 * suite and learns both listener ports from the server's first output line. Tests send through
 * those ports, then read back what the server stored in the shared temporary directory: an .eml
 * file for the message and a .json file for its envelope. The header and HTTP tests need no
 * server.
 */
#include "platform/net/Mail.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// One server process for the whole program: a throwaway certificate and the two listeners.
class SmtpFixture : public ::testing::Test {
protected:
    // Runs once, before the suite's first test. A failed ASSERT only returns from this function,
    // so the static pointers may be left partly set, and the teardown has to cope with that.
    static void SetUpTestSuite() {
        const QString root = qEnvironmentVariable("MOLVO_TEST_TMP", QDir::tempPath());
        QDir().mkpath(root);
        dir_ = new QTemporaryDir(root + "/net-XXXXXX");
        const QString cert = dir_->filePath("cert.pem"), key = dir_->filePath("key.pem");
        QProcess openssl;
        openssl.start("openssl",
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days",
                       "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        ASSERT_TRUE(openssl.waitForFinished(30000));
        ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
        QDir(dir_->path()).mkpath("mail");
        server_ = new QProcess;
        const QString script = qEnvironmentVariable("MOLVO_SOURCE_DIR", MOLVO_TEST_SOURCE_DIR) +
                               "/tests/platform/net/smtp_server.py";
        server_->start("/usr/bin/python3", {script, dir_->filePath("mail"), cert, key});
        ASSERT_TRUE(server_->waitForStarted());
        QByteArray line;
        // The line may arrive in pieces, so output is gathered until a newline shows up. The wait
        // gives up after 20 seconds without output or when the server exits, and the READY check
        // then fails with the server's error text.
        while (!line.contains('\n') && server_->waitForReadyRead(20000))
            line += server_->readAllStandardOutput();
        const QList<QByteArray> parts = line.trimmed().split(' ');
        // The expected line is "READY", the implicit TLS port and the STARTTLS port, separated by
        // spaces. value() gives an empty default for a missing part instead of reading past the
        // end.
        ASSERT_EQ(parts.value(0), "READY")
            << line.toStdString() << server_->readAllStandardError().toStdString();
        implicitPort_ = parts.value(1).toInt();
        startTlsPort_ = parts.value(2).toInt();
        certFile_ = cert;
    }
    static void TearDownTestSuite() {
        if (server_) {
            // Closing the server's standard input is its signal to stop; it is killed if it has
            // not ended within 10 seconds. This comes before the directory is deleted because the
            // server stores its mails there.
            server_->closeWriteChannel();
            if (!server_->waitForFinished(10000))
                server_->kill();
            delete server_;
            server_ = nullptr;
        }
        delete dir_;
        dir_ = nullptr;
    }

    SmtpServer server(SmtpSecurity security) const {
        SmtpServer s;
        s.host = "127.0.0.1";
        s.port = security == SmtpSecurity::ImplicitTls ? implicitPort_ : startTlsPort_;
        s.security = security;
        s.user = "mailer";
        s.password = "letmein";
        s.caFile = certFile_;
        s.timeoutSeconds = 10;
        return s;
    }

    // Sorted by name. Tests take the last entry as the newest mail, which holds only while the
    // server's file names sort in order of arrival.
    static QStringList received() {
        QStringList names = QDir(dir_->filePath("mail")).entryList({"*.eml"}, QDir::Files, QDir::Name);
        return names;
    }
    static QByteArray receivedFile(const QString &name) {
        QFile f(dir_->filePath("mail/" + name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString attachment() const {
        const QString path = dir_->filePath("Statement.pdf");
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("%PDF-1.4\n% a small stand-in\n%%EOF\n");
        return path;
    }

    // The first recipient string holds two addresses separated by a semicolon, so with the copy
    // and the blind copy the envelope must list four recipients.
    MailMessage message() const {
        MailMessage m;
        m.fromAddress = "accounts@example.invalid";
        m.fromName = "Accounts Dept";
        m.to = {"Customer One <one@example.invalid>; two@example.invalid"};
        m.cc = {"copy@example.invalid"};
        m.bcc = {"hidden@example.invalid"};
        m.subject = "Statement of Account";
        m.body = "<p>Dear Customer,</p><p>Please find Statement of Account as attachment</p>";
        m.attachments = {attachment()};
        return m;
    }

    static inline QTemporaryDir *dir_ = nullptr;
    static inline QProcess *server_ = nullptr;
    static inline int implicitPort_ = 0, startTlsPort_ = 0;
    static inline QString certFile_;
};

}  // namespace

TEST(MailMessageText, HeadersFromDataCannotAddHeaders) {
    MailMessage m;
    m.fromAddress = "a@example.invalid";
    m.fromName = "Evil\r\nBcc: victim@example.invalid";
    m.to = {"b@example.invalid\r\nX-Injected: 1"};
    m.subject = "Hello\nBcc: victim@example.invalid";
    m.body = "body";
    const QByteArray text = buildMimeMessage(m);
    // The cut drops the line end of the last header, so the Subject check below, which includes
    // its line end, also needs another header to follow Subject.
    const QByteArray headers = text.left(text.indexOf("\r\n\r\n"));
    for (const QByteArray &line : headers.split('\n'))
        EXPECT_FALSE(line.startsWith("Bcc") || line.startsWith("X-Injected")) << line.toStdString();
    EXPECT_TRUE(headers.contains("Subject: Hello Bcc: victim@example.invalid\r\n"));
    // A CR LF pair becomes one space, not two, and a lone CR or LF becomes one space as well.
    EXPECT_EQ(headerSafe("a\r\nb\rc\nd"), "a b c d");
    // Both semicolons and commas separate addresses, display names are dropped, and the blank
    // entry before the comma yields nothing.
    EXPECT_EQ(mailAddresses({"One <one@x.invalid>; two@x.invalid", " , three@x.invalid"}),
              (QStringList{"one@x.invalid", "two@x.invalid", "three@x.invalid"}));
    m.subject = "Übersicht €";
    EXPECT_TRUE(buildMimeMessage(m).contains("Subject: =?UTF-8?B?" +
                                             QString("Übersicht €").toUtf8().toBase64() + "?="));
}

TEST_F(SmtpFixture, PdfAttachmentArrivesOverImplicitTlsAndStartTls) {
    for (SmtpSecurity security : {SmtpSecurity::ImplicitTls, SmtpSecurity::StartTls}) {
        // The server and its mail directory are shared by the suite's tests, so counts are
        // compared with the number before the send, never with zero.
        const int before = received().size();
        ASSERT_NO_THROW(sendMail(server(security), message()));
        const QStringList mails = received();
        ASSERT_EQ(mails.size(), before + 1);
        const QByteArray eml = receivedFile(mails.last());
        EXPECT_TRUE(eml.contains("Subject: Statement of Account"));
        EXPECT_TRUE(eml.contains("From: \"Accounts Dept\" <accounts@example.invalid>"));
        EXPECT_TRUE(eml.contains("Cc: copy@example.invalid"));
        EXPECT_FALSE(eml.contains("hidden@example.invalid"));  // blind copy only in the envelope
        EXPECT_TRUE(eml.contains("Content-Type: text/html; charset=UTF-8"));
        EXPECT_TRUE(eml.contains("Content-Type: application/pdf; name=\"Statement.pdf\""));
        // The 34 bytes encode to 48 characters, which fit on one MIME line, so the encoded text
        // can be searched for unbroken.
        EXPECT_TRUE(eml.contains(QByteArray("%PDF-1.4\n% a small stand-in\n%%EOF\n").toBase64()));
        const QJsonObject envelope =
            QJsonDocument::fromJson(receivedFile(QString(mails.last()).replace(".eml", ".json"))).object();
        EXPECT_EQ(envelope["to"].toVariant().toStringList(),
                  (QStringList{"one@example.invalid", "two@example.invalid", "copy@example.invalid",
                               "hidden@example.invalid"}));
    }
}

TEST_F(SmtpFixture, FailuresAreReportedNotSent) {
    struct Case {
        const char *what;
        std::function<void(SmtpServer &, MailMessage &)> change;
        const char *reason;
    };
    // Each case starts from a working server and message and spoils one thing, so the expected
    // reason can be tied to that change. Clearing caFile removes the only trust root that vouches
    // for the self-signed certificate.
    const std::vector<Case> cases = {
        {"refused login", [](SmtpServer &s, MailMessage &) { s.password = "wrong"; }, "Login denied"},
        {"untrusted certificate", [](SmtpServer &s, MailMessage &) { s.caFile.clear(); }, "certificate"},
        {"no recipient", [](SmtpServer &, MailMessage &m) { m.to.clear(), m.cc.clear(), m.bcc.clear(); },
         "no recipient"},
        {"no server", [](SmtpServer &s, MailMessage &) { s.host.clear(); }, "No mail server"},
    };
    for (const Case &c : cases) {
        const int before = received().size();
        SmtpServer s = server(SmtpSecurity::StartTls);
        MailMessage m = message();
        c.change(s, m);
        try {
            sendMail(s, m);
            ADD_FAILURE() << c.what << ": reported as sent";
        } catch (const NetError &e) {
            EXPECT_TRUE(e.message().contains(c.reason, Qt::CaseInsensitive))
                << c.what << ": " << e.message().toStdString();
            // Error text may reach users or logs, so it must not carry the password.
            EXPECT_FALSE(e.message().contains("letmein"));
        }
        EXPECT_EQ(received().size(), before) << c.what;
    }
}

TEST_F(SmtpFixture, MissingAttachmentIsLeftOut) {
    MailMessage m = message();
    m.attachments = {dir_->filePath("no-such-file.pdf")};
    sendMail(server(SmtpSecurity::ImplicitTls), m);
    const QByteArray eml = receivedFile(received().last());
    // With its only attachment missing, the mail still goes out, as a bare HTML message without
    // the multipart wrapper.
    EXPECT_FALSE(eml.contains("multipart/mixed"));
    EXPECT_TRUE(eml.contains("Content-Type: text/html"));
}

TEST_F(SmtpFixture, BackgroundSenderReportsOnTheCallersThread) {
    QObject context;
    std::vector<MailResult> results;
    Qt::HANDLE reportedOn = nullptr;
    SmtpServer bad = server(SmtpSecurity::StartTls);
    bad.password = "wrong";
    QEventLoop loop;
    // Appends to results without a lock, which relies on both reports being delivered on this
    // thread through its event loop. The second report ends the loop.
    auto done = [&](const MailResult &r) {
        results.push_back(r);
        reportedOn = QThread::currentThreadId();
        if (results.size() == 2)
            loop.quit();
    };
    sendMailInBackground(server(SmtpSecurity::ImplicitTls), message(), &context, done);
    sendMailInBackground(bad, message(), &context, done);
    // Keeps a lost report from hanging the test: the loop ends after 30 seconds and the size check
    // below fails.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(reportedOn, QThread::currentThreadId());
    // The two sends may finish in either order, so the outcomes are counted rather than matched by
    // position.
    const int sent =
        int(std::count_if(results.begin(), results.end(), [](const MailResult &r) { return r.sent; }));
    EXPECT_EQ(sent, 1);
    for (const MailResult &r : results) {
        if (!r.sent) {
            EXPECT_TRUE(r.error.contains("Login denied")) << r.error.toStdString();
        }
    }
}

TEST(Http, UnreachableAndNonHttpAddressesRaise) {
    EXPECT_THROW(httpGet("ftp://127.0.0.1/x"), NetError);
    // Nothing is expected to listen on port 1 of the loopback address, so the connection fails
    // without any outside network.
    EXPECT_THROW(httpGet("http://127.0.0.1:1/", {}, 5), NetError);
}
