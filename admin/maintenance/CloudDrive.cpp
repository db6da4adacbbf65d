#include "admin/maintenance/CloudDrive.h"

#include "platform/db/Database.h"
#include "platform/net/Mail.h"
#include "platform/sys/IniFile.h"
#include "shell/core/Secrets.h"
#include "shell/core/StoredSecrets.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace {

const QString kSection = QStringLiteral("Dropbox");
const QString kRefreshKey = QStringLiteral("RefreshToken");

// Connect takes an empty result as no kept permission and goes on to the browser.
QString readRefreshToken(const QString &tokensFile) {
    const IniFile ini(tokensFile);
    return DecryptSecret(ini.readString(kSection, kRefreshKey));
}

// Kept only under the installation's key; without one the next backup asks the browser again.
void keepRefreshToken(const QString &tokensFile, const QString &token) {
    QString stored;
    try {
        stored = EncryptSecret(token);
    } catch (const std::exception &) {
        return;
    }
    // QSaveFile does not create missing folders.
    QDir().mkpath(QFileInfo(tokensFile).absolutePath());
    // Writes to a temporary file that takes the real name only at commit, so an interrupted write
    // leaves the previous token readable. The whole file is replaced, and anything else it held
    // goes with it.
    QSaveFile out(tokensFile);
    if (!out.open(QIODevice::WriteOnly))
        return;
    // Set before the write, so the token is not put into the file ahead of the owner-only
    // permissions.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(QStringLiteral("[%1]\n%2=%3\n").arg(kSection, kRefreshKey, stored).toUtf8());
    out.commit();
}

QByteArray formOf(const QList<QPair<QString, QString>> &values) {
    QUrlQuery q;
    // Encoded beforehand because QUrlQuery leaves a plus sign as it is, and a form decoder reads
    // that as a space: "a+b" has to travel as "a%2Bb".
    for (const auto &[k, v] : values) q.addQueryItem(k, QString::fromLatin1(QUrl::toPercentEncoding(v)));
    return q.query(QUrl::FullyEncoded).toLatin1();
}

// The service's reason in an error answer, else the status.
QString refusal(const HttpResponse &r) {
    // A body that is not JSON parses to an empty object, which leads to the status text at the
    // end. The keys are tried from the most readable to the barest, and the string test passes
    // over an "error" that is itself an object.
    const QJsonObject o = QJsonDocument::fromJson(r.body).object();
    for (const char *key : {"error_description", "error_summary", "error"})
        if (o.value(QLatin1String(key)).isString())
            return o.value(QLatin1String(key)).toString();
    return QStringLiteral("the service answered %1").arg(r.status);
}

// The JSON of the upload's arguments in ASCII, as the header must be.
QByteArray asciiJson(const QJsonObject &o) {
    // The compact form has no line breaks, which would end the header early.
    const QString text = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    QByteArray out;
    for (const QChar c : text)
        out += c.unicode() < 0x80
                   ? QByteArray(1, char(c.unicode()))
                   : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toLatin1();
    return out;
}

