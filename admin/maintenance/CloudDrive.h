#pragma once
// The cloud drive a backup is uploaded to, over the service's HTTP interface. The company's app key and
// secret sign in by OAuth 2: the first time, the user's browser is sent to the service's consent page and
// the code the service sends back to the loopback address (port 8888) is exchanged for tokens; the refresh
// token is kept, encrypted with the installation's key, in "tokens.ini" in the user's documents folder
// (readable by the user alone), so later backups connect without the browser. Each file goes into the
// app's folder "Backup", written over a file of the same name. The service's addresses are settings
// (section Settings of the settings file: CLOUD_AUTHORIZE_URL, CLOUD_TOKEN_URL, CLOUD_UPLOAD_URL,
// CLOUD_REDIRECT_PORT), the service's own by default. Main thread; the calls wait for their answers.

#include <QString>
#include <QUrl>

#include <functional>

struct CloudDriveAddresses {
    QString authorize = QStringLiteral("https://www.dropbox.com/oauth2/authorize");
    QString token = QStringLiteral("https://api.dropboxapi.com/oauth2/token");
    QString upload = QStringLiteral("https://content.dropboxapi.com/2/files/upload");
    int redirectPort = 8888;
    // The addresses of the settings file, the defaults where a key is missing.
    static CloudDriveAddresses FromSettings();
};

class DbConnection;

// The company row's cloud backup: offered when CLOUD_ENABLED is not 0; the app key and its secret (the
// stored secret decrypted).
struct CompanyCloud {
    bool enabled = false;
    QString key, secret;
};
CompanyCloud ReadCompanyCloud(DbConnection &company);

// tokens.ini in the user's documents folder.
QString CloudTokensFile();

class CloudDrive {
public:
    CloudDrive(const QString &appKey, const QString &appSecret, const QString &tokensFile,
               const CloudDriveAddresses &addresses = CloudDriveAddresses::FromSettings());

    // Opens the consent page in the user's browser; false when no browser could be asked.
    using Browser = std::function<bool(const QUrl &)>;
    // Connected by the kept refresh token, or else through the browser within waitMs. False with the
    // reason (no key or secret, the consent refused or not given in time, the service's refusal).
    bool Connect(const Browser &browser, int waitMs, QString &error);
    bool Connected() const { return !accessToken_.isEmpty(); }
    // Uploads the file into folder ("Backup"), over a file of that name. False with the reason.
    bool Upload(const QString &file, const QString &folder, QString &error);

private:
    bool exchange(const QByteArray &form, QString &error);
    QString key_, secret_, tokensFile_;
    CloudDriveAddresses addresses_;
    QString accessToken_;
};
