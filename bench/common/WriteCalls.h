#pragma once
// Database pages a process has written so far, from the bytes its write calls wrote (/proc/<pid>/io): the
// Firebird engine, embedded or a server, writes whole pages, so the difference over a run is the pages it
// wrote. The program's own small writes (a save's line in the workstation's note file) are bytes, not
// pages, and stay out of the count. 0 when it cannot be read.

#include <QByteArray>
#include <QFile>
#include <QString>

inline qint64 processPagesWritten(qint64 pid = 0, qint64 pageBytes = 16384) {
    QFile f(pid > 0 ? QStringLiteral("/proc/%1/io").arg(pid) : QStringLiteral("/proc/self/io"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong() / pageBytes;
    return 0;
}
