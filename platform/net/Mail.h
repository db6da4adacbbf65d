#pragma once
// Mail over SMTP (libcurl): implicit TLS (the connection is TLS from the first byte) or STARTTLS
// (required, never silently skipped), LOGIN authentication, an HTML or plain body, attachments, copy and
// blind copy. The server's certificate is verified (caFile adds a trusted certificate, e.g. a company's
// own). Header values are stripped of CR and LF so data can never add a header. sendMail() blocks;
// sendMailInBackground() runs it on its own thread with copies of every value and reports the outcome
// on the thread of the context object. The password is never logged or put into a message.

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

class NetError : public std::runtime_error {
public:
    explicit NetError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

enum class SmtpSecurity { None, ImplicitTls, StartTls };

struct SmtpServer {
    QString host;
    int port = 25;
    SmtpSecurity security = SmtpSecurity::StartTls;
    QString user;
    QString password;
    QString caFile;  // an extra trusted certificate (PEM); empty = the system's store only
    int timeoutSeconds = 60;
};

struct MailMessage {
    QString fromAddress;
    QString fromName;
    QString replyTo;          // empty = fromAddress
    QStringList to, cc, bcc;  // each entry may hold several addresses separated by ";" or ","
    QString subject;
    QString body;
    bool html = true;
    QStringList attachments;  // paths; a path that does not name an existing file is left out
};

struct MailResult {
    bool sent = false;
    QString error;  // empty when sent
};

// A header value with CR and LF replaced by blanks.
QString headerSafe(const QString &value);
// The addresses of an address list ("a@x; Name <b@y>, c@z"), without display names.
QStringList mailAddresses(const QStringList &lists);
// The message as sent (RFC 5322 with MIME parts); Bcc is not part of it.
QByteArray buildMimeMessage(const MailMessage &message, const QDateTime &date = QDateTime::currentDateTime());

// Raises NetError with the server's or the connection's reason.
void sendMail(const SmtpServer &server, const MailMessage &message);

// Sends on a thread of its own; done runs on context's thread afterwards (not at all when context is
// destroyed first).
void sendMailInBackground(const SmtpServer &server, const MailMessage &message, QObject *context,
                          std::function<void(const MailResult &)> done);

struct HttpResponse {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
};
// A GET over HTTP or HTTPS (certificates verified); raises NetError when no response arrives.
HttpResponse httpGet(const QString &url, const QStringList &headers = {}, int timeoutSeconds = 30);
// A POST of body with the headers ("Content-Type: ..."); the same failures as httpGet.
HttpResponse httpPost(const QString &url, const QByteArray &body, const QStringList &headers = {},
                      int timeoutSeconds = 30);
