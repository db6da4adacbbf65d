/*
 * Builds MIME messages and hands them to libcurl for SMTP delivery, and makes the HTTP GET and
 * POST calls. sendMail checks sender and recipients, has the whole message built in memory and
 * feeds it to libcurl through a read callback; HTTP answers are gathered by a write callback.
 * Names, addresses, subjects and HTTP headers pass through headerSafe on their way out. Each
 * transfer creates and frees its own curl handle, so transfers share only the one-time library
 * setup. Failures surface as NetError, which the background variant turns into a MailResult.
 */
#include "platform/net/Mail.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace {

// Both transfer functions call this before creating a handle. The once flag makes concurrent first
// calls wait until the single global setup has finished.
void initCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Decides whether header text can go out as it stands. Tab passes; other control characters and
// everything from 0x7f up fail, which sends the text to the base64 form. Empty text counts as
// ASCII.
bool isAscii(const QString &text) {
    for (QChar c : text)
        if (c.unicode() > 0x7e || (c.unicode() < 0x20 && c != '\t'))
            return false;
    return true;
}

// RFC 2047 encoded word for non-ASCII header text.
QByteArray encodeWord(const QString &text) {
    const QString clean = headerSafe(text);
    if (isAscii(clean))
        return clean.toUtf8();
    // The base64 covers the UTF-8 bytes: "é" is C3 A9 and becomes =?UTF-8?B?w6k=?=.
    return "=?UTF-8?B?" + clean.toUtf8().toBase64() + "?=";
}

// Without a name the result is the bare address. An ASCII name is quoted, so commas and the like
// in it are not read as address syntax; any other name goes unquoted as an encoded word.
QByteArray mailbox(const QString &name, const QString &address) {
    const QByteArray addr = headerSafe(address).trimmed().toUtf8();
    const QString cleanName = headerSafe(name).trimmed();
    if (cleanName.isEmpty())
        return addr;
    if (isAscii(cleanName)) {
        QString quoted = cleanName;
        // Backslashes must be doubled before quotes are escaped, otherwise the backslash added for
        // each quote would be doubled too. A "B" becomes A \"B\".
        quoted.replace('\\', QStringLiteral("\\\\")).replace('"', QStringLiteral("\\\""));
        return '"' + quoted.toUtf8() + "\" <" + addr + '>';
    }
    return encodeWord(cleanName) + " <" + addr + '>';
}

// Cuts the base64 text into lines of at most 76 characters, each ended by CRLF. 100 bytes give 136
// characters, so lines of 76 and 60; the reserve of 136 + 2 + 2 = 140 fits them exactly. Empty
// data gives no line.
QByteArray wrapBase64(const QByteArray &data) {
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76) out += b64.mid(i, 76) + "\r\n";
    return out;
}

// The C locale keeps day and month names English whatever the user's language. The zone is put
// together from the absolute offset with the sign apart: -12600 seconds gives 3 hours and 30
// minutes, written -0330.
QByteArray rfc2822Date(const QDateTime &date) {
    const QLocale c = QLocale::c();
    const int offset = date.offsetFromUtc();
    const int hours = std::abs(offset) / 3600, minutes = (std::abs(offset) % 3600) / 60;
    return (c.toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) +
            QStringLiteral("%1%2%3")
                .arg(offset < 0 ? '-' : '+')
                .arg(hours, 2, 10, QChar('0'))
                .arg(minutes, 2, 10, QChar('0')))
        .toUtf8();
}

// Prefers the text libcurl left in the handle's error buffer, which is more specific, and falls
// back to the general text for the code when the buffer is empty.
QString curlMessage(CURLcode code, const char *buffer) {
    const QString detail = QString::fromUtf8(buffer).trimmed();
    return detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : detail;
}

// Read position in a message during one transfer. The bytes are not owned, so the array must
// outlive the transfer and stay unchanged.
struct UploadState {
    const QByteArray *data;
    qsizetype pos = 0;
};

// Copies the next piece of the message into libcurl's buffer and advances the position. With 100
// bytes and room for 64 the calls return 64, 36 and then 0, which tells libcurl the data has
// ended.
size_t readMessage(char *buffer, size_t size, size_t count, void *user) {
    auto *state = static_cast<UploadState *>(user);
    const qsizetype room = qsizetype(size * count);
    const qsizetype left = state->data->size() - state->pos;
    const qsizetype n = std::min(room, left);
    if (n > 0) {
        std::memcpy(buffer, state->data->constData() + state->pos, size_t(n));
        state->pos += n;
    }
    return size_t(n);
}

// Appends a received piece to the QByteArray behind user. The full size must be returned, since
// libcurl takes any other count as a write error and aborts.
size_t collect(char *data, size_t size, size_t count, void *user) {
    static_cast<QByteArray *>(user)->append(data, qsizetype(size * count));
    return size * count;
}

}  // namespace

