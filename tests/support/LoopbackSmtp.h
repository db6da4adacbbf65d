#pragma once
// The SMTP server of tests/platform/net/smtp_server.py on loopback with a throw-away certificate: each
// message it receives becomes a .eml file of its mail folder. Start it once per test suite.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class LoopbackSmtp {
public:
    // Starts the server (STARTTLS on the port it reports); port() is 0 when it did not start.
    LoopbackSmtp();
    ~LoopbackSmtp();

    int port() const { return port_; }
    QString certificate() const { return cert_; }
    // The received messages' file names, oldest first.
    QStringList messages() const;
    QString messagePath(const QString &eml) const;
    // The headers of a message (name: value, one a line) as the mail library parses them.
    QString headers(const QString &eml) const;
    // The text of the message's body (its first text part).
    QString body(const QString &eml) const;
    // Each attachment of a message: its file name and, for a PDF, its text read back by pdftotext.
    QList<std::pair<QString, QString>> attachments(const QString &eml) const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QProcess> server_;
    QString cert_;
    int port_ = 0;
};
