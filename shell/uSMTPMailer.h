#pragma once
// The program's own mail senders: SMTP through the user's server (STARTTLS) or the hosted mail service
// (port 587), the desktop's mail program in place of the local client, and the background sender
// TSendMail for a message described by a TEmailConfigInfo. Server, port, sign-in name and password come
// from the session user (SessionUser, filled at sign-in); the password is never shown or logged.
// Main thread, except TSendMail::run, which touches only its own copies.

#include "shell/core/GlobalVars.h"

#include <QString>
#include <QStringList>
#include <QThread>

class QTextEdit;

// Settings of the installation (section Settings of the settings file): the hosted service's SMTP host
// ("HOSTED_SMTP_HOST") and an extra trusted certificate for mail servers ("SMTP_CA_FILE"). Read on first
// use; tests set them and mark them loaded.
struct TMailSettings {
    bool Loaded = false;
    QString HostedSmtpHost;
    QString TrustedCertificateFile;
};
extern TMailSettings MailSettings;
void LoadMailSettings();

// Sends one HTML message with an optional attachment; true when sent. On failure shows
// "Failed!\r[<class>] <message>" and raises the failure again.
bool SendMailSmtp(const QString &senderAddress, const QString &senderName, const QString &recipients,
                  const QString &subject, const QString &cc, const QString &bcc, const QString &htmlBody,
                  const QString &attachmentPath);
bool SendMailSmtpHosted(const QString &senderAddress, const QString &senderName, const QString &recipients,
                        const QString &subject, const QString &cc, const QString &bcc,
                        const QString &htmlBody, const QString &attachmentPath);
// The local mail client: the message goes to the desktop's mail program (xdg-email), which shows it for
// sending; without one the user is told and the result is false.
bool SendMailOutlook(const QString &subject, const QString &recipients, const QString &cc, const QString &bcc,
                     const QString &attachmentPath, const QString &body);

// One message of a mail run, sent the way the signed-in user chose (USE_MAILCLIENT "Y" the desktop's mail
// program, "N" the user's SMTP server, anything else the hosted service), the plain body sent as HTML to
// the servers. A sender's failure has been told to the user by the sender; it is returned as false with its
// reason in *failure and never raised, so the run goes on with the next recipient.
// Whether the signed-in user's mail goes to the desktop's mail program (USE_MAILCLIENT "Y") rather than
// out through an SMTP server.
bool MailGoesToDesktopProgram();
bool SendMailAsUserChose(const QString &recipient, const QString &subject, const QString &cc,
                         const QString &bcc, const QString &plainBody, const QString &attachmentPath,
                         QString *failure = nullptr);

class TSendMail : public QThread {
    Q_OBJECT
public:
    explicit TSendMail(bool createSuspended = true);

    void SetPortNumber(int port) { PortNumber_ = port; }
    void SetSubject(const QString &v) { Subject_ = v; }
    void SetAuthUserName(const QString &v) { AuthUserName_ = v; }
    void SetAuthPassword(const QString &v) { AuthPassword_ = v; }
    void SetEncryptionType(TEMailEncryptionType v) { EncryptionType_ = v; }
    void SetConfirmNotification(bool v) { ConfirmNotification_ = v; }
    void SetServerName(const QString &v) { ServerName_ = v; }
    void SetFromAddress(const QString &v) { FromAddress_ = v; }
    void SetBody(const QStringList &lines) { Body_ = lines; }
    void SetRecipient(const QString &v) { Recipient_ = v; }
    void SetCCAddress(const QString &v) { CCAddress_ = v; }
    void SetBCCAddress(const QString &v) { BCCAddress_ = v; }
    void SetAttachmentFile(const QString &v) { AttachmentFile_ = v; }

    // The port the thread connects to: the encryption type decides (none 25, SSL 465, TLS 587).
    int EffectivePort() const;
    // Starts the suspended thread; it frees itself when its work ends.
    void SendEMail();

protected:
    void run() override;

private:
    int PortNumber_ = 25;
    QString Subject_, AuthUserName_, AuthPassword_;
    TEMailEncryptionType EncryptionType_ = TEMailEncryptionType::etNone;
    bool ConfirmNotification_ = false;
    QString ServerName_, FromAddress_;
    QStringList Body_;
    QString Recipient_, CCAddress_, BCCAddress_, AttachmentFile_;
};

// Starts a TSendMail for the record; true when the thread was started. The caller does not learn
// whether the mail arrived; a failure is shown as "SMTP Exception : <message>" on the main thread.
bool SendConfiguredEmail(const TEmailConfigInfo &info, const QString &subject, const QStringList &body);

bool IsValidEmail(const QString &text);
bool MatchesRegex(const QString &text, const QString &pattern);

// One message the user looks over before the program sends it itself, as a mail program would show it.
struct MailDraft {
    QString to, cc, bcc, subject, body, attachmentName;
};
// The "E-mail" dialog over a draft: To, Cc, Bcc, Subject and the message, the attachment named. True when
// the user pressed Send with every address valid and at least one recipient; the draft then holds what
// was typed. False when the dialog was cancelled.
bool ComposeMail(MailDraft &draft);

// The recipients dialog of the bulk mailers; true when the user confirmed sending. Subject, copy, blind
// copy and the message are handed back whatever the answer.
bool ConfirmEmailRecipients(QString &subject, QString &cc, QString &bcc, QTextEdit *message,
                            const QStringList &recipients);