QString headerSafe(const QString &value) {
    QString out = value;
    // The pair goes first so that one line break becomes one blank, not two.
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    out.replace('\r', ' ').replace('\n', ' ');
    return out;
}

// Splits at semicolons and commas, then takes what stands between angle brackets, or the whole
// part when there are none. Blank parts and an empty <> are dropped; duplicates and order are
// kept, and the form of an address is not checked.
QStringList mailAddresses(const QStringList &lists) {
    static const QRegularExpression angle(QStringLiteral("<([^<>]*)>"));
    QStringList out;
    for (const QString &list : lists) {
        for (QString part : headerSafe(list).split(QRegularExpression(QStringLiteral("[;,]")))) {
            part = part.trimmed();
            if (part.isEmpty())
                continue;
            const QRegularExpressionMatch m = angle.match(part);
            const QString address = m.hasMatch() ? m.captured(1).trimmed() : part;
            if (!address.isEmpty())
                out << address;
        }
    }
    return out;
}

QByteArray buildMimeMessage(const MailMessage &message, const QDateTime &date) {
    QByteArray out;
    out += "Date: " + rfc2822Date(date) + "\r\n";
    out += "From: " + mailbox(message.fromName, message.fromAddress) + "\r\n";
    out +=
        "Reply-To: " + mailbox(QString(), message.replyTo.isEmpty() ? message.fromAddress : message.replyTo) +
        "\r\n";
    auto list = [](const QStringList &lists) {
        QList<QByteArray> parts;
        for (const QString &a : mailAddresses(lists)) parts << mailbox(QString(), a);
        return parts.join(", ");
    };
    out += "To: " + list(message.to) + "\r\n";
    // Tested on the parsed addresses, so a list of blank entries produces no empty Cc header.
    if (!mailAddresses(message.cc).isEmpty())
        out += "Cc: " + list(message.cc) + "\r\n";
    out += "Subject: " + encodeWord(message.subject) + "\r\n";
    out += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() + "@molvo>\r\n";
    out += "MIME-Version: 1.0\r\n";

    // The usable attachments are settled first because they decide between a single-part and a
    // multipart message.
    QStringList files;
    for (const QString &path : message.attachments)
        if (!path.isEmpty() && QFileInfo(path).isFile())
            files << path;
    const QByteArray bodyType = message.html ? "text/html" : "text/plain";
    // Starts with its own content headers, so the same bytes can either complete the message's
    // header block or stand as the first part of a multipart message.
    const QByteArray body = "Content-Type: " + bodyType +
                            "; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                            wrapBase64(message.body.toUtf8());
    if (files.isEmpty()) {
        out += body;
        return out;
    }
    // The underscore is not in the base64 alphabet, so the boundary cannot turn up inside the
    // encoded contents.
    const QByteArray boundary = "=_part_" + QUuid::createUuid().toString(QUuid::Id128).toUtf8();
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "--" + boundary + "\r\n" + body;
    QMimeDatabase mimes;
    for (const QString &path : files) {
        QFile file(path);
        // Unlike a missing file, one that exists but cannot be opened stops the whole message.
        if (!file.open(QIODevice::ReadOnly))
            throw NetError(
                QStringLiteral("The attachment %1 cannot be read: %2").arg(path, file.errorString()));
        QString name = QFileInfo(path).fileName();
        // The name is placed between quotes in two headers, where a quote or backslash would break
        // the value.
        name.remove('"').remove('\\');
        const QByteArray type = mimes.mimeTypeForFile(path).name().toUtf8();
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + type + "; name=\"" + encodeWord(name) + "\"\r\n";
        out += "Content-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment; filename=\"" + encodeWord(name) + "\"\r\n\r\n";
        out += wrapBase64(file.readAll());
    }
    // The trailing dashes mark the last boundary and end the multipart body.
    out += "--" + boundary + "--\r\n";
    return out;
}

