/*
 * Starts programs through QProcess with a separate argument list and reads the state of running
 * ones from /proc, so those queries rely on Linux. statFields does the parsing for both isRunning
 * and startTicks: a caller can keep a pid with its startTicks and later hand both to isRunning,
 * which then tells the same process from a newer one that got the number. Services are stopped by
 * running systemctl and asking it for the state until that settles.
 */
#include "platform/sys/Processes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace SysProcesses {

bool startDetached(const QString &program, const QStringList &arguments, const QString &workingFolder) {
    if (program.isEmpty())
        return false;
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    if (!workingFolder.isEmpty())
        p.setWorkingDirectory(workingFolder);
    p.setStandardInputFile(QProcess::nullDevice());
    return p.startDetached();
}

bool runAndWait(const QString &program, const QStringList &arguments) {
    if (program.isEmpty())
        return false;
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.setStandardInputFile(QProcess::nullDevice());
    // Nothing here reads the output, so it is discarded instead of piling up in QProcess's
    // buffers.
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(30000))
        return false;
    while (p.state() != QProcess::NotRunning) {
        if (QCoreApplication::closingDown())
            break;
        // Each round handles pending events for up to 50 ms and then waits up to 50 ms on the
        // process, which keeps the application responsive without a busy loop.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        p.waitForFinished(50);
    }
    return true;
}

int countInstances(const QString &exeName) {
    if (exeName.isEmpty())
        return 0;
    int count = 0;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        pid.toLongLong(&numeric);
        if (!numeric)
            continue;
        QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        // Linux adds this mark, ten characters long, when the program file was removed or replaced
        // while it ran; such a copy still counts.
        if (exe.endsWith(QLatin1String(" (deleted)")))
            exe.chop(10);
        if (exe.isEmpty()) {
            // Another user's process hides its executable link; its command line still names it.
            QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (cmd.open(QIODevice::ReadOnly))
                exe = QString::fromLocal8Bit(cmd.readAll().split('\0').value(0));
        }
        if (exe.isEmpty())
            continue;
        if (QFileInfo(exe).fileName().compare(exeName, Qt::CaseInsensitive) == 0 ||
            exe.compare(exeName, Qt::CaseInsensitive) == 0)
            ++count;
    }
    return count;
}

namespace {

// The fields of /proc/<pid>/stat after the name, which may itself hold spaces and parentheses; empty
// when the process does not run.
QList<QByteArray> statFields(qint64 pid) {
    if (pid <= 0)
        return {};
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The last parenthesis ends the name, even one like "a) b". Skipping it and the space after it
    // puts the state, field 3, at index 0.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return {};
    return text.mid(close + 2).split(' ');
}

}  // namespace

bool isRunning(qint64 pid, std::optional<qint64> startedAt) {
    // "pid (name) state ... starttime (the 22nd field)": Z and X have ended.
    const QList<QByteArray> fields = statFields(pid);
    if (fields.isEmpty() || fields[0] == "Z" || fields[0] == "X")
        return false;
    // Field 22 is at index 19, since the list begins with field 3 (22 - 3 = 19).
    return !startedAt || (fields.size() > 19 && fields[19].toLongLong() == *startedAt);
}

std::optional<qint64> startTicks(qint64 pid) {
    const QList<QByteArray> fields = statFields(pid);
    bool ok = false;
    const qint64 ticks = fields.size() > 19 ? fields[19].toLongLong(&ok) : 0;
    return ok ? std::optional<qint64>(ticks) : std::nullopt;
}

bool stopService(const QString &computerName, const QString &serviceName, int timeoutMs) {
    if (!computerName.isEmpty() || serviceName.isEmpty())
        return false;  // the service manager of another computer is out of reach
    QProcess stop;
    stop.start(QStringLiteral("systemctl"), {QStringLiteral("stop"), serviceName});
    if (!stop.waitForStarted(5000))
        return false;
    // The result is ignored because the state queried below decides.
    stop.waitForFinished(timeoutMs);
    QElapsedTimer waited;
    waited.start();
    while (true) {
        QProcess state;
        state.start(QStringLiteral("systemctl"), {QStringLiteral("is-active"), serviceName});
        if (!state.waitForFinished(5000))
            return false;
        // is-active exits with an error code for a stopped service, so its text is judged and not
        // the code.
        const QByteArray answer = state.readAllStandardOutput().trimmed();
        if (answer == "inactive" || answer == "failed")
            return true;
        // Only "deactivating" is worth another look; an answer such as "active" ends the wait at
        // once with false.
        if (answer != "deactivating" || waited.elapsed() > timeoutMs)
            return false;
        QThread::msleep(200);
    }
}

}  // namespace SysProcesses
