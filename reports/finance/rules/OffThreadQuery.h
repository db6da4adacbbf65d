#pragma once
// Report queries that run on a worker thread while the screen keeps painting: the work gets an attachment
// of its own to the same database as `like` (its temporary tables are its own too) and runs there; the
// calling thread spins its event loop (user input held back) until the work ends, then gets the result or
// the work's exception. The work must touch no widget and no dataset of the screen.

#include "platform/db/Database.h"
#include "shell/core/DataChain.h"

#include <QEventLoop>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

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

// read(tr) in a read-write snapshot of a worker's attachment to the accounts database (the temporary
// table rows it writes are its own), committed; its result, or its exception, comes back.
template <class Read>
auto ReadAccountsOffThread(Read &&read) {
    using T = decltype(read(std::declval<DbTransaction &>()));
    return RunOffThread<T>(AcctDataConnection(), [&](DbConnection &db) {
        DbTransaction tr(db, {DbIsolation::Snapshot, false});
        T result = read(tr);
        tr.commit();
        return result;
    });
}
