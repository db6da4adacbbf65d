#pragma once
// Write calls a process has made so far (/proc/<pid>/io): the Firebird engine, embedded or a server, writes
// one database page a call, so the difference over a run is the pages it wrote. 0 when it cannot be read.

#include <QByteArray>
#include <QFile>
#include <QString>

inline qint64 processWriteCalls(qint64 pid = 0) {
    QFile f(pid > 0 ? QStringLiteral("/proc/%1/io").arg(pid) : QStringLiteral("/proc/self/io"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("syscw:"))
            return line.mid(6).trimmed().toLongLong();
    return 0;
}
