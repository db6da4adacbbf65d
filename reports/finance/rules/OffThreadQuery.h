#pragma once
// Report queries that run on a worker thread while the screen keeps painting: the work gets an attachment
// of its own to the same database as `like` (its temporary tables are its own too) and runs there; the
// calling thread spins its event loop (user input held back) until the work ends, then gets the result or
// the work's exception. The work must touch no widget and no dataset of the screen.

#include "platform/db/Database.h"

#include <QEventLoop>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

template <class T>
T RunOffThread(const DbConnection &like, const std::function<T(DbConnection &)> &work) {
    DbConnectParams params = like.params();
    params.forcedWrites = -1;
    params.pageBuffers = 0;  // the screen's attachment has set the cache already
    std::optional<T> result;
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            DbConnection db;
            db.open(params);
            result = work(db);
            db.close();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    if (!thread->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}
