/*
 * Serves the program with facts about its machine, the time since the last input, a way to open
 * things on the desktop, and an error log. installIdleTracker puts a filter on the application
 * object that calls noteInput on key, mouse and touch events, and idleSeconds counts from the
 * latest such call. appendErrorLog gets its folder from errorLogFolder and its time stamp from
 * errorLogPrefix. The timer, the opener and the log folder are shared statics without a lock, so
 * calls that use them belong on one thread.
 */
#include "platform/sys/Workstation.h"

#include "platform/sys/Files.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>

#include <stdexcept>

namespace SysWorkstation {

namespace {

QElapsedTimer &lastInput() {
    static QElapsedTimer t;
    return t;
}

class InputWatcher : public QObject {
public:
    using QObject::QObject;
    // On the application object the filter sees events before their receivers do. The base class
    // answers false, so no event is swallowed. Input to other programs does not arrive here, so
    // idle means idle in this program.
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::TouchBegin:
                noteInput();
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }
};

DesktopOpener &opener() {
    static DesktopOpener o;
    return o;
}

QString &logFolder() {
    static QString f;
    return f;
}

}  // namespace

QString computerName() {
    // Looked up once and kept, so a new host name shows only after a restart.
    static const QString name = QSysInfo::machineHostName().left(15);
    return name;
}

QString localIpAddress() {
    // Blocks until the lookup ends, so a slow name service holds up the caller. Of several IPv4
    // addresses the last one wins; with none the result is empty.
    const QHostInfo info = QHostInfo::fromName(QSysInfo::machineHostName());
    QString last;
    for (const QHostAddress &a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            last = a.toString();
    }
    return last;
}

void installIdleTracker() {
    static bool installed = false;
    // Without an application object installed stays false, so a later call can still do the work.
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    noteInput();
    // The application is also the parent of the watcher and deletes it at its own end.
    QCoreApplication::instance()->installEventFilter(new InputWatcher(QCoreApplication::instance()));
}

void noteInput() {
    lastInput().start();
}

int idleSeconds() {
    // When no input has been noted yet, counting starts with this call.
    if (!lastInput().isValid())
        lastInput().start();
    // Part seconds are cut off, not rounded: 1999 ms gives 1.
    return static_cast<int>(lastInput().elapsed() / 1000);
}

bool openWithDesktop(const QString &fileOrUrl) {
    if (opener())
        return opener()(fileOrUrl);
    // An existing path must go through fromLocalFile, because QUrl would read "a#1.pdf" as "a"
    // with the fragment "1.pdf".
    const QUrl url = QFileInfo::exists(fileOrUrl) ? QUrl::fromLocalFile(fileOrUrl) : QUrl(fileOrUrl);
    return url.isValid() && QDesktopServices::openUrl(url);
}

void setDesktopOpener(DesktopOpener o) {
    opener() = std::move(o);
}

QString errorLogPrefix(const QDateTime &at) {
    const QTime t = at.time();
    // Hours 0 and 12 both leave 0 and are shown as 12: 00:05 gives "12:05 am" and 13:07 gives
    // "01:07 pm".
    int hour = t.hour() % 12;
    if (hour == 0)
        hour = 12;
    return QStringLiteral("%1 %2:%3 %4: ")
        .arg(at.date().toString(QStringLiteral("dd/MM/yy")))
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

// A folder that was set wins, then the program's own folder if it is writable, then the user's
// data folder. The choice is made anew on each call.
QString errorLogFolder() {
    if (!logFolder().isEmpty())
        return logFolder();
    const QString program = SysFiles::programFolder();
    if (QFileInfo(program).isWritable())
        return program;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(data);
    return data;
}

void setErrorLogFolder(const QString &folder) {
    logFolder() = folder;
}

// Throws when the log cannot be opened or written, so a caller that is already handling an error
// must be ready for a second one.
void appendErrorLog(const QString &text, const QDateTime &at) {
    const QString path = SysFiles::joinPath(errorLogFolder(), QStringLiteral("Error.txt"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        throw std::runtime_error(QStringLiteral("%1: %2").arg(path, f.errorString()).toStdString());
    QString line = errorLogPrefix(at) + text;
    // Keeps each entry on one line. The closing newline is added only afterwards, or it would
    // become a blank too.
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    if (f.write(bytes) != bytes.size())
        throw std::runtime_error(QStringLiteral("%1: %2").arg(path, f.errorString()).toStdString());
}

void appendErrorLog(const QString &text) {
    appendErrorLog(text, QDateTime::currentDateTime());
}

}  // namespace SysWorkstation