// Waits on the loopback for the browser's return from the consent page: the code, or the reason.
struct ConsentAnswer {
    // On return from awaitConsent, error has text whenever code is empty.
    QString code, error;
};
// Runs its own event loop until a request with the right state arrives or the time is up; the
// server must already be listening.
ConsentAnswer awaitConsent(QTcpServer &server, const QString &state, int waitMs) {
    ConsentAnswer answer;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The loop is the context object of these connections, so they are cut when it is destroyed
    // and the lambdas cannot run later with references to locals that are gone.
    QObject::connect(&server, &QTcpServer::newConnection, &loop, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, &loop, [&, socket] {
                // Caps what a client can pile up in the buffer; the connection is dropped without
                // an answer and the wait goes on.
                if (socket->bytesAvailable() > 16384) {
                    socket->abort();
                    return;
                }
                // The request line may arrive in pieces. What has come stays in the buffer until
                // the next readyRead.
                if (!socket->canReadLine())
                    return;
                // "GET /?code=X&state=Y HTTP/1.1" splits into method, path and version. value()
                // yields an empty item for a shorter line, where indexing would run past the end.
                const QList<QByteArray> request = socket->readLine().trimmed().split(' ');
                const QUrl url(QStringLiteral("http://127.0.0.1") + QString::fromLatin1(request.value(1)));
                const QUrlQuery q(url);
                // The state ties the answer to this very consent request. Other requests, such as
                // a browser asking for an icon, get a page too but do not end the wait.
                const bool ours =
                    request.value(0) == "GET" && q.queryItemValue(QStringLiteral("state")) == state;
                const QByteArray page = ours ? "You may close this window and return to the backup."
                                             : "This address belongs to the backup.";
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n"
                    "Content-Length: " +
                    QByteArray::number(page.size()) + "\r\n\r\n" + page);
                socket->flush();
                socket->waitForBytesWritten(2000);  // the page reaches the browser before the port closes
                socket->disconnectFromHost();
                if (!ours)
                    return;
                answer.code = q.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
                // QUrlQuery does not turn plus signs into spaces, so "denied+by+user" is put right
                // here.
                if (answer.code.isEmpty())
                    answer.error = q.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded)
                                       .replace(QLatin1Char('+'), QLatin1Char(' '));
                if (answer.code.isEmpty() && answer.error.isEmpty())
                    answer.error = q.queryItemValue(QStringLiteral("error"));
                loop.quit();
            });
        }
    });
    // A wait of zero or less becomes 1 ms, so the loop still ends by the timer.
    timeout.start(std::max(1, waitMs));
    loop.exec();
    // Neither field is set when the timer ended the loop.
    if (answer.code.isEmpty() && answer.error.isEmpty())
        answer.error = QStringLiteral("the permission was not given in time");
    return answer;
}

}  // namespace

CloudDriveAddresses CloudDriveAddresses::FromSettings() {
    CloudDriveAddresses a;
    const IniFile ini(SettingsFilePath());
    // The struct's own default is passed as the fallback, so a missing setting leaves the address
    // unchanged.
    a.authorize =
        ini.readString(QStringLiteral("Settings"), QStringLiteral("CLOUD_AUTHORIZE_URL"), a.authorize);
    a.token = ini.readString(QStringLiteral("Settings"), QStringLiteral("CLOUD_TOKEN_URL"), a.token);
    a.upload = ini.readString(QStringLiteral("Settings"), QStringLiteral("CLOUD_UPLOAD_URL"), a.upload);
    bool ok = false;
    const int port =
        ini.readString(QStringLiteral("Settings"), QStringLiteral("CLOUD_REDIRECT_PORT")).toInt(&ok);
    // "abc", 0 or 65536 leaves the default port in place.
    if (ok && port > 0 && port < 65536)
        a.redirectPort = port;
    return a;
}

CompanyCloud ReadCompanyCloud(DbConnection &company) {
    CompanyCloud c;
    DbTransaction tr(company, {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, QStringLiteral("select first 1 coalesce(CLOUD_ENABLED, 0), CLOUD_KEY, CLOUD_SECRET "
                                      "from COMPANY"));
    st.execute();
    // Without a COMPANY row the default-constructed settings are returned.
    if (st.next()) {
        c.enabled = st.value(0).toInt() != 0;
        c.key = st.isNull(1) ? QString() : st.value(1).toString().trimmed();
        c.secret = st.isNull(2) ? QString() : StoredSecretText(st.value(2).toString());
    }
    return c;
}

QString CloudTokensFile() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("tokens.ini"));
}

CloudDrive::CloudDrive(const QString &appKey, const QString &appSecret, const QString &tokensFile,
                       const CloudDriveAddresses &addresses)
    : key_(appKey.trimmed()), secret_(appSecret), tokensFile_(tokensFile), addresses_(addresses) {}

// Serves both grants, the kept refresh token and the fresh code; only the form differs.
bool CloudDrive::exchange(const QByteArray &form, QString &error) {
    HttpResponse r;
    try {
        r = httpPost(addresses_.token, form,
                     {QStringLiteral("Content-Type: application/x-www-form-urlencoded")});
    } catch (const NetError &e) {
        error = e.message();
        return false;
    }
    const QJsonObject o = QJsonDocument::fromJson(r.body).object();
    // A 200 without an access token is a refusal too, as Upload would have nothing to send.
    if (r.status != 200 || !o.value(QStringLiteral("access_token")).isString()) {
        error = refusal(r);
        return false;
    }
    accessToken_ = o.value(QStringLiteral("access_token")).toString();
    // An answer without a refresh token leaves the kept one in the file as it is.
    if (o.value(QStringLiteral("refresh_token")).isString())
        keepRefreshToken(tokensFile_, o.value(QStringLiteral("refresh_token")).toString());
    return true;
}

