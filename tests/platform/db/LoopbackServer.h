#pragma once
// A Firebird server of the test's own on a free loopback port: its own root folder, security database
// and SYSDBA password (made up per run), started on construction and stopped on destruction. A test may
// stop it (as an update does, or a power cut with kill) and start it again on the same port.

#include "DbTestUtil.h"
#include "platform/db/Script.h"

#include <QFile>
#include <QProcess>
#include <QThread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class LoopbackServer {
public:
    LoopbackServer() {
        root_ = testdb::tempPath(QStringLiteral("-fbroot"));
        QDir().mkpath(root_ + QStringLiteral("/lock"));
        const QString lib = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
        for (const char *entry :
             {"UDF", "intl", "lib", "plugins", "firebird.msg", "plugins.conf", "fbtrace.conf"})
            QFile::link(lib + QLatin1Char('/') + QLatin1String(entry),
                        root_ + QLatin1Char('/') + QLatin1String(entry));
        QFile(root_ + QStringLiteral("/databases.conf")).open(QIODevice::WriteOnly);
        port_ = freePort();
        password_ = QUuid::createUuid().toString(QUuid::Id128).left(20);
        write(
            QStringLiteral("firebird.conf"),
            QStringLiteral(
                "RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %2/security.fdb\n"
                "AuthServer = Srp\nUserManager = Srp\nServerMode = Super\n")
                .arg(port_)
                .arg(root_));
        // The security database is made by isql running the embedded engine under this root.
        write(QStringLiteral("security.sql"),
              QStringLiteral(
                  "CREATE DATABASE '%1/security.fdb';\nCREATE USER SYSDBA PASSWORD '%2' USING PLUGIN Srp;\n"
                  "COMMIT;\n")
                  .arg(root_, password_));
        QProcess isql;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD"), root_);
        env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
        isql.setProcessEnvironment(env);
        isql.start(DbIsql::program(), {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-i"),
                                       root_ + QStringLiteral("/security.sql")});
        isql.waitForFinished(60000);
        QFile::remove(root_ + QStringLiteral("/security.sql"));  // it holds the password
        server_.setProcessEnvironment(env);
        start();
    }
    ~LoopbackServer() {
        stop();
        QDir(root_).removeRecursively();
    }

    // The server on its port, accepting connections. The port and the loopback address come from its
    // firebird.conf: the server's own -p option would bind every address whatever RemoteBindAddress says.
    void start() {
        server_.start(QStringLiteral("/usr/sbin/firebird"),
                      {QStringLiteral("-e"), root_, QStringLiteral("-el"), root_ + QStringLiteral("/lock")});
        server_.waitForStarted(10000);
        for (int i = 0; i < 200 && !accepting(); ++i) QThread::msleep(50);
    }
    // Stops the server: asked to end (its attachments are cut off), or killed at once as by a power cut.
    void stop(bool kill = false) {
        if (server_.state() == QProcess::NotRunning)
            return;
        if (kill)
            server_.kill();
        else
            server_.terminate();
        if (!server_.waitForFinished(10000))
            server_.kill();
        server_.waitForFinished(5000);
    }

    bool running() const { return server_.state() == QProcess::Running && accepting(); }
    // Connection parameters for a database file under the server's root.
    DbConnectParams params(const QString &file) const {
        DbConnectParams p;
        p.database = QStringLiteral("127.0.0.1/%1:%2/%3").arg(port_).arg(root_, file);
        p.user = QStringLiteral("SYSDBA");
        p.password = password_;
        return p;
    }
    QString root() const { return root_; }
    int port() const { return port_; }
    qint64 pid() const { return server_.processId(); }

private:
    static int freePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        ::close(fd);
        return ntohs(a.sin_port);
    }
    bool accepting() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(quint16(port_));
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
        ::close(fd);
        return ok;
    }
    void write(const QString &name, const QString &text) {
        QFile f(root_ + QLatin1Char('/') + name);
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
    }

    QString root_;
    int port_ = 0;
    QString password_;
    QProcess server_;
};
