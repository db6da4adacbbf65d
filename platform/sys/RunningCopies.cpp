/*
 * Finds other processes by the socket files they keep in one shared folder. Listener::listen
 * creates a file named title.pid there and runs its handler for each close line it reads.
 * Closer::close lists the folder, sends that line to the matching channels it can connect to,
 * except its own, and keeps their sockets in asked. The request gets no reply: the disconnect of a
 * socket is what counts as the end of a copy. channelOf and the pattern in close must agree on the
 * form of the name.
 */
#include "platform/sys/RunningCopies.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

namespace SysRunningCopies {

namespace {

// The newline is part of the request: the listener reads by line, and readLine leaves the newline
// in what it returns.
const QByteArray kCloseRequest = "close\n";

QString channelOf(const QString &title, qint64 pid) {
    return QDir(channelFolder()).filePath(QStringLiteral("%1.%2").arg(title).arg(pid));
}

}  // namespace

QString channelFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QStringLiteral("molvo-running"));
}

Listener::Listener(QObject *parent) : QObject(parent) {}

Listener::~Listener() {
    if (server)
        server->close();  // removes the channel, and the asking side sees this copy end
}

bool Listener::listen(const QString &title, std::function<void()> onClose) {
    const QString folder = channelFolder();
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("%1 cannot be created.").arg(folder);
        return false;
    }
    // mkpath also succeeds when the folder is already there, so the rights are set on every start
    // and not only on creation.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString path = channelOf(title, QCoreApplication::applicationPid());
    QLocalServer::removeServer(path);  // a channel of a gone process that had this id
    closeHandler = std::move(onClose);
    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        error = server->errorString();
        delete server;
        // Back to null, because the destructor closes whatever server points to.
        server = nullptr;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server->nextPendingConnection()) {
            // The connection stays open (a child of the server) until this copy ends.
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Data may arrive in pieces. canReadLine waits for the newline, so "clo" followed
                // by "se\n" still counts as one request.
                while (socket->canReadLine())
                    if (socket->readLine() == kCloseRequest && closeHandler)
                        closeHandler();
            });
        }
    });
    return true;
}

Closer::Closer(QObject *parent) : QObject(parent) {}

int Closer::close(const QString &title) {
    // The title is escaped so that a dot in it matches only a dot. For the title "Abc", "Abc.412"
    // matches and gives 412, while "Abc.x.412" does not match.
    const QRegularExpression channel(QStringLiteral("^%1\\.(\\d+)$").arg(QRegularExpression::escape(title)));
    const QDir folder(channelFolder());
    // Unix sockets are listed as system entries, so without QDir::System no channel would be
    // found.
    for (const QFileInfo &fi : folder.entryInfoList(QDir::System | QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch m = channel.match(fi.fileName());
        if (!m.hasMatch() || m.captured(1).toLongLong() == QCoreApplication::applicationPid())
            continue;
        auto *socket = new QLocalSocket(this);
        socket->connectToServer(fi.absoluteFilePath());
        // After an error other than a refusal, such as a timeout, the file stays, since its copy
        // may still be running.
        if (!socket->waitForConnected(2000)) {
            // Nobody listens: the copy ended without closing its channel.
            if (socket->error() == QLocalSocket::ConnectionRefusedError)
                QFile::remove(fi.absoluteFilePath());
            delete socket;
            continue;
        }
        socket->write(kCloseRequest);
        socket->flush();
        asked << socket;
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            asked.removeOne(socket);
            // The socket is still emitting its signal here, so it must not be deleted directly.
            socket->deleteLater();
            if (asked.isEmpty())
                emit allEnded();
        });
    }
    const int count = int(asked.size());
    // The zero timer lets close return its 0 before the signal comes, so the caller is not called
    // back in the middle of its own call.
    if (asked.isEmpty())
        QTimer::singleShot(0, this, &Closer::allEnded);
    return count;
}

}  // namespace SysRunningCopies