bool CloudDrive::Connect(const Browser &browser, int waitMs, QString &error) {
    // Cleared first, so that a failed Connect does not leave an earlier token for Upload to use.
    accessToken_.clear();
    if (key_.isEmpty() || secret_.isEmpty()) {
        error = QStringLiteral("No app key and secret are set for the company.");
        return false;
    }
    const QString refresh = readRefreshToken(tokensFile_);
    // A refusal here is not final: the browser route follows. Its text may remain in error even
    // when that route succeeds, so the return value decides.
    if (!refresh.isEmpty() &&
        exchange(formOf({{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                         {QStringLiteral("refresh_token"), refresh},
                         {QStringLiteral("client_id"), key_},
                         {QStringLiteral("client_secret"), secret_}}),
                 error))
        return true;
    // No kept permission, or it was withdrawn: the user gives it in the browser.
    QTcpServer server;
    // Listens before the browser is opened, so that a quick return finds the port open. The port
    // is a fixed one because OAuth services compare the redirect address with those registered for
    // the app.
    if (!server.listen(QHostAddress::LocalHost, quint16(addresses_.redirectPort))) {
        error = QStringLiteral("The address 127.0.0.1:%1 for the service's answer is in use.")
                    .arg(addresses_.redirectPort);
        return false;
    }
    const QString redirect = QStringLiteral("http://127.0.0.1:%1/").arg(addresses_.redirectPort);
    // A fresh 64-bit random number in base 36; awaitConsent accepts only an answer that repeats
    // it.
    const QString state = QString::number(QRandomGenerator::system()->generate64(), 36);
    QUrl consent(addresses_.authorize);
    QUrlQuery q(consent);
    q.addQueryItem(QStringLiteral("client_id"), key_);
    q.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    q.addQueryItem(QStringLiteral("redirect_uri"), redirect);
    // Asks Dropbox for a refresh token besides the short-lived access token, so later backups can
    // connect without the browser.
    q.addQueryItem(QStringLiteral("token_access_type"), QStringLiteral("offline"));
    q.addQueryItem(QStringLiteral("state"), state);
    consent.setQuery(q);
    if (!browser || !browser(consent)) {
        error = QStringLiteral("No browser could be opened for the service's permission.");
        return false;
    }
    const ConsentAnswer answer = awaitConsent(server, state, waitMs);
    if (answer.code.isEmpty()) {
        error = answer.error;
        return false;
    }
    // The redirect address has to be the same as in the consent request, though nothing is sent to
    // it this time.
    return exchange(formOf({{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                            {QStringLiteral("code"), answer.code},
                            {QStringLiteral("redirect_uri"), redirect},
                            {QStringLiteral("client_id"), key_},
                            {QStringLiteral("client_secret"), secret_}}),
                    error);
}

bool CloudDrive::Upload(const QString &file, const QString &folder, QString &error) {
    if (!Connected()) {
        error = QStringLiteral("Not connected.");
        return false;
    }
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1 cannot be read.").arg(file);
        return false;
    }
    // The whole file is held in memory and sent as one request.
    const QByteArray body = in.readAll();
    QJsonObject arg;
    // Folder "Backups" and file "C:/Data/ACME_20250131.zip" give "/Backups/ACME_20250131.zip"; the
    // slashes are added here, so folder comes without them.
    arg.insert(QStringLiteral("path"),
               QLatin1Char('/') + folder + QLatin1Char('/') + QFileInfo(file).fileName());
    // A file of the same name is replaced, which suits archives that are updated in place and sent
    // again.
    arg.insert(QStringLiteral("mode"), QStringLiteral("overwrite"));
    HttpResponse r;
    try {
        r = httpPost(addresses_.upload, body,
                     {QStringLiteral("Authorization: Bearer ") + accessToken_,
                      QStringLiteral("Dropbox-API-Arg: ") + QString::fromLatin1(asciiJson(arg)),
                      QStringLiteral("Content-Type: application/octet-stream")},
                     3600);
    } catch (const NetError &e) {
        error = e.message();
        return false;
    }
    if (r.status != 200) {
        error = refusal(r);
        return false;
    }
    return true;
}
