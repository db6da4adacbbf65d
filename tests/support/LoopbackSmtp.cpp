/*
 * The constructor makes a self-signed certificate with openssl, starts the Python server on it and
 * learns the port from the server's first output line. From then on the mail folder is the only
 * link between the two: messages() lists its files, and the names it returns are what headers(),
 * body() and attachments() take. These parse the file in a fresh Python process per call, so
 * nothing is cached and a call made later sees newer mail.
 */
#include "tests/support/LoopbackSmtp.h"

#include "tests/support/CompanyDb.h"
#include "tests/support/ReadBack.h"

#include <QDir>

LoopbackSmtp::LoopbackSmtp() {
    dir_ = std::make_unique<QTemporaryDir>(testdb::tempDir() + QStringLiteral("/smtp-XXXXXX"));
    cert_ = dir_->filePath(QStringLiteral("cert.pem"));
    const QString key = dir_->filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert_, "-days",
                   "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    // The server gets the certificate and key as file paths, so both must be written before it
    // starts.
    openssl.waitForFinished(30000);
    QDir(dir_->path()).mkpath(QStringLiteral("mail"));
    server_ = std::make_unique<QProcess>();
    server_->start(
        QStringLiteral("/usr/bin/python3"),
        {qEnvironmentVariable("MOLVO_SOURCE_DIR") + QStringLiteral("/tests/platform/net/smtp_server.py"),
         dir_->filePath(QStringLiteral("mail")), cert_, key});
    // A line may arrive in pieces, so output is gathered until a newline; a server that exits or
    // stays silent for 20 seconds ends the loop too.
    QByteArray line;
    while (!line.contains('\n') && server_->waitForReadyRead(20000)) line += server_->readAllStandardOutput();
    // The port is the third word of the line: "a b 2525" gives 2525. A shorter line gives an empty
    // word, which converts to 0.
    port_ = line.trimmed().split(' ').value(2).toInt();
}

// Closing the server's input comes first and leaves it ten seconds to end by itself. The process
// member is destroyed before the temporary directory, because it is declared after it, so the
// folder outlives the server.
LoopbackSmtp::~LoopbackSmtp() {
    server_->closeWriteChannel();
    if (!server_->waitForFinished(10000))
        server_->kill();
}

QStringList LoopbackSmtp::messages() const {
    // The order is that of the file names, so it matches arrival only as far as the server's names
    // sort that way.
    return QDir(dir_->filePath(QStringLiteral("mail")))
        .entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
}

QString LoopbackSmtp::messagePath(const QString &eml) const {
    return dir_->filePath(QStringLiteral("mail/") + eml);
}

namespace {
QString runPython(const QString &script, const QStringList &args) {
    QProcess p;
    // With -c, Python puts "-c" in sys.argv[0], so the first of args is sys.argv[1]. Errors are
    // not reported: a failing script just yields whatever it had printed.
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
}  // namespace

QString LoopbackSmtp::headers(const QString &eml) const {
    return runPython(
        QStringLiteral("import sys, email\n"
                       "from email import policy\n"
                       "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=policy.default)\n"
                       "for k, v in m.items():\n"
                       "    print(k + ': ' + str(v))\n"),
        {messagePath(eml)});
}

QString LoopbackSmtp::body(const QString &eml) const {
    return runPython(
        QStringLiteral("import sys, email\n"
                       "from email import policy\n"
                       "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=policy.default)\n"
                       "b = m.get_body(preferencelist=('html', 'plain'))\n"
                       "print(b.get_content() if b else '')\n"),
        {messagePath(eml)});
}

QList<std::pair<QString, QString>> LoopbackSmtp::attachments(const QString &eml) const {
    // The parts go beside the mail folder, not into it: the second attachment of 1.eml becomes
    // 1.eml.part1.
    const QString prefix = dir_->filePath(eml + QStringLiteral(".part"));
    const QStringList names =
        runPython(QStringLiteral(
                      "import sys, email\n"
                      "from email import policy\n"
                      "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=policy.default)\n"
                      "for i, part in enumerate(m.iter_attachments()):\n"
                      "    open(sys.argv[2] + str(i), 'wb').write(part.get_content())\n"
                      "    print(part.get_filename())\n"),
                  {messagePath(eml), prefix})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QList<std::pair<QString, QString>> out;
    // Name i belongs to part file i because the script writes a file and prints its name in the
    // same pass.
    for (int i = 0; i < names.size(); ++i)
        out.append({names[i].trimmed(), PdfText(prefix + QString::number(i))});
    return out;
}