void sendMail(const SmtpServer &server, const MailMessage &message) {
    initCurl();
    if (server.host.trimmed().isEmpty())
        throw NetError(QStringLiteral("No mail server is set"));
    const QString from = headerSafe(message.fromAddress).trimmed();
    if (from.isEmpty())
        throw NetError(QStringLiteral("The message has no sender address"));
    // Blind copies join the envelope recipients here; buildMimeMessage leaves them out of the
    // headers.
    const QStringList recipients = mailAddresses(message.to + message.cc + message.bcc);
    if (recipients.isEmpty())
        throw NetError(QStringLiteral("The message has no recipient"));
    // Built before the curl handle exists, so an unreadable attachment throws with nothing to
    // free.
    const QByteArray data = buildMimeMessage(message);

    CURL *curl = curl_easy_init();
    if (!curl)
        throw NetError(QStringLiteral("The mail client cannot start"));
    char errors[CURL_ERROR_SIZE] = {0};
    const QByteArray scheme = server.security == SmtpSecurity::ImplicitTls ? "smtps" : "smtp";
    const QByteArray url =
        scheme + "://" + server.host.trimmed().toUtf8() + ':' + QByteArray::number(server.port);
    const QByteArray user = server.user.toUtf8(), password = server.password.toUtf8();
    const QByteArray caFile = server.caFile.toUtf8();
    const QByteArray mailFrom = '<' + from.toUtf8() + '>';
    curl_slist *rcpt = nullptr;
    for (const QString &r : recipients) rcpt = curl_slist_append(rcpt, ('<' + r.toUtf8() + '>').constData());
    UploadState upload{&data};

    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // Keeps libcurl's timeouts from using signals, which matters because transfers may run on
    // worker threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // At least 1 second, since libcurl reads 0 as its default here and as no limit for the whole
    // transfer. A setting of 60 allows 60 seconds to connect and 300 in all.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(std::max(1, server.timeoutSeconds)));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(std::max(1, server.timeoutSeconds) * 5));
    // Makes the transfer fail when the server does not offer the upgrade to TLS.
    if (server.security == SmtpSecurity::StartTls)
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    if (server.security != SmtpSecurity::None) {
        curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!caFile.isEmpty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    }
    // An empty user means sending without authentication.
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mailFrom.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readMessage);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(data.size()));

    const CURLcode code = curl_easy_perform(curl);
    // Stays 0 when the server never replied; the error text then leaves the reply code out.
    long response = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response);
    const QString message_ = curlMessage(code, errors);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK) {
        QString text = QStringLiteral("The mail to %1 was not sent: %2")
                           .arg(recipients.join(QStringLiteral(", ")), message_);
        if (response > 0)
            text += QStringLiteral(" (server reply %1)").arg(response);
        throw NetError(text);
    }
}

void sendMailInBackground(const SmtpServer &server, const MailMessage &message, QObject *context,
                          std::function<void(const MailResult &)> done) {
    // Becomes null when the context is destroyed, so the worker can tell that nobody is waiting.
    QPointer<QObject> guard(context);
    QThread *thread = QThread::create([server, message, guard, done = std::move(done)]() {
        MailResult result;
        // An exception leaving the thread function would end the program, so failures become the
        // result's error text.
        try {
            sendMail(server, message);
            result.sent = true;
        } catch (const NetError &e) {
            result.error = e.message();
        } catch (const std::exception &e) {
            result.error = QString::fromUtf8(e.what());
        }
        if (guard && done)
            QMetaObject::invokeMethod(
                guard.data(),
                [guard, done, result]() {
                    if (guard)
                        done(result);
                },
                Qt::QueuedConnection);
    });
    // Connected before the start, so even a send that ends at once cannot miss it.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

namespace {

// One GET, or a POST of postBody when it is given.
HttpResponse httpRequest(const QString &url, const QStringList &headers, int timeoutSeconds,
                         const QByteArray *postBody) {
    initCurl();
    const QByteArray target = url.toUtf8();
    if (!target.startsWith("http://") && !target.startsWith("https://"))
        throw NetError(QStringLiteral("%1 is not an HTTP address").arg(url));
    CURL *curl = curl_easy_init();
    if (!curl)
        throw NetError(QStringLiteral("The HTTP client cannot start"));
    char errors[CURL_ERROR_SIZE] = {0};
    HttpResponse response;
    curl_slist *list = nullptr;
    for (const QString &h : headers) list = curl_slist_append(list, headerSafe(h).toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(curl, CURLOPT_URL, target.constData());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // A sixth redirect fails the request; the protocol lists below also hold redirects to HTTP and
    // HTTPS.
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(std::max(1, timeoutSeconds)));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
    // A null pointer means GET, while an empty body is still a POST. libcurl does not copy the
    // body, and the explicit size lets it contain zero bytes.
    if (postBody) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody->constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(postBody->size()));
    }
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    char *type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    // The text belongs to the curl handle and must be copied before the cleanup. Without a
    // Content-Type header the field stays empty.
    if (type)
        response.contentType = type;
    const QString reason = curlMessage(code, errors);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    // Only a failed transfer throws. An HTTP error such as 404 or 500 comes back as a normal
    // response, and callers must check the status.
    if (code != CURLE_OK)
        throw NetError(QStringLiteral("%1 did not answer: %2").arg(url, reason));
    response.status = int(status);
    return response;
}

}  // namespace

HttpResponse httpGet(const QString &url, const QStringList &headers, int timeoutSeconds) {
    return httpRequest(url, headers, timeoutSeconds, nullptr);
}

HttpResponse httpPost(const QString &url, const QByteArray &body, const QStringList &headers,
                      int timeoutSeconds) {
    return httpRequest(url, headers, timeoutSeconds, &body);
}
