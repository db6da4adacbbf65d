/*
 * The constructor starts a thread that owns the listening socket and serves connections one after
 * another: read the request, record it under the mutex, ask the handler for the answer, send it,
 * close. A promise carries the port back, so url() works as soon as construction ends. The handler
 * runs on the server thread, so state it shares with the test needs its own protection.
 */
#include "LoopbackHttp.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <future>
#include <memory>

namespace {
// The whole request: headers up to the blank line, then as many bytes as Content-Length says.
QByteArray readRequest(QTcpSocket &s) {
    QByteArray data;
    qsizetype need = -1;
    // Bytes already buffered still count when the wait fails, as it does once the client has
    // closed its end.
    while (s.waitForReadyRead(2000) || s.bytesAvailable() > 0) {
        data += s.readAll();
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end < 0)
            continue;
        if (need < 0) {
            need = 0;
            for (const QByteArray &line : data.left(end).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    need = line.mid(15).trimmed().toLongLong();
        }
        // The 4 is the blank line itself: with end at 100 and a Content-Length of 20, reading
        // stops at 124 bytes.
        if (data.size() >= end + 4 + need)
            break;
    }
    return data;
}
}  // namespace

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
    std::promise<quint16> port;
    auto ready = port.get_future();
    thread_ = std::thread([this, &port] {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port.set_value(server.serverPort());
        while (!stop_) {
            // The short wait bounds how long an idle server takes to notice stop_, and so how long
            // the destructor's join lasts.
            if (!server.waitForNewConnection(50))
                continue;
            std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
            const QByteArray request = readRequest(*s);
            {
                std::lock_guard lock(mutex_);
                requests_ << request;
            }
            const LoopbackAnswer a = handler_(request);
            s->write("HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nContent-Type: " + a.contentType +
                     "\r\nContent-Length: " + QByteArray::number(a.body.size()) +
                     "\r\nConnection: close\r\n\r\n" + a.body);
            s->waitForBytesWritten(2000);
            s->disconnectFromHost();
        }
    });
    port_ = ready.get();
}

LoopbackHttpServer::~LoopbackHttpServer() {
    stop_ = true;
    thread_.join();
}

QString LoopbackHttpServer::url(const QString &path) const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_) + path;
}

QList<QByteArray> LoopbackHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}
