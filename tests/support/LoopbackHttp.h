#pragma once
// A small HTTP server on a free loopback port for tests of clients that block (SOAP, HTTP GET): it runs on
// a thread of its own, reads each request whole (headers and the Content-Length body), keeps it, and
// answers with what the test's handler returns. One connection at a time; stops when destroyed.

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

struct LoopbackAnswer {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/xml; charset=utf-8";
};

class LoopbackHttpServer {
public:
    using Handler = std::function<LoopbackAnswer(const QByteArray &request)>;
    explicit LoopbackHttpServer(Handler handler);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer &) = delete;
    LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;

    // "http://127.0.0.1:<port>" + path
    QString url(const QString &path = {}) const;
    QList<QByteArray> requests() const;  // each whole, as received

private:
    Handler handler_;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    QList<QByteArray> requests_;
};
