#pragma once
// Running copies of a program of this user, found and closed through a local channel of our own in place
// of window messages. Each copy listens on a local socket in the user's runtime folder (only the user
// can reach it), named after the program's title and the process id; a close request asks the copy to
// end, as a quit message to its window would. The asking side sees a copy end when its channel closes,
// which is when the process goes. Main thread only: both sides need the thread's event loop.

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace SysRunningCopies {

// The folder of the channels: <runtime folder>/molvo-running.
QString channelFolder();

// Makes this process a running copy titled title while the object lives; a close request runs onClose.
class Listener : public QObject {
    Q_OBJECT
public:
    explicit Listener(QObject *parent = nullptr);
    ~Listener() override;
    // False, with the reason in errorString(), when the channel cannot be opened.
    bool listen(const QString &title, std::function<void()> onClose);
    QString errorString() const { return error; }

private:
    QLocalServer *server = nullptr;
    std::function<void()> closeHandler;
    QString error;
};

// Asks the running copies titled title to close and tells when they have ended.
class Closer : public QObject {
    Q_OBJECT
public:
    explicit Closer(QObject *parent = nullptr);
    // Sends the request to every copy found (a channel left by a copy that is gone is removed); returns
    // how many were asked. allEnded is emitted, from the event loop, once each of them has ended.
    int close(const QString &title);
    int running() const { return int(asked.size()); }

signals:
    void allEnded();

private:
    QList<QLocalSocket *> asked;
};

}  // namespace SysRunningCopies
